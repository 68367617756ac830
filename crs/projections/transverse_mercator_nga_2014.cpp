// Transverse_Mercator_NGA_2014 (code 43081): the ellipsoidal transverse Mercator by Kruger's series
// in the third flattening n, of an order chosen from n (at most 18), as in NGA.SIG.0012_2.0.0_UTMUPS
// (National Geospatial-Intelligence Agency, 2014), section "Transverse Mercator", and C.F.F.
// Karney, "Transverse Mercator with an accuracy of a few nanometers", J. Geodesy 85 (2011),
// eqs. 7-11 and 35-36:
//   forward  chi = conformal latitude, eta' = atanh(cos chi sin lambda),
//            xi' = atan2(sin chi, cos chi cos lambda),
//            eta = eta' + sum alpha_j cos 2j xi' sinh 2j eta',  xi = xi' + sum alpha_j sin 2j xi' cosh 2j eta',
//            x = k0 A eta,  y = k0 A (xi - xi0);
//   inverse  the same sums with b_j = -beta_j give a start, which Newton's method refines
//            against the forward sums (so forward and inverse agree to rounding); then
//            lambda = atan2(sinh eta', cos xi'), chi = atan2(sin xi', hypot(sinh eta', cos xi')).
// The coefficient tables come from tm_nga_2014_coefficients.py (beside this file).
// Sphere: the closed formulas, Snyder, USGS PP 1395 (1987), eqs. 8-1, 8-3, 8-6, 8-7.
//
// Parameters (slot, unit): False_Easting (0, m) and False_Northing (1, m), applied by the
// drivers; Central_Meridian lambda0 (2, rad, required); Scale_Factor k0 (5);
// Latitude_Of_Origin phi0 (6, rad).
//
// Constants: sphere ivals {2, 2}, dvals {k0 a, k0 a / 2}; ellipsoid ivals {4, 2m + 20, m, 2m}
// and dvals [0] k0 A (A the rectifying radius), [1] xi0, [2 .. m+1] alpha_1..m,
// [m+2 .. 2m+1] b_1..m, [2m+2 .. 2m+19] the conformal-latitude block.
#include <cmath>
#include <cstring>

#include "crs/core/qo_deflist_rows.h"
#include "crs/core/qo_memory.h"
#include "crs/math/qo_auxsphere.h"
#include "crs/math/qo_ellipsoid.h"
#include "crs/math/qo_tolerance.h"
#include "crs/math/qo_trig.h"
#include "crs/projections/prj_common.h"
#include "crs/projections/prj_newton.h"
#include "crs/projections/tm_nga_2014_coefficients.h"

