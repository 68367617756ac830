// PROJ.4 keys that change a projection: each string is either read into a system that converts
// as PROJ converts the same string, or refused with a report naming the key or value; never read
// as another system. A table of cases (refused values and the report a refused string keeps
// among them), and every key PROJ reads appended to a string of each projection of the form.
#include <gtest/gtest.h>
#include <proj.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "crs/core/qo_convert.h"
#include "crs/core/qo_datum.h"
#include "crs/core/qo_error.h"
#include "crs/core/qo_formatter.h"
#include "crs/core/qo_geogcs.h"
#include "crs/core/qo_object.h"
#include "crs/core/qo_primem.h"
#include "crs/core/qo_projcs.h"
#include "crs/core/qo_spheroid.h"
#include "crs/core/qo_unit.h"

namespace proj4_keys_test {

constexpr double kDeg = 0.017453292519943295;

struct Del {
    void operator()(void* p) const { qo_object_del(p); }
};
using Obj = std::unique_ptr<void, Del>;
struct PjDel {
    void operator()(PJ* p) const { proj_destroy(p); }
};
using Pj = std::unique_ptr<PJ, PjDel>;

struct Area {
    double west, south, east, north;
};

// Cell centres of a 3 x 3 grid over the area, (longitude, latitude) in degrees.
std::vector<double> grid(const Area& a)
{
    std::vector<double> out;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            out.push_back(a.west + (j + 0.5) * (a.east - a.west) / 3);
            out.push_back(a.south + (i + 0.5) * (a.north - a.south) / 3);
        }
    }
    return out;
}

// Our plane coordinates, in the system's unit, of Greenwich degrees.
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

// PROJ's plane coordinates in metres of the string's projection (no datum shift in the rows). A
// point PROJ flags as an error is NaN, whatever numbers it leaves; a point PROJ's own inverse
// takes elsewhere (hidden behind a limb, yet projected all the same) is marked astray.
struct Theirs {
    std::vector<double> xy;
    std::vector<bool> astray;  // per point
};

Theirs theirs(PJ* op, std::vector<double> xy)
{
    std::vector<bool> astray(xy.size() / 2);
    const bool inverse = proj_pj_info(op).has_inverse;
    for (size_t i = 0; i < xy.size(); i += 2) {
        const double lon = xy[i] * kDeg, lat = xy[i + 1] * kDeg;
        proj_errno_reset(op);
        const PJ_COORD c = proj_trans(op, PJ_FWD, proj_coord(lon, lat, 0, 0));
        const bool failed = proj_errno(op) != 0;
        if (!failed && inverse) {
            const PJ_COORD back = proj_trans(op, PJ_INV, c);
            astray[i / 2] = proj_errno(op) == 0 && (std::fabs(back.lp.phi - lat) > 1e-6 ||
                                                    std::fabs(std::remainder(back.lp.lam - lon, 2 * M_PI)) > 1e-6);
            proj_errno_reset(op);
        }
        xy[i] = failed ? NAN : c.xy.x;
        xy[i + 1] = failed ? NAN : c.xy.y;
    }
    return {std::move(xy), std::move(astray)};
}

// The largest difference in metres of two conversions in the same unit; points PROJ leaves out
// are skipped, NaN on our side counts as infinite unless PROJ's point is astray too.
double worst(const std::vector<double>& a, const Theirs& b, double unit)
{
    double w = 0.0;
    for (size_t i = 0; i < a.size(); ++i) {
        if (!std::isfinite(b.xy[i]))
            continue;
        const double d = std::fabs(a[i] - b.xy[i]) * unit;
        if (std::isnan(d) && b.astray[i / 2])
            continue;
        w = std::isnan(d) ? HUGE_VAL : std::max(w, d);
    }
    return w;
}

class Proj4Keys : public ::testing::Test {
protected:
    void SetUp() override
    {
        ctx_ = proj_context_create();
        proj_log_level(ctx_, PJ_LOG_NONE);
    }
    void TearDown() override { proj_context_destroy(ctx_); }

    struct Outcome {
        Obj read;
        qo_errext err{};
        bool proj_reads = false;
        double ours_vs_proj = 0.0;  // metres
    };

