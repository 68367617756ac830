// Raster slots of the Fuller horizon module: the area the Option selects as inclusive
// polygons, one per face piece, none crossing the antimeridian. A face the antimeridian cuts is
// split into an east and a west part whose edge along it lies at longitude +pi or -pi exactly;
// each polar face is cut along the antimeridian and along one vertex's meridian into two parts
// closed along the pole's latitude. Edges are great circles with about four points per degree.
// The projected tiles are the same rings projected with the Option of their own face, so that
// points on an edge two faces share land on the right triangle of the net.
// Ring entries: 0 to 13 the geographic vertices of fuller_horizon.h, 14 to 19 the points where
// icosahedron edges cross the antimeridian, 20 and 21 the poles; a negative entry -x stands for
// entry x on the west side (longitude -pi) of the antimeridian or of the pole meridian.
#include "crs/horizons/fuller_horizon.h"

#include <cmath>
#include <cstdlib>
#include <initializer_list>

namespace qo::hzn::fuller {

namespace {

constexpr Pt kAntimeridianVertex[8] = {
    {3.141592653589793, -1.122184401755338},    // edge 7-8
    {3.141592653589793, -0.6358628385013074},   // edge 7-12
    {3.141592653589793, 0.9824080928728772},    // edge 9-10
    {3.141592653589793, 0.127571313122641},     // edge 10-12
    {3.141592653589793, -0.056962465614681844}, // edge 11-12
    {3.141592653589793, -1.282554680535921},    // edge 2-7
    {0.0, 1.5707963267948966},                  // north pole
    {0.0, -1.5707963267948966},                 // south pole
};

Pt vertex(int entry)
{
    const int e = std::abs(entry);
    return e <= 13 ? kGcsVertex[e] : kAntimeridianVertex[e - 14];
}

enum class Kind { Plain, Split, Polar };
using Ring = std::initializer_list<int>;

struct Piece {
    int face;
    Kind kind;
    std::initializer_list<Ring> rings;
};
const Piece kPieces[] = {
    {1, Kind::Plain, {{2, 1, 3, 2}}},
    {2, Kind::Plain, {{1, 4, 3, 1}}},
    {3, Kind::Plain, {{1, 5, 4, 1}}},
    {4, Kind::Plain, {{1, 6, 5, 1}}},
    {5, Kind::Plain, {{1, 2, 6, 1}}},
    {7, Kind::Plain, {{2, 3, 8, 2}}},
    {8, Kind::Plain, {{3, 9, 8, 3}}},
    {9, Kind::Plain, {{3, 4, 9, 3}}},
    {11, Kind::Plain, {{4, 5, 10, 4}}},
    {12, Kind::Plain, {{5, 11, 10, 5}}},
    {13, Kind::Plain, {{5, 6, 11, 5}}},
    {14, Kind::Plain, {{6, 7, 11, 6}}},
    {206, Kind::Plain, {{2, 8, 13, 2}}},
    {117, Kind::Plain, {{8, 9, 0, 12, 8}}},
    {217, Kind::Plain, {{9, 12, 0, 9}}},
    {17, Kind::Plain, {{8, 9, 12, 8}}},
    {106, Kind::Split, {{14, 19, 2, 13, 14}, {-19, -14, 7, -19}}},
    {16, Kind::Split, {{15, 14, 8, 12, 15}, {-14, -15, 7, -14}}},
    {18, Kind::Split, {{16, 17, 12, 9, 16}, {-17, -16, 10, -17}}},
    {19, Kind::Split, {{17, 18, 12, 17}, {-18, -17, 10, 11, -18}}},
    {20, Kind::Split, {{18, 15, 12, 18}, {-15, -18, 11, 7, -15}}},
    {6, Kind::Split, {{14, 19, 2, 8, 14}, {-19, -14, 7, -19}}},
    {10, Kind::Polar, {{20, 16, 9, 4, 20}, {20, 4, 10, -16, -20}}},
    {15, Kind::Polar, {{21, 2, 19, 21}, {-21, -19, 7, 6, 2, 21}}},
};

// The faces of the whole net, faces 6 and 17 by their pieces.
constexpr int kWholeNet[22] = {1, 2, 3, 4, 5, 106, 7, 8, 9, 11, 12, 13, 14, 117, 217, 206, 16, 18, 19, 20, 10, 15};

const Piece* piece_of(int face)
{
    for (const Piece& p : kPieces)
        if (p.face == face)
            return &p;
    return nullptr;
}

// Calls visit(face piece) for each face of the request, in order.
template <typename F>
void for_each_face(int option, F visit)
{
    if (option != 0) {
        visit(*piece_of(option));
        return;
    }
    for (int face : kWholeNet)
        visit(*piece_of(face));
}

int element_count(int option)
{
    int n = 0;
    for_each_face(option, [&n](const Piece& p) { n += static_cast<int>(p.rings.size()); });
    return n;
}

constexpr int kMaxSegment = 256;  // points of one densified edge: a whole side has 255

double side(int entry) { return entry < 0 ? -kPi : kPi; }

// The points of one ring.
void trace(const Sphere& S, Kind kind, const Ring& ring, Vec<Pt>& out)
{
    out.clear();
    Pt seg[kMaxSegment];
    const int* e = ring.begin();
    const int nseg = static_cast<int>(ring.size()) - 1;
    for (int k = 0; k < nseg; ++k) {
        const int A = e[k], B = e[k + 1], a = std::abs(A), b = std::abs(B);
        const Pt P = vertex(A), Q = vertex(B);
        const double deg = S.distance(P, Q) / S.a * 57.29577951308232;
        int n = static_cast<int>(std::floor(4.0 * deg + 0.5));
        if (n < 1)
            n = 1;
        if (n > kMaxSegment - 1)
            n = kMaxSegment - 1;
        S.densify(P, Q, n + 1, seg);
        if (kind == Kind::Split) {
            if (a >= 14 && b >= 14) {
                for (int j = 0; j <= n; ++j)
                    seg[j].lon = side(A);
            } else if (a >= 14) {
                seg[0].lon = side(A);
            }
        } else if (kind == Kind::Polar) {
            if (a >= 20 && b >= 14) {
                for (int j = 0; j <= n; ++j)
                    seg[j].lon = side(B);
            } else if (a >= 20) {
                for (int j = 0; j <= n; ++j)
                    seg[j].lon = Q.lon;
            } else if (a >= 14 && b >= 20) {
                for (int j = 0; j <= n; ++j)
                    seg[j].lon = side(B);
            } else if (b >= 20) {
                for (int j = 0; j <= n; ++j)
                    seg[j].lon = P.lon;
            } else if (a >= 14) {
                seg[0].lon = side(A);
            }
        }
        const bool first = k == 0, last = k == nseg - 1;
        const int from = kind == Kind::Polar && first ? 1 : 0;
        const int to = kind == Kind::Polar && last ? n : n - 1;
        for (int j = from; j <= to; ++j)
            out.push_back(seg[j]);
    }
    if (kind == Kind::Polar)
        out.push_back({out.front().lon, out.back().lat});
    out.push_back(out.front());
}

int replicate_of(const qo_horizon& el)
{
    bool east = false, west = false;
    for (int i = 0; i < el.npoints; ++i) {
        east = east || el.points[2 * i] > 0.0;
        west = west || el.points[2 * i] < 0.0;
    }
    if (east && west)
        return QO_HORIZON_REPLICATE_BOTH;
    return east ? QO_HORIZON_REPLICATE_WEST : QO_HORIZON_REPLICATE_EAST;
}

bool copy_into(qo_horizon* el, const Pt* pts, int n)
{
    el->kind = QO_HORIZON_POLYGON;
    el->inclusive = 1;
    el->replicate = QO_HORIZON_REPLICATE_NONE;
    el->points = static_cast<double*>(qo_allocate_rtn(sizeof(double) * 2 * static_cast<size_t>(n), 0, 0));
    if (!el->points)
        return false;
    el->npoints = n;
    for (int i = 0; i < n; ++i)
        set(el, i, pts[i].lon, pts[i].lat);
    return true;
}

qo_horizon* build_gcs(const qo_spheroid_ae* sph, int option)
{
    const Sphere S{sph->a};
    HorizonGuard guard(qo_horizon_allocate(element_count(option)));
    qo_horizon* h = guard.get();
    if (!h)
        return nullptr;
    Vec<Pt> pts;
    pts.reserve(1000);
    int k = 0;
    bool ok = true;
    for_each_face(option, [&](const Piece& p) {
        for (const Ring& ring : p.rings) {
            if (!ok)
                return;
            trace(S, p.kind, ring, pts);
            ok = copy_into(&h[k++], pts.data(), static_cast<int>(pts.size()));
        }
    });
    if (!ok)
        return nullptr;
    for (int i = 0; i < h->count; ++i)
        h[i].replicate = replicate_of(h[i]);
    return guard.release();
}

}  // namespace

qo_horizon* raster_gcs(const qo_spheroid_ae* sph, const double* parm)
{
    try {
        return build_gcs(sph, option_of(parm));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

qo_horizon* raster_pcs(const qo_spheroid_ae* sph, const double* parm)
{
    const int option = option_of(parm);
    HorizonGuard g(raster_gcs(sph, parm));
    if (!g.get())
        return nullptr;
    HorizonGuard guard(qo_horizon_allocate(g.get()->count));
    qo_horizon* h = guard.get();
    if (!h)
        return nullptr;
    qo_parm_array face_parm = {};
    int k = 0;
    bool ok = true;
    for_each_face(option, [&](const Piece& p) {
        for (size_t r = 0; r < p.rings.size() && ok; ++r, ++k) {
            const qo_horizon& src = g.get()[k];
            const Pt* pts = reinterpret_cast<const Pt*>(src.points);
            // Faces 6, 10 and 15 leave out the point before the closing one (for the polar
            // faces the point along the pole's latitude, which maps to the pole's point).
            const bool drop = p.face == 6 || p.face == 10 || p.face == 15;
            const int n = src.npoints - (drop ? 1 : 0);
            if (!copy_into(&h[k], pts, n)) {
                ok = false;
                return;
            }
            if (drop)
                set(&h[k], n - 1, pts[src.npoints - 1].lon, pts[src.npoints - 1].lat);
            face_parm[15] = p.face;
            qo_prj_fuller_vector.forward(sph, face_parm, n, h[k].points, nullptr, nullptr);
        }
    });
    return ok ? guard.release() : nullptr;
}

}  // namespace qo::hzn::fuller
