// The checked walk over a GeoPackage blob (db_geopackage_blob_walk), which the extent readers,
// the header readers, the column checks and the full-scan predicates answer from without building
// the value, against the decoder: seeded points, multipoints, lines, multilines, polygons and
// multipolygons of every z and m form, in both byte orders, with and without a header envelope,
// near the ends of the system's range and across the grid's resolution (strictly convex rings,
// which the walk tells itself, and holes, rings crossing themselves, rings of one point or on a
// line, open rings, which it reads with the decoder's own reader), then the same blobs with bytes
// changed or cut. Wherever the walk answers, the decoder must read the blob whole with the same
// box; every seeded value the decoder reads the walk answers for, but a polygon that the decoder
// cleans into a multipolygon, whose kind only the decoder tells.
// Then, through SQL, the full-scan predicate over rows whose boxes miss a constant window: a row
// that does not read whole is refused with the decoder's error, as its text is.
#include <gtest/gtest.h>
#include <math.h>
#include <string.h>
#include <stdlib.h>
#include <unistd.h>
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>
#include "shape/model/comp_feature.h"
#include "shape/model/sg_coordref.h"
#include "shape/model/sg_memory.h"
#include "shape/model/sg_shape.h"
#include "sqlite/geopackage_blob.h"
#include "sqlite/gpkg_walk_internal.h"
#include "support/sqlite_fixture.h"

namespace {

using qtest::SqliteWithQuillet;

using Bytes = std::vector<unsigned char>;

struct Coord {
    double x = 0, y = 0, z = 0, m = 0;
};

// A WKB writer of our own, so that the blobs hold what other programs write: either byte order
// a geometry, NaN where asked.
struct Wkb {
    Bytes out;
    bool z = false, m = false;
    int order = 1;

    void byte(unsigned char b) { out.push_back(b); }
    void i32(int32_t v)
    {
        unsigned char b[4];
        S_export_GP32i(b, v, order);
        out.insert(out.end(), b, b + 4);
    }
    void f64(double v)
    {
        unsigned char b[8];
        S_export_GP64f(b, v, order);
        out.insert(out.end(), b, b + 8);
    }
    void header(int base) { byte(static_cast<unsigned char>(order)), i32(base + (z ? 1000 : 0) + (m ? 2000 : 0)); }
    void point(const Coord& c)
    {
        f64(c.x), f64(c.y);
        if (z) f64(c.z);
        if (m) f64(c.m);
    }
    void run(const std::vector<Coord>& pts)
    {
        i32(static_cast<int32_t>(pts.size()));
        for (const Coord& c : pts) point(c);
    }
};

// The blob: "GP", version 0, flags (little-endian numbers, envelope kind 0 or 1), srs_id, an
// x/y envelope when asked (whatever its values), then the WKB.
Bytes S_blob(const Bytes& wkb, int srs_id, bool envelope)
{
    Bytes b = {'G', 'P', 0, static_cast<unsigned char>(envelope ? 0x03 : 0x01), 0, 0, 0, 0};
    S_export_GP32i(b.data() + 4, srs_id, 1);
    for (int i = 0; envelope && i < 4; ++i) {
        unsigned char d[8];
        S_export_GP64f(d, i * 1.5, 1);
        b.insert(b.end(), d, d + 8);
    }
    b.insert(b.end(), wkb.begin(), wkb.end());
    return b;
}

// The coordinate reference the values are read on: x and y from -400 at 10^9 units, so that the
// system's 2^53 units reach to about 9 million; z and m from -100000 at 10^4 units.
struct CoordRef {
    SgCoordRef* cr = nullptr;
    CoordRef()
    {
        SgCoordRefCreate(&cr);
        SgCoordRefSetXY(cr, -400, -400, 1e9);
        SgCoordRefSetZ(cr, -100000, 1e4);
        SgCoordRefSetM(cr, -100000, 1e4);
    }
    ~CoordRef() { SgCoordRefFree(cr); }
};

// Whether the decoder reads the blob whole (decoded, and its byte string expanded again, as every
// reader takes it), the box of its points in system units (empty: the empty box) and the WKB
// type it reads as.
bool S_decodes(const Bytes& blob, const SgCoordRef* cr, SgIntEnvelope* box, int* read_as = nullptr)
{
    comp_feature f{};
    SgCoordRef local = *cr;
    local.coordsys = nullptr;
    local.vertcs = nullptr;
    local.srtext = nullptr;
    SgShape& s = f.feature_shape;
    s.coordref = &local;
    int type = 0;
    int st = db_geopackage_blob_to_compressed_feature(blob.data(), static_cast<int64_t>(blob.size()), 1, &f, &type);
    if (read_as) *read_as = type;
    if (!st) {
        SgsShapeSetActive(&s);
        st = JXS_feature_uncompress(1, &f, nullptr);
    }
    if (!st) {
        *box = {SG_EMPTY_INT_ENVELOPE_MIN, SG_EMPTY_INT_ENVELOPE_MIN, SG_EMPTY_INT_ENVELOPE_MAX,
                SG_EMPTY_INT_ENVELOPE_MAX};
        for (int32_t i = 0; s.entity != 0 && i < s.numpts; ++i) {
            const SgSimpleIntPoint& q = s.points[i];
            if (q.x == -1 && q.y == 0) continue;
            *box = {std::min(box->minx, q.x), std::min(box->miny, q.y), std::max(box->maxx, q.x),
                    std::max(box->maxy, q.y)};
        }
    }
    SgsFree(s.parametric);
    s.parametric = nullptr;
    s.coordref = nullptr;
    JXS_comp_feature_free(&f);
    return st == 0;
}

bool S_same(const SgIntEnvelope& a, const SgIntEnvelope& b)
{
    return a.minx == b.minx && a.miny == b.miny && a.maxx == b.maxx && a.maxy == b.maxy;
}

struct Value {
    Bytes blob;
    std::string what;
};

class Maker {
public:
    explicit Maker(uint64_t seed) : rng_(seed) {}

