// Equal_Earth (code 43085, this library's SQLite extension only): the Equal Earth equal-area
// pseudocylindrical projection, on the sphere and, through the authalic latitude and radius,
// on the ellipsoid.
// Formulas: B. Savric, T. Patterson and B. Jenny, "The Equal Earth map projection", IJGIS
// 33(3), 2019: sin(theta) = (sqrt(3) / 2) sin(phi),
// x = 2 sqrt(3) R dlam cos(theta) / (3 (9 A4 theta^8 + 7 A3 theta^6 + 3 A2 theta^2 + A1)),
// y = R (A4 theta^9 + A3 theta^7 + A2 theta^3 + A1 theta); the inverse solves y for theta by
// Newton's method. A northing beyond the pole line (theta = asin(sqrt(3) / 2)) by more than
// rounding has no position and is refused (NaN, not counted). On the ellipsoid phi is the
// authalic latitude and R the authalic radius.
// Parameters: False_Easting (slot 0, m), False_Northing (1, m), Central_Meridian (2, rad).
#ifndef QUILLET_MORVANE_REVISION
#include <cmath>

#include "crs/core/qo_deflist_rows.h"
#include "crs/core/qo_unicode.h"
#include "crs/math/qo_auxsphere.h"
#include "crs/math/qo_ellipsoid.h"
#include "crs/math/qo_tolerance.h"
#include "crs/math/qo_trig.h"
#include "crs/projections/prj_common.h"

namespace {

constexpr double kA1 = 1.340264;
constexpr double kA2 = -0.081106;
constexpr double kA3 = 0.000893;
constexpr double kA4 = 0.003796;
constexpr double kD2 = -0.243318;  // 3 A2
constexpr double kD3 = 0.006251;   // 7 A3
constexpr double kD4 = 0.034164;   // 9 A4
constexpr double kM = 0.8660254037844386;  // sqrt(3) / 2
constexpr int kMaxSteps = 50;

// Ellipsoid layout: {Ra, authalic block (17 doubles and the spare one)}; nothing on a sphere.
constexpr int kBlock = 1;
constexpr int kEllipsoidCount = 19;

int qo_prj_equal_earth_valid(qo_parameter** parms, const char* name, qo_errext* err)
{
    static constexpr qo_prj::SlotRule rules[] = {{2, "Central_Meridian", true}};
    return qo_prj::check_slots(parms, name, err, rules);
}

int qo_prj_equal_earth_constants(qo_constants* c, const qo_spheroid_ae* sph, const double*)
{
    if (qo_prj::is_sphere(sph->e2)) return 0;
    double d[kEllipsoidCount] = {};
    d[0] = qo_auth_r(sph->a, sph->e2);
    qo_beta_authalic_constants(d + kBlock, 0, sph->e2);
    return qo_prj::store_constants(c, d, kEllipsoidCount);
}

double y_poly(double theta, double t)
{
    return theta * (kA1 + kA2 * t + t * t * t * (kA3 + kA4 * t));  // y / R
}

double slope(double t)
{
    return kA1 + kD2 * t + t * t * t * (kD3 + kD4 * t);
}

int qo_prj_equal_earth_fwd(const qo_spheroid_ae* sph, const double* parm, int n, double* xy, const int* ivals,
                           const double* dvals)
{
    if (n <= 0) return 0;
    const bool sphere = qo_prj::is_sphere(sph->e2);
    qo_prj::CallConstants k(sphere ? nullptr : qo_prj_equal_earth_constants, sph, parm, ivals, dvals);
    if (!k.ok()) return 0;
    const double* d = k.dvals();
    const double r = sphere ? sph->a : d[0];
    for (int i = 0; i < n; ++i) {
        double* p = xy + 2 * i;
        const double lam = qo_delta(p[0] - parm[2]);
        const double phi = sphere ? p[1] : qo_phi_to_beta_wconst(d + kBlock, sph->e2, p[1]);
        const double theta = qo_asin(qo_sin(phi) * kM);
        const double t = theta * theta;
        p[0] = r * lam * qo_cos(theta) / (slope(t) * kM);
        p[1] = r * y_poly(theta, t);
    }
    return n;
}

// Newton's method on y / R = theta (A1 + A2 theta^2 + A3 theta^6 + A4 theta^8), from theta = v.
double solve_theta(double v)
{
    double theta = v;
    for (int step = 0; step < kMaxSteps; ++step) {
        const double t = theta * theta;
        const double delta = (y_poly(theta, t) - v) / slope(t);
        theta -= delta;
        if (qo_zero(delta)) break;
    }
    return theta;
}

int qo_prj_equal_earth_inv(const qo_spheroid_ae* sph, const double* parm, int n, double* xy, const int* ivals,
                           const double* dvals)
{
    if (n <= 0) return 0;
    const bool sphere = qo_prj::is_sphere(sph->e2);
    qo_prj::CallConstants k(sphere ? nullptr : qo_prj_equal_earth_constants, sph, parm, ivals, dvals);
    if (!k.ok()) return 0;
    const double* d = k.dvals();
    const double r = sphere ? sph->a : d[0];
    const double theta_pole = std::asin(kM), v_pole = y_poly(theta_pole, theta_pole * theta_pole);
    int done = 0;
    for (int i = 0; i < n; ++i) {
        double* p = xy + 2 * i;
        double v = p[1] / r;
        if (!qo_prj::onto_pole_line(v, v_pole)) {
            p[0] = p[1] = qo_double_nan();
            continue;
        }
        const double u = (p[0] / r) * kM;
        double lam, phi;
        if (qo_eq(v, 0.0)) {
            phi = 0.0;
            lam = u * kA1;
        } else {
            const double theta = solve_theta(v);
            const double phi_a = qo_asin(qo_sin(theta) / kM);
            phi = sphere ? phi_a : qo_beta_to_phi_wconst(d + kBlock, sph->e2, phi_a);
            lam = u * slope(theta * theta) / qo_cos(theta);
        }
        p[0] = qo_delta(lam + parm[2]);
        p[1] = phi;
        ++done;
    }
    return done;
}

}  // namespace

extern "C" const qo_prj_vector qo_prj_equal_earth_vector = {
    43085, 0, "Equal_Earth", qo_prj_equal_earth_fwd, qo_prj_equal_earth_inv, qo_prj_equal_earth_constants,
    qo_prj_equal_earth_valid, nullptr, nullptr};
#endif
