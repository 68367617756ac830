// Oblique Mercator family horizons (Hotine azimuth and two-point forms, rectified skew
// orthomorphic): the normal-aspect envelope and its walked outline, the excluded ring of an
// oblique central line with its pole detours, the two-point reduction, flag 0x10 and the
// pole codes of the information record, and the projected outlines against PROJ's omerc.
#include "hzn_fixture.h"
#include "proj_peer.h"

#include "crs/horizons/qo_hzn_hotine.h"

using namespace hzn_test;

namespace {

constexpr double kWgsA = 6378137.0;
constexpr double kWgsE2 = 0.0066943799901413165;

const qo_hzn_vector& vec(int code) { return *qo_horzlist_from_code(code); }

// Takes degrees and stores radians: scale factor 1 in slot 5, azimuth in 7, longitude and latitude
// of the centre in 10 and 11. Slots not named here, such as the rotation in 14, are left for the
// caller to set.
Parms azimuth_form(double alpha, double lonc, double latc)
{
    Parms p;
    p.at(5, 1.0).at(7, alpha * kDegree).at(10, lonc * kDegree).at(11, latc * kDegree);
    return p;
}

// The comparison is exact, so the last point has to repeat the first bit for bit; a point
// recomputed with a rounding error would count as open.
bool closed(const qo_horizon* h) { return x(h, 0) == x(h, h->npoints - 1) && y(h, 0) == y(h, h->npoints - 1); }

}  // namespace

TEST(ObliqueMercatorHorizon, NormalAspectIsAnEnvelopeWalkedInQuarterDegrees)
{
    const qo_spheroid_ae sph{kWgsA, 0.0};
    // In these cases replicate is 1 when the box lies wholly east of longitude 0 (0.5 to 358.5
    // degrees), 2 when it lies wholly west (-358.5 to -0.5) and 3 when it straddles 0, as -139 to
    // 219 does for a centre at 40.
    const struct {
        double lonc;
        int replicate;
    } cases[] = {{0.0, 3}, {179.5, 1}, {-179.5, 2}, {40.0, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lonc);
        // An azimuth of 90 degrees at a centre on the equator makes the equator the central line,
        // which is what selects the envelope instead of a ring.
        const Parms p = azimuth_form(90.0, c.lonc, 0.0);
        HorizonPtr g(qo_hzn_hotine_azimuth_horizon_gcs(&sph, p.v));
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->kind, QO_HORIZON_ENVELOPE);
        EXPECT_EQ(g->inclusive, 1);
        EXPECT_EQ(g->replicate, c.replicate);
        // The box stops one degree short of the antimeridian on both sides and its edges are not
        // wrapped into -180 to 180.
        EXPECT_NEAR(x(g.get(), 0) / kDegree, c.lonc - 179.0, 1e-9);
        EXPECT_NEAR(x(g.get(), 1) / kDegree, c.lonc + 179.0, 1e-9);
        EXPECT_NEAR(y(g.get(), 0) / kDegree, -89.0, 1e-12);
        EXPECT_NEAR(y(g.get(), 1) / kDegree, 89.0, 1e-12);
        // The azimuth 270 degrees is the same central line.
        const Parms back = azimuth_form(270.0, c.lonc, 0.0);
        HorizonPtr g2(qo_hzn_hotine_azimuth_horizon_gcs(&sph, back.v));
        ASSERT_NE(g2, nullptr);
        EXPECT_EQ(g2->kind, QO_HORIZON_ENVELOPE);
    }
    const Parms p = azimuth_form(90.0, 0.0, 0.0);
    HorizonPtr outline(qo_hzn_hotine_azimuth_horizon_pcs(&sph, p.v));
    ASSERT_NE(outline, nullptr);
    EXPECT_EQ(outline->kind, QO_HORIZON_POLYGON);
    EXPECT_EQ(outline->inclusive, 1);
    // The box is 178 degrees high and 358 wide, so quarter-degree steps give 712 and 1432 per
    // side: 2 * (712 + 1432) = 4288 steps, plus the closing point.
    ASSERT_EQ(outline->npoints, 4289);
    EXPECT_TRUE(closed(outline.get()));
    // Corners at 0, 712, 2144 and 2856: up the west side, east along the top, down, back.
    const struct {
        int i;
        double lon, lat;
    } corners[] = {{0, -179, -89}, {712, -179, 89}, {2144, 179, 89}, {2856, 179, -89}};
    for (const auto& c : corners) {
        EXPECT_NEAR(x(outline.get(), c.i) / kDegree, c.lon, 1e-9) << c.i;
        EXPECT_NEAR(y(outline.get(), c.i) / kDegree, c.lat, 1e-9) << c.i;
    }
}

