// The checked walk of a GeoPackage blob as first written, kept whole beside the faster walk of
// gpkg_walk.cpp, which answers from it wherever its own loops cannot tell: its header and WKB
// read as the decoder reads them (the same counts, byte orders, member types and coordinate
// conversions into system units), without building a shape where the outcome shows in the
// coordinates alone; polygons it cannot tell so are read by the decoder's own WKB reader into a
// shape kept per thread. It answers only for a value that reads whole as the kind its header
// names, and leaves every other blob to the decoder. The tests compare the two walks on it.
#include <math.h>
#include <stdint.h>
#include <string.h>
#include <algorithm>
#include "shape/model/sg_shape.h"
#include "shape/model/sg_thread_scratch.h"
#include "shape/model/sg_units.h"
#include "shape/model/wkb.h"
#include "sqlite/geopackage_blob.h"
#include "sqlite/gpkg_walk_internal.h"
#include "sqlite/native_blob.h"

namespace gpkg_walk_reference {

using gpkg_wkb::Cursor;
using gpkg_wkb::kEnvelopeBytes;
using gpkg_wkb::S_f64;
using gpkg_wkb::S_i32;

// Points converted at a time, as the decoder converts them.
constexpr int32_t kBlock = 64;
// The longest ring the walk tells: its points are held for the convexity and simplicity tests.
constexpr int32_t kRingPoints = 512;

struct Dims {
    bool z = false, m = false;
    int64_t bytes = 16;  // of one point
};


// The points' box in system units and the run's first and last converted points.
struct Run {
    SgIntEnvelope box{SG_EMPTY_INT_ENVELOPE_MIN, SG_EMPTY_INT_ENVELOPE_MIN, 0, 0};
    SgSimpleIntPoint first{}, last{};
    int64_t first_z = 0, last_z = 0, first_m = -1;
    bool apart = false;  // two points of the run differ in x and y
};

// z and measure of the point at p into system units as the decoder converts them: a z that is
// NaN or out of range refused, a NaN measure taken as none (-1).
bool S_zm(const unsigned char* p, int order, const Dims& d, const SgCoordRef* cr, int64_t* z, int64_t* m)
{
    if (d.z) {
        const double v = S_f64(p + 16, order);
        if (isnan(v) || SgsValueToSystem(z, cr->falsez, cr->zunits, v)) return false;
    }
    if (d.m) {
        const double v = S_f64(p + 16 + 8 * d.z, order);
        if (!isnan(v) && SgsValueToSystem(m, cr->falsem, cr->munits, v)) return false;
    }
    return true;
}

// Converts n points at the cursor into system units as the decoder converts them (x and y a
// block at a time, z and measures as S_zm does), widening the run's box; the points into out
// when out is given; with Apart, whether two of them differ (run.apart). False where the decoder
// fails.
template <bool Apart>
bool S_points(Cursor& c, const Dims& d, const SgCoordRef* cr, int32_t n, Run& run, SgSimpleIntPoint* out)
{
    if (n <= 0 || n > c.left() / d.bytes) return n == 0;
    SgSimplePoint xy[kBlock];
    SgSimpleIntPoint block[kBlock];
    const int64_t step = d.bytes;
    const bool plain = step == 16 && (c.order != 0) == (__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__);
    SgIntEnvelope box = run.box;
    int64_t differ = 0;
    for (int32_t done = 0; done < n;) {
        const int32_t count = n - done < kBlock ? n - done : kBlock;
        const unsigned char* p = c.pos;
        if (plain) {
            memcpy(xy, p, static_cast<size_t>(count) * 16);
        } else {
            for (int32_t j = 0; j < count; ++j, p += step)
                xy[j] = SgSimplePoint{S_f64(p, c.order), S_f64(p + 8, c.order)};
        }
        SgSimpleIntPoint* to = out ? out + done : block;
        if (SgsSimplePointsToSystem(cr, count, xy, nullptr, nullptr, to, nullptr, nullptr)) return false;
        if (done == 0) run.first = to[0];
        const SgSimpleIntPoint first = run.first;
        for (int32_t j = 0; j < count; ++j) {
            const SgSimpleIntPoint q = to[j];
            box.minx = q.x < box.minx ? q.x : box.minx;
            box.miny = q.y < box.miny ? q.y : box.miny;
            box.maxx = q.x > box.maxx ? q.x : box.maxx;
            box.maxy = q.y > box.maxy ? q.y : box.maxy;
            if constexpr (Apart) differ |= (q.x ^ first.x) | (q.y ^ first.y);
        }
        if (d.z || d.m) {
            p = c.pos;
            for (int32_t j = 0; j < count; ++j, p += step) {
                int64_t z = 0, m = -1;
                if (!S_zm(p, c.order, d, cr, &z, &m)) return false;
                if (done + j == 0) run.first_z = z, run.first_m = m;
                run.last_z = z;
            }
        }
        run.last = to[count - 1];
        c.pos += count * step;
        done += count;
    }
    run.box = box;
    run.apart = run.apart || differ != 0;
    return true;
}

void S_widen(SgIntEnvelope& box, const SgIntEnvelope& by)
{
    box.minx = by.minx < box.minx ? by.minx : box.minx;
    box.miny = by.miny < box.miny ? by.miny : box.miny;
    box.maxx = by.maxx > box.maxx ? by.maxx : box.maxx;
    box.maxy = by.maxy > box.maxy ? by.maxy : box.maxy;
}

// A line of n points (n read): two or more, two of them apart in x and y, as the readers take a
// line (a line on one place, however its z or measures step, has no length); the decoder then
// reads it, as a simple line or a line.
bool S_line(Cursor& c, const Dims& d, const SgCoordRef* cr, int32_t n, SgIntEnvelope& box)
{
    Run run;
    if (n < 2 || !S_points<true>(c, d, cr, n, run, nullptr) || !run.apart) return false;
    S_widen(box, run.box);
    return true;
}

// Whether the closed ring of edges + 1 points at p, whose x and y each span less than 2^26 units,
// is strictly convex as the verification's test (sgv::ring_is_strictly_convex) tells it: every
// turn the same way, none straight on or back, and the edge directions going round once. Within
// that span the turns are exact in 64 bits, so the same answer comes without the test's 128-bit
// products.
bool S_strictly_convex(const SgSimpleIntPoint* p, int32_t edges, const SgIntEnvelope& box)
{
    constexpr int64_t kSpan = int64_t{1} << 26;
    if (edges < 3 || box.maxx - box.minx >= kSpan || box.maxy - box.miny >= kSpan) return false;
    auto half = [](int64_t dx, int64_t dy) { return static_cast<int>((dy < 0) | ((dy == 0) & (dx <= 0))); };
    int64_t dx = p[edges].x - p[edges - 1].x, dy = p[edges].y - p[edges - 1].y;
    int before = half(dx, dy);
    int left = 0, right = 0, windings = 0;
    for (int32_t i = 0; i < edges; ++i) {
        const int64_t ex = p[i + 1].x - p[i].x, ey = p[i + 1].y - p[i].y;
        const int64_t turn = dx * ey - dy * ex;
        left |= turn >= 0;
        right |= turn <= 0;
        // Turns both ways (or straight on) already: not convex, whatever follows.
        if (left & right) return false;
        const int now = half(ex, ey);
        windings += before & (now ^ 1);
        before = now;
        dx = ex;
        dy = ey;
    }
    return !(left & right) && windings == 1;
}

// Whether the closed ring of edges + 1 points at p, whose x and y each span less than 2^26 units,
// runs once round the centre of its box, each edge turning strictly the same way about it (the
// centre strictly to the same side of every edge). Each edge then lies in an angular sector of
// its own, less than a half turn wide, and the sectors follow one another once round the centre
// without overlapping: no two edges meet but neighbours at their shared vertex, no edge has zero
// length, no vertex repeats and the area is not zero, so the ring is simple on the grid as
// S_simple_ring tells it. Stars, regular rings and most rings drawn round a centre pass in one
// pass; any other ring answers no and is left to the sweep. Differences from the centre stay
// below 2^26, so the turns are exact in 64 bits.
bool S_star_about_centre(const SgSimpleIntPoint* p, int32_t edges, const SgIntEnvelope& box)
{
    constexpr int64_t kSpan = int64_t{1} << 26;
    if (edges < 3 || box.maxx - box.minx >= kSpan || box.maxy - box.miny >= kSpan) return false;
    const int64_t cx = box.minx + (box.maxx - box.minx) / 2, cy = box.miny + (box.maxy - box.miny) / 2;
    // Half of the direction from the centre: [0, pi) is 0, [pi, 2 pi) is 1. Going round once,
    // either way, the direction passes from the second half into the first exactly once.
    auto half = [](int64_t dx, int64_t dy) { return static_cast<int>((dy < 0) | ((dy == 0) & (dx <= 0))); };
    int64_t ux = p[0].x - cx, uy = p[0].y - cy;
    int before = half(ux, uy), windings = 0;
    // The way the first edge turns about the centre; every edge must turn so, none straight.
    const int64_t way = ux * (p[1].y - cy) - uy * (p[1].x - cx);
    if (way == 0) return false;
    for (int32_t i = 0; i < edges; ++i) {
        const int64_t vx = p[i + 1].x - cx, vy = p[i + 1].y - cy;
        const int64_t turn = ux * vy - uy * vx;
        if (turn == 0 || (turn ^ way) < 0) return false;
        const int now = half(vx, vy);
        windings += before & (now ^ 1);
        before = now;
        ux = vx;
        uy = vy;
    }
    return windings == 1;
}

// Whether segments a-b and c-d, whose boxes meet, share a point: exact within the 2^26 span
// (each product of differences below 2^52). Collinear segments whose boxes meet overlap.
bool S_segments_meet(SgSimpleIntPoint a, SgSimpleIntPoint b, SgSimpleIntPoint c, SgSimpleIntPoint d)
{
    auto side = [](SgSimpleIntPoint o, SgSimpleIntPoint u, SgSimpleIntPoint v) {
        const int64_t t = (u.x - o.x) * (v.y - o.y) - (u.y - o.y) * (v.x - o.x);
        return (t > 0) - (t < 0);
    };
    return side(a, b, c) * side(a, b, d) <= 0 && side(c, d, a) * side(c, d, b) <= 0;
}

// Whether the closed ring of edges + 1 points at p, whose x and y each span less than 2^26 units,
// is simple on the grid: no edge of length zero, neighbouring edges meeting only at their shared
// vertex (none turning straight back), no two other edges meeting at all (so no vertex repeats),
// and an area other than zero. The decoder's verification finds nothing on such a ring: it keeps
// it as one ring, vertices on a straight run included, so its box is the box of the points.
// Edges are swept in order of their least x against the edges still open there; a ring whose
// edges overlap in x far more often than it has edges is left to the decoder.
bool S_simple_ring(const SgSimpleIntPoint* p, int32_t edges, const SgIntEnvelope& box)
{
    constexpr int64_t kSpan = int64_t{1} << 26;
    if (edges < 3 || edges >= kRingPoints || box.maxx - box.minx >= kSpan || box.maxy - box.miny >= kSpan) return false;
    // Twice the area, from the first point: each term below 2^53, fewer than 2^9 of them.
    int64_t area = 0;
    int64_t dx = p[edges].x - p[edges - 1].x, dy = p[edges].y - p[edges - 1].y;
    for (int32_t i = 0; i < edges; ++i) {
        const int64_t ex = p[i + 1].x - p[i].x, ey = p[i + 1].y - p[i].y;
        if ((ex | ey) == 0) return false;
        if (dx * ey - dy * ex == 0 && dx * ex + dy * ey < 0) return false;
        area += (p[i].x - p[0].x) * (p[i + 1].y - p[0].y) - (p[i].y - p[0].y) * (p[i + 1].x - p[0].x);
        dx = ex;
        dy = ey;
    }
    if (area == 0) return false;
    // Edge boxes in order of least x; each edge is tested against the edges after it that
    // start before it ends, where their y ranges meet too.
    struct Edge {
        int64_t minx, maxx, miny, maxy;
        int32_t i;
    };
    Edge order[kRingPoints];
    for (int32_t i = 0; i < edges; ++i) {
        const SgSimpleIntPoint a = p[i], b = p[i + 1];
        order[i] = {std::min(a.x, b.x), std::max(a.x, b.x), std::min(a.y, b.y), std::max(a.y, b.y), i};
    }
    std::sort(order, order + edges, [](const Edge& a, const Edge& b) { return a.minx < b.minx; });
    int64_t budget = int64_t{64} * edges;
    for (int32_t k = 0; k < edges; ++k) {
        const Edge& e = order[k];
        for (int32_t j = k + 1; j < edges && order[j].minx <= e.maxx; ++j) {
            const Edge& f = order[j];
            if (--budget < 0) return false;
            if (f.maxy < e.miny || f.miny > e.maxy) continue;
            const int32_t d = e.i - f.i;
            if (d == 1 || d == -1 || d == edges - 1 || d == 1 - edges) continue;  // neighbours
            if (S_segments_meet(p[e.i], p[e.i + 1], p[f.i], p[f.i + 1])) return false;
        }
    }
    return true;
}

// A polygon of one ring (its ring count read): closed in x, y and z on the grid and strictly
// convex or simple there, which the decoder's verification takes as one ring with the box of its
// points, whichever order the ring runs.
bool S_one_ring_polygon(Cursor& c, const Dims& d, const SgCoordRef* cr, int32_t rings, SgIntEnvelope& box)
{
    int32_t n = 0;
    if (rings != 1 || !c.i32(&n) || n < 4 || n > kRingPoints) return false;
    SgSimpleIntPoint ring[kRingPoints];
    Run run;
    if (!S_points<false>(c, d, cr, n, run, ring)) return false;
    if (run.first.x != run.last.x || run.first.y != run.last.y || run.first_z != run.last_z) return false;
    // The one-pass tests first, the sweep for the rings they cannot tell.
    if (!S_star_about_centre(ring, n - 1, run.box) && !S_strictly_convex(ring, n - 1, run.box) &&
        !S_simple_ring(ring, n - 1, run.box))
        return false;
    S_widen(box, run.box);
    return true;
}

// The structure of a polygon or multipolygon body after its header, as the decoder's structure
// check holds it: counts not negative and within the bytes, members of byte order 0 or 1 and of
// the single type of the container's dimensions.
bool S_polygon_structure(Cursor c, int32_t type, const Dims& d)
{
    const bool multi = type % 1000 == 6;
    int32_t polygons = 1;
    if (multi && (!c.i32(&polygons) || polygons < 0)) return false;
    for (int32_t p = 0; p < polygons; ++p) {
        int32_t rings = 0;
        if ((multi && !c.member(type - 3)) || !c.i32(&rings) || rings < 0) return false;
        for (int32_t r = 0; r < rings; ++r) {
            int32_t n = 0;
            if (!c.i32(&n) || n < 0 || n > c.left() / d.bytes) return false;
            c.pos += n * d.bytes;
        }
    }
    return true;
}

// A shape kept per thread for the polygons the walk decodes, so that a scan allocates nothing
// once its arrays have grown; arrays grown past kKeptPoints are given back after use.
struct KeptShape {
    SgShape shape{};
    ~KeptShape()
    {
        shape.coordref = nullptr;
        SgsShapeFree(&shape);
    }
};
constexpr int32_t kKeptPoints = 1 << 16;

// Polygons the convexity and simplicity tests cannot tell, read by the decoder's own WKB reader
// (verification, cleaning and all) into the kept shape: true when it reads them as the header's
// kind, with the box of the points read (a multipolygon of empty members only: the empty box). A
// polygon whose rings are cleaned into several parts reads as a multipolygon, which only the full
// decoder reports.
bool S_read_polygons(const unsigned char* wkb, const unsigned char* end, int32_t type, const SgCoordRef* cr,
                     SgIntEnvelope& box)
{
    // Without the kept shape (memory refused at its first use) the full decoder decides.
    KeptShape* kept = sgmodel::ThreadScratch<KeptShape>::try_get();
    if (!kept) return false;
    SgShape& s = kept->shape;
    SgCoordRef local = S_bare_coordref(*cr);
    s.coordref = &local;
    SgsShapeSetActive(&s);
    int32_t found = 0;
    const bool read = SgShapeFromWkb(wkb, static_cast<int32_t>(end - wkb), &found, &s) == SG_SUCCESS;
    const bool kind = s.entity == SG_ENTITY_AREA || (type % 1000 == 6 && s.entity == (SG_ENTITY_AREA | SG_ENTITY_MULTIPART));
    // A multipolygon of empty members only reads as the empty geometry: its box stays empty.
    const bool nothing = read && type % 1000 == 6 && s.entity == SG_ENTITY_NIL;
    const bool ok = nothing || (read && kind && s.numpts > 0);
    for (int32_t i = 0; ok && i < s.numpts; ++i) {
        const SgSimpleIntPoint q = s.points[i];
        if (SgIsPartSeparator(q)) continue;
        box.minx = q.x < box.minx ? q.x : box.minx;
        box.miny = q.y < box.miny ? q.y : box.miny;
        box.maxx = q.x > box.maxx ? q.x : box.maxx;
        box.maxy = q.y > box.maxy ? q.y : box.maxy;
    }
    s.coordref = nullptr;
    if (s.capacity > kKeptPoints) {
        SgsShapeFree(&s);
        s = SgShape{};
    }
    return ok;
}

// The body after its header (type known, its first count not 0).
bool S_body(Cursor& c, int32_t type, const Dims& d, const SgCoordRef* cr, SgIntEnvelope& box)
{
    const int32_t single = type - 3;
    int32_t count = 0;
    switch (type % 1000) {
    case 1: {
        Run run;
        if (!S_points<false>(c, d, cr, 1, run, nullptr)) return false;
        box = run.box;
        return true;
    }
    case 2: return c.i32(&count) && S_line(c, d, cr, count, box);
    case 3: return c.i32(&count) && S_one_ring_polygon(c, d, cr, count, box);
    // An empty member (a point of NaN x and y, a line of no points) adds nothing, as the
    // decoder passes over it; members all empty leave the box empty.
    case 4:
        if (!c.i32(&count) || count < 0) return false;
        for (int32_t i = 0; i < count; ++i) {
            Run run;
            if (!c.member(single)) return false;
            if (c.left() >= d.bytes && isnan(S_f64(c.pos, c.order)) && isnan(S_f64(c.pos + 8, c.order))) {
                c.pos += d.bytes;
                continue;
            }
            if (!S_points<false>(c, d, cr, 1, run, nullptr)) return false;
            S_widen(box, run.box);
        }
        return true;
    case 5:
        if (!c.i32(&count) || count < 0) return false;
        for (int32_t i = 0; i < count; ++i) {
            int32_t n = 0;
            if (!c.member(single) || !c.i32(&n)) return false;
            if (n != 0 && !S_line(c, d, cr, n, box)) return false;
        }
        return true;
    case 6: {
        int32_t rings = 0;
        return c.i32(&count) && count == 1 && c.member(single) && c.i32(&rings) &&
               S_one_ring_polygon(c, d, cr, rings, box);
    }
    default: return false;
    }
}

}  // namespace gpkg_walk_reference

