/* Shape buffer reader: checks the buffer's length against every count before reading, then
 * builds points and multipoints directly, lines as simple lines or lines, and areas ring by
 * ring (each ring normalised and split by orientation in place), ordered into shells and
 * verified, and cleaned when verification finds a repairable fault and the caller asks for it.
 * Part start indices must begin at 0 and ascend by at least 2 within the count. */
#include <algorithm>
#include <cstring>
#include <vector>

#include "crs/core/qo_unicode.h"
#include "shape/kernel/sg_clean.h"
#include "shape/kernel/sg_joined_rings.h"
#include "shape/kernel/sg_ring_parse.h"
#include "shape/kernel/sg_verify.h"
#include "shape/model/encoder_areas.h"
#include "shape/model/sg_byteorder.h"
#include "shape/model/sg_memory.h"
#include "shape/model/sg_nvelop.h"
#include "shape/model/sg_shape.h"
#include "shape/model/shape_buffer.h"

namespace {

constexpr int kLittle = 1;
constexpr int kHost = 2;

enum class Layout { Point, MultiPoint, Line, Area, Unknown };

struct Type {
    Layout layout = Layout::Unknown;
    bool z = false, m = false;
};

Type classify(int32_t code)
{
    switch (code) {
    case 1: return {Layout::Point, false, false};
    case 9: return {Layout::Point, true, false};
    case 21: return {Layout::Point, false, true};
    case 11: return {Layout::Point, true, true};
    case 8: return {Layout::MultiPoint, false, false};
    case 20: return {Layout::MultiPoint, true, false};
    case 28: return {Layout::MultiPoint, false, true};
    case 18: return {Layout::MultiPoint, true, true};
    case 3:
    case 0x20000032: return {Layout::Line, false, false};
    case 10: return {Layout::Line, true, false};
    case 23: return {Layout::Line, false, true};
    case 13: return {Layout::Line, true, true};
    case 5:
    case 0x20000033: return {Layout::Area, false, false};
    case 19: return {Layout::Area, true, false};
    case 25: return {Layout::Area, false, true};
    case 15: return {Layout::Area, true, true};
    default: return {};
    }
}

int16_t kept_entity(Layout l)
{
    switch (l) {
    case Layout::Point: return SG_ENTITY_POINT;
    case Layout::MultiPoint: return SG_ENTITY_POINT | SG_ENTITY_MULTIPART;
    case Layout::Line: return SG_ENTITY_SIMPLE_LINE;
    case Layout::Area: return SG_ENTITY_AREA;
    default: return SG_ENTITY_NIL;
    }
}

// The buffer with its length: every read is checked against the bytes left.
struct In {
    const unsigned char* start;
    int64_t size;
    int order;