    Value next()
    {
        Wkb w;
        w.z = rng_() % 3 == 0;
        w.m = rng_() % 3 == 0;
        w.order = rng_() % 4 == 0 ? 0 : 1;
        scale_ = std::pow(10.0, -9.5 + uniform() * 12.0);  // from below the grid to far beyond 2^26 units
        centre_ = {far() ? -400.0 + uniform() * 1e-3 : (uniform() - 0.5) * 600, (uniform() - 0.5) * 600, 0, 0};
        Value v;
        switch (rng_() % 8) {
        case 0:
            v.what = "point";
            w.header(1);
            w.point(rng_() % 10 == 0 ? Coord{NAN, NAN, NAN, NAN} : coord());
            break;
        case 1: {
            v.what = "multipoint";
            w.header(4);
            const int n = static_cast<int>(rng_() % 6);
            w.i32(n);
            for (int i = 0; i < n; ++i) member(w, 1, [&] { w.point(coord()); });
            break;
        }
        case 2:
            v.what = "linestring";
            w.header(2);
            w.run(line());
            break;
        case 3: {
            v.what = "multilinestring";
            w.header(5);
            const int n = static_cast<int>(rng_() % 4);
            w.i32(n);
            for (int i = 0; i < n; ++i) member(w, 2, [&] { w.run(line()); });
            break;
        }
        case 4:
        case 5:
            v.what = "polygon";
            w.header(3);
            polygon(w);
            break;
        default: {
            v.what = "multipolygon";
            w.header(6);
            const int n = rng_() % 4 == 0 ? 2 : 1;
            w.i32(n);
            for (int i = 0; i < n; ++i) member(w, 3, [&] { polygon(w); });
            break;
        }
        }
        v.blob = S_blob(w.out, 4326, rng_() % 4 == 0);
        return v;
    }

    std::mt19937_64& rng() { return rng_; }

private:
    double uniform() { return static_cast<double>(rng_() >> 11) * 0x1.0p-53; }
    bool far() { return rng_() % 8 == 0; }

