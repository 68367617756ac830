// Height grids and the grid-based vertical methods: the published EGM96 15-minute GTX grid
// through "VDATUM" against PROJ's vgridshift (whole and on demand), each height-grid format
// read from small grids written here in either byte order, the window rules at the grid's
// edges and empty nodes, trimming to an extent, the library's own format written and read
// back, the dumps, and the sparse sampling of "EGM96_Natural_Spline".
#include <gtest/gtest.h>
#include <proj.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <atomic>
#include <functional>
#include <thread>
#include <string>
#include <vector>

#include "crs/core/cs_fixture.h"
#include "crs/core/qo_constants.h"
#include "crs/core/qo_geoxyzcs.h"
#include "crs/core/qo_path.h"
#include "crs/core/qo_unicode.h"
#include "crs/core/qo_verttran.h"
#include "crs/transformations/vtm_grid.h"

namespace fs = std::filesystem;
using cs_test::Ptr;

namespace {

constexpr double kDeg = 0.017453292519943295;
const char *const kProjGrid = "/usr/share/proj/egm96_15.gtx";

// Big- or little-endian byte writer.
struct Bytes {
    bool big;
    std::vector<unsigned char> b;
    void raw(const void *p, int n)
    {
        const auto *c = static_cast<const unsigned char *>(p);
        if (big)
            for (int i = n - 1; i >= 0; --i) b.push_back(c[i]);
        else
            b.insert(b.end(), c, c + n);
    }
    void f(float v) { raw(&v, 4); }
    void d(double v) { raw(&v, 8); }
    void i(int32_t v) { raw(&v, 4); }
    void zeros(int n) { b.insert(b.end(), n, 0); }
    void save(const fs::path &p) const
    {
        FILE *fp = std::fopen(p.c_str(), "wb");
        ASSERT_NE(fp, nullptr);
        std::fwrite(b.data(), 1, b.size(), fp);
        std::fclose(fp);
    }
};

class HeightGrid : public ::testing::Test {
protected:
    static fs::path home()
    {
        static fs::path d = [] {
            fs::path p = fs::temp_directory_path() / ("vtm_test_" + std::to_string(::getpid()));
            for (const char *sub : {"vdatum", "egm", "geoid", "vertcon", "vtgridfiles"})
                fs::create_directories(p / "vertical" / sub);
            return p;
        }();
        return d;
    }
    void SetUp() override { qo_datahome_setdir(home().c_str()); }
    static void TearDownTestSuite() { fs::remove_all(home()); }
};

struct Constants {
    qo_constants *c = qo_constants_new();
    const qo_vtm_vector *rec = nullptr;
    ~Constants()
    {
        if (rec && rec->unload) rec->unload(c);
        qo_constants_del(c);
    }
    qo_vtm_intr_hdr *hdr() const { return static_cast<qo_vtm_intr_hdr *>(qo_constants_data(c)); }
};

// A linear field: exact under bilinear interpolation in single precision.
double field(double lon, double lat) { return 0.5 + 0.25 * lon - 0.125 * lat; }

qo_vertcs *vertcs(const char *name)
{
    qo_parameter *slots[QO_PARM_COUNT] = {};
    return qo_vertcs_new(name, reinterpret_cast<qo_hvdatum *>(qo_vdatum_new(name)), slots,
                         qo_linunit_new("Meter", 1.0));
}

Ptr<qo_verttran> grid_tran(const char *method, const char *dataset, double interp = 0.0)
{
    qo_parameter *slots[QO_PARM_COUNT] = {};
    qo_parameter *d = qo_parameter_new(dataset, 0.0);
    slots[qo_parameter_index(d)] = d;
    if (interp != 0.0) {
        qo_parameter *k = qo_parameter_new("Interpolation_Type", interp);
        slots[qo_parameter_index(k)] = k;
    }
    return Ptr<qo_verttran>(qo_verttran_new("T", reinterpret_cast<qo_coordsys *>(cs_test::wgs84()),
                                            vertcs("A"), vertcs("B"), qo_vtmethod_new(method), slots));
}

}  // namespace

