// Gen_Cell_Array: the cells of a grid index of up to three levels that one geometry touches.
// Each part of the geometry is staged once and every grid square over its envelope is tested
// against it; touching cells go to one collection (column, row, kind, sub-cell range), and the
// boundary cells are refined into sub-cells of an eighth of the grid size that go to a second
// collection. A level whose cells would span more than 200 columns or rows over a part is
// coarsened by powers of ten; grid sizes below one system unit are refused.
#include "oracle/geometry_args.h"
#include "oracle/relation_entries.h"

#include "shape/kernel/sg_part_ops.h"
#include "shape/kernel/sg_relation.h"
#include "shape/kernel/sg_staged.h"
#include "shape/model/sg_accessors.h"
#include "shape/model/sg_coordref.h"
#include "shape/model/sg_memory.h"
#include "shape/model/sg_nvelop.h"
#include "shape/model/sg_parametric.h"
#include "shape/model/sg_shape.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace mv_cells {

// Added to both column and row, so cells of the three levels can share one collection: column 5 of
// the second level is stored as 16777221. The levels stay apart as long as a plain index is below
// 16777216.
constexpr int64_t kLevelOffset[3] = {0, 16777216, 33554432};
// Compared with last index minus first, so columns 0 to 200 still pass.
constexpr int64_t kMaxSpan = 200;
constexpr double kMaxCell = 4.0e15;  // cell sizes in system units stay exact in a double
// Bounds the jump back to restart in Gen_Cell_Array, where each round makes the last level's cells
// a hundred times larger.
constexpr int kMaxRestarts = 8;

using jxs_entry::raise_text;
using jxs_entry::raise_conversion;

// A shape-library failure that would leave the index without the row: raised, not dropped.
int raise_status(ExtProcInfo* ctx, int status)
{
    // The message is looked up by the translated Oracle code, not by the library status, so the
    // translation has to come first.
    const int code = KivSgToOracleError(status);
    char text[512] = {0};
    KivSgToSqlErrMsg(code, text);
    return raise_text(ctx, code, text);
}

// The cell size of a grid size in system units (truncated after adding half a unit); 0 when
// the size gives no usable cell.
int64_t cell_size(double grid, double units)
{
    // With grid 0.5 and 1000 units the sum is 500.5 and the cell is 500; a product of 0.5 is the
    // smallest that still gives a cell of 1.
    const double v = grid * units + 0.5;
    // The negated comparison also turns away a NaN, which a plain v < 1.0 would let through to the
    // cast. The upper bound keeps the cast within int64_t.
    if (!(v >= 1.0) || v > kMaxCell) return 0;
    return static_cast<int64_t>(v);
}

// A five-point closed square in system units, reused for every test.
struct Square {
    // Owned by this struct and released by the destructor, so the many early returns of
    // Gen_Cell_Array need no cleanup for it.
    SgShape* shape = nullptr;
    ~Square() { SgShapeFree(shape); }
    bool make(const SgCoordRef* cr)
    {
        if (SgShapeCreate(cr, &shape) != SG_SUCCESS) return false;
        // Room for the five points is taken once here. set() copies straight into that array, so
        // it may be called only after make() has returned true.
        return SgsShapeAllocate(shape, 5, 0, 0) == SG_SUCCESS;
    }
    // Hands back the one shape it owns, so a square obtained earlier changes with the next call.
    // Code that needs an old envelope must copy it first.
    SgShape* set(int64_t x0, int64_t y0, int64_t side)
    {
        const int64_t x1 = x0 + side, y1 = y0 + side;
        // The ring runs counter-clockwise from the lower left corner and repeats it at the end:
        // side 10 at the origin gives (0,0), (10,0), (10,10), (0,10), (0,0).
        const SgSimpleIntPoint pts[5] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
        std::memcpy(shape->points, pts, sizeof pts);
        shape->numpts = 5;
        shape->entity = 8;
        // The points are written directly into the shape, so the envelope has to be set by hand to
        // match, and the extent, area and length flags are reset with it.
        shape->envelope = SgIntEnvelope{x0, y0, x1, y1};
        SgsShapeSetExtentFlag(shape, 0);
        SgsShapeSetAreaFlag(shape, 0);
        SgsShapeSetLengthFlag(shape, 0);
        return shape;
    }
};

