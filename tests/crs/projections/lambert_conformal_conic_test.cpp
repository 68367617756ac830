// Lambert Conformal Conic record: validation reports and the ordering of the parallels, the
// comparator and adjuster, rejected parallels, the poles of the cone, the sphere switch, and
// the degenerate forms handed to the Mercator and polar Stereographic records.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "crs/core/qo_constants.h"
#include "crs/core/qo_convert.h"
#include "crs/core/qo_deflist_rows.h"
#include "projection_record_support.h"

namespace {

using prjrec::kDeg;
using prjrec::Parm;
using prjrec::Slots;

// Follows the conic record from named parameters to converted points. Validation reports omissions
// and reorders the parallels, the adjuster fills in absent ones, constfunc turns the slots into
// constants, and forward and inverse use those constants or, given null, derive their own. Slots 2
// to 6 hold the central meridian, the two parallels, the scale and the latitude of origin. Pairs
// of parallels that do not make a cone are either refused or passed to another projection, and the
// last tests compare the record with those projections directly.
const qo_prj_vector& lcc = qo_prj_lambert_conformal_conic_vector;
const qo_spheroid_ae kWgs84{6378137.0, 0.0066943799901413165};

TEST(LambertConformalConic, ValidationReportsEachMissingParameter)
{
    struct Row {
        std::vector<std::pair<const char*, double>> given;
        int ok;
        std::vector<std::string> reports;
    };
    // One parallel or the latitude of origin is enough to define the cone. A single parallel draws
    // no report for the other, and when all three are absent the combined name is reported as an
    // error. The central meridian has no such substitute.
    const std::vector<Row> rows = {
        {{{"False_Easting", 0}, {"False_Northing", 0}, {"Central_Meridian", 0}, {"Standard_Parallel_1", 30},
          {"Standard_Parallel_2", 60}, {"Latitude_Of_Origin", 0}},
         1,
         {}},
        {{{"Central_Meridian", 0}, {"Standard_Parallel_1", 30}, {"Standard_Parallel_2", 60}, {"Latitude_Of_Origin", 0}},
         1,
         {"2:False_Easting", "2:False_Northing"}},
        {{{"Standard_Parallel_1", 30}}, 0, {"2:False_Easting", "2:False_Northing", "4:Central_Meridian", "2:Latitude_Of_Origin"}},
        {{{"Central_Meridian", 0}, {"Latitude_Of_Origin", 30}}, 1, {"2:False_Easting", "2:False_Northing"}},
        {{{"Central_Meridian", 0}, {"Standard_Parallel_2", 30}}, 1, {"2:False_Easting", "2:False_Northing", "2:Latitude_Of_Origin"}},
        {{{"False_Easting", 0}, {"False_Northing", 0}, {"Central_Meridian", 0}},
         0,
         {"2:Latitude_Of_Origin", "4:Standard_Parallel_1/Standard_Parallel_2"}},
    };
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE("row " + std::to_string(i));
        Slots s({});
        for (const auto& [name, value] : rows[i].given) {
            qo_parameter* p = qo_parameter_new(name, value);
            ASSERT_NE(p, nullptr);
            // The parameter goes into the slot given by its own index, so the order of names
            // within a row does not matter.
            s.get()[qo_parameter_index(p)] = p;
        }
        qo_errext err{};
        const auto [ok, reports] = prjrec::validate(lcc, s, &err);
        EXPECT_EQ(ok, rows[i].ok);
        EXPECT_EQ(reports, rows[i].reports);
        if (!rows[i].ok) {
            // The error level is checked for failing rows alone, since passing rows may carry
            // reports too.
            EXPECT_EQ(err.level, QO_ERR_LEVEL_ERROR);
        }
    }
}

TEST(LambertConformalConic, ValidationOrdersParallelsByMagnitude)
{
    struct Row {
        double p1, p2, want1, want2;
    } rows[] = {{60, -30, -30, 60}, {-60, 60, -60, 60}, {30, 60, 30, 60}, {-45, 20, 20, -45}};
    // Validation rewrites the slots it is given. The parallel smaller in magnitude goes first, so
    // (60, -30) becomes (-30, 60); equal magnitudes such as (-60, 60) stay as they are.
    for (const Row& r : rows) {
        Slots s({{"Central_Meridian", 0}, {"Standard_Parallel_1", r.p1}, {"Standard_Parallel_2", r.p2}});
        prjrec::validate(lcc, s);
        EXPECT_EQ(s.value(3), r.want1) << r.p1 << " " << r.p2;
        EXPECT_EQ(s.value(4), r.want2) << r.p1 << " " << r.p2;
    }
}

