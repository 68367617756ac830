// Transverse_Mercator_Complex (code 43056): the exact ellipsoidal transverse Mercator, computed in
// the complex plane with Jacobi's elliptic functions of parameter m = e2 (L.P. Lee, "Conformal
// Projections Based on Elliptic Functions", Cartographica 13, Monograph 16 (1976), pp. 92-101;
// C.F.F. Karney, "Transverse Mercator with an accuracy of a few nanometers", J. Geodesy 85 (2011),
// eqs. 8-10 and 26). With zeta = psi + i lambda (psi the isometric latitude) the projection is
//   zeta = atanh(sn u) - e atanh(e sn u)            (the conformal map of the ellipsoid)
//   w    = E(u) - m sn u cn u / dn u,   x = k0 a Im w,  y = k0 a Re w - M0,
// u found from zeta (forward) or from w (inverse) by Newton's method in the complex plane.
// Sphere: the closed formulas, Snyder, USGS PP 1395 (1987), eqs. 8-1, 8-3, 8-6, 8-7.
//
// Parameters (slot, unit): False_Easting (0, m) and False_Northing (1, m), applied by the
// drivers; Central_Meridian lambda0 (2, rad, required); Scale_Factor k0 (5);
// Latitude_Of_Origin phi0 (6, rad).
//
// Constants: sphere {k0 a, k0 a / 2}; ellipsoid 25 doubles: [0] k0 a, [1] 1 - e2, [2] e,
// [3] 2^-53, [4] 2^-52 and [5] sqrt(2^-53) (the relative and absolute parts of the Newton
// stopping test), [6] M0 the northing of the origin on the grid with phi0 = 0, [7..24] the
// conformal-latitude block.
#include <cmath>

#include "crs/core/qo_deflist_rows.h"
#include "crs/core/qo_deflists.h"
#include "crs/core/qo_unicode.h"
#include "crs/math/qo_auxsphere.h"
#include "crs/math/qo_complex.h"
#include "crs/math/qo_tolerance.h"
#include "crs/math/qo_trig.h"
#include "crs/projections/prj_common.h"

