// GEOCON grids: small synthetic grids written in both forms, byte orders and row/column
// directions and read back; the reader's failures; sub-grids cut by an extent; the four
// interpolation schemes against polynomial surfaces and hand-computed values; the zero ring at
// the edge; forward and inverse with heights; and the method through the data home.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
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
#include "crs/core/qo_memory.h"
#include "crs/core/qo_method.h"
#include "crs/core/qo_object.h"
#include "crs/core/qo_parameter.h"
#include "crs/core/qo_path.h"
#include "crs/core/qo_spheroid.h"
#include "crs/core/scratch_dir.h"
#include "crs/transformations/geocon_grid.h"

namespace fs = std::filesystem;

namespace {

// make_grid() builds a small grid in memory from surface(), geocon_write() stores it in a scratch
// directory and load() reads it back, so expected shifts can be computed from the formula instead
// of stored. Nodes are compared through gc_get_shift(), which works alike for grids held in memory
// and grids read on demand. The later tests interpolate in such grids, convert points in place,
// and finally reach a grid by its dataset name. That last test changes the process-wide data home
// and resets it at the end.
struct GridDeleter {
    void operator()(geocon_grid* g) const { geocon_delete(g); }
};
using GridPtr = std::unique_ptr<geocon_grid, GridDeleter>;

// Both statics are created on the first call and shared by the tests, so file names must differ
// between tests unless overwriting is intended. The scratch object has to come first because the
// second initialiser reads its path.
fs::path temp_dir()
{
    static const ScratchDir scratch("geocon_test_");
    static const fs::path dir = [] {
        fs::path d = scratch.path();
        fs::create_directories(d);
        return d;
    }();
    return dir;
}

std::string tmp(const std::string& name) { return (temp_dir() / name).string(); }

// Node values: a polynomial of degree two in each of row i and column j (node units), so that
// the quadratic and cubic schemes reproduce it exactly inside the grid.
double surface(int k, double i, double j)
{
    // k selects latitude (0), longitude (1) or height (2) shift, scaled by 1, 2 and 3 so that
    // swapped components show up. Coefficients are multiples of 1/8, so node values are exact as
    // floats: surface(1, 5, 6) = 2 * 54.25 = 108.5.
    const double a = 1.0 + k;
    return a * (1.0 + 2.0 * i + 3.0 * j + 0.5 * i * i + 0.25 * j * j + 0.125 * i * j);
}

// 6 rows from 10 N by 0.5 degrees, 7 columns from 20 E by 0.25 degrees.
GridPtr make_grid(int lat_dir = 0, int lon_dir = 0)
{
    GridPtr g(geocon_create());
    // Shape, extent and scales are held both in the header and in the grid's own fields, so the
    // assignments below set the two together.
    geocon_hdr& h = g->header;
    std::strcpy(h.info, "synthetic grid");
    std::strcpy(h.source, "tests");
    std::strcpy(h.date, "2026-12-14");
    std::strcpy(h.from_gcs, "GCS_A");
    std::strcpy(h.to_gcs, "GCS_B");
    std::strcpy(h.from_vcs, "VCS_A");
    std::strcpy(h.to_vcs, "VCS_B");
    h.from_semi_major = h.to_semi_major = 6378137.0;
    h.from_flattening = h.to_flattening = 298.257222101;
    // A nonzero marker that shows whether a binary file carries this field through.
    h.reserved = 7;
    // 0 means south to north or west to east, 1 the reverse. The directions describe the file
    // only: the nodes below are stored from the south-west corner whatever they are.
    g->lat_dir = h.lat_dir = lat_dir;
    g->lon_dir = h.lon_dir = lon_dir;
    g->nrows = h.nrows = 6;
    g->ncols = h.ncols = 7;
    g->lat_south = h.lat_south = 10.0;
    // The far edges follow from the counts: 10 + 5 * 0.5 = 12.5 and 20 + 6 * 0.25 = 21.5. Change
    // them together with the number of rows or columns.
    g->lat_north = h.lat_north = 12.5;
    g->lon_west = h.lon_west = 20.0;
    g->lon_east = h.lon_east = 21.5;
    g->lat_delta = h.lat_delta = 0.5;
    g->lon_delta = h.lon_delta = 0.25;
    g->horz_scale = h.horz_scale = 3600.0;
    g->vert_scale = h.vert_scale = 100.0;
    // 42 is 6 rows times 7 columns and must match the loops below.
    g->nodes = static_cast<geocon_point*>(qo_allocate_rtn(sizeof(geocon_point) * 42, 0, 0));
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 7; ++j) {
            geocon_point& p = g->nodes[i * 7 + j];
            p.lat_shift = static_cast<float>(surface(0, i, j));
            p.lon_shift = static_cast<float>(surface(1, i, j));
            p.hgt_shift = static_cast<float>(surface(2, i, j));
        }
    // The margins lie one cell outside the edge nodes, for example 10 - 0.5 = 9.5. Shifts fade to
    // zero across that ring.
    g->margin_south = 9.5;
    g->margin_north = 13.0;
    g->margin_west = 19.75;
    g->margin_east = 21.75;
    return g;
}

