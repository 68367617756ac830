/* WKB writer: sizes the form from the shape's part, ring and point counts, fetches the points in
 * plane units with their part and ring offsets (separators dropped), and writes points, line
 * strings, polygons and their multi forms, little-endian, with ISO or flag-form type codes. An
 * area whose holes are stored joined to their outer ring is sized and written in ring form. */
#include <algorithm>
#include <cmath>
#include <cstring>

#include "shape/model/encoder_areas.h"
#include "shape/model/sg_accessors.h"
#include "shape/model/sg_byteorder.h"
#include "shape/model/sg_parametric.h"
#include "shape/model/sg_parts.h"
#include "shape/model/sg_shape.h"
#include "shape/model/small_vector.h"
#include "shape/model/wkb.h"

namespace {

// Points held in place by the working arrays; larger shapes move them to the heap.
constexpr size_t kInPlacePoints = 8;

constexpr int kLittle = 1;

struct Layout {
    int32_t entity = 0;
    bool z = false, m = false;
    int32_t n = 0, parts = 0, rings = 0;
    int64_t size = 0;
};

SgStatus measure(SgShape* s, Layout& l)
{
    l.entity = s->entity;
    l.z = s->zvalues != nullptr;
    l.m = s->mvalues != nullptr;
    if (l.entity == SG_ENTITY_NIL) {
        l.size = 9;
        return SG_SUCCESS;
    }
    if (SgStatus st = SgShapeGetNumPoints(s, 0, 0, &l.n)) return st;
    const int base = l.entity & 0xFF;
    if (base == SG_ENTITY_AREA) {
        SgsShapeGetPartCounts(s, &l.parts, &l.rings);
    } else if (base != SG_ENTITY_POINT) {
        SgsShapeGetPartCounts(s, &l.parts, nullptr);
        l.rings = l.parts;
    }
    const int64_t d = 2 + l.z + l.m, n = l.n, p = l.parts, r = l.rings;
    switch (l.entity) {
    case SG_ENTITY_POINT: l.size = 5 + 8 * d; break;
    case SG_ENTITY_LINE:
    case SG_ENTITY_SIMPLE_LINE: l.size = 9 + 8 * d * n; break;
    case SG_ENTITY_AREA: l.size = 9 + 4 * r + 8 * d * n; break;
    case SG_ENTITY_MULTIPART | SG_ENTITY_POINT: l.size = 9 + (5 + 8 * d) * n; break;
    case SG_ENTITY_MULTIPART | SG_ENTITY_LINE:
    case SG_ENTITY_MULTIPART | SG_ENTITY_SIMPLE_LINE: l.size = 9 + 9 * p + 8 * d * n; break;
    case SG_ENTITY_MULTIPART | SG_ENTITY_AREA: l.size = 9 + 9 * p + 4 * r + 8 * d * n; break;
    default: return SG_INVALID_ENTITY_TYPE;
    }
    return l.size > INT32_MAX ? SG_TOO_MANY_POINTS : SG_SUCCESS;
}

struct Points {
    sgmodel::SmallVector<SgSimplePoint, kInPlacePoints> xy;
    sgmodel::SmallVector<double, kInPlacePoints> z, m;
    sgmodel::SmallVector<int32_t, kInPlacePoints> part_offsets, ring_offsets;
};

class Writer {
public:
    Writer(unsigned char* out, const Layout& l, const Points& pts, int32_t top, bool iso)
        : p_(out), l_(l), pts_(pts), top_(top), iso_(iso)
    {
    }

