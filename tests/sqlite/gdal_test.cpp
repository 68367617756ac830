// The GDAL binding and what is built on it, through the real SQLite with the built
// libquillet loaded and the real GDAL named by KIVGDALLIB: loading and its failures, the
// data-source functions beside ogrinfo, refused data-source names, and the calls from views
// and triggers that are refused. Data sources are made once per suite with ogr2ogr from
// GeoJSON and CSV written here, in a directory apart from the process's working directory.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <atomic>
#include <clocale>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>
#include "shape/model/support/jxs_path.h"
#include "sqlite/static_extension.h"
#include "support/sqlite_fixture.h"
#include "support/command_output.h"

extern "C" int KIV_SQL_funcs_init(sqlite3* db, char** pzErrMsg, const sqlite3_api_routines* pApi);

namespace {

using qtest::SqliteWithQuillet;

std::vector<std::string> split(const std::string& text, char separator)
{
    std::vector<std::string> items;
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, separator)) items.push_back(item);
    return items;
}

// Sets KIVGDALLIB for the life of the object and restores the real library after.
class GdalLibrary {
public:
    explicit GdalLibrary(const char* path) { setenv("KIVGDALLIB", path, 1); }
    ~GdalLibrary() { setenv("KIVGDALLIB", QUILLET_GDAL_LIB, 1); }
};

class Gdal : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        setenv("KIVGDALLIB", QUILLET_GDAL_LIB, 1);
        dir_ = new std::filesystem::path(std::filesystem::temp_directory_path() /
                                         ("quillet_gdal_" + std::to_string(getpid())));
        std::filesystem::remove_all(*dir_);
        std::filesystem::create_directories(*dir_);
        write("pts.geojson", R"({"type":"FeatureCollection","features":[)"
                             R"({"type":"Feature","properties":{"name":"a"},"geometry":{"type":"Point","coordinates":[0,0]}},)"
                             R"({"type":"Feature","properties":{"name":"b"},"geometry":{"type":"Point","coordinates":[5,5]}},)"
                             R"({"type":"Feature","properties":{"name":"c"},"geometry":{"type":"Point","coordinates":[10,10]}}]})");
        write("far.geojson", R"({"type":"FeatureCollection","features":[)"
                             R"({"type":"Feature","properties":{},"geometry":{"type":"LineString","coordinates":[[-3.25,0.5],[7.125,12.0625]]}},)"
                             R"({"type":"Feature","properties":{},"geometry":{"type":"Point","coordinates":[1e-7,-1234567.875]}}]})");
        write("attrs.csv", "id,name\n1,a\n");
        write("two.csv", "_WKTa,_WKTb,id\n\"POINT (1 2)\",\"POINT (30 40)\",1\n\"POINT (3 4)\",\"POINT (50 60)\",2\n");
        convert("pts.gpkg", "pts.geojson");
        convert("far.gpkg", "far.geojson");
    }
    static void TearDownTestSuite()
    {
        std::filesystem::remove_all(*dir_);
        delete dir_;
        dir_ = nullptr;
    }

    static void write(const char* name, const std::string& text) { std::ofstream(*dir_ / name) << text; }
    static void convert(const char* to, const char* from)
    {
        const std::string command = "ogr2ogr '" + path(to) + "' '" + path(from) + "' 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << "ogr2ogr (Debian gdal-bin) is needed: " << command;
    }
    static std::string path(const char* name) { return (*dir_ / name).string(); }

    // A connection on a database file in the fixture directory, so relative names resolve there.
    std::unique_ptr<SqliteWithQuillet> open(const char* database = "main.db")
    {
        auto conn = std::make_unique<SqliteWithQuillet>(path(database).c_str());
        EXPECT_TRUE(conn->loaded()) << conn->load_error();
        return conn;
    }

    static std::filesystem::path* dir_;
};

std::filesystem::path* Gdal::dir_ = nullptr;

TEST(JxsPathdir, DirectoryPartOfAPath)
{
    const struct {
        const char* path;
        const char* directory;
    } cases[] = {
        {"/data/db/main.db", "/data/db"}, {"/main.db", "/"},        {"main.db", "."},
        {"a/b", "a"},                     {"/data//main.db", "/data"}, {"//main.db", "/"},
        {"/data/db/", "/data/db"},
    };
    for (const auto& c : cases) {
        char dir[64];
        EXPECT_EQ(JXS_pathdir(c.path, dir, sizeof dir), 0) << c.path;
        EXPECT_STREQ(dir, c.directory) << c.path;
    }
    char small[4] = "xyz";
    EXPECT_EQ(JXS_pathdir("/data/main.db", small, sizeof small), -1);
    EXPECT_STREQ(small, "");
    EXPECT_EQ(JXS_pathdir("", small, sizeof small), -1);
    EXPECT_EQ(JXS_pathdir(nullptr, small, sizeof small), -1);
}

TEST_F(Gdal, DriversAreThoseOfOgrinfoInItsOrder)
{
    std::vector<std::string> expected;
    for (const std::string& line : split(qtest::command_output("ogrinfo --formats"), '\n')) {
        // "  NAME -vector- (rw+v): long name"; names may hold blanks.
        const size_t end = line.find(" -");
        if (line.rfind("  ", 0) == 0 && end != std::string::npos) expected.push_back(line.substr(2, end - 2));
    }
    ASSERT_GT(expected.size(), 10u);
    auto conn = open();
    EXPECT_EQ(split(conn->query("SELECT ST_VogrListDrivers()"), ','), expected);
}

TEST_F(Gdal, DataSourceFunctions)
{
    const struct {
        const char* sql;
        const char* expected;
    } cases[] = {
        {"SELECT ST_VogrListLayers('pts.gpkg')", "pts"},
        {"SELECT ST_VogrLayerInfo('pts.gpkg','pts')", "geom,4326,MULTIPOINT"},
        {"SELECT ST_VogrLayerExtent('pts.gpkg','pts')", "0.0,0.0,10.0,10.0"},
        {"SELECT ST_VogrLayerExtent('pts.gpkg','pts',NULL,1)", "0.0,0.0,10.0,10.0"},
        // A single geometry field answers whatever field is named.
        {"SELECT ST_VogrLayerExtent('pts.gpkg','pts','nothing')", "0.0,0.0,10.0,10.0"},
        {"SELECT length(ST_VogrLayerExtent('pts.gpkg','pts',NULL,2))", "64"},
        // GeoJSON: a geometry field without a name; WGS 84 when the file names no system.
        {"SELECT ST_VogrLayerInfo('pts.geojson','pts')", "(unnamed),4326,MULTIPOINT"},
        {"SELECT ST_VogrLayerInfo('attrs.csv','attrs')", "(none),(unknown),(none)"},
        {"SELECT ST_VogrLayerInfo('two.csv','two')", "geom__WKTa,(unknown),GEOMETRY,geom__WKTb,(unknown),GEOMETRY"},
        {"SELECT ST_VogrLayerExtent('two.csv','two','geom__WKTb')", "30.0,40.0,50.0,60.0"},
        {"SELECT ST_VogrListLayers('attrs.csv')", "attrs"},
        // Errors, in the order the arguments are checked.
        {"SELECT ST_VogrLayerExtent('pts.gpkg','pts',NULL,3)",
         "ERROR: Invalid type or value for argument 4 for ST_VogrLayerExtent"},
        {"SELECT ST_VogrLayerExtent('pts.gpkg')", "ERROR: Invalid number of arguments for ST_VogrLayerExtent"},
        {"SELECT ST_VogrLayerExtent('a','b','c',1,5)", "ERROR: Invalid number of arguments for ST_VogrLayerExtent"},
        {"SELECT ST_VogrLayerExtent(1,'pts')", "ERROR: Invalid type for argument 1 for ST_VogrLayerExtent"},
        {"SELECT ST_VogrLayerExtent('pts.gpkg',NULL)", "ERROR: Invalid type for argument 2 for ST_VogrLayerExtent"},
        {"SELECT ST_VogrLayerExtent('pts.gpkg','pts',7)", "ERROR: Invalid type for argument 3 for ST_VogrLayerExtent"},
        {"SELECT ST_VogrLayerExtent('attrs.csv','attrs')", "ERROR: Layer \"attrs\" has no spatial columns"},
        {"SELECT ST_VogrLayerExtent('two.csv','two')",
         "ERROR: \"two\" has multiple geometry columns, but no geometry column was specified."},
        {"SELECT ST_VogrLayerExtent('two.csv','two','zz')", "ERROR: \"zz\" not found in \"two\"."},
        {"SELECT ST_VogrLayerExtent('pts.gpkg','x')", "ERROR: Unable to find layer \"x\". Its layer: \"pts\"."},
        {"SELECT ST_VogrLayerInfo('pts.gpkg','x')", "ERROR: Unable to find layer \"x\". Its layer: \"pts\"."},
        {"SELECT ST_VogrLayerInfo(NULL,'x')", "ERROR: Invalid type for argument 1 for ST_VogrLayerInfo"},
        {"SELECT ST_VogrLayerInfo('pts.gpkg',X'00')", "ERROR: Invalid type for argument 2 for ST_VogrLayerInfo"},
        {"SELECT ST_VogrListLayers(5)", "ERROR: Invalid type for argument 1 for ST_VogrListLayers"},
        {"SELECT ST_VogrListLayers('missing.shp')", "ERROR: ST_VogrListLayers: Unable to open \"missing.shp\"."},
        {"SELECT ST_VogrLayerInfo('missing.shp','x')", "ERROR: ST_VogrLayerInfo: Unable to open \"missing.shp\"."},
        {"SELECT ST_VogrLayerExtent('missing.shp','x')", "ERROR: ST_VogrLayerExtent: Unable to open \"missing.shp\"."},
    };
    auto conn = open();
    for (const auto& c : cases) EXPECT_EQ(conn->query(c.sql), c.expected) << c.sql;
}