    // Near the centre; now and then a z or m out of range or NaN, an x beyond the system's
    // range or NaN.
    Coord coord()
    {
        Coord c{centre_.x + (uniform() - 0.5) * scale_, centre_.y + (uniform() - 0.5) * scale_, uniform() * 100,
                uniform() * 100};
        const int odd = static_cast<int>(rng_() % 200);
        if (odd == 0) c.z = NAN;
        if (odd == 1) c.m = NAN;
        if (odd == 2) c.z = -1e9;
        if (odd == 3) c.x = -500;
        if (odd == 4) c.y = NAN;
        return c;
    }
    std::vector<Coord> line()
    {
        std::vector<Coord> pts;
        const int n = static_cast<int>(rng_() % 7);
        for (int i = 0; i < n; ++i) pts.push_back(rng_() % 5 == 0 && i > 0 ? pts.back() : coord());
        return pts;
    }
    // A member geometry of a multi geometry, in a byte order of its own now and then.
    template <class Body>
    void member(Wkb& w, int base, Body body)
    {
        const int outer = w.order;
        if (rng_() % 4 == 0) w.order = 1 - w.order;
        w.header(base);
        body();
        w.order = outer;
    }
    // A regular ring of n vertices around the centre, turning either way, its vertices moved
    // off the circle by a tenth of the bulge of an edge, with the same z at both ends.
    std::vector<Coord> ring(int n, double radius, bool clockwise)
    {
        std::vector<Coord> pts;
        const double turn = uniform() * 6.283185307179586;
        const double shake = 0.1 * (1 - cos(3.141592653589793 / n));
        for (int k = 0; k < n; ++k) {
            const double a = turn + (clockwise ? -1 : 1) * 6.283185307179586 * k / n;
            const double r = radius * (1 + shake * (uniform() - 0.5));
            Coord c = coord();
            c.x = centre_.x + r * cos(a);
            c.y = centre_.y + r * sin(a);
            pts.push_back(c);
        }
        pts.push_back(pts.front());
        return pts;
    }
    // The plane points (u, v) of a shape of unit size, turned by a random angle, scaled and
    // moved to the centre, run the other way now and then, with the same z at both ends.
    std::vector<Coord> placed(const std::vector<SgSimplePoint>& uv, bool turn)
    {
        const double a = turn ? uniform() * 6.283185307179586 : 0, c = cos(a), s = sin(a);
        std::vector<Coord> pts;
        for (const SgSimplePoint& q : uv) {
            Coord k = coord();
            k.x = centre_.x + scale_ * (c * q.x - s * q.y);
            k.y = centre_.y + scale_ * (s * q.x + c * q.y);
            pts.push_back(k);
        }
        if (rng_() & 1) std::reverse(pts.begin(), pts.end());
        pts.push_back(pts.front());
        return pts;
    }
    // Rings that are simple but not convex: a star, an L with straight runs of vertices along
    // its sides (kept axis-parallel, so the runs stay straight on the grid), a spiral band, and
    // a comb of teeth.
    std::vector<Coord> non_convex(int form)
    {
        std::vector<SgSimplePoint> uv;
        switch (form) {
        case 0: {
            const int n = 3 + static_cast<int>(rng_() % 40);
            const double inner = 0.2 + 0.5 * uniform();
            for (int k = 0; k < 2 * n; ++k) {
                const double a = 3.141592653589793 * k / n, r = k % 2 ? inner : 1;
                uv.push_back({r * cos(a), r * sin(a)});
            }
            return placed(uv, true);
        }
        case 1: {
            const double t = 0.2 + 0.6 * uniform();
            const SgSimplePoint corners[] = {{0, 0}, {1, 0}, {1, t}, {t, t}, {t, 1}, {0, 1}};
            for (int k = 0; k < 6; ++k) {
                const SgSimplePoint a = corners[k], b = corners[(k + 1) % 6];
                const int extra = static_cast<int>(rng_() % 4);
                uv.push_back(a);
                for (int j = 1; j <= extra; ++j)
                    uv.push_back({a.x + (b.x - a.x) * j / (extra + 1), a.y + (b.y - a.y) * j / (extra + 1)});
            }
            return placed(uv, false);
        }
        case 2: {
            const int steps = 24 + static_cast<int>(rng_() % 24);
            auto at = [](double th, double r) { return SgSimplePoint{r * cos(th), r * sin(th)}; };
            for (int k = 0; k <= steps; ++k) {
                const double th = 6.283185307179586 * k / 24;
                uv.push_back(at(th, 0.2 + 0.05 * th + 0.05));
            }
            for (int k = steps; k >= 0; --k) {
                const double th = 6.283185307179586 * k / 24;
                uv.push_back(at(th, 0.2 + 0.05 * th - 0.05));
            }
            return placed(uv, true);
        }
        default: {
            const int teeth = 2 + static_cast<int>(rng_() % 12);
            uv.push_back({0, 0});
            for (int k = 0; k < teeth; ++k) {
                const double x = static_cast<double>(k) / teeth;
                uv.push_back({x, 0.5});
                uv.push_back({x + 0.5 / teeth, 0.5 + 0.5 * uniform()});
            }
            uv.push_back({1, 0.5});
            uv.push_back({1, 0});
            return placed(uv, true);
        }
        }
    }
    // Writes a polygon's rings, of one of the forms below: strictly convex or simple, which the
    // walk tells itself, or one it leaves to the decoder's reader.
    void polygon(Wkb& w)
    {
        const int form = static_cast<int>(rng_() % 14);
        if (form >= 10) {
            w.i32(1);
            w.run(non_convex(form - 10));
            return;
        }
        const int n = 3 + static_cast<int>(rng_() % (rng_() % 16 == 0 ? 600 : 30));
        std::vector<Coord> shell = ring(n, scale_, rng_() & 1);
        switch (form) {
        case 0:  // a hole
            w.i32(2);
            w.run(shell);
            w.run(ring(4, scale_ / 3, true));
            return;
        case 1:  // crossing itself: two vertices swapped
            if (shell.size() > 4) std::swap(shell[1], shell[2]);
            w.i32(1);
            w.run(shell);
            return;
        case 2: {  // one point repeated, there and back, or on a line
            const Coord a = shell[0], b = shell[1];
            Coord mid = a;
            mid.x = (a.x + b.x) / 2, mid.y = (a.y + b.y) / 2;
            const int which = static_cast<int>(rng_() % 3);
            shell = which == 0 ? std::vector<Coord>{a, a, a, a} : which == 1 ? std::vector<Coord>{a, b, a, b, a}
                                                                             : std::vector<Coord>{a, mid, b, a};
            w.i32(1);
            w.run(shell);
            return;
        }
        case 3:  // not closed
            shell.back().x += scale_ / 2;
            w.i32(1);
            w.run(shell);
            return;
        case 4:  // no ring at all, or too few points
            if (rng_() & 1) {
                w.i32(0);
            } else {
                w.i32(1);
                shell.resize(3);
                w.run(shell);
            }
            return;
        default: {
            w.i32(1);
            w.run(shell);
            return;
        }
        }
    }

