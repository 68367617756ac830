// One value, one reading: the text of a value and its WKB (written here from the same text, by
// hand, as other programs write it) read alike, through ST_GeomFromText and ST_GeomFromWKB and
// through GML: the same text written back (points, z and m), area and number of points, or the
// same refusal. Multipolygon members read as their union, however they lie (nested, equal,
// overlapping, touching); a line on one place of x and y is refused everywhere, as its
// two-dimensional form is, and no column stores one.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/command_output.h"
#include "support/sqlite_fixture.h"

namespace {

using qtest::SqliteWithQuillet;

// A nested list of the text's body: numbers at the leaves.
struct Node {
    std::vector<double> numbers;  // a point
    std::vector<Node> items;      // a list
};

Node parse_list(const char*& p)
{
    Node n;
    auto blank = [&p] { while (*p == ' ') ++p; };
    blank();
    if (*p != '(') {
        while (*p && *p != ',' && *p != ')') {
            char* end = nullptr;
            n.numbers.push_back(std::strtod(p, &end));
            p = end;
            blank();
        }
        return n;
    }
    ++p;
    for (;;) {
        n.items.push_back(parse_list(p));
        blank();
        if (*p++ != ',') return n;  // ')'
    }
}

void put32(std::string& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i) b += static_cast<char>((v >> (8 * i)) & 0xff);
}

void put_points(std::string& b, const Node& list)
{
    put32(b, static_cast<uint32_t>(list.items.size()));
    for (const Node& pt : list.items)
        for (double v : pt.numbers) b.append(reinterpret_cast<const char*>(&v), 8);
}

// Little-endian ISO WKB of a LINESTRING, POLYGON, MULTILINESTRING or MULTIPOLYGON text, as hex.
std::string wkb_hex(const std::string& wkt)
{
    const size_t open = wkt.find('(');
    const std::string head = wkt.substr(0, open);
    uint32_t dims = head.find(" ZM") != std::string::npos ? 3000 : head.find(" Z") != std::string::npos ? 1000
                                                              : head.find(" M") != std::string::npos   ? 2000
                                                                                                       : 0;
    const char* p = wkt.c_str() + open;
    const Node body = parse_list(p);
    std::string b;
    auto header = [&](uint32_t code) {
        b += '\1';
        put32(b, code + dims);
    };
    auto polygon = [&](const Node& rings) {
        header(3);
        put32(b, static_cast<uint32_t>(rings.items.size()));
        for (const Node& r : rings.items) put_points(b, r);
    };
    if (head.rfind("LINESTRING", 0) == 0) {
        header(2);
        put_points(b, body);
    } else if (head.rfind("POLYGON", 0) == 0) {
        polygon(body);
    } else if (head.rfind("MULTILINESTRING", 0) == 0) {
        header(5);
        put32(b, static_cast<uint32_t>(body.items.size()));
        for (const Node& l : body.items) header(2), put_points(b, l);
    } else {
        header(6);
        put32(b, static_cast<uint32_t>(body.items.size()));
        for (const Node& poly : body.items) polygon(poly);
    }
    static const char* digits = "0123456789ABCDEF";
    std::string hex;
    for (unsigned char c : b) hex += digits[c >> 4], hex += digits[c & 15];
    return hex;
}

class TextAndWkbAlike : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(c_.loaded()) << c_.load_error();
        ASSERT_EQ(c_.query("SELECT CreateOGCTables()"), "3");
        ASSERT_EQ(c_.query("INSERT INTO st_spatial_reference_systems (auth_name, auth_srid, srtext, falsex, falsey, "
                           "xyunits) VALUES ('grid', 1, 'UNKNOWN', -45035997, -45035997, 1)"),
                  "");
    }
    // The reading of g: its text, its area and its number of points (none for an empty
    // geometry), or the fault.
    std::string reading(const std::string& g)
    {
        const std::string got = c_.query("WITH r AS (SELECT " + g + " AS g) SELECT ST_AsText(g) || ' / ' || "
                                         "CASE WHEN ST_Dimension(g) = 2 THEN ST_Area(g) ELSE 'line' END || ' / ' || "
                                         "ifnull(ST_NumPoints(g), 'none') FROM r");
        const size_t at = got.find(" failed with ");
        return at == std::string::npos ? got : got.substr(at);
    }
    SqliteWithQuillet c_;
};

