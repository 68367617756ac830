// Horizon of the Wagner_IV projection, code 43074: a pseudocylindrical equal-area world map with
// straight-line poles, on the authalic sphere centred on (Central_Meridian, Latitude_Of_Origin).
// On the equator it is the world outline with straight-line poles; any other latitude of origin
// stretches that outline by k and cuts the seam through the antipode of the centre
// (authalic_stretch.h). Its extent takes the world corners as well.
//   slot 2  Central_Meridian    radians
//   slot 6  Latitude_Of_Origin  radians, default 0
#include "crs/horizons/authalic_stretch.h"

namespace {

using namespace qo::hzn;

const stretch::StretchedMap kMap = {&qo_prj_wagner_iv_vector, stretch::Poles::StraightLine, true};

int qo_hzn_wagner_iv_info(qo_pcsinfo* info, qo_projcs*, const qo_spheroid_ae*, const double* parm, double factor)
{
    stretch::info(info, parm, factor, 0x99);
    info->flags |= 0x1E;
    return 0;
}

int qo_hzn_wagner_iv_dflts(qo_parameter** parms)
{
    return store_defaults(parms, {kFalseEasting, kFalseNorthing, kCentralMeridian, kLatitudeOfOrigin});
}

int qo_hzn_wagner_iv_pcsminmax(qo_projcs* pcs, double* min, double* max)
{
    return stretch::pcsminmax(kMap, pcs, min, max);
}

qo_horizon* qo_hzn_wagner_iv_horizon_pcs(const qo_spheroid_ae* sph, const double* parm)
{
    return stretch::horizon_pcs(kMap, sph, parm);
}

}  // namespace

extern "C" const qo_hzn_vector qo_hzn_wagner_iv_vector = {
    43074, 0, stretch::horizon_gcs, qo_hzn_wagner_iv_horizon_pcs, nullptr, nullptr,
    qo_hzn_wagner_iv_info, qo_hzn_wagner_iv_dflts, qo_hzn_wagner_iv_pcsminmax};
