// Ring areas and the great circle by unit vectors. The planar area is the shoelace formula
// about the first vertex. The geodetic area is computed on the authalic sphere (radius R =
// the authalic radius, latitudes replaced by authalic latitudes beta, on which areas equal
// those of the spheroid): each edge adds the signed area between itself and the south pole,
// a zone (1 + sin beta) dlam for an edge along a parallel, else the spherical excess
// pi - |az12| - |az21| + dlam of the triangle (A, B, south pole) for each piece of the edge
// densified to 1 km steps (scaled with a). Formulas: the excess of a spherical triangle
// (Girard's theorem) and the zone area 2 pi R^2 (1 + sin beta) (Snyder, USGS PP 1395, eq. 3-12
// for the authalic latitude). The unit-vector great circle finds the distance as
// atan2(|A x B|, A . B) and the azimuths from the angles between the line's plane and the
// meridian planes, each averaged over two frames.
#include <cmath>
#include <cstddef>

#include "crs/core/qo_memory.h"
#include "crs/core/qo_unicode.h"
#include "crs/geodesic/linetype_tests.h"
#include "crs/geodesic/qo_math_linetype.h"
#include "crs/math/qo_auxsphere.h"
#include "crs/math/qo_ellipsoid.h"
#include "crs/math/qo_solvers.h"
#include "crs/math/qo_tolerance.h"
#include "crs/math/qo_trig.h"

using namespace qo::linetype;

namespace {

void unit_vector(double v[3], double phi, double lam) { qo_curv_to_cart(&v[0], &v[1], &v[2], 1.0, 0.0, phi, lam, 0.0); }

// Length of a cross product, signed by `positive`.
double signed_length(const double v[3], bool positive) {
  const double m = qo_vector3d_magnitude(v);
  return positive ? m : -m;
}

double angle_between(const double* p, const double* q, bool positive, double dot_sign) {
  double c[3];
  qo_vector3d_cross_product(p, q, c);
  return std::atan2(signed_length(c, positive), dot_sign * qo_vector3d_dot_product(p, q));
}

}  // namespace

extern "C" void qo_great_circle_distance_by_vectors(double* dist, double* az12, double* az21, double r, double lam1,
                                                    double phi1, double lam2, double phi2) {
  if (dist == nullptr && az12 == nullptr && az21 == nullptr) return;
  qo_lam_phi_reduction(&lam1, &phi1);
  qo_lam_phi_reduction(&lam2, &phi2);
  const double dlam = qo_delta(lam2 - lam1);
  // Coincident points, opposite poles and antipodes answer as the haversine form does.
  if ((qo_eq(phi1, phi2) && (qo_eq(lam1, lam2) || at_pole(phi1))) ||
      (qo_eq(phi1, -phi2) && (at_pole(phi1) || at_straight_angle(dlam)))) {
    qo_great_circle_distance(dist, az12, az21, r, lam1, phi1, lam2, phi2);
    return;
  }
  if (at_pole(phi1)) {
    put(dist, std::fabs(phi1 - phi2) * r);
    put(az12, pole_azimuth(phi1 >= 0.0, lam2)), put(az21, phi1 >= 0.0 ? 0.0 : QO_PI);
    return;
  }
  if (at_pole(phi2)) {
    put(dist, std::fabs(phi2 - phi1) * r);
    put(az12, phi2 >= 0.0 ? 0.0 : QO_PI), put(az21, pole_azimuth(phi2 >= 0.0, lam1));
    return;
  }
  double A[3], B[3], N[3];
  unit_vector(A, phi1, 0.0);
  unit_vector(B, phi2, dlam);
  qo_vector3d_cross_product(A, B, N);
  const double n = qo_vector3d_magnitude(N);
  put(dist, r * std::atan2(n, qo_vector3d_dot_product(A, B)));
  if (az12 == nullptr && az21 == nullptr) return;

  // The line's unit normal in the frame of point 1, and in the frame of point 2 (M).
  const double Nh[3] = {N[0] / n, N[1] / n, N[2] / n};
  double A2[3], B2[3], M[3];
  unit_vector(A2, phi1, -dlam);
  unit_vector(B2, phi2, 0.0);
  qo_vector3d_cross_product(B2, A2, M);
  for (double& m : M) m /= n;
  const double P[3] = {0.0, -1.0, 0.0};
  const auto around = [](double x) { return qo_delta_center(x, QO_TWO_PI); };
  if (az12 != nullptr) {
    const bool positive = dlam >= 0.0;
    const double Q[3] = {std::sin(-dlam), -qo_cos(-dlam), 0.0};
    const double t1 = angle_between(P, Nh, positive, 1.0);
    const double t2 = angle_between(Q, M, positive, -1.0);
    *az12 = qo_delta((around(t1) + around(t2)) / 2.0);
  }
  if (az21 != nullptr) {
    const bool positive = dlam <= 0.0;
    const double S[3] = {std::sin(dlam), -qo_cos(dlam), 0.0};
    const double t3 = angle_between(S, Nh, positive, -1.0);
    const double t4 = angle_between(P, M, positive, 1.0);
    *az21 = qo_delta((around(t3) + around(t4)) / 2.0);
  }
}