    bool has(int64_t offset, int64_t bytes) const { return offset >= 0 && bytes >= 0 && offset + bytes <= size; }
    const unsigned char* at(int64_t offset) const { return start + offset; }
    int32_t i32(int64_t offset) const
    {
        const unsigned char* c = at(offset);
        int32_t v = 0;
        SgGetInteger(&c, order, 1, &v);
        return v;
    }
};

// Drops the z or measure array the type does not have, then gives room for n entries.
SgStatus arrays_for(SgShape* s, int64_t n, const Type& t)
{
    if (n > INT32_MAX) return SG_TOO_MANY_POINTS;
    if (!t.z && s->zvalues) {
        SgsFree(s->zvalues);
        s->zvalues = nullptr;
    }
    if (!t.m && s->mvalues) {
        SgsFree(s->mvalues);
        s->mvalues = nullptr;
    }
    return SgsShapeAllocate(s, static_cast<int32_t>(n), t.z, t.m);
}

// n points from three places of the buffer (x/y pairs, z values, m values) to index at.
SgStatus read_points(const In& in, int64_t xy, int64_t zs, int64_t ms, const Type& t, SgShape* s,
                     int32_t at, int32_t n)
{
    const SgCoordRef* cr = s->coordref;
    const unsigned char* c = in.at(xy);
    if (SgStatus st = S_get_xy(&c, in.order, cr, n, s->points + at)) return st;
    if (t.z) {
        c = in.at(zs);
        if (SgStatus st = S_get_double_as_coord(cr->falsez, cr->zunits, &c, in.order, n, 0, s->zvalues + at))
            return st;
    }
    if (t.m) {
        c = in.at(ms);
        if (SgStatus st = S_get_double_as_coord(cr->falsem, cr->munits, &c, in.order, n, 1, s->mvalues + at))
            return st;
    }
    return SG_SUCCESS;
}

// Bytes of the z and m blocks for n points.
int64_t blocks(const Type& t, int64_t n) { return ((t.z ? 1 : 0) + (t.m ? 1 : 0)) * (16 + 8 * n); }

SgStatus read_point(const In& in, const Type& t, SgShape* s)
{
    if (!in.has(4, 16 + 8 * ((t.z ? 1 : 0) + (t.m ? 1 : 0)))) return SG_BUFFER_TOO_SMALL;
    if (SgStatus st = arrays_for(s, 1, t)) return st;
    const SgStatus st = read_points(in, 4, 20, t.z ? 28 : 20, t, s, 0, 1);
    s->numpts = 1;  // the point stays for the keep flag even when z or m failed
    if (st) return st;
    s->entity = SG_ENTITY_POINT;
    const SgSimpleIntPoint p = s->points[0];
    s->envelope = SgIntEnvelope{p.x, p.y, p.x, p.y};
    if (s->zvalues) s->zmin = s->zmax = s->zvalues[0];
    if (s->mvalues) s->mmin = s->mmax = s->mvalues[0];
    s->flags |= SG_FLAG_EXTENT_VALID;
    return SG_SUCCESS;
}

SgStatus read_multipoint(const In& in, const Type& t, SgShape* s)
{
    if (!in.has(36, 4)) return SG_BUFFER_TOO_SMALL;
    const int64_t n = in.i32(36);
    if (n == 0) return SG_TOO_FEW_POINTS;
    if (n < 0 || !in.has(40, 16 * n + blocks(t, n))) return SG_BUFFER_TOO_SMALL;
    if (SgStatus st = arrays_for(s, n, t)) return st;
    const int64_t zs = 40 + 16 * n + 16, ms = t.z ? zs + 8 * n + 16 : zs;
    s->numpts = static_cast<int32_t>(n);
    if (SgStatus st = read_points(in, 40, zs, ms, t, s, 0, static_cast<int32_t>(n))) return st;
    s->entity = SG_ENTITY_POINT | SG_ENTITY_MULTIPART;
    return SG_SUCCESS;
}

struct PartsHeader {
    int32_t k = 0, n = 0;
    std::vector<int32_t> starts;
    int64_t xy = 0, zs = 0, ms = 0;  // offsets of the x/y pairs and the z and m values
};

SgStatus read_parts_header(const In& in, const Type& t, PartsHeader& h)
{
    if (!in.has(36, 8)) return SG_BUFFER_TOO_SMALL;
    h.k = in.i32(36);
    h.n = in.i32(40);
    if (h.k == 0) return SG_INVALID_PART_COUNT;
    if (h.n == 0) return SG_TOO_FEW_POINTS;
    if (h.k < 0 || h.n < 0) return SG_BUFFER_TOO_SMALL;
    const int64_t k = h.k, n = h.n;
    if (!in.has(44, 4 * k + 16 * n + blocks(t, n))) return SG_BUFFER_TOO_SMALL;
    h.starts.resize(static_cast<size_t>(k));
    for (int64_t i = 0; i < k; ++i) {
        const uint32_t v = static_cast<uint32_t>(in.i32(44 + 4 * i));
        const int64_t need = i == 0 ? 0 : static_cast<int64_t>(h.starts[i - 1]) + 2;
        if ((i == 0 && v != 0) || static_cast<int64_t>(v) < need || static_cast<int64_t>(v) > n)
            return SG_INVALID_PART_OFFSET;
        h.starts[i] = static_cast<int32_t>(v);
    }
    if (n < static_cast<int64_t>(h.starts.back()) + 2) return SG_INVALID_PART_OFFSET;
    h.xy = 44 + 4 * k;
    h.zs = h.xy + 16 * n + 16;
    h.ms = t.z ? h.zs + 8 * n + 16 : h.zs;
    return SG_SUCCESS;
}

void put_separator(SgShape* s, int32_t i)
{
    s->points[i] = SgSimpleIntPoint{-1, 0};
    if (s->zvalues) s->zvalues[i] = 0;
    if (s->mvalues) s->mvalues[i] = -1;
}

// Normalises one ring alone and splits it by orientation, in place in the shape's arrays,
// through a record that borrows the ring's stretch of them. Answers the ring's new count.
SgStatus settle_ring(SgShape* s, int32_t at, int32_t count, int32_t& settled)
{
    SgShape stage = *s;
    stage.points = s->points + at;
    stage.zvalues = s->zvalues ? s->zvalues + at : nullptr;
    stage.mvalues = s->mvalues ? s->mvalues + at : nullptr;
    stage.capacity = s->capacity - at;
    stage.numpts = count;
    stage.entity = SG_ENTITY_AREA;
    stage.flags = 0;
    stage.sort_store = nullptr;
    stage.parametric = nullptr;
    SgStatus st = SgsNvelop(&stage);
    if (st == SG_SUCCESS) st = SgsParsePolys(&stage);
    SgsShapeSortStoreFree(&stage);
    settled = stage.numpts;
    return st;
}

// Reads every part: a line's parts each followed by a separator, an area's parts as rings
// back to back. kept_ring: where the last settled ring of an area starts, for the keep flag.
SgStatus read_parts(const In& in, const Type& t, bool area, SgShape* s, int32_t& kept_ring)
{
    PartsHeader h;
    if (SgStatus st = read_parts_header(in, t, h)) return st;
    const int64_t n = h.n, k = h.k;
    const int64_t room = std::max(n + k, n / 3 * 5 + 5);
    if (s->capacity < room || t.z || t.m) {
        if (SgStatus st = arrays_for(s, room, t)) return st;
    } else if (SgStatus st = arrays_for(s, s->capacity, t)) {
        return st;
    }
    for (int64_t i = 0; i < n + k; ++i) {
        if (s->zvalues) s->zvalues[i] = 0;
        if (s->mvalues) s->mvalues[i] = -1;
    }
    int32_t pos = 0;
    for (int64_t i = 0; i < k; ++i) {
        const int32_t first = h.starts[i];
        const int32_t count = (i + 1 < k ? h.starts[i + 1] : h.n) - first;
        if (SgStatus st = read_points(in, h.xy + 16 * int64_t{first}, h.zs + 8 * int64_t{first},
                                      h.ms + 8 * int64_t{first}, t, s, pos, count))
            return st;
        if (!area) {
            pos += count;
            put_separator(s, pos++);
            continue;
        }
        int32_t settled = 0;
        kept_ring = pos;
        if (SgStatus st = settle_ring(s, pos, count, settled)) {
            s->numpts = pos + settled;
            return st;
        }
        if (static_cast<int64_t>(pos) + settled + (n - first - count) > s->capacity) return SG_TOO_MANY_POINTS;
        pos += settled;
        s->numpts = pos;
    }
    s->numpts = pos;
    return SG_SUCCESS;
}

struct Options {
    bool keep, report, clean;
};

// What a failed read leaves: nothing, or with keep the partial points under the type's entity.
void after_failed_read(SgShape* s, const Type& t, const Options& o, int32_t kept_ring)
{
    if (!o.keep) {
        SgsShapeMakeEmpty(s);
        return;
    }
    s->entity = kept_entity(t.layout);
    if (t.layout == Layout::Line) {
        s->numpts = 0;
    } else if (t.layout == Layout::Area) {
        const int32_t count = std::max(s->numpts - kept_ring, 0);
        std::memmove(s->points, s->points + kept_ring, sizeof(SgSimpleIntPoint) * static_cast<size_t>(count));
        s->numpts = count;
        SgsNvelop(s);
    }
}

SgStatus line_road(const In& in, const Type& t, const Options& o, SgShape* s)
{
    int32_t unused = 0;
    if (SgStatus st = read_parts(in, t, false, s, unused)) {
        after_failed_read(s, t, o, 0);
        return st;
    }
    // Only a line found not simple is read again as a plain line: a test that could not be made
    // (memory refused, a stop asked) is that failure, not an answer.
    s->entity = SG_ENTITY_SIMPLE_LINE;
    const SgStatus simple = SgsShapeVerify(s);
    if (simple == SG_SUCCESS || simple == SG_OUT_OF_MEMORY || simple == SG_INTERRUPTED) return simple;
    SgsShapeMakeEmpty(s);
    if (SgStatus st = read_parts(in, t, false, s, unused)) {
        after_failed_read(s, t, o, 0);
        return st;
    }
    s->entity = SG_ENTITY_LINE;
    return SgsShapeVerify(s);
}

SgStatus area_road(const In& in, const Type& t, const Options& o, SgShape* s)
{
    int32_t kept_ring = 0;
    if (SgStatus st = read_parts(in, t, true, s, kept_ring)) {
        after_failed_read(s, t, o, kept_ring);
        return st;
    }
    s->entity = SG_ENTITY_AREA;
    if (SgStatus st = SgsOrderShells(s)) return st;
    const SgStatus verified = SgsShapeVerify(s);
    if (verified == SG_SUCCESS || !o.clean || !SgsIsCleanableStatus(verified)) return verified;
    // The rings were read one by one, so the area is cleaned in the ring form.
    SgStatus st = SgShapeSetInclusionsAreRings(s, 1);
    if (st == SG_SUCCESS) st = sgmodel::cleaning_cause(sgmodel::clean_area_in_place(s), verified);
    else SgsShapeMakeEmpty(s);
    if (st != SG_SUCCESS) return st;
    // With report, cleaning that leaves nothing of the points read (a record always has some)
    // answers the verification failure.
    if (o.report && SgShapeIsNil(s)) return verified;
    return SG_SUCCESS;
}

SgStatus from_binary(const unsigned char* buffer, int32_t size, int order, int32_t* shape_type,
                     SgShape* s, const Options& o)
{
    if (!SgsShapeIsActive(s)) return SG_INVALID_SHAPE_OBJECT;
    if (s->flags & SG_FLAG_READ_ONLY) return SG_READ_ONLY_SHAPE;
    if (!buffer || !shape_type || size < 0) return SG_INVALID_POINTER;
    SgsShapeMakeEmpty(s);
    const In in{buffer, size, order};
    if (!in.has(0, 4)) return SG_BUFFER_TOO_SMALL;
    const int32_t code = in.i32(0);
    const Type t = classify(code);
    SgStatus st = SG_SUCCESS;
    switch (t.layout) {
    case Layout::Point:
    case Layout::MultiPoint:
        st = t.layout == Layout::Point ? read_point(in, t, s) : read_multipoint(in, t, s);
        if (st) after_failed_read(s, t, o, 0);
        break;
    case Layout::Line: st = line_road(in, t, o, s); break;
    case Layout::Area: st = area_road(in, t, o, s); break;
    default: st = code == 0 ? SG_SUCCESS : SG_INVALID_ENTITY_TYPE; break;
    }
    if (st == SG_SUCCESS) *shape_type = code;
    return st;
}

SgStatus guarded(const unsigned char* buffer, int32_t size, int order, int32_t* shape_type,
                 SgShape* s, const Options& o)
{
    try {
        return from_binary(buffer, size, order, shape_type, s, o);
    } catch (const std::bad_alloc&) {
        return SG_OUT_OF_MEMORY;
    } catch (...) {
        return SG_SHAPE_INTEGRITY_ERROR;
    }
}

int host_order() { return qo_is_little_endian() ? kLittle : kHost; }

}  // namespace

extern "C" {

SgStatus SgShapeFromBinary(const unsigned char* buffer, int32_t size, int32_t* shape_type, SgShape* shape)
{
    return guarded(buffer, size, kLittle, shape_type, shape, Options{false, false, true});
}

SgStatus SgShapeFromBinaryByteOrder(const unsigned char* buffer, int32_t size, int32_t* shape_type,
                                    SgShape* shape, int keep)
{
    return guarded(buffer, size, host_order(), shape_type, shape, Options{keep != 0, false, true});
}

SgStatus SgShapeFromBinaryEx(const unsigned char* buffer, int32_t size, int32_t* shape_type,
                             SgShape* shape, int keep, int report, int clean)
{
    return guarded(buffer, size, host_order(), shape_type, shape,
                   Options{keep != 0, report != 0, clean != 0});
}

}  // extern "C"
