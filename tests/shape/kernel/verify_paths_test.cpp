// Verification's quick paths against its long path: every shape is verified twice, once as
// callers verify it and once with the long path forced, and the two output records must be
// the same to the bit (status, counts, entity, flags, envelope, ranges, area, length, points,
// heights and measures). Shapes: a table of the kinds verification tells apart and thousands
// of random rings, simple, touching, crossing, with repeated points, collinear runs, holes,
// several parts, heights and measures.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "shape/kernel/measure_fixtures.h"
#include "shape/kernel/sg_verify.h"
#include "shape/kernel/sg_verify_variant.h"

namespace {

using k1test::P;
using k1test::Ring;
using k1test::square;

struct ShapeInput {
    int entity;
    std::vector<Ring> parts;
    bool with_z = false;
    bool with_m = false;
    int flags = 0;
    std::vector<int64_t> heights = {};   // given: these instead of the index pattern
    std::vector<int64_t> measures = {};  // given: these instead of the index pattern
};

// Builds the shape of an input; heights and measures follow the point index so that they
// differ from point to point (separators get 0).
k1test::ShapePtr build(const ShapeInput& input)
{
    size_t n = 0;
    for (const Ring& r : input.parts) n += r.size();
    std::vector<int64_t> z;
    for (size_t i = 0; i < n; ++i) z.push_back(static_cast<int64_t>(i % 5) * 7);
    if (!input.heights.empty()) z = input.heights;
    auto s = k1test::make_shape(input.entity, input.parts, input.with_z ? &z : nullptr, input.flags);
    if (s && input.with_m) {
        SgsShapeAllocate(s.get(), s->capacity, input.with_z ? 1 : 0, 1);
        for (int32_t i = 0; i < s->numpts; ++i) {
            const size_t k = static_cast<size_t>(i);
            s->mvalues[i] = k < input.measures.size() ? input.measures[k] : (i % 4 == 3) ? -1 : i * 3;
        }
    }
    return s;
}

std::string record(const SgShape* s, SgStatus st)
{
    std::string t = "status " + std::to_string(st) + " n " + std::to_string(s->numpts) + " entity " +
                    std::to_string(s->entity) + " flags " + std::to_string(s->flags) + " env " +
                    std::to_string(s->envelope.minx) + "," + std::to_string(s->envelope.miny) + "," +
                    std::to_string(s->envelope.maxx) + "," + std::to_string(s->envelope.maxy) + " z " +
                    std::to_string(s->zmin) + ".." + std::to_string(s->zmax) + " m " + std::to_string(s->mmin) +
                    ".." + std::to_string(s->mmax);
    uint64_t a = 0, l = 0;
    std::memcpy(&a, &s->area, sizeof a);
    std::memcpy(&l, &s->length, sizeof l);
    t += " area " + std::to_string(a) + " length " + std::to_string(l) + " pts";
    for (int32_t i = 0; i < s->numpts && s->points; ++i) {
        t += " " + std::to_string(s->points[i].x) + "," + std::to_string(s->points[i].y);
        if (s->zvalues) t += "," + std::to_string(s->zvalues[i]);
        if (s->mvalues) t += "," + std::to_string(s->mvalues[i]);
    }
    return t;
}

std::string verified(const ShapeInput& input, bool long_path)
{
    auto s = build(input);
    if (!s) return "no shape";
    SgStatus st;
    if (long_path) {
        sgv::Variant v;
        v.long_path = true;
        st = sgv::verify_with(s.get(), v);
    } else {
        st = SgsShapeVerify(s.get());
    }
    return record(s.get(), st);
}

Ring rev(Ring r) { return k1test::reversed(std::move(r)); }

// A ring meandering over rows 0..rows-1 between x = 0 and 10, closed along x = -5: a row
// running left after one running right starts a new group of chains, so the row count sets
// how many groups the ring has. crossing: the closing run cuts the rows instead.
Ring meander(int rows, bool crossing)
{
    Ring r;
    for (int64_t y = 0; y < rows; ++y) {
        const bool right = y % 2 == 0;
        r.push_back({right ? 0 : 10, y});
        r.push_back({right ? 10 : 0, y});
    }
    r.push_back({-5, rows});
    r.push_back(crossing ? P{5, -1} : P{-5, 0});
    r.push_back(r.front());
    return r;
}

// Meanders of group counts around where a ring stops being scanned and gets a group tree,
// alone, crossing themselves, with a hole (apart or touching) and beside a second ring.
TEST(VerifyPaths, MeandersAroundTheGroupTreeAgree)
{
    for (int rows : {2, 7, 8, 9, 15, 16, 17, 18, 33}) {
        for (bool crossing : {false, true}) {
            const Ring m = meander(rows, crossing);
            Ring holed = m;
            const Ring h = rev(square(-4, 1, -2, 3));
            holed.insert(holed.end(), h.begin(), h.end());
            Ring touching = m;
            const Ring t = {{-5, 0}, {-3, 2}, {-4, 3}, {-5, 0}};
            touching.insert(touching.end(), t.begin(), t.end());
            const std::vector<std::pair<std::string, ShapeInput>> cases = {
                {"alone", {SG_ENTITY_AREA, {m}}},
                {"reversed", {SG_ENTITY_AREA, {rev(m)}}},
                {"with a hole", {SG_ENTITY_AREA, {holed}}},
                {"with a touching hole", {SG_ENTITY_AREA, {touching}}},
                {"beside a ring", {SG_ENTITY_AREA, {m, square(20, 0, 30, 10)}}},
                {"under a crossing ring", {SG_ENTITY_AREA, {m, square(3, -3, 6, rows + 3)}}},
                {"with heights", {SG_ENTITY_AREA, {m}, true, true}},
                {"as a simple line", {SG_ENTITY_SIMPLE_LINE, {m}}},
            };
            for (const auto& [name, input] : cases) {
                EXPECT_EQ(verified(input, false), verified(input, true))
                    << rows << " rows, " << (crossing ? "crossing, " : "") << name;
            }
        }
    }
}

TEST(VerifyPaths, TableOfShapesAgree)
{
    constexpr int64_t kBig = int64_t{1} << 53;
    const Ring sq = square(1, 1, 11, 11);
    const Ring hole = rev(square(3, 3, 5, 5));
    const Ring hole2 = rev(square(7, 7, 9, 9));
    constexpr int64_t kTop = INT64_MAX - 1;
    // Runs of every direction class, long and short.
    const Ring zigzag = {{1, 1}, {5, 3}, {9, 4}, {12, 8}, {10, 12}, {7, 13}, {3, 11}, {2, 7}, {4, 6}, {6, 6}, {8, 9}};
    const std::vector<std::pair<const char*, ShapeInput>> cases = {
        {"counter-clockwise square", {SG_ENTITY_AREA, {sq}}},
        {"clockwise square", {SG_ENTITY_AREA, {rev(sq)}}},
        {"bow tie", {SG_ENTITY_AREA, {{{1, 1}, {11, 11}, {11, 1}, {1, 21}, {1, 1}}}}},
        {"not closed", {SG_ENTITY_AREA, {{{1, 1}, {11, 1}, {11, 11}, {1, 11}, {2, 2}}}}},
        {"squares sharing a corner", {SG_ENTITY_AREA, {sq, square(11, 11, 21, 21)}}},
        {"squares sharing an edge", {SG_ENTITY_AREA, {sq, square(11, 1, 21, 11)}}},
        {"hole touching its shell",
         {SG_ENTITY_AREA, {{{1, 1}, {21, 1}, {21, 21}, {1, 21}, {1, 1}, {6, 11}, {11, 6}, {1, 1}}}}},
        {"two holes in one part", {SG_ENTITY_AREA, {[&] {
             Ring r = sq;
             r.insert(r.end(), hole.begin(), hole.end());
             r.insert(r.end(), hole2.begin(), hole2.end());
             return r;
         }()}}},
        {"hole outside its shell", {SG_ENTITY_AREA, {[&] {
             Ring r = sq;
             const Ring out = rev(square(30, 30, 32, 32));
             r.insert(r.end(), out.begin(), out.end());
             return r;
         }()}}},
        {"shell in a shell", {SG_ENTITY_AREA, {sq, square(3, 3, 5, 5)}}},
        {"island in a hole", {SG_ENTITY_AREA, {[&] {
             Ring r = square(1, 1, 21, 21);
             const Ring h = rev(square(5, 5, 15, 15));
             r.insert(r.end(), h.begin(), h.end());
             return r;
         }(), square(8, 8, 12, 12)}}},
        {"collinear spike", {SG_ENTITY_AREA, {{{1, 1}, {11, 1}, {6, 1}, {6, 8}, {1, 1}}}}},
        {"collinear run", {SG_ENTITY_AREA, {{{1, 1}, {4, 1}, {8, 1}, {11, 1}, {11, 11}, {1, 11}, {1, 1}}}}},
        {"repeated points", {SG_ENTITY_AREA, {{{1, 1}, {11, 1}, {11, 1}, {11, 11}, {1, 11}, {1, 11}, {1, 1}}}}},
        {"area with heights", {SG_ENTITY_AREA, {{{1, 1}, {11, 1}, {11, 11}, {1, 11}, {1, 1}, {1, 1}}}, true}},
        {"area with measures", {SG_ENTITY_AREA, {sq, square(20, 20, 30, 30)}, false, true}},
        {"area with heights and measures", {SG_ENTITY_AREA, {sq}, true, true}},
        {"inclusions are rings", {SG_ENTITY_AREA, {sq}, false, false, SG_FLAG_INCLUSIONS_ARE_RINGS}},
        {"trusted polygon", {SG_ENTITY_AREA, {sq, square(20, 20, 30, 30)}, false, false, SG_FLAG_TRUSTED}},
        {"simple line crossing itself", {SG_ENTITY_SIMPLE_LINE, {{{1, 1}, {11, 11}, {11, 1}, {1, 11}}}}},
        {"closed simple line", {SG_ENTITY_SIMPLE_LINE, {sq}}},
        {"simple paths meeting at ends", {SG_ENTITY_SIMPLE_LINE, {{{1, 1}, {5, 5}}, {{5, 5}, {9, 1}}}}},
        {"path ending inside another", {SG_ENTITY_SIMPLE_LINE, {{{1, 1}, {5, 5}, {9, 1}}, {{5, 5}, {5, 9}}}}},
        {"simple line with heights", {SG_ENTITY_SIMPLE_LINE, {{{1, 1}, {11, 11}, {11, 1}, {1, 11}}}, true}},
        {"simple line with measures", {SG_ENTITY_SIMPLE_LINE, {{{1, 1}, {4, 1}, {4, 1}, {8, 5}}}, false, true}},
        {"one-part simple line", {SG_ENTITY_SIMPLE_LINE, {zigzag}}},
        {"one-part simple line with heights and measures", {SG_ENTITY_SIMPLE_LINE, {zigzag}, true, true}},
        {"one-part simple line, ranges set by the second point",
         {SG_ENTITY_SIMPLE_LINE, {zigzag}, true, true, 0, {5, -9, 0, 1, 2, 3, 4, 5, 6, 7, 8},
          {-1, 50, 3, 4, -1, 6, 7, 8, 9, 10, 11}}},
        {"one-part simple line marked multipart", {SG_ENTITY_SIMPLE_LINE | SG_ENTITY_MULTIPART, {zigzag}}},
        {"one-part simple line with inclusions as rings",
         {SG_ENTITY_SIMPLE_LINE, {zigzag}, false, false, SG_FLAG_INCLUSIONS_ARE_RINGS}},
        {"one-part simple line with a deleted mark", {SG_ENTITY_SIMPLE_LINE, {{{1, 1}, {-1, -1}, {5, 5}, {9, 2}}}}},
        {"one-part simple line starting with a deleted mark", {SG_ENTITY_SIMPLE_LINE, {{{-1, -1}, {5, 5}, {9, 2}}}}},
        {"one-part simple line with a separator written in", {SG_ENTITY_SIMPLE_LINE, {{{1, 1}, {-1, 0}, {5, 5}, {9, 2}}}}},
        {"one-part simple line repeating its last point", {SG_ENTITY_SIMPLE_LINE, {{{1, 1}, {5, 5}, {9, 2}, {9, 2}}}, true}},
        {"one-part simple line going back over itself", {SG_ENTITY_SIMPLE_LINE, {{{1, 1}, {9, 1}, {5, 1}}}}},
        {"one-part simple line with a negative coordinate", {SG_ENTITY_SIMPLE_LINE, {{{1, 1}, {5, -3}, {9, 9}}}}},
        {"one-part simple line with x of -1", {SG_ENTITY_SIMPLE_LINE, {{{1, 1}, {-1, 5}, {9, 9}}}, false, true}},
        {"one-part simple line near the top of the range",
         {SG_ENTITY_SIMPLE_LINE, {{{1, 1}, {kTop, 2}, {kTop, kTop}, {0, kTop - 5}}}}},
        {"simple line of one point", {SG_ENTITY_SIMPLE_LINE, {{{3, 3}}}}},
        {"simple line of one point twice", {SG_ENTITY_SIMPLE_LINE, {{{3, 3}, {3, 3}}}, true, true}},
        {"line crossing itself", {SG_ENTITY_LINE, {{{1, 1}, {11, 11}, {11, 1}, {1, 11}}, {{2, 2}, {3, 2}}}}},
        {"line with heights", {SG_ENTITY_LINE, {{{1, 1}, {1, 1}, {11, 11}}}, true, true}},
        {"line of one segment", {SG_ENTITY_LINE, {{{1, 1}, {1, 1}, {1, 1}, {5, 1}}}}},
        // Lengths 2^53 (2^55 for the rings) then two small ones: summed in another order the
        // small ones would not be lost to rounding.
        {"paths whose order shows in the length",
         {SG_ENTITY_SIMPLE_LINE, {{{1, 1}, {kBig + 1, 1}}, {{1, 5}, {2, 5}}, {{1, 9}, {2, 9}}}}},
        {"line whose order shows in the length",
         {SG_ENTITY_LINE, {{{1, 1}, {kBig + 1, 1}}, {{1, 5}, {2, 5}}, {{1, 9}, {2, 9}}}}},
        {"rings whose order shows in the length",
         {SG_ENTITY_AREA,
          {square(1, 1, kBig + 1, kBig + 1), square(kBig + 10, 1, kBig + 11, 2), square(kBig + 10, 5, kBig + 11, 6)}}},
        {"point", {SG_ENTITY_POINT, {{{3, 4}}}}},
        {"multipoint", {SG_ENTITY_POINT, {{{3, 4}, {3, 4}, {5, 6}}}}},
        {"nil", {SG_ENTITY_NIL, {}}},
        {"too few points", {SG_ENTITY_AREA, {{{1, 1}, {2, 2}, {1, 1}}}}},
    };
    for (const auto& [name, input] : cases) EXPECT_EQ(verified(input, false), verified(input, true)) << name;
}

// A ring of n random points on a grid of the given span: small spans cross and touch,
// repeat points and run collinear.
Ring random_ring(std::mt19937& rng, int n, int64_t span)
{
    std::uniform_int_distribution<int64_t> coord(1, span);
    Ring r;
    while (static_cast<int>(r.size()) < n) r.push_back({coord(rng), coord(rng)});
    r.push_back(r.front());
    return r;
}

// A star-shaped (simple) ring of n points around (cx, cy), optionally clockwise.
Ring star(std::mt19937& rng, int n, int64_t cx, int64_t cy, int64_t radius, bool clockwise)
{
    std::uniform_real_distribution<double> wobble(0.5, 1.0);
    Ring r;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * M_PI * i / n * (clockwise ? -1 : 1);
        const double d = radius * wobble(rng);
        r.push_back({cx + static_cast<int64_t>(d * std::cos(a)), cy + static_cast<int64_t>(d * std::sin(a))});
    }
    r.push_back(r.front());
    return r;
}

