// Ney_Modified_Conic (code 43062): a conic for polar regions with the radii of the Lambert conformal
// conic through two standard parallels, but with the meridians at their true longitude differences
// (theta = dlam instead of n*dlam), so that the whole circle of longitudes fills the full circle
// around the apex. With both parallels at the same pole it is the polar stereographic projection,
// shifted so that the latitude of origin lies on the x axis (run through the Stereographic record).
// Formulas: the conic radii of Snyder, "Map Projections: A Working Manual", USGS PP 1395 (1987),
// pp. 104-110: sphere eqs. (15-1) to (15-3), ellipsoid eqs. (15-7) to (15-11) with
// t = tan(pi/4 - chi/2) of the conformal latitude chi; the inverse through
// eqs. (14-10), (14-11) and (15-11).
// Parameters: slot 0 False_Easting, 1 False_Northing (metres, applied by the drivers),
// 2 Central_Meridian (lambda0), 3 Standard_Parallel_1 (phi1), 4 Standard_Parallel_2 (phi2),
// 6 Latitude_Of_Origin (phi0), radians; 5 Scale_Factor (k0).
// Constants, conic case: sphere 3 doubles {n, a*F, rho0}; ellipsoid 21: [0] n, [1] a*F (signed as
// n), [2] rho0, [3..19] conformal-latitude block, [20] room the block may use, otherwise 0.
// Polar case: the Stereographic record's constants for the polar parameter array.
#include <cmath>

#include "crs/core/qo_deflist_rows.h"
#include "crs/core/qo_parameter.h"
#include "crs/core/qo_prj_parm_rules.h"
#include "crs/math/qo_auxsphere.h"
#include "crs/math/qo_complex.h"
#include "crs/math/qo_ellipsoid.h"
#include "crs/math/qo_tolerance.h"
#include "crs/math/qo_trig.h"
#include "crs/projections/prj_common.h"

