/* What the intersection of two areas answers where no common area survives on the grid. A
 * sliver thinner than the grid collapses when its crossings are rounded: its two sides
 * then run along the same stretches, which the area engine cancels, so it finds nothing. The
 * boundary of a part is made of pieces of the two areas' boundaries, each inside or outside the
 * other area (found by the line-area overlay); a stretch that boundary runs along twice is a
 * collapsed sliver (or, for the intersection, a side where the areas touch) and belongs to the
 * answer, once. The intersection adds the points where the boundaries meet away from those
 * lines, each once. */
#include <math.h>

#include <algorithm>
#include <new>
#include <numeric>
#include <vector>

#include "shape/kernel/sg_line_build.h"
#include "shape/kernel/sg_line_index.h"
#include "shape/kernel/sg_verify.h"
#include "shape/model/sg_memory.h"
#include "shape/model/sg_part_count.h"
#include "shape/operations/sg_overlay_ops_work.h"

namespace sgops {

namespace collapse_detail {

bool less_xy(const SgSimpleIntPoint& a, const SgSimpleIntPoint& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); }

/* A segment with its ends in (x, y) order. */
struct Segment {
    SgSimpleIntPoint a, b;
};

/* The line a segment lies on: its primitive direction (dx > 0, or dx = 0 and dy > 0) and the
 * offset dy x - dx y of its points; segments lie on one line exactly when these are equal. */
struct Support {
    int64_t dx, dy;
    __int128 offset;
    bool operator<(const Support& o) const
    {
        if (dx != o.dx) return dx < o.dx;
        if (dy != o.dy) return dy < o.dy;
        return offset < o.offset;
    }
    bool operator==(const Support& o) const { return dx == o.dx && dy == o.dy && offset == o.offset; }
};

Support support_of(const Segment& s)
{
    int64_t dx = s.b.x - s.a.x, dy = s.b.y - s.a.y;
    const int64_t g = std::gcd(dx, dy);
    dx /= g, dy /= g;
    return {dx, dy, static_cast<__int128>(dy) * s.a.x - static_cast<__int128>(dx) * s.a.y};
}

/* Where a piece of one area's boundary lies against the other area, and which way it runs
 * along its segment ((x, y) order or against it): the four kinds of piece times two ways. */
enum Kind { kFirstOut, kFirstIn, kSecondOut, kSecondIn };
struct Piece {
    Segment s;
    int kind;
    bool forward;
};

/* The pieces of a line shape's parts, zero-length ones left out. */
void append_pieces(const SgShape* line, int kind, std::vector<Piece>& out)
{
    for (int32_t i = 0; i + 1 < line->numpts; ++i) {
        const SgSimpleIntPoint &p = line->points[i], &q = line->points[i + 1];
        if (SgIsPartSeparator(p) || SgIsPartSeparator(q) || (p.x == q.x && p.y == q.y)) continue;
        const bool forward = less_xy(p, q);
        out.push_back({forward ? Segment{p, q} : Segment{q, p}, kind, forward});
    }
}

void append_segments(const SgShape* line, std::vector<Segment>& out)
{
    std::vector<Piece> pieces;
    append_pieces(line, 0, pieces);
    for (const Piece& p : pieces) out.push_back(p.s);
}

bool is_line(const SgShape* s)
{
    const int base = s->entity & 0xff;
    return base == SG_ENTITY_LINE || base == SG_ENTITY_SIMPLE_LINE;
}

/* The pieces of an area's boundary that the other area covers (inside it or along its boundary)
 * as kind `in`, and the rest as kind `in - 1`: 0 or a status. They are cut on the grid itself,
 * also where the overlays work on a finer one: what collapses there is what is asked for. */
SgStatus boundary_pieces(SgShape* boundary, SgShape* other, int in, std::vector<Piece>& out)
{
    ShapePtr outside, unused;
    if (SgStatus st = new_shape(boundary->coordref, outside)) return st;
    if (SgStatus st = new_shape(boundary->coordref, unused)) return st;
    for (SgShape* s : {boundary, other})
        if (SgStatus st = ensure_envelope(s)) return st;
    int32_t count = 0;
    SgShape** list = nullptr;
    const SgStatus st = S_OverlayLinePolygon(boundary, other, &count, outside.get(), &list, unused.get());
    for (int32_t i = 0; st == SG_SUCCESS && i < count; ++i)
        if (is_line(list[i])) append_pieces(list[i], in, out);
    if (st == SG_SUCCESS && is_line(outside.get())) append_pieces(outside.get(), in - 1, out);
    SgShapeFreeArray(count, list);
    return st;
}

/* Pieces of each kind and way over a stretch between two consecutive piece ends on a line. */
struct Cover {
    int n[4][2] = {};
    int of(int kind) const { return n[kind][0] + n[kind][1]; }
    /* Both boundaries run along the stretch: the areas lie on opposite sides of it when they
       run opposite ways (each area lies left of its boundary). */
    bool shared() const { return of(kFirstIn) > 0 && of(kSecondIn) > 0; }
    bool opposite() const
    {
        return (n[kFirstIn][0] && n[kSecondIn][1]) || (n[kFirstIn][1] && n[kSecondIn][0]);
    }
    /* How often the boundary of the wanted part runs along the stretch: of the intersection,
       the pieces each boundary has inside the other area, a side shared with the areas on one
       side once, and one with the areas on both sides (where they touch) twice; of what only
       one area covers, its pieces outside the other, the other's pieces inside it, and a shared
       side once where the other area lies beyond it. */
    int times(Collapse part) const
    {
        switch (part) {
        case Collapse::kCommon: return shared() ? (opposite() ? 2 : 1) : of(kFirstIn) + of(kSecondIn);
        case Collapse::kFirstOnly: return of(kFirstOut) + (shared() ? (opposite() ? 1 : 0) : of(kSecondIn));
        case Collapse::kSecondOnly: return of(kSecondOut) + (shared() ? (opposite() ? 1 : 0) : of(kFirstIn));
        }
        return 0;
    }
};

/* The stretches the boundary of the wanted part runs along at least twice, each once: along
 * each line, the stretches between consecutive piece ends. Every end of a piece on that line
 * cuts them, so a collapsed sliver's stretches meet at their nodes. */
std::vector<Segment> collapsed_stretches(const std::vector<Piece>& pieces, std::initializer_list<Collapse> parts)
{
    struct End {
        Support line;
        SgSimpleIntPoint p;
        int kind;
        bool forward;
        int delta;
    };
    std::vector<End> ends;
    ends.reserve(2 * pieces.size());
    for (const Piece& piece : pieces) {
        const Support line = support_of(piece.s);
        ends.push_back({line, piece.s.a, piece.kind, piece.forward, 1});
        ends.push_back({line, piece.s.b, piece.kind, piece.forward, -1});
    }
    /* Along a line (x, y) order is the order of its points. */
    std::sort(ends.begin(), ends.end(), [](const End& u, const End& v) {
        if (!(u.line == v.line)) return u.line < v.line;
        return less_xy(u.p, v.p);
    });
    std::vector<Segment> out;
    Cover cover;
    for (size_t i = 0; i < ends.size();) {
        size_t j = i;
        for (; j < ends.size() && ends[j].line == ends[i].line && ends[j].p.x == ends[i].p.x && ends[j].p.y == ends[i].p.y; ++j)
            cover.n[ends[j].kind][ends[j].forward ? 0 : 1] += ends[j].delta;
        /* Pieces end on their line, so the cover is empty before the next line starts. */
        if (j < ends.size() && ends[j].line == ends[i].line) {
            bool twice = false;
            for (Collapse part : parts) twice = twice || cover.times(part) >= 2;
            if (twice) out.push_back({ends[i].p, ends[j].p});
        }
        i = j;
    }
    return out;
}

double length_of(const std::vector<Segment>& segments)
{
    double total = 0;
    for (const Segment& s : segments)
        total += hypot(static_cast<double>(s.b.x - s.a.x), static_cast<double>(s.b.y - s.a.y));
    return total;
}

double length_of(const SgShape* line)
{
    std::vector<Segment> segments;
    append_segments(line, segments);
    return length_of(segments);
}

/* The stretches the segments cover, each once: along each line, the maximal runs of
 * overlapping or end-to-end segments, in order. */
std::vector<Segment> cover_of(std::vector<Segment> segments)
{
    std::sort(segments.begin(), segments.end(), [](const Segment& u, const Segment& v) {
        const Support a = support_of(u), b = support_of(v);
        if (!(a == b)) return a < b;
        return less_xy(u.a, v.a);
    });
    std::vector<Segment> out;
    for (const Segment& s : segments) {
        if (!out.empty() && support_of(out.back()) == support_of(s) && !less_xy(out.back().b, s.a)) {
            if (less_xy(out.back().b, s.b)) out.back().b = s.b;
            continue;
        }
        out.push_back(s);
    }
    return out;
}

/* Whether a line shape covers exactly the stretches, each once. */
bool same_cover(const SgShape* line, const std::vector<Segment>& stretches)
{
    std::vector<Segment> own;
    append_segments(line, own);
    const std::vector<Segment> a = cover_of(own), b = cover_of(stretches);
    const auto equal = [](const Segment& u, const Segment& v) {
        return u.a.x == v.a.x && u.a.y == v.a.y && u.b.x == v.b.x && u.b.y == v.b.y;
    };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), equal) &&
           fabs(length_of(own) - length_of(a)) < 0.5;
}