TEST(LambertConformalConic, ComparatorAcceptsParallelsInEitherOrder)
{
    ASSERT_NE(lcc.compfunc, nullptr);
    double a[QO_PARM_COUNT] = {500000, 0, -100, 30, 60, 1, 20};
    double b[QO_PARM_COUNT] = {500000, 0, -100, 60, 30, 1, 20};
    EXPECT_EQ(lcc.compfunc(a, b), 1);
    // One step of a double at 500000 is about 5.8e-11, so this shows the false easting is compared
    // exactly, without a tolerance.
    b[0] = std::nextafter(500000.0, 1e9);
    EXPECT_EQ(lcc.compfunc(a, b), 0);
}

TEST(LambertConformalConic, LatitudeOfOriginAloneMakesTheTangentCone)
{
    Slots s({{"False_Easting", 0}, {"False_Northing", 0}, {"Central_Meridian", 10}, {"Latitude_Of_Origin", 30}});
    prjrec::ProjcsPtr pcs = prjrec::make_system("Lambert_Conformal_Conic", 6378137.0, 298.257223563, s);
    ASSERT_TRUE(pcs);
    double parm[QO_PARM_COUNT];
    qo_projcs_parm_array(pcs.get(), parm);
    // The adjuster has copied the latitude of origin into both parallels, in radians.
    EXPECT_DOUBLE_EQ(parm[3], 30 * kDeg);
    EXPECT_DOUBLE_EQ(parm[4], 30 * kDeg);
    qo_constants* c = qo_constants_new();
    ASSERT_EQ(lcc.constfunc(c, &kWgs84, parm), 21);
    // With equal parallels the usual quotient of logarithms for the cone constant would be 0/0.
    // The sine of the parallel takes its place, here sin 30 = 0.5.
    EXPECT_DOUBLE_EQ(qo_constants_dvals(c)[0], std::sin(30 * kDeg));
    qo_constants_del(c);
    // Unlike the record's own routines, qo_geog_to_proj takes degrees here. The point is the
    // central meridian at the latitude of origin, which must land on the origin.
    double xy[2] = {10, 30};
    ASSERT_EQ(qo_geog_to_proj(pcs.get(), 1, xy), 1);
    EXPECT_NEAR(xy[0], 0.0, 1e-9);
    EXPECT_NEAR(xy[1], 0.0, 1e-9);
}

TEST(LambertConformalConic, RejectsOneParallelAtAPole)
{
    struct Row {
        double p1, p2, p0;
    } rows[] = {{90, 60, 60}, {30, -90, 0}, {30, 60, -90}, {-30, -60, 90}};
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.p1) + " " + std::to_string(r.p2) + " " + std::to_string(r.p0));
        const Parm p = Parm().deg(3, r.p1).deg(4, r.p2).deg(6, r.p0).set(5, 1.0);
        qo_constants* c = qo_constants_new();
        EXPECT_EQ(lcc.constfunc(c, &kWgs84, p.v), -1);
        // A refused set leaves no constants behind, and the conversions below, which derive their
        // own, refuse it in the same way.
        EXPECT_EQ(qo_constants_dvals(c), nullptr);
        qo_constants_del(c);
        double xy[4] = {0.1, 0.5, 0.2, 0.6};
        EXPECT_EQ(lcc.forward(&kWgs84, p.v, 2, xy, nullptr, nullptr), 0);
        EXPECT_EQ(lcc.inverse(&kWgs84, p.v, 2, xy, nullptr, nullptr), 0);
        EXPECT_EQ(xy[0], 0.1);
        EXPECT_EQ(xy[3], 0.6);
    }
}

