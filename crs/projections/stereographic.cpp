// Stereographic (code 43026), Stereographic_North_Pole (43050) and Stereographic_South_Pole
// (43051): the azimuthal conformal projection. "Stereographic" has its origin anywhere (scale
// factor k0 at the origin); the polar methods set their scale by a latitude of true scale.
// Formulas: Snyder, "Map Projections: A Working Manual", USGS PP 1395 (1987), ch. 21 (with the
// inverse equations of ch. 20): sphere eqs. (21-2) to (21-6), (20-14), (20-15), (21-15);
// ellipsoid through the conformal latitude chi (3-1): eqs. (21-24) to (21-39). The polar scale
// factor from the latitude of true scale is eq. (21-35), the same as EPSG Guidance Note 7-2,
// Polar Stereographic variant B (method 9829).
// Symbols: E = sqrt((1 + e)^(1+e) (1 - e)^(1-e)), m0 = cos phi0 / w(phi0), c = 2 a k0.
// Parameters: slot 0 False_Easting, 1 False_Northing (metres, applied by the drivers),
// 2 Central_Meridian (lambda0), 5 Scale_Factor (k0; "Stereographic" only),
// 6 Latitude_Of_Origin (phi0; "Stereographic" only), 3 Standard_Parallel_1 (phi_c; polar
// methods only); angles in radians.
// Constants of "Stereographic": sphere 3 doubles {c, sin phi0, cos phi0}; ellipsoid 25 doubles
// {c, e, m0, E, chi0, sin chi0, cos chi0, [7..24] conformal-latitude block}.
// Constants of the polar methods: sphere 1 double {c}; ellipsoid 20 {c, E, [2..19] block}.
#include <cmath>

#include "crs/core/qo_deflist_rows.h"
#include "crs/math/qo_auxsphere.h"
#include "crs/math/qo_complex.h"
#include "crs/math/qo_ellipsoid.h"
#include "crs/math/qo_tolerance.h"
#include "crs/math/qo_trig.h"
#include "crs/projections/prj_common.h"

