// Aspect_Adaptive_Cylindrical (code 43083): a compromise cylindrical projection whose
// polynomial in the latitude adapts to the map's height-to-width ratio r, on the sphere of
// radius a (e2 is ignored). The poles lie at y = +-r pi a, so the map is r times as high as
// it is wide.
// Formulas: "A compromise aspect-adaptive cylindrical projection for world maps",
// International Journal of Geographical Information Science 29(6), 2015: x = R dlam,
// y = R phi (c0 + c1 phi^2 + c2 phi^4), the coefficients from cubic fits in r and scaled so
// that y(pi/2) = r pi R; for r > 0.7 a term d (c3 + c4 d^2), d = |phi| - pi/4, is added
// poleward of 45 degrees. The inverse solves for phi by Newton's method.
// Parameters: False_Easting (slot 0, m), False_Northing (1, m), Central_Meridian (2, rad),
// Aspect_Ratio (5, r, read as |r| clamped to [0.3, 1]).
#include <algorithm>
#include <cmath>

#include "crs/core/qo_deflist_rows.h"
#include "crs/math/qo_tolerance.h"
#include "crs/projections/prj_common.h"

namespace {

constexpr double kPi4 = 0.7853981633974483;
constexpr double kPi2Squared = 2.4674011002723395;  // (pi / 2)^2
constexpr double kPi4Squared = 0.6168502750680849;  // (pi / 4)^2
constexpr double kVAtPi4 = 0.8976597136622716;      // y / a at phi = pi / 4 when r > 0.7
constexpr int kMaxSteps = 50;

double ratio(const double* parm)
{
    return std::clamp(std::fabs(parm[5]), 0.3, 1.0);
}

int qo_prj_aspect_adaptive_cylindrical_valid(qo_parameter** parms, const char* name, qo_errext* err)
{
    static constexpr qo_prj::SlotRule rules[] = {{2, "Central_Meridian", true}, {5, "Aspect_Ratio", true}};
    return qo_prj::check_slots(parms, name, err, rules);
}

// {c0, c1, c2} for r <= 0.7; {c0, c1, c2, c3, c4} above.
int qo_prj_aspect_adaptive_cylindrical_constants(qo_constants* c, const qo_spheroid_ae*, const double* parm)
{
    const double r = ratio(parm);
    if (r <= 0.7) {
        const double k1 = 9.684 + r * (-33.44 + r * (43.13 - 19.77 * r));
        const double k2 = -0.569 + r * (-0.875 + r * (7.002 - 5.948 * r));
        const double k3 = -0.509 + r * (3.333 + r * (-6.705 + 4.148 * r));
        const double den = ((k3 * kPi2Squared + k2) * kPi2Squared + k1) * QO_PI_2;
        const double d[3] = {k1 * r * QO_PI / den, k2 * r * QO_PI / den, k3 * r * QO_PI / den};
        return qo_prj::store_constants(c, d, 3);
    }
    const double p = 0.0186 - 0.0215 * r;
    const double q = 1.837 * r - 1.179;
    const double den = (q * kPi4Squared + p) * kPi4;
    const double d[5] = {0.9669103078032236, 0.3219742566508196, -0.059353793628430615,
                         (r - 0.7) * p * QO_PI / den, q * (r - 0.7) * QO_PI / den};
    return qo_prj::store_constants(c, d, 5);
}

double odd_poly(const double* c, double phi)
{
    return phi * (c[0] + phi * phi * (c[1] + c[2] * phi * phi));
}

int qo_prj_aspect_adaptive_cylindrical_fwd(const qo_spheroid_ae* sph, const double* parm, int n, double* xy,
                                           const int* ivals, const double* dvals)
{
    if (n <= 0) return 0;
    qo_prj::CallConstants k(qo_prj_aspect_adaptive_cylindrical_constants, sph, parm, ivals, dvals);
    if (!k.ok()) return 0;
    const double* c = k.dvals();
    const bool tall = ratio(parm) > 0.7;
    for (int i = 0; i < n; ++i) {
        double* p = xy + 2 * i;
        const double phi = p[1];
        double f = odd_poly(c, phi);
        if (tall && std::fabs(phi) > kPi4) {
            const double d = phi > 0.0 ? phi - kPi4 : phi + kPi4;
            f += d * (c[3] + c[4] * d * d);
        }
        p[0] = sph->a * qo_delta(p[0] - parm[2]);
        p[1] = sph->a * f;
    }
    return n;
}

// Newton's method on y / a = f(phi), starting from phi = v / 2.
double latitude(const double* c, bool tall, double v)
{
    double phi = v / 2.0;
    for (int step = 0; step < kMaxSteps; ++step) {
        const double phi2 = phi * phi;
        const double slope = c[0] + phi2 * (3.0 * c[1] + 5.0 * c[2] * phi2);
        double delta;
        if (tall && std::fabs(v) > kVAtPi4) {
            const double d = qo_sgn(std::fabs(std::fabs(phi) - kPi4), v);
            delta = (d * (c[3] + c[4] * d * d) + odd_poly(c, phi) - v) / (c[3] + 3.0 * c[4] * d * d + slope);
        } else {
            delta = (odd_poly(c, phi) - v) / slope;
        }
        phi -= delta;
        if (qo_zero(delta)) break;
    }
    return phi;
}

int qo_prj_aspect_adaptive_cylindrical_inv(const qo_spheroid_ae* sph, const double* parm, int n, double* xy,
                                           const int* ivals, const double* dvals)
{
    if (n <= 0) return 0;
    qo_prj::CallConstants k(qo_prj_aspect_adaptive_cylindrical_constants, sph, parm, ivals, dvals);
    if (!k.ok()) return 0;
    const double* c = k.dvals();
    const bool tall = ratio(parm) > 0.7;
    for (int i = 0; i < n; ++i) {
        double* p = xy + 2 * i;
        const double v = p[1] / sph->a;
        const double phi = qo_eq(v, 0.0) ? 0.0 : latitude(c, tall, v);
        p[0] = qo_delta(p[0] / sph->a + parm[2]);
        p[1] = phi;
    }
    return n;
}

}  // namespace

extern "C" const qo_prj_vector qo_prj_aspect_adaptive_cylindrical_vector = {
    43083, 0, "Aspect_Adaptive_Cylindrical", qo_prj_aspect_adaptive_cylindrical_fwd,
    qo_prj_aspect_adaptive_cylindrical_inv, qo_prj_aspect_adaptive_cylindrical_constants,
    qo_prj_aspect_adaptive_cylindrical_valid, nullptr, nullptr};
