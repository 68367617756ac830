/* Linear referencing: finding a measure along a shape, the pieces between two measures and
 * densifying by measure. Shapes and expected results are written as text on a reference whose
 * plane and system units differ only by a shift, so the expected places can be read off. */
#include <gtest/gtest.h>

#include <math.h>

#include <array>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "line_fixtures.h"
#include "shape/kernel/sg_linear_ref.h"
#include "shape/model/sg_accessors.h"
#include "shape/model/sg_memory.h"

namespace {

using k1test::LineShapePtr;
using k1test::text_of;
using k1test::text_shape;

/* The text of an expected shape as the writer gives it. */
std::string norm(const char* text, double m_units = 1)
{
    LineShapePtr s = text_shape(text, m_units);
    return s ? text_of(s.get()) : std::string("unreadable: ") + text;
}

/* Status and the texts of the shapes found, " | " between them. */
struct Found {
    SgStatus status = 0;
    std::string texts;
};

Found collect(SgStatus status, int32_t count, SgShape** shapes)
{
    Found f{status, ""};
    for (int32_t i = 0; i < count; ++i) {
        f.texts += (i ? " | " : "") + text_of(shapes[i]);
        SgShapeFree(shapes[i]);
    }
    SgsFree(shapes);
    if (status != 0 && (count != 0 || shapes != nullptr)) f.texts = "outputs set on failure";
    return f;
}

Found along(const char* text, double m, double m_units = 1)
{
    LineShapePtr s = text_shape(text, m_units);
    if (!s) return {-1, "unreadable"};
    int32_t count = -1;
    SgShape** shapes = nullptr;
    const SgStatus st = SgShapeFindAlong(s.get(), m, &count, &shapes);
    return collect(st, count, shapes);
}

Found between(const char* text, double m1, double m2, double m_units = 1)
{
    LineShapePtr s = text_shape(text, m_units);
    if (!s) return {-1, "unreadable"};
    int32_t count = -1;
    SgShape** shapes = nullptr;
    const SgStatus st = SgShapeFindBetween(s.get(), m1, m2, &count, &shapes);
    return collect(st, count, shapes);
}

const char* kLine = "LINESTRING M (0 0 0, 10 0 10)";

struct SearchCase {
    const char* name;
    const char* shape;
    double m1, m2; /* m2 NaN: find along m1 */
    std::vector<const char*> want; /* texts of the shapes found, in order */
};

TEST(LinearReferencing, SearchesFindPointsAndPieces)
{
    const double at = NAN; /* as m2: find along m1 */
    const SearchCase cases[] = {
        {"middle", kLine, 5, at, {"POINT M (5 0 5)"}},
        {"first point", kLine, 0, at, {"POINT M (0 0 0)"}},
        {"last point", kLine, 10, at, {"POINT M (10 0 10)"}},
        {"never reached", kLine, 11, at, {}},
        {"below the smallest storable measure", kLine, -5000, at, {}},
        {"inner vertex once", "LINESTRING M (0 0 0, 5 0 5, 10 0 10)", 5, at, {"POINT M (5 0 5)"}},
        {"both crossings", "LINESTRING M (0 0 0, 10 0 10, 20 0 0)", 5, at, {"MULTIPOINT M (5 0 5, 15 0 5)"}},
        {"three constant segments are one part", "LINESTRING M (0 0 2, 1 0 5, 2 0 5, 3 0 5, 4 0 5, 5 0 8)", 5,
         at, {"LINESTRING M (1 0 5, 2 0 5, 3 0 5, 4 0 5)"}},
        {"points and pieces", "LINESTRING M (0 0 0, 10 0 10, 20 0 5, 30 0 5)", 5, at,
         {"POINT M (5 0 5)", "LINESTRING M (20 0 5, 30 0 5)"}},
        {"area boundary", "POLYGON M ((0 0 0, 10 0 10, 10 10 20, 0 10 30, 0 0 40))", 15, at,
         {"POINT M (10 5 15)"}},
        /* The rings of one part are separate walks: their pieces are not joined. */
        {"constant rings", "POLYGON M ((0 0 5, 10 0 5, 10 10 5, 0 10 5, 0 0 5), (2 2 5, 2 8 5, 8 8 5, 8 2 5, 2 2 5))", 5,
         at,
         {"MULTILINESTRING M ((0 0 5, 10 0 5, 10 10 5, 0 10 5, 0 0 5), (2 2 5, 2 8 5, 8 8 5, 8 2 5, 2 2 5))"}},
        {"parts", "MULTILINESTRING M ((0 0 1, 1 0 5, 2 0 5), (5 5 5, 6 5 5, 7 5 9))", 5, at,
         {"MULTILINESTRING M ((1 0 5, 2 0 5), (5 5 5, 6 5 5))"}},
        {"multipoint", "MULTIPOINT M (1 1 4, 2 2 5, 3 3 5, 4 4 6)", 5, at, {"MULTIPOINT M (2 2 5, 3 3 5)"}},
        {"multipoint, range", "MULTIPOINT M (1 1 4, 2 2 5, 3 3 5, 4 4 6)", 4.5, 9, {"MULTIPOINT M (2 2 5, 3 3 5, 4 4 6)"}},
        /* A point without measure (-999) splits and is never found, whatever the search. */
        {"no measure", "LINESTRING M (0 0 0, 5 0 -999, 10 0 10)", 5, at, {}},
        {"no measure, NaN", "MULTIPOINT M (1 1 -999, 2 2 3)", NAN, at, {}},
        {"no measure, range", "MULTIPOINT M (1 1 -999, 2 2 3)", 0, 9, {"POINT M (2 2 3)"}},
        {"between", kLine, 2, 8, {"LINESTRING M (2 0 2, 8 0 8)"}},
        {"between, swapped", kLine, 8, 2, {"LINESTRING M (2 0 2, 8 0 8)"}},
        {"between, descending", "LINESTRING M (0 0 10, 10 0 0)", 2, 8, {"LINESTRING M (2 0 8, 8 0 2)"}},
        {"between, whole line", kLine, -3, 12, {"LINESTRING M (0 0 0, 10 0 10)"}},
        {"between, run over vertices", "LINESTRING M (0 0 0, 10 0 10, 20 0 20, 30 0 30)", 5, 25,
         {"LINESTRING M (5 0 5, 10 0 10, 20 0 20, 25 0 25)"}},
        {"between, leaving and coming back", "LINESTRING M (0 0 0, 10 0 10, 20 0 0, 30 0 10)", 2, 5,
         {"MULTILINESTRING M ((2 0 2, 5 0 5), (15 0 5, 18 0 2), (22 0 2, 25 0 5))"}},
        {"between, touching a peak", "LINESTRING M (0 0 0, 10 0 10, 20 0 0)", 10, 20, {"POINT M (10 0 10)"}},
        {"between, ending at a bound", "LINESTRING M (0 0 0, 10 0 10)", 10, 20, {"POINT M (10 0 10)"}},
        {"between, constant piece", "LINESTRING M (0 0 0, 10 0 5, 20 0 5, 30 0 7)", 4, 6,
         {"LINESTRING M (8 0 4, 10 0 5, 20 0 5, 25 0 6)"}},
        {"between, nothing", kLine, 20, 30, {}},
        /* Clamped to the smallest storable measure (-1000 here) and equal: as along. */
        {"between, equal", kLine, 5, 5, {"POINT M (5 0 5)"}},
        {"between, clamped equal", "LINESTRING M (0 0 -1000, 10 0 10)", -5000, -1000, {"POINT M (0 0 -1000)"}},
        {"between, wholly below", "LINESTRING M (0 0 -1000, 10 0 10)", -5000, -3000, {}},
    };
    for (const SearchCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Found f = isnan(c.m2) ? along(c.shape, c.m1) : between(c.shape, c.m1, c.m2);
        std::string want;
        for (size_t i = 0; i < c.want.size(); ++i) want += (i ? " | " : "") + norm(c.want[i]);
        EXPECT_EQ(0, f.status);
        EXPECT_EQ(want, f.texts);
    }
}

/* A piece whose ends come to one grid point is a place: with measures a thousand times finer
 * than x and y, a range inside one unit of x is found as a point. */
TEST(LinearReferencing, PieceOnOneGridPointIsAPoint)
{
    const Found f = between("LINESTRING M (0 0 0, 1 0 1)", 0.9, 0.95, 1000);
    EXPECT_EQ(0, f.status);
    EXPECT_EQ(norm("POINT M (1 0 0.9)", 1000), f.texts);
}

/* Random lines with random even measures: searched at an odd measure, every crossing segment
 * gives one point and nothing else is found; searched between two measures, the pieces are as
 * long as the stretches of the segments whose interpolated measure lies in the range. */
TEST(LinearReferencing, RandomLinesAgainstSegmentArithmetic)
{
    std::mt19937 rng(35);
    std::uniform_int_distribution<int> coord(0, 1000), measure(0, 20);
    for (int round = 0; round < 200; ++round) {
        const int n = 2 + round % 15;
        std::vector<std::array<double, 3>> pts;
        while (static_cast<int>(pts.size()) < n) {
            const double x = coord(rng) * 1000.0, y = coord(rng) * 1000.0;
            if (!pts.empty() && pts.back()[0] == x && pts.back()[1] == y) continue;
            pts.push_back({x, y, 2.0 * measure(rng)});
        }
        std::ostringstream text;
        text.precision(17);
        text << "LINESTRING M (";
        for (size_t i = 0; i < pts.size(); ++i) text << (i ? ", " : "") << pts[i][0] << " " << pts[i][1] << " " << pts[i][2];
        text << ")";
        LineShapePtr s = text_shape(text.str().c_str(), 1000); /* measures to a thousandth */
        ASSERT_TRUE(s) << text.str();
        s->entity = SG_ENTITY_LINE; /* the reader's simple line may have been cut at crossings otherwise */
        const double odd = 2.0 * measure(rng) + 1, lo = measure(rng) * 2.0 - 0.5, hi = lo + 1 + measure(rng);
        int crossings = 0;
        double stretch = 0;
        for (int i = 0; i + 1 < n; ++i) {
            const double m0 = pts[i][2], m1 = pts[i + 1][2];
            const double len = hypot(pts[i + 1][0] - pts[i][0], pts[i + 1][1] - pts[i][1]);
            crossings += (m0 < odd) != (m1 < odd) ? 1 : 0;
            if (m0 == m1) {
                stretch += m0 >= lo && m0 <= hi ? len : 0;
            } else {
                const double a = (std::min(std::max(lo, std::min(m0, m1)), std::max(m0, m1)) - m0) / (m1 - m0);
                const double b = (std::min(std::max(hi, std::min(m0, m1)), std::max(m0, m1)) - m0) / (m1 - m0);
                stretch += fabs(b - a) * len;
            }
        }
        SCOPED_TRACE(text.str());
        int32_t count = 0;
        SgShape** shapes = nullptr;
        ASSERT_EQ(0, SgShapeFindAlong(s.get(), odd, &count, &shapes));
        int32_t found = 0;
        if (count > 0) SgShapeGetNumPoints(shapes[0], 0, 0, &found);
        EXPECT_EQ(crossings > 0 ? 1 : 0, count);
        EXPECT_EQ(crossings, found);
        if (count > 0) {
            EXPECT_EQ(SG_ENTITY_POINT, shapes[0]->entity & 0xFF);
        }
        SgShapeFreeArray(count, shapes);
        ASSERT_EQ(0, SgShapeFindBetween(s.get(), lo, hi, &count, &shapes));
        double length = 0;
        for (int32_t i = 0; i < count; ++i) {
            if ((shapes[i]->entity & 0xFF) != SG_ENTITY_LINE) continue;
            SgShapeGetLength(shapes[i], 0, &length);
        }
        SgShapeFreeArray(count, shapes);
        EXPECT_NEAR(stretch, length, 2.0 * n) << lo << " .. " << hi;
    }
}

TEST(LinearReferencing, SearchArgumentsAndEmptySources)
{
    LineShapePtr line = text_shape(kLine);
    int32_t count = 7;
    SgShape** shapes = reinterpret_cast<SgShape**>(&count);
    EXPECT_EQ(SG_INVALID_POINTER, SgShapeFindAlong(line.get(), 5, nullptr, &shapes));
    EXPECT_EQ(SG_INVALID_POINTER, SgShapeFindBetween(line.get(), 2, 5, &count, nullptr));
    SgShape inactive{};
    EXPECT_EQ(SG_INVALID_SHAPE_OBJECT, SgShapeFindAlong(&inactive, 5, &count, &shapes));
    EXPECT_EQ(SG_INVALID_SHAPE_OBJECT, SgShapeFindBetween(&inactive, 2, 5, &count, &shapes));
    /* Without measures, or empty: nothing found, outputs cleared. */
    for (const char* text : {"LINESTRING (0 0, 10 0)", "LINESTRING M EMPTY"}) {
        LineShapePtr s = text_shape(text);
        count = 7;
        EXPECT_EQ(0, SgShapeFindAlong(s.get(), 5, &count, &shapes)) << text;
        EXPECT_EQ(0, count);
        EXPECT_EQ(nullptr, shapes);
        count = 7;
        EXPECT_EQ(0, SgShapeFindBetween(s.get(), 2, 5, &count, &shapes)) << text;
        EXPECT_EQ(0, count);
    }
}

/* z travels with the places found and is interpolated like x and y. */
TEST(LinearReferencing, ZFollowsThePlaces)
{
    EXPECT_EQ(norm("POINT ZM (5 0 50 5)"), along("LINESTRING ZM (0 0 0 0, 10 0 100 10)", 5).texts);
    EXPECT_EQ(norm("LINESTRING ZM (2 0 20 2, 8 0 80 8)"), between("LINESTRING ZM (0 0 0 0, 10 0 100 10)", 2, 8).texts);
}

struct InterpolateCase {
    const char* name;
    const char* shape;
    double interval;
    SgStatus status;
    const char* want; /* null: the result is empty */
};

TEST(LinearReferencing, InterpolateByMeasures)
{
    const InterpolateCase cases[] = {
        {"ascending", "LINESTRING M (0 0 3, 32 0 35)", 10, 0, "LINESTRING M (0 0 3, 10 0 13, 20 0 23, 30 0 33, 32 0 35)"},
        {"descending, negative interval", "LINESTRING M (0 0 35, 32 0 3)", -10, 0,
         "LINESTRING M (0 0 35, 10 0 25, 20 0 15, 30 0 5, 32 0 3)"},
        {"step reaching the end adds nothing there", "LINESTRING M (0 0 0, 20 0 20)", 10, 0,
         "LINESTRING M (0 0 0, 10 0 10, 20 0 20)"},
        {"parts", "MULTILINESTRING M ((0 0 0, 20 0 20), (0 5 0, 0 25 20))", 10, 0,
         "MULTILINESTRING M ((0 0 0, 10 0 10, 20 0 20), (0 5 0, 0 15 10, 0 25 20))"},
        {"z interpolated", "LINESTRING ZM (0 0 0 0, 10 0 100 10)", 5, 0, "LINESTRING ZM (0 0 0 0, 5 0 50 5, 10 0 100 10)"},
        {"constant and missing measures add nothing", "LINESTRING M (0 0 5, 10 0 5, 20 0 -999, 30 0 40)", 1, 0,
         "LINESTRING M (0 0 5, 10 0 5, 20 0 -999, 30 0 40)"},
        {"rings", "POLYGON M ((0 0 0, 20 0 20, 20 20 40, 0 0 60), (12 4 0, 16 8 0, 16 4 8, 12 4 16))", 10, 0,
         "POLYGON M ((0 0 0, 10 0 10, 20 0 20, 20 10 30, 20 20 40, 10 10 50, 0 0 60), "
         "(12 4 0, 16 8 0, 16 4 8, 12 4 16))"},
        {"multipoint copied", "MULTIPOINT M (1 1 4, 2 2 50)", 10, 0, "MULTIPOINT M (1 1 4, 2 2 50)"},
        {"no measures copied", "LINESTRING (0 0, 10 0)", 1, 0, "LINESTRING (0 0, 10 0)"},
        {"interval 0", "LINESTRING M (0 0 3, 32 0 35)", 0, SG_INVALID_PARAM_VALUE, nullptr},
        {"interval NaN", "LINESTRING M (0 0 3, 32 0 35)", NAN, SG_INVALID_PARAM_VALUE, nullptr},
        {"below one system unit", "LINESTRING M (0 0 3, 32 0 35)", 0.25, SG_INVALID_PARAM_VALUE, nullptr},
        /* 1e12 new vertices: counted first and refused, nothing allocated for them. */
        {"too many points", "LINESTRING M (0 0 0, 10 0 1000000000000)", 1, SG_TOO_MANY_POINTS, nullptr},
    };
    for (const InterpolateCase& c : cases) {
        SCOPED_TRACE(c.name);
        LineShapePtr source = text_shape(c.shape);
        ASSERT_TRUE(source);
        LineShapePtr result = k1test::unit_shape();
        EXPECT_EQ(c.status, SgShapeInterpolateByMeasures(source.get(), result.get(), c.interval));
        if (c.want) EXPECT_EQ(norm(c.want), text_of(result.get()));
        else EXPECT_EQ(0, result->numpts);
    }
}

TEST(LinearReferencing, InterpolateArguments)
{
    LineShapePtr source = text_shape(kLine);
    LineShapePtr result = k1test::unit_shape();
    SgShape inactive{};
    EXPECT_EQ(SG_INVALID_SHAPE_OBJECT, SgShapeInterpolateByMeasures(&inactive, result.get(), 1));
    EXPECT_EQ(SG_INVALID_SHAPE_OBJECT, SgShapeInterpolateByMeasures(source.get(), &inactive, 1));
    SgShapeSetReadOnly(result.get(), 1);
    EXPECT_EQ(SG_READ_ONLY_SHAPE, SgShapeInterpolateByMeasures(source.get(), result.get(), 1));
    SgShapeSetReadOnly(result.get(), 0);
}

} // namespace