    std::mt19937_64 rng_;
    double scale_ = 1;
    Coord centre_{};
};

TEST(GeoPackageWalk, AnswersExactlyForBlobsThatReadWholeWithTheirBox)
{
    CoordRef ref;
    Maker maker(9696);
    int walked = 0, walked_areas = 0, refused = 0, split = 0, mutants_walked = 0, mutants_refused = 0;
    for (int c = 0; c < 3000; ++c) {
        const Value v = maker.next();
        SgIntEnvelope walk{}, full{};
        int srs_id = 0, read_as = 0;
        const bool w = db_geopackage_blob_walk(v.blob.data(), static_cast<int64_t>(v.blob.size()), ref.cr, &srs_id, &walk) != 0;
        const bool d = S_decodes(v.blob, ref.cr, &full, &read_as);
        // A polygon whose rings are cleaned into several parts reads as a multipolygon: the
        // walk leaves it to the decoder, whose kind it is.
        const bool polygon_split = d && v.what == "polygon" && read_as % 1000 == 6;
        if (w) {
            ++walked;
            walked_areas += v.what.find("polygon") != std::string::npos;
            ASSERT_TRUE(d) << "case " << c << " " << v.what;
            EXPECT_FALSE(polygon_split) << "case " << c;
            EXPECT_TRUE(S_same(walk, full)) << "case " << c << " " << v.what;
            EXPECT_EQ(srs_id, 4326);
        } else if (d && !polygon_split) {
            ADD_FAILURE() << "case " << c << " " << v.what << ": the decoder reads it, the walk does not";
        } else {
            ++(d ? split : refused);
        }
        // Bytes changed, the blob cut short: the walk answers only where the decoder reads whole.
        auto& rng = maker.rng();
        for (int k = 0; k < 6; ++k) {
            Bytes m = v.blob;
            const size_t at = 3 + rng() % (m.size() - 3);
            if (k == 5) m.resize(at);
            else m[at] = static_cast<unsigned char>((rng() & 1) ? m[at] ^ (1u << (rng() % 8)) : rng());
            SgIntEnvelope mw{}, mf{};
            const bool mwalk = db_geopackage_blob_walk(m.data(), static_cast<int64_t>(m.size()), ref.cr, &srs_id, &mw) != 0;
            const bool mdec = S_decodes(m, ref.cr, &mf);
            if (mwalk) {
                ++mutants_walked;
                ASSERT_TRUE(mdec) << "case " << c << " " << v.what << " byte " << at;
                EXPECT_TRUE(S_same(mw, mf)) << "case " << c << " " << v.what << " byte " << at;
            } else if (!mdec) {
                ++mutants_refused;
            }
        }
    }
    // Both outcomes are met often, unchanged and changed.
    EXPECT_GT(walked, 1700);
    EXPECT_GT(walked_areas, 700);
    EXPECT_GT(refused, 500);
    EXPECT_GT(split, 5);
    EXPECT_GT(mutants_walked, 6000);
    EXPECT_GT(mutants_refused, 8000);
}

// Whether the closed ring is simple on the grid, tested pair by pair in the textbook way: no edge
// of length zero, neighbouring edges not folding back onto each other, other edges neither
// crossing nor meeting at an end, and an area other than zero.
bool S_simple_by_pairs(const std::vector<SgSimpleIntPoint>& p)
{
    const int n = static_cast<int>(p.size()) - 1;
    auto cross = [](SgSimpleIntPoint o, SgSimpleIntPoint a, SgSimpleIntPoint b) {
        const __int128 t = static_cast<__int128>(a.x - o.x) * (b.y - o.y) - static_cast<__int128>(a.y - o.y) * (b.x - o.x);
        return (t > 0) - (t < 0);
    };
    auto on = [&](SgSimpleIntPoint q, SgSimpleIntPoint a, SgSimpleIntPoint b) {
        return cross(a, b, q) == 0 && std::min(a.x, b.x) <= q.x && q.x <= std::max(a.x, b.x) &&
               std::min(a.y, b.y) <= q.y && q.y <= std::max(a.y, b.y);
    };
    __int128 area = 0;
    for (int i = 0; i < n; ++i) {
        const SgSimpleIntPoint a = p[i], b = p[i + 1], c = p[(i + 2) % n];
        if (a.x == b.x && a.y == b.y) return false;
        // The next edge folds back: its far end lies on this edge, or this edge's start on it.
        if (on(c, a, b) || on(a, b, c)) return false;
        area += static_cast<__int128>(a.x) * b.y - static_cast<__int128>(a.y) * b.x;
        for (int j = i + 2; j < n; ++j) {
            if (i == 0 && j == n - 1) continue;
            const SgSimpleIntPoint d = p[j], e = p[j + 1];
            const bool crossing = cross(a, b, d) * cross(a, b, e) < 0 && cross(d, e, a) * cross(d, e, b) < 0;
            if (crossing || on(a, d, e) || on(b, d, e) || on(d, a, b) || on(e, a, b)) return false;
        }
    }
    return area != 0;
}

TEST(GeoPackageWalk, SimpleRingTestAgreesWithEveryPairTested)
{
    // Rings of 3 to 11 edges on a grid of 5 x 5 cells, so that vertices repeat and edges touch,
    // cross, fold back and run along each other often; placed at an offset and scaled so that
    // the products come near the limit of 64 bits, and once over the span the test takes.
    std::mt19937_64 rng(1196);
    int simple = 0, not_simple = 0;
    for (int c = 0; c < 200000; ++c) {
        const int n = 3 + static_cast<int>(rng() % 9);
        const int64_t unit = c % 3 == 0 ? 1 : c % 3 == 1 ? 777 : ((int64_t{1} << 26) - 1) / 5;
        const int64_t base = c % 2 ? 0 : (int64_t{1} << 52);
        std::vector<SgSimpleIntPoint> p;
        SgIntEnvelope box{INT64_MAX, INT64_MAX, INT64_MIN, INT64_MIN};
        for (int i = 0; i < n; ++i) {
            const SgSimpleIntPoint q{base + unit * static_cast<int64_t>(rng() % 6), base + unit * static_cast<int64_t>(rng() % 6)};
            p.push_back(q);
            box = {std::min(box.minx, q.x), std::min(box.miny, q.y), std::max(box.maxx, q.x), std::max(box.maxy, q.y)};
        }
        p.push_back(p.front());
        const bool pairs = S_simple_by_pairs(p);
        for (int which : {0, 2}) ASSERT_EQ(db_geopackage_ring_is_simple(p.data(), n, &box, which) != 0, pairs) << "case " << c;
        // The test about the centre answers yes only for simple rings.
        if (!pairs) ASSERT_EQ(db_geopackage_ring_is_simple(p.data(), n, &box, 1), 0) << "case " << c;
        ++(pairs ? simple : not_simple);
    }
    EXPECT_GT(simple, 10000);
    EXPECT_GT(not_simple, 10000);
    // Past the span the exact turns allow, the test answers no.
    const SgSimpleIntPoint wide[] = {{0, 0}, {int64_t{1} << 26, 0}, {1, 1}, {0, 1}, {0, 0}};
    const SgIntEnvelope wide_box{0, 0, int64_t{1} << 26, 1};
    for (int which : {0, 1, 2}) EXPECT_EQ(db_geopackage_ring_is_simple(wide, 4, &wide_box, which), 0);
}

TEST(GeoPackageWalk, RingsDrawnRoundACentreAgreeWithEveryPairTested)
{
    // Rings drawn round a point near the middle of their box, on a grid coarse enough that
    // vertices fall on the centre, on one ray from it or on one line with it: angles that go
    // round once either way (a star), round twice, or step back now and then, radii from 0.
    // The test about the centre must answer yes only for simple rings, and say so for most
    // rings that go round once.
    std::mt19937_64 rng(9696);
    int star = 0, star_form = 0, simple_form = 0;
    for (int c = 0; c < 40000; ++c) {
        const int n = 3 + static_cast<int>(rng() % 40);
        const int grid = 1 + static_cast<int>(rng() % 40);  // cells per unit of radius
        const int64_t unit = c % 3 == 2 ? ((int64_t{1} << 25) - 1) / (2 * grid) : 1 + static_cast<int64_t>(rng() % 1000);
        const int64_t base = c % 2 ? 0 : (int64_t{1} << 52);
        const int form = static_cast<int>(rng() % 4);  // 0, 1: once round; 2: twice; 3: steps back
        const double turn = form == 2 ? 4 * M_PI : 2 * M_PI, start = 2 * M_PI * static_cast<double>(rng() % 1000) / 1000;
        const double way = rng() & 1 ? 1 : -1;
        std::vector<SgSimpleIntPoint> p;
        SgIntEnvelope box{INT64_MAX, INT64_MAX, INT64_MIN, INT64_MIN};
        for (int i = 0; i < n; ++i) {
            double a = start + way * turn * i / n;
            if (form == 3 && rng() % 4 == 0) a -= way * turn * 1.5 / n;
            // Form 0 keeps its radii from half the grid out (most such rings hold the box's
            // centre in their kernel); the others take any, the centre itself included.
            const int64_t cells = form == 0 ? grid / 2 + static_cast<int64_t>(rng() % (grid / 2 + 1)) : static_cast<int64_t>(rng() % (grid + 1));
            const double r = static_cast<double>(cells) * (form == 1 && i % 2 ? 0.3 : 1);
            const SgSimpleIntPoint q{base + unit * (2 * grid + std::llround(r * cos(a))),
                                     base + unit * (2 * grid + std::llround(r * sin(a)))};
            p.push_back(q);
            box = {std::min(box.minx, q.x), std::min(box.miny, q.y), std::max(box.maxx, q.x), std::max(box.maxy, q.y)};
        }
        p.push_back(p.front());
        const bool pairs = S_simple_by_pairs(p);
        const bool about_centre = db_geopackage_ring_is_simple(p.data(), n, &box, 1) != 0;
        if (about_centre) ASSERT_TRUE(pairs) << "case " << c;
        ASSERT_EQ(db_geopackage_ring_is_simple(p.data(), n, &box, 0) != 0, pairs) << "case " << c;
        star += about_centre;
        star_form += about_centre && form == 0;
        simple_form += pairs && form == 0;
    }
    EXPECT_GT(star, 5000);
    EXPECT_GT(star_form, simple_form / 2);
}

// The walk's loops (scalar, and vector where the processor has them) against the walk as first
// written, which answers for every blob they leave: wherever a loop answers, the first walk
// answers alike, with the same box and srs_id. Blobs: the seeded values above and their mutants,
// then rings drawn round a centre the loops tell in one pass (once or twice round, either way,
// vertices on the axes through the centre, a vertex stepping back, odd and even counts, up to
// past the longest ring told),
// lines long enough for the vector loop, a NaN or a value out of range at any point, both byte
// orders, z and m, with and without an envelope, on grids of 64 and 32 bits.
// QUILLET_GPKG_WALK_ALL=1 runs twenty times the sample.
class LoopMaker {
public:
    explicit LoopMaker(uint64_t seed) : rng_(seed) {}

