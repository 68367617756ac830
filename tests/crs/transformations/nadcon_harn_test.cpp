// NADCON-layout grid pairs: small synthetic ".las"/".los" pairs in both byte orders, compared
// with PROJ's hgridshift on the same shifts written as an NTv2 grid; the zero ring at the
// edges, the sign and longitude folds, extents, the writer and dumps, and the "NADCON" and
// "HARN" methods through the data home with their folder orders.
#include <gtest/gtest.h>
#include <proj.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "crs/core/qo_constants.h"
#include "crs/core/qo_convert.h"
#include "crs/core/qo_datum.h"
#include "crs/core/qo_deflists.h"
#include "crs/core/qo_extent.h"
#include "crs/core/qo_geogcs.h"
#include "crs/core/qo_geogtran.h"
#include "crs/core/qo_method.h"
#include "crs/core/qo_object.h"
#include "crs/core/qo_parameter.h"
#include "crs/core/qo_path.h"
#include "crs/core/qo_spheroid.h"
#include "crs/core/scratch_dir.h"
#include "crs/transformations/nadcon_grid.h"
#include "crs/transformations/ntv2_grid.h"

namespace fs = std::filesystem;

namespace {

// Degrees per radian. Points are divided by it on the way into the grid calls, which work in
// radians, and results are multiplied by it for comparison in degrees.
constexpr double kD = 57.29577951308232;

// The function-local statics are built once, on the first call, so all tests in a run share one
// directory tree. Pairs written by one test stay visible to later ones, which is why each test
// uses its own pair names.
fs::path temp_dir()
{
    // Must come before dir, because the lambda below reads its path.
    static const ScratchDir scratch("nadcon_test_");
    static const fs::path dir = [] {
        fs::path d = scratch.path();
        fs::create_directories(d / "home" / "nadcon");
        fs::create_directories(d / "home" / "harn");
        fs::create_directories(d / "out");
        return d;
    }();
    return dir;
}

// Shifts in arc-seconds at node (row i, column j).
float lat_value(int i, int j) { return static_cast<float>(0.5 + 0.25 * i - 0.125 * j + 0.0625 * i * j); }
// Positive longitude shifts point west, so the tests expect longitude minus shift but latitude
// plus shift. The coefficients of both formulas are multiples of 1/32, so a float holds the values
// exactly and loaded nodes can be compared with EXPECT_EQ. The i * j term makes the surface
// bilinear rather than a plane.
float lon_value(int i, int j) { return static_cast<float>(-1.5 + 0.375 * i + 0.5 * j - 0.03125 * i * j); }

// The defaults span -100 to -99 in longitude (4 steps of 0.25) and 30 to 31.5 in latitude (3 steps
// of 0.5). nz is the number of zero floats written before the shifts in each row.
struct Layout {
    int nc = 5, nr = 4, nz = 20;
    float lon_min = -100.0f, lon_inc = 0.25f, lat_min = 30.0f, lat_inc = 0.5f;
};

// Writes one 4-byte value in the host's byte order, or reversed when swap is set. The comma keeps
// both exchanges under the one condition.
void put(std::ofstream& f, const void* p, bool swap)
{
    unsigned char b[4];
    std::memcpy(b, p, 4);
    if (swap) std::swap(b[0], b[3]), std::swap(b[1], b[2]);
    f.write(reinterpret_cast<const char*>(b), 4);
}

// Writes name.las and name.los into dir.
void write_pair(const fs::path& dir, const std::string& name, const Layout& l = {}, bool swap = false)
{
    for (int which = 0; which < 2; ++which) {
        std::ofstream f(dir / (name + (which ? ".los" : ".las")), std::ios::binary);
        // The rest of the array is zero-filled, so all 64 bytes written are defined.
        char ident[64] = "synthetic pair";
        f.write(ident, 64);
        for (const int32_t v : {l.nc, l.nr, l.nz}) put(f, &v, swap);
        // With the 64-byte title and three integers, these five floats bring the header to 64 + 12
        // + 20 = 96 bytes.
        for (const float v : {l.lon_min, l.lon_inc, l.lat_min, l.lat_inc, 0.0f}) put(f, &v, swap);
        const int reclen = (l.nc + l.nz) * 4;
        // The header fills a record as long as a data row. The default layout has (5 + 20) * 4 =
        // 100 bytes, so 4 are padded; a record shorter than 96 bytes gets no padding and cannot
        // hold its header.
        if (reclen > 96) f.write(std::string(static_cast<size_t>(reclen - 96), '\0').data(), reclen - 96);
        const float zero = 0.0f;
        for (int i = 0; i < l.nr; ++i) {
            // Row i therefore starts at byte (i + 1) * reclen, and its first shift lies nz * 4
            // bytes further on.
            for (int k = 0; k < l.nz; ++k) put(f, &zero, swap);
            for (int j = 0; j < l.nc; ++j) {
                const float v = which ? lon_value(i, j) : lat_value(i, j);
                put(f, &v, swap);
            }
        }
    }
}

struct Closer {
    void operator()(qo_mth_nh_grid* g) const { qo_mth_nh_close(g); }
};
using GridPtr = std::unique_ptr<qo_mth_nh_grid, Closer>;

// Opens a pair by name through the data home, so a Home must be alive. A load of 0 leaves the
// shift arrays unread. result is written only once the open has succeeded; a null pointer with
// result unchanged means the pair could not be opened.
GridPtr open_loaded(const std::string& name, int load, const qo_gcs_extent* extent = nullptr, int* result = nullptr)
{
    qo_mth_nh_grid* g = qo_mth_nh_open(name.c_str(), "nadcon,harn");
    if (!g) return nullptr;
    const int r = qo_mth_nh_load_constants(nullptr, g, load, extent);
    if (result) *result = r;
    return r == 1 ? GridPtr(g) : nullptr;
}

// Sets the data home for one test and resets it in the destructor, which also runs when a failed
// ASSERT returns early.
struct Home {
    Home() { qo_datahome_setdir((temp_dir() / "home").c_str()); }
    ~Home() { qo_datahome_setdir(nullptr); }
};

// The same shifts as an NTv2 grid: rows from the south, nodes from east to west.
std::string ntv2_twin(const Layout& l)
{
    std::ostringstream o;
    // Seventeen significant digits let the doubles survive the trip through text unchanged.
    o.precision(17);
    // NTv2 longitudes are positive west, so the signs flip and the eastern edge is the smaller
    // number: for the default layout E_LONG is 99 * 3600 = 356400 and W_LONG is 360000.
    o << "NUM_OREC 11\nNUM_SREC 11\nNUM_FILE 1\nGS_TYPE SECONDS\nVERSION NTv2.0\nSYSTEM_F A\nSYSTEM_T B\n"
         "MAJOR_F 6378137.0\nMINOR_F 6356752.3\nMAJOR_T 6378137.0\nMINOR_T 6356752.3\n"
      << "SUB_NAME TOP\nPARENT NONE\nCREATED x\nUPDATED x\nS_LAT " << l.lat_min * 3600.0 << "\nN_LAT "
      << (l.lat_min + l.lat_inc * (l.nr - 1)) * 3600.0 << "\nE_LONG " << -(l.lon_min + l.lon_inc * (l.nc - 1)) * 3600.0
      << "\nW_LONG " << -l.lon_min * 3600.0 << "\nLAT_INC " << l.lat_inc * 3600.0 << "\nLONG_INC "
      << l.lon_inc * 3600.0 << "\nGS_COUNT " << l.nr * l.nc << "\n";
    // Columns run backwards to give the east-to-west node order. The longitude shifts need no sign
    // change, being positive west in both formats.
    for (int i = 0; i < l.nr; ++i)
        for (int j = l.nc - 1; j >= 0; --j) o << lat_value(i, j) << " " << lon_value(i, j) << " 0 0\n";
    o << "END\n";
    return o.str();
}

TEST(NadconGrid, InteriorAgreesWithProjAndBothByteOrders)
{
    Home home;
    const Layout l;
    write_pair(temp_dir() / "home" / "nadcon", "host", l, false);
    write_pair(temp_dir() / "home" / "nadcon", "other", l, true);
    const fs::path gsa = temp_dir() / "twin.gsa", gsb = temp_dir() / "twin.gsb";
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // it is loaded.
    std::ofstream(gsa) << ntv2_twin(l);
    int err = -1;
    ntv2_grid* twin = ntv2_load_file(gsa.c_str(), 1, 1, nullptr, &err);
    ASSERT_NE(twin, nullptr) << err;
    ASSERT_EQ(ntv2_write_file(twin, gsb.c_str(), 3), 0);
    ntv2_delete(twin);
    // hgridshift works in radians, hence the unit conversions on both sides of it.
    const std::string def = "+proj=pipeline +step +proj=unitconvert +xy_in=deg +xy_out=rad +step +proj=hgridshift "
                            "+grids=" + gsb.string() + " +step +proj=unitconvert +xy_in=rad +xy_out=deg";
    std::unique_ptr<PJ, decltype(&proj_destroy)> pj(proj_create(PJ_DEFAULT_CTX, def.c_str()), proj_destroy);
    ASSERT_NE(pj, nullptr);

    // "Dataset_OTHER" has to resolve to the pair "other": the prefix is dropped and letter case is
    // ignored in "nadcon". The third handle reads the same pair without loading its shifts.
    GridPtr host = open_loaded("host", 1), other = open_loaded("Dataset_OTHER", 1), lazy = open_loaded("other", 0);
    ASSERT_TRUE(host && other && lazy);
    EXPECT_EQ(host->swapped, 0);
    EXPECT_EQ(other->swapped, 1);
    EXPECT_EQ(lazy->lat_shifts, nullptr);
    EXPECT_EQ(host->nc, 5);
    EXPECT_EQ(host->lat_max, 31.5);
    EXPECT_EQ(host->lon_max, -99.0);
    // The first three points lie between nodes; (-99.55, 30.75), for instance, is at column 1.8,
    // row 1.5. The last two are the north-east and south-west corner nodes, where the neighbouring
    // cells reach beyond the data.
    const double points[][2] = {{-99.9, 30.1}, {-99.3, 31.4}, {-99.55, 30.75}, {-99.0, 31.5}, {-100.0, 30.0}};
    for (const auto& p : points) {
        SCOPED_TRACE(p[0]);
        double a[2] = {p[0] / kD, p[1] / kD}, b[2] = {a[0], a[1]}, c[2] = {a[0], a[1]};
        ASSERT_EQ(qo_mth_nh_fwd(host.get(), 1, a), 1);
        ASSERT_EQ(qo_mth_nh_fwd(other.get(), 1, b), 1);
        ASSERT_EQ(qo_mth_nh_fwd(lazy.get(), 1, c), 1);
        // Exact equality is intended: neither byte order nor reading shifts from the file on
        // demand may change a single bit of the result.
        EXPECT_EQ(a[0], b[0]);
        EXPECT_EQ(a[1], c[1]);
        PJ_COORD q = proj_trans(pj.get(), PJ_FWD, proj_coord(p[0], p[1], 0, 0));
        // The tolerance of 5e-11 degrees is about 5 micrometres on the ground.
        EXPECT_NEAR(a[0] * kD, q.xy.x, 5e-11);
        EXPECT_NEAR(a[1] * kD, q.xy.y, 5e-11);
        // The calls work in place, so the inverse comes last, after the forward result in a has
        // been compared.
        ASSERT_EQ(qo_mth_nh_inv(lazy.get(), 1, a), 1);
        EXPECT_NEAR(a[0] * kD, p[0], 1e-12);
        EXPECT_NEAR(a[1] * kD, p[1], 1e-12);
    }
}

TEST(NadconGrid, ZeroRingFoldsAndOutsidePoints)
{
    Home home;
    write_pair(temp_dir() / "home" / "nadcon", "ring");
    GridPtr g = open_loaded("ring", 1);
    ASSERT_TRUE(g);
    // West of the first column by a quarter spacing: three quarters of column 0's shift.
    double p[2] = {-100.0625 / kD, 30.0 / kD};
    ASSERT_EQ(qo_mth_nh_fwd(g.get(), 1, p), 1);
    // The offset of 0.0625 is a quarter of the 0.25 spacing, leaving weight 0.75. The shift is
    // 0.75 * -1.5 = -1.125 seconds, which moves the point east.
    EXPECT_NEAR(p[0] * kD, -100.0625 - 0.75 * lon_value(0, 0) / 3600.0, 1e-12);
    EXPECT_NEAR(p[1] * kD, 30.0 + 0.75 * lat_value(0, 0) / 3600.0, 1e-12);
    // North of the last row by half a spacing, at the last column: half its shift.
    double q[2] = {-99.0 / kD, 31.75 / kD};
    ASSERT_EQ(qo_mth_nh_fwd(g.get(), 1, q), 1);
    // lat_value(3, 4) is 1.5, so the expected shift is 0.75 seconds.
    EXPECT_NEAR(q[1] * kD, 31.75 + 0.5 * lat_value(3, 4) / 3600.0, 1e-12);
    // One spacing out, and far away: unchanged and not counted.
    double out[] = {-100.25 / kD, 30.5 / kD, -99.5 / kD, 32.0 / kD, 10.0 / kD, 10.0 / kD};
    // Copied beforehand so that the comparison can demand bit-identical coordinates. The first two
    // points sit exactly one spacing outside, where the ring has already faded to zero.
    const std::vector<double> before(out, out + 6);
    EXPECT_EQ(qo_mth_nh_fwd(g.get(), 3, out), 0);
    EXPECT_EQ(std::vector<double>(out, out + 6), before);

    // A grid across the antimeridian south of the equator: 170 E is looked up at -190 and a
    // southern latitude west of -164 with its sign reversed.
    Layout l;
    l.lon_min = -191.0f;
    l.lat_min = 10.0f;
    write_pair(temp_dir() / "home" / "nadcon", "pacific", l);
    GridPtr pg = open_loaded("pacific", 1);
    ASSERT_TRUE(pg);
    // 170 - 360 = -190 is column 4, and latitude 10.5 after the sign change is row 1.
    double r[2] = {170.0 / kD, -10.5 / kD};
    ASSERT_EQ(qo_mth_nh_fwd(pg.get(), 1, r), 1);
    // The result comes back near 170, not near -190, so the fold is undone after the lookup. The
    // shifts here are 0.75 seconds in longitude and 0.5 in latitude.
    EXPECT_NEAR(r[0] * kD, 170.0 - lon_value(1, 4) / 3600.0, 1e-12);
    EXPECT_NEAR(r[1] * kD, -(10.5 + lat_value(1, 4) / 3600.0), 1e-12);
    ASSERT_EQ(qo_mth_nh_inv(pg.get(), 1, r), 1);
    EXPECT_NEAR(r[0] * kD, 170.0, 1e-12);
    EXPECT_NEAR(r[1] * kD, -10.5, 1e-12);
}

TEST(NadconGrid, ExtentsWriterAndDumps)
{
    Home home;
    Layout l;
    l.nc = 30;
    l.nr = 8;
    l.nz = 1;
    write_pair(temp_dir() / "home" / "nadcon", "wide", l, true);
    // The same extent in degrees and in radians, and with a central meridian of 10 degrees.
    const double k = 1.0 / kD;
    // The last two members are the central meridian and the radians per unit. Longitudes count
    // from that meridian, so -109.4 with a meridian of 10 is the same edge as -99.4.
    const qo_gcs_extent deg{-99.4, 31.1, -98.1, 32.2, 0.0, 1.0 / kD};
    const qo_gcs_extent rad{-99.4 * k, 31.1 * k, -98.1 * k, 32.2 * k, 0.0, 1.0};
    const qo_gcs_extent moved{-109.4, 31.1, -108.1, 32.2, 10.0, 1.0 / kD};
    for (const qo_gcs_extent* e : {&deg, &rad, &moved}) {
        GridPtr g = open_loaded("wide", 1, e);
        ASSERT_TRUE(g);
        // The window widens outwards to whole nodes: (-99.4 + 100) / 0.25 = 2.4 goes down to 2 and
        // 7.6 goes up to 8. The rows 2.2 and 4.4 likewise become 2 and 5.
        EXPECT_EQ(g->nc, 7);  // columns 2 .. 8
        EXPECT_EQ(g->nr, 4);  // rows 2 .. 5
        EXPECT_EQ(g->lon_min, -99.5);
        EXPECT_EQ(g->lat_min, 31.0);
        EXPECT_EQ(g->lat_max, 32.5);
        EXPECT_EQ(g->lon_shifts[0], lon_value(2, 2));
        // Indices use the clipped width of 7; the last node of the window, row 3 and column 6, is
        // node (5, 8) of the full grid.
        EXPECT_EQ(g->lat_shifts[7 * 3 + 6], lat_value(5, 8));
        EXPECT_EQ(g->lon_max, -98.0);
    }
    int r = 0;
    // The grid ends at -100 + 29 * 0.25 = -92.75, well west of this extent.
    const qo_gcs_extent miss{-50.0, 31.0, -40.0, 32.0, 0.0, 1.0 / kD};
    EXPECT_FALSE(open_loaded("wide", 1, &miss, &r));
    EXPECT_EQ(r, -2);
    // A cleared extent means no clipping, so all 30 columns are loaded.
    qo_gcs_extent empty;
    qo_gcs_extent_clear(&empty);
    GridPtr whole = open_loaded("wide", 1, &empty);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->nc, 30);

