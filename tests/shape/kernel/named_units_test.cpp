// Tests of length, area and distance in named linear units: a 1000 x 1000 square on a projected
// system in metres, measured in metres and in feet (by name, code and macro), units that are not
// linear units (including definition strings that would reach a file-opening reader), the
// statuses of shapes without a coordinate system and of unmeasured entity types; on a geographic
// system, lengths, perimeters and areas of single and multipart shapes beside GeographicLib.
// Built into the morvane program too (QUILLET_MORVANE_REVISION), whose measures allocate from
// call memory.
#include <GeographicLib/Geodesic.hpp>
#include <GeographicLib/GeodesicLine.hpp>
#include <GeographicLib/Rhumb.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "crs/core/qo_coordsys.h"
#include "crs/core/qo_object.h"
#include "crs/db/qo_database.h"
#include "crs/db/qo_factory.h"
#include "measure_fixtures.h"
#include "shape/kernel/sg_distance.h"
#include "shape/kernel/sg_named_units.h"
#include "crs/geodesic/qo_math_linetype.h"
#include "crs/math/qo_ellipsoid.h"
#include "shape/model/sg_coordref.h"

namespace {

using k1test::make_shape;
using k1test::ShapePtr;
using k1test::square;

constexpr double kFoot = 0.3048;

class NamedUnits : public ::testing::Test {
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
    // One system unit per millimetre: the square spans 1000 plane units each way.
    area_ = make_shape(SG_ENTITY_AREA, {square(0, 0, 1000000, 1000000)});
    line_ = make_shape(SG_ENTITY_LINE, {{{3000000, 0}, {3000000, 1000000}}});
    point_ = make_shape(SG_ENTITY_POINT, {{{500000, 500000}}});
    for (SgShape* s : {area_.get(), line_.get(), point_.get()}) {
      ASSERT_NE(s, nullptr);
      ASSERT_EQ(SgCoordRefSetXY(s->coordref, 0, 0, 1000), 0);
    }
  }
  void TearDown() override { qo_database_uninit(); }

  // Gives every test shape the system of the code (2000: a projected system in metres).
  void set_system(int code) {
    void* cs = qo_factory_coordsys(code);
    ASSERT_NE(cs, nullptr);
    for (SgShape* s : {area_.get(), line_.get(), point_.get()}) {
      ASSERT_EQ(SgCoordRefSetCoordSys(s->coordref, static_cast<qo_coordsys*>(cs)), 0);
    }
    qo_object_del(cs);
  }

  ShapePtr area_, line_, point_;
};

TEST_F(NamedUnits, SquareInMetresAndInFeet) {
  set_system(2000);
  struct Case {
    const char* unit;
    double factor;
  } cases[] = {{nullptr, 1.0}, {"Meter", 1.0}, {"Foot", kFoot}, {"9002", kFoot}, {"  9002", kFoot},
                 {"QO_LIN_FOOT", kFoot}, {"qo-lin-meter", 1.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.unit != nullptr ? c.unit : "(none)");
    double len = -1, area = -1;
    ASSERT_EQ(SgShapeGetLengthLU(area_.get(), c.unit, &len), 0);
    ASSERT_EQ(SgShapeGetAreaLU(area_.get(), c.unit, &area), 0);
    EXPECT_DOUBLE_EQ(len, 4000.0 / c.factor);
    EXPECT_DOUBLE_EQ(area, 1e6 / (c.factor * c.factor));
    double d = -1;
    ASSERT_EQ(SgShapeCalculateDistanceLU(area_.get(), line_.get(), c.unit, &d, 0), 0);
    EXPECT_DOUBLE_EQ(d, 2000.0 / c.factor);
  }
}

TEST_F(NamedUnits, PointsAndLinesAnswerZeroWhereTheyHaveNoMeasure) {
  set_system(2000);
  double v = -1;
  EXPECT_EQ(SgShapeGetLengthLU(point_.get(), nullptr, &v), 0);
  EXPECT_EQ(v, 0.0);
  v = -1;
  EXPECT_EQ(SgShapeGetAreaLU(line_.get(), nullptr, &v), 0);
  EXPECT_EQ(v, 0.0);
  EXPECT_EQ(SgShapeGetLengthLU(line_.get(), nullptr, &v), 0);
  EXPECT_DOUBLE_EQ(v, 1000.0);
}

// Only names, codes and macros of linear units are accepted: other definition strings never reach
// their readers (a PROJ.4 "+init=" names a file to open).
TEST_F(NamedUnits, TextThatIsNotALinearUnitIsRefusedBeforeMeasuring) {
  set_system(2000);
  const char* refused[] = {"Degree", "9102", "QO_ANG_DEGREE", "QO_NO_SUCH", "No_Such_Unit", "",
                           "+init=/etc/passwd:1", "+proj=longlat", "UNIT[\"Foot\",0.3048]",
                           "<LinearUnit/>",   "99999999999", "1e3"};
  for (const char* unit : refused) {
    SCOPED_TRACE(unit);
    double v = 7;
    EXPECT_EQ(SgShapeGetLengthLU(area_.get(), unit, &v), SG_INVALID_LINEAR_UNIT);
    EXPECT_EQ(v, 7);  // nothing computed
    EXPECT_EQ(SgShapeGetAreaLU(area_.get(), unit, &v), SG_INVALID_LINEAR_UNIT);
    EXPECT_EQ(SgShapeCalculateDistanceLU(area_.get(), line_.get(), unit, &v, 0), SG_INVALID_LINEAR_UNIT);
  }
}

