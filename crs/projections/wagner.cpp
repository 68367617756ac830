// Wagner_IV (code 43074), Wagner_V (code 43075) and Wagner_VII (code 43076): world projections of
// K. Wagner (1932, 1941). IV is pseudocylindrical equal-area with elliptical meridians, V a
// Mollweide-type pseudocylindrical, VII an equal-area projection with curved parallels made from
// the Hammer construction on a 65-degree cap, stretched.
// Sources: Snyder, "Flattening the Earth" (1993), on Wagner's derivations of IV and VII;
// the Mollweide-type equation 2*theta + sin 2*theta = Cp*sin(phi) and its solution as in Snyder,
// "Map Projections: A Working Manual", USGS PP 1395 (1987), eqs. (31-1) to (31-6); the oblique
// aspect by rotating the sphere as in Snyder PP 1395, ch. 5 "Transformation of map graticules".
// IV and VII work on the ellipsoid through the authalic latitude beta on the authalic sphere R, with
// x scaled by k and y by 1/k so that the parallel of origin keeps its true length; a latitude of
// origin phi0 other than 0 rotates the globe so that (lambda0, phi0) becomes the map's centre.
// V always works on the sphere of radius a.
// Parameters: slot 0 False_Easting, 1 False_Northing (metres, applied by the drivers),
// 2 Central_Meridian (lambda0), 6 Latitude_Of_Origin (phi0, IV and VII), radians.
// Constants of IV and VII: sphere 2 doubles {cos phi0, sin phi0}; ellipsoid 22 doubles:
// [0] R authalic radius, [1] cos beta0, [2] sin beta0, [3] k, [4..20] authalic-latitude block,
// [21] room the block may use, otherwise 0.
#include <cmath>

#include "crs/core/qo_deflist_rows.h"
#include "crs/core/qo_unicode.h"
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

constexpr double kCx4 = 0.8630951398862577, kCy4 = 1.5654814159993375, kCp4 = 2.960420506177634;
constexpr double kPoleTheta4 = 1.0471975511965979;  // pi/3
constexpr double kCx5 = 0.909772508796036, kCy5 = 1.6501447980520194, kCp5 = 3.0089552244534206;
constexpr double kLat5 = 0.8855017059025997;
constexpr double kCx7 = 2.6672334514633254, kCy7 = 1.241036383624926;
constexpr double kSin65 = 0.9063077870366499;

// Constants of IV and VII.
int oblique_constants(qo_constants* c, const qo_spheroid_ae* sph, const double* parm)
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
    d[3] = qo_eq(std::fabs(phi0), QO_PI_2) ? 1.0 : (std::cos(phi0) / qo_w(e2, phi0)) / d[1] * (a / d[0]);
    return qo_prj::store_constants(c, d, kEllipsoidCount);
}

// What IV and VII read per call: the aspect, the scales and the authalic block.
struct Frame {
    double e2;
    bool ellipsoid;
    bool rotate;  // oblique aspect
    int pole;     // +1 or -1 when the centre is a pole, else 0
    double c0, s0;
    double sx, sy;
    const double* block;
};

Frame make_frame(const qo_spheroid_ae* sph, const double* parm, const double* d, double cx, double cy)
{
    Frame f{};
    f.e2 = sph->e2;
    f.ellipsoid = !qo_prj::is_sphere(sph->e2);
    const double phi0 = parm[6];
    f.rotate = std::fabs(phi0) > QO_EPS;
    f.pole = qo_eq(phi0, QO_PI_2) ? 1 : qo_eq(phi0, -QO_PI_2) ? -1 : 0;
    if (f.ellipsoid) {
        f.c0 = d[1];
        f.s0 = d[2];
        f.sx = d[0] * d[3] * cx;
        f.sy = d[0] / d[3] * cy;
        f.block = d + kBlock;
    } else {
        f.c0 = d[0];
        f.s0 = d[1];
        f.sx = sph->a * cx;
        f.sy = sph->a * cy;
    }
    return f;
}

// (dlam, phi) of the globe, latitude already authalic on an ellipsoid, to the rotated globe
// whose origin is the centre of the map.
void rotate_forward(const Frame& f, double& lam, double& phi)
{
    const double cp = qo_cos(phi), sp = qo_sin(phi), cl = std::cos(lam);
    double x, z;
    if (f.pole == 1) {
        x = sp;
        z = -cp * cl;
    } else if (f.pole == -1) {
        x = -sp;
        z = cp * cl;
    } else {
        x = f.c0 * cp * cl + f.s0 * sp;
        z = -f.s0 * cp * cl + f.c0 * sp;
    }
    const double y = cp * std::sin(lam);
    lam = std::atan2(y, x);
    phi = std::atan2(z, qo_zabs(x, y));
}