TEST_F(Gdal, ExtentAgreesWithOgrinfo)
{
    // ogrinfo prints six decimals: "Extent: (minx, miny) - (maxx, maxy)".
    const std::string summary = qtest::command_output("ogrinfo -so -ro '" + path("far.gpkg") + "' far");
    const size_t at = summary.find("Extent: (");
    ASSERT_NE(at, std::string::npos) << summary;
    double expected[4];
    ASSERT_EQ(sscanf(summary.c_str() + at, "Extent: (%lf, %lf) - (%lf, %lf)", &expected[0], &expected[1], &expected[2],
                     &expected[3]),
              4);
    auto conn = open();
    const std::string text = conn->query("SELECT ST_VogrLayerExtent('far.gpkg','far')");
    EXPECT_EQ(text, "-3.25,-1234567.875,7.125,12.0625");
    const std::vector<std::string> parts = split(text, ',');
    ASSERT_EQ(parts.size(), 4u);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(std::stod(parts[i]), expected[i], 5e-7) << i;
    // The blob form: the same box, then the "no range" markers of z and m.
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(conn->db(), "SELECT ST_VogrLayerExtent('far.gpkg','far',NULL,2)", -1, &st, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    ASSERT_EQ(sqlite3_column_bytes(st, 0), 64);
    double box[8];
    memcpy(box, sqlite3_column_blob(st, 0), sizeof box);
    sqlite3_finalize(st);
    const double want[8] = {-3.25, -1234567.875, 7.125, 12.0625, 9.999e35, 9.999e35, -9.999e35, -9.999e35};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(box[i], want[i]) << i;
}

TEST_F(Gdal, RelativeNamesResolveAgainstTheDatabaseDirectory)
{
    ASSERT_NE(std::filesystem::current_path(), *dir_);
    const std::filesystem::path before = std::filesystem::current_path();
    auto conn = open();
    EXPECT_EQ(conn->query("SELECT ST_VogrListLayers('pts.gpkg')"), "pts");
    EXPECT_EQ(conn->query("SELECT ST_VogrListLayers('" + path("pts.gpkg") + "')"), "pts");
    EXPECT_EQ(conn->query("SELECT ST_VogrLayerExtent('./pts.gpkg','pts')"), "0.0,0.0,10.0,10.0");
    // The process's working directory is never changed.
    EXPECT_EQ(std::filesystem::current_path(), before);
    // Without a database file, a relative name is the process's.
    SqliteWithQuillet memory;
    ASSERT_TRUE(memory.loaded());
    EXPECT_EQ(memory.query("SELECT ST_VogrListLayers('pts.gpkg')"), "ERROR: ST_VogrListLayers: Unable to open \"pts.gpkg\".");
}

TEST_F(Gdal, RemoteDataSourceNamesAreRefused)
{
    const struct {
        const char* name;
        const char* why;
    } cases[] = {
        {"http://example.invalid/pts.geojson", "URLs are not accepted as data sources"},
        {"/vsicurl/http://example.invalid/x.gpkg", "URLs are not accepted as data sources"},
        {"/vsicurl/example.invalid/x.gpkg", "remote file systems are not accepted as data sources"},
        {"/vsis3/bucket/x.gpkg", "remote file systems are not accepted as data sources"},
        {"/vsizip//vsigs/bucket/x.zip", "remote file systems are not accepted as data sources"},
        {"/vsizip/{/vsiaz/c/x.zip}/x.shp", "remote file systems are not accepted as data sources"},
        {"/vsistdin/", "remote file systems are not accepted as data sources"},
        {"PG:dbname=x host=example.invalid", "connection strings are not accepted as data sources"},
        {"WFS:example.invalid", "connection strings are not accepted as data sources"},
    };
    auto conn = open();
    for (const auto& c : cases) {
        EXPECT_EQ(conn->query(std::string("SELECT ST_VogrListLayers('") + c.name + "')"),
                  std::string("ERROR: ST_VogrListLayers: Unable to open \"") + c.name + "\": " + c.why)
            << c.name;
    }
    // Local archives and directories whose names begin with "vsi" stay readable.
    std::filesystem::create_directories(*dir_ / "vsidata");
    std::filesystem::copy_file(*dir_ / "pts.gpkg", *dir_ / "vsidata" / "pts.gpkg",
                               std::filesystem::copy_options::overwrite_existing);
    EXPECT_EQ(conn->query("SELECT ST_VogrListLayers('vsidata/pts.gpkg')"), "pts");
    ASSERT_EQ(std::system(("cd '" + dir_->string() + "' && /usr/bin/python3 -c "
                           "\"import zipfile; zipfile.ZipFile('pts.zip','w').write('pts.geojson')\"")
                              .c_str()),
              0);
    EXPECT_EQ(conn->query("SELECT ST_VogrListLayers('/vsizip/" + path("pts.zip") + "/pts.geojson')"), "pts");
}

// Names that would make GDAL open another source or server, or block, are refused: inline
// definitions, virtual-layer files (whose sources may be servers or remote files), FIFOs and
// devices. A local virtual-layer file is not opened either: its driver is not among those GDAL
// may use.
TEST_F(Gdal, NamesThatOpenOtherSourcesOrBlockAreRefused)
{
    write("remote.vrt", "<OGRVRTDataSource><OGRVRTLayer name=\"x\"><SrcDataSource>/vsicurl/http://127.0.0.1:9/x.geojson"
                        "</SrcDataSource></OGRVRTLayer></OGRVRTDataSource>");
    write("local.vrt", "<OGRVRTDataSource><OGRVRTLayer name=\"x\"><SrcDataSource>pts.gpkg</SrcDataSource>"
                       "<SrcLayer>pts</SrcLayer></OGRVRTLayer></OGRVRTDataSource>");
    const std::string fifo = path("pipe.geojson");
    ::unlink(fifo.c_str());
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const struct {
        std::string name;
        const char* why;  // null: GDAL's own failure
    } cases[] = {
        {"<OGRVRTDataSource><OGRVRTLayer name=\"x\"><SrcDataSource>PG:host=127.0.0.1</SrcDataSource>"
         "</OGRVRTLayer></OGRVRTDataSource>",
         "inline definitions are not accepted as data sources"},
        {"  <OGRVRTDataSource/>", "inline definitions are not accepted as data sources"},
        {"pipe.geojson", "only regular files and directories are accepted as data sources"},
        {fifo, "only regular files and directories are accepted as data sources"},
        {"/dev/zero", "only regular files and directories are accepted as data sources"},
        {"/vsizip//dev/zero/x.shp", "only regular files and directories are accepted as data sources"},
        {"remote.vrt", nullptr},
        {"local.vrt", nullptr},
    };
    auto conn = open();
    for (const auto& c : cases) {
        const std::string prefix = "ERROR: ST_VogrListLayers: Unable to open \"" + c.name + "\"";
        const std::string answer = conn->query("SELECT ST_VogrListLayers('" + c.name + "')");
        if (c.why) EXPECT_EQ(answer, prefix + ": " + c.why) << c.name;
        else EXPECT_EQ(answer.rfind(prefix, 0), 0u) << c.name << ": " << answer;
        EXPECT_EQ(conn->query("SELECT ST_VogrLayerInfo('" + c.name + "', 'x')").rfind("ERROR: ", 0), 0u) << c.name;
        EXPECT_EQ(conn->query("CREATE VIRTUAL TABLE v USING ST_VOGR('" + c.name + "', 'x')").rfind("ERROR: ", 0), 0u)
            << c.name;
    }
    ::unlink(fifo.c_str());
}

// The answer of SQL on a connection to DATABASE, run in a child process so that a call that
// blocks fails the test instead of hanging it: "TIMEOUT" when the child has not answered within
// SECONDS (it is killed then).
std::string answer_in_child(const std::string& database, const std::string& sql, int seconds = 20)
{
    int pipe_ends[2];
    if (::pipe(pipe_ends) != 0) return "ERROR: pipe";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipe_ends[0]);
        std::string answer;
        {
            SqliteWithQuillet conn(database.c_str());
            answer = conn.loaded() ? conn.query(sql) : "ERROR: " + conn.load_error();
        }
        ssize_t written = ::write(pipe_ends[1], answer.data(), answer.size());
        ::_exit(written == static_cast<ssize_t>(answer.size()) ? 0 : 1);
    }
    ::close(pipe_ends[1]);
    if (child < 0) {
        ::close(pipe_ends[0]);
        return "ERROR: fork";
    }
    // The answer is read as it comes (it may not fit the pipe) until the child closes its end.
    std::string answer;
    bool closed = false;
    for (int waited = 0; waited < seconds * 20 && !closed;) {
        pollfd ready{pipe_ends[0], POLLIN, 0};
        if (::poll(&ready, 1, 50) != 1) {
            ++waited;
            continue;
        }
        char buffer[4096];
        const ssize_t n = ::read(pipe_ends[0], buffer, sizeof buffer);
        if (n > 0) answer.append(buffer, static_cast<size_t>(n));
        else closed = true;
    }
    int status = 0;
    if (!closed) {
        ::kill(child, SIGKILL);
        answer = "TIMEOUT";
    }
    ::waitpid(child, &status, 0);
    ::close(pipe_ends[0]);
    return answer;
}

// A FIFO or a device at the bottom of nested virtual file systems (archives naming their
// archive in braces, gzip, subfiles), reached directly or through a symbolic link, is refused
// at every level; so is a sparse file, whose XML names the files it reads (here a FIFO), a file
// beside a FIFO that GDAL would open with it, and a directory that holds a FIFO. Each call runs
// in a child process: one that blocked on the FIFO would never return.
TEST_F(Gdal, FifosUnderNestedVirtualFileSystemsAreRefused)
{
    const std::string fifo = path("nested.fifo");
    const std::string link = path("nested.link");
    ::unlink(fifo.c_str());
    ::unlink(link.c_str());
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(::symlink(fifo.c_str(), link.c_str()), 0);
    write("sparse.xml", "<VSISparseFile><Length>100</Length><SubfileRegion><Filename relative=\"0\">" + fifo +
                            "</Filename><DestinationOffset>0</DestinationOffset><SourceOffset>0</SourceOffset>"
                            "<RegionLength>100</RegionLength></SubfileRegion></VSISparseFile>");
    ASSERT_EQ(std::system(("cd '" + dir_->string() + "' && /usr/bin/python3 -c \"import zipfile; "
                           "zipfile.ZipFile('inner.zip','w').write('pts.geojson'); "
                           "zipfile.ZipFile('outer.zip','w').write('inner.zip')\"")
                              .c_str()),
              0);
    // GDAL opens the files beside a data source that share its name up to the first dot, in either
    // case, and every file of a directory data source: FIFOs among them, each set in a directory of
    // its own.
    const auto fifo_beside = [](const char* directory, const char* name) {
        std::filesystem::create_directories(*dir_ / directory);
        const std::string file = (*dir_ / directory / name).string();
        ::unlink(file.c_str());
        return ::mkfifo(file.c_str(), 0600) == 0;
    };
    std::filesystem::create_directories(*dir_ / "beside_shp");
    convert("beside_shp/s.shp", "pts.geojson");
    ASSERT_TRUE(fifo_beside("beside_shp", "s.dbf"));
    std::filesystem::create_directories(*dir_ / "beside_gml");
    convert("beside_gml/x.gml", "pts.geojson");
    ASSERT_TRUE(fifo_beside("beside_gml", "x.gfs"));
    std::filesystem::create_directories(*dir_ / "beside_upper");
    convert("beside_upper/s.shp", "pts.geojson");
    ::unlink(path("beside_upper/s.dbf").c_str());
    ASSERT_TRUE(fifo_beside("beside_upper", "s.DBF"));
    std::filesystem::create_directories(*dir_ / "shp_dir");
    convert("shp_dir/s.shp", "pts.geojson");
    ASSERT_TRUE(fifo_beside("shp_dir", "t.dbf"));
    ASSERT_TRUE(fifo_beside("beside_other", "other.gfs"));
    std::filesystem::copy_file(path("pts.geojson"), *dir_ / "beside_other" / "pts.geojson");
    const std::string special = "only regular files and directories are accepted as data sources";
    const std::string sibling =
        "files beside a FIFO, a device, a socket or a kernel file of the same name are not accepted as data sources";
    const std::string inside =
        "directories that hold a FIFO, a device, a socket or a kernel file are not accepted as data sources";
    const std::string deep = "virtual file systems nested more than 32 deep are not accepted as data sources";
    const auto nested = [](int levels, const std::string& open, const std::string& bottom, const std::string& close) {
        std::string name;
        for (int i = 0; i < levels; ++i) name += open;
        name += bottom;
        for (int i = 0; i < levels; ++i) name += close;
        return name;
    };
    const struct {
        std::string name;
        std::string answer;
    } cases[] = {
        {"/vsizip/{/vsigzip/" + fifo + "}", special},
        {"/vsizip/{/vsisubfile/0_100," + fifo + "}", special},
        {"/vsizip/{/vsizip/{" + fifo + "}}", special},
        {"/vsizip/{/vsizip/{" + fifo + "}/inner.zip}/pts.geojson", special},
        {"/vsitar/{/vsigzip/{/vsisubfile/5," + link + "}}/x.shp", special},
        {"/vsigzip//vsisubfile/0_1,/vsizip/" + fifo + "/x.shp", special},
        {"/vsizip/{/vsisubfile/0_100,/dev/zero}", special},
        {"/vsisparse/" + path("sparse.xml"),
         "virtual file systems that read other files named in a file are not accepted as data sources"},
        {path("beside_shp/s.shp"), sibling},
        {path("beside_gml/x.gml"), sibling},
        {path("beside_upper/s.shp"), sibling},
        {"/vsisubfile/0_1000000," + path("beside_shp/s.shp"), sibling},
        {path("shp_dir"), inside},
        // Names of regular files at every level are read, beside a FIFO of another name too.
        {path("beside_other/pts.geojson"), ""},
        {"/vsizip/{/vsizip/{" + path("outer.zip") + "}/inner.zip}/pts.geojson", ""},
        // The walk is bounded: names nested deeper than any real use are refused, however long.
        {nested(33, "/vsizip/{", fifo, "}"), deep},
        {"/vsizip/" + nested(200000, "{", path("pts.geojson"), "}"), deep},
    };
    for (const auto& c : cases) {
        const std::string expected =
            c.answer.empty() ? "pts" : "ERROR: ST_VogrListLayers: Unable to open \"" + c.name + "\": " + c.answer;
        EXPECT_EQ(answer_in_child(path("main.db"), "SELECT ST_VogrListLayers('" + c.name + "')"), expected)
            << c.name.substr(0, 200);
    }
    ::unlink(link.c_str());
    ::unlink(fifo.c_str());
    for (const char* directory : {"beside_shp", "beside_gml", "beside_upper", "shp_dir", "beside_other"})
        std::filesystem::remove_all(*dir_ / directory);
}

// A TCP listener on the loopback address that counts the connections made to it and closes
// each at once; it stops with the object.
class ConnectionCounter {
public:
    ConnectionCounter()
    {
        socket_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (socket_ < 0 || ::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(socket_, 16) != 0 || ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] {
            while (!stop_) {
                pollfd ready{socket_, POLLIN, 0};
                if (::poll(&ready, 1, 50) != 1) continue;
                const int connection = ::accept(socket_, nullptr, nullptr);
                if (connection < 0) continue;
                ++count_;
                ::close(connection);
            }
        });
    }
    ~ConnectionCounter()
    {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (socket_ >= 0) ::close(socket_);
    }
    ConnectionCounter(const ConnectionCounter&) = delete;
    ConnectionCounter& operator=(const ConnectionCounter&) = delete;

    int port() const { return port_; }
    int count() const { return count_; }

