// Horizon of the Hammer_Ellipsoidal projection, code 43071: Hammer's equal-area world map on the
// authalic sphere, centred on (Central_Meridian, Latitude_Of_Origin). On the equator it is the
// world outline with point poles; any other latitude of origin stretches that outline by k and
// cuts the seam through the antipode of the centre (authalic_stretch.h).
//   slot 2  Central_Meridian    radians
//   slot 6  Latitude_Of_Origin  radians, default 0
#include "crs/horizons/authalic_stretch.h"

namespace {

using namespace qo::hzn;

const stretch::StretchedMap kMap = {&qo_prj_hammer_ellipsoidal_vector, stretch::Poles::Point, false};

int qo_hzn_hammer_ellipsoidal_info(qo_pcsinfo* info, qo_projcs*, const qo_spheroid_ae*, const double* parm,
                                   double factor)
{
    stretch::info(info, parm, factor, 0x55);
    info->flags |= 0x1E;
    return 0;
}

int qo_hzn_hammer_ellipsoidal_dflts(qo_parameter** parms)
{
    return store_defaults(parms, {kFalseEasting, kFalseNorthing, kCentralMeridian, kLatitudeOfOrigin});
}

int qo_hzn_hammer_ellipsoidal_pcsminmax(qo_projcs* pcs, double* min, double* max)
{
    return stretch::pcsminmax(kMap, pcs, min, max);
}

qo_horizon* qo_hzn_hammer_ellipsoidal_horizon_pcs(const qo_spheroid_ae* sph, const double* parm)
{
    return stretch::horizon_pcs(kMap, sph, parm);
}

}  // namespace

extern "C" const qo_hzn_vector qo_hzn_hammer_ellipsoidal_vector = {
    43071, 0, stretch::horizon_gcs, qo_hzn_hammer_ellipsoidal_horizon_pcs, nullptr, nullptr,
    qo_hzn_hammer_ellipsoidal_info, qo_hzn_hammer_ellipsoidal_dflts, qo_hzn_hammer_ellipsoidal_pcsminmax};
