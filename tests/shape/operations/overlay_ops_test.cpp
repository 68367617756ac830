/* The overlay operations, union and clip: argument checks and nil operands, each comparison
 * kind of the driver (points, lines, areas and their mixtures), intersection of shapes that
 * only touch, the resolution scaling under SGMAXRESOVERLAY (outputs scaled back exactly), the
 * retries that must end, one record passed as both operands, union of every dimension and its
 * ladders, and clipping to an envelope. */
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>

#include "overlay_fixtures.h"
#include "shape/kernel/sg_verify.h"
#include "shape/model/sg_accessors.h"
#include "shape/model/sg_coordref.h"
#include "shape/model/sg_generate.h"
#include "shape/operations/sg_overlay_ops.h"
#include "shape/operations/sg_overlay_ops_work.h"

namespace {

using namespace ovtest;

const char* const kS1 = "POLYGON((1 1,11 1,11 11,1 11,1 1))";
const char* const kS2 = "POLYGON((11 1,21 1,21 11,11 11,11 1))";

/* Sets an environment variable for the scope. */
class EnvGuard {
public:
    explicit EnvGuard(const char* name) : name_(name) { setenv(name, "1", 1); }
    ~EnvGuard() { unsetenv(name_); }
    EnvGuard(const EnvGuard&) = delete;
    EnvGuard& operator=(const EnvGuard&) = delete;

private:
    const char* name_;
};

/* A common list freed with SgShapeFreeArray. */
struct List {
    int32_t count = -1;
    SgShape** shapes = nullptr;
    ~List() { SgShapeFreeArray(count, shapes); }
    SgShape* operator[](int i) const { return shapes[i]; }
};

/* A shape as text in system units: kind, then its parts, e.g. LINE(0 5,1 5)(11 5,20 5). The
 * parts of an area are sorted and each ring starts at its smallest point, as rings compare. */
std::string text(const SgShape* s)
{
    if (!s) return "(null)";
    static const char* const kinds[] = {"NIL", "POINT", "LINE", "", "SIMPLELINE", "", "", "", "AREA"};
    const int base = s->entity & 0xff;
    if (base > 8 || !*kinds[base]) return "entity " + std::to_string(s->entity);
    if (base == SG_ENTITY_NIL) return kinds[base];
    std::vector<std::string> parts;
    for (const Ring& part : parts_of(s)) {
        std::string t = "(";
        std::vector<Ring> rings = {part};
        if (base == SG_ENTITY_AREA) {
            SgShape view = {};
            view.points = const_cast<P*>(part.data());
            view.numpts = static_cast<int32_t>(part.size());
            rings = rings_of(&view);
            for (Ring& r : rings) r = canonical(r);
        }
        for (const Ring& r : rings)
            for (const P& p : r) t += (t.size() > 1 ? "," : "") + std::to_string(p.x) + " " + std::to_string(p.y);
        parts.push_back(t + ")");
    }
    if (base == SG_ENTITY_AREA) std::sort(parts.begin(), parts.end());
    std::string t = kinds[base];
    for (const std::string& p : parts) t += p;
    return t;
}

std::string texts(const List& l)
{
    std::string t;
    for (int32_t i = 0; i < l.count; ++i) t += (i ? " | " : "") + text(l[i]);
    return t;
}

std::vector<P> points_of(const SgShape* s) { return std::vector<P>(s->points, s->points + s->numpts); }

bool same_points(const std::vector<P>& a, const std::vector<P>& b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](const P& p, const P& q) { return p.x == q.x && p.y == q.y; });
}

/* A shape read from text in a coordinate reference of another resolution. */
ShapePtr wkt_other_units(const char* t)
{
    SgCoordRef* cr = nullptr;
    SgCoordRefCreate(&cr);
    SgCoordRefSetXY(cr, 0, 0, 10);
    SgShape* s = nullptr;
    SgShapeCreate(cr, &s);
    SgCoordRefFree(cr);
    int32_t found = 0;
    EXPECT_EQ(SgShapeFromText(0, t, &found, s), SG_SUCCESS);
    return ShapePtr(s);
}

/* ------------------------------------------------------------------ argument checks */

TEST(OverlayOperations, RefusalsAndNilOperands)
{
    ShapePtr a = wkt(kS1), b = wkt(kS2), one = empty_shape(), two = empty_shape(), nil = empty_shape();
    List l;
    SgShape bare = {};
    EXPECT_EQ(SgShapeOverlay(&bare, b.get(), &l.count, one.get(), &l.shapes, two.get()), SG_INVALID_SHAPE_OBJECT);
    EXPECT_EQ(SgShapeOverlay(a.get(), b.get(), &l.count, &bare, &l.shapes, two.get()), SG_INVALID_SHAPE_OBJECT);
    EXPECT_EQ(SgShapeOverlay(a.get(), b.get(), nullptr, one.get(), &l.shapes, two.get()), SG_INVALID_POINTER);
    EXPECT_EQ(SgShapeOverlay(a.get(), b.get(), &l.count, one.get(), nullptr, two.get()), SG_INVALID_POINTER);
    SgShapeSetReadOnly(two.get(), 1);
    EXPECT_EQ(SgShapeOverlay(a.get(), b.get(), &l.count, one.get(), &l.shapes, two.get()), SG_READ_ONLY_SHAPE);
    SgShapeSetReadOnly(two.get(), 0);
    /* An output that is an operand would be emptied before it is read. */
    EXPECT_EQ(SgShapeOverlay(a.get(), b.get(), &l.count, a.get(), &l.shapes, two.get()), SG_INVALID_POINTER);
    EXPECT_EQ(SgShapeDifference(a.get(), b.get(), a.get()), SG_INVALID_POINTER);
    EXPECT_EQ(SgShapeUnion(a.get(), b.get(), b.get()), SG_INVALID_POINTER);
    EXPECT_EQ(text(a.get()), "AREA(1 1,11 1,11 11,1 11,1 1)");

    /* A nil operand: count 0, one-sided outputs as they were. */
    ShapePtr keep1 = wkt("POINT(3 3)"), keep2 = wkt("POINT(4 4)");
    ASSERT_EQ(SgShapeOverlay(a.get(), nil.get(), &l.count, keep1.get(), &l.shapes, keep2.get()), SG_SUCCESS);
    EXPECT_EQ(l.count, 0);
    EXPECT_EQ(l.shapes, nullptr);
    EXPECT_EQ(text(keep1.get()), "POINT(3 3)");
    EXPECT_EQ(text(keep2.get()), "POINT(4 4)");

    ShapePtr r = empty_shape();
    for (SgStatus (*op)(SgShape*, SgShape*, SgShape*) : {SgShapeDifference, SgShapeSymmetricalDifference}) {
        ASSERT_EQ(op(a.get(), nil.get(), r.get()), SG_SUCCESS);
        EXPECT_DOUBLE_EQ(r->area, 100);
        ASSERT_EQ(op(nil.get(), nil.get(), r.get()), SG_SUCCESS);
        EXPECT_EQ(r->entity, SG_ENTITY_NIL);
    }
    ASSERT_EQ(SgShapeSymmetricalDifference(nil.get(), a.get(), r.get()), SG_SUCCESS);
    EXPECT_DOUBLE_EQ(r->area, 100);
    /* Nothing minus a shape is nothing. */
    ASSERT_EQ(SgShapeDifference(nil.get(), a.get(), r.get()), SG_SUCCESS);
    EXPECT_EQ(r->entity, SG_ENTITY_NIL);
}

