// Ring areas and the great circle by unit vectors. The planar area is the shoelace formula
// about the first vertex. The geodetic area is computed on the authalic sphere (radius R =
// the authalic radius, latitudes replaced by authalic latitudes beta, on which areas equal
// those of the spheroid): each edge adds the signed area between itself and the south pole,
// a zone (1 + sin beta) dlam for an edge along a parallel, else the spherical excess of the
// triangle (A, B, south pole) for each piece of the edge densified to 1 km steps (scaled with
// a), from its two sides through the pole and the angle dlam between them. Formulas: the
// excess from two sides and the included angle, tan(E/2) = tan(a/2) tan(b/2) sin C /
// (1 + tan(a/2) tan(b/2) cos C), which follows from Napier's analogies, and the zone area
// 2 pi R^2 (1 + sin beta) (Snyder, USGS PP 1395, eq. 3-12 for the authalic latitude). The
// unit-vector great circle finds the distance as atan2(|A x B|, A . B) and the azimuths from
// the angles between the line's plane and the meridian planes, each averaged over two frames.
#include <climits>
#include <cmath>
#include <cstddef>
#include <utility>

#include "crs/core/qo_memory.h"
#include "crs/core/qo_unicode.h"
#include "crs/geodesic/geodesic_prepared.h"
#include "crs/geodesic/linetype_tests.h"
#include "crs/geodesic/qo_math_linetype.h"
#include "crs/math/qo_auxsphere.h"
#include "crs/math/qo_ellipsoid.h"
#include "crs/math/qo_inline_math.h"
#include "crs/math/qo_solvers.h"
#include "crs/math/qo_tolerance.h"
#include "crs/math/qo_trig.h"

using namespace qo::linetype;

namespace {

// The great circle on the unit sphere between two points off the poles, from the longitude
// difference dlam (within a half turn) and their latitudes' cosines and sines: the central
// angle and the azimuths at both ends, each output skipped when null. The unit vectors sit at
// longitudes 0 and dlam (A, B) and, in the frame of point 2, at -dlam and 0 (A2, B2); the
// azimuths are the angles between the line's plane and the meridian planes, each averaged
// over the two frames.
void unit_sphere_line(double dlam, double c1, double s1, double c2, double s2, double* angle, double* az12,
                      double* az21) {
  const double cd = qo::math::cos_guarded(dlam), sd = std::sin(dlam), sm = std::sin(-dlam);  // cos(-dlam) = cos(dlam)
  const double A[3] = {1.0 * c1, 0.0 * c1, s1}, B[3] = {cd * c2, sd * c2, s2};
  double N[3];
  qo::math::cross3(A, B, N);
  const double n = qo::math::magnitude3(N);
  put(angle, std::atan2(n, qo::math::dot3(A, B)));
  if (az12 == nullptr && az21 == nullptr) return;
  const double A2[3] = {cd * c1, sm * c1, s1}, B2[3] = {1.0 * c2, 0.0 * c2, s2};
  const double Nh[3] = {N[0] / n, N[1] / n, N[2] / n};
  double M[3];
  qo::math::cross3(B2, A2, M);
  for (double& v : M) v /= n;
  const auto angle_of = [](const double* p, const double* q, bool positive, double dot_sign) {
    double c[3];
    qo::math::cross3(p, q, c);
    const double length = qo::math::magnitude3(c);
    return std::atan2(positive ? length : -length, dot_sign * qo::math::dot3(p, q));
  };
  const auto around = [](double x) { return qo::math::delta_center(x, QO_TWO_PI); };
  const double P[3] = {0.0, -1.0, 0.0};
  if (az12 != nullptr) {
    const bool east = dlam >= 0.0;
    const double Q[3] = {sm, -cd, 0.0};
    *az12 = qo::math::delta((around(angle_of(P, Nh, east, 1.0)) + around(angle_of(Q, M, east, -1.0))) / 2.0);
  }
  if (az21 != nullptr) {
    const bool west = dlam <= 0.0;
    const double S[3] = {sd, -cd, 0.0};
    *az21 = qo::math::delta((around(angle_of(S, Nh, west, -1.0)) + around(angle_of(P, M, west, 1.0))) / 2.0);
  }
}

bool near_pole(double phi) { return phi < 0.0 ? qo::math::eq(phi, -QO_PI_2) : qo::math::eq(phi, QO_PI_2); }

// Coincident points, opposite poles and antipodes: the lines the unit-vector form leaves to
// the haversine form.
bool haversine_case(double phi1, double lam1, double phi2, double lam2, double dlam) {
  const bool straight = dlam < 0.0 ? qo::math::eq(dlam, -QO_PI) : qo::math::eq(dlam, QO_PI);
  return (qo::math::eq(phi1, phi2) && (qo::math::eq(lam1, lam2) || near_pole(phi1))) ||
         (qo::math::eq(phi1, -phi2) && (near_pole(phi1) || straight));
}

}  // namespace

