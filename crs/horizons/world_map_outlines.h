// Outlines, in longitude and latitude about central meridian 0, that the Bonne, Cassini and
// Goode homolosine modules run through their projections' forward routines; declared here so
// that the tests can run the same outlines through a peer's forward.
#pragma once

#include "crs/horizons/qo_horizon.h"

namespace qo::hzn {

// The Bonne outline for the standard parallel phi1: both edge meridians densified every 0.05
// degrees, pulled inward towards the cusp at the pole on phi1's side.
qo_horizon* bonne_outline(double phi1);
// The Cassini outline on the ellipsoid: the meridians 45 degrees either side of the centre.
qo_horizon* cassini_outline();
// The outline of Goode's interrupted homolosine (option 1 or 2) round all its lobes.
qo_horizon* goode_interrupted_outline(int option);

}  // namespace qo::hzn
