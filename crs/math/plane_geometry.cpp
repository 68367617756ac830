// Plane and sphere geometry helpers for horizons and densification: orientation of three
// points with the arrangement of collinear ones, point in triangle, vectors, coordinate
// pairs, extents, a line-circle intersection, the plane through three points and rotations
// of a longitude/latitude pair about one axis. The older morvane build lacks the 2D-vector,
// coordinate-pair, interpolation, closest-coordinate and line-circle helpers.
#include "crs/math/qo_solvers.h"

#include "crs/math/qo_complex.h"
#include "crs/math/qo_inline_math.h"
#include "crs/math/qo_tolerance.h"
#include "crs/math/qo_trig.h"

#include <cmath>

namespace {

// Sorts three points already known to be collinear, given p2 and p3 as offsets from p1: 5 puts p1
// between the others, 4 puts p2 there and 3 puts p3 there. For offsets (4, 0) and (1, 0) the
// squared lengths are 16 and 1, so the result is 3.
int collinear_arrangement(double dx2, double dy2, double dx3, double dy3) {
  if (dx2 * dx3 < 0.0 || dy2 * dy3 < 0.0) return 5;
  double l2 = dx2 * dx2 + dy2 * dy2, l3 = dx3 * dx3 + dy3 * dy3;
  if (l2 < l3) return 4;
  // Here l2 >= l3, so 6 means that p3 coincides with p1. When p2 sits on p1 and p3 is farther off,
  // 4 has already been returned. The tolerance applies to squared lengths.
  if (l2 <= QO_EPS || l3 <= QO_EPS) return 6;
  return 3;
}

// Twice the signed area of (p, q, r), as the cross product of q - p and r - p.
double cross_from(double px, double py, double qx, double qy, double rx, double ry) {
  return (qx - px) * (ry - py) - (rx - px) * (qy - py);
}

// p collinear with the segment a-b and between its ends (arrangement 3).
bool on_segment(double ax, double ay, double bx, double by, double px, double py, int wanted) {
  int orientation, arrangement;
  qo_is_ccw(&orientation, &arrangement, ax, ay, bx, by, px, py);
  return orientation == 0 && arrangement == wanted;
}

// Turns the coordinate frame, not the point, so a positive omega about axis 2 lowers the
// longitude. Axis 2 reads only omega, the other axes only c and s. About axis 0 with c = 0 and s =
// 1, the point on the equator at longitude pi/2 has y = 1 and z = 0, giving z1 = -1, the south
// pole.
void rotate(int axis, double *lam_out, double *phi_out, double lam, double phi, double c, double s,
            double omega) {
  if (axis == 2) {
    *lam_out = qo_delta(lam - omega);
    *phi_out = phi;
    return;
  }
  double cp = qo_cos(phi);
  double x = cp * qo_cos(lam), y = cp * qo_sin(lam), z = qo_sin(phi);
  if (axis == 0) {
    double y1 = c * y + s * z, z1 = -s * y + c * z;
    *lam_out = std::atan2(y1, x);
    *phi_out = std::atan2(z1, qo_zabs(x, y1));
  } else {
    double x1 = c * x - s * z, z1 = s * x + c * z;
    *lam_out = std::atan2(y, x1);
    *phi_out = std::atan2(z1, qo_zabs(x1, y));
  }
}

// Gives +1 when exactly one of a and b is negative, otherwise -1; zero counts as non-negative.
double rotation_sense(int a, int b) { return (a < 0 ? -1.0 : 1.0) * (b < 0 ? 1.0 : -1.0); }

}  // namespace

