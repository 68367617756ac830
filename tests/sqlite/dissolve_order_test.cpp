// Dissolving the cells of a jittered lattice with ST_Aggr_Union, the rows stored row by row and
// shuffled: both orders give the same valid union, whose area is the cells' sum, and which equals
// GEOS's unary union of the same cells vertex for vertex, with the same parts and holes.
#include <geos_c.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "support/sqlite_fixture.h"

namespace {

using qtest::SqliteWithQuillet;

// A fixed pseudo-random value in [0, 1) for integers a, b, c: the same for every cell that asks,
// so neighbours build their shared corner and edge from the same numbers.
double hashed(uint64_t a, uint64_t b, uint64_t c)
{
    uint64_t h = a * 0x9E3779B97F4A7C15ull ^ (b + 0x632BE59BD9B4E019ull) * 0xC2B2AE3D27D4EB4Full ^ c * 0x165667B19E3779F9ull;
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 32;
    return static_cast<double>(h >> 11) * 0x1.0p-53;
}

using Point = std::pair<double, double>;

// A lattice of nx by ny cells of 100 m in 32632, its points moved by up to 20 m, each edge a path
// of `inner` points moved sideways by up to 6 m, less near its ends so that the edges of a corner
// do not cross (one or two points at random when inner is 0), and a
// share of the cells left out (holes, and parts cut off where the gaps close around cells).
struct Lattice {
    int nx, ny, inner;
    double left_out;

