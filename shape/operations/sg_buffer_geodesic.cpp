/* The geodesic buffer of shapes in longitude and latitude: every vertex and segment gets a
 * closed outline whose points lie at the distance on the ellipsoid (direct problem along the
 * geodesic); outlines are cut at the antimeridian, closed over an enclosed pole, made areas and
 * united in pairs of like size. An area's segment outlines form a band that is added to the area
 * (densified by the same points) when growing and taken from it when shrinking. */
#include <math.h>

#include <memory>
#include <new>
#include <vector>

#include "crs/geodesic/qo_math_linetype.h"
#include "shape/kernel/sg_polygons_from_rings.h"
#include "shape/model/sg_accessors.h"
#include "shape/model/sg_cancel.h"
#include "shape/model/sg_coordref.h"
#include "shape/model/sg_parametric.h"
#include "shape/model/sg_shape.h"
#include "shape/operations/sg_buffer.h"
#include "shape/operations/sg_overlay_ops.h"

namespace sgbuf_geodesic {

constexpr double kTolerance = 3.552713678800501e-15; /* 2^-48 */
constexpr int kRingRoom = 384;                        /* (n/2 + 1) * 2 + 2n + 1 <= 291 at n = 96 */

struct ShapeFree {
    void operator()(SgShape* s) const { SgShapeFree(s); }
};
using ShapePtr = std::unique_ptr<SgShape, ShapeFree>;

struct Ll {
    double lam, phi;
};

bool near(double u, double v) { return u == v || fabs(u - v) <= ((fabs(u) + fabs(v)) / 2 + 1) * kTolerance; }

Ll direct(const SgGeodesicBufferParams& p, Ll from, double dist, double az)
{
    Ll to;
    qo_geodetic_coordinate(&to.lam, &to.phi, QO_LINETYPE_GEODESIC, p.a, p.e2, from.lam, from.phi, dist, az);
    return to;
}

double side(double lam) { return lam < 0 ? -M_PI : M_PI; }
bool on_antimeridian(double lam) { return near(fabs(lam), M_PI); }

/* The rings of the outline cut at the antimeridian: parts of points in radians. */
SgStatus split_at_antimeridian(const double* ring, int32_t count, std::vector<std::vector<Ll>>& parts)
{
    const Ll* r = reinterpret_cast<const Ll*>(ring);
    int32_t cross[2] = {-1, -1};
    double phix[2] = {0, 0};
    int found = 0;
    for (int32_t i = 0; i < count; ++i) {
        const double dl = fabs(r[i].lam - r[i + 1].lam);
        if (!(dl - M_PI > ((dl + M_PI) / 2 + 1) * kTolerance)) continue;
        if (found == 2) return SG_NO_RESULT;
        const double d0 = M_PI - fabs(r[i].lam), d1 = M_PI - fabs(r[i + 1].lam);
        cross[found] = i;
        phix[found] = d0 + d1 > 0 ? r[i].phi + (r[i + 1].phi - r[i].phi) * d0 / (d0 + d1) : r[i].phi;
        ++found;
    }
    const auto run = [&](std::vector<Ll>& out, int32_t from, int32_t to) {
        for (int32_t j = from; j <= to; ++j) out.push_back(r[j]);
    };
    /* The crossing point of edge i beside vertex v, unless v lies on the antimeridian. */
    const auto crossing = [&](std::vector<Ll>& out, int k, int32_t v) {
        if (!on_antimeridian(r[v].lam)) out.push_back({side(r[v].lam), phix[k]});
    };
    parts.clear();
    if (found == 0) {
        parts.emplace_back(r, r + count + 1);
        return SG_SUCCESS;
    }
    const int32_t i0 = cross[0];
    if (found == 1) {
        const double pole = phix[0] < 0 ? -M_PI_2 : M_PI_2;
        std::vector<Ll>& p = parts.emplace_back();
        crossing(p, 0, i0);
        p.push_back({side(r[i0].lam), pole});
        p.push_back({side(r[i0 + 1].lam), pole});
        crossing(p, 0, i0 + 1);
        run(p, i0 + 1, count - 1);
        run(p, 0, i0);
        p.push_back(p.front());
        return SG_SUCCESS;
    }
    const int32_t i1 = cross[1];
    std::vector<Ll>& a = parts.emplace_back();
    crossing(a, 0, i0 + 1);
    run(a, i0 + 1, i1);
    crossing(a, 1, i1);
    a.push_back(a.front());
    std::vector<Ll>& b = parts.emplace_back();
    crossing(b, 1, i1 + 1);
    run(b, i1 + 1, count - 1);
    run(b, 0, i0);
    crossing(b, 0, i0);
    b.push_back(b.front());
    return SG_SUCCESS;
}

/* The outlines' union, taken in the order of a binary counter: a new outline is united with
 * the latest partial union while that holds as many outlines as it, so the partial unions hold
 * 1, 2, 4 ... outlines, and what is left is united newest first at the end. Every outline
 * takes part in about log2 n unions of shapes of like size, rather than each being united into
 * the one growing result: n log n instead of n^2 for the n segments of a line. The oldest
 * partial union is the result itself, so the first outline is made straight into it, and up
 * to three outlines are united as one at a time would unite them. */
class Outlines {
public:
    explicit Outlines(SgShape* result) : result_(result) {}

