// Loximuthal (code 43023): rhumb lines from the central point on the central meridian are
// straight, true to scale and true in direction. Spherical, on the sphere of radius a whatever
// the eccentricity.
// Formulas: Snyder, "An Album of Map Projections", USGS PP 1453 (1989), p. 226 (Loximuthal):
// y = R (phi - phi1); x = R dlam (phi - phi1) / ln(tan(pi/4 + phi/2) / tan(pi/4 + phi1/2)), and
// x = R dlam cos(phi1) on the central parallel; the inverse solves both for phi and dlam.
// psi below is that logarithm (the difference of isometric latitudes).
// Parameters (slot, unit): 2 Central_Meridian (rad), 6 Central_Parallel (phi1, rad). False
// easting and northing (slots 0, 1) are added by the drivers.
#include <cmath>

#include "crs/core/qo_deflist_rows.h"
#include "crs/math/qo_tolerance.h"
#include "crs/math/qo_trig.h"
#include "crs/projections/prj_common.h"

namespace {

enum Slot { kLon0 = 2, kPhi1 = 6 };
constexpr double kPoleClamp = 1.570796326794891;  // pi/2 less 25 ulp

bool is_pole(double phi) { return qo_eq(phi, phi >= 0.0 ? QO_PI_2 : -QO_PI_2) != 0; }

// ln(tan(pi/4 + phi/2) / tan(pi/4 + phi1/2)), finite at the poles.
double psi(double phi, double phi1)
{
    return std::log(qo_tan_pid4_plus_phid2(0, 0, phi) / qo_tan_pid4_plus_phid2(0, 0, phi1));
}

}  // namespace

extern "C" {

static int qo_prj_loximuthal_fwd(const qo_spheroid_ae* sph, const double* parm, int n, double* xy, const int*,
                                 const double*)
{
    if (n <= 0) return 0;
    const double a = sph->a, phi1 = parm[kPhi1];
    for (int i = 0; i < n; ++i) {
        double* p = xy + 2 * i;
        const double dlam = qo_delta(p[0] - parm[kLon0]);
        double phi = p[1];
        if (qo_eq(phi, phi1)) {
            p[0] = a * dlam * std::cos(phi1);
            p[1] = 0.0;
            continue;
        }
        if (is_pole(phi)) phi = std::copysign(kPoleClamp, phi);
        p[0] = a * dlam * (phi - phi1) / psi(phi, phi1);
        p[1] = a * (phi - phi1);
    }
    return n;
}

static int qo_prj_loximuthal_inv(const qo_spheroid_ae* sph, const double* parm, int n, double* xy, const int*,
                                 const double*)
{
    if (n <= 0) return 0;
    const double a = sph->a, phi1 = parm[kPhi1];
    for (int i = 0; i < n; ++i) {
        double* p = xy + 2 * i;
        const double x = p[0], y = p[1];
        double phi, dlam;
        if (y == 0.0 || std::fabs(y) <= (1.0 + std::fabs(y) / 2.0) * QO_EPS) {
            phi = phi1;
            dlam = x / (a * std::cos(phi1));
        } else {
            phi = y / a + phi1;
            dlam = x / (a * (phi - phi1)) * psi(phi, phi1);
            if (std::fabs(dlam) > QO_PI && qo_eq(std::fabs(dlam), QO_PI)) dlam = std::copysign(QO_PI, dlam);
        }
        p[0] = qo_delta(dlam + parm[kLon0]);
        p[1] = phi;
    }
    return n;
}

static int qo_prj_loximuthal_valid(qo_parameter** parms, const char* name, qo_errext* err)
{
    static const qo_prj::SlotRule rules[] = {{kLon0, "Central_Meridian", true}, {kPhi1, "Central_Parallel", true}};
    return qo_prj::check_slots(parms, name, err, rules);
}

const qo_prj_vector qo_prj_loximuthal_vector = {
    43023, 0, "Loximuthal", qo_prj_loximuthal_fwd, qo_prj_loximuthal_inv, nullptr, qo_prj_loximuthal_valid,
    nullptr, nullptr,
};

}  // extern "C"
