// Lambert Conformal Conic (code 43020), tangent and secant forms, sphere and ellipsoid.
// Formulas: EPSG Guidance Note 7-2 (IOGP Publication 373-7-2), method 9802 "Lambert Conic
// Conformal (2SP)", and Snyder, "Map Projections: A Working Manual", USGS PP 1395 (1987),
// pp. 104-110, eqs. (14-15), (15-1) to (15-11). The isometric factor t is taken through the
// conformal latitude chi: t = tan(pi/4 - chi/2), which equals Snyder's (15-9).
// Symbols: n cone constant, aF = a*F (Snyder's F times a, with the sign of n), rho0 radius of
// the latitude of origin, k0 scale factor applied after the cone.
// Degenerate configurations go to other records: parallels symmetric about the equator
// are the normal Mercator, both parallels at one pole the polar Stereographic.
// Parameters (slot, unit): 2 Central_Meridian (rad), 3 Standard_Parallel_1 (rad),
// 4 Standard_Parallel_2 (rad), 5 Scale_Factor, 6 Latitude_Of_Origin (rad); 0 and 1 (false
// easting and northing, metres) are added by the drivers.
#include <cmath>

#include "crs/core/qo_deflist_rows.h"
#include "crs/core/qo_parameter.h"
#include "crs/core/qo_prj_parm_rules.h"
#include "crs/core/qo_unicode.h"
#include "crs/math/qo_auxsphere.h"
#include "crs/math/qo_complex.h"
#include "crs/math/qo_ellipsoid.h"
#include "crs/math/qo_tolerance.h"
#include "crs/math/qo_trig.h"
#include "crs/projections/prj_common.h"

namespace {

enum Slot { kLon0 = 2, kPhi1 = 3, kPhi2 = 4, kScale = 5, kPhi0 = 6 };

// dvals layout of the conic case.
enum Dval { kN = 0, kAF = 1, kRho0 = 2, kBlock = 3 };
constexpr int kSphereSize = 3;
constexpr int kEllipsoidSize = 21;  // the block takes 3..20

constexpr double kPoleClamp = 1.570796326794891;  // pi/2 less 25 ulp

bool is_pole(double phi) { return qo_eq(phi, phi >= 0.0 ? QO_PI_2 : -QO_PI_2) != 0; }

enum class Form { kPole, kMercator, kRejected, kConic };

Form form_of(const double* parm)
{
    const double phi1 = parm[kPhi1], phi2 = parm[kPhi2];
    if (qo_eq(phi1, phi2) && is_pole(phi1)) return Form::kPole;
    if (qo_eq(phi1, -phi2)) return Form::kMercator;
    if (is_pole(phi1) || is_pole(phi2)) return Form::kRejected;
    return Form::kConic;
}

// The parameter array the polar Stereographic reads: false origin, central meridian, scale
// factor, and the standard parallel as its latitude of origin.
void polar_parameters(const double* parm, double* p)
{
    for (int i = 0; i < QO_PARM_COUNT; ++i) p[i] = 0.0;
    p[0] = parm[0];
    p[1] = parm[1];
    p[kLon0] = parm[kLon0];
    p[kScale] = parm[kScale];
    p[kPhi0] = parm[kPhi1];
}

// tan(pi/4 - chi/2) of the conformal latitude of phi (phi itself on a sphere).
double t_of(const double* block, double e2, double phi, int flags)
{
    const double chi = block ? qo_phi_to_chi_wconst(block, e2, phi) : phi;
    return qo_tan_pid4_minus_phid2(flags, flags, chi);
}

// cos(phi) / sqrt(1 - e2 sin^2 phi) (Snyder 14-15).
double m_of(double e2, double phi, bool sphere)
{
    return sphere ? std::cos(phi) : std::cos(phi) / qo_w(e2, phi);
}

// y of the latitude of origin in the polar Stereographic, which the pole case subtracts so
// that the latitude of origin lies on y = 0. False when the delegate failed.
bool polar_origin_shift(const qo_spheroid_ae* sph, const double* parm, const double* p, const int* ivals,
                        const double* dvals, double* shift)
{
    *shift = 0.0;
    if (qo_eq(parm[kPhi0], parm[kPhi1])) return true;
    double origin[2] = {parm[kLon0], parm[kPhi0]};
    if (qo_prj_stereographic_vector.forward(sph, p, 1, origin, ivals, dvals) < 1) return false;
    *shift = origin[1];
    return true;
}

}  // namespace