TEST_F(NamedUnits, ShapeWithoutACoordinateSystem) {
  double v = 7;
  EXPECT_EQ(SgShapeGetLengthLU(area_.get(), nullptr, &v), SG_INVALID_COORDREF_OBJECT);
  EXPECT_EQ(v, 0.0);
  EXPECT_EQ(SgShapeGetAreaLU(area_.get(), "Foot", &v), SG_INVALID_COORDREF_OBJECT);
  EXPECT_EQ(SgShapeCalculateDistanceLU(area_.get(), line_.get(), nullptr, &v, 0), SG_INVALID_COORDREF_OBJECT);
  // A point needs no system for its length.
  EXPECT_EQ(SgShapeGetLengthLU(point_.get(), nullptr, &v), 0);
}

TEST_F(NamedUnits, ArgumentStatuses) {
  set_system(2000);
  double v = 0;
  EXPECT_EQ(SgShapeGetLengthLU(nullptr, nullptr, &v), SG_INVALID_SHAPE_OBJECT);
  EXPECT_EQ(SgShapeGetAreaLU(area_.get(), nullptr, nullptr), SG_INVALID_POINTER);
  EXPECT_EQ(SgShapeCalculateDistanceLU(area_.get(), nullptr, nullptr, &v, 0), SG_INVALID_SHAPE_OBJECT);
  EXPECT_EQ(SgShapeCalculateDistanceLU(area_.get(), line_.get(), nullptr, nullptr, 0), SG_INVALID_POINTER);
  // Different coordinate references cannot be compared.
  ASSERT_EQ(SgCoordRefSetXY(line_->coordref, 0, 0, 100), 0);
  EXPECT_EQ(SgShapeCalculateDistanceLU(area_.get(), line_.get(), nullptr, &v, 0), SG_COORDREFS_INCOMPATIBLE);
  // An entity type outside the measured ones.
  area_->entity = 0x10;
  EXPECT_EQ(SgShapeGetLengthLU(area_.get(), nullptr, &v), SG_INVALID_ENTITY_TYPE);
  EXPECT_EQ(SgShapeGetAreaLU(area_.get(), nullptr, &v), SG_INVALID_ENTITY_TYPE);
}

// On a geographic system in degrees (1000 system units per degree): lengths on the spheroid
// along geodesics, areas as ellipsoidal ring areas with holes subtracted.
class GeodeticNamedUnits : public NamedUnits {
 protected:
  static constexpr double kA = 6378137.0;
  static constexpr double kF = 1.0 / 298.257223563;
  static constexpr double kE2 = kF * (2.0 - kF);
  static constexpr double kRad = 3.141592653589793 / 180.0;

  ShapePtr geographic(int entity, const std::vector<k1test::Ring>& parts) {
    ShapePtr s = make_shape(entity, parts);
    EXPECT_EQ(SgCoordRefSetXY(s->coordref, 0, 0, 1000), 0);
    void* cs = qo_factory_coordsys(4326);
    EXPECT_EQ(SgCoordRefSetCoordSys(s->coordref, static_cast<qo_coordsys*>(cs)), 0);
    qo_object_del(cs);
    return s;
  }
  // Area of a ring given in degrees, by the geodetic ring area itself.
  static double ring_area(std::vector<double> deg, int orient) {
    for (double& v : deg) v *= kRad;
    return qo_geodetic_polygon_area(static_cast<int>(deg.size() / 2), deg.data(), orient, 1, 0, kA, kE2);
  }
};

TEST_F(GeodeticNamedUnits, LengthAlongTheMeridianInMetresAndFeet) {
  ShapePtr line = geographic(SG_ENTITY_LINE, {{{10000, 40000}, {10000, 41000}, {10000, 42000}}});
  double v = 0;
  ASSERT_EQ(SgShapeGetLengthLU(line.get(), nullptr, &v), SG_SUCCESS);
  const double arc = qo_q(kA, kE2, 42 * kRad) - qo_q(kA, kE2, 40 * kRad);
  EXPECT_NEAR(v, arc, 1e-6);
  ASSERT_EQ(SgShapeGetLengthLU(line.get(), "Foot", &v), SG_SUCCESS);
  EXPECT_NEAR(v, arc / kFoot, 1e-5);
}

TEST_F(GeodeticNamedUnits, AreaWithAHoleAndARepeatedVertex) {
  // Outer rings counter-clockwise, holes clockwise, as stored.
  const k1test::Ring outer = square(10000, 40000, 11000, 41000);
  const k1test::Ring hole = k1test::reversed(square(10200, 40200, 10400, 40400));
  const k1test::Ring outer_repeat = {{10000, 40000}, {11000, 40000}, {11000, 40000}, {11000, 41000},
                                     {10000, 41000}, {10000, 40000}};
  k1test::Ring with = outer;
  with.insert(with.end(), hole.begin(), hole.end());
  ShapePtr area = geographic(SG_ENTITY_AREA, {with});
  ShapePtr plain = geographic(SG_ENTITY_AREA, {outer});
  ShapePtr repeat = geographic(SG_ENTITY_AREA, {outer_repeat});
  double with_hole = 0, without = 0, repeated = 0;
  ASSERT_EQ(SgShapeGetAreaLU(area.get(), nullptr, &with_hole), SG_SUCCESS);
  ASSERT_EQ(SgShapeGetAreaLU(plain.get(), nullptr, &without), SG_SUCCESS);
  ASSERT_EQ(SgShapeGetAreaLU(repeat.get(), nullptr, &repeated), SG_SUCCESS);
  // Cells bounded by parallels and meridians: the zone area b^2 dlam / 2 [q(phi2) - q(phi1)],
  // q(phi) = sin phi / (1 - e2 sin^2 phi) + ln((1 + e sin phi) / (1 - e sin phi)) / (2e).
  const double cell = ring_area({10, 40, 11, 40, 11, 41, 10, 41}, 0);
  EXPECT_NEAR(cell, 9412851604.21008, 1e-2);
  EXPECT_NEAR(without, cell, 1e-3);
  EXPECT_EQ(repeated, without);
  const double small = ring_area({10.2, 40.2, 10.4, 40.2, 10.4, 40.4, 10.2, 40.4}, 0);
  EXPECT_NEAR(small, 377621485.24834, 1e-3);
  EXPECT_NEAR(with_hole, cell - small, 1e-3);
  double km2 = 0;
  ASSERT_EQ(SgShapeGetAreaLU(plain.get(), "Kilometer", &km2), SG_SUCCESS);
  EXPECT_NEAR(km2, cell / 1e6, 1e-6);
}

