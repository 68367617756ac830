/* Joined rings: the vertices a ring of the staged area passes through more than once
 * (duplicates) are found by sorting its points; each ring with duplicates is cut at them into
 * pieces, the pieces are linked end to start into loops (where the run's order leaves a loop
 * open, by the directions of the pieces' sides at each vertex), and the loops are written out
 * as separate rings, the outer one first. The shape is replaced only when every piece found its
 * place in a closed ring. All blocks go through the shape library's allocator. */
#include "shape/kernel/sg_joined_rings.h"

#include <stdlib.h>

#include <algorithm>
#include <functional>
#include <new>
#include <unordered_map>
#include <vector>

#include "shape/kernel/sg_rings.h"
#include "shape/kernel/sg_staged.h"
#include "shape/model/sg_memory.h"
#include "shape/model/sg_shape.h"

namespace {

/* An occurrence of a vertex that its ring (or, with the flag, another ring) passes again. */
struct Duplicate {
    SgSimpleIntPoint* point;
    SgStagedShell* shell;
    int32_t count; /* occurrences of the vertex in the shell, set after sorting */
};

/* A stretch of a ring between two duplicates; linked by next into a loop. */
struct Piece {
    int32_t used;
    SgSimpleIntPoint* start;
    SgSimpleIntPoint* end;
    int32_t count; /* occurrences of the start vertex */
    int32_t next;  /* index in the piece list, -1 none */
    bool written;
};

/* A block from the shape library's allocator, released on scope exit unless released. */
template <typename T> struct Block {
    T* data = nullptr;
    Block() = default;
    /* count 0 leaves the block null. */
    explicit Block(size_t count) : data(count ? static_cast<T*>(SgsCalloc(count, sizeof(T))) : nullptr) {}
    ~Block() { SgsFree(data); }
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;
    T* release()
    {
        T* d = data;
        data = nullptr;
        return d;
    }
};

struct Staging {
    SgStagedShape staged = {};
    explicit Staging(SgShape* shape) { staged.shape = shape; }
    ~Staging() { SgsFree(staged.block); }
    Staging(const Staging&) = delete;
    Staging& operator=(const Staging&) = delete;
};

/* The callback's data: the list with a bitmap of the point positions already in it. */
struct DuplicateList {
    SgShape* shape;
    bool rings;         /* the shape's inclusions-are-rings flag */
    bool stop_at_first; /* only whether one exists is wanted */
    Duplicate* items = nullptr;
    size_t count = 0, capacity = 0;
    Block<uint8_t> seen;

    DuplicateList(SgShape* s, bool stop) : shape(s), rings(sgk::inclusions_are_rings(s)), stop_at_first(stop),
        seen(static_cast<size_t>(s->numpts))
    {
    }
    ~DuplicateList() { SgsFree(items); }
    DuplicateList(const DuplicateList&) = delete;
    DuplicateList& operator=(const DuplicateList&) = delete;