TEST(ObliqueMercatorHorizon, ObliqueCentralLineGivesOneClosedExcludedRing)
{
    for (double e2 : {0.0, kWgsE2}) {
        SCOPED_TRACE(e2);
        const qo_spheroid_ae sph{kWgsA, e2};
        const Parms p = azimuth_form(45.0, 45.0, 45.0);
        HorizonPtr g(qo_hzn_hotine_azimuth_horizon_gcs(&sph, p.v));
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->count, 1);
        EXPECT_EQ(g->kind, QO_HORIZON_POLYGON);
        // Not inclusive means that the ring encloses the part to leave out, the reverse of the
        // normal aspect's envelope.
        EXPECT_EQ(g->inclusive, 0);
        EXPECT_GT(g->npoints, 2800);
        EXPECT_TRUE(closed(g.get()));
        // The centre lies outside the excluded ring, its antipode inside.
        auto pcs = system("Hotine_Oblique_Mercator_Azimuth_Center",
                          {{"Azimuth", 45.0}, {"Longitude_Of_Center", 45.0}, {"Latitude_Of_Center", 45.0}}, 1.0,
                          kDegree, e2 == 0.0 ? 0.0 : cs_test::kWgs84Flattening);
        ASSERT_NE(pcs, nullptr);
        // Relation 4 is the result for a valid point and 0 for an excluded one. The centre (45,
        // 45) and its antipode (-135, -45) both lie on the central line, away from the seam, and
        // both must be valid.
        EXPECT_EQ(qo_point_to_horizon_relation(pcs.get(), nullptr, QO_POINT_GEOGRAPHIC, 45.0, 45.0), 4);
        EXPECT_EQ(qo_point_to_horizon_relation(pcs.get(), nullptr, QO_POINT_GEOGRAPHIC, -135.0, -45.0), 4);
        // The probe positions below come from spherical formulas. On the ellipsoid the natural
        // origin falls elsewhere, so they are tried for e2 = 0 alone.
        if (e2 != 0.0)
            continue;
        // On the sphere the natural origin is (9.7356 deg, 0) with the central line at 30 degrees
        // there: the oblique poles are (-80.2644, 30) and (99.7356, -30) and the seam runs from
        // one through the antipode Q = (-170.2644, 0) of the natural origin to the other. The
        // poles, Q and the seam's midpoint towards the north pole are excluded, so is half a
        // degree off them; 3 degrees off is valid.
        const double lam0 = 45.0 - std::asin(std::tan(30.0 * kDegree)) / kDegree;
        // Along a great circle cos(lat) * sin(azimuth) is constant, here cos 45 * sin 45 = 0.5,
        // hence 30 degrees at the equator. asin(tan 30) = 35.2644 degrees back from the centre
        // gives lam0 = 9.7356. ql and nl are the longitudes of Q and of the northern oblique pole,
        // in radians.
        const double ql = (lam0 - 180.0) * kDegree, nl = (lam0 - 90.0) * kDegree, nf = 30.0 * kDegree;
        // The midpoint of the arc is the direction of the sum of the two unit vectors. Q lies on
        // the equator and adds nothing to z, so z is just sin(nf). The sum needs no normalising
        // because atan2 uses only ratios.
        const double mx = std::cos(ql) + std::cos(nf) * std::cos(nl), my = std::sin(ql) + std::cos(nf) * std::sin(nl);
        const double mlon = std::atan2(my, mx) / kDegree, mlat = std::atan2(std::sin(nf), std::hypot(mx, my)) / kDegree;
        const struct {
            double lon, lat;
            int relation;
        } probes[] = {{lam0 - 90.0, 30.0, 0},  {lam0 - 90.0, 30.5, 0},  {lam0 + 90.0, -30.0, 0},
                      {lam0 + 90.0, -29.5, 0}, {lam0 - 180.0, 0.0, 0},  {mlon, mlat, 0},
                      {lam0 - 90.0, 33.0, 4},  {lam0 + 90.0, -33.0, 4}, {lam0 - 183.0, 0.0, 4}};
        for (const auto& q : probes)
            EXPECT_EQ(qo_point_to_horizon_relation(pcs.get(), nullptr, QO_POINT_GEOGRAPHIC, q.lon, q.lat), q.relation)
                << q.lon << " " << q.lat;
    }
}

