// Tests of the geodesic's inverse and direct problems against GeographicLib (exact to
// rounding), with the error bounds of Vincenty's series: the main iteration's truncation
// (u^8 terms) keeps distances within 0.1 mm on the Earth; the antipodal method and the lines
// that exhaust the iteration near the equator are far worse, and their bounds below are the
// measured errors with a margin. Also the hand-overs to the great circle and great ellipse.
#include <GeographicLib/Geodesic.hpp>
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

// Difference of two azimuths in radians, across the +-pi seam.
double az_diff(double a, double b) { return std::fabs(std::remainder(a - b, 2.0 * kPi)); }

struct Line {
  double lon1, lat1, lon2, lat2;  // degrees
};

// Lines where the main iteration converges: short, long, high latitude, across the
// antimeridian, nearly meridional and nearly equatorial.
const Line kLines[] = {
    {2.0, 48.0, -74.0, 40.7},        {0.0, 0.0, 0.00001, 0.00001},   {10.0, 40.0, 10.001, 40.0005},
    {-122.4, 37.8, 139.7, 35.7},     {179.5, -10.0, -179.5, 12.0},   {0.0, 89.0, 120.0, 88.5},
    {-60.0, -75.0, 100.0, -80.0},    {30.0, 0.1, 31.0, -0.2},        {5.0, 10.0, 5.000001, -50.0},
    {0.0, 60.0, 90.0, -30.0},        {-45.0, -30.0, 100.0, 40.0},    {0.0, 0.0, 150.0, 0.0},
    {12.0, -33.0, 160.0, 20.0},
};

TEST(GeodesicInverse, PublishedLineParisNewYork) {
  double s = 0.0, az12 = 0.0, az21 = 0.0;
  qo_geodesic_distance(&s, &az12, &az21, kA, kE2, 2.0 * kDeg, 48.0 * kDeg, -74.0 * kDeg, 40.7 * kDeg);
  EXPECT_NEAR(s, 5864908.165045634, 1e-7);
  EXPECT_NEAR(az12, -1.1829939032825978, 1e-14);
  EXPECT_NEAR(az21, 0.956901028956016, 1e-14);
  double lam = 0.0, phi = 0.0;
  qo_geodesic_coordinate(&lam, &phi, kA, kE2, 2.0 * kDeg, 48.0 * kDeg, s, az12);
  EXPECT_NEAR(lam, -74.0 * kDeg, 1e-14);
  EXPECT_NEAR(phi, 40.7 * kDeg, 1e-14);
}

TEST(GeodesicInverse, MatchesGeographicLibWithinVincentyBound) {
  for (const Line& l : kLines) {
    SCOPED_TRACE(testing::Message() << l.lon1 << "," << l.lat1 << " -> " << l.lon2 << "," << l.lat2);
    double s = 0.0, az12 = 0.0, az21 = 0.0;
    qo_geodesic_distance(&s, &az12, &az21, kA, kE2, l.lon1 * kDeg, l.lat1 * kDeg, l.lon2 * kDeg, l.lat2 * kDeg);
    double gs = 0.0, gaz1 = 0.0, gaz2 = 0.0;
    wgs84().Inverse(l.lat1, l.lon1, l.lat2, l.lon2, gs, gaz1, gaz2);
    EXPECT_NEAR(s, gs, 1e-4);
    EXPECT_LT(az_diff(az12, gaz1 * kDeg), 5e-11);
    // GeographicLib's azi2 is the direction of travel at point 2; ours points back.
    EXPECT_LT(az_diff(az21, gaz2 * kDeg + kPi), 5e-11);
  }
}