    /* The shape the next outline is to be made in. */
    SgStatus next(SgShape** target)
    {
        if (parts_.empty()) {
            *target = result_;
            return SG_SUCCESS;
        }
        if (!pending_)
            if (SgStatus st = take(pending_)) return st;
        *target = pending_.get();
        return SG_SUCCESS;
    }
    /* Adds the outline just made to the partial unions. */
    SgStatus added()
    {
        parts_.push_back({std::move(pending_), 1});
        while (parts_.size() >= 2 && parts_[parts_.size() - 1].outlines == parts_[parts_.size() - 2].outlines)
            if (SgStatus st = unite_last()) return st;
        return SG_SUCCESS;
    }
    /* Unites the partial unions left into the result. */
    SgStatus finish()
    {
        while (parts_.size() >= 2)
            if (SgStatus st = unite_last()) return st;
        return SG_SUCCESS;
    }

private:
    struct Part {
        ShapePtr shape; /* null for the result */
        size_t outlines;
    };

    SgStatus take(ShapePtr& shape)
    {
        if (!spare_.empty()) {
            shape = std::move(spare_.back());
            spare_.pop_back();
            return SG_SUCCESS;
        }
        SgShape* s = nullptr;
        if (SgShapeCreate(result_->coordref, &s) != SG_SUCCESS) return SG_OUT_OF_MEMORY;
        shape.reset(s);
        return SG_SUCCESS;
    }
    SgShape* shape_of(const Part& p) const { return p.shape ? p.shape.get() : result_; }
    /* The newest partial union united with the one before it (newer first), which takes it. */
    SgStatus unite_last()
    {
        Part newer = std::move(parts_.back());
        parts_.pop_back();
        Part& older = parts_.back();
        if (!joined_)
            if (SgStatus st = take(joined_)) return st;
        if (SgStatus st = SgShapeUnion(newer.shape.get(), shape_of(older), joined_.get())) return st;
        if (SgStatus st = SgShapeDuplicate(joined_.get(), shape_of(older))) return st;
        older.outlines += newer.outlines;
        spare_.push_back(std::move(newer.shape));
        return SG_SUCCESS;
    }

