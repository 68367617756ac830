// Horizon of the Orthographic projection, code 43041: the hemisphere about
// (Longitude_Of_Center, Latitude_Of_Center), seen from infinitely far above it, drawn
// slightly inside its rim: the geographic disc of radius pi/2 - 6e-5 rad (shrunk by the
// centre's latitude within half a degree of the equator, so the rim stops short of the
// nearer pole) traced every 0.1 degree, the projected disc of radius pi/2 - 2e-5 rad traced
// finely enough that its chords hold the image of the geographic disc. The extent is the
// hemisphere's rim about (0, 0) due west, north, east, south.
#include <cmath>

#include "crs/core/qo_parameter.h"
#include "crs/horizons/horizon_internal.h"

namespace {

using namespace qo::hzn;

constexpr double kHalfDegree = 0.008726646259971648;
constexpr double kInset = 5.9999999999999995e-05;

int qo_hzn_orthographic_info(qo_pcsinfo* info, qo_projcs*, const qo_spheroid_ae*, const double* parm, double factor)
{
    const double phi = parm[11], m = std::fabs(phi), d = 1.9999999999999998e-05;
    info->flags = static_cast<unsigned char>((info->flags & ~0x05) | 0x02);
    if (m < d)
        info->pole_codes = 0x00;
    else if (m == d || std::fabs(m - d) <= (1.0 + (m + d) / 2.0) * QO_EPS)
        info->pole_codes = phi > 0.0 ? 0x05 : 0x50;
    else
        info->pole_codes = phi > 0.0 ? 0x06 : 0x60;
    info->flags |= 0x10;
    info->central_meridian = parm[10] / factor;
    return 0;
}

int qo_hzn_orthographic_dflts(qo_parameter** parms)
{
    return store_defaults(parms, {kFalseEasting, kFalseNorthing, kLongitudeOfCenter, kLatitudeOfCenter});
}

qo_horizon* qo_hzn_orthographic_horizon_gcs(const qo_spheroid_ae* sph, const double* parm)
{
    return qo_horizon_gcs_circle_setup(sph->a, 0.0, parm[10], parm[11], orthographic_radius(parm[11]), 0.1);
}

qo_horizon* qo_hzn_orthographic_horizon_pcs(const qo_spheroid_ae* sph, const double* parm)
{
    qo_horizon* h = qo_horizon_pcs_circle_setup(sph->a, 0.0, parm[10], parm[11], 1.5707763267948966, kOrthographicRimStep);
    return project(qo_prj_orthographic_vector, sph, parm, h);
}

int qo_hzn_orthographic_pcsminmax(qo_projcs* pcs, double* min, double* max)
{
    qo_projcs* clone = qo_projcs_clone(pcs);
    if (!clone)
        return 0;
    qo_parameter** slots = qo_projcs_parameters_ptr(clone);
    const char* names[2] = {"Longitude_Of_Center", "Latitude_Of_Center"};
    for (int i = 0; i < 2; ++i) {
        if (slots[10 + i])
            qo_parameter_value_set(slots[10 + i], 0.0);
        else
            slots[10 + i] = qo_parameter_new(names[i], 0.0);
    }
    qo_projcs_unload_constants(clone);
    const double b = kHalfPi / angular_factor(clone);
    double xy[8] = {-b, 0.0, 0.0, b, b, 0.0, 0.0, -b};
    return extent_of_points(clone, 4, xy, min, max);
}

}  // namespace

namespace qo::hzn {

double orthographic_radius(double phi)
{
    if (phi < 0.0 && phi > -kHalfDegree)
        return phi + kHalfPi - kInset;
    if (phi > 0.0 && phi < kHalfDegree)
        return kHalfPi - phi - kInset;
    return 1.5707363267948966;
}

}  // namespace qo::hzn

extern "C" const qo_hzn_vector qo_hzn_orthographic_vector = {
    43041, 0, qo_hzn_orthographic_horizon_gcs, qo_hzn_orthographic_horizon_pcs, nullptr, nullptr,
    qo_hzn_orthographic_info, qo_hzn_orthographic_dflts, qo_hzn_orthographic_pcsminmax};
