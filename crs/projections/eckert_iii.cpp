// Eckert_III (code 43013): Eckert's pseudocylindrical projection with elliptical meridians
// and a polar line half the equator's length, on the sphere of radius a (e2 is ignored).
// Formulas: J. P. Snyder and P. M. Voxland, "An Album of Map Projections", USGS Professional
// Paper 1453 (1989), formulas of its appendix: x = 2 R dlam (1 + sqrt(1 - (2 phi / pi)^2)) / sqrt(pi (4 + pi)),
// y = 4 R phi / sqrt(pi (4 + pi)); the inverse solves both directly.
// Parameters: False_Easting (slot 0, m), False_Northing (1, m), Central_Meridian (2, rad).
#include <cmath>

#include "crs/core/qo_deflist_rows.h"
#include "crs/core/qo_unicode.h"
#include "crs/math/qo_tolerance.h"
#include "crs/projections/prj_common.h"

namespace {

constexpr double kQ = 4.736662856426298;  // sqrt(pi (4 + pi))

int qo_prj_eckert_iii_valid(qo_parameter** parms, const char* name, qo_errext* err)
{
    static constexpr qo_prj::SlotRule rules[] = {{2, "Central_Meridian", true}};
    return qo_prj::check_slots(parms, name, err, rules);
}

double meridian_factor(double phi)
{
    const double t = 2.0 * phi / QO_PI;
    return 1.0 + std::sqrt(1.0 - t * t);
}

int qo_prj_eckert_iii_fwd(const qo_spheroid_ae* sph, const double* parm, int n, double* xy, const int*,
                          const double*)
{
    if (n <= 0) return 0;
    const double a = sph->a;
    for (int i = 0; i < n; ++i) {
        double* p = xy + 2 * i;
        const double phi = p[1];
        p[0] = (2.0 * a / kQ) * qo_delta(p[0] - parm[2]) * meridian_factor(phi);
        p[1] = (4.0 * a / kQ) * phi;
    }
    return n;
}

int qo_prj_eckert_iii_inv(const qo_spheroid_ae* sph, const double* parm, int n, double* xy, const int*,
                          const double*)
{
    if (n <= 0) return 0;
    const double a = sph->a;
    int done = 0;
    for (int i = 0; i < n; ++i) {
        double* p = xy + 2 * i;
        double phi = p[1] / (4.0 * a / kQ);
        if (!qo_prj::onto_pole_line(phi, QO_PI_2)) {  // beyond the pole line: no position
            p[0] = p[1] = qo_double_nan();
            continue;
        }
        p[0] = qo_delta(p[0] / ((2.0 * a / kQ) * meridian_factor(phi)) + parm[2]);
        p[1] = phi;
        ++done;
    }
    return done;
}

}  // namespace

extern "C" const qo_prj_vector qo_prj_eckert_iii_vector = {
    43013, 0, "Eckert_III", qo_prj_eckert_iii_fwd, qo_prj_eckert_iii_inv, nullptr, qo_prj_eckert_iii_valid, nullptr,
    nullptr};
