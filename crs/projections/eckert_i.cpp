// Eckert_I (code 43015): Eckert's rectilinear pseudocylindrical projection, straight
// meridians broken at the equator, on the sphere of radius a (e2 is ignored).
// Formulas: J. P. Snyder and P. M. Voxland, "An Album of Map Projections", USGS Professional
// Paper 1453 (1989), formulas of its appendix: x = 2 sqrt(2 / (3 pi)) R dlam (1 - |phi| / pi),
// y = 2 sqrt(2 / (3 pi)) R phi; the inverse solves both directly.
// Parameters: False_Easting (slot 0, m), False_Northing (1, m), Central_Meridian (2, rad).
#include <cmath>

#include "crs/core/qo_deflist_rows.h"
#include "crs/math/qo_tolerance.h"
#include "crs/projections/prj_common.h"

namespace {

constexpr double kK = 0.9213177319235613;  // 2 sqrt(2 / (3 pi))

int qo_prj_eckert_i_valid(qo_parameter** parms, const char* name, qo_errext* err)
{
    static constexpr qo_prj::SlotRule rules[] = {{2, "Central_Meridian", true}};
    return qo_prj::check_slots(parms, name, err, rules);
}

int qo_prj_eckert_i_fwd(const qo_spheroid_ae* sph, const double* parm, int n, double* xy, const int*,
                        const double*)
{
    if (n <= 0) return 0;
    const double ak = sph->a * kK;
    for (int i = 0; i < n; ++i) {
        double* p = xy + 2 * i;
        const double phi = p[1];
        p[0] = ak * qo_delta(p[0] - parm[2]) * (1.0 - std::fabs(phi) / QO_PI);
        p[1] = ak * phi;
    }
    return n;
}

int qo_prj_eckert_i_inv(const qo_spheroid_ae* sph, const double* parm, int n, double* xy, const int*,
                        const double*)
{
    if (n <= 0) return 0;
    const double ak = sph->a * kK;
    for (int i = 0; i < n; ++i) {
        double* p = xy + 2 * i;
        const double phi = p[1] / ak;
        p[0] = qo_delta(p[0] / ((1.0 - std::fabs(phi) / QO_PI) * ak) + parm[2]);
        p[1] = phi;
    }
    return n;
}

}  // namespace

extern "C" const qo_prj_vector qo_prj_eckert_i_vector = {
    43015, 0, "Eckert_I", qo_prj_eckert_i_fwd, qo_prj_eckert_i_inv, nullptr, qo_prj_eckert_i_valid, nullptr, nullptr};