    // Our reading of the string and, when both read it, how far our conversion of the area's
    // points lies from PROJ's conversion of the same string.
    Outcome convert(const std::string& text, const Area& area) const
    {
        Outcome o;
        o.read.reset(qo_formatter_str_to_object(0x2, text.c_str(), nullptr, &o.err));
        Pj op(proj_create(ctx_, text.c_str()));
        o.proj_reads = op != nullptr;
        if (o.read && op) {
            auto* pcs = static_cast<qo_projcs*>(o.read.get());
            const std::vector<double> points = grid(area);
            o.ours_vs_proj = worst(ours(pcs, points), theirs(op.get(), points), qo_unit_factor(qo_projcs_unit(pcs)));
        }
        return o;
    }

    PJ_CONTEXT* ctx_ = nullptr;
};

// ---- The rows of the report ---------------------------------------------------------------

const struct Row {
    const char* text;
    int code;            // 0: read, and converts as PROJ converts the string to 1 mm
    const char* report;  // the refused string's report: the token or value at fault
    Area area = {-10, 30, 20, 60};
} kRows[] = {
    // Keys PROJ gives the projection and no projection of ours expresses.
    {"+proj=cass +lat_0=40 +lon_0=5 +hyperbolic +ellps=GRS80", 424, "hyperbolic"},
    {"+proj=aeqd +lat_0=13.47 +lon_0=144.75 +guam +ellps=clrk66", 424, "guam"},
    {"+proj=omerc +lat_0=40 +lonc=5 +alpha=30 +no_rot +ellps=GRS80", 424, "no_rot"},
    {"+proj=vandg +lon_0=-100 +over +R=6371000", 424, "over"},
    {"+proj=ortho +lat_0=40 +lon_0=5 +alpha=20 +R=6371000", 424, "alpha=20"},
    {"+proj=ortho +lat_0=40 +lon_0=5 +k_0=0.9 +R=6371000", 424, "k_0=0.9"},
    {"+proj=eqc +lat_0=20 +lat_ts=0 +lon_0=0 +ellps=GRS80", 424, "lat_0=20"},
    {"+proj=hammer +W=0.25 +lon_0=0 +lat_0=0 +ellps=GRS80", 424, "W=0.25"},
    {"+proj=hammer +M=2 +lon_0=0 +lat_0=0 +ellps=GRS80", 424, "M=2"},
    // PROJ keeps these in their normal aspect whatever lat_0 says; ours would turn oblique.
    {"+proj=hammer +lat_0=20 +lon_0=5 +ellps=GRS80", 424, "lat_0=20"},
    {"+proj=wag4 +lat_0=-20 +lon_0=5 +R=6371000", 424, "lat_0=-20"},
    {"+proj=wag7 +lat_0=90 +lon_0=5 +R=6371000", 424, "lat_0=90"},
    {"+proj=tmerc +lat_0=0 +lon_0=0 +axis=wsu +ellps=GRS80", 424, "axis=wsu"},
    {"+proj=tmerc +lat_0=0 +lon_0=0 +geoc +ellps=GRS80", 424, "geoc"},
    {"+proj=tmerc +lat_0=0 +lon_0=0 +lon_wrap=180 +ellps=GRS80", 424, "lon_wrap=180"},
    {"+proj=geos +h=35785831 +sweep=z +ellps=GRS80", 424, "sweep=z"},
    // PROJ's Krovak projects on Bessel 1841 whatever the string's figure.
    {"+proj=krovak +ellps=GRS80", 424, "ellps=GRS80"},
    {"+proj=krovak +R=6371000", 424, "R=6371000"},
    {"+proj=krovak +ellps=bessel +rf=300", 424, "ellps=bessel"},
    {"+proj=krovak +a=6377397.155 +rf=299.1528128", 0, "", {12, 48, 19, 51}},
    {"+proj=krovak +lat_0=49 +lon_0=24 +k=0.9998 +ellps=bessel", 0, "", {12, 48, 19, 51}},
    // Their neutral values change nothing.
    {"+proj=ortho +lat_0=40 +lon_0=5 +alpha=0 +k_0=1 +R=6371000", 0, ""},
    {"+proj=hammer +W=0.5 +M=1 +lon_0=5 +lat_0=0 +R=6371000", 0, ""},
    {"+proj=wag4 +lat_0=0d +lon_0=5 +R=6371000", 0, ""},
    {"+proj=eqc +lat_0=0 +lat_ts=30 +lon_0=5 +ellps=GRS80", 0, ""},
    {"+proj=tmerc +lat_0=0 +lon_0=5 +axis=enu +ellps=GRS80", 0, "", {0, 30, 10, 60}},
    // An ellipsoid's size and shape given after its name change it, as PROJ reads them.
    {"+proj=merc +lon_0=0 +ellps=GRS80 +rf=300", 0, ""},
    {"+proj=merc +lon_0=0 +ellps=GRS80 +b=6300000", 0, ""},
    {"+proj=merc +lon_0=0 +ellps=GRS80 +b=6378137", 0, ""},
    {"+proj=merc +lon_0=0 +ellps=GRS80 +f=0.01", 0, ""},
    {"+proj=merc +lon_0=0 +ellps=GRS80 +es=0.01", 0, ""},
    {"+proj=merc +lon_0=0 +ellps=GRS80 +e=0.1", 0, ""},
    {"+proj=merc +lon_0=0 +ellps=GRS80 +a=6000000", 0, ""},
    {"+proj=merc +lon_0=0 +ellps=GRS80 +a=6000000 +R_A", 0, ""},
    {"+proj=laea +lat_0=50 +lon_0=5 +ellps=GRS80 +rf=300 +R_A", 0, ""},
    {"+proj=tmerc +lat_0=0 +lon_0=5 +ellps=WGS84 +rf=300", 0, "", {0, 30, 10, 60}},
    {"+proj=merc +lon_0=0 +ellps=GRS80 +a=-1", 711, "-1.0"},
    {"+proj=merc +lon_0=0 +ellps=GRS80 +es=1", 714, "1.0"},
    // Keys PROJ weighs against each other.
    {"+proj=merc +lat_ts=30 +k=0.9 +lon_0=0 +ellps=GRS80", 0, ""},
    {"+proj=stere +lat_0=90 +lat_ts=70 +k=0.9 +lon_0=0 +ellps=GRS80", 0, "", {-180, 60, 180, 88}},
    {"+proj=stere +lat_0=90 +lat_ts=90 +k=0.9 +lon_0=0 +ellps=GRS80", 0, "", {-180, 60, 180, 88}},
    {"+proj=omerc +lat_0=40 +lonc=5 +alpha=30 +lat_1=20 +lat_2=50 +lon_1=0 +lon_2=20 +ellps=GRS80", 0, ""},
    {"+proj=omerc +lat_0=40 +lonc=5 +gamma=30 +ellps=GRS80", 704, "alpha"},
    {"+proj=stere +lat_0=90 +lat_ts=-70 +lon_0=0 +ellps=GRS80", 0, "", {-180, 60, 180, 88}},
    {"+proj=stere +lat_0=-90 +lat_ts=70 +k=0.9 +lon_0=0 +ellps=GRS80", 0, "", {-180, -88, 180, -60}},
    {"+proj=merc +lat_ts=-30 +k_0=0.9 +lon_0=0 +ellps=GRS80", 0, ""},
    // Values PROJ refuses.
    {"+proj=aea +lat_1=900 +lat_2=50 +lat_0=0 +lon_0=0 +ellps=GRS80", 424, "lat_1=900"},
    {"+proj=tmerc +lat_0=91 +lon_0=0 +ellps=GRS80", 424, "lat_0=91"},
    {"+proj=tmerc +lat_0=-90.001 +lon_0=0 +ellps=GRS80", 424, "lat_0=-90.001"},
    {"+proj=wink1 +lat_ts=95 +lon_0=0 +ellps=GRS80", 424, "lat_ts=95"},
    {"+proj=merc +lat_ts=90 +lon_0=0 +ellps=GRS80", 424, "lat_ts=90"},
    {"+proj=tmerc +lat_0=0 +lon_0=0 +k_0=0 +ellps=GRS80", 424, "k_0=0"},
    {"+proj=sterea +lat_0=50 +lon_0=0 +k=-1 +ellps=GRS80", 424, "k=-1"},
    {"+proj=geos +h=0 +ellps=GRS80", 424, "h=0"},
    {"+proj=nsper +lat_0=40 +lon_0=5 +h=-1000 +ellps=GRS80", 424, "h=-1000"},
    {"+proj=aea +lat_1=30 +lat_2=-30 +lat_0=0 +lon_0=0 +ellps=GRS80", 424, "lat_2=-30"},
    {"+proj=lcc +lat_1=30 +lat_0=30 +lon_0=0 +lat_2=-30 +ellps=GRS80", 424, "lat_2=-30"},
    {"+proj=tpeqd +lat_1=30 +lat_2=30 +lon_1=0 +lon_2=360 +ellps=GRS80", 424, "lon_2=360"},
    // Standard parallels and centres at a pole: PROJ refuses them within its tolerance, or the
    // library's pole cases are not PROJ's (a Swiss oblique Mercator whose central line turns to
    // another meridian, a Laborde projection on other constants, a conic origin at infinity).
    {"+proj=lcc +lat_1=90 +lat_0=39 +lon_0=5 +ellps=GRS80", 424, "lat_1=90"},
    {"+proj=lcc +lat_1=33 +lat_2=-90 +lat_0=39 +lon_0=5 +R=6371000", 424, "lat_2=-90"},
    {"+proj=lcc +lat_1=89.999999999 +lat_2=45 +lat_0=39 +lon_0=5 +ellps=GRS80", 424, "lat_1=89.999999999"},
    {"+proj=lcc +lat_1=33 +lat_2=45 +lat_0=-90 +lon_0=5 +ellps=GRS80", 424, "lat_0=-90"},
    {"+proj=lcc +lat_1=-33 +lat_0=90 +lon_0=5 +R=6371000", 424, "lat_0=90"},
    {"+proj=lcc +lat_1=33 +lat_2=45 +lat_0=90 +lon_0=5 +ellps=GRS80", 0, ""},
    {"+proj=loxim +lat_1=90 +lon_0=5 +R=6371000", 424, "lat_1=90"},
    {"+proj=loxim +lat_1=-89.9999995 +lon_0=5 +ellps=GRS80", 424, "lat_1=-89.9999995"},
    {"+proj=omerc +lat_0=90 +lonc=5 +alpha=30 +ellps=GRS80", 424, "lat_0=90"},
    {"+proj=omerc +lat_0=-89.999995 +lonc=5 +alpha=30 +R=6371000", 424, "lat_0=-89.999995"},
    {"+proj=somerc +lat_0=90 +lon_0=7 +ellps=GRS80", 424, "lat_0=90"},
    {"+proj=somerc +lat_0=-90 +lon_0=7 +R=6371000", 424, "lat_0=-90"},
    {"+proj=labrd +lat_0=90 +lon_0=46.4 +azi=18.9 +k=0.9995 +ellps=GRS80", 424, "lat_0=90"},
    {"+proj=labrd +lat_0=-90 +lon_0=46.4 +azi=18.9 +k=0.9995 +R=6371000", 424, "lat_0=-90"},
    {"+proj=labrd +lat_0=0 +lon_0=46.4 +azi=18.9 +k=0.9995 +ellps=GRS80", 424, "lat_0=0"},
    {"+proj=labrd +lat_0=90 +lon_0=46.4 +azi=18.9 +k=0.9995 +R=6371000", 0, "", {44, -24, 49, -14}},
    {"+proj=krovak +lat_0=-90 +ellps=bessel", 424, "lat_0=-90"},
    {"+proj=omerc +lat_1=90 +lat_2=40 +lon_1=0 +lon_2=10 +lat_0=40 +ellps=GRS80", 424, "lat_1=90"},
    {"+proj=omerc +lat_1=40 +lat_2=-89.999995 +lon_1=0 +lon_2=10 +lat_0=40 +R=6371000", 424, "lat_2=-89.999995"},
    {"+proj=omerc +lat_1=0 +lat_2=40 +lon_1=0 +lon_2=10 +lat_0=40 +ellps=GRS80", 424, "lat_1=0"},
    {"+proj=omerc +lat_1=30 +lat_2=30.000001 +lon_1=0 +lon_2=10 +lat_0=40 +ellps=GRS80", 424, "lat_2=30.000001"},
    {"+proj=omerc +lat_1=30 +lat_2=-0 +lon_1=0 +lon_2=10 +lat_0=40 +ellps=GRS80", 0, ""},
    {"+proj=omerc +lat_0=40 +lonc=5 +alpha=30 +lat_1=0 +lat_2=0 +ellps=GRS80", 0, ""},
    {"+proj=bonne +lat_1=0 +lon_0=5 +ellps=GRS80", 424, "lat_1=0"},
    {"+proj=bonne +lat_1=-1e-3 +lon_0=5 +R=6371000", 0, ""},
    {"+proj=bonne +lat_1=4e1 +lon_0=5 +ellps=GRS80", 0, ""},
    {"+proj=geos +h=3000000 +lon_0=5 +ellps=GRS80", 0, ""},
    {"+proj=geos +h=1e-20 +lon_0=5 +R=6371000", 424, "h=1e-20"},
    {"+proj=utm +zone=11ooops +ellps=GRS80", 423, "11ooops"},
    {"+proj=utm +zone=11.5 +ellps=GRS80", 423, "11.5"},
    {"+proj=tmerc +lat_0=90 +lon_0=5 +ellps=GRS80", 0, "", {0, 30, 10, 60}},
    {"+proj=utm +zone=11 +ellps=GRS80", 0, "", {-120, 0, -114, 60}},
    {"+proj=utm +zone=+11 +ellps=GRS80", 423, "+11"},
    // A refused string keeps the report of its first missing keyword.
    {"+proj=aea +ellps=GRS80 +lat_1=0 +lat_2=2", 704, "lon_0"},
    {"+proj=lcc +ellps=GRS80 +lat_1=30 +lat_0=abc", 704, "lon_0"},
    {"+proj=merc +ellps=GRS80 +lat_ts=abc +lon_0=0", 423, "abc"},
};