// With whole set to 0 a binary grid keeps its nodes in the file and leaves the nodes pointer null.
// On failure the result is null and err holds the code. The extent comes last here but second in
// geocon_load().
GridPtr load(const std::string& path, int whole = 1, int* err = nullptr, const double* extent = nullptr)
{
    return GridPtr(geocon_load(path.c_str(), extent, whole, err));
}

// The assertions on the counts leave this function on a mismatch, before the loop could ask for
// nodes that one of the grids does not have.
void expect_same_nodes(const geocon_grid* a, const geocon_grid* b)
{
    ASSERT_EQ(a->nrows, b->nrows);
    ASSERT_EQ(a->ncols, b->ncols);
    for (int i = 0; i < a->nrows; ++i)
        for (int j = 0; j < a->ncols; ++j) {
            geocon_point p, q;
            gc_get_shift(a, &p, i, j);
            gc_get_shift(b, &q, i, j);
            EXPECT_EQ(p.lat_shift, q.lat_shift) << i << "," << j;
            EXPECT_EQ(p.lon_shift, q.lon_shift) << i << "," << j;
            EXPECT_EQ(p.hgt_shift, q.hgt_shift) << i << "," << j;
        }
}

// Bytes past the end of a shorter file stay zero, so the result has length n in either case.
std::string first_bytes(const std::string& path, size_t n)
{
    std::ifstream f(path, std::ios::binary);
    std::string s(n, '\0');
    f.read(s.data(), static_cast<std::streamsize>(n));
    return s;
}

