// Two_Point_Equidistant (code 43031): distances from each of two control points to any point are
// true to scale. Always computed on the sphere of radius a; the flattening is not read. When the
// two control points coincide it is the azimuthal equidistant projection centred on them (the
// "Azimuthal_Equidistant" record runs); antipodal control points convert nothing.
// Formulas: Snyder and Voxland, "An Album of Map Projections", USGS PP 1453 (1989), formulas of
// the two-point equidistant projection (sphere): x = (z1^2 - z2^2) / (2 z0), y from the triangle
// of the sides z0, z1, z2; the inverse works in the oblique frame of the great circle through the
// two points. Great-circle distances and azimuths are those of the sphere of radius a, in atan2
// forms of Snyder, "Map Projections: A Working Manual", USGS PP 1395 (1987), eqs. (5-3), (5-4b).
// Parameters: slot 0 False_Easting, 1 False_Northing (metres, applied by the drivers),
// 8 Longitude_Of_1st_Point (lambda1), 3 Latitude_Of_1st_Point (phi1), 9 Longitude_Of_2nd_Point
// (lambda2), 4 Latitude_Of_2nd_Point (phi2); radians, longitudes absolute. No constants.
#include <algorithm>
#include <cmath>

#include "crs/core/qo_deflist_rows.h"
#include "crs/math/qo_tolerance.h"
#include "crs/math/qo_trig.h"
#include "crs/projections/prj_common.h"

