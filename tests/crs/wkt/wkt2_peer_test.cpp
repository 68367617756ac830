// WKT2 element readers on PROJ's own WKT2_2015 texts: every EPSG ellipsoid and prime
// meridian of PROJ's database read back with PROJ's values (axes in feet, meridians in
// grads), and the axis units of a geographic system in grads.
#include <gtest/gtest.h>
#include <proj.h>

#include <cmath>
#include <memory>
#include <string>

#include "crs/core/qo_axis.h"
#include "crs/core/qo_object.h"
#include "crs/core/qo_primem.h"
#include "crs/core/qo_spheroid.h"
#include "crs/core/qo_unit.h"
#include "crs/wkt/qo_wkt2.h"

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

}  // namespace
