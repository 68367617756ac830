// Hotine oblique Mercator, azimuth form: Hotine_Oblique_Mercator_Azimuth_Center (code 43037) and
// Hotine_Oblique_Mercator_Azimuth_Natural_Origin (code 43036), and the azimuth core that the
// rectified skew orthomorphic records and the horizon code call by name.
//
// Formulas: EPSG Guidance Note 7-2 (IOGP Publication 373-7-2), section "Hotine Oblique Mercator
// (variants A and B)", whose symbols (B, A, t0, D, F, H, G, gamma0, lambda0, u_c; Q, S, T, V, U,
// v, u; and the primed inverse quantities) name the lines below; Snyder, "Map Projections: A
// Working Manual", USGS PP 1395 (1987), pp. 70-75, gives the same. Snyder's and EPSG's
// t = tan(pi/4 - phi/2) / ((1 - e sin phi)/(1 + e sin phi))^(e/2) is written through the
// isometric latitude psi = ln tan(pi/4 + chi/2) of the conformal latitude chi (t^B = exp(-B psi)).
// Symbols: B, A, D, E as Snyder's (ln E stored), gamma0 the azimuth of the central line at the
// natural origin, alpha_c at the centre, lambda0 the longitude of the natural origin, u along
// the central line, v across it. With e2 = 0 the same formulas are the spherical ones.
//
// Parameters (slot, unit): False_Easting (0, m) and False_Northing (1, m), applied by the
// drivers; Scale_Factor k0 (5); Azimuth alpha (7, rad, required); Longitude_Of_Center lambda_c
// (10, rad, required); Latitude_Of_Center phi_c (11, rad, required).
// Constants: the 29 of hotine_oblique_mercator.h, the same for both records.
#include <cmath>

#include "crs/core/qo_deflist_rows.h"
#include "crs/math/qo_auxsphere.h"
#include "crs/math/qo_ellipsoid.h"
#include "crs/math/qo_tolerance.h"
#include "crs/projections/hotine_oblique_mercator.h"
#include "crs/projections/hotine_setup.h"
#include "crs/projections/prj_common.h"

namespace qo_prj {

bool at_pole(double phi) { return qo_eq(phi, phi >= 0.0 ? QO_PI_2 : -QO_PI_2); }

double exact_cos(double angle)
{
    return (angle == QO_PI_2 || angle == -QO_PI_2) ? 0.0 : std::cos(angle);
}

double isometric_latitude(const double* block, double e2, double phi)
{
    if (phi == 0.0) return 0.0;
    const double chi = qo_phi_to_chi_wconst(block, e2, phi);
    return std::log(std::tan(QO_PI / 4.0 + chi / 2.0));
}

HotineCentre hotine_centre(double a, double e2, double phic, const double* block)
{
    HotineCentre h;
    const double c = std::cos(phic), s = std::sin(phic);
    h.B = std::sqrt(1.0 + e2 * c * c * c * c / (1.0 - e2));  // B
    h.A = a * h.B * std::sqrt(1.0 - e2) / (1.0 - e2 * s * s);  // A
    h.psic = isometric_latitude(block, e2, phic);
    const double W = qo_w(e2, phic);
    h.D = h.A / (a * c / W);  // D
    if (h.D < 1.0) h.D = 1.0;
    const double sign = phic < 0.0 ? -1.0 : 1.0;
    h.lnE = sign * std::log(h.D + std::sqrt(h.D * h.D - 1.0)) - h.B * h.psic;  // ln E = ln F + B ln t0
    return h;
}

double hotine_uc(const HotineCentre& h, double k0, double cos_alpha, double sin_g0, double cos_g0, double dlamc)
{
    if (cos_alpha == 0.0 || std::fabs(cos_alpha) <= QO_EPS) return h.A * k0 * dlamc;
    const double Bd = h.B * dlamc;
    return (h.A * k0 / h.B) *
           std::atan2(cos_g0 * std::sinh(h.B * h.psic + h.lnE) + std::sin(Bd) * sin_g0, std::cos(Bd));  // u_c
}

void rotation_by_alpha_c(const double*, const double* dvals, double* s, double* c)
{
    *s = dvals[5];
    *c = dvals[6];
}

int hotine_grid_fwd(const HotineGrid& g, const qo_spheroid_ae* sph, const double* parm, int n, double* xy,
                    const int* ivals, const double* dvals)
{
    if (n <= 0) return 0;
    CallConstants k(g.constants, sph, parm, ivals, dvals);
    if (!k.ok()) return 0;
    const double* d = k.dvals();
    const int count = g.core(sph, parm, n, xy, k.ivals(), d);
    double s, c;
    g.rotation(parm, d, &s, &c);
    skew_to_grid(n, xy, s, c, g.from_centre ? d[7] : 0.0);
    return count;
}

int hotine_grid_inv(const HotineGrid& g, const qo_spheroid_ae* sph, const double* parm, int n, double* xy,
                    const int* ivals, const double* dvals)
{
    if (n <= 0) return 0;
    CallConstants k(g.constants, sph, parm, ivals, dvals);
    if (!k.ok()) return 0;
    const double* d = k.dvals();
    double s, c;
    g.rotation(parm, d, &s, &c);
    grid_to_skew(n, xy, s, c, g.from_centre ? d[7] : 0.0);
    return g.core(sph, parm, n, xy, k.ivals(), d);
}

}  // namespace qo_prj

