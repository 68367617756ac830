// Times (code 43048): a pseudocylindrical world projection (J. Moir, 1965) with straight
// parallels spaced by tan(phi/2) and meridians that are sine curves of that spacing, on a sphere
// whose radius is the mean of the two semi-axes.
// Formulas: Snyder, "Flattening the Earth: Two Thousand Years of Map Projections" (1993),
// x = R*lambda*(2.33246 - 1.086778*S^2)/pi with S = sin(pi/4 * tan(phi/2)),
// y = R*(1 + sqrt(2)/2)*tan(phi/2).
// Parameters: slot 0 False_Easting, 1 False_Northing (metres, applied by the drivers),
// 2 Central_Meridian (lambda0, radians).
// Constants, 4 doubles: [0] R = (a + b)/2 (a on a sphere), [1] C1 = R/pi*2.33246,
// [2] C2 = R/pi*1.086778, [3] C3 = R*1.7071067811865475.
#include <cmath>

#include "crs/core/qo_deflist_rows.h"
#include "crs/core/qo_unicode.h"
#include "crs/math/qo_tolerance.h"
#include "crs/projections/prj_common.h"

namespace {

constexpr double kQuarterPi = 0.7853981633974483;

int qo_prj_times_constants(qo_constants* c, const qo_spheroid_ae* sph, const double*)
{
    const double a = sph->a;
    const double r = qo_prj::is_sphere(sph->e2) ? a : (a * std::sqrt(1.0 - sph->e2) + a) / 2.0;
    const double d[4] = {r, r / QO_PI * 2.33246, r / QO_PI * 1.086778, r * 1.7071067811865475};
    return qo_prj::store_constants(c, d, 4);
}

int qo_prj_times_fwd(const qo_spheroid_ae* sph, const double* parm, int n, double* xy, const int* ivals,
                     const double* dvals)
{
    if (n <= 0) return 0;
    qo_prj::CallConstants k(qo_prj_times_constants, sph, parm, ivals, dvals);
    if (!k.ok()) return 0;
    const double c1 = k.dvals()[1], c2 = k.dvals()[2], c3 = k.dvals()[3], lam0 = parm[2];
    for (int i = 0; i < n; ++i) {
        double* p = xy + 2 * i;
        const double t = std::tan(p[1] / 2.0);
        const double g = std::sin(t * kQuarterPi);
        p[0] = qo_delta(p[0] - lam0) * (c1 - c2 * g * g);
        p[1] = c3 * t;
    }
    return n;
}

// Inverse: points beyond the pole lines or beyond the outline (by more than the tolerance)
// become NaN and are not counted.
int qo_prj_times_inv(const qo_spheroid_ae* sph, const double* parm, int n, double* xy, const int* ivals,
                     const double* dvals)
{
    if (n <= 0) return 0;
    qo_prj::CallConstants k(qo_prj_times_constants, sph, parm, ivals, dvals);
    if (!k.ok()) return 0;
    const double c1 = k.dvals()[1], c2 = k.dvals()[2], c3 = k.dvals()[3], lam0 = parm[2];
    int count = 0;
    for (int i = 0; i < n; ++i) {
        double* p = xy + 2 * i;
        double u = p[1] / c3;
        bool ok = qo_prj::onto_pole_line(u, 1.0);  // the pole lines, rounding of the northing included
        double dlam = 0.0;
        if (ok) {
            const double g = std::sin(u * kQuarterPi);
            dlam = p[0] / (c1 - c2 * g * g);
            if (std::fabs(dlam) > QO_PI) {
                if (qo_eq(std::fabs(dlam), QO_PI)) dlam = std::copysign(QO_PI, dlam);
                else ok = false;
            }
        }
        if (!ok) {
            p[0] = p[1] = qo_double_nan();
            continue;
        }
        p[0] = qo_delta(dlam + lam0);
        p[1] = 2.0 * std::atan(u);
        ++count;
    }
    return count;
}

int qo_prj_times_valid(qo_parameter** parms, const char* name, qo_errext* err)
{
    static constexpr qo_prj::SlotRule kRules[] = {{2, "Central_Meridian", true}};
    return qo_prj::check_slots(parms, name, err, kRules);
}

}  // namespace

extern "C" const qo_prj_vector qo_prj_times_vector = {
    43048, 0, "Times", qo_prj_times_fwd, qo_prj_times_inv, qo_prj_times_constants, qo_prj_times_valid,
    nullptr, nullptr};
