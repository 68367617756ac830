// Horizon of the Transverse_Mercator_NGA_2014 projection, code 43081, whose formulas
// hold over the whole ellipsoid except three excluded areas: a thin strip along the far
// half of the equator and the two regions beyond the projected lines x = +-X. X is the
// northing Y of the equator at the antimeridian times a width factor w that grows with
// the flattening, fitted as w = 0.170026 ln(1/f) - 0.0634 for 1/f < 500 (w = 1 beyond
// and on a sphere). The two side regions are found by running the lines x = +-X back
// through the inverse projection.
#include <cmath>

#include "crs/horizons/horizon_internal.h"
#include "crs/math/qo_ellipsoid.h"

namespace {

using namespace qo::hzn;

double width_factor(double e2)
{
    if (sphere(e2))
        return 1.0;
    const double g = 1.0 / (1.0 - std::sqrt(1.0 - e2));  // inverse flattening
    return g < 500.0 ? 0.170026 * std::log(g) - 0.0634 : 1.0;
}

int qo_hzn_transverse_mercator_nga_2014_info(qo_pcsinfo* info, qo_projcs*, const qo_spheroid_ae*,
                                             const double* parm, double factor)
{
    info->pole_codes = 0x66;
    info->flags = static_cast<unsigned char>((info->flags & ~0x04) | 0x9A);
    info->central_meridian = parm[2] / factor;
    return 0;
}

int qo_hzn_transverse_mercator_nga_2014_dflts(qo_parameter** parms)
{
    return store_defaults(parms, {kFalseEasting, kFalseNorthing, kScaleFactor, kCentralMeridian, kLatitudeOfOrigin});
}

// Northings span +-2 Q k0 about the equator (the far equator reached over either pole),
// shifted by the latitude of origin and moved in by 5 mm at each end.
qo_horizon* qo_hzn_transverse_mercator_nga_2014_horizon_pcs(const qo_spheroid_ae* sph, const double* parm)
{
    const double k0 = parm[5];
    const double q = qo_q90(sph->a, sph->e2), m0 = qo_q(sph->a, sph->e2, parm[6]);
    const double hh = 2.0 * q * k0, w = width_factor(sph->e2);
    return envelope(-hh * w, -(hh + m0 * k0) + 0.005 * k0, hh * w, (hh - m0 * k0) - 0.005 * k0, 1,
                    QO_HORIZON_REPLICATE_NONE);
}

int ring_replicate(const double* ring, bool east)
{
    const double le = ring[0], lm = ring[2 * 720];
    const double m = (le + lm) / 2.0, s = east ? (le - lm) / 2.0 : (lm - le) / 2.0;
    if (s > std::fabs(m))
        return QO_HORIZON_REPLICATE_BOTH;
    return m > 0.0 ? QO_HORIZON_REPLICATE_WEST : QO_HORIZON_REPLICATE_EAST;
}

void shift_lon(qo_horizon* h, double d)
{
    for (int i = 0; i < h->npoints; ++i)
        h->points[2 * i] += d;
}

qo_horizon* qo_hzn_transverse_mercator_nga_2014_horizon_gcs(const qo_spheroid_ae* sph, const double* parm)
{
    const qo_prj_vector& prj = qo_prj_transverse_mercator_nga_2014_vector;
    if (!prj.forward || !prj.inverse)
        return nullptr;
    const double lon0 = qo_delta(parm[2]);
    const double anti = lon0 > 0.0 ? lon0 - kPi : lon0 + kPi;

    qo_horizon* h = qo_horizon_allocate(3);
    if (!h)
        return nullptr;
    const int sizes[3] = {1443, 1441, 1441};
    bool ok = true;
    for (int i = 0; i < 3; ++i) {
        h[i].kind = QO_HORIZON_POLYGON;
        h[i].inclusive = 0;
        h[i].points = static_cast<double*>(qo_allocate_rtn(sizeof(double) * 2 * sizes[i], 0, 0));
        h[i].npoints = h[i].points ? sizes[i] : 0;
        ok = ok && h[i].points;
    }
    if (!ok) {
        qo_horizon_del(h);
        return nullptr;
    }
    // The far-equator strip, 4e-7 rad high.
    qo_horizon* strip = &h[0];
    for (int i = 0; i <= 720; ++i) {
        set(strip, i, i * kQuarterDegree - kHalfPi + anti, kSliver);
        set(strip, 721 + i, kHalfPi - i * kQuarterDegree + anti, -kSliver);
    }
    set(strip, 1442, strip->points[0], strip->points[1]);
    strip->replicate = std::fabs(anti) <= kHalfPi ? QO_HORIZON_REPLICATE_BOTH
                                                   : (anti > 0.0 ? QO_HORIZON_REPLICATE_WEST : QO_HORIZON_REPLICATE_EAST);

    // The lines x = +-X of the unit-scale projection about meridian 0, taken back to
    // longitude and latitude.
    qo_parm_array scratch = {};
    scratch[5] = 1.0;
    double far[2] = {kPi, 0.0};
    prj.forward(sph, scratch, 1, far, nullptr, nullptr);
    const double y = std::fabs(far[1]), x = width_factor(sph->e2) * y, step = 2.0 * y / 1440.0;
    qo_horizon* west = &h[1];
    qo_horizon* east = &h[2];
    double ye = -y, yw = y;
    set(east, 0, x, ye);
    set(west, 0, -x, yw);
    for (int k = 1; k <= 1440; ++k) {
        set(east, k, x, ye += step);
        set(west, k, -x, yw -= step);
    }
    prj.inverse(sph, scratch, 1441, east->points, nullptr, nullptr);
    prj.inverse(sph, scratch, 1441, west->points, nullptr, nullptr);
    for (qo_horizon* r : {east, west}) {
        r->points[1] = 0.0;
        set(r, 1440, r->points[0], 0.0);
    }
    // Moved to the central meridian; at +-pi the two rings go to opposite sides.
    if (std::fabs(lon0) <= kHalfPi) {
        shift_lon(east, lon0);
        shift_lon(west, lon0);
    } else if (lon0 > kHalfPi) {
        shift_lon(east, qo_delta(lon0 - kTwoPi));
        shift_lon(west, lon0);
    } else {
        shift_lon(west, qo_delta(lon0 + kTwoPi));
        shift_lon(east, lon0);
    }
    east->replicate = ring_replicate(east->points, true);
    west->replicate = ring_replicate(west->points, false);
    return h;
}

}  // namespace

extern "C" const qo_hzn_vector qo_hzn_transverse_mercator_nga_2014_vector = {
    43081, 0, qo_hzn_transverse_mercator_nga_2014_horizon_gcs, qo_hzn_transverse_mercator_nga_2014_horizon_pcs,
    nullptr, nullptr, qo_hzn_transverse_mercator_nga_2014_info, qo_hzn_transverse_mercator_nga_2014_dflts, nullptr};
