// Cylindrical_Equal_Area (code 43034): the normal cylindrical equal-area projection with true
// scale along the standard parallels +-phi1, on the sphere and on the ellipsoid.
// Formulas: J. P. Snyder, "Map Projections: A Working Manual", USGS Professional Paper 1395
// (1987), ch. 10 pp. 76-85: sphere x = R cos(phi1) dlam (10-1), y = R sin(phi) / cos(phi1)
// (10-2); ellipsoid x = a k0 dlam, y = a q / (2 k0) with k0 = cos(phi1) / w(phi1) (10-11),
// written here with the authalic latitude: q / 2 = (Ra / a)^2 sin(beta), beta of (3-11).
// Parameters: False_Easting (slot 0, m), False_Northing (1, m), Central_Meridian (2, rad),
// Standard_Parallel_1 (3, rad). A polar standard parallel has no map: nothing converts.
#include <cmath>

#include "crs/core/qo_deflist_rows.h"
#include "crs/math/qo_auxsphere.h"
#include "crs/math/qo_ellipsoid.h"
#include "crs/math/qo_tolerance.h"
#include "crs/projections/prj_common.h"

namespace {

// Layouts: sphere {a cos(phi1), a / cos(phi1)}; ellipsoid {a k1, Ra^2 / (a k1), authalic
// block (17 doubles and the spare one)}.
constexpr int kBlock = 2;
constexpr int kEllipsoidCount = 20;

bool polar_parallel(const double* parm)
{
    return qo_eq(std::fabs(parm[3]), QO_PI_2);
}

int qo_prj_cylindrical_eqarea_valid(qo_parameter** parms, const char* name, qo_errext* err)
{
    static constexpr qo_prj::SlotRule rules[] = {{2, "Central_Meridian", true}, {3, "Standard_Parallel_1", true}};
    return qo_prj::check_slots(parms, name, err, rules);
}

int qo_prj_cylindrical_eqarea_constants(qo_constants* c, const qo_spheroid_ae* sph, const double* parm)
{
    if (polar_parallel(parm)) return -1;
    const double a = sph->a;
    const double phi1 = parm[3];
    if (qo_prj::is_sphere(sph->e2)) {
        const double d[2] = {a * std::cos(phi1), a / std::cos(phi1)};
        return qo_prj::store_constants(c, d, 2);
    }
    double d[kEllipsoidCount] = {};
    const double k1 = std::cos(phi1) / qo_w(sph->e2, phi1);  // (10-11)
    const double ra = qo_auth_r(a, sph->e2);
    d[0] = a * k1;
    d[1] = ra * ra / (a * k1);
    qo_beta_authalic_constants(d + kBlock, 0, sph->e2);
    return qo_prj::store_constants(c, d, kEllipsoidCount);
}

int qo_prj_cylindrical_eqarea_fwd(const qo_spheroid_ae* sph, const double* parm, int n, double* xy,
                                  const int* ivals, const double* dvals)
{
    if (n <= 0 || polar_parallel(parm)) return 0;
    qo_prj::CallConstants k(qo_prj_cylindrical_eqarea_constants, sph, parm, ivals, dvals);
    if (!k.ok()) return 0;
    const double* d = k.dvals();
    const bool sphere = qo_prj::is_sphere(sph->e2);
    for (int i = 0; i < n; ++i) {
        double* p = xy + 2 * i;
        const double lam = qo_delta(p[0] - parm[2]);
        const double phi = sphere ? p[1] : qo_phi_to_beta_wconst(d + kBlock, sph->e2, p[1]);
        p[0] = d[0] * lam;            // (10-1)
        p[1] = d[1] * std::sin(phi);  // (10-2)
    }
    return n;
}

int qo_prj_cylindrical_eqarea_inv(const qo_spheroid_ae* sph, const double* parm, int n, double* xy,
                                  const int* ivals, const double* dvals)
{
    if (n <= 0 || polar_parallel(parm)) return 0;
    qo_prj::CallConstants k(qo_prj_cylindrical_eqarea_constants, sph, parm, ivals, dvals);
    if (!k.ok()) return 0;
    const double* d = k.dvals();
    const bool sphere = qo_prj::is_sphere(sph->e2);
    for (int i = 0; i < n; ++i) {
        double* p = xy + 2 * i;
        const double lam = p[0] / d[0];
        double s = p[1] / d[1];
        if (std::fabs(s) > 1.0) s = std::copysign(1.0, s);
        double phi;
        if (qo_zero(s))
            phi = 0.0;
        else if (qo_eq(std::fabs(s), 1.0))
            phi = std::copysign(QO_PI_2, s);
        else
            phi = sphere ? std::asin(s) : qo_beta_to_phi_wconst(d + kBlock, sph->e2, std::asin(s));
        p[0] = qo_delta(lam + parm[2]);
        p[1] = phi;
    }
    return n;
}

}  // namespace

extern "C" const qo_prj_vector qo_prj_cylindrical_eqarea_vector = {
    43034, 0, "Cylindrical_Equal_Area", qo_prj_cylindrical_eqarea_fwd, qo_prj_cylindrical_eqarea_inv,
    qo_prj_cylindrical_eqarea_constants, qo_prj_cylindrical_eqarea_valid, nullptr, nullptr};
