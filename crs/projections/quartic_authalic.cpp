// Quartic_Authalic (code 43022) and Quartic_Authalic_Ellipsoidal (code 43072): the equal-area
// pseudocylindrical projection of McBryde and Thomas (1949) with x = R*dlam*cos(phi)/cos(phi/2)
// and y = 2R*sin(phi/2).
// Formulas: Snyder and Voxland, "An Album of Map Projections", USGS PP 1453 (1989), Quartic
// Authalic (the polar case of the Hammer construction: x = R*k*cos(phi)*dlam, y = R*k*sin(phi),
// k = sqrt(2/(1 + cos phi)) = 1/cos(phi/2)); oblique aspect by rotating the sphere as in Snyder,
// "Map Projections: A Working Manual", USGS PP 1395 (1987), ch. 5.
// Quartic_Authalic works on the sphere of radius a. Quartic_Authalic_Ellipsoidal works on the
// authalic sphere through the authalic latitude, rotated so that (lambda0, phi0) is the centre,
// with x scaled by D and y by 1/D so that the central parallel keeps its true length.
// Parameters: slot 0 False_Easting, 1 False_Northing (metres, applied by the drivers),
// 2 Central_Meridian (lambda0), 6 Latitude_Of_Origin (phi0, ellipsoidal record), radians.
// Constants of the ellipsoidal record: sphere 2 doubles {cos phi0, sin phi0}; ellipsoid 22:
// [0] R authalic radius, [1] cos beta0, [2] sin beta0, [3] D, [4..20] authalic-latitude block,
// [21] room the block may use, otherwise 0.
#include <algorithm>
#include <cmath>

#include "crs/core/qo_deflist_rows.h"
#include "crs/math/qo_auxsphere.h"
#include "crs/math/qo_complex.h"
#include "crs/math/qo_ellipsoid.h"
#include "crs/math/qo_tolerance.h"
#include "crs/math/qo_trig.h"
#include "crs/projections/prj_common.h"