TEST(LambertConformalConic, SphereBelowTwoToTheMinus48)
{
    const Parm p = Parm().deg(3, 30).deg(4, 60).deg(6, 40).set(5, 1.0);
    const struct {
        double e2;
        int size;
    } rows[] = {{0.0, 3}, {std::ldexp(1.0, -49), 3}, {std::ldexp(1.0, -48), 21}};
    for (const auto& r : rows) {
        const qo_spheroid_ae sph{6371000.0, r.e2};
        qo_constants* c = qo_constants_new();
        EXPECT_EQ(lcc.constfunc(c, &sph, p.v), r.size) << r.e2;
        // The size is also stored in the second integer constant, and must agree with the value
        // returned.
        EXPECT_EQ(qo_constants_ivals(c)[1], r.size);
        double xy[2] = {0.3, 0.9};
        double tmp[2] = {0.3, 0.9};
        // Stored constants and constants derived on the spot have to give identical bits, so
        // callers may use either form on both sides of the switch.
        ASSERT_EQ(lcc.forward(&sph, p.v, 1, xy, qo_constants_ivals(c), qo_constants_dvals(c)), 1);
        ASSERT_EQ(lcc.forward(&sph, p.v, 1, tmp, nullptr, nullptr), 1);
        EXPECT_EQ(xy[0], tmp[0]);
        EXPECT_EQ(xy[1], tmp[1]);
        qo_constants_del(c);
    }
}

TEST(LambertConformalConic, PolesOfTheCone)
{
    const Parm p = Parm().deg(3, 30).deg(4, 60).deg(6, 40).set(5, 1.0);
    qo_constants* c = qo_constants_new();
    ASSERT_EQ(lcc.constfunc(c, &kWgs84, p.v), 21);
    // The first three constants are the cone constant, the scaled radius factor and the radius at
    // the latitude of origin. A positive n puts the apex at the north pole.
    const double n = qo_constants_dvals(c)[0], aF = qo_constants_dvals(c)[1], rho0 = qo_constants_dvals(c)[2];
    double xy[4] = {0.0, 90 * kDeg, 0.0, -90 * kDeg};
    ASSERT_EQ(lcc.forward(&kWgs84, p.v, 2, xy, nullptr, qo_constants_dvals(c)), 2);
    // The pole at the apex is the apex itself: radius 0, so its northing is rho0. The other
    // pole is held 25 ulp inside the pole, a finite but very large radius.
    EXPECT_EQ(xy[0], 0.0);
    EXPECT_EQ(xy[1], rho0);
    EXPECT_GT(n, 0.0);
    EXPECT_GT(aF, 0.0);
    EXPECT_TRUE(std::isfinite(xy[3]));
    // Northing is rho0 minus the radius, so the huge radius of the south pole makes it strongly
    // negative.
    EXPECT_LT(xy[3], -1e9);
    double back[2] = {xy[0], xy[1]};
    ASSERT_EQ(lcc.inverse(&kWgs84, p.v, 1, back, nullptr, qo_constants_dvals(c)), 1);
    // At radius 0 the longitude is undetermined, so latitude alone is checked.
    EXPECT_NEAR(back[1], 90 * kDeg, 1e-12);
    qo_constants_del(c);
}

TEST(LambertConformalConic, AntimeridianKeepsItsSideWithCentralMeridianZero)
{
    const Parm p = Parm().deg(3, 30).deg(4, 60).deg(6, 40).set(5, 1.0);
    for (const qo_spheroid_ae& sph : {kWgs84, qo_spheroid_ae{6371000.0, 0.0}}) {
        // Both signs of pi name the same meridian but lie on opposite edges of the map. Longitude
        // is compared exactly, so an inverse that folded one sign into the other would fail.
        for (double lon : {M_PI, -M_PI}) {
            for (double lat : {-30.0, 10.0, 45.0, 80.0}) {
                double xy[2] = {lon, lat * kDeg};
                ASSERT_EQ(lcc.forward(&sph, p.v, 1, xy, nullptr, nullptr), 1);
                ASSERT_EQ(lcc.inverse(&sph, p.v, 1, xy, nullptr, nullptr), 1);
                EXPECT_EQ(xy[0], lon) << lat;
                EXPECT_NEAR(xy[1], lat * kDeg, 1e-12);
            }
        }
    }
}

TEST(LambertConformalConic, CountOfZeroTouchesNothing)
{
    const Parm p = Parm().deg(3, 30).deg(4, 60).set(5, 1.0);
    double xy[2] = {0.25, 0.5};
    EXPECT_EQ(lcc.forward(&kWgs84, p.v, 0, xy, nullptr, nullptr), 0);
    EXPECT_EQ(lcc.inverse(&kWgs84, p.v, 0, xy, nullptr, nullptr), 0);
    EXPECT_EQ(xy[0], 0.25);
    EXPECT_EQ(xy[1], 0.5);
}