/* A line shape holding each segment as a part of its own. */
SgStatus segments_as_parts(const std::vector<Segment>& segments, SgShape* result)
{
    if (segments.empty()) return SG_NO_RESULT;
    const size_t n = 3 * segments.size() - 1;
    if (n > INT32_MAX) return SG_TOO_MANY_POINTS;
    if (SgStatus st = SgsShapeAllocate(result, static_cast<int32_t>(n), 0, 0)) return st;
    int32_t k = 0;
    for (size_t i = 0; i < segments.size(); ++i) {
        if (i) result->points[k++] = {-1, 0};
        result->points[k++] = segments[i].a;
        result->points[k++] = segments[i].b;
    }
    result->numpts = k;
    result->entity = static_cast<int16_t>(SG_ENTITY_LINE | (segments.size() > 1 ? SG_ENTITY_MULTIPART : 0));
    return SgsShapeVerify(result);
}

/* The stretches as a line: joined into paths between their nodes, or, should the paths not
 * verify, one part per stretch. */
SgStatus lines_of(const std::vector<Segment>& segments, const SgCoordRef* coordref, ShapePtr& out)
{
    ShapePtr parts;
    if (SgStatus st = new_shape(coordref, parts)) return st;
    if (SgStatus st = segments_as_parts(segments, parts.get())) return st;
    if (SgStatus st = new_shape(coordref, out)) return st;
    if (SgShapeBuild(parts.get(), SG_CONNECT_CHAINS, 0, 0, out.get()) != SG_SUCCESS) {
        out = std::move(parts);
        return SG_SUCCESS;
    }
    const bool several = sgmodel::part_count(out.get()) > 1;
    out->entity = static_cast<int16_t>(SG_ENTITY_LINE | (several ? SG_ENTITY_MULTIPART : 0));
    return SgsShapeVerify(out.get());
}