TEST(ObliqueMercatorHorizon, PoleDetoursBetweenPointsAcrossTheSeam)
{
    // The two points are 0.2 degrees apart the short way, through the 180 degree meridian, but
    // 359.8 degrees apart as plain numbers.
    const double a = -179.9 * kDegree, b = 179.9 * kDegree;
    // Against the second row, the first changes only the latitude and the third only azqn (half a
    // degree instead of 0.5 radians, about 28.6 degrees); either change brings in the detour. The
    // last row shows that this direction of crossing gets no detour near the south pole.
    const struct {
        double lat;     // degrees, of both points
        double azqn;    // radians
        int inserted;   // routing points
    } cases[] = {{89.5, 0.5, 4}, {30.0, 0.5, 0}, {30.0, 0.5 * kDegree, 4}, {-89.5, 0.5, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lat);
        const double ring[4] = {a, c.lat * kDegree, b, c.lat * kDegree};
        qo::hzn::Vec<double> out;
        qo::hzn::hotine_route_poles(ring, 2, c.azqn, out);
        // The output is flat longitude and latitude pairs, so two points with four inserted
        // between them make 12 doubles.
        ASSERT_EQ(out.size(), static_cast<size_t>(2 * (2 + c.inserted)));
        if (c.inserted == 4) {
            // The detour starts after the first point: to the map edge at its own latitude, up to
            // the pole, along the pole line to the other edge, and down to the second point's
            // latitude. No segment then jumps across the map between the poles.
            const double want[8] = {-kPi, c.lat * kDegree, -kPi, kHalfPi, kPi, kHalfPi, kPi, c.lat * kDegree};
            for (int i = 0; i < 8; ++i)
                EXPECT_DOUBLE_EQ(out[2 + i], want[i]) << i;
        }
    }
    // Westward across the seam, south of 45 degrees south: under the south pole.
    const double west[4] = {170.0 * kDegree, -60.0 * kDegree, -170.0 * kDegree, -60.0 * kDegree};
    qo::hzn::Vec<double> out;
    qo::hzn::hotine_route_poles(west, 2, 0.5, out);
    ASSERT_EQ(out.size(), 12u);
    // Going from 170 to -170 the path leaves at +180, drops to -90 and comes back at -180, the
    // mirror image of the northern detour.
    const double want[8] = {kPi, -60.0 * kDegree, kPi, -kHalfPi, -kPi, -kHalfPi, -kPi, -60.0 * kDegree};
    for (int i = 0; i < 8; ++i)
        EXPECT_DOUBLE_EQ(out[2 + i], want[i]) << i;
}

