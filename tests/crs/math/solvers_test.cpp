// Root finder, LU solution, line search, orientation, point in triangle and the plane and
// sphere helpers. Builds for both deliverables: morvane keeps the permutation as given
// when the matrix is singular and has no coordinate-pair helpers.
#include "crs/math/qo_solvers.h"
#include "crs/math/qo_tolerance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

double sin_minus_half(void *, double x) { return std::sin(x) - 0.5; }
double identity(void *, double x) { return x; }
double always_nan(void *, double) { return std::numeric_limits<double>::quiet_NaN(); }
// Counts its own calls through the data pointer, which also shows that the solver hands that
// pointer on unchanged.
double counted_cubic(void *data, double x) {
  ++*static_cast<int *>(data);
  return (x - 1.0) * (x - 1.0) * (x - 1.0);
}

TEST(Zeroin, FindsTheRootInTheQuarterTurn) {
  // No bracket is passed: the search runs over 0 to pi/2, and sin x = 0.5 has its only root there
  // at pi/6.
  EXPECT_NEAR(qo_zeroin(nullptr, sin_minus_half), QO_PI / 6, 1e-14);
  EXPECT_EQ(qo_zeroin(nullptr, identity), 0.0);
  int calls = 0;
  // At a triple root an error of 1e-5 in x leaves a residual of only 1e-15, so the abscissa cannot
  // be held to the tolerance used above.
  EXPECT_NEAR(qo_zeroin(&calls, counted_cubic), 1.0, 1e-5);  // flat root: |f| small first
  EXPECT_LT(calls, 200);
  double r = qo_zeroin(nullptr, always_nan);  // terminates with some abscissa
  EXPECT_GE(r, 0.0);
  EXPECT_LE(r, QO_PI_2);
}

TEST(Lu, SolvesWithRowExchange) {
  // The first pivot is 0, so elimination cannot start without exchanging the rows. One exchange
  // makes the parity -1.
  double r0[2] = {0, 1}, r1[2] = {1, 0};
  double *a[2] = {r0, r1};
  int perm[2], parity;
  qo_ludcmp(2, a, perm, &parity);
  EXPECT_EQ(parity, -1);
  double b[2] = {3, 4};
  // Needs the factors that qo_ludcmp left in a and the permutation from the same call. The
  // solution replaces the right-hand side: the rows read x1 = 3 and x0 = 4, so b becomes (4, 3).
  qo_lubksb(2, a, perm, b);
  EXPECT_EQ(b[0], 4.0);
  EXPECT_EQ(b[1], 3.0);
}

TEST(Lu, SolvesAGeneralSystemAndAcceptsNullParity) {
  double r0[3] = {2, 1, 1}, r1[3] = {4, -6, 0}, r2[3] = {-2, 7, 2};
  double *a[3] = {r0, r1, r2};
  int perm[3];
  // The parity matters only for a determinant, so a caller that just solves a system may pass
  // null.
  qo_ludcmp(3, a, perm, nullptr);
  double b[3] = {5, -2, 9};  // solution (1, 1, 2)
  qo_lubksb(3, a, perm, b);
  EXPECT_NEAR(b[0], 1.0, 1e-15);
  EXPECT_NEAR(b[1], 1.0, 1e-15);
  EXPECT_NEAR(b[2], 2.0, 1e-15);
}

TEST(Lu, ZeroRowLeavesTheMatrixUnchanged) {
  double r0[2] = {1, 2}, r1[2] = {0, 0};
  double *a[2] = {r0, r1};
  // The values 7 and 0 cannot result from a valid run, so the checks show which outputs were
  // written.
  int perm[2] = {7, 7}, parity = 0;
  qo_ludcmp(2, a, perm, &parity);
  EXPECT_EQ(r0[0], 1.0);
  EXPECT_EQ(r0[1], 2.0);
  EXPECT_EQ(parity, 1);
#ifndef QUILLET_MORVANE_REVISION
  EXPECT_EQ(perm[0], 0);  // cleared first
  EXPECT_EQ(perm[1], 0);
#else
  EXPECT_EQ(perm[0], 7);  // older routine: left as given
  EXPECT_EQ(perm[1], 7);
#endif
}