/* The points of a point shape that lie on none of the lines, in their order: 0 or a status. */
SgStatus points_off_lines(SgShape* points, SgShape* lines, ShapePtr& out)
{
    if (SgStatus st = new_shape(points->coordref, out)) return st;
    ShapePtr on;
    if (SgStatus st = new_shape(points->coordref, on)) return st;
    int32_t count = 0;
    SgShape** list = nullptr;
    const SgStatus st = S_ShapeOverlay(points, lines, &count, out.get(), &list, on.get(), SG_OVERLAY_FIRST_ONLY, 0);
    SgShapeFreeArray(count, list);
    return st;
}

/* The answer once every part is known: lines first, then points; the old list is freed. */
SgStatus replace_list(ShapePtr& lines, ShapePtr& points, int32_t* count, SgShape*** list)
{
    const int slots = (lines && lines->numpts > 0 ? 1 : 0) + (points && points->numpts > 0 ? 1 : 0);
    SgShape** fresh = slots ? static_cast<SgShape**>(SgsCalloc(static_cast<size_t>(slots), sizeof(SgShape*))) : nullptr;
    if (slots && !fresh) return SG_OUT_OF_MEMORY;
    SgShapeFreeArray(*count, *list);
    int32_t k = 0;
    for (ShapePtr* s : {&lines, &points})
        if (*s && (*s)->numpts > 0) fresh[k++] = s->release();
    *count = k;
    *list = fresh;
    return SG_SUCCESS;
}

} // namespace collapse_detail