    // A sub-grid written with the subset flag keeps the byte order and loads back alike.
    GridPtr sub = open_loaded("wide", 1, &deg);
    ASSERT_TRUE(sub);
    const fs::path out = temp_dir() / "out";
    ASSERT_EQ(qo_mth_nh_write_files(sub.get(), out.c_str(), 1), 0);
    // The limits -99.5, 31, -98 and 32.5 appear here as whole degrees, so the name is only a
    // label; the exact bounds are in the header.
    const fs::path las = out / "wide_-99_31_-97_33.las";
    ASSERT_TRUE(fs::exists(las));
    EXPECT_EQ(sub->lat_path, las.string());
    std::ifstream f(las, std::ios::binary);
    // The extra byte keeps the string terminated even if all 64 bytes read are non-zero.
    char ident[65] = {};
    f.read(ident, 64);
    std::string expected = "wide subset (-99, 31) to (-97, 33)";
    // Blanks fill 63 characters and the 64th byte must be zero, or the string read back would be
    // one longer.
    expected.resize(63, ' ');
    EXPECT_EQ(std::string(ident), expected);
    // Pairs are found only through the data home, so both files are copied there from the output
    // folder. With no such pair in "nadcon", the search has to go on to "harn".
    fs::copy_file(las, temp_dir() / "home" / "harn" / las.filename(), fs::copy_options::overwrite_existing);
    fs::copy_file(out / "wide_-99_31_-97_33.los", temp_dir() / "home" / "harn" / "wide_-99_31_-97_33.los",
                  fs::copy_options::overwrite_existing);
    GridPtr back = open_loaded("wide_-99_31_-97_33", 1);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->swapped, 1);
    EXPECT_EQ(back->nc, sub->nc);
    EXPECT_EQ(back->lat_min, sub->lat_min);
    for (int i = 0; i < sub->nc * sub->nr; ++i) {
        EXPECT_EQ(back->lat_shifts[i], sub->lat_shifts[i]);
        EXPECT_EQ(back->lon_shifts[i], sub->lon_shifts[i]);
    }
    // Too narrow a record for the header: refused by reader and writer.
    Layout narrow;
    // The record is then (5 + 0) * 4 = 20 bytes, less than the 96 of the header.
    narrow.nz = 0;
    write_pair(temp_dir() / "home" / "nadcon", "narrow", narrow);
    EXPECT_FALSE(open_loaded("narrow", 1, nullptr, &r));
    // r still held -2 from the missed extent, so -1 shows that the open worked and the load
    // refused the pair.
    EXPECT_EQ(r, -1);

    char* text = nullptr;
    size_t size = 0;
    FILE* mem = open_memstream(&text, &size);
    const int n = qo_mth_nh_dump_hdr(sub.get(), mem, 1);
    // Closing the stream flushes it and makes text and size valid; the buffer must still be freed
    // by the caller.
    std::fclose(mem);
    // The writer moved the handle's paths to the new pair; its long name gets a line of its own.
    const std::string line =
        "wide_-99_31_-97_33\n                  7    4  -99.500   31.000  -98.000   32.500    0.250    0.500\n";
    // The name has 18 characters and a newline; those 19 are not in the returned count, which
    // covers only the line of figures.
    EXPECT_EQ(n, static_cast<int>(line.size()) - 19);
    EXPECT_NE(std::string(text).find(line), std::string::npos) << text;
    std::free(text);
}

