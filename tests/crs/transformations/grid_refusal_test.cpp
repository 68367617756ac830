// Grid files that lie about themselves, read by every grid method: each crafted file (written
// here) is a row with the answer a sound reader gives, either a point shifted as the file says
// or a refusal, made from the header before anything is allocated, whose message names the
// file and the value that is wrong. A point outside a sound grid stays its own case (nothing
// converted, no load error). Files that are not regular (a FIFO, a device, a link to one) are
// refused without waiting on them; those rows run in a child process under an alarm, so that a
// reader that blocks fails the test instead of hanging it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "crs/core/cs_fixture.h"
#include "crs/core/qo_constants.h"
#include "crs/core/qo_convert.h"
#include "crs/core/qo_deflists.h"
#include "crs/core/qo_geogtran.h"
#include "crs/core/qo_method.h"
#include "crs/core/qo_parameter.h"
#include "crs/core/qo_path.h"
#include "crs/core/scratch_dir.h"
#include "crs/transformations/geocon_grid.h"
#include "crs/transformations/nadcon_grid.h"
#include "crs/transformations/ntv2_grid.h"

namespace fs = std::filesystem;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

fs::path home()
{
    // The death test's child re-runs this in a process of its own, with a directory of its own.
    static const ScratchDir scratch("grid_refusal_test_");
    static const fs::path dir = [] {
        fs::path d = scratch.path();
        for (const char* sub : {"ntv2", "geocon", "nadcon", "harn", "vertical/vdatum", "loose"})
            fs::create_directories(d / sub);
        return d;
    }();
    return dir;
}

// Little-endian bytes.
struct Bytes {
    std::vector<unsigned char> b;
    void raw(const void* p, size_t n) { b.insert(b.end(), static_cast<const unsigned char*>(p),
                                                 static_cast<const unsigned char*>(p) + n); }
    void i32(int32_t v) { raw(&v, 4); }
    void f32(float v) { raw(&v, 4); }
    void f64(double v) { raw(&v, 8); }
    void text(const char* s, size_t n)
    {
        std::string t(s);
        t.resize(n, ' ');
        raw(t.data(), n);
    }
    void zeros(size_t n) { b.insert(b.end(), n, 0); }
    void save(const fs::path& p) const
    {
        FILE* fp = std::fopen(p.c_str(), "wb");
        ASSERT_NE(fp, nullptr) << p;
        std::fwrite(b.data(), 1, b.size(), fp);
        std::fclose(fp);
    }
};

// ---- GEOCON: 3 x 3 nodes from 10 N, 20 E by 1 degree; every latitude shift 36 node units
// (0.01 degree at horz_scale 3600).
struct Geocon {
    int32_t nrows = 3, ncols = 3;
    double south = 10, north = 12, west = 20, east = 22, dlat = 1, dlon = 1, hscale = 3600, vscale = 100;
    long long nodes = -1;  // node records written; -1: nrows x ncols
    long long size = -1;   // file length to cut or pad to; -1: as written
};

void write_geocon(const fs::path& p, const Geocon& g)
{
    geocon_hdr h;
    std::memset(&h, 0, sizeof h);
    h.magic = GEOCON_MAGIC;
    h.version = 1;
    h.hdr_len = GEOCON_HEADER_SIZE;
    h.nrows = g.nrows;
    h.ncols = g.ncols;
    h.lat_south = g.south;
    h.lat_north = g.north;
    h.lon_west = g.west;
    h.lon_east = g.east;
    h.lat_delta = g.dlat;
    h.lon_delta = g.dlon;
    h.horz_scale = g.hscale;
    h.vert_scale = g.vscale;
    Bytes b;
    b.raw(&h, sizeof h);
    const long long n = g.nodes >= 0 ? g.nodes : static_cast<long long>(g.nrows) * g.ncols;
    for (long long k = 0; k < n; ++k) {
        b.f32(36.0f);
        b.f32(0.0f);
        b.f32(0.0f);
    }
    if (g.size >= 0) b.b.resize(static_cast<size_t>(g.size), 0);
    b.save(p);
}

