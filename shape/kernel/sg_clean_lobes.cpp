/* Area cleaning that keeps every lobe. The coverage rule of the edge graph drops one lobe of a
 * ring that crosses itself (a figure eight: one lobe runs clockwise), fills a hole that a ring
 * runs round from its own edge, and refuses a ring whose lobes cancel to no area (a bow tie).
 * Here the rings of each part are cut at every crossing and touch by a union of their lines
 * with themselves and split into simple loops where they come back to a point they passed. A
 * ring's loops keep their turning relative to its largest loop; what a ring encloses is what
 * its loops of the largest one's turning cover and those of the other turning do not, and the
 * reverse: both lobes of a figure eight, spikes gone. A hole encloses its lobes the same way,
 * so a bow-tie hole takes out both triangles, and a loop a hole runs the other way is land in
 * the hole. The part is what its shell encloses and its holes together do not, and the
 * reverse (a hole across its shell is taken out where they share and kept beyond). The parts
 * are united. A loop repeated exactly within a ring counts once. The overlays this takes are
 * the area engines themselves; their rings that touch themselves are rebuilt here too. */
#include <stdint.h>

#include <algorithm>
#include <map>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "shape/kernel/sg_box_tree.h"
#include "shape/kernel/sg_clean.h"
#include "shape/kernel/sg_clean_retraces.h"
#include "shape/kernel/sg_clean_seams.h"
#include "shape/kernel/sg_clean_work.h"
#include "shape/kernel/sg_measures.h"
#include "shape/kernel/sg_ring_loops.h"
#include "shape/kernel/sg_staged.h"
#include "shape/kernel/sg_verify.h"
#include "shape/model/sg_shape.h"