namespace {

constexpr double kOffPole = 1.5707961267948967;  // pi/2 - 2e-7
constexpr double kNearOne = 0.9999;

// The 29 constants from the centre and the azimuth; the conformal block with the given flags.
void azimuth_setup(const qo_spheroid_ae* sph, const double* parm, double* d, int flags)
{
    const double a = sph->a, e2 = sph->e2, k0 = parm[5];
    double phic = parm[11], lamc = parm[10], alpha = parm[7];
    // A centre at a pole: the azimuth names the meridian of the central line.
    if (qo_prj::at_pole(phic)) {
        if (phic >= 0.0) {
            lamc = qo_delta(alpha + QO_PI);
            phic = kOffPole;
            alpha = 0.0;
        } else {
            lamc = qo_delta(alpha);
            phic = -kOffPole;
            alpha = QO_PI;
        }
    }
    // Fold the azimuth into (-pi/2, pi/2]: a line and its opposite give the same grid.
    double alphac = qo_delta(alpha), cos_alpha;
    if (qo_eq(alphac, alphac >= 0.0 ? QO_PI_2 : -QO_PI_2)) {
        alphac = QO_PI_2;
        cos_alpha = 0.0;
    } else {
        if (std::fabs(alphac) > QO_PI_2) alphac += alphac > 0.0 ? -QO_PI : QO_PI;
        cos_alpha = qo_prj::exact_cos(alphac);
    }
    const double sin_alpha = std::sin(alphac);

    double* block = d + 11;
    qo_chi_conformal_constants(block, flags, e2);
    const qo_prj::HotineCentre h = qo_prj::hotine_centre(a, e2, phic, block);
    const double g0 = std::asin(sin_alpha / h.D);  // gamma0
    const double cos_g0 = qo_prj::exact_cos(g0), sin_g0 = std::sin(g0);
    const double G = std::sinh(h.B * h.psic + h.lnE);
    double K = G * std::tan(g0);
    K = K > 1.0 ? 1.0 : (K < -1.0 ? -1.0 : K);
    // asin(K) loses half the digits where |K| nears 1 (an azimuth near +-90 degrees at the
    // centre, where K is exactly +-1): there it is taken as atan2(G sin gamma0, cos alpha_c),
    // the same angle (1 - K^2 = cos^2 alpha_c / cos^2 gamma0, as G^2 = D^2 - 1).
    const double asin_K = std::fabs(K) > kNearOne ? std::atan2(G * sin_g0, cos_alpha) : std::asin(K);
    const double lam0 = qo_delta(lamc - asin_K / h.B);  // lambda0, K = G tan gamma0
    d[0] = h.B;
    d[1] = h.lnE;
    d[2] = lam0;
    d[3] = sin_g0;
    d[4] = cos_g0;
    d[5] = sin_alpha;
    d[6] = cos_alpha;
    d[7] = qo_prj::hotine_uc(h, k0, cos_alpha, sin_g0, cos_g0, qo_delta(lamc - lam0));
    d[8] = g0 * 0.5;
    d[9] = h.A * k0 / h.B;
    d[10] = 1.0 / d[9];
}

void skew_forward(double e2, int n, double* xy, const double* d)
{
    const double B = d[0], lnE = d[1], lam0 = d[2], sg = d[3], cg = d[4], half_g0 = d[8], AkB = d[9];
    for (int i = 0; i < n; ++i) {
        double* p = xy + 2 * i;
        const double phi = p[1];
        double u, v;
        if (qo_prj::at_pole(phi)) {
            u = AkB * phi;
            const double s = phi < 0.0 ? -1.0 : 1.0;
            v = half_g0 == 0.0 ? 0.0 : AkB * std::log(std::tan(QO_PI / 4.0 - s * half_g0));
        } else {
            const double dlam = qo_delta(p[0] - lam0);
            const double psi = qo_prj::isometric_latitude(d + 11, e2, phi);
            const double Q = B * psi + lnE;
            const double S = std::sinh(Q), T = std::cosh(Q), V = std::sin(B * dlam);  // Q = E / t^B
            u = AkB * std::atan2(S * cg + V * sg, std::cos(B * dlam));  // u
            const double U = (V * cg - S * sg) / T;  // U
            v = (AkB * 0.5) * std::log((1.0 + U) / (1.0 - U));  // v
        }
        p[0] = v;
        p[1] = u;
    }
}

void skew_inverse(double e2, int n, double* xy, const double* d)
{
    const double B = d[0], lnE = d[1], lam0 = d[2], sg = d[3], cg = d[4], BAk = d[10];
    for (int i = 0; i < n; ++i) {
        double* p = xy + 2 * i;
        const double v = p[0] * BAk, u = p[1] * BAk;  // v', u'
        const double su = std::sin(u), cu = std::cos(u), shv = std::sinh(v), chv = std::cosh(v);
        const double lam = qo_delta(lam0 + std::atan2(su * sg + cg * shv, cu) / B);  // lambda
        const double U = (su * cg - sg * shv) / chv;  // U'
        double phi;
        if (U >= 1.0) {
            phi = QO_PI_2;
        } else if (U <= -1.0) {
            phi = -QO_PI_2;
        } else {
            const double t = (0.5 * std::log((1.0 + U) / (1.0 - U)) - lnE) / B;  // -ln t'
            const double chi = 2.0 * std::atan(std::exp(t)) - QO_PI_2;  // chi
            phi = qo_chi_to_phi_wconst(d + 11, e2, chi);
        }
        p[0] = lam;
        p[1] = phi;
    }
}

}  // namespace