    SgShape* result_;
    std::vector<Part> parts_;
    std::vector<ShapePtr> spare_;
    ShapePtr pending_, joined_;
};

/* All points in plane units with the offsets asked for. */
struct Points {
    std::vector<SgSimplePoint> xy;
    std::vector<int32_t> parts, rings;
    SgStatus read(SgShape* s, bool with_rings)
    {
        int32_t count = 0, np = 0, nr = 0;
        if (SgStatus st = SgShapeGetNumPoints(s, 0, 0, &count)) return st;
        if (SgStatus st = SgShapeGetNumParts(s, &np, &nr)) return st;
        // Counts of 0 over points: an area part that does not parse into rings, whose walk
        // would write more offsets than counted.
        if (count > 0 && (np < 1 || nr < 1)) return SG_SHAPE_INTEGRITY_ERROR;
        xy.resize(static_cast<size_t>(count));
        parts.resize(static_cast<size_t>(np > 0 ? np : 1));
        rings.resize(static_cast<size_t>(nr > 0 ? nr : 1));
        return SgShapeGetAllPoints(s, 1, parts.data(), with_rings ? rings.data() : nullptr, xy.data(), nullptr,
                                   nullptr);
    }
};

SgStatus buffer_points(SgShape* in, SgShape* result, const SgGeodesicBufferParams& p)
{
    Points pts;
    if (SgStatus st = pts.read(in, false)) return st;
    Outlines outlines(result);
    for (const SgSimplePoint& q : pts.xy) {
        if (SgsCancelRequested()) return SG_INTERRUPTED;  // each outline and union takes a while
        SgShape* target = nullptr;
        if (SgStatus st = outlines.next(&target)) return st;
        if (SgStatus st = S_GeodesicBufferPoint(target, q.x, q.y, &p)) return st;
        if (SgStatus st = outlines.added()) return st;
    }
    return outlines.finish();
}

SgStatus buffer_lines(SgShape* in, SgShape* result, const SgGeodesicBufferParams& p)
{
    Points pts;
    if (SgStatus st = pts.read(in, false)) return st;
    const int32_t total = static_cast<int32_t>(pts.xy.size());
    if (total == 2) {
        return S_GeodesicBufferLine(1, nullptr, nullptr, result, pts.xy[0].x, pts.xy[0].y, pts.xy[1].x, pts.xy[1].y,
                                    &p);
    }
    Outlines outlines(result);
    for (size_t k = 0; k < pts.parts.size(); ++k) {
        const int32_t from = pts.parts[k];
        const int32_t to = k + 1 < pts.parts.size() ? pts.parts[k + 1] : total;
        for (int32_t i = from; i + 1 < to; ++i) {
            if (SgsCancelRequested()) return SG_INTERRUPTED;
            const SgSimplePoint &a = pts.xy[static_cast<size_t>(i)], &b = pts.xy[static_cast<size_t>(i + 1)];
            SgShape* target = nullptr;
            if (SgStatus st = outlines.next(&target)) return st;
            if (SgStatus st = S_GeodesicBufferLine(i == from, nullptr, nullptr, target, a.x, a.y, b.x, b.y, &p))
                return st;
            if (SgStatus st = outlines.added()) return st;
        }
    }
    return outlines.finish();
}

SgStatus buffer_areas(SgShape* in, SgShape* result, const SgGeodesicBufferParams& p)
{
    if (SgStatus st = SgsShapeGenerateParametricPts(in)) return st;
    Points pts;
    if (SgStatus st = pts.read(in, true)) return st;
    Outlines outlines(result);
    const int32_t total = static_cast<int32_t>(pts.xy.size());
    const size_t nrings = pts.rings.size();
    std::vector<SgSimplePoint> dense;
    dense.reserve(4 * static_cast<size_t>(total));
    std::vector<int32_t> dense_parts;
    std::vector<double> mid(2 * static_cast<size_t>(p.points_per_circle));
    size_t next_part = 0;
    for (size_t r = 0; r < nrings; ++r) {
        const int32_t from = pts.rings[r];
        const int32_t to = r + 1 < nrings ? pts.rings[r + 1] : total;
        if (next_part < pts.parts.size() && pts.parts[next_part] == static_cast<int32_t>(r)) {
            dense_parts.push_back(static_cast<int32_t>(dense.size()));
            ++next_part;
        }
        for (int32_t i = from; i + 1 < to; ++i) {
            if (SgsCancelRequested()) return SG_INTERRUPTED;
            const SgSimplePoint &a = pts.xy[static_cast<size_t>(i)], &b = pts.xy[static_cast<size_t>(i + 1)];
            int32_t k = 0;
            SgShape* target = nullptr;
            if (SgStatus st = outlines.next(&target)) return st;
            if (SgStatus st = S_GeodesicBufferLine(0, &k, mid.data(), target, a.x, a.y, b.x, b.y, &p)) return st;
            if (SgStatus st = outlines.added()) return st;
            dense.push_back(a);
            for (int32_t j = 0; j < k; ++j) dense.push_back({mid[2 * static_cast<size_t>(j)], mid[2 * static_cast<size_t>(j) + 1]});
        }
        dense.push_back(pts.xy[static_cast<size_t>(to - 1)]);
    }
    if (SgStatus st = outlines.finish()) return st;
    ShapePtr area;
    {
        SgShape* s = nullptr;
        if (SgShapeCreate(result->coordref, &s) != SG_SUCCESS) return SG_OUT_OF_MEMORY;
        area.reset(s);
    }
    if (SgStatus st = SgShapeGeneratePolygon(static_cast<int32_t>(dense.size()), static_cast<int32_t>(dense_parts.size()),
                                             dense_parts.data(), dense.data(), nullptr, nullptr, area.get()))
        return st;
    ShapePtr band;
    {
        SgShape* s = nullptr;
        if (SgShapeCreate(result->coordref, &s) != SG_SUCCESS) return SG_OUT_OF_MEMORY;
        band.reset(s);
    }
    if (SgStatus st = SgShapeDuplicate(result, band.get())) return st;
    if (p.distance > 0) return SgShapeUnion(area.get(), band.get(), result);
    return SgShapeDifference(area.get(), band.get(), result);
}

SgStatus geodesic_buffer(SgShape* in, SgShape* result, const SgGeodesicBufferParams& p)
{
    const int base = in->entity & 0xFF;
    if (base != SG_ENTITY_POINT && base != SG_ENTITY_LINE && base != SG_ENTITY_SIMPLE_LINE && base != SG_ENTITY_AREA)
        return SG_INVALID_ENTITY_TYPE;
    SgsCoordRefMemcpy(result->coordref, in->coordref);
    SgsShapeMakeEmpty(result);
    SgStatus st;
    if (base == SG_ENTITY_POINT) st = buffer_points(in, result, p);
    else if (base == SG_ENTITY_AREA) st = buffer_areas(in, result, p);
    else st = buffer_lines(in, result, p);
    if (st != SG_SUCCESS) SgsShapeMakeEmpty(result);
    return st;
}

} // namespace sgbuf_geodesic

