// The ring area and the prepared geodesic problems against the straightforward forms they
// replace, bit for bit. reference_area below is the ring area walked the plain way: every
// edge's length solved to compare it with the spacing, every piece's authalic latitudes and
// their sines and cosines computed afresh through the public routines. The cases sample the hard
// places: poles, the antimeridian, edges of thousands of kilometres, edges along parallels,
// edges within a hair of the 1 km spacing, repeated vertices, open rings, both orientations,
// a sphere, an axis in other units and the other line types.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <algorithm>
#include <array>
#include <random>
#include <string>
#include <vector>

#include "crs/core/qo_memory.h"
#include "crs/core/qo_unicode.h"
#include "crs/geodesic/geodesic_prepared.h"
#include "crs/geodesic/qo_math_linetype.h"
#include "crs/math/qo_auxsphere.h"
#include "crs/math/qo_ellipsoid.h"
#include "crs/math/qo_tolerance.h"
#include "crs/math/qo_trig.h"

namespace {

// Walks sample rings edge by edge, adding signed areas between each edge and the south pole, and
// requires the library's area to carry the same 64 bits. reference_area picks the mirroring, the
// vertex order and the constants, then leaves edges without a closed form to ReferenceWalk, which
// cuts long ones at the spacing. The order of the arithmetic is part of the check, since
// regrouping a sum or product can round differently. A second test sends point pairs through the
// public and the prepared geodesic problems with identical inputs.
constexpr double kA = 6378137.0;
constexpr double kF = 1.0 / 298.257223563;
constexpr double kE2 = kF * (2.0 - kF);
constexpr double kDeg = 3.141592653589793 / 180.0;

// ---- The plain walk ------------------------------------------------------------------------

bool pole52(double phi) { return phi >= 0.0 ? qo_eq_eps(phi, QO_PI_2, QO_EPS52) : qo_eq_eps(phi, -QO_PI_2, QO_EPS52); }
bool at_pole(double phi) { return phi < 0.0 ? qo_eq(phi, -QO_PI_2) : qo_eq(phi, QO_PI_2); }

// State of one walk, filled by reference_area before the first edge. beta_constants is set only
// off the sphere, where beta() reads it. buffer starts with room for two points and only grows, so
// later edges reuse it.
struct ReferenceWalk {
  qo_linetype type;
  double a, e2, sigma, spacing;
  bool sphere, parallels;
  qo_auxsphere_constants beta_constants;
  std::vector<double> buffer = std::vector<double>(4);