TEST(GeoconGrid, WrittenGridsLoadBackInEveryFormOrderAndDirection)
{
    struct Case {
        const char* name;
        // 1 writes big-endian, 2 little-endian and 3 the host's order; 0 keeps the order of the
        // grid's source and is used here for the text form.
        int byte_order;
        int lat_dir, lon_dir;
        const char* magic;  // first four bytes of a binary file, "" for text
    };
    // On a big-endian host the first byte of the 16-bit value 1 is 0.
    const bool big = [] {
        const uint16_t one = 1;
        unsigned char b;
        std::memcpy(&b, &one, 1);
        return b == 0;
    }();
    // The magic shows the byte order: GCON in a big-endian file reads NOCG in a little-endian one.
    // The capital suffix in host.GCB checks that the file type ignores case.
    const Case cases[] = {
        {"le.gcb", 2, 0, 0, "NOCG"},  {"be.gcb", 1, 0, 0, "GCON"},     {"ns_ew.gcb", 2, 1, 1, "NOCG"},
        {"host.GCB", 3, 1, 0, big ? "GCON" : "NOCG"}, {"grid.gca", 0, 0, 0, ""}, {"ns_ew.gca", 0, 1, 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GridPtr g = make_grid(c.lat_dir, c.lon_dir);
        // Starts at -1 so that the 0 expected below proves the writer sets the code on success
        // too.
        int err = -1;
        ASSERT_EQ(geocon_write(g.get(), tmp(c.name).c_str(), c.byte_order, &err), 0);
        EXPECT_EQ(err, 0);
        if (*c.magic) {
            EXPECT_EQ(first_bytes(tmp(c.name), 4), c.magic);
            // A 632-byte header and 42 nodes of three 4-byte floats make 1136 bytes.
            EXPECT_EQ(fs::file_size(tmp(c.name)), 632u + 42u * 12u);
        }
        for (int whole : {1, 0}) {
            GridPtr r = load(tmp(c.name), whole, &err);
            ASSERT_NE(r, nullptr) << geocon_errmsg(err, nullptr);
            // Set only when the file's order is the opposite of the host's: on a little-endian
            // host that is the GCON file. Text files have no byte order and expect 0.
            EXPECT_EQ(r->swapped, *c.magic && std::string(c.magic) == (big ? "NOCG" : "GCON") ? 1 : 0);
            EXPECT_EQ(r->lat_dir, c.lat_dir);
            EXPECT_EQ(r->lon_dir, c.lon_dir);
            EXPECT_EQ(r->lat_south, 10.0);
            EXPECT_EQ(r->lat_north, 12.5);
            EXPECT_EQ(r->lon_west, 20.0);
            EXPECT_EQ(r->lon_east, 21.5);
            EXPECT_EQ(r->header.horz_scale, 3600.0);
            EXPECT_EQ(r->header.vert_scale, 100.0);
            EXPECT_EQ(r->header.to_flattening, 298.257222101);
            EXPECT_STREQ(r->header.info, "synthetic grid");
            EXPECT_STREQ(r->header.to_vcs, "VCS_B");
            EXPECT_EQ(r->margin_south, 9.5);
            EXPECT_EQ(r->margin_east, 21.75);
            // The text form has no key for this field, so its value survives only in binary files.
            if (*c.magic) {
                EXPECT_EQ(r->header.reserved, 7);
            }
            expect_same_nodes(g.get(), r.get());
        }
    }
    // A file written north row first and east column first starts with the north-east node.
    std::ifstream f(tmp("ns_ew.gcb"), std::ios::binary);
    f.seekg(632);
    float first[3];
    f.read(reinterpret_cast<char*>(first), 12);
    EXPECT_EQ(first[0], static_cast<float>(surface(0, 5, 6)));
    // The byte order of the source file is kept by the default code.
    GridPtr be = load(tmp("be.gcb"));
    ASSERT_EQ(geocon_write(be.get(), tmp("be_again.gcb").c_str(), 0, nullptr), 0);
    EXPECT_EQ(first_bytes(tmp("be_again.gcb"), 4), "GCON");
}

// The temporary stream is closed at the end of the statement, so the file is complete before a
// test opens it.
void write_text(const std::string& name, const std::string& text) { std::ofstream(tmp(name)) << text; }

// Covers single-quoted, double-quoted and bare values and a trailing comment. Columns run east to
// west, so the first node of each row is the eastern one, and the row count is a parameter so that
// a test can make it 0.
std::string text_header(const std::string& nrows = "2")
{
    return "info 'quoted info'  # comment\n"
           "source \"src\"\ndate d\nlat_dir s-n\nlon_dir e-w\nnrows " +
           nrows +
           "\nncols 2\nlat_south 0\nlat_north 1\nlon_west 170\nlon_east -170\n"
           "lat_delta 1\nlon_delta 20\nhorz_scale 1\nvert_scale 1\nfrom_gcs a\nfrom_vcs b\n"
           "from_semi_major 1\nfrom_flattening 2\nto_gcs c\nto_vcs d\nto_semi_major 3\nto_flattening 4\n";
}

TEST(GeoconGrid, ReaderFailuresAndTextForm)
{
    // The blank line and the comment line between the nodes must be skipped. The last two nodes
    // form the northern row, with 7 8 9 in the east and 10.5 11 12 in the west.
    write_text("ok.gca", text_header() + "1 2 3\n4 5 6\n\n  # a comment line\n7 8 9\n10.5 11 12\n");
    int err = -1;
    GridPtr g = load(tmp("ok.gca"), 0, &err);
    ASSERT_NE(g, nullptr);
    EXPECT_STREQ(g->header.info, "quoted info");
    EXPECT_EQ(g->lon_dir, 1);
    EXPECT_EQ(g->lat_dir, 0);
    EXPECT_EQ(g->lon_west, 170.0);
    // -170 + 360 = 190, which keeps east greater than west.
    EXPECT_EQ(g->lon_east, 190.0);  // across the antimeridian
    // A text grid asked for on demand is still read: its nodes are all there.
    ASSERT_NE(g->nodes, nullptr);
    geocon_point p;
    gc_get_shift(g.get(), &p, 1, 0);  // second file row, east-to-west: west node is the row's second
    EXPECT_EQ(p.lat_shift, 10.5f);
    // -1 and 2 are the first indices outside this 2 by 2 grid. They give zero shifts, which is
    // what the interpolation uses as its outer ring.
    for (int rc : {-1, 2}) {
        gc_get_shift(g.get(), &p, rc, 0);
        EXPECT_EQ(p.lat_shift, 0.0f);
        gc_get_shift(g.get(), &p, 0, rc);
        EXPECT_EQ(p.hgt_shift, 0.0f);
    }

    std::string wrap = text_header();
    // The lengths 12 and 13 are those of the text being replaced. The span could be written as 175
    // to 200 or as -185 to -160, and the second is expected here, whereas 170 to 190 above stays
    // positive.
    wrap.replace(wrap.find("lon_west 170"), 12, "lon_west 175");
    wrap.replace(wrap.find("lon_east -170"), 13, "lon_east -160");
    write_text("wrap.gca", wrap + "0 0 0\n0 0 0\n0 0 0\n0 0 0\n");
    g = load(tmp("wrap.gca"));
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->lon_west, -185.0);
    EXPECT_EQ(g->lon_east, -160.0);

    std::string novalue = text_header();
    // Leaves the key without a value, which counts as a wrong number of tokens (code 10).
    novalue.replace(novalue.find("date d"), 6, "date");
    write_text("novalue.gca", novalue);
    // Two of the four nodes are present, so the data end early (code 9); the next file has a node
    // line with only two numbers (code 10).
    write_text("short.gca", text_header() + "1 2 3\n4 5 6\n");
    write_text("tokens.gca", text_header() + "1 2 3\n4 5\n1 2 3\n1 2 3\n");
    write_text("zero.gca", text_header("0"));
    {
        // 700 bytes exceed the 632-byte header, so this file fails on its magic and not on its
        // length. The tiny file is the opposite: right magic, incomplete header. The enclosing
        // block closes the stream before the loads.
        std::ofstream f(tmp("magic.gcb"), std::ios::binary);
        f << std::string(700, 'x');
        std::ofstream(tmp("tiny.gcb"), std::ios::binary) << "GCON";
    }
    // grid.txt does not exist either, yet code 8 is expected and not 5, so the suffix is judged
    // before the file is opened.
    struct Case {
        const char* path;
        int code;
    } const cases[] = {
        {"novalue.gca", 10}, {"short.gca", 9}, {"tokens.gca", 10}, {"magic.gcb", 6}, {"tiny.gcb", 2},
        {"missing.gcb", 5},  {"grid.txt", 8},  {"zero.gca", 6},
    };
    for (const Case& c : cases) {
        err = -1;
        EXPECT_EQ(load(tmp(c.path), 1, &err), nullptr) << c.path;
        EXPECT_EQ(err, c.code) << c.path;
    }
    EXPECT_EQ(geocon_load(nullptr, nullptr, 1, &err), nullptr);
    EXPECT_EQ(err, 3);
    EXPECT_EQ(geocon_write(nullptr, tmp("x.gcb").c_str(), 3, &err), -1);
    EXPECT_EQ(err, 3);
    GridPtr m = make_grid();
    EXPECT_EQ(geocon_write(m.get(), tmp("x.bin").c_str(), 3, &err), -1);
    EXPECT_EQ(err, 8);
    // The suffix is valid here, so the failure comes from opening the file in a directory that
    // does not exist.
    EXPECT_EQ(geocon_write(m.get(), tmp("no/such/dir/x.gcb").c_str(), 3, &err), -1);
    EXPECT_EQ(err, 7);

    EXPECT_EQ(geocon_filetype("a/b.GCB"), 1);
    EXPECT_EQ(geocon_filetype("a.gca"), 2);
    // Without a dot the name has no suffix, so it is not taken for a binary grid.
    EXPECT_EQ(geocon_filetype("gcb"), 0);
    EXPECT_EQ(geocon_filetype(""), 0);
    char buf[32];
    // An unknown code is written as digits when the caller supplies a buffer; without one there is
    // nowhere to put them and a question mark is returned.
    EXPECT_STREQ(geocon_errmsg(42, nullptr), "?");
    EXPECT_STREQ(geocon_errmsg(42, buf), "42");
    EXPECT_STREQ(geocon_errmsg(10, buf), "Invalid token count");
    EXPECT_STREQ(geocon_errmsg(4, nullptr), "Invalid extent");
}

