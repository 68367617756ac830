// Mercator horizons: the world envelope cut at +-89 degrees about any central meridian,
// the projected rectangle against PROJ's image of (180, 89) on sphere and ellipsoid
// (standard parallel, scale factor, latitude of origin), the variants' routing and
// defaults, the auxiliary-sphere radius and authalic limit, the information record.
#include "hzn_fixture.h"

#include "crs/core/qo_parameter.h"
#include "crs/math/qo_ellipsoid.h"

using namespace hzn_test;

namespace {

constexpr double kWgsA = 6378137.0;
constexpr double kWgsE2 = 0.0066943799901413165;
// 89 degrees in radians. The envelope test compares latitudes with it by exact equality, so it has
// to be the same double that the horizon stores.
constexpr double k89 = 1.5533430342749532;

// The lookup result is dereferenced at once, so the code passed in must be a registered one.
const qo_hzn_vector& vec(int code) { return *qo_horzlist_from_code(code); }

// The spheroid lives on this stack frame only for the length of the call; the returned horizon
// passes into the HorizonPtr, which owns it from then on.
HorizonPtr run(qo_hzn_gen_rtn fn, double a, double e2, const Parms& p)
{
    const qo_spheroid_ae sph{a, e2};
    return HorizonPtr(fn(&sph, p.v));
}

}  // namespace

TEST(MercatorHorizon, EnvelopeCutAt89Degrees)
{
    // Each edge lies 180 degrees from the central meridian, pulled in by 2e-7 radians and not
    // wrapped: for 90 the box runs from -90 to 270 degrees. -180 gives the same box as 180. A NaN
    // meridian gives zero width and replicate 0, while the latitudes stay at 89 degrees either
    // side.
    const struct {
        double cm, west, east;
        int replicate;
    } cases[] = {{0, -kPi + 2e-7, kPi - 2e-7, 3},
                 {180, 2e-7, kTwoPi - 2e-7, 1},
                 {-180, 2e-7, kTwoPi - 2e-7, 1},
                 {90, -kHalfPi + 2e-7, 3 * kHalfPi - 2e-7, 3},
                 {NAN, 0, 0, 0}};
    for (int code : {43004, 43069, 43070, 43104}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(code);
            SCOPED_TRACE(c.cm);
            Parms p;
            p.at(2, c.cm * kDegree);
            auto h = run(vec(code).horizon_gcs, kWgsA, kWgsE2, p);
            ASSERT_NE(h, nullptr);
            EXPECT_EQ(h->replicate, c.replicate);
            // Near 2 pi neighbouring doubles are about 9e-16 apart, so this tolerance leaves room
            // for a single rounding step.
            EXPECT_NEAR(x(h.get(), 0), c.west, 1e-15);
            EXPECT_NEAR(x(h.get(), 1), c.east, 1e-15);
            EXPECT_EQ(y(h.get(), 0), -k89);
            EXPECT_EQ(y(h.get(), 1), k89);
        }
    }
}

TEST(MercatorHorizon, RectangleIsTheImageOf89Degrees)
{
    // Corner (180, 89) from PROJ: proj +proj=merc +R=1; +ellps=WGS84 [+lat_ts=40] [+k=0.9].
    const struct {
        double a, e2, phi1, k0;
        double x, y;
    } cases[] = {{1.0, 0.0, 0.0, 1.0, kPi, 4.741349},
                 {kWgsA, kWgsE2, 0.0, 1.0, 20037508.342789, 30198185.169877},
                 {kWgsA, kWgsE2, 40.0, 1.0, 15370894.252551, 23165211.109303},
                 {kWgsA, kWgsE2, 0.0, 0.9, 18033757.508510, 27178366.652889}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.phi1);
        Parms p;
        // Slot 2 holds a central meridian of 1 radian, yet the expected x stays symmetric about 0:
        // the projected rectangle must not move with the meridian.
        p.at(3, c.phi1 * kDegree).at(5, c.k0).at(2, 1.0);
        auto h = run(vec(43004).horizon_pcs, c.a, c.e2, p);
        ASSERT_NE(h, nullptr);
        // The expected values are rounded to six decimals, so the unit sphere can be held to 1e-6
        // and the metre cases to 1e-5.
        const double tol = c.a == 1.0 ? 1e-6 : 1e-5;
        // Only x is inset, by 1e-6 in output units whatever the radius; y is the plain image of 89
        // degrees.
        EXPECT_NEAR(x(h.get(), 1), c.x - 1e-6, tol);
        EXPECT_NEAR(x(h.get(), 0), -c.x + 1e-6, tol);
        EXPECT_NEAR(y(h.get(), 1), c.y, tol);
        EXPECT_NEAR(y(h.get(), 0), -c.y, tol);
    }
}

