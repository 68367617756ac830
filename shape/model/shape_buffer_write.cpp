/* Shape buffer writer and size: the type code from the entity and the z and measure arrays,
 * the box from the plane envelope, part start indices from the sub-part offsets and the points
 * in plane units with every area ring reversed (outer rings clockwise, holes counter-clockwise). */
#include <algorithm>
#include <cmath>
#include <vector>

#include "crs/core/qo_unicode.h"
#include "shape/model/sg_accessors.h"
#include "shape/model/sg_byteorder.h"
#include "shape/model/sg_parametric.h"
#include "shape/model/sg_shape.h"
#include "shape/model/shape_buffer.h"

namespace {

// Turns a shape into one contiguous binary record, leaving the buffer alone until sizing and
// fetching have succeeded. plan settles layout, dimensions, counts and the exact byte size; fetch
// copies coordinates, ranges and offsets into vectors; write_body then lays them down behind a
// moving cursor without bounds checks. The size formulas in plan and the order of puts in
// write_body therefore have to change together. The size query stops after plan, and the two
// writers differ in the byte order they pass on.
constexpr int kLittle = 1;
constexpr int kHost = 2;

enum class Layout { Nil, Point, MultiPoint, Parts, Other };

// The default size of 4 is the type code alone, which is the whole record of a nil shape.
struct Plan {
    Layout layout = Layout::Nil;
    bool z = false, m = false;
    int32_t n = 0, k = 0;
    int32_t code = 0;
    int64_t size = 4;
};

// Matches the full entity value, so a multipart flag on a base type not listed here gives Other
// instead of passing for that base.
Layout layout_of(int32_t entity)
{
    switch (entity) {
    case SG_ENTITY_NIL: return Layout::Nil;
    case SG_ENTITY_POINT: return Layout::Point;
    case SG_ENTITY_POINT | SG_ENTITY_MULTIPART: return Layout::MultiPoint;
    case SG_ENTITY_LINE:
    case SG_ENTITY_SIMPLE_LINE:
    case SG_ENTITY_AREA:
    case SG_ENTITY_LINE | SG_ENTITY_MULTIPART:
    case SG_ENTITY_SIMPLE_LINE | SG_ENTITY_MULTIPART:
    case SG_ENTITY_AREA | SG_ENTITY_MULTIPART: return Layout::Parts;
    default: return Layout::Other;
    }
}

// Type codes by dimensions: x y, x y z, x y m, x y z m.
int32_t type_code(int32_t entity, bool z, bool m)
{
    static constexpr int32_t kPoint[] = {1, 9, 21, 11}, kLine[] = {3, 10, 23, 13},
                             kArea[] = {5, 19, 25, 15}, kMulti[] = {8, 20, 28, 18};
    // z adds 1 and m adds 2 to the column: an area with measures but no z has d = 2 and code 25,
    // with both it has d = 3 and code 15.
    const int d = (z ? 1 : 0) + (m ? 2 : 0);
    switch (layout_of(entity)) {
    case Layout::Point: return kPoint[d];
    case Layout::MultiPoint: return kMulti[d];
    case Layout::Parts: return (entity & 0xFF) == SG_ENTITY_AREA ? kArea[d] : kLine[d];
    default: return 0;
    }
}

SgStatus plan(SgShape* s, Plan& p)
{
    // The array pointers and counts below are read after this call, since it may change the shape
    // and the size has to fit what fetch will copy later.
    if (SgStatus st = SgsShapeGenerateParametricPts(s)) return st;
    p.layout = layout_of(s->entity);
    p.z = s->zvalues != nullptr;
    p.m = s->mvalues != nullptr;
    p.code = type_code(s->entity, p.z, p.m);
    p.size = 4;
    if (p.layout == Layout::Nil || p.layout == Layout::Other) return SG_SUCCESS;
    if (SgStatus st = SgShapeGetNumPoints(s, 0, 0, &p.n)) return st;
    int32_t parts = 0;
    if (p.layout == Layout::Parts) {
        if (SgStatus st = SgShapeGetNumParts(s, &parts, &p.k)) return st;
    }
    // The sums run in 64 bits: 200 million points need 3.2 billion bytes for x and y, which would
    // wrap an int32_t before the limit test below could see it.
    const int64_t n = p.n, extra = (p.z ? 1 : 0) + (p.m ? 1 : 0);
    switch (p.layout) {
    // Type code (4) and one x y pair (16), plus 8 for z and 8 for m; a point has no box, count or
    // range.
    case Layout::Point: p.size = 20 + 8 * extra; break;
    case Layout::MultiPoint: p.size = 40 + 16 * n + extra * (16 + 8 * n); break;
    // 44 is the code (4), the box (32) and two counts (8). Then come 4 bytes per part start, 16
    // per point and, for z and m alike, a 16-byte range with 8 per point. One ring of 5 points
    // with z takes 44 + 4 + 80 + 16 + 40 = 184 bytes.
    default: p.size = 44 + 4 * static_cast<int64_t>(p.k) + 16 * n + extra * (16 + 8 * n); break;
    }
    return p.size > INT32_MAX ? SG_TOO_MANY_POINTS : SG_SUCCESS;
}

struct Fetched {
    SgEnvelope box{};
    double zr[2] = {0, 0}, mr[2] = {0, 0};
    std::vector<SgSimplePoint> xy;
    std::vector<double> z, m;
    std::vector<int32_t> part_offsets, ring_offsets;
};

SgStatus fetch(SgShape* s, const Plan& p, Fetched& f)
{
    if (SgStatus st = SgShapeGetExtent(s, 0, &f.box)) return st;
    if (p.z) {
        if (SgStatus st = SgShapeGetZRange(s, 0, &f.zr[0], &f.zr[1])) return st;
    }
    if (p.m) {
        if (SgStatus st = SgShapeGetMRange(s, 0, &f.mr[0], &f.mr[1])) return st;
    }
    // At least one slot, because data() of an empty vector may be null and the getter would then
    // see a missing array.
    const size_t n = static_cast<size_t>(std::max(p.n, 1));
    f.xy.resize(n);
    if (p.z) f.z.resize(n);
    if (p.m) f.m.resize(n);
    // Only part records carry offsets; a multipoint would get one per point, which the
    // part count (0 there) does not size.
    const bool parts = p.layout == Layout::Parts;
    // Every ring holds a point: n bounds the offsets even when an unverified area's rings do
    // not parse as its counts say.
    f.part_offsets.resize(static_cast<size_t>(std::max({p.k, p.n, 1})));
    f.ring_offsets.resize(static_cast<size_t>(std::max({p.k, p.n, 1})));
    // The call is given no capacities, so the vectors must have their final size by now.
    return SgShapeGetAllPoints(s, SG_RING_OPTION_REVERSE, parts ? f.part_offsets.data() : nullptr,
                               parts ? f.ring_offsets.data() : nullptr, f.xy.data(),
                               p.z ? f.z.data() : nullptr, p.m ? f.m.data() : nullptr);
}

void put_block(unsigned char** c, int order, const double range[2], const std::vector<double>& v, int32_t n)
{
    SgPutDouble(c, order, 2, range);
    SgPutDouble(c, order, n, v.data());
}

// Needs p.size bytes at out and an f fetched with the same plan. A point record ends right after
// its coordinates; the other layouts put all x y pairs first, then the z block, then the m block.
void write_body(unsigned char* out, int order, const Plan& p, const Fetched& f)
{
    unsigned char* c = out;
    SgPutInteger(&c, order, 1, &p.code);
    if (p.layout == Layout::Point) {
        S_put_xy(&c, order, 1, f.xy.data());
        if (p.z) SgPutDouble(&c, order, 1, f.z.data());
        if (p.m) SgPutDouble(&c, order, 1, f.m.data());
        return;
    }
    const double box[4] = {f.box.minx, f.box.miny, f.box.maxx, f.box.maxy};
    SgPutDouble(&c, order, 4, box);
    if (p.layout == Layout::Parts) {
        const int32_t counts[2] = {p.k, p.n};
        SgPutInteger(&c, order, 2, counts);
        // Rings and paths are the parts of this format: an area with one hole has k = 2 and writes
        // two starts, the second being the index of the hole's first point.
        SgPutInteger(&c, order, p.k, f.ring_offsets.data());
    } else {
        SgPutInteger(&c, order, 1, &p.n);
    }
    S_put_xy(&c, order, p.n, f.xy.data());
    if (p.z) put_block(&c, order, f.zr, f.z, p.n);
    if (p.m) put_block(&c, order, f.mr, f.m, p.n);
}

// Both buffer and *written are set after the last step that can return an error, so they keep
// their contents on failure.
SgStatus to_binary(SgShape* s, int order, int32_t buffer_size, int32_t* written, unsigned char* buffer)
{
    if (!SgsShapeIsActive(s)) return SG_INVALID_SHAPE_OBJECT;
    if (!buffer || !written) return SG_INVALID_POINTER;
    Plan p;
    if (SgStatus st = plan(s, p)) return st;
    if (p.layout == Layout::Other) return SG_INVALID_ENTITY_TYPE;
    if (buffer_size < p.size) return SG_BUFFER_TOO_SMALL;
    if (p.layout == Layout::Nil) {
        unsigned char* c = buffer;
        SgPutInteger(&c, order, 1, &p.code);
    } else {
        Fetched f;
        if (SgStatus st = fetch(s, p, f)) return st;
        write_body(buffer, order, p, f);
    }
    *written = static_cast<int32_t>(p.size);
    return SG_SUCCESS;
}

// Keeps exceptions from crossing the extern "C" functions that call it; the vector resizes in
// fetch can throw std::bad_alloc.
SgStatus guarded(SgShape* s, int order, int32_t buffer_size, int32_t* written, unsigned char* buffer)
{
    try {
        return to_binary(s, order, buffer_size, written, buffer);
    } catch (const std::bad_alloc&) {
        return SG_OUT_OF_MEMORY;
    } catch (...) {
        return SG_SHAPE_INTEGRITY_ERROR;
    }
}

}  // namespace

extern "C" {

// Uses the same plan as the writers, so a buffer of this size passes their size test while the
// shape stays unchanged.
SgStatus SgShapeGetBinarySize(SgShape* shape, int32_t* size)
{
    if (!SgsShapeIsActive(shape)) return SG_INVALID_SHAPE_OBJECT;
    if (!size) return SG_INVALID_POINTER;
    Plan p;
    if (SgStatus st = plan(shape, p)) return st;
    *size = static_cast<int32_t>(p.size);
    return SG_SUCCESS;
}

SgStatus SgShapeToBinary(SgShape* shape, int32_t buffer_size, int32_t* written, unsigned char* buffer)
{
    return guarded(shape, kLittle, buffer_size, written, buffer);
}

SgStatus SgShapeToBinaryByteOrder(SgShape* shape, int32_t buffer_size, int32_t* written,
                                  unsigned char* buffer)
{
    // A little-endian machine gets kLittle here, so its output equals that of SgShapeToBinary.
    return guarded(shape, qo_is_little_endian() ? kLittle : kHost, buffer_size, written, buffer);
}

}  // extern "C"