namespace sgclean {

namespace {

struct ShapeFree {
    void operator()(SgShape* s) const { SgShapeFree(s); }
};
using ShapePtr = std::unique_ptr<SgShape, ShapeFree>;
using Loop = std::vector<SgSimpleIntPoint>;

bool same(const SgSimpleIntPoint& a, const SgSimpleIntPoint& b) { return a.x == b.x && a.y == b.y; }

/* A working shape of the lobes. The engines read only its coordinates, and the cleaned area
 * is written into the caller's shape, which keeps its own coordinate reference: a copy of the
 * reference in every working shape (a projected system's copy is dozens of allocations) cost
 * most of the time and memory where a ring splits into 1e5 loops. */
SgStatus new_shape(ShapePtr& out)
{
    SgShape* raw = nullptr;
    if (SgStatus st = SgShapeCreate(nullptr, &raw)) return st;
    out.reset(raw);
    return SG_SUCCESS;
}

/* The rings of one part of the area (entries first .. end) as the parts of a line, one part a
 * ring; from[k]: the ring that closes on its own that ring k reads on from (k itself for such
 * a ring). A ring ends at the next point of its part that repeats its first point. A stretch that
 * does not close on itself started where the ring before it ended: normalisation drops a
 * ring's first point as a repeat of the last point before it, so a hole that starts at its
 * shell's first vertex reads on from the shell, as does a ring that passes its own first
 * point. Such a ring runs from that point to its first return there after which the reading
 * goes on (the part ends, or the next point starts a ring that closes), else to its last
 * return; as one ring, its loops count as a ring's do, which is how GEOS reads both forms.
 * past_own_return: the ring reading on may also run past the return of its second point (see
 * the look-ahead below). SG_POLYGON_NOT_CLOSED for a ring that does not close. */
SgStatus rings_as_line(const SgShape* in, int32_t first, int32_t end, SgShape* line, std::vector<size_t>& from,
                       bool past_own_return)
{
    const SgSimpleIntPoint* p = in->points;
    /* The next place of each point in the part (end for none), found in one pass back. */
    std::vector<int32_t> next(static_cast<size_t>(end - first), end);
    {
        std::map<std::pair<int64_t, int64_t>, int32_t> seen;
        for (int32_t i = end - 1; i >= first; --i) {
            const auto [at, fresh] = seen.emplace(std::make_pair(p[i].x, p[i].y), i);
            if (!fresh) next[static_cast<size_t>(i - first)] = std::exchange(at->second, i);
        }
    }
    const auto repeats_after = [&next, first](int32_t i) { return next[static_cast<size_t>(i - first)]; };
    /* Whether the points from r on split into rings each closing at the next repeat of its
     * first point, none reading on. */
    const auto rest_closes = [&repeats_after, end](int32_t r) {
        while (r < end) {
            const int32_t close = repeats_after(r);
            if (close >= end) return false;
            r = close + 1;
        }
        return true;
    };
    /* Looks ahead allowed per part, each a walk over the rest of the part, so that a vertex
     * repeated many times cannot make the reading quadratic. */
    int looks = 64;
    std::vector<SgSimpleIntPoint> pts;
    from.clear();
    for (int32_t r = first; r < end;) {
        if (!pts.empty()) pts.push_back({-1, 0});
        const int32_t close = repeats_after(r);
        /* A ring whose first point repeats the closing point of the ring before it lost that
         * point to normalisation, and reads on from there: where the point before r comes
         * again before r's own repeat, the stretch from r may be such a ring (a hole chained
         * at the shell's closing vertex, the next hole starting on one of its vertices), or a
         * ring running through that point. It is read as the ring reading on when then the
         * rest closes ring by ring and otherwise it would not, as the ring separation of the
         * verification reads it. past_own_return: the point before r may come again only after
         * r's own repeat, the stretch from r then a loop inside the ring reading on (a hole
         * chained at the shell's closing vertex, the next hole chained at its second vertex):
         * read as r's own ring, it leaves the rest of that hole a stretch that never closes. */
        const int32_t bound = past_own_return ? end : close;
        if (close < end && r > first && repeats_after(r - 1) < bound && looks > 0 && !rest_closes(close + 1)) {
            --looks;
            int32_t back = -1;
            for (int32_t k = repeats_after(r - 1); k < bound && looks > 0; k = repeats_after(k), --looks)
                if (rest_closes(k + 1)) {
                    back = k;
                    break;
                }
            if (back >= 0) {
                from.push_back(from.back());
                pts.insert(pts.end(), p + r - 1, p + back + 1);
                r = back + 1;
                continue;
            }
        }
        if (close < end) {
            from.push_back(from.size());
            pts.insert(pts.end(), p + r, p + close + 1);
            r = close + 1;
            continue;
        }
        if (r == first) return SG_POLYGON_NOT_CLOSED;
        const int32_t start = r - 1;
        int32_t back = -1;
        for (int32_t k = repeats_after(start); k < end; k = repeats_after(k)) {
            back = k;
            if (k + 1 == end || repeats_after(k + 1) < end) break;
        }
        if (back < 0) return SG_POLYGON_NOT_CLOSED;
        from.push_back(from.back());
        pts.insert(pts.end(), p + start, p + back + 1);
        r = back + 1;
    }
    if (from.empty()) return SG_NO_RESULT;
    if (pts.size() > INT32_MAX) return SG_TOO_MANY_POINTS;
    if (SgStatus st = SgsShapeAllocate(line, static_cast<int32_t>(pts.size()), 0, 0)) return st;
    std::copy(pts.begin(), pts.end(), line->points);
    line->numpts = static_cast<int32_t>(pts.size());
    line->entity = SG_ENTITY_LINE | SG_ENTITY_MULTIPART;
    return SG_SUCCESS;
}

/* Twice the signed area of the triangle o, a, b, exactly. */
__int128 cross(const SgSimpleIntPoint& o, const SgSimpleIntPoint& a, const SgSimpleIntPoint& b)
{
    return static_cast<__int128>(a.x - o.x) * (b.y - o.y) - static_cast<__int128>(a.y - o.y) * (b.x - o.x);
}

/* Whether the way a -> b -> c turns straight back at b. */
bool turns_back(const SgSimpleIntPoint& a, const SgSimpleIntPoint& b, const SgSimpleIntPoint& c)
{
    const __int128 dot = static_cast<__int128>(b.x - a.x) * (c.x - b.x) + static_cast<__int128>(b.y - a.y) * (c.y - b.y);
    return cross(a, b, c) == 0 && dot < 0;
}

/* The closed loop without its spikes: where crossings fall on the grid, a loop may run out
 * along a line and straight back over part of it, which covers nothing and which the area
 * engines refuse. */
void drop_spikes(Loop& loop)
{
    loop.pop_back();
    for (bool changed = true; changed && loop.size() >= 3;) {
        changed = false;
        Loop kept;
        for (size_t i = 0; i < loop.size(); ++i) {
            const SgSimpleIntPoint& prev = kept.empty() ? loop[(i + loop.size() - 1) % loop.size()] : kept.back();
            const SgSimpleIntPoint& next = loop[(i + 1) % loop.size()];
            if (turns_back(prev, loop[i], next) || same(prev, loop[i])) {
                changed = true;
                continue;
            }
            kept.push_back(loop[i]);
        }
        loop = std::move(kept);
    }
    if (!loop.empty()) loop.push_back(loop.front());
}

/* Splits closed walks into loops: each time a walk comes back to a point it passed, the
 * stretch since then is a loop, tagged with the number of its walk. Loops of no area (spikes)
 * are dropped; unless keep_spikes, so are the spikes within a loop. */
class LoopSplitter {
public:
    explicit LoopSplitter(std::vector<Loop>& loops, std::vector<int>* walks = nullptr, bool keep_spikes = false)
        : loops_(loops), walks_(walks), keep_spikes_(keep_spikes)
    {
    }

    /* Feeds one part of the cut line; false when the walk so far cannot be closed. A part
     * that continues the closed walk where it started goes on with it, unless own_walk: the
     * part is a walk of its own (the next ring of the part). */
    bool part(const SgSimpleIntPoint* p, int32_t n, bool own_walk = false)
    {
        if (n <= 0) return true;
        if (stack_.size() > 1 && (own_walk || !same(stack_.back(), p[0]))) return false;
        if (own_walk || stack_.empty() || !same(stack_.back(), p[0])) start_walk();
        for (int32_t i = 0; i < n; ++i) add(p[i]);
        return true;
    }
    bool closed() const { return stack_.size() <= 1; }
    /* Closes the walk on the point it started from. */
    void close()
    {
        if (!stack_.empty()) add(stack_.front());
    }

private:
    using Key = std::pair<int64_t, int64_t>;

    void start_walk()
    {
        stack_.clear();
        at_.clear();
        ++walk_;
    }

    void add(const SgSimpleIntPoint& p)
    {
        if (!stack_.empty() && same(stack_.back(), p)) return;
        const auto found = at_.find(Key{p.x, p.y});
        if (found == at_.end()) {
            at_.emplace(Key{p.x, p.y}, stack_.size());
            stack_.push_back(p);
            return;
        }
        const size_t j = found->second;
        Loop loop(stack_.begin() + static_cast<long>(j), stack_.end());
        loop.push_back(p);
        for (size_t k = j + 1; k < stack_.size(); ++k) at_.erase(Key{stack_[k].x, stack_[k].y});
        stack_.resize(j + 1);
        if (!keep_spikes_) drop_spikes(loop);
        if (loop.size() < 4 || SgsShellArea(loop.data(), &loop.back()) == 0.0) return;
        loops_.push_back(std::move(loop));
        if (walks_) walks_->push_back(walk_);
    }

