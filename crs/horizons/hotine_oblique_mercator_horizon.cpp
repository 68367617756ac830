// Horizon core of the oblique Mercator family (Hotine azimuth and two-point forms, rectified
// skew orthomorphic): the projection is valid nearly everywhere; what it cannot show are the
// two poles of the oblique aspect, a quarter circle from the central line on either side, and
// the oblique meridian opposite the natural origin, whose images run to infinity. The
// geographic horizon cuts them out as one excluded ring, each widened to one degree of
// meridian arc and traced with geodesics; in the normal aspect it is an inclusive envelope.
// Oblique Mercator quantities (EPSG Guidance Note 7-2, IOGP 373-7-2, method 9812):
//   B = sqrt(1 + e2 cos^4 phic / (1 - e2)), D = B sqrt(1 - e2) / ((1 - e2 sin^2 phic) m_c),
//   m_c = cos phic / sqrt(1 - e2 sin^2 phic), F = D + sqrt(D^2 - 1) (signed by phic),
//   H = F / exp(B psi_c), gamma0 = asin(sin alpha_c / D), lambda0 = lambdac - asin(sinh(ln F)
//   tan gamma0) / B; the natural origin lies at the conformal latitude whose isometric
//   latitude is -ln H / B. The oblique poles are a quarter circle from the natural origin
//   across the central line (Vincenty's direct formulae, Survey Review 23 (176), 1975,
//   evaluated once for sigma = pi/2).
#include <cmath>

#include "crs/core/qo_constants.h"
#include "crs/core/qo_projcs.h"
#include "crs/core/qo_projection.h"
#include "crs/geodesic/qo_math_linetype.h"
#include "crs/horizons/qo_hzn_hotine.h"
#include "crs/math/qo_ellipsoid.h"
#include "crs/projections/hotine_oblique_mercator.h"

