// IGAC Plano Cartesiano (code 43064): the local plane of city grids, with distances taken on a
// surface raised to a given height above the ellipsoid at the origin: east along the parallel,
// north along the meridian with a second-order curvature term, and a scale factor applied last.
// Formulas: EPSG Guidance Note 7-2 (IOGP Publication 373-7-2), method 1052 "Colombia Urban":
// A = 1 + h0 / nu0, B = tan(phi0) / (2 rho0 nu0), G = 1 + h0 / rho_m with rho_m the meridian
// radius at (phi + phi0) / 2; E = A nu cos(phi) dlam, N = G rho0 ((phi - phi0) + B dlam^2 nu^2
// cos^2 phi). B is kept as EPSG's B times a^2, (tan(phi0) / 2) W0^4 / (1 - e^2) with
// W = sqrt(1 - e^2 sin^2 phi), so that the north term reads q^2 B / W^2 with q = dlam cos(phi).
// The inverse solves the northing for phi by Newton's method.
// Parameters (slot, unit): 5 Scale_Factor (k), 10 Longitude_Of_Center (rad), 11 Latitude_Of_Center
// (rad), 14 Height (h0, m). False easting and northing (slots 0, 1) are added by the drivers.
#include <algorithm>
#include <cmath>

#include "crs/core/qo_deflist_rows.h"
#include "crs/math/qo_ellipsoid.h"
#include "crs/math/qo_tolerance.h"
#include "crs/projections/prj_common.h"

namespace {

enum Slot { kScale = 5, kLon0 = 10, kPhi0 = 11, kHeight = 14 };
// Sphere layout: A, tan(phi0), B, limit, hmin.
constexpr int kA = 0, kTanPhi0 = 1, kBTerm = 2, kSphereLimit = 3, kSphereHmin = 4;
// Ellipsoid layout: A, tan(phi0), B, M0, l, h0 + M0, limit, hmin.
constexpr int kM0 = 3, kL = 4, kH0M0 = 5, kEllLimit = 6, kEllHmin = 7;
constexpr int kSphereSize = 5;
constexpr int kEllipsoidSize = 8;
constexpr double kMaxOrigin = 1.567305668290908;  // 89.8 degrees
constexpr double kDegree = 0.017453292519943295;
constexpr int kMaxNewton = 100;

// The lowest height the plane may have: 0.99 of the smaller radius of curvature below the
// ellipsoid near the origin.
double lowest_height(double a, double e2, double phi0)
{
    const double lat = std::fabs(phi0);
    const double delta = lat < 84.9 * kDegree ? 5.0 * kDegree : 5.0 * kDegree - (lat - 84.9 * kDegree);
    const double phim = delta < lat ? (lat - delta) / 2.0 : lat / 2.0;
    return std::max(-0.99 * qo_m(a, e2, phim), -0.99 * qo_n(a, e2, phi0));
}

bool usable(const qo_spheroid_ae* sph, const double* parm, const double* dv)
{
    const bool sphere = qo_prj::is_sphere(sph->e2);
    const double limit = dv[sphere ? kSphereLimit : kEllLimit];
    const double hmin = dv[sphere ? kSphereHmin : kEllHmin];
    return !(std::fabs(parm[kPhi0]) > limit) && parm[kHeight] > hmin;
}

// Newton's method on G(phi) (phi + w) = y / M0 (w = B v^2 - phi0).
double solve_latitude(double e2, double a, const double* dv, double phi0, double h0, double y, double w)
{
    double phi = y / dv[kH0M0] - w;
    for (int i = 0; i < kMaxNewton; ++i) {
        const double mu = (phi + phi0) / 2.0;
        const double g = 1.0 + h0 / qo_m(a, e2, mu);
        const double f = g * (phi + w) - y / dv[kM0];
        const double df = g - qo_w(e2, mu) * dv[kL] * std::cos(mu) * std::sin(mu) * (phi + w);
        const double next = phi - f / df;
        const bool settled = next == phi || std::fabs(next - phi) <= (1.0 + (std::fabs(phi) + std::fabs(next)) / 2.0) * QO_EPS52;
        phi = next;
        if (settled) break;
    }
    return phi;
}

}  // namespace

