// Horizons whose valid area is a cap about the projection's centre: New Zealand map grid
// (traced by geodesics on the ellipsoid), Local, IGAC plano cartesiano, Laborde (the cap on
// the conformal sphere carried back), the vertical near-side perspective and the
// geostationary satellite view (the limb less an inset); their information records, and
// their projected outlines and extents against PROJ. Also the default parameters of every
// module of the oblique, perspective and cap families.
#include "hzn_fixture.h"
#include "proj_peer.h"

#include "crs/core/qo_parameter.h"

using namespace hzn_test;

namespace {

constexpr double kWgsA = 6378137.0;
constexpr double kWgsE2 = 0.0066943799901413165;
constexpr double kIntlA = 6378388.0;
constexpr double kIntlE2 = 0.006722670022333322;

const qo_hzn_vector& vec(int code) { return *qo_horzlist_from_code(code); }

qo_pcsinfo info_of(int code, const qo_spheroid_ae& sph, const Parms& p, int* result = nullptr)
{
    qo_pcsinfo info = {};
    const int r = vec(code).info(&info, nullptr, &sph, p.v, kDegree);
    if (result)
        *result = r;
    return info;
}

// The largest distance in metres between the points of h and the peer's images.
double worst(const qo_horizon* h, const std::vector<double>& want)
{
    double w = 0.0;
    for (int i = 0; i < h->npoints; ++i)
        w = std::max(w, std::hypot(x(h, i) - want[2 * i], y(h, i) - want[2 * i + 1]));
    return w;
}

}  // namespace

