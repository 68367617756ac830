// Fuller horizons. PROJ has no Fuller projection, so the module is checked against the
// projection itself and against the net as published: each face's geographic outline projected
// with its own Option lands on the face's net triangle; the net outline keeps the inset from the
// published net; the projection tears across each excluded cut strip and nowhere else along the
// icosahedron's edges; the raster tiles land on their own triangles. Distances on the sphere
// come from GeographicLib.
#include <GeographicLib/Geodesic.hpp>
#include <GeographicLib/GeodesicLine.hpp>

#include "hzn_fixture.h"

#include "crs/core/qo_parameter.h"

using namespace hzn_test;

namespace {

constexpr double kA = 6378137.0;

const qo_hzn_vector& fuller() { return *qo_horzlist_from_code(43052); }

// The published net for a unit sphere, vertices 1 to 26 (entry 0 unused).
const double kNet[27][2] = {{0, 0},
                            {-1.9375102561396584, 1.438228373065576},   {-0.8303615383455679, 1.438228373065576},
                            {0.2767871794485226, 1.438228373065576},    {1.3839358972426132, 1.438228373065576},
                            {2.4910846150367036, 1.438228373065576},    {-2.4910846150367036, 0.4794094576885254},
                            {-1.3839358972426132, 0.4794094576885254},  {-0.2767871794485226, 0.4794094576885254},
                            {0.8303615383455679, 0.4794094576885254},   {1.9375102561396584, 0.4794094576885254},
                            {3.044658973933749, 0.4794094576885254},    {-3.044658973933749, -0.4794094576885254},
                            {-1.9375102561396584, -0.4794094576885254}, {-0.8303615383455679, -0.4794094576885254},
                            {0.2767871794485226, -0.4794094576885254},  {1.3839358972426132, -0.4794094576885254},
                            {2.4910846150367036, -0.4794094576885254},  {3.044658973933749, -0.4794094576885254},
                            {-2.214297435588181, -0.9588189153770508},  {-1.3839358972426132, -0.7990157628142089},
                            {-0.8303615383455679, -1.1186220679398926}, {-2.4910846150367036, -1.438228373065576},
                            {-1.3839358972426132, -1.438228373065576},  {-0.2767871794485226, -1.438228373065576},
                            {0.8303615383455679, -1.438228373065576},   {1.9375102561396584, -1.438228373065576}};
// The net's outline, clockwise from vertex 1.
const int kOutline[27] = {1, 2, 3, 8, 9, 4, 10, 5, 11, 18, 17, 16, 26, 25, 15, 24, 21, 14, 20, 23, 22, 19, 12, 13, 6, 7, 1};

// The icosahedron's vertices 1 to 12, the centre of face 8-9-12 (0) and the midpoint of 7-8 (13).
const double kVertex[14][2] = {
    {2.408163135023824, 0.07906611869194431},  {-0.09154933611831, 0.04015796681551356},
    {0.6374205915920295, -0.8744658343327059}, {1.015043447221943, 0.1823405689792388},
    {0.1838913627782051, 1.129228026040331},   {-1.17168013348672, 0.413955888742599},
    {-1.007054978400728, -0.6824237375297829}, {-2.957701290811588, -1.129228026040331},
    {1.969912520103073, -0.4139558887425988},  {2.134537675189065, 0.6824237375297829},
    {-2.504172061997763, 0.8744658343327061},  {-2.126549206367851, -0.1823405689792385},
    {3.050043317471483, -0.04015796681551367}, {2.363005911721598, -0.8754529085432856}};

double segment_distance(double px, double py, double x0, double y0, double x1, double y1)
{
    const double dx = x1 - x0, dy = y1 - y0;
    double t = ((px - x0) * dx + (py - y0) * dy) / (dx * dx + dy * dy);
    t = std::max(0.0, std::min(1.0, t));
    return std::hypot(px - x0 - t * dx, py - y0 - t * dy);
}

// Distance from a point to a closed ring's boundary.
double boundary_distance(double px, double py, const double* ring, int n)
{
    double best = 1e300;
    for (int i = 0; i + 1 < n; ++i)
        best = std::min(best, segment_distance(px, py, ring[2 * i], ring[2 * i + 1], ring[2 * i + 2], ring[2 * i + 3]));
    return best;
}

struct V3 {
    double x, y, z;
};
V3 unit(double lon, double lat) { return {std::cos(lat) * std::cos(lon), std::cos(lat) * std::sin(lon), std::sin(lat)}; }
double dot(const V3& a, const V3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 cross(const V3& a, const V3& b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

// Angular distance from (lon, lat) to the great-circle arc p -> q (radians).
double arc_distance(const double* p, const double* q, double lon, double lat)
{
    const V3 a = unit(p[0], p[1]), b = unit(q[0], q[1]), c = unit(lon, lat);
    V3 n = cross(a, b);
    const double nn = std::sqrt(dot(n, n));
    n = {n.x / nn, n.y / nn, n.z / nn};
    // Within the arc when c lies between a and b seen along the normal.
    if (dot(cross(a, c), n) >= 0 && dot(cross(c, b), n) >= 0)
        return std::fabs(std::asin(dot(c, n)));
    const auto angle = [](const V3& u, const V3& w) {
        const V3 x = cross(u, w);
        return std::atan2(std::sqrt(dot(x, x)), dot(u, w));
    };
    return std::min(angle(a, c), angle(b, c));
}

bool inside(double px, double py, const double* ring, int n)
{
    bool in = false;
    for (int i = 0, j = n - 2; i < n - 1; j = i++) {
        const double xi = ring[2 * i], yi = ring[2 * i + 1], xj = ring[2 * j], yj = ring[2 * j + 1];
        if ((yi > py) != (yj > py) && px < (xj - xi) * (py - yi) / (yj - yi) + xi)
            in = !in;
    }
    return in;
}

std::vector<double> net_ring(double a)
{
    std::vector<double> r;
    for (int v : kOutline) {
        r.push_back(a * kNet[v][0]);
        r.push_back(a * kNet[v][1]);
    }
    return r;
}

// Projects (lon, lat) radian pairs with the Fuller forward for the option.
std::vector<double> project(const double* lonlat, int n, double option, double a = kA)
{
    std::vector<double> xy(lonlat, lonlat + 2 * n);
    const qo_spheroid_ae sph{a, 0.0};
    const Parms p = Parms().at(15, option);
    qo_projlist_from_code(43052)->forward(&sph, p.v, n, xy.data(), nullptr, nullptr);
    return xy;
}

const int kFaceOptions[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 106, 117, 206, 217};

}  // namespace

TEST(FullerHorizon, InformationOptionsAndDefaults)
{
    const qo_spheroid_ae sph{kA, 0.0};
    const struct {
        double option;
        int preset, flags;
    } cases[] = {{0, 0, 0x8D},     {5, 0, 0x0A},     {106, 0, 0x0A},  {117, 0, 0x08},   {117, 0xFF, 0xE8},
                 {5, 0xFF, 0xEA},  {0, 0x72, 0xED},  {-3, 0, 0x8D},   {21, 0, 0x8D},    {50, 0, 0x8D},
                 {300, 0, 0x8D},   {16.9995, 0, 0x0A}, {116.9995, 0, 0x08}, {std::nan(""), 0, 0x8D}, {1e300, 0, 0x8D}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        qo_pcsinfo info = {};
        info.flags = static_cast<unsigned char>(c.preset);
        info.flags2 = 0x5A;
        ASSERT_EQ(fuller().info(&info, nullptr, &sph, Parms().at(2, 1.0).at(15, c.option).v, kDegree), 0);
        EXPECT_EQ(info.pole_codes, 0x66);
        EXPECT_EQ(info.flags, c.flags);
        EXPECT_EQ(info.flags2, 0x5A);
        EXPECT_DOUBLE_EQ(info.central_meridian, 85.0);  // whatever the parameters
    }
    // 16.9995 reads 17 and 16.998 reads 16: their faces' corners.
    HorizonPtr f17(fuller().horizon_pcs(&sph, Parms().at(15, 16.9995).v));
    HorizonPtr f16(fuller().horizon_pcs(&sph, Parms().at(15, 16.998).v));
    ASSERT_NE(f17, nullptr);
    ASSERT_NE(f16, nullptr);
    EXPECT_NEAR(x(f17.get(), 0), kA * kNet[13][0], 1e-6);
    EXPECT_NEAR(x(f16.get(), 1), kA * kNet[23][0], 1e-6);
    Ptr<qo_projection> prj(qo_projection_new("Fuller"));
    qo_parameter* slots[QO_PARM_COUNT] = {};
    ASSERT_EQ(qo_projection_defaults(prj.get(), slots), 3);
    for (int s : {0, 1, 15})
        EXPECT_NE(slots[s], nullptr) << s;
    for (qo_parameter* p : slots)
        qo_parameter_del(p);
}

TEST(FullerHorizon, NetOutlineKeepsItsInset)
{
    const struct {
        double a, inset;
    } cases[] = {{kA, 0.1}, {500.0, 0.01}, {2e7, 1.0}, {1.0, 0.01}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.a);
        const qo_spheroid_ae sph{c.a, 0.0};
        HorizonPtr h(fuller().horizon_pcs(&sph, Parms().v));
        ASSERT_NE(h, nullptr);
        ASSERT_EQ(h->npoints, 167);
        EXPECT_EQ(h->inclusive, 1);
        EXPECT_EQ(x(h.get(), 0), x(h.get(), 166));
        EXPECT_EQ(y(h.get(), 0), y(h.get(), 166));
        const std::vector<double> net = net_ring(c.a);
        for (int i = 0; i < h->npoints; ++i) {
            ASSERT_NEAR(boundary_distance(x(h.get(), i), y(h.get(), i), net.data(), 27), c.inset, 1e-9 * c.a + 1e-12) << i;
            ASSERT_TRUE(inside(x(h.get(), i), y(h.get(), i), net.data(), 27)) << i;
        }
    }
    // The extent of the whole net and of one face, false origin applied, in feet.
    auto pcs = system("Fuller", {{"Option", 0.0}, {"False_Easting", 1000.0}, {"False_Northing", -50.0}}, kFoot);
    ASSERT_NE(pcs, nullptr);
    InfoPtr info(qo_pcsinfo_generate_extended(pcs.get(), 3));
    ASSERT_NE(info, nullptr);
    EXPECT_NEAR(info->minx, (-3.044658973933749 * kA + 1000 * kFoot) / kFoot, 1e-6);
    EXPECT_NEAR(info->maxx, (3.044658973933749 * kA + 1000 * kFoot) / kFoot, 1e-6);
    EXPECT_NEAR(info->miny, (-1.438228373065576 * kA - 50 * kFoot) / kFoot, 1e-6);
    EXPECT_NEAR(info->maxy, (1.438228373065576 * kA - 50 * kFoot) / kFoot, 1e-6);
    auto piece = system("Fuller", {{"Option", 117.0}});
    InfoPtr pinfo(qo_pcsinfo_generate_extended(piece.get(), 3));
    ASSERT_NE(pinfo, nullptr);
    EXPECT_NEAR(pinfo->minx, kA * kNet[13][0], 1e-6);
    EXPECT_NEAR(pinfo->maxx, kA * kNet[14][0], 1e-6);
    EXPECT_NEAR(pinfo->miny, kA * kNet[23][1], 1e-6);
    EXPECT_NEAR(pinfo->maxy, kA * kNet[13][1], 1e-6);
}

TEST(FullerHorizon, EachFaceOutlineLandsOnItsTriangle)
{
    const qo_spheroid_ae sph{kA, 0.0};
    for (int option : kFaceOptions) {
        SCOPED_TRACE(option);
        const Parms p = Parms().at(15, option);
        HorizonPtr g(fuller().horizon_gcs(&sph, p.v));
        HorizonPtr h(fuller().horizon_pcs(&sph, p.v));
        ASSERT_NE(g, nullptr);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(g->inclusive, 1);
        EXPECT_EQ(h->npoints, option == 117 ? 5 : 4);
        const int want = option == 10 || option == 15 ? 1558 : option == 117 ? 1037 : 778;
        ASSERT_EQ(g->npoints, want);
        EXPECT_EQ(x(g.get(), want - 1), x(g.get(), 0));
        EXPECT_EQ(y(g.get(), want - 1), y(g.get(), 0));
        const std::vector<double> xy = project(g->points, g->npoints, option);
        double worst = 0.0;
        for (int i = 0; i < g->npoints; ++i) {
            if (std::fabs(y(g.get(), i)) == kHalfPi) {
                // The pole line that closes a polar face's band maps to the pole, within it.
                ASSERT_TRUE(inside(xy[2 * i], xy[2 * i + 1], h->points, h->npoints)) << i;
                continue;
            }
            worst = std::max(worst, boundary_distance(xy[2 * i], xy[2 * i + 1], h->points, h->npoints));
        }
        EXPECT_LT(worst, 1e-9 * kA);
    }
    // Longitude rules: face 19 wholly west, 106 wholly east, 117 kept as computed.
    const struct {
        int option, replicate;
    } rules[] = {{19, 2}, {20, 2}, {106, 1}, {16, 1}, {117, 1}, {1, 3}, {10, 0}, {15, 0}};
    for (const auto& r : rules) {
        HorizonPtr g(fuller().horizon_gcs(&sph, Parms().at(15, r.option).v));
        EXPECT_EQ(g->replicate, r.replicate) << r.option;
        for (int i = 0; i < g->npoints; ++i) {
            if (r.option == 19) {
                ASSERT_LE(x(g.get(), i), 0.0);
            }
            if (r.option == 106) {
                ASSERT_GE(x(g.get(), i), 0.0);
            }
        }
    }
}

TEST(FullerHorizon, PolarFacesRunTwiceRound)
{
    const qo_spheroid_ae sph{kA, 0.0};
    for (int option : {10, 15}) {
        SCOPED_TRACE(option);
        HorizonPtr g(fuller().horizon_gcs(&sph, Parms().at(15, option).v));
        ASSERT_NE(g, nullptr);
        ASSERT_EQ(g->npoints, 1558);
        const double pole = option == 10 ? kHalfPi : -kHalfPi;
        EXPECT_EQ(y(g.get(), 1555), pole);
        EXPECT_EQ(y(g.get(), 1556), pole);
        double lo = 1e9, hi = -1e9;
        for (int i = 0; i < g->npoints; ++i) {
            lo = std::min(lo, x(g.get(), i));
            hi = std::max(hi, x(g.get(), i));
        }
        EXPECT_NEAR(hi - lo, 2 * kTwoPi, 1e-9);
        // Monotonic in longitude over both laps.
        for (int i = 1; i < 1555; ++i) {
            if (option == 10)
                ASSERT_LE(x(g.get(), i), x(g.get(), i - 1)) << i;
            else
                ASSERT_GE(x(g.get(), i), x(g.get(), i - 1)) << i;
        }
    }
    // The pole and the face's centre are inside the face's horizon, a point of the neighbouring
    // face outside.
    auto pcs = system("Fuller", {{"Option", 10.0}}, 1.0, kDegree, 0.0);
    ASSERT_NE(pcs, nullptr);
    EXPECT_EQ(qo_point_to_horizon_relation(pcs.get(), nullptr, QO_POINT_GEOGRAPHIC, 40.0, 89.0), 4);
    EXPECT_EQ(qo_point_to_horizon_relation(pcs.get(), nullptr, QO_POINT_GEOGRAPHIC, -150.0, 80.0), 4);
    EXPECT_EQ(qo_point_to_horizon_relation(pcs.get(), nullptr, QO_POINT_GEOGRAPHIC, 0.0, 0.0), 0);
}

TEST(FullerHorizon, CutStripsAreWhereTheNetTears)
{
    const qo_spheroid_ae sph{kA, 0.0};
    HorizonPtr g(fuller().horizon_gcs(&sph, Parms().v));
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->count, 13);
    const int replicate[13] = {3, 2, 1, 1, 1, 1, 2, 1, 1, 3, 1, 1, 1};
    const int cuts[13][2] = {{1, 2}, {1, 5}, {2, 13}, {12, 0}, {7, 12}, {7, 13}, {1, 6},
                             {2, 3}, {2, 8}, {5, 4}, {7, 11}, {0, 9}, {12, 10}};
    const GeographicLib::Geodesic sphere(kA, 0.0);
    const double deg = 1 / kDegree;
    auto pcs = system("Fuller", {{"Option", 0.0}}, 1.0, kDegree, 0.0);
    ASSERT_NE(pcs, nullptr);
    for (int k = 0; k < 13; ++k) {
        SCOPED_TRACE(k);
        const qo_horizon* s = &g.get()[k];
        EXPECT_EQ(s->inclusive, 0);
        EXPECT_EQ(s->npoints, k <= 5 ? 543 : 531);
        EXPECT_EQ(s->replicate, replicate[k]);
        EXPECT_EQ(x(s, 0), x(s, s->npoints - 1));
        // Every point but a narrowing end lies 50 m from the cut arc (or its end).
        const double* p1 = kVertex[cuts[k][0]];
        const double* p2 = kVertex[cuts[k][1]];
        double s12;
        sphere.Inverse(p1[1] * deg, p1[0] * deg, p2[1] * deg, p2[0] * deg, s12);
        const GeographicLib::GeodesicLine line = sphere.InverseLine(p1[1] * deg, p1[0] * deg, p2[1] * deg, p2[0] * deg);
        for (int i = 0; i < s->npoints; i += 3) {
            if (k > 5 && i == 271)
                continue;
            ASSERT_NEAR(arc_distance(p1, p2, x(s, i), y(s, i)) * kA, 50.0, 1e-6) << i;
        }
        // The projection tears across the middle of the cut: points 30 m either side land far
        // apart on the net.
        double mlat, mlon, mazi;
        line.Position(s12 * 0.5, mlat, mlon, mazi);
        double lat_l, lon_l, lat_r, lon_r;
        sphere.Direct(mlat, mlon, mazi - 90, 30.0, lat_l, lon_l);
        sphere.Direct(mlat, mlon, mazi + 90, 30.0, lat_r, lon_r);
        const double pts[4] = {lon_l * kDegree, lat_l * kDegree, lon_r * kDegree, lat_r * kDegree};
        const std::vector<double> xy = project(pts, 2, 0);
        EXPECT_GT(std::hypot(xy[0] - xy[2], xy[1] - xy[3]), 1e5);
        // ... and the strip holds the middle and points 15 m either side (its chords, 27 km
        // long, cut up to some 25 m into the 50 m where a cut bends in longitude and
        // latitude), but not a point 100 m away.
        double la, lo, lb, lob, lat_f, lon_f;
        sphere.Direct(mlat, mlon, mazi - 90, 15.0, la, lo);
        sphere.Direct(mlat, mlon, mazi + 90, 15.0, lb, lob);
        sphere.Direct(mlat, mlon, mazi - 90, 100.0, lat_f, lon_f);
        EXPECT_EQ(qo_point_to_horizon_relation(pcs.get(), nullptr, QO_POINT_GEOGRAPHIC, mlon, mlat), 0);
        EXPECT_EQ(qo_point_to_horizon_relation(pcs.get(), nullptr, QO_POINT_GEOGRAPHIC, lo, la), 0);
        EXPECT_EQ(qo_point_to_horizon_relation(pcs.get(), nullptr, QO_POINT_GEOGRAPHIC, lob, lb), 0);
        EXPECT_EQ(qo_point_to_horizon_relation(pcs.get(), nullptr, QO_POINT_GEOGRAPHIC, lon_f, lat_f), 4);
    }
    // Along every other edge of the icosahedron the net is continuous.
    int edges = 0;
    for (int u = 1; u <= 12; ++u) {
        for (int v = u + 1; v <= 12; ++v) {
            double d;
            sphere.Inverse(kVertex[u][1] * deg, kVertex[u][0] * deg, kVertex[v][1] * deg, kVertex[v][0] * deg, d);
            if (std::fabs(d / kA - 1.1071487177940904) > 1e-6)
                continue;  // not an edge
            ++edges;
            bool cut = false;
            for (const auto& c : cuts)
                cut = cut || (c[0] == u && c[1] == v) || (c[0] == v && c[1] == u);
            if (cut)
                continue;
            const GeographicLib::GeodesicLine line =
                sphere.InverseLine(kVertex[u][1] * deg, kVertex[u][0] * deg, kVertex[v][1] * deg, kVertex[v][0] * deg);
            // The edge 7-8 is cut only on its half at vertex 7.
            const double at = (u == 7 && v == 8) ? 0.75 : 0.5;
            double mlat, mlon, mazi, lat_l, lon_l, lat_r, lon_r;
            line.Position(d * at, mlat, mlon, mazi);
            sphere.Direct(mlat, mlon, mazi - 90, 30.0, lat_l, lon_l);
            sphere.Direct(mlat, mlon, mazi + 90, 30.0, lat_r, lon_r);
            const double pts[4] = {lon_l * kDegree, lat_l * kDegree, lon_r * kDegree, lat_r * kDegree};
            const std::vector<double> xy = project(pts, 2, 0);
            EXPECT_LT(std::hypot(xy[0] - xy[2], xy[1] - xy[3]), 100.0) << u << "-" << v;
        }
    }
    EXPECT_EQ(edges, 30);
}

