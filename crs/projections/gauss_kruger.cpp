// Gauss_Kruger (code 43005): the transverse Mercator projection.
//
// Ellipsoid: the classic power series of the transverse Mercator in the longitude difference
// (x to lambda^7, y to lambda^8), as in Snyder, "Map Projections: A Working Manual", USGS PP 1395
// (1987), eqs. 8-9 and 8-10 (p. 61), carried to the orders of J.C.B. Redfearn, "Transverse
// Mercator formulae", Empire Survey Review 9 (1948), 318-322, with every coefficient rewritten
// as a polynomial in r = cos 2phi and e'^2 (so that it can be computed once per spheroid). The
// inverse starts from the footpoint-latitude series (Snyder eqs. 8-17, 8-18; Redfearn's terms to
// the eighth power) and refines that start by Newton's method on the forward series itself, so
// that forward and inverse agree to rounding however far the point lies from the meridian; the
// refinement stops once the residual is below what the series resolves at the point.
// Sphere: the closed formulas, Snyder eqs. 8-1, 8-3 (forward) and 8-6, 8-7 (inverse).
//
// Symbols: lambda longitude from the central meridian, phi latitude, eps = e'^2 = e2/(1 - e2),
// N prime-vertical radius, M meridian radius, mu rectifying latitude, R rectifying radius.
//
// Parameters (slot, unit): False_Easting (0, m) and False_Northing (1, m), applied by the
// drivers; Central_Meridian (2, rad, required); Scale_Factor k0 (5); Latitude_Of_Origin (6, rad).
//
// Constants: sphere {a k0, a k0 / 2}; ellipsoid 126 doubles: [0] eps, [1] mu0, [2] R, [3] a,
// [4] e2, [5] k0, [6..9] P4, [10..16] P6, [17..22] P5 (coefficients of r^0 upwards),
// [23..25] dP4/dr, [26..30] dP5/dr, [31..36] dP6/dr (for the Jacobian of the Newton
// refinement), [108..125] the rectifying-latitude block.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "crs/core/qo_deflist_rows.h"
#include "crs/core/qo_deflists.h"
#include "crs/math/qo_auxsphere.h"
#include "crs/math/qo_ellipsoid.h"
#include "crs/math/qo_tolerance.h"
#include "crs/projections/prj_common.h"

namespace {

constexpr int kSphereCount = 2;
constexpr int kEllipsoidCount = 126;
constexpr int kP4 = 6, kP6 = 10, kP5 = 17;     // coefficient blocks
constexpr int kD4 = 23, kD5 = 26, kD6 = 31;    // their derivatives by r
constexpr int kMuBlock = 108;                  // rectifying-latitude block
constexpr double kPoleGuard = 1.570796326794891;  // pi/2 less 25 units in the last place
constexpr double kUnitGuard = 0.9999999999999964;  // 1 - 2^-48
constexpr double kMuZero = 1.1102230246251565e-16;  // 2^-53
constexpr double kFarFromPole = 1.5;  // latitudes below it are never within tolerance of a pole

// Latitude moved just off a pole, so that tangents and the series stay finite.
double off_pole(double phi)
{
    if (qo_eq(phi, phi >= 0.0 ? QO_PI_2 : -QO_PI_2)) return phi >= 0.0 ? kPoleGuard : -kPoleGuard;
    return phi;
}

// The coefficient polynomials in r of the series, from eps (see the header comment).
void fill_polynomials(double* d, double eps)
{
    const double e1 = eps, e2 = eps * eps, e3 = e2 * eps, e4 = e3 * eps;
    const double p4[4] = {8 + 9 * e1 + 2 * e2, 12 + 18 * e1 + 6 * e2, 9 * e1 + 6 * e2, 2 * e2};
    const double p5[6] = {-48 - 88 * e1 - 51 * e2 - 10 * e3, 32 - 32 * e1 - 76 * e2 - 26 * e3,
                          96 + 200 * e1 + 78 * e2 - 4 * e3,  144 * e1 + 180 * e2 + 44 * e3,
                          77 * e2 + 46 * e3,                 14 * e3};
    const double p6[7] = {16 - 120 * e1 - 235 * e2 - 138 * e3 - 26 * e4,
                          480 + 960 * e1 + 420 * e2 - 90 * e3 - 60 * e4,
                          480 + 2280 * e1 + 2670 * e2 + 1020 * e3 + 90 * e4,
                          1200 * e1 + 3140 * e2 + 2220 * e3 + 440 * e4,
                          1125 * e2 + 1710 * e3 + 570 * e4,
                          462 * e3 + 324 * e4,
                          70 * e4};
    for (int i = 0; i < 4; ++i) d[kP4 + i] = p4[i];
    for (int i = 0; i < 6; ++i) d[kP5 + i] = p5[i];
    for (int i = 0; i < 7; ++i) d[kP6 + i] = p6[i];
    for (int i = 1; i < 4; ++i) d[kD4 + i - 1] = i * p4[i];
    for (int i = 1; i < 6; ++i) d[kD5 + i - 1] = i * p5[i];
    for (int i = 1; i < 7; ++i) d[kD6 + i - 1] = i * p6[i];
}

// nextafter(v, +infinity) - v: the spacing of doubles just above v, taken from the bit
// pattern for finite v >= 0 (the next pattern up is the next double, +0 included).
double ulp_above(double v)
{
    if (!(v >= 0.0) || !std::isfinite(v)) return std::nextafter(v, INFINITY) - v;
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    ++bits;
    double next;
    std::memcpy(&next, &bits, sizeof next);
    return next - v;
}

// hypot(a, b), or floor itself when both magnitudes are small enough that the norm lies
// below floor (floor >= 2 here: |a|, |b| <= floor * 0.7 give a norm of at most 0.99 floor).
double norm_or_below(double a, double b, double floor)
{
    const double bound = 0.7 * floor;
    if (std::fabs(a) <= bound && std::fabs(b) <= bound) return floor;
    return std::hypot(a, b);
}

}  // namespace

