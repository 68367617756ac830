/* WKB reader: a bounded cursor over the given bytes (each element's byte-order byte governs
 * what follows it), dimension codes in ISO and flag form, and the readers of points,
 * multipoints, line strings and polygons. Every count is checked against the bytes left before
 * anything is allocated, so a crafted count cannot overflow the shape's arrays. */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "shape/kernel/sg_clean.h"
#include "shape/kernel/sg_polygons_from_rings.h"
#include "shape/kernel/sg_ring_parse.h"
#include "shape/kernel/sg_ring_repeats.h"
#include "shape/kernel/sg_staged.h"
#include "shape/kernel/sg_verify.h"
#include "shape/model/sg_host.h"
#include "shape/kernel/sg_verify_variant.h"
#include "shape/model/encoder_areas.h"
#include "shape/model/sg_byteorder.h"
#include "shape/model/sg_memory.h"
#include "shape/model/sg_nvelop.h"
#include "shape/model/sg_shape.h"
#include "shape/model/sg_units.h"
#include "shape/model/wkb.h"
#include "shape/model/wkb_cursor.h"

namespace {

using sgwkb::Kind;
using In = sgwkb::Cursor;
using sgwkb::decode_type;
using sgwkb::element_header;
using sgwkb::header;
using sgwkb::point_bytes;
using sgwkb::read_i32;

// A count of items of at least item_bytes each that the bytes left can hold.
SgStatus read_count(In& in, size_t item_bytes, int32_t& n)
{
    if (SgStatus st = read_i32(in, n)) return st;
    if (n < 0 || static_cast<uint64_t>(n) * item_bytes > in.left()) return SG_BUFFER_TOO_SMALL;
    return SG_SUCCESS;
}

// Points are read and converted a block at a time: one byte-order read and one conversion of
// x and y per block rather than per point. Every conversion failure is the same status, so the
// order in which a block's values are checked does not show.
constexpr int32_t kPointBlock = 64;

// Converts z and m of point i (x and y already converted).
SgStatus put_zm(const Kind& k, bool trusted, const double* v, SgShape* s, int32_t i)
{
    const SgCoordRef* cr = s->coordref;
    int c = 2;
    if (k.z) {
        const double z = v[c++];
        if (std::isnan(z)) {
            if (!trusted) return SG_COORD_OUT_OF_RANGE;
            s->zvalues[i] = -1;
        } else if (SgStatus zs = SgsValueToSystem(&s->zvalues[i], cr->falsez, cr->zunits, z)) {
            return zs;
        }
    }
    if (k.m) {
        const double m = v[c];
        /* A NaN measure is a point without a measure (-1), in outside bytes as in our own: the
         * WKB writer writes such a point so, and other programs write a missing measure so. */
        if (std::isnan(m)) {
            s->mvalues[i] = -1;
        } else if (SgStatus ms = SgsValueToSystem(&s->mvalues[i], cr->falsem, cr->munits, m))
            return ms;
    }
    return SG_SUCCESS;
}

// Reads n points at index at of the shape (room and bytes checked by the caller).
SgStatus read_points(In& in, const Kind& k, bool trusted, SgShape* s, int32_t at, int32_t n)
{
    const SgCoordRef* cr = s->coordref;
    const int dims = 2 + k.z + k.m;
    double v[kPointBlock * 4];
    SgSimplePoint xy[kPointBlock];
    for (int32_t done = 0; done < n;) {
        const int32_t count = std::min(n - done, kPointBlock);
        if (dims == 2) {
            sgwkb::read_xy(in, count, xy);
        } else {
            sgwkb::read_doubles(in, count * dims, v);
            for (int32_t j = 0; j < count; ++j) xy[j] = SgSimplePoint{v[j * dims], v[j * dims + 1]};
        }
        SgSimpleIntPoint* out = &s->points[at + done];
        const SgStatus st = trusted ? SgsSimplePointsToSystemNoNaNTest(cr, count, xy, nullptr, nullptr, out,
                                                                      nullptr, nullptr)
                                    : SgsSimplePointsToSystem(cr, count, xy, nullptr, nullptr, out, nullptr,
                                                              nullptr);
        if (st) return st;
        if (k.z || k.m) {
            for (int32_t j = 0; j < count; ++j) {
                if (SgStatus zm = put_zm(k, trusted, &v[j * dims], s, at + done + j)) return zm;
            }
        }
        done += count;
    }
    return SG_SUCCESS;
}

void put_separator(SgShape* s, int32_t i)
{
    s->points[i] = SgSimpleIntPoint{-1, 0};
    if (s->zvalues) s->zvalues[i] = 0;
    if (s->mvalues) s->mvalues[i] = -1;
}

// A point whose x and y are both NaN is the empty point, as other WKB writers encode it.
SgStatus read_point(In& in, const Kind& k, SgShape* s)
{
    if (in.left() < point_bytes(k)) return SG_BUFFER_TOO_SMALL;
    In probe = in;
    double xy[2];
    sgwkb::read_doubles(probe, 2, xy);
    if (std::isnan(xy[0]) && std::isnan(xy[1])) return SG_SUCCESS;
    if (SgStatus st = SgsShapeAllocate(s, 1, k.z, k.m)) return st;
    if (SgStatus st = read_points(in, k, false, s, 0, 1)) return st;
    s->numpts = 1;
    s->entity = SG_ENTITY_POINT;
    return SG_SUCCESS;
}

// A member point of NaN x and y is an empty point, which adds nothing (as EMPTY in the text);
// a multipoint of such members only is the empty multipoint.
SgStatus read_multipoint(In& in, const Kind& k, SgShape* s)
{
    int32_t n = 0;
    if (SgStatus st = read_count(in, 5 + point_bytes(k), n)) return st;
    if (SgStatus st = SgsShapeAllocate(s, n, k.z, k.m)) return st;
    int32_t kept = 0;
    for (int32_t i = 0; i < n; ++i) {
        if (SgStatus st = element_header(in, k, 1)) return st;
        In probe = in;
        double xy[2];
        sgwkb::read_doubles(probe, 2, xy);
        if (std::isnan(xy[0]) && std::isnan(xy[1])) {
            in.pos += point_bytes(k);
            continue;
        }
        if (SgStatus st = read_points(in, k, false, s, kept++, 1)) return st;
    }
    if (kept == 0) return SG_SUCCESS;
    s->numpts = kept;
    s->entity = kept < 2 ? SG_ENTITY_POINT : SG_ENTITY_POINT | SG_ENTITY_MULTIPART;
    return SG_SUCCESS;
}

SgStatus read_lines(In& in, const Kind& k, bool multi, bool trusted, SgShape* s)
{
    int32_t elements = 1;
    if (multi) {
        if (SgStatus st = read_count(in, 9, elements)) return st;
        if (SgStatus st = element_header(in, k, 2)) return st;
    }
    for (int32_t e = 0; e < elements; ++e) {
        if (e > 0) {
            if (SgStatus st = element_header(in, k, 2)) return st;
        }
        int32_t n = 0;
        if (SgStatus st = read_count(in, point_bytes(k), n)) return st;
        // An empty member of a multilinestring adds nothing.
        if (multi && n == 0) continue;
        if (n < 2) return SG_TOO_FEW_POINTS;
        // The room for the separator was taken with the part before.
        if (s->numpts > 0) put_separator(s, s->numpts++);
        const int64_t total = static_cast<int64_t>(s->numpts) + n + 1;
        if (total > INT32_MAX) return SG_TOO_MANY_POINTS;
        if (SgStatus st = SgsShapeAllocate(s, static_cast<int32_t>(total), k.z, k.m)) return st;
        if (SgStatus st = read_points(in, k, trusted, s, s->numpts, n)) return st;
        s->numpts += n;
    }
    // A multilinestring of empty members only is the empty multilinestring.
    if (s->numpts == 0) return SG_SUCCESS;
    if (!trusted) {
        // Only a line found not simple is taken as a plain line: a test that could not be made
        // (memory refused, a stop asked) is that failure, not an answer.
        s->entity = SG_ENTITY_SIMPLE_LINE;
        const SgStatus simple = SgsShapeVerify(s);
        if (simple == SG_SUCCESS || simple == SG_OUT_OF_MEMORY || simple == SG_INTERRUPTED) return simple;
    }
    s->entity = SG_ENTITY_LINE;
    return SgsShapeVerify(s);
}

// Walks the polygons once without reading coordinates: their point total with one separator
// between polygons, the polygons that are not empty and their rings. Leaves in just past the
// geometry.
// checked: a hole may have three points (a closed one covers nothing and is left out), a
// shell needs four. A member of a multipolygon may be empty (no rings): it adds nothing, and
// the readers pass over it.
SgStatus count_polygons(In& in, const Kind& k, int32_t polygons, bool multi, int64_t& total, int32_t& filled,
                        int64_t& all_rings, bool checked = false)
{
    total = 0;
    filled = 0;
    all_rings = 0;
    for (int32_t p = 0; p < polygons; ++p) {
        if (multi) {
            if (SgStatus st = element_header(in, k, 3)) return st;
        }
        if (p > 0) ++total;
        int32_t rings = 0;
        if (SgStatus st = read_count(in, 4, rings)) return st;
        if (rings == 0 && multi) continue;
        if (rings == 0) return SG_INVALID_PART_COUNT;
        ++filled;
        all_rings += rings;
        for (int32_t r = 0; r < rings; ++r) {
            int32_t n = 0;
            if (SgStatus st = read_count(in, point_bytes(k), n)) return st;
            if (n < (checked && r > 0 ? 3 : 4)) return SG_TOO_FEW_POINTS;
            in.pos += static_cast<size_t>(n) * point_bytes(k);
            total += n;
        }
    }
    return total > INT32_MAX / 2 ? SG_TOO_MANY_POINTS : SG_SUCCESS;
}

void reverse_ring(SgShape* s, int32_t first, int32_t n)
{
    for (int32_t i = 0, j = n - 1; i < j; ++i, --j) {
        std::swap(s->points[first + i], s->points[first + j]);
        if (s->zvalues) std::swap(s->zvalues[first + i], s->zvalues[first + j]);
        if (s->mvalues) std::swap(s->mvalues[first + i], s->mvalues[first + j]);
    }
}

// Whether the ring's points lie on fewer than three places of the grid.
bool fewer_than_three_places(const SgSimpleIntPoint* p, int32_t n)
{
    int32_t second = -1;
    for (int32_t i = 1; i < n; ++i) {
        const bool as_first = p[i].x == p[0].x && p[i].y == p[0].y;
        if (as_first) continue;
        if (second < 0) {
            second = i;
        } else if (p[i].x != p[second].x || p[i].y != p[second].y) {
            return false;
        }
    }
    return true;
}

// A ring that closes in x and y but not in z closes on its first z, whatever way it is turned
// afterwards: the text of such a ring and its WKB read alike.
void close_on_first_z(SgShape* s, int32_t first, int32_t n)
{
    if (!s->zvalues || n < 2) return;
    const SgSimpleIntPoint& a = s->points[first];
    const SgSimpleIntPoint& b = s->points[first + n - 1];
    if (a.x == b.x && a.y == b.y) s->zvalues[first + n - 1] = s->zvalues[first];
}

// Whether the ring just read at first (n points, its bytes at at) is a hole that folds flat
// onto its polygon's shell (n_shell points at shell) on the grid: the points before rounding
// are read again from the bytes, for the rare ring that runs along its shell.
bool folds_onto_shell(In at, const Kind& k, const SgShape* s, int32_t shell, int32_t n_shell, const SgIntEnvelope& shell_box,
                      int32_t first, int32_t n)
{
    if (!sgk::hole_along_shell(&s->points[shell], n_shell, shell_box, &s->points[first], n)) return false;
    std::vector<SgSimplePoint> plane(static_cast<size_t>(n));
    const int dims = 2 + k.z + k.m;
    for (int32_t i = 0; i < n; ++i) {
        double v[4];
        sgwkb::read_doubles(at, dims, v);
        plane[static_cast<size_t>(i)] = SgSimplePoint{v[0], v[1]};
    }
    std::vector<double> raw(2 * static_cast<size_t>(n));
    sgk::plane_to_raw_system(s->coordref, plane.data(), n, raw.data());
    return sgk::hole_folds_flat(&s->points[shell], n_shell, &s->points[first], raw.data(), n);
}

// Reads every ring of every polygon. separators: one separator point between polygons.
// oriented: outer rings made counter-clockwise and holes clockwise, areas summed into area.
// drop: a ring whose points all fall on one point of the grid (smaller than a cell) is left
// out, and so is a polygon of such rings; so is a hole that folds flat onto its shell.
// spans: where each ring kept lies (room reserved by the caller for every ring).
SgStatus read_polygon_rings(In& in, const Kind& k, int32_t polygons, bool multi, bool trusted,
                            bool separators, bool oriented, bool drop, SgShape* s, double& area,
                            bool* flat_shell = nullptr, std::vector<sgk::RingSpan>* spans = nullptr)
{
    area = 0;
    for (int32_t p = 0; p < polygons; ++p) {
        if (multi) element_header(in, k, 3);
        const int32_t polygon_start = s->numpts;
        if (s->numpts > 0 && separators) put_separator(s, s->numpts++);
        const int32_t rings_start = s->numpts;
        int32_t rings = 0;
        read_i32(in, rings);
        double polygon_area = 0;
        int32_t shell_n = 0; /* points of the shell, kept at rings_start */
        SgIntEnvelope shell_box{};
        for (int32_t r = 0; r < rings; ++r) {
            int32_t n = 0;
            read_i32(in, n);
            const int32_t first = s->numpts;
            const In at = in;
            if (SgStatus st = read_points(in, k, trusted, s, first, n)) return st;
            close_on_first_z(s, first, n);
            s->numpts += n;
            if (drop && sgk::ring_on_one_point(&s->points[first], n)) s->numpts = first;
            // So is a hole that runs between two points of the grid only: it covers nothing.
            if (drop && r > 0 && s->numpts > first && fewer_than_three_places(&s->points[first], n))
                s->numpts = first;
            // A hole that folds flat onto its shell on the grid is left out too.
            if (drop && s->numpts > first && shell_n > 0 &&
                folds_onto_shell(at, k, s, rings_start, shell_n, shell_box, first, n))
                s->numpts = first;
            if (flat_shell && r == 0 && s->numpts > first && fewer_than_three_places(&s->points[first], n))
                *flat_shell = true;
            if (drop && r == 0 && s->numpts > first) {
                shell_n = n;
                shell_box = sgk::ring_box(&s->points[first], n);
            }
            if (spans && s->numpts > first) spans->push_back(sgk::RingSpan{p, first, n});
            if (!oriented) continue;
            double a = SgsShellArea(&s->points[first], &s->points[first + n - 1]);
            if ((r == 0 && a < 0) || (r > 0 && a > 0)) {
                reverse_ring(s, first, n);
                a = -a;
            }
            polygon_area += a;
        }
        if (oriented && polygon_area < 0) return SG_SHELL_NOT_ENCLOSING;
        if (s->numpts == rings_start) s->numpts = polygon_start;
        area += polygon_area;
    }
    return SG_SUCCESS;
}

SgStatus read_trusted_polygons(In& in, const Kind& k, bool multi, SgShape* s)
{
    int32_t polygons = 1;
    if (multi && (read_count(in, 9, polygons) || polygons == 0)) return SG_SHELL_ZERO_AREA;
    const In body = in;
    int64_t total = 0;
    int32_t filled = 0;
    int64_t rings = 0;
    if (count_polygons(in, k, polygons, multi, total, filled, rings)) return SG_SHELL_ZERO_AREA;
    if (filled == 0) return SG_SUCCESS;
    if (SgsShapeAllocate(s, static_cast<int32_t>(total), k.z, k.m)) return SG_SHELL_ZERO_AREA;
    In again = body;
    s->entity = filled >= 2 ? SG_ENTITY_AREA | SG_ENTITY_MULTIPART : SG_ENTITY_AREA;
    double area = 0;
    const SgStatus st = read_polygon_rings(again, k, polygons, multi, true, true, true, false, s, area);
    const double a = std::fabs(area);
    if (area == 0 || a <= (a / 2 + 1) * 3.552713678800501e-15) return SG_SHELL_ZERO_AREA;
    s->area = area;
    s->flags |= SG_FLAG_AREA_VALID | SG_FLAG_INCLUSIONS_ARE_RINGS;
    return st;
}

// Whether the ring separation of the first attempt kept every point in place: it then found each
// vertex of the one part once, but for the closing vertices of rings laid one after another.
// Taken from a copy of the points kept at the far end of the shape's arrays, clear of what the
// separation writes back when it keeps the count.
struct KeptPoints {
    bool known = false;
    int32_t count = 0;
    const SgSimpleIntPoint* copy = nullptr;

