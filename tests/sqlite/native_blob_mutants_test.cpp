// Damaged native geometry blobs through the real SQLite with the built libquillet loaded: the
// faults found in them (a ring walk writing past its offsets, a ring copied from offsets never
// written, stored boxes that disagree with the points, kinds that disagree with the byte string,
// columns taking values that do not read back) as a table of the blobs that showed them, and a
// seeded mutation run: real blobs of every kind (points, lines, polygons with holes, multis, z
// and m, circles) changed byte by byte, cut and extended, each mutant handed to every reading
// function of the extension and written into a native file's registered columns of each kind.
// The run must end without a sanitizer report, every value must read whole or be refused by
// every reader, and every value a column takes must read back whole with the column's kind and
// SRID and, with an index, the box of its own coordinates. NATIVE_BLOB_MUTANTS sets the number
// of mutants (a longer run by hand; NATIVE_BLOB_MUTANTS_TRACE names each on stderr before its
// calls); CI runs a short seeded one.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>
#include "support/sqlite_fixture.h"

namespace {

using qtest::SqliteWithQuillet;
using Bytes = std::vector<unsigned char>;

std::string hex_literal(const Bytes& b)
{
    static const char* digits = "0123456789ABCDEF";
    std::string s = "x'";
    for (unsigned char c : b) s += {digits[c >> 4], digits[c & 15]};
    return s + "'";
}

Bytes from_hex(const std::string& h)
{
    Bytes b;
    for (size_t i = 0; i + 1 < h.size(); i += 2) b.push_back(static_cast<unsigned char>(std::stoi(h.substr(i, 2), nullptr, 16)));
    return b;
}

// A native file made by CreateOGCTables, removed with the fixture.
class NativeFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = std::filesystem::temp_directory_path() /
               ("quillet_native_mutants_" + std::to_string(getpid()) + "_" + info->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        conn_ = std::make_unique<SqliteWithQuillet>((dir_ / "blobs.db").string().c_str());
        ASSERT_TRUE(conn_->loaded()) << conn_->load_error();
        ASSERT_EQ(q("SELECT CreateOGCTables()"), "3");
    }
    void TearDown() override
    {
        conn_.reset();
        std::filesystem::remove_all(dir_);
    }
    std::string q(const std::string& sql) { return conn_->query(sql); }
    Bytes blob(const std::string& sql)
    {
        const std::string h = q("SELECT hex(" + sql + ")");
        EXPECT_EQ(h.rfind("ERROR", 0), std::string::npos) << sql << ": " << h;
        return from_hex(h);
    }
    // A registered column of the declared type in its own table, with an index when asked.
    void column(const std::string& table, const std::string& type, bool index)
    {
        ASSERT_EQ(q("CREATE TABLE " + table + "(id INTEGER PRIMARY KEY)"), "");
        ASSERT_EQ(q("SELECT AddGeometryColumn(NULL, '" + table + "', 'g', 4326, '" + type + "')").rfind("ERROR", 0),
                  std::string::npos);
        if (index)
            ASSERT_EQ(q("SELECT CreateSpatialIndex(NULL, '" + table + "', 'g', 'RTREEXY')").rfind("ERROR", 0),
                      std::string::npos);
    }

    std::filesystem::path dir_;
    std::unique_ptr<SqliteWithQuillet> conn_;
};

// The blob of issue 85's item 1: a polygon of two holes, damaged so that its second part's ring
// does not close.
const char* kBrokenRings =
    "64E610000E0000001008B1C3A0FDE4179CAFB1FEEE19B1E389E482189CCF8AE58C1AA601000000000000B1C3B0FDE4179C0000000000000000"
    "AFB1FEEE1980A0D9E61D000080A0D9E61DC0A0D9E61D0000C0A0D9E61D80A8D6B90780A8D6B907008094EBDC038094EBDC03FE0000C094EBDC"
    "03C094EBDC030080BCC1960B80BCC1960B8094EBDC03809CC99B0500C09CC99B05C094EBDC0300";

std::string kiv(const char* function, int code, const char* text, int site)
{
    return std::string("ERROR: ") + function + " failed with KIV error " + std::to_string(code) + ":'" + text + "':[" +
           std::to_string(site) + "]";
}