// f(x) = (x0^2 + x1^2 - 4, x0 - x1), a root at (sqrt 2, sqrt 2).
void circle_line(double x[], void *, void *, void *, double fvec[], double **jacobian) {
  // The line search needs only function values and has to pass null for the Jacobian. The three
  // data pointers are unused here.
  EXPECT_EQ(jacobian, nullptr);
  fvec[0] = x[0] * x[0] + x[1] * x[1] - 4.0;
  fvec[1] = x[0] - x[1];
}

TEST(LineSearch, FullNewtonStepIsAcceptedWhenItDecreases) {
  // At this start the residuals are (-1.56, -0.2), so half the squared sum is about 1.2368.
  double x_old[2] = {1.0, 1.2};
  double fv[2];
  circle_line(x_old, nullptr, nullptr, nullptr, fv, nullptr);
  double f = 0.5 * (fv[0] * fv[0] + fv[1] * fv[1]);
  // Jacobian [[2x0, 2x1], [1, -1]]; gradient J^T f; Newton direction -J^-1 f.
  double j00 = 2 * x_old[0], j01 = 2 * x_old[1], j10 = 1, j11 = -1;
  double g[2] = {j00 * fv[0] + j10 * fv[1], j01 * fv[0] + j11 * fv[1]};
  double det = j00 * j11 - j01 * j10;
  // Solves the 2 by 2 system by Cramer's rule. With det = -4.4 the step is about (0.4636, 0.2636),
  // which leads to (1.4636, 1.4636) and lowers f to about 0.04.
  double p[2] = {-(j11 * fv[0] - j01 * fv[1]) / det, -(-j10 * fv[0] + j00 * fv[1]) / det};
  double x[2], fvec[2];
  int check = -1;
  double f_old = f;
  // The limit of 100 far exceeds the step length of about 0.53, so the step is taken whole. On
  // success f is overwritten with the value at the new point, which is why f_old was saved.
  EXPECT_EQ(qo_lnsrch(2, x_old, g, nullptr, nullptr, nullptr, 100.0, x, fvec, p, &f, &check, circle_line), 1);
  EXPECT_EQ(check, 0);
  EXPECT_LT(f, f_old);
}

TEST(LineSearch, BacktracksAndLimitsTheStep) {
  double x_old[2] = {1.0, 1.2};
  double fv[2];
  circle_line(x_old, nullptr, nullptr, nullptr, fv, nullptr);
  double f = 0.5 * (fv[0] * fv[0] + fv[1] * fv[1]);
  double f_old = f;
  double g[2] = {2 * x_old[0] * fv[0] + fv[1], 2 * x_old[1] * fv[0] - fv[1]};
  // The length is about 243. Even the unit step raises f to about 3.3, so it has to be shortened
  // further to decrease.
  double p[2] = {-g[0] * 50, -g[1] * 50};  // far too long: scaled to max_step, then backtracked
  double x[2], fvec[2];
  int check = -1;
  EXPECT_EQ(qo_lnsrch(2, x_old, g, nullptr, nullptr, nullptr, 1.0, x, fvec, p, &f, &check, circle_line), 1);
  // The scaling is done in place, so the caller's p holds the limited direction afterwards.
  EXPECT_NEAR(std::hypot(p[0], p[1]), 1.0, 1e-15);
  EXPECT_LT(f, f_old);
  // An uphill direction cannot decrease: the cubic model has no real minimum, failure.
  double up[2] = {g[0], g[1]};
  // The previous call changed f, and the search compares against the value at x_old, so it has to
  // be restored before each new call.
  f = f_old;
  EXPECT_EQ(qo_lnsrch(2, x_old, g, nullptr, nullptr, nullptr, 1.0, x, fvec, up, &f, &check, circle_line), 0);
  // A step below the resolution of x: converged on x, which is restored.
  double tiny[2] = {-g[0] * 1e-20, -g[1] * 1e-20};
  f = f_old;
  // The step is about 3e-20 per component, while doubles near 1 are 2.2e-16 apart. The return
  // value is 1 as for an accepted step; only check tells the two apart.
  EXPECT_EQ(qo_lnsrch(2, x_old, g, nullptr, nullptr, nullptr, 1.0, x, fvec, tiny, &f, &check, circle_line), 1);
  EXPECT_EQ(check, 1);
  EXPECT_EQ(x[0], x_old[0]);
  EXPECT_EQ(x[1], x_old[1]);
}

