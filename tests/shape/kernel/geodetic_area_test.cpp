// Areas in square metres of polygons on 4326 whose geodesic edges run round the other way from
// their edges in the longitude-latitude plane, beside GeographicLib at run time: thin triangles
// whose middle vertex lies between the straight edge and the geodesic one, slivers of nearly
// collinear vertices, polygons written with longitudes on both sides of the antimeridian, such
// triangles as holes, polygons of 1 to 20 square metres, and bands, boxes and caps bounded by
// parallels (against the closed form of a zone of the ellipsoid), with rings round the Earth that
// bound nearly half of it. Each area must be that of the region the edges bound (never the rest
// of the Earth), within 1e-6 of it or 1 cm2.
// Polygons are built as the readers build them (SgShapeGeneratePolygon orients the rings), half
// of them from the ring run the other way.
#include <GeographicLib/Geodesic.hpp>
#include <GeographicLib/LocalCartesian.hpp>
#include <GeographicLib/Rhumb.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "crs/core/qo_object.h"
#include "crs/db/qo_database.h"
#include "crs/db/qo_factory.h"
#include "measure_fixtures.h"
#include "shape/kernel/sg_named_units.h"
#include "shape/kernel/sg_polygons_from_rings.h"
#include "shape/model/sg_coordref.h"
#include "shape/model/sg_shape.h"

namespace {

using k1test::ShapePtr;
using Ring = std::vector<SgSimplePoint>;  // closed, (lon, lat) in degrees

constexpr double kFalse = -400.0, kUnits = 1e9;  // the grid of 4326 in the catalog: 1e-9 degree

double on_grid(double v) { return static_cast<double>(std::llround((v - kFalse) * kUnits)) / kUnits + kFalse; }

Ring closed(Ring r, bool reverse) {
  for (SgSimplePoint& p : r) p = {on_grid(p.x), on_grid(p.y)};
  if (reverse) std::reverse(r.begin(), r.end());
  r.push_back(r.front());
  return r;
}

// GeographicLib's area of a ring smaller than a hemisphere that encloses no pole: the sum of the
// areas between each edge and the equator, a rhumb line (the parallel) for an edge whose ends
// share a latitude, a geodesic otherwise.
double reference_area(const Ring& r) {
  const GeographicLib::Geodesic& g = GeographicLib::Geodesic::WGS84();
  const GeographicLib::Rhumb& rh = GeographicLib::Rhumb::WGS84();
  double sum = 0;
  for (size_t i = 1; i < r.size(); ++i) {
    double s12, azi1, azi2, m12, M12, M21, S12 = 0;
    if (r[i - 1].y == r[i].y) rh.Inverse(r[i - 1].y, r[i - 1].x, r[i].y, r[i].x, s12, azi1, S12);
    else g.Inverse(r[i - 1].y, r[i - 1].x, r[i].y, r[i].x, s12, azi1, azi2, m12, M12, M21, S12);
    sum += S12;
  }
  return std::fabs(std::remainder(sum, g.EllipsoidArea()));
}

// The area of a ring of a few metres in the plane tangent to the ellipsoid at its first vertex
// (GeographicLib's local east-north frame): exact to about 1e-12 of it at that size, where the
// sum of edge areas above is rounded to some 1e-4 m2.
double tangent_plane_area(const Ring& r) {
  const GeographicLib::LocalCartesian frame(r[0].y, r[0].x, 0, GeographicLib::Geocentric::WGS84());
  long double sum = 0;
  double x0 = 0, y0 = 0, up = 0;
  frame.Forward(r[0].y, r[0].x, 0, x0, y0, up);
  for (size_t i = 1; i < r.size(); ++i) {
    double x1 = 0, y1 = 0;
    frame.Forward(r[i].y, r[i].x, 0, x1, y1, up);
    sum += static_cast<long double>(x0) * y1 - static_cast<long double>(x1) * y0;
    x0 = x1, y0 = y1;
  }
  return static_cast<double>(std::fabs(sum / 2));
}

class GeodeticArea : public ::testing::Test {
 protected:
  void SetUp() override {
    qo_database_uninit();
    qo_database_init("-", 0, 0);
    qo_database_desc d;
    std::memset(&d, 0, sizeof d);
    std::strcpy(d.type, "builtin");
    d.objtypes = QO_DB_ALL_OBJTYPES;
    d.rectypes = QO_DB_ALL_RECTYPES;
    ASSERT_GT(qo_database_open(&d, nullptr), 0);
  }
  void TearDown() override { qo_database_uninit(); }

