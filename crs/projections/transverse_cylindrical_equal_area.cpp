// Transverse_Cylindrical_Equal_Area (code 43082): the transverse aspect of the cylindrical
// equal-area projection, true to scale k0 along the central meridian.
// Formulas: Snyder, "Map Projections: A Working Manual", USGS PP 1395 (1987), ch. 10, the
// transverse aspect on the sphere and on the ellipsoid (pp. 79-85), through the authalic
// latitude beta (3-11), (3-18) and the rectifying latitude mu (3-20), (3-26); beta_c is the
// authalic latitude of the point's foot on the central meridian of the authalic sphere, phi_c
// its geodetic latitude and mu_c its rectifying latitude.
// Parameters: slot 0 False_Easting, 1 False_Northing (metres, applied by the drivers),
// 2 Central_Meridian (lambda0), 5 Scale_Factor (k0), 6 Latitude_Of_Origin (phi0); radians.
// Constants: sphere 2 doubles {a / k0, a k0}; ellipsoid 41 doubles {a / k0, A k0, mu0, M0 (not
// read), Rq / k0, [5..22] rectifying block, [23..40] authalic block}, A the rectifying radius and
// Rq the authalic radius.
// Spheroids flatter than an inverse flattening of 1.81 are refused (nothing converted) in quillet.
#include <cmath>

#include "crs/core/qo_deflist_rows.h"
#include "crs/math/qo_auxsphere.h"
#include "crs/math/qo_ellipsoid.h"
#include "crs/math/qo_tolerance.h"
#include "crs/math/qo_trig.h"
#include "crs/projections/prj_common.h"

