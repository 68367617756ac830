// Shape-preserving densifiers of horizon edges (quillet only; their one user, the Peirce
// quincuncial horizon, is not in morvane). The inverse form follows a straight projected
// edge with geographic points; the forward form follows a geographic edge (a straight
// line in longitude and latitude, or an arc of a circle about a centre) so that its
// projected image stays within a tolerance of straight pieces. Both split a piece at the
// middle of its parameter range while the image of the point at 1/2, 1/4 or 3/4 of the
// piece strays from the chord by more than the tolerance, with an explicit stack of
// pending piece ends instead of recursion, and give the same points, in the caller's
// order, whichever way the edge is given.
#ifndef QUILLET_MORVANE_REVISION

#include <cmath>
#include <new>

#include "crs/core/qo_vector.h"
#include "crs/horizons/horizon_internal.h"
#include "crs/math/qo_solvers.h"

extern "C" void qo_geodesic_coordinate(double* lon, double* lat, double a, double e2, double lon0, double lat0,
                                       double distance, double azimuth);

namespace {

using namespace qo::hzn;

struct Node {
    qo_coord g;  // geographic point
    qo_coord p;  // projected point
    double t;    // parameter along the edge
};

double sq(double v) { return v * v; }
double dist2(const qo_coord& a, const qo_coord& b) { return sq(a.x - b.x) + sq(a.y - b.y); }

// Squared distance of q from its perpendicular foot on the line through l0 and l1.
double off_line2(const qo_coord& l0, const qo_coord& l1, const qo_coord& q)
{
    const double t = qo_get_closest_coordinate(l0, l1, q, 1);
    qo_coord foot;
    qo_coords_interpolate(l0, l1, &foot, t);
    return dist2(foot, q);
}

qo_coord lerp(const qo_coord& a, const qo_coord& b, double t)
{
    return {qo_scalars_interpolate(a.x, b.x, t), qo_scalars_interpolate(a.y, b.y, t)};
}

bool minimal(double v) { return v <= 0.0 || std::fabs(v) <= QO_EPS; }

void unwrap(qo_coord& g, double ref)
{
    if (std::fabs(g.x - ref) > kPi)
        g.x += g.x < ref ? kTwoPi : -kTwoPi;
}

struct Converter {
    qo_prj_conv_rtn fn;
    const qo_spheroid_ae* sph;
    const double* parm;
    const int* iv;
    const double* dv;
    qo_coord operator()(qo_coord c) const
    {
        double xy[2] = {c.x, c.y};
        fn(sph, parm, 1, xy, iv, dv);
        return {xy[0], xy[1]};
    }
};

void append(qo_vector* out, const qo_coord& g)
{
    const double xy[2] = {g.x, g.y};
    qo_vector_add(out, xy);
}

// Reverses the points appended from index first on.
void reverse_run(qo_vector* out, int first)
{
    int i = first, j = qo_vector_length(out) - 1;
    double a[2], b[2];
    for (; i < j; ++i, --j) {
        qo_vector_get(out, i, a);
        qo_vector_get(out, j, b);
        qo_vector_set(out, i, b);
        qo_vector_set(out, j, a);
    }
}

void drop_last(qo_vector* out, int first)
{
    const int n = qo_vector_length(out);
    if (n > first)
        qo_vector_del(out, n - 1);
}

// The split loop shared by both forms: 'probe' answers whether the piece from a to b
// must be split and gives the node to split at.
template <typename TooShort, typename Probe>
int densify(Node start, Node end, bool include_first, qo_vector* out, TooShort too_short, Probe probe)
{
    int result = 1;
    Vec<Node> stack;
    stack.push_back(end);
    if (include_first)
        append(out, start.g);
    Node cur = start;
    while (!stack.empty()) {
        const Node top = stack.back();
        Node mid;
        if (!too_short(cur, top)) {
            if (probe(cur, top, mid)) {
                stack.push_back(mid);
                continue;
            }
        } else {
            result = 0;
        }
        stack.pop_back();
        append(out, top.g);
        cur = top;
    }
    return result;
}

}  // namespace

