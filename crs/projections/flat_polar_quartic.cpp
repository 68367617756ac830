// Flat_Polar_Quartic (code 43045): McBryde and Thomas's flat-polar quartic equal-area
// pseudocylindrical projection, on the sphere of radius a (e2 is ignored).
// Formulas: J. P. Snyder and P. M. Voxland, "An Album of Map Projections", USGS Professional
// Paper 1453 (1989), formulas of its appendix: theta solves sin(theta / 2) + sin(theta) = (1 + sqrt(2) / 2)
// sin(phi) by Newton's method; x = R dlam (1 + 2 cos(theta) / cos(theta / 2)) /
// sqrt(6 + 3 sqrt(2)), y = 2 sqrt(3) R sin(theta / 2) / sqrt(2 + sqrt(2)); the inverse
// solves both directly.
// Parameters: False_Easting (slot 0, m), False_Northing (1, m), Central_Meridian (2, rad).
#include <cmath>

#include "crs/core/qo_deflist_rows.h"
#include "crs/core/qo_unicode.h"
#include "crs/math/qo_tolerance.h"
#include "crs/projections/prj_common.h"

namespace {

constexpr double kXDivisor = 3.2004125807650623;  // sqrt(6 + 3 sqrt(2))
constexpr double kYFactor = 1.874758284622695;    // 2 sqrt(3) / sqrt(2 + sqrt(2))
constexpr double kK = 1.7071067811865475;         // 1 + sqrt(2) / 2
constexpr double kPoleSine = 0.7071067811865476;  // sin(theta / 2) at the pole, theta = pi / 2
constexpr double kStep = 1e-13;
// The conversion drivers clamp latitudes to the poles, where Newton's method ends after a
// few steps; a cap keeps direct callers with wilder latitudes from looping.
constexpr int kMaxSteps = 100;

int qo_prj_flat_polar_quartic_valid(qo_parameter** parms, const char* name, qo_errext* err)
{
    static constexpr qo_prj::SlotRule rules[] = {{2, "Central_Meridian", true}};
    return qo_prj::check_slots(parms, name, err, rules);
}

// {a / sqrt(6 + 3 sqrt(2)), a 2 sqrt(3) / sqrt(2 + sqrt(2))}.
int qo_prj_flat_polar_quartic_constants(qo_constants* c, const qo_spheroid_ae* sph, const double*)
{
    const double d[2] = {sph->a / kXDivisor, sph->a * kYFactor};
    return qo_prj::store_constants(c, d, 2);
}

// Newton's method from theta = phi; the step that falls within 1e-13 is not applied.
double auxiliary_angle(double phi)
{
    const double target = kK * std::sin(phi);
    double theta = phi;
    for (int step = 0; step < kMaxSteps; ++step) {
        const double delta = (target - std::sin(theta / 2.0) - std::sin(theta)) /
                             (-0.5 * std::cos(theta / 2.0) - std::cos(theta));
        if (!(std::fabs(delta) > kStep)) break;
        theta -= delta;
    }
    return theta;
}

int qo_prj_flat_polar_quartic_fwd(const qo_spheroid_ae* sph, const double* parm, int n, double* xy,
                                  const int* ivals, const double* dvals)
{
    if (n <= 0) return 0;
    qo_prj::CallConstants k(qo_prj_flat_polar_quartic_constants, sph, parm, ivals, dvals);
    if (!k.ok()) return 0;
    const double* d = k.dvals();
    for (int i = 0; i < n; ++i) {
        double* p = xy + 2 * i;
        const double theta = auxiliary_angle(p[1]);
        p[0] = d[0] * qo_delta(p[0] - parm[2]) * (2.0 * std::cos(theta) / std::cos(theta / 2.0) + 1.0);
        p[1] = d[1] * std::sin(theta / 2.0);
    }
    return n;
}

int qo_prj_flat_polar_quartic_inv(const qo_spheroid_ae* sph, const double* parm, int n, double* xy,
                                  const int* ivals, const double* dvals)
{
    if (n <= 0) return 0;
    qo_prj::CallConstants k(qo_prj_flat_polar_quartic_constants, sph, parm, ivals, dvals);
    if (!k.ok()) return 0;
    const double* d = k.dvals();
    int done = 0;
    for (int i = 0; i < n; ++i) {
        double* p = xy + 2 * i;
        double v = p[1] / d[1];
        if (!qo_prj::onto_pole_line(v, kPoleSine)) {  // beyond the pole line: no position
            p[0] = p[1] = qo_double_nan();
            continue;
        }
        const double h = std::asin(v);  // theta / 2
        const double phi = qo_prj::asin_rounded((std::sin(2.0 * h) + v) / kK);
        p[0] = qo_delta(p[0] / (d[0] * (2.0 * std::cos(2.0 * h) / std::cos(h) + 1.0)) + parm[2]);
        p[1] = phi;
        ++done;
    }
    return done;
}

}  // namespace

extern "C" const qo_prj_vector qo_prj_flat_polar_quartic_vector = {
    43045, 0, "Flat_Polar_Quartic", qo_prj_flat_polar_quartic_fwd, qo_prj_flat_polar_quartic_inv,
    qo_prj_flat_polar_quartic_constants, qo_prj_flat_polar_quartic_valid, nullptr, nullptr};