extern "C" double qo_cartesian_polygon_area(int n, const double* ring) {
  if (n < 3 || ring == nullptr) return 0.0;
  const double x0 = ring[0], y0 = ring[1];
  const bool closed = qo_eq(ring[2 * (n - 1)], x0) && qo_eq(ring[2 * (n - 1) + 1], y0);
  const int m = closed ? n - 1 : n;
  double sum = 0.0, px = 0.0, py = 0.0;
  for (int i = 1; i <= m; ++i) {
    const int k = i == n ? 0 : i;
    const double dx = ring[2 * k] - x0, dy = ring[2 * k + 1] - y0;
    sum += px * dy - py * dx;
    px = dx, py = dy;
  }
  return std::fabs(sum) / 2.0;
}

namespace {

bool pole52(double phi) { return phi >= 0.0 ? qo_eq_eps(phi, QO_PI_2, QO_EPS52) : qo_eq_eps(phi, -QO_PI_2, QO_EPS52); }

// A block from the library allocator, returned when it goes out of scope.
struct Block {
  void* p = nullptr;
  explicit Block(std::size_t bytes) : p(qo_memalloc(bytes)) {}
  ~Block() {
    if (p != nullptr) qo_memdealloc(p);
  }
  Block(const Block&) = delete;
  Block& operator=(const Block&) = delete;
  void swap(Block& other) { std::swap(p, other.p); }
};

// Everything one area computation needs across its edges.
struct AreaWalk {
  qo_linetype type;
  double a, e2, sigma, spacing;
  bool sphere, parallels;
  qo_auxsphere_constants beta_constants;
  Block buffer{2 * 2 * sizeof(double)};
  int buffer_points = 2;

  double beta(double phi) const { return sphere ? phi : qo_phi_to_beta_wconst(beta_constants, e2, phi); }

  // Spherical excess of the triangle (A, B, south pole) on the authalic sphere, signed by the
  // direction of travel.
  double excess(double lam_a, double phi_a, double lam_b, double phi_b) const {
    double az12 = 0.0, az21 = 0.0;
    qo_great_circle_distance_by_vectors(nullptr, &az12, &az21, 1.0, lam_a, beta(phi_a), lam_b, beta(phi_b));
    const double d = sigma * qo_delta(lam_b - lam_a);
    return (d < 0.0 ? -1.0 : 1.0) * (QO_PI - std::fabs(az12) - std::fabs(az21)) + d;
  }

  // Contribution of an edge that is neither a parallel, nor at a pole, nor a meridian;
  // false when the densification buffer cannot be had.
  bool general_edge(double lp, double pp, double ln, double pn, double* E) {
    if (sphere && type != QO_LINETYPE_LOXODROME) {
      *E = excess(lp, pp, ln, pn);
      return true;
    }
    double D = 0.0;
    qo_geodetic_distance(&D, nullptr, nullptr, type, a, e2, lp, pp, ln, pn);
    if (!(D > spacing)) {
      *E = excess(lp, pp, ln, pn);
      return true;
    }
    const double need = std::ceil(D / spacing) + 1.0;
    if (!(need < 1e9)) return false;
    const int capacity = static_cast<int>(need);
    if (capacity > buffer_points) {
      Block bigger(static_cast<std::size_t>(capacity) * 2 * sizeof(double));
      if (bigger.p == nullptr) return false;
      buffer.swap(bigger);
      buffer_points = capacity;
    }
    auto* pts = static_cast<double*>(buffer.p);
    const int count = qo_geodetic_densify_segment(pts, capacity, type, a, e2, lp, pp, ln, pn, spacing);
    *E = 0.0;
    for (int i = 1; i < count; ++i) *E += excess(pts[2 * i - 2], pts[2 * i - 1], pts[2 * i], pts[2 * i + 1]);
    return true;
  }
};

}  // namespace

