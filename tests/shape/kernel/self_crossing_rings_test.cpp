// Polygons whose rings cross themselves, or cross or collapse once rounded to the grid, read
// from text and from binary on three grids (a grid of 1 unit, of 1e-3, and the 1e-7 grid of
// the unknown plane reference), beside GEOS's repair of the rings as they fall on the grid:
// self-crossing holes and shells keep every lobe, valid polygons whose rounded hole crosses
// itself keep the loop as land, and rings smaller than a cell vanish without the constructor
// failing. Cases are generated at test time with a fixed seed; the comparison is done in cells
// of the grid, where GEOS and the stored shape share their coordinates exactly.
#include <gtest/gtest.h>

#include <geos_c.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "shape/kernel/geos_polygons.h"
#include "shape/kernel/measure_fixtures.h"
#include "shape/kernel/sg_joined_rings.h"
#include "shape/kernel/sg_verify.h"
#include "shape/model/sg_coordref.h"
#include "shape/model/wkb.h"
#include "shape/model/wkt.h"

namespace {

using k1test::ShapePtr;

// A point in cells of the grid; fractions are the part of a cell rounding takes away.
struct C {
    double x, y;
};
using CRing = std::vector<C>;
using CPolygon = std::vector<CRing>; // shell first, then holes
using CArea = std::vector<CPolygon>;

// A grid: plane = origin + (base + cells) / units. base puts the cases at a few plane units
// from the origin of the plane, as data near the middle of a reference lies.
struct Grid {
    const char* name;
    double origin;
    double units;
    int64_t base;
};

const Grid kGrids[] = {
    {"grid 1", -45035997, 1, 45036000},
    {"grid 1e-3", -400, 1000, 405000},
    {"grid 1e-7 (unknown plane reference)", -45035996.0495, 1e7, 450360010495000},
};

double plane(const Grid& g, double cells) { return g.origin + (static_cast<double>(g.base) + cells) / g.units; }

// Where a coordinate falls on the grid; the generators keep fractions clear of one half.
int64_t rounded(double cells) { return static_cast<int64_t>(std::floor(cells + 0.5)); }

std::string text_of(const Grid& g, const CArea& area)
{
    std::string t = area.size() > 1 ? "MULTIPOLYGON (" : "POLYGON ";
    char buf[80];
    for (size_t p = 0; p < area.size(); ++p) {
        t += p ? ", (" : "(";
        for (size_t r = 0; r < area[p].size(); ++r) {
            t += r ? ", (" : "(";
            for (size_t i = 0; i < area[p][r].size(); ++i) {
                snprintf(buf, sizeof buf, "%s%.17g %.17g", i ? ", " : "", plane(g, area[p][r][i].x), plane(g, area[p][r][i].y));
                t += buf;
            }
            t += ")";
        }
        t += ")";
    }
    return area.size() > 1 ? t + ")" : t;
}

// Little-endian well-known binary of the same plane coordinates.
std::vector<unsigned char> binary_of(const Grid& g, const CArea& area)
{
    std::vector<unsigned char> b;
    const auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<unsigned char>(v >> (8 * i)));
    };
    const auto f64 = [&](double v) {
        unsigned char raw[8];
        memcpy(raw, &v, 8);
        b.insert(b.end(), raw, raw + 8);
    };
    const auto polygon = [&](const CPolygon& p) {
        b.push_back(1);
        u32(3);
        u32(static_cast<uint32_t>(p.size()));
        for (const CRing& r : p) {
            u32(static_cast<uint32_t>(r.size()));
            for (const C& c : r) f64(plane(g, c.x)), f64(plane(g, c.y));
        }
    };
    if (area.size() == 1) {
        polygon(area[0]);
        return b;
    }
    b.push_back(1);
    u32(6);
    u32(static_cast<uint32_t>(area.size()));
    for (const CPolygon& p : area) polygon(p);
    return b;
}

// The rings as they fall on the grid, in cells, as GEOS text.
std::string rounded_wkt(const CArea& area)
{
    std::string t = "MULTIPOLYGON (";
    for (size_t p = 0; p < area.size(); ++p) {
        t += p ? ", (" : "(";
        for (size_t r = 0; r < area[p].size(); ++r) {
            t += r ? ", (" : "(";
            for (size_t i = 0; i < area[p][r].size(); ++i)
                t += (i ? ", " : "") + std::to_string(rounded(area[p][r][i].x)) + " " + std::to_string(rounded(area[p][r][i].y));
            t += ")";
        }
        t += ")";
    }
    return t + ")";
}

