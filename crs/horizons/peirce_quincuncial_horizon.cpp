// Horizon of the Peirce_Quincuncial projection, code 43086 (quillet only): the whole world in a
// square of half side h = R' K sqrt(2), R' the projection sphere's radius times Scale_Factor
// and K = K(1/2), with its sides parallel to the axes (Option 0) or turned by 45 degrees. The
// scale factor grows without bound towards the midpoint of each side (the map's singular points),
// so the projected horizon is the square moved inward by h 1e-6 with a V-shaped notch at each
// side's midpoint, sized by bisection so that the scale factor at the middle of the notch's
// flank is 200 times the Scale_Factor. This unit holds the record, information, defaults and
// extent, the notch search and the scale factor it evaluates, and the projected horizon; the
// geographic horizon is in peirce_quincuncial_gcs_horizon.cpp.
// Scale factor along the meridian (Peirce, "A quincuncial projection of the sphere", American
// Journal of Mathematics 2 (1879), with w = cn^-1(zeta), zeta the stereographic point of polar
// angle theta and radius t = tan(c/2) about the centre): k = |Z f (X + iY)| / M(phi) with
// Z = 2 R' e^(i theta) / sqrt(1 -+ t^4 e^(4 i theta)), X + iY the derivative of (theta, c) along
// the meridian, f the conformal sphere's scale (1/2 on a sphere) and M the meridian radius.
//   slot 0, 1  False_Easting, False_Northing  metres (the extent)
//   slot 2     Central_Meridian               radians
//   slot 5     Scale_Factor                   k0
//   slot 6     Latitude_Of_Origin             radians: +-90 polar, 0 equatorial, else oblique
//   slot 15    Option                         0 square, otherwise diamond
#ifndef QUILLET_MORVANE_REVISION

#include "crs/horizons/peirce_quincuncial_horizon.h"

#include <algorithm>
#include <cmath>

#include "crs/core/qo_parameter.h"
#include "crs/geodesic/qo_math_linetype.h"
#include "crs/math/qo_auxsphere.h"
#include "crs/math/qo_complex.h"
#include "crs/math/qo_ellipsoid.h"
#include "crs/math/qo_elliptic.h"
#include "crs/math/qo_solvers.h"

