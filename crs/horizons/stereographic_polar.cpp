// The polar stereographic horizons shared by the north- and south-pole modules
// (stereographic_polar.h). On an ellipsoid, with e the eccentricity,
//   k0 = c (1 +- sin phiF)/2 sqrt(((1 -+ e sin phiF)/(1 +- e sin phiF))^e / (1 - e2 sin^2 phiF)),
//   c = sqrt((1 + e)^(1 + e) (1 - e)^(1 - e)),
// and the rim at geodetic latitude pi/2 - r lies at rho = 2 a k0 tan((pi/2 - chi)/2) / c
// from the origin, chi its conformal latitude; on a sphere k0 = (1 + sin(+-phiF))/2 and
// rho = 2 a k0 tan(r/2).
#include "crs/horizons/stereographic_polar.h"

#include <cmath>

#include "crs/math/qo_ellipsoid.h"

namespace qo::hzn {

double polar_c(double e) { return std::sqrt(std::pow(1.0 + e, 1.0 + e) * std::pow(1.0 - e, 1.0 - e)); }

double polar_scale(const qo_spheroid_ae* sph, double phi_f, double pole)
{
    if (sphere(sph->e2))
        return (1.0 + std::cos(pole * kHalfPi - phi_f)) / 2.0;
    const double e = std::sqrt(sph->e2), s = std::sin(phi_f), c = polar_c(e);
    const double ratio = pole > 0.0 ? (1.0 - e * s) / (1.0 + e * s) : (1.0 + e * s) / (1.0 - e * s);
    return c * (1.0 + pole * s) / 2.0 * std::sqrt(std::pow(ratio, e) / (1.0 - sph->e2 * s * s));
}

double polar_radius(const qo_spheroid_ae* sph, double phi_f, double pole)
{
    const double r = polar_scale(sph, phi_f, pole) * (-0.7853981633974483) + 3.141592653589793;
    return r > 3.12413936106985 ? 3.12413936106985 : r;
}

int polar_info(qo_pcsinfo* info, const double* parm, double factor, double pole)
{
    info->pole_codes = pole > 0.0 ? 0x06 : 0x60;
    info->flags |= 0x12;
    info->central_meridian = parm[2] / factor;
    return 0;
}

qo_horizon* polar_horizon_gcs(const qo_spheroid_ae* sph, const double* parm, double pole)
{
    return qo_horizon_gcs_circle_setup(sph->a, sph->e2, parm[2], pole * kHalfPi, polar_radius(sph, parm[3], pole),
                                       0.25);
}

qo_horizon* polar_horizon_pcs(const qo_spheroid_ae* sph, const double* parm, double pole)
{
    const double k0 = polar_scale(sph, parm[3], pole), r = polar_radius(sph, parm[3], pole);
    double rho;
    if (sphere(sph->e2)) {
        rho = 2.0 * sph->a * k0 * std::tan(r / 2.0);
    } else {
        const double chi = qo_phi_to_chi(sph->e2, kHalfPi - r);
        rho = 2.0 * sph->a * k0 * std::tan((kHalfPi - chi) / 2.0) / polar_c(std::sqrt(sph->e2));
    }
    qo_horizon* h = single(QO_HORIZON_POLYGON, 1, QO_HORIZON_REPLICATE_NONE, 1441);
    if (!h)
        return nullptr;
    double theta = 0.0;
    for (int i = 0; i < 1440; ++i) {
        set(h, i, std::cos(theta) * rho, std::sin(-theta) * rho);
        theta += kQuarterDegree;
    }
    set(h, 1440, h->points[0], h->points[1]);
    return h;
}

int polar_pcsminmax(qo_projcs* pcs, double* min, double* max, double pole)
{
    qo_projcs* clone = clone_at_zero_meridian(pcs);
    if (!clone)
        return 0;
    const double f = angular_factor(clone);
    const qo_spheroid_ae sph{1.0, esquared(clone)};
    qo_parm_array parm;
    qo_projcs_parm_array(clone, parm);
    const double r = stereographic_radius(polar_scale(&sph, parm[3], pole));
    const double lat = pole * (kHalfPi - r) / f, h = kHalfPi / f;
    double xy[8] = {0.0, lat, h, lat, -h, lat, 2.0 * h, lat};
    return extent_of_points(clone, 4, xy, min, max);
}

}  // namespace qo::hzn