    Bytes next(double scale)
    {
        Wkb w;
        w.z = rng_() % 5 == 0;
        w.m = rng_() % 5 == 0;
        w.order = rng_() % 5 == 0 ? 0 : 1;
        scale_ = scale * std::pow(2.0, -static_cast<int>(rng_() % 24));
        centre_ = {(uniform() - 0.5) * 600, (uniform() - 0.5) * 600, 0, 0};
        const int form = static_cast<int>(rng_() % 8);
        if (form == 0) {
            w.header(2);
            w.run(line());
        } else if (form == 1) {
            w.header(5);
            const int n = 1 + static_cast<int>(rng_() % 3);
            w.i32(n);
            for (int i = 0; i < n; ++i) w.header(2), w.run(line());
        } else if (form == 2) {
            w.header(6);
            w.i32(1);
            w.header(3);
            w.i32(1);
            w.run(ring());
        } else {
            w.header(3);
            w.i32(1);
            w.run(ring());
        }
        Bytes b = S_blob(w.out, 4326, rng_() % 4 == 0);
        if (rng_() % 3 == 0) b[5 + static_cast<int>(rng_() % 4)] ^= 1;  // another srs_id
        return b;
    }

private:
    double uniform() { return static_cast<double>(rng_() >> 11) * 0x1.0p-53; }
    int count(int most) { return rng_() % 4 == 0 ? static_cast<int>(rng_() % most) : 3 + static_cast<int>(rng_() % 12); }
    // Now and then one value of the run NaN, infinite or beyond the system's range.
    void spoil(std::vector<Coord>& pts)
    {
        if (pts.empty() || rng_() % 6 != 0) return;
        Coord& c = pts[rng_() % pts.size()];
        const double odd[] = {NAN, INFINITY, -INFINITY, -1e12, 1e12};
        const double v = odd[rng_() % 5];
        switch (rng_() % 4) {
        case 0: c.x = v; break;
        case 1: c.y = v; break;
        case 2: c.z = v; break;
        default: c.m = v; break;
        }
    }
    Coord at(double x, double y)
    {
        return {centre_.x + scale_ * x, centre_.y + scale_ * y, std::floor(uniform() * 4), uniform() < 0.2 ? NAN : 2.0};
    }
    std::vector<Coord> line()
    {
        std::vector<Coord> pts;
        const int n = count(300);
        const bool still = rng_() % 8 == 0;
        for (int i = 0; i < n; ++i) pts.push_back(still ? at(0, 0) : at(uniform() - 0.5, uniform() - 0.5));
        spoil(pts);
        return pts;
    }
    // n vertices at equal steps round the centre, k times round, either way; on a grid of
    // 2^-10 steps (so vertices fall on the axes through the box's centre) or off it, a vertex
    // moved off the circle now and then, the first vertex again at the end or not quite.
    std::vector<Coord> ring()
    {
        const int n = 3 + count(530);
        const int k = rng_() % 6 == 0 ? 2 : 1;
        const bool snap = rng_() & 1, clockwise = rng_() & 1;
        const double turn = rng_() % 3 == 0 ? 0 : uniform() * 6.283185307179586;
        const double inner = rng_() % 3 == 0 ? 0.3 + 0.6 * uniform() : 1;
        // One vertex, now and then, a step and a half back: two edges turn the other way there.
        const int back = rng_() % 3 == 0 ? static_cast<int>(rng_() % n) : -1;
        std::vector<Coord> pts;
        for (int j = 0; j < n; ++j) {
            const double step = j == back ? j - 1.5 : j;
            const double a = turn + (clockwise ? -1 : 1) * 6.283185307179586 * k * step / n;
            double r = j % 2 ? inner : 1;
            if (rng_() % 40 == 0) r *= 0.5 + uniform();
            double x = r * cos(a), y = r * sin(a);
            if (snap) x = std::round(x * 1024) / 1024, y = std::round(y * 1024) / 1024;
            pts.push_back(at(x, y));
        }
        pts.push_back(pts.front());
        if (rng_() % 20 == 0) pts.back().x += scale_ * 1e-3;
        if (rng_() % 20 == 0) pts.back().z += 1;
        spoil(pts);
        return pts;
    }

