/* Horizons shared by the oblique Mercator family (the four Hotine forms and the two
 * rectified skew orthomorphic forms): the geographic horizon of the azimuth form and of
 * the two-point form, the information routine and the projected horizon outline, which
 * each module turns into metres with its own forward routine. Exported for outside
 * callers as well as for the modules. */
#ifndef QO_HZN_HOTINE_H
#define QO_HZN_HOTINE_H

#include "crs/core/qo_deflists.h"
#include "crs/core/qo_pcsinfo.h"
#include "crs/horizons/qo_horizon.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Constants of the azimuth form, as the projection's own constants routine: ints {2, 29}
 * and 29 doubles; answers 29, or -1 when the record cannot be filled. */
int qo_hzn_hotine_azimuth_constants(qo_constants *c, const qo_spheroid_ae *sph, const double *parm);

/* The excluded zone about the oblique poles and the seam opposite the natural origin, or
 * an inclusive envelope in the normal aspect; reads parm[7], parm[10], parm[11]. */
qo_horizon *qo_hzn_hotine_azimuth_horizon_gcs(const qo_spheroid_ae *sph, const double *parm);
/* The same from two points (parm[8], parm[3]) and (parm[9], parm[4]) and the centre
 * latitude parm[11]; null for coincident points or points at one pole. */
qo_horizon *qo_hzn_hotine_two_point_horizon_gcs(const qo_spheroid_ae *sph, const double *parm);

/* Pole codes from the system's geographic horizon, the longitude of the natural origin
 * as the central meridian, flag 0x10 by the form's own parameters; -1 when the
 * geographic horizon cannot be generated. */
int qo_hzn_hotine_info(qo_pcsinfo *info, qo_projcs *pcs, const qo_spheroid_ae *sph, const double *parm,
                       double factor);

/* The valid area's outline in longitude and latitude (radians), not yet projected: the
 * geographic horizon of the form that parm[15] selects (0 azimuth, otherwise two-point)
 * reversed without its pole pairs, or an envelope walked along its edges. */
qo_horizon *qo_hzn_hotine_horizon_pcs(const qo_spheroid_ae *sph, const double *parm);
qo_horizon *qo_hzn_hotine_azimuth_horizon_pcs(const qo_spheroid_ae *sph, const double *parm);
qo_horizon *qo_hzn_hotine_two_point_horizon_pcs(const qo_spheroid_ae *sph, const double *parm);

#ifdef __cplusplus
}

#include "crs/horizons/horizon_internal.h"

namespace qo::hzn {

// One step of the azimuth horizon, open to tests: copies the ring of n (longitude,
// latitude) pairs, relative to the antipode of the natural origin, into out, inserting
// a detour along the pole between consecutive points whose longitudes jump across the
// seam by more than pi/4 (over the north pole eastward, the south pole westward) when
// the first of them lies beyond 45 degrees of latitude or the seam runs within 1 degree
// of north (azqn, the seam's azimuth at the antipode).
void hotine_route_poles(const double *ring, int n, double azqn, Vec<double> &out);

// The modules' projected horizon: the outline of the form selected by selector (0
// azimuth, 1 two-point), run through the forward routine of prj with the parameters.
qo_horizon *hotine_projected(const qo_prj_vector &prj, double selector, const qo_spheroid_ae *sph,
                             const double *parm);

}  // namespace qo::hzn
#endif

#endif
