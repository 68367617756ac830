// Peirce quincuncial horizons (quillet only): information and extent of the square and diamond
// layouts, the scale factor that sizes the notches against the projection's own scale measured
// by finite differences, the projected square's notches (the scale on their flanks is 200 times
// the Scale_Factor) and the geographic rings, whose images run along the notched square.
#include "hzn_fixture.h"

#include "crs/core/qo_convert.h"
#include "crs/core/qo_parameter.h"
#include "crs/horizons/peirce_quincuncial_horizon.h"
#include "crs/math/qo_ellipsoid.h"

using namespace hzn_test;
namespace pq = qo::hzn::peirce;

namespace {

constexpr double kWgsA = 6378137.0;
constexpr double kWgsE2 = 0.0066943799901413165;
constexpr double kK = 1.8540746773013719;  // K(1/2)
constexpr double kSqrt2 = 1.4142135623730951;

const qo_hzn_vector& peirce() { return *qo_horzlist_from_code(43086); }
const qo_prj_vector& projection() { return *qo_projlist_from_code(43086); }

// Scale factor along the meridian by central differences of the projection's forward.
double measured_scale(const qo_spheroid_ae& sph, const double* parm, double lon, double lat)
{
    const double d = 1e-6;
    double xy[4] = {lon, lat - d, lon, lat + d};
    projection().forward(&sph, parm, 2, xy, nullptr, nullptr);
    return std::hypot(xy[2] - xy[0], xy[3] - xy[1]) / (2 * d) / qo_m(sph.a, sph.e2, lat);
}

double segment_distance(double px, double py, double x0, double y0, double x1, double y1)
{
    const double dx = x1 - x0, dy = y1 - y0;
    double t = ((px - x0) * dx + (py - y0) * dy) / (dx * dx + dy * dy);
    t = std::max(0.0, std::min(1.0, t));
    return std::hypot(px - x0 - t * dx, py - y0 - t * dy);
}

double boundary_distance(double px, double py, const qo_horizon* ring)
{
    double best = 1e300;
    for (int i = 0; i + 1 < ring->npoints; ++i)
        best = std::min(best, segment_distance(px, py, x(ring, i), y(ring, i), x(ring, i + 1), y(ring, i + 1)));
    return best;
}

struct Case {
    double phi0, option;
};
const Case kAspects[] = {{90, 0}, {-90, 0}, {90, 1}, {-90, 1}, {0, 0}, {0, 1}, {40, 0}, {-25, 0}, {40, 1}, {-25, 1}};

Parms parms_of(const Case& c, double k0 = 1.0, double cm = 0.0)
{
    return Parms().at(2, cm * kDegree).at(5, k0).at(6, c.phi0 * kDegree).at(15, c.option);
}

}  // namespace

TEST(PeirceQuincuncialHorizon, InformationAndDefaults)
{
    const qo_spheroid_ae sph{kWgsA, kWgsE2};
    const struct {
        double phi0;  // radians
        double option;
        int preset, poles, flags;
    } cases[] = {{kHalfPi, 0, 0x10, 0x06, 0x06},  {-kHalfPi, 0, 0, 0x60, 0x06},  {kHalfPi, 1, 0, 0x06, 0x16},
                 {0.5, 0, 0x10, 0x06, 0x06},      {0.5, 1, 0, 0x66, 0x16},       {0.5, 0.9995, 0, 0x66, 0x16},
                 {0.5, 0.998, 0, 0x06, 0x06},     {-0.5, 0, 0, 0x60, 0x06},      {-0.5, 2, 0x20, 0x66, 0x36},
                 {0.0, 0, 0, 0x00, 0x16},         {1e-16, 0, 0, 0x00, 0x16},     {0.0, 1, 0, 0x66, 0x16},
                 {kHalfPi - 1e-16, 0, 0, 0x06, 0x06}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.phi0 << " " << c.option);
        qo_pcsinfo info = {};
        info.flags = static_cast<unsigned char>(c.preset);
        ASSERT_EQ(peirce().info(&info, nullptr, &sph, Parms().at(2, -kHalfPi).at(6, c.phi0).at(15, c.option).v, kDegree), 0);
        EXPECT_EQ(info.pole_codes, c.poles);
        EXPECT_EQ(info.flags, c.flags);
        EXPECT_DOUBLE_EQ(info.central_meridian, -90.0);
    }
    Ptr<qo_projection> prj(qo_projection_new("Peirce_Quincuncial"));
    qo_parameter* slots[QO_PARM_COUNT] = {};
    ASSERT_EQ(qo_projection_defaults(prj.get(), slots), 6);
    for (int s : {0, 1, 2, 5, 6, 15})
        EXPECT_NE(slots[s], nullptr) << s;
    for (qo_parameter* p : slots)
        qo_parameter_del(p);
}