TEST(OverlayOperations, DifferentCoordinateReferences)
{
    /* Refused also when the shapes lie far apart. */
    ShapePtr a = wkt(kS1), far = wkt_other_units("POLYGON((100 100,110 100,110 110,100 110,100 100))");
    ShapePtr r = empty_shape();
    List l;
    EXPECT_EQ(SgShapeIntersect(a.get(), far.get(), &l.count, &l.shapes), SG_COORDREFS_INCOMPATIBLE);
    EXPECT_EQ(l.count, 0);
    EXPECT_EQ(SgShapeSymmetricalDifference(a.get(), far.get(), r.get()), SG_COORDREFS_INCOMPATIBLE);
    EXPECT_EQ(SgShapeUnion(a.get(), far.get(), r.get()), SG_COORDREFS_INCOMPATIBLE);
    EXPECT_EQ(r->entity, SG_ENTITY_NIL);
}

/* ------------------------------------------------------------------ comparison kinds */

struct KindCase {
    const char* name;
    const char* first;
    const char* second;
    const char* first_only;
    const char* common;
    const char* second_only;
};

TEST(OverlayOperations, EveryComparisonKind)
{
    const KindCase cases[] = {
        {"points: a point repeated in the first is common once per occurrence",
         "MULTIPOINT((1 1),(2 2),(1 1),(3 3))", "MULTIPOINT((1 1),(4 4))", "POINT(2 2,3 3)",
         "POINT(1 1,1 1)", "POINT(4 4)"},
        {"points on and off a line", "MULTIPOINT((5 1),(5 5))", "LINESTRING(1 1,11 1)", "POINT(5 5)", "POINT(5 1)",
         "NIL"},
        {"line against points: the outputs exchanged", "LINESTRING(1 1,11 1)", "MULTIPOINT((5 1),(5 5))", "NIL",
         "POINT(5 1)", "POINT(5 5)"},
        {"a point on a vertex shared by two segments counts once", "POINT(6 1)", "LINESTRING(1 1,6 1,6 6)", "NIL",
         "POINT(6 1)", "NIL"},
        {"a point in the gap between two parts is off the line", "POINT(8 1)",
         "MULTILINESTRING((1 1,6 1),(10 1,14 1))", "POINT(8 1)", "", "NIL"},
        {"points in, on and outside an area", "MULTIPOINT((5 5),(11 6),(15 5),(12 12))", kS1,
         "POINT(15 5,12 12)", "POINT(5 5,11 6)", "NIL"},
        {"area against a point", kS1, "POINT(1 1)", "NIL", "POINT(1 1)", "NIL"},
        {"a line through an area", "LINESTRING(0 5,20 5)", kS1, "SIMPLELINE(0 5,1 5)(11 5,20 5)",
         "SIMPLELINE(1 5,11 5)", "NIL"},
        {"a line wholly outside", "LINESTRING(30 5,40 5)", kS1, "SIMPLELINE(30 5,40 5)", "", "NIL"},
        {"area against a line wholly inside", kS1, "LINESTRING(2 2,8 8)", "NIL", "SIMPLELINE(2 2,8 8)", "NIL"},
        {"lines sharing a stretch and crossing", "LINESTRING(1 1,21 1,21 11)", "LINESTRING(11 1,31 1,31 6,16 6)",
         "LINE(1 1,11 1)(21 1,21 6,21 11)", "LINE(11 1,21 1) | POINT(21 6)",
         "LINE(21 1,31 1,31 6,21 6,16 6)"},
        {"overlapping squares", "POLYGON((1 1,11 1,11 11,1 11,1 1))", "POLYGON((6 6,16 6,16 16,6 16,6 6))",
         "AREA(1 1,11 1,11 6,6 6,6 11,1 11,1 1)", "AREA(6 6,11 6,11 11,6 11,6 6)",
         "AREA(6 11,11 11,11 6,16 6,16 16,6 16,6 11)"},
    };
    for (const KindCase& c : cases) {
        SCOPED_TRACE(c.name);
        ShapePtr a = wkt(c.first), b = wkt(c.second), one = empty_shape(), two = empty_shape();
        List l;
        ASSERT_EQ(SgShapeOverlay(a.get(), b.get(), &l.count, one.get(), &l.shapes, two.get()), SG_SUCCESS);
        EXPECT_EQ(text(one.get()), c.first_only);
        EXPECT_EQ(texts(l), c.common);
        EXPECT_EQ(text(two.get()), c.second_only);
        EXPECT_EQ(l.count == 0, l.shapes == nullptr);
    }
}

TEST(OverlayOperations, CommonPointsAreTypedByTheirCount)
{
    ShapePtr pts = wkt("MULTIPOINT((5 1),(5 5))"), line = wkt("LINESTRING(1 1,11 1)");
    ShapePtr one = empty_shape(), two = empty_shape();
    List l;
    ASSERT_EQ(SgShapeOverlay(pts.get(), line.get(), &l.count, one.get(), &l.shapes, two.get()), SG_SUCCESS);
    ASSERT_EQ(l.count, 1);
    EXPECT_EQ(l[0]->entity, SG_ENTITY_POINT);
    EXPECT_EQ(one->entity, SG_ENTITY_POINT);
    EXPECT_EQ(one->zvalues, nullptr);
    EXPECT_EQ(two->entity, SG_ENTITY_NIL);
}

TEST(OverlayOperations, IntersectionOfLinesUnderMaximumResolution)
{
    /* The shared stretch and the crossing point, the same when the operands are rescaled to
     * the finest grid: every output scaled back and verified, the operands restored. */
    const char* const first = "LINESTRING(1 1,21 1,21 11)";
    const char* const second = "LINESTRING(11 1,31 1,31 6,16 6)";
    for (bool finest : {false, true}) {
        SCOPED_TRACE(finest ? "SGMAXRESOVERLAY" : "own resolution");
        std::unique_ptr<EnvGuard> guard(finest ? new EnvGuard(SG_ENV_MAX_RESOLUTION) : nullptr);
        ShapePtr a = wkt(first), b = wkt(second);
        const std::vector<P> before = points_of(b.get());
        List l;
        ASSERT_EQ(SgShapeIntersect(a.get(), b.get(), &l.count, &l.shapes), SG_SUCCESS);
        EXPECT_EQ(texts(l), "LINE(11 1,21 1) | POINT(21 6)");
        ASSERT_EQ(l.count, 2);
        /* Outputs verified after scaling back have their measures cached. */
        if (finest) {
            EXPECT_TRUE(l[0]->flags & SG_FLAG_EXTENT_VALID);
            EXPECT_EQ(l[0]->envelope.maxx, 21);
            EXPECT_DOUBLE_EQ(l[0]->length, 10);
        }
        EXPECT_TRUE(same_points(points_of(b.get()), before));
        EXPECT_EQ(b->envelope.maxx, 31);
    }
}