extern "C" {

void qo_is_ccw(int *orientation, int *arrangement, double x1, double y1, double x2, double y2, double x3,
               double y3) {
  *orientation = 0;
  *arrangement = 0;
  double dx2 = x2 - x1, dy2 = y2 - y1, dx3 = x3 - x1, dy3 = y3 - y1;
  // Orientation is the sign of a - b, found by comparison without a tolerance, so nearly collinear
  // points still get a turn. For (0, 0), (1, 0), (0, 1), a = 1 and b = 0 give 1,
  // counter-clockwise. The arrangement stays 0 unless the products tie.
  double a = dx2 * dy3, b = dx3 * dy2;
  if (a > b) {
    *orientation = 1;
  } else if (a < b) {
    *orientation = -1;
  } else {
    *arrangement = collinear_arrangement(dx2, dy2, dx3, dy3);
  }
}

int qo_is_point_in_triangle(double x1, double y1, double x2, double y2, double x3, double y3, double px,
                            double py) {
  int orientation, arrangement;
  qo_is_ccw(&orientation, &arrangement, x1, y1, x2, y2, x3, y3);
  if (orientation != 0) {
    // Multiplying by the orientation makes either winding of the triangle pass the same >= 0
    // tests, and points on an edge count as inside.
    double sigma = orientation;
    return sigma * cross_from(px, py, x1, y1, x2, y2) >= 0.0 && sigma * cross_from(px, py, x2, y2, x3, y3) >= 0.0 &&
           sigma * cross_from(px, py, x3, y3, x1, y1) >= 0.0;
  }
  // A flat triangle is reduced to the segment between its two outer corners, which the arrangement
  // identifies: 3 leaves p1-p2, 4 leaves p1-p3 and 5 leaves p2-p3.
  switch (arrangement) {
    case 3: return on_segment(x1, y1, x2, y2, px, py, 3);
    case 4: return on_segment(x1, y1, x3, y3, px, py, 3);
    case 5: return on_segment(x2, y2, x3, y3, px, py, 3);
    case 6: return on_segment(x1, y1, x2, y2, px, py, 6);
    default: return 0;
  }
}

void qo_vector3d_cross_product(const double *u, const double *v, double *out) {
  if (!u || !v || !out) return;
  // cross3 computes all three components before storing them, so out may be the same array as u or
  // v.
  qo::math::cross3(u, v, out);
}

double qo_vector3d_dot_product(const double *u, const double *v) {
  if (!u || !v) return 0.0;
  return qo::math::dot3(u, v);
}

double qo_vector3d_magnitude(const double *u) {
  if (!u) return 0.0;
  return qo::math::magnitude3(u);
}

void qo_xyminmax_from_coordarray(const qo_coord *coords, int count, qo_coord *min, qo_coord *max) {
  if (!min || !max) return;
  // An empty set yields a zero extent, which looks the same as a single point at the origin, so
  // callers that care must check the count.
  if (!coords || count <= 0) {
    *min = {0.0, 0.0};
    *max = {0.0, 0.0};
    return;
  }
  *min = coords[0];
  *max = coords[0];
  for (int i = 1; i < count; ++i) {
    if (coords[i].x < min->x) min->x = coords[i].x;
    if (coords[i].y < min->y) min->y = coords[i].y;
    if (coords[i].x > max->x) max->x = coords[i].x;
    if (coords[i].y > max->y) max->y = coords[i].y;
  }
}

void qo_plane_equation_coefficients(const double *p1, const double *p2, const double *p3, double out[4],
                                    int normalise, int orientation) {
  double u[3] = {p2[0] - p1[0], p2[1] - p1[1], p2[2] - p1[2]};
  double v[3] = {p3[0] - p2[0], p3[1] - p2[1], p3[2] - p2[2]};
  double a = u[1] * v[2] - u[2] * v[1];
  double b = u[2] * v[0] - v[2] * u[0];
  double c = v[1] * u[0] - u[1] * v[0];
  double d = -(p1[0] * a + p1[1] * b + p1[2] * c);
  double tau = 1.0;  // chosen on the unnormalised values
  // tau makes d negative, so the normal points away from the origin. A plane through the origin
  // has no such side, so the sign of c decides, then that of b. Points (0, 0, 1), (1, 0, 1), (0,
  // 1, 1) give c = 1, d = -1 and tau = 1; the reverse winding gives tau = -1 and the same final
  // plane.
  if (std::fabs(d) > QO_EPS) {
    tau = d < 0.0 ? 1.0 : -1.0;
  } else if (std::fabs(c) > QO_EPS) {
    tau = c >= 0.0 ? 1.0 : -1.0;
  } else {
    tau = b >= 0.0 ? 1.0 : -1.0;
  }
  out[0] = a;
  out[1] = b;
  out[2] = c;
  out[3] = d;
  // Dividing d as well keeps the plane unchanged and makes |d| its distance from the origin. The
  // points must not be collinear, or norm is zero.
  if (normalise) {
    double norm = std::sqrt(a * a + b * b + c * c);
    for (int i = 0; i < 4; ++i) out[i] /= norm;
  }
  // Zero keeps the normal given by the order of the points; a negative value selects the side
  // opposite to tau's.
  if (orientation != 0) {
    double factor = tau * (orientation < 0 ? -1.0 : 1.0);
    for (int i = 0; i < 4; ++i) out[i] *= factor;
  }
}

void qo_lam_phi_single_axis_rotation_on_sphere_1(int axis, int a, int b, double *lam_out, double *phi_out,
                                                 double lam, double phi, double omega) {
  double w = qo_delta(rotation_sense(a, b) * omega);
  if (w == 0.0 || std::fabs(w) <= QO_EPS || axis < 0 || axis > 2) {
    *lam_out = lam;
    *phi_out = phi;
    return;
  }
  rotate(axis, lam_out, phi_out, lam, phi, qo_cos(w), qo_sin(w), w);
}

void qo_lam_phi_single_axis_rotation_on_sphere_2(int axis, int a, int b, double *lam_out, double *phi_out,
                                                 double lam, double phi, double cos_omega, double sin_omega) {
  // The angle is known here only by its cosine, so the no-rotation test uses that. An unknown axis
  // also returns the input unchanged.
  if (qo_eq(cos_omega, 1.0) || axis < 0 || axis > 2) {
    *lam_out = lam;
    *phi_out = phi;
    return;
  }
  // Reversing a rotation negates only its sine, so the cosine passes through as given. atan2
  // recovers the angle for axis 2.
  double s = sin_omega * rotation_sense(a, b);
  rotate(axis, lam_out, phi_out, lam, phi, cos_omega, s, std::atan2(s, cos_omega));
}

#ifndef QUILLET_MORVANE_REVISION

double qo_vector2d_cross_product(const double *u, const double *v) { return u[0] * v[1] - v[0] * u[1]; }
double qo_vector2d_dot_product(const double *u, const double *v) { return u[0] * v[0] + u[1] * v[1]; }

void qo_coord_set(qo_coord *c, double x, double y) {
  c->x = x;
  c->y = y;
}

void qo_coord_copy(qo_coord source, qo_coord *destination) { *destination = source; }

double qo_coords_distance_squared(qo_coord p, qo_coord q) {
  double dx = p.x - q.x, dy = p.y - q.y;
  return dx * dx + dy * dy;
}

void qo_coords_interpolate(qo_coord p, qo_coord q, qo_coord *out, double t) {
  out->x = p.x * (1.0 - t) + q.x * t;
  out->y = (1.0 - t) * p.y + q.y * t;
}

// Exact at both ends: each half interpolates from its own end point.
double qo_scalars_interpolate(double a, double b, double t) {
  return t <= 0.5 ? a + (b - a) * t : b - (b - a) * (1.0 - t);
}

// Returns the position along p1-p2 as a fraction, not a point; qo_coords_interpolate turns it into
// one. For p1 = (0, 0), p2 = (4, 0), p = (5, 3), t = 20 / 16 = 1.25, clamped to 1 unless unclamped
// is set.
double qo_get_closest_coordinate(qo_coord p1, qo_coord p2, qo_coord p, int unclamped) {
  double dx = p2.x - p1.x, dy = p2.y - p1.y;
  double length2 = dx * dx + dy * dy;
  if (length2 == 0.0) return 0.5;
  double t = (dx * (p.x - p1.x) + dy * (p.y - p1.y)) / length2;
  if (!unclamped) t = qo_min(qo_max(t, 0.0), 1.0);
  return t;
}

void qo_line_circle_intersection(qo_coord p1, qo_coord p2, qo_coord centre, qo_coord *out1, qo_coord *out2,
                                 double radius) {
  double dx = p2.x - p1.x, dy = p2.y - p1.y;
  double length2 = dx * dx + dy * dy;
  double det = (p1.x - centre.x) * (p2.y - centre.y) - (p2.x - centre.x) * (p1.y - centre.y);
  // Treats p1-p2 as an infinite line, and the points must differ because length2 is a divisor
  // below. For radius 5 about the origin and the line through (0, 3) and (1, 3), det = -3 and disc
  // = 25 - 9 = 16, giving (4, 3) and (-4, 3). A miss leaves both outputs at (0, 0).
  double disc = radius * radius * length2 - det * det;
  *out1 = {0.0, 0.0};
  *out2 = {0.0, 0.0};
  if (disc > 0.0) {
    // sigma with |dy| gives out1 the larger y whichever way the line runs; a horizontal line puts
    // out1 ahead in the direction of dx.
    double sigma = dy < 0.0 ? -1.0 : 1.0;
    double root = std::sqrt(disc);
    *out1 = {(det * dy + sigma * dx * root) / length2 + centre.x, (-det * dx + std::fabs(dy) * root) / length2 + centre.y};
    *out2 = {(det * dy - sigma * dx * root) / length2 + centre.x, (-det * dx - std::fabs(dy) * root) / length2 + centre.y};
  } else if (disc == 0.0 || std::fabs(disc) <= QO_EPS) {  // tangent
    *out1 = {det * dy / length2 + centre.x, -det * dx / length2 + centre.y};
  }
}

#endif  // QUILLET_MORVANE_REVISION

}  // extern "C"
