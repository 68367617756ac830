// Krovak oblique conformal conic (code 43039), with axis scales and a plane rotation so that one
// method gives the southing/westing grid and its east/north forms.
// Formulas: EPSG Guidance Note 7-2 (IOGP Publication 373-7-2), method 9819 "Krovak", with the
// latitude factor taken through the conformal latitude chi (tan(pi/4 + chi/2) equals EPSG's
// tan(pi/4 + phi/2) ((1 - e sin phi)/(1 + e sin phi))^(e/2)) and D from atan2 over the full circle.
// Symbols as in EPSG: B, t0 (EPSG's t0), n = sin(phi_p), U, V, T, D, theta; l = r0 tan^n(pi/4 +
// phi_p/2) with r0 = k A / tan(phi_p); Xp southing, Yp westing before the axis scales.
// Parameters (slot, unit): 3 Pseudo_Standard_Parallel_1 (phi_p, rad), 5 Scale_Factor (k),
// 7 Azimuth (alpha_c, rad), 10 Longitude_Of_Center (rad), 11 Latitude_Of_Center (rad),
// 12 X_Scale, 13 Y_Scale, 14 XY_Plane_Rotation (rad, counter-clockwise). False easting and
// northing (slots 0, 1) are added by the drivers after the rotation.
#include <cmath>

#include "crs/core/qo_deflist_rows.h"
#include "crs/core/qo_prj_parm_rules.h"
#include "crs/core/qo_unicode.h"
#include "crs/math/qo_auxsphere.h"
#include "crs/math/qo_complex.h"
#include "crs/math/qo_tolerance.h"
#include "crs/math/qo_trig.h"
#include "crs/projections/prj_common.h"

namespace {

enum Slot { kPhiP = 3, kScale = 5, kAlpha = 7, kLonC = 10, kPhiC = 11, kXScale = 12, kYScale = 13, kRot = 14 };
enum Dval { kCosR = 0, kSinR = 1, kCosA = 2, kSinA = 3, kN = 4, kL = 5, kB = 6, kT0 = 7, kMaxDlam = 8, kBlock = 9 };
constexpr int kSphereSize = 6;
constexpr int kEllipsoidSize = 27;  // the block takes 9..26

constexpr double kPoleClamp = 1.570796326794891;  // pi/2 less 25 ulp
constexpr double kDlamSlack = 1e-12;

bool is_pole(double phi) { return qo_eq(phi, phi >= 0.0 ? QO_PI_2 : -QO_PI_2) != 0; }
bool bad_pseudo_parallel(double phip) { return is_pole(phip) || phip == 0.0 || std::fabs(phip) <= QO_EPS; }

void set_nan(double* p)
{
    p[0] = qo_double_nan();
    p[1] = qo_double_nan();
}

// B, t0 and the block of the conformal sphere of the latitude of the centre.
void conformal_sphere(double e2, double phic, double* v)
{
    if (is_pole(phic)) {
        const double e = std::sqrt(e2);
        v[kB] = 1.0;
        v[kT0] = phic > 0.0 ? std::pow((1.0 + e) / (1.0 - e), e / 2.0) : std::pow((1.0 - e) / (1.0 + e), e / 2.0);
        v[kMaxDlam] = QO_PI;
        return;
    }
    const double c2 = std::cos(phic) * std::cos(phic);
    const double b = std::sqrt(1.0 + e2 * c2 * c2 / (1.0 - e2));  // B
    const double gamma0 = std::asin(std::sin(phic) / b);          // U0
    const double chic = qo_phi_to_chi_wconst(&v[kBlock], e2, phic);
    v[kB] = b;
    v[kT0] = std::tan(QO_PI / 4.0 + gamma0 / 2.0) / std::pow(std::tan(QO_PI / 4.0 + chic / 2.0), b);  // t0
    v[kMaxDlam] = QO_PI / b;
}

}  // namespace

