// PROJ as the peer of the horizon tests: an operation from a PROJ string run forward over
// (longitude, latitude) radian pairs, and the geodesic direct problem of PROJ's geod.
#pragma once

#include <geodesic.h>
#include <proj.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace hzn_test {

struct PjDeleter {
    void operator()(PJ* p) const { proj_destroy(p); }
};
using PjPtr = std::unique_ptr<PJ, PjDeleter>;

inline PjPtr pj(const std::string& definition) { return PjPtr(proj_create(PJ_DEFAULT_CTX, definition.c_str())); }

// The forward images of n (lon, lat) radian pairs of an operation that takes radians; a point
// PROJ refuses comes back as NaN.
inline std::vector<double> proj_forward(PJ* op, const double* lonlat, int n)
{
    std::vector<double> xy(lonlat, lonlat + 2 * n);
    proj_trans_generic(op, PJ_FWD, xy.data(), 2 * sizeof(double), n, xy.data() + 1, 2 * sizeof(double), n,
                       nullptr, 0, 0, nullptr, 0, 0);
    for (double& v : xy) {
        if (v == HUGE_VAL || !std::isfinite(v))
            v = std::nan("");
    }
    return xy;
}

// The point reached from (lon, lat) (radians) after the distance along the geodesic leaving at
// the azimuth (radians), on the ellipsoid (a, e2): the direct problem that PROJ's geod solves.
inline void geod_direct_point(double a, double e2, double lon, double lat, double dist, double az, double* lon2,
                              double* lat2)
{
    geod_geodesic g;
    geod_init(&g, a, 1.0 - std::sqrt(1.0 - e2));
    const double deg = 180.0 / M_PI;
    double la = 0.0, lo = 0.0;
    geod_direct(&g, lat * deg, lon * deg, az * deg, dist, &la, &lo, nullptr);
    *lon2 = lo / deg;
    *lat2 = la / deg;
}

}  // namespace hzn_test