private:
    int socket_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> count_{0};
    std::thread thread_;
};

// Local files whose contents name a server make GDAL connect to none, whichever way the
// extension reads them: a GeoJSON coordinate system given as a link, a GML file whose schema is
// a WFS request, a local schema that includes a remote one, and remote xlink references (which
// the environment here asks GDAL to resolve).
TEST_F(Gdal, FilesThatNameServersMakeNoConnection)
{
    ConnectionCounter server;
    ASSERT_NE(server.port(), 0);
    const std::string url = "http://127.0.0.1:" + std::to_string(server.port());
    write("linked.geojson", R"({"type":"FeatureCollection","crs":{"type":"link","properties":{"href":")" + url +
                                R"(/crs","type":"proj4"}},"features":[{"type":"Feature","properties":{},)"
                                R"("geometry":{"type":"Point","coordinates":[1,2]}}]})");
    const auto gml = [&](const char* name, const std::string& schema) {
        write(name, "<?xml version=\"1.0\"?><wfs:FeatureCollection xmlns:wfs=\"http://www.opengis.net/wfs\" "
                    "xmlns:gml=\"http://www.opengis.net/gml\" xmlns:ns=\"http://example.com/ns\" "
                    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                    "xsi:schemaLocation=\"http://example.com/ns " + schema + "\"><gml:featureMember><ns:pt>"
                    "<ns:geom><gml:Point><gml:coordinates>1,2</gml:coordinates></gml:Point></ns:geom></ns:pt>"
                    "</gml:featureMember></wfs:FeatureCollection>");
    };
    gml("wfs.gml", url + "/wfs?SERVICE=WFS&amp;VERSION=1.0.0&amp;REQUEST=DescribeFeatureType&amp;TYPENAME=ns:pt");
    gml("included.gml", "included.xsd");
    write("included.xsd", "<?xml version=\"1.0\"?><xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
                          "xmlns:gml=\"http://www.opengis.net/gml\" xmlns:ns=\"http://example.com/ns\" "
                          "targetNamespace=\"http://example.com/ns\" elementFormDefault=\"qualified\">"
                          "<xs:include schemaLocation=\"" + url + "/included.xsd\"/>"
                          "<xs:element name=\"pt\" type=\"ns:ptType\" substitutionGroup=\"gml:_Feature\"/>"
                          "<xs:complexType name=\"ptType\"><xs:complexContent><xs:extension "
                          "base=\"gml:AbstractFeatureType\"><xs:sequence><xs:element name=\"geom\" "
                          "type=\"gml:PointPropertyType\"/></xs:sequence></xs:extension></xs:complexContent>"
                          "</xs:complexType></xs:schema>");
    write("xlink.gml", "<?xml version=\"1.0\"?><ogr:FeatureCollection xmlns:ogr=\"http://ogr.maptools.org/\" "
                       "xmlns:gml=\"http://www.opengis.net/gml\" xmlns:xlink=\"http://www.w3.org/1999/xlink\">"
                       "<gml:featureMember><ogr:pt gml:id=\"a\"><ogr:geometryProperty xlink:href=\"" + url +
                       "/x.gml#p1\"/></ogr:pt></gml:featureMember><gml:featureMember><ogr:pt gml:id=\"b\">"
                       "<ogr:geometryProperty><gml:Point gml:id=\"p2\"><gml:coordinates>1,2</gml:coordinates>"
                       "</gml:Point></ogr:geometryProperty></ogr:pt></gml:featureMember></ogr:FeatureCollection>");
    const char* const resolve = getenv("GML_SKIP_RESOLVE_ELEMS");
    const std::string resolve_before = resolve ? resolve : "";
    setenv("GML_SKIP_RESOLVE_ELEMS", "NONE", 1);
    const struct {
        const char* file;
        const char* layer;
        const char* rows;
    } cases[] = {
        {"linked.geojson", "linked", "1"},
        {"wfs.gml", "pt", "1"},
        {"included.gml", "pt", "1"},
        {"xlink.gml", "pt", "2"},
    };
    std::filesystem::remove(path("network.db"));
    auto conn = open("network.db");
    ASSERT_EQ(conn->query("SELECT CreateOGCTables()"), "3");
    for (const auto& c : cases) {
        const std::string file = std::string("'") + c.file + "'";
        const std::string layer = std::string("'") + c.layer + "'";
        EXPECT_EQ(conn->query("SELECT ST_VogrListLayers(" + file + ")"), c.layer) << c.file;
        EXPECT_EQ(conn->query("SELECT ST_VogrLayerInfo(" + file + ", " + layer + ") IS NOT NULL"), "1") << c.file;
        EXPECT_EQ(conn->query("SELECT count(*) FROM st_vogrinfo WHERE data_source = " + file + ""), "1") << c.file;
        EXPECT_EQ(conn->query("CREATE VIRTUAL TABLE net USING ST_VOGR(" + file + ", " + layer +
                              "); SELECT count(*) FROM net; DROP TABLE net"),
                  c.rows)
            << c.file;
    }
    if (resolve) setenv("GML_SKIP_RESOLVE_ELEMS", resolve_before.c_str(), 1);
    else unsetenv("GML_SKIP_RESOLVE_ELEMS");
    ::usleep(100000);  // a connection still being accepted is counted
    EXPECT_EQ(server.count(), 0);
}