TEST_F(HeightGrid, Egm96GtxMatchesProjVgridshift)
{
    if (!fs::exists(kProjGrid)) GTEST_SKIP() << "proj-data grid missing";
    fs::copy_file(kProjGrid, home() / "vertical/vdatum/egm96_15.gtx", fs::copy_options::overwrite_existing);
    const qo_vtm_vector *rec = qo_vtmethlist_from_name("VDATUM");
    ASSERT_TRUE(rec && rec->load);
    EXPECT_EQ(rec->usable("Dataset_egm96_15"), 1);
    EXPECT_EQ(rec->usable("Dataset_nowhere"), 0);

    const double pts[][2] = {{10.0, 50.0},   {-73.98, 40.75}, {151.2, -33.87}, {0.0, 0.0},    {-179.75, 89.9},
                             {179.74, -89.9}, {79.1, 6.9},    {-70.66, -33.45}, {12.3456, 41.9}};
    PJ_CONTEXT *ctx = proj_context_create();
    PJ *pj = proj_create(ctx, "+proj=vgridshift +grids=egm96_15.gtx +multiplier=1");
    ASSERT_NE(pj, nullptr);
    for (int read_now : {1, 0}) {
        Ptr<qo_verttran> vt = grid_tran("VDATUM", "Dataset_egm96_15");
        ASSERT_TRUE(vt);
        ASSERT_EQ(qo_verttran_load_constants_with_extent(vt.get(), read_now, nullptr), 1);
        auto *hdr = static_cast<qo_vtm_intr_hdr *>(qo_constants_data(qo_verttran_constants(vt.get())));
        ASSERT_NE(hdr, nullptr);
        EXPECT_EQ(hdr->data != nullptr, read_now == 1);
        EXPECT_EQ(hdr->nrows, 721);
        EXPECT_EQ(hdr->ncols, 1440);
        EXPECT_EQ(hdr->lon_min, -180.0);
        for (const auto &p : pts) {
            PJ_COORD in = proj_coord(p[0] * kDeg, p[1] * kDeg, 100.0, 0);
            const double want = proj_trans(pj, PJ_FWD, in).xyz.z;
            double xy[2] = {p[0], p[1]};
            double h = 100.0;
            ASSERT_EQ(rec->forward(vt.get(), nullptr, nullptr, 1, xy, &h, kDeg, 0, 1, 1), 1) << p[0] << " " << p[1];
            EXPECT_NEAR(h, want, 2e-5) << p[0] << " " << p[1];
            ASSERT_EQ(rec->inverse(vt.get(), nullptr, nullptr, 1, xy, &h, kDeg, 0, 1, 1), 1);
            EXPECT_NEAR(h, 100.0, 1e-9);
        }
        // Beyond the last column (179.75 E) the grid has no value: unchanged, uncounted.
        double xy[4] = {179.9, 10.0, 10.0, 50.0};
        double h[2] = {5.0, 5.0};
        EXPECT_EQ(rec->forward(vt.get(), nullptr, nullptr, 2, xy, h, kDeg, 0, 1, 1), 1);
        EXPECT_EQ(h[0], 5.0);
    }
    proj_destroy(pj);
    proj_context_destroy(ctx);
}

// Small grids in each format, both byte orders, all on the field above (8 columns from
// lon0 by 0.5, 5 rows from 30 N by 0.25).
struct FormatCase {
    const char *method, *folder, *file;
    std::function<void(Bytes &)> write;
};

