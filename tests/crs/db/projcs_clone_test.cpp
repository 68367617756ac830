// Clones of projected systems beside their sources: built-in systems of several methods and
// user definitions (feet, grads, edited values), each cloned with and without the source's
// constants loaded, must compare equal, keep the identification and convert points to the
// same bits both ways. They sit beside the factory's tests because the factory installs
// its synonym tables for the whole process on first use.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "crs/core/qo_convert.h"
#include "crs/core/qo_deflists.h"
#include "crs/core/qo_projcs.h"
#include "crs/db/qo_factory.h"
#include "crs/core/cs_fixture.h"

using cs_test::kDegree;
using cs_test::Ptr;

namespace {

constexpr double kFoot = 0.3048;
constexpr double kGrad = 0.015707963267948967;

// Geographic points near the centre and towards the edges of the systems below.
const double kLonLat[][2] = {{9.0, 45.0}, {3.5, 50.5}, {-2.0, 52.0}, {14.0, 48.0}, {0.0, 0.0}, {-75.0, 38.0}};

std::vector<double> forward(qo_projcs* pcs, bool& ok)
{
    std::vector<double> xy;
    for (const auto& p : kLonLat) {
        xy.push_back(p[0]);
        xy.push_back(p[1]);
    }
    ok = qo_geog_to_proj(pcs, static_cast<int>(xy.size() / 2), xy.data()) >= 0;
    return xy;
}

std::vector<double> inverse(qo_projcs* pcs, std::vector<double> xy, bool& ok)
{
    ok = qo_proj_to_geog(pcs, static_cast<int>(xy.size() / 2), xy.data()) >= 0;
    return xy;
}

// Equal as bits, so that two NaNs of one failed point also agree.
bool same_bits(const std::vector<double>& a, const std::vector<double>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

void expect_clone_like_source(qo_projcs* source, const std::string& what)
{
    SCOPED_TRACE(what);
    ASSERT_NE(source, nullptr);
    Ptr<qo_projcs> copy(qo_projcs_clone(source));
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy.get(), source);
    EXPECT_EQ(qo_projcs_eq(copy.get(), source), 1);
    EXPECT_EQ(qo_projcs_eq(source, copy.get()), 1);
    EXPECT_EQ(qo_projcs_code(copy.get()), qo_projcs_code(source));
    EXPECT_EQ(qo_projcs_constants_status(copy.get()), 0) << "a clone loads its own constants";
    const qo_projection* a = qo_projcs_projection(source);
    const qo_projection* b = qo_projcs_projection(copy.get());
    EXPECT_EQ(qo_projection_code(b), qo_projection_code(a));
    EXPECT_EQ(qo_projection_forward(b), qo_projection_forward(a));
    EXPECT_EQ(qo_projection_inverse(b), qo_projection_inverse(a));
    EXPECT_EQ(qo_projection_constfunc(b), qo_projection_constfunc(a));
    for (int i = 0; i < QO_PARM_COUNT; ++i) {
        const qo_parameter* p = source->parameters[i];
        const qo_parameter* q = copy->parameters[i];
        ASSERT_EQ(p == nullptr, q == nullptr) << "slot " << i;
        if (!p)
            continue;
        EXPECT_NE(p, q);
        EXPECT_STREQ(q->header.name, p->header.name) << "slot " << i;
        EXPECT_EQ(qo_parameter_code(q), qo_parameter_code(p)) << "slot " << i;
        EXPECT_EQ(qo_parameter_value(q), qo_parameter_value(p)) << "slot " << i;
    }
    bool ok_source = false, ok_copy = false;
    const std::vector<double> xy = forward(source, ok_source);
    const std::vector<double> xy_copy = forward(copy.get(), ok_copy);
    EXPECT_EQ(ok_copy, ok_source);
    EXPECT_TRUE(same_bits(xy_copy, xy));
    const std::vector<double> back = inverse(source, xy, ok_source);
    const std::vector<double> back_copy = inverse(copy.get(), xy, ok_copy);
    EXPECT_EQ(ok_copy, ok_source);
    EXPECT_TRUE(same_bits(back_copy, back));
}

}  // namespace

