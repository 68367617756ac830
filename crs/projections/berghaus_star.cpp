// Berghaus star projection: "Berghaus_Star" (code 43060).
//
// The hemisphere around the centre is an azimuthal equidistant projection (Snyder, "Map
// Projections: A Working Manual", USGS PP 1395 (1987), ch. 25, polar aspect);
// the other hemisphere is cut into five arms of 72 degrees of longitude, each with its tip at
// pi R from the centre. In an arm the meridian of longitude lam is the straight segment from its
// point E on the equator circle to the arm's tip T, and every point keeps the distance
// R (pi/2 - mu) from the centre, so it is where the circle of that radius crosses the segment
// (Snyder and Voxland, "An Album of Map Projections", USGS PP 1453 (1989)). Oblique centres are
// reached by rotating the sphere so that the centre becomes the north pole; the map may be
// turned in its plane.
//
// Symbols: mu rectifying latitude (the latitude itself on a sphere), R rectifying radius (a on a
// sphere), c = pi/2 - mu, g the centre longitude of the arm, A, B, C, delta the coefficients of
// the segment E-T (A X - B Y = R pi sin delta, |T - E|^2 = (R pi / 2)^2 C), omega the rotation.
// A southern point solves |P| = R c on that line: Y = R (-pi B sin delta - A S) / C and
// X = R (pi A sin delta - B S) / C with S = sqrt(c^2 C - pi^2 sin^2 delta).
//
// Parameters (slots of the parameter array):
//   0, 1  False_Easting, False_Northing   metres, applied by the drivers
//   2     Central_Meridian                radians, required
//   6     Latitude_Of_Origin              radians: +90 north polar, -90 south polar, else oblique
//   14    XY_Plane_Rotation               radians, counter-clockwise turn of the map; required
//
// No constants: each call works out R, the rectifying block and the rotations itself.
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
constexpr int kRotation = 14;

constexpr double kPiOver5 = 0.6283185307179586;
constexpr double kTwoPiOver5 = 1.2566370614359172;
constexpr double kThreePiOver5 = 1.8849555921538759;
constexpr double kFourPiOver5 = 2.5132741228718345;

// Centre longitude of the arm that holds the angle alpha (within [-pi, pi]).
double arm_of(double alpha)
{
    const double m = std::fabs(alpha);
    if (m <= kPiOver5) return 0.0;
    return std::copysign(m <= kThreePiOver5 ? kTwoPiOver5 : kFourPiOver5, alpha);
}

// The working sphere of a call: radius and, on an ellipsoid, the rectifying-latitude block.
struct Sphere {
    double r;
    double e2;
    bool ellipsoid;
    qo_auxsphere_constants block;

    Sphere(const qo_spheroid_ae* sph, int flags)
        : r(sph->a), e2(sph->e2), ellipsoid(!qo_prj::is_sphere(sph->e2))
    {
        if (!ellipsoid) return;
        r = qo_rect_r(sph->a, e2);
        qo_mu_rectifying_constants(block, flags, e2);
    }
    double mu(double phi) const { return ellipsoid ? qo_phi_to_mu_wconst(block, e2, phi) : phi; }
    double phi(double mu) const { return ellipsoid ? qo_mu_to_phi_wconst(block, e2, mu) : mu; }
};

struct Turn {
    double cos_w, sin_w;
    bool turned;  // |omega| above 2^-48
    explicit Turn(double omega)
        : cos_w(qo_cos(omega)), sin_w(qo_sin(omega)), turned(std::fabs(omega) > qo_prj::kSphereE2)
    {
    }
};

// North-polar forward of one point: lam from the central meridian, mu rectifying latitude.
void np_point_fwd(double r, const Turn& t, double lam, double mu, double* xy)
{
    const double c = QO_PI_2 - mu, rho = r * c;
    double X, Y;
    if (mu >= 0) {
        X = rho * qo_sin(lam);
        Y = -rho * qo_cos(lam);
    } else {
        const double g = arm_of(lam);
        const double A = 2 * qo_cos(g) - qo_cos(lam), B = qo_sin(lam) - 2 * qo_sin(g);
        const double delta = lam - g, sd = qo_sin(delta), C = 5 - 4 * qo_cos(delta);
        const double root = std::sqrt(std::fmax(0.0, c * c * C - QO_PI * QO_PI * sd * sd));
        // Both coordinates of the crossing come from the quadratic of the circle and the line
        // A X - B Y = R pi sin(delta) (A^2 + B^2 = C), so no division by A, which vanishes on
        // the meridians 51.827 degrees from the centre: there X has the sign of sin(g).
        Y = r * (-QO_PI * B * sd - root * A) / C;
        X = r * (QO_PI * A * sd - root * B) / C;
    }
    xy[0] = X * t.cos_w - Y * t.sin_w;
    xy[1] = X * t.sin_w + Y * t.cos_w;
}