TEST(ObliqueMercatorHorizon, TwoPointFormReducesToTheAzimuthForm)
{
    const qo_spheroid_ae sph{kWgsA, kWgsE2};
    const qo_hzn_vector& tp = vec(43035);
    // Coincident points and points at one pole define no central line.
    const struct {
        // The second row has different longitudes, but at latitude 90 they name the same point, so
        // comparing coordinates alone would not find it.
        double lon1, lat1, lon2, lat2;
    } none[] = {{10, 20, 10, 20}, {10, 90, -60, 90}};
    for (const auto& c : none) {
        Parms p;
        p.at(8, c.lon1 * kDegree).at(3, c.lat1 * kDegree).at(9, c.lon2 * kDegree).at(4, c.lat2 * kDegree);
        EXPECT_EQ(tp.horizon_gcs(&sph, p.v), nullptr);
        EXPECT_EQ(tp.horizon_pcs(&sph, p.v), nullptr);
    }
    // Both points and the centre on the equator: the line is 0/0, as the projection finds.
    Parms eq;
    // Only the scale and the two longitudes are set; the latitudes in slots 3, 4 and 11 rely on
    // Parms starting at zero.
    eq.at(5, 1.0).at(8, -10.0 * kDegree).at(9, 30.0 * kDegree);
    EXPECT_EQ(tp.horizon_gcs(&sph, eq.v), nullptr);
    // On a sphere a first point on the equator is where the line crosses it: the normal aspect
    // for a second point on the equator too, an oblique ring otherwise.
    const qo_spheroid_ae ball{kWgsA, 0.0};
    Parms on_equator;
    // The first latitude, slot 3, is left at zero and the second point is at 20 north, so the line
    // crosses the equator at -10 degrees and is tilted there.
    on_equator.at(5, 1.0).at(8, -10.0 * kDegree).at(9, 30.0 * kDegree).at(4, 20.0 * kDegree).at(11, 10 * kDegree);
    HorizonPtr tilted(tp.horizon_gcs(&ball, on_equator.v));
    ASSERT_NE(tilted, nullptr);
    EXPECT_EQ(tilted->kind, QO_HORIZON_POLYGON);
    // Two points on an oblique line: the same ring as the azimuth form through them.
    Parms two;
    // The line runs from (0, 40) to (20, 50) with the centre at latitude 45, between the two
    // points.
    two.at(5, 1.0).at(8, 0.0).at(3, 40.0 * kDegree).at(9, 20.0 * kDegree).at(4, 50.0 * kDegree).at(11, 45 * kDegree);
    HorizonPtr ring(tp.horizon_gcs(&sph, two.v));
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(ring->kind, QO_HORIZON_POLYGON);
    EXPECT_EQ(ring->inclusive, 0);
    EXPECT_TRUE(closed(ring.get()));
}