TEST_F(HeightGrid, EachFormatReadsItsLayoutInEitherByteOrder)
{
    constexpr int kCols = 24, kRows = 5;  // VERTCON records must hold its 92-byte header
    constexpr double kLon0 = -100.0, kLat0 = 30.0, kDx = 0.5, kDy = 0.25;
    auto rows = [&](Bytes &w, bool north_first, int lpad, double scale) {
        for (int i = 0; i < kRows; ++i) {
            const int r = north_first ? kRows - 1 - i : i;
            if (lpad) w.zeros(lpad);
            for (int c = 0; c < kCols; ++c)
                w.f(static_cast<float>(field(kLon0 + c * kDx, kLat0 + r * kDy) * scale));
        }
    };
    const FormatCase cases[] = {
        {"VDATUM", "vdatum", "g.gtx",
         [&](Bytes &w) {
             w.d(kLat0), w.d(kLon0 + 360.0), w.d(kDy), w.d(kDx), w.i(kRows), w.i(kCols);  // 260 E read as -100
             rows(w, false, 0, 1.0);
         }},
        {"GEOID", "geoid", "g.bin",
         [&](Bytes &w) {
             w.d(kLat0), w.d(kLon0), w.d(kDy), w.d(kDx), w.i(kRows), w.i(kCols), w.i(1);
             rows(w, false, 0, 1.0);
         }},
        {"EGM96", "egm", "g.grd",
         [&](Bytes &w) {
             w.f(kLat0), w.f(kLat0 + (kRows - 1) * kDy), w.f(kLon0), w.f(kLon0 + (kCols - 1) * kDx), w.f(kDy),
                 w.f(kDx);
             rows(w, true, 0, 1.0);
         }},
        {"VERTCON", "vertcon", "g",
         [&](Bytes &w) {
             const char text[64] = "VERTCON TEST GRID";
             w.b.insert(w.b.end(), text, text + 64);
             w.i(kCols), w.i(kRows), w.i(1), w.f(kLon0), w.f(kDx), w.f(kLat0), w.f(kDy);
             w.zeros(4 * kCols + 4 - 92);
             rows(w, false, 4, 1000.0);  // millimetres
         }},
    };
    for (const FormatCase &fc : cases) {
        for (bool big : {true, false}) {
            Bytes w{big, {}};
            fc.write(w);
            w.save(home() / "vertical" / fc.folder / fc.file);
            for (int whole : {1, 0}) {
                SCOPED_TRACE(std::string(fc.method) + (big ? " big" : " little") + (whole ? " whole" : " lazy"));
                Constants k;
                k.rec = qo_vtmethlist_from_name(fc.method);
                ASSERT_TRUE(k.rec);
                ASSERT_EQ(k.rec->load(k.c, "Dataset_g", 0, whole, nullptr), 1);
                qo_vtm_intr_hdr *h = k.hdr();
                ASSERT_NE(h, nullptr);
                EXPECT_EQ(h->qbyteflip, big ? qo_is_little_endian() : qo_is_big_endian());
                EXPECT_EQ(h->ncols, kCols);
                EXPECT_EQ(h->nrows, kRows);
                EXPECT_DOUBLE_EQ(h->lon_min, kLon0);
                EXPECT_DOUBLE_EQ(h->lat_max, kLat0 + (kRows - 1) * kDy);
                EXPECT_EQ(h->interp, 2);
                for (const auto &p : {std::pair{-99.8, 30.1}, {-96.5, 31.0}, {-100.0, 30.0}, {-97.3, 30.6}}) {
                    double v = 0;
                    ASSERT_EQ(qo_vtm_std_interpolate(h, &v, p.first, p.second), 0);
                    EXPECT_NEAR(v, field(p.first, p.second), 2e-6) << p.first << " " << p.second;
                }
            }
        }
    }
}

TEST_F(HeightGrid, Egm84HasNoHeaderAndCentresOn180)
{
    Bytes w{true, {}};
    for (int i = 0; i < 19; ++i)
        for (int c = 0; c < 37; ++c) w.f(static_cast<float>(100 * (18 - i) + c));  // north first
    w.save(home() / "vertical/egm/e84.grd");
    for (const char *method : {"EGM84", "EGM84_Natural_Spline"}) {
        Ptr<qo_verttran> vt = grid_tran(method, "Dataset_e84");
        ASSERT_TRUE(vt);
        ASSERT_EQ(qo_verttran_load_constants_with_extent(vt.get(), 1, nullptr), 1);
        auto *h = static_cast<qo_vtm_intr_hdr *>(qo_constants_data(qo_verttran_constants(vt.get())));
        EXPECT_EQ(h->interp, std::strcmp(method, "EGM84") == 0 ? 2 : 12);
        EXPECT_EQ(h->cm, 180.0);
        EXPECT_EQ(h->wrap, 1);
        // -10 E is searched as 350 E: column 35, row 10 (10 N).
        double xy[2] = {-10.0, 10.0};
        double z = 0.0;
        ASSERT_EQ(qo_vtmethlist_from_name(method)->forward(vt.get(), nullptr, nullptr, 1, xy, &z, kDeg, 0, 1, 1), 1);
        EXPECT_NEAR(z, -(100 * 10 + 35), 1e-9);  // mode ABOVE: subtracted
        EXPECT_EQ(h->data[10 * 37 + 35], 1035.0f);
    }
}