// Each value reads from its text as from its WKB; where a case gives an area, that is the area
// (GEOS's, of the union of the members or of the polygon), else the fault both give.
TEST_F(TextAndWkbAlike, EveryValueReadsAsItsWkbReads)
{
    const int grid = 300001;
    const struct {
        const char* name;
        const char* wkt;
        int srid;
        const char* expect;  // the area, or the fault
    } cases[] = {
        {"member inside another", "MULTIPOLYGON (((0 0, 5 0, 5 5, 0 5, 0 0)), ((3 3, 4 3, 4 4, 3 4, 3 3)))", 500000, "25.0"},
        {"the smaller member first", "MULTIPOLYGON (((3 3, 4 3, 4 4, 3 4, 3 3)), ((0 0, 5 0, 5 5, 0 5, 0 0)))", 500000, "25.0"},
        {"member inside another, turned", "MULTIPOLYGON (((0 0, 5 0, 5 5, 0 5, 0 0)), ((3 3, 3 4, 4 4, 4 3, 3 3)))", 500000,
         "25.0"},
        {"equal members", "MULTIPOLYGON (((0 0, 5 0, 5 5, 0 5, 0 0)), ((0 0, 5 0, 5 5, 0 5, 0 0)))", 500000, "25.0"},
        {"equal members started apart", "MULTIPOLYGON (((0 0, 5 0, 5 5, 0 5, 0 0)), ((5 5, 0 5, 0 0, 5 0, 5 5)))", 500000,
         "25.0"},
        {"overlapping members", "MULTIPOLYGON (((0 0, 5 0, 5 5, 0 5, 0 0)), ((3 3, 8 3, 8 8, 3 8, 3 3)))", 500000, "46.0"},
        {"members sharing an edge", "MULTIPOLYGON (((0 0, 5 0, 5 5, 0 5, 0 0)), ((5 0, 8 0, 8 5, 5 5, 5 0)))", 500000, "40.0"},
        {"members touching at a vertex", "MULTIPOLYGON (((0 0, 5 0, 5 5, 0 5, 0 0)), ((5 5, 8 5, 8 8, 5 8, 5 5)))", 500000,
         "34.0"},
        {"member in the hole of another", "MULTIPOLYGON (((0 0, 9 0, 9 9, 0 9, 0 0), (2 2, 2 7, 7 7, 7 2, 2 2)), ((3 3, 6 3, 6 6, 3 6, 3 3)))",
         500000, "65.0"},
        {"member with a hole inside another", "MULTIPOLYGON (((0 0, 9 0, 9 9, 0 9, 0 0)), ((3 3, 6 3, 6 6, 3 6, 3 3), (4 4, 4 5, 5 5, 5 4, 4 4)))",
         500000, "81.0"},
        {"hole of two lobes with repeated vertices",
         "POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0), (5 5, 7 4, 7 6, 5 5, 3 4, 3 4, 3 6, 3 6, 5 5))", 500000, "96.0"},
        {"hole equal to its shell with repeated vertices",
         "POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0), (0 0, 0 0, 10 0, 10 10, 10 10, 0 10, 0 0))", 500000,
         " failed with KIV error -82:'Shape integrity error':[4]"},
        {"holes below a cell and a hole touching its shell on a grid of 1",
         "POLYGON ((0 0, 20 0, 20 20, 0 20, 0 0), (0 0, 5 2, 2 5, 0 0), (10 10, 10.3 10, 10.1 10.7, 10 10), "
         "(15 15, 15.3 15, 15.1 15.2, 15 15))", grid, "389.5"},
        {"the same in 4326, scaled to its grid",
         "POLYGON ((0 0, 20e-9 0, 20e-9 20e-9, 0 20e-9, 0 0), (0 0, 5e-9 2e-9, 2e-9 5e-9, 0 0), (10e-9 10e-9, 10.3e-9 10e-9, "
         "10.1e-9 10.7e-9, 10e-9 10e-9), (15e-9 15e-9, 15.3e-9 15e-9, 15.1e-9 15.2e-9, 15e-9 15e-9))", 4326, "3.895e-16"},
        {"a hole of three points", "POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0), (2 2, 3 3, 2 2))", 500000, "100.0"},
        {"a shell there and back", "POLYGON ((0 0, 10 0, 0 0, 10 0, 0 0))", 500000,
         " failed with KIV error -148:'The number of points is less than required for feature':[4]"},
        {"a hole open in z", "POLYGON Z ((0 0 1, 10 0 1, 10 10 1, 0 10 1, 0 0 1), (2 2 5, 4 4 5, 2 4 5, 2 2 9))", 500000,
         "98.0"},
        {"a shell open in z", "POLYGON Z ((0 0 1, 0 10 1, 10 10 1, 10 0 1, 0 0 7))", 500000, "100.0"},
        {"overlapping measured members with a step in m",
         "MULTIPOLYGON M (((0 0 1, 4 0 2, 4 4 3, 0 4 4, 0 0 5)), ((2 2 6, 6 2 7, 6 6 8, 2 6 9, 2 2 6)))", 500000, "28.0"},
        {"a measured member turned clockwise", "MULTIPOLYGON M (((0 0 1, 0 4 2, 4 4 3, 4 0 4, 0 0 5)), ((6 6 1, 8 6 2, 8 8 3, 6 6 4)))",
         500000, "18.0"},
        {"a line on one place, z stepping", "LINESTRING Z (1 2 3, 1 2 4)", 4326,
         " failed with KIV error -148:'The number of points is less than required for feature':[4]"},
        {"a line on one place, m stepping", "LINESTRING M (1 2 3, 1 2 4)", 4326,
         " failed with KIV error -148:'The number of points is less than required for feature':[4]"},
        {"a part on one place", "MULTILINESTRING ZM ((1 2 3 4, 1 2 4 5), (5 5 5 5, 6 6 6 6))", 4326,
         " failed with KIV error -148:'The number of points is less than required for feature':[4]"},
        {"a line with a vertical step", "LINESTRING Z (1 2 3, 1 2 4, 5 6 7)", 4326, "line"},
    };
    for (const auto& k : cases) {
        const std::string srid = std::to_string(k.srid);
        const std::string from_text = reading("ST_GeomFromText('" + std::string(k.wkt) + "', " + srid + ")");
        const std::string from_wkb = reading("ST_GeomFromWKB(x'" + wkb_hex(k.wkt) + "', " + srid + ")");
        EXPECT_EQ(from_text, from_wkb) << k.name;
        if (k.expect[0] == ' ') {
            EXPECT_EQ(from_text, k.expect) << k.name;
            continue;
        }
        const size_t a = from_text.find(" / ");
        ASSERT_NE(a, std::string::npos) << k.name << ": " << from_text;
        EXPECT_EQ(from_text.substr(a + 3, from_text.rfind(" / ") - a - 3), k.expect) << k.name << ": " << from_text;
        // What a reading gives reads back as itself.
        const std::string text = from_text.substr(0, a);
        EXPECT_EQ(reading("ST_GeomFromText('" + text + "', " + srid + ")"), from_text) << k.name;
    }
    // The member inside another is no hole: the union holds its inside; a hole open in z closes
    // on its first z.
    EXPECT_EQ(c_.query("SELECT ST_Contains(ST_GeomFromText('MULTIPOLYGON (((0 0, 5 0, 5 5, 0 5, 0 0)), ((3 3, 4 3, 4 4, "
                       "3 4, 3 3)))', 500000), ST_Point(3.5, 3.5, 500000))"),
              "1");
    EXPECT_EQ(c_.query("SELECT ST_AsText(ST_InteriorRingN(ST_GeomFromText('POLYGON Z ((0 0 1, 10 0 1, 10 10 1, 0 10 1, "
                       "0 0 1), (2 2 5, 4 4 5, 2 4 5, 2 2 9))', 500000), 1))"),
              "LINESTRING Z ( 2.0 2.0 5.0, 2.0 4.0 5.0, 4.0 4.0 5.0, 2.0 2.0 5.0)");
    // GML reads the members as their union too.
    EXPECT_EQ(c_.query("SELECT ST_Area(ST_GeomFromGML('<gml:MultiSurface srsName=\"EPSG:4326\"><gml:surfaceMember>"
                       "<gml:Polygon><gml:exterior><gml:LinearRing><gml:posList>0 0 5 0 5 5 0 5 0 0</gml:posList>"
                       "</gml:LinearRing></gml:exterior></gml:Polygon></gml:surfaceMember><gml:surfaceMember><gml:Polygon>"
                       "<gml:exterior><gml:LinearRing><gml:posList>3 3 4 3 4 4 3 4 3 3</gml:posList></gml:LinearRing>"
                       "</gml:exterior></gml:Polygon></gml:surfaceMember></gml:MultiSurface>'))"),
              "25.0");
}