extern "C" {

static int qo_prj_lambert_conformal_conic_constants(qo_constants* c, const qo_spheroid_ae* sph, const double* parm)
{
    switch (form_of(parm)) {
        case Form::kPole: {
            if (!qo_prj_stereographic_vector.constfunc) return -1;
            double p[QO_PARM_COUNT];
            polar_parameters(parm, p);
            return qo_prj_stereographic_vector.constfunc(c, sph, p);
        }
        case Form::kMercator:
            if (!qo_prj_mercator_vector.constfunc) return -1;
            return qo_prj_mercator_vector.constfunc(c, sph, parm);
        case Form::kRejected:
            return -1;
        case Form::kConic:
            break;
    }
    const double a = sph->a, e2 = sph->e2;
    const bool sphere = qo_prj::is_sphere(e2);
    double v[kEllipsoidSize] = {};
    const double* block = nullptr;
    if (!sphere) {
        qo_chi_conformal_constants(&v[kBlock], 0, e2);
        block = &v[kBlock];
    }
    const double phi1 = parm[kPhi1], phi2 = parm[kPhi2];
    const double m1 = m_of(e2, phi1, sphere), m2 = m_of(e2, phi2, sphere);
    const double t1 = t_of(block, e2, phi1, 0), t2 = t_of(block, e2, phi2, 0);
    const double t0 = std::fabs(t_of(block, e2, parm[kPhi0], 1));
    const double n = qo_eq(phi1, phi2) ? std::sin(phi1)                                  // Snyder (15-8) tangent
                                       : (std::log(m1) - std::log(m2)) / (std::log(t1) - std::log(t2));  // (15-8)
    const double aF = a * m1 / (n * std::pow(t1, n));  // (15-10) times a
    const double rho0 = aF * std::pow(t0, n);           // (15-7)
    if (qo_double_is_infinity(rho0)) return -1;
    v[kN] = n;
    v[kAF] = aF;
    v[kRho0] = rho0;
    return qo_prj::store_constants(c, v, sphere ? kSphereSize : kEllipsoidSize);
}

static int lcc_conic_fwd(const qo_spheroid_ae* sph, const double* parm, int n, double* xy, const double* dv)
{
    const double e2 = sph->e2;
    const double* block = qo_prj::is_sphere(e2) ? nullptr : &dv[kBlock];
    const double cone = dv[kN], aF = dv[kAF], rho0 = dv[kRho0];
    const double lon0 = parm[kLon0], k0 = parm[kScale];
    for (int i = 0; i < n; ++i) {
        double* p = xy + 2 * i;
        const double dlam = qo_delta(p[0] - lon0);
        double phi = p[1];
        double rho;
        if (is_pole(phi) || std::fabs(phi) > QO_PI_2) {
            // The apex pole is the cone's apex, radius 0; the other pole is kept a little off
            // the pole so that its radius stays finite.
            rho = phi * cone > 0.0 ? 0.0 : aF * std::pow(t_of(block, e2, std::copysign(kPoleClamp, phi), 1), cone);
        } else {
            rho = aF * std::pow(t_of(block, e2, phi, 1), cone);  // (15-7)
        }
        const double theta = cone * dlam;                                   // (14-4)
        p[0] = k0 * rho * std::sin(theta);                                  // (14-1)
        p[1] = k0 * (rho0 - rho * std::cos(theta));                         // (14-2)
    }
    return n;
}

static int lcc_conic_inv(const qo_spheroid_ae* sph, const double* parm, int n, double* xy, const double* dv)
{
    const double e2 = sph->e2;
    const bool sphere = qo_prj::is_sphere(e2);
    const double cone = dv[kN], aF = dv[kAF], rho0 = dv[kRho0];
    const double lon0 = parm[kLon0], k0 = parm[kScale];
    for (int i = 0; i < n; ++i) {
        double* p = xy + 2 * i;
        const double x = p[0] / k0, d = rho0 - p[1] / k0;
        double rho = qo_zabs(x, d);                                               // (14-10)
        if (cone < 0.0) rho = -rho;
        const double theta = cone > 0.0 ? std::atan2(x, d) : std::atan2(-x, -d);  // (14-11)
        const double t = std::pow(rho / aF, 1.0 / cone);                          // (15-11)
        const double chi = QO_PI_2 - 2.0 * std::atan(t);
        const double phi = sphere ? chi : qo_chi_to_phi_wconst(&dv[kBlock], e2, chi);
        double dlam = theta / cone;                                               // (14-9)
        // Keep a point of the antimeridian on the side the forward put it.
        if (lon0 == 0.0 && std::fabs(dlam) > QO_PI && std::fabs(dlam) - QO_PI < 1e-15)
            dlam = std::copysign(QO_PI, dlam);
        p[0] = qo_delta(dlam + lon0);
        p[1] = phi;
    }
    return n;
}

static int qo_prj_lambert_conformal_conic_fwd(const qo_spheroid_ae* sph, const double* parm, int n, double* xy,
                                              const int* ivals, const double* dvals)
{
    if (n <= 0) return 0;
    switch (form_of(parm)) {
        case Form::kPole: {
            if (!qo_prj_stereographic_vector.forward) return 0;
            double p[QO_PARM_COUNT];
            polar_parameters(parm, p);
            const int done = qo_prj_stereographic_vector.forward(sph, p, n, xy, ivals, dvals);
            double shift;
            if (done < 1 || !polar_origin_shift(sph, parm, p, ivals, dvals, &shift)) return done;
            for (int i = 0; i < n; ++i) xy[2 * i + 1] -= shift;
            return done;
        }
        case Form::kMercator:
            if (!qo_prj_mercator_vector.forward) return 0;
            return qo_prj_mercator_vector.forward(sph, parm, n, xy, ivals, dvals);
        case Form::kRejected:
            return 0;
        case Form::kConic:
            break;
    }
    qo_prj::CallConstants k(qo_prj_lambert_conformal_conic_constants, sph, parm, ivals, dvals);
    if (!k.ok()) return 0;
    return lcc_conic_fwd(sph, parm, n, xy, k.dvals());
}

static int qo_prj_lambert_conformal_conic_inv(const qo_spheroid_ae* sph, const double* parm, int n, double* xy,
                                              const int* ivals, const double* dvals)
{
    if (n <= 0) return 0;
    switch (form_of(parm)) {
        case Form::kPole: {
            if (!qo_prj_stereographic_vector.inverse) return 0;
            double p[QO_PARM_COUNT];
            polar_parameters(parm, p);
            double shift;
            if (!polar_origin_shift(sph, parm, p, ivals, dvals, &shift)) return 0;
            for (int i = 0; i < n; ++i) xy[2 * i + 1] += shift;
            return qo_prj_stereographic_vector.inverse(sph, p, n, xy, ivals, dvals);
        }
        case Form::kMercator:
            if (!qo_prj_mercator_vector.inverse) return 0;
            return qo_prj_mercator_vector.inverse(sph, parm, n, xy, ivals, dvals);
        case Form::kRejected:
            return 0;
        case Form::kConic:
            break;
    }
    qo_prj::CallConstants k(qo_prj_lambert_conformal_conic_constants, sph, parm, ivals, dvals);
    if (!k.ok()) return 0;
    return lcc_conic_inv(sph, parm, n, xy, k.dvals());
}

// Missing parameters; also puts two given parallels in order of magnitude.
static int qo_prj_lambert_conformal_conic_valid(qo_parameter** parms, const char* name, qo_errext* err)
{
    int ok = 1;
    if (!parms[0]) qo_prj::report_missing(name, err, "False_Easting", false);
    if (!parms[1]) qo_prj::report_missing(name, err, "False_Northing", false);
    if (!parms[kLon0]) {
        qo_prj::report_missing(name, err, "Central_Meridian", true);
        ok = 0;
    }
    if (!parms[kPhi0]) qo_prj::report_missing(name, err, "Latitude_Of_Origin", false);
    qo_parameter* sp1 = parms[kPhi1];
    qo_parameter* sp2 = parms[kPhi2];
    if (!sp1) {
        if (sp2 || parms[kPhi0]) return ok;
        qo_prj::report_missing(name, err, "Standard_Parallel_1/Standard_Parallel_2", true);
        return 0;
    }
    if (!sp2) return ok;
    const double v1 = qo_parameter_value(sp1), v2 = qo_parameter_value(sp2);
    if (std::fabs(v1) > std::fabs(v2)) {
        qo_parameter_value_set(sp1, v2);
        qo_parameter_value_set(sp2, v1);
    }
    return ok;
}

const qo_prj_vector qo_prj_lambert_conformal_conic_vector = {
    43020,
    0,
    "Lambert_Conformal_Conic",
    qo_prj_lambert_conformal_conic_fwd,
    qo_prj_lambert_conformal_conic_inv,
    qo_prj_lambert_conformal_conic_constants,
    qo_prj_lambert_conformal_conic_valid,
    qo_prj_lambert_conformal_conic_comp,
    qo_prj_lambert_conformal_conic_parm,
};

}  // extern "C"
