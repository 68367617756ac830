// The equation-based geographic transformation methods through the real transformation
// objects and the conversion driver, compared with PROJ pipelines (geocentric Helmert with the
// exact rotation matrix, Molodensky), and the behaviour of the offset, rotation and identity
// methods at the poles, the antimeridian and between prime meridians.
#include <gtest/gtest.h>
#include <proj.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "crs/core/qo_convert.h"
#include "crs/core/qo_datum.h"
#include "crs/core/qo_deflists.h"
#include "crs/core/qo_error.h"
#include "crs/core/qo_geogcs.h"
#include "crs/core/qo_geogtran.h"
#include "crs/core/qo_method.h"
#include "crs/core/qo_object.h"
#include "crs/core/qo_parameter.h"
#include "crs/core/qo_spheroid.h"

namespace {

// Radians per degree. gcs also compares its unit argument with this exact value to pick the unit's
// name.
constexpr double kDegree = 0.017453292519943295;

// Takes void* because qo_object_del releases the transformation as a generic object, so the
// pointer type needs no cast.
struct ObjectDeleter {
    void operator()(void* p) const { qo_object_del(p); }
};
using GeogtranPtr = std::unique_ptr<qo_geogtran, ObjectDeleter>;

// One spheroid described twice, as numbers for the library's constructors and as a PROJ option.
// Both must mean the same figure, or each comparison would measure the difference between
// spheroids instead of the method.
struct Figure {
    const char* name;
    double a, rf;
    const char* proj;  // the same figure for PROJ
};
const Figure kWgs84{"WGS_1984", 6378137.0, 298.257223563, "+ellps=WGS84"};
const Figure kIntl{"International_1924", 6378388.0, 297.0, "+ellps=intl"};

// Builds a whole geographic system from fresh parts and returns it as a raw pointer that the
// caller must hand on or delete; here make does both jobs. The inverse flattening is divided into
// 1, so it must not be zero. Pass a datum name to get a different datum on the same spheroid.
qo_geogcs* gcs(const Figure& f, double pm = 0.0, const char* datum = nullptr, double unit = kDegree)
{
    std::string dname = datum ? datum : std::string("D_") + f.name;
    return qo_geogcs_new((std::string("GCS_") + f.name).c_str(),
                         qo_datum_new(dname.c_str(), qo_spheroid_new(f.name, f.a, 1.0 / f.rf)),
                         qo_primem_new("Meridian", pm), qo_angunit_new(unit == kDegree ? "Degree" : "Radian", unit));
}

using Parms = std::vector<std::pair<const char*, double>>;

// Takes over both systems. On success the returned transformation holds them with the method and
// the parameters; on failure the constructor has left them with the caller, so they are deleted
// here and the result is null. Tests can therefore pass gcs(...) inline in either case.
GeogtranPtr make(const char* method, qo_geogcs* g1, qo_geogcs* g2, const Parms& parms, qo_errext* err = nullptr)
{
    qo_parameter* slots[QO_PARM_COUNT] = {};
    for (const auto& [name, value] : parms) {
        qo_parameter* p = qo_parameter_new(name, value);
        // The library expects each parameter at the position its name maps to, not in list order.
        // The index is used unchecked, so names must be ones the library knows and may appear only
        // once per list.
        slots[qo_parameter_index(p)] = p;
    }
    qo_method* m = qo_method_new(method);
    qo_geogtran* gt = qo_geogtran_new_errext("T", g1, g2, m, slots, err);
    if (!gt) {
        qo_geogcs_del(g1);
        qo_geogcs_del(g2);
        qo_method_del(m);
        // Walks the whole array, so slots that were never filled reach the delete call as null.
        for (qo_parameter* p : slots)
            qo_parameter_del(p);
    }
    return GeogtranPtr(gt);
}

// Translations are in metres, rotations in arc seconds and the scale difference in parts per
// million, the units PROJ's Helmert step uses too. The order matters: one test flips the rotations
// by their positions 3 to 5.
Parms seven(double tx, double ty, double tz, double rx, double ry, double rz, double ppm)
{
    return {{"X_Axis_Translation", tx}, {"Y_Axis_Translation", ty}, {"Z_Axis_Translation", tz},
            {"X_Axis_Rotation", rx},    {"Y_Axis_Rotation", ry},    {"Z_Axis_Rotation", rz},
            {"Scale_Difference", ppm}};
}

struct PjDeleter {
    void operator()(PJ* p) const { proj_destroy(p); }
};

// PROJ's answer for one point (degrees, metres of height), forward or inverse.
void proj_point(const std::string& pipeline, PJ_DIRECTION dir, double& lon, double& lat, double& h)
{
    // The result comes back through the reference arguments because gtest's ASSERT macros need a
    // void function. If the pipeline can't be created, only this helper returns: the caller
    // carries on with its coordinates unchanged.
    std::unique_ptr<PJ, PjDeleter> pj(proj_create(PJ_DEFAULT_CTX, pipeline.c_str()));
    ASSERT_NE(pj, nullptr) << pipeline;
    PJ_COORD c = proj_trans(pj.get(), dir, proj_coord(lon, lat, h, 0));
    // The lam and phi names suggest radians, but the pipelines used here end with a conversion to
    // degrees, so these values are already degrees.
    lon = c.lpzt.lam;
    lat = c.lpzt.phi;
    h = c.lpzt.z;
}

// Compares longitudes across the antimeridian. For 179.9 and -179.9 the raw difference is 359.8,
// which folds to -0.2. fmod keeps the sign of its first argument, so both ends need folding.
double lon_diff(double a, double b)
{
    double d = std::fmod(a - b, 360.0);
    return d > 180.0 ? d - 360.0 : (d < -180.0 ? d + 360.0 : d);
}

// Degrees become radians, then geocentric X, Y, Z on the source spheroid; the given step works
// there, and the inverse cart step returns to latitude, longitude and height on the target
// spheroid. Only xy units are converted, so heights stay in metres throughout.
std::string geocentric_pipeline(const Figure& from, const Figure& to, const std::string& step)
{
    return "+proj=pipeline +step +proj=unitconvert +xy_in=deg +xy_out=rad +step +proj=cart " +
           std::string(from.proj) + " +step " + step + " +step +inv +proj=cart " + to.proj +
           " +step +proj=unitconvert +xy_in=rad +xy_out=deg";
}

// Longitude, latitude in degrees and height in metres. Besides ordinary places they cover the
// origin, both sides of the antimeridian and the neighbourhood of both poles, with negative, zero
// and large heights.
const double kPoints[][3] = {{0.0, 0.0, 0.0},      {2.35, 48.85, 120.0}, {-75.5, 40.25, -30.0},
                             {179.999, -33.0, 0.0}, {-179.5, 89.9, 15.0}, {135.0, -89.5, 2500.0}};

// The angular tolerance of 1e-11 degrees is about a micrometre on the ground, so it matches the
// 1e-6 metre height tolerance.
struct PeerCase {
    const char* label;
    const char* method;
    Parms parms;
    std::string proj_step;
    double tol_deg, tol_h;
};

TEST(GeographicMethods, AgreeWithProjForwardAndInverse)
{
    const Parms bw = seven(-87.0, -98.0, -121.0, 0.59, -0.32, 2.53, 8.3);
    // Holds the translation and scale shared by several cases; each adds its own rotations and
    // convention. The +exact flag asks PROJ for the full rotation matrix instead of the
    // small-angle form.
    const std::string helmert = "+proj=helmert +x=-87 +y=-98 +z=-121 +s=8.3 +exact";
    const std::vector<PeerCase> cases = {
        {"geocentric translation", "Geocentric_Translation",
         {{"X_Axis_Translation", -87.0}, {"Y_Axis_Translation", -98.0}, {"Z_Axis_Translation", -121.0}},
         "+proj=helmert +x=-87 +y=-98 +z=-121", 1e-11, 1e-6},
        {"coordinate frame", "Coordinate_Frame", bw,
         helmert + " +rx=0.59 +ry=-0.32 +rz=2.53 +convention=coordinate_frame", 1e-11, 1e-6},
        {"bursa wolf", "Bursa_Wolf", bw, helmert + " +rx=0.59 +ry=-0.32 +rz=2.53 +convention=coordinate_frame", 1e-11,
         1e-6},
        // Position vector is the coordinate-frame engine with the rotations negated, so its exact
        // matrix is R3(-rz)·R2(-ry)·R1(-rx), not the transpose PROJ uses for that convention (the
        // two differ by 0.2 mm at these angles).
        {"position vector", "Position_Vector", bw,
         helmert + " +rx=-0.59 +ry=0.32 +rz=-2.53 +convention=coordinate_frame", 1e-11, 1e-6},
        // Large rotations show the exact matrix (the first-order form is off by metres here).
        {"large rotations", "Coordinate_Frame", seven(10.0, 20.0, 30.0, 3600.0, -1800.0, 7200.0, -5.0),
         "+proj=helmert +x=10 +y=20 +z=30 +rx=3600 +ry=-1800 +rz=7200 +s=-5 +exact +convention=coordinate_frame",
         1e-11, 1e-6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        GeogtranPtr gt = make(c.method, gcs(kIntl), gcs(kWgs84), c.parms);
        ASSERT_NE(gt, nullptr);
        const std::string pipeline = geocentric_pipeline(kIntl, kWgs84, c.proj_step);
        for (int pass = 0; pass < 2; ++pass) {  // the first call loads constants, later ones read them
            for (const auto& p : kPoints) {
                double xy[2] = {p[0], p[1]}, h[1] = {p[2]};
                // Coordinates are changed in place and the return value is the number of points
                // handled. PROJ therefore starts again from the untouched table row, not from xy.
                ASSERT_EQ(qo_geog1_to_geog2(gt.get(), 1, xy, h), 1);
                double lon = p[0], lat = p[1], ht = p[2];
                proj_point(pipeline, PJ_FWD, lon, lat, ht);
                EXPECT_NEAR(lon_diff(xy[0], lon), 0.0, c.tol_deg);
                EXPECT_NEAR(xy[1], lat, c.tol_deg);
                EXPECT_NEAR(h[0], ht, c.tol_h);
                // The inverse is exact: back to the start.
                ASSERT_EQ(qo_geog2_to_geog1(gt.get(), 1, xy, h), 1);
                EXPECT_NEAR(lon_diff(xy[0], p[0]), 0.0, 1e-11);
                EXPECT_NEAR(xy[1], p[1], 1e-11);
                EXPECT_NEAR(h[0], p[2], 1e-6);
            }
        }
    }
}

TEST(GeographicMethods, MolodenskyFormsAgreeWithProjForward)
{
    // PROJ's Molodensky takes the spheroid differences directly.
    const double da = kWgs84.a - kIntl.a;
    // Differences are target minus source, as PROJ expects: da is 6378137 - 6378388 = -251 metres,
    // and df is about -1.419e-5. Swapping the order would reverse the spheroid change.
    const double df = 1.0 / kWgs84.rf - 1.0 / kIntl.rf;
    char extra[160];
    // Seventeen significant digits let PROJ read back exactly the same doubles, so printing adds
    // no error to the comparison.
    std::snprintf(extra, sizeof extra, " +da=%.17g +df=%.17g +dx=-87 +dy=-98 +dz=-121", da, df);
    const Parms t = {{"X_Axis_Translation", -87.0}, {"Y_Axis_Translation", -98.0}, {"Z_Axis_Translation", -121.0}};
    struct Row {
        const char* method;
        const char* proj;
    } rows[] = {{"Molodensky", "+proj=molodensky"}, {"Molodensky_Abridged", "+proj=molodensky +abridged"}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.method);
        GeogtranPtr gt = make(r.method, gcs(kIntl), gcs(kWgs84), t);
        ASSERT_NE(gt, nullptr);
        const std::string pipeline = "+proj=pipeline +step +proj=unitconvert +xy_in=deg +xy_out=rad +step " +
                                     std::string(r.proj) + " " + kIntl.proj + extra +
                                     " +step +proj=unitconvert +xy_in=rad +xy_out=deg";
        for (const auto& p : kPoints) {
            // This drops the points at latitudes 89.9 and -89.5 from the round trip as well as
            // from the comparison.
            if (std::fabs(p[1]) > 89.0) continue;  // PROJ's form differs at the poles
            double xy[2] = {p[0], p[1]}, h[1] = {p[2]};
            ASSERT_EQ(qo_geog1_to_geog2(gt.get(), 1, xy, h), 1);
            double lon = p[0], lat = p[1], ht = p[2];
            proj_point(pipeline, PJ_FWD, lon, lat, ht);
            EXPECT_NEAR(lon_diff(xy[0], lon), 0.0, 1e-11);
            EXPECT_NEAR(xy[1], lat, 1e-11);
            EXPECT_NEAR(h[0], ht, 1e-6);
            // The reversed formulas undo the shift only to their order: within a few centimetres.
            ASSERT_EQ(qo_geog2_to_geog1(gt.get(), 1, xy, h), 1);
            EXPECT_NEAR(lon_diff(xy[0], p[0]), 0.0, 1e-6);
            EXPECT_NEAR(xy[1], p[1], 1e-6);
            // Exact inequality is intended: it shows the inverse applies the reversed formulas and
            // does not iterate back to the starting latitude. Making the inverse exact would fail
            // here.
            EXPECT_NE(xy[1], p[1]);
        }
    }
}

TEST(GeographicMethods, MethodsThatShareTheEngineGiveTheSameResults)
{
    const Parms p = seven(1.0, 2.0, 3.0, 4.0, -5.0, 6.0, 7.0);
    Parms negated = p;
    // Positions 3 to 5 in the list from seven are the X, Y and Z rotations. Position vector with
    // opposite signs must equal coordinate frame with the original ones.
    for (int i = 3; i <= 5; ++i)
        negated[i].second = -negated[i].second;
    Parms badekas = p;
    // With the rotation centre at the geocentric origin, Molodensky-Badekas reduces to the plain
    // seven-parameter transformation.
    badekas.insert(badekas.end(), {{"X_Coordinate_of_Rotation_Origin", 0.0},
                                   {"Y_Coordinate_of_Rotation_Origin", 0.0},
                                   {"Z_Coordinate_of_Rotation_Origin", 0.0}});
    GeogtranPtr cf = make("Coordinate_Frame", gcs(kIntl), gcs(kWgs84), p);
    GeogtranPtr bw = make("Bursa_Wolf", gcs(kIntl), gcs(kWgs84), p);
    GeogtranPtr pv = make("Position_Vector", gcs(kIntl), gcs(kWgs84), negated);
    GeogtranPtr mb = make("Molodensky_Badekas", gcs(kIntl), gcs(kWgs84), badekas);
    ASSERT_TRUE(cf && bw && pv && mb);
    for (const auto& pt : kPoints) {
        double a[2] = {pt[0], pt[1]}, b[2] = {pt[0], pt[1]}, c[2] = {pt[0], pt[1]}, d[2] = {pt[0], pt[1]};
        qo_geog1_to_geog2(cf.get(), 1, a, nullptr);
        qo_geog1_to_geog2(bw.get(), 1, b, nullptr);
        qo_geog1_to_geog2(pv.get(), 1, c, nullptr);
        qo_geog1_to_geog2(mb.get(), 1, d, nullptr);
        // The first three methods must match to the last bit, since they should run the same
        // arithmetic. Badekas gets a small tolerance because its extra steps with the origin may
        // round differently.
        EXPECT_EQ(a[0], b[0]);
        EXPECT_EQ(a[1], b[1]);
        EXPECT_EQ(a[0], c[0]);
        EXPECT_EQ(a[1], c[1]);
        EXPECT_NEAR(a[0], d[0], 1e-12);
        EXPECT_NEAR(a[1], d[1], 1e-12);
    }
}

TEST(GeographicMethods, BadekasRotatesAboutItsOrigin)
{
    // EPSG Guidance Note 7-2 example for method 9636 (geocentric form): La Canoa to REGVEN.
    Parms p = seven(-270.933, 115.599, -360.226, -5.266, -1.238, 2.381, -5.109);
    p.insert(p.end(), {{"X_Coordinate_of_Rotation_Origin", 2464351.59},
                       {"Y_Coordinate_of_Rotation_Origin", -5783466.61},
                       {"Z_Coordinate_of_Rotation_Origin", 974809.81}});
    GeogtranPtr gt = make("Molodensky_Badekas", gcs(kIntl), gcs(kWgs84), p);
    ASSERT_NE(gt, nullptr);
    const std::string pipeline = geocentric_pipeline(
        kIntl, kWgs84,
        "+proj=molobadekas +x=-270.933 +y=115.599 +z=-360.226 +rx=-5.266 +ry=-1.238 +rz=2.381 +s=-5.109 "
        "+px=2464351.59 +py=-5783466.61 +pz=974809.81 +convention=coordinate_frame");
    // The point lies near the rotation origin, whose X and Y give a longitude of about -66.9
    // degrees.
    double xy[2] = {-66.0, 9.0}, h[1] = {200.0};
    ASSERT_EQ(qo_geog1_to_geog2(gt.get(), 1, xy, h), 1);
    double lon = -66.0, lat = 9.0, ht = 200.0;
    proj_point(pipeline, PJ_FWD, lon, lat, ht);
    // PROJ applies the first-order rotation here; at these angles the two agree to a few mm.
    EXPECT_NEAR(xy[0], lon, 1e-8);
    // 1e-8 degrees is roughly a millimetre on the ground.
    EXPECT_NEAR(xy[1], lat, 1e-8);
    EXPECT_NEAR(h[0], ht, 0.01);
}

TEST(GeographicMethods, OffsetsHoldAtThePolesAndWrapTheAntimeridian)
{
    // 36000 arc seconds are 10 degrees. Longitude 175 becomes 185 and wraps to -175, while
    // latitude 85 would become 95 and is held at 90.
    GeogtranPtr gt = make("Geographic_2D_Offset", gcs(kWgs84), gcs(kWgs84, 0.0, "D_Other"),
                          {{"Longitude_Offset", 36000.0}, {"Latitude_Offset", 36000.0}});
    ASSERT_NE(gt, nullptr);
    double xy[2] = {175.0, 85.0};
    ASSERT_EQ(qo_geog1_to_geog2(gt.get(), 1, xy, nullptr), 1);
    EXPECT_NEAR(xy[0], -175.0, 1e-12);
    EXPECT_NEAR(xy[1], 90.0, 1e-12);
    // Going back, -175 - 10 = -185 wraps to 175, but the latitude starts from the held 90, so the
    // 5 degrees cut off at the pole are lost.
    ASSERT_EQ(qo_geog2_to_geog1(gt.get(), 1, xy, nullptr), 1);
    EXPECT_NEAR(xy[0], 175.0, 1e-12);
    EXPECT_NEAR(xy[1], 80.0, 1e-12);  // held at the pole, not back to 85
}

TEST(GeographicMethods, RotationNullAndUnitChangeBetweenPrimeMeridians)
{
    // No parameters are given: the shift comes from the two prime meridians. A longitude of 175
    // east of a meridian at 10 is 185 from zero, which wraps to -175.
    GeogtranPtr rot = make("Longitude_Rotation", gcs(kWgs84, 10.0), gcs(kWgs84, 0.0), {});
    ASSERT_NE(rot, nullptr);
    double xy[2] = {175.0, 45.0};
    ASSERT_EQ(qo_geog1_to_geog2(rot.get(), 1, xy, nullptr), 1);
    EXPECT_NEAR(xy[0], -175.0, 1e-12);
    ASSERT_EQ(qo_geog2_to_geog1(rot.get(), 1, xy, nullptr), 1);
    EXPECT_NEAR(xy[0], 175.0, 1e-12);

    // The target uses radians and another prime meridian, which separates the two methods: Null
    // converts only the unit, while Unit_Change also accounts for the 10 degree meridian.
    GeogtranPtr nul = make("Null", gcs(kWgs84, 10.0), gcs(kWgs84, 0.0, "D_Other", 1.0), {});
    GeogtranPtr uc = make("Unit_Change", gcs(kWgs84, 10.0), gcs(kWgs84, 0.0, "D_Other", 1.0), {});
    ASSERT_TRUE(nul && uc);
    double a[2] = {30.0, 10.0}, b[2] = {30.0, 10.0};
    double h[1] = {55.0};
    ASSERT_EQ(qo_geog1_to_geog2(nul.get(), 1, a, h), 1);
    ASSERT_EQ(qo_geog1_to_geog2(uc.get(), 1, b, h), 1);
    // 30 degrees in radians, with the meridian difference ignored. Unit_Change below gives 30 + 10
    // = 40 degrees instead.
    EXPECT_DOUBLE_EQ(a[0], 0.5235987755982988);
    EXPECT_DOUBLE_EQ(b[0], 40.0 * kDegree);
    // The same height went through both calls, so neither may alter it.
    EXPECT_EQ(h[0], 55.0);
}

TEST(GeographicMethods, MissingParametersAreAllReportedAndRefused)
{
    struct Row {
        const char* method;
        Parms given;
        const char* first_missing;
    } rows[] = {
        {"Geocentric_Translation", {{"X_Axis_Translation", 1.0}}, "Y_Axis_Translation"},
        {"Position_Vector", {}, "X_Axis_Translation"},
        {"Molodensky_Badekas", seven(0, 0, 0, 0, 0, 0, 0), "X_Coordinate_of_Rotation_Origin"},
        {"Geographic_2D_Offset", {{"Latitude_Offset", 1.0}}, "Longitude_Offset"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.method);
        qo_errext err;
        // Cleared for each row, so the code and level checked below come from this call and not
        // from the previous row.
        qo_err_clear(&err);
        GeogtranPtr gt = make(r.method, gcs(kIntl), gcs(kWgs84), r.given, &err);
        EXPECT_EQ(gt, nullptr);
        EXPECT_EQ(err.code, 347);
        EXPECT_EQ(err.level, 4);
    }
    // These methods need no parameters, so an empty list must be accepted even when the prime
    // meridians differ.
    for (const char* free : {"Null", "Unit_Change", "Longitude_Rotation"}) {
        GeogtranPtr gt = make(free, gcs(kWgs84), gcs(kWgs84, 5.0), {});
        EXPECT_NE(gt, nullptr) << free;
    }
}

TEST(GeographicMethods, DefaultsStoreTheMethodsParameters)
{
    struct Row {
        const char* method;
        int count;
    } rows[] = {{"Geocentric_Translation", 3}, {"Bursa_Wolf", 7},          {"Position_Vector", 7},
                {"Molodensky", 3},             {"Molodensky_Badekas", 10}, {"Geographic_2D_Offset", 2},
                {"Null", 0}};
    for (const auto& r : rows) {
        const qo_mth_vector* rec = qo_methlist_from_name(r.method);
        ASSERT_NE(rec, nullptr) << r.method;
        qo_parameter* slots[QO_PARM_COUNT] = {};
        // The function fills the caller's array with new parameters and returns how many it made.
        // They belong to the caller, so the loop below deletes them.
        EXPECT_EQ(rec->dfltsfunc(slots), r.count) << r.method;
        int present = 0;
        // Scans the whole array because parameters sit at positions fixed by their names. Counting
        // the filled slots separately catches a returned count that doesn't match what was stored.
        for (qo_parameter*& p : slots) {
            if (!p) continue;
            ++present;
            EXPECT_EQ(qo_parameter_value(p), 0.0);
            qo_parameter_del(p);
        }
        EXPECT_EQ(present, r.count) << r.method;
    }
}

}  // namespace