extern "C" {

static int qo_prj_gauss_kruger_constants(qo_constants* c, const qo_spheroid_ae* sph, const double* parm)
{
    const double a = sph->a, e2 = sph->e2, k0 = parm[5];
    if (qo_prj::is_sphere(e2)) {
        const double d[kSphereCount] = {a * k0, a * k0 / 2.0};
        return qo_prj::store_constants(c, d, kSphereCount);
    }
    double d[kEllipsoidCount] = {};
    double* block = d + kMuBlock;
    qo_mu_rectifying_constants(block, 0, e2);
    d[0] = e2 / (1.0 - e2);
    d[1] = qo_phi_to_mu_wconst(block, e2, parm[6]);
    d[2] = qo_rect_r(a, e2);
    d[3] = a;
    d[4] = e2;
    d[5] = k0;
    fill_polynomials(d, d[0]);
    d[kEllipsoidCount - 1] = 0.0;
    return qo_prj::store_constants(c, d, kEllipsoidCount);
}

}  // extern "C"

namespace {

// The forward series at one point with the values its Jacobian reuses.
template <typename T>
struct SeriesAt {
    T lam, sphi, cphi, N, r, s2, L, p3, p5, p7, p4, p6, p8, C, G, Sy;
};
using SeriesPoint = SeriesAt<double>;

// The sines and cosines of a latitude and of its double, which the radius (qo_n), the
// rectifying latitude and the coefficients share; phi is the latitude moved off a pole.
struct SeriesTrig {
    double phi, sphi, cphi, r, s2;
};

inline SeriesTrig series_trig(double latitude)
{
    const double phi = std::fabs(latitude) < kFarFromPole ? latitude : off_pole(latitude);
    return SeriesTrig{phi, std::sin(phi), std::cos(phi), std::cos(2.0 * phi), std::sin(2.0 * phi)};
}

// Two doubles operated on lane by lane (each operation that of double on each lane), so that
// the forward converts two points with one instruction per operation.
using Pair = double __attribute__((vector_size(16)));

template <typename T>
inline T splat(double v)
{
    if constexpr (std::is_same_v<T, double>) return v;
    else return T{v, v};
}

inline double sqrt_of(double v) { return std::sqrt(v); }
inline Pair sqrt_of(Pair v) { return __builtin_ia32_sqrtpd(v); }

template <typename T>
inline T horner_of(const double* c, int degree, T r)
{
    T v = splat<T>(c[degree]);
    for (int i = degree - 1; i >= 0; --i) v = v * r + c[i];
    return v;
}

// The terms of the series at longitudes lam (from the central meridian) with the sines and
// cosines of the latitudes and their rectifying latitudes mu: x and y, and what the Jacobian
// reuses. T is double for one point or Pair for two.
template <typename T>
struct SeriesTerms {
    T N, L, p3, p5, p7, p4, p6, p8, C, G, Sy, x, y;
};

// Always inlined: its callers take the terms apart, and a call would pass them through memory.
template <typename T>
[[gnu::always_inline]] inline SeriesTerms<T> series_terms(T lam, T sphi, T cphi, T r, T s2, T mu, const double* d)
{
    const double eps = d[0], mu0 = d[1], R = d[2], a = d[3], e2 = d[4], k0 = d[5];
    SeriesTerms<T> t;
    t.N = a / sqrt_of(1.0 - e2 * sphi * sphi);  // qo_n
    const T E = k0 * t.N;
    t.L = lam * lam;
    const T L = t.L;

    t.p3 = eps + (4.0 + 2.0 * eps) * r + eps * r * r;                  // x, lambda^3
    t.p5 = horner_of(d + kP5, 5, r);                                   // x, lambda^5
    t.p7 = -30.0 + r * (-59.0 + r * (60.0 + r * 90.0));                // x, lambda^7
    t.p4 = horner_of(d + kP4, 3, r);                                   // y, lambda^4
    t.p6 = horner_of(d + kP6, 6, r);                                   // y, lambda^6
    t.p8 = -148.0 + r * (63.0 + r * (840.0 + r * 630.0));              // y, lambda^8

    t.C = E * cphi;
    const T C = t.C;
    t.x = (((L * (C * t.p7 / 5040.0) + C * t.p5 / 1920.0) * L + C * t.p3 / 24.0) * L + C) * lam;  // 8-9
    t.Sy = ((t.p8 / 80640.0 * L + t.p6 / 23040.0) * L + t.p4 / 192.0) * L + 0.25;
    t.G = E * s2;
    t.y = k0 * R * (mu - mu0) + t.G * L * t.Sy;  // 8-10
    return t;
}

inline double mu_of(const SeriesTrig& t, const double* d)
{
    return qo_phi_to_mu_wconst_trig(d + kMuBlock, d[4], t.phi, t.s2, t.r);
}

// The ellipsoidal forward series at longitude lam (from the central meridian) with the trig
// values t of its latitude, minus target, keeping in *sp what the Jacobian needs (see
// series_jacobian) when sp is given.
template <bool kKeep>
inline void series_from_trig(double lam, const SeriesTrig& t, const double target[2], const double* d,
                             double residual[2], SeriesPoint* sp)
{
    const SeriesTerms<double> s = series_terms<double>(lam, t.sphi, t.cphi, t.r, t.s2, mu_of(t, d), d);
    residual[0] = s.x - target[0];
    residual[1] = s.y - target[1];
    if constexpr (kKeep)
        *sp = SeriesPoint{lam, t.sphi, t.cphi, s.N, t.r, t.s2, s.L, s.p3, s.p5, s.p7, s.p4, s.p6, s.p8, s.C, s.G, s.Sy};
}

// The rectifying latitudes of two points. Where the spheroid's latitudes convert by series
// (series, given per call) and both latitudes lie off the equator within 1.5 radians (no
// identity, no pole), the series sum of the constants block, phi + sin 2phi P(cos 2phi), is
// taken on both lanes at once, as qo_phi_to_mu_wconst_trig takes it on one; elsewhere that
// routine answers for each.
inline Pair mu_pair(const SeriesTrig t[2], const double* d, bool series)
{
    if (!series || t[0].phi == 0.0 || t[1].phi == 0.0 || !(std::fabs(t[0].phi) <= kFarFromPole) ||
        !(std::fabs(t[1].phi) <= kFarFromPole))
        return Pair{mu_of(t[0], d), mu_of(t[1], d)};
    const double* p = d + kMuBlock;
    const Pair y{t[0].r, t[1].r};
    const Pair poly = (((((p[6] * y + p[5]) * y + p[4]) * y + p[3]) * y + p[2]) * y + p[1]) * y + p[0];
    return Pair{t[0].phi, t[1].phi} + poly * Pair{t[0].s2, t[1].s2};
}

// Whether the spheroid's rectifying latitudes convert by the series of the constants block.
inline bool mu_by_series(const double* d) { return d[4] >= QO_EPS && d[4] < QO_E2_SERIES_LIMIT; }

// The forward series of two points into their x/y pairs xy0 and xy1.
inline void series_pair(const double lam[2], const SeriesTrig t[2], const double* d, bool series, double* xy0,
                        double* xy1)
{
    const Pair mu = mu_pair(t, d, series);
    const SeriesTerms<Pair> s = series_terms<Pair>(Pair{lam[0], lam[1]}, Pair{t[0].sphi, t[1].sphi},
                                                   Pair{t[0].cphi, t[1].cphi}, Pair{t[0].r, t[1].r},
                                                   Pair{t[0].s2, t[1].s2}, mu, d);
    const Pair x = s.x - 0.0, y = s.y - 0.0;
    xy0[0] = x[0];
    xy0[1] = y[0];
    xy1[0] = x[1];
    xy1[1] = y[1];
}

// The forward series of two points minus their targets, keeping in sp0 and sp1 what the
// Jacobian needs: series_from_trig<true> at both points, in the two lanes of a register.
inline void series_pair_keep(const double lam[2], const SeriesTrig t[2], const double* d, bool series,
                             const double* target0, const double* target1, double residual0[2],
                             double residual1[2], SeriesPoint* sp0, SeriesPoint* sp1)
{
    const Pair mu = mu_pair(t, d, series);
    const SeriesTerms<Pair> s = series_terms<Pair>(Pair{lam[0], lam[1]}, Pair{t[0].sphi, t[1].sphi},
                                                   Pair{t[0].cphi, t[1].cphi}, Pair{t[0].r, t[1].r},
                                                   Pair{t[0].s2, t[1].s2}, mu, d);
    const Pair x = s.x - Pair{target0[0], target1[0]}, y = s.y - Pair{target0[1], target1[1]};
    residual0[0] = x[0], residual0[1] = y[0];
    residual1[0] = x[1], residual1[1] = y[1];
    for (int k = 0; k < 2; ++k) {
        *(k ? sp1 : sp0) = SeriesPoint{lam[k], t[k].sphi, t[k].cphi, s.N[k], t[k].r,  t[k].s2,
                                       s.L[k], s.p3[k],   s.p5[k],   s.p7[k], s.p4[k], s.p6[k],
                                       s.p8[k], s.C[k],   s.G[k],    s.Sy[k]};
    }
}

// The ellipsoidal forward series at point = {lambda (from the central meridian), phi}, minus
// target, keeping in *sp what the Jacobian needs when sp is given.
template <bool kKeep>
void series_value(const double point[2], const double target[2], const double* d, double residual[2],
                  SeriesPoint* sp)
{
    series_from_trig<kKeep>(point[0], series_trig(point[1]), target, d, residual, sp);
}

// The exact Jacobian of the series at the point series_value evaluated: j[0], j[1] row 0
// (dx/dlambda, dx/dphi), j[2], j[3] row 1 (dy/dlambda, dy/dphi). T is double for one point or
// Pair for two.
template <typename T>
inline void jacobian_of(const SeriesAt<T>& sp, const double* d, T j[4])
{
    const double eps = d[0], a = d[3], e2 = d[4], k0 = d[5];
    const T lam = sp.lam, sphi = sp.sphi, cphi = sp.cphi, N = sp.N, r = sp.r, s2 = sp.s2, L = sp.L;
    const T p3 = sp.p3, p5 = sp.p5, p7 = sp.p7, p4 = sp.p4, p6 = sp.p6, p8 = sp.p8, C = sp.C, G = sp.G;
    const T Sy = sp.Sy;
    const T W2 = 1.0 - e2 * sphi * sphi;
    const T M = a * (1.0 - e2) / (W2 * sqrt_of(W2));
    const T dN = N * e2 * sphi * cphi / W2;
    const T dr = -2.0 * s2;
    const T Sx = ((p7 / 5040.0 * L + p5 / 1920.0) * L + p3 / 24.0) * L + 1.0;
    const T Sx_L = (3.0 * p7 / 5040.0 * L + 2.0 * p5 / 1920.0) * L + p3 / 24.0;
    const T p3r = (4.0 + 2.0 * eps) + 2.0 * eps * r;
    const T p5r = horner_of(d + kD5, 4, r);
    const T p7r = -59.0 + r * (120.0 + r * 270.0);
    const T Sx_r = ((p7r / 5040.0 * L + p5r / 1920.0) * L + p3r / 24.0) * L;
    j[0] = C * (Sx + 2.0 * L * Sx_L);
    j[1] = lam * (-k0 * M * sphi * Sx + C * Sx_r * dr);

    const T Sy_L = (3.0 * p8 / 80640.0 * L + 2.0 * p6 / 23040.0) * L + p4 / 192.0;
    const T p4r = horner_of(d + kD4, 2, r);
    const T p6r = horner_of(d + kD6, 5, r);
    const T p8r = 63.0 + r * (1680.0 + r * 1890.0);
    const T Sy_r = ((p8r / 80640.0 * L + p6r / 23040.0) * L + p4r / 192.0) * L;
    const T G_phi = k0 * (dN * s2 + 2.0 * N * r);
    j[2] = G * 2.0 * lam * (Sy + L * Sy_L);
    j[3] = k0 * M + L * (G_phi * Sy + G * Sy_r * dr);
}

void series_jacobian(const SeriesPoint& sp, const double* d, double** jac)
{
    double j[4];
    jacobian_of<double>(sp, d, j);
    jac[0][0] = j[0], jac[0][1] = j[1], jac[1][0] = j[2], jac[1][1] = j[3];
}

// The Jacobians of two points, in the two lanes of a register, into j0 and j1 (laid out as
// jacobian_of lays them).
void jacobian_pair(const SeriesPoint& a, const SeriesPoint& b, const double* d, double j0[4], double j1[4])
{
    const SeriesAt<Pair> sp{Pair{a.lam, b.lam}, Pair{a.sphi, b.sphi}, Pair{a.cphi, b.cphi}, Pair{a.N, b.N},
                            Pair{a.r, b.r},     Pair{a.s2, b.s2},     Pair{a.L, b.L},       Pair{a.p3, b.p3},
                            Pair{a.p5, b.p5},   Pair{a.p7, b.p7},     Pair{a.p4, b.p4},     Pair{a.p6, b.p6},
                            Pair{a.p8, b.p8},   Pair{a.C, b.C},       Pair{a.G, b.G},       Pair{a.Sy, b.Sy}};
    Pair j[4];
    jacobian_of<Pair>(sp, d, j);
    for (int k = 0; k < 4; ++k) j0[k] = j[k][0], j1[k] = j[k][1];
}

}  // namespace

