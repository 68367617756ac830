// Orthographic horizons: the hemisphere's geographic disc with its inset (shrunk near
// the equator), the pole codes by centre latitude, the defaults, and the extent of the
// hemisphere about (0, 0) once the projection is built.
#include "hzn_fixture.h"

#include "crs/core/qo_parameter.h"

using namespace hzn_test;

namespace {

const qo_hzn_vector& vec(int code) { return *qo_horzlist_from_code(code); }

}  // namespace

TEST(OrthographicHorizon, GeographicDiscRadius)
{
    // The full radius is pi/2 less an inset of 6e-5 radians. For a centre 0.25 degrees off the
    // equator the nearer pole is 89.75 degrees away, so the radius shrinks by that 0.25 degrees
    // too and the ring stays short of the pole. At 0.5 degrees it is back to full size.
    const struct {
        double phi_deg, radius;
    } cases[] = {{0, 1.5707363267948966},
                 {0.25, kHalfPi - 0.25 * kDegree - 6e-5},
                 {-0.25, kHalfPi - 0.25 * kDegree - 6e-5},
                 {0.5, 1.5707363267948966},
                 {-0.5, 1.5707363267948966},
                 {40, 1.5707363267948966}};
    for (int code : {43041, 43141}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(code);
            SCOPED_TRACE(c.phi_deg);
            const qo_spheroid_ae sph{1.0, 0.0};
            Parms p;
            p.at(10, 0.4).at(11, c.phi_deg * kDegree);
            HorizonPtr h(vec(code).horizon_gcs(&sph, p.v));
            ASSERT_NE(h, nullptr);
            // Near the equator a plain ring; farther out the disc holds a pole and its
            // ring sweeps -2 pi .. 2 pi with closing points along the pole.
            const bool ring = std::fabs(c.phi_deg) < 0.5;
            if (ring) {
                ASSERT_EQ(h->npoints, 3601);
            }
            // The points skipped at both ends lie along the pole, not at the disc's radius, so
            // measuring them would fail.
            const int first = ring ? 0 : 2, last = ring ? h->npoints : h->npoints - 3;
            for (int i = first; i < last; i += 97)
                ASSERT_NEAR(arc(0.4, c.phi_deg * kDegree, x(h.get(), i), y(h.get(), i)), c.radius, 1e-11) << i;
        }
    }
}

TEST(OrthographicHorizon, PoleCodesAndDefaults)
{
    // The low digit is for the north pole and the high one for the south. Between 1e-5 and 2e-5
    // radians from the equator the nearer pole starts to count, first as 5 and, well inside the
    // disc, as 6.
    const struct {
        double phi;
        int poles;
    } cases[] = {{0, 0x00}, {1e-5, 0x00}, {2e-5, 0x05}, {-2e-5, 0x50}, {45 * kDegree, 0x06},
                 {kHalfPi, 0x06}, {-45 * kDegree, 0x60}};
    for (int code : {43041, 43141}) {
        for (const auto& c : cases) {
            Parms p;
            p.at(10, 0.3).at(11, c.phi);
            qo_pcsinfo info = {};
            const qo_spheroid_ae sph{6378137.0, 0.0066943799901413165};
            // The projected system is passed as null, so the routine has to work from the spheroid
            // and the parameters alone.
            ASSERT_EQ(vec(code).info(&info, nullptr, &sph, p.v, kDegree), 0);
            EXPECT_EQ(info.pole_codes, c.poles) << c.phi;
            EXPECT_EQ(info.flags, 0x12);
            EXPECT_DOUBLE_EQ(info.central_meridian, 0.3 / kDegree);
        }
    }
    Ptr<qo_projection> prj(qo_projection_new("Orthographic"));
    qo_parameter* slots[QO_PARM_COUNT];
    ASSERT_EQ(qo_projection_defaults(prj.get(), slots), 4);
    EXPECT_NE(slots[10], nullptr);
    EXPECT_NE(slots[11], nullptr);
    // The longitude of this projection belongs to slot 10, so the central meridian slot 2 must
    // stay empty.
    EXPECT_EQ(slots[2], nullptr);
    for (qo_parameter* p : slots)
        qo_parameter_del(p);
}

TEST(OrthographicHorizon, ExtentIsTheHemisphereAboutTheOrigin)
{
    HZN_NEEDS_FORWARD(43041);
    auto pcs = system("Orthographic", {{"Longitude_Of_Center", 40.0}, {"Latitude_Of_Center", 60.0},
                                       {"False_Easting", 1000.0}},
                      kFoot, kDegree, 0.0);
    ASSERT_NE(pcs, nullptr);
    double mn[2], mx[2];
    ASSERT_EQ(vec(43041).pcsminmax(pcs.get(), mn, mx), 1);
    // The extent is in feet, so the axis is divided by the unit. It is the whole hemisphere, not
    // the inset disc: 6e-5 radians would shorten it by about 0.04 feet, well over the tolerance.
    const double a = cs_test::kWgs84Axis / kFoot;
    EXPECT_NEAR(mn[0], 1000.0 - a, 1e-3);
    EXPECT_NEAR(mx[0], 1000.0 + a, 1e-3);
    EXPECT_NEAR(mn[1], -a, 1e-3);
    EXPECT_NEAR(mx[1], a, 1e-3);
}