    int add(SgSimpleIntPoint* point, SgStagedShell* shell)
    {
        const size_t at = static_cast<size_t>(point - shape->points);
        if (seen.data[at]) return 0;
        if (count == capacity) {
            const size_t grown = capacity ? capacity * 2 : 16;
            void* p = SgsRealloc(items, grown * sizeof(Duplicate), capacity * sizeof(Duplicate));
            if (!p) return SG_OUT_OF_MEMORY;
            items = static_cast<Duplicate*>(p);
            capacity = grown;
        }
        items[count++] = Duplicate{point, shell, 0};
        seen.data[at] = 1;
        return 0;
    }
};

/* Answer of the callback that ends the sweep at the first duplicate. */
constexpr int kFound = 1;

bool same_xy(const SgSimpleIntPoint& a, const SgSimpleIntPoint& b) { return a.x == b.x && a.y == b.y; }

/* Segment pair callback of the self comparison: records the end point B1 of the first segment
 * when the second segment starts or ends there. Adjacent segments of one ring (the first and
 * last ones included) always meet and are skipped. */
int S_find_duplicates(SgShellCompareContext* context)
{
    auto* list = static_cast<DuplicateList*>(context->data);
    SgSimpleIntPoint* s1 = context->segment1;
    SgSimpleIntPoint* s2 = context->segment2;
    if (s1 == s2) return 0;
    const bool same_shell = context->shell1 == context->shell2;
    if (same_shell) {
        if (s1 + 1 == s2 || s2 + 1 == s1) return 0;
        const SgStagedShell* shell = context->shell1;
        const SgSimpleIntPoint* last = shell->last_point - 1;
        if ((s1 == shell->first_point && s2 == last) || (s2 == shell->first_point && s1 == last)) return 0;
    }
    /* Without the flag a joined run returns to its own vertex; with it, rings share one. */
    if (list->rings == same_shell) return 0;
    SgSimpleIntPoint* b1 = s1 + 1;
    if (!same_xy(*b1, s2[0]) && !same_xy(*b1, s2[1])) return 0;
    if (const int st = list->add(b1, context->shell1)) return st;
    return list->stop_at_first ? kFound : 0;
}

template <typename T> int order(T a, T b) { return a < b ? -1 : (b < a ? 1 : 0); }

/* Shell, then x, then y, then position: equal vertices of one shell become neighbours. */
int S_compare_duplicates1(const void* a, const void* b)
{
    const Duplicate& l = *static_cast<const Duplicate*>(a);
    const Duplicate& r = *static_cast<const Duplicate*>(b);
    int c = order(l.shell, r.shell);
    if (!c) c = order(l.point->x, r.point->x);
    if (!c) c = order(l.point->y, r.point->y);
    return c ? c : order(l.point, r.point);
}

/* Shell, then position: ring order. */
int S_compare_duplicates2(const void* a, const void* b)
{
    const Duplicate& l = *static_cast<const Duplicate*>(a);
    const Duplicate& r = *static_cast<const Duplicate*>(b);
    const int c = order(l.shell, r.shell);
    return c ? c : order(l.point, r.point);
}

/* Gives each duplicate the number of occurrences of its vertex in its shell; answers the
 * number of extra points the separate rings need (records minus distinct vertices). */
size_t count_occurrences(Duplicate* d, size_t n)
{
    size_t runs = 0;
    for (size_t i = 0; i < n;) {
        size_t j = i + 1;
        while (j < n && d[j].shell == d[i].shell && same_xy(*d[j].point, *d[i].point)) ++j;
        for (size_t k = i; k < j; ++k) d[k].count = static_cast<int32_t>(j - i);
        ++runs;
        i = j;
    }
    return n - runs;
}

/* The new point, z and m arrays and the write position. */
struct Output {
    const SgShape* shape;
    Block<SgSimpleIntPoint> points;
    Block<int64_t> z, m;
    int32_t count = 0;
    int32_t ring_start = 0;
    int32_t capacity;

    Output(const SgShape* s, int32_t cap)
        : shape(s), points(static_cast<size_t>(cap)), z(s->zvalues ? static_cast<size_t>(cap) : 0),
          m(s->mvalues ? static_cast<size_t>(cap) : 0), capacity(cap)
    {
    }
    bool ok() const { return points.data && (!shape->zvalues || z.data) && (!shape->mvalues || m.data); }

