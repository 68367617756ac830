// Radii, meridian arc and quadrant, geocentric and reduced latitude, Cartesian coordinates
// and zone areas against GeographicLib, for WGS 84 (series regime) and for strongly
// flattened spheroids (exact regime).
#include "crs/math/qo_ellipsoid.h"
#include "crs/math/qo_tolerance.h"

#include <GeographicLib/Ellipsoid.hpp>
#include <GeographicLib/Geocentric.hpp>
#include <gtest/gtest.h>

#include <cmath>

namespace {

using GeographicLib::Ellipsoid;
using GeographicLib::Geocentric;

const double kA = 6378137.0;
const double kWgs84F = 1.0 / 298.257223563;
// The squared eccentricity follows from the flattening as f(2 - f), about 0.0066944 here.
const double kWgs84E2 = kWgs84F * (2.0 - kWgs84F);
const double kDeg = QO_PI / 180.0;

// Inverts e2 = f(2 - f), because the reference classes take a flattening and the tested functions
// a squared eccentricity. For e2 = 0.5 it gives about 0.2929, and for 0 it gives a sphere.
double flattening(double e2) { return 1.0 - std::sqrt(1.0 - e2); }

TEST(Ellipsoid, RadiiOfCurvatureAgreeWithReference) {
  Ellipsoid ref(kA, kWgs84F);
  // A step of 7.5 is exact in binary, so the loop reaches both poles and the equator without
  // drift. The reference takes degrees, the tested functions radians.
  for (double deg = -90.0; deg <= 90.0; deg += 7.5) {
    double phi = deg * kDeg;
    EXPECT_NEAR(qo_n(kA, kWgs84E2, phi), ref.TransverseCurvatureRadius(deg), 1e-15 * kA) << deg;
    EXPECT_NEAR(qo_m(kA, kWgs84E2, phi), ref.MeridionalCurvatureRadius(deg), 1e-15 * kA) << deg;
  }
  EXPECT_EQ(qo_w(kWgs84E2, 0.0), 1.0);
}

TEST(Ellipsoid, MeridianArcAndQuadrantAgreeWithReferenceInBothRegimes) {
  // Bounds: relative 1e-15 for WGS 84 (series); the exact regime goes through Carlson's
  // integrals and stays within a few units in the last place.
  const struct {
    // Each spheroid carries its own relative bound. The entries 0.0068 and 0.0069 stand on either
    // side of the change from series to exact form, so a jump between the two would show.
    double e2, rel;
  } spheroids[] = {{kWgs84E2, 1e-15}, {0.0068, 1e-15}, {0.0069, 2e-15}, {0.5, 2e-15}, {0.9, 2e-15}};
  for (const auto &sp : spheroids) {
    Ellipsoid ref(kA, flattening(sp.e2));
    EXPECT_NEAR(qo_q90(kA, sp.e2), ref.QuarterMeridian(), sp.rel * ref.QuarterMeridian()) << sp.e2;
    // The rectifying radius belongs to the sphere with the same quadrant length, and the authalic
    // radius below to the sphere with the same surface area.
    EXPECT_NEAR(qo_rect_r(kA, sp.e2), ref.QuarterMeridian() / QO_PI_2, sp.rel * kA) << sp.e2;
    EXPECT_NEAR(qo_auth_r(kA, sp.e2), std::sqrt(ref.Area() / (4 * QO_PI)), sp.rel * kA) << sp.e2;
    EXPECT_NEAR(qo_q(kA, sp.e2, QO_PI_2), qo_q90(kA, sp.e2), 2e-15 * kA) << sp.e2;
    for (double deg = -90.0; deg <= 90.0; deg += 3.75) {
      double want = ref.MeridianDistance(deg);
      // The bound is relative to the whole quadrant, not to the arc itself, which is 0 at the
      // equator and would leave no room for rounding.
      EXPECT_NEAR(qo_q(kA, sp.e2, deg * kDeg), want, sp.rel * ref.QuarterMeridian()) << sp.e2 << " " << deg;
      EXPECT_EQ(qo_q(kA, sp.e2, -deg * kDeg), -qo_q(kA, sp.e2, deg * kDeg));
    }
  }
  // Past the pole the arc keeps growing (exact form valid for any latitude).
  EXPECT_NEAR(qo_q(kA, 0.5, QO_PI), 2 * qo_q90(kA, 0.5), 1e-8);
}

TEST(Ellipsoid, SphereReturnsTheRadius) {
  EXPECT_EQ(qo_rect_r(kA, 0.0), kA);
  EXPECT_EQ(qo_auth_r(kA, 0.0), kA);
  EXPECT_NEAR(qo_q(kA, 0.0, 0.5), kA * 0.5, 1e-9);
  EXPECT_NEAR(qo_q90(kA, 0.0), kA * QO_PI_2, 1e-9);
}

TEST(Ellipsoid, GeocentricAndReducedLatitudeAgreeWithReference) {
  for (double e2 : {kWgs84E2, 0.5}) {
    Ellipsoid ref(kA, flattening(e2));
    // Runs from -89 to 87 degrees, since 16 steps of 11 make 176. It misses the poles, where the
    // tangent blows up; they are checked for exact equality after the loop.
    for (double deg = -89.0; deg <= 89.0; deg += 11.0) {
      double phi = deg * kDeg;
      EXPECT_NEAR(qo_phi_to_phig(e2, phi), ref.GeocentricLatitude(deg) * kDeg, 1e-15) << deg;
      // Feeds the reference's converted latitude back, so the inverse is tested independently of
      // the forward function.
      EXPECT_NEAR(qo_phig_to_phi(e2, ref.GeocentricLatitude(deg) * kDeg), phi, 2e-15) << deg;
      EXPECT_NEAR(qo_phi_to_eta(e2, phi), ref.ParametricLatitude(deg) * kDeg, 1e-15) << deg;
      EXPECT_NEAR(qo_eta_to_phi(e2, ref.ParametricLatitude(deg) * kDeg), phi, 2e-15) << deg;
    }
    EXPECT_EQ(qo_phi_to_eta(e2, QO_PI_2), QO_PI_2);
    EXPECT_EQ(qo_eta_to_phi(e2, -QO_PI_2), -QO_PI_2);
  }
  // Folding beyond the pole: 100 degrees reduces to 80.
  EXPECT_NEAR(qo_phi_to_eta(kWgs84E2, 100 * kDeg), qo_phi_to_eta(kWgs84E2, 80 * kDeg), 1e-15);
}

TEST(Ellipsoid, CartesianConversionsAgreeWithReferenceAndRoundTrip) {
  for (double e2 : {kWgs84E2, 0.0, 0.5}) {
    Geocentric ref(kA, flattening(e2));
    for (double deg = -90.0; deg <= 90.0; deg += 5.0) {
      for (double h : {-5000.0, 0.0, 1234.5, 2e7}) {
        double lon = 33.0;
        double x, y, z, rx, ry, rz;
        qo_curv_to_cart(&x, &y, &z, kA, e2, deg * kDeg, lon * kDeg, h);
        ref.Forward(deg, lon, h, rx, ry, rz);
        // Rounding error grows with the distance from the centre. At a height of 2e7 the scale is
        // about 2.6e7, and a factor of 2e-15 allows about 5e-8 in each coordinate.
        double scale = kA + std::fabs(h);
        EXPECT_NEAR(x, rx, 2e-15 * scale) << e2 << " " << deg << " " << h;
        EXPECT_NEAR(y, ry, 2e-15 * scale);
        EXPECT_NEAR(z, rz, 2e-15 * scale);
        double phi, lam, hh;
        qo_cart_to_curv(&phi, &lam, &hh, kA, e2, x, y, z);
        EXPECT_NEAR(phi, deg * kDeg, 2e-15) << e2 << " " << deg << " " << h;
        // All meridians meet at a pole, so the longitude cannot be recovered from x and y there.
        if (std::fabs(deg) < 90.0) {
          EXPECT_NEAR(lam, lon * kDeg, 1e-15);
        }
        EXPECT_NEAR(hh, h, 4e-15 * scale) << e2 << " " << deg << " " << h;
      }
    }
  }
}

TEST(Ellipsoid, CartesianOnThePolarAxisAndEquator) {
  double b = kA * std::sqrt(1.0 - kWgs84E2);
  double phi, lam, h;
  // The point lies on the axis 10 beyond the south pole, b being the polar semi-axis. The
  // longitude is undetermined and must come back as 0.
  qo_cart_to_curv(&phi, &lam, &h, kA, kWgs84E2, 0.0, 0.0, -b - 10.0);
  EXPECT_EQ(phi, -QO_PI_2);
  EXPECT_EQ(lam, 0.0);
  EXPECT_NEAR(h, 10.0, 1e-8);
  // At the centre no latitude is preferred. The expected answer is the north pole with height -b,
  // which does lead back to the centre.
  qo_cart_to_curv(&phi, &lam, &h, kA, kWgs84E2, 0.0, 0.0, 0.0);
  EXPECT_EQ(phi, QO_PI_2);
  EXPECT_NEAR(h, -b, 1e-8);
  qo_cart_to_curv(&phi, &lam, &h, kA, kWgs84E2, kA, 0.0, 0.0);
  EXPECT_NEAR(phi, 0.0, 1e-15);
  EXPECT_EQ(lam, 0.0);
  EXPECT_NEAR(h, 0.0, 1e-8);
  double x, y, z;
  qo_curv_to_cart(&x, &y, &z, kA, kWgs84E2, QO_PI_2, QO_PI_2, 0.0);
  EXPECT_EQ(x, 0.0);  // guarded cosine: exactly on the axis
  EXPECT_NEAR(z, b, 1e-8);
}

TEST(Ellipsoid, LuneOverTheWholeGlobeIsTheSurfaceArea) {
  for (double e2 : {kWgs84E2, 0.5, 0.0}) {
    double r = qo_auth_r(kA, e2);
    double area = qo_lune_surface_area(kA, e2, -QO_PI_2, QO_PI_2, QO_TWO_PI);
    EXPECT_NEAR(area, 4 * QO_PI * r * r, 1e-15 * area) << e2;
    Ellipsoid ref(kA, flattening(e2));
    EXPECT_NEAR(area, ref.Area(), 2e-15 * area) << e2;
    // Swapping the latitudes and negating the longitude width change the sign twice, so the area
    // must be identical.
    EXPECT_EQ(qo_lune_surface_area(kA, e2, QO_PI_2, -QO_PI_2, -QO_TWO_PI), area);
  }
  // A zone: the reference's area between two latitudes scales with the sines of beta.
  Ellipsoid ref(kA, kWgs84F);
  double zone = qo_lune_surface_area(kA, kWgs84E2, 10 * kDeg, 50 * kDeg, QO_PI);
  double r = qo_auth_r(kA, kWgs84E2);
  // On the authalic sphere a zone has the area r^2 times the longitude width times the difference
  // of the sines. The width here is pi, half the globe.
  double want = r * r * QO_PI *
                (std::sin(ref.AuthalicLatitude(50) * kDeg) - std::sin(ref.AuthalicLatitude(10) * kDeg));
  EXPECT_NEAR(zone, want, 1e-14 * zone);
}

}  // namespace
