// Where a point lies against a projected system's horizon, and the grid convergence at
// a point. The relation visits the horizon's elements in order and the first element
// that decides answers (so excluded elements cut holes only when they come first);
// polygons are tested with a rightward and a leftward ray, whose crossing counts differ
// in parity exactly when the point lies on an edge. The convergence is the direction of
// the projected meridian from grid north, from a short step north along the meridian,
// with the poles handled through the pole codes of the projected-system information.
#include <cmath>
#include <memory>

#include "crs/core/qo_convert.h"
#include "crs/horizons/horizon_internal.h"
#include "crs/math/qo_ellipsoid.h"

namespace {

using namespace qo::hzn;

enum Answer { kOutside = 0, kEdge = 1, kVertex = 3, kInside = 4, kUndecided = -2 };

// Envelope test of one copy; kUndecided when the point lies outside it.
int test_envelope(const double* p, double x, double y, bool inclusive)
{
    const double x1 = p[0], y1 = p[1], x2 = p[2], y2 = p[3];
    if (!(x1 <= x && x <= x2 && y1 <= y && y <= y2))
        return kUndecided;
    const bool vertical = x == x1 || x == x2, horizontal = y == y1 || y == y2;
    if (vertical && horizontal)
        return kVertex;
    if (vertical || horizontal)
        return kEdge;
    return inclusive ? kInside : kOutside;
}

// Ring test of one copy (point already shifted); kUndecided when outside.
int test_ring(const double* p, int n, double x, double y, bool inclusive)
{
    int right = 0, left = 0;
    for (int i = 0; i < n; ++i) {
        const int j = (i - 1 + n) % n;
        const double xi = p[2 * i] - x, yi = p[2 * i + 1] - y;
        const double xj = p[2 * j] - x, yj = p[2 * j + 1] - y;
        if (xi == 0.0 && yi == 0.0)
            return kVertex;
        const bool rs = (yi > 0.0) != (yj > 0.0);
        const bool ls = (yi < 0.0) != (yj < 0.0);
        if (rs || ls) {
            const double cx = (xi * yj - xj * yi) / (yj - yi);
            if (rs && cx > 0.0)
                ++right;
            if (ls && cx < 0.0)
                ++left;
        }
    }
    if ((right % 2) != (left % 2))
        return kEdge;
    if (right % 2 == 1)
        return inclusive ? kInside : kOutside;
    return kUndecided;
}

int relation(const qo_horizon* h, int type, double x, double y, double f)
{
    if (!h || h->count < 1)
        return kOutside;
    int provisional = kOutside;
    bool met_inclusive = false;
    for (int e = 0; e < h->count; ++e) {
        const qo_horizon& el = h[e];
        if (el.kind != QO_HORIZON_ENVELOPE && el.kind != QO_HORIZON_POLYGON)
            continue;
        if (el.inclusive)
            met_inclusive = true;
        double shifts[3] = {0.0, 0.0, 0.0};
        int nshift = 1;
        if (type == QO_POINT_GEOGRAPHIC) {
            const double turn = kTwoPi / f;
            if (el.replicate == 1 || el.replicate == 3)
                shifts[nshift++] = -turn;
            if (el.replicate == 2 || el.replicate == 3)
                shifts[nshift++] = turn;
        }
        for (int s = 0; s < nshift; ++s) {
            int r = kUndecided;
            if (el.points && el.kind == QO_HORIZON_ENVELOPE && el.npoints >= 2)
                r = test_envelope(el.points, x - shifts[s], y, el.inclusive != 0);
            else if (el.points && el.kind == QO_HORIZON_POLYGON && el.npoints > 0)
                r = test_ring(el.points, el.npoints, x - shifts[s], y, el.inclusive != 0);
            if (r != kUndecided)
                return r;
            provisional = met_inclusive ? kOutside : kInside;
        }
    }
    return provisional;
}

struct InfoDeleter {
    void operator()(qo_pcsinfo* p) const { qo_pcsinfo_del(p); }
};

}  // namespace

