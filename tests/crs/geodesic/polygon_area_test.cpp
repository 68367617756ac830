// Tests of the ring areas: the planar shoelace, and the geodetic area against GeographicLib's
// polygon areas (geodesic and rhumb edges), with the published values of a small square, the
// orientation and closing rules, rotation off a pole and repeated vertices.
#include <GeographicLib/Geodesic.hpp>
#include <GeographicLib/PolygonArea.hpp>
#include <GeographicLib/Rhumb.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "crs/geodesic/qo_math_linetype.h"

namespace {

constexpr double kA = 6378137.0;
constexpr double kF = 1.0 / 298.257223563;
constexpr double kE2 = kF * (2.0 - kF);
constexpr double kPi = 3.141592653589793;
constexpr double kDeg = kPi / 180.0;
constexpr double kEarth = 510065621724088.5;  // GeographicLib's EllipsoidArea of WGS 84

std::vector<double> radians(const std::vector<double>& deg) {
  std::vector<double> r(deg);
  for (double& v : r) v *= kDeg;
  return r;
}

double area(const std::vector<double>& ring, int orient, int parallels, int type) {
  return qo_geodetic_polygon_area(static_cast<int>(ring.size() / 2), ring.data(), orient, parallels, type, kA, kE2);
}

template <class Polygon>
double oracle_area(Polygon& p, const std::vector<double>& deg, double* perimeter_km = nullptr) {
  for (std::size_t i = 0; i < deg.size(); i += 2) p.AddPoint(deg[i + 1], deg[i]);
  double perimeter = 0.0, a = 0.0;
  p.Compute(false, true, perimeter, a);
  if (perimeter_km != nullptr) *perimeter_km = perimeter / 1000.0;
  return std::fabs(a);
}

TEST(CartesianArea, Shoelace) {
  const std::vector<double> square{0, 0, 1, 0, 1, 1, 0, 1};
  const std::vector<double> closed{0, 0, 0, 1, 1, 1, 1, 0, 0, 0};
  const std::vector<double> notch{0, 0, 2, 0, 2, 2, 1, 1, 0, 2};
  EXPECT_EQ(qo_cartesian_polygon_area(4, square.data()), 1.0);
  EXPECT_EQ(qo_cartesian_polygon_area(5, closed.data()), 1.0);
  EXPECT_EQ(qo_cartesian_polygon_area(5, notch.data()), 3.0);
  EXPECT_EQ(qo_cartesian_polygon_area(2, square.data()), 0.0);
  EXPECT_EQ(qo_cartesian_polygon_area(4, nullptr), 0.0);
}

TEST(GeodeticArea, PublishedSquare) {
  // Clockwise 0.05 degree square at (10E, 40N). With geodesic edges GeographicLib gives
  // 23695643.43710 m^2 (the published 23695643.383465 carried a rounding error of 0.05 m^2 of
  // the excess taken from azimuths); with edges along the parallels 23695643.795750.
  const std::vector<double> deg{10, 40, 10, 40.05, 10.05, 40.05, 10.05, 40};
  const auto sq = radians(deg);
  const GeographicLib::Geodesic g(kA, kF);
  const GeographicLib::Rhumb rh(kA, kF);
  GeographicLib::PolygonArea pa(g);
  GeographicLib::PolygonAreaRhumb pr(rh);
  const double geodesic = oracle_area(pa, deg), along_parallels = oracle_area(pr, deg);
  EXPECT_NEAR(area(sq, 1, 0, 0), geodesic, 1e-4);
  EXPECT_NEAR(area(sq, 1, 1, 0), along_parallels, 1e-4);
  EXPECT_NEAR(area(sq, 1, 1, 0), 23695643.795753, 1e-5);
  EXPECT_NEAR(area(sq, 0, 0, 0), kEarth - geodesic, 1.0);
  // Loxodrome edges along parallels, whatever the flag, and any unknown type with parallels.
  EXPECT_EQ(area(sq, 1, 0, 1), area(sq, 1, 1, 0));
  EXPECT_EQ(area(sq, 1, 1, 7), area(sq, 1, 1, 0));
  EXPECT_EQ(area(sq, 1, 0, -2), area(sq, 1, 0, 0));
}

TEST(GeodeticArea, MatchesGeographicLib) {
  const GeographicLib::Geodesic g(kA, kF);
  const GeographicLib::Rhumb rh(kA, kF);
  // Counter-clockwise rings (area on the left): continental, across the antimeridian,
  // around a pole, in the south.
  const std::vector<std::vector<double>> rings = {
      {0, 0, 30, 5, 25, 40, -10, 35},
      {170, -10, -170, -12, -165, 15, 175, 20},
      {0, 80, 90, 80, 180, 80, -90, 80},
      {-70, -50, -20, -55, -30, -20, -60, -25, -65, -35},
  };
  for (const auto& deg : rings) {
    SCOPED_TRACE(testing::Message() << deg[0] << "," << deg[1]);
    const auto ring = radians(deg);
    GeographicLib::PolygonArea pa(g);
    double km = 0.0;
    const double ref = oracle_area(pa, deg, &km);
    // Edges densified to 1 km pieces taken as great circles on the authalic sphere: each
    // piece of a geodesic bows from its chord by under a millimetre, about 0.1 m^2 per km;
    // a rhumb line bows by L^2 tan(phi) / (8 R), some metres squared per km of edge.
    EXPECT_NEAR(area(ring, 0, 0, 0), ref, 0.1 * km);
    EXPECT_NEAR(area(ring, 1, 0, 0), kEarth - ref, 0.1 * km + 1e-15 * kEarth);
    GeographicLib::PolygonAreaRhumb pr(rh);
    const double ref_rhumb = oracle_area(pr, deg, &km);
    EXPECT_NEAR(area(ring, 0, 0, 1), ref_rhumb, 5.0 * km);
  }
}

TEST(GeodeticArea, ClosingRotationAndRepeatedVertices) {
  const auto open = radians({0, 0, 30, 5, 25, 40, -10, 35});
  const auto closed = radians({0, 0, 30, 5, 25, 40, -10, 35, 0, 0});
  const auto repeated = radians({0, 0, 30, 5, 30, 5, 25, 40, -10, 35});
  const double a = area(open, 0, 0, 0);
  EXPECT_EQ(area(closed, 0, 0, 0), a);
  EXPECT_NEAR(area(repeated, 0, 0, 0), a, 1e-6 * a);
  EXPECT_EQ(area(radians({0, 0, 30, 5}), 0, 0, 0), 0.0);
  // A ring that starts at the north pole is read from its first vertex off the pole.
  const auto from_pole = radians({0, 90, 10, 60, 40, 60, 0, 90});
  const auto from_vertex = radians({10, 60, 40, 60, 0, 90, 10, 60});
  EXPECT_NEAR(area(from_pole, 1, 0, 0), area(from_vertex, 1, 0, 0), 1e-3);
  EXPECT_EQ(area(radians({0, 90, 10, 90, 40, 90}), 1, 0, 0), 0.0);
  // On a sphere the edges are great circles: an octant is an eighth of the sphere.
  const std::vector<double> octant{0, 0, kPi / 2, 0, 0, kPi / 2};
  EXPECT_NEAR(qo_geodetic_polygon_area(3, octant.data(), 0, 0, 0, 1.0, 0.0), kPi / 2, 1e-12);
}

}  // namespace
