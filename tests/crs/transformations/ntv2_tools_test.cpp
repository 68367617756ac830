// Listing of NTv2 grids: the sub-grid table with parents, the total line of a multi-grid
// file, and the one-line summary form.
#include <gtest/gtest.h>
#include <unistd.h>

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
        for (int i = 0; i < 9; ++i) o << "3 0 0 0\n";
    }
    o << "END\n";
    const fs::path p = fs::temp_directory_path() / ("ntv2_tools_" + std::to_string(::getpid()) + name);
    std::ofstream(p) << o.str();
    return p.string();
}

std::string list(const ntv2_grid* g, int flags, int header)
{
    char* text = nullptr;
    size_t size = 0;
    FILE* fp = open_memstream(&text, &size);
    ntv2_list(g, fp, flags, header);
    std::fclose(fp);
    std::string s(text, size);
    std::free(text);
    return s;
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

}  // namespace
