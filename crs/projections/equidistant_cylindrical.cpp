// Equidistant_Cylindrical (code 43002): the equirectangular projection on the sphere of
// radius a, true to scale along the meridians and along the parallels +-phi1; e2 is ignored.
// Formulas: J. P. Snyder, "Map Projections: A Working Manual", USGS Professional Paper 1395
// (1987), ch. 12 pp. 90-91: x = R dlam cos(phi1) (12-1), y = R phi (12-2) (no latitude of
// origin); inverse phi = y / R (12-3), dlam = x / (R cos(phi1)) (12-4).
// Parameters: False_Easting (slot 0, m), False_Northing (1, m), Central_Meridian (2, rad),
// Standard_Parallel_1 (3, rad).
#include <cmath>

#include "crs/core/qo_deflist_rows.h"
#include "crs/math/qo_tolerance.h"
#include "crs/projections/prj_common.h"

namespace {

int qo_prj_equidistant_cylindrical_valid(qo_parameter** parms, const char* name, qo_errext* err)
{
    static constexpr qo_prj::SlotRule rules[] = {{2, "Central_Meridian", true}, {3, "Standard_Parallel_1", true}};
    return qo_prj::check_slots(parms, name, err, rules);
}

int qo_prj_equidistant_cylindrical_fwd(const qo_spheroid_ae* sph, const double* parm, int n, double* xy,
                                       const int*, const double*)
{
    if (n <= 0) return 0;
    const double a = sph->a;
    const double xf = a * std::cos(parm[3]);
    for (int i = 0; i < n; ++i) {
        double* p = xy + 2 * i;
        p[0] = xf * qo_delta(p[0] - parm[2]);  // (12-1)
        p[1] = a * p[1];                        // (12-2)
    }
    return n;
}

int qo_prj_equidistant_cylindrical_inv(const qo_spheroid_ae* sph, const double* parm, int n, double* xy,
                                       const int*, const double*)
{
    if (n <= 0) return 0;
    const double a = sph->a;
    const double xf = a * std::cos(parm[3]);
    for (int i = 0; i < n; ++i) {
        double* p = xy + 2 * i;
        const double phi = p[1] / a;             // (12-3)
        p[0] = qo_delta(p[0] / xf + parm[2]);  // (12-4)
        p[1] = phi;
    }
    return n;
}

}  // namespace

extern "C" const qo_prj_vector qo_prj_equidistant_cylindrical_vector = {
    43002, 0, "Equidistant_Cylindrical", qo_prj_equidistant_cylindrical_fwd, qo_prj_equidistant_cylindrical_inv,
    nullptr, qo_prj_equidistant_cylindrical_valid, nullptr, nullptr};
