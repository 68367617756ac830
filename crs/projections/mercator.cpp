// Mercator (code 43004), Mercator_Variant_A (43069) and Mercator_Variant_C (43070): the
// normal-aspect conformal cylindrical projection. The three share one set of routines; the
// variants differ only in the parameters they require.
// Formulas: Snyder, "Map Projections: A Working Manual", USGS PP 1395 (1987), ch. 7:
// sphere eqs. (7-1), (7-2), (7-4), (7-5); ellipsoid through the conformal latitude chi,
// eqs. (3-1), (7-7) with (15-9), equal to EPSG Guidance Note 7-2 methods 9804, 9805 and 1044.
// The scale along the equator is k = k0 * cos(phi1) / w(phi1) (a scale factor and a standard
// parallel given together multiply) and northings count from the latitude of origin phi0.
// Parameters: slot 0 False_Easting, 1 False_Northing (metres, applied by the drivers),
// 2 Central_Meridian (lambda0), 3 Standard_Parallel_1 (phi1), 5 Scale_Factor (k0),
// 6 Latitude_Of_Origin (phi0); angles in radians.
// Constants: sphere 2 doubles {a*k, ln tan(pi/4 + phi0/2)}; ellipsoid 20 doubles
// {a*k, ln tan(pi/4 + chi0/2), [2..19] conformal-latitude block}.
#include <cmath>

#include "crs/core/qo_deflist_rows.h"
#include "crs/math/qo_auxsphere.h"
#include "crs/math/qo_ellipsoid.h"
#include "crs/math/qo_tolerance.h"
#include "crs/math/qo_trig.h"
#include "crs/projections/prj_common.h"

