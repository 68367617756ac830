// Horizon of the Fuller projection, code 43052: the sphere on the 20 faces of an icosahedron
// unfolded into a net of equilateral triangles of side E = atan 2 (the arc of one edge), two
// faces (6 and 17) each cut in two and placed apart: 22 pieces. Option 0 draws the whole net;
// 1 to 20 one face; 106 and 206 the two pieces of face 6; 117 and 217 those of face 17.
// Whole net: valid everywhere but along the 13 cuts of the net, where the map tears; the
// geographic horizon is 13 excluded strips 50 m (on a sphere of the Earth's size) either side
// of the cut arcs, rounded at their ends (or narrowing to the vertex where the cuts stop), the
// projected horizon the net's outline moved inward by f (0.1 m on the Earth's sphere), its
// convex corners cut square and its re-entrant ones rounded in steps of 7.5 degrees. One face:
// its outline along the great circles between its corners, 260 points a side, and its
// triangle (or, for 117, quadrilateral) in the net. A polar face (10, 15) holds a pole and is
// drawn as a band twice round the world closed along the pole's latitude.
// The net vertex v lies at (i E/4, j E sqrt(3)/12) for the projection's integer grid (i, j).
// Everything lies on the sphere of radius a; e2 is not read.
//   slot 0, 1  False_Easting, False_Northing  metres (the extent)
//   slot 15    Option                         read as value + 0.001 truncated
#include "crs/horizons/fuller_horizon.h"

#include <cmath>

#include "crs/geodesic/qo_math_linetype.h"
#include "crs/math/qo_solvers.h"