TEST(CapHorizons, InformationRecords)
{
    const qo_spheroid_ae wgs{kWgsA, kWgsE2}, ball{kWgsA, 0.0};
    const struct {
        int code;
        const qo_spheroid_ae* sph;
        Parms p;
        int poles, flags;
        double cm;
    } cases[] = {
        // New Zealand map grid: the 20 degree cap reaches a pole from 70 degrees on.
        {43040, &wgs, Parms().at(2, 173 * kDegree).at(6, -41 * kDegree), 0x00, 0x00, 173},
        {43040, &wgs, Parms().at(2, 173 * kDegree).at(6, -70 * kDegree), 0x60, 0x00, 173},
        {43040, &wgs, Parms().at(2, 173 * kDegree).at(6, 75 * kDegree), 0x06, 0x00, 173},
        // Local: at a pole the azimuth names the central meridian.
        {43058, &wgs, Parms().at(10, 10 * kDegree).at(11, 90 * kDegree).at(7, 30 * kDegree), 0x06, 0x12, 150},
        {43058, &wgs, Parms().at(10, 10 * kDegree).at(11, -90 * kDegree).at(7, 30 * kDegree), 0x60, 0x12, 30},
        {43058, &wgs, Parms().at(10, 10 * kDegree).at(11, 45 * kDegree).at(7, 180 * kDegree), 0x06, 0x12, 10},
        {43058, &wgs, Parms().at(10, 10 * kDegree).at(11, 45 * kDegree).at(7, 10 * kDegree), 0x06, 0x02, 10},
        {43058, &wgs, Parms().at(10, 10 * kDegree).at(11, 0.0).at(7, 10 * kDegree), 0x00, 0x02, 10},
        // IGAC: its own centre longitude even beside a central meridian.
        {43064, &wgs, Parms().at(2, 50 * kDegree).at(10, -74 * kDegree).at(11, 4.7 * kDegree), 0x00, 0x10, -74},
        // Laborde: poles by the centre's latitude, flag 0x10 by the azimuth.
        {43063, &wgs, Parms().at(10, 46 * kDegree).at(11, -29.99 * kDegree).at(7, 18.9 * kDegree), 0x00, 0x00, 46},
        {43063, &wgs, Parms().at(10, 46 * kDegree).at(11, 30 * kDegree).at(7, 180 * kDegree), 0x06, 0x10, 46},
        {43063, &wgs, Parms().at(10, 46 * kDegree).at(11, -45 * kDegree).at(7, -180 * kDegree), 0x60, 0x10, 46},
        {43063, &wgs, Parms().at(10, 46 * kDegree).at(11, 0.0).at(7, 179.9 * kDegree), 0x00, 0x00, 46},
        // Geostationary: no pole, flags 0x1A.
        {43084, &wgs, Parms().at(10, -75 * kDegree).at(14, 35786000.0), 0x00, 0x1A, -75},
        // Perspective from h = a on a sphere: the cap of 59.99943 degrees reaches a pole from
        // 30.00057 degrees of latitude.
        {43049, &ball, Parms().at(10, 20 * kDegree).at(11, 30 * kDegree).at(14, kWgsA), 0x00, 0x12, 20},
        {43049, &ball, Parms().at(10, 20 * kDegree).at(11, 31 * kDegree).at(14, kWgsA), 0x06, 0x12, 20},
        {43049, &ball, Parms().at(10, 20 * kDegree).at(11, -31 * kDegree).at(14, kWgsA), 0x60, 0x12, 20},
        // Geostationary height on a sphere: r 81.2985, so 10 degrees reaches the pole, 5 not.
        {43049, &ball, Parms().at(11, 5 * kDegree).at(14, 35786000.0), 0x00, 0x12, 0},
        {43049, &ball, Parms().at(11, 10 * kDegree).at(14, 35786000.0), 0x06, 0x12, 0},
        // No height above the surface: nothing visible, no pole claimed.
        {43049, &ball, Parms().at(11, 80 * kDegree).at(14, -1000.0), 0x00, 0x12, 0},
        {43049, &wgs, Parms().at(11, 80 * kDegree), 0x00, 0x12, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        SCOPED_TRACE(c.p.v[11] / kDegree);
        int r = -2;
        const qo_pcsinfo info = info_of(c.code, *c.sph, c.p, &r);
        ASSERT_EQ(r, 0);
        EXPECT_EQ(info.pole_codes, c.poles);
        EXPECT_EQ(info.flags, c.flags);
        EXPECT_NEAR(info.central_meridian, c.cm, 1e-9);
        EXPECT_EQ(info.flags2, 0);
    }
}

TEST(CapHorizons, NewZealandCapLiesAGeodesicDistanceFromItsCentre)
{
    const qo_spheroid_ae intl{kIntlA, kIntlE2};
    const double lon0 = 173 * kDegree, lat0 = -41 * kDegree;
    const Parms p = Parms().at(2, lon0).at(6, lat0);
    HorizonPtr g(vec(43040).horizon_gcs(&intl, p.v));
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->npoints, 1441);
    EXPECT_EQ(g->kind, QO_HORIZON_POLYGON);
    EXPECT_EQ(g->inclusive, 1);
    // S: the meridian arc from 70 degrees to the pole, by PROJ's geodesic inverse.
    geod_geodesic geod;
    geod_init(&geod, kIntlA, 1.0 - std::sqrt(1.0 - kIntlE2));
    double S = 0.0;
    geod_inverse(&geod, 70.0, 0.0, 90.0, 0.0, &S, nullptr, nullptr);
    for (int i = 0; i < 1440; ++i) {
        double lon, lat;
        geod_direct_point(kIntlA, kIntlE2, lon0, lat0, S, i * 0.25 * kDegree, &lon, &lat);
        const double dx = std::remainder(x(g.get(), i) - lon, kTwoPi) * kIntlA * std::cos(lat), dy = (y(g.get(), i) - lat) * kIntlA;
        ASSERT_LT(std::hypot(dx, dy), 1e-3) << i;
    }
    // The projected horizon is the spherical outline run through the map grid's polynomial.
    HZN_NEEDS_FORWARD(43040);
    HorizonPtr outline(qo_horizon_pcs_circle_setup(kIntlA, kIntlE2, lon0, lat0, 20 * kDegree, 0.25));
    HorizonPtr h(vec(43040).horizon_pcs(&intl, p.v));
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(h->npoints, outline->npoints);
    // PROJ's nzmg always adds the grid's false origin 2510000, 6023150.
    PjPtr op = pj("+proj=nzmg");
    ASSERT_NE(op, nullptr);
    std::vector<double> want = proj_forward(op.get(), outline->points, outline->npoints);
    for (size_t i = 0; i < want.size(); i += 2) {
        want[i] -= 2510000.0;
        want[i + 1] -= 6023150.0;
    }
    EXPECT_LT(worst(h.get(), want), 1e-3);
}

