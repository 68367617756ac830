/* The coordinate-system library as the shape model sees it: the real headers of crs/core and
 * crs/db, plus the two functions not yet in the tree (database codes of objects and the direct
 * geodesic problem), declared here until their own headers exist. */
#pragma once

#include "crs/core/qo_coordsys.h"
#include "crs/core/qo_projcs.h"
#include "crs/core/qo_vertcs.h"
#include "crs/core/qo_hvcoordsys.h"
#include "crs/core/qo_pcsinfo.h"
#include "crs/db/qo_factory.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The database code of an object's definition, or -1 when the databases hold none. */
int qo_factory_code(const void* obj);

/* Direct geodesic problem: longitude and latitude (radians) reached from (lon0, lat0) after
 * distance along azimuth az on the ellipsoid (a, e2). */
void qo_geodesic_coordinate(double* lon, double* lat, double a, double e2, double lon0,
                            double lat0, double distance, double az);

#ifdef __cplusplus
}
#endif
