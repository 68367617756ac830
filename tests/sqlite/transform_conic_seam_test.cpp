// ST_Transform into conic systems at their seam (the meridian opposite the central meridian),
// beside PROJ at run time: a line or area reaching the seam from the west ends on the east edge
// of the map and one from the east on the west edge, a line across it is cut into a part on each
// edge, and an area bounds what PROJ's images of its vertices bound. Every Lambert conformal
// conic and Albers system of the built-in catalogue (the conic methods it holds) is a case; CI
// takes the systems of the report and a seeded sample of the rest, QUILLET_CONIC_SEAM_ALL=1 all
// of them (QUILLET_CONIC_SEAM_SEED changes the sample).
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

namespace conic_seam_test {

using qtest::SqliteWithQuillet;

const size_t kSample = qtest_sanitized() ? 4 : 24;

std::string num(double v)
{
    char b[64];
    snprintf(b, sizeof b, "%.17g", v);
    return b;
}

struct XY {
    double x, y;
};

// A conic system of the catalogue: its code, its geographic system's, its central meridian and
// a latitude on its map (the first standard parallel, or the latitude of origin).
struct Conic {
    int srid, gcs;
    double central, lat;
};

double parameter(const std::string& wkt, const std::string& name, double fallback)
{
    const size_t at = wkt.find("PARAMETER[\"" + name + "\",");
    return at == std::string::npos ? fallback : atof(wkt.c_str() + at + name.size() + 13);
}

class TransformConicSeam : public ::testing::Test {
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

