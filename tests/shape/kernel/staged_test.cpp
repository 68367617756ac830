/* Staging of lines and areas into shells, chains and boxes; the pairwise segment sweep checked
 * against a brute-force pairing; point in area by the boundary rule, holes and islands. */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

#include "geos_polygons.h"
#include "measure_fixtures.h"
#include "shape/kernel/sg_segment.h"
#include "shape/kernel/sg_shell_tree.h"
#include "shape/kernel/sg_staged.h"

namespace {

using namespace k1test;

TEST(Staging, SquareIsOneShellOfFourChains)
{
    ShapePtr sq = make_shape(SG_ENTITY_AREA, {square(0, 0, 10, 10)});
    Staged st(sq.get());
    ASSERT_EQ(st.status, SG_SUCCESS);
    ASSERT_EQ(st.s.shell_count, 1);
    EXPECT_EQ(st.s.part_count, 1);
    EXPECT_EQ(st.s.shells_first->area, 100.0);
    ASSERT_EQ(st.s.chain_count, 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(st.s.chains_first[i].path_class, i);
    EXPECT_EQ(st.s.box_count, 1);
    const SgIntEnvelope& e = st.s.shells_first->envelope;
    EXPECT_EQ(e.minx, 0);
    EXPECT_EQ(e.maxy, 10);
    EXPECT_EQ(sq->entity, SG_ENTITY_AREA);
}

TEST(Staging, Refusals)
{
    const struct {
        const char* name;
        int entity;
        std::vector<Ring> parts;
        SgStatus status;
    } cases[] = {
        {"clockwise ring", SG_ENTITY_AREA, {reversed(square(0, 0, 10, 10))}, SG_SHAPE_INTEGRITY_ERROR},
        {"counter-clockwise hole", SG_ENTITY_AREA, {{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0},
                                                     {2, 2}, {4, 2}, {4, 4}, {2, 4}, {2, 2}}},
         SG_SHAPE_INTEGRITY_ERROR},
        {"ring does not close", SG_ENTITY_AREA, {{{0, 0}, {10, 0}, {10, 10}, {0, 10}}}, SG_NO_RESULT},
        {"points after the last ring", SG_ENTITY_AREA, {{{0, 0}, {10, 0}, {10, 10}, {0, 0}, {5, 5}}}, SG_NO_RESULT},
        {"point", SG_ENTITY_POINT, {{{1, 1}}}, SG_NO_RESULT},
        {"multipoint", SG_ENTITY_POINT, {{{1, 1}, {2, 2}}}, SG_NO_RESULT},
        {"nil", SG_ENTITY_NIL, {}, SG_NO_RESULT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ShapePtr s = make_shape(c.entity, c.parts);
        Staged st(s.get());
        EXPECT_EQ(st.status, c.status);
        EXPECT_EQ(st.s.block, nullptr);
    }
}

TEST(Staging, HoleIsASecondShellOfTheSamePart)
{
    Ring ring = square(0, 0, 10, 10);
    for (const P& p : Ring{{4, 2}, {4, 4}, {6, 4}, {6, 2}, {4, 2}}) ring.push_back(p);
    ShapePtr s = make_shape(SG_ENTITY_AREA, {ring});
    Staged st(s.get());
    ASSERT_EQ(st.status, SG_SUCCESS);
    ASSERT_EQ(st.s.shell_count, 2);
    const SgStagedShell* sh = st.s.shells_first;
    EXPECT_EQ(sh[0].area, 100.0);
    EXPECT_EQ(sh[1].area, -4.0);
    EXPECT_EQ(sh[0].part_index, 0);
    EXPECT_EQ(sh[1].part_index, 0);
    EXPECT_EQ(sh[1].shell_index, 1);
    EXPECT_EQ(sh[0].area + sh[1].area, 96.0);
}

TEST(Staging, LinePartsAndTheMultipartBit)
{
    ShapePtr two = make_shape(SG_ENTITY_LINE, {{{0, 0}, {5, 5}}, {{7, 7}, {9, 3}, {12, 3}}});
    two->entity = SG_ENTITY_LINE; /* the bit is corrected by staging */
    Staged st(two.get());
    ASSERT_EQ(st.status, SG_SUCCESS);
    EXPECT_EQ(st.s.shell_count, 2);
    EXPECT_EQ(st.s.shells_first[0].area, 0.0);
    EXPECT_EQ(st.s.shells_first[1].area, 0.0);
    EXPECT_EQ(st.s.shells_first[1].part_index, 1);
    EXPECT_EQ(two->entity, SG_ENTITY_LINE | SG_ENTITY_MULTIPART);

    ShapePtr one = make_shape(SG_ENTITY_LINE, {{{0, 0}, {5, 5}}});
    one->entity = SG_ENTITY_LINE | SG_ENTITY_MULTIPART;
    Staged st1(one.get());
    ASSERT_EQ(st1.status, SG_SUCCESS);
    EXPECT_EQ(one->entity, SG_ENTITY_LINE);
}

TEST(Staging, ChainClassesWithHeights)
{
    /* Zero-length segments: without z each is a chain of class 5 on its own; with z a run of
     * falling heights is one chain of class 4. */
    const Ring pts = {{0, 0}, {5, 0}, {5, 0}, {5, 0}, {5, 0}, {9, 0}};
    EXPECT_EQ(SgsCalcShellPaths(pts.data(), nullptr, 6), 5);
    const int64_t falling[] = {0, 9, 8, 7, 6, 6};
    EXPECT_EQ(SgsCalcShellPaths(pts.data(), falling, 6), 3);
    const int64_t mixed[] = {0, 9, 8, 8, 6, 6};
    EXPECT_EQ(SgsCalcShellPaths(pts.data(), mixed, 6), 5);

    const std::vector<int64_t> z = {0, 9, 8, 7, 6, 6};
    ShapePtr line = make_shape(SG_ENTITY_LINE, {pts}, &z);
    Staged st(line.get());
    ASSERT_EQ(st.status, SG_SUCCESS);
    ASSERT_EQ(st.s.chain_count, 3);
    EXPECT_EQ(st.s.chains_first[1].path_class, SG_CHAIN_Z_FALLING);
    EXPECT_EQ(st.s.chains_first[1].last_point - st.s.chains_first[1].first_point, 3);
}

TEST(Staging, ManyChainsMakeSeveralBoxes)
{
    Ring zigzag;
    for (int64_t i = 0; i <= 100; ++i) zigzag.push_back({i + 1, (i % 2) * 10 + 1});
    ShapePtr line = make_shape(SG_ENTITY_LINE, {zigzag});
    Staged st(line.get());
    ASSERT_EQ(st.status, SG_SUCCESS);
    EXPECT_EQ(st.s.chain_count, 100);
    EXPECT_EQ(st.s.box_count, 4); /* 31 + 31 + 31 + 7 */
    EXPECT_EQ(st.s.boxes_first[3].end_chain - st.s.boxes_first[3].first_chain, 7);
    EXPECT_EQ(st.s.shells_first->envelope.maxx, 101);
}

TEST(Staging, WindowKeepsTheChainsItMeets)
{
    ShapePtr sq = make_shape(SG_ENTITY_AREA, {square(0, 0, 10, 10)});
    const SgIntEnvelope right = {10, 0, 20, 10};
    Staged st(sq.get(), &right);
    ASSERT_EQ(st.status, SG_SUCCESS);
    EXPECT_EQ(st.s.chain_count, 3); /* the left edge is left out; the bottom and top touch */
    const SgIntEnvelope miss = {50, 50, 60, 60};
    ASSERT_EQ(SgsParsePaths(&st.s, &miss), SG_SUCCESS);
    EXPECT_EQ(st.s.chain_count, 0);
    EXPECT_EQ(st.s.box_count, 0);
    EXPECT_EQ(st.s.shells_first->envelope.minx, INT64_MAX);
    EXPECT_EQ(st.s.shells_first->envelope.maxx, 0);
    const auto never = [](SgShellCompareContext*) { return 99; };
    EXPECT_EQ(SgsCompareShapes(&st.s, &st.s, never, 1, nullptr), 0);
    ASSERT_EQ(SgsParsePaths(&st.s, nullptr), SG_SUCCESS);
    EXPECT_EQ(st.s.chain_count, 4);
}

TEST(Staging, ReverseShellKeepsTheEnds)
{
    ShapePtr sq = make_shape(SG_ENTITY_AREA, {square(0, 0, 10, 10)});
    Staged st(sq.get());
    ASSERT_EQ(st.status, SG_SUCCESS);
    SgsReverseShell(st.s.shells_first);
    const Ring want = {{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}};
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(sq->points[i].x, want[i].x);
        EXPECT_EQ(sq->points[i].y, want[i].y);
    }
}

TEST(Staging, LargePartWithManyHoles)
{
    /* Above the index threshold: a 100 x 100 outer ring with 400 square holes. */
    Ring ring = square(1, 1, 1001, 1001);
    for (int64_t i = 0; i < 20; ++i)
        for (int64_t j = 0; j < 20; ++j) {
            const Ring hole = reversed(square(10 + 40 * i, 10 + 40 * j, 20 + 40 * i, 20 + 40 * j));
            ring.insert(ring.end(), hole.begin(), hole.end());
        }
    ShapePtr s = make_shape(SG_ENTITY_AREA, {ring});
    Staged st(s.get());
    ASSERT_EQ(st.status, SG_SUCCESS);
    EXPECT_EQ(st.s.shell_count, 401);
    double area = 0;
    for (const SgStagedShell* sh = st.s.shells_first; sh < st.s.shells_end; ++sh) area += sh->area;
    EXPECT_EQ(area, 1000.0 * 1000.0 - 400 * 100.0);
    const P in_hole = {15, 15}, between = {25, 25};
    EXPECT_EQ(SgsPointInArea(&in_hole, &st.s), 0);
    EXPECT_EQ(SgsPointInArea(&between, &st.s), 1);
}

TEST(Staging, RepeatedSecondPointWithRingInclusions)
{
    /* A ring whose second point repeats its first, with inclusions taken as rings: the sorted
     * index of a large part finds the ring closing at once (-2004); a small part passes the
     * count and fails the orientation (-2008). morvane has no sorted index: -2008 for both. */
    const auto build = [](int64_t steps) {
        Ring r = {{1, 1}, {1, 1}};
        for (int64_t i = 1; i <= steps; ++i) r.push_back({1 + i, 1});
        r.push_back({1 + steps, 50});
        r.push_back({2, 1});
        return r;
    };
    ShapePtr big = make_shape(SG_ENTITY_AREA, {build(1200)}, nullptr, SG_FLAG_INCLUSIONS_ARE_RINGS);
    Staged st(big.get());
#ifdef QUILLET_MORVANE_REVISION
    EXPECT_EQ(st.status, SG_SHAPE_INTEGRITY_ERROR);
#else
    EXPECT_EQ(st.status, SG_INVALID_SHAPE);
#endif
    ShapePtr small = make_shape(SG_ENTITY_AREA, {build(10)}, nullptr, SG_FLAG_INCLUSIONS_ARE_RINGS);
    Staged st2(small.get());
    EXPECT_EQ(st2.status, SG_SHAPE_INTEGRITY_ERROR);
}

/* Point tests through box trees over a ring's runs must give the scan's answer, for points on
 * vertices (whose y is a run's end), beside them, far right of them (whole runs left of the
 * point) and anywhere in the envelope: on a deep spiky star, a comb of long fingers and a
 * square with many holes. */
TEST(Staging, ShellTreesAgreeWithTheScan)
{
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> depth(0.02, 1.0);
    Ring star;
    const int n = 3000;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * M_PI * i / n, r = i % 2 ? 1e5 * depth(rng) : 1e5;
        star.push_back({std::llround(2e5 + r * std::cos(a)), std::llround(2e5 + r * std::sin(a))});
    }
    star.push_back(star.front());
    Ring comb = {{0, 0}, {6000, 0}};
    for (int64_t f = 600; f-- > 0;) comb.insert(comb.end(), {{10 * f + 8, 5000 + f % 7}, {10 * f + 2, 5000}, {10 * f, 1}});
    comb.back() = {0, 0};
    Ring holes = square(1, 1, 1001, 1001);
    for (int64_t i = 0; i < 20; ++i)
        for (int64_t j = 0; j < 20; ++j) {
            const Ring hole = reversed(square(10 + 40 * i, 10 + 40 * j, 20 + 40 * i + j, 20 + 40 * j));
            holes.insert(holes.end(), hole.begin(), hole.end());
        }
    for (const Ring* ring : {&star, &comb, &holes}) {
        ShapePtr s = make_shape(SG_ENTITY_AREA, {*ring});
        Staged st(s.get());
        ASSERT_EQ(st.status, SG_SUCCESS);
        const SgIntEnvelope& e = s->envelope;
        std::vector<P> probes;
        std::uniform_int_distribution<int64_t> x(e.minx - 2, e.maxx + 2), y(e.miny - 2, e.maxy + 2);
        for (const P& v : *ring) {
            for (const int64_t dx : {-1, 0, 1, 7, 5000, 300000}) probes.push_back({v.x + dx, v.y});
            probes.push_back({v.x, v.y + 1});
            probes.push_back({x(rng), y(rng)});
        }
        const size_t shells = static_cast<size_t>(st.s.shells_end - st.s.shells_first);
        ASSERT_GE(static_cast<size_t>(st.s.shells_first->boxes_end - st.s.shells_first->boxes_first),
                  ring == &holes ? 1 : sgk::kShellTreeBoxes);
        sgk::ShellTrees trees;
        trees.reset(st.s.shells_first, shells);
        sgk::AreaTests area(st.s);
        size_t inside = 0, wrong = 0;
        for (const P& p : probes) {
            for (size_t k = 0; k < shells; ++k)
                if (trees.point_in_shell(k, p) != SgsPointInShell(&p, st.s.shells_first + k)) ++wrong;
            const int want = SgsPointInArea(&p, &st.s);
            if (area.point_in_area(p) != want) ++wrong;
            inside += static_cast<size_t>(want);
        }
        EXPECT_EQ(wrong, 0u);
        EXPECT_GT(inside, probes.size() / 10);
    }
}