TEST(PeirceQuincuncialHorizon, ExtentOfSquareAndDiamond)
{
    const struct {
        double option, k0, half;  // half side in units of a
    } cases[] = {{0, 1, 2.6220576}, {1, 1, 3.7081494}, {0, 0.5, 1.3110288}, {3, 0.5, 1.8540747}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        auto pcs = system("Peirce_Quincuncial", {{"Option", c.option}, {"Scale_Factor", c.k0}, {"Latitude_Of_Origin", 90.0},
                                                {"Central_Meridian", 20.0}, {"False_Easting", 100.0}, {"False_Northing", 7.0}},
                          1.0, kDegree, 0.0);
        ASSERT_NE(pcs, nullptr);
        InfoPtr info(qo_pcsinfo_generate_extended(pcs.get(), 3));
        ASSERT_NE(info, nullptr);
        EXPECT_NEAR(info->minx, 100.0 - c.half * kWgsA, 1e-7 * kWgsA);
        EXPECT_NEAR(info->maxx, 100.0 + c.half * kWgsA, 1e-7 * kWgsA);
        EXPECT_NEAR(info->miny, 7.0 - c.half * kWgsA, 1e-7 * kWgsA);
        EXPECT_NEAR(info->maxy, 7.0 + c.half * kWgsA, 1e-7 * kWgsA);
        // The projection's own images of the antipode (a corner) and of a side's midpoint lie
        // on the extent's edge.
        double xy[2] = {20.0, -90.0};
        ASSERT_EQ(qo_geog_to_proj(pcs.get(), 1, xy), 1);
        EXPECT_NEAR(std::max(std::fabs(xy[0] - 100.0), std::fabs(xy[1] - 7.0)), c.half * kWgsA, 1e-6 * kWgsA);
    }
    EXPECT_EQ(peirce().pcsminmax(nullptr, nullptr, nullptr), 0);
}

TEST(PeirceQuincuncialHorizon, DistortionIsTheScaleAlongTheMeridian)
{
    const qo_spheroid_ae sphere{kWgsA, 0.0}, wgs{kWgsA, kWgsE2};
    for (const qo_spheroid_ae* sph : {&sphere, &wgs}) {
        for (const Case& c : kAspects) {
            SCOPED_TRACE(testing::Message() << sph->e2 << " " << c.phi0 << " " << c.option);
            const Parms p = parms_of(c, 0.7, 10.0);
            qo_constants* k = qo_constants_new();
            ASSERT_GT(projection().constfunc(k, sph, p.v), 0);
            const double points[][2] = {{30, 20}, {-100, 60}, {170, -45}, {-20, std::fabs(c.phi0) == 90 ? c.phi0 * 8 / 9 : c.phi0 + 5}, {-60, -75}};
            for (const auto& q : points) {
                const double g[2] = {q[0] * kDegree, q[1] * kDegree};
                const double want = measured_scale(*sph, p.v, g[0], g[1]);
                EXPECT_NEAR(pq::peirce_quincuncial_distortion(sph, p.v, g, k), want, want * 1e-6) << q[0] << " " << q[1];
            }
            // On the parallel of the latitude of origin: the scale factor.
            const double on[2] = {1.0, c.phi0 * kDegree};
            EXPECT_EQ(pq::peirce_quincuncial_distortion(sph, p.v, on, k), 0.7);
            qo_constants_del(k);
        }
    }
}

