// Horizons of the world maps with a parameter of their own: Bonne's cusp, Cassini's band and
// seam, the authalic-sphere maps with a latitude of origin (Hammer ellipsoidal,
// Eckert-Greifendorff, Quartic authalic ellipsoidal, Wagner IV and VII) and Goode's homolosine.
// Projected horizons and extents are compared with PROJ's forward of the same outlines and
// sample points, the stretch and sliver ends with GeographicLib's authalic latitude; real
// Cassini systems of the built-in database are checked beside PROJ's list of them.
#include <GeographicLib/Ellipsoid.hpp>

#include "hzn_fixture.h"
#include "proj_peer.h"

#include "crs/core/qo_header.h"
#include "crs/core/qo_parameter.h"
#include "crs/db/qo_factory.h"
#include "crs/horizons/world_map_outlines.h"

using namespace hzn_test;
using qo::hzn::bonne_outline;
using qo::hzn::cassini_outline;

namespace {

constexpr double kWgsA = 6378137.0;
constexpr double kWgsE2 = 0.0066943799901413165;
constexpr double kR = 6371000.0;

const qo_hzn_vector& vec(int code) { return *qo_horzlist_from_code(code); }

// Signed area of a ring in its own plane, positive counter-clockwise.
double ring_area(const qo_horizon* h)
{
    double s = 0.0;
    for (int i = 0; i + 1 < h->npoints; ++i)
        s += x(h, i) * y(h, i + 1) - x(h, i + 1) * y(h, i);
    return s / 2;
}

// The projected horizon against PROJ's forward of the outline it was made from.
void expect_peer_images(const qo_horizon* ours, const qo_horizon* outline, const std::string& peer, double tol)
{
    ASSERT_NE(ours, nullptr);
    ASSERT_NE(outline, nullptr);
    ASSERT_EQ(ours->npoints, outline->npoints);
    PjPtr op = pj(peer);
    ASSERT_NE(op, nullptr) << peer;
    const std::vector<double> want = proj_forward(op.get(), outline->points, outline->npoints);
    for (int i = 0; i < ours->npoints; ++i) {
        ASSERT_NEAR(x(ours, i), want[2 * i], tol) << peer << " point " << i;
        ASSERT_NEAR(y(ours, i), want[2 * i + 1], tol) << peer << " point " << i;
    }
}

// The extent of the system against the bounds of PROJ's images of the sample points (degrees).
void expect_peer_extent(const qo_projcs* pcs, const std::string& peer, std::vector<double> lonlat, double tol)
{
    InfoPtr info(qo_pcsinfo_generate_extended(pcs, 3));
    ASSERT_NE(info, nullptr);
    ASSERT_TRUE(info->flags & QO_PCSINFO_HAS_EXTENT);
    for (double& v : lonlat)
        v *= kDegree;
    PjPtr op = pj(peer);
    ASSERT_NE(op, nullptr) << peer;
    const int n = static_cast<int>(lonlat.size() / 2);
    const std::vector<double> xy = proj_forward(op.get(), lonlat.data(), n);
    double lo[2] = {1e300, 1e300}, hi[2] = {-1e300, -1e300};
    for (int i = 0; i < n; ++i) {
        for (int c = 0; c < 2; ++c) {
            lo[c] = std::min(lo[c], xy[2 * i + c]);
            hi[c] = std::max(hi[c], xy[2 * i + c]);
        }
    }
    EXPECT_NEAR(info->minx, lo[0], tol) << peer;
    EXPECT_NEAR(info->miny, lo[1], tol) << peer;
    EXPECT_NEAR(info->maxx, hi[0], tol) << peer;
    EXPECT_NEAR(info->maxy, hi[1], tol) << peer;
}

const std::vector<double> kEdgesAndPoles = {180, 0, -180, 0, 0, 90, 0, -90};
const std::vector<double> kEdgesPolesAndCorners = {180, 0, -180, 0, 0, 90, 0, -90, 180, 90, -180, 90, 180, -90, -180, -90};

}  // namespace

