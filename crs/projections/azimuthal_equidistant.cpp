// Azimuthal equidistant projection: "Azimuthal_Equidistant" (code 43032).
//
// Every point lies at its true distance from the origin, in its true direction. The polar
// aspects use the closed form of Snyder, "Map Projections: A Working Manual", USGS PP 1395
// (1987), ch. 25: rho = R (pi/2 -+ phi), x = rho sin(dlam), y = -+rho cos(dlam), on the
// ellipsoid with the meridian arc from the pole written as R_rect (pi/2 -+ mu), mu the
// rectifying latitude and R_rect the rectifying radius (ch. 3). The oblique aspect is exact on the ellipsoid as on the sphere: the forward
// solves the inverse geodesic problem from the origin to the point (distance s, azimuth alpha at
// the origin; x = s sin(alpha), y = s cos(alpha)), the inverse solves the direct problem from the
// origin, with the geodesic routines of the library (great circles on a sphere).
//
// Symbols: lam0, phi0 origin; mu rectifying latitude; R rectifying radius (a on a sphere);
// Mp = R pi/2 the meridian quadrant.
//
// Parameters (slots of the parameter array):
//   0, 1  False_Easting, False_Northing   metres, applied by the drivers
//   2     Central_Meridian                radians, lam0; required
//   6     Latitude_Of_Origin              radians, phi0
//
// Constants: sphere n = 2 {qo_sin(phi0), qo_cos(phi0)} (the layout other records hand to this
// one); ellipsoid n = 20 {Mp, R, rectifying block [2..19]}.
#include <cmath>

#include "crs/core/qo_deflist_rows.h"
#include "crs/math/qo_auxsphere.h"
#include "crs/math/qo_complex.h"
#include "crs/math/qo_ellipsoid.h"
#include "crs/math/qo_tolerance.h"
#include "crs/math/qo_trig.h"
#include "crs/projections/prj_common.h"

#include "crs/geodesic/qo_math_linetype.h"