// GDAL's reading of each text (Debian's interpreter and its bindings): "ISO WKB as hex<TAB>ISO
// WKT", or "refused".
std::vector<std::string> gdal_forms(const std::vector<std::string>& texts)
{
    std::string command = "/usr/bin/python3 -c 'import sys\nfrom osgeo import ogr, gdal\n"
                          "gdal.PushErrorHandler(\"CPLQuietErrorHandler\")\nfor t in sys.argv[1:]:\n"
                          "    g = ogr.CreateGeometryFromWkt(t)\n"
                          "    print(g.ExportToIsoWkb(ogr.wkbNDR).hex().upper() + \"\\t\" + g.ExportToIsoWkt() if g else "
                          "\"refused\")\n'";
    for (const std::string& t : texts) command += " '" + t + "'";
    const std::string out = qtest::command_output(command + " 2>&1");
    std::vector<std::string> lines;
    for (size_t at = 0; at < out.size();) {
        const size_t end = out.find('\n', at);
        lines.push_back(out.substr(at, end - at));
        at = end == std::string::npos ? out.size() : end + 1;
    }
    return lines;
}

// An EMPTY member of a multipoint, multilinestring or multipolygon adds nothing, in the text as
// in the WKB: each text reads as GDAL's WKB of it (which keeps the member: a point of NaN x and
// y, a line of no points, a polygon of no rings) and as GDAL's text of it (which leaves the
// member out), and a GeoPackage value of that WKB reads the same in every reader. Texts that GDAL
// refuses are refused here too.
TEST_F(TextAndWkbAlike, EmptyMembersAddNothingAsGdalReadsThem)
{
    const struct {
        const char* wkt;
        const char* expect;  // the reading of the text
    } cases[] = {
        {"MULTILINESTRING ((0 0, 2 0), EMPTY)", "MULTILINESTRING (( 0.0 0.0, 2.0 0.0)) / line / 2"},
        {"MULTILINESTRING (EMPTY)", "MULTILINESTRING EMPTY / line / none"},
        {"MULTILINESTRING (EMPTY, EMPTY)", "MULTILINESTRING EMPTY / line / none"},
        {"MULTILINESTRING (EMPTY, (0 0, 1 1), EMPTY, (5 5, 6 5))",
         "MULTILINESTRING (( 0.0 0.0, 1.0 1.0),( 5.0 5.0, 6.0 5.0)) / line / 4"},
        {"MULTILINESTRING Z ((0 0 1, 2 0 2), EMPTY)", "MULTILINESTRING Z (( 0.0 0.0 1.0, 2.0 0.0 2.0)) / line / 2"},
        {"MULTIPOLYGON (EMPTY)", "MULTIPOLYGON EMPTY / line / none"},
        {"MULTIPOLYGON (((0 0, 1 0, 1 1, 0 0)), EMPTY)", "MULTIPOLYGON ((( 0.0 0.0, 1.0 0.0, 1.0 1.0, 0.0 0.0))) / 0.5 / 4"},
        {"MULTIPOLYGON (EMPTY, ((0 0, 4 0, 4 4, 0 4, 0 0), (1 1, 1 2, 2 2, 1 1)), EMPTY, ((10 10, 12 10, 12 12, 10 10)))",
         "MULTIPOLYGON ((( 0.0 0.0, 4.0 0.0, 4.0 4.0, 0.0 4.0, 0.0 0.0),( 1.0 1.0, 1.0 2.0, 2.0 2.0, 1.0 1.0)),"
         "(( 10.0 10.0, 12.0 10.0, 12.0 12.0, 10.0 10.0))) / 17.5 / 13"},
        {"MULTIPOLYGON ZM (EMPTY, ((0 0 1 2, 4 0 1 2, 4 4 1 2, 0 0 1 2)))",
         "MULTIPOLYGON ZM ((( 0.0 0.0 1.0 2.0, 4.0 0.0 1.0 2.0, 4.0 4.0 1.0 2.0, 0.0 0.0 1.0 2.0))) / 8.0 / 4"},
        {"MULTIPOINT ((0 0), (2 0), EMPTY)", "MULTIPOINT ( 0.0 0.0, 2.0 0.0) / line / 2"},
        {"MULTIPOINT (EMPTY)", "MULTIPOINT EMPTY / line / none"},
        {"MULTIPOINT M (EMPTY, (1 2 3))", "MULTIPOINT M ( 1.0 2.0 3.0) / line / 1"},
    };
    std::vector<std::string> texts;
    for (const auto& k : cases) texts.push_back(k.wkt);
    const char* const refused[] = {"MULTILINESTRING (EMPTY EMPTY)", "MULTILINESTRING ((EMPTY))", "MULTILINESTRING (EMPTY, 0 0)",
                                   "MULTIPOLYGON (EMPTY, (0 0, 1 1))", "MULTIPOLYGON (EMPTY ((0 0, 1 0, 1 1, 0 0)))"};
    for (const char* t : refused) texts.push_back(t);
    const std::vector<std::string> gdal = gdal_forms(texts);
    ASSERT_EQ(gdal.size(), texts.size()) << (gdal.empty() ? "" : gdal[0]);

    SqliteWithQuillet gpkg;
    ASSERT_TRUE(gpkg.loaded()) << gpkg.load_error();
    ASSERT_EQ(gpkg.query("SELECT CreateGpkgTables() IS NOT NULL"), "1");
    for (size_t i = 0; i < std::size(cases); ++i) {
        const char* wkt = cases[i].wkt;
        const size_t tab = gdal[i].find('\t');
        ASSERT_NE(tab, std::string::npos) << wkt << ": " << gdal[i];
        const std::string hex = gdal[i].substr(0, tab), gdal_wkt = gdal[i].substr(tab + 1);
        const std::string from_text = reading("ST_GeomFromText('" + std::string(wkt) + "', 4326)");
        EXPECT_EQ(from_text, cases[i].expect) << wkt;
        EXPECT_EQ(reading("ST_GeomFromWKB(x'" + hex + "', 4326)"), from_text) << wkt << ", GDAL's WKB " << hex;
        EXPECT_EQ(reading("ST_GeomFromText('" + gdal_wkt + "', 4326)"), from_text) << wkt << ", GDAL's text " << gdal_wkt;
        if (from_text.find("EMPTY") != std::string::npos) continue;
        // The GeoPackage value of GDAL's WKB (no envelope): its readers answer as the WKB reads.
        const std::string blob = "x'47500001E6100000" + hex + "'";
        const std::string text = from_text.substr(0, from_text.find(" / "));
        EXPECT_EQ(gpkg.query("SELECT ST_AsText(" + blob + ")"), text) << wkt;
        EXPECT_EQ(gpkg.query("SELECT ST_NumPoints(" + blob + "), ST_MinX(" + blob + "), ST_IsValid(" + blob + ")"),
                  c_.query("SELECT ST_NumPoints(g), ST_MinX(g), 1 FROM (SELECT ST_GeomFromText('" + std::string(wkt) +
                           "', 4326) AS g)"))
            << wkt;
    }
    for (size_t i = std::size(cases); i < texts.size(); ++i) {
        EXPECT_EQ(gdal[i], "refused") << texts[i];
        EXPECT_EQ(reading("ST_GeomFromText('" + texts[i] + "', 4326)"),
                  " failed with KIV error -204:'Found syntax error in the supplied shape text':[4]")
            << texts[i];
    }
}