  double beta(double phi) const { return sphere ? phi : qo_phi_to_beta_wconst(beta_constants, e2, phi); }
  // The triangle (A, B, south pole) from its two sides through the pole and the angle between them.
  double excess(double lam_a, double phi_a, double lam_b, double phi_b) const {
    const double ba = beta(phi_a), bb = beta(phi_b);
    const double ca = std::cos(ba), sa = qo_sin(ba), cb = std::cos(bb), sb = qo_sin(bb);
    // Near the south pole 1 + s cancels, so for negative s the equal form c * c / (1 - s) is used,
    // which follows from c * c = 1 - s * s.
    const auto one_plus = [](double c, double s) { return s >= 0.0 ? 1.0 + s : c * c / (1.0 - s); };
    const double t = one_plus(ca, sa) * one_plus(cb, sb);
    const double d = sigma * qo_delta(lam_b - lam_a);
    // Half-angle formula for the excess, with both sides measured from the south pole and the
    // fraction multiplied through by ca * cb so that nothing is divided by a cosine. With both
    // points on the equator and d = pi/2, t and ca * cb are 1 and the result is 2 atan2(1, 1) =
    // pi/2, one octant.
    return 2.0 * std::atan2(t * std::sin(d), ca * cb + t * std::cos(d));
  }
  // Returns false only when the edge would need too many points; otherwise *E holds its signed
  // excess.
  bool general_edge(double lp, double pp, double ln, double pn, double* E) {
    // On a sphere these line types are great-circle arcs, which the triangle formula covers
    // exactly at any length. A loxodrome is not, so it goes on to be subdivided.
    if (sphere && type != QO_LINETYPE_LOXODROME) {
      *E = excess(lp, pp, ln, pn);
      return true;
    }
    double D = 0.0;
    qo_geodetic_distance(&D, nullptr, nullptr, type, a, e2, lp, pp, ln, pn);
    // An edge exactly as long as the spacing stays whole, and the negated test sends a NaN length
    // the same way.
    if (!(D > spacing)) {
      *E = excess(lp, pp, ln, pn);
      return true;
    }
    // Intervals plus one: a length of 2500 at spacing 1000 gives ceil(2.5) + 1 = 4 points, at 0,
    // 1000, 2000 and the end.
    const double need = std::ceil(D / spacing) + 1.0;
    // Must come before the cast, because converting a double outside the range of int is
    // undefined.
    if (!(need < 1e9)) return false;
    const int capacity = static_cast<int>(need);
    if (2 * static_cast<size_t>(capacity) > buffer.size()) buffer.resize(2 * static_cast<size_t>(capacity));
    double* pts = buffer.data();
    const int count = qo_geodetic_densify_segment(pts, capacity, type, a, e2, lp, pp, ln, pn, spacing);
    *E = 0.0;
    for (int i = 1; i < count; ++i) *E += excess(pts[2 * i - 2], pts[2 * i - 1], pts[2 * i], pts[2 * i + 1]);
    return true;
  }
};

double reference_area(int n, const double* ring, int orient, int parallels, qo_linetype type, double a, double e2) {
  if (n < 3 || ring == nullptr) return 0.0;
  // The unsigned cast turns negative codes into large values, so one comparison sends codes on
  // either side of 0..3 to the geodesic.
  if (static_cast<unsigned>(type) > QO_LINETYPE_NORMAL_SECTION) type = QO_LINETYPE_GEODESIC;
  const auto lam = [ring](int i) { return ring[2 * i]; };
  // A ring north of the equator on the whole is walked as its mirror image.
  double north = 0.0;
  for (int i = 0; i < n; ++i) north += ring[2 * i + 1];
  // Triangles to the south pole are small for southern rings, so less cancels in the sum. At
  // authalic latitude 80 degrees the factor 1 + sin is about 1.985, mirrored about 0.015.
  // Mirroring reverses the orientation, which sigma undoes.
  const double mirror = north > 0.0 ? -1.0 : 1.0;
  const auto phi = [ring, mirror](int i) { return mirror * ring[2 * i + 1]; };
  double closing = 0.0;
  qo_geodetic_distance(&closing, nullptr, nullptr, type, a, e2, lam(0), phi(0), lam(n - 1), phi(n - 1));
  // Closure is a zero length between first and last vertex, not equal coordinates, so two
  // spellings of one pole with different longitudes still close the ring.
  const bool closed = qo_zero(closing);
  std::vector<int> order;
  // A pole's longitude gives no direction for the first edge, so the walk starts at the first
  // vertex off the pole and returns through the leading ones. For the closed ring (0,90), (0,80),
  // (60,80), (0,90) the order is 1, 2, 0, 1.
  if (pole52(phi(0))) {
    int start = 0;
    while (start < n && at_pole(phi(start))) ++start;
    if (start == n) return 0.0;
    for (int i = start; i <= (closed ? n - 2 : n - 1); ++i) order.push_back(i);
    for (int i = 0; i <= start; ++i) order.push_back(i);
  } else {
    for (int i = 0; i < n; ++i) order.push_back(i);
    if (!closed) order.push_back(0);
  }
  ReferenceWalk walk;
  walk.type = type, walk.a = a, walk.e2 = e2;
  walk.sigma = (orient != 0 ? 1.0 : -1.0) * mirror;
  // One kilometre in the axis's own units, scaled by a: an axis of 6378.137 gives a spacing of 1.
  walk.spacing = 1000.0 * a / 6378137.0;
  walk.sphere = qo_sphere(e2);
  // An edge along a parallel is itself a loxodrome, so that type takes the closed form whatever
  // the flag says.
  walk.parallels = parallels != 0 || type == QO_LINETYPE_LOXODROME;
  const double R = walk.sphere ? a : qo_auth_r(a, e2);
  if (!walk.sphere) qo_beta_authalic_constants(walk.beta_constants, QO_AUXSPHERE_FORWARD, e2);
  double S = 0.0;
  double lp = lam(order[0]), pp = phi(order[0]);
  for (size_t k = 1; k < order.size(); ++k) {
    double ln = lam(order[k]);
    const double pn = phi(order[k]);
    double dlam = walk.sigma * qo_delta(ln - lp);
    const bool same_lat = qo_eq_eps(pp, pn, QO_EPS52);
    // Skipping leaves lp and pp as they were, so a repeated vertex or a move around the pole does
    // not shift the start of the next edge.
    if (same_lat && (pole52(pp) || qo_zero_eps(dlam, QO_EPS52))) continue;
    // The pole takes the longitude the edge arrived on, making the edge a meridian. The turn at
    // the pole is then counted by the edge that leaves it.
    if (pole52(pn)) ln = lp, dlam = 0.0;
    double E = 0.0;
    if (walk.parallels && same_lat) {
      // Area between the south pole and the parallel: at the equator with dlam = pi/2 it is pi/2,
      // the same octant excess() gives.
      E = (1.0 + std::sin(walk.beta(pp))) * dlam;
    } else if (pole52(pn)) {
      E = 0.0;
    } else if (pp == -QO_PI_2) {
      E = 0.0;
    } else if (pp == QO_PI_2) {
      // The edge leaving the north pole closes a whole lune between the arriving and leaving
      // meridians, of area 2 dlam: pi for a quarter turn, a quarter of the sphere's 4 pi.
      E = 2.0 * dlam;
    } else if (pole52(pp)) {
      E = pp > 0.0 ? 2.0 * dlam : 0.0;
    } else if (qo_eq_eps(lp, ln, QO_EPS52)) {
      E = 0.0;
    } else if (!walk.general_edge(lp, pp, ln, pn, &E)) {
      // An edge too long to subdivide makes the whole area NaN rather than a partial sum.
      return qo_double_nan();
    }
    S += E;
    lp = ln, pp = pn;
  }
  // A negative sum stands for the rest of the sphere, so -0.5 becomes 4 pi - 0.5. A sum such as
  // -1e-15 is taken as rounding and only changes sign, or a degenerate ring would come out as the
  // entire sphere.
  if (S < 0.0) S = S > -4e-13 ? -S : S + 4.0 * QO_PI;
  return R * S * R;
}

// ---- Cases ---------------------------------------------------------------------------------

uint64_t bits(double v) {
  // Comparing patterns tells 0.0 from -0.0 and lets identical NaNs match, neither of which ==
  // does.
  uint64_t u;
  std::memcpy(&u, &v, sizeof u);
  return u;
}

struct Ring {
  std::string what;
  std::vector<double> deg;  // lon, lat pairs
};

std::vector<double> radians(const std::vector<double>& deg) {
  std::vector<double> r(deg);
  for (double& v : r) v *= kDeg;
  return r;
}

// A ring of n vertices around (x, y) with radii from r/2 to r degrees, closed or not.
std::vector<double> star(std::mt19937_64& rng, double x, double y, double r, int n, bool closed) {
  std::uniform_real_distribution<double> u(0.0, 1.0);
  std::vector<double> deg;
  for (int i = 0; i < n; ++i) {
    // Each vertex keeps to its own sector, so the angles increase with i: with n = 4 the first
    // lies between 9 and 81 degrees.
    const double t = (i + 0.1 + 0.8 * u(rng)) * 2 * 3.141592653589793 / n, rad = r * (0.5 + 0.5 * u(rng));
    // Dividing by the cosine of the latitude keeps the ring's shape on the ground; the floor of
    // 0.05 limits the stretch to twentyfold near the poles.
    deg.push_back(x + rad * std::cos(t) / std::max(0.05, std::cos(y * kDeg)));
    // Clamping puts vertices exactly on the pole when a ring reaches past it.
    deg.push_back(std::clamp(y + rad * std::sin(t), -90.0, 90.0));
  }
  if (closed) deg.push_back(deg[0]), deg.push_back(deg[1]);
  return deg;
}

std::vector<Ring> cases() {
  std::vector<Ring> out = {
      {"square with parallel edges", {0, 0, 1, 0, 1, 1, 0, 1, 0, 0}},
      {"square across the antimeridian", {179.5, 10, 180.5, 10, 180.5, 11, 179.5, 11, 179.5, 10}},
      {"square across the antimeridian, wrapped", {179.5, 10, -179.5, 10, -179.5, 11.2, 179.5, 11, 179.5, 10}},
      {"cap around the north pole", {0, 80, 90, 81, 180, 80, -90, 82, 0, 80}},
      {"ring through the south pole", {0, -80, 0, -90, 90, -80, 45, -70, 0, -80}},
      {"ring starting at the north pole", {0, 90, 0, 80, 60, 80, 0, 90}},
      {"long edges", {-60, -30, 60, -35, 80, 40, -70, 45, -60, -30}},
      {"continent-sized, open", {-10, 35, 40, 30, 60, 55, 20, 70, -10, 60}},
      {"repeated vertices", {0, 0, 0.01, 0, 0.01, 0, 0.01, 0.01, 0.01, 0.01, 0, 0.01, 0, 0}},
      {"meridian and parallel edges", {10, 40, 10, 42, 12, 42, 12, 40, 10, 40}},
      {"invalid latitude beyond the pole", {0, 89.5, 10, 90.5, 20, 89.6, 0, 89.5}},
  };
  // Triangles whose edges lie within a hair of the 1 km spacing (each solved directly from the
  // last vertex), at the equator, mid-latitudes and near a pole.
  for (double f : {1.0 - 1e-6, 1.0 - 1e-9, 1.0 - 1e-15, 1.0, 1.0 + 1e-15, 1.0 + 1e-9, 1.0 + 1e-6}) {
    for (double lat : {0.0, 45.0, -60.0, 89.9}) {
      std::vector<double> deg = {10.0, lat};
      // Equal steps at azimuths 30 and 150 form a nearly equilateral triangle, so the closing edge
      // is also close to the spacing.
      for (double az : {30.0, 150.0}) {
        double lam = 0, phi = 0;
        const size_t k = deg.size();
        qo_geodesic_coordinate(&lam, &phi, kA, kE2, deg[k - 2] * kDeg, deg[k - 1] * kDeg, f * 1000.0, az * kDeg);
        deg.push_back(lam / kDeg), deg.push_back(phi / kDeg);
      }
      deg.push_back(deg[0]), deg.push_back(deg[1]);
      // std::to_string prints six decimals, so factors such as 1 - 1e-9 and 1 share the label
      // 1.000000.
      out.push_back({"triangle of " + std::to_string(f) + " km edges at " + std::to_string(lat), deg});
    }
    // Degrees of longitude that span 1 km along the equator, about 0.00898.
    const double km = 1000.0 / (kA * kDeg);
    out.push_back({"equator edges of " + std::to_string(f) + " km", {0, 0, f * km, 0, 2 * f * km, 0, f * km, 0.005, 0, 0}});
  }
  // The fixed seed repeats the same rings on each run, so a failing ring can be found again by its
  // number.
  std::mt19937_64 rng(20261214);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  for (int k = 0; k < 120; ++k) {
    const double r = std::pow(10.0, -3.0 + (k % 10 == 0 ? 4.0 : 3.3) * u(rng));  // 0.001 to 2 (some to 10) degrees
    const double y = -89.0 + 178.0 * u(rng), x = k % 5 == 0 ? 179.9 : -180.0 + 360.0 * u(rng);
    out.push_back({"random ring " + std::to_string(k), star(rng, x, y, r, 3 + static_cast<int>(u(rng) * 60), k % 7 != 0)});
  }
  return out;
}

TEST(PolygonAreaFastPath, SameBitsAsThePlainWalk) {
  struct Spheroid {
    const char* name;
    double a, e2;
  } spheroids[] = {{"WGS 84 in metres", kA, kE2}, {"WGS 84 in feet", kA / 0.3048, kE2}, {"sphere", 6371000.0, 0.0},
                   {"Clarke 1880", 6378249.145, 0.006803511282849},
                   {"WGS 84 in kilometres", kA / 1000.0, kE2}};
  int compared = 0, index = 0;
  for (const Ring& c : cases()) {
    // index % 4 selects one pairing of the flags: ring 6 gives 2, meaning orient 0 and parallels
    // 1. Successive rings thus rotate through the four pairings.
    ++index;
    const std::vector<double> ring = radians(c.deg);
    const int n = static_cast<int>(ring.size() / 2);
    for (const Spheroid& s : spheroids) {
      for (int type : {0, 1, 2, 3}) {
        if (type != 0 && s.a != kA) continue;
        for (int orient : {0, 1}) {
          for (int parallels : {0, 1}) {
            // Beyond WGS 84's geodesic each ring takes one orientation and parallel flag.
            if ((type != 0 || s.a != kA) && (orient + 2 * parallels) != index % 4) continue;
            const double fast = qo_geodetic_polygon_area(n, ring.data(), orient, parallels, type, s.a, s.e2);
            const double plain = reference_area(n, ring.data(), orient, parallels, type, s.a, s.e2);
            EXPECT_EQ(bits(fast), bits(plain)) << c.what << ", " << s.name << ", type " << type << ", orient "
                                               << orient << ", parallels " << parallels << ": " << fast << " vs "
                                               << plain;
            ++compared;
          }
        }
      }
    }
  }
  // Guards against the filters above skipping nearly everything. Each ring yields 11 comparisons:
  // four for the WGS 84 geodesic in metres, three for the other line types and four for the other
  // spheroids.
  EXPECT_GT(compared, 1000);
}

// The prepared inverse and direct problems answer what the public ones answer, on random
// pairs, pairs along meridians and parallels, at the poles, across the antimeridian and near
// antipodes.
TEST(PolygonAreaFastPath, PreparedGeodesicProblemsGiveTheSameBits) {
  std::mt19937_64 rng(61);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  std::vector<std::array<double, 4>> pairs = {
      {0, 90, 10, 80},    {10, -90, 10, 90}, {0, 45, 0, 50},      {-179.9, 10, 179.9, 10.1},
      {0, 0, 179.7, 0.3}, {0, 20, 180, -20}, {30, 40, 31, 40},    {0, 0, 0, 0},
      {5, 5, 5.00000001, 5}, {0, 10, 179.5, -10.2}, {-200, 30, 200, 31}, {0, 0, 180, 0},
  };
  for (int k = 0; k < 2000; ++k) {
    const double x = -180 + 360 * u(rng), y = -90 + 180 * u(rng);
    // Spans from 1e-5 to about 200 degrees, halved at most by the offset below, mix very short
    // lines with very long ones.
    const double r = std::pow(10.0, -5.0 + 7.3 * u(rng));
    pairs.push_back({x, y, x + r * (u(rng) - 0.5), std::clamp(y + r * (u(rng) - 0.5), -90.0, 90.0)});
  }
  for (double e2 : {kE2, 0.0, 0.006803511282849}) {
    for (const auto& p : pairs) {
      const double lam1 = p[0] * kDeg, phi1 = p[1] * kDeg, lam2 = p[2] * kDeg, phi2 = p[3] * kDeg;
      // Each latitude is prepared once and reused by both inverse calls, and P1 by the direct
      // problems too, so a result that depended on earlier use would show.
      const auto P1 = qo::geodesic::prepare_latitude(e2, phi1), P2 = qo::geodesic::prepare_latitude(e2, phi2);
      double d0 = 0, az0 = 0, d1 = 0, az1 = 0, d2 = 0, d3 = 0;
      qo_geodesic_distance(&d0, &az0, nullptr, kA, e2, lam1, phi1, lam2, phi2);
      qo::geodesic::distance_prepared(&d1, &az1, kA, e2, lam1, P1, lam2, P2);
      qo_geodetic_distance(&d2, nullptr, nullptr, QO_LINETYPE_GEODESIC, kA, e2, lam1, phi1, lam2, phi2);
      // Repeats the inverse without asking for an azimuth, since the length must not depend on
      // which outputs are requested.
      qo::geodesic::distance_prepared(&d3, nullptr, kA, e2, lam1, P1, lam2, P2);
      EXPECT_EQ(bits(d0), bits(d1)) << p[0] << " " << p[1] << " " << p[2] << " " << p[3] << " e2 " << e2;
      EXPECT_EQ(bits(az0), bits(az1)) << p[0] << " " << p[1] << " " << p[2] << " " << p[3] << " e2 " << e2;
      EXPECT_EQ(bits(d2), bits(d3)) << p[0] << " " << p[1] << " " << p[2] << " " << p[3] << " e2 " << e2;
      for (double s : {0.0, 1000.0, 0.37 * d0, 2.5e6, 1.9e7}) {
        double l0 = 0, f0 = 0, l1 = 0, f1 = 0;
        qo_geodesic_coordinate(&l0, &f0, kA, e2, lam1, phi1, s, az0);
        // Both direct problems start from az0, the public inverse's azimuth, so a difference can
        // only come from the direct solution.
        qo::geodesic::coordinate_prepared(&l1, &f1, kA, e2, lam1, P1, s, az0);
        EXPECT_EQ(bits(l0), bits(l1)) << p[0] << " " << p[1] << " az " << az0 << " s " << s;
        EXPECT_EQ(bits(f0), bits(f1)) << p[0] << " " << p[1] << " az " << az0 << " s " << s;
      }
    }
  }
}

}  // namespace