// The schemas a GML file leads GDAL to read are checked as data-source names are: a schema beside
// the file that includes a FIFO (directly, through another schema, with the name written with
// character references, or in the file's own xsi:schemaLocation), a kernel file or a remote
// virtual file is refused; schemas that include regular files and import web addresses are read.
// Each call runs in a child process: one that blocked on the FIFO would never return.
TEST_F(Gdal, GmlSchemasNamingFifosAreRefused)
{
    const std::filesystem::path source = *dir_ / "gml_schemas";
    std::filesystem::remove_all(source);
    std::filesystem::create_directories(source);
    convert("gml_schemas/pts.gml", "pts.geojson");
    std::ifstream in(source / "pts.xsd");
    const std::string schema((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t opened = schema.find('>', schema.find("<xs:schema"));
    ASSERT_NE(opened, std::string::npos) << schema;
    const std::string special = "GML files whose schemas name a FIFO, a device, a socket or a file of the kernel's "
                                "pseudo file systems are not accepted as data sources";
    const std::string remote = "GML files whose schemas name remote or virtual files are not accepted as data sources";
    const struct {
        const char* added;  // put into pts.xsd after the schema's opening tag
        const char* header;  // the GML file's xsi:schemaLocation, when not null
        std::string answer;  // empty: the layer is listed
    } cases[] = {
        {"<xs:include schemaLocation=\"other/x.xsd\"/>", nullptr, special},
        {"<xsd:include xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" schemaLocation='./other/x.xsd'/>", nullptr, special},
        {"<xs:include schemaLocation=\"other/x&#46;xsd\"/>", nullptr, special},
        {"<xs:include schemaLocation=\"other/chain.xsd\"/>", nullptr, special},
        {"<xs:import namespace=\"urn:x\" schemaLocation=\"other/x.xsd\"/>", nullptr, special},
        {"<xs:include schemaLocation=\"/proc/self/environ\"/>", nullptr, special},
        {"<xs:include schemaLocation=\"/vsicurl/http://127.0.0.1:9/x.xsd\"/>", nullptr, remote},
        {"", "http://ogr.maptools.org/ other/x.xsd", special},
        {"<xs:include schemaLocation=\"other/plain.xsd\"/>", nullptr, ""},
        {"<xs:import namespace=\"urn:x\" schemaLocation=\"http://127.0.0.1:9/x.xsd\"/>", nullptr, ""},
        {"<xs:include schemaLocation=\"missing/x.xsd\"/>", nullptr, ""},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string name = "gml_case_" + std::to_string(n++);
        std::filesystem::remove_all(*dir_ / name);
        const std::filesystem::path other = *dir_ / name / "other";
        std::filesystem::create_directories(other);
        ASSERT_EQ(::mkfifo((other / "x.xsd").c_str(), 0600), 0);
        std::ofstream(other / "plain.xsd") << "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"/>";
        std::ofstream(other / "chain.xsd") << "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">"
                                              "<xs:include schemaLocation=\"other/x.xsd\"/></xs:schema>";
        std::ofstream(*dir_ / name / "pts.xsd") << schema.substr(0, opened + 1) + c.added + schema.substr(opened + 1);
        std::ifstream gml_in(source / "pts.gml");
        std::string gml((std::istreambuf_iterator<char>(gml_in)), std::istreambuf_iterator<char>());
        if (c.header) {
            const size_t at = gml.find("xsi:schemaLocation=\"");
            ASSERT_NE(at, std::string::npos) << gml;
            const size_t end = gml.find('"', at + 20);
            gml = gml.substr(0, at + 20) + c.header + gml.substr(end);
            std::filesystem::remove(*dir_ / name / "pts.xsd");
        }
        std::ofstream(*dir_ / name / "pts.gml") << gml;
        const std::string data = name + "/pts.gml";
        const std::string expected =
            c.answer.empty() ? "pts" : "ERROR: ST_VogrListLayers: Unable to open \"" + data + "\": " + c.answer;
        EXPECT_EQ(answer_in_child(path("main.db"), "SELECT ST_VogrListLayers('" + data + "')", 10), expected)
            << c.added << (c.header ? c.header : "");
        std::filesystem::remove_all(*dir_ / name);
    }
    std::filesystem::remove_all(source);
}

// A SQLite file (GeoPackage or plain SQLite) holding a virtual table whose module reads the files
// its definition names (here SpatiaLite's VirtualShape over a shapefile whose .dbf is a FIFO, or
// GDAL's VirtualOGR) is refused, however the definition is written; the index and query tables
// GeoPackage and SpatiaLite files are made with are read.
TEST_F(Gdal, SqliteFilesWithVirtualTablesOverOtherFilesAreRefused)
{
    const std::filesystem::path home = *dir_ / "virtual_tables";
    std::filesystem::remove_all(home);
    std::filesystem::create_directories(home / "shp");
    convert("virtual_tables/shp/pts.shp", "pts.geojson");
    std::filesystem::remove(home / "shp" / "pts.dbf");
    ASSERT_EQ(::mkfifo((home / "shp" / "pts.dbf").c_str(), 0600), 0);
    convert("virtual_tables/base.gpkg", "pts.geojson");
    convert("virtual_tables/base.sqlite", "pts.geojson");
    ASSERT_EQ(std::system(("ogr2ogr -dsco SPATIALITE=YES '" + (home / "lite.sqlite").string() + "' '" +
                           path("pts.geojson") + "' 2>&1")
                              .c_str()),
              0);
    const std::string shapes = (home / "shp" / "pts").string();
    const std::string refused = "SQLite files holding virtual tables that may read other files are not accepted as data sources";
    const std::string unreadable = "SQLite files whose schema cannot be read are not accepted as data sources";
    const struct {
        const char* base;
        const char* table;
        std::string definition;  // a virtual table written into the schema; empty: none
        std::string answer;      // empty: the layers are listed
    } cases[] = {
        {"base.gpkg", "vs", "CREATE VIRTUAL TABLE vs USING VirtualShape('" + shapes + "', 'UTF-8', 4326)", refused},
        {"base.sqlite", "vs", "CREATE VIRTUAL TABLE vs USING VirtualShape('" + shapes + "', 'UTF-8', 4326)", refused},
        {"lite.sqlite", "vs", "CREATE VIRTUAL TABLE vs USING VirtualShape('" + shapes + "', 'UTF-8', 4326)", refused},
        {"lite.sqlite", "v s", "create /* rtree */ virtual table if not exists \"v s\" using [VirtualShape]('" +
                                   shapes + "', 'UTF-8', 4326)", refused},
        {"base.gpkg", "x using rtree", "CREATE VIRTUAL TABLE \"x using rtree\" -- rtree\n USING 'VirtualShape'('" +
                                           shapes + "', 'UTF-8', 4326)", refused},
        {"base.gpkg", "vo", "CREATE VIRTUAL TABLE vo USING \"VirtualOGR\"('" + shapes + ".shp')", refused},
        {"base.gpkg", "vt", "CREATE VIRTUAL TABLE vt USING VirtualText('" + shapes + ".dbf', 'UTF-8', 1, POINT, "
                            "DOUBLEQUOTE, ',')", refused},
        {"base.gpkg", "vx", "CREATE VIRTUAL TABLE vx USING", unreadable},
        {"base.gpkg", nullptr, "", ""},
        {"base.sqlite", nullptr, "", ""},
        {"lite.sqlite", nullptr, "", ""},
        {"base.gpkg", nullptr, "CREATE VIRTUAL TABLE words USING fts4(body)", ""},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string name = "case_" + std::to_string(n++) + std::filesystem::path(c.base).extension().string();
        std::filesystem::copy_file(home / c.base, home / name, std::filesystem::copy_options::overwrite_existing);
        if (!c.definition.empty()) {
            // A table of a module this SQLite lacks is written into the schema as SQLite would write it.
            sqlite3* db = nullptr;
            ASSERT_EQ(sqlite3_open((home / name).c_str(), &db), SQLITE_OK);
            if (!c.table) {
                EXPECT_EQ(sqlite3_exec(db, c.definition.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
            } else {
                sqlite3_stmt* st = nullptr;
                ASSERT_EQ(sqlite3_exec(db, "PRAGMA writable_schema = ON", nullptr, nullptr, nullptr), SQLITE_OK);
                ASSERT_EQ(sqlite3_prepare_v2(db, "INSERT INTO sqlite_master VALUES ('table', ?1, ?1, 0, ?2)", -1, &st,
                                             nullptr),
                          SQLITE_OK);
                sqlite3_bind_text(st, 1, c.table, -1, SQLITE_STATIC);
                sqlite3_bind_text(st, 2, c.definition.c_str(), -1, SQLITE_TRANSIENT);
                EXPECT_EQ(sqlite3_step(st), SQLITE_DONE) << sqlite3_errmsg(db);
                sqlite3_finalize(st);
                // A GeoPackage lists the table as a layer; a SQLite file has no such catalog.
                if (sqlite3_prepare_v2(db, "INSERT INTO gpkg_contents (table_name, data_type, identifier, srs_id) "
                                           "VALUES (?1, 'attributes', ?1, 0)",
                                       -1, &st, nullptr) == SQLITE_OK) {
                    sqlite3_bind_text(st, 1, c.table, -1, SQLITE_STATIC);
                    EXPECT_EQ(sqlite3_step(st), SQLITE_DONE);
                }
                sqlite3_finalize(st);
            }
            sqlite3_close(db);
        }
        const std::string data = "virtual_tables/" + name;
        const std::string answer = answer_in_child(path("main.db"), "SELECT ST_VogrListLayers('" + data + "')", 10);
        if (c.answer.empty()) EXPECT_EQ(answer.rfind("pts", 0), 0u) << c.definition << ": " << answer;
        else EXPECT_EQ(answer, "ERROR: ST_VogrListLayers: Unable to open \"" + data + "\": " + c.answer) << c.definition;
        if (n == 1) {  // the layer table opens the file for update first, then read-only
            EXPECT_EQ(answer_in_child(path("main.db"), "CREATE VIRTUAL TABLE t USING ST_VOGR('" + data + "', 'pts')", 10),
                      "ERROR: Unable to open \"" + data + "\": " + c.answer);
        }
    }
    std::filesystem::remove_all(home);
}

// A coordinate-system text that GDAL hands to PROJ as it stands (a GeoJSON "crs" name, also one
// written with escapes or given on a geometry, a GML srsName or .gfs SRSName, a CSV file's .prj) may name a file
// for PROJ to read ("+init=<file>:<section>"): such data sources are refused, also inside an
// archive and as a directory of tables, where a FIFO named so would block GDAL for good. PROJ's own resources
// ("+init=epsg:4326") and "init=" elsewhere in a text (a web address) are read.
TEST_F(Gdal, CoordinateSystemTextsNamingFilesAreRefused)
{
    const std::filesystem::path home = *dir_ / "init_files";
    std::filesystem::remove_all(home);
    std::filesystem::create_directories(home);
    const std::string fifo = (home / "crs.fifo").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const auto geojson = [](const std::string& crs, const std::string& geometry_crs, const std::string& property) {
        return R"({"type":"FeatureCollection",)" + crs + R"("features":[{"type":"Feature","properties":{"p":")" +
               property + R"("},"geometry":{"type":"Point",)" + geometry_crs + R"("coordinates":[1,2]}}]})";
    };
    const auto named = [](const std::string& name) { return R"("crs":{"type":"name","properties":{"name":")" + name + R"("}},)"; };
    const std::string init = "+init=" + fifo + ":1";
    std::ofstream(home / "top.geojson") << geojson(named(init), "", "a");
    std::ofstream(home / "escaped.geojson") << geojson(named("\\u002b\\u0069nit=" + fifo + ":1"), "", "a");
    std::ofstream(home / "geometry.geojson") << geojson("", named(init), "a");
    std::ofstream(home / "epsg.geojson") << geojson(named("+init=epsg:4326"), "", "a");
    std::ofstream(home / "web.geojson") << geojson("", "", "http://example.com/?init=" + fifo);
    const auto gml = [](const std::string& srs) {
        return "<?xml version=\"1.0\"?><ogr:FeatureCollection xmlns:ogr=\"http://ogr.maptools.org/\" "
               "xmlns:gml=\"http://www.opengis.net/gml\"><gml:featureMember><ogr:pt fid=\"pt.0\"><ogr:geometryProperty>"
               "<gml:Point srsName=\"" + srs + "\"><gml:coordinates>1,2</gml:coordinates></gml:Point>"
               "</ogr:geometryProperty></ogr:pt></gml:featureMember></ogr:FeatureCollection>";
    };
    std::ofstream(home / "srs.gml") << gml("&#43;init=" + fifo + ":1");
    std::ofstream(home / "gfs.gml") << gml("EPSG:4326");
    std::ofstream(home / "gfs.gfs") << "<GMLFeatureClassList><GMLFeatureClass><Name>pt</Name><ElementPath>pt</ElementPath>"
                                       "<GeometryType>1</GeometryType><SRSName>&#x2B;init=" + fifo +
                                       ":1</SRSName></GMLFeatureClass></GMLFeatureClassList>";
    std::ofstream(home / "prj.csv") << "WKT,id\n\"POINT (1 2)\",1\n";
    std::ofstream(home / "prj.prj") << init << "\n";
    // A directory of CSV tables, on disk and as an archive that GDAL reads as a directory.
    std::filesystem::create_directories(home / "tables");
    std::ofstream(home / "tables" / "a.csv") << "WKT,id\n\"POINT (1 2)\",1\n";
    std::ofstream(home / "tables" / "a.prj") << init << "\n";
    ASSERT_EQ(std::system(("cd '" + home.string() + "' && /usr/bin/python3 -c "
                           "\"import zipfile; zipfile.ZipFile('top.zip','w').write('top.geojson'); "
                           "z = zipfile.ZipFile('tables.zip','w'); z.write('tables/a.csv','a.csv'); "
                           "z.write('tables/a.prj','a.prj')\"")
                              .c_str()),
              0);
    const std::string refused =
        "data sources whose coordinate-system texts name a file for PROJ to read (init=) are not accepted as data sources";
    const struct {
        std::string name;
        const char* layers;  // null: refused
    } cases[] = {
        {"init_files/top.geojson", nullptr},
        {"init_files/escaped.geojson", nullptr},
        {"init_files/geometry.geojson", nullptr},
        {"init_files/srs.gml", nullptr},
        {"init_files/gfs.gml", nullptr},
        {"init_files/prj.csv", nullptr},
        {"/vsizip/" + (home / "top.zip").string() + "/top.geojson", nullptr},
        {"/vsizip/" + (home / "tables.zip").string() + "/a.csv", nullptr},
        {"init_files/tables", nullptr},
        {"init_files/epsg.geojson", "epsg"},
        {"init_files/web.geojson", "web"},
    };
    for (const auto& c : cases) {
        const std::string answer = answer_in_child(path("main.db"), "SELECT ST_VogrListLayers('" + c.name + "')", 10);
        if (c.layers) EXPECT_EQ(answer, c.layers) << c.name;
        else EXPECT_EQ(answer, "ERROR: ST_VogrListLayers: Unable to open \"" + c.name + "\": " + refused) << c.name;
    }
    // The archive as a directory is not read as tables: the CSV driver opens only a table's name there.
    const std::string archive = "/vsizip/" + (home / "tables.zip").string();
    EXPECT_EQ(answer_in_child(path("main.db"), "SELECT ST_VogrListLayers('" + archive + "')", 10)
                  .rfind("ERROR: ST_VogrListLayers: Unable to open \"" + archive + "\"", 0),
              0u);
    std::filesystem::remove_all(home);
}

// Formats whose files name table or label files elsewhere are not opened: a PDS4 label whose
// table file is a FIFO answers at once (GDAL alone blocks on it), as does a file of the
// kernel's pseudo file systems, which looks regular but may block on reading (/proc/kmsg) or
// show the process's own state; a link to one is refused as the file is, and so is a file beside
// which GDAL would read one (a .prj linked to /proc/kmsg).
TEST_F(Gdal, LabelsNamingTablesAndKernelFilesAreRefused)
{
    const std::filesystem::path home = *dir_ / "pds";
    std::filesystem::remove_all(home);
    std::filesystem::create_directories(home / "sub");
    ASSERT_EQ(::mkfifo((home / "sub" / "t.csv").c_str(), 0600), 0);
    std::ofstream(home / "t.xml")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<Product_Observational xmlns=\"http://pds.nasa.gov/pds4/pds/v1\"><Identification_Area>"
           "<logical_identifier>urn:nasa:pds:x:y:t</logical_identifier><version_id>1.0</version_id><title>t</title>"
           "<information_model_version>1.11.0.0</information_model_version>"
           "<product_class>Product_Observational</product_class></Identification_Area><File_Area_Observational>"
           "<File><file_name>sub/t.csv</file_name></File><Table_Delimited><offset unit=\"byte\">0</offset>"
           "<parsing_standard_id>PDS DSV 1</parsing_standard_id><records>1</records>"
           "<record_delimiter>Carriage-Return Line-Feed</record_delimiter><field_delimiter>Comma</field_delimiter>"
           "<Record_Delimited><fields>1</fields><groups>0</groups><Field_Delimited><name>a</name>"
           "<field_number>1</field_number><data_type>ASCII_Integer</data_type></Field_Delimited></Record_Delimited>"
           "</Table_Delimited></File_Area_Observational></Product_Observational>\n";
    const std::string link = (home / "kmsg.csv").string();
    ASSERT_EQ(::symlink("/proc/kmsg", link.c_str()), 0);
    // A sidecar GDAL reads with a data source, linked to a kernel file.
    std::ofstream(home / "beside.csv") << "id\n1\n";
    ASSERT_EQ(::symlink("/proc/kmsg", (home / "beside.prj").c_str()), 0);
    const std::string pseudo =
        "files of the kernel's pseudo file systems (/proc, /sys and the like) are not accepted as data sources";
    const struct {
        std::string name;
        std::string answer;  // empty: GDAL's own failure
    } cases[] = {
        {"pds/t.xml", ""},
        {"/proc/kmsg", pseudo},
        {"/proc/self/environ", pseudo},
        {"/proc", pseudo},
        {"/sys/kernel", pseudo},
        {link, pseudo},
        {"/vsizip//proc/kmsg", pseudo},
        {"pds/beside.csv",
         "files beside a FIFO, a device, a socket or a kernel file of the same name are not accepted as data sources"},
    };
    for (const auto& c : cases) {
        const std::string prefix = "ERROR: ST_VogrListLayers: Unable to open \"" + c.name + "\"";
        const std::string answer = answer_in_child(path("main.db"), "SELECT ST_VogrListLayers('" + c.name + "')", 10);
        if (c.answer.empty()) EXPECT_EQ(answer.rfind(prefix, 0), 0u) << c.name << ": " << answer;
        else EXPECT_EQ(answer, prefix + ": " + c.answer) << c.name;
    }
    std::filesystem::remove_all(home);
}