namespace qo::hzn::fuller {

int option_of(const double* parm)
{
    const int o = int_parm(parm[15]);
    if (o < 0 || (o > 20 && o != 106 && o != 117 && o != 206 && o != 217))
        return 0;
    return o;
}

const Pt kGcsVertex[14] = {
    {2.408163135023824, 0.07906611869194431},  {-0.09154933611831, 0.04015796681551356},
    {0.6374205915920295, -0.8744658343327059}, {1.015043447221943, 0.1823405689792388},
    {0.1838913627782051, 1.129228026040331},   {-1.17168013348672, 0.413955888742599},
    {-1.007054978400728, -0.6824237375297829}, {-2.957701290811588, -1.129228026040331},
    {1.969912520103073, -0.4139558887425988},  {2.134537675189065, 0.6824237375297829},
    {-2.504172061997763, 0.8744658343327061},  {-2.126549206367851, -0.1823405689792385},
    {3.050043317471483, -0.04015796681551367}, {2.363005911721598, -0.8754529085432856},
};

double Sphere::distance(const Pt& p, const Pt& q) const
{
    double d = 0.0;
    qo_geodesic_distance(&d, nullptr, nullptr, a, 0.0, p.lon, p.lat, q.lon, q.lat);
    return d;
}

double Sphere::azimuth(const Pt& p, const Pt& q) const
{
    double az = 0.0;
    qo_geodesic_distance(nullptr, &az, nullptr, a, 0.0, p.lon, p.lat, q.lon, q.lat);
    return az;
}

Pt Sphere::move(const Pt& p, double dist, double az) const
{
    Pt r;
    qo_geodesic_coordinate(&r.lon, &r.lat, a, 0.0, p.lon, p.lat, dist, az);
    return r;
}

bool Sphere::densify(const Pt& p, const Pt& q, int n, Pt* out) const
{
    if (qo_geodesic_densify_segment(&out[0].lon, n, a, 0.0, p.lon, p.lat, q.lon, q.lat, 0.0) == n)
        return true;
    for (int i = 0; i < n - 1; ++i)
        out[i] = p;
    out[n - 1] = q;
    return false;
}

namespace {

constexpr int kSide = 260;  // points of a densified edge, both corners included
constexpr double kEdge = 1.1071487177940904;  // atan 2
constexpr double kSqrt3 = 1.7320508075688772;

// ---- The net --------------------------------------------------------------------------------

struct GridVertex {
    int i, j;
};
// The projection's net vertices 1 to 26 on its grid of E/4 by E sqrt(3)/12; entry 0 unused.
constexpr GridVertex kGrid[27] = {{0, 0},   {-7, 9},  {-3, 9},  {1, 9},   {5, 9},   {9, 9},   {-9, 3},
                                  {-5, 3},  {-1, 3},  {3, 3},   {7, 3},   {11, 3},  {-11, -3}, {-7, -3},
                                  {-3, -3}, {1, -3},  {5, -3},  {9, -3},  {11, -3}, {-8, -6}, {-5, -5},
                                  {-3, -7}, {-9, -9}, {-5, -9}, {-1, -9}, {3, -9},  {7, -9}};

Pt net_vertex(int v) { return {kGrid[v].i * kEdge / 4.0, kGrid[v].j * kEdge * kSqrt3 / 12.0}; }

// The net's outline clockwise from vertex 1, with each vertex's inward bisector and interior
// angle in degrees.
struct Corner {
    int vertex, bisector, angle;
};
constexpr Corner kOutline[27] = {
    {1, -30, 60},   {2, -90, 180},  {3, -150, 60}, {8, -150, 300}, {9, -60, 240}, {4, -90, 60},  {10, -90, 300},
    {5, -90, 60},   {11, -165, 150}, {18, 135, 90}, {17, 90, 180},  {16, 150, 300}, {26, 150, 60}, {25, 60, 120},
    {15, 90, 300},  {24, 105, 90},  {21, 30, 120}, {14, 60, 300},  {20, 150, 240}, {23, 135, 90}, {22, 30, 60},
    {19, 15, 270},  {12, -15, 30},  {13, -30, 300}, {6, -30, 60},  {7, -30, 300},  {1, -30, 60}};

// How a single face's longitudes are kept together.
enum class Rule { BySign, East, West, NorthPole, SouthPole, Piece117 };

struct FaceRow {
    int option;
    int net[4];  // net corners; the fourth 0 for triangles
    int gcs[4];  // geographic corners
    Rule rule;
};
constexpr FaceRow kFacesByOption[] = {
    {1, {1, 2, 7}, {1, 3, 2}, Rule::BySign},        {2, {2, 8, 7}, {1, 4, 3}, Rule::BySign},
    {3, {2, 3, 8}, {1, 5, 4}, Rule::BySign},        {4, {4, 10, 9}, {1, 6, 5}, Rule::BySign},
    {5, {5, 11, 10}, {1, 2, 6}, Rule::BySign},      {6, {6, 13, 12}, {2, 8, 7}, Rule::East},
    {7, {6, 7, 13}, {2, 3, 8}, Rule::BySign},       {8, {7, 14, 13}, {3, 9, 8}, Rule::BySign},
    {9, {7, 8, 14}, {3, 4, 9}, Rule::BySign},       {10, {8, 15, 14}, {4, 10, 9}, Rule::NorthPole},
    {11, {8, 9, 15}, {4, 5, 10}, Rule::BySign},     {12, {9, 16, 15}, {5, 11, 10}, Rule::BySign},
    {13, {9, 10, 16}, {5, 6, 11}, Rule::BySign},    {14, {10, 17, 16}, {6, 7, 11}, Rule::BySign},
    {15, {10, 11, 17}, {6, 2, 7}, Rule::SouthPole}, {16, {13, 23, 22}, {7, 8, 12}, Rule::East},
    {17, {13, 14, 23}, {8, 9, 12}, Rule::BySign},   {18, {14, 15, 24}, {9, 10, 12}, Rule::East},
    {19, {15, 16, 25}, {10, 11, 12}, Rule::West},   {20, {16, 26, 25}, {7, 12, 11}, Rule::West},
    {106, {11, 18, 17}, {2, 13, 7}, Rule::East},    {117, {13, 14, 20, 23}, {12, 8, 9, 0}, Rule::Piece117},
    {206, {12, 13, 19}, {2, 8, 13}, Rule::BySign},  {217, {14, 24, 21}, {0, 9, 12}, Rule::BySign},
};

const FaceRow* face_row(int option)
{
    for (const FaceRow& f : kFacesByOption)
        if (f.option == option)
            return &f;
    return nullptr;
}

// The cuts of the whole net: arcs between geographic vertices; a cut that ends where the cuts
// stop narrows to that vertex (point), the others are rounded at both ends.
struct Cut {
    int from, to;
    bool rounded, east;
    int replicate;
};
constexpr Cut kCuts[13] = {{1, 2, true, false, 3},   {1, 5, true, false, 2},   {2, 13, true, false, 1},
                           {12, 0, true, false, 1},  {7, 12, true, true, 1},   {7, 13, true, true, 1},
                           {1, 6, false, false, 2},  {2, 3, false, false, 1},  {2, 8, false, false, 1},
                           {5, 4, false, false, 3},  {7, 11, false, true, 1},  {0, 9, false, false, 1},
                           {12, 10, false, true, 1}};

// Inset of the net outline for the size of the sphere.
double inset_of(double a)
{
    const double l = std::floor(std::log10(a));
    if (l <= 2.0)
        return 0.01;
    return l <= 6.0 ? 0.1 : 1.0;
}

int corner_points(const Corner& c)
{
    const double gamma = c.angle * kDegree;
    if (gamma <= kPi || gamma - kPi <= QO_EPS * (1.0 + (gamma + kPi) / 2.0))
        return 1;
    return static_cast<int>((gamma - kPi) / (kPi / 24.0) + 1.0 + 0.05);
}

qo_horizon* net_outline(double a)
{
    const double f = inset_of(a);
    int n = 0;
    for (const Corner& c : kOutline)
        n += corner_points(c);
    qo_horizon* h = single(QO_HORIZON_POLYGON, 1, QO_HORIZON_REPLICATE_NONE, n);
    if (!h)
        return nullptr;
    int k = 0;
    for (const Corner& c : kOutline) {
        const Pt v = net_vertex(c.vertex);
        const double px = a * v.lon, py = a * v.lat;
        const double beta = c.bisector * kDegree, gamma = c.angle * kDegree;
        const int m = corner_points(c);
        if (m == 1) {
            // The corner of the outline moved inward: f from both edges.
            const double s = f / std::sin(gamma / 2.0);
            set(h, k++, px + s * std::cos(beta), py + s * std::sin(beta));
            continue;
        }
        // A re-entrant corner: the arc of radius f from one edge's inward normal to the other's.
        const double t = gamma - kPi, theta0 = qo_delta(beta - t / 2.0);
        for (int l = 0; l < m; ++l) {
            const double th = qo_delta(theta0 + l * kPi / 24.0);
            set(h, k++, px + f * std::cos(th), py + f * std::sin(th));
        }
    }
    return h;
}

qo_horizon* face_polygon(const FaceRow& f, double a)
{
    const int n = f.net[3] ? 4 : 3;
    qo_horizon* h = single(QO_HORIZON_POLYGON, 1, QO_HORIZON_REPLICATE_NONE, n + 1);
    if (!h)
        return nullptr;
    for (int i = 0; i <= n; ++i) {
        const Pt v = net_vertex(f.net[i % n]);
        set(h, i, a * v.lon, a * v.lat);
    }
    return h;
}

// ---- Geographic horizons --------------------------------------------------------------------

// The excluded strip about one cut.
void cut_strip(const Sphere& S, const Cut& c, Pt* out)
{
    const double d = 50.0 * S.a / 6378137.0;
    const Pt p1 = kGcsVertex[c.from], p2 = kGcsVertex[c.to];
    Pt D[kSide];
    S.densify(p1, p2, kSide, D);
    const double a12 = S.azimuth(p1, p2);
    const int e = c.rounded ? 541 : 529;
    for (int j = 0; j <= 12; ++j)
        out[j] = S.move(D[0], d, qo_delta(a12 + kHalfPi) + j * kPi / 12.0);
    for (int j = 1; j <= kSide - 2; ++j) {
        const double aj = S.azimuth(D[j], p2);
        out[12 + j] = S.move(D[j], d, qo_delta(aj - kHalfPi));
        out[e - (j - 1)] = S.move(D[j], d, qo_delta(aj + kHalfPi));
    }
    if (c.rounded) {
        const double a21 = S.azimuth(p2, p1);
        for (int j = 0; j <= 12; ++j)
            out[271 + j] = S.move(D[kSide - 1], d, qo_delta(a21 + kHalfPi) + j * kPi / 12.0);
    } else {
        out[271] = p2;
    }
    out[e + 1] = out[0];
    if (c.east) {
        for (int i = 0; i <= e + 1; ++i)
            if (out[i].lon < 0.0)
                out[i].lon += kTwoPi;
    }
}

qo_horizon* cut_strips(const Sphere& S)
{
    HorizonGuard guard(qo_horizon_allocate(13));
    qo_horizon* h = guard.get();
    if (!h)
        return nullptr;
    for (int k = 0; k < 13; ++k) {
        const int n = kCuts[k].rounded ? 543 : 531;
        h[k].kind = QO_HORIZON_POLYGON;
        h[k].inclusive = 0;
        h[k].points = static_cast<double*>(qo_allocate_rtn(sizeof(double) * 2 * n, 0, 0));
        if (!h[k].points)
            return nullptr;
        h[k].npoints = n;
        cut_strip(S, kCuts[k], reinterpret_cast<Pt*>(h[k].points));
    }
    for (int k = 0; k < 13; ++k)
        h[k].replicate = kCuts[k].replicate;
    return guard.release();
}

// Appends the densified edge p -> q, its first point only when with_first.
int append_edge(const Sphere& S, int p, int q, bool with_first, Pt* out)
{
    Pt D[kSide];
    S.densify(kGcsVertex[p], kGcsVertex[q], kSide, D);
    int k = 0;
    for (int i = with_first ? 0 : 1; i < kSide; ++i)
        out[k++] = D[i];
    return k;
}

qo_horizon* single_face(const Sphere& S, const FaceRow& f)
{
    const int corners = f.rule == Rule::Piece117 ? 4 : 3;
    const int n = 1 + corners * (kSide - 1);
    qo_horizon* h = single(QO_HORIZON_POLYGON, 1, QO_HORIZON_REPLICATE_NONE, n);
    if (!h)
        return nullptr;
    Pt* p = reinterpret_cast<Pt*>(h->points);
    int k = 0;
    for (int i = 0; i < corners; ++i)
        k += append_edge(S, f.gcs[i], f.gcs[(i + 1) % corners], i == 0, p + k);
    p[n - 1] = p[0];
    bool east = false, west = false;
    for (int i = 0; i < n; ++i) {
        if (f.rule == Rule::East && p[i].lon < 0.0)
            p[i].lon += kTwoPi;
        else if (f.rule == Rule::West && p[i].lon > 0.0)
            p[i].lon -= kTwoPi;
        east = east || p[i].lon > 0.0;
        west = west || p[i].lon < 0.0;
    }
    switch (f.rule) {
    case Rule::East:
    case Rule::Piece117:
        h->replicate = QO_HORIZON_REPLICATE_WEST;
        break;
    case Rule::West:
        h->replicate = QO_HORIZON_REPLICATE_EAST;
        break;
    default:
        h->replicate = east && west ? QO_HORIZON_REPLICATE_BOTH
                                    : (east ? QO_HORIZON_REPLICATE_WEST : QO_HORIZON_REPLICATE_EAST);
        break;
    }
    return h;
}

// A face about a pole: one lap of the three edges cut where the first edge crosses the prime
// meridian, unwrapped so that the longitude runs monotonically through 2 pi, a second lap 2 pi
// on, and the pole line that closes the band.
qo_horizon* polar_face(const Sphere& S, const FaceRow& f)
{
    const bool north = f.rule == Rule::NorthPole;
    const double turn = north ? kTwoPi : -kTwoPi;  // the first lap lies one turn east (west)
    Pt s1[kSide];
    S.densify(kGcsVertex[f.gcs[0]], kGcsVertex[f.gcs[1]], kSide, s1);
    int i = 1;
    while (i < kSide && (north ? s1[i].lon >= 0.0 : s1[i].lon <= 0.0))
        ++i;
    if (i >= kSide - 1)
        return nullptr;  // the table's first edge always crosses the prime meridian
    const double cut = s1[i - 1].lon;
    const auto beyond = [&](double lon) { return north ? lon < cut : lon > cut; };
    qo_horizon* h = single(QO_HORIZON_POLYGON, 1, QO_HORIZON_REPLICATE_NONE, 1558);
    if (!h)
        return nullptr;
    Pt* p = reinterpret_cast<Pt*>(h->points);
    int k = 0;
    p[k++] = {cut + turn, s1[i - 1].lat};
    for (int j = i; j < kSide; ++j)
        p[k++] = {beyond(s1[j].lon) ? s1[j].lon + turn : s1[j].lon, s1[j].lat};
    const int second = k;
    k += append_edge(S, f.gcs[1], f.gcs[2], false, p + k);
    for (int j = second; j < k; ++j)
        if (beyond(p[j].lon))
            p[j].lon += turn;
    k += append_edge(S, f.gcs[2], f.gcs[0], false, p + k);
    for (int j = 1; j <= i - 2; ++j)
        p[k++] = s1[j];
    for (int j = 0; j < 777; ++j)
        p[777 + j] = {p[j].lon - turn, p[j].lat};
    const double pole = north ? kHalfPi : -kHalfPi;
    p[1554] = {p[777].lon - turn, p[777].lat};
    p[1555] = {p[1554].lon, pole};
    p[1556] = {p[0].lon, pole};
    p[1557] = p[0];
    return h;
}

}  // namespace

}  // namespace qo::hzn::fuller