TEST_F(NativeFile, DamagedBlobsReadWholeOrNotAtAll)
{
    const std::string broken = std::string("x'") + kBrokenRings + "'";
    const std::string square = "POLYGON ((1 1, 11 1, 11 11, 1 11, 1 1), (2 2, 4 2, 4 4, 2 4, 2 2), (6 6, 8 6, 8 8, 6 8, 6 6))";
    Bytes holes = blob("ST_GeomFromText('" + square + "', 4326)");
    ASSERT_EQ(holes[4], 15);  // 15 points: the envelope is stored after the header
    // The same polygon with its stored box changed by one low bit (the varints keep their lengths).
    Bytes box = holes;
    box[12] ^= 0x01;
    // The line of a polygon's outer ring with its kind byte saying polygon: the ring walk of a
    // line wrote one ring offset, and ring 1 was copied from offsets never written.
    Bytes line_as_polygon = blob("ST_GeomFromText('LINESTRING (1 1, 11 1, 11 11, 1 11, 1 1)', 4326)");
    line_as_polygon[8] = 16;
    // POINT Z (1 45 10) whose byte string no longer flags z, and one whose kind drops it.
    Bytes point_z = blob("ST_GeomFromText('POINT Z (1 45 10)', 4326)");
    Bytes z_unflagged = point_z;
    z_unflagged[15] = 0;
    Bytes z_unnamed = point_z;
    z_unnamed[8] = 4;
    const std::string unknown_entity = "x'64e610000000000000b3" + std::string(228, '0') + "'";
    const std::string area_without_points = "x'64e610000000000004080000000000000000'";
    const std::string broken_text = kiv("ST_AsText", -27, "Invalid shape", 2);
    const std::pair<std::string, std::string> cases[] = {
        // 1: measured neither on the plane nor on the ellipsoid, and never walked into arrays
        // sized by the ring count.
        {"SELECT ST_AsText(" + broken + ")", broken_text},
        {"SELECT ST_Area(" + broken + ")", kiv("ST_Area", -27, "Invalid shape", 2)},
        {"SELECT ST_Perimeter(" + broken + ")", kiv("ST_Perimeter", -27, "Invalid shape", 2)},
        {"SELECT ST_NumPoints(" + broken + ")", kiv("ST_NumPoints", -27, "Invalid shape", 2)},
        {"SELECT ST_Area(" + broken + ", 'meter')", kiv("ST_Area", -27, "Invalid shape", 2)},
        {"SELECT ST_Perimeter(" + broken + ", 'meter')", kiv("ST_Perimeter", -27, "Invalid shape", 2)},
        {"SELECT ST_Buffer(" + broken + ", 100, 'meter')", kiv("ST_Buffer", -27, "Invalid shape", 2)},
        {"SELECT ST_IsValid(" + broken + ")", "0"},
        // 2: ring numbers past the holes of a polygon that does read, and a blob whose kind says
        // polygon over a line, which does not.
        {"SELECT ST_AsText(ST_InteriorRingN(" + hex_literal(holes) + ", 2))", "LINESTRING ( 6.0 6.0, 6.0 8.0, 8.0 8.0, 8.0 6.0, 6.0 6.0)"},
        {"SELECT ST_InteriorRingN(" + hex_literal(holes) + ", 3)", "ERROR: ST_InteriorRingN: Invalid N"},
        {"SELECT ST_InteriorRingN(" + hex_literal(holes) + ", 4)", "ERROR: ST_InteriorRingN: Invalid N"},
        {"SELECT ST_InteriorRingN(" + hex_literal(line_as_polygon) + ", 1)", kiv("ST_InteriorRingN", -27, "Invalid shape", 2)},
        {"SELECT ST_NumInteriorRing(" + hex_literal(line_as_polygon) + ")", kiv("ST_Numinteriorring", -27, "Invalid shape", 2)},
        // 3: a stored box that disagrees with the points is answered by no function.
        {"SELECT ST_MinY(" + hex_literal(holes) + "), ST_MaxX(" + hex_literal(holes) + ")", "1.0|11.0"},
        {"SELECT ST_MinY(" + hex_literal(box) + ")", kiv("ST_MinY", -27, "Invalid shape", 2)},
        {"SELECT ST_AsText(" + hex_literal(box) + ")", broken_text},
        {"SELECT ST_EnvIntersects(" + hex_literal(box) + ", 0, 0, 20, 20)", kiv("ST_EnvIntersects", -27, "Invalid shape", 2)},
        {"SELECT ST_Intersects(" + hex_literal(box) + ", ST_GeomFromText('POINT (3 3)', 4326))", kiv("ST_Intersects", -27, "Invalid shape", 2)},
        // 4: z as the kind names it and the byte string holds it, or no point at all.
        {"SELECT ST_AsText(" + hex_literal(point_z) + "), ST_Z(" + hex_literal(point_z) + ")", "POINT Z ( 1.0 45.0 10.0)|10.0"},
        {"SELECT ST_AsText(" + hex_literal(z_unflagged) + ")", broken_text},
        {"SELECT ST_Z(" + hex_literal(z_unflagged) + ")", kiv("ST_Z", -27, "Invalid shape", 2)},
        {"SELECT ST_X(" + hex_literal(z_unnamed) + ")", kiv("ST_X", -27, "Invalid shape", 2)},
        // 5: an entity of no kind, and an area without points.
        {"SELECT ST_AsBinary(" + unknown_entity + ")", kiv("ST_AsBinary", -29, "Invalid entity type", 2)},
        {"SELECT ST_AsText(" + area_without_points + ")", broken_text},
    };
    for (const auto& [sql, want] : cases) EXPECT_EQ(q(sql), want) << sql;

    // The columns refuse what does not read, the index included; a blob that reads goes in with
    // its own box.
    column("anything", "geometry", true);
    column("polys", "polygon", true);
    column("mpoints", "multipoint", false);
    column("zpoints", "pointz", false);
    const auto refused = [](const std::string& reason) {
        return "ERROR: ST_Geometry: the geometry blob does not read whole (" + reason +
               ") and cannot be stored in a geometry column";
    };
    const std::pair<std::string, std::string> writes[] = {
        {"INSERT INTO polys(g) VALUES (" + broken + ")", refused("Invalid shape")},
        {"INSERT INTO polys(g) VALUES (" + hex_literal(box) + ")", refused("Invalid shape")},
        {"INSERT INTO zpoints(g) VALUES (" + hex_literal(z_unflagged) + ")", refused("Invalid shape")},
        {"INSERT INTO anything(g) VALUES (" + unknown_entity + ")", refused("Invalid entity type")},
        {"INSERT INTO mpoints(g) VALUES (" + area_without_points + ")", refused("Invalid shape")},
        {"INSERT INTO polys(g) VALUES (" + hex_literal(line_as_polygon) + ")", refused("Invalid shape")},
        {"INSERT INTO polys(id, g) VALUES (7, " + hex_literal(holes) + ")", ""},
        {"SELECT count(*) FROM polys UNION ALL SELECT count(*) FROM anything UNION ALL SELECT count(*) FROM mpoints", "1\n0\n0"},
        {"SELECT printf('%.6f %.6f %.6f %.6f', minx, miny, maxx, maxy) FROM st_spindex__polys_g WHERE pkid = 7",
         "1.000000 1.000000 11.000000 11.000000"},
    };
    for (const auto& [sql, want] : writes) EXPECT_EQ(q(sql), want) << sql;
}