TEST(NadconMethod, BothMethodsFindTheirPairsInEitherFolder)
{
    Home home;
    write_pair(temp_dir() / "home" / "harn", "OnlyHarn");
    write_pair(temp_dir() / "home" / "nadcon", "OnlyNadcon");
    const qo_mth_vector* nadcon = qo_methlist_from_name("NADCON");
    const qo_mth_vector* harn = qo_methlist_from_name("HARN");
    ASSERT_TRUE(nadcon && harn);
    EXPECT_EQ(nadcon->code, 9613);
    EXPECT_EQ(harn->code, 109613);
    EXPECT_EQ(nadcon->usablefunc("Dataset_OnlyHarn"), 1);
    // Each method falls back to the other's folder when its own lacks the pair.
    EXPECT_EQ(harn->usablefunc("Dataset_OnlyNadcon"), 1);
    EXPECT_EQ(harn->usablefunc("Dataset_onlyharn"), 0);   // exact name in "harn"
    EXPECT_EQ(harn->usablefunc("Dataset_onlynadcon"), 1); // any case in "nadcon"
    EXPECT_EQ(nadcon->usablefunc("Dataset_missing"), 0);

    // Builds new objects on each call. Both systems share spheroid figures, prime meridian and
    // unit, so any change in the coordinates comes from the grid alone. The unit is the degree, so
    // xy below is in degrees.
    auto gcs = [](const char* name) {
        return qo_geogcs_new(name, qo_datum_new(name, qo_spheroid_new(name, 6378206.4, 1 / 294.9786982)),
                             qo_primem_new("Greenwich", 0.0), qo_angunit_new("Degree", 0.017453292519943295));
    };
    for (const char* method : {"NADCON", "HARN"})
        for (const double residence : {0.0, 1.0}) {
            SCOPED_TRACE(method);
            qo_parameter* slots[QO_PARM_COUNT] = {};
            // Slot 15 carries the dataset name. Both values of the second argument must give the
            // same result.
            slots[15] = qo_parameter_new("Dataset_OnlyHarn", residence);
            qo_geogtran* gt = qo_geogtran_new("A_To_B", gcs("GCS_A"), gcs("GCS_B"), qo_method_new(method), slots);
            ASSERT_NE(gt, nullptr);
            // The second point is far outside the grid; it must pass through unchanged without
            // making the call fail.
            double xy[] = {-99.55, 30.75, 0.0, 0.0};
            ASSERT_EQ(qo_geog1_to_geog2(gt, 2, xy, nullptr), 1);
            GridPtr g = open_loaded("OnlyHarn", 1);
            // The reference applies the grid directly and so bypasses the method, which means
            // converting to radians by hand.
            double check[2] = {-99.55 / kD, 30.75 / kD};
            qo_mth_nh_fwd(g.get(), 1, check);
            EXPECT_NEAR(xy[0], check[0] * kD, 1e-12);
            EXPECT_NEAR(xy[1], check[1] * kD, 1e-12);
            EXPECT_EQ(xy[2], 0.0);
            ASSERT_EQ(qo_geog2_to_geog1(gt, 1, xy, nullptr), 1);
            EXPECT_NEAR(xy[0], -99.55, 1e-12);
            EXPECT_NEAR(xy[1], 30.75, 1e-12);
            qo_geogtran_del(gt);
        }
    qo_parameter* slots[QO_PARM_COUNT] = {};
    // No pair called conus exists in this home: filefunc only composes relative paths, starting
    // with the method's own folder, and does not need the files.
    slots[15] = qo_parameter_new("Dataset_conus", 0.0);
    char p1[QO_PATH_SIZE], p2[QO_PATH_SIZE];
    EXPECT_EQ(harn->filefunc(slots, p1, p2), 1);
    EXPECT_STREQ(p1, "harn/conus.las");
    EXPECT_STREQ(p2, "harn/conus.los");
    // The second path is optional and may be null.
    EXPECT_EQ(nadcon->filefunc(slots, p1, nullptr), 1);
    EXPECT_STREQ(p1, "nadcon/conus.las");
    // These slots were not passed to a transformation, so the test frees the parameter itself.
    // Clearing the slot then lets validfunc see a missing dataset, which it must reject.
    qo_parameter_del(slots[15]);
    slots[15] = nullptr;
    EXPECT_EQ(nadcon->validfunc(slots, "A_To_B", nullptr), 0);
}

}  // namespace