// Every format data sources are opened with reads, each file written by ogr2ogr from the same
// GeoJSON (the extension chooses the format), GML with its own schema and with a .gfs alone; a
// format outside them (.tab) and a GeoPackage inside an archive are not opened, with a reason
// that says which are.
TEST_F(Gdal, EveryAllowedFormatOpens)
{
    const std::filesystem::path home = *dir_ / "formats";
    std::filesystem::remove_all(home);
    std::filesystem::create_directories(home / "gfs");
    const char* const files[] = {"pts.gpkg", "pts.shp", "pts.geojson", "pts.geojsonl", "pts.gml",
                                 "pts.csv",  "pts.kml", "pts.fgb",     "pts.sqlite"};
    for (const char* file : files) convert(("formats/" + std::string(file)).c_str(), "pts.geojson");
    ASSERT_EQ(std::system(("ogr2ogr -dsco SPATIALITE=YES '" + (home / "lite.sqlite").string() + "' '" +
                           path("pts.geojson") + "' 2>&1")
                              .c_str()),
              0);
    // The same GML without its schema: GDAL writes a .gfs beside it as it reads it.
    std::filesystem::copy_file(home / "pts.gml", home / "gfs" / "pts.gml");
    // A file of a format outside those: a .tab table that no allowed driver reads.
    std::ofstream(home / "pts.tab") << "!table\n!version 300\n";
    auto conn = open();
    for (const char* file : {"pts.gpkg", "pts.shp", "pts.geojson", "pts.geojsonl", "pts.gml", "pts.csv", "pts.kml",
                             "pts.fgb", "pts.sqlite", "lite.sqlite", "gfs/pts.gml"}) {
        const std::string name = std::string("formats/") + file;
        EXPECT_EQ(conn->query("SELECT ST_VogrListLayers('" + name + "')"), "pts") << file;
        EXPECT_EQ(conn->query("SELECT count(*) FROM st_vogrinfo WHERE data_source = '" + name + "'"), "1") << file;
    }
    EXPECT_TRUE(std::filesystem::exists(home / "gfs" / "pts.gfs"));
    const std::string unopened = "no driver that data sources are opened with reads it (GeoPackage, SQLite, "
                                 "shapefile, GeoJSON, GeoJSON sequence, GML, CSV, KML, FlatGeobuf; GML, GeoPackage "
                                 "and SQLite only as files named directly)";
    EXPECT_EQ(conn->query("SELECT ST_VogrListLayers('formats/pts.tab')"),
              "ERROR: ST_VogrListLayers: Unable to open \"formats/pts.tab\": " + unopened);
    EXPECT_EQ(conn->query("CREATE VIRTUAL TABLE t USING ST_VOGR('formats/pts.tab', 'pts')"),
              "ERROR: Unable to open \"formats/pts.tab\": " + unopened);
    // GeoPackage files inside an archive are not read; a missing file keeps the short answer.
    ASSERT_EQ(std::system(("cd '" + home.string() + "' && /usr/bin/python3 -c "
                           "\"import zipfile; zipfile.ZipFile('pts.zip','w').write('pts.gpkg')\"")
                              .c_str()),
              0);
    EXPECT_EQ(conn->query("SELECT ST_VogrListLayers('/vsizip/" + (home / "pts.zip").string() + "/pts.gpkg')"),
              "ERROR: ST_VogrListLayers: Unable to open \"/vsizip/" + (home / "pts.zip").string() + "/pts.gpkg\": " +
                  unopened);
    EXPECT_EQ(conn->query("SELECT ST_VogrListLayers('formats/missing.gpkg')"),
              "ERROR: ST_VogrListLayers: Unable to open \"formats/missing.gpkg\".");
    std::filesystem::remove_all(home);
}

TEST_F(Gdal, ViewsAndTriggersCannotReachGdal)
{
    auto conn = open("views.db");
    for (const char* function : {"ST_VogrListLayers('pts.gpkg')", "ST_VogrLayerInfo('pts.gpkg','pts')",
                                 "ST_VogrLayerExtent('pts.gpkg','pts')", "ST_VogrListDrivers()"}) {
        const std::string name = std::string(function).substr(0, std::string(function).find('('));
        conn->query("DROP VIEW IF EXISTS v");
        ASSERT_EQ(conn->query(std::string("CREATE VIEW v AS SELECT ") + function), "");
        EXPECT_EQ(conn->query("SELECT * FROM v"), "ERROR: unsafe use of " + name + "()") << function;
    }
    conn->query("CREATE TABLE t (x)");
    conn->query("CREATE TABLE log (y)");
    ASSERT_EQ(conn->query("CREATE TRIGGER tr AFTER INSERT ON t BEGIN INSERT INTO log SELECT "
                          "ST_VogrListLayers('pts.gpkg'); END"),
              "");
    EXPECT_EQ(conn->query("INSERT INTO t VALUES (1)"), "ERROR: unsafe use of ST_VogrListLayers()");
}

TEST_F(Gdal, InformationTableListsDriversLayersAndFields)
{
    auto conn = open();
    const std::string drivers = conn->query("SELECT ST_VogrListDrivers()");
    const size_t count = split(drivers, ',').size();
    EXPECT_EQ(conn->query("SELECT count(*), min(rowid), max(rowid), count(DISTINCT rowid) FROM st_vogrinfo"),
              std::to_string(count) + "|1|" + std::to_string(count) + "|" + std::to_string(count));
    EXPECT_EQ(conn->query("SELECT group_concat(driver_name, ',') FROM (SELECT driver_name FROM st_vogrinfo ORDER BY rowid)"),
              drivers);
    EXPECT_EQ(conn->query("SELECT count(*) FROM st_vogrinfo WHERE data_source IS NULL AND layer IS NULL AND "
                          "layer_name IS NULL AND spatial_column IS NULL AND srid IS NULL AND geometry_type IS NULL"),
              std::to_string(count));
    const struct {
        const char* sql;
        const char* expected;
    } cases[] = {
        {"SELECT rowid, layer_name, driver_name FROM st_vogrinfo WHERE data_source = 'pts.gpkg'", "1|pts|"},
        {"SELECT layer_name FROM st_vogrinfo WHERE data_source = 'two.csv'", "two"},
        {"SELECT spatial_column, srid, geometry_type, layer_name FROM st_vogrinfo "
         "WHERE data_source = 'pts.gpkg' AND layer = 'pts'",
         "geom|4326|MULTIPOINT|"},
        {"SELECT * FROM st_vogrinfo WHERE layer = 'pts' AND data_source = 'pts.gpkg'", "||geom|4326|MULTIPOINT"},
        {"SELECT rowid, spatial_column, srid, geometry_type FROM st_vogrinfo WHERE data_source = 'two.csv' AND layer = 'two'",
         "1|geom__WKTa||GEOMETRY\n2|geom__WKTb||GEOMETRY"},
        {"SELECT spatial_column, srid FROM st_vogrinfo WHERE data_source = 'pts.geojson' AND layer = 'pts'",
         "(unnamed)|4326"},
        {"SELECT count(*) FROM st_vogrinfo WHERE data_source = 'attrs.csv' AND layer = 'attrs'", "0"},
        // Sources and layers that cannot be opened or found give no rows and no error.
        {"SELECT count(*) FROM st_vogrinfo WHERE data_source = 'missing.shp'", "0"},
        {"SELECT count(*) FROM st_vogrinfo WHERE data_source = 'pts.gpkg' AND layer = 'x'", "0"},
        {"SELECT count(*) FROM st_vogrinfo WHERE data_source = '/vsicurl/example.invalid/x.gpkg'", "0"},
        {"SELECT count(*) FROM st_vogrinfo WHERE data_source = 5", "0"},
        {"SELECT count(*) FROM st_vogrinfo WHERE data_source = 'pts.gpkg' AND layer = NULL", "0"},
        {"SELECT layer_name FROM st_vogrinfo WHERE layer = 'x'", "ERROR: Layer may not be specified without data_source."},
        {"CREATE VIRTUAL TABLE v USING ST_VOGRINFO(x)", "ERROR: Unable to create main.v, too many arguments for ST_VOGRINFO"},
    };
    for (const auto& c : cases) EXPECT_EQ(conn->query(c.sql), c.expected) << c.sql;
    // A data source that a join supplies: one listing per row of the outer table.
    conn->query("CREATE TEMP TABLE sources (name TEXT, layer TEXT)");
    conn->query("INSERT INTO sources VALUES ('pts.gpkg', 'pts'), ('two.csv', 'two'), ('missing.shp', 'x')");
    EXPECT_EQ(conn->query("SELECT s.name, i.layer_name FROM sources s, st_vogrinfo i WHERE i.data_source = s.name "
                          "ORDER BY 1"),
              "pts.gpkg|pts\ntwo.csv|two");
    EXPECT_EQ(conn->query("SELECT s.name, i.spatial_column FROM st_vogrinfo i, sources s WHERE i.layer = s.layer AND "
                          "i.data_source = s.name ORDER BY 1, 2"),
              "pts.gpkg|geom\ntwo.csv|geom__WKTa\ntwo.csv|geom__WKTb");
    // Tables of the module open files: not from views or triggers.
    ASSERT_EQ(conn->query("CREATE VIEW layers AS SELECT layer_name FROM st_vogrinfo WHERE data_source = 'pts.gpkg'"),
              "");
    EXPECT_EQ(conn->query("SELECT * FROM layers"), "ERROR: unsafe use of virtual table \"ST_VOGRINFO\"");
}

TEST_F(Gdal, InformationTableNeedsTheLibraryToPlan)
{
    GdalLibrary nope("/nope");
    auto conn = open();
    EXPECT_EQ(conn->query("SELECT count(*) FROM st_vogrinfo"),
              "ERROR: Unable to open library /nope: /nope: cannot open shared object file: No such file or directory");
    setenv("KIVGDALLIB", QUILLET_GDAL_LIB, 1);
    EXPECT_EQ(conn->query("SELECT layer_name FROM st_vogrinfo WHERE data_source = 'pts.gpkg'"), "pts");
}

TEST_F(Gdal, LoadingFailuresAreReportedAndRetried)
{
    {
        GdalLibrary nope("/nope");
        auto conn = open();
        EXPECT_EQ(conn->query("SELECT ST_VogrListDrivers()"),
                  "ERROR: Unable to open library /nope: /nope: cannot open shared object file: No such file or directory");
        {
            GdalLibrary stub(QUILLET_GDAL_STUB);
            const std::string error = conn->query("SELECT ST_VogrListLayers('pts.gpkg')");
            EXPECT_EQ(error.rfind("ERROR: Unable to find function OGR_DS_GetLayerByName: ", 0), 0u) << error;
            EXPECT_NE(error.find("undefined symbol: OGR_DS_GetLayerByName"), std::string::npos) << error;
        }
        // The connection was left unloaded: the next call binds the real library.
        setenv("KIVGDALLIB", QUILLET_GDAL_LIB, 1);
        EXPECT_EQ(conn->query("SELECT ST_VogrListLayers('pts.gpkg')"), "pts");
        // Once loaded, the library is not looked for again.
        setenv("KIVGDALLIB", "/nope", 1);
        EXPECT_EQ(conn->query("SELECT ST_VogrLayerInfo('pts.gpkg','pts')"), "geom,4326,MULTIPOINT");
    }
    // Without KIVGDALLIB the library is "libgdal.so" from a development package, else the
    // runtime library "libgdal.so.N" of the installed GDAL: either serves every function.
    unsetenv("KIVGDALLIB");
    {
        auto conn = open();
        EXPECT_EQ(conn->query("SELECT ST_VogrListLayers('pts.gpkg')"), "pts");
    }
    auto conn = open("gml.db");
    ASSERT_EQ(conn->query("SELECT CreateOGCTables()"), "3");
    EXPECT_EQ(conn->query("SELECT ST_AsText(ST_GeomFromGML('<gml:Point><gml:coordinates>1,2</gml:coordinates>"
                          "</gml:Point>', 4326))"),
              "POINT ( 1.0 2.0)");
    setenv("KIVGDALLIB", QUILLET_GDAL_LIB, 1);
}

TEST_F(Gdal, OpeningKeepsTheAutomaticExtensionList)
{
    // GDAL may open SQLite files with this process's SQLite: the extension is withdrawn from
    // the automatic extensions while a data source opens and put back only when it was there.
    // (A CSV file: GDAL's SQLite drivers may clear the whole list when they close.)
    auto entry = reinterpret_cast<void (*)(void)>(&KIV_SQL_funcs_init);
    for (const bool registered : {true, false}) {
        sqlite3* db = qtest::open_with_linked_extension(path("auto.db").c_str());
        ASSERT_NE(db, nullptr);
        if (registered) {
            ASSERT_EQ(sqlite3_auto_extension(entry), SQLITE_OK);
        }
        sqlite3_stmt* st = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT ST_VogrListLayers('attrs.csv')", -1, &st, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_step(st), SQLITE_ROW) << sqlite3_errmsg(db);
        EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "attrs");
        sqlite3_finalize(st);
        EXPECT_EQ(sqlite3_cancel_auto_extension(entry), registered ? 1 : 0);
        sqlite3_close(db);
    }
}

// GML through GDAL on a native catalog (SRIDs resolve through its coordinate-system table).
class Gml : public Gdal {
protected:
    void SetUp() override
    {
        std::filesystem::remove(path("gml.db"));
        conn_ = open("gml.db");
        ASSERT_EQ(conn_->query("SELECT CreateOGCTables()"), "3");
    }
    std::string q(const std::string& sql) { return conn_->query(sql); }
    std::unique_ptr<SqliteWithQuillet> conn_;
};

// A GML point as an SQL literal.
std::string point_gml(const std::string& attributes)
{
    std::string literal = "'<gml:Point";
    for (char c : attributes) literal += c == '\'' ? std::string("''") : std::string(1, c);
    return literal + "><gml:coordinates>1,2</gml:coordinates></gml:Point>'";
}

