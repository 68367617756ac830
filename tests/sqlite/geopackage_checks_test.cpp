// GeoPackage checks through the real SQLite with the built libquillet loaded: the text dump of
// geometry blobs (hand-made from the WKB layout, cut and mutated), the filter-envelope record,
// CheckGpkgGeometry, and CheckGpkgMetadata on catalogs made by CreateGpkgTables, broken on
// purpose, and written by ogr2ogr.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>
#include "shape/model/sg_types.h"
#include "support/sqlite_fixture.h"

// Routines of the SQL layer called directly (they reach no SQLite routine).
extern "C" int db_geopackage_geometry_dump(const unsigned char* blob, int64_t length, int host_little_endian,
                                           char16_t** text, int64_t* bytes);
// The routine is given no size for blob, so the caller must provide the room; the EnvelopeBlob
// test passes 36 bytes, four of head and four doubles.
extern "C" void db_envelope_to_blob(const SgEnvelope* envelope, unsigned char* blob);

namespace {

using qtest::SqliteWithQuillet;
using Bytes = std::vector<unsigned char>;

// GeoPackage blobs written from the layout: header, then little-endian ISO WKB.
struct Gp {
    Bytes b;
    // In the flags byte, bit 0 says that the srs_id is little-endian, bits 1 to 3 give the
    // envelope kind, bit 4 marks an empty geometry and bit 5 an extended one. Callers must keep
    // bit 0 set, since the id is always written lowest byte first.
    explicit Gp(int flags = 0x01, int srs_id = 4326)
    {
        // The magic "GP", version 0 and the flags; with the four bytes of the id the header is 8
        // bytes long. Tests that patch b[2] or b[3] rely on this order.
        b = {'G', 'P', 0, static_cast<unsigned char>(flags)};
        i32(static_cast<uint32_t>(srs_id));
    }
    // The writers return the object itself, so a geometry is spelled out as one chain in the order
    // of its bytes.
    Gp& u8(int v) { b.push_back(static_cast<unsigned char>(v)); return *this; }
    // Lowest byte first: 1003, which is 0x03EB, goes out as EB 03 00 00.
    Gp& i32(uint32_t v) { for (int i = 0; i < 4; ++i) u8((v >> (8 * i)) & 0xFF); return *this; }
    Gp& f64(double d)
    {
        // The bits of the double are moved to an integer and written by shifting, which gives
        // little-endian output whatever the byte order of the host.
        uint64_t v;
        memcpy(&v, &d, 8);
        for (int i = 0; i < 8; ++i) u8(static_cast<int>((v >> (8 * i)) & 0xFF));
        return *this;
    }
    // The start of any WKB geometry: byte order 1, then the type. ISO WKB adds 1000 to the type
    // for Z and 3000 for Z and M, so 3003 is a polygon with both.
    Gp& head(uint32_t type) { return u8(1).i32(type); }
    // Takes any number of values, not just pairs; Z and M are passed through it too, point after
    // point.
    Gp& xy(std::initializer_list<double> values) { for (double v : values) f64(v); return *this; }
    // The blob as an SQL literal, x'4750...', to be put straight into a statement.
    std::string hex() const
    {
        static const char* digits = "0123456789ABCDEF";
        std::string s = "x'";
        // The high half of the byte comes first: 0x47 gives the digits 4 and 7.
        for (unsigned char c : b) s += {digits[c >> 4], digits[c & 15]};
        return s + "'";
    }
};

// The dump as UTF-8 (ASCII), or "status <n>".
std::string dump(const Bytes& b)
{
    char16_t* text = nullptr;
    int64_t bytes = 0;
    // The fourth argument says that the host is little-endian. A status other than zero means that
    // there is no text to read.
    const int st = db_geopackage_geometry_dump(b.data(), static_cast<int64_t>(b.size()), 1, &text, &bytes);
    if (st) return "status " + std::to_string(st);
    std::string out;
    // The length comes in bytes and the text in two-byte units, hence the halving. Narrowing each
    // unit to a char is right only for ASCII.
    for (int64_t i = 0; i < bytes / 2; ++i) out += static_cast<char>(text[i]);
    // The text was allocated by the dump routine and is the caller's to free.
    free(text);
    return out;
}

// One ring of 4 points with Z, closed on (0 0 1): 8 bytes of header, 13 up to the point count and
// 96 of coordinates, 117 in all. Every field is used, so each shorter cut of it is incomplete.
Gp polygon_z()
{
    Gp g;
    g.head(1003).i32(1).i32(4).xy({0, 0, 1, 4, 0, 2, 4, 3, 3, 0, 0, 1});
    return g;
}

// A point and a line of two points. Each member has its own byte order and type, as WKB asks, so a
// reader has to walk the first to find the second.
Gp collection()
{
    Gp g;
    g.head(7).i32(2).head(1).xy({1, 2}).head(2).i32(2).xy({0, 0, 3, 3});
    return g;
}

// Compares whole dumps, line by line: the kind, the counts, then one line for each point with
// eight decimals. The second half lists blobs that must end in a status instead.
TEST(GeoPackageDump, LinesByKind)
{
    struct Case {
        Bytes blob;
        std::string want;
    };
    // Flags 0x11 are the byte order bit and the empty bit. WKB has no count for a point, so an
    // empty one is written with NaN for both coordinates.
    Gp empty_point(0x11);
    empty_point.head(1).xy({NAN, NAN});
    // Four values to a point, and M is 7 throughout, so a dump that mixed up Z and M would show
    // it.
    Gp zm(0x01);
    zm.head(3003).i32(1).i32(4).xy({0, 0, 1, 7, 4, 0, 2, 7, 4, 3, 3, 7, 0, 0, 1, 7});
    Gp multipoint;
    multipoint.head(4).i32(2).head(1).xy({1.5, 2.5}).head(1).xy({-3, 4});
    Gp big_endian;  // byte order 0 throughout
    // Byte order 0, the type 2 in four bytes with the highest first, the count 1 likewise, then 3F
    // F0, the first two bytes of 1.0. Only the WKB is big-endian: the header still carries flags
    // 0x01, since each part states its own byte order.
    big_endian.u8(0).u8(0).u8(0).u8(0).u8(2).u8(0).u8(0).u8(0).u8(1).u8(0x3F).u8(0xF0);
    // Six zero bytes complete 1.0 (3F F0 and zeros); 0x40 and the seven zeros below make 2.0.
    for (int i = 0; i < 6; ++i) big_endian.u8(0);
    big_endian.u8(0x40);
    for (int i = 0; i < 7; ++i) big_endian.u8(0);
    Gp nested;  // a collection holding a multilinestring: passed over without lines
    nested.head(7).i32(2).head(5).i32(1).head(2).i32(2).xy({0, 0, 1, 1}).head(1).xy({5, 6});
    Gp enveloped(0x03);  // envelope kind 1: 32 bytes before the WKB
    // The four doubles are the envelope and not points; the line after them has a count of 0 and
    // must dump as EMPTY, which it can only if the reader skipped exactly 32 bytes.
    enveloped.xy({0, 0, 1, 1}).head(2).i32(0);
    const Case cases[] = {
        {empty_point.b, "POINT\nEMPTY\n"},
        {polygon_z().b,
         "POLYGON Z\n1 ring\n4 points\n0.00000000,0.00000000,1.00000000\n4.00000000,0.00000000,2.00000000\n"
         "4.00000000,3.00000000,3.00000000\n0.00000000,0.00000000,1.00000000\n"},
        {zm.b, "POLYGON ZM\n1 ring\n4 points\n0.00000000,0.00000000,1.00000000,7.00000000\n"
               "4.00000000,0.00000000,2.00000000,7.00000000\n4.00000000,3.00000000,3.00000000,7.00000000\n"
               "0.00000000,0.00000000,1.00000000,7.00000000\n"},
        {multipoint.b, "MULTIPOINT\n2 points\n1.50000000,2.50000000\n-3.00000000,4.00000000\n"},
        {collection().b, "MULTIPOLYGONS\n2 Parts\nPOINT\n1.00000000,2.00000000\nLINESTRING\n2 points\n"
                         "0.00000000,0.00000000\n3.00000000,3.00000000\n"},
        {big_endian.b, "LINESTRING\n1 points\n1.00000000,2.00000000\n"},
        {nested.b, "MULTIPOLYGONS\n2 Parts\nPOINT\n5.00000000,6.00000000\n"},
        {enveloped.b, "LINESTRING\nEMPTY\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(dump(c.blob), c.want);

    // Flags 0x21 set bit 5, the mark of an extended blob, whose body need not be WKB. It gets a
    // status of its own, -29.
    Gp extended(0x21);
    extended.head(1).xy({1, 2});
    Gp unknown;
    unknown.head(8).xy({1, 2});
    // A sound blob with one byte changed, so the version is all that can be refused.
    Gp wrong_version = polygon_z();
    wrong_version.b[2] = 1;
    // 0x0B is binary 00001011: bit 0 set, and bits 1 to 3 holding 5. The GeoPackage standard
    // defines the kinds 0 to 4, so the length of this envelope is unknown.
    Gp bad_envelope(0x0B);  // envelope kind 5
    bad_envelope.head(1).xy({1, 2});
    Gp short_ring;  // ring count says 2, one ring present
    short_ring.head(3).i32(2).i32(4).xy({0, 0, 1, 0, 1, 1, 0, 0});
    // Three statuses are told apart: -29 for the extended blob, -2006 for the type 8, and -27 for
    // a blob whose structure does not hold.
    const std::pair<Bytes, int> failures[] = {
        {extended.b, -29}, {unknown.b, -2006}, {wrong_version.b, -27}, {bad_envelope.b, -27}, {short_ring.b, -27},
    };
    for (const auto& [blob, status] : failures) EXPECT_EQ(dump(blob), "status " + std::to_string(status));
}

// Short fuzz run: every cut of the blobs and random byte changes are answered without reading
// past the blob (the sanitizer build watches); no cut blob dumps.
TEST(GeoPackageDump, CutAndMutatedBlobs)
{
    // A fixed seed, so that each run makes the same changes and a failure can be repeated.
    std::mt19937 rng(34);
    for (const Bytes& b : {polygon_z().b, collection().b}) {
        // Runs over every length from 0 to one byte short of the whole. rfind with position 0
        // tests for a prefix: it finds "status " at the start or not at all.
        for (size_t cut = 0; cut < b.size(); ++cut)
            EXPECT_EQ(dump(Bytes(b.begin(), b.begin() + static_cast<long>(cut))).rfind("status ", 0), 0u) << cut;
        for (int i = 0; i < 3000; ++i) {
            Bytes m = b;
            // The index runs from 8 to the last byte, so the header stays as it was and the
            // changes fall on the WKB, where the counts and types are.
            for (int k = 0; k < 3; ++k) m[8 + rng() % (m.size() - 8)] = static_cast<unsigned char>(rng());
            // The new length lies between 9 and the present one, so the blob shrinks or stays and
            // is not padded with zeros.
            m.resize(9 + rng() % (m.size() - 8));
            // The answer is not compared: some changed blobs are still valid. What counts is that
            // the call returns without reading outside the vector.
            dump(m);
        }
    }
}

TEST(GeoPackageDump, EnvelopeBlob)
{
    const SgEnvelope e{0, 0, 1, 1};
    // Four bytes of head and 4 * 8 of coordinates.
    unsigned char blob[36];
    // Filled with a pattern first, so that bytes the routine left unwritten would show as 0xAA
    // where zeros are expected.
    memset(blob, 0xAA, sizeof blob);
    db_envelope_to_blob(&e, blob);
    const unsigned char head[4] = {1, 0, 0, 0};  // int16 1 on this little-endian host, two zero bytes
    EXPECT_EQ(memcmp(blob, head, 4), 0);
    double values[4];
    // The doubles start at offset 4, which is not aligned for them, so they are copied out and not
    // read through a pointer.
    memcpy(values, blob + 4, sizeof values);
    EXPECT_EQ(values[0], 0.0);
    EXPECT_EQ(values[1], 0.0);
    EXPECT_EQ(values[2], 1.0);
    EXPECT_EQ(values[3], 1.0);
}

// A GeoPackage made by CreateGpkgTables in a temporary file.
class GeoPackageChecks : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps parallel runs apart; TearDown removes the whole directory.
        dir_ = std::filesystem::temp_directory_path() / ("quillet_gpkg_checks_" + std::to_string(getpid()));
        std::filesystem::create_directories(dir_);
        path_ = (dir_ / "checks.gpkg").string();
        // A file left by an earlier process with the same id would be opened with its old tables,
        // and the catalog would not be a fresh one.
        std::filesystem::remove(path_);
        conn_ = std::make_unique<SqliteWithQuillet>(path_.c_str());
        ASSERT_TRUE(conn_->loaded()) << conn_->load_error();
        // The answer is compared as text; a catalog that was not made in full stops the test here,
        // before its checks can report on it.
        ASSERT_EQ(q("SELECT CreateGpkgTables()"), "10");
    }
    void TearDown() override
    {
        // The connection is closed before its files are deleted, so SQLite does not hold a
        // database whose file is gone.
        conn_.reset();
        std::filesystem::remove_all(dir_);
    }
    std::string q(const std::string& sql) { return conn_->query(sql); }
    // For statements that must succeed; the SQL and SQLite's message are printed on failure. The
    // assertion ends only this helper, and the test itself goes on.
    void exec(const std::string& sql)
    {
        ASSERT_EQ(sqlite3_exec(conn_->db(), sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
            << sql << ": " << sqlite3_errmsg(conn_->db());
    }

    std::filesystem::path dir_;
    // Kept apart from the connection so that a test can open the same file a second time, as
    // RenamedTypeColumn does.
    std::string path_;
    // Held by pointer so that it can be closed early or replaced by a new connection in the middle
    // of a test.
    std::unique_ptr<SqliteWithQuillet> conn_;
};

TEST_F(GeoPackageChecks, DumpAndCheckGeometryFunctions)
{
    // A point that is sound in itself but names the spatial reference 1234, for which the new
    // catalog has no row.
    Gp unknown_srs(0x01, 1234);
    unknown_srs.head(1).xy({1, 2});
    Gp extended(0x21);
    extended.head(1).xy({1, 2});
    Gp bad_member;  // a collection whose second member is cut short
    // The line announces 5 points and has the coordinates of one, so the fault lies behind a good
    // first member and is met only by walking on to the second.
    bad_member.head(7).i32(2).head(1).xy({1, 2}).head(2).i32(5).xy({0, 0});
    // The two functions answer bad blobs differently: the dump raises an error, the check returns
    // the finding as its text. x'4750000100000000' is a bare 8-byte header without any WKB, and
    // x'4750' is the magic alone. The extended blob is refused by both, in different words.
    const std::pair<std::string, std::string> cases[] = {
        {"SELECT quote(DumpGpkgGeometry(NULL)), quote(CheckGpkgGeometry(NULL))", "NULL|NULL"},
        {"SELECT DumpGpkgGeometry(1)", "ERROR: Invalid argument type, DumpGpkgGeometry"},
        {"SELECT CheckGpkgGeometry('x')", "ERROR: Invalid argument type, CheckGpkgGeometry"},
        {"SELECT DumpGpkgGeometry(ST_GeomFromText('POINT EMPTY', 4326))", "POINT\nEMPTY\n"},
        {"SELECT DumpGpkgGeometry(" + extended.hex() + ")",
         "ERROR: DumpGpkgGeometry failed with KIV error -29:'Invalid entity type':[1]"},
        {"SELECT DumpGpkgGeometry(x'4750000100000000')",
         "ERROR: DumpGpkgGeometry failed with KIV error -27:'Invalid shape':[1]"},
        {"SELECT CheckGpkgGeometry(ST_GeomFromText('POLYGON ((0 0, 1 0, 1 1, 0 0))', 4326))", "OK"},
        {"SELECT CheckGpkgGeometry(" + collection().hex() + ")", "OK"},
        {"SELECT CheckGpkgGeometry(" + unknown_srs.hex() + ")", "Spatial reference entry does not exist"},
        {"SELECT CheckGpkgGeometry(x'4750')", "Invalid geometry type"},
        {"SELECT CheckGpkgGeometry(" + extended.hex() + ")", "Invalid geometry type"},
        {"SELECT CheckGpkgGeometry(" + bad_member.hex() + ")", "Geometry blob is truncated"},
    };
    // The loop keeps on after a mismatch and prints the statement, which contains the blob in hex.
    for (const auto& [sql, want] : cases) EXPECT_EQ(q(sql), want) << sql;
}

// Every function reads a blob one way, or every one refuses it. A blob cut short is refused by
// the decoders as truncated and is not valid; header flag bits 6 and 7, reserved by the
// GeoPackage standard, are refused by every reader instead of some reading the geometry and
// others an empty one.
TEST_F(GeoPackageChecks, BlobsReadAlikeByEveryFunction)
{
    Gp squares;  // three unit squares side by side, 296 bytes
    squares.head(6).i32(3);
    // Each square takes 5 + 4 + 4 + 5 * 16 = 93 bytes; three of them after 8 bytes of header and 9
    // of type and count make 17 + 279 = 296.
    for (double x : {0.0, 2.0, 4.0}) squares.head(3).i32(1).i32(5).xy({x, 0, x + 1, 0, x + 1, 1, x, 1, x, 0});
    // The cuts below are chosen as positions in a blob of this length, so the test stops if the
    // layout changes.
    ASSERT_EQ(squares.b.size(), 296u);
    // Changes the flags byte of a copy and leaves the three squares behind it alone, so any
    // difference in the answers comes from the flags.
    auto with_flags = [&](int flags) {
        Gp g = squares;
        g.b[3] = static_cast<unsigned char>(flags);
        return g;
    };
    // Takes the blob by value, so the source stays whole for the next case. 200 bytes end 3 short
    // of the second square's end (17 + 2 * 93 = 203), and 290 leave 2 bytes of the last y.
    auto cut = [](Gp g, size_t size) {
        g.b.resize(size);
        return g;
    };
    // 29 bytes in all: x ends at 21, so a cut to 25 leaves half of y.
    Gp point;
    point.head(1).xy({1, 2});
    Gp cut_member;  // a collection whose second member is cut short
    cut_member.head(7).i32(2).head(1).xy({1, 2}).head(2).i32(5).xy({0, 0});
    // The tail that the truncation errors share after the function's name; ST_MinX ends in [2]
    // instead of [1] and so has its full text below.
    const std::string truncated = "failed with KIV error -28:'Geometry blob is truncated':[1]";
    const std::string invalid_dump = "ERROR: DumpGpkgGeometry failed with KIV error -27:'Invalid shape':[1]";
    const std::string truncated_box = "ERROR: ST_MinX failed with KIV error -28:'Geometry blob is truncated':[2]";
    // One blob and the answer expected from each of six functions, so that a reader that disagrees
    // with the others stands out within a single case.
    struct Case {
        const char* what;
        Gp blob;
        std::string valid, text, parts, dump, min_x, check;
    };
    // In the flag cases the squares themselves are complete: 0xC1 sets bits 7 and 6, 0x41 bit 6,
    // and 0x91 bit 7 with the empty bit 4. With the empty bit alone (0x11) the blob is valid and
    // reads as empty, with 0 parts and no minimum x, even though three squares follow the header.
    const Case cases[] = {
        {"whole", squares, "1",
         "MULTIPOLYGON ((( 0.0 0.0, 1.0 0.0, 1.0 1.0, 0.0 1.0, 0.0 0.0)),(( 2.0 0.0, 3.0 0.0, 3.0 1.0, 2.0 1.0, 2.0 0.0)),"
         "(( 4.0 0.0, 5.0 0.0, 5.0 1.0, 4.0 1.0, 4.0 0.0)))",
         "3", "MULTIPOLYGON", "0.0", "OK"},
        {"cut to 200 of 296 bytes", cut(squares, 200), "0", "ERROR: ST_AsText " + truncated,
         "ERROR: Invalid geometry type ST_NumGeometries", invalid_dump, truncated_box,
         "Geometry blob is truncated"},
        {"cut inside the last point", cut(squares, 290), "0", "ERROR: ST_AsText " + truncated,
         "ERROR: Invalid geometry type ST_NumGeometries", invalid_dump, truncated_box,
         "Geometry blob is truncated"},
        {"point cut inside y", cut(point, 25), "0", "ERROR: ST_AsText " + truncated,
         "ERROR: Invalid geometry type ST_NumGeometries", invalid_dump,
         truncated_box, "Geometry blob is truncated"},
        {"collection member cut", cut_member, "0", "ERROR: ST_AsText " + truncated,
         "ERROR: Invalid geometry type ST_NumGeometries", invalid_dump, truncated_box,
         "Geometry blob is truncated"},
        {"flag bits 6 and 7", with_flags(0xC1), "0", "ERROR: Invalid geometry type ST_AsText",
         "ERROR: Invalid geometry type ST_NumGeometries", invalid_dump, "ERROR: ST_MinX: Invalid geometry type ",
         "Invalid geometry type"},
        {"flag bit 6", with_flags(0x41), "0", "ERROR: Invalid geometry type ST_AsText",
         "ERROR: Invalid geometry type ST_NumGeometries", invalid_dump, "ERROR: ST_MinX: Invalid geometry type ",
         "Invalid geometry type"},
        {"flag bit 7 with the empty bit", with_flags(0x91), "0", "ERROR: Invalid geometry type ST_AsText",
         "ERROR: Invalid geometry type ST_NumGeometries", invalid_dump, "ERROR: ST_MinX: Invalid geometry type ",
         "Invalid geometry type"},
        {"empty bit", with_flags(0x11), "1", "MULTIPOLYGON EMPTY", "0", "MULTIPOLYGON", "", "OK"},
    };
    // The label is printed with each failure, because the blobs in hex would not tell the cases
    // apart.
    for (const Case& c : cases) {
        const std::string b = c.blob.hex();
        EXPECT_EQ(q("SELECT ST_IsValid(" + b + ")"), c.valid) << c.what;
        EXPECT_EQ(q("SELECT ST_AsText(" + b + ")"), c.text) << c.what;
        EXPECT_EQ(q("SELECT ST_NumGeometries(" + b + ")"), c.parts) << c.what;
        // Only the first line of the dump is compared: for "MULTIPOLYGON" and a line break instr
        // gives 13, and 12 characters are kept. A dump that fails makes the whole query answer
        // with its error, which is compared unchanged.
        EXPECT_EQ(q("SELECT substr(d, 1, instr(d, char(10)) - 1) FROM (SELECT DumpGpkgGeometry(" + b + ") AS d)"), c.dump)
            << c.what;
        EXPECT_EQ(q("SELECT ST_MinX(" + b + ")"), c.min_x) << c.what;
        EXPECT_EQ(q("SELECT CheckGpkgGeometry(" + b + ")"), c.check) << c.what;
    }
}

// A collection of points reads as a multipoint, and one of points and a line (mixed kinds) has
// the extent of its members, each read once in one walk (finding each member from the first,
// 40,000 points took 13 s), while its text is refused; the check walks the members once too.
TEST_F(GeoPackageChecks, LargeCollectionsAreReadInOneWalk)
{
    // Builds a collection of the given number of points, with a line as the last member if asked.
    // The mixed kind is thus met only at the very end, after all the points.
    auto blob_of = [](int points, bool line) {
        Gp g;
        g.head(7).i32(static_cast<uint32_t>(points + (line ? 1 : 0)));
        // The points step by 0.1 and start over after 3400 values of x and 1600 of y, which keeps
        // them within the range of longitude and latitude.
        for (int i = 0; i < points; ++i) g.head(1).xy({-170.0 + (i % 3400) * 0.1, -80.0 + (i % 1600) * 0.1});
        if (line) g.head(2).i32(2).xy({0, 0}).xy({1, 1});
        return g.hex();
    };
    for (bool line : {false, true}) {
        const std::string small = blob_of(1000, line), large = blob_of(4000, line);
        // The smallest x is the first point's -170. With 4000 points y runs through its full
        // cycle, so the largest is -80 + 1599 * 0.1 = 79.9. The line from (0 0) to (1 1) lies
        // inside this extent and changes only the count.
        EXPECT_EQ(q("SELECT ST_MinX(" + large + "), ST_MaxY(" + large + "), ST_NumGeometries(" + large + ")"),
                  std::string("-170.0|79.9|") + (line ? "4001" : "4000"));
        const std::string text = q("SELECT ST_AsText(" + large + ")");
        if (line)
            EXPECT_EQ(text, "ERROR: ST_AsText failed with KIV error -31:'Geometry collection of mixed kinds: take its "
                            "members with ST_GeometryN':[1]");
        else
            EXPECT_EQ(text.rfind("MULTIPOINT ( -170.0 -80.0, -169.9 -79.9, ", 0), 0u) << text.substr(0, 80);
        // The blob goes in through a subquery as column b, in both sizes; for the check, unlike
        // for the text, mixed kinds are nothing to report.
        for (const std::string& blob : {small, large})
            EXPECT_EQ(q("SELECT CheckGpkgGeometry(b) FROM (SELECT " + blob + " AS b)"), "OK");
    }
}

// A table "pts" with a POINT column of two sound points, registered and indexed.
void add_points(GeoPackageChecks& t, SqliteWithQuillet& conn)
{
    // The assertion leaves only the lambda, so a failed statement is recorded and the ones after
    // it are still tried.
    auto run = [&](const std::string& sql) {
        ASSERT_EQ(sqlite3_exec(conn.db(), sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
            << sql << ": " << sqlite3_errmsg(conn.db());
    };
    (void)t;
    run("CREATE TABLE pts(fid INTEGER PRIMARY KEY, n INT)");
    // Adds the column to the table just made and registers it as a point column in 4326, so it has
    // to come before the INSERT that fills geom.
    EXPECT_EQ(conn.query("SELECT AddGeometryColumn(NULL, 'pts', 'geom', 4326, 'point')"), "1");
    run("INSERT INTO pts(n, geom) VALUES (1, ST_Point(1, 2, 4326)), (2, ST_Point(3, 4, 4326))");
    // The call is judged only by not starting with "ERROR": rfind with position 0 looks at the
    // beginning and nowhere else.
    EXPECT_EQ(conn.query("SELECT CreateSpatialIndex(NULL, 'pts', 'geom', 'rtreexy')").rfind("ERROR", 0),
              std::string::npos);
}

// The counterpart of the problem tests: a new catalog, one with an indexed point table, and one
// with awkward names must all give NULL, which quote() keeps apart from an empty text.
TEST_F(GeoPackageChecks, SoundCatalogsReportNothing)
{
    EXPECT_EQ(q("SELECT quote(CheckGpkgMetadata())"), "NULL");
    add_points(*this, *conn_);
    // The second argument turns on the reading of the geometries, the third that of every spatial
    // reference definition.
    EXPECT_EQ(q("SELECT quote(CheckGpkgMetadata('main', 1, 1))"), "NULL");
    // NULL may stand for the schema, and the text '1' is taken for a switch as well as the number.
    EXPECT_EQ(q("SELECT quote(CheckGpkgMetadata(NULL, 0, '1'))"), "NULL");
    // Names that need quoting reach the checks' own statements as identifiers.
    exec("CREATE TABLE \"we\"\"ird\"(fid INTEGER PRIMARY KEY, \"g\"\"eom\" POINT)");
    // Within a string literal the double quote is an ordinary character and stands once; in the
    // identifiers of the CREATE TABLE and INSERT statements it is doubled. Both name the same
    // table, we"ird.
    exec("INSERT INTO gpkg_contents(table_name, data_type, srs_id) VALUES ('we\"ird', 'features', 4326)");
    exec("INSERT INTO gpkg_geometry_columns VALUES ('we\"ird', 'g\"eom', 'POINT', 4326, 0, 0)");
    // A row is needed here, or the geometry test below would have nothing to read through the
    // quoted names.
    exec("INSERT INTO \"we\"\"ird\"(\"g\"\"eom\") VALUES (ST_Point(5, 6, 4326))");
    EXPECT_EQ(q("SELECT quote(CheckGpkgMetadata('main', 1, 1))"), "NULL");
}

TEST_F(GeoPackageChecks, ArgumentErrors)
{
    // The switches take 0 or 1, so 2, -1 and 'x' are refused, with the name of the argument at
    // fault. A schema that does not exist is not caught beforehand: SQLite's own error for its
    // sqlite_master comes through.
    const std::pair<const char*, const char*> cases[] = {
        {"SELECT CheckGpkgMetadata('main', 2)", "ERROR: CheckGpkgMetadata: Invalid test_geometries value"},
        {"SELECT CheckGpkgMetadata('main', 'x')", "ERROR: CheckGpkgMetadata: Invalid test_geometries value"},
        {"SELECT CheckGpkgMetadata('main', 0, -1)", "ERROR: CheckGpkgMetadata: Invalid test_srs value"},
        {"SELECT CheckGpkgMetadata(1)", "ERROR: Invalid argument 1 for CheckGpkgMetadata"},
        {"SELECT CheckGpkgMetadata('main', 0, 0, 0)", "ERROR: Too many arguments for CheckGpkgMetadata"},
        {"SELECT CheckGpkgMetadata('nosuch')",
         "ERROR: CheckGpkgMetadata failed with SQLite error 1:'no such table: nosuch.sqlite_master':[1]"},
    };
    for (const auto& [sql, want] : cases) EXPECT_EQ(q(sql), want) << sql;
}

TEST_F(GeoPackageChecks, SchemaProblems)
{
    // A schema without any catalog: the one line for the spatial-reference table.
    exec("ATTACH '" + (dir_ / "empty.db").string() + "' AS bare");
    // With the first required table absent the report ends after one line and does not go on to
    // list the others.
    EXPECT_EQ(q("SELECT CheckGpkgMetadata('bare')"), "Required GeoPackage table \"gpkg_spatial_ref_sys\" not found.\n");
    // Table definitions changed one at a time, each read back as its own lines.
    auto redefine = [&](const char* table, const std::string& from, const std::string& to) {
        // Takes the table's own CREATE statement from sqlite_master, to be run again with one
        // piece of text replaced. It has to be read before the DROP, which removes it.
        std::string sql = q(std::string("SELECT sql FROM sqlite_master WHERE name = '") + table + "'");
        // The search is literal, so the fragments passed in must match the stored statement to the
        // letter, double spaces included.
        const size_t at = sql.find(from);
        ASSERT_NE(at, std::string::npos) << sql;
        sql.replace(at, from.size(), to);
        // The table comes back empty, since its rows go with it; the changes here are made to
        // tables whose definition matters and not their content.
        exec(std::string("DROP TABLE ") + table);
        exec(sql);
    };
    // Changes one default value; the report must name the column, the table, the value expected
    // and the one found.
    redefine("gpkg_contents", "description  TEXT DEFAULT ''", "description  TEXT DEFAULT 'x'");
    EXPECT_EQ(q("SELECT CheckGpkgMetadata()"),
              "Column \"description\" encountered in GeoPackage table \"gpkg_contents\" is expected have a default value "
              "of \"\" but has one of \"x\"\n");
    // Puts the definition back, so that the next report shows the next change alone.
    redefine("gpkg_contents", "DEFAULT 'x'", "DEFAULT ''");
    // Adds an action to the foreign key without touching its columns: the key is still recognised,
    // and just the action is reported.
    redefine("gpkg_contents", "REFERENCES gpkg_spatial_ref_sys (srs_id))",
             "REFERENCES gpkg_spatial_ref_sys (srs_id) ON DELETE CASCADE)");
    EXPECT_EQ(q("SELECT CheckGpkgMetadata()"),
              "Foreign key \"FOREIGN KEY (srs_id) REFERENCES gpkg_spatial_ref_sys (srs_id)\" encountered in GeoPackage "
              "table \"gpkg_contents\" has an unexpected ON DELETE action\n");
    redefine("gpkg_contents", " ON DELETE CASCADE", "");
    // Leaving one column out of the constraint gives two lines, one for the UNIQUE that is there
    // and one for the UNIQUE that is missing, as constraints are compared by their list of
    // columns.
    redefine("gpkg_extensions", "CONSTRAINT ge_tce UNIQUE (table_name,column_name,extension_name)",
             "CONSTRAINT ge_tce UNIQUE (table_name,extension_name)");
    EXPECT_EQ(q("SELECT CheckGpkgMetadata()"),
              "Unexpected UNIQUE constraint or index on (table_name,extension_name) encountered in GeoPackage table "
              "\"gpkg_extensions\"\nRequired UNIQUE constraint or index on (table_name,column_name,extension_name) "
              "missing from GeoPackage table \"gpkg_extensions\"\n");
}

// Table layouts of the standard's versions, of GDAL and of our earlier files pass; a layout
// beside them is still reported. Each case replaces one table of a fresh catalog.
TEST_F(GeoPackageChecks, LayoutsTheStandardAllows)
{
    // The beginning of a message used below; the case closes the table name with the quote it
    // adds.
    const std::string metadata_head = "Column \"metadata\" encountered in GeoPackage table \"gpkg_metadata";
    // A table of the catalog, the text between the brackets of its replacement, and the report
    // expected, which is empty where the layout must pass.
    const struct {
        const char* table;
        const char* columns;
        std::string report;
    } cases[] = {
        // gpkg_metadata as GDAL writes it: id a plain INTEGER PRIMARY KEY, metadata DEFAULT ''.
        {"gpkg_metadata",
         "id INTEGER CONSTRAINT m_pk PRIMARY KEY ASC NOT NULL,md_scope TEXT NOT NULL DEFAULT 'dataset',"
         "md_standard_uri TEXT NOT NULL,mime_type TEXT NOT NULL DEFAULT 'text/xml',metadata TEXT NOT NULL DEFAULT ''",
         ""},
        // As we wrote it before: AUTOINCREMENT and UNIQUE, no default for metadata.
        {"gpkg_metadata",
         "id INTEGER CONSTRAINT m_pk PRIMARY KEY ASC AUTOINCREMENT NOT NULL UNIQUE,md_scope TEXT NOT NULL DEFAULT "
         "'dataset',md_standard_uri TEXT NOT NULL,mime_type TEXT NOT NULL DEFAULT 'text/xml',metadata TEXT NOT NULL",
         ""},
        // A lone INTEGER PRIMARY KEY holds no NULL without saying so.
        {"gpkg_metadata",
         "id INTEGER PRIMARY KEY,md_scope TEXT NOT NULL DEFAULT 'dataset',md_standard_uri TEXT NOT NULL,"
         "mime_type TEXT NOT NULL DEFAULT 'text/xml',metadata TEXT NOT NULL DEFAULT 'x'",
         metadata_head + "\" is expected have a default value of \"\" but has one of \"x\"\n"},
        // A primary key of other columns than the unique ones makes them unique by nothing.
        {"gpkg_geometry_columns",
         "table_name TEXT NOT NULL,column_name TEXT NOT NULL,geometry_type_name TEXT NOT NULL,srs_id INTEGER NOT NULL,"
         "z TINYINT NOT NULL,m TINYINT NOT NULL,CONSTRAINT pk_geom_cols PRIMARY KEY (table_name, column_name),"
         "CONSTRAINT fk_gc_tn FOREIGN KEY (table_name) REFERENCES gpkg_contents(table_name),CONSTRAINT fk_gc_srs "
         "FOREIGN KEY (srs_id) REFERENCES gpkg_spatial_ref_sys (srs_id)",
         "Required UNIQUE constraint or index on (table_name) missing from GeoPackage table "
         "\"gpkg_geometry_columns\"\n"},
        // The inclusive flags under their names of the standard's version 1.2, as GDAL writes them.
        {"gpkg_data_column_constraints",
         "constraint_name TEXT NOT NULL,constraint_type TEXT NOT NULL,value TEXT,min NUMERIC,min_is_inclusive BOOLEAN,"
         "max NUMERIC,max_is_inclusive BOOLEAN,description TEXT,CONSTRAINT gdcc_ntv UNIQUE (constraint_name, "
         "constraint_type, value)",
         ""},
        // Under the lower-case names we wrote before.
        {"gpkg_data_column_constraints",
         "constraint_name TEXT NOT NULL,constraint_type TEXT NOT NULL,value TEXT,min NUMERIC,minisinclusive BOOLEAN,"
         "max NUMERIC,maxisinclusive BOOLEAN,description TEXT,CONSTRAINT gdcc_ntv UNIQUE (constraint_name,"
         "constraint_type,value)",
         ""},
        {"gpkg_data_column_constraints",
         "constraint_name TEXT NOT NULL,constraint_type TEXT NOT NULL,value TEXT,min NUMERIC,min_inclusive BOOLEAN,"
         "max NUMERIC,maxIsInclusive BOOLEAN,description TEXT,CONSTRAINT gdcc_ntv UNIQUE (constraint_name,"
         "constraint_type,value)",
         "Unexpected column \"min_inclusive\" encountered in GeoPackage table \"gpkg_data_column_constraints\"\n"
         "Required column \"minIsInclusive\" not found in GeoPackage table \"gpkg_data_column_constraints\"\n"},
        // gpkg_data_columns of version 1.2 has no foreign key; one that is there is still checked.
        {"gpkg_data_columns",
         "table_name TEXT NOT NULL,column_name TEXT NOT NULL,name TEXT UNIQUE,title TEXT,description TEXT,mime_type "
         "TEXT,constraint_name TEXT,CONSTRAINT pk_gdc PRIMARY KEY (table_name, column_name),CONSTRAINT gdc_tn UNIQUE "
         "(table_name, name)",
         ""},
        {"gpkg_data_columns",
         "table_name TEXT NOT NULL,column_name TEXT NOT NULL,name TEXT,title TEXT,description TEXT,mime_type TEXT,"
         "constraint_name TEXT,CONSTRAINT pk_gdc PRIMARY KEY (table_name,column_name),CONSTRAINT fk_gdc_tn FOREIGN KEY "
         "(table_name) REFERENCES gpkg_contents (table_name) ON DELETE CASCADE",
         "Foreign key \"FOREIGN KEY (table_name) REFERENCES gpkg_contents (table_name)\" encountered in GeoPackage "
         "table \"gpkg_data_columns\" has an unexpected ON DELETE action\n"},
    };
    // Each round swaps one table, checks and swaps it back, so the cases don't build on each
    // other.
    for (const auto& c : cases) {
        // The original statement is kept before the table is dropped, since it is the only source
        // for restoring it.
        const std::string kept = q(std::string("SELECT sql FROM sqlite_master WHERE name = '") + c.table + "'");
        // sqlite3_exec runs both statements of the string in turn.
        exec(std::string("DROP TABLE ") + c.table + "; CREATE TABLE " + c.table + "(" + c.columns + ")");
        // A sound catalog answers NULL; coalesce turns it into the empty text that stands for
        // "passes" in the cases.
        EXPECT_EQ(q("SELECT coalesce(CheckGpkgMetadata(), '')"), c.report) << c.columns;
        exec(std::string("DROP TABLE ") + c.table + "; " + kept);
    }
    // Shows that the last swap was undone and that the catalog is as sound at the end as it was at
    // the start.
    EXPECT_EQ(q("SELECT quote(CheckGpkgMetadata())"), "NULL");
}

TEST_F(GeoPackageChecks, RenamedTypeColumn)
{
    // The table keeps its rows and constraints and changes just this name, so the two lines
    // expected below are one fault seen from both sides: a column too many and a column missing.
    exec("ALTER TABLE gpkg_geometry_columns RENAME COLUMN geometry_type_name TO geometry_type");
    // A new connection finds the type column under its new name.
    conn_ = std::make_unique<SqliteWithQuillet>(path_.c_str());
    EXPECT_EQ(q("SELECT CheckGpkgMetadata()"),
              "Unexpected column \"geometry_type\" encountered in GeoPackage table \"gpkg_geometry_columns\"\n"
              "Required column \"geometry_type_name\" not found in GeoPackage table \"gpkg_geometry_columns\"\n");
}

TEST_F(GeoPackageChecks, ContentProblems)
{
    add_points(*this, *conn_);
    // The definition is saved before the updates overwrite it; it is needed again further down for
    // the row with srs_id 12.
    const std::string wgs84 = q("SELECT definition FROM gpkg_spatial_ref_sys WHERE srs_id = 4326");
    // The value differs from the expected 'NONE' in case only and is still reported, so this
    // comparison is exact.
    exec("UPDATE gpkg_spatial_ref_sys SET organization = 'none' WHERE srs_id = 0");
    // Two wrong fields in one row are joined into a single line of the report.
    exec("UPDATE gpkg_spatial_ref_sys SET organization = 'X', organization_coordsys_id = 5 WHERE srs_id = -1");
    // Cut off after the opening bracket, so it can't be parsed.
    exec("UPDATE gpkg_spatial_ref_sys SET definition = 'GEOGCS[' WHERE srs_id = 4326");
    EXPECT_EQ(q("SELECT CheckGpkgMetadata()"),
              "Required record with an srs_id of 0 has an incorrect organization of \"none\"\n"
              "Required record with an srs_id of -1 has an incorrect organization of \"X\"and an incorrect "
              "organization_coordsys_id of 5\n"
              "Required spatial reference system record with a organization_coordsys_id of 4326 has an unparsable "
              "definition field\n");
    // Repairs the rows 0 and -1, so that the next report is about 4326 alone.
    exec("UPDATE gpkg_spatial_ref_sys SET organization = 'NONE', organization_coordsys_id = srs_id, "
         "definition = 'undefined' WHERE srs_id IN (0, -1)");
    // A definition that parses but belongs to another system: its AUTHORITY says 3857 where the
    // row says 4326. The report has to tell this apart from text that can't be parsed.
    exec("UPDATE gpkg_spatial_ref_sys SET definition = 'PROJCS[\"WGS_1984_Pseudo_Mercator\",GEOGCS[\"GCS_WGS_1984\","
         "DATUM[\"D_WGS_1984\",SPHEROID[\"WGS_1984\",6378137.0,298.257223563]],PRIMEM[\"Greenwich\",0.0],"
         "UNIT[\"Degree\",0.0174532925199433]],PROJECTION[\"Mercator_Auxiliary_Sphere\"],PARAMETER[\"False_Easting\","
         "0.0],PARAMETER[\"False_Northing\",0.0],PARAMETER[\"Central_Meridian\",0.0],PARAMETER[\"Standard_Parallel_1\","
         "0.0],PARAMETER[\"Auxiliary_Sphere_Type\",0.0],UNIT[\"Meter\",1.0],AUTHORITY[\"EPSG\",3857]]' "
         "WHERE srs_id = 4326");
    EXPECT_EQ(q("SELECT CheckGpkgMetadata()"),
              "Required spatial reference system record with a organization_coordsys_id of 4326 has a parsable "
              "definition, but identifies as sys_id 3857\n");
    // With test_srs every definition is read: another organization's only needs to parse.
    exec("UPDATE gpkg_spatial_ref_sys SET definition = (SELECT definition FROM gpkg_spatial_ref_sys WHERE srs_id = 0) "
         "WHERE srs_id = 4326");
    // Three further rows. The first, of ACME, parses and must not be reported; the second is no
    // definition at all; the third is given as 'epsg' 4269 but holds the definition saved from
    // 4326. Its organization in lower case does not keep it from being compared.
    exec("INSERT INTO gpkg_spatial_ref_sys VALUES ('a', 10, 'ACME', 77, 'GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\","
         "SPHEROID[\"WGS_1984\",6378137.0,298.257223563]],PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\","
         "0.0174532925199433]]', NULL), ('b', 11, 'ACME', 78, 'nonsense', NULL), "
         "('c', 12, 'epsg', 4269, '" + wgs84 + "', NULL)");
    exec("UPDATE gpkg_spatial_ref_sys SET definition = 'undefined' WHERE srs_id = 4326");
    // Three lines for the rows 4326, 11 and 12; row 10 is absent from them. The required row has
    // its own wording, the others are named by their srs_id.
    EXPECT_EQ(q("SELECT CheckGpkgMetadata(NULL, 0, 1)"),
              "Required spatial reference system record with a organization_coordsys_id of 4326 has an unparsable "
              "definition field\n"
              "Spatial reference system record with a srs_id of 11 has an unparsable definition field\n"
              "Spatial reference system record with a srs_id of 12 has an organization_coordsys_id of 4269 but matches "
              "organization_coordsys_id of 4326\n");
}

TEST_F(GeoPackageChecks, GeometryColumnProblems)
{
    add_points(*this, *conn_);
    exec("CREATE TABLE other(fid INTEGER PRIMARY KEY, shape LINESTRING)");
    // Contents rows for a table with an unregistered shape column, for one that does not exist,
    // and for one whose geometry column is declared badly.
    for (const char* table : {"other", "gone", "z_bad"})
        exec(std::string("INSERT INTO gpkg_contents(table_name, data_type, srs_id) VALUES ('") + table +
             "', 'features', 4326)");
    exec("CREATE TABLE z_bad(fid INTEGER PRIMARY KEY, g CURVE)");
    // The last three values are srs_id, z and m. 'other' is registered with a column it does not
    // have, 'gone' has no table, and 'z_bad' has an unsupported type name with z and m outside 0
    // to 2, so each entry yields a different set of problems.
    exec("INSERT INTO gpkg_geometry_columns VALUES ('other', 'nothere', 'POINT', 4326, 0, 0), "
         "('gone', 'geom', 'POINT', 4326, 0, 0), ('z_bad', 'g', 'CURVE', 4326, -1, 3)");
    // Claims a spatial index on other.shape without creating one, for the line about the absent
    // "rtree_other_shape".
    exec("INSERT INTO gpkg_extensions VALUES ('other', 'shape', 'gpkg_rtree_index', 'x', 'write-only')");
    // The index trigger and this connection's checks of the column would refuse the blobs below:
    // they go, as for a program that writes without them.
    exec("DROP TRIGGER rtree_pts_geom_insert");
    // These triggers live in the temp schema and so belong to this connection only. Their names
    // contain spaces and a colon, hence the quotes.
    exec("DROP TRIGGER temp.\"st_colcheck insert 4:main.pts.geom\"");
    exec("DROP TRIGGER temp.\"st_colcheck index insert 4:main.pts.geom\"");
    // Computed as hex so that it can be set into the INSERT below as a blob literal.
    const std::string line = q("SELECT hex(ST_GeomFromText('LINESTRING (0 0, 1 1)', 4326))");
    // One row for each kind of fault: a bare header without a geometry, a line in a point column,
    // and a point with srs_id 0 in place of 4326. The two sound points from add_points are there
    // as well and must not be counted.
    exec("INSERT INTO pts(n, geom) VALUES (3, x'4750000100000000'), (4, x'" + line + "'), (5, ST_Point(1, 1, 0))");
    const std::string want =
        "Table \"gone\" of type \"features\" is referenced in gpkg_contents but is not found in database\n"
        "Table \"other\" is supposed to have a spatial index table for geometry column\"shape\" but spatial index "
        "table \"rtree_other_shape\" is not found in database\n"
        "The gpkg_geometry_columns entry for table \"gone\", column \"geom\" has the following problems: table does "
        "not exist, column not present in table\n"
        "The gpkg_geometry_columns entry for table \"other\", column \"nothere\" has the following problems: geometry "
        "type name \"POINT\" doesn't match column declaration \"\"\n";
    // Three problems in one entry are listed in one line, parted by commas.
    const std::string z_bad =
        "The gpkg_geometry_columns entry for table \"z_bad\", column \"g\" has the following problems: invalid "
        "geometry type name \"CURVE\", z code should be 0, 1 or 2, but is -1, m code should be 0, 1 or 2, but is 3\n";
    // Kept apart from the rest because it appears only when the geometries are read.
    const std::string points =
        "The contents of the geometry column for table \"pts\", column \"geom\" has the following problems: 1 invalid "
        "shapes, 1 shapes with the wrong srs_id, 1 shapes with the wrong geometry type\n";
    // Rows come in the catalog's order; compare line sets.
    auto lines = [](const std::string& text) {
        std::vector<std::string> out;
        // Each line is kept with its line break; text after the last break would not be collected.
        for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
            out.push_back(text.substr(at, end - at + 1));
        // Sorting makes two reports equal when they have the same lines the same number of times,
        // in whatever order.
        std::sort(out.begin(), out.end());
        return out;
    };
    // Without the second argument the geometries are not read, so the three bad blobs in pts go
    // unmentioned.
    EXPECT_EQ(lines(q("SELECT CheckGpkgMetadata()")), lines(want + z_bad));
    // The same catalog with the geometry test on: all the earlier lines and the one about pts.
    EXPECT_EQ(lines(q("SELECT CheckGpkgMetadata('main', 1)")), lines(want + z_bad + points));
}

// GDAL's own blobs pass CheckGpkgGeometry on a connection to its file.
TEST(GeoPackageOgrFile, GdalBlobsCheckOk)
{
    // A directory of its own, by process id, for the GeoJSON source and the GeoPackage made from
    // it.
    const auto dir = std::filesystem::temp_directory_path() / ("quillet_gpkg_ogr_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const auto json = dir / "in.geojson";
    // The temporary stream closes the file at the end of the expression, before ogr2ogr is
    // started. The second polygon has a hole, which the dump test below looks for.
    std::ofstream(json) << R"({"type":"FeatureCollection","features":[)"
                        << R"({"type":"Feature","properties":{"n":1},"geometry":{"type":"Polygon","coordinates":)"
                        << R"([[[0,0],[4,0],[4,4],[0,0]]]}},)"
                        << R"({"type":"Feature","properties":{"n":2},"geometry":{"type":"Polygon","coordinates":)"
                        << R"([[[10,10],[20,10],[20,20],[10,10]],[[12,11],[13,11],[13,12],[12,11]]]}})"
                        << "]}";
    const std::string gpkg = (dir / "ogr.gpkg").string();
    // Names the layer t for the queries and silences the tool; the exit status tests whether it
    // worked.
    const std::string cmd = "ogr2ogr -nln t '" + gpkg + "' '" + json.string() + "' >/dev/null 2>&1";
    ASSERT_EQ(system(cmd.c_str()), 0) << cmd;
    {
        // The block ends the connection's life before the directory is removed below.
        SqliteWithQuillet conn(gpkg.c_str());
        ASSERT_TRUE(conn.loaded()) << conn.load_error();
        // One "OK" for each of the two features, so a missing row would show as well as a refused
        // blob.
        EXPECT_EQ(conn.query("SELECT group_concat(CheckGpkgGeometry(geom), ',') FROM t"), "OK,OK");
        // Twenty characters reach just into the third line: 7 for the kind, 7 for "2 rings", two
        // line breaks and "4 po". The order of the rings' coordinates is left out of the
        // comparison.
        EXPECT_EQ(conn.query("SELECT substr(DumpGpkgGeometry(geom), 1, 20) FROM t WHERE n = 2"),
                  "POLYGON\n2 rings\n4 po");
        // GDAL's catalog is one the standard allows, and its geometries pass every test.
        EXPECT_EQ(conn.query("SELECT quote(CheckGpkgMetadata('main', 1, 1))"), "NULL");
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