TEST(GeodesicDirect, MatchesGeographicLibWithinVincentyBound) {
  const double azimuths[] = {-170.0, -120.0, -45.0, 1.0, 30.0, 89.0, 91.0, 135.0, 179.0};
  const double distances[] = {1.0, 1000.0, 500000.0, 5e6, 1.5e7, 1.99e7, -3e6};
  const double starts[][2] = {{0.0, 0.0}, {10.0, 45.0}, {-170.0, -60.0}, {100.0, 88.0}};
  for (const auto& p : starts)
    for (double az : azimuths)
      for (double s : distances) {
        SCOPED_TRACE(testing::Message() << p[0] << "," << p[1] << " az " << az << " s " << s);
        double lam = 0.0, phi = 0.0;
        qo_geodesic_coordinate(&lam, &phi, kA, kE2, p[0] * kDeg, p[1] * kDeg, s, az * kDeg);
        double glat = 0.0, glon = 0.0;
        wgs84().Direct(p[1], p[0], az, s, glat, glon);
        // Position error in metres, through the inverse problem of the oracle.
        double miss = 0.0;
        wgs84().Inverse(glat, glon, phi / kDeg, lam / kDeg, miss);
        EXPECT_LT(miss, 1e-4);
      }
}

TEST(GeodesicDirect, NegativeDistanceWalksBackwardAndZeroStays) {
  double l1 = 0.0, p1 = 0.0, l2 = 0.0, p2 = 0.0;
  qo_geodesic_coordinate(&l1, &p1, kA, kE2, 0.3, 0.5, -2e6, 0.7);
  qo_geodesic_coordinate(&l2, &p2, kA, kE2, 0.3, 0.5, 2e6, 0.7 - kPi);
  EXPECT_NEAR(l1, l2, 1e-12);
  EXPECT_NEAR(p1, p2, 1e-12);
  qo_geodesic_coordinate(&l1, &p1, kA, kE2, 0.3, 0.5, 0.0, 0.7);
  EXPECT_NEAR(l1, 0.3, 1e-15);
  EXPECT_NEAR(p1, 0.5, 1e-15);
  // A distance that is not a number ends (the iteration is bounded) with no number.
  qo_geodesic_coordinate(&l1, &p1, kA, kE2, 0.3, 0.5, std::nan(""), 0.7);
  EXPECT_TRUE(std::isnan(p1));
}

TEST(GeodesicDirect, MeridianAzimuthsGoToTheGreatEllipse) {
  for (double az : {0.0, 2.0 * kPi, kPi, -kPi}) {
    double l = 0.0, p = 0.0, gl = 0.0, gp = 0.0;
    qo_geodesic_coordinate(&l, &p, kA, kE2, 0.2, 0.4, 3e6, az);
    qo_great_elliptic_coordinate(&gl, &gp, kA, kE2, 0.2, 0.4, 3e6, std::remainder(az, 2.0 * kPi));
    EXPECT_EQ(l, gl) << az;
    EXPECT_EQ(p, gp) << az;
  }
  // And the meridian arc is the oracle's.
  double l = 0.0, p = 0.0;
  qo_geodesic_coordinate(&l, &p, kA, kE2, 0.2, 0.4, 3e6, 0.0);
  double glat = 0.0, glon = 0.0;
  wgs84().Direct(0.4 / kDeg, 0.2 / kDeg, 0.0, 3e6, glat, glon);
  EXPECT_NEAR(p, glat * kDeg, 1e-12);
  EXPECT_NEAR(l, 0.2, 1e-15);
}

