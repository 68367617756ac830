// Eckert_IV (code 43012): Eckert's equal-area pseudocylindrical projection with elliptical
// meridians and a polar line half the equator's length, on the sphere of radius a (e2 is
// ignored).
// Formulas: J. P. Snyder, "Map Projections: A Working Manual", USGS Professional Paper 1395
// (1987), ch. 32 pp. 253-258: theta solves theta + sin(theta) cos(theta) + 2 sin(theta)
// = (2 + pi / 2) sin(phi); x = 2 R dlam (1 + cos(theta)) / sqrt(pi (4 + pi)),
// y = 2 sqrt(pi / (4 + pi)) R sin(theta); the inverse solves both directly.
// Parameters: False_Easting (slot 0, m), False_Northing (1, m), Central_Meridian (2, rad).
#include <cmath>

#include "crs/core/qo_deflist_rows.h"
#include "crs/math/qo_solvers.h"
#include "crs/math/qo_tolerance.h"
#include "crs/projections/prj_common.h"

namespace {

constexpr double kQ = 4.736662856426298;        // sqrt(pi (4 + pi))
constexpr double kP = 3.5707963267948966;       // 2 + pi / 2
constexpr double kYFactor = 0.6632502140885012;  // sqrt(pi / (4 + pi))
constexpr double kSqrt4PlusPi = 2.6723758443732786;
constexpr double kSqrtPi = 1.772453850905516;

int qo_prj_eckert_iv_valid(qo_parameter** parms, const char* name, qo_errext* err)
{
    static constexpr qo_prj::SlotRule rules[] = {{2, "Central_Meridian", true}};
    return qo_prj::check_slots(parms, name, err, rules);
}

// The root function of the auxiliary angle; data points at the target (2 + pi/2) sin|phi|.
double qo_pej_eckert_iv_fun(void* data, double theta)
{
    const double target = *static_cast<const double*>(data);
    return std::sin(theta) * std::cos(theta) + theta + 2.0 * std::sin(theta) - target;
}

int qo_prj_eckert_iv_fwd(const qo_spheroid_ae* sph, const double* parm, int n, double* xy, const int*,
                         const double*)
{
    if (n <= 0) return 0;
    const double a = sph->a;
    for (int i = 0; i < n; ++i) {
        double* p = xy + 2 * i;
        const double phi = p[1];
        double target = kP * std::sin(std::fabs(phi));
        double theta = qo_zeroin(&target, qo_pej_eckert_iv_fun);
        if (phi < 0.0) theta = -theta;
        p[0] = 2.0 * a * (1.0 + std::cos(theta)) * qo_delta(p[0] - parm[2]) / kQ;
        p[1] = 2.0 * a * std::sin(theta) * kYFactor;
    }
    return n;
}

int qo_prj_eckert_iv_inv(const qo_spheroid_ae* sph, const double* parm, int n, double* xy, const int*,
                         const double*)
{
    if (n <= 0) return 0;
    const double a = sph->a;
    for (int i = 0; i < n; ++i) {
        double* p = xy + 2 * i;
        double s = p[1] * kSqrt4PlusPi / (2.0 * a * kSqrtPi);
        if (std::fabs(s) > 1.0) s = std::copysign(1.0, s);
        const double theta = std::asin(s);
        double t = (theta + s * std::cos(theta) + 2.0 * s) / kP;
        if (std::fabs(t) > 1.0) t = std::copysign(1.0, t);
        p[0] = qo_delta(p[0] * kQ / (2.0 * a * (1.0 + std::cos(theta))) + parm[2]);
        p[1] = std::asin(t);
    }
    return n;
}

}  // namespace

extern "C" const qo_prj_vector qo_prj_eckert_iv_vector = {
    43012, 0, "Eckert_IV", qo_prj_eckert_iv_fwd, qo_prj_eckert_iv_inv, nullptr, qo_prj_eckert_iv_valid, nullptr,
    nullptr};
