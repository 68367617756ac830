// ST_Transform round trips from 4326 through projected systems and back, beside PROJ and
// GeographicLib at run time: seeded random points, lines and polygons (bands and caps up to the
// poles, shapes reaching or crossing a system's seam, star-shaped rings, shapes wider than 180
// degrees, each edge at most 10 degrees long) go into a system and back. What comes back holds
// the vertices the peer's inverse gives for the projected vertices, adds none but those on the
// antimeridian or a pole where it is cut and those on its edges where a line crossing itself is
// split, and bounds the area the peer's vertices bound; a point the forward way took comes back. Systems are rows of a table: world systems centred on 0 and
// away from it, and the polar and transverse Mercator systems.
#include <gtest/gtest.h>
#include <proj.h>
#include <sqlite3.h>

#include <GeographicLib/Geodesic.hpp>
#include <GeographicLib/PolygonArea.hpp>

#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "support/sqlite_fixture.h"

namespace {

using qtest::SqliteWithQuillet;

// The run. Change the seed or the count here, or for one run with the environment variables
// QUILLET_ROUND_TRIP_SEED and QUILLET_ROUND_TRIP_CASES (cases per system and kind of shape).
constexpr uint64_t kSeed = 97;
const long kCases = qtest_sanitized() ? 4 : 30;  // the sanitizer build runs some twenty times slower

long setting(const char* name, long fallback)
{
    const char* v = getenv(name);
    return v && *v ? strtol(v, nullptr, 10) : fallback;
}

struct Pt {
    double x, y;
};
// The parts of a geometry: each a point, a line or a ring; rings of one polygon follow its
// exterior ring, marked by hole.
struct Part {
    std::vector<Pt> pts;
    bool ring = false, hole = false;
};
struct Geometry {
    bool empty = true;
    std::vector<Part> parts;
};

// Reads little- or big-endian 2D WKB of points, lines, polygons and their collections.
class WkbReader {
public:
    WkbReader(const unsigned char* p, size_t n) : p_(p), end_(p + n) {}
    bool read(Geometry& g)
    {
        g = Geometry();
        if (!geometry(g)) return false;
        g.empty = true;
        for (const Part& part : g.parts)
            if (!part.pts.empty()) g.empty = false;
        return true;
    }

private:
    bool u32(bool le, uint32_t& v)
    {
        if (end_ - p_ < 4) return false;
        v = le ? p_[0] | p_[1] << 8 | p_[2] << 16 | static_cast<uint32_t>(p_[3]) << 24
               : p_[3] | p_[2] << 8 | p_[1] << 16 | static_cast<uint32_t>(p_[0]) << 24;
        p_ += 4;
        return true;
    }
    bool f64(bool le, double& v)
    {
        if (end_ - p_ < 8) return false;
        unsigned char b[8];
        for (int i = 0; i < 8; ++i) b[i] = le ? p_[i] : p_[7 - i];
        memcpy(&v, b, 8);
        p_ += 8;
        return true;
    }
    bool points(bool le, std::vector<Pt>& out)
    {
        uint32_t n;
        if (!u32(le, n)) return false;
        for (uint32_t i = 0; i < n; ++i) {
            Pt q;
            if (!f64(le, q.x) || !f64(le, q.y)) return false;
            out.push_back(q);
        }
        return true;
    }
    bool geometry(Geometry& g)
    {
        if (p_ >= end_) return false;
        const bool le = *p_++ == 1;
        uint32_t type;
        if (!u32(le, type)) return false;
        switch (type) {
        case 1: {
            Part part;
            Pt q;
            if (!f64(le, q.x) || !f64(le, q.y)) return false;
            if (!isnan(q.x)) part.pts.push_back(q);
            g.parts.push_back(part);
            return true;
        }
        case 2: {
            Part part;
            if (!points(le, part.pts)) return false;
            g.parts.push_back(part);
            return true;
        }
        case 3: {
            uint32_t rings;
            if (!u32(le, rings)) return false;
            for (uint32_t r = 0; r < rings; ++r) {
                Part part;
                part.ring = true;
                part.hole = r > 0;
                if (!points(le, part.pts)) return false;
                g.parts.push_back(part);
            }
            return true;
        }
        case 4:
        case 5:
        case 6:
        case 7: {
            uint32_t n;
            if (!u32(le, n)) return false;
            for (uint32_t i = 0; i < n; ++i)
                if (!geometry(g)) return false;
            return true;
        }
        default:
            return false;
        }
    }
    const unsigned char* p_;
    const unsigned char* end_;
};

std::string num(double v)
{
    char b[40];
    snprintf(b, sizeof b, "%.10f", v);
    return b;
}

std::string wkt_points(const std::vector<Pt>& pts)
{
    std::string s;
    for (const Pt& p : pts) s += (s.empty() ? "" : ", ") + num(p.x) + " " + num(p.y);
    return s;
}

// A shape of the generator: its text and a few words on what it is.
struct Shape {
    std::string wkt, what;
};

double wrap180(double lon) { return lon - 360 * floor((lon + 180) / 360); }

// Latitudes within three steps of the projected systems' 0.1 mm grid on the ground (in degrees)
// are one parallel: the unprojected vertices of an edge drawn along a parallel differ by the
// grid's rounding, and come back on one parallel.
constexpr double kOneParallel = 3e-4 / 6378137 * 180 / M_PI;

// The parallel-model area of a ring (square metres): GeographicLib's geodesic polygon, each edge
// whose ends lie on one parallel replaced by the arc of that parallel, the
// shorter way round; geodesic: every edge as the geodesic instead. The region is the one on the
// left of the ring, or on its right when clockwise.
double ring_area(const std::vector<Pt>& ring, bool geodesic, bool clockwise)
{
    const GeographicLib::Geodesic& g = GeographicLib::Geodesic::WGS84();
    GeographicLib::PolygonArea poly(g);
    const double a = g.EquatorialRadius(), f = g.Flattening(), e2 = f * (2 - f), e = sqrt(e2);
    const auto q = [&](double phi) {
        const double s = sin(phi * M_PI / 180);
        return (1 - e2) * (s / (1 - e2 * s * s) - log((1 - e * s) / (1 + e * s)) / (2 * e));
    };
    double correction = 0;  // as the geodesics' S12 sum, clockwise positive
    for (size_t i = 0; i + 1 < ring.size(); ++i) {
        poly.AddPoint(ring[i].y, ring[i].x);
        const Pt& p = ring[i];
        const Pt& r = ring[i + 1];
        if (geodesic || fabs(p.y - r.y) > kOneParallel || fabs(fabs(p.y) - 90) < 1e-9) continue;
        const double dlon = wrap180(r.x - p.x);
        double s12, dummy;
        g.Inverse(p.y, p.x, r.y, r.x, dummy, dummy, dummy, dummy, dummy, dummy, s12);
        correction += dlon * M_PI / 180 * a * a * q((p.y + r.y) / 2) / 2 - s12;
    }
    double perimeter, area;
    poly.Compute(clockwise, false, perimeter, area);
    const double whole = 2 * M_PI * a * a * q(90);
    const double total = fmod(area + (clockwise ? correction : -correction), whole);
    return total < 0 ? total + whole : total;
}

// The area of the whole ellipsoid, square metres.
double whole_earth()
{
    const GeographicLib::Geodesic& g = GeographicLib::Geodesic::WGS84();
    return g.EllipsoidArea();
}

// The signed area (counterclockwise positive, square metres) that a ring's longitudes and
// latitudes enclose, each edge taken as a straight line between them on the authalic sphere's
// equal-area cylinder, with the longitudes read continuously; NaN when they do not close (the
// ring goes round a pole). The cylinder's height is the sine of the authalic latitude: with the
// geodetic one a band about the equator holding a little less than half the ellipsoid would
// measure a little more than half, and the side chosen by it would be the other one.
double lonlat_area(const std::vector<Pt>& ring)
{
    const double r2 = whole_earth() / (4 * M_PI);
    const GeographicLib::Geodesic& g = GeographicLib::Geodesic::WGS84();
    const double f = g.Flattening(), e2 = f * (2 - f), e = sqrt(e2);
    const auto q = [&](double phi) {
        const double s = sin(phi * M_PI / 180);
        return (1 - e2) * (s / (1 - e2 * s * s) - log((1 - e * s) / (1 + e * s)) / (2 * e));
    };
    const double qp = q(90);
    double sum = 0, turn = 0;
    for (size_t i = 0; i + 1 < ring.size(); ++i) {
        const double dlon = wrap180(ring[i + 1].x - ring[i].x);
        turn += dlon;
        sum += dlon * M_PI / 180 * (q(ring[i].y) + q(ring[i + 1].y)) / qp / 2;
    }
    return fabs(turn) > 1 ? NAN : sum * r2;
}

// Whether a projected ring runs clockwise (its signed area in the plane negative).
bool clockwise(const std::vector<Pt>& ring)
{
    double twice = 0;
    for (size_t i = 0; i + 1 < ring.size(); ++i) twice += ring[i].x * ring[i + 1].y - ring[i + 1].x * ring[i].y;
    return twice < 0;
}

// One projected system of the run: its code, its central meridian, the window of longitude
// about it and of latitude its shapes are drawn in, and whether PROJ's inverse is the oracle
// (4087 keeps the ellipsoid's meridian arc as its northing, PROJ the sphere's: its inverse is
// GeographicLib's meridian distance).
struct System {
    int srid;
    double central, half_width, south, north;
    bool proj_inverse;
    const char* group;  // "world", "polar" or "utm"
};

const System kSystems[] = {
    {3857, 0, 180, -89, 89, true, "world"},
    {3395, 0, 180, -89, 89, true, "world"},
    {8857, 0, 180, -90, 90, true, "world"},
    {6933, 0, 180, -90, 90, true, "world"},
    {4087, 0, 180, -90, 90, false, "world"},
    {3832, 150, 180, -89, 89, true, "world"},
    {3413, -45, 180, 35, 90, true, "polar"},
    {3995, 0, 180, 35, 90, true, "polar"},
    {3575, 10, 180, 35, 90, true, "polar"},
    {3031, 0, 180, -90, -35, true, "polar"},
    {32631, 3, 6, -80, 84, true, "utm"},
    {32633, 15, 6, -80, 84, true, "utm"},
    {32760, 177, 6, -84, 80, true, "utm"},
};

// Whether a closed ring bounds an area and meets itself nowhere but at the ends of its edges.
bool simple_ring(const std::vector<Pt>& r)
{
    const size_t n = r.size() - 1;  // edges
    double twice = 0;
    for (size_t i = 0; i < n; ++i) twice += r[i].x * r[i + 1].y - r[i + 1].x * r[i].y;
    if (n < 3 || fabs(twice) < 1e-6) return false;
    const auto cross = [](Pt o, Pt a, Pt b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); };
    const auto within = [](Pt a, Pt b, Pt p) {
        return std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= p.y &&
               p.y <= std::max(a.y, b.y);
    };
    for (size_t i = 0; i < n; ++i) {
        if (r[i].x == r[i + 1].x && r[i].y == r[i + 1].y) return false;
        for (size_t j = i + 1; j < n; ++j) {
            const Pt a = r[i], b = r[i + 1], c = r[j], d = r[j + 1];
            const double d1 = cross(c, d, a), d2 = cross(c, d, b), d3 = cross(a, b, c), d4 = cross(a, b, d);
            const bool adjacent = j == i + 1 || (i == 0 && j == n - 1);
            if (adjacent) {
                // Neighbours share one end; they meet elsewhere only when they fold back.
                const Pt far = j == i + 1 ? d : c, near_end = j == i + 1 ? a : b;
                const Pt shared = j == i + 1 ? b : a;
                if (cross(shared, near_end, far) == 0 &&
                    (near_end.x - shared.x) * (far.x - shared.x) + (near_end.y - shared.y) * (far.y - shared.y) > 0)
                    return false;
                continue;
            }
            if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0))) return false;
            if ((d1 == 0 && within(c, d, a)) || (d2 == 0 && within(c, d, b)) || (d3 == 0 && within(a, b, c)) ||
                (d4 == 0 && within(a, b, d)))
                return false;
        }
    }
    return true;
}

