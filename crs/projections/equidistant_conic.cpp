// Equidistant_Conic (code 43027): the equidistant conic projection with two standard
// parallels, on the sphere and on the ellipsoid; symmetric parallels make it the equidistant
// cylindrical projection with true scale on them.
// Formulas: J. P. Snyder, "Map Projections: A Working Manual", USGS Professional Paper 1395
// (1987), ch. 16 pp. 111-115, in its symbols: sphere n = (cos(phi1) - cos(phi2)) /
// (phi2 - phi1) (sin(phi1) for one parallel), G = cos(phi1) / n + phi1, rho = R (G - phi);
// ellipsoid m of (14-15), the meridian distance M written as Rr mu(phi), n = a (m1 - m2) /
// (M2 - M1), G = m1 / n + M1 / a, rho = a G - M; x, y (14-1), (14-2); inverse rho (14-10),
// theta (14-11), M = a G - rho and the latitude by the rectifying latitude (3-26).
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

// Layouts (the parallels decide which; both directions test them again):
//   symmetric, sphere     {a cos(phi1)}
//   symmetric, ellipsoid  {a cos(phi1) / w(phi1), M0, Rr, rectifying block + spare}
//   conic, sphere         {n, G, rho0}
//   conic, ellipsoid      {n, G, rho0, Rr, rectifying block + spare}
enum { kSymXF, kSymM0, kSymRr, kSymBlock, kSymEllipsoidCount = 21 };
enum { kN, kG, kRho0, kConRr, kConBlock, kConEllipsoidCount = 22 };

bool symmetric(const double* parm)
{
    return parm[3] == -parm[4] || qo_eq(parm[3] + parm[4], 0.0);
}

int qo_prj_equidistant_conic_valid(qo_parameter** parms, const char* name, qo_errext* err)
{
    static constexpr qo_prj::SlotRule rules[] = {{2, "Central_Meridian", true}, {6, "Latitude_Of_Origin", false}};
    int ok = qo_prj::check_slots(parms, name, err, rules);
    if (!parms[3] && !parms[4]) {
        qo_prj::report_missing(name, err, "Standard_Parallel_1/Standard_Parallel_2", true);
        return 0;
    }
    // One parallel alone is copied into the other slot when the parameter array is built.
    if (parms[3] && parms[4]) {
        const double p1 = qo_parameter_value(parms[3]);
        const double p2 = qo_parameter_value(parms[4]);
        if (std::fabs(p2) < std::fabs(p1)) {
            qo_parameter_value_set(parms[3], p2);
            qo_parameter_value_set(parms[4], p1);
        }
    }
    return ok;
}

int symmetric_constants(qo_constants* c, const qo_spheroid_ae* sph, const double* parm)
{
    double d[kSymEllipsoidCount] = {};
    const double phi1 = parm[3];
    if (qo_prj::is_sphere(sph->e2)) {
        d[kSymXF] = sph->a * std::cos(phi1);
        return qo_prj::store_constants(c, d, 1);
    }
    qo_mu_rectifying_constants(d + kSymBlock, 0, sph->e2);
    d[kSymXF] = sph->a * std::cos(phi1) / qo_w(sph->e2, phi1);
    d[kSymRr] = qo_rect_r(sph->a, sph->e2);
    d[kSymM0] = d[kSymRr] * qo_phi_to_mu_wconst(d + kSymBlock, sph->e2, parm[6]);
    return qo_prj::store_constants(c, d, kSymEllipsoidCount);
}

int conic_constants(qo_constants* c, const qo_spheroid_ae* sph, const double* parm)
{
    double d[kConEllipsoidCount] = {};
    const double a = sph->a, e2 = sph->e2;
    const double phi1 = parm[3], phi2 = parm[4];
    if (qo_prj::is_sphere(e2)) {
        d[kN] = phi1 == phi2 || qo_eq(phi1, phi2) ? std::sin(phi1)
                                                  : (std::cos(phi1) - std::cos(phi2)) / (phi2 - phi1);
        d[kG] = std::cos(phi1) / d[kN] + phi1;
        d[kRho0] = (d[kG] - parm[6]) * a;
        return qo_prj::store_constants(c, d, 3);
    }
    const double* block = d + kConBlock;
    qo_mu_rectifying_constants(d + kConBlock, 0, e2);
    const double rr = qo_rect_r(a, e2);
    const double m1d = rr * qo_phi_to_mu_wconst(block, e2, phi1);  // M1
    const double m2d = rr * qo_phi_to_mu_wconst(block, e2, phi2);
    const double m1 = std::cos(phi1) / qo_w(e2, phi1);  // (14-15)
    d[kN] = m1d == m2d || qo_eq(m1d, m2d) ? std::sin(phi1)
                                          : (m1 - std::cos(phi2) / qo_w(e2, phi2)) * a / (m2d - m1d);
    d[kG] = m1 / d[kN] + m1d / a;
    d[kRho0] = a * d[kG] - rr * qo_phi_to_mu_wconst(block, e2, parm[6]);
    d[kConRr] = rr;
    return qo_prj::store_constants(c, d, kConEllipsoidCount);
}

