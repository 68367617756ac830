// Horizon of the Krovak projection, code 43039: an oblique conformal conic on the Gaussian
// sphere of the latitude of the centre (EPSG Guidance Note 7-2, IOGP 373-7-2, method 9819:
// B = sqrt(1 + e2 cos^4 phic / (1 - e2)), U0 = asin(sin phic / B),
// t0 = tan(pi/4 + U0/2) / tan(pi/4 + chic/2)^B, chic the conformal latitude, radius
// a sqrt(1 - e2) / (1 - e2 sin^2 phic)). The cone's apex, the oblique pole, lies |Azimuth|
// from the pole of the pseudo standard parallel phip's hemisphere, on the meridian of the
// centre (the opposite one for a negative azimuth); the cone reaches u = 179 deg - |phip| +
// 46 deg |phip| / 90 deg from it. The projected horizon is the conformal conic's outline of a
// cone tangent at phip on the Gaussian sphere, carried into the Krovak axes (southing and
// westing, then the axis scales and the plane rotation); the geographic horizon is made of
// excluded areas: the cap beyond the cone's reach, the cut of the cone opposite the centre,
// the centre meridian beyond the apex and a small cap about a pole.
// Parameters (slot): 3 Pseudo_Standard_Parallel_1 phip, 5 Scale_Factor k, 7 Azimuth alpha,
// 10 Longitude_Of_Center lamc, 11 Latitude_Of_Center phic, 12 X_Scale sx, 13 Y_Scale sy,
// 14 XY_Plane_Rotation rho (angles in radians).
#include <cmath>

#include "crs/horizons/horizon_internal.h"
#include "crs/math/qo_ellipsoid.h"
#include "crs/math/qo_trig.h"

