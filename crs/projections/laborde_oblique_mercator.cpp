// Laborde Oblique Mercator (code 43063): the ellipsoid is mapped conformally onto a sphere, the
// sphere turned so that the centre lies on the equator of an oblique frame, an oblique Mercator
// taken there, and a complex cubic correction depending on the azimuth applied in the plane.
// Formulas: EPSG Guidance Note 7-2 (IOGP Publication 373-7-2), method 9813 "Laborde Oblique
// Mercator": B, C (here the exponential of EPSG's C, with the latitude factor taken through the
// conformal latitude chi), R, phi_s, L, P, U, V, W, d, H, G = (1 - cos 2az + i sin 2az) / 12;
// forward E = R Im(H + G H^3), N = R Re(H + G H^3); inverse by Newton's method on that cubic.
// Q and P below are the real and imaginary parts of G.
// Parameters (slot, unit): 5 Scale_Factor (k on the central line), 7 Azimuth (rad),
// 10 Longitude_Of_Center (rad), 11 Latitude_Of_Center (rad). False easting and northing
// (slots 0, 1) are added by the drivers.
#include <cmath>

#include "crs/core/qo_deflist_rows.h"
#include "crs/core/qo_unicode.h"
#include "crs/math/qo_auxsphere.h"
#include "crs/math/qo_complex.h"
#include "crs/math/qo_tolerance.h"
#include "crs/math/qo_trig.h"
#include "crs/projections/prj_common.h"

namespace {

enum Slot { kScale = 5, kAzimuth = 7, kLonC = 10, kPhiC = 11 };
enum Dval { kB = 0, kC = 1, kR = 2, kCosPhiS = 3, kSinPhiS = 4, kQ = 5, kP3 = 6, kQ3 = 7, kP = 8, kBlock = 9 };
constexpr int kSphereSize = 9;
constexpr int kEllipsoidSize = 27;  // the block takes 9..26
constexpr int kMaxNewton = 5000;

bool is_pole(double phi) { return qo_eq(phi, phi >= 0.0 ? QO_PI_2 : -QO_PI_2) != 0; }
bool near_zero(double v) { return v == 0.0 || std::fabs(v) <= QO_EPS; }

void set_nan(double* p)
{
    p[0] = qo_double_nan();
    p[1] = qo_double_nan();
}

// The conformal sphere of a centre off the poles (dvals 0 to 4).
void conformal_sphere(double a, double e2, double k, double phic, double* v, bool sphere)
{
    const double s = std::sin(phic), c2 = std::cos(phic) * std::cos(phic);
    const double b = std::sqrt(1.0 + e2 * c2 * c2 / (1.0 - e2));  // B
    const double sin_s = s / b;                                    // sin(phi_s)
    const double phis = std::asin(sin_s);
    const double chic = sphere ? phic : qo_phi_to_chi_wconst(&v[kBlock], e2, phic);
    v[kB] = b;
    v[kC] = std::tan(QO_PI / 4.0 + phis / 2.0) / std::pow(std::tan(QO_PI / 4.0 + chic / 2.0), b);  // exp(C)
    v[kR] = a * k * std::sqrt(1.0 - e2) / (1.0 - e2 * s * s);                                    // R
    v[kCosPhiS] = std::cos(phis);
    v[kSinPhiS] = sin_s;
}

// A centre at a pole (dvals 0 to 4); the block stays empty.
void polar_sphere(double a, double e2, double k, double phic, double* v)
{
    const double e = std::sqrt(e2);
    v[kB] = 1.0;
    v[kC] = phic > 0.0 ? std::pow((1.0 + e) / (1.0 - e), e / 2.0) : std::pow((1.0 - e) / (1.0 + e), e / 2.0);
    v[kR] = a * k / std::sqrt(1.0 - e2);
    v[kCosPhiS] = 0.0;
    v[kSinPhiS] = phic > 0.0 ? 1.0 : -1.0;
}

// The geodetic latitude of the conformal-sphere latitude whose sine is z.
double latitude_of(const double* dv, double e2, double z, bool conformal)
{
    if (qo_eq(z, 1.0) || qo_eq(z, -1.0)) return std::copysign(QO_PI_2, z);
    const double q = std::pow((1.0 + z) / ((1.0 - z) * dv[kC] * dv[kC]), 1.0 / dv[kB]);
    const double chi = std::asin(1.0 - 2.0 / (q + 1.0));
    return conformal ? qo_chi_to_phi_wconst(&dv[kBlock], e2, chi) : chi;
}

// Solves z = H + G H^3 for H by Newton's method, starting from z / (z + G z^3).
qo_dcomplex solve_cubic(qo_dcomplex z, qo_dcomplex g)
{
    if (near_zero(z.re) && near_zero(z.im)) return {0.0, 0.0};
    const qo_dcomplex one{1.0, 0.0}, two{2.0, 0.0}, three{3.0, 0.0};
    auto cube = [](qo_dcomplex h) { return qo_dcomp_mult(h, qo_dcomp_mult(h, h)); };
    qo_dcomplex h = qo_dcomp_div(z, qo_dcomp_add(z, qo_dcomp_mult(g, cube(z))));
    for (int i = 0; i < kMaxNewton; ++i) {
        const qo_dcomplex residual = qo_dcomp_sub(z, qo_dcomp_add(h, qo_dcomp_mult(g, cube(h))));
        if (near_zero(residual.re)) break;
        const qo_dcomplex num = qo_dcomp_add(z, qo_dcomp_mult(two, qo_dcomp_mult(g, cube(h))));
        const qo_dcomplex den = qo_dcomp_add(one, qo_dcomp_mult(three, qo_dcomp_mult(g, qo_dcomp_mult(h, h))));
        h = qo_dcomp_div(num, den);
    }
    return h;
}

}  // namespace