TEST(WorldMapHorizon, InformationOnAZeroedRecord)
{
    const struct {
        int code;
        double e2;
        int slot;
        double value;  // degrees
        int poles, flags;
    } cases[] = {
        {43024, kWgsE2, 3, 0, 0x55, 0x16},   {43024, kWgsE2, 3, 45, 0x55, 0x14},  // Bonne
        {43028, 0.0, 6, 10, 0x66, 0x16},     {43028, kWgsE2, 6, 10, 0x55, 0x12},  // Cassini
        {43073, kWgsE2, 6, 0, 0x55, 0x1E},   {43073, kWgsE2, 6, 30, 0x06, 0x1E},  // Eckert-Greifendorff
        {43071, kWgsE2, 6, 0, 0x55, 0x1E},   {43071, kWgsE2, 6, 45, 0x06, 0x1E},  // Hammer ellipsoidal
        {43071, kWgsE2, 6, -45, 0x60, 0x1E}, {43072, kWgsE2, 6, -10, 0x60, 0x1E}, // Quartic authalic ell.
        {43074, kWgsE2, 6, 0, 0x99, 0x1E},   {43074, kWgsE2, 6, 30, 0x06, 0x1E},  // Wagner IV
        {43076, kWgsE2, 6, 0, 0xDD, 0x1C},   {43076, kWgsE2, 6, -20, 0x60, 0x1C}, // Wagner VII
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.code << " " << c.value);
        const qo_spheroid_ae sph{kWgsA, c.e2};
        Parms p;
        p.at(2, 25 * kDegree).at(c.slot, c.value * kDegree);
        qo_pcsinfo info = {};
        ASSERT_EQ(vec(c.code).info(&info, nullptr, &sph, p.v, kDegree), 0);
        EXPECT_EQ(info.pole_codes, c.poles);
        EXPECT_EQ(info.flags, c.flags);
        EXPECT_EQ(info.flags2, 0);
        EXPECT_DOUBLE_EQ(info.central_meridian, 25.0);
    }
    // Bits the modules clear on a record that has them: Bonne's and Wagner VII's 0x02 (Bonne
    // keeps it for the sinusoidal case), Cassini's 0x04 on the ellipsoid; the core's 0x20 stays.
    const qo_spheroid_ae wgs{kWgsA, kWgsE2};
    const struct {
        int code, slot;
        double value;
        int flags;
    } kept[] = {{43024, 3, 45, 0x34}, {43024, 3, 0, 0x36}, {43076, 6, 0, 0x3C}, {43028, 6, 0, 0x32}};
    for (const auto& c : kept) {
        Parms p;
        p.at(c.slot, c.value * kDegree);
        qo_pcsinfo info = {};
        info.flags = 0x26;
        ASSERT_EQ(vec(c.code).info(&info, nullptr, &wgs, p.v, kDegree), 0);
        EXPECT_EQ(info.flags, c.flags) << c.code;
    }
}

