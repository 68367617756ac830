/* SQL Server geometry reader: a bounded cursor over the given bytes reads the point, z and
 * measure arrays, the figure table and the first shape record, checking every count against
 * the bytes left and every figure offset against the point count before anything is built.
 * The shape is then made by the point, line or area constructors from the type of that record. */
#include <algorithm>
#include <utility>
#include <vector>

#include "shape/kernel/sg_clean.h"
#include "shape/kernel/sg_polygons_from_rings.h"
#include "shape/model/encoder_areas.h"
#include "shape/model/sg_byteorder.h"
#include "shape/model/sg_coordref.h"
#include "shape/model/sg_generate.h"
#include "shape/model/sg_shape.h"
#include "shape/model/sqlserver_geometry.h"
#include "shape/model/trusted_polygon.h"

namespace {

constexpr int kLittle = 1;
constexpr unsigned char kHasZ = 0x01, kHasM = 0x02, kSinglePoint = 0x08, kSingleSegment = 0x10;

struct In {
    const unsigned char* pos;
    const unsigned char* end;
    size_t left() const { return static_cast<size_t>(end - pos); }
};

SgStatus read_i32(In& in, int32_t& v)
{
    if (in.left() < 4) return SG_BUFFER_TOO_SMALL;
    return SgGetInteger(&in.pos, kLittle, 1, &v);
}

// A count of items of item_bytes each that the bytes left can hold (sized in 64 bits).
SgStatus read_count(In& in, uint64_t item_bytes, int32_t& n)
{
    if (SgStatus st = read_i32(in, n)) return st;
    if (n > 0 && static_cast<uint64_t>(n) * item_bytes > in.left()) return SG_BUFFER_TOO_SMALL;
    return SG_SUCCESS;
}

// The decoded arrays; one or two points live in local storage, more on the heap.
class Coords {
public:
    Coords() = default;
    Coords(const Coords&) = delete;
    Coords& operator=(const Coords&) = delete;

    int32_t n = 0;
    bool has_z = false, has_m = false;

    SgStatus read(In& in, bool swap)
    {
        const int32_t count = std::max(n, 0);
        if (static_cast<uint64_t>(count) * (16u + 8u * has_z + 8u * has_m) > in.left())
            return SG_BUFFER_TOO_SMALL;
        if (count == 0) return SG_SUCCESS;
        xy_ = count <= 2 ? local_xy_ : (heap_xy_.resize(count), heap_xy_.data());
        z_ = has_z ? (count <= 2 ? local_z_ : (heap_z_.resize(count), heap_z_.data())) : nullptr;
        m_ = has_m ? (count <= 2 ? local_m_ : (heap_m_.resize(count), heap_m_.data())) : nullptr;
        for (int32_t i = 0; i < count; ++i) {
            double v[2];
            SgGetDouble(&in.pos, kLittle, 2, v);
            xy_[i] = swap ? SgSimplePoint{v[1], v[0]} : SgSimplePoint{v[0], v[1]};
        }
        if (z_) SgGetDouble(&in.pos, kLittle, count, z_);
        if (m_) SgGetDouble(&in.pos, kLittle, count, m_);
        return SG_SUCCESS;
    }
    const SgSimplePoint* xy() const { return xy_ ? xy_ : local_xy_; }
    const double* z() const { return z_; }
    const double* m() const { return m_; }