extern "C" {

SgStatus SgsShapeGeodesicBuffer(SgShape* input, SgShape* result, SgGeodesicBufferParams params)
{
    try {
        return sgbuf_geodesic::geodesic_buffer(input, result, params);
    } catch (const std::bad_alloc&) {
        SgsShapeMakeEmpty(result);
        return SG_OUT_OF_MEMORY;
    }
}

SgStatus S_GeodesicBufferPoint(SgShape* result, double lon, double lat, const SgGeodesicBufferParams* p)
{
    using namespace sgbuf_geodesic;
    const int32_t n = p->points_per_circle;
    const Ll c = {lon * p->angular_factor, lat * p->angular_factor};
    Ll ring[97];
    for (int32_t i = 0; i < n; ++i) ring[i] = direct(*p, c, fabs(p->distance), i * (-2 * M_PI / n));
    ring[n] = ring[0];
    return S_GenerateGeodesicBuffer(&ring[0].lam, n, result, p);
}

SgStatus S_GeodesicBufferLine(int start_cap, int32_t* count, double* intermediate, SgShape* result, double lon1,
                              double lat1, double lon2, double lat2, const SgGeodesicBufferParams* p)
{
    using namespace sgbuf_geodesic;
    if (count) *count = 0;
    if (near(lon1, lon2) && near(lat1, lat2)) return S_GeodesicBufferPoint(result, lon1, lat1, p);
    const double A = p->angular_factor, dist = fabs(p->distance);
    const int32_t n = p->points_per_circle;
    const Ll p1 = {lon1 * A, lat1 * A}, p2 = {lon2 * A, lat2 * A};
    double length = 0, a12 = 0, a21 = 0;
    qo_geodetic_distance(&length, &a12, &a21, QO_LINETYPE_GEODESIC, p->a, p->e2, p1.lam, p1.phi, p2.lam, p2.phi);
    const double spacing = fmax(p->a * 1000 / 6378137, dist * 2 * M_PI / n);
    int32_t k = static_cast<int32_t>(fmin(floor(length / spacing), n));
    Ll x[97];
    double beta[97];
    for (int32_t j = 1; j <= k; ++j) {
        x[j] = direct(*p, p1, j * length / (k + 1), a12);
        qo_geodetic_distance(nullptr, nullptr, &beta[j], QO_LINETYPE_GEODESIC, p->a, p->e2, p1.lam, p1.phi, x[j].lam,
                             x[j].phi);
        if (intermediate) {
            intermediate[2 * (j - 1)] = x[j].lam / A;
            intermediate[2 * (j - 1) + 1] = x[j].phi / A;
        }
    }
    if (count) *count = k;
    Ll ring[kRingRoom];
    int32_t m = 0;
    const double step = 2 * M_PI / n;
    if (start_cap) {
        for (int32_t j = 0; j <= n / 2; ++j) ring[m++] = direct(*p, p1, dist, a12 - M_PI_2 - j * step);
    } else {
        ring[m++] = direct(*p, p1, dist, a12 - M_PI_2);
        ring[m++] = direct(*p, p1, dist, a12 - 3 * M_PI_2);
    }
    for (int32_t j = 1; j <= k; ++j) ring[m++] = direct(*p, x[j], dist, beta[j] - M_PI_2);
    for (int32_t j = 0; j <= n / 2; ++j) ring[m++] = direct(*p, p2, dist, a21 - M_PI_2 - j * step);
    for (int32_t j = k; j >= 1; --j) ring[m++] = direct(*p, x[j], dist, beta[j] + M_PI_2);
    ring[m] = ring[0];
    return S_GenerateGeodesicBuffer(&ring[0].lam, m, result, p);
}

SgStatus S_GenerateGeodesicBuffer(const double* ring, int32_t count, SgShape* result,
                                  const SgGeodesicBufferParams* p)
{
    using namespace sgbuf_geodesic;
    try {
        std::vector<std::vector<Ll>> parts;
        if (SgStatus st = split_at_antimeridian(ring, count, parts)) return st;
        std::vector<SgSimplePoint> pts;
        int32_t offsets[2] = {0, 0};
        for (size_t k = 0; k < parts.size(); ++k) {
            offsets[k] = static_cast<int32_t>(pts.size());
            for (const Ll& q : parts[k]) pts.push_back({q.lam / p->angular_factor, q.phi / p->angular_factor});
        }
        return SgShapeGeneratePolygon(static_cast<int32_t>(pts.size()), static_cast<int32_t>(parts.size()), offsets,
                                      pts.data(), nullptr, nullptr, result);
    } catch (const std::bad_alloc&) {
        return SG_OUT_OF_MEMORY;
    }
}

} // extern "C"