TEST(WorldMapHorizon, DefaultParameters)
{
    const struct {
        const char* name;
        int count;
        std::vector<int> slots;
    } cases[] = {{"Bonne", 4, {0, 1, 2, 3}},
                 {"Cassini", 5, {0, 1, 2, 5, 6}},
                 {"Eckert_Greifendorff", 4, {0, 1, 2, 6}},
                 {"Hammer_Ellipsoidal", 4, {0, 1, 2, 6}},
                 {"Quartic_Authalic_Ellipsoidal", 4, {0, 1, 2, 6}},
                 {"Wagner_IV", 4, {0, 1, 2, 6}},
                 {"Wagner_VII", 4, {0, 1, 2, 6}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Ptr<qo_projection> prj(qo_projection_new(c.name));
        ASSERT_NE(prj, nullptr);
        qo_parameter* slots[QO_PARM_COUNT] = {};
        ASSERT_EQ(qo_projection_defaults(prj.get(), slots), c.count);
        int filled = 0;
        for (int s = 0; s < QO_PARM_COUNT; ++s)
            filled += slots[s] != nullptr;
        EXPECT_EQ(filled, c.count);
        for (int s : c.slots)
            EXPECT_NE(slots[s], nullptr) << s;
        for (qo_parameter* p : slots)
            qo_parameter_del(p);
    }
}

TEST(WorldMapHorizon, BonneOutlineKeepsClearOfTheCusp)
{
    // Standard parallel 0: the sinusoidal map, both edges 2e-12 inside +-180 degrees.
    HorizonPtr flat(bonne_outline(0.0));
    ASSERT_NE(flat, nullptr);
    ASSERT_EQ(flat->npoints, 7201);
    for (int i = 1; i < 3600; ++i) {
        ASSERT_EQ(x(flat.get(), i), -kPi + 2e-12) << i;
        ASSERT_EQ(x(flat.get(), 3600 + i), kPi - 2e-12) << i;
    }
    EXPECT_EQ(y(flat.get(), 0), -kHalfPi);
    EXPECT_EQ(y(flat.get(), 3600), kHalfPi);
    // 45 degrees: the cusp point 0.0004 rad below the north pole, the edges pulled inward
    // poleward of 67.5 degrees only, more the nearer the pole; the south pole is a point.
    for (double sp : {45.0, -45.0}) {
        SCOPED_TRACE(sp);
        HorizonPtr h(bonne_outline(sp * kDegree));
        ASSERT_NE(h, nullptr);
        ASSERT_EQ(h->npoints, 7201);
        const int cusp = sp > 0 ? 3600 : 0, point = sp > 0 ? 0 : 3600;
        EXPECT_NEAR(std::fabs(y(h.get(), cusp)), kHalfPi - 0.0004, 1e-17);
        EXPECT_EQ(std::fabs(y(h.get(), point)), kHalfPi);
        EXPECT_EQ(x(h.get(), 7200), x(h.get(), 0));
        EXPECT_EQ(y(h.get(), 7200), y(h.get(), 0));
        double last = 0.0;
        for (int j = 1; j < 3600; ++j) {
            const double p = y(h.get(), j), in = x(h.get(), j) + kPi;
            ASSERT_NEAR(x(h.get(), 7200 - j), -x(h.get(), j), 1e-13);  // the east edge mirrors the west
            const double q = (sp > 0 ? p : -p) / kDegree;  // towards the cusp
            if (q < 67.5) {
                ASSERT_NEAR(in, 2e-12, 1e-15) << q;  // -pi + 2e-12 keeps 2e-12 to 4e-16
            } else {
                ASSERT_GT(in, 2.001e-12) << q;
                if (sp > 0) {
                    ASSERT_GT(in, last) << q;
                    last = in;
                }
            }
        }
    }
}

TEST(WorldMapHorizon, BonneAndCassiniOutlinesMatchPeer)
{
    const qo_spheroid_ae wgs{kWgsA, kWgsE2}, sphere{kR, 0.0};
    const struct {
        double phi1;
        bool ellipsoid;
        const char* peer;
    } bonne[] = {{45, true, "+proj=bonne +lat_1=45 +ellps=WGS84"},
                 {-30, true, "+proj=bonne +lat_1=-30 +ellps=WGS84"},
                 {60, false, "+proj=bonne +lat_1=60 +R=6371000"},
                 {0, false, "+proj=sinu +R=6371000"}};
    for (const auto& c : bonne) {
        Parms p;
        p.at(2, 1.0).at(3, c.phi1 * kDegree);
        HorizonPtr ours(vec(43024).horizon_pcs(c.ellipsoid ? &wgs : &sphere, p.v));
        HorizonPtr outline(bonne_outline(c.phi1 * kDegree));
        expect_peer_images(ours.get(), outline.get(), c.peer, 1e-3);
    }
    // Cassini on the ellipsoid: the band's edges and the poles.
    Parms p;
    p.at(2, -1.0).at(5, 1.0);
    HorizonPtr ours(vec(43028).horizon_pcs(&wgs, p.v));
    HorizonPtr outline(cassini_outline());
    ASSERT_NE(outline, nullptr);
    EXPECT_EQ(outline->npoints, 3601);
    expect_peer_images(ours.get(), outline.get(), "+proj=cass +ellps=WGS84", 1e-3);
}

TEST(WorldMapHorizon, CassiniBandAndSeam)
{
    const qo_spheroid_ae wgs{kWgsA, kWgsE2}, sphere{kR, 0.0};
    // Ellipsoid: the band 45 degrees either side of the central meridian.
    const struct {
        double cm, west, east;
        int replicate;
    } bands[] = {{100, 55, 145, 1}, {0, -45, 45, 3}, {-170, -215, -125, 2}, {45, 0, 90, 3}};
    for (const auto& c : bands) {
        HorizonPtr g(vec(43028).horizon_gcs(&wgs, Parms().at(2, c.cm * kDegree).v));
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->kind, QO_HORIZON_ENVELOPE);
        EXPECT_EQ(g->inclusive, 1);
        EXPECT_EQ(g->replicate, c.replicate) << c.cm;
        EXPECT_NEAR(x(g.get(), 0) / kDegree, c.west, 1e-12);
        EXPECT_NEAR(x(g.get(), 1) / kDegree, c.east, 1e-12);
        EXPECT_EQ(y(g.get(), 0), -kHalfPi);
        EXPECT_EQ(y(g.get(), 1), kHalfPi);
    }
    // Sphere: the excluded seam along the far half of the equator.
    const struct {
        double cm, from, to;
        int replicate;
    } seams[] = {{0, -270, -90, 2}, {-30, 60, 240, 1}, {120, -150, 30, 3}, {-90, 0, 180, 3}};
    for (const auto& c : seams) {
        SCOPED_TRACE(c.cm);
        HorizonPtr g(vec(43028).horizon_gcs(&sphere, Parms().at(2, c.cm * kDegree).v));
        ASSERT_NE(g, nullptr);
        ASSERT_EQ(g->npoints, 5);
        EXPECT_EQ(g->inclusive, 0);
        EXPECT_EQ(g->replicate, c.replicate);
        EXPECT_NEAR(x(g.get(), 0), c.from * kDegree - 2e-7, 1e-15);
        EXPECT_NEAR(x(g.get(), 2), c.to * kDegree + 2e-7, 1e-15);
        EXPECT_EQ(y(g.get(), 0), -2e-7);
        EXPECT_EQ(y(g.get(), 1), 2e-7);
        EXPECT_LT(ring_area(g.get()), 0.0);  // clockwise
    }
    // The seam of a system with central meridian 10: the far equator is outside, the near
    // equator and points just off the seam inside.
    auto pcs = system("Cassini", {{"Central_Meridian", 10.0}, {"Scale_Factor", 1.0}}, 1.0, kDegree, 0.0);
    ASSERT_NE(pcs, nullptr);
    EXPECT_EQ(qo_point_to_horizon_relation(pcs.get(), nullptr, QO_POINT_GEOGRAPHIC, -170.0, 0.0), 0);
    EXPECT_EQ(qo_point_to_horizon_relation(pcs.get(), nullptr, QO_POINT_GEOGRAPHIC, 150.0, 0.0), 0);
    EXPECT_EQ(qo_point_to_horizon_relation(pcs.get(), nullptr, QO_POINT_GEOGRAPHIC, -170.0, 0.001), 4);
    EXPECT_EQ(qo_point_to_horizon_relation(pcs.get(), nullptr, QO_POINT_GEOGRAPHIC, 50.0, 0.0), 4);
    // Sphere projected horizon: the rectangle about the central line, shifted by phi0.
    HorizonPtr h(vec(43028).horizon_pcs(&sphere, Parms().at(5, 0.5).at(6, 0.2).v));
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->kind, QO_HORIZON_ENVELOPE);
    EXPECT_NEAR(x(h.get(), 0), -kR * kHalfPi * 0.5, 1e-6);
    EXPECT_NEAR(y(h.get(), 0), (-kPi - 0.2) * kR * 0.5, 1e-6);
    EXPECT_NEAR(x(h.get(), 1), kR * kHalfPi * 0.5, 1e-6);
    EXPECT_NEAR(y(h.get(), 1), (kPi - 0.2) * kR * 0.5, 1e-6);
}