extern "C" {

int qo_prj_hotine_azimuth_constants(qo_constants* c, const qo_spheroid_ae* sph, const double* parm)
{
    double d[QO_HOTINE_CONSTANTS_COUNT] = {};
    azimuth_setup(sph, parm, d, 0);
    d[28] = 0.0;
    return qo_prj::store_constants(c, d, QO_HOTINE_CONSTANTS_COUNT);
}

int qo_prj_hotine_azimuth_fwd(const qo_spheroid_ae* sph, const double* parm, int n, double* xy, const int*,
                              const double* dvals)
{
    if (n <= 0) return 0;
    double local[QO_HOTINE_CONSTANTS_COUNT] = {};
    if (!dvals) {
        azimuth_setup(sph, parm, local, QO_AUXSPHERE_FORWARD);
        dvals = local;
    }
    skew_forward(sph->e2, n, xy, dvals);
    return n;
}

int qo_prj_hotine_azimuth_inv(const qo_spheroid_ae* sph, const double* parm, int n, double* xy, const int*,
                              const double* dvals)
{
    if (n <= 0) return 0;
    double local[QO_HOTINE_CONSTANTS_COUNT] = {};
    if (!dvals) {
        azimuth_setup(sph, parm, local, QO_AUXSPHERE_FORWARD | QO_AUXSPHERE_INVERSE);
        dvals = local;
    }
    skew_inverse(sph->e2, n, xy, dvals);
    return n;
}

static constexpr qo_prj::HotineGrid kCentreGrid = {qo_prj_hotine_azimuth_constants, qo_prj_hotine_azimuth_fwd,
                                                   qo_prj::rotation_by_alpha_c, true};
static constexpr qo_prj::HotineGrid kCentreInverse = {qo_prj_hotine_azimuth_constants, qo_prj_hotine_azimuth_inv,
                                                      qo_prj::rotation_by_alpha_c, true};
static constexpr qo_prj::HotineGrid kOriginGrid = {qo_prj_hotine_azimuth_constants, qo_prj_hotine_azimuth_fwd,
                                                   qo_prj::rotation_by_alpha_c, false};
static constexpr qo_prj::HotineGrid kOriginInverse = {qo_prj_hotine_azimuth_constants, qo_prj_hotine_azimuth_inv,
                                                      qo_prj::rotation_by_alpha_c, false};

static int qo_prj_hotine_azimuth_center_fwd(const qo_spheroid_ae* sph, const double* parm, int n, double* xy,
                                            const int* ivals, const double* dvals)
{
    return qo_prj::hotine_grid_fwd(kCentreGrid, sph, parm, n, xy, ivals, dvals);
}

static int qo_prj_hotine_azimuth_center_inv(const qo_spheroid_ae* sph, const double* parm, int n, double* xy,
                                            const int* ivals, const double* dvals)
{
    return qo_prj::hotine_grid_inv(kCentreInverse, sph, parm, n, xy, ivals, dvals);
}

static int qo_prj_hotine_azimuth_natorigin_fwd(const qo_spheroid_ae* sph, const double* parm, int n, double* xy,
                                               const int* ivals, const double* dvals)
{
    return qo_prj::hotine_grid_fwd(kOriginGrid, sph, parm, n, xy, ivals, dvals);
}

static int qo_prj_hotine_azimuth_natorigin_inv(const qo_spheroid_ae* sph, const double* parm, int n, double* xy,
                                               const int* ivals, const double* dvals)
{
    return qo_prj::hotine_grid_inv(kOriginInverse, sph, parm, n, xy, ivals, dvals);
}

static int qo_prj_hotine_azimuth_valid(qo_parameter** parms, const char* name, qo_errext* err)
{
    static constexpr qo_prj::SlotRule kRules[] = {
        {5, "Scale_Factor", false},
        {10, "Longitude_Of_Center", true},
        {11, "Latitude_Of_Center", true},
        {7, "Azimuth", true},
    };
    return qo_prj::check_slots(parms, name, err, kRules);
}

const qo_prj_vector qo_prj_hotine_azimuth_center_vector = {
    43037, 0, "Hotine_Oblique_Mercator_Azimuth_Center", qo_prj_hotine_azimuth_center_fwd,
    qo_prj_hotine_azimuth_center_inv, qo_prj_hotine_azimuth_constants, qo_prj_hotine_azimuth_valid, nullptr,
    nullptr};

const qo_prj_vector qo_prj_hotine_azimuth_natorigin_vector = {
    43036, 0, "Hotine_Oblique_Mercator_Azimuth_Natural_Origin", qo_prj_hotine_azimuth_natorigin_fwd,
    qo_prj_hotine_azimuth_natorigin_inv, qo_prj_hotine_azimuth_constants, qo_prj_hotine_azimuth_valid, nullptr,
    nullptr};

}  // extern "C"