// An area whose later part does not close (or keeps one point after its last ring) counts no
// rings, while the walk of its points would find the rings before the fault: the measures
// refuse it before walking, instead of writing ring offsets past what the counts sized.
TEST_F(GeodeticNamedUnits, AreasWhoseRingsDoNotParseAreRefusedBeforeTheWalk) {
  const k1test::Ring a = square(10000, 40000, 11000, 41000), b = square(12000, 40000, 13000, 41000);
  k1test::Ring open = square(14000, 40000, 15000, 41000);
  open.back() = {14000, 40500};  // ends away from its start
  k1test::Ring leftover = square(14000, 40000, 15000, 41000);
  leftover.push_back({14500, 40500});
  for (const k1test::Ring& bad : {open, leftover}) {
    ShapePtr area = geographic(SG_ENTITY_AREA, {a, b, bad});
    double v = -1;
    EXPECT_EQ(SgShapeGetAreaLU(area.get(), "Meter", &v), SG_SHAPE_INTEGRITY_ERROR);
    EXPECT_EQ(SgShapeGetLengthLU(area.get(), "Meter", &v), SG_SHAPE_INTEGRITY_ERROR);
  }
}

// A latitude past a pole names no point of the spheroid: lengths, areas and distances refuse a
// shape that has one, by more than the grid rounds the pole. On a grid of a third of a degree
// from -400.1 the poles' nearest cells are 89.9 and -90.1 (the south pole rounds past -90 and
// stays measurable); the cells beyond them, 90.2333 and -90.4333, are refused, whichever shape
// of a distance holds them.
TEST_F(GeodeticNamedUnits, LatitudesPastThePolesAreRefused) {
  const auto on_grid = [&](int entity, const k1test::Ring& cells) {
    ShapePtr s = make_shape(entity, {cells});
    EXPECT_EQ(SgCoordRefSetXY(s->coordref, -400.1, -400.1, 3), 0);
    void* cs = qo_factory_coordsys(4326);
    EXPECT_EQ(SgCoordRefSetCoordSys(s->coordref, static_cast<qo_coordsys*>(cs)), 0);
    qo_object_del(cs);
    return s;
  };
  constexpr int64_t kNorth = 1470, kSouth = 930, kZero = 1200;  // 89.9, -90.1, 0.0
  ShapePtr origin = on_grid(SG_ENTITY_POINT, {{kZero, kZero}});
  const struct {
    const char* what;
    int64_t north, south;
    SgStatus want;
  } cases[] = {
      {"the poles' cells", kNorth, kSouth, SG_SUCCESS},
      {"a cell past the north pole", kNorth + 1, kSouth, SG_COORD_OUT_OF_RANGE},
      {"a cell past the south pole", kNorth, kSouth - 1, SG_COORD_OUT_OF_RANGE},
  };
  for (const auto& c : cases) {
    ShapePtr line = on_grid(SG_ENTITY_LINE, {{kZero, c.south}, {kZero + 30, kZero}, {kZero, c.north}});
    ShapePtr area = on_grid(SG_ENTITY_AREA, {{{kZero, c.south}, {kZero + 30, kZero}, {kZero, c.north},
                                              {kZero, c.south}}});
    ShapePtr south = on_grid(SG_ENTITY_POINT, {{kZero, c.south}});
    double v = -1;
    EXPECT_EQ(SgShapeGetLengthLU(line.get(), nullptr, &v), c.want) << c.what;
    EXPECT_EQ(SgShapeGetLengthLU(area.get(), "Kilometer", &v), c.want) << c.what;
    EXPECT_EQ(SgShapeGetAreaLU(area.get(), nullptr, &v), c.want) << c.what;
    EXPECT_EQ(SgShapeCalculateDistanceLU(origin.get(), line.get(), nullptr, &v, 0), c.want) << c.what;
    EXPECT_EQ(SgShapeCalculateDistanceLU(south.get(), origin.get(), nullptr, &v, 0),
              c.south == kSouth ? SG_SUCCESS : SG_COORD_OUT_OF_RANGE)
        << c.what;
  }
}

// Geodesic distances between shapes on a geographic system. The references minimise the
// geodesic distance from a point over a segment by golden-section search.
double geodesic(double lon1, double lat1, double lon2, double lat2) {
  constexpr double r = 3.141592653589793 / 180.0, f = 1.0 / 298.257223563;
  double d = 0;
  qo_geodesic_distance(&d, nullptr, nullptr, 6378137.0, f * (2 - f), lon1 * r, lat1 * r, lon2 * r, lat2 * r);
  return d;
}

