// Horizon of the Polar_Stereographic_Variant_A projection, code 43066, the polar
// stereographic defined by its scale at the pole: the oblique Stereographic module's
// horizons and information with the centre moved onto the pole of the sign of
// Latitude_Of_Origin (0 counts as north).
#include <cmath>

#include "crs/horizons/horizon_internal.h"

namespace {

using namespace qo::hzn;

// A copy of the parameters whose latitude of origin lies on its pole.
struct Snapped {
    qo_parm_array v;
    explicit Snapped(const double* parm)
    {
        for (int i = 0; i < QO_PARM_COUNT; ++i)
            v[i] = parm[i];
        const double phi0 = parm[6], pole = phi0 >= 0.0 ? kHalfPi : -kHalfPi;
        if (!(phi0 == pole || std::fabs(phi0 - pole) <= (1.0 + (std::fabs(phi0) + kHalfPi) / 2.0) * QO_EPS53))
            v[6] = pole;
    }
};

int qo_hzn_polar_stereographic_variant_a_info(qo_pcsinfo* info, qo_projcs* pcs, const qo_spheroid_ae* sph,
                                              const double* parm, double factor)
{
    return qo_hzn_stereographic_vector.info(info, pcs, sph, Snapped(parm).v, factor);
}

int qo_hzn_polar_stereographic_variant_a_dflts(qo_parameter** parms)
{
    return store_defaults(parms, {kFalseEasting, kFalseNorthing, kScaleFactor, kLongitudeOfOrigin, kLatitudeOfOrigin});
}

qo_horizon* qo_hzn_polar_stereographic_variant_a_horizon_gcs(const qo_spheroid_ae* sph, const double* parm)
{
    return qo_hzn_stereographic_vector.horizon_gcs(sph, Snapped(parm).v);
}

qo_horizon* qo_hzn_polar_stereographic_variant_a_horizon_pcs(const qo_spheroid_ae* sph, const double* parm)
{
    return qo_hzn_stereographic_vector.horizon_pcs(sph, Snapped(parm).v);
}

}  // namespace

extern "C" const qo_hzn_vector qo_hzn_polar_stereographic_variant_a_vector = {
    43066, 0, qo_hzn_polar_stereographic_variant_a_horizon_gcs, qo_hzn_polar_stereographic_variant_a_horizon_pcs,
    nullptr, nullptr, qo_hzn_polar_stereographic_variant_a_info, qo_hzn_polar_stereographic_variant_a_dflts,
    nullptr};