// North-polar inverse of one point: lam from the central meridian and mu.
void np_point_inv(double r, const Turn& t, double x, double y, double& lam, double& mu)
{
    const double rho = qo_zabs(x, y);
    if (qo_eq(rho, 0.0)) {
        lam = 0.0;
        mu = QO_PI_2;
        return;
    }
    double xp = x, yp = y;
    if (t.turned) {
        xp = x * t.cos_w + y * t.sin_w;
        yp = -x * t.sin_w + y * t.cos_w;
    }
    mu = (1 - rho / (r * QO_PI_2)) * QO_PI_2;
    const double alpha = std::atan2(xp, -yp);
    if (mu >= 0) {
        lam = alpha;
        return;
    }
    if (qo_eq(mu, -QO_PI_2)) {  // the tip of an arm: the south pole, whatever the meridian
        lam = alpha;
        mu = -QO_PI_2;
        return;
    }
    const double g = arm_of(alpha);
    const double sg = qo_sin(g), cg = qo_cos(g);
    const double delta = r * QO_PI * sg - xp;
    if (qo_zero(delta)) {
        lam = alpha;
        return;
    }
    // The meridian whose equator point lies on the line from the point to the tip:
    // cos(lam) + k sin(lam) = q with lam = pi -+ a.
    const double k = (-r * QO_PI * cg - yp) / delta;
    const double q = 2 * cg + 2 * k * sg;
    const double d = 1 - ((2 * sg - 1) * k + 2 * cg) * (2 * k * sg + 2 * cg + k);
    // Rounding may leave d just below 0 and the cosines just beyond 1 when the point lies on a
    // cut between arms (lam = +-pi); the guarded arc cosine clamps them.
    const double sd = std::sqrt(d < 0 && d > -QO_EPS ? 0.0 : d);
    const double a1 = qo_acos((-q + k * sd) / (1 + k * k)), a2 = qo_acos((-q - k * sd) / (1 + k * k));
    const bool second = g != 0.0 ? g < 0 : k >= 0;
    const double a = second ? a2 : a1;
    lam = qo_delta(xp >= 0 ? QO_PI - a : QO_PI + a);
}

int qo_prj_berghaus_star_np_fwd(const qo_spheroid_ae* sph, const double* parm, int n, double* xy, const int*,
                                const double*)
{
    if (n < 1) return 0;
    const Sphere s(sph, QO_AUXSPHERE_FORWARD);
    const Turn t(parm[kRotation]);
    for (int i = 0; i < n; ++i) {
        double* p = xy + 2 * i;
        np_point_fwd(s.r, t, qo_delta(p[0] - parm[kCentralMeridian]), s.mu(p[1]), p);
    }
    return n;
}

int qo_prj_berghaus_star_np_inv(const qo_spheroid_ae* sph, const double* parm, int n, double* xy, const int*,
                                const double*)
{
    if (n < 1) return 0;
    const Sphere s(sph, QO_AUXSPHERE_INVERSE);
    const Turn t(parm[kRotation]);
    for (int i = 0; i < n; ++i) {
        double* p = xy + 2 * i;
        double lam, mu;
        np_point_inv(s.r, t, p[0], p[1], lam, mu);
        p[0] = qo_delta(lam + parm[kCentralMeridian]);
        p[1] = s.phi(mu);
    }
    return n;
}

enum class Aspect { north, south, oblique };

Aspect aspect_of(double phi0)
{
    if (phi0 == QO_PI_2) return Aspect::north;
    if (phi0 == -QO_PI_2) return Aspect::south;
    if (qo_eq(std::fabs(phi0), QO_PI_2)) return phi0 > 0 ? Aspect::north : Aspect::south;
    return Aspect::oblique;
}

// The rotation of the oblique aspect, which brings the centre to the north pole.
struct Tilt {
    double cos_d, sin_d;
};

Tilt tilt_of(const Sphere& s, const double* parm)
{
    const double d = QO_PI_2 - s.mu(parm[kLatOrigin]);
    return {qo_cos(d), qo_sin(d)};
}

