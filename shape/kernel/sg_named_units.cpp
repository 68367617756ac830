// Length, area and distance in named linear units. The unit text is resolved here by kind: a unit
// name or definition macro through the definition databases, a number as a linear-unit code; other
// definition strings (well-known text, XML, PROJ.4) are refused, since their readers may open files
// named in the text.
// Measures on a projected system are the plane measures times the system's unit factor; on a
// geographic system lengths are sums of geodesic segment lengths and areas sums of ellipsoidal
// ring areas, on the datum's spheroid with its axis in the named unit; a shape with a latitude
// past a pole is refused there (SG_COORD_OUT_OF_RANGE).
#include "shape/kernel/sg_named_units.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "crs/core/qo_geogcs.h"
#include "crs/core/qo_memory.h"
#include "crs/core/qo_object.h"
#include "crs/core/qo_projcs.h"
#include "crs/core/qo_string.h"
#include "crs/core/qo_unit.h"
#include "crs/db/qo_factory.h"
#include "crs/core/qo_datum.h"
#include "crs/core/qo_spheroid.h"
#include "crs/db/qo_factory_string.h"
#include "crs/geodesic/qo_math_linetype.h"
#include "crs/math/qo_auxsphere.h"
#include "crs/math/qo_ellipsoid.h"
#include "crs/math/qo_tolerance.h"
#include "shape/kernel/sg_distance.h"
#include "shape/kernel/sg_latitude_range.h"
#include "shape/model/sg_accessors.h"
#include "shape/model/sg_cancel.h"
#include "shape/model/sg_coordref.h"
#include "shape/model/sg_memory.h"
#include "shape/model/sg_parametric.h"
#include "shape/model/sg_shape.h"
#include "shape/model/sg_units.h"

