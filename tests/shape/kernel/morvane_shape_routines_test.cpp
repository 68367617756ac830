// The morvane library's own shape routines, called directly inside a stand-in call as an
// outside caller of the library would: verification with the context's buffers (beside the
// kernel's check on random grid polygons), the generators, rectangle clamping, the WKB writer
// and reader, the relation test, the search methods and staging, and the routines without
// callers. The quillet build has none of them.
#ifdef QUILLET_MORVANE_REVISION

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "oracle/oci/oci_harness.h"
#include "oracle/shape_routines.h"
#include "shape/kernel/geos_polygons.h"
#include "shape/kernel/measure_fixtures.h"
#include "shape/kernel/relation_fixtures.h"
#include "shape/kernel/sg_relation_language.h"
#include "shape/kernel/sg_verify.h"
#include "shape/model/sg_memory.h"
#include "shape/model/sg_coordref.h"
#include "shape/model/sg_shape.h"

namespace {

using k1test::make_shape;
using k1test::P;
using k1test::Ring;
using k1test::ShapePtr;
using k1test::square;

// One external-procedure call with its context, ended when the test leaves its scope.
struct Call {
    ExtProcInfo* ctx = nullptr;
    Call()
    {
        // A failed start is recorded by the expectation but does not stop the test body, which is
        // why the destructor checks ctx for null.
        ctx = JXS_init_ctx(ocih_call_begin());
        EXPECT_NE(ctx, nullptr);
    }
    ~Call()
    {
        // The context was made from the call's handle, so it has to be ended before the call is.
        if (ctx) JXS_OciTerminate(ctx);
        ocih_call_end();
    }
};

using k1test::reversed;

// Turns the whole point list into text, separators between parts included, so that a failed
// comparison prints both lists in full.
std::string points_of(const SgShape* s)
{
    std::string t;
    for (int32_t i = 0; i < s->numpts; ++i)
        t += "(" + std::to_string(s->points[i].x) + "," + std::to_string(s->points[i].y) + ")";
    return t;
}

// One input of the check: parts holds one ring list per part, with the rings of a part simply
// joined, and expected is the exact status, 0 for success.
struct VerifyCase {
    const char* name;
    int entity;
    std::vector<Ring> parts;
    int expected;
};

TEST(MorvaneVerify, StatusesOfTheCheck)
{
    Call call;
    // Runs clockwise, as a hole must, and passes through (6, 6). The island part in the list below
    // starts at that same vertex, so the shell and both holes meet in one point.
    const Ring hole_a = {{6, 6}, {6, 26}, {26, 26}, {26, 6}, {6, 6}};
    // Several cases turn on where things meet. Simple-line parts may share a point that is an end
    // of both, but (5, 5) inside the first part's run is a self-intersection. The ring of zero
    // area has its points on the line y = 1, and the line that goes the same way twice repeats (1,
    // 1) to (5, 1).
    const std::vector<VerifyCase> cases = {
        {"self-crossing simple line", SG_ENTITY_SIMPLE_LINE, {{{1, 1}, {10, 10}, {10, 1}, {1, 10}}}, SG_SELF_INTERSECTING},
        {"simple-line parts meeting at their ends", SG_ENTITY_SIMPLE_LINE, {{{1, 1}, {5, 5}}, {{5, 5}, {9, 1}}}, 0},
        {"simple-line parts meeting at an interior vertex", SG_ENTITY_SIMPLE_LINE,
         {{{1, 1}, {5, 5}, {9, 1}}, {{5, 5}, {5, 9}}}, SG_SELF_INTERSECTING},
        {"open ring", SG_ENTITY_AREA, {{{1, 1}, {10, 1}, {10, 10}, {1, 10}}}, SG_POLYGON_NOT_CLOSED},
        {"ring of zero area", SG_ENTITY_AREA, {{{1, 1}, {5, 1}, {9, 1}, {1, 1}}}, SG_SHELL_ZERO_AREA},
        {"shell inside another part's shell", SG_ENTITY_AREA, {square(1, 1, 31, 31), square(5, 5, 9, 9)},
         SG_OVERLAPPING_PARTS},
        {"hole outside its shell", SG_ENTITY_AREA, {{{1, 1}, {11, 1}, {11, 11}, {1, 11}, {1, 1},
                                                     {20, 20}, {20, 25}, {25, 25}, {25, 20}, {20, 20}}},
         SG_SHELL_NOT_ENCLOSING},
        {"two segments the same way", SG_ENTITY_SIMPLE_LINE, {{{1, 1}, {5, 1}, {5, 5}, {1, 5}, {1, 1}, {5, 1}}},
         SG_SELF_INTERSECTING},
        {"island in a hole of another part, both holes through one vertex", SG_ENTITY_AREA,
         {[&] { Ring r = square(1, 1, 31, 31); r.insert(r.end(), hole_a.begin(), hole_a.end()); return r; }(),
          {{6, 6}, {20, 10}, {20, 20}, {10, 20}, {6, 6}, {6, 6}, {12, 16}, {16, 12}, {6, 6}}},
         0},
        {"part inside another part's shell, their holes meeting at a vertex", SG_ENTITY_AREA,
         {{{1, 1}, {21, 1}, {21, 21}, {1, 21}, {1, 1}, {11, 11}, {6, 16}, {16, 16}, {11, 11}},
          {{5, 5}, {17, 5}, {11, 11}, {5, 5}, {11, 11}, {12, 7}, {10, 7}, {11, 11}}},
         SG_SHELLS_OVERLAP},
    };
    for (const VerifyCase& c : cases) {
        ShapePtr s = make_shape(c.entity, c.parts);
        ASSERT_TRUE(s) << c.name;
        EXPECT_EQ(Sg_ShapeVerify(call.ctx, s.get()), c.expected) << c.name;
    }
    // A null shape is answered with a status of its own and is not dereferenced.
    EXPECT_EQ(Sg_ShapeVerify(call.ctx, nullptr), SG_INVALID_POINTER);
}

TEST(MorvaneVerify, RingsEndAsShellsWithPositiveArea)
{
    Call call;
    // Both windings are accepted. The check turns the clockwise ring round in place, so either way
    // the stored shape ends with the positive area 9 * 9 = 81.
    for (const Ring& r : {square(1, 1, 10, 10), reversed(square(1, 1, 10, 10))}) {
        ShapePtr s = make_shape(SG_ENTITY_AREA, {r});
        ASSERT_EQ(Sg_ShapeVerify(call.ctx, s.get()), 0);
        EXPECT_DOUBLE_EQ(s->area, 81);
        // The second argument points at the ring's closing point itself, not one past it.
        EXPECT_GT(SgsShellArea(s->points, s->points + s->numpts - 1), 0);
    }
    // With z the closing point must also agree in height.
    const std::vector<int64_t> z = {1, 1, 1, 1, 2};
    // In x and y the ring closes, but its first height is 1 and its last is 2, so it counts as
    // open.
    ShapePtr s = make_shape(SG_ENTITY_AREA, {square(1, 1, 10, 10)}, &z);
    EXPECT_EQ(Sg_ShapeVerify(call.ctx, s.get()), SG_POLYGON_NOT_CLOSED);
}

TEST(MorvaneVerify, WorkSpaceFailureAnswersMinusOneAfterRaising)
{
    Call call;
    // A ring of 2003 points with a zigzag lower edge. It has to be this large so that the check
    // asks the context for more work space and runs into the failing allocation.
    Ring big;
    for (int64_t i = 0; i < 2000; ++i) big.push_back({1 + i, 1 + (i % 2)});
    big.push_back({2000, 5000});
    big.push_back({1, 5000});
    big.push_back({1, 1});
    ShapePtr s = make_shape(SG_ENTITY_AREA, {big});
    // Armed after the shape is built, so that the failure strikes inside the check and not in the
    // set-up.
    ocih_fail("OCIMemoryAlloc", 1, "out of process memory");
    // The answer is -1 and not one of the shape statuses, because the error itself has already
    // been raised through the call and is read back below.
    EXPECT_EQ(Sg_ShapeVerify(call.ctx, s.get()), -1);
    // Cleared before the Call object goes out of scope, so that ending the context runs without
    // the injected failure.
    ocih_fail_clear();
    ASSERT_GE(ocih_error_count(), 1);
    EXPECT_EQ(ocih_error_number(0), 20000);
    EXPECT_STREQ(ocih_error_text(0), "Failed to get WorkSpace Base buffer Memory");
}

// A hole touching its shell at two vertices cuts it into two shells, with more points than the
// input: a work record grows through the context before the rebuilt rings are written.
TEST(MorvaneVerify, RebuildGrowsTheWorkRecordFirst)
{
    Call call;
    // The record's arrays belong to the context and are tracked in work_arrays[0]. Growth
    // therefore has to update both the context's entry and the pointers in the record.
    SgShape* rec = &call.ctx->work[0].feature_shape;
    // The shell is 8 by 8, and the hole is a diamond with diagonals 8 and 4 that touches it at (1,
    // 5) and (9, 5). That leaves 64 - 16 = 48 units in an upper and a lower piece.
    const Ring eight = {{1, 1}, {9, 1}, {9, 5}, {9, 9}, {1, 9}, {1, 5}, {1, 1},
                        {1, 5}, {5, 7}, {9, 5}, {5, 3}, {1, 5}};
    ASSERT_EQ(JXS_shape_allocate_zm(call.ctx, 1, 16, 0, 0), 0);
    std::copy(eight.begin(), eight.end(), rec->points);
    rec->numpts = static_cast<int32_t>(eight.size());
    rec->entity = SG_ENTITY_AREA;
    // Twelve points and no spare room: the result needs two rings of six points and a separator,
    // 13 in all, so the record must grow by at least one.
    rec->capacity = rec->numpts;  // as if the record held no more than its points
    // Kept for comparison only; once the record has grown this address must not be read through.
    const void* before = call.ctx->work_arrays[0].points_block;
    ASSERT_EQ(Sg_ShapeVerify(call.ctx, rec), 0);
    EXPECT_EQ(rec->entity, SG_ENTITY_AREA | SG_ENTITY_MULTIPART);
    EXPECT_EQ(rec->numpts, 13);
    EXPECT_GE(rec->capacity, 13);
    EXPECT_NE(call.ctx->work_arrays[0].points_block, before);
    // The record has to follow the block that replaced the old one; a stale pointer here would
    // leave it reading released memory.
    EXPECT_EQ(rec->points, call.ctx->work_arrays[0].points_current);
    EXPECT_EQ(rec->zvalues, nullptr);
    EXPECT_DOUBLE_EQ(rec->area, 48);
}

// Random polygons on a small grid, one to three parts of one or two rings each, so that rings
// cross, touch and nest. The kernel's check and the context's agree in status and result,
// except where the kernel moves a loop nested in a hole into a part of its own.
TEST(MorvaneVerify, AgreesWithTheKernelOnRandomGridPolygons)
{
    Call call;
    // The seed is fixed, so a failing round can be repeated from its number alone.
    std::mt19937 rng(46);
    std::uniform_int_distribution<int64_t> coord(1, 12);
    std::uniform_int_distribution<int> count(3, 6), nparts(1, 3);
    // The weights are for 0, 1 and 2 rings: a part never comes out empty, one ring has a chance of
    // 4 in 5 and two rings 1 in 5.
    std::discrete_distribution<int> nrings({0, 4, 1});
    int compared = 0;
    for (int round = 0; round < 400; ++round) {
        std::vector<Ring> parts;
        for (int p = nparts(rng); p > 0; --p) {
            Ring part;
            for (int r = nrings(rng); r > 0; --r) {
                Ring ring;
                for (int k = count(rng); k > 0; --k) ring.push_back({coord(rng), coord(rng)});
                // Repeats the first point so that the ring is closed; otherwise the rounds would
                // stop at the closing test and never reach crossings or nesting.
                ring.push_back(ring.front());
                part.insert(part.end(), ring.begin(), ring.end());
            }
            parts.push_back(part);
        }
        // Each check gets its own copy, because verification rewrites the points, the entity and
        // the area of the shape it is given.
        ShapePtr a = make_shape(SG_ENTITY_AREA, parts), b = make_shape(SG_ENTITY_AREA, parts);
        const int ka = SgsShapeVerify(a.get());
        const int kb = Sg_ShapeVerify(call.ctx, b.get());
        // Recognises the permitted difference from the outside: the kernel succeeded with several
        // parts but holds another number of points than the context's result. An extra part brings
        // at least a separator with it.
        const bool island = ka == 0 && (a->entity & SG_ENTITY_MULTIPART) && a->numpts != b->numpts;
        if (island) continue;
        ++compared;
        // Failures are compared too: both checks must reject a polygon with the same status, not
        // merely both reject it.
        ASSERT_EQ(ka, kb) << "round " << round;
        if (ka == 0) {
            ASSERT_EQ(points_of(a.get()), points_of(b.get())) << "round " << round;
            ASSERT_EQ(a->entity, b->entity);
            ASSERT_DOUBLE_EQ(a->area, b->area);
        }
    }
    // Keeps the skipped island rounds from hollowing out the test: more than 300 of the 400 must
    // really be compared.
    EXPECT_GT(compared, 300);
}

// An empty shape on a reference with origin (0, 0) and one system unit per plane unit.
ShapePtr plane_shape(int precision = 64)
{
    SgCoordRef* cr = nullptr;
    if (SgCoordRefCreate(&cr) != SG_SUCCESS) return nullptr;
    SgCoordRefSetXY(cr, 0, 0, 1);
    SgCoordRefSetPrecision(cr, precision);
    SgShape* raw = nullptr;
    const SgStatus st = SgShapeCreate(cr, &raw);
    // Released as soon as the shape exists. The tests go on to use and even change s->coordref, so
    // the shape must not depend on this one.
    SgCoordRefFree(cr);
    return st == SG_SUCCESS ? ShapePtr(raw) : nullptr;
}

// Joins the rings into one array and records where each begins: two rings of five points give the
// offsets 0 and 5. The offsets are cleared first, so one vector can serve several calls.
std::vector<SgSimplePoint> plane(const std::vector<std::vector<SgSimplePoint>>& rings, std::vector<int32_t>& offsets)
{
    std::vector<SgSimplePoint> all;
    offsets.clear();
    for (const auto& r : rings) {
        offsets.push_back(static_cast<int32_t>(all.size()));
        all.insert(all.end(), r.begin(), r.end());
    }
    return all;
}

TEST(MorvaneGenerate, PolygonsAreRebuiltWhenTheirRingsComeInTheWrongOrder)
{
    Call call;
    std::vector<int32_t> offsets;
    // The hole first, then its shell: the first check finds a shell inside a shell, the rebuild
    // orders them.
    auto pts = plane({{{5, 5}, {5, 8}, {8, 8}, {8, 5}, {5, 5}}, {{1, 1}, {20, 1}, {20, 20}, {1, 20}, {1, 1}}}, offsets);
    ShapePtr s = plane_shape();
    // Two offsets are passed, so the hole and the shell arrive as separate parts and have to be
    // merged into one.
    ASSERT_EQ(Sg_ShapeGeneratePolygon(call.ctx, static_cast<int32_t>(pts.size()), 2, offsets.data(), pts.data(),
                                      nullptr, nullptr, s.get()),
              0);
    EXPECT_EQ(s->entity, SG_ENTITY_AREA);
    // The shell covers 19 * 19 = 361 units and the hole 3 * 3 = 9.
    EXPECT_DOUBLE_EQ(s->area, 361 - 9);
    // Five points for each ring and no separator, which confirms that the two rings now share one
    // part.
    EXPECT_EQ(s->numpts, 10);

    // A bow tie cannot be repaired: the crossing is the answer.
    auto bow = plane({{{1, 1}, {10, 10}, {10, 1}, {1, 14}, {1, 1}}}, offsets);
    // The sides cross near (6.3, 6.3), between vertices, so no reordering of the rings can help. A
    // null offset array is accepted here for a single part.
    EXPECT_EQ(Sg_ShapeGeneratePolygon(call.ctx, 5, 1, nullptr, bow.data(), nullptr, nullptr, s.get()),
              SG_SELF_INTERSECTING);
    // The shape still held the ten points of the first polygon; a failure must not leave them
    // behind.
    EXPECT_EQ(s->numpts, 0);
    EXPECT_EQ(s->entity, SG_ENTITY_NIL);

    // An offset equal to the point count, here 10, would start a part behind the last point. Valid
    // offsets end at 9.
    const std::vector<int32_t> beyond = {0, static_cast<int32_t>(pts.size())};
    EXPECT_EQ(Sg_ShapeGeneratePolygon(call.ctx, static_cast<int32_t>(pts.size()), 2, beyond.data(), pts.data(),
                                      nullptr, nullptr, s.get()),
              SG_INVALID_PART_OFFSET);
    // Below zero is refused with the same status, before the offset could be used as an index.
    const std::vector<int32_t> negative = {0, -3};
    EXPECT_EQ(Sg_ShapeGeneratePolygon(call.ctx, static_cast<int32_t>(pts.size()), 2, negative.data(), pts.data(),
                                      nullptr, nullptr, s.get()),
              SG_INVALID_PART_OFFSET);
}

TEST(MorvaneGenerate, FailedVerificationLeavesTheShapeEmpty)
{
    Call call;
    ShapePtr s = plane_shape();
    const std::vector<SgSimplePoint> cross = {{1, 1}, {10, 10}, {10, 1}, {1, 10}};
    // The second diagonal crosses the first between their ends, which a simple line may not do.
    EXPECT_EQ(Sg_ShapeGenerateSimpleLine(call.ctx, 4, 1, nullptr, cross.data(), nullptr, nullptr, s.get()),
              SG_SELF_INTERSECTING);
    EXPECT_EQ(s->numpts, 0);
    // The very same points are accepted as a plain line, which is allowed to cross itself.
    ASSERT_EQ(Sg_ShapeGenerateLine(call.ctx, 4, 1, nullptr, cross.data(), nullptr, nullptr, s.get()), 0);
    EXPECT_EQ(s->entity, SG_ENTITY_LINE);
    // Two diagonals of 9 * sqrt(2) and the vertical stretch of 9 between them.
    EXPECT_NEAR(s->length, 9 * std::sqrt(2.0) * 2 + 9, 1e-9);
    const std::vector<double> z = {1, 2};
    // A count of 2 uses the first two entries of the four-point array, matching the two heights.
    ASSERT_EQ(Sg_ShapeGeneratePoint(call.ctx, 2, cross.data(), z.data(), nullptr, s.get()), 0);
    EXPECT_EQ(s->entity, SG_ENTITY_POINT | SG_ENTITY_MULTIPART);
    EXPECT_NE(s->zvalues, nullptr);
    // Heights were given and measures were not, so only the z array may be present.
    EXPECT_EQ(s->mvalues, nullptr);
}

// A work record drops the z array it does not need by clearing its pointer: the array stays
// with the context and the record gets it back at the next growth.
TEST(MorvaneGenerate, WorkRecordKeepsItsArraysWithTheContext)
{
    Call call;
    SgShape* rec = &call.ctx->work[0].feature_shape;
    ShapePtr model = plane_shape();
    // The record's reference belongs to the context. Its contents are put aside here and written
    // back at the end, so that the context is ended with what it set up itself.
    const SgCoordRef saved = *rec->coordref;
    *rec->coordref = *model->coordref;  // a reference without owned systems: a plain copy
    // Remembered from the context's side, since the record's own pointer is about to be cleared.
    int64_t* z_block = call.ctx->work_arrays[0].z_block;
    ASSERT_NE(z_block, nullptr);
    std::vector<int32_t> offsets;
    auto pts = plane({{{1, 1}, {20, 1}, {20, 20}, {1, 20}, {1, 1}}}, offsets);
    // An unchanged block count shows that the z array was neither released nor replaced while the
    // record was filled without heights.
    const long before = ocih_memory_blocks(OCI_DURATION_PROCESS);
    ASSERT_EQ(Sg_ShapeGeneratePolygon(call.ctx, 5, 1, nullptr, pts.data(), nullptr, nullptr, rec), 0);
    EXPECT_EQ(rec->zvalues, nullptr);
    EXPECT_EQ(call.ctx->work_arrays[0].z_block, z_block);
    EXPECT_EQ(ocih_memory_blocks(OCI_DURATION_PROCESS), before);
    EXPECT_DOUBLE_EQ(rec->area, 361);
    *rec->coordref = saved;
}

TEST(MorvaneClamp, RectanglesAndTheirOrientation)
{
    // Each array holds five points as x, y pairs. The names tell the direction of the first side:
    // along_y goes from (0, 0) to (0, 10) and answers 1, along_x goes to (10, 0) and answers 0.
    const double along_y[10] = {0, 0, 0, 10, 10, 10, 10, 0, 0, 0};
    const double along_x[10] = {0, 0, 10, 0, 10, 10, 0, 10, 0, 0};
    // The last point is (1, 0) instead of (0, 0), so the outline does not close and is no
    // rectangle.
    const double open[10] = {0, 0, 0, 10, 10, 10, 10, 0, 1, 0};
    const double nan[10] = {NAN, 0, NAN, 10, 10, 10, 10, 0, NAN, 0};
    // Starts at a value that is neither orientation, so the first check fails if nothing is
    // written.
    int o = -1;
    EXPECT_EQ(is_envelope(along_y, &o), 1);
    EXPECT_EQ(o, 1);
    EXPECT_EQ(is_envelope(along_x, &o), 1);
    EXPECT_EQ(o, 0);
    EXPECT_EQ(is_envelope(open, &o), 0);
    EXPECT_EQ(is_envelope(nan, &o), 0);
}

TEST(MorvaneClamp, CornersMoveOntoTheExtentOnTheSideTheyLeave)
{
    ShapePtr s = plane_shape();
    ASSERT_EQ(SgCoordRefSetXY(s->coordref, -400, -400, 1), 0);
    s->coordref->precision_flags = SG_PRECISION_64BIT;
    double e[4];
    JXS_get_system_extent(s->coordref, e);
    // The extent starts one system unit above the origin, and a unit is taken as 1 / (1 + 0.5):
    // -400 + 0.6667 = -399.3333.
    EXPECT_DOUBLE_EQ(e[0], -399.3333333333333);
    EXPECT_DOUBLE_EQ(e[1], -399.3333333333333);
    EXPECT_NEAR(e[2], 6.0e15, 0.01e15);

    struct Case {
        const char* name;
        double ring[10];
        double expected[10];
    };
    // One pair of limits serves both axes, because the origin is the same in x and y.
    const double lo = e[0], hi = e[2];
    // Each coordinate is moved on its own: values outside go to the nearer limit, while 1000, 10
    // and 0 lie within the range and stay. The order of the corners is kept, also when the ring
    // starts from its maximum corner.
    const std::vector<Case> cases = {
        {"point 0 below the range, point 2 inside",
         {-1000, -1000, 1000, -1000, 1000, 1000, -1000, 1000, -1000, -1000},
         {lo, lo, 1000, lo, 1000, 1000, lo, 1000, lo, lo}},
        {"given from its maximum corner beyond the range",
         {1e16, 1e16, 1e16, 0, 0, 0, 0, 1e16, 1e16, 1e16},
         {hi, hi, hi, 0, 0, 0, 0, hi, hi, hi}},
        {"inside the range, unchanged",
         {0, 0, 0, 10, 10, 10, 10, 0, 0, 0},
         {0, 0, 0, 10, 10, 10, 10, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        double r[10];
        // Clamping works in place through the description, so a copy is handed over and the case's
        // input stays intact.
        std::memcpy(r, c.ring, sizeof r);
        JxsPolygonDescription d{16, 5, r};
        check_out_of_bound(s.get(), &d);
        for (int i = 0; i < 10; ++i) EXPECT_DOUBLE_EQ(r[i], c.expected[i]) << c.name << " value " << i;
    }
}

// WKB bytes built by hand: a byte-order byte, then words and doubles in that order.
struct Bytes {
    std::vector<unsigned char> b;
    // The order in which u32 and f64 write. It holds until the next call of order, so members of
    // one geometry can differ from their container.
    bool little = true;
    // Writes the byte exactly as given, so that invalid orders can be built as well. Both the
    // number 1 and the digit '1' switch to little-endian; any other value, 2 included, is followed
    // by big-endian data.
    Bytes& order(unsigned char o)
    {
        b.push_back(o);
        little = o == 1 || o == '1';
        return *this;
    }
    Bytes& u32(uint32_t v)
    {
        // The shift picks the byte to write next. For the value 3 little-endian gives 03 00 00 00
        // and big-endian 00 00 00 03.
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<unsigned char>(v >> (little ? 8 * i : 8 * (3 - i))));
        return *this;
    }
    Bytes& f64(double d)
    {
        uint64_t v;
        // Copies the bits of the double into an integer so that its bytes can be shifted out; a
        // cast would convert the value instead.
        std::memcpy(&v, &d, 8);
        for (int i = 0; i < 8; ++i) b.push_back(static_cast<unsigned char>(v >> (little ? 8 * i : 8 * (7 - i))));
        return *this;
    }
    // A WKB ring: the point count first, then x and y of each point. The closing point is part of
    // the count and must be in the list.
    Bytes& ring(const std::vector<SgSimplePoint>& pts)
    {
        u32(static_cast<uint32_t>(pts.size()));
        for (const auto& p : pts) f64(p.x).f64(p.y);
        return *this;
    }
    int32_t size() const { return static_cast<int32_t>(b.size()); }
};

// Counter-clockwise with area 361. The hole below runs clockwise and takes away 9, and the third
// ring lies apart with 100, hence the expected areas 352 and 461.
const std::vector<SgSimplePoint> kShell = {{1, 1}, {20, 1}, {20, 20}, {1, 20}, {1, 1}};
const std::vector<SgSimplePoint> kHole = {{5, 5}, {5, 8}, {8, 8}, {8, 5}, {5, 5}};
const std::vector<SgSimplePoint> kApart = {{30, 30}, {40, 30}, {40, 40}, {30, 40}, {30, 30}};

TEST(MorvaneWkb, WriterSizesTypesAndMembers)
{
    Call call;
    ShapePtr s = plane_shape();
    unsigned char buf[256];
    int32_t written = -1;
    // With -1 the type is to come from the shape, and a nil shape has none to offer. Naming type 3
    // in the next call gives an empty polygon instead.
    EXPECT_EQ(Sg_ShapeToWkb(call.ctx, s.get(), 256, -1, 2, 0, &written, buf), SG_WKB_NIL_SHAPE);
    ASSERT_EQ(Sg_ShapeToWkb(call.ctx, s.get(), 256, 3, 2, 0, &written, buf), 0);
    // One byte for the order, four for the type and four for a ring count of 0.
    EXPECT_EQ(written, 9);
    const unsigned char empty[9] = {1, 3, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(buf, empty, 9), 0);

    const std::vector<SgSimplePoint> pts = {{1, 2}, {3, 4}};
    const std::vector<double> z = {5, 6};
    ASSERT_EQ(Sg_ShapeGeneratePoint(call.ctx, 2, pts.data(), z.data(), nullptr, s.get()), 0);
    ASSERT_EQ(Sg_ShapeToWkb(call.ctx, s.get(), 256, 4, 2, 0, &written, buf), 0);
    // A header of 9 bytes, then for each point 5 bytes of its own header and three doubles: 9 + 2
    // * 29 = 67.
    EXPECT_EQ(written, 9 + 2 * (5 + 24));
    uint32_t member = 0;
    // Offset 10 skips the 9 header bytes and the first member's order byte. The word is not
    // aligned there, so it is copied out.
    std::memcpy(&member, buf + 10, 4);
    // Type 1 is a point, and the high bit marks the presence of z.
    EXPECT_EQ(member, 0x80000001u);
    // Sixty bytes are less than the 67 needed; the writer must answer with a status and not run
    // past the size it was told.
    EXPECT_EQ(Sg_ShapeToWkb(call.ctx, s.get(), 60, -1, 2, 0, &written, buf), SG_BUFFER_TOO_SMALL);
}

TEST(MorvaneWkb, ReaderOrdersRingsAndReadsBothByteOrders)
{
    Call call;
    SgShape* rec = &call.ctx->work[0].feature_shape;
    ShapePtr model = plane_shape();
    const SgCoordRef saved = *rec->coordref;
    *rec->coordref = *model->coordref;
    int32_t type = 0;
    // The entity and the area are looked at only where the expected status is 0; the failing cases
    // leave them at 0.
    struct Case {
        const char* name;
        Bytes bytes;
        int status;
        int entity;
        double area;
    };
    std::vector<Case> cases;
    cases.push_back({"shell then hole", Bytes().order(1).u32(3).u32(2).ring(kShell).ring(kHole), 0, SG_ENTITY_AREA, 352});
    // Gives the same result as the order before it: which ring is the shell follows from the
    // geometry, not from its place in the bytes.
    cases.push_back({"hole then shell", Bytes().order(1).u32(3).u32(2).ring(kHole).ring(kShell), 0, SG_ENTITY_AREA, 352});
    cases.push_back({"two rings apart", Bytes().order(1).u32(3).u32(2).ring(kShell).ring(kApart), 0,
                     SG_ENTITY_AREA | SG_ENTITY_MULTIPART, 461});
    {
        Bytes b;
        // The container is big-endian, its first member little-endian and the second big-endian
        // again, so the reader has to take the order from each member afresh.
        b.order(0).u32(6).u32(2);
        b.order(1).u32(3).u32(1).ring(kShell);
        b.order(0).u32(3).u32(1).ring(kApart);
        cases.push_back({"members in the other byte order", b, 0, SG_ENTITY_AREA | SG_ENTITY_MULTIPART, 461});
    }
    cases.push_back({"byte order '1'", Bytes().order('1').u32(3).u32(1).ring(kShell), 0, SG_ENTITY_AREA, 361});
    // The reader refuses the high-bit flag that the writer puts on its point members. It expects z
    // as 1000 added to the type, as in the multi-line further down.
    cases.push_back({"flagged type code", Bytes().order(1).u32(0x80000003u).u32(1).ring(kShell), SG_INVALID_ENTITY_TYPE, 0, 0});
    cases.push_back({"byte order 2", Bytes().order(2).u32(3).u32(1).ring(kShell), SG_WKB_INVALID_BYTE_ORDER, 0, 0});
    {
        Bytes b;
        // The count is 2^28 points. At 16 bytes each that is 2^32, which wraps to 0 in 32-bit
        // arithmetic, so the size test must not be computed that way or the count would seem to
        // fit.
        b.order(1).u32(3).u32(1).u32(0x10000000u).f64(1).f64(1);
        cases.push_back({"count beyond the bytes", b, SG_BUFFER_TOO_SMALL, 0, 0});
    }
    {
        Bytes b;
        // The first member is well formed and only the second carries the flag, so the type must
        // be checked for each member and not just once.
        b.order(1).u32(4).u32(2).order(1).u32(1).f64(1).f64(2).order(1).u32(0x80000001u).f64(3).f64(4);
        cases.push_back({"multipoint member with a flagged type", b, SG_INVALID_ENTITY_TYPE, 0, 0});
    }
    // The outer geometry is a multipolygon whose single member claims no rings.
    cases.push_back({"polygon with a ring count of 0", Bytes().order(1).u32(6).u32(1).order(1).u32(3).u32(0),
                     SG_INVALID_PART_COUNT, 0, 0});
    for (const Case& c : cases) {
        EXPECT_EQ(Sg_ShapeFromWkb(call.ctx, c.bytes.b.data(), c.bytes.size(), &type, rec), c.status) << c.name;
        // After a failure the contents of the record are not compared.
        if (c.status != 0) continue;
        EXPECT_EQ(rec->entity, c.entity) << c.name;
        EXPECT_DOUBLE_EQ(rec->area, c.area) << c.name;
    }
    Bytes line;
    // Type 1005 is a multi-line with z and 1002 a line with z. The two members again use different
    // byte orders.
    line.order(1).u32(1005).u32(2).order(1).u32(1002).u32(2).f64(1).f64(1).f64(7).f64(2).f64(2).f64(7);
    line.order(0).u32(1002).u32(2).f64(3).f64(3).f64(8).f64(4).f64(4).f64(8);
    ASSERT_EQ(Sg_ShapeFromWkb(call.ctx, line.b.data(), line.size(), &type, rec), 0);
    EXPECT_EQ(type, 1005);
    EXPECT_EQ(rec->entity, SG_ENTITY_SIMPLE_LINE | SG_ENTITY_MULTIPART);
    // Two points for each line and one separator between the parts. Index 4 is therefore the last
    // point of the second line, with height 8.
    EXPECT_EQ(rec->numpts, 5);
    ASSERT_NE(rec->zvalues, nullptr);
    EXPECT_EQ(rec->zvalues[4], 8);
    *rec->coordref = saved;
}

TEST(MorvaneWkb, RectanglesBeyondTheRangeAreClamped)
{
    Call call;
    ShapePtr s = plane_shape(32);
    int32_t type = 0;
    // A closed ring of five points along the axes, which is the form that is clamped instead of
    // refused.
    const std::vector<SgSimplePoint> big = {{-5, -5}, {1e12, -5}, {1e12, 1e12}, {-5, 1e12}, {-5, -5}};
    Bytes b;
    b.order(1).u32(3).u32(1).ring(big);
    ASSERT_EQ(Sg_ShapeFromWkb(call.ctx, b.b.data(), b.size(), &type, s.get()), 0);
    EXPECT_EQ(s->numpts, 5);
    EXPECT_EQ(s->entity, SG_ENTITY_AREA);
    // The lower limit is system unit 1, not 0, so -5 ends up at 1.
    EXPECT_EQ(s->envelope.minx, 1);
    EXPECT_EQ(s->envelope.maxx, 1431655764);  // (2^31 - 2) / (units + 0.5), as the extent is taken
    auto six = big;
    // Adds a point on the lower side. The outline is the same, but with six points it no longer
    // passes as a rectangle, so the coordinates beyond the range become an error.
    six.insert(six.begin() + 1, SgSimplePoint{10, -5});
    Bytes c;
    c.order(1).u32(3).u32(1).ring(six);
    EXPECT_EQ(Sg_ShapeFromWkb(call.ctx, c.b.data(), c.size(), &type, s.get()), SG_COORD_OUT_OF_RANGE);
}

// Geometries written by GEOS are read and written again; GEOS reads the bytes back as the
// same geometry after normalising both.
TEST(MorvaneWkb, RoundTripThroughGeos)
{
    Call call;
    k1test::Geos geos;
    GEOSContextHandle_t h = geos.h();
    const char* texts[] = {
        "POINT (3 4)",
        "MULTIPOINT Z ((1 2 3), (4 5 6))",
        "LINESTRING (1 1, 5 9, 9 1)",
        "MULTILINESTRING ((1 1, 5 5), (6 6, 9 1))",
        "POLYGON ((1 1, 20 1, 20 20, 1 20, 1 1), (5 5, 5 8, 8 8, 8 5, 5 5))",
        "MULTIPOLYGON (((1 1, 10 1, 10 10, 1 10, 1 1)), ((20 20, 30 20, 30 30, 20 30, 20 20)))",
    };
    GEOSWKBWriter* w = GEOSWKBWriter_create_r(h);
    // The ISO flavour writes z as 1000 added to the type code, the form Sg_ShapeFromWkb accepts;
    // GEOS's extended flavour would set the high bit.
    GEOSWKBWriter_setFlavor_r(h, w, GEOS_WKB_ISO);
    GEOSWKBReader* r = GEOSWKBReader_create_r(h);
    for (const char* t : texts) {
        auto src = geos.read(t);
        ASSERT_NE(src.g, nullptr) << t;
        // Set anew for each text, because one writer serves them all and the one with heights must
        // not lose its z.
        GEOSWKBWriter_setOutputDimension_r(h, w, GEOSHasZ_r(h, src.g) ? 3 : 2);
        size_t n = 0;
        unsigned char* bytes = GEOSWKBWriter_write_r(h, w, src.g, &n);
        ShapePtr s = plane_shape();
        int32_t type = 0;
        ASSERT_EQ(Sg_ShapeFromWkb(call.ctx, bytes, static_cast<int32_t>(n), &type, s.get()), 0) << t;
        // The buffer was allocated by GEOS and has to go back through its own free function. The
        // shape is complete by now and does not need the bytes.
        GEOSFree_r(h, bytes);
        std::vector<unsigned char> out(1024);
        int32_t written = 0;
        ASSERT_EQ(Sg_ShapeToWkb(call.ctx, s.get(), 1024, -1, 2, 0, &written, out.data()), 0) << t;
        GEOSGeometry* back = GEOSWKBReader_read_r(h, r, out.data(), static_cast<size_t>(written));
        ASSERT_NE(back, nullptr) << t;
        GEOSNormalize_r(h, src.g);
        GEOSNormalize_r(h, back);
        // A tolerance of 0 asks for identical coordinates, which the whole numbers used here allow
        // with one system unit per plane unit.
        EXPECT_EQ(GEOSEqualsExact_r(h, src.g, back, 0), 1) << t;
        GEOSGeom_destroy_r(h, back);
    }
    GEOSWKBReader_destroy_r(h, r);
    GEOSWKBWriter_destroy_r(h, w);
}

// Cells in the order BB BI BE IB II IE EB EI EE, F for empty.
std::string cells(const SgRelationMatrix& m)
{
    std::string t;
    // A negative cell is an empty intersection; otherwise the cell is the dimension, 0 for points,
    // 1 for lines and 2 for areas. This order differs from the one GEOS prints, for which
    // reltest::de9im is used.
    for (int c : m.cell) t += c < 0 ? 'F' : static_cast<char>('0' + c);
    return t;
}

// Builds a shape and passes it through the kernel's check, so that rings have their proper
// direction before a relation is asked for. Null means that either step failed.
ShapePtr verified(int entity, const std::vector<Ring>& parts)
{
    ShapePtr s = make_shape(entity, parts);
    if (s && SgsShapeVerify(s.get()) != SG_SUCCESS) return nullptr;
    return s;
}

// A mask of -1 is not compared. A null matrix asks instead that the three cells of the first
// shape's boundary be empty.
struct RelateCase {
    const char* name;
    ShapePtr a, b;
    int mask;
    const char* matrix;
};

TEST(MorvaneRelate, EdgeCases)
{
    Call call;
    std::vector<RelateCase> cases;
    // Points have no boundary, so only the cells II and EE can be filled when both sets are the
    // same.
    cases.push_back({"two equal points", verified(SG_ENTITY_POINT, {{{5, 5}}}), verified(SG_ENTITY_POINT, {{{5, 5}}}),
                     0x8000 | 0x18C2, "FFFF0FFF2"});
    cases.push_back({"two equal simple lines", verified(SG_ENTITY_SIMPLE_LINE, {{{1, 1}, {5, 5}, {9, 1}}}),
                     verified(SG_ENTITY_SIMPLE_LINE, {{{1, 1}, {5, 5}, {9, 1}}}),
                     0x8000 | 0x2 | 0x8 | 0x40 | 0x80 | 0x100 | 0x800 | 0x1000, "0FFF1FFF2"});
    // The shared side x = 11 gives dimension 1 in BB, while II stays empty because the squares lie
    // on opposite sides of it.
    cases.push_back({"areas sharing an edge the opposite way", verified(SG_ENTITY_AREA, {square(1, 1, 11, 11)}),
                     verified(SG_ENTITY_AREA, {square(11, 1, 21, 11)}), 0x8000 | 0x2 | 0x10 | 0x100, "1F1FF2122"});
    // The line's end points are placed too: it starts inside (BI) and ends outside (BE).
    cases.push_back({"line leaving an area by crossing its boundary",
                     verified(SG_ENTITY_SIMPLE_LINE, {{{5, 5}, {8, 5}, {13, 6}, {16, 6}}}),
                     verified(SG_ENTITY_AREA, {square(1, 1, 11, 11)}), 0x8000 | 0x1 | 0x80, "F00011122"});
    // Nothing meets, so the cells follow from the shapes alone: the open line has two end points
    // as its boundary, which puts 0 in EB.
    cases.push_back({"envelopes apart, area first, open line second", verified(SG_ENTITY_AREA, {square(1, 1, 11, 11)}),
                     verified(SG_ENTITY_SIMPLE_LINE, {{{20, 20}, {30, 25}}}), 0x8000, "FF1FF2012"});
    // A closed line has no end points and so no boundary, and EB turns to F where the open line
    // had 0.
    cases.push_back({"envelopes apart, closed line second", verified(SG_ENTITY_AREA, {square(1, 1, 11, 11)}),
                     verified(SG_ENTITY_LINE, {square(20, 20, 30, 30)}), 0x8000, "FF1FF2F12"});
    // The common point fills II and the left-over point (1, 1) fills IE. EI stays empty, so the
    // first set covers the second.
    cases.push_back({"point sets {p, q} and {q}", verified(SG_ENTITY_POINT, {{{1, 1}, {4, 4}}}),
                     verified(SG_ENTITY_POINT, {{{4, 4}}}), 0x8000 | 0x82 | 0x1000, "FFFF00FF2"});
    cases.push_back({"point on an interior vertex of a line", verified(SG_ENTITY_SIMPLE_LINE, {{{1, 1}, {5, 5}, {9, 1}}}),
                     verified(SG_ENTITY_POINT, {{{5, 5}}}), 0x8000 | 0x2 | 0x80 | 0x1000, "FF0F01FF2"});
    // The point meets one end of the line (BI) while the other end lies outside it (BE). The next
    // case is the same pair with the roles exchanged, so its matrix is the transpose.
    cases.push_back({"point on the end point of a line", verified(SG_ENTITY_SIMPLE_LINE, {{{1, 1}, {5, 5}, {9, 1}}}),
                     verified(SG_ENTITY_POINT, {{{1, 1}}}), 0x8000 | 0x2 | 0x200 | 0x1000, "F00FF1FF2"});
    cases.push_back({"end point of a line, point first", verified(SG_ENTITY_POINT, {{{1, 1}}}),
                     verified(SG_ENTITY_SIMPLE_LINE, {{{1, 1}, {5, 5}, {9, 1}}}), 0x8000 | 0x2 | 0x400 | 0x800,
                     "FFF0FF012"});
    cases.push_back({"closed line ring against an area inside it", verified(SG_ENTITY_LINE, {square(1, 1, 21, 21)}),
                     verified(SG_ENTITY_AREA, {square(5, 5, 9, 9)}), -1, nullptr});
    for (RelateCase& c : cases) {
        ASSERT_TRUE(c.a && c.b) << c.name;
        SgStagedShape st{};
        st.shape = c.a.get();
        SgRelationMask mask = 0;
        SgRelationMatrix m{};
        EXPECT_EQ(Sg_SrchTest(call.ctx, &st, c.b.get(), &mask, &m), 0) << c.name;
        // Whatever staging left in st is released before the next case sets up a fresh one.
        SgsFree(st.block);
        if (c.mask >= 0) {
            EXPECT_EQ(mask, c.mask) << c.name << std::hex << " mask " << mask;
        }
        if (c.matrix) {
            EXPECT_EQ(cells(m), c.matrix) << c.name;
        } else {
            // The first shape is a closed line without a boundary, so these cells must be empty
            // whatever the other shape is.
            EXPECT_EQ(m.cell[SG_RM_BB], -1) << c.name;
            EXPECT_EQ(m.cell[SG_RM_BI], -1) << c.name;
            EXPECT_EQ(m.cell[SG_RM_BE], -1) << c.name;
        }
    }
}

// Area and line pairs with every edge horizontal, vertical or at 45 degrees on even grid
// coordinates, so every crossing is a grid point: the matrix equals GEOS's.
TEST(MorvaneRelate, AreaAndLinePairsAgreeWithGeos)
{
    Call call;
    k1test::Geos geos;
    // Even coordinates matter for the diagonals: x - y = 2 and x + y = 12 meet in (7, 5). With odd
    // ones mixed in, such a crossing could fall on a half and be rounded, and the matrices would
    // no longer be comparable.
    reltest::Octilinear gen(4601);
    auto any = [&gen](int k) {
        switch (k % 4) {
        case 0: return gen.rectangle();
        case 1: return gen.diamond();
        case 2: return gen.holed();
        default: return gen.line();
        }
    };
    int compared = 0, differ = 0;
    std::mt19937 pick(46);
    for (int n = 0; n < 4000; ++n) {
        // The two shapes are drawn in sequence from seeded generators, so the same pairs come up
        // on each run.
        const std::string ta = any(static_cast<int>(pick())), tb = any(static_cast<int>(pick()));
        // The library and GEOS each parse the same text, so neither sees geometry already altered
        // by the other.
        ShapePtr a = reltest::wkt(ta), b = reltest::wkt(tb);
        ASSERT_TRUE(a && b) << ta << " | " << tb;
        SgStagedShape st{};
        st.shape = a.get();
        SgRelationMask mask = 0;
        SgRelationMatrix m{};
        ASSERT_EQ(Sg_SrchTest(call.ctx, &st, b.get(), &mask, &m), 0) << ta << " | " << tb;
        SgsFree(st.block);
        const auto ga = geos.read(ta), gb = geos.read(tb);
        char* expected = GEOSRelate_r(geos.h(), ga.g, gb.g);
        ++compared;
        if (reltest::de9im(m) != expected) {
            ++differ;
            // Does not stop the loop: all differing pairs are listed with their text, and the
            // total follows at the end.
            ADD_FAILURE() << ta << " | " << tb << ": " << reltest::de9im(m) << ", GEOS " << expected;
        }
        // The matrix text is allocated by GEOS and must be released through it.
        GEOSFree_r(geos.h(), expected);
    }
    EXPECT_EQ(differ, 0) << "of " << compared;
}

// The matrix of each pair, taken both ways round, against GEOS's.
void ExpectMatricesAsGeos(const std::vector<std::pair<const char*, const char*>>& pairs)
{
    Call call;
    k1test::Geos geos;
    for (const auto& [ta, tb] : pairs) {
        // Swapping exchanges which shape is staged and which is walked, so one pair exercises both
        // roles. The expected matrix is transposed with it.
        for (int swap = 0; swap < 2; ++swap) {
            const char* first = swap ? tb : ta;
            const char* second = swap ? ta : tb;
            ShapePtr a = reltest::wkt(first), b = reltest::wkt(second);
            ASSERT_TRUE(a && b) << first;
            SgStagedShape st{};
            st.shape = a.get();
            SgRelationMask mask = 0;
            SgRelationMatrix m{};
            ASSERT_EQ(Sg_SrchTest(call.ctx, &st, b.get(), &mask, &m), 0) << first;
            SgsFree(st.block);
            const auto ga = geos.read(first), gb = geos.read(second);
            char* expected = GEOSRelate_r(geos.h(), ga.g, gb.g);
            EXPECT_EQ(reltest::de9im(m), expected) << first << " | " << second;
            // The mask is held against GEOS's own predicates as well: bit 0x800 answers covered-by
            // and bit 0x1000 covers. These calls return 2 on an error, hence the comparison with
            // 1.
            EXPECT_EQ((mask & 0x800) != 0, GEOSCoveredBy_r(geos.h(), ga.g, gb.g) == 1) << first << " | " << second;
            EXPECT_EQ((mask & 0x1000) != 0, GEOSCovers_r(geos.h(), ga.g, gb.g) == 1) << first << " | " << second;
            GEOSFree_r(geos.h(), expected);
        }
    }
}

// Pairs whose matrix once came out wrong: a boundary that runs through the other area's
// interior only between common points, and a line along one edge of an area whose boundary
// is exactly as long as the line.
TEST(MorvaneRelate, PiecesBetweenCommonPoints)
{
    // In the first pair the lower side y = 8 runs through the diamond from corner to corner, so
    // its ends are common points and only the stretch between them is inside. In the third, the
    // line measures 2 * 4 * sqrt(2), the same as the diamond's four sides of 2 * sqrt(2), so equal
    // lengths must not be taken for equal boundaries.
    ExpectMatricesAsGeos({
        {"POLYGON ((10 8, 14 4, 18 8, 14 12, 10 8))",
         "POLYGON ((10 8, 18 8, 18 14, 10 14, 10 8), (12 10, 16 10, 16 12, 12 12, 12 10))"},
        {"POLYGON ((2 12, 8 12, 8 20, 2 20, 2 12))", "POLYGON ((4 12, 6 10, 8 12, 6 14, 4 12))"},
        {"LINESTRING (10 12, 14 8, 18 12)", "POLYGON ((8 10, 10 8, 12 10, 10 12, 8 10))"},
    });
}

// Boundaries that touch without crossing: a line lying along part of an area's edge (below,
// beside, and along the outer edge of an area with a hole), edges shared in opposite directions
// with the other's hole, a hole of one area inside the other, and a ring that passes through
// two corners of the other's hole. None of these boundaries reaches the other's exterior.
TEST(MorvaneRelate, BoundariesAlongTheOthersBoundary)
{
    // In the last pair the second area fills the first one's hole exactly: the boundaries coincide
    // there, yet the interiors have nothing in common. In the pair with the diamond, its sides
    // pass through the hole's corners (8, 4) and (8, 8).
    ExpectMatricesAsGeos({
        {"POLYGON ((2 2, 10 2, 10 4, 2 4, 2 2))", "LINESTRING (6 2, 8 2)"},
        {"POLYGON ((0 10, 8 10, 8 18, 0 18, 0 10))", "LINESTRING (8 16, 8 12)"},
        {"POLYGON ((6 6, 16 6, 16 12, 6 12, 6 6))", "LINESTRING (8 12, 14 12)"},
        {"LINESTRING (2 2, 4 2)", "POLYGON ((0 2, 6 2, 6 8, 0 8, 0 2), (2 4, 4 4, 4 6, 2 6, 2 4))"},
        {"POLYGON ((0 12, 4 12, 4 16, 0 16, 0 12))",
         "POLYGON ((0 10, 6 10, 6 18, 0 18, 0 10), (2 14, 4 14, 4 16, 2 16, 2 14))"},
        {"POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0), (2 4, 6 4, 6 8, 2 8, 2 4))",
         "POLYGON ((2 4, 10 4, 10 10, 2 10, 2 4), (6 6, 8 6, 8 8, 6 8, 6 6))"},
        {"POLYGON ((0 0, 8 0, 8 6, 0 6, 0 0))", "POLYGON ((0 0, 8 0, 8 8, 0 8, 0 0), (4 2, 6 2, 6 4, 4 4, 4 2))"},
        {"POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0), (6 4, 8 4, 8 8, 6 8, 6 4))",
         "POLYGON ((2 6, 6 2, 10 6, 6 10, 2 6))"},
        {"POLYGON ((8 4, 14 4, 14 12, 8 12, 8 4), (10 6, 12 6, 12 10, 10 10, 10 6))",
         "POLYGON ((10 6, 14 6, 14 10, 10 10, 10 6))"},
        {"POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0), (4 4, 6 4, 6 6, 4 6, 4 4))", "POLYGON ((4 4, 6 4, 6 6, 4 6, 4 4))"},
    });
}

TEST(MorvaneSearch, MethodsAndTheirPreTests)
{
    Call call;
    ShapePtr area = verified(SG_ENTITY_AREA, {square(1, 1, 11, 11)});
    ShapePtr line = verified(SG_ENTITY_SIMPLE_LINE, {{{2, 2}, {5, 5}, {9, 2}}});
    ShapePtr other_line = verified(SG_ENTITY_SIMPLE_LINE, {{{2, 2}, {9, 9}}});
    ShapePtr far = verified(SG_ENTITY_SIMPLE_LINE, {{{30, 30}, {40, 40}}});
    // The same points as line but in a separate object, so equality has to come from the
    // coordinates and not from the address.
    ShapePtr twin = verified(SG_ENTITY_SIMPLE_LINE, {{{2, 2}, {5, 5}, {9, 2}}});
    SgRelationMatrix m{};
    SgRelationMask mask = -1;
    // Stages a afresh for each call and presets the mask to -1, so that a routine which leaves the
    // mask untouched is told apart from one that sets it to 0.
    auto comp = [&](SgShape* a, SgShape* b, int method, int flag) {
        SgStagedShape st{};
        st.shape = a;
        mask = -1;
        const int r = Sg_SrchComp(call.ctx, &st, b, method, &mask, &m, flag);
        SgsFree(st.block);
        return r;
    };
    // Method 0 asks for no relation: the call succeeds and the mask is cleared.
    EXPECT_EQ(comp(line.get(), area.get(), 0, 0), 0);
    EXPECT_EQ(mask, 0);
    EXPECT_EQ(comp(line.get(), far.get(), 0, 1), SG_NO_RESULT);
    EXPECT_EQ(comp(line.get(), other_line.get(), 13, 0), SG_NO_RESULT);
    EXPECT_EQ(mask, 0);
    EXPECT_EQ(comp(line.get(), area.get(), 13, 0), 0);
    EXPECT_EQ(mask, 0x8080);
    // Method 14 has no result for any of these partners, not even for the line against itself.
    for (SgShape* b : {area.get(), line.get(), other_line.get(), far.get()}) EXPECT_EQ(comp(line.get(), b, 14, 1), SG_NO_RESULT);
    EXPECT_EQ(comp(line.get(), other_line.get(), 15, 1), SG_NO_RESULT);  // equal envelopes, other counts
    EXPECT_EQ(mask, 0);
    EXPECT_EQ(comp(line.get(), twin.get(), 15, 1), 0);
    EXPECT_EQ(comp(line.get(), area.get(), 9, 1), 0);    // within
    EXPECT_EQ(comp(area.get(), line.get(), 10, 1), 0);   // contains
    // Within depends on the order of the shapes: the area is not inside the line, though the
    // reversed question succeeds.
    EXPECT_EQ(comp(area.get(), line.get(), 9, 1), SG_NO_RESULT);
    EXPECT_EQ(comp(line.get(), other_line.get(), 2, 1), 0);  // shared vertex (2, 2)
    // Method 3 finds nothing, although both lines run along the diagonal from (2, 2): their first
    // segments end at (5, 5) and (9, 9).
    EXPECT_EQ(comp(line.get(), other_line.get(), 3, 1), SG_NO_RESULT);
}

TEST(MorvaneSearch, RelationProgramsAndReferences)
{
    Call call;
    SgCode* within = nullptr;
    // G1 is the staged shape and G2 the one passed beside it. The compiled program is used for
    // three comparisons and released at the end.
    ASSERT_EQ(SgCompareCompile("G1 IN G2", &within), 0);
    ShapePtr area = reltest::wkt("POLYGON ((1 1, 11 1, 11 11, 1 11, 1 1))");
    ShapePtr line = reltest::wkt("LINESTRING (2 2, 5 5, 9 2)");
    // The same polygon text, but read with a scale of 10, so its reference differs from the
    // line's.
    ShapePtr scaled = reltest::wkt("POLYGON ((1 1, 11 1, 11 11, 1 11, 1 1))", 10);
    SgStagedShape st{};
    st.shape = line.get();
    // The answer here is a truth value, 1 for holds and 0 for does not, and not a status where 0
    // would mean success.
    EXPECT_EQ(Sg_ShapeFindRelation(call.ctx, &st, area.get(), within), 1);
    SgsFree(st.block);
    // The block was just freed; starting from an empty structure keeps the next call from finding
    // the old pointer.
    st = SgStagedShape{};
    st.shape = area.get();
    EXPECT_EQ(Sg_ShapeFindRelation(call.ctx, &st, line.get(), within), 0);
    SgsFree(st.block);
    st = SgStagedShape{};
    st.shape = line.get();
    EXPECT_EQ(Sg_ShapeFindRelation(call.ctx, &st, scaled.get(), within), 0);  // other reference
    SgsFree(st.block);
    SgsFree(within);
}

TEST(MorvaneSearch, StagingInTheWorkSpace)
{
    Call call;
    ShapePtr point = verified(SG_ENTITY_POINT, {{{5, 5}}});
    SgStagedShape st{};
    st.shape = point.get();
    // A point has no segments to stage, which is reported as no result and not as an error.
    EXPECT_EQ(Sg_StageShape(call.ctx, &st, nullptr), SG_NO_RESULT);
    // A second ring of positive area: not a hole of its part.
    ShapePtr bad = make_shape(SG_ENTITY_AREA, {[] {
                                  Ring r = square(1, 1, 20, 20);
                                  // Left counter-clockwise on purpose. A proper hole would be
                                  // reversed, and make_shape is used without the check that would
                                  // turn it round.
                                  Ring h = square(5, 5, 8, 8);
                                  r.insert(r.end(), h.begin(), h.end());
                                  return r;
                              }()});
    st = SgStagedShape{};
    st.shape = bad.get();
    EXPECT_EQ(Sg_StageShape(call.ctx, &st, nullptr), SG_SHAPE_INTEGRITY_ERROR);
    // A failed staging must leave no block behind, so there is nothing to release.
    EXPECT_EQ(st.block, nullptr);
    ShapePtr area = verified(SG_ENTITY_AREA, {square(1, 1, 11, 11)});
    st = SgStagedShape{};
    st.shape = area.get();
    ASSERT_EQ(Sg_StageShape(call.ctx, &st, nullptr), 0);
    // The staged data lies in the context's own work space. The test therefore does not free it,
    // unlike the block that SgsStageShape hands out.
    EXPECT_EQ(st.block, call.ctx->workspace.block);
    EXPECT_EQ(st.shell_count, 1);
    const SgSimpleIntPoint in{5, 5}, out{15, 5};
    // The staged form can be used for point location: (5, 5) lies in the square, (15, 5) to the
    // right of it.
    EXPECT_EQ(SgsPointInArea(&in, &st), 1);
    EXPECT_EQ(SgsPointInArea(&out, &st), 0);
}

// Like points_of, but for a bare array with its count, as the arc and intersection routines return
// it.
std::string text(const SgSimpleIntPoint* p, int n)
{
    std::string t;
    for (int i = 0; i < n; ++i) t += "(" + std::to_string(p[i].x) + "," + std::to_string(p[i].y) + ")";
    return t;
}

TEST(MorvaneGeometry, ArcSegments)
{
    // The sign of n gives the direction, negative for clockwise, and its size the number of steps
    // in a full turn.
    struct Case {
        const char* name;
        SgSimpleIntPoint start, end;
        int32_t n;
        double radius;
        const char* expected;
    };
    // Eight steps a turn put a point at 45 degrees, where 10 * 0.7071 = 7.07 becomes 7. The full
    // circle shows -9 and not -10, which agrees with adding 0.5 and dropping the fraction: -9.5
    // becomes -9, while 10.5 becomes 10.
    const std::vector<Case> cases = {
        {"quarter, no step angle between", {10, 0}, {0, 10}, 4, 10, "(10,0)(0,10)"},
        {"quarter, eight steps a turn", {10, 0}, {0, 10}, 8, 10, "(10,0)(7,7)(0,10)"},
        {"full circle", {10, 0}, {10, 0}, 4, 10, "(10,0)(0,10)(-9,0)(0,-9)(10,0)"},
        {"clockwise quarter", {0, 10}, {10, 0}, -8, 10, "(0,10)(7,7)(10,0)"},
        {"radius below 2", {1, 0}, {0, 1}, 8, 1, "(1,0)(0,1)"},
    };
    const SgSimpleIntPoint centre{0, 0};
    for (const Case& c : cases) {
        // A full turn in n steps yields n + 1 points, since the start is repeated as the end, so n
        // + 2 entries are enough. The absolute value is needed for the clockwise case.
        std::vector<SgSimpleIntPoint> out(static_cast<size_t>(std::abs(c.n)) + 2);
        const int k = SgsArcSegment(&c.start, &c.end, &centre, c.n, out.data(), c.radius);
        EXPECT_EQ(text(out.data(), k), c.expected) << c.name;
    }
}

TEST(MorvaneGeometry, EnvelopeRelationIntersectionsAndClusters)
{
    Call call;
    ShapePtr point = verified(SG_ENTITY_POINT, {{{5, 5}}});
    SgStagedShape sp{};
    sp.shape = point.get();
    const SgIntEnvelope far{100, 100, 200, 200};
    // For a point shape the answer is 1 with each of these methods, even though the envelope is
    // far away and sp was never staged.
    for (int method = 0; method <= 16; ++method) EXPECT_EQ(SgsEnvSect(&sp, &far, method), 1) << method;

    ShapePtr area = verified(SG_ENTITY_AREA, {square(1, 1, 11, 11)});
    SgStagedShape sa{};
    sa.shape = area.get();
    ASSERT_EQ(SgsStageShape(&sa, nullptr), 0);
    const SgIntEnvelope inner{3, 3, 5, 5}, apart{20, 20, 30, 30};
    // The envelope lies wholly inside the square, and the answer is the covers bit of the relation
    // mask. The same envelope with method 3 gives 0.
    EXPECT_EQ(SgsEnvSect(&sa, &inner, 6), 0x1000);
    EXPECT_EQ(SgsEnvSect(&sa, &inner, 3), 0);
    EXPECT_EQ(SgsEnvSect(&sa, &apart, 6), 0);
    EXPECT_EQ(SgsEnvSect(&sa, &apart, 9), 0);

    // Intersections: the crossing points of a line over the square, sorted; none when apart.
    ShapePtr cross = verified(SG_ENTITY_SIMPLE_LINE, {{{0, 6}, {12, 6}}});
    SgSimpleIntPoint* list = nullptr;
    int32_t count = -1;
    ASSERT_EQ(SgsFindIntersections(&sa, cross.get(), &list, &count), 0);
    // The line y = 6 enters the square at x = 1 and leaves it at x = 11; its own end points lie
    // outside and are not listed.
    EXPECT_EQ(text(list, count), "(1,6)(11,6)");
    // The list belongs to the caller, who has to release it.
    SgsFree(list);
    ShapePtr away = verified(SG_ENTITY_SIMPLE_LINE, {{{30, 30}, {40, 30}}});
    ASSERT_EQ(SgsFindIntersections(&sa, away.get(), &list, &count), 0);
    EXPECT_EQ(count, 0);
    // The variable still held the address freed above, so this also shows that the routine
    // overwrites it when there is nothing to return.
    EXPECT_EQ(list, nullptr);
    // Freed only now, because the one staging serves the envelope tests and both intersection
    // searches.
    SgsFree(sa.block);

    const SgSimpleIntPoint s1[2] = {{1, 1}, {5, 5}}, s2[2] = {{1, 1}, {6, 0}};
    // The second points are (5, 5) and (6, 0): x decides before y, so the first segment is the
    // smaller one although its y is larger.
    EXPECT_EQ(SgsLineComp(s1, s2), -1);  // same first point, second by x
    EXPECT_EQ(SgsLineComp(s2, s1), 1);
    EXPECT_EQ(SgsLineComp(s1, s1), 0);

    ShapePtr triangle = verified(SG_ENTITY_AREA, {{{1, 1}, {20, 1}, {10, 15}, {1, 1}}});
    ShapePtr inside = verified(SG_ENTITY_POINT, {{{10, 5}}});
    // Filled with -1, which is no index, so the entry the routine writes can be told from the
    // rest.
    int32_t idx[4] = {-1, -1, -1, -1};
    // The return value is the number of points found inside, and idx receives their positions in
    // the second shape.
    EXPECT_EQ(SgsClpip(triangle.get(), inside.get(), idx), 1);
    EXPECT_EQ(idx[0], 0);
    ShapePtr as_line = verified(SG_ENTITY_LINE, {{{1, 1}, {20, 1}, {10, 15}, {1, 1}}});
    // The same outline as a line encloses nothing and so gives no result.
    EXPECT_EQ(SgsClpip(as_line.get(), inside.get(), idx), SG_NO_RESULT);
    ShapePtr cluster = verified(SG_ENTITY_POINT, {{{30, 3}, {10, 5}, {2, 14}, {12, 4}}});
    // The cluster is reduced in place: (30, 3) and (2, 14) lie outside the triangle, and the two
    // points inside move to the front in the order they had.
    EXPECT_EQ(SgsPipClust(triangle.get(), cluster.get()), 2);
    EXPECT_EQ(text(cluster->points, 2), "(10,5)(12,4)");
}

}  // namespace

#endif