namespace {

constexpr int kSphereCount = 3;
constexpr int kEllipsoidCount = 25;
constexpr int kBlock = 7;  // conformal block of "Stereographic" on an ellipsoid
constexpr int kPolarSphereCount = 1;
constexpr int kPolarEllipsoidCount = 20;
constexpr int kPolarBlock = 2;

enum class Aspect { Equatorial, North, South, Oblique };

// Chosen from the latitude of origin of the parameter array, not from the constants.
Aspect aspect_of(double phi0)
{
    if (qo_eq(phi0, 0.0)) return Aspect::Equatorial;
    if (qo_eq(phi0, QO_PI_2)) return Aspect::North;
    if (qo_eq(phi0, -QO_PI_2)) return Aspect::South;
    return Aspect::Oblique;
}

// E of (21-33): sqrt((1 + e)^(1+e) (1 - e)^(1-e)).
double e_factor(double e)
{
    return std::sqrt(std::pow(1.0 + e, 1.0 + e) * std::pow(1.0 - e, 1.0 - e));
}

// Polar radius (21-5), (21-33) of a (conformal) latitude, scaled by c / E; south mirrors north.
double polar_rho(bool north, double c_over_e, double chi)
{
    return c_over_e * (north ? qo_tan_pid4_minus_phid2(0, 1, chi) : qo_tan_pid4_plus_phid2(0, 1, chi));
}

void polar_xy(bool north, double rho, double dlam, double* p)
{
    p[0] = rho * std::sin(dlam);                                       // (21-5), (21-30)
    p[1] = north ? -rho * std::cos(dlam) : rho * std::cos(dlam);       // (21-6), (21-31)
}

// Latitude (conformal on an ellipsoid) and longitude difference of a polar point, rho > 0.
void polar_inverse(bool north, bool sphere, double rho, double c, double bigE, double x, double y, double* chi,
                   double* dlam)
{
    const double v = sphere ? std::asin(std::cos(2.0 * std::atan(rho / c)))  // (20-14), (21-15)
                            : QO_PI_2 - 2.0 * std::atan(rho * bigE / c);      // (21-39)
    *chi = north ? v : -v;
    *dlam = north ? std::atan2(x, -y) : std::atan2(x, y);                   // (20-16), (20-17)
}

int qo_prj_stereographic_constants(qo_constants* c, const qo_spheroid_ae* sph, const double* parm)
{
    const double a = sph->a, e2 = sph->e2, k0 = parm[5], phi0 = parm[6];
    double d[kEllipsoidCount] = {};
    d[0] = 2.0 * a * k0;
    if (qo_prj::is_sphere(e2)) {
        d[1] = std::sin(phi0);
        d[2] = std::cos(phi0);
        return qo_prj::store_constants(c, d, kSphereCount);
    }
    const double e = std::sqrt(e2);
    qo_chi_conformal_constants(d + kBlock, 0, e2);
    const double chi0 = qo_phi_to_chi_wconst(d + kBlock, e2, phi0);
    d[1] = e;
    d[2] = std::cos(phi0) / qo_w(e2, phi0);  // m0 (14-15)
    d[3] = e_factor(e);
    d[4] = chi0;
    d[5] = std::sin(chi0);
    d[6] = std::cos(chi0);
    return qo_prj::store_constants(c, d, kEllipsoidCount);
}

// One point forward on the sphere (chi = phi) or, with the ellipsoid's m0, cos chi0 and sin chi0,
// on the conformal sphere; d holds the constants of the matching layout.
void stereo_fwd_point(Aspect asp, bool sphere, const double* d, double chi, double dlam, double* p)
{
    const double c = d[0];
    const double sc = std::sin(chi), cc = std::cos(chi), cl = std::cos(dlam), sl = std::sin(dlam);
    switch (asp) {
    case Aspect::Equatorial: {
        const double A = c / (1.0 + cc * cl);  // (21-4) with phi1 = 0, (21-29)
        p[0] = A * cc * sl;
        p[1] = A * sc;
        return;
    }
    case Aspect::North:
    case Aspect::South: {
        const bool north = asp == Aspect::North;
        polar_xy(north, polar_rho(north, sphere ? c : c / d[3], chi), dlam, p);
        return;
    }
    case Aspect::Oblique: {
        const double s0 = sphere ? d[1] : d[5], c0 = sphere ? d[2] : d[6];
        const double scale = sphere ? c : c * d[2] / c0;                 // (21-26): 2 a k0 m0 / cos chi0
        const double A = scale / (1.0 + s0 * sc + c0 * cc * cl);         // (21-4), (21-26)
        p[0] = A * cc * sl;                                              // (21-2), (21-24)
        p[1] = A * (c0 * sc - s0 * cc * cl);                             // (21-3), (21-25)
        return;
    }
    }
}

int qo_prj_stereographic_fwd(const qo_spheroid_ae* sph, const double* parm, int n, double* xy, const int* ivals,
                             const double* dvals)
{
    if (n <= 0) return 0;
    qo_prj::CallConstants k(qo_prj_stereographic_constants, sph, parm, ivals, dvals);
    if (!k.ok()) return 0;
    const double e2 = sph->e2, lam0 = parm[2];
    const bool sphere = qo_prj::is_sphere(e2);
    const Aspect asp = aspect_of(parm[6]);
    const double* d = k.dvals();
    for (int i = 0; i < n; ++i) {
        double* p = xy + 2 * i;
        const double dlam = qo_delta(p[0] - lam0);
        const double chi = sphere ? p[1] : qo_phi_to_chi_wconst(d + kBlock, e2, p[1]);  // (3-1)
        stereo_fwd_point(asp, sphere, d, chi, dlam, p);
    }
    return n;
}

// Latitude (conformal on an ellipsoid) and longitude difference of a point off the origin.
void stereo_inv_point(Aspect asp, bool sphere, const double* d, double x, double y, double rho, double* chi,
                      double* dlam)
{
    const double c = d[0];
    if (asp == Aspect::North || asp == Aspect::South) {
        polar_inverse(asp == Aspect::North, sphere, rho, c, sphere ? 1.0 : d[3], x, y, chi, dlam);
        return;
    }
    const double s0 = asp == Aspect::Equatorial ? 0.0 : (sphere ? d[1] : d[5]);
    const double c0 = asp == Aspect::Equatorial ? 1.0 : (sphere ? d[2] : d[6]);
    double g;  // angular distance from the origin on the (conformal) sphere
    if (sphere || asp == Aspect::Equatorial)
        g = 2.0 * std::atan(rho / c);  // (21-15)
    else
        g = 2.0 * std::atan(rho * c0 / (c * d[2]));  // (21-37)
    const double sg = std::sin(g), cg = std::cos(g);
    *chi = qo_prj::asin_rounded(cg * s0 + y * sg * c0 / rho);        // (20-14), (21-38)
    *dlam = std::atan2(x * sg, rho * c0 * cg - y * s0 * sg);         // (20-15), (21-36)
}

int qo_prj_stereographic_inv(const qo_spheroid_ae* sph, const double* parm, int n, double* xy, const int* ivals,
                             const double* dvals)
{
    if (n <= 0) return 0;
    qo_prj::CallConstants k(qo_prj_stereographic_constants, sph, parm, ivals, dvals);
    if (!k.ok()) return 0;
    const double e2 = sph->e2, lam0 = parm[2], phi0 = parm[6];
    const bool sphere = qo_prj::is_sphere(e2);
    const Aspect asp = aspect_of(phi0);
    const double* d = k.dvals();
    for (int i = 0; i < n; ++i) {
        double* p = xy + 2 * i;
        const double rho = qo_zabs(p[0], p[1]);  // (20-18)
        if (qo_eq(rho, 0.0)) {
            p[0] = qo_delta(lam0);
            p[1] = phi0;
            continue;
        }
        double chi, dlam;
        stereo_inv_point(asp, sphere, d, p[0], p[1], rho, &chi, &dlam);
        p[0] = qo_delta(lam0 + dlam);
        p[1] = sphere ? chi : qo_chi_to_phi_wconst(d + kBlock, e2, chi);  // (3-5)
    }
    return n;
}

int qo_prj_stereographic_valid(qo_parameter** parms, const char* name, qo_errext* err)
{
    static constexpr qo_prj::SlotRule kRules[] = {
        {5, "Scale_Factor", false}, {2, "Central_Meridian", true}, {6, "Latitude_Of_Origin", false}};
    return qo_prj::check_slots(parms, name, err, kRules);
}

// --- The polar methods -------------------------------------------------------------------

// Scale factor at the pole that makes the scale true on the latitude phi_c (21-35).
double polar_k0(bool north, double e2, double phic)
{
    const double s = std::sin(phic);
    if (qo_prj::is_sphere(e2)) return north ? (1.0 + s) / 2.0 : (1.0 - s) / 2.0;
    const double e = std::sqrt(e2);
    const double ratio = north ? (1.0 - e * s) / (1.0 + e * s) : (1.0 + e * s) / (1.0 - e * s);
    const double half = north ? (1.0 + s) / 2.0 : (1.0 - s) / 2.0;
    return e_factor(e) * half * std::sqrt(std::pow(ratio, e) / (1.0 - e2 * s * s));
}

int polar_constants(bool north, qo_constants* c, const qo_spheroid_ae* sph, const double* parm)
{
    const double a = sph->a, e2 = sph->e2;
    double d[kPolarEllipsoidCount] = {};
    d[0] = 2.0 * a * polar_k0(north, e2, parm[3]);
    if (qo_prj::is_sphere(e2)) return qo_prj::store_constants(c, d, kPolarSphereCount);
    d[1] = e_factor(std::sqrt(e2));
    qo_chi_conformal_constants(d + kPolarBlock, 0, e2);
    return qo_prj::store_constants(c, d, kPolarEllipsoidCount);
}

int qo_prj_stereographic_np_constants(qo_constants* c, const qo_spheroid_ae* sph, const double* parm)
{
    return polar_constants(true, c, sph, parm);
}

int qo_prj_stereographic_sp_constants(qo_constants* c, const qo_spheroid_ae* sph, const double* parm)
{
    return polar_constants(false, c, sph, parm);
}

int polar_fwd(bool north, const qo_spheroid_ae* sph, const double* parm, int n, double* xy, const int* ivals,
              const double* dvals)
{
    if (n <= 0) return 0;
    qo_prj::CallConstants k(north ? qo_prj_stereographic_np_constants : qo_prj_stereographic_sp_constants, sph,
                            parm, ivals, dvals);
    if (!k.ok()) return 0;
    const double e2 = sph->e2, lam0 = parm[2];
    const bool sphere = qo_prj::is_sphere(e2);
    const double* d = k.dvals();
    const double c_over_e = sphere ? d[0] : d[0] / d[1];
    for (int i = 0; i < n; ++i) {
        double* p = xy + 2 * i;
        const double dlam = qo_delta(p[0] - lam0);
        const double chi = sphere ? p[1] : qo_phi_to_chi_wconst(d + kPolarBlock, e2, p[1]);
        polar_xy(north, polar_rho(north, c_over_e, chi), dlam, p);
    }
    return n;
}

int polar_inv(bool north, const qo_spheroid_ae* sph, const double* parm, int n, double* xy, const int* ivals,
              const double* dvals)
{
    if (n <= 0) return 0;
    qo_prj::CallConstants k(north ? qo_prj_stereographic_np_constants : qo_prj_stereographic_sp_constants, sph,
                            parm, ivals, dvals);
    if (!k.ok()) return 0;
    const double e2 = sph->e2, lam0 = parm[2];
    const bool sphere = qo_prj::is_sphere(e2);
    const double* d = k.dvals();
    for (int i = 0; i < n; ++i) {
        double* p = xy + 2 * i;
        const double rho = qo_zabs(p[0], p[1]);
        if (qo_eq(rho, 0.0)) {
            p[0] = qo_delta(lam0);
            p[1] = north ? QO_PI_2 : -QO_PI_2;
            continue;
        }
        double chi, dlam;
        polar_inverse(north, sphere, rho, d[0], sphere ? 1.0 : d[1], p[0], p[1], &chi, &dlam);
        p[0] = qo_delta(lam0 + dlam);
        p[1] = sphere ? chi : qo_chi_to_phi_wconst(d + kPolarBlock, e2, chi);  // (3-5), odd in chi
    }
    return n;
}

int qo_prj_stereographic_np_fwd(const qo_spheroid_ae* sph, const double* parm, int n, double* xy,
                                const int* ivals, const double* dvals)
{
    return polar_fwd(true, sph, parm, n, xy, ivals, dvals);
}

int qo_prj_stereographic_np_inv(const qo_spheroid_ae* sph, const double* parm, int n, double* xy,
                                const int* ivals, const double* dvals)
{
    return polar_inv(true, sph, parm, n, xy, ivals, dvals);
}

int qo_prj_stereographic_sp_fwd(const qo_spheroid_ae* sph, const double* parm, int n, double* xy,
                                const int* ivals, const double* dvals)
{
    return polar_fwd(false, sph, parm, n, xy, ivals, dvals);
}

int qo_prj_stereographic_sp_inv(const qo_spheroid_ae* sph, const double* parm, int n, double* xy,
                                const int* ivals, const double* dvals)
{
    return polar_inv(false, sph, parm, n, xy, ivals, dvals);
}

int polar_valid(qo_parameter** parms, const char* name, qo_errext* err)
{
    static constexpr qo_prj::SlotRule kRules[] = {{2, "Central_Meridian", true}, {3, "Standard_Parallel_1", true}};
    return qo_prj::check_slots(parms, name, err, kRules);
}

int qo_prj_stereographic_np_valid(qo_parameter** parms, const char* name, qo_errext* err)
{
    return polar_valid(parms, name, err);
}

int qo_prj_stereographic_sp_valid(qo_parameter** parms, const char* name, qo_errext* err)
{
    return polar_valid(parms, name, err);
}

}  // namespace

extern "C" {

const qo_prj_vector qo_prj_stereographic_vector = {
    43026, 0, "Stereographic", qo_prj_stereographic_fwd, qo_prj_stereographic_inv, qo_prj_stereographic_constants,
    qo_prj_stereographic_valid, nullptr, nullptr};

const qo_prj_vector qo_prj_stereographic_north_pole_vector = {
    43050, 0, "Stereographic_North_Pole", qo_prj_stereographic_np_fwd, qo_prj_stereographic_np_inv,
    qo_prj_stereographic_np_constants, qo_prj_stereographic_np_valid, nullptr, nullptr};

const qo_prj_vector qo_prj_stereographic_south_pole_vector = {
    43051, 0, "Stereographic_South_Pole", qo_prj_stereographic_sp_fwd, qo_prj_stereographic_sp_inv,
    qo_prj_stereographic_sp_constants, qo_prj_stereographic_sp_valid, nullptr, nullptr};

}  // extern "C"
