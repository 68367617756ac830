// Gall_Stereographic (code 43016): Gall's stereographic cylindrical projection, secant at
// 45 degrees north and south, on the sphere of radius a (e2 is ignored).
// Formulas: J. P. Snyder, "Flattening the Earth" (University of Chicago Press, 1993),
// and J. P. Snyder and P. M. Voxland, "An Album of Map Projections", USGS Professional Paper
// 1453 (1989), formulas of its appendix: x = R dlam / sqrt(2), y = R (1 + sqrt(2) / 2) tan(phi / 2).
// Parameters: False_Easting (slot 0, m), False_Northing (1, m), Central_Meridian (2, rad).
#include <cmath>

#include "crs/core/qo_deflist_rows.h"
#include "crs/math/qo_tolerance.h"
#include "crs/projections/prj_common.h"

namespace {

constexpr double kSqrt2 = 1.4142135623730951;

int qo_prj_gall_stereographic_valid(qo_parameter** parms, const char* name, qo_errext* err)
{
    static constexpr qo_prj::SlotRule rules[] = {{2, "Central_Meridian", true}};
    return qo_prj::check_slots(parms, name, err, rules);
}

// {a / sqrt(2), a + a / sqrt(2)} on every spheroid.
int qo_prj_gall_stereographic_constants(qo_constants* c, const qo_spheroid_ae* sph, const double*)
{
    const double d[2] = {sph->a / kSqrt2, sph->a + sph->a / kSqrt2};
    return qo_prj::store_constants(c, d, 2);
}

int qo_prj_gall_stereographic_fwd(const qo_spheroid_ae* sph, const double* parm, int n, double* xy,
                                  const int* ivals, const double* dvals)
{
    if (n <= 0) return 0;
    qo_prj::CallConstants k(qo_prj_gall_stereographic_constants, sph, parm, ivals, dvals);
    if (!k.ok()) return 0;
    const double* d = k.dvals();
    for (int i = 0; i < n; ++i) {
        double* p = xy + 2 * i;
        p[0] = d[0] * qo_delta(p[0] - parm[2]);
        p[1] = d[1] * std::tan(p[1] / 2.0);
    }
    return n;
}

int qo_prj_gall_stereographic_inv(const qo_spheroid_ae* sph, const double* parm, int n, double* xy,
                                  const int* ivals, const double* dvals)
{
    if (n <= 0) return 0;
    qo_prj::CallConstants k(qo_prj_gall_stereographic_constants, sph, parm, ivals, dvals);
    if (!k.ok()) return 0;
    const double* d = k.dvals();
    for (int i = 0; i < n; ++i) {
        double* p = xy + 2 * i;
        const double phi = 2.0 * std::atan2(p[1], d[1]);
        p[0] = qo_delta(p[0] / d[0] + parm[2]);
        p[1] = phi;
    }
    return n;
}

}  // namespace

extern "C" const qo_prj_vector qo_prj_gall_stereographic_vector = {
    43016, 0, "Gall_Stereographic", qo_prj_gall_stereographic_fwd, qo_prj_gall_stereographic_inv,
    qo_prj_gall_stereographic_constants, qo_prj_gall_stereographic_valid, nullptr, nullptr};