TEST_F(Proj4Keys, EachStringIsReadAsProjReadsItOrRefused)
{
    for (const Row& r : kRows) {
        const Outcome o = convert(r.text, r.area);
        if (r.code != 0) {
            EXPECT_FALSE(o.read) << r.text;
            EXPECT_EQ(o.err.code, r.code) << r.text;
            EXPECT_STREQ(o.err.message, r.report) << r.text;
            continue;
        }
        ASSERT_TRUE(o.read) << r.text << ": " << o.err.code << " " << o.err.message;
        ASSERT_TRUE(o.proj_reads) << r.text;
        EXPECT_LE(o.ours_vs_proj, 1e-3) << r.text;
    }
}

// A geographic string takes the same ellipsoid overrides.
TEST_F(Proj4Keys, GeographicStringsTakeTheEllipsoidPROJTakes)
{
    for (const char* text : {"+proj=longlat +ellps=GRS80 +rf=300", "+proj=longlat +datum=WGS84 +a=6378000 +b=6357000",
                             "+proj=longlat +ellps=intl +b=6356000"}) {
        qo_errext err;
        Obj read(qo_formatter_str_to_object(0x1, text, nullptr, &err));
        ASSERT_TRUE(read) << text << ": " << err.code << " " << err.message;
        Pj crs(proj_create(ctx_, (std::string(text) + " +type=crs").c_str()));
        Pj ellipsoid(crs ? proj_get_ellipsoid(ctx_, crs.get()) : nullptr);
        ASSERT_TRUE(ellipsoid) << text;
        double a = 0.0, b = 0.0, rf = 0.0;
        int computed = 0;
        proj_ellipsoid_get_parameters(ctx_, ellipsoid.get(), &a, &b, &computed, &rf);
        const qo_spheroid* s = qo_datum_spheroid(qo_geogcs_datum(static_cast<qo_geogcs*>(read.get())));
        EXPECT_DOUBLE_EQ(qo_spheroid_axis(s), a) << text;
        EXPECT_NEAR(qo_spheroid_axis(s) * (1.0 - qo_spheroid_flattening(s)), b, 1e-6) << text;
    }
}