// Nearest distance from (px, py) to the geodesic segment A-B, all in degrees.
double to_segment(double px, double py, double ax, double ay, double bx, double by) {
  constexpr double r = 3.141592653589793 / 180.0, f = 1.0 / 298.257223563, e2 = f * (2 - f);
  double len = 0, az = 0;
  qo_geodesic_distance(&len, &az, nullptr, 6378137.0, e2, ax * r, ay * r, bx * r, by * r);
  const auto at = [&](double t) {
    double lam = 0, phi = 0;
    qo_geodesic_coordinate(&lam, &phi, 6378137.0, e2, ax * r, ay * r, t * len, az);
    return geodesic(px, py, lam / r, phi / r);
  };
  double lo = 0, hi = 1;
  const double g = (std::sqrt(5.0) - 1) / 2;
  for (int i = 0; i < 200; ++i) {
    const double m1 = hi - g * (hi - lo), m2 = lo + g * (hi - lo);
    if (at(m1) < at(m2)) hi = m2; else lo = m1;
  }
  return at((lo + hi) / 2);
}

TEST_F(GeodeticNamedUnits, DistancesBetweenShapes) {
  ShapePtr p = geographic(SG_ENTITY_POINT, {{{11000, 41000}}});
  ShapePtr q = geographic(SG_ENTITY_POINT, {{{12000, 39500}}});
  double d = 0;
  ASSERT_EQ(SgShapeCalculateDistanceLU(p.get(), q.get(), nullptr, &d, 0), SG_SUCCESS);
  EXPECT_NEAR(d, geodesic(11, 41, 12, 39.5), 1e-6);
  ASSERT_EQ(SgShapeCalculateDistanceLU(p.get(), q.get(), "Foot", &d, 0), SG_SUCCESS);
  EXPECT_NEAR(d, geodesic(11, 41, 12, 39.5) / kFoot, 1e-5);

  // To a meridian segment: the perpendicular foot, 0 on it, an end beyond it.
  ShapePtr meridian = geographic(SG_ENTITY_LINE, {{{10000, 40000}, {10000, 42000}}});
  ASSERT_EQ(SgsProximityLU(meridian.get(), p.get(), &d, 0), SG_SUCCESS);
  EXPECT_NEAR(d, to_segment(11, 41, 10, 40, 10, 42), 1e-3);
  ShapePtr on = geographic(SG_ENTITY_POINT, {{{10000, 41300}}});
  ASSERT_EQ(SgsProximityLU(meridian.get(), on.get(), &d, 0), SG_SUCCESS);
  EXPECT_EQ(d, 0.0);
  ShapePtr beyond = geographic(SG_ENTITY_POINT, {{{10500, 43000}}});
  ASSERT_EQ(SgsProximityLU(meridian.get(), beyond.get(), &d, 0), SG_SUCCESS);
  EXPECT_NEAR(d, geodesic(10.5, 43, 10, 42), 1e-6);

  // A slanted segment and a point off its middle.
  ShapePtr slanted = geographic(SG_ENTITY_LINE, {{{0, 0}, {20000, 15000}}});
  ShapePtr off = geographic(SG_ENTITY_POINT, {{{8000, 10000}}});
  ASSERT_EQ(SgsProximityLU(slanted.get(), off.get(), &d, 0), SG_SUCCESS);
  EXPECT_NEAR(d, to_segment(8, 10, 0, 0, 20, 15), 1e-3);

  // Two lines apart in longitude: the nearest end of one to the other.
  ShapePtr left = geographic(SG_ENTITY_LINE, {{{10000, 40000}, {10000, 41000}}});
  ShapePtr right = geographic(SG_ENTITY_LINE, {{{11000, 40500}, {11000, 41500}}});
  ASSERT_EQ(SgShapeCalculateDistanceLU(left.get(), right.get(), nullptr, &d, 0), SG_SUCCESS);
  const double ref = std::min(to_segment(10, 41, 11, 40.5, 11, 41.5), to_segment(11, 40.5, 10, 40, 10, 41));
  EXPECT_NEAR(d, ref, 1e-3);

  // A point inside an area: 0 with areas filled, the way to the boundary without.
  ShapePtr cell = geographic(SG_ENTITY_AREA, {square(10000, 40000, 11000, 41000)});
  ShapePtr inside = geographic(SG_ENTITY_POINT, {{{10800, 40500}}});
  ASSERT_EQ(SgShapeCalculateDistanceLU(cell.get(), inside.get(), nullptr, &d, 1), SG_SUCCESS);
  EXPECT_EQ(d, 0.0);
  ASSERT_EQ(SgShapeCalculateDistanceLU(cell.get(), inside.get(), nullptr, &d, 0), SG_SUCCESS);
  EXPECT_NEAR(d, to_segment(10.8, 40.5, 11, 40, 11, 41), 1e-3);
}