TEST(Orientation, CodesOfCollinearArrangements) {
  const struct {
    double x1, y1, x2, y2, x3, y3;
    // Orientation is 1 for counter-clockwise, -1 for clockwise and 0 for collinear points. The
    // arrangement stays 0 unless they are collinear. Then 3 means the third point lies between the
    // others or on the second, 4 beyond the second or with the first two equal, 5 before the first
    // and 6 on the first.
    int orientation, arrangement;
  } cases[] = {
      {0, 0, 1, 0, 0, 1, 1, 0},  {0, 0, 0, 1, 1, 0, -1, 0}, {0, 0, 2, 0, 1, 0, 0, 3}, {0, 0, 1, 0, 2, 0, 0, 4},
      {1, 0, 0, 0, 2, 0, 0, 5},  {0, 0, 1, 0, 0, 0, 0, 6},  {0, 0, 0, 0, 1, 0, 0, 4}, {0, 0, 1, 1, 1, 1, 0, 3},
  };
  for (const auto &c : cases) {
    // 9 is neither an orientation nor an arrangement code, so an output left unwritten would show.
    int o = 9, a = 9;
    qo_is_ccw(&o, &a, c.x1, c.y1, c.x2, c.y2, c.x3, c.y3);
    EXPECT_EQ(o, c.orientation) << c.x2 << " " << c.y2 << " " << c.x3 << " " << c.y3;
    EXPECT_EQ(a, c.arrangement) << c.x2 << " " << c.y2 << " " << c.x3 << " " << c.y3;
  }
}

TEST(Orientation, PointInTriangleCountsTheBoundary) {
  EXPECT_EQ(qo_is_point_in_triangle(0, 0, 4, 0, 0, 4, 1, 1), 1);
  EXPECT_EQ(qo_is_point_in_triangle(0, 0, 0, 4, 4, 0, 1, 1), 1);  // clockwise triangle
  EXPECT_EQ(qo_is_point_in_triangle(0, 0, 4, 0, 0, 4, 4, 0), 1);  // vertex
  EXPECT_EQ(qo_is_point_in_triangle(0, 0, 4, 0, 0, 4, 2, 2), 1);  // edge
  // The slanted edge is x + y = 4, so (2, 2) above lies on it and (3, 3) outside.
  EXPECT_EQ(qo_is_point_in_triangle(0, 0, 4, 0, 0, 4, 3, 3), 0);
  // Degenerate triangle (0,0), (2,0), (1,0): a segment.
  EXPECT_EQ(qo_is_point_in_triangle(0, 0, 2, 0, 1, 0, 2, 0), 1);
  EXPECT_EQ(qo_is_point_in_triangle(0, 0, 2, 0, 1, 0, 1.5, 0), 1);
  EXPECT_EQ(qo_is_point_in_triangle(0, 0, 2, 0, 1, 0, 0, 0), 0);
  EXPECT_EQ(qo_is_point_in_triangle(0, 0, 2, 0, 1, 0, 3, 0), 0);
}

TEST(Vectors, ThreeDimensionalHelpersAndNullPointers) {
  const double u[3] = {1, 0, 0}, v[3] = {0, 1, 0};
  double out[3] = {9, 9, 9};
  qo_vector3d_cross_product(u, v, out);
  EXPECT_EQ(out[0], 0.0);
  EXPECT_EQ(out[1], 0.0);
  EXPECT_EQ(out[2], 1.0);
  qo_vector3d_cross_product(u, nullptr, out);  // nothing happens
  EXPECT_EQ(out[2], 1.0);
  EXPECT_EQ(qo_vector3d_dot_product(u, v), 0.0);
  // A null operand gives 0, which a caller cannot tell from perpendicular vectors.
  EXPECT_EQ(qo_vector3d_dot_product(nullptr, v), 0.0);
  const double w[3] = {2, 3, 6};
  EXPECT_DOUBLE_EQ(qo_vector3d_magnitude(w), 7.0);
  EXPECT_EQ(qo_vector3d_magnitude(nullptr), 0.0);
}