    bool put(SgSimpleIntPoint p, int64_t zv, int64_t mv)
    {
        if (count >= capacity) return false;
        points.data[count] = p;
        if (z.data) z.data[count] = zv;
        if (m.data) m.data[count] = mv;
        ++count;
        return true;
    }
    /* The ring written next starts at the write position. */
    void begin_ring() { ring_start = count; }
    /* Points first .. last of the shape (inclusive, last >= first). A point repeating the x
     * and y of the one written before it in the same ring is the same vertex and is not
     * written again (the ring form closes a ring at the next recurrence of its first point,
     * so a repeat there would end the ring); of the two, the higher keeps its z and m. */
    bool copy(const SgSimpleIntPoint* first, const SgSimpleIntPoint* last)
    {
        for (const SgSimpleIntPoint* p = first; p <= last; ++p) {
            const ptrdiff_t i = p - shape->points;
            const int64_t zv = shape->zvalues ? shape->zvalues[i] : 0;
            const int64_t mv = shape->mvalues ? shape->mvalues[i] : -1;
            if (count > ring_start && same_xy(points.data[count - 1], *p)) {
                if (z.data && zv > z.data[count - 1]) {
                    z.data[count - 1] = zv;
                    if (m.data) m.data[count - 1] = mv;
                }
                continue;
            }
            if (!put(*p, zv, mv)) return false;
        }
        return true;
    }
    /* The ring's last point takes the height and measure of its first, at index first. */
    void close_on(int32_t first)
    {
        if (z.data) z.data[count - 1] = z.data[first];
        if (m.data) m.data[count - 1] = m.data[first];
    }
    bool separator() { return put(SgSimpleIntPoint{-1, 0}, 0, -1); }
};

/* The pieces of one shell with duplicates, in the piece list from index base. */
class ShellPieces {
public:
    ShellPieces(Piece* pieces, const SgStagedShell* shell) : p_(pieces), shell_(shell) {}

    /* Cuts the shell at its duplicates d[0 .. n-1] (ring order) and links the pieces. */
    void cut(const Duplicate* d, size_t n)
    {
        if (d[0].point != shell_->first_point) add(shell_->first_point, d[0].point, 1);
        for (size_t i = 0; i + 1 < n; ++i) {
            const int32_t j = add(d[i].point, d[i + 1].point, d[i].count);
            if (!closed(j)) link(j, d[i].count, false);
        }
        if (d[n - 1].point != shell_->last_point) {
            const int32_t j = add(d[n - 1].point, shell_->last_point, d[n - 1].count);
            if (!closed(j)) link(j, 0, true);
        }
        open_ends_.clear();
    }

    /* The piece whose loop is the outer ring, or -1. */
    int32_t outer() const
    {
        int32_t candidate = closed(0) ? -1 : 0;
        for (int32_t j = 1; j < n_; ++j)
            if (same_xy(*p_[j].start, *shell_->first_point)) candidate = j;
        if (candidate < 0 || !(shell_->area > 0)) return candidate;
        /* A loop smaller than the shell is a hole that happens to start there; the loop that
         * spans the shell's envelope is the outer ring. */
        if (same_envelope(loop_envelope(candidate))) return candidate;
        for (int32_t j = 0; j < n_; ++j) {
            if (p_[j].used) continue;
            if (same_envelope(loop_envelope(j))) return j;
        }
        return candidate;
    }

    /* Writes the outer loop, then every loop starting at a piece that still has a next.
     * False when a loop does not close, a piece would be written twice or a piece is left. */
    bool write(int32_t outer, Output& out)
    {
        if (!write_loop(outer, out)) return false;
        for (int32_t j = 0; j < n_; ++j)
            if (p_[j].next >= 0 && !p_[j].written && !write_loop(j, out)) return false;
        for (int32_t j = 0; j < n_; ++j)
            if (!p_[j].written) return false;
        return true;
    }

    int32_t size() const { return n_; }

