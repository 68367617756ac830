// Whole-catalogue tests of the built-in database. Beside PROJ: every EPSG projected system that
// EPSG has not deprecated (every eighth under the address sanitizer) is built through the
// factory and converted from its base geographic system at 11 x 11 points over its area of use,
// and PROJ's plane coordinates back; every such transformation between two geographic systems
// that PROJ can instantiate is applied both ways on the same kind of grid (grids of Debian's
// proj-data reached through a data home laid out as the grid methods expect). Cases that depart
// from PROJ on purpose are listed with their reason and a bound. The Cassini systems again on a
// denser grid (QUILLET_CASSINI_PEER_ALL=1: 75 x 75). And every built-in system and
// transformation is written as WKT1, read back and compared.
#include <gtest/gtest.h>
#include <proj.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

#include "crs/core/qo_convert.h"
#include "crs/core/qo_geogcs.h"
#include "crs/core/qo_geogtran.h"
#include "crs/core/qo_header.h"
#include "crs/core/qo_method.h"
#include "crs/core/qo_object.h"
#include "crs/core/qo_parameter.h"
#include "crs/core/qo_path.h"
#include "crs/core/qo_primem.h"
#include "crs/core/qo_projcs.h"
#include "crs/core/qo_unit.h"
#include "crs/db/qo_database.h"
#include "crs/db/qo_db_builtin_lookup.h"
#include "crs/db/qo_factory.h"

namespace fs = std::filesystem;

namespace {

constexpr int kProjcs = 0x2, kGeogtran = 0x80;
constexpr double kDeg = 0.017453292519943295;
constexpr double kArcSecond = 4.84813681109536e-6;
constexpr double kMetresPerDegree = 111320.0;
constexpr int kGrid = 11;

// Building PROJ's systems from its database is most of the comparison's time, and several times
// slower under the address sanitizer's allocator: there every eighth projected system is
// compared (and every named case), the whole catalogue in the other builds.
const int kProjectedStride = qtest_sanitized() ? 8 : 1;

// ---- Cases that differ from PROJ on purpose ---------------------------------------------------

struct Excuse {
  int code;
  double bound;  // what the difference may reach: metres for systems, degrees for rotations
  const char* reason;
};

const char kSeries[] =
    "transverse Mercator is the classic power series (to the 8th power of the longitude difference); "
    "this system's area reaches 9 to 12 degrees from its central meridian, where the series departs "
    "from PROJ's Poder/Engsager form by millimetres to centimetres";
const char kLaborde[] = "PROJ approximates the Laborde oblique Mercator";

const Excuse kProjectedExcuses[] = {
    {4087, 26000.0,
     "EPSG method 1028 is ellipsoidal: the northing is the meridian arc, as in EPSG's worked example "
     "for this system (55N 10E: 1113194.91, 6097230.31); PROJ's eqc applies the spherical formula"},
    {23700, 0.1, "PROJ approximates the EOV oblique Mercator through somerc"},
    {29701, 0.02, kLaborde},
    {8441, 0.02, kLaborde},
    {3177, 0.01, kSeries},
    {5629, 0.01, kSeries},
    {9377, 0.05, kSeries},
    {28232, 0.02, kSeries},
};

// Longitude rotations from Paris: PROJ writes the Paris meridian as its named constant
// 2d20'14.025" (2.3372291667 degrees), 3.3e-9 degrees from EPSG's 2.5969213 grads.
const Excuse kRotationExcuses[] = {
    {1265, 4e-9, "PROJ's named Paris meridian"},
    {1266, 4e-9, "PROJ's named Paris meridian"},
    {1763, 4e-9, "PROJ's named Paris meridian"},
    {1881, 4e-9, "PROJ's named Paris meridian"},
};

// The Helmert methods use the exact rotation matrix where PROJ uses the first-order one; the
// two differ by about |r|^2 times the distance from the rotation origin (at most the Earth's
// radius) in each direction, which reaches 0.3 m for large rotations such as EPSG:8835.
bool exact_rotation_method(int method) {
  return method == 9606 || method == 9607 || method == 9636 || method == 109607;
}

double rotation_allowance(const qo_geogtran* gt) {
  qo_parameter* parms[QO_PARM_COUNT];
  qo_geogtran_parameters(gt, parms);
  double r2 = 0.0;
  for (int slot = 3; slot <= 5; ++slot) {
    const double r = parms[slot] ? qo_parameter_value(parms[slot]) * kArcSecond : 0.0;
    r2 += r * r;
  }
  return 2 * 6.4e6 * r2;
}

// ---- PROJ side --------------------------------------------------------------------------------

struct PjDeleter {
  void operator()(PJ* p) const { proj_destroy(p); }
};
using PjPtr = std::unique_ptr<PJ, PjDeleter>;

struct Proj {
  PJ_CONTEXT* ctx = proj_context_create();
  Proj() { proj_log_level(ctx, PJ_LOG_NONE); }
  ~Proj() { proj_context_destroy(ctx); }
  Proj(const Proj&) = delete;
  Proj& operator=(const Proj&) = delete;