TEST(GeoconGrid, ExtentKeepsTheCoveringCells)
{
    // Both directions are reversed, so the reader has to turn kept rows and columns into positions
    // counted from the far end of the file.
    GridPtr g = make_grid(1, 1);
    ASSERT_EQ(geocon_write(g.get(), tmp("ext.gcb").c_str(), 1, nullptr), 0);
    // The extent is widened to whole cells. In the second case latitude 10.6 to 11.9 is row 1.2 to
    // 3.8, which keeps rows 1 to 4, and longitude 20.3 to 21.1 is column 1.2 to 4.4, which keeps
    // columns 1 to 5.
    struct Case {
        double ext[4];  // south, west, north, east
        int nrows, ncols;
        double south, west;
        int row0, col0;  // first kept node in the full grid
    } const cases[] = {
        {{11.1, 20.6, 11.2, 20.7}, 2, 2, 11.0, 20.5, 2, 2},   // inside one cell
        {{10.6, 20.3, 11.9, 21.1}, 4, 5, 10.5, 20.25, 1, 1},  // several cells
        {{0, 0, 50, 50}, 6, 7, 10.0, 20.0, 0, 0},             // larger than the grid
        {{11, 20.5, 11, 21}, 6, 7, 10.0, 20.0, 0, 0},         // zero height: whole grid
    };
    for (const Case& c : cases) {
        int err = -1;
        GridPtr s = load(tmp("ext.gcb"), 1, &err, c.ext);
        ASSERT_NE(s, nullptr) << err;
        EXPECT_EQ(s->nrows, c.nrows);
        EXPECT_EQ(s->ncols, c.ncols);
        EXPECT_EQ(s->lat_south, c.south);
        EXPECT_EQ(s->lon_west, c.west);
        EXPECT_EQ(s->lat_north, c.south + (c.nrows - 1) * 0.5);
        // The margin moves with the cut, so it lies one cell outside the sub-grid and not outside
        // the full grid.
        EXPECT_EQ(s->margin_west, c.west - 0.25);
        for (int i = 0; i < s->nrows; ++i)
            for (int j = 0; j < s->ncols; ++j) {
                geocon_point p;
                gc_get_shift(s.get(), &p, i, j);
                EXPECT_EQ(p.lon_shift, static_cast<float>(surface(1, i + c.row0, j + c.col0)));
            }
        // The sub-grid written out is a grid of its own.
        ASSERT_EQ(geocon_write(s.get(), tmp("sub.gca").c_str(), 0, nullptr), 0);
        GridPtr back = load(tmp("sub.gca"));
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->lat_south, s->lat_south);
        EXPECT_EQ(back->lon_east, s->lon_east);
        expect_same_nodes(s.get(), back.get());
    }
    // In turn: south above north, an extent that only touches the north edge, one that only
    // touches the east edge, and west beyond east. All are refused with code 4.
    const double bad[][4] = {{12, 20.5, 11, 21}, {12.5, 20.5, 13, 21}, {11, 21.5, 12, 22}, {11, 21, 12, 20.5}};
    for (const auto& e : bad) {
        int err = -1;
        EXPECT_EQ(load(tmp("ext.gcb"), 1, &err, e), nullptr);
        EXPECT_EQ(err, 4);
    }
}