namespace {

constexpr int kSphereCount = 2;
constexpr int kEllipsoidCount = 25;
constexpr int kChiBlock = 7;
constexpr int kMaxIterations = 50;
constexpr double kPoleGuard = 1.570796326794891;   // pi/2 less 25 units in the last place
constexpr double kUnitGuard = 0.9999999999999964;  // 1 - 2^-48

using cplx = qo_dcomplex;

cplx sub(cplx a, cplx b) { return qo_dcomp_sub(a, b); }
cplx mul(cplx a, cplx b) { return qo_dcomp_mult(a, b); }
cplx dvd(cplx a, cplx b) { return qo_dcomp_div(a, b); }
cplx scale(double k, cplx a) { return {k * a.re, k * a.im}; }
cplx one_minus(cplx a) { return {1.0 - a.re, -a.im}; }
cplx one_plus(cplx a) { return {1.0 + a.re, a.im}; }

double off_pole(double phi)
{
    if (qo_eq(phi, phi >= 0.0 ? QO_PI_2 : -QO_PI_2)) return phi >= 0.0 ? kPoleGuard : -kPoleGuard;
    return phi;
}

// The Newton stopping test: |u'| 2^-52 + sqrt(2^-53) > |u' - u| / 2.
bool settled(const double* d, cplx u, cplx next)
{
    return qo_dcomp_abs(next) * d[4] + d[5] > 0.5 * qo_dcomp_abs(sub(next, u));
}

// atanh(s) - e atanh(e s): the isometric coordinate zeta of sn u = s.
cplx conformal_of_sn(cplx s, double e)
{
    return sub(qo_dcomp_atanh(s), scale(e, qo_dcomp_atanh(scale(e, s))));
}

// Solves atanh(sn u) - e atanh(e sn u) = zeta for u; false when the iteration does not settle.
bool solve_forward(const double* d, double e2, cplx zeta, cplx* u_out)
{
    const double e = d[2];
    cplx u = qo_dcomp_asin(qo_dcomp_tanh(zeta));
    for (int i = 0; i < kMaxIterations; ++i) {
        const cplx s = qo_dcomp_sn(u.re, u.im, e2);
        const cplx es = scale(e, s);
        const cplx r = sub(conformal_of_sn(s, e), zeta);
        const cplx den = mul(qo_dcomp_sqrt(mul(one_minus(s), one_plus(s))),
                             qo_dcomp_sqrt(mul(one_minus(es), one_plus(es))));
        const cplx deriv = dvd({d[1], 0.0}, den);
        const cplx next = sub(u, dvd(r, deriv));
        if (settled(d, u, next)) {
            *u_out = next;
            return true;
        }
        u = next;
    }
    return false;
}

// Solves E(u) - m sn u cn u / dn u = z for u; false when the iteration does not settle.
bool solve_inverse(const double* d, double e2, cplx z, cplx* u_out)
{
    cplx u = z;
    for (int i = 0; i < kMaxIterations; ++i) {
        const cplx s = qo_dcomp_sn(u.re, u.im, e2);
        const cplx S = mul(s, s);
        const cplx dn2 = one_minus(scale(e2, S));  // 1 - m S
        const cplx f = sub(sub(qo_dcomp_iellint2(u.re, u.im, e2),
                               scale(e2, mul(s, qo_dcomp_sqrt(dvd(one_minus(S), dn2))))),
                           z);
        const cplx inner = sub(one_minus(S), dvd(scale(d[1], S), dn2));
        const cplx deriv = sub(dn2, scale(e2, inner));
        const cplx next = sub(u, dvd(f, deriv));
        if (settled(d, u, next)) {
            *u_out = next;
            return true;
        }
        u = next;
    }
    return false;
}

void forward_sphere(const double* parm, int n, double* xy, const double* d)
{
    for (int i = 0; i < n; ++i) {
        double* p = xy + 2 * i;
        const double lam = qo_delta(p[0] - parm[2]);
        const double phi = off_pole(p[1]);
        double B = std::cos(phi) * std::sin(lam);
        if (qo_eq(B, B >= 0.0 ? 1.0 : -1.0)) B = B >= 0.0 ? kUnitGuard : -kUnitGuard;
        p[0] = d[1] * std::log((1.0 + B) / (1.0 - B));                      // 8-1
        p[1] = d[0] * (std::atan2(std::tan(phi), std::cos(lam)) - parm[6]);  // 8-3
    }
}

void inverse_sphere(const double* parm, int n, double* xy, const double* d)
{
    for (int i = 0; i < n; ++i) {
        double* p = xy + 2 * i;
        const double D = p[0] / d[0];
        const double E = p[1] / d[0] + parm[6];
        const double ep = std::exp(D), em = std::exp(-D);
        double q = 2.0 * std::sin(E) / (ep + em);
        q = q > 1.0 ? 1.0 : (q < -1.0 ? -1.0 : q);
        p[1] = std::asin(q);                                                  // 8-6
        p[0] = qo_delta(parm[2] + std::atan2(ep - em, 2.0 * std::cos(E)));  // 8-7
    }
}

}  // namespace