    /* The pairing of the run's order (write) can fail where several rings meet at a vertex the
     * run passes three times or more: a piece that returns to the vertex is then followed by
     * one that leaves it into another ring. Here the pieces are paired at each vertex by the
     * directions of their sides instead: the area lies on the left of every ring (outer rings
     * counterclockwise, holes clockwise), so the ring that arrives along one side leaves along
     * the next side counterclockwise around the vertex, across the outside, and the rings it
     * makes touch there without crossing. The loops are written outer ring first (for a run
     * of positive area, the loop of largest area). False, with nothing written that counts,
     * when a vertex has more arrivals than departures, a loop passes a vertex twice or two
     * loops share two vertices (the area's inside would be cut apart there). */
    bool write_by_angle(Output& out)
    {
        if (!link_by_angle()) return false;
        std::vector<int32_t> loop(static_cast<size_t>(n_), -1);
        std::vector<int32_t> starts; /* first piece of each loop */
        for (int32_t j = 0; j < n_; ++j) {
            if (loop[static_cast<size_t>(j)] >= 0) continue;
            const int32_t id = static_cast<int32_t>(starts.size());
            starts.push_back(j);
            int32_t k = j;
            for (int32_t steps = 0;; ++steps) {
                if (k < 0 || steps > n_) return false;
                if (loop[static_cast<size_t>(k)] >= 0) break;
                loop[static_cast<size_t>(k)] = id;
                k = p_[k].next;
            }
            if (k != j) return false;
        }
        if (!loops_touch_once(loop)) return false;
        int32_t outer = 0;
        if (shell_->area > 0) {
            double largest = 0;
            for (size_t id = 0; id < starts.size(); ++id) {
                const double a = loop_area(starts[id]);
                if (id == 0 || a > largest) largest = a, outer = static_cast<int32_t>(id);
            }
        }
        if (!write_cycle(starts[static_cast<size_t>(outer)], out)) return false;
        for (size_t id = 0; id < starts.size(); ++id)
            if (static_cast<int32_t>(id) != outer && !write_cycle(starts[id], out)) return false;
        return true;
    }

private:
    /* A side at a vertex: the direction from the vertex to the neighbouring point of a piece
     * that arrives there (in) or leaves it. */
    struct Side {
        int64_t dx, dy;
        int32_t piece;
        bool in;
    };
    static int half_of(const Side& s) { return s.dy < 0 || (s.dy == 0 && s.dx < 0) ? 1 : 0; }
    /* Counterclockwise from the direction of +x, exactly. */
    static bool before(const Side& a, const Side& b)
    {
        const int ha = half_of(a), hb = half_of(b);
        if (ha != hb) return ha < hb;
        const __int128 cross = static_cast<__int128>(a.dx) * b.dy - static_cast<__int128>(a.dy) * b.dx;
        if (cross != 0) return cross > 0;
        return a.in && !b.in;
    }

    bool link_by_angle()
    {
        std::unordered_map<SgSimpleIntPoint, std::vector<Side>, PointHash, PointEqual> at;
        for (int32_t j = 0; j < n_; ++j) {
            Piece& piece = p_[j];
            piece.used = 0;
            piece.written = false;
            piece.next = closed(j) ? j : -1;
            if (closed(j)) continue;
            const SgSimpleIntPoint *s = piece.start, *e = piece.end;
            const SgSimpleIntPoint* q = s + 1;
            while (q < e && same_xy(*q, *s)) ++q;
            const SgSimpleIntPoint* r = e - 1;
            while (r > s && same_xy(*r, *e)) --r;
            if (same_xy(*q, *s) || same_xy(*r, *e)) return false;
            at[*s].push_back(Side{q->x - s->x, q->y - s->y, j, false});
            at[*e].push_back(Side{r->x - e->x, r->y - e->y, j, true});
        }
        for (auto& [vertex, sides] : at) {
            std::sort(sides.begin(), sides.end(), before);
            const size_t n = sides.size();
            std::vector<uint8_t> taken(n, 0);
            size_t ins = 0;
            for (size_t k = 0; k < n; ++k) {
                if (!sides[k].in) continue;
                ++ins;
                size_t m = (k + 1) % n;
                for (size_t steps = 0; steps < n && (sides[m].in || taken[m]); ++steps) m = (m + 1) % n;
                if (sides[m].in || taken[m]) return false;
                taken[m] = 1;
                p_[sides[k].piece].next = sides[m].piece;
            }
            if (2 * ins != n) return false;
        }
        return true;
    }

