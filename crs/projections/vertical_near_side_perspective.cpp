// Vertical_Near_Side_Perspective (code 43049): the azimuthal view of the earth from a point at
// height h above the centre (lambdac, phic), on the sphere or on the ellipsoid. Points the viewer
// cannot see become NaN and are not counted.
// Formulas: Snyder, "Map Projections: A Working Manual", USGS PP 1395 (1987), "Vertical
// perspective", pp. 169-181. Sphere: k = (P - 1)/(P - cos c), P = 1 + h/R, visible when
// cos c >= 1/P; inverse through sin c from rho. Ellipsoid: the viewpoint's geocentric latitude
// phig and distance P (in closed form, see viewpoint()), B, D, L, G, J, t as Snyder names them;
// forward through C, S and K, and Snyder's closed inverse through u, v and K'.
// Parameters: slot 0 False_Easting, 1 False_Northing (metres, applied by the drivers),
// 10 Longitude_Of_Center (lambdac), 11 Latitude_Of_Center (phic), radians; 14 Height (h, metres
// above the surface at the centre).
// Constants: none when h <= 2^-48 m (nothing is converted then). Sphere 5 doubles: {cos phic,
// sin phic, P, 1/P, rhomax = a*sqrt((P - 1)/(P + 1))}; ellipsoid 11: {cos phic, sin phic, P, 1/P, 0,
// B, D, L, G, J, t}.
#include <algorithm>
#include <cmath>

#include "crs/core/qo_deflist_rows.h"
#include "crs/core/qo_unicode.h"
#include "crs/math/qo_complex.h"
#include "crs/math/qo_ellipsoid.h"
#include "crs/math/qo_tolerance.h"
#include "crs/math/qo_trig.h"
#include "crs/projections/prj_common.h"

