// Eckert_VI (code 43010): Eckert's equal-area pseudocylindrical projection with sinusoidal
// meridians and a polar line half the equator's length, on the sphere of radius a (e2 is
// ignored).
// Formulas: J. P. Snyder, "Map Projections: A Working Manual", USGS Professional Paper 1395
// (1987), ch. 32 pp. 253-258: theta solves theta + sin(theta) = (1 + pi / 2) sin(phi) by
// Newton's method; x = R dlam (1 + cos(theta)) / sqrt(2 + pi), y = 2 R theta / sqrt(2 + pi);
// the inverse solves both directly.
// Parameters: False_Easting (slot 0, m), False_Northing (1, m), Central_Meridian (2, rad).
#include <cmath>

#include "crs/core/qo_deflist_rows.h"
#include "crs/math/qo_tolerance.h"
#include "crs/projections/prj_common.h"

namespace {

constexpr double kR = 2.267508027238226;    // sqrt(2 + pi)
constexpr double kP6 = 2.5707963267948966;  // 1 + pi / 2
constexpr int kMaxCorrections = 50;

int qo_prj_eckert_vi_valid(qo_parameter** parms, const char* name, qo_errext* err)
{
    static constexpr qo_prj::SlotRule rules[] = {{2, "Central_Meridian", true}};
    return qo_prj::check_slots(parms, name, err, rules);
}

// Newton's method on theta + sin(theta) = (1 + pi/2) sin(phi), from theta = phi; a step
// within the tolerance ends the loop unapplied, and 52 applied steps end it too.
double auxiliary_angle(double phi)
{
    const double target = kP6 * std::sin(phi);
    double theta = phi;
    for (int count = 0;;) {
        const double delta = (std::sin(theta) + theta - target) / (std::cos(theta) + 1.0);
        if (qo_zero(delta)) break;
        theta -= delta;
        if (count++ > kMaxCorrections) break;
    }
    return theta;
}

int qo_prj_eckert_vi_fwd(const qo_spheroid_ae* sph, const double* parm, int n, double* xy, const int*,
                         const double*)
{
    if (n <= 0) return 0;
    const double a = sph->a;
    for (int i = 0; i < n; ++i) {
        double* p = xy + 2 * i;
        const double theta = auxiliary_angle(p[1]);
        p[0] = a * (1.0 + std::cos(theta)) * qo_delta(p[0] - parm[2]) / kR;
        p[1] = 2.0 * a * theta / kR;
    }
    return n;
}

int qo_prj_eckert_vi_inv(const qo_spheroid_ae* sph, const double* parm, int n, double* xy, const int*,
                         const double*)
{
    if (n <= 0) return 0;
    const double a = sph->a;
    for (int i = 0; i < n; ++i) {
        double* p = xy + 2 * i;
        const double theta = p[1] * kR / (2.0 * a);
        double s = (std::sin(theta) + theta) / kP6;
        if (std::fabs(s) > 1.0) s = std::copysign(1.0, s);
        p[0] = qo_delta(p[0] * kR / ((1.0 + std::cos(theta)) * a) + parm[2]);
        p[1] = std::asin(s);
    }
    return n;
}

}  // namespace

extern "C" const qo_prj_vector qo_prj_eckert_vi_vector = {
    43010, 0, "Eckert_VI", qo_prj_eckert_vi_fwd, qo_prj_eckert_vi_inv, nullptr, qo_prj_eckert_vi_valid, nullptr,
    nullptr};
