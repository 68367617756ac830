// GeoPackage checks through the real SQLite with the built libquillet loaded: the text dump of
// geometry blobs (hand-made from the WKB layout, cut and mutated), the filter-envelope record,
// CheckGpkgGeometry, and CheckGpkgMetadata on catalogs made by CreateGpkgTables, broken on
// purpose, and written by ogr2ogr.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>
#include "shape/model/sg_types.h"
#include "support/sqlite_fixture.h"

// Routines of the SQL layer called directly (they reach no SQLite routine).
extern "C" int db_geopackage_geometry_dump(const unsigned char* blob, int64_t length, int host_little_endian,
                                           char16_t** text, int64_t* bytes);
extern "C" void db_envelope_to_blob(const SgEnvelope* envelope, unsigned char* blob);

namespace {

using qtest::SqliteWithQuillet;
using Bytes = std::vector<unsigned char>;

// GeoPackage blobs written from the layout: header, then little-endian ISO WKB.
struct Gp {
    Bytes b;
    explicit Gp(int flags = 0x01, int srs_id = 4326)
    {
        b = {'G', 'P', 0, static_cast<unsigned char>(flags)};
        i32(static_cast<uint32_t>(srs_id));
    }
    Gp& u8(int v) { b.push_back(static_cast<unsigned char>(v)); return *this; }
    Gp& i32(uint32_t v) { for (int i = 0; i < 4; ++i) u8((v >> (8 * i)) & 0xFF); return *this; }
    Gp& f64(double d)
    {
        uint64_t v;
        memcpy(&v, &d, 8);
        for (int i = 0; i < 8; ++i) u8(static_cast<int>((v >> (8 * i)) & 0xFF));
        return *this;
    }
    Gp& head(uint32_t type) { return u8(1).i32(type); }
    Gp& xy(std::initializer_list<double> values) { for (double v : values) f64(v); return *this; }
    std::string hex() const
    {
        static const char* digits = "0123456789ABCDEF";
        std::string s = "x'";
        for (unsigned char c : b) s += {digits[c >> 4], digits[c & 15]};
        return s + "'";
    }
};

// The dump as UTF-8 (ASCII), or "status <n>".
std::string dump(const Bytes& b)
{
    char16_t* text = nullptr;
    int64_t bytes = 0;
    const int st = db_geopackage_geometry_dump(b.data(), static_cast<int64_t>(b.size()), 1, &text, &bytes);
    if (st) return "status " + std::to_string(st);
    std::string out;
    for (int64_t i = 0; i < bytes / 2; ++i) out += static_cast<char>(text[i]);
    free(text);
    return out;
}

Gp polygon_z()
{
    Gp g;
    g.head(1003).i32(1).i32(4).xy({0, 0, 1, 4, 0, 2, 4, 3, 3, 0, 0, 1});
    return g;
}

Gp collection()
{
    Gp g;
    g.head(7).i32(2).head(1).xy({1, 2}).head(2).i32(2).xy({0, 0, 3, 3});
    return g;
}

TEST(GeoPackageDump, LinesByKind)
{
    struct Case {
        Bytes blob;
        std::string want;
    };
    Gp empty_point(0x11);
    empty_point.head(1).xy({NAN, NAN});
    Gp zm(0x01);
    zm.head(3003).i32(1).i32(4).xy({0, 0, 1, 7, 4, 0, 2, 7, 4, 3, 3, 7, 0, 0, 1, 7});
    Gp multipoint;
    multipoint.head(4).i32(2).head(1).xy({1.5, 2.5}).head(1).xy({-3, 4});
    Gp big_endian;  // byte order 0 throughout
    big_endian.u8(0).u8(0).u8(0).u8(0).u8(2).u8(0).u8(0).u8(0).u8(1).u8(0x3F).u8(0xF0);
    for (int i = 0; i < 6; ++i) big_endian.u8(0);
    big_endian.u8(0x40);
    for (int i = 0; i < 7; ++i) big_endian.u8(0);
    Gp nested;  // a collection holding a multilinestring: passed over without lines
    nested.head(7).i32(2).head(5).i32(1).head(2).i32(2).xy({0, 0, 1, 1}).head(1).xy({5, 6});
    Gp enveloped(0x03);  // envelope kind 1: 32 bytes before the WKB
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

    Gp extended(0x21);
    extended.head(1).xy({1, 2});
    Gp unknown;
    unknown.head(8).xy({1, 2});
    Gp wrong_version = polygon_z();
    wrong_version.b[2] = 1;
    Gp bad_envelope(0x0B);  // envelope kind 5
    bad_envelope.head(1).xy({1, 2});
    Gp short_ring;  // ring count says 2, one ring present
    short_ring.head(3).i32(2).i32(4).xy({0, 0, 1, 0, 1, 1, 0, 0});
    const std::pair<Bytes, int> failures[] = {
        {extended.b, -29}, {unknown.b, -2006}, {wrong_version.b, -27}, {bad_envelope.b, -27}, {short_ring.b, -27},
    };
    for (const auto& [blob, status] : failures) EXPECT_EQ(dump(blob), "status " + std::to_string(status));
}

// Short fuzz run: every cut of the blobs and random byte changes are answered without reading
// past the blob (the sanitizer build watches); no cut blob dumps.
TEST(GeoPackageDump, CutAndMutatedBlobs)
{
    std::mt19937 rng(34);
    for (const Bytes& b : {polygon_z().b, collection().b}) {
        for (size_t cut = 0; cut < b.size(); ++cut)
            EXPECT_EQ(dump(Bytes(b.begin(), b.begin() + static_cast<long>(cut))).rfind("status ", 0), 0u) << cut;
        for (int i = 0; i < 3000; ++i) {
            Bytes m = b;
            for (int k = 0; k < 3; ++k) m[8 + rng() % (m.size() - 8)] = static_cast<unsigned char>(rng());
            m.resize(9 + rng() % (m.size() - 8));
            dump(m);
        }
    }
}

TEST(GeoPackageDump, EnvelopeBlob)
{
    const SgEnvelope e{0, 0, 1, 1};
    unsigned char blob[36];
    memset(blob, 0xAA, sizeof blob);
    db_envelope_to_blob(&e, blob);
    const unsigned char head[4] = {1, 0, 0, 0};  // int16 1 on this little-endian host, two zero bytes
    EXPECT_EQ(memcmp(blob, head, 4), 0);
    double values[4];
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
        dir_ = std::filesystem::temp_directory_path() / ("quillet_gpkg_checks_" + std::to_string(getpid()));
        std::filesystem::create_directories(dir_);
        path_ = (dir_ / "checks.gpkg").string();
        std::filesystem::remove(path_);
        conn_ = std::make_unique<SqliteWithQuillet>(path_.c_str());
        ASSERT_TRUE(conn_->loaded()) << conn_->load_error();
        ASSERT_EQ(q("SELECT CreateGpkgTables()"), "10");
    }
    void TearDown() override
    {
        conn_.reset();
        std::filesystem::remove_all(dir_);
    }
    std::string q(const std::string& sql) { return conn_->query(sql); }
    void exec(const std::string& sql)
    {
        ASSERT_EQ(sqlite3_exec(conn_->db(), sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
            << sql << ": " << sqlite3_errmsg(conn_->db());
    }

    std::filesystem::path dir_;
    std::string path_;
    std::unique_ptr<SqliteWithQuillet> conn_;
};

TEST_F(GeoPackageChecks, DumpAndCheckGeometryFunctions)
{
    Gp unknown_srs(0x01, 1234);
    unknown_srs.head(1).xy({1, 2});
    Gp extended(0x21);
    extended.head(1).xy({1, 2});
    Gp bad_member;  // a collection whose second member is cut short
    bad_member.head(7).i32(2).head(1).xy({1, 2}).head(2).i32(5).xy({0, 0});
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
        {"SELECT CheckGpkgGeometry(" + bad_member.hex() + ")", "Invalid shape"},
    };
    for (const auto& [sql, want] : cases) EXPECT_EQ(q(sql), want) << sql;
}

// GDAL's own blobs pass CheckGpkgGeometry on a connection to its file.
TEST(GeoPackageOgrFile, GdalBlobsCheckOk)
{
    const auto dir = std::filesystem::temp_directory_path() / ("quillet_gpkg_ogr_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const auto json = dir / "in.geojson";
    std::ofstream(json) << R"({"type":"FeatureCollection","features":[)"
                        << R"({"type":"Feature","properties":{"n":1},"geometry":{"type":"Polygon","coordinates":)"
                        << R"([[[0,0],[4,0],[4,4],[0,0]]]}},)"
                        << R"({"type":"Feature","properties":{"n":2},"geometry":{"type":"Polygon","coordinates":)"
                        << R"([[[10,10],[20,10],[20,20],[10,10]],[[12,11],[13,11],[13,12],[12,11]]]}})"
                        << "]}";
    const std::string gpkg = (dir / "ogr.gpkg").string();
    const std::string cmd = "ogr2ogr -nln t '" + gpkg + "' '" + json.string() + "' >/dev/null 2>&1";
    ASSERT_EQ(system(cmd.c_str()), 0) << cmd;
    {
        SqliteWithQuillet conn(gpkg.c_str());
        ASSERT_TRUE(conn.loaded()) << conn.load_error();
        EXPECT_EQ(conn.query("SELECT group_concat(CheckGpkgGeometry(geom), ',') FROM t"), "OK,OK");
        EXPECT_EQ(conn.query("SELECT substr(DumpGpkgGeometry(geom), 1, 20) FROM t WHERE n = 2"),
                  "POLYGON\n2 rings\n4 po");
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
