// Listing of NTv2 grids: the sub-grid table with parents, the total line of a multi-grid
// file, and the one-line summary form.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>
#include <cmath>
#include <cstring>

#include "crs/transformations/ntv2_grid.h"

namespace fs = std::filesystem;

namespace {

// Writes a 3 x 3 parent over 0 to 2 degrees and, on request, a 3 x 3 child with half the spacing
// over its north-east cell. The child has other shifts, so dumped values show which grid they came
// from.
std::string write_grid(const std::string& name, bool with_child)
{
    std::ostringstream o;
    o << "NUM_OREC 11\nNUM_SREC 11\nNUM_FILE " << (with_child ? 2 : 1)
      << "\nGS_TYPE SECONDS\nVERSION NTv2.0\nSYSTEM_F A\nSYSTEM_T B\nMAJOR_F 6378137.0\nMINOR_F 6356752.3\n"
         "MAJOR_T 6378137.0\nMINOR_T 6356752.3\n"
         "SUB_NAME TOP\nPARENT NONE\nCREATED x\nUPDATED x\nS_LAT 0\nN_LAT 7200\nE_LONG -7200\nW_LONG 0\n"
         "LAT_INC 3600\nLONG_INC 3600\nGS_COUNT 9\n";
    for (int i = 0; i < 9; ++i) o << "1 2 0 0\n";
    if (with_child) {
        o << "SUB_NAME KID\nPARENT TOP\nCREATED x\nUPDATED x\nS_LAT 3600\nN_LAT 7200\nE_LONG -7200\n"
             "W_LONG -3600\nLAT_INC 1800\nLONG_INC 1800\nGS_COUNT 9\n";
        // The digit after the point runs from 1 to 9, giving longitude accuracies of 0.1 to 0.9.
        // Each node can thus be told apart, which works for at most nine nodes.
        for (int i = 0; i < 9; ++i) o << "3 0.5 0.25 0." << i + 1 << "\n";
    }
    o << "END\n";
    // The process id keeps test programs running at the same time from overwriting each other's
    // files. The name comes last so that its extension still decides the file type.
    const fs::path p = fs::temp_directory_path() / ("ntv2_tools_" + std::to_string(::getpid()) + name);
    std::ofstream(p) << o.str();
    return p.string();
}

// Collects what a function prints to a FILE* by handing it a memory stream. The return value of
// print is dropped, so a caller that needs it must store it from inside the lambda.
template <typename F>
std::string capture(F print)
{
    char* text = nullptr;
    size_t size = 0;
    FILE* fp = open_memstream(&text, &size);
    print(fp);
    // The stream sets text and size when it is flushed or closed, so the close has to come before
    // the string is built. The buffer then belongs to the caller and is freed below.
    std::fclose(fp);
    std::string s(text, size);
    std::free(text);
    return s;
}

std::string list(const ntv2_grid* g, int flags, int header)
{
    return capture([&](FILE* fp) { ntv2_list(g, fp, flags, header); });
}

std::string dump(const ntv2_grid* g, int flags, int which)
{
    return capture([&](FILE* fp) { ntv2_dump(g, fp, flags, which); });
}

TEST(Ntv2Tools, ListingOfSubGridsAndSummary)
{
    const std::string nested = write_grid("nested.gsa", true), single = write_grid("single.gsa", false);
    // Loaded without node values, because the listing needs just the sub-grid headers.
    int err = -1;
    std::unique_ptr<ntv2_grid, void (*)(ntv2_grid*)> g(ntv2_load_file(nested.c_str(), 0, 0, nullptr, &err),
                                                      ntv2_delete);
    ASSERT_TRUE(g);
    // Longitudes are listed east-positive: the file's E_LONG of -7200 seconds appears as lon-max
    // 2.000. The parent column holds the parent's record number, or dashes for a top-level grid.
    EXPECT_EQ(list(g.get(), 0, 1),
              "filename\n"
              "  num sub-file par  lon-min  lat-min  lon-max  lat-max  d-lon  d-lat nrow ncol\n"
              "  --- -------- --- -------- -------- -------- -------- ------ ------ ---- ----\n" +
                  nested +
                  "\n"
                  "    0 TOP       --    0.000    0.000    2.000    2.000  1.000  1.000    3    3\n"
                  "    1 KID        0    1.000    1.000    2.000    2.000  0.500  0.500    3    3\n"
                  "  tot --------        0.000    0.000    2.000    2.000\n"
                  "\n");
    char line[256];
    // Built with the same field widths instead of a fixed string, since the length of the
    // temporary path varies. The four limits enclose all sub-grids.
    std::snprintf(line, sizeof line, "%-36s %3d %8.3f %8.3f %8.3f %8.3f\n", nested.c_str(), 2, 0.0, 0.0, 2.0, 2.0);
    EXPECT_EQ(list(g.get(), 0x4, 0), line);
    EXPECT_EQ(list(nullptr, 0, 1), "");

    std::unique_ptr<ntv2_grid, void (*)(ntv2_grid*)> one(ntv2_load_file(single.c_str(), 0, 0, nullptr, &err),
                                                        ntv2_delete);
    ASSERT_TRUE(one);
    // With a single sub-grid there is no total line, and header 0 drops the column titles.
    EXPECT_EQ(list(one.get(), 0, 0),
              single + "\n    0 TOP       --    0.000    0.000    2.000    2.000  1.000  1.000    3    3\n\n");
    fs::remove(nested);
    fs::remove(single);
}

TEST(Ntv2Tools, DumpSections)
{
    const std::string path = write_grid("dump.gsa", true);
    int err = -1;
    // Header images and nodes are both loaded here, because the dumps below print from both.
    std::unique_ptr<ntv2_grid, void (*)(ntv2_grid*)> g(ntv2_load_file(path.c_str(), 1, 1, nullptr, &err),
                                                      ntv2_delete);
    ASSERT_TRUE(g);
    // Both dumps below contain this block. The conversion is the factor from file units to
    // degrees: 1 / 3600 = 0.0002777777777777778 for seconds.
    const std::string overview = "num-recs         2\n"
                                 "num-parents      1\n"
                                 "parents        0 [ TOP      ]\n"
                                 "conversion  0.0002777777777777778  [ SECONDS  ]\n\n";
    // Flags 0x1 and 0x2 together print the header images and the loaded values. The brackets give
    // the header value in degrees with the file's sign, -7200 / 3600 = -2.0, while the loaded
    // values are east-positive, so E_LONG turns into lon max 2.0.
    EXPECT_EQ(dump(g.get(), 0x3, 1),
              "filename " + path +
                  "\n========  hdr ===================================\n"
                  "NUM_OREC 11\nNUM_SREC 11\nNUM_FILE 2\nGS_TYPE  SECONDS\nVERSION  NTv2.0\nSYSTEM_F A\nSYSTEM_T B\n"
                  "MAJOR_F  6378137.0\nMINOR_F  6356752.3\nMAJOR_T  6378137.0\nMINOR_T  6356752.3\n\n" +
                  overview +
                  "========    1 ===================================\n"
                  "SUB_NAME KID\nPARENT   TOP\nCREATED  x\nUPDATED  x\n"
                  "S_LAT    3600.0         [           1.0 ]\n"
                  "N_LAT    7200.0         [           2.0 ]\n"
                  "E_LONG   -7200.0        [          -2.0 ]\n"
                  "W_LONG   -3600.0        [          -1.0 ]\n"
                  "LAT_INC  1800.0         [           0.5 ]\n"
                  "LONG_INC 1800.0         [           0.5 ]\n"
                  "GS_COUNT 9\n\n"
                  "name        KID     \n"
                  "parent      TOP       [ 0 ]\n"
                  "num subs    0\nnum recs    9\nnum cols    3\nnum rows    3\n"
                  "lat min     1.0\nlat max     2.0\nlat inc     0.5\n"
                  "lon min     1.0\nlon max     2.0\nlon inc     0.5\n\n");
    // Without the header images the sections get their own headings; the parent lists its child.
    const std::string top = dump(g.get(), 0x2, 0);
    // Compared up to the first name line, so this checks the headings and the overview block and
    // leaves the rest of the parent's section to the next check.
    EXPECT_EQ(top.substr(0, top.find("\nname") + 1), "filename    " + path + "\n========  overview ==============\n" +
                                                   overview + "======== sub-file 0 ==============\n");
    EXPECT_NE(top.find("num subs    1\nsub files      1 [ KID      ]\n"), std::string::npos) << top;
    // A sub-grid number past the last prints the file's sections only.
    EXPECT_EQ(dump(g.get(), 0x2, 2), "filename    " + path + "\n========  overview ==============\n" + overview);
    // Adding 0x4 to 0x2 leaves no output for this grid, and a null grid prints nothing whatever
    // the flags.
    EXPECT_EQ(dump(g.get(), 0x6, -1), "");
    EXPECT_EQ(dump(nullptr, 0x13, -1), "");

    const std::string heading = "------  ------  --------------  --------------  --------------  --------------\n";
    const std::string nodes = dump(g.get(), 0x10, 1);
    // Nodes run from the south-east corner: column 0 is the east edge at 2.0 and the longitude
    // falls by 0.5 per column. Shifts are printed as the file has them, in seconds and positive
    // west, so 0.5 keeps its sign.
    EXPECT_EQ(nodes.substr(0, nodes.find("\n\n") + 2),
              "   row     col        latitude       longitude       lat-shift       lon-shift\n" + heading +
                  "     0       0      1.00000000      2.00000000      3.00000000      0.50000000\n"
                  "     0       1      1.00000000      1.50000000      3.00000000      0.50000000\n"
                  "     0       2      1.00000000      1.00000000      3.00000000      0.50000000\n\n");
    // The headings are repeated for each grid row: 2 heading lines, 3 nodes and 1 blank line make
    // 6 lines for each of the 3 rows.
    EXPECT_EQ(std::count(nodes.begin(), nodes.end(), '\n'), 3 * 6);
    // Adding 0x20 to 0x10 puts accuracies in the table and drops the node coordinates to make
    // room. The first node shows the 0.1 written by write_grid.
    const std::string acc = dump(g.get(), 0x30, 1);
    EXPECT_EQ(acc.substr(0, acc.find("     0       1")),
              "   row     col       lat-shift       lon-shift    lat-accuracy    lon-accuracy\n" + heading +
                  "     0       0      3.00000000      0.50000000      0.25000000      0.10000000\n");
    fs::remove(path);
}

// One increment serves both directions. A count other than 0 replaces the computed node count.
struct Sub {
    const char* name;
    const char* parent;
    double s, n, e, w, inc;  // seconds, longitudes positive west
    int count = 0;           // GS_COUNT; 0 for rows x columns
};

std::string write_subs(const std::string& name, const std::vector<Sub>& subs)
{
    std::ostringstream o;
    o << "NUM_OREC 11\nNUM_SREC 11\nNUM_FILE " << subs.size()
      << "\nGS_TYPE SECONDS\nVERSION NTv2.0\nSYSTEM_F A\nSYSTEM_T B\nMAJOR_F 6378137.0\nMINOR_F 6356752.3\n"
         "MAJOR_T 6378137.0\nMINOR_T 6356752.3\n";
    for (const Sub& u : subs) {
        // Rounding matters for limits that don't fit the increment: 7000 / 3600 = 1.94 becomes 2,
        // so the file gets 3 rows and the misfit is left for the validation to find.
        const int rows = static_cast<int>(std::lround((u.n - u.s) / u.inc)) + 1;
        const int cols = static_cast<int>(std::lround((u.w - u.e) / u.inc)) + 1;
        const int count = u.count ? u.count : rows * cols;
        o << "SUB_NAME " << u.name << "\nPARENT " << u.parent << "\nCREATED x\nUPDATED x\nS_LAT " << u.s
          << "\nN_LAT " << u.n << "\nE_LONG " << u.e << "\nW_LONG " << u.w << "\nLAT_INC " << u.inc
          << "\nLONG_INC " << u.inc << "\nGS_COUNT " << count << "\n";
        // Writes as many node lines as the header declares, so an overridden count still gives a
        // file that can be read to its end.
        for (int i = 0; i < count; ++i) o << "1 2 0 0\n";
    }
    o << "END\n";
    const fs::path p = fs::temp_directory_path() / ("ntv2_tools_" + std::to_string(::getpid()) + name);
    std::ofstream(p) << o.str();
    return p.string();
}

// Hands the result code back through a pointer, because capture returns the printed text and drops
// what the lambda returns.
std::string validate(ntv2_grid* g, int* code)
{
    return capture([&](FILE* fp) { *code = ntv2_validate(g, fp); });
}

using Grid = std::unique_ptr<ntv2_grid, void (*)(ntv2_grid*)>;

// Also reads binary files, as the loader goes by the extension. The error code is dropped, so
// callers have to check for a null grid.
Grid load_text(const std::string& path)
{
    int err = -1;
    return Grid(ntv2_load_file(path.c_str(), 1, 1, nullptr, &err), ntv2_delete);
}

// The grid of a text file as it loads from its binary form, with its header images.
Grid load_binary(const std::string& text)
{
    Grid g = load_text(text);
    if (!g) return g;
    // Swaps the last three characters, so the name must end in a three-letter extension: v.gsa
    // becomes v.gsb. The tests build the same path again to compare and remove it.
    const std::string bin = text.substr(0, text.size() - 3) + "gsb";
    // The deleter is a function pointer, so an empty Grid can't be default-constructed and needs
    // ntv2_delete passed explicitly.
    if (ntv2_write_file(g.get(), bin.c_str(), 3) != 0) return Grid(nullptr, ntv2_delete);
    return load_text(bin);
}

TEST(Ntv2Tools, ValidationFindings)
{
    // The square from 0 to 2 degrees north and east with 1-degree cells. Its grid lines at 0, 1
    // and 2 are what the children below are measured against.
    const Sub top{"TOP", "NONE", 0, 7200, -7200, 0, 3600};
    // In the touching case EAST begins at 2 degrees, the edge of TOP, and a shared edge is no
    // overlap. In the overlapping case it covers 1 to 3 degrees, so the cells from 1 to 2 belong
    // to both. The last child starts at 4800 / 3600 = 1.333 degrees, between parent lines, and the
    // report proposes the line at 1.0.
    struct Case {
        const char* label;
        std::vector<Sub> subs;
        int code;
        std::string report;  // after the path line; "" for a clean grid
    } const cases[] = {
        {"clean", {top, {"KID", "TOP", 3600, 7200, -7200, -3600, 1800}}, 0, ""},
        {"touching parents", {top, {"EAST", "NONE", 0, 7200, -14400, -7200, 3600}}, 0, ""},
        {"overlapping parents",
         {top, {"EAST", "NONE", 0, 7200, -10800, -3600, 3600}},
         311,
         "  record 0: record   1: parent overlap\n\n"},
        {"range",
         {{"TOP", "NONE", 0, 7000, -7200, 0, 3600, 9}},
         205,
         "  record   0: LAT range not a multiple of LAT_INC\n"
         "    LAT_MIN     = 0.0\n"
         "    LAT_MAX     = 1.944444444444444\n"
         "    range       = 1.944444444444444\n"
         "    LAT_INC     = 1.0\n"
         "    n           = 2\n"
         "    t           = 2.0\n"},
        {"off the parent's grid line",
         {top, {"KID", "TOP", 4800, 7200, -7200, -3600, 1200}},
         203,
         "  record   1: parent   0: subfile LAT_MIN not on parent grid line\n"
         "    par LAT_MIN = 0.0\n"
         "    par LAT_INC = 1.0\n"
         "    num cells   = 1\n"
         "    sub LAT_MIN = 1.333333333333333\n"
         "    should be   = 1.0\n\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string text = write_subs("v.gsa", c.subs), path = text.substr(0, text.size() - 3) + "gsb";
        Grid g = load_binary(text);
        ASSERT_TRUE(g);
        int code = -1;
        const std::string out = validate(g.get(), &code);
        EXPECT_EQ(code, c.code);
        // A grid without findings prints nothing, not even its path line.
        EXPECT_EQ(out, c.report.empty() ? "" : path + ":\n" + c.report);
        // Without a stream the checks and their codes are the same.
        EXPECT_EQ(ntv2_validate(g.get(), nullptr), c.code);
        fs::remove(path);
        fs::remove(text);
    }
}

TEST(Ntv2Tools, ValidationRepairsAReportedKeyword)
{
    const std::string text = write_subs("k.gsa", {{"TOP", "NONE", 0, 7200, -7200, 0, 3600}});
    Grid g = load_text(text);
    ASSERT_TRUE(g);
    const std::string bin = text.substr(0, text.size() - 3) + "gsb";
    ASSERT_EQ(ntv2_write_file(g.get(), bin.c_str(), 3), 0);
    {
        // Opening for both input and output keeps the existing contents; output alone would empty
        // the file.
        std::fstream f(bin, std::ios::in | std::ios::out | std::ios::binary);
        // Header records are 16 bytes, the first 8 of them the keyword. Offset 32 is the third
        // record, NUM_FILE, and writing 8 bytes leaves its value untouched.
        f.seekp(16 * 2);
        f.write("num_file", 8);
    }
    // The lower-case keyword must not stop the load, since the validation works on a loaded grid.
    Grid b = load_text(bin);
    ASSERT_TRUE(b);
    int code = -1;
    EXPECT_EQ(validate(b.get(), &code), bin + ":\n  overview record: \"num_file\" should be \"NUM_FILE\"\n\n");
    EXPECT_EQ(code, 101);
    // The correction is made in the header image held in memory, at the same offset of 32. That is
    // why the second validation finds nothing and returns 0.
    EXPECT_EQ(std::memcmp(b->ov_header + 32, "NUM_FILE", 8), 0);
    EXPECT_EQ(validate(b.get(), &code), "");
    EXPECT_EQ(code, 0);
    fs::remove(text);
    fs::remove(bin);
}

}  // namespace
