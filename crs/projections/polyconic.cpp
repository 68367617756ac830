// Polyconic (code 43021): the American polyconic projection on the sphere and the ellipsoid,
// closed forward and an inverse by Newton's iteration for the latitude.
// Formulas: Snyder, "Map Projections: A Working Manual", USGS PP 1395 (1987), ch. 18:
// sphere eqs. (18-1) to (18-3), (18-9) to (18-10); ellipsoid eqs. (18-2), (18-4) to (18-6),
// (18-17) to (18-22). The meridian distance is M(phi) = A mu(phi), A the rectifying radius and
// mu the rectifying latitude; its derivative divided by a is c1 - c2 cos 2phi + c3 cos 4phi -
// c4 cos 6phi (eq. (18-20) with M' = dM/dphi / a).
// Parameters: slot 0 False_Easting, 1 False_Northing (metres, applied by the drivers),
// 2 Central_Meridian (lambda0), 6 Latitude_Of_Origin (phi0); radians.
// Constants: sphere 1 double {a phi0}; ellipsoid 24 doubles {M0, c1, c2, c3, c4, A,
// [6..23] rectifying-latitude block}.
#include <cmath>

#include "crs/core/qo_deflist_rows.h"
#include "crs/math/qo_auxsphere.h"
#include "crs/math/qo_ellipsoid.h"
#include "crs/math/qo_tolerance.h"
#include "crs/projections/prj_common.h"

