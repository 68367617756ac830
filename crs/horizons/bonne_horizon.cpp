// Horizon of the Bonne projection, code 43024: a pseudoconic equal-area map whose parallels are
// concentric arcs about the apex of the cone tangent at Standard_Parallel_1 (phi1). The whole
// world is valid; the pole on phi1's side is a cusp, where both edge meridians meet at a sharp
// angle and the map folds if they are drawn too close to +-180 degrees. The projected outline
// therefore runs the edge meridians 2e-12 rad inside +-180 degrees up to latitude g, half-way
// between phi1 and its pole, and pulls them inward beyond it, by e (|phi1| 0.0004 / (pi/4)) at
// g growing linearly to the pole and by tan(|phi|) besides above the latitude c, near the cusp;
// the cusp itself is drawn e below the pole. With phi1 = 0 (the sinusoidal map) or at a pole
// the edges keep the constant inset.
//   slot 2  Central_Meridian     radians
//   slot 3  Standard_Parallel_1  radians
#include <cmath>

#include "crs/horizons/horizon_internal.h"
#include "crs/horizons/world_map_outlines.h"

namespace qo::hzn {

namespace {

constexpr double kStep = 0.0008726646259971648;  // 0.05 degrees
constexpr int kEdge = 3600;                       // steps from pole to pole

struct Cusp {
    double s, e, g, d, c;
    double inset(double p) const
    {
        const double q = s * p;
        if (q < g)
            return 2e-12;
        double v = (std::fabs(q - g) / d + 1.0) * e;
        if (q >= c)
            v *= std::tan(std::fabs(p));
        return v;
    }
};

Cusp cusp_of(double phi1)
{
    if (phi1 == 0.0 || at_pole(phi1))
        return {1.0, 0.0, kHalfPi + kSliver, 1.0, kHalfPi + kSliver};
    Cusp k;
    k.s = phi1 > 0.0 ? 1.0 : -1.0;
    k.g = (std::fabs(phi1) + kHalfPi) / 2.0;
    k.e = std::fabs(phi1) * 0.00039999999999999996 / (kPi / 4.0);
    k.d = kHalfPi - k.g;
    const double l = std::sin(k.g);
    k.c = kHalfPi - l * (1.0 - l) * kPi / 8.0 - l * kDegree;
    return k;
}

}  // namespace

qo_horizon* bonne_outline(double phi1)
{
    const Cusp k = cusp_of(phi1);
    qo_horizon* h = single(QO_HORIZON_POLYGON, 1, QO_HORIZON_REPLICATE_NONE, 2 * kEdge + 1);
    if (!h)
        return nullptr;
    set(h, 0, 0.0, k.s < 0.0 ? -kHalfPi + k.e : -kHalfPi);
    for (int j = 1; j < kEdge; ++j) {
        const double p = j * kStep - kHalfPi;
        set(h, j, -kPi + k.inset(p), p);
    }
    set(h, kEdge, 0.0, k.s > 0.0 ? kHalfPi - k.e : kHalfPi);
    for (int j = 1; j < kEdge; ++j) {
        const double p = kHalfPi - j * kStep;
        set(h, kEdge + j, kPi - k.inset(p), p);
    }
    set(h, 2 * kEdge, pt(h, 0)[0], pt(h, 0)[1]);
    return h;
}

}  // namespace qo::hzn

namespace {

using namespace qo::hzn;

int qo_hzn_bonne_info(qo_pcsinfo* info, qo_projcs*, const qo_spheroid_ae*, const double* parm, double factor)
{
    info->pole_codes = 0x55;
    info->flags = static_cast<unsigned char>((info->flags & ~0x02) | 0x14);
    if (zero(parm[3]))
        info->flags |= 0x02;  // the sinusoidal case
    info->central_meridian = parm[2] / factor;
    return 0;
}

int qo_hzn_bonne_dflts(qo_parameter** parms)
{
    return store_defaults(parms, {kFalseEasting, kFalseNorthing, kCentralMeridian, kStandardParallel1});
}

qo_horizon* qo_hzn_bonne_horizon_pcs(const qo_spheroid_ae* sph, const double* parm)
{
    return project_about_zero(qo_prj_bonne_vector, sph, parm, bonne_outline(parm[3]));
}

}  // namespace

extern "C" const qo_hzn_vector qo_hzn_bonne_vector = {
    43024, 0, qo_horizon_gcs_normal_cylindrical, qo_hzn_bonne_horizon_pcs, nullptr, nullptr,
    qo_hzn_bonne_info, qo_hzn_bonne_dflts, nullptr};
