/* What the files of the planar buffer share: records that borrow a point array, the
 * accumulator of the pairwise union, the cutter that hands the pieces of the work shape W to
 * the corridor builder, the resumption kept across calls that double the maximum, and the
 * finishing of an area. sg_buffer_planar.cpp drives them. */
#pragma once

#include <stdint.h>

#include <vector>

#include "shape/kernel/sg_staged.h"
#include "shape/model/sg_memory.h"
#include "shape/model/sg_shape.h"
#include "shape/operations/sg_buffer.h"

namespace sgbuf_planar {

using Point = SgSimpleIntPoint;

inline bool same(const Point& a, const Point& b) { return a.x == b.x && a.y == b.y; }

/* Records (sg_buffer_planar_records.cpp). */

/* Whether records may outlive the buffer that made them: not with a host that frees its
 * memory when each call ends (the external-procedure library), which keeps none for a later
 * call. */
bool keep_records();

/* Makes a kept record look as a record new from SgShapeCreate on coordref would, its point
 * array aside: false when the coordinate reference could not be copied. */
bool reset_as_new(SgShape* s, const SgCoordRef* coordref);

/* A shape record whose point array belongs to someone else (the work block or another shape):
 * the array is detached before the record is freed or kept for the next borrower. */
class Borrowed {
public:
    Borrowed() = default;
    Borrowed(const Borrowed&) = delete;
    Borrowed& operator=(const Borrowed&) = delete;
    ~Borrowed();
    SgStatus create(const SgCoordRef* cr);
    void lend(Point* points, int32_t capacity)
    {
        s_->points = points;
        s_->capacity = capacity;
    }
    SgShape* get() const { return s_; }
    SgShape* operator->() const { return s_; }

private:
    SgShape* s_ = nullptr;
};

/* Staging block freed on scope exit. */
struct Staged {
    SgStagedShape s = {};
    ~Staged() { SgsFree(s.block); }
};

/* The pairwise union (sg_buffer_planar_union.cpp). */

/* The running union of the pieces' corridors, built pairwise: a stack of partial unions in
 * which each entry holds the union of twice as many consecutive pieces as the entry above it
 * (a binary counter). Every corridor so takes part in about log2(pieces) unions instead of one
 * per later piece, and each union joins neighbours along the shape. A union whose operands
 * together reach the maximum points answers -2012 before it is built, as does one whose result
 * would not fit the maximum. Partial unions live in a few records made here, reused across
 * the call and grown only when a union needs more room. */
struct PartialUnion {
    SgShape* shape;
    int32_t pieces;
};

class Accumulator {
public:
    Accumulator(const SgCoordRef* coordref, int32_t max_points) : coordref_(coordref), max_points_(max_points) {}
    Accumulator(const Accumulator&) = delete;
    Accumulator& operator=(const Accumulator&) = delete;
    ~Accumulator();

    int32_t pieces = 0;

    /* The corridor now in result, as genbuffer verified it, joins the union. The first one
     * stays where it is until keep_pending() copies it out before result is written again. */
    SgStatus add(SgShape* result);
    /* Copies the first corridor out of the record it was outlined in, onto the stack. */
    SgStatus keep_pending();
    bool has_pending() const { return pending_ != nullptr; }
    /* Joins the two newest partial unions while they hold as many pieces each. */
    SgStatus settle();
    /* Hands the partial unions over (newest last), the records leaving this accumulator. */
    void release(std::vector<PartialUnion>& out);
    /* Takes over partial unions handed over by release(). */
    void adopt(std::vector<PartialUnion>& in, int32_t piece_count);
    /* Joins what is left on the stack, newest first, and copies the union into result. When
     * the union is one corridor that result still holds as its verification left it, result
     * stays as it is and as_verified is set. */
    SgStatus finish(SgShape* result, bool& as_verified);

private:
    using Entry = PartialUnion;

    SgStatus take(SgShape*& s, int32_t n);
    SgStatus merge_top();

    const SgCoordRef* coordref_;
    int32_t max_points_;
    /* The first corridor while it is still only in the record it was outlined in. */
    SgShape* pending_ = nullptr;
    std::vector<Entry> stack_;
    std::vector<SgShape*> spare_;
    std::vector<SgShape*> owned_;
};

} // namespace sgbuf_planar

/* What a planar buffer that failed with -2012 had finished: its partial unions and the number of
 * pieces whose corridors they hold, for the next buffer of the same input, distance and circle
 * with at least its maximum. */
struct SgBufferResume {
    SgBufferResume* outer = nullptr; /* the resumption open before this one */
    bool held = false;
    const SgShape* input = nullptr;
    int32_t numpts = 0, entity = 0, points_per_circle = 0, max_points = 0;
    SgIntEnvelope envelope = {};
    uint64_t digest = 0;
    double distance = 0;
    std::vector<sgbuf_planar::PartialUnion> stack;
    int32_t pieces = 0, done = 0;
    /* The walk of the corridor that ran out of room, whichever call it was in. */
    SgCorridorStop stop;
    /* The last simplification: W before and after it, and W's type and envelope. */
    bool simplified = false;
    double simplify_tolerance = 0;
    std::vector<SgSimpleIntPoint> simplify_in, simplify_out;
    int16_t simplify_entity = 0;
    SgIntEnvelope simplify_envelope = {};
    /* The input mapped onto the working grid of a short distance (a shape of its own), for
     * which input, points and frame. */
    SgShape* scaled = nullptr;
    const SgShape* scaled_of = nullptr;
    int32_t scaled_numpts = 0;
    uint64_t scaled_digest = 0;
    int64_t scaled_factor = 0, scaled_ox = 0, scaled_oy = 0;

