// NTv2 grids: a real grid shipped with PROJ's data (ntf_r93.gsb) compared with PROJ's
// hgridshift, loaded whole and read on demand, written back in both forms and byte orders;
// small text grids that show the header checks, repairs, sub-grid choice and the one-cell
// margin; and the method through a transformation object and the data home.
#include <gtest/gtest.h>
#include <proj.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "crs/core/qo_convert.h"
#include "crs/core/qo_datum.h"
#include "crs/core/qo_deflists.h"
#include "crs/core/qo_geogcs.h"
#include "crs/core/qo_geogtran.h"
#include "crs/core/qo_method.h"
#include "crs/core/qo_object.h"
#include "crs/core/qo_parameter.h"
#include "crs/core/qo_path.h"
#include "crs/core/qo_spheroid.h"
#include "crs/core/scratch_dir.h"
#include "crs/transformations/ntv2_grid.h"

namespace fs = std::filesystem;

namespace {

const char kRealGrid[] = "/usr/share/proj/ntf_r93.gsb";

// Lets unique_ptr release a grid through ntv2_delete. unique_ptr skips the deleter for a null
// pointer, so a failed load needs no special handling.
struct GridDeleter {
    void operator()(ntv2_grid* g) const { ntv2_delete(g); }
};
using GridPtr = std::unique_ptr<ntv2_grid, GridDeleter>;

// Wraps the raw result at once, so a grid is released even when an ASSERT leaves the test early. A
// null result means the load failed; err may itself be null when the caller doesn't want the code.
GridPtr load(const std::string& path, int keep, int whole, int* err, const double* extent = nullptr)
{
    return GridPtr(ntv2_load_file(path.c_str(), keep, whole, extent, err));
}

fs::path temp_dir()
{
    // Both statics are built on the first call, in this order, because the initializer of dir
    // reads scratch. Being static, the scratch object stays alive until the process exits, and
    // every test shares the one directory.
    static const ScratchDir scratch("ntv2_test_");
    static const fs::path dir = [] {
        fs::path d = scratch.path();
        fs::create_directories(d / "ntv2");
        return d;
    }();
    return dir;
}

// A text grid: one or more sub-grids given as header lines plus node lines.
struct Sub {
    std::string name, parent;
    double s, n, e, w, dlat, dlon;  // file units, longitudes positive west
    double lat_shift, lon_shift;    // every node
};

// Writes a header that fits its node lines unless an argument spoils it: norec changes just the
// number written, as the overview still has 11 records, and end = false leaves out the closing
// record. NUM_FILE is the size of subs, so an empty list gives a file that declares 0 sub-grids.
std::string text_grid(const std::vector<Sub>& subs, const std::string& gs_type = "SECONDS", int norec = 11,
                      bool end = true)
{
    std::ostringstream o;
    o << "NUM_OREC " << norec << "\nNUM_SREC 11\nNUM_FILE " << subs.size() << "\nGS_TYPE " << gs_type
      << "\nVERSION NTv2.0\nSYSTEM_F A\nSYSTEM_T B\nMAJOR_F 6378137.0\nMINOR_F 6356752.3\n"
         "MAJOR_T 6378137.0\nMINOR_T 6356752.3\n";
    for (const Sub& s : subs) {
        // Nodes lie on both edges, hence the + 1: kSquare gives (7200 - 0) / 3600 + 1 = 3 rows.
        // Rounding rather than truncating keeps a quotient such as 1.9999 from losing a row.
        const int rows = static_cast<int>(std::lround((s.n - s.s) / s.dlat)) + 1;
        // Longitudes are positive west, so the west limit is the larger one: (0 - -7200) / 3600 +
        // 1 = 3 columns.
        const int cols = static_cast<int>(std::lround((s.w - s.e) / s.dlon)) + 1;
        // The quotes around the parent leave a visible, empty value on the line when the name is
        // blank, which the blank-parent case relies on.
        o << "SUB_NAME " << s.name << "\nPARENT '" << s.parent << "'\nCREATED x\nUPDATED x\n"
          << "S_LAT " << s.s << "\nN_LAT " << s.n << "\nE_LONG " << s.e << "\nW_LONG " << s.w << "\nLAT_INC "
          << s.dlat << "\nLONG_INC " << s.dlon << "\nGS_COUNT " << rows * cols << "\n";
        // A node line holds latitude shift, longitude shift and their two accuracies. The text
        // after # makes the reader cope with trailing words on a node line.
        for (int i = 0; i < rows * cols; ++i)
            o << s.lat_shift << " " << s.lon_shift << " 0.01 0.02  # node " << i << "\n";
    }
    if (end) o << "END\n";
    return o.str();
}

std::string write_temp(const std::string& name, const std::string& text)
{
    const fs::path p = temp_dir() / name;
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // a caller can open the path. A second call with the same name replaces the file.
    std::ofstream(p) << text;
    return p.string();
}

// One sub-grid 0..2 degrees north, 0..2 degrees east, 1-degree cells, shifts of 1" north
// and 2" west.
const Sub kSquare{"TOP", "NONE", 0, 7200, -7200, 0, 3600, 3600, 1.0, 2.0};

TEST(Ntv2Grid, RealGridAgreesWithProjWholeAndOnDemand)
{
    if (!fs::exists(kRealGrid)) GTEST_SKIP() << kRealGrid << " not installed";
    // Starts at a value other than 0, so the later check for 0 proves that the loader set it.
    int err = -1;
    GridPtr whole = load(kRealGrid, 0, 1, &err);
    ASSERT_TRUE(whole);
    ASSERT_EQ(err, 0);
    GridPtr lazy = load(kRealGrid, 0, 0, &err);
    ASSERT_TRUE(lazy);
    ASSERT_EQ(err, 0);
    // A grid read on demand has to keep its file open, since its node values are still fetched
    // from there.
    EXPECT_NE(lazy->fp, nullptr);
    // hgridshift works in radians, so the pipeline converts on both sides and can take the same
    // degree pairs, longitude first, as ntv2_forward.
    std::unique_ptr<PJ, decltype(&proj_destroy)> pj(
        proj_create(PJ_DEFAULT_CTX, "+proj=pipeline +step +proj=unitconvert +xy_in=deg +xy_out=rad "
                                    "+step +proj=hgridshift +grids=ntf_r93.gsb "
                                    "+step +proj=unitconvert +xy_in=rad +xy_out=deg"),
        proj_destroy);
    ASSERT_NE(pj, nullptr);
    const double points[][2] = {{2.35, 48.85}, {-4.5, 48.4}, {7.75, 48.58}, {9.4, 42.7}, {0.0, 45.0}, {5.37, 43.3}};
    for (const auto& p : points) {
        double a[2] = {p[0], p[1]}, b[2] = {p[0], p[1]};
        ASSERT_EQ(ntv2_forward(whole.get(), 1, a, 1.0), 1);
        ASSERT_EQ(ntv2_forward(lazy.get(), 1, b, 1.0), 1);
        // Exact equality is intended: reading on demand may change where the node values come
        // from, but not the values or the arithmetic done with them.
        EXPECT_EQ(a[0], b[0]);
        EXPECT_EQ(a[1], b[1]);
        PJ_COORD c = proj_trans(pj.get(), PJ_FWD, proj_coord(p[0], p[1], 0, 0));
        // 1e-10 degrees is about 0.01 mm on the ground, far below the accuracy of the grid but
        // wide enough for two separate implementations.
        EXPECT_NEAR(a[0], c.xy.x, 1e-10) << p[0] << " " << p[1];
        EXPECT_NEAR(a[1], c.xy.y, 1e-10);
        // The input here is the shifted point left in a by the forward call, so the inverse must
        // lead back to the starting point p.
        ASSERT_EQ(ntv2_inverse(whole.get(), 1, a, 1.0), 1);
        EXPECT_NEAR(a[0], p[0], 1e-12);
        EXPECT_NEAR(a[1], p[1], 1e-12);
    }
    // A point that no sub-grid covers is not counted in the return value and keeps its
    // coordinates, so callers can tell it from a converted one.
    double far[2] = {100.0, 10.0};
    EXPECT_EQ(ntv2_forward(whole.get(), 1, far, 1.0), 0);
    EXPECT_EQ(far[0], 100.0);
}

TEST(Ntv2Grid, WrittenGridsLoadBackInEveryFormAndByteOrder)
{
    if (!fs::exists(kRealGrid)) GTEST_SKIP() << kRealGrid << " not installed";
    int err = -1;
    // Writing needs both the original data kept and all nodes read. The refusals at the end of
    // this test show what happens when either is lacking.
    GridPtr src = load(kRealGrid, 1, 1, &err);
    ASSERT_TRUE(src && err == 0);
    // The extension picks the binary or the text form, and order picks the byte order of a binary
    // file: 1 for big-endian, 2 for little-endian.
    const struct {
        const char* file;
        int order;
    } outs[] = {{"big.gsb", 1}, {"little.gsb", 2}, {"copy.gsa", 0}};
    for (const auto& o : outs) {
        SCOPED_TRACE(o.file);
        const std::string path = (temp_dir() / o.file).string();
        ASSERT_EQ(ntv2_write_file(src.get(), path.c_str(), o.order), 0);
        GridPtr back = load(path, 1, 1, &err);
        ASSERT_EQ(err, 0);
        ASSERT_TRUE(back);
        if (o.order == 1) {
            EXPECT_EQ(back->swapped, 1);  // the build hosts are little-endian
        }
        // The expectation follows the type code found for the path: code 1 must load as padded,
        // any other code as not padded.
        EXPECT_EQ(back->padded, ntv2_filetype(path.c_str()) == 1 ? 1 : 0);
        // This has to stop the test on a mismatch, because the loop below indexes both record
        // arrays with the count of the source.
        ASSERT_EQ(back->num_subfiles, src->num_subfiles);
        for (int i = 0; i < src->num_subfiles; ++i) {
            const ntv2_rec& a = src->recs[i];
            const ntv2_rec& b = back->recs[i];
            EXPECT_STREQ(a.name, b.name);
            EXPECT_EQ(a.nrows, b.nrows);
            EXPECT_EQ(a.ncols, b.ncols);
            EXPECT_DOUBLE_EQ(a.lat_min, b.lat_min);
            EXPECT_DOUBLE_EQ(a.lon_max, b.lon_max);
            // Shifts and accuracies each hold two numbers per node, latitude and longitude, hence
            // twice gs_count. They are compared exactly, so the text form must also carry enough
            // digits to restore each value.
            for (int k = 0; k < 2 * a.gs_count; ++k) {
                ASSERT_EQ(a.shifts[k], b.shifts[k]) << k;
                ASSERT_EQ(a.accuracies[k], b.accuracies[k]) << k;
            }
        }
    }
    // Three refusals: a grid loaded without its original data, one whose nodes were not read, and
    // a good grid sent to a path with an unknown extension.
    GridPtr bare = load(kRealGrid, 0, 1, &err);
    EXPECT_EQ(ntv2_write_file(bare.get(), (temp_dir() / "x.gsb").c_str(), 3), NTV2_ERR_ORIG_DATA_NOT_KEPT);
    GridPtr lazy = load(kRealGrid, 1, 0, &err);
    EXPECT_EQ(ntv2_write_file(lazy.get(), (temp_dir() / "x.gsb").c_str(), 3), NTV2_ERR_DATA_NOT_READ);
    EXPECT_EQ(ntv2_write_file(src.get(), (temp_dir() / "x.txt").c_str(), 3), NTV2_ERR_UNKNOWN_FILETYPE);
}

TEST(Ntv2Grid, HeaderChecksAndRepairs)
{
    // A case with a non-zero code must yield no grid, so its fixes value is not looked at. With
    // code 0, fixes lists exactly the repairs expected.
    struct Case {
        const char* label;
        std::string text;
        int code;
        unsigned fixes;
    };
    Sub blank_parent = kSquare;
    blank_parent.parent = "";
    // The orphan is loaded beside kSquare, so a proper top-level grid exists and the error can
    // come just from the missing parent.
    Sub orphan{"CHILD", "NOBODY", 0, 3600, -3600, 0, 1800, 1800, 0, 0};
    Sub self{"SELF", "SELF", 0, 3600, -3600, 0, 1800, 1800, 0, 0};
    // A and B name each other. Both parents can be found, yet neither grid is a top-level one,
    // which calls for a different code from the orphan.
    Sub a{"A", "B", 0, 3600, -3600, 0, 1800, 1800, 0, 0};
    Sub b{"B", "A", 0, 3600, -3600, 0, 1800, 1800, 0, 0};
    const Case cases[] = {
        {"good", text_grid({kSquare}), 0, 0},
        {"NUM_OREC 12", text_grid({kSquare}, "SECONDS", 12), NTV2_ERR_INVALID_NUM_OREC, 0},
        {"NUM_FILE 0", text_grid({}), NTV2_ERR_INVALID_NUM_FILE, 0},
        {"unknown unit", text_grid({kSquare}, "RADIANS"), NTV2_ERR_INVALID_GS_TYPE, 0},
        {"lower-case unit", text_grid({kSquare}, "seconds"), 0, NTV2_FIX_LOWERCASE},
        {"blank parent", text_grid({blank_parent}), 0, NTV2_FIX_BLANK_PARENT_NAME},
        {"parent not found", text_grid({kSquare, orphan}), NTV2_ERR_PARENT_NOT_FOUND, 0},
        {"own parent", text_grid({self}), NTV2_ERR_INVALID_PARENT_NAME, 0},
        {"parents of each other", text_grid({a, b}), NTV2_ERR_NO_TOP_LEVEL_PARENT, 0},
        {"no END", text_grid({kSquare}, "SECONDS", 11, false), 0, NTV2_FIX_END_REC_NOT_FOUND},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        int err = -1;
        GridPtr g = load(write_temp("case.gsa", c.text), 1, 1, &err);
        EXPECT_EQ(err, c.code);
        if (c.code) {
            EXPECT_FALSE(g);
            continue;
        }
        ASSERT_TRUE(g);
        // Compared as a whole rather than bit by bit, so an additional, unexpected repair fails
        // the case too.
        EXPECT_EQ(g->fix_flags, c.fixes);
    }
    int err = 0;
    EXPECT_FALSE(load("", 0, 1, &err));
    EXPECT_EQ(err, NTV2_ERR_NULL_PATH);
    // The test creates no grid.bin, yet expects the file type error, so the extension has to be
    // judged before the file is opened.
    EXPECT_FALSE(load("grid.bin", 0, 1, &err));
    EXPECT_EQ(err, NTV2_ERR_UNKNOWN_FILETYPE);
    EXPECT_FALSE(load((temp_dir() / "missing.gsb").string(), 0, 1, &err));
    EXPECT_EQ(err, NTV2_ERR_CANNOT_OPEN_FILE);
}

TEST(Ntv2Grid, EdgesAndTheOneCellMargin)
{
    int err = -1;
    GridPtr g = load(write_temp("square.gsa", text_grid({kSquare})), 0, 1, &err);
    ASSERT_TRUE(g && err == 0);
    // The file gives 2" positive west, which becomes -2/3600 in east-positive degrees. The
    // latitude shift keeps its sign.
    const double lat_shift = 1.0 / 3600.0, lon_shift = -2.0 / 3600.0;  // east-positive degrees
    // The kind is the position code set by ntv2_find_rec. South and east edges count as inside
    // (1), while the north edge, the west edge and their corner have codes 2 to 4; 5 is the margin
    // outside the grid.
    struct Case {
        double x, y;
        int kind;
        double fraction;  // of the full shift
    } cases[] = {
        {1.5, 1.5, 1, 1.0}, {2.0, 0.0, 1, 1.0},  // inside; on the east and south edges
        {1.0, 2.0, 2, 1.0},                      // north edge
        {0.0, 1.0, 3, 1.0},                      // west edge
        {0.0, 2.0, 4, 1.0},                      // north-west corner
        {2.5, 1.0, 5, 0.5},                      // half a cell east
        {1.0, -0.25, 5, 0.75},                   // a quarter cell south
    };
    // In the margin the shift fades linearly to nothing over one cell. At x = 2.5 the point is 0.5
    // cell past the east edge at 2.0, so 1 - 0.5 = 0.5 of the shift is left; at y = -0.25 it is
    // 0.75.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + " " + std::to_string(c.y));
        int kind = 0;
        EXPECT_NE(ntv2_find_rec(g.get(), &kind, c.x, c.y), nullptr);
        EXPECT_EQ(kind, c.kind);
        double xy[2] = {c.x, c.y};
        ASSERT_EQ(ntv2_forward(g.get(), 1, xy, 1.0), 1);
        EXPECT_NEAR(xy[0] - c.x, c.fraction * lon_shift, 1e-15);
        EXPECT_NEAR(xy[1] - c.y, c.fraction * lat_shift, 1e-15);
    }
    // At 3.0 the fade has reached zero and the point counts as not converted. 362 is the same
    // meridian as the east edge at 2, so it would be converted if longitudes were wrapped.
    for (const double x : {3.0, 362.0}) {  // a full cell out; no wrapping of longitudes
        double xy[2] = {x, 1.0};
        EXPECT_EQ(ntv2_forward(g.get(), 1, xy, 1.0), 0);
        EXPECT_EQ(xy[0], x);
    }
}