extern "C" void qo_great_circle_distance_by_vectors(double* dist, double* az12, double* az21, double r, double lam1,
                                                    double phi1, double lam2, double phi2) {
  if (dist == nullptr && az12 == nullptr && az21 == nullptr) return;
  qo_lam_phi_reduction(&lam1, &phi1);
  qo_lam_phi_reduction(&lam2, &phi2);
  const double dlam = qo_delta(lam2 - lam1);
  if (haversine_case(phi1, lam1, phi2, lam2, dlam)) {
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
  double angle = 0.0;
  unit_sphere_line(dlam, std::cos(phi1), qo_sin(phi1), std::cos(phi2), qo_sin(phi2), &angle, az12, az21);
  put(dist, r * angle);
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

// A latitude on the authalic sphere with the cosine and sine its unit vector takes.
struct Authalic {
  double beta, cos_beta, sin_beta;
};

// 1 + sin(beta) without the cancellation of a latitude near the south pole, where it is
// cos^2(beta) / (1 - sin(beta)).
double one_plus_sin(const Authalic& p) {
  return p.sin_beta >= 0.0 ? 1.0 + p.sin_beta : p.cos_beta * p.cos_beta / (1.0 - p.sin_beta);
}

// A vertex of the walk with what its edges need of it, each computed on first use: its
// authalic latitude, its reduced latitude and its place in space (in units of a).
struct WalkPoint {
  double lam = 0.0, phi = 0.0;
  bool have_authalic = false, have_reduced = false, have_space = false;
  Authalic authalic{};
  qo::geodesic::PreparedLatitude reduced{};
  double xyz[3] = {};

  void reset(double l, double p) {
    lam = l, phi = p;
    have_authalic = have_reduced = have_space = false;
  }
};

// Relative margin by which the chord bounds must clear the spacing to settle an edge; it
// covers the geodesic solution's own error and the rounding of the bounds many times over.
constexpr double kBoundMargin = 1e-7;

// Everything one area computation needs across its edges.
struct AreaWalk {
  qo_linetype type;
  double a, e2, sigma, spacing;
  bool sphere, parallels;
  qo_auxsphere_constants beta_constants;
  Block buffer{2 * 2 * sizeof(double)};
  int buffer_points = 2;
  std::size_t work = 0;  // edges and densifying points walked, for the stop question
  bool refused = false;  // a densification buffer could not be had

  double beta(double phi) const { return sphere ? phi : qo_phi_to_beta_wconst(beta_constants, e2, phi); }
  Authalic authalic(double phi) const {
    const double b = beta(phi);
    return {b, std::cos(b), qo_sin(b)};
  }
  const Authalic& authalic(WalkPoint& p) const {
    if (!p.have_authalic) p.authalic = authalic(p.phi), p.have_authalic = true;
    return p.authalic;
  }
  const qo::geodesic::PreparedLatitude& reduced(WalkPoint& p) const {
    if (!p.have_reduced) p.reduced = qo::geodesic::prepare_latitude(e2, p.phi), p.have_reduced = true;
    return p.reduced;
  }
  const double* space(WalkPoint& p) const {
    if (!p.have_space) {
      const double s = std::sin(p.phi), c = std::cos(p.phi);
      const double n = 1.0 / std::sqrt(1.0 - e2 * s * s);
      p.xyz[0] = n * c * std::cos(p.lam), p.xyz[1] = n * c * std::sin(p.lam), p.xyz[2] = n * (1.0 - e2) * s;
      p.have_space = true;
    }
    return p.xyz;
  }

  // Spherical excess of the triangle (A, B, south pole) on the authalic sphere, signed by the
  // direction of travel. Its sides from the pole are pi/2 + beta and enclose the angle d, so
  //   tan(E/2) = tA tB sin d / (1 + tA tB cos d),  t = tan(pi/4 + beta/2) = (1 + sin beta) / cos beta
  // (the excess from two sides and the included angle), here multiplied through by
  // cos(betaA) cos(betaB). The excess comes out to the last bits of its own size, which for a
  // short edge is small: the sum pi - |az12| - |az21| + d of the azimuths at the ends loses
  // about 1e-16 of pi in each term, a constant 0.03 to 0.5 m2 per ring on the Earth.
  double excess(double lam_a, const Authalic& pa, double lam_b, const Authalic& pb) const {
    const double d = sigma * qo::math::delta(lam_b - lam_a);
    const double t = one_plus_sin(pa) * one_plus_sin(pb);
    return 2.0 * std::atan2(t * std::sin(d), pa.cos_beta * pb.cos_beta + t * std::cos(d));
  }

  // Whether an edge longer than the spacing is densified: settled from the chord between its
  // ends where that can, else by the line's length. The geodesic is no shorter than the chord
  // C and, its curvature being at most 1 / rho with rho = a (1 - e2) the least radius of
  // curvature, no longer than the arc 2 rho asin(C / (2 rho)) (Schur's comparison theorem).
  bool longer_than_spacing(WalkPoint& p, WalkPoint& n) const {
    if (type == QO_LINETYPE_GEODESIC && e2 > 0.0 && e2 < 1.0 && a > 0.0) {
      const double* u = space(p);
      const double* v = space(n);
      const double d[3] = {u[0] - v[0], u[1] - v[1], u[2] - v[2]};
      const double chord = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
      const double s = spacing / a, rho = 1.0 - e2;
      if (chord >= s * (1.0 + kBoundMargin)) return true;
      if (chord < rho && 2.0 * rho * std::asin(chord / (2.0 * rho)) <= s * (1.0 - kBoundMargin)) return false;
    }
    double D = 0.0;
    qo_geodetic_distance(&D, nullptr, nullptr, type, a, e2, p.lam, p.phi, n.lam, n.phi);
    return D > spacing;
  }

  bool reserve(int capacity) {
    if (capacity <= buffer_points) return true;
    Block bigger(static_cast<std::size_t>(capacity) * 2 * sizeof(double));
    if (bigger.p == nullptr) {
      refused = true;
      return false;
    }
    buffer.swap(bigger);
    buffer_points = capacity;
    return true;
  }

  // The geodesic densified as the common densification does it, each point solved from the
  // first with that point's reduced latitude prepared once; the excess of each piece.
  bool densified_geodesic(WalkPoint& p, WalkPoint& n, double* E) {
    const double lam1 = qo_delta(p.lam), lam2 = qo_delta(n.lam);
    double d = 0.0, az = 0.0;
    qo::geodesic::distance_prepared(&d, &az, a, e2, lam1, reduced(p), lam2, reduced(n));
    *E = 0.0;
    if (qo_zero(d)) return true;
    const int count = qo::geodesic::point_count(d, spacing);
    if (count < 0) return true;
    work += static_cast<std::size_t>(count);
    if (!reserve(count)) return false;
    auto* pts = static_cast<double*>(buffer.p);
    const qo::geodesic::PreparedLine line = qo::geodesic::prepare_line(a, e2, lam1, reduced(p), az);
    Authalic previous = authalic(p);
    double previous_lam = lam1;
    for (int i = 1; i < count; ++i) {
      double lam = lam2, phi = n.phi;
      Authalic next{};
      if (i < count - 1) {
        qo::geodesic::line_point(line, i * spacing, &pts[2 * i], &pts[2 * i + 1]);
        lam = pts[2 * i], phi = pts[2 * i + 1];
        next = authalic(phi);
      } else {
        next = authalic(n);
      }
      *E += excess(previous_lam, previous, lam, next);
      previous = next, previous_lam = lam;
    }
    return true;
  }

  // Contribution of an edge that is neither a parallel, nor at a pole, nor a meridian;
  // false when the densification buffer cannot be had.
  bool general_edge(WalkPoint& p, WalkPoint& n, double* E) {
    if ((sphere && type != QO_LINETYPE_LOXODROME) || !longer_than_spacing(p, n)) {
      *E = excess(p.lam, authalic(p), n.lam, authalic(n));
      return true;
    }
    if (type == QO_LINETYPE_GEODESIC) return densified_geodesic(p, n, E);
    double D = 0.0;
    qo_geodetic_distance(&D, nullptr, nullptr, type, a, e2, p.lam, p.phi, n.lam, n.phi);
    const double need = std::ceil(D / spacing) + 1.0;
    if (!(need < 1e9)) return false;
    const int capacity = static_cast<int>(need);
    if (!reserve(capacity)) return false;
    auto* pts = static_cast<double*>(buffer.p);
    const int count = qo_geodetic_densify_segment(pts, capacity, type, a, e2, p.lam, p.phi, n.lam, n.phi, spacing);
    if (count > 0) work += static_cast<std::size_t>(count);
    *E = 0.0;
    for (int i = 1; i < count; ++i)
      *E += excess(pts[2 * i - 2], authalic(pts[2 * i - 1]), pts[2 * i], authalic(pts[2 * i + 1]));
    return true;
  }
};

}  // namespace

extern "C" double qo_geodetic_polygon_area(int n, const double* ring, int orient, int parallels, qo_linetype type,
                                           double a, double e2) {
  return qo_geodetic_polygon_area_asking(n, ring, orient, parallels, type, a, e2, nullptr, nullptr, nullptr);
}

extern "C" double qo_geodetic_polygon_area_asking(int n, const double* ring, int orient, int parallels,
                                                  qo_linetype type, double a, double e2, int (*stop)(void*),
                                                  void* arg, int* memory_refused) {
  if (memory_refused != nullptr) *memory_refused = 0;
  const auto refused = [memory_refused] {
    if (memory_refused != nullptr) *memory_refused = 1;
    return qo_double_nan();
  };
  if (n < 3 || ring == nullptr) return 0.0;
  if (static_cast<unsigned>(type) > QO_LINETYPE_NORMAL_SECTION) type = QO_LINETYPE_GEODESIC;
  // Each edge adds its triangle with the south pole, which for a ring near the north pole is
  // nearly the whole lune between the edge's meridians, far larger than the ring, and so is
  // its rounding. A ring whose vertices lie north of the equator on the whole is walked as its
  // image in the equator instead, whose area is the same on the other side of its direction of
  // travel; the triangles then shrink with the ring toward either pole.
  double north = 0.0;
  for (int i = 0; i < n; ++i) north += ring[2 * i + 1];
  const double mirror = north > 0.0 ? -1.0 : 1.0;
  const auto lam = [ring](int i) { return ring[2 * i]; };
  const auto phi = [ring, mirror](int i) { return mirror * ring[2 * i + 1]; };

  double closing = 0.0;
  qo_geodetic_distance(&closing, nullptr, nullptr, type, a, e2, lam(0), phi(0), lam(n - 1), phi(n - 1));
  const bool closed = qo_zero(closing);

  // Vertex order: start at the first vertex off the poles, end where it started.
  Block order_block(static_cast<std::size_t>(n + 1) * sizeof(int));
  if (order_block.p == nullptr) return refused();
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
  walk.sigma = (orient != 0 ? 1.0 : -1.0) * mirror;
  walk.spacing = 1000.0 * a / 6378137.0;
  walk.sphere = qo_sphere(e2);
  walk.parallels = parallels != 0 || type == QO_LINETYPE_LOXODROME;
  if (walk.buffer.p == nullptr) return refused();
  const double R = walk.sphere ? a : qo_auth_r(a, e2);
  if (!walk.sphere) qo_beta_authalic_constants(walk.beta_constants, QO_AUXSPHERE_FORWARD, e2);

  double S = 0.0;
  WalkPoint p, q;
  p.reset(lam(order[0]), phi(order[0]));
  // Questions about every 4096 edges or densifying points, a millisecond or two of the walk.
  constexpr std::size_t kWorkBetweenQuestions = 4096;
  std::size_t next_question = kWorkBetweenQuestions;
  for (int k = 1; k < count; ++k) {
    if (stop != nullptr && ++walk.work >= next_question) {
      if (stop(arg) != 0) return qo_double_nan();
      next_question = walk.work + kWorkBetweenQuestions;
    }
    const double lp = p.lam, pp = p.phi;
    double ln = lam(order[k]);
    const double pn = phi(order[k]);
    double dlam = walk.sigma * qo_delta(ln - lp);
    const bool same_lat = qo_eq_eps(pp, pn, QO_EPS52);
    if (same_lat && (pole52(pp) || qo_zero_eps(dlam, QO_EPS52))) continue;  // repeated vertex
    if (pole52(pn)) ln = lp, dlam = 0.0;  // a pole joins the meridians of its neighbours
    q.reset(ln, pn);
    double E = 0.0;
    if (walk.parallels && same_lat) {
      E = (1.0 + std::sin(walk.authalic(p).beta)) * dlam;  // zone between the south pole and the parallel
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
    } else if (!walk.general_edge(p, q, &E)) {
      return walk.refused ? refused() : qo_double_nan();
    }
    S += E;
    std::swap(p, q);
  }
  if (S < 0.0) S = S > -4e-13 ? -S : S + 4.0 * QO_PI;
  return R * S * R;
}

extern "C" double qo_geodesic_path_length(int n, const double* path, double a, double e2, double sum) {
  if (n < 2 || path == nullptr) return sum;
  double total = sum;
  qo::geodesic::PreparedLatitude from = qo::geodesic::prepare_latitude(e2, path[1]);
  for (int i = 1; i < n; ++i) {
    const qo::geodesic::PreparedLatitude to = qo::geodesic::prepare_latitude(e2, path[2 * i + 1]);
    double d = 0.0;
    qo::geodesic::distance_prepared(&d, nullptr, a, e2, path[2 * i - 2], from, path[2 * i], to);
    total += d;
    from = to;
  }
  return total;
}
