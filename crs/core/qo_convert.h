/* Conversion drivers: the public entry points that convert points in place between a
 * projected system and its geographic system, and between the two geographic systems of
 * a geographic transformation. Points are count (x, y) pairs in the systems' own units
 * (longitude, latitude in the angular unit; easting, northing in the linear unit). Each
 * driver answers the number of points the method converted, 0 when the method has no
 * routine for the direction, -1 for bad arguments. */
#ifndef QO_CONVERT_H
#define QO_CONVERT_H

#include "crs/core/qo_geogtran.h"
#include "crs/core/qo_projcs.h"

#ifdef __cplusplus
extern "C" {
#endif

int qo_geog_to_proj(qo_projcs *pcs, int count, double *xy);
int qo_proj_to_geog(qo_projcs *pcs, int count, double *xy);
/* Longitudes come back within half a turn of centre (in the geographic unit). */
int qo_proj_to_geog_center(qo_projcs *pcs, int count, double *xy, double centre);
/* Direction 0: projected to geographic; 1: geographic to projected; other: 0. */
int qo_proj_geog(qo_projcs *pcs, int count, double *xy, int direction);

/* Direction 0: from the first geographic system to the second; non-zero: back. Heights,
 * when given, are count values the method may read and update. */
int qo_geog_to_geog(qo_geogtran *gt, int count, double *xy, double *h, int direction);
int qo_geog1_to_geog2(qo_geogtran *gt, int count, double *xy, double *h);
int qo_geog2_to_geog1(qo_geogtran *gt, int count, double *xy, double *h);
int qo_geog_to_geog_center(qo_geogtran *gt, int count, double *xy, double *h, int direction,
                           double centre);

#ifdef __cplusplus
}
#endif

#endif
