// Gnomonic horizons: the 75-degree disc's pole codes by centre latitude, Gnomonic as the
// ellipsoidal module on the sphere of radius a, the ellipsoidal disc read with
// geocentric latitudes, and the extent of the disc once the projections are built.
#include "hzn_fixture.h"

#include "crs/core/qo_parameter.h"
#include "crs/math/qo_ellipsoid.h"

using namespace hzn_test;

namespace {

constexpr double kWgsA = 6378137.0;
constexpr double kWgsE2 = 0.0066943799901413165;

const qo_hzn_vector& vec(int code) { return *qo_horzlist_from_code(code); }

HorizonPtr gcs(int code, double a, double e2, double lon, double lat)
{
    const qo_spheroid_ae sph{a, e2};
    Parms p;
    p.at(10, lon).at(11, lat);
    return HorizonPtr(vec(code).horizon_gcs(&sph, p.v));
}

}  // namespace

TEST(GnomonicHorizon, PoleCodesByCentreLatitude)
{
    const struct {
        double phi;
        int poles;
    } cases[] = {{0, 0x00}, {10 * kDegree, 0x00}, {0.26179938779914935, 0x05}, {-0.26179938779914935, 0x50},
                 {20 * kDegree, 0x06}, {kHalfPi, 0x06}, {-kHalfPi, 0x60}};
    for (int code : {43065, 43047, 43147}) {
        for (const auto& c : cases) {
            qo_pcsinfo info = {};
            const qo_spheroid_ae sph{kWgsA, kWgsE2};
            Parms p;
            p.at(10, 0.2).at(11, c.phi);
            ASSERT_EQ(vec(code).info(&info, nullptr, &sph, p.v, kDegree), 0);
            EXPECT_EQ(info.pole_codes, c.poles) << code << " " << c.phi;
            EXPECT_EQ(info.flags, 0x12);
            EXPECT_DOUBLE_EQ(info.central_meridian, 0.2 / kDegree);
        }
    }
    Ptr<qo_projection> prj(qo_projection_new("Gnomonic_Auxiliary_Sphere"));
    qo_parameter* slots[QO_PARM_COUNT];
    ASSERT_EQ(qo_projection_defaults(prj.get(), slots), 5);
    EXPECT_NE(slots[12], nullptr);
    for (qo_parameter* p : slots)
        qo_parameter_del(p);
}

TEST(GnomonicHorizon, DiscsOnSphereAndEllipsoid)
{
    // Gnomonic on an ellipsoid is the ellipsoidal module on the sphere of radius a.
    auto g = gcs(43047, kWgsA, kWgsE2, 0.5, 0.3), s = gcs(43065, kWgsA, 0.0, 0.5, 0.3);
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->npoints, s->npoints);
    for (int i = 0; i < 2 * g->npoints; ++i)
        ASSERT_EQ(g->points[i], s->points[i]);
    // The disc holds the north pole: skip the closing points along the pole.
    for (int i = 2; i < s->npoints - 3; i += 37)
        ASSERT_NEAR(arc(0.5, 0.3, x(s.get(), i), y(s.get(), i)), 75 * kDegree, 1e-12) << i;
    // On the ellipsoid the disc's latitudes are geocentric ones taken to geodetic.
    auto e = gcs(43065, kWgsA, kWgsE2, 0.0, 0.0);
    ASSERT_NE(e, nullptr);
    EXPECT_NEAR(y(e.get(), 0), qo_phig_to_phi(kWgsE2, 75 * kDegree), 1e-12);
    EXPECT_GT(y(e.get(), 0), 75 * kDegree);
}

TEST(GnomonicHorizon, ExtentOnASphere)
{
    HZN_NEEDS_FORWARD(43047);
    auto pcs = system("Gnomonic", {{"Longitude_Of_Center", 30.0}, {"Latitude_Of_Center", 50.0}}, 1.0, kDegree, 0.0);
    ASSERT_NE(pcs, nullptr);
    double mn[2], mx[2];
    ASSERT_EQ(vec(43047).pcsminmax(pcs.get(), mn, mx), 1);
    const double r = cs_test::kWgs84Axis * 3.7320508075688776;
    EXPECT_NEAR(mn[0], -r, 1e-3);
    EXPECT_NEAR(mx[1], r, 1e-3);
}
