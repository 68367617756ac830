// Horizon of the Gnomonic projection, code 43047: the Gnomonic_Ellipsoidal module forced
// onto the sphere of radius a; the extent is the 75-degree disc's rim about (0, 0).
#include "crs/core/qo_parameter.h"
#include "crs/horizons/horizon_internal.h"

namespace {

using namespace qo::hzn;

// Serves the sphere-only record by handing its work to the ellipsoidal module's vector. The
// information and default routines pass their arguments straight through, while the two horizon
// routines first swap the caller's spheroid for a local one with zero eccentricity. Only the
// extent is computed here, on a clone recentred at the origin.
int qo_hzn_gnomonic_info(qo_pcsinfo* info, qo_projcs* pcs, const qo_spheroid_ae* sph, const double* parm,
                         double factor)
{
    return qo_hzn_gnomonic_ellipsoidal_vector.info(info, pcs, sph, parm, factor);
}

int qo_hzn_gnomonic_dflts(qo_parameter** parms)
{
    return qo_hzn_gnomonic_ellipsoidal_vector.dflts(parms);
}

qo_horizon* qo_hzn_gnomonic_horizon_gcs(const qo_spheroid_ae* sph, const double* parm)
{
    const qo_spheroid_ae s{sph->a, 0.0};
    return qo_hzn_gnomonic_ellipsoidal_vector.horizon_gcs(&s, parm);
}

qo_horizon* qo_hzn_gnomonic_horizon_pcs(const qo_spheroid_ae* sph, const double* parm)
{
    const qo_spheroid_ae s{sph->a, 0.0};
    return qo_hzn_gnomonic_ellipsoidal_vector.horizon_pcs(&s, parm);
}

int qo_hzn_gnomonic_pcsminmax(qo_projcs* pcs, double* min, double* max)
{
    qo_projcs* clone = qo_projcs_clone(pcs);
    if (!clone)
        return 0;
    qo_parameter** slots = qo_projcs_parameters_ptr(clone);
    // Slots 10 and 11 are zeroed on the clone, so the caller's system keeps its own centre.
    qo_parameter_value_set(slots[10], 0.0);
    qo_parameter_value_set(slots[11], 0.0);
    qo_projcs_unload_constants(clone);
    // The rim offset goes into the clone's angular unit: with degrees, 1.30899... / 0.0174532...
    // gives 75.
    const double b = kGnomonicRadius / angular_factor(clone);
    double xy[8] = {-b, 0.0, 0.0, b, b, 0.0, 0.0, -b};
    // The clone is handed over here and deleted by the callee on success and failure alike.
    return extent_of_points(clone, 4, xy, min, max);
}

}  // namespace

extern "C" const qo_hzn_vector qo_hzn_gnomonic_vector = {
    43047, 0, qo_hzn_gnomonic_horizon_gcs, qo_hzn_gnomonic_horizon_pcs, nullptr, nullptr,
    qo_hzn_gnomonic_info, qo_hzn_gnomonic_dflts, qo_hzn_gnomonic_pcsminmax};