TEST(OverlayOperations, CrossingsRoundedToOnePointAreOnePoint)
{
    /* A line running out and back three units apart, crossed where its stretches lie a third
     * of a unit apart: both crossings round to (90 10), which is one point of the answer. */
    ShapePtr a = wkt("LINESTRING(1 10,100 10,1 13)"), b = wkt("LINESTRING(90 5,90 15)");
    List l;
    ASSERT_EQ(SgShapeIntersect(a.get(), b.get(), &l.count, &l.shapes), SG_SUCCESS);
    EXPECT_EQ(texts(l), "POINT(90 10)");
}

TEST(OverlayOperations, AreasUnderMaximumResolution)
{
    EnvGuard guard(SG_ENV_MAX_RESOLUTION);
    ShapePtr a = wkt("POLYGON((1 1,11 1,11 11,1 11,1 1))"), b = wkt("POLYGON((6 6,16 6,16 16,6 16,6 6))");
    ShapePtr one = empty_shape(), two = empty_shape();
    List l;
    ASSERT_EQ(SgShapeOverlay(a.get(), b.get(), &l.count, one.get(), &l.shapes, two.get()), SG_SUCCESS);
    EXPECT_EQ(texts(l), "AREA(6 6,11 6,11 11,6 11,6 6)");
    EXPECT_DOUBLE_EQ(one->area, 75);
    EXPECT_DOUBLE_EQ(two->area, 75);
    EXPECT_EQ(text(a.get()), "AREA(1 1,11 1,11 11,1 11,1 1)");
}

TEST(OverlayOperations, IntersectionOfAreasThatOnlyTouch)
{
    ShapePtr a = wkt(kS1), b = wkt(kS2);
    List l;
    ASSERT_EQ(SgShapeIntersect(a.get(), b.get(), &l.count, &l.shapes), SG_SUCCESS);
    EXPECT_EQ(texts(l), "LINE(11 1,11 11)");
    /* Corners touching: the touching point. */
    ShapePtr c = wkt("POLYGON((21 11,31 11,31 21,21 21,21 11))");
    List m;
    ASSERT_EQ(SgShapeIntersect(b.get(), c.get(), &m.count, &m.shapes), SG_SUCCESS);
    EXPECT_EQ(texts(m), "POINT(21 11)");
}

TEST(OverlayOperations, DifferencesAndSymmetricDifferences)
{
    struct Case {
        const char* name;
        SgStatus (*op)(SgShape*, SgShape*, SgShape*);
        const char* first;
        const char* second;
        SgStatus status;
        const char* result;
    };
    const Case cases[] = {
        {"area minus line is the area", SgShapeDifference, kS1, "LINESTRING(0 5,20 5)", 0,
         "AREA(1 1,11 1,11 11,1 11,1 1)"},
        {"line minus area: its outside pieces", SgShapeDifference, "LINESTRING(0 5,20 5)", kS1, 0,
         "SIMPLELINE(0 5,1 5)(11 5,20 5)"},
        {"points minus points", SgShapeDifference, "MULTIPOINT((1 1),(2 2))", "POINT(2 2)", 0, "POINT(1 1)"},
        {"area minus area", SgShapeDifference, kS1, "POLYGON((6 0,16 0,16 16,6 16,6 0))", 0,
         "AREA(1 1,6 1,6 11,1 11,1 1)"},
        {"point and area have no symmetric difference", SgShapeSymmetricalDifference, "POINT(1 1)", kS1,
         SG_INCOMPATIBLE_SHAPES, "NIL"},
        {"symmetric difference of overlapping squares", SgShapeSymmetricalDifference, kS1,
         "POLYGON((6 6,16 6,16 16,6 16,6 6))", 0,
         "AREA(1 1,11 1,11 6,6 6,6 11,1 11,1 1)(6 11,11 11,11 6,16 6,16 16,6 16,6 11)"},
        {"symmetric difference of points", SgShapeSymmetricalDifference, "MULTIPOINT((1 1),(2 2))",
         "MULTIPOINT((2 2),(3 3))", 0, "POINT(1 1,3 3)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShapePtr a = wkt(c.first), b = wkt(c.second), r = wkt("POINT(7 7)");
        EXPECT_EQ(c.op(a.get(), b.get(), r.get()), c.status);
        EXPECT_EQ(text(r.get()), c.result);
    }
}

TEST(OverlayOperations, SymmetricDifferenceOfLineAndSimpleLine)
{
    ShapePtr line = wkt("LINESTRING(1 1,21 1)"), simple = wkt("LINESTRING(11 1,31 1)"), r = empty_shape();
    simple->entity = SG_ENTITY_SIMPLE_LINE;
    line->entity = SG_ENTITY_LINE;
    ASSERT_EQ(SgShapeSymmetricalDifference(line.get(), simple.get(), r.get()), SG_SUCCESS);
    EXPECT_EQ(text(r.get()), "LINE(1 1,11 1)(21 1,31 1)");
    EXPECT_EQ(simple->entity, SG_ENTITY_SIMPLE_LINE);
    ASSERT_EQ(SgShapeSymmetricalDifference(simple.get(), line.get(), r.get()), SG_SUCCESS);
    EXPECT_EQ(text(r.get()), "LINE(21 1,31 1)(1 1,11 1)");
    EXPECT_EQ(simple->entity, SG_ENTITY_SIMPLE_LINE);
}

TEST(OverlayOperations, OneRecordAsBothOperands)
{
    /* Each operand is rescaled in place by itself: one record passed twice is overlaid with a
     * copy of itself and comes back unchanged. */
    EnvGuard guard(SG_ENV_MAX_RESOLUTION);
    ShapePtr a = wkt("POLYGON((1 1,11 1,11 11,1 11,1 1))"), r = empty_shape();
    List l;
    ASSERT_EQ(SgShapeIntersect(a.get(), a.get(), &l.count, &l.shapes), SG_SUCCESS);
    EXPECT_EQ(texts(l), "AREA(1 1,11 1,11 11,1 11,1 1)");
    ASSERT_EQ(SgShapeUnion(a.get(), a.get(), r.get()), SG_SUCCESS);
    EXPECT_DOUBLE_EQ(r->area, 100);
    ASSERT_EQ(SgShapeSymmetricalDifference(a.get(), a.get(), r.get()), SG_SUCCESS);
    EXPECT_EQ(r->entity, SG_ENTITY_NIL);
    EXPECT_EQ(text(a.get()), "AREA(1 1,11 1,11 11,1 11,1 1)");
    EXPECT_EQ(a->envelope.maxx, 11);
}

TEST(OverlayOperations, AreaRetryAtTheFinestResolutionEnds)
{
    /* Two overlapping squares as the parts of one (invalid) area: the engine cannot settle
     * them at any resolution. Spanning nearly the whole coordinate range, the finest factor
     * is 1, so the forced retry does not rescale; its failure is final, not retried again. */
    const int64_t big = (int64_t{1} << 53) - 10, q = big / 4;
    for (int64_t unit : {int64_t{1}, q / 4}) {
        SCOPED_TRACE(unit == 1 ? "small coordinates" : "the whole range");
        const auto sq = [unit](int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
            return Ring{{x0 * unit, y0 * unit}, {x1 * unit, y0 * unit}, {x1 * unit, y1 * unit}, {x0 * unit, y1 * unit},
                        {x0 * unit, y0 * unit}};
        };
        ShapePtr folded = from_points(SG_ENTITY_AREA, {sq(1, 1, 11, 11), sq(3, 3, 13, 13)});
        ShapePtr square = from_points(SG_ENTITY_AREA, {sq(5, 5, 15, 15)});
        List l;
        EXPECT_EQ(SgShapeIntersect(folded.get(), square.get(), &l.count, &l.shapes), SG_NO_RESULT);
        EXPECT_EQ(l.count, 0);
        EXPECT_EQ(l.shapes, nullptr);
        ShapePtr r = wkt("POINT(1 1)");
        EXPECT_EQ(SgShapeDifference(folded.get(), square.get(), r.get()), SG_NO_RESULT);
        EXPECT_EQ(r->entity, SG_ENTITY_NIL);
        EXPECT_EQ(folded->points[1].x, 11 * unit) << "operands scaled back";
    }
}

} // namespace

