// Horizon of the Rectified_Skew_Orthomorphic_Natural_Origin projection, code 43053: the oblique Mercator
// family's shared geographic horizon (azimuth form), information routine and projected
// outline, the outline turned into metres by this projection's own forward routine, which
// also applies the rectifying rotation of the grid.
#include "crs/horizons/qo_hzn_hotine.h"

namespace {

using namespace qo::hzn;

qo_horizon* qo_hzn_rso_natorigin_horizon_gcs(const qo_spheroid_ae* sph, const double* parm)
{
    return qo_hzn_hotine_azimuth_horizon_gcs(sph, parm);
}

// The outline of the azimuth form (selector 0.0 in slot 15 of a private copy of the
// parameters), in metres by this projection's forward routine.
qo_horizon* qo_hzn_rso_natorigin_horizon_pcs(const qo_spheroid_ae* sph, const double* parm)
{
    return hotine_projected(qo_prj_rso_natorigin_vector, 0.0, sph, parm);
}

int qo_hzn_rso_natorigin_info(qo_pcsinfo* info, qo_projcs* pcs, const qo_spheroid_ae* sph, const double* parm,
                              double factor)
{
    return qo_hzn_hotine_info(info, pcs, sph, parm, factor);
}

int qo_hzn_rso_natorigin_dflts(qo_parameter** parms)
{
    return store_defaults(parms, {kFalseEasting, kFalseNorthing, kScaleFactor, kLongitudeOfCenter, kLatitudeOfCenter,
                                  kAzimuth, kXYPlaneRotation});
}

}  // namespace

extern "C" const qo_hzn_vector qo_hzn_rso_natorigin_vector = {
    43053, 0, qo_hzn_rso_natorigin_horizon_gcs, qo_hzn_rso_natorigin_horizon_pcs, nullptr, nullptr,
    qo_hzn_rso_natorigin_info, qo_hzn_rso_natorigin_dflts, nullptr};