namespace {

constexpr int kSphereCount = 2;
constexpr int kEllipsoidCount = 22;
constexpr int kBlock = 4;

// ---- Normal aspect on the sphere of radius a ---------------------------------------------

int qo_prj_quartic_authalic_fwd(const qo_spheroid_ae* sph, const double* parm, int n, double* xy, const int*,
                                const double*)
{
    if (n <= 0) return 0;
    const double a = sph->a;
    for (int i = 0; i < n; ++i) {
        double* p = xy + 2 * i;
        const double dlam = qo_delta(p[0] - parm[2]), phi = p[1];
        p[0] = a * dlam * std::cos(phi) / std::cos(phi / 2.0);
        p[1] = 2.0 * a * std::sin(phi / 2.0);
    }
    return n;
}

int qo_prj_quartic_authalic_inv(const qo_spheroid_ae* sph, const double* parm, int n, double* xy, const int*,
                                const double*)
{
    if (n <= 0) return 0;
    const double a = sph->a;
    for (int i = 0; i < n; ++i) {
        double* p = xy + 2 * i;
        const double phi = 2.0 * std::asin(std::clamp(p[1] / (2.0 * a), -1.0, 1.0));
        const double dlam =
            qo_eq(std::fabs(phi), QO_PI_2) ? 0.0 : (p[0] / a) * std::cos(phi / 2.0) / std::cos(phi);
        p[0] = qo_delta(dlam + parm[2]);
        p[1] = phi;
    }
    return n;
}

// ---- Ellipsoidal record ------------------------------------------------------------------

int qo_prj_quartic_authalic_ellipsoidal_constants(qo_constants* c, const qo_spheroid_ae* sph, const double* parm)
{
    const double a = sph->a, e2 = sph->e2, phi0 = parm[6];
    if (qo_prj::is_sphere(e2)) {
        const double d[kSphereCount] = {qo_cos(phi0), qo_sin(phi0)};
        return qo_prj::store_constants(c, d, kSphereCount);
    }
    double d[kEllipsoidCount] = {};
    qo_beta_authalic_constants(d + kBlock, 0, e2);
    const double beta0 = qo_phi_to_beta_wconst(d + kBlock, e2, phi0);
    d[0] = qo_auth_r(a, e2);
    d[1] = qo_cos(beta0);
    d[2] = qo_sin(beta0);
    // Scale correction: the parallel of origin keeps its length on the authalic sphere.
    d[3] = qo_eq(std::fabs(phi0), QO_PI_2) ? 1.0 : (qo_cos(phi0) / qo_w(e2, phi0)) / d[1] * (a / d[0]);
    return qo_prj::store_constants(c, d, kEllipsoidCount);
}

// What a call reads: the aspect, the radius and scale, and the authalic block.
struct Frame {
    double e2;
    bool ellipsoid;
    bool rotate;
    int pole;  // +1, -1 at a pole, else 0
    double c0, s0;
    double r, scale;  // radius and the x scale correction (1 on a sphere)
    const double* block;
};

Frame make_frame(const qo_spheroid_ae* sph, const double* parm, const double* d)
{
    Frame f{};
    f.e2 = sph->e2;
    f.ellipsoid = !qo_prj::is_sphere(sph->e2);
    const double phi0 = parm[6];
    f.rotate = std::fabs(phi0) > QO_EPS;
    f.pole = qo_eq(phi0, QO_PI_2) ? 1 : qo_eq(phi0, -QO_PI_2) ? -1 : 0;
    if (f.ellipsoid) {
        f.r = d[0];
        f.c0 = d[1];
        f.s0 = d[2];
        f.scale = d[3];
        f.block = d + kBlock;
    } else {
        f.r = sph->a;
        f.c0 = d[0];
        f.s0 = d[1];
        f.scale = 1.0;
    }
    return f;
}

int qo_prj_quartic_authalic_ellipsoidal_fwd(const qo_spheroid_ae* sph, const double* parm, int n, double* xy,
                                            const int* ivals, const double* dvals)
{
    if (n <= 0) return 0;
    qo_prj::CallConstants k(qo_prj_quartic_authalic_ellipsoidal_constants, sph, parm, ivals, dvals);
    if (!k.ok()) return 0;
    const Frame f = make_frame(sph, parm, k.dvals());
    for (int i = 0; i < n; ++i) {
        double* p = xy + 2 * i;
        double dlam = qo_delta(p[0] - parm[2]);
        double beta = f.ellipsoid ? qo_phi_to_beta_wconst(f.block, f.e2, p[1]) : p[1];
        if (f.rotate) {
            const double cb = std::cos(beta), sb = std::sin(beta), cl = std::cos(dlam);
            const double pp = cb * std::sin(dlam);
            double q, r;
            if (f.pole == 1) {
                q = sb;
                r = -cb * cl;
            } else if (f.pole == -1) {
                q = -sb;
                r = cb * cl;
            } else {
                q = f.c0 * cb * cl + f.s0 * sb;
                r = f.c0 * sb - f.s0 * cb * cl;
            }
            dlam = std::atan2(pp, q);
            beta = std::atan2(r, qo_zabs(q, pp));
        }
        const double kk = std::sqrt(2.0 / (1.0 + std::cos(beta)));
        p[0] = f.r * f.scale * kk * std::cos(beta) * dlam;
        p[1] = f.r / f.scale * kk * std::sin(beta);
    }
    return n;
}

int qo_prj_quartic_authalic_ellipsoidal_inv(const qo_spheroid_ae* sph, const double* parm, int n, double* xy,
                                            const int* ivals, const double* dvals)
{
    if (n <= 0) return 0;
    qo_prj::CallConstants k(qo_prj_quartic_authalic_ellipsoidal_constants, sph, parm, ivals, dvals);
    if (!k.ok()) return 0;
    const Frame f = make_frame(sph, parm, k.dvals());
    for (int i = 0; i < n; ++i) {
        double* p = xy + 2 * i;
        double beta = 2.0 * std::asin(std::clamp(p[1] * f.scale / (2.0 * f.r), -1.0, 1.0));
        const double cb = std::cos(beta);
        double dlam = (cb == 0.0 || std::fabs(cb) <= QO_EPS) ? 0.0 : std::cos(beta / 2.0) / cb * p[0] / (f.r * f.scale);
        if (f.rotate) {
            const double sb = std::sin(beta), cl = std::cos(dlam);
            const double pp = cb * std::sin(dlam);
            double q, r;
            if (f.pole == 1) {
                q = -sb;
                r = cb * cl;
            } else if (f.pole == -1) {
                q = sb;
                r = -cb * cl;
            } else {
                q = f.c0 * cb * cl - f.s0 * sb;
                r = f.s0 * cb * cl + f.c0 * sb;
            }
            dlam = std::atan2(pp, q);
            beta = std::atan2(r, qo_zabs(q, pp));
        }
        p[0] = qo_delta(dlam + parm[2]);
        p[1] = f.ellipsoid ? qo_beta_to_phi_wconst(f.block, f.e2, beta) : beta;
    }
    return n;
}

int qo_prj_quartic_authalic_valid(qo_parameter** parms, const char* name, qo_errext* err)
{
    static constexpr qo_prj::SlotRule kRules[] = {{2, "Central_Meridian", true}};
    return qo_prj::check_slots(parms, name, err, kRules);
}

int qo_prj_quartic_authalic_ellipsoidal_valid(qo_parameter** parms, const char* name, qo_errext* err)
{
    static constexpr qo_prj::SlotRule kRules[] = {{2, "Central_Meridian", true}, {6, "Latitude_Of_Origin", false}};
    return qo_prj::check_slots(parms, name, err, kRules);
}

}  // namespace

extern "C" {
const qo_prj_vector qo_prj_quartic_authalic_vector = {
    43022, 0, "Quartic_Authalic", qo_prj_quartic_authalic_fwd, qo_prj_quartic_authalic_inv, nullptr,
    qo_prj_quartic_authalic_valid, nullptr, nullptr};
const qo_prj_vector qo_prj_quartic_authalic_ellipsoidal_vector = {
    43072, 0, "Quartic_Authalic_Ellipsoidal", qo_prj_quartic_authalic_ellipsoidal_fwd,
    qo_prj_quartic_authalic_ellipsoidal_inv, qo_prj_quartic_authalic_ellipsoidal_constants,
    qo_prj_quartic_authalic_ellipsoidal_valid, nullptr, nullptr};
}