TEST(GeoconShifts, SchemesAgainstPolynomialsAndHandValues)
{
    GridPtr g = make_grid();
    // Point in cell row 2, column 3, well inside: quadratic and cubic schemes reproduce the surface.
    const double lat = 11.2, lon = 20.8;
    // The position in node units: row 1.2 / 0.5 = 2.4 and column 0.8 / 0.25 = 3.2.
    const double i = (lat - 10.0) / 0.5, j = (lon - 20.0) / 0.25;
    for (int scheme : {0, 2, 3}) {
        double d[3];
        gc_calculate_shifts(g.get(), scheme, &d[0], &d[1], &d[2], lat, lon);
        // Horizontal shifts are divided by horz_scale (3600) and heights by vert_scale (100), so
        // the node values must be scaled the same way before comparing.
        EXPECT_NEAR(d[0], surface(0, i, j) / 3600.0, 1e-13) << scheme;
        EXPECT_NEAR(d[1], surface(1, i, j) / 3600.0, 1e-13) << scheme;
        EXPECT_NEAR(d[2], surface(2, i, j) / 100.0, 1e-12) << scheme;
    }
    // Bilinear and smooth from the four corner nodes by hand.
    const double fx = j - 3, fy = i - 2;
    const double p00 = surface(0, 2, 3), p01 = surface(0, 2, 4), p10 = surface(0, 3, 3), p11 = surface(0, 3, 4);
    // s(t) + s(1 - t) = 1, so the smooth weights also add up to one: s(0.2) = 0.104 and s(0.8) =
    // 0.896.
    auto s = [](double t) { return t * t * (3 - 2 * t); };
    const double bilinear = p00 * (1 - fx) * (1 - fy) + p01 * fx * (1 - fy) + p10 * (1 - fx) * fy + p11 * fx * fy;
    const double smooth =
        p00 * s(1 - fx) * s(1 - fy) + p01 * s(fx) * s(1 - fy) + p10 * s(1 - fx) * s(fy) + p11 * s(fx) * s(fy);
    double d[3];
    gc_calculate_shifts(g.get(), 1, &d[0], &d[1], &d[2], lat, lon);
    EXPECT_NEAR(d[0] * 3600.0, bilinear, 1e-11);
    gc_calculate_shifts(g.get(), 4, &d[0], &d[1], &d[2], lat, lon);
    EXPECT_NEAR(d[0] * 3600.0, smooth, 1e-11);
    // Below the first row the bilinear shift runs from row 0 toward zero at the margin.
    gc_calculate_shifts(g.get(), 1, &d[0], &d[1], &d[2], 9.875, 20.0);
    // 9.875 is row -0.25, a quarter of the way to the zero row, so three quarters of the value of
    // row 0 remain.
    EXPECT_NEAR(d[0] * 3600.0, 0.75 * surface(0, 0, 0), 1e-11);
    // North of the last row: the zero row at index nrows.
    gc_calculate_shifts(g.get(), 1, &d[0], &d[1], &d[2], 12.75, 21.5);
    // 12.75 is row 5.5, halfway between the last row and zeros, and 21.5 is exactly the last
    // column: 0.5 * 108.5 = 54.25.
    EXPECT_NEAR(d[1] * 3600.0, 0.5 * surface(1, 5, 6), 1e-11);

    // Differences are brought back into -180 to 180 by a full turn, and both ends of that range
    // are left as they are.
    EXPECT_EQ(gc_delta(190.0), -170.0);
    EXPECT_EQ(gc_delta(-190.0), 170.0);
    EXPECT_EQ(gc_delta(180.0), 180.0);
    EXPECT_EQ(gc_delta(-180.0), -180.0);
}