// A ring given twice in one polygon (the shell again as a hole, any number of times, or a hole
// twice) is refused with one status whatever the count, from text, WKB and GML alike; GEOS calls
// each of them invalid. Equal members of a multipolygon still read as their union, and a hole
// that runs along part of its shell is still cleaned. A thousand repeats are refused at once.
TEST_F(TextAndWkbAlike, ARingGivenTwiceInOnePolygonIsRefusedWhateverTheCount)
{
    const std::string shell = "(0 0, 10 0, 10 10, 0 10, 0 0)";
    const auto repeated = [&shell](int copies, const std::string& other) {
        std::string body = shell;
        for (int i = 0; i < copies; ++i) body += ", " + other;
        return "POLYGON (" + body + ")";
    };
    const std::string hole = "(2 2, 2 4, 4 4, 4 2, 2 2)";
    std::vector<std::string> refused;
    for (int k : {1, 2, 3, 4, 7}) refused.push_back(repeated(k, shell));
    refused.push_back(repeated(1, "(0 0, 0 10, 10 10, 10 0, 0 0)"));                 // turned
    refused.push_back(repeated(2, "(10 10, 0 10, 0 0, 10 0, 10 10)"));               // started apart
    refused.push_back(repeated(1, "(0 0, 0 0, 10 0, 10 10, 10 10, 0 10, 0 0)"));     // runs of a vertex
    refused.push_back(repeated(2, hole));
    refused.push_back(repeated(3, hole));
    refused.push_back("POLYGON (" + shell + ", " + hole + ", (6 6, 8 6, 8 8, 6 6), (4 2, 2 2, 2 4, 4 4, 4 2))");
    refused.push_back("MULTIPOLYGON ((" + shell + ", " + hole + ", " + hole + "), ((20 20, 30 20, 30 30, 20 20)))");
    refused.push_back("POLYGON Z ((0 0 1, 10 0 1, 10 10 1, 0 10 1, 0 0 1), (0 0 5, 0 10 5, 10 10 5, 10 0 5, 0 0 5))");

    // GEOS's verdict on each (shapely, Debian's interpreter).
    std::string script = "import sys\nfrom shapely import wkt\nprint(\" \".join(str(wkt.loads(t).is_valid) for t in sys.argv[1:]))\n";
    std::string command = "/usr/bin/python3 -c '" + script + "'";
    for (const std::string& t : refused) command += " '" + t + "'";
    std::string all_invalid;
    for (size_t i = 0; i < refused.size(); ++i) all_invalid += i ? " False" : "False";
    EXPECT_EQ(qtest::command_output(command + " 2>&1"), all_invalid + "\n");

    const std::string integrity = " failed with KIV error -82:'Shape integrity error':[4]";
    for (const std::string& t : refused) {
        EXPECT_EQ(reading("ST_GeomFromText('" + t + "', 500000)"), integrity) << t;
        EXPECT_EQ(reading("ST_GeomFromWKB(x'" + wkb_hex(t) + "', 500000)"), integrity) << t;
    }
    EXPECT_EQ(c_.query("SELECT ST_GeomFromGML('<gml:Polygon srsName=\"EPSG:4326\"><gml:exterior><gml:LinearRing><gml:posList>"
                       "0 0 10 0 10 10 0 10 0 0</gml:posList></gml:LinearRing></gml:exterior><gml:interior><gml:LinearRing>"
                       "<gml:posList>0 0 0 10 10 10 10 0 0 0</gml:posList></gml:LinearRing></gml:interior></gml:Polygon>')"),
              "ERROR: ST_GeomFromGML" + integrity);
    // A thousand repeats: refused as one is (the rings are compared by a sort, not in pairs).
    const std::string many = repeated(1000, shell);
    EXPECT_EQ(reading("ST_GeomFromText('" + many + "', 500000)"), integrity);
    EXPECT_EQ(reading("ST_GeomFromWKB(x'" + wkb_hex(many) + "', 500000)"), integrity);

    const struct {
        const char* wkt;
        const char* expect;
    } read[] = {
        {"MULTIPOLYGON (((0 0, 10 0, 10 10, 0 10, 0 0)), ((0 0, 10 0, 10 10, 0 10, 0 0)), ((10 10, 0 10, 0 0, 10 0, 10 10)))",
         "MULTIPOLYGON ((( 0.0 0.0, 10.0 0.0, 10.0 10.0, 0.0 10.0, 0.0 0.0))) / 100.0 / 5"},
        {"POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0), (0 0, 10 0, 10 5, 0 5, 0 0))",
         "POLYGON (( 0.0 5.0, 10.0 5.0, 10.0 10.0, 0.0 10.0, 0.0 5.0)) / 50.0 / 5"},
        {"POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0), (2 2, 4 2, 4 4, 2 4, 2 2), (6 6, 8 6, 8 8, 6 8, 6 6))",
         "POLYGON (( 0.0 0.0, 10.0 0.0, 10.0 10.0, 0.0 10.0, 0.0 0.0),( 2.0 2.0, 2.0 4.0, 4.0 4.0, 4.0 2.0, 2.0 2.0),"
         "( 6.0 6.0, 6.0 8.0, 8.0 8.0, 8.0 6.0, 6.0 6.0)) / 92.0 / 15"},
    };
    for (const auto& r : read) {
        EXPECT_EQ(reading("ST_GeomFromText('" + std::string(r.wkt) + "', 500000)"), r.expect) << r.wkt;
        EXPECT_EQ(reading("ST_GeomFromWKB(x'" + wkb_hex(r.wkt) + "', 500000)"), r.expect) << r.wkt;
    }
}

