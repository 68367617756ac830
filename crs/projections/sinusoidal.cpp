// Sinusoidal (code 43008): the equal-area pseudocylindrical projection with straight parallels
// at their true spacing along the central meridian and true lengths along every parallel.
// Formulas: Snyder, "Map Projections: A Working Manual", USGS PP 1395 (1987), pp. 243-248:
// sphere eqs. (30-1) to (30-5); ellipsoid eqs. (30-8) to (30-11), where M is the meridian
// distance, here Rr * mu with mu the rectifying latitude and Rr the rectifying radius.
// Parameters: slot 0 False_Easting, 1 False_Northing (metres, applied by the drivers),
// 2 Central_Meridian (lambda0, radians).
// Constants: none on a sphere; on an ellipsoid 19 doubles: [0] Rr, [1..17] the rectifying-latitude
// series block (both directions), [18] room the block may use, otherwise 0.
#include <cmath>

#include "crs/core/qo_deflist_rows.h"
#include "crs/math/qo_auxsphere.h"
#include "crs/math/qo_ellipsoid.h"
#include "crs/math/qo_tolerance.h"
#include "crs/projections/prj_common.h"

namespace {

constexpr int kEllipsoidCount = 19;

int qo_prj_sinusoidal_constants(qo_constants* c, const qo_spheroid_ae* sph, const double*)
{
    if (qo_prj::is_sphere(sph->e2)) return 0;  // nothing to keep on a sphere
    double d[kEllipsoidCount] = {};
    d[0] = qo_rect_r(sph->a, sph->e2);
    qo_mu_rectifying_constants(d + 1, 0, sph->e2);
    return qo_prj::store_constants(c, d, kEllipsoidCount);
}

int qo_prj_sinusoidal_fwd(const qo_spheroid_ae* sph, const double* parm, int n, double* xy, const int* ivals,
                          const double* dvals)
{
    if (n <= 0) return 0;
    const double a = sph->a, e2 = sph->e2, lam0 = parm[2];
    if (qo_prj::is_sphere(e2)) {
        for (int i = 0; i < n; ++i) {
            double* p = xy + 2 * i;
            const double dlam = qo_delta(p[0] - lam0), phi = p[1];
            p[0] = a * dlam * std::cos(phi);  // (30-1)
            p[1] = a * phi;                   // (30-2)
        }
        return n;
    }
    qo_prj::CallConstants k(qo_prj_sinusoidal_constants, sph, parm, ivals, dvals);
    if (!k.ok()) return 0;
    const double rr = k.dvals()[0];
    const double* block = k.dvals() + 1;
    for (int i = 0; i < n; ++i) {
        double* p = xy + 2 * i;
        const double dlam = qo_delta(p[0] - lam0), phi = p[1];
        p[0] = qo_n(a, e2, phi) * std::cos(phi) * dlam;    // (30-8)
        p[1] = rr * qo_phi_to_mu_wconst(block, e2, phi);  // (30-9): M = Rr * mu
    }
    return n;
}

// A longitude difference a rounding error beyond +-pi (a point on the outline) becomes +-pi
// exactly, so that it keeps its side of the map; anything further is wrapped by the caller.
double snap_to_edge(double dlam)
{
    if (std::fabs(dlam) > QO_PI && qo_eq(std::fabs(dlam), QO_PI)) return std::copysign(QO_PI, dlam);
    return dlam;
}

int qo_prj_sinusoidal_inv(const qo_spheroid_ae* sph, const double* parm, int n, double* xy, const int* ivals,
                          const double* dvals)
{
    if (n <= 0) return 0;
    const double a = sph->a, e2 = sph->e2, lam0 = parm[2];
    const bool sphere = qo_prj::is_sphere(e2);
    qo_prj::CallConstants k(sphere ? nullptr : qo_prj_sinusoidal_constants, sph, parm, ivals, dvals);
    if (!k.ok()) return 0;
    for (int i = 0; i < n; ++i) {
        double* p = xy + 2 * i;
        const double x = p[0], y = p[1];
        double phi, dlam = 0.0;
        if (sphere) {
            phi = y / a;  // (30-3)
        } else {
            phi = qo_mu_to_phi_wconst(k.dvals() + 1, e2, y / k.dvals()[0]);  // (30-10), (3-26)
        }
        if (!qo_eq(std::fabs(phi), QO_PI_2)) {
            const double r = sphere ? a : qo_n(a, e2, phi);
            dlam = snap_to_edge(x / (r * std::cos(phi)));  // (30-4), (30-11)
        }
        p[0] = qo_delta(dlam + lam0);
        p[1] = phi;
    }
    return n;
}

int qo_prj_sinusoidal_valid(qo_parameter** parms, const char* name, qo_errext* err)
{
    static constexpr qo_prj::SlotRule kRules[] = {{2, "Central_Meridian", true}};
    return qo_prj::check_slots(parms, name, err, kRules);
}

}  // namespace

extern "C" const qo_prj_vector qo_prj_sinusoidal_vector = {
    43008, 0, "Sinusoidal", qo_prj_sinusoidal_fwd, qo_prj_sinusoidal_inv, qo_prj_sinusoidal_constants,
    qo_prj_sinusoidal_valid, nullptr, nullptr};