TEST(GeoconConvert, ForwardInverseMarginsAndHeights)
{
    GridPtr mem = make_grid();
    ASSERT_EQ(geocon_write(mem.get(), tmp("conv.gcb").c_str(), 1, nullptr), 0);
    GridPtr disk = load(tmp("conv.gcb"), 0);
    ASSERT_NE(disk, nullptr);
    // Confirms that the second pass of the loop really fetches its nodes from the file.
    ASSERT_EQ(disk->nodes, nullptr);
    for (const geocon_grid* g : {static_cast<const geocon_grid*>(mem.get()), static_cast<const geocon_grid*>(disk.get())}) {
        // lon, lat: inside, just inside the south margin, on the margin, within tolerance of it, outside.
        double xy[] = {20.8, 11.2, 20.1, 9.6, 20.1, 9.5, 20.1, 9.5 + 1e-15, 25.0, 11.0};
        double h[] = {10.0, 20.0, 30.0, 40.0, 50.0};
        // Keeps the inputs, since the conversion overwrites xy.
        const double xy0[10] = {20.8, 11.2, 20.1, 9.6, 20.1, 9.5, 20.1, 9.5 + 1e-15, 25.0, 11.0};
        // Only the first two points count. A point on the margin, or nearer to it than the
        // tolerance, is treated as outside.
        ASSERT_EQ(geocon_forward(g, 0, 5, xy, h, 1.0, 1.0), 2);
        double d[3];
        gc_calculate_shifts(g, 0, &d[0], &d[1], &d[2], 11.2, 20.8);
        // The shifts are already in degrees after scaling and both unit factors are 1, so the sum
        // must match exactly.
        EXPECT_EQ(xy[0], 20.8 + d[1]);
        EXPECT_EQ(xy[1], 11.2 + d[0]);
        EXPECT_EQ(h[0], 10.0 + d[2]);
        for (int k = 4; k < 10; ++k) EXPECT_EQ(xy[k], xy0[k]) << k;
        EXPECT_EQ(h[2], 30.0);
        // Direction 0 selects the inverse. It again converts two points, as the other three were
        // left where they were.
        ASSERT_EQ(geocon_transform(g, 0, 5, xy, h, 0, 1.0, 1.0), 2);
        EXPECT_NEAR(xy[0], 20.8, 1e-13);
        EXPECT_NEAR(xy[1], 11.2, 1e-13);
        EXPECT_NEAR(h[0], 10.0, 1e-12);
        EXPECT_NEAR(xy[2], 20.1, 1e-13);
        EXPECT_NEAR(xy[3], 9.6, 1e-13);
    }
    // Without heights: positions only; the angular factor converts radians.
    double xy[] = {20.8 / 57.29577951308232, 11.2 / 57.29577951308232};
    // The factor is degrees per radian: the points are in radians while the grid works in degrees.
    ASSERT_EQ(geocon_forward(mem.get(), 0, 1, xy, nullptr, 57.29577951308232, 1.0), 1);
    ASSERT_EQ(geocon_inverse(mem.get(), 0, 1, xy, nullptr, 57.29577951308232, 1.0), 1);
    EXPECT_NEAR(xy[0] * 57.29577951308232, 20.8, 1e-12);
    EXPECT_EQ(geocon_forward(nullptr, 0, 1, xy, nullptr, 1.0, 1.0), 0);
}

