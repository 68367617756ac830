// Horizon of the Berghaus_Star projection, code 43060. The hemisphere about the centre
// (Central_Meridian lam0, Latitude_Of_Origin phi0) is the star's body; the other hemisphere is
// split into five points whose tips meet at the antipode of the centre. The valid region is the
// globe less five cuts from the body's edge to the antipode, at the azimuths 0, +-72 and +-144
// degrees from the centre (in the north-polar aspect along lam0 + 180, +-36, +-108 degrees, the
// tips along lam0, +-72, +-144). The projected outline is the star, drawn for the north-polar
// aspect and turned by the projection (XY_Plane_Rotation).
// Oblique centres are traced on the working sphere of the projection: radius the rectifying
// radius R, latitudes rectifying (converted back to geodetic at the end). There each cut is a
// great-circle arc from the body's edge T_k to the antipode Z, widened to a slit of half-width
// D = R 1e-5 by offsetting every densified point to its left and right; a disc of radius D
// covers Z, where the slits meet. A southern centre's cut at azimuth 0 passes over the north
// pole: it is split there and a strip 2e-7 rad wide closes the pole line.
//   slot 2   Central_Meridian    radians
//   slot 6   Latitude_Of_Origin  radians (+-90 degrees: the polar aspects)
//   slot 14  XY_Plane_Rotation   radians
#include <algorithm>
#include <cmath>
#include <new>

#include "crs/core/qo_parameter.h"
#include "crs/geodesic/qo_math_linetype.h"
#include "crs/horizons/horizon_internal.h"
#include "crs/math/qo_auxsphere.h"
#include "crs/math/qo_ellipsoid.h"