TEST_F(HeightGrid, WindowsStayInsideAndEmptyNodesAreRefused)
{
    // 5 x 5 grid of the linear field on 0..4, one empty node at (4, 4), GEOID layout.
    Bytes w{false, {}};
    w.d(0), w.d(0), w.d(1), w.d(1), w.i(5), w.i(5), w.i(1);
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 5; ++c) w.f(r == 4 && c == 4 ? 9999.0f : static_cast<float>(field(c, r)));
    w.save(home() / "vertical/geoid/small.bin");
    struct Case {
        int kind;
        double lon, lat;
        bool converted;
    } cases[] = {
        {2, 4.0, 2.5, true},   {2, 2.5, 4.0, true},   {2, 3.5, 3.5, false}, {2, 0.0, 0.0, true},
        {3, 0.2, 0.3, true},   {3, 4.0, 1.0, true},   {3, 3.9, 3.9, false}, {4, 3.99, 0.5, true},
        {4, 0.0, 0.0, true},   {12, 1.5, 1.5, true},  {3, 2.0, 2.0, true}, {4, 1.5, 2.5, true},
    };
    for (const Case &c : cases) {
        Constants k;
        k.rec = qo_vtmethlist_from_name("GEOID");
        ASSERT_EQ(k.rec->load(k.c, "Dataset_small", c.kind, 1, nullptr), 1);
        double v = -1;
        const int r = qo_vtm_std_interpolate(k.hdr(), &v, c.lon, c.lat);
        EXPECT_EQ(r == 0, c.converted) << c.kind << " " << c.lon << " " << c.lat;
        // Kinds 2, 3 and 4 reproduce the plane; kind 12 does at mid-cell, where it is symmetric.
        if (r == 0) {
            EXPECT_NEAR(v, field(c.lon, c.lat), 1e-5) << c.kind << " " << c.lon << " " << c.lat;
        }
    }
    // A 3x3 window over the empty node falls back to the bilinear cell, which is clear of it
    // (read on demand here).
    Constants k;
    k.rec = qo_vtmethlist_from_name("GEOID");
    ASSERT_EQ(k.rec->load(k.c, "Dataset_small", 3, 0, nullptr), 1);
    double v;
    EXPECT_EQ(qo_vtm_std_interpolate(k.hdr(), &v, 2.5, 3.2), 0);
    EXPECT_NEAR(v, field(2.5, 3.2), 1e-5);
}