TEST(WorldMapHorizon, ExtentsMatchPeer)
{
    const struct {
        const char* method;
        ParmList parms;
        double flattening;
        const char* peer;
        std::vector<double> points;
        double tol;
    } cases[] = {
        {"Cassini", {{"Central_Meridian", 10}, {"Scale_Factor", 1}, {"False_Easting", 500}}, 0.0,
         "+proj=cass +R=6378137 +x_0=500", {90, 0, 180, 0, -90, 0, 180, -2e-10 / kDegree}, 1e-6},
        {"Cassini", {{"Central_Meridian", 10}, {"Scale_Factor", 1}, {"Latitude_Of_Origin", 30}}, cs_test::kWgs84Flattening,
         "+proj=cass +ellps=WGS84 +lat_0=30", {45, 0, 0, 90, -45, 0, 0, -90}, 1e-3},
        {"Hammer_Ellipsoidal", {{"Central_Meridian", 30}, {"False_Northing", 100}}, 0.0,
         "+proj=hammer +R=6378137 +y_0=100", kEdgesAndPoles, 1e-6},
        {"Eckert_Greifendorff", {{"Central_Meridian", -30}}, 0.0, "+proj=hammer +W=0.25 +R=6378137",
         kEdgesAndPoles, 1e-6},
        {"Quartic_Authalic_Ellipsoidal", {{"False_Easting", 7}}, 0.0, "+proj=qua_aut +R=6378137 +x_0=7",
         kEdgesAndPoles, 1e-6},
        {"Wagner_IV", {{"Central_Meridian", 100}}, 0.0, "+proj=wag4 +R=6378137", kEdgesPolesAndCorners, 1e-6},
        // PROJ puts the poles of its interrupted map some 44 m off, and rounds the Mollweide
        // offset of the uninterrupted one (some 20 m at the poles).
        {"Goode_Homolosine", {{"Option", 1}, {"Central_Meridian", 50}}, 0.0, "+proj=igh +R=6378137",
         {-180, 0, 0, 90, 180, 0, 0, -90}, 50},
        {"Goode_Homolosine", {{"Option", 0}}, 0.0, "+proj=goode +R=6378137", {-180, 0, 0, 90, 180, 0, 0, -90}, 30},
        // PROJ's Wagner VII rounds its constants to five or six digits: some 30 m at the edge.
        {"Wagner_VII", {{"Central_Meridian", 100}}, 0.0, "+proj=wag7 +R=6378137", kEdgesPolesAndCorners, 30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.peer);
        auto pcs = system(c.method, c.parms, 1.0, kDegree, c.flattening);
        ASSERT_NE(pcs, nullptr);
        expect_peer_extent(pcs.get(), c.peer, c.points, c.tol);
    }
}

TEST(WorldMapHorizon, AuthalicMapsOnTheEquatorMatchPeer)
{
    const qo_spheroid_ae sphere{kR, 0.0};
    const struct {
        int code;
        const char* peer;
        double tol;
        int npoints;
    } cases[] = {{43071, "+proj=hammer +R=6371000", 1e-3, 1465},
                 {43073, "+proj=hammer +W=0.25 +R=6371000", 1e-3, 1465},
                 {43072, "+proj=qua_aut +R=6371000", 1e-3, 1465},
                 {43074, "+proj=wag4 +R=6371000", 1e-3, 1467},
                 {43076, "+proj=wag7 +R=6371000", 30, 4321}};  // PROJ's rounded constants
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // A latitude of origin leaves the sphere's outline unstretched.
        HorizonPtr ours(vec(c.code).horizon_pcs(&sphere, Parms().at(2, 2.0).at(6, 0.3).v));
        ASSERT_NE(ours, nullptr);
        EXPECT_EQ(ours->npoints, c.npoints);
        HorizonPtr outline(c.npoints == 1465 ? qo_horizon_pcs_world_point_poles_setup(0.25, 2e-13)
                           : c.npoints == 1467 ? qo_horizon_pcs_world_straight_line_poles_setup(0.25, 0.1, 89, 2e-13)
                                               : qo_horizon_pcs_world_curved_line_poles_setup(0.25, 2e-13));
        expect_peer_images(ours.get(), outline.get(), c.peer, c.tol);
    }
}