    /* No loop passes a vertex twice and no two loops meet at two vertices. */
    bool loops_touch_once(const std::vector<int32_t>& loop) const
    {
        std::unordered_map<SgSimpleIntPoint, std::vector<int32_t>, PointHash, PointEqual> through;
        for (int32_t j = 0; j < n_; ++j) through[*p_[j].start].push_back(loop[static_cast<size_t>(j)]);
        std::vector<std::pair<std::pair<int32_t, int32_t>, SgSimpleIntPoint>> meetings;
        for (auto& [vertex, loops] : through) {
            std::sort(loops.begin(), loops.end());
            if (std::adjacent_find(loops.begin(), loops.end()) != loops.end()) return false;
            for (size_t a = 0; a < loops.size(); ++a)
                for (size_t b = a + 1; b < loops.size(); ++b) meetings.push_back({{loops[a], loops[b]}, vertex});
        }
        std::sort(meetings.begin(), meetings.end(), [](const auto& l, const auto& r) { return l.first < r.first; });
        for (size_t k = 1; k < meetings.size(); ++k)
            if (meetings[k].first == meetings[k - 1].first) return false;
        return true;
    }

    /* Signed area of the loop from piece s (twice the area, from the shell's first point). */
    double loop_area(int32_t s) const
    {
        const SgSimpleIntPoint& o = *shell_->first_point;
        double sum = 0;
        int32_t j = s;
        do {
            for (const SgSimpleIntPoint* q = p_[j].start; q < p_[j].end; ++q)
                sum += static_cast<double>(q->x - o.x) * static_cast<double>(q[1].y - o.y) -
                       static_cast<double>(q[1].x - o.x) * static_cast<double>(q->y - o.y);
            j = p_[j].next;
        } while (j != s);
        return sum;
    }

    /* Each piece of the loop from s up to but not including its end point, then the loop's
     * first point again, with its own height and measure. */
    bool write_cycle(int32_t s, Output& out)
    {
        out.begin_ring();
        const int32_t first = out.count;
        int32_t j = s;
        do {
            Piece& piece = p_[j];
            if (piece.written || !out.copy(piece.start, piece.end - 1)) return false;
            piece.written = true;
            j = piece.next;
        } while (j != s);
        if (!out.copy(p_[s].start, p_[s].start)) return false;
        out.close_on(first);
        return true;
    }

    /* A piece whose ends meet is a loop by itself; any other waits, by its end point, for
     * a later piece to follow it. */
    int32_t add(SgSimpleIntPoint* start, SgSimpleIntPoint* end, int32_t count)
    {
        p_[n_] = Piece{0, start, end, count, -1, false};
        if (same_xy(*start, *end)) p_[n_].next = n_;
        else open_ends_[*end].push_back(n_);
        return n_++;
    }
    bool closed(int32_t j) const { return same_xy(*p_[j].start, *p_[j].end); }

    /* The earliest earlier piece without next that ends where piece j starts (at least gap
     * positions before it; for the last piece any but the one right before) takes j as next.
     * The waiting pieces of each end point are kept in piece order, so when the earliest one
     * is too close, every other one is too. */
    void link(int32_t j, int32_t gap, bool last)
    {
        const auto found = open_ends_.find(*p_[j].start);
        if (found == open_ends_.end()) return;
        for (const int32_t c : found->second) {
            if (c >= j) break;
            if (p_[c].next >= 0) continue;
            if (last ? c == j - 1 : j - c < gap) {
                if (last) continue;
                return;
            }
            p_[c].next = j;
            return;
        }
    }

    /* Whether the loop's points first .. last - 1 (last closes it) hold one x, y twice: the
     * run's order has then joined rings that meet at a vertex into one loop (an outer ring and
     * a hole, or two holes, where the run passes the vertex three times or more), which is not
     * a ring of its own. */
    static bool passes_a_vertex_twice(const SgSimpleIntPoint* first, const SgSimpleIntPoint* last)
    {
        std::vector<SgSimpleIntPoint> points(first, last);
        std::sort(points.begin(), points.end(), [](const SgSimpleIntPoint& a, const SgSimpleIntPoint& b) {
            return a.x != b.x ? a.x < b.x : a.y < b.y;
        });
        return std::adjacent_find(points.begin(), points.end(), same_xy) != points.end();
    }