extern "C" int db_geopackage_blob_walk_reference(const unsigned char* blob, int64_t length, const SgCoordRef* cr, int* srs_id,
                                       SgIntEnvelope* box)
{
    using namespace gpkg_walk_reference;
    // The header as every reader checks it; an empty or extended flag goes to the decoder.
    if (!cr || length <= 16 || blob[0] != 'G' || blob[1] != 'P' || blob[2] != 0 || (blob[3] & 0xF0)) return 0;
    const int kind = (blob[3] >> 1) & 0x7;
    if (kind > 4) return 0;
    const int64_t offset = 8 + kEnvelopeBytes[kind];
    if (length - offset <= 8 || blob[offset] > 1) return 0;
    Cursor c{blob + offset + 1, blob + length, blob[offset]};
    int32_t type = 0;
    c.i32(&type);
    const int base = type % 1000;
    if (type < 1 || type > 3006 || base < 1 || base > 6) return 0;
    Dims d;
    d.z = type / 1000 == 1 || type / 1000 == 3;
    d.m = type / 1000 >= 2;
    d.bytes = 8 * (2 + d.z + d.m);
    SgIntEnvelope found{SG_EMPTY_INT_ENVELOPE_MIN, SG_EMPTY_INT_ENVELOPE_MIN, SG_EMPTY_INT_ENVELOPE_MAX,
                        SG_EMPTY_INT_ENVELOPE_MAX};
    // The empty geometry of each kind: a point of NaN x and y, or a first count of 0.
    bool empty = false;
    if (base == 1) {
        if (c.left() < d.bytes) return 0;
        empty = isnan(S_f64(c.pos, c.order)) && isnan(S_f64(c.pos + 8, c.order));
    } else {
        empty = S_i32(c.pos, c.order) == 0;
    }
    const Cursor body = c;
    if (!empty && !S_body(c, type, d, cr, found)) {
        // Polygons the walk's own test cannot tell are read by the decoder's reader.
        found = {SG_EMPTY_INT_ENVELOPE_MIN, SG_EMPTY_INT_ENVELOPE_MIN, 0, 0};
        if ((base != 3 && base != 6) || !S_polygon_structure(body, type, d) ||
            !S_read_polygons(blob + offset, blob + length, type, cr, found))
            return 0;
    }
    if (!empty && (found.minx < 0 || found.miny < 0)) return 0;
    *srs_id = S_i32(blob + 4, blob[3] & 1);
    *box = found;
    return 1;
}

// The ring simplicity tests of the walk on their own, so that they can be checked against a test
// of every edge pair: the test about the box's centre, then the sweep (WHICH 0), or the test
// about the centre alone (1) or the sweep alone (2).
extern "C" int db_geopackage_ring_is_simple(const SgSimpleIntPoint* points, int32_t edges, const SgIntEnvelope* box,
                                            int which)
{
    using namespace gpkg_walk_reference;
    const bool star = which != 2 && S_star_about_centre(points, edges, *box);
    return star || (which != 1 && S_simple_ring(points, edges, *box)) ? 1 : 0;
}

// The chain of ring tests the walk reads a one-ring polygon with (about the box's centre,
// strictly convex, the sweep), on points already converted and closed.
extern "C" int db_geopackage_ring_reads_as_one(const SgSimpleIntPoint* points, int32_t edges, const SgIntEnvelope* box)
{
    using namespace gpkg_walk_reference;
    return S_star_about_centre(points, edges, *box) || S_strictly_convex(points, edges, *box) ||
                   S_simple_ring(points, edges, *box)
               ? 1
               : 0;
}