// ---- NTv2: one sub-grid from 0 to 2 degrees north and east (7200 seconds) in 1-degree cells,
// every node shifting 1" north.
struct Ntv2 {
    int32_t num_file = 1;
    double s_lat = 0, n_lat = 7200, e_long = -7200, w_long = 0, lat_inc = 3600, long_inc = 3600;
    int32_t gs_count = 9;
    long long nodes = -1;  // node records written; -1: gs_count
    long long size = -1;   // file length to cut or pad to; -1: as written
};

void write_ntv2(const fs::path& p, const Ntv2& g)
{
    Bytes b;
    auto key = [&](const char* k) { b.text(k, 8); };
    auto int_rec = [&](const char* k, int32_t v) { key(k); b.i32(v); b.zeros(4); };
    auto str_rec = [&](const char* k, const char* v) { key(k); b.text(v, 8); };
    auto dbl_rec = [&](const char* k, double v) { key(k); b.f64(v); };
    int_rec("NUM_OREC", 11);
    int_rec("NUM_SREC", 11);
    int_rec("NUM_FILE", g.num_file);
    str_rec("GS_TYPE", "SECONDS");
    str_rec("VERSION", "NTv2.0");
    str_rec("SYSTEM_F", "A");
    str_rec("SYSTEM_T", "B");
    for (const char* k : {"MAJOR_F", "MINOR_F", "MAJOR_T", "MINOR_T"}) dbl_rec(k, 6378137.0);
    str_rec("SUB_NAME", "TOP");
    str_rec("PARENT", "NONE");
    str_rec("CREATED", "x");
    str_rec("UPDATED", "x");
    dbl_rec("S_LAT", g.s_lat);
    dbl_rec("N_LAT", g.n_lat);
    dbl_rec("E_LONG", g.e_long);
    dbl_rec("W_LONG", g.w_long);
    dbl_rec("LAT_INC", g.lat_inc);
    dbl_rec("LONG_INC", g.long_inc);
    int_rec("GS_COUNT", g.gs_count);
    const long long n = g.nodes >= 0 ? g.nodes : g.gs_count;
    for (long long k = 0; k < n; ++k) {
        b.f32(1.0f);
        b.f32(0.0f);
        b.f32(0.0f);
        b.f32(0.0f);
    }
    key("END");
    b.zeros(8);
    if (g.size >= 0) b.b.resize(static_cast<size_t>(g.size), 0);
    b.save(p);
}

// ---- NADCON pair: 3 x 3 nodes from 30 N, 100 W by 1 degree, every latitude shift 36".
struct Nadcon {
    int32_t nc = 3, nr = 3, nz = 21;  // NC + NZ words hold the 96-byte header
    float lon_min = -100, lon_inc = 1, lat_min = 30, lat_inc = 1;
    long long los_size = -1;  // the .los file cut to this length; -1: whole
    long long rows = -1;      // rows written; -1: nr
};

void write_nadcon(const fs::path& dir, const std::string& name, const Nadcon& g)
{
    for (const bool los : {false, true}) {
        Bytes b;
        b.text("crafted pair", 64);
        for (const int32_t v : {g.nc, g.nr, g.nz}) b.i32(v);
        for (const float v : {g.lon_min, g.lon_inc, g.lat_min, g.lat_inc, 0.0f}) b.f32(v);
        const long long reclen = (static_cast<long long>(g.nc) + g.nz) * 4;
        if (reclen > 96 && reclen < (1 << 20)) b.zeros(static_cast<size_t>(reclen - 96));
        const long long rows = g.rows >= 0 ? g.rows : g.nr;
        for (long long i = 0; i < rows; ++i) {
            b.zeros(static_cast<size_t>(g.nz) * 4);
            for (int j = 0; j < g.nc; ++j) b.f32(los ? 0.0f : 36.0f);
        }
        if (los && g.los_size >= 0) b.b.resize(static_cast<size_t>(g.los_size));
        b.save(dir / (name + (los ? ".los" : ".las")));
    }
}

// The outcome of one point through a transformation of the method whose "Dataset_" names
// the grid: the driver's count, the point, and the transformation's load error.
struct Outcome {
    int count;
    double lon, lat;
    std::string error;
};

