// Internal helpers of the editing engine: point matching and copying inside a shape's arrays,
// opening and closing gaps, the walk over pieces (line parts or area rings), the search for
// the run between two points of a piece, and the snapshot that puts a shape back as it was.
// All positions are indices into the shape's point array; system units throughout.
#pragma once

#include <stdint.h>

#include <stddef.h>

#include "shape/model/sg_memory.h"
#include "shape/model/sg_status.h"
#include "shape/model/sg_types.h"

namespace sged {

// A zeroed array from the shape library's allocator, released on scope exit.
template <typename T>
class Block {
public:
    explicit Block(size_t count) : data_(static_cast<T*>(SgsCalloc(count ? count : 1, sizeof(T)))) {}
    ~Block() { SgsFree(data_); }
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;
    bool ok() const { return data_ != nullptr; }
    T* get() const { return data_; }

private:
    T* data_;
};

// Position i holds p: equal x and y, and equal z when the shape has z values.
inline bool matches(const SgShape* s, int32_t i, const SgIntPoint& p)
{
    return s->points[i].x == p.x && s->points[i].y == p.y && (!s->zvalues || s->zvalues[i] == p.z);
}

// First position from `from` on that holds p; numpts when none, when from lies outside the
// array or when p has a negative x or y.
int32_t sed_ptscan(const SgShape* s, int32_t from, const SgIntPoint& p);
// Orders positions p and q by x, y, then z when the shape has z: -1, 0 or 1.
int sed_compare_points(const SgShape* s, int32_t p, int32_t q);
// Copies the point at `from` (with z and m) to `to`; nothing unless both lie in the array.
void sed_copypoint(SgShape* s, int32_t from, int32_t to);
// Opens a gap of |count| at `at` (0 .. numpts) and copies the points in, in their order for a
// positive count and last first for a negative one. The arrays must have room.
void sed_insertpoints(SgShape* s, int32_t at, const SgIntPoint* points, int32_t count);
// Deletes positions to .. from - 1 (from beyond the end cuts the tail).
void sed_closegap(SgShape* s, int32_t from, int32_t to);
// The piece starting at *cursor (moved past a separator): *first .. *last. False when there
// is none, which ends a walk. The next piece starts at *last + 1.
bool sed_getpiece(const SgShape* s, int32_t* cursor, int32_t* first, int32_t* last);
// Locates inside first .. last the run from start to end (through via when given): 1 when the
// start lies before the end in array order, -1 after, 0 when there is no such run, and
// SG_OUT_OF_MEMORY when the table of matches cannot grow.
int sed_findstring(const SgShape* s, int32_t first, int32_t last, const SgIntPoint* start,
                   const SgIntPoint* via, const SgIntPoint* end, int32_t* out_start, int32_t* out_end);

// One block holding a copy of the shape record and of its point, z and m values.
class Snapshot {
public:
    explicit Snapshot(const SgShape* s);
    ~Snapshot();
    Snapshot(const Snapshot&) = delete;
    Snapshot& operator=(const Snapshot&) = delete;

    bool ok() const { return block_ != nullptr; }
    const SgShape& record() const { return *static_cast<const SgShape*>(block_); }
    const SgSimpleIntPoint* points() const { return points_; }
    const int64_t* z() const { return z_; }
    const int64_t* m() const { return m_; }
    // Puts the record and the values back into the shape, keeping its current arrays.
    void restore(SgShape* s) const;

private:
    void* block_ = nullptr;
    SgSimpleIntPoint* points_ = nullptr;
    int64_t* z_ = nullptr;
    int64_t* m_ = nullptr;
};

// Verifies the edited shape; on failure puts the snapshot back. Answers the verification
// status.
SgStatus commit_edit(SgShape* s, const Snapshot& snapshot);

// True when the arrays hold `extra` more points than the shape has.
inline bool has_room(const SgShape* s, int64_t extra)
{
    return s->points && static_cast<int64_t>(s->numpts) + extra <= s->capacity;
}

}  // namespace sged