// The random shapes of a system, each edge at most 10 degrees of longitude and latitude.
class Generator {
public:
    Generator(uint64_t seed, const System& sys) : rng_(seed), s_(sys) {}
    double u(double lo, double hi) { return lo + (hi - lo) * static_cast<double>(rng_() >> 11) * 0x1p-53; }
    int pick(int n) { return static_cast<int>(rng_() % static_cast<uint64_t>(n)); }

    // How far from the central meridian the window reaches at a latitude: for transverse
    // Mercator a zone's width on the map (its half width in longitude at the equator), to no
    // more than 14 degrees, where its series stays within a few millimetres of the exact
    // projection at every latitude; the given width elsewhere.
    double reach(double lat) const
    {
        if (strcmp(s_.group, "utm") != 0) return s_.half_width;
        return std::min(14.0, s_.half_width / cos(lat * M_PI / 180));
    }
    // A longitude of the system's window at a latitude, now and then on or beside its seam.
    double lon(double lat)
    {
        if (s_.half_width >= 180 && pick(5) == 0) return wrap180(s_.central + 180) + (pick(2) ? 1 : -1) * u(0, 1e-3);
        const double w = reach(lat);
        return wrap180(s_.central + u(-w, w));
    }
    double lat() { return u(s_.south, s_.north); }

