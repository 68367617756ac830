// Peirce_Quincuncial (code 43086, quillet only): C. S. Peirce's (1879) conformal projection of the
// whole sphere into a square. The stereographic plane of an aspect centre (a pole, a point on the
// equator or any other point) is mapped through the inverse of Jacobi's elliptic function cn with
// parameter m = 1/2; the Option parameter chooses between two orientations of the square. On an
// ellipsoid the projection is applied to the conformal sphere, scaled true at the centre latitude.
// Formulas: C. S. Peirce, "A quincuncial projection of the sphere", American Journal of Mathematics
// 2(4) (1879), pp. 394-396: w = cn^-1(zeta) with zeta = rho*exp(i*theta) the stereographic point in
// units of 2R (rho = tan(c/2), c the angular distance from the centre); L. P. Lee, "Conformal
// Projections Based on Elliptic Functions", Cartographica 13 (1976), monograph 16, for the
// oblique aspects; stereographic polar coordinates as in Snyder, "Map Projections: A Working
// Manual", USGS PP 1395 (1987), ch. 21. cn^-1 is found by Newton's method on cn(w) - zeta from
// F(acos zeta | 1/2), with d cn/dw = -sn*dn.
// Parameters: slot 0 False_Easting, 1 False_Northing (metres, applied by the drivers),
// 2 Central_Meridian (lambda0), 6 Latitude_Of_Origin (phi0, the aspect centre), radians;
// 5 Scale_Factor (k0); 15 Option (0: layout with the square's sides parallel to the axes,
// otherwise the layout turned by 45 degrees).
// Constants: ivals {3, N, s} (s the centre's hemisphere, -1 south, else +1); dvals: [0] K(1/2),
// [1] R*k0, [2] cos chi0, [3] sin chi0, [4] chi0; ellipsoid only [5..22] conformal-latitude block.
#ifndef QUILLET_MORVANE_REVISION

#include <cmath>
#include <cstring>

#include "crs/core/qo_constants.h"
#include "crs/core/qo_deflist_rows.h"
#include "crs/core/qo_memory.h"
#include "crs/core/qo_unicode.h"
#include "crs/math/qo_auxsphere.h"
#include "crs/math/qo_complex.h"
#include "crs/math/qo_elliptic.h"
#include "crs/math/qo_ellipsoid.h"
#include "crs/math/qo_tolerance.h"
#include "crs/math/qo_trig.h"
#include "crs/projections/prj_common.h"