// The blob with EXTRA after its points and the byte string's length counting it: the header, the
// stored envelope (more than 10 points) and the part table (multipart lines and areas) passed
// over, a byte appended, and the byte string's four-byte length field written again.
Bytes with_byte_after_points(Bytes b, unsigned char extra)
{
    const uint32_t points = b[4] | b[5] << 8 | b[6] << 16 | static_cast<uint32_t>(b[7]) << 24;
    size_t p = 10;
    const auto skip = [&b, &p] {
        while (b[p++] & 0x80) {
        }
    };
    if (points > 10)
        for (int i = 0; i < 4; ++i) skip();
    if (b[9] == 0x42 || b[9] == 0x44 || b[9] == 0x48) {  // multipart lines and areas
        const size_t at = p;
        skip();
        for (unsigned i = 0; i < (b[at] & 0x3Fu); ++i) skip();  // fewer than 64 parts
    }
    // The length: six bits in the first byte (with the sign bit 0x40), seven in each further one.
    uint32_t length = b[p] & 0x3Fu;
    for (int k = 0, shift = 6; b[p + k] & 0x80; shift += 7) length |= (b[p + ++k] & 0x7Fu) << shift;
    EXPECT_EQ(length, b.size() - p - 8) << "the byte string ends the blob";
    ++length;
    for (size_t k = 0; length > 0 || k == 0; ++k) {
        const unsigned bits = k == 0 ? 6 : 7;
        b[p + k] = static_cast<unsigned char>(length & ((1u << bits) - 1));
        length >>= bits;
        if (length > 0) b[p + k] |= 0x80;
    }
    b.push_back(extra);
    return b;
}