extern "C" {

static int qo_prj_laborde_constants(qo_constants* c, const qo_spheroid_ae* sph, const double* parm)
{
    const double a = sph->a, e2 = sph->e2, k = parm[kScale], phic = parm[kPhiC];
    const bool sphere = qo_prj::is_sphere(e2);
    double v[kEllipsoidSize] = {};
    if (is_pole(phic)) {
        polar_sphere(a, sphere ? 0.0 : e2, k, phic, v);
    } else {
        if (!sphere) qo_chi_conformal_constants(&v[kBlock], 0, e2);
        conformal_sphere(a, sphere ? 0.0 : e2, k, phic, v, sphere);
    }
    const double az = parm[kAzimuth];
    v[kQ] = std::sin(az) * std::sin(az) / 6.0;
    v[kP] = std::sin(az) * std::cos(az) / 6.0;
    v[kP3] = 3.0 * v[kP];
    v[kQ3] = 3.0 * v[kQ];
    return qo_prj::store_constants(c, v, sphere ? kSphereSize : kEllipsoidSize);
}

static int qo_prj_laborde_fwd(const qo_spheroid_ae* sph, const double* parm, int n, double* xy, const int* ivals,
                              const double* dvals)
{
    if (n <= 0) return 0;
    qo_prj::CallConstants k(qo_prj_laborde_constants, sph, parm, ivals, dvals);
    if (!k.ok()) return 0;
    const double* dv = k.dvals();
    const double e2 = sph->e2;
    const bool conformal = !qo_prj::is_sphere(e2) && !is_pole(parm[kPhiC]);
    const double cs = dv[kCosPhiS], ss = dv[kSinPhiS], r = dv[kR], q = dv[kQ], pp = dv[kP];
    for (int i = 0; i < n; ++i) {
        double* pt = xy + 2 * i;
        const double l = dv[kB] * qo_delta(pt[0] - parm[kLonC]);                        // L
        const double psi = conformal ? qo_phi_to_chi_wconst(&dv[kBlock], e2, pt[1]) : pt[1];
        double cos_p = 0.0, sin_p = psi >= 0.0 ? 1.0 : -1.0;
        if (!is_pole(psi)) {
            const double p = qo_prj::is_sphere(e2)
                                 ? pt[1]
                                 : 2.0 * std::atan(dv[kC] * std::pow(qo_tan_pid4_plus_phid2(1, 1, psi), dv[kB])) -
                                       QO_PI_2;  // P
            cos_p = std::cos(p);
            sin_p = std::sin(p);
        }
        const double u_ = cos_p * std::cos(l) * cs + sin_p * ss;  // U
        const double v_ = cos_p * std::cos(l) * ss - sin_p * cs;  // V
        const double w = cos_p * std::sin(l);                     // W
        if (near_zero(qo_zabs(u_, v_))) {
            set_nan(pt);  // a pole of the oblique frame
            continue;
        }
        const double v = std::atan2(-v_, u_);                      // Re H
        const double u = 0.5 * std::log((1.0 + w) / (1.0 - w));   // Im H
        pt[0] = r * (u + pp * v * v * v + dv[kQ3] * u * v * v - dv[kP3] * u * u * v - q * u * u * u);  // R Im(H + G H^3)
        pt[1] = r * (v + q * v * v * v - dv[kP3] * u * v * v - dv[kQ3] * u * u * v + pp * u * u * u);  // R Re(H + G H^3)
    }
    return n;
}

static int qo_prj_laborde_inv(const qo_spheroid_ae* sph, const double* parm, int n, double* xy, const int* ivals,
                              const double* dvals)
{
    if (n <= 0) return 0;
    qo_prj::CallConstants k(qo_prj_laborde_constants, sph, parm, ivals, dvals);
    if (!k.ok()) return 0;
    const double* dv = k.dvals();
    const double e2 = sph->e2;
    const bool conformal = !qo_prj::is_sphere(e2) && !is_pole(parm[kPhiC]);
    const double cs = dv[kCosPhiS], ss = dv[kSinPhiS], r = dv[kR];
    const qo_dcomplex g{dv[kQ], dv[kP]};
    for (int i = 0; i < n; ++i) {
        double* pt = xy + 2 * i;
        const qo_dcomplex h = solve_cubic({pt[1] / r, pt[0] / r}, g);
        const double sin_p = 1.0 - 2.0 / (std::exp(2.0 * h.im) + 1.0);  // tanh
        const double cos_p = std::sqrt(1.0 - sin_p * sin_p);
        const double x = cos_p * std::cos(h.re) * cs - cos_p * std::sin(h.re) * ss;
        const double z = cos_p * std::cos(h.re) * ss + cos_p * std::sin(h.re) * cs;
        const double y = sin_p;
        double l = 0.0, phi;
        if (near_zero(qo_zabs(x, y))) {
            phi = std::copysign(QO_PI_2, z);
        } else {
            l = std::atan2(y, x);
            phi = latitude_of(dv, e2, z, conformal);
        }
        pt[0] = qo_delta(l / dv[kB] + parm[kLonC]);
        pt[1] = phi;
    }
    return n;
}

static int qo_prj_laborde_valid(qo_parameter** parms, const char* name, qo_errext* err)
{
    static const qo_prj::SlotRule rules[] = {{kScale, "Scale_Factor", false},
                                             {kLonC, "Longitude_Of_Center", true},
                                             {kPhiC, "Latitude_Of_Center", true},
                                             {kAzimuth, "Azimuth", true}};
    return qo_prj::check_slots(parms, name, err, rules);
}

const qo_prj_vector qo_prj_laborde_vector = {
    43063, 0, "Laborde_Oblique_Mercator", qo_prj_laborde_fwd, qo_prj_laborde_inv, qo_prj_laborde_constants,
    qo_prj_laborde_valid, nullptr, nullptr,
};

}  // extern "C"