// The rotation back; sp is the sine of phi as the inverse computed it.
void rotate_inverse(const Frame& f, double& lam, double& phi, double sp)
{
    const double cp = qo_cos(phi), cl = std::cos(lam);
    double x, z;
    if (f.pole == 1) {
        x = -sp;
        z = cp * cl;
    } else if (f.pole == -1) {
        x = sp;
        z = -cp * cl;
    } else {
        x = f.c0 * cp * cl - f.s0 * sp;
        z = f.s0 * cp * cl + f.c0 * sp;
    }
    const double y = cp * std::sin(lam);
    lam = std::atan2(y, x);
    phi = std::atan2(z, qo_zabs(x, y));
}

// Step 1 of the forward of IV and VII: relative longitude, authalic latitude, rotation.
void to_map_globe(const Frame& f, double lam0, const double* p, double& lam, double& phi)
{
    lam = qo_delta(p[0] - qo_delta(lam0));
    phi = f.ellipsoid ? qo_phi_to_beta_wconst(f.block, f.e2, p[1]) : p[1];
    if (f.rotate) rotate_forward(f, lam, phi);
}

// Last steps of the inverse of IV and VII: rotation back, geodetic latitude, longitude.
void from_map_globe(const Frame& f, double lam0, double lam, double phi, double sp, double* p)
{
    if (f.rotate) rotate_inverse(f, lam, phi, sp);
    if (f.ellipsoid) phi = qo_beta_to_phi_wconst(f.block, f.e2, phi);
    p[0] = qo_delta(lam + lam0);
    p[1] = phi;
}

// 2*theta + sin 2*theta = rhs by Newton's method from start: at most 50 steps, ending after
// a step of 2^-48 or less. (31-3)
double mollweide_theta(double rhs, double start)
{
    double theta = start;
    for (int step = 0; step < 50; ++step) {
        const double delta = (2.0 * theta + qo_sin(2.0 * theta) - rhs) / (2.0 * qo_cos(2.0 * theta) + 2.0);
        theta -= delta;
        if (delta == 0.0 || std::fabs(delta) <= QO_EPS) break;
    }
    return theta;
}

int qo_prj_wagner_iv_constants(qo_constants* c, const qo_spheroid_ae* sph, const double* parm)
{
    return oblique_constants(c, sph, parm);
}

int qo_prj_wagner_iv_fwd(const qo_spheroid_ae* sph, const double* parm, int n, double* xy, const int* ivals,
                         const double* dvals)
{
    if (n <= 0) return 0;
    qo_prj::CallConstants k(qo_prj_wagner_iv_constants, sph, parm, ivals, dvals);
    if (!k.ok()) return 0;
    const Frame f = make_frame(sph, parm, k.dvals(), kCx4, kCy4);
    for (int i = 0; i < n; ++i) {
        double* p = xy + 2 * i;
        double lam, phi;
        to_map_globe(f, parm[2], p, lam, phi);
        if (qo_eq(phi, 0.0)) {
            p[0] = f.sx * lam;
            p[1] = 0.0;
            continue;
        }
        const double theta = qo_eq(phi, QO_PI_2) ? kPoleTheta4 : mollweide_theta(kCp4 * qo_sin(phi), phi / 2.0);
        p[0] = f.sx * lam * qo_cos(theta);  // (31-1)
        p[1] = f.sy * qo_sin(theta);        // (31-2)
    }
    return n;
}

int qo_prj_wagner_iv_inv(const qo_spheroid_ae* sph, const double* parm, int n, double* xy, const int* ivals,
                         const double* dvals)
{
    if (n <= 0) return 0;
    qo_prj::CallConstants k(qo_prj_wagner_iv_constants, sph, parm, ivals, dvals);
    if (!k.ok()) return 0;
    const Frame f = make_frame(sph, parm, k.dvals(), kCx4, kCy4);
    const double s_pole = std::sin(kPoleTheta4);
    int done = 0;
    for (int i = 0; i < n; ++i) {
        double* p = xy + 2 * i;
        double s = p[1] / f.sy;
        if (!qo_prj::onto_pole_line(s, s_pole)) {  // beyond the map's pole line: no position
            p[0] = p[1] = qo_double_nan();
            continue;
        }
        const double theta = qo_asin(s);                                  // (31-4)
        double sp = (2.0 * theta + 2.0 * s * qo_cos(theta)) / kCp4;  // (31-5)
        if (std::fabs(sp) > 1.0) sp = std::copysign(1.0, sp);        // rounding at the pole line
        const double lam = p[0] / f.sx / qo_cos(theta);                    // (31-6)
        from_map_globe(f, parm[2], lam, qo_prj::asin_rounded(sp), sp, p);
        ++done;
    }
    return done;
}

int qo_prj_wagner_vii_constants(qo_constants* c, const qo_spheroid_ae* sph, const double* parm)
{
    return oblique_constants(c, sph, parm);
}