SgStatus drop_repeated_points(SgShape* points)
{
    using collapse_detail::less_xy;
    const int32_t n = points->numpts;
    if (n < 2) return SG_SUCCESS;
    const auto key_less = [points](int32_t i, int32_t j) {
        const SgSimpleIntPoint &p = points->points[i], &q = points->points[j];
        if (less_xy(p, q) || less_xy(q, p)) return less_xy(p, q);
        if (points->zvalues && points->zvalues[i] != points->zvalues[j]) return points->zvalues[i] < points->zvalues[j];
        return i < j;
    };
    const auto same = [points](int32_t i, int32_t j) {
        const SgSimpleIntPoint &p = points->points[i], &q = points->points[j];
        return p.x == q.x && p.y == q.y && (!points->zvalues || points->zvalues[i] == points->zvalues[j]);
    };
    std::vector<int32_t> order(static_cast<size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), key_less);
    std::vector<char> repeated(static_cast<size_t>(n), 0);
    for (size_t k = 1; k < order.size(); ++k)
        if (same(order[k - 1], order[k])) repeated[static_cast<size_t>(order[k])] = 1;
    int32_t kept = 0;
    for (int32_t i = 0; i < n; ++i) {
        if (repeated[static_cast<size_t>(i)]) continue;
        points->points[kept] = points->points[i];
        if (points->zvalues) points->zvalues[kept] = points->zvalues[i];
        if (points->mvalues) points->mvalues[kept] = points->mvalues[i];
        ++kept;
    }
    if (kept == n) return SG_SUCCESS;
    points->numpts = kept;
    points->entity = static_cast<int16_t>(SG_ENTITY_POINT | (kept > 1 ? SG_ENTITY_MULTIPART : 0));
    return SgsShapeVerify(points);
}

namespace collapse_detail {

/* The stretches the boundary of the wanted parts of two areas runs along twice: 0 or a status
 * of the boundaries' overlays. */
SgStatus stretches(SgShape* first, SgShape* second, SgShape* first_lines, SgShape* second_lines,
                   std::initializer_list<Collapse> parts, std::vector<Segment>& out)
{
    std::vector<Piece> pieces;
    if (SgStatus st = boundary_pieces(first_lines, second, kFirstIn, pieces)) return st;
    if (SgStatus st = boundary_pieces(second_lines, first, kSecondIn, pieces)) return st;
    out = collapsed_stretches(pieces, parts);
    return SG_SUCCESS;
}

/* The answer from the boundary of the intersection; on a failure the list is left as it was
 * and the status returned. */
SgStatus collapsed_answer(SgShape* first, SgShape* second, SgShape* first_lines, SgShape* second_lines,
                          int32_t* count, SgShape*** list)
{
    SgShape* shared = nullptr;
    SgShape* meeting = nullptr;
    for (int32_t i = 0; i < *count; ++i) {
        if (((*list)[i]->entity & 0xff) == SG_ENTITY_POINT) meeting = (*list)[i];
        else shared = (*list)[i];
    }
    std::vector<Segment> twice;
    /* Without the boundary of the intersection, the boundaries' meeting stands. */
    const SgStatus found = stretches(first, second, first_lines, second_lines, {Collapse::kCommon}, twice);
    if (found == SG_OUT_OF_MEMORY) return found;
    if (found != SG_SUCCESS) twice.clear();
    ShapePtr lines, points;
    /* The shared sides alone, as the boundaries' overlay gave them, stand as they are; but not
       where that overlay gave a stretch twice (rings of one area that rounding brought onto
       the same side) or left out stretches of the same length elsewhere. */
    const bool collapsed = !twice.empty() && (!shared || !same_cover(shared, twice));
    if (collapsed) {
        if (SgStatus st = lines_of(twice, first->coordref, lines)) return st;
    } else if (shared) {
        if (SgStatus st = copy_shape(shared, lines)) return st;
    }
    if (meeting && lines) {
        if (SgStatus st = points_off_lines(meeting, lines.get(), points)) return st;
    } else if (meeting) {
        if (SgStatus st = copy_shape(meeting, points)) return st;
    }
    if (points && points->numpts > 0)
        if (SgStatus st = drop_repeated_points(points.get())) return st;
    return replace_list(lines, points, count, list);
}

} // namespace collapse_detail

SgStatus collapsed_intersection(SgShape* first, SgShape* second, SgShape* first_lines, SgShape* second_lines,
                                int32_t* count, SgShape*** list)
{
    SgStatus st;
    try {
        st = collapse_detail::collapsed_answer(first, second, first_lines, second_lines, count, list);
    } catch (const std::bad_alloc&) {
        st = SG_OUT_OF_MEMORY;
    }
    if (st != SG_SUCCESS) {
        SgShapeFreeArray(*count, *list);
        if (*count <= 0) SgsFree(*list);
        *count = 0;
        *list = nullptr;
    }
    return st;
}

} // namespace sgops
