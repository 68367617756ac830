// ST_Transform out of Mercator systems centred away from 0 into longitude/latitude, beside PROJ
// at run time: a line of the map whose image crosses 180 degrees (inside such a map, away from
// its seam) comes back cut there into two parts, one ending on 180 and one on -180 at the
// latitude where the projected line meets that meridian, every vertex on the projected line and
// the parts together covering it once; a box of the map across 180 comes back as the two
// longitude/latitude boxes either side, with their ellipsoidal area. Every Mercator system of the
// built-in catalogue whose central meridian is not 0 is a case; CI draws a seeded sample of lines
// in each, QUILLET_MERCATOR_SEAM_ALL=1 300 (QUILLET_MERCATOR_SEAM_SEED changes the draw).
#include <gtest/gtest.h>
#include <proj.h>

#include <math.h>
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "support/sqlite_fixture.h"

namespace mercator_seam_test {

using qtest::SqliteWithQuillet;

std::string num(double v)
{
    char b[64];
    snprintf(b, sizeof b, "%.17g", v);
    return b;
}

struct XY {
    double x, y;
};

// A Mercator system of the catalogue: its code, its geographic system's and its central meridian.
struct System {
    int srid, gcs;
    double central;
};

double parameter(const std::string& wkt, const std::string& name, double fallback)
{
    const size_t at = wkt.find("PARAMETER[\"" + name + "\",");
    return at == std::string::npos ? fallback : atof(wkt.c_str() + at + name.size() + 13);
}

// The area of the ellipsoid (semi-major axis a, eccentricity squared e2) between two meridians
// dlon radians apart and the parallels lat1 and lat2 (radians): the authalic function's difference.
double band_area(double a, double e2, double dlon, double lat1, double lat2)
{
    const double e = sqrt(e2), b2 = a * a * (1 - e2);
    const auto q = [&](double phi) {
        const double s = sin(phi);
        return s / (1 - e2 * s * s) + log((1 + e * s) / (1 - e * s)) / (2 * e);
    };
    return fabs(dlon) * b2 / 2 * fabs(q(lat2) - q(lat1));
}

class TransformMercatorSeam : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(conn_.loaded()) << conn_.load_error();
        ASSERT_EQ(q("SELECT CreateOGCTables()"), "3");
        ctx_ = proj_context_create();
    }
    void TearDown() override
    {
        proj_destroy(pj_);
        proj_context_destroy(ctx_);
    }
    std::string q(const std::string& sql) { return conn_.query(sql); }

    // The catalogue's Mercator systems with a central meridian other than 0, on a geographic
    // system in degrees from Greenwich.
    std::vector<System> systems()
    {
        std::vector<System> out;
        const std::string rows = q("SELECT group_concat(srid || ' ' || replace(srtext, '|', ' '), '|') FROM "
                                   "st_spatial_reference_systems WHERE srtext LIKE 'PROJCS%PROJECTION[\"Mercator%'");
        size_t at = 0;
        while (at < rows.size()) {
            size_t end = rows.find('|', at);
            if (end == std::string::npos) end = rows.size();
            const std::string row = rows.substr(at, end - at);
            at = end + 1;
            const double central = parameter(row, "Central_Meridian", 0);
            if (central == 0 || row.find("PRIMEM[\"Greenwich\",0.0]") == std::string::npos ||
                row.find("UNIT[\"Degree\"") == std::string::npos)
                continue;
            System s{atoi(row.c_str()), 0, central};
            s.gcs = geographic_code(s.srid);
            if (s.gcs > 0) out.push_back(s);
        }
        return out;
    }
    int geographic_code(int srid)
    {
        PJ* crs = proj_create(ctx_, ("EPSG:" + std::to_string(srid)).c_str());
        PJ* geo = crs ? proj_crs_get_geodetic_crs(ctx_, crs) : nullptr;
        const char* code = geo ? proj_get_id_code(geo, 0) : nullptr;
        const int v = code ? atoi(code) : 0;
        proj_destroy(geo);
        proj_destroy(crs);
        return v;
    }
    // PROJ's conversion from the geographic system into the projected one (x east, y north),
    // and the geographic system's ellipsoid.
    void use(const System& s)
    {
        proj_destroy(pj_);
        PJ* raw = proj_create_crs_to_crs(ctx_, ("EPSG:" + std::to_string(s.gcs)).c_str(),
                                         ("EPSG:" + std::to_string(s.srid)).c_str(), nullptr);
        pj_ = raw ? proj_normalize_for_visualization(ctx_, raw) : nullptr;
        proj_destroy(raw);
        PJ* crs = proj_create(ctx_, ("EPSG:" + std::to_string(s.gcs)).c_str());
        PJ* ell = crs ? proj_get_ellipsoid(ctx_, crs) : nullptr;
        double inv_f = 0;
        int computed = 0;
        if (ell) proj_ellipsoid_get_parameters(ctx_, ell, &a_, nullptr, &computed, &inv_f);
        e2_ = inv_f > 0 ? (2 - 1 / inv_f) / inv_f : 0;
        proj_destroy(ell);
        proj_destroy(crs);
    }
    XY fwd(double lon, double lat)
    {
        const PJ_XY p = proj_trans(pj_, PJ_FWD, proj_coord(lon, lat, 0, 0)).xy;
        return {p.x, p.y};
    }
    XY inv(XY p)
    {
        const PJ_XY g = proj_trans(pj_, PJ_INV, proj_coord(p.x, p.y, 0, 0)).xy;
        return {g.x, g.y};
    }
    // The points of the parts of a line or multiline, part by part.
    std::vector<std::vector<XY>> parts(const std::string& g)
    {
        const std::string text = q("SELECT ST_AsText(" + g + ")");
        std::vector<std::vector<XY>> out;
        for (size_t at = text.find('('); at != std::string::npos; at = text.find('(', at + 1)) {
            if (text[at + 1] == '(') continue;
            std::vector<XY> part;
            const size_t close = text.find(')', at);
            for (size_t p = at; p < close && p != std::string::npos; p = text.find(',', p + 1)) {
                XY v;
                if (sscanf(text.c_str() + p + 1, "%lf %lf", &v.x, &v.y) == 2) part.push_back(v);
            }
            out.push_back(part);
        }
        return out;
    }
    // What goes wrong with the line from a to b (map longitudes, central meridian subtracted,
    // either side of 180 degrees, at latitudes lat_a and lat_b): empty when nothing.
    std::string line(const System& s, double a, double lat_a, double b, double lat_b);
    // The same for the box of the map between those map longitudes and latitudes.
    std::string box(const System& s, double a, double b, double lat1, double lat2);

    SqliteWithQuillet conn_;
    PJ_CONTEXT* ctx_ = nullptr;
    PJ* pj_ = nullptr;
    double a_ = 0, e2_ = 0;
};