extern "C" {

static int qo_prj_tm_complex_fwd(const qo_spheroid_ae*, const double*, int, double*, const int*, const double*);

static int qo_prj_tm_complex_constants(qo_constants* c, const qo_spheroid_ae* sph, const double* parm)
{
    const double a = sph->a, e2 = sph->e2, k0 = parm[5], phi0 = parm[6];
    if (qo_prj::is_sphere(e2)) {
        const double d[kSphereCount] = {k0 * a, 0.5 * k0 * a};
        return qo_prj::store_constants(c, d, kSphereCount);
    }
    double d[kEllipsoidCount] = {};
    const double eps = std::ldexp(1.0, -53);
    d[3] = eps;
    d[4] = 2.0 * eps;
    d[5] = std::sqrt(eps);
    if (phi0 != 0.0 && std::fabs(phi0) > QO_EPS) {
        // The northing of the origin on the grid whose latitude of origin is 0.
        double zero[QO_PARM_COUNT] = {};
        zero[2] = parm[2];
        zero[5] = k0;
        double origin[2] = {parm[2], phi0};
        if (qo_prj_tm_complex_fwd(sph, zero, 1, origin, nullptr, nullptr) < 1) return -1;
        d[6] = origin[1];
    }
    d[0] = k0 * a;
    d[1] = 1.0 - e2;
    d[2] = std::sqrt(e2);
    qo_chi_conformal_constants(d + kChiBlock, 0, e2);
    return qo_prj::store_constants(c, d, kEllipsoidCount);
}

static int qo_prj_tm_complex_fwd(const qo_spheroid_ae* sph, const double* parm, int n, double* xy,
                                 const int* ivals, const double* dvals)
{
    if (n < 1) return 0;
    qo_prj::CallConstants k(qo_prj_tm_complex_constants, sph, parm, ivals, dvals);
    if (!k.ok()) return 0;
    const double* d = k.dvals();
    const double e2 = sph->e2;
    if (qo_prj::is_sphere(e2)) {
        forward_sphere(parm, n, xy, d);
        return n;
    }
    int count = 0;
    for (int i = 0; i < n; ++i) {
        double* p = xy + 2 * i;
        const double lam = qo_delta(p[0] - parm[2]);
        const double chi = qo_phi_to_chi_wconst(d + kChiBlock, e2, off_pole(p[1]));
        const cplx zeta = {std::log(qo_tan_pid4_plus_phid2(0, 1, chi)), lam};
        cplx u;
        if (!solve_forward(d, e2, zeta, &u)) {
            p[0] = p[1] = qo_double_nan();
            continue;
        }
        const cplx s = qo_dcomp_sn(u.re, u.im, e2);
        const cplx S = mul(s, s);
        const cplx w = sub(qo_dcomp_iellint2(u.re, u.im, e2),
                           scale(e2, mul(s, qo_dcomp_sqrt(dvd(one_minus(S), one_minus(scale(e2, S)))))));
        p[0] = d[0] * w.im;
        p[1] = d[0] * w.re - d[6];
        ++count;
    }
    return count;
}

static int qo_prj_tm_complex_inv(const qo_spheroid_ae* sph, const double* parm, int n, double* xy,
                                 const int* ivals, const double* dvals)
{
    if (n < 1) return 0;
    qo_prj::CallConstants k(qo_prj_tm_complex_constants, sph, parm, ivals, dvals);
    if (!k.ok()) return 0;
    const double* d = k.dvals();
    const double e2 = sph->e2;
    if (qo_prj::is_sphere(e2)) {
        inverse_sphere(parm, n, xy, d);
        return n;
    }
    int count = 0;
    for (int i = 0; i < n; ++i) {
        double* p = xy + 2 * i;
        const cplx z = {(p[1] + d[6]) / d[0], p[0] / d[0]};
        cplx u;
        if (!solve_inverse(d, e2, z, &u)) {
            p[0] = p[1] = qo_double_nan();
            continue;
        }
        const cplx t = conformal_of_sn(qo_dcomp_sn(u.re, u.im, e2), d[2]);
        const double chi = 2.0 * std::atan(std::exp(t.re)) - QO_PI_2;
        p[1] = qo_chi_to_phi_wconst(d + kChiBlock, e2, chi);
        p[0] = qo_delta(t.im + parm[2]);
        ++count;
    }
    return count;
}

static int qo_prj_tm_complex_valid(qo_parameter** parms, const char* name, qo_errext* err)
{
    static constexpr qo_prj::SlotRule kRules[] = {
        {5, "Scale_Factor", false},
        {2, "Central_Meridian", true},
        {6, "Latitude_Of_Origin", false},
    };
    return qo_prj::check_slots(parms, name, err, kRules);
}

const qo_prj_vector qo_prj_transverse_mercator_complex_vector = {
    43056, 0, "Transverse_Mercator_Complex", qo_prj_tm_complex_fwd, qo_prj_tm_complex_inv,
    qo_prj_tm_complex_constants, qo_prj_tm_complex_valid, nullptr, nullptr};

}  // extern "C"
