/* Circle templates, arcs drawn from them, arc envelopes and arc centres. */
#include <gtest/gtest.h>

#include <math.h>

#include <vector>

#include "shape/kernel/sg_arcs.h"

namespace {

using P = SgSimpleIntPoint;

// Declared before t, steps already exists when t takes its data pointer, and it holds one element
// even for sizes 0 and -8. Pass a Template by reference, since a copy's t would still point into
// the original's steps.
struct Template {
    std::vector<SgCircleTemplateStep> steps;
    SgCircleTemplate t;
    SgStatus status;
    explicit Template(int32_t n) : steps(n > 0 ? n : 1), t{n, steps.data()} { status = SgsGenerateCircleTemplate(&t); }
};

TEST(CircleTemplate, AllowedSizes)
{
    for (int32_t n = 8; n <= 96; n += 4) EXPECT_EQ(Template(n).status, SG_SUCCESS) << n;
    for (int32_t n : {0, 4, 10, 100, -8}) EXPECT_EQ(Template(n).status, SG_NO_RESULT) << n;
}

TEST(CircleTemplate, EightDirections)
{
    Template t8(8);
    for (int k = 0; k < 8; ++k) {
        // Step 0 is -pi and step 4 is direction 0. Angles are radians times 6e8, cut toward zero:
        // step 5, pi/4, gives 471238898.
        const double theta = -M_PI + k * M_PI / 4;
        EXPECT_EQ(t8.steps[k].angle, static_cast<int32_t>(theta * 6e8)) << k;
        EXPECT_NEAR(t8.steps[k].sine, sin(theta), 1e-15) << k;
        EXPECT_NEAR(t8.steps[k].cosine, cos(theta), 1e-15) << k;
    }
    /* Opposite directions mirror each other exactly. */
    Template t96(96);
    for (int k = 0; k < 48; ++k) {
        EXPECT_EQ(t96.steps[k].sine, -t96.steps[k + 48].sine);
        EXPECT_EQ(t96.steps[k].cosine, -t96.steps[k + 48].cosine);
        EXPECT_LT(t96.steps[k].angle, t96.steps[k + 1].angle);
    }
}

// A room of 0 means 200 points and a null end pointer; otherwise the end pointer is one past the
// last point allowed. A negative return comes back as one point whose x is the status.
std::vector<P> arc(const Template& t, P s, P e, P c, double r, size_t room = 0)
{
    std::vector<P> out(room ? room : 200);
    const int32_t n = SgsTemplateArcSegment(&s, &e, &c, &t.t, out.data(), room ? out.data() + room : nullptr, r);
    if (n < 0) return {{n, n}};
    out.resize(static_cast<size_t>(n));
    return out;
}

void expect_points(const std::vector<P>& got, const std::vector<P>& want)
{
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i].x, want[i].x) << i;
        EXPECT_EQ(got[i].y, want[i].y) << i;
    }
}

// With 96 steps, (109,105) is the first template point 5 away from the start along an axis.
// (105,109) goes although its straight distance from there is 5.66, as it is only 4 off on each
// axis; (104,109) is only 4 from the end.
TEST(TemplateArc, QuarterArcs)
{
    expect_points(arc(Template(8), {110, 100}, {100, 110}, {100, 100}, 10),
                  {{110, 100}, {107, 107}, {100, 110}});
    /* tol 5: template points closer than that to the last kept point or to the end go. */
    expect_points(arc(Template(96), {110, 100}, {100, 110}, {100, 100}, 10),
                  {{110, 100}, {109, 105}, {100, 110}});
}

TEST(TemplateArc, FullCircleWhenStartIsEnd)
{
    expect_points(arc(Template(8), {110, 100}, {110, 100}, {100, 100}, 10),
                  {{110, 100}, {107, 107}, {100, 110}, {93, 107}, {90, 100}, {93, 93}, {100, 90}, {107, 93}, {110, 100}});
}

