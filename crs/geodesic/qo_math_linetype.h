/* Lines between two points on a spheroid: the line-type codes and their dispatchers, the
 * common densification, and the inverse problem (distance, azimuths), direct problem (point
 * at a distance and azimuth) and extent of each kind of line: geodesic, loxodrome, great
 * ellipse, normal section, and the great circle that serves all of them on a sphere.
 * Angles are radians (lambda longitude, phi geodetic latitude); a spheroid is (a, e2) and a
 * sphere when e2 < 2^-48; distances are in the unit of a; azimuths are clockwise from north
 * in [-pi, pi], az12 at point 1 toward point 2, az21 at point 2 toward point 1. Every output
 * pointer may be null and is then neither computed nor written. */
#ifndef QO_MATH_LINETYPE_H
#define QO_MATH_LINETYPE_H

#ifdef __cplusplus
extern "C" {
#endif

/* Kind of line between two points; any other value acts as the geodesic. */
typedef int qo_linetype;
#define QO_LINETYPE_GEODESIC 0
#define QO_LINETYPE_LOXODROME 1
#define QO_LINETYPE_GREAT_ELLIPTIC 2
#define QO_LINETYPE_NORMAL_SECTION 3

/* Dispatchers by line type. The extent operations answer 1 when the segment has a northern
 * vertex, -1 a southern one, 0 none; the inflection output is the vertex longitude or NaN. */
void qo_geodetic_distance(double *dist, double *az12, double *az21, qo_linetype type, double a, double e2,
                          double lam1, double phi1, double lam2, double phi2);
void qo_geodetic_coordinate(double *lam2, double *phi2, qo_linetype type, double a, double e2, double lam1,
                            double phi1, double dist, double az);
int qo_geodetic_extent_and_inflection(double *phi_min, double *phi_max, double *lam_west, double *lam_east,
                                      double *inflection, qo_linetype type, double e2, double lam1,
                                      double phi1, double lam2, double phi2);

/* Points along a line into pts (lambda, phi pairs), at most max_spacing apart (evenly spread
 * over all `capacity` points when max_spacing <= 0), each computed from point 1; the last
 * point is point 2 as given. Answers the number of points, 0 for a zero-length segment or a
 * capacity below 2, or -n (nothing written) when n points do not fit. A centre longitude
 * other than 0 moves every longitude into [centre - pi, centre + pi]. */
int qo_geodetic_densify_segment_center(double *pts, int capacity, qo_linetype type, double a, double e2,
                                       double lam1, double phi1, double lam2, double phi2,
                                       double max_spacing, double centre_lam);
int qo_geodetic_densify_segment(double *pts, int capacity, qo_linetype type, double a, double e2, double lam1,
                                double phi1, double lam2, double phi2, double max_spacing);

/* Geodesic. */
void qo_geodesic_distance(double *dist, double *az12, double *az21, double a, double e2, double lam1,
                          double phi1, double lam2, double phi2);
void qo_geodesic_coordinate(double *lam2, double *phi2, double a, double e2, double lam1, double phi1,
                            double dist, double az);
int qo_geodesic_extent_and_inflection(double *phi_min, double *phi_max, double *lam_west, double *lam_east,
                                      double *inflection, double e2, double lam1, double phi1, double lam2,
                                      double phi2);
/* Nearest crossing of the equator along the geodesic through point 1 with azimuth az (taken
 * backwards when az leads away from it); az1x is the azimuth at point 1 toward the crossing,
 * azx1 the one at the crossing toward point 1. */
void qo_geodesic_equator_intersect(double *lam_x, double *dist, double *az1x, double *azx1, double a,
                                   double e2, double lam1, double phi1, double az);
/* First crossing of meridian lam_m along the geodesic through point 1, turned by pi when az
 * leads away from that meridian. */
void qo_geodesic_longitude_intersect(double *phi_x, double *dist, double *az1x, double *azx1, double a,
                                     double e2, double lam1, double phi1, double az, double lam_m);
int qo_geodesic_densify_segment_center(double *pts, int capacity, double a, double e2, double lam1,
                                       double phi1, double lam2, double phi2, double max_spacing,
                                       double centre_lam);
int qo_geodesic_densify_segment(double *pts, int capacity, double a, double e2, double lam1, double phi1,
                                double lam2, double phi2, double max_spacing);

/* Great circle on a sphere of radius r. */
void qo_great_circle_distance(double *dist, double *az12, double *az21, double r, double lam1, double phi1,
                              double lam2, double phi2);
void qo_great_circle_distance_by_vectors(double *dist, double *az12, double *az21, double r, double lam1,
                                         double phi1, double lam2, double phi2);
void qo_great_circle_coordinate(double *lam2, double *phi2, double r, double lam1, double phi1, double dist,
                                double az);
void qo_great_circle_equator_intersect(double *lam_x, double *dist, double *az1x, double *azx1, double r,
                                       double lam1, double phi1, double az);
void qo_great_circle_longitude_intersect(double *phi_x, double *dist, double *az1x, double *azx1, double r,
                                         double lam1, double phi1, double az, double lam_m);

/* Great ellipse: the section through the centre of the spheroid. */
void qo_great_elliptic_distance(double *dist, double *az12, double *az21, double a, double e2, double lam1,
                                double phi1, double lam2, double phi2);
void qo_great_elliptic_coordinate(double *lam2, double *phi2, double a, double e2, double lam1, double phi1,
                                  double dist, double az);
int qo_great_elliptic_extent_and_inflection(double *phi_min, double *phi_max, double *lam_west,
                                            double *lam_east, double *inflection, double e2, double lam1,
                                            double phi1, double lam2, double phi2);
int qo_great_elliptic_densify_segment_center(double *pts, int capacity, double a, double e2, double lam1,
                                             double phi1, double lam2, double phi2, double max_spacing,
                                             double centre_lam);
int qo_great_elliptic_densify_segment(double *pts, int capacity, double a, double e2, double lam1,
                                      double phi1, double lam2, double phi2, double max_spacing);

/* Loxodrome (rhumb line): constant azimuth. */
void qo_loxodrome_distance(double *dist, double *az12, double *az21, double a, double e2, double lam1,
                           double phi1, double lam2, double phi2);
void qo_loxodrome_coordinate(double *lam2, double *phi2, double a, double e2, double lam1, double phi1,
                             double dist, double az);
int qo_loxodrome_extent_and_inflection(double *phi_min, double *phi_max, double *lam_west, double *lam_east,
                                       double *inflection, double e2, double lam1, double phi1, double lam2,
                                       double phi2);
int qo_loxodrome_densify_segment_center(double *pts, int capacity, double a, double e2, double lam1,
                                        double phi1, double lam2, double phi2, double max_spacing,
                                        double centre_lam);
int qo_loxodrome_densify_segment(double *pts, int capacity, double a, double e2, double lam1, double phi1,
                                 double lam2, double phi2, double max_spacing);

/* Normal section: the section through the normal at point 1. Its extent is not computed
 * (every output NaN, result 0). */
void qo_normal_section_distance(double *dist, double *az12, double *az21, double a, double e2, double lam1,
                                double phi1, double lam2, double phi2);
void qo_normal_section_coordinate(double *lam2, double *phi2, double a, double e2, double lam1, double phi1,
                                  double dist, double az);
int qo_normal_section_extent_and_inflection(double *phi_min, double *phi_max, double *lam_west,
                                            double *lam_east, double *inflection, double e2, double lam1,
                                            double phi1, double lam2, double phi2);
int qo_normal_section_densify_segment_center(double *pts, int capacity, double a, double e2, double lam1,
                                             double phi1, double lam2, double phi2, double max_spacing,
                                             double centre_lam);
int qo_normal_section_densify_segment(double *pts, int capacity, double a, double e2, double lam1,
                                      double phi1, double lam2, double phi2, double max_spacing);

/* Ring areas. The planar one is the shoelace area of (x, y) pairs. The geodetic one is the
 * area on (a, e2) of a ring of (lambda, phi) pairs whose edges are lines of `type` (parallels
 * when `parallels` is set and an edge's end latitudes are equal), closed or not: the region
 * to the right of the direction of travel when orient != 0, to the left otherwise. */
double qo_cartesian_polygon_area(int n, const double *ring);
double qo_geodetic_polygon_area(int n, const double *ring, int orient, int parallels, qo_linetype type,
                                double a, double e2);
/* The same, asking stop(arg) (when not null) every few thousand edges or densifying points of
 * the walk: once it answers nonzero the walk ends and the area is NaN. A caller whose own caller
 * may want a long call stopped passes its question here. The area is NaN too when the walk's
 * working memory cannot be had; *memory_refused (when not null) then becomes 1, else 0. */
double qo_geodetic_polygon_area_asking(int n, const double *ring, int orient, int parallels, qo_linetype type,
                                       double a, double e2, int (*stop)(void *arg), void *arg,
                                       int *memory_refused);
/* Length on (a, e2) of the path through n (lambda, phi) pairs along geodesics, added to sum:
 * qo_geodesic_distance of each segment added in order (so paths walked one after another
 * make one running sum), each vertex's reduced latitude prepared once. */
double qo_geodesic_path_length(int n, const double *path, double a, double e2, double sum);

#ifdef __cplusplus
}
#endif

#endif