namespace qo::hzn::peirce {

namespace {

constexpr double kSqrt2 = 1.4142135623730951;
constexpr double kEps46 = 1.4210854715202004e-14;  // 2^-46
constexpr int kMaxUpdates = 1000;

bool eq46(double a, double b) { return a == b || std::fabs(a - b) <= (1.0 + (std::fabs(a) + std::fabs(b)) / 2.0) * kEps46; }

// Sphere radius of the projection for the aspect (the conformal sphere scaled true at phi0).
double radius_of(double a, double e2, double phi0)
{
    const double e = std::sqrt(e2);
    switch (aspect_of(phi0)) {
    case Aspect::Polar:
        return a / std::sqrt(std::pow(1.0 + e, 1.0 + e) * std::pow(1.0 - e, 1.0 - e));
    case Aspect::Equatorial:
        return a;
    case Aspect::Oblique:
        break;
    }
    return a * (std::cos(phi0) / qo_w(e2, phi0)) / std::cos(qo_phi_to_chi(e2, phi0));
}

}  // namespace

Aspect aspect_of(double phi0)
{
    if (at_pole(phi0))
        return Aspect::Polar;
    if (zero(phi0))
        return Aspect::Equatorial;
    return Aspect::Oblique;
}

Search::~Search() { qo_constants_del(constants); }

bool setup(const qo_spheroid_ae* sph, const double* parm, bool inset_always, Search& out)
{
    out.phi0 = parm[6];
    out.aspect = aspect_of(out.phi0);
    out.diamond = int_parm(parm[15]) != 0;
    double cm = kPi;
    if (out.aspect == Aspect::Polar || (out.aspect == Aspect::Equatorial && !out.diamond))
        cm = 0.0;
    for (double& v : out.parm)
        v = 0.0;
    out.parm[2] = cm;
    out.parm[5] = parm[5];
    out.parm[6] = parm[6];
    out.parm[15] = parm[15];
    out.constants = qo_constants_new();
    const qo_prj_const_rtn make = qo_prj_peirce_quincuncial_vector.constfunc;
    if (!out.constants || !make || make(out.constants, sph, out.parm) < 0)
        return false;
    const double* d = qo_constants_dvals(out.constants);
    out.K = d[0];
    out.Rk = d[1];
    out.sin_chi0 = d[3];
    out.h = out.Rk * out.K * kSqrt2;
    if (!std::isfinite(out.h))
        return false;  // a latitude of origin or scale factor that is not a number
    out.s = inset_always || out.aspect == Aspect::Polar ? out.h - out.h * 1e-6 : 0.999999 * out.h;
    out.N = out.s / 10.0;
    out.T = 200.0 * parm[5];
    return true;
}

void turn(const Search& s, double& x, double& y)
{
    if (!s.diamond)
        return;
    const double u = (x - y) / kSqrt2, v = (x + y) / kSqrt2;
    x = u;
    y = v;
}

double notch(const qo_spheroid_ae* sph, const Search& s, Notch which, long* evaluations)
{
    const auto distortion_at = [&](double n) {
        double p[2];
        switch (which) {
        case Notch::Top:
            p[0] = n / 2.0, p[1] = s.s - n / 2.0;
            break;
        case Notch::Bottom:
            p[0] = n / 2.0, p[1] = -(s.s - n / 2.0);
            break;
        case Notch::Right:
            p[0] = s.s - n / 2.0, p[1] = n / 2.0;
            break;
        }
        turn(s, p[0], p[1]);
        qo_prj_peirce_quincuncial_vector.inverse(sph, s.parm, 1, p, nullptr, nullptr);
        if (evaluations)
            ++*evaluations;
        return peirce_quincuncial_distortion(sph, s.parm, p, s.constants);
    };
    double lo = 0.0, hi = s.N, n = s.N;
    double D = distortion_at(n);
    if (s.N == 0.0)
        return 0.0;
    for (int updates = 0;; ++updates) {
        if (eq46(lo, hi) || D == s.T || eq46(D, s.T) || updates >= kMaxUpdates)
            break;
        if (D > s.T) {
            lo = std::max(lo, n);
            n = (hi + lo) / 2.0;
        } else if (D < s.T) {
            hi = std::min(hi, n);
            n = (lo + hi) / 2.0;
        }
        D = distortion_at(n);
        if (hi == lo)
            break;
    }
    return n;
}

Notches notches(const qo_spheroid_ae* sph, const Search& s)
{
    switch (s.aspect) {
    case Aspect::Polar: {
        const Notch which = s.diamond ? Notch::Right : (s.phi0 >= 0.0 ? Notch::Bottom : Notch::Top);
        const double n = notch(sph, s, which);
        return {n, n, n, n};
    }
    case Aspect::Equatorial: {
        if (s.diamond) {
            const double n = notch(sph, s, Notch::Right);
            return {n, n, n, n};
        }
        const double v = notch(sph, s, Notch::Top), h = notch(sph, s, Notch::Right);
        return {v, h, v, h};
    }
    case Aspect::Oblique:
        break;
    }
    if (s.diamond) {
        const double a = notch(sph, s, Notch::Right), c = notch(sph, s, Notch::Bottom);
        return {a, a, c, c};
    }
    const double t = notch(sph, s, Notch::Top), b = notch(sph, s, Notch::Bottom), r = notch(sph, s, Notch::Right);
    return {t, r, b, r};
}

double peirce_quincuncial_distortion(const qo_spheroid_ae* sph, const double* parm, const double* point,
                                     const qo_constants* constants)
{
    const double a = sph->a, e2 = sph->e2;
    const double lam0 = parm[2], phi0 = parm[6], k0 = parm[5];
    const bool diamond = int_parm(parm[15]) != 0;
    const double* d = qo_constants_dvals(constants);
    const double Rk = d[1], c0 = d[2], s0 = d[3], chi0 = d[4];
    const double lam = point[0], phi = point[1];
    const double chi = sphere(e2) ? phi : qo_phi_to_chi_wconst(d + 5, e2, phi);
    if (eq(phi, phi0))
        return k0;
    // Angular distance and direction of the point from the centre on the conformal sphere,
    // longitudes taken from the central meridian (at a polar centre the great-circle routine
    // measures azimuths from the meridian 0).
    const double dl = qo_delta(lam - lam0);
    double dist = 0.0, az = 0.0;
    qo_geodesic_distance(&dist, &az, nullptr, Rk, 0.0, 0.0, chi0, dl, chi);
    const double c = dist / Rk, theta = qo_delta(kHalfPi - az);
    const double t = std::tan(c / 2.0), C = std::cos(c / 2.0);
    const double cc = std::cos(chi), sc = std::sin(chi), sh = std::sin(dl / 2.0);
    // sin^2 c in two forms, each where it keeps its digits.
    const double J = 4.0 * c0 * cc * sh * sh * (std::cos(chi0 - chi) - c0 * cc * sh * sh) +
                     std::sin(chi0 - chi) * std::sin(chi0 - chi);
    const double S = std::sqrt(J);
    const double m = std::cos(dl) * cc * s0 - c0 * sc;
    const double L = cc * cc * std::sin(dl) * std::sin(dl) + m * m;
    const double D = cc * s0 - c0 * std::cos(dl) * sc;
    const double t4 = t * t * t * t;
    const qo_dcomplex P{t4 * std::cos(4.0 * theta), t4 * std::sin(4.0 * theta)};
    const qo_dcomplex Q = diamond ? qo_dcomplex{1.0 + P.re, P.im} : qo_dcomplex{1.0 - P.re, -P.im};
    const qo_dcomplex Z = qo_dcomp_div({2.0 * Rk * std::cos(theta), 2.0 * Rk * std::sin(theta)}, qo_dcomp_sqrt(Q));
    double f;
    if (at_pole(phi)) {
        const double e = std::sqrt(e2);
        f = 0.5 * std::pow((1.0 + e) / (1.0 - e), e / 2.0);
    } else {
        f = (1.0 - e2) / (1.0 - e2 * std::sin(phi) * std::sin(phi)) * cc / (2.0 * std::cos(phi));
    }
    const double X = -D / (C * C * S), Y = 2.0 * t * c0 * std::sin(dl) / L;
    const qo_dcomplex k = qo_dcomp_mult(qo_dcomp_mult(Z, {f, 0.0}), {X, Y});
    return qo_dcomp_abs(k) / qo_m(a, e2, phi);
}

double cartesian_polygon_area_ccw(int n, const double* points)
{
    if (n < 3 || !points)
        return 0.0;
    const bool closed = eq(points[2 * (n - 1)], points[0]) && eq(points[2 * (n - 1) + 1], points[1]);
    const int m = closed ? n - 1 : n;
    double sum = 0.0, px = 0.0, py = 0.0;
    for (int i = 1; i <= m; ++i) {
        const int k = i % n;
        const double dx = points[2 * k] - points[0], dy = points[2 * k + 1] - points[1];
        sum += px * dy - py * dx;
        px = dx;
        py = dy;
    }
    return sum / 2.0;
}

void reverse_coord_array_2d(int n, double* points)
{
    for (int i = 0; i < n / 2; ++i) {
        std::swap(points[2 * i], points[2 * (n - 1 - i)]);
        std::swap(points[2 * i + 1], points[2 * (n - 1 - i) + 1]);
    }
}

// The projected outline: the inset square with its four notches, 17 points clockwise.
qo_horizon* outline(const Search& s, const Notches& n)
{
    const double S = s.s, t = n.top, r = n.right, b = n.bottom, l = n.left;
    double pts[17][2];
    if (s.aspect == Aspect::Oblique) {
        const double ring[17][2] = {{S, S},   {S, r},   {S - r, 0}, {S, -r},    {S, -S}, {b, -S},
                                    {0, -(S - b)}, {-b, -S}, {-S, -S}, {-S, -l}, {-(S - l), 0}, {-S, l},
                                    {-S, S},  {-t, S},  {0, S - t}, {t, S},     {S, S}};
        std::copy(&ring[0][0], &ring[0][0] + 34, &pts[0][0]);
    } else {
        const double ring[17][2] = {{0, S - t}, {t, S},    {S, S},   {S, r},        {S - r, 0}, {S, -r},
                                    {S, -S},    {b, -S},   {0, -(S - b)}, {-b, -S}, {-S, -S},  {-S, -l},
                                    {-(S - l), 0}, {-S, l}, {-S, S}, {-t, S},       {0, S - t}};
        std::copy(&ring[0][0], &ring[0][0] + 34, &pts[0][0]);
    }
    qo_horizon* h = qo_horizon_allocate(1);
    if (!h)
        return nullptr;
    h->kind = QO_HORIZON_POLYGON;
    h->inclusive = 1;
    h->points = static_cast<double*>(qo_allocate_rtn(sizeof(double) * 34, 0, 0));
    if (!h->points) {
        qo_horizon_del(h);
        return nullptr;
    }
    h->npoints = 17;
    for (int i = 0; i < 17; ++i) {
        double x = pts[i][0], y = pts[i][1];
        turn(s, x, y);
        set(h, i, x, y);
    }
    return h;
}

}  // namespace qo::hzn::peirce

