// Overlay results that verification refuses and cleaning repairs, built on the connection's
// cached coordinate reference of 4326: the repair replaces the result's arrays and must leave
// the borrowed reference alone. After each statement the connection still reads and writes 4326
// geometries right (a freed reference showed as coordinates such as 407385546700.0, a later
// 4.68e-310 for 0, or error -141; the sanitizer build reports the read of freed memory). The
// scalar overlays and the aggregates that unite rows, on the operands that showed it.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "support/sqlite_fixture.h"

namespace {

using qtest::SqliteWithQuillet;

std::string g(const std::string& wkt) { return "ST_GeomFromText('" + wkt + "', 4326)"; }

// Two multipolygons whose holes nearly meet the other's shell: their union is repaired.
const std::string kA = g("MULTIPOLYGON (((7.3905090 46.9052408, 7.3855467 46.9063481, 7.3887916 46.8940499, 7.3905090 "
                         "46.9052408), (7.3855467 46.9063481, 7.3961472 46.9003811, 7.3982257 46.8988558, 7.3855467 46.9063481)))");
const std::string kB = g("MULTIPOLYGON (((7.4050624 46.9060667, 7.3885819 46.9028111, 7.3887913 46.8940505, 7.4050624 "
                         "46.9060667), (7.3855470 46.9063488, 7.3959380 46.8994820, 7.3961472 46.9003813, 7.3855470 46.9063488)))");
// Two triangles with holes that leave bands a few cells wide, the second shifted by 2.5e-7
// degrees: their union is repaired too.
const std::string kC = g("POLYGON ((7.380315944 46.890315944, 7.399684056 46.890315944, 7.380315944 46.909684056, 7.380315944 "
                         "46.890315944), (7.399484056 46.890315945, 7.380315944 46.890315944, 7.380415944 46.909484056, "
                         "7.399484056 46.890315945))");
const std::string kD = g("POLYGON ((7.380562451 46.890562451, 7.399930563 46.890562451, 7.380562451 46.909930563, 7.380562451 "
                         "46.890562451), (7.399730563 46.890562452, 7.380562451 46.890562451, 7.380662451 46.909730563, "
                         "7.399730563 46.890562452))");

class RepairedResults : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(conn_.loaded()) << conn_.load_error();
        ASSERT_EQ(q("SELECT CreateOGCTables()"), "3");
        ASSERT_EQ(q("CREATE TABLE t(id INTEGER, g BLOB)"), "");
        ASSERT_EQ(q("INSERT INTO t VALUES (1, " + kA + "), (1, " + kB + "), (2, " + kC + "), (2, " + kD + ")"), "");
        // The point that first puts 4326 into the connection's cache, as in the report.
        ASSERT_EQ(q("SELECT ST_AsText(ST_Point(7.44, 46.94, 4326))"), "POINT ( 7.44 46.94)");
    }
    std::string q(const std::string& sql) { return conn_.query(sql); }

    // Every number of a text result lies in the box of the operands (a few cells of slack).
    static void expect_near_operands(const std::string& text, const std::string& sql)
    {
        ASSERT_EQ(text.rfind("ERROR", 0), std::string::npos) << sql << ": " << text;
        int numbers = 0;
        for (const char* p = text.c_str(); *p;) {
            char* end = nullptr;
            const double v = strtod(p, &end);
            if (end == p) {
                ++p;
                continue;
            }
            ++numbers;
            const bool x = numbers % 2 == 1;
            EXPECT_TRUE(x ? v >= 7.380 && v <= 7.406 : v >= 46.890 && v <= 46.910) << v << " in " << sql << ": " << text;
            p = end;
        }
        EXPECT_GT(numbers, 6) << sql << ": " << text;
    }

    // What the connection answers for 4326 after a statement: a point reads back as written,
    // and the operands' own area comes out the same as before.
    void expect_connection_intact(const std::string& after)
    {
        EXPECT_EQ(q("SELECT ST_AsText(ST_Point(0, 0, 4326))"), "POINT ( 0.0 0.0)") << "after " << after;
        EXPECT_EQ(q("SELECT ST_AsText(ST_Point(7.44, 46.94, 4326))"), "POINT ( 7.44 46.94)") << "after " << after;
        EXPECT_EQ(q("SELECT round(ST_Area(" + kC + "), 12)"), area_c_) << "after " << after;
    }

    SqliteWithQuillet conn_;
    std::string area_c_;
};

TEST_F(RepairedResults, KeepTheConnectionsCoordinateReference)
{
    area_c_ = q("SELECT round(ST_Area(" + kC + "), 12)");
    ASSERT_EQ(area_c_.rfind("ERROR", 0), std::string::npos) << area_c_;
    const std::vector<std::string> statements = {
        // The report's statement, then the same once more: the second reads the cache again.
        "SELECT ST_AsText(ST_Union(" + kA + ", " + kB + "))",
        "SELECT ST_AsText(ST_Union(" + kA + ", " + kB + "))",
        "SELECT ST_AsText(ST_Union(" + kC + ", " + kD + "))",
        "SELECT ST_AsText(ST_SymDifference(" + kA + ", " + kB + "))",
        "SELECT ST_AsText(ST_Difference(" + kC + ", " + kD + "))",
        "SELECT ST_AsText(ST_Intersection(" + kC + ", " + kD + "))",
        // The aggregates unite their rows pairwise into records on the borrowed reference.
        "SELECT ST_AsText(ST_Aggr_Union(g)) FROM t WHERE id = 1",
        "SELECT ST_AsText(ST_Aggr_Union(g)) FROM t WHERE id = 2",
        "SELECT ST_AsText(ST_Aggr_ConvexHull(g)) FROM t WHERE id = 1",
        "SELECT ST_AsText(ST_Aggr_ConvexHull(g)) FROM t WHERE id = 2",
        "SELECT ST_AsText(ST_Aggr_Union(g)) FROM t",
        // A buffer of a repaired union: the derived result on the same reference.
        "SELECT ST_AsText(ST_Buffer(ST_Union(" + kC + ", " + kD + "), 0.000001))",
    };
    for (const std::string& sql : statements) {
        expect_near_operands(q(sql), sql);
        expect_connection_intact(sql);
    }
    // The aggregate of two rows answers as the scalar union of the two.
    EXPECT_EQ(q("SELECT ST_AsText(ST_Aggr_Union(g)) FROM t WHERE id = 2"),
              q("SELECT ST_AsText(ST_Union(" + kC + ", " + kD + "))"));
}

}  // namespace