namespace {

enum StringKind { kName = 1, kNumber = 2, kMacro = 3 };

/* Segments of a geodesic length summed between two questions to the cancel probe. */
constexpr int32_t kGeodesicRun = 16384;

struct ObjDel {
    void operator()(void* p) const { qo_object_del(p); }
};
using Owned = std::unique_ptr<void, ObjDel>;

const char* skip_space(const char* s)
{
    while (*s == ' ' || *s == '\t' || *s == '\n' || *s == '\r' || *s == '\f' || *s == '\v') ++s;
    return s;
}

// The linear unit of a unit name or definition macro, through the definition-string entry (only
// these two kinds of text are handed to it).
void* unit_by_name_or_macro(const char* text)
{
    return qo_factory_object_from_string_by_type(QO_TYPE_LINUNIT, text);
}

// The linear unit of a decimal code; null when the text is no code within int range.
void* unit_by_number(const char* text)
{
    errno = 0;
    char* end = nullptr;
    const long long code = std::strtoll(text, &end, 10);
    if (errno != 0 || end == text || *skip_space(end) != 0 || code < INT_MIN || code > INT_MAX) return nullptr;
    return qo_factory_linunit(static_cast<int>(code));
}

// Metres per named unit into factor; SG_INVALID_LINEAR_UNIT for anything that is not the name,
// code or macro of a linear unit, SG_OUT_OF_MEMORY when the look-up found nothing because memory
// was refused to it (the name may well be a unit's).
SgStatus named_unit_factor(const char* text, double* factor)
{
    const char* s = skip_space(text);
    const unsigned long refusals = qo_mem_refusals();
    Owned unit;
    switch (qo_string_type(s)) {
        case kName:
        case kMacro: unit.reset(unit_by_name_or_macro(s)); break;
        case kNumber: unit.reset(unit_by_number(s)); break;
        default: break;  // well-known text, XML, PROJ.4: never handed to their readers
    }
    if (!qo_linunit_p(unit.get())) return qo_mem_refusals() != refusals ? SG_OUT_OF_MEMORY : SG_INVALID_LINEAR_UNIT;
    *factor = qo_linunit_factor(static_cast<const qo_unit*>(unit.get()));
    return *factor > 0 ? SG_SUCCESS : SG_INVALID_LINEAR_UNIT;
}

// Common start of the measures: unit factor (1 without a name), out cleared.
SgStatus start(SgShape* shape, const char* unit, double* out, double* unit_factor)
{
    if (!SgsShapeIsActive(shape)) return SG_INVALID_SHAPE_OBJECT;
    if (!out) return SG_INVALID_POINTER;
    *unit_factor = 1.0;
    if (unit) {
        if (SgStatus st = named_unit_factor(unit, unit_factor)) return st;
    }
    *out = 0;
    return SG_SUCCESS;
}

int base_type(const SgShape* shape) { return shape->entity & 0xFF; }

// Metres per unit of the shape's projected system; the status for any other coordinate system.
SgStatus projected_factor(const SgShape* shape, double* factor)
{
    const qo_coordsys* cs = shape->coordref->coordsys;
    if (!qo_coordsys_p(cs)) return SG_INVALID_COORDREF_OBJECT;
    if (qo_projcs_p(cs)) {
        *factor = qo_linunit_factor(qo_projcs_unit(reinterpret_cast<const qo_projcs*>(cs)));
        return SG_SUCCESS;
    }
    return SG_INVALID_COORDREF_OBJECT;
}

enum class Measure { kLength, kArea };

// A block of the shape library's memory, freed when it goes out of scope.
struct Calloced {
    void* p;
    Calloced(size_t count, size_t size) : p(count > 0 ? SgsCalloc(count, size) : SgsCalloc(1, size)) {}
    ~Calloced() { SgsFree(p); }
    Calloced(const Calloced&) = delete;
    Calloced& operator=(const Calloced&) = delete;
};

bool same_point(const double* p, const double* q)
{
    const auto eq = [](double u, double v) {
        return u == v || std::fabs(u - v) <= ((std::fabs(u) + std::fabs(v)) / 2.0 + 1.0) * QO_EPS;
    };
    return eq(p[0], q[0]) && eq(p[1], q[1]);
}

bool at_pole(double phi) { return qo_eq(std::fabs(phi), QO_PI_2) != 0; }

// Whether an edge of the ring (in radians) between two points off the poles spans more than a
// half turn of longitude as written: its geodesic runs the other way round, across the
// antimeridian, so the ring drawn in the longitude-latitude plane is not the one measured.
bool wraps_around(const SgSimplePoint* ring, int32_t n)
{
    for (int32_t i = 1; i < n; ++i) {
        const SgSimplePoint& p = ring[i - 1];
        const SgSimplePoint& q = ring[i];
        if (std::fabs(q.x - p.x) > QO_PI && !at_pole(p.y) && !at_pole(q.y)) return true;
    }
    return false;
}

// The cancel probe's question in the form the ring area walk asks it.
int stop_asked(void*) { return SgsCancelRequested(); }

// 1 + sin(beta) without the cancellation of a latitude near the south pole.
double one_plus_sin(double c, double s) { return s >= 0.0 ? 1.0 + s : c * c / (1.0 - s); }

// Area on the authalic sphere of radius 1 of the region the ring (in radians) bounds, each edge
// as it is measured: an edge whose ends share a latitude along its parallel, the zone between it
// and the south pole, dlam (1 + sin(beta)), exactly; any other edge along the great circle of its
// ends, the spherical triangle it makes with the south pole. That is the measured region to the
// geodesic's bow from its great circle, far less than the two regions' difference (they are its
// two sides). Each edge's term is taken on the branch of the edge as drawn in the plane, whose
// zone dlam (1 + sin(beta_m) sinc(dbeta / 2)) differs from it only by the sliver between the
// straight edge and the great circle: the sum then follows the ring as the plane draws it, and a
// ring whose great circles run round the other way from the plane's edges sums to the negative
// of the region they bound. Whichever way the ring runs, as a magnitude.
double measured_region_area(const SgSimplePoint* ring, int32_t n, double e2)
{
    qo_auxsphere_constants beta_constants;
    const bool sphere = qo_sphere(e2);
    if (!sphere) qo_beta_authalic_constants(beta_constants, QO_AUXSPHERE_FORWARD, e2);
    const auto beta = [&](double phi) { return sphere ? phi : qo_phi_to_beta_wconst(beta_constants, e2, phi); };
    double sum = 0.0;
    double bp = beta(ring[0].y);
    for (int32_t i = 1; i < n; ++i) {
        if (SgsCancelAt(static_cast<size_t>(i))) return 0.0;  // the caller asks again
        const SgSimplePoint& p = ring[i - 1];
        const SgSimplePoint& q = ring[i];
        const double bq = beta(q.y);
        const double dlam = q.x - p.x;
        if (qo_eq_eps(p.y, q.y, QO_EPS52)) {  // as the area walk tells a parallel
            sum += dlam * (1.0 + std::sin(bp));
            bp = bq;
            continue;
        }
        const double half_rise = (bq - bp) / 2.0;
        const double sinc = half_rise == 0.0 ? 1.0 : std::sin(half_rise) / half_rise;
        const double plane = dlam * (1.0 + std::sin((bp + bq) / 2.0) * sinc);
        const double cp = std::cos(bp), sp = std::sin(bp), cq = std::cos(bq), sq = std::sin(bq);
        const double t = one_plus_sin(cp, sp) * one_plus_sin(cq, sq);
        const double d = qo_delta(dlam);
        const double triangle = 2.0 * std::atan2(t * std::sin(d), cp * cq + t * std::cos(d));
        sum += plane + std::remainder(triangle - plane, 4.0 * QO_PI);
        bp = bq;
    }
    return std::fabs(sum);
}

// Area of one ring (in radians, first point repeated at the end) on the spheroid. A ring bounds
// two regions, the one on the side its orientation in the longitude-latitude plane gives (outer
// rings run counter-clockwise, holes clockwise) and the rest of the spheroid, and the geodesic
// edges may run round either the other way from the plane's straight edges: a sliver or a thin
// triangle whose middle vertex lies between the straight edge and the geodesic one. The ring's
// area is that of the region nearer in size to the one measured_region_area follows, or, when an
// edge wraps across the antimeridian (its geodesic is not the plane's edge), the smaller one. The
// region the plane encloses would not do: its straight edges against the geodesics, and the
// geodetic latitudes against the authalic ones, move it by more than the two regions differ for a
// ring round the Earth that bounds nearly half of it. *refused: a walk's working memory could not
// be had (the area is then NaN, as it is for a walk asked to stop).
double ring_area(const SgSimplePoint* ring, int32_t n, bool outer, double a, double e2, double spheroid, int* refused)
{
    const int orient = outer ? 0 : 1;
    const double side =
        qo_geodetic_polygon_area_asking(n, &ring[0].x, orient, 1, 0, a, e2, stop_asked, nullptr, refused);
    if (std::isnan(side)) return side;
    const double rest = spheroid - side;
    const bool take_rest = wraps_around(ring, n)
                               ? rest < side
                               : [&] {
                                     const double measured =
                                         measured_region_area(ring, n, e2) * spheroid / (4.0 * QO_PI);
                                     return std::fabs(rest - measured) < std::fabs(side - measured);
                                 }();
    if (!take_rest) return side;
    // The other side walked as such keeps the digits of a small region, which spheroid - side
    // loses; a ring that collapses on the spheroid (its edges all along poles and meridians)
    // gives 0 both ways, and the rest is then the whole spheroid.
    const double other =
        qo_geodetic_polygon_area_asking(n, &ring[0].x, 1 - orient, 1, 0, a, e2, stop_asked, nullptr, refused);
    if (std::isnan(other)) return other;
    return std::fabs(other + side - spheroid) <= 1e-9 * spheroid ? other : rest;
}

// Length (sum of geodesic segment lengths) or area (outer rings added, holes subtracted) of a
// shape on a geographic system, on its datum's spheroid with the axis in units of unit_factor
// metres.
SgStatus geodetic_measure(SgShape* shape, const qo_geogcs* gcs, double unit_factor, double* out, Measure what)
{
    const double g = qo_angunit_factor(qo_geogcs_unit(gcs));
    const qo_spheroid* sph = qo_datum_spheroid(qo_geogcs_datum(gcs));
    const double a = qo_spheroid_axis(sph) / unit_factor;
    const double f = qo_spheroid_flattening(sph);
    const double e2 = (2.0 - f) * f;
    const double R = qo_sphere(e2) ? a : qo_auth_r(a, e2);
    const double spheroid = 4.0 * QO_PI * R * R;
    if (SgStatus st = SgsShapeGenerateParametricPts(shape)) return st;
    // A latitude past a pole names no point of the spheroid.
    if (SgsShapeLatitudePastPole(shape, nullptr)) return SG_COORD_OUT_OF_RANGE;
    int32_t count = 0, parts = 0, rings = 0;
    if (SgStatus st = SgShapeGetNumPoints(shape, 0, 0, &count)) return st;
    if (SgStatus st = SgShapeGetNumParts(shape, &parts, &rings)) return st;
    // An area part that does not parse into closed rings counts no rings at all, while the point
    // walk would write the offsets of the rings before it: nothing is walked then.
    if (count > 0 && (parts < 1 || rings < 1)) return SG_SHAPE_INTEGRITY_ERROR;
    Calloced plane(count, sizeof(SgSimplePoint)), rad(2 * static_cast<size_t>(count), sizeof(double));
    Calloced part_start(static_cast<size_t>(parts) + 1, sizeof(int32_t));
    Calloced ring_start(static_cast<size_t>(rings) + 1, sizeof(int32_t));
    if (!plane.p || !rad.p || !part_start.p || !ring_start.p) return SG_OUT_OF_MEMORY;
    auto* pts = static_cast<SgSimplePoint*>(plane.p);
    auto* ll = static_cast<double*>(rad.p);
    auto* ps = static_cast<int32_t*>(part_start.p);
    auto* rs = static_cast<int32_t*>(ring_start.p);
    if (SgStatus st = SgShapeGetAllPoints(shape, 1, ps, rs, pts, nullptr, nullptr)) return st;
    // Part starts index rings (the first ring of each part), ring starts index points; each
    // gets its end sentinel.
    ps[parts] = rings;
    rs[rings] = count;
    for (int32_t i = 0; i < count; ++i) ll[2 * i] = pts[i].x * g, ll[2 * i + 1] = pts[i].y * g;

    double total = 0.0;
    int32_t part = 0;
    for (int32_t r = 0; r < rings; ++r) {
        const int32_t first = rs[r], end = rs[r + 1];
        if (what == Measure::kLength) {
            // In runs of kGeodesicRun segments that share their end vertices (the same sum), with
            // a question between runs: a long line can take seconds.
            for (int32_t s = first; s + 1 < end; s += kGeodesicRun) {
                if (SgsCancelRequested()) return SG_INTERRUPTED;
                total = qo_geodesic_path_length(std::min(kGeodesicRun + 1, end - s), &ll[2 * s], a, e2, total);
            }
            continue;
        }
        // A ring that starts its part is the outer ring; the part's other rings are holes.
        const bool outer = part < parts && ps[part] == r;
        if (outer) ++part;
        // Drop each point equal to the one read before it, moving the kept points down.
        int32_t kept = 0;
        for (int32_t i = first; i < end; ++i) {
            if (i > first && same_point(&ll[2 * i], &ll[2 * (i - 1)])) continue;
            pts[kept] = {ll[2 * i], ll[2 * i + 1]};
            ++kept;
        }
        if (SgsCancelRequested()) return SG_INTERRUPTED;
        int refused = 0;
        const double area = ring_area(pts, kept, outer, a, e2, spheroid, &refused);
        if (SgsCancelRequested()) return SG_INTERRUPTED;
        // A ring whose walk had no memory has no area: the measure fails, rather than a NaN sum.
        if (refused) return SG_OUT_OF_MEMORY;
        total += outer ? area : -area;
    }
    *out = total;
    return SG_SUCCESS;
}

SgStatus measure(SgShape* shape, const char* unit, double* out, Measure what)
{
    double uf = 1.0;
    if (SgStatus st = start(shape, unit, out, &uf)) return st;
    const int type = base_type(shape);
    const bool measured = what == Measure::kLength
                              ? (type == SG_ENTITY_LINE || type == SG_ENTITY_SIMPLE_LINE || type == SG_ENTITY_AREA)
                              : type == SG_ENTITY_AREA;
    const bool zero = what == Measure::kLength
                          ? (type == SG_ENTITY_NIL || type == SG_ENTITY_POINT)
                          : (type == SG_ENTITY_NIL || type == SG_ENTITY_POINT || type == SG_ENTITY_LINE ||
                             type == SG_ENTITY_SIMPLE_LINE);
    if (zero) return SG_SUCCESS;
    if (!measured) return SG_INVALID_ENTITY_TYPE;
    const qo_coordsys* cs = shape->coordref->coordsys;
    if (qo_geogcs_p(cs)) return geodetic_measure(shape, reinterpret_cast<const qo_geogcs*>(cs), uf, out, what);
    double f = 0;
    if (SgStatus st = projected_factor(shape, &f)) return st;
    double v = 0;
    if (what == Measure::kLength) {
        if (SgStatus st = SgShapeGetLength(shape, 0, &v)) return st;
        *out = v * f / uf;
    } else {
        if (SgStatus st = SgShapeGetArea(shape, 0, &v)) return st;
        *out = v * (f * f) / (uf * uf);
    }
    return SG_SUCCESS;
}

}  // namespace

