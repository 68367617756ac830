// PROJ.4 strings beside PROJ. Every projected system of the built-in database that has a
// PROJ.4 form is written, handed to PROJ (which must accept it) and converts 25 points of its
// area of use as our system does, to 1 mm; read back and written again it gives the same string.
// PROJ's own strings of a set of EPSG systems read into systems that convert as our built-in
// systems of those codes do, and a system of PROJ's init file "nad27" converts as PROJ's.
#include <gtest/gtest.h>
#include <proj.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "crs/core/qo_convert.h"
#include "crs/core/qo_formatter.h"
#include "crs/core/qo_geogcs.h"
#include "crs/core/qo_object.h"
#include "crs/core/qo_primem.h"
#include "crs/core/qo_projcs.h"
#include "crs/core/qo_unit.h"
#include "crs/xmlproj4/qo_proj4.h"
#include "tests/crs/wkt/wkt2_db_fixture.h"

namespace {

constexpr double kDeg = 0.017453292519943295;
constexpr int kProj4 = 0x40000;
constexpr int kGrid = 5;

// PROJ's handling of each system is most of the time: under the address sanitizer every fifth
// system is compared (and every excused one).
const int kStride = qtest_sanitized() ? 5 : 1;

struct PjDel {
    void operator()(PJ* p) const { proj_destroy(p); }
};
using Pj = std::unique_ptr<PJ, PjDel>;
using wkt2_test::Obj;

std::string proj4(const void* obj)
{
    std::vector<char> buf(4096);
    const int r = qo_formatter_object_to_str(obj, nullptr, kProj4, static_cast<int>(buf.size()), buf.data());
    return r == 0 ? std::string(buf.data()) : std::string();
}

// Two strings that name the same keywords with the same values: numbers may differ in their
// last bit (a false origin in feet is divided by the unit when read, multiplied when written).
bool same_string(const std::string& a, const std::string& b)
{
    std::istringstream sa(a), sb(b);
    std::string ta, tb;
    while (true) {
        const bool more_a = static_cast<bool>(sa >> ta), more_b = static_cast<bool>(sb >> tb);
        if (more_a != more_b)
            return false;
        if (!more_a)
            return true;
        if (ta == tb)
            continue;
        const size_t ea = ta.find('='), eb = tb.find('=');
        if (ea == std::string::npos || ta.substr(0, ea) != tb.substr(0, eb))
            return false;
        char *enda = nullptr, *endb = nullptr;
        const double va = std::strtod(ta.c_str() + ea + 1, &enda), vb = std::strtod(tb.c_str() + eb + 1, &endb);
        if (*enda || *endb || std::fabs(va - vb) > 4e-16 * std::fabs(va))
            return false;
    }
}

struct Area {
    double west, south, east, north;  // degrees from Greenwich, east > west
};

// Cell centres of a 5 x 5 grid over the area, as (longitude, latitude) in degrees from Greenwich.
std::vector<double> grid(const Area& a)
{
    std::vector<double> out;
    for (int i = 0; i < kGrid; ++i) {
        for (int j = 0; j < kGrid; ++j) {
            out.push_back(std::remainder(a.west + (j + 0.5) * (a.east - a.west) / kGrid, 360.0));
            out.push_back(a.south + (i + 0.5) * (a.north - a.south) / kGrid);
        }
    }
    return out;
}

// Our conversion of Greenwich degrees: each longitude taken from the system's prime meridian,
// both in its angular unit; the result in the system's linear unit.
std::vector<double> ours(qo_projcs* pcs, std::vector<double> xy)
{
    const qo_geogcs* g = qo_projcs_geogcs(pcs);
    const double pm = qo_primem_longitude(qo_geogcs_primem(g)), unit = qo_unit_factor(qo_geogcs_unit(g));
    for (size_t i = 0; i < xy.size(); i += 2) {
        xy[i] = std::remainder(xy[i] - pm, 360.0) * kDeg / unit;
        xy[i + 1] = xy[i + 1] * kDeg / unit;
    }
    qo_geog_to_proj(pcs, static_cast<int>(xy.size() / 2), xy.data());
    return xy;
}

// The largest difference in metres; points PROJ leaves out are skipped, NaN on our side counts
// as infinite.
double worst_metres(const std::vector<double>& a, const std::vector<double>& b, double unit)
{
    double worst = 0.0;
    for (size_t i = 0; i < a.size(); ++i) {
        if (!std::isfinite(b[i]))
            continue;
        const double d = std::fabs(a[i] - b[i]) * unit;
        worst = std::isnan(d) ? HUGE_VAL : std::max(worst, d);
    }
    return worst;
}

// The string as a projection alone: a datum shift (towgs84, nadgrids) would make PROJ's
// operation of the string convert from WGS 84; a datum keyword becomes its ellipsoid.
std::string without_shift(const std::string& text)
{
    std::istringstream in(text);
    std::string token, out;
    while (in >> token) {
        if (token.rfind("+towgs84=", 0) == 0 || token.rfind("+nadgrids=", 0) == 0)
            continue;
        if (token.rfind("+datum=", 0) == 0) {
            const pj_datum_row* row = qo_proj4_tbl_lookup_datum(token.c_str() + 7);
            token = std::string("+ellps=") + (row ? row->ellipse : "?");
        }
        out += (out.empty() ? "" : " ") + token;
    }
    return out;
}

class Proj4Peer : public wkt2_test::BuiltinDatabase {
protected:
    void SetUp() override
    {
        BuiltinDatabase::SetUp();
        ctx_ = proj_context_create();
        proj_log_level(ctx_, PJ_LOG_NONE);
    }
    void TearDown() override
    {
        proj_context_destroy(ctx_);
        BuiltinDatabase::TearDown();
    }