    std::vector<Loop>& loops_;
    std::vector<int>* walks_;
    bool keep_spikes_;
    std::vector<SgSimpleIntPoint> stack_;
    std::map<Key, size_t> at_;
    int walk_ = -1;
};

/* A loop as found, with its turning: counter-clockwise (1) or clockwise (-1). */
struct SignedLoop {
    Loop points; /* counter-clockwise, from its smallest point; equal loops compare equal */
    int sign;
};

SignedLoop normalised(Loop loop)
{
    const int sign = SgsShellArea(loop.data(), &loop.back()) < 0 ? -1 : 1;
    if (sign < 0) std::reverse(loop.begin(), loop.end());
    loop.pop_back();
    const auto less = [](const SgSimpleIntPoint& a, const SgSimpleIntPoint& b) {
        return a.x < b.x || (a.x == b.x && a.y < b.y);
    };
    std::rotate(loop.begin(), std::min_element(loop.begin(), loop.end(), less), loop.end());
    loop.push_back(loop.front());
    return {std::move(loop), sign};
}

bool loop_less(const SignedLoop& a, const SignedLoop& b)
{
    if (a.sign != b.sign) return a.sign < b.sign;
    return std::lexicographical_compare(a.points.begin(), a.points.end(), b.points.begin(), b.points.end(),
                                        [](const SgSimpleIntPoint& p, const SgSimpleIntPoint& q) {
                                            return p.x < q.x || (p.x == q.x && p.y < q.y);
                                        });
}

bool loop_equal(const SignedLoop& a, const SignedLoop& b)
{
    return a.sign == b.sign && a.points.size() == b.points.size() &&
           std::equal(a.points.begin(), a.points.end(), b.points.begin(), same);
}

/* Each ring's distinct loops, by ring: signed relative to the ring's largest loop, which
 * counts as counter-clockwise. */
using RingLoops = std::vector<std::vector<SignedLoop>>;

/* The loops of one part's rings; shell_rings: how many of the first rings make up the shell's
 * ring, the first one and the stretches that read on from it (rings_as_line). */
struct PartLoops {
    RingLoops rings;
    size_t shell_rings = 1;
};

/* Turns the loops of one ring so that its largest loop is counter-clockwise, and keeps each
 * distinct loop once. */
void settle_ring(std::vector<SignedLoop>& loops)
{
    double most = 0;
    int largest_sign = 1;
    for (const SignedLoop& l : loops) {
        const double area = SgsShellArea(l.points.data(), &l.points.back());
        if (area > most) most = area, largest_sign = l.sign;
    }
    if (largest_sign < 0)
        for (SignedLoop& l : loops) l.sign = -l.sign;
    std::sort(loops.begin(), loops.end(), loop_less);
    loops.erase(std::unique(loops.begin(), loops.end(), loop_equal), loops.end());
}

/* Rounding the crossings of a cut to the grid moves the pieces of the segments they cut:
 * pieces that came to lie along one another, or a vertex that came to lie on another piece,
 * are no crossings of the line as given, and the cut leaves them uncut. The cut line is cut
 * again until a cut adds nothing (a few rounds at most; the last is kept). */
constexpr int kCutRounds = 4;

bool same_line(const SgShape* a, const SgShape* b)
{
    return a->numpts == b->numpts && std::equal(a->points, a->points + a->numpts, b->points, same);
}

SgStatus cut_until_settled(ShapePtr& cut)
{
    for (int round = 1; round < kCutRounds; ++round) {
        ShapePtr copy, again;
        if (SgStatus st = new_shape(copy)) return st;
        if (SgStatus st = SgShapeDuplicate(cut.get(), copy.get())) return st;
        if (SgStatus st = new_shape(again)) return st;
        if (SgStatus st = self_union(cut.get(), copy.get(), again.get())) return st;
        const bool settled = same_line(cut.get(), again.get());
        cut = std::move(again);
        if (settled) break;
    }
    return SG_SUCCESS;
}

/* A line of the given points, parts separated as they are. */
SgStatus line_of(const std::vector<SgSimpleIntPoint>& pts, ShapePtr& line)
{
    if (pts.size() > INT32_MAX) return SG_TOO_MANY_POINTS;
    if (SgStatus st = new_shape(line)) return st;
    if (SgStatus st = SgsShapeAllocate(line.get(), static_cast<int32_t>(pts.size()), 0, 0)) return st;
    std::copy(pts.begin(), pts.end(), line->points);
    line->numpts = static_cast<int32_t>(pts.size());
    line->entity = SG_ENTITY_LINE | SG_ENTITY_MULTIPART;
    return SG_SUCCESS;
}

/* The cut of a ring that runs a closed stretch again and again, from the reduced line that
 * runs it once (sg_clean_retraces.h); a null cut where the reduced line's cut does not map
 * back onto the rings, which are then cut whole. */
SgStatus cut_retraced(const SgShape* line, ShapePtr& cut)
{
    cut.reset();
    std::vector<SgSimpleIntPoint> pts;
    std::vector<RetracePiece> pieces;
    if (!reduce_retraces(line->points, line->numpts, pts, pieces)) return SG_SUCCESS;
    ShapePtr reduced, copy, reduced_cut;
    if (SgStatus st = line_of(pts, reduced)) return st;
    if (SgStatus st = new_shape(copy)) return st;
    if (SgStatus st = SgShapeDuplicate(reduced.get(), copy.get())) return st;
    if (SgStatus st = new_shape(reduced_cut)) return st;
    /* A reduced line the union cannot cut leaves the rings to be cut whole; memory refused
     * there is a failure, not such a line. */
    if (SgStatus st = self_union(reduced.get(), copy.get(), reduced_cut.get()))
        return st == SG_OUT_OF_MEMORY ? st : SG_SUCCESS;
    if (SgStatus st = cut_until_settled(reduced_cut)) return st == SG_OUT_OF_MEMORY ? st : SG_SUCCESS;
    if (!expand_retraces(reduced_cut->points, reduced_cut->numpts, pieces, pts)) return SG_SUCCESS;
    return line_of(pts, cut);
}

/* The rings of the line cut at every crossing and touch, cut again until the cut settles. A
 * ring that runs a closed stretch k times over is cut with the stretch once: its copies would
 * meet one another in k^2 pairs of segments, a few kilobytes of text taking minutes. */
SgStatus cut_rings(SgShape* line, SgShape* copy, ShapePtr& cut)
{
    if (SgStatus st = cut_retraced(line, cut)) return st;
    if (cut) return SG_SUCCESS;
    if (SgStatus st = new_shape(cut)) return st;
    if (SgStatus st = self_union(line, copy, cut.get())) return st;
    return cut_until_settled(cut);
}

/* Drops from each ring that reads on from an earlier one the loops that one has too: a ring
 * wound twice, or a hole that retraces its shell from the shell's first vertex, counts once,
 * as a loop repeated within a ring does. */
void drop_retraced(RingLoops& rings, const std::vector<size_t>& from)
{
    for (size_t r = 0; r < rings.size() && r < from.size(); ++r) {
        if (from[r] == r || from[r] >= rings.size()) continue;
        const std::vector<SignedLoop>& first = rings[from[r]];
        const auto retraced = [&first](const SignedLoop& l) {
            return std::any_of(first.begin(), first.end(), [&l](const SignedLoop& f) {
                return f.points.size() == l.points.size() && std::equal(f.points.begin(), f.points.end(), l.points.begin(), same);
            });
        };
        rings[r].erase(std::remove_if(rings[r].begin(), rings[r].end(), retraced), rings[r].end());
    }
}

/* The loops of the rings of one part (entries first .. end), ring by ring; the first ring,
 * with the stretches that read on from it, is the part's shell, the others its holes.
 * clockwise: whether a loop turns clockwise once the rings turn as their places ask (the
 * shell's largest loop counter-clockwise, the holes' clockwise): a hole, or a lobe or loop a
 * ring runs the other way. */
SgStatus loops_of(SgShape* in, int32_t first_entry, int32_t end, PartLoops& part, bool* clockwise, bool as_cut)
{
    RingLoops& rings = part.rings;
    ShapePtr line, copy, cut;
    std::vector<size_t> read_with;
    if (SgStatus st = new_shape(line)) return st;
    /* The look-ahead past a ring's own return is tried only where the first reading leaves a
     * ring open, so that every part read before keeps its reading. */
    SgStatus read = rings_as_line(in, first_entry, end, line.get(), read_with, false);
    if (read == SG_POLYGON_NOT_CLOSED) read = rings_as_line(in, first_entry, end, line.get(), read_with, true);
    if (read != SG_SUCCESS) return read;
    if (SgStatus st = new_shape(copy)) return st;
    if (SgStatus st = SgShapeDuplicate(line.get(), copy.get())) return st;
    if (as_cut) {
        if (SgStatus st = new_shape(cut)) return st;
        if (SgStatus st = SgShapeDuplicate(line.get(), cut.get())) return st;
    } else if (SgStatus st = cut_rings(line.get(), copy.get(), cut)) {
        return st;
    }
    /* The cut line keeps a part for each ring, its crossings added, as a rule: each part then
     * starts a walk of its own, even where a ring starts at the point where the one before it
     * started (a hole touching its shell there). */
    size_t cut_parts = 1;
    for (int32_t i = 0; i < cut->numpts; ++i) cut_parts += SgIsPartSeparator(cut->points[i]);
    const bool part_per_ring = cut_parts == read_with.size();
    std::vector<Loop> found;
    std::vector<int> walks;
    LoopSplitter splitter(found, &walks);
    int32_t first = 0;
    for (int32_t i = 0; i <= cut->numpts; ++i) {
        if (i < cut->numpts && !SgIsPartSeparator(cut->points[i])) continue;
        if (!splitter.part(cut->points + first, i - first, part_per_ring)) return SG_POLYGON_NOT_CLOSED;
        first = i + 1;
    }
    if (!splitter.closed()) return SG_POLYGON_NOT_CLOSED;
    if (found.empty()) return SG_NO_RESULT;
    rings.assign(static_cast<size_t>(walks.back()) + 1, {});
    for (size_t k = 0; k < found.size(); ++k) rings[static_cast<size_t>(walks[k])].push_back(normalised(std::move(found[k])));
    for (std::vector<SignedLoop>& ring : rings) settle_ring(ring);
    /* Walks are rings only when the cut kept a part for each. */
    if (part_per_ring) {
        drop_retraced(rings, read_with);
        while (part.shell_rings < read_with.size() && read_with[part.shell_rings] == 0) ++part.shell_rings;
    }
    for (size_t r = 0; r < rings.size(); ++r) {
        for (const SignedLoop& l : rings[r]) *clockwise = *clockwise || (r == 0 ? l.sign < 0 : l.sign > 0);
    }
    return SG_SUCCESS;
}

/* One loop as an area shape. */
SgStatus loop_shape(const Loop& loop, SgShape* s)
{
    if (SgStatus st = SgsShapeAllocate(s, static_cast<int32_t>(loop.size()), 0, 0)) return st;
    std::copy(loop.begin(), loop.end(), s->points);
    s->numpts = static_cast<int32_t>(loop.size());
    s->entity = SG_ENTITY_AREA;
    s->flags = 0;
    SgIntEnvelope e = {loop[0].x, loop[0].y, loop[0].x, loop[0].y};
    for (const SgSimpleIntPoint& p : loop) {
        e.minx = std::min(e.minx, p.x), e.miny = std::min(e.miny, p.y);
        e.maxx = std::max(e.maxx, p.x), e.maxy = std::max(e.maxy, p.y);
    }
    s->envelope = e;
    SgsShapeSetExtentFlag(s, 1);
    return SG_SUCCESS;
}

/* Writes the cleaned area into out as the edge graph does: points, type, envelope and area;
 * z values 0 and measures -1. */
SgStatus write_into(const SgShape* area, SgShape* out)
{
    if (area->numpts > out->capacity &&
        SgsShapeAllocate(out, area->numpts, out->zvalues ? 1 : 0, out->mvalues ? 1 : 0))
        return SG_OUT_OF_MEMORY;
    std::copy(area->points, area->points + area->numpts, out->points);
    out->numpts = area->numpts;
    out->entity = area->entity;
    out->envelope = area->envelope;
    out->area = SgsShapeArea(area);
    if (out->zvalues) std::fill(out->zvalues, out->zvalues + out->numpts, 0);
    if (out->mvalues) std::fill(out->mvalues, out->mvalues + out->numpts, -1);
    return SG_SUCCESS;
}

/* The extent of an area shape, exactly: twice its net area (shells count positive, holes
 * negative as they run) and the number of its shells. */
struct Extent {
    __int128 twice_area = 0;
    int64_t shells = 0;
};

Extent extent_of(const SgShape* area)
{
    using wide = __int128;
    const SgSimpleIntPoint* p = area->points;
    Extent e;
    for (int32_t first = 0; first < area->numpts;) {
        int32_t end = first;
        while (end < area->numpts && !SgIsPartSeparator(p[end])) ++end;
        for (const auto& [from, close] : closed_runs(p, first, end)) {
            const SgSimpleIntPoint o = p[from];
            wide ring = 0;
            for (int32_t i = from + 1; i + 1 <= close; ++i)
                ring += static_cast<wide>(p[i].x - o.x) * (p[i + 1].y - o.y) - static_cast<wide>(p[i].y - o.y) * (p[i + 1].x - o.x);
            e.twice_area += ring;
            e.shells += ring > 0 ? 1 : 0;
        }
        first = end + 1;
    }
    return e;
}

/* Whether the edge graph's result lost a part the loops keep: it has fewer shells and less
 * area than the loops' result. */
bool lost_a_part(const SgShape* graph, const SgShape* loops)
{
    const Extent g = extent_of(graph), l = extent_of(loops);
    return g.shells < l.shells && g.twice_area < l.twice_area;
}

/* Set while the lobes of an area are joined: the cleaning that joining runs keeps to the edge
 * graph. Raised and lowered by JoiningLobes only, so that an exception (a refused allocation)
 * passing through the joining leaves it as it was. */
thread_local int joining_lobes = 0;

struct JoiningLobes {
    JoiningLobes() { ++joining_lobes; }
    ~JoiningLobes() { --joining_lobes; }
    JoiningLobes(const JoiningLobes&) = delete;
    JoiningLobes& operator=(const JoiningLobes&) = delete;
};

/* The loops of one turning (0: either) as shapes. */
SgStatus loop_shapes(const std::vector<SignedLoop>& loops, int sign, std::vector<ShapePtr>& out)
{
    for (const SignedLoop& l : loops) {
        if (sign != 0 && l.sign != sign) continue;
        ShapePtr next;
        if (SgStatus st = new_shape(next)) return st;
        if (SgStatus st = loop_shape(l.points, next.get())) return st;
        out.push_back(std::move(next));
    }
    return SG_SUCCESS;
}

using Overlay = SgStatus (*)(SgShape*, SgShape*, SgShape*);

/* The shapes overlaid by op in pairs, then the pairs in pairs, and so on: each round overlays
 * shapes of about the same size, so a ring that splits into many loops costs about n log n.
 * A result without area drops out. acc: null when nothing is left. */
SgStatus overlay_in_rounds(std::vector<ShapePtr> round, Overlay op, ShapePtr& acc)
{
    while (round.size() > 1) {
        std::vector<ShapePtr> next;
        for (size_t i = 0; i + 1 < round.size(); i += 2) {
            ShapePtr joined;
            if (SgStatus st = new_shape(joined)) return st;
            if (SgStatus st = op(round[i].get(), round[i + 1].get(), joined.get())) return st;
            if (joined->numpts > 0) next.push_back(std::move(joined));
        }
        if (round.size() % 2 != 0) next.push_back(std::move(round.back()));
        round = std::move(next);
    }
    acc = round.empty() ? nullptr : std::move(round.front());
    return SG_SUCCESS;
}

SgStatus unite_in_rounds(std::vector<ShapePtr> round, ShapePtr& acc)
{
    return overlay_in_rounds(std::move(round), area_union, acc);
}

/* The union of the loops of one turning, or a null shape when there are none. */
SgStatus unite_loops(const std::vector<SignedLoop>& loops, int sign, ShapePtr& acc)
{
    std::vector<ShapePtr> shapes;
    if (SgStatus st = loop_shapes(loops, sign, shapes)) return st;
    return unite_in_rounds(std::move(shapes), acc);
}

/* What the shape a covers and b does not, and the reverse, into result; either may be null or
 * empty (no area), and so may the result. */
SgStatus either_not_both(ShapePtr a, ShapePtr b, ShapePtr& result)
{
    if (a && a->numpts == 0) a.reset();
    if (b && b->numpts == 0) b.reset();
    if (!a || !b) {
        result = std::move(a ? a : b);
        return SG_SUCCESS;
    }
    if (SgStatus st = new_shape(result)) return st;
    return symmetric_difference(a.get(), b.get(), result.get());
}

/* What the shell encloses: what its loops of its largest loop's turning cover and its loops
 * of the other turning do not, and the reverse (a ring wound twice round its middle keeps the
 * middle); null when it encloses nothing. */
SgStatus shell_encloses(const std::vector<SignedLoop>& loops, ShapePtr& result)
{
    ShapePtr left, right;
    if (SgStatus st = unite_loops(loops, 1, left)) return st;
    if (SgStatus st = unite_loops(loops, -1, right)) return st;
    return either_not_both(std::move(left), std::move(right), result);
}

/* What a hole encloses: what an odd number of its distinct loops cover, whichever way each
 * runs, as GEOS's repair has it (a loop the hole runs round inside its own loop is land in
 * the hole); null when it encloses nothing. */
SgStatus hole_encloses(std::vector<SignedLoop> loops, ShapePtr& result)
{
    for (SignedLoop& l : loops) l.sign = 1;
    std::sort(loops.begin(), loops.end(), loop_less);
    loops.erase(std::unique(loops.begin(), loops.end(), loop_equal), loops.end());
    std::vector<ShapePtr> shapes;
    if (SgStatus st = loop_shapes(loops, 0, shapes)) return st;
    return overlay_in_rounds(std::move(shapes), symmetric_difference, result);
}

/* A part from the loops of its rings: what its shell encloses and its holes together do not,
 * and the reverse. The first ring and the stretches that read on from it are one ring to
 * staging, which closes it at its last return to its first vertex; which of them bounds the
 * part and which runs round a hole from that vertex the order does not tell (the engines may
 * trace such a hole before the shell's own sides). So they are taken together, what each
 * encloses with the others' either-not-both, which no order changes; the holes that close on
 * their own are then taken out of that. */
SgStatus join_rings(const PartLoops& part, ShapePtr& result)
{
    const RingLoops& rings = part.rings;
    ShapePtr shell, holes;
    std::vector<ShapePtr> hole_areas;
    for (size_t r = 0; r < rings.size(); ++r) {
        ShapePtr area;
        if (SgStatus st = r == 0 ? shell_encloses(rings[r], area) : hole_encloses(rings[r], area)) return st;
        if (!area || area->numpts == 0) continue;
        if (r >= part.shell_rings) {
            hole_areas.push_back(std::move(area));
            continue;
        }
        ShapePtr joined;
        if (SgStatus st = either_not_both(std::move(shell), std::move(area), joined)) return st;
        shell = std::move(joined);
    }
    if (SgStatus st = unite_in_rounds(std::move(hole_areas), holes)) return st;
    return either_not_both(std::move(shell), std::move(holes), result);
}

/* The part in->points[first .. end - 1] as an area of its own when its rings verify as they
 * are (a narrow triangle whose vertex lies within half a unit of the opposite side: the cut of
 * its line folds it flat, though the rings enclose area and cross nowhere); else none. */
SgStatus part_as_it_is(const SgShape* in, int32_t first, int32_t end, ShapePtr& area)
{
    area.reset();
    ShapePtr part;
    if (SgStatus st = new_shape(part)) return st;
    if (SgStatus st = loop_shape(Loop(in->points + first, in->points + end), part.get())) return st;
    const SgStatus verified = SgsShapeVerify(part.get());
    if (verified == SG_OUT_OF_MEMORY) return verified;
    if (verified != SG_SUCCESS || part->numpts == 0 || SgsShapeArea(part.get()) == 0.0) return SG_SUCCESS;
    area = std::move(part);
    return SG_SUCCESS;
}

/* The area of every part by its loops, the parts united (they may overlap); clockwise:
 * whether any loop ran clockwise. A part whose loops all fold flat is dropped only when its
 * rings have no area of their own either (spikes only). */
SgStatus join_parts(SgShape* in, ShapePtr& result, bool* clockwise, bool as_cut)
{
    std::vector<PartLoops> parts;
    std::vector<ShapePtr> areas;
    int32_t first = 0;
    for (int32_t i = 0; i <= in->numpts; ++i) {
        if (i < in->numpts && !SgIsPartSeparator(in->points[i])) continue;
        parts.emplace_back();
        const SgStatus st = loops_of(in, first, i, parts.back(), clockwise, as_cut);
        if (st == SG_NO_RESULT) {
            parts.pop_back();
            ShapePtr whole;
            if (SgStatus s2 = part_as_it_is(in, first, i, whole)) return s2;
            if (whole) areas.push_back(std::move(whole));
        } else if (st != SG_SUCCESS) {
            return st;
        }
        first = i + 1;
    }
    /* The parts united in rounds: one at a time into the growing result cost the square of
     * their number where a ring falls apart into many parts. */
    for (const PartLoops& loops : parts) {
        ShapePtr part;
        if (SgStatus st = join_rings(loops, part)) return st;
        if (part) areas.push_back(std::move(part));
    }
    if (SgStatus st = unite_in_rounds(std::move(areas), result)) return st;
    return result ? SG_SUCCESS : SG_NO_RESULT;
}

} // namespace

SgStatus keep_every_lobe(SgShape* in, SgShape* out, SgStatus graph_status, bool as_cut)
{
    if (joining_lobes) return graph_status;
    bool clockwise = false;
    ShapePtr lobes;
    SgStatus st;
    {
        const JoiningLobes joining;
        st = join_parts(in, lobes, &clockwise, as_cut);
    }
    /* Loops that decide nothing leave the graph's answer; loops that memory cut short decide
     * nothing either, but the graph's answer may be the one that lost a lobe. */
    if (st == SG_OUT_OF_MEMORY) return st;
    if (st != SG_SUCCESS || lobes->numpts == 0) return graph_status;
    /* Rings without a clockwise loop: the edge graph keeps all of their area, and its result
     * stands, unless it lost a part the loops keep. The graph may lose a whole part without
     * failing (a part whose rings it cuts into edges it cannot trace), which the success of the
     * other parts would hide. */
    if (graph_status == SG_SUCCESS && !clockwise && !lost_a_part(out, lobes.get())) return SG_SUCCESS;
    return write_into(lobes.get(), out);
}

namespace {

/* Leaves each loop once, the first of its copies, the loops in their order. */
void drop_repeats(std::vector<SignedLoop>& loops)
{
    std::vector<size_t> order(loops.size());
    for (size_t k = 0; k < order.size(); ++k) order[k] = k;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return loop_less(loops[a], loops[b]); });
    std::vector<bool> repeated(loops.size(), false);
    for (size_t k = 1; k < order.size(); ++k) repeated[order[k]] = loop_equal(loops[order[k]], loops[order[k - 1]]);
    size_t kept = 0;
    for (size_t k = 0; k < loops.size(); ++k) {
        if (repeated[k]) continue;
        if (kept != k) loops[kept] = std::move(loops[k]);
        ++kept;
    }
    loops.resize(kept);
}