    Shape point()
    {
        const double y = lat(), x = lon(y);
        return {"POINT (" + num(x) + " " + num(y) + ")", "point"};
    }
    // A line of random steps, or one wider than 180 degrees along a parallel.
    Shape line()
    {
        std::vector<Pt> pts;
        if (s_.half_width >= 180 && pick(3) == 0) {
            const double y = lat(), from = u(-180, -60), to = u(60, 180);
            for (double x = from; x < to; x += 10) pts.push_back({x, y});
            pts.push_back({to, y});
            return {"LINESTRING (" + wkt_points(pts) + ")", "wide line"};
        }
        // In a narrow window the line keeps to one side of the antimeridian (an edge between
        // its two sides would run the long way round).
        const double y0 = lat();
        const double x0 =
            s_.half_width < 180 ? std::clamp(s_.central + u(-reach(y0), reach(y0)), -180.0, 180.0) : lon(y0);
        pts.push_back({x0, y0});
        const int n = 2 + pick(6);
        for (int i = 1; i < n; ++i) {
            const Pt& p = pts.back();
            const double y = std::clamp(p.y + u(-10, 10), s_.south, s_.north);
            double x = p.x + u(-10, 10);
            if (s_.half_width < 180) x = std::clamp(x, s_.central - reach(y), s_.central + reach(y));
            x = std::clamp(x, -180.0, 180.0);
            pts.push_back({x, y});
        }
        return {"LINESTRING (" + wkt_points(pts) + ")", "line"};
    }
    // A box between two longitudes and latitudes, its edges cut into steps of at most 10
    // degrees: a band round the world, a cap to a pole, or a box (wider than 180 degrees at times).
    Shape box()
    {
        double west, east, south, north;
        const int kind = pick(3);
        const char* what = kind == 0 ? "band" : kind == 1 ? "cap" : "box";
        south = lat();
        north = lat();
        if (south > north) std::swap(south, north);
        if (north - south < 0.5) north = std::min(s_.north, south + 0.5), south = north - 0.5;
        if (s_.half_width < 180) {
            west = s_.central - u(0, s_.half_width);
            east = s_.central + u(0, s_.half_width);
            if (east - west < 0.5) east = west + 0.5;
        } else if (kind == 2) {
            west = u(-180, 170);
            east = pick(3) == 0 ? 180 : u(west + 0.5, 180);
        } else {
            west = -180;
            east = 180;
        }
        if (kind == 1) {
            if (s_.north >= 90 && (s_.south > -90 ? true : pick(2) == 0)) north = 90;
            else south = -90;
        }
        std::vector<Pt> pts;
        const auto run = [&](Pt a, Pt b) {
            const int steps = std::max(1, static_cast<int>(ceil(std::max(fabs(b.x - a.x), fabs(b.y - a.y)) / 10)));
            for (int i = 0; i < steps; ++i)
                pts.push_back({a.x + (b.x - a.x) * i / steps, a.y + (b.y - a.y) * i / steps});
        };
        run({west, south}, {east, south});
        run({east, south}, {east, north});
        run({east, north}, {west, north});
        run({west, north}, {west, south});
        pts.push_back(pts.front());
        return {"POLYGON ((" + wkt_points(pts) + "))", what};
    }
    // A star-shaped ring about a centre, its vertices at sorted angles, each edge cut into
    // steps of at most 10 degrees; about the system's pole at times.
    Shape star()
    {
        // Clamped to the world's edges a star may fold onto itself or lose its area: drawn
        // again until its corners make a simple ring.
        std::vector<Pt> corner;
        do {
            corner.clear();
            const int n = 3 + pick(8);
            std::vector<double> angle(static_cast<size_t>(n));
            for (double& a : angle) a = u(0, 2 * M_PI);
            std::sort(angle.begin(), angle.end());
            // Within the window's latitudes, and in a narrow window within its width at the
            // latitude nearest the equator that the star reaches.
            double radius = std::min(u(2, s_.half_width >= 180 ? 40 : 15), (s_.north - s_.south) / 2 - 0.5);
            const double cy = std::clamp(lat(), s_.south + radius, s_.north - radius);
            double cx = lon(cy);
            if (s_.half_width < 180) {
                const double nearest =
                    cy - radius <= 0 && 0 <= cy + radius ? 0 : std::min(fabs(cy - radius), fabs(cy + radius));
                const double w = reach(nearest);
                radius = std::min(radius, w / 2);
                cx = s_.central + u(-(w - radius), w - radius);
            }
            for (double a : angle) {
                const double r = radius * u(0.3, 1);
                corner.push_back(
                    {std::clamp(cx + r * cos(a), -180.0, 180.0), std::clamp(cy + r * sin(a), -90.0, 90.0)});
            }
            corner.push_back(corner.front());
        } while (!simple_ring(corner));
        std::vector<Pt> pts;
        for (size_t i = 0; i + 1 < corner.size(); ++i) {
            const Pt a = corner[i], b = corner[i + 1];
            const int steps = std::max(1, static_cast<int>(ceil(std::max(fabs(b.x - a.x), fabs(b.y - a.y)) / 10)));
            for (int k = 0; k < steps; ++k)
                pts.push_back({a.x + (b.x - a.x) * k / steps, a.y + (b.y - a.y) * k / steps});
        }
        pts.push_back(pts.front());
        return {"POLYGON ((" + wkt_points(pts) + "))", "star"};
    }

private:
    std::mt19937_64 rng_;
    const System& s_;
};