std::string TransformMercatorSeam::line(const System& s, double a, double lat_a, double b, double lat_b)
{
    const XY pa = fwd(s.central + a, lat_a), pb = fwd(s.central + b, lat_b);
    const std::string wkt = "LINESTRING (" + num(pa.x) + " " + num(pa.y) + ", " + num(pb.x) + " " + num(pb.y) + ")";
    const std::string g = "ST_Transform(ST_GeomFromText('" + wkt + "', " + std::to_string(s.srid) + "), " +
                          std::to_string(s.gcs) + ")";
    const auto got = parts(g);
    const auto say = [&](const std::string& what) { return wkt + ": " + what + ": " + q("SELECT ST_AsText(" + g + ")"); };
    if (got.size() != 2) return say("not two parts");
    // PROJ's point of 180 degrees on the parallel of the line's first end.
    const XY cross = inv({fwd(180, 0).x, pa.y});
    // A line along a parallel comes back on it, cut at 180 where PROJ's inverse of the projected
    // line's point there lies. A slanted line comes back as points of the projected line; an
    // edge of it narrower than 20 degrees of longitude is read as the straight edge between its
    // ends (as the README says), and the cut lies on that edge, the same point on both sides.
    const bool parallel = lat_a == lat_b;
    const double length = hypot(pb.x - pa.x, pb.y - pa.y), tol = 1e-3 + 1e-9 * length;
    const XY ga = inv(pa), gb = inv(pb);
    double covered = 0;
    int ends_a = 0, ends_b = 0;
    std::vector<std::pair<XY, XY>> cuts;  // each cut point with its neighbour in its part
    for (const auto& part : got) {
        if (part.size() < 2) return say("a part of one point");
        for (size_t i = 0; i < part.size(); ++i) {
            const XY v = part[i];
            const XY p = fwd(v.x, v.y);
            // Each vertex but a cut on the projected line; the parts cover its eastings once.
            const double off = fabs((pb.x - pa.x) * (p.y - pa.y) - (pb.y - pa.y) * (p.x - pa.x)) / length;
            if (fabs(v.x) != 180 && !(off <= tol))
                return say("vertex " + num(v.x) + " " + num(v.y) + " off the line by " + num(off));
            if (i + 1 < part.size()) covered += fabs(fwd(part[i + 1].x, part[i + 1].y).x - p.x);
        }
        for (int end = 0; end < 2; ++end) {
            const XY v = end ? part.back() : part.front();
            if (fabs(v.x - ga.x) <= 1e-7 && fabs(v.y - ga.y) <= 1e-7) ++ends_a;
            else if (fabs(v.x - gb.x) <= 1e-7 && fabs(v.y - gb.y) <= 1e-7) ++ends_b;
            else if (fabs(v.x) == 180) cuts.push_back({v, end ? part[part.size() - 2] : part[1]});
            else return say("an end at " + num(v.x) + " " + num(v.y));
        }
    }
    if (ends_a != 1 || ends_b != 1 || cuts.size() != 2 || cuts[0].first.x == cuts[1].first.x)
        return say("ends not on both sides of 180");
    if (fabs(cuts[0].first.y - cuts[1].first.y) > 1e-7) return say("cut at two latitudes");
    if (parallel && fabs(cuts[0].first.y - cross.y) > 1e-7) return say("cut off PROJ's " + num(cross.y));
    if (!parallel) {
        // On the edge between the neighbours of the cut, taken across 180: w beside 180, e
        // beside -180, a turn east.
        const XY w = cuts[0].first.x == 180 ? cuts[0].second : cuts[1].second;
        const XY e = cuts[0].first.x == 180 ? cuts[1].second : cuts[0].second;
        const double t = (180 - w.x) / (e.x + 360 - w.x);
        if (fabs(w.y + t * (e.y - w.y) - cuts[0].first.y) > 1e-7) return say("cut off its edge");
    }
    if (!(fabs(covered - fabs(pb.x - pa.x)) <= tol)) return say("covers " + num(covered) + " of " + num(fabs(pb.x - pa.x)));
    return "";
}

