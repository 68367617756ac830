// Cassini (code 43028): the Cassini-Soldner transverse cylindrical equidistant projection,
// exact on the sphere and a fifth-order series in the distance from the central meridian on
// the ellipsoid, both times the scale factor.
// Formulas: J. P. Snyder, "Map Projections: A Working Manual", USGS Professional Paper 1395
// (1987), ch. 13 pp. 92-95, in its symbols: sphere x = R asin(cos(phi) sin(dlam)),
// y = R (atan2(tan(phi), cos(dlam)) - phi0) and their inverse through D = y / R + phi0;
// ellipsoid A = dlam cos(phi), T = tan^2(phi), C = e'^2 cos^2(phi), x = N (A - T A^3 / 6 - ...),
// y = M - M0 + N tan(phi) (A^2 / 2 + ...), the meridian distance M written as Rr mu(phi);
// inverse through the footpoint latitude phi1 (from the rectifying latitude, (3-26)),
// T1, N1, R1 and D = x / N1, then refined until the forward series gives back the point: the
// inverse series alone drifts by centimetres some hundreds of kilometres from the central
// meridian, where the forward is still exact to a tenth of a millimetre.
// Parameters: False_Easting (slot 0, m), False_Northing (1, m), Central_Meridian (2, rad),
// Scale_Factor (5, the conversion driver reads 1 when absent), Latitude_Of_Origin (6, rad).
#include <algorithm>
#include <cmath>

#include "crs/core/qo_deflist_rows.h"
#include "crs/math/qo_auxsphere.h"
#include "crs/math/qo_ellipsoid.h"
#include "crs/math/qo_tolerance.h"
#include "crs/projections/prj_common.h"

