// Lambert Azimuthal Equal Area (code 43033) in its polar, equatorial and oblique aspects on the
// sphere and the ellipsoid, and its auxiliary-sphere form (code 43133), which runs the spherical
// formulas on a sphere chosen by Auxiliary_Sphere_Type.
// Formulas: Snyder, "Map Projections: A Working Manual", USGS PP 1395 (1987), pp. 182-190:
// sphere forward eqs. (24-2) to (24-6) with (22-4), (22-5); sphere inverse (24-16), (20-14),
// (20-15); ellipsoid eqs. (24-11) to (24-30); and EPSG Guidance Note 7-2, method 9820, whose
// symbols (Rq, beta, B, D, rho, C) the ellipsoid code follows.
// Symbols: Rq authalic radius (Snyder's Rq), beta authalic latitude, g = m0 / cos beta0, and
// D = (a / Rq) g (Snyder's D, EPSG's D).
// Parameters (slot, unit): 2 Central_Meridian (rad), 6 Latitude_Of_Origin (rad); for the
// auxiliary-sphere form also 12 Auxiliary_Sphere_Type (0 semi-major radius, 1 semi-minor, 2
// authalic radius, 3 authalic sphere with authalic latitudes, any other value semi-major).
// False easting and northing (slots 0, 1) are added by the drivers.
#include <algorithm>
#include <cmath>

#include "crs/core/qo_deflist_rows.h"
#include "crs/core/qo_unicode.h"
#include "crs/math/qo_auxsphere.h"
#include "crs/math/qo_complex.h"
#include "crs/math/qo_ellipsoid.h"
#include "crs/math/qo_tolerance.h"
#include "crs/projections/prj_common.h"