TEST(WorldMapHorizon, StretchAndSliversOfAnObliqueCentre)
{
    const GeographicLib::Ellipsoid wgs84(kWgsA, 1 / 298.257223563);
    const qo_spheroid_ae wgs{kWgsA, kWgsE2};
    const double beta0 = wgs84.AuthalicLatitude(45.0);
    EXPECT_NEAR(beta0, 44.8717, 1e-4);
    const double k = std::cos(45 * kDegree) / std::sqrt(1 - kWgsE2 / 2) / std::cos(beta0 * kDegree);
    EXPECT_NEAR(k, 0.9994424, 1e-7);
    const double far = wgs84.InverseAuthalicLatitude(beta0 - 90);
    EXPECT_NEAR(far, -45.2566, 1e-4);
    for (int code : {43071, 43073, 43072, 43074, 43076}) {
        SCOPED_TRACE(code);
        // The outline of 45 degrees is that of the equator stretched by k in x and 1/k in y.
        HorizonPtr flat(vec(code).horizon_pcs(&wgs, Parms().at(2, 1.0).v));
        HorizonPtr oblique(vec(code).horizon_pcs(&wgs, Parms().at(2, 1.0).at(6, 45 * kDegree).v));
        ASSERT_NE(flat, nullptr);
        ASSERT_NE(oblique, nullptr);
        ASSERT_EQ(flat->npoints, oblique->npoints);
        for (int i = 0; i < flat->npoints; i += 97) {
            ASSERT_NEAR(x(oblique.get(), i), x(flat.get(), i) * k, 1e-6) << i;
            ASSERT_NEAR(y(oblique.get(), i), y(flat.get(), i) / k, 1e-6) << i;
        }
        // The slivers: the central meridian from the south pole to beta0 - 90 degrees, the
        // opposite meridian from the south pole to 90 degrees - beta0 (authalic), 4e-7 wide.
        HorizonPtr g(vec(code).horizon_gcs(&wgs, Parms().at(6, 45 * kDegree).v));
        ASSERT_NE(g, nullptr);
        ASSERT_EQ(g->count, code == 43076 ? 4 : 2);
        const struct {
            int npoints, replicate;
            double lon, end;
        } sliver[] = {{363, 3, 0.0, far}, {1085, 1, kPi, -far}};
        for (int e = 0; e < 2; ++e) {
            const qo_horizon* s = &g.get()[e];
            EXPECT_EQ(s->kind, QO_HORIZON_POLYGON);
            EXPECT_EQ(s->inclusive, 0);
            ASSERT_EQ(s->npoints, sliver[e].npoints);
            EXPECT_EQ(s->replicate, sliver[e].replicate);
            const int m = (s->npoints - 3) / 2;
            EXPECT_EQ(y(s, 0), -kHalfPi);
            EXPECT_NEAR(y(s, m) / kDegree, sliver[e].end, 1e-9);
            EXPECT_NEAR(y(s, m + 1) / kDegree, sliver[e].end, 1e-9);
            EXPECT_NEAR(x(s, m) - x(s, m + 1), -4e-7, 1e-15);
            EXPECT_NEAR(x(s, 0), sliver[e].lon - 2e-7, 1e-15);
            // Every step is a quarter degree of authalic latitude.
            EXPECT_NEAR(wgs84.AuthalicLatitude(y(s, 7) / kDegree), -90 + 7 * 0.25, 1e-9);
            EXPECT_EQ(x(s, s->npoints - 1), x(s, 0));
            EXPECT_EQ(y(s, s->npoints - 1), y(s, 0));
            EXPECT_LT(ring_area(s), 0.0);
        }
    }
}