namespace {

constexpr int kSphereCount = 5;
constexpr int kEllipsoidCount = 23;
constexpr int kBlock = 5;
constexpr double kM = 0.5;
constexpr double kSqrt2 = 1.4142135623730951;
constexpr double kInvSqrt2 = 0.7071067811865476;
constexpr double kQuarterPi = 0.7853981633974483;
constexpr double kEps51 = 4.440892098500626e-16;  // 2^-51

enum class Aspect { Polar, Equatorial, Oblique };

Aspect aspect_of(double phi0)
{
    if (phi0 == 0.0 || std::fabs(phi0) <= QO_EPS) return Aspect::Equatorial;
    if (qo_eq(phi0, QO_PI_2) || qo_eq(phi0, -QO_PI_2)) return Aspect::Polar;
    return Aspect::Oblique;
}

bool rotated_layout(const double* parm) { return std::trunc(parm[15] + 0.001) != 0.0; }

int qo_prj_peirce_quincuncial_constants(qo_constants* c, const qo_spheroid_ae* sph, const double* parm)
{
    if (!c) return -1;
    const double a = sph->a, e2 = sph->e2, phi0 = parm[6];
    const bool sphere = qo_prj::is_sphere(e2);
    const int count = sphere ? kSphereCount : kEllipsoidCount;
    int* iv = static_cast<int*>(qo_memalloc(3 * sizeof(int)));
    double* d = static_cast<double*>(qo_memalloc(count * sizeof(double)));
    if (!iv || !d) {
        qo_memdealloc(iv);
        qo_memdealloc(d);
        return -1;
    }
    std::memset(d, 0, count * sizeof(double));
    iv[0] = 3;
    iv[1] = count;
    iv[2] = phi0 < 0.0 ? -1 : 1;
    double r = a, chi0 = phi0;
    if (!sphere) {
        qo_chi_conformal_constants(d + kBlock, 0, e2);
        chi0 = qo_phi_to_chi_wconst(d + kBlock, e2, phi0);
        const double e = std::sqrt(e2);
        switch (aspect_of(phi0)) {
        case Aspect::Equatorial: r = a; break;
        case Aspect::Polar: r = a / std::sqrt(std::pow(1.0 + e, 1.0 + e) * std::pow(1.0 - e, 1.0 - e)); break;
        case Aspect::Oblique: r = a * std::cos(phi0) / (qo_w(e2, phi0) * std::cos(chi0)); break;
        }
    }
    d[0] = qo_elliptic1_complete(kM);
    d[1] = r * parm[5];
    d[2] = std::cos(chi0);
    d[3] = std::sin(chi0);
    d[4] = chi0;
    qo_constants_ivals_set(c, iv);
    qo_constants_dvals_set(c, d);
    return count;
}

// What a call reads.
struct Frame {
    Aspect aspect;
    bool rotated;
    double s;  // hemisphere of a polar centre
    double K, rk, c0, s0, chi0;
    double e2;
    const double* block;  // null on a sphere
};

Frame make_frame(const qo_spheroid_ae* sph, const double* parm, const double* d)
{
    Frame f{};
    f.aspect = aspect_of(parm[6]);
    f.rotated = rotated_layout(parm);
    f.s = parm[6] < 0.0 ? -1.0 : 1.0;
    f.K = d[0];
    f.rk = d[1];
    f.c0 = d[2];
    f.s0 = d[3];
    f.chi0 = d[4];
    f.e2 = sph->e2;
    f.block = qo_prj::is_sphere(sph->e2) ? nullptr : d + kBlock;
    return f;
}

// Polar direction theta and stereographic radius rho (units of 2R) of (lam, chi) about the centre.
void stereographic_polar(const Frame& f, double lam, double chi, double& theta, double& rho)
{
    const double turn = f.rotated ? kQuarterPi : 0.0;
    switch (f.aspect) {
    case Aspect::Polar:
        if (f.s > 0.0) {
            theta = qo_delta(QO_PI - lam - turn);
            rho = qo_tan_pid4_minus_phid2(1, 1, chi);
        } else {
            theta = f.rotated ? qo_delta(lam - turn) : lam;
            rho = qo_tan_pid4_plus_phid2(0, 1, chi);
        }
        return;
    case Aspect::Equatorial:
        theta = std::atan2(std::sin(lam) * std::cos(chi), std::sin(chi));
        rho = std::tan(0.5 * std::acos(std::cos(lam) * std::cos(chi)));
        break;
    case Aspect::Oblique: {
        theta = std::atan2(std::sin(lam) * std::cos(chi), f.c0 * std::sin(chi) - f.s0 * std::cos(chi) * std::cos(lam));
        const double h = std::sin((chi - f.chi0) / 2.0);
        const double sl = std::sin(lam / 2.0);
        const double c = 2.0 * std::asin(std::sqrt(h * h + f.c0 * std::cos(chi) * sl * sl));
        rho = std::tan(c / 2.0);
        break;
    }
    }
    if (f.rotated) theta = qo_delta(theta - kQuarterPi);
}

bool same(double p, double q) { return p == q || qo_eq_eps(p, q, kEps51); }

// w with cn(w | 1/2) = zeta, by Newton's method from F(acos zeta | 1/2).
qo_dcomplex inverse_cn(qo_dcomplex zeta)
{
    const qo_dcomplex amp = qo_dcomp_acos(zeta);
    qo_dcomplex w = qo_dcomp_elliptic1(amp.re, amp.im, kM);
    qo_dcomplex next = w;
    for (int step = 0; step < 25; ++step) {
        const qo_dcomplex r = qo_dcomp_sub(qo_dcomp_cn(w.re, w.im, kM), zeta);
        if (std::fabs(r.re) <= QO_EPS52 && std::fabs(r.im) <= QO_EPS52) return w;
        const qo_dcomplex deriv =
            qo_dcomp_mult(qo_dcomp_dn(w.re, w.im, kM), qo_dcomp_sn(w.re, w.im, kM));  // -d cn/dw
        next = qo_dcomp_add(w, qo_dcomp_div(r, deriv));
        if (same(next.re, w.re) && same(next.im, w.im)) return next;
        if (step < 24) w = next;
    }
    return {(w.re + next.re) / 2.0, (w.im + next.im) / 2.0};
}

int qo_prj_peirce_quincuncial_fwd(const qo_spheroid_ae* sph, const double* parm, int n, double* xy,
                                  const int* ivals, const double* dvals)
{
    if (n <= 0) return 0;
    qo_prj::CallConstants k(qo_prj_peirce_quincuncial_constants, sph, parm, ivals, dvals);
    if (!k.ok()) return 0;
    const Frame f = make_frame(sph, parm, k.dvals());
    for (int i = 0; i < n; ++i) {
        double* p = xy + 2 * i;
        const double lam = qo_delta(p[0] - parm[2]);
        const double chi = f.block ? qo_phi_to_chi_wconst(f.block, f.e2, p[1]) : p[1];
        double theta = 0.0, rho = 0.0;
        stereographic_polar(f, lam, chi, theta, rho);
        qo_dcomplex w;
        if (qo_double_is_infinity(rho)) {
            // The antipode of a polar centre: a corner of the square.
            const int t = static_cast<int>(std::floor(std::fabs(theta) / QO_PI_2));
            w.im = theta >= 0.0 ? -f.K : f.K;
            w.re = t == 0 ? 2.0 * f.K : 0.0;
        } else {
            w = inverse_cn({-rho * qo_cos(theta), rho * qo_sin(theta)});
        }
        const double u = w.re - f.K, v = w.im;
        if (f.rotated) {
            p[0] = (u - v) * f.rk;
            p[1] = (u + v) * f.rk;
        } else {
            p[0] = -kSqrt2 * v * f.rk;
            p[1] = kSqrt2 * u * f.rk;
        }
    }
    return n;
}

int qo_prj_peirce_quincuncial_inv(const qo_spheroid_ae* sph, const double* parm, int n, double* xy,
                                  const int* ivals, const double* dvals)
{
    if (n <= 0) return 0;
    qo_prj::CallConstants k(qo_prj_peirce_quincuncial_constants, sph, parm, ivals, dvals);
    if (!k.ok()) return 0;
    const Frame f = make_frame(sph, parm, k.dvals());
    for (int i = 0; i < n; ++i) {
        double* p = xy + 2 * i;
        const double X = p[0] / f.rk, Y = p[1] / f.rk;
        const qo_dcomplex w = f.rotated ? qo_dcomplex{f.K + (X + Y) / 2.0, (Y - X) / 2.0}
                                        : qo_dcomplex{f.K + Y * kInvSqrt2, -X * kInvSqrt2};
        const qo_dcomplex zeta = qo_dcomp_cn(w.re, w.im, kM);
        double theta = std::atan2(zeta.im, -zeta.re);
        const double rho = qo_dcomp_abs(zeta);
        const double c = 2.0 * std::atan(rho);
        double lam, chi;
        if (f.aspect == Aspect::Polar) {
            if (f.s > 0.0) lam = qo_delta(QO_PI - theta - (f.rotated ? kQuarterPi : 0.0));
            else lam = f.rotated ? qo_delta(theta + kQuarterPi) : theta;
            chi = f.s * (QO_PI_2 - 2.0 * std::atan(rho));
        } else {
            if (f.rotated) theta = qo_delta(theta + kQuarterPi);
            const double st = std::sin(theta), ct = std::cos(theta), sc = std::sin(c), cc = std::cos(c);
            if (f.aspect == Aspect::Equatorial) {
                lam = std::atan2(st * sc, cc);
                chi = std::asin(ct * sc);
            } else {
                lam = std::atan2(st * sc, f.c0 * cc - f.s0 * sc * ct);
                chi = std::asin(f.s0 * cc + f.c0 * sc * ct);
            }
        }
        p[0] = qo_delta(lam + parm[2]);
        p[1] = f.block ? qo_chi_to_phi_wconst(f.block, f.e2, chi) : chi;
    }
    return n;
}

int qo_prj_peirce_quincuncial_valid(qo_parameter** parms, const char* name, qo_errext* err)
{
    static constexpr qo_prj::SlotRule kRules[] = {{2, "Central_Meridian", true},
                                                  {5, "Scale_Factor", false},
                                                  {6, "Latitude_Of_Origin", true},
                                                  {15, "Option", false}};
    return qo_prj::check_slots(parms, name, err, kRules);
}

}  // namespace

extern "C" const qo_prj_vector qo_prj_peirce_quincuncial_vector = {
    43086, 0, "Peirce_Quincuncial", qo_prj_peirce_quincuncial_fwd, qo_prj_peirce_quincuncial_inv,
    qo_prj_peirce_quincuncial_constants, qo_prj_peirce_quincuncial_valid, nullptr, nullptr};

#endif  // QUILLET_MORVANE_REVISION