namespace {

constexpr int kSphereCount = 2;
constexpr int kEllipsoidCount = 41;
enum { kAOverK = 0, kRectK, kMu0, kM0, kAuthOverK, kRectBlock = 5, kAuthBlock = 23 };

#ifdef QUILLET_MORVANE_REVISION
constexpr bool kMorvane = true;
#else
constexpr bool kMorvane = false;
#endif

// The series and exact forms below lose their meaning for extremely flat figures.
constexpr double kMinInverseFlattening = 1.81;

bool refused(double e2)
{
    if (kMorvane || qo_prj::is_sphere(e2)) return false;
    return 1.0 / (1.0 - std::sqrt(1.0 - e2)) < kMinInverseFlattening;
}

int qo_prj_transverse_cylindrical_eqarea_constants(qo_constants* c, const qo_spheroid_ae* sph, const double* parm)
{
    const double a = sph->a, e2 = sph->e2, k0 = parm[5], phi0 = parm[6];
    double d[kEllipsoidCount] = {};
    d[kAOverK] = a / k0;
    if (qo_prj::is_sphere(e2)) {
        d[kRectK] = a * k0;
        return qo_prj::store_constants(c, d, kSphereCount);
    }
    const int both = QO_AUXSPHERE_FORWARD | QO_AUXSPHERE_INVERSE;
    qo_mu_rectifying_constants(d + kRectBlock, both, e2);
    qo_beta_authalic_constants(d + kAuthBlock, both, e2);
    d[kRectK] = qo_rect_r(a, e2) * k0;
    d[kMu0] = qo_phi_to_mu_wconst(d + kRectBlock, e2, phi0);
    d[kM0] = qo_q(a, e2, phi0);
    d[kAuthOverK] = qo_auth_r(a, e2) / k0;
    return qo_prj::store_constants(c, d, kEllipsoidCount);
}

// An auxiliary-latitude conversion of an angle that may lie beyond +-pi/2: quillet passes it on
// as it is; morvane reflects it about the pole into range, converts, and reflects back.
template <double (*Convert)(const double*, double, double)>
double convert_any(const double* block, double e2, double v)
{
    if (!kMorvane || std::fabs(v) <= QO_PI_2) return Convert(block, e2, v);
    const double turn = std::copysign(QO_PI, v);
    return turn - Convert(block, e2, turn - v);
}

bool on_pole(double v)
{
    return qo_eq(v, QO_PI_2) || qo_eq(v, -QO_PI_2);
}

int qo_prj_transverse_cylindrical_eqarea_fwd(const qo_spheroid_ae* sph, const double* parm, int n, double* xy,
                                             const int* ivals, const double* dvals)
{
    if (n <= 0 || refused(sph->e2)) return 0;
    qo_prj::CallConstants k(qo_prj_transverse_cylindrical_eqarea_constants, sph, parm, ivals, dvals);
    if (!k.ok()) return 0;
    const double e2 = sph->e2, lam0 = parm[2], phi0 = parm[6];
    const double* d = k.dvals();
    if (qo_prj::is_sphere(e2)) {
        for (int i = 0; i < n; ++i) {
            double* p = xy + 2 * i;
            const double lam = qo_delta(p[0] - lam0), phi = p[1];
            p[0] = d[kAOverK] * qo_cos(phi) * qo_sin(lam);                                
            p[1] = d[kRectK] * (std::atan2(qo_sin(phi), qo_cos(phi) * qo_cos(lam)) - phi0);
        }
        return n;
    }
    const double* rect = d + kRectBlock;
    const double* auth = d + kAuthBlock;
    for (int i = 0; i < n; ++i) {
        double* p = xy + 2 * i;
        const double lam = qo_delta(p[0] - lam0);
        const double beta = qo_phi_to_beta_wconst(auth, e2, p[1]);                         // (3-11)
        const double beta_c = std::atan2(qo_sin(beta), qo_cos(beta) * qo_cos(lam));       
        const double phi_c = convert_any<qo_beta_to_phi_wconst>(auth, e2, beta_c);          // (3-18)
        const double mu_c = convert_any<qo_phi_to_mu_wconst>(rect, e2, phi_c);              // (3-20)
        const double cos_b = std::cos(beta), sin_l = std::sin(lam);
        if (on_pole(beta_c))
            p[0] = d[kAuthOverK] * cos_b * sin_l;
        else
            p[0] = d[kAOverK] * cos_b * sin_l * std::cos(phi_c) / (std::cos(beta_c) * qo_w(e2, phi_c));
        p[1] = d[kRectK] * (mu_c - d[kMu0]);
    }
    return n;
}

// Longitude of a point whose foot lies on a pole: the central meridian or a quarter turn off it.
double pole_foot_longitude(double x, double foot_mu, double lam0)
{
    if (x == 0.0 || std::fabs(x) <= QO_EPS) return lam0;
    const double side = kMorvane ? foot_mu : x;
    return qo_delta(side > 0.0 ? lam0 + QO_PI_2 : lam0 - QO_PI_2);
}

int qo_prj_transverse_cylindrical_eqarea_inv(const qo_spheroid_ae* sph, const double* parm, int n, double* xy,
                                             const int* ivals, const double* dvals)
{
    if (n <= 0 || refused(sph->e2)) return 0;
    qo_prj::CallConstants k(qo_prj_transverse_cylindrical_eqarea_constants, sph, parm, ivals, dvals);
    if (!k.ok()) return 0;
    const double e2 = sph->e2, lam0 = parm[2], phi0 = parm[6];
    const double* d = k.dvals();
    if (qo_prj::is_sphere(e2)) {
        for (int i = 0; i < n; ++i) {
            double* p = xy + 2 * i;
            const double bigD = p[0] / d[kAOverK];
            const double m = std::sqrt(1.0 - bigD * bigD);
            const double bigE = p[1] / d[kRectK] + phi0;
            p[0] = qo_delta(std::atan2(bigD, m * std::cos(bigE)) + lam0);
            p[1] = std::asin(m * std::sin(bigE));                         
        }
        return n;
    }
    const double* rect = d + kRectBlock;
    const double* auth = d + kAuthBlock;
    for (int i = 0; i < n; ++i) {
        double* p = xy + 2 * i;
        const double x = p[0];
        const double foot_mu = p[1] / d[kRectK] + d[kMu0];                     
        const double phi_c = convert_any<qo_mu_to_phi_wconst>(rect, e2, foot_mu);  // (3-26)
        const double beta_c = convert_any<qo_phi_to_beta_wconst>(auth, e2, phi_c);  // (3-11)
        if (on_pole(beta_c)) {
            const double r = x / d[kAuthOverK];
            const double beta = std::copysign(std::asin(std::sqrt(1.0 - r * r)), beta_c);
            p[0] = pole_foot_longitude(x, foot_mu, lam0);
            p[1] = qo_beta_to_phi_wconst(auth, e2, beta);
            continue;
        }
        const double s = x * qo_cos(beta_c) * qo_w(e2, phi_c) / (qo_cos(phi_c) * d[kAOverK]);
        const double w = std::sqrt(1.0 - s * s);
        p[0] = qo_delta(std::atan2(s, std::cos(beta_c) * w) + lam0);       
        p[1] = qo_beta_to_phi_wconst(auth, e2, std::asin(w * qo_sin(beta_c)));  // (3-18)
    }
    return n;
}

int qo_prj_transverse_cylindrical_eqarea_valid(qo_parameter** parms, const char* name, qo_errext* err)
{
    static constexpr qo_prj::SlotRule kRules[] = {
        {5, "Scale_Factor", false}, {6, "Latitude_Of_Origin", false}, {2, "Central_Meridian", true}};
    return qo_prj::check_slots(parms, name, err, kRules);
}

}  // namespace

extern "C" const qo_prj_vector qo_prj_transverse_cylindrical_eqarea_vector = {
    43082, 0, "Transverse_Cylindrical_Equal_Area", qo_prj_transverse_cylindrical_eqarea_fwd,
    qo_prj_transverse_cylindrical_eqarea_inv, qo_prj_transverse_cylindrical_eqarea_constants,
    qo_prj_transverse_cylindrical_eqarea_valid, nullptr, nullptr};