namespace {

using namespace qo::hzn;
using namespace qo::hzn::peirce;

qo_horizon* projected(const qo_spheroid_ae* sph, const double* parm)
{
    Search s;
    if (!setup(sph, parm, false, s))
        return nullptr;
    return outline(s, notches(sph, s));
}

// The polar aspect's projected horizon: the notch searched on the side facing the far pole
// (or, in the diamond layout, on the right) and given to all four sides.
qo_horizon* qo_hzn_peirce_quincuncial_polar_horizon_pcs(const qo_spheroid_ae* sph, const double* parm)
{
    return projected(sph, parm);
}

qo_horizon* qo_hzn_peirce_quincuncial_horizon_pcs(const qo_spheroid_ae* sph, const double* parm)
{
    if (aspect_of(parm[6]) == Aspect::Polar)
        return qo_hzn_peirce_quincuncial_polar_horizon_pcs(sph, parm);
    return projected(sph, parm);
}

int qo_hzn_peirce_quincuncial_info(qo_pcsinfo* info, qo_projcs*, const qo_spheroid_ae*, const double* parm,
                                   double factor)
{
    const double phi0 = parm[6];
    const bool diamond = int_parm(parm[15]) != 0;
    const Aspect aspect = aspect_of(phi0);
    const unsigned char own = phi0 > 0.0 ? 0x06 : 0x60;
    if (aspect == Aspect::Equatorial) {
        info->pole_codes = diamond ? 0x66 : 0x00;
        info->flags |= 0x16;
    } else {
        info->pole_codes = aspect == Aspect::Oblique && diamond ? 0x66 : own;
        if (diamond)
            info->flags |= 0x10;
        else
            info->flags &= static_cast<unsigned char>(~0x10);
        info->flags |= 0x06;
    }
    info->central_meridian = parm[2] / factor;
    return 0;
}

int qo_hzn_peirce_quincuncial_dflts(qo_parameter** parms)
{
    return store_defaults(parms, {kFalseEasting, kFalseNorthing, kScaleFactor, kOption, kCentralMeridian, kLatitudeOfOrigin});
}

// The square (or diamond) of half side h about the false origin.
int qo_hzn_peirce_quincuncial_pcsminmax(qo_projcs* pcs, double* min, double* max)
{
    if (!pcs)
        return 0;
    const qo_geogcs* gcs = qo_projcs_geogcs(pcs);
    const qo_spheroid* sph = qo_datum_spheroid(qo_geogcs_datum(gcs));
    const double a = qo_spheroid_axis(sph), e2 = qo_spheroid_esquared(sph);
    const double f_lin = qo_linunit_factor(qo_projcs_unit(pcs)), f_ang = qo_angunit_factor(qo_geogcs_unit(gcs));
    qo_parameter** slots = qo_projcs_parameters_ptr(pcs);
    const auto value = [slots](int i, double fallback) { return slots[i] ? qo_parameter_value(slots[i]) : fallback; };
    const double k0 = value(5, 1.0), fe = value(0, 0.0), fn = value(1, 0.0), phi0 = f_ang * value(6, 0.0);
    const bool diamond = int_parm(value(15, 0.0)) != 0;
    const double K = qo_elliptic1_complete(0.5);
    const double h = k0 * radius_of(a, e2, phi0) * K * kSqrt2;
    const double d = (diamond ? h * kSqrt2 : h) / f_lin;
    double xy[8];
    if (diamond) {
        const double v[8] = {fe + d, fn, fe, fn - d, fe - d, fn, fe, fn + d};
        std::copy(v, v + 8, xy);
    } else {
        const double v[8] = {fe - d, fn - d, fe + d, fn - d, fe + d, fn + d, fe - d, fn + d};
        std::copy(v, v + 8, xy);
    }
    qo_coord lo, hi;
    qo_xyminmax_from_coordarray(reinterpret_cast<const qo_coord*>(xy), 4, &lo, &hi);
    min[0] = lo.x;
    min[1] = lo.y;
    max[0] = hi.x;
    max[1] = hi.y;
    return 1;
}

}  // namespace

// The geographic horizon (peirce_quincuncial_gcs_horizon.cpp).
extern "C" qo_horizon* qo_hzn_peirce_quincuncial_horizon_gcs(const qo_spheroid_ae* sph, const double* parm);

extern "C" const qo_hzn_vector qo_hzn_peirce_quincuncial_vector = {
    43086, 0, qo_hzn_peirce_quincuncial_horizon_gcs, qo_hzn_peirce_quincuncial_horizon_pcs, nullptr, nullptr,
    qo_hzn_peirce_quincuncial_info, qo_hzn_peirce_quincuncial_dflts, qo_hzn_peirce_quincuncial_pcsminmax};

#endif  // QUILLET_MORVANE_REVISION
