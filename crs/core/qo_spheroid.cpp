// Spheroid objects: construction with argument checks, derived eccentricity and
// semi-minor axis, equality by name, axis and flattening (or, when the flattenings differ
// slightly, by the length of the meridian quadrant to a micrometre), clone and delete.
#include "crs/core/qo_spheroid.h"

#include <cmath>

#include "crs/core/qo_object_internal.h"
#include "crs/math/qo_ellipsoid.h"
#include "crs/math/qo_tolerance.h"

namespace {

constexpr char kNew[] = "qo_spheroid_new_errext";
constexpr int kBadAxis = 302;
constexpr int kBadFlattening = 303;
// Two spheroids whose meridian quadrants differ by less than this (metres) are the same.
constexpr double kQuadrantTolerance = 1e-6;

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
    // Written as a negated test so that NaN, which fails every comparison, is refused together
    // with zero and negative axes; isfinite then refuses infinity.
    if (!(axis > 0.0) || !std::isfinite(axis)) {
        qo_err_fmt(err, QO_ERR_LEVEL_ERROR, QO_ERR_CAT_ARGUMENT, kBadAxis, kNew, "%s: %f", name, axis);
        return nullptr;
    }
    // Both ends are allowed, and the negated form refuses NaN here too. Infinity already fails the
    // upper bound, so no isfinite test is needed.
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

// Computed as b = a(1 - f): an axis of 10 with flattening 0.1 gives 9, and a flattening of 1 gives
// 0.
double qo_spheroid_semiminor_axis(const qo_spheroid* sph)
{
    return qo_spheroid_p(sph) ? sph->axis * (1.0 - sph->flattening) : 1.0;
}

int qo_spheroid_eq(const qo_spheroid* a, const qo_spheroid* b)
{
    if (!qo_spheroid_p(a) || !qo_spheroid_p(b))
        return 0;
    // Names must match even when the figures are identical, but case, white space and separators
    // such as '_' and '-' are ignored.
    if (qo_strcmp_ci(a->header.name, b->header.name) != 0)
        return 0;
    if (!qo_eq(a->axis, b->axis))
        return 0;
    if (qo_eq(a->flattening, b->flattening))
        return 1;
    // Reached only when the axes agree and the flattenings do not. For an axis near 6.4e6 m the
    // quadrant changes by about 5e6 m per unit of flattening, so flattenings up to about 2e-13
    // apart still count as equal.
    const double qa = qo_q90(a->axis, esquared(a->flattening));
    const double qb = qo_q90(b->axis, esquared(b->flattening));
    return std::fabs(qa - qb) < kQuadrantTolerance ? 1 : 0;
}

qo_spheroid* qo_spheroid_clone(const qo_spheroid* sph)
{
    if (!qo_spheroid_p(sph))
        return nullptr;
    return qo::copy_record(sph);
}

void qo_spheroid_del(qo_spheroid* sph)
{
    if (!qo_spheroid_p(sph))
        return;
    // The header lies inside the record, so it must be released before the record is freed.
    qo_header_del(sph);
    qo::free_record(sph);
}

QO_OBJECT_FAMILY_DEFINE(qo_spheroid, qo_spheroid, QO_TYPE_SPHEROID)
QO_OBJVEC_DEFINE(qo_spheroid, qo_spheroid, QO_TYPE_SPHEROID)

}  // extern "C"