TEST_F(HeightGrid, ExtentTrimsToWholeCellsOrMissesTheGrid)
{
    Bytes w{true, {}};
    w.d(10), w.d(20), w.d(0.5), w.d(0.5), w.i(21), w.i(21);  // 10..20 N, 20..30 E
    for (int r = 0; r < 21; ++r)
        for (int c = 0; c < 21; ++c) w.f(static_cast<float>(field(20 + 0.5 * c, 10 + 0.5 * r)));
    w.save(home() / "vertical/vdatum/ext.gtx");
    const qo_vtm_vector *rec = qo_vtmethlist_from_name("VDATUM");
    {
        Constants k;
        k.rec = rec;
        qo_gcs_extent e = {31.0, 12.0, 35.0, 14.0, 0.0, kDeg};
        EXPECT_EQ(rec->load(k.c, "Dataset_ext", 0, 1, &e), -2);
        EXPECT_EQ(k.hdr(), nullptr);
    }
    Constants k;
    k.rec = rec;
    qo_gcs_extent e = {22.3, 12.1, 25.2, 14.9, 0.0, kDeg};
    ASSERT_EQ(rec->load(k.c, "Dataset_ext", 0, 1, &e), 1);
    qo_vtm_intr_hdr *h = k.hdr();
    EXPECT_DOUBLE_EQ(h->lon_min, 22.0);
    EXPECT_DOUBLE_EQ(h->lon_max, 25.5);
    EXPECT_DOUBLE_EQ(h->lat_min, 12.0);
    EXPECT_DOUBLE_EQ(h->lat_max, 15.0);
    EXPECT_EQ(h->ncols, 8);
    EXPECT_EQ(h->nrows, 7);
    for (const auto &p : {std::pair{22.0, 12.0}, {25.5, 15.0}, {23.7, 13.3}}) {
        double v;
        ASSERT_EQ(qo_vtm_std_interpolate(h, &v, p.first, p.second), 0);
        EXPECT_NEAR(v, field(p.first, p.second), 1e-5);
    }
}

TEST_F(HeightGrid, OwnFormatRoundTripsInBothByteOrders)
{
    for (int flip : {0, 1}) {
        qo_vtm_intr_hdr src{};
        qo_vtm_vtgridfile_hdr_default(&src, 2, 0);
        std::snprintf(src.info, sizeof src.info, "round trip %d", flip);
        src.qbyteflip = flip;
        src.ncols = 4;
        src.nrows = 3;
        src.reclen = 16;
        src.lat_dir = 2;
        src.mode = 2;
        src.version = 7;
        src.lon_min = -5, src.delta_lon = 1, src.lat_min = 40, src.delta_lat = 2;
        qo_vtm::derive_bounds(&src);
        src.scale = flip ? 1.0 : 100.0;
        std::vector<float> vals;
        for (int i = 0; i < 12; ++i) vals.push_back(0.25f * i - 1.0f);
        src.data = vals.data();
        const fs::path p = home() / "vertical/vtgridfiles/own.vtd";
        src.file = std::fopen(p.c_str(), "wb");
        ASSERT_NE(src.file, nullptr);
        ASSERT_EQ(qo_vtm_vtgridfile_hdr_to_file(&src), 0);
        ASSERT_EQ(qo_vtm_std_write_data(&src), 0);
        std::fclose(src.file);

        // Byte 4 tells the file's order.
        FILE *raw = std::fopen(p.c_str(), "rb");
        unsigned char head[8];
        ASSERT_EQ(std::fread(head, 1, 8, raw), 8u);
        std::fclose(raw);
        EXPECT_EQ(head[4] != 0, (flip ? qo_is_big_endian() : qo_is_little_endian()) != 0);

        Constants k;
        k.rec = qo_vtmethlist_from_name("VTGridFile");
        ASSERT_EQ(k.rec->load(k.c, "Dataset_own", 0, 1, nullptr), 1);
        qo_vtm_intr_hdr *h = k.hdr();
        EXPECT_EQ(h->qbyteflip, flip);
        EXPECT_STREQ(h->info, src.info);
        EXPECT_EQ(h->version, 7);
        EXPECT_EQ(h->hdrlen, 240);
        EXPECT_EQ(h->lat_dir, 2);
        EXPECT_EQ(h->mode, 2);
        EXPECT_EQ(h->scale, src.scale);
        EXPECT_EQ(h->lat_max, 44.0);
        for (int i = 0; i < 12; ++i) EXPECT_NEAR(h->data[i], vals[i], 1e-6) << i;
    }
    // A file with a wrong magic is refused and nothing stays loaded.
    Bytes bad{false, {}};
    bad.zeros(240);
    bad.save(home() / "vertical/vtgridfiles/bad.vtd");
    Constants k;
    EXPECT_EQ(qo_vtmethlist_from_name("VTGridFile")->load(k.c, "Dataset_bad", 0, 1, nullptr), -1);
    EXPECT_EQ(k.hdr(), nullptr);
    EXPECT_EQ(qo_vtmethlist_from_name("VTGridFile")->load(k.c, "Dataset_absent", 0, 1, nullptr), -1);
}