// Heights, like the false origin, are metres in the string and the system's unit in the system.
TEST_F(Proj4Keys, HeightsAreMetresInEitherUnit)
{
    for (const char* text : {"+proj=geos +h=35785831 +lon_0=5 +units=ft +ellps=GRS80",
                             "+proj=nsper +lat_0=40 +lon_0=5 +h=3000000 +units=us-ft +R=6371000"}) {
        const Outcome o = convert(text, {-10, 30, 20, 60});
        ASSERT_TRUE(o.read) << text << ": " << o.err.code << " " << o.err.message;
        EXPECT_LE(o.ours_vs_proj, 1e-3) << text;
        char buf[512];
        ASSERT_EQ(qo_formatter_object_to_str(o.read.get(), nullptr, 0x40000, sizeof buf, buf), 0);
        const std::string h = std::strstr(text, "+h=35785831") ? "+h=35785831.0" : "+h=3000000.0";
        EXPECT_NE(std::string(buf).find(h), std::string::npos) << buf;
    }
}

// ---- Every key on every projection --------------------------------------------------------

// A string of each projection of the form (parameters away from their defaults, centred on 5E
// where the projection has a centre) and the area its points are taken from.
const struct Base {
    const char* text;
    Area area = {-10, 30, 20, 60};
} kBases[] = {
    {"+proj=aea +lat_1=20 +lat_2=50 +lat_0=10 +lon_0=5"}, {"+proj=aeqd +lat_0=40 +lon_0=5"},
    {"+proj=aitoff +lon_0=5"}, {"+proj=bonne +lat_1=45 +lon_0=5"}, {"+proj=cass +lat_0=40 +lon_0=5", {0, 35, 10, 45}},
    {"+proj=cea +lat_ts=30 +lon_0=5"}, {"+proj=comill +lon_0=5"}, {"+proj=crast +lon_0=5"}, {"+proj=eck1 +lon_0=5"},
    {"+proj=eck2 +lon_0=5"}, {"+proj=eck3 +lon_0=5"}, {"+proj=eck4 +lon_0=5"}, {"+proj=eck5 +lon_0=5"},
    {"+proj=eck6 +lon_0=5"}, {"+proj=eck_greif +lon_0=5 +lat_0=0"}, {"+proj=eqc +lat_ts=30 +lon_0=5"},
    {"+proj=eqdc +lat_0=40 +lat_1=30 +lat_2=50 +lon_0=5"}, {"+proj=eqearth +lon_0=5"}, {"+proj=gall +lon_0=5"},
    {"+proj=geos +h=35785831 +lon_0=5"}, {"+proj=gnom +lat_0=40 +lon_0=5"}, {"+proj=goode +lon_0=5"},
    {"+proj=hammer +lon_0=5 +lat_0=0"}, {"+proj=igh +lon_0=5"}, {"+proj=krovak +ellps=bessel", {12, 48, 19, 51}},
    {"+proj=labrd +lat_0=-18.9 +lon_0=46.4 +azi=18.9 +k=0.9995", {44, -24, 49, -14}}, {"+proj=laea +lat_0=40 +lon_0=5"},
    {"+proj=lcc +lat_1=33 +lat_2=45 +lat_0=39 +lon_0=5"}, {"+proj=loxim +lat_1=40 +lon_0=5"},
    {"+proj=mbtfpq +lon_0=5"}, {"+proj=merc +lon_0=5"}, {"+proj=mill +lon_0=5"}, {"+proj=moll +lon_0=5"},
    {"+proj=natearth +lon_0=5"}, {"+proj=natearth2 +lon_0=5"}, {"+proj=nsper +lat_0=40 +lon_0=5 +h=3000000"},
    {"+proj=nzmg", {166, -47, 179, -34}}, {"+proj=omerc +lat_0=40 +lonc=5 +alpha=30", {0, 35, 10, 45}},
    {"+proj=ortho +lat_0=40 +lon_0=5"}, {"+proj=patterson +lon_0=5"}, {"+proj=poly +lat_0=40 +lon_0=5"},
    {"+proj=qsc +lon_0=5"}, {"+proj=qua_aut +lon_0=5"}, {"+proj=robin +lon_0=5"}, {"+proj=sinu +lon_0=5"},
    {"+proj=somerc +lat_0=46 +lon_0=7", {6, 45.5, 8, 47}}, {"+proj=stere +lat_0=40 +lon_0=5"},
    {"+proj=sterea +lat_0=40 +lon_0=5"}, {"+proj=tcea +lat_0=40 +lon_0=5", {0, 30, 10, 60}},
    {"+proj=times +lon_0=5"}, {"+proj=tmerc +lat_0=40 +lon_0=5", {0, 30, 10, 60}},
    {"+proj=tpeqd +lat_1=40 +lat_2=50 +lon_1=0 +lon_2=20"}, {"+proj=ups", {-180, 80, 180, 88}},
    {"+proj=utm +zone=31", {0, 30, 6, 60}}, {"+proj=vandg +lon_0=5"}, {"+proj=wag4 +lon_0=5 +lat_0=0"},
    {"+proj=wag5 +lon_0=5"}, {"+proj=wag7 +lon_0=5 +lat_0=0"}, {"+proj=wink1 +lon_0=5 +lat_ts=30"},
    {"+proj=wink2 +lon_0=5 +lat_1=30"}, {"+proj=wintri +lon_0=5 +lat_1=50"},
};

