// Mollweide (code 43009): the equal-area pseudocylindrical projection with elliptical
// meridians, always on the sphere of radius a (the semi-major axis; e2 is not read).
// Formulas: Snyder, "Map Projections: A Working Manual", USGS PP 1395 (1987), pp. 249-252,
// eqs. (31-1) to (31-3) forward and (31-4) to (31-6) inverse. The auxiliary angle theta of
// (31-3), 2*theta + sin 2*theta = pi*sin(phi), is found with the library's bracketing root
// finder on [0, pi/2] instead of Newton's method, so the poles need no special case.
// Parameters: slot 0 False_Easting, 1 False_Northing (metres, applied by the drivers),
// 2 Central_Meridian (lambda0, radians).
// Constants, 2 doubles: [0] sqrt(2)*a, [1] 2*sqrt(2)*a/pi.
#include <algorithm>
#include <cmath>

#include "crs/core/qo_deflist_rows.h"
#include "crs/math/qo_solvers.h"
#include "crs/math/qo_tolerance.h"
#include "crs/projections/prj_common.h"

namespace {

constexpr double kSqrt2 = 1.4142135623730951;

// 2*theta + sin 2*theta - T, T given through data.
double qo_prj_mollweide_fun(void* data, double theta)
{
    return 2.0 * theta + std::sin(2.0 * theta) - *static_cast<double*>(data);
}

int qo_prj_mollweide_constants(qo_constants* c, const qo_spheroid_ae* sph, const double*)
{
    const double d[2] = {kSqrt2 * sph->a, kSqrt2 * sph->a / QO_PI_2};
    return qo_prj::store_constants(c, d, 2);
}

int qo_prj_mollweide_fwd(const qo_spheroid_ae* sph, const double* parm, int n, double* xy, const int* ivals,
                         const double* dvals)
{
    if (n <= 0) return 0;
    qo_prj::CallConstants k(qo_prj_mollweide_constants, sph, parm, ivals, dvals);
    if (!k.ok()) return 0;
    const double ry = k.dvals()[0], rx = k.dvals()[1], lam0 = parm[2];
    for (int i = 0; i < n; ++i) {
        double* p = xy + 2 * i;
        const double dlam = qo_delta(p[0] - lam0), phi = p[1];
        double target = QO_PI * std::sin(std::fabs(phi));             // (31-3)
        double theta = qo_zeroin(&target, qo_prj_mollweide_fun);
        if (phi < 0.0) theta = -theta;
        p[0] = rx * dlam * std::cos(theta);  // (31-1)
        p[1] = ry * std::sin(theta);         // (31-2)
    }
    return n;
}

int qo_prj_mollweide_inv(const qo_spheroid_ae* sph, const double* parm, int n, double* xy, const int* ivals,
                         const double* dvals)
{
    if (n <= 0) return 0;
    qo_prj::CallConstants k(qo_prj_mollweide_constants, sph, parm, ivals, dvals);
    if (!k.ok()) return 0;
    const double ry = k.dvals()[0], rx = k.dvals()[1], lam0 = parm[2];
    for (int i = 0; i < n; ++i) {
        double* p = xy + 2 * i;
        const double theta = std::asin(std::clamp(p[1] / ry, -1.0, 1.0));                       // (31-4)
        const double phi = std::asin(std::clamp((2.0 * theta + std::sin(2.0 * theta)) / QO_PI, -1.0, 1.0));  // (31-5)
        const double dlam = qo_eq(std::fabs(theta), QO_PI_2) ? 0.0 : p[0] / (rx * std::cos(theta));  // (31-6)
        p[0] = qo_delta(dlam + lam0);
        p[1] = phi;
    }
    return n;
}

int qo_prj_mollweide_valid(qo_parameter** parms, const char* name, qo_errext* err)
{
    static constexpr qo_prj::SlotRule kRules[] = {{2, "Central_Meridian", true}};
    return qo_prj::check_slots(parms, name, err, kRules);
}

}  // namespace

extern "C" const qo_prj_vector qo_prj_mollweide_vector = {
    43009, 0, "Mollweide", qo_prj_mollweide_fwd, qo_prj_mollweide_inv, qo_prj_mollweide_constants,
    qo_prj_mollweide_valid, nullptr, nullptr};
