// Goode_Homolosine (code 43059): Goode's homolosine projection on the sphere of radius a (e2
// is ignored): the sinusoidal projection between the latitudes +-phic, where both have the
// same scale along the parallels, and Mollweide's projection shifted to meet it poleward of
// them; uninterrupted, or interrupted into lobes with their own central meridians.
// Formulas: J. P. Goode, "The homolosine projection: a new device for portraying the earth's
// surface entire", Annals of the Association of American Geographers 15 (1925);
// J. P. Snyder and P. M. Voxland, "An Album of Map Projections", USGS Professional Paper 1453
// (1989), formulas of its appendix: sinusoidal x = R dlam cos(phi), y = R phi; Mollweide
// 2 theta + sin(2 theta) = pi sin(phi), x = 2 sqrt(2) R dlam cos(theta) / pi,
// y = sqrt(2) R sin(theta) -+ offset.
// Parameters: False_Easting (slot 0, m), False_Northing (1, m), Central_Meridian (2, rad),
// Option (15; 1 and 2 the two interrupted layouts, anything else uninterrupted).
#include <cmath>

#include "crs/core/qo_deflist_rows.h"
#include "crs/core/qo_unicode.h"
#include "crs/math/qo_solvers.h"
#include "crs/math/qo_tolerance.h"
#include "crs/projections/prj_common.h"