    /* Envelope of the points of the loop from piece s; its pieces are marked used. */
    SgIntEnvelope loop_envelope(int32_t s) const
    {
        SgIntEnvelope e = {INT64_MAX, INT64_MAX, INT64_MIN, INT64_MIN};
        int32_t j = s;
        for (int32_t steps = 0; steps < n_; ++steps) {
            p_[j].used = 1;
            for (const SgSimpleIntPoint* q = p_[j].start; q <= p_[j].end; ++q) {
                if (q->x < e.minx) e.minx = q->x;
                if (q->y < e.miny) e.miny = q->y;
                if (q->x > e.maxx) e.maxx = q->x;
                if (q->y > e.maxy) e.maxy = q->y;
            }
            j = p_[j].next;
            if (j < 0 || j == s) break;
        }
        return e;
    }
    bool same_envelope(const SgIntEnvelope& e) const
    {
        const SgIntEnvelope& s = shell_->envelope;
        return e.minx == s.minx && e.miny == s.miny && e.maxx == s.maxx && e.maxy == s.maxy;
    }

    /* Each piece up to but not including its end point; the loop's last piece (next none or
     * at or before it) with its end point. */
    bool write_loop(int32_t s, Output& out)
    {
        out.begin_ring();
        const int32_t first = out.count;
        for (int32_t j = s;;) {
            Piece& piece = p_[j];
            if (piece.written) return false;
            const bool last = piece.next < 0 || piece.next <= j;
            if (!out.copy(piece.start, last ? piece.end : piece.end - 1)) return false;
            piece.written = true;
            const int32_t next = piece.next;
            piece.next = -1;
            if (last) break;
            j = next;
        }
        if (!same_xy(out.points.data[first], out.points.data[out.count - 1])) return false;
        if (passes_a_vertex_twice(out.points.data + first, out.points.data + out.count - 1)) return false;
        /* The loop closes on its own first point, height and measure too: in a joined run the
         * point where a hole leaves the outer ring holds one height, and the hole and the outer
         * ring may each have their own there. */
        out.close_on(first);
        return true;
    }

    struct PointHash {
        size_t operator()(const SgSimpleIntPoint& p) const
        {
            return std::hash<int64_t>()(p.x) * 31 + std::hash<int64_t>()(p.y);
        }
    };
    struct PointEqual {
        bool operator()(const SgSimpleIntPoint& a, const SgSimpleIntPoint& b) const { return same_xy(a, b); }
    };

