// Double_Stereographic (code 43038): the oblique stereographic projection of the ellipsoid in its
// "double" form. The ellipsoid is mapped conformally onto the Gauss conformal sphere of radius
// R = sqrt(rho0 nu0) at the latitude of origin, which is then projected by the "Stereographic"
// record's spherical formulas. On a sphere it is plain "Stereographic".
// Formulas: EPSG Guidance Note 7-2, Oblique Stereographic (method 9809): R, n (here N), c and
// the conformal latitude chi' of the Gauss sphere, written with the isometric form
// tan(pi/4 + chi'/2) = c tan(pi/4 + chi/2)^N, chi the conformal latitude of phi (Snyder, "Map
// Projections: A Working Manual", USGS PP 1395 (1987), eq. (3-1)).
// Longitude differences beyond L = 2 pi / N - pi are squeezed so that N times them stays within
// [-pi, pi]; the inverse undoes the squeeze.
// Parameters: slot 0 False_Easting, 1 False_Northing (metres, applied by the drivers),
// 2 Central_Meridian (lambda0), 5 Scale_Factor (k0), 6 Latitude_Of_Origin (phi0); radians.
// Constants: sphere 3 doubles {2 a k0, sin phi0, cos phi0} (the "Stereographic" sphere layout);
// ellipsoid 25 doubles {2 R k0, sin chi0, cos chi0, R, chi0, N, c, [7..24] conformal block},
// whose first three are the "Stereographic" sphere layout on the Gauss sphere.
#include <cmath>

#include "crs/core/qo_deflist_rows.h"
#include "crs/math/qo_auxsphere.h"
#include "crs/math/qo_tolerance.h"
#include "crs/math/qo_trig.h"
#include "crs/projections/prj_common.h"

