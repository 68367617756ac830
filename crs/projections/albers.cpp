// Albers (code 43007): the Albers equal-area conic projection with two standard parallels,
// on the sphere and on the ellipsoid; symmetric parallels make it the cylindrical equal-area
// projection with true scale at their mean magnitude.
// Formulas: J. P. Snyder, "Map Projections: A Working Manual", USGS Professional Paper 1395
// (1987), ch. 14 pp. 98-103: sphere n (14-6), C (14-5), rho0 (14-3a), rho (14-3),
// theta (14-4), x, y (14-1), (14-2); ellipsoid q (3-12), m (14-15), n (14-14), C (14-13),
// rho (14-12), rho0 (14-12a); inverse rho (14-10), theta (14-11), q (14-19) and the
// latitude through the authalic latitude beta = asin(q / qp) (3-11), (3-18).
// Parameters: False_Easting (slot 0, m), False_Northing (1, m), Central_Meridian (2, rad),
// Standard_Parallel_1 (3, rad), Standard_Parallel_2 (4, rad), Latitude_Of_Origin (6, rad).
#include <cmath>

#include "crs/core/qo_deflist_rows.h"
#include "crs/core/qo_parameter.h"
#include "crs/core/qo_prj_parm_rules.h"
#include "crs/math/qo_auxsphere.h"
#include "crs/math/qo_complex.h"
#include "crs/math/qo_ellipsoid.h"
#include "crs/math/qo_tolerance.h"
#include "crs/projections/prj_common.h"