TEST(Extent, MinMaxOfACoordinateArray) {
  const qo_coord pts[] = {{1, 5}, {-2, 7}, {3, -1}};
  qo_coord lo, hi;
  // The extremes come from different points, so neither corner of the extent is itself one of the
  // inputs.
  qo_xyminmax_from_coordarray(pts, 3, &lo, &hi);
  EXPECT_EQ(lo.x, -2.0);
  EXPECT_EQ(lo.y, -1.0);
  EXPECT_EQ(hi.x, 3.0);
  EXPECT_EQ(hi.y, 7.0);
  // A null array sets both corners to zero, whereas a null corner pointer makes the call do
  // nothing.
  qo_xyminmax_from_coordarray(nullptr, 3, &lo, &hi);
  EXPECT_EQ(lo.x, 0.0);
  EXPECT_EQ(hi.y, 0.0);
  qo_xyminmax_from_coordarray(pts, 3, nullptr, &hi);  // nothing happens, no crash
}

TEST(Plane, CoefficientsNormalisedAndOriented) {
  const double p1[3] = {0, 0, 1}, p2[3] = {1, 0, 1}, p3[3] = {0, 1, 1};
  double out[4];
  // The edges from p1 are (1, 0, 0) and (0, 1, 0), their cross product is (0, 0, 1), and the plane
  // z = 1 gives D = -1. The last argument chooses between this form and its negative.
  qo_plane_equation_coefficients(p1, p2, p3, out, 1, 1);
  EXPECT_EQ(out[0], 0.0);
  EXPECT_EQ(out[1], 0.0);
  EXPECT_EQ(out[2], 1.0);
  EXPECT_EQ(out[3], -1.0);
  qo_plane_equation_coefficients(p1, p2, p3, out, 1, -1);
  EXPECT_EQ(out[2], -1.0);
  EXPECT_EQ(out[3], 1.0);
  // Through the origin: D is 0 and the sign follows C.
  const double q1[3] = {0, 0, 0}, q2[3] = {0, 1, 0}, q3[3] = {1, 0, 0};
  qo_plane_equation_coefficients(q1, q2, q3, out, 0, 1);
  // The raw cross product of these points is (0, 0, -1), so C = 1 shows that the sign was turned
  // as asked.
  EXPECT_EQ(out[2], 1.0);
}

TEST(Rotation, SingleAxisRotationsOnTheSphere) {
  const double kDeg = QO_PI / 180.0;
  double lam, phi;
  // Polar axis: a shift of longitude, sense chosen by the signs of a and b.
  qo_lam_phi_single_axis_rotation_on_sphere_1(2, 1, -1, &lam, &phi, 10 * kDeg, 20 * kDeg, 30 * kDeg);
  EXPECT_NEAR(lam, -20 * kDeg, 1e-15);
  // A turn about the polar axis must not touch the latitude, hence the exact comparison. The
  // longitudes are 10 - 30 = -20 and, with the other sign, 10 + 30 = 40 degrees.
  EXPECT_EQ(phi, 20 * kDeg);
  qo_lam_phi_single_axis_rotation_on_sphere_1(2, 1, 1, &lam, &phi, 10 * kDeg, 20 * kDeg, 30 * kDeg);
  EXPECT_NEAR(lam, 40 * kDeg, 1e-15);
  // About the y axis by 90 degrees the north pole comes to the equator at 180 degrees.
  qo_lam_phi_single_axis_rotation_on_sphere_1(1, 1, -1, &lam, &phi, 0.0, QO_PI_2, QO_PI_2);
  EXPECT_NEAR(phi, 0.0, 1e-15);
  // 180 and -180 degrees are the same meridian, and rounding decides which one comes out.
  EXPECT_NEAR(std::fabs(lam), QO_PI, 1e-15);
  double lam2, phi2;
  // The second form takes the cosine and sine of the angle, here 0 and 1 for 90 degrees, and must
  // agree with the first.
  qo_lam_phi_single_axis_rotation_on_sphere_2(1, 1, -1, &lam2, &phi2, 0.0, QO_PI_2, 0.0, 1.0);
  EXPECT_NEAR(lam2, lam, 1e-15);
  EXPECT_NEAR(phi2, phi, 1e-15);
  // Rotation and its opposite return the point.
  double l1, p1, l2, p2;
  qo_lam_phi_single_axis_rotation_on_sphere_1(0, 1, -1, &l1, &p1, 0.7, 0.3, 0.5);
  qo_lam_phi_single_axis_rotation_on_sphere_1(0, -1, -1, &l2, &p2, l1, p1, 0.5);
  EXPECT_NEAR(l2, 0.7, 1e-15);
  EXPECT_NEAR(p2, 0.3, 1e-15);
  // No angle, or an unknown axis, leaves the pair unchanged.
  qo_lam_phi_single_axis_rotation_on_sphere_1(0, 1, -1, &lam, &phi, 0.7, 0.3, 1e-16);
  EXPECT_EQ(lam, 0.7);
  // With cosine 0 and sine 1 a known axis would turn the point by 90 degrees, so the unchanged
  // latitude shows that axis 5 was ignored.
  qo_lam_phi_single_axis_rotation_on_sphere_2(5, 1, -1, &lam, &phi, 0.7, 0.3, 0.0, 1.0);
  EXPECT_EQ(phi, 0.3);
}