namespace {

constexpr int kCentralMeridian = 2;
constexpr int kLatOrigin = 6;
constexpr int kBlock = 2;
constexpr int kEllipsoidCount = kBlock + QO_AUXSPHERE_CONSTANTS_COUNT;

enum class Aspect { north, south, oblique };

Aspect aspect_of(double phi0)
{
    if (qo_eq(phi0, QO_PI_2)) return Aspect::north;
    if (qo_eq(phi0, -QO_PI_2)) return Aspect::south;
    return Aspect::oblique;
}

int qo_prj_azimuthal_equidistant_constants(qo_constants* c, const qo_spheroid_ae* sph, const double* parm)
{
    double v[kEllipsoidCount] = {};
    if (qo_prj::is_sphere(sph->e2)) {
        v[0] = qo_sin(parm[kLatOrigin]);
        v[1] = qo_cos(parm[kLatOrigin]);
        return qo_prj::store_constants(c, v, 2);
    }
    const double r = qo_rect_r(sph->a, sph->e2);
    v[0] = r * QO_PI_2;
    v[1] = r;
    qo_mu_rectifying_constants(v + kBlock, 0, sph->e2);
    return qo_prj::store_constants(c, v, kEllipsoidCount);
}

// The working values of a call: radius and quadrant of the polar aspects, rectifying block.
struct Polar {
    double r, mp;
    const double* block;  // null on a sphere
    double e2;
    double mu(double phi) const { return block ? qo_phi_to_mu_wconst(block, e2, phi) : phi; }
};

Polar polar_of(const qo_spheroid_ae* sph, const double* dv)
{
    if (qo_prj::is_sphere(sph->e2)) return {sph->a, sph->a * QO_PI_2, nullptr, sph->e2};
    return {dv[1], dv[0], dv + kBlock, sph->e2};
}

int qo_prj_azimuthal_equidistant_fwd(const qo_spheroid_ae* sph, const double* parm, int n, double* xy,
                                     const int* ivals, const double* dvals)
{
    if (n <= 0) return 0;
    const Aspect aspect = aspect_of(parm[kLatOrigin]);
    qo_prj::CallConstants k(qo_prj_azimuthal_equidistant_constants, sph, parm, ivals, dvals);
    if (!k.ok()) return 0;
    const Polar pl = polar_of(sph, k.dvals());
    const double a = sph->a, e2 = sph->e2, phi0 = parm[kLatOrigin];
    const bool sphere = qo_prj::is_sphere(e2);
    for (int i = 0; i < n; ++i) {
        double* p = xy + 2 * i;
        const double dlam = qo_delta(p[0] - parm[kCentralMeridian]), phi = p[1];
        if (aspect == Aspect::oblique) {
            double s = 0.0, alpha = 0.0;
            if (sphere)
                qo_great_circle_distance(&s, &alpha, nullptr, a, 0.0, phi0, dlam, phi);
            else
                qo_geodesic_distance(&s, &alpha, nullptr, a, e2, 0.0, phi0, dlam, phi);
            p[0] = s * qo_sin(alpha);
            p[1] = s * qo_cos(alpha);
            continue;
        }
        const double mu = pl.mu(phi);
        const double rho = aspect == Aspect::north ? (QO_PI_2 - mu) * pl.r : (mu + QO_PI_2) * pl.r;
        p[0] = rho * qo_sin(dlam);
        p[1] = aspect == Aspect::north ? -rho * qo_cos(dlam) : rho * qo_cos(dlam);
    }
    return n;
}

int qo_prj_azimuthal_equidistant_inv(const qo_spheroid_ae* sph, const double* parm, int n, double* xy,
                                     const int* ivals, const double* dvals)
{
    if (n <= 0) return 0;
    const Aspect aspect = aspect_of(parm[kLatOrigin]);
    qo_prj::CallConstants k(qo_prj_azimuthal_equidistant_constants, sph, parm, ivals, dvals);
    if (!k.ok()) return 0;
    const Polar pl = polar_of(sph, k.dvals());
    const double a = sph->a, e2 = sph->e2, phi0 = parm[kLatOrigin];
    const bool sphere = qo_prj::is_sphere(e2);
    for (int i = 0; i < n; ++i) {
        double* p = xy + 2 * i;
        const double x = p[0], y = p[1], rho = qo_zabs(x, y);
        double dlam = 0.0, phi = phi0;
        if (qo_eq(rho, 0.0)) {
            // the origin
        } else if (aspect == Aspect::oblique) {
            const double alpha = std::atan2(x, y);
            if (sphere)
                qo_great_circle_coordinate(&dlam, &phi, a, 0.0, phi0, rho, alpha);
            else
                qo_geodesic_coordinate(&dlam, &phi, a, e2, 0.0, phi0, rho, alpha);
        } else if (aspect == Aspect::north) {
            phi = sphere ? std::asin(qo_cos(rho / a)) : qo_mu_to_phi_wconst(pl.block, e2, (1 - rho / pl.mp) * QO_PI_2);
            dlam = std::atan2(x, -y);
        } else {
            phi = sphere ? -std::asin(qo_cos(rho / a)) : qo_mu_to_phi_wconst(pl.block, e2, (rho / pl.mp - 1) * QO_PI_2);
            dlam = std::atan2(x, y);
        }
        p[0] = qo_delta(dlam + parm[kCentralMeridian]);
        p[1] = phi;
    }
    return n;
}

int qo_prj_azimuthal_equidistant_valid(qo_parameter** parms, const char* name, qo_errext* err)
{
    static const qo_prj::SlotRule rules[] = {{kCentralMeridian, "Central_Meridian", true},
                                             {kLatOrigin, "Latitude_Of_Origin", false}};
    return qo_prj::check_slots(parms, name, err, rules);
}

}  // namespace

extern "C" {
const qo_prj_vector qo_prj_azimuthal_equidistant_vector = {43032,
                                                           0,
                                                           "Azimuthal_Equidistant",
                                                           qo_prj_azimuthal_equidistant_fwd,
                                                           qo_prj_azimuthal_equidistant_inv,
                                                           qo_prj_azimuthal_equidistant_constants,
                                                           qo_prj_azimuthal_equidistant_valid,
                                                           nullptr,
                                                           nullptr};
}
