// Aitoff and Hammer family: "Aitoff" (43043), "Hammer_Aitoff" (43044), "Hammer_Ellipsoidal"
// (43071) and "Eckert_Greifendorff" (43073).
//
// Each takes a fraction W of the longitude, projects the hemisphere so obtained with an
// equatorial azimuthal projection and stretches x by 1/W. Sources: Snyder and Voxland, "An
// Album of Map Projections", USGS Professional Paper 1453 (1989), formulas of the Aitoff,
// Hammer and Eckert-Greifendorff (W = 1/4) projections; the azimuthal bases are in Snyder, "Map
// Projections: A Working Manual", USGS PP 1395 (1987): azimuthal equidistant (ch. 25; cos c
// 5-3, inverse 20-14, 20-15), Lambert azimuthal equal-area (24-2 to 24-4) and, on the
// ellipsoid, its oblique form on the authalic sphere with the factor D (3-11 to 3-13, 24-19 to
// 24-22). Any latitude of origin of the last two methods gives an oblique aspect by rotating
// the authalic sphere so that (lam0, beta0) becomes (0, 0) before the equatorial formulas.
//
// Symbols: lam0 central meridian, phi0 latitude of origin, beta authalic latitude, Rq authalic
// radius, D = cos(phi0) / w(phi0) / cos(beta0) * a / Rq, W the fraction, m = 1 / W.
//
// Parameters (slots of the parameter array):
//   0, 1  False_Easting, False_Northing   metres, applied by the drivers
//   2     Central_Meridian                radians, required
//   6     Latitude_Of_Origin              radians ("Hammer_Ellipsoidal", "Eckert_Greifendorff")
//
// Constants of "Hammer_Ellipsoidal" and "Eckert_Greifendorff": sphere n = 2 {cos phi0,
// sin phi0}; ellipsoid n = 22 {Rq, cos beta0, sin beta0, D, authalic block [4..21]}.
// "Aitoff" and "Hammer_Aitoff" always work on the sphere of radius a and have no constants.
#include <cmath>

#include "crs/math/qo_auxsphere.h"
#include "crs/math/qo_complex.h"
#include "crs/math/qo_ellipsoid.h"
#include "crs/math/qo_tolerance.h"
#include "crs/math/qo_trig.h"
#include "crs/core/qo_deflist_rows.h"
#include "crs/projections/prj_common.h"