struct PairLog {
    std::multiset<std::pair<long, long>> pairs;
    const SgSimpleIntPoint* base1;
    const SgSimpleIntPoint* base2;
};

int log_pair(SgShellCompareContext* ctx)
{
    auto* log = static_cast<PairLog*>(ctx->data);
    log->pairs.insert({ctx->segment1 - log->base1, ctx->segment2 - log->base2});
    return 0;
}

bool boxes_meet(const P* s, const P* t)
{
    return std::min(s[0].x, s[1].x) <= std::max(t[0].x, t[1].x) &&
           std::min(t[0].x, t[1].x) <= std::max(s[0].x, s[1].x) &&
           std::min(s[0].y, s[1].y) <= std::max(t[0].y, t[1].y) &&
           std::min(t[0].y, t[1].y) <= std::max(s[0].y, s[1].y);
}

TEST(Sweep, VisitsEveryMeetingSegmentPairOnce)
{
    /* The sweep may pass over a pair whose ranges only touch at one sweep value (their common
     * point is then found on a neighbouring pair), but every pair of segments that meet is
     * handed over, once, and only pairs whose boxes meet are. */
    std::mt19937 rng(7);
    std::uniform_int_distribution<int64_t> coord(1, 60);
    for (int round = 0; round < 200; ++round) {
        Ring a, b;
        for (int i = 0; i < 40; ++i) a.push_back({coord(rng), coord(rng)});
        for (int i = 0; i < 25; ++i) b.push_back({coord(rng), coord(rng)});
        ShapePtr sa = make_shape(SG_ENTITY_LINE, {a}), sb = make_shape(SG_ENTITY_LINE, {b});
        Staged st1(sa.get()), st2(sb.get());
        ASSERT_EQ(st1.status, SG_SUCCESS);
        ASSERT_EQ(st2.status, SG_SUCCESS);
        PairLog log{{}, sa->points, sb->points};
        ASSERT_EQ(SgsCompareShapes(&st1.s, &st2.s, log_pair, 0, &log), 0);
        for (const auto& pr : log.pairs) {
            ASSERT_EQ(log.pairs.count(pr), 1u) << pr.first << "," << pr.second;
            ASSERT_TRUE(boxes_meet(&a[pr.first], &b[pr.second]));
        }
        for (long i = 0; i + 1 < static_cast<long>(a.size()); ++i)
            for (long j = 0; j + 1 < static_cast<long>(b.size()); ++j) {
                const P *s = &a[i], *t = &b[j];
                const bool zero = (s[0].x == s[1].x && s[0].y == s[1].y) || (t[0].x == t[1].x && t[0].y == t[1].y);
                if (zero || SgsSectync(s, t) == 0) continue;
                ASSERT_EQ(log.pairs.count({i, j}), 1u) << "round " << round << " pair " << i << "," << j;
            }
    }
}

