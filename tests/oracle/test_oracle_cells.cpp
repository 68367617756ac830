// Gen_Cell_Array through the test agent: one cell per level for a part inside one cell, no
// interior cells for points and lines, coarsening of a level that a part spans too widely,
// NULL outputs when nothing is emitted, refused grid sizes, and the emitted cells beside GEOS
// (every square that meets the geometry, interior cells within it).
#include "agent_relations.h"
#include "geometry_fixtures.h"

#include <geos_c.h>

#include <set>
#include <tuple>

namespace {

using namespace mvgeom;

// One emitted cell, with its five numbers in the order in which they stand in the flat output
// collection. Kind 1 is a boundary cell and kind 2 an interior one; first and last delimit the
// cell's stretch of sub-cells.
struct CellRow {
    long long col, row, kind, first, last;
};

// Decoded output of one call. The raw block is kept beside it so that tests can also look at
// indicators, counts and adjusted grid sizes, which the decoded rows don't carry.
struct CellRun {
    std::vector<CellRow> cells;
    std::vector<std::vector<long long>> subcells;
    AgentCells raw{};
};

// Reads a number collection through the agent's own OCICollGetElem, looked up by name, so the cast
// has to match that function's parameters exactly.
std::vector<long long> Numbers(OCIColl* coll)
{
    auto get = reinterpret_cast<sword (*)(OCIEnv*, OCIError*, const OCIColl*, sb4, boolean*, void**, void**)>(
        agent_sym("OCICollGetElem"));
    std::vector<long long> v;
    // The size is not asked for: the index runs up from 0 until the element is reported as not
    // existing, so an empty collection gives an empty vector.
    for (int k = 0;; ++k) {
        boolean exists = 0;
        void* elem = nullptr;
        get(nullptr, nullptr, coll, k, &exists, &elem, nullptr);
        if (!exists) break;
        long long n = 0;
        H().number_get_int(static_cast<const OCINumber*>(elem), &n);
        v.push_back(n);
    }
    return v;
}

// Runs one call and decodes its outputs. Missing grid sizes are filled with 0, so {1} is passed as
// 1, 0, 0.
CellRun Cells(const Stored& g, std::vector<double> grids, int operation = 0)
{
    auto coll_new = reinterpret_cast<OCIColl* (*)(int)>(agent_sym("ocih_coll_new"));
    CellRun run;
    AgentCells& c = run.raw;
    grids.resize(3, 0.0);
    for (int i = 0; i < 3; ++i) {
        H().number_set_real(&c.grid[i], grids[i]);
        // Outputs start with values the tests don't expect from a call, -777 for numbers and 5 for
        // indicators. An indicator of 0 or -1 afterwards was therefore written by the call, and a
        // number still at -777 was left alone.
        H().number_set_int(&c.adjusted[i], -777);
        c.adjusted_ind[i] = 5;
    }
    H().number_set_int(&c.operation, operation);
    H().number_set_real(&c.distance, 1);
    H().number_set_int(&c.cell_count, -777);
    H().number_set_int(&c.sub_count, -777);
    c.cell_count_ind = c.cells_ind = c.sub_count_ind = c.subcells_ind = 5;
    c.cells = coll_new(0);
    c.subcells = coll_new(0);
    const Spref spref;
    AgentSpref sp = spref.Args();
    AgentGeometry in = GeometryOf(g);
    // Refused grid sizes pass through here too and also have to return 0; their failure shows only
    // in Errors(). An ASSERT is not possible in a function that returns a value, so decoding goes
    // on after a mismatch.
    EXPECT_EQ(agent_Gen_Cell_Array(&sp, &in, &c), 0);
    const auto cells = Numbers(c.cells);
    // Five numbers make a row, so 15 numbers give 3 cells. The bound i + 5 drops an incomplete
    // tail instead of reading past the end.
    for (size_t i = 0; i + 5 <= cells.size(); i += 5)
        run.cells.push_back({cells[i], cells[i + 1], cells[i + 2], cells[i + 3], cells[i + 4]});
    const auto subs = Numbers(c.subcells);
    // Sub-cells come as groups of seven numbers, kept undivided because the tests only count them.
    for (size_t i = 0; i + 7 <= subs.size(); i += 7) run.subcells.emplace_back(subs.begin() + i, subs.begin() + i + 7);
    return run;
}

// Offsets that mark the level: 2^24 is added to both column and row on level 2 and twice that on
// level 3, while level 1 has none. Cells of different levels thus can't be confused.
constexpr long long kL2 = 16777216, kL3 = 33554432;

TEST(MorvaneCells, PartInsideOneCellGivesThatCellAtEveryLevel)
{
    // The square from 1 to 2 stays inside the first cell from the origin even at the finest size,
    // 0 to 2.5.
    const Stored square = Make(8, {1, 1, 2, 1, 2, 2, 1, 2, 1, 1});
    InFreshProcess([&] {
        CellRun r = Cells(square, {10, 5, 2.5});
        // Has to be fatal, since the loop below indexes three rows.
        ASSERT_EQ(r.cells.size(), 3u);
        // System x of plane 1 is (1 + 10000) * 1000; cells of 10000, 5000 and 2500 units.
        const std::vector<std::tuple<long long, long long, long long>> expected = {
            {1000, 1000, 1}, {2000 + kL2, 2000 + kL2, 1}, {4000 + kL3, 4000 + kL3, 1}};
        // The position is divided by the cell size and cut to a whole number: 10001000 / 10000
        // gives 1000, / 5000 gives 2000 and / 2500 gives 4000, before the level offset is added.
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(std::make_tuple(r.cells[i].col, r.cells[i].row, r.cells[i].kind), expected[i]) << i;
            EXPECT_LT(r.cells[i].first, r.cells[i].last) << "a boundary cell refined into sub-cells";
        }
        // The last cell's range ends exactly at the number of sub-cells, so none are left over
        // behind it.
        EXPECT_EQ(r.cells[2].last, static_cast<long long>(r.subcells.size()));
        EXPECT_EQ(IntOf(r.raw.cell_count), 3);
        EXPECT_EQ(r.raw.cell_count_ind, 0);
        EXPECT_EQ(r.raw.cells_ind, 0);
        EXPECT_EQ(r.raw.sub_count_ind, 0);
        // -1 on each level says that no grid size had to be changed.
        for (sb2 ind : r.raw.adjusted_ind) EXPECT_EQ(ind, -1);
        EXPECT_TRUE(Errors().empty());
    });
}