// Points off segments of up to 10 degrees: the foot search ends when the distance to its trial
// foot settles to 1e-6 relative, which keeps the answer within a centimetre of the minimum.
TEST_F(GeodeticNamedUnits, PointToSegmentAgreesWithTheMinimumAlongTheSegment) {
  unsigned seed = 12345;
  auto rnd = [&]() { seed = seed * 1103515245u + 12345u; return (seed >> 8) / double(1 << 24); };
  for (int i = 0; i < 300; ++i) {
    const double ax = rnd() * 40 + 15, ay = rnd() * 60 + 15, bx = ax + rnd() * 20 - 10, by = ay + rnd() * 20 - 10;
    const double px = (ax + bx) / 2 + rnd() * 10 - 5, py = (ay + by) / 2 + rnd() * 10 - 5;
    auto seg = geographic(SG_ENTITY_LINE, {{{int64_t(ax * 1000), int64_t(ay * 1000)}, {int64_t(bx * 1000), int64_t(by * 1000)}}});
    auto pt = geographic(SG_ENTITY_POINT, {{{int64_t(px * 1000), int64_t(py * 1000)}}});
    double d = 0;
    ASSERT_EQ(SgsProximityLU(seg.get(), pt.get(), &d, 0), SG_SUCCESS);
    const double ref = to_segment(int64_t(px * 1000) / 1000.0, int64_t(py * 1000) / 1000.0, int64_t(ax * 1000) / 1000.0,
                                  int64_t(ay * 1000) / 1000.0, int64_t(bx * 1000) / 1000.0, int64_t(by * 1000) / 1000.0);
    EXPECT_NEAR(d, ref, 0.01) << ax << "," << ay << " " << bx << "," << by << " " << px << "," << py;
  }
}

// Multipart shapes on a geographic system beside GeographicLib: the area is the sum of the parts'
// outer rings less their holes, the perimeter and length the sum of every ring's or path's
// geodesic edges. Edges along a parallel bound an area as parallels (rhumb lines of GeographicLib),
// every other edge as a geodesic. Coordinates are degrees on a grid of 1e-6 degree.
class MultipartGeodetic : public GeodeticNamedUnits {
 protected:
  using Deg = std::vector<std::array<double, 2>>;  // closed ring or path of (lon, lat)
  using Part = std::vector<Deg>;                   // outer ring then holes, or one path

  static constexpr double kUnits = 1e6;
  static int64_t grid(double v) { return std::llround((v + 400.0) * kUnits); }
  static double on_grid(double v) { return static_cast<double>(grid(v)) / kUnits - 400.0; }

  static Deg snapped(Deg r) {
    for (auto& p : r) p = {on_grid(p[0]), on_grid(p[1])};
    return r;
  }

  ShapePtr shape(int entity, const std::vector<Part>& parts) {
    std::vector<k1test::Ring> rings;
    for (const Part& part : parts) {
      k1test::Ring pts;
      for (const Deg& r : part)
        for (const auto& p : r) pts.push_back({grid(p[0]), grid(p[1])});
      rings.push_back(pts);
    }
    ShapePtr s = make_shape(entity, rings);
    EXPECT_EQ(SgCoordRefSetXY(s->coordref, -400, -400, kUnits), 0);
    void* cs = qo_factory_coordsys(4326);
    EXPECT_EQ(SgCoordRefSetCoordSys(s->coordref, static_cast<qo_coordsys*>(cs)), 0);
    qo_object_del(cs);
    return s;
  }

  static double ref_length(const Deg& r) {
    const GeographicLib::Geodesic& g = GeographicLib::Geodesic::WGS84();
    double sum = 0;
    for (size_t i = 1; i < r.size(); ++i) {
      double s12 = 0;
      g.Inverse(r[i - 1][1], r[i - 1][0], r[i][1], r[i][0], s12);
      sum += s12;
    }
    return sum;
  }

  // The area between a closed ring and the equator summed edge by edge, as its magnitude.
  static double ref_area(const Deg& r) {
    const GeographicLib::Geodesic& g = GeographicLib::Geodesic::WGS84();
    const GeographicLib::Rhumb& rh = GeographicLib::Rhumb::WGS84();
    double sum = 0;
    for (size_t i = 1; i < r.size(); ++i) {
      const double lat1 = r[i - 1][1], lon1 = r[i - 1][0], lat2 = r[i][1], lon2 = r[i][0];
      double s12, azi1, azi2, m12, M12, M21, S12 = 0;
      if (lat1 == lat2) rh.Inverse(lat1, lon1, lat2, lon2, s12, azi1, S12);
      else g.Inverse(lat1, lon1, lat2, lon2, s12, azi1, azi2, m12, M12, M21, S12);
      sum += S12;
    }
    return std::fabs(sum);
  }

  static Deg box(double x0, double y0, double x1, double y1) {
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
  }
  // A star-shaped ring around (x, y) of radii between r/2 and r degrees, counter-clockwise, or
  // clockwise for a hole.
  template <class Rnd>
  static Deg star(Rnd& rnd, double x, double y, double r, int n, bool hole) {
    std::vector<double> t(n);
    for (int i = 0; i < n; ++i) t[i] = (i + 0.1 + 0.8 * rnd()) * 2 * M_PI / n;
    Deg ring;
    for (int i = 0; i < n; ++i) {
      const double rad = r * (0.5 + 0.5 * rnd());
      ring.push_back({x + rad * std::cos(t[i]), y + rad * std::sin(t[i])});
    }
    ring.push_back(ring.front());
    if (hole) std::reverse(ring.begin(), ring.end());
    return snapped(ring);
  }

