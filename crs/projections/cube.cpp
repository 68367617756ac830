// Cube projection: "Cube" (code 43055).
//
// A net of six square faces of side a pi/2 on the sphere of radius a. The four equatorial faces
// form an equirectangular strip between latitudes -45 and +45 degrees (x = a lam, y = a phi:
// Snyder, "Map Projections: A Working Manual", USGS PP 1395 (1987), 12-1, 12-2 with phi1 = 0).
// Each polar face is a square attached to one equatorial face and split into four triangles
// around the pole, one per quadrant of longitude: a parallel is the square at distance
// c = pi/2 - |phi| around the pole and a meridian the straight ray from the pole to its point on
// that square, which is where the meridian meets the strip on the edge shared with the strip.
// Layouts 901 and 902 draw the whole globe around one pole in one square, parallels out to
// distance pi at the other pole.
//
// Symbols: lam longitude from the central meridian, s the hemisphere (+1 north), q the quadrant
// of lam and m its centre (pi/4, 3pi/4, -pi/4, -3pi/4), k the equatorial face a polar face is
// attached to (face k spans lam from -pi + k pi/2 to -pi/2 + k pi/2, its centre at
// x/a = k pi/2 - 3pi/4), (g, h) the offsets in the quadrant's triangle and (W, V) in the face.
//
// Parameters (slots of the parameter array):
//   0, 1  False_Easting, False_Northing   metres, applied by the drivers
//   2     Central_Meridian                radians, the longitude at x = 0; required
//   15    Option                          layout: 4 N + S (0 to 15, N and S the faces the north
//                                         and south polar faces are attached to), 901 (around
//                                         the north pole) or 902 (around the south pole)
//
// No constants; only a is read from the spheroid. Inverse points outside the net are NaN and
// are not counted.
#include <cmath>

#include "crs/core/qo_deflist_rows.h"
#include "crs/core/qo_unicode.h"
#include "crs/math/qo_tolerance.h"
#include "crs/projections/prj_common.h"