extern "C" {

int qo_point_to_horizon_relation(qo_projcs* pcs, const qo_horizon* horizon, int type, double x, double y)
{
    double f = 1.0;
    if (type == QO_POINT_GEOGRAPHIC) {
        f = angular_factor(pcs);
        x = qo_delta(x * f) / f;
    } else if (type != QO_POINT_PROJECTED) {
        return -1;
    }
    qo_horizon* own = nullptr;
    if (!horizon) {
        own = type == QO_POINT_GEOGRAPHIC ? qo_horizon_gcs_generate(pcs) : qo_horizon_pcs_generate(pcs);
        if (!own)
            return kOutside;
        horizon = own;
    }
    const int r = relation(horizon, type, x, y, f);
    qo_horizon_del(own);
    return r;
}

double qo_convergence_angle(qo_projcs* pcs, int type, int sign, int check, const qo_horizon* horizon, double x,
                            double y)
{
    const double nan = std::nan("");
    if (check && qo_point_to_horizon_relation(pcs, horizon, type, x, y) == kOutside)
        return nan;
    if (type != QO_POINT_GEOGRAPHIC && type != QO_POINT_PROJECTED)
        return nan;
    const double e2 = esquared(pcs), f = angular_factor(pcs);
    double p1[4] = {x, y, 0.0, 0.0};  // P1 then P2 when projected together
    double lon = x, lat = y;
    if (type == QO_POINT_PROJECTED) {
        double g[2] = {x, y};
        qo_proj_to_geog(pcs, 1, g);
        lon = g[0];
        lat = g[1];
    }
    double lat1 = lat, lat2;
    bool moved_lat1 = false;
    const double phi = lat * f;
    if (!eq(std::fabs(phi), kHalfPi)) {
        lat2 = qo_mu_to_phi(e2, qo_phi_to_mu(e2, phi) + 1.5707963267948966e-7) / f;
    } else {
        std::unique_ptr<qo_pcsinfo, InfoDeleter> info(qo_pcsinfo_generate_extended(pcs, 0));
        if (!info)
            return nan;
        const bool north = lat > 0.0;
        const int code = north ? (info->pole_codes & 0x0F) : (info->pole_codes >> 4);
        if (code == 6)
            return 0.0;
        const int place = code & 3, shape = code >> 2;
        if (place == 0)
            return nan;
        if (place == 1) {
            if (shape == 1)
                lon = info->central_meridian;
            if (shape == 0) {
                lat2 = 0.0;
            } else if (north) {
                lat1 = qo_mu_to_phi(e2, 1.570796169715264) / f;
                lat2 = lat;
                moved_lat1 = true;
            } else {
                lat2 = qo_mu_to_phi(e2, -1.570796169715264) / f;
            }
        } else {
            lat2 = 0.0;
        }
    }
    double q[4];
    if (type == QO_POINT_GEOGRAPHIC) {
        q[0] = lon;
        q[1] = lat1;
        q[2] = lon;
        q[3] = lat2;
        qo_geog_to_proj(pcs, 2, q);
        p1[0] = q[0];
        p1[1] = q[1];
        p1[2] = q[2];
        p1[3] = q[3];
    } else {
        if (moved_lat1) {
            q[0] = lon;
            q[1] = lat1;
            q[2] = lon;
            q[3] = lat2;
            qo_geog_to_proj(pcs, 2, q);
            p1[0] = q[0];
            p1[1] = q[1];
        } else {
            q[2] = lon;
            q[3] = lat2;
            qo_geog_to_proj(pcs, 1, q + 2);
        }
        p1[2] = q[2];
        p1[3] = q[3];
    }
    const double angle = std::atan2(p1[2] - p1[0], p1[3] - p1[1]);
    return sign < 0 ? angle : -angle;
}

}  // extern "C"