namespace {

using namespace ovtest;

/* ------------------------------------------------------------------ union */

TEST(ShapeUnion, NilOperandGivesTheOtherUnverified)
{
    /* Two overlapping squares as the parts of one area, which verification would refuse. */
    ShapePtr folded = from_points(SG_ENTITY_AREA, {{{1, 1}, {11, 1}, {11, 11}, {1, 11}, {1, 1}},
                                                   {{3, 3}, {13, 3}, {13, 13}, {3, 13}, {3, 3}}});
    ShapePtr nil = wkt_other_units("POINT(1 1)"), r = empty_shape();
    SgsShapeMakeEmpty(nil.get());
    ASSERT_EQ(SgShapeUnion(nil.get(), folded.get(), r.get()), SG_SUCCESS);
    EXPECT_TRUE(same_points(points_of(r.get()), points_of(folded.get())));
    EXPECT_TRUE(SgCoordRefIsEqual(r->coordref, folded->coordref));
    ASSERT_EQ(SgShapeUnion(nil.get(), nil.get(), r.get()), SG_SUCCESS);
    EXPECT_EQ(r->entity, SG_ENTITY_NIL);
}

struct UnionCase {
    const char* name;
    const char* first;
    const char* second;
    SgStatus status;
    const char* result;
};

TEST(ShapeUnion, EveryDimension)
{
    const UnionCase cases[] = {
        {"point and multipoint", "POINT(2 2)", "MULTIPOINT((1 1),(2 2),(3 3))", 0, "POINT(1 1,2 2,3 3)"},
        {"point and line", "POINT(2 2)", "LINESTRING(1 1,5 5)", SG_INCOMPATIBLE_SHAPES, "NIL"},
        {"line and area", "LINESTRING(1 1,5 5)", kS1, SG_INCOMPATIBLE_SHAPES, "NIL"},
        {"crossing lines: their pieces, without the crossing point",
         "LINESTRING(1 6,11 6)", "LINESTRING(6 1,6 11)", 0, "LINE(1 6,6 6,11 6)(6 1,6 6,6 11)"},
        {"lines sharing a stretch", "LINESTRING(1 1,21 1)", "LINESTRING(11 1,31 1)", 0,
         "LINE(1 1,11 1)(11 1,21 1)(21 1,31 1)"},
        {"squares sharing a side", kS1, kS2, 0, "AREA(1 1,11 1,21 1,21 11,11 11,1 11,1 1)"},
        {"disjoint squares", kS1, "POLYGON((31 1,41 1,41 11,31 11,31 1))", 0,
         "AREA(1 1,11 1,11 11,1 11,1 1)(31 1,41 1,41 11,31 11,31 1)"},
    };
    for (const UnionCase& c : cases) {
        SCOPED_TRACE(c.name);
        ShapePtr a = wkt(c.first), b = wkt(c.second), r = wkt("POINT(7 7)");
        EXPECT_EQ(SgShapeUnion(a.get(), b.get(), r.get()), c.status);
        EXPECT_EQ(text(r.get()), c.result);
    }
}

TEST(ShapeUnion, CrossingLinesAreOneLineOfTwoParts)
{
    ShapePtr a = wkt("LINESTRING(1 6,11 6)"), b = wkt("LINESTRING(6 1,6 11)"), r = empty_shape();
    ASSERT_EQ(SgShapeUnion(a.get(), b.get(), r.get()), SG_SUCCESS);
    EXPECT_EQ(r->entity, 258);
    EXPECT_DOUBLE_EQ(r->length, 20);
    for (const Ring& part : parts_of(r.get()))
        EXPECT_TRUE(std::any_of(part.begin(), part.end(), [](const P& p) { return p.x == 6 && p.y == 6; }));
    /* A line and a simple line are united as lines; the simple one keeps its type. */
    a->entity = SG_ENTITY_LINE;
    b->entity = SG_ENTITY_SIMPLE_LINE;
    ASSERT_EQ(SgShapeUnion(a.get(), b.get(), r.get()), SG_SUCCESS);
    EXPECT_DOUBLE_EQ(r->length, 20);
    EXPECT_EQ(b->entity, SG_ENTITY_SIMPLE_LINE);
}

TEST(ShapeUnion, AreasAtTheFinestResolution)
{
    EnvGuard guard(SG_ENV_MAX_RESOLUTION);
    for (bool verified : {true, false}) {
        SCOPED_TRACE(verified ? "verified" : "SGEXTRAVERIFY");
        std::unique_ptr<EnvGuard> skip(verified ? nullptr : new EnvGuard(SG_ENV_SKIP_UNION_VERIFY));
        ShapePtr a = wkt(kS1), b = wkt("POLYGON((6 6,16 6,16 16,6 16,6 6))"), r = empty_shape();
        ASSERT_EQ(SgShapeUnion(a.get(), b.get(), r.get()), SG_SUCCESS);
        EXPECT_EQ(text(r.get()), "AREA(1 1,11 1,11 6,16 6,16 16,6 16,6 11,1 11,1 1)");
        /* Measured at the operands' resolution, also when nothing verifies the result. */
        EXPECT_DOUBLE_EQ(r->area, 175);
        EXPECT_DOUBLE_EQ(r->length, 60);
        EXPECT_EQ(r->envelope.maxx, 16);
        EXPECT_EQ(text(a.get()), "AREA(1 1,11 1,11 11,1 11,1 1)");
    }
}

/* Two combs of k teeth crossing each other: every pair of teeth crosses in four points, so
 * their union has far more points than the two inputs together. */
std::vector<Ring> combs(int64_t k)
{
    const int64_t top = 40 * k + 30;
    Ring a = {{0, 0}, {40 * k, 0}, {40 * k, 10}};
    for (int64_t i = k - 1; i >= 0; --i)
        for (P p : {P{40 * i + 30, 10}, P{40 * i + 30, top}, P{40 * i + 10, top}, P{40 * i + 10, 10}}) a.push_back(p);
    a.push_back({0, 10});
    a.push_back({0, 0});
    Ring b = {{-20, 20}, {-10, 20}};
    for (int64_t j = 0; j < k; ++j)
        for (P p : {P{-10, 40 * j + 25}, P{40 * k + 5, 40 * j + 25}, P{40 * k + 5, 40 * j + 45}, P{-10, 40 * j + 45}})
            b.push_back(p);
    for (P p : {P{-10, 40 * k + 20}, P{-20, 40 * k + 20}, P{-20, 20}}) b.push_back(p);
    for (Ring* r : {&a, &b})
        for (P& p : *r) p.x += 100, p.y += 100;
    return {a, b};
}

/* A square of W units with k x k small square holes of random sides on a grid of 20 units,
 * listed in random order (as a union lists holes: by area), and a square B inside it over the
 * holes of the first m rows and columns. */
struct HoledSquare {
    int64_t w = 0, b0 = 50, b1 = 0;
    double holes_inside = 0, holes_outside = 0; /* hole areas inside and outside B */
    int64_t inside = 0, outside = 0;            /* hole counts */
    Ring all;                                   /* the outer ring and the holes */

