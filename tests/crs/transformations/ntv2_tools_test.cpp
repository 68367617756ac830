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

#include "crs/transformations/ntv2_grid.h"

namespace fs = std::filesystem;

namespace {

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
        for (int i = 0; i < 9; ++i) o << "3 0.5 0.25 0." << i + 1 << "\n";
    }
    o << "END\n";
    const fs::path p = fs::temp_directory_path() / ("ntv2_tools_" + std::to_string(::getpid()) + name);
    std::ofstream(p) << o.str();
    return p.string();
}

template <typename F>
std::string capture(F print)
{
    char* text = nullptr;
    size_t size = 0;
    FILE* fp = open_memstream(&text, &size);
    print(fp);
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
    int err = -1;
    std::unique_ptr<ntv2_grid, void (*)(ntv2_grid*)> g(ntv2_load_file(nested.c_str(), 0, 0, nullptr, &err),
                                                      ntv2_delete);
    ASSERT_TRUE(g);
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
    std::snprintf(line, sizeof line, "%-36s %3d %8.3f %8.3f %8.3f %8.3f\n", nested.c_str(), 2, 0.0, 0.0, 2.0, 2.0);
    EXPECT_EQ(list(g.get(), 0x4, 0), line);
    EXPECT_EQ(list(nullptr, 0, 1), "");

    std::unique_ptr<ntv2_grid, void (*)(ntv2_grid*)> one(ntv2_load_file(single.c_str(), 0, 0, nullptr, &err),
                                                        ntv2_delete);
    ASSERT_TRUE(one);
    EXPECT_EQ(list(one.get(), 0, 0),
              single + "\n    0 TOP       --    0.000    0.000    2.000    2.000  1.000  1.000    3    3\n\n");
    fs::remove(nested);
    fs::remove(single);
}

TEST(Ntv2Tools, DumpSections)
{
    const std::string path = write_grid("dump.gsa", true);
    int err = -1;
    std::unique_ptr<ntv2_grid, void (*)(ntv2_grid*)> g(ntv2_load_file(path.c_str(), 1, 1, nullptr, &err),
                                                      ntv2_delete);
    ASSERT_TRUE(g);
    const std::string overview = "num-recs         2\n"
                                 "num-parents      1\n"
                                 "parents        0 [ TOP      ]\n"
                                 "conversion  0.0002777777777777778  [ SECONDS  ]\n\n";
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
    EXPECT_EQ(top.substr(0, top.find("\nname") + 1), "filename    " + path + "\n========  overview ==============\n" +
                                                   overview + "======== sub-file 0 ==============\n");
    EXPECT_NE(top.find("num subs    1\nsub files      1 [ KID      ]\n"), std::string::npos) << top;
    // A sub-grid number past the last prints the file's sections only.
    EXPECT_EQ(dump(g.get(), 0x2, 2), "filename    " + path + "\n========  overview ==============\n" + overview);
    EXPECT_EQ(dump(g.get(), 0x6, -1), "");
    EXPECT_EQ(dump(nullptr, 0x13, -1), "");

    const std::string heading = "------  ------  --------------  --------------  --------------  --------------\n";
    const std::string nodes = dump(g.get(), 0x10, 1);
    EXPECT_EQ(nodes.substr(0, nodes.find("\n\n") + 2),
              "   row     col        latitude       longitude       lat-shift       lon-shift\n" + heading +
                  "     0       0      1.00000000      2.00000000      3.00000000      0.50000000\n"
                  "     0       1      1.00000000      1.50000000      3.00000000      0.50000000\n"
                  "     0       2      1.00000000      1.00000000      3.00000000      0.50000000\n\n");
    EXPECT_EQ(std::count(nodes.begin(), nodes.end(), '\n'), 3 * 6);
    const std::string acc = dump(g.get(), 0x30, 1);
    EXPECT_EQ(acc.substr(0, acc.find("     0       1")),
              "   row     col       lat-shift       lon-shift    lat-accuracy    lon-accuracy\n" + heading +
                  "     0       0      3.00000000      0.50000000      0.25000000      0.10000000\n");
    fs::remove(path);
}

}  // namespace
