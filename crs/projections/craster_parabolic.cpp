// Craster_Parabolic (code 43046): Craster's parabolic equal-area pseudocylindrical projection
// (Putnins P4), on the sphere of radius a (e2 is ignored).
// Formulas: J. P. Snyder and P. M. Voxland, "An Album of Map Projections", USGS Professional
// Paper 1453 (1989), formulas of its appendix: x = sqrt(3 / pi) R dlam (2 cos(2 phi / 3) - 1),
// y = sqrt(3 pi) R sin(phi / 3); inverse phi = 3 asin(y / (sqrt(3 pi) R)).
// Parameters: False_Easting (slot 0, m), False_Northing (1, m), Central_Meridian (2, rad).
#include <cmath>

#include "crs/core/qo_deflist_rows.h"
#include "crs/math/qo_tolerance.h"
#include "crs/projections/prj_common.h"

namespace {

constexpr double kXFactor = 0.9772050238058398;  // sqrt(3 / pi)
constexpr double kYFactor = 3.0699801238394655;  // sqrt(3 pi)
constexpr double kTwoThirds = 0.6666666666666666;
constexpr double kThird = 0.3333333333333333;

int qo_prj_craster_parabolic_valid(qo_parameter** parms, const char* name, qo_errext* err)
{
    static constexpr qo_prj::SlotRule rules[] = {{2, "Central_Meridian", true}};
    return qo_prj::check_slots(parms, name, err, rules);
}

// {a sqrt(3 / pi), a sqrt(3 pi)}.
int qo_prj_craster_parabolic_constants(qo_constants* c, const qo_spheroid_ae* sph, const double*)
{
    const double d[2] = {sph->a * kXFactor, sph->a * kYFactor};
    return qo_prj::store_constants(c, d, 2);
}

int qo_prj_craster_parabolic_fwd(const qo_spheroid_ae* sph, const double* parm, int n, double* xy,
                                 const int* ivals, const double* dvals)
{
    if (n <= 0) return 0;
    qo_prj::CallConstants k(qo_prj_craster_parabolic_constants, sph, parm, ivals, dvals);
    if (!k.ok()) return 0;
    const double* d = k.dvals();
    for (int i = 0; i < n; ++i) {
        double* p = xy + 2 * i;
        const double phi = p[1];
        p[0] = d[0] * qo_delta(p[0] - parm[2]) * (2.0 * std::cos(phi * kTwoThirds) - 1.0);
        p[1] = d[1] * std::sin(phi * kThird);
    }
    return n;
}

int qo_prj_craster_parabolic_inv(const qo_spheroid_ae* sph, const double* parm, int n, double* xy,
                                 const int* ivals, const double* dvals)
{
    if (n <= 0) return 0;
    qo_prj::CallConstants k(qo_prj_craster_parabolic_constants, sph, parm, ivals, dvals);
    if (!k.ok()) return 0;
    const double* d = k.dvals();
    for (int i = 0; i < n; ++i) {
        double* p = xy + 2 * i;
        const double t = std::asin(p[1] / d[1]);  // not clamped: beyond the map gives NaN
        p[0] = qo_delta(p[0] / ((2.0 * std::cos(3.0 * t * kTwoThirds) - 1.0) * d[0]) + parm[2]);
        p[1] = 3.0 * t;
    }
    return n;
}

}  // namespace

extern "C" const qo_prj_vector qo_prj_craster_parabolic_vector = {
    43046, 0, "Craster_Parabolic", qo_prj_craster_parabolic_fwd, qo_prj_craster_parabolic_inv,
    qo_prj_craster_parabolic_constants, qo_prj_craster_parabolic_valid, nullptr, nullptr};