/* The sweep walked step by step: each chain pair's merge walk starts by stepping the lower
 * chain up to the other's start and runs until one chain ends or passes the other's far end.
 * The library finds the start by bisection, leaves out walks whose chains from there on do
 * not meet, leaps over stretches where one chain lies beside the rest of the other across the
 * sweep, and reads each box of a chain once per box pair; the pairs it hands over, and their
 * order, must be these. */
struct StepwiseSweep {
    const SgStagedShape* staged[2];
    int mode;
    std::vector<std::pair<const P*, const P*>> pairs;

    static bool flat(uint16_t c) { return c >= SG_CHAIN_Z_FALLING; }
    static bool meet(const SgIntEnvelope& a, const SgIntEnvelope& b)
    {
        return a.minx <= b.maxx && b.minx <= a.maxx && a.miny <= b.maxy && b.miny <= a.maxy;
    }
    static SgIntEnvelope box(const P& a, const P& b)
    {
        return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
    }
    static SgIntEnvelope box(const SgPathBox& b) { return {b.minx, b.miny, b.maxx, b.maxy}; }

    int64_t value(int side, int axis, const P* p) const
    {
        if (axis == 0) return p->x;
        if (axis == 1) return p->y;
        const SgShape* s = staged[side]->shape;
        return s->zvalues ? s->zvalues[p - s->points] : 0;
    }