// A blob whose byte string's length counts bytes after its points is refused by every reader and
// by its column, whichever reader answers it (the plain point reader, the walk of the coordinates
// and its vector form, or the full decoder for rings with holes); the same blob without the byte
// reads and is stored.
TEST_F(NativeFile, BytesAfterThePointsAreRefusedEverywhere)
{
    const struct {
        const char* value;
        const char* type;  // a column that takes the value
    } values[] = {
        {"ST_Point(1, 2, 4326)", "point"},
        {"ST_GeomFromText('POINT ZM (1 2 3 4)', 4326)", "pointzm"},
        {"ST_GeomFromText('MULTIPOINT ((1 1), (2 2), (3 1))', 4326)", "multipoint"},
        {"ST_GeomFromText('LINESTRING (0 0, 3 4, 6 0)', 4326)", "linestring"},
        {"ST_GeomFromText('LINESTRING (0 0, 1 1, 2 0, 3 1, 4 0, 5 1, 6 0, 7 1, 8 0, 9 1, 10 0, 11 1)', 4326)", "linestring"},
        {"ST_GeomFromText('MULTILINESTRING ((0 0, 1 1, 2 0), (10 10, 11 11, 12 10))', 4326)", "multilinestring"},
        {"ST_GeomFromText('POLYGON ((0 0, 2 0, 4 0, 6 0, 8 0, 10 0, 10 5, 10 10, 5 10, 0 10, 0 5, 0 0))', 4326)", "polygon"},
        {"ST_GeomFromText('POLYGON ((1 1, 11 1, 11 11, 1 11, 1 1), (2 2, 4 2, 4 4, 2 4, 2 2))', 4326)", "polygon"},
        {"ST_GeomFromText('MULTIPOLYGON (((0 0, 1 0, 1 1, 0 0)), ((5 5, 6 5, 6 6, 5 5)))', 4326)", "multipolygon"},
    };
    const char* const readers[] = {"ST_AsText", "ST_AsBinary", "ST_NumPoints", "ST_MinX", "ST_Envelope", "ST_SRID", "ST_GeometryType"};
    int row = 0;
    for (const auto& v : values) {
        const Bytes whole = blob(v.value);
        std::vector<std::string> mutants = {hex_literal(with_byte_after_points(whole, 0)),
                                            hex_literal(with_byte_after_points(whole, 0x7F))};
        // As it was found: ST_Point(1, 2, 4326) with one byte after its point.
        if (row == 0) {
            EXPECT_EQ(mutants[0], "x'64E610000100000004010D0000000000000080A8B3D7AB1780D08991B31700'");
        }
        const std::string table = "t" + std::to_string(row++);
        column(table, v.type, true);
        EXPECT_EQ(q("INSERT INTO " + table + "(g) VALUES (" + hex_literal(whole) + ")"), "") << v.value;
        EXPECT_EQ(q("SELECT ST_AsText(" + hex_literal(whole) + ") = ST_AsText(" + v.value + ")"), "1") << v.value;
        for (const std::string& m : mutants) {
            for (const char* r : readers)
                EXPECT_EQ(q(std::string("SELECT ") + r + "(" + m + ")"), kiv(r, -27, "Invalid shape", 2)) << v.value << ", " << r;
            EXPECT_EQ(q("SELECT ST_EnvIntersects(" + m + ", 0, 0, 20, 20)"), kiv("ST_EnvIntersects", -27, "Invalid shape", 2))
                << v.value;
            EXPECT_EQ(q("SELECT ST_IsValid(" + m + ")"), "0") << v.value;
            EXPECT_EQ(q("INSERT INTO " + table + "(g) VALUES (" + m + ")"),
                      "ERROR: ST_Geometry: the geometry blob does not read whole (Invalid shape) and cannot be stored in a "
                      "geometry column")
                << v.value;
        }
        EXPECT_EQ(q("SELECT count(*) FROM " + table), "1") << v.value;
    }
}

// ---- The mutation run ----

// A reading statement: the mutant bound to ?1, the blob it came from to ?2.
struct Call {
    std::string sql;
    sqlite3_stmt* stmt = nullptr;
};

// A registered column: its table, declared type, the kind its values read as, and z and m.
struct Column {
    const char* table;
    const char* type;
    const char* kind;  // ST_GeometryType of every value it holds; null: any
    int z, m;          // 1 always, 0 never
    bool index;
};