TEST(GeoconConvert, GridAcrossTheAntimeridian)
{
    GridPtr g = make_grid();
    // The grid spans 179 .. 180.5 degrees east (a file stores it as 179 .. -179.5).
    g->lon_west = 179.0;
    // The header still holds the old longitudes, so the conversion has to work from the grid's own
    // fields. The margins are moved as well, because they decide which points are inside.
    g->lon_east = 180.5;
    g->margin_west = 178.75;
    g->margin_east = 180.75;
    // -179.8 + 360 = 180.2, which lies in the grid at column 1.2 / 0.25 = 4.8.
    double xy[] = {-179.8, 11.2};
    ASSERT_EQ(geocon_forward(g.get(), 0, 1, xy, nullptr, 1.0, 1.0), 1);
    double d[3];
    gc_calculate_shifts(g.get(), 0, &d[0], &d[1], &d[2], 11.2, 180.2);
    // The point is shifted in the grid's range and then brought back by a full turn, so the caller
    // gets a longitude in the usual range.
    EXPECT_NEAR(xy[0], 180.2 + d[1] - 360.0, 1e-12);
    EXPECT_GE(xy[0], -180.0);
    ASSERT_EQ(geocon_inverse(g.get(), 0, 1, xy, nullptr, 1.0, 1.0), 1);
    EXPECT_NEAR(xy[0], -179.8, 1e-12);
    EXPECT_NEAR(xy[1], 11.2, 1e-12);
}