TEST(MercatorHorizon, LatitudeOfOriginLowersTheRectangle)
{
    Parms p;
    p.at(5, 1.0);
    auto base = run(vec(43070).horizon_pcs, 1.0, 0.0, p);
    p.at(6, 30 * kDegree);
    auto shifted = run(vec(43070).horizon_pcs, 1.0, 0.0, p);
    // The Mercator ordinate of 30 degrees on the unit sphere, ln tan 60 = 0.5493. Both edges drop
    // by it, so the height of the rectangle does not change.
    const double d = std::log(std::tan(kPi / 4 + 15 * kDegree));
    EXPECT_NEAR(y(shifted.get(), 0), y(base.get(), 0) - d, 1e-14);
    EXPECT_NEAR(y(shifted.get(), 1), y(base.get(), 1) - d, 1e-14);
    // Variant A has no standard parallel: R = a k0.
    Parms a;
    a.at(5, 0.5);
    auto va = run(vec(43069).horizon_pcs, 2.0, 0.0, a);
    // With a = 2 and k0 = 0.5 the radius is 1, and the tolerance is tight enough to show the 1e-6
    // inset itself.
    EXPECT_NEAR(x(va.get(), 1), kPi - 1e-6, 1e-12);
}

TEST(MercatorHorizon, AuxiliarySphere)
{
    const double rq = qo_auth_r(kWgsA, kWgsE2), b = kWgsA * std::sqrt(1 - kWgsE2);
    // ln tan 89.5 degrees, the ordinate of 89 degrees on a unit sphere; it scales with the radius
    // that the type selects.
    const double c = 4.741348760364697;
    const struct {
        double type, r;
    } cases[] = {{0, kWgsA}, {1, b}, {2, rq}, {3, rq}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.type);
        Parms p;
        p.at(12, k.type).at(5, 0.5).at(6, 0.3);  // scale and origin ignored
        auto h = run(vec(43104).horizon_pcs, kWgsA, kWgsE2, p);
        EXPECT_NEAR(x(h.get(), 1), kPi * k.r - 1e-6, 1e-6);
        EXPECT_NEAR(y(h.get(), 1), c * k.r, 1e-6);
    }
    Parms p3;
    p3.at(12, 3.0);
    auto g = run(vec(43104).horizon_gcs, kWgsA, kWgsE2, p3);
    // For type 3 the 89 degree limit is an authalic latitude. Turned back into a geodetic one it
    // lies slightly nearer the pole, hence the check that it exceeds k89.
    EXPECT_NEAR(y(g.get(), 1), qo_beta_to_phi(kWgsE2, k89), 1e-14);
    EXPECT_GT(y(g.get(), 1), k89);
    auto s = run(vec(43104).horizon_gcs, kWgsA, 0.0, p3);  // a sphere ignores the type
    EXPECT_EQ(y(s.get(), 1), k89);
}

TEST(MercatorHorizon, DefaultsAndInformation)
{
    const struct {
        const char* name;
        int count;
        int slots[6];
    } cases[] = {{"Mercator", 4, {0, 1, 2, 3, -1, -1}},
                 {"Mercator_Auxiliary_Sphere", 5, {0, 1, 2, 3, 12, -1}},
                 {"Mercator_Variant_A", 4, {0, 1, 2, 5, -1, -1}},
                 {"Mercator_Variant_C", 5, {0, 1, 2, 3, 6, -1}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Ptr<qo_projection> prj(qo_projection_new(c.name));
        // The array starts uninitialised and the loop below reads each slot, so the test depends
        // on the call writing null to the slots a projection does not use.
        qo_parameter* slots[QO_PARM_COUNT];
        ASSERT_EQ(qo_projection_defaults(prj.get(), slots), c.count);
        int filled = 0;
        for (int s : c.slots) {
            if (s >= 0) {
                EXPECT_NE(slots[s], nullptr) << s;
                ++filled;
            }
        }
        // Comparing the totals catches a parameter in a slot that the table does not list. The
        // caller owns the parameters and deletes them here.
        int nonnull = 0;
        for (qo_parameter* p : slots) {
            nonnull += p != nullptr;
            qo_parameter_del(p);
        }
        EXPECT_EQ(nonnull, filled);

        auto pcs = system(c.name, {{"Central_Meridian", -20.0}, {"Standard_Parallel_1", 0.0}, {"Scale_Factor", 1.0},
                                   {"Latitude_Of_Origin", 0.0}});
        ASSERT_NE(pcs, nullptr);
        InfoPtr info(qo_pcsinfo_generate_extended(pcs.get(), 0));
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->pole_codes, 0x00);
        EXPECT_EQ(info->flags, 0x12);
        EXPECT_EQ(info->flags2, 0x01);
        EXPECT_DOUBLE_EQ(info->central_meridian, -20.0);
    }
}

TEST(MercatorHorizon, ExtentProjects89Degrees)
{
    HZN_NEEDS_FORWARD(43004);
    // The meridian at 100 degrees leaves the x limits at pi times the axis, while the false
    // northing moves both y limits up by 10.
    auto pcs = system("Mercator", {{"Central_Meridian", 100.0}, {"Standard_Parallel_1", 0.0}, {"False_Northing", 10.0}});
    ASSERT_NE(pcs, nullptr);
    double mn[2], mx[2];
    ASSERT_EQ(qo_horzlist_from_code(43004)->pcsminmax(pcs.get(), mn, mx), 1);
    EXPECT_NEAR(mx[0], 20037508.342789, 1e-5);
    EXPECT_NEAR(mx[1], 30198185.169877 + 10.0, 1e-5);
    EXPECT_NEAR(mn[1], -30198185.169877 + 10.0, 1e-5);
}
