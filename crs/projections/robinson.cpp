// Robinson (code 43030) and Robinson_VANTREL (code 43057): table-driven pseudocylindrical world
// projections. The length of each parallel and its distance from the equator are tabulated at
// 5-degree steps and interpolated with the three-point quadratic through the nearest rows; the
// inverse finds the latitude by bisection on the distance table.
// Source: A. H. Robinson, "A New Map Projection: Its Development and Characteristics",
// International Yearbook of Cartography 14 (1974), pp. 145-155; the table as printed in Snyder and
// Voxland, "An Album of Map Projections", USGS PP 1453 (1989) (X = PLEN, Y = PDFE).
// Robinson: x = 0.8487*R*X(phi)*dlam, y = 1.3523*R*Y(phi) (1.3523 = 0.8487*0.5072*pi) on the
// authalic sphere R. Robinson_VANTREL: x = a*X'(phi)*dlam, y = (pi/2)*a*Y(phi) on the sphere
// of radius a, with its own length column X'.
// Parameters: slot 0 False_Easting, 1 False_Northing (metres, applied by the drivers),
// 2 Central_Meridian (lambda0, radians).
// Constants of Robinson, 3 doubles: [0] R (authalic radius, a on a sphere), [1] A = 0.8487*R,
// [2] B = 0.8487*R*0.5072*pi. Robinson_VANTREL keeps none.
#include <cmath>

#include "crs/core/qo_deflist_rows.h"
#include "crs/math/qo_ellipsoid.h"
#include "crs/math/qo_tolerance.h"
#include "crs/projections/prj_common.h"