// A line of one place in x and y, its z or measure stepping, is refused by the readers, so no
// native or GeoPackage line column of any dimensions stores it, with or without an index; a
// GeoPackage blob that holds one is refused at the write and by every reader, as the native form.
TEST_F(TextAndWkbAlike, NoColumnStoresALineOnOnePlace)
{
    const char* const lines[] = {"LINESTRING Z (1 2 3, 1 2 4)", "LINESTRING M (1 2 3, 1 2 4)", "LINESTRING ZM (1 2 3 4, 1 2 4 5)"};
    const char* const dims[] = {"z", "m", "zm"};
    const std::string refused = "failed with KIV error -148:'The number of points is less than required for feature'";
    for (const bool geopackage : {false, true}) {
        SqliteWithQuillet c;
        ASSERT_TRUE(c.loaded()) << c.load_error();
        ASSERT_EQ(c.query(geopackage ? "SELECT CreateGpkgTables() IS NOT NULL" : "SELECT CreateOGCTables() IS NOT NULL"), "1");
        for (int d = 0; d < 3; ++d) {
            for (const bool index : {false, true}) {
                const std::string t = std::string("t_") + dims[d] + (index ? "_i" : "");
                ASSERT_EQ(c.query("CREATE TABLE " + t + "(id INTEGER PRIMARY KEY)"), "");
                ASSERT_EQ(c.query("SELECT AddGeometryColumn(NULL, '" + t + "', 'g', 4326, 'linestring" + dims[d] + "')")
                              .rfind("ERROR", 0),
                          std::string::npos);
                if (index) {
                    const std::string made = c.query("SELECT CreateSpatialIndex(NULL, '" + t + "', 'g', 'RTREEXY')");
                    ASSERT_EQ(made.rfind("ERROR", 0), std::string::npos) << made;
                }
                for (const char* w : lines) {
                    const std::string where = std::string(geopackage ? "GeoPackage " : "native ") + t + ": " + w;
                    const std::string got = c.query("INSERT INTO " + t + "(g) VALUES (ST_GeomFromText('" + w + "', 4326))");
                    EXPECT_NE(got.find(refused), std::string::npos) << where << ": " << got;
                    const std::string wkb = "x'" + wkb_hex(w) + "'";
                    EXPECT_NE(c.query("INSERT INTO " + t + "(g) VALUES (ST_GeomFromWKB(" + wkb + ", 4326))").find(refused),
                              std::string::npos)
                        << where;
                    if (geopackage) {
                        // The blob as other programs write it: header, no envelope, the WKB.
                        const std::string blob = "x'47500001E6100000" + wkb_hex(w) + "'";
                        EXPECT_EQ(c.query("INSERT INTO " + t + "(g) VALUES (" + blob + ")").rfind("ERROR", 0), 0u) << where;
                        for (const char* reader : {"ST_AsText", "ST_NumPoints", "ST_MinX", "ST_SRID"})
                            EXPECT_NE(c.query(std::string("SELECT ") + reader + "(" + blob + ")").find(refused), std::string::npos)
                                << where << ", " << reader;
                        EXPECT_EQ(c.query("SELECT ST_IsValid(" + blob + ")"), "0") << where;
                    }
                }
                EXPECT_EQ(c.query("SELECT count(*) FROM " + t), "0") << t;
            }
        }
    }
}

