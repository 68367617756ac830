// The overlays, convex hull and buffer of random grid polygons and lines beside SpatiaLite on
// its own connection, each geometry handed over as the WKB we write: areas and lengths agree
// within 1e-9 relative (buffers 1e-3, both drawing 24 segments a quadrant), and so do the
// kinds, except where ours differ by design (a union of an area and a line has no answer; an
// intersection keeps one dimension where SpatiaLite answers a collection).
#include <gtest/gtest.h>

#include <math.h>

#include <algorithm>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support/sqlite_fixture.h"

namespace {

using qtest::SqliteWithQuillet;

// A simple polygon on the integer grid: distinct points sorted by angle around a centre off
// the grid (no two share an angle), counterclockwise.
std::string star_polygon(std::mt19937& rng, int points, int span)
{
    const double cx = span / 2.0 + 0.5, cy = span / 2.0 + 0.25;
    std::uniform_int_distribution<int> coord(0, span);
    std::vector<std::pair<int, int>> pts;
    while (static_cast<int>(pts.size()) < points) {
        const std::pair<int, int> p = {coord(rng), coord(rng)};
        if (std::find(pts.begin(), pts.end(), p) == pts.end()) pts.push_back(p);
    }
    const auto angle = [&](const std::pair<int, int>& p) { return atan2(p.second - cy, p.first - cx); };
    std::sort(pts.begin(), pts.end(), [&](const auto& a, const auto& b) { return angle(a) < angle(b); });
    pts.push_back(pts.front());
    std::ostringstream s;
    s << "POLYGON ((";
    for (size_t i = 0; i < pts.size(); ++i) s << (i ? ", " : "") << pts[i].first << " " << pts[i].second;
    s << "))";
    return s.str();
}

std::string random_line(std::mt19937& rng, int span)
{
    std::uniform_int_distribution<int> coord(0, span);
    std::ostringstream s;
    s << "LINESTRING (" << coord(rng) << " " << coord(rng) << ", " << coord(rng) << " " << coord(rng) << ", "
      << coord(rng) << " " << coord(rng) << ")";
    return s.str();
}

// SpatiaLite on an in-memory connection of its own.
class Peer {
public:
    Peer()
    {
        sqlite3_open(":memory:", &db_);
        sqlite3_enable_load_extension(db_, 1);
        char* err = nullptr;
        loaded_ = sqlite3_load_extension(db_, "mod_spatialite", nullptr, &err) == SQLITE_OK;
        sqlite3_free(err);
    }
    ~Peer() { sqlite3_close(db_); }
    bool loaded() const { return loaded_; }
    sqlite3* db() const { return db_; }

private:
    sqlite3* db_ = nullptr;
    bool loaded_ = false;
};

// One row of a statement with blobs bound to ?1, ?2: its columns as text ("" for NULL).
std::vector<std::string> row_of(sqlite3* db, const std::string& sql, const std::vector<std::string>& blobs)
{
    std::vector<std::string> out;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
        return {"ERROR: " + std::string(sqlite3_errmsg(db))};
    for (size_t i = 0; i < blobs.size(); ++i)
        sqlite3_bind_blob(st, static_cast<int>(i + 1), blobs[i].data(), static_cast<int>(blobs[i].size()),
                          SQLITE_TRANSIENT);
    const int rc = sqlite3_step(st);
    if (rc == SQLITE_ROW) {
        for (int i = 0; i < sqlite3_column_count(st); ++i) {
            const unsigned char* text = sqlite3_column_text(st, i);
            out.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
        }
    } else {
        out.push_back("ERROR: " + std::string(sqlite3_errmsg(db)));
    }
    sqlite3_finalize(st);
    return out;
}

// Our geometry type name in SpatiaLite's words.
std::string kind(const std::string& ours)
{
    return ours.rfind("ST_", 0) == 0 ? ours.substr(3) : ours;
}

class SpatiaLiteOverlays : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(conn_.loaded()) << conn_.load_error();
        ASSERT_TRUE(peer_.loaded()) << "mod_spatialite does not load (tools/deps.sh installs it)";
        exec("CREATE TABLE st_spatial_reference_systems(srid INTEGER, falsex REAL, falsey REAL, xyunits REAL,"
             " falsez REAL, zunits REAL, falsem REAL, munits REAL, object_flags INTEGER, srtext TEXT)");
        exec("INSERT INTO st_spatial_reference_systems VALUES"
             "(4326, -400, -400, 1000000000, -100000, 10000, -100000, 10000, 1, 'UNKNOWN')");
        ASSERT_EQ(row_of(peer_.db(), "SELECT BufferOptions_SetQuadrantSegments(24)", {}).at(0), "1");
    }
    void exec(const std::string& sql)
    {
        ASSERT_EQ(sqlite3_exec(conn_.db(), sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql;
    }
    // Our WKB of a text, as SpatiaLite reads it.
    std::string wkb(const std::string& text)
    {
        const std::vector<std::string> hex = row_of(conn_.db(), "SELECT hex(ST_AsBinary(ST_GeomFromText('" + text +
                                                                    "', 4326)))", {});
        std::string bytes;
        for (size_t k = 0; k + 1 < hex.at(0).size(); k += 2)
            bytes += static_cast<char>(std::stoi(hex[0].substr(k, 2), nullptr, 16));
        return bytes;
    }

    // Compares a function of one or two geometries (then EXTRA, further arguments) by the area
    // or length of its result and, with same_kind, by the kind of a non-empty result.
    void compare(const std::string& ours_fn, const std::string& theirs_fn, const std::vector<std::string>& texts,
                 const std::string& extra, bool by_area, double tolerance, bool same_kind)
    {
        std::vector<std::string> blobs;
        for (const std::string& t : texts) blobs.push_back(wkb(t));
        const std::string a1 = "ST_GeomFromWKB(?1, 4326)", a2 = "ST_GeomFromWKB(?2, 4326)";
        const std::string b1 = "GeomFromWKB(?1)", b2 = "GeomFromWKB(?2)";
        const std::string our_args = (texts.size() == 2 ? a1 + ", " + a2 : a1) + extra;
        const std::string their_args = (texts.size() == 2 ? b1 + ", " + b2 : b1) + extra;
        const std::string measure = by_area ? "ST_Area" : "ST_Length";
        const std::vector<std::string> ours =
            row_of(conn_.db(),
                   "SELECT coalesce(" + measure + "(r), 0), ST_GeometryType(r), ST_IsEmpty(r) FROM (SELECT " +
                       ours_fn + "(" + our_args + ") r)",
                   blobs);
        const std::vector<std::string> theirs = row_of(
            peer_.db(),
            "SELECT coalesce(" + measure + "(r), 0), GeometryType(r) FROM (SELECT " + theirs_fn + "(" + their_args +
                ") r)",
            blobs);
        const std::string what = ours_fn + " of " + texts[0] + (texts.size() == 2 ? " and " + texts[1] : "");
        ASSERT_EQ(ours.size(), 3u) << what << ": " << ours.at(0);
        ASSERT_EQ(theirs.size(), 2u) << what << ": " << theirs.at(0);
        const double x = atof(ours[0].c_str()), y = atof(theirs[0].c_str());
        EXPECT_LE(fabs(x - y), tolerance * std::max(1.0, fabs(y))) << what << ": " << x << " / " << y;
        ++compared_;
        // An empty result of ours is typed like the first argument; SpatiaLite answers NULL.
        if (same_kind && ours[2] != "1" && !theirs[1].empty() && theirs[1] != "GEOMETRYCOLLECTION") {
            EXPECT_EQ(kind(ours[1]), theirs[1]) << what;
        }
    }

    SqliteWithQuillet conn_;
    Peer peer_;
    int compared_ = 0;
};

TEST_F(SpatiaLiteOverlays, RandomGridPolygonsAndLines)
{
    std::mt19937 rng(2024);
    std::vector<std::string> polygons, lines;
    for (int i = 0; i < 24; ++i) polygons.push_back(star_polygon(rng, 5 + i % 9, 20));
    for (int i = 0; i < 12; ++i) lines.push_back(random_line(rng, 20));
    for (size_t i = 0; i + 1 < polygons.size(); ++i) {
        const std::vector<std::string> pair = {polygons[i], polygons[i + 1]};
        compare("ST_Union", "ST_Union", pair, "", true, 1e-9, true);
        compare("ST_Intersection", "ST_Intersection", pair, "", true, 1e-9, true);
        compare("ST_Difference", "ST_Difference", pair, "", true, 1e-9, true);
        compare("ST_SymDifference", "ST_SymDifference", pair, "", true, 1e-9, true);
        if (HasFatalFailure()) return;
    }
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::vector<std::string> line_polygon = {lines[i], polygons[i]};
        compare("ST_Intersection", "ST_Intersection", line_polygon, "", false, 1e-9, true);
        compare("ST_Difference", "ST_Difference", line_polygon, "", false, 1e-9, true);
        if (i + 1 < lines.size()) compare("ST_Union", "ST_Union", {lines[i], lines[i + 1]}, "", false, 1e-9, false);
        if (HasFatalFailure()) return;
    }
    std::vector<std::string> all = polygons;
    all.insert(all.end(), lines.begin(), lines.end());
    for (const std::string& text : all) {
        compare("ST_ConvexHull", "ST_ConvexHull", {text}, "", true, 1e-9, true);
        compare("ST_Buffer", "ST_Buffer", {text}, ", 1.5", true, 1e-3, true);
        if (HasFatalFailure()) return;
    }
    EXPECT_GT(compared_, 150);
}

}  // namespace
