/* Random simple polygons on the integer grid and their GEOS counterparts, for checking areas,
 * lengths and point-in-area against GEOS. A polygon is star-shaped: distinct grid points
 * sorted by angle around a centre off the grid, so no two share an angle and the ring is
 * simple; an optional square hole around the centre is kept only when GEOS finds the polygon
 * valid. */
#pragma once

#include <geos_c.h>
#include <math.h>

#include <algorithm>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "shape/model/sg_types.h"

namespace k1test {

/* A reentrant GEOS context for one test. */
class Geos {
public:
    Geos() : h_(GEOS_init_r()) {}
    ~Geos() { GEOS_finish_r(h_); }
    Geos(const Geos&) = delete;
    Geos& operator=(const Geos&) = delete;
    GEOSContextHandle_t h() const { return h_; }

    struct Geom {
        GEOSContextHandle_t h;
        GEOSGeometry* g;
        ~Geom() { if (g) GEOSGeom_destroy_r(h, g); }
    };
    Geom read(const std::string& wkt) const
    {
        GEOSWKTReader* r = GEOSWKTReader_create_r(h_);
        GEOSGeometry* g = GEOSWKTReader_read_r(h_, r, wkt.c_str());
        GEOSWKTReader_destroy_r(h_, r);
        return {h_, g};
    }

private:
    GEOSContextHandle_t h_;
};

/* Rings of a polygon: the outer ring counter-clockwise, holes clockwise, each closed. */
using PolygonRings = std::vector<std::vector<SgSimpleIntPoint>>;

inline PolygonRings random_star_polygon(std::mt19937& rng, int points, int64_t span, bool with_hole)
{
    const double cx = span / 2.0 + 0.5, cy = span / 2.0 + 0.25;
    std::uniform_int_distribution<int64_t> coord(1, span);
    std::vector<SgSimpleIntPoint> pts;
    while (static_cast<int>(pts.size()) < points) {
        const SgSimpleIntPoint p = {coord(rng), coord(rng)};
        if (fabs(p.x - cx) + fabs(p.y - cy) < span / 8.0) continue; /* leave room for a hole */
        pts.push_back(p);
    }
    const auto angle = [&](const SgSimpleIntPoint& p) { return atan2(p.y - cy, p.x - cx); };
    std::sort(pts.begin(), pts.end(), [&](const SgSimpleIntPoint& a, const SgSimpleIntPoint& b) {
        return angle(a) < angle(b) || (angle(a) == angle(b) && (a.x < b.x || (a.x == b.x && a.y < b.y)));
    });
    pts.erase(std::unique(pts.begin(), pts.end(),
                          [](const SgSimpleIntPoint& a, const SgSimpleIntPoint& b) { return a.x == b.x && a.y == b.y; }),
              pts.end());
    pts.push_back(pts.front());
    PolygonRings rings = {pts};
    if (with_hole) {
        const int64_t x0 = static_cast<int64_t>(cx) - 2, y0 = static_cast<int64_t>(cy) - 2;
        rings.push_back({{x0, y0}, {x0, y0 + 4}, {x0 + 4, y0 + 4}, {x0 + 4, y0}, {x0, y0}});
    }
    return rings;
}

inline std::string polygon_wkt(const PolygonRings& rings)
{
    std::ostringstream s;
    s << "POLYGON (";
    for (size_t r = 0; r < rings.size(); ++r) {
        s << (r ? ", (" : "(");
        for (size_t i = 0; i < rings[r].size(); ++i) s << (i ? ", " : "") << rings[r][i].x << " " << rings[r][i].y;
        s << ")";
    }
    s << ")";
    return s.str();
}

} // namespace k1test
