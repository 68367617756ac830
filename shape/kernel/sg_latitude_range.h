/* Latitudes past the poles on a geographic system. Shapes store such latitudes as given, but a
 * measure on the spheroid or a change of coordinate system has no point to take them to: these
 * refuse a shape any of whose latitudes lies beyond +-90 degrees by more than the grid rounds. */
#pragma once

#include "shape/model/sg_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* 1 when the shape lies on a geographic system and one of its points has a latitude whose grid
 * cell lies beyond the cell nearest to a pole, writing that latitude (in the system's angular
 * unit) through latitude when not null; 0 otherwise. The points read are the stored ones (a
 * circle, ellipse or wedge is read by its generated points once they exist). */
int SgsShapeLatitudePastPole(const SgShape* shape, double* latitude);

#ifdef __cplusplus
}
#endif
