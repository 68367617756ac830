// PROJ.4 readers and writers of objects: geographic systems, datums, spheroids (axes, shapes and
// sphere options), prime meridians and units; projected systems of the common pattern and the
// members with rules of their own (zones, Mercator, stereographic, oblique Mercator, Krovak,
// NZMG, geostationary, Goode); datum shifts; and the entry points' text and size answers.
#include <gtest/gtest.h>
#include <proj.h>

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "crs/core/qo_datum.h"
#include "crs/core/qo_deflists.h"
#include "crs/core/qo_formatter.h"
#include "crs/core/qo_geogcs.h"
#include "crs/core/qo_geogtran.h"
#include "crs/core/qo_method.h"
#include "crs/core/qo_object.h"
#include "crs/core/qo_parameter.h"
#include "crs/core/qo_primem.h"
#include "crs/core/qo_projcs.h"
#include "crs/core/qo_projection.h"
#include "crs/core/qo_spheroid.h"
#include "crs/core/qo_unit.h"
#include "crs/xmlproj4/qo_proj4.h"

namespace {

// One degree in radians, pi/180. An angular unit's factor is its size in radians, so this is the
// default unit of gcs() and the factor expected when a "Degree" is read back.
constexpr double kDeg = 0.017453292519943295;
// Selects the PROJ.4 form: write() combines it with the option bits of a case, and
// qo_object_string_type is expected to answer the same value for an object that was read from such
// text.
constexpr int kProj4 = 0x40000;

// qo_object_del takes an untyped pointer, so one owner type serves systems, units, spheroids and
// transformations alike. unique_ptr skips the deleter on null, which lets an Obj also hold the
// null result of a refused read.
struct Del {
    void operator()(void* p) const { qo_object_del(p); }
};
using Obj = std::unique_ptr<void, Del>;

// ---- Builders and helpers ---------------------------------------------------------------------

qo_geogcs* gcs(const char* datum, const char* spheroid, double a, double rf, const char* pm = "Greenwich",
               double pm_lon = 0.0, double ang = kDeg, const char* ang_name = "Degree")
{
    // The spheroid constructor takes a flattening, while the cases are written with the inverse:
    // 298.257223563 becomes about 0.00335281. An rf of 0 stands for a sphere and must bypass the
    // division, which would give infinity. The datum, spheroid, meridian and unit are handed over
    // as they are made and not freed here; the caller owns the system that comes back.
    return qo_geogcs_new("GCS_Test", qo_datum_new(datum, qo_spheroid_new(spheroid, a, rf == 0.0 ? 0.0 : 1.0 / rf)),
                         qo_primem_new(pm, pm_lon), qo_angunit_new(ang_name, ang));
}

// Makes a new system on each call. pcs() uses it as a default argument, which C++ evaluates anew
// for each call, so two projected systems do not end up owning the same geographic one.
qo_geogcs* wgs84() { return gcs("D_WGS_1984", "WGS_1984", 6378137.0, 298.257223563); }

using Parms = std::initializer_list<std::pair<int, double>>;

// A projected system of the projection code with parameters by code; null when refused.
Obj pcs(int projection, Parms parms, qo_geogcs* g = wgs84(), double factor = 1.0, const char* unit = "Meter")
{
    // The slots start as null and stay null for parameters a case leaves out. The writer tests
    // rely on the difference between absent and zero: a case with FE 0 writes +x_0=0.0, while one
    // without FE writes no +x_0.
    qo_parameter* slots[QO_PARM_COUNT] = {};
    // The constructor wants parameters by list position, not by code, so each code is turned into
    // its slot first. The position is used unchecked: a code has to be one the parameter list
    // knows, and it may appear once in a case, since a second one would replace the pointer to the
    // first.
    for (const auto& [code, v] : parms)
        slots[qo_parmlist_index_from_code(code)] = qo_parmlist_parameter_from_code_value(code, nullptr, v);
    qo_projection* p = qo_projlist_projection_from_code(projection, nullptr);
    qo_unit* u = qo_linunit_new(unit, factor);
    qo_errext err;
    qo_projcs* out = qo_projcs_new_errext("PCS_Test", g, p, slots, u, &err);
    // A refused constructor has not taken the parts over, so the geographic system, projection,
    // unit and parameters are deleted here; after a success they belong to the new system.
    // ADD_FAILURE records the error and carries on, because the fatal gtest macros cannot be used
    // in a function that returns a value. The caller then receives a null Obj.
    if (!out) {
        ADD_FAILURE() << projection << ": " << err.code << " " << err.message;
        qo_geogcs_del(g);
        qo_projection_del(p);
        qo_unit_del(u);
        for (qo_parameter* s : slots)
            qo_parameter_del(s);
    }
    return Obj(out);
}

// The text the entry point writes, or "<answer>" when it does not answer 0.
std::string write(const void* obj, int options = 0)
{
    // The length matches the 1024 passed to the formatter below. An answer other than 0 is turned
    // into text such as "<-1>", so a table can expect a refusal in the same column as a string,
    // and an empty string remains a successful answer.
    std::vector<char> buf(1024);
    const int r = qo_formatter_object_to_str(obj, nullptr, kProj4 | options, 1024, buf.data());
    return r == 0 ? std::string(buf.data()) : "<" + std::to_string(r) + ">";
}

// Keeps the report beside the object, because both matter together: a refused read gives null with
// a code, null with code 0 means there was nothing to build, and an accepted read may still carry
// a report below error level.
struct Read {
    Obj obj;
    qo_errext err;
};

// Reads text as the kind of object given by type. The tests use 0x1 for geographic and 0x2 for
// projected systems, 0x80 for transformations, 0x100 and 0x200 for linear and angular units, 0x400
// for prime meridians and 0x800 for spheroids; 0 leaves the kind to the text.
Read read(const char* text, int type)
{
    Read r;
    // The report must be cleared before the call, since Read leaves it uninitialised and some
    // cases expect a null object with code 0, such as +towgs84=0,0,0.
    qo_err_clear(&r.err);
    r.obj.reset(qo_proj4_str_to_object(type, text, nullptr, &r.err));
    return r;
}

// The name is copied into a std::string before the local buffer goes out of scope, so callers can
// keep or compare the result freely.
std::string name_of(const void* obj)
{
    char buf[80] = "";
    return qo_object_name(obj, buf);
}

double parm(const void* pcs, int code)
{
    // The pointer belongs to the projected system and is looked up by the same code-to-slot
    // mapping that pcs() uses. An empty slot gives NAN, which equals no number, so a missing
    // parameter fails a comparison even where the expected value is 0.
    const qo_parameter* p = qo_projcs_parameters_ptr(static_cast<const qo_projcs*>(pcs))[qo_parmlist_index_from_code(code)];
    return p ? qo_parameter_value(p) : NAN;
}

int projection_of(const void* pcs)
{
    return qo_object_code(qo_projcs_projection(static_cast<const qo_projcs*>(pcs)));
}

// Follows the system to its datum and on to the spheroid without copying. The result is borrowed,
// so the Obj or Read that owns the system has to outlive it.
const qo_spheroid* spheroid_of(const void* gcs)
{
    return qo_datum_spheroid(qo_geogcs_datum(static_cast<const qo_geogcs*>(gcs)));
}

// Parameter codes.
enum : int {
    // The enum is unscoped, so its names convert to the int half of a Parms pair and can stand
    // beside plain codes such as 100027 in the Krovak cases.
    FE = 100001, FN = 100002, SF = 100003, AZ = 100004, H = 100005, CM = 100010, LONO = 100011, LONC = 100012,
    LON1 = 100013, LON2 = 100014, LO = 100021, LATC = 100022, LAT1 = 100023, LAT2 = 100024, SP1 = 100025,
    SP2 = 100026, AUXS = 100035, OPT = 100036, XS = 100037, YS = 100038, ROT = 100039
};

// ---- Geographic systems, datums, spheroids, meridians, units ----------------------------------

TEST(Proj4Geographic, ReadsSystemsFromKeywordsOrNames)
{
    // A refused case gives just its text and code; the remaining fields keep their defaults and
    // are not looked at. In the accepted cases rf is the inverse flattening, with 0 for a sphere.
    const struct {
        const char* text;
        int error;
        const char* gcs = "";
        const char* datum = "";
        const char* spheroid = "";
        double a = 0, rf = 0;
    } cases[] = {
        {"+proj=longlat +ellps=WGS84", 0, "unnamed_geogcs", "unnamed_datum", "WGS_1984", 6378137.0, 298.257223563},
        {"+proj=longlat +ellps=WGS84 +title=World", 0, "World", "unnamed_datum", "WGS_1984", 6378137.0, 298.257223563},
        {"+proj=latlong +datum=NAD27", 0, "unnamed_geogcs", "D_North_American_1927", "Clarke_1866", 6378206.4,
         294.9786982138982},
        {"+proj=lonlat +ellps=Clarke_1866", 0, "unnamed_geogcs", "unnamed_datum", "Clarke_1866", 6378206.4,
         294.9786982138982},
        {"+proj=latlon +ellps=mprts", 0, "unnamed_geogcs", "unnamed_datum", "mprts", 6397300.0, 191.0},
        {"+proj=longlat +R=6371000", 0, "unnamed_geogcs", "unnamed_datum", "unnamed_spheroid", 6371000.0, 0.0},
        {"+proj=geocent +ellps=GRS80", 721},
        {"+ellps=GRS80", 701},
        {"+proj=LONGLAT +ellps=GRS80", 708},
        // The datum reader's 707 stays, though the meridian's and unit's constructors run after it.
        {"+proj=longlat +datum=XYZ", 707},
    };
    for (const auto& c : cases) {
        Read r = read(c.text, 0);
        // A refusal has to show both signs, a null object and the exact code. The continue then
        // keeps the accessors below away from the null pointer.
        if (c.error) {
            EXPECT_FALSE(r.obj) << c.text;
            EXPECT_EQ(r.err.code, c.error) << c.text;
            continue;
        }
        ASSERT_TRUE(r.obj) << c.text << ": " << r.err.message;
        // The text was read with type 0, so the reader itself had to choose a geographic system.
        // This check is fatal because the casts below depend on it.
        ASSERT_EQ(qo_object_type(r.obj.get()), 0x1);
        EXPECT_EQ(name_of(r.obj.get()), c.gcs) << c.text;
        EXPECT_EQ(name_of(qo_geogcs_datum(static_cast<qo_geogcs*>(r.obj.get()))), c.datum) << c.text;
        const qo_spheroid* s = spheroid_of(r.obj.get());
        EXPECT_EQ(name_of(s), c.spheroid) << c.text;
        EXPECT_EQ(qo_spheroid_axis(s), c.a) << c.text;
        // The table holds inverse flattenings and the library answers flattenings, so the expected
        // value is a quotient. Near 0.00335 neighbouring doubles lie about 4.3e-19 apart, so 1e-18
        // allows a difference of two steps and no more.
        EXPECT_NEAR(qo_spheroid_flattening(s), c.rf == 0.0 ? 0.0 : 1.0 / c.rf, 1e-18) << c.text;
        EXPECT_EQ(qo_object_status(r.obj.get()), QO_STATUS_STRING);
        EXPECT_EQ(qo_object_string_type(r.obj.get()), kProj4);
        EXPECT_EQ(name_of(qo_geogcs_unit(static_cast<qo_geogcs*>(r.obj.get()))), "Degree");
    }
}

TEST(Proj4Geographic, DatumBringsItsShiftToTheTokens)
{
    // The token list is shared state here: reading the datum adds the datum's shift to the list as
    // a nadgrids keyword, which is why the lookup after the read finds a value that the tokenized
    // text did not contain.
    qo_token_list list;
    qo_proj4_tokenize_str(&list, "+proj=latlong +datum=NAD27");
    Obj g(qo_proj4_str_to_geogcs(&list, 0, nullptr));
    ASSERT_TRUE(g);
    const char* v = nullptr;
    ASSERT_TRUE(qo_proj4_parm_lookup_string(&list, "nadgrids", &v));
    EXPECT_STREQ(v, "@ntv2_0.gsb");
    qo_errext err;
    qo_proj4_tokenize_str(&list, "+datum=wgs72");
    // The temporary Obj would free an object returned by mistake. The error struct is not cleared
    // beforehand, so the reader has to fill in both the code and the name checked below. The name
    // is compared letter by letter with the text the library stores.
    EXPECT_FALSE(Obj(qo_proj4_str_to_datum(&list, 1, &err)));
    EXPECT_EQ(err.code, 707);
    EXPECT_STREQ(err.name, "qo_ptoj4_str_to_datum");
}

TEST(Proj4Spheroid, AxesShapesAndSphereOptions)
{
    // The accepted shape cases describe one ellipsoid in several ways. With f = 0.00335281, b =
    // a(1 - f) = 6356752.3142, es = 2f - f*f = 0.00669438 and e = sqrt(es) = 0.0818192, so the
    // reader must convert each of them to the same flattening.
    const double a = 6378137.0, f = 1.0 / 298.257223563;
    // The shape keywords have refusals of their own: 711 for a, 712 for b, 713 for e, 714 for es,
    // 715 for f and 716 for rf. An axis without a shape gives 703 and a shape without an axis 702.
    // An rf of 0 is accepted as a sphere and not divided by. R_A=0 leaves the ellipsoid as it is,
    // whereas R_A=1 replaces it by a sphere.
    const struct {
        const char* text;
        int error;
        double a = 0, f = 0;
    } cases[] = {
        {"+a=6378137 +b=6378137", 0, a, 0.0},
        {"+a=6378137 +rf=0", 0, a, 0.0},
        {"+a=6378137 +b=6356752.314245179", 0, a, f},
        {"+a=6378137 +es=0.0066943799901413165", 0, a, f},
        {"+a=6378137 +e=0.08181919084262149", 0, a, f},
        {"+a=6378137 +f=0.0033528106647474805", 0, a, f},
        {"+a=6378137 +rf=298.257223563 +b=1", 0, a, (a - 1) / a},  // b comes first
        {"+a=6378137", 703},
        {"+rf=298", 702},
        {"+a=-1 +f=0", 711},
        {"+a=6378137 +b=-5", 712},
        {"+a=6378137 +e=1", 713},
        {"+a=6378137 +es=1", 714},
        {"+a=6378137 +es=1.5", 714},
        {"+a=6378137 +f=-0.1", 715},
        {"+a=6378137 +rf=-3", 716},
        {"+ellps=nonesuch", 706},
        {"+a=6378137 +rf=298.257223563 +R_A=1", 0, 6371007.181082429, 0.0},
        {"+a=6378137 +rf=298.257223563 +R_A=0", 0, a, f},
        {"+R=6371000 +R_A", 0, 6371000.0, 0.0},
    };
    for (const auto& c : cases) {
        // Type 0x800 asks for the spheroid alone, so the texts need no +proj keyword.
        Read r = read(c.text, 0x800);
        if (c.error) {
            EXPECT_FALSE(r.obj) << c.text;
            EXPECT_EQ(r.err.code, c.error) << c.text;
            continue;
        }
        ASSERT_TRUE(r.obj) << c.text << ": " << r.err.message;
        const auto* s = static_cast<const qo_spheroid*>(r.obj.get());
        // The axis is compared to a micrometre. The flattening needs more room than in the named
        // cases because it is derived: a double near 6356752 is exact to about 1e-9 m, which is
        // 1.5e-16 of the axis, and e and es pass through further arithmetic.
        EXPECT_NEAR(qo_spheroid_axis(s), c.a, 1e-6) << c.text;
        EXPECT_NEAR(qo_spheroid_flattening(s), c.f, 1e-15) << c.text;
    }
}

// The sphere options make the sphere PROJ makes: a bare flag is on, and a named ellipsoid or
// datum becomes a sphere too. PROJ's radius is read from its spherical eqc (x = R at 1 radian).
TEST(Proj4Spheroid, SphereOptionsAsProjMakesThem)
{
    PJ_CONTEXT* ctx = proj_context_create();
    for (const char* options : {"+ellps=WGS84 +R_A", "+a=6378137 +rf=298.257223563 +R_A", "+datum=NAD27 +R_A",
                                "+ellps=WGS84 +R_V", "+ellps=WGS84 +R_a", "+ellps=WGS84 +R_g", "+ellps=WGS84 +R_h",
                                "+ellps=bessel +R_lat_a=45", "+ellps=bessel +R_lat_g=-60", "+ellps=WGS84 +R_A=T"}) {
        // With lat_ts=0 the cosine factor of the equidistant cylindrical formula is 1, so x at
        // longitude 1 radian is the radius itself. Another lat_ts would scale it.
        PJ* eqc = proj_create(ctx, (std::string("+proj=eqc +lat_ts=0 ") + options).c_str());
        ASSERT_TRUE(eqc) << options;
        const double radius = proj_trans(eqc, PJ_FWD, proj_coord(1.0, 0.0, 0.0, 0.0)).xy.x;
        proj_destroy(eqc);
        // The same options are read through a whole geographic system, not as a bare spheroid, so
        // the case with +datum=NAD27 also proves that the sphere replaces the ellipsoid which the
        // datum brings.
        Read r = read((std::string("+proj=longlat ") + options).c_str(), 0x1);
        ASSERT_TRUE(r.obj) << options;
        const qo_spheroid* s = spheroid_of(r.obj.get());
        EXPECT_NEAR(qo_spheroid_axis(s), radius, 1e-6) << options;
        EXPECT_EQ(qo_spheroid_flattening(s), 0.0) << options;
    }
    // The context goes last, since the PJ objects of the loop were created in it and must be
    // destroyed before it.
    proj_context_destroy(ctx);
}

TEST(Proj4Geographic, PrimeMeridiansAndLinearUnits)
{
    // The type column picks the reader. Values may be expressions: 2d20'14.025"E is 2 + 20/60 +
    // 14.025/3600 = 2.3372291667, and 1200/3937 is a quotient of 0.3048006096. A known value gets
    // its library name, so 0.3048 becomes Foot, while 0.5 stays unnamed_linunit. Empty text gives
    // Greenwich or Meter, but an empty, zero or undefined factor is refused with 710.
    const struct {
        const char* text;
        int type, error;
        const char* name = "";
        double value = 0;
    } cases[] = {
        {"+pm=-3.5", 0x400, 0, "unnamed_primem", -3.5},
        {"+pm=0", 0x400, 0, "Greenwich", 0.0},
        {"", 0x400, 0, "Greenwich", 0.0},
        {"+pm=rome", 0x400, 0, "rome", 12.452333333333332},
        {"+pm=2d20'14.025\"E", 0x400, 0, "unnamed_primem", 2.3372291666666667},
        {"+pm=200", 0x400, 301},
        {"+to_meter=0.3048", 0x100, 0, "Foot", 0.3048},
        {"+to_meter=0.5", 0x100, 0, "unnamed_linunit", 0.5},
        {"+to_meter=1200/3937", 0x100, 0, "Foot_US", 1200.0 / 3937.0},
        {"+units=us-ft", 0x100, 0, "Foot_US", 0.304800609601219},
        {"+units=ind-ch", 0x100, 0, "ind-ch", 20.11669506},
        {"", 0x100, 0, "Meter", 1.0},
        {"+to_meter=0", 0x100, 710},
        {"+to_meter=1/0", 0x100, 710},
        {"+to_meter=", 0x100, 710},
        {"+units=furlong", 0x100, 709},
        {"+proj=anything", 0x200, 0, "Degree", kDeg},
    };
    for (const auto& c : cases) {
        Read r = read(c.text, c.type);
        if (c.error) {
            EXPECT_FALSE(r.obj) << c.text;
            EXPECT_EQ(r.err.code, c.error) << c.text;
            continue;
        }
        ASSERT_TRUE(r.obj) << c.text << ": " << r.err.message;
        EXPECT_EQ(name_of(r.obj.get()), c.name) << c.text;
        // Linear and angular units share one factor accessor, so just the prime meridian needs a
        // branch. EXPECT_DOUBLE_EQ tolerates a few last-place steps, which the quotients and the
        // degree-minute-second sums need.
        const double v = c.type == 0x400 ? qo_primem_longitude(static_cast<qo_primem*>(r.obj.get()))
                                         : qo_unit_factor(static_cast<qo_unit*>(r.obj.get()));
        EXPECT_DOUBLE_EQ(v, c.value) << c.text;
    }
}

TEST(Proj4Geographic, WritesNamesWhereTheTablesHoldTheObjectsOwnValues)
{
    // Rows hold raw pointers that the loop takes over one by one. The expected texts show that
    // values decide: a meridian called My_Meridian at 2.337229166666667 is written as paris, and
    // 2.33722917, some 3e-9 degrees away, still counts as Paris. Option 0x80 suppresses names and
    // writes numbers. A sphere written by its axes gets +b equal to +a, as it has no finite
    // inverse flattening.
    const struct {
        qo_geogcs* g;
        int options;
        const char* want;
    } cases[] = {
        {wgs84(), 0, "+proj=lonlat +datum=WGS84 +no_defs"},
        {wgs84(), 0x80, "+proj=lonlat +a=6378137.0 +rf=298.257223563 +pm=0dE +no_defs"},
        {gcs("D_Mine", "My_Ellipsoid", 6378137.0, 298.257222101), 0, "+proj=lonlat +ellps=GRS80 +no_defs"},
        {gcs("D_Mine", "Clarke_1866", 6378206.4, 294.9786982138982), 0, "+proj=lonlat +ellps=clrk66 +no_defs"},
        // A datum of a table name on another ellipsoid is written by its ellipsoid.
        {gcs("D_North_American_1927", "Other", 6378206.4, 295.0), 0, "+proj=lonlat +a=6378206.4 +rf=295.0 +no_defs"},
        // The library's Clarke 1880 is not PROJ's clrk80, nor its Sphere PROJ's sphere.
        {gcs("D_Mine", "Clarke_1880", 6378249.144808011, 293.465), 0,
         "+proj=lonlat +a=6378249.144808011 +rf=293.465 +no_defs"},
        {gcs("D_Mine", "Sphere", 6371000.0, 0.0), 0, "+proj=lonlat +a=6371000.0 +b=6371000.0 +no_defs"},
        {gcs("D_Mine", "Sphere", 6370997.0, 0.0), 0, "+proj=lonlat +ellps=sphere +no_defs"},
        {gcs("D_Mine", "Globe", 6370997.0, 0.0), 0, "+proj=lonlat +ellps=sphere +no_defs"},
        {gcs("D_WGS_1984", "WGS_1984", 6378137.0, 298.257223563, "Paris", 2.337229166666667), 0,
         "+proj=lonlat +datum=WGS84 +pm=paris +no_defs"},
        {gcs("D_WGS_1984", "WGS_1984", 6378137.0, 298.257223563, "Paris", 2.33722917), 0,
         "+proj=lonlat +datum=WGS84 +pm=paris +no_defs"},
        {gcs("D_WGS_1984", "WGS_1984", 6378137.0, 298.257223563, "My_Meridian", 2.337229166666667), 0,
         "+proj=lonlat +datum=WGS84 +pm=paris +no_defs"},
        {gcs("D_WGS_1984", "WGS_1984", 6378137.0, 298.257223563, "My_Meridian", 2.5), 0,
         "+proj=lonlat +datum=WGS84 +pm=2d30'E +no_defs"},
        // EPSG's Madrid lies 2 seconds from PROJ's: written by its angle.
        {gcs("D_WGS_1984", "WGS_1984", 6378137.0, 298.257223563, "Madrid", -3.687375), 0,
         "+proj=lonlat +datum=WGS84 +pm=3d41'14.55\"W +no_defs"},
    };
    for (const auto& c : cases) {
        // Ownership passes from the table to this Obj, so each system is freed after its own
        // comparison and a row must not share its pointer with another.
        Obj g(c.g);
        EXPECT_EQ(write(g.get(), c.options), c.want);
    }
}

TEST(Proj4Geographic, UnitsAndAnswersOfTheEntryPoint)
{
    // An empty expected text is a success with nothing to say: the metre is the default unit and
    // the angular unit is not written. Neither gets +no_defs, which follows only when something
    // precedes it. Foot_Clarke matches no factor in PROJ's table and is written as a number.
    const struct {
        qo_unit* unit;
        const char* want;
    } cases[] = {
        {qo_linunit_new("Meter", 1.0), ""},
        {qo_linunit_new("Foot_US", 1200.0 / 3937.0), "+units=us-ft +no_defs"},
        {qo_linunit_new("Any", 0.3048), "+units=ft +no_defs"},
        {qo_linunit_new("Foot_Clarke", 0.3047972654), "+to_meter=0.3047972654 +no_defs"},
        {qo_angunit_new("Grad", 0.015707963267948967), ""},
    };
    for (const auto& c : cases) {
        Obj u(c.unit);
        EXPECT_EQ(write(u.get()), c.want);
    }
    Obj feet(qo_linunit_new("Foot_US", 1200.0 / 3937.0));
    // Option 0x80 writes the factor even though the unit has a PROJ name: 1200/3937 prints as
    // 0.3048006096012192.
    EXPECT_EQ(write(feet.get(), 0x80), "+to_meter=0.3048006096012192 +no_defs");
    // Sizes: 0 when the text and its terminator fit, else the size needed (nothing written of a
    // part that does not fit).
    char buf[32];
    // "+units=us-ft" has 12 characters and needs 13 with its terminator. Size 12 is therefore one
    // short: the answer is 13 and the buffer holds an empty string, not a cut one.
    const struct {
        int size, answer;
        const char* text;
    } sizes[] = {{10, 13, ""}, {12, 13, ""}, {13, 0, "+units=us-ft"}};
    for (const auto& s : sizes) {
        // Filling the buffer with x removes the text of the previous round, so the empty string
        // expected after a short size proves that the writer itself placed a terminator at the
        // start.
        std::memset(buf, 'x', sizeof buf);
        EXPECT_EQ(qo_proj4_str_from_linunit(feet.get(), 0, s.size, buf), s.answer) << s.size;
        EXPECT_STREQ(buf, s.text);
    }
    // The whole-object writer adds " +no_defs", 9 more characters than the unit writer alone
    // gives, so 12 + 9 + 1 makes 22. Sizes 21 and 22 test both sides of that limit.
    EXPECT_EQ(qo_proj4_object_to_str(feet.get(), nullptr, 0, 21, buf), 22);
    EXPECT_EQ(qo_proj4_object_to_str(feet.get(), nullptr, 0, 22, buf), 0);
    EXPECT_STREQ(buf, "+units=us-ft +no_defs");
    // A lone parameter has no PROJ.4 text. The answer -1 for it and for null cannot be confused
    // with 0 for success or with a positive size needed.
    Obj p(qo_parameter_new("False_Easting", 1.0));
    EXPECT_EQ(qo_proj4_object_to_str(p.get(), nullptr, 0, 32, buf), -1);
    EXPECT_EQ(qo_proj4_object_to_str(nullptr, nullptr, 0, 32, buf), -1);
}

// ---- Projected systems ------------------------------------------------------------------------

TEST(Proj4Projected, ReadsMembersAndReportsWhatIsMissing)
{
    // Fixes how the common keywords map to parameters: lon_0 to CM, lat_0 to LO, lat_1 and lat_2
    // to SP1 and SP2, x_0 and y_0 to FE and FN. Exact comparison works because the unit is the
    // metre and no value is converted.
    Read r = read("+proj=aea +lat_1=29.5 +lat_2=45.5 +lat_0=23 +lon_0=-96 +x_0=0 +y_0=0 +ellps=GRS80 +units=m", 0x2);
    ASSERT_TRUE(r.obj) << r.err.message;
    EXPECT_EQ(name_of(r.obj.get()), "unnamed_projcs");
    EXPECT_EQ(projection_of(r.obj.get()), 43007);
    EXPECT_EQ(parm(r.obj.get(), CM), -96.0);
    EXPECT_EQ(parm(r.obj.get(), LO), 23.0);
    EXPECT_EQ(parm(r.obj.get(), SP1), 29.5);
    EXPECT_EQ(parm(r.obj.get(), SP2), 45.5);
    EXPECT_EQ(parm(r.obj.get(), FE), 0.0);
    EXPECT_EQ(parm(r.obj.get(), FN), 0.0);
    const auto* p = static_cast<qo_projcs*>(r.obj.get());
    EXPECT_EQ(name_of(spheroid_of(qo_projcs_geogcs(p))), "GRS_1980");
    EXPECT_EQ(name_of(qo_projcs_unit(p)), "Meter");
    EXPECT_EQ(qo_object_status(r.obj.get()), QO_STATUS_STRING);

    // A refused string keeps the report of its first missing keyword, though later keywords
    // are stored.
    r = read("+proj=aea +lat_1=29.5 +lon_0=-96 +ellps=GRS80", 0x2);
    EXPECT_FALSE(r.obj);
    EXPECT_EQ(r.err.code, 704);
    // The message is the bare keyword. Both lat_0 and lat_2 are absent from the text, and lat_0 is
    // the one reported, so a change in the order in which the reader looks keywords up would show
    // here.
    EXPECT_STREQ(r.err.message, "lat_0");

    r = read("+proj=tmerc +lat_0=0 +lon_0=9 +x_0=500000 +ellps=GRS80 +units=us-ft +title=Feet", 0x2);
    ASSERT_TRUE(r.obj);
    // In the text x_0 is in metres whatever +units says, whereas the system stores it in its own
    // unit: 500000 m become about 1640416.67 US feet.
    EXPECT_DOUBLE_EQ(parm(r.obj.get(), FE), 500000 / 0.304800609601219);
    // The title names the outermost object. Here that is the projected system, so its geographic
    // system stays unnamed, while in a longlat text the title goes to the geographic system.
    EXPECT_EQ(name_of(r.obj.get()), "Feet");
    EXPECT_EQ(name_of(qo_projcs_geogcs(static_cast<qo_projcs*>(r.obj.get()))), "unnamed_geogcs");

    // An unknown projection gives 708, and so does longlat, because type 0x2 asks for a projected
    // system. A value that is not wholly a number gives 423, including 1km with its trailing
    // letters.
    const struct {
        const char* text;
        int error;
    } errors[] = {
        {"+proj=foo +ellps=GRS80", 708},
        {"+ellps=GRS80", 701},
        // The reader's 423 for lon_0 stays, though lat_0 is stored after it.
        {"+proj=tmerc +lat_0=0 +lon_0=abc +ellps=GRS80", 423},
        {"+proj=tmerc +lat_0=0 +lon_0=9 +k=abc +ellps=GRS80", 423},
        {"+proj=tmerc +lat_0=0 +lon_0=9 +x_0=1km +ellps=GRS80", 423},
        {"+proj=longlat +ellps=GRS80", 708},
    };
    for (const auto& e : errors) {
        r = read(e.text, 0x2);
        EXPECT_FALSE(r.obj) << e.text;
        EXPECT_EQ(r.err.code, e.error) << e.text;
    }
    // PROJ's eqc, gnom and qua_aut are spherical: read as the spherical projections.
    const struct {
        const char* text;
        int code;
    } spherical[] = {{"+proj=eqc +lon_0=0 +lat_ts=30 +ellps=WGS84", 43002},
                     {"+proj=gnom +lon_0=0 +lat_0=90 +ellps=WGS84", 43047},
                     {"+proj=qua_aut +lon_0=0 +ellps=WGS84", 43022}};
    for (const auto& s : spherical) {
        r = read(s.text, 0x2);
        ASSERT_TRUE(r.obj) << s.text;
        EXPECT_EQ(projection_of(r.obj.get()), s.code);
    }
}

TEST(Proj4Projected, WritesThePrologAndAuxiliarySpheres)
{
    // Both false origins are given as 0 and so are written as +x_0=0.0 and +y_0=0.0. Angles come
    // out in degrees and minutes, 29.5 as 29d30'N. The datum D_Mine has no PROJ name, which leaves
    // the ellipsoid to be named.
    Obj albers = pcs(43007, {{CM, -96}, {LO, 23}, {SP1, 29.5}, {SP2, 45.5}, {FE, 0}, {FN, 0}},
                     gcs("D_Mine", "GRS_1980", 6378137.0, 298.257222101));
    EXPECT_EQ(write(albers.get()),
              "+proj=aea +ellps=GRS80 +x_0=0.0 +y_0=0.0 +lon_0=96dW +lat_0=23dN +lat_1=29d30'N +lat_2=45d30'N "
              "+no_defs");
    // Angles of a system in grads are written in degrees; the false origin in metres.
    Obj grads = pcs(43006, {{CM, 10}, {LO, 50}, {SF, 0.9999}, {FE, 1000}},
                    gcs("D_WGS_1984", "WGS_1984", 6378137.0, 298.257223563, "Greenwich", 0.0, M_PI / 200, "Grad"),
                    0.3048, "Foot");
    // Traced: 10 grads are 9 degrees, 50 grads are 45 degrees, and 1000 feet times 0.3048 are
    // 304.8 m. No +y_0 appears because FN was not given.
    EXPECT_EQ(write(grads.get()),
              "+proj=tmerc +datum=WGS84 +units=ft +x_0=304.8 +lon_0=9dE +lat_0=45dN +k_0=0.9999 +no_defs");

    // The AUXS value selects the sphere's radius: 0 takes the major axis, 1 the minor axis and 2
    // the radius of the sphere of equal area. The last is about 0.16 mm less than the R_A radius
    // in the spheroid test, so the two expected numbers are not interchangeable.
    const struct {
        double type;
        const char* want;
    } aux[] = {
        {0, "+proj=merc +a=6378137.0 +b=6378137.0 +x_0=0.0 +y_0=0.0 +lon_0=0dE +lat_ts=0dN +no_defs"},
        {1, "+proj=merc +a=6356752.314245179 +b=6356752.314245179 +x_0=0.0 +y_0=0.0 +lon_0=0dE +lat_ts=0dN +no_defs"},
        {2, "+proj=merc +a=6371007.180918476 +b=6371007.180918476 +x_0=0.0 +y_0=0.0 +lon_0=0dE +lat_ts=0dN +no_defs"},
        // No PROJ.4 sphere: without its geographic part the string would mean another ellipsoid.
        {3, "<-1>"},
    };
    for (const auto& a : aux) {
        Obj m = pcs(43104, {{CM, 0}, {SP1, 0}, {FE, 0}, {FN, 0}, {AUXS, a.type}});
        EXPECT_EQ(write(m.get()), a.want) << a.type;
    }
    Obj ellipsoidal = pcs(43061, {{CM, 0}, {SP1, 0}});
    // The buffer starts with an x, so the empty string below shows that a refused projection also
    // clears the output.
    char buf[64] = "x";
    EXPECT_EQ(qo_proj4_object_to_str(ellipsoidal.get(), nullptr, 0, sizeof buf, buf), -1);
    EXPECT_STREQ(buf, "");
}

// Members with rules of their own, read.
TEST(Proj4Special, ReadsZonesVariantsAndImpliedParameters)
{
    // The want column lists just the parameters a row is about; others are not checked, and an
    // empty list tests the projection code alone. For UTM the central meridian is 6 * zone - 183:
    // zone 32 gives 9. Zones out of range are brought to the nearest end, so 0 gives -177 as zone
    // 1 does, and 75 gives 177 as zone 60 does. +south sets FN to 10000000.
    const struct {
        const char* text;
        int code;  // 0: refused
        Parms want;
        int error = 0;
        const char* message = "";
    } cases[] = {
        {"+proj=utm +zone=32 +south +ellps=WGS84", 43081, {{CM, 9}, {FE, 500000}, {FN, 10000000}, {SF, 0.9996}, {LO, 0}}},
        {"+proj=utm +zone=0 +ellps=WGS84", 43081, {{CM, -177}, {FN, 0}}},
        {"+proj=utm +zone=75 +ellps=WGS84", 43081, {{CM, 177}}},
        {"+proj=utm +ellps=WGS84", 0, {}, 704, "zone"},
        {"+proj=ups +ellps=WGS84", 43066, {{FE, 2000000}, {FN, 2000000}, {SF, 0.994}, {LONO, 0}, {LO, 90}}},
        {"+proj=ups +south +ellps=WGS84", 43066, {{LO, -90}}},
        {"+proj=merc +lon_0=0 +k=1 +ellps=WGS84", 43069, {{CM, 0}, {SF, 1}}},
        {"+proj=merc +lon_0=0 +lat_ts=30 +ellps=WGS84", 43004, {{SP1, 30}}},
        // The projection keeps the parallel nearer the equator first.
        {"+proj=lcc +lon_0=3 +lat_1=49 +lat_2=44 +lat_0=46.5 +ellps=GRS80", 43020, {{SP1, 44}, {SP2, 49}, {LO, 46.5}}},
        {"+proj=lcc +lon_0=0 +lat_1=46.8 +k_0=0.99987742 +ellps=GRS80", 43020, {{SP1, 46.8}, {SF, 0.99987742}}},
        {"+proj=stere +lat_0=90 +lat_ts=71 +lon_0=-45 +k_0=1 +ellps=WGS84", 43050, {{SP1, 71}, {CM, -45}}},
        {"+proj=stere +lat_0=-90 +lat_ts=-71 +ellps=WGS84", 43051, {{SP1, -71}, {CM, 0}}},
        {"+proj=stere +lat_0=90 +lon_0=0 +k_0=0.994 +ellps=WGS84", 43026, {{LO, 90}, {SF, 0.994}}},
        {"+proj=stere +lat_0=45 +lon_0=10 +k=0.5 +k_0=0.9 +ellps=WGS84", 43026, {{SF, 0.9}, {LO, 45}, {CM, 10}}},
        {"+proj=omerc +lat_0=4 +lonc=115 +alpha=53.31 +k=0.99984 +no_uoff +ellps=evrstSS", 43036,
         {{LATC, 4}, {LONC, 115}, {AZ, 53.31}, {SF, 0.99984}}},
        {"+proj=omerc +lat_0=4 +lonc=115 +alpha=53.31 +gamma=53.13 +k=0.99984 +no_uoff +ellps=evrstSS", 43053,
         {{ROT, 53.13}}},
        {"+proj=omerc +lat_0=46 +lonc=10 +alpha=30 +ellps=WGS84", 43037, {{AZ, 30}}},
        {"+proj=omerc +lat_0=46 +lonc=10 +alpha=30 +gamma=20 +ellps=WGS84", 43054, {{ROT, 20}}},
        {"+proj=omerc +lat_0=40 +lat_1=35 +lon_1=-110 +lat_2=45 +lon_2=-100 +ellps=WGS84", 43035,
         {{LAT1, 35}, {LON1, -110}, {LAT2, 45}, {LON2, -100}, {LATC, 40}}},
        {"+proj=omerc +lat_0=40 +lat_1=35 +lon_1=-110 +lat_2=45 +lon_2=-100 +no_off +ellps=WGS84", 43025, {}},
        {"+proj=omerc +lat_0=4 +lat_1=1 +lat_2=2 +ellps=WGS84", 0, {}, 704, "lon_1"},
        {"+proj=omerc +lat_0=4 +lonc=115 +ellps=WGS84", 0, {}, 704, "alpha"},
        {"+proj=omerc +lonc=115 +alpha=10 +ellps=WGS84", 0, {}, 704, "lat_0"},
        {"+proj=somerc +lat_0=46.95 +lon_0=7.44 +ellps=bessel", 43037, {{AZ, 90}, {LATC, 46.95}, {LONC, 7.44}}},
        // PROJ's Krovak: east and north by default, west and south with +czech, +axis picks.
        {"+proj=krovak +ellps=bessel", 43039,
         {{SF, 0.9999}, {LATC, 49.5}, {LONC, 24.833333333333332}, {XS, -1}, {YS, 1}, {ROT, 90}, {AZ, 30.28813975277778},
          {100027, 78.5}}},
        {"+proj=krovak +czech +ellps=bessel", 43039, {{XS, 1}, {YS, -1}, {ROT, 90}}},
        {"+proj=krovak +axis=swu +ellps=bessel +lon_0=42.5 +pm=ferro", 43039, {{XS, 1}, {YS, 1}, {ROT, 0}, {LONC, 42.5}}},
        {"+proj=krovak +axis=nwu +ellps=bessel", 43039, {{XS, -1}, {YS, 1}, {ROT, 0}}},
        {"+proj=krovak +lat_0=bad +k=0.5 +ellps=bessel", 43039, {{LATC, 49.5}, {SF, 0.5}}},
        {"+proj=nzmg +x_0=0 +y_0=0", 43040, {{FE, 2510000}, {FN, 6023150}, {LONO, 173}, {LO, -41}}},
        // The library's option 1 scans as PROJ's default sweep y.
        {"+proj=geos +h=35785831 +sweep=x +ellps=WGS84", 43084, {{OPT, 0}, {LONC, 0}, {H, 35785831}}},
        {"+proj=geos +h=35785831 +lon_0=-75 +ellps=WGS84", 43084, {{OPT, 1}, {LONC, -75}}},
        {"+proj=geos +lon_0=-75 +ellps=WGS84", 0, {}, 704, "h"},
        {"+proj=igh +lon_0=0 +ellps=WGS84", 43059, {{OPT, 1}, {CM, 0}}},
        {"+proj=goode +lon_0=0 +ellps=WGS84", 43059, {{OPT, 0}}},
        {"+proj=qsc +lon_0=0 +ellps=WGS84", 43055, {{OPT, 0}}},
    };
    for (const auto& c : cases) {
        Read r = read(c.text, 0x2);
        if (c.code == 0) {
            EXPECT_FALSE(r.obj) << c.text;
            EXPECT_EQ(r.err.code, c.error) << c.text;
            EXPECT_STREQ(r.err.message, c.message) << c.text;
            continue;
        }
        ASSERT_TRUE(r.obj) << c.text << ": " << r.err.code << " " << r.err.message;
        // An accepted string may leave a report below error level, so the level is tested here and
        // not the code.
        EXPECT_LT(r.err.level, QO_ERR_LEVEL_ERROR) << c.text;
        // Keywords choose the variant. Polar stere with lat_ts becomes 43050 or 43051 by the sign
        // of lat_0, without lat_ts 43026. Azimuth omerc is 43037, or 43036 with no_uoff; adding
        // gamma makes these 43054 and 43053. Two points give 43035, or 43025 with no_off.
        EXPECT_EQ(projection_of(r.obj.get()), c.code) << c.text;
        // A parameter that was never stored comes back as NAN and fails here. Several rows test
        // precedence or defaults: k_0=0.9 wins over k=0.5 when both are present, and an unreadable
        // lat_0 in a Krovak text falls back to 49.5 where tmerc would refuse an unreadable lon_0.
        for (const auto& [code, v] : c.want)
            EXPECT_DOUBLE_EQ(parm(r.obj.get(), code), v) << c.text << " " << code;
    }
    // The text names neither datum nor ellipsoid. This projection supplies its own, and likewise
    // its false origin: the x_0=0 and y_0=0 given here do not replace 2510000 and 6023150.
    Read nz = read("+proj=nzmg +x_0=0 +y_0=0", 0x2);
    ASSERT_TRUE(nz.obj);
    EXPECT_EQ(name_of(qo_geogcs_datum(qo_projcs_geogcs(static_cast<qo_projcs*>(nz.obj.get())))), "D_New_Zealand_1949");
}

// Members with rules of their own, written.
TEST(Proj4Special, WritesZonesVariantsAndAxes)
{
    // Serves one row only, since pcs() passes ownership to the projected system. The later row
    // with option 0x80 builds an equal system of its own for that reason.
    qo_geogcs* nzgd49 = gcs("D_New_Zealand_1949", "International_1924", 6378388.0, 297.0);
    // UTM is recognised by values, not by projection code: scale 0.9996, FE 500000, FN 0 or
    // 10000000, LO 0 and a meridian at a zone's centre. CM 9 gives (9 + 183) / 6 = 32, a whole
    // zone; CM 10 does not, so that row is written as tmerc, as is a 43081 system with FE 400000.
    const struct {
        Obj system;
        int options;
        const char* want;
    } cases[] = {
        {pcs(43006, {{FE, 500000}, {FN, 0}, {SF, 0.9996}, {LO, 0}, {CM, 9}}), 0,
         "+proj=utm +datum=WGS84 +zone=32 +no_defs"},
        {pcs(43006, {{FE, 500000}, {FN, 10000000}, {SF, 0.9996}, {LO, 0}, {CM, 9}}), 0,
         "+proj=utm +datum=WGS84 +zone=32 +south +no_defs"},
        {pcs(43006, {{FE, 500000}, {FN, 0}, {SF, 0.9996}, {LO, 0}, {CM, 10}}), 0,
         "+proj=tmerc +datum=WGS84 +x_0=500000.0 +y_0=0.0 +lon_0=10dE +lat_0=0dN +k_0=0.9996 +no_defs"},
        {pcs(43005, {{FE, 500000}, {FN, 0}, {SF, 0.9996}, {LO, 0}, {CM, -177}}), 0,
         "+proj=utm +datum=WGS84 +zone=1 +no_defs"},
        // A zone's false origin is in metres: 500000 US feet is no UTM zone.
        {pcs(43006, {{FE, 500000}, {FN, 0}, {SF, 0.9996}, {LO, 0}, {CM, 9}}, wgs84(), 1200.0 / 3937.0, "Foot_US"), 0,
         "+proj=tmerc +datum=WGS84 +units=us-ft +x_0=152400.3048006096 +y_0=0.0 +lon_0=9dE +lat_0=0dN +k_0=0.9996 "
         "+no_defs"},
        {pcs(43081, {{FE, 400000}, {FN, 0}, {SF, 0.9996}, {LO, 0}, {CM, 9}}), 0,
         "+proj=tmerc +datum=WGS84 +x_0=400000.0 +y_0=0.0 +lon_0=9dE +lat_0=0dN +k_0=0.9996 +no_defs"},
        {pcs(43066, {{FE, 2000000}, {FN, 2000000}, {SF, 0.994}, {LONO, 0}, {LO, -90}}), 0,
         "+proj=ups +datum=WGS84 +south +no_defs"},
        // EPSG's Alaska polar stereographic is of the same method, centred elsewhere.
        {pcs(43066, {{FE, 2000000}, {FN, 2000000}, {SF, 0.994}, {LONO, -150}, {LO, 90}}), 0,
         "+proj=stere +datum=WGS84 +x_0=2000000.0 +y_0=2000000.0 +lon_0=150dW +lat_0=90dN +k_0=0.994 +no_defs"},
        {pcs(43004, {{CM, 0}, {SP1, 30}}), 0, "+proj=merc +datum=WGS84 +lon_0=0dE +lat_ts=30dN +no_defs"},
        {pcs(43069, {{CM, 10}, {SF, 0.99}}), 0, "+proj=merc +datum=WGS84 +lon_0=10dE +k_0=0.99 +no_defs"},
        {pcs(43020, {{CM, 0}, {LO, 46.8}, {SF, 0.99987742}}), 0,
         "+proj=lcc +datum=WGS84 +lon_0=0dE +lat_0=46d48'N +lat_1=46d48'N +k_0=0.99987742 +no_defs"},
        {pcs(43020, {{CM, 3}, {LO, 46.5}, {SP1, 49}, {SP2, 44}}), 0,
         "+proj=lcc +datum=WGS84 +lon_0=3dE +lat_0=46d30'N +lat_1=44dN +lat_2=49dN +no_defs"},
        {pcs(43050, {{CM, -45}, {SP1, 71}}), 0,
         "+proj=stere +datum=WGS84 +lon_0=45dW +lat_0=90dN +lat_ts=71dN +k_0=1.0 +no_defs"},
        {pcs(43051, {{CM, 0}, {SP1, -71}}), 0,
         "+proj=stere +datum=WGS84 +lon_0=0dE +lat_0=90dS +lat_ts=71dS +k_0=1.0 +no_defs"},
        {pcs(43026, {{CM, 10}, {LO, 45}, {SF, 0.9999}}), 0,
         "+proj=stere +datum=WGS84 +lon_0=10dE +lat_0=45dN +k_0=0.9999 +no_defs"},
        {pcs(43036, {{LATC, 4}, {LONC, 115}, {AZ, 53.31}, {SF, 0.99984}}), 0,
         "+proj=omerc +datum=WGS84 +k_0=0.99984 +lonc=115dE +lat_0=4dN +alpha=53.31 +no_uoff +no_defs"},
        {pcs(43053, {{LATC, 4}, {LONC, 115}, {AZ, 53.31}, {ROT, 53.13}, {SF, 0.99984}}), 0,
         "+proj=omerc +datum=WGS84 +k_0=0.99984 +lonc=115dE +lat_0=4dN +alpha=53.31 +gamma=53.13 +no_uoff +no_defs"},
        {pcs(43035, {{LATC, 40}, {LAT1, 35}, {LON1, -110}, {LAT2, 45}, {LON2, -100}, {SF, 1}}), 0,
         "+proj=omerc +datum=WGS84 +k_0=1.0 +lat_0=40dN +lat_1=35dN +lat_2=45dN +lon_1=110dW +lon_2=100dW +no_defs"},
        // PROJ's somerc has no azimuth: only a system of azimuth 90 is written as one.
        {pcs(43037, {{LATC, 46.95}, {LONC, 7.44}, {AZ, 90}, {SF, 1}}), 0,
         "+proj=somerc +datum=WGS84 +lon_0=7d26'24.0\"E +lat_0=46d57'N +alpha=90.0 +k_0=1.0 +no_defs"},
        {pcs(43037, {{LATC, 46}, {LONC, 10}, {AZ, 30}, {SF, 1}}), 0,
         "+proj=omerc +datum=WGS84 +k_0=1.0 +lonc=10dE +lat_0=46dN +alpha=30.0 +no_defs"},
        {pcs(43039, {{LATC, 49.5}, {LONC, 24.833333333333332}, {SF, 0.9999}, {AZ, 30.28813975277778}, {100027, 78.5},
                     {XS, -1}, {YS, 1}, {ROT, 90}}),
         0, "+proj=krovak +datum=WGS84 +lon_0=24d50'E +lat_0=49d30'N +k_0=0.9999 +no_defs"},
        {pcs(43039, {{LATC, 49.5}, {LONC, 24.833333333333332}, {SF, 0.9999}, {AZ, 30.28813975277778}, {100027, 78.5},
                     {XS, 1}, {YS, 1}, {ROT, 0}}),
         0, "+proj=krovak +datum=WGS84 +lon_0=24d50'E +lat_0=49d30'N +k_0=0.9999 +axis=swu +no_defs"},
        {pcs(43039, {{LATC, 49.5}, {LONC, 24.833333333333332}, {SF, 0.9999}, {AZ, 30.28813975277778}, {100027, 78.5},
                     {XS, 1}, {YS, 1}, {ROT, 45}}),
         0, "<-1>"},
        {pcs(43040, {{LONO, 173}, {LO, -41}, {FE, 2510000}, {FN, 6023150}}, nzgd49), 0,
         "+proj=nzmg +datum=nzgd49 +no_defs"},
        {pcs(43040, {{LONO, 173}, {LO, -41}, {FE, 2510000}, {FN, 6023150}},
             gcs("D_New_Zealand_1949", "International_1924", 6378388.0, 297.0)),
         0x80, "+proj=nzmg +a=6378388.0 +rf=297.0 +pm=0dE +to_meter=1.0 +x_0=2510000.0 +y_0=6023150.0 +lon_0=173dE +lat_0=41dS +no_defs"},
        {pcs(43084, {{LONC, -75}, {H, 35785831}, {OPT, 1}}), 0,
         "+proj=geos +datum=WGS84 +h=35785831.0 +lon_0=75dW +sweep=y +no_defs"},
        {pcs(43084, {{LONC, 0}, {H, 35785831}, {OPT, 0}}), 0,
         "+proj=geos +datum=WGS84 +h=35785831.0 +lon_0=0dE +sweep=x +no_defs"},
        {pcs(43059, {{CM, 0}, {OPT, 1}}), 0, "+proj=igh +datum=WGS84 +lon_0=0dE +no_defs"},
        {pcs(43059, {{CM, 0}, {OPT, 0}}), 0, "+proj=goode +datum=WGS84 +lon_0=0dE +no_defs"},
        {pcs(43038, {{CM, 5}, {LO, 52}}), 0, "+proj=sterea +datum=WGS84 +lon_0=5dE +lat_0=52dN +k_0=1.0 +no_defs"},
    };
    // The rows own their systems through Obj, which cannot be copied, so the loop has to bind by
    // reference.
    for (const auto& c : cases) {
        ASSERT_TRUE(c.system);
        // Krovak shows the three outcomes for axes: XS -1, YS 1, ROT 90 is PROJ's default and
        // needs no keyword, XS 1, YS 1, ROT 0 becomes +axis=swu, and ROT 45 fits no axis order and
        // answers -1. Some projections write +k_0=1.0 though the row gives no SF, as 43038 and
        // 43050 do.
        EXPECT_EQ(write(c.system.get(), c.options), c.want);
    }
}

// ---- Datum shifts -----------------------------------------------------------------------------

TEST(Proj4Transformations, ReadsShiftsToWgs84)
{
    // Method 0 with error 0 means that the text is valid but holds no shift, which is not the same
    // as a refusal by 717 or 718. Three numbers give method 9603 and seven give 9606; other counts
    // are refused. Three zeros shift nothing and make no transformation, but a seventh value of 1
    // is enough to make one. When both keywords are present, towgs84 is taken before nadgrids.
    const struct {
        const char* text;
        int method;  // 0: no transformation
        std::vector<double> values;
        const char* grid = "";
        int error = 0;
    } cases[] = {
        {"+proj=longlat +ellps=intl +towgs84=-87,-98,-121", 9603, {-87, -98, -121}},
        {"+proj=longlat +ellps=airy +towgs84=446.448,-125.157,542.06,0.15,0.247,0.842,-20.489", 9606,
         {446.448, -125.157, 542.06, 0.15, 0.247, 0.842, -20.489}},
        {"+proj=longlat +ellps=intl +towgs84=0,0,0,0,0,0,1", 9606, {0, 0, 0, 0, 0, 0, 1}},
        {"+proj=longlat +ellps=intl +towgs84=1,2", 0, {}, "", 717},
        {"+proj=longlat +ellps=intl +towgs84=1,2,3,4", 0, {}, "", 717},
        {"+proj=longlat +ellps=intl +towgs84=0,0,0", 0, {}},
        {"+proj=longlat +ellps=intl", 0, {}},
        {"+proj=longlat +ellps=intl +towgs84=5,6,7 +nadgrids=conus", 9603, {5, 6, 7}},
        {"+proj=longlat +ellps=clrk66 +nadgrids=@conus,@alaska", 9613, {}, "Dataset_conus"},
        {"+proj=longlat +ellps=clrk66 +nadgrids=WO", 109613, {}, "Dataset_wohpgn"},
        {"+proj=longlat +ellps=clrk66 +nadgrids=ntv2_0.gsb", 9615, {}, "Dataset_ntv2_0.gsb"},
        {"+proj=longlat +ellps=clrk66 +nadgrids=grid.tif", 0, {}, "", 718},
        {"+proj=longlat +ellps=clrk66 +nadgrids=@null", 0, {}},
        // Grid names are bare file names.
        {"+proj=longlat +ellps=clrk66 +nadgrids=../../etc/x.gsb", 0, {}, "", 718},
        {"+proj=longlat +ellps=clrk66 +nadgrids=/tmp/x.gsb", 0, {}, "", 718},
        {"+proj=longlat +ellps=clrk66 +nadgrids=", 0, {}, "", 718},
        // The datum's shift reaches the token list only while the system is read.
        {"+proj=longlat +datum=NAD27", 0, {}},
        {"+proj=tmerc +lat_0=0 +lon_0=9 +ellps=GRS80 +towgs84=1,2,3", 9603, {1, 2, 3}},
    };
    for (const auto& c : cases) {
        Read r = read(c.text, 0x80);
        // The code is compared even when 0 is expected, so a silent absence and a reported refusal
        // cannot pass for each other.
        if (c.method == 0) {
            EXPECT_FALSE(r.obj) << c.text;
            EXPECT_EQ(r.err.code, c.error) << c.text;
            continue;
        }
        ASSERT_TRUE(r.obj) << c.text << ": " << r.err.message;
        const auto* gt = static_cast<const qo_geogtran*>(r.obj.get());
        EXPECT_EQ(qo_object_code(qo_geogtran_method(gt)), c.method) << c.text;
        EXPECT_EQ(name_of(gt), "unnamed_geogtran");
        // The transformation runs from the system described by the text to a WGS 84 system that
        // the reader supplies itself.
        EXPECT_EQ(name_of(qo_geogtran_geogcs1(gt)), "unnamed_geogcs");
        EXPECT_EQ(name_of(qo_geogtran_geogcs2(gt)), "GCS_WGS_1984");
        EXPECT_EQ(name_of(spheroid_of(qo_geogtran_geogcs2(gt))), "WGS_1984");
        qo_parameter** parms = qo_geogtran_parameters_ptr(gt);
        // The shift values sit in the first slots in the order of +towgs84: three translations,
        // three rotations, then the scale. They are compared exactly, since reading is not meant
        // to convert them.
        for (size_t i = 0; i < c.values.size(); ++i)
            EXPECT_EQ(qo_parameter_value(parms[i]), c.values[i]) << c.text << " " << i;
        // A grid is stored as a parameter in slot 15, with the file carried in the parameter's
        // name behind "Dataset_". From a list such as @conus,@alaska the first grid is taken and
        // its @ dropped.
        if (*c.grid) {
            EXPECT_EQ(name_of(parms[15]), c.grid) << c.text;
        }
        EXPECT_EQ(qo_object_status(gt), QO_STATUS_STRING);
    }
}

TEST(Proj4Transformations, WritesShiftsAndGrids)
{
    // Builds a transformation straight from parameters, without the reader, so that the writer is
    // tested alone. Codes run upwards from 100040 in step with the slots, so the order of values
    // is the order of the numbers in +towgs84.
    auto transformation = [](int method, std::vector<double> values, const char* grid = nullptr) {
        qo_parameter* parms[QO_PARM_COUNT] = {};
        for (size_t i = 0; i < values.size(); ++i)
            parms[i] = qo_parmlist_parameter_from_code_value(100040 + static_cast<int>(i), nullptr, values[i]);
        // Uses the same slot and the same name form in which the reader stores a grid. The value
        // 0.0 is a placeholder, since the name carries the information.
        if (grid)
            parms[15] = qo_parameter_new(grid, 0.0);
        return Obj(qo_geogtran_new("T", wgs84(), wgs84(), qo_methlist_method_from_code(method, nullptr), parms));
    };
    // Methods 9606 and 9607 differ in the sense of their rotations, and +towgs84 follows 9606. The
    // same seven numbers under 9607 are therefore written with the three rotations negated, 0.15
    // as -0.15, while translations and scale keep their signs. An NTv2 grid name gets .gsb when it
    // lacks it and not a second time. Method 9604 has no PROJ.4 form and yields empty text, not an
    // error.
    const struct {
        Obj gt;
        const char* want;
    } cases[] = {
        {transformation(9603, {-87, -98, -121}), "+towgs84=-87.0,-98.0,-121.0 +no_defs"},
        {transformation(9606, {446.448, -125.157, 542.06, 0.15, 0.247, 0.842, -20.489}),
         "+towgs84=446.448,-125.157,542.06,0.15,0.247,0.842,-20.489 +no_defs"},
        {transformation(9607, {446.448, -125.157, 542.06, 0.15, 0.247, 0.842, -20.489}),
         "+towgs84=446.448,-125.157,542.06,-0.15,-0.247,-0.842,-20.489 +no_defs"},
        {transformation(9613, {}, "Dataset_conus"), "+nadgrids=conus +no_defs"},
        {transformation(9615, {}, "Dataset_ntv2_0"), "+nadgrids=ntv2_0.gsb +no_defs"},
        {transformation(9615, {}, "Dataset_ntf_r93.gsb"), "+nadgrids=ntf_r93.gsb +no_defs"},
        {transformation(109613, {}, "Dataset_wohpgn"), "+nadgrids=WO +no_defs"},
        {transformation(9604, {1, 2, 3}), ""},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(c.gt);
        EXPECT_EQ(write(c.gt.get()), c.want);
    }
    // A HARN grid read back writes its state code again.
    Read r = read("+proj=longlat +ellps=clrk66 +nadgrids=WO", 0x80);
    ASSERT_TRUE(r.obj);
    // The state code WO is stored as Dataset_wohpgn, so the writer has to map the file name back
    // to the code and not just strip the prefix.
    EXPECT_EQ(write(r.obj.get()), "+nadgrids=WO +no_defs");
}

}  // namespace
