/* Solvers and plane-geometry helpers: Brent's root finder on [0, pi/2], LU decomposition
 * and back substitution, a backtracking line search for Newton iterations, orientation
 * and point-in-triangle tests, small vector and coordinate-pair helpers, a line-circle
 * intersection, the plane through three points and single-axis rotations on the sphere.
 * The morvane build has no 2D-vector, coordinate-pair, interpolation, closest-coordinate
 * or line-circle helpers. */
#ifndef QO_SOLVERS_H
#define QO_SOLVERS_H

#ifdef __cplusplus
extern "C" {
#endif

/* A coordinate pair (x, y), or (longitude, latitude) in radians. */
typedef struct qo_coord {
  double x;
  double y;
} qo_coord;

typedef double (*qo_zeroin_fn)(void *data, double x);
/* Fills fvec[n] for x[n]; the line search passes a null Jacobian pointer. */
typedef void (*qo_lnsrch_fn)(double x[], void *p1, void *p2, void *p3, double fvec[], double **jacobian);

/* A root of f(data, x) in [0, pi/2]. */
double qo_zeroin(void *data, qo_zeroin_fn f);

/* Crout LU decomposition in place with implicit partial pivoting; a matrix with a zero row
 * is left unchanged (with the permutation zero). parity may be null. */
void qo_ludcmp(int n, double **a, int *permutation, int *parity);
void qo_lubksb(int n, double **a, const int *permutation, double b[]);
/* Backtracking line search along p from x_old; answers 1 done, 0 failed; check is set
 * when x converged back onto x_old. */
int qo_lnsrch(int n, double x_old[], double g[], void *p1, void *p2, void *p3, double max_step, double x[],
              double fvec[], double p[], double *f, int *check, qo_lnsrch_fn fn);

/* Orientation 1 counter-clockwise, -1 clockwise, 0 collinear with an arrangement code:
 * 5 p1 between p2 and p3, 4 p2 nearer than p3, 6 p3 on p1, 3 p3 between p1 and p2. */
void qo_is_ccw(int *orientation, int *arrangement, double x1, double y1, double x2, double y2, double x3,
               double y3);
int qo_is_point_in_triangle(double x1, double y1, double x2, double y2, double x3, double y3, double px,
                            double py);

void qo_vector3d_cross_product(const double *u, const double *v, double *out);
double qo_vector3d_dot_product(const double *u, const double *v);
double qo_vector3d_magnitude(const double *u);

void qo_xyminmax_from_coordarray(const qo_coord *coords, int count, qo_coord *min, qo_coord *max);
/* The plane A x + B y + C z + D = 0 through three points, optionally of unit normal and
 * oriented (orientation -1 flips the chosen sign). */
void qo_plane_equation_coefficients(const double *p1, const double *p2, const double *p3, double out[4],
                                    int normalise, int orientation);

/* Rotation of (lambda, phi) about axis 0 (x), 1 (y) or 2 (the polar axis) by omega, the
 * signs of a and b choosing the sense; _2 takes cos and sin of the angle. */
void qo_lam_phi_single_axis_rotation_on_sphere_1(int axis, int a, int b, double *lam_out, double *phi_out,
                                                 double lam, double phi, double omega);
void qo_lam_phi_single_axis_rotation_on_sphere_2(int axis, int a, int b, double *lam_out, double *phi_out,
                                                 double lam, double phi, double cos_omega, double sin_omega);

/* Not in the morvane library: */
double qo_vector2d_cross_product(const double *u, const double *v);
double qo_vector2d_dot_product(const double *u, const double *v);
void qo_coord_set(qo_coord *c, double x, double y);
void qo_coord_copy(qo_coord source, qo_coord *destination);
double qo_coords_distance_squared(qo_coord p, qo_coord q);
void qo_coords_interpolate(qo_coord p, qo_coord q, qo_coord *out, double t);
double qo_scalars_interpolate(double a, double b, double t);
/* Parameter t of the projection of p on the line p1-p2, clamped to [0, 1] unless unclamped. */
double qo_get_closest_coordinate(qo_coord p1, qo_coord p2, qo_coord p, int unclamped);
/* Intersections of the line through p1 and p2 with a circle; (0, 0) for a missing point. */
void qo_line_circle_intersection(qo_coord p1, qo_coord p2, qo_coord centre, qo_coord *out1, qo_coord *out2,
                                 double radius);

#ifdef __cplusplus
}
#endif

#endif