TEST(ObliqueMercatorHorizon, InformationFlagAndPoles)
{
    // In the Hotine rows the flag goes with a central line along a meridian or the equator;
    // azimuth 90 at latitude 10 is neither. In the rectified skew rows it goes with a rotation
    // equal to the azimuth: 0 with 0 and 90 with 90 have it, 0 with 90 does not.
    const struct {
        const char* projection;
        double alpha, latc, rotation;
        int flag;
    } cases[] = {
        {"Hotine_Oblique_Mercator_Azimuth_Center", 0, 45, 0, 0x10},
        {"Hotine_Oblique_Mercator_Azimuth_Center", 180, 45, 0, 0x10},
        {"Hotine_Oblique_Mercator_Azimuth_Natural_Origin", 90, 0, 0, 0x10},
        {"Hotine_Oblique_Mercator_Azimuth_Natural_Origin", 90, 10, 0, 0x00},
        {"Hotine_Oblique_Mercator_Azimuth_Center", 45, 45, 0, 0x00},
        {"Rectified_Skew_Orthomorphic_Center", 0, 45, 0, 0x10},
        {"Rectified_Skew_Orthomorphic_Center", 0, 45, 90, 0x00},
        {"Rectified_Skew_Orthomorphic_Natural_Origin", 90, 0, 90, 0x10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.projection);
        SCOPED_TRACE(c.alpha);
        auto pcs = system(c.projection, {{"Azimuth", c.alpha},
                                         {"Longitude_Of_Center", 10.0},
                                         {"Latitude_Of_Center", c.latc},
                                         {"XY_Plane_Rotation", c.rotation}});
        ASSERT_NE(pcs, nullptr);
        InfoPtr info(qo_pcsinfo_generate_extended(pcs.get(), 0));
        ASSERT_NE(info, nullptr);
        // The mask keeps the other bits of flags out of the comparison, since this table is about
        // 0x10 alone.
        EXPECT_EQ(info->flags & 0x10, c.flag);
    }
    // Normal aspect: an inclusive envelope short of both poles.
    auto normal = system("Hotine_Oblique_Mercator_Azimuth_Center",
                         {{"Azimuth", 90.0}, {"Longitude_Of_Center", 10.0}, {"Latitude_Of_Center", 0.0}});
    ASSERT_NE(normal, nullptr);
    InfoPtr info(qo_pcsinfo_generate_extended(normal.get(), 0));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->pole_codes, 0x00);
    EXPECT_NEAR(info->central_meridian, 10.0, 1e-9);
    // An oblique line whose excluded ring runs round neither pole: both poles inside.
    auto oblique = system("Hotine_Oblique_Mercator_Azimuth_Center",
                          {{"Azimuth", 45.0}, {"Longitude_Of_Center", 45.0}, {"Latitude_Of_Center", 45.0}});
    ASSERT_NE(oblique, nullptr);
    InfoPtr oi(qo_pcsinfo_generate_extended(oblique.get(), 1));
    ASSERT_NE(oi, nullptr);
    EXPECT_EQ(oi->flags & 0x20, 0x20);
    // The central meridian is the longitude of the natural origin.
    const qo_spheroid_ae sph{kWgsA, kWgsE2};
    const Parms p = azimuth_form(45.0, 45.0, 45.0);
    qo_constants* c = qo_constants_new();
    // The constants are worked out again from the same azimuth, centre and spheroid. dvals[2]
    // holds the natural origin's longitude in radians, while the record keeps degrees, hence the
    // division below.
    ASSERT_EQ(qo_hzn_hotine_azimuth_constants(c, &sph, p.v), 29);
    EXPECT_NEAR(oi->central_meridian, c->dvals[2] / kDegree, 1e-9);
    qo_constants_del(c);
    // A two-point definition without a central line has no record.
    auto coincident = system("Hotine_Oblique_Mercator_Two_Point_Center",
                             {{"Longitude_Of_1st_Point", 10.0}, {"Latitude_Of_1st_Point", 20.0},
                              {"Longitude_Of_2nd_Point", 10.0}, {"Latitude_Of_2nd_Point", 20.0}});
    // Building such a system may already fail; only when it succeeds is there anything to ask a
    // record of.
    if (coincident) {
        EXPECT_EQ(qo_pcsinfo_generate_extended(coincident.get(), 0), nullptr);
    }
}

TEST(ObliqueMercatorHorizon, TwoPointFlagByTheLineOfThePoints)
{
    const qo_hzn_vector& tp = vec(43025);
    // The second pair has longitudes 180 degrees apart, so its great circle runs over the pole
    // along one full meridian and counts like the first pair. The third lies on the equator, and
    // the last is oblique.
    const struct {
        double lon1, lat1, lon2, lat2;
        int flag;
    } cases[] = {{10, 20, 10, 60, 0x10}, {10, 20, -170, 60, 0x10}, {-20, 0, 40, 0, 0x10}, {0, 0, 60, 60, 0x00}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lon2);
        auto pcs = system("Hotine_Oblique_Mercator_Two_Point_Natural_Origin",
                          {{"Longitude_Of_1st_Point", c.lon1}, {"Latitude_Of_1st_Point", c.lat1},
                           {"Longitude_Of_2nd_Point", c.lon2}, {"Latitude_Of_2nd_Point", c.lat2},
                           {"Latitude_Of_Center", 30.0}});
        ASSERT_NE(pcs, nullptr);
        qo_parm_array parm;
        qo_projcs_parm_array(pcs.get(), parm);
        const qo_spheroid_ae sph{kWgsA, kWgsE2};
        qo_pcsinfo info = {};
        // The record starts with the opposite of the expected bit, so the routine has to set it in
        // the first three rows and clear it in the last; leaving flags untouched fails either way.
        info.flags = static_cast<unsigned char>(c.flag ^ 0x10);
        // A non-zero return means that no record was filled in, so the flag is compared only after
        // 0.
        if (tp.info(&info, pcs.get(), &sph, parm, kDegree) == 0) {
            EXPECT_EQ(info.flags & 0x10, c.flag);
        }
    }
}