int qo_prj_berghaus_star_fwd(const qo_spheroid_ae* sph, const double* parm, int n, double* xy, const int* ivals,
                             const double* dvals)
{
    if (n < 1) return 0;
    const Aspect aspect = aspect_of(parm[kLatOrigin]);
    if (aspect == Aspect::north) return qo_prj_berghaus_star_np_fwd(sph, parm, n, xy, ivals, dvals);
    const Sphere s(sph, QO_AUXSPHERE_FORWARD);
    if (aspect == Aspect::south) {
        const Turn t(parm[kRotation]);
        for (int i = 0; i < n; ++i) {
            double* p = xy + 2 * i;
            const double lam = qo_delta(p[0] - parm[kCentralMeridian]);
            np_point_fwd(s.r, t, qo_delta(QO_PI - lam), -s.mu(p[1]), p);
        }
        return n;
    }
    const Tilt k = tilt_of(s, parm);
    for (int i = 0; i < n; ++i) {
        double* p = xy + 2 * i;
        double X, Y, Z, h;
        qo_curv_to_cart(&X, &Y, &Z, s.r, 0.0, s.mu(p[1]), qo_delta(p[0] - parm[kCentralMeridian]), 0.0);
        qo_cart_to_curv(&p[1], &p[0], &h, s.r, 0.0, k.cos_d * X - k.sin_d * Z, Y, k.sin_d * X + k.cos_d * Z);
    }
    const qo_spheroid_ae sphere{s.r, 0.0};
    double np_parm[QO_PARM_COUNT] = {};
    np_parm[kRotation] = parm[kRotation];
    return qo_prj_berghaus_star_np_fwd(&sphere, np_parm, n, xy, nullptr, nullptr);
}

int qo_prj_berghaus_star_inv(const qo_spheroid_ae* sph, const double* parm, int n, double* xy, const int* ivals,
                             const double* dvals)
{
    if (n < 1) return 0;
    const Aspect aspect = aspect_of(parm[kLatOrigin]);
    if (aspect == Aspect::north) return qo_prj_berghaus_star_np_inv(sph, parm, n, xy, ivals, dvals);
    if (aspect == Aspect::south) {
        const Sphere s(sph, QO_AUXSPHERE_INVERSE);
        const Turn t(parm[kRotation]);
        for (int i = 0; i < n; ++i) {
            double* p = xy + 2 * i;
            double lam, mu;
            np_point_inv(s.r, t, p[0], p[1], lam, mu);
            p[0] = qo_delta(qo_delta(QO_PI - lam) + parm[kCentralMeridian]);
            p[1] = -s.phi(mu);
        }
        return n;
    }
    const Sphere s(sph, QO_AUXSPHERE_FORWARD | QO_AUXSPHERE_INVERSE);
    const Tilt k = tilt_of(s, parm);
    const qo_spheroid_ae sphere{s.r, 0.0};
    double np_parm[QO_PARM_COUNT] = {};
    np_parm[kRotation] = parm[kRotation];
    qo_prj_berghaus_star_np_inv(&sphere, np_parm, n, xy, nullptr, nullptr);
    for (int i = 0; i < n; ++i) {
        double* p = xy + 2 * i;
        double X, Y, Z, h, mu, lam;
        qo_curv_to_cart(&X, &Y, &Z, s.r, 0.0, p[1], p[0], 0.0);
        qo_cart_to_curv(&mu, &lam, &h, s.r, 0.0, k.cos_d * X + k.sin_d * Z, Y, -k.sin_d * X + k.cos_d * Z);
        p[0] = qo_delta(lam + parm[kCentralMeridian]);
        p[1] = s.phi(mu);
    }
    return n;
}

int qo_prj_berghaus_star_valid(qo_parameter** parms, const char* name, qo_errext* err)
{
    static const qo_prj::SlotRule rules[] = {{kCentralMeridian, "Central_Meridian", true},
                                             {kRotation, "XY_Plane_Rotation", true},
                                             {kLatOrigin, "Latitude_Of_Origin", false}};
    return qo_prj::check_slots(parms, name, err, rules);
}

}  // namespace

extern "C" {
const qo_prj_vector qo_prj_berghaus_star_vector = {
    43060,   0, "Berghaus_Star", qo_prj_berghaus_star_fwd, qo_prj_berghaus_star_inv, nullptr, qo_prj_berghaus_star_valid,
    nullptr, nullptr};
}
