// The polar stereographic horizons, shared by the north- and south-pole modules: the
// scale at the pole implied by the standard parallel (Snyder, Map Projections - A
// Working Manual, 1987, eqs. 21-32 and 21-33 with 15-9), the disc it gives, the disc's
// rim drawn as an exact circle about the projection origin, and the extent of the rim.
#pragma once

#include "crs/horizons/horizon_internal.h"

namespace qo::hzn {

// c = sqrt((1 + e)^(1 + e) (1 - e)^(1 - e)) for the eccentricity e.
double polar_c(double e);
// Scale at the pole (north +1, south -1) for the true-scale latitude phiF.
double polar_scale(const qo_spheroid_ae* sph, double phi_f, double pole);
// The disc's radius for that scale, capped at 179 degrees only.
double polar_radius(const qo_spheroid_ae* sph, double phi_f, double pole);

qo_horizon* polar_horizon_gcs(const qo_spheroid_ae* sph, const double* parm, double pole);
// 1441 points clockwise from due east on the circle of the rim's projected radius.
qo_horizon* polar_horizon_pcs(const qo_spheroid_ae* sph, const double* parm, double pole);
// The rim parallel at longitudes 0, 90, -90 and 180 degrees, projected.
int polar_pcsminmax(qo_projcs* pcs, double* min, double* max, double pole);
int polar_info(qo_pcsinfo* info, const double* parm, double factor, double pole);

}  // namespace qo::hzn
