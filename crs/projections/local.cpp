// Local (code 43058): the orthogonal projection of the ellipsoid onto the plane tangent at a
// centre, measured east and north of it, turned by an azimuth and scaled. Forward in closed form;
// inverse in closed form on a sphere and by a bracketed halving search along the local vertical
// on an ellipsoid.
// Formulas: the forward is EPSG Guidance Note 7-2, method 9840 (Orthographic), written in
// geocentric coordinates: with P the geocentric point (eqs. of EPSG method 9602) and O the
// centre, E = (P - O).east and N = (P - O).north; then x = k (E cos az - N sin az) and
// y = k (E sin az + N cos az). On the sphere the inverse is Snyder, "Map Projections: A Working
// Manual", USGS PP 1395 (1987), p. 150, eq. (20-18): c = asin(rho / a).
// The ellipsoid's outline seen along the vertical is an ellipse of semi-axes a (east) and Cn
// (north) centred at N = K; points outside it have no inverse.
// Parameters (slot, unit): 5 Scale_Factor (k), 7 Azimuth (rad), 10 Longitude_Of_Center (rad),
// 11 Latitude_Of_Center (rad). False easting and northing (slots 0, 1) are added by the drivers.
#include <cmath>

#include "crs/core/qo_deflist_rows.h"
#include "crs/core/qo_unicode.h"
#include "crs/math/qo_complex.h"
#include "crs/math/qo_ellipsoid.h"
#include "crs/math/qo_tolerance.h"
#include "crs/projections/prj_common.h"

namespace {

enum Slot { kScale = 5, kAzimuth = 7, kLon0 = 10, kPhi0 = 11 };
enum Dval {
    kCosPhi0 = 0, kSinPhi0 = 1, kCosAz = 2, kSinAz = 3, kX0 = 4, kY0 = 5, kZ0 = 6,
    kOutlineSouth = 7, kDepthSlope = 8, kDepthSouth = 9, kOutlineCentre = 10, kCn = 11, kOutlineE2 = 12
};
constexpr int kSphereSize = 7;
constexpr int kEllipsoidSize = 13;
constexpr int kMaxSearch = 1000;
constexpr double kOutlineSlack = 1e-9;  // metres

bool is_pole(double phi) { return qo_eq(phi, phi >= 0.0 ? QO_PI_2 : -QO_PI_2) != 0; }

// Geocentric radius at the geodetic latitude phi.
double geocentric_radius(double a, double e2, double phi)
{
    const double eta = qo_phi_to_eta(e2, phi);
    return std::hypot(a * std::cos(eta), a * std::sqrt(1.0 - e2) * std::sin(eta));
}

// The outline of the ellipsoid seen along the vertical of the centre and the depth of its
// section below the tangent plane (dvals 7 to 12).
void outline(double a, double e2, double phi0, double* v)
{
    double x1, y1, z1;
    qo_curv_to_cart(&x1, &y1, &z1, a, e2, qo_phig_to_phi(e2, phi0), 0.0, 0.0);
    const double k = -v[kSinPhi0] * (x1 - v[kX0]) + v[kCosPhi0] * (z1 - v[kZ0]);
    const double phic = (phi0 >= 0.0 ? 1.0 : -1.0) * (QO_PI_2 - std::fabs(phi0));
    const double rhoc = geocentric_radius(a, e2, phic);
    const double gamma = std::fabs(phi0) + qo_phi_to_phig(e2, std::fabs(phic));
    const double cn = rhoc * std::sin(gamma);
    const double m = geocentric_radius(a, e2, phi0) * std::cos(std::fabs(phi0 - qo_phi_to_phig(e2, phi0)));
    double us = m, ue = m;
    if (!(phi0 == 0.0 || std::fabs(phi0) <= QO_EPS || is_pole(phi0))) {
        const double d = rhoc * std::sin(QO_PI_2 - gamma);
        ue = phi0 > 0.0 ? m + d : m - d;
        us = phi0 > 0.0 ? m - d : m + d;
    }
    v[kOutlineSouth] = k - cn;
    v[kDepthSlope] = (ue - us) / (2.0 * cn);
    v[kDepthSouth] = us;
    v[kOutlineCentre] = k;
    v[kCn] = cn;
    v[kOutlineE2] = 1.0 - cn * cn / (a * a);
}

// The geocentric point of the plane coordinates (e, n) raised by u along the vertical.
void frame_point(const double* dv, double e, double n, double u, double* p)
{
    p[0] = dv[kX0] - n * dv[kSinPhi0] + u * dv[kCosPhi0];
    p[1] = dv[kY0] + e;
    p[2] = dv[kZ0] + n * dv[kCosPhi0] + u * dv[kSinPhi0];
}

struct Geodetic {
    double phi, lam, h;
};

Geodetic to_geodetic(double a, double e2, const double* p)
{
    Geodetic g;
    qo_cart_to_curv(&g.phi, &g.lam, &g.h, a, e2, p[0], p[1], p[2]);
    return g;
}

bool same(const Geodetic& x, const Geodetic& y)
{
    return qo_eq(x.lam, y.lam) && qo_eq(x.phi, y.phi) && qo_eq(x.h, y.h);
}

// Halving search along the vertical for the surface point below (e, n); false when it fails.
bool search_surface(double a, double e2, const double* dv, double e, double n, Geodetic* out)
{
    double lower = -(dv[kDepthSouth] + (n - dv[kOutlineSouth]) * dv[kDepthSlope]);  // -D(N)
    double p[3];
    frame_point(dv, e, n, 0.0, p);
    Geodetic prev = to_geodetic(a, e2, p);
    double u = -prev.h, above = 0.0;
    for (int i = 0; i < kMaxSearch; ++i) {
        frame_point(dv, e, n, u, p);
        const Geodetic g = to_geodetic(a, e2, p);
        if (same(g, prev)) {
            *out = g;
            return true;
        }
        if (g.h > 0.0 && lower < u) {
            above = u;
            u += (lower - u) / 2.0;
        } else if (g.h < 0.0 && lower < u) {
            lower = u;
            u -= (u - above) / 2.0;
        } else if (lower > u) {
            return false;
        }
        prev = g;
    }
    return false;
}

}  // namespace