std::string TransformMercatorSeam::box(const System& s, double a, double b, double lat1, double lat2)
{
    const XY p1 = fwd(s.central + a, lat1), p2 = fwd(s.central + b, lat2);
    const std::string wkt = "POLYGON ((" + num(p1.x) + " " + num(p1.y) + ", " + num(p2.x) + " " + num(p1.y) + ", " +
                            num(p2.x) + " " + num(p2.y) + ", " + num(p1.x) + " " + num(p2.y) + ", " + num(p1.x) + " " +
                            num(p1.y) + "))";
    const std::string g = "ST_Transform(ST_GeomFromText('" + wkt + "', " + std::to_string(s.srid) + "), " +
                          std::to_string(s.gcs) + ")";
    const std::string got =
        q("SELECT ST_NumGeometries(" + g + ") || ' ' || printf('%.3f %.9f %.9f', ST_Area(" + g + ", 'meter'), ST_MinX(" +
          g + "), ST_MaxX(" + g + "))");
    int n = 0;
    double area = 0, lo = 0, hi = 0;
    const double want = band_area(a_, e2_, (b - a) * M_PI / 180, lat1 * M_PI / 180, lat2 * M_PI / 180);
    if (sscanf(got.c_str(), "%d %lf %lf %lf", &n, &area, &lo, &hi) != 4 || n != 2 || lo != -180 || hi != 180 ||
        !(fabs(area - want) <= 1e-6 * want))
        return wkt + ": " + got + " for 2 parts from -180 to 180 of " + num(want) + " m2";
    return "";
}

// The lines and boxes of the report, then seeded lines and a box in every system.
TEST_F(TransformMercatorSeam, LinesAcross180ComeBackCutThere)
{
    const std::vector<System> all = systems();
    ASSERT_GE(all.size(), 6u);
    const char* whole = getenv("QUILLET_MERCATOR_SEAM_ALL");
    const bool everything = whole && *whole && *whole != '0';
    const int lines = everything ? 300 : qtest_sanitized() ? 2 : 8;
    const char* seed = getenv("QUILLET_MERCATOR_SEAM_SEED");
    std::mt19937_64 rng(seed && *seed ? strtoull(seed, nullptr, 10) : 119);
    std::uniform_real_distribution<double> lat(-75, 75), room(0.5, 179.5);
    int failures = 0, checked = 0;
    const auto report = [&](const System& s, const std::string& verdict) {
        ++checked;
        if (verdict.empty()) return;
        ADD_FAILURE() << s.srid << " (central meridian " << num(s.central) << "): " << verdict;
        ++failures;
    };
    for (const System& s : all) {
        use(s);
        if (!pj_) {
            ADD_FAILURE() << s.srid << ": PROJ has no conversion";
            continue;
        }
        // 180 degrees on the map, and room either side of it up to the map's edge.
        const double at = remainder(180 - s.central, 360);
        const double west = 180 + at, east = 180 - at;
        if (s.srid == 3994 || s.srid == 3832) {
            // The report's line, through the middle of the map from beyond 180 on the east.
            const XY ends[2] = {inv({10000000, 0}), inv({-13000000, 0})};
            auto map = [&](double lon) { return remainder(lon - s.central, 360); };
            report(s, line(s, map(ends[0].x), 0, map(ends[1].x), 0));
            report(s, box(s, map(ends[1].x), map(ends[0].x), 0, 10));
        }
        // Along parallels and slanted, written from either end.
        for (int i = 0; i < lines && failures < 10; ++i) {
            const double a = at - room(rng) * west / 180, b = at + room(rng) * east / 180;
            const double la = lat(rng), lb = i % 4 < 2 ? la : lat(rng);
            if (i % 2) report(s, line(s, a, la, b, lb));
            else report(s, line(s, b, lb, a, la));
        }
        const double a = at - room(rng) * west / 180, b = at + room(rng) * east / 180, l1 = lat(rng);
        report(s, box(s, a, b, l1, l1 + 4));
    }
    for (const System& s : all) printf("%d ", s.srid);
    printf("\nMercator systems across 180: %zu systems, %d shapes checked, %d failed\n", all.size(), checked, failures);
}

}  // namespace mercator_seam_test
