// Horizon of the Lambert_Azimuthal_Equal_Area projection, code 43033. The projection
// shows the whole globe but the antipode of its centre, which becomes the outer circle,
// so the valid region is the disc of 179.75 degrees about (Central_Meridian,
// Latitude_Of_Origin); on an ellipsoid it is drawn on the authalic sphere about the
// authalic centre and its latitudes are taken back to geodetic ones. For a centre within
// 2e-7 rad of a pole the excluded cap is the other pole: the world short of a 2e-7 rad
// strip there.
#include <cmath>

#include "crs/horizons/horizon_internal.h"
#include "crs/math/qo_auxsphere.h"

namespace {

using namespace qo::hzn;

constexpr double kRadius = 3.1372293304598076;   // 179.75 degrees
constexpr double kFarLimit = 1.5707961267948967;  // pi/2 - 2e-7
constexpr double kRingLat = 1.5707961267948964;

double pole_distance(double phi0) { return phi0 >= 0.0 ? kHalfPi - phi0 : phi0 + kHalfPi; }

int qo_hzn_lambert_azimuthal_eqarea_info(qo_pcsinfo* info, qo_projcs*, const qo_spheroid_ae*, const double* parm,
                                         double factor)
{
    const double phi0 = parm[6], d = pole_distance(phi0);
    const double r = d < kSliver ? 3.141592453589793 - std::fabs(d) : kRadius;
    info->flags = static_cast<unsigned char>((info->flags & ~0x01) | 0x06);
    info->pole_codes = cap_pole_codes(r, phi0);
    info->flags |= 0x10;
    info->central_meridian = parm[2] / factor;
    return 0;
}

int qo_hzn_lambert_azimuthal_eqarea_dflts(qo_parameter** parms)
{
    return store_defaults(parms, {kFalseEasting, kFalseNorthing, kCentralMeridian, kLatitudeOfOrigin});
}

// The disc from the circle set-up given, on the sphere or about the authalic centre.
qo_horizon* disc(qo_horizon* (*setup)(double, double, double, double, double, double), const qo_spheroid_ae* sph,
                 const double* parm)
{
    if (sphere(sph->e2))
        return setup(sph->a, 0.0, parm[2], parm[6], kRadius, 0.25);
    double block[QO_AUXSPHERE_CONSTANTS_COUNT];
    qo_beta_authalic_constants(block, 3, sph->e2);
    qo_horizon* h = setup(sph->a, 0.0, parm[2], qo_phi_to_beta_wconst(block, sph->e2, parm[6]), kRadius, 0.25);
    for (int k = 0; h && h->points && k < h->npoints; ++k)
        h->points[2 * k + 1] = qo_beta_to_phi_wconst(block, sph->e2, h->points[2 * k + 1]);
    return h;
}

qo_horizon* qo_hzn_lambert_azimuthal_eqarea_horizon_gcs(const qo_spheroid_ae* sph, const double* parm)
{
    const double phi0 = parm[6];
    if (pole_distance(phi0) < kSliver) {
        const double w = 6.283185507179586;
        return phi0 > 0.0 ? envelope(-w, -kFarLimit, w, kHalfPi, 1, QO_HORIZON_REPLICATE_NONE)
                          : envelope(-w, -kHalfPi, w, kFarLimit, 1, QO_HORIZON_REPLICATE_NONE);
    }
    return disc(qo_horizon_gcs_circle_setup, sph, parm);
}

qo_horizon* qo_hzn_lambert_azimuthal_eqarea_horizon_pcs(const qo_spheroid_ae* sph, const double* parm)
{
    const double phi0 = parm[6];
    qo_horizon* h;
    if (pole_distance(phi0) < kSliver) {
        h = lambert_azimuthal_polar_ring(phi0 >= 0.0, phi0 >= 0.0);
    } else {
        h = disc(qo_horizon_pcs_circle_setup, sph, parm);
    }
    return project(qo_prj_lambert_azimuthal_eqarea_vector, sph, parm, h);
}

int qo_hzn_lambert_azimuthal_eqarea_pcsminmax(qo_projcs* pcs, double* min, double* max)
{
    qo_projcs* clone = clone_at_zero_meridian(pcs);
    if (!clone)
        return 0;
    const double f = angular_factor(clone), e2 = esquared(clone);
    qo_parm_array parm;
    qo_projcs_parm_array(clone, parm);
    const double phi0 = parm[6];
    double xy[8];
    if (pole_distance(phi0) < kSliver) {
        const double b = (phi0 >= 0.0 ? -kRingLat : kRingLat) / f, h = kHalfPi / f;
        const double pts[8] = {0.0, b, h, b, 2.0 * h, b, -h, b};
        for (int i = 0; i < 8; ++i)
            xy[i] = pts[i];
    } else {
        double block[QO_AUXSPHERE_CONSTANTS_COUNT];
        const bool ell = !sphere(e2);
        if (ell)
            qo_beta_authalic_constants(block, 3, e2);
        const double phis = ell ? qo_phi_to_beta_wconst(block, e2, phi0) : phi0;
        const double az[4] = {0.0, kHalfPi, kPi, -kHalfPi};
        for (int i = 0; i < 4; ++i) {
            double lon, lat;
            sphere_coordinate(&lon, &lat, 1.0, 0.0, phis, kRadius, az[i]);
            if (ell)
                lat = qo_beta_to_phi_wconst(block, e2, lat);
            xy[2 * i] = lon / f;
            xy[2 * i + 1] = lat / f;
        }
    }
    return extent_of_points(clone, 4, xy, min, max);
}

}  // namespace

namespace qo::hzn {

qo_horizon* lambert_azimuthal_polar_ring(bool lon_from_east, bool north_centre)
{
    qo_horizon* h = single(QO_HORIZON_POLYGON, 1, QO_HORIZON_REPLICATE_NONE, 1441);
    if (!h)
        return nullptr;
    double lon = lon_from_east ? kPi : -kPi;
    const double step = north_centre ? -0.25 * kDegree : 0.25 * kDegree;
    const double lat = north_centre ? -kRingLat : kRingLat;
    for (int i = 0; i < 1440; ++i) {
        set(h, i, lon, lat);
        lon += step;
    }
    set(h, 1440, h->points[0], h->points[1]);
    return h;
}

}  // namespace qo::hzn

extern "C" const qo_hzn_vector qo_hzn_lambert_azimuthal_eqarea_vector = {
    43033, 0, qo_hzn_lambert_azimuthal_eqarea_horizon_gcs, qo_hzn_lambert_azimuthal_eqarea_horizon_pcs, nullptr,
    nullptr, qo_hzn_lambert_azimuthal_eqarea_info, qo_hzn_lambert_azimuthal_eqarea_dflts,
    qo_hzn_lambert_azimuthal_eqarea_pcsminmax};