namespace {

// Projects arrays of longitude and latitude pairs to plane coordinates and back in place, with
// area preserved. A constants function first turns the spheroid and parameters into a small array;
// the forward and inverse loops fetch that array, pick one of four aspects from the latitude of
// origin, and hand each point to a spherical or an ellipsoidal helper. The ellipsoidal helpers
// work in authalic latitude, so the loops convert before the forward helper and after the inverse
// one. The auxiliary-sphere entry points build a substitute sphere and parameter copy, then run
// the same loops on them. Constants and loops must agree on the array layout, which depends on
// whether the spheroid is a sphere.
enum Slot { kLon0 = 2, kPhi0 = 6, kAuxType = 12 };

// Sphere layout (also the auxiliary sphere's, for a sphere of radius R).
enum SphereDval { kTwoA = 0, kCosPhi0 = 1, kSinPhi0 = 2, kAuxBlock = 3 };
// Ellipsoid layout.
enum EllDval { kRq = 0, kTwoRq = 1, kRq2A = 2, kARq = 3, kCosB0 = 4, kSinB0 = 5, kG = 6, kD = 7, kBlock = 8 };
constexpr int kSphereSize = 3;
// The authalic block is 18 values long in both layouts: 8 + 18 = 26 here and 3 + 18 = 21 for the
// auxiliary sphere. Moving a block's start means changing the matching size too.
constexpr int kEllipsoidSize = 26;  // the block takes 8..25
constexpr int kAuxAuthalicSize = 21;  // the block takes 3..20

// The polar aspects need only a radius from the constants, and the equatorial one drops the terms
// in the sine of the origin latitude. Just the oblique aspect uses the stored sine and cosine.
enum class Aspect { kNorth, kSouth, kEquator, kOblique };

// Constants and point loops both classify the same latitude of origin through this function, so
// the branch taken matches the values stored for it. An origin within QO_EPS of zero is treated as
// lying exactly on the equator.
Aspect aspect_of(double phi0)
{
    if (qo_eq(phi0, QO_PI_2)) return Aspect::kNorth;
    if (qo_eq(phi0, -QO_PI_2)) return Aspect::kSouth;
    if (phi0 == 0.0 || std::fabs(phi0) <= QO_EPS) return Aspect::kEquator;
    return Aspect::kOblique;
}

// The denominator is 1 + cos c, with c the angular distance from the centre. It is 2 at the
// centre, where k = 1, and 1 at 90 degrees, where k = 1.414; it falls to 0 at the antipode, where
// k would be infinite.
bool degenerate(double den) { return std::fabs(den) <= QO_EPS; }

// Marks both coordinates, so a point without an image cannot be mistaken for a half-converted one.
void set_nan(double* p)
{
    p[0] = qo_double_nan();
    p[1] = qo_double_nan();
}

// Spherical forward of one point; false when the point is the antipode of the centre.
bool sphere_fwd(Aspect asp, double two_a, double cos0, double sin0, double dlam, double phi, double* out)
{
    // The constants hold 2R because the polar formulas and the inverse use the diameter; the other
    // two aspects need R itself.
    const double a = two_a / 2.0;
    switch (asp) {
        case Aspect::kNorth: {
            // The radius 2R sin(pi/4 - phi/2) is 0 at the north pole, 1.414 R at the equator and
            // 2R at the south pole. It stays finite at the antipode, so this aspect has no failure
            // case: the south pole spreads over the outer circle by longitude.
            const double s = std::sin(QO_PI / 4.0 - phi / 2.0);  // (24-3), (24-4)
            out[0] = two_a * s * std::sin(dlam);
            out[1] = -two_a * s * std::cos(dlam);
            return true;
        }
        case Aspect::kSouth: {
            // Equals sin(pi/4 + phi/2), the mirror of the northern radius: 0 at the south pole and
            // 2R at the north pole. The sign of y flips as well, and the inverse relies on that.
            const double c = std::cos(QO_PI / 4.0 - phi / 2.0);  // (24-5), (24-6)
            out[0] = two_a * c * std::sin(dlam);
            out[1] = two_a * c * std::cos(dlam);
            return true;
        }
        case Aspect::kEquator: {
            const double den = 1.0 + std::cos(phi) * std::cos(dlam);
            if (degenerate(den)) return false;
            const double k = std::sqrt(2.0 / den);  // (24-2) with phi1 = 0
            out[0] = a * k * std::cos(phi) * std::sin(dlam);
            out[1] = a * k * std::sin(phi);
            return true;
        }
        case Aspect::kOblique: {
            const double den = 1.0 + sin0 * std::sin(phi) + cos0 * std::cos(phi) * std::cos(dlam);
            if (degenerate(den)) return false;
            const double k = std::sqrt(2.0 / den);                                       // (24-2)
            out[0] = a * k * std::cos(phi) * std::sin(dlam);                              // (22-4)
            out[1] = a * k * (cos0 * std::sin(phi) - sin0 * std::cos(phi) * std::cos(dlam));  // (22-5)
            return true;
        }
    }
    return false;
}

// Ellipsoidal forward of one point in authalic latitude beta.
bool ellipsoid_fwd(Aspect asp, const double* dv, double dlam, double beta, double* out)
{
    const double two_rq = dv[kTwoRq];
    switch (asp) {
        case Aspect::kNorth: {
            // Same shape as the spherical polar case, with the authalic radius and latitude in
            // place of R and phi. No further axis scaling is needed here, so kG and kD are not
            // read.
            const double s = two_rq * std::sin(QO_PI / 4.0 - beta / 2.0);  // EPSG rho, north pole
            out[0] = s * std::sin(dlam);
            out[1] = -s * std::cos(dlam);
            return true;
        }
        case Aspect::kSouth: {
            const double c = two_rq * std::cos(QO_PI / 4.0 - beta / 2.0);
            out[0] = c * std::sin(dlam);
            out[1] = c * std::cos(dlam);
            return true;
        }
        case Aspect::kEquator: {
            const double den = 1.0 + std::cos(beta) * std::cos(dlam);
            if (degenerate(den)) return false;
            const double k = std::sqrt(2.0 / den);  // EPSG B / Rq, equator
            // The product Rq * (a / Rq) is just a, so x is scaled by a and y by Rq^2 / a. The two
            // scales multiply to Rq^2, which keeps areas equal to those on the authalic sphere.
            out[0] = dv[kRq] * dv[kARq] * k * std::cos(beta) * std::sin(dlam);
            out[1] = dv[kRq2A] * k * std::sin(beta);
            return true;
        }
        case Aspect::kOblique: {
            const double cb0 = dv[kCosB0], sb0 = dv[kSinB0], g = dv[kG];
            const double den = 1.0 + sb0 * std::sin(beta) + cb0 * std::cos(beta) * std::cos(dlam);
            if (degenerate(den)) return false;
            const double k = std::sqrt(2.0 / den);  // EPSG B / Rq
            // As on the equator, but g stretches x and shrinks y by the same factor: (a g) * (Rq^2
            // / (a g)) = Rq^2. With g = 1 and beta0 = 0 this reduces to the equatorial formulas.
            const double a = dv[kRq] * dv[kARq];
            out[0] = k * a * g * std::cos(beta) * std::sin(dlam);  // EPSG E = (B D) cos(beta) sin(dlam)
            out[1] = k * (dv[kRq2A] / g) * (cb0 * std::sin(beta) - sb0 * std::cos(beta) * std::cos(dlam));  // EPSG N
            return true;
        }
    }
    return false;
}

// Spherical inverse of one point off the centre: latitude and longitude difference.
void sphere_inv(Aspect asp, double two_a, double cos0, double sin0, double x, double y, double rho, double* out)
{
    // Inverts rho = 2R sin(c / 2): for rho = 1.414 R the arcsine is 45 degrees and c is 90
    // degrees. The clamp gives points outside the disc of radius 2R the value c = pi instead of a
    // NaN.
    const double c = 2.0 * std::asin(std::min(1.0, rho / two_a));  // (24-16)
    const double sc = std::sin(c), cc = std::cos(c);
    switch (asp) {
        case Aspect::kNorth:
            out[1] = std::asin(cc);
            // The minus sign undoes the one the northern forward puts on y; the southern case has
            // none.
            out[0] = std::atan2(x, -y);
            break;
        case Aspect::kSouth:
            out[1] = std::asin(-cc);
            out[0] = std::atan2(x, y);
            break;
        case Aspect::kEquator:
            out[1] = qo_prj::asin_rounded(y * sc / rho);
            // Both arguments are multiplied by rho to avoid a division. As rho is positive here,
            // the quadrant is unchanged.
            out[0] = std::atan2(x * sc, rho * cc);
            break;
        case Aspect::kOblique:
            out[1] = qo_prj::asin_rounded(cc * sin0 + y * sc * cos0 / rho);  // (20-14)
            out[0] = std::atan2(x * sc, rho * cos0 * cc - y * sin0 * sc);      // (20-15)
            break;
    }
}

// Ellipsoidal inverse of one point off the centre: authalic latitude and longitude difference.
void ellipsoid_inv(Aspect asp, const double* dv, double x, double y, double rho, double* out)
{
    const double rq = dv[kRq];
    switch (asp) {
        case Aspect::kNorth:
        case Aspect::kSouth: {
            // The forward radius gives rho^2 = 2 Rq^2 (1 - sin beta), so this is 1 - sin beta. For
            // rho = 1.414 Rq it is 1 and beta is 0. The limit of 2 keeps the arcsine argument at
            // or above -1 for points outside the disc.
            const double q = std::min(2.0, (rho / rq) * (rho / rq) / 2.0);  // q / qp
            const double beta = std::asin(1.0 - q);
            // Found as if for the north pole; the south aspect is its mirror image, so only the
            // sign changes.
            out[1] = asp == Aspect::kNorth ? beta : -beta;
            out[0] = asp == Aspect::kNorth ? std::atan2(x, -y) : std::atan2(x, y);
            return;
        }
        case Aspect::kEquator: {
            const double d = dv[kARq];
            // Dividing x by d and multiplying y by d removes the axis scaling of the forward,
            // leaving coordinates on a sphere of radius Rq. The spherical inverse then applies to
            // them, with r as its radius.
            const double r = qo_zabs(x / d, d * y);  // EPSG rho
            const double c = 2.0 * std::asin(std::min(1.0, r / (2.0 * rq)));  // EPSG C
            out[1] = qo_prj::asin_rounded(d * y * std::sin(c) / r);  // beta'
            out[0] = std::atan2(x * std::sin(c), d * r * std::cos(c));
            return;
        }
        case Aspect::kOblique: {
            const double d = dv[kD], cb0 = dv[kCosB0], sb0 = dv[kSinB0];
            const double r = qo_zabs(x / d, d * y);
            const double c = 2.0 * std::asin(std::min(1.0, r / (2.0 * rq)));
            const double sc = std::sin(c), cc = std::cos(c);
            out[1] = qo_prj::asin_rounded(cc * sb0 + d * y * sc * cb0 / r);  // beta'
            // This is the spherical formula in x / d and d * y with both arguments multiplied by
            // d. That explains the single d on the first term and the d * d on the second.
            out[0] = std::atan2(x * sc, d * r * cb0 * cc - d * d * y * sb0 * sc);
            return;
        }
    }
}

// Constants, parameter copy and point loops all read the type through here, so they agree on
// whether an authalic block is present.
int auxiliary_type(const double* parm) { return qo_prj::option_code(parm[kAuxType]); }

}  // namespace