namespace {

// Layouts: sphere {rho0, C, n, a cos(phic), a / cos(phic), sin(phi0)}; ellipsoid {rho0, C, n,
// qp, a kc, Ra^2 / (a kc), sin(beta0), authalic block (17 doubles and the spare one)}. n = 0
// selects the cylindrical case.
enum { kRho0, kC, kN, kQp, kSphereCount = 6 };
// Sphere and ellipsoid arrays reuse the same indices: entry 3 is the x factor on the sphere but qp
// on the ellipsoid. Code that reads them must therefore make the same is_sphere choice as the code
// that filled them.
enum { kSphXF = 3, kSphYF = 4, kSphSin0 = 5 };
enum { kEllXF = 4, kEllYF = 5, kEllSin0 = 6, kBlock = 7, kEllipsoidCount = 25 };

bool symmetric(const double* parm)
{
    return parm[3] == -parm[4] || qo_eq(parm[3] + parm[4], 0.0);
}

// Standard parallels at the two opposite poles define no map.
bool polar_pair(const double* parm)
{
    // Testing slot 3 alone is enough, because symmetric() has already tied slot 4 to its negative.
    // Parallels of 90 and -90 degrees match; 90 and 90 do not, and go on as a cone with n = 1.
    return symmetric(parm) && qo_eq(std::fabs(parm[3]), QO_PI_2);
}

int qo_prj_albers_valid(qo_parameter** parms, const char* name, qo_errext* err)
{
    static constexpr qo_prj::SlotRule rules[] = {{2, "Central_Meridian", true}, {6, "Latitude_Of_Origin", false}};
    int ok = qo_prj::check_slots(parms, name, err, rules);
    // Either parallel alone will do, so an error is raised only when both are absent.
    if (!parms[3] && !parms[4]) {
        qo_prj::report_missing(name, err, "Standard_Parallel_1/Standard_Parallel_2", true);
        return 0;
    }
    // One parallel alone is copied into the other slot when the parameter array is built.
    if (parms[3] && parms[4]) {
        const double p1 = qo_parameter_value(parms[3]);
        const double p2 = qo_parameter_value(parms[4]);
        // Puts the parallel of smaller magnitude in slot 3, signs kept: 60 and -30 degrees become
        // -30 and 60. Equal magnitudes such as 45 and -45 stay as given.
        if (std::fabs(p2) < std::fabs(p1)) {
            qo_parameter_value_set(parms[3], p2);
            qo_parameter_value_set(parms[4], p1);
        }
    }
    return ok;
}

void cylindrical_sphere(double* d, double a, const double* parm)
{
    // Averaging magnitudes gives one true-scale latitude even when the two parallels are opposite
    // only within tolerance.
    const double phic = (std::fabs(parm[3]) + std::fabs(parm[4])) / 2.0;
    d[kN] = 0.0;
    d[kSphXF] = a * std::cos(phic);
    // The x and y factors multiply to a^2, which keeps areas true. A polar pair must be refused
    // beforehand, since its cosine would vanish in this division.
    d[kSphYF] = a / std::cos(phic);
    d[kSphSin0] = std::sin(parm[6]);
}

void cylindrical_ellipsoid(double* d, const qo_spheroid_ae* sph, const double* parm)
{
    const double a = sph->a;
    const double phic = (std::fabs(parm[3]) + std::fabs(parm[4])) / 2.0;
    const double kc = std::cos(phic) / qo_w(sph->e2, phic);
    const double ra = qo_auth_r(a, sph->e2);
    d[kRho0] = d[kC] = d[kN] = d[kQp] = 0.0;
    d[kEllXF] = a * kc;
    // Times the x factor a kc this gives Ra^2, so areas match those of the authalic sphere.
    d[kEllYF] = ra * (ra / a) / kc;
    // Reads the authalic block, so the caller must have filled it first.
    d[kEllSin0] = std::sin(qo_phi_to_beta_wconst(d + kBlock, sph->e2, parm[6]));
}

int sphere_constants(qo_constants* c, double a, const double* parm)
{
    double d[kSphereCount] = {};
    const double s1 = std::sin(parm[3]);
    const double n = (s1 + std::sin(parm[4])) / 2.0;  // (14-6)
    // The cone formulas divide by n, so a vanishing n has to leave here. The converters repeat the
    // qo_zero test on the stored n to tell which layout they hold.
    if (qo_zero(n) || symmetric(parm)) {
        cylindrical_sphere(d, a, parm);
    } else {
        const double cos1 = std::cos(parm[3]);
        // Equal to 1 + sin(phi1) sin(phi2), hence independent of the order of the parallels: 30
        // and 60 degrees give n = 0.6830 and C = 1.4330.
        const double cc = cos1 * cos1 + 2.0 * n * s1;                        // (14-5)
        // The radicand is linear in sin(phi0) and runs from (1 + sin(phi1))(1 + sin(phi2)) at the
        // south pole to (1 - sin(phi1))(1 - sin(phi2)) at the north pole, so only rounding could
        // make it negative. rho0 takes the sign of n.
        d[kRho0] = a * std::sqrt(cc - 2.0 * n * std::sin(parm[6])) / n;  // (14-3a)
        d[kC] = cc;
        d[kN] = n;
    }
    return qo_prj::store_constants(c, d, kSphereCount);
}

int ellipsoid_constants(qo_constants* c, const qo_spheroid_ae* sph, const double* parm)
{
    double d[kEllipsoidCount] = {};
    const double a = sph->a, e2 = sph->e2, e = std::sqrt(e2);
    const double* block = d + kBlock;
    // Comes before everything else because each q below, and the cylindrical fallback too, goes
    // through this block.
    qo_beta_authalic_constants(d + kBlock, 0, e2);
    if (!symmetric(parm)) {
        const double phi1 = parm[3], phi2 = parm[4];
        // Needs e > 0, which is why spheres are handled apart. For e2 = 0.00669438 it gives about
        // 1.99553, near the sphere's value of 2.
        const double qp = 1.0 - ((1.0 - e2) / (2.0 * e)) * std::log((1.0 - e) / (1.0 + e));  // (3-12) at 90
        const double q1 = qp * std::sin(qo_phi_to_beta_wconst(block, e2, phi1));
        const double q2 = qp * std::sin(qo_phi_to_beta_wconst(block, e2, phi2));
        const double q0 = qp * std::sin(qo_phi_to_beta_wconst(block, e2, parm[6]));
        double m1 = std::cos(phi1) / qo_w(e2, phi1);  // (14-15)
        double n;
        // Coinciding parallels would turn (14-14) into 0 / 0; its limit there is sin(phi1).
        if (qo_eq(q1, q2)) {
            n = std::sin(phi1);
        } else {
            double m2 = std::cos(phi2) / qo_w(e2, phi2);
            // Happens for nearly opposite parallels, where n is small. The root form equals the
            // cosine between the poles up to rounding, and the new m1 also enters C below.
            if (qo_eq(m1, m2)) {
                m1 = std::sqrt(1.0 - std::sin(phi1) * std::sin(phi1)) / qo_w(e2, phi1);
                m2 = std::sqrt(1.0 - std::sin(phi2) * std::sin(phi2)) / qo_w(e2, phi2);
            }
            n = (m1 * m1 - m2 * m2) / (q2 - q1);  // (14-14)
        }
        if (!qo_zero(n)) {
            const double cc = m1 * m1 + n * q1;  // (14-13)
            d[kRho0] = a * std::sqrt(cc - n * q0) / n;  // (14-12a)
            d[kC] = cc;
            d[kN] = n;
            d[kQp] = qp;
            return qo_prj::store_constants(c, d, kEllipsoidCount);
        }
    }
    // Reached by symmetric parallels and by an n that came out as zero.
    cylindrical_ellipsoid(d, sph, parm);
    return qo_prj::store_constants(c, d, kEllipsoidCount);
}

int qo_prj_albers_constants(qo_constants* c, const qo_spheroid_ae* sph, const double* parm)
{
    if (polar_pair(parm)) return -1;
    return qo_prj::is_sphere(sph->e2) ? sphere_constants(c, sph->a, parm) : ellipsoid_constants(c, sph, parm);
}

int qo_prj_albers_fwd(const qo_spheroid_ae* sph, const double* parm, int n, double* xy, const int* ivals,
                      const double* dvals)
{
    // Tested ahead of the constants, so a polar pair is refused even when the caller passes
    // ready-made ones. xy is then left as it was.
    if (n <= 0 || polar_pair(parm)) return 0;
    qo_prj::CallConstants k(qo_prj_albers_constants, sph, parm, ivals, dvals);
    if (!k.ok()) return 0;
    const double* d = k.dvals();
    const double a = sph->a, e2 = sph->e2;
    const bool sphere = qo_prj::is_sphere(e2);
    const bool conic = !qo_zero(d[kN]);
    for (int i = 0; i < n; ++i) {
        double* p = xy + 2 * i;
        const double lam = qo_delta(p[0] - parm[2]);
        const double phi = p[1];
        if (!conic) {
            if (sphere) {
                p[0] = d[kSphXF] * lam;
                p[1] = (std::sin(phi) - d[kSphSin0]) * d[kSphYF];
            } else {
                p[0] = d[kEllXF] * lam;
                p[1] = (std::sin(qo_phi_to_beta_wconst(d + kBlock, e2, phi)) - d[kEllSin0]) * d[kEllYF];
            }
            continue;
        }
        // b is q in both cases, since q = 2 sin(phi) on the sphere, so one rho formula serves
        // both.
        const double b = sphere ? 2.0 * std::sin(phi) : d[kQp] * std::sin(qo_phi_to_beta_wconst(d + kBlock, e2, phi));
        // rho is negative when n is, as is rho0; with theta also reversed, x still grows eastward.
        // With a = 1, parallels 30 and 60 and origin 0, latitude 30 gives rho = 1.2679, rho0 =
        // 1.7527 and, on the central meridian, y = 0.4847.
        const double rho = a * std::sqrt(d[kC] - d[kN] * b) / d[kN];  // (14-3), (14-12); NaN below zero
        const double theta = d[kN] * lam;                               // (14-4)
        p[0] = rho * std::sin(theta);                                   // (14-1)
        p[1] = d[kRho0] - rho * std::cos(theta);                        // (14-2)
    }
    return n;
}

// Latitude from the sine s of the (authalic) latitude.
double latitude_from_sine(const double* d, double e2, bool sphere, double s)
{
    return sphere ? std::asin(s) : qo_beta_to_phi_wconst(d + kBlock, e2, std::asin(s));
}

int qo_prj_albers_inv(const qo_spheroid_ae* sph, const double* parm, int n, double* xy, const int* ivals,
                      const double* dvals)
{
    if (n <= 0 || polar_pair(parm)) return 0;
    qo_prj::CallConstants k(qo_prj_albers_constants, sph, parm, ivals, dvals);
    if (!k.ok()) return 0;
    const double* d = k.dvals();
    const double a = sph->a, e2 = sph->e2;
    const bool sphere = qo_prj::is_sphere(e2);
    const bool conic = !qo_zero(d[kN]);
    for (int i = 0; i < n; ++i) {
        double* p = xy + 2 * i;
        const double x = p[0], y = p[1];
        double lam, phi;
        if (conic) {
            const double nn = d[kN];
            const double rho = qo_zabs(x, d[kRho0] - y);  // (14-10)
            // For n < 0 the forward rho is negative, so both arguments are negated to recover
            // theta rather than theta plus half a turn.
            const double theta = nn > 0.0 ? std::atan2(x, d[kRho0] - y) : std::atan2(-x, y - d[kRho0]);  // (14-11)
            const double nr = nn * rho / a;
            // The sign lost in rho does not matter, as nr is squared. Undoing the forward example:
            // nr^2 = 0.75, and (1.4330 - 0.75) / 0.6830 / 2 = 0.5, latitude 30.
            double s = (d[kC] - nr * nr) / nn / (sphere ? 2.0 : d[kQp]);  // (14-8), (14-19) over qp
            // Points beyond the pole's arc land on the pole instead of giving NaN from asin.
            if (std::fabs(s) > 1.0)
                s = std::copysign(1.0, s);
            else if (qo_zero(s))
                s = 0.0;
            lam = theta / nn;
            phi = latitude_from_sine(d, e2, sphere, s);
        } else {
            double s;
            if (sphere) {
                lam = x / d[kSphXF];
                s = y / d[kSphYF] + d[kSphSin0];
            } else {
                lam = x / d[kEllXF];
                s = y / d[kEllYF] + d[kEllSin0];
            }
            // A y above or below the map's edge is likewise pulled to the nearer pole.
            if (std::fabs(s) > 1.0) s = std::copysign(1.0, s);
            if (qo_zero(s))
                phi = 0.0;
            else if (qo_eq(std::fabs(s), 1.0))
                phi = std::copysign(QO_PI_2, s);
            else
                phi = latitude_from_sine(d, e2, sphere, s);
        }
        double lon = qo_delta(lam + parm[2]);
        if (qo_zero(lon)) lon = 0.0;
        p[0] = lon;
        p[1] = phi;
    }
    return n;
}

}  // namespace

// The routines have internal linkage, so outside code reaches them through this record. Its
// initialisers are positional: forward must stay ahead of inverse, as both have the same signature
// and a swap would still compile.
extern "C" const qo_prj_vector qo_prj_albers_vector = {
    43007, 0, "Albers", qo_prj_albers_fwd, qo_prj_albers_inv, qo_prj_albers_constants, qo_prj_albers_valid,
    qo_prj_albers_comp, nullptr};
