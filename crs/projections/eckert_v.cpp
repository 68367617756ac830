// Eckert_V (code 43011): Eckert's pseudocylindrical projection with sinusoidal meridians and
// a polar line half the equator's length, on the sphere of radius a (e2 is ignored).
// Formulas: J. P. Snyder and P. M. Voxland, "An Album of Map Projections", USGS Professional
// Paper 1453 (1989), formulas of its appendix: x = R dlam (1 + cos(phi)) / sqrt(2 + pi),
// y = 2 R phi / sqrt(2 + pi); the inverse solves both directly.
// Parameters: False_Easting (slot 0, m), False_Northing (1, m), Central_Meridian (2, rad).
#include <cmath>

#include "crs/core/qo_deflist_rows.h"
#include "crs/math/qo_tolerance.h"
#include "crs/projections/prj_common.h"

namespace {

constexpr double kR = 2.267508027238226;  // sqrt(2 + pi)

int qo_prj_eckert_v_valid(qo_parameter** parms, const char* name, qo_errext* err)
{
    static constexpr qo_prj::SlotRule rules[] = {{2, "Central_Meridian", true}};
    return qo_prj::check_slots(parms, name, err, rules);
}

int qo_prj_eckert_v_fwd(const qo_spheroid_ae* sph, const double* parm, int n, double* xy, const int*,
                        const double*)
{
    if (n <= 0) return 0;
    const double a = sph->a;
    for (int i = 0; i < n; ++i) {
        double* p = xy + 2 * i;
        const double phi = p[1];
        p[0] = a * (1.0 + std::cos(phi)) * qo_delta(p[0] - parm[2]) / kR;
        p[1] = 2.0 * a * phi / kR;
    }
    return n;
}

int qo_prj_eckert_v_inv(const qo_spheroid_ae* sph, const double* parm, int n, double* xy, const int*,
                        const double*)
{
    if (n <= 0) return 0;
    const double a = sph->a;
    for (int i = 0; i < n; ++i) {
        double* p = xy + 2 * i;
        const double phi = p[1] * kR / (2.0 * a);
        p[0] = qo_delta(p[0] * kR / (a * (1.0 + std::cos(phi))) + parm[2]);
        p[1] = phi;
    }
    return n;
}

}  // namespace

extern "C" const qo_prj_vector qo_prj_eckert_v_vector = {
    43011, 0, "Eckert_V", qo_prj_eckert_v_fwd, qo_prj_eckert_v_inv, nullptr, qo_prj_eckert_v_valid, nullptr, nullptr};