  // Measures a shape and its reference: area (0 for lines), length and perimeter.
  void check(const std::vector<Part>& parts, bool area, const std::string& what) {
    double ref_a = 0, ref_l = 0;
    for (const Part& part : parts) {
      for (size_t i = 0; i < part.size(); ++i) {
        ref_l += ref_length(part[i]);
        if (area) ref_a += i == 0 ? ref_area(part[i]) : -ref_area(part[i]);
      }
    }
    ShapePtr s = shape(area ? SG_ENTITY_AREA : SG_ENTITY_LINE, parts);
    double a = -1, l = -1;
    ASSERT_EQ(SgShapeGetAreaLU(s.get(), nullptr, &a), SG_SUCCESS) << what;
    ASSERT_EQ(SgShapeGetLengthLU(s.get(), nullptr, &l), SG_SUCCESS) << what;
    EXPECT_NEAR(l, ref_l, 1e-9 * ref_l) << what;
    // The authalic sphere and edges densified to 1 km hold the area to about 1e-9 of it; the
    // spherical excess of each 1 km piece is rounded to about 0.02 m2.
    if (area) EXPECT_NEAR(a, ref_a, 1e-9 * ref_a + 3e-5 * ref_l) << what;
    else EXPECT_EQ(a, 0.0) << what;
  }
};

TEST_F(MultipartGeodetic, TableOfPartsAndHoles) {
  const Deg hole1 = snapped(Deg{{0.2, 0.2}, {0.2, 0.5}, {0.6, 0.45}, {0.2, 0.2}});
  const Deg hole2 = snapped(Deg{{10.7, 0.3}, {10.3, 0.6}, {10.6, 0.8}, {10.7, 0.3}});
  const struct {
    const char* what;
    bool area;
    std::vector<Part> parts;
  } cases[] = {
      {"one square", true, {{box(0, 0, 1, 1)}}},
      {"two squares", true, {{box(0, 0, 1, 1)}, {box(10, 0, 11, 1)}}},
      {"three squares, the last south", true, {{box(0, 0, 1, 1)}, {box(10, 0, 11, 1)}, {box(5, -40, 7, -38)}}},
      {"square with a hole", true, {{box(0, 0, 1, 1), hole1}}},
      {"two squares with a hole each", true, {{box(0, 0, 1, 1), hole1}, {box(10, 0, 11, 1), hole2}}},
      {"plain square, then one with two holes", true, {{box(20, 50, 21, 51)}, {box(0, 0, 1, 1), hole1,
                                                        snapped(Deg{{0.8, 0.8}, {0.9, 0.7}, {0.7, 0.7}, {0.8, 0.8}})}}},
      {"parts across and beside the antimeridian", true,
       {{box(179.5, 10, 180.5, 11)}, {box(-179, 10, -178, 11)}, {box(178, -5, 179.5, -4)}}},
      {"parts touching at a vertex", true, {{box(0, 0, 1, 1)}, {box(1, 1, 2, 2)}}},
      {"two paths", false, {{Deg{{0, 0}, {1, 0}}}, {Deg{{10, 0}, {11, 0}}}}},
      {"three paths of several edges", false,
       {{Deg{{0, 0}, {1, 0.5}, {2, 2}}}, {Deg{{30, 60}, {35, 61}, {40, 60}, {45, 62}}}, {Deg{{-170, -40}, {170, -41}}}}},
  };
  for (const auto& c : cases) check(c.parts, c.area, c.what);
}

TEST_F(MultipartGeodetic, RandomPartsWithHoles) {
  unsigned seed = 20261214;
  auto rnd = [&]() { seed = seed * 1103515245u + 12345u; return (seed >> 8) / double(1 << 24); };
  for (int k = 0; k < 200; ++k) {
    const int parts = 1 + static_cast<int>(rnd() * 4);
    const double r = std::pow(10.0, -2 + 3 * rnd());  // 0.01 to 10 degrees
    std::vector<Part> shape_parts;
    for (int p = 0; p < parts; ++p) {
      const double x = -180 + 360 * rnd(), y = -60 + 120 * rnd();
      Part part{star(rnd, x, y, r, 3 + static_cast<int>(rnd() * 30), false)};
      if (rnd() < 0.6) part.push_back(star(rnd, x, y, 0.3 * r, 3 + static_cast<int>(rnd() * 10), true));
      shape_parts.push_back(part);
    }
    const bool area = rnd() < 0.8;
    if (!area)
      for (Part& p : shape_parts) p.resize(1);
    check(shape_parts, area, "case " + std::to_string(k));
  }
}

// Distances from points to segments whose ends share a latitude, which run along that parallel
// the shorter way round. The reference is GeographicLib's: the least geodesic distance from the
// point to the arc's points, found by a scan of the arc and a golden-section search about the
// best sample, so that it assumes nothing about where the nearest point lies. Segments of 80 to
// 180 degrees, where a foot searched along the rhumb line lands off the nearest point, and points
// on the parallel itself, inside and outside the arc (the arc from -83.5 to 167.5 runs west,
// across the antimeridian, so (0, 31.5) is 83.5 degrees from it).
class ParallelArcs : public MultipartGeodetic {
 protected:
  static double arc_reference(double px, double py, double ax, double ay, double bx) {
    const GeographicLib::Geodesic& g = GeographicLib::Geodesic::WGS84();
    const double span = GeographicLib::Math::AngDiff(ax, bx);
    const auto at = [&](double t) {
      double s12 = 0;
      g.Inverse(py, px, ay, ax + t * span, s12);
      return s12;
    };
    constexpr int kSamples = 360;
    int best = 0;
    for (int i = 1; i <= kSamples; ++i)
      if (at(double(i) / kSamples) < at(double(best) / kSamples)) best = i;
    double lo = std::max(0.0, (best - 1.0) / kSamples), hi = std::min(1.0, (best + 1.0) / kSamples);
    const double gr = (std::sqrt(5.0) - 1) / 2;
    for (int i = 0; i < 60; ++i) {
      const double m1 = hi - gr * (hi - lo), m2 = lo + gr * (hi - lo);
      if (at(m1) < at(m2)) hi = m2; else lo = m1;
    }
    return std::min({at((lo + hi) / 2), at(0.0), at(1.0)});
  }
  // Distance from the point to the segment, both ways round the search.
  void check(double px, double py, double ax, double ay, double bx, const std::string& what) {
    px = on_grid(px), py = on_grid(py), ax = on_grid(ax), ay = on_grid(ay), bx = on_grid(bx);
    ShapePtr line = shape(SG_ENTITY_LINE, {{Deg{{ax, ay}, {bx, ay}}}});
    ShapePtr point = shape(SG_ENTITY_POINT, {{Deg{{px, py}}}});
    const double want = arc_reference(px, py, ax, ay, bx);
    double d = -1, back = -1;
    ASSERT_EQ(SgShapeCalculateDistanceLU(point.get(), line.get(), nullptr, &d, 0), SG_SUCCESS) << what;
    ASSERT_EQ(SgShapeCalculateDistanceLU(line.get(), point.get(), nullptr, &back, 0), SG_SUCCESS) << what;
    EXPECT_NEAR(d, want, 1e-3) << what;
    EXPECT_EQ(back, d) << what;
  }
};

