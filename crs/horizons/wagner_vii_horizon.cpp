// Horizon of the Wagner_VII projection, code 43076: Hammer-like equal-area world map with curved
// poles, on the authalic sphere centred on (Central_Meridian, Latitude_Of_Origin). On the
// equator the geographic horizon is the world polygon (pole lines and edge meridians densified
// every 0.25 degrees) and the projected one the world outline with curved-line poles. Any other
// latitude of origin stretches that outline by k and cuts the seam through the antipode of the
// centre (authalic_stretch.h); two excluded caps of 0.25 degrees then cover the seam's ends,
// where the map's edge folds back: about B = P + beta0 on the central meridian and about its
// antipode, traced on the authalic sphere and converted to geodetic latitudes.
//   slot 2  Central_Meridian    radians
//   slot 6  Latitude_Of_Origin  radians, default 0
#include "crs/horizons/authalic_stretch.h"

#include <cmath>

#include "crs/math/qo_ellipsoid.h"

namespace {

using namespace qo::hzn;

const stretch::StretchedMap kMap = {&qo_prj_wagner_vii_vector, stretch::Poles::CurvedLine, true};

constexpr double kFarCap = 3.1372293304598076;  // 179.75 degrees: 0.25 degrees about the antipode

int qo_hzn_wagner_vii_info(qo_pcsinfo* info, qo_projcs*, const qo_spheroid_ae*, const double* parm, double factor)
{
    stretch::info(info, parm, factor, 0xDD);
    info->flags = static_cast<unsigned char>((info->flags & ~0x02) | 0x1C);
    return 0;
}

int qo_hzn_wagner_vii_dflts(qo_parameter** parms)
{
    return store_defaults(parms, {kFalseEasting, kFalseNorthing, kCentralMeridian, kLatitudeOfOrigin});
}

int qo_hzn_wagner_vii_pcsminmax(qo_projcs* pcs, double* min, double* max)
{
    return stretch::pcsminmax(kMap, pcs, min, max);
}

qo_horizon* qo_hzn_wagner_vii_horizon_pcs(const qo_spheroid_ae* sph, const double* parm)
{
    return stretch::horizon_pcs(kMap, sph, parm);
}

// The world polygon between the edges of the normal-cylindrical envelope.
qo_horizon* world_polygon(double lam0)
{
    const double lamc = qo_delta(lam0 + kPi);
    double w, g;
    int replicate = QO_HORIZON_REPLICATE_BOTH;
    if (std::fabs(lamc) <= kSliver) {
        w = lamc + kSliver;
        g = lamc + kTwoPi - kSliver;
        replicate = QO_HORIZON_REPLICATE_WEST;
    } else if (lamc < 0.0) {
        w = lamc + kSliver;
        g = lamc + kTwoPi - kSliver;
    } else {
        w = lamc - kTwoPi + kSliver;
        g = lamc - kSliver;
    }
    qo_horizon* h = single(QO_HORIZON_POLYGON, 1, replicate, 4321);
    if (!h)
        return nullptr;
    const double s = kQuarterDegree;
    int k = 0;
    for (int i = 0; i < 1440; ++i)
        set(h, k++, w + i * s, kHalfPi);
    for (int i = 0; i < 720; ++i)
        set(h, k++, g, kHalfPi - i * s);
    for (int i = 0; i < 1440; ++i)
        set(h, k++, g - i * s, -kHalfPi);
    for (int i = 0; i < 720; ++i)
        set(h, k++, w, -kHalfPi + i * s);
    set(h, k, w, kHalfPi);
    return h;
}

// Element el becomes the excluded cap of the angular radius about (lam0, B) on the authalic
// sphere; false when the cap cannot be made.
bool cap(qo_horizon* el, double a, double e2, double lam0, double B, double radius)
{
    qo_horizon* circle = qo_horizon_gcs_circle_setup(a, 0.0, lam0, B, radius, 0.25);
    if (!circle)
        return false;
    const int n = circle->npoints;
    el->points = static_cast<double*>(qo_allocate_rtn(sizeof(double) * 2 * static_cast<size_t>(n), 0, 0));
    if (!el->points || !circle->points) {
        qo_horizon_del(circle);
        return false;
    }
    el->kind = circle->kind;
    el->inclusive = 0;
    el->replicate = circle->replicate;
    el->npoints = n;
    for (int i = 0; i < n; ++i)
        set(el, i, pt(circle, i)[0], qo_beta_to_phi(e2, pt(circle, i)[1]));
    qo_horizon_del(circle);
    return true;
}

qo_horizon* qo_hzn_wagner_vii_horizon_gcs(const qo_spheroid_ae* sph, const double* parm)
{
    const double lam0 = qo_delta(parm[2]);
    if (zero(parm[6]))
        return world_polygon(lam0);
    double B = 0.0;
    qo_horizon* h = stretch::slivers(sph->e2, parm, 4, &B);
    if (!h)
        return nullptr;
    // A cap that cannot be made would leave an envelope without corners: no horizon then.
    if (!cap(&h[2], sph->a, sph->e2, lam0, B, kQuarterDegree) || !cap(&h[3], sph->a, sph->e2, lam0, B, kFarCap)) {
        qo_horizon_del(h);
        return nullptr;
    }
    return h;
}

}  // namespace

extern "C" const qo_hzn_vector qo_hzn_wagner_vii_vector = {
    43076, 0, qo_hzn_wagner_vii_horizon_gcs, qo_hzn_wagner_vii_horizon_pcs, nullptr, nullptr,
    qo_hzn_wagner_vii_info, qo_hzn_wagner_vii_dflts, qo_hzn_wagner_vii_pcsminmax};