TEST(Ntv2Grid, ChildGridsAndUnits)
{
    // A child covering the north-east cell of the square with other shifts, in minutes.
    Sub top{"TOP", "NONE", 0, 120, -120, 0, 60, 60, 1.0 / 60, 2.0 / 60};
    // In minutes, latitude 60 to 120 is 1 to 2 degrees north, and longitude -120 to -60, positive
    // west, is 1 to 2 degrees east. The shift of 3/60 minute is 3".
    Sub child{"KID", "TOP", 60, 120, -120, -60, 30, 30, 3.0 / 60, 0.0};
    int err = -1;
    GridPtr g = load(write_temp("nested.gsa", text_grid({top, child}, "MINUTES")), 0, 1, &err);
    ASSERT_TRUE(g && err == 0);
    EXPECT_EQ(g->recs[0].child, &g->recs[1]);
    int kind = 0;
    // Both grids contain this point. The child must win over its parent, which still answers for
    // (0.5, 0.5) below.
    EXPECT_EQ(ntv2_find_rec(g.get(), &kind, 1.5, 1.5), &g->recs[1]);
    double xy[2] = {1.5, 1.5};
    ntv2_forward(g.get(), 1, xy, 1.0);
    EXPECT_NEAR(xy[1] - 1.5, 3.0 / 3600.0, 1e-10);  // node values are floats
    EXPECT_NEAR(xy[0] - 1.5, 0.0, 1e-15);
    EXPECT_EQ(ntv2_find_rec(g.get(), &kind, 0.5, 0.5), &g->recs[0]);
    // An extent cut keeps the child on its parent's grid lines and drops what lies outside.
    const double ext[4] = {0.2, 0.2, 0.8, 0.8};
    GridPtr cut = load(write_temp("nested.gsa", text_grid({top, child}, "MINUTES")), 0, 1, &err, ext);
    ASSERT_TRUE(cut);  // text grids take no extent
    const std::string bin = (temp_dir() / "nested.gsb").string();
    // The extent is tested on a binary copy, and writing that copy needs a grid loaded with its
    // original data kept.
    GridPtr keep = load(write_temp("nested.gsa", text_grid({top, child}, "MINUTES")), 1, 1, &err);
    ASSERT_EQ(ntv2_write_file(keep.get(), bin.c_str(), 3), 0);
    GridPtr clipped = load(bin, 0, 1, &err, ext);
    ASSERT_TRUE(clipped);
    ASSERT_EQ(err, 0);
    // The child starts at 1 degree, beyond the extent's 0.8. It is marked inactive but keeps its
    // place in recs, so indexes stay valid.
    EXPECT_EQ(clipped->recs[1].active, 0);
    EXPECT_EQ(clipped->recs[0].nrows, 2);
    const double outside[4] = {10, 10, 11, 11};
    GridPtr none = load(bin, 0, 1, &err, outside);
    EXPECT_EQ(err, NTV2_ERR_INVALID_EXTENT);
}