    void run();

private:
    int32_t element_code(int32_t base) const
    {
        if (iso_) return base + (l_.z ? 1000 : 0) + (l_.m ? 2000 : 0);
        return static_cast<int32_t>(static_cast<uint32_t>(base) | (l_.z ? 0x80000000u : 0) |
                                    (l_.m ? 0x40000000u : 0));
    }
    void header(int32_t code)
    {
        *p_++ = kLittle;
        SgPutInteger(&p_, kLittle, 1, &code);
    }
    void count(int32_t n) { SgPutInteger(&p_, kLittle, 1, &n); }
    void point(int32_t i)
    {
        double v[4] = {pts_.xy[i].x, pts_.xy[i].y, 0, 0};
        int k = 2;
        if (l_.z) v[k++] = pts_.z[i];
        if (l_.m) v[k++] = pts_.m[i];
        SgPutDouble(&p_, kLittle, k, v);
    }
    void run_of_points(int32_t first, int32_t end)
    {
        count(end - first);
        for (int32_t i = first; i < end; ++i) point(i);
    }
    int32_t ring_end(int32_t k) const
    {
        return k + 1 < l_.rings ? pts_.ring_offsets[k + 1] : l_.n;
    }
    void polygon_body(int32_t first_ring, int32_t end_ring)
    {
        count(end_ring - first_ring);
        for (int32_t k = first_ring; k < end_ring; ++k) run_of_points(pts_.ring_offsets[k], ring_end(k));
    }

    unsigned char* p_;
    const Layout& l_;
    const Points& pts_;
    int32_t top_;
    bool iso_;
};

void Writer::run()
{
    header(top_);
    switch (l_.entity) {
    case SG_ENTITY_POINT: point(0); break;
    case SG_ENTITY_LINE:
    case SG_ENTITY_SIMPLE_LINE: run_of_points(0, l_.n); break;
    case SG_ENTITY_AREA: polygon_body(0, l_.rings); break;
    case SG_ENTITY_MULTIPART | SG_ENTITY_POINT:
        count(l_.n);
        for (int32_t i = 0; i < l_.n; ++i) {
            header(element_code(1));
            point(i);
        }
        break;
    case SG_ENTITY_MULTIPART | SG_ENTITY_LINE:
    case SG_ENTITY_MULTIPART | SG_ENTITY_SIMPLE_LINE:
        count(l_.parts);
        for (int32_t k = 0; k < l_.parts; ++k) {
            header(element_code(2));
            run_of_points(pts_.ring_offsets[k], ring_end(k));
        }
        break;
    default:  // multipart area
        count(l_.parts);
        for (int32_t p = 0; p < l_.parts; ++p) {
            header(element_code(3));
            const int32_t end = p + 1 < l_.parts ? pts_.part_offsets[p + 1] : l_.rings;
            polygon_body(pts_.part_offsets[p], end);
        }
        break;
    }
}

int32_t top_code(const Layout& l)
{
    int32_t base = 0;
    switch (l.entity & 0xFF) {
    case SG_ENTITY_POINT: base = 1; break;
    case SG_ENTITY_LINE:
    case SG_ENTITY_SIMPLE_LINE: base = 2; break;
    default: base = 3; break;
    }
    if (l.entity & SG_ENTITY_MULTIPART) base += 3;
    return base + (l.z ? 1000 : 0) + (l.m ? 2000 : 0);
}

SgStatus fetch(SgShape* s, const Layout& l, int ring_option, Points& pts)
{
    pts.xy.resize(std::max(l.n, 1));
    if (l.z) pts.z.resize(std::max(l.n, 1));
    if (l.m) pts.m.resize(std::max(l.n, 1));
    // Every ring or part holds a point, so n bounds the offsets the walk can deliver even when
    // an unverified (trusted) area's rings do not parse as its counts say.
    pts.part_offsets.resize(std::max({l.parts, l.n, 1}));
    pts.ring_offsets.resize(std::max({l.rings, l.n, 1}));
    // Points and multipoints need no offsets; asking for them would give one per point,
    // which the part count (not taken for points) does not size.
    const bool parts = (l.entity & 0xFF) != SG_ENTITY_POINT;
    return SgShapeGetAllPoints(s, ring_option, parts ? pts.part_offsets.data() : nullptr,
                               parts ? pts.ring_offsets.data() : nullptr, pts.xy.data(),
                               l.z ? pts.z.data() : nullptr, l.m ? pts.m.data() : nullptr);
}

// An empty geometry under the given type code: a point (its base type 1, in either dimension
// form) as one point whose values are all NaN, as other WKB writers give the empty point;
// any other type as a count of 0.
SgStatus write_empty(int32_t type_code, int32_t buffer_size, int32_t* written, unsigned char* buffer)
{
    const auto bits = static_cast<uint32_t>(type_code);
    int values = 0;
    if (bits & 0xC0000000u) {
        if ((bits & 0x3FFFFFFFu) == 1) values = 2 + (bits & 0x80000000u ? 1 : 0) + (bits & 0x40000000u ? 1 : 0);
    } else if (type_code >= 1 && type_code <= 3001 && type_code % 1000 == 1) {
        const int range = type_code / 1000;  // 1 Z, 2 M, 3 ZM
        values = 2 + (range & 1) + (range >> 1);
    }
    const int32_t size = values ? 5 + 8 * values : 9;
    if (buffer_size < size) return SG_BUFFER_TOO_SMALL;
    unsigned char* p = buffer;
    *p++ = kLittle;
    SgPutInteger(&p, kLittle, 1, &type_code);
    if (values) {
        const double nan[4] = {std::nan(""), std::nan(""), std::nan(""), std::nan("")};
        SgPutDouble(&p, kLittle, values, nan);
    } else {
        const int32_t none = 0;
        SgPutInteger(&p, kLittle, 1, &none);
    }
    *written = size;
    return SG_SUCCESS;
}

}  // namespace