// Both collections are flat runs of numbers: five per cell (column, row, kind, first sub-cell, end
// of sub-cells) and seven per sub-cell. The counters count such records, not numbers, and run on
// over all parts of the geometry.
struct Outputs {
    ExtProcInfo* ctx;
    OCIColl* cells;
    OCIColl* subcells;
    int32_t cell_count = 0;
    int32_t sub_count = 0;

    bool append(OCIColl* coll, int64_t v)
    {
        // Every value passes through the one result_number of the context. That works because
        // OCICollAppend stores a copy; the null indicator pointer means the element is not null.
        if (JXS_set_int64(ctx, ctx->result_number, OCI_NUMBER_SIGNED, v)) return false;
        return OCICollAppend(ctx->envhp, ctx->errhp, ctx->result_number, nullptr, coll) == OCI_SUCCESS;
    }
};

// Column and row with the level offset already added, so a hole's cell on one level cannot be
// taken for a cell of another.
struct Cell {
    int64_t col, row;
};

// The test of one square against the staged part: 1 touches (mask filled), 0 does not, or
// -1 after raising.
int touches(ExtProcInfo* ctx, SgStagedShape* part, SgShape* square, SgRelationMask* mask)
{
    *mask = 0;
    // The mapped status decides the answer; the mask only tells how the two shapes meet. It is
    // cleared beforehand so that no bits of the previous square remain. After -1 the error is
    // already raised and the caller has only to return.
    const SgStatus st = SgsSrchComp(part, square, SG_SM_MEET, mask, nullptr, 1);
    const int k = JXS_map_shape_error_to_kiv2(st);
    if (k == 0) return 1;
    if (k == -1) return 0;
    raise_status(ctx, st);
    return -1;
}

}  // namespace mv_cells

using namespace mv_cells;