extern "C" {

// The ellipsoidal forward series at point minus target, with jac set also its Jacobian.
// Shaped as the line search's function (target, ivals, dvals).
void qo_local_lamphi_to_xy(double point[], void* target_p, void* /*ivals*/, void* dvals_p,
                                  double residual[], double** jac)
{
    const double* d = static_cast<const double*>(dvals_p);
    const auto* target = static_cast<const double*>(target_p);
    if (!jac) return series_value<false>(point, target, d, residual, nullptr);
    SeriesPoint sp;
    series_value<true>(point, target, d, residual, &sp);
    series_jacobian(sp, d, jac);
}

static void gk_forward_sphere(const double* parm, int n, double* xy, const double* d)
{
    for (int i = 0; i < n; ++i) {
        double* p = xy + 2 * i;
        const double lam = qo_delta(p[0] - parm[2]);
        const double phi = off_pole(p[1]);
        double B = std::cos(phi) * std::sin(lam);
        if (qo_eq(B, B >= 0.0 ? 1.0 : -1.0)) B = B >= 0.0 ? kUnitGuard : -kUnitGuard;
        p[0] = d[1] * std::log((1.0 + B) / (1.0 - B));                   // 8-1
        p[1] = d[0] * (std::atan2(std::tan(phi), std::cos(lam)) - parm[6]);  // 8-3
    }
}

static void gk_inverse_sphere(const double* parm, int n, double* xy, const double* d)
{
    for (int i = 0; i < n; ++i) {
        double* p = xy + 2 * i;
        const double xs = p[0] / d[0];
        const double D = p[1] / d[0] + parm[6];
        const double ep = std::exp(xs), em = std::exp(-xs);
        double q = std::sin(D) / ((ep + em) / 2.0);
        q = q > 1.0 ? 1.0 : (q < -1.0 ? -1.0 : q);
        p[1] = std::asin(q);                                                 // 8-6
        p[0] = qo_delta(parm[2] + std::atan2((ep - em) / 2.0, std::cos(D)));  // 8-7
    }
}

// The footpoint latitude of the ellipsoidal inverse with its cosine, tangent and sine: the
// library calls of the start, taken apart from its arithmetic.
struct Footpoint {
    double phi1, c, t, sphi;
};

static Footpoint gk_footpoint(const double* d, double y)
{
    const double e2 = d[4], k0 = d[5];
    const double mu = y / (k0 * d[2]) + d[1];
    const double phi1 = (mu == 0.0 || std::fabs(mu) <= kMuZero) ? 0.0 : qo_mu_to_phi_wconst(d + kMuBlock, e2, mu);
    return Footpoint{phi1, std::cos(phi1), std::tan(phi1), std::sin(phi1)};
}

}  // extern "C"

