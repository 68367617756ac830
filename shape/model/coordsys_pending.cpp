// Stand-in for the coordinate-system library function of coordsys_pending.h not yet in the
// tree (the direct geodesic problem), so the shape model links. This file goes away when it
// is built; everything else the shape model uses is defined in crs/core and crs/db.
#include "shape/model/coordsys_pending.h"

#include <cstddef>

extern "C" {

void qo_geodesic_coordinate(double*, double*, double, double, double, double, double, double) {}

}  // extern "C"
