// World maps that take a latitude of origin phi0 on the authalic sphere (Hammer ellipsoidal,
// Eckert-Greifendorff, Quartic authalic ellipsoidal, Wagner IV and VII). Their horizons are
// those of the equatorial map (phi0 = 0) stretched by k in x and 1/k in y on an ellipsoid, and,
// for phi0 off the equator, a geographic horizon of two excluded slivers along the half meridian
// circle through the antipode of the centre (lam0, beta0). Each module describes itself by one
// StretchedMap and calls these routines.
#pragma once

#include "crs/horizons/horizon_internal.h"

namespace qo::hzn::stretch {

enum class Poles { Point, StraightLine, CurvedLine };

struct StretchedMap {
    const qo_prj_vector* prj;     // projects the outline
    Poles poles;                  // world outline set-up
    bool eight_extent_points;     // the four world corners too, or only edges and poles
};

// Stretch factor k = m(phi0) / cos(beta0), m = cos(phi) / w(phi) (Snyder, Map Projections - A
// Working Manual, 1987, eqs. 14-15 and 3-11), or R_q / a at a pole.
double factor(double a, double e2, double phi0);

// Replicate of an outline about the meridian lam (-pi..pi): both copies within 2e-7 of 0,
// the western copy east of that, the eastern copy west of it.
int meridian_replicate(double lam);

// Pole byte: on_equator for phi0 zero, else 0x06 (phi0 > 0) or 0x60; the central meridian.
void info(qo_pcsinfo* info, const double* parm, double factor, unsigned char on_equator);

// The world outline about meridian 0 with phi0 = 0, projected, stretched on an ellipsoid.
qo_horizon* horizon_pcs(const StretchedMap& map, const qo_spheroid_ae* sph, const double* parm);

// Extent of edge points and poles (and corners) projected with phi0 = 0 and stretched about
// the false origin on an ellipsoid; 0 only when the system cannot be cloned.
int pcsminmax(const StretchedMap& map, qo_projcs* pcs, double* min, double* max);

// The normal-cylindrical envelope on the equator, the two slivers otherwise.
qo_horizon* horizon_gcs(const qo_spheroid_ae* sph, const double* parm);

// Allocates count (>= 2) elements and fills elements 0 and 1 with the slivers along lam0 and
// its opposite meridian; null when phi0 admits no sliver or memory runs out. *far_end receives
// the authalic latitude B = P + beta0 at which the central-meridian sliver ends.
qo_horizon* slivers(double e2, const double* parm, int count, double* far_end);

}  // namespace qo::hzn::stretch