TEST(TemplateArc, WithinOneStepAndAcrossMinusPi)
{
    /* Both directions between the template's 0 and pi/4. */
    expect_points(arc(Template(8), {110, 101}, {109, 104}, {100, 100}, 10), {{110, 101}, {109, 104}});
    /* From just above the negative x axis (direction near +pi) round to just below it. */
    const std::vector<P> through = arc(Template(8), {90, 101}, {90, 99}, {100, 100}, 10);
    // The one template direction in between is -pi, and its point (90,100) is too close to both
    // ends to be kept. The long way passes the seven directions from -3pi/4 to 3pi/4, which with
    // the two ends makes 9 points.
    ASSERT_EQ(through.size(), 2u);
    const std::vector<P> long_way = arc(Template(8), {90, 99}, {90, 101}, {100, 100}, 10);
    EXPECT_EQ(long_way.size(), 9u);
}

TEST(TemplateArc, RoomRunsOut)
{
    const Template t8(8);
    EXPECT_EQ(arc(t8, {110, 100}, {110, 100}, {100, 100}, 10, 5)[0].x, SG_TOO_MANY_POINTS);
    // A quarter arc of three points may fill the room exactly.
    EXPECT_EQ(arc(t8, {110, 100}, {100, 110}, {100, 100}, 10, 3).size(), 3u);
    EXPECT_EQ(arc(t8, {110, 100}, {100, 110}, {100, 100}, 10, 2)[0].x, SG_TOO_MANY_POINTS);
}

TEST(ArcEnvelope, AxesCrossed)
{
    // Arcs run counterclockwise from the first point to the second. An axis that is crossed, or
    // reached by the end, puts that side at radius + 1, here 11; a start on an axis does not, so
    // the quarter has maxx 10 but maxy 11.
    const struct {
        const char* name;
        SgBufferArc arc;
        SgIntEnvelope box;
    } cases[] = {
        {"quarter", {{10, 0}, {0, 10}, {0, 0}, 10}, {0, 0, 10, 11}},
        {"three quarters", {{0, 10}, {10, 0}, {0, 0}, 10}, {-11, -11, 11, 10}},
        {"within a quadrant", {{10, 1}, {8, 6}, {0, 0}, 10}, {8, 1, 10, 6}},
        {"almost all the way", {{8, 6}, {10, 1}, {0, 0}, 10}, {-11, -11, 11, 11}},
        {"half, lower", {{-10, 0}, {10, 0}, {0, 0}, 10}, {-10, -11, 11, 0}}, /* reaching the x axis widens */
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SgIntEnvelope e;
        SgsCalcPosarcEnvelope(&c.arc, &e);
        EXPECT_EQ(e.minx, c.box.minx);
        EXPECT_EQ(e.miny, c.box.miny);
        EXPECT_EQ(e.maxx, c.box.maxx);
        EXPECT_EQ(e.maxy, c.box.maxy);
    }
}

// The chord is 10 long, so radius 13 puts the centre sqrt(169 - 25) = 12 from its midpoint, left
// of a to b when positive and right when negative. A radius of exactly half the chord is refused
// like a shorter one.
TEST(ArcCenter, SideFollowsTheSignOfTheRadius)
{
    const P a = {0, 0}, b = {10, 0};
    const struct {
        double r;
        SgStatus status;
        double x, y;
    } cases[] = {{13, 0, 5, 12}, {-13, 0, 5, -12}, {5, SG_NO_RESULT, 0, 0}, {4, SG_NO_RESULT, 0, 0}};
    for (const auto& c : cases) {
        SgSimplePoint out = {};
        ASSERT_EQ(SgsCalcArcCenter(c.r, &a, &b, &out), c.status) << c.r;
        const SgSimplePoint pa = {0, 0}, pb = {10, 0};
        SgSimplePoint dout = {};
        ASSERT_EQ(SgsCalcDbArcCenter(c.r, &pa, &pb, &dout), c.status) << c.r;
        if (c.status) continue;
        EXPECT_DOUBLE_EQ(out.x, c.x);
        EXPECT_DOUBLE_EQ(out.y, c.y);
        EXPECT_DOUBLE_EQ(dout.x, c.x);
        EXPECT_DOUBLE_EQ(dout.y, c.y);
    }
    SgSimplePoint out;
    EXPECT_EQ(SgsCalcArcCenter(5, &a, &a, &out), SG_NO_RESULT);
}

} // namespace