namespace qo::hzn::berghaus {

constexpr double k36 = 0.6283185307179586;
constexpr double k72 = 1.2566370614359172;
constexpr double k108 = 1.8849555921538759;
constexpr double k144 = 2.5132741228718345;
constexpr double kNearPole = 1.4835298641951802;  // 85 degrees

struct Pt {
    double lon, lat;
};

// The working sphere: rectifying radius and latitudes on an ellipsoid, a on a sphere.
struct WorkingSphere {
    double R, e2;
    bool ellipsoid;
    qo_auxsphere_constants block;
    WorkingSphere(double a, double e2_) : R(a), e2(e2_), ellipsoid(!sphere(e2_))
    {
        if (!ellipsoid)
            return;
        R = qo_rect_r(a, e2);
        qo_mu_rectifying_constants(block, 0, e2);
    }
    double mu(double phi) const { return ellipsoid ? qo_phi_to_mu_wconst(block, e2, phi) : phi; }
    double phi(double mu) const { return ellipsoid ? qo_mu_to_phi_wconst(block, e2, mu) : mu; }
    Pt move(const Pt& p, double dist, double az) const
    {
        Pt q;
        qo_geodesic_coordinate(&q.lon, &q.lat, R, 0.0, p.lon, p.lat, dist, az);
        return q;
    }
    // b points from p to q, both included; the ends repeated when the arc has no length.
    void densify(const Pt& p, const Pt& q, int b, Vec<Pt>& out) const
    {
        out.assign(b, p);
        if (qo_geodesic_densify_segment(&out[0].lon, b, R, 0.0, p.lon, p.lat, q.lon, q.lat, 0.0) != b)
            out[b - 1] = q;
    }
};

// Latitude step (radians) and steps from pole to equator for the centre latitude.
double step_of(double phi0) { return std::fabs(phi0) > kNearPole ? 0.025 * kDegree : kTenthDegree; }
int steps_of(double phi0) { return std::fabs(phi0) > kNearPole ? 3600 : 900; }

int sign(double v) { return v < 0.0 ? -1 : 1; }

int replicate_at(double lon, bool zero_both)
{
    if (zero_both ? std::fabs(lon) <= kSliver : lon == 0.0)
        return QO_HORIZON_REPLICATE_BOTH;
    return lon > 0.0 ? QO_HORIZON_REPLICATE_WEST : QO_HORIZON_REPLICATE_EAST;
}

bool fill(qo_horizon* el, const Vec<Pt>& pts, int inclusive, int replicate)
{
    el->kind = QO_HORIZON_POLYGON;
    el->inclusive = inclusive;
    el->replicate = replicate;
    el->points = static_cast<double*>(qo_allocate_rtn(sizeof(double) * 2 * pts.size(), 0, 0));
    if (!el->points)
        return false;
    el->npoints = static_cast<int>(pts.size());
    for (size_t i = 0; i < pts.size(); ++i)
        set(el, static_cast<int>(i), pts[i].lon, pts[i].lat);
    return true;
}

// ---- Projected outline (north-polar aspect about meridian 0) -------------------------------

qo_horizon* polar_star()
{
    const double tips[5] = {0.0, -k72, -k144, k144, k72};
    qo_horizon* h = single(QO_HORIZON_POLYGON, 1, QO_HORIZON_REPLICATE_NONE, 3601);
    if (!h)
        return nullptr;
    int k = 0;
    for (double v : tips) {
        const double c = v - k36;
        set(h, k++, v, -kHalfPi);
        for (int j = 1; j <= 359; ++j)
            set(h, k++, qo_delta(c + kSliver), j * kQuarterDegree - kHalfPi);
        set(h, k++, c, 0.0);
        for (int j = 1; j <= 359; ++j)
            set(h, k++, qo_delta(c - kSliver), -j * kQuarterDegree);
    }
    set(h, k, pt(h, 0)[0], pt(h, 0)[1]);
    return h;
}

// The star drawn finer for an oblique centre: each side of a cut is the meridian from the
// south pole to the equator moved east (west) by D on the working sphere.
qo_horizon* oblique_star(const WorkingSphere& S, int N)
{
    Vec<Pt> q;
    S.densify({0.0, -kHalfPi}, {0.0, 0.0}, N + 1, q);
    const double D = S.R * 1e-5;
    for (Pt& p : q) {
        p = S.move(p, D, kHalfPi);
        p.lat = S.phi(p.lat);
    }
    qo_horizon* h = single(QO_HORIZON_POLYGON, 1, QO_HORIZON_REPLICATE_NONE, 10 * N + 1);
    if (!h)
        return nullptr;
    const double cuts[5] = {kPi, k108, k36, -k36, -k108};
    int k = 0;
    for (double c : cuts) {
        set(h, k++, qo_delta(c + k36), -kHalfPi);
        for (int i = 1; i <= N - 1; ++i)
            set(h, k++, c + q[i].lon, q[i].lat);
        set(h, k++, c, 0.0);
        for (int i = N - 1; i >= 1; --i)
            set(h, k++, c - q[i].lon, q[i].lat);
    }
    set(h, k, pt(h, 0)[0], pt(h, 0)[1]);
    return h;
}

// ---- Geographic horizon ------------------------------------------------------------------

// Five slits 4e-7 wide from the centre's equator to the far pole.
qo_horizon* polar_slits(double lam0, bool north)
{
    const double north_offsets[5] = {k36, -k36, k108, -k108, kPi};
    const double south_offsets[5] = {0.0, k72, -k72, k144, -k144};
    HorizonGuard guard(qo_horizon_allocate(5));
    qo_horizon* h = guard.get();
    if (!h)
        return nullptr;
    Vec<Pt> pts(722);
    for (int e = 0; e < 5; ++e) {
        const double c = qo_delta(lam0 + (north ? north_offsets[e] : south_offsets[e]));
        const double s = north ? 1.0 : -1.0;  // the south-polar slits mirror the north-polar ones
        int k = 0;
        pts[k++] = {c, 0.0};
        for (int j = 1; j <= 359; ++j)
            pts[k++] = {c + s * kSliver, -s * j * kQuarterDegree};
        pts[k++] = {c + s * kSliver, -s * kHalfPi};
        for (int j = 0; j <= 359; ++j)
            pts[k++] = {c - s * kSliver, s * (j * kQuarterDegree - kHalfPi)};
        pts[k++] = {c, 0.0};
        if (!fill(&h[e], pts, 0, replicate_at(c, true)))
            return nullptr;
    }
    return guard.release();
}

// The slit about the arc T -> target, on the working sphere, longitudes relative to lam0.
Vec<Pt> slit(const WorkingSphere& S, const Pt& T, const Pt& target, int b, bool to_pole, double azimuth)
{
    const double D = S.R * 1e-5;
    Vec<Pt> P;
    S.densify(T, target, b, P);
    Vec<Pt> out(to_pole ? 2 * b - 1 : 2 * b);
    out.front() = T;
    out.back() = T;
    if (to_pole) {
        // Offsets square to the arc's direction towards the pole; the pole itself in the middle.
        for (int i = 1; i <= b - 2; ++i) {
            double az = 0.0;
            qo_geodesic_distance(nullptr, &az, nullptr, S.R, 0.0, P[i].lon, P[i].lat, target.lon, target.lat);
            out[i] = S.move(P[i], D, az - kHalfPi);
            out[2 * b - 2 - i] = S.move(P[i], D, az + kHalfPi);
        }
        out[b - 1] = target;
        return out;
    }
    // Offsets square to the direction of travel at each point; a point that crosses to the
    // other side of the relative antimeridian from the cut's azimuth is brought back.
    const auto unwrap = [azimuth](Pt p) {
        if (sign(p.lon) != sign(azimuth))
            p.lon += azimuth >= 0.0 ? kTwoPi : -kTwoPi;
        return p;
    };
    for (int i = 0; i <= b - 2; ++i) {
        double back = 0.0;
        qo_geodesic_distance(nullptr, nullptr, &back, S.R, 0.0, P[i].lon, P[i].lat, P[i + 1].lon, P[i + 1].lat);
        const double travel = back + kPi;
        out[i + 1] = unwrap(S.move(P[i + 1], D, travel - kHalfPi));
        out[2 * b - 2 - i] = unwrap(S.move(P[i + 1], D, travel + kHalfPi));
    }
    return out;
}

qo_horizon* oblique_slits(const WorkingSphere& S, double lam0, double phi0)
{
    const double mu0 = S.mu(phi0), s = step_of(phi0);
    const int N = steps_of(phi0);
    const bool south = mu0 < 0.0;
    const Pt centre{0.0, mu0}, Z{kPi, -mu0}, pole{0.0, kHalfPi};
    double az[6] = {0.0, k72, -k72, k144, -k144, 0.0};
    Pt T[6];
    for (int k = 0; k < 5; ++k)
        T[k] = S.move(centre, S.R * kHalfPi, az[k]);
    if (south) {
        T[5] = T[0];
        T[0] = {kPi, kHalfPi};
    } else if (mu0 == 0.0) {
        T[0].lon = kPi;
    }
    const int nslits = south ? 6 : 5;
    const int count = nslits + (south ? 2 : 1);
    HorizonGuard guard(qo_horizon_allocate(count));
    qo_horizon* h = guard.get();
    if (!h)
        return nullptr;
    const double dc = qo_delta(lam0);
    for (int k = 0; k < nslits; ++k) {
        const Pt& target = k == 5 ? pole : Z;
        int b = N + 1;
        if (south && (k == 0 || k == 5))
            b = std::max(2, static_cast<int>(std::fabs(T[k].lat - target.lat) / s + 0.5) + 1);
        Vec<Pt> pts = slit(S, T[k], target, b, k == 5, az[k]);
        for (Pt& p : pts)
            p.lon += dc - (k == 0 && dc > 0.0 ? kTwoPi : 0.0);
        int replicate;
        if (k == 0) {
            replicate = replicate_at(dc, true);
        } else if (k == 5) {
            replicate = replicate_at(pts[0].lon, true);
        } else {
            const size_t n = pts.size();
            const double x0 = pts[0].lon, mid = x0 + qo_delta(pts[(n + 1) / 2 - 1].lon - x0) / 2.0;
            const double shift = mid > kPi ? -kTwoPi : (mid < -kPi ? kTwoPi : 0.0);
            for (Pt& p : pts)
                p.lon += shift;
            const int u = sign(pts[(n + 1) / 2 + 1].lon), v = sign(pts[0].lon);
            replicate = u * v < 0 ? QO_HORIZON_REPLICATE_BOTH
                                  : (u < 0 ? QO_HORIZON_REPLICATE_EAST : QO_HORIZON_REPLICATE_WEST);
        }
        for (Pt& p : pts)
            p.lat = S.phi(p.lat);
        if (!fill(&h[k], pts, 0, replicate))
            return nullptr;
    }
    if (south) {
        // The strip along the north pole line, left unmoved.
        Vec<Pt> cap;
        cap.reserve(724);
        for (int j = 0; j <= 720; ++j)
            cap.push_back({(360 - j) * kDegree, kHalfPi - kSliver});
        cap.push_back({-kTwoPi, kHalfPi});
        cap.push_back({kTwoPi, kHalfPi});
        cap.push_back({kTwoPi, kHalfPi - kSliver});
        if (!fill(&h[6], cap, 0, QO_HORIZON_REPLICATE_NONE))
            return nullptr;
    }
    // The disc about the antipode, where the slits meet.
    Vec<Pt> disc(361);
    for (int j = 0; j < 360; ++j) {
        Pt p = S.move(Z, S.R * 1e-5, qo_delta(j * kDegree));
        if (p.lon < -kHalfPi)
            p.lon += kTwoPi;
        p.lon += dc - (dc > 0.0 ? kTwoPi : 0.0);
        p.lat = S.phi(p.lat);
        disc[j] = p;
    }
    disc[360] = disc[0];
    if (!fill(&h[count - 1], disc, 0, replicate_at(disc[0].lon, false)))
        return nullptr;
    return guard.release();
}

}  // namespace qo::hzn::berghaus