TEST_F(ParallelArcs, TableOfPointsAroundLongArcs) {
  const struct {
    const char* what;
    double px, py, ax, ay, bx;
  } cases[] = {
      {"nearest on the point's meridian, arc across the antimeridian", -120.199591, 30.60725, -83.512138, 31.50226,
       167.473624},
      {"on the parallel, inside the arc", -150, 31.5, -83.5, 31.5, 167.5},
      {"on the parallel, between the ends on the map but outside the arc", 0, 31.5, -83.5, 31.5, 167.5},
      {"south of the parallel, outside the arc", 100, 20, -83.5, 31.5, 167.5},
      {"on the far side of the pole", 90, 85, -80, 70, 80},
      {"near the antipode of the arc's middle", 180, -10, -90, 10, 90},
      {"arc along the equator", 30, 5, -60, 0, 100},
  };
  for (const auto& c : cases) check(c.px, c.py, c.ax, c.ay, c.bx, c.what);
}

TEST_F(ParallelArcs, RandomPointsAroundArcsOf80To180Degrees) {
  unsigned seed = 8902;
  auto rnd = [&]() { seed = seed * 1103515245u + 12345u; return (seed >> 8) / double(1 << 24); };
  for (int k = 0; k < 158; ++k) {
    const double lat = -75 + 150 * rnd(), ax = -180 + 360 * rnd();
    const double span = (80 + 99.9 * rnd()) * (rnd() < 0.5 ? -1 : 1);
    const double bx = GeographicLib::Math::AngNormalize(ax + span);
    const double px = -180 + 360 * rnd();
    const double py = k % 8 == 0 ? lat : std::clamp(lat - 3 + 6 * rnd(), -89.0, 89.0);
    check(px, py, ax, lat, bx, "case " + std::to_string(k));
  }
}

// Distances to multipart lines whose parts are wider than a half turn or cross the
// antimeridian, where a box of a part or of a chain read as a span on the map lies elsewhere
// than its segments (and geodesics bulge poleward of their ends' box). The reference is
// GeographicLib's: the least distance from each vertex to each segment of the other shape, a
// segment along a parallel where its ends share a latitude and a geodesic otherwise, by a scan
// and a golden-section search along it. The shapes of a pair lie in opposite hemispheres, so
// they do not cross and the nearest points include a vertex.
class WideParts : public ParallelArcs {
 protected:
  using Line = std::vector<Deg>;  // parts, each a path of (lon, lat) on the grid

  static double segment_reference(double px, double py, const std::array<double, 2>& a,
                                  const std::array<double, 2>& b) {
    const GeographicLib::Geodesic& g = GeographicLib::Geodesic::WGS84();
    if (a[1] == b[1]) return arc_reference(px, py, a[0], a[1], b[0]);
    const GeographicLib::GeodesicLine line = g.InverseLine(a[1], a[0], b[1], b[0]);
    const auto at = [&](double t) {
      double lat = 0, lon = 0, s12 = 0;
      line.Position(t * line.Distance(), lat, lon);
      g.Inverse(py, px, lat, lon, s12);
      return s12;
    };
    constexpr int kSamples = 16;
    int best = 0;
    for (int i = 1; i <= kSamples; ++i)
      if (at(double(i) / kSamples) < at(double(best) / kSamples)) best = i;
    double lo = std::max(0.0, (best - 1.0) / kSamples), hi = std::min(1.0, (best + 1.0) / kSamples);
    const double gr = (std::sqrt(5.0) - 1) / 2;
    double m1 = hi - gr * (hi - lo), m2 = lo + gr * (hi - lo), f1 = at(m1), f2 = at(m2);
    for (int i = 0; i < 50; ++i) {
      if (f1 < f2) hi = m2, m2 = m1, f2 = f1, m1 = hi - gr * (hi - lo), f1 = at(m1);
      else lo = m1, m1 = m2, f1 = f2, m2 = lo + gr * (hi - lo), f2 = at(m2);
    }
    return std::min({f1, f2, at(0.0), at(1.0)});
  }
  static double to_line(double px, double py, const Line& l) {
    double best = 1e300;
    for (const Deg& part : l)
      for (size_t i = 1; i < part.size(); ++i) best = std::min(best, segment_reference(px, py, part[i - 1], part[i]));
    return best;
  }
  static double reference(const Line& a, const Line& b) {
    double best = 1e300;
    for (const auto& [x, y] : [&] { Deg all; for (const Deg& p : a) all.insert(all.end(), p.begin(), p.end()); return all; }())
      best = std::min(best, to_line(x, y, b));
    for (const Deg& part : b)
      for (const auto& [x, y] : part) best = std::min(best, to_line(x, y, a));
    return best;
  }
  ShapePtr line_shape(const Line& l) {
    std::vector<Part> parts;
    for (const Deg& p : l) parts.push_back({p});
    return shape(SG_ENTITY_LINE, parts);
  }
  // The distance between the shapes both ways round, beside the reference.
  void check_pair(ShapePtr a, ShapePtr b, double want, const std::string& what) {
    double d = -1, back = -1;
    ASSERT_EQ(SgShapeCalculateDistanceLU(a.get(), b.get(), nullptr, &d, 0), SG_SUCCESS) << what;
    ASSERT_EQ(SgShapeCalculateDistanceLU(b.get(), a.get(), nullptr, &back, 0), SG_SUCCESS) << what;
    EXPECT_NEAR(d, want, 1e-3) << what;
    EXPECT_NEAR(back, want, 1e-3) << what;
  }
  void check_point(double px, double py, const Line& l, const std::string& what) {
    check_pair(shape(SG_ENTITY_POINT, {{Deg{{px, py}}}}), line_shape(l), to_line(px, py, l), what);
  }
  void check_lines(const Line& a, const Line& b, const std::string& what) {
    check_pair(line_shape(a), line_shape(b), reference(a, b), what);
  }