TEST_F(Gml, SridOfReadGml)
{
    const std::string long_name(300, 'x');
    const struct {
        std::string attributes;
        const char* srid;
    } cases[] = {
        {R"( srsName="EPSG:4326")", "4326"},
        {R"( srsName="epsg:3857")", "3857"},
        {R"( srsName="urn:ogc:def:crs:EPSG::3857")", "3857"},
        {R"( srsName="urn:ogc:def:crs:EPSG:6.18.3:3857")", "3857"},
        {R"( srsName="http://www.opengis.net/def/crs/EPSG/0/3857")", "3857"},
        {R"( srsName="http://www.opengis.net/gml/srs/epsg.xml#3857")", "3857"},
        {R"( gml:id="p" srsName="EPSG:32631" srsDimension="2")", "32631"},
        {R"( srsName="urn:x-ogc:def:crs:EPSG:3857")", "3857"},
        {R"( srsName="urn:x-ogc:def:crs:EPSG:6.18:3857")", "3857"},
        {R"( srsName="urn:ogc:def:crs:OGC:1.3:CRS84")", "4326"},
        {R"( srsName="urn:ogc:def:crs:OGC::CRS84")", "4326"},
        {R"( srsName="http://www.opengis.net/def/crs/OGC/1.3/CRS84")", "4326"},
        {R"( srsName="CRS:84")", "4326"},
        // No srsName, one in single quotes, one too long, or one in no EPSG form: the default.
        {"", "500000"},
        {" srsName='EPSG:4326'", "500000"},
        {" srsName=\"EPSG:" + long_name + "\"", "500000"},
        {R"( srsName="+proj=longlat +datum=WGS84")", "500000"},
        {R"( srsName="/etc/passwd")", "500000"},
        {R"( srsName="http://example.invalid/crs.xml")", "500000"},
        {R"( srsName="EPSG:4326 ")", "500000"},
        {R"( srsName="EPSG:")", "500000"},
        {R"( srsName="EPSG:99999999")", "500000"},
        // Only the geometry element's own attribute names the system: not a comment, not an
        // inner element's.
        {R"(><!-- srsName="EPSG:2056" --)", "500000"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(q("SELECT ST_SRID(ST_GeomFromGML(" + point_gml(c.attributes) + "))"), c.srid) << c.attributes;
    }
    EXPECT_EQ(q("SELECT ST_SRID(ST_GeomFromGML('<!-- <gml:Point srsName=\"EPSG:2056\"> -->"
                "<gml:Point><gml:pos>1 2</gml:pos></gml:Point>'))"),
              "500000");
    EXPECT_EQ(q("SELECT ST_SRID(ST_GeomFromGML('<?xml version=\"1.0\"?><!-- x --><gml:Point srsName=\"EPSG:3857\">"
                "<gml:pos>1 2</gml:pos></gml:Point>'))"),
              "3857");
    EXPECT_EQ(q("SELECT ST_SRID(ST_GeomFromGML('<gml:MultiPoint><gml:pointMember><gml:Point srsName=\"EPSG:2056\">"
                "<gml:pos>1 2</gml:pos></gml:Point></gml:pointMember></gml:MultiPoint>'))"),
              "500000");
    // An SRID argument wins.
    EXPECT_EQ(q("SELECT ST_SRID(ST_GeomFromGML(" + point_gml(R"( srsName="EPSG:4326")") + ", 3857))"), "3857");
    EXPECT_EQ(q("SELECT ST_AsText(ST_GeomFromGML(" + point_gml("") + ", 3857))"), "POINT ( 1.0 2.0)");
    // Rows naming different systems each get their own.
    q("CREATE TABLE g (id INTEGER PRIMARY KEY, gml TEXT)");
    for (const char* srs : {R"( srsName="EPSG:4326")", R"( srsName="EPSG:3857")", "", R"( srsName="EPSG:3857")",
                            R"( srsName="EPSG:4326")"}) {
        q("INSERT INTO g (gml) VALUES (" + point_gml(srs) + ")");
    }
    EXPECT_EQ(q("SELECT group_concat(ST_SRID(ST_GeomFromGML(gml)), ',') FROM g"), "4326,3857,500000,3857,4326");
    EXPECT_EQ(q("SELECT group_concat(ST_SRID(ST_GeomFromGML(gml, 32631)), ',') FROM g"),
              "32631,32631,32631,32631,32631");
}

TEST_F(Gml, ReadingErrorsAndNull)
{
    const std::pair<std::string, const char*> cases[] = {
        {"SELECT ST_GeomFromGML('not gml')",
         "ERROR: Error converting supplied GML string: not one whole element, every tag closed"},
        {"SELECT ST_GeomFromGML(5)", "ERROR: Invalid type for argument 1 for ST_GeomFromGML"},
        {"SELECT ST_GeomFromGML(" + point_gml("") + ", '4326')", "ERROR: Invalid type for argument 2 for ST_GeomFromGML"},
        {"SELECT ST_GeomFromGML(" + point_gml("") + ", 123)",
         "ERROR: ST_GeomFromGML failed with KIV error -255:'Spatial reference entry does not exist: srid 123':[1]"},
        {"SELECT ST_GeomFromGML(NULL) IS NULL, ST_GeomFromGML(NULL, 4326) IS NULL", "1|1"},
        // A blob is read as text.
        {"SELECT ST_SRID(ST_GeomFromGML(CAST(" + point_gml(R"( srsName="EPSG:3857")") + " AS BLOB)))", "3857"},
        // Z survives (OGR writes its type word in the flag form).
        {"SELECT ST_Is3D(g), ST_Z(g) FROM (SELECT ST_GeomFromGML('<gml:Point srsName=\"EPSG:3857\">"
         "<gml:pos srsDimension=\"3\">1 2 3</gml:pos></gml:Point>') AS g)",
         "1|3.0"},
    };
    for (const auto& [sql, expected] : cases) EXPECT_EQ(q(sql), expected) << sql;
    // GDAL keeps its last error text across calls: an open failure does not report the text
    // an earlier call left.
    EXPECT_EQ(q("SELECT ST_GeomFromGML('<gml:Nothing/>')"),
              "ERROR: Error converting supplied GML string: Unrecognized geometry type <Nothing>.");
    EXPECT_EQ(q("SELECT ST_VogrListLayers('missing.shp')"), "ERROR: ST_VogrListLayers: Unable to open \"missing.shp\".");
    EXPECT_EQ(q("SELECT ST_VogrLayerInfo('" + path("pts.gpkg") + "', 'x')"),
              "ERROR: Unable to find layer \"x\". Its layer: \"pts\".");
}

// GML that OGR refuses: its reason follows the fixed text, also when the same text fails twice
// in a row (GDAL keeps its last message), and nothing is written to standard error.
TEST_F(Gml, OgrReasonInTheError)
{
    const std::string head = "ERROR: Error converting supplied GML string: ";
    const std::pair<const char*, std::string> cases[] = {
        {"<gml:Point><gml:pos>1</gml:pos></gml:Point>", "Did not get 2+ values in <gml:pos>1</gml:pos> tuple."},
        {"<gml:Nothing/>", "Unrecognized geometry type <Nothing>."},
        {"<gml:LineString><gml:posList>1 2 3</gml:posList></gml:LineString>",
         "Did not get at least 2 values or invalid number of set of coordinates <gml:posList>1 2 3</gml:posList>"},
    };
    fflush(stderr);
    char name[] = "/tmp/quillet_gml_stderr_XXXXXX";
    const int capture = mkstemp(name);
    ASSERT_GE(capture, 0);
    const int saved = dup(2);
    dup2(capture, 2);
    std::vector<std::string> answers;
    for (const auto& [gml, reason] : cases)
        for (int twice = 0; twice < 2; ++twice)
            answers.push_back(q(std::string("SELECT ST_GeomFromGML('") + gml + "', 4326)"));
    fflush(stderr);
    dup2(saved, 2);
    close(saved);
    close(capture);
    std::ifstream in(name);
    const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    unlink(name);
    EXPECT_EQ(written, "");
    for (size_t i = 0; i < answers.size(); ++i) EXPECT_EQ(answers[i], head + cases[i / 2].second) << cases[i / 2].first;
}

// Coordinates that are not finite numbers are refused, as the WKT and WKB readers refuse them,
// instead of being read as 0; the separators a gml:coordinates element declares are honoured.
TEST_F(Gml, CoordinatesThatAreNotNumbers)
{
    const std::string refused = "ERROR: Error converting supplied GML string: a coordinate is not a finite number";
    const std::string unclosed = "ERROR: Error converting supplied GML string: not one whole element, every tag closed";
    const std::pair<const char*, std::string> cases[] = {
        {"<gml:Point><gml:pos>inf 1</gml:pos></gml:Point>", refused},
        {"<gml:Point><gml:pos>nan 1</gml:pos></gml:Point>", refused},
        {"<gml:Point><gml:pos>abc 1</gml:pos></gml:Point>", refused},
        {"<gml:Point><gml:pos>1 -Infinity</gml:pos></gml:Point>", refused},
        {"<gml:Point><gml:coordinates>abc,1</gml:coordinates></gml:Point>", refused},
        {"<gml:LineString><gml:posList>1 2 3 1e999</gml:posList></gml:LineString>", refused},
        {"<gml:Point><gml:coord><gml:X>nan</gml:X><gml:Y>1</gml:Y></gml:coord></gml:Point>", refused},
        {"<gml:Point><gml:coordinates>1.5,1</gml:coordinates></gml:Point>", "POINT ( 1.5 1.0)"},
        {"<gml:Point><gml:coordinates cs=\";\" decimal=\",\">1,5;1</gml:coordinates></gml:Point>", "POINT ( 1.5 1.0)"},
        {"<gml:LineString><gml:posList>1 2 3e0 -4.5E+1</gml:posList></gml:LineString>", "LINESTRING ( 1.0 2.0, 3.0 -45.0)"},
        // Character references stand for their characters, as the XML parser reads them.
        {"<gml:Point><gml:pos>&#49; &#x32;</gml:pos></gml:Point>", "POINT ( 1.0 2.0)"},
        {"<gml:Point><gml:pos>&#49;&#46;5&#32;&#x2D;2</gml:pos></gml:Point>", "POINT ( 1.5 -2.0)"},
        {"<gml:Point><gml:coordinates cs=\"&#59;\">1;2</gml:coordinates></gml:Point>", "POINT ( 1.0 2.0)"},
        {"<gml:Point><gml:pos>&#x69;nf 2</gml:pos></gml:Point>", refused},
        {"<gml:Point><gml:pos>&#49 2</gml:pos></gml:Point>", refused},
        {"<gml:Point><gml:pos>1 &amp;2</gml:pos></gml:Point>", refused},
        // Text in CDATA sections is read as it stands, comments are passed over.
        {"<gml:Point><gml:pos><![CDATA[inf 1]]></gml:pos></gml:Point>", refused},
        {"<gml:Point><gml:pos><![CDATA[abc 1]]></gml:pos></gml:Point>", refused},
        {"<gml:Point><gml:pos><![CDATA[1 2]]><![CDATA[ x]]></gml:pos></gml:Point>", refused},
        {"<gml:Point><gml:pos><!-- c -->inf 1</gml:pos></gml:Point>", refused},
        {"<gml:Point><gml:pos>1 <!-- c --> nan</gml:pos></gml:Point>", refused},
        {"<gml:Point><gml:pos><!-- c</gml:pos></gml:Point>", unclosed},
        {"<gml:Point><gml:pos><![CDATA[1 2</gml:pos></gml:Point>", unclosed},
        {"<gml:Point><gml:pos><![CDATA[&#49; 2]]></gml:pos></gml:Point>", refused},
        {"<gml:Point><gml:pos><![CDATA[1 2]]></gml:pos></gml:Point>", "POINT ( 1.0 2.0)"},
        {"<gml:Point><gml:pos><!-- c -->1 2</gml:pos></gml:Point>", "POINT ( 1.0 2.0)"},
    };
    for (const auto& [gml, expected] : cases)
        EXPECT_EQ(q(std::string("SELECT ST_AsText(ST_GeomFromGML('") + gml + "', 4326))"), expected) << gml;
    // The check reads numbers in the C form under a locale whose decimal point is a comma too.
    ASSERT_NE(std::setlocale(LC_NUMERIC, "de_DE.UTF-8"), nullptr) << "locale de_DE.UTF-8 missing: tools/deps.sh generates it";
    const std::string under_comma = q("SELECT ST_AsText(ST_GeomFromGML('<gml:Point><gml:pos>1.5 2.25</gml:pos></gml:Point>', 4326))");
    std::setlocale(LC_NUMERIC, "C");
    EXPECT_EQ(under_comma, "POINT ( 1.5 2.25)");
}

// Elements without coordinates make the empty geometry OGR reads from them (OGR's well-known
// binary writes an empty point as 0 0: its emptiness is asked of OGR).
TEST_F(Gml, EmptyCoordinatesReadAsEmptyGeometries)
{
    const std::string unclosed = "ERROR: Error converting supplied GML string: not one whole element, every tag closed";
    const std::pair<const char*, std::string> cases[] = {
        {"<gml:Point><gml:pos></gml:pos></gml:Point>", "POINT EMPTY|1"},
        {"<gml:Point><gml:pos/></gml:Point>", "POINT EMPTY|1"},
        {"<gml:Point><gml:coordinates></gml:coordinates></gml:Point>", "POINT EMPTY|1"},
        {"<gml:LineString><gml:posList></gml:posList></gml:LineString>", "LINESTRING EMPTY|1"},
        {"<gml:Polygon><gml:exterior><gml:LinearRing><gml:posList></gml:posList></gml:LinearRing></gml:exterior>"
         "</gml:Polygon>",
         "POLYGON EMPTY|1"},
        {"<gml:MultiPoint></gml:MultiPoint>", "MULTIPOINT EMPTY|1"},
        {"<gml:Point><gml:pos>0 0</gml:pos></gml:Point>", "POINT ( 0.0 0.0)|0"},
        // OGR writes the empty point with NaN coordinates, which it reads as 0 0.
        {"<gml:Point><gml:pos>nan nan</gml:pos></gml:Point>", "POINT EMPTY|1"},
        {"<gml:Point srsName=\"EPSG:4326\"><gml:pos>NaN NaN NaN</gml:pos></gml:Point>", "POINT Z EMPTY|1"},
        {"<gml:Point><gml:coordinates>nan,nan</gml:coordinates></gml:Point>", "POINT EMPTY|1"},
        {"<gml:LineString><gml:posList>nan nan nan nan</gml:posList></gml:LineString>",
         "ERROR: Error converting supplied GML string: a coordinate is not a finite number"},
        // Text that does not parse whole is refused, not read as far as it goes.
        {"<gml:Point><gml:pos>nan nan", unclosed},
        {"<gml:Point><gml:pos>nan nan</gml:pos>", unclosed},
        {"<gml:Point><gml:pos>nan nan</gml:pos></gml:Point><<<>>garbage", unclosed},
        {"<gml:Point><gml:pos>1 2</gml:pos></gml:Point>garbage", unclosed},
        {"garbage<gml:Point><gml:pos>1 2</gml:pos></gml:Point>", unclosed},
        {"<gml:Point><gml:pos>1 2</gml:pos></gml:Point><gml:Point/>", unclosed},
        {"<gml:Point><gml:pos>1 2</gml:pos></gml:Point></gml:Point>", unclosed},
        {"<gml:Point a=\"x>\"><gml:pos>1 2</gml:pos></gml:Point>\n<!-- end -->\n", "POINT ( 1.0 2.0)|0"},
        // An empty geometry of a kind no reader takes is refused as the same kind with
        // coordinates is (and as its WKB type is), not written as a value nothing reads.
        {"<gml:Triangle></gml:Triangle>", "ERROR: ST_GeomFromGML failed with KIV error -29:'Invalid entity type':[4]"},
        {"<gml:Triangle><gml:exterior><gml:LinearRing><gml:posList>0 0 1 0 1 1 0 0</gml:posList></gml:LinearRing>"
         "</gml:exterior></gml:Triangle>",
         "ERROR: ST_GeomFromGML failed with KIV error -29:'Invalid entity type':[4]"},
        {"<gml:PolyhedralSurface></gml:PolyhedralSurface>", "ERROR: ST_GeomFromGML failed with KIV error -29:'Invalid entity type':[4]"},
        {"<gml:PolyhedralSurface><gml:polygonPatches></gml:polygonPatches></gml:PolyhedralSurface>",
         "ERROR: ST_GeomFromGML failed with KIV error -29:'Invalid entity type':[4]"},
        {"<gml:Tin><gml:trianglePatches><gml:Triangle></gml:Triangle></gml:trianglePatches></gml:Tin>",
         "ERROR: ST_GeomFromGML failed with KIV error -29:'Invalid entity type':[4]"},
        // An empty collection is refused: no writer takes it.
        {"<gml:MultiGeometry/>", "ERROR: Error converting supplied GML string: an empty geometry collection"},
        {"<gml:MultiGeometry></gml:MultiGeometry>", "ERROR: Error converting supplied GML string: an empty geometry collection"},
    };
    for (const auto& [gml, expected] : cases)
        EXPECT_EQ(q(std::string("SELECT ST_AsText(g), ST_IsEmpty(g) FROM (SELECT ST_GeomFromGML('") + gml + "', 4326) AS g)"),
                  expected)
            << gml;
}

// A gml:id is written into the element's attributes: only an XML name is accepted.
TEST_F(Gml, IdsThatAreNotXmlNames)
{
    const std::string refused = "ERROR: Invalid gml_id argument for ST_AsGML: not an XML name";
    const std::pair<const char*, std::string> cases[] = {
        {"a\"b><evil x=\"1", refused}, {"", refused}, {"1abc", refused}, {"a b", refused}, {"x:y", refused},
        {"ok.id-1_x", "gml:id=\"ok.id-1_x\""},
    };
    for (const auto& [id, expected] : cases) {
        const std::string answer = q(std::string("SELECT ST_AsGML(ST_Point(1,2,4326), '") + id + "')");
        if (expected.rfind("ERROR", 0) == 0) EXPECT_EQ(answer, expected) << id;
        else EXPECT_NE(answer.find(expected), std::string::npos) << id << ": " << answer;
    }
}

// A polygon whose ring crosses itself is cleaned into two triangles: a multipolygon.
TEST_F(Gml, SelfCrossingRingReadsAsAMultipolygon)
{
    const std::string g = "ST_GeomFromGML('<gml:Polygon><gml:outerBoundaryIs><gml:LinearRing><gml:coordinates>"
                          "100,100 100,200 200,100 200,200 100,100</gml:coordinates></gml:LinearRing>"
                          "</gml:outerBoundaryIs></gml:Polygon>')";
    EXPECT_EQ(q("SELECT ST_GeometryType(" + g + "), ST_NumGeometries(" + g + "), ST_IsValid(" + g + "), ST_Area(" +
                g + ")"),
              "ST_MULTIPOLYGON|2|1|5000.0");
}

// A ring that is not closed (GDAL reads it, warning) leaves no area, and the error says so; a hole
// that collapses to one point of the grid vanishes.
TEST_F(Gml, RingsThatCannotMakeAnAreaSayWhy)
{
    const std::string fault = "ERROR: ST_GeomFromGML failed with KIV error -150:'Polygon does not close properly':[4]";
    const std::pair<const char*, std::string> cases[] = {
        {"<gml:Polygon><gml:exterior><gml:LinearRing><gml:posList>0 0 1 0 1 1 0 1</gml:posList></gml:LinearRing>"
         "</gml:exterior></gml:Polygon>",
         fault},
        {"<gml:Polygon><gml:exterior><gml:LinearRing><gml:posList>0 0 9 0 9 9 0 9 0 0</gml:posList></gml:LinearRing>"
         "</gml:exterior><gml:interior><gml:LinearRing><gml:posList>1 1 1 1 1 1 1 1</gml:posList></gml:LinearRing>"
         "</gml:interior></gml:Polygon>",
         "POLYGON (( 0.0 0.0, 9.0 0.0, 9.0 9.0, 0.0 9.0, 0.0 0.0))"},
        {"<gml:Polygon><gml:exterior><gml:LinearRing><gml:posList>0 0 1 0 1 1 0 0</gml:posList></gml:LinearRing>"
         "</gml:exterior></gml:Polygon>",
         "POLYGON (( 0.0 0.0, 1.0 0.0, 1.0 1.0, 0.0 0.0))"},
    };
    for (const auto& [gml, expected] : cases)
        EXPECT_EQ(q(std::string("SELECT ST_AsText(ST_GeomFromGML('") + gml + "', 4326))"), expected) << gml;
}

TEST_F(Gml, DefaultSridOfAGeoPackage)
{
    const std::string gpkg = path("gml_default.gpkg");
    std::filesystem::copy_file(path("pts.gpkg"), gpkg, std::filesystem::copy_options::overwrite_existing);
    SqliteWithQuillet conn(gpkg.c_str());
    ASSERT_TRUE(conn.loaded()) << conn.load_error();
    EXPECT_EQ(conn.query("SELECT ST_SRID(ST_GeomFromGML(" + point_gml("") + "))"), "0");
    EXPECT_EQ(conn.query("SELECT ST_SRID(ST_GeomFromGML(" + point_gml(R"( srsName="EPSG:4326")") + "))"), "4326");
}

TEST_F(Gml, WrittenGml)
{
    const std::pair<std::string, const char*> cases[] = {
        {"SELECT ST_AsGML(ST_GeomFromText('POINT (1 2)', 3857))",
         R"(<gml:Point srsName="urn:ogc:def:crs:EPSG::3857"><gml:pos>1 2</gml:pos></gml:Point>)"},
        // Measures are dropped, z kept.
        {"SELECT ST_AsGML(ST_GeomFromText('POINT ZM (1 2 3 4)', 3857))",
         R"(<gml:Point srsName="urn:ogc:def:crs:EPSG::3857"><gml:pos>1 2 3</gml:pos></gml:Point>)"},
        {"SELECT ST_AsGML(ST_GeomFromText('POINT M (1 2 4)', 3857))",
         R"(<gml:Point srsName="urn:ogc:def:crs:EPSG::3857"><gml:pos>1 2</gml:pos></gml:Point>)"},
        // The empty point is a point whose position has no values, as OGR reads it.
        {"SELECT ST_AsGML(ST_GeomFromText('POINT EMPTY', 3857))",
         R"(<gml:Point srsName="urn:ogc:def:crs:EPSG::3857"><gml:pos></gml:pos></gml:Point>)"},
        {"SELECT ST_AsText(ST_GeomFromGML(ST_AsGML(ST_GeomFromText('POINT Z EMPTY', 3857))))", "POINT EMPTY"},
        {"SELECT ST_AsGML(ST_GeomFromText('MULTIPOINT EMPTY', 3857))",
         R"(<gml:MultiPoint srsName="urn:ogc:def:crs:EPSG::3857"></gml:MultiPoint>)"},
        // A one-part multipolygon stays one; rings go in stored order (shells clockwise).
        {"SELECT ST_AsGML(ST_GeomFromText('MULTIPOLYGON (((0 0, 0 1, 1 1, 0 0)))', 3857), 'm')",
         R"(<gml:MultiSurface srsName="urn:ogc:def:crs:EPSG::3857" gml:id="m"><gml:surfaceMember>)"
         R"(<gml:Polygon gml:id="m.0"><gml:exterior><gml:LinearRing><gml:posList>0 0 1 1 0 1 0 0</gml:posList>)"
         R"(</gml:LinearRing></gml:exterior></gml:Polygon></gml:surfaceMember></gml:MultiSurface>)"},
        {"SELECT ST_AsGML(ST_GeomFromText('MULTIPOINT ((1 2))', 3857), NULL)",
         R"(<gml:MultiPoint srsName="urn:ogc:def:crs:EPSG::3857"><gml:pointMember><gml:Point><gml:pos>1 2</gml:pos>)"
         R"(</gml:Point></gml:pointMember></gml:MultiPoint>)"},
        // The catalog's degree units (1e9 short by two ulps) decode the point exactly; the urn
        // srsName puts latitude first.
        {"SELECT ST_AsGML(ST_GeomFromText('POINT (1 2)', 4326))",
         R"(<gml:Point srsName="urn:ogc:def:crs:EPSG::4326"><gml:pos>2 1</gml:pos></gml:Point>)"},
        {"SELECT ST_AsGML(NULL, 5)", "ERROR: Invalid gml_id argument type for ST_AsGML"},
        {"SELECT ST_AsGML(ST_GeomFromText('POINT (1 2)', 3857), X'00')", "ERROR: Invalid gml_id argument type for ST_AsGML"},
        {"SELECT ST_AsGML(NULL) IS NULL, ST_AsGML(NULL, 'x') IS NULL", "1|1"},
        {"SELECT ST_AsGML(ST_GeomFromText('POINT (1 2)', 500000))",
         "ERROR: Geometries with unknown coordinate reference systems not are supported by ST_AsGML"},
    };
    for (const auto& [sql, expected] : cases) EXPECT_EQ(q(sql), expected) << sql;
    // A system of another authority.
    ASSERT_EQ(q("INSERT INTO st_spatial_reference_systems (auth_name, auth_srid, srtext, falsex, falsey, xyunits) "
                "VALUES ('OTHER', 1, 'GEOGCS[\"g\",DATUM[\"d\",SPHEROID[\"s\",6378137.0,298.257223563]],"
                "PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]]', -400, -400, 1000000000)"),
              "");
    const std::string srid = q("SELECT last_insert_rowid()");
    EXPECT_EQ(q("SELECT ST_AsGML(ST_GeomFromText('POINT (1 2)', " + srid + "))"),
              "ERROR: Geometries with non-EPSG coordinate reference systems not are supported by ST_AsGML");
    // Rows in different systems each get their own srsName.
    q("CREATE TABLE s (srid INTEGER)");
    q("INSERT INTO s VALUES (3857), (32631), (3857), (4326)");
    EXPECT_EQ(q("SELECT group_concat(substr(g, 43, instr(g, '><') - 44), ',') FROM "
                "(SELECT ST_AsGML(ST_GeomFromText('POINT (1 2)', srid)) AS g FROM s)"),
              "3857,32631,3857,4326");
}

TEST_F(Gml, GeometriesComeBackFromTheirGml)
{
    const char* texts[] = {
        "POINT (1 2)",
        "POINT Z (1 2 3)",
        "MULTIPOINT ((1 2), (3 4))",
        "LINESTRING (0 0, 10 0, 10 10)",
        "MULTILINESTRING ((0 0, 1 1), (2 2, 3 3, 4 2))",
        "POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0), (2 2, 2 3, 3 3, 2 2))",
        "MULTIPOLYGON (((0 0, 10 0, 10 10, 0 0)), ((20 20, 30 20, 30 30, 20 20)))",
        "MULTIPOLYGON (((0 0, 10 0, 10 10, 0 0)))",
        "POLYGON ((0 0, 0 10, 10 10, 10 0, 0 0))",
        "POLYGON ((0 0, 10 0, 10 0, 10 10, 0 10, 0 0))",
        "POLYGON ((0 0, 10 0, 10 10, 5 5, 0 10, 5 5, 0 0))",
        "POLYGON ((10 0, 9 3, 8 5, 5 7, 3 8, 0 10, -3 8, -5 7, -8 5, -9 3, -10 0, -5 -5, 10 0))",
        "POLYGON Z ((0 0 1, 10 0 2, 10 10 3, 0 10 4, 0 0 1))",
    };
    for (int srid : {3857, 4326}) {
        for (const char* text : texts) {
            const std::string g = "ST_GeomFromText('" + std::string(text) + "', " + std::to_string(srid) + ")";
            const std::string same = "SELECT a = b, ST_AsBinary(a) = ST_AsBinary(b), ST_SRID(a) = ST_SRID(b), "
                                     "ST_GeometryType(a) = ST_GeometryType(b) FROM (SELECT " + g +
                                     " AS a, ST_GeomFromGML(ST_AsGML(" + g + ")) AS b)";
            EXPECT_EQ(q(same), "1|1|1|1") << text << " " << srid;
        }
    }
    // A GML that varies from row to row is read for each row; a constant one once.
    q("CREATE TABLE xs (x REAL)");
    q("INSERT INTO xs VALUES (1), (2), (3)");
    for (const char* srid : {"", ", 3857"}) {
        EXPECT_EQ(q(std::string("SELECT group_concat(ST_X(ST_GeomFromGML('<gml:Point srsName=\"EPSG:3857\"><gml:pos>' || x || "
                                "' 0</gml:pos></gml:Point>'") + srid + ")), ',') FROM xs"),
                  "1.0,2.0,3.0")
            << srid;
        EXPECT_EQ(q(std::string("SELECT group_concat(ST_X(ST_GeomFromGML('<gml:Point srsName=\"EPSG:3857\"><gml:pos>7 0"
                                "</gml:pos></gml:Point>'") + srid + ")), ',') FROM xs"),
                  "7.0,7.0,7.0")
            << srid;
    }
    // Past the rows after which a varying GML's call site stops offering its blob to be kept
    // (and offers it once in a while again), every row is still read for itself; a constant
    // GML prepared afterwards, whose call site may take the freed one's address, stays right.
    q("CREATE TABLE many (x INTEGER)");
    q("INSERT INTO many WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000) "
      "SELECT i FROM n");
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(q("SELECT sum(ST_X(ST_GeomFromGML('<gml:Point srsName=\"EPSG:3857\"><gml:pos>' || x || "
                    "' 0</gml:pos></gml:Point>')) = x) FROM many"),
                  "1000")
            << round;
        EXPECT_EQ(q("SELECT count(*), min(ST_X(g)), max(ST_X(g)) FROM (SELECT ST_GeomFromGML('<gml:Point "
                    "srsName=\"EPSG:3857\"><gml:pos>7 0</gml:pos></gml:Point>') AS g FROM many)"),
                  "1000|7.0|7.0")
            << round;
    }
}

// A system that EPSG orders latitude (northing) first has its coordinates written in that order
// under the urn srsName, as GDAL's GML writer gives them, and read back swapped from the urn and
// definition URL forms; the short EPSG:n and the epsg.xml# forms stay longitude (easting) first.
TEST_F(Gml, AxisOrderFollowsTheSrsName)
{
    const std::pair<std::string, const char*> cases[] = {
        {"SELECT ST_AsGML(ST_Point(7.44, 46.94, 4326))",
         R"(<gml:Point srsName="urn:ogc:def:crs:EPSG::4326"><gml:pos>46.94 7.44</gml:pos></gml:Point>)"},
        {"SELECT ST_AsGML(ST_Point(3500000, 5400000, 31467))",
         R"(<gml:Point srsName="urn:ogc:def:crs:EPSG::31467"><gml:pos>5400000 3500000</gml:pos></gml:Point>)"},
        {"SELECT ST_AsGML(ST_Point(1, 2, 3857))",
         R"(<gml:Point srsName="urn:ogc:def:crs:EPSG::3857"><gml:pos>1 2</gml:pos></gml:Point>)"},
        {"SELECT ST_AsGML(ST_GeomFromText('LINESTRING Z (7 46 1, 8 47 2)', 4326))",
         R"(<gml:LineString srsName="urn:ogc:def:crs:EPSG::4326"><gml:posList srsDimension="3">46 7 1 47 8 2</gml:posList></gml:LineString>)"},
        {"SELECT ST_AsText(ST_GeomFromGML('<gml:Point srsName=\"urn:ogc:def:crs:EPSG::4326\"><gml:pos>46.94 7.44</gml:pos></gml:Point>'))",
         "POINT ( 7.44 46.94)"},
        {"SELECT ST_AsText(ST_GeomFromGML('<gml:Point srsName=\"urn:ogc:def:crs:EPSG::4326\"><gml:pos>46.94 7.44</gml:pos></gml:Point>', 4326))",
         "POINT ( 7.44 46.94)"},
        {"SELECT ST_AsText(ST_GeomFromGML('<gml:Point srsName=\"http://www.opengis.net/def/crs/EPSG/0/4326\"><gml:pos>46.94 7.44</gml:pos></gml:Point>'))",
         "POINT ( 7.44 46.94)"},
        {"SELECT ST_AsText(ST_GeomFromGML('<gml:Point srsName=\"EPSG:4326\"><gml:pos>7.44 46.94</gml:pos></gml:Point>'))",
         "POINT ( 7.44 46.94)"},
        {"SELECT ST_AsText(ST_GeomFromGML('<gml:Point srsName=\"http://www.opengis.net/gml/srs/epsg.xml#4326\"><gml:pos>7.44 46.94</gml:pos></gml:Point>'))",
         "POINT ( 7.44 46.94)"},
        {"SELECT ST_AsText(ST_GeomFromGML('<gml:Point srsName=\"urn:ogc:def:crs:EPSG::3857\"><gml:pos>1 2</gml:pos></gml:Point>'))",
         "POINT ( 1.0 2.0)"},
        // The older urn form follows EPSG's order as the urn does; OGC's CRS84 is longitude first.
        {"SELECT ST_AsText(ST_GeomFromGML('<gml:Point srsName=\"urn:x-ogc:def:crs:EPSG:4326\"><gml:pos>46.94 7.44</gml:pos></gml:Point>'))",
         "POINT ( 7.44 46.94)"},
        {"SELECT ST_AsText(ST_GeomFromGML('<gml:Point srsName=\"urn:ogc:def:crs:OGC:1.3:CRS84\"><gml:pos>7.44 46.94</gml:pos></gml:Point>'))",
         "POINT ( 7.44 46.94)"},
    };
    for (const auto& [sql, expected] : cases) EXPECT_EQ(q(sql), expected) << sql;

    // Through GDAL's GML driver both ways: our GML in a feature collection read by ogr2ogr into
    // GeoJSON, and GDAL's own GML3 of the GeoJSON point read by ST_GeomFromGML.
    const struct {
        int srid;
        const char* x;
        const char* y;
    } systems[] = {{4326, "7.44", "46.94"}, {31467, "3500000.5", "5400000.25"}, {3857, "828000.5", "5900000.25"}};
    for (const auto& sys : systems) {
        const std::string srid = std::to_string(sys.srid);
        const std::string gml = q(std::string("SELECT ST_AsGML(ST_Point(") + sys.x + ", " + sys.y + ", " + srid + "))");
        const std::string in = "ours_" + srid + ".gml", out = "ours_" + srid + ".geojson";
        write(in.c_str(), "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n<ogr:FeatureCollection xmlns:ogr=\"http://ogr.maptools.org/\" "
                          "xmlns:gml=\"http://www.opengis.net/gml\"><gml:featureMember><ogr:f fid=\"f.0\"><ogr:geometryProperty>" +
                              gml + "</ogr:geometryProperty><ogr:n>1</ogr:n></ogr:f></gml:featureMember></ogr:FeatureCollection>\n");
        convert(out.c_str(), in.c_str());
        std::ifstream read_back(path(out.c_str()));
        const std::string json((std::istreambuf_iterator<char>(read_back)), std::istreambuf_iterator<char>());
        EXPECT_NE(json.find(std::string("\"coordinates\": [ ") + sys.x + ", " + sys.y + " ]"), std::string::npos)
            << srid << " " << gml << "\n" << json;

        const std::string point = "point_" + srid + ".geojson", theirs = "theirs_" + srid + ".gml";
        write(point.c_str(), std::string(R"({"type":"FeatureCollection","features":[{"type":"Feature","properties":{},)") +
                                 R"("geometry":{"type":"Point","coordinates":[)" + sys.x + "," + sys.y + "]}}]}");
        const std::string command = "ogr2ogr -a_srs EPSG:" + srid + " -dsco FORMAT=GML3 '" + path(theirs.c_str()) + "' '" +
                                    path(point.c_str()) + "' 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        std::ifstream written(path(theirs.c_str()));
        const std::string text((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>());
        const size_t from = text.find("<gml:Point"), to = text.find("</gml:Point>");
        ASSERT_TRUE(from != std::string::npos && to != std::string::npos) << text;
        const std::string element = text.substr(from, to + strlen("</gml:Point>") - from);
        EXPECT_EQ(q("SELECT ST_SRID(g), ST_X(g) = " + std::string(sys.x) + ", ST_Y(g) = " + sys.y +
                    " FROM (SELECT ST_GeomFromGML('" + element + "') AS g)"),
                  srid + "|1|1")
            << element;
    }
}

TEST_F(Gml, ReadGmlFollowsTheTargetColumn)
{
    q("CREATE TABLE pts (id INTEGER PRIMARY KEY, shape BLOB)");
    q("INSERT INTO st_geometry_columns (f_table_name, f_geometry_column, geometry_type, coord_dimension, srid, "
      "spatial_index_type) VALUES ('pts', 'shape', 1, 2, 3857, 'NONE')");
    ASSERT_EQ(q("SELECT RefreshGeometryColumnChecks()"), "1");
    EXPECT_EQ(q("INSERT INTO pts (shape) VALUES (ST_GeomFromGML('<gml:LineString srsName=\"EPSG:3857\">"
                "<gml:posList>0 0 1 1</gml:posList></gml:LineString>'))"),
              "ERROR: ST_GeomFromGML: Generated geometry type doesn't match column");
    EXPECT_EQ(q("INSERT INTO pts (shape) VALUES (ST_GeomFromGML(" + point_gml(R"( srsName="EPSG:3857")") + "))"), "");
    EXPECT_EQ(q("SELECT ST_AsText(shape) FROM pts"), "POINT ( 1.0 2.0)");
}

TEST_F(Gml, ViewsCannotReachGdal)
{
    for (const char* view : {"CREATE VIEW a AS SELECT ST_AsGML(ST_GeomFromText('POINT (1 2)', 3857))",
                             "CREATE VIEW b AS SELECT ST_GeomFromGML('<gml:Point/>')"}) {
        ASSERT_EQ(q(view), "");
    }
    EXPECT_EQ(q("SELECT * FROM a"), "ERROR: unsafe use of ST_AsGML()");
    EXPECT_EQ(q("SELECT * FROM b"), "ERROR: unsafe use of ST_GeomFromGML()");
}

}  // namespace