namespace {

using namespace qo::hzn;
using namespace qo::hzn::berghaus;

int qo_hzn_berghaus_star_info(qo_pcsinfo* info, qo_projcs*, const qo_spheroid_ae*, const double* parm, double factor)
{
    const double phi0 = parm[6];
    const unsigned char north = phi0 > 0.0 ? 0x06 : (phi0 == 0.0 ? 0x05 : 0x00);
    const unsigned char south = eq(phi0, kHalfPi) ? 0x50 : 0x60;
    info->pole_codes = static_cast<unsigned char>(north | south);
    const double r = std::fabs(qo_delta(parm[14]));
    // The star stands upright (flag 0x10) unless it is turned by other than a half turn.
    if (zero(r) || eq(r, kPi))
        info->flags |= 0x15;
    else
        info->flags = static_cast<unsigned char>((info->flags | 0x05) & ~0x10);
    info->central_meridian = parm[2] / factor;
    return 0;
}

int qo_hzn_berghaus_star_dflts(qo_parameter** parms)
{
    return store_defaults(parms, {kFalseEasting, kFalseNorthing, kCentralMeridian, kLatitudeOfOrigin, kXYPlaneRotation});
}

// The five tips of the north-polar star, turned and shifted as the system places them.
int qo_hzn_berghaus_star_pcsminmax(qo_projcs* pcs, double* min, double* max)
{
    qo_projcs* clone = clone_at_zero_meridian(pcs);
    if (!clone)
        return 0;
    const double u = angular_factor(clone);
    qo_parameter** slots = qo_projcs_parameters_ptr(clone);
    if (slots[6])
        qo_parameter_value_set(slots[6], kHalfPi / u);
    else
        slots[6] = qo_parameter_new("Latitude_Of_Origin", kHalfPi / u);
    qo_projcs_unload_constants(clone);
    const double p = -kHalfPi / u;
    double xy[10] = {-k144 / u, p, -k72 / u, p, 0.0, p, k72 / u, p, k144 / u, p};
    return extent_of_points(clone, 5, xy, min, max);
}

qo_horizon* qo_hzn_berghaus_star_horizon_pcs(const qo_spheroid_ae* sph, const double* parm)
{
    const double phi0 = parm[6];
    qo_parm_array local;
    for (int i = 0; i < QO_PARM_COUNT; ++i)
        local[i] = parm[i];
    local[2] = 0.0;
    local[6] = kHalfPi;
    qo_horizon* h = nullptr;
    try {
        h = at_pole(phi0) ? polar_star() : oblique_star(WorkingSphere(sph->a, sph->e2), steps_of(phi0));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return project(qo_prj_berghaus_star_vector, sph, local, h);
}

qo_horizon* qo_hzn_berghaus_star_horizon_gcs(const qo_spheroid_ae* sph, const double* parm)
{
    const double lam0 = parm[2], phi0 = parm[6];
    if (!std::isfinite(phi0) || std::fabs(phi0) > kHalfPi + QO_EPS)
        return nullptr;  // not a latitude
    try {
        if (at_pole(phi0))
            return polar_slits(lam0, phi0 > 0.0);
        return oblique_slits(WorkingSphere(sph->a, sph->e2), lam0, phi0);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

}  // namespace

extern "C" const qo_hzn_vector qo_hzn_berghaus_star_vector = {
    43060, 0, qo_hzn_berghaus_star_horizon_gcs, qo_hzn_berghaus_star_horizon_pcs, nullptr, nullptr,
    qo_hzn_berghaus_star_info, qo_hzn_berghaus_star_dflts, qo_hzn_berghaus_star_pcsminmax};