namespace {

// Start of the ellipsoidal inverse at easting x from its footpoint (latitude phi1 with its
// cosine c, tangent t and sine sphi): the footpoint-latitude series, to D^8, into lam and phi.
// T is double for one point or Pair for two.
template <typename T>
inline void inverse_start_terms(const double* d, T x, T phi1, T c, T t, T sphi, T& lam, T& phi)
{
    const double e2 = d[4], a = d[3], k0 = d[5], eps = d[0];
    const T T2 = t * t, C = eps * c * c;
    const T W2 = 1.0 - e2 * sphi * sphi, W = sqrt_of(W2);
    const T W4 = W2 * W2, W6 = W4 * W2, W8 = W6 * W2, W10 = W8 * W2;
    const T D = x / (a * k0), D2 = D * D;
    const double one_e2 = 1.0 - e2;
    const T c2 = t * W4 / (2.0 * one_e2);
    const T c4 = t * W6 / (24.0 * one_e2) * (5.0 + 3.0 * T2 + C * (1.0 - 4.0 * C - 9.0 * T2));
    const T c6 = t * W8 / (720.0 * one_e2) *
                 (61.0 + 90.0 * T2 + 45.0 * T2 * T2 +
                  C * (46.0 - 3.0 * C + 100.0 * C * C + 88.0 * C * C * C +
                       T2 * (-252.0 - 66.0 * C + 84.0 * C * C - 192.0 * C * C * C + T2 * (-90.0 + 225.0 * C))));
    const T c8 = t * W10 / (40320.0 * one_e2) * (1385.0 + 3633.0 * T2 + 4095.0 * T2 * T2 + 1575.0 * T2 * T2 * T2);
    const T d1 = W / c;
    const T d3 = W2 * W / (6.0 * c) * (1.0 + 2.0 * T2 + C);
    const T d5 = W4 * W / (120.0 * c) *
                 (5.0 + 28.0 * T2 + 24.0 * T2 * T2 +
                  C * (6.0 - 3.0 * C - 4.0 * C * C + T2 * (8.0 + 4.0 * C + 24.0 * C * C)));
    const T d7 = W6 * W / (5040.0 * c) * (61.0 + 662.0 * T2 + 1320.0 * T2 * T2 + 720.0 * T2 * T2 * T2);
    phi = phi1 + D2 * (-c2 + D2 * (c4 + D2 * (-c6 + D2 * c8)));  // 8-17
    lam = D * (d1 + D2 * (-d3 + D2 * (d5 - D2 * d7)));          // 8-18
}

}  // namespace