  PjPtr from_epsg(int code, PJ_CATEGORY category) const {
    return PjPtr(proj_create_from_database(ctx, "EPSG", std::to_string(code).c_str(), category, 0, nullptr));
  }
};

struct Area {
  double west, south, east, north;  // degrees from Greenwich, east > west
};

bool area_of(PJ_CONTEXT* ctx, PJ* obj, Area& a) {
  if (!proj_get_area_of_use(ctx, obj, &a.west, &a.south, &a.east, &a.north, nullptr) || a.west == -1000) return false;
  if (a.east < a.west) a.east += 360.0;
  return true;
}

// Grids that EPSG gives as southing and westing, in that order, on a method whose formulas give
// easting and northing. The systems of this library carry no axis order or direction and hold
// them in easting/northing; PROJ's normalised values (southing, westing) are turned into those.
// (Krovak systems are southing/westing by their formulas on both sides and need nothing.)
const int kSouthWestGrids[] = {8044, 8045};

void to_east_north(int code, std::vector<double>& xy) {
  if (std::find(std::begin(kSouthWestGrids), std::end(kSouthWestGrids), code) == std::end(kSouthWestGrids)) return;
  for (size_t i = 0; i + 1 < xy.size(); i += 2) {
    const double southing = xy[i], westing = xy[i + 1];
    xy[i] = -westing;
    xy[i + 1] = -southing;
  }
}

// Cell centres of an n x n grid (11 x 11 unless asked) over the area, in the angular unit
// (radians per unit) of a system whose prime meridian is at the given longitude.
std::vector<double> grid_points(const Area& a, double meridian_deg, double angular, int n = kGrid) {
  std::vector<double> xy;
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      double lon = a.west + (j + 0.5) * (a.east - a.west) / n - meridian_deg;
      lon = std::remainder(lon, 360.0);
      xy.push_back(lon * kDeg / angular);
      xy.push_back((a.south + (i + 0.5) * (a.north - a.south) / n) * kDeg / angular);
    }
  }
  return xy;
}

std::vector<double> proj_apply(PJ* op, std::vector<double> xy, PJ_DIRECTION dir) {
  const size_t n = xy.size() / 2;
  const size_t stride = 2 * sizeof(double);
  proj_trans_generic(op, dir, xy.data(), stride, n, xy.data() + 1, stride, n, nullptr, 0, 0, nullptr, 0, 0);
  return xy;
}

// Largest difference in degrees between two longitude/latitude arrays (in a unit of the given
// radians), longitudes compared modulo a turn; points PROJ could not convert are skipped. NaN
// on our side counts as an infinite difference.
double worst_degrees(const std::vector<double>& ours, const std::vector<double>& theirs, double angular) {
  double worst = 0.0;
  for (size_t i = 0; i < ours.size(); ++i) {
    if (!std::isfinite(theirs[i])) continue;
    double d = (ours[i] - theirs[i]) * angular / kDeg;
    if (i % 2 == 0) d = std::remainder(d, 360.0);
    worst = std::isnan(d) ? HUGE_VAL : std::max(worst, std::fabs(d));
  }
  return worst;
}

// ---- Our side ---------------------------------------------------------------------------------

// A data home whose folder "ntv2" links the NTv2 grids that proj-data installs.
fs::path grid_home() {
  const fs::path home = fs::temp_directory_path() / ("epsg_catalogue_" + std::to_string(::getpid()));
  fs::create_directories(home / "ntv2");
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/usr/share/proj", ec)) {
    if (entry.path().extension() == ".gsb") fs::create_symlink(entry.path(), home / "ntv2" / entry.path().filename(), ec);
  }
  return home;
}