TEST(ProjcsClone, BuiltInSystemsCloneEqualAndConvertIdentically)
{
    // Transverse Mercator, spherical and ellipsoidal Mercator, Lambert conic, a national
    // grid, Lambert azimuthal equal area, Krovak, Albers and a Lambert conic in US feet.
    const int codes[] = {32632, 3857, 3395, 2154, 27700, 3035, 5514, 5070, 2263};
    for (int code : codes) {
        for (bool loaded : {false, true}) {
            Ptr<qo_projcs> pcs(static_cast<qo_projcs*>(qo_factory_create_by_type(0, QO_TYPE_PROJCS, nullptr, code, nullptr)));
            if (!pcs) {
                ADD_FAILURE() << "no built-in system " << code;
                continue;
            }
            if (loaded) {
                ASSERT_EQ(qo_projcs_load_constants(pcs.get()), 1) << code;
            }
            expect_clone_like_source(pcs.get(), std::to_string(code) + (loaded ? " loaded" : " not loaded"));
        }
    }
}

TEST(ProjcsClone, UserDefinitionsCloneEqualAndConvertIdentically)
{
    struct Case {
        const char* name;
        const char* projection;
        cs_test::ParmList parms;
        double lin;
        double ang;
    };
    const Case cases[] = {
        {"tm_feet", "Transverse_Mercator",
         {{"False_Easting", 1000.0}, {"Central_Meridian", -75.0}, {"Scale_Factor", 0.9996}}, kFoot, kDegree},
        {"gauss_grads", "Gauss_Kruger", {{"Central_Meridian", 10.0}, {"False_Easting", 500000.0}}, 1.0, kGrad},
        {"albers", "Albers",
         {{"Central_Meridian", 10.0}, {"Standard_Parallel_1", 60.0}, {"Standard_Parallel_2", 20.0},
          {"Latitude_Of_Origin", 30.0}},
         1.0, kDegree},
        {"lcc_one_parallel", "Lambert_Conformal_Conic", {{"Central_Meridian", 3.0}, {"Latitude_Of_Origin", 46.5}},
         1.0, kDegree},
        {"equal_earth", "Equal_Earth", {{"Central_Meridian", 0.0}}, 1.0, kDegree},
        {"stereo", "Stereographic", {{"Central_Meridian", 5.0}, {"Latitude_Of_Origin", 52.0}}, kFoot, kDegree},
        {"mercator", "Mercator", {{"Central_Meridian", 0.0}, {"Standard_Parallel_1", 20.0}}, 1.0, kDegree},
    };
    for (const Case& c : cases) {
        for (bool loaded : {false, true}) {
            Ptr<qo_projcs> pcs(cs_test::projcs_completed(c.name, c.projection, c.parms, c.lin, c.ang));
            if (!pcs) {
#ifdef QUILLET_MORVANE_REVISION
                if (std::strcmp(c.projection, "Equal_Earth") == 0)
                    continue;  // not in the older projection list
#endif
                ADD_FAILURE() << c.name;
                continue;
            }
            if (loaded)
                qo_projcs_load_constants(pcs.get());
            expect_clone_like_source(pcs.get(), std::string(c.name) + (loaded ? " loaded" : " not loaded"));
        }
    }
}

TEST(ProjcsClone, EditedSystemsCloneWithTheirEdits)
{
    // A value set after construction and the copy into feet both reach the clone.
    Ptr<qo_projcs> pcs(cs_test::projcs_completed("edited", "Transverse_Mercator", {{"Central_Meridian", 9.0}}));
    ASSERT_NE(pcs, nullptr);
    ASSERT_EQ(qo_projcs_load_constants(pcs.get()), 1);
    ASSERT_EQ(qo_projcs_parameter_value_set(pcs.get(), 100010, 12.0), 0);
    expect_clone_like_source(pcs.get(), "central meridian edited");
    Ptr<qo_linunit> foot(qo_linunit_new("Foot", kFoot));
    Ptr<qo_projcs> feet(qo_projcs_clone_alterunits(pcs.get(), foot.get(), nullptr));
    expect_clone_like_source(feet.get(), "copied into feet");
}

TEST(ProjcsClone, EveryProjectionListNameFindsItsOwnRow)
{
    // A clone takes the row of the projection's code when the object carries that row's
    // name; this holds only while no two list names are equal under the name comparison.
    int rows = 0;
    for (int i = 0; const qo_prj_vector* row = qo_projlist_from_indx(i); ++i, ++rows) {
        EXPECT_EQ(qo_projlist_from_name(row->name), row) << row->name;
        Ptr<qo_projection> prj(qo_projection_new(row->name));
        ASSERT_NE(prj, nullptr) << row->name;
        Ptr<qo_projection> copy(qo_projection_clone(prj.get()));
        ASSERT_NE(copy, nullptr) << row->name;
        EXPECT_EQ(qo_projection_code(copy.get()), row->code);
        EXPECT_EQ(qo_projection_forward(copy.get()), row->forward);
        EXPECT_STREQ(copy->header.name, row->name);
    }
    EXPECT_GT(rows, 40);
}