namespace {

constexpr int kSphereCount = 3;
constexpr int kEllipsoidCount = 21;
constexpr int kBlock = 3;

enum class Kind { Polar, Conic, Rejected };

bool is_pole(double phi) { return qo_eq(phi, QO_PI_2) || qo_eq(phi, -QO_PI_2); }

Kind kind_of(const double* parm)
{
    const double phi1 = parm[3], phi2 = parm[4];
    if (qo_eq(phi1, phi2) && is_pole(phi1)) return Kind::Polar;
    if (qo_eq(phi1, -phi2) || is_pole(phi1) || is_pole(phi2)) return Kind::Rejected;
    return Kind::Conic;
}

// The parameter array the Stereographic record gets in the polar case.
void polar_parm(const double* parm, double* p)
{
    for (int i = 0; i < QO_PARM_COUNT; ++i) p[i] = 0.0;
    p[0] = parm[0];
    p[1] = parm[1];
    p[2] = parm[2];
    p[5] = parm[5];
    p[6] = parm[3];
}

// ---- Conic case --------------------------------------------------------------------------

int conic_constants(qo_constants* c, const qo_spheroid_ae* sph, const double* parm)
{
    const double a = sph->a, e2 = sph->e2, phi1 = parm[3], phi2 = parm[4], phi0 = parm[6];
    const bool sphere = qo_prj::is_sphere(e2);
    double d[kEllipsoidCount] = {};
    const double* block = d + kBlock;
    if (!sphere) qo_chi_conformal_constants(d + kBlock, 0, e2);
    auto psi = [&](double phi) { return sphere ? phi : qo_phi_to_chi_wconst(block, e2, phi); };
    auto m = [&](double phi) { return sphere ? std::cos(phi) : std::cos(phi) / qo_w(e2, phi); };   // (14-15)
    auto t = [&](double phi) { return qo_tan_pid4_minus_phid2(1, 1, psi(phi)); };                 // (15-9)
    const double n = qo_eq(phi1, phi2) ? std::sin(phi1)
                                       : (std::log(m(phi1)) - std::log(m(phi2))) /
                                             (std::log(t(phi1)) - std::log(t(phi2)));  // (15-8)
    const double af = a * m(phi1) / (n * std::pow(t(phi1), n));                          // (15-10)
    const double psi0 = psi(phi0);
    const double t0 = n > 0.0 ? qo_tan_pid4_minus_phid2(0, 1, psi0) : qo_tan_pid4_plus_phid2(0, 1, psi0);
    d[0] = n;
    d[1] = af;
    d[2] = af * std::pow(std::fabs(t0), std::fabs(n));  // (15-7) at phi0
    return qo_prj::store_constants(c, d, sphere ? kSphereCount : kEllipsoidCount);
}

void conic_fwd(const qo_spheroid_ae* sph, const double* parm, int n, double* xy, const double* d)
{
    const double e2 = sph->e2, k0 = parm[5], cone = d[0], af = d[1], rho0 = d[2];
    const bool sphere = qo_prj::is_sphere(e2);
    const double s = cone < 0.0 ? -1.0 : 1.0;
    for (int i = 0; i < n; ++i) {
        double* p = xy + 2 * i;
        const double dlam = qo_delta(p[0] - parm[2]);
        const double psi = sphere ? p[1] : qo_phi_to_chi_wconst(d + kBlock, e2, p[1]);
        const double t = cone > 0.0 ? qo_tan_pid4_minus_phid2(0, 0, psi) : qo_tan_pid4_plus_phid2(0, 0, psi);
        const double rho = af * std::pow(t, std::fabs(cone));  // (15-7)
        const double theta = s * dlam;                         // in place of n*dlam (14-4)
        p[0] = k0 * rho * qo_sin(theta);                       // (14-1)
        p[1] = k0 * (rho0 - rho * qo_cos(theta));              // (14-2)
    }
}

// t from r = t^|n|, corrected by at most five steps of one unit in the last place.
double t_from_r(double r, double abs_n)
{
    double t = std::pow(r, 1.0 / abs_n);
    const double first = r - std::pow(t, abs_n);
    if (first == 0.0) return t;
    for (int step = 0; step < 5; ++step) {
        t = std::nextafter(t, first > 0.0 ? INFINITY : -INFINITY);
        const double e = r - std::pow(t, abs_n);
        if (e == 0.0 || (e > 0.0) != (first > 0.0)) break;
    }
    return t;
}

void conic_inv(const qo_spheroid_ae* sph, const double* parm, int n, double* xy, const double* d)
{
    const double e2 = sph->e2, k0 = parm[5], cone = d[0], af = d[1], rho0 = d[2];
    const bool sphere = qo_prj::is_sphere(e2);
    const double s = cone < 0.0 ? -1.0 : 1.0;
    for (int i = 0; i < n; ++i) {
        double* p = xy + 2 * i;
        const double xp = p[0] / k0, dy = rho0 - p[1] / k0;
        const double rho = s * qo_zabs(xp, dy);                                          // (14-10)
        const double theta = cone > 0.0 ? std::atan2(xp, dy) : std::atan2(-xp, -dy);     // (14-11)
        const double t = t_from_r(rho / af, std::fabs(cone));                            // (15-11)
        const double psi = QO_PI_2 - 2.0 * std::atan(t);
        const double chi = cone < 0.0 ? -psi : psi;
        p[1] = sphere ? chi : qo_chi_to_phi_wconst(d + kBlock, e2, chi);
        p[0] = qo_delta(theta * s + parm[2]);
    }
}

// ---- Polar case --------------------------------------------------------------------------

// The y of the latitude of origin on the central meridian, to move it onto the x axis; 0 when it
// is the pole itself. False when the Stereographic record cannot convert.
bool polar_shift(const qo_spheroid_ae* sph, const double* parm, const double* pp, const int* ivals,
                 const double* dvals, double& shift)
{
    shift = 0.0;
    if (qo_eq(parm[6], parm[3])) return true;
    double origin[2] = {parm[2], parm[6]};
    if (qo_prj_stereographic_vector.forward(sph, pp, 1, origin, ivals, dvals) < 1) return false;
    shift = origin[1];
    return true;
}

int polar_fwd(const qo_spheroid_ae* sph, const double* parm, int n, double* xy, const int* ivals,
              const double* dvals)
{
    if (!qo_prj_stereographic_vector.forward) return 0;
    double pp[QO_PARM_COUNT];
    polar_parm(parm, pp);
    const int result = qo_prj_stereographic_vector.forward(sph, pp, n, xy, ivals, dvals);
    double shift;
    if (result >= 1 && polar_shift(sph, parm, pp, ivals, dvals, shift))
        for (int i = 0; i < n; ++i) xy[2 * i + 1] -= shift;
    return result;
}

int polar_inv(const qo_spheroid_ae* sph, const double* parm, int n, double* xy, const int* ivals,
              const double* dvals)
{
    if (!qo_prj_stereographic_vector.inverse) return 0;
    double pp[QO_PARM_COUNT];
    polar_parm(parm, pp);
    double shift;
    if (!polar_shift(sph, parm, pp, ivals, dvals, shift)) return 0;
    for (int i = 0; i < n; ++i) xy[2 * i + 1] += shift;
    return qo_prj_stereographic_vector.inverse(sph, pp, n, xy, ivals, dvals);
}

// ---- Record routines ---------------------------------------------------------------------

int qo_prj_neys_constants(qo_constants* c, const qo_spheroid_ae* sph, const double* parm)
{
    switch (kind_of(parm)) {
    case Kind::Polar: {
        if (!qo_prj_stereographic_vector.constfunc) return -1;
        double pp[QO_PARM_COUNT];
        polar_parm(parm, pp);
        return qo_prj_stereographic_vector.constfunc(c, sph, pp);
    }
    case Kind::Conic:
        return conic_constants(c, sph, parm);
    case Kind::Rejected:
        break;
    }
    return -1;
}

int qo_prj_neys_fwd(const qo_spheroid_ae* sph, const double* parm, int n, double* xy, const int* ivals,
                    const double* dvals)
{
    if (n <= 0) return 0;
    const Kind kind = kind_of(parm);
    if (kind == Kind::Rejected) return 0;
    if (kind == Kind::Polar) return polar_fwd(sph, parm, n, xy, ivals, dvals);
    qo_prj::CallConstants k(qo_prj_neys_constants, sph, parm, ivals, dvals);
    if (!k.ok()) return 0;
    conic_fwd(sph, parm, n, xy, k.dvals());
    return n;
}

int qo_prj_neys_inv(const qo_spheroid_ae* sph, const double* parm, int n, double* xy, const int* ivals,
                    const double* dvals)
{
    if (n <= 0) return 0;
    const Kind kind = kind_of(parm);
    if (kind == Kind::Rejected) return 0;
    if (kind == Kind::Polar) return polar_inv(sph, parm, n, xy, ivals, dvals);
    qo_prj::CallConstants k(qo_prj_neys_constants, sph, parm, ivals, dvals);
    if (!k.ok()) return 0;
    conic_inv(sph, parm, n, xy, k.dvals());
    return n;
}

// Either parallel alone is enough (the core copies it into the other slot); parallels given in
// descending order are put in ascending order.
int qo_prj_neys_valid(qo_parameter** parms, const char* name, qo_errext* err)
{
    static constexpr qo_prj::SlotRule kRules[] = {{2, "Central_Meridian", true}, {6, "Latitude_Of_Origin", false}};
    int ok = qo_prj::check_slots(parms, name, err, kRules);
    qo_parameter* sp1 = parms[3];
    qo_parameter* sp2 = parms[4];
    if (!sp1 && !sp2) {
        qo_prj::report_missing(name, err, "Standard_Parallel_1/Standard_Parallel_2", true);
        ok = 0;
    } else if (sp1 && sp2 && qo_parameter_value(sp1) > qo_parameter_value(sp2)) {
        const double v1 = qo_parameter_value(sp1);
        qo_parameter_value_set(sp1, qo_parameter_value(sp2));
        qo_parameter_value_set(sp2, v1);
    }
    return ok;
}

}  // namespace

extern "C" const qo_prj_vector qo_prj_ney_vector = {
    43062, 0, "Ney_Modified_Conic", qo_prj_neys_fwd, qo_prj_neys_inv, qo_prj_neys_constants, qo_prj_neys_valid,
    qo_prj_neys_comp, nullptr};