/* Where the point p2 (in units of half) lies against the side a -> b of a loop (in units of
 * half too): on it (-1), crossed by the ray from p2 towards +x (1), or neither (0). A side
 * whose box lies left of p2 or off its height is neither. */
int side_test(SgSimpleIntPoint a, SgSimpleIntPoint b, SgSimpleIntPoint p2)
{
    const __int128 c = cross(a, b, p2);
    if (c == 0 && std::min(a.x, b.x) <= p2.x && p2.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= p2.y &&
        p2.y <= std::max(a.y, b.y))
        return -1;
    return (a.y > p2.y) != (b.y > p2.y) && ((c > 0) == (b.y > a.y)) ? 1 : 0;
}

SgSimpleIntPoint doubled(const SgSimpleIntPoint& p) { return {2 * p.x, 2 * p.y}; }

/* A loop to locate points in. A large loop (the shell of an area with 1e5 holes) gets a box
 * tree over its sides, in units of half, so that locating a point visits only the sides that
 * meet the ray from it instead of all of them. */
class LocatedLoop {
public:
    static constexpr size_t kIndexFrom = 64;

    explicit LocatedLoop(const Loop& loop) : loop_(loop)
    {
        SgIntEnvelope e = {INT64_MAX, INT64_MAX, INT64_MIN, INT64_MIN};
        for (const SgSimpleIntPoint& p : loop) {
            e.minx = std::min(e.minx, 2 * p.x), e.miny = std::min(e.miny, 2 * p.y);
            e.maxx = std::max(e.maxx, 2 * p.x), e.maxy = std::max(e.maxy, 2 * p.y);
        }
        box_ = e;
    }