const Column kColumns[] = {
    {"c_geometry", "geometry", nullptr, 0, 0, true},
    {"c_point", "point", "ST_POINT", 0, 0, false},
    {"c_pointz", "pointz", "ST_POINT", 1, 0, false},
    {"c_pointzm", "pointzm", "ST_POINT", 1, 1, false},
    {"c_line", "linestring", "ST_LINESTRING", 0, 0, false},
    {"c_linem", "linestringm", "ST_LINESTRING", 0, 1, false},
    {"c_polygon", "polygon", "ST_POLYGON", 0, 0, true},
    {"c_polygonz", "polygonz", "ST_POLYGON", 1, 0, false},
    {"c_mpoint", "multipoint", "ST_MULTIPOINT", 0, 0, false},
    {"c_mline", "multilinestring", "ST_MULTILINESTRING", 0, 0, false},
    {"c_mpolygon", "multipolygon", "ST_MULTIPOLYGON", 0, 0, true},
};

// Real blobs of every kind: the seeds of the mutants.
const char* kSeeds[] = {
    "ST_GeomFromText('POINT (7.4 46.9)', 4326)",
    "ST_GeomFromText('POINT Z (1 45 10)', 4326)",
    "ST_GeomFromText('POINT M (1 2 3)', 4326)",
    "ST_GeomFromText('POINT ZM (1 2 3 4)', 4326)",
    "ST_GeomFromText('MULTIPOINT ((1 1), (2 2), (3 1), (4 5), (5 2), (6 6), (7 1), (8 3), (9 9), (10 0), (11 4), (12 2))', 4326)",
    "ST_GeomFromText('LINESTRING (0 0, 3 4, 6 0)', 4326)",
    "ST_GeomFromText('LINESTRING M (0 0 0, 1 1 1, 2 0 2, 3 1 3, 4 0 4, 5 1 5, 6 0 6, 7 1 7, 8 0 8, 9 1 9, 10 0 10, 11 1 11)', 4326)",
    "ST_GeomFromText('MULTILINESTRING ((0 0, 1 1, 2 0, 3 1, 4 0, 5 1), (10 10, 11 11, 12 10, 13 11, 14 10, 15 11))', 4326)",
    "ST_GeomFromText('POLYGON ((1 1, 11 1, 11 11, 1 11, 1 1), (2 2, 4 2, 4 4, 2 4, 2 2), (6 6, 8 6, 8 8, 6 8, 6 6))', 4326)",
    "ST_GeomFromText('POLYGON Z ((0 0 1, 4 0 2, 4 4 3, 0 4 4, 0 0 1))', 4326)",
    "ST_GeomFromText('MULTIPOLYGON (((0 0, 10 0, 10 10, 0 10, 0 0), (2 2, 4 2, 4 4, 2 2)), ((20 20, 30 20, 30 30, 20 20)))', 4326)",
    "ST_Geometry(10, 20, NULL, NULL, 5, 40, 4326)",
    "ST_Geometry(10, 20, 5, 7, 5, 9, 4326)",
    "ST_Geometry(10, 20, NULL, NULL, 6, 3, 30, 24, 4326)",
    "ST_Geometry(10, 20, NULL, NULL, 0, 90, 8, 2, 16, 4326)",
    "ST_GeomFromText('POLYGON EMPTY', 4326)",
};

// Every function of the extension that reads a geometry, as the connection lists them: those of
// one argument, and those of two or three with the second blob, a number or a unit beside it.
std::vector<Call> reading_calls(sqlite3* db)
{
    std::vector<Call> calls;
    sqlite3_stmt* list = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db,
                                 "SELECT DISTINCT name, narg FROM pragma_function_list WHERE builtin = 0 AND type = 's'"
                                 " AND name LIKE 'st\\_%' ESCAPE '\\' AND narg BETWEEN 1 AND 3"
                                 " AND (flags & 0x80000) = 0 AND name NOT LIKE '%from%' AND name NOT LIKE 'st\\_vogr%'"
                                 " ESCAPE '\\' ORDER BY name, narg",
                                 -1, &list, nullptr),
              SQLITE_OK);
    while (sqlite3_step(list) == SQLITE_ROW) {
        const std::string name = reinterpret_cast<const char*>(sqlite3_column_text(list, 0));
        const int narg = sqlite3_column_int(list, 1);
        std::vector<std::string> args;
        if (narg == 1) args = {"?1"};
        if (narg == 2) args = {"?1, ?2", "?2, ?1", "?1, 1", "?1, 'meter'"};
        if (narg == 3) args = {"?1, 100, 'meter'", "?1, ?2, 'meter'", "?1, ?2, 'T********'", "?1, 1, 2"};
        for (const std::string& a : args) calls.push_back({"SELECT " + name + "(" + a + ")"});
    }
    sqlite3_finalize(list);
    for (Call& c : calls) EXPECT_EQ(sqlite3_prepare_v2(db, c.sql.c_str(), -1, &c.stmt, nullptr), SQLITE_OK) << c.sql;
    return calls;
}