TEST(CapHorizons, CapRadii)
{
    const qo_spheroid_ae wgs{kWgsA, kWgsE2};
    // IGAC: 5 degrees, 3.9 at 86 degrees of latitude, none from 89.8.
    const struct {
        double lat, radius;
    } igac[] = {{4.7, 5.0}, {80.0, 5.0}, {-86.0, 3.9}};
    for (const auto& c : igac) {
        const Parms p = Parms().at(10, -74 * kDegree).at(11, c.lat * kDegree);
        HorizonPtr h(vec(43064).horizon_gcs(&wgs, p.v));
        ASSERT_NE(h, nullptr);
        ASSERT_EQ(h->kind, QO_HORIZON_POLYGON);
        EXPECT_NEAR(arc(-74 * kDegree, c.lat * kDegree, x(h.get(), 0), y(h.get(), 0)) / kDegree, c.radius, 1e-9);
    }
    for (double lat : {89.8, 89.9, -90.0}) {
        const Parms p = Parms().at(10, -74 * kDegree).at(11, lat * kDegree);
        EXPECT_EQ(vec(43064).horizon_gcs(&wgs, p.v), nullptr) << lat;
        EXPECT_EQ(vec(43064).horizon_pcs(&wgs, p.v), nullptr) << lat;
    }
    // Local: 6e-5 rad short of the hemisphere; near the equator short of the nearer pole too.
    const struct {
        double lat, radius;
    } local[] = {{0.0, kHalfPi - 6e-5}, {30.0, kHalfPi - 6e-5}, {0.1, kHalfPi - 0.1 * kDegree - 6e-5}};
    for (const auto& c : local) {
        const Parms p = Parms().at(10, 20 * kDegree).at(11, c.lat * kDegree);
        HorizonPtr h(vec(43058).horizon_gcs(&wgs, p.v));
        ASSERT_NE(h, nullptr);
        if (h->kind == QO_HORIZON_POLYGON && c.lat < 1.0) {
            EXPECT_NEAR(arc(20 * kDegree, c.lat * kDegree, x(h.get(), 0), y(h.get(), 0)), c.radius, 1e-12);
        }
        EXPECT_EQ(h->npoints > 3000, true) << "steps of 0.1 degree";
    }
    // The perspective from h = a on a sphere: acos(1/2) less 1e-5 rad, 59.99943 degrees.
    const qo_spheroid_ae ball{kWgsA, 0.0};
    const Parms p = Parms().at(10, 20 * kDegree).at(11, 10 * kDegree).at(14, kWgsA);
    HorizonPtr v(vec(43049).horizon_gcs(&ball, p.v));
    ASSERT_NE(v, nullptr);
    EXPECT_NEAR(arc(20 * kDegree, 10 * kDegree, x(v.get(), 0), y(v.get(), 0)) / kDegree, 59.99943, 1e-5);
    const Parms none = Parms().at(11, 10 * kDegree).at(14, 0.0);
    EXPECT_EQ(vec(43049).horizon_gcs(&ball, none.v), nullptr);
    EXPECT_EQ(vec(43049).horizon_pcs(&ball, none.v), nullptr);
}

TEST(CapHorizons, LabordeCapOnTheConformalSphere)
{
    const qo_spheroid_ae wgs{kWgsA, kWgsE2};
    // A centre on the equator: a ring about it, replicated by the centre's longitude.
    const struct {
        double lonc;
        int replicate;
    } rings[] = {{0.0, 3}, {100.0, 1}, {-100.0, 2}};
    for (const auto& c : rings) {
        const Parms p = Parms().at(10, c.lonc * kDegree);
        HorizonPtr h(vec(43063).horizon_gcs(&wgs, p.v));
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(h->kind, QO_HORIZON_POLYGON);
        EXPECT_EQ(h->replicate, c.replicate);
        EXPECT_EQ(h->npoints, 1441);
    }
    // A northern centre: one polygon closed along the north pole; the centre inside it and
    // the pole on its rim.
    for (double latc : {45.0, 30.1, -45.0}) {
        SCOPED_TRACE(latc);
        const Parms p = Parms().at(10, 46 * kDegree).at(11, latc * kDegree);
        HorizonPtr h(vec(43063).horizon_gcs(&wgs, p.v));
        ASSERT_NE(h, nullptr);
        ASSERT_EQ(h->kind, QO_HORIZON_POLYGON);
        const double pole = latc > 0 ? kHalfPi : -kHalfPi;
        EXPECT_EQ(y(h.get(), 0), pole);
        EXPECT_EQ(y(h.get(), h->npoints - 2), pole);
        EXPECT_EQ(x(h.get(), 0), x(h.get(), h->npoints - 1));
        double west = 1e9, east = -1e9;
        for (int i = 0; i < h->npoints; ++i) {
            west = std::min(west, x(h.get(), i));
            east = std::max(east, x(h.get(), i));
        }
        EXPECT_LT(east - west, kTwoPi + 1e-9);  // one turn, not the framework's two
        auto pcs = system("Laborde_Oblique_Mercator",
                          {{"Longitude_Of_Center", 46.0}, {"Latitude_Of_Center", latc}, {"Azimuth", 18.9}});
        ASSERT_NE(pcs, nullptr);
        EXPECT_EQ(qo_point_to_horizon_relation(pcs.get(), nullptr, QO_POINT_GEOGRAPHIC, 46.0, latc), 4);
        EXPECT_EQ(qo_point_to_horizon_relation(pcs.get(), nullptr, QO_POINT_GEOGRAPHIC, -134.0, -latc), 0);
    }
    // On a sphere both horizons are the framework's 60 degree cap.
    const qo_spheroid_ae ball{kWgsA, 0.0};
    const Parms p = Parms().at(10, 46 * kDegree).at(11, -18.9 * kDegree);
    HorizonPtr s(vec(43063).horizon_gcs(&ball, p.v));
    HorizonPtr f(qo_horizon_gcs_circle_setup(kWgsA, 0.0, 46 * kDegree, -18.9 * kDegree, kPi / 3, 0.25));
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->npoints, f->npoints);
    for (int i = 0; i < s->npoints; ++i)
        ASSERT_EQ(x(s.get(), i), x(f.get(), i));
}