class Catalogue : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    qo_database_uninit();
    qo_database_init("-", 0, 0);
    qo_database_desc d;
    std::memset(&d, 0, sizeof d);
    std::strcpy(d.type, "builtin");
    d.objtypes = QO_DB_ALL_OBJTYPES;
    d.rectypes = QO_DB_ALL_RECTYPES;
    ASSERT_GT(qo_database_open(&d, nullptr), 0);
    home_ = new fs::path(grid_home());
    qo_datahome_setdir(home_->c_str());
  }
  static void TearDownTestSuite() {
    qo_datahome_setdir(nullptr);
    std::error_code ec;
    fs::remove_all(*home_, ec);
    delete home_;
    qo_database_uninit();
  }
  static fs::path* home_;
};
fs::path* Catalogue::home_ = nullptr;

// The codes of a type that EPSG has not deprecated, in table order.
std::vector<int> current_codes(int type) {
  const qo_db_builtin_obj_data_row* dir = qo_db_builtin_data_find(type);
  std::vector<int> out;
  for (int i = 0; i < dir->data->count; ++i) {
    const char* row = static_cast<const char*>(dir->data->rows) + static_cast<size_t>(i) * dir->data->row_size;
    int code;
    std::memcpy(&code, row + sizeof(const char*), sizeof code);  // every data row: name, then code
    if (!qo_db_builtin_deprecated_lookup(dir->deprecated, code)) out.push_back(code);
  }
  return out;
}

template <class T>
struct Deleter {
  void operator()(T* p) const { qo_object_del(p); }
};
template <class T>
using Owned = std::unique_ptr<T, Deleter<T>>;

double meridian_of(const qo_geogcs* g) { return qo_primem_longitude(qo_geogcs_primem(g)); }
double angular_of(const qo_geogcs* g) { return qo_unit_factor(qo_geogcs_unit(g)); }

// ---- Projected systems ------------------------------------------------------------------------

struct Difference {
  double forward = -1.0, inverse = -1.0;  // metres; negative: not compared
};

// The largest differences in metres between our projection of the area's grid and PROJ's, and
// between our inverse of PROJ's plane coordinates and the grid (n x n points); not compared when
// PROJ cannot build the conversion or the system has no area.
Difference projected_difference(const Proj& proj, qo_projcs* pcs, int code, int grid = kGrid) {
  const qo_geogcs* g = qo_projcs_geogcs(pcs);
  PjPtr src = proj.from_epsg(qo_object_code(g), PJ_CATEGORY_CRS);
  PjPtr dst = proj.from_epsg(code, PJ_CATEGORY_CRS);
  if (!src || !dst) return {};
  PjPtr op(proj_create_crs_to_crs_from_pj(proj.ctx, src.get(), dst.get(), nullptr, nullptr));
  PjPtr norm(op ? proj_normalize_for_visualization(proj.ctx, op.get()) : nullptr);
  Area area;
  if (!norm || !area_of(proj.ctx, dst.get(), area)) return {};
  const std::vector<double> start = grid_points(area, meridian_of(g), angular_of(g), grid);
  std::vector<double> theirs = proj_apply(norm.get(), start, PJ_FWD);
  to_east_north(code, theirs);
  std::vector<double> ours = start;
  const int n = static_cast<int>(ours.size() / 2);
  qo_geog_to_proj(pcs, n, ours.data());
  const double linear = qo_unit_factor(qo_projcs_unit(pcs));
  Difference out{0.0, 0.0};
  for (size_t i = 0; i < ours.size(); ++i) {
    if (!std::isfinite(theirs[i])) continue;
    const double d = std::fabs(ours[i] - theirs[i]) * linear;
    out.forward = std::isnan(d) ? HUGE_VAL : std::max(out.forward, d);
  }
  // Back from PROJ's plane coordinates to the grid, measured on the ground.
  std::vector<double> back = theirs;
  qo_proj_to_geog(pcs, n, back.data());
  const double angular = angular_of(g);
  for (int i = 0; i < n; ++i) {
    if (!std::isfinite(theirs[2 * i]) || !std::isfinite(theirs[2 * i + 1])) continue;
    const double lat = start[2 * i + 1] * angular;
    const double dlon = std::remainder((back[2 * i] - start[2 * i]) * angular, 2 * M_PI) * std::cos(lat);
    const double dlat = (back[2 * i + 1] - start[2 * i + 1]) * angular;
    const double d = std::hypot(dlon, dlat) * 6.4e6;
    out.inverse = std::isnan(d) ? HUGE_VAL : std::max(out.inverse, d);
  }
  return out;
}