TEST(PeirceQuincuncialHorizon, RingHelpers)
{
    const double ccw[] = {0, 0, 1, 0, 1, 1, 0, 1};
    const double closed[] = {0, 0, 1, 0, 1, 1, 0, 1, 0, 0};
    const double cw[] = {0, 0, 0, 1, 1, 1, 1, 0};
    EXPECT_EQ(pq::cartesian_polygon_area_ccw(4, ccw), 1.0);
    EXPECT_EQ(pq::cartesian_polygon_area_ccw(5, closed), 1.0);
    EXPECT_EQ(pq::cartesian_polygon_area_ccw(4, cw), -1.0);
    EXPECT_EQ(pq::cartesian_polygon_area_ccw(2, ccw), 0.0);
    EXPECT_EQ(pq::cartesian_polygon_area_ccw(4, nullptr), 0.0);
    double odd[] = {1, 2, 3, 4, 5, 6};
    pq::reverse_coord_array_2d(3, odd);
    const double want[] = {5, 6, 3, 4, 1, 2};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(odd[i], want[i]);
}

TEST(PeirceQuincuncialHorizon, NotchedSquare)
{
    const qo_spheroid_ae sphere{kWgsA, 0.0}, wgs{kWgsA, kWgsE2};
    for (const qo_spheroid_ae* sph : {&sphere, &wgs}) {
        for (const Case& c : kAspects) {
            SCOPED_TRACE(testing::Message() << sph->e2 << " " << c.phi0 << " " << c.option);
            const double k0 = 0.9;
            const Parms p = parms_of(c, k0, 33.0);
            HorizonPtr h(peirce().horizon_pcs(sph, p.v));
            ASSERT_NE(h, nullptr);
            ASSERT_EQ(h->npoints, 17);
            EXPECT_EQ(h->kind, QO_HORIZON_POLYGON);
            EXPECT_EQ(h->inclusive, 1);
            EXPECT_EQ(x(h.get(), 16), x(h.get(), 0));
            EXPECT_EQ(y(h.get(), 16), y(h.get(), 0));
            EXPECT_LT(pq::cartesian_polygon_area_ccw(17, h->points), 0.0);  // clockwise
            // Back in the square frame: the inset square's side and four notches at the middles.
            const double R = (sph->e2 == 0 ? kWgsA : 0.0);
            double sq[17][2];
            for (int i = 0; i < 17; ++i) {
                double u = x(h.get(), i), v = y(h.get(), i);
                if (c.option != 0) {
                    const double a = (u + v) / kSqrt2, b = (v - u) / kSqrt2;
                    u = a, v = b;
                }
                sq[i][0] = u, sq[i][1] = v;
            }
            double S = 0.0;
            for (const auto& q : sq)
                S = std::max(S, std::max(std::fabs(q[0]), std::fabs(q[1])));
            // The middle of every notch flank has the scale 200 k0, measured on the projection.
            for (int i = 0; i + 1 < 17; ++i) {
                const double ax = sq[i][0], ay = sq[i][1], bx = sq[i + 1][0], by = sq[i + 1][1];
                const bool corner_a = std::fabs(std::fabs(ax) - S) < 1e-6 && std::fabs(std::fabs(ay) - S) < 1e-6;
                const bool corner_b = std::fabs(std::fabs(bx) - S) < 1e-6 && std::fabs(std::fabs(by) - S) < 1e-6;
                const bool vertex_a = std::fabs(std::max(std::fabs(ax), std::fabs(ay)) - S) > 1.0;
                const bool vertex_b = std::fabs(std::max(std::fabs(bx), std::fabs(by)) - S) > 1.0;
                if (corner_a || corner_b || !(vertex_a || vertex_b))
                    continue;  // a side piece, not a flank
                double m[2] = {(x(h.get(), i) + x(h.get(), i + 1)) / 2, (y(h.get(), i) + y(h.get(), i + 1)) / 2};
                Parms local = p;
                local.v[2] = 0.0;
                projection().inverse(sph, local.v, 1, m, nullptr, nullptr);
                EXPECT_NEAR(measured_scale(*sph, local.v, m[0], m[1]), 200 * k0, 0.2 * k0) << i;
                const double n = std::max(std::fabs(ax - bx), std::fabs(ay - by));
                EXPECT_LE(n, S / 10 * (1 + 1e-12)) << i;
                if (R > 0) {
                    EXPECT_NEAR(n, R * k0 * kSqrt2 / 100, 0.05 * R * k0 * kSqrt2 / 100) << i;
                }
            }
        }
    }
    // Scale factor 0: a square of no size, all points at the origin.
    const qo_spheroid_ae sph{kWgsA, 0.0};
    HorizonPtr zero(peirce().horizon_pcs(&sph, parms_of({0, 0}, 0.0).v));
    ASSERT_NE(zero, nullptr);
    for (int i = 0; i < 17; ++i)
        EXPECT_TRUE(x(zero.get(), i) == 0.0 && y(zero.get(), i) == 0.0);
    // The first point of the equatorial diamond is the top notch's vertex turned by 45 degrees.
    HorizonPtr diamond(peirce().horizon_pcs(&sph, parms_of({0, 1}).v));
    ASSERT_NE(diamond, nullptr);
    EXPECT_NEAR(x(diamond.get(), 0), -y(diamond.get(), 0), 1e-6);
    EXPECT_LT(x(diamond.get(), 0), 0.0);
}

