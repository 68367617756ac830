// Hotine oblique Mercator, two-point form: Hotine_Oblique_Mercator_Two_Point_Center (code 43035)
// and Hotine_Oblique_Mercator_Two_Point_Natural_Origin (code 43025), and the two-point core that
// the horizon code calls by name.
//
// The central line runs through two given points; the grid's centre is where it reaches a given
// latitude. Formulas: Snyder, "Map Projections: A Working Manual", USGS PP 1395 (1987), p. 73
// (the two-point alternative: H, L, F, J, P, lambda0, gamma0, alpha_c), with Snyder's
// t^B = exp(-B psi) written through the isometric latitude psi of the conformal latitude:
//   lambda0 = (lambda1 + lambda2)/2 - atan(tan(B (lambda1 - lambda2)/2)
//             tanh(B (psi1 + psi2)/2 + ln E) / tanh(B (psi1 - psi2)/2)) / B,
//   gamma0  = atan(sin(B (lambda1 - lambda0)) / sinh(B psi1 + ln E)),  alpha_c = asin(D sin gamma0).
// The remaining constants and the per-point formulas are those of the azimuth form
// (hotine_azimuth.cpp), whose core converts the points.
//
// Parameters (slot, unit): False_Easting (0, m) and False_Northing (1, m), applied by the
// drivers; Latitude_Of_1st_Point phi1 (3, rad), Latitude_Of_2nd_Point phi2 (4, rad),
// Longitude_Of_1st_Point lambda1 (8, rad), Longitude_Of_2nd_Point lambda2 (9, rad) and
// Latitude_Of_Center phi_c (11, rad), all required; Scale_Factor k0 (5).
// Constants: the 29 of hotine_oblique_mercator.h.
#include <cmath>

#include "crs/core/qo_deflist_rows.h"
#include "crs/math/qo_auxsphere.h"
#include "crs/math/qo_tolerance.h"
#include "crs/projections/hotine_oblique_mercator.h"
#include "crs/projections/hotine_setup.h"
#include "crs/projections/prj_common.h"