    /* The loop's box in units of half. */
    const SgIntEnvelope& box() const { return box_; }

    /* 1 inside, 0 outside, -1 on the boundary of the closed loop; the point in units of half. */
    int where(SgSimpleIntPoint p2)
    {
        if (loop_.size() < kIndexFrom) {
            bool inside = false;
            for (size_t i = 0; i + 1 < loop_.size(); ++i) {
                const int t = side_test(doubled(loop_[i]), doubled(loop_[i + 1]), p2);
                if (t < 0) return -1;
                if (t) inside = !inside;
            }
            return inside ? 1 : 0;
        }
        if (tree_.empty())
            tree_.build(arena_, loop_.size() - 1, [&](size_t i) {
                const SgSimpleIntPoint a = doubled(loop_[i]), b = doubled(loop_[i + 1]);
                return SgIntEnvelope{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
            });
        /* The sides that can be crossed by the ray or carry the point: those reaching its
         * height at or right of it. Parity and touch do not depend on their order. */
        bool inside = false;
        const SgIntEnvelope ray = {p2.x, p2.y, INT64_MAX, p2.y};
        const int on = tree_.query(arena_, ray, [&](size_t i) {
            const int t = side_test(doubled(loop_[i]), doubled(loop_[i + 1]), p2);
            if (t < 0) return 1;
            if (t) inside = !inside;
            return 0;
        });
        if (on) return -1;
        return inside ? 1 : 0;
    }

private:
    const Loop& loop_;
    SgIntEnvelope box_;
    std::vector<SgIntEnvelope> arena_;
    sgk::BoxTree tree_;
};

/* Whether the hole lies in the shell: a vertex of the hole off the shell's boundary, or the
 * middle of one of its segments, decides. A point inside lies in the shell's box, so a hole
 * whose box does not meet it lies outside. */
bool holds(LocatedLoop& shell, const Loop& hole, const SgIntEnvelope& hole_box)
{
    if (!sgk::boxes_meet(shell.box(), hole_box)) return false;
    for (const SgSimpleIntPoint& p : hole) {
        const int w = shell.where({2 * p.x, 2 * p.y});
        if (w >= 0) return w == 1;
    }
    for (size_t i = 0; i + 1 < hole.size(); ++i) {
        const int w = shell.where({hole[i].x + hole[i + 1].x, hole[i].y + hole[i + 1].y});
        if (w >= 0) return w == 1;
    }
    return false;
}

} // namespace