namespace qo::hzn::hotine {

constexpr double kPoleLess2e7 = 1.5707961267948967;  // pi/2 - 2e-7
constexpr double kQuarterPi = 0.7853981633974483;
constexpr double kThreeHalfPi = 4.71238898038469;
constexpr double k88 = 1.53588974175501;
constexpr double k89 = 1.5533430342749532;
constexpr double k179 = 3.12413936106985;
constexpr double kE = 2.718281828459045;

bool polar(double x) { return eq(x, kHalfPi) || eq(x, -kHalfPi); }

// Values of the oblique Mercator that depend on the centre latitude alone.
struct CentreValues {
    double B, psic, D, lnF, lnH;
};

CentreValues centre_values(double a, double e2, double phic)
{
    CentreValues v;
    const double c = std::cos(phic), s = std::sin(phic);
    v.B = std::sqrt(1.0 + e2 * c * c * c * c / (1.0 - e2));
    v.psic = 0.0;
    if (phic != 0.0)
        v.psic = std::log(std::tan(kQuarterPi + qo_phi_to_chi(e2, phic) / 2.0));
    v.D = (a * v.B * std::sqrt(1.0 - e2) / (1.0 - e2 * s * s)) / (a * c / qo_w(e2, phic));
    if (v.D < 1.0)
        v.D = 1.0;
    v.lnF = (phic < 0.0 ? -1.0 : 1.0) * std::log(v.D + std::sqrt(v.D * v.D - 1.0));
    v.lnH = v.lnF - v.B * v.psic;
    return v;
}

double limited(double t) { return t > 1.0 ? 1.0 : (t < -1.0 ? -1.0 : t); }

struct Pt {
    double lon, lat;
};

Pt direct(double a, double e2, const Pt& from, double dist, double az)
{
    Pt p;
    qo_geodesic_coordinate(&p.lon, &p.lat, a, e2, from.lon, from.lat, dist, az);
    return p;
}

double forward_azimuth(double a, double e2, const Pt& from, const Pt& to)
{
    double az = 0.0;
    qo_geodesic_distance(nullptr, &az, nullptr, a, e2, from.lon, from.lat, to.lon, to.lat);
    return az;
}

qo_horizon* envelope_or_null(double x1, double y1, double x2, double y2, int replicate)
{
    return envelope(x1, y1, x2, y2, 1, replicate);
}

// The oblique pole a quarter circle from the natural origin (lam0, phi0) at the azimuth
// perpendicular to the central line there.
Pt oblique_pole(double e2, double lam0, double phi0, double gamma0)
{
    const double f = 1.0 - std::sqrt(1.0 - e2);
    double az = gamma0 >= 0.0 ? gamma0 - kHalfPi : gamma0 + kHalfPi;
    if (eq(az, kHalfPi) || eq(az, -kHalfPi))
        az = std::fabs(az);
    const double beta0 = qo_phi_to_eta(e2, phi0);
    const double cb = std::fabs(beta0) == kHalfPi ? 0.0 : std::cos(beta0), sb = std::sin(beta0);
    const double ca = std::fabs(az) == kHalfPi ? 0.0 : std::cos(az), sa = std::sin(az);
    const double sin_alpha = cb * sa;
    const double cos2_alpha = 1.0 - sin_alpha * sin_alpha;
    const double rc = std::sqrt(cos2_alpha);
    const double sigma1 = rc == 0.0 ? 0.0 : std::asin(limited(sb / rc));
    const double lambda = std::atan2(sa, -ca * sb);
    const double C = f / 16.0 * cos2_alpha * (4.0 + f * (4.0 - 3.0 * cos2_alpha));
    const double cos_2sm = std::cos(2.0 * sigma1 + kHalfPi);
    const double L = lambda - (1.0 - C) * f * sin_alpha * (kHalfPi + C * cos_2sm);
    return {qo_delta(lam0 + L), std::atan2(ca * cb, (1.0 - f) * std::sqrt(sin_alpha * sin_alpha + sb * sb))};
}

// Points at distance d on either side of a geodesic densified from p to q (361 points):
// for k = 1..359, the point k's offsets across its direction towards q go to left[lo + k]
// and right[ro - k]; answers false when the geodesic cannot be densified.
bool offsets(double a, double e2, const Pt& p, const Pt& q, double d, Vec<Pt>& left, int lo, Vec<Pt>& right,
             int ro)
{
    Vec<double> line(2 * 361);
    if (qo_geodesic_densify_segment(line.data(), 361, a, e2, p.lon, p.lat, q.lon, q.lat, 0.0) != 361)
        return false;
    for (int k = 1; k <= 359; ++k) {
        const Pt pk{line[2 * k], line[2 * k + 1]};
        const double beta = forward_azimuth(a, e2, pk, q);
        left[lo + k] = direct(a, e2, pk, d, qo_delta(beta - kHalfPi));
        right[ro - k] = direct(a, e2, pk, d, qo_delta(beta + kHalfPi));
    }
    return true;
}

// Removes pair i from a ring of pairs.
void erase_pair(Vec<double>& ring, int i) { ring.erase(ring.begin() + 2 * i, ring.begin() + 2 * i + 2); }

// Drops the ring points whose projected images double back or leap across the map, so
// that the excluded ring bounds one region in the plane; geo and xy shrink together.
void filter_in_plane(Vec<double>& geo, Vec<double>& xy, double a)
{
    int n = static_cast<int>(geo.size() / 2);
    if (n <= 1)
        return;
    auto X = [&](int i) { return xy[2 * i]; };
    auto Y = [&](int i) { return xy[2 * i + 1]; };
    auto lat = [&](int i) { return geo[2 * i + 1]; };
    double dir = std::atan2(Y(n - 1) - Y(n - 2), X(n - 1) - X(n - 2));
    const bool left = qo_delta(std::atan2(-Y(n - 2), -X(n - 2)) - dir) > 0.0;  // origin on the left
    double px = X(0), py = Y(0);
    int i = 1;
    while (i < n) {
        const double dx = X(i) - px, dy = Y(i) - py;
        const double dist = std::sqrt(dx * dx + dy * dy);
        const double ang = std::atan2(dy, dx);
        const double rel = qo_delta(ang - dir);
        const bool back = (rel < -kHalfPi && left) || (rel > kHalfPi && !left);
        const bool turned = (rel > kHalfPi && left) || (rel < -kHalfPi && !left);
        if (zero(dist) && polar(lat(i)) && polar(lat(i - 1))) {
            px = X(i);
            py = Y(i);
            ++i;
        } else if (i < n - 2 && (dist > a || back) && !polar(lat(i)) && !polar(lat(i + 1))) {
            erase_pair(geo, i);
            erase_pair(xy, i);
            --n;
        } else if (i > 2 && turned && !polar(lat(i - 1)) && !polar(lat(i - 2))) {
            erase_pair(geo, i - 1);
            erase_pair(xy, i - 1);
            --n;
            dir = std::atan2(Y(i - 2) - Y(i - 3), X(i - 2) - X(i - 3));
            px = X(i - 2);
            py = Y(i - 2);
            --i;
        } else {
            px = X(i);
            py = Y(i);
            dir = ang;
            ++i;
        }
    }
}

// The excluded ring of the general case, about the antipode Q = (lamq, -phi0) of the natural
// origin and the oblique poles pn, ps; the centre values project the work copy.
qo_horizon* excluded_ring(const qo_spheroid_ae* sph, const double* proj_parm, double lamq, double phi0,
                          const Pt& pn, const Pt& ps, double azqn, double aznq, double azsq)
{
    const double a = sph->a, e2 = sph->e2;
    double d = 0.0;  // one degree of meridian arc at the pole
    qo_geodesic_distance(&d, nullptr, nullptr, a, e2, 0.0, kHalfPi, 0.0, k89);
    const Pt pn_r{qo_delta(pn.lon - lamq), pn.lat}, ps_r{qo_delta(ps.lon - lamq), ps.lat}, q_r{0.0, -phi0};

    Vec<Pt> cap_n(721), cap_s(721), left(719), right(719);
    for (int i = 0; i <= 720; ++i) {
        cap_n[i] = direct(a, e2, pn_r, d, aznq + kHalfPi + i * kQuarterDegree);
        cap_s[i] = direct(a, e2, ps_r, d, azsq + kHalfPi + i * kQuarterDegree);
    }
    // left runs from near PS to near PN, right back; both pass Q at index 359.
    if (!offsets(a, e2, ps_r, q_r, d, left, -1, right, 719))
        return nullptr;
    left[359] = direct(a, e2, q_r, d, qo_delta(azqn - kHalfPi));
    right[359] = direct(a, e2, q_r, d, qo_delta(azqn + kHalfPi));
    if (!offsets(a, e2, q_r, pn_r, d, left, 359, right, 359))
        return nullptr;

    Vec<double> ring;
    ring.reserve(2 * 2881);
    auto add = [&](const Pt& p) {
        ring.push_back(p.lon);
        ring.push_back(p.lat);
    };
    for (const Pt& p : cap_s)
        add(p);
    for (const Pt& p : left)
        add(p);
    for (const Pt& p : cap_n)
        add(p);
    for (const Pt& p : right)
        add(p);
    add(cap_s[0]);

    Vec<double> geo;
    hotine_route_poles(ring.data(), static_cast<int>(ring.size() / 2), azqn, geo);
    for (size_t i = 0; i < geo.size(); i += 2)
        geo[i] += lamq;
    int n = static_cast<int>(geo.size() / 2);

    Vec<double> xy(geo);
    const qo_prj_vector& prj = qo_prj_hotine_azimuth_center_vector;
    if (!prj.forward || prj.forward(sph, proj_parm, n, xy.data(), nullptr, nullptr) < 1)
        return nullptr;  // a ring filtered on unprojected points would be wrong
    filter_in_plane(geo, xy, a);
    n = static_cast<int>(geo.size() / 2);

    bool positive = false, negative = false;
    for (int i = 0; i < n; ++i) {
        positive = positive || geo[2 * i] > 0.0;
        negative = negative || geo[2 * i] < 0.0;
    }
    const int replicate = positive && negative ? QO_HORIZON_REPLICATE_BOTH
                                               : (positive ? QO_HORIZON_REPLICATE_WEST : QO_HORIZON_REPLICATE_EAST);
    qo_horizon* h = single(QO_HORIZON_POLYGON, 0, replicate, n);
    if (!h)
        return nullptr;
    for (int i = 0; i < n; ++i)
        set(h, i, geo[2 * i], geo[2 * i + 1]);
    if (n > 0)
        set(h, n - 1, geo[0], geo[1]);
    return h;
}

qo_horizon* azimuth_horizon(const qo_spheroid_ae* sph, const double* parm)
{
    const double a = sph->a, e2 = sph->e2;
    double alpha = parm[7], lamc = parm[10], phic = parm[11];
    // 1. A centre at a pole: the central line leaves it along the meridian of the azimuth.
    if (eq(phic, kHalfPi)) {
        lamc = qo_delta(alpha + kPi);
        phic = kPoleLess2e7;
        alpha = 0.0;
    } else if (eq(phic, -kHalfPi)) {
        lamc = qo_delta(alpha);
        phic = -kPoleLess2e7;
        alpha = kPi;
    }
    // 2. Azimuth of the central line at the centre, in (-pi/2, pi/2].
    double alphac = qo_delta(alpha);
    if (eq(alphac, kHalfPi) || eq(alphac, -kHalfPi))
        alphac = kHalfPi;
    else if (std::fabs(alphac) > kHalfPi)
        alphac += alphac > 0.0 ? -kPi : kPi;

    // 3. The natural origin (lam0, phi0) and its antipode Q.
    const CentreValues v = centre_values(a, e2, phic);
    const double gamma0 = std::asin(std::sin(alphac) / v.D);
    const double lam0 = qo_delta(lamc - std::asin(limited(std::sinh(v.lnF) * std::tan(gamma0))) / v.B);
    const double chi0 = 2.0 * std::atan(std::pow(kE, -v.lnH / v.B)) - kHalfPi;
    const double phi0 = qo_chi_to_phi(e2, chi0);
    const double lamq = qo_delta(lam0 + kPi);

    // 4. Normal aspect: the central line is the equator.
    if (zero(phi0) && (eq(gamma0, kHalfPi) || eq(gamma0, -kHalfPi))) {
        const int replicate = std::fabs(lam0) <= k179 ? QO_HORIZON_REPLICATE_BOTH
                                                      : (lam0 > 0.0 ? QO_HORIZON_REPLICATE_WEST
                                                                    : QO_HORIZON_REPLICATE_EAST);
        return envelope_or_null(lam0 - k179, -k89, lam0 + k179, k89, replicate);
    }

    // 5. The oblique poles and the seam's azimuths.
    const Pt p = oblique_pole(e2, lam0, phi0, gamma0);
    const Pt anti{qo_delta(p.lon + kPi), -p.lat};
    const Pt pn = p.lat >= 0.0 ? p : anti, ps = p.lat >= 0.0 ? anti : p;
    double azqn = 0.0, aznq = 0.0, azsq = 0.0;
    qo_geodesic_distance(nullptr, &azqn, &aznq, a, e2, lamq, -phi0, pn.lon, pn.lat);
    qo_geodesic_distance(nullptr, nullptr, &azsq, a, e2, lamq, -phi0, ps.lon, ps.lat);

    // 6. An origin near the equator whose seam is a true meridian: an envelope.
    if (!zero(phi0) && zero(azqn) && std::fabs(phi0) <= kDegree) {
        if (zero(lamq))
            return envelope_or_null(lamq + kDegree, -k88, lamq + kTwoPi - kDegree, k88, QO_HORIZON_REPLICATE_WEST);
        if (lamq > 0.0)
            return envelope_or_null(lamq - kTwoPi + kDegree, -k88, lamq - kDegree, k88, QO_HORIZON_REPLICATE_BOTH);
        return envelope_or_null(lamq + kDegree, -k88, lamq + kTwoPi - kDegree, k88, QO_HORIZON_REPLICATE_BOTH);
    }

    // 7. The general case.
    qo_parm_array proj_parm = {};
    proj_parm[5] = 1.0;
    proj_parm[7] = alphac;
    proj_parm[10] = lamc;
    proj_parm[11] = phic;
    return excluded_ring(sph, proj_parm, lamq, phi0, pn, ps, azqn, aznq, azsq);
}

qo_horizon* two_point_horizon(const qo_spheroid_ae* sph, const double* parm)
{
    const double a = sph->a, e2 = sph->e2;
    double lam1 = parm[8], phi1 = parm[3], lam2 = parm[9], phi2 = parm[4], phic = parm[11];
    // 1. Points that define no central line (one point, also given with longitudes whole
    // turns apart).
    if (eq(phi1, phi2) && (eq(lam1, lam2) || zero(qo_delta(lam1 - lam2))))
        return nullptr;
    if (polar(phi1) && polar(phi2) && eq(phi1, phi2))
        return nullptr;
    // 2. Points and centre at a pole move just off it.
    if (polar(phic))
        phic = std::copysign(kPoleLess2e7, phic);
    if (polar(phi1)) {
        phi1 = std::copysign(kPoleLess2e7, phi1);
        lam1 = lam2;
    }
    if (polar(phi2)) {
        phi2 = std::copysign(kPoleLess2e7, phi2);
        lam2 = lam1;
    }
    // 3. Centre values and the isometric latitudes of the points.
    const CentreValues v = centre_values(a, e2, phic);
    auto iso = [e2](double phi) {
        return phi == 0.0 ? 0.0 : std::log(std::tan(kQuarterPi + qo_phi_to_chi(e2, phi) / 2.0));
    };
    const double psi1 = iso(phi1), psi2 = iso(phi2);
    // 4. The second point on the first one's side of the antimeridian.
    if (lam1 - lam2 > kPi)
        lam2 += kTwoPi;
    else if (lam1 - lam2 < -kPi)
        lam2 -= kTwoPi;
    // 5. Longitude of the natural origin.
    const double B = v.B;
    const double J = std::tan(B * (lam1 - lam2) / 2.0) * std::tanh(B * (psi1 + psi2) / 2.0 + v.lnH) /
                     std::tanh(B * (psi1 - psi2) / 2.0);
    if (std::isnan(J))
        return nullptr;  // both points and the centre on the equator: 0/0, no line follows
    const double lam0 = qo_delta((lam1 + lam2) / 2.0 - std::atan(J) / B);
    // 6. Azimuth of the central line where it crosses the aposphere's equator; on a sphere a
    // first point on the equator is that crossing, where the quotient below is 0/0, and the
    // azimuth is the great circle's there.
    double gamma0;
    if (sphere(e2) && phi1 == 0.0) {
        qo_geodesic_distance(nullptr, &gamma0, nullptr, a, 0.0, lam1, 0.0, qo_delta(lam2), phi2);
        if (std::fabs(gamma0) > kHalfPi)
            gamma0 += gamma0 > 0.0 ? -kPi : kPi;
    } else {
        gamma0 = std::atan(std::sin(B * qo_delta(lam1 - lam0)) / std::sinh(B * psi1 + v.lnH));
    }
    // 7. Centre and azimuth, then the azimuth form's horizon.
    if (std::fabs(v.D * std::sin(gamma0)) > 1.0)
        return nullptr;
    const double alphac = std::asin(v.D * std::sin(gamma0));
    const double t = limited(std::sinh(B * v.psic + v.lnH) * std::tan(gamma0));
    qo_parm_array az = {};
    az[7] = alphac;
    az[10] = qo_delta(lam0 + std::asin(t) / B);
    az[11] = phic;
    return qo_hzn_hotine_azimuth_horizon_gcs(sph, az);
}

// Flag 0x10 of the information record by the form's own parameters; -1 leaves it alone.
int axis_flag(int code, const double* parm)
{
    auto on_axis = [](double x) { return zero(x) || eq(x, kPi) || eq(x, -kPi); };
    auto across = [](double x) { return eq(x, kHalfPi) || eq(x, -kHalfPi); };
    switch (code) {
    case 43025:
    case 43035: {
        const double dl = std::fabs(qo_delta(qo_delta(parm[8]) - qo_delta(parm[9])));
        if (zero(dl) || eq(dl, kPi))
            return 1;
        return zero(parm[3]) && eq(parm[3], parm[4]) ? 1 : 0;
    }
    case 43036:
    case 43037: {
        const double alpha = qo_delta(parm[7]);
        if (on_axis(alpha))
            return 1;
        if (across(alpha))
            return zero(parm[11]) ? 1 : 0;
        return 0;
    }
    case 43053:
    case 43054: {
        const double alpha = qo_delta(parm[7]), rho = qo_delta(parm[14]);
        if (on_axis(alpha) && on_axis(rho))
            return 1;
        return across(alpha) && across(rho) && zero(parm[11]) ? 1 : 0;
    }
    default:
        return -1;
    }
}

// The envelope of the normal aspect walked along its edges in quarter degrees: 4289 points.
qo_horizon* walk_envelope(const qo_horizon* g)
{
    const double x0 = g->points[0], y0 = g->points[1], x1 = g->points[2], y1 = g->points[3];
    qo_horizon* h = single(QO_HORIZON_POLYGON, 1, QO_HORIZON_REPLICATE_NONE, 4289);
    if (!h)
        return nullptr;
    const double s = kQuarterDegree;
    int k = 0;
    for (int i = 0; i <= 711; ++i)
        set(h, k++, x0, y0 + i * s);
    set(h, k++, x0, y1);
    for (int i = 1; i <= 1431; ++i)
        set(h, k++, x0 + i * s, y1);
    set(h, k++, x1, y1);
    for (int i = 1; i <= 711; ++i)
        set(h, k++, x1, y1 - i * s);
    set(h, k++, x1, y0);
    for (int i = 1; i <= 1431; ++i)
        set(h, k++, x1 - i * s, y0);
    set(h, k++, x0, y0);
    return h;
}

// The excluded ring walked backwards, without the pairs of points along a pole's latitude.
qo_horizon* reverse_ring(const qo_horizon* g)
{
    const int n = g->npoints;
    qo_horizon* h = single(QO_HORIZON_POLYGON, 1, QO_HORIZON_REPLICATE_NONE, n > 0 ? n : 1);
    if (!h)
        return nullptr;
    const double* in = g->points;
    int j = n - 1, k = 0;
    while (j > 0) {
        set(h, k, in[2 * j], in[2 * j + 1]);
        --j;
        if (polar(in[2 * (j + 1) + 1]) && eq(in[2 * (j + 1) + 1], in[2 * j + 1]))
            --j;
        else
            ++k;
    }
    set(h, k, h->points[0], h->points[1]);
    h->npoints = k + 1;
    return h;
}

}  // namespace qo::hzn::hotine