extern "C" double qo_geodetic_polygon_area(int n, const double* ring, int orient, int parallels, qo_linetype type,
                                           double a, double e2) {
  if (n < 3 || ring == nullptr) return 0.0;
  if (static_cast<unsigned>(type) > QO_LINETYPE_NORMAL_SECTION) type = QO_LINETYPE_GEODESIC;
  const auto lam = [ring](int i) { return ring[2 * i]; };
  const auto phi = [ring](int i) { return ring[2 * i + 1]; };

  double closing = 0.0;
  qo_geodetic_distance(&closing, nullptr, nullptr, type, a, e2, lam(0), phi(0), lam(n - 1), phi(n - 1));
  const bool closed = qo_zero(closing);

  // Vertex order: start at the first vertex off the poles, end where it started.
  Block order_block(static_cast<std::size_t>(n + 1) * sizeof(int));
  if (order_block.p == nullptr) return qo_double_nan();
  auto* order = static_cast<int*>(order_block.p);
  int count = 0;
  if (pole52(phi(0))) {
    int start = 0;
    while (start < n && at_pole(phi(start))) ++start;
    if (start == n) return 0.0;
    for (int i = start; i <= (closed ? n - 2 : n - 1); ++i) order[count++] = i;
    for (int i = 0; i <= start; ++i) order[count++] = i;
  } else {
    for (int i = 0; i < n; ++i) order[count++] = i;
    if (!closed) order[count++] = 0;
  }

  AreaWalk walk;
  walk.type = type, walk.a = a, walk.e2 = e2;
  walk.sigma = orient != 0 ? 1.0 : -1.0;
  walk.spacing = 1000.0 * a / 6378137.0;
  walk.sphere = qo_sphere(e2);
  walk.parallels = parallels != 0 || type == QO_LINETYPE_LOXODROME;
  if (walk.buffer.p == nullptr) return qo_double_nan();
  const double R = walk.sphere ? a : qo_auth_r(a, e2);
  if (!walk.sphere) qo_beta_authalic_constants(walk.beta_constants, QO_AUXSPHERE_FORWARD, e2);

  double S = 0.0;
  double lp = lam(order[0]), pp = phi(order[0]);
  for (int k = 1; k < count; ++k) {
    double ln = lam(order[k]);
    const double pn = phi(order[k]);
    double dlam = walk.sigma * qo_delta(ln - lp);
    const bool same_lat = qo_eq_eps(pp, pn, QO_EPS52);
    if (same_lat && (pole52(pp) || qo_zero_eps(dlam, QO_EPS52))) continue;  // repeated vertex
    if (pole52(pn)) ln = lp, dlam = 0.0;  // a pole joins the meridians of its neighbours
    double E = 0.0;
    if (walk.parallels && same_lat) {
      E = (1.0 + std::sin(walk.beta(pp))) * dlam;  // zone between the south pole and the parallel
    } else if (pole52(pn)) {
      E = 0.0;
    } else if (pp == -QO_PI_2) {
      E = 0.0;
    } else if (pp == QO_PI_2) {
      E = 2.0 * dlam;
    } else if (pole52(pp)) {
      E = pp > 0.0 ? 2.0 * dlam : 0.0;  // the lune between the meridians
    } else if (qo_eq_eps(lp, ln, QO_EPS52)) {
      E = 0.0;  // a meridian bounds no area against the south pole
    } else if (!walk.general_edge(lp, pp, ln, pn, &E)) {
      return qo_double_nan();
    }
    S += E;
    lp = ln, pp = pn;
  }
  if (S < 0.0) S = S > -4e-13 ? -S : S + 4.0 * QO_PI;
  return R * S * R;
}
