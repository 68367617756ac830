// Geostationary satellite view: "Geostationary_Satellite" (code 43084).
//
// The Earth as a satellite above the equator sees it: each point's two scan angles, multiplied
// by the satellite's height, give x and y. The geometry is that of the normalised geostationary
// projection of the Coordination Group for Meteorological Satellites' LRIT/HRIT global
// standard, document CGMS 03, issue 2.6 (1999), section 4.4.3.2: Earth-centred coordinates of the
// point with the x axis towards the satellite, the line of sight V = S - P, the scan angles
// from V, and for the inverse the intersection of the line of sight with the sphere or the
// ellipsoid (a quadratic in the distance along it).
//
// Symbols (lengths in units of a): H = 1 + h/a, distance of the satellite from the centre;
// (X, Y, Z) the point; (Vx, Vy, Vz) the line of sight; (-1, u, v) its direction in the inverse.
//
// Parameters (slots of the parameter array):
//   0, 1  False_Easting, False_Northing   metres, applied by the drivers
//   10    Longitude_Of_Center             radians, the sub-satellite longitude; required
//   14    Height                          metres above the surface; required, above 2^-48
//   15    Option                          the sweep-angle axis: 1 the x axis is scanned first
//                                         (y measured out of the equatorial plane), 0 the other
//
// Constants: {H, 1/H, -2H, 4H^2, H^2 - 1} and on an ellipsoid 1 - e2 (n = 5 or 6); nothing
// (n = 0) when the height or the option is refused.
#include <cmath>

#include "crs/core/qo_unicode.h"
#include "crs/math/qo_ellipsoid.h"
#include "crs/math/qo_tolerance.h"
#include "crs/core/qo_deflist_rows.h"
#include "crs/projections/prj_common.h"

namespace {

constexpr int kLonCenter = 10;
constexpr int kHeight = 14;
constexpr int kOption = 15;

// The sweep option as a layout code, or -1 when it is refused.
int sweep_option(const double* parm)
{
    const unsigned option = static_cast<unsigned>(qo_prj::option_code(parm[kOption]));
    return option <= 1 ? static_cast<int>(option) : -1;
}

bool usable(const double* parm)
{
    return parm[kHeight] > qo_prj::kSphereE2 && sweep_option(parm) >= 0;
}

int qo_prj_geostationary_satellite_constants(qo_constants* c, const qo_spheroid_ae* sph, const double* parm)
{
    if (!usable(parm)) return 0;
    const double big_h = 1 + parm[kHeight] / sph->a;
    const double v[6] = {big_h, sph->a / (sph->a + parm[kHeight]), -2 * big_h, 4 * big_h * big_h,
                         big_h * big_h - 1, 1 - sph->e2};
    return qo_prj::store_constants(c, v, qo_prj::is_sphere(sph->e2) ? 5 : 6);
}

int qo_prj_geostationary_satellite_fwd(const qo_spheroid_ae* sph, const double* parm, int n, double* xy,
                                       const int* ivals, const double* dvals)
{
    if (n <= 0 || !usable(parm)) return 0;
    qo_prj::CallConstants k(qo_prj_geostationary_satellite_constants, sph, parm, ivals, dvals);
    if (!k.ok()) return 0;
    const double* dv = k.dvals();
    const double big_h = dv[0], h = parm[kHeight], e2 = sph->e2;
    const bool sphere = qo_prj::is_sphere(e2), sweep_x = sweep_option(parm) == 1;
    int count = 0;
    for (int i = 0; i < n; ++i) {
        double* p = xy + 2 * i;
        const double dlam = qo_delta(p[0] - parm[kLonCenter]), phi = p[1];
        const double w = sphere ? 1.0 : qo_w(e2, phi);
        const double cos_phi = std::cos(phi), sin_phi = std::sin(phi);
        const double c = cos_phi * std::cos(dlam);
        if (!qo_ge(c, w * dv[1])) {  // beyond the limb
            p[0] = p[1] = qo_double_nan();
            continue;
        }
        const double X = c / w, Y = cos_phi * std::sin(dlam) / w, Z = (sphere ? 1.0 : dv[5]) * sin_phi / w;
        const double vx = big_h - X, vy = Y, vz = Z;
        const double ax = sweep_x ? std::atan2(vy, vx) : std::atan2(vy, std::sqrt(vx * vx + vz * vz));
        const double ay = sweep_x ? std::atan2(vz, std::sqrt(vx * vx + vy * vy)) : std::atan2(vz, vx);
        p[0] = ax * h;
        p[1] = ay * h;
        ++count;
    }
    return count;
}

int qo_prj_geostationary_satellite_inv(const qo_spheroid_ae* sph, const double* parm, int n, double* xy,
                                       const int* ivals, const double* dvals)
{
    if (n <= 0 || !usable(parm)) return 0;
    qo_prj::CallConstants k(qo_prj_geostationary_satellite_constants, sph, parm, ivals, dvals);
    if (!k.ok()) return 0;
    const double* dv = k.dvals();
    const double big_h = dv[0], h = parm[kHeight];
    const bool sphere = qo_prj::is_sphere(sph->e2), sweep_x = sweep_option(parm) == 1;
    const double b2 = sphere ? 1.0 : dv[5];  // (b/a)^2
    int count = 0;
    for (int i = 0; i < n; ++i) {
        double* p = xy + 2 * i;
        double u, v;
        if (sweep_x) {
            u = std::tan(p[0] / h);
            v = std::tan(p[1] / h) * std::sqrt(1 + u * u);
        } else {
            v = std::tan(p[1] / h);
            u = std::tan(p[0] / h) * std::sqrt(1 + v * v);
        }
        const double kk = 1 + u * u + v * v / b2;
        const double disc = dv[3] + kk * -4 * dv[4];
        if (!(disc >= 0)) {  // the line of sight misses the Earth
            p[0] = p[1] = qo_double_nan();
            continue;
        }
        const double s = (2 * big_h - std::sqrt(disc)) / (2 * kk);
        const double X = big_h - s, Y = u * s, Z = v * s;
        p[0] = qo_delta(std::atan2(Y, X) + parm[kLonCenter]);
        p[1] = std::atan(Z / (std::sqrt(X * X + Y * Y) * b2));
        ++count;
    }
    return count;
}

int qo_prj_geostationary_satellite_valid(qo_parameter** parms, const char* name, qo_errext* err)
{
    static const qo_prj::SlotRule rules[] = {{kOption, "Option", false},
                                             {kHeight, "Height", true},
                                             {kLonCenter, "Longitude_Of_Center", true}};
    return qo_prj::check_slots(parms, name, err, rules);
}

}  // namespace

extern "C" {
const qo_prj_vector qo_prj_geostationary_satellite_vector = {43084,
                                                             0,
                                                             "Geostationary_Satellite",
                                                             qo_prj_geostationary_satellite_fwd,
                                                             qo_prj_geostationary_satellite_inv,
                                                             qo_prj_geostationary_satellite_constants,
                                                             qo_prj_geostationary_satellite_valid,
                                                             nullptr,
                                                             nullptr};
}