TEST(ObliqueMercatorHorizon, ProjectedOutlinesMatchPeerForward)
{
    // The rows with +no_uoff measure from the natural origin and the others from the centre,
    // matching the two origins that the codes stand for.
    const struct {
        int code;
        const char* peer;  // without the ellipsoid
        double alpha, lonc, latc, rotation;
    } cases[] = {
        {43037, "+proj=omerc +lat_0=45 +lonc=45 +alpha=45 +k=1", 45, 45, 45, 0},
        {43036, "+proj=omerc +lat_0=45 +lonc=45 +alpha=45 +k=1 +no_uoff", 45, 45, 45, 0},
        {43037, "+proj=omerc +lat_0=4 +lonc=115 +alpha=53.31582047222222 +k=1", 53.31582047222222, 115, 4, 0},
        {43054, "+proj=omerc +lat_0=4 +lonc=115 +alpha=53.31582047222222 +gamma=53.13010236111111 +k=1",
         53.31582047222222, 115, 4, 53.13010236111111},
        {43053, "+proj=omerc +lat_0=-30 +lonc=-60 +alpha=-20 +gamma=10 +k=1 +no_uoff", -20, -60, -30, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.peer);
        HZN_NEEDS_FORWARD(c.code);
        const qo_spheroid_ae sph{kWgsA, kWgsE2};
        Parms p = azimuth_form(c.alpha, c.lonc, c.latc);
        p.at(14, c.rotation * kDegree);
        // This is the geographic outline, which goes through PROJ point by point, while h is the
        // same outline as projected by the code under test. Comparing by index needs equal counts
        // and the same order in both.
        HorizonPtr outline(qo_hzn_hotine_azimuth_horizon_pcs(&sph, p.v));
        HorizonPtr h(vec(c.code).horizon_pcs(&sph, p.v));
        ASSERT_NE(outline, nullptr);
        ASSERT_NE(h, nullptr);
        ASSERT_EQ(h->npoints, outline->npoints);
        PjPtr op = pj(std::string(c.peer) + " +ellps=WGS84");
        ASSERT_NE(op, nullptr);
        const std::vector<double> want = proj_forward(op.get(), outline->points, outline->npoints);
        int compared = 0;
        for (int i = 0; i < h->npoints; ++i) {
            // NaN marks a point for which PROJ gives no result, so there is nothing to compare.
            if (std::isnan(want[2 * i]))
                continue;
            ++compared;
            ASSERT_NEAR(x(h.get(), i), want[2 * i], 1e-3) << i;
            ASSERT_NEAR(y(h.get(), i), want[2 * i + 1], 1e-3) << i;
        }
        // Without this floor, a peer that rejected nearly all points would let the test pass on
        // almost no comparisons.
        EXPECT_GT(compared, h->npoints * 9 / 10);
        // The rotation turns the projected outline only: the geographic one is the azimuth form's.
        if (c.code == 43054) {
            HorizonPtr g(vec(43054).horizon_gcs(&sph, p.v));
            HorizonPtr a(vec(43037).horizon_gcs(&sph, p.v));
            ASSERT_NE(g, nullptr);
            ASSERT_EQ(g->npoints, a->npoints);
            // The longitudes are compared exactly: the rotation must not enter the geographic
            // calculation at all, not even as a rounding difference.
            for (int i = 0; i < g->npoints; ++i)
                ASSERT_EQ(x(g.get(), i), x(a.get(), i));
        }
    }
}