TEST(FullerHorizon, RasterTilesLandOnTheirTriangles)
{
    const qo_spheroid_ae sph{kA, 0.0};
    HorizonPtr g(fuller().raster_gcs(&sph, Parms().v));
    HorizonPtr h(fuller().raster_pcs(&sph, Parms().v));
    ASSERT_NE(g, nullptr);
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(g->count, 29);
    ASSERT_EQ(h->count, 29);
    // Faces in the order of the whole net, with their geographic point counts.
    const struct {
        int face;
        std::vector<int> counts;
    } faces[] = {{1, {763}},   {2, {763}},        {3, {763}},        {4, {763}},        {5, {763}},
                 {106, {596, 94}}, {7, {763}},    {8, {763}},        {9, {763}},        {11, {763}},
                 {12, {763}},  {13, {763}},       {14, {763}},       {117, {809}},      {217, {555}},
                 {206, {615}}, {16, {740, 246}},  {18, {659, 497}},  {19, {108, 739}},  {20, {293, 736}},
                 {10, {656, 582}}, {15, {444, 774}}};
    int k = 0;
    for (const auto& f : faces) {
        HorizonPtr tri(fuller().horizon_pcs(&sph, Parms().at(15, f.face).v));
        ASSERT_NE(tri, nullptr);
        for (size_t part = 0; part < f.counts.size(); ++part, ++k) {
            SCOPED_TRACE(testing::Message() << "face " << f.face << " part " << part);
            const qo_horizon* ge = &g.get()[k];
            const qo_horizon* pe = &h.get()[k];
            EXPECT_EQ(ge->kind, QO_HORIZON_POLYGON);
            EXPECT_EQ(ge->inclusive, 1);
            ASSERT_EQ(ge->npoints, f.counts[part]);
            EXPECT_EQ(pe->npoints, f.counts[part] - (f.face == 10 || f.face == 15 ? 1 : 0));
            EXPECT_EQ(pe->replicate, 0);
            double lo = 1e9, hi = -1e9;
            for (int i = 0; i < ge->npoints; ++i) {
                lo = std::min(lo, x(ge, i));
                hi = std::max(hi, x(ge, i));
            }
            EXPECT_GE(lo, -kPi);
            EXPECT_LE(hi, kPi);
            if (f.counts.size() == 2 && f.face != 10 && f.face != 15) {
                EXPECT_EQ(ge->replicate, part == 0 ? 1 : 2);  // east part, west part
            }
            for (int i = 0; i < pe->npoints; ++i) {
                const double px = x(pe, i), py = y(pe, i);
                ASSERT_TRUE(inside(px, py, tri->points, tri->npoints) ||
                            boundary_distance(px, py, tri->points, tri->npoints) < 1e-9 * kA)
                    << i;
            }
        }
    }
    EXPECT_EQ(g->replicate, 3);  // face 1 lies across the prime meridian
    // The edge along the antimeridian lies at +pi (east part) or -pi (west part) exactly; the
    // first part of face 10 runs down the meridian pi from just below the pole.
    const qo_horizon* east106 = &g.get()[5];
    const qo_horizon* west106 = &g.get()[6];
    int on = 0;
    for (int i = 0; i < east106->npoints; ++i)
        on += x(east106, i) == kPi;
    EXPECT_GT(on, 10);
    on = 0;
    for (int i = 0; i < west106->npoints; ++i)
        on += x(west106, i) == -kPi;
    EXPECT_GT(on, 10);
    const qo_horizon* polar = &g.get()[25];
    EXPECT_EQ(x(polar, 0), kPi);
    EXPECT_LT(y(polar, 0), kHalfPi);
    EXPECT_GT(y(polar, 0), kHalfPi - 0.01);
    EXPECT_EQ(y(polar, polar->npoints - 2), kHalfPi);
    // One face or piece alone.
    const struct {
        int option, count;
    } alone[] = {{17, 1}, {106, 2}, {6, 2}, {10, 2}, {4, 1}};
    for (const auto& a : alone) {
        HorizonPtr one(fuller().raster_gcs(&sph, Parms().at(15, a.option).v));
        HorizonPtr net(fuller().raster_pcs(&sph, Parms().at(15, a.option).v));
        ASSERT_NE(one, nullptr);
        ASSERT_NE(net, nullptr);
        EXPECT_EQ(one->count, a.count) << a.option;
        EXPECT_EQ(net->count, a.count) << a.option;
    }
    HorizonPtr six(fuller().raster_gcs(&sph, Parms().at(15, 6).v));
    EXPECT_EQ(six->npoints, 744);
    EXPECT_EQ(six.get()[1].npoints, 94);
}