// The statement's start, watched by the progress handler: one over its time is a finding.
using Clock = std::chrono::steady_clock;
Clock::time_point statement_start;
bool statement_slow = false;

int watch(void*)
{
    if (Clock::now() - statement_start <= std::chrono::seconds(10)) return 0;
    statement_slow = true;
    return 1;
}

// Binds the mutant and the seed, steps once: SQLITE_ROW or SQLITE_ERROR are the answers a reader
// may give; *text the first column as text (or the error).
int run(sqlite3* db, sqlite3_stmt* st, const Bytes& mutant, const Bytes& seed, std::string* text = nullptr)
{
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    if (mutant.empty()) sqlite3_bind_zeroblob(st, 1, 0);
    else sqlite3_bind_blob(st, 1, mutant.data(), static_cast<int>(mutant.size()), SQLITE_STATIC);
    if (sqlite3_bind_parameter_count(st) >= 2)
        sqlite3_bind_blob(st, 2, seed.data(), static_cast<int>(seed.size()), SQLITE_STATIC);
    statement_start = Clock::now();
    statement_slow = false;
    const int rc = sqlite3_step(st);
    if (text) {
        if (rc == SQLITE_DONE) {
            *text = "no row";
        } else if (rc == SQLITE_ROW) {
            const auto* t = sqlite3_column_text(st, 0);
            *text = t ? reinterpret_cast<const char*>(t) : "NULL";
        } else {
            *text = std::string("ERROR: ") + sqlite3_errmsg(db);
        }
    }
    sqlite3_reset(st);
    return statement_slow ? -1 : rc;
}

// The mutants of one seed: a byte changed (anywhere, or in the header and tables where the
// counts, kind and box live), cut, or extended.
Bytes mutate(const Bytes& seed, std::mt19937& rng)
{
    Bytes m = seed;
    const auto pick = [&](size_t n) { return static_cast<size_t>(rng() % n); };
    switch (rng() % 8) {
    case 0:
    case 1:
    case 2: m[pick(m.size())] = static_cast<unsigned char>(rng()); break;
    case 3:
    case 4: {
        const size_t head = std::min<size_t>(m.size(), 28);  // header, envelope and part table
        m[4 + pick(head - 4)] = static_cast<unsigned char>(rng());
        break;
    }
    case 5: m[pick(m.size())] ^= static_cast<unsigned char>(1u << (rng() % 8)); break;
    case 6: m.resize(pick(m.size())); break;
    default:
        for (size_t k = 1 + pick(24); k > 0; --k) m.push_back(static_cast<unsigned char>(rng() % 3 ? rng() : 0));
        break;
    }
    return m == seed ? mutate(seed, rng) : m;
}

// Box OUTER holds box INNER (to SLACK) and lies within NEAR of it: an index entry (single
// precision, rounded outward) beside the value's own box, or a parametric box beside its points.
bool S_box_holds(const std::string& entry, const std::string& own, double slack = 0, double close = 1e-5)
{
    double e[4], o[4];
    if (sscanf(entry.c_str(), "%lf %lf %lf %lf", &e[0], &e[1], &e[2], &e[3]) != 4 ||
        sscanf(own.c_str(), "%lf %lf %lf %lf", &o[0], &o[1], &o[2], &o[3]) != 4)
        return false;
    const auto near = [close](double a, double b) { return std::fabs(a - b) <= close * std::max(1.0, std::fabs(b)); };
    return e[0] <= o[0] + slack && e[1] <= o[1] + slack && e[2] >= o[2] - slack && e[3] >= o[3] - slack &&
           near(e[0], o[0]) && near(e[1], o[1]) && near(e[2], o[2]) && near(e[3], o[3]);
}

// The error number of a "failed with KIV error N:" message, or the message itself.
std::string kiv_number(const std::string& message)
{
    const size_t at = message.find("KIV error ");
    if (at == std::string::npos) return message;
    return message.substr(at + 10, message.find(':', at) - at - 10);
}

int mutant_count()
{
    const char* v = std::getenv("NATIVE_BLOB_MUTANTS");
    return v && std::atoi(v) > 0 ? std::atoi(v) : 160;
}

