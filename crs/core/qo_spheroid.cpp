// Spheroid objects: construction with argument checks, derived eccentricity and
// semi-minor axis, equality by name, axis and flattening (or, when the flattenings differ
// slightly, by the length of the meridian quadrant to a micrometre), clone and delete.
#include "crs/core/qo_spheroid.h"

#include <cmath>

#include "crs/core/qo_object_internal.h"
#include "crs/math/qo_elliptic.h"
#include "crs/math/qo_tolerance.h"

namespace {

constexpr char kNew[] = "qo_spheroid_new_errext";
constexpr int kBadAxis = 302;
constexpr int kBadFlattening = 303;
// Two spheroids whose meridian quadrants differ by less than this (metres) are the same.
constexpr double kQuadrantTolerance = 1e-6;
// Eccentricity squared from which the quadrant is the elliptic integral, not the series.
constexpr double kSeriesLimit = 0.006884661117170036;

// Length of the meridian quadrant of (a, e2): a E(e2) for larger eccentricities, else
// Helmert's series in the third flattening n, a / (1 + n) (1 + n^2/4 + n^4/64 + n^6/256)
// pi/2, summed in that order. The same quantity as the math layer's quadrant routine.
double meridian_quadrant(double a, double e2)
{
    if (!(e2 < kSeriesLimit))
        return a * qo_elliptic2_complete(e2);
    const double root = std::sqrt(1.0 - e2);
    const double n = (1.0 - root) / (1.0 + root);
    const double n2 = n * n;
    const double n4 = n2 * n2;
    const double n6 = n4 * n2;
    return a / (1.0 + n) * ((1.0 + n2 * 0.25) + n4 / 64.0 + n6 / 256.0) * QO_PI_2;
}

double esquared(double f)
{
    return f * (2.0 - f);
}

}  // namespace

extern "C" {

int qo_spheroid_p(const void* obj)
{
    return qo_header_is_type(obj, QO_TYPE_SPHEROID);
}

qo_spheroid* qo_spheroid_new_errext(const char* name, double axis, double flattening,
                                    qo_errext* err)
{
    qo_err_clear(err);
    if (!name)
        name = "";
    qo::warn_if_too_long(err, kNew, name);
    if (!(axis > 0.0)) {
        qo_err_fmt(err, QO_ERR_LEVEL_ERROR, QO_ERR_CAT_ARGUMENT, kBadAxis, kNew, "%s: %f", name, axis);
        return nullptr;
    }
    if (!(flattening >= 0.0 && flattening <= 1.0)) {
        qo_err_fmt(err, QO_ERR_LEVEL_ERROR, QO_ERR_CAT_ARGUMENT, kBadFlattening, kNew, "%s: %f", name,
                   flattening);
        return nullptr;
    }
    auto* sph = qo::alloc_record<qo_spheroid>(err, kNew, name);
    if (!sph)
        return nullptr;
    qo_header_init(sph, QO_TYPE_SPHEROID, name);
    sph->axis = axis;
    sph->flattening = flattening;
    return sph;
}

qo_spheroid* qo_spheroid_new(const char* name, double axis, double flattening)
{
    return qo_spheroid_new_errext(name, axis, flattening, nullptr);
}

double qo_spheroid_axis(const qo_spheroid* sph)
{
    return qo_spheroid_p(sph) ? sph->axis : 1.0;
}

double qo_spheroid_flattening(const qo_spheroid* sph)
{
    return qo_spheroid_p(sph) ? sph->flattening : 0.0;
}

double qo_spheroid_esquared(const qo_spheroid* sph)
{
    return qo_spheroid_p(sph) ? esquared(sph->flattening) : 0.0;
}

double qo_spheroid_semiminor_axis(const qo_spheroid* sph)
{
    return qo_spheroid_p(sph) ? sph->axis * (1.0 - sph->flattening) : 1.0;
}

int qo_spheroid_eq(const qo_spheroid* a, const qo_spheroid* b)
{
    if (!qo_spheroid_p(a) || !qo_spheroid_p(b))
        return 0;
    if (qo_strcmp_ci(a->header.name, b->header.name) != 0)
        return 0;
    if (!qo_eq(a->axis, b->axis))
        return 0;
    if (qo_eq(a->flattening, b->flattening))
        return 1;
    const double qa = meridian_quadrant(a->axis, esquared(a->flattening));
    const double qb = meridian_quadrant(b->axis, esquared(b->flattening));
    return std::fabs(qa - qb) < kQuadrantTolerance ? 1 : 0;
}

qo_spheroid* qo_spheroid_clone(const qo_spheroid* sph)
{
    if (!qo_spheroid_p(sph))
        return nullptr;
    qo_spheroid* copy = qo_spheroid_new(sph->header.name, sph->axis, sph->flattening);
    if (copy)
        qo_header_copy(copy, sph);
    return copy;
}

void qo_spheroid_del(qo_spheroid* sph)
{
    if (!qo_spheroid_p(sph))
        return;
    qo_header_del(sph);
    qo::free_record(sph);
}

QO_OBJECT_FAMILY_DEFINE(qo_spheroid, qo_spheroid, QO_TYPE_SPHEROID)
QO_OBJVEC_DEFINE(qo_spheroid, qo_spheroid, QO_TYPE_SPHEROID)

}  // extern "C"