namespace {

constexpr int kSphereCount = 3;
constexpr int kEllipsoidCount = 25;
constexpr int kBlock = 7;
enum { kTwoRk0 = 0, kSinChi0, kCosChi0, kRadius, kChi0, kN, kC };

double iso_tan(double u)
{
    return qo_tan_pid4_plus_phid2(0, 0, u);
}

int qo_prj_double_stereographic_constants(qo_constants* c, const qo_spheroid_ae* sph, const double* parm)
{
    const double a = sph->a, e2 = sph->e2, k0 = parm[5], phi0 = parm[6];
    double d[kEllipsoidCount] = {};
    if (qo_prj::is_sphere(e2)) {
        d[0] = 2.0 * a * k0;
        d[1] = std::sin(phi0);
        d[2] = std::cos(phi0);
        return qo_prj::store_constants(c, d, kSphereCount);
    }
    const double e = std::sqrt(e2);
    qo_chi_conformal_constants(d + kBlock, 0, e2);
    double sinphi0, n, chi0, c0;
    if (qo_eq(phi0, QO_PI_2) || qo_eq(phi0, -QO_PI_2)) {
        // At a pole the Gauss sphere is the conformal sphere scaled: c is the limit of
        // T(chi0) / T(chi(phi0)) there, ((1 + e) / (1 - e))^(e/2) at the north pole and its
        // reciprocal at the south pole.
        sinphi0 = phi0 > 0.0 ? 1.0 : -1.0;
        n = 1.0;
        chi0 = phi0 > 0.0 ? QO_PI_2 : -QO_PI_2;
        c0 = std::pow((1.0 + e) / (1.0 - e), sinphi0 * e / 2.0);
        d[kSinChi0] = sinphi0;
        d[kCosChi0] = 0.0;
    } else {
        sinphi0 = std::sin(phi0);
        const double cosphi0 = std::cos(phi0);
        n = std::sqrt(1.0 + e2 * cosphi0 * cosphi0 * cosphi0 * cosphi0 / (1.0 - e2));  // n (EPSG 9809)
        chi0 = std::asin(sinphi0 / n);                                                     // chi0
        c0 = iso_tan(chi0) * std::pow(iso_tan(qo_phi_to_chi_wconst(d + kBlock, e2, phi0)), -n);  // c
        d[kSinChi0] = std::sin(chi0);
        d[kCosChi0] = std::cos(chi0);
    }
    const double radius = std::sqrt(1.0 - e2) * a / (1.0 - e2 * sinphi0 * sinphi0);  // R = sqrt(rho0 nu0)
    d[kTwoRk0] = 2.0 * radius * k0;
    d[kRadius] = radius;
    d[kChi0] = chi0;
    d[kN] = n;
    d[kC] = c0;
    return qo_prj::store_constants(c, d, kEllipsoidCount);
}

// Longitude limit beyond which differences are squeezed, computed in this order (N = 1 gives pi).
double squeeze_limit(double n)
{
    return QO_PI - 2.0 * (QO_PI - QO_PI / n);
}

// The parameters of "Stereographic" on the Gauss sphere: origin (0, chi0), scale k0.
void gauss_sphere_parms(const double* parm, const double* d, double* p)
{
    for (int i = 0; i < QO_PARM_COUNT; ++i)
        p[i] = 0.0;
    p[5] = parm[5];
    p[6] = d[kChi0];
}

int qo_prj_double_stereographic_fwd(const qo_spheroid_ae* sph, const double* parm, int n, double* xy,
                                    const int* ivals, const double* dvals)
{
    if (qo_prj::is_sphere(sph->e2)) return qo_prj_stereographic_vector.forward(sph, parm, n, xy, ivals, dvals);
    if (n <= 0) return 0;
    qo_prj::CallConstants k(qo_prj_double_stereographic_constants, sph, parm, ivals, dvals);
    if (!k.ok()) return 0;
    const double* d = k.dvals();
    const double e2 = sph->e2, lam0 = parm[2], bign = d[kN], c0 = d[kC], lim = squeeze_limit(bign);
    for (int i = 0; i < n; ++i) {
        double* q = xy + 2 * i;
        double dlam = qo_delta(q[0] - lam0);
        double chi;
        if (qo_eq(q[1], QO_PI_2)) {
            chi = QO_PI_2;
        } else {
            const double conformal = qo_phi_to_chi_wconst(d + kBlock, e2, q[1]);  // (3-1)
            chi = 2.0 * std::atan(c0 * std::pow(iso_tan(conformal), bign)) - QO_PI_2;
        }
        if (std::fabs(dlam) > lim) dlam = std::copysign((std::fabs(dlam) + lim) / 2.0, dlam);
        q[0] = bign * dlam;  // Lambda = n (lambda - lambda0)
        q[1] = chi;
    }
    const qo_spheroid_ae gauss{d[kRadius], 0.0};
    double p[QO_PARM_COUNT];
    gauss_sphere_parms(parm, d, p);
    return qo_prj_stereographic_vector.forward(&gauss, p, n, xy, k.ivals(), d);
}

int qo_prj_double_stereographic_inv(const qo_spheroid_ae* sph, const double* parm, int n, double* xy,
                                    const int* ivals, const double* dvals)
{
    if (qo_prj::is_sphere(sph->e2)) return qo_prj_stereographic_vector.inverse(sph, parm, n, xy, ivals, dvals);
    if (n <= 0) return 0;
    qo_prj::CallConstants k(qo_prj_double_stereographic_constants, sph, parm, ivals, dvals);
    if (!k.ok()) return 0;
    const double* d = k.dvals();
    const qo_spheroid_ae gauss{d[kRadius], 0.0};
    double p[QO_PARM_COUNT];
    gauss_sphere_parms(parm, d, p);
    qo_prj_stereographic_vector.inverse(&gauss, p, n, xy, k.ivals(), d);
    const double e2 = sph->e2, lam0 = parm[2], bign = d[kN], c0 = d[kC], lim = squeeze_limit(bign);
    for (int i = 0; i < n; ++i) {
        double* q = xy + 2 * i;
        double dlam = q[0] / bign;
        if (std::fabs(dlam) > lim) dlam = std::copysign(2.0 * std::fabs(dlam) - lim, dlam);
        const double chi = q[1];
        double phi;
        if (qo_eq(chi, QO_PI_2)) {
            phi = QO_PI_2;
        } else if (qo_eq(chi, -QO_PI_2)) {
            phi = -QO_PI_2;
        } else {
            const double conformal = 2.0 * std::atan(std::pow(iso_tan(chi) / c0, 1.0 / bign)) - QO_PI_2;
            phi = qo_chi_to_phi_wconst(d + kBlock, e2, conformal);  // (3-5)
        }
        q[0] = qo_delta(dlam + lam0);
        q[1] = phi;
    }
    return n;
}

int qo_prj_double_stereographic_valid(qo_parameter** parms, const char* name, qo_errext* err)
{
    static constexpr qo_prj::SlotRule kRules[] = {
        {5, "Scale_Factor", false}, {2, "Central_Meridian", true}, {6, "Latitude_Of_Origin", false}};
    return qo_prj::check_slots(parms, name, err, kRules);
}

}  // namespace

extern "C" const qo_prj_vector qo_prj_double_stereographic_vector = {
    43038, 0, "Double_Stereographic", qo_prj_double_stereographic_fwd, qo_prj_double_stereographic_inv,
    qo_prj_double_stereographic_constants, qo_prj_double_stereographic_valid, nullptr, nullptr};