#ifndef QUILLET_MORVANE_REVISION
TEST(CoordinatePairs, InterpolationClosestPointAndCircle) {
  qo_coord a{1, 2}, b{4, 6}, c;
  qo_coord_set(&c, 7, 8);
  EXPECT_EQ(c.x, 7.0);
  qo_coord_copy(a, &c);
  EXPECT_EQ(c.y, 2.0);
  EXPECT_EQ(qo_coords_distance_squared(a, b), 25.0);
  qo_coords_interpolate(a, b, &c, 0.5);
  EXPECT_EQ(c.x, 2.5);
  EXPECT_EQ(c.y, 4.0);
  for (double t : {0.0, 1.0}) {
    // Computing a + t(b - a) can miss b by a rounding error at t = 1, so the exact comparison
    // requires a form that returns both ends unchanged.
    EXPECT_EQ(qo_scalars_interpolate(0.1, 0.7, t), t == 0.0 ? 0.1 : 0.7);  // exact ends
  }
  const double u[2] = {1, 2}, v[2] = {3, 4};
  EXPECT_EQ(qo_vector2d_cross_product(u, v), -2.0);
  EXPECT_EQ(qo_vector2d_dot_product(u, v), 11.0);

  qo_coord p1{0, 0}, p2{2, 0};
  // The result is the position along the segment, not a point. (3, 1) projects to x = 3, which is
  // 1.5 of the length 2; a last argument of 0 limits it to the range 0 to 1. Coinciding end points
  // give 0.5.
  EXPECT_EQ(qo_get_closest_coordinate(p1, p2, {3, 1}, 0), 1.0);
  EXPECT_EQ(qo_get_closest_coordinate(p1, p2, {3, 1}, 1), 1.5);
  EXPECT_EQ(qo_get_closest_coordinate(p1, p2, {-1, 1}, 0), 0.0);
  EXPECT_EQ(qo_get_closest_coordinate(p1, p1, {3, 1}, 0), 0.5);

  qo_coord o1, o2, origin{0, 0};
  // The first output is the intersection farther along the direction from the first line point to
  // the second; the vertical line below follows the same order.
  qo_line_circle_intersection({0, 0}, {1, 0}, origin, &o1, &o2, 1.0);
  EXPECT_EQ(o1.x, 1.0);
  EXPECT_EQ(o1.y, 0.0);
  EXPECT_EQ(o2.x, -1.0);
  EXPECT_EQ(o2.y, 0.0);
  // A tangent fills only the first output and leaves the second at (0, 0). A line that misses
  // gives zeros in both, so zeros alone do not prove an intersection.
  qo_line_circle_intersection({0, 1}, {1, 1}, origin, &o1, &o2, 1.0);
  EXPECT_EQ(o1.x, 0.0);
  EXPECT_EQ(o1.y, 1.0);
  EXPECT_EQ(o2.x, 0.0);
  EXPECT_EQ(o2.y, 0.0);
  qo_line_circle_intersection({0, 2}, {1, 2}, origin, &o1, &o2, 1.0);
  EXPECT_EQ(o1.y, 0.0);
  EXPECT_EQ(o2.y, 0.0);
  qo_line_circle_intersection({3, -1}, {3, 5}, {3, 2}, &o1, &o2, 2.0);  // vertical line
  EXPECT_NEAR(o1.y, 4.0, 1e-15);
  EXPECT_NEAR(o2.y, 0.0, 1e-15);
  EXPECT_NEAR(o1.x, 3.0, 1e-15);
}
#endif

}  // namespace