    Piece* p_;
    const SgStagedShell* shell_;
    int32_t n_ = 0;
    /* Pieces that are not loops by themselves, by end point, in piece order. */
    std::unordered_map<SgSimpleIntPoint, std::vector<int32_t>, PointHash, PointEqual> open_ends_;
};

/* Writes the staged shells into out: shells without duplicates whole, the others as their
 * loops; a separator before every shell of positive area but the first. */
SgStatus write_rings(const SgStagedShape& staged, const Duplicate* d, size_t n, Piece* pieces, Output& out)
{
    size_t i = 0;
    for (const SgStagedShell* shell = staged.shells_first; shell < staged.shells_end; ++shell) {
        if (out.count > 0 && shell->area > 0 && !out.separator()) return SG_POLYGON_NOT_CLOSED;
        size_t j = i;
        while (j < n && d[j].shell == shell) ++j;
        if (j == i) {
            out.begin_ring();
            const int32_t first = out.count;
            const int32_t kept = first + static_cast<int32_t>(shell->last_point - shell->first_point) + 1;
            if (!out.copy(shell->first_point, shell->last_point)) return SG_POLYGON_NOT_CLOSED;
            // A shell copied whole keeps its points as they were, unless repeats were merged.
            if (out.count != kept) out.close_on(first);
            continue;
        }
        ShellPieces cut(pieces, shell);
        cut.cut(d + i, j - i);
        const int32_t written = out.count;
        const int32_t outer = cut.outer();
        if (outer < 0 || !cut.write(outer, out)) {
            out.count = written;
            if (!cut.write_by_angle(out)) return SG_POLYGON_NOT_CLOSED;
        }
        pieces += cut.size();
        i = j;
    }
    return SG_SUCCESS;
}

/* The duplicates of a staged area (list->count may be 0); 0, -2018. */
SgStatus collect(Staging& s, DuplicateList& list)
{
    if (!list.seen.data && s.staged.shape->numpts > 0) return SG_OUT_OF_MEMORY;
    const int r = SgsCompareShapes(&s.staged, &s.staged, S_find_duplicates, 0, &list);
    return r == kFound ? SG_SUCCESS : r;
}

/* The duplicates of a staged area without the flag, by sorting each shell's points rather than
 * comparing its segments with one another (which costs far more on rings whose sides' boxes
 * overlap, as spiky ones do): every point but the shell's first whose x, y another point of the
 * shell holds, unless only the shell's first and closing points hold it. */
SgStatus sorted_duplicates(Staging& s, DuplicateList& list)
{
    std::vector<SgSimpleIntPoint*> order;
    for (SgStagedShell* shell = s.staged.shells_first; shell < s.staged.shells_end; ++shell) {
        order.assign(static_cast<size_t>(shell->last_point - shell->first_point + 1), nullptr);
        for (size_t k = 0; k < order.size(); ++k) order[k] = shell->first_point + k;
        std::sort(order.begin(), order.end(), [](const SgSimpleIntPoint* a, const SgSimpleIntPoint* b) {
            if (a->x != b->x) return a->x < b->x;
            if (a->y != b->y) return a->y < b->y;
            return a < b;
        });
        // A point repeating the one before it is the same pass through its vertex, not another:
        // a vertex is a duplicate when the ring passes it more than once, a run of repeated
        // points counting once and the closing point's run counting with the first point's.
        // Each pass is marked by its run's first point; the closing run by the closing point.
        const SgSimpleIntPoint* first = shell->first_point;
        const SgSimpleIntPoint* last = shell->last_point;
        auto repeats_previous = [&](const SgSimpleIntPoint* p) { return p > first && same_xy(p[-1], *p); };
        const SgSimpleIntPoint* closing_run = last;
        while (closing_run > first && same_xy(closing_run[-1], *last)) --closing_run;
        for (size_t k = 0; k < order.size();) {
            size_t m = k + 1;
            while (m < order.size() && same_xy(*order[m], *order[k])) ++m;
            size_t passes = 0;
            for (size_t j = k; j < m; ++j) passes += repeats_previous(order[j]) ? 0 : 1;
            if (closing_run > first && same_xy(*order[k], *first) && same_xy(*first, *last)) --passes;
            if (passes > 1) {
                for (size_t j = k; j < m; ++j) {
                    const SgSimpleIntPoint* p = order[j];
                    if (p == first || (p == closing_run && p != last)) continue;
                    if (repeats_previous(p) && p != last) continue;
                    if (const int st = list.add(order[j], shell)) return st;
                    if (list.stop_at_first) return SG_SUCCESS;
                }
            }
            k = m;
        }
    }
    return SG_SUCCESS;
}

/* The duplicates by the flag's meaning: rings sharing a vertex (flag, a self comparison of the
 * staged area), or a ring passing one again (no flag, sorted). 0, -2018. */
SgStatus collect_duplicates(Staging& s, DuplicateList& list)
{
    if (list.rings) return collect(s, list);
    if (!list.seen.data && s.staged.shape->numpts > 0) return SG_OUT_OF_MEMORY;
    try {
        return sorted_duplicates(s, list);
    } catch (const std::bad_alloc&) {
        return SG_OUT_OF_MEMORY;
    }
}

void take_arrays(SgShape* shape, Output& out)
{
    SgsFree(shape->points);
    SgsFree(shape->zvalues);
    SgsFree(shape->mvalues);
    shape->points = out.points.release();
    shape->zvalues = out.z.release();
    shape->mvalues = out.m.release();
    shape->numpts = out.count;
    shape->capacity = out.count;
    SgsShapeSortStoreFree(shape); /* its entries point into the old array */
    shape->flags = static_cast<int16_t>(shape->flags | SG_FLAG_INCLUSIONS_ARE_RINGS);
}

bool is_area(const SgShape* shape) { return (shape->entity & 0xff) == SG_ENTITY_AREA; }

} // namespace