TEST(MorvaneCells, PointsAndLinesGiveOnlyBoundaryCells)
{
    const Stored points = Make(1, {0.5, 0.5, 3.5, 2.5, 7.2, 7.9});
    const Stored line = Make(2, {0.1, 0.2, 9.7, 5.3});
    InFreshProcess([&] {
        for (const Stored* g : {&points, &line}) {
            CellRun r = Cells(*g, {1});
            // A lower bound that suits both shapes: the points fill three cells, while the line
            // runs through ten columns.
            EXPECT_GE(r.cells.size(), 3u);
            for (const CellRow& c : r.cells) EXPECT_EQ(c.kind, 1);
        }
        // The points fall in the unit cells (0,0), (3,2) and (7,7), so the count is exact here.
        EXPECT_EQ(Cells(points, {1}).cells.size(), 3u);
    });
}

TEST(MorvaneCells, WideAreasCoarsenTheirLevelAndEmptyGeometriesGiveNulls)
{
    const Stored wide = Make(8, {0, 0, 300, 0, 300, 10, 0, 10, 0, 0});
    const Stored nil;
    InFreshProcess([&] {
        // The area is 300 cells wide at the size asked for, so the call picks a coarser one and
        // reports it in adjusted; the two levels passed as 0 keep a NULL there.
        CellRun r = Cells(wide, {1});
        EXPECT_EQ(r.raw.adjusted_ind[0], 0);
        EXPECT_DOUBLE_EQ(RealOf(r.raw.adjusted[0]), 1000.0);
        EXPECT_EQ(r.raw.adjusted_ind[1], -1);
        EXPECT_EQ(r.raw.adjusted_ind[2], -1);
        EXPECT_FALSE(r.cells.empty());

        CellRun none = Cells(nil, {1});
        EXPECT_TRUE(none.cells.empty());
        EXPECT_EQ(none.raw.cell_count_ind, -1);
        EXPECT_EQ(none.raw.cells_ind, -1);
        EXPECT_EQ(none.raw.sub_count_ind, -1);
        EXPECT_EQ(none.raw.subcells_ind, -1);
        // Only the indicator tells that there is no count; the number itself is not written.
        EXPECT_EQ(IntOf(none.raw.cell_count), -777);

        // Cells below one system unit (1000 units a metre) leave nothing to divide by.
        for (std::vector<double> grids : {std::vector<double>{0.0001}, {0}, {1, 0, 0.5}}) {
            // 0.0001 is 0.1 system units, and 0 is refused as the first size. In {1, 0, 0.5} the
            // zero stands before a used level, whereas trailing zeros, as in {1}, are accepted.
            Cells(wide, grids);
            EXPECT_EQ(Errors(), (Raised{{20612, "Invalid grid size"}})) << grids[0];
        }
    });
}