Outcome convert(const char* method, const std::string& dataset, double residence, double lon, double lat)
{
    qo_parameter* slots[QO_PARM_COUNT] = {};
    slots[15] = qo_parameter_new(("Dataset_" + dataset).c_str(), residence);
    qo_geogtran* gt = qo_geogtran_new("T", cs_test::wgs84("GCS_A"), cs_test::wgs84("GCS_B"), qo_method_new(method),
                                      slots);
    EXPECT_NE(gt, nullptr);
    double xy[2] = {lon, lat};
    Outcome o{qo_geog1_to_geog2(gt, 1, xy, nullptr), xy[0], xy[1], ""};
    if (const qo_errext* e = qo_geogtran_load_error(gt)) o.error = e->message;
    qo_geogtran_del(gt);
    return o;
}

class GridRefusal : public ::testing::Test {
protected:
    void SetUp() override { qo_datahome_setdir(home().c_str()); }
    void TearDown() override { qo_datahome_setdir(nullptr); }
    static void TearDownTestSuite() { fs::remove_all(home()); }
};

// One row: a grid written by `make`, the method and dataset that read it, and the sound
// answer: a message ("%s" stands for the grid's path), or none and a point shifted north by
// `north` degrees (NaN: nothing converted).
struct Row {
    const char* label;
    const char* method;
    const char* dataset;
    const char* file;  // path below the data home that the message names
    std::function<void()> make;
    const char* message;
    double north;
};

// Runs the rows at the point (lon, lat); then the point moved to outside_lon, beyond the
// margin of the first row's (sound) grid: nothing converted, and no load error.
void run_rows(const std::vector<Row>& rows, double lon, double lat, double outside_lon)
{
    for (const Row& r : rows) {
        SCOPED_TRACE(r.label);
        r.make();
        for (const double residence : {0.0, 1.0}) {  // whole, and read on demand
            SCOPED_TRACE(residence);
            const Outcome o = convert(r.method, r.dataset, residence, lon, lat);
            if (r.message) {
                char want[1024];
                std::snprintf(want, sizeof want, r.message, (home() / r.file).c_str());
                EXPECT_EQ(o.count, -1);
                EXPECT_EQ(o.error, want);
                continue;
            }
            EXPECT_EQ(o.error, "");
            if (std::isnan(r.north)) {
                EXPECT_EQ(o.count, 0);
                EXPECT_EQ(o.lat, lat);
            } else {
                EXPECT_EQ(o.count, 1);
                EXPECT_NEAR(o.lat - lat, r.north, 1e-9);
                EXPECT_NEAR(o.lon, lon, 1e-9);
            }
        }
    }
    const Outcome far = convert(rows.front().method, rows.front().dataset, 0.0, outside_lon, lat);
    EXPECT_EQ(far.count, 0);
    EXPECT_EQ(far.lon, outside_lon);
    EXPECT_EQ(far.error, "");
}