    Point corner(int i, int j) const
    {
        const double x = 500000.0 + 100.0 * i + 40.0 * (hashed(i, j, 1) - 0.5);
        const double y = 5000000.0 + 100.0 * j + 40.0 * (hashed(i, j, 2) - 0.5);
        return {std::round(x * 1000) / 1000, std::round(y * 1000) / 1000};
    }
    // The points of the edge from lattice point (ai, aj) east or north to the next, both ends in.
    std::vector<Point> edge(int ai, int aj, bool east) const
    {
        const Point a = corner(ai, aj), b = east ? corner(ai + 1, aj) : corner(ai, aj + 1);
        const uint64_t key = static_cast<uint64_t>(ai) << 32 | static_cast<uint32_t>(aj), dir = east ? 3 : 4;
        const int n = inner ? inner : hashed(key, dir, 5) < 0.5 ? 1 : 2;
        const double dx = b.first - a.first, dy = b.second - a.second, len = std::hypot(dx, dy);
        std::vector<Point> p{a};
        for (int k = 1; k <= n; ++k) {
            const double t = static_cast<double>(k) / (n + 1), side = 12.0 * (hashed(key, dir, 6 + k) - 0.5) * std::sin(M_PI * t);
            p.push_back({std::round((a.first + t * dx - side * dy / len) * 1000) / 1000,
                         std::round((a.second + t * dy + side * dx / len) * 1000) / 1000});
        }
        p.push_back(b);
        return p;
    }
    bool kept(int i, int j) const { return hashed(i, j, 9) >= left_out; }
    // Cell (i, j) counterclockwise: its south and east edges forward, north and west backward.
    std::string cell(int i, int j) const
    {
        std::vector<Point> ring;
        const auto forward = [&](const std::vector<Point>& e) { ring.insert(ring.end(), e.begin(), e.end() - 1); };
        const auto backward = [&](const std::vector<Point>& e) { ring.insert(ring.end(), e.rbegin(), e.rend() - 1); };
        forward(edge(i, j, true));
        forward(edge(i + 1, j, false));
        backward(edge(i, j + 1, true));
        backward(edge(i, j, false));
        ring.push_back(ring.front());
        std::string wkt = "POLYGON ((";
        char buf[64];
        for (size_t k = 0; k < ring.size(); ++k) {
            snprintf(buf, sizeof buf, "%s%.3f %.3f", k ? ", " : "", ring[k].first, ring[k].second);
            wkt += buf;
        }
        return wkt + "))";
    }
    std::vector<std::string> cells() const
    {
        std::vector<std::string> out;
        for (int j = 0; j < ny; ++j)
            for (int i = 0; i < nx; ++i)
                if (kept(i, j)) out.push_back(cell(i, j));
        return out;
    }
};

class Geos {
public:
    struct Geom {
        GEOSContextHandle_t h;
        GEOSGeometry* g;
        ~Geom() { GEOSGeom_destroy_r(h, g); }
    };
    Geos() : h_(GEOS_init_r()), reader_(GEOSWKBReader_create_r(h_)), writer_(GEOSWKTWriter_create_r(h_)) {}
    ~Geos()
    {
        GEOSWKTWriter_destroy_r(h_, writer_);
        GEOSWKBReader_destroy_r(h_, reader_);
        GEOS_finish_r(h_);
    }
    GEOSContextHandle_t h() const { return h_; }
    GEOSGeometry* read(const std::string& wkb) const
    {
        return GEOSWKBReader_read_r(h_, reader_, reinterpret_cast<const unsigned char*>(wkb.data()), wkb.size());
    }
    std::string text(const GEOSGeometry* g) const
    {
        char* t = GEOSWKTWriter_write_r(h_, writer_, g);
        std::string s = t ? t : "";
        GEOSFree_r(h_, t);
        return s;
    }

private:
    GEOSContextHandle_t h_;
    GEOSWKBReader* reader_;
    GEOSWKTWriter* writer_;
};

// The first column of the rows of a query, as bytes.
std::vector<std::string> blobs(sqlite3* db, const std::string& sql)
{
    std::vector<std::string> out;
    sqlite3_stmt* st = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    while (st && sqlite3_step(st) == SQLITE_ROW) {
        const auto* p = static_cast<const char*>(sqlite3_column_blob(st, 0));
        out.emplace_back(p, p + sqlite3_column_bytes(st, 0));
    }
    sqlite3_finalize(st);
    return out;
}

// The number of parts and of holes of a polygon or multipolygon.
std::pair<int, int> parts_and_holes(GEOSContextHandle_t h, const GEOSGeometry* g)
{
    int parts = GEOSGetNumGeometries_r(h, g), holes = 0;
    for (int i = 0; i < parts; ++i) holes += GEOSGetNumInteriorRings_r(h, GEOSGetGeometryN_r(h, g, i));
    return {parts, holes};
}

TEST(DissolveOrder, AnyRowOrderGivesGeosUnaryUnion)
{
    const struct {
        const char* name;
        Lattice lattice;
    } cases[] = {
        {"small cells, a few left out", {32, 30, 0, 0.05}},
        {"small cells, many left out", {30, 32, 0, 0.45}},
        {"cells of 40 vertices, a few left out", {20, 20, 9, 0.1}},
    };
    SqliteWithQuillet conn;
    ASSERT_TRUE(conn.loaded()) << conn.load_error();
    ASSERT_EQ(conn.query("SELECT CreateOGCTables()").rfind("ERROR", 0), std::string::npos);
    Geos geos;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> rows = c.lattice.cells();
        std::vector<std::string> shuffled = rows;
        std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(7));
        ASSERT_EQ(conn.query("DROP TABLE IF EXISTS rows; DROP TABLE IF EXISTS shuffled;"
                             "CREATE TABLE rows(id INTEGER PRIMARY KEY, g BLOB);"
                             "CREATE TABLE shuffled(id INTEGER PRIMARY KEY, g BLOB)"),
                  "");
        for (const auto& [table, cells] : {std::pair{"rows", &rows}, std::pair{"shuffled", &shuffled}}) {
            sqlite3_stmt* st = nullptr;
            const std::string sql = std::string("INSERT INTO ") + table + "(g) VALUES (ST_GeomFromText(?, 32632))";
            ASSERT_EQ(sqlite3_prepare_v2(conn.db(), sql.c_str(), -1, &st, nullptr), SQLITE_OK);
            conn.query("BEGIN");
            for (const std::string& wkt : *cells) {
                sqlite3_bind_text(st, 1, wkt.c_str(), -1, SQLITE_STATIC);
                ASSERT_EQ(sqlite3_step(st), SQLITE_DONE) << sqlite3_errmsg(conn.db());
                sqlite3_reset(st);
            }
            sqlite3_finalize(st);
            conn.query("COMMIT");
        }
        // GEOS's unary union of the cells as stored.
        const std::vector<std::string> wkbs = blobs(conn.db(), "SELECT ST_AsBinary(g) FROM rows");
        std::vector<GEOSGeometry*> parts;
        for (const std::string& w : wkbs) parts.push_back(geos.read(w));
        const Geos::Geom all{geos.h(), GEOSGeom_createCollection_r(geos.h(), GEOS_GEOMETRYCOLLECTION, parts.data(),
                                                                    static_cast<unsigned>(parts.size()))};
        const Geos::Geom expected{geos.h(), GEOSUnaryUnion_r(geos.h(), all.g)};
        ASSERT_NE(expected.g, nullptr);
        GEOSNormalize_r(geos.h(), expected.g);
        const auto [want_parts, want_holes] = parts_and_holes(geos.h(), expected.g);
        EXPECT_GT(want_holes, 0);
        const double sum = std::stod(conn.query("SELECT sum(ST_Area(g)) FROM rows"));
        std::string first;
        for (const char* table : {"rows", "shuffled"}) {
            SCOPED_TRACE(table);
            const std::string from = std::string(" FROM ") + table;
            EXPECT_EQ(conn.query("SELECT ST_IsValid(ST_Aggr_Union(g))" + from), "1");
            const double area = std::stod(conn.query("SELECT ST_Area(ST_Aggr_Union(g))" + from));
            EXPECT_NEAR(area, sum, 1e-9 * sum);
            const std::vector<std::string> ours = blobs(conn.db(), "SELECT ST_AsBinary(ST_Aggr_Union(g))" + from);
            ASSERT_EQ(ours.size(), 1u);
            const Geos::Geom got{geos.h(), geos.read(ours[0])};
            ASSERT_NE(got.g, nullptr);
            GEOSNormalize_r(geos.h(), got.g);
            EXPECT_EQ(parts_and_holes(geos.h(), got.g), std::make_pair(want_parts, want_holes));
            EXPECT_EQ(GEOSEqualsExact_r(geos.h(), got.g, expected.g, 0), 1)
                << "ours " << geos.text(got.g).substr(0, 300) << "\nGEOS " << geos.text(expected.g).substr(0, 300);
            if (first.empty()) first = geos.text(got.g);
            else EXPECT_TRUE(first == geos.text(got.g)) << "the orders' unions differ";
        }
    }
}

}  // namespace
