// Stand-ins for the coordinate-system library functions of coordsys_pending.h, so the shape
// model links before that library exists: no pointer is a valid object, constructors and
// the factory answer null, accessors answer their documented neutral values. This file goes
// away when the coordinate-system library is built into the tree; the coordinate-system
// handle, the geographic, projected, datum and spheroid accessors and the projected-system
// information are already defined there (crs/core), the factory entries by code in crs/db.
#include "shape/model/coordsys_pending.h"

#include <cstddef>

extern "C" {

int qo_factory_code(const void*) { return -1; }

void qo_geodesic_coordinate(double*, double*, double, double, double, double, double, double) {}

}  // extern "C"
