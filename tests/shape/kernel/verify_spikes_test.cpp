// Verification of shapes whose segment boxes nearly all overlap: deep spiky stars (long spikes
// into one centre) and two interlocking combs of long slanted fingers, valid and with one fault
// each (spikes crossing, tips touching, a spike out and back along one segment, a tip on
// another spike's side; fingers touching at a vertex, sharing a side, crossing). Each is built
// at a size whose rings go through the chain walks and at one whose rings take the near-pair
// search; both must agree with GEOS: valid shapes verify unchanged with GEOS's area, touching
// ones are rebuilt with the same area, the others are refused and verify-or-clean repairs them
// into a shape that verifies unchanged, with the area of GEOS's repair.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "shape/kernel/geos_polygons.h"
#include "shape/kernel/measure_fixtures.h"
#include "shape/kernel/sg_clean.h"
#include "shape/kernel/sg_verify.h"
#include "shape/kernel/sg_verify_variant.h"
#include "shape/model/wkb.h"

namespace {

using k1test::P;
using k1test::Ring;

// Vertices of a deep spiky star around (c, c): vertex i at angle 2 pi i / n, the even ones on
// the radius, the odd ones (the tips) at a random radius from 0.05 to 1 times it. Open: the
// faults edit it before it is closed.
Ring deep_star(std::mt19937& rng, int n, double radius, double c)
{
    std::uniform_real_distribution<double> depth(0.05 * radius, radius);
    Ring r;
    for (int i = 0; i < n; ++i) r.push_back({0, 0});
    for (int i = 0; i < n; ++i) {
        const double d = i % 2 ? depth(rng) : radius;
        const double a = 2 * M_PI * i / n;
        r[static_cast<size_t>(i)] = {std::llround(c + d * std::cos(a)), std::llround(c + d * std::sin(a))};
    }
    return r;
}

P at(double c, double radius, int i, int n)
{
    const double a = 2 * M_PI * i / n;
    return {std::llround(c + radius * std::cos(a)), std::llround(c + radius * std::sin(a))};
}

Ring closed(Ring r)
{
    r.push_back(r.front());
    return r;
}

enum class Expect { kValid, kRebuilt, kRefused };

struct StarFault {
    const char* name;
    Expect expect;
    // Edits the open star of n vertices (radius R around (c, c)) near tip k, at about 45 degrees.
    std::function<void(Ring& v, int k, int n, double c, double R)> edit;
};

const std::vector<StarFault>& star_faults()
{
    static const std::vector<StarFault> faults = {
        {"valid", Expect::kValid, [](Ring&, int, int, double, double) {}},
        // Two deep tips trade places: the spike to the farther one crosses the other.
        {"spikes crossing", Expect::kRefused,
         [](Ring& v, int k, int n, double c, double R) {
             v[static_cast<size_t>(k)] = at(c, 0.1 * R, k + 2, n);
             v[static_cast<size_t>(k + 2)] = at(c, 0.1 * R, k, n);
         }},
        // Tips k and k + 4 meet at one point under tip k + 2: the ring touches itself there,
        // closing a lobe of three spikes.
        {"tips touching", Expect::kRebuilt,
         [](Ring& v, int k, int n, double c, double R) {
             v[static_cast<size_t>(k + 2)] = at(c, 0.8 * R, k + 2, n);
             v[static_cast<size_t>(k)] = v[static_cast<size_t>(k + 4)] = at(c, 0.4 * R, k + 2, n);
         }},
        // From an outer vertex a spike runs in and straight back along the same segment.
        {"spike out and back", Expect::kRebuilt,
         [](Ring& v, int k, int n, double c, double R) {
             const P outer = v[static_cast<size_t>(k + 1)];
             v.insert(v.begin() + k + 2, {at(c, 0.3 * R, k + 1, n), outer});
         }},
        // Tip k lies in the middle of the next spike's side.
        {"tip on a side", Expect::kRefused,
         [](Ring& v, int k, int n, double c, double R) {
             const P tip = v[static_cast<size_t>(k)] = at(c, 0.5 * R, k, n);
             const P outer = v[static_cast<size_t>(k + 1)];
             v[static_cast<size_t>(k + 2)] = {2 * tip.x - outer.x, 2 * tip.y - outer.y};
         }},
    };
    return faults;
}

// Two combs, one a part each: the upper one's fingers hang from its band down to the left, the
// lower one's rise from its band up to the right between them, s apart, m fingers of length L
// each. fault edits finger j of the lower comb.
enum class CombFault { kApart, kTouching, kSharedSide, kCrossing };

std::vector<Ring> combs(int m, int64_t s, int64_t L, CombFault fault, int j)
{
    const int64_t top = 4 * L, x0 = 2 * L;  // the upper band's lower side, the first finger
    const int64_t g = s;                    // the gap between a comb's fingers and the other band
    const int64_t bottom = top - L - g;     // the lower band's upper side
    Ring upper = {{x0 - s, top + 3 * s}, {x0 - s, top}};
    for (int k = 0; k < m; ++k) {
        const int64_t a = x0 + 4 * s * k;
        upper.insert(upper.end(), {{a, top}, {a - L, top - L}, {a - L + s, top - L}, {a + s, top}});
        // Two more vertices on the lower side, for the finger that shares it.
        if (fault == CombFault::kSharedSide && k == j) upper.insert(upper.end(), {{a + 2 * s, top}, {a + 3 * s, top}});
    }
    const int64_t last = x0 + 4 * s * (m - 1);
    upper.insert(upper.end(), {{last + 2 * s, top}, {last + 2 * s, top + 3 * s}, {x0 - s, top + 3 * s}});
    Ring lower = {{last + 3 * s - L, bottom - s}, {last + 3 * s - L, bottom}};
    for (int k = m - 1; k >= 0; --k) {
        const int64_t b = x0 + 4 * s * k + 2 * s - L - g;  // between upper fingers k and k + 1
        if (k != j || fault == CombFault::kApart) {
            lower.insert(lower.end(), {{b + s, bottom}, {b + L + s, bottom + L}, {b + L, bottom + L}, {b, bottom}});
        } else if (fault == CombFault::kTouching) {
            // A point on top, at the corner of upper finger k.
            lower.insert(lower.end(), {{b + s, bottom}, {b + L + s, bottom + L}, {x0 + 4 * s * k + s, top},
                                       {b + L, bottom + L}, {b, bottom}});
        } else {
            // Longer by g, its top on the upper band's side; longer by 2 g, into the band.
            const int64_t e = fault == CombFault::kSharedSide ? g : 2 * g;
            lower.insert(lower.end(),
                         {{b + s, bottom}, {b + L + e + s, bottom + L + e}, {b + L + e, bottom + L + e}, {b, bottom}});
        }
    }
    lower.insert(lower.end(), {{x0 - 3 * s - L, bottom}, {x0 - 3 * s - L, bottom - s}, lower.front()});
    return {upper, lower};
}

std::string polygons_wkt(const std::vector<k1test::PolygonRings>& polygons)
{
    std::string wkt = "MULTIPOLYGON (";
    for (size_t k = 0; k < polygons.size(); ++k) {
        const std::string polygon = k1test::polygon_wkt(polygons[k]);
        wkt += (k ? ", " : "") + polygon.substr(polygon.find('('));
    }
    return wkt + ")";
}

// The text of polygons of one ring each.
std::string multipolygon_wkt(const std::vector<Ring>& parts)
{
    std::vector<k1test::PolygonRings> polygons;
    for (const Ring& r : parts) polygons.push_back({r});
    return polygons_wkt(polygons);
}

// A part of a shell and one hole, written one after the other.
Ring shell_and_hole(const Ring& shell, const Ring& hole)
{
    Ring both = shell;
    both.insert(both.end(), hole.begin(), hole.end());
    return both;
}

std::string points_text(const SgShape* s)
{
    std::string t;
    for (int32_t i = 0; i < s->numpts; ++i) t += std::to_string(s->points[i].x) + "," + std::to_string(s->points[i].y) + " ";
    return t;
}

// What GEOS's repair covers: each polygon repaired alone, the repairs united.
double geos_repaired_area(const k1test::Geos& geos, const GEOSGeometry* g)
{
    std::vector<GEOSGeometry*> repaired;
    for (int i = 0; i < GEOSGetNumGeometries_r(geos.h(), g); ++i)
        repaired.push_back(GEOSMakeValid_r(geos.h(), GEOSGetGeometryN_r(geos.h(), g, i)));
    const k1test::Geos::Geom all = {geos.h(), GEOSGeom_createCollection_r(geos.h(), GEOS_GEOMETRYCOLLECTION, repaired.data(),
                                                                         static_cast<unsigned>(repaired.size()))};
    const k1test::Geos::Geom joined = {geos.h(), GEOSUnaryUnion_r(geos.h(), all.g)};
    double area = -1;
    GEOSArea_r(geos.h(), joined.g, &area);
    return area;
}

// How far the area of a repair may lie from the exact one: each vertex the repair made (a
// crossing rounded to the grid, up to half a unit off in x and in y) moves the two edges at
// it by up to the triangle of that offset over them.
double rounding_tolerance(const SgShape* s, const std::vector<Ring>& parts)
{
    std::set<std::pair<int64_t, int64_t>> given;
    for (const Ring& r : parts)
        for (const P& p : r) given.insert({p.x, p.y});
    const P* pts = s->points;
    auto length = [](const P& a, const P& b) { return std::hypot(double(b.x - a.x), double(b.y - a.y)); };
    double tolerance = 1e-9 * std::fabs(s->area);
    for (int32_t first = 0; first < s->numpts;) {
        if (SgIsPartSeparator(pts[first])) {
            ++first;
            continue;
        }
        int32_t close = first + 1;
        while (close < s->numpts && !(pts[close].x == pts[first].x && pts[close].y == pts[first].y)) ++close;
        if (close == s->numpts) break;
        for (int32_t k = first; k < close; ++k) {
            if (given.count({pts[k].x, pts[k].y})) continue;
            const P& before = pts[k == first ? close - 1 : k - 1];
            tolerance += M_SQRT1_2 * (length(before, pts[k]) + length(pts[k], pts[k + 1])) / 2;
        }
        first = close + 1;
    }
    return tolerance;
}

struct Checked {
    int valid = 0, rebuilt = 0, refused = 0;
};

// Verifies the parts as an area and compares with GEOS (wkt: the same area) and with what is
// expected of them.
void check(const k1test::Geos& geos, const std::vector<Ring>& parts, const std::string& wkt, Expect expect,
           Checked& count)
{
    const auto g = geos.read(wkt);
    ASSERT_TRUE(g.g) << wkt.substr(0, 300);
    const bool geos_valid = GEOSisValid_r(geos.h(), g.g) == 1;
    double geos_area = 0;
    GEOSArea_r(geos.h(), g.g, &geos_area);
    auto s = k1test::make_shape(SG_ENTITY_AREA, parts);
    const std::string given = points_text(s.get());
    const SgStatus st = SgsShapeVerify(s.get());
    // The long path (group trees for every ring) answers the same.
    auto again = k1test::make_shape(SG_ENTITY_AREA, parts);
    sgv::Variant long_path;
    long_path.long_path = true;
    EXPECT_EQ(sgv::verify_with(again.get(), long_path), st);
    EXPECT_EQ(points_text(again.get()), points_text(s.get()));
    switch (expect) {
    case Expect::kValid:
        ASSERT_TRUE(geos_valid);
        ASSERT_EQ(st, SG_SUCCESS);
        EXPECT_EQ(points_text(s.get()), given);
        EXPECT_DOUBLE_EQ(s->area, geos_area);
        ++count.valid;
        break;
    case Expect::kRebuilt: {
        // Rings touching: GEOS refuses those touching themselves or sharing a side and takes
        // parts meeting at a vertex; verification rebuilds them all, and the area stays.
        ASSERT_EQ(st, SG_SUCCESS);
        EXPECT_NE(points_text(s.get()), given);
        EXPECT_DOUBLE_EQ(s->area, geos_area);
        const std::string once = points_text(s.get());
        ASSERT_EQ(SgsShapeVerify(s.get()), SG_SUCCESS);
        EXPECT_EQ(points_text(s.get()), once);
        ++count.rebuilt;
        break;
    }
    case Expect::kRefused: {
        ASSERT_FALSE(geos_valid);
        ASSERT_EQ(st, SG_SELF_INTERSECTING);
        auto repaired = k1test::make_shape(SG_ENTITY_AREA, parts);
        ASSERT_EQ(SgsShapeVerifyOrClean(repaired.get()), SG_SUCCESS);
        const std::string once = points_text(repaired.get());
        ASSERT_EQ(SgsShapeVerify(repaired.get()), SG_SUCCESS);
        EXPECT_EQ(points_text(repaired.get()), once);
        // GEOS's repair, each polygon alone and the repairs united: the parts of an area
        // are united, where GEOS's repair of a multipolygon would take their overlaps out.
        const double tolerance = rounding_tolerance(repaired.get(), parts);
        EXPECT_NEAR(repaired->area, geos_repaired_area(geos, g.g), tolerance) << "tolerance " << tolerance;
        ++count.refused;
        break;
    }
    }
}

// 256 vertices: 256 chains, under the 512 from which a ring may take the near-pair search;
// 1024: 1024 chains whose boxes meet many more times than 16 each.
constexpr int kSizes[] = {256, 1024};

TEST(VerifySpikes, DeepSpikyStarsAgreeWithGeos)
{
    k1test::Geos geos;
    const double R = 1e6, c = 2e6;
    Checked count;
    for (const int n : kSizes) {
        for (const StarFault& f : star_faults()) {
            std::mt19937 rng(static_cast<unsigned>(n));
            // Tips at about 45 and 225 degrees, where the spikes' boxes are largest; the second
            // lies beyond the pairs the chain walks test before they give up on the ring.
            for (const int k : {n / 8 + 1, 5 * n / 8 + 1}) {
                SCOPED_TRACE(std::string(f.name) + ", " + std::to_string(n) + " vertices, tip " + std::to_string(k));
                Ring v = deep_star(rng, n, R, c);
                f.edit(v, k, n, c, R);
                check(geos, {closed(v)}, multipolygon_wkt({closed(v)}), f.expect, count);
                // The same star as a hole in a square: the hole meets itself as a shell does.
                const Ring square = k1test::square(1, 1, static_cast<int64_t>(2 * c), static_cast<int64_t>(2 * c));
                const Ring hole = k1test::reversed(closed(v));
                check(geos, {shell_and_hole(square, hole)}, polygons_wkt({{square, hole}}),
                      f.expect, count);
            }
        }
    }
    EXPECT_EQ(count.valid, 8);
    EXPECT_EQ(count.rebuilt, 16);
    EXPECT_EQ(count.refused, 16);
}

TEST(VerifySpikes, InterlockingCombsAgreeWithGeos)
{
    k1test::Geos geos;
    const struct {
        CombFault fault;
        Expect expect;
    } cases[] = {
        {CombFault::kApart, Expect::kValid},
        // Parts meeting at one vertex: valid to GEOS too.
        {CombFault::kTouching, Expect::kRebuilt},
        {CombFault::kSharedSide, Expect::kRebuilt},
        {CombFault::kCrossing, Expect::kRefused},
    };
    Checked count;
    // 16 fingers: 64 chains; 150: 600, whose boxes meet those of many fingers of both combs.
    for (const int m : {16, 150}) {
        for (const auto& c : cases) {
            for (const int j : {0, m / 2}) {
                SCOPED_TRACE(std::to_string(m) + " fingers, case " + std::to_string(static_cast<int>(c.fault)) +
                             ", finger " + std::to_string(j));
                const std::vector<Ring> parts = combs(m, 10, 2000, c.fault, j);
                check(geos, parts, multipolygon_wkt(parts), c.expect, count);
            }
        }
    }
    EXPECT_EQ(count.valid, 4);
    EXPECT_EQ(count.rebuilt, 8);
    EXPECT_EQ(count.refused, 4);
}

enum class SliverFault { kApart, kTipsMeet, kTipAcross };

// m slivers side by side, each from x = 0 to a tip at x = 10000, 10 apart: apart, the middle
// one's tip on the next one's, or the middle one's tip pulled across its neighbours.
std::vector<Ring> slivers(int m, SliverFault fault)
{
    std::vector<Ring> parts;
    const int j = m / 2;
    for (int i = 0; i < m; ++i) {
        P tip = {10000, 10 * i + 5000};
        if (i == j + 1 && fault == SliverFault::kTipsMeet) tip = {10000, 10 * j + 5000};
        if (i == j && fault == SliverFault::kTipAcross) tip = {10000, 10 * j + 5035};
        parts.push_back({{0, 10 * i}, tip, {0, 10 * i + 4}, {0, 10 * i}});
    }
    return parts;
}

// Parts that are long slivers side by side, all spanning one stretch of x and each overlapping
// hundreds of others' envelopes, but lying 6 to 10 units apart: with many parts, their pairs
// are taken only where segments come near each other (40 parts: every pair of envelopes that
// meet; 300: far more pairs than parts). Apart, two meeting at their tips, and one tip pulled
// across its neighbours: it crosses their nearly parallel sides less than a unit apart, so its
// crossings fall on one grid point and its first cleaning crosses itself again.
TEST(VerifySpikes, ManySliversSideBySideAgreeWithGeos)
{
    k1test::Geos geos;
    const struct {
        SliverFault fault;
        Expect expect;
    } cases[] = {
        {SliverFault::kApart, Expect::kValid},
        {SliverFault::kTipsMeet, Expect::kRebuilt},
        {SliverFault::kTipAcross, Expect::kRefused},
    };
    Checked count;
    for (const int m : {40, 300}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::to_string(m) + " slivers, case " + std::to_string(static_cast<int>(c.fault)));
            const std::vector<Ring> parts = slivers(m, c.fault);
            check(geos, parts, multipolygon_wkt(parts), c.expect, count);
        }
    }
    EXPECT_EQ(count.valid, 2);
    EXPECT_EQ(count.rebuilt, 2);
    EXPECT_EQ(count.refused, 2);
}

