// Behrmann (code 43017): the cylindrical equal-area projection with its standard parallels
// fixed at 30 degrees north and south, on the sphere and on the ellipsoid.
// Formulas: J. P. Snyder, "Map Projections: A Working Manual", USGS Professional Paper 1395
// (1987), ch. 10 pp. 76-85: sphere (10-1), (10-2) and their inverse; ellipsoid x = a k0 dlam,
// y = a q / (2 k0) with k0 = cos(phi_s) / w(phi_s) (10-11) and q of (3-12); the inverse
// latitude by the iteration (3-16).
// Parameters: False_Easting (slot 0, m), False_Northing (1, m), Central_Meridian (2, rad).
#include <cmath>

#include "crs/core/qo_deflist_rows.h"
#include "crs/core/qo_unicode.h"
#include "crs/math/qo_ellipsoid.h"
#include "crs/math/qo_tolerance.h"
#include "crs/projections/prj_common.h"

namespace {

constexpr double kCos30 = 0.8660254037844386;
constexpr double kPi6 = 0.5235987755982988;

// Layouts: sphere {a c30, a / c30}; ellipsoid {e, 2e, a k30, a / (2 k30), 1 - e2, 2 k30, qp, a qp}.
enum { kE, kTwoE, kXFactor, kYFactor, kOneMinusE2, kTwoK30, kQp, kAQp, kEllipsoidCount };

int qo_prj_behrmann_valid(qo_parameter** parms, const char* name, qo_errext* err)
{
    static constexpr qo_prj::SlotRule rules[] = {{2, "Central_Meridian", true}};
    return qo_prj::check_slots(parms, name, err, rules);
}

int qo_prj_behrmann_constants(qo_constants* c, const qo_spheroid_ae* sph, const double*)
{
    const double a = sph->a;
    if (qo_prj::is_sphere(sph->e2)) {
        const double d[2] = {a * kCos30, a / kCos30};
        return qo_prj::store_constants(c, d, 2);
    }
    const double e2 = sph->e2;
    const double e = std::sqrt(e2);
    const double k30 = kCos30 / qo_w(e2, kPi6);                                        // (10-11)
    const double qp = 1.0 - ((1.0 - e2) / (2.0 * e)) * std::log((1.0 - e) / (1.0 + e));  // (3-12) at the pole
    const double d[kEllipsoidCount] = {e, 2.0 * e, a * k30, a / (2.0 * k30), 1.0 - e2, 2.0 * k30, qp, a * qp};
    return qo_prj::store_constants(c, d, kEllipsoidCount);
}

// q(phi) / (1 - e2) of (3-12).
double q_over(const double* d, double s)
{
    return s / (1.0 - d[kE] * d[kE] * s * s) - std::log((1.0 - d[kE] * s) / (1.0 + d[kE] * s)) / d[kTwoE];
}

int qo_prj_behrmann_fwd(const qo_spheroid_ae* sph, const double* parm, int n, double* xy, const int* ivals,
                        const double* dvals)
{
    if (n <= 0) return 0;
    qo_prj::CallConstants k(qo_prj_behrmann_constants, sph, parm, ivals, dvals);
    if (!k.ok()) return 0;
    const double* d = k.dvals();
    const bool sphere = qo_prj::is_sphere(sph->e2);
    for (int i = 0; i < n; ++i) {
        double* p = xy + 2 * i;
        const double lam = qo_delta(p[0] - parm[2]);
        const double s = std::sin(p[1]);
        if (sphere) {
            p[0] = d[0] * lam;  // (10-1)
            p[1] = s * d[1];    // (10-2)
        } else {
            p[0] = d[kXFactor] * lam;
            p[1] = d[kYFactor] * d[kOneMinusE2] * q_over(d, s);  // y = a q / (2 k0)
        }
    }
    return n;
}

// Latitude from u = q / qp by the iteration (3-16), at most 10 corrections. The iteration
// converges only linearly near the poles, where q'(phi) vanishes: started from asin(q / 2)
// it stops hundreds of metres short of 89.999 degrees after 10 steps. It starts instead
// from the authalic latitude asin(u) converted to the geodetic one, which it then polishes.
double ellipsoid_latitude(const double* d, double u)
{
    if (qo_zero(u)) return 0.0;
    if (qo_eq(std::fabs(u), 1.0)) return std::copysign(QO_PI_2, u);
    const double e2 = d[kE] * d[kE];
    const double q = d[kQp] * u;
    double phi = std::fabs(u) < 1.0 ? qo_beta_to_phi(e2, std::asin(u)) : std::asin(q / 2.0);
    double next = phi;
    for (int iter = 0; iter < 10; ++iter) {
        const double s = std::sin(phi);
        const double w2 = 1.0 - e2 * s * s;
        next = phi + (w2 * w2 / (2.0 * std::cos(phi))) * (q / d[kOneMinusE2] - q_over(d, s));  // (3-16)
        if (std::fabs(phi - next) <= 1e-16) break;
        phi = next;
    }
    return next;
}

int qo_prj_behrmann_inv(const qo_spheroid_ae* sph, const double* parm, int n, double* xy, const int* ivals,
                        const double* dvals)
{
    if (n <= 0) return 0;
    qo_prj::CallConstants k(qo_prj_behrmann_constants, sph, parm, ivals, dvals);
    if (!k.ok()) return 0;
    const double* d = k.dvals();
    const bool sphere = qo_prj::is_sphere(sph->e2);
    int done = 0;
    for (int i = 0; i < n; ++i) {
        double* p = xy + 2 * i;
        double lam, phi;
        if (sphere) {
            lam = p[0] / d[0];
            double s = p[1] / d[1];
            if (std::fabs(s) > 1.0) s = std::copysign(1.0, s);
            phi = std::asin(s);
        } else {
            lam = p[0] / d[kXFactor];
            double u = p[1] * d[kTwoK30] / d[kAQp];
            if (!qo_prj::onto_pole_line(u, 1.0)) {  // beyond the pole line: no position
                p[0] = p[1] = qo_double_nan();
                continue;
            }
            phi = ellipsoid_latitude(d, u);
        }
        p[0] = qo_delta(lam + parm[2]);
        p[1] = phi;
        ++done;
    }
    return done;
}

}  // namespace

extern "C" const qo_prj_vector qo_prj_behrmann_vector = {
    43017, 0, "Behrmann", qo_prj_behrmann_fwd, qo_prj_behrmann_inv, qo_prj_behrmann_constants,
    qo_prj_behrmann_valid, nullptr, nullptr};