TEST_F(GridRefusal, GeoconHeadersAreCheckedBeforeTheNodes)
{
    const fs::path dir = home() / "geocon";
    auto geocon = [&](const char* name, Geocon g) {
        return [=] { write_geocon(dir / (std::string(name) + ".gcb"), g); };
    };
    Geocon huge;  // 40,000 x 40,000 nodes claimed in 932 bytes
    huge.nrows = huge.ncols = 40000;
    huge.north = huge.south + 39999;
    huge.east = huge.west + 39999;
    huge.nodes = 25;
    Geocon nan_dlat, nan_south, minus_dlat, one_row, short_rows, zero_scale, inf_east;
    nan_dlat.dlat = kNaN;
    nan_south.south = kNaN;
    minus_dlat.dlat = -0.5;
    one_row.nrows = 1;
    one_row.north = 10;
    short_rows.north = 20;  // three rows a degree apart cannot reach 20 N from 10 N
    zero_scale.hscale = 0;
    inf_east.east = kInf;
    Geocon cut;  // the last node record cut short
    cut.size = GEOCON_HEADER_SIZE + 9 * 12 - 1;
    Geocon sound;  // 5 x 5: the default scheme's 3 x 3 window around the point stays inside
    sound.nrows = sound.ncols = 5;
    sound.north = 14;
    sound.east = 24;
    const std::vector<Row> rows = {
        {"sound", "GEOCON", "sound", "", geocon("sound", sound), nullptr, 0.01},
        {"40000 x 40000 nodes in 932 bytes", "GEOCON", "huge", "geocon/huge.gcb", geocon("huge", huge),
         "GEOCON grid %s refused: the header claims 1600000000 nodes of 12 bytes from byte 632; the file holds "
         "932 bytes",
         0},
        {"last node cut short", "GEOCON", "cut", "geocon/cut.gcb", geocon("cut", cut),
         "GEOCON grid %s refused: the header claims 9 nodes of 12 bytes from byte 632; the file holds 739 bytes", 0},
        {"dlat NaN", "GEOCON", "nan_dlat", "geocon/nan_dlat.gcb", geocon("nan_dlat", nan_dlat),
         "GEOCON grid %s refused: lat_delta is nan, not a finite number above 0", 0},
        {"south NaN", "GEOCON", "nan_south", "geocon/nan_south.gcb", geocon("nan_south", nan_south),
         "GEOCON grid %s refused: lat_south is nan, not a finite number", 0},
        {"east infinite", "GEOCON", "inf_east", "geocon/inf_east.gcb", geocon("inf_east", inf_east),
         "GEOCON grid %s refused: lon_east is inf, not a finite number", 0},
        {"dlat -0.5", "GEOCON", "minus_dlat", "geocon/minus_dlat.gcb", geocon("minus_dlat", minus_dlat),
         "GEOCON grid %s refused: lat_delta is -0.5, not a finite number above 0", 0},
        {"one row", "GEOCON", "one_row", "geocon/one_row.gcb", geocon("one_row", one_row),
         "GEOCON grid %s refused: 1 rows and 3 columns: a grid needs at least 2 of each", 0},
        {"rows short of the north bound", "GEOCON", "short_rows", "geocon/short_rows.gcb",
         geocon("short_rows", short_rows),
         "GEOCON grid %s refused: 3 rows 1 apart do not reach lat_north 20 from lat_south 10", 0},
        {"horizontal scale 0", "GEOCON", "zero_scale", "geocon/zero_scale.gcb", geocon("zero_scale", zero_scale),
         "GEOCON grid %s refused: horz_scale is 0; node shifts are divided by it", 0},
        {"missing", "GEOCON", "nothere", "", [] {},
         "GEOCON grid geocon/nothere.gcb: no regular file of that name in the data home", 0},
    };
    run_rows(rows, 21.25, 11.5, 40.0);
}

TEST_F(GridRefusal, GeoconTextCountsAreCheckedAgainstTheFile)
{
    const fs::path p = home() / "loose" / "huge.gca";
    FILE* fp = std::fopen(p.c_str(), "w");
    ASSERT_NE(fp, nullptr);
    std::fputs("info i\nsource s\ndate d\nlat_dir S-N\nlon_dir W-E\nnrows 40000\nncols 40000\nlat_south 0\n"
               "lat_north 39999\nlon_west 0\nlon_east 39999\nlat_delta 1\nlon_delta 1\nhorz_scale 1\nvert_scale 1\n"
               "from_gcs a\nfrom_vcs b\nfrom_semi_major 1\nfrom_flattening 2\nto_gcs c\nto_vcs d\n"
               "to_semi_major 3\nto_flattening 4\n1 2 3\n4 5 6\n",
               fp);
    std::fclose(fp);
    int err = -1;
    char why[256] = "";
    EXPECT_EQ(gc_load_why(p.c_str(), nullptr, 1, &err, why, sizeof why), nullptr);
    EXPECT_EQ(err, 6);
    EXPECT_STREQ(why, "the header claims 1600000000 node lines; the 12 bytes after it hold at most 6");
    EXPECT_EQ(geocon_load(p.c_str(), nullptr, 1, &err), nullptr);
    EXPECT_EQ(err, 6);
}