// A polygon of n vertices on an ellipse of radii rx, ry about (cx, cy), taking every step-th
// vertex (a step of 2 with n odd winds twice round: a star whose turns all go one way), either
// way round, closed.
Ring polygon_on_ellipse(int n, int step, int64_t cx, int64_t cy, double rx, double ry, bool clockwise = false)
{
    Ring r;
    for (int k = 0; k < n; ++k) {
        const double a = 2 * M_PI * (k * step % n) / n * (clockwise ? -1 : 1);
        r.push_back({cx + static_cast<int64_t>(std::llround(rx * std::cos(a))),
                     cy + static_cast<int64_t>(std::llround(ry * std::sin(a)))});
    }
    r.push_back(r.front());
    return r;
}

// Single rings that turn one way only, and rings close to that: strictly convex ones (which
// verification takes without its sweep while their spans keep its products exact) and rings
// that wind twice, turn straight on, turn back, repeat a vertex or span too much.
TEST(VerifyPaths, ConvexRingsAgree)
{
    const Ring twelve = polygon_on_ellipse(12, 1, 1000, 1000, 50, 50);
    Ring collinear = twelve;
    collinear[3] = {(collinear[2].x + collinear[4].x) / 2, (collinear[2].y + collinear[4].y) / 2};
    Ring dented = twelve;
    dented[5] = {1000, 1000};
    Ring repeated = twelve;
    repeated.insert(repeated.begin() + 4, repeated[4]);
    Ring twice = polygon_on_ellipse(6, 1, 1000, 1000, 50, 50);
    twice.pop_back();
    const Ring six = twice;
    twice.insert(twice.end(), six.begin(), six.end());
    twice.push_back(twice.front());
    constexpr int64_t kSpan = int64_t{1} << 26;
    constexpr int64_t kTop = INT64_MAX - 4000;
    const Ring hole = rev(square(990, 990, 1010, 1010));
    const std::vector<std::pair<const char*, ShapeInput>> cases = {
        {"twelve-gon", {SG_ENTITY_AREA, {twelve}}},
        {"twelve-gon, clockwise", {SG_ENTITY_AREA, {rev(twelve)}}},
        {"twelve-gon starting on an upright edge", {SG_ENTITY_AREA, {polygon_on_ellipse(4, 1, 500, 500, 7, 7)}}},
        {"triangle", {SG_ENTITY_AREA, {{{1, 1}, {11, 1}, {6, 9}, {1, 1}}}}},
        {"triangle with a sharp corner", {SG_ENTITY_AREA, {{{1, 1}, {11, 11}, {6, 5}, {1, 1}}}}},
        {"twelve-gon, z", {SG_ENTITY_AREA, {twelve}, true, false, 0, {3, 1, 4, 1, 5, 9, 2, 6, 5, 3, 5, 8, 3}}},
        {"twelve-gon, z not closing", {SG_ENTITY_AREA, {twelve}, true}},
        {"twelve-gon, m", {SG_ENTITY_AREA, {twelve}, false, true}},
        {"twelve-gon, z and m", {SG_ENTITY_AREA, {rev(twelve)}, true, true, 0, std::vector<int64_t>(13, 7)}},
        {"pentagram", {SG_ENTITY_AREA, {polygon_on_ellipse(5, 2, 100, 100, 40, 40)}}},
        {"heptagram", {SG_ENTITY_AREA, {polygon_on_ellipse(7, 3, 100, 100, 40, 40)}}},
        {"hexagon run twice", {SG_ENTITY_AREA, {twice}}},
        {"twelve-gon with a vertex on its neighbours' line", {SG_ENTITY_AREA, {collinear}}},
        {"twelve-gon with a vertex pulled to its centre", {SG_ENTITY_AREA, {dented}}},
        {"twelve-gon with a vertex repeated", {SG_ENTITY_AREA, {repeated}}},
        {"square of the largest exact span", {SG_ENTITY_AREA, {square(1, 1, kSpan, kSpan)}}},
        {"square past the largest exact span", {SG_ENTITY_AREA, {square(1, 1, kSpan + 1, 2)}}},
        {"tall square past the largest exact span", {SG_ENTITY_AREA, {square(1, 1, 2, kSpan + 1)}}},
        {"wide twelve-gon", {SG_ENTITY_AREA, {polygon_on_ellipse(12, 1, int64_t{1} << 50, 1 << 30, 1e14, 1e8)}}},
        {"twelve-gon near the top of the range", {SG_ENTITY_AREA, {polygon_on_ellipse(12, 1, kTop, kTop, 3000, 3000)}}},
        {"twelve-gon with a hole", {SG_ENTITY_AREA, {[&] {
             Ring r = twelve;
             r.insert(r.end(), hole.begin(), hole.end());
             return r;
         }()}}},
        {"two twelve-gons", {SG_ENTITY_AREA, {twelve, polygon_on_ellipse(12, 1, 1200, 1000, 50, 50)}}},
        {"twelve-gon as a simple line", {SG_ENTITY_SIMPLE_LINE, {twelve}}},
    };
    for (const auto& [name, input] : cases) EXPECT_EQ(verified(input, false), verified(input, true)) << name;
}