TEST(CapHorizons, PerspectiveOutlineMatchesPeer)
{
    HZN_NEEDS_FORWARD(43049);
    const qo_spheroid_ae ball{kWgsA, 0.0};
    const Parms p = Parms().at(10, -77 * kDegree).at(11, 39 * kDegree).at(14, 500000.0);
    HorizonPtr h(vec(43049).horizon_pcs(&ball, p.v));
    ASSERT_NE(h, nullptr);
    const double r = std::acos(kWgsA / (kWgsA + 500000.0)) - 2e-5 * (1.0 - kWgsA / (kWgsA + 500000.0));
    HorizonPtr outline(qo_horizon_pcs_circle_setup(kWgsA, 0.0, -77 * kDegree, 39 * kDegree, r, 0.1));
    ASSERT_EQ(h->npoints, outline->npoints);
    PjPtr op = pj("+proj=nsper +lon_0=-77 +lat_0=39 +h=500000 +R=6378137");
    ASSERT_NE(op, nullptr);
    EXPECT_LT(worst(h.get(), proj_forward(op.get(), outline->points, outline->npoints)), 1e-3);
}

TEST(CapHorizons, GeostationaryLimbLessItsInset)
{
    const qo_spheroid_ae wgs{kWgsA, kWgsE2};
    for (double lon0 : {0.0, 100.0, -100.0, 170.0}) {
        SCOPED_TRACE(lon0);
        const Parms p = Parms().at(10, lon0 * kDegree).at(14, 35786000.0);
        HorizonPtr g(vec(43084).horizon_gcs(&wgs, p.v));
        ASSERT_NE(g, nullptr);
        ASSERT_EQ(g->npoints, 1197);
        EXPECT_EQ(g->replicate, lon0 == 0.0 ? 3 : (lon0 < 0 ? 2 : 1));
        EXPECT_NEAR(x(g.get(), 0) / kDegree, lon0, 1e-12);
        EXPECT_NEAR(y(g.get(), 0) / kDegree, 81.3173, 1e-4);
        EXPECT_EQ(x(g.get(), 1196), x(g.get(), 0));
        EXPECT_EQ(y(g.get(), 1196), y(g.get(), 0));
        const struct {
            int i;
            double dlon, lat;
        } marks[] = {{299, 81.2885, 0.0}, {598, 0.0, -81.3173}, {897, -81.2885, 0.0}};
        for (const auto& m : marks) {
            EXPECT_NEAR(x(g.get(), m.i) / kDegree - lon0, m.dlon, 1e-4) << m.i;
            EXPECT_NEAR(y(g.get(), m.i) / kDegree, m.lat, 1e-4) << m.i;
        }
        // Symmetric about the satellite's meridian and the equator.
        for (int i = 1; i < 299; ++i) {
            ASSERT_NEAR(x(g.get(), i) - lon0 * kDegree, -(x(g.get(), 1196 - i) - lon0 * kDegree), 1e-12);
            ASSERT_NEAR(y(g.get(), i), -y(g.get(), 598 - i), 1e-12);
        }
    }
    for (double h : {0.0, -1.0, 1e-15}) {
        const Parms p = Parms().at(14, h);
        EXPECT_EQ(vec(43084).horizon_gcs(&wgs, p.v), nullptr);
        EXPECT_EQ(vec(43084).horizon_pcs(&wgs, p.v), nullptr);
    }
}