    // Reverses each figure's run of points (with z and measures), the last up to n.
    void reverse_figures(const std::vector<int32_t>& figures)
    {
        for (size_t k = 0; k < figures.size(); ++k) {
            const int32_t first = figures[k];
            const int32_t end = k + 1 < figures.size() ? figures[k + 1] : n;
            std::reverse(xy_ + first, xy_ + end);
            if (z_) std::reverse(z_ + first, z_ + end);
            if (m_) std::reverse(m_ + first, m_ + end);
        }
    }

private:
    SgSimplePoint local_xy_[2] = {};
    double local_z_[2] = {}, local_m_[2] = {};
    std::vector<SgSimplePoint> heap_xy_;
    std::vector<double> heap_z_, heap_m_;
    SgSimplePoint* xy_ = nullptr;
    double* z_ = nullptr;
    double* m_ = nullptr;
};

struct Tables {
    std::vector<int32_t> figures; // first point of every figure
    std::vector<int32_t> shells;  // first point of every exterior ring or stroke
    signed char type = 0;         // type byte of the first shape record
};

// Figures must start at point 0 and rise strictly below n: each one then holds points, and no
// constructor can be sent outside the point array.
SgStatus read_figures(In& in, int32_t n, Tables& t)
{
    int32_t f = 0;
    if (SgStatus st = read_count(in, 5, f)) return st;
    for (int32_t i = 0; i < f; ++i) {
        const unsigned char attribute = *in.pos++;
        int32_t offset = 0;
        read_i32(in, offset);
        const bool rises = i == 0 ? offset == 0 : offset > t.figures.back();
        if (!rises || offset >= n) return SG_INVALID_PART_OFFSET;
        t.figures.push_back(offset);
        if (attribute != 0) t.shells.push_back(offset);
    }
    return SG_SUCCESS;
}

// The shape table must hold at least one record, all of them within the bytes; only the first
// record's type is used.
SgStatus read_first_shape(In& in, Tables& t)
{
    int32_t s = 0;
    if (SgStatus st = read_count(in, 9, s)) return st;
    if (s < 1) return SG_INVALID_PART_COUNT;
    in.pos += 8;  // parent and first figure
    t.type = static_cast<signed char>(*in.pos);
    return SG_SUCCESS;
}

SgStatus build_lines(Coords& c, const Tables& t, bool trusted, SgShape* s)
{
    const auto parts = static_cast<int32_t>(t.figures.size());
    if (!trusted && SgShapeGenerateSimpleLine(c.n, parts, t.figures.data(), c.xy(), c.z(), c.m(), s) ==
                        SG_SUCCESS)
        return SG_SUCCESS;
    return SgShapeGenerateLine(c.n, parts, t.figures.data(), c.xy(), c.z(), c.m(), s);
}

SgStatus build_area(Coords& c, const Tables& t, bool trusted, SgShape* s)
{
    const auto shells = static_cast<int32_t>(t.shells.size());
    const SgStatus st =
        trusted ? SgShapeGeneratePolygonFromTrusted(c.n, shells, t.shells.data(), c.xy(), c.z(), c.m(), 1, s)
                : SgShapeGeneratePolygon(c.n, shells, t.shells.data(), c.xy(), c.z(), c.m(), s);
    if (!SgsIsCleanableStatus(st)) return st;
    // Rings that fail often run the other way round: turn every figure and rebuild with cleaning.
    c.reverse_figures(t.figures);
    return sgmodel::cleaning_cause(SgShapeGenerateCleanPolygon(c.n, shells, t.shells.data(), c.xy(), c.z(), c.m(), s),
                                   st);
}

SgStatus build(Coords& c, const Tables& t, bool trusted, SgShape* s)
{
    switch (t.type) {
    case 1:
    case 4: return SgShapeGeneratePoint(c.n, c.xy(), c.z(), c.m(), s);
    case 2:
    case 5: return build_lines(c, t, trusted, s);
    case 3:
    case 6: return build_area(c, t, trusted, s);
    default: return SG_INVALID_ENTITY_TYPE;
    }
}

}  // namespace

extern "C" {

SgStatus SgShapeFromSqlServerEx(const unsigned char* bytes, int32_t size, int32_t swap_option,
                                int options, SgShape* shape)
{
    if (!SgsShapeIsActive(shape)) return SG_INVALID_SHAPE_OBJECT;
    if (!bytes || size < 0) return SG_INVALID_POINTER;
    if (!SgsCoordRefIsActive(shape->coordref)) return SG_INVALID_COORDREF_OBJECT;
    In in{bytes, bytes + size};
    if (in.left() < 6) return SG_BUFFER_TOO_SMALL;
    in.pos += 5;  // SRID and version: the shape keeps its own coordinate reference
    const unsigned char props = *in.pos++;
    Coords c;
    c.has_z = props & kHasZ;
    c.has_m = props & kHasM;
    if (props & kSinglePoint) c.n = 1;
    else if (props & kSingleSegment) c.n = 2;
    else if (SgStatus st = read_i32(in, c.n)) return st;
    if (SgStatus st = c.read(in, swap_option == SG_SQLSERVER_SWAP_XY)) return st;
    if (props & kSinglePoint) return SgShapeGeneratePoint(1, c.xy(), c.z(), c.m(), shape);
    if (props & kSingleSegment)
        return SgShapeGenerateSimpleLine(2, 1, nullptr, c.xy(), c.z(), c.m(), shape);
    if (c.n == 0) return SgShapeMakeNil(shape);
    Tables t;
    if (SgStatus st = read_figures(in, c.n, t)) return st;
    if (SgStatus st = read_first_shape(in, t)) return st;
    return build(c, t, (options & SG_SQLSERVER_TRUSTED) != 0, shape);
}

SgStatus SgShapeFromSqlServer(const unsigned char* bytes, int32_t size, int32_t swap_option,
                              SgShape* shape)
{
    return SgShapeFromSqlServerEx(bytes, size, swap_option, 0, shape);
}

}  // extern "C"