    bool area_of(int code, Area& a) const
    {
        Pj crs(proj_create_from_database(ctx_, "EPSG", std::to_string(code).c_str(), PJ_CATEGORY_CRS, 0, nullptr));
        if (!crs || !proj_get_area_of_use(ctx_, crs.get(), &a.west, &a.south, &a.east, &a.north, nullptr) ||
            a.west == -1000)
            return false;
        if (a.east < a.west)
            a.east += 360.0;
        return true;
    }

    // PROJ's conversion of a PROJ.4 string taken as a system, from its own geographic system
    // (degrees from the string's prime meridian, no datum shift) to its plane coordinates.
    Pj conversion(const std::string& text) const
    {
        Pj crs(proj_create(ctx_, (text + " +type=crs").c_str()));
        Pj geo(crs ? proj_crs_get_geodetic_crs(ctx_, crs.get()) : nullptr);
        Pj op(geo ? proj_create_crs_to_crs_from_pj(ctx_, geo.get(), crs.get(), nullptr, nullptr) : nullptr);
        return Pj(op ? proj_normalize_for_visualization(ctx_, op.get()) : nullptr);
    }

    // PROJ's plane coordinates of Greenwich degrees for the string's system: PROJ's operation of
    // the string without its datum shift (radians from Greenwich). An init string is taken as a
    // system, converted from its own geographic system.
    std::vector<double> theirs(const std::string& text, double pm, std::vector<double> xy) const
    {
        const bool shift = text.find("init=") != std::string::npos;
        Pj op = shift ? conversion(text) : Pj(proj_create(ctx_, without_shift(text).c_str()));
        if (!op) {
            ADD_FAILURE() << "PROJ builds no conversion for " << text;
            return std::vector<double>(xy.size(), HUGE_VAL);
        }
        for (size_t i = 0; i < xy.size(); i += 2) {
            if (shift) {
                xy[i] = std::remainder(xy[i] - pm, 360.0);
            } else {
                xy[i] *= kDeg;
                xy[i + 1] *= kDeg;
            }
        }
        const size_t n = xy.size() / 2;
        proj_trans_generic(op.get(), PJ_FWD, xy.data(), 16, n, xy.data() + 1, 16, n, nullptr, 0, 0, nullptr, 0, 0);
        return xy;
    }