TEST_F(Catalogue, ProjectedSystemsAgreeWithProj) {
  std::map<int, const Excuse*> excused;
  for (const Excuse& e : kProjectedExcuses) excused[e.code] = &e;
  // Systems on a prime meridian other than Greenwich, and the southing/westing grids, must be
  // among those that agree.
  std::vector<int> meridians = {8044, 8045, 20790, 20791};
  for (int c = 27391; c <= 27398; ++c) meridians.push_back(c);
  for (int c : {31251, 31252, 31253, 31281, 31282, 31283, 31288, 31289, 31290}) meridians.push_back(c);
  Proj proj;
  int compared = 0, within = 0, forward_within = 0, index = 0;
  std::map<int, Difference> result;
  for (int code : current_codes(kProjcs)) {
    const bool named = excused.count(code) || std::find(meridians.begin(), meridians.end(), code) != meridians.end();
    if (index++ % kProjectedStride != 0 && !named) continue;
    Owned<qo_projcs> pcs(static_cast<qo_projcs*>(qo_factory_projcs(code)));
    if (!pcs) {
      ADD_FAILURE() << "EPSG:" << code << " is held but not built";
      continue;
    }
    const Difference diff = projected_difference(proj, pcs.get(), code);
    if (diff.forward < 0.0) continue;
    ++compared;
    result[code] = diff;
    if (diff.forward <= 1e-3) ++forward_within;
    const double worst = std::max(diff.forward, diff.inverse);
    if (worst <= 1e-3) {
      ++within;
      continue;
    }
    auto it = excused.find(code);
    if (it == excused.end())
      ADD_FAILURE() << "EPSG:" << code << " differs from PROJ by " << diff.forward << " m forward, " << diff.inverse
                    << " m back";
    else
      EXPECT_LE(worst, it->second->bound) << "EPSG:" << code << " (" << it->second->reason << ")";
  }
  EXPECT_GT(compared, 5000 / kProjectedStride);
  EXPECT_GE(within, compared - static_cast<int>(std::size(kProjectedExcuses)));
  EXPECT_GE(forward_within, compared - 8);
  std::printf("projected systems: %d of %d within 1 mm of PROJ forward, %d both ways\n", forward_within, compared,
              within);
  for (int c : meridians) {
    ASSERT_TRUE(result.count(c)) << "EPSG:" << c << " not compared";
    EXPECT_LE(result[c].forward, 1e-3) << "EPSG:" << c;
  }
}

// Cassini systems over their whole areas of use, on a denser grid than the sweep above: the way
// back is where the series drifts, hundreds of kilometres from the central meridian. CI takes
// 15 x 15 points per system; QUILLET_CASSINI_PEER_ALL=1 takes 75 x 75 (5,625 per system).
TEST_F(Catalogue, CassiniSystemsAgreeWithProjBothWaysOverTheirAreas) {
  const int n = std::getenv("QUILLET_CASSINI_PEER_ALL") ? 75 : 15;
  Proj proj;
  int systems = 0;
  double worst_back = 0.0;
  for (int code : current_codes(kProjcs)) {
    Owned<qo_projcs> pcs(static_cast<qo_projcs*>(qo_factory_projcs(code)));
    if (!pcs || std::strcmp(qo_header_get_name(qo_projcs_projection(pcs.get())), "Cassini") != 0) continue;
    const Difference diff = projected_difference(proj, pcs.get(), code, n);
    if (diff.forward < 0.0) continue;
    ++systems;
    worst_back = std::max(worst_back, diff.inverse);
    EXPECT_LE(diff.forward, 1e-3) << "EPSG:" << code;
    EXPECT_LE(diff.inverse, 1e-3) << "EPSG:" << code;
  }
  std::printf("Cassini systems: %d compared at %d x %d points, worst way back %.6f m\n", systems, n, n, worst_back);
  EXPECT_GE(systems, 20);
}

// ---- Geographic transformations ---------------------------------------------------------------

struct TranResult {
  double forward = 0.0, inverse = 0.0;  // degrees
  int method = 0;
};

