// World maps with a latitude of origin on the authalic sphere (authalic_stretch.h). The map for
// phi0 is the equatorial map of the authalic sphere rotated so that (lam0, beta0) comes to the
// centre, then scaled by k in x and 1/k in y; its outline is therefore the equatorial outline
// stretched, and its seam is the half meridian circle 90 degrees from the centre on the far side:
// along lam0 from the far pole P to B = P + beta0, and along lam0 + pi from P to -B (authalic
// latitudes). Each sliver is 4e-7 rad wide and traced clockwise in longitude and latitude, its
// points 0.25 degrees of authalic latitude apart, converted to geodetic latitudes.
#include "crs/horizons/authalic_stretch.h"

#include <cmath>

#include "crs/core/qo_convert.h"
#include "crs/core/qo_parameter.h"
#include "crs/math/qo_ellipsoid.h"
#include "crs/math/qo_solvers.h"
#include "crs/math/qo_trig.h"

namespace qo::hzn::stretch {

namespace {

constexpr int kMaxSteps = 1100;  // a sliver spans at most 270 degrees of latitude: 1081 steps

qo_horizon* outline(Poles poles)
{
    switch (poles) {
    case Poles::StraightLine:
        return qo_horizon_pcs_world_straight_line_poles_setup(0.25, 0.1, 89.0, 2e-13);
    case Poles::CurvedLine:
        return qo_horizon_pcs_world_curved_line_poles_setup(0.25, 2e-13);
    case Poles::Point:
        break;
    }
    return qo_horizon_pcs_world_point_poles_setup(0.25, 2e-13);
}

bool stretched(double e2, double phi0) { return !sphere(e2) && !zero(phi0); }

// Steps of s from P to the end latitude, or -1 when they are not a sane count.
int steps(double span)
{
    const double m = std::ceil(std::fabs(span) / kQuarterDegree);
    return m >= 1.0 && m <= kMaxSteps ? static_cast<int>(m) : -1;
}

// One sliver about lam from P to the geodetic latitude end, m steps of authalic latitude.
void fill_sliver(qo_horizon* el, double e2, double lam, double P, double end, int m, bool north_origin)
{
    const double w = lam - kSliver, e = lam + kSliver;
    // Southern origins run the same path mirrored: start on the east edge, step downward.
    const double first = north_origin ? w : e, second = north_origin ? e : w;
    const double dir = north_origin ? kQuarterDegree : -kQuarterDegree;
    int k = 0;
    set(el, k++, first, P);
    for (int i = 1; i <= m - 1; ++i)
        set(el, k++, first, qo_beta_to_phi(e2, P + i * dir));
    set(el, k++, first, end);
    set(el, k++, second, end);
    for (int i = m - 1; i >= 0; --i)
        set(el, k++, second, qo_beta_to_phi(e2, P + i * dir));
    set(el, k++, first, P);
}

}  // namespace

double factor(double a, double e2, double phi0)
{
    if (at_pole(phi0))
        return 1.0 / (a / qo_auth_r(a, e2));
    return std::cos(phi0) / qo_w(e2, phi0) / qo_cos(qo_phi_to_beta(e2, phi0));
}

int meridian_replicate(double lam)
{
    if (std::fabs(lam) <= kSliver)
        return QO_HORIZON_REPLICATE_BOTH;
    return lam > kSliver ? QO_HORIZON_REPLICATE_WEST : QO_HORIZON_REPLICATE_EAST;
}

void info(qo_pcsinfo* info, const double* parm, double factor, unsigned char on_equator)
{
    const double phi0 = parm[6];
    if (zero(phi0))
        info->pole_codes = on_equator;
    else
        info->pole_codes = phi0 > 0.0 ? 0x06 : 0x60;
    info->central_meridian = parm[2] / factor;
}

qo_horizon* horizon_pcs(const StretchedMap& map, const qo_spheroid_ae* sph, const double* parm)
{
    const double phi0 = parm[6];
    qo_parm_array local;
    for (int i = 0; i < QO_PARM_COUNT; ++i)
        local[i] = parm[i];
    local[2] = 0.0;
    local[6] = 0.0;
    qo_horizon* h = project(*map.prj, sph, local, outline(map.poles));
    if (!h || !stretched(sph->e2, phi0))
        return h;
    const double k = factor(sph->a, sph->e2, phi0);
    if (!(std::isfinite(k) && k > 0.0)) {
        qo_horizon_del(h);
        return nullptr;  // phi0 is not a latitude
    }
    for (int i = 0; i < h->npoints; ++i) {
        pt(h, i)[0] *= k;
        pt(h, i)[1] /= k;
    }
    return h;
}

int pcsminmax(const StretchedMap& map, qo_projcs* pcs, double* min, double* max)
{
    qo_projcs* clone = clone_at_zero_meridian(pcs);
    if (!clone)
        return 0;
    qo_parameter** slots = qo_projcs_parameters_ptr(clone);
    double v = 0.0;
    if (slots[6]) {
        v = qo_parameter_value(slots[6]);
        qo_parameter_value_set(slots[6], 0.0);
    } else {
        slots[6] = qo_parameter_new("Latitude_Of_Origin", 0.0);
    }
    qo_projcs_unload_constants(clone);
    const double u = angular_factor(clone), w = kPi / u, q = kHalfPi / u;
    double four[8] = {w, 0.0, -w, 0.0, 0.0, q, 0.0, -q};
    double eight[16] = {-w, 0.0, -w, q, 0.0, q, w, q, w, 0.0, w, -q, 0.0, -q, -w, -q};
    double* xy = map.eight_extent_points ? eight : four;
    const int n = map.eight_extent_points ? 8 : 4;
    qo_geog_to_proj(clone, n, xy);
    const double e2 = esquared(clone);
    if (!sphere(e2) && v != 0.0 && std::fabs(v) > QO_EPS) {
        const qo_spheroid* s = qo_datum_spheroid(qo_geogcs_datum(qo_projcs_geogcs(clone)));
        const double k = factor(qo_spheroid_axis(s), e2, v * u);
        if (!(std::isfinite(k) && k > 0.0)) {
            qo_projcs_del(clone);
            return 0;  // the latitude of origin is not a latitude
        }
        const double fe = slots[0] ? qo_parameter_value(slots[0]) : 0.0;
        const double fn = slots[1] ? qo_parameter_value(slots[1]) : 0.0;
        for (int i = 0; i < n; ++i) {
            xy[2 * i] = fe + (xy[2 * i] - fe) * k;
            xy[2 * i + 1] = fn + (xy[2 * i + 1] - fn) / k;
        }
    }
    qo_coord lo, hi;
    qo_xyminmax_from_coordarray(reinterpret_cast<const qo_coord*>(xy), n, &lo, &hi);
    min[0] = lo.x;
    min[1] = lo.y;
    max[0] = hi.x;
    max[1] = hi.y;
    qo_projcs_del(clone);
    return 1;
}

qo_horizon* slivers(double e2, const double* parm, int count, double* far_end)
{
    const double phi0 = parm[6];
    const double lam0 = qo_delta(parm[2]), lamc = qo_delta(lam0 + kPi);
    const double beta0 = qo_phi_to_beta(e2, phi0);
    const double P = beta0 >= 0.0 ? -kHalfPi : kHalfPi;
    const double B = P + beta0, phie = qo_beta_to_phi(e2, B);
    const int m0 = steps(P - B), m1 = steps(P + B);
    if (m0 < 0 || m1 < 0)
        return nullptr;  // phi0 is not a latitude
    qo_horizon* h = qo_horizon_allocate(count);
    if (!h)
        return nullptr;
    const int m[2] = {m0, m1};
    const double lam[2] = {lam0, lamc};
    for (int i = 0; i < 2; ++i) {
        qo_horizon& el = h[i];
        el.kind = QO_HORIZON_POLYGON;
        el.inclusive = 0;
        el.replicate = meridian_replicate(lam[i]);
        el.points = static_cast<double*>(qo_allocate_rtn(sizeof(double) * 2 * (2 * m[i] + 3), 0, 0));
        if (!el.points) {
            qo_horizon_del(h);
            return nullptr;
        }
        el.npoints = 2 * m[i] + 3;
    }
    fill_sliver(&h[0], e2, lam0, P, phie, m0, phi0 > 0.0);
    fill_sliver(&h[1], e2, lamc, P, -phie, m1, phi0 > 0.0);
    if (far_end)
        *far_end = B;
    return h;
}

qo_horizon* horizon_gcs(const qo_spheroid_ae* sph, const double* parm)
{
    if (zero(parm[6]))
        return qo_horizon_gcs_normal_cylindrical(sph, parm);
    return slivers(sph->e2, parm, 2, nullptr);
}

}  // namespace qo::hzn::stretch