// Converts the same points with the conic record and with a delegate record, both ways.
void expect_same_as(const qo_prj_vector& other, const double* lcc_parm, const double* other_parm, double shift_y,
                    const qo_spheroid_ae& sph)
{
    // Here a holds the conic result and then goes through the inverse, while b serves for
    // comparison alone. The northing gets a wider tolerance because a shift is subtracted from it.
    const double pts[][2] = {{-0.5, 0.4}, {2.0, 1.2}, {3.1, 0.05}, {0.2, -0.3}};
    for (const auto& pt : pts) {
        double a[2] = {pt[0], pt[1]}, b[2] = {pt[0], pt[1]};
        ASSERT_GE(lcc.forward(&sph, lcc_parm, 1, a, nullptr, nullptr), 1);
        ASSERT_GE(other.forward(&sph, other_parm, 1, b, nullptr, nullptr), 1);
        EXPECT_DOUBLE_EQ(a[0], b[0]);
        EXPECT_NEAR(a[1], b[1] - shift_y, 1e-9);
        ASSERT_GE(lcc.inverse(&sph, lcc_parm, 1, a, nullptr, nullptr), 1);
        EXPECT_NEAR(a[0], pt[0], 1e-12);
        EXPECT_NEAR(a[1], pt[1], 1e-12);
    }
}

TEST(LambertConformalConic, SymmetricParallelsAreTheMercator)
{
    // Calling a null routine would crash, so the test is skipped until the record has one.
    if (!qo_prj_mercator_vector.forward) GTEST_SKIP() << "the Mercator record has no routines yet";
    // Parallels at sp and -sp give a cone constant of 0, which is a cylinder. At 90 the test asks
    // no more than that constfunc accept the pair; no points are compared.
    for (double sp : {30.0, 0.0, 90.0}) {
        SCOPED_TRACE(sp);
        const Parm p = Parm().deg(2, 10).deg(3, sp).deg(4, -sp).deg(6, 5).set(5, 0.9996);
        const Parm m = Parm().deg(2, 10).deg(3, sp).deg(4, -sp).deg(6, 5).set(5, 0.9996);
        qo_constants* c = qo_constants_new();
        EXPECT_GE(lcc.constfunc(c, &kWgs84, p.v), 0);
        qo_constants_del(c);
        if (sp != 90.0) expect_same_as(qo_prj_mercator_vector, p.v, m.v, 0.0, kWgs84);
    }
}

TEST(LambertConformalConic, BothParallelsAtAPoleAreThePolarStereographic)
{
    if (!qo_prj_stereographic_vector.forward) GTEST_SKIP() << "the Stereographic record has no routines yet";
    // The parallels at 90 give the conic the same plane as this record. False offsets are set in
    // both, yet the origin below still has northing 0, so these routines leave the offsets to
    // their caller.
    const Parm stereo = Parm().set(0, 1000).set(1, 2000).deg(2, 20).deg(6, 90).set(5, 0.994);
    for (double origin : {90.0, 60.0}) {
        SCOPED_TRACE(origin);
        const Parm p = Parm().set(0, 1000).set(1, 2000).deg(2, 20).deg(3, 90).deg(4, 90).deg(6, origin).set(5, 0.994);
        double o[2] = {20 * kDeg, origin * kDeg};
        ASSERT_GE(qo_prj_stereographic_vector.forward(&kWgs84, stereo.v, 1, o, nullptr, nullptr), 1);
        // The stereographic plane has its origin at the pole, whereas the conic measures northing
        // from its own latitude of origin. For 60 degrees the difference is the stereographic
        // northing of that latitude on the central meridian; for 90 it is 0.
        const double shift = origin == 90.0 ? 0.0 : o[1];
        expect_same_as(qo_prj_stereographic_vector, p.v, stereo.v, shift, kWgs84);
        double at_origin[2] = {20 * kDeg, origin * kDeg};
        ASSERT_GE(lcc.forward(&kWgs84, p.v, 1, at_origin, nullptr, nullptr), 1);
        EXPECT_NEAR(at_origin[1], 0.0, 1e-9);
    }
}

}  // namespace
