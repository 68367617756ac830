// Van_der_Grinten_I (code 43029): the world inside a circle, on the sphere of radius a (the
// semi-major axis; e2 is not read).
// Formulas: Snyder, "Map Projections: A Working Manual", USGS PP 1395 (1987), pp. 239-242:
// forward eqs. (29-1) to (29-6) with the special cases on the equator and the central meridian;
// inverse by the trigonometric solution of the cubic (Rubincam, 1981) in Snyder's symbols
// c1, c2, c3, d, a1, m1, theta1.
// Parameters: slot 0 False_Easting, 1 False_Northing (metres, applied by the drivers),
// 2 Central_Meridian (lambda0, radians). No constants.
#include <algorithm>
#include <cmath>

#include "crs/core/qo_deflist_rows.h"
#include "crs/math/qo_tolerance.h"
#include "crs/projections/prj_common.h"

namespace {

void forward_point(double a, double dlam, double phi, double* p)
{
    if (qo_eq(phi, 0.0)) {
        p[0] = a * dlam;
        p[1] = 0.0;
        return;
    }
    const double theta = std::asin(std::min(std::fabs(2.0 * phi / QO_PI), 1.0));  // (29-6)
    if (qo_eq(dlam, 0.0) || qo_eq(std::fabs(phi), QO_PI_2)) {
        p[0] = 0.0;
        p[1] = std::copysign(QO_PI * a * std::tan(theta / 2.0), phi);
        return;
    }
    const double A = std::fabs(QO_PI / dlam - dlam / QO_PI) / 2.0;            // (29-3)
    const double G = std::cos(theta) / (std::sin(theta) + std::cos(theta) - 1.0);  // (29-4)
    const double P = G * (2.0 / std::sin(theta) - 1.0);                       // (29-5)
    const double Q = A * A + G;
    const double P2 = P * P, A2 = A * A, d = P2 + A2;
    const double x = QO_PI * a *
                     (A * (G - P2) + std::sqrt(A2 * (G - P2) * (G - P2) - d * (G * G - P2))) / d;  // (29-1)
    const double y = QO_PI * a * (P * Q - A * std::sqrt((A2 + 1.0) * d - Q * Q)) / d;              // (29-2)
    p[0] = dlam < 0.0 ? -x : x;
    p[1] = phi < 0.0 ? -y : y;
}

int qo_prj_van_der_grinten_i_fwd(const qo_spheroid_ae* sph, const double* parm, int n, double* xy, const int*,
                                 const double*)
{
    if (n <= 0) return 0;
    for (int i = 0; i < n; ++i) {
        double* p = xy + 2 * i;
        forward_point(sph->a, qo_delta(p[0] - parm[2]), p[1], p);
    }
    return n;
}

void inverse_point(double a, double lam0, double* p)
{
    const double X = p[0] / (QO_PI * a), Y = p[1] / (QO_PI * a);
    const double X2 = X * X, Y2 = Y * Y, r2 = X2 + Y2;
    const double c1 = -std::fabs(Y) * (1.0 + r2);
    const double c2 = c1 - 2.0 * Y2 + X2;
    const double c3 = -2.0 * c1 + 1.0 + 2.0 * Y2 + r2 * r2;
    const double a1 = (c1 - c2 * c2 / (3.0 * c3)) / c3;
    const double m1 = 2.0 * std::sqrt(std::fabs(a1) / 3.0);
    double phi = 0.0;
    if (!qo_eq(m1, 0.0)) {
        const double d = Y2 / c3 + (2.0 * c2 * c2 * c2 / (c3 * c3 * c3) - 9.0 * c1 * c2 / (c3 * c3)) / 27.0;
        const double k = std::clamp(3.0 * d / (a1 * m1), -1.0, 1.0);
        phi = QO_PI * (-m1 * std::cos(std::acos(k) / 3.0 + QO_PI / 3.0) - c2 / (3.0 * c3));
        if (p[1] < 0.0) phi = -phi;
    }
    double dlam = 0.0;
    if (!qo_eq(X, 0.0))
        dlam = QO_PI * (r2 - 1.0 + std::sqrt(1.0 + 2.0 * (X2 - Y2) + r2 * r2)) / (2.0 * X);
    p[0] = qo_delta(dlam + lam0);
    p[1] = phi;
}

int qo_prj_van_der_grinten_i_inv(const qo_spheroid_ae* sph, const double* parm, int n, double* xy, const int*,
                                 const double*)
{
    if (n <= 0) return 0;
    for (int i = 0; i < n; ++i) inverse_point(sph->a, parm[2], xy + 2 * i);
    return n;
}

int qo_prj_van_der_grinten_i_valid(qo_parameter** parms, const char* name, qo_errext* err)
{
    static constexpr qo_prj::SlotRule kRules[] = {{2, "Central_Meridian", true}};
    return qo_prj::check_slots(parms, name, err, kRules);
}

}  // namespace

extern "C" const qo_prj_vector qo_prj_van_der_grinten_i_vector = {
    43029, 0, "Van_der_Grinten_I", qo_prj_van_der_grinten_i_fwd, qo_prj_van_der_grinten_i_inv, nullptr,
    qo_prj_van_der_grinten_i_valid, nullptr, nullptr};