// The same slivers, one tip pulled across its neighbours, given to the cleaning constructor and
// to the binary reader on a grid of one unit (as the readers clean an invalid area): the
// crossings round onto the grid where they cross again, and the area stored must verify as it
// is.
TEST(VerifySpikes, ReadersCleaningSliversGiveAnAreaThatVerifies)
{
    const auto append = [](std::vector<unsigned char>& b, const void* p, size_t n) {
        const auto* c = static_cast<const unsigned char*>(p);
        b.insert(b.end(), c, c + n);
    };
    for (const int m : {40, 300}) {
        std::vector<SgSimplePoint> xy;
        std::vector<int32_t> offsets;
        for (const Ring& part : slivers(m, SliverFault::kTipAcross)) {
            offsets.push_back(static_cast<int32_t>(xy.size()));
            for (const P& p : part) xy.push_back({static_cast<double>(p.x), static_cast<double>(p.y)});
        }
        // The multipolygon as little-endian WKB: m polygons of one ring of four points.
        std::vector<unsigned char> wkb = {1};
        const uint32_t multi = 6, polygon = 3, one = 1, four = 4, count = static_cast<uint32_t>(m);
        append(wkb, &multi, 4);
        append(wkb, &count, 4);
        for (int i = 0; i < m; ++i) {
            wkb.push_back(1);
            append(wkb, &polygon, 4);
            append(wkb, &one, 4);
            append(wkb, &four, 4);
            append(wkb, &xy[static_cast<size_t>(4 * i)], 4 * sizeof(SgSimplePoint));
        }
        for (const bool binary : {false, true}) {
            SCOPED_TRACE(std::to_string(m) + (binary ? " slivers, binary" : " slivers, constructor"));
            SgCoordRef* cr = nullptr;
            ASSERT_EQ(SgCoordRefCreate(&cr), SG_SUCCESS);
            ASSERT_EQ(SgCoordRefSetXY(cr, -1e6, -1e6, 1), SG_SUCCESS);
            SgShape* raw = nullptr;
            ASSERT_EQ(SgShapeCreate(cr, &raw), SG_SUCCESS);
            SgCoordRefFree(cr);
            k1test::ShapePtr s(raw);
            int32_t type = 0;
            const SgStatus st = binary ? SgShapeFromWkb(wkb.data(), static_cast<int32_t>(wkb.size()), &type, raw)
                                       : SgShapeGenerateCleanPolygon(static_cast<int32_t>(xy.size()), m, offsets.data(),
                                                                     xy.data(), nullptr, nullptr, raw);
            ASSERT_EQ(st, SG_SUCCESS);
            const std::string stored = points_text(raw);
            EXPECT_EQ(SgsShapeVerify(raw), SG_SUCCESS);
            EXPECT_EQ(points_text(raw), stored);
        }
    }
}

}  // namespace
