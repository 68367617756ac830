// WKT2 beside PROJ: the element readers on PROJ's own WKT2_2015 texts (every EPSG
// ellipsoid and prime meridian of PROJ's database read back with PROJ's values, axes in
// feet, meridians in grads); every geographic and vertical system of the built-in database
// read from PROJ's text of its code; and every system we write parsed by PROJ, with
// projected systems converting points as PROJ's own definitions of their codes do.
#include <gtest/gtest.h>
#include <proj.h>

#include <cmath>
#include <memory>
#include <string>

#include "crs/core/qo_axis.h"
#include "crs/core/qo_datum.h"
#include "crs/core/qo_geogcs.h"
#include "crs/core/qo_parameter.h"
#include "crs/core/qo_vertcs.h"
#include "crs/core/qo_object.h"
#include "crs/core/qo_primem.h"
#include "crs/core/qo_spheroid.h"
#include "crs/core/qo_unit.h"
#include "crs/wkt/qo_wkt2.h"
#include "tests/crs/wkt/wkt2_db_fixture.h"

namespace {

struct Del {
    void operator()(void* p) const { qo_object_del(p); }
};
using Obj = std::unique_ptr<void, Del>;

class Proj {
public:
    Proj() : ctx_(proj_context_create()) {}
    ~Proj() { proj_context_destroy(ctx_); }
    PJ_CONTEXT* ctx() const { return ctx_; }
    // The object's WKT2_2015 text on one line; empty when PROJ has none.
    std::string wkt2(PJ* obj) const
    {
        const char* options[] = {"MULTILINE=NO", nullptr};
        const char* text = obj ? proj_as_wkt(ctx_, obj, PJ_WKT2_2015, options) : nullptr;
        return text ? text : "";
    }

private:
    PJ_CONTEXT* ctx_;
};

struct PjDel {
    void operator()(PJ* p) const { proj_destroy(p); }
};
using Pj = std::unique_ptr<PJ, PjDel>;

TEST(Wkt2Peer, EveryEllipsoidInItsOwnUnit)
{
    Proj proj;
    PROJ_STRING_LIST codes = proj_get_codes_from_database(proj.ctx(), "EPSG", PJ_TYPE_ELLIPSOID, 0);
    ASSERT_TRUE(codes);
    int count = 0, in_feet = 0;
    for (PROJ_STRING_LIST c = codes; *c; ++c) {
        Pj e(proj_create_from_database(proj.ctx(), "EPSG", *c, PJ_CATEGORY_ELLIPSOID, 0, nullptr));
        const std::string text = proj.wkt2(e.get());
        ASSERT_FALSE(text.empty()) << *c;
        double a = 0, b = 0, invf = 0;
        int computed = 0;
        ASSERT_TRUE(proj_ellipsoid_get_parameters(proj.ctx(), e.get(), &a, &b, &computed, &invf));
        qo_errext err;
        Obj s(qo_wkt2_spheroid_from_str(text.c_str(), nullptr, &err));
        ASSERT_TRUE(s) << text << ": " << err.message;
        const qo_spheroid* sph = static_cast<const qo_spheroid*>(s.get());
        EXPECT_NEAR(qo_spheroid_axis(sph) / a, 1.0, 1e-12) << text;
        const double f = qo_spheroid_flattening(sph);
        if (invf == 0.0) {
            EXPECT_EQ(f, 0.0) << text;
        } else {
            EXPECT_NEAR(invf * f, 1.0, 1e-12) << text;
        }
        ++count;
        in_feet += text.find("foot") != std::string::npos;
    }
    proj_string_list_destroy(codes);
    EXPECT_GT(count, 40);
    EXPECT_GT(in_feet, 0);
}

TEST(Wkt2Peer, EveryPrimeMeridianInDegrees)
{
    Proj proj;
    PROJ_STRING_LIST codes = proj_get_codes_from_database(proj.ctx(), "EPSG", PJ_TYPE_PRIME_MERIDIAN, 0);
    ASSERT_TRUE(codes);
    int count = 0;
    for (PROJ_STRING_LIST c = codes; *c; ++c) {
        Pj pm(proj_create_from_database(proj.ctx(), "EPSG", *c, PJ_CATEGORY_PRIME_MERIDIAN, 0, nullptr));
        const std::string text = proj.wkt2(pm.get());
        double lon = 0, factor = 0;
        const char* unit = nullptr;
        ASSERT_TRUE(proj_prime_meridian_get_parameters(proj.ctx(), pm.get(), &lon, &factor, &unit));
        qo_errext err;
        Obj p(qo_wkt2_primem_from_str(text.c_str(), nullptr, &err));
        ASSERT_TRUE(p) << text << ": " << err.message;
        const double degrees = lon * factor / (M_PI / 180.0);
        EXPECT_NEAR(qo_primem_longitude(static_cast<qo_primem*>(p.get())), degrees, 1e-12) << text;
        ++count;
    }
    proj_string_list_destroy(codes);
    EXPECT_GT(count, 10);
}

TEST(Wkt2Peer, ParisSystemInGrads)
{
    Proj proj;
    Pj crs(proj_create(proj.ctx(), "EPSG:4807"));
    const std::string text = proj.wkt2(crs.get());
    ASSERT_NE(text.find("ANGLEUNIT[\"grad\""), std::string::npos) << text;
    Obj pm(qo_wkt2_primem_from_str(text.c_str(), nullptr, nullptr));
    ASSERT_TRUE(pm);
    EXPECT_NEAR(qo_primem_longitude(static_cast<qo_primem*>(pm.get())), 2.33722917, 1e-12);
    qo_axis* axis = static_cast<qo_axis*>(qo_wkt2_axis_from_str(text.c_str(), nullptr, nullptr));
    ASSERT_TRUE(axis);
    char buf[80];
    EXPECT_STREQ(qo_axis_name(axis, buf), "geodetic latitude");
    EXPECT_STREQ(qo_axis_abbrev(axis, buf), "Lat");
    EXPECT_STREQ(qo_axis_direction(axis, buf), "north");
    qo_unit* unit = qo_axis_unit(axis);
    ASSERT_TRUE(qo_angunit_p(unit));
    EXPECT_EQ(qo_object_type(unit), 0x200);
    EXPECT_NEAR(qo_angunit_factor(unit), M_PI / 200.0, 1e-18);
    qo_unit_del(unit);
    qo_axis_del(axis);
}

class Wkt2PeerDatabase : public wkt2_test::BuiltinDatabase {
protected:
    Proj proj_;
    // PROJ's WKT2_2015 text of an EPSG code; empty when PROJ does not know it.
    std::string proj_text(int code, PJ_CATEGORY category) const
    {
        Pj crs(proj_create_from_database(proj_.ctx(), "EPSG", std::to_string(code).c_str(), category, 0, nullptr));
        return proj_.wkt2(crs.get());
    }
};

bool near(double a, double b)
{
    return a == b || std::fabs(a - b) <= 1e-12 * std::max(std::fabs(a), std::fabs(b));
}

// What PROJ's object of a system says of it: the ellipsoid, prime meridian (degrees), the
// unit factor and direction of its first axis.
struct ProjFacts {
    double a = 0, f = 0, pm = 0, factor = 0;
    std::string direction;
};

ProjFacts facts_of(PJ_CONTEXT* ctx, PJ* crs, bool geodetic)
{
    ProjFacts out;
    if (Pj e{geodetic ? proj_get_ellipsoid(ctx, crs) : nullptr}) {
        double b = 0, invf = 0;
        int computed = 0;
        proj_ellipsoid_get_parameters(ctx, e.get(), &out.a, &b, &computed, &invf);
        out.f = invf == 0.0 ? 0.0 : 1.0 / invf;
    }
    if (Pj pm{geodetic ? proj_get_prime_meridian(ctx, crs) : nullptr}) {
        double lon = 0, factor = 0;
        proj_prime_meridian_get_parameters(ctx, pm.get(), &lon, &factor, nullptr);
        out.pm = lon * factor / (M_PI / 180.0);
    }
    Pj cs(proj_crs_get_coordinate_system(ctx, crs));
    const char* direction = nullptr;
    proj_cs_get_axis_info(ctx, cs.get(), 0, nullptr, nullptr, &direction, &out.factor, nullptr, nullptr, nullptr);
    out.direction = direction ? direction : "";
    return out;
}

// The geographic and vertical systems of the database, read from PROJ's texts of their codes
// (the unit given by the axes alone, in degrees, grads or feet), carry what PROJ's objects do.
TEST_F(Wkt2PeerDatabase, GeographicAndVerticalSystemsReadFromProjTexts)
{
    constexpr int kThreeAxes = 8449;
    int geographic = 0, vertical = 0;
    for (int type : {0x1, 0x8}) {
        for (int code : codes(type)) {
            Pj crs(proj_create_from_database(proj_.ctx(), "EPSG", std::to_string(code).c_str(), PJ_CATEGORY_CRS, 0,
                                             nullptr));
            const std::string text = proj_.wkt2(crs.get());
            ASSERT_FALSE(text.empty()) << code;
            const ProjFacts want = facts_of(proj_.ctx(), crs.get(), type == 0x1);
            qo_errext err;
            Obj back(qo_formatter_str_to_object(0, text.c_str(), nullptr, &err));
            if (code == kThreeAxes) {
                // PROJ holds this code as a three-dimensional system (an ellipsoidal height
                // axis): a geographic system takes two axes.
                EXPECT_FALSE(back);
                EXPECT_EQ(err.code, 476);
                continue;
            }
            ASSERT_EQ(qo_object_type(back.get()), type) << code << " " << err.code << " " << err.message << "\n" << text;
            if (type == 0x8) {
                const auto* v = static_cast<const qo_vertcs*>(back.get());
                EXPECT_TRUE(near(qo_linunit_factor(qo_vertcs_unit(v)), want.factor)) << code;
                EXPECT_EQ(qo_parameter_value(qo_vertcs_parameters_ptr(v)[1]), want.direction == "up" ? 1.0 : -1.0)
                    << code;
                ++vertical;
                continue;
            }
            const auto* g = static_cast<const qo_geogcs*>(back.get());
            const qo_spheroid* s = qo_datum_spheroid(qo_geogcs_datum(g));
            EXPECT_TRUE(near(qo_spheroid_axis(s), want.a)) << code;
            EXPECT_TRUE(near(qo_spheroid_flattening(s), want.f)) << code;
            EXPECT_TRUE(near(qo_primem_longitude(qo_geogcs_primem(g)), want.pm)) << code;
            EXPECT_TRUE(near(qo_angunit_factor(qo_geogcs_unit(g)), want.factor)) << code;
            ++geographic;
        }
    }
    RecordProperty("geographic", geographic);
    RecordProperty("vertical", vertical);
    EXPECT_EQ(geographic, 622);
    EXPECT_EQ(vertical, 258);
}

// PROJ's projected systems keep their base system's unit in the axes alone, which a base
// system does not read: they are left to their WKT1 text.
TEST_F(Wkt2PeerDatabase, ProjProjectedSystemWithoutBaseUnitIsRefused)
{
    const std::string text = proj_text(27700, PJ_CATEGORY_CRS);
    qo_errext err;
    EXPECT_FALSE(Obj(qo_wkt2_str_to_object(0, text.c_str(), nullptr, &err))) << text;
    EXPECT_EQ(err.code, 427);
}

// Every system of the database as we write it is parsed by PROJ (strictly: no grammar
// warning), and its projected systems convert like PROJ's definition of the same code.
TEST_F(Wkt2PeerDatabase, ProjParsesEverySystemWeWrite)
{
    const char* strict[] = {"STRICT=YES", nullptr};
    PJ_CONTEXT* ctx = proj_context_create();
    const char* none[] = {"/nonexistent"};
    proj_context_set_search_paths(ctx, 1, none);
    proj_log_func(ctx, nullptr, [](void*, int, const char*) {});  // no proj.db on purpose
    int parsed = 0;
    for (int type : {0x1, 0x2, 0x8, 0x10}) {
        for (int code : codes(type)) {
            auto ours = create(type, code);
            const std::string text = wkt2(ours.get(), 0x3);
            PROJ_STRING_LIST warnings = nullptr, errors = nullptr;
            Pj crs(proj_create_from_wkt(ctx, text.c_str(), strict, &warnings, &errors));
            EXPECT_TRUE(crs) << code << " " << (errors && *errors ? *errors : "") << "\n" << text;
            proj_string_list_destroy(warnings);
            proj_string_list_destroy(errors);
            parsed += crs != nullptr;
        }
    }
    proj_context_destroy(ctx);
    RecordProperty("parsed", parsed);
}

TEST_F(Wkt2PeerDatabase, ProjectedSystemsConvertAsTheirCodes)
{
    const struct {
        int source, target;
        double lat, lon, tolerance;  // the tolerance in the target's unit: 1 mm
    } cases[] = {
        {4277, 27700, 52.658007833, 1.716073972, 0.001},
        {4277, 27700, 57.5, -5.5, 0.001},
        {4269, 2236, 27.5, -80.5, 0.001 / 0.3048006096012192},
        {4269, 2236, 25.0, -81.2, 0.001 / 0.3048006096012192},
    };
    for (const auto& c : cases) {
        auto ours = create(0x2, c.target);
        const std::string text = wkt2(ours.get());
        const std::string source = "EPSG:" + std::to_string(c.source);
        const std::string target = "EPSG:" + std::to_string(c.target);
        Pj by_text(proj_create_crs_to_crs(proj_.ctx(), source.c_str(), text.c_str(), nullptr));
        Pj by_code(proj_create_crs_to_crs(proj_.ctx(), source.c_str(), target.c_str(), nullptr));
        ASSERT_TRUE(by_text && by_code) << text;
        const PJ_COORD in = proj_coord(c.lat, c.lon, 0, 0);
        const PJ_COORD a = proj_trans(by_text.get(), PJ_FWD, in);
        const PJ_COORD b = proj_trans(by_code.get(), PJ_FWD, in);
        // Our projected system has easting first, as the code's does.
        EXPECT_NEAR(a.xy.x, b.xy.x, c.tolerance) << c.target;
        EXPECT_NEAR(a.xy.y, b.xy.y, c.tolerance) << c.target;
    }
}

}  // namespace