namespace {

constexpr int kCentralMeridian = 2;
constexpr int kOption = 15;
constexpr double kPi4 = 0.7853981633974483;
constexpr double kSquareMargin = 2e-7;  // the single-square layouts refuse x this close to their edge

constexpr int kAroundNorth = 901;
constexpr int kAroundSouth = 902;

int layout_of(const double* parm)
{
    const int d = qo_prj::option_code(parm[kOption]);
    if (d < 0) return 0;
    if (d <= 15 || d == kAroundNorth || d == kAroundSouth) return d;
    return 15;
}

// Quadrant (1 to 4) of a longitude difference and the quadrant's centre longitude.
int quadrant_of(double lam, double& centre)
{
    if (lam >= 0 && lam <= QO_PI_2) return centre = kPi4, 1;
    if (lam > QO_PI_2) return centre = 3 * kPi4, 2;
    if (lam >= -QO_PI_2) return centre = -kPi4, 3;
    return centre = -3 * kPi4, 4;
}

// Polar face point of the net layouts, in units of a.
void net_face_fwd(int layout, double lam, double phi, double& x, double& y)
{
    const double s = phi > 0 ? 1.0 : -1.0, c = QO_PI_2 - std::fabs(phi);
    double m;
    const int q = quadrant_of(lam, m);
    const double v = c * (lam - m) / kPi4, w = -s * c;
    double g, h;
    switch (q) {
    case 1: g = w, h = v; break;
    case 2: g = s * v, h = -s * w; break;
    case 3: g = -s * v, h = s * w; break;
    default: g = -w, h = -v; break;
    }
    const int k = s > 0 ? layout / 4 : layout % 4;
    double W, V;
    switch (k) {
    case 0: W = -g, V = -h; break;
    case 1: W = s * h, V = -s * g; break;
    case 2: W = g, V = h; break;
    default: W = -s * h, V = s * g; break;
    }
    x = k * QO_PI_2 - 3 * kPi4 + V;
    y = s * QO_PI_2 + W;
}

// Single-square layouts, in units of a.
void square_fwd(int layout, double lam, double phi, double& x, double& y)
{
    const double s = layout == kAroundNorth ? 1.0 : -1.0;
    const double px = layout == kAroundNorth ? -3 * kPi4 : -kPi4, py = s * QO_PI_2;
    double m;
    const int q = quadrant_of(lam, m);
    const double t = std::fabs(s * QO_PI_2 - phi) / kPi4;
    const double v = (lam - m) * t, A = phi - s * QO_PI_2, w = -A;
    double L, M;
    switch (q) {
    case 1: L = v, M = A; break;
    case 2: L = s * w, M = s * v; break;
    case 3: L = s * A, M = -s * v; break;
    default: L = -v, M = w; break;
    }
    const double X = layout == kAroundNorth ? -L : M, Y = layout == kAroundNorth ? -M : -L;
    x = px + X;
    y = py + Y;
}

int qo_prj_cube_fwd(const qo_spheroid_ae* sph, const double* parm, int n, double* xy, const int*, const double*)
{
    if (n < 1) return 0;
    const double a = sph->a;
    const int layout = layout_of(parm);
    for (int i = 0; i < n; ++i) {
        double* p = xy + 2 * i;
        const double lam = qo_delta(p[0] - parm[kCentralMeridian]), phi = p[1];
        double x = lam, y = phi;
        if (layout == kAroundNorth || layout == kAroundSouth)
            square_fwd(layout, lam, phi, x, y);
        else if (std::fabs(phi) > kPi4)
            net_face_fwd(layout, lam, phi, x, y);
        p[0] = a * x;
        p[1] = a * y;
    }
    return n;
}

// True when u lies in the open range (lo, hi) or equals one of its ends within the tolerance.
bool within(double u, double lo, double hi)
{
    return (u > lo && u < hi) || qo_eq(u, lo) || qo_eq(u, hi);
}

// Longitude (from the central meridian) and latitude of a point of a polar face or of a
// single square, from its offsets (X, Y) from the pole, the angle Lambda and the hemisphere.
void face_inv(double X, double Y, double theta, double big_lambda, double s, double cm, double& lam, double& phi)
{
    double t;
    quadrant_of(big_lambda, t);
    const double u = std::fabs(std::fmod(theta, QO_PI_2));
    const double beta = u <= kPi4 ? u : u - QO_PI_2;
    const double rho = std::sqrt(X * X + Y * Y);
    phi = s * (QO_PI_2 - std::cos(beta) * rho);
    const double f = kPi4 * std::fabs(std::tan(beta));
    lam = t + (big_lambda - t >= 0 ? f : -f);
    if (qo_eq(std::fabs(phi), QO_PI_2)) lam = QO_PI - cm;  // the pole comes back at 180 degrees
}

int qo_prj_cube_inv(const qo_spheroid_ae* sph, const double* parm, int n, double* xy, const int*, const double*)
{
    if (n < 1) return 0;
    const double a = sph->a, cm = parm[kCentralMeridian];
    const int layout = layout_of(parm);
    const bool square = layout == kAroundNorth || layout == kAroundSouth;
    int count = 0;
    for (int i = 0; i < n; ++i) {
        double* p = xy + 2 * i;
        const double x0 = p[0] / a, y0 = p[1] / a;
        double lam, phi;
        if (square) {
            const double s = layout == kAroundNorth ? 1.0 : -1.0, b0 = layout == kAroundNorth ? 0.0 : QO_PI_2;
            const double px = b0 - 3 * kPi4;
            if (!within(x0, px - QO_PI + kSquareMargin, px + QO_PI - kSquareMargin)) {
                p[0] = p[1] = qo_double_nan();
                continue;
            }
            const double Y = y0 - s * QO_PI_2, X = x0 - px, theta = std::atan2(Y, X);
            face_inv(X, Y, theta, qo_delta(b0 + s * theta - kPi4), s, cm, lam, phi);
        } else if (std::fabs(y0) <= kPi4 || qo_eq(std::fabs(y0), kPi4)) {
            phi = y0;
            lam = std::fabs(x0) > QO_PI && qo_eq(std::fabs(x0), QO_PI) ? std::copysign(QO_PI, x0) : x0;
        } else {
            const double s = y0 > 0 ? 1.0 : -1.0;
            const int k = s > 0 ? layout / 4 : layout % 4;
            const double mk = k * QO_PI_2 - QO_PI;
            if (!within(x0, mk, mk + QO_PI_2)) {
                p[0] = p[1] = qo_double_nan();
                continue;
            }
            const double Y = y0 - s * QO_PI_2, X = x0 - (mk + kPi4), theta = std::atan2(Y, X);
            face_inv(X, Y, theta, qo_delta(k * QO_PI_2 + s * theta - kPi4), s, cm, lam, phi);
        }
        p[0] = qo_delta(lam + cm);
        p[1] = phi;
        ++count;
    }
    return count;
}

int qo_prj_cube_valid(qo_parameter** parms, const char* name, qo_errext* err)
{
    static const qo_prj::SlotRule rules[] = {{kOption, "Option", false}, {kCentralMeridian, "Central_Meridian", true}};
    return qo_prj::check_slots(parms, name, err, rules);
}

}  // namespace

extern "C" {
const qo_prj_vector qo_prj_cube_vector = {
    43055, 0, "Cube", qo_prj_cube_fwd, qo_prj_cube_inv, nullptr, qo_prj_cube_valid, nullptr, nullptr};
}