TEST(ObliqueMercatorHorizon, TwoPointProjectedOutlineMatchesPeerForward)
{
    HZN_NEEDS_FORWARD(43035);
    const qo_spheroid_ae sph{kWgsA, kWgsE2};
    Parms p;
    p.at(5, 1.0).at(8, 0.0).at(3, 40.0 * kDegree).at(9, 20.0 * kDegree).at(4, 50.0 * kDegree).at(11, 45 * kDegree);
    // The shared outline routine is told by slot 15 to use the two-point form, whereas the entry
    // from the vector gets p without it. The copy keeps p as it was for that second call.
    Parms sel = p;
    sel.at(15, 1.0);
    HorizonPtr outline(qo_hzn_hotine_horizon_pcs(&sph, sel.v));
    HorizonPtr h(vec(43035).horizon_pcs(&sph, p.v));
    ASSERT_NE(outline, nullptr);
    ASSERT_NE(h, nullptr);
    PjPtr op = pj("+proj=omerc +lat_0=45 +lon_1=0 +lat_1=40 +lon_2=20 +lat_2=50 +k=1 +ellps=WGS84");
    ASSERT_NE(op, nullptr);
    const std::vector<double> want = proj_forward(op.get(), outline->points, outline->npoints);
    for (int i = 0; i < h->npoints; ++i) {
        if (std::isnan(want[2 * i]))
            continue;
        ASSERT_NEAR(x(h.get(), i), want[2 * i], 1e-3) << i;
        ASSERT_NEAR(y(h.get(), i), want[2 * i + 1], 1e-3) << i;
    }
}

TEST(ObliqueMercatorHorizon, EveryCentreAndAzimuthGivesAClosedFiniteHorizon)
{
    for (double e2 : {0.0, kWgsE2}) {
        const qo_spheroid_ae sph{kWgsA, e2};
        // The centres take in a pole itself, a point just off the equator and one just off the
        // other pole. With longitude -170 they also lie close to the 180 degree meridian.
        for (double latc : {-90.0, -0.5, 30.0, 89.9}) {
            for (double alpha : {0.0, 10.0, 90.0, 135.0, -45.0}) {
                SCOPED_TRACE(testing::Message() << e2 << " " << latc << " " << alpha);
                const Parms p = azimuth_form(alpha, -170.0, latc);
                HorizonPtr g(qo_hzn_hotine_azimuth_horizon_gcs(&sph, p.v));
                ASSERT_NE(g, nullptr);
                ASSERT_EQ(g->count, 1);
                for (int i = 0; i < g->npoints; ++i) {
                    ASSERT_TRUE(std::isfinite(x(g.get(), i)) && std::isfinite(y(g.get(), i))) << i;
                    // The limit has no tolerance, so a latitude rounded past the pole fails.
                    // Longitudes may run beyond 180 degrees and are checked only for being finite.
                    ASSERT_LE(std::fabs(y(g.get(), i)), kHalfPi) << i;
                }
                // An equatorial line can give an envelope, whose two corners are not a closed
                // ring, so closure is asked of polygons only.
                if (g->kind == QO_HORIZON_POLYGON) {
                    EXPECT_EQ(g->inclusive, 0);
                    EXPECT_TRUE(closed(g.get()));
                }
                HorizonPtr outline(qo_hzn_hotine_azimuth_horizon_pcs(&sph, p.v));
                ASSERT_NE(outline, nullptr);
                // The projected outline bounds the valid area, whereas the geographic ring above
                // bounds the excluded one.
                EXPECT_EQ(outline->inclusive, 1);
                EXPECT_TRUE(closed(outline.get()));
            }
        }
    }
}