    // The catalogue's conic systems on a geographic system in degrees from Greenwich (the few in
    // grads or from Paris are counted in *other).
    std::vector<Conic> conics(int* other)
    {
        std::vector<Conic> out;
        *other = 0;
        const std::string rows =
            q("SELECT group_concat(srid || ' ' || replace(srtext, '|', ' '), '|') FROM st_spatial_reference_systems "
              "WHERE srtext LIKE 'PROJCS%PROJECTION[\"Lambert_Conformal_Conic\"]%' OR srtext LIKE "
              "'PROJCS%PROJECTION[\"Albers\"]%'");
        size_t at = 0;
        while (at < rows.size()) {
            size_t end = rows.find('|', at);
            if (end == std::string::npos) end = rows.size();
            const std::string row = rows.substr(at, end - at);
            at = end + 1;
            const int srid = atoi(row.c_str());
            if (row.find("PRIMEM[\"Greenwich\",0.0]") == std::string::npos ||
                row.find("UNIT[\"Degree\"") == std::string::npos) {
                ++*other;
                continue;
            }
            Conic c{srid, 0, parameter(row, "Central_Meridian", 0), 0};
            c.lat = parameter(row, "Standard_Parallel_1", parameter(row, "Latitude_Of_Origin", 0));
            c.gcs = geographic_code(srid);
            if (c.gcs > 0) out.push_back(c);
            else ++*other;
        }
        return out;
    }
    // The code of the system's geographic system, by PROJ.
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
    // PROJ's conversion from the geographic system into the projected one (x east, y north).
    void use(const Conic& c)
    {
        proj_destroy(pj_);
        PJ* raw = proj_create_crs_to_crs(ctx_, ("EPSG:" + std::to_string(c.gcs)).c_str(),
                                         ("EPSG:" + std::to_string(c.srid)).c_str(), nullptr);
        pj_ = raw ? proj_normalize_for_visualization(ctx_, raw) : nullptr;
        proj_destroy(raw);
    }
    XY fwd(double lon, double lat)
    {
        const PJ_XY p = proj_trans(pj_, PJ_FWD, proj_coord(lon, lat, 0, 0)).xy;
        return {p.x, p.y};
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
    // What goes wrong at the seam of the system: empty when nothing.
    std::string check(const Conic& c);

    SqliteWithQuillet conn_;
    PJ_CONTEXT* ctx_ = nullptr;
    PJ* pj_ = nullptr;
};

bool near(XY a, XY b, double tol) { return fabs(a.x - b.x) <= tol && fabs(a.y - b.y) <= tol; }

double shoelace(const std::vector<XY>& r)
{
    double a = 0;
    for (size_t i = 0; i + 1 < r.size(); ++i) a += r[i].x * r[i + 1].y - r[i + 1].x * r[i].y;
    return fabs(a) / 2;
}

std::string TransformConicSeam::check(const Conic& c)
{
    use(c);
    if (!pj_) return "PROJ has no conversion";
    double seam = c.central + 180;
    if (seam > 180) seam -= 360;
    const double lat = c.lat;
    // Room either side of the seam within -180 .. 180 (written in longitudes as given).
    const double west = std::min(4.0, 0.9 * (seam + 180)), east = std::min(4.0, 0.9 * (180 - seam));
    const XY edge_e = fwd(seam - 1e-9, lat), edge_w = fwd(seam + 1e-9, lat);
    const double tol = 1e-3 * std::max(1.0, fabs(edge_e.x - edge_w.x) / 1e7);
    const std::string gcs = std::to_string(c.gcs), to = std::to_string(c.srid);
    const auto line = [&](double a, double b) {
        return "ST_Transform(ST_GeomFromText('LINESTRING (" + num(a) + " " + num(lat) + ", " + num(b) + " " +
               num(lat) + ")', " + gcs + "), " + to + ")";
    };
    const auto pt = [](XY p) { return "(" + std::to_string(p.x) + " " + std::to_string(p.y) + ")"; };
    // Lines to the seam from either side, and across it.
    for (int side : {-1, 1}) {
        const double d = side < 0 ? west : east;
        if (d < 0.01) continue;
        const auto got = parts(line(seam + side * d, seam));
        const XY start = fwd(seam + side * d, lat), end = side < 0 ? edge_e : edge_w;
        if (got.size() != 1 || got[0].size() != 2 || !near(got[0][0], start, tol) || !near(got[0][1], end, tol))
            return std::string(side < 0 ? "from the west" : "from the east") + ": " +
                   q("SELECT ST_AsText(" + line(seam + side * d, seam) + ")") + " for " + pt(start) + " " + pt(end);
    }
    if (west >= 0.01 && east >= 0.01) {
        const auto got = parts(line(seam - west, seam + east));
        const XY a = fwd(seam - west, lat), b = fwd(seam + east, lat);
        bool ok = got.size() == 2;
        for (const auto& p : got) {
            ok = ok && p.size() == 2;
            if (!ok) break;
            const bool first = near(p[0], a, tol) || near(p[1], a, tol);
            ok = first ? (near(p[0], edge_e, tol) || near(p[1], edge_e, tol))
                       : (near(p[0], b, tol) || near(p[1], b, tol)) && (near(p[0], edge_w, tol) || near(p[1], edge_w, tol));
        }
        if (!ok) return "across: " + q("SELECT ST_AsText(" + line(seam - west, seam + east) + ")");
    }
    // Areas reaching the seam from either side, a vertex every half degree along the parallels:
    // the area of PROJ's images of the vertices, the seam's on the side of the area.
    for (int side : {-1, 1}) {
        const double d = side < 0 ? west : east;
        if (d < 0.01) continue;
        const double top = lat + (lat > 0 ? -2 : 2);
        std::vector<std::pair<double, double>> ring;
        const int steps = std::max(1, static_cast<int>(ceil(d / 0.5)));
        for (int i = 0; i <= steps; ++i) ring.push_back({seam + side * d * (1 - static_cast<double>(i) / steps), lat});
        for (int i = 0; i <= steps; ++i) ring.push_back({seam + side * d * static_cast<double>(i) / steps, top});
        ring.push_back(ring.front());
        std::string wkt = "POLYGON ((";
        std::vector<XY> images;
        for (size_t i = 0; i < ring.size(); ++i) {
            wkt += (i ? ", " : "") + num(ring[i].first) + " " + num(ring[i].second);
            images.push_back(fwd(ring[i].first == seam ? seam + side * 1e-9 : ring[i].first, ring[i].second));
        }
        const std::string g = "ST_Transform(ST_GeomFromText('" + wkt + "))', " + gcs + "), " + to + ")";
        const std::string got = q("SELECT ST_GeometryType(" + g + ") || ' ' || printf('%.6f', ST_Area(" + g + "))");
        const double want = shoelace(images);
        double area = 0;
        if (got.rfind("ST_POLYGON ", 0) != 0 || sscanf(got.c_str() + 11, "%lf", &area) != 1 ||
            fabs(area - want) > 1e-6 * want)
            return std::string("area from the ") + (side < 0 ? "west" : "east") + ": " + got + " for " +
                   std::to_string(want);
    }
    return "";
}

// Every conic system (or the sample) at its seam, from both sides, lines and areas.
TEST_F(TransformConicSeam, EveryConicSystemKeepsItsSideOfTheSeam)
{
    int other = 0;
    std::vector<Conic> all = conics(&other);
    ASSERT_GT(all.size(), 1000u);
    std::vector<Conic> run;
    const char* whole = getenv("QUILLET_CONIC_SEAM_ALL");
    if (whole && *whole && *whole != '0') {
        run = all;
    } else {
        // The systems of the report: Albers CONUS and Alaska, Lambert Europe, Belgian Lambert 72
        // (a seam that is no round number).
        for (const Conic& c : all)
            if (c.srid == 5070 || c.srid == 3338 || c.srid == 3034 || c.srid == 31370) run.push_back(c);
        const char* seed = getenv("QUILLET_CONIC_SEAM_SEED");
        std::mt19937_64 rng(seed && *seed ? strtoull(seed, nullptr, 10) : 109);
        std::shuffle(all.begin(), all.end(), rng);
        run.insert(run.end(), all.begin(), all.begin() + std::min(kSample, all.size()));
    }
    int failures = 0;
    for (const Conic& c : run) {
        const std::string verdict = check(c);
        if (verdict.empty()) continue;
        ADD_FAILURE() << c.srid << " (seam " << num(c.central > 0 ? c.central - 180 : c.central + 180) << ", latitude "
                      << c.lat << "): " << verdict;
        if (++failures >= 10) break;
    }
    printf("conic systems at the seam: %zu checked, %d failed, %d on grads or Paris left out\n", run.size(), failures,
           other);
}

}  // namespace conic_seam_test
