// The dimension forms of well-known text: every kind with no dimension word, with M, Z, ZM and
// MZ, written as a word after the keyword and glued onto it ("POINTM (1 2 3)", "POLYGONZM",
// as other tools write them), in both cases. Each reads as GDAL reads the spaced form (the WKB
// and the text we write, both read by GDAL), and reads back as itself from its WKB and from its
// text. Keywords with any other ending are refused, as GDAL refuses them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/command_output.h"
#include "support/sqlite_fixture.h"

namespace {

using qtest::SqliteWithQuillet;

const std::string kPeer = std::string(QUILLET_SOURCE_DIR) + "/tests/sqlite/peer_round_trip.py";

struct Kind {
    const char* keyword;
    // The body with "%" where each point's numbers go; the points are numbered in order.
    const char* body;
};

// A hole inside its shell, parts apart from each other.
constexpr Kind kKinds[] = {
    {"POINT", "(%)"},
    {"MULTIPOINT", "((%), (%))"},
    {"LINESTRING", "(%, %, %)"},
    {"POLYGON", "((%, %, %, %, %), (%, %, %, %, %))"},
    {"MULTILINESTRING", "((%, %), (%, %, %))"},
    {"MULTIPOLYGON", "(((%, %, %, %, %)), ((%, %, %, %)))"},
};

// x and y of the points of each kind's body, in order.
const std::vector<std::vector<std::pair<double, double>>> kXY = {
    {{1, 2}},
    {{1, 2}, {3, 4}},
    {{0, 0}, {5, 1}, {9, 7}},
    {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}, {2, 2}, {2, 4}, {4, 4}, {4, 2}, {2, 2}},
    {{0, 0}, {1, 1}, {5, 5}, {6, 5}, {7, 8}},
    {{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}, {10, 10}, {12, 10}, {11, 12}, {10, 10}},
};

struct Dims {
    const char* letters;  // "" for none
    bool z, m;
};
constexpr Dims kDims[] = {{"", false, false}, {"M", false, true}, {"Z", true, false}, {"ZM", true, true},
                          {"MZ", true, true}};

std::string number(double v)
{
    char b[32];
    snprintf(b, sizeof b, "%g", v);
    return b;
}

// The body with the points' numbers: z and m differ per point so that a measure read as a
// height (or a lost one) shows. A ring's closing point repeats its first point's numbers.
std::string body(size_t kind, const Dims& d)
{
    std::string out;
    size_t i = 0;
    for (const char* p = kKinds[kind].body; *p; ++p) {
        if (*p != '%') {
            out += *p;
            continue;
        }
        const auto [x, y] = kXY[kind][i];
        size_t first = i;
        for (size_t k = 0; k < i; ++k)
            if (kXY[kind][k] == kXY[kind][i]) first = k;
        out += number(x) + " " + number(y);
        if (d.z) out += " " + number(10 + static_cast<double>(first));
        if (d.m) out += " " + number(100 + static_cast<double>(first));
        ++i;
    }
    return out;
}

std::string lower(std::string s)
{
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

class WktDimensionForms : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(db_.loaded()) << db_.load_error();
        ASSERT_EQ(db_.query("SELECT CreateOGCTables()"), "3");
        dir_ = std::filesystem::temp_directory_path() / ("quillet_wkt_dims_" + std::to_string(getpid()));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::string one(const std::string& sql) { return db_.query(sql); }

    SqliteWithQuillet db_;
    std::filesystem::path dir_;
};

std::string quoted(const std::string& s)
{
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("''") : std::string(1, c);
    return q + "'";
}

