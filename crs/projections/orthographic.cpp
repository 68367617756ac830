// Orthographic (code 43041): the azimuthal view of the near hemisphere from infinitely far away,
// on the sphere of radius a (the semi-major axis; e2 is not read). Points on the far side become
// NaN and are not counted.
// Formulas: Snyder, "Map Projections: A Working Manual", USGS PP 1395 (1987), pp. 145-153:
// forward eqs. (20-3), (20-4) with the visibility test (5-3); inverse eqs. (20-14), (20-15),
// (20-16) and (20-17) (polar centres), with rho (20-18) and c (20-19).
// Parameters: slot 0 False_Easting, 1 False_Northing (metres, applied by the drivers),
// 10 Longitude_Of_Center (lambdac), 11 Latitude_Of_Center (phic), radians.
// Constants, 2 doubles: {cos phic, sin phic}.
#include <cmath>

#include "crs/core/qo_deflist_rows.h"
#include "crs/core/qo_unicode.h"
#include "crs/math/qo_complex.h"
#include "crs/math/qo_tolerance.h"
#include "crs/math/qo_trig.h"
#include "crs/projections/prj_common.h"

namespace {

int qo_prj_orthographic_constants(qo_constants* c, const qo_spheroid_ae*, const double* parm)
{
    const double d[2] = {qo_cos(parm[11]), qo_sin(parm[11])};
    return qo_prj::store_constants(c, d, 2);
}

int qo_prj_orthographic_fwd(const qo_spheroid_ae* sph, const double* parm, int n, double* xy, const int* ivals,
                            const double* dvals)
{
    if (n <= 0) return 0;
    qo_prj::CallConstants k(qo_prj_orthographic_constants, sph, parm, ivals, dvals);
    if (!k.ok()) return 0;
    const double a = sph->a, c0 = k.dvals()[0], s0 = k.dvals()[1];
    int count = 0;
    for (int i = 0; i < n; ++i) {
        double* p = xy + 2 * i;
        const double dlam = qo_delta(p[0] - parm[10]);
        const double cp = std::cos(p[1]), sp = std::sin(p[1]), cl = std::cos(dlam);
        const double cos_c = s0 * sp + c0 * cp * cl;  // (5-3)
        if (!(cos_c >= -QO_EPS)) {  // the horizon itself included, rounding and all
            p[0] = p[1] = qo_double_nan();
            continue;
        }
        p[0] = a * cp * std::sin(dlam);          // (20-3)
        p[1] = a * (c0 * sp - s0 * cp * cl);     // (20-4)
        ++count;
    }
    return count;
}

int qo_prj_orthographic_inv(const qo_spheroid_ae* sph, const double* parm, int n, double* xy, const int* ivals,
                            const double* dvals)
{
    if (n <= 0) return 0;
    qo_prj::CallConstants k(qo_prj_orthographic_constants, sph, parm, ivals, dvals);
    if (!k.ok()) return 0;
    const double a = sph->a, c0 = k.dvals()[0], s0 = k.dvals()[1], phic = parm[11];
    int count = 0;
    for (int i = 0; i < n; ++i) {
        double* p = xy + 2 * i;
        const double x = p[0], y = p[1], rho = qo_zabs(x, y);
        double dlam, phi;
        if (rho == 0.0 || std::fabs(rho) <= QO_EPS) {
            dlam = 0.0;
            phi = phic;
        } else if (rho <= a || qo_eq(rho, a)) {  // the horizon, rounding included
            const double c = qo_prj::asin_rounded(rho / a);  // (20-19)
            const double sc = std::sin(c), cc = std::cos(c);
            if (qo_eq(phic, -QO_PI_2)) dlam = std::atan2(x, y);                    // (20-17)
            else if (qo_eq(phic, QO_PI_2)) dlam = std::atan2(x, -y);               // (20-16)
            else dlam = std::atan2(x * sc, rho * c0 * cc - y * s0 * sc);            // (20-15)
            phi = qo_prj::asin_rounded(cc * s0 + y * sc * c0 / rho);               // (20-14)
        } else {
            p[0] = p[1] = qo_double_nan();
            continue;
        }
        p[0] = qo_delta(dlam + parm[10]);
        p[1] = phi;
        ++count;
    }
    return count;
}

int qo_prj_orthographic_valid(qo_parameter** parms, const char* name, qo_errext* err)
{
    static constexpr qo_prj::SlotRule kRules[] = {{10, "Longitude_Of_Center", true}, {11, "Latitude_Of_Center", true}};
    return qo_prj::check_slots(parms, name, err, kRules);
}

}  // namespace

extern "C" const qo_prj_vector qo_prj_orthographic_vector = {
    43041, 0, "Orthographic", qo_prj_orthographic_fwd, qo_prj_orthographic_inv, qo_prj_orthographic_constants,
    qo_prj_orthographic_valid, nullptr, nullptr};