    void walk(const SgStagedPath& c1, const SgStagedPath& c2)
    {
        const uint16_t c = flat(c1.path_class) ? c2.path_class : c1.path_class;
        const int axis = flat(c) ? 2 : (c == 0 || c == 2 ? 0 : 1);
        const P* cur[2] = {c1.first_point, c2.first_point};
        const P* far[2] = {c1.last_point, c2.last_point};
        int step[2] = {1, 1};
        for (int k = 0; k < 2; ++k)
            if (value(k, axis, cur[k]) > value(k, axis, far[k])) std::swap(cur[k], far[k]), step[k] = -1;
        const int low = value(0, axis, cur[0]) <= value(1, axis, cur[1]) ? 0 : 1;
        const int64_t start = value(1 - low, axis, cur[1 - low]);
        while (value(low, axis, cur[low] + step[low]) < start) {
            if (cur[low] + step[low] == far[low]) return;
            cur[low] += step[low];
        }
        const int64_t far0 = value(0, axis, far[0]), far1 = value(1, axis, far[1]);
        while (cur[0] != far[0] && cur[1] != far[1] && value(0, axis, cur[0]) <= far1 &&
               value(1, axis, cur[1]) <= far0) {
            const P* s1 = std::min(cur[0], cur[0] + step[0]);
            const P* s2 = std::min(cur[1], cur[1] + step[1]);
            if (meet(box(s1[0], s1[1]), box(s2[0], s2[1]))) pairs.push_back({s1, s2});
            const int64_t n0 = value(0, axis, cur[0] + step[0]), n1 = value(1, axis, cur[1] + step[1]);
            if (n0 < n1 || (n0 == n1 && cur[1] + step[1] == far[1])) cur[0] += step[0];
            else cur[1] += step[1];
        }
    }

    void run()
    {
        for (const SgStagedShell* s1 = staged[0]->shells_first; s1 < staged[0]->shells_end; ++s1)
            for (const SgStagedShell* s2 = staged[1]->shells_first; s2 < staged[1]->shells_end; ++s2) {
                if (s1->boxes_first == s1->boxes_end || s2->boxes_first == s2->boxes_end) continue;
                if (!meet(s1->envelope, s2->envelope)) continue;
                for (const SgPathBox* b1 = s1->boxes_first; b1 < s1->boxes_end; ++b1) {
                    if (!meet(box(*b1), s2->envelope)) continue;
                    for (const SgPathBox* b2 = s2->boxes_first; b2 < s2->boxes_end; ++b2) {
                        if (!meet(box(*b1), box(*b2))) continue;
                        for (const SgStagedPath* c1 = b1->first_chain; c1 < b1->end_chain; ++c1) {
                            if (mode == 0 && flat(c1->path_class)) continue;
                            const SgIntEnvelope e1 = box(*c1->first_point, *c1->last_point);
                            if (!meet(e1, box(*b2))) continue;
                            for (const SgStagedPath* c2 = b2->first_chain; c2 < b2->end_chain; ++c2) {
                                if (c2 == c1 || (mode == 0 && flat(c2->path_class))) continue;
                                if (!meet(box(*c2->first_point, *c2->last_point), e1)) continue;
                                walk(*c1, *c2);
                            }
                        }
                    }
                }
            }
    }
};

int record_pair(SgShellCompareContext* ctx)
{
    static_cast<std::vector<std::pair<const P*, const P*>>*>(ctx->data)->push_back({ctx->segment1, ctx->segment2});
    return 0;
}

/* A ring of n points around (cx, cy) at radius r (rounded), closed, counterclockwise or not. */
Ring round_ring(int64_t cx, int64_t cy, double r, int n, bool ccw)
{
    Ring ring;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * M_PI * (ccw ? i : -i) / n;
        ring.push_back({cx + std::llround(r * std::cos(a)), cy + std::llround(r * std::sin(a))});
    }
    ring.push_back(ring.front());
    return ring;
}

/* A line wandering with long runs in one direction, steps on a coarse grid so that sweep values
 * repeat (ties between chains), now and then a repeated point. */
Ring wander(std::mt19937& rng, int n, int64_t x, int64_t y)
{
    std::uniform_int_distribution<int> turn(0, 9), dir(0, 3), len(0, 3);
    const int64_t dx[] = {1, 0, -1, 0, 1, -1}, dy[] = {1, 1, -1, -1, 0, 0};
    Ring line{{x, y}};
    int d = dir(rng);
    for (int i = 1; i < n; ++i) {
        if (turn(rng) == 0) d = dir(rng) + (turn(rng) < 3 ? 2 : 0);
        const int64_t l = len(rng);
        x += dx[d] * l, y += dy[d] * l;
        line.push_back({std::max<int64_t>(x, 1), std::max<int64_t>(y, 1)});
    }
    return line;
}