namespace qo::hzn {

void hotine_route_poles(const double* ring, int n, double azqn, Vec<double>& out)
{
    out.clear();
    if (n < 1)
        return;
    out.reserve(2 * static_cast<size_t>(n) + 16);
    auto add = [&](double lon, double lat) {
        out.push_back(lon);
        out.push_back(lat);
    };
    add(ring[0], ring[1]);
    const bool near_north = azqn <= kDegree;
    for (int i = 1; i < n; ++i) {
        const double lp = ring[2 * (i - 1)], fp = ring[2 * (i - 1) + 1];
        const double lq = ring[2 * i], fq = ring[2 * i + 1];
        const double delta = lq - lp;
        const bool sides = (lp >= 0.0) != (lq >= 0.0);
        if (std::fabs(delta) > hotine::kQuarterPi && sides) {
            const double s = delta > 0.0 ? 1.0 : -1.0;
            const double E = std::fabs(delta) <= hotine::kThreeHalfPi ? kHalfPi : kPi;
            const bool route = s > 0.0 ? (fp > hotine::kQuarterPi || near_north)
                                       : (fp < -hotine::kQuarterPi || near_north);
            if (route) {
                // Eastward jumps go over the north pole, westward ones under the south pole.
                if (std::fabs(lp) < E)
                    add(-s * E, fp);
                add(-s * E, s * kHalfPi);
                add(s * E, s * kHalfPi);
                if (std::fabs(lq) < E)
                    add(s * E, fp);
            }
        }
        add(lq, fq);
    }
}

qo_horizon* hotine_projected(const qo_prj_vector& prj, double selector, const qo_spheroid_ae* sph,
                             const double* parm)
{
    qo_parm_array local;
    for (int i = 0; i < QO_PARM_COUNT; ++i)
        local[i] = parm[i];
    local[15] = selector;
    return project(prj, sph, local, qo_hzn_hotine_horizon_pcs(sph, local));
}

}  // namespace qo::hzn

