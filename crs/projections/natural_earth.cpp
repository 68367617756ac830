// Natural_Earth (code 43077), Natural_Earth_II (code 43078) and Patterson (code 43079):
// polynomial world projections on the sphere of radius a (the semi-major axis; e2 is not read).
// x = a*dlam*L(phi), y = a*D(phi); the inverse solves D(phi) = y/a by Newton's method.
// Sources: B. Savric, B. Jenny, T. Patterson, D. Petrovic, L. Hurni, "A Polynomial Equation for the
// Natural Earth Projection", Cartography and Geographic Information Science 38(4) (2011),
// eqs. (1) and (2); B. Savric, T. Patterson, B. Jenny, "The Natural Earth II world map projection",
// International Journal of Cartography 1(2) (2015), eqs. (1) and (2); T. Patterson, B. Savric,
// B. Jenny, "Introducing the Patterson Cylindrical Projection", Cartographic Perspectives 78
// (2014), eqs. (1) and (2).
// Parameters: slot 0 False_Easting, 1 False_Northing (metres, applied by the drivers),
// 2 Central_Meridian (lambda0, radians). No constants.
#include <cmath>

#include "crs/core/qo_deflist_rows.h"
#include "crs/core/qo_unicode.h"
#include "crs/math/qo_tolerance.h"
#include "crs/projections/prj_common.h"

namespace {

constexpr int kTerms = 10;

// L(phi) = sum len[k]*phi^(2k) and D(phi) = phi * sum dist[k]*phi^(2k), k = 0 .. kTerms-1.
struct Polynomials {
    double len[kTerms];
    double dist[kTerms];
};

constexpr Polynomials kNaturalEarth = {
    {0.8707, -0.131979, -0.013791, 0, 0, 0.003971, -0.001529, 0, 0, 0},
    {1.007226, 0.015085, 0, -0.044475, 0.028874, -0.005916, 0, 0, 0, 0}};
constexpr Polynomials kNaturalEarthII = {
    {0.84719, -0.13063, 0, 0, 0, 0, -0.04515, 0.05494, -0.02326, 0.00331},
    {1.01183, 0, 0, 0, -0.02625, 0.01926, -0.00396, 0, 0, 0}};
constexpr Polynomials kPatterson = {
    {1, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {1.0148, 0, 0.23185, -0.14499, 0.02406, 0, 0, 0, 0, 0}};

// Horner's rule in phi^2 over c[k], or over (2k+1)*c[k] for the derivative of phi*sum.
double horner(const double* c, double phi2, bool derivative)
{
    double s = 0.0;
    for (int k = kTerms - 1; k >= 0; --k) s = s * phi2 + (derivative ? (2 * k + 1) * c[k] : c[k]);
    return s;
}

void forward(const Polynomials& pl, const qo_spheroid_ae* sph, const double* parm, int n, double* xy)
{
    const double a = sph->a, lam0 = parm[2];
    for (int i = 0; i < n; ++i) {
        double* p = xy + 2 * i;
        const double phi = p[1], phi2 = phi * phi;
        p[0] = a * qo_delta(p[0] - lam0) * horner(pl.len, phi2, false);  // (1)
        p[1] = a * phi * horner(pl.dist, phi2, false);                    // (2)
    }
}

// Newton's method on D(phi) = target from phi = target: at most 50 steps, ending after a step
// of 2^-48 or less; the last value is the answer.
double latitude_of(const Polynomials& pl, double target)
{
    double phi = target;
    for (int step = 0; step < 50; ++step) {
        const double phi2 = phi * phi;
        const double delta = (phi * horner(pl.dist, phi2, false) - target) / horner(pl.dist, phi2, true);
        phi -= delta;
        if (delta == 0.0 || std::fabs(delta) <= QO_EPS) break;
    }
    return phi;
}

// Answers the number of points converted: a northing beyond the pole line by more than
// rounding has no position and becomes (NaN, NaN).
int inverse(const Polynomials& pl, const qo_spheroid_ae* sph, const double* parm, int n, double* xy)
{
    const double a = sph->a, lam0 = parm[2];
    const double v_pole = QO_PI_2 * horner(pl.dist, QO_PI_2 * QO_PI_2, false);  // D(pi/2)
    int done = 0;
    for (int i = 0; i < n; ++i) {
        double* p = xy + 2 * i;
        double v = p[1] / a;
        if (!qo_prj::onto_pole_line(v, v_pole)) {
            p[0] = p[1] = qo_double_nan();
            continue;
        }
        const double phi = qo_eq(p[1], 0.0) ? 0.0 : latitude_of(pl, v);
        const double dlam = p[0] / (a * horner(pl.len, phi * phi, false));
        p[0] = qo_delta(dlam + lam0);
        p[1] = phi;
        ++done;
    }
    return done;
}

int qo_prj_natural_earth_fwd(const qo_spheroid_ae* sph, const double* parm, int n, double* xy, const int*,
                             const double*)
{
    if (n <= 0) return 0;
    forward(kNaturalEarth, sph, parm, n, xy);
    return n;
}

int qo_prj_natural_earth_inv(const qo_spheroid_ae* sph, const double* parm, int n, double* xy, const int*,
                             const double*)
{
    if (n <= 0) return 0;
    return inverse(kNaturalEarth, sph, parm, n, xy);
}

int qo_prj_natural_earth_ii_fwd(const qo_spheroid_ae* sph, const double* parm, int n, double* xy, const int*,
                                const double*)
{
    if (n <= 0) return 0;
    forward(kNaturalEarthII, sph, parm, n, xy);
    return n;
}

int qo_prj_natural_earth_ii_inv(const qo_spheroid_ae* sph, const double* parm, int n, double* xy, const int*,
                                const double*)
{
    if (n <= 0) return 0;
    return inverse(kNaturalEarthII, sph, parm, n, xy);
}

int qo_prj_patterson_fwd(const qo_spheroid_ae* sph, const double* parm, int n, double* xy, const int*,
                         const double*)
{
    if (n <= 0) return 0;
    forward(kPatterson, sph, parm, n, xy);
    return n;
}

int qo_prj_patterson_inv(const qo_spheroid_ae* sph, const double* parm, int n, double* xy, const int*,
                         const double*)
{
    if (n <= 0) return 0;
    return inverse(kPatterson, sph, parm, n, xy);
}

int qo_prj_natural_earth_valid(qo_parameter** parms, const char* name, qo_errext* err)
{
    static constexpr qo_prj::SlotRule kRules[] = {{2, "Central_Meridian", true}};
    return qo_prj::check_slots(parms, name, err, kRules);
}

}  // namespace

extern "C" {
const qo_prj_vector qo_prj_natural_earth_vector = {
    43077, 0, "Natural_Earth", qo_prj_natural_earth_fwd, qo_prj_natural_earth_inv, nullptr,
    qo_prj_natural_earth_valid, nullptr, nullptr};
const qo_prj_vector qo_prj_natural_earth_ii_vector = {
    43078, 0, "Natural_Earth_II", qo_prj_natural_earth_ii_fwd, qo_prj_natural_earth_ii_inv, nullptr,
    qo_prj_natural_earth_valid, nullptr, nullptr};
const qo_prj_vector qo_prj_patterson_vector = {
    43079, 0, "Patterson", qo_prj_patterson_fwd, qo_prj_patterson_inv, nullptr, qo_prj_natural_earth_valid,
    nullptr, nullptr};
}