TEST(Sweep, BisectedStartAndEarlyStopHandOverTheStepwisePairs)
{
    std::mt19937 rng(11);
    std::vector<ShapePtr> shapes;
    /* A ring and one with a hole (long parallel chains), a ring crossing them, parts touching at
     * a vertex. */
    shapes.push_back(make_shape(SG_ENTITY_AREA, {round_ring(5000, 5000, 3000, 400, true)}));
    {
        Ring outer = round_ring(5000, 5000, 3000, 400, true), hole = round_ring(5000, 5000, 2900, 390, false);
        Ring joined = outer;
        joined.insert(joined.end(), hole.begin(), hole.end());
        shapes.push_back(make_shape(SG_ENTITY_AREA, {joined}));
    }
    shapes.push_back(make_shape(SG_ENTITY_AREA, {round_ring(7000, 5200, 2500, 333, true)}));
    shapes.push_back(make_shape(SG_ENTITY_AREA, {square(100, 100, 5000, 5000), square(5000, 5000, 9000, 6000)}));
    /* Chains side by side across the sweep, which the walks leap over: a spiral line whose
     * turns run beside each other, a comb whose long teeth do, and the band of a corridor
     * (quarter arcs joined at their ends, an inner side parallel to the outer). */
    {
        Ring spiral;
        for (int i = 0; i < 600; ++i) {
            const double a = i * 0.07, r = 400 + 9.0 * i;
            spiral.push_back({6000 + std::llround(r * std::cos(a)), 6000 + std::llround(r * std::sin(a))});
        }
        shapes.push_back(make_shape(SG_ENTITY_LINE, {spiral}));
        Ring comb{{1000, 1000}};
        for (int t = 0; t < 30; ++t) {
            const int64_t x = 1000 + 40 * t;
            comb.insert(comb.end(), {{x + 10, 1000}, {x + 10, 4000 + 7 * t}, {x + 30, 4000 + 7 * t}, {x + 30, 1000}});
        }
        comb.insert(comb.end(), {{2240, 1000}, {2240, 900}, {1000, 900}, {1000, 1000}});
        std::reverse(comb.begin(), comb.end());
        shapes.push_back(make_shape(SG_ENTITY_AREA, {comb}));
        Ring band = round_ring(4000, 4000, 1500, 96, true);
        band.pop_back();
        const Ring inner = round_ring(4000, 4000, 1200, 96, false);
        band.insert(band.end(), inner.begin(), inner.end());
        band.push_back(band.front());
        shapes.push_back(make_shape(SG_ENTITY_AREA, {band}));
    }
    /* Wandering lines, one of several parts. */
    for (int i = 0; i < 4; ++i) shapes.push_back(make_shape(SG_ENTITY_LINE, {wander(rng, 300, 2000, 2000)}));
    shapes.push_back(make_shape(SG_ENTITY_LINE, {wander(rng, 200, 3000, 1000), wander(rng, 200, 1000, 3000)}));
    /* Heights: runs of repeated points with falling and rising z make flat chains. */
    {
        Ring line = wander(rng, 120, 2500, 2500);
        std::vector<int64_t> z;
        Ring with_repeats;
        std::uniform_int_distribution<int> pick(0, 5);
        for (const P& p : line) {
            const int copies = pick(rng) == 0 ? 3 : 1;
            for (int c = 0; c < copies; ++c) {
                with_repeats.push_back(p);
                z.push_back(pick(rng) * (c % 2 ? -1 : 1));
            }
        }
        shapes.push_back(make_shape(SG_ENTITY_LINE, {with_repeats}, &z));
    }
    std::vector<std::unique_ptr<Staged>> staged;
    for (const ShapePtr& s : shapes) {
        ASSERT_TRUE(s);
        staged.push_back(std::make_unique<Staged>(s.get()));
        ASSERT_EQ(staged.back()->status, SG_SUCCESS) << "shape " << staged.size() - 1;
    }
    size_t handed = 0;
    for (size_t i = 0; i < staged.size(); ++i)
        for (size_t j = 0; j < staged.size(); ++j)
            for (int mode : {0, 1}) {
                SCOPED_TRACE(testing::Message() << "shapes " << i << ", " << j << " mode " << mode);
                StepwiseSweep want{{&staged[i]->s, &staged[j]->s}, mode, {}};
                want.run();
                std::vector<std::pair<const P*, const P*>> got;
                ASSERT_EQ(SgsCompareShapes(&staged[i]->s, &staged[j]->s, record_pair, mode, &got), 0);
                ASSERT_EQ(got, want.pairs);
                handed += got.size();
            }
    EXPECT_GT(handed, 1000u);
}

/* A pair handed by a sweep, with the shells it came with. */
struct Handed {
    const P* s1;
    const P* s2;
    const SgStagedShell* r1;
    const SgStagedShell* r2;
    bool operator<(const Handed& o) const { return std::tie(s1, s2, r1, r2) < std::tie(o.s1, o.s2, o.r1, o.r2); }
};

int record_handed(SgShellCompareContext* ctx)
{
    static_cast<std::vector<Handed>*>(ctx->data)->push_back({ctx->segment1, ctx->segment2, ctx->shell1, ctx->shell2});
    return 0;
}

/* Whether a callback testing on the grid may act on the pair: they cross or touch, share a
 * stretch, or an end point of one lies on the other by the perpendicular test. */
bool acting(const P* a, const P* b)
{
    SgSimpleIntPoint at;
    if (SgsLinSect(a, b, &at) != SG_SECT_NONE || SgsSectync(a, b) != SG_SECT_NONE) return true;
    return SgsPointOnLine(a, &b[0]) || SgsPointOnLine(a, &b[1]) || SgsPointOnLine(b, &a[0]) || SgsPointOnLine(b, &a[1]);
}

/* Stars whose spikes reach deep toward one centre, tips within a few units of each other:
 * nearly all edge boxes meet, so a sweep told that its callback acts only on pairs that come
 * near each other takes the sweep line instead of the boxes. It hands over every pair the box
 * sweep's callback could act on, with the right shells, both ways round within one shape,
 * never two segments of one chain, and fewer pairs. Stars with every vertex at a random depth
 * stay with the boxes, with the same pairs. */