    void drop_scaled()
    {
        SgShapeFree(scaled);
        scaled = nullptr;
        scaled_of = nullptr;
    }

    void drop()
    {
        for (const sgbuf_planar::PartialUnion& e : stack) SgShapeFree(e.shape);
        stack.clear();
        held = false;
    }
    bool matches(const SgShape* in, int32_t n, int32_t max, double d) const
    {
        const SgIntEnvelope& e = in->envelope;
        return held && input == in && numpts == in->numpts && entity == in->entity && points_per_circle == n &&
               max >= max_points && distance == d && envelope.minx == e.minx && envelope.miny == e.miny &&
               envelope.maxx == e.maxx && envelope.maxy == e.maxy && digest == digest_of(in);
    }
    /* A digest of the input's points, so that another shape at the same address is not taken
     * for the one the state was kept for. */
    static uint64_t digest_of(const SgShape* in)
    {
        uint64_t h = 1469598103934665603ull;
        for (int32_t i = 0; i < in->numpts; ++i)
            for (const int64_t v : {in->points[i].x, in->points[i].y}) h = (h ^ static_cast<uint64_t>(v)) * 1099511628211ull;
        return h;
    }
};

namespace sgbuf_planar {

/* The resumption open on this thread, if any: a caller that doubles the maximum on -2012 opens
 * one around its calls, so that every call starts where the one before stopped. */
extern thread_local SgBufferResume* open_resume;

/* The tolerance by which the planar buffer on this thread filters its work shape: 4 units, or
 * what the buffer on a working grid sets while it runs. */
extern thread_local double filter_tolerance;

/* The result record of the last planar buffer on this thread when it is one corridor as its
 * verification left it (SgsBufferResultVerified), else null. */
extern thread_local const SgShape* verified_as_is;

/* Where a corridor that runs out of room is kept for the next call, or null. */
SgCorridorStop* open_stop();

/* The pieces (sg_buffer_planar_pieces.cpp). */

/* The corridor of one piece into the result, verified; when both modes fail, an open line's
 * corridor is the union of its halves' corridors, and failing that the piece is widened by the
 * retry step, ten passes at most. */
SgStatus genbuffer(const SgShape* piece, SgShape* result, int32_t max_points, const SgCircleTemplate* circle,
                   double distance, double settled = 0);

/* Whether the corridor of first .. last outlined whole as one ring could miss a hole of the
 * buffer: the run (a ring when its ends meet) is monotone in neither axis. A line monotone in
 * x, or a ring whose x turns back only twice, has a buffer (with the ring's inside) meeting
 * every vertical line over the run's span in one interval, so it closes off nothing; likewise
 * in y. */
bool may_enclose(const Point* first, const Point* last);

/* The pieces of W: whole small rings, or groups of monotone chains. */
struct Cutter {
    SgShape* result;
    int32_t max_points;
    const SgCircleTemplate* circle;
    double distance; /* |D| */
    int64_t reach2;  /* 2 * o */
    Accumulator* acc;
    Borrowed* piece;
    int32_t done = 0; /* pieces whose corridors are in the accumulator */
    int32_t skip = 0; /* pieces a resumed buffer has in its accumulator already */
    /* W when its simplification kept every point of every part of a line: a piece that is a
     * whole part of it is one the filter keeps as it is. */
    const SgShape* settled_w = nullptr;

    /* Whether first .. last is a whole part of settled_w. */
    bool whole_part(const Point* first, const Point* last) const;
    /* The corridor of the piece first .. last (of the given envelope and type) joins the
     * accumulator; a piece a resumed buffer holds already is only counted. */
    SgStatus buffer(Point* first, Point* last, const SgIntEnvelope& env, int16_t entity);
    /* One run of monotone chains (first .. last, of that envelope) as one piece, or as several
     * when it is long and smooth. */
    SgStatus group(Point* first, Point* last, const SgIntEnvelope& env);
    /* The pieces of one ring or line part of W: the whole of it when whole and smaller than the
     * corridor's reach, else each run of monotone chains turning through at most two adjacent
     * quadrants. */
    SgStatus shell(const SgStagedShell& sh, bool whole);
};

/* Copies a line's parts into W without repeated points; parts of one distinct point are
 * buffered as points at once. */
SgStatus copy_line_parts(const SgShape* in, SgShape* w, Cutter& cut);

/* Simplifies a copy of W by the filter tolerance and takes it when it succeeds; W stays as it is when a part
 * would collapse (-2008). Under a resumption, a W simplified before (the same points, type and
 * envelope) takes the kept answer. kept_all: the filter kept every point. */
SgStatus simplify(SgShape* w, bool& kept_all);

/* The finishing of an area (sg_buffer_planar_area.cpp). */

/* Finishing of an area: the band's rings on the kept side of W. as_is is set when the band
 * is kept as it stands. */
SgStatus finish_area(SgShape* result, Staged& w, bool positive, bool& as_is);

} // namespace sgbuf_planar