namespace {

constexpr int kRows = 20;
constexpr double kDeg = 0.017453292519943295;

// Latitudes of the rows; the first mirrors the 5-degree row so that the quadratic near the
// equator is symmetric.
constexpr double kLat[kRows] = {-5 * kDeg, 0.0,       5 * kDeg,  10 * kDeg,       15 * kDeg, 20 * kDeg, 25 * kDeg,
                                30 * kDeg, 35 * kDeg, 40 * kDeg, 45 * kDeg,       50 * kDeg, 55 * kDeg, 60 * kDeg,
                                65 * kDeg, 70 * kDeg, 75 * kDeg, 80 * kDeg,       1.48352986419518, 90 * kDeg};
constexpr double kLenRobinson[kRows] = {0.9986, 1.0,    0.9986, 0.9954, 0.99,   0.9822, 0.973,
                                        0.96,   0.9427, 0.9216, 0.8962, 0.8679, 0.835,  0.7986,
                                        0.7597, 0.7186, 0.6732, 0.6213, 0.5722, 0.5322};
constexpr double kLenVantrel[kRows] = {0.9844, 0.9858, 0.9844, 0.9813, 0.9759, 0.9682, 0.9591,
                                       0.9463, 0.9293, 0.9085, 0.8835, 0.8556, 0.8231, 0.7872,
                                       0.7489, 0.7084, 0.6636, 0.6125, 0.5641, 0.5246};
constexpr double kDist[kRows] = {-0.062, 0.0,    0.062,  0.124,  0.186,  0.248,  0.31,   0.372,  0.434,  0.4958,
                                 0.5571, 0.6176, 0.6769, 0.7346, 0.7903, 0.8435, 0.8936, 0.9394, 0.9761, 1.0};

// The quadratic through rows j-2, j-1 and j (taken as equally spaced), j the first row from 2
// on at or above x; beyond the last row, the last value.
double interpolate(const double* values, double x)
{
    int j = 2;
    while (j < kRows && x > kLat[j]) ++j;
    if (j == kRows) return values[kRows - 1];
    const double t = (x - kLat[j - 1]) / (kLat[j] - kLat[j - 1]);
    return values[j - 2] * t * (t - 1.0) / 2.0 + values[j - 1] * (1.0 - t) * (1.0 + t) +
           values[j] * t * (t + 1.0) / 2.0;
}

// One of the two methods: its length column and its two scales.
struct Table {
    const double* len;
    double ax;  // x scale
    double by;  // y scale
};

void forward(const Table& tb, double lam0, int n, double* xy)
{
    for (int i = 0; i < n; ++i) {
        double* p = xy + 2 * i;
        const double dlam = qo_delta(p[0] - lam0), phi = std::fabs(p[1]);
        const double y = tb.by * interpolate(kDist, phi);
        p[0] = tb.ax * dlam * interpolate(tb.len, phi);
        p[1] = p[1] < 0.0 ? -y : y;
    }
}

// The latitude in [0, pi/2] whose tabulated distance is target, by bisection.
double latitude_of(double target)
{
    double lo = 0.0, hi = QO_PI_2, m;
    for (;;) {
        m = (lo + hi) / 2.0;
        const double r = interpolate(kDist, m) - target;
        if (r == 0.0 || qo_eq(r, 0.0) || lo == hi || qo_eq(lo, hi)) break;
        if (r < 0.0) lo = m;
        else hi = m;
    }
    return m;
}

void inverse(const Table& tb, double lam0, int n, double* xy)
{
    for (int i = 0; i < n; ++i) {
        double* p = xy + 2 * i;
        const double m = latitude_of(std::fabs(p[1]) / tb.by);
        double dlam = p[0] / (tb.ax * interpolate(tb.len, m));
        // On a map centred on Greenwich a point on the eastern edge keeps its side.
        if (lam0 == 0.0 && std::fabs(dlam) > QO_PI && std::fabs(dlam) - QO_PI < 1e-15)
            dlam = std::copysign(QO_PI, dlam);
        p[0] = qo_delta(dlam + lam0);
        p[1] = p[1] < 0.0 ? -m : m;
    }
}

int qo_prj_robinson_constants(qo_constants* c, const qo_spheroid_ae* sph, const double*)
{
    const double r = qo_auth_r(sph->a, sph->e2);
    const double d[3] = {r, 0.8487 * r, ((0.8487 * r) * 0.5072) * QO_PI};
    return qo_prj::store_constants(c, d, 3);
}

int qo_prj_robinson_fwd(const qo_spheroid_ae* sph, const double* parm, int n, double* xy, const int* ivals,
                        const double* dvals)
{
    if (n <= 0) return 0;
    qo_prj::CallConstants k(qo_prj_robinson_constants, sph, parm, ivals, dvals);
    if (!k.ok()) return 0;
    forward({kLenRobinson, k.dvals()[1], k.dvals()[2]}, parm[2], n, xy);
    return n;
}

int qo_prj_robinson_inv(const qo_spheroid_ae* sph, const double* parm, int n, double* xy, const int* ivals,
                        const double* dvals)
{
    if (n <= 0) return 0;
    qo_prj::CallConstants k(qo_prj_robinson_constants, sph, parm, ivals, dvals);
    if (!k.ok()) return 0;
    inverse({kLenRobinson, k.dvals()[1], k.dvals()[2]}, parm[2], n, xy);
    return n;
}

int qo_prj_robinson_vantrel_fwd(const qo_spheroid_ae* sph, const double* parm, int n, double* xy, const int*,
                                const double*)
{
    if (n <= 0) return 0;
    forward({kLenVantrel, sph->a, QO_PI_2 * sph->a}, parm[2], n, xy);
    return n;
}

int qo_prj_robinson_vantrel_inv(const qo_spheroid_ae* sph, const double* parm, int n, double* xy, const int*,
                                const double*)
{
    if (n <= 0) return 0;
    inverse({kLenVantrel, sph->a, QO_PI_2 * sph->a}, parm[2], n, xy);
    return n;
}

int qo_prj_robinson_valid(qo_parameter** parms, const char* name, qo_errext* err)
{
    static constexpr qo_prj::SlotRule kRules[] = {{2, "Central_Meridian", true}};
    return qo_prj::check_slots(parms, name, err, kRules);
}

}  // namespace

extern "C" {
const qo_prj_vector qo_prj_robinson_vector = {
    43030, 0, "Robinson", qo_prj_robinson_fwd, qo_prj_robinson_inv, qo_prj_robinson_constants,
    qo_prj_robinson_valid, nullptr, nullptr};
const qo_prj_vector qo_prj_robinson_vantrel_vector = {
    43057, 0, "Robinson_VANTREL", qo_prj_robinson_vantrel_fwd, qo_prj_robinson_vantrel_inv, nullptr,
    qo_prj_robinson_valid, nullptr, nullptr};
}