TEST(GeoconMethod, TransformationLoadsItsGridFromTheDataHome)
{
    const fs::path home = temp_dir() / "home";
    fs::create_directories(home / "geocon");
    GridPtr g = make_grid();
    ASSERT_EQ(geocon_write(g.get(), (home / "geocon" / "Shift_Grid.gcb").c_str(), 2, nullptr), 0);
    qo_datahome_setdir(home.c_str());
    const qo_mth_vector* rec = qo_methlist_from_name("GEOCON");
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec->code, 109614);
    EXPECT_EQ(rec->height_aware, 1);
    // The prefix Dataset_ is dropped to find Shift_Grid.gcb. This check needs the exact case of
    // the name, while the load further down accepts another case.
    EXPECT_EQ(rec->usablefunc("Dataset_Shift_Grid"), 1);
    EXPECT_EQ(rec->usablefunc("Dataset_shift_grid"), 0);  // exact name only

    // Makes new objects at every call. Below, only the transformation is deleted, not the parts
    // passed to it.
    auto gcs = [](const char* name) {
        return qo_geogcs_new(name, qo_datum_new(name, qo_spheroid_new(name, 6378137.0, 1 / 298.257222101)),
                             qo_primem_new("Greenwich", 0.0), qo_angunit_new("Degree", 0.017453292519943295));
    };
    // The parameter's value must not change the result, so both values run through the same
    // checks.
    for (const double residence : {0.0, 1.0}) {
        qo_parameter* slots[QO_PARM_COUNT] = {};
        slots[15] = qo_parameter_new("Dataset_shift_grid", residence);  // the load folds case
        qo_geogtran* gt = qo_geogtran_new("A_To_B", gcs("GCS_A"), gcs("GCS_B"), qo_method_new("GEOCON"), slots);
        ASSERT_NE(gt, nullptr);
        double xy[] = {20.8, 11.2, 40.0, 11.0};
        double h[] = {5.0, 6.0};
        // The second point, at 40 degrees east, is outside the grid: it is not counted and keeps
        // its coordinates and height.
        ASSERT_EQ(qo_geog1_to_geog2(gt, 2, xy, h), 1);
        double check[] = {20.8, 11.2}, hc = 5.0;
        // The reference comes from the grid in memory, so the comparison covers the whole path
        // through the file and the data home.
        geocon_forward(g.get(), 0, 1, check, &hc, 1.0, 1.0);
        EXPECT_NEAR(xy[0], check[0], 1e-12);
        EXPECT_NEAR(xy[1], check[1], 1e-12);
        EXPECT_NEAR(h[0], hc, 1e-12);
        EXPECT_EQ(xy[2], 40.0);
        EXPECT_EQ(h[1], 6.0);
        ASSERT_EQ(qo_geog2_to_geog1(gt, 1, xy, h), 1);
        EXPECT_NEAR(xy[0], 20.8, 1e-12);
        EXPECT_NEAR(xy[1], 11.2, 1e-12);
        EXPECT_NEAR(h[0], 5.0, 1e-11);
        qo_geogtran_del(gt);
    }
    qo_parameter* slots[QO_PARM_COUNT] = {};
    slots[15] = qo_parameter_new("Dataset_missing", 0.0);
    qo_geogtran* gt = qo_geogtran_new("A_To_C", gcs("GCS_A"), gcs("GCS_C"), qo_method_new("GEOCON"), slots);
    ASSERT_NE(gt, nullptr);
    double xy[] = {20.8, 11.2};
    // A missing grid does not stop the transformation from being created. It shows at the first
    // conversion, as -1 and not as a count of 0, with the coordinates untouched.
    EXPECT_EQ(qo_geog1_to_geog2(gt, 1, xy, nullptr), -1);
    EXPECT_EQ(xy[0], 20.8);
    qo_geogtran_del(gt);

    // The prefix is removed when present, even if nothing is left after it, and a suffix already
    // in the name is not added twice.
    struct Name {
        const char* param;
        const char* path;
    } const names[] = {{"Dataset_conus", "geocon/conus.gcb"}, {"Dataset_", "geocon/.gcb"}, {"conus.gcb", "geocon/conus.gcb"}};
    for (const Name& n : names) {
        // Both buffers start non-empty, so the empty second path proves that filefunc writes it.
        char p1[QO_PATH_SIZE] = "x", p2[QO_PATH_SIZE] = "x";
        slots[15] = qo_parameter_new(n.param, 0.0);
        EXPECT_EQ(rec->filefunc(slots, p1, p2), 1);
        EXPECT_STREQ(p1, n.path);
        EXPECT_STREQ(p2, "");
        // filefunc only reads the slot, so the parameter is freed here on every pass.
        qo_parameter_del(slots[15]);
    }
    // Clears the pointer to the parameter just freed, and an empty slot is also the case under
    // test: without a dataset the parameters are invalid.
    slots[15] = nullptr;
    EXPECT_EQ(rec->validfunc(slots, "A_To_B", nullptr), 0);
    // The setting outlives the test, so it is reset for whatever runs next in the process.
    qo_datahome_setdir(nullptr);
}

}  // namespace
