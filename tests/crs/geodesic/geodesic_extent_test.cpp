// Tests of the geodesic's extent and vertex, and of its crossings with the equator and a
// meridian, against GeographicLib: the vertex is where the line's arc from its equator
// crossing is a quarter turn, the equator crossing where that arc is zero.
#include <GeographicLib/Geodesic.hpp>
#include <GeographicLib/GeodesicLine.hpp>
#include <gtest/gtest.h>

#include <cmath>

#include "crs/geodesic/qo_math_linetype.h"
#include "crs/math/qo_ellipsoid.h"

namespace {

constexpr double kA = 6378137.0;
constexpr double kF = 1.0 / 298.257223563;
constexpr double kE2 = kF * (2.0 - kF);
constexpr double kPi = 3.141592653589793;
constexpr double kDeg = kPi / 180.0;

const GeographicLib::Geodesic& wgs84() {
  static const GeographicLib::Geodesic g(kA, kF);
  return g;
}

double az_diff(double a, double b) { return std::fabs(std::remainder(a - b, 2.0 * kPi)); }

struct Extent {
  int kind;
  double lo, hi, west, east, vertex;
};

Extent extent(double lon1, double lat1, double lon2, double lat2) {
  Extent e{};
  e.kind = qo_geodesic_extent_and_inflection(&e.lo, &e.hi, &e.west, &e.east, &e.vertex, kE2, lon1 * kDeg,
                                             lat1 * kDeg, lon2 * kDeg, lat2 * kDeg);
  return e;
}

// The vertex of the geodesic from point 1 to point 2 (latitude, longitude in degrees).
void oracle_vertex(double lon1, double lat1, double lon2, double lat2, double* vlat, double* vlon) {
  const GeographicLib::GeodesicLine line = wgs84().InverseLine(lat1, lon1, lat2, lon2);
  double arc = 90.0 - line.EquatorialArc();
  if (arc > 90.0) arc -= 180.0;  // the vertex nearer to point 1 along the line
  line.ArcPosition(arc, *vlat, *vlon);
}

TEST(GeodesicExtent, SegmentsWithAndWithoutVertex) {
  Extent e = extent(0, 10, 30, 20);
  EXPECT_EQ(e.kind, 0);
  EXPECT_NEAR(e.lo, 10 * kDeg, 1e-15); EXPECT_NEAR(e.hi, 20 * kDeg, 1e-15);
  EXPECT_NEAR(e.west, 0.0, 1e-15); EXPECT_NEAR(e.east, 30 * kDeg, 1e-15);
  EXPECT_TRUE(std::isnan(e.vertex));

  struct Case {
    double lon1, lat1, lon2, lat2;
    int kind;
  };
  const Case cases[] = {{0, 10, 150, 20, 1}, {0, -10, 150, -20, -1}, {-170, 30, 170, 30, 1},
                        {100, -70, -150, -40, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.lon1 << "," << c.lat1 << " -> " << c.lon2 << "," << c.lat2);
    e = extent(c.lon1, c.lat1, c.lon2, c.lat2);
    EXPECT_EQ(e.kind, c.kind);
    double vlat = 0, vlon = 0;
    oracle_vertex(c.lon1, c.lat1, c.lon2, c.lat2, &vlat, &vlon);
    // Vincenty's azimuths are good to about 5e-11 rad, and so is the Clairaut constant.
    EXPECT_NEAR(c.kind > 0 ? e.hi : e.lo, vlat * kDeg, 5e-11);
    EXPECT_LT(az_diff(e.vertex, vlon * kDeg), 1e-11);
  }
  e = extent(20, 50, -60, 10);  // leaves heading just south of west: the vertex is behind it
  EXPECT_EQ(e.kind, 0);
  EXPECT_EQ(e.hi, 50 * kDeg);
  e = extent(0, 10, 150, 20);
  EXPECT_NEAR(e.hi / kDeg, 46.646039, 1e-6);
  EXPECT_NEAR(e.vertex, 1.4004763961761824, 1e-14);
  e = extent(-170, 30, 170, 30);  // westward across the antimeridian
  EXPECT_NEAR(e.west, 170 * kDeg, 1e-15); EXPECT_NEAR(e.east, -170 * kDeg, 1e-15);
  EXPECT_NEAR(e.hi / kDeg, 30.383189, 1e-6);
}

TEST(GeodesicExtent, VertexAtAnEndPoint) {
  // Due east from 30N: point 1 is the vertex; the reversed segment ends at it.
  double lon2 = 0, lat2 = 0;
  wgs84().Direct(30, 0, 90, 3e6, lat2, lon2);
  const Extent fwd = extent(0, 30, lon2, lat2);
  const Extent rev = extent(lon2, lat2, 0, 30);
  EXPECT_EQ(fwd.kind, 1); EXPECT_EQ(rev.kind, 1);
  EXPECT_NEAR(fwd.hi, 30 * kDeg, 1e-12); EXPECT_NEAR(rev.hi, 30 * kDeg, 1e-12);
  EXPECT_NEAR(fwd.lo, lat2 * kDeg, 1e-15); EXPECT_NEAR(rev.lo, lat2 * kDeg, 1e-15);
}

TEST(GeodesicExtent, MeridiansPolesAndPoints) {
  Extent e = extent(10, 20, 10, 50);
  EXPECT_EQ(e.kind, 0); EXPECT_NEAR(e.west, 10 * kDeg, 1e-15); EXPECT_NEAR(e.east, 10 * kDeg, 1e-15);
  e = extent(0, 90, 30, 20);
  EXPECT_EQ(e.kind, 1); EXPECT_NEAR(e.lo, 20 * kDeg, 1e-15); EXPECT_NEAR(e.hi, kPi / 2, 1e-15);
  EXPECT_NEAR(e.west, 30 * kDeg, 1e-15); EXPECT_NEAR(e.vertex, 30 * kDeg, 1e-15);
  e = extent(-180, 40, 180, 40);  // one point, the longitudes -pi and pi
  EXPECT_EQ(e.kind, 0); EXPECT_EQ(e.west, kPi); EXPECT_EQ(e.east, kPi); EXPECT_TRUE(std::isnan(e.vertex));
  e = extent(20, 90, 50, -90);  // opposite poles
  EXPECT_EQ(e.kind, -1); EXPECT_EQ(e.lo, -kPi / 2); EXPECT_EQ(e.hi, kPi / 2); EXPECT_EQ(e.west, 0.0);
}

TEST(GeodesicEquatorCrossing, MatchesPublishedValuesAndOracle) {
  double lx = 0, d = 0, a1 = 0, a2 = 0;
  qo_geodesic_equator_intersect(&lx, &d, &a1, &a2, kA, kE2, 0.1, 30 * kDeg, 40 * kDeg);
  EXPECT_NEAR(lx, -0.295143, 1e-6); EXPECT_NEAR(d, 4096465.617, 1e-3);
  EXPECT_NEAR(a1, -140 * kDeg, 1e-15); EXPECT_NEAR(a2, 0.590934, 1e-6);
  qo_geodesic_equator_intersect(&lx, &d, &a1, &a2, kA, kE2, 0.1, 30 * kDeg, 90 * kDeg);
  EXPECT_NEAR(lx, 1.666232, 1e-6); EXPECT_NEAR(d, 9989346.655, 1e-3);
  EXPECT_NEAR(a1, kPi / 2, 1e-15); EXPECT_NEAR(a2, -1.048651, 1e-6);
  qo_geodesic_equator_intersect(&lx, &d, &a1, &a2, kA, kE2, 0.1, kPi / 2, 0.4);
  EXPECT_NEAR(d, qo_q90(kA, kE2), 1e-8); EXPECT_NEAR(lx, kPi - 0.4, 1e-15);

  // The crossing is on the line, at the distance and azimuths the oracle finds to it.
  const double starts[][3] = {{0.1, 30, 40}, {0.1, 30, 130}, {-2.0, -50, 20}, {1.0, 70, -100}, {0.5, 89.5, 60}};
  for (const auto& s : starts) {
    SCOPED_TRACE(testing::Message() << s[1] << " az " << s[2]);
    qo_geodesic_equator_intersect(&lx, &d, &a1, &a2, kA, kE2, s[0], s[1] * kDeg, s[2] * kDeg);
    double gs = 0, g1 = 0, g2 = 0;
    wgs84().Inverse(s[1], s[0] / kDeg, 0.0, lx / kDeg, gs, g1, g2);
    EXPECT_NEAR(d, gs, 1e-6);
    EXPECT_LT(az_diff(a1, g1 * kDeg), 1e-10);
    EXPECT_LT(az_diff(a2, g2 * kDeg + kPi), 1e-10);
  }
}

TEST(GeodesicMeridianCrossing, MatchesOracle) {
  const double starts[][4] = {{0.1, 30, 40, 1.0}, {0.1, 30, 140, 1.0}, {0.1, -30, -60, -1.5}, {2.0, 60, 80, 2.6}};
  for (const auto& s : starts) {
    SCOPED_TRACE(testing::Message() << s[1] << " az " << s[2] << " to " << s[3]);
    double px = 0, d = 0, a1 = 0, a2 = 0;
    qo_geodesic_longitude_intersect(&px, &d, &a1, &a2, kA, kE2, s[0], s[1] * kDeg, s[2] * kDeg, s[3]);
    double gs = 0, g1 = 0, g2 = 0;
    wgs84().Inverse(s[1], s[0] / kDeg, px / kDeg, s[3] / kDeg, gs, g1, g2);
    EXPECT_NEAR(d, gs, 1e-5);
    EXPECT_LT(az_diff(a1, g1 * kDeg), 1e-10);
    EXPECT_LT(az_diff(a2, g2 * kDeg + kPi), 1e-10);
  }
  double px = 0, d = 0;
  qo_geodesic_longitude_intersect(&px, &d, nullptr, nullptr, kA, kE2, 0.4, 0.3, 1.0, 0.4);  // on it
  EXPECT_EQ(px, 0.3); EXPECT_EQ(d, 0.0);
  qo_geodesic_longitude_intersect(&px, &d, nullptr, nullptr, kA, kE2, 0.4, 0.3, 0.0, 1.0);  // along a meridian
  EXPECT_EQ(px, kPi / 2); EXPECT_NEAR(d, qo_q90(kA, kE2) - qo_q(kA, kE2, 0.3), 1e-8);
}

TEST(GeodesicCrossings, SphereIsTheGreatCircle) {
  double g[4], c[4];
  qo_geodesic_equator_intersect(&g[0], &g[1], &g[2], &g[3], 6371000.0, 0.0, 0.1, 0.5, 0.7);
  qo_great_circle_equator_intersect(&c[0], &c[1], &c[2], &c[3], 6371000.0, 0.1, 0.5, 0.7);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(g[i], c[i]);
  qo_geodesic_longitude_intersect(&g[0], &g[1], &g[2], &g[3], 6371000.0, 0.0, 0.1, 0.5, 0.7, 1.2);
  qo_great_circle_longitude_intersect(&c[0], &c[1], &c[2], &c[3], 6371000.0, 0.1, 0.5, 0.7, 1.2);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(g[i], c[i]);
}

}  // namespace