    void take(SgShape* s)
    {
        count = s->numpts;
        known = 2 * static_cast<int64_t>(count) <= s->capacity;
        if (!known) return;
        SgSimpleIntPoint* at = s->points + (s->capacity - count);
        std::memcpy(at, s->points, sizeof(SgSimpleIntPoint) * static_cast<size_t>(count));
        copy = at;
    }
    void compare(const SgShape* s)
    {
        known = known && s->numpts == count &&
                std::memcmp(copy, s->points, sizeof(SgSimpleIntPoint) * static_cast<size_t>(count)) == 0;
    }
};

// The first point of part first..last recurs at last only.
bool closes_at_end(const SgSimpleIntPoint* p, int32_t first, int32_t last)
{
    for (int32_t i = first + 1; i < last; ++i) {
        if (p[i].x == p[first].x && p[i].y == p[first].y) return false;
    }
    return last - first >= 3 && p[last].x == p[first].x && p[last].y == p[first].y;
}

// The longest ring that is_short_simple_ring looks at.
constexpr int32_t kShortRing = 24;

// A short ring's envelope, signed area (SgsShellArea's) and whether it is strictly convex
// (sgv::ring_is_strictly_convex).
struct RingFacts {
    SgIntEnvelope box;
    double area;
    bool convex;
};

// Whether the point array is a single ring of 4 to kShortRing points whose x, y occur once,
// but for the closing point; the envelope, signed area and convexity of the ring into facts.
bool is_short_simple_ring(const SgSimpleIntPoint* p, int32_t n, RingFacts& facts)
{
    if (n < 4 || n > kShortRing || p[0].x != p[n - 1].x || p[0].y != p[n - 1].y) return false;
    // The envelope (the closing point is the first) and the area: the terms of SgsShellArea
    // summed in its order, so the bits agree.
    int64_t minx = p[0].x, miny = p[0].y, maxx = p[0].x, maxy = p[0].y;
    double sum = 0.0;
    for (int32_t i = 0; i + 1 < n; ++i) {
        const int64_t x = p[i].x, y = p[i].y;
        minx = std::min(minx, x);
        maxx = std::max(maxx, x);
        miny = std::min(miny, y);
        maxy = std::max(maxy, y);
        const int64_t ynext = i + 2 == n ? p[1].y : p[i + 2].y;
        sum += static_cast<double>(p[i + 1].x - p[0].x) * static_cast<double>(ynext - y);
    }
    facts.box = SgIntEnvelope{minx, miny, maxx, maxy};
    facts.area = 0.5 * sum;
    // A strictly convex ring has no repeated vertex.
    facts.convex = sgv::ring_is_strictly_convex(p, n - 1, facts.box);
    if (facts.convex) return true;
    // Points 0 .. n-2 go into an open-addressed table of their indexes by a hash of x and y; a
    // point whose probe meets an equal one is a repeat. The slots taken are the bits of one
    // word, so the table needs no clearing. It is under two fifths full, so a probe ends after
    // a slot or two.
    constexpr unsigned kSlots = 64;
    static_assert(kSlots >= 2 * kShortRing + kShortRing / 2, "probes stay short");
    uint8_t slots[kSlots];
    uint64_t taken = 0;
    for (int32_t i = 0; i + 1 < n; ++i) {
        const int64_t x = p[i].x, y = p[i].y;
        const uint64_t h = static_cast<uint64_t>(x) * 0x9E3779B97F4A7C15u ^ static_cast<uint64_t>(y) * 0xC2B2AE3D27D4EB4Fu;
        for (unsigned at = static_cast<unsigned>(h >> 58);; at = (at + 1) % kSlots) {
            if (!(taken >> at & 1)) {
                taken |= uint64_t{1} << at;
                slots[at] = static_cast<uint8_t>(i);
                break;
            }
            if (p[slots[at]].x == x && p[slots[at]].y == y) return false;
        }
    }
    return true;
}

// Whether the first attempt's one part (settled by the envelope pass: no separators, no
// coordinate below zero) is a single short ring whose x, y occur once, but for the closing
// point. The ring separation then keeps every point in place and only clears the area, and
// the ordering finds that one ring and sets the envelope and kind that the envelope pass
// already gave.
bool is_one_short_ring(const SgShape* s)
{
    RingFacts facts;
    return is_short_simple_ring(s->points, s->numpts, facts);
}

// The orientation step of the verification for the ordered shape of the first attempt. Where
// the separation kept every point in place and every part is a single ring, each ring's
// vertices are known to occur once, and the ring separation would only turn each ring
// counter-clockwise: that is done here without finding the repeated vertices again. Any other
// shape goes to the ring separation.
SgStatus orient_known_rings(void* user, SgShape* s)
{
    if (!static_cast<const KeptPoints*>(user)->known) return SgsVerrot(s);
    const SgSimpleIntPoint* p = s->points;
    const int32_t n = s->numpts;
    auto part_end = [p, n](int32_t first) {
        int32_t last = first;
        while (last + 1 < n && !SgIsPartSeparator(p[last + 1])) ++last;
        return last;
    };
    // The ends and areas of the first parts are kept for the later passes; those of later
    // parts are found again.
    constexpr int32_t kKept = 16;
    double areas[kKept];
    int32_t lasts[kKept];
    int32_t parts = 0;
    for (int32_t first = 0; first < n; ++parts) {
        const int32_t last = part_end(first);
        // A leading, doubled or trailing separator, or a part of more than one ring.
        if (!closes_at_end(p, first, last) || last + 1 == n - 1) return SgsVerrot(s);
        if (parts < kKept) {
            areas[parts] = SgsShellArea(p + first, p + last);
            lasts[parts] = last;
        }
        first = last + 2;
    }
    if (parts == 0) return SgsVerrot(s);
    // A ring of no area fails before any ring is turned; a shape of that one ring has its area
    // cleared.
    for (int32_t first = 0, k = 0; first < n; ++k) {
        const int32_t last = k < kKept ? lasts[k] : part_end(first);
        if ((k < kKept ? areas[k] : SgsShellArea(p + first, p + last)) == 0) {
            if (parts == 1) s->area = 0;
            return SG_SHELL_ZERO_AREA;
        }
        first = last + 2;
    }
    double area = 0;
    for (int32_t first = 0, k = 0; first < n; ++k) {
        const int32_t last = k < kKept ? lasts[k] : part_end(first);
        double a = k < kKept ? areas[k] : SgsShellArea(p + first, p + last);
        if (a < 0) {
            reverse_ring(s, first, last - first + 1);
            a = -a;
        }
        area += a;
        first = last + 2;
    }
    if (parts > 1) {
        for (int32_t i = 0; i < n; ++i) {
            if (!SgIsPartSeparator(p[i])) continue;
            if (s->zvalues) s->zvalues[i] = 0;
            if (s->mvalues) s->mvalues[i] = -1;
        }
    }
    s->area = area;
    return SG_SUCCESS;
}

// Whether the first attempt read a single short ring of two-dimensional points, all in the
// system range, whose x, y occur once but for the closing point. The envelope pass would keep
// such a ring as it is and is_one_short_ring would then accept it: verify_plain_ring sets what
// the envelope pass would and checks the ring without it. Its envelope and area into facts.
bool is_plain_short_ring(const SgShape* s, RingFacts& facts)
{
    // A coordinate below zero is out of range, a separator or a deleted mark: the envelope pass
    // decides.
    return !s->zvalues && !s->mvalues && is_short_simple_ring(s->points, s->numpts, facts) &&
           facts.box.minx >= 0 && facts.box.miny >= 0;
}

// The orientation step for the plain ring: the ring turned counter-clockwise and its area
// kept, or the status of a ring of no area (the area then cleared). A turned ring's area is
// summed again: its terms come in the other order, so the bits may differ from the negated
// sum.
SgStatus orient_plain_ring(void* user, SgShape* s)
{
    const int32_t n = s->numpts;
    RingFacts& facts = *static_cast<RingFacts*>(user);
    const double a = facts.area;
    if (a == 0) {
        s->area = 0;
        return SG_SHELL_ZERO_AREA;
    }
    if (a < 0) {
        reverse_ring(s, 0, n);
        facts.area = SgsShellArea(s->points, s->points + n - 1);
    }
    s->area = std::fabs(a);
    return SG_SUCCESS;
}

// Verification of the plain ring with the envelope, ranges and kind the envelope pass would
// give it.
SgStatus verify_plain_ring(SgShape* s, RingFacts& facts)
{
    s->envelope = facts.box;
    s->zmin = s->zmax = 0;
    s->mmin = s->mmax = -1;
    s->area = 0;
    s->entity = SG_ENTITY_AREA;
    sgv::Variant variant;
    variant.envelope_settled = true;
    variant.orient = orient_plain_ring;
    variant.user = &facts;
    variant.one_ring_area = &facts.area;
    // Turned or not, the ring stays strictly convex.
    variant.one_ring_convex = facts.convex;
    return sgv::verify_with(s, variant);
}


// Separation, ordering and verification of the first attempt's one part of rings.
SgStatus sort_and_verify(SgShape* s)
{
    if (SgsHostHooks()->frees_at_call_end) {
        // With a host that frees its memory at the end of each call, the ring separation takes
        // the host's kept buffer on every call, which sizes it or reports its memory error:
        // both calls stay.
        if (SgsParsePolys(s) || SgsOrderShells(s)) return SG_SHAPE_INTEGRITY_ERROR;
        return SgsShapeVerify(s);
    }
    KeptPoints kept;
    sgv::Variant variant;
    if (is_one_short_ring(s)) {
        s->area = 0;
        s->entity = SG_ENTITY_AREA;
        kept.known = true;
        variant.envelope_settled = true;
    } else {
        kept.take(s);
        if (SgsParsePolys(s)) return SG_SHAPE_INTEGRITY_ERROR;
        kept.compare(s);
        if (SgsOrderShells(s)) return SG_SHAPE_INTEGRITY_ERROR;
    }
    variant.orient = orient_known_rings;
    variant.user = &kept;
    return sgv::verify_with(s, variant);
}

SgStatus read_checked_polygons(In& in, const Kind& k, bool multi, SgShape* s)
{
    int32_t polygons = 1;
    if (multi) {
        if (SgStatus st = read_count(in, 9, polygons)) return st;
    }
    const In body = in;
    int64_t total = 0;
    // Empty members are passed over: the polygons that are not empty decide how the rest is read.
    int32_t filled = 0;
    int64_t rings = 0;
    if (SgStatus st = count_polygons(in, k, polygons, multi, total, filled, rings, true)) return st;
    if (filled == 0) return SG_SUCCESS;
    if (SgStatus st = SgsShapeAllocate(s, static_cast<int32_t>(total * 2), k.z, k.m)) return st;
    // Where some polygon has holes, the first reading notes where its rings lie: a ring given
    // twice in one polygon (its shell as a hole, or a hole again) is refused, whatever the
    // number of repeats, before verification and cleaning, whose answers would depend on that
    // number and whose time grows with its square.
    std::vector<sgk::RingSpan> spans;
    std::vector<sgk::RingSpan>* noted = nullptr;
    if (rings > filled) {
        try {
            spans.reserve(static_cast<size_t>(rings));
        } catch (const std::bad_alloc&) {
            return SG_OUT_OF_MEMORY;
        }
        noted = &spans;
    }
    const auto repeats = [&]() {
        bool failed = false;
        const bool repeated = noted && sgk::polygon_repeats_a_ring(s->points, spans.data(),
                                                                    static_cast<int32_t>(spans.size()), &failed);
        return failed ? SG_OUT_OF_MEMORY : repeated ? SG_SHAPE_INTEGRITY_ERROR : SG_SUCCESS;
    };
    const int16_t entity = filled >= 2 ? SG_ENTITY_AREA | SG_ENTITY_MULTIPART : SG_ENTITY_AREA;
    double area = 0;
    SgStatus st = SG_SUCCESS;
    // Several polygons are first taken as the bytes group them: when that verifies, the parts
    // and their holes stay in the order given, as the text reader keeps them. Rings smaller
    // than a cell of the grid are left out, unless nothing else is there.
    if (filled >= 2) {
        In grouped = body;
        s->entity = entity;
        if ((st = read_polygon_rings(grouped, k, polygons, multi, false, true, false, true, s, area, nullptr, noted)))
            return st;
        if ((st = repeats())) return st;
        if (s->numpts > 0 && SgsNvelop(s) == SG_SUCCESS && SgsShapeVerify(s) == SG_SUCCESS) return SG_SUCCESS;
        SgsShapeMakeEmpty(s);
    }
    // Then the rings of one polygon as one part, sorted by orientation. The members of a
    // multipolygon are not: a member inside another is no hole of it, the members read as
    // their union, which cleaning gives.
    bool drop = true;
    if (filled < 2) {
        In first = body;
        s->entity = entity;
        st = read_polygon_rings(first, k, polygons, multi, false, false, false, true, s, area, nullptr, noted);
        if (st) return st;
        if ((st = repeats())) return st;
        drop = s->numpts > 0;
        if (!drop) {
            first = body;
            if ((st = read_polygon_rings(first, k, polygons, multi, false, false, false, false, s, area))) return st;
        }
        RingFacts facts;
        if (!SgsHostHooks()->frees_at_call_end && is_plain_short_ring(s, facts)) {
            if (verify_plain_ring(s, facts) == SG_SUCCESS) return SG_SUCCESS;
        } else {
            if ((st = SgsNvelop(s))) return st;
            if (sort_and_verify(s) == SG_SUCCESS) return SG_SUCCESS;
        }
        SgsShapeMakeEmpty(s);
    }
    // The polygons as the bytes group them.
    In second = body;
    s->entity = entity;
    bool flat_shell = false;
    st = read_polygon_rings(second, k, polygons, multi, false, true, false, drop, s, area, &flat_shell);
    if (st == SG_SUCCESS && s->numpts == 0) {
        // Every ring smaller than a cell: read as given, for verification to answer.
        second = body;
        st = read_polygon_rings(second, k, polygons, multi, false, true, false, false, s, area, &flat_shell);
    }
    if (st == SG_SUCCESS) st = SgsNvelop(s);
    if (st == SG_SUCCESS) st = SgsShapeVerify(s);
    // Rings that cross, overlap or touch are rebuilt by cleaning rather than refused.
    if (SgsIsCleanableStatus(st)) st = sgmodel::cleaning_cause(sgmodel::clean_area_in_place(s), st);
    // A shell that runs between two places only has too few points to bound anything.
    return st != SG_SUCCESS && flat_shell ? SG_TOO_FEW_POINTS : st;
}

}  // namespace