    HoledSquare(int64_t k, int64_t m)
    {
        w = 200 + 20 * k;
        b1 = 100 + 20 * m - 4;
        std::mt19937 rng(11);
        std::uniform_int_distribution<int64_t> side(3, 12);
        std::vector<Ring> holes;
        for (int64_t i = 0; i < k; ++i)
            for (int64_t j = 0; j < k; ++j) {
                const int64_t x = 100 + 20 * i, y = 100 + 20 * j, s = side(rng);
                holes.push_back({{x, y}, {x, y + s}, {x + s, y + s}, {x + s, y}, {x, y}});
                const bool in = i < m && j < m;
                (in ? holes_inside : holes_outside) += static_cast<double>(s * s);
                ++(in ? inside : outside);
            }
        std::shuffle(holes.begin(), holes.end(), rng);
        all = {{0, 0}, {w, 0}, {w, w}, {0, w}, {0, 0}};
        for (const Ring& h : holes) all.insert(all.end(), h.begin(), h.end());
    }
};

/* Union and symmetric difference of an area with very many holes in no spatial order: the
 * shapes' shells are paired through a tree over the shells in tiles, so 10^5 holes take
 * seconds where a tree over the shells as listed (every node covering the whole square) takes
 * about a minute. */
TEST(ShapeUnion, AreaWithManyHolesInAnyOrder)
{
    const int64_t k = qtest_sanitized() ? 60 : 316; /* 3,600 holes: the address checker slows every comparison */
    const HoledSquare h(k, k / 2);
    const double square = static_cast<double>(h.w * h.w), b = static_cast<double>((h.b1 - h.b0) * (h.b1 - h.b0));
    const Ring bring = {{h.b0, h.b0}, {h.b1, h.b0}, {h.b1, h.b1}, {h.b0, h.b1}, {h.b0, h.b0}};
    struct Case {
        const char* name;
        SgStatus (*op)(SgShape*, SgShape*, SgShape*);
        double area;
        int64_t rings;
    } cases[] = {
        /* B fills the holes it covers. */
        {"union", SgShapeUnion, square - h.holes_outside, 1 + h.outside},
        /* The square with B and the holes outside it taken out, and the holes inside B as
         * islands in B's hole. */
        {"symmetric difference", SgShapeSymmetricalDifference, square - b - h.holes_outside + h.holes_inside,
         2 + h.outside + h.inside},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShapePtr a = from_points(SG_ENTITY_AREA, {h.all}), sq = from_points(SG_ENTITY_AREA, {bring}), r = empty_shape();
        const auto start = std::chrono::steady_clock::now();
        ASSERT_EQ(c.op(a.get(), sq.get(), r.get()), SG_SUCCESS);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_DOUBLE_EQ(SgsShapeArea(r.get()), c.area);
        int32_t parts = 0, rings = 0;
        ASSERT_EQ(SgShapeGetNumParts(r.get(), &parts, &rings), SG_SUCCESS);
        EXPECT_EQ(rings, c.rings);
        if (!qtest_sanitized()) EXPECT_LT(seconds, 30.0);
    }
}

TEST(ShapeUnion, ResultsLargerThanTheirRoom)
{
    /* The union grows its result; the buffer's union, whose caller sized the result, answers
     * SG_TOO_MANY_POINTS and leaves the caller's arrays where they were. */
    const std::vector<Ring> c = combs(12);
    ShapePtr a = from_points(SG_ENTITY_AREA, {c[0]}), b = from_points(SG_ENTITY_AREA, {c[1]}), r = empty_shape();
    const int32_t room = 2 * (a->numpts + b->numpts);
    ASSERT_EQ(SgShapeUnion(a.get(), b.get(), r.get()), SG_SUCCESS);
    EXPECT_GT(r->numpts, room);
    EXPECT_EQ(SgsShapeVerify(r.get()), SG_SUCCESS);

    ShapePtr fixed = empty_shape();
    ASSERT_EQ(SgsShapeAllocate(fixed.get(), room, 1, 0), SG_SUCCESS);
    const SgSimpleIntPoint* before = fixed->points;
    EXPECT_EQ(SgsUnionBufferAreas(a.get(), b.get(), fixed.get()), SG_TOO_MANY_POINTS);
    EXPECT_EQ(fixed->points, before);
    EXPECT_EQ(fixed->capacity, room);

    /* With room enough the buffer's union is the same, heights 0. */
    ShapePtr roomy = empty_shape();
    ASSERT_EQ(SgsShapeAllocate(roomy.get(), r->numpts, 1, 0), SG_SUCCESS);
    roomy->zvalues[0] = 9;
    ASSERT_EQ(SgsUnionBufferAreas(a.get(), b.get(), roomy.get()), SG_SUCCESS);
    EXPECT_DOUBLE_EQ(roomy->area, r->area);
    EXPECT_EQ(roomy->zvalues[0], 0);
}

/* The buffer's union writes a caller-sized result in place; it must leave the record as the
 * engine run into a new temporary record and copied over would: every field, every point,
 * heights 0, and the fit judged on the points written, not on a bound. */
TEST(ShapeUnion, InPlaceBufferUnionEqualsTheCopiedEngineRun)
{
    const auto sq = [](int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
        return Ring{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
    };
    const auto with_hole = [&](Ring outer, const Ring& hole) {
        outer.insert(outer.end(), hole.rbegin(), hole.rend());
        return outer;
    };
    const struct {
        const char* name;
        std::vector<Ring> a, b;
    } cases[] = {
        {"overlapping squares", {sq(1, 1, 11, 11)}, {sq(6, 6, 16, 16)}},
        {"hole partly filled", {with_hole(sq(1, 1, 31, 31), sq(11, 11, 21, 21))}, {sq(16, 5, 26, 26)}},
        {"island in a hole", {with_hole(sq(1, 1, 31, 31), sq(6, 6, 26, 26))}, {sq(11, 11, 21, 21)}},
        {"disjoint envelopes", {sq(1, 1, 5, 5)}, {sq(10, 10, 20, 20)}},
        {"one inside the other", {sq(1, 1, 40, 40)}, {sq(10, 10, 20, 20)}},
        {"bridge between two parts", {sq(1, 1, 10, 10), sq(20, 1, 30, 10)}, {sq(5, 4, 25, 7)}},
        {"holes on both sides", {with_hole(sq(1, 1, 21, 21), sq(3, 3, 8, 8))},
         {with_hole(sq(11, 11, 31, 31), sq(24, 24, 29, 29))}},
    };
    /* A record as a caller hands it over: stale fields, a sort store, heights or not. */
    const auto stale = [](int32_t room, bool z) {
        ShapePtr s = empty_shape();
        EXPECT_EQ(SgsShapeAllocate(s.get(), room, z ? 1 : 0, 0), SG_SUCCESS);
        s->capacity = room; /* allocation rounds small counts up; the room is what counts */
        for (int32_t i = 0; i < room; ++i) {
            s->points[i] = {77, 77};
            if (z) s->zvalues[i] = 5;
        }
        s->numpts = 3;
        s->entity = SG_ENTITY_LINE;
        s->area = 7, s->length = 9;
        s->zmin = 1, s->zmax = 2, s->mmin = 3, s->mmax = 4;
        s->reserved_word = 6, s->reserved_long = 8;
        s->envelope = {1, 2, 3, 4};
        s->flags = static_cast<int16_t>(SG_FLAG_AREA_VALID | SG_FLAG_EXTENT_VALID);
        return s;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ShapePtr a = from_points(SG_ENTITY_AREA, c.a), b = from_points(SG_ENTITY_AREA, c.b);
        ShapePtr temp = empty_shape();
        ASSERT_EQ(SgsShapeAllocate(temp.get(), a->numpts + b->numpts + 12, 0, 0), SG_SUCCESS);
        ASSERT_EQ(SgsUnionAreas(a.get(), b.get(), temp.get()), SG_SUCCESS);
        ASSERT_GE(temp->area, SgsShapeArea(a.get())); /* the first attempt stands */
        ASSERT_GE(temp->area, SgsShapeArea(b.get()));
        const int32_t n = temp->numpts;
        for (bool z : {false, true})
            for (int32_t room : {n, n + 40}) {
                SCOPED_TRACE(testing::Message() << "z " << z << " room " << room);
                ShapePtr want = stale(room, z), got = stale(room, z);
                ASSERT_EQ(SgsShapeMemcpy(want.get(), temp.get()), SG_SUCCESS);
                ASSERT_EQ(SgsUnionBufferAreas(a.get(), b.get(), got.get()), SG_SUCCESS);
                EXPECT_EQ(got->numpts, want->numpts);
                EXPECT_EQ(got->entity, want->entity);
                EXPECT_EQ(got->capacity, room);
                EXPECT_EQ(got->flags, want->flags);
                EXPECT_EQ(got->area, want->area);
                EXPECT_EQ(got->length, want->length);
                EXPECT_EQ(got->reserved_word, want->reserved_word);
                EXPECT_EQ(got->reserved_long, want->reserved_long);
                EXPECT_EQ(std::vector<int64_t>({got->zmin, got->zmax, got->mmin, got->mmax}),
                          std::vector<int64_t>({want->zmin, want->zmax, want->mmin, want->mmax}));
                EXPECT_EQ(std::vector<int64_t>({got->envelope.minx, got->envelope.miny, got->envelope.maxx, got->envelope.maxy}),
                          std::vector<int64_t>({want->envelope.minx, want->envelope.miny, want->envelope.maxx, want->envelope.maxy}));
                for (int32_t i = 0; i < want->numpts; ++i) {
                    ASSERT_EQ(got->points[i].x, want->points[i].x) << i;
                    ASSERT_EQ(got->points[i].y, want->points[i].y) << i;
                    if (z) {
                        ASSERT_EQ(got->zvalues[i], want->zvalues[i]) << i;
                    }
                }
                EXPECT_EQ(got->mvalues, nullptr);
            }
        /* One point short of the union: refused, the arrays where they were. */
        ShapePtr small = stale(n - 1, false);
        const SgSimpleIntPoint* before = small->points;
        EXPECT_EQ(SgsUnionBufferAreas(a.get(), b.get(), small.get()), SG_TOO_MANY_POINTS);
        EXPECT_EQ(small->points, before);
        EXPECT_EQ(small->capacity, n - 1);
    }
}

TEST(ShapeUnion, UnsettledAreasFailEmpty)
{
    /* Areas the engine cannot settle at any resolution: the ladders end with no result. */
    ShapePtr folded = from_points(SG_ENTITY_AREA, {{{1, 1}, {11, 1}, {11, 11}, {1, 11}, {1, 1}},
                                                   {{3, 3}, {13, 3}, {13, 13}, {3, 13}, {3, 3}}});
    ShapePtr square = from_points(SG_ENTITY_AREA, {{{5, 5}, {15, 5}, {15, 15}, {5, 15}, {5, 5}}});
    for (bool finest : {false, true}) {
        SCOPED_TRACE(finest ? "SGMAXRESOVERLAY" : "own resolution");
        std::unique_ptr<EnvGuard> guard(finest ? new EnvGuard(SG_ENV_MAX_RESOLUTION) : nullptr);
        ShapePtr r = wkt("POINT(1 1)");
        EXPECT_EQ(SgShapeUnion(folded.get(), square.get(), r.get()), SG_NO_RESULT);
        EXPECT_EQ(r->entity, SG_ENTITY_NIL);
        EXPECT_EQ(folded->points[1].x, 11);
        EXPECT_EQ(square->envelope.maxx, 15);
    }
}

/* ------------------------------------------------------------------ clip */

struct ClipCase {
    const char* name;
    const char* shape;
    SgStatus status;
    const char* result;
};

TEST(ShapeClip, EveryDimension)
{
    const SgEnvelope env = {5, 5, 50, 50};
    const ClipCase cases[] = {
        {"wholly outside", "POLYGON((60 60,70 60,70 70,60 70,60 60))", 0, "NIL"},
        {"an L around the corner: envelopes meet, areas do not",
         "POLYGON((40 60,60 60,60 40,70 40,70 70,40 70,40 60))", 0, "NIL"},
        {"a point on the edge is kept", "POINT(5 20)", 0, "POINT(5 20)"},
        {"one point of a multipoint inside is a point", "MULTIPOINT((1 1),(20 20),(60 60))", 0, "POINT(20 20)"},
        {"a line along the edge is inside", "LINESTRING(5 10,5 40)", 0, "SIMPLELINE(5 10,5 40)"},
        {"a line cut twice is one line of two parts", "LINESTRING(0 20,20 20,20 60,30 60,30 20,60 20)", 0,
         "SIMPLELINE(5 20,20 20,20 50)(30 50,30 20,50 20)"},
        {"an area in part", "POLYGON((0 0,20 0,20 20,0 20,0 0))", 0, "AREA(5 5,20 5,20 20,5 20,5 5)"},
        {"an area wholly inside", "POLYGON((10 10,20 10,20 20,10 20,10 10))", 0, "AREA(10 10,20 10,20 20,10 20,10 10)"},
        {"an area with a hole over the corner",
         "POLYGON((0 0,60 0,60 60,0 60,0 0),(40 40,40 55,55 55,55 40,40 40))", 0,
         "AREA(5 5,50 5,50 40,40 40,40 50,5 50,5 5)"},
    };
    for (const ClipCase& c : cases) {
        SCOPED_TRACE(c.name);
        ShapePtr s = wkt(c.shape), r = wkt("POINT(7 7)");
        EXPECT_EQ(SgShapeClip(s.get(), &env, r.get()), c.status);
        EXPECT_EQ(text(r.get()), c.result);
    }
}

TEST(ShapeClip, RefusalsAndDegenerateEnvelopes)
{
    ShapePtr s = wkt(kS1), r = empty_shape();
    const SgEnvelope inside_out = {50, 5, 5, 50}, flat = {5, 5, 5, 50};
    EXPECT_EQ(SgShapeClip(s.get(), nullptr, r.get()), SG_INVALID_POINTER);
    EXPECT_EQ(SgShapeClip(s.get(), &inside_out, r.get()), SG_INVALID_ENVELOPE);
    EXPECT_EQ(SgShapeClip(s.get(), &inside_out, s.get()), SG_INVALID_ENVELOPE);
    const SgEnvelope env = {5, 5, 50, 50};
    EXPECT_EQ(SgShapeClip(s.get(), &env, s.get()), SG_INVALID_POINTER);
    SgShapeSetReadOnly(r.get(), 1);
    EXPECT_EQ(SgShapeClip(s.get(), &env, r.get()), SG_READ_ONLY_SHAPE);
    SgShapeSetReadOnly(r.get(), 0);
    /* An envelope of no width passes the inside-out test; building its rectangle answers. */
    ShapePtr rect = empty_shape();
    const SgStatus built = SgShapeGenerateRectangle(&flat, rect.get());
    EXPECT_NE(built, SG_SUCCESS);
    EXPECT_EQ(SgShapeClip(s.get(), &flat, r.get()), built);
    EXPECT_EQ(r->entity, SG_ENTITY_NIL);
}

TEST(ShapeClip, PointsKeepHeightsAndMeasures)
{
    ShapePtr s = wkt("MULTIPOINT ZM ((1 1 1 1),(10 10 7 3),(20 20 8 4))"), r = empty_shape();
    const SgEnvelope env = {5, 5, 15, 15};
    ASSERT_EQ(SgShapeClip(s.get(), &env, r.get()), SG_SUCCESS);
    ASSERT_EQ(r->numpts, 1);
    ASSERT_NE(r->zvalues, nullptr);
    ASSERT_NE(r->mvalues, nullptr);
    EXPECT_EQ(r->zvalues[0], s->zvalues[1]);
    EXPECT_EQ(r->mvalues[0], s->mvalues[1]);
}

} // namespace

namespace {

using namespace ovtest;

TEST(OverlayRepairs, ResultsOfTouchingOutlinesAndCollapsedDebris)
{
    /* The union's outline touches itself where a crossing rounds onto a corner of the square,
     * closing a notch of the other shape into a hole, which stays out with the other hole (GEOS
     * on grid 1: 667). */
    ShapePtr a = wkt("POLYGON ((1 7, 8 7, 8 14, 1 14, 1 7))");
    ShapePtr b = wkt("POLYGON ((5 20, 11 17, 7 12, 17 17, 4 3, 13 11, 6 2, 20 7, 22 4, 28 8, 36 7, 37 9, 37 10, 35 12, "
                     "33 24, 25 23, 40 36, 36 36, 36 37, 25 27, 4 33, 8 26, 1 27, 5 20), (18 18, 18 22, 22 22, 22 18, 18 18))");
    ShapePtr r = empty_shape();
    ASSERT_EQ(SgShapeUnion(a.get(), b.get(), r.get()), SG_SUCCESS);
    EXPECT_DOUBLE_EQ(r->area, 667);
    EXPECT_TRUE(has_vertex(r.get(), {17, 17}));
    {
        /* Unverified, the union is the engine's ring as traced, through (8 7) twice; the loop
         * it closes there is a hole of the ring, not an island, so verification takes it as it
         * is: the same rings as the verified union. */
        EnvGuard skip(SG_ENV_SKIP_UNION_VERIFY);
        ShapePtr traced = empty_shape();
        ASSERT_EQ(SgShapeUnion(a.get(), b.get(), traced.get()), SG_SUCCESS);
        ASSERT_EQ(SgsShapeVerify(traced.get()), SG_SUCCESS);
        EXPECT_DOUBLE_EQ(traced->area, 667);
        EXPECT_EQ(text_of(traced.get()), text_of(r.get()));
    }

    /* At the finest resolution a debris ring collapses when scaled back: it is dropped, the
     * rest of the difference stands. */
    EnvGuard guard(SG_ENV_MAX_RESOLUTION);
    ShapePtr c = wkt("POLYGON ((3 1, 12 1, 12 14, 3 14, 3 1), (7 6, 7 13, 10 13, 10 6, 7 6))");
    ShapePtr d = wkt("POLYGON ((6 11, 8 1, 27 3, 25 13, 28 9, 33 2, 29 11, 35 5, 27 14, 34 13, 31 17, 23 36, 14 31, 6 30, "
                     "6 11), (18 18, 18 22, 22 22, 22 18, 18 18))");
    ASSERT_EQ(SgShapeDifference(c.get(), d.get(), r.get()), SG_SUCCESS);
    EXPECT_EQ(SgsShapeVerify(r.get()), SG_SUCCESS);
    EXPECT_GT(r->area, 0);

    /* A point exactly on an area's boundary stays common under SGMAXRESOVERLAY. */
    ShapePtr pts = wkt("MULTIPOINT ((36 17), (21 7), (26 33))");
    ShapePtr area = wkt("POLYGON ((1 18, 5 14, 15 3, 30 3, 34 9, 39 14, 30 23, 23 26, 13 40, 3 31, 6 25, 1 18))");
    List l;
    ASSERT_EQ(SgShapeIntersect(pts.get(), area.get(), &l.count, &l.shapes), SG_SUCCESS);
    EXPECT_EQ(texts(l), "POINT(36 17,21 7)");
}

/* Every overlay hands its area answer through writable_answer: an area in joined form the text
 * writer takes is left as it is; one whose runs the writers cannot separate into rings (two
 * vertices passed crosswise, a b a b) is cleaned into rings they write (or, where cleaning
 * fails, refused and left empty), never answered as it is; other shapes pass untouched. */
TEST(OverlayAnswers, WhatTheWritersRefuseIsCleanedOrRefused)
{
    const Ring joined = {{1, 1}, {21, 1}, {21, 21}, {11, 21}, {16, 16}, {6, 16}, {11, 21}, {1, 21}, {1, 1}};
    ShapePtr ok = from_points(SG_ENTITY_AREA, {joined});
    ASSERT_EQ(SgsShapeVerify(ok.get()), SG_SUCCESS);
    const std::string before = text(ok.get());
    const int32_t points = ok->numpts;
    EXPECT_EQ(sgops::writable_answer(ok.get()), SG_SUCCESS);
    EXPECT_EQ(text(ok.get()), before);
    EXPECT_EQ(ok->numpts, points);
    EXPECT_NE(text_of(ok.get()), "");

    const Ring crosswise = {{4, 1}, {3, 4}, {1, 3}, {1, 4}, {2, 2}, {2, 3}, {3, 4}, {2, 2}, {4, 1}};
    ShapePtr bad = from_points(SG_ENTITY_AREA, {crosswise});
    int32_t size = 0;
    ASSERT_EQ(SgShapeGetTextSize(bad.get(), &size), SG_SUCCESS);
    std::string refused(static_cast<size_t>(size) + 1, '\0');
    ASSERT_NE(SgShapeToText(bad.get(), 0, size + 1, refused.data()), SG_SUCCESS) << "the writer takes the run";
    /* The run crosses itself besides (a bow tie between (1,3) and (2,2)): cleaning keeps the
     * triangle it winds around once. */
    ASSERT_EQ(sgops::writable_answer(bad.get()), SG_SUCCESS);
    ASSERT_EQ(bad->entity & 0xff, SG_ENTITY_AREA);
    EXPECT_EQ(SgsShapeVerify(bad.get()), SG_SUCCESS);
    EXPECT_EQ(text_of(bad.get()), "POLYGON (( 2.0 2.0, 4.0 1.0, 3.0 4.0, 2.0 2.0))");

    ShapePtr line = from_points(SG_ENTITY_LINE, {{{1, 1}, {5, 5}, {1, 1}}});
    EXPECT_EQ(sgops::writable_answer(line.get()), SG_SUCCESS);
    EXPECT_EQ(line->numpts, 3);
}

/* An engine output brought back from a grid ten times finer: rounding can bring a vertex of one
 * ring onto the first point of an earlier one (rings that only come near on the finer grid), and
 * the kernel reads a ring up to the last repetition of its first point. Every ring must come
 * back closed on itself, read as the ring it was, and a collapsed ring dropped whole. */
TEST(ScaleBack, EachRingComesBackClosedOnItself)
{
    const Ring shell = {{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}, {0, 0}};
    struct Case {
        const char* what;
        std::vector<Ring> fine;     /* the rings of one area part, on the finer grid */
        std::vector<Ring> expected; /* its rings back on the coarse grid */
    };
    const Case cases[] = {
        {"a tiny hole after another one rounds onto that hole's first point",
         {shell, {{200, 200}, {300, 400}, {400, 300}, {200, 200}}, {{600, 600}, {700, 800}, {800, 700}, {600, 600}},
          {{190, 190}, {190, 200}, {201, 199}, {190, 190}}},
         {{{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}}, {{20, 20}, {30, 40}, {40, 30}, {20, 20}},
          {{60, 60}, {70, 80}, {80, 70}, {60, 60}}, {{19, 19}, {19, 20}, {20, 20}, {19, 19}}}},
        {"every vertex of a hole rounds onto a vertex of a later hole",
         {shell, {{200, 200}, {300, 200}, {200, 300}, {200, 200}}, {{199, 201}, {150, 100}, {100, 150}, {199, 201}},
          {{301, 199}, {400, 100}, {400, 150}, {301, 199}}, {{199, 301}, {100, 400}, {150, 400}, {199, 301}}},
         {{{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}}, {{20, 20}, {30, 20}, {20, 30}, {20, 20}},
          {{20, 20}, {15, 10}, {10, 15}, {20, 20}}, {{30, 20}, {40, 10}, {40, 15}, {30, 20}},
          {{20, 30}, {10, 40}, {15, 40}, {20, 30}}}},
        {"a hole that collapses onto the first point of the next one goes whole",
         {shell, {{500, 500}, {502, 500}, {500, 502}, {500, 500}}, {{501, 499}, {600, 500}, {500, 600}, {501, 499}}},
         {{{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}}, {{50, 50}, {60, 50}, {50, 60}, {50, 50}}}},
    };
    for (const Case& c : cases) {
        ShapePtr s = from_points(SG_ENTITY_AREA, {[&] {
                                     Ring part;
                                     for (const Ring& r : c.fine) part.insert(part.end(), r.begin(), r.end());
                                     return part;
                                 }()});
        sgops::scale_back_output(s.get(), 10, 0, 0);
        const std::vector<Ring> rings = rings_of(s.get());
        ASSERT_EQ(rings.size(), c.expected.size()) << c.what << ": " << text(s.get());
        double area = 0;
        for (const Ring& r : rings) {
            EXPECT_TRUE(r.size() >= 4 && r.front().x == r.back().x && r.front().y == r.back().y) << c.what;
            EXPECT_EQ(std::count_if(c.expected.begin(), c.expected.end(), [&](const Ring& e) { return same_ring(e, r); }), 1)
                << c.what << ": " << text(s.get());
            area += std::fabs(signed_area(r));
        }
        double expected = 0;
        for (const Ring& r : c.expected) expected += std::fabs(signed_area(r));
        EXPECT_EQ(area, expected) << c.what;
    }
}

} // namespace