int qo_prj_equidistant_conic_constants(qo_constants* c, const qo_spheroid_ae* sph, const double* parm)
{
    return symmetric(parm) ? symmetric_constants(c, sph, parm) : conic_constants(c, sph, parm);
}

int qo_prj_equidistant_conic_fwd(const qo_spheroid_ae* sph, const double* parm, int n, double* xy,
                                 const int* ivals, const double* dvals)
{
    if (n <= 0) return 0;
    qo_prj::CallConstants k(qo_prj_equidistant_conic_constants, sph, parm, ivals, dvals);
    if (!k.ok()) return 0;
    const double* d = k.dvals();
    const double a = sph->a, e2 = sph->e2;
    const bool sphere = qo_prj::is_sphere(e2);
    const bool sym = symmetric(parm);
    for (int i = 0; i < n; ++i) {
        double* p = xy + 2 * i;
        const double lam = qo_delta(p[0] - parm[2]);
        const double phi = p[1];
        if (sym) {
            p[0] = d[kSymXF] * lam;
            p[1] = sphere ? (phi - parm[6]) * a : d[kSymRr] * qo_phi_to_mu_wconst(d + kSymBlock, e2, phi) - d[kSymM0];
            continue;
        }
        const double rho = sphere ? (d[kG] - phi) * a
                                  : a * d[kG] - d[kConRr] * qo_phi_to_mu_wconst(d + kConBlock, e2, phi);
        p[0] = rho * std::sin(d[kN] * lam);            // (14-1)
        p[1] = d[kRho0] - rho * std::cos(d[kN] * lam);  // (14-2)
    }
    return n;
}

int qo_prj_equidistant_conic_inv(const qo_spheroid_ae* sph, const double* parm, int n, double* xy,
                                 const int* ivals, const double* dvals)
{
    if (n <= 0) return 0;
    qo_prj::CallConstants k(qo_prj_equidistant_conic_constants, sph, parm, ivals, dvals);
    if (!k.ok()) return 0;
    const double* d = k.dvals();
    const double a = sph->a, e2 = sph->e2;
    const bool sphere = qo_prj::is_sphere(e2);
    const bool sym = symmetric(parm);
    for (int i = 0; i < n; ++i) {
        double* p = xy + 2 * i;
        const double x = p[0], y = p[1];
        double lam, phi;
        if (sym) {
            phi = sphere ? y / a + parm[6] : qo_mu_to_phi_wconst(d + kSymBlock, e2, (y + d[kSymM0]) / d[kSymRr]);
            lam = x / d[kSymXF];
        } else {
            const double nn = d[kN];
            double rho = qo_zabs(x, d[kRho0] - y);  // (14-10)
            if (nn < 0.0) rho = -rho;
            double theta = 0.0;
            if (!(rho == 0.0 || std::fabs(rho) <= (1.0 + std::fabs(rho) / 2.0) * QO_EPS))
                theta = nn >= 0.0 ? std::atan2(x, d[kRho0] - y) : std::atan2(-x, y - d[kRho0]);  // (14-11)
            phi = sphere ? d[kG] - rho / a
                         : qo_mu_to_phi_wconst(d + kConBlock, e2, (a * d[kG] - rho) / d[kConRr]);
            lam = theta / nn;
        }
        p[0] = qo_delta(lam + parm[2]);
        p[1] = phi;
    }
    return n;
}

}  // namespace

extern "C" const qo_prj_vector qo_prj_equidistant_conic_vector = {
    43027, 0, "Equidistant_Conic", qo_prj_equidistant_conic_fwd, qo_prj_equidistant_conic_inv,
    qo_prj_equidistant_conic_constants, qo_prj_equidistant_conic_valid, qo_prj_equidistant_conic_comp, nullptr};
