/* Trusted areas from a shape-buffer area record: the record's layout is checked against its
 * byte length, each ring is converted and turned round (the record runs shells clockwise),
 * and a ring left running clockwise is a hole that joins the part of the ring before it. */
#include <algorithm>
#include <cstdint>
#include <vector>

#include "shape/kernel/sg_staged.h"
#include "shape/model/sg_byteorder.h"
#include "shape/model/sg_memory.h"
#include "shape/model/sg_shape.h"
#include "shape/model/sg_units.h"
#include "shape/model/trusted_polygon.h"
#include "shape/model/trusted_polygon_internal.h"

namespace {

constexpr int kLittle = 1;


struct Record {
    const unsigned char* pos;
    const unsigned char* end;
    size_t left() const { return static_cast<size_t>(end - pos); }
};

SgStatus read_i32(Record& r, int32_t& v)
{
    if (r.left() < 4) return SG_BUFFER_TOO_SMALL;
    return SgGetInteger(&r.pos, kLittle, 1, &v);
}

SgStatus read_type(Record& r, bool& z, bool& m)
{
    int32_t type = 0;
    if (SgStatus st = read_i32(r, type)) return st;
    switch (type) {
    case 5:
    case 0x20000033: z = m = false; break;
    case 19: z = true, m = false; break;
    case 25: z = false, m = true; break;
    case 15: z = m = true; break;
    default: return SG_INVALID_ENTITY_TYPE;
    }
    return SG_SUCCESS;
}

// Part starts: 0 first, each at least 2 above the one before, n at least 2 above the last.
SgStatus read_starts(Record& r, int32_t k, int32_t n, std::vector<int32_t>& starts)
{
    if (static_cast<uint64_t>(k) * 4 > r.left()) return SG_BUFFER_TOO_SMALL;
    starts.resize(static_cast<size_t>(k));
    SgGetInteger(&r.pos, kLittle, k, starts.data());
    if (starts[0] != 0) return SG_INVALID_PART_OFFSET;
    for (int32_t i = 1; i < k; ++i)
        if (starts[i] - static_cast<int64_t>(starts[i - 1]) < 2) return SG_INVALID_PART_OFFSET;
    return n - static_cast<int64_t>(starts[k - 1]) < 2 ? SG_INVALID_PART_OFFSET : SG_SUCCESS;
}

// Cursors at the x/y pairs, z values and measures of the record, after checking that the
// bytes hold all of them (z and measures each behind a 16-byte range).
SgStatus locate_arrays(Record& r, int32_t n, bool z, bool m, const unsigned char* at[3])
{
    const uint64_t need = 16ull * n + (z ? 16 + 8ull * n : 0) + (m ? 16 + 8ull * n : 0);
    if (need > r.left()) return SG_BUFFER_TOO_SMALL;
    at[0] = r.pos;
    at[1] = z ? r.pos + 16ull * n + 16 : nullptr;
    at[2] = m ? r.pos + 16ull * n + (z ? 16 + 8ull * n : 0) + 16 : nullptr;
    return SG_SUCCESS;
}

void reverse_entries(SgShape* s, int32_t first, int32_t count)
{
    std::reverse(s->points + first, s->points + first + count);
    if (s->zvalues) std::reverse(s->zvalues + first, s->zvalues + first + count);
    if (s->mvalues) std::reverse(s->mvalues + first, s->mvalues + first + count);
}

// Converts the points first .. first + count - 1 of the record into entries from at on.
SgStatus convert_ring(const unsigned char* const arrays[3], int32_t first, int32_t count, SgShape* s,
                      int32_t at)
{
    const SgCoordRef* cr = s->coordref;
    const unsigned char* xy = arrays[0] + 16ull * first;
    if (SgStatus st = S_get_xy(&xy, kLittle, cr, count, s->points + at)) return st;
    if (arrays[1]) {
        const unsigned char* zc = arrays[1] + 8ull * first;
        if (SgStatus st = S_get_double_as_coord(cr->falsez, cr->zunits, &zc, kLittle, count, 0,
                                                s->zvalues + at))
            return st;
    }
    if (arrays[2]) {
        const unsigned char* mc = arrays[2] + 8ull * first;
        if (SgStatus st = S_get_double_as_coord(cr->falsem, cr->munits, &mc, kLittle, count, 1,
                                                s->mvalues + at))
            return st;
    }
    return SG_SUCCESS;
}

// Moves the ring at first (count entries and its trailing separator) one entry back, over the
// separator that ends the ring before it.
void join_previous(SgShape* s, int32_t first, int32_t count)
{
    for (int32_t i = first - 1; i < first + count; ++i) {
        s->points[i] = s->points[i + 1];
        if (s->zvalues) s->zvalues[i] = s->zvalues[i + 1];
        if (s->mvalues) s->mvalues[i] = s->mvalues[i + 1];
    }
}

SgStatus prepare(SgShape* s, int32_t n, int32_t k, bool z, bool m)
{
    if (!z) {
        SgsFree(s->zvalues);
        s->zvalues = nullptr;
    }
    if (!m) {
        SgsFree(s->mvalues);
        s->mvalues = nullptr;
    }
    const int64_t room = std::max<int64_t>(n / 3 * int64_t{5} + 5, int64_t{n} + k);
    if (room > INT32_MAX) return SG_TOO_MANY_POINTS;
    if (SgStatus st = SgsShapeAllocate(s, static_cast<int32_t>(room), z, m)) return st;
    for (int32_t i = 0; i < n + k; ++i) {
        if (s->zvalues) s->zvalues[i] = 0;
        if (s->mvalues) s->mvalues[i] = -1;
    }
    return SG_SUCCESS;
}

}  // namespace