extern "C" {

static int qo_prj_igac_plano_cartesiano_constants(qo_constants* c, const qo_spheroid_ae* sph, const double* parm)
{
    const double a = sph->a, e2 = sph->e2, phi0 = parm[kPhi0], h0 = parm[kHeight];
    double v[kEllipsoidSize] = {};
    v[kTanPhi0] = std::tan(phi0);
    if (qo_prj::is_sphere(e2)) {
        v[kA] = 1.0 + h0 / a;
        v[kBTerm] = v[kTanPhi0] / 2.0;
        v[kSphereLimit] = kMaxOrigin;
        v[kSphereHmin] = -0.99 * a;
        return qo_prj::store_constants(c, v, kSphereSize);
    }
    const double w2 = 1.0 - e2 * std::sin(phi0) * std::sin(phi0);
    v[kA] = 1.0 + h0 / qo_n(a, e2, phi0);                 // A
    v[kBTerm] = v[kTanPhi0] / 2.0 * w2 * w2 / (1.0 - e2);  // EPSG's B times a^2
    v[kM0] = qo_m(a, e2, phi0);
    v[kL] = 3.0 * e2 * h0 / (2.0 * a * (1.0 - e2));
    v[kH0M0] = h0 + v[kM0];
    v[kEllLimit] = kMaxOrigin;
    v[kEllHmin] = lowest_height(a, e2, phi0);
    return qo_prj::store_constants(c, v, kEllipsoidSize);
}

static int qo_prj_igac_plano_cartesiano_fwd(const qo_spheroid_ae* sph, const double* parm, int n, double* xy,
                                            const int* ivals, const double* dvals)
{
    if (n <= 0) return 0;
    qo_prj::CallConstants k(qo_prj_igac_plano_cartesiano_constants, sph, parm, ivals, dvals);
    if (!k.ok()) return 0;
    const double* dv = k.dvals();
    if (!usable(sph, parm, dv)) return 0;
    const double a = sph->a, e2 = sph->e2, phi0 = parm[kPhi0], h0 = parm[kHeight], scale = parm[kScale];
    const bool sphere = qo_prj::is_sphere(e2);
    for (int i = 0; i < n; ++i) {
        double* p = xy + 2 * i;
        const double phi = p[1];
        const double q = qo_delta(p[0] - parm[kLon0]) * std::cos(phi);
        if (sphere) {
            p[0] = scale * a * dv[kA] * q;
            p[1] = scale * a * dv[kA] * (phi - phi0 + q * q * dv[kBTerm]);
            continue;
        }
        const double g = 1.0 + h0 / qo_m(a, e2, (phi + phi0) / 2.0);  // G
        const double w2 = 1.0 - e2 * std::sin(phi) * std::sin(phi);
        p[0] = scale * qo_n(a, e2, phi) * dv[kA] * q;                                 // E
        p[1] = scale * dv[kM0] * g * (phi - phi0 + q * q * dv[kBTerm] / w2);         // N
    }
    return n;
}

static int qo_prj_igac_plano_cartesiano_inv(const qo_spheroid_ae* sph, const double* parm, int n, double* xy,
                                            const int* ivals, const double* dvals)
{
    if (n <= 0) return 0;
    qo_prj::CallConstants k(qo_prj_igac_plano_cartesiano_constants, sph, parm, ivals, dvals);
    if (!k.ok()) return 0;
    const double* dv = k.dvals();
    if (!usable(sph, parm, dv)) return 0;
    const double a = sph->a, e2 = sph->e2, phi0 = parm[kPhi0], h0 = parm[kHeight], scale = parm[kScale];
    const bool sphere = qo_prj::is_sphere(e2);
    for (int i = 0; i < n; ++i) {
        double* p = xy + 2 * i;
        const double x = p[0] / scale, y = p[1] / scale;
        const double v = x / (a * dv[kA]);
        double phi, dlam;
        if (sphere) {
            phi = y / (a * dv[kA]) - v * v * dv[kBTerm] + phi0;
            dlam = v / std::cos(phi);
        } else {
            phi = solve_latitude(e2, a, dv, phi0, h0, y, dv[kBTerm] * v * v - phi0);
            dlam = x / (qo_n(a, e2, phi) * dv[kA] * std::cos(phi));
        }
        p[0] = qo_delta(dlam + parm[kLon0]);
        p[1] = phi;
    }
    return n;
}

static int qo_prj_igac_plano_cartesiano_valid(qo_parameter** parms, const char* name, qo_errext* err)
{
    static const qo_prj::SlotRule rules[] = {{kLon0, "Longitude_Of_Center", true},
                                             {kPhi0, "Latitude_Of_Center", true},
                                             {kHeight, "Height", true}};
    return qo_prj::check_slots(parms, name, err, rules);
}

const qo_prj_vector qo_prj_igac_plano_cartesiano_vector = {
    43064,
    0,
    "IGAC_Plano_Cartesiano",
    qo_prj_igac_plano_cartesiano_fwd,
    qo_prj_igac_plano_cartesiano_inv,
    qo_prj_igac_plano_cartesiano_constants,
    qo_prj_igac_plano_cartesiano_valid,
    nullptr,
    nullptr,
};

}  // extern "C"