extern "C" {

int qo_shape_preserve_inverse_gcs_segment(const double* segment, int include_first, int include_last,
                                          qo_prj_conv_rtn forward, qo_prj_conv_rtn inverse, const qo_constants* c,
                                          double geo_min, double pcs_min, double tolerance, const qo_spheroid_ae* sph,
                                          const double* parm, qo_vector* out)
{
    if (!(tolerance > 0.0) || !segment || !forward || !inverse || !out)
        return 0;
    if (minimal(pcs_min))
        pcs_min = 1.0;
    if (minimal(geo_min))
        geo_min = kSliver;
    const double tol2 = sq(tolerance), pmin2 = sq(pcs_min), gmin2 = sq(geo_min);
    qo_coord p0{segment[0], segment[1]}, p1{segment[2], segment[3]};
    const bool swapped = p0.x > p1.x || (p0.x == p1.x && p0.y > p1.y);
    if (swapped) {
        std::swap(p0, p1);
        std::swap(include_first, include_last);
    }
    const int* iv = qo_constants_ivals(c);
    const double* dv = qo_constants_dvals(c);
    const Converter fwd{forward, sph, parm, iv, dv}, inv{inverse, sph, parm, iv, dv};
    qo_coord g0 = inv(p0), g1 = inv(p1);
    unwrap(g1, g0.x);
    const int first = qo_vector_length(out);
    int result;
    try {
        result = densify(
            Node{g0, p0, 0.0}, Node{g1, p1, 1.0}, include_first != 0, out,
            [&](const Node& a, const Node& b) { return !(dist2(a.p, b.p) > pmin2 && dist2(a.g, b.g) > gmin2); },
            [&](const Node& a, const Node& b, Node& mid) {
                for (double f : {0.5, 0.25, 0.75}) {
                    const qo_coord q = fwd(lerp(a.g, b.g, f));
                    if (off_line2(p0, p1, q) > tol2) {
                        mid.t = qo_scalars_interpolate(a.t, b.t, 0.5);
                        mid.p = lerp(p0, p1, mid.t);
                        mid.g = inv(mid.p);
                        unwrap(mid.g, a.g.x);
                        return true;
                    }
                }
                return false;
            });
    } catch (const std::bad_alloc&) {
        result = 0;
    }
    if (!include_last)
        drop_last(out, first);
    if (swapped)
        reverse_run(out, first);
    return result;
}

int qo_shape_preserve_gcs_segment(const qo_hzn_segment* segment, int mode, int include_first, int include_last,
                                  qo_prj_conv_rtn forward, const qo_constants* c, double geo_min, double tolerance,
                                  const qo_spheroid_ae* sph, const double* parm, qo_vector* out)
{
    if (!(tolerance > 0.0) || !segment || !forward || !out)
        return 0;
    if (minimal(geo_min))
        geo_min = kSliver;
    const double tol2 = sq(tolerance), gmin2 = sq(geo_min);
    const bool arc = mode == 1;
    const qo_hzn_segment& s = *segment;
    // Point of the edge at parameter t: an azimuth on the circle, or a fraction of the line.
    auto on_circle = [&](double az) {
        qo_coord g;
        if (sphere(s.e2))
            sphere_coordinate(&g.x, &g.y, s.a, s.lon, s.lat, s.distance, az);
        else
            qo_geodesic_coordinate(&g.x, &g.y, s.a, s.e2, s.lon, s.lat, s.distance, az);
        return g;
    };
    double t0 = 0.0, t1 = 1.0;
    qo_coord g0, g1;
    bool swapped;
    if (arc) {
        t0 = s.v1;
        t1 = s.v2;
        swapped = t0 > t1;
        if (swapped)
            std::swap(t0, t1);
        g0 = on_circle(t0);
        g1 = on_circle(t1);
    } else {
        g0 = {s.lon, s.lat};
        g1 = {s.v1, s.v2};
        swapped = g0.x > g1.x || (g0.x == g1.x && g0.y > g1.y);
        if (swapped)
            std::swap(g0, g1);
    }
    if (swapped)
        std::swap(include_first, include_last);
    const Converter fwd{forward, sph, parm, qo_constants_ivals(c), qo_constants_dvals(c)};
    auto point_at = [&](double t) { return arc ? on_circle(t) : lerp(g0, g1, t); };
    const int first = qo_vector_length(out);
    int result;
    try {
        result = densify(
            Node{g0, fwd(g0), t0}, Node{g1, fwd(g1), t1}, include_first != 0, out,
            [&](const Node& a, const Node& b) { return !(dist2(a.g, b.g) > gmin2); },
            [&](const Node& a, const Node& b, Node& mid) {
                for (double f : {0.5, 0.25, 0.75}) {
                    const double t = qo_scalars_interpolate(a.t, b.t, f);
                    const qo_coord g = point_at(t);
                    const qo_coord q = fwd(g);
                    if (f == 0.5)
                        mid = Node{g, q, t};
                    if (off_line2(a.p, b.p, q) > tol2)
                        return true;  // split at the middle point, found first
                }
                return false;
            });
    } catch (const std::bad_alloc&) {
        result = 0;
    }
    if (!include_last)
        drop_last(out, first);
    if (swapped)
        reverse_run(out, first);
    return result;
}

}  // extern "C"

#endif  // QUILLET_MORVANE_REVISION