extern "C" {

// Arguments are converted and the shape is built first; then each part is cut out, staged, checked
// for small holes, fitted to the span limit and walked level by level. Results leave through the
// output arguments and their indicators, and failures are raised on the context, since the
// function itself returns nothing.
void Gen_Cell_Array(OCIExtProcContext* with_context, JXS_SPREF_PARAMS, const OCINumber* numpts_arg,
                    const OCINumber* entity_arg, const OCINumber* minx, const OCINumber* miny, const OCINumber* maxx,
                    const OCINumber* maxy, OCILobLocator* points, sb2 points_ind, const OCINumber* operation_arg,
                    const OCINumber* distance_arg, const OCINumber* grid1, const OCINumber* grid2,
                    const OCINumber* grid3, OCINumber* cell_count, sb2* cell_count_ind, OCIColl** cells,
                    sb2* cells_ind, OCINumber* sub_count, sb2* sub_count_ind, OCIColl** subcells, sb2* subcells_ind,
                    OCINumber* adjusted1, sb2* adjusted1_ind, OCINumber* adjusted2, sb2* adjusted2_ind,
                    OCINumber* adjusted3, sb2* adjusted3_ind)
{
    // The vectors below can throw, and a C++ exception must not cross the extern "C" boundary into
    // the calling process.
    try {
    ExtProcInfo* ctx = JXS_init_ctx(with_context);
    if (!ctx) return;
    // An indicator of -1 is OCI's mark for a null argument, so the locator is not touched before
    // this test.
    if (points_ind == -1) {
        raise_text(ctx, 20005, "Invalid (NULL) Lob locator (points).");
        return;
    }
    void* bytes = nullptr;
    int64_t length = 0;
    if (JXS_read_points_blob(ctx, points, &bytes, 1, &length)) return;
    if (!srid) {
        raise_text(ctx, 20009, "Invalid SRID for primary shape.");
        return;
    }
    SpatialRefArgs sp{};
    if (JXS_get_pls_spref(ctx, JXS_SPREF_ARGS, &sp)) {
        raise_text(ctx, 20002, "Error converting Spatial Reference (SHAPE1)");
        return;
    }
    int32_t numpts = 0, entity = 0, operation = 0;
    double envelope[4] = {}, grid[3] = {}, distance = 0;
    if (JXS_get_int(ctx, numpts_arg, &numpts)) return (void)raise_conversion(ctx, "numpts1");
    if (JXS_get_int(ctx, entity_arg, &entity)) return (void)raise_conversion(ctx, "s1_entity");
    const OCINumber* corners[4] = {minx, miny, maxx, maxy};
    static const char* const corner_names[4] = {"s1_minx", "s1_miny", "s1_maxx", "s1_maxy"};
    for (int i = 0; i < 4; ++i)
        if (JXS_get_real(ctx, corners[i], 8, &envelope[i])) return (void)raise_conversion(ctx, corner_names[i]);
    const OCINumber* grids[3] = {grid1, grid2, grid3};
    static const char* const grid_names[3] = {"grid", "grid2", "grid3"};
    for (int i = 0; i < 3; ++i)
        if (JXS_get_real(ctx, grids[i], 8, &grid[i])) return (void)raise_conversion(ctx, grid_names[i]);
    if (JXS_get_int(ctx, operation_arg, &operation)) return (void)raise_conversion(ctx, "operation");
    if (JXS_get_real(ctx, distance_arg, 8, &distance)) return (void)raise_conversion(ctx, "distance");

    SgCoordRef cr;
    KivActivateCoordRef(&cr);
    // Deletes the coordinate systems on every way out from here on. It is declared ahead of the
    // squares and parts, and locals are destroyed in reverse order, so shapes created with cr are
    // freed before its systems go.
    struct Systems {
        SgCoordRef* r;
        ~Systems() { JXS_coordref_delete_systems(r); }
    } systems{&cr};
    if (KivMakeSpatialRef(sp.text, &cr, sp.falsex, sp.falsey, sp.xyunits, sp.falsez, sp.zunits, sp.falsem,
                          sp.munits)) {
        raise_text(ctx, 20002, "Error converting Spatial Reference (SHAPE1)");
        return;
    }
    comp_feature f;
    std::memset(&f, 0, sizeof f);
    KivActivateShape(&f.feature_shape);
    f.feature_shape.coordref = &cr;
    f.feature_shape.entity = static_cast<int16_t>(entity);
    SgShape* shape = &f.feature_shape;
    // The right side of the || runs only after a successful build. Its comma expression writes the
    // entity type again and then lets the result of SgsShapeGenerateParametricPts decide, so the
    // type is in place when that call runs.
    if (KivMakeShapeFromArgs(ctx, numpts, bytes, length, 0, 0, 0, &f) ||
        (shape->entity = static_cast<int16_t>(entity), SgsShapeGenerateParametricPts(shape))) {
        raise_text(ctx, 20011, "Error generating shape. (SHAPE1)");
        return;
    }
    int32_t parts = 0, rings_total = 0;
    if (SgShapeGetNumParts(shape, &parts, &rings_total)) {
        raise_text(ctx, 20011, "Error generating shape. (SHAPE1)");
        return;
    }

    // Levels: sizes of arguments 23 to 25 as configured; each cell at least one system unit.
    const int levels = grid[2] > 0 ? 3 : grid[1] > 0 ? 2 : 1;
    const double units = cr.xyunits;
    // The highest positive size sets the number of levels, so a gap below it is refused: sizes 10,
    // 0 and 100 mean three levels, and the second gives cell size 0.
    for (int l = 0; l < levels; ++l) {
        if (cell_size(grid[l], units) == 0) {
            raise_text(ctx, 20612, "Invalid grid size");
            return;
        }
    }
    OCINumber* adjusted[3] = {adjusted1, adjusted2, adjusted3};
    sb2* adjusted_ind[3] = {adjusted1_ind, adjusted2_ind, adjusted3_ind};

    if (operation == 12) {  // computed as the operation asks; the cells come from the parts
        // Only the status of the buffer matters here. The shape is freed before the status is
        // tested, so success and failure release it alike.
        SgShape* buffered = nullptr;
        if (SgShapeCreate(&cr, &buffered) != SG_SUCCESS) return (void)raise_status(ctx, -2018);
        const int st = JxST_Buffer(ctx, shape, buffered, distance);
        SgShapeFree(buffered);
        if (st) return (void)raise_status(ctx, st);
    }

    // One square is for grid cells, the other for their sub-cells; both are allocated once and
    // reused for all parts and levels.
    Square square, sub;
    if (!square.make(&cr) || !sub.make(&cr)) return (void)raise_status(ctx, -2018);
    Outputs out{ctx, *cells, *subcells};
    for (int32_t p = 1; p <= parts; ++p) {
        SgShape* part = nullptr;
        if (SgShapeCreate(&cr, &part) != SG_SUCCESS) return (void)raise_status(ctx, -2018);
        // Frees the staged block and then the part it was made from, at the end of each round and
        // on every early return inside it.
        struct PartFree {
            SgShape* s;
            SgStagedShape staged{};
            ~PartFree()
            {
                SgsFree(staged.block);
                SgShapeFree(s);
            }
        } part_free{part};
        if (SgStatus st = SgShapeGenerateFromPart(shape, p, part)) return (void)raise_status(ctx, st);
        part_free.staged.shape = part;
        // Only the low byte is compared, so a type such as 264 (0x108) counts as an area too.
        const bool area = (part->entity & 0xff) == 8;

        // Holes small enough for one cell: that cell, at the highest such level.
        std::vector<Cell> hole_cells;
        int32_t rings = 1;
        SgShapeGetNumSubParts(shape, p, &rings);
        // Ring 1 is the outer ring, so holes start at 2. A hole skipped by one of the continues
        // below is merely not recorded; its squares still go through the ordinary test.
        for (int32_t k = 2; area && k <= rings; ++k) {
            int32_t n = 0;
            if (SgShapeGetNumPoints(shape, p, k, &n) || n <= 0) continue;
            std::vector<SgSimplePoint> pts(static_cast<size_t>(n));
            std::vector<int32_t> offsets(static_cast<size_t>(rings) + 1);
            std::vector<SgSimplePoint> all;
            int32_t part_points = 0;
            if (SgShapeGetNumPoints(shape, p, 0, &part_points) || part_points <= 0) continue;
            all.resize(static_cast<size_t>(part_points));
            if (SgShapeGetPoints(shape, p, 0, offsets.data(), all.data(), nullptr, nullptr)) continue;
            // Ring k starts at offsets[k - 1] and ends before the next start, or at the part's
            // point count for the last ring. With offsets 0 and 5 and ten points, the hole k = 2
            // covers points 5 to 9.
            const int32_t first = offsets[static_cast<size_t>(k - 1)];
            const int32_t last = k < rings ? offsets[static_cast<size_t>(k)] : part_points;
            int64_t x0 = INT64_MAX, y0 = INT64_MAX, x1 = INT64_MIN, y1 = INT64_MIN;
            for (int32_t i = first; i < last; ++i) {
                // Brings the coordinate into the same system units as the envelope: x 12.5 with
                // falsex 10 and 100 units becomes 250.
                const int64_t sx = static_cast<int64_t>((all[i].x - cr.falsex) * units + 0.5);
                const int64_t sy = static_cast<int64_t>((all[i].y - cr.falsey) * units + 0.5);
                x0 = std::min(x0, sx), y0 = std::min(y0, sy), x1 = std::max(x1, sx), y1 = std::max(y1, sy);
            }
            // Without any point the extremes still hold their start values, which describe no
            // cell.
            if (first >= last) continue;
            bool recorded = false;
            Cell cell{};
            // There is no break, so a later match replaces an earlier one. A hole from 1200 to
            // 1300 in both directions fits cell 1 of size 1000 and also cell 0 of size 10000; the
            // second is kept, as 16777216.
            for (int l = 0; l < levels; ++l) {
                const int64_t cs = cell_size(grid[l], units);
                if (x0 / cs == x1 / cs && y0 / cs == y1 / cs) {
                    cell = {x0 / cs + kLevelOffset[l], y0 / cs + kLevelOffset[l]};
                    recorded = true;
                }
            }
            if (recorded) hole_cells.push_back(cell);
        }

        const SgIntEnvelope e = part->envelope;
        // The adjusted sizes start out null, and only for the first part: resetting them again
        // would hide an adjustment made for an earlier one.
        if (p == 1)
            for (sb2* ind : adjusted_ind) *ind = -1;
        // Span check: coarsen a level by powers of ten until a part spans at most 200 cells.
        for (int l = 0; l < levels; ++l) {
            const int64_t cs = cell_size(grid[l], units);
            if (e.maxx / cs - e.minx / cs <= kMaxSpan && e.maxy / cs - e.miny / cs <= kMaxSpan) continue;
            // The first factor tried is 1000. With cell size 1000 and a width of 500000000 the
            // span is 500000; factor 1000 leaves 500, still too many, and 10000 leaves 50, which
            // is taken. If no factor fits, the size stays as it was.
            for (double m = 1000; m <= 1e9; m *= 10) {
                const int64_t c = cell_size(grid[l] * m, units);
                // The size was usable before, so 0 now means it grew past kMaxCell, and larger
                // factors would fail as well.
                if (c == 0) break;
                if (e.maxx / c - e.minx / c <= kMaxSpan && e.maxy / c - e.miny / c <= kMaxSpan) {
                    // The new size replaces the old one in grid, so the walk below uses it, and it
                    // is also reported to the caller.
                    grid[l] *= m;
                    JXS_set_real(ctx, adjusted[l], 8, grid[l]);
                    *adjusted_ind[l] = 0;
                    break;
                }
            }
        }

        // Once set it holds for the remaining levels of this part and across a restart.
        bool forced_state = false;
        for (int l = 0; l < levels; ++l) {
            int restarts = 0;
        restart:
            const int64_t cs = cell_size(grid[l], units);
            const int64_t off = kLevelOffset[l];
            // Both ends are included: an envelope from 1500 to 3200 with cell size 1000 covers
            // columns 1 to 3.
            const int64_t c0 = e.minx / cs, c1 = e.maxx / cs, r0 = e.miny / cs, r1 = e.maxy / cs;
            // An envelope inside a single cell makes that cell a boundary cell without a test; the
            // sub-cells must confirm it further down.
            if (c0 == c1 && r0 == r1) forced_state = true;
            for (int64_t c = c0; c <= c1; ++c) {
                for (int64_t r = r0; r <= r1; ++r) {
                    SgShape* sq = square.set(c * cs, r * cs, cs);
                    bool hole = false;
                    for (const Cell& h : hole_cells) hole = hole || (h.col == c + off && h.row == r + off);
                    SgRelationMask mask = 0;
                    if (forced_state || hole) {
                        mask = SG_REL_BOUNDARIES;
                    } else {
                        const int t = touches(ctx, &part_free.staged, sq, &mask);
                        if (t < 0) return;
                        if (t == 0) continue;
                    }
                    if ((mask & 0x181) == 0) continue;
                    // Counted before its sub-cells are known; the count is taken back below if a
                    // forced cell proves empty.
                    ++out.cell_count;
                    if (!out.append(out.cells, c + off) || !out.append(out.cells, r + off))
                        return (void)raise_status(ctx, -2018);
                    // A square that meets an area without touching its boundary is kind 2. It
                    // needs no refinement and gets the empty sub-cell range 0 to 0.
                    if ((mask & SG_REL_BOUNDARIES) == 0 && area) {
                        if (!out.append(out.cells, 2) || !out.append(out.cells, 0) || !out.append(out.cells, 0))
                            return (void)raise_status(ctx, -2018);
                        continue;
                    }
                    // Only column, row and kind are stored at this point. The range follows after
                    // the refinement, when its end is known.
                    if (!out.append(out.cells, 1)) return (void)raise_status(ctx, -2018);
                    // Refinement into sub-cells of an eighth of the grid size.
                    int64_t P = static_cast<int64_t>(grid[l] * 0.5 * 0.5 * 0.5 * units);
                    if (P < 1) P = static_cast<int64_t>(grid[l] * units);
                    if (P < 1) P = 1;
                    const int32_t before = out.sub_count;
                    int hits = 0;
                    const SgIntEnvelope ce = sq->envelope;
                    // Sub-cells lie on multiples of P and both ends are included, so a cell from 0
                    // to 1000 with P 125 is walked from 0 to 8, the last one starting on the
                    // cell's far edge.
                    for (int64_t sx = ce.minx / P; sx <= ce.maxx / P; ++sx) {
                        for (int64_t sy = ce.miny / P; sy <= ce.maxy / P; ++sy) {
                            SgShape* ss = sub.set(sx * P, sy * P, P);
                            SgRelationMask smask = 0;
                            const int t = touches(ctx, &part_free.staged, ss, &smask);
                            if (t < 0) return;
                            if (t == 0) continue;
                            // Counted ahead of the mask filter: a sub-cell that touches but is not
                            // stored still proves that the cell is not empty.
                            ++hits;
                            if ((smask & 0x186) == 0) continue;
                            // The cell's column, row and kind, then the low and high corner in
                            // system units: sx 3 with P 125 runs from 375 to 500.
                            const int64_t vals[7] = {c + off, r + off, 1, sx * P, sy * P, sx * P + P, sy * P + P};
                            for (int64_t v : vals)
                                if (!out.append(out.subcells, v)) return (void)raise_status(ctx, -2018);
                            ++out.sub_count;
                        }
                    }
                    // A forced cell was never tested itself, so without a touching sub-cell it is
                    // withdrawn. Cells recorded for a hole are kept regardless.
                    if (forced_state && !hole && hits == 0) {
                        // Exactly three numbers of this cell are in the collection so far. A
                        // change to what is appended before the refinement must change this count
                        // too.
                        OCICollTrim(ctx->envhp, ctx->errhp, 3, out.cells);
                        --out.cell_count;
                        // Only the last level is retried with larger cells, as there is no coarser
                        // one to catch the part. The size test stops the growth at kMaxCell.
                        if (l == levels - 1 && restarts < kMaxRestarts && cell_size(grid[l] * 100, units) != 0) {
                            grid[l] *= 100;
                            JXS_set_real(ctx, adjusted[l], 8, grid[l]);
                            *adjusted_ind[l] = 0;
                            ++restarts;
                            goto restart;
                        }
                        continue;
                    }
                    // The range is half open and counts records: 12 before and 20 after means
                    // sub-cells 12 to 19.
                    if (!out.append(out.cells, before) || !out.append(out.cells, out.sub_count))
                        return (void)raise_status(ctx, -2018);
                }
            }
        }
    }

    if (out.cell_count != 0) {
        JXS_set_int(ctx, cell_count, OCI_NUMBER_SIGNED, out.cell_count);
        *cell_count_ind = 0;
        *cells_ind = 0;
        if (out.sub_count != 0) {
            JXS_set_int(ctx, sub_count, OCI_NUMBER_SIGNED, out.sub_count);
            *sub_count_ind = 0;
            *subcells_ind = 0;
        }
    } else {
        *cell_count_ind = *cells_ind = *sub_count_ind = *subcells_ind = -1;
    }
    SgsShapeSortStoreFree(shape);
    JXS_OciTerminate(ctx);
    } catch (...) {
        // What escaped is raised as the call's error, as jxs_guarded raises it for the entries
        // that answer a status.
        jxs_guarded([]() -> int { throw; });
    }
}

}  // extern "C"