    PJ_CONTEXT* ctx_ = nullptr;
};

// ---- Every built-in projected system --------------------------------------------------------

struct Excuse {
    int code;
    double bound;  // metres
    bool round_trip_differs;
    const char* reason;
};

const char kSeries[] =
    "transverse Mercator is the classic power series; this area reaches far from the central meridian, where it "
    "departs from PROJ's Poder/Engsager form by millimetres";
const char kLaborde[] = "PROJ approximates the Laborde oblique Mercator";

const Excuse kExcuses[] = {
    {3177, 0.002, false, kSeries},
    {3315, 0.002, false, kSeries},
    {5629, 0.005, false, kSeries},
    {9377, 0.02, false, kSeries},
    {22236, 0.03, false, kSeries},
    {28232, 0.01, false, kSeries},
    {23700, 0.05, false, "PROJ approximates the EOV oblique Mercator through somerc"},
    {8441, 0.01, false, kLaborde},
    {29700, 0.01, false, kLaborde},
    {29701, 0.01, false, kLaborde},
    {27200, 1e-3, true,
     "the datum is not PROJ's nzgd49 by name, so its ellipsoid is written; the nzmg reader takes nzgd49, "
     "which is written back as +datum=nzgd49"},
};

// Projections with no PROJ.4 keyword: their systems have no PROJ.4 form.
const int kUnwritten[] = {
    43061,  // Equidistant_Cylindrical_Ellipsoidal
    43067,  // Polar_Stereographic_Variant_B
    43068,  // Polar_Stereographic_Variant_C
};

TEST_F(Proj4Peer, EveryBuiltinProjectedSystemConvertsAsProjReadsIt)
{
    std::map<int, const Excuse*> excused;
    for (const Excuse& e : kExcuses)
        excused[e.code] = &e;
    int index = 0, compared = 0, unwritten = 0;
    for (int code : codes(0x2)) {
        if (index++ % kStride != 0 && !excused.count(code))
            continue;
        Obj obj = create(0x2, code);
        auto* pcs = static_cast<qo_projcs*>(obj.get());
        ASSERT_TRUE(pcs) << code;
        const int method = qo_object_code(qo_projcs_projection(pcs));
        const std::string text = proj4(pcs);
        if (text.empty()) {
            EXPECT_NE(std::find(std::begin(kUnwritten), std::end(kUnwritten), method), std::end(kUnwritten))
                << code << " projection " << method;
            ++unwritten;
            continue;
        }
        EXPECT_TRUE(Pj(proj_create(ctx_, text.c_str()))) << code << ": " << text;
        const Excuse* excuse = excused.count(code) ? excused[code] : nullptr;
        Area area;
        if (area_of(code, area)) {
            const std::vector<double> points = grid(area);
            const double pm = qo_primem_longitude(qo_geogcs_primem(qo_projcs_geogcs(pcs)));
            const double worst = worst_metres(ours(pcs, points), theirs(text, pm, points),
                                              qo_unit_factor(qo_projcs_unit(pcs)));
            EXPECT_LE(worst, excuse ? excuse->bound : 1e-3) << code << ": " << text;
            ++compared;
        }
        Obj back(qo_formatter_str_to_object(0x2, text.c_str(), nullptr, nullptr));
        ASSERT_TRUE(back) << code << ": " << text;
        const std::string again = proj4(back.get());
        EXPECT_EQ(same_string(text, again), !(excuse && excuse->round_trip_differs)) << code << "\n"
                                                                                     << text << "\n"
                                                                                     << again;
    }
    RecordProperty("compared", compared);
    RecordProperty("unwritten", unwritten);
    EXPECT_GT(compared, 5000 / kStride);
}

// ---- PROJ's own strings ---------------------------------------------------------------------

// Recorded once from PROJ's tools (the PROJ.4 form of each EPSG code).
const struct {
    int code;
    const char* text;
} kProjStrings[] = {
    {27700, "+proj=tmerc +lat_0=49 +lon_0=-2 +k=0.9996012717 +x_0=400000 +y_0=-100000 +ellps=airy +units=m +no_defs"},
    {2056,
     "+proj=somerc +lat_0=46.9524055555556 +lon_0=7.43958333333333 +k_0=1 +x_0=2600000 +y_0=1200000 +ellps=bessel "
     "+towgs84=674.374,15.056,405.346,0,0,0,0 +units=m +no_defs"},
    {5514,
     "+proj=krovak +lat_0=49.5 +lon_0=24.8333333333333 +alpha=30.2881397527778 +k=0.9999 +x_0=0 +y_0=0 "
     "+ellps=bessel +towgs84=589,76,480,0,0,0,0 +units=m +no_defs"},
    {2065,
     "+proj=krovak +axis=swu +lat_0=49.5 +lon_0=42.5 +alpha=30.2881397527778 +k=0.9999 +x_0=0 +y_0=0 "
     "+ellps=bessel +pm=ferro +units=m +no_defs"},
    {3857,
     "+proj=merc +a=6378137 +b=6378137 +lat_ts=0 +lon_0=0 +x_0=0 +y_0=0 +k=1 +units=m +nadgrids=@null +wktext "
     "+no_defs"},
    {2154,
     "+proj=lcc +lat_0=46.5 +lon_0=3 +lat_1=49 +lat_2=44 +x_0=700000 +y_0=6600000 +ellps=GRS80 "
     "+towgs84=0,0,0,0,0,0,0 +units=m +no_defs"},
    {32733, "+proj=utm +zone=33 +south +datum=WGS84 +units=m +no_defs"},
    {3031, "+proj=stere +lat_0=-90 +lat_ts=-71 +lon_0=0 +x_0=0 +y_0=0 +datum=WGS84 +units=m +no_defs"},
    {32661, "+proj=stere +lat_0=90 +lon_0=0 +k=0.994 +x_0=2000000 +y_0=2000000 +datum=WGS84 +units=m +no_defs"},
    {3078,
     "+proj=omerc +no_uoff +lat_0=45.3091666666667 +lonc=-86 +alpha=337.25556 +gamma=337.25556 +k=0.9996 "
     "+x_0=2546731.496 +y_0=-4354009.816 +datum=NAD83 +units=m +no_defs"},
    {27200, "+proj=nzmg +lat_0=-41 +lon_0=173 +x_0=2510000 +y_0=6023150 +ellps=intl +units=m +no_defs"},
    {27572,
     "+proj=lcc +lat_1=46.8 +lat_0=46.8 +lon_0=0 +k_0=0.99987742 +x_0=600000 +y_0=2200000 +ellps=clrk80ign "
     "+pm=paris +towgs84=-168,-60,320,0,0,0,0 +units=m +no_defs"},
};

TEST_F(Proj4Peer, ProjStringsConvertAsTheBuiltinSystems)
{
    for (const auto& c : kProjStrings) {
        qo_errext err;
        Obj read(qo_formatter_str_to_object(0x2, c.text, nullptr, &err));
        ASSERT_TRUE(read) << c.code << " " << err.code << " " << err.message;
        Obj builtin = create(0x2, c.code);
        ASSERT_TRUE(builtin) << c.code;
        Area area;
        ASSERT_TRUE(area_of(c.code, area)) << c.code;
        const std::vector<double> points = grid(area);
        auto* a = static_cast<qo_projcs*>(read.get());
        auto* b = static_cast<qo_projcs*>(builtin.get());
        EXPECT_LE(worst_metres(ours(a, points), ours(b, points), 1.0), 1e-3) << c.code << ": " << c.text;
    }
}

// Strings as PROJ reads them, for every member with rules of its own and a sample of the
// others: a bare sphere flag, the spherical eqc, gnom and qua_aut, Krovak axes, the Mercator,
// stereographic and oblique Mercator forms, zones and units.
// Two bounds are wider, both for the projections themselves: PROJ's goode uses rounded
// constants (the Mollweide offset 0.05280 a, the parallel of 40d44'11.8"), 22.5 m from the exact
// homolosine of ours and of PROJ's own igh; our Robinson interpolates the published table with
// the three-point quadratic on the authalic sphere, PROJ's with cubic polynomials on the sphere
// of radius a (14 km on WGS 84, 190 m on a sphere).
const struct {
    const char* text;
    Area area;
    double bound = 1e-3;  // metres
} kReadCases[] = {
    {"+proj=laea +lat_0=50 +lon_0=10 +ellps=WGS84 +R_A", {0, 40, 20, 60}},
    {"+proj=laea +lat_0=50 +lon_0=10 +a=6378137 +rf=298.257223563 +R_A=1", {0, 40, 20, 60}},
    {"+proj=eqc +lat_ts=30 +lon_0=0 +ellps=WGS84", {-60, -60, 60, 60}},
    {"+proj=gnom +lat_0=90 +lon_0=0 +ellps=WGS84", {-180, 50, 180, 85}},
    {"+proj=qua_aut +lon_0=10 +ellps=WGS84", {-150, -80, 150, 80}},
    {"+proj=krovak +ellps=bessel", {12, 48, 19, 51}},
    {"+proj=krovak +czech +ellps=bessel", {12, 48, 19, 51}},
    {"+proj=krovak +axis=swu +ellps=bessel", {12, 48, 19, 51}},
    {"+proj=krovak +ellps=bessel +pm=ferro", {30, 48, 37, 51}},
    {"+proj=merc +lon_0=10 +k=0.9 +ellps=WGS84", {-170, -80, 170, 80}},
    {"+proj=merc +lat_ts=40 +lon_0=0 +ellps=WGS84", {-170, -80, 170, 80}},
    {"+proj=stere +lat_0=90 +lat_ts=70 +lon_0=-45 +ellps=WGS84", {-180, 60, 180, 88}},
    {"+proj=stere +lat_0=-90 +lat_ts=-71 +ellps=WGS84", {-180, -88, 180, -60}},
    {"+proj=stere +lat_0=45 +lon_0=10 +k=0.9999 +ellps=WGS84", {0, 35, 20, 55}},
    {"+proj=ups +ellps=WGS84", {-180, 84, 180, 89}},
    {"+proj=ups +south +ellps=WGS84", {-180, -89, 180, -80}},
    {"+proj=utm +zone=32 +ellps=WGS84", {6, 0, 12, 84}},
    {"+proj=utm +zone=1 +south +ellps=WGS84", {-180, -80, -174, 0}},
    {"+proj=omerc +lat_0=4 +lonc=115 +alpha=53.31580995 +k=0.99984 +no_uoff +ellps=evrstSS", {110, 1, 119, 7}},
    {"+proj=omerc +lat_0=4 +lonc=115 +alpha=53.31580995 +gamma=53.13010236111111 +k=0.99984 +no_uoff "
     "+ellps=evrstSS",
     {110, 1, 119, 7}},
    {"+proj=omerc +lat_0=46 +lonc=10 +alpha=30 +k=1 +ellps=WGS84", {5, 42, 15, 50}},
    {"+proj=omerc +lat_0=40 +lat_1=35 +lon_1=-110 +lat_2=45 +lon_2=-100 +k=0.9996 +ellps=WGS84", {-112, 33, -98, 47}},
    {"+proj=somerc +lat_0=46.95 +lon_0=7.44 +k_0=1 +x_0=2600000 +y_0=1200000 +ellps=bessel", {5.9, 45.8, 10.5, 47.8}},
    {"+proj=geos +h=35785831 +lon_0=0 +sweep=x +ellps=WGS84", {-50, -50, 50, 50}},
    {"+proj=geos +h=35785831 +lon_0=0 +ellps=WGS84", {-50, -50, 50, 50}},
    {"+proj=geos +h=35785831 +lon_0=0 +R=6378137", {-50, -50, 50, 50}},
    {"+proj=igh +lon_0=0 +ellps=WGS84", {-170, -80, 170, 80}},
    {"+proj=goode +lon_0=0 +ellps=WGS84", {-170, -80, 170, 80}, 23.0},
    {"+proj=aea +lat_1=29.5 +lat_2=45.5 +lat_0=23 +lon_0=-96 +x_0=1000 +ellps=GRS80 +units=us-ft", {-125, 24, -66, 50}},
    {"+proj=lcc +lat_1=33 +lat_2=45 +lat_0=39 +lon_0=-96 +datum=NAD27", {-125, 24, -66, 50}},
    {"+proj=lcc +lat_1=46.8 +lat_0=46.8 +lon_0=0 +k_0=0.99987742 +x_0=600000 +y_0=2200000 +ellps=clrk80ign "
     "+pm=paris",
     {-5, 42, 8, 51}},
    {"+proj=tmerc +lon_0=9 +lat_0=0 +k=0.9996 +x_0=500000 +ellps=GRS80 +to_meter=0.3048", {6, 0, 12, 84}},
    {"+proj=nzmg +ellps=intl", {166, -47, 179, -34}},
    {"+proj=cass +lat_0=10.44 +lon_0=-61.33 +x_0=86501.46 +y_0=65379.01 +a=6378293.645 +b=6356617.987",
     {-62, 9.8, -60.5, 11.5}},
    {"+proj=sterea +lat_0=52.15616055555555 +lon_0=5.38763888888889 +k=0.9999079 +x_0=155000 +y_0=463000 "
     "+ellps=bessel",
     {3.2, 50.7, 7.3, 53.7}},
    {"+proj=cea +lat_ts=30 +lon_0=0 +ellps=WGS84", {-170, -80, 170, 80}},
    {"+proj=eqdc +lat_0=40 +lat_1=30 +lat_2=50 +lon_0=-100 +ellps=WGS84", {-130, 20, -70, 60}},
    {"+proj=aeqd +lat_0=40 +lon_0=-100 +ellps=WGS84", {-120, 30, -80, 50}},
    {"+proj=poly +lat_0=0 +lon_0=-100 +ellps=clrk66", {-110, 0, -90, 50}},
    {"+proj=bonne +lat_1=45 +lon_0=0 +ellps=WGS84", {-30, 30, 30, 60}},
    {"+proj=robin +lon_0=0 +ellps=WGS84", {-170, -80, 170, 80}, 15000.0},
    {"+proj=moll +lon_0=10 +R=6371000", {-160, -80, 170, 80}},
    {"+proj=sinu +lon_0=0 +a=6378137 +b=6356752.314245", {-170, -80, 170, 80}},
    {"+proj=eck4 +lon_0=0 +ellps=WGS84", {-170, -80, 170, 80}},
    {"+proj=mill +lon_0=0 +ellps=WGS84", {-170, -80, 170, 80}},
    {"+proj=natearth +lon_0=0 +ellps=WGS84", {-170, -80, 170, 80}},
    {"+proj=wintri +lon_0=0 +lat_1=50.467 +ellps=WGS84", {-170, -80, 170, 80}},
    {"+proj=vandg +lon_0=0 +R=6371000", {-170, -80, 170, 80}},
    {"+proj=eqearth +lon_0=0 +ellps=WGS84", {-170, -80, 170, 80}},
};

TEST_F(Proj4Peer, StringsReadAsProjReadsThem)
{
    for (const auto& c : kReadCases) {
        qo_errext err;
        Obj read(qo_formatter_str_to_object(0x2, c.text, nullptr, &err));
        ASSERT_TRUE(read) << c.text << ": " << err.code << " " << err.message;
        auto* pcs = static_cast<qo_projcs*>(read.get());
        const std::vector<double> points = grid(c.area);
        const double pm = qo_primem_longitude(qo_geogcs_primem(qo_projcs_geogcs(pcs)));
        EXPECT_LE(worst_metres(ours(pcs, points), theirs(c.text, pm, points), qo_unit_factor(qo_projcs_unit(pcs))),
                  c.bound)
            << c.text << "\n  as " << proj4(pcs);
    }
}

TEST_F(Proj4Peer, InitFileSystemConvertsAsProjs)
{
    const char* saved = std::getenv("PROJ_LIB");
    const std::string keep = saved ? saved : "";
    ::setenv("PROJ_LIB", "/usr/share/proj", 1);
    qo_errext err;
    Obj read(qo_formatter_str_to_object(0x2, "+init=nad27:101", nullptr, &err));
    if (saved)
        ::setenv("PROJ_LIB", keep.c_str(), 1);
    else
        ::unsetenv("PROJ_LIB");
    ASSERT_TRUE(read) << err.code << " " << err.message;
    const std::vector<double> points = grid({-88.5, 30.2, -84.9, 35.0});  // Alabama
    auto* pcs = static_cast<qo_projcs*>(read.get());
    EXPECT_LE(worst_metres(ours(pcs, points), theirs("+init=nad27:101", 0.0, points), 1.0), 1e-3);
}

}  // namespace