namespace {

struct ControlPoints {
    double lam1, phi1, lam2, phi2;
};

ControlPoints control_points(const double* parm)
{
    return {parm[8], parm[3], parm[9], parm[4]};
}

// Central angle from (lam1, phi1) to (lam2, phi2) and the azimuth at the first point.
double central_angle(double lam1, double phi1, double lam2, double phi2, double* azimuth = nullptr)
{
    const double dlam = qo_delta(lam2 - lam1);
    const double c1 = std::cos(phi1), s1 = std::sin(phi1), c2 = std::cos(phi2), s2 = std::sin(phi2);
    const double east = c2 * std::sin(dlam);
    const double north = c1 * s2 - s1 * c2 * std::cos(dlam);
    if (azimuth) *azimuth = std::atan2(east, north);                                        // (5-4b)
    return std::atan2(std::hypot(east, north), s1 * s2 + c1 * c2 * std::cos(dlam));      // (5-3)
}

// Cosine that is exactly 0 at an exact pole.
double pole_cos(double phi)
{
    return std::fabs(phi) == QO_PI_2 ? 0.0 : std::cos(phi);
}

enum class Setup { Normal, Coincident, Antipodal };

Setup classify(double z0)
{
    if (qo_eq(z0, QO_PI)) return Setup::Antipodal;
    if (z0 == 0.0 || std::fabs(z0) <= QO_EPS) return Setup::Coincident;
    return Setup::Normal;
}

// Coinciding control points: the azimuthal equidistant projection centred on them.
int run_azimuthal(bool forward, double a, const ControlPoints& cp, int n, double* xy, const int* ivals,
                  const double* dvals)
{
    const qo_prj_conv_rtn rtn =
        forward ? qo_prj_azimuthal_equidistant_vector.forward : qo_prj_azimuthal_equidistant_vector.inverse;
    if (!rtn) return 0;
    const qo_spheroid_ae sphere{a, 0.0};
    double p[QO_PARM_COUNT] = {};
    p[2] = cp.lam1;
    p[6] = cp.phi1;
    return rtn(&sphere, p, n, xy, ivals, dvals);
}

int qo_prj_two_point_equidistant_fwd(const qo_spheroid_ae* sph, const double* parm, int n, double* xy,
                                     const int* ivals, const double* dvals)
{
    if (n < 1) return 0;
    const double a = sph->a;
    const ControlPoints cp = control_points(parm);
    const double z0 = central_angle(cp.lam1, cp.phi1, cp.lam2, cp.phi2);
    switch (classify(z0)) {
    case Setup::Antipodal: return 0;
    case Setup::Coincident: return run_azimuthal(true, a, cp, n, xy, ivals, dvals);
    case Setup::Normal: break;
    }
    const double c1 = pole_cos(cp.phi1), c2 = pole_cos(cp.phi2), s1 = std::sin(cp.phi1), s2 = std::sin(cp.phi2);
    const double sin_dlam12 = std::sin(qo_delta(cp.lam2 - cp.lam1));
    const double half = a / (2.0 * z0);
    for (int i = 0; i < n; ++i) {
        double* p = xy + 2 * i;
        const double lam = p[0], phi = p[1];
        const double z1 = central_angle(lam, phi, cp.lam1, cp.phi1);
        const double z2 = central_angle(lam, phi, cp.lam2, cp.phi2);
        const double radicand = (z1 - z2 - z0) * (z2 - z1 - z0) * (z1 + z2 - z0) * (z1 + z2 + z0);
        const double side = c1 * c2 * std::sin(phi) * sin_dlam12 -
                            c1 * s2 * std::cos(phi) * std::sin(qo_delta(lam - cp.lam1)) +
                            s1 * c2 * std::cos(phi) * std::sin(qo_delta(lam - cp.lam2));
        const double y = half * std::sqrt(std::fabs(radicand));  // triangle height on the base z0
        p[0] = half * (z1 - z2) * (z1 + z2);                      // (z1^2 - z2^2) / (2 z0)
        p[1] = side >= 0.0 ? y : -y;                              // left of the line 1 -> 2 is +y
    }
    return n;
}

double clamp1(double v)
{
    return std::clamp(v, -1.0, 1.0);
}

int qo_prj_two_point_equidistant_inv(const qo_spheroid_ae* sph, const double* parm, int n, double* xy,
                                     const int* ivals, const double* dvals)
{
    if (n < 1) return 0;
    const double a = sph->a;
    const ControlPoints cp = control_points(parm);
    double az12;
    const double z0 = central_angle(cp.lam1, cp.phi1, cp.lam2, cp.phi2, &az12);
    switch (classify(z0)) {
    case Setup::Antipodal: return 0;
    case Setup::Coincident: return run_azimuthal(false, a, cp, n, xy, ivals, dvals);
    case Setup::Normal: break;
    }
    // The great circle through the control points: its inclination i0, the angle omega0 of the
    // midpoint along it from its node, and the longitude lamp of its node.
    const double h = z0 / 2.0;
    const double c1 = std::cos(cp.phi1), s1 = std::sin(cp.phi1), c2 = std::cos(cp.phi2), s2 = std::sin(cp.phi2);
    const double sin_i0 = clamp1(std::sin(az12) * c1);
    const double cos_i0 = std::cos(std::asin(sin_i0));
    const double omega0 = qo_delta(std::atan2(std::cos(az12) * c1, s1) - h);
    const double lamp = std::atan2(c1 * s2 * std::cos(cp.lam1) - s1 * c2 * std::cos(cp.lam2),
                                   s1 * c2 * std::sin(cp.lam2) - c1 * s2 * std::sin(cp.lam1));
    const double tan_h = std::tan(h), two_sin_h = 2.0 * std::sin(h);
    for (int i = 0; i < n; ++i) {
        double* p = xy + 2 * i;
        const double bx = p[0] / a, by = p[1] / a;
        const double z1 = std::sqrt(by * by + (bx + h) * (bx + h));
        const double z2 = std::sqrt(by * by + (bx - h) * (bx - h));
        const double pp = (std::cos(z2) + std::cos(z1)) * tan_h;
        const double qq = std::cos(z2) - std::cos(z1);
        const double omega = std::atan2(qq, pp);
        const double m = clamp1(std::sqrt(pp * pp + qq * qq) / two_sin_h);
        const double bign = by >= 0.0 ? std::acos(m) : -std::acos(m);
        const double bigp = omega - omega0;
        p[1] = std::asin(clamp1(sin_i0 * std::sin(bign) + m * cos_i0 * std::cos(bigp)));
        p[0] = qo_delta(lamp + std::atan2(m * std::sin(bigp), sin_i0 * m * std::cos(bigp) - cos_i0 * std::sin(bign)));
    }
    return n;
}

int qo_prj_two_point_equidistant_valid(qo_parameter** parms, const char* name, qo_errext* err)
{
    static constexpr qo_prj::SlotRule kRules[] = {{8, "Longitude_Of_1st_Point", true},
                                                  {9, "Longitude_Of_2nd_Point", true},
                                                  {3, "Latitude_Of_1st_Point", true},
                                                  {4, "Latitude_Of_2nd_Point", true}};
    return qo_prj::check_slots(parms, name, err, kRules);
}

}  // namespace

extern "C" const qo_prj_vector qo_prj_two_point_equidistant_vector = {
    43031, 0, "Two_Point_Equidistant", qo_prj_two_point_equidistant_fwd, qo_prj_two_point_equidistant_inv,
    nullptr, qo_prj_two_point_equidistant_valid, nullptr, nullptr};