namespace sgk {

SgStatus has_joined_rings(SgShape* shape, bool* joined)
{
    *joined = false;
    if (!SgsShapeIsActive(shape) || !is_area(shape)) return SG_SUCCESS;
    Staging s(shape);
    const SgStatus st = SgsStageShape(&s.staged, nullptr);
    if (st == SG_OUT_OF_MEMORY) return st;
    if (st != SG_SUCCESS) {
        *joined = st == SG_SHAPE_INTEGRITY_ERROR || (st == SG_INVALID_SHAPE && inclusions_are_rings(shape));
        return SG_SUCCESS;
    }
    DuplicateList list(shape, true);
    const SgStatus found = collect_duplicates(s, list);
    if (found == SG_OUT_OF_MEMORY) return found;
    *joined = found == SG_SUCCESS && list.count > 0;
    return SG_SUCCESS;
}

} // namespace sgk

extern "C" {

SgStatus SgShapeSetInclusionsAreRings(SgShape* shape, int rings)
{
    if (!SgsShapeIsActive(shape)) return SG_INVALID_SHAPE_OBJECT;
    if (!is_area(shape)) return SG_INVALID_ENTITY_TYPE;
    if (rings) shape->flags = static_cast<int16_t>(shape->flags | SG_FLAG_INCLUSIONS_ARE_RINGS);
    else shape->flags = static_cast<int16_t>(shape->flags & ~SG_FLAG_INCLUSIONS_ARE_RINGS);
    return SG_SUCCESS;
}

int SgShapeInclusionsAreRings(const SgShape* shape)
{
    return SgsShapeIsActive(shape) && sgk::inclusions_are_rings(shape) ? 1 : 0;
}

int SgShapeHasJoinedRings(SgShape* shape)
{
    bool joined = false;
    return sgk::has_joined_rings(shape, &joined) == SG_SUCCESS && joined ? 1 : 0;
}

SgStatus SgShapeInclusionsToRings(SgShape* shape)
{
    if (!SgsShapeIsActive(shape)) return SG_INVALID_SHAPE_OBJECT;
    if (SgShapeIsReadOnly(shape)) return SG_READ_ONLY_SHAPE;
    if (!is_area(shape)) return SG_INVALID_ENTITY_TYPE;
    if (sgk::inclusions_are_rings(shape)) return SG_SUCCESS;
    Staging s(shape);
    if (SgStatus st = SgsStageShape(&s.staged, nullptr)) return st;
    DuplicateList list(shape, false);
    if (SgStatus st = collect_duplicates(s, list)) return st;
    if (list.count == 0) return SG_SUCCESS;

    qsort(list.items, list.count, sizeof(Duplicate), S_compare_duplicates1);
    const size_t extra = count_occurrences(list.items, list.count);
    qsort(list.items, list.count, sizeof(Duplicate), S_compare_duplicates2);
    /* Each shell gives at most one piece per duplicate plus one, and each loop one more point
     * than its pieces hold: these bounds hold whatever the run looks like. */
    const size_t shells = static_cast<size_t>(s.staged.shell_count);
    const size_t piece_room = list.count + 2 * shells;
    const size_t point_room = static_cast<size_t>(shape->numpts) + extra + piece_room + shells;
    if (point_room > INT32_MAX) return SG_OUT_OF_MEMORY;
    Block<Piece> pieces(piece_room);
    Output out(shape, static_cast<int32_t>(point_room));
    if (!pieces.data || !out.ok()) return SG_OUT_OF_MEMORY;
    try {
        if (SgStatus st = write_rings(s.staged, list.items, list.count, pieces.data, out)) return st;
    } catch (const std::bad_alloc&) {
        return SG_OUT_OF_MEMORY;
    }
    take_arrays(shape, out);
    return SG_SUCCESS;
}

} // extern "C"
