// Horizon of the geostationary satellite view, code 43084: the part of the ellipsoid that a
// satellite at the Height h (slot 14) over the equator at Longitude_Of_Center (slot 10)
// sees, shrunk by a small inset. Its edge is the section of the ellipsoid by a plane
// perpendicular to the line of sight: in the satellite's meridian plane (x towards the
// satellite at D = a + h, z north, b = a sqrt(1 - e2)) the sight line tangent to the meridian
// ellipse leaves the satellite at theta = asin(b / sqrt(b^2 + k)), k = D^2 - a^2; lowered by
// inset / h it meets the ellipse at
//   x = (s sqrt(b^2 - t^2 k) + t^2 D) / (s^2 + t^2),  s = sqrt(1 - e2), t = tan theta',
// (x = a^2 / D without the inset: the limb plane). The section at x is the ellipse
// (x, u cos tau, s u sin tau), u = sqrt(a^2 - x^2); one quarter of it is traced and the ring of
// 1197 points built by symmetry.
#include <cmath>

#include "crs/horizons/horizon_internal.h"
#include "crs/math/qo_ellipsoid.h"
#include "crs/math/qo_trig.h"

namespace qo::hzn::geostationary {

constexpr int kEdge = 300;
constexpr int kRing = 1197;

// Traces n points of the first quadrant of the outline (east of the satellite, north of
// the equator) from the equator to the satellite's meridian, longitudes relative to it;
// answers the half-width A at the equator, or 0 (nothing written) when the lowered sight
// line misses the ellipsoid.
double qo_hzn_geostationary_satellite_horizon_edge_gcs(int n, double* points, double a, double e2, double h,
                                                       double inset)
{
    const double s = std::sqrt(1.0 - e2), b = a * s, D = a + h, k = (2.0 * a + h) * h;
    const double theta = qo_asin(b / std::sqrt(b * b + k)) - inset / h;
    const double t = std::tan(theta), t2 = t * t;
    const double x = (s * std::sqrt(b * b - t2 * k) + t2 * D) / ((1.0 - e2) + t2);
    if (x > a)
        return 0.0;
    const double u = std::sqrt(a * a - x * x);
    const double phimax = qo_acos(s * x / std::sqrt(a * a - e2 * x * x));
    const double A = qo_acos(x / a);
    points[0] = A;
    points[1] = 0.0;
    for (int i = 1; i <= n - 2; ++i) {
        const double tau = i * kHalfPi / (n - 1);
        double lat = 0.0, lon = 0.0, height = 0.0;
        qo_cart_to_curv(&lat, &lon, &height, a, e2, x, u * std::cos(tau), s * u * std::sin(tau));
        points[2 * i] = lon;
        points[2 * i + 1] = lat;
    }
    points[2 * (n - 1)] = 0.0;
    points[2 * (n - 1) + 1] = phimax;
    return std::fabs(A);
}

// The closed ring about the satellite's meridian lon0: from the northernmost point east
// and down to the equator, to the southernmost point, west to the equator and back north.
qo_horizon* ring(const qo_spheroid_ae* sph, double lon0, double h, int replicate_from_lon)
{
    if (h <= QO_EPS)
        return nullptr;
    Vec<double> edge(2 * kEdge);
    const double A = qo_hzn_geostationary_satellite_horizon_edge_gcs(kEdge, edge.data(), sph->a, sph->e2, h, 0.1);
    if (!(A > 0.0))
        return nullptr;
    int replicate = QO_HORIZON_REPLICATE_NONE;
    if (replicate_from_lon)
        replicate = A >= std::fabs(lon0) ? QO_HORIZON_REPLICATE_BOTH
                                         : (lon0 < 0.0 ? QO_HORIZON_REPLICATE_EAST : QO_HORIZON_REPLICATE_WEST);
    qo_horizon* r = single(QO_HORIZON_POLYGON, 1, replicate, kRing);
    if (!r)
        return nullptr;
    auto lam = [&](int j) { return edge[2 * j]; };
    auto phi = [&](int j) { return edge[2 * j + 1]; };
    int k = 0;
    for (int j = kEdge - 1; j >= 0; --j)
        set(r, k++, lon0 + lam(j), phi(j));
    for (int j = 1; j <= kEdge - 1; ++j)
        set(r, k++, lon0 + lam(j), -phi(j));
    for (int j = kEdge - 2; j >= 0; --j)
        set(r, k++, lon0 - lam(j), -phi(j));
    for (int j = 1; j <= kEdge - 1; ++j)
        set(r, k++, lon0 - lam(j), phi(j));
    return r;
}

}  // namespace qo::hzn::geostationary

