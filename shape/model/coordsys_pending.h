/* The coordinate-system library as the shape model sees it: the real headers of crs/core and
 * crs/db (database codes of objects come from the factory header), plus the one function not yet
 * in the tree (the direct geodesic problem), declared here until its own header exists. */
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

/* Direct geodesic problem: longitude and latitude (radians) reached from (lon0, lat0) after
 * distance along azimuth az on the ellipsoid (a, e2). */
void qo_geodesic_coordinate(double* lon, double* lat, double a, double e2, double lon0,
                            double lat0, double distance, double az);

#ifdef __cplusplus
}
#endif