TEST(PeirceQuincuncialHorizon, GeographicRingsFollowTheNotchedSquare)
{
    // Each aspect and layout on the sphere or the ellipsoid, about meridians either side.
    const qo_spheroid_ae sphere{kWgsA, 0.0}, wgs{kWgsA, kWgsE2};
    struct Run {
        const qo_spheroid_ae* sph;
        Case c;
        double cm;
    };
    std::vector<Run> runs;
    for (const Case& c : {Case{90, 0}, Case{-90, 1}, Case{0, 1}, Case{40, 1}, Case{-25, 0}})
        runs.push_back({&sphere, c, 0.0});
    for (const Case& c : {Case{-90, 0}, Case{0, 0}, Case{-25, 1}, Case{60, 0}})
        runs.push_back({&wgs, c, c.phi0 > 0 ? 100.0 : -170.0});
    for (const Run& run : runs) {
        const Case& c = run.c;
        SCOPED_TRACE(testing::Message() << run.sph->e2 << " " << c.phi0 << " " << c.option << " " << run.cm);
        const Parms p = parms_of(c, 1.0, run.cm);
        HorizonPtr g(peirce().horizon_gcs(run.sph, p.v));
        HorizonPtr h(peirce().horizon_pcs(run.sph, p.v));
        ASSERT_NE(g, nullptr);
        ASSERT_NE(h, nullptr);
        const bool polar = std::fabs(c.phi0) == 90, equatorial = c.phi0 == 0;
        EXPECT_EQ(g->count, polar || equatorial || c.option != 0 ? 4 : 5);
        const double S = 2.6220576 * kWgsA * 1e-6;  // the inset
        for (int e = 0; e < g->count; ++e) {
            const qo_horizon* r = &g.get()[e];
            EXPECT_EQ(r->inclusive, 0);
            EXPECT_EQ(r->kind, QO_HORIZON_POLYGON);
            ASSERT_GT(r->npoints, 10);
            if (!equatorial) {
                EXPECT_LE(pq::cartesian_polygon_area_ccw(r->npoints, r->points), 0.0) << e;
            }
            const bool oblique = !polar && !equatorial;
            if (oblique) {
                // Every oblique ring starts and ends at the antipode of the centre.
                EXPECT_NEAR(qo_delta(x(r, 0) - run.cm * kDegree - kPi), 0.0, 1e-12) << e;
                EXPECT_NEAR(y(r, 0), -c.phi0 * kDegree, 1e-12) << e;
            }
            // The images of the ring's points run along the notched square.
            std::vector<double> xy(r->points, r->points + 2 * r->npoints);
            projection().forward(run.sph, p.v, r->npoints, xy.data(), nullptr, nullptr);
            for (int i = 0; i < r->npoints; ++i) {
                // The fixed points that close a ring: pole lines, the equator, the antipode.
                if (std::fabs(y(r, i)) == kHalfPi || y(r, i) == 0.0 || (oblique && (i == 0 || i == r->npoints - 1)))
                    continue;
                ASSERT_LT(boundary_distance(xy[2 * i], xy[2 * i + 1], h.get()), 3 * S) << e << " " << i;
            }
        }
    }
}