namespace {

constexpr int kMaxOrder = 18;
constexpr double kLn1e16 = -36.841361487904734;     // the order is the least m with n^m <= 1e-16
constexpr double kPoleGuard = 1.570796326794891;    // pi/2 less 25 units in the last place
constexpr double kUnitGuard = 0.9999999999999964;   // 1 - 2^-48

double coefficient_value(const double* table, int i, int j) { return table[i * 18 - i * (i + 1) / 2 + j]; }

double off_pole(double phi)
{
    if (qo_eq(phi, phi >= 0.0 ? QO_PI_2 : -QO_PI_2)) return phi >= 0.0 ? kPoleGuard : -kPoleGuard;
    return phi;
}

// c[k] = cos k theta and s[k] = sin k theta, k = 0..m, from cos theta and sin theta by recurrence;
// given cosh theta and sinh theta the same recurrences give cosh k theta and sinh k theta.
void multiples(double c1, double s1, int m, double* c, double* s)
{
    c[0] = 1.0;
    s[0] = 0.0;
    if (m >= 1) {
        c[1] = c1;
        s[1] = s1;
    }
    for (int k = 2; k <= m; ++k) {
        c[k] = 2.0 * c1 * c[k - 1] - c[k - 2];
        s[k] = (k % 2 == 0) ? 2.0 * s[k / 2] * c[k / 2] : 2.0 * s1 * c[k - 1] + s[k - 2];
    }
}

// sum_{j=m..1} coef_j * f_j g_j, highest order first.
double sum_down(const double* coef, const double* f, const double* g, int m)
{
    double sum = 0.0;
    for (int j = m; j >= 1; --j) sum += coef[j - 1] * f[j] * g[j];
    return sum;
}

// Kruger's series from the conformal-sphere plane w = (eta', xi') to (eta, xi), minus target;
// with jac set also its Jacobian. Shaped as the line search's function (target, ivals, dvals).
void qo_local_uv_to_xy(double w[], void* target_p, void* ivals_p, void* dvals_p, double out[], double** jac)
{
    const double* target = static_cast<const double*>(target_p);
    const int m = static_cast<const int*>(ivals_p)[2];
    const double* alpha = static_cast<const double*>(dvals_p) + 2;
    double c[kMaxOrder + 1], s[kMaxOrder + 1], ch[kMaxOrder + 1], sh[kMaxOrder + 1];
    multiples(qo_cos(2.0 * w[1]), qo_sin(2.0 * w[1]), m, c, s);
    multiples(std::cosh(2.0 * w[0]), std::sinh(2.0 * w[0]), m, ch, sh);
    out[0] = w[0] + sum_down(alpha, c, sh, m) - target[0];
    out[1] = w[1] + sum_down(alpha, s, ch, m) - target[1];
    if (!jac) return;
    double P = 0.0, Q = 0.0;
    for (int j = m; j >= 1; --j) {
        P += 2.0 * j * alpha[j - 1] * c[j] * ch[j];
        Q += 2.0 * j * alpha[j - 1] * s[j] * sh[j];
    }
    jac[0][0] = 1.0 + P;
    jac[0][1] = -Q;
    jac[1][0] = Q;
    jac[1][1] = 1.0 + P;
}

// Attaches ni ints and nd doubles (zeroed) to the record; null when either allocation fails
// (nothing attached then).
double* attach(qo_constants* rec, const int* ivals, int ni, int nd)
{
    int* iv = static_cast<int*>(qo_memalloc(ni * sizeof(int)));
    double* dv = static_cast<double*>(qo_memalloc(nd * sizeof(double)));
    if (!iv || !dv) {
        qo_memdealloc(iv);
        qo_memdealloc(dv);
        return nullptr;
    }
    std::memcpy(iv, ivals, ni * sizeof(int));
    std::memset(dv, 0, nd * sizeof(double));
    qo_constants_ivals_set(rec, iv);
    qo_constants_dvals_set(rec, dv);
    return dv;
}

void forward_sphere(const double* parm, int n, double* xy, const double* d)
{
    for (int i = 0; i < n; ++i) {
        double* p = xy + 2 * i;
        const double lam = qo_delta(p[0] - parm[2]);
        const double phi = off_pole(p[1]);
        double B = std::cos(phi) * std::sin(lam);
        if (qo_eq(B, B >= 0.0 ? 1.0 : -1.0)) B = B >= 0.0 ? kUnitGuard : -kUnitGuard;
        p[0] = d[1] * std::log((1.0 + B) / (1.0 - B));                                        // 8-1
        p[1] = d[0] * (std::atan2(std::sin(phi), std::cos(phi) * std::cos(lam)) - parm[6]);  // 8-3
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

static int qo_prj_transverse_mercator_nga_2014_constants(qo_constants* c, const qo_spheroid_ae* sph,
                                                          const double* parm)
{
    const double a = sph->a, e2 = sph->e2, k0 = parm[5];
    if (qo_prj::is_sphere(e2)) {
        const double d[2] = {k0 * a, 0.5 * k0 * a};
        return qo_prj::store_constants(c, d, 2);
    }
    const double root = std::sqrt(1.0 - e2);
    const double n = (1.0 - root) / (1.0 + root);  // third flattening
    int m = static_cast<int>(std::ceil(kLn1e16 / std::log(n)));
    if (m > kMaxOrder) m = kMaxOrder;
    const int count = 2 * m + 20;
    const int iv[4] = {4, count, m, 2 * m};
    double* d = attach(c, iv, 4, count);
    if (!d) return -1;

    d[0] = k0 * qo_rect_r(a, e2);
    double power[kMaxOrder + 1];
    power[0] = 1.0;
    for (int k = 1; k <= m; ++k) power[k] = power[k - 1] * n;
    for (int i = m - 1; i >= 0; --i) {
        double alpha = 0.0, beta = 0.0;
        for (int j = m - 1; j >= i; --j) {
            alpha += coefficient_value(qo_tm_nga_2014_alpha_tbl, i, j) * power[j + 1];
            beta += coefficient_value(qo_tm_nga_2014_beta_tbl, i, j) * power[j + 1];
        }
        d[2 + i] = alpha;
        d[m + 2 + i] = beta;
    }
    double* block = d + 2 * m + 2;
    qo_chi_conformal_constants(block, 0, e2);
    const double chi0 = qo_phi_to_chi_wconst(block, e2, parm[6]);
    double cs[kMaxOrder + 1], sn[kMaxOrder + 1], one[kMaxOrder + 1];
    multiples(qo_cos(2.0 * chi0), qo_sin(2.0 * chi0), m, cs, sn);
    for (int k = 0; k <= m; ++k) one[k] = 1.0;
    d[1] = chi0 + sum_down(d + 2, sn, one, m);  // xi0
    return count;
}

static int qo_prj_transverse_mercator_nga_2014_fwd(const qo_spheroid_ae* sph, const double* parm, int n,
                                                   double* xy, const int* ivals, const double* dvals)
{
    if (n < 1) return 0;
    const double* loaded = ivals ? dvals : nullptr;  // the dvals layout needs the order in ivals
    qo_prj::CallConstants k(qo_prj_transverse_mercator_nga_2014_constants, sph, parm, ivals, loaded);
    if (!k.ok()) return 0;
    const double* d = k.dvals();
    const double e2 = sph->e2;
    if (qo_prj::is_sphere(e2)) {
        forward_sphere(parm, n, xy, d);
        return n;
    }
    const int m = k.ivals()[2];
    const double* block = d + 2 * m + 2;
    const double origin[2] = {0.0, 0.0};
    for (int i = 0; i < n; ++i) {
        double* p = xy + 2 * i;
        const double lam = qo_delta(p[0] - parm[2]);
        const double chi = qo_phi_to_chi_wconst(block, e2, off_pole(p[1]));
        double w[2] = {qo_atanh(qo_cos(chi) * qo_sin(lam)), std::atan2(qo_sin(chi), qo_cos(chi) * qo_cos(lam))};
        double z[2];
        qo_local_uv_to_xy(w, const_cast<double*>(origin), const_cast<int*>(k.ivals()), const_cast<double*>(d), z,
                          nullptr);
        p[0] = d[0] * z[0];
        p[1] = d[0] * (z[1] - d[1]);
    }
    return n;
}

static int qo_prj_transverse_mercator_nga_2014_inv(const qo_spheroid_ae* sph, const double* parm, int n,
                                                   double* xy, const int* ivals, const double* dvals)
{
    if (n < 1) return 0;
    const double* loaded = ivals ? dvals : nullptr;  // the dvals layout needs the order in ivals
    qo_prj::CallConstants k(qo_prj_transverse_mercator_nga_2014_constants, sph, parm, ivals, loaded);
    if (!k.ok()) return 0;
    const double* d = k.dvals();
    const double e2 = sph->e2;
    if (qo_prj::is_sphere(e2)) {
        inverse_sphere(parm, n, xy, d);
        return n;
    }
    const int m = k.ivals()[2];
    const double* b = d + m + 2;
    const double* block = d + 2 * m + 2;
    for (int i = 0; i < n; ++i) {
        double* p = xy + 2 * i;
        const double target[2] = {p[0] / d[0], p[1] / d[0] + d[1]};
        double c[kMaxOrder + 1], s[kMaxOrder + 1], ch[kMaxOrder + 1], sh[kMaxOrder + 1];
        multiples(qo_cos(2.0 * target[1]), qo_sin(2.0 * target[1]), m, c, s);
        multiples(std::cosh(2.0 * target[0]), std::sinh(2.0 * target[0]), m, ch, sh);
        const double start[2] = {target[0] + sum_down(b, c, sh, m), target[1] + sum_down(b, s, ch, m)};
        double w[2];
        qo_prj::newton_refine_2(qo_local_uv_to_xy, start, target, k.ivals(), d, w);
        const double lam = std::atan2(std::sinh(w[0]), std::cos(w[1]));
        // asin(sin xi' / cosh eta'), in the form that keeps its digits next to the poles
        const double chi = std::atan2(std::sin(w[1]), std::hypot(std::sinh(w[0]), std::cos(w[1])));
        p[1] = qo_chi_to_phi_wconst(block, e2, chi);
        p[0] = qo_delta(parm[2] + lam);
    }
    return n;
}

static int qo_prj_transverse_mercator_nga_2014_valid(qo_parameter** parms, const char* name, qo_errext* err)
{
    static constexpr qo_prj::SlotRule kRules[] = {
        {5, "Scale_Factor", false},
        {2, "Central_Meridian", true},
        {6, "Latitude_Of_Origin", false},
    };
    return qo_prj::check_slots(parms, name, err, kRules);
}

const qo_prj_vector qo_prj_transverse_mercator_nga_2014_vector = {
    43081, 0, "Transverse_Mercator_NGA_2014", qo_prj_transverse_mercator_nga_2014_fwd,
    qo_prj_transverse_mercator_nga_2014_inv, qo_prj_transverse_mercator_nga_2014_constants,
    qo_prj_transverse_mercator_nga_2014_valid, nullptr, nullptr};

}  // extern "C"
