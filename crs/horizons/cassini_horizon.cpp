// Horizon of the Cassini projection, code 43028: the transverse cylindrical equidistant map. On
// the sphere it is exact everywhere but along the far half of the equator, where the northing
// jumps by 2 pi a k0 between the hemispheres; the geographic horizon excludes a 4e-7 rad seam
// there and the projected horizon is the rectangle x within a k0 pi/2 of the central line, y
// from a k0 (-pi - phi0) to a k0 (pi - phi0). On the ellipsoid the fifth-order series holds only
// near the central meridian: the valid region is the band 45 degrees either side of it, its
// outline densified every 0.1 degree of latitude.
//   slot 2  Central_Meridian    radians
//   slot 5  Scale_Factor        k0
//   slot 6  Latitude_Of_Origin  radians
#include <cmath>

#include "crs/horizons/horizon_internal.h"
#include "crs/horizons/world_map_outlines.h"

namespace qo::hzn {

qo_horizon* cassini_outline()
{
    constexpr int kSide = 1800;  // 0.1-degree steps from pole to pole
    constexpr double k45 = 0.7853981633974483;
    qo_horizon* h = single(QO_HORIZON_POLYGON, 1, QO_HORIZON_REPLICATE_NONE, 2 * kSide + 1);
    if (!h)
        return nullptr;
    set(h, 0, 0.0, kHalfPi);
    for (int i = 1; i < kSide; ++i)
        set(h, i, k45, kHalfPi - i * kTenthDegree);
    set(h, kSide, 0.0, -kHalfPi);
    for (int i = 1; i < kSide; ++i)
        set(h, kSide + i, -k45, -kHalfPi + i * kTenthDegree);
    set(h, 2 * kSide, 0.0, kHalfPi);
    return h;
}

}  // namespace qo::hzn

namespace {

using namespace qo::hzn;

constexpr double kThreeHalfPi = 4.71238898038469;

int qo_hzn_cassini_info(qo_pcsinfo* info, qo_projcs*, const qo_spheroid_ae* sph, const double* parm, double factor)
{
    if (sphere(sph->e2)) {
        info->pole_codes = 0x66;
        info->flags |= 0x04;
    } else {
        info->pole_codes = 0x55;
        info->flags &= static_cast<unsigned char>(~0x04);
    }
    info->flags |= 0x12;
    info->central_meridian = parm[2] / factor;
    return 0;
}

int qo_hzn_cassini_dflts(qo_parameter** parms)
{
    return store_defaults(parms, {kFalseEasting, kFalseNorthing, kCentralMeridian, kScaleFactor, kLatitudeOfOrigin});
}

int qo_hzn_cassini_pcsminmax(qo_projcs* pcs, double* min, double* max)
{
    qo_projcs* clone = clone_at_zero_meridian(pcs);
    if (!clone)
        return 0;
    const double u = angular_factor(clone), q = kHalfPi / u;
    if (sphere(esquared(clone))) {
        // 90 degrees either side and both ends of the central line, at 180 degrees just off
        // the equator on either side of the seam.
        double xy[8] = {q, 0.0, 2.0 * q, 0.0, -q, 0.0, 2.0 * q, -2e-10 / u};
        return extent_of_points(clone, 4, xy, min, max);
    }
    double xy[8] = {q / 2.0, 0.0, 0.0, q, -q / 2.0, 0.0, 0.0, -q};
    return extent_of_points(clone, 4, xy, min, max);
}

qo_horizon* qo_hzn_cassini_horizon_pcs(const qo_spheroid_ae* sph, const double* parm)
{
    if (!sphere(sph->e2))
        return project_about_zero(qo_prj_cassini_vector, sph, parm, cassini_outline());
    const double a = sph->a, k0 = parm[5], phi0 = parm[6];
    return envelope(-a * kHalfPi * k0, (-kPi - phi0) * a * k0, a * kHalfPi * k0, (kPi - phi0) * a * k0, 1,
                    QO_HORIZON_REPLICATE_NONE);
}

qo_horizon* qo_hzn_cassini_horizon_gcs(const qo_spheroid_ae* sph, const double* parm)
{
    const double b = qo_delta(parm[2]);
    if (!sphere(sph->e2)) {
        const double q = kPi / 4.0;
        int replicate = QO_HORIZON_REPLICATE_BOTH;
        if (b > q)
            replicate = QO_HORIZON_REPLICATE_WEST;
        else if (b < -q)
            replicate = QO_HORIZON_REPLICATE_EAST;
        return envelope(b - q, -kHalfPi, b + q, kHalfPi, 1, replicate);
    }
    double f, e;
    if (b >= 0.0) {
        f = b - kThreeHalfPi - kSliver;
        e = b - kHalfPi + kSliver;
    } else {
        f = b + kHalfPi - kSliver;
        e = b + kThreeHalfPi + kSliver;
    }
    int replicate = QO_HORIZON_REPLICATE_BOTH;
    if (b >= 0.0 && b < kHalfPi)
        replicate = QO_HORIZON_REPLICATE_EAST;
    else if (b < 0.0 && b > -kHalfPi)
        replicate = QO_HORIZON_REPLICATE_WEST;
    qo_horizon* h = single(QO_HORIZON_POLYGON, 0, replicate, 5);
    if (!h)
        return nullptr;
    set(h, 0, f, -kSliver);
    set(h, 1, f, kSliver);
    set(h, 2, e, kSliver);
    set(h, 3, e, -kSliver);
    set(h, 4, f, -kSliver);
    return h;
}

}  // namespace

extern "C" const qo_hzn_vector qo_hzn_cassini_vector = {
    43028, 0, qo_hzn_cassini_horizon_gcs, qo_hzn_cassini_horizon_pcs, nullptr, nullptr,
    qo_hzn_cassini_info, qo_hzn_cassini_dflts, qo_hzn_cassini_pcsminmax};