namespace {

constexpr double kPhiC = 0.7109888814838452;  // about 40.7366622 degrees
constexpr double kSqrt2 = 1.4142135623730951;
constexpr double kDegree = 0.017453292519943295;

// Layout: {a sqrt(2), a sqrt(2) / (pi / 2), one degree, phic, offset, a phic}, then for an
// interrupted layout the twelve lobe edges in radians and the same times a.
enum { kMollY, kMollX, kDeg, kPhiCIdx, kOffset, kSinusTop, kEdges, kEdgesA = 18, kCount0 = 6, kCount = 30 };

// The lobes of an interrupted layout: per hemisphere the central meridians in degrees; the
// edges (degrees) are stored in the constants, north first, each lobe as [lower, upper].
struct Layout {
    int north;
    int south;
    double centre[7];  // north lobes then south lobes
    double edge[12];
};
constexpr Layout kLayouts[2] = {
    {2, 4, {-100, 30, -160, -60, 20, 140}, {-180, -40, -40, 180, -180, -100, -100, -20, -20, 80, 80, 180}},
    {3, 3, {-140, -10, 130, -110, 20, 140}, {-180, -100, -100, 60, 60, 180, -180, -60, -60, 100, 100, 180}},
};

int layout_code(const double* parm)
{
    const int code = static_cast<int>(parm[15] + 0.001);
    return code == 1 || code == 2 ? code : 0;
}

int qo_prj_goode_homolosine_valid(qo_parameter** parms, const char* name, qo_errext* err)
{
    static constexpr qo_prj::SlotRule rules[] = {{2, "Central_Meridian", true}, {15, "Option", false}};
    return qo_prj::check_slots(parms, name, err, rules);
}

// Root function of the Mollweide auxiliary angle: data points at the target pi sin|phi|.
double qo_prj_goode_homolosine_fun(void* data, double theta)
{
    return 2.0 * theta + std::sin(2.0 * theta) - *static_cast<const double*>(data);
}

double auxiliary_angle(double phi)
{
    double target = QO_PI * std::sin(std::fabs(phi));
    const double theta = qo_zeroin(&target, qo_prj_goode_homolosine_fun);
    return phi < 0.0 ? -theta : theta;
}

int qo_prj_goode_homolosine_constants(qo_constants* c, const qo_spheroid_ae* sph, const double* parm)
{
    const double a = sph->a;
    double d[kCount] = {};
    d[kMollY] = a * kSqrt2;
    d[kMollX] = a * kSqrt2 / QO_PI_2;
    d[kDeg] = kDegree;
    d[kPhiCIdx] = kPhiC;
    d[kOffset] = a * kSqrt2 * std::sin(auxiliary_angle(kPhiC)) - a * kPhiC;
    d[kSinusTop] = a * kSqrt2 * std::sin(auxiliary_angle(kPhiC)) - d[kOffset];
    const int code = layout_code(parm);
    if (code == 0) return qo_prj::store_constants(c, d, kCount0);
    for (int i = 0; i < 12; ++i) {
        d[kEdges + i] = kLayouts[code - 1].edge[i] * kDegree;
        d[kEdgesA + i] = d[kEdges + i] * a;
    }
    return qo_prj::store_constants(c, d, kCount);
}

// Central meridian (radians) of the lobe holding u, compared with the edges at edges[] (in
// the unit of u): the first lobe of the hemisphere whose [lower, upper) holds it, the last
// one closed on both sides.
double lobe_centre(const double* d, int code, bool north, const double* edges, double u)
{
    if (code == 0) return 0.0;
    const Layout& l = kLayouts[code - 1];
    const int first = north ? 0 : l.north;
    const int count = north ? l.north : l.south;
    for (int k = 0; k < count; ++k) {
        const double lower = edges[2 * (first + k)];
        const double upper = edges[2 * (first + k) + 1];
        if (u >= lower && (u < upper || (k == count - 1 && u <= upper))) return l.centre[first + k] * d[kDeg];
    }
    return l.centre[first + count - 1] * d[kDeg];  // beyond the last edge (NaN input)
}

int qo_prj_goode_homolosine_fwd(const qo_spheroid_ae* sph, const double* parm, int n, double* xy,
                                const int* ivals, const double* dvals)
{
    if (n <= 0) return 0;
    qo_prj::CallConstants k(qo_prj_goode_homolosine_constants, sph, parm, ivals, dvals);
    if (!k.ok()) return 0;
    const double* d = k.dvals();
    const double a = sph->a;
    const int code = layout_code(parm);
    for (int i = 0; i < n; ++i) {
        double* p = xy + 2 * i;
        const double lam = qo_delta(p[0] - parm[2]);
        const double given = p[1];
        const bool north = given >= 0.0;
        const double phi = std::fabs(given) > QO_PI_2 ? std::copysign(QO_PI_2, given) : given;
        const double lc = lobe_centre(d, code, north, d + kEdges, lam);
        if (std::fabs(given) > d[kPhiCIdx]) {
            const double theta = auxiliary_angle(phi);
            p[0] = d[kMollX] * std::cos(theta) * (lam - lc) + a * lc;
            p[1] = d[kMollY] * std::sin(theta) + (north ? -d[kOffset] : d[kOffset]);
        } else {
            p[0] = (lam - lc) * a * std::cos(phi) + a * lc;
            p[1] = a * phi;
        }
    }
    return n;
}

// Snaps v to +-limit when it lies beyond it within the tolerance; false when it lies further out.
bool within(double& v, double limit)
{
    if (!(std::fabs(v) > limit)) return true;
    if (!qo_eq(std::fabs(v), limit)) return false;
    v = std::copysign(limit, v);
    return true;
}

// Inverts one point; false (and NaN in both coordinates) for a point off the map's box.
bool inverse_point(const double* d, const qo_spheroid_ae* sph, const double* parm, int code, double* p)
{
    const double a = sph->a;
    double x = p[0], y = p[1];
    if (!within(x, a * QO_PI) || !within(y, d[kMollY])) {
        p[0] = p[1] = qo_double_nan();
        return false;
    }
    const bool north = y >= 0.0;
    const double lc = lobe_centre(d, code, north, d + kEdgesA, x);
    double lam, phi;
    if (std::fabs(y) > d[kSinusTop]) {
        double s = (north ? y + d[kOffset] : y - d[kOffset]) / d[kMollY];
        if (std::fabs(s) > 1.0) s = std::copysign(1.0, s);
        const double theta = std::asin(s);
        double t = (2.0 * theta + std::sin(2.0 * theta)) / QO_PI;
        if (std::fabs(t) > 1.0) t = std::copysign(1.0, t);
        phi = std::asin(t);
        lam = qo_eq(std::fabs(theta), QO_PI_2) ? lc : (x - a * lc) * QO_PI_2 / (std::cos(theta) * d[kMollY]) + lc;
    } else {
        phi = y / a;
        lam = (x - a * lc) / (std::cos(phi) * a) + lc;
    }
    p[0] = qo_delta(lam + parm[2]);
    p[1] = phi;
    return true;
}

int qo_prj_goode_homolosine_inv(const qo_spheroid_ae* sph, const double* parm, int n, double* xy,
                                const int* ivals, const double* dvals)
{
    if (n <= 0) return 0;
    qo_prj::CallConstants k(qo_prj_goode_homolosine_constants, sph, parm, ivals, dvals);
    if (!k.ok()) return 0;
    const int code = layout_code(parm);
    int converted = 0;
    for (int i = 0; i < n; ++i)
        if (inverse_point(k.dvals(), sph, parm, code, xy + 2 * i)) ++converted;
    return converted;
}

}  // namespace

extern "C" const qo_prj_vector qo_prj_goode_homolosine_vector = {
    43059, 0, "Goode_Homolosine", qo_prj_goode_homolosine_fwd, qo_prj_goode_homolosine_inv,
    qo_prj_goode_homolosine_constants, qo_prj_goode_homolosine_valid, nullptr, nullptr};
