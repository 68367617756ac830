// Equidistant_Cylindrical_Ellipsoidal (code 43061): the equirectangular projection on the
// ellipsoid: x proportional to the longitude with true scale on the parallels +-phi1, y the
// meridian distance from the equator; on a sphere the plain equirectangular form.
// Formulas: IOGP Publication 373-7-2 (Geomatics Guidance Note 7-2), "Equidistant Cylindrical"
// (EPSG method 1028): E = nu1 cos(phi1) dlam, N = M(phi), with the meridian distance written
// as Rr mu(phi) (rectifying radius and latitude); inverse by the rectifying latitude.
// Parameters: False_Easting (slot 0, m), False_Northing (1, m), Central_Meridian (2, rad),
// Standard_Parallel_1 (3, rad).
#include <cmath>

#include "crs/core/qo_deflist_rows.h"
#include "crs/math/qo_auxsphere.h"
#include "crs/math/qo_ellipsoid.h"
#include "crs/math/qo_tolerance.h"
#include "crs/projections/prj_common.h"

namespace {

// Layouts: sphere {X}; ellipsoid {X, W, Rr, rectifying block (17 doubles and the spare one)},
// X = a cos(phi1) and W = w(phi1) (a and 1 on the equator).
enum { kX, kW, kRr, kBlock, kEllipsoidCount = 21 };

int qo_prj_equidistant_cylindrical_ellipsoidal_valid(qo_parameter** parms, const char* name, qo_errext* err)
{
    static constexpr qo_prj::SlotRule rules[] = {{2, "Central_Meridian", true}, {3, "Standard_Parallel_1", true}};
    return qo_prj::check_slots(parms, name, err, rules);
}

int qo_prj_equidistant_cylindrical_ellipsoidal_constants(qo_constants* c, const qo_spheroid_ae* sph,
                                                         const double* parm)
{
    const double phi1 = parm[3];
    const bool equator = qo_zero(phi1);
    double d[kEllipsoidCount] = {};
    d[kX] = equator ? sph->a : sph->a * std::cos(phi1);
    if (qo_prj::is_sphere(sph->e2)) return qo_prj::store_constants(c, d, 1);
    d[kW] = equator ? 1.0 : qo_w(sph->e2, phi1);
    d[kRr] = qo_rect_r(sph->a, sph->e2);
    qo_mu_rectifying_constants(d + kBlock, 0, sph->e2);
    return qo_prj::store_constants(c, d, kEllipsoidCount);
}

int qo_prj_equidistant_cylindrical_ellipsoidal_fwd(const qo_spheroid_ae* sph, const double* parm, int n,
                                                   double* xy, const int* ivals, const double* dvals)
{
    if (n <= 0) return 0;
    qo_prj::CallConstants k(qo_prj_equidistant_cylindrical_ellipsoidal_constants, sph, parm, ivals, dvals);
    if (!k.ok()) return 0;
    const double* d = k.dvals();
    const bool sphere = qo_prj::is_sphere(sph->e2);
    for (int i = 0; i < n; ++i) {
        double* p = xy + 2 * i;
        const double lam = qo_delta(p[0] - parm[2]);
        if (sphere) {
            p[0] = d[kX] * lam;
            p[1] = sph->a * p[1];
        } else {
            p[0] = d[kX] * lam / d[kW];                                       // E = nu1 cos(phi1) dlam
            p[1] = d[kRr] * qo_phi_to_mu_wconst(d + kBlock, sph->e2, p[1]);  // N = M(phi)
        }
    }
    return n;
}

int qo_prj_equidistant_cylindrical_ellipsoidal_inv(const qo_spheroid_ae* sph, const double* parm, int n,
                                                   double* xy, const int* ivals, const double* dvals)
{
    if (n <= 0) return 0;
    qo_prj::CallConstants k(qo_prj_equidistant_cylindrical_ellipsoidal_constants, sph, parm, ivals, dvals);
    if (!k.ok()) return 0;
    const double* d = k.dvals();
    const bool sphere = qo_prj::is_sphere(sph->e2);
    for (int i = 0; i < n; ++i) {
        double* p = xy + 2 * i;
        double lam, phi;
        if (sphere) {
            lam = p[0] / d[kX];
            phi = p[1] / sph->a;
        } else {
            lam = p[0] * d[kW] / d[kX];
            phi = qo_mu_to_phi_wconst(d + kBlock, sph->e2, p[1] / d[kRr]);
        }
        p[0] = qo_delta(lam + parm[2]);
        p[1] = phi;
    }
    return n;
}

}  // namespace

extern "C" const qo_prj_vector qo_prj_equidistant_cylindrical_ellipsoidal_vector = {
    43061, 0, "Equidistant_Cylindrical_Ellipsoidal", qo_prj_equidistant_cylindrical_ellipsoidal_fwd,
    qo_prj_equidistant_cylindrical_ellipsoidal_inv, qo_prj_equidistant_cylindrical_ellipsoidal_constants,
    qo_prj_equidistant_cylindrical_ellipsoidal_valid, nullptr, nullptr};