    std::mt19937_64 rng_;
    double scale_ = 1;
    Coord centre_{};
};

// Blobs of each kind in the sample: a fifth in the sanitizer form, twenty times more when asked.
int S_sample(int blobs)
{
    if (getenv("QUILLET_GPKG_WALK_ALL")) return 20 * blobs;
    return qtest_sanitized() ? blobs / 5 : blobs;
}

// Checks the loops' answers on one blob against the first walk's; counts the blobs they answer.
struct LoopCheck {
    int answered[2] = {0, 0};
    void operator()(const Bytes& b, const SgCoordRef* cr, const std::string& what)
    {
        SgIntEnvelope rbox{}, lbox{};
        int rsrs = 0, lsrs = 0;
        const int64_t n = static_cast<int64_t>(b.size());
        const int r = db_geopackage_blob_walk_on(b.data(), n, cr, &rsrs, &rbox, GPKG_WALK_REFERENCE);
        for (int vector : {0, 1}) {
            const int l = db_geopackage_blob_walk_loops(b.data(), n, cr, &lsrs, &lbox, vector);
            if (l != 1) continue;
            ++answered[vector];
            ASSERT_EQ(r, 1) << what << (vector ? " (vector)" : " (scalar)");
            ASSERT_TRUE(S_same(lbox, rbox)) << what << (vector ? " (vector)" : " (scalar)");
            ASSERT_EQ(lsrs, rsrs) << what;
        }
        const int w = db_geopackage_blob_walk(b.data(), n, cr, &lsrs, &lbox);
        ASSERT_EQ(w, r) << what;
        if (w) ASSERT_TRUE(S_same(lbox, rbox)) << what;
    }
};

TEST(GeoPackageWalk, LoopsAnswerAsTheFirstWalk)
{
    CoordRef wide, narrow;
    // 32-bit precision: x and y from -400 at 10^6 units reach to about 1747.
    ASSERT_EQ(SgCoordRefSetPrecision(narrow.cr, 32), 0);
    ASSERT_EQ(SgCoordRefSetXY(narrow.cr, -400, -400, 1e6), 0);
    LoopCheck check;
    Maker maker(4242);
    const int rounds = S_sample(1500);
    for (int c = 0; c < rounds; ++c) {
        const Value v = maker.next();
        const SgCoordRef* cr = c % 5 == 0 ? narrow.cr : wide.cr;
        check(v.blob, cr, "case " + std::to_string(c) + " " + v.what);
        auto& rng = maker.rng();
        for (int k = 0; k < 4; ++k) {
            Bytes m = v.blob;
            const size_t at = 3 + rng() % (m.size() - 3);
            if (k == 3) m.resize(at);
            else m[at] = static_cast<unsigned char>((rng() & 1) ? m[at] ^ (1u << (rng() % 8)) : rng());
            check(m, cr, "case " + std::to_string(c) + " " + v.what + " changed at " + std::to_string(at));
        }
        if (HasFatalFailure()) return;
    }
    LoopMaker loops(777);
    const int lines_and_rings = S_sample(4000);
    for (int c = 0; c < lines_and_rings; ++c) {
        const bool wide_grid = c % 4 != 0;
        check(loops.next(wide_grid ? 1e-3 : 1.0), wide_grid ? wide.cr : narrow.cr, "ring or line " + std::to_string(c));
        if (HasFatalFailure()) return;
    }
    // The loops answer for most blobs (the rest: refused values, rings they leave).
    const int most = (rounds + lines_and_rings) * 3 / 5;
    EXPECT_GT(check.answered[0], most);
    if (db_geopackage_walk_has_vector_path()) EXPECT_GT(check.answered[1], most);
}

std::string S_hex(const Bytes& b)
{
    static const char* const kDigits = "0123456789ABCDEF";
    std::string out = "x'";
    for (unsigned char c : b) out += kDigits[c >> 4], out += kDigits[c & 15];
    return out + "'";
}

// A GeoPackage value of the body's WKB (little-endian, 2-D unless z is asked), labelled 4326.
std::string S_value(int base, const std::vector<std::vector<Coord>>& runs, bool z = false)
{
    Wkb w;
    w.z = z;
    w.header(base);
    if (base == 1) w.point(runs[0][0]);
    if (base == 2) w.run(runs[0]);
    if (base == 3) {
        w.i32(static_cast<int32_t>(runs.size()));
        for (const auto& r : runs) w.run(r);
    }
    return S_hex(S_blob(w.out, 4326, false));
}

TEST(GeoPackageWalk, FullScanPredicateRefusesRowsThatDoNotReadAsEveryReaderDoes)
{
    const auto dir = std::filesystem::temp_directory_path() / ("quillet_gpkg_walk_" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    {
        SqliteWithQuillet c((dir / "scan.gpkg").string().c_str());
        ASSERT_TRUE(c.loaded()) << c.load_error();
        ASSERT_EQ(c.query("SELECT CreateGpkgTables()").rfind("ERROR", 0), std::string::npos);
        ASSERT_EQ(c.query("CREATE TABLE t(id INTEGER PRIMARY KEY, g BLOB)"), "");
        // Row 1 is read first, with the window: the rows after it meet the window kept from it.
        ASSERT_EQ(c.query("INSERT INTO t VALUES (1, " + S_value(3, {{{1, 1}, {2, 1}, {2, 2}, {1, 2}, {1, 1}}}) + ")"), "");
        const std::string window = "ST_GeomFromText('POLYGON ((10 10, 11 10, 11 11, 10 11, 10 10))', 4326)";
        const std::string scan = "SELECT group_concat(ST_Intersects(g, " + window + ")) FROM t WHERE id IN (1, 2)";
        struct Case {
            const char* name;
            std::string value;
            const char* answer;  // of the scan, or the error number every reader gives
        };
        const Case cases[] = {
            {"square apart", S_value(3, {{{3, 3}, {4, 3}, {4, 4}, {3, 4}, {3, 3}}}), "0,0"},
            {"L shape apart", S_value(3, {{{3, 3}, {5, 3}, {5, 4}, {4, 4}, {4, 5}, {3, 5}, {3, 3}}}), "0,0"},
            {"polygon with a hole apart", S_value(3, {{{3, 3}, {6, 3}, {6, 6}, {3, 6}, {3, 3}}, {{4, 4}, {4, 5}, {5, 5}, {5, 4}, {4, 4}}}), "0,0"},
            {"ring crossing itself apart", S_value(3, {{{3, 3}, {5, 5}, {5, 3}, {3, 5}, {3, 3}}}), "0,0"},
            {"line apart", S_value(2, {{{3, 3}, {4, 5}}}), "0,0"},
            {"square meeting the window", S_value(3, {{{10.5, 9}, {12, 9}, {12, 10.5}, {10.5, 10.5}, {10.5, 9}}}), "0,1"},
            {"zero-length line", S_value(2, {{{3, 3}, {3, 3}}}), "-148"},
            {"ring of one point", S_value(3, {{{3, 3}, {3, 3}, {3, 3}, {3, 3}}}), "-148"},
            {"ring on a line", S_value(3, {{{3, 3}, {4, 3}, {5, 3}, {3, 3}}}), "-152"},
            {"ring there and back", S_value(3, {{{3, 3}, {5, 3}, {3, 3}, {5, 3}, {3, 3}}}), "-148"},
            {"ring not closed", S_value(3, {{{3, 3}, {4, 3}, {4, 4}, {3, 4}}}), "-150"},
            {"point outside the system", S_value(1, {{{-500, 45}}}), "-139"},
            {"NaN z", S_value(2, {{{3, 3, NAN}, {4, 4, 1}}}, true), "-139"},
        };
        for (const Case& k : cases) {
            ASSERT_EQ(c.query("INSERT OR REPLACE INTO t VALUES (2, " + k.value + ")"), "") << k.name;
            const std::string answer = c.query(scan);
            if (k.answer[0] != '-') {
                EXPECT_EQ(answer, k.answer) << k.name;
                EXPECT_EQ(c.query("SELECT ST_SRID(g) IS 4326, ST_AsText(g) IS NOT NULL FROM t WHERE id = 2"), "1|1") << k.name;
                continue;
            }
            const std::string kiv = std::string("failed with KIV error ") + k.answer + ":";
            EXPECT_NE(answer.find("ERROR: ST_Intersects " + kiv), std::string::npos) << k.name << ": " << answer;
            for (const char* reader : {"ST_AsText", "ST_SRID", "ST_MinX"}) {
                const std::string read = c.query(std::string("SELECT ") + reader + "(g) FROM t WHERE id = 2");
                EXPECT_NE(read.find(std::string("ERROR: ") + reader + " " + kiv), std::string::npos) << k.name << ": " << read;
            }
        }
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