// Every key PROJ reads for these projections, with a value away from its default: general
// ones (axis, longitude handling, geocentric latitudes, false origin, units, prime meridian,
// ellipsoid), and each projection's own.
const char* const kKeys[] = {
    "+over", "+geoc", "+lon_wrap=180", "+axis=wsu", "+axis=neu", "+k_0=0.9", "+k=0.9", "+hyperbolic", "+guam",
    "+no_rot", "+no_uoff", "+no_off", "+rot_conv", "+alpha=20", "+gamma=10", "+approx", "+czech", "+sweep=x", "+sweep=y",
    "+lat_ts=30", "+lat_0=20", "+lat_1=25", "+lat_2=55", "+lon_1=-5", "+lon_2=15", "+lonc=3", "+azi=10",
    "+h=3000000", "+W=0.25", "+M=2", "+south", "+tilt=10", "+zone=32", "+x_0=1000", "+y_0=-2000", "+pm=paris",
    "+units=ft", "+to_meter=0.5", "+no_defs", "+wktext", "+R_A", "+rf=300", "+b=6350000",
    "+a=6400000", "+f=0.004", "+es=0.008", "+e=0.09",
    // Values of the same keys elsewhere: the other hemisphere, poles, the equator, units.
    "+lat_ts=-30", "+lat_0=-20", "+lat_1=-25", "+lat_2=-55", "+lat_ts=0", "+lat_ts=89", "+lat_0=90", "+lat_1=90",
    "+alpha=90", "+gamma=0", "+azi=-10", "+lonc=-170", "+h=100", "+zone=60", "+to_meter=1200/3937",
    "+R_lat_g=40", "+lat_0=-90", "+lat_0=0", "+lat_1=-90", "+lat_1=0", "+lat_2=90",
};