TEST_F(HeightGrid, DumpsPrintTheHeaderAndRows)
{
    qo_vtm_intr_hdr h{};
    qo_vtm_vtgridfile_hdr_default(&h, 2, 0);
    std::snprintf(h.pathname, sizeof h.pathname, "/data/vertical/a_rather_long_name.vtd");
    h.ncols = 10, h.nrows = 2, h.lat_dir = 1, h.delta_lon = 1, h.delta_lat = 1, h.lat_min = 5;
    qo_vtm::derive_bounds(&h);
    std::vector<float> v(20);
    for (int i = 0; i < 20; ++i) v[i] = static_cast<float>(i);
    h.data = v.data();
    char *buf = nullptr;
    size_t len = 0;
    FILE *fp = open_memstream(&buf, &len);
    qo_vtm_dump_hdr(fp, &h, 0, 1);
    qo_vtm_dump_data(fp, &h, 1, 1, 2, 0);
    std::fclose(fp);
    const std::string out(buf, len);
    std::free(buf);
    const std::string want =
        "filename         nrow  ncol   lonmin   lonmax   latmin   latmax   d-lon   d-lat\n"
        "--------------- ----- ----- -------- -------- -------- -------- ------- -------\n"
        "a_rather_long_name.vtd\n"
        "                    2    10    0.000    9.000    5.000    6.000   1.000   1.000\n"
        "-------- Record      1 Row      1 - (   0.000,    6.000)\n"
        "  10.0000  11.0000  12.0000  13.0000  14.0000  15.0000  16.0000  17.0000  18.0000  19.0000\n"
        "-------- Record      2 Row      0 - (   0.000,    5.000)\n"
        "   0.0000   1.0000   2.0000   3.0000   4.0000   5.0000   6.0000   7.0000   8.0000   9.0000\n"
        "\n";
    EXPECT_EQ(out, want);

    fp = open_memstream(&buf, &len);
    qo_vtm_dump_hdr(fp, &h, 1, 0);
    std::fclose(fp);
    const std::string detail(buf, len);
    std::free(buf);
    EXPECT_NE(detail.find("lat-dir   = S-N\n"), std::string::npos);
    EXPECT_NE(detail.find("mode      = ABOVE\n"), std::string::npos);
    EXPECT_NE(detail.find("lat-max   =    6.000\n"), std::string::npos);
}

TEST_F(HeightGrid, RecordsNameTheirFilesAndCheckParameters)
{
    struct Case {
        const char *method, *path;
        int dflts;
    } cases[] = {
        {"VDATUM", "vertical/vdatum/geoid12b.gtx", 1}, {"EGM96", "vertical/egm/geoid12b.grd", 1},
        {"GEOID", "vertical/geoid/geoid12b.bin", 1},   {"VERTCON", "vertical/vertcon/geoid12b", 1},
        {"VTGridFile", "vertical/vtgridfiles/geoid12b.vtd", 2},
    };
    for (const Case &c : cases) {
        const qo_vtm_vector *r = qo_vtmethlist_from_name(c.method);
        ASSERT_TRUE(r && r->filenames && r->dflts && r->valid);
        qo_parameter *parms[QO_PARM_COUNT] = {};
        parms[15] = qo_parameter_new("DATASET_geoid12b", 0.0);
        char p1[QO_PATH_SIZE] = "x", p2[QO_PATH_SIZE] = "x";
        EXPECT_EQ(r->filenames(parms, p1, p2), 1);
        EXPECT_STREQ(p1, c.path);
        EXPECT_STREQ(p2, "");
        EXPECT_EQ(r->filenames(nullptr, p1, p2), 1);
        EXPECT_STREQ(p1, "");
        qo_parameter_del(parms[15]);
        parms[15] = nullptr;

        qo_errext err{};
        EXPECT_EQ(r->valid(parms, "T", &err), 0);
        EXPECT_EQ(err.code, 347);
        EXPECT_EQ(r->dflts(parms), c.dflts);
        EXPECT_EQ(r->valid(parms, "T", nullptr), 1);
        for (qo_parameter *&p : parms) {
            qo_parameter_del(p);
            p = nullptr;
        }
    }
}

