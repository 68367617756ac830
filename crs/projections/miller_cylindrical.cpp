// Miller_Cylindrical (code 43003): Miller's cylindrical projection, a Mercator of latitudes
// compressed by 0.8 whose northing is expanded by 1.25, so that the poles lie at a finite
// distance. Always computed on the sphere of radius a; the eccentricity is not read.
// Formulas: Snyder, "Map Projections: A Working Manual", USGS PP 1395 (1987), ch. 11,
// eqs. (11-1), (11-2) forward and (11-6), (11-7) inverse.
// Parameters: slot 0 False_Easting, 1 False_Northing (metres, applied by the drivers),
// 2 Central_Meridian (lambda0, radians). No constants.
#include <cmath>

#include "crs/core/qo_deflist_rows.h"
#include "crs/math/qo_tolerance.h"
#include "crs/projections/prj_common.h"

namespace {

constexpr double kQuarterPi = 0.7853981633974483;
constexpr double kFiveEighthsPi = 1.9634954084936207;

int qo_prj_miller_cylindrical_fwd(const qo_spheroid_ae* sph, const double* parm, int n, double* xy, const int*,
                                  const double*)
{
    if (n <= 0) return 0;
    const double a = sph->a, lam0 = parm[2];
    for (int i = 0; i < n; ++i) {
        double* p = xy + 2 * i;
        const double phi = p[1];
        p[0] = a * qo_delta(p[0] - lam0);                               // (11-1)
        p[1] = a * std::log(std::tan(0.4 * phi + kQuarterPi)) / 0.8;    // (11-2)
    }
    return n;
}

int qo_prj_miller_cylindrical_inv(const qo_spheroid_ae* sph, const double* parm, int n, double* xy, const int*,
                                  const double*)
{
    if (n <= 0) return 0;
    const double a = sph->a, lam0 = parm[2];
    for (int i = 0; i < n; ++i) {
        double* p = xy + 2 * i;
        const double phi = std::atan(std::exp(0.8 * p[1] / a)) / 0.4 - kFiveEighthsPi;  // (11-6)
        p[0] = qo_delta(p[0] / a + lam0);                                             // (11-7)
        p[1] = phi;
    }
    return n;
}

int qo_prj_miller_cylindrical_valid(qo_parameter** parms, const char* name, qo_errext* err)
{
    static constexpr qo_prj::SlotRule kRules[] = {{2, "Central_Meridian", true}};
    return qo_prj::check_slots(parms, name, err, kRules);
}

}  // namespace

extern "C" const qo_prj_vector qo_prj_miller_cylindrical_vector = {
    43003, 0, "Miller_Cylindrical", qo_prj_miller_cylindrical_fwd, qo_prj_miller_cylindrical_inv, nullptr,
    qo_prj_miller_cylindrical_valid, nullptr, nullptr};