extern "C" {

// Fills one of two layouts, and the loops must apply the same sphere test before reading it: index
// 0 is 2a on a sphere but Rq on an ellipsoid.
static int qo_prj_lambert_azimuthal_eqarea_constants(qo_constants* c, const qo_spheroid_ae* sph, const double* parm)
{
    const double a = sph->a, e2 = sph->e2, phi0 = parm[kPhi0];
    double v[kEllipsoidSize] = {};
    if (qo_prj::is_sphere(e2)) {
        v[kTwoA] = 2.0 * a;
        v[kCosPhi0] = std::cos(phi0);
        v[kSinPhi0] = std::sin(phi0);
        return qo_prj::store_constants(c, v, kSphereSize);
    }
    double* block = &v[kBlock];
    // The block has to be filled before the latitude of origin can be converted with it two lines
    // below.
    qo_beta_authalic_constants(block, 0, e2);
    const double rq = qo_auth_r(a, e2);
    const double beta0 = qo_phi_to_beta_wconst(block, e2, phi0);
    v[kRq] = rq;
    v[kTwoRq] = 2.0 * rq;
    v[kRq2A] = rq * rq / a;
    v[kARq] = a / rq;
    v[kCosB0] = std::cos(beta0);
    v[kSinB0] = std::sin(beta0);
    const Aspect asp = aspect_of(phi0);
    // At a pole cos phi0 / cos beta0 is a quotient of two vanishing numbers, so 0 is stored
    // instead. The polar branches read neither kG nor kD, so nothing divides by it. On the equator
    // the quotient is 1 and is set directly.
    if (asp == Aspect::kNorth || asp == Aspect::kSouth)
        v[kG] = 0.0;
    else if (std::fabs(phi0) <= QO_EPS)
        v[kG] = 1.0;
    else
        v[kG] = std::cos(phi0) / qo_w(e2, phi0) / std::cos(beta0);  // m0 (14-15) over cos beta0
    v[kD] = v[kARq] * v[kG];  // EPSG D
    return qo_prj::store_constants(c, v, kEllipsoidSize);
}

// Returns how many points were projected, which can be less than n: an antipodal point becomes NaN
// and is not counted. The result is 0 for an empty array or when no constants are available.
static int qo_prj_lambert_azimuthal_eqarea_fwd(const qo_spheroid_ae* sph, const double* parm, int n, double* xy,
                                               const int* ivals, const double* dvals)
{
    if (n <= 0) return 0;
    qo_prj::CallConstants k(qo_prj_lambert_azimuthal_eqarea_constants, sph, parm, ivals, dvals);
    if (!k.ok()) return 0;
    const double* dv = k.dvals();
    const double e2 = sph->e2, lon0 = parm[kLon0];
    const bool sphere = qo_prj::is_sphere(e2);
    const Aspect asp = aspect_of(parm[kPhi0]);
    int done = 0;
    for (int i = 0; i < n; ++i) {
        double* p = xy + 2 * i;
        const double dlam = qo_delta(p[0] - lon0);
        // Results go to a local pair, which is copied back only on success because the helpers
        // leave it unset when they return false.
        double out[2];
        const bool ok = sphere ? sphere_fwd(asp, dv[kTwoA], dv[kCosPhi0], dv[kSinPhi0], dlam, p[1], out)
                               : ellipsoid_fwd(asp, dv, dlam, qo_phi_to_beta_wconst(&dv[kBlock], e2, p[1]), out);
        if (!ok) {
            set_nan(p);
            continue;
        }
        p[0] = out[0];
        p[1] = out[1];
        ++done;
    }
    return done;
}

static int qo_prj_lambert_azimuthal_eqarea_inv(const qo_spheroid_ae* sph, const double* parm, int n, double* xy,
                                               const int* ivals, const double* dvals)
{
    if (n <= 0) return 0;
    qo_prj::CallConstants k(qo_prj_lambert_azimuthal_eqarea_constants, sph, parm, ivals, dvals);
    if (!k.ok()) return 0;
    const double* dv = k.dvals();
    const double e2 = sph->e2, lon0 = parm[kLon0], phi0 = parm[kPhi0];
    const bool sphere = qo_prj::is_sphere(e2);
    const Aspect asp = aspect_of(phi0);
    for (int i = 0; i < n; ++i) {
        double* p = xy + 2 * i;
        const double rho = qo_zabs(p[0], p[1]);
        // The helpers divide by rho, so the centre is answered here with the origin itself. For a
        // polar origin, where longitude is undetermined, this yields the central meridian.
        if (rho <= QO_EPS) {
            p[0] = qo_delta(lon0);
            p[1] = phi0;
            continue;
        }
        double out[2];  // longitude difference, latitude
        if (sphere) {
            sphere_inv(asp, dv[kTwoA], dv[kCosPhi0], dv[kSinPhi0], p[0], p[1], rho, out);
        } else {
            ellipsoid_inv(asp, dv, p[0], p[1], rho, out);
            // The ellipsoidal helper returns authalic latitude; the spherical one already returns
            // the final latitude.
            out[1] = qo_beta_to_phi_wconst(&dv[kBlock], e2, out[1]);
        }
        p[0] = qo_delta(out[0] + lon0);
        p[1] = out[1];
    }
    // Every point counts, since the inverse has no rejected case: points beyond the disc are
    // clamped in the helpers.
    return n;
}

static int qo_prj_lambert_azimuthal_eqarea_valid(qo_parameter** parms, const char* name, qo_errext* err)
{
    static const qo_prj::SlotRule rules[] = {{kLon0, "Central_Meridian", true}, {kPhi0, "Latitude_Of_Origin", false}};
    return qo_prj::check_slots(parms, name, err, rules);
}

// Auxiliary-sphere form: {2R, cos psi0, sin psi0} and, for the authalic sphere, the authalic
// block at 3.
static int qo_prj_lambert_azimuthal_eqarea_auxs_constants(qo_constants* c, const qo_spheroid_ae* sph,
                                                          const double* parm)
{
    const double a = sph->a, e2 = sph->e2;
    // The radii and latitudes of all the types coincide on a true sphere, so the type is ignored
    // and the plain constants are used. The forward and inverse below make the same choice.
    if (qo_prj::is_sphere(e2)) return qo_prj_lambert_azimuthal_eqarea_constants(c, sph, parm);
    const int type = auxiliary_type(parm);
    double v[kAuxAuthalicSize] = {};
    // Starts from the semi-major radius and the unchanged origin, which is what an unlisted type
    // keeps.
    double r = a, psi0 = parm[kPhi0];
    if (type == 1) r = a * std::sqrt(1.0 - e2);
    if (type == 2 || type == 3) r = qo_auth_r(a, e2);
    if (type == 3) {
        qo_beta_authalic_constants(&v[kAuxBlock], 0, e2);
        psi0 = qo_phi_to_beta_wconst(&v[kAuxBlock], e2, psi0);
    }
    v[kTwoA] = 2.0 * r;
    v[kCosPhi0] = std::cos(psi0);
    v[kSinPhi0] = std::sin(psi0);
    // Only type 3 stores the block, because it alone converts the latitude of each point.
    return qo_prj::store_constants(c, v, type == 3 ? kAuxAuthalicSize : kSphereSize);
}

// The auxiliary sphere {R, 0} of the constants, and for the authalic sphere a copy of the
// parameters with the latitude of origin replaced by its authalic latitude.
static void auxiliary_sphere(const qo_spheroid_ae* sph, const double* parm, const double* dv, qo_spheroid_ae* aux,
                             double* aux_parm)
{
    aux->a = dv[kTwoA] / 2.0;
    // Zero eccentricity sends the shared loops into their spherical branch, which reads just the
    // first three constants. Those have the same positions in both sphere layouts.
    aux->e2 = 0.0;
    std::copy(parm, parm + QO_PARM_COUNT, aux_parm);
    // The stored sine and cosine were taken from this same authalic latitude, so the aspect chosen
    // by the shared loops fits them.
    if (auxiliary_type(parm) == 3) aux_parm[kPhi0] = qo_phi_to_beta_wconst(&dv[kAuxBlock], sph->e2, parm[kPhi0]);
}

static int qo_prj_lambert_azimuthal_eqarea_auxs_fwd(const qo_spheroid_ae* sph, const double* parm, int n,
                                                    double* xy, const int* ivals, const double* dvals)
{
    if (qo_prj::is_sphere(sph->e2)) return qo_prj_lambert_azimuthal_eqarea_fwd(sph, parm, n, xy, ivals, dvals);
    if (n <= 0) return 0;
    qo_prj::CallConstants k(qo_prj_lambert_azimuthal_eqarea_auxs_constants, sph, parm, ivals, dvals);
    if (!k.ok()) return 0;
    const double* dv = k.dvals();
    qo_spheroid_ae aux;
    double aux_parm[QO_PARM_COUNT];
    auxiliary_sphere(sph, parm, dv, &aux, aux_parm);
    const bool authalic = auxiliary_type(parm) == 3;
    // The shared forward expects latitudes on the auxiliary sphere, so they are converted in the
    // caller's array beforehand.
    if (authalic)
        for (int i = 0; i < n; ++i) xy[2 * i + 1] = qo_phi_to_beta_wconst(&dv[kAuxBlock], sph->e2, xy[2 * i + 1]);
    const int done = qo_prj_lambert_azimuthal_eqarea_fwd(&aux, aux_parm, n, xy, k.ivals(), dv);
    // If no point was projected, the latitudes are turned back, so that a failed call does not
    // leave authalic values in the caller's array.
    if (authalic && done == 0)
        for (int i = 0; i < n; ++i) xy[2 * i + 1] = qo_beta_to_phi_wconst(&dv[kAuxBlock], sph->e2, xy[2 * i + 1]);
    return done;
}

static int qo_prj_lambert_azimuthal_eqarea_auxs_inv(const qo_spheroid_ae* sph, const double* parm, int n,
                                                    double* xy, const int* ivals, const double* dvals)
{
    if (qo_prj::is_sphere(sph->e2)) return qo_prj_lambert_azimuthal_eqarea_inv(sph, parm, n, xy, ivals, dvals);
    if (n <= 0) return 0;
    qo_prj::CallConstants k(qo_prj_lambert_azimuthal_eqarea_auxs_constants, sph, parm, ivals, dvals);
    if (!k.ok()) return 0;
    const double* dv = k.dvals();
    qo_spheroid_ae aux;
    double aux_parm[QO_PARM_COUNT];
    auxiliary_sphere(sph, parm, dv, &aux, aux_parm);
    const int done = qo_prj_lambert_azimuthal_eqarea_inv(&aux, aux_parm, n, xy, k.ivals(), dv);
    // Converted only after a successful inverse; otherwise the second coordinate is still a
    // northing. The centre needs this step too, as the shared inverse returns the authalic
    // latitude of origin for it.
    if (auxiliary_type(parm) == 3 && done != 0)
        for (int i = 0; i < n; ++i) xy[2 * i + 1] = qo_beta_to_phi_wconst(&dv[kAuxBlock], sph->e2, xy[2 * i + 1]);
    return done;
}

static int qo_prj_lambert_azimuthal_eqarea_auxs_valid(qo_parameter** parms, const char* name, qo_errext* err)
{
    static const qo_prj::SlotRule rules[] = {{kLon0, "Central_Meridian", true},
                                             {kAuxType, "Auxiliary_Sphere_Type", true},
                                             {kPhi0, "Latitude_Of_Origin", false}};
    return qo_prj::check_slots(parms, name, err, rules);
}

const qo_prj_vector qo_prj_lambert_azimuthal_eqarea_vector = {
    43033,
    0,
    "Lambert_Azimuthal_Equal_Area",
    qo_prj_lambert_azimuthal_eqarea_fwd,
    qo_prj_lambert_azimuthal_eqarea_inv,
    qo_prj_lambert_azimuthal_eqarea_constants,
    qo_prj_lambert_azimuthal_eqarea_valid,
    nullptr,
    nullptr,
};

// Has its own constants function because its layout is always the spherical one, with the optional
// block at 3 rather than 8.
const qo_prj_vector qo_prj_lambert_azimuthal_eqarea_auxs_vector = {
    43133,
    0,
    "Lambert_Azimuthal_Equal_Area_Auxiliary_Sphere",
    qo_prj_lambert_azimuthal_eqarea_auxs_fwd,
    qo_prj_lambert_azimuthal_eqarea_auxs_inv,
    qo_prj_lambert_azimuthal_eqarea_auxs_constants,
    qo_prj_lambert_azimuthal_eqarea_auxs_valid,
    nullptr,
    nullptr,
};

}  // extern "C"