namespace {

constexpr int kSphereCount = 2;
constexpr int kEllipsoidCount = 20;
constexpr int kBlock = 2;  // index of the conformal-latitude block on an ellipsoid

// Below this magnitude a latitude is far from the poles: the guarded half-angle tangent
// reduces to the plain cosine and sine of |chi| (no angle reduction, no pole replacement).
constexpr double kFarFromPole = 1.5;

// The argument of the logarithm of the isometric latitude at chi (see isometric), given
// cos |chi| and sin |chi| where |chi| lies within kFarFromPole.
inline double log_argument(double chi, double cos_a, double sin_a)
{
    if (!(std::fabs(chi) <= kFarFromPole)) return qo_tan_pid4_plus_phid2(0, 0, chi);
    const double t = cos_a / (sin_a + 1.0);
    return chi > 0.0 ? 1.0 / t : t;
}

// Isometric latitude of a (conformal) latitude; finite at the poles (flags 0). Away from the
// poles the tangent is taken here as the guarded routine takes it there, operation for
// operation, without its per-point calls and tests.
double isometric(double chi)
{
    const double a = std::fabs(chi);
    if (!(a <= kFarFromPole)) return std::log(qo_tan_pid4_plus_phid2(0, 0, chi));  // (7-2)
    return std::log(log_argument(chi, std::cos(a), std::sin(a)));                  // (7-2)
}

constexpr int kIsoBlock = 16;

// The isometric latitudes of count (at most kIsoBlock) latitudes, each computed with the
// operations of isometric() at that latitude alone, in three passes: the cosines and sines
// of every latitude first, then the arguments of the logarithms, then the logarithms. The
// library calls of neighbouring points no longer wait behind each other's arithmetic.
void isometric_block(int count, const double* chi, double* psi)
{
    double c[kIsoBlock], s[kIsoBlock];
    for (int j = 0; j < count; ++j) {
        const double a = std::fabs(chi[j]);
        if (a <= kFarFromPole) {
            c[j] = std::cos(a);
            s[j] = std::sin(a);
        } else {
            c[j] = s[j] = 0.0;  // not read: the guarded tangent answers there
        }
    }
    for (int j = 0; j < count; ++j) psi[j] = log_argument(chi[j], c[j], s[j]);
    for (int j = 0; j < count; ++j) psi[j] = std::log(psi[j]);  // (7-2)
}

int qo_prj_mercator_constants(qo_constants* c, const qo_spheroid_ae* sph, const double* parm)
{
    const double a = sph->a, e2 = sph->e2, phi1 = parm[3], k0 = parm[5], phi0 = parm[6];
    double d[kEllipsoidCount] = {};
    if (qo_prj::is_sphere(e2)) {
        d[0] = a * k0 * std::cos(phi1);
        d[1] = isometric(phi0);
        return qo_prj::store_constants(c, d, kSphereCount);
    }
    d[0] = a * (std::cos(phi1) / qo_w(e2, phi1)) * k0;  // (7-8) with k = m1 k0
    qo_chi_conformal_constants(d + kBlock, 0, e2);
    d[1] = isometric(qo_phi_to_chi_wconst(d + kBlock, e2, phi0));
    return qo_prj::store_constants(c, d, kEllipsoidCount);
}

int qo_prj_mercator_fwd(const qo_spheroid_ae* sph, const double* parm, int n, double* xy, const int* ivals,
                        const double* dvals)
{
    if (n <= 0) return 0;
    qo_prj::CallConstants k(qo_prj_mercator_constants, sph, parm, ivals, dvals);
    if (!k.ok()) return 0;
    const double e2 = sph->e2, lam0 = parm[2];
    const double c = k.dvals()[0], psi0 = k.dvals()[1];
    const bool sphere = qo_prj::is_sphere(e2);
    const double* block = k.dvals() + kBlock;
    // Blocks of points: conformal latitudes, then their isometric latitudes (see
    // isometric_block), then the plane coordinates.
    double chi[kIsoBlock], psi[kIsoBlock];
    for (int start = 0; start < n; start += kIsoBlock) {
        const int count = n - start < kIsoBlock ? n - start : kIsoBlock;
        double* p = xy + 2 * start;
        for (int j = 0; j < count; ++j)
            chi[j] = sphere ? p[2 * j + 1] : qo_phi_to_chi_wconst(block, e2, p[2 * j + 1]);  // (3-1)
        isometric_block(count, chi, psi);
        for (int j = 0; j < count; ++j) {
            p[2 * j] = c * qo_prj::reduce_half_turn(p[2 * j] - lam0);  // (7-1)
            p[2 * j + 1] = c * (psi[j] - psi0);                        // (7-2), (7-7)
        }
    }
    return n;
}

int qo_prj_mercator_inv(const qo_spheroid_ae* sph, const double* parm, int n, double* xy, const int* ivals,
                        const double* dvals)
{
    if (n <= 0) return 0;
    qo_prj::CallConstants k(qo_prj_mercator_constants, sph, parm, ivals, dvals);
    if (!k.ok()) return 0;
    const double e2 = sph->e2, lam0 = parm[2];
    const double c = k.dvals()[0], psi0 = k.dvals()[1];
    const bool sphere = qo_prj::is_sphere(e2);
    const double* block = k.dvals() + kBlock;
    for (int i = 0; i < n; ++i) {
        double* p = xy + 2 * i;
        const double chi = QO_PI_2 - 2.0 * std::atan(std::exp(-(p[1] / c + psi0)));  // (7-4), (7-10)
        const double phi = sphere ? chi : qo_chi_to_phi_wconst(block, e2, chi);      // (3-5)
        p[0] = qo_delta(p[0] / c + lam0);                                            // (7-5)
        p[1] = phi;
    }
    return n;
}

int qo_prj_mercator_valid(qo_parameter** parms, const char* name, qo_errext* err)
{
    static constexpr qo_prj::SlotRule kRules[] = {{2, "Central_Meridian", true}, {3, "Standard_Parallel_1", true}};
    return qo_prj::check_slots(parms, name, err, kRules);
}

// The variants compute with the routines of "Mercator"; only their checks differ.
int qo_prj_mercator_variant_a_valid(qo_parameter** parms, const char* name, qo_errext* err)
{
    static constexpr qo_prj::SlotRule kRules[] = {{2, "Central_Meridian", true}, {5, "Scale_Factor", true}};
    return qo_prj::check_slots(parms, name, err, kRules);
}

int qo_prj_mercator_variant_c_valid(qo_parameter** parms, const char* name, qo_errext* err)
{
    static constexpr qo_prj::SlotRule kRules[] = {{5, "Scale_Factor", false},
                                                  {2, "Central_Meridian", true},
                                                  {3, "Standard_Parallel_1", true},
                                                  {6, "Latitude_Of_Origin", true}};
    return qo_prj::check_slots(parms, name, err, kRules);
}

}  // namespace

extern "C" {

const qo_prj_vector qo_prj_mercator_vector = {
    43004, 0, "Mercator", qo_prj_mercator_fwd, qo_prj_mercator_inv, qo_prj_mercator_constants,
    qo_prj_mercator_valid, nullptr, nullptr};

const qo_prj_vector qo_prj_mercator_variant_a_vector = {
    43069, 0, "Mercator_Variant_A", qo_prj_mercator_fwd, qo_prj_mercator_inv, qo_prj_mercator_constants,
    qo_prj_mercator_variant_a_valid, nullptr, nullptr};

const qo_prj_vector qo_prj_mercator_variant_c_vector = {
    43070, 0, "Mercator_Variant_C", qo_prj_mercator_fwd, qo_prj_mercator_inv, qo_prj_mercator_constants,
    qo_prj_mercator_variant_c_valid, nullptr, nullptr};

}  // extern "C"