namespace qo::hzn::krovak {

constexpr double k179 = 3.12413936106985;
constexpr double k46 = 0.8028514559173916;
constexpr double kCapLatitude = 1.5707763267948966;  // pi/2 - 2e-5

// The Gaussian sphere: exponent B and constant t0 (1 and 1 on a sphere).
struct Gauss {
    double B = 1.0, t0 = 1.0;
};

Gauss gaussian(double e2, double phic)
{
    Gauss g;
    if (sphere(e2))
        return g;
    if (at_pole(phic)) {
        const double e = std::sqrt(e2);
        g.t0 = phic > 0.0 ? std::pow((1.0 + e) / (1.0 - e), e / 2.0) : std::pow((1.0 - e) / (1.0 + e), e / 2.0);
        return g;
    }
    const double c = std::cos(phic);
    g.B = std::sqrt(1.0 + e2 * c * c * c * c / (1.0 - e2));
    const double u0 = std::asin(std::sin(phic) / g.B);
    g.t0 = qo_tan_pid4_plus_phid2(0, 0, u0) / std::pow(qo_tan_pid4_plus_phid2(0, 0, qo_phi_to_chi(e2, phic)), g.B);
    return g;
}

// Geodetic latitude of a latitude U of the Gaussian sphere.
double conv(double e2, const Gauss& g, double U)
{
    if (sphere(e2))
        return U;
    const double T = qo_tan_pid4_plus_phid2(1, 1, U);
    return qo_chi_to_phi(e2, 2.0 * std::atan(std::pow(T / g.t0, 1.0 / g.B)) - kHalfPi);
}

int strip_replicate(double west, double east)
{
    if (west * east > 0.0)
        return west > 0.0 ? QO_HORIZON_REPLICATE_WEST : QO_HORIZON_REPLICATE_EAST;
    return QO_HORIZON_REPLICATE_BOTH;
}

// An excluded rectangle of five points.
bool set_box(qo_horizon* e, double west, double south, double east, double north, int replicate)
{
    e->kind = QO_HORIZON_POLYGON;
    e->inclusive = 0;
    e->replicate = replicate;
    e->points = static_cast<double*>(qo_allocate_rtn(sizeof(double) * 10, 0, 0));
    if (!e->points)
        return false;
    e->npoints = 5;
    const double p[10] = {west, south, west, north, east, north, east, south, west, south};
    for (int i = 0; i < 10; ++i)
        e->points[i] = p[i];
    return true;
}

// The cap that holds a pole, traced on the Gaussian sphere over two turns of longitude and
// mapped to geodetic longitudes, cut to the one turn between -pi and pi and closed along the
// pole. Null when the ring does not cross both bounds of that turn.
qo_horizon* one_turn(const qo_horizon* ring)
{
    const int count = ring->npoints;
    const double* p = ring->points;
    auto lon = [p](int i) { return p[2 * i]; };
    auto lat = [p](int i) { return p[2 * i + 1]; };
    const bool north = eq(lat(0), kHalfPi);
    const double start = north ? kPi : -kPi, end = -start, pole = north ? kHalfPi : -kHalfPi;
    // The first crossing of the start bound and the last crossing of the end bound.
    int first = 0, last = 0;
    for (int i = 1; i <= count - 2 && first == 0; ++i) {
        if (north ? (lon(i) >= start && lon(i + 1) < start) : (lon(i) <= start && start < lon(i + 1)))
            first = i;
    }
    for (int j = count - 2; j >= 1 && last == 0; --j) {
        if (north ? (lon(j) <= end && lon(j - 1) > end) : (lon(j) >= end && end > lon(j - 1)))
            last = j;
    }
    if (first == 0 || last == 0 || last < first)
        return nullptr;
    // Ends moved onto the bounds, latitudes interpolated along their segments.
    auto onto = [&](int i, int k, double bound, double* out) {
        out[0] = lon(i);
        out[1] = lat(i);
        if (lon(i) != bound) {
            const double t = (bound - lon(i)) / (lon(k) - lon(i));
            out[0] = bound;
            out[1] = lat(i) + t * (lat(k) - lat(i));
        }
    };
    double a[2], b[2];
    if (north ? lon(first) > start : lon(first) < start)
        onto(first, first + 1, start, a);
    else
        a[0] = lon(first), a[1] = lat(first);
    if (north ? lon(last) < end : lon(last) > end)
        onto(last, last - 1, end, b);
    else
        b[0] = lon(last), b[1] = lat(last);

    const int n = last - first + 4;
    qo_horizon* h = single(QO_HORIZON_POLYGON, ring->inclusive, QO_HORIZON_REPLICATE_BOTH, n);
    if (!h)
        return nullptr;
    int k = 0;
    set(h, k++, a[0], pole);
    set(h, k++, a[0], a[1]);
    for (int i = first + 1; i < last; ++i)
        set(h, k++, lon(i), lat(i));
    set(h, k++, b[0], b[1]);
    set(h, k++, b[0], pole);
    set(h, k++, a[0], pole);
    return h;
}

// The main excluded element: the band beyond the cone's reach when the apex is a pole,
// otherwise the cap about the point opposite the apex, on the Gaussian sphere, mapped to
// the ellipsoid.
qo_horizon* main_element(double a, double e2, const Gauss& g, double lamc, double phic, double apex_lat,
                         double offset, double t, double u)
{
    const bool ball = sphere(e2);
    if (at_pole(apex_lat)) {
        const double south = apex_lat > 0.0 ? -kHalfPi : u - kHalfPi;
        const double north = apex_lat > 0.0 ? kHalfPi - u : kHalfPi;
        qo_horizon* h = single(QO_HORIZON_POLYGON, 0, QO_HORIZON_REPLICATE_NONE, 5);
        if (!h)
            return nullptr;
        const double s = at_pole(phic) ? qo_chi_to_phi(e2, south) : (at_pole(south) ? south : conv(e2, g, south));
        const double n = at_pole(phic) ? qo_chi_to_phi(e2, north) : (at_pole(north) ? north : conv(e2, g, north));
        set(h, 0, -kTwoPi, s);
        set(h, 1, -kTwoPi, n);
        set(h, 2, kTwoPi, n);
        set(h, 3, kTwoPi, s);
        set(h, 4, -kTwoPi, s);
        return h;
    }
    const double centre = ball ? (offset == 0.0 ? lamc : qo_delta(lamc + kPi)) : offset;
    qo_horizon* h = qo_horizon_gcs_circle_setup(a, 0.0, centre, apex_lat, u, 0.25);
    if (!h || ball)
        return h;
    // Latitudes of the Gaussian sphere to geodetic latitudes.
    for (int i = 0; i < h->npoints; ++i) {
        double& lat = pt(h, i)[1];
        if (at_pole(phic))
            lat = qo_chi_to_phi(e2, lat);
        else if (!at_pole(lat))
            lat = conv(e2, g, lat);
    }
    // Longitudes: a turn of the Gaussian sphere is 2 pi / B of geodetic longitude.
    auto D = [&](double lam) { return qo_delta(lam) / g.B + (lam - qo_delta(lam)) + lamc; };
    if (std::fabs(apex_lat) <= std::fabs(kHalfPi - u)) {
        const double s2 = eq(t, kPi) && lamc > 0.0 ? kTwoPi : 0.0;
        for (int i = 0; i < h->npoints; ++i)
            pt(h, i)[0] = D(pt(h, i)[0]) - s2;
        const double r = t + lamc - s2;
        h->replicate = -kHalfPi < r && r < kHalfPi ? QO_HORIZON_REPLICATE_BOTH
                                                   : (r < 0.0 ? QO_HORIZON_REPLICATE_EAST : QO_HORIZON_REPLICATE_WEST);
        return h;
    }
    for (int i = 0; i < h->npoints; ++i)
        pt(h, i)[0] = D(pt(h, i)[0]);
    qo_horizon* cut = one_turn(h);
    qo_horizon_del(h);
    return cut;
}

int info(qo_pcsinfo* rec, const double* parm, double e2, double factor)
{
    const double phip = parm[3], alpha = parm[7], phic = parm[11];
    if (zero(phip))
        return -1;
    rec->flags = static_cast<unsigned char>(rec->flags & ~0x05);
    const double n = std::sin(phip);
    const double u = (std::fabs(phip) * 46.0 / kHalfPi + 179.0) * kPi / 180.0 - std::fabs(phip);
    const double R = kPi - u;
    const double m = std::fabs(alpha);

    bool flag2;
    if (sphere(e2) || at_pole(phic)) {
        if (at_pole(phip))
            flag2 = true;
        else if (std::fabs(n) > 0.5)
            flag2 = false;
        else if (zero(alpha) || alpha > 0.0)
            flag2 = true;
        else
            flag2 = m + u < kPi;
    } else {
        flag2 = std::fabs(n) <= 0.5 && zero(alpha);
    }
    rec->flags = static_cast<unsigned char>(flag2 ? rec->flags | 0x02 : rec->flags & ~0x02);

    // Pole codes: north in the low nibble, south in the high one, for the hemisphere of phip.
    auto far_code = [&] { return eq(m, R) ? 5 : (m < R ? 0 : 6); };
    auto near_code = [&] { return eq(m, u) ? 5 : (m > u ? 0 : 6); };
    int low = 0, high = 0;
    if (zero(alpha)) {
        low = at_pole(phip) ? 6 : 5;
    } else if (!at_pole(phic)) {
        low = alpha > 0.0 || m > u ? 0 : 5;
        high = m < R ? 0 : 5;
    } else if (!at_pole(phip)) {
        if (alpha > 0.0)
            high = far_code();
        else
            low = near_code();
    } else {
        low = near_code();
        high = far_code();
    }
    if (phip < 0.0)
        std::swap(low, high);
    rec->pole_codes = static_cast<unsigned char>(low | (high << 4));

    const bool axes = eq(parm[12], -1.0) && eq(parm[13], 1.0) && eq(parm[14], kHalfPi) && zero(alpha);
    rec->flags = static_cast<unsigned char>(axes ? rec->flags | 0x10 : rec->flags & ~0x10);
    rec->central_meridian = parm[10] / factor;
    return 0;
}

}  // namespace qo::hzn::krovak