TEST(PeirceQuincuncialHorizon, GeographicRecords)
{
    const qo_spheroid_ae sph{kWgsA, kWgsE2};
    // Polar, option 0, central meridian 0: four rings 90 degrees apart, the first unshifted.
    HorizonPtr g(peirce().horizon_gcs(&sph, parms_of({90, 0}).v));
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->count, 4);
    EXPECT_EQ(g->replicate, 3);
    const int replicate[4] = {3, 1, 1, 2};
    for (int e = 0; e < 4; ++e) {
        const qo_horizon* r = &g.get()[e];
        EXPECT_EQ(r->npoints, g->npoints);
        EXPECT_EQ(r->replicate, replicate[e]) << e;
        EXPECT_NEAR(x(r, 0) - x(g.get(), 0), qo_delta(e * kHalfPi), 1e-12) << e;
    }
    // Equatorial option 0: records 1 and 2 mirror each other across the equator.
    HorizonPtr eq(peirce().horizon_gcs(&sph, parms_of({0, 0}, 1.0, 30).v));
    ASSERT_NE(eq, nullptr);
    ASSERT_EQ(eq->count, 4);
    ASSERT_EQ(eq.get()[0].npoints, eq.get()[1].npoints);
    for (int i = 0; i < eq->npoints; ++i) {
        ASSERT_EQ(x(&eq.get()[0], i), x(&eq.get()[1], i));
        ASSERT_EQ(y(&eq.get()[0], i), -y(&eq.get()[1], i));
    }
    // The singular points (the sides' midpoints) are outside the geographic horizon; the centre
    // and the square's corners inside.
    for (const Case& c : {Case{90, 0}, Case{-90, 1}, Case{0, 0}, Case{0, 1}, Case{40, 0}, Case{-25, 1}}) {
        SCOPED_TRACE(testing::Message() << c.phi0 << " " << c.option);
        auto pcs = system("Peirce_Quincuncial", {{"Option", c.option}, {"Scale_Factor", 1.0}, {"Latitude_Of_Origin", c.phi0},
                                                {"Central_Meridian", 40.0}});
        ASSERT_NE(pcs, nullptr);
        HorizonPtr gh(qo_horizon_gcs_generate(pcs.get()));
        ASSERT_NE(gh, nullptr);
        const double h = 2.6220576 * kWgsA;
        const double mids[4][2] = {{0, h}, {h, 0}, {0, -h}, {-h, 0}};
        for (const auto& m : mids) {
            double u = m[0] * 0.9999, v = m[1] * 0.9999;
            if (c.option != 0) {
                const double a = (u - v) / kSqrt2, b = (u + v) / kSqrt2;
                u = a, v = b;
            }
            double xy[2] = {u, v};
            if (qo_proj_to_geog(pcs.get(), 1, xy) != 1)
                continue;
            // Outside, or on the pole line that bounds an excluded ring.
            EXPECT_NE(qo_point_to_horizon_relation(pcs.get(), gh.get(), QO_POINT_GEOGRAPHIC, xy[0], xy[1]), 4)
                << m[0] << " " << m[1];
        }
        EXPECT_EQ(qo_point_to_horizon_relation(pcs.get(), gh.get(), QO_POINT_GEOGRAPHIC, 40.0, c.phi0 == 90 ? 89.0 : c.phi0), 4);
    }
    // A square of no size has no geographic horizon; a latitude of origin that is not a number
    // gives no horizon at all.
    EXPECT_EQ(peirce().horizon_gcs(&sph, parms_of({40, 0}, 0.0).v), nullptr);
    const Parms nan = Parms().at(5, 1.0).at(6, std::nan(""));
    EXPECT_EQ(peirce().horizon_gcs(&sph, nan.v), nullptr);
    EXPECT_EQ(peirce().horizon_pcs(&sph, nan.v), nullptr);
}