namespace {

using namespace qo::hzn;
using namespace qo::hzn::geostationary;

int qo_hzn_geostationary_satellite_info(qo_pcsinfo* info, qo_projcs*, const qo_spheroid_ae*, const double* parm,
                                        double factor)
{
    info->pole_codes = 0x00;
    info->flags = static_cast<unsigned char>((info->flags & ~0x05) | 0x1A);
    info->central_meridian = parm[10] / factor;
    return 0;
}

int qo_hzn_geostationary_satellite_dflts(qo_parameter** parms)
{
    return store_defaults(parms, {kFalseEasting, kFalseNorthing, kLongitudeOfCenter, kHeight, kOption});
}

// The bounds of the limb's four extreme points (no inset). A height that leaves no horizon
// leaves no extent either.
int qo_hzn_geostationary_satellite_pcsminmax(qo_projcs* pcs, double* min, double* max)
{
    qo_projcs* clone = qo_projcs_clone(pcs);
    if (!clone)
        return 0;
    const double f = angular_factor(clone), e2 = esquared(clone);
    const double a = qo_spheroid_axis(qo_datum_spheroid(qo_geogcs_datum(qo_projcs_geogcs(clone))));
    qo_parameter** slots = qo_projcs_parameters_ptr(clone);
    const double h = slots[14] ? qo_parameter_value(slots[14]) : 0.0;
    if (h <= QO_EPS) {
        qo_projcs_del(clone);
        return 0;
    }
    const double lm = qo_acos(a / (a + h));
    const double pm = qo_acos(a * std::sqrt((1.0 - e2) / ((1.0 - e2) * a * a + h * (2.0 * a + h))));
    if (slots[10])
        qo_parameter_value_set(slots[10], 0.0);
    else
        slots[10] = qo_parameter_new("Longitude_Of_Center", 0.0);
    qo_projcs_unload_constants(clone);
    double xy[8] = {-lm / f, 0.0, 0.0, pm / f, lm / f, 0.0, 0.0, -pm / f};
    return extent_of_points(clone, 4, xy, min, max);
}

qo_horizon* qo_hzn_geostationary_satellite_horizon_gcs(const qo_spheroid_ae* sph, const double* parm)
{
    try {
        return ring(sph, parm[10], parm[14], 1);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

qo_horizon* qo_hzn_geostationary_satellite_horizon_pcs(const qo_spheroid_ae* sph, const double* parm)
{
    qo_horizon* h = nullptr;
    try {
        h = ring(sph, 0.0, parm[14], 0);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    qo_parm_array local;
    for (int i = 0; i < QO_PARM_COUNT; ++i)
        local[i] = parm[i];
    local[10] = 0.0;  // the ring is drawn about the satellite's meridian
    return project(qo_prj_geostationary_satellite_vector, sph, local, h);
}

}  // namespace

extern "C" const qo_hzn_vector qo_hzn_geostationary_satellite_vector = {
    43084, 0, qo_hzn_geostationary_satellite_horizon_gcs, qo_hzn_geostationary_satellite_horizon_pcs, nullptr, nullptr,
    qo_hzn_geostationary_satellite_info, qo_hzn_geostationary_satellite_dflts,
    qo_hzn_geostationary_satellite_pcsminmax};