TEST_F(HeightGrid, NaturalSplineSamplesTheGlobalGridSparsely)
{
    // The standard global layout: 721 x 1441 nodes, north row first, value = 1000 row + col.
    {
        Bytes w{true, {}};
        w.f(-90), w.f(90), w.f(0), w.f(360), w.f(0.25), w.f(0.25);
        for (int i = 0; i < 721; ++i)
            for (int c = 0; c < 1441; ++c) w.f(static_cast<float>(1000 * (720 - i) + c));
        w.save(home() / "vertical/egm/ww15.grd");
    }
    auto hermite = [](double a, double b, double h00, double h10, double h01, double h11) {
        float v[4] = {static_cast<float>(h00), static_cast<float>(h10), static_cast<float>(h01),
                      static_cast<float>(h11)};
        return qo_vtm_interpolate(12, v, a, b);
    };
    struct Case {
        double lon, lat;
        int step;  // nodes
    } cases[] = {{275.1, 75.1, 2}, {200.1, 10.1, 4}, {10.1, 70.1, 8}, {359.9, -20.0, 4}, {100.0, 90.0, 8}};
    const qo_vtm_vector *rec = qo_vtmethlist_from_name("EGM96_Natural_Spline");
    for (int whole : {1, 0}) {
        Ptr<qo_verttran> vt = grid_tran("EGM96_Natural_Spline", "Dataset_ww15");
        ASSERT_TRUE(vt);
        ASSERT_EQ(qo_verttran_load_constants_with_extent(vt.get(), whole, nullptr), 1);
        for (const Case &c : cases) {
            const double x = c.lon / 0.25, y = (c.lat + 90) / 0.25;
            const long c0 = static_cast<long>(x) / c.step * c.step, r0 = static_cast<long>(y) / c.step * c.step;
            const long c1 = (c0 + c.step) % 1441, r1 = r0 + c.step >= 721 ? r0 : r0 + c.step;
            const double want = hermite((x - c0) / c.step, (y - r0) / c.step, 1000.0 * r0 + c0, 1000.0 * r0 + c1,
                                        1000.0 * r1 + c0, 1000.0 * r1 + c1);
            double xy[2] = {c.lon > 180 ? c.lon - 360 : c.lon, c.lat};
            double z = 0.0;
            ASSERT_EQ(rec->forward(vt.get(), nullptr, nullptr, 1, xy, &z, kDeg, 0, 1, 1), 1) << c.lon;
            EXPECT_NEAR(z, -want, 1e-6 * want) << c.lon << " " << c.lat;
        }
    }
    // Kind 2: neighbouring nodes, bilinear.
    Ptr<qo_verttran> vt = grid_tran("EGM96_Natural_Spline", "Dataset_ww15", 2.0);
    ASSERT_EQ(qo_verttran_load_constants_with_extent(vt.get(), 1, nullptr), 1);
    double xy[2] = {10.1, 0.1};
    double z = 0.0;
    ASSERT_EQ(rec->forward(vt.get(), nullptr, nullptr, 1, xy, &z, kDeg, 0, 1, 1), 1);
    EXPECT_NEAR(z, -(1000.0 * (90.1 / 0.25) + 10.1 / 0.25), 1e-3);
}