TEST(Ntv2Grid, NumberTextAndMessages)
{
    char buf[64];
    // The text has just the digits needed and keeps at least one decimal, so 60 becomes 60.0. The
    // result is returned as well as written to buf.
    EXPECT_STREQ(ntv2_dtoa(0.1, buf), "0.1");
    EXPECT_STREQ(ntv2_dtoa(60.0, buf), "60.0");
    EXPECT_STREQ(ntv2_dtoa(0.0, buf), "0.0");
    EXPECT_STREQ(ntv2_dtoa(-0.0001234, buf), "-0.0001234");
    // An unknown code can be shown as a number only if the caller lends a buffer; without one the
    // answer is a question mark. A known code needs no buffer.
    EXPECT_STREQ(ntv2_errmsg(999, nullptr), "?");
    EXPECT_STREQ(ntv2_errmsg(999, buf), "999");
    EXPECT_STREQ(ntv2_errmsg(313, nullptr), "Invalid extent");
}

TEST(Ntv2Method, TransformationLoadsItsGridFromTheDataHome)
{
    if (!fs::exists(kRealGrid)) GTEST_SKIP() << kRealGrid << " not installed";
    const fs::path home = temp_dir() / "home";
    fs::create_directories(home / "ntv2");
    // The copy has an upper-case name while the dataset is asked for in lower case, so the lookup
    // must ignore case even where the file system doesn't.
    fs::copy_file(kRealGrid, home / "ntv2" / "NTF_R93.GSB", fs::copy_options::overwrite_existing);
    // This setting is global to the process, so the test puts it back with a null path at the end.
    qo_datahome_setdir(home.c_str());
    const qo_mth_vector* rec = qo_methlist_from_name("NTv2");
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec->usablefunc("Dataset_ntf_r93"), 1);
    EXPECT_EQ(rec->usablefunc("Dataset_missing"), 0);

    // The same dataset is passed with both residence values, and both must give the same
    // coordinates.
    for (const double residence : {0.0, 1.0}) {
        qo_parameter* slots[QO_PARM_COUNT] = {};
        // Slot 15 is where the method looks for its dataset name. The remaining slots stay null.
        slots[15] = qo_parameter_new("Dataset_ntf_r93", residence);
        auto gcs = [](const char* name, double a, double f) {
            return qo_geogcs_new(name, qo_datum_new(name, qo_spheroid_new(name, a, f)),
                                 qo_primem_new("Greenwich", 0.0), qo_angunit_new("Degree", 0.017453292519943295));
        };
        qo_geogtran* gt = qo_geogtran_new("NTF_To_RGF93", gcs("GCS_NTF", 6378249.2, 1 / 293.4660212936269),
                                          gcs("GCS_RGF_1993", 6378137.0, 1 / 298.257222101),
                                          qo_method_new("NTv2"), slots);
        ASSERT_NE(gt, nullptr);
        double xy[2] = {2.35, 48.85};
        ASSERT_EQ(qo_geog1_to_geog2(gt, 1, xy, nullptr), 1);
        // The expected result comes from the grid itself, without the transformation object, so a
        // difference points to the method's wiring and not to the interpolation.
        double check[2] = {2.35, 48.85};
        GridPtr g = load(kRealGrid, 0, 1, nullptr);
        ntv2_forward(g.get(), 1, check, 1.0);
        EXPECT_NEAR(xy[0], check[0], 1e-12);
        EXPECT_NEAR(xy[1], check[1], 1e-12);
        ASSERT_EQ(qo_geog2_to_geog1(gt, 1, xy, nullptr), 1);
        EXPECT_NEAR(xy[0], 2.35, 1e-11);
        EXPECT_NEAR(xy[1], 48.85, 1e-11);
        // Deleting the transformation is the sole cleanup in the loop, whereas the parameter made
        // below belongs to no transformation and is deleted by hand.
        qo_geogtran_del(gt);
    }
    char p1[QO_PATH_SIZE], p2[QO_PATH_SIZE];
    qo_parameter* slots[QO_PARM_COUNT] = {};
    slots[15] = qo_parameter_new("Dataset_ntf_r93", 0.0);
    EXPECT_EQ(rec->filefunc(slots, p1, p2), 1);
    // The path is relative to the data home and built from the dataset name without its Dataset_
    // prefix. It keeps the lower case of that name, not the upper case of the file on disk.
    EXPECT_STREQ(p1, "ntv2/ntf_r93.gsb");
    EXPECT_STREQ(p2, "");
    qo_parameter_del(slots[15]);
    qo_datahome_setdir(nullptr);
}

}  // namespace