extern "C" {

SgStatus SgShapePolygonFromTrustedBinary(const unsigned char* record, int32_t size, SgShape* shape)
{
    if (!SgsShapeIsActive(shape)) return SG_INVALID_SHAPE_OBJECT;
    if (shape->flags & SG_FLAG_READ_ONLY) return SG_READ_ONLY_SHAPE;
    if (!record || size < 0) return SG_INVALID_POINTER;
    SgsShapeMakeEmpty(shape);
    shape->entity = SG_ENTITY_AREA;
    Record r{record, record + size};
    bool z = false, m = false;
    int32_t k = 0, n = 0;
    if (SgStatus st = read_type(r, z, m)) return st;
    if (r.left() < 32) return SG_BUFFER_TOO_SMALL;
    r.pos += 32;  // bounding box
    if (SgStatus st = read_i32(r, k)) return st;
    if (k < 1) return SG_INVALID_PART_COUNT;
    if (SgStatus st = read_i32(r, n)) return st;
    if (n < 1) return SG_TOO_FEW_POINTS;
    std::vector<int32_t> starts;
    if (SgStatus st = read_starts(r, k, n, starts)) return st;
    const unsigned char* arrays[3];
    if (SgStatus st = locate_arrays(r, n, z, m, arrays)) return st;
    if (SgStatus st = prepare(shape, n, k, z, m)) return st;
    int32_t at = 0, holes = 0;
    for (int32_t i = 0; i < k; ++i) {
        const int32_t count = (i + 1 < k ? starts[i + 1] : n) - starts[i];
        if (SgStatus st = convert_ring(arrays, starts[i], count, shape, at)) return st;
        shape->points[at + count] = SgSimpleIntPoint{-1, 0};
        reverse_entries(shape, at, count);
        if (k > 1 && SgsShellArea(shape->points + at, shape->points + at + count - 1) < 0) {
            if (i == 0) return SG_SHELL_NOT_ENCLOSING;
            join_previous(shape, at, count);
            --at;
            ++holes;
        }
        at += count + 1;
    }
    shape->numpts = n + k - 1 - holes;
    const bool multi = k - holes > 1;
    if (SgStatus st = sgtrusted::light_normalise(shape)) return st;
    shape->entity = static_cast<int16_t>(multi ? SG_ENTITY_AREA | SG_ENTITY_MULTIPART : SG_ENTITY_AREA);
    shape->flags |= SG_FLAG_TRUSTED;
    return SG_SUCCESS;
}

int32_t S_GetInteger(const unsigned char** cursor, int order, int32_t count, int32_t* values)
{
    SgGetInteger(cursor, order, count, values);
    return count > 0 ? 4 * count : 0;
}

}  // extern "C"