  // The area in square metres of the polygon of the rings (an outer ring, then holes).
  static double area(const std::vector<Ring>& rings, const std::string& what) {
    SgShape* raw = nullptr;
    EXPECT_EQ(SgShapeCreate(nullptr, &raw), SG_SUCCESS);
    ShapePtr s(raw);
    EXPECT_EQ(SgCoordRefSetXY(s->coordref, kFalse, kFalse, kUnits), SG_SUCCESS);
    void* cs = qo_factory_coordsys(4326);
    EXPECT_EQ(SgCoordRefSetCoordSys(s->coordref, static_cast<qo_coordsys*>(cs)), SG_SUCCESS);
    qo_object_del(cs);
    std::vector<SgSimplePoint> pts;
    std::vector<int32_t> offsets;
    for (const Ring& r : rings) {
      offsets.push_back(static_cast<int32_t>(pts.size()));
      pts.insert(pts.end(), r.begin(), r.end());
    }
    const SgStatus st = SgShapeGeneratePolygon(static_cast<int32_t>(pts.size()), static_cast<int32_t>(rings.size()),
                                               offsets.data(), pts.data(), nullptr, nullptr, raw);
    EXPECT_EQ(st, SG_SUCCESS) << what;
    double a = -1;
    EXPECT_EQ(SgShapeGetAreaLU(raw, "Meter", &a), SG_SUCCESS) << what;
    return a;
  }