TEST_F(NativeFile, MutantsReadWholeOrAreRefusedEverywhere)
{
    sqlite3* db = conn_->db();
    for (const Column& c : kColumns) column(c.table, c.type, c.index);
    std::vector<Bytes> seeds;
    for (const char* sql : kSeeds) seeds.push_back(blob(sql));
    if (HasFailure()) return;
    std::vector<Call> calls = reading_calls(db);
    ASSERT_GT(calls.size(), 150u);
    sqlite3_progress_handler(db, 1000, watch, nullptr);

    // The reads of a value that tell whether it reads whole, and the facts of one that does.
    Call text{"SELECT ST_AsText(?1)"}, again{"SELECT ST_AsText(ST_GeomFromText(ST_AsText(?1), ST_SRID(?1)))"},
        points{"SELECT ST_NumPoints(?1)"}, box{"SELECT printf('%.9f %.9f %.9f %.9f', ST_MinX(?1), ST_MinY(?1), "
                                                "ST_MaxX(?1), ST_MaxY(?1))"},
        exact{"SELECT printf('%.9f %.9f %.9f %.9f', ST_MinX(w), ST_MinY(w), ST_MaxX(w), ST_MaxY(w)) FROM "
              "(SELECT ST_GeomFromWKB(ST_AsBinary(?1), ST_SRID(?1)) w)"};
    for (Call* c : {&text, &again, &points, &box, &exact})
        ASSERT_EQ(sqlite3_prepare_v2(db, c->sql.c_str(), -1, &c->stmt, nullptr), SQLITE_OK) << c->sql;
    struct Write {
        const Column* column;
        sqlite3_stmt *insert, *read, *entry;
    };
    std::vector<Write> writes;
    for (const Column& c : kColumns) {
        Write w{&c, nullptr, nullptr, nullptr};
        const std::string t = c.table;
        EXPECT_EQ(sqlite3_prepare_v2(db, ("INSERT INTO " + t + "(id, g) VALUES (1, ?1)").c_str(), -1, &w.insert, nullptr),
                  SQLITE_OK);
        EXPECT_EQ(sqlite3_prepare_v2(db,
                                     ("SELECT ST_AsText(g) IS NOT NULL AND ST_AsBinary(g) IS NOT NULL, ST_GeometryType(g), "
                                      "ST_SRID(g), ST_Is3D(g), ST_IsMeasured(g), ST_IsEmpty(g), "
                                      "printf('%.9f %.9f %.9f %.9f', ST_MinX(g), ST_MinY(g), "
                                      "ST_MaxX(g), ST_MaxY(g)) FROM " + t + " WHERE id = 1")
                                         .c_str(),
                                     -1, &w.read, nullptr),
                  SQLITE_OK);
        if (c.index)
            EXPECT_EQ(sqlite3_prepare_v2(db,
                                         ("SELECT printf('%.9f %.9f %.9f %.9f', minx, miny, maxx, maxy) FROM st_spindex__" +
                                          t + "_g WHERE pkid = 1").c_str(),
                                         -1, &w.entry, nullptr),
                      SQLITE_OK);
        writes.push_back(w);
    }
    ASSERT_EQ(q("SAVEPOINT mutants"), "");

    std::mt19937 rng(85);
    const int total = mutant_count();
    const bool trace = std::getenv("NATIVE_BLOB_MUTANTS_TRACE") != nullptr;
    int readable = 0, accepted = 0;
    long statements = 0;
    for (int i = 0; i < total && !HasFatalFailure(); ++i) {
        const Bytes& seed = seeds[static_cast<size_t>(i) % seeds.size()];
        const Bytes m = mutate(seed, rng);
        const std::string tag = "mutant " + std::to_string(i) + " " + hex_literal(m);
        // A long run by hand names each mutant before its calls, so that a crash names its blob.
        if (trace) std::fprintf(stderr, "%s\n", tag.c_str());
        for (Call& c : calls) {
            const int rc = run(db, c.stmt, m, seed);
            ++statements;
            ASSERT_TRUE(rc == SQLITE_ROW || rc == SQLITE_ERROR) << c.sql << " answered " << rc << " for " << tag;
        }
        // A value reads whole, or no reader answers its points; one that reads gives text our own
        // reader takes, and the box of its own coordinates.
        std::string t, n, b, e;
        run(db, text.stmt, m, seed, &t);
        run(db, points.stmt, m, seed, &n);
        const bool reads = t.rfind("ERROR", 0) != 0;
        if (!reads) {
            EXPECT_EQ(n.rfind("ERROR", 0), 0u) << "ST_NumPoints answers " << n << " for " << tag << ": " << t;
            // The box readers refuse it too, with the decoder's error.
            run(db, box.stmt, m, seed, &b);
            EXPECT_EQ(b.rfind("ERROR", 0), 0u) << "the box readers answer " << b << " for " << tag << ": " << t;
            if (t.find("KIV error") != std::string::npos && b.find("KIV error") != std::string::npos) {
                EXPECT_EQ(kiv_number(b), kiv_number(t)) << b << " beside " << t << ", " << tag;
            }
        } else {
            ++readable;
            std::string back;
            run(db, again.stmt, m, seed, &back);
            // A measure stored as none is written NaN, which no text reader takes.
            if (t.find("NaN") == std::string::npos)
                EXPECT_EQ(back.rfind("ERROR", 0), std::string::npos) << t << " does not read back: " << back << ", " << tag;
            run(db, box.stmt, m, seed, &b);
            run(db, exact.stmt, m, seed, &e);
            // A circle, ellipse or wedge has the box of its parameters, which holds its points.
            const bool parametric = std::string(kSeeds[static_cast<size_t>(i) % seeds.size()]).rfind("ST_Geometry(", 0) == 0;
            if (b.rfind("ERROR", 0) != 0 && e.rfind("ERROR", 0) != 0) {
                if (parametric) EXPECT_TRUE(S_box_holds(b, e, 1e-9, 1e300)) << b << " does not hold " << e << ", " << tag;
                else EXPECT_EQ(b, e) << tag << ": " << t;
            }
        }
        statements += 5;
        // Written into every column: refused, or held to the column and read back whole.
        for (const Write& w : writes) {
            const int rc = run(db, w.insert, m, seed);
            ++statements;
            ASSERT_TRUE(rc == SQLITE_DONE || rc == SQLITE_ERROR) << w.column->table << " answered " << rc << " for " << tag;
            if (rc != SQLITE_DONE) continue;
            ++accepted;
            sqlite3_reset(w.read);
            sqlite3_bind_blob(w.read, 1, m.data(), static_cast<int>(m.size()), SQLITE_STATIC);
            ASSERT_EQ(sqlite3_step(w.read), SQLITE_ROW)
                << w.column->table << " took a value that does not read back: " << sqlite3_errmsg(db) << ", " << tag;
            const auto col = [&](int k) {
                const auto* s = sqlite3_column_text(w.read, k);
                return std::string(s ? reinterpret_cast<const char*>(s) : "NULL");
            };
            const bool empty = col(5) == "1";
            EXPECT_EQ(col(0), "1") << w.column->table << ", " << tag;
            if (w.column->kind && !empty) EXPECT_EQ(col(1), w.column->kind) << w.column->table << ", " << tag;
            EXPECT_EQ(col(2), "4326") << w.column->table << ", " << tag;
            if (!empty) {
                EXPECT_EQ(col(3), std::to_string(w.column->z)) << w.column->table << ", " << tag;
                EXPECT_EQ(col(4), std::to_string(w.column->m)) << w.column->table << ", " << tag;
            }
            const std::string own_box = col(6);
            sqlite3_reset(w.read);
            statements += 1;
            if (w.entry) {
                std::string entry;
                run(db, w.entry, m, seed, &entry);
                if (empty) EXPECT_EQ(entry, "no row") << w.column->table << ", " << tag;
                else EXPECT_TRUE(S_box_holds(entry, own_box)) << w.column->table << ": the index box " << entry
                                                                 << " is not that of " << own_box << ", " << tag;
            }
            EXPECT_EQ(q("ROLLBACK TO mutants"), "");
        }
    }
    EXPECT_EQ(q("RELEASE mutants"), "");
    for (Call& c : calls) sqlite3_finalize(c.stmt);
    for (Call* c : {&text, &again, &points, &box, &exact}) sqlite3_finalize(c->stmt);
    for (Write& w : writes) {
        sqlite3_finalize(w.insert);
        sqlite3_finalize(w.read);
        sqlite3_finalize(w.entry);
    }
    sqlite3_progress_handler(db, 0, nullptr, nullptr);
    RecordProperty("mutants", total);
    RecordProperty("statements", std::to_string(statements));
    std::printf("native blob mutants: %d mutants (%d read whole), %ld statements, %d column writes taken\n", total,
                readable, statements, accepted);
}

}  // namespace