extern "C" {

SgStatus SgsNamedLinearUnitFactor(const char* unit, double* factor)
{
    if (!unit || !factor) return SG_INVALID_POINTER;
    return named_unit_factor(unit, factor);
}

SgStatus SgShapeGetLengthLU(SgShape* shape, const char* unit, double* out)
{
    return measure(shape, unit, out, Measure::kLength);
}

SgStatus SgShapeGetAreaLU(SgShape* shape, const char* unit, double* out)
{
    return measure(shape, unit, out, Measure::kArea);
}

SgStatus SgShapeCalculateDistanceLU(SgShape* shape1, SgShape* shape2, const char* unit, double* out, int mode)
{
    if (!SgsShapeIsActive(shape1) || !SgsShapeIsActive(shape2)) return SG_INVALID_SHAPE_OBJECT;
    if (!out) return SG_INVALID_POINTER;
    double uf = 1.0;
    if (unit) {
        if (SgStatus st = named_unit_factor(unit, &uf)) return st;
    }
    if (!SgCoordRefIsEqual(shape1->coordref, shape2->coordref)) return SG_COORDREFS_INCOMPATIBLE;
    *out = 0;
    for (const SgShape* s : {shape1, shape2}) {
        const int type = base_type(s);
        if (type == SG_ENTITY_NIL) return SG_SUCCESS;
        if (type != SG_ENTITY_POINT && type != SG_ENTITY_LINE && type != SG_ENTITY_SIMPLE_LINE &&
            type != SG_ENTITY_AREA)
            return SG_INVALID_ENTITY_TYPE;
    }
    for (SgShape* s : {shape1, shape2}) {
        if (SgStatus st = SgsShapeGenerateParametricPts(s)) return st;
    }
    if (shape1->coordref && qo_geogcs_p(shape1->coordref->coordsys)) {
        if (SgsShapeLatitudePastPole(shape1, nullptr) || SgsShapeLatitudePastPole(shape2, nullptr))
            return SG_COORD_OUT_OF_RANGE;
        double d = 0;
        if (SgStatus st = SgsProximityLU(shape1, shape2, &d, mode)) return st;
        *out = d / uf;
        return SG_SUCCESS;
    }
    double f = 0;
    if (SgStatus st = projected_factor(shape1, &f)) return st;
    double d = 0;
    if (SgStatus st = SgsProximity(shape1, shape2, &d, mode)) return st;
    const SgCoordRef* cr = shape1->coordref;
    double plane = 0;
    if (SgStatus st = SgsLFloatValueToPlane(&plane, 0, cr->xyunits, cr->xycround, cr->xyhalfsu, d)) return st;
    *out = plane * f / uf;
    return SG_SUCCESS;
}

}  // extern "C"
