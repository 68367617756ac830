// Fuller's icosahedral projection: "Fuller" (code 43052).
//
// The sphere of radius a is divided into the 20 faces of a regular icosahedron in a fixed
// orientation. A point is taken to its face (the face whose centre is nearest), turned into the
// face's frame (centroid at the pole), projected from the centre of the sphere onto the face's
// plane and then through Fuller's transformation, which keeps the face's edges at their true arc
// length; the face's triangle is then placed in a fixed unfolded net. Sources: R. B. Fuller,
// "Dymaxion Airocean World" (1954) for the net; the transformation and its inverse follow
// R. W. Gray, "Exact Transformation Equations for Fuller's World Map", Cartographica 32(3),
// pp. 17-25 (1995): each plane point is described by its three distances p_i from the face's
// edges and each p_i by an angle alpha_i = atan((p_i - L/2) / cos g) + g, the sum of the
// tan(alpha_i - g) being fixed, which the inverse solves by Newton's method.
//
// Symbols: E = atan 2 the edge's central angle (and its length in the net), g = E/2, (gx, gy)
// the point in the face plane (centroid at 0, apex up), p1, p2, p3 its edge distances, (I, K)
// the point in the face's net frame, theta and (sx, sy) the placement of a row of the net.
//
// Parameters (slots of the parameter array):
//   0, 1  False_Easting, False_Northing   metres, applied by the drivers
//   15    Option                          layout: 0 the whole net; 1 to 20 a map of that face;
//                                         106, 206 face 6 whole at row 6 or 21; 117, 217 face 17
//                                         at row 17 or whole at row 22
//
// No constants; only a is read from the spheroid. Inverse points outside the net, or in a part
// of it the layout does not use, are NaN and are not counted.
#include <cmath>

#include "crs/core/qo_deflist_rows.h"
#include "crs/core/qo_unicode.h"
#include "crs/math/qo_ellipsoid.h"
#include "crs/math/qo_solvers.h"
#include "crs/math/qo_tolerance.h"
#include "crs/math/qo_trig.h"
#include "crs/projections/prj_common.h"