TEST_F(GridRefusal, Ntv2CountsAndBoundsAreCheckedBeforeTheSubGrids)
{
    const fs::path dir = home() / "ntv2";
    auto ntv2 = [&](const char* name, Ntv2 g) { return [=] { write_ntv2(dir / (std::string(name) + ".gsb"), g); }; };
    Ntv2 many;  // 512 bytes claiming ten million sub-files
    many.num_file = 10000000;
    many.size = 512;
    Ntv2 count;  // a hundred million nodes claimed, nine there
    count.gs_count = 100000000;
    count.nodes = 9;
    Ntv2 nan_south, flat, zero_inc, inf_west;
    nan_south.s_lat = kNaN;
    flat.n_lat = flat.s_lat;
    zero_inc.lat_inc = 0;
    inf_west.w_long = kInf;
    const std::vector<Row> rows = {
        {"sound", "NTv2", "sound", "", ntv2("sound", {}), nullptr, 1.0 / 3600},
        {"NUM_FILE 10,000,000 in 512 bytes", "NTv2", "many", "ntv2/many.gsb", ntv2("many", many),
         "NTv2 grid %s refused: Invalid NUM_FILE", 0},
        {"GS_COUNT 100,000,000 with 9 nodes", "NTv2", "count", "ntv2/count.gsb", ntv2("count", count),
         "NTv2 grid %s refused: Invalid GS_COUNT", 0},
        {"S_LAT NaN", "NTv2", "nan_south", "ntv2/nan_south.gsb", ntv2("nan_south", nan_south),
         "NTv2 grid %s refused: Invalid LAT_MIN", 0},
        {"W_LONG infinite", "NTv2", "inf_west", "ntv2/inf_west.gsb", ntv2("inf_west", inf_west),
         "NTv2 grid %s refused: Invalid LON_MIN", 0},
        {"one row", "NTv2", "flat", "ntv2/flat.gsb", ntv2("flat", flat), "NTv2 grid %s refused: LAT_MIN >= LAT_MAX",
         0},
        {"LAT_INC 0", "NTv2", "zero_inc", "ntv2/zero_inc.gsb", ntv2("zero_inc", zero_inc),
         "NTv2 grid %s refused: Invalid lat/lon delta", 0},
        {"missing", "NTv2", "nothere", "", [] {},
         "NTv2 grid ntv2/nothere.gsb: no regular file of that name in the data home", 0},
    };
    run_rows(rows, 1.5, 1.5, 10.0);

    // The text form: counts a short file cannot hold are refused before anything is allocated.
    const std::string head = "NUM_OREC 11\nNUM_SREC 11\nNUM_FILE %d\nGS_TYPE SECONDS\nVERSION v\nSYSTEM_F a\n"
                             "SYSTEM_T b\nMAJOR_F 1\nMINOR_F 1\nMAJOR_T 1\nMINOR_T 1\n";
    const std::string sub = "SUB_NAME TOP\nPARENT NONE\nCREATED x\nUPDATED x\nS_LAT 0\nN_LAT 3600\nE_LONG -3600\n"
                            "W_LONG 0\nLAT_INC 3600\nLONG_INC 3600\nGS_COUNT %d\n0 0\n0 0\n0 0\n0 0\nEND\n";
    const struct {
        int num_file, gs_count, code;
    } texts[] = {{1, 4, 0}, {10000000, 4, NTV2_ERR_INVALID_NUM_FILE}, {1, 100000000, NTV2_ERR_INVALID_GS_COUNT}};
    for (const auto& t : texts) {
        SCOPED_TRACE(t.num_file + t.gs_count);
        char text[1024];
        std::snprintf(text, sizeof text, (head + sub).c_str(), t.num_file, t.gs_count);
        const fs::path p = home() / "loose" / "grid.gsa";
        FILE* fp = std::fopen(p.c_str(), "w");
        ASSERT_NE(fp, nullptr);
        std::fputs(text, fp);
        std::fclose(fp);
        int err = -1;
        ntv2_grid* g = ntv2_load_file(p.c_str(), 0, 1, nullptr, &err);
        EXPECT_EQ(err, t.code);
        EXPECT_EQ(g != nullptr, t.code == 0);
        ntv2_delete(g);
    }
}