extern "C" {

SgStatus SgShapeGetWkbSize(SgShape* shape, int32_t* size)
{
    if (!SgsShapeIsActive(shape)) return SG_INVALID_SHAPE_OBJECT;
    if (!size) return SG_INVALID_POINTER;
    if (SgStatus st = SgsShapeGenerateParametricPts(shape)) return st;
    sgmodel::OwnedShape copy;
    if (SgStatus st = sgmodel::area_in_ring_form(shape, copy, shape)) return st;
    Layout l;
    if (SgStatus st = measure(shape, l)) return st;
    *size = static_cast<int32_t>(l.size);
    return SG_SUCCESS;
}

SgStatus SgShapeToWkbEx(SgShape* shape, int32_t buffer_size, int32_t type_code, int ring_option,
                        int swap_xy, int32_t* written, unsigned char* buffer)
{
    if (!SgsShapeIsActive(shape)) return SG_INVALID_SHAPE_OBJECT;
    if (!buffer || !written) return SG_INVALID_POINTER;
    if (SgStatus st = SgsShapeGenerateParametricPts(shape)) return st;
    // An area whose holes are stored joined to their outer ring is written from a copy with
    // every ring on its own, so that each WKB ring closes on itself.
    sgmodel::OwnedShape copy;
    if (SgStatus st = sgmodel::area_in_ring_form(shape, copy, shape)) return st;
    if (shape->entity == SG_ENTITY_NIL) {
        if (type_code == -1) return SG_WKB_NIL_SHAPE;
        return write_empty(type_code, buffer_size, written, buffer);
    }
    Layout l;
    if (SgStatus st = measure(shape, l)) return st;
    if (buffer_size < l.size) return SG_BUFFER_TOO_SMALL;
    Points pts;
    if (SgStatus st = fetch(shape, l, ring_option, pts)) return st;
    if (swap_xy)
        for (SgSimplePoint& q : pts.xy) std::swap(q.x, q.y);
    const bool iso = type_code == -1;
    Writer(buffer, l, pts, iso ? top_code(l) : type_code, iso).run();
    *written = static_cast<int32_t>(l.size);
    return SG_SUCCESS;
}

SgStatus SgShapeToWkb(SgShape* shape, int32_t buffer_size, int32_t* written,
                      unsigned char* buffer)
{
    return SgShapeToWkbEx(shape, buffer_size, -1, SG_RING_OPTION_REVERSE, 0, written, buffer);
}

}  // extern "C"