// A hole inside one cell of an area makes that cell a boundary cell, where without the hole it
// is an interior one.
TEST(MorvaneCells, HoleInsideOneCellMakesItABoundaryCell)
{
    const std::vector<double> shell = {0, 0, 40, 0, 40, 40, 0, 40, 0, 0};
    std::vector<double> holed = shell;
    // The hole lies wholly between 20 and 30 on both axes, so no edge of it reaches another cell.
    // Its part starts at point 5, after the five points of the shell.
    holed.insert(holed.end(), {21.2, 21.2, 21.2, 21.8, 21.8, 21.8, 21.8, 21.2, 21.2, 21.2});
    const Stored plain = Make(8, shell), with_hole = Make(8, holed, {0, 5});
    // The cell from plane 20 to 30: system x (20 + 10000) * 1000 in cells of 10000 units.
    auto kind_of = [](const CellRun& r) {
        // Stays -1 if the cell is not emitted at all, which fails either expectation.
        long long kind = -1;
        for (const CellRow& c : r.cells)
            if (c.col == 1002 && c.row == 1002) kind = c.kind;
        return kind;
    };
    InFreshProcess([&] {
        const CellRun without = Cells(plain, {10});
        EXPECT_EQ(kind_of(without), 2);
        const CellRun r = Cells(with_hole, {10});
        EXPECT_EQ(Errors(), Raised{});
        EXPECT_EQ(kind_of(r), 1);
        EXPECT_EQ(r.cells.size(), without.cells.size());  // no cell more or less
    });
}

// Every cell whose square meets the geometry is emitted, and interior cells lie within it.
TEST(MorvaneCells, CellsAgreeWithGeos)
{
    const std::vector<double> ring = {0.3, 0.2, 7.7, 1.1, 3.4, 6.6, 0.3, 0.2};
    const std::vector<double> hole = {2.2, 1.6, 4.1, 2.1, 3.3, 3.7, 2.2, 1.6};
    std::vector<double> xy = ring;
    xy.insert(xy.end(), hole.begin(), hole.end());
    const Stored area = Make(8, xy, {0, 4});
    std::string wkt = "POLYGON((";
    // to_string writes six decimals, enough for these one-decimal coordinates, so GEOS reads the
    // same decimal values as the library is given.
    for (size_t i = 0; i < ring.size(); i += 2) wkt += (i ? "," : "") + std::to_string(ring[i]) + " " + std::to_string(ring[i + 1]);
    wkt += "),(";
    for (size_t i = 0; i < hole.size(); i += 2) wkt += (i ? "," : "") + std::to_string(hole[i]) + " " + std::to_string(hole[i + 1]);
    wkt += "))";
    GEOSContextHandle_t h = GEOS_init_r();
    GEOSWKTReader* reader = GEOSWKTReader_create_r(h);
    GEOSGeometry* geom = GEOSWKTReader_read_r(h, reader, wkt.c_str());
    ASSERT_NE(geom, nullptr);
    const double grid = 0.5;
    // Plane square of a cell: system units over 1000 from origin -10000.
    auto square = [&](long long col, long long row) {
        // Column 20000 starts at 20000 * 0.5 - 10000 = 0 and column 20001 at 0.5.
        const double x0 = col * grid - 10000, y0 = row * grid - 10000;
        return GEOSGeom_createRectangle_r(h, x0, y0, x0 + grid, y0 + grid);
    };
    std::set<std::pair<long long, long long>> expected;
    // Twenty cells of 0.5 cover 0 to 10 on each axis. The ring stays between 0.2 and 7.7, so no
    // square that meets it is left out of the expected set.
    for (long long col = 20000; col < 20000 + 20; ++col)
        for (long long row = 20000; row < 20000 + 20; ++row) {
            GEOSGeometry* sq = square(col, row);
            if (GEOSIntersects_r(h, sq, geom)) expected.insert({col, row});
            GEOSGeom_destroy_r(h, sq);
        }
    InFreshProcess([&] {
        CellRun r = Cells(area, {grid});
        std::set<std::pair<long long, long long>> emitted;
        int interior = 0;
        for (const CellRow& c : r.cells) {
            emitted.insert({c.col, c.row});
            if (c.kind == 2) {
                ++interior;
                GEOSGeometry* sq = square(c.col, c.row);
                EXPECT_TRUE(GEOSWithin_r(h, sq, geom)) << c.col << " " << c.row;
                GEOSGeom_destroy_r(h, sq);
            }
        }
        // Comparing sets finds missing and surplus cells alike, but a cell emitted twice would not
        // show.
        EXPECT_EQ(emitted, expected);
        // Without an interior cell the GEOSWithin_r check above would never have run.
        EXPECT_GT(interior, 0);
    });
    // The context goes last, because the other two release calls still need it.
    GEOSGeom_destroy_r(h, geom);
    GEOSWKTReader_destroy_r(h, reader);
    GEOS_finish_r(h);
}

}  // namespace