TEST(GeodesicInverse, SpecialPointsAndHandOvers) {
  const double q90 = qo_q90(kA, kE2);
  struct Case {
    double lam1, phi1, lam2, phi2, s, az12, az21;
  };
  const Case cases[] = {
      {0.5, 0.6, 0.5, 0.6, 0.0, 0.0, 0.0},                    // identical
      {0.5, 0.6, 0.5 + 2.0 * kPi, 0.6, 0.0, 0.0, 0.0},        // a whole turn apart
      {0.1, kPi / 2, 2.0, kPi / 2, 0.0, 0.0, 0.0},            // one pole, two longitudes
      {0.0, kPi / 2, 1.0, -kPi / 2, 2.0 * q90, kPi - 1.0, 1.0},  // pole to pole along lambda2
      {0.3, 0.4, 0.3 + kPi, -0.4, 2.0 * q90, 0.0, 0.0},       // antipodes, over the north pole
  };
  for (const Case& c : cases) {
    double s = -1.0, az12 = -1.0, az21 = -1.0;
    qo_geodesic_distance(&s, &az12, &az21, kA, kE2, c.lam1, c.phi1, c.lam2, c.phi2);
    EXPECT_NEAR(s, c.s, 1e-8);
    EXPECT_NEAR(az12, c.az12, 1e-15);
    EXPECT_NEAR(az21, c.az21, 1e-15);
  }
  EXPECT_NEAR(2.0 * q90, 20003931.458625443, 1e-7);

  // A pole, or one meridian: the great ellipse answers, which is the meridian arc.
  const double handed[][4] = {{0.2, kPi / 2, 1.0, 0.3}, {0.2, 0.1, 0.2, 0.9}, {0.2, -0.1, 0.2 + kPi, 0.5}};
  for (const auto& h : handed) {
    double s = 0, a1 = 0, a2 = 0, gs = 0, g1 = 0, g2 = 0;
    qo_geodesic_distance(&s, &a1, &a2, kA, kE2, h[0], h[1], h[2], h[3]);
    qo_great_elliptic_distance(&gs, &g1, &g2, kA, kE2, h[0], h[1], h[2], h[3]);
    EXPECT_EQ(s, gs); EXPECT_EQ(a1, g1); EXPECT_EQ(a2, g2);
    double os = 0.0;
    wgs84().Inverse(h[1] / kDeg, h[0] / kDeg, h[3] / kDeg, h[2] / kDeg, os);
    EXPECT_NEAR(s, os, 1e-6);
  }
  // Symmetric about the equator on one meridian: Vincenty's iteration, still the meridian arc.
  double s = 0.0;
  qo_geodesic_distance(&s, nullptr, nullptr, kA, kE2, 0.0, 10.0 * kDeg, 0.0, -10.0 * kDeg);
  double os = 0.0;
  wgs84().Inverse(10.0, 0.0, -10.0, 0.0, os);
  EXPECT_NEAR(s, os, 1e-4);
}

TEST(GeodesicInverse, NotANumberGivesNotANumber) {
  double s = 0.0, az12 = 0.0, az21 = 0.0;
  qo_geodesic_distance(&s, &az12, &az21, kA, kE2, 0.1, std::nan(""), 1.0, 0.4);
  EXPECT_TRUE(std::isnan(s));
  EXPECT_TRUE(std::isnan(az12));
}

TEST(GeodesicInverse, SphereIsTheGreatCircle) {
  double s = 0, a1 = 0, a2 = 0, gs = 0, g1 = 0, g2 = 0;
  qo_geodesic_distance(&s, &a1, &a2, 6371000.0, 0.0, 0.1, 0.2, -1.3, 0.4);
  qo_great_circle_distance(&gs, &g1, &g2, 6371000.0, 0.1, 0.2, -1.3, 0.4);
  EXPECT_EQ(s, gs); EXPECT_EQ(a1, g1); EXPECT_EQ(a2, g2);
  double l = 0, p = 0, gl = 0, gp = 0;
  qo_geodesic_coordinate(&l, &p, 6371000.0, 0.0, 0.1, 0.2, 4e6, 1.1);
  qo_great_circle_coordinate(&gl, &gp, 6371000.0, 0.1, 0.2, 4e6, 1.1);
  EXPECT_EQ(l, gl); EXPECT_EQ(p, gp);
}

TEST(GeodesicInverse, NullOutputsAreSkipped) {
  double s = 0.0, az12 = 0.0, az21 = 0.0;
  qo_geodesic_distance(&s, &az12, &az21, kA, kE2, 0.1, 0.2, 1.3, -0.4);
  double only = 0.0;
  qo_geodesic_distance(nullptr, nullptr, &only, kA, kE2, 0.1, 0.2, 1.3, -0.4);
  EXPECT_EQ(only, az21);
  qo_geodesic_distance(nullptr, &only, nullptr, kA, kE2, 0.1, 0.2, 1.3, -0.4);
  EXPECT_EQ(only, az12);
  qo_geodesic_distance(nullptr, nullptr, nullptr, kA, kE2, 0.1, 0.2, 1.3, -0.4);
  double lam = 7.0;
  qo_geodesic_coordinate(&lam, nullptr, kA, kE2, 0.1, 0.2, 1e6, 0.5);
  double both_l = 0.0, both_p = 0.0;
  qo_geodesic_coordinate(&both_l, &both_p, kA, kE2, 0.1, 0.2, 1e6, 0.5);
  EXPECT_EQ(lam, both_l);
}