extern "C" {

static int qo_prj_krovak_constants(qo_constants* c, const qo_spheroid_ae* sph, const double* parm)
{
    const double phip = parm[kPhiP];
    if (bad_pseudo_parallel(phip)) return -1;
    const double a = sph->a, e2 = sph->e2, phic = parm[kPhiC];
    const bool sphere = qo_prj::is_sphere(e2);
    double v[kEllipsoidSize] = {};
    const double r = qo_delta(parm[kRot]);
    const double n = std::sin(phip);  // n
    double alpha = qo_delta(parm[kAlpha]);
    if (n < 0.0) alpha = -alpha;
    v[kCosR] = std::cos(r);
    v[kSinR] = std::sin(r);
    v[kCosA] = std::cos(alpha);
    v[kSinA] = std::sin(alpha);
    v[kN] = n;
    const double s = std::sin(phic);
    const double big_a = sphere ? a : a * std::sqrt(1.0 - e2) / (1.0 - e2 * s * s);  // A
    v[kL] = parm[kScale] * big_a * std::cos(phip) / (n * std::pow(std::tan(QO_PI / 4.0 - phip / 2.0), n));
    if (!sphere) {
        qo_chi_conformal_constants(&v[kBlock], 0, e2);
        conformal_sphere(e2, phic, v);
    }
    return qo_prj::store_constants(c, v, sphere ? kSphereSize : kEllipsoidSize);
}

// Radius on the cone of the oblique latitude T (EPSG's r): 0 at the apex, finite at the far pole.
static double cone_radius(double t, double n, double l)
{
    if (is_pole(t)) {
        if ((t > 0.0) == (n > 0.0)) return 0.0;
        t = std::copysign(kPoleClamp, t);
    }
    return l * std::pow(qo_tan_pid4_minus_phid2(1, 1, t), n);
}

static int qo_prj_krovak_fwd(const qo_spheroid_ae* sph, const double* parm, int n, double* xy, const int* ivals,
                             const double* dvals)
{
    if (n <= 0) return 0;
    const double phip = parm[kPhiP];
    if (phip == 0.0 || std::fabs(phip) <= QO_EPS) return 0;
    qo_prj::CallConstants k(qo_prj_krovak_constants, sph, parm, ivals, dvals);
    if (!k.ok()) return 0;
    const double* dv = k.dvals();
    const double e2 = sph->e2;
    const bool sphere = qo_prj::is_sphere(e2);
    const double ca = dv[kCosA], sa = dv[kSinA], cone = dv[kN], l = dv[kL];
    const double xs = parm[kXScale], ys = parm[kYScale];
    int done = 0;
    for (int i = 0; i < n; ++i) {
        double* p = xy + 2 * i;
        const double dlam = qo_delta(p[0] - parm[kLonC]);
        double u = p[1], v = dlam;
        if (!sphere) {
            if (std::fabs(dlam) > dv[kMaxDlam] + kDlamSlack) {
                set_nan(p);
                continue;
            }
            const double chi = qo_phi_to_chi_wconst(&dv[kBlock], e2, p[1]);
            const double s = qo_tan_pid4_plus_phid2(1, 1, chi);
            u = 2.0 * (std::atan(dv[kT0] * std::pow(s, dv[kB])) - QO_PI / 4.0);  // U
            v = dv[kB] * dlam;                                                   // V
        }
        double t = std::asin(ca * std::sin(u) + sa * std::cos(u) * std::cos(v));            // T
        const double d = std::atan2(std::cos(u) * std::sin(v), ca * std::cos(u) * std::cos(v) - sa * std::sin(u));  // D
        if (t > QO_PI_2) t = QO_PI_2;
        if (t < -QO_PI_2) t = -QO_PI_2;
        const double rho = cone_radius(t, cone, l);  // r
        const double theta = cone * d;               // theta
        const double x = xs * rho * std::cos(theta);  // Xp
        const double y = -ys * rho * std::sin(theta);  // -Yp
        p[0] = x * dv[kCosR] - y * dv[kSinR];
        p[1] = x * dv[kSinR] + y * dv[kCosR];
        ++done;
    }
    return done;
}

static int qo_prj_krovak_inv(const qo_spheroid_ae* sph, const double* parm, int n, double* xy, const int* ivals,
                             const double* dvals)
{
    if (n <= 0) return 0;
    qo_prj::CallConstants k(qo_prj_krovak_constants, sph, parm, ivals, dvals);
    if (!k.ok()) return 0;
    const double* dv = k.dvals();
    const double e2 = sph->e2;
    const bool sphere = qo_prj::is_sphere(e2);
    const double ca = dv[kCosA], sa = dv[kSinA], cone = dv[kN], l = dv[kL];
    const double r = qo_delta(parm[kRot]);
    const bool rotated = std::fabs(r) > QO_EPS;
    int done = 0;
    for (int i = 0; i < n; ++i) {
        double* p = xy + 2 * i;
        double x = p[0], y = p[1];
        if (rotated) {
            x = dv[kCosR] * p[0] + dv[kSinR] * p[1];
            y = -dv[kSinR] * p[0] + dv[kCosR] * p[1];
        }
        const double bx = x / parm[kXScale], by = y / parm[kYScale];  // Xp and -Yp
        double theta, rho;
        if (cone > 0.0) {
            theta = std::atan2(-by, bx);
            rho = qo_zabs(bx, by);
        } else {
            theta = std::atan2(by, -bx);
            rho = cone < 0.0 ? -qo_zabs(bx, by) : qo_zabs(bx, by);
        }
        const double t = QO_PI_2 - 2.0 * std::atan(std::pow(rho / l, 1.0 / cone));  // T
        const double d = theta / cone;                                               // D
        const double sin_u = ca * std::sin(t) - sa * std::cos(t) * std::cos(d);
        const double v = std::atan2(std::cos(t) * std::sin(d), ca * std::cos(t) * std::cos(d) + sa * std::sin(t));
        double phi, dlam;
        if (sphere) {
            phi = std::asin(sin_u);
            dlam = v;
        } else {
            dlam = v / dv[kB];
            if (std::fabs(dlam) > dv[kMaxDlam] + kDlamSlack) {
                set_nan(p);
                continue;
            }
            if (qo_eq(sin_u, 1.0) || qo_eq(sin_u, -1.0)) {
                phi = std::copysign(QO_PI_2, sin_u);
            } else {
                const double q = std::pow((1.0 + sin_u) / ((1.0 - sin_u) * dv[kT0] * dv[kT0]), 1.0 / dv[kB]);
                phi = qo_chi_to_phi_wconst(&dv[kBlock], e2, std::asin(1.0 - 2.0 / (q + 1.0)));
            }
        }
        p[0] = qo_delta(dlam + parm[kLonC]);
        p[1] = phi;
        ++done;
    }
    return done;
}

static int qo_prj_krovak_valid(qo_parameter** parms, const char* name, qo_errext* err)
{
    static const qo_prj::SlotRule rules[] = {
        {kScale, "Scale_Factor", false},
        {kLonC, "Longitude_Of_Center", true},
        {kPhiC, "Latitude_Of_Center", true},
        {kPhiP, "Pseudo_Standard_Parallel_1", true},
        {kAlpha, "Azimuth", true},
        {kXScale, "X_Scale", false},
        {kYScale, "Y_Scale", false},
        {kRot, "XY_Plane_Rotation", false},
    };
    return qo_prj::check_slots(parms, name, err, rules);
}

const qo_prj_vector qo_prj_krovak_vector = {
    43039, 0, "Krovak", qo_prj_krovak_fwd, qo_prj_krovak_inv, qo_prj_krovak_constants, qo_prj_krovak_valid,
    nullptr, qo_prj_krovak_parm,
};

}  // extern "C"