namespace {

constexpr int kSphereCount = 5;
constexpr int kEllipsoidCount = 11;
bool no_height(const double* parm) { return parm[14] <= QO_EPS; }

// The viewpoint V, at height h on the ellipsoid normal through the centre: its geocentric latitude
// phig and its distance from the earth's centre in units of a (Snyder's P). Snyder finds phig by
// iterating phig = phic - asin(N1*e2*sin(phic)*cos(phic)/(P*a)) with P = (N1 + h)/a*cos(phic)/cos(phig),
// whose fixed point is this closed form; at a polar centre the iteration stalls at phig = phic
// with the ratio of cosines 0/0 taken as 1, which puts the viewpoint e2*N1 too high.
void viewpoint(double a, double e2, double phic, double h, double& phig, double& p)
{
    const double n1 = qo_n(a, e2, phic);
    const double rho = (n1 + h) * qo_cos(phic);
    const double z = (n1 * (1.0 - e2) + h) * qo_sin(phic);
    phig = std::atan2(z, rho);
    p = qo_zabs(rho, z) / a;
}

int qo_prj_vertical_ns_perspective_constants(qo_constants* c, const qo_spheroid_ae* sph, const double* parm)
{
    if (no_height(parm)) return 0;
    const double a = sph->a, e2 = sph->e2, phic = parm[11], h = parm[14];
    const double cc = qo_cos(phic), sc = qo_sin(phic);
    if (qo_prj::is_sphere(e2)) {
        const double p = h / a + 1.0;
        const double d[kSphereCount] = {cc, sc, p, 1.0 / p, a * std::sqrt((p - 1.0) / (p + 1.0))};
        return qo_prj::store_constants(c, d, kSphereCount);
    }
    double phig, p;
    viewpoint(a, e2, phic, h, phig, p);
    const double cg = std::cos(phig);
    const double d[kEllipsoidCount] = {cc,
                                       sc,
                                       p,
                                       1.0 / p,
                                       0.0,
                                       p * std::cos(phic - phig),
                                       p * std::sin(phic - phig),
                                       1.0 - e2 * cc * cc,
                                       1.0 - e2 * sc * sc,
                                       2.0 * e2 * sc * cc,
                                       p * p * (1.0 - e2 * cg * cg) - (1.0 - e2)};
    return qo_prj::store_constants(c, d, kEllipsoidCount);
}

int qo_prj_vertical_ns_perspective_fwd(const qo_spheroid_ae* sph, const double* parm, int n, double* xy,
                                       const int* ivals, const double* dvals)
{
    if (n <= 0 || no_height(parm)) return 0;
    qo_prj::CallConstants k(qo_prj_vertical_ns_perspective_constants, sph, parm, ivals, dvals);
    if (!k.ok() || !k.dvals()) return 0;
    const double* d = k.dvals();
    const double a = sph->a, e2 = sph->e2, h = parm[14];
    const double c0 = d[0], s0 = d[1], p = d[2], inv_p = d[3];
    const bool sphere = qo_prj::is_sphere(e2);
    int count = 0;
    for (int i = 0; i < n; ++i) {
        double* pt = xy + 2 * i;
        const double dlam = qo_delta(pt[0] - parm[10]);
        const double phi = pt[1], cp = std::cos(phi), sp = std::sin(phi), cl = std::cos(dlam);
        const double cos_c = s0 * sp + c0 * cp * cl;
        if (!(cos_c >= inv_p)) {
            pt[0] = pt[1] = qo_double_nan();
            continue;
        }
        if (sphere) {
            const double kk = a * (p - 1.0) / (p - cos_c);
            pt[0] = kk * cp * std::sin(dlam);
            pt[1] = kk * (c0 * sp - s0 * cp * cl);
        } else {
            const double w = qo_w(e2, phi);
            const double cc = cp / w, ss = (1.0 - e2) * sp / w;
            const double kk = h / (d[5] - ss * s0 - cc * c0 * cl);
            pt[0] = kk * cc * std::sin(dlam);
            pt[1] = kk * (ss * c0 + d[6] - cc * s0 * cl);
        }
        ++count;
    }
    return count;
}

// Sphere: NaN beyond the horizon circle, not counted. Answers whether the point was converted.
bool inverse_sphere(const double* d, double a, double phic, double* pt)
{
    const double x = pt[0], y = pt[1], rho = qo_zabs(x, y);
    const double c0 = d[0], s0 = d[1], p = d[2];
    if (rho == 0.0 || std::fabs(rho) <= QO_EPS) {
        pt[0] = 0.0;
        pt[1] = phic;
        return true;
    }
    if (!(rho <= d[4])) {
        pt[0] = pt[1] = qo_double_nan();
        return false;
    }
    const double ap = a * (p - 1.0);
    // On the horizon circle the radicand is 0 up to rounding; keep it from going negative.
    const double radicand = std::max(0.0, 1.0 - rho * rho * (p + 1.0) / (a * ap));
    const double sc = (p - std::sqrt(radicand)) / (ap / rho + rho / ap);
    const double cc = std::cos(std::asin(sc));
    pt[0] = std::atan2(x * sc, rho * c0 * cc - y * s0 * sc);
    pt[1] = std::asin(cc * s0 + y * sc * c0 / rho);
    return true;
}

// Ellipsoid: Snyder's closed form; a point beyond the horizon comes out NaN yet is counted.
void inverse_ellipsoid(const double* d, double a, double e2, double h, double* pt)
{
    const double x = pt[0], y = pt[1];
    const double c0 = d[0], s0 = d[1], b = d[5], dd = d[6], l = d[7], g = d[8], j = d[9], t = d[10];
    const double u = -2.0 * b * l * h - 2.0 * dd * g * y + b * j * y + dd * j * h;
    const double v = l * h * h + g * y * y - h * j * y + (1.0 - e2) * x * x;
    const double kp = (std::sqrt(u * u - 4.0 * t * v) - u) / (2.0 * t);
    const double X = a * ((b - h / kp) * c0 - (y / kp - dd) * s0);
    const double Y = a * x / kp;
    const double S = (y / kp - dd) * c0 + (b - h / kp) * s0;
    pt[0] = std::atan2(Y, X);
    pt[1] = std::atan(S / std::sqrt((1.0 - e2) * (1.0 - e2 - S * S)));
}

int qo_prj_vertical_ns_perspective_inv(const qo_spheroid_ae* sph, const double* parm, int n, double* xy,
                                       const int* ivals, const double* dvals)
{
    if (n <= 0 || no_height(parm)) return 0;
    qo_prj::CallConstants k(qo_prj_vertical_ns_perspective_constants, sph, parm, ivals, dvals);
    if (!k.ok() || !k.dvals()) return 0;
    const bool sphere = qo_prj::is_sphere(sph->e2);
    int count = 0;
    for (int i = 0; i < n; ++i) {
        double* pt = xy + 2 * i;
        if (sphere) {
            if (!inverse_sphere(k.dvals(), sph->a, parm[11], pt)) continue;
        } else {
            inverse_ellipsoid(k.dvals(), sph->a, sph->e2, parm[14], pt);
        }
        pt[0] = qo_delta(pt[0] + parm[10]);
        ++count;
    }
    return count;
}

int qo_prj_vertical_ns_perspective_valid(qo_parameter** parms, const char* name, qo_errext* err)
{
    static constexpr qo_prj::SlotRule kRules[] = {
        {10, "Longitude_Of_Center", true}, {11, "Latitude_Of_Center", true}, {14, "Height", true}};
    return qo_prj::check_slots(parms, name, err, kRules);
}

}  // namespace

extern "C" const qo_prj_vector qo_prj_vertical_near_side_perspective_vector = {
    43049, 0, "Vertical_Near_Side_Perspective", qo_prj_vertical_ns_perspective_fwd,
    qo_prj_vertical_ns_perspective_inv, qo_prj_vertical_ns_perspective_constants,
    qo_prj_vertical_ns_perspective_valid, nullptr, nullptr};