// Random rings on ellipses, at scales from a few units to past the exact span and at places up
// to near the top of the range, either way round, some winding twice, some with a vertex
// pulled inwards, some with heights and measures.
TEST(VerifyPaths, RandomConvexRingsAgree)
{
    std::mt19937_64 rng(20261214);
    const double radii[] = {4, 60, 1e4, 3.3e7, 3.4e7, 1e12};
    int valid = 0;
    for (int t = 0; t < 3000; ++t) {
        const double radius = radii[t % 6];
        const int64_t far = static_cast<int64_t>(4 * radius) + 10;
        std::uniform_int_distribution<int64_t> centre(far, t % 3 == 0 ? INT64_MAX - far : far + 1000000);
        const int n = 3 + static_cast<int>(rng() % 22);
        const int step = (t % 7 == 0 && n % 2 == 1) ? 2 : 1;
        std::uniform_real_distribution<double> stretch(0.25, 1.0);
        Ring r = polygon_on_ellipse(n, step, centre(rng), centre(rng), radius * stretch(rng), radius * stretch(rng),
                                    rng() % 2);
        if (t % 5 == 0) {
            P& q = r[1 + rng() % static_cast<size_t>(n - 1)];
            q = {q.x + (r[0].x - q.x) / 2, q.y + (r[0].y - q.y) / 2};
        }
        ShapeInput input{SG_ENTITY_AREA, {r}, t % 4 == 1, t % 6 == 2};
        if (input.with_z) input.heights.assign(r.size(), 11);
        const std::string quick = verified(input, false);
        ASSERT_EQ(quick, verified(input, true)) << "case " << t;
        valid += quick.rfind("status 0 ", 0) == 0;
    }
    EXPECT_GT(valid, 1500);
}