// Where our reading and PROJ's part, by the start of the key: what our members are described
// to read, and figures PROJ refuses for a projection.
const struct Excuse {
    const char* proj;
    const char* key;
    const char* reason;
    const char* figure = nullptr;  // on every figure, or on this one only
} kExcuses[] = {
    {"cass", "+k_0=0.9", "the Cassini member reads a scale factor; PROJ's Cassini has none"},
    {"cass", "+k=0.9", "the Cassini member reads a scale factor; PROJ's Cassini has none"},
    {"somerc", "+alpha=20", "the Swiss member reads an azimuth; PROJ's somerc has none"},
    {"omerc", "+rot_conv", "the oblique Mercator member reads rot_conv as the natural origin; PROJ ignores it"},
    {"labrd", "+pm=paris", "PROJ approximates the Laborde oblique Mercator: moved on the meridian, its error changes"},
    {"utm", "+R_", "PROJ has no UTM on a sphere"},
    {"ups", "+R_", "PROJ has no UPS on a sphere"},
};

// The projections whose own formulas depart from PROJ's of the same name, on every figure
// (figure null) or on the one given: a string of them is read, but its keys are not weighed.
const struct Departure {
    const char* proj;
    const char* figure;
    const char* reason;
} kDepartures[] = {
    {"eck_greif", nullptr, "PROJ has no eck_greif"},
    {"krovak", "+R=", "refused: PROJ's Krovak projects on Bessel 1841 whatever the figure"},
    {"ups", "+R=", "refused: PROJ has no UPS on a sphere"},
    {"utm", "+R=", "refused: PROJ has no UTM on a sphere"},
    {"goode", nullptr, "Mollweide part shifted by its exact offset; PROJ rounds it to 0.0528 a (22 m)"},
    {"qsc", nullptr, "an equirectangular cube net; PROJ's is the quadrilateralized spherical cube"},
    {"robin", nullptr, "Robinson's table read by the three-point quadratic, y scale 0.8487*0.5072*pi, authalic sphere"},
    {"times", nullptr, "x constants 2.33246/pi and 1.086778/pi, on the sphere of radius (a + b)/2"},
    {"wag5", nullptr, "Wagner V with the latitude factor 0.8855017059025997; PROJ's has none"},
    {"wag7", nullptr, "Wagner VII's exact constants (PROJ's are rounded: 19 m), authalic sphere on an ellipsoid"},
    {"wink2", nullptr, "Winkel II as the mean with an elliptical-meridian projection; PROJ's takes Mollweide"},
    {"hammer", "+ellps=", "the authalic sphere on an ellipsoid; PROJ's the sphere of radius a"},
    {"wag4", "+ellps=", "the authalic sphere on an ellipsoid; PROJ's the sphere of radius a"},
    {"tcea", "+ellps=", "the ellipsoidal form; PROJ's is spherical, of radius a"},
    {"nsper", "+ellps=", "the ellipsoidal perspective; PROJ's is spherical, of radius a"},
    {"ortho", "+ellps=", "the sphere of radius a on an ellipsoid; PROJ's is ellipsoidal"},
};