extern "C" {

int qo_hzn_hotine_azimuth_constants(qo_constants* c, const qo_spheroid_ae* sph, const double* parm)
{
    return qo_prj_hotine_azimuth_constants(c, sph, parm);
}

qo_horizon* qo_hzn_hotine_azimuth_horizon_gcs(const qo_spheroid_ae* sph, const double* parm)
{
    try {
        return qo::hzn::hotine::azimuth_horizon(sph, parm);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

qo_horizon* qo_hzn_hotine_two_point_horizon_gcs(const qo_spheroid_ae* sph, const double* parm)
{
    return qo::hzn::hotine::two_point_horizon(sph, parm);
}

int qo_hzn_hotine_info(qo_pcsinfo* info, qo_projcs* pcs, const qo_spheroid_ae* sph, const double* parm,
                       double factor)
{
    using namespace qo::hzn;
    const int code = qo_projection_code(qo_projcs_projection(pcs));
    qo_horizon* h = qo_horizon_gcs_generate(pcs);
    if (!h)
        return -1;
    // Which poles the geographic horizon's first element reaches.
    bool north = false, south = false;
    for (int i = 0; i < h->npoints && !(north && south); ++i) {
        const double lat = h->points[2 * i + 1] * factor;
        if (eq(lat, kHalfPi))
            north = true;
        else if (eq(lat, -kHalfPi))
            south = true;
    }
    const int inclusive = h->inclusive;
    qo_horizon_del(h);
    info->pole_codes = static_cast<unsigned char>(((north ? 1 : 0) == inclusive ? 0x06 : 0x00) |
                                                  ((south ? 1 : 0) == inclusive ? 0x60 : 0x00));
    // The central meridian is the longitude of the natural origin.
    if (qo_constants* c = qo_constants_new()) {
        const bool two_point = code == 43025 || code == 43035;
        const int filled = two_point ? qo_prj_hotine_two_point_constants(c, sph, parm)
                                     : qo_prj_hotine_azimuth_constants(c, sph, parm);
        if (filled > 2 && c->dvals)
            info->central_meridian = c->dvals[2] / factor;
        qo_constants_del(c);
    }
    const int flag = hotine::axis_flag(code, parm);
    if (flag == 1)
        info->flags |= 0x10;
    else if (flag == 0)
        info->flags = static_cast<unsigned char>(info->flags & ~0x10);
    return 0;
}

qo_horizon* qo_hzn_hotine_horizon_pcs(const qo_spheroid_ae* sph, const double* parm)
{
    using namespace qo::hzn;
    qo_horizon* g = zero(parm[15]) ? qo_hzn_hotine_azimuth_horizon_gcs(sph, parm)
                                   : qo_hzn_hotine_two_point_horizon_gcs(sph, parm);
    if (!g)
        return nullptr;
    qo_horizon* h = g->kind != QO_HORIZON_ENVELOPE ? hotine::reverse_ring(g) : hotine::walk_envelope(g);
    qo_horizon_del(g);
    return h;
}

qo_horizon* qo_hzn_hotine_azimuth_horizon_pcs(const qo_spheroid_ae* sph, const double* parm)
{
    return qo_hzn_hotine_horizon_pcs(sph, parm);
}

qo_horizon* qo_hzn_hotine_two_point_horizon_pcs(const qo_spheroid_ae* sph, const double* parm)
{
    return qo_hzn_hotine_horizon_pcs(sph, parm);
}

}  // extern "C"