// The stored shape in cells as GEOS text: its joined runs written as rings first, each ring
// closing at the next return to its first point.
std::string stored_wkt(const Grid& g, const SgShape* shape)
{
    SgShape* raw = nullptr;
    SgShapeCreate(shape->coordref, &raw);
    ShapePtr copy(raw);
    SgShapeDuplicate(shape, raw);
    EXPECT_EQ(SgShapeInclusionsToRings(raw), SG_SUCCESS);
    std::string t = "MULTIPOLYGON ((";
    int32_t start = -1; // first point of the open ring
    for (int32_t i = 0; i < raw->numpts; ++i) {
        const SgSimpleIntPoint p = raw->points[i];
        if (p.x == -1 && p.y == 0) {
            t += "), (";
            continue;
        }
        t += start < 0 ? (t.back() == '(' ? "(" : ", (") : ", ";
        t += std::to_string(p.x - g.base) + " " + std::to_string(p.y - g.base);
        if (start < 0) start = i;
        else if (p.x == raw->points[start].x && p.y == raw->points[start].y) t += ")", start = -1;
    }
    return t + "))";
}

// The polygons of a GEOS result, leaving out the points and lines of collapsed rings.
k1test::Geos::Geom polygonal(const k1test::Geos& geos, const GEOSGeometry* g)
{
    std::vector<GEOSGeometry*> polygons;
    const int n = GEOSGetNumGeometries_r(geos.h(), g);
    for (int i = 0; i < n; ++i) {
        const GEOSGeometry* part = GEOSGetGeometryN_r(geos.h(), g, i);
        const int type = GEOSGeomTypeId_r(geos.h(), part);
        if (type == GEOS_POLYGON) polygons.push_back(GEOSGeom_clone_r(geos.h(), part));
        else if (type == GEOS_MULTIPOLYGON || type == GEOS_GEOMETRYCOLLECTION) {
            k1test::Geos::Geom inner = polygonal(geos, part);
            for (int j = 0; j < GEOSGetNumGeometries_r(geos.h(), inner.g); ++j)
                polygons.push_back(GEOSGeom_clone_r(geos.h(), GEOSGetGeometryN_r(geos.h(), inner.g, j)));
        }
    }
    return {geos.h(), GEOSGeom_createCollection_r(geos.h(), GEOS_MULTIPOLYGON, polygons.data(),
                                                   static_cast<unsigned>(polygons.size()))};
}

// How far rounding the crossings may move the area: a crossing of two segments lands on the
// grid within 0.71 of a cell, so what lies beside the two segments moves by at most that
// much along them. Summed over every pair of segments of the rounded rings that meet away
// from a shared vertex.
double crossing_tolerance(const CArea& area)
{
    struct Seg {
        int64_t ax, ay, bx, by;
    };
    std::vector<Seg> segs;
    for (const CPolygon& p : area)
        for (const CRing& r : p)
            for (size_t i = 0; i + 1 < r.size(); ++i) {
                const Seg s = {rounded(r[i].x), rounded(r[i].y), rounded(r[i + 1].x), rounded(r[i + 1].y)};
                if (s.ax != s.bx || s.ay != s.by) segs.push_back(s);
            }
    const auto side = [](int64_t ox, int64_t oy, int64_t ax, int64_t ay, int64_t px, int64_t py) {
        const int64_t c = (ax - ox) * (py - oy) - (ay - oy) * (px - ox);
        return (c > 0) - (c < 0);
    };
    const auto len = [](const Seg& s) { return std::hypot(double(s.bx - s.ax), double(s.by - s.ay)); };
    double tol = 0;
    for (size_t i = 0; i < segs.size(); ++i)
        for (size_t j = i + 1; j < segs.size(); ++j) {
            const Seg &s = segs[i], &t = segs[j];
            const bool shared = (s.ax == t.ax && s.ay == t.ay) || (s.ax == t.bx && s.ay == t.by) ||
                                (s.bx == t.ax && s.by == t.ay) || (s.bx == t.bx && s.by == t.by);
            if (shared) continue;
            const int d1 = side(s.ax, s.ay, s.bx, s.by, t.ax, t.ay), d2 = side(s.ax, s.ay, s.bx, s.by, t.bx, t.by);
            const int d3 = side(t.ax, t.ay, t.bx, t.by, s.ax, s.ay), d4 = side(t.ax, t.ay, t.bx, t.by, s.bx, s.by);
            if (d1 * d2 <= 0 && d3 * d4 <= 0 && !(d1 == 0 && d2 == 0)) tol += 0.75 * (len(s) + len(t)) / 2;
        }
    return tol;
}