TEST_F(GridRefusal, NadconHeadersAndBothFilesAreCheckedBeforeTheValues)
{
    const fs::path dir = home() / "nadcon";
    auto pair = [&](const char* name, Nadcon g) { return [=] { write_nadcon(dir, name, g); }; };
    Nadcon big;  // 1000 x 1000 nodes claimed in files of 1.5 KB
    big.nc = big.nr = 1000;
    big.nz = 0;
    big.rows = 0;
    Nadcon nan_lon, inf_lon, far_lat, tiny, short_los;
    nan_lon.lon_min = std::numeric_limits<float>::quiet_NaN();
    inf_lon.lon_min = -std::numeric_limits<float>::infinity();
    far_lat.lat_min = 1e38f;
    tiny.lon_inc = 1e-38f;
    short_los.los_size = 96 * 3;
    const std::vector<Row> rows = {
        {"sound", "NADCON", "sound", "", pair("sound", {}), nullptr, 0.01},
        {"1000 x 1000 nodes in 4 KB", "NADCON", "big", "nadcon/big.las", pair("big", big),
         "NADCON grid %s refused: the header claims 1001 records of 4000 bytes from byte 0; the file holds 4000 "
         "bytes",
         0},
        {"lon_min NaN", "NADCON", "nan_lon", "nadcon/nan_lon.las", pair("nan_lon", nan_lon),
         "NADCON grid %s refused: the first longitude is nan, not a finite number", 0},
        {"lon_min -inf", "NADCON", "inf_lon", "nadcon/inf_lon.las", pair("inf_lon", inf_lon),
         "NADCON grid %s refused: the first longitude is -inf, not a finite number", 0},
        {"lat_min 1e38", "NADCON", "far_lat", "nadcon/far_lat.las", pair("far_lat", far_lat),
         "NADCON grid %s refused: the last latitude 9.9999996802856925e+37 is not above the first latitude "
         "9.9999996802856925e+37",
         0},
        {"spacing 1e-38", "NADCON", "tiny", "nadcon/tiny.las", pair("tiny", tiny),
         "NADCON grid %s refused: the last longitude -100 is not above the first longitude -100", 0},
        {"longitude file cut short", "NADCON", "short_los", "nadcon/short_los.los", pair("short_los", short_los),
         "NADCON grid %s refused: the header claims 4 records of 96 bytes from byte 0; the file holds 288 bytes", 0},
        {"missing", "HARN", "nothere", "", [] {},
         "NADCON grids nothere.las and nothere.los: no pair of regular files in the data-home folders harn,nadcon",
         0},
    };
    run_rows(rows, -98.75, 31.5, -50.0);
}

