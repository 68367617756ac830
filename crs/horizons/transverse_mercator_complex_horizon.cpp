// Horizon of the Transverse_Mercator_Complex projection, code 43056, the transverse
// Mercator form that stays usable far from the central meridian: on an ellipsoid it is
// trusted 80 degrees of longitude each side of the central meridian and up to latitude
// 89; on a sphere it takes the Gauss-Kruger horizons (singular points and far equator
// cut out).
#include <cmath>

#include "crs/horizons/horizon_internal.h"

namespace {

using namespace qo::hzn;

constexpr double k80 = 1.3962634015954636;
constexpr double k89Envelope = 1.5533430342749532;
constexpr double k89Outline = 1.5533430342749535;

int qo_hzn_tm_complex_info(qo_pcsinfo* info, qo_projcs*, const qo_spheroid_ae* sph, const double* parm,
                           double factor)
{
    if (sphere(sph->e2)) {
        info->pole_codes = 0x66;
        info->flags |= 0x06;
    } else {
        info->pole_codes = 0x00;
        info->flags = static_cast<unsigned char>(info->flags & ~0x06);
    }
    info->flags |= 0x10;
    info->central_meridian = parm[2] / factor;
    return 0;
}

int qo_hzn_tm_complex_dflts(qo_parameter** parms)
{
    return store_defaults(parms, {kFalseEasting, kFalseNorthing, kScaleFactor, kCentralMeridian, kLatitudeOfOrigin});
}

qo_horizon* qo_hzn_tm_complex_horizon_gcs(const qo_spheroid_ae* sph, const double* parm)
{
    if (sphere(sph->e2))
        return qo_hzn_gauss_kruger_vector.horizon_gcs(sph, parm);
    const double lon0 = qo_delta(parm[2]);
    int replicate = QO_HORIZON_REPLICATE_BOTH;
    if (lon0 > k80)
        replicate = QO_HORIZON_REPLICATE_WEST;
    else if (lon0 < -k80)
        replicate = QO_HORIZON_REPLICATE_EAST;
    return envelope(lon0 - k80, -k89Envelope, lon0 + k80, k89Envelope, 1, replicate);
}

// Clockwise rectangle +-80 by +-89 degrees in steps of 0.1 degree, about meridian 0.
qo_horizon* ellipsoid_outline()
{
    qo_horizon* h = single(QO_HORIZON_POLYGON, 1, QO_HORIZON_REPLICATE_NONE, 6761);
    if (!h)
        return nullptr;
    set(h, 0, k80, k89Outline);
    for (int i = 1; i <= 1779; ++i)
        set(h, i, k80, k89Outline - i * kTenthDegree);
    set(h, 1780, k80, -k89Outline);
    for (int k = 1; k <= 1599; ++k)
        set(h, 1780 + k, k80 - k * kTenthDegree, -k89Outline);
    set(h, 3380, -k80, -k89Outline);
    for (int m = 1; m <= 1779; ++m)
        set(h, 3380 + m, -k80, m * kTenthDegree - k89Outline);
    set(h, 5160, -k80, k89Outline);
    for (int j = 1; j <= 1599; ++j)
        set(h, 5160 + j, j * kTenthDegree - k80, k89Outline);
    set(h, 6760, k80, k89Outline);
    return h;
}

qo_horizon* qo_hzn_tm_complex_horizon_pcs(const qo_spheroid_ae* sph, const double* parm)
{
    if (sphere(sph->e2))
        return qo_hzn_gauss_kruger_vector.horizon_pcs(sph, parm);
    qo_parm_array local;
    for (int i = 0; i < QO_PARM_COUNT; ++i)
        local[i] = parm[i];
    local[2] = 0.0;
    return project(qo_prj_transverse_mercator_complex_vector, sph, local, ellipsoid_outline());
}

}  // namespace

extern "C" const qo_hzn_vector qo_hzn_transverse_mercator_complex_vector = {
    43056, 0, qo_hzn_tm_complex_horizon_gcs, qo_hzn_tm_complex_horizon_pcs, nullptr, nullptr,
    qo_hzn_tm_complex_info, qo_hzn_tm_complex_dflts, nullptr};