TEST_F(WktDimensionForms, GluedAndSpacedReadAsGdalReadsTheSpacedForm)
{
    std::ofstream pairs(dir_ / "pairs.tsv");
    int cases = 0;
    for (size_t k = 0; k < std::size(kKinds); ++k) {
        for (const Dims& d : kDims) {
            const std::string b = body(k, d);
            // GDAL reads the dimension word ZM, not MZ: the reference is written with ZM.
            const std::string canonical = d.z && d.m ? "ZM" : d.letters;
            const std::string reference =
                std::string(kKinds[k].keyword) + (canonical.empty() ? "" : " " + canonical) + " " + b;
            std::vector<std::string> forms = {reference};
            if (*d.letters) {
                forms.push_back(std::string(kKinds[k].keyword) + " " + d.letters + " " + b);
                forms.push_back(std::string(kKinds[k].keyword) + d.letters + b);
                forms.push_back(std::string(kKinds[k].keyword) + d.letters + " " + b);
                forms.push_back(lower(std::string(kKinds[k].keyword) + d.letters) + " " + b);
                forms.push_back(std::string(kKinds[k].keyword) + d.letters + " EMPTY");
            }
            for (const std::string& text : forms) {
                SCOPED_TRACE(text);
                const bool empty = text.find("EMPTY") != std::string::npos;
                const std::string g = "ST_GeomFromText(" + quoted(text) + ", 500000)";
                const std::string read =
                    one("SELECT ST_AsText(" + g + "), ST_Is3D(" + g + "), ST_IsMeasured(" + g + ")");
                ASSERT_EQ(read.find("ERROR"), std::string::npos) << read;
                const std::string as_text = read.substr(0, read.find('|'));
                const std::string want_header = std::string(kKinds[k].keyword) +
                                                (canonical.empty() ? "" : " " + canonical) + " ";
                EXPECT_EQ(as_text.substr(0, want_header.size()), want_header);
                EXPECT_EQ(read.substr(as_text.size()),
                          std::string("|") + (d.z ? "1" : "0") + "|" + (d.m ? "1" : "0"));
                // Text and WKB read back as the same value.
                EXPECT_EQ(one("SELECT ST_AsText(ST_GeomFromText(ST_AsText(" + g + "), 500000))"), as_text);
                if (!empty)
                    EXPECT_EQ(one("SELECT ST_AsText(ST_GeomFromWKB(ST_AsBinary(" + g + "), 500000))"), as_text);
                if (empty) {
                    EXPECT_NE(as_text.find("EMPTY"), std::string::npos);
                    continue;
                }
                const std::string hex = one("SELECT hex(ST_AsBinary(" + g + "))");
                pairs << text << "\togr\twkt:" << reference << "\twkb:" << hex << "\n";
                pairs << text << "\togr\twkt:" << reference << "\twkt:" << as_text << "\n";
                ++cases;
            }
        }
    }
    pairs.close();
    EXPECT_EQ(cases, 6 * (1 + 4 * 5));
    EXPECT_EQ(qtest::command_output("/usr/bin/python3 '" + kPeer + "' check '" + (dir_ / "pairs.tsv").string() +
                                    "' - 2>&1"),
              "");
}

// A keyword with any other ending is refused by both readers; the ending is not taken for a
// dimension (nor ignored: "POINTS" is not a point).
TEST_F(WktDimensionForms, OtherEndingsAreRefusedAsGdalRefusesThem)
{
    const char* texts[] = {"POINTQ (1 2 3)",     "POINTS (1 2)",         "POINTMM (1 2 3)",
                           "POINTZMZ (1 2 3 4)", "LINESTRINGX (1 2, 3 4)", "POLYGONZQ ((0 0 1, 1 0 1, 1 1 1, 0 0 1))",
                           "MULTIPOINTN (1 2)"};
    std::string script = "from osgeo import ogr, gdal\ngdal.PushErrorHandler('CPLQuietErrorHandler')\n";
    for (const char* t : texts) {
        SCOPED_TRACE(t);
        EXPECT_EQ(one(std::string("SELECT ST_GeomFromText('") + t + "', 500000)"),
                  "ERROR: ST_GeomFromText failed with KIV error -199:'Shape type in the given shape is not a valid "
                  "geometry type':[4]");
        script += std::string("print('read') if ogr.CreateGeometryFromWkt('") + t + "') else None\n";
    }
    std::ofstream(dir_ / "refused.py") << script;
    EXPECT_EQ(qtest::command_output("/usr/bin/python3 '" + (dir_ / "refused.py").string() + "' 2>&1"), "");
}

}  // namespace
