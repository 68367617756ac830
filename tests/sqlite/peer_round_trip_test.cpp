// Geometries between this extension and its peers, on a native and a GeoPackage connection:
// every kind in 2D, Z, M and ZM, empty or not (multis of one part and of several, a hole
// touching its shell at a vertex or on an edge, polygons sharing a vertex), written by us as WKB, text and
// GeoPackage blobs (a GeoPackage file GDAL opens) and read by OGR and shapely; and written by OGR
// (ISO and flag-form type words, both byte orders) and shapely and read by us. Each must be the
// same geometry, z and m included (shapely carries no measures: it is asked only about the kinds
// without them). The peer side is tests/sqlite/peer_round_trip.py under Debian's interpreter.
// Beside it, the readers' edge cases: flagged kinds, empties, text and bytes after a geometry.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "support/command_output.h"
#include "support/sqlite_fixture.h"

namespace {

using qtest::SqliteWithQuillet;

const std::string kScript = std::string(QUILLET_SOURCE_DIR) + "/tests/sqlite/peer_round_trip.py";

struct Input {
    std::string label, wkt;
    bool measured;
    std::string expected;  // the geometry as read back (the input itself when empty)

    const std::string& want() const { return expected.empty() ? wkt : expected; }
};

// z and m as functions of the place, so a vertex that rings share has one z and one m.
std::string vertex(double x, double y, bool z, bool m)
{
    std::ostringstream out;
    out << x << ' ' << y;
    if (z) out << ' ' << 0.5 * x + 0.25 * y + 1;
    if (m) out << ' ' << 0.25 * x + y + 2;
    return out.str();
}

using Ring = std::vector<std::pair<double, double>>;

std::string list(const Ring& r, bool z, bool m)
{
    std::string out = "(";
    for (size_t i = 0; i < r.size(); ++i) out += (i ? ", " : "") + vertex(r[i].first, r[i].second, z, m);
    return out + ")";
}

std::string lists(const std::vector<Ring>& rings, bool z, bool m)
{
    std::string out = "(";
    for (size_t i = 0; i < rings.size(); ++i) out += (i ? ", " : "") + list(rings[i], z, m);
    return out + ")";
}

// Every kind in every dimension, empty and not.
std::vector<Input> inputs()
{
    const Ring line = {{1, 2}, {3, 5}, {6, 4}};
    const Ring line2 = {{11, 2}, {13, 5}};
    const Ring shell = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
    const Ring hole1 = {{2, 2}, {2, 4}, {4, 4}, {4, 2}, {2, 2}};
    const Ring hole2 = {{6, 6}, {6, 8}, {8, 8}, {6, 6}};
    const Ring small = {{20, 0}, {24, 0}, {24, 3}, {20, 0}};
    const Ring touching_shell = {{0, 0}, {5, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
    const Ring touching_hole = {{5, 0}, {3, 2}, {7, 2}, {5, 0}};
    const Ring beside = {{10, 0}, {14, 0}, {14, 4}, {10, 0}};
    struct Shape {
        const char* label;
        const char* kind;
        std::vector<std::vector<Ring>> body;  // per part its rings (lines: one each; points: one point)
        std::vector<std::vector<Ring>> read = {};  // the body read back, when it differs
    };
    const Shape shapes[] = {
        {"point", "POINT", {{{{1, 2}}}}},
        {"line", "LINESTRING", {{line}}},
        {"polygon with holes", "POLYGON", {{shell, hole1, hole2}}},
        {"hole touching its shell at a vertex", "POLYGON", {{touching_shell, touching_hole}}},
        // The shell gains the vertex where the hole touches it, with the z and m interpolated
        // along the edge (those of the hole's vertex there: z and m are linear in x and y).
        {"hole touching its shell on an edge", "POLYGON", {{shell, touching_hole}}, {{touching_shell, touching_hole}}},
        {"multipoint of one", "MULTIPOINT", {{{{1, 2}}}}},
        {"multipoint", "MULTIPOINT", {{{{1, 2}}}, {{{3, 4}}}, {{{5, 6}}}}},
        {"multiline of one", "MULTILINESTRING", {{line}}},
        {"multiline", "MULTILINESTRING", {{line}, {line2}}},
        {"multipolygon of one", "MULTIPOLYGON", {{shell, hole1}}},
        {"multipolygon, smaller part first", "MULTIPOLYGON", {{small}, {shell, hole1, hole2}}},
        {"polygons sharing a vertex", "MULTIPOLYGON", {{shell}, {beside}}},
    };
    const struct {
        const char* word;
        bool z, m;
    } dims[] = {{"", false, false}, {" Z", true, false}, {" M", false, true}, {" ZM", true, true}};
    std::vector<Input> out;
    std::map<std::string, bool> empties;
    for (const auto& d : dims) {
        for (const Shape& s : shapes) {
            const std::string kind = std::string(s.kind) + d.word;
            const std::string base = s.kind;
            auto text = [&](const std::vector<std::vector<Ring>>& parts) {
                if (base == "POINT" || base == "LINESTRING") return list(parts[0][0], d.z, d.m);
                if (base == "POLYGON") return lists(parts[0], d.z, d.m);
                std::string body = "(";
                for (size_t p = 0; p < parts.size(); ++p) {
                    body += p ? ", " : "";
                    body += base == "MULTIPOLYGON" ? lists(parts[p], d.z, d.m) : list(parts[p][0], d.z, d.m);
                }
                return body + ")";
            };
            out.push_back({std::string(s.label) + d.word, kind + " " + text(s.body), d.m,
                           s.read.empty() ? "" : kind + " " + text(s.read)});
            if (!empties[kind]) {
                empties[kind] = true;
                out.push_back({"empty " + kind, kind + " EMPTY", d.m, ""});
            }
        }
    }
    return out;
}

class PeerRoundTrip : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = std::filesystem::temp_directory_path() / ("quillet_round_trip_" + std::to_string(getpid()));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::string path(const char* name) const { return (dir_ / name).string(); }
    static std::string python(const std::string& args)
    {
        return qtest::command_output("/usr/bin/python3 '" + kScript + "' " + args + " 2>&1");
    }

    std::filesystem::path dir_;
};

// A check for the peer: expected and actual sources ("wkt:", "wkb:", "gpkg:").
struct Check {
    std::string label, reader, expected, actual;
};

// Our WKB and text of a geometry made by SQL; empty strings when it fails (reported).
struct Ours {
    std::string wkb, text;
};

Ours ours(SqliteWithQuillet& c, const std::string& geometry, const std::string& label)
{
    const std::string row = c.query("SELECT hex(ST_AsBinary(g)), ST_AsText(g) FROM (SELECT " + geometry + " AS g)");
    const size_t bar = row.find('|');
    if (row.rfind("ERROR", 0) == 0 || bar == std::string::npos) {
        ADD_FAILURE() << label << ": " << geometry << " -> " << row;
        return {};
    }
    return {row.substr(0, bar), row.substr(bar + 1)};
}

TEST_F(PeerRoundTrip, OursReadByPeersAndTheirsByUs)
{
    const std::vector<Input> in = inputs();
    {
        std::ofstream f(path("inputs.tsv"));
        for (const Input& i : in) f << i.label << '\t' << i.wkt << '\n';
    }
    ASSERT_EQ(python("encode '" + path("inputs.tsv") + "' '" + path("theirs.tsv") + "'"), "");
    std::vector<std::vector<std::string>> theirs;  // label, writer, hex
    {
        std::ifstream f(path("theirs.tsv"));
        for (std::string line; std::getline(f, line);) {
            std::vector<std::string> cols;
            std::stringstream s(line);
            for (std::string col; std::getline(s, col, '\t');) cols.push_back(col);
            ASSERT_EQ(cols.size(), 3u) << line;
            theirs.push_back(cols);
        }
    }
    // OGR writes each input in four forms; shapely twice more for the kinds without measures.
    size_t unmeasured = 0;
    std::map<std::string, const Input*> by_label;
    for (const Input& i : in) {
        unmeasured += i.measured ? 0 : 1;
        by_label[i.label] = &i;
    }
    ASSERT_EQ(theirs.size(), 4 * in.size() + 2 * unmeasured);
    for (const auto& t : theirs) ASSERT_EQ(by_label.count(t[0]), 1u) << t[0];

    SqliteWithQuillet native(":memory:");
    ASSERT_TRUE(native.loaded()) << native.load_error();
    ASSERT_EQ(native.query("SELECT CreateOGCTables()"), "3");
    auto gpkg = std::make_unique<SqliteWithQuillet>(path("rt.gpkg").c_str());
    ASSERT_TRUE(gpkg->loaded()) << gpkg->load_error();
    ASSERT_EQ(gpkg->query("SELECT CreateGpkgTables()"), "10");
    // A layer of any kind whose z and m are optional.
    for (const char* sql : {"CREATE TABLE rt(fid INTEGER PRIMARY KEY, geom GEOMETRY)",
                            "INSERT INTO gpkg_contents(table_name, data_type, identifier, srs_id) "
                            "VALUES ('rt', 'features', 'rt', 4326)",
                            "INSERT INTO gpkg_geometry_columns VALUES ('rt', 'geom', 'GEOMETRY', 4326, 2, 2)"})
        ASSERT_EQ(gpkg->query(sql), "") << sql;

    // One transaction for the rows of the file.
    ASSERT_EQ(gpkg->query("BEGIN"), "");
    std::vector<Check> checks;
    int fid = 0;
    for (const bool geopackage : {false, true}) {
        SqliteWithQuillet& c = geopackage ? *gpkg : native;
        const std::string flavour = geopackage ? " (GeoPackage)" : " (native)";
        // Ours, read by the peers; on the native connection in a projected system too, whose
        // grid and false origins differ.
        for (const Input& i : in) {
            if (!geopackage) {
                const std::string label = i.label + " in 3857" + flavour;
                const Ours o = ours(c, "ST_GeomFromText('" + i.wkt + "', 3857)", label);
                if (!o.wkb.empty()) {
                    checks.push_back({label + " WKB", "ogr", "wkt:" + i.want(), "wkb:" + o.wkb});
                    checks.push_back({label + " text", "ogr", "wkt:" + i.want(), "wkt:" + o.text});
                }
            }
            const std::string label = i.label + flavour;
            const std::string made = "ST_GeomFromText('" + i.wkt + "', 4326)";
            const Ours o = ours(c, made, label);
            if (o.wkb.empty()) continue;
            const std::string want = "wkt:" + i.want();
            checks.push_back({label + " WKB", "ogr", want, "wkb:" + o.wkb});
            checks.push_back({label + " text", "ogr", want, "wkt:" + o.text});
            if (!i.measured) {
                checks.push_back({label + " WKB", "shapely", want, "wkb:" + o.wkb});
                checks.push_back({label + " text", "shapely", want, "wkt:" + o.text});
            }
            if (geopackage) {
                ++fid;
                EXPECT_EQ(c.query("INSERT INTO rt(fid, geom) VALUES (" + std::to_string(fid) + ", " + made + ")"), "")
                    << label;
                checks.push_back({label + " blob", "ogr", want, "gpkg:" + std::to_string(fid)});
            }
        }
        // Theirs, read by us: the same geometry as OGR reads from their bytes (or, where we
        // add a vertex, the input as read back).
        for (const auto& t : theirs) {
            const std::string label = t[0] + " by " + t[1] + flavour;
            const std::string made = "ST_GeomFromWKB(X'" + t[2] + "', 4326)";
            const Ours o = ours(c, made, label);
            if (o.wkb.empty()) continue;
            const std::string& read = by_label[t[0]]->expected;
            const std::string want = read.empty() ? "wkb:" + t[2] : "wkt:" + read;
            checks.push_back({label + ", our WKB", "ogr", want, "wkb:" + o.wkb});
            checks.push_back({label + ", our text", "ogr", want, "wkt:" + o.text});
            if (geopackage) {
                ++fid;
                EXPECT_EQ(c.query("INSERT INTO rt(fid, geom) VALUES (" + std::to_string(fid) + ", " + made + ")"), "")
                    << label;
                checks.push_back({label + ", our blob", "ogr", want, "gpkg:" + std::to_string(fid)});
            }
        }
    }
    ASSERT_EQ(gpkg->query("COMMIT"), "");
    gpkg.reset();
    {
        std::ofstream f(path("checks.tsv"));
        for (const Check& k : checks) f << k.label << '\t' << k.reader << '\t' << k.expected << '\t' << k.actual << '\n';
    }
    EXPECT_GT(checks.size(), 1500u);
    EXPECT_EQ(python("check '" + path("checks.tsv") + "' '" + path("rt.gpkg") + "'"), "");
}

// The readers' edge cases on both connections: WKB type words with the Z and M flags name the
// kinds their ISO words do (a multi of one part stays a multi, an empty keeps its kind); the
// empty point is written as a point; text after EMPTY and bytes after a whole WKB geometry are
// refused; an empty element of a multipoint adds nothing.
TEST_F(PeerRoundTrip, ReaderEdgeCases)
{
    const std::string syntax = "failed with KIV error -204:'Found syntax error in the supplied shape text':[4]";
    const std::pair<std::string, std::string> cases[] = {
        {"ST_AsText(ST_GeomFromWKB(X'0104000080010000000101000080000000000000f03f00000000000000400000000000000840', 4326))",
         "MULTIPOINT Z ( 1.0 2.0 3.0)"},
        {"ST_AsText(ST_GeomFromWKB(X'0104000040010000000101000040000000000000f03f00000000000000400000000000000840', 4326))",
         "MULTIPOINT M ( 1.0 2.0 3.0)"},
        {"ST_AsText(ST_GeomFromWKB(X'010200008000000000', 4326))", "LINESTRING Z EMPTY"},
        {"ST_AsText(ST_GeomFromWKB(X'010600004000000000', 4326))", "MULTIPOLYGON M EMPTY"},
        {"hex(ST_AsBinary(ST_GeomFromWKB(X'010200008000000000', 4326)))", "01EA03000000000000"},
        {"ST_AsText(ST_GeomFromWKB(X'0101000080000000000000f87f000000000000f87f000000000000f87f', 4326))",
         "POINT Z EMPTY"},
        {"ST_AsText(ST_MPointFromWKB(X'0104000080010000000101000080000000000000f03f00000000000000400000000000000840', 4326))",
         "MULTIPOINT Z ( 1.0 2.0 3.0)"},
        {"hex(ST_AsBinary(ST_GeomFromText('POINT M EMPTY', 4326)))", "01D1070000000000000000F87F000000000000F87F000000000000F87F"},
        {"ST_AsText(ST_GeomFromText('POINT EMPTY garbage', 4326))", "ERROR: ST_GeomFromText " + syntax},
        {"ST_AsText(ST_GeomFromText('LINESTRING EMPTY xyz', 4326))", "ERROR: ST_GeomFromText " + syntax},
        {"ST_AsText(ST_GeomFromText('MULTIPOLYGON EMPTY 1 2', 4326))", "ERROR: ST_GeomFromText " + syntax},
        {"ST_AsText(ST_GeomFromText('POINT Z EMPTY  ', 4326))", "POINT Z EMPTY"},
        {"ST_AsText(ST_GeomFromText('MULTIPOINT (EMPTY, (1 2))', 4326))", "MULTIPOINT ( 1.0 2.0)"},
        {"ST_AsText(ST_GeomFromText('MULTIPOINT Z (3 4 5, EMPTY)', 4326))", "MULTIPOINT Z ( 3.0 4.0 5.0)"},
        {"ST_AsText(ST_GeomFromText('MULTIPOINT (EMPTY, EMPTY)', 4326))", "MULTIPOINT EMPTY"},
        {"ST_AsText(ST_GeomFromText('MULTIPOINT (EMPTY x)', 4326))", "ERROR: ST_GeomFromText " + syntax},
        {"ST_AsText(ST_GeomFromWKB(X'0101000000000000000000f03f0000000000000040ffff', 4326))",
         "ERROR: ST_GeomFromWKB failed with KIV error -27:'Invalid shape: 2 bytes after the end of the geometry':[4]"},
        {"ST_AsText(ST_GeomFromWKB(X'01020000000000000000', 4326))",
         "ERROR: ST_GeomFromWKB failed with KIV error -27:'Invalid shape: 1 byte after the end of the geometry':[4]"},
    };
    SqliteWithQuillet native(":memory:");
    ASSERT_EQ(native.query("SELECT CreateOGCTables()"), "3");
    SqliteWithQuillet gpkg(path("cases.gpkg").c_str());
    ASSERT_EQ(gpkg.query("SELECT CreateGpkgTables()"), "10");
    for (SqliteWithQuillet* c : {&native, &gpkg}) {
        for (const auto& [sql, want] : cases) EXPECT_EQ(c->query("SELECT " + sql), want) << sql;
    }
}

}  // namespace