TEST(WorldMapHorizon, SliversByLatitudeOfOrigin)
{
    const qo_spheroid_ae wgs{kWgsA, kWgsE2}, sphere{kR, 0.0};
    // Southern origins mirror the slivers towards the north pole; 90 degrees reaches the
    // equator on both meridians; a central meridian of 180 swaps the replicate codes.
    const struct {
        const qo_spheroid_ae* sph;
        double phi0, cm;
        int n0, n1, r0, r1;
        double end0;  // degrees, geodetic
    } cases[] = {{&wgs, -45, 0, 363, 1085, 3, 1, 45.2565913},  {&sphere, 30, 180, 243, 1203, 1, 3, -60},
                 {&sphere, 90, -90, 723, 723, 2, 1, 0},        {&sphere, -60, 40, 483, 965, 1, 2, 30}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.phi0);
        HorizonPtr g(vec(43071).horizon_gcs(c.sph, Parms().at(2, c.cm * kDegree).at(6, c.phi0 * kDegree).v));
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g.get()[0].npoints, c.n0);
        EXPECT_EQ(g.get()[1].npoints, c.n1);
        EXPECT_EQ(g.get()[0].replicate, c.r0);
        EXPECT_EQ(g.get()[1].replicate, c.r1);
        EXPECT_EQ(y(&g.get()[0], 0), c.phi0 > 0 ? -kHalfPi : kHalfPi);
        EXPECT_NEAR(y(&g.get()[0], (c.n0 - 3) / 2) / kDegree, c.end0, 1e-6);
        EXPECT_LT(ring_area(&g.get()[0]), 0.0);
        EXPECT_LT(ring_area(&g.get()[1]), 0.0);
    }
    // A latitude of origin on the equator gives the normal-cylindrical envelope; one that is
    // not a number, or not a latitude at all, gives no horizon.
    HorizonPtr eq(vec(43071).horizon_gcs(&wgs, Parms().at(6, 1e-16).v));
    ASSERT_NE(eq, nullptr);
    EXPECT_EQ(eq->kind, QO_HORIZON_ENVELOPE);
    EXPECT_EQ(vec(43071).horizon_gcs(&wgs, Parms().at(6, std::nan("")).v), nullptr);
    EXPECT_EQ(vec(43074).horizon_gcs(&sphere, Parms().at(6, 1e300).v), nullptr);
    EXPECT_EQ(vec(43076).horizon_gcs(&sphere, Parms().at(6, -INFINITY).v), nullptr);
    EXPECT_EQ(vec(43071).horizon_pcs(&wgs, Parms().at(6, std::nan("")).v), nullptr);
    EXPECT_EQ(vec(43073).horizon_pcs(&wgs, Parms().at(6, -std::nan("")).v), nullptr);
    // The seam of a system centred at 45 degrees north: the far half meridian is outside.
    auto pcs = system("Hammer_Ellipsoidal", {{"Central_Meridian", 20.0}, {"Latitude_Of_Origin", 45.0}});
    ASSERT_NE(pcs, nullptr);
    EXPECT_EQ(qo_point_to_horizon_relation(pcs.get(), nullptr, QO_POINT_GEOGRAPHIC, 20.0, -60.0), 0);
    EXPECT_EQ(qo_point_to_horizon_relation(pcs.get(), nullptr, QO_POINT_GEOGRAPHIC, -160.0, 10.0), 0);
    EXPECT_EQ(qo_point_to_horizon_relation(pcs.get(), nullptr, QO_POINT_GEOGRAPHIC, 20.0, -30.0), 4);
    EXPECT_EQ(qo_point_to_horizon_relation(pcs.get(), nullptr, QO_POINT_GEOGRAPHIC, -160.0, 60.0), 4);
    EXPECT_EQ(qo_point_to_horizon_relation(pcs.get(), nullptr, QO_POINT_GEOGRAPHIC, 25.0, -60.0), 4);
}

TEST(WorldMapHorizon, WagnerVIIWorldPolygonAndCaps)
{
    const GeographicLib::Ellipsoid wgs84(kWgsA, 1 / 298.257223563);
    const qo_spheroid_ae wgs{kWgsA, kWgsE2};
    const struct {
        double cm, west;
        int replicate;
    } worlds[] = {{0, -180, 3}, {180, 0, 1}, {-100, -280, 3}, {100, -80, 3}};
    for (const auto& c : worlds) {
        SCOPED_TRACE(c.cm);
        HorizonPtr g(vec(43076).horizon_gcs(&wgs, Parms().at(2, c.cm * kDegree).v));
        ASSERT_NE(g, nullptr);
        ASSERT_EQ(g->count, 1);
        ASSERT_EQ(g->npoints, 4321);
        EXPECT_EQ(g->kind, QO_HORIZON_POLYGON);
        EXPECT_EQ(g->inclusive, 1);
        EXPECT_EQ(g->replicate, c.replicate);
        EXPECT_NEAR(x(g.get(), 0), c.west * kDegree + 2e-7, 1e-13);
        EXPECT_NEAR(x(g.get(), 1440), (c.west + 360) * kDegree - 2e-7, 1e-13);
        EXPECT_EQ(y(g.get(), 1440), kHalfPi);
        EXPECT_EQ(y(g.get(), 2160), -kHalfPi);
        EXPECT_EQ(x(g.get(), 4320), x(g.get(), 0));
        EXPECT_EQ(y(g.get(), 4320), y(g.get(), 0));
    }
    // 45 degrees: two slivers and two excluded caps of a quarter degree (authalic), one about
    // the end of the central-meridian sliver and one about its antipode.
    HorizonPtr g(vec(43076).horizon_gcs(&wgs, Parms().at(2, 30 * kDegree).at(6, 45 * kDegree).v));
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->count, 4);
    const double b = wgs84.AuthalicLatitude(45.0) - 90.0;
    const double centre[2][2] = {{30, b}, {-150, -b}};
    for (int e = 2; e < 4; ++e) {
        SCOPED_TRACE(e);
        const qo_horizon* cap = &g.get()[e];
        EXPECT_EQ(cap->kind, QO_HORIZON_POLYGON);
        EXPECT_EQ(cap->inclusive, 0);
        ASSERT_GT(cap->npoints, 1000);
        for (int i = 0; i < cap->npoints; i += 37) {
            const double beta = wgs84.AuthalicLatitude(y(cap, i) / kDegree) * kDegree;
            ASSERT_NEAR(arc(centre[e - 2][0] * kDegree, centre[e - 2][1] * kDegree, x(cap, i), beta),
                        0.25 * kDegree, 1e-12)
                << i;
        }
    }
}