TEST(CapHorizons, GeostationaryOutlineAndExtentMatchPeer)
{
    HZN_NEEDS_FORWARD(43084);
    const qo_spheroid_ae wgs{kWgsA, kWgsE2};
    const Parms p = Parms().at(10, -75 * kDegree).at(14, 35786000.0);
    HorizonPtr h(vec(43084).horizon_pcs(&wgs, p.v));
    ASSERT_NE(h, nullptr);
    // The outline before projection is the geographic ring about the satellite's meridian.
    HorizonPtr g(vec(43084).horizon_gcs(&wgs, Parms().at(14, 35786000.0).v));
    ASSERT_NE(g, nullptr);
    PjPtr op = pj("+proj=geos +lon_0=0 +h=35786000 +sweep=x +ellps=WGS84");
    ASSERT_NE(op, nullptr);
    EXPECT_LT(worst(h.get(), proj_forward(op.get(), g->points, g->npoints)), 1e-3);

    // The extent: the limb's extreme points; PROJ answers just inside the limb.
    auto pcs = system("Geostationary_Satellite",
                      {{"Longitude_Of_Center", -75.0}, {"Height", 35786000.0}, {"False_Easting", 1000.0}});
    ASSERT_NE(pcs, nullptr);
    double mn[2], mx[2];
    ASSERT_EQ(vec(43084).pcsminmax(pcs.get(), mn, mx), 1);
    const double lm = 81.2995 * kDegree, pm = 81.3282 * kDegree;
    const double in = 1e-7 * kDegree;
    const double limb[8] = {-(std::acos(kWgsA / (kWgsA + 35786000.0)) - in), 0.0, 0.0, pm - in,
                            std::acos(kWgsA / (kWgsA + 35786000.0)) - in, 0.0, 0.0, -(pm - in)};
    const std::vector<double> img = proj_forward(op.get(), limb, 4);
    EXPECT_NEAR(mn[0], std::min(img[0], img[4]) + 1000.0, 1e-3);
    EXPECT_NEAR(mx[0], std::max(img[0], img[4]) + 1000.0, 1e-3);
    EXPECT_NEAR(mn[1], std::min(img[3], img[7]), 1e-2);
    EXPECT_NEAR(mx[1], std::max(img[3], img[7]), 1e-2);
    EXPECT_NEAR(lm, std::acos(kWgsA / (kWgsA + 35786000.0)), 1e-6);
    // No height: no horizon, and no extent either.
    auto flat = system("Geostationary_Satellite", {{"Longitude_Of_Center", -75.0}, {"Height", 0.0}});
    ASSERT_NE(flat, nullptr);
    EXPECT_EQ(vec(43084).pcsminmax(flat.get(), mn, mx), 0);
}

TEST(HorizonDefaults, EachModuleFillsItsOwnSlots)
{
    const struct {
        int code;
        std::vector<int> slots;
    } cases[] = {
        {43037, {0, 1, 5, 7, 10, 11}},          {43036, {0, 1, 5, 7, 10, 11}},
        {43035, {0, 1, 3, 4, 5, 8, 9, 11}},     {43025, {0, 1, 3, 4, 5, 8, 9, 11}},
        {43054, {0, 1, 5, 7, 10, 11, 14}},      {43053, {0, 1, 5, 7, 10, 11, 14}},
        {43039, {0, 1, 3, 5, 7, 10, 11, 12, 13, 14}},
        {43062, {0, 1, 2, 3, 4, 5, 6}},         {43063, {0, 1, 5, 7, 10, 11}},
        {43058, {0, 1, 5, 7, 10, 11}},          {43064, {0, 1, 5, 10, 11, 14}},
        {43040, {0, 1, 2, 6}},                  {43084, {0, 1, 10, 14, 15}},
        {43049, {0, 1, 10, 11, 14}},            {43031, {0, 1, 3, 4, 8, 9}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        qo_parameter* parms[QO_PARM_COUNT] = {};
        ASSERT_NE(vec(c.code).dflts, nullptr);
        EXPECT_EQ(vec(c.code).dflts(parms), static_cast<int>(c.slots.size()));
        for (int i = 0; i < QO_PARM_COUNT; ++i) {
            const bool want = std::find(c.slots.begin(), c.slots.end(), i) != c.slots.end();
            EXPECT_EQ(parms[i] != nullptr, want) << i;
            if (parms[i]) {
                EXPECT_EQ(qo_parameter_index(parms[i]), i);
            }
            qo_parameter_del(parms[i]);
        }
    }
}