namespace {

using namespace qo::hzn;
using namespace qo::hzn::fuller;

constexpr double k85 = 1.4835298641951802;

int qo_hzn_fuller_info(qo_pcsinfo* info, qo_projcs*, const qo_spheroid_ae*, const double* parm, double factor)
{
    info->pole_codes = 0x66;
    const int o = option_of(parm);
    unsigned char f = info->flags;
    if (o == 0)
        f = static_cast<unsigned char>((f & ~0x12) | 0x8D);
    else if (o == 117)
        f = static_cast<unsigned char>((f & ~0x17) | 0x08);
    else
        f = static_cast<unsigned char>((f & ~0x15) | 0x0A);
    info->flags = f;
    info->central_meridian = k85 / factor;
    return 0;
}

int qo_hzn_fuller_dflts(qo_parameter** parms)
{
    return store_defaults(parms, {kFalseEasting, kFalseNorthing, kOption});
}

int qo_hzn_fuller_pcsminmax(qo_projcs* pcs, double* min, double* max)
{
    qo_projcs* clone = qo_projcs_clone(pcs);
    if (!clone)
        return 0;
    const double u = qo_linunit_factor(qo_projcs_unit(clone));
    qo_parm_array parm;
    qo_projcs_parm_array(clone, parm);
    const double a = qo_spheroid_axis(qo_datum_spheroid(qo_geogcs_datum(qo_projcs_geogcs(clone))));
    const int o = option_of(parm);
    static constexpr int kWhole[4] = {4, 12, 18, 22};
    const int* corners = kWhole;
    int n = 4;
    if (o != 0) {
        const FaceRow* f = face_row(o);
        corners = f->net;
        n = f->net[3] ? 4 : 3;
    }
    double xy[8];
    for (int i = 0; i < n; ++i) {
        const Pt v = net_vertex(corners[i]);
        xy[2 * i] = (a * v.lon + parm[0]) / u;
        xy[2 * i + 1] = (a * v.lat + parm[1]) / u;
    }
    qo_coord lo, hi;
    qo_xyminmax_from_coordarray(reinterpret_cast<const qo_coord*>(xy), n, &lo, &hi);
    min[0] = lo.x;
    min[1] = lo.y;
    max[0] = hi.x;
    max[1] = hi.y;
    qo_projcs_del(clone);
    return 1;
}

qo_horizon* qo_hzn_fuller_horizon_pcs(const qo_spheroid_ae* sph, const double* parm)
{
    const int o = option_of(parm);
    return o == 0 ? net_outline(sph->a) : face_polygon(*face_row(o), sph->a);
}

qo_horizon* qo_hzn_fuller_horizon_gcs(const qo_spheroid_ae* sph, const double* parm)
{
    const Sphere S{sph->a};
    const int o = option_of(parm);
    if (o == 0)
        return cut_strips(S);
    const FaceRow& f = *face_row(o);
    if (f.rule == Rule::NorthPole || f.rule == Rule::SouthPole)
        return polar_face(S, f);
    return single_face(S, f);
}

qo_horizon* qo_hzn_fuller_horizon_gcs_raster(const qo_spheroid_ae* sph, const double* parm)
{
    return raster_gcs(sph, parm);
}

qo_horizon* qo_hzn_fuller_horizon_pcs_raster(const qo_spheroid_ae* sph, const double* parm)
{
    return raster_pcs(sph, parm);
}

}  // namespace

extern "C" const qo_hzn_vector qo_hzn_fuller_vector = {
    43052, 0, qo_hzn_fuller_horizon_gcs, qo_hzn_fuller_horizon_pcs, qo_hzn_fuller_horizon_gcs_raster,
    qo_hzn_fuller_horizon_pcs_raster, qo_hzn_fuller_info, qo_hzn_fuller_dflts, qo_hzn_fuller_pcsminmax};