TEST(WorldMapHorizon, RealCassiniSystems)
{
    // Every EPSG system PROJ lists with the Cassini-Soldner method that the built-in database
    // holds as a Cassini system gets its information record and extent.
    int count = 0;
    PROJ_CRS_LIST_PARAMETERS* params = proj_get_crs_list_parameters_create();
    PJ_TYPE type = PJ_TYPE_PROJECTED_CRS;
    params->types = &type;
    params->typesCount = 1;
    params->allow_deprecated = 1;
    int n = 0;
    PROJ_CRS_INFO** list = proj_get_crs_info_list_from_database(PJ_DEFAULT_CTX, "EPSG", params, &n);
    for (int i = 0; i < n; ++i) {
        const PROJ_CRS_INFO* e = list[i];
        if (!e->projection_method_name || std::string(e->projection_method_name) != "Cassini-Soldner")
            continue;
        Ptr<qo_projcs> pcs(static_cast<qo_projcs*>(qo_factory_projcs(std::atoi(e->code))));
        if (!pcs || qo_header_get_code(qo_projcs_projection(pcs.get())) != 43028)
            continue;
        ++count;
        InfoPtr info(qo_pcsinfo_generate_extended(pcs.get(), 1));
        ASSERT_NE(info, nullptr) << e->code;
        EXPECT_EQ(info->flags & 0x20, 0x20) << e->code;
        EXPECT_EQ(info->pole_codes, 0x55) << e->code;
        EXPECT_LT(info->minx, info->maxx) << e->code;
    }
    proj_crs_info_list_destroy(list);
    proj_get_crs_list_parameters_destroy(params);
    EXPECT_EQ(count, 31);
    // Soldner Berlin: a point a degree east of the band is outside, Berlin inside.
    Ptr<qo_projcs> berlin(static_cast<qo_projcs*>(qo_factory_projcs(3068)));
    ASSERT_NE(berlin, nullptr);
    InfoPtr info(qo_pcsinfo_generate_extended(berlin.get(), 0));
    ASSERT_NE(info, nullptr);
    const double east = info->central_meridian + 46.0;
    EXPECT_EQ(qo_point_to_horizon_relation(berlin.get(), nullptr, QO_POINT_GEOGRAPHIC, east, 52.5), 0);
    EXPECT_EQ(qo_point_to_horizon_relation(berlin.get(), nullptr, QO_POINT_GEOGRAPHIC, east - 2.0, 52.5), 4);
    EXPECT_EQ(qo_point_to_horizon_relation(berlin.get(), nullptr, QO_POINT_GEOGRAPHIC, 13.4, 52.5), 4);
}

TEST(WorldMapHorizon, GoodeOptionsAndInformation)
{
    const qo_spheroid_ae sphere{kR, 0.0};
    const struct {
        double option;
        bool interrupted;
    } cases[] = {{0, false}, {0.9995, true}, {0.998, false}, {2.5, true}, {3, false},
                 {-1, false}, {std::nan(""), false}, {1e300, false}, {-1e300, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        const Parms p = Parms().at(2, 10 * kDegree).at(15, c.option);
        qo_pcsinfo info = {};
        info.flags = 0x30;
        ASSERT_EQ(vec(43059).info(&info, nullptr, &sphere, p.v, kDegree), 0);
        EXPECT_EQ(info.pole_codes, 0x55);
        EXPECT_EQ(info.flags, c.interrupted ? 0x25 : 0x24);  // 0x10 cleared, 0x20 kept
        HorizonPtr g(vec(43059).horizon_gcs(&sphere, p.v));
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->count, c.interrupted ? 5 : 1);
        EXPECT_EQ(g->kind, c.interrupted ? QO_HORIZON_POLYGON : QO_HORIZON_ENVELOPE);
        HorizonPtr h(vec(43059).horizon_pcs(&sphere, p.v));
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(h->npoints, c.interrupted ? 4321 : 1465);
    }
}