namespace {

// Ellipsoid layout {mu0, Rr, rectifying block + spare}; nothing on a sphere.
enum { kMu0, kRr, kBlock, kEllipsoidCount = 20 };

// The double 25 units in the last place below the one nearest pi/2: tan stays finite.
constexpr double kNearPole = 1.570796326794891;
constexpr double kSnap = 2e-16;

int qo_prj_cassini_valid(qo_parameter** parms, const char* name, qo_errext* err)
{
    static constexpr qo_prj::SlotRule rules[] = {{2, "Central_Meridian", true}, {6, "Latitude_Of_Origin", false}};
    return qo_prj::check_slots(parms, name, err, rules);
}

int qo_prj_cassini_constants(qo_constants* c, const qo_spheroid_ae* sph, const double* parm)
{
    if (qo_prj::is_sphere(sph->e2)) return 0;
    double d[kEllipsoidCount] = {};
    qo_mu_rectifying_constants(d + kBlock, 0, sph->e2);
    d[kMu0] = qo_phi_to_mu_wconst(d + kBlock, sph->e2, parm[6]);
    d[kRr] = qo_rect_r(sph->a, sph->e2);
    return qo_prj::store_constants(c, d, kEllipsoidCount);
}

// Cosine exactly 0 next to +-pi/2 and sine exactly 0 next to +-pi.
double snapped_cos(double t)
{
    const double u = std::fabs(t);
    return qo_eq(u, QO_PI_2) && std::fabs(u - QO_PI_2) < kSnap ? 0.0 : std::cos(t);
}
double snapped_sin(double t)
{
    const double u = std::fabs(t);
    return qo_eq(u, QO_PI) && std::fabs(u - QO_PI) < kSnap ? 0.0 : std::sin(t);
}

void forward_ellipsoid(const double* d, const qo_spheroid_ae* sph, double lam, double phi, double* p)
{
    const double e2 = sph->e2;
    const double a_ = lam * std::cos(phi);  // A
    const double tn = std::tan(phi);
    const double t = tn * tn;  // T
    const double c = e2 * std::cos(phi) * std::cos(phi) / (1.0 - e2);  // C
    const double nu = qo_n(sph->a, e2, phi);
    const double a2 = a_ * a_;
    p[0] = nu * (a_ - t * a2 * a_ / 6.0 - (8.0 - t + 8.0 * c) * t * a2 * a2 * a_ / 120.0);
    p[1] = (qo_phi_to_mu_wconst(d + kBlock, e2, phi) - d[kMu0]) * d[kRr] +
           tn * nu * (a2 / 2.0 + (5.0 - t + 6.0 * c) * a2 * a2 / 24.0);
}

int qo_prj_cassini_fwd(const qo_spheroid_ae* sph, const double* parm, int n, double* xy, const int* ivals,
                       const double* dvals)
{
    if (n <= 0) return 0;
    const bool sphere = qo_prj::is_sphere(sph->e2);
    qo_prj::CallConstants k(sphere ? nullptr : qo_prj_cassini_constants, sph, parm, ivals, dvals);
    if (!k.ok()) return 0;
    const double* d = k.dvals();
    const double a = sph->a, scale = parm[5];
    for (int i = 0; i < n; ++i) {
        double* p = xy + 2 * i;
        const double lam = qo_delta(p[0] - parm[2]);
        double phi = p[1];
        if (qo_eq(std::fabs(phi), QO_PI_2)) phi = std::copysign(kNearPole, phi);
        if (sphere) {
            p[0] = a * std::asin(std::cos(phi) * snapped_sin(lam));
            p[1] = a * (std::atan2(std::tan(phi), snapped_cos(lam)) - parm[6]);
        } else {
            forward_ellipsoid(d, sph, lam, phi, p);
        }
        p[0] *= scale;
        p[1] *= scale;
    }
    return n;
}

void inverse_sphere(double a, double phi0, double x, double y, double* p)
{
    const double dd = y / a + phi0;
    const double t = x / a;
    double cos_t = std::cos(t);
    double tan_t = std::tan(t);
    if (std::fabs(t) > QO_PI_2 && qo_eq(std::fabs(t), QO_PI_2)) {
        cos_t = 0.0;
        tan_t = std::copysign(1e100, t);
    }
    p[1] = std::asin(snapped_sin(dd) * cos_t);
    p[0] = std::atan2(tan_t, snapped_cos(dd));
}

void inverse_series(const double* d, const qo_spheroid_ae* sph, double x, double y, double* p)
{
    const double e2 = sph->e2;
    const double phi1 = qo_mu_to_phi_wconst(d + kBlock, e2, y / d[kRr] + d[kMu0]);  // footpoint
    const double tn = std::tan(phi1);
    const double t1 = tn * tn;  // T1
    const double n1 = qo_n(sph->a, e2, phi1);  // N1
    const double r1 = qo_m(sph->a, e2, phi1);  // R1
    const double dd = x / n1;  // D
    const double d2 = dd * dd;
    p[1] = phi1 - (n1 * tn / r1) * (d2 / 2.0 - (1.0 + 3.0 * t1) * d2 * d2 / 24.0);
    p[0] = (dd - t1 * d2 * dd / 3.0 + (1.0 + 3.0 * t1) * t1 * d2 * d2 * dd / 15.0) / std::cos(phi1);
}

// How far the forward series of point p lands from (x, y), in metres, with the landing point
// in f; infinite where the forward is not taken (at a pole, a value not finite).
double miss(const double* d, const qo_spheroid_ae* sph, const double* p, double x, double y, double* f)
{
    if (!(std::fabs(p[1]) < kNearPole) || !std::isfinite(p[0])) return HUGE_VAL;
    forward_ellipsoid(d, sph, p[0], p[1], f);
    return std::max(std::fabs(x - f[0]), std::fabs(y - f[1]));
}

// The point whose forward series is (x, y). The inverse series is an inverse of the forward
// close to the identity, so the point it gives for a corrected target q converges to the
// answer as q += (x, y) - forward(point): the error shrinks by the series' own relative error
// each pass. A pass that does not get closer ends the refinement (far outside any area of use,
// near a pole) with the best point so far.
void inverse_ellipsoid(const double* d, const qo_spheroid_ae* sph, double x, double y, double* p)
{
    constexpr int kPasses = 8;
    constexpr double kSettled = 1e-9;  // metres
    inverse_series(d, sph, x, y, p);
    double f[2];
    double r = miss(d, sph, p, x, y, f);
    double q[2] = {x, y};
    for (int pass = 0; pass < kPasses && r > kSettled && r < HUGE_VAL; ++pass) {
        q[0] += x - f[0];
        q[1] += y - f[1];
        double next[2], g[2];
        inverse_series(d, sph, q[0], q[1], next);
        const double rn = miss(d, sph, next, x, y, g);
        if (!(rn < r)) return;  // no longer closer: keep the point of the pass before
        p[0] = next[0], p[1] = next[1];
        f[0] = g[0], f[1] = g[1];
        r = rn;
    }
}

int qo_prj_cassini_inv(const qo_spheroid_ae* sph, const double* parm, int n, double* xy, const int* ivals,
                       const double* dvals)
{
    if (n <= 0) return 0;
    const bool sphere = qo_prj::is_sphere(sph->e2);
    qo_prj::CallConstants k(sphere ? nullptr : qo_prj_cassini_constants, sph, parm, ivals, dvals);
    if (!k.ok()) return 0;
    const double* d = k.dvals();
    const double scale = parm[5];
    for (int i = 0; i < n; ++i) {
        double* p = xy + 2 * i;
        const double x = p[0] / scale, y = p[1] / scale;
        if (sphere)
            inverse_sphere(sph->a, parm[6], x, y, p);
        else
            inverse_ellipsoid(d, sph, x, y, p);
        p[0] = qo_delta(p[0] + parm[2]);
    }
    return n;
}

}  // namespace

extern "C" const qo_prj_vector qo_prj_cassini_vector = {
    43028, 0, "Cassini", qo_prj_cassini_fwd, qo_prj_cassini_inv, qo_prj_cassini_constants, qo_prj_cassini_valid,
    nullptr, nullptr};