// The generated cases, in cells.
struct Case {
    std::string name;
    CArea area;
    // Rings cross a few times, far apart: every part of GEOS's repair wider than a cell is
    // there (where crossings crowd, rounding them may join parts across a narrow neck).
    bool count_parts;
    bool valid_as_given = false; // off the grid, as GEOS checks
};

CRing box(double x0, double y0, double x1, double y1) { return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}}; }

// The same ring from another vertex, and run the other way when flip.
CRing restarted(CRing r, size_t at, bool flip)
{
    r.pop_back();
    std::rotate(r.begin(), r.begin() + static_cast<long>(at % r.size()), r.end());
    if (flip) std::reverse(r.begin(), r.end());
    r.push_back(r.front());
    return r;
}

class Generator {
public:
    explicit Generator(uint32_t seed) : rng_(seed) {}

    int64_t in(int64_t lo, int64_t hi) { return std::uniform_int_distribution<int64_t>(lo, hi)(rng_); }
    bool coin() { return in(0, 1) == 1; }
    // A fraction of a cell that rounds away, clear of one half.
    double jitter() { return std::uniform_real_distribution<double>(-0.3, 0.3)(rng_); }
    CRing shuffled(CRing r) { return restarted(std::move(r), static_cast<size_t>(in(0, 16)), coin()); }

    // Four corners around a centre joined across: a ring whose two triangles cancel or
    // nearly so.
    CRing bow_tie(int64_t cx, int64_t cy, int64_t lo, int64_t hi)
    {
        const C bl = {double(cx - in(lo, hi)), double(cy - in(lo, hi))}, tr = {double(cx + in(lo, hi)), double(cy + in(lo, hi))};
        const C br = {double(cx + in(lo, hi)), double(cy - in(lo, hi))}, tl = {double(cx - in(lo, hi)), double(cy + in(lo, hi))};
        return shuffled({bl, tr, br, tl, bl});
    }

    // A hole with a loop: it runs up from its bottom side, turns back across its own path and
    // returns to the bottom, so a triangle of its own is run the other way.
    CRing looped_hole(int64_t k, int64_t x, int64_t y)
    {
        const auto at = [&](double a, double b) { return C{double(x) + a * k + in(-k / 8, k / 8), double(y) + b * k + in(-k / 8, k / 8)}; };
        const C start = at(1, 1);
        return shuffled({start, at(2, 1), at(6, 6), at(7, 4), at(4, 4), at(8, 1), at(9, 1), at(9, 9), at(1, 9), start});
    }

    // n points anywhere in a box, joined in the order drawn: a ring crossing itself many
    // times, with loops inside loops.
    CRing tangle(int64_t lo, int64_t hi, int n)
    {
        CRing r;
        for (int i = 0; i < n; ++i) r.push_back({double(in(lo, hi)), double(in(lo, hi))});
        r.push_back(r.front());
        return r;
    }

    // A ring of n points within 0.3 of a cell of one grid point.
    CRing speck(int64_t x, int64_t y, int n)
    {
        CRing r;
        for (int i = 0; i < n; ++i) r.push_back({x + jitter(), y + jitter()});
        r.push_back(r.front());
        return r;
    }

    // A ring out along the grid line y and back, each point within 0.3 of a cell of it.
    CRing sliver(int64_t y)
    {
        CRing r;
        for (int64_t x : {100, 400, 700, 400}) r.push_back({x + jitter(), y + jitter()});
        r.push_back(r.front());
        return r;
    }

