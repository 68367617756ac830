/* Projection horizons: the outline of the region in which a projection is valid, as an
 * array of envelopes, rings and segments in radians (geographic) or metres (projected),
 * the generators that turn a coordinate system into a horizon in its own units, the
 * shared outline building blocks of the horizon modules, the projected extents built on
 * them, the geographic extent operations and the point-to-horizon relation. */
#ifndef QO_HORIZON_H
#define QO_HORIZON_H

#include "crs/core/qo_deflists.h"
#include "crs/core/qo_extent.h"
#include "crs/core/qo_projcs.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Element kinds. */
#define QO_HORIZON_ENVELOPE 0 /* two corners: (min x, min y), (max x, max y) */
#define QO_HORIZON_POLYGON 1  /* closed ring, first point repeated at the end */
#define QO_HORIZON_SEGMENT 2  /* two points, no area */

/* Replicate values of geographic horizons. */
#define QO_HORIZON_REPLICATE_NONE 0
#define QO_HORIZON_REPLICATE_WEST 1 /* also shifted by -2 pi */
#define QO_HORIZON_REPLICATE_EAST 2 /* also shifted by +2 pi */
#define QO_HORIZON_REPLICATE_BOTH 3

/* One element of a horizon array; every element repeats the array's count. */
typedef struct qo_horizon {
  int count;
  int kind;
  int inclusive; /* 1 valid region, 0 excluded region */
  int replicate;
  int npoints;
  double *points; /* npoints (x, y) pairs, owned */
} qo_horizon;

/* ---- Records and generation ----------------------------------------------------- */

/* count elements, all fields zero but count; null when memory runs out. */
qo_horizon *qo_horizon_allocate(int count);
/* Frees every element's points and the array; null is accepted. */
void qo_horizon_del(qo_horizon *horizon);

/* Geographic horizon of a geographic or projected system in its angular unit. */
qo_horizon *qo_horizon_gcs_generate(const void *coordsys);
qo_horizon *qo_generate_horizon(const void *coordsys);
/* Projected horizon in the system's linear unit, false origin applied. */
qo_horizon *qo_horizon_pcs_generate(const qo_projcs *pcs);
qo_horizon *qo_horizon_gcs_raster_generate(const qo_projcs *pcs);
/* In the linear unit, without the false origin. */
qo_horizon *qo_horizon_pcs_raster_generate(const qo_projcs *pcs);

/* ---- Geographic building blocks (radians) ---------------------------------------- */

/* The whole world but a 4e-7 rad sliver at the antimeridian of parm[2]. */
qo_horizon *qo_horizon_gcs_normal_cylindrical(const qo_spheroid_ae *sph, const double *parm);
/* The cap of angular radius (0 < radius < pi) about (lon0, lat0), traced every step
 * degrees of azimuth: by great circles on the sphere of radius a when e2 is 0, by
 * geodesics on the ellipsoid (a, e2) otherwise, the rim at the meridian arc that spans
 * the radius from a pole. */
qo_horizon *qo_horizon_gcs_circle_setup(double a, double e2, double lon0, double lat0,
                                        double radius, double step);

/* Shape-preserving densifiers (not in the morvane library). Points are appended to out, a vector of
 * (x, y) double pairs; the result is 1, or 0 when a piece reached the minimum lengths
 * before meeting the tolerance (or the tolerance is not above 0: nothing appended). */

/* A geographic edge: from (lon, lat) to (v1, v2) in straight mode; in arc mode an arc
 * of the circle of the given geodesic distance about (lon, lat) from azimuth v1 to v2. */
typedef struct qo_hzn_segment {
  double lon, lat;
  double v1, v2;
  double distance;
  double a, e2;
} qo_hzn_segment;

/* The straight projected edge segment[0..3] = (x0, y0, x1, y1) as geographic points. */
int qo_shape_preserve_inverse_gcs_segment(const double *segment, int include_first, int include_last,
                                          qo_prj_conv_rtn forward, qo_prj_conv_rtn inverse,
                                          const qo_constants *constants, double geo_min, double pcs_min,
                                          double tolerance, const qo_spheroid_ae *sph, const double *parm,
                                          struct qo_vector *out);
/* mode 1: arc; any other: straight. */
int qo_shape_preserve_gcs_segment(const qo_hzn_segment *segment, int mode, int include_first, int include_last,
                                  qo_prj_conv_rtn forward, const qo_constants *constants, double geo_min,
                                  double tolerance, const qo_spheroid_ae *sph, const double *parm,
                                  struct qo_vector *out);

/* ---- Projected building blocks (outlines in radians about central meridian 0) ----- */

qo_horizon *qo_horizon_pcs_world_point_poles_setup(double step, double inset);
qo_horizon *qo_horizon_pcs_world_straight_line_poles_setup(double step, double polar_step,
                                                           double change_lat, double inset);
qo_horizon *qo_horizon_pcs_world_curved_line_poles_setup(double step, double inset);
qo_horizon *qo_horizon_pcs_conic1(const qo_spheroid_ae *sph, const double *parm);
qo_horizon *qo_horizon_pcs_circle_setup(double a, double e2, double lon0, double lat0,
                                        double radius, double step);

/* Projected extents in the system's linear unit, false origin included: 1, or 0. */
int qo_horizon_world_oval_pcsminmax(qo_projcs *pcs, double *min, double *max);
int qo_horizon_world_box_pcsminmax(qo_projcs *pcs, double *min, double *max);
int qo_horizon_default_pcsminmax(qo_projcs *pcs, double *min, double *max);

/* ---- Geographic extent ---------------------------------------------------------- */

int qo_gcs_extent_is_empty(const qo_gcs_extent *e);
int qo_gcs_extent_inside(const qo_gcs_extent *e, double lon, double lat, double factor,
                         double pm);
/* 0 outside or empty, 1 on an edge, 3 at a corner, 4 strictly inside. */
int qo_gcs_extent_relation(const qo_gcs_extent *e, double lon, double lat, double factor,
                           double pm);
double qo_gcs_extent_measure(const qo_gcs_extent *e, double a, double e2);
double qo_gcs_extent_measure_wgs1984(const qo_gcs_extent *e);
double qo_gcs_extent_area(const qo_gcs_extent *e, double a, double e2);
double qo_gcs_extent_area_wgs1984(const qo_gcs_extent *e);
int qo_gcs_extent_is_world(const qo_gcs_extent *e);
/* out: two extents or null. 0 disjoint, 1 an argument empty, 2 two pieces, 3 one piece,
 * 4 a lies inside b. */
int qo_gcs_extent_intersect(const qo_gcs_extent *a, const qo_gcs_extent *b, qo_gcs_extent *out);
int qo_gcs_extent_containment(const qo_gcs_extent *a, const qo_gcs_extent *b,
                              qo_gcs_extent *out);

/* ---- Point against horizon, convergence ----------------------------------------- */

#define QO_POINT_GEOGRAPHIC 1
#define QO_POINT_PROJECTED 2

/* -1 bad point type, 0 outside, 1 on an edge, 3 on a vertex or corner, 4 inside. */
int qo_point_to_horizon_relation(qo_projcs *pcs, const qo_horizon *horizon, int type, double x,
                                 double y);
/* Grid convergence in radians (negated unless sign < 0), or NaN. */
double qo_convergence_angle(qo_projcs *pcs, int type, int sign, int check,
                            const qo_horizon *horizon, double x, double y);

#ifdef __cplusplus
}
#endif

#endif