extern "C" {

// The starts of two points (f0 at easting x0, f1 at x1) in the two lanes of a register.
static void gk_inverse_start_pair(const double* d, double x0, double x1, const Footpoint& f0, const Footpoint& f1,
                                  double start0[2], double start1[2])
{
    Pair lam, phi;
    inverse_start_terms<Pair>(d, Pair{x0, x1}, Pair{f0.phi1, f1.phi1}, Pair{f0.c, f1.c}, Pair{f0.t, f1.t},
                              Pair{f0.sphi, f1.sphi}, lam, phi);
    start0[0] = lam[0], start0[1] = phi[0];
    start1[0] = lam[1], start1[1] = phi[1];
}

// The start of one point from its footpoint f.
static void gk_inverse_start(const double* d, double x, const Footpoint& f, double start[2])
{
    inverse_start_terms<double>(d, x, f.phi1, f.c, f.t, f.sphi, start[0], start[1]);
}

static int qo_prj_gauss_kruger_fwd(const qo_spheroid_ae* sph, const double* parm, int n, double* xy,
                                   const int* ivals, const double* dvals)
{
    if (n < 1) return 0;
    qo_prj::CallConstants k(qo_prj_gauss_kruger_constants, sph, parm, ivals, dvals);
    if (!k.ok()) return 0;
    const double* d = k.dvals();
    if (qo_prj::is_sphere(sph->e2)) {
        gk_forward_sphere(parm, n, xy, d);
        return n;
    }
    // Blocks of points: the library's sines and cosines of each point first, then the series
    // arithmetic two points at a time in the two lanes of a register, so that the arithmetic
    // of neighbouring points overlaps rather than waiting behind the calls. Each point's
    // operations are those of the series at the point alone.
    constexpr int kBlock = 16;
    const double origin[2] = {0.0, 0.0};
    const bool series = mu_by_series(d);
    SeriesTrig trig[kBlock];
    double lam[kBlock];
    for (int start = 0; start < n; start += kBlock) {
        const int count = std::min(kBlock, n - start);
        double* block = xy + 2 * start;
        for (int j = 0; j < count; ++j) {
            lam[j] = qo_prj::reduce_half_turn(block[2 * j] - parm[2]);
            trig[j] = series_trig(block[2 * j + 1]);
        }
        int j = 0;
        for (; j + 1 < count; j += 2) series_pair(lam + j, trig + j, d, series, block + 2 * j, block + 2 * j + 2);
        if (j < count) series_from_trig<false>(lam[j], trig[j], origin, d, block + 2 * j, nullptr);
    }
    return n;
}

// Newton refinement of the series start against the target, evaluating the series once per
// pass and its Jacobian only at a point a step is taken from. It stops as soon as the residual is below what the series resolves at
// the target (one unit in the last place of the larger coordinate, at least 2^-52 m), or with
// one last step, unchecked, once the residual is below kSettle: Newton's error after a step is
// of the order of the residual squared over the radius of curvature, so from 0.1 mm the step
// lands within far less than a nanometre of the converged point (the series start is usually
// that close already, and then one evaluation is all). A step that does not lower the residual
// is halved (at most kHalvings times); when none does, or the step itself falls to 2^-50
// relative, the point reached stands. Steps are limited to 2.1 degrees times the larger of |p|
// and 2, as the line search of the shared refinement limits them.
// The series at a start minus the target (F), what the Jacobian reuses there (at) and the
// Jacobian itself: where the refinement begins.
struct StartValue {
    double F[2];
    SeriesPoint at;
    double jac[4];  // the Jacobian at the start, as jacobian_of lays it out
};

static void gk_refine(const double* d, const double target[2], const double start[2], const StartValue& first,
                      double result[2])
{
    constexpr int kMaxPasses = 200;
    constexpr int kHalvings = 30;
    constexpr double kSettle = 1e-4;                      // metres
    constexpr double kStepTol = 8.881784197001252e-16;    // 2^-50, relative
    constexpr double kMaxStepBase = 0.03665191429188092;  // 2.1 degrees in radians
    const double scale = std::max(std::fabs(target[0]), std::fabs(target[1]));
    const double resolution = std::max(ulp_above(scale), 2.220446049250313e-16);
    double p[2] = {start[0], start[1]};
    double F[2] = {first.F[0], first.F[1]}, j0[2], j1[2];
    double* jac[2] = {j0, j1};
    SeriesPoint at = first.at;
    result[0] = start[0];
    result[1] = start[1];
    if (std::isinf(F[0]) || std::isinf(F[1])) return;
    double size = std::max(std::fabs(F[0]), std::fabs(F[1]));
    const double max_step = kMaxStepBase * std::max(norm_or_below(p[0], p[1], 2.0), 2.0);
    const double half_step = 0.5 * max_step;
    for (int pass = 0; pass < kMaxPasses && !(size <= resolution); ++pass) {
        if (pass == 0) {
            j0[0] = first.jac[0], j0[1] = first.jac[1], j1[0] = first.jac[2], j1[1] = first.jac[3];
        } else {
            series_jacobian(at, d, jac);
        }
        // J s = -F by Cramer's rule.
        const double det = j0[0] * j1[1] - j0[1] * j1[0];
        double s[2] = {(-F[0] * j1[1] + F[1] * j0[1]) / det, (-F[1] * j0[0] + F[0] * j1[0]) / det};
        // A step within half the limit on both axes is shorter than the limit: its length is
        // only taken for a longer one, which the limit may cut.
        const bool short_step = std::fabs(s[0]) <= half_step && std::fabs(s[1]) <= half_step;
        const double length = short_step ? 0.0 : std::hypot(s[0], s[1]);
        if (short_step ? s[0] == 0.0 && s[1] == 0.0 : !(length > 0.0) || !std::isfinite(length)) break;
        if (size <= kSettle && (short_step || length <= max_step)) {
            p[0] += s[0];
            p[1] += s[1];
            break;
        }
        if (!short_step && length > max_step) s[0] *= max_step / length, s[1] *= max_step / length;
        double q[2], Fq[2];
        SeriesPoint at_q;
        bool better = false;
        for (int h = 0; h <= kHalvings && !better; ++h, s[0] *= 0.5, s[1] *= 0.5) {
            q[0] = p[0] + s[0];
            q[1] = p[1] + s[1];
            series_value<true>(q, target, d, Fq, &at_q);
            better = std::max(std::fabs(Fq[0]), std::fabs(Fq[1])) < size;
        }
        if (!better) break;
        const bool settled = std::max(std::fabs(q[0] - p[0]) / std::max(std::fabs(q[0]), 1.0),
                                      std::fabs(q[1] - p[1]) / std::max(std::fabs(q[1]), 1.0)) <= kStepTol;
        p[0] = q[0], p[1] = q[1];
        F[0] = Fq[0], F[1] = Fq[1];
        at = at_q;
        size = std::max(std::fabs(F[0]), std::fabs(F[1]));
        if (settled) break;
    }
    result[0] = p[0];
    result[1] = p[1];
}

static int qo_prj_gauss_kruger_inv(const qo_spheroid_ae* sph, const double* parm, int n, double* xy,
                                   const int* ivals, const double* dvals)
{
    if (n < 1) return 0;
    qo_prj::CallConstants k(qo_prj_gauss_kruger_constants, sph, parm, ivals, dvals);
    if (!k.ok()) return 0;
    const double* d = k.dvals();
    if (qo_prj::is_sphere(sph->e2)) {
        gk_inverse_sphere(parm, n, xy, d);
        return n;
    }
    // Blocks of points, as in the forward: the footpoints with their library calls first, then
    // the starts (two points at a time in the lanes of a register), then the sines and cosines
    // of the starts' latitudes, then the series at the starts and its Jacobians there (two at
    // a time), and only then each point's refinement from there. Each point's operations are
    // those of its inverse alone; a Jacobian taken at a start that needs no step goes unused.
    constexpr int kBlock = 16;
    Footpoint foot[kBlock];
    double start[kBlock][2];
    SeriesTrig trig[kBlock];
    StartValue value[kBlock];
    const bool series = mu_by_series(d);
    for (int first = 0; first < n; first += kBlock) {
        const int count = std::min(kBlock, n - first);
        double* block = xy + 2 * first;
        for (int j = 0; j < count; ++j) foot[j] = gk_footpoint(d, block[2 * j + 1]);
        int j = 0;
        for (; j + 1 < count; j += 2)
            gk_inverse_start_pair(d, block[2 * j], block[2 * j + 2], foot[j], foot[j + 1], start[j], start[j + 1]);
        if (j < count) gk_inverse_start(d, block[2 * j], foot[j], start[j]);
        for (j = 0; j < count; ++j) trig[j] = series_trig(start[j][1]);
        for (j = 0; j + 1 < count; j += 2) {
            const double lam[2] = {start[j][0], start[j + 1][0]};
            series_pair_keep(lam, trig + j, d, series, block + 2 * j, block + 2 * j + 2, value[j].F,
                             value[j + 1].F, &value[j].at, &value[j + 1].at);
        }
        if (j < count) series_from_trig<true>(start[j][0], trig[j], block + 2 * j, d, value[j].F, &value[j].at);
        for (j = 0; j + 1 < count; j += 2) jacobian_pair(value[j].at, value[j + 1].at, d, value[j].jac, value[j + 1].jac);
        if (j < count) jacobian_of<double>(value[j].at, d, value[j].jac);
        for (j = 0; j < count; ++j) {
            double* p = block + 2 * j;
            const double target[2] = {p[0], p[1]};
            double result[2];
            gk_refine(d, target, start[j], value[j], result);
            p[0] = qo_prj::reduce_half_turn(result[0] + parm[2]);
            p[1] = result[1];
        }
    }
    return n;
}

static int qo_prj_gauss_kruger_valid(qo_parameter** parms, const char* name, qo_errext* err)
{
    static constexpr qo_prj::SlotRule kRules[] = {
        {5, "Scale_Factor", false},
        {2, "Central_Meridian", true},
        {6, "Latitude_Of_Origin", false},
    };
    return qo_prj::check_slots(parms, name, err, kRules);
}

const qo_prj_vector qo_prj_gauss_kruger_vector = {
    43005, 0, "Gauss_Kruger", qo_prj_gauss_kruger_fwd, qo_prj_gauss_kruger_inv, qo_prj_gauss_kruger_constants,
    qo_prj_gauss_kruger_valid, nullptr, nullptr};

}  // extern "C"
