// Gnomonic projection: "Gnomonic_Ellipsoidal" (code 43065) and "Gnomonic" (code 43047).
//
// The central projection of the globe onto the plane that touches it at the centre point, so
// that great circles (on the ellipsoid: plane sections through its centre) become straight
// lines. On the sphere these are the formulas of Snyder, "Map Projections: A Working Manual",
// USGS Professional Paper 1395 (1987), pp. 164-168: cos c (5-3), k' = 1/cos c (22-3),
// x, y (22-4, 22-5), and the inverse (20-14, 20-15, 22-16). On the ellipsoid the point is
// projected from the centre of the ellipsoid onto the plane tangent at the centre point: its
// direction from the centre has the geocentric latitude psi, the plane lies at R' = a w(phi_c)
// from the centre along the normal of the centre point, and the foot of that normal is
// d = a e2 sin(phi_c) cos(phi_c) / w(phi_c) south of the point of contact (along the plane's
// north direction), which shifts y so that the contact point is the origin.
//
// Symbols: lam_c, phi_c centre point; psi geocentric latitude; theta angle between the point's
// direction and the normal at the centre; k = cos(theta); R', d as above (R' = a, d = 0 on a
// sphere).
//
// Parameters (slots of the parameter array):
//   0, 1  False_Easting, False_Northing   metres, applied by the drivers
//   10    Longitude_Of_Center             radians, required
//   11    Latitude_Of_Center              radians, required
//
// Constants: sphere n = 2 {cos phi_c, sin phi_c}; ellipsoid n = 4 {cos phi_c, sin phi_c, R', d}.
// "Gnomonic" runs "Gnomonic_Ellipsoidal" on the sphere of radius a for all four routines.
#include <cmath>

#include "crs/core/qo_unicode.h"
#include "crs/math/qo_ellipsoid.h"
#include "crs/math/qo_tolerance.h"
#include "crs/math/qo_trig.h"
#include "crs/core/qo_deflist_rows.h"
#include "crs/projections/prj_common.h"

