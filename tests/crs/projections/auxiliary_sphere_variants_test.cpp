// Auxiliary-sphere variants: validation reports, how Auxiliary_Sphere_Type is read, the sphere
// that each type chooses, type 3 round trips, constants with and without arrays, the same
// results with and without loaded constants, and the Mercator variant's comparator. Variants
// whose base record has no routines yet are skipped.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "crs/core/qo_constants.h"
#include "crs/core/qo_deflist_rows.h"
#include "crs/math/qo_ellipsoid.h"
#include "record_test_support.h"

namespace {

using rectest::kDeg;
using rectest::kWgs84;
using rectest::Parm;
using Reports = std::vector<std::string>;

const qo_prj_vector& merc_auxs = qo_prj_mercator_auxs_vector;

struct Variant {
    const qo_prj_vector* rec;
    const qo_prj_vector* base;
};
const Variant kVariants[] = {
    {&qo_prj_mercator_auxs_vector, &qo_prj_mercator_vector},
    {&qo_prj_miller_cylindrical_auxs_vector, &qo_prj_miller_cylindrical_vector},
    {&qo_prj_mollweide_auxs_vector, &qo_prj_mollweide_vector},
    {&qo_prj_orthographic_auxs_vector, &qo_prj_orthographic_vector},
    {&qo_prj_stereographic_auxs_vector, &qo_prj_stereographic_vector},
    {&qo_prj_van_der_grinten_i_auxs_vector, &qo_prj_van_der_grinten_i_vector},
};

// Parameters every base reads, centred away from the origin so that latitudes matter.
Parm base_parms(double type)
{
    return Parm().deg(2, 10).deg(3, 20).set(5, 0.9996).deg(6, 35).deg(10, 10).deg(11, 35).set(12, type);
}

TEST(AuxiliarySphere, ValidationReports)
{
    const Reports fe{"2:False_Easting", "2:False_Northing"};
    auto with = [&](std::initializer_list<const char*> more) {
        Reports r = fe;
        r.insert(r.end(), more.begin(), more.end());
        return r;
    };
    const struct {
        const qo_prj_vector* rec;
        Reports reports;
    } cases[] = {
        {&merc_auxs, with({"2:Auxiliary_Sphere_Type", "4:Central_Meridian", "2:Standard_Parallel_1"})},
        {&qo_prj_miller_cylindrical_auxs_vector, with({"4:Central_Meridian", "4:Auxiliary_Sphere_Type"})},
        {&qo_prj_mollweide_auxs_vector, with({"4:Central_Meridian", "4:Auxiliary_Sphere_Type"})},
        {&qo_prj_orthographic_auxs_vector,
         with({"4:Longitude_Of_Center", "4:Latitude_Of_Center", "4:Auxiliary_Sphere_Type"})},
        {&qo_prj_stereographic_auxs_vector,
         with({"2:Scale_Factor", "4:Central_Meridian", "4:Auxiliary_Sphere_Type", "2:Latitude_Of_Origin"})},
        {&qo_prj_van_der_grinten_i_auxs_vector, with({"4:Central_Meridian", "4:Auxiliary_Sphere_Type"})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rec->name);
        EXPECT_EQ(rectest::validate(*c.rec, {}), std::make_pair(0, c.reports));
    }
    // The Mercator variant is valid without a type; the others are not.
    EXPECT_EQ(rectest::validate(merc_auxs, {{"Central_Meridian", 0}}).first, 1);
    EXPECT_EQ(rectest::validate(qo_prj_miller_cylindrical_auxs_vector, {{"Central_Meridian", 0}}).first, 0);
}

TEST(AuxiliarySphere, TypeChoosesTheRadius)
{
    const double a = kWgs84.a, b = a * std::sqrt(1 - kWgs84.e2), rq = qo_auth_r(a, kWgs84.e2);
    const struct {
        double type, radius;
    } cases[] = {{0, a}, {0.5, a}, {-0.5, a}, {-1.2, a}, {0.9995, b}, {1, b},  {2, rq},
                 {2.998, rq}, {2.9995, rq}, {3.5, rq}, {4, a}, {7, a}, {std::nan(""), a}};
    for (const auto& c : cases) {
        const Parm parm = Parm().set(12, c.type);
        double p[2] = {1.0, 0.0};  // on the equator the latitude conversion does not matter
        ASSERT_EQ(merc_auxs.forward(&kWgs84, parm.v, 1, p, nullptr, nullptr), 1) << c.type;
        EXPECT_NEAR(p[0], c.radius, 1e-8) << c.type;
    }
    // Types 2 and 3 differ only through the latitudes.
    double t2[2] = {1.0, 50 * kDeg}, t3[2] = {1.0, 50 * kDeg};
    merc_auxs.forward(&kWgs84, Parm().set(12, 2).v, 1, t2, nullptr, nullptr);
    merc_auxs.forward(&kWgs84, Parm().set(12, 3).v, 1, t3, nullptr, nullptr);
    EXPECT_EQ(t2[0], t3[0]);
    EXPECT_LT(t3[1], t2[1]);  // the authalic latitude lies nearer the equator
}

// Each variant over its base; skipped while the base record has no routines.
class AuxiliarySphereVariant : public ::testing::TestWithParam<Variant> {
protected:
    void SetUp() override
    {
        if (!GetParam().base->forward) GTEST_SKIP() << GetParam().base->name << " has no routines yet";
    }
};

TEST_P(AuxiliarySphereVariant, OnASphereEveryTypeIsTheBase)
{
    const Variant& v = GetParam();
    const qo_spheroid_ae sphere{6371000.0, 0.0};
    // The Mercator variant's northings count from the equator with no scale factor: its base
    // sees no latitude of origin and a scale of 1.
    Parm bp = base_parms(0);
    if (v.rec == &merc_auxs) bp.set(5, 1.0).set(6, 0.0);
    for (double type : {0.0, 1.0, 2.0, 3.0}) {
        double p[2] = {40 * kDeg, 50 * kDeg}, q[2] = {p[0], p[1]};
        const Parm parm = base_parms(type);
        ASSERT_GE(v.rec->forward(&sphere, parm.v, 1, p, nullptr, nullptr), 1);
        ASSERT_GE(v.base->forward(&sphere, bp.v, 1, q, nullptr, nullptr), 1);
        EXPECT_DOUBLE_EQ(p[0], q[0]) << type;
        EXPECT_DOUBLE_EQ(p[1], q[1]) << type;
    }
}

TEST_P(AuxiliarySphereVariant, RoundTripAndLoadedConstants)
{
    const Variant& v = GetParam();
    for (double type : {0.0, 1.0, 3.0}) {
        const Parm parm = base_parms(type);
        qo_constants* c = qo_constants_new();
        ASSERT_GE(v.rec->constfunc(c, &kWgs84, parm.v), 0);
        const double lon = 25 * kDeg, lat = 48 * kDeg;
        double loaded[2] = {lon, lat}, temp[2] = {lon, lat};
        ASSERT_GE(v.rec->forward(&kWgs84, parm.v, 1, loaded, qo_constants_ivals(c), qo_constants_dvals(c)), 1);
        ASSERT_GE(v.rec->forward(&kWgs84, parm.v, 1, temp, nullptr, nullptr), 1);
        EXPECT_EQ(loaded[0], temp[0]) << type;
        EXPECT_EQ(loaded[1], temp[1]) << type;
        ASSERT_GE(v.rec->inverse(&kWgs84, parm.v, 1, loaded, qo_constants_ivals(c), qo_constants_dvals(c)), 1);
        EXPECT_NEAR(loaded[0], lon, 1e-10) << type;  // the bases' own inverses may iterate
        EXPECT_NEAR(loaded[1], lat, 1e-10) << type;
        qo_constants_del(c);
    }
}

std::string variant_label(const ::testing::TestParamInfo<Variant>& info)
{
    std::string s = info.param.rec->name;
    std::erase(s, '_');
    return s;
}

INSTANTIATE_TEST_SUITE_P(Records, AuxiliarySphereVariant, ::testing::ValuesIn(kVariants), variant_label);

TEST(AuxiliarySphere, MillerAndVanDerGrintenStoreOnlyTheAuthalicBlock)
{
    for (const qo_prj_vector* rec : {&qo_prj_miller_cylindrical_auxs_vector, &qo_prj_van_der_grinten_i_auxs_vector}) {
        SCOPED_TRACE(rec->name);
        qo_constants* c = qo_constants_new();
        EXPECT_EQ(rec->constfunc(c, &kWgs84, Parm().set(12, 2).v), 0);
        EXPECT_EQ(qo_constants_dvals(c), nullptr);
        EXPECT_EQ(rec->constfunc(c, &kWgs84, Parm().set(12, 3).v), 18);
        EXPECT_EQ(rectest::constants_count(*rec, {6371000.0, 0.0}, Parm().set(12, 3).v), 0);
        qo_constants_del(c);
    }
}

TEST(AuxiliarySphere, MercatorOnASphereIgnoresScaleAndOriginLoadedOrNot)
{
    // A sphere with a scale factor and a latitude of origin: the variant's constants leave both
    // out, and so must a call that computes its constants itself.
    const qo_spheroid_ae sphere{6371000.0, 0.0};
    const Parm parm = Parm().set(5, 0.5).deg(6, 40).deg(3, 10);
    qo_constants* c = qo_constants_new();
    ASSERT_EQ(merc_auxs.constfunc(c, &sphere, parm.v), 2);
    double loaded[2] = {0.5, 0.7}, temp[2] = {0.5, 0.7};
    merc_auxs.forward(&sphere, parm.v, 1, loaded, qo_constants_ivals(c), qo_constants_dvals(c));
    merc_auxs.forward(&sphere, parm.v, 1, temp, nullptr, nullptr);
    EXPECT_EQ(loaded[0], temp[0]);
    EXPECT_EQ(loaded[1], temp[1]);
    EXPECT_NEAR(temp[0], 0.5 * sphere.a * std::cos(10 * kDeg), 1e-8);
    qo_constants_del(c);
}

TEST(AuxiliarySphere, MercatorComparatorIgnoresOtherParameters)
{
    EXPECT_NE(merc_auxs.compfunc, nullptr);
    auto a = rectest::make_system("Mercator_Auxiliary_Sphere", 6378137.0, 298.257223563,
                                  {{"Central_Meridian", 0}, {"Auxiliary_Sphere_Type", 0}});
    auto b = rectest::make_system("Mercator_Auxiliary_Sphere", 6378137.0, 298.257223563,
                                  {{"Central_Meridian", 0}, {"Auxiliary_Sphere_Type", 0}, {"Scale_Factor", 0.9996}});
    auto c = rectest::make_system("Mercator_Auxiliary_Sphere", 6378137.0, 298.257223563,
                                  {{"Central_Meridian", 0}, {"Auxiliary_Sphere_Type", 1}});
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(qo_projcs_eqnn(a.get(), b.get()), 1);
    EXPECT_EQ(qo_projcs_eqnn(a.get(), c.get()), 0);
}

}  // namespace
