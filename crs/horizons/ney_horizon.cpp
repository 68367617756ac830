// Horizon of Ney's modified conic, code 43062: a conformal conic whose longitudes are not
// scaled by the cone constant, so the whole turn of longitude is valid: no cut meridian. It
// shares the Lambert conformal conic's cases and boundary values (conformal_conic_cases.h):
// both parallels at one pole give the polar cap of reach c = pi - k pi/4; a cone is valid
// from its apex pole to the far parallel b; parallels symmetric about the equator or one at
// a pole define no projection here. Parameters (slot): 2 Central_Meridian, 3 and 4 the
// standard parallels, 5 Scale_Factor; the latitude of origin (6) only moves the plane.
#include <cmath>

#include "crs/horizons/conformal_conic_cases.h"
#include "crs/horizons/horizon_internal.h"

namespace {

using namespace qo::hzn;
using namespace qo::hzn::conformal_conic;

constexpr double kTwoPiAndSliver = 6.283185507179586;  // 2 pi + 2e-7

int qo_hzn_neys_info(qo_pcsinfo* info, qo_projcs*, const qo_spheroid_ae*, const double* parm, double factor)
{
    const Conic g = classify(parm);
    info->flags = static_cast<unsigned char>(info->flags & ~0x05);
    switch (g.kind) {
    case Case::PolarTangent:
        info->flags |= 0x02;
        info->pole_codes = parm[3] > 0.0 ? 0x06 : 0x60;
        break;
    case Case::Symmetric:
    case Case::PoleParallel:
        return -1;
    case Case::Cone:
        info->pole_codes = g.s > 0.0 ? 0x06 : 0x60;
        info->flags |= 0x0A;
        break;
    }
    info->flags |= 0x10;
    info->central_meridian = parm[2] / factor;
    return 0;
}

int qo_hzn_neys_dflts(qo_parameter** parms)
{
    return store_defaults(parms, {kFalseEasting, kFalseNorthing, kCentralMeridian, kStandardParallel1,
                                  kStandardParallel2, kScaleFactor, kLatitudeOfOrigin});
}

// The bounds of four points of the valid area's rim: the cap's parallel or the far parallel,
// at the longitudes 0, +-90 and 180 degrees about a central meridian of 0.
int qo_hzn_neys_pcsminmax(qo_projcs* pcs, double* min, double* max)
{
    qo_projcs* clone = clone_at_zero_meridian(pcs);
    if (!clone)
        return 0;
    const double f = angular_factor(clone);
    qo_parm_array parm;
    qo_projcs_parm_array(clone, parm);
    const Conic g = classify(parm);
    double lat;
    switch (g.kind) {
    case Case::PolarTangent:
        lat = (parm[3] > 0.0 ? kHalfPi - g.c : g.c - kHalfPi) / f;
        break;
    case Case::Cone:
        lat = g.b / f;
        break;
    default:
        qo_projcs_del(clone);
        return 0;
    }
    double xy[8] = {0.0, lat, kHalfPi / f, lat, -kHalfPi / f, lat, kPi / f, lat};
    return extent_of_points(clone, 4, xy, min, max);
}

qo_horizon* qo_hzn_neys_horizon_pcs(const qo_spheroid_ae* sph, const double* parm)
{
    const Conic g = classify(parm);
    qo_horizon* h = nullptr;
    switch (g.kind) {
    case Case::PolarTangent:
        h = qo_horizon_pcs_circle_setup(sph->a, 0.0, 0.0, parm[3], g.c, 0.25);
        break;
    case Case::Cone:
        // The far parallel once round the apex, westward from 180 degrees for a northern apex.
        h = single(QO_HORIZON_POLYGON, 1, QO_HORIZON_REPLICATE_NONE, 1441);
        if (!h)
            return nullptr;
        set(h, 0, g.s * kPi, g.b);
        for (int j = 1; j <= 1439; ++j)
            set(h, j, g.s * (kPi - j * kQuarterDegree), g.b);
        set(h, 1440, g.s * kPi, g.b);
        break;
    default:
        return nullptr;
    }
    return project_about_zero(qo_prj_ney_vector, sph, parm, h);
}

qo_horizon* qo_hzn_neys_horizon_gcs(const qo_spheroid_ae*, const double* parm)
{
    const Conic g = classify(parm);
    const double w = kTwoPiAndSliver;
    switch (g.kind) {
    case Case::PolarTangent:
        return parm[3] > 0.0 ? envelope(-w, kHalfPi - g.c, w, kHalfPi, 1, QO_HORIZON_REPLICATE_NONE)
                             : envelope(-w, -kHalfPi, w, g.c - kHalfPi, 1, QO_HORIZON_REPLICATE_NONE);
    case Case::Cone:
        return g.s > 0.0 ? envelope(-w, g.b, w, kHalfPi, 1, QO_HORIZON_REPLICATE_NONE)
                         : envelope(-w, -kHalfPi, w, g.b, 1, QO_HORIZON_REPLICATE_NONE);
    default:
        return nullptr;
    }
}

}  // namespace

extern "C" const qo_hzn_vector qo_hzn_ney_vector = {
    43062, 0, qo_hzn_neys_horizon_gcs, qo_hzn_neys_horizon_pcs, nullptr, nullptr, qo_hzn_neys_info,
    qo_hzn_neys_dflts, qo_hzn_neys_pcsminmax};