namespace {

constexpr int kLonCenter = 10;
constexpr int kLatCenter = 11;

// The working values of one call, read from the constants.
struct Plane {
    double cos_c, sin_c;  // of the centre latitude
    double r;             // distance of the plane from the centre of the ellipsoid
    double d;             // north offset of the contact point from the normal's foot
};

Plane plane_of(const qo_spheroid_ae* sph, const double* dv)
{
    if (qo_prj::is_sphere(sph->e2)) return {dv[0], dv[1], sph->a, 0.0};
    return {dv[0], dv[1], dv[2], dv[3]};
}

int qo_prj_gnomonic_ellipsoidal_constants(qo_constants* c, const qo_spheroid_ae* sph, const double* parm)
{
    const double a = sph->a, e2 = sph->e2, phi_c = parm[kLatCenter];
    double v[4] = {std::cos(phi_c), std::sin(phi_c), 0.0, 0.0};
    if (qo_prj::is_sphere(e2)) return qo_prj::store_constants(c, v, 2);
    const double w = qo_w(e2, phi_c);
    v[2] = a * w;
    v[3] = a * e2 * v[1] * v[0] / w;
    return qo_prj::store_constants(c, v, 4);
}

int qo_prj_gnomonic_ellipsoidal_fwd(const qo_spheroid_ae* sph, const double* parm, int n, double* xy,
                                    const int* ivals, const double* dvals)
{
    if (n <= 0) return 0;
    qo_prj::CallConstants k(qo_prj_gnomonic_ellipsoidal_constants, sph, parm, ivals, dvals);
    if (!k.ok()) return 0;
    const Plane pl = plane_of(sph, k.dvals());
    const bool sphere = qo_prj::is_sphere(sph->e2);
    const double phi_c = parm[kLatCenter];
    int count = 0;
    for (int i = 0; i < n; ++i) {
        double* p = xy + 2 * i;
        const double dlam = qo_delta(p[0] - parm[kLonCenter]);
        const double psi = sphere ? p[1] : qo_phi_to_phig(sph->e2, p[1]);
        const double s1 = qo_sin((psi - phi_c) / 2), s2 = qo_sin(dlam / 2);
        const double h = s1 * s1 + qo_cos(psi) * s2 * s2 * pl.cos_c;
        const double cos_theta = qo_cos(2 * qo_asin(std::sqrt(h)));  // (5-3), haversine form
        if (!(cos_theta > qo_prj::kSphereE2)) {                        // on or beyond the horizon
            p[0] = p[1] = qo_double_nan();
            continue;
        }
        const double t = pl.r / cos_theta;                                                   // (22-3)
        p[0] = qo_cos(psi) * t * qo_sin(dlam);                                               // (22-4)
        p[1] = (pl.cos_c * qo_sin(psi) - pl.sin_c * qo_cos(psi) * qo_cos(dlam)) * t + pl.d;  // (22-5)
        ++count;
    }
    return count;
}

int qo_prj_gnomonic_ellipsoidal_inv(const qo_spheroid_ae* sph, const double* parm, int n, double* xy,
                                    const int* ivals, const double* dvals)
{
    if (n <= 0) return 0;
    qo_prj::CallConstants k(qo_prj_gnomonic_ellipsoidal_constants, sph, parm, ivals, dvals);
    if (!k.ok()) return 0;
    const Plane pl = plane_of(sph, k.dvals());
    const bool sphere = qo_prj::is_sphere(sph->e2);
    for (int i = 0; i < n; ++i) {
        double* p = xy + 2 * i;
        const double x = p[0], y = p[1] - pl.d;
        const double rho = std::sqrt(x * x + y * y);  // (20-18)
        double dlam = 0.0, psi = parm[kLatCenter];
        if (rho != 0.0 && !qo_zero(rho)) {
            const double theta = std::atan(rho / pl.r);  // (22-16)
            const double ct = std::cos(theta), st = std::sqrt(1.0 - ct * ct);
            psi = qo_asin(ct * pl.sin_c + y * st * pl.cos_c / rho);            // (20-14)
            dlam = std::atan2(x * st, pl.cos_c * rho * ct - st * y * pl.sin_c);  // (20-15)
        }
        p[0] = qo_delta(dlam + parm[kLonCenter]);
        p[1] = sphere ? psi : qo_phig_to_phi(sph->e2, psi);
    }
    return n;
}

int qo_prj_gnomonic_ellipsoidal_valid(qo_parameter** parms, const char* name, qo_errext* err)
{
    static const qo_prj::SlotRule rules[] = {{kLonCenter, "Longitude_Of_Center", true},
                                             {kLatCenter, "Latitude_Of_Center", true}};
    return qo_prj::check_slots(parms, name, err, rules);
}

// "Gnomonic": the same routines on the sphere of radius a.
int qo_prj_gnomonic_constants(qo_constants* c, const qo_spheroid_ae* sph, const double* parm)
{
    const qo_spheroid_ae sphere{sph->a, 0.0};
    return qo_prj_gnomonic_ellipsoidal_vector.constfunc(c, &sphere, parm);
}

int qo_prj_gnomonic_fwd(const qo_spheroid_ae* sph, const double* parm, int n, double* xy, const int* ivals,
                        const double* dvals)
{
    const qo_spheroid_ae sphere{sph->a, 0.0};
    return qo_prj_gnomonic_ellipsoidal_vector.forward(&sphere, parm, n, xy, ivals, dvals);
}

int qo_prj_gnomonic_inv(const qo_spheroid_ae* sph, const double* parm, int n, double* xy, const int* ivals,
                        const double* dvals)
{
    const qo_spheroid_ae sphere{sph->a, 0.0};
    return qo_prj_gnomonic_ellipsoidal_vector.inverse(&sphere, parm, n, xy, ivals, dvals);
}

int qo_prj_gnomonic_valid(qo_parameter** parms, const char* name, qo_errext* err)
{
    return qo_prj_gnomonic_ellipsoidal_vector.validfunc(parms, name, err);
}

}  // namespace

extern "C" {
const qo_prj_vector qo_prj_gnomonic_ellipsoidal_vector = {
    43065,
    0,
    "Gnomonic_Ellipsoidal",
    qo_prj_gnomonic_ellipsoidal_fwd,
    qo_prj_gnomonic_ellipsoidal_inv,
    qo_prj_gnomonic_ellipsoidal_constants,
    qo_prj_gnomonic_ellipsoidal_valid,
    nullptr,
    nullptr};

const qo_prj_vector qo_prj_gnomonic_vector = {
    43047,         0, "Gnomonic", qo_prj_gnomonic_fwd, qo_prj_gnomonic_inv, qo_prj_gnomonic_constants,
    qo_prj_gnomonic_valid, nullptr, nullptr};
}
