// Bonne (code 43024): the Bonne pseudoconic equal-area projection with one standard parallel,
// on the sphere and on the ellipsoid; a standard parallel on the equator makes it the
// sinusoidal projection.
// Formulas: J. P. Snyder, "Map Projections: A Working Manual", USGS Professional Paper 1395
// (1987), ch. 19 pp. 138-140, in its symbols: sphere rho = R (cot(phi1) + phi1 - phi),
// E = R dlam cos(phi) / rho, x = rho sin(E), y = R cot(phi1) - rho cos(E); ellipsoid
// rho = a m1 / sin(phi1) + M1 - M, E = a m dlam / rho with the meridian distance M written as
// Rr mu(phi); the inverse takes rho = +-sqrt(x^2 + (rho1 - y)^2), the latitude from M (by the
// rectifying latitude, (3-26)) and dlam = rho atan2(x, rho1 - y) / (a m).
// Parameters: False_Easting (slot 0, m), False_Northing (1, m), Central_Meridian (2, rad),
// Standard_Parallel_1 (3, rad).
#include <cmath>

#include "crs/core/qo_deflist_rows.h"
#include "crs/core/qo_unicode.h"
#include "crs/math/qo_auxsphere.h"
#include "crs/math/qo_complex.h"
#include "crs/math/qo_ellipsoid.h"
#include "crs/math/qo_tolerance.h"
#include "crs/projections/prj_common.h"

namespace {

// Layouts: sphere {rho1}; ellipsoid {rho1, Rr, mu1, rectifying block + spare}. rho1 is
// +infinity in the sinusoidal case and 0 for a polar standard parallel.
enum { kRho1, kRr, kMu1, kBlock, kEllipsoidCount = 21 };

bool sinusoidal(const double* parm)
{
    return qo_zero(parm[3]);
}

int qo_prj_bonne_valid(qo_parameter** parms, const char* name, qo_errext* err)
{
    static constexpr qo_prj::SlotRule rules[] = {{2, "Central_Meridian", true}, {3, "Standard_Parallel_1", true}};
    return qo_prj::check_slots(parms, name, err, rules);
}

int qo_prj_bonne_constants(qo_constants* c, const qo_spheroid_ae* sph, const double* parm)
{
    double d[kEllipsoidCount] = {};
    const double phi1 = parm[3];
    const bool sphere = qo_prj::is_sphere(sph->e2);
    if (sinusoidal(parm))
        d[kRho1] = qo_double_infinity(1);
    else if (qo_eq(std::fabs(phi1), QO_PI_2))
        d[kRho1] = 0.0;
    else
        d[kRho1] = (sphere ? sph->a : qo_n(sph->a, sph->e2, phi1)) / std::tan(phi1);
    if (sphere) return qo_prj::store_constants(c, d, 1);
    qo_mu_rectifying_constants(d + kBlock, 0, sph->e2);
    d[kRr] = qo_rect_r(sph->a, sph->e2);
    d[kMu1] = qo_phi_to_mu_wconst(d + kBlock, sph->e2, phi1);
    return qo_prj::store_constants(c, d, kEllipsoidCount);
}

void forward_point(const double* d, const qo_spheroid_ae* sph, const double* parm, double lam, double phi,
                   double* p)
{
    const double a = sph->a, e2 = sph->e2;
    const bool sphere = qo_prj::is_sphere(e2);
    const double arc = sphere ? a * lam * std::cos(phi) : lam * qo_n(a, e2, phi) * std::cos(phi);
    if (sinusoidal(parm)) {
        p[0] = arc;
        p[1] = sphere ? a * phi : qo_q(a, e2, phi);
        return;
    }
    const double rho = sphere ? (parm[3] - phi) * a + d[kRho1]
                              : (d[kMu1] - qo_phi_to_mu_wconst(d + kBlock, e2, phi)) * d[kRr] + d[kRho1];
    const double e = qo_zero(rho) ? 0.0 : arc / rho;
    p[0] = rho * std::sin(e);
    p[1] = d[kRho1] - rho * std::cos(e);
}

int qo_prj_bonne_fwd(const qo_spheroid_ae* sph, const double* parm, int n, double* xy, const int* ivals,
                     const double* dvals)
{
    if (n <= 0) return 0;
    qo_prj::CallConstants k(qo_prj_bonne_constants, sph, parm, ivals, dvals);
    if (!k.ok()) return 0;
    for (int i = 0; i < n; ++i) {
        double* p = xy + 2 * i;
        forward_point(k.dvals(), sph, parm, qo_delta(p[0] - parm[2]), p[1], p);
    }
    return n;
}

// Longitude difference and latitude of one point; the longitude is 0 at the poles.
void inverse_point(const double* d, const qo_spheroid_ae* sph, const double* parm, double x, double y, double* p)
{
    const double a = sph->a, e2 = sph->e2;
    const bool sphere = qo_prj::is_sphere(e2);
    double phi, rho = 0.0, theta = 0.0;
    if (sinusoidal(parm)) {
        phi = sphere ? y / a : qo_mu_to_phi(e2, y / d[kRr]);
    } else {
        const double s = parm[3] >= 0.0 ? 1.0 : -1.0;
        rho = s * qo_zabs(x, d[kRho1] - y);
        phi = sphere ? (d[kRho1] - rho) / a + parm[3]
                     : qo_mu_to_phi_wconst(d + kBlock, e2, (d[kRho1] - rho) / d[kRr] + d[kMu1]);
        theta = std::atan2(s * x, s * (d[kRho1] - y));
    }
    double lam = 0.0;
    if (!qo_eq(std::fabs(phi), QO_PI_2)) {
        const double radius = (sphere ? a : qo_n(a, e2, phi)) * std::cos(phi);
        lam = sinusoidal(parm) ? x / radius : rho * theta / radius;
    }
    if (std::fabs(lam) > QO_PI && qo_eq(std::fabs(lam), QO_PI)) lam = std::copysign(QO_PI, lam);
    p[0] = qo_delta(lam + parm[2]);
    p[1] = phi;
}

int qo_prj_bonne_inv(const qo_spheroid_ae* sph, const double* parm, int n, double* xy, const int* ivals,
                     const double* dvals)
{
    if (n <= 0) return 0;
    qo_prj::CallConstants k(qo_prj_bonne_constants, sph, parm, ivals, dvals);
    if (!k.ok()) return 0;
    for (int i = 0; i < n; ++i) {
        double* p = xy + 2 * i;
        inverse_point(k.dvals(), sph, parm, p[0], p[1], p);
    }
    return n;
}

}  // namespace

extern "C" const qo_prj_vector qo_prj_bonne_vector = {
    43024, 0, "Bonne", qo_prj_bonne_fwd, qo_prj_bonne_inv, qo_prj_bonne_constants, qo_prj_bonne_valid, nullptr,
    nullptr};
