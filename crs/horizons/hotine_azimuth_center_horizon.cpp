// Horizon of the Hotine_Oblique_Mercator_Azimuth_Center projection, code 43037: the oblique Mercator
// family's shared geographic horizon (azimuth form), information routine and projected
// outline, the outline turned into metres by this projection's own forward routine.
#include "crs/horizons/qo_hzn_hotine.h"

namespace {

using namespace qo::hzn;

qo_horizon* qo_hzn_hotine_azimuth_center_horizon_gcs(const qo_spheroid_ae* sph, const double* parm)
{
    return qo_hzn_hotine_azimuth_horizon_gcs(sph, parm);
}

// The outline of the azimuth form (selector 0.0 in slot 15 of a private copy of the
// parameters), in metres by this projection's forward routine.
qo_horizon* qo_hzn_hotine_azimuth_center_horizon_pcs(const qo_spheroid_ae* sph, const double* parm)
{
    return hotine_projected(qo_prj_hotine_azimuth_center_vector, 0.0, sph, parm);
}

int qo_hzn_hotine_azimuth_center_info(qo_pcsinfo* info, qo_projcs* pcs, const qo_spheroid_ae* sph, const double* parm,
                                      double factor)
{
    return qo_hzn_hotine_info(info, pcs, sph, parm, factor);
}

int qo_hzn_hotine_azimuth_center_dflts(qo_parameter** parms)
{
    return store_defaults(parms, {kFalseEasting, kFalseNorthing, kScaleFactor, kLongitudeOfCenter, kLatitudeOfCenter, kAzimuth});
}

}  // namespace

extern "C" const qo_hzn_vector qo_hzn_hotine_azimuth_center_vector = {
    43037, 0, qo_hzn_hotine_azimuth_center_horizon_gcs, qo_hzn_hotine_azimuth_center_horizon_pcs, nullptr, nullptr,
    qo_hzn_hotine_azimuth_center_info, qo_hzn_hotine_azimuth_center_dflts, nullptr};
