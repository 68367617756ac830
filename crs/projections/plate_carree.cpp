// Plate Carree (code 43001): the equirectangular projection with the equator as standard
// parallel, always on the sphere of radius a (the semi-major axis; e2 is not read).
// Formulas: Snyder, "Map Projections: A Working Manual", USGS PP 1395 (1987), p. 91,
// eqs. (12-1) and (12-2) with phi1 = 0, inverse (12-3) and (12-4).
// Parameters: slot 0 False_Easting, 1 False_Northing (metres, applied by the drivers),
// 2 Central_Meridian (lambda0, radians). No constants.
#include "crs/core/qo_deflist_rows.h"
#include "crs/math/qo_tolerance.h"
#include "crs/projections/prj_common.h"

namespace {

int qo_prj_plate_carree_fwd(const qo_spheroid_ae* sph, const double* parm, int n, double* xy, const int*,
                            const double*)
{
    const double a = sph->a, lam0 = parm[2];
    for (int i = 0; i < n; ++i) {
        double* p = xy + 2 * i;
        p[0] = a * qo_delta(p[0] - lam0);  // (12-1)
        p[1] = a * p[1];                   // (12-2)
    }
    return n > 0 ? n : 0;
}

int qo_prj_plate_carree_inv(const qo_spheroid_ae* sph, const double* parm, int n, double* xy, const int*,
                            const double*)
{
    const double a = sph->a, lam0 = parm[2];
    for (int i = 0; i < n; ++i) {
        double* p = xy + 2 * i;
        p[0] = qo_delta(p[0] / a + lam0);  // (12-4)
        p[1] = p[1] / a;                   // (12-3)
    }
    return n > 0 ? n : 0;
}

int qo_prj_plate_carree_valid(qo_parameter** parms, const char* name, qo_errext* err)
{
    static constexpr qo_prj::SlotRule kRules[] = {{2, "Central_Meridian", true}};
    return qo_prj::check_slots(parms, name, err, kRules);
}

}  // namespace

extern "C" const qo_prj_vector qo_prj_plate_carree_vector = {
    43001, 0, "Plate_Carree", qo_prj_plate_carree_fwd, qo_prj_plate_carree_inv, nullptr,
    qo_prj_plate_carree_valid, nullptr, nullptr};