// Nearly antipodal lines. Vincenty's antipodal method is a short series in f, and lines near
// the equator can exhaust the main iteration without converging (its last pass is then tens
// of kilometres off); both are checked against the direct problem and corrected by Newton's
// method when they miss point 2, which brings them to the accuracy of the direct problem.
TEST(GeodesicInverse, NearlyAntipodalLinesOfTheAntipodalMethod) {
  struct Case {
    double lon1, lat1, lon2, lat2, s, az12;
  };
  const Case cases[] = {
      {0.0, 0.0, 179.8, 0.0, 20000239.43772364, 0.33804630468948904},   // equatorial, 5 passes
      {0.0, 10.0, 179.8, -10.0, 20000239.43772364, 2.798154167598371},  // symmetric: toward the equator
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.lon2 << "," << c.lat2);
    double s = 0.0, az12 = 0.0, az21 = 0.0;
    qo_geodesic_distance(&s, &az12, &az21, kA, kE2, c.lon1 * kDeg, c.lat1 * kDeg, c.lon2 * kDeg, c.lat2 * kDeg);
    EXPECT_NEAR(s, c.s, 1e-6);
    EXPECT_NEAR(az12, c.az12, 1e-13);
    EXPECT_NEAR(az21, -c.az12, 1e-13);
    // The symmetric line has two shortest solutions; ours lands on point 2 like the oracle's.
    double lat = 0.0, lon = 0.0, miss = 0.0;
    wgs84().Direct(c.lat1, c.lon1, az12 / kDeg, s, lat, lon);
    wgs84().Inverse(lat, lon, c.lat2, c.lon2, miss);
    EXPECT_LT(miss, 1e-4);
    double gs = 0.0;
    wgs84().Inverse(c.lat1, c.lon1, c.lat2, c.lon2, gs);
    EXPECT_NEAR(s, gs, 1e-5);
  }
}

TEST(GeodesicInverse, NearlyAntipodalLinesMatchGeographicLib) {
  // Includes (0, 0) to (179.4, 0.2), which exhausts the 5001 passes 37.6 km short.
  for (double lon2 = 178.0; lon2 < 180.0; lon2 += 0.1)
    for (double lat1 = -2.0; lat1 <= 2.0; lat1 += 0.8)
      for (double dlat = -1.0; dlat <= 1.0; dlat += 0.2) {
        const double lat2 = -lat1 + dlat;
        SCOPED_TRACE(testing::Message() << lat1 << " -> " << lon2 << "," << lat2);
        double s = 0.0, az12 = 0.0;
        qo_geodesic_distance(&s, &az12, nullptr, kA, kE2, 0.0, lat1 * kDeg, lon2 * kDeg, lat2 * kDeg);
        double gs = 0.0;
        wgs84().Inverse(lat1, 0.0, lat2, lon2, gs);
        EXPECT_NEAR(s, gs, 2e-4);
        double lat = 0.0, lon = 0.0, miss = 0.0;
        wgs84().Direct(lat1, 0.0, az12 / kDeg, s, lat, lon);
        wgs84().Inverse(lat, lon, lat2, lon2, miss);
        EXPECT_LT(miss, 5e-4);
      }
  double s = 0.0;
  qo_geodesic_distance(&s, nullptr, nullptr, kA, kE2, 0.0, 0.0, 179.4 * kDeg, 0.2 * kDeg);
  EXPECT_NEAR(s, 19957819.156122468, 2e-4);
}

}  // namespace