  static void expect_area(const std::vector<Ring>& rings, double want, const std::string& what) {
    EXPECT_NEAR(area(rings, what), want, std::max(1e-6 * want, 1e-4)) << what;
  }
};

double uniform(std::mt19937_64& rng, double lo, double hi) {
  return std::uniform_real_distribution<double>(lo, hi)(rng);
}

// Both signs, magnitudes spread evenly in logarithm from 10^lo to 10^hi.
double spread(std::mt19937_64& rng, double lo, double hi) {
  return (uniform(rng, 0, 1) < 0.5 ? -1 : 1) * std::pow(10.0, uniform(rng, lo, hi));
}

// A triangle with its middle vertex off the midpoint of the long edge by a fraction of it, either
// side: 0.05 to 15 degree edges, offsets from 1e-6 to 0.03 of the edge.
Ring thin_triangle(std::mt19937_64& rng, double max_span) {
  const double x = uniform(rng, -180, 180 - max_span), y = uniform(rng, -75, 75 - max_span);
  const double dx = spread(rng, -1.3, std::log10(max_span)), dy = spread(rng, -1.3, std::log10(max_span));
  const SgSimplePoint a{dx < 0 ? x - dx : x, y}, b{a.x + dx, y + std::fabs(dy)};
  const double off = spread(rng, -6, -1.5);
  return {a, {(a.x + b.x) / 2 - off * (b.y - a.y), (a.y + b.y) / 2 + off * (b.x - a.x)}, b};
}

TEST_F(GeodeticArea, ThinTrianglesAreTheRegionTheirEdgesBound) {
  std::mt19937_64 rng(77);
  for (int k = 0; k < 150; ++k) {
    const Ring r = closed(thin_triangle(rng, 15), k % 2 == 1);
    const std::string what = "triangle " + std::to_string(k);
    expect_area({r}, reference_area(r), what);
  }
  // The case of the report: the geodesic from (0, 0) to (20, 20) passes north of (10, 10.01).
  const Ring r = closed({{0, 0}, {10, 10.01}, {20, 20}}, false);
  const double ref = reference_area(r);
  EXPECT_NEAR(ref, 55700923907.0, 5.0);
  expect_area({r}, ref, "the reported triangle");
  expect_area({closed({{0, 0}, {10, 10.01}, {20, 20}}, true)}, ref, "the reported triangle reversed");
}

// Slivers: a chain of nearly collinear vertices from A to B, each off the straight line by the
// same small fraction of its distance from the ends, closed by one geodesic from B back to A.
// Away from the equator that geodesic bows toward the pole by more than the offsets, so the chain
// lies on its equator side whichever side of the straight line it was drawn; offsets and bow
// both grow as f (1 - f) from the ends, so the chain never crosses it.
TEST_F(GeodeticArea, SliversOfNearlyCollinearVertices) {
  std::mt19937_64 rng(7701);
  for (int k = 0; k < 60; ++k) {
    const double x = uniform(rng, -180, 160), y = uniform(rng, -70, 60);
    const double dx = uniform(rng, 2, 15), dy = uniform(rng, -3, 10);
    const int n = 2 + static_cast<int>(uniform(rng, 0, 7));
    const double c = spread(rng, -5, -2.5);
    Ring chain;
    for (int i = 0; i <= n; ++i) {
      const double f = static_cast<double>(i) / n, off = c * f * (1 - f);
      chain.push_back({x + f * dx - off * dy, y + f * dy + off * dx});
    }
    const Ring r = closed(chain, k % 2 == 1);
    expect_area({r}, reference_area(r), "sliver " + std::to_string(k));
  }
}

// Polygons written with longitudes on both sides of the antimeridian: each edge between the two
// sides is the short geodesic across it, so the polygon is the narrow one there, not the one the
// plane shows between the two longitudes.
TEST_F(GeodeticArea, PolygonsAcrossTheAntimeridian) {
  std::mt19937_64 rng(7702);
  for (int k = 0; k < 60; ++k) {
    const std::string what = "across the antimeridian " + std::to_string(k);
    const double y0 = uniform(rng, -80, 70), h = std::pow(10.0, uniform(rng, -2, 1));
    const double east = std::pow(10.0, uniform(rng, -2, 0.7)), west = std::pow(10.0, uniform(rng, -2, 0.7));
    Ring ring;
    switch (k % 3) {
      case 0:  // a box, its edges along the parallels
        ring = {{180 - east, y0}, {-180 + west, y0}, {-180 + west, y0 + h}, {180 - east, y0 + h}};
        break;
      case 1:  // a triangle with one vertex west of the antimeridian
        ring = {{180 - east, y0}, {-180 + west, y0 + h / 2}, {180 - east * uniform(rng, 0.1, 2), y0 + h}};
        break;
      default: {  // chains up the east side and down the west side
        const int n = 2 + static_cast<int>(uniform(rng, 0, 5));
        for (int i = 0; i <= n; ++i) ring.push_back({180 - east * uniform(rng, 0.2, 1), y0 + h * i / n});
        for (int i = n; i >= 0; --i) ring.push_back({-180 + west * uniform(rng, 0.2, 1), y0 + h * (i + 0.5) / (n + 1)});
      }
    }
    const Ring r = closed(ring, k % 2 == 1);
    expect_area({r}, reference_area(r), what);
  }
  // The cases of the report.
  const Ring box = closed({{179, 0}, {-179, 0}, {-179, 1}, {179, 1}}, false);
  const Ring triangle = closed({{179, 0}, {-179, 0.5}, {179, 1}}, false);
  EXPECT_NEAR(reference_area(box), 24616927788.0, 1.0);
  EXPECT_NEAR(reference_area(triangle), 12309954746.0, 1.0);
  expect_area({box}, reference_area(box), "reported box");
  expect_area({triangle}, reference_area(triangle), "reported triangle");
}

// A thin triangle as the hole of a box: the hole takes off the triangle its edges bound.
TEST_F(GeodeticArea, ThinTriangleHoles) {
  std::mt19937_64 rng(7703);
  for (int k = 0; k < 20; ++k) {
    const Ring t = thin_triangle(rng, 5);
    double x0 = 180, y0 = 90, x1 = -180, y1 = -90;
    for (const SgSimplePoint& p : t) {
      x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
    }
    const Ring box = closed({{x0 - 2, y0 - 2}, {x1 + 2, y0 - 2}, {x1 + 2, y1 + 2}, {x0 - 2, y1 + 2}}, false);
    const Ring hole = closed(t, k % 2 == 0);
    expect_area({box, hole}, reference_area(box) - reference_area(hole), "hole " + std::to_string(k));
  }
}

// Polygons of 1 to 20 m2 anywhere, up to 11 m from a pole and straddling the antimeridian (with
// longitudes past 180 there), of 3 to 60 vertices within 0.9 to 3.3 m of a centre.
TEST_F(GeodeticArea, PolygonsOfAFewSquareMetres) {
  const GeographicLib::Geodesic& g = GeographicLib::Geodesic::WGS84();
  std::mt19937_64 rng(7704);
  for (int k = 0; k < 150; ++k) {
    double y = uniform(rng, -89, 89), x = uniform(rng, -180, 180);
    if (k % 10 == 1) y = (k % 20 == 1 ? -1 : 1) * (90 - std::pow(10.0, uniform(rng, -4, -1)));
    if (k % 10 == 2) x = 180;
    const int n = 3 + static_cast<int>(uniform(rng, 0, 58));
    const double radius = uniform(rng, 0.9, 3.3);
    Ring ring;
    for (int i = 0; i < n; ++i) {
      double lat = 0, lon = 0;
      g.Direct(y, x, (i + uniform(rng, 0.1, 0.9)) * 360.0 / n, radius * uniform(rng, 0.5, 1), lat, lon);
      ring.push_back({x + std::remainder(lon - x, 360.0), lat});  // past 180 beside the antimeridian
    }
    const Ring r = closed(ring, k % 2 == 1);
    const double ref = tangent_plane_area(r);
    const std::string what = "small polygon " + std::to_string(k) + " at " + std::to_string(x) + ", " +
                             std::to_string(y) + ": " + std::to_string(ref) + " m2";
    expect_area({r}, ref, what);
  }
  // The buffer of the report, 96 vertices a metre from (0, 0) on the grid of 4326 (its
  // perimeter 6.2820860 m).
  Ring circle;
  for (int i = 0; i < 96; ++i) {
    double lat = 0, lon = 0;
    g.Direct(0, 0, i * 3.75, 1.0, lat, lon);
    circle.push_back({lon, lat});
  }
  const Ring r = closed(circle, false);
  expect_area({r}, tangent_plane_area(r), "a metre round (0, 0)");
}

// The area of the zone of the ellipsoid between the parallels y0 and y1 over dlon degrees of
// longitude, in closed form: pi b^2 (sin(phi) / (1 - e2 sin^2(phi)) + atanh(e sin(phi)) / e)
// from the equator to phi round the whole Earth.
double zone_area(double y0, double y1, double dlon) {
  const GeographicLib::Geodesic& g = GeographicLib::Geodesic::WGS84();
  const double e2 = g.EquatorialRadius() > 0 ? g.Flattening() * (2 - g.Flattening()) : 0, e = std::sqrt(e2);
  const double b = g.EquatorialRadius() * (1 - g.Flattening());
  const auto to_equator = [&](double y) {
    const double s = std::sin(y * M_PI / 180);
    return M_PI * b * b * (s / (1 - e2 * s * s) + std::atanh(e * s) / e);
  };
  return (to_equator(y1) - to_equator(y0)) * dlon / 360;
}

// GeographicLib's area of a ring that winds round no pole, edge by edge as reference_area, but
// with no reduction modulo the Earth: a ring round the Earth may bound more than half of it.
double unreduced_area(const Ring& r) {
  const GeographicLib::Geodesic& g = GeographicLib::Geodesic::WGS84();
  const GeographicLib::Rhumb& rh = GeographicLib::Rhumb::WGS84();
  double sum = 0;
  for (size_t i = 1; i < r.size(); ++i) {
    double s12, azi1, azi2, m12, M12, M21, S12 = 0;
    if (r[i - 1].y == r[i].y) rh.Inverse(r[i - 1].y, r[i - 1].x, r[i].y, r[i].x, s12, azi1, S12);
    else g.Inverse(r[i - 1].y, r[i - 1].x, r[i].y, r[i].x, s12, azi1, azi2, m12, M12, M21, S12);
    sum += S12;
  }
  return std::fabs(sum);
}

// A band round the whole Earth from -180 to 180 between the parallels y0 and y1, a vertex every
// step degrees on both; bump(i) raises the i-th vertex of the northern edge (0 keeps it on the
// parallel, so that its edges run along it).
template <class Bump>
Ring band(double y0, double y1, double step, Bump bump) {
  Ring r;
  const int n = static_cast<int>(std::lround(360 / step));
  for (int i = 0; i <= n; ++i) r.push_back({on_grid(-180 + i * step), on_grid(y0)});
  for (int i = 0; i <= n; ++i) r.push_back({on_grid(180 - i * step), on_grid(y1 + bump(i))});
  r.push_back(r.front());
  return r;
}
Ring band(double y0, double y1, double step) {
  return band(y0, y1, step, [](int) { return 0.0; });
}

// A box between parallels, a vertex every step degrees along them.
Ring parallel_box(double x0, double y0, double x1, double y1, double step) {
  Ring r;
  const int n = static_cast<int>(std::lround((x1 - x0) / step));
  for (int i = 0; i <= n; ++i) r.push_back({on_grid(x0 + (x1 - x0) * i / n), on_grid(y0)});
  for (int i = 0; i <= n; ++i) r.push_back({on_grid(x1 - (x1 - x0) * i / n), on_grid(y1)});
  r.push_back(r.front());
  return r;
}

// The cap from the parallel y to the pole (90 or -90), written with its pole edge: along the
// parallel from -180 to 180 in steps of the given degrees, up to the pole and back along it.
Ring cap(double y, double pole, double step) {
  Ring r;
  const int n = static_cast<int>(std::lround(360 / step));
  for (int i = 0; i <= n; ++i) r.push_back({on_grid(-180 + i * step), on_grid(y)});
  r.push_back({180, pole});
  r.push_back({-180, pole});
  r.push_back(r.front());
  return r;
}

// Bands, boxes and caps whose edges run along parallels have the area of their zone of the
// ellipsoid; among them bands round the Earth of nearly half of it, whose two regions differ by
// less than the straight edges of the plane or its geodetic latitudes move them.
TEST_F(GeodeticArea, BandsBoxesAndCapsAlongParallels) {
  const struct {
    const char* what;
    Ring ring;
    double want;
  } cases[] = {
      {"the reported band, half the Earth", band(-3.4909534219, 69.9907613128, 10),
       zone_area(on_grid(-3.4909534219), on_grid(69.9907613128), 360)},
      {"band -3.5 to 70", band(-3.5, 70, 10), zone_area(-3.5, 70, 360)},
      {"band -70 to 3.5", band(-70, 3.5, 10), zone_area(-70, 3.5, 360)},
      {"band -3 to 70", band(-3, 70, 10), zone_area(-3, 70, 360)},
      {"band 0 to 70", band(0, 70, 10), zone_area(0, 70, 360)},
      {"band -80 to 80, in steps of 45 degrees", band(-80, 80, 45), zone_area(-80, 80, 360)},
      {"band -10 to 10, in steps of 90 degrees", band(-10, 10, 90), zone_area(-10, 10, 360)},
      {"band 60 to 89.9", band(60, 89.9, 10), zone_area(60, 89.9, 360)},
      {"box across the equator", parallel_box(10, -5, 20, 5, 10), zone_area(-5, 5, 10)},
      {"box of 180 degrees across the equator", parallel_box(-90, -40, 90, 50, 30), zone_area(-40, 50, 180)},
      {"box of 350 degrees", parallel_box(-175, -20, 175, 30, 10), zone_area(-20, 30, 350)},
      {"cap north of 60", cap(60, 90, 10), zone_area(60, 90, 360)},
      {"cap south of -89", cap(-89, -90, 90), zone_area(-90, -89, 360)},
      {"cap north of -3.5, more than half", cap(-3.5, 90, 10), zone_area(-3.5, 90, 360)},
      {"cap south of 3.5, more than half", cap(3.5, -90, 10), zone_area(-90, 3.5, 360)},
      {"cap south of 30, three quarters", cap(30, -90, 10), zone_area(-90, 30, 360)},
  };
  for (const auto& c : cases) {
    expect_area({c.ring}, c.want, c.what);
    Ring reversed(c.ring.rbegin(), c.ring.rend());
    expect_area({reversed}, c.want, std::string(c.what) + ", reversed");
  }
  // The reported band is 36 of its 10 degree boxes.
  EXPECT_NEAR(area({band(-3.4909534219, 69.9907613128, 10)}, "band"),
              36 * area({parallel_box(0, -3.4909534219, 10, 69.9907613128, 10)}, "box"), 1e-9 * 2.6e14);
}

// Seeded bands round the Earth bounding 40 to 60 percent of it, some with their northern vertices
// moved off the parallel by up to a hundredth of a degree so that their edges are geodesics, which
// bow poleward by more than half the two regions' difference; against GeographicLib.
TEST_F(GeodeticArea, SeededBandsOfNearlyHalfTheEarth) {
  const GeographicLib::Geodesic& g = GeographicLib::Geodesic::WGS84();
  const double half = g.EllipsoidArea() / 2;
  const double steps[] = {5, 10, 15, 20, 30, 40, 45, 60, 72, 90};
  std::mt19937_64 rng(9444);
  for (int k = 0; k < 60; ++k) {
    const double step = steps[k % 10];
    const double y0 = uniform(rng, -60, 10);
    // The northern parallel that makes the band a fraction of the Earth between 0.4 and 0.6.
    const double want_area = half * uniform(rng, 0.8, 1.2);
    double lo = y0, hi = 89;
    for (int i = 0; i < 60; ++i) {
      const double mid = (lo + hi) / 2;
      (zone_area(y0, mid, 360) < want_area ? lo : hi) = mid;
    }
    const double y1 = std::min(lo, 85.0);
    const double size = k % 3 == 0 ? 0.0 : std::pow(10.0, uniform(rng, -6, -2));
    std::vector<double> bumps;
    for (int i = 0; i < 400; ++i) bumps.push_back(k % 3 == 2 && i % 2 == 0 ? 0.0 : size * uniform(rng, 0, 1));
    const Ring r = band(y0, y1, step, [&](int i) { return bumps[i]; });
    const std::string what = "band " + std::to_string(k) + ": " + std::to_string(y0) + " to " + std::to_string(y1) +
                             " in steps of " + std::to_string(step);
    const double ref = unreduced_area(r);
    expect_area({r}, ref, what);
    if (size == 0.0) {
      EXPECT_NEAR(ref, zone_area(on_grid(y0), on_grid(y1), 360), 1e-9 * ref) << what;
    }
  }
}

}  // namespace
