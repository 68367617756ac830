// The N accessors (ST_InteriorRingN, ST_GeometryN, ST_PointN) under one rule on both connection
// kinds: n from 1 to the count answers the piece, and every n past the count (one past as any
// other) fails with "<function>: Invalid N"; an n that is not a positive integer fails with the
// function's own argument message.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/sqlite_fixture.h"

namespace {

using qtest::SqliteWithQuillet;

struct Accessor {
    const char* function;
    const char* wkt;
    int count;                // pieces n may name
    const char* last_piece;   // ST_AsText of piece COUNT
    const char* zero_error;   // the message for n = 0
};

const Accessor kAccessors[] = {
    {"ST_InteriorRingN", "POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0), (1 1, 1 2, 2 2, 2 1, 1 1), (5 5, 5 6, 6 6, 6 5, 5 5))",
     2, "LINESTRING ( 5.0 5.0, 5.0 6.0, 6.0 6.0, 6.0 5.0, 5.0 5.0)", "ST_InteriorRingN: Invalid ring number"},
    {"ST_InteriorRingN", "POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0))", 0, nullptr, "ST_InteriorRingN: Invalid ring number"},
    {"ST_GeometryN", "MULTIPOLYGON (((0 0, 4 0, 4 4, 0 4, 0 0)), ((10 10, 20 10, 20 20, 10 20, 10 10)))", 2,
     "POLYGON (( 10.0 10.0, 20.0 10.0, 20.0 20.0, 10.0 20.0, 10.0 10.0))", "ST_GeometryN: Invalid N"},
    {"ST_GeometryN", "MULTIPOINT ((1 2), (3 4), (5 6))", 3, "POINT ( 5.0 6.0)", "ST_GeometryN: Invalid N"},
    {"ST_GeometryN", "MULTILINESTRING ((0 0, 1 1), (2 2, 3 3))", 2, "LINESTRING ( 2.0 2.0, 3.0 3.0)",
     "ST_GeometryN: Invalid N"},
    {"ST_GeometryN", "MULTIPOINT EMPTY", 0, nullptr, "ST_GeometryN: Invalid N"},
    {"ST_PointN", "LINESTRING (0 0, 1 1, 2 0)", 3, "POINT ( 2.0 0.0)", "ST_PointN: Invalid N"},
};

class OutOfRangeN : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        if (GetParam()) {
            path_ = std::filesystem::temp_directory_path() / ("quillet_range_n_" + std::to_string(getpid()) + ".gpkg");
            std::filesystem::remove(path_);
            conn_ = std::make_unique<SqliteWithQuillet>(path_.c_str());
            ASSERT_TRUE(conn_->loaded()) << conn_->load_error();
            ASSERT_EQ(conn_->query("SELECT CreateGpkgTables(NULL, 'epsg')"), "10");
            // The connection reads the file as a GeoPackage from its next opening.
            conn_ = std::make_unique<SqliteWithQuillet>(path_.c_str());
        } else {
            conn_ = std::make_unique<SqliteWithQuillet>();
            ASSERT_TRUE(conn_->loaded()) << conn_->load_error();
            ASSERT_EQ(conn_->query("SELECT CreateOGCTables()"), "3");
        }
    }
    void TearDown() override
    {
        conn_.reset();
        if (!path_.empty()) std::filesystem::remove(path_);
    }

    std::unique_ptr<SqliteWithQuillet> conn_;
    std::filesystem::path path_;
};

TEST_P(OutOfRangeN, EveryNPastTheCountIsInvalid)
{
    for (const Accessor& a : kAccessors) {
        const std::string g = std::string("ST_GeomFromText('") + a.wkt + "', 4326)";
        auto call = [&](const std::string& n) { return std::string(a.function) + "(" + g + ", " + n + ")"; };
        SCOPED_TRACE(std::string(a.function) + " of " + a.wkt);
        if (a.last_piece) EXPECT_EQ(conn_->query("SELECT ST_AsText(" + call(std::to_string(a.count)) + ")"), a.last_piece);
        for (int past = 1; past <= 3; ++past)
            EXPECT_EQ(conn_->query("SELECT " + call(std::to_string(a.count + past))),
                      std::string("ERROR: ") + a.function + ": Invalid N")
                << "n = count + " << past;
        EXPECT_EQ(conn_->query("SELECT " + call("0")), std::string("ERROR: ") + a.zero_error);
        // A failed call leaves nothing behind: the next one answers as before.
        if (a.last_piece) EXPECT_EQ(conn_->query("SELECT ST_AsText(" + call(std::to_string(a.count)) + ")"), a.last_piece);
    }
}

// On a GeoPackage connection a single geometry is its own only member, as ST_NumGeometries of
// a native single geometry would have it counted: n = 1 answers it, n = 2 is past the count.
TEST_P(OutOfRangeN, SingleGeometryHasOneMemberOnGeoPackage)
{
    if (!GetParam()) GTEST_SKIP() << "ST_GeometryN refuses a single geometry on a native connection";
    const std::string g = "ST_GeomFromText('POLYGON ((0 0, 4 0, 4 4, 0 4, 0 0))', 4326)";
    EXPECT_EQ(conn_->query("SELECT ST_AsText(ST_GeometryN(" + g + ", 1))"), "POLYGON (( 0.0 0.0, 4.0 0.0, 4.0 4.0, 0.0 4.0, 0.0 0.0))");
    EXPECT_EQ(conn_->query("SELECT ST_GeometryN(" + g + ", 2)"), "ERROR: ST_GeometryN: Invalid N");
    EXPECT_EQ(conn_->query("SELECT ST_GeometryN(ST_GeomFromText('POINT (1 2)', 4326), 7)"), "ERROR: ST_GeometryN: Invalid N");
}

INSTANTIATE_TEST_SUITE_P(Connections, OutOfRangeN, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "GeoPackage" : "Native"; });

}  // namespace