namespace {

constexpr int kSphereCount = 1;
constexpr int kEllipsoidCount = 24;
constexpr int kBlock = 6;
enum { kM0 = 0, kC1, kC2, kC3, kC4, kRectR };
constexpr double kPoleGuard = 1.570796326794891;
constexpr int kMaxIterations = 500;
constexpr int kLooseFrom = 471;  // from this iteration on a looser end test also applies
constexpr double kLooseTolerance = 3e-8;

int qo_prj_polyconic_constants(qo_constants* c, const qo_spheroid_ae* sph, const double* parm)
{
    const double a = sph->a, e2 = sph->e2, phi0 = parm[6];
    double d[kEllipsoidCount] = {};
    if (qo_prj::is_sphere(e2)) {
        d[0] = a * phi0;
        return qo_prj::store_constants(c, d, kSphereCount);
    }
    const double e4 = e2 * e2, e6 = e4 * e2;
    qo_mu_rectifying_constants(d + kBlock, 0, e2);
    d[kRectR] = qo_rect_r(a, e2);
    d[kM0] = d[kRectR] * qo_phi_to_mu_wconst(d + kBlock, e2, phi0);
    d[kC1] = 1.0 - e2 / 4.0 - 3.0 * e4 / 64.0 - 5.0 * e6 / 256.0;  // (3-21) coefficients, differentiated
    d[kC2] = 3.0 * e2 / 4.0 + 3.0 * e4 / 16.0 + 45.0 * e6 / 512.0;
    d[kC3] = 15.0 * e4 / 64.0 + 45.0 * e6 / 256.0;
    d[kC4] = 35.0 * e6 / 512.0;
    return qo_prj::store_constants(c, d, kEllipsoidCount);
}

// The pole of phi's side when phi lies on it within the tolerance, else 0.
double pole_of(double phi)
{
    const double pole = phi >= 0.0 ? QO_PI_2 : -QO_PI_2;
    return qo_eq(phi, pole) ? pole : 0.0;
}

int qo_prj_polyconic_fwd(const qo_spheroid_ae* sph, const double* parm, int n, double* xy, const int* ivals,
                         const double* dvals)
{
    if (n <= 0) return 0;
    qo_prj::CallConstants k(qo_prj_polyconic_constants, sph, parm, ivals, dvals);
    if (!k.ok()) return 0;
    const double a = sph->a, e2 = sph->e2, lam0 = parm[2], phi0 = parm[6];
    const bool sphere = qo_prj::is_sphere(e2);
    const double* d = k.dvals();
    for (int i = 0; i < n; ++i) {
        double* p = xy + 2 * i;
        const double lam = qo_delta(p[0] - lam0), phi = p[1];
        if (const double pole = pole_of(phi); pole != 0.0) {
            p[0] = 0.0;
            p[1] = sphere ? (pole - phi0) * a : d[kRectR] * qo_phi_to_mu_wconst(d + kBlock, e2, pole) - d[kM0];
            continue;
        }
        if (qo_eq(phi, 0.0)) {
            p[0] = a * lam;                         // (18-2) on the equator
            p[1] = sphere ? -a * phi0 : -d[kM0];    // (18-3), (18-5)
            continue;
        }
        const double bigE = lam * std::sin(phi);    // (18-3)
        const double cot = 1.0 / std::tan(phi);
        if (sphere) {
            p[0] = a * std::sin(bigE) * cot;                                  // (18-1)
            p[1] = a * (phi - phi0 + (1.0 - std::cos(bigE)) * cot);          // (18-2)
        } else {
            const double bigN = qo_n(a, e2, phi);
            p[0] = bigN * std::sin(bigE) * cot;                                                    // (18-4)
            p[1] = d[kRectR] * qo_phi_to_mu_wconst(d + kBlock, e2, phi) - d[kM0] +
                   bigN * (1.0 - std::cos(bigE)) * cot;                                            // (18-5)
        }
    }
    return n;
}

// One Newton step for the latitude (18-9) on the sphere, (18-21) on the ellipsoid.
double newton_step(bool sphere, double e2, const double* d, double phi, double bigA, double bigB, double a)
{
    const double tn = std::tan(phi);
    if (sphere)
        return phi - (bigA * (phi * tn + 1.0) - phi - 0.5 * (phi * phi + bigB) * tn) / ((phi - bigA) / tn - 1.0);
    const double bigC = qo_w(e2, phi) * tn;                                           // (18-20)
    const double ma = d[kRectR] * qo_phi_to_mu_wconst(d + kBlock, e2, phi) / a;
    const double mp = d[kC1] - d[kC2] * std::cos(2.0 * phi) + d[kC3] * std::cos(4.0 * phi) -
                      d[kC4] * std::cos(6.0 * phi);
    const double s2 = std::sin(2.0 * phi);
    const double num = bigA * (bigC * ma + 1.0) - ma - 0.5 * (ma * ma + bigB) * bigC;
    const double den = e2 * s2 * (ma * ma + bigB - 2.0 * bigA * ma) / (4.0 * bigC) +
                       (bigA - ma) * (bigC * mp - 2.0 / s2) - mp;
    return phi - num / den;
}

// Reduces by whole turns, then folds into [-pi/2, pi/2] (at most twice).
double fold_latitude(double phi)
{
    phi = std::fmod(phi, QO_TWO_PI);
    for (int i = 0; i < 2 && std::fabs(phi) > QO_PI_2; ++i)
        phi = std::copysign(QO_PI, phi) - phi;
    return phi;
}

// Latitude of the point with the given A = T/a and B = X^2 + A^2; false when it does not settle.
bool solve_latitude(bool sphere, double e2, const double* d, double bigA, double bigB, double x2, double t,
                    double a, double* out)
{
    double phi = bigA / (1.0 + x2);
    for (int iter = 1; iter <= kMaxIterations; ++iter) {
        if (const double pole = pole_of(phi); pole != 0.0) phi = std::copysign(kPoleGuard, pole);
        const double next = fold_latitude(newton_step(sphere, e2, d, phi, bigA, bigB, a));
        if (qo_eq(phi, next) || (iter >= kLooseFrom && std::fabs(phi - next) <= kLooseTolerance)) {
            *out = next;
            return true;
        }
        phi = std::copysign(next, t);
    }
    return false;
}

// A longitude a rounding error beyond +-pi becomes +-pi.
double clamp_to_pi(double lam)
{
    if (std::fabs(lam) > QO_PI && qo_eq(std::fabs(lam), QO_PI)) return std::copysign(QO_PI, lam);
    return lam;
}

int qo_prj_polyconic_inv(const qo_spheroid_ae* sph, const double* parm, int n, double* xy, const int* ivals,
                         const double* dvals)
{
    if (n <= 0) return 0;
    qo_prj::CallConstants k(qo_prj_polyconic_constants, sph, parm, ivals, dvals);
    if (!k.ok()) return 0;
    const double a = sph->a, e2 = sph->e2, lam0 = parm[2];
    const bool sphere = qo_prj::is_sphere(e2);
    const double* d = k.dvals();
    for (int i = 0; i < n; ++i) {
        double* p = xy + 2 * i;
        const double x = p[0], y = p[1], bigX = x / a;
        const double t = y + d[kM0];  // sphere: y + a phi0
        if (qo_eq(t, 0.0)) {
            p[0] = qo_delta(lam0 + bigX);  // (18-8), (18-18)
            p[1] = 0.0;
            continue;
        }
        const double bigA = t / a, bigB = bigX * bigX + bigA * bigA;  // (18-9), (18-19)
        double phi;
        if (!solve_latitude(sphere, e2, d, bigA, bigB, bigX * bigX, t, a, &phi)) return 0;
        double lam = 0.0;
        if (pole_of(phi) == 0.0) {
            const double tn = std::tan(phi);
            if (sphere) {
                lam = std::atan2(bigX * tn, 1.0 - tn * (bigA - phi)) / std::sin(phi);  // (18-10)
                if (qo_eq(std::fabs(lam), QO_PI)) lam = std::copysign(QO_PI, x);
            } else {
                const double bigN = qo_n(a, e2, phi);
                const double m = d[kRectR] * qo_phi_to_mu_wconst(d + kBlock, e2, phi);
                lam = std::atan2(x * tn / bigN, 1.0 - tn * (y + d[kM0] - m) / bigN) / std::sin(phi);  // (18-22)
            }
            lam = clamp_to_pi(lam);
        }
        p[0] = qo_delta(lam + lam0);
        p[1] = phi;
    }
    return n;
}

int qo_prj_polyconic_valid(qo_parameter** parms, const char* name, qo_errext* err)
{
    static constexpr qo_prj::SlotRule kRules[] = {{2, "Central_Meridian", true}, {6, "Latitude_Of_Origin", false}};
    return qo_prj::check_slots(parms, name, err, kRules);
}

}  // namespace

extern "C" const qo_prj_vector qo_prj_polyconic_vector = {
    43021, 0, "Polyconic", qo_prj_polyconic_fwd, qo_prj_polyconic_inv, qo_prj_polyconic_constants,
    qo_prj_polyconic_valid, nullptr, nullptr};