    // The valid polygon whose hole crosses itself once on the grid: the hole's side from B
    // up to C passes a cell or less from its vertex F on the way back; B and F lie a fraction
    // of a cell off the grid, so that once rounded F lies on the other side of B-C, and the
    // bay the hole runs round becomes a loop.
    CPolygon narrowing_bay(int64_t k, int64_t x, int64_t y, bool mirror, bool transpose)
    {
        const double w = 9.0 * k;
        auto put = [&](double a, double b) {
            C c = {mirror ? w - a : a, b};
            if (transpose) std::swap(c.x, c.y);
            return C{c.x + x, c.y + y};
        };
        const CRing shell = {put(0, 0), put(9 * k, 0), put(9 * k, 8 * k), put(0, 8 * k), put(0, 0)};
        const CRing hole = {put(2 * k, k),       put(3 * k + 0.1, k), put(4 * k, 6 * k), put(7 * k, 5 * k),
                            put(7 * k, 3 * k),   put(3 * k + 0.4, k + 1.2), put(4 * k, k), put(8 * k, k),
                            put(8 * k, 7 * k),   put(2 * k, 7 * k),   put(2 * k, k)};
        return {shuffled(shell), shuffled(hole)};
    }

    std::vector<Case> cases()
    {
        std::vector<Case> out;
        for (int t = 0; t < 16; ++t) {
            const std::string n = " #" + std::to_string(t);
            const CRing shell = shuffled(box(0, 0, 1000, 1000));
            // Self-crossing holes.
            out.push_back({"bow-tie hole" + n, {{shell, bow_tie(500, 500, 60, 400)}}, true});
            out.push_back({"hole with a loop" + n, {{shell, looped_hole(in(60, 100), 50, 50)}}, true});
            out.push_back({"tangled hole" + n, {{shell, tangle(200, 800, static_cast<int>(in(5, 9)))}}, false});
            out.push_back({"bow-tie hole beside a square hole" + n,
                           {{shell, bow_tie(300, 500, 40, 200), shuffled(box(700, 400, 800, 600))}}, true});
            // Self-crossing shells, alone, with a hole in a lobe, and beside another part.
            const int64_t wide = in(100, 400), high = in(100, 400);
            const CRing eight = shuffled({{0, 0}, {2.0 * wide, double(high)}, {2.0 * wide, 0}, {0, double(high)}, {0, 0}});
            out.push_back({"bow-tie shell" + n, {{bow_tie(500, 500, 60, 400)}}, true});
            const double side = std::min(wide, high) / 5.0;
            out.push_back({"bow-tie shell with a hole in a lobe" + n,
                           {{eight, shuffled(box(wide / 5.0, high * 0.4, wide / 5.0 + side, high * 0.4 + side))}}, true});
            out.push_back({"bow-tie part beside a square part" + n, {{bow_tie(500, 500, 60, 400)}, {box(1000, 0, 1100, 100)}}, true});
            // Rings smaller than a cell, and a hole thinner than one.
            const int64_t sx = in(10, 990), sy = in(10, 990);
            out.push_back({"hole smaller than a cell" + n, {{shell, speck(sx, sy, static_cast<int>(in(3, 6)))}}, true});
            out.push_back({"hole smaller than a cell beside a square hole" + n,
                           {{shell, speck(sx, 900, 4), shuffled(box(200, 200, 300, 300))}}, true});
            out.push_back({"part smaller than a cell" + n, {{speck(2000, sy, 4)}, {shell}}, true});
            out.push_back({"hole thinner than a cell" + n, {{shell, sliver(in(100, 900))}}, true});
            // Valid polygons whose hole crosses itself on the grid.
            out.push_back({"bay narrowing to a crossing" + n, {narrowing_bay(in(4, 12), in(0, 100), in(0, 100), coin(), coin())}, false, true});
        }
        return out;
    }

private:
    std::mt19937 rng_;
};

struct Reader {
    const char* name;
    SgStatus (*read)(const Grid&, const CArea&, SgShape*);
};

SgStatus read_text(const Grid& g, const CArea& area, SgShape* s)
{
    int32_t found = 0;
    return SgShapeFromText(0, text_of(g, area).c_str(), &found, s);
}

SgStatus read_binary(const Grid& g, const CArea& area, SgShape* s)
{
    const std::vector<unsigned char> b = binary_of(g, area);
    int32_t type = 0;
    return SgShapeFromWkb(b.data(), static_cast<int32_t>(b.size()), &type, s);
}

const Reader kReaders[] = {{"text", read_text}, {"binary", read_binary}};

