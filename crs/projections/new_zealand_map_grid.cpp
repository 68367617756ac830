// New_Zealand_Map_Grid (code 43040): the conformal New Zealand Map Grid by its published
// polynomial method: a real series for the isometric-latitude difference and a complex
// polynomial in zeta = dpsi + i dlambda, with two Newton steps in the inverse (far from the
// origin, where two do not settle, Newton's method run to convergence). Only the
// semi-major axis is used; the coefficients fix the figure.
// Formulas and coefficients: Land Information New Zealand, "New Zealand Map Grid" (the NZMG
// conversion, also EPSG Guidance Note 7-2, method 9811): dpsi = sum A_k dphi^k with dphi in
// units of 10^5 arc-seconds; z = sum B_k zeta^k; inverse zeta0 = sum C_k z^k refined by
// zeta <- (z + sum (k-1) B_k zeta^k) / (sum k B_k zeta^(k-1)); dphi = sum D_k dpsi^k.
// Parameters: slot 0 False_Easting, 1 False_Northing (metres, applied by the drivers),
// 2 Longitude_Of_Origin (lambda0), 6 Latitude_Of_Origin (phi0); radians. No constants.
#include <cmath>

#include "crs/core/qo_deflist_rows.h"
#include "crs/core/qo_unicode.h"
#include "crs/math/qo_complex.h"
#include "crs/math/qo_tolerance.h"
#include "crs/projections/prj_common.h"

namespace {

constexpr double kA[10] = {0.6399175073, -0.1358797613, 0.063294409, -0.02526853, 0.0117879,
                           -0.0055161,   0.0026906,     -0.001333,   0.00067,     -0.00034};
constexpr qo_dcomplex kB[6] = {{0.7557853228, 0.0},         {0.249204646, 0.003371507},
                               {-0.001541739, 0.04105856},  {-0.10162907, 0.01727609},
                               {-0.26623489, -0.36249218},  {-0.6870983, -1.1651967}};
constexpr qo_dcomplex kC[6] = {{1.3231270439, 0.0},         {-0.577245789, -0.007809598},
                               {0.508307513, -0.112208952}, {-0.15094762, 0.18200602},
                               {1.01418179, 1.64497696},    {1.9660549, 2.5127645}};
constexpr double kD[9] = {1.5627014243, 0.5185406398, -0.03333098, -0.1052906, -0.0368594,
                          0.007317,     0.0122,       0.00394,     -0.0013};
// Within |z| = 0.25 of the origin (1600 km, the grid's whole area and far beyond) two Newton
// steps from the series start settle zeta to rounding. Beyond it the series start is no guide:
// the inverse steps from zeta = z until a step moves zeta by no more than kSettled, at most
// kFarSteps times, and refuses a point that does not settle.
constexpr double kNearSquared = 0.0625;
constexpr int kFarSteps = 20;
constexpr double kSettled = 1e-12;
constexpr double kRadToSeries = 2.0626480624709638;   // radians to 10^5 arc-seconds
constexpr double kSeriesToRad = 0.48481368110953593;  // 10^5 arc-seconds to radians

// sum_{k=1..N} coef[k-1] z^k
template <int N>
qo_dcomplex complex_series(const qo_dcomplex (&coef)[N], qo_dcomplex z)
{
    qo_dcomplex power = z, sum{0.0, 0.0};
    for (int k = 0; k < N; ++k) {
        sum = qo_dcomp_add(sum, qo_dcomp_mult(coef[k], power));
        power = qo_dcomp_mult(power, z);
    }
    return sum;
}

template <int N>
double real_series(const double (&coef)[N], double v)
{
    double sum = 0.0;
    for (int k = 0; k < N; ++k)
        sum += coef[k] * std::pow(v, k + 1);
    return sum;
}

int qo_prj_new_zealand_map_grid_fwd(const qo_spheroid_ae* sph, const double* parm, int n, double* xy, const int*,
                                    const double*)
{
    if (n <= 0) return 0;
    const double a = sph->a, lam0 = parm[2], phi0 = parm[6];
    for (int i = 0; i < n; ++i) {
        double* p = xy + 2 * i;
        const double dpsi = real_series(kA, (p[1] - phi0) * kRadToSeries);
        const qo_dcomplex z = complex_series(kB, qo_dcomplex{dpsi, qo_delta(p[0] - lam0)});
        p[0] = a * z.im;  // easting
        p[1] = a * z.re;  // northing
    }
    return n;
}

// One Newton step of zeta for z = sum B_k zeta^k.
qo_dcomplex newton_step(qo_dcomplex z, qo_dcomplex zeta)
{
    qo_dcomplex num = z, den{0.0, 0.0};
    qo_dcomplex power{1.0, 0.0};  // zeta^(k-1)
    for (int k = 1; k <= 6; ++k) {
        const qo_dcomplex b = kB[k - 1];
        den = qo_dcomp_add(den, qo_dcomp_mult(qo_dcomplex{b.re * k, b.im * k}, power));
        power = qo_dcomp_mult(power, zeta);  // zeta^k
        if (k >= 2) num = qo_dcomp_add(num, qo_dcomp_mult(qo_dcomplex{b.re * (k - 1), b.im * (k - 1)}, power));
    }
    return qo_dcomp_div(num, den);
}

// Far from the origin: Newton's steps from zeta = z until one moves zeta by no more than
// kSettled; false when kFarSteps do not get there.
bool solve_far(qo_dcomplex z, qo_dcomplex& zeta)
{
    zeta = z;
    for (int step = 0; step < kFarSteps; ++step) {
        const qo_dcomplex next = newton_step(z, zeta);
        const double moved = std::fabs(next.re - zeta.re) + std::fabs(next.im - zeta.im);
        zeta = next;
        if (moved <= kSettled) return true;
    }
    return false;
}

int qo_prj_new_zealand_map_grid_inv(const qo_spheroid_ae* sph, const double* parm, int n, double* xy, const int*,
                                    const double*)
{
    if (n <= 0) return 0;
    const double a = sph->a, lam0 = parm[2], phi0 = parm[6];
    int done = 0;
    for (int i = 0; i < n; ++i) {
        double* p = xy + 2 * i;
        const qo_dcomplex z{p[1] / a, p[0] / a};
        qo_dcomplex zeta;
        if (z.re * z.re + z.im * z.im <= kNearSquared) {
            zeta = complex_series(kC, z);
            zeta = newton_step(z, zeta);
            zeta = newton_step(z, zeta);
        } else if (!solve_far(z, zeta)) {
            p[0] = p[1] = qo_double_nan();
            continue;
        }
        p[1] = phi0 + kSeriesToRad * real_series(kD, zeta.re);
        p[0] = qo_delta(zeta.im + lam0);
        ++done;
    }
    return done;
}

int qo_prj_new_zealand_map_grid_valid(qo_parameter** parms, const char* name, qo_errext* err)
{
    static constexpr qo_prj::SlotRule kRules[] = {{2, "Longitude_Of_Origin", true}, {6, "Latitude_Of_Origin", false}};
    return qo_prj::check_slots(parms, name, err, kRules);
}

}  // namespace

extern "C" const qo_prj_vector qo_prj_new_zealand_map_grid_vector = {
    43040, 0, "New_Zealand_Map_Grid", qo_prj_new_zealand_map_grid_fwd, qo_prj_new_zealand_map_grid_inv, nullptr,
    qo_prj_new_zealand_map_grid_valid, nullptr, nullptr};
