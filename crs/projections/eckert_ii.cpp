// Eckert_II (code 43014): Eckert's equal-area rectilinear pseudocylindrical projection,
// straight meridians broken at the equator, on the sphere of radius a (e2 is ignored).
// Formulas: J. P. Snyder and P. M. Voxland, "An Album of Map Projections", USGS Professional
// Paper 1453 (1989), formulas of its appendix: x = 2 R dlam sqrt(4 - 3 sin|phi|) / sqrt(6 pi),
// y = sqrt(2 pi / 3) R (2 - sqrt(4 - 3 sin|phi|)) with the sign of phi; the inverse solves
// sin|phi| = (4 - (2 - |y| / c)^2) / 3 with c = sqrt(2 pi / 3) R.
// Parameters: False_Easting (slot 0, m), False_Northing (1, m), Central_Meridian (2, rad).
#include <cmath>

#include "crs/core/qo_deflist_rows.h"
#include "crs/math/qo_tolerance.h"
#include "crs/projections/prj_common.h"

namespace {

constexpr double kC = 1.4472025091165353;  // sqrt(2 pi / 3)
constexpr double kS = 4.3416075273496055;  // sqrt(6 pi)

int qo_prj_eckert_ii_valid(qo_parameter** parms, const char* name, qo_errext* err)
{
    static constexpr qo_prj::SlotRule rules[] = {{2, "Central_Meridian", true}};
    return qo_prj::check_slots(parms, name, err, rules);
}

int qo_prj_eckert_ii_fwd(const qo_spheroid_ae* sph, const double* parm, int n, double* xy, const int*,
                         const double*)
{
    if (n <= 0) return 0;
    const double a = sph->a;
    const double c = a * kC;
    for (int i = 0; i < n; ++i) {
        double* p = xy + 2 * i;
        const double phi = p[1];
        const double g = std::sqrt(4.0 - 3.0 * std::sin(std::fabs(phi)));
        p[0] = 2.0 * a * g * qo_delta(p[0] - parm[2]) / kS;
        p[1] = phi >= 0.0 ? (2.0 - g) * c : -(2.0 - g) * c;
    }
    return n;
}

int qo_prj_eckert_ii_inv(const qo_spheroid_ae* sph, const double* parm, int n, double* xy, const int*,
                         const double*)
{
    if (n <= 0) return 0;
    const double a = sph->a;
    const double c = a * kC;
    for (int i = 0; i < n; ++i) {
        double* p = xy + 2 * i;
        const double y = p[1];
        const double f = 2.0 - std::fabs(y) / c;
        double s = (4.0 - f * f) / 3.0;
        if (std::fabs(s) > 1.0) s = std::copysign(1.0, s);
        const double phi = y >= 0.0 ? std::asin(s) : -std::asin(s);
        p[0] = qo_delta(p[0] * kS / (2.0 * a * f) + parm[2]);
        p[1] = phi;
    }
    return n;
}

}  // namespace

extern "C" const qo_prj_vector qo_prj_eckert_ii_vector = {
    43014, 0, "Eckert_II", qo_prj_eckert_ii_fwd, qo_prj_eckert_ii_inv, nullptr, qo_prj_eckert_ii_valid, nullptr,
    nullptr};