namespace {

using namespace qo::hzn;
using namespace qo::hzn::krovak;

int qo_hzn_krovak_info(qo_pcsinfo* rec, qo_projcs*, const qo_spheroid_ae* sph, const double* parm, double factor)
{
    return krovak::info(rec, parm, sph->e2, factor);
}

int qo_hzn_krovak_dflts(qo_parameter** parms)
{
    return store_defaults(parms, {kFalseEasting, kFalseNorthing, kPseudoStandardParallel1, kScaleFactor, kAzimuth,
                                  kLongitudeOfCenter, kLatitudeOfCenter, kXScale, kYScale, kXYPlaneRotation});
}

qo_horizon* qo_hzn_krovak_horizon_pcs(const qo_spheroid_ae* sph, const double* parm)
{
    const double phip = parm[3], phic = parm[11];
    const double e2 = sph->e2, s = std::sin(phic);
    const qo_spheroid_ae gs{sphere(e2) ? sph->a : sph->a * std::sqrt(1.0 - e2) / (1.0 - e2 * s * s), 0.0};
    qo_parm_array cone = {};
    cone[3] = cone[4] = phip;
    cone[5] = parm[5];
    cone[6] = std::sin(phip) > 0.0 ? kHalfPi : -kHalfPi;
    qo_horizon* h = qo_hzn_lambert_conformal_conic_vector.horizon_pcs(&gs, cone);
    if (!h)
        return nullptr;
    // From the cone's plane (apex at the origin) to southing and westing, then the axis scales
    // and the plane rotation.
    const double sx = parm[12], sy = parm[13], cr = std::cos(parm[14]), sr = std::sin(parm[14]);
    for (int i = 0; i < h->npoints; ++i) {
        double* p = pt(h, i);
        const double x = -p[1] * sx, y = -p[0] * sy;
        p[0] = x * cr - y * sr;
        p[1] = x * sr + y * cr;
    }
    if (sx * sy > 0.0) {
        for (int i = 0, j = h->npoints - 1; i < j; ++i, --j) {
            std::swap(pt(h, i)[0], pt(h, j)[0]);
            std::swap(pt(h, i)[1], pt(h, j)[1]);
        }
    }
    return h;
}

qo_horizon* krovak_gcs(const qo_spheroid_ae* sph, const double* parm)
{
    const double a = sph->a, e2 = sph->e2;
    const double phip = parm[3], lamc = parm[10], phic = parm[11];
    const double alpha = qo_delta(parm[7]);
    const double m = std::fabs(alpha);
    // 1. The apex on the Gaussian sphere, relative to the centre meridian.
    const double offset = alpha >= 0.0 ? 0.0 : kPi;
    double apex_lat = alpha >= 0.0 ? kHalfPi - alpha : kHalfPi + alpha;
    if (std::sin(phip) < 0.0)
        apex_lat = -apex_lat;
    const double t = zero(offset) ? kPi : 0.0;
    // 2. The cone's reach and the Gaussian sphere.
    const double u = (k179 - std::fabs(phip)) + std::fabs(phip) * k46 / kHalfPi;
    const Gauss g = gaussian(e2, phic);
    const double e = sphere(e2) ? 2e-7 : kPi - kPi / g.B + 2e-6;
    // 3. Which further elements there are.
    const bool cut_strip = !((eq(alpha, kPi) || eq(alpha, -kPi)) && at_pole(phic));
    const bool centre_strip = !zero(alpha);
    int Z = 0;
    if (!zero(alpha)) {
        const double sigma = phip * alpha >= 0.0 ? 1.0 : -1.0;
        if (g.B != 1.0 && at_pole(phip)) {
            if (m <= u)
                Z = phip >= 0.0 ? 1 : -1;
        } else if (!at_pole(phip)) {
            if ((alpha > 0.0 && m <= u) || (alpha < 0.0 && m >= kPi - u))
                Z = static_cast<int>(sigma);
        }
    }
    const int count = 1 + (cut_strip ? 1 : 0) + (centre_strip ? 1 : 0) + (Z != 0 ? 1 : 0);
    qo_horizon* result = qo_horizon_allocate(count);
    if (!result)
        return nullptr;
    // 4-7. The main element.
    qo_horizon* main = main_element(a, e2, g, lamc, phic, apex_lat, offset, t, u);
    if (!main || main->count < 1) {
        qo_horizon_del(main);
        qo_horizon_del(result);
        return nullptr;
    }
    result[0].kind = main->kind;
    result[0].inclusive = main->inclusive;
    result[0].replicate = main->replicate;
    result[0].npoints = main->npoints;
    result[0].points = main->points;
    main->points = nullptr;
    main->npoints = 0;
    qo_horizon_del(main);
    int k = 1;
    // 8. The cut of the cone, about the meridian opposite the centre.
    if (cut_strip) {
        const double w = qo_delta(lamc + kPi), west = w - e, east = w + e;
        double south = -kHalfPi, north = kHalfPi;
        if (at_pole(phic)) {
            if (phip * alpha > 0.0)
                south = conv(e2, g, -(kHalfPi - m));
            else
                north = conv(e2, g, kHalfPi - m);
        }
        if (!set_box(&result[k++], west, south, east, north, strip_replicate(west, east))) {
            qo_horizon_del(result);
            return nullptr;
        }
    }
    // 9. The centre meridian between the apex and the pole beyond it.
    if (centre_strip) {
        const double west = lamc - 2e-7, east = lamc + 2e-7;
        const bool up = phip * alpha > 0.0;
        const double south = up ? conv(e2, g, kHalfPi - m) : -kHalfPi;
        const double north = up ? kHalfPi : conv(e2, g, -(kHalfPi - m));
        if (!set_box(&result[k++], west, south, east, north, strip_replicate(west, east))) {
            qo_horizon_del(result);
            return nullptr;
        }
    }
    // 11. A cap of 2e-5 rad about the pole Z over two turns of longitude.
    if (Z != 0) {
        const double z = Z, lo = z * kCapLatitude, pole = z * kHalfPi;
        if (!set_box(&result[k++], -kTwoPi * z, lo, kTwoPi * z, pole, QO_HORIZON_REPLICATE_NONE)) {
            qo_horizon_del(result);
            return nullptr;
        }
    }
    return result;
}

qo_horizon* qo_hzn_krovak_horizon_gcs(const qo_spheroid_ae* sph, const double* parm)
{
    try {
        return krovak_gcs(sph, parm);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

}  // namespace

extern "C" const qo_hzn_vector qo_hzn_krovak_vector = {
    43039, 0, qo_hzn_krovak_horizon_gcs, qo_hzn_krovak_horizon_pcs, nullptr, nullptr, qo_hzn_krovak_info,
    qo_hzn_krovak_dflts, nullptr};