// A measured multipolygon with a clockwise part, stored in a two-dimensional multipolygon column
// (the measures dropped, the part turned), gives a text that, written again, reads back as
// itself: the same start of every ring.
TEST_F(TextAndWkbAlike, AMeasuredClockwisePartStoredWithoutMeasuresReadsBackAsItself)
{
    const char* const values[] = {
        "MULTIPOLYGON M (((0 0 1, 0 4 2, 4 4 3, 4 0 4, 0 0 5)), ((6 6 1, 8 6 2, 8 8 3, 6 6 4)))",
        "MULTIPOLYGON M (((0 0 1, 0 0 2, 0 4 2, 4 4 3, 4 0 4, 0 0 5)), ((6 6 1, 8 6 2, 8 8 3, 6 6 4)))",
        "MULTIPOLYGON M (((0 4 2, 4 4 3, 4 0 4, 4 0 7, 0 0 5, 0 4 9)), ((6 6 1, 8 8 3, 8 6 2, 6 6 4)))",
        "MULTIPOLYGON M (((0 0 1, 0 4 2, 4 4 3, 4 0 4, 0 0 5)), ((4 4 1, 8 8 3, 8 4 2, 4 4 4)))",
        "MULTIPOLYGON M (((0 0 1, 0 9 2, 9 9 3, 9 0 4, 0 0 5), (2 2 1, 6 2 2, 6 6 3, 2 2 4)), ((3 5 1, 4 5 2, 4 6 3, 3 5 4)))",
    };
    for (const bool geopackage : {false, true}) {
        SqliteWithQuillet c;
        ASSERT_TRUE(c.loaded()) << c.load_error();
        ASSERT_EQ(c.query(geopackage ? "SELECT CreateGpkgTables(NULL, 'epsg') IS NOT NULL" : "SELECT CreateOGCTables() IS NOT NULL"),
                  "1");
        ASSERT_EQ(c.query("CREATE TABLE t(id INTEGER PRIMARY KEY)"), "");
        ASSERT_EQ(c.query("SELECT AddGeometryColumn(NULL, 't', 'g', 4326, 'multipolygon')").rfind("ERROR", 0), std::string::npos);
        int id = 0;
        for (const char* w : values) {
            const std::string where = std::string(geopackage ? "GeoPackage: " : "native: ") + w;
            const std::string first = std::to_string(++id), again = std::to_string(++id);
            ASSERT_EQ(c.query("INSERT INTO t(id, g) VALUES (" + first + ", ST_GeomFromText('" + w + "', 4326))"), "") << where;
            ASSERT_EQ(c.query("INSERT INTO t(id, g) SELECT " + again + ", ST_GeomFromText(ST_AsText(g), 4326) FROM t WHERE id = " + first),
                      "")
                << where;
            const std::string text = c.query("SELECT ST_AsText(g) FROM t WHERE id = " + first);
            EXPECT_EQ(c.query("SELECT ST_AsText(g) FROM t WHERE id = " + again), text) << where;
            EXPECT_EQ(c.query("SELECT ST_AsText(ST_GeomFromWKB(ST_AsBinary(g), 4326)) FROM t WHERE id = " + first), text) << where;
        }
    }
}

}  // namespace