namespace {

constexpr int kOption = 15;

constexpr double kEdge = 1.1071487177940904;            // E = atan 2
constexpr double kHalfEdge = 0.5535743588970452;        // g
constexpr double kInscribed = 0.36486382811348317;      // ri
constexpr double kCircumscribed = 0.6523581397843682;   // rc
constexpr double kPlane = 0.7946544722917661;           // distance of a face plane from the centre
constexpr double kPlane2 = 0.6314757303333053;          // its square
constexpr double kChord = 1.0514622242382672;           // edge of the inscribed icosahedron
constexpr double kHalfChord = 0.5257311121191336;
constexpr double kInradius = 0.3035309991033431;        // of a face of the inscribed icosahedron
constexpr double kCosG = 0.8506508083520399;
constexpr double kInvSqrt3 = 0.5773502691896257;
constexpr double kSqrt3Over2 = 0.8660254037844386;
constexpr double kSqrt3 = 1.7320508075688772;
constexpr double kE4 = kEdge / 4;                        // horizontal unit of the net
constexpr double kH6 = kEdge * kSqrt3 / 12;              // vertical unit of the net
constexpr double kDegree = 0.017453292519943295;
constexpr double kMinus150 = -2.617993877991494;

// Face centroid (longitude, latitude) and turn of the face, faces 1 to 20 (row 0 unused).
struct Face {
    double lam, phi, psi;
};
constexpr Face kFaces[21] = {{0, 0, 0},
                             {0.5064955821866585, -0.2309616470581348, -1.185576034523458},
                             {0.4019881984816286, 0.4917154256877437, -2.247311285091269},
                             {-0.4506039126914772, 0.6001915946468012, 2.524864469470249},
                             {-0.7334295185659687, -0.07906611869194431, 1.399909904577838},
                             {-0.187669330297767, -0.6059293230963856, 0.1586296528331375},
                             {1.794075293757429, -1.054751254964798, -1.827411210233713},
                             {1.252716448838791, -0.4273705207445582, 1.703075751850868},
                             {1.678146879941444, 0.1727453257194, -1.495912500396974},
                             {1.248397413390763, 0.803582647298159, 1.43116806199316},
                             {2.536944995020629, 1.307747883944323, -0.5228462357039394},
                             {-1.347517359832363, 1.054751254964799, -1.314181443356081},
                             {-1.888876204751, 0.4273705207445587, 1.438516901738925},
                             {-1.463445773648349, -0.1727453257194, -1.645680153192819},
                             {-1.89319524019903, -0.8035826472981589, 1.710424591596633},
                             {-0.6046476585691638, -1.307747883944323, -2.618746417885854},
                             {2.690988740898316, -0.6001915946468012, 0.6167281841195429},
                             {2.408163135023824, 0.07906611869194431, 1.741682749011956},
                             {2.953923323292026, 0.6059293230963855, 2.982963000756656},
                             {-2.635097071403135, 0.230961647058135, -1.956016619066336},
                             {-2.739604455108165, -0.4917154256877436, -0.8942813684985254}};

// Placement of the net rows: turn in degrees and shift in units of e4 and h6.
struct Placement {
    int theta, i, j;
};
constexpr Placement kRows[24] = {{0, 0, 0},     {-60, -5, 7},  {0, -3, 5},    {60, -1, 7},  {0, 5, 5},
                                 {0, 9, 5},     {0, 11, -1},   {180, -7, 1},  {0, -5, -1},  {180, -3, 1},
                                 {0, -1, -1},   {180, 1, 1},   {0, 3, -1},    {180, 5, 1},  {0, 7, -1},
                                 {180, 9, 1},   {-120, -7, -7}, {180, -5, -5}, {180, -1, -5}, {180, 3, -5},
                                 {120, 5, -7},  {60, -9, -5},  {-120, -3, -7}, {0, -9, -1}};

// Net vertices 1 to 26 in units of e4 and h6, and the net triangles 1 to 25 by vertex number.
struct Vertex {
    int i, j;
};
constexpr Vertex kVertices[27] = {{0, 0},   {-7, 9},  {-3, 9},  {1, 9},   {5, 9},   {9, 9},   {-9, 3},
                                  {-5, 3},  {-1, 3},  {3, 3},   {7, 3},   {11, 3},  {-11, -3}, {-7, -3},
                                  {-3, -3}, {1, -3},  {5, -3},  {9, -3},  {11, -3}, {-8, -6}, {-5, -5},
                                  {-3, -7}, {-9, -9}, {-5, -9}, {-1, -9}, {3, -9},  {7, -9}};
constexpr int kTriangles[26][3] = {{0, 0, 0},    {2, 1, 7},    {2, 7, 8},    {2, 8, 3},    {4, 9, 10},
                                   {5, 10, 11},  {11, 17, 18}, {13, 7, 6},   {7, 13, 14},  {14, 8, 7},
                                   {8, 14, 15},  {15, 9, 8},   {9, 15, 16},  {16, 10, 9},  {10, 16, 17},
                                   {17, 11, 10}, {23, 13, 22}, {23, 13, 20}, {24, 15, 14}, {25, 16, 15},
                                   {25, 26, 16}, {12, 19, 13}, {24, 21, 14}, {20, 14, 13}, {6, 12, 13},
                                   {13, 14, 23}};

int layout_of(const double* parm)
{
    const int k = qo_prj::option_code(parm[kOption]);
    if (k < 0) return 0;
    if (k > 20 && k != 106 && k != 117 && k != 206 && k != 217) return 0;
    return k;
}

// ---- Rotations between the globe and a face's frame ------------------------------------------

struct FaceTurn {
    double r1, cos_r2, sin_r2, r3;
};

FaceTurn face_turn(int face)
{
    const Face& f = kFaces[face];
    const double r2 = QO_PI_2 - f.phi;
    return {qo_delta(-(QO_PI_2 + f.lam)), std::cos(r2), std::sin(r2), f.psi};
}

// (lam, phi) on the sphere of radius a to the unit vector of the point in the face's frame.
void to_face_frame(const FaceTurn& t, double a, double lam, double phi, double e[3])
{
    double x, y, z, phi2, lam2, h;
    qo_curv_to_cart(&x, &y, &z, a, 0.0, phi, qo_delta(t.r1 + lam), 0.0);
    qo_cart_to_curv(&phi2, &lam2, &h, a, 0.0, x, t.cos_r2 * y + t.sin_r2 * z, -t.sin_r2 * y + t.cos_r2 * z);
    qo_curv_to_cart(&e[0], &e[1], &e[2], a, 0.0, phi2, qo_delta(t.r3 + lam2), 0.0);
    for (int i = 0; i < 3; ++i)
        e[i] /= a;
}

// A point of the face's frame (a vector of length a) back to (lam, phi).
void from_face_frame(const FaceTurn& t, double a, const double e[3], double& lam, double& phi)
{
    double phi2, lam2, h, x, y, z;
    qo_cart_to_curv(&phi2, &lam2, &h, a, 0.0, e[0], e[1], e[2]);
    qo_curv_to_cart(&x, &y, &z, a, 0.0, phi2, qo_delta(lam2 - t.r3), 0.0);
    double lam1;
    qo_cart_to_curv(&phi, &lam1, &h, a, 0.0, x, t.cos_r2 * y - t.sin_r2 * z, t.sin_r2 * y + t.cos_r2 * z);
    lam = qo_delta(lam1 - t.r1);
}

// ---- Forward ---------------------------------------------------------------------------------

// Unit vectors of the 20 face centroids, worked out once per call.
struct Centroids {
    double v[21][3];
    Centroids()
    {
        for (int r = 1; r <= 20; ++r)
            qo_curv_to_cart(&v[r][0], &v[r][1], &v[r][2], 1.0, 0.0, kFaces[r].phi, kFaces[r].lam, 0.0);
    }
};

// Great-circle distance on the sphere of radius a between two unit vectors: a times the angle
// between them, from the length of their cross product and their dot product.
double arc_between(double a, const double* u, const double* w)
{
    double c[3];
    qo_vector3d_cross_product(u, w, c);
    return a * std::atan2(qo_vector3d_magnitude(c), qo_vector3d_dot_product(u, w));
}

// The face a point is drawn on.
int face_of(const Centroids& cs, double a, int layout, const double* p)
{
    double best = 1e60;
    int face = 0;
    for (int r = 1; r <= 20; ++r) {
        const double d = arc_between(a, cs.v[r], p);
        if (d < a * kInscribed - 1e-6) return r;  // inside the face's inscribed circle
        if (d < best) best = d, face = r;
    }
    const int preferred = layout % 100;
    if (layout != 0 && face != preferred && (best <= a * kCircumscribed || qo_eq(best, a * kCircumscribed)))
        face = preferred;
    return face;
}

// Net row of a point (I, K) of face 6 or 17, which the whole net shows in two pieces.
int row_of(int face, double I, double K, double a)
{
    const double ea = a * kEdge, h1 = ea * kInvSqrt3, h2 = ea * kInvSqrt3 / 2;
    if (face == 6 && (qo_is_point_in_triangle(0, h1, 0, -h2, ea / 2, -h2, I, K) || I > 0)) return 21;
    if (face == 17) {
        if (qo_is_point_in_triangle(0, h1, -ea / 2, -h2, 0, 0, I, K)) return 22;
        if (!(I == 0 && K == 0)) {
            const double angle = std::atan2(K, I);
            if (angle > QO_PI_2 || angle < kMinus150) return 22;
        }
    }
    return face;
}

int layout_row(int layout, int row)
{
    switch (layout) {
    case 6: return row == 6 || row == 21 ? 23 : row;
    case 17:
    case 117: return row == 22 ? 17 : row;
    case 106: return row == 21 ? 6 : row;
    case 206: return row == 6 ? 21 : row;
    case 217: return row == 17 ? 22 : row;
    default: return row;
    }
}

void place(int row, double a, double I, double K, double* xy)
{
    const Placement& pl = kRows[row];
    const double th = pl.theta * kDegree, c = qo_cos(th), s = qo_sin(th);
    xy[0] = c * I - s * K + a * pl.i * kE4;
    xy[1] = s * I + c * K + a * pl.j * kH6;
}

double alpha_of(double p)
{
    return std::atan((p - kHalfChord) / kCosG) + kHalfEdge;
}

int qo_prj_fuller_fwd(const qo_spheroid_ae* sph, const double* parm, int n, double* xy, const int*, const double*)
{
    if (n < 1) return 0;
    const double a = sph->a;
    const int layout = layout_of(parm);
    const Centroids cs;
    for (int i = 0; i < n; ++i) {
        double* p = xy + 2 * i;
        const double lam = qo_delta(p[0]), phi = p[1];
        double u[3];
        qo_curv_to_cart(&u[0], &u[1], &u[2], 1.0, 0.0, phi, lam, 0.0);
        const int face = face_of(cs, a, layout, u);
        if (face == 0) {  // a NaN coordinate matches no face
            p[0] = p[1] = qo_double_nan();
            continue;
        }
        double e[3];
        to_face_frame(face_turn(face), a, lam, phi, e);
        const double s = kPlane / e[2], gx = e[0] * s, gy = e[1] * s;
        // Fuller's transformation: the edge distances of the plane point, each to its angle.
        const double p1 = (gy + kInradius) / kSqrt3Over2, h = kChord - p1;
        const double a1 = alpha_of(p1), a2 = alpha_of(gx + h / 2), a3 = alpha_of(h / 2 - gx);
        const double I = a * (a2 - a3) / 2, K = a * (2 * a1 - a2 - a3) * kInvSqrt3 / 2;
        place(layout_row(layout, row_of(face, I, K, a)), a, I, K, p);
    }
    return n;
}

// ---- Inverse ---------------------------------------------------------------------------------

bool in_triangle(int t, double px, double py)
{
    const Vertex &A = kVertices[kTriangles[t][0]], &B = kVertices[kTriangles[t][1]], &C = kVertices[kTriangles[t][2]];
    return qo_is_point_in_triangle(A.i * kE4, A.j * kH6, B.i * kE4, B.j * kH6, C.i * kE4, C.j * kH6, px, py) != 0;
}

// How far a point lies outside a triangle: 0 inside, else the most negative of the signed areas
// it spans with the triangle's edges (in the triangle's own orientation).
double outside_score(int t, double px, double py)
{
    const Vertex &A = kVertices[kTriangles[t][0]], &B = kVertices[kTriangles[t][1]], &C = kVertices[kTriangles[t][2]];
    const double ax = A.i * kE4 - px, ay = A.j * kH6 - py, bx = B.i * kE4 - px, by = B.j * kH6 - py;
    const double cx = C.i * kE4 - px, cy = C.j * kH6 - py;
    int orientation, arrangement;
    qo_is_ccw(&orientation, &arrangement, A.i * kE4, A.j * kH6, B.i * kE4, B.j * kH6, C.i * kE4, C.j * kH6);
    const double o = orientation;
    const double s1 = o * 0.5 * (ax * by - ay * bx), s2 = o * 0.5 * (bx * cy - by * cx), s3 = o * 0.5 * (cx * ay - cy * ax);
    return std::fmin(0.0, std::fmin(s1, std::fmin(s2, s3)));
}

// The best-scoring triangle among a list, or 0 when none scores above the threshold.
int nearest_triangle(const int* list, int count, double px, double py, double threshold)
{
    double best = -1e20;
    int found = 0;
    for (int i = 0; i < count; ++i) {
        const double score = outside_score(list[i], px, py);
        if (score > best) best = score, found = list[i];
    }
    return found != 0 && best > threshold ? found : 0;
}

// The triangle of the net that holds a point (or lies nearest to it), 0 when none.
int triangle_of(int layout, double px, double py, double threshold)
{
    const int last = layout == 0 ? 23 : 25;
    for (int t = 1; t <= last; ++t)
        if (in_triangle(t, px, py)) return t;
    int all[25];
    for (int t = 1; t <= last; ++t)
        all[t - 1] = t;
    return nearest_triangle(all, last, px, py, threshold);
}

// The point lies in (or within the threshold of) one of the listed triangles.
bool also_in(const int* list, int count, double px, double py, double threshold)
{
    for (int i = 0; i < count; ++i)
        if (in_triangle(list[i], px, py)) return true;
    return nearest_triangle(list, count, px, py, threshold) != 0;
}

// Net row of a triangle under the layout, or 0 when the layout does not use that place.
int row_of_triangle(int layout, int t, double px, double py, double threshold)
{
    static const int k24[] = {24}, k25[] = {25}, k21[] = {21}, k22[] = {22}, k17_23[] = {17, 23};
    switch (layout) {
    case 6:
        if (t == 24) return 23;
        if (t == 6) return 0;
        if (t == 21) return also_in(k24, 1, px, py, threshold) ? 23 : 0;
        break;
    case 17:
        if (t == 25) return 17;
        if (t == 22) return also_in(k25, 1, px, py, threshold) ? 17 : 0;
        break;
    case 106:
        if (t == 24) return 0;
        break;
    case 117:
        if (t == 25) return also_in(k17_23, 2, px, py, threshold) ? 17 : 0;
        break;
    case 206:
        if (t == 24) return also_in(k21, 1, px, py, threshold) ? 21 : 0;
        break;
    case 217:
        if (t == 25) return also_in(k22, 1, px, py, threshold) ? 22 : 0;
        break;
    default: break;
    }
    if (t == 24 || t == 25) return 0;  // face 6 or 17 laid out whole, which this layout does not use
    return t == 23 ? 17 : t;
}

// Inverse of Fuller's transformation: the plane point (gx, gy) of a net-frame point (u, v).
bool plane_point(double u, double v, double& gx, double& gy)
{
    const double c1 = kSqrt3 * v - kHalfEdge - u, c2 = -2 * u - kHalfEdge, tan_g = std::tan(kHalfEdge);
    double w = u + kHalfEdge;
    for (int pass = 0; pass < 100; ++pass) {
        const double t1 = std::tan(w + c1), t2 = std::tan(w - kHalfEdge), t3 = std::tan(w + c2);
        const double f = t1 + t2 + t3 + tan_g, df = 3 + t1 * t1 + t2 * t2 + t3 * t3;  // sec^2 = 1 + tan^2
        const double next = w - f / df;
        const bool done = qo_eq(next, w);
        w = next;
        if (done) break;
    }
    const double alpha1 = w - u + kSqrt3 * v;
    const double t1 = (std::tan(alpha1 - kHalfEdge) + tan_g) * kCosG, t2 = (std::tan(w - kHalfEdge) + tan_g) * kCosG;
    gx = t2 - std::sin(kHalfEdge) + t1 / 2;
    gy = t1 * kSqrt3Over2 - std::sin(kHalfEdge) * kInvSqrt3;
    return std::isfinite(gx) && std::isfinite(gy);
}

int qo_prj_fuller_inv(const qo_spheroid_ae* sph, const double* parm, int n, double* xy, const int*, const double*)
{
    if (n < 1) return 0;
    const double a = sph->a;
    const int layout = layout_of(parm);
    const double threshold = -5e-5 * a / 6378137.0;
    int count = 0;
    for (int i = 0; i < n; ++i) {
        double* p = xy + 2 * i;
        const double px = p[0] / a, py = p[1] / a;
        const int t = triangle_of(layout, px, py, threshold);
        const int row = t ? row_of_triangle(layout, t, px, py, threshold) : 0;
        double gx, gy;
        if (row != 0) {
            const Placement& pl = kRows[row];
            const double th = pl.theta * kDegree, c = qo_cos(th), s = qo_sin(th);
            const double dx = px - pl.i * kE4, dy = py - pl.j * kH6;
            if (plane_point(c * dx + s * dy, -s * dx + c * dy, gx, gy)) {
                const int face = row == 21 || row == 23 ? 6 : row == 22 ? 17 : row;
                const double len = a / std::sqrt(gx * gx + gy * gy + kPlane2);
                const double e[3] = {gx * len, gy * len, kPlane * len};
                double lam, phi;
                from_face_frame(face_turn(face), a, e, lam, phi);
                p[0] = qo_eq(std::fabs(phi), QO_PI_2) ? QO_PI : lam;
                p[1] = phi;
                ++count;
                continue;
            }
        }
        p[0] = p[1] = qo_double_nan();
    }
    return count;
}

int qo_prj_fuller_valid(qo_parameter** parms, const char* name, qo_errext* err)
{
    static const qo_prj::SlotRule rules[] = {{kOption, "Option", false}};
    qo_prj::check_slots(parms, name, err, rules);
    return 1;
}

}  // namespace

extern "C" {
const qo_prj_vector qo_prj_fuller_vector = {
    43052, 0, "Fuller", qo_prj_fuller_fwd, qo_prj_fuller_inv, nullptr, qo_prj_fuller_valid, nullptr, nullptr};
}