TEST(WorldMapHorizon, GoodeCuts)
{
    const qo_spheroid_ae sphere{kR, 0.0};
    const struct {
        int option;
        double cm;
        double lon[5];
        int replicate[5];
    } cases[] = {{1, 0, {180, -40, -100, -20, 80}, {1, 2, 2, 2, 1}},
                 {2, 100, {-80, 0, 160, 40, -160}, {2, 3, 1, 1, 2}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        HorizonPtr g(vec(43059).horizon_gcs(&sphere, Parms().at(2, c.cm * kDegree).at(15, c.option).v));
        ASSERT_NE(g, nullptr);
        ASSERT_EQ(g->count, 5);
        for (int i = 0; i < 5; ++i) {
            SCOPED_TRACE(i);
            const qo_horizon* cut = &g.get()[i];
            EXPECT_EQ(cut->inclusive, 0);
            EXPECT_EQ(cut->replicate, c.replicate[i]);
            EXPECT_EQ(cut->npoints, i == 0 ? 1443 : 722);
            double lo = 1e9, hi = -1e9, south = 1e9, north = -1e9;
            for (int k = 0; k < cut->npoints; ++k) {
                lo = std::min(lo, x(cut, k));
                hi = std::max(hi, x(cut, k));
                south = std::min(south, y(cut, k));
                north = std::max(north, y(cut, k));
            }
            EXPECT_NEAR(lo, c.lon[i] * kDegree - 2e-7, 1e-13);
            EXPECT_NEAR(hi, c.lon[i] * kDegree + 2e-7, 1e-13);
            // The full cut spans pole to pole; an interruption of the north (south) runs from
            // the equator to its pole: the first of each option's north cuts, then the south.
            const bool north_cut = c.option == 1 ? i == 1 : i == 1 || i == 2;
            EXPECT_EQ(south, i == 0 || !north_cut ? -kHalfPi : 0.0);
            EXPECT_EQ(north, i == 0 || north_cut ? kHalfPi : 0.0);
            EXPECT_LT(ring_area(cut), 0.0);
        }
    }
    // Points on the interruptions are outside, points beside them inside.
    auto pcs = system("Goode_Homolosine", {{"Central_Meridian", 0.0}, {"Option", 1.0}});
    ASSERT_NE(pcs, nullptr);
    EXPECT_EQ(qo_point_to_horizon_relation(pcs.get(), nullptr, QO_POINT_GEOGRAPHIC, -40.0, 30.0), 0);
    EXPECT_EQ(qo_point_to_horizon_relation(pcs.get(), nullptr, QO_POINT_GEOGRAPHIC, -40.0, -30.0), 4);
    EXPECT_EQ(qo_point_to_horizon_relation(pcs.get(), nullptr, QO_POINT_GEOGRAPHIC, -20.0, -30.0), 0);
    EXPECT_EQ(qo_point_to_horizon_relation(pcs.get(), nullptr, QO_POINT_GEOGRAPHIC, -20.01, -30.0), 4);
}

TEST(WorldMapHorizon, GoodeOutlinesMatchPeer)
{
    const qo_spheroid_ae sphere{kR, 0.0};
    // PROJ's uninterrupted form rounds the Mollweide offset to 0.0528 a: its y is some 20 m off
    // poleward of the meeting latitude.
    const struct {
        int option;
        const char* peer;
        double mollweide_tol;
    } cases[] = {{1, "+proj=igh +R=6371000", 1e-3}, {2, "+proj=igh_o +R=6371000", 1e-3},
                 {0, "+proj=goode +R=6371000", 30}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.peer);
        HorizonPtr outline(c.option ? qo::hzn::goode_interrupted_outline(c.option)
                                    : qo_horizon_pcs_world_point_poles_setup(0.25, 2e-7));
        HorizonPtr ours(vec(43059).horizon_pcs(&sphere, Parms().at(2, 1.5).at(15, c.option).v));
        ASSERT_NE(outline, nullptr);
        ASSERT_NE(ours, nullptr);
        ASSERT_EQ(ours->npoints, c.option ? 4321 : 1465);
        EXPECT_EQ(x(ours.get(), ours->npoints - 1), x(ours.get(), 0));
        PjPtr op = pj(c.peer);
        const std::vector<double> want = proj_forward(op.get(), outline->points, outline->npoints);
        double worst = 0.0;
        int at = -1;
        for (int i = 0; i < ours->npoints; ++i) {
            const double tol = std::fabs(y(outline.get(), i)) > 40.73 * kDegree ? c.mollweide_tol : 1e-3;
            // PROJ interrupts its ocean view at 90 W in the north and at 90 E in the south
            // (centring the south-eastern lobe on 150 E), this layout at 100 W and 100 E (the
            // lobe on 140 E): the sides of those interruptions and that lobe are left out.
            const double lon = x(outline.get(), i) / kDegree, lat = y(outline.get(), i);
            if (c.option == 2 && ((lat < 0.0 && lon > 89.9) || (lat > 0.0 && lon > -100.1 && lon < -89.9)))
                continue;
            const double d = std::hypot(x(ours.get(), i) - want[2 * i], y(ours.get(), i) - want[2 * i + 1]) * 1e-3 / tol;
            if (d > worst) {
                worst = d;
                at = i;
            }
        }
        EXPECT_LT(worst, 1e-3) << at << " " << x(outline.get(), at) / kDegree << " " << y(outline.get(), at) / kDegree;
    }
}
