// Compact_Miller (code 43080): a cylindrical compromise projection with a polynomial in the
// latitude for y, more compact than Miller's, on the sphere of radius a (e2 is ignored).
// Formulas: the compact Miller projection of B. Jenny, T. Patterson and B. Savric (2015):
// x = R dlam, y = R phi (K1 + K2 phi^2 + K3 phi^4) with K1 = 0.9902, K2 = 0.1604,
// K3 = -0.03054; the inverse solves the polynomial for phi by Newton's method.
// Parameters: False_Easting (slot 0, m), False_Northing (1, m), Central_Meridian (2, rad).
#include <cmath>

#include "crs/core/qo_deflist_rows.h"
#include "crs/math/qo_tolerance.h"
#include "crs/projections/prj_common.h"

namespace {

constexpr double kK1 = 0.9902;
constexpr double kK2 = 0.1604;
constexpr double kK3 = 0.03054;               // subtracted
constexpr double kThreeK2 = 0.48119999999999996;  // 3 K2 as the double it rounds to
constexpr int kMaxSteps = 50;

int qo_prj_compact_miller_valid(qo_parameter** parms, const char* name, qo_errext* err)
{
    static constexpr qo_prj::SlotRule rules[] = {{2, "Central_Meridian", true}};
    return qo_prj::check_slots(parms, name, err, rules);
}

int qo_prj_compact_miller_fwd(const qo_spheroid_ae* sph, const double* parm, int n, double* xy, const int*,
                              const double*)
{
    if (n <= 0) return 0;
    const double a = sph->a;
    for (int i = 0; i < n; ++i) {
        double* p = xy + 2 * i;
        const double phi = p[1];
        const double phi2 = phi * phi;
        p[0] = a * qo_delta(p[0] - parm[2]);
        p[1] = a * phi * (kK1 + phi2 * (kK2 - kK3 * phi2));
    }
    return n;
}

// Newton's method on y / a = phi (K1 + K2 phi^2 + K3 phi^4), starting from phi = y / a.
double latitude(double v)
{
    double phi = v;
    for (int step = 0; step < kMaxSteps; ++step) {
        const double phi2 = phi * phi;
        const double delta = ((kK1 + (kK2 - kK3 * phi2) * phi2) * phi - v) / (kK1 + (kThreeK2 - 5.0 * kK3 * phi2) * phi2);
        phi -= delta;
        if (qo_zero(delta)) break;
    }
    return phi;
}

int qo_prj_compact_miller_inv(const qo_spheroid_ae* sph, const double* parm, int n, double* xy, const int*,
                              const double*)
{
    if (n <= 0) return 0;
    const double a = sph->a;
    for (int i = 0; i < n; ++i) {
        double* p = xy + 2 * i;
        const double phi = qo_eq(p[1], 0.0) ? 0.0 : latitude(p[1] / a);
        p[0] = qo_delta(p[0] / a + parm[2]);
        p[1] = phi;
    }
    return n;
}

}  // namespace

extern "C" const qo_prj_vector qo_prj_compact_miller_vector = {
    43080, 0, "Compact_Miller", qo_prj_compact_miller_fwd, qo_prj_compact_miller_inv, nullptr,
    qo_prj_compact_miller_valid, nullptr, nullptr};