extern "C" {

SgStatus SgShapeFromWkbEx(const unsigned char* wkb, int32_t size, int32_t* type_code,
                          int options, SgShape* shape)
{
    if (!SgsShapeIsActive(shape)) return SG_INVALID_SHAPE_OBJECT;
    if (shape->flags & SG_FLAG_READ_ONLY) return SG_READ_ONLY_SHAPE;
    if (!wkb || !type_code || size < 0) return SG_INVALID_POINTER;
    SgsFree(shape->zvalues);
    SgsFree(shape->mvalues);
    shape->zvalues = shape->mvalues = nullptr;
    SgsShapeMakeEmpty(shape);
    In in{wkb, wkb + size};
    if (SgStatus st = header(in, *type_code)) return st;
    Kind k;
    if (!decode_type(*type_code, k)) return SG_INVALID_ENTITY_TYPE;
    if (k.base != 1) {
        In probe = in;
        int32_t first = 0;
        if (SgStatus st = read_i32(probe, first)) return st;
        if (first == 0) return SG_SUCCESS;
    }
    const bool trusted = options & SG_WKB_TRUSTED;
    switch (k.base) {
    case 1: return read_point(in, k, shape);
    case 4: return read_multipoint(in, k, shape);
    case 2:
    case 5: return read_lines(in, k, k.base == 5, trusted, shape);
    default:
        return trusted ? read_trusted_polygons(in, k, k.base == 6, shape)
                       : read_checked_polygons(in, k, k.base == 6, shape);
    }
}

SgStatus SgShapeFromWkb(const unsigned char* wkb, int32_t size, int32_t* type_code,
                        SgShape* shape)
{
    return SgShapeFromWkbEx(wkb, size, type_code, 0, shape);
}

}  // extern "C"