TEST_F(GridRefusal, HeightGridHeadersAreCheckedBeforeTheValues)
{
    const qo_vtm_vector* vdatum = qo_vtmethlist_from_name("VDATUM");
    ASSERT_NE(vdatum, nullptr);
    // GTX: south, west, spacings (doubles), rows and columns (int32), big-endian as published.
    auto gtx = [](const char* name, double dlat, int32_t rows, int32_t cols, int values) {
        std::vector<unsigned char> b;
        auto put = [&](const void* p, int n) {
            for (int i = n - 1; i >= 0; --i) b.push_back(static_cast<const unsigned char*>(p)[i]);
        };
        for (const double d : {10.0, 20.0, dlat, 1.0}) put(&d, 8);
        for (const int32_t v : {rows, cols}) put(&v, 4);
        const float f = 1.5f;
        for (int k = 0; k < values; ++k) put(&f, 4);
        FILE* fp = std::fopen((home() / "vertical/vdatum" / (std::string(name) + ".gtx")).c_str(), "wb");
        std::fwrite(b.data(), 1, b.size(), fp);
        std::fclose(fp);
    };
    const struct {
        const char* name;
        double dlat;
        int32_t rows, cols;
        int values;
        const char* message;
    } cases[] = {
        {"sound", 1.0, 3, 3, 9, nullptr},
        {"huge", 1.0, 1000000, 1000, 9,
         "height grid %s refused: the header claims 1000000 rows of 4000 bytes from byte 40; the file holds 76 bytes"},
        {"nan_dlat", kNaN, 3, 3, 9, "height grid %s refused: the row spacing is nan, not a finite number above 0"},
        {"one_row", 1.0, 1, 3, 3, "height grid %s refused: 1 rows and 3 columns: a grid needs at least 2 of each"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        gtx(c.name, c.dlat, c.rows, c.cols, c.values);
        for (const int whole : {1, 0}) {
            qo_constants* k = qo_constants_new();
            const int r = vdatum->load(k, (std::string("Dataset_") + c.name).c_str(), 0, whole, nullptr);
            if (!c.message) {
                EXPECT_EQ(r, 1);
                EXPECT_EQ(qo_constants_error(k), nullptr);
                vdatum->unload(k);
            } else {
                char want[1024];
                std::snprintf(want, sizeof want, c.message,
                              (home() / "vertical/vdatum" / (std::string(c.name) + ".gtx")).c_str());
                EXPECT_EQ(r, -1);
                ASSERT_NE(qo_constants_error(k), nullptr);
                EXPECT_STREQ(qo_constants_error(k)->message, want);
            }
            qo_constants_del(k);
        }
    }
}

// Every reader refuses a FIFO, a device and a link to one without waiting on it; the rows run
// in a child under an alarm, so a reader that blocked would fail here rather than hang.
TEST_F(GridRefusal, FilesThatAreNotRegularAreRefusedWithoutWaiting)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const fs::path dir = home() / "loose";
    for (const char* name : {"fifo.gsb", "fifo.gcb", "fifo.las", "fifo.los"}) {
        if (::mkfifo((dir / name).c_str(), 0600) != 0 && (errno == EPERM || errno == EOPNOTSUPP || errno == ENOSYS))
            GTEST_SKIP() << "the temporary directory's file system makes no FIFOs: " << std::strerror(errno);
        ASSERT_TRUE(fs::is_fifo(dir / name)) << name << ": " << std::strerror(errno);
    }
    fs::create_symlink("/dev/zero", dir / "zero.gsb");
    fs::create_symlink("/dev/zero", dir / "zero.gcb");
    fs::create_symlink(dir / "fifo.gsb", home() / "ntv2" / "linked.gsb");
    fs::create_symlink("/dev/zero", home() / "geocon" / "zero.gcb");
    fs::create_symlink(dir / "fifo.las", home() / "nadcon" / "piped.las");
    fs::create_symlink(dir / "fifo.los", home() / "nadcon" / "piped.los");
    EXPECT_EXIT(
        {
            ::alarm(20);
            int failures = 0;
            auto check = [&](bool ok, const char* what) {
                if (!ok) {
                    std::fprintf(stderr, "not refused: %s\n", what);
                    ++failures;
                }
            };
            for (const char* name : {"fifo.gsb", "zero.gsb"}) {
                int err = 0;
                check(ntv2_load_file((dir / name).c_str(), 0, 1, nullptr, &err) == nullptr &&
                          err == NTV2_ERR_CANNOT_OPEN_FILE,
                      name);
            }
            for (const char* name : {"fifo.gcb", "zero.gcb"}) {
                int err = 0;
                check(geocon_load((dir / name).c_str(), nullptr, 1, &err) == nullptr && err == 5, name);
            }
            check(convert("NTv2", "linked", 0, 1, 1).error ==
                      "NTv2 grid ntv2/linked.gsb: no regular file of that name in the data home",
                  "ntv2 through the data home");
            check(convert("GEOCON", "zero", 0, 1, 1).error ==
                      "GEOCON grid geocon/zero.gcb: no regular file of that name in the data home",
                  "geocon through the data home");
            check(convert("NADCON", "piped", 1, 1, 1).count == -1, "nadcon through the data home");
            check(qo_path_fopen((dir / "fifo.gsb").c_str(), "rb") == nullptr, "qo_path_fopen of a FIFO");
            std::error_code ec;
            fs::remove_all(home(), ec);  // the child's own directory: no teardown runs after _Exit
            std::_Exit(failures == 0 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