  // A path of 2 to 5 vertices stepping 20 to 150 degrees east or west (its map longitudes wrap
  // into [-180, 180], so it may cross the antimeridian or span more than a half turn), or for a
  // short part 0.5 to 5 degrees, with latitudes in [lat0, lat1]; now and then a segment along a
  // parallel.
  template <class Rnd>
  static Deg path(Rnd& rnd, double lat0, double lat1) {
    const int n = 2 + static_cast<int>(rnd() * 4);
    const double dir = rnd() < 0.5 ? -1 : 1, step0 = rnd() < 0.3 ? 0.5 : 20, step1 = step0 == 20 ? 150 : 5;
    double lon = -180 + 360 * rnd();
    Deg p{{GeographicLib::Math::AngNormalize(lon), lat0 + (lat1 - lat0) * rnd()}};
    for (int i = 1; i < n; ++i) {
      lon += dir * (step0 + (step1 - step0) * rnd());
      const double lat = rnd() < 0.15 ? p.back()[1]
                         : std::clamp(step0 == 20 ? lat0 + (lat1 - lat0) * rnd() : p.back()[1] + 4 * rnd() - 2, lat0, lat1);
      p.push_back({GeographicLib::Math::AngNormalize(lon), lat});
    }
    return snapped(p);
  }
  template <class Rnd>
  static Line parts(Rnd& rnd, double lat0, double lat1) {
    Line l;
    for (int n = 1 + static_cast<int>(rnd() * 3); n > 0; --n) l.push_back(path(rnd, lat0, lat1));
    return l;
  }
};

TEST_F(WideParts, TableOfWideAndWrappingParts) {
  const Line issue = {Deg{{50, -50}, {51, -50}}, Deg{{-170, 10}, {-100, 10.5}, {0, 10}, {100, 10.5}, {170, 10}}};
  const Line wrapping = {Deg{{20, -40}, {21, -40}}, Deg{{160, 30}, {-170, 30.5}}, Deg{{100, 5}, {120, 6}}};
  const Line wide_parallel = {Deg{{10, -60}, {11, -60}}, Deg{{-170, 20}, {-60, 20}, {60, 20}, {170, 20}}};
  const Line bulging = {Deg{{-5, 30}, {5, 30}}, Deg{{-60, 40}, {60, 40.5}}};
  const struct {
    const char* what;
    double px, py;
    const Line& line;
  } cases[] = {
      {"the issue's point and its part wider than 340 degrees", 0, 0, issue},
      {"a point under the wide part, near its far end", 175, 9, issue},
      {"a point beside the segment that crosses the antimeridian", 178, 29, wrapping},
      {"a point west of the antimeridian, near the crossing", -178, 32, wrapping},
      {"a point under a parallel part of 340 degrees", -175, 19, wide_parallel},
      {"a point under the geodesic's bulge, north of its ends", 0, 52, bulging},
  };
  for (const auto& c : cases) check_point(c.px, c.py, c.line, c.what);
  check_lines(issue, Line{Deg{{-1, -5}, {1, -6}}}, "the issue's shape and a short line south of its middle");
  check_lines(issue, Line{Deg{{-1, -5}, {1, -5}}}, "the issue's shape and a short parallel south of its middle");
  check_lines(wrapping, Line{Deg{{175, -10}, {-175, -12}}, Deg{{0, -80}, {90, -70}}},
              "two shapes across the antimeridian");
}

TEST_F(WideParts, SeededPointsAndShapesWithWideParts) {
  unsigned seed = 8989;
  auto rnd = [&]() { seed = seed * 1103515245u + 12345u; return (seed >> 8) / double(1 << 24); };
  for (int k = 0; k < 100; ++k) {
    const Line l = parts(rnd, -70, 70);
    check_point(on_grid(-180 + 360 * rnd()), on_grid(-80 + 160 * rnd()), l, "point case " + std::to_string(k));
  }
  for (int k = 0; k < 30; ++k) {
    const Line north = parts(rnd, 5, 70), south = parts(rnd, -70, -5);
    check_lines(north, south, "shape case " + std::to_string(k));
  }
}

}  // namespace