namespace {

constexpr double kOffPole = 1.5707961267948967;  // pi/2 - 2e-7

enum class Setup { ok, degenerate, no_azimuth };

double off_pole(double phi) { return phi >= 0.0 ? kOffPole : -kOffPole; }

// Azimuth at (lambda1, 0) of the great circle towards (lambda2, phi2), on the sphere.
double equator_azimuth(double lam1, double lam2, double phi2)
{
    const double dlam = qo_delta(lam2 - lam1);
    return std::atan2(std::cos(phi2) * std::sin(dlam), std::sin(phi2));
}

// The 29 constants from the two points and the centre latitude.
Setup two_point_setup(const qo_spheroid_ae* sph, const double* parm, double* d, int flags)
{
    const double a = sph->a, e2 = sph->e2, k0 = parm[5];
    double phic = parm[11], lam1 = parm[8], phi1 = parm[3], lam2 = parm[9], phi2 = parm[4];
    if (qo_eq(lam1, lam2) && qo_eq(phi1, phi2)) return Setup::degenerate;  // one point given twice
    // The same point again with longitudes whole turns apart: no line either (the formula for
    // lambda0 would divide 0 by 0, or a rounding residue by 0).
    if (qo_eq(phi1, phi2) && qo_zero(qo_delta(lam1 - lam2))) return Setup::degenerate;
    if (qo_prj::at_pole(phi1) && qo_prj::at_pole(phi2) && qo_eq(phi1, phi2)) return Setup::degenerate;

    // A point at a pole takes the other point's longitude: the line runs along that meridian.
    if (qo_prj::at_pole(phic)) phic = off_pole(phic);
    if (qo_prj::at_pole(phi1)) {
        lam1 = lam2;
        phi1 = off_pole(phi1);
    }
    if (qo_prj::at_pole(phi2)) {
        lam2 = lam1;
        phi2 = off_pole(phi2);
    }

    double* block = d + 11;
    qo_chi_conformal_constants(block, flags, e2);
    const qo_prj::HotineCentre h = qo_prj::hotine_centre(a, e2, phic, block);
    const double B = h.B, lnE = h.lnE;
    const double psi1 = qo_prj::isometric_latitude(block, e2, phi1);
    const double psi2 = qo_prj::isometric_latitude(block, e2, phi2);

    if (lam1 - lam2 > QO_PI) lam2 += QO_TWO_PI;
    else if (lam1 - lam2 < -QO_PI) lam2 -= QO_TWO_PI;
    const double J = std::tan((lam1 - lam2) * (B / 2.0)) * std::tanh((psi1 + psi2) * (B / 2.0) + lnE) /
                     std::tanh((psi1 - psi2) * (B / 2.0));
    // 0/0 on the sphere with both points and the centre on the equator: no line follows.
    if (std::isnan(J)) return Setup::degenerate;
    const double lam0 = qo_delta((lam1 + lam2) / 2.0 - std::atan(J) / B);

    double g0;
    if (!qo_prj::is_sphere(e2) || phi1 != 0.0) {
        g0 = std::atan(std::sin(B * qo_delta(lam1 - lam0)) / std::sinh(psi1 * B + lnE));
    } else {
        g0 = equator_azimuth(lam1, qo_delta(lam2), phi2);
        if (g0 > QO_PI_2) g0 -= QO_PI;
        else if (g0 < -QO_PI_2) g0 += QO_PI;
    }
    const double cos_g0 = qo_prj::exact_cos(g0), sin_g0 = std::sin(g0);

    const double sin_alpha = h.D * sin_g0;
    if (sin_alpha > 1.0 || sin_alpha < -1.0) return Setup::no_azimuth;  // the line misses phi_c
    const double alphac = std::asin(sin_alpha);
    const double cos_alpha = qo_prj::exact_cos(alphac);

    double K = std::sinh(B * h.psic + lnE) * std::tan(g0);
    K = K > 1.0 ? 1.0 : (K < -1.0 ? -1.0 : K);
    const double lamc = qo_delta(lam0 + std::asin(K) / B);
    d[0] = B;
    d[1] = lnE;
    d[2] = lam0;
    d[3] = sin_g0;
    d[4] = cos_g0;
    d[5] = sin_alpha;
    d[6] = cos_alpha;
    d[7] = qo_prj::hotine_uc(h, k0, cos_alpha, sin_g0, cos_g0, qo_delta(lamc - lam0));
    d[8] = g0 * 0.5;
    d[9] = h.A * k0 / B;
    d[10] = 1.0 / d[9];
    return Setup::ok;
}

}  // namespace