TEST(Sweep, NearOnlyHandsEveryPairACallbackActsOn)
{
    std::mt19937 rng(4711);
    const auto star = [&](int n, double radius, double phase, bool every, double deepest = 0.05, double shallowest = 1.0) {
        std::uniform_real_distribution<double> depth(deepest, shallowest);
        Ring ring;
        for (int i = 0; i < n; ++i) {
            const double a = 2 * M_PI * (i + phase) / n, r = radius * (every || i % 2 ? depth(rng) : 1.0);
            ring.push_back({5000 + std::llround(r * std::cos(a)), 5000 + std::llround(r * std::sin(a))});
        }
        ring.push_back(ring.front());
        return ring;
    };
    struct Case {
        const char* name;
        Ring a, b;
        bool swept; /* boxes crowd enough for the sweep line */
    };
    const Case cases[] = {
        {"deep spikes", star(1200, 3000, 0, false, 0.01, 0.1), star(1200, 3000, 0.5, false, 0.01, 0.1), true},
        /* Every vertex at a random depth: chains' boxes meet some 50 times each, where the box
           sweep is cheaper; the pairs are the same either way. */
        {"random radii", star(1500, 800, 0, true), star(1500, 800, 0.5, true), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        /* As lines: the stars cross themselves once the tips crowd. */
        ShapePtr a = make_shape(SG_ENTITY_LINE, {c.a}), b = make_shape(SG_ENTITY_LINE, {c.b});
        Staged sa(a.get()), sb(b.get());
        ASSERT_EQ(sa.status, SG_SUCCESS);
        ASSERT_EQ(sb.status, SG_SUCCESS);
        for (const bool self : {false, true}) {
            SCOPED_TRACE(self ? "itself" : "the other");
            SgStagedShape* second = self ? &sa.s : &sb.s;
            std::vector<Handed> boxes, near;
            ASSERT_EQ(SgsCompareShapes(&sa.s, second, record_handed, 0, &boxes), 0);
            ASSERT_EQ(SgsCompareShapes(&sa.s, second, record_handed, SG_COMPARE_NEAR_ONLY, &near), 0);
            if (c.swept) {
                EXPECT_LT(near.size(), boxes.size()) << "the sweep line was not taken";
            }
            std::set<Handed> got(near.begin(), near.end());
            EXPECT_EQ(got.size(), near.size()) << "a pair handed twice";
            size_t wanted = 0;
            for (const Handed& h : boxes) {
                if (!acting(h.s1, h.s2)) continue;
                ++wanted;
                EXPECT_TRUE(got.count(h)) << "missed " << h.s1 - a->points << ", " << h.s2 - second->shape->points;
                if (testing::Test::HasFailure()) return;
            }
            EXPECT_GT(wanted, 500u);
            const auto chain_of = [&](const SgStagedShape& st, const P* seg) {
                for (const SgStagedPath* ch = st.chains_first; ch < st.chains_end; ++ch)
                    if (std::min(ch->first_point, ch->last_point) <= seg && seg < std::max(ch->first_point, ch->last_point))
                        return ch;
                return static_cast<const SgStagedPath*>(nullptr);
            };
            for (const Handed& h : near) {
                EXPECT_TRUE(h.r1->first_point <= h.s1 && h.s1 < h.r1->last_point);
                EXPECT_TRUE(h.r2->first_point <= h.s2 && h.s2 < h.r2->last_point);
                if (self && c.swept) {
                    EXPECT_TRUE(got.count({h.s2, h.s1, h.r2, h.r1})) << "one way round only";
                    EXPECT_NE(chain_of(sa.s, h.s1), chain_of(sa.s, h.s2)) << "two segments of one chain";
                }
            }
        }
    }
}

TEST(Sweep, LineAgainstItselfNeverPairsAChainWithItself)
{
    ShapePtr s = make_shape(SG_ENTITY_LINE, {{{1, 1}, {11, 11}, {11, 1}, {1, 11}}});
    Staged st(s.get());
    ASSERT_EQ(st.status, SG_SUCCESS);
    PairLog log{{}, s->points, s->points};
    EXPECT_EQ(SgsCompareShapes(&st.s, &st.s, log_pair, 0, &log), 0);
    const std::multiset<std::pair<long, long>> want = {{0, 1}, {0, 2}, {1, 0}, {1, 2}, {2, 0}, {2, 1}};
    EXPECT_EQ(log.pairs, want);
}

TEST(Sweep, CallbackAnswerEndsTheSweep)
{
    ShapePtr a = make_shape(SG_ENTITY_LINE, {{{1, 1}, {11, 11}}});
    ShapePtr b = make_shape(SG_ENTITY_LINE, {{{1, 11}, {11, 1}}, {{1, 5}, {11, 5}}});
    Staged s1(a.get()), s2(b.get());
    int calls = 0;
    const auto stop = [](SgShellCompareContext* ctx) {
        ++*static_cast<int*>(ctx->data);
        return -2035;
    };
    EXPECT_EQ(SgsCompareShapes(&s1.s, &s2.s, stop, 0, &calls), -2035);
    EXPECT_EQ(calls, 1);
    SgShellCompareContext ctx = {};
    ctx.shell1 = s1.s.shells_first;
    ctx.shell2 = s2.s.shells_first + 1;
    ctx.staged1 = &s1.s;
    ctx.staged2 = &s2.s;
    calls = 0;
    EXPECT_EQ(SgsCompareShells(&ctx, 0, stop, &calls), -2035);
    EXPECT_EQ(ctx.segment2, b->points + 3);
}

TEST(PointInArea, BoundaryRuleOfTheSquare)
{
    ShapePtr sq = make_shape(SG_ENTITY_AREA, {square(0, 0, 10, 10)});
    Staged st(sq.get());
    ASSERT_EQ(st.status, SG_SUCCESS);
    const struct {
        P p;
        int inside;
    } cases[] = {{{0, 5}, 1},  {{5, 0}, 1},  {{0, 0}, 1},   {{5, 5}, 1},  {{10, 5}, 0}, {{5, 10}, 0},
                 {{10, 0}, 0}, {{10, 10}, 0}, {{0, 10}, 0}, {{15, 5}, 0}, {{-1, 5}, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.p.x << "," << c.p.y);
        EXPECT_EQ(SgsPointInArea(&c.p, &st.s), c.inside);
        EXPECT_EQ(SgsPointInShell(&c.p, st.s.shells_first), c.inside);
        EXPECT_EQ(SgsPointInsideShell(&c.p, sq->points, sq->points + 4), c.inside);
    }
}

TEST(PointInArea, HoleAndIslandByParity)
{
    Ring outer = square(0, 0, 30, 30);
    const Ring hole = reversed(square(10, 10, 20, 20));
    outer.insert(outer.end(), hole.begin(), hole.end());
    ShapePtr s = make_shape(SG_ENTITY_AREA, {outer, square(13, 13, 17, 17)});
    Staged st(s.get());
    ASSERT_EQ(st.status, SG_SUCCESS);
    ASSERT_EQ(st.s.shell_count, 3);
    EXPECT_EQ(st.s.shells_first[2].part_index, 1);
    const P ring = {5, 5}, in_hole = {11, 11}, on_island = {15, 15};
    EXPECT_EQ(SgsPointInArea(&ring, &st.s), 1);
    EXPECT_EQ(SgsPointInArea(&in_hole, &st.s), 0);
    EXPECT_EQ(SgsPointInArea(&on_island, &st.s), 1);
    /* The window must lie inside a shell's envelope for that shell to count. */
    const SgIntEnvelope wide = {12, 12, 25, 25};
    EXPECT_EQ(SgsPointInAreaWithIgnoreWindow(&in_hole, &st.s, &wide), 1);
}

TEST(PointInArea, ChainCountAgreesWithRawRing)
{
    std::mt19937 rng(11);
    std::uniform_int_distribution<int64_t> coord(1, 40);
    for (int round = 0; round < 30; ++round) {
        /* A star-shaped ring sorted by angle around (20.5, 20.5): simple and counter-clockwise. */
        std::vector<P> pts;
        for (int i = 0; i < 30; ++i) pts.push_back({coord(rng), coord(rng)});
        std::sort(pts.begin(), pts.end(), [](const P& a, const P& b) {
            return atan2(a.y - 20.5, a.x - 20.5) < atan2(b.y - 20.5, b.x - 20.5);
        });
        pts.erase(std::unique(pts.begin(), pts.end(), [](const P& a, const P& b) { return a.x == b.x && a.y == b.y; }), pts.end());
        pts.push_back(pts.front());
        ShapePtr s = make_shape(SG_ENTITY_AREA, {pts});
        Staged st(s.get());
        if (st.status != SG_SUCCESS) continue;
        for (int64_t x = 0; x <= 41; ++x)
            for (int64_t y = 0; y <= 41; ++y) {
                const P p = {x, y};
                ASSERT_EQ(SgsPointInArea(&p, &st.s), SgsPointInsideShell(&p, s->points, s->points + s->numpts - 1))
                    << x << "," << y;
            }
    }
}

TEST(PointInArea, AgreesWithGeosOffTheBoundary)
{
    Geos geos;
    std::mt19937 rng(31);
    int compared = 0;
    for (int round = 0; round < 60; ++round) {
        const PolygonRings rings = random_star_polygon(rng, 6 + round % 30, 60, round % 2 == 0);
        Geos::Geom g = geos.read(polygon_wkt(rings));
        ASSERT_NE(g.g, nullptr);
        if (GEOSisValid_r(geos.h(), g.g) != 1) continue;
        Geos::Geom boundary = {geos.h(), GEOSBoundary_r(geos.h(), g.g)};
        const GEOSPreparedGeometry* area = GEOSPrepare_r(geos.h(), g.g);
        const GEOSPreparedGeometry* edge = GEOSPrepare_r(geos.h(), boundary.g);
        Ring all;
        for (const auto& r : rings) all.insert(all.end(), r.begin(), r.end());
        ShapePtr s = make_shape(SG_ENTITY_AREA, {all});
        Staged st(s.get());
        ASSERT_EQ(st.status, SG_SUCCESS) << polygon_wkt(rings);
        for (int64_t x = 0; x <= 61; ++x)
            for (int64_t y = 0; y <= 61; ++y) {
                Geos::Geom pt = {geos.h(), GEOSGeom_createPointFromXY_r(geos.h(), double(x), double(y))};
                if (GEOSPreparedIntersects_r(geos.h(), edge, pt.g) == 1) continue;
                const P p = {x, y};
                ASSERT_EQ(SgsPointInArea(&p, &st.s), GEOSPreparedContains_r(geos.h(), area, pt.g))
                    << x << "," << y << " in " << polygon_wkt(rings);
                ++compared;
            }
        GEOSPreparedGeom_destroy_r(geos.h(), area);
        GEOSPreparedGeom_destroy_r(geos.h(), edge);
    }
    EXPECT_GT(compared, 100000);
}

/* Staging splits each ring into chains once while counting; the chains and boxes it places are
 * those SgsParsePaths finds splitting the staged shells again, window or not, and those the
 * one-split parse of the staged shells places, for lines with and without heights (repeated
 * points, ties), rings with holes and several parts. */
TEST(Staging, PlacedChainsAreTheOnesASecondSplitFinds)
{
    std::mt19937 rng(20261214);
    std::uniform_int_distribution<int64_t> coord(1, 400);
    const auto snapshot = [](const SgStagedShape& s) {
        std::vector<int64_t> v = {s.chain_count, s.box_count};
        for (const SgStagedPath* c = s.chains_first; c < s.chains_end; ++c)
            v.insert(v.end(), {c->first_point - s.shape->points, c->last_point - s.shape->points, c->path_class,
                               c->shell_index});
        for (const SgPathBox* b = s.boxes_first; b < s.boxes_end; ++b)
            v.insert(v.end(), {b->first_chain - s.chains_first, b->end_chain - s.chains_first, b->minx, b->miny,
                               b->maxx, b->maxy});
        for (const SgStagedShell* sh = s.shells_first; sh < s.shells_end; ++sh)
            v.insert(v.end(), {sh->chains_first - s.chains_first, sh->chains_end - s.chains_first,
                               sh->boxes_first - s.boxes_first, sh->boxes_end - s.boxes_first, sh->envelope.minx,
                               sh->envelope.miny, sh->envelope.maxx, sh->envelope.maxy});
        return v;
    };
    int shapes = 0;
    for (int round = 0; round < 600; ++round) {
        SCOPED_TRACE(round);
        std::vector<Ring> parts;
        int entity = SG_ENTITY_LINE;
        std::vector<int64_t> z;
        const int kind = round % 3;
        if (kind == 2) {
            entity = SG_ENTITY_AREA;
            for (int part = 0; part <= round % 4; ++part) {
                const int64_t cx = 300 * part + 200, cy = 200 + 7 * (round % 5);
                Ring ring = round_ring(cx, cy, 120, 5 + round % 40, true);
                if (round % 2) {
                    const Ring hole = round_ring(cx, cy, 40 + round % 30, 4 + round % 17, false);
                    ring.insert(ring.end(), hole.begin(), hole.end());
                }
                parts.push_back(ring);
            }
        } else {
            for (int part = 0; part <= round % 3; ++part) parts.push_back(wander(rng, 2 + round % 90, coord(rng), coord(rng)));
            if (kind == 1) {
                std::uniform_int_distribution<int64_t> height(0, 5);
                for (const Ring& r : parts) for (size_t i = 0; i < r.size(); ++i) z.push_back(height(rng));
            }
        }
        ShapePtr shape = make_shape(entity, parts, kind == 1 ? &z : nullptr);
        ASSERT_NE(shape, nullptr);
        const int64_t a = coord(rng), b = coord(rng), c = coord(rng), d = coord(rng);
        const SgIntEnvelope window = {std::min(a, b), std::min(c, d), std::max(a, b), std::max(c, d)};
        for (const SgIntEnvelope* w : {static_cast<const SgIntEnvelope*>(nullptr), &window}) {
            Staged st(shape.get(), w);
            ASSERT_EQ(st.status, SG_SUCCESS);
            const std::vector<int64_t> placed = snapshot(st.s);
            ASSERT_EQ(SgsParsePaths(&st.s, w), SG_SUCCESS);
            EXPECT_EQ(placed, snapshot(st.s));
            if (!w) {
                /* The same shells parsed once more into a block of their own. */
                size_t asked = 0;
                const auto take = [](size_t chains, void* user) {
                    *static_cast<size_t*>(user) = chains;
                    return SgsMalloc(chains * sizeof(SgStagedPath) + (chains + 64) * sizeof(SgPathBox));
                };
                void* block = sgk::parse_paths_once(&st.s, take, &asked);
                ASSERT_NE(block, nullptr);
                EXPECT_EQ(static_cast<int64_t>(asked), st.s.chain_count);
                EXPECT_EQ(placed, snapshot(st.s));
                SgsFree(block);
            }
            ++shapes;
        }
    }
    EXPECT_EQ(shapes, 1200);
}

/* The shells-only staging answers what full staging answers: the same status, multipart bit,
 * shell spans, areas, envelopes and indices, for rings with and without holes, several parts,
 * rings running the wrong way, a ring left open, a one-point part, a ring through its own start
 * point, and the two ways of taking inclusions. */
TEST(Staging, ShellsAloneMatchTheFullStaging)
{
    std::mt19937 rng(1214);
    std::uniform_int_distribution<int> coin(0, 5);
    int staged = 0, refused = 0;
    for (int round = 0; round < 800; ++round) {
        SCOPED_TRACE(round);
        std::vector<Ring> parts;
        for (int part = 0; part <= round % 4; ++part) {
            const int64_t cx = 500 * part + 300, cy = 300 + round % 11;
            Ring ring = round_ring(cx, cy, 200, 3 + round % 50, coin(rng) != 0);
            for (int h = 0; h < round % 3; ++h) {
                const Ring hole = round_ring(cx - 60 + 120 * h, cy, 40, 3 + (round + h) % 20, coin(rng) == 0);
                ring.insert(ring.end(), hole.begin(), hole.end());
            }
            if (coin(rng) == 0 && ring.size() > 8) ring.insert(ring.begin() + 4, ring.front()); /* passes its start */
            if (coin(rng) == 0 && round % 7 == 0) ring.pop_back();                              /* left open */
            if (coin(rng) == 0 && round % 5 == 0) ring = {ring.front()};                        /* one point */
            parts.push_back(ring);
        }
        const int flags = round % 2 ? SG_FLAG_INCLUSIONS_ARE_RINGS : 0;
        ShapePtr full_shape = make_shape(SG_ENTITY_AREA, parts, nullptr, flags);
        ShapePtr light_shape = make_shape(SG_ENTITY_AREA, parts, nullptr, flags);
        full_shape->entity = light_shape->entity = static_cast<int16_t>(SG_ENTITY_AREA | (round % 3 ? 0 : SG_ENTITY_MULTIPART));
        Staged full(full_shape.get());
        SgStagedShape light = {};
        light.shape = light_shape.get();
        const SgStatus st = sgk::stage_shells(&light);
        ASSERT_EQ(st, full.status);
        EXPECT_EQ(light_shape->entity, full_shape->entity);
        if (st != SG_SUCCESS) {
            EXPECT_EQ(light.block, nullptr);
            ++refused;
            continue;
        }
        ASSERT_EQ(light.shell_count, full.s.shell_count);
        EXPECT_EQ(light.part_count, full.s.part_count);
        for (int32_t i = 0; i < light.shell_count; ++i) {
            const SgStagedShell &a = light.shells_first[i], &b = full.s.shells_first[i];
            EXPECT_EQ(a.first_point - light_shape->points, b.first_point - full_shape->points);
            EXPECT_EQ(a.last_point - light_shape->points, b.last_point - full_shape->points);
            EXPECT_EQ(a.area, b.area);
            EXPECT_EQ(a.part_index, b.part_index);
            EXPECT_EQ(a.shell_index, b.shell_index);
            EXPECT_EQ(std::vector<int64_t>({a.envelope.minx, a.envelope.miny, a.envelope.maxx, a.envelope.maxy}),
                      std::vector<int64_t>({b.envelope.minx, b.envelope.miny, b.envelope.maxx, b.envelope.maxy}));
        }
        SgsFree(light.block);
        ++staged;
    }
    EXPECT_GT(staged, 200);
    EXPECT_GT(refused, 200);
    ShapePtr line = make_shape(SG_ENTITY_LINE, {{{1, 1}, {5, 5}}});
    SgStagedShape light = {};
    light.shape = line.get();
    EXPECT_EQ(sgk::stage_shells(&light), SG_NO_RESULT);
}

} // namespace