TEST(VerifyPaths, RandomShapesAgree)
{
    std::mt19937 rng(20261214);
    std::uniform_int_distribution<int> kind(0, 5), count(3, 14), bit(0, 1);
    int checked = 0, valid = 0;
    for (int t = 0; t < 4000; ++t) {
        ShapeInput input;
        input.entity = t % 5 == 0 ? SG_ENTITY_SIMPLE_LINE : (t % 11 == 0 ? SG_ENTITY_LINE : SG_ENTITY_AREA);
        input.with_z = t % 7 == 0;
        input.with_m = t % 9 == 0;
        const int parts = 1 + (t % 4 == 0) + (t % 12 == 0);
        for (int p = 0; p < parts; ++p) {
            const int64_t ox = 1 + 40 * p;
            switch (kind(rng)) {
            case 0:  // small grid: crossings, touches, repeats, collinear runs
                input.parts.push_back(random_ring(rng, count(rng), 6));
                for (P& q : input.parts.back()) q.x += ox - 1;
                break;
            case 1:  // simple ring
                input.parts.push_back(star(rng, count(rng) * 3, ox + 15, 20, 12, bit(rng)));
                break;
            case 2: {  // simple ring with a hole in the same part, the hole maybe touching
                Ring r = star(rng, count(rng) * 2, ox + 15, 20, 12, false);
                Ring h = rev(square(ox + 13, 18, ox + 17, 22));
                if (bit(rng)) h = {{ox + 15, 20}, r[0], {ox + 16, 19}, {ox + 15, 20}};
                r.insert(r.end(), h.begin(), h.end());
                input.parts.push_back(r);
                break;
            }
            case 3: {  // long collinear runs along the edges of a square
                Ring r;
                for (int64_t x = 0; x <= 8; x += 2) r.push_back({ox + x, 1});
                for (int64_t y = 3; y <= 9; y += 3) r.push_back({ox + 8, y});
                for (int64_t x = 6; x >= 0; x -= 3) r.push_back({ox + x, 9});
                r.push_back({ox, 5});
                r.push_back(r.front());
                input.parts.push_back(r);
                break;
            }
            case 4: {  // a spike or a repeated point somewhere in a simple ring
                Ring r = star(rng, count(rng) * 2, ox + 15, 20, 12, false);
                const size_t k = 1 + rng() % (r.size() - 2);
                if (bit(rng)) r.insert(r.begin() + static_cast<long>(k), r[k]);
                else r.insert(r.begin() + static_cast<long>(k) + 1, {{ox + 15, 20}, r[k]});
                input.parts.push_back(r);
                break;
            }
            default:  // a ring overlapping the previous part
                input.parts.push_back(star(rng, count(rng), ox - 20, 20, 14, false));
                break;
            }
        }
        if (input.entity != SG_ENTITY_AREA && bit(rng)) input.parts.back().pop_back();
        const std::string quick = verified(input, false);
        ASSERT_EQ(quick, verified(input, true)) << "case " << t;
        ++checked;
        valid += quick.rfind("status 0 ", 0) == 0;
    }
    EXPECT_EQ(checked, 4000);
    EXPECT_GT(valid, 800);
    EXPECT_LT(valid, 3600);
}

}  // namespace