extern "C" {

int qo_prj_hotine_two_point_constants(qo_constants* c, const qo_spheroid_ae* sph, const double* parm)
{
    double d[QO_HOTINE_CONSTANTS_COUNT] = {};
    switch (two_point_setup(sph, parm, d, 0)) {
    case Setup::degenerate:
        return -1;  // the record keeps what it had
    case Setup::no_azimuth:
        qo_constants_ivals_set(c, nullptr);
        qo_constants_dvals_set(c, nullptr);
        return -1;
    case Setup::ok:
        break;
    }
    d[28] = 0.0;
    return qo_prj::store_constants(c, d, QO_HOTINE_CONSTANTS_COUNT);
}

int qo_prj_hotine_two_point_fwd(const qo_spheroid_ae* sph, const double* parm, int n, double* xy, const int* ivals,
                                const double* dvals)
{
    if (n <= 0) return 0;
    double local[QO_HOTINE_CONSTANTS_COUNT] = {};
    if (!dvals) {
        if (two_point_setup(sph, parm, local, QO_AUXSPHERE_FORWARD) != Setup::ok) return 0;
        dvals = local;
    }
    return qo_prj_hotine_azimuth_fwd(sph, parm, n, xy, ivals, dvals);
}

int qo_prj_hotine_two_point_inv(const qo_spheroid_ae* sph, const double* parm, int n, double* xy, const int* ivals,
                                const double* dvals)
{
    if (n <= 0) return 0;
    double local[QO_HOTINE_CONSTANTS_COUNT] = {};
    if (!dvals) {
        if (two_point_setup(sph, parm, local, QO_AUXSPHERE_FORWARD | QO_AUXSPHERE_INVERSE) != Setup::ok) return 0;
        dvals = local;
    }
    return qo_prj_hotine_azimuth_inv(sph, parm, n, xy, ivals, dvals);
}

static constexpr qo_prj::HotineGrid kCentreGrid = {qo_prj_hotine_two_point_constants, qo_prj_hotine_two_point_fwd,
                                                   qo_prj::rotation_by_alpha_c, true};
static constexpr qo_prj::HotineGrid kCentreInverse = {qo_prj_hotine_two_point_constants,
                                                      qo_prj_hotine_two_point_inv, qo_prj::rotation_by_alpha_c, true};
static constexpr qo_prj::HotineGrid kOriginGrid = {qo_prj_hotine_two_point_constants, qo_prj_hotine_two_point_fwd,
                                                   qo_prj::rotation_by_alpha_c, false};
static constexpr qo_prj::HotineGrid kOriginInverse = {qo_prj_hotine_two_point_constants,
                                                      qo_prj_hotine_two_point_inv, qo_prj::rotation_by_alpha_c, false};

static int qo_prj_hotine_two_point_center_fwd(const qo_spheroid_ae* sph, const double* parm, int n, double* xy,
                                              const int* ivals, const double* dvals)
{
    return qo_prj::hotine_grid_fwd(kCentreGrid, sph, parm, n, xy, ivals, dvals);
}

static int qo_prj_hotine_two_point_center_inv(const qo_spheroid_ae* sph, const double* parm, int n, double* xy,
                                              const int* ivals, const double* dvals)
{
    return qo_prj::hotine_grid_inv(kCentreInverse, sph, parm, n, xy, ivals, dvals);
}

static int qo_prj_hotine_two_point_natorigin_fwd(const qo_spheroid_ae* sph, const double* parm, int n, double* xy,
                                                 const int* ivals, const double* dvals)
{
    return qo_prj::hotine_grid_fwd(kOriginGrid, sph, parm, n, xy, ivals, dvals);
}

static int qo_prj_hotine_two_point_natorigin_inv(const qo_spheroid_ae* sph, const double* parm, int n, double* xy,
                                                 const int* ivals, const double* dvals)
{
    return qo_prj::hotine_grid_inv(kOriginInverse, sph, parm, n, xy, ivals, dvals);
}

static int qo_prj_hotine_two_point_valid(qo_parameter** parms, const char* name, qo_errext* err)
{
    static constexpr qo_prj::SlotRule kRules[] = {
        {5, "Scale_Factor", false},
        {8, "Longitude_Of_1st_Point", true},
        {9, "Longitude_Of_2nd_Point", true},
        {3, "Latitude_Of_1st_Point", true},
        {4, "Latitude_Of_2nd_Point", true},
        {11, "Latitude_Of_Center", true},
    };
    return qo_prj::check_slots(parms, name, err, kRules);
}

const qo_prj_vector qo_prj_hotine_two_point_center_vector = {
    43035, 0, "Hotine_Oblique_Mercator_Two_Point_Center", qo_prj_hotine_two_point_center_fwd,
    qo_prj_hotine_two_point_center_inv, qo_prj_hotine_two_point_constants, qo_prj_hotine_two_point_valid, nullptr,
    nullptr};

const qo_prj_vector qo_prj_hotine_two_point_natorigin_vector = {
    43025, 0, "Hotine_Oblique_Mercator_Two_Point_Natural_Origin", qo_prj_hotine_two_point_natorigin_fwd,
    qo_prj_hotine_two_point_natorigin_inv, qo_prj_hotine_two_point_constants, qo_prj_hotine_two_point_valid,
    nullptr, nullptr};

}  // extern "C"