int qo_prj_wagner_vii_fwd(const qo_spheroid_ae* sph, const double* parm, int n, double* xy, const int* ivals,
                          const double* dvals)
{
    if (n <= 0) return 0;
    qo_prj::CallConstants k(qo_prj_wagner_vii_constants, sph, parm, ivals, dvals);
    if (!k.ok()) return 0;
    const Frame f = make_frame(sph, parm, k.dvals(), kCx7, kCy7);
    for (int i = 0; i < n; ++i) {
        double* p = xy + 2 * i;
        double lam, phi;
        to_map_globe(f, parm[2], p, lam, phi);
        const double s = qo_sin(phi) * kSin65;
        const double c = std::sqrt(1.0 - s * s);
        const double b = std::sqrt(2.0 / (c * qo_cos(lam / 3.0) + 1.0));
        p[0] = b * c * f.sx * qo_sin(lam / 3.0);
        p[1] = b * f.sy * s;
    }
    return n;
}

int qo_prj_wagner_vii_inv(const qo_spheroid_ae* sph, const double* parm, int n, double* xy, const int* ivals,
                          const double* dvals)
{
    if (n <= 0) return 0;
    qo_prj::CallConstants k(qo_prj_wagner_vii_constants, sph, parm, ivals, dvals);
    if (!k.ok()) return 0;
    const Frame f = make_frame(sph, parm, k.dvals(), kCx7, kCy7);
    for (int i = 0; i < n; ++i) {
        double* p = xy + 2 * i;
        const double u = p[0] / f.sx, v = p[1] / f.sy;
        const double d = std::sqrt(1.0 - (u * u + v * v) / 4.0);
        double sp = v * d / kSin65;
        qo_prj::onto_pole_line(sp, 1.0);  // the pole line, rounding of the northing included
        const double lam = 3.0 * std::atan2(u * d, 2.0 * d * d - 1.0);
        from_map_globe(f, parm[2], lam, qo_asin(sp), sp, p);
    }
    return n;
}

int qo_prj_wagner_v_fwd(const qo_spheroid_ae* sph, const double* parm, int n, double* xy, const int*,
                        const double*)
{
    if (n <= 0) return 0;
    const double a = sph->a, lam0 = parm[2];
    for (int i = 0; i < n; ++i) {
        double* p = xy + 2 * i;
        const double lam = qo_delta(p[0] - lam0), phi = p[1];
        const double theta = mollweide_theta(kCp5 * qo_sin(kLat5 * phi), 2.0 * phi / 3.0);
        p[0] = a * kCx5 * lam * qo_cos(theta);
        p[1] = a * kCy5 * qo_sin(theta);
    }
    return n;
}

int qo_prj_wagner_v_inv(const qo_spheroid_ae* sph, const double* parm, int n, double* xy, const int*,
                        const double*)
{
    if (n <= 0) return 0;
    const double a = sph->a, lam0 = parm[2];
    for (int i = 0; i < n; ++i) {
        double* p = xy + 2 * i;
        const double s = p[1] / a / kCy5;
        const double theta = qo_asin(s);
        const double phi = qo_asin((2.0 * theta + 2.0 * s * qo_cos(theta)) / kCp5) / kLat5;
        p[0] = qo_delta(p[0] / a / kCx5 / qo_cos(theta) + lam0);
        p[1] = phi;
    }
    return n;
}

int qo_prj_wagner_oblique_valid(qo_parameter** parms, const char* name, qo_errext* err)
{
    static constexpr qo_prj::SlotRule kRules[] = {{2, "Central_Meridian", true}, {6, "Latitude_Of_Origin", false}};
    return qo_prj::check_slots(parms, name, err, kRules);
}

int qo_prj_wagner_v_valid(qo_parameter** parms, const char* name, qo_errext* err)
{
    static constexpr qo_prj::SlotRule kRules[] = {{2, "Central_Meridian", true}};
    return qo_prj::check_slots(parms, name, err, kRules);
}

}  // namespace

extern "C" {
const qo_prj_vector qo_prj_wagner_iv_vector = {
    43074, 0, "Wagner_IV", qo_prj_wagner_iv_fwd, qo_prj_wagner_iv_inv, qo_prj_wagner_iv_constants,
    qo_prj_wagner_oblique_valid, nullptr, nullptr};
const qo_prj_vector qo_prj_wagner_v_vector = {
    43075, 0, "Wagner_V", qo_prj_wagner_v_fwd, qo_prj_wagner_v_inv, nullptr, qo_prj_wagner_v_valid, nullptr,
    nullptr};
const qo_prj_vector qo_prj_wagner_vii_vector = {
    43076, 0, "Wagner_VII", qo_prj_wagner_vii_fwd, qo_prj_wagner_vii_inv, qo_prj_wagner_vii_constants,
    qo_prj_wagner_oblique_valid, nullptr, nullptr};
}