// Keys whose appended value replaces the base string's own (PROJ reads the first of two equal
// keys): the latitudes and the height, so that the poles, the equator and low heights are weighed
// on every projection that has them.
constexpr const char* kOverriding[] = {"lat_0", "lat_1", "lat_2", "lat_ts", "h"};

// The base string and the key, with the base's own value of an overriding key taken out.
std::string with_key(const char* base, const char* key)
{
    std::string text = base;
    for (const char* name : kOverriding) {
        const std::string k = std::string("+") + name + "=";
        if (std::strncmp(key, k.c_str(), k.size()) != 0)
            continue;
        const size_t at = text.find(" " + k);
        if (at != std::string::npos)
            text.erase(at, text.find(' ', at + 1) == std::string::npos ? std::string::npos
                                                                        : text.find(' ', at + 1) - at);
    }
    return text + " " + key;
}

bool departs(const char* proj, const char* figure)
{
    for (const Departure& d : kDepartures) {
        const size_t n = std::strlen(d.proj);
        if (std::strncmp(proj, d.proj, n) == 0 && (proj[n] == ' ' || proj[n] == 0) &&
            (!d.figure || std::strncmp(figure, d.figure, std::strlen(d.figure)) == 0))
            return true;
    }
    return false;
}

TEST_F(Proj4Keys, EveryKeyOfEveryProjectionIsHonouredOrRefused)
{
    int read = 0, refused = 0, unweighed = 0;
    for (const Base& base : kBases) {
        for (const char* ellipsoid : {"+ellps=GRS80", "+R=6371000"}) {
            const std::string plain = std::string(base.text) + " " + ellipsoid;
            const Outcome before = convert(plain, base.area);
            // Keys are weighed where the projection itself converts as PROJ's does; every
            // projection not listed above does.
            if (departs(base.text + 6, ellipsoid)) {
                ++unweighed;
                continue;
            }
            ASSERT_TRUE(before.read) << plain << ": " << before.err.code << " " << before.err.message;
            ASSERT_TRUE(before.proj_reads) << plain;
            EXPECT_LE(before.ours_vs_proj, 1e-3) << plain;
            if (before.ours_vs_proj > 1e-3)
                continue;
            for (const char* key : kKeys) {
                const std::string text = with_key(base.text, key) + " " + ellipsoid;
                const Outcome o = convert(text, base.area);
                if (!o.read) {
                    ++refused;
                    continue;
                }
                ++read;
                const char* proj = base.text + 6;
                bool excused = false;
                for (const Excuse& e : kExcuses)
                    excused = excused || (std::strncmp(proj, e.proj, std::strlen(e.proj)) == 0 &&
                                          (proj[std::strlen(e.proj)] == ' ' || proj[std::strlen(e.proj)] == 0) &&
                                          std::strncmp(key, e.key, std::strlen(e.key)) == 0 &&
                                          (!e.figure || std::strncmp(ellipsoid, e.figure, std::strlen(e.figure)) == 0));
                if (excused)
                    continue;
                // A key may not take our conversion further from PROJ's than the projection's
                // own formulas do.
                EXPECT_TRUE(o.proj_reads) << text;
                EXPECT_LE(o.ours_vs_proj, before.ours_vs_proj + 1e-3) << text;
            }
        }
    }
    RecordProperty("read", read);
    RecordProperty("refused", refused);
    RecordProperty("unweighed", unweighed);
}

}  // namespace proj4_keys_test