namespace {

constexpr int kCentralMeridian = 2;
constexpr int kLatOrigin = 6;
constexpr int kBlock = 4;  // first index of the authalic block in the ellipsoid constants
constexpr int kEllipsoidCount = kBlock + QO_AUXSPHERE_CONSTANTS_COUNT;

const qo_prj::SlotRule kMeridianOnly[] = {{kCentralMeridian, "Central_Meridian", true}};
const qo_prj::SlotRule kMeridianAndOrigin[] = {{kCentralMeridian, "Central_Meridian", true},
                                               {kLatOrigin, "Latitude_Of_Origin", false}};

// ---- Aitoff ------------------------------------------------------------------------------

int qo_prj_aitoff_fwd(const qo_spheroid_ae* sph, const double* parm, int n, double* xy, const int*, const double*)
{
    if (n <= 0) return 0;
    const double a = sph->a;
    for (int i = 0; i < n; ++i) {
        double* p = xy + 2 * i;
        const double half = qo_delta(p[0] - parm[kCentralMeridian]) / 2, phi = p[1];
        const double alpha = std::acos(std::cos(half) * std::cos(phi));  // (5-3) for the half longitude
        const double f = qo_zero(alpha) ? 1.0 : alpha / std::sin(alpha);  // k' = c / sin c
        p[0] = 2 * a * f * std::cos(phi) * std::sin(half);                 // x, doubled
        p[1] = a * f * std::sin(phi);
    }
    return n;
}

int qo_prj_aitoff_inv(const qo_spheroid_ae* sph, const double* parm, int n, double* xy, const int*, const double*)
{
    if (n <= 0) return 0;
    const double a = sph->a;
    for (int i = 0; i < n; ++i) {
        double* p = xy + 2 * i;
        const double d = p[0] / 2, y = p[1];
        const double rho = std::sqrt(d * d + y * y);  // (20-18)
        const double q = rho * std::cos(rho / a);
        double dlam = 0.0, phi = 0.0;
        if (!qo_zero(q)) {
            const double s = std::sin(rho / a);
            dlam = 2 * std::atan2(d * s, q);  // (20-15) with phi0 = 0, doubled
            phi = std::asin(y * s / rho);     // (20-14) with phi0 = 0
        }
        p[0] = qo_delta(dlam + parm[kCentralMeridian]);
        p[1] = phi;
    }
    return n;
}

int qo_prj_aitoff_valid(qo_parameter** parms, const char* name, qo_errext* err)
{
    return qo_prj::check_slots(parms, name, err, kMeridianOnly);
}

// ---- Hammer_Aitoff -----------------------------------------------------------------------

int qo_prj_hammer_aitoff_fwd(const qo_spheroid_ae* sph, const double* parm, int n, double* xy, const int*,
                             const double*)
{
    if (n <= 0) return 0;
    const double a = sph->a;
    for (int i = 0; i < n; ++i) {
        double* p = xy + 2 * i;
        const double half = qo_delta(p[0] - parm[kCentralMeridian]) / 2, phi = p[1];
        const double k = std::sqrt(2 / (1 + std::cos(half) * std::cos(phi)));  // (24-2) for the half longitude
        p[0] = 2 * a * k * std::cos(phi) * std::sin(half);                      // (24-3), doubled
        p[1] = a * k * std::sin(phi);                                           // (24-4)
    }
    return n;
}

int qo_prj_hammer_aitoff_inv(const qo_spheroid_ae* sph, const double* parm, int n, double* xy, const int*,
                             const double*)
{
    if (n <= 0) return 0;
    const double a = sph->a;
    for (int i = 0; i < n; ++i) {
        double* p = xy + 2 * i;
        const double x = p[0], y = p[1];
        // NaN outside the boundary ellipse, through the square root; a point a rounding
        // beyond it (as coordinates written to a tenth of a millimetre put a point the
        // forward way set on the edge) reads as on it. The longitude is taken with atan2 of
        // z x and 2 (2 z^2 - 1) (z = sqrt(1 - (x/4)^2 - (y/2)^2) in units of a), which keeps
        // its digits by the edge, where the arcsine of x tan(phi) / 2y nears 1 and loses them.
        const double X = x / a, Y = y / a;
        double q = 1 - X * X / 16 - Y * Y / 4;
        if (q < 0 && q >= -qo_prj::kPoleLineSlack) q = 0;
        const double z = std::sqrt(q);
        const double phi = qo_prj::asin_rounded(z * Y);
        const double dlam = 2 * std::atan2(z * X, 2 * (2 * z * z - 1));
        p[0] = qo_delta(dlam + parm[kCentralMeridian]);
        p[1] = phi;
    }
    return n;
}

int qo_prj_hammer_aitoff_valid(qo_parameter** parms, const char* name, qo_errext* err)
{
    return qo_prj::check_slots(parms, name, err, kMeridianOnly);
}

// ---- Hammer_Ellipsoidal and Eckert_Greifendorff: one algorithm with the fraction W ----------

enum class Aspect { equatorial, north, south, oblique };

Aspect aspect_of(double phi0)
{
    if (qo_zero(phi0)) return Aspect::equatorial;
    if (qo_eq(phi0, QO_PI_2)) return Aspect::north;
    if (qo_eq(phi0, -QO_PI_2)) return Aspect::south;
    return Aspect::oblique;
}

int hammer_constants(qo_constants* c, const qo_spheroid_ae* sph, const double* parm)
{
    const double a = sph->a, e2 = sph->e2, phi0 = parm[kLatOrigin];
    double v[kEllipsoidCount] = {};
    if (qo_prj::is_sphere(e2)) {
        v[0] = qo_cos(phi0);
        v[1] = qo_sin(phi0);
        return qo_prj::store_constants(c, v, 2);
    }
    double* block = v + kBlock;
    qo_beta_authalic_constants(block, 0, e2);
    const double rq = qo_auth_r(a, e2);                          // (3-13)
    const double beta0 = qo_phi_to_beta_wconst(block, e2, phi0);  // (3-11)
    v[0] = rq;
    v[1] = qo_cos(beta0);
    v[2] = qo_sin(beta0);
    const bool polar = qo_eq(std::fabs(phi0), QO_PI_2);
    v[3] = polar ? 1.0 : (std::cos(phi0) / qo_w(e2, phi0) / std::cos(beta0)) * (a / rq);  // (24-20), (14-15)
    return qo_prj::store_constants(c, v, kEllipsoidCount);
}

// Working sphere of one call: radius, scale factor D and the rotation to the origin.
struct Frame {
    double r, d, cos_b0, sin_b0;
    const double* block;  // null on a sphere
    Aspect aspect;
};

Frame frame_of(const qo_spheroid_ae* sph, const double* parm, const double* dv)
{
    const Aspect aspect = aspect_of(parm[kLatOrigin]);
    if (qo_prj::is_sphere(sph->e2)) return {sph->a, 1.0, dv[0], dv[1], nullptr, aspect};
    return {dv[0], dv[3], dv[1], dv[2], dv + kBlock, aspect};
}

// Rotates (lam, beta) so that the origin of the aspect becomes (0, 0).
void rotate_to_origin(const Frame& f, double& lam, double& beta)
{
    if (f.aspect == Aspect::equatorial) return;
    const double cb = qo_cos(beta), sb = qo_sin(beta), cl = qo_cos(lam), sl = qo_sin(lam);
    double e, g;
    switch (f.aspect) {
    case Aspect::north: e = sb, g = -cl * cb; break;
    case Aspect::south: e = -sb, g = cl * cb; break;
    default:
        e = cl * f.cos_b0 * cb + f.sin_b0 * sb;
        g = -cl * cb * f.sin_b0 + f.cos_b0 * sb;
        break;
    }
    lam = std::atan2(cb * sl, e);
    beta = std::atan2(g, qo_zabs(e, cb * sl));
}

// The reverse rotation; s is the sine of beta as the inverse computed it.
void rotate_from_origin(const Frame& f, double& lam, double& beta, double s)
{
    if (f.aspect == Aspect::equatorial) return;
    const double cb = qo_cos(beta), cl = qo_cos(lam), sl = qo_sin(lam);
    double e, g;
    switch (f.aspect) {
    case Aspect::north: e = -s, g = cb * cl; break;
    case Aspect::south: e = s, g = -cl * cb; break;
    default:
        e = cl * f.cos_b0 * cb - f.sin_b0 * s;
        g = cl * f.sin_b0 * cb + f.cos_b0 * s;
        break;
    }
    lam = std::atan2(cb * sl, e);
    beta = std::atan2(g, qo_zabs(e, cb * sl));
}

int hammer_fwd(double w, qo_prj_const_rtn constfunc, const qo_spheroid_ae* sph, const double* parm, int n,
               double* xy, const int* ivals, const double* dvals)
{
    if (n <= 0) return 0;
    qo_prj::CallConstants k(constfunc, sph, parm, ivals, dvals);
    if (!k.ok()) return 0;
    const Frame f = frame_of(sph, parm, k.dvals());
    const double m = 1 / w;
    for (int i = 0; i < n; ++i) {
        double* p = xy + 2 * i;
        double lam = qo_delta(p[0] - parm[kCentralMeridian]);
        double beta = f.block ? qo_phi_to_beta_wconst(f.block, sph->e2, p[1]) : p[1];  // (3-11)
        rotate_to_origin(f, lam, beta);
        const double kk = std::sqrt(2 / (1 + qo_cos(beta) * qo_cos(w * lam)));  // (24-19) of the fraction
        p[0] = m * f.r * f.d * kk * qo_cos(beta) * qo_sin(w * lam);           // (24-21), stretched by m
        p[1] = f.r * kk * qo_sin(beta) / f.d;                                 // (24-22)
    }
    return n;
}

int hammer_inv(double w, qo_prj_const_rtn constfunc, const qo_spheroid_ae* sph, const double* parm, int n,
               double* xy, const int* ivals, const double* dvals)
{
    if (n <= 0) return 0;
    qo_prj::CallConstants k(constfunc, sph, parm, ivals, dvals);
    if (!k.ok()) return 0;
    const Frame f = frame_of(sph, parm, k.dvals());
    const bool half = w == 0.5;
    const double m = 1 / w;
    for (int i = 0; i < n; ++i) {
        double* p = xy + 2 * i;
        const double X = p[0] / (f.r * f.d), Y = p[1] * f.d / f.r;
        // NaN outside the boundary ellipse, through the square root.
        const double s = half ? Y * 0.25 * std::sqrt(16 - 4 * Y * Y - X * X)
                              : Y * 0.125 * std::sqrt(64 - 16 * Y * Y - X * X);
        double beta = qo_prj::asin_rounded(s);
        const double cb = qo_cos(beta);
        double lam;
        if (qo_zero(Y))
            lam = 2 * m * std::asin(X / (2 * m));
        else if (qo_eq(std::fabs(beta), QO_PI_2))
            lam = 0.0;
        else
            lam = m * qo_prj::asin_rounded((X / (m * Y)) * s / cb);
        rotate_from_origin(f, lam, beta, s);
        p[0] = qo_delta(lam + parm[kCentralMeridian]);
        p[1] = f.block ? qo_beta_to_phi_wconst(f.block, sph->e2, beta) : beta;
    }
    return n;
}

constexpr double kHammerW = 0.5;
constexpr double kGreifendorffW = 0.25;

int qo_prj_hammer_ellipsoidal_constants(qo_constants* c, const qo_spheroid_ae* sph, const double* parm)
{
    return hammer_constants(c, sph, parm);
}

int qo_prj_hammer_ellipsoidal_fwd(const qo_spheroid_ae* sph, const double* parm, int n, double* xy,
                                  const int* ivals, const double* dvals)
{
    return hammer_fwd(kHammerW, qo_prj_hammer_ellipsoidal_constants, sph, parm, n, xy, ivals, dvals);
}

int qo_prj_hammer_ellipsoidal_inv(const qo_spheroid_ae* sph, const double* parm, int n, double* xy,
                                  const int* ivals, const double* dvals)
{
    return hammer_inv(kHammerW, qo_prj_hammer_ellipsoidal_constants, sph, parm, n, xy, ivals, dvals);
}

int qo_prj_hammer_ellipsoidal_valid(qo_parameter** parms, const char* name, qo_errext* err)
{
    return qo_prj::check_slots(parms, name, err, kMeridianAndOrigin);
}

int qo_prj_eckert_greifendorff_constants(qo_constants* c, const qo_spheroid_ae* sph, const double* parm)
{
    return hammer_constants(c, sph, parm);
}

int qo_prj_eckert_greifendorff_fwd(const qo_spheroid_ae* sph, const double* parm, int n, double* xy,
                                   const int* ivals, const double* dvals)
{
    return hammer_fwd(kGreifendorffW, qo_prj_eckert_greifendorff_constants, sph, parm, n, xy, ivals, dvals);
}

int qo_prj_eckert_greifendorff_inv(const qo_spheroid_ae* sph, const double* parm, int n, double* xy,
                                   const int* ivals, const double* dvals)
{
    return hammer_inv(kGreifendorffW, qo_prj_eckert_greifendorff_constants, sph, parm, n, xy, ivals, dvals);
}

int qo_prj_eckert_greifendorff_valid(qo_parameter** parms, const char* name, qo_errext* err)
{
    return qo_prj::check_slots(parms, name, err, kMeridianAndOrigin);
}

}  // namespace