// The SQL side: the forward and the way back as WKB, with the area of what comes back.
class Runner {
public:
    explicit Runner(sqlite3* db) : db_(db)
    {
        prepare(&forward_, "SELECT ST_AsBinary(ST_Transform(ST_GeomFromText(?1, 4326), ?2))");
        prepare(&back_, "SELECT ST_AsBinary(r), CASE WHEN ST_Dimension(r) = 2 THEN ST_Area(r, 'meter') END FROM "
                        "(SELECT ST_Transform(ST_GeomFromWKB(?1, ?2), 4326) AS r)");
    }
    ~Runner()
    {
        sqlite3_finalize(forward_);
        sqlite3_finalize(back_);
    }
    // The shape in the system as WKB, or the error.
    bool forward(const std::string& wkt, int srid, std::string& wkb, std::string& error)
    {
        sqlite3_reset(forward_);
        sqlite3_bind_text(forward_, 1, wkt.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(forward_, 2, srid);
        return step(forward_, wkb, nullptr, error);
    }
    bool back(const std::string& wkb, int srid, std::string& out, double* area, std::string& error)
    {
        sqlite3_reset(back_);
        sqlite3_bind_blob(back_, 1, wkb.data(), static_cast<int>(wkb.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(back_, 2, srid);
        return step(back_, out, area, error);
    }

private:
    void prepare(sqlite3_stmt** s, const char* sql)
    {
        if (sqlite3_prepare_v2(db_, sql, -1, s, nullptr) != SQLITE_OK) ADD_FAILURE() << sqlite3_errmsg(db_);
    }
    bool step(sqlite3_stmt* s, std::string& wkb, double* area, std::string& error)
    {
        if (sqlite3_step(s) != SQLITE_ROW) {
            error = sqlite3_errmsg(db_);
            return false;
        }
        const void* p = sqlite3_column_blob(s, 0);
        wkb.assign(static_cast<const char*>(p), p ? static_cast<size_t>(sqlite3_column_bytes(s, 0)) : 0);
        if (area) *area = sqlite3_column_double(s, 1);
        return true;
    }
    sqlite3* db_;
    sqlite3_stmt* forward_ = nullptr;
    sqlite3_stmt* back_ = nullptr;
};

bool read_wkb(const std::string& wkb, Geometry& g)
{
    return WkbReader(reinterpret_cast<const unsigned char*>(wkb.data()), wkb.size()).read(g);
}

// The oracle's inverse of projected points: PROJ's, or for 4087 the meridian distance inverted by
// GeographicLib (the longitude is the easting over the equatorial radius).
class Oracle {
public:
    Oracle() : ctx_(proj_context_create()) {}
    ~Oracle()
    {
        for (auto& [srid, p] : pj_) proj_destroy(p);
        proj_context_destroy(ctx_);
    }
    Oracle(const Oracle&) = delete;
    Oracle& operator=(const Oracle&) = delete;
    Pt inverse(const System& s, Pt p)
    {
        if (!s.proj_inverse) {
            const GeographicLib::Geodesic& g = GeographicLib::Geodesic::WGS84();
            double lat, lon;
            g.Direct(0, 0, 0, p.y, lat, lon);
            return {wrap180(p.x / g.EquatorialRadius() * 180 / M_PI), lat};
        }
        const PJ_COORD c = proj_trans(of(s.srid), PJ_INV, proj_coord(p.x, p.y, 0, 0));
        if (isfinite(c.xy.y)) return {c.xy.x, c.xy.y};
        // PROJ's inverse has no latitude for a northing a rounding of the grid beyond a pole's
        // (the cylindrical equal-area maps' pole line, 7342230.136499 in 6933, is written
        // 7342230.1365): it is the pole where PROJ projects the pole within a millimetre of it.
        const double lon = isfinite(c.xy.x)
                               ? c.xy.x
                               : proj_trans(of(s.srid), PJ_INV, proj_coord(p.x, p.y - copysign(1e-3, p.y), 0, 0)).xy.x;
        for (double pole : {90.0, -90.0}) {
            const Pt f = forward(s.srid, {lon, pole});
            if (fabs(f.x - p.x) <= 1e-3 && fabs(f.y - p.y) <= 1e-3) return {lon, pole};
        }
        return {c.xy.x, c.xy.y};
    }
    Pt forward(int srid, Pt p)
    {
        const PJ_COORD c = proj_trans(of(srid), PJ_FWD, proj_coord(p.x, p.y, 0, 0));
        return {c.xy.x, c.xy.y};
    }

private:
    PJ* of(int srid)
    {
        PJ*& p = pj_[srid];
        if (!p) {
            PJ* raw = proj_create_crs_to_crs(ctx_, "EPSG:4326", ("EPSG:" + std::to_string(srid)).c_str(), nullptr);
            p = proj_normalize_for_visualization(ctx_, raw);
            proj_destroy(raw);
        }
        return p;
    }
    PJ_CONTEXT* ctx_;
    std::map<int, PJ*> pj_;
};

// Two longitude/latitude points alike within tol degrees of arc on the ground: tol of
// latitude, and of longitude as long on the parallel (the longitude a turn either way, and any
// longitude at a pole).
bool same_place(Pt a, Pt b, double tol)
{
    if (fabs(a.y - b.y) > tol) return false;
    if (fabs(fabs(a.y) - 90) <= tol) return true;
    const double along = tol * 1.000001 / std::max(cos(std::max(fabs(a.y), fabs(b.y)) * M_PI / 180), 1e-12);
    return fabs(wrap180(a.x - b.x)) <= along || fabs(fabs(wrap180(a.x - b.x)) - 360) <= along;
}

// What a round trip came back as, against the oracle: empty when right.
std::string judge(const System& sys, Oracle& oracle, const Geometry& projected, const Geometry& back,
                  double back_area)
{
    constexpr double kTol = 1e-7;  // degrees, some 1 cm
    if (projected.empty) return back.empty ? "" : "came back from an empty shape";
    if (back.empty) return "came back empty";
    std::vector<Pt> want;
    std::vector<std::pair<Part, bool>> rings;  // with whether clockwise in the plane
    for (const Part& part : projected.parts) {
        Part r = part;
        for (Pt& p : r.pts) p = oracle.inverse(sys, p);
        for (const Pt& p : r.pts) want.push_back(p);
        if (part.ring) rings.push_back({r, clockwise(part.pts)});
    }
    std::vector<Pt> got, got_projected;
    for (const Part& part : back.parts) got.insert(got.end(), part.pts.begin(), part.pts.end());
    // PROJ's inverse loses digits where its forward keeps them (Equal Earth's at a pole): a
    // vertex that PROJ projects within a millimetre of the projected one matches as well.
    if (sys.proj_inverse)
        for (const Pt& g : got) got_projected.push_back(oracle.forward(sys.srid, g));
    // Vertices on the system's own seam are where the way out cut the shape: the parts either
    // side may join again on the way back, and those vertices go.
    const auto on_seam = [&](Pt p) { return fabs(fabs(wrap180(p.x - sys.central)) - 180) <= kTol; };
    size_t k = 0;
    for (const Part& part : projected.parts) {
        for (const Pt& t : part.pts) {
            const Pt w = want[k++];
            // Nor need vertices on the world's edge stay where the cut there runs along them.
            if (on_seam(w) || fabs(fabs(w.x) - 180) <= kTol) continue;
            if (std::any_of(got.begin(), got.end(), [&](Pt g) { return same_place(g, w, kTol); })) continue;
            if (std::any_of(got_projected.begin(), got_projected.end(),
                            [&](Pt g) { return fabs(g.x - t.x) <= 1e-3 && fabs(g.y - t.y) <= 1e-3; }))
                continue;
            return "misses the oracle's vertex " + num(w.x) + " " + num(w.y);
        }
    }
    // A vertex added on an edge of the oracle's (on the flat map), as where a line is noded
    // where it crosses itself.
    const auto on_edge = [&](Pt g) {
        size_t at = 0;
        for (const Part& part : projected.parts) {
            for (size_t i = at; i + 1 < at + part.pts.size(); ++i) {
                // The edge the shorter way round, as the way back draws it across the antimeridian.
                const Pt a = want[i], b = want[i + 1];
                const double dx = wrap180(b.x - a.x), dy = b.y - a.y, len2 = dx * dx + dy * dy;
                if (len2 == 0) continue;
                const double gx = a.x + wrap180(g.x - a.x);
                const double t = std::clamp(((gx - a.x) * dx + (g.y - a.y) * dy) / len2, 0.0, 1.0);
                if (hypot(a.x + t * dx - gx, a.y + t * dy - g.y) <= kTol) return true;
            }
            at += part.pts.size();
        }
        return false;
    };
    for (const Pt& g : got) {
        const bool cut = fabs(fabs(g.x) - 180) <= kTol || fabs(fabs(g.y) - 90) <= kTol || on_seam(g);
        if (!cut && !std::any_of(want.begin(), want.end(), [&](Pt w) { return same_place(g, w, kTol); }) &&
            !on_edge(g))
            return "holds a vertex the oracle has not: " + num(g.x) + " " + num(g.y);
    }
    if (rings.empty()) return "";
    // The area between the parallel and the geodesic models of the oracle's rings (an edge
    // along a parallel is taken as the parallel where its ends' latitudes are equal).
    double lo = 0, hi = 0;
    for (auto [r, cw] : rings) {
        // Each ring's part of the sphere is what it encloses in the plane; but a thin ring's
        // geodesics may run round it the other way than its chords do in the plane, and its
        // part is then the side whose areas (by both models) lie nearer the area its
        // longitudes and latitudes enclose (where they close, as about no pole). Both models
        // count: a box of nearly half the ellipsoid whose geodesics bulge out past its
        // parallels has a rest whose geodesic area lies nearer than its own.
        const double ll = fabs(lonlat_area(r.pts));
        const auto apart = [&](bool side) {
            const double par = ring_area(r.pts, false, side), geo = ring_area(r.pts, true, side);
            return std::max({0.0, std::min(par, geo) - ll, ll - std::max(par, geo)});
        };
        if (!isnan(ll) && apart(!cw) < apart(cw)) cw = !cw;
        const double a = ring_area(r.pts, false, cw), b = ring_area(r.pts, true, cw);
        lo += (r.hole ? -1 : 1) * (r.hole ? std::max(a, b) : std::min(a, b));
        hi += (r.hole ? -1 : 1) * (r.hole ? std::min(a, b) : std::max(a, b));
    }
    const double slack = 1e-6 * hi + 1;
    if (back_area < lo - slack || back_area > hi + slack)
        return "area " + num(back_area) + " m2 where the oracle's vertices bound " + num(lo) + " to " + num(hi);
    return "";
}

// Failure classes excused, each with its reason: a failure that one covers passes (counted and
// reported). Remove an entry once its class is mended: the test then holds the mended behaviour.
struct Excuse {
    const char* reason;
    bool (*covers)(const System& s, const Shape& shape, const std::string& verdict);
};
const Excuse kExcused[] = {
    {nullptr, nullptr},  // none left; an entry names a class of failure still open
};

class TransformRoundTrip : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(conn_.loaded()) << conn_.load_error();
        ASSERT_EQ(conn_.query("SELECT CreateOGCTables()"), "3");
    }
    std::string q(const std::string& sql) { return conn_.query(sql); }
    SqliteWithQuillet conn_;
    Oracle oracle_;
};

// Seeded random shapes through every enabled system and back.
TEST_F(TransformRoundTrip, RandomShapesComeBackAsThemselves)
{
    const uint64_t seed = static_cast<uint64_t>(setting("QUILLET_ROUND_TRIP_SEED", static_cast<long>(kSeed)));
    const long cases = setting("QUILLET_ROUND_TRIP_CASES", kCases);
    Runner run(conn_.db());
    std::map<std::string, int> excused;
    for (const System& sys : kSystems) {
        Generator gen(seed * 1000003 + static_cast<uint64_t>(sys.srid), sys);
        int failures = 0;
        for (long i = 0; i < cases && failures < 5; ++i) {
            for (int kind = 0; kind < 4; ++kind) {
                const Shape s = kind == 0 ? gen.point() : kind == 1 ? gen.line() : kind == 2 ? gen.box() : gen.star();
                std::string t, r, error;
                double area = 0;
                const std::string what = std::to_string(sys.srid) + " " + s.what;
                if (!run.forward(s.wkt, sys.srid, t, error)) {
                    ADD_FAILURE() << what << ": forward failed: " << error << "\n  " << s.wkt;
                    ++failures;
                    continue;
                }
                Geometry projected, back;
                ASSERT_TRUE(read_wkb(t, projected)) << what;
                std::string verdict;
                if (!run.back(t, sys.srid, r, &area, error)) {
                    verdict = "back failed: " + error;
                } else {
                    ASSERT_TRUE(read_wkb(r, back)) << what;
                    verdict = judge(sys, oracle_, projected, back, area);
                }
                const auto excuse = std::find_if(std::begin(kExcused), std::end(kExcused),
                                                 [&](const Excuse& e) { return e.covers && e.covers(sys, s, verdict); });
                if (!verdict.empty() && excuse != std::end(kExcused)) {
                    ++excused[excuse->reason];
                } else if (!verdict.empty()) {
                    ADD_FAILURE() << what << ": " << verdict << "\n  " << s.wkt;
                    ++failures;
                }
            }
        }
    }
    for (const auto& [reason, count] : excused) printf("excused %d: %s\n", count, reason.c_str());
}

// The area between two parallels over a span of longitude on WGS 84, square metres.
double band_area(double span, double south, double north)
{
    const double a = 6378137, f = 1 / 298.257223563, e2 = f * (2 - f), e = sqrt(e2);
    const auto q = [&](double phi) {
        const double s = sin(phi * M_PI / 180);
        return (1 - e2) * (s / (1 - e2 * s * s) - log((1 - e * s) / (1 + e * s)) / (2 * e));
    };
    return span * M_PI / 180 * a * a * (q(north) - q(south)) / 2;
}

// A box's ring from west to east and south to north with a vertex every step degrees.
std::string box_ring(double west, double east, double south, double north, double step)
{
    std::vector<Pt> pts;
    for (double x = west; x < east; x += step) pts.push_back({x, south});
    for (double y = south; y < north; y += step) pts.push_back({east, y});
    for (double x = east; x > west; x -= step) pts.push_back({x, north});
    for (double y = north; y > south; y -= step) pts.push_back({west, y});
    pts.push_back(pts.front());
    return "POLYGON ((" + wkt_points(pts) + "))";
}

// Shapes that met a horizon or a seam and came back as another region, each with what it must
// come back as: lines across the seam of a map centred on 150 degrees east (3832) run the way
// they run on the map and are cut at 180; caps and bands come back with their area through the
// world systems; shapes drawn to the curved edge of Equal Earth or the top of 3857 come back
// with PROJ's vertices.
TEST_F(TransformRoundTrip, ShapesAtTheSeamComeBackAsTheRegionTheyBound)
{
    struct Case {
        std::string shape;    // SQL of the shape to bring to 4326
        int parts;            // of the result
        std::vector<Pt> projected;  // vertices of the shape as written in its system, for PROJ's inverse
        std::vector<Pt> given;      // vertices the result holds besides PROJ's
        double area;          // of the result, square metres (0: not measured)
        // Points the result runs through or contains on the map, and one it must miss (its
        // complement's); the measures take each edge the shorter way, so an edge longer than
        // 180 degrees is checked on the map.
        std::vector<Pt> on;
        Pt off;
    };
    const auto inverse = [&](int srid, Pt p) { return oracle_.inverse(System{srid, 0, 180, -90, 90, true, ""}, p); };
    std::vector<Case> cases = {
        // 359.3 degrees from 29.663 W east through 150 E and 180 to 30.337 W.
        {"ST_GeomFromText('LINESTRING (-20000000 0, 20000000 0)', 3832)", 2, {{-20000000, 0}, {20000000, 0}},
         {{180, 0}, {-180, 0}}, 0, {{150, 0}, {0, 0}}, {-30, 0}},
        // Cut at 180, not drawn back through 0.
        {"ST_GeomFromText('LINESTRING (-10000000 0, 10000000 0)', 3832)", 2, {{-10000000, 0}, {10000000, 0}},
         {{180, 0}, {-180, 0}}, 0, {{150, 0}, {-150, 0}}, {0, 0}},
        // The band between them, not the 0.67-degree gap.
        {"ST_GeomFromText('POLYGON ((-20000000 0, 20000000 0, 20000000 1111475, -20000000 1111475, -20000000 0))', "
         "3832)",
         2, {{-20000000, 0}, {20000000, 0}, {20000000, 1111475}, {-20000000, 1111475}}, {}, 0,
         {{150, 5}, {0, 5}, {-150, 5}}, {-30, 5}},
        // The 3857 polygon reaching 89 N; its edge from 61 N (west) to 89 N (east) passes 0 at 84.56 N.
        {"ST_GeomFromText('POLYGON ((20037508.3428 30240971.9584, 3673543.1962 30240971.9584, -19926188.852 "
         "30240971.9584, -20037508.3428 8625823.2002, 20037508.3428 30240971.9584))', 3857)",
         1, {{20037508.3428, 30240971.9584}, {3673543.1962, 30240971.9584}, {-19926188.852, 30240971.9584},
             {-20037508.3428, 8625823.2002}}, {}, 0, {{0, 86}}, {0, 83}},
        // The 4326 box 170..180 x -10..10 that ST_Transform sent to 8857.
        {"ST_GeomFromText('POLYGON ((16168670.1217 -1281605.5101, 17119768.3642 -1281605.5101, 17243959.0622 0, "
         "17119768.3642 1281605.5101, 16168670.1217 1281605.5101, 16168670.1217 -1281605.5101))', 8857)",
         1, {{16168670.1217, -1281605.5101}, {17119768.3642, -1281605.5101}, {17243959.0622, 0},
             {17119768.3642, 1281605.5101}, {16168670.1217, 1281605.5101}}, {}, band_area(10, -10, 10),
         {{175, 0}}, {0, 0}},
    };
    // Caps and bands written with a vertex every 10 degrees, there and back.
    for (int srid : {3857, 3395, 8857, 6933, 4087, 3832}) {
        const std::string to = std::to_string(srid);
        const auto there_and_back = [&](const std::string& ring) {
            return "ST_Transform(ST_Transform(ST_GeomFromText('" + ring + "', 4326), " + to + "), 4326)";
        };
        cases.push_back({there_and_back(box_ring(-180, 180, 60, 89, 10)), 1, {}, {}, band_area(360, 60, 89),
                         {{0, 70}, {179.5, 70}}, {0, 50}});
        cases.push_back({there_and_back(box_ring(-180, 180, -89, -60, 10)), 1, {}, {}, band_area(360, -89, -60),
                         {{0, -70}, {-179.5, -70}}, {0, -50}});
        cases.push_back({there_and_back(box_ring(-180, 180, 0, 10, 10)), 1, {}, {}, band_area(360, 0, 10),
                         {{0, 5}, {179.5, 5}}, {0, 20}});
        // Across the equator, a little less than half the ellipsoid (a little more by geodetic
        // latitudes on the sphere): the band, not the rest.
        cases.push_back({there_and_back(box_ring(-180, 180, -28.3471984955, 31.6833746162, 10)), 1, {}, {},
                         band_area(360, -28.3471984955, 31.6833746162), {{0, 0}, {179.5, 30}}, {0, 40}});
    }
    for (const Case& c : cases) {
        const std::string g = c.shape.rfind("ST_Transform", 0) == 0 ? c.shape : "ST_Transform(" + c.shape + ", 4326)";
        SCOPED_TRACE(g);
        const std::string hex = q("SELECT hex(ST_AsBinary(" + g + ")), CASE WHEN ST_GeometryType(" + g +
                                  ") LIKE 'ST_MULTI%' THEN ST_NumGeometries(" + g + ") ELSE 1 END");
        ASSERT_EQ(hex.rfind("ERROR", 0), std::string::npos) << hex;
        std::string wkb;
        for (size_t i = 0; i + 1 < hex.find('|'); i += 2) wkb += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
        Geometry got;
        ASSERT_TRUE(read_wkb(wkb, got));
        EXPECT_EQ(std::stoi(hex.substr(hex.find('|') + 1)), c.parts);
        std::vector<Pt> want = c.given;
        const int srid = std::stoi(c.shape.substr(c.shape.rfind(", ") + 2));
        for (const Pt& p : c.projected) want.push_back(inverse(srid, p));
        for (const Pt& w : want) {
            bool found = false;
            for (const Part& part : got.parts)
                for (const Pt& p : part.pts) found = found || same_place(p, w, 1e-7);
            EXPECT_TRUE(found) << "no vertex at " << num(w.x) << " " << num(w.y);
        }
        if (c.area > 0) {
            EXPECT_NEAR(std::stod(q("SELECT ST_Area(" + g + ", 'meter')")), c.area, c.area * 1e-6);
        }
        const auto meets = [&](Pt p) {
            return q("SELECT ST_Intersects(" + g + ", ST_Point(" + num(p.x) + ", " + num(p.y) + ", 4326))");
        };
        for (const Pt& p : c.on) EXPECT_EQ(meets(p), "1") << num(p.x) << " " << num(p.y);
        if (!isnan(c.off.x)) {
            EXPECT_EQ(meets(c.off), "0") << num(c.off.x) << " " << num(c.off.y);
        }
    }
}

// Points the forward projection put by a world map's edge, between the outline's chords and a
// curved edge, or a hair inside the seam where the outline is drawn, come back to where they
// were: seeded points within a hair to a tenth of a degree of the seam, through maps whose edge
// is curved or straight, centred on 0 and off it; a point written a rounding beyond the edge of
// a map whose inverse has no value there (Hammer's ellipse) reads as on it.
TEST_F(TransformRoundTrip, PointsByAMapEdgeComeBack)
{
    const char* gcs = "GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\",SPHEROID[\"WGS_1984\",6378137.0,298.257223563]],"
                      "PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]]";
    struct Map {
        const char* projection;
        double central;
        const char* extra;
    };
    const Map maps[] = {{"Equal_Earth", 0, ""},    {"Equal_Earth", 150, ""}, {"Robinson", 0, ""},
                        {"Mollweide", 0, ""},      {"Mollweide", -100, ""},  {"Eckert_IV", 0, ""},
                        {"Eckert_VI", 0, ""},      {"Natural_Earth", 0, ""}, {"Natural_Earth_II", 0, ""},
                        {"Eckert_II", 0, ""},      {"Wagner_IV", 0, ""},
                        {"Hammer_Aitoff", 0, ""},  {"Hammer_Aitoff", 120, ""}, {"Eckert_I", 0, ""},
                        {"Wagner_VII", 0, ""},     {"Wagner_VII", -60, ""},
                        {"Winkel_Tripel", 0, ",PARAMETER[\"Standard_Parallel_1\",50.467]"}};
    std::mt19937_64 rng(kSeed);
    std::uniform_real_distribution<double> lat(-89.9, 89.9), gap(-7, -1), side(0, 1);
    int id = 0;
    for (const Map& m : maps) {
        const std::string srtext = std::string("PROJCS[\"edge\",") + gcs + ",PROJECTION[\"" + m.projection +
                                   "\"],PARAMETER[\"False_Easting\",0.0],PARAMETER[\"False_Northing\",0.0],"
                                   "PARAMETER[\"Central_Meridian\"," + num(m.central) + "]" + m.extra +
                                   ",UNIT[\"Meter\",1.0]]";
        ASSERT_EQ(q("INSERT INTO st_spatial_reference_systems (auth_name, auth_srid, srtext, falsex, falsey, xyunits) "
                    "VALUES ('edge', " + std::to_string(++id) + ", '" + srtext + "', -40000000, -40000000, 10000)"),
                  "");
        const std::string srid =
            q("SELECT srid FROM st_spatial_reference_systems WHERE auth_name = 'edge' AND auth_srid = " +
              std::to_string(id));
        for (int i = 0; i < 25; ++i) {
            const double d = pow(10.0, gap(rng)), phi = lat(rng);
            const double lon = (side(rng) < 0.5 ? 1 : -1) * (180 - d) + m.central;
            const double lambda = lon > 180 ? lon - 360 : lon < -180 ? lon + 360 : lon;
            // There as the projected point's text reads back, back, and forward once more.
            const std::string there = "ST_GeomFromText(ST_AsText(ST_Transform(ST_Point(" + num(lambda) + ", " +
                                      num(phi) + ", 4326), " + srid + ")), " + srid + ")";
            const std::string row =
                q("SELECT ST_X(t), ST_Y(t), ST_X(b), ST_Y(b), ST_X(ST_Transform(b, " + srid + ")), ST_Y(ST_Transform(b, " +
                  srid + ")) FROM (SELECT t, ST_Transform(t, 4326) AS b FROM (SELECT " + there + " AS t))");
            SCOPED_TRACE(std::string(m.projection) + " " + num(m.central) + ": " + num(lambda) + " " + num(phi) +
                         " -> " + row);
            double x, y, bx, by, ax, ay;
            ASSERT_EQ(sscanf(row.c_str(), "%lf|%lf|%lf|%lf|%lf|%lf", &x, &y, &bx, &by, &ax, &ay), 6);
            // On the side it was; and on the projected point once more forward (the inverse by the
            // edge is poorly conditioned in longitude, so the place is checked on the map).
            EXPECT_NEAR(bx, lambda, 1e-5);
            EXPECT_NEAR(by, phi, 1e-5);
            EXPECT_LT(hypot(ax - x, ay - y), 1e-3);
        }
    }
}

// Shapes of the seeded runs that came back as another thing, each there and back through its
// system: the same kind, with its area or length; and, read back from the projected shape as
// written, the vertices and area the oracle gives. A box near the pole through a polar map (its
// edges along parallels came back partly as geodesics as rounding fell), a ring begun on a
// polar map's seam (came back as a point), lines through a polar map's pole (went out of
// range), a line touching 180 degrees in a zone by the antimeridian (a line and a point), and
// a cap to the pole through that zone (the edges to the pole slanted through the cut). Last,
// shapes the oracle misjudged: lines that cross themselves on longitude/latitude but not on
// the map, so that the way back splits them where they cross (one with vertices on the pole
// line of an equal-area cylinder, which PROJ's inverse leaves without a latitude, one across
// the antimeridian), and a box of nearly half the ellipsoid whose geodesics bulge out past its
// parallels.
TEST_F(TransformRoundTrip, SeededFindingsComeBackAsThemselves)
{
    const struct {
        int srid;
        std::string wkt;
        const char* type;  // of what comes back
    } cases[] = {
        {3575, box_ring(-66.10219497, 43.1347296994, 80.6047198345, 85.1412724012, 9.93063), "ST_POLYGON"},
        {3995, "POLYGON ((-180 86.9306033353, -179.7783830679 81.7696365379, -179.5567661357 76.6086697404, "
               "-176.3362948257 79.6093721287, -176.4470540535 81.1044018200, -176.1605886777 81.5501940996, "
               "-176.2093076632 81.8101686679, -172.7686820622 80.0615365414, -173.7147767557 82.6023729966, "
               "-180 86.9306033353))",
         "ST_POLYGON"},
        {3995, "LINESTRING (-179.9994949349 78.4377948668, -179.7289255466 77.0955323074, -180 83.9192429144, "
               "-180 90, -176.3401011912 90, -170.0464588409 81.4382116940)",
         "ST_LINESTRING"},
        {3575, "LINESTRING (-170.0001640832 83.5835550834, -170.4358313608 90, -168.3923407459 83.3054834863, "
               "-172.7957447626 90, -176.2201331943 89.3028889809, -172.3999897501 80.1279498422)",
         "ST_LINESTRING"},
        {32760, "LINESTRING (174.9346117788 57.1374550465, 180 62.1384151051, 177.8310505049 60.5551614293)",
         "ST_LINESTRING"},
        // Written past 180 degrees, as the zone's window reaches: it comes back cut there.
        {32760, box_ring(174.2115563389, 180.9401427532, -90, 73.3278334212, 10), "ST_MULTIPOLYGON"},
        {6933, "LINESTRING (-52.1092496462 86.1557570034, -59.8473039175 86.9732858258, -59.0880617979 90, "
               "-60.9053327872 90, -66.5052125910 90, -57.0691214449 85.8680160347)",
         "ST_LINESTRING"},
        {3031, "LINESTRING (-180.0004559511 -71.1939869205, -176.8161992259 -78.7754632265, -180 -81.8632630112, "
               "-170.2129808707 -72.2189180558, -179.3372301790 -66.7693173310)",
         "ST_MULTILINESTRING"},
        {3857, box_ring(-59.4599301002, 127.3133332429, -87.3724837709, 68.2627544370, 9.8302), "ST_POLYGON"},
    };
    Runner run(conn_.db());
    for (const auto& c : cases) {
        const std::string g = "ST_GeomFromText('" + c.wkt + "', 4326)";
        const std::string back = "ST_Transform(ST_Transform(" + g + ", " + std::to_string(c.srid) + "), 4326)";
        SCOPED_TRACE(std::to_string(c.srid) + " " + c.wkt);
        const bool area = c.wkt.rfind("POLYGON", 0) == 0;
        const std::string measure = area ? "ST_Area" : "ST_Length";
        const std::string row = q("SELECT ST_GeometryType(" + back + "), " + measure + "(" + g + ", 'meter'), " +
                                  measure + "(" + back + ", 'meter')");
        char type[64];
        double want, got;
        if (sscanf(row.c_str(), "%63[^|]|%lf|%lf", type, &want, &got) != 3) {
            ADD_FAILURE() << row;
            continue;
        }
        EXPECT_STREQ(type, c.type);
        EXPECT_NEAR(got, want, want * 1e-7) << row;
        const System& sys = *std::find_if(std::begin(kSystems), std::end(kSystems),
                                          [&](const System& k) { return k.srid == c.srid; });
        std::string t, r, error;
        double back_area = 0;
        Geometry projected, written_back;
        ASSERT_TRUE(run.forward(c.wkt, c.srid, t, error)) << error;
        ASSERT_TRUE(run.back(t, c.srid, r, &back_area, error)) << error;
        ASSERT_TRUE(read_wkb(t, projected) && read_wkb(r, written_back));
        EXPECT_EQ(judge(sys, oracle_, projected, written_back, back_area), "");
    }
}

// A projected shape wholly outside its system's horizon comes back empty, as a geographic one
// outside a target projection's does; one the forward way took comes back.
TEST_F(TransformRoundTrip, ProjectedShapesBeyondTheirHorizonComeBackEmpty)
{
    const struct {
        const char* sql;
        const char* want;
    } cases[] = {
        {"ST_Transform(ST_GeomFromText('POINT (0 19000000)', 32631), 4326)", "POINT EMPTY"},
        {"ST_Transform(ST_GeomFromText('POINT (0 19000000)', 32631), 3857)", "POINT EMPTY"},
        {"ST_Transform(ST_GeomFromText('LINESTRING (0 19000000, 10 19000010)', 32631), 4326)", "LINESTRING EMPTY"},
        {"ST_Transform(ST_GeomFromText('POLYGON ((0 19000000, 10 19000000, 10 19000010, 0 19000000))', 32631), 4326)",
         "POLYGON EMPTY"},
        {"ST_Transform(ST_GeomFromText('POINT (0 9200000)', 32631), 4326)", "POINT ( -29.164200861 81.573770248)"},
        {"ST_Transform(ST_Transform(ST_Point(-179.9999972, 18.38, 4326), 8857), 4326)", "POINT ( -179.9999972 18.38)"},
        {"ST_Transform(ST_Transform(ST_Point(179.9999972, -18.38, 4326), 8857), 4326)", "POINT ( 179.9999972 -18.38)"},
    };
    for (const auto& c : cases) EXPECT_EQ(q(std::string("SELECT ST_AsText(") + c.sql + ")"), c.want) << c.sql;
}

}  // namespace