extern "C" {

static int qo_prj_local_constants(qo_constants* c, const qo_spheroid_ae* sph, const double* parm)
{
    const double a = sph->a, e2 = sph->e2, phi0 = parm[kPhi0];
    const bool sphere = qo_prj::is_sphere(e2);
    double v[kEllipsoidSize] = {};
    v[kCosPhi0] = std::cos(phi0);
    v[kSinPhi0] = std::sin(phi0);
    v[kCosAz] = std::cos(parm[kAzimuth]);
    v[kSinAz] = std::sin(parm[kAzimuth]);
    qo_curv_to_cart(&v[kX0], &v[kY0], &v[kZ0], a, e2, phi0, 0.0, 0.0);
    if (!sphere) outline(a, e2, phi0, v);
    return qo_prj::store_constants(c, v, sphere ? kSphereSize : kEllipsoidSize);
}

static int qo_prj_local_fwd(const qo_spheroid_ae* sph, const double* parm, int n, double* xy, const int* ivals,
                            const double* dvals)
{
    if (n <= 0) return 0;
    qo_prj::CallConstants k(qo_prj_local_constants, sph, parm, ivals, dvals);
    if (!k.ok()) return 0;
    const double* dv = k.dvals();
    const double scale = parm[kScale];
    for (int i = 0; i < n; ++i) {
        double* p = xy + 2 * i;
        double px, py, pz;
        qo_curv_to_cart(&px, &py, &pz, sph->a, sph->e2, p[1], qo_delta(p[0] - parm[kLon0]), 0.0);
        const double e = py - dv[kY0];
        const double north = -dv[kSinPhi0] * (px - dv[kX0]) + dv[kCosPhi0] * (pz - dv[kZ0]);
        p[0] = scale * (e * dv[kCosAz] - north * dv[kSinAz]);
        p[1] = scale * (e * dv[kSinAz] + north * dv[kCosAz]);
    }
    return n;
}

// Surface point of the plane coordinates (e, n), on the near side; false when there is none.
static bool local_surface(const qo_spheroid_ae* sph, const double* dv, double e, double n, Geodetic* g)
{
    const double a = sph->a, e2 = sph->e2;
    if (qo_prj::is_sphere(e2)) {
        const double r = qo_zabs(e, n);
        if (r > a) return false;
        double p[3];
        frame_point(dv, e, n, a * (std::cos(std::asin(r / a)) - 1.0), p);
        *g = to_geodetic(a, e2, p);
        return true;
    }
    const double dn = n - dv[kOutlineCentre];
    const double theta = std::atan2(dn, e);
    const double beta = std::atan2(std::sin(theta), std::cos(theta) * std::sqrt(1.0 - dv[kOutlineE2]));
    const double rim = std::hypot(a * std::cos(beta), dv[kCn] * std::sin(beta));
    const double rho = std::hypot(e, dn);
    if (rho > rim && rho - rim >= kOutlineSlack) return false;
    return search_surface(a, e2, dv, e, n, g);
}

static int qo_prj_local_inv(const qo_spheroid_ae* sph, const double* parm, int n, double* xy, const int* ivals,
                            const double* dvals)
{
    if (n <= 0) return 0;
    qo_prj::CallConstants k(qo_prj_local_constants, sph, parm, ivals, dvals);
    if (!k.ok()) return 0;
    const double* dv = k.dvals();
    const double scale = parm[kScale], lon0 = parm[kLon0];
    int done = 0;
    for (int i = 0; i < n; ++i) {
        double* p = xy + 2 * i;
        const double x = p[0] / scale, y = p[1] / scale;
        const double e = dv[kCosAz] * x + dv[kSinAz] * y;
        const double north = -dv[kSinAz] * x + dv[kCosAz] * y;
        const double r = qo_zabs(e, north);
        if (r <= (1.0 + r / 2.0) * QO_EPS) {
            p[0] = qo_delta(lon0);
            p[1] = parm[kPhi0];
            ++done;
            continue;
        }
        Geodetic g;
        if (!local_surface(sph, dv, e, north, &g)) {
            p[0] = qo_double_nan();
            p[1] = qo_double_nan();
            continue;
        }
        p[0] = qo_delta(g.lam + lon0);
        p[1] = g.phi;
        ++done;
    }
    return done;
}

static int qo_prj_local_valid(qo_parameter** parms, const char* name, qo_errext* err)
{
    static const qo_prj::SlotRule rules[] = {{kScale, "Scale_Factor", false},
                                             {kLon0, "Longitude_Of_Center", true},
                                             {kPhi0, "Latitude_Of_Center", true},
                                             {kAzimuth, "Azimuth", true}};
    return qo_prj::check_slots(parms, name, err, rules);
}

const qo_prj_vector qo_prj_local_vector = {
    43058, 0, "Local", qo_prj_local_fwd, qo_prj_local_inv, qo_prj_local_constants, qo_prj_local_valid,
    nullptr, nullptr,
};

}  // extern "C"