TEST_F(HeightGrid, FormatWritersRoundTripThroughTheirReaders)
{
    struct Case {
        const char *method, *folder, *file;
        qo_vtm_intr_hdr *(*open)(const char *, FILE *);
        void (*dflt)(qo_vtm_intr_hdr *, int, int);
        int (*to_file)(qo_vtm_intr_hdr *);
        int ncols;
    } cases[] = {
        {"VDATUM", "vdatum", "w.gtx", qo_vtm_vdatum_hdr_open, qo_vtm_vdatum_hdr_default, qo_vtm_vdatum_hdr_to_file, 6},
        {"GEOID", "geoid", "w.bin", qo_vtm_geoid_hdr_open, qo_vtm_geoid_hdr_default, qo_vtm_geoid_hdr_to_file, 6},
        {"EGM96", "egm", "w.grd", qo_vtm_egm96_hdr_open, qo_vtm_egm96_hdr_default, qo_vtm_egm96_hdr_to_file, 6},
        {"VERTCON", "vertcon", "w", qo_vtm_vertcon_hdr_open, qo_vtm_vertcon_hdr_default, qo_vtm_vertcon_hdr_to_file,
         30},
    };
    for (const Case &c : cases) {
        for (int flip : {0, 1}) {
            SCOPED_TRACE(std::string(c.method) + (flip ? " flipped" : " native"));
            const fs::path p = home() / "vertical" / c.folder / c.file;
            FILE *fp = std::fopen(p.c_str(), "wb");
            ASSERT_NE(fp, nullptr);
            qo_vtm_intr_hdr *h = c.open("w", fp);
            ASSERT_NE(h, nullptr);
            c.dflt(h, 2, 0);
            h->qbyteflip = flip;
            h->ncols = c.ncols;
            h->nrows = 4;
            h->lon_min = -75.0, h->lat_min = 35.0, h->delta_lon = 0.5, h->delta_lat = 0.25;
            qo_vtm::derive_bounds(h);
            if (std::strcmp(c.method, "VERTCON") == 0) h->hdrlen = 4 * h->ncols + 4;
            h->reclen = h->l_pad + 4 * h->ncols;
            std::vector<float> v(static_cast<size_t>(h->ncols) * 4);
            for (int r = 0; r < 4; ++r)
                for (int k = 0; k < h->ncols; ++k) v[r * h->ncols + k] = static_cast<float>(field(-75 + 0.5 * k, 35 + 0.25 * r));
            h->data = v.data();
            ASSERT_EQ(c.to_file(h), 0);
            ASSERT_EQ(qo_vtm_std_write_data(h), 0);
            h->data = nullptr;
            qo_vtm_hdr_close(h);

            Constants k;
            k.rec = qo_vtmethlist_from_name(c.method);
            ASSERT_EQ(k.rec->load(k.c, "Dataset_w", 0, 1, nullptr), 1);
            qo_vtm_intr_hdr *b = k.hdr();
            EXPECT_EQ(b->qbyteflip, flip);
            EXPECT_EQ(b->ncols, c.ncols);
            EXPECT_EQ(b->nrows, 4);
            for (size_t i = 0; i < v.size(); ++i) ASSERT_NEAR(b->data[i], v[i], 1e-6) << i;
        }
    }
}

TEST_F(HeightGrid, OnDemandReadsAgreeAcrossThreads)
{
    if (!fs::exists(kProjGrid)) GTEST_SKIP() << "proj-data grid missing";
    fs::copy_file(kProjGrid, home() / "vertical/vdatum/egm96_15.gtx", fs::copy_options::overwrite_existing);
    Constants whole, lazy;
    whole.rec = lazy.rec = qo_vtmethlist_from_name("VDATUM");
    ASSERT_EQ(whole.rec->load(whole.c, "Dataset_egm96_15", 0, 1, nullptr), 1);
    ASSERT_EQ(lazy.rec->load(lazy.c, "Dataset_egm96_15", 0, 0, nullptr), 1);
    std::vector<std::thread> threads;
    std::atomic<int> mismatches{0};
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 500; ++i) {
                const double lon = -179.0 + std::fmod(i * 7.31 + t * 13.7, 358.0);
                const double lat = -89.0 + std::fmod(i * 3.17 + t * 5.3, 178.0);
                double a = 0, b = 1;
                if (qo_vtm_std_interpolate(whole.hdr(), &a, lon, lat) != 0 ||
                    qo_vtm_std_interpolate(lazy.hdr(), &b, lon, lat) != 0 || a != b)
                    ++mismatches;
            }
        });
    }
    for (auto &th : threads) th.join();
    EXPECT_EQ(mismatches.load(), 0);
}