TEST(SelfCrossingRings, GeneratedCasesOnThreeGridsAgreeWithGeosRepair)
{
    const std::vector<Case> cases = Generator(65).cases();
    k1test::Geos geos;
    int compared = 0;
    for (const Grid& g : kGrids) {
        SgCoordRef* cr = nullptr;
        ASSERT_EQ(SgCoordRefCreate(&cr), SG_SUCCESS);
        std::unique_ptr<SgCoordRef, void (*)(SgCoordRef*)> own_cr(cr, SgCoordRefFree);
        ASSERT_EQ(SgCoordRefSetXY(cr, g.origin, g.origin, g.units), SG_SUCCESS);
        for (const Case& c : cases) {
            const std::string expected_wkt = rounded_wkt(c.area);
            const auto input = geos.read(expected_wkt);
            ASSERT_NE(input.g, nullptr) << c.name;
            const k1test::Geos::Geom repaired = {geos.h(), GEOSMakeValid_r(geos.h(), input.g)};
            const k1test::Geos::Geom expected = polygonal(geos, repaired.g);
            double expected_area = 0;
            GEOSArea_r(geos.h(), expected.g, &expected_area);
            const double tol = crossing_tolerance(c.area) + 1e-9 * expected_area;
            // A part of GEOS's repair narrower than a cell may fall onto a line on the grid:
            // only the wider ones must all be there.
            int wide_parts = 0;
            for (int i = 0; i < GEOSGetNumGeometries_r(geos.h(), expected.g); ++i) {
                double area = 0, length = 0;
                GEOSArea_r(geos.h(), GEOSGetGeometryN_r(geos.h(), expected.g, i), &area);
                GEOSLength_r(geos.h(), GEOSGetGeometryN_r(geos.h(), expected.g, i), &length);
                wide_parts += area > length;
            }
            if (c.valid_as_given) {
                std::string exact = "POLYGON (";
                for (size_t r = 0; r < c.area[0].size(); ++r) {
                    exact += r ? ", (" : "(";
                    for (size_t i = 0; i < c.area[0][r].size(); ++i)
                        exact += (i ? ", " : "") + std::to_string(c.area[0][r][i].x) + " " + std::to_string(c.area[0][r][i].y);
                    exact += ")";
                }
                const auto given = geos.read(exact + ")");
                ASSERT_EQ(GEOSisValid_r(geos.h(), given.g), 1) << c.name;
            }
            for (const Reader& reader : kReaders) {
                const std::string what = c.name + ", " + g.name + ", " + reader.name + ": " + expected_wkt;
                SgShape* raw = nullptr;
                ASSERT_EQ(SgShapeCreate(cr, &raw), SG_SUCCESS);
                ShapePtr s(raw);
                const SgStatus st = reader.read(g, c.area, raw);
                EXPECT_EQ(st, SG_SUCCESS) << what << "\n  as read: " << text_of(g, c.area);
                if (st != SG_SUCCESS) continue;
                // What a reader stores is taken by verification as it is.
                SgShape* copy = nullptr;
                ASSERT_EQ(SgShapeCreate(cr, &copy), SG_SUCCESS);
                ShapePtr again(copy);
                ASSERT_EQ(SgsShapeDuplicate(raw, copy), SG_SUCCESS);
                EXPECT_EQ(SgsShapeVerify(copy), SG_SUCCESS) << what;
                const std::string ours_wkt = stored_wkt(g, raw);
                const auto ours = geos.read(ours_wkt);
                ASSERT_NE(ours.g, nullptr) << what << "\n  ours: " << ours_wkt;
                EXPECT_EQ(GEOSisValid_r(geos.h(), ours.g), 1) << what << "\n  ours: " << ours_wkt;
                const k1test::Geos::Geom apart = {geos.h(), GEOSSymDifference_r(geos.h(), ours.g, expected.g)};
                ASSERT_NE(apart.g, nullptr) << what;
                double off = -1;
                GEOSArea_r(geos.h(), apart.g, &off);
                EXPECT_LE(off, tol) << what << "\n  ours: " << ours_wkt << "\n  area apart from GEOS's repair, of "
                                    << expected_area;
                if (c.count_parts) {
                    const int parts = GEOSGetNumGeometries_r(geos.h(), ours.g);
                    EXPECT_GE(parts, wide_parts) << what << "\n  ours: " << ours_wkt;
                    EXPECT_LE(parts, GEOSGetNumGeometries_r(geos.h(), expected.g)) << what << "\n  ours: " << ours_wkt;
                }
                ++compared;
            }
        }
    }
    EXPECT_EQ(compared, static_cast<int>(cases.size() * std::size(kGrids) * std::size(kReaders)));
}

} // namespace