extern "C" {
const qo_prj_vector qo_prj_aitoff_vector = {
    43043, 0, "Aitoff", qo_prj_aitoff_fwd, qo_prj_aitoff_inv, nullptr, qo_prj_aitoff_valid, nullptr, nullptr};

const qo_prj_vector qo_prj_hammer_aitoff_vector = {
    43044,   0, "Hammer_Aitoff", qo_prj_hammer_aitoff_fwd, qo_prj_hammer_aitoff_inv, nullptr, qo_prj_hammer_aitoff_valid,
    nullptr, nullptr};

const qo_prj_vector qo_prj_hammer_ellipsoidal_vector = {43071,
                                                        0,
                                                        "Hammer_Ellipsoidal",
                                                        qo_prj_hammer_ellipsoidal_fwd,
                                                        qo_prj_hammer_ellipsoidal_inv,
                                                        qo_prj_hammer_ellipsoidal_constants,
                                                        qo_prj_hammer_ellipsoidal_valid,
                                                        nullptr,
                                                        nullptr};

const qo_prj_vector qo_prj_eckert_greifendorff_vector = {43073,
                                                         0,
                                                         "Eckert_Greifendorff",
                                                         qo_prj_eckert_greifendorff_fwd,
                                                         qo_prj_eckert_greifendorff_inv,
                                                         qo_prj_eckert_greifendorff_constants,
                                                         qo_prj_eckert_greifendorff_valid,
                                                         nullptr,
                                                         nullptr};
}