bool transformation_difference(const Proj& proj, qo_geogtran* gt, int code, TranResult& out) {
  PjPtr op = proj.from_epsg(code, PJ_CATEGORY_COORDINATE_OPERATION);
  if (!op || !proj_coordoperation_is_instantiable(proj.ctx, op.get())) return false;
  PjPtr norm(proj_normalize_for_visualization(proj.ctx, op.get()));
  Area area;
  if (!norm || !area_of(proj.ctx, op.get(), area)) return false;
  const qo_geogcs* g1 = qo_geogtran_geogcs1(gt);
  const qo_geogcs* g2 = qo_geogtran_geogcs2(gt);
  std::vector<double> ours = grid_points(area, meridian_of(g1), angular_of(g1));
  const int n = static_cast<int>(ours.size() / 2);
  const std::vector<double> theirs = proj_apply(norm.get(), ours, PJ_FWD);
  EXPECT_EQ(qo_geog1_to_geog2(gt, n, ours.data(), nullptr), n) << "EPSG:" << code;
  out.forward = worst_degrees(ours, theirs, angular_of(g2));
  // Back from PROJ's results, beside PROJ's own inverse.
  std::vector<double> back = theirs;
  const std::vector<double> their_back = proj_apply(norm.get(), theirs, PJ_INV);
  EXPECT_EQ(qo_geog2_to_geog1(gt, n, back.data(), nullptr), n) << "EPSG:" << code;
  out.inverse = worst_degrees(back, their_back, angular_of(g1));
  out.method = qo_object_code(qo_geogtran_method(gt));
  return true;
}

TEST_F(Catalogue, TransformationsAgreeWithProj) {
  Proj proj;
  int compared = 0, within = 0;
  std::set<int> grids;
  std::map<int, TranResult> rotations;
  for (int code : current_codes(kGeogtran)) {
    Owned<qo_geogtran> gt(static_cast<qo_geogtran*>(qo_factory_geogtran(code)));
    if (!gt) {
      ADD_FAILURE() << "EPSG:" << code << " is held but not built";
      continue;
    }
    TranResult r;
    if (!transformation_difference(proj, gt.get(), code, r)) continue;
    ++compared;
    if (r.method == 9615) grids.insert(code);
    if (r.method == 9601) rotations[code] = r;
    const double worst = std::max(r.forward, r.inverse);
    if (worst <= 1e-8) {
      ++within;
      continue;
    }
    if (exact_rotation_method(r.method))
      EXPECT_LE(worst * kMetresPerDegree, 1e-3 + rotation_allowance(gt.get()))
          << "EPSG:" << code << " (exact rotation matrix beside PROJ's first-order one)";
    else
      ADD_FAILURE() << "EPSG:" << code << " differs from PROJ by " << worst << " degrees";
  }
  std::printf("transformations: %d of %d within 1e-8 degrees of PROJ, %zu through proj-data's grids\n", within,
              compared, grids.size());
  EXPECT_GT(compared, 1000);
  EXPECT_GE(grids.size(), 5u);
  // Every longitude rotation converts both ways and agrees closely.
  EXPECT_EQ(rotations.size(), 23u);
  for (const auto& [code, r] : rotations) {
    double bound = 1e-10;
    for (const Excuse& e : kRotationExcuses)
      if (e.code == code) bound = e.bound;  // degrees
    EXPECT_LE(r.forward, bound) << "EPSG:" << code;
    EXPECT_LE(r.inverse, bound) << "EPSG:" << code;
  }
}

// ---- WKT1 round trip --------------------------------------------------------------------------

TEST_F(Catalogue, EverySystemAndTransformationSurvivesWkt1) {
  static char text[QO_OBJECT_STRING_SIZE];
  for (int type : {0x1, 0x2, 0x8, 0x10, 0x80, 0x80000}) {
    const qo_db_builtin_obj_data_row* dir = qo_db_builtin_data_find(type);
    int failures = 0;
    for (int i = 0; i < dir->data->count; ++i) {
      const char* row = static_cast<const char*>(dir->data->rows) + static_cast<size_t>(i) * dir->data->row_size;
      int code;
      std::memcpy(&code, row + sizeof(const char*), sizeof code);
      Owned<void> obj(qo_factory_create_by_type(0, type, nullptr, code, nullptr));
      if (!obj) {
        ADD_FAILURE() << "type " << type << " code " << code << " not built";
        continue;
      }
      qo_object_to_string(obj.get(), text);
      qo_errext err;
      Owned<void> back(qo_object_from_string_errext(text, &err));
      if (back && qo_object_eq(obj.get(), back.get())) continue;
      if (++failures <= 5)
        ADD_FAILURE() << "code " << code << (back ? " reads back unequal" : " does not read back: ")
                      << (back ? "" : err.message) << "\n" << text;
    }
    EXPECT_EQ(failures, 0) << "type " << type;
  }
}

}  // namespace