void ring_loops(const SgSimpleIntPoint* first, const SgSimpleIntPoint* end, bool keep_spikes,
                std::vector<std::vector<SgSimpleIntPoint>>& loops)
{
    LoopSplitter splitter(loops, nullptr, keep_spikes);
    splitter.part(first, static_cast<int32_t>(end - first), true);
    splitter.close();
}

SgStatus split_touching_rings(SgShape* area)
{
    std::vector<Loop> found;
    LoopSplitter splitter(found);
    int32_t first = 0;
    for (int32_t i = 0; i <= area->numpts; ++i) {
        if (i < area->numpts && !SgIsPartSeparator(area->points[i])) continue;
        /* The rings as the engine wrote them, one after another; a ring it traced through its
         * own first point (a hole touching its shell there) closes at a later return. */
        std::vector<std::pair<int32_t, int32_t>> runs = closed_runs(area->points, first, i);
        /* The engine may also write a hole chained where the one before it closes without its
         * first point (the repeat of the point before it): that hole reads on from there. */
        if (runs.empty() && i > first) runs = closed_runs(area->points, first, i, true);
        if (runs.empty() && i > first) return SG_POLYGON_NOT_CLOSED;
        for (const auto& [r, close] : runs)
            if (!splitter.part(area->points + r, close - r + 1)) return SG_POLYGON_NOT_CLOSED;
        first = i + 1;
    }
    std::vector<SignedLoop> shells, holes;
    for (Loop& l : found) {
        SignedLoop sl = normalised(std::move(l));
        (sl.sign > 0 ? shells : holes).push_back(std::move(sl));
    }
    /* A loop the engine traced twice counts once. */
    drop_repeats(shells);
    drop_repeats(holes);
    /* Largest shell first; each area is taken once, not at every comparison. */
    std::vector<std::pair<double, size_t>> by_area(shells.size());
    for (size_t k = 0; k < shells.size(); ++k)
        by_area[k] = {SgsShellArea(shells[k].points.data(), &shells[k].points.back()), k};
    std::stable_sort(by_area.begin(), by_area.end(),
                     [](const std::pair<double, size_t>& a, const std::pair<double, size_t>& b) { return a.first > b.first; });
    {
        std::vector<SignedLoop> sorted;
        sorted.reserve(shells.size());
        for (const auto& entry : by_area) sorted.push_back(std::move(shells[entry.second]));
        shells = std::move(sorted);
    }
    /* Each hole goes to the smallest shell that holds it; one in no shell is no hole. */
    std::vector<LocatedLoop> located;
    located.reserve(shells.size());
    for (const SignedLoop& shell : shells) located.emplace_back(shell.points);
    std::vector<std::vector<size_t>> of(shells.size());
    for (size_t h = 0; h < holes.size(); ++h) {
        const SgIntEnvelope hole_box = LocatedLoop(holes[h].points).box();
        for (size_t k = shells.size(); k-- > 0;)
            if (holds(located[k], holes[h].points, hole_box)) {
                of[k].push_back(h);
                break;
            }
    }
    /* Each loop starts from its smallest point: a hole touching its shell there, or running
     * through it, would close the shell early; such rings start apart. */
    std::vector<SgSimpleIntPoint> pts;
    std::vector<std::pair<int32_t, int32_t>> rings;
    for (size_t k = 0; k < shells.size(); ++k) {
        if (!pts.empty()) pts.push_back({-1, 0});
        rings.clear();
        const auto add = [&](auto from, auto to) {
            const auto first = static_cast<int32_t>(pts.size());
            pts.insert(pts.end(), from, to);
            rings.emplace_back(first, static_cast<int32_t>(pts.size()) - 1);
        };
        add(shells[k].points.begin(), shells[k].points.end());
        for (size_t h : of[k]) add(holes[h].points.rbegin(), holes[h].points.rend());
        if (rings.size() > 1) start_rings_apart(pts.data(), nullptr, nullptr, rings);
    }
    if (pts.empty()) return SG_NO_RESULT;
    if (pts.size() > static_cast<size_t>(area->capacity) &&
        SgsShapeAllocate(area, static_cast<int32_t>(pts.size()), area->zvalues ? 1 : 0, area->mvalues ? 1 : 0))
        return SG_OUT_OF_MEMORY;
    std::copy(pts.begin(), pts.end(), area->points);
    area->numpts = static_cast<int32_t>(pts.size());
    area->entity = static_cast<int16_t>(shells.size() > 1 ? SG_ENTITY_AREA | SG_ENTITY_MULTIPART : SG_ENTITY_AREA);
    if (area->zvalues) std::fill(area->zvalues, area->zvalues + area->numpts, 0);
    if (area->mvalues) std::fill(area->mvalues, area->mvalues + area->numpts, -1);
    SgsShapeSetCalcFlags(area, 0);
    return SG_SUCCESS;
}

} // namespace sgclean
