/* Area cleaning that keeps every lobe. The coverage rule of the edge graph drops one lobe of a
 * ring that crosses itself (a figure eight: one lobe runs clockwise), and refuses a ring whose
 * lobes cancel to no area (a bow tie). Here the rings are cut at every crossing and touch by a
 * union of their lines with themselves, each ring is split into simple loops where it comes
 * back to a point it passed, and the loops are joined by symmetric difference, one after the
 * other: what an odd number of loops covers, as the even-odd rule reads a self-crossing ring
 * (spikes cancel, a hole across its shell removes what they share and adds what it holds
 * beyond it). A loop repeated exactly counts once. */
#include <stdint.h>

#include <algorithm>
#include <map>
#include <memory>
#include <new>
#include <vector>

#include "shape/kernel/sg_clean.h"
#include "shape/kernel/sg_clean_seams.h"
#include "shape/kernel/sg_clean_work.h"
#include "shape/kernel/sg_measures.h"
#include "shape/kernel/sg_staged.h"
#include "shape/model/sg_shape.h"

namespace sgclean {

namespace {

struct ShapeFree {
    void operator()(SgShape* s) const { SgShapeFree(s); }
};
using ShapePtr = std::unique_ptr<SgShape, ShapeFree>;
using Loop = std::vector<SgSimpleIntPoint>;

bool same(const SgSimpleIntPoint& a, const SgSimpleIntPoint& b) { return a.x == b.x && a.y == b.y; }
bool is_separator(const SgSimpleIntPoint& p) { return p.x == -1 && p.y == 0; }

SgStatus new_shape(const SgCoordRef* coordref, ShapePtr& out)
{
    SgShape* raw = nullptr;
    if (SgStatus st = SgShapeCreate(coordref, &raw)) return st;
    out.reset(raw);
    return SG_SUCCESS;
}

/* The rings of the area as the parts of a line: a ring ends at the next point of its part
 * that repeats its first point. SG_POLYGON_NOT_CLOSED for a ring that does not close. */
SgStatus rings_as_line(const SgShape* in, SgShape* line)
{
    std::vector<SgSimpleIntPoint> pts;
    int32_t start = 0;
    for (int32_t i = 0; i <= in->numpts; ++i) {
        if (i < in->numpts && !is_separator(in->points[i])) continue;
        for (int32_t r = start; r < i;) {
            int32_t close = r + 1;
            while (close < i && !same(in->points[close], in->points[r])) ++close;
            if (close >= i) return SG_POLYGON_NOT_CLOSED;
            if (!pts.empty()) pts.push_back({-1, 0});
            pts.insert(pts.end(), in->points + r, in->points + close + 1);
            r = close + 1;
        }
        start = i + 1;
    }
    if (pts.empty()) return SG_NO_RESULT;
    if (pts.size() > INT32_MAX) return SG_TOO_MANY_POINTS;
    if (SgStatus st = SgsShapeAllocate(line, static_cast<int32_t>(pts.size()), 0, 0)) return st;
    std::copy(pts.begin(), pts.end(), line->points);
    line->numpts = static_cast<int32_t>(pts.size());
    line->entity = SG_ENTITY_LINE | SG_ENTITY_MULTIPART;
    return SG_SUCCESS;
}

/* Splits closed walks into loops: each time a walk comes back to a point it passed, the
 * stretch since then is a loop. Loops of no area (spikes) are dropped. */
class LoopSplitter {
public:
    explicit LoopSplitter(std::vector<Loop>& loops) : loops_(loops) {}

    /* Feeds one part of the cut line; false when the walk so far cannot be closed. */
    bool part(const SgSimpleIntPoint* p, int32_t n)
    {
        if (n <= 0) return true;
        if (stack_.size() > 1 && !same(stack_.back(), p[0])) return false;
        if (stack_.size() <= 1 && !(stack_.size() == 1 && same(stack_.back(), p[0]))) clear();
        for (int32_t i = 0; i < n; ++i) add(p[i]);
        return true;
    }
    bool closed() const { return stack_.size() <= 1; }
    /* Whether some loop runs clockwise: a lobe of a figure eight, or a hole. */
    bool clockwise() const { return clockwise_; }

private:
    using Key = std::pair<int64_t, int64_t>;

    void clear()
    {
        stack_.clear();
        at_.clear();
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
        const double area = loop.size() >= 4 ? SgsShellArea(loop.data(), &loop.back()) : 0.0;
        if (area == 0.0) return;
        clockwise_ = clockwise_ || area < 0;
        loops_.push_back(std::move(loop));
    }

    std::vector<Loop>& loops_;
    std::vector<SgSimpleIntPoint> stack_;
    std::map<Key, size_t> at_;
    bool clockwise_ = false;
};

/* The loop counter-clockwise, starting at its smallest point: equal loops compare equal. */
void normalise(Loop& loop)
{
    if (SgsShellArea(loop.data(), &loop.back()) < 0) std::reverse(loop.begin(), loop.end());
    loop.pop_back();
    const auto less = [](const SgSimpleIntPoint& a, const SgSimpleIntPoint& b) {
        return a.x < b.x || (a.x == b.x && a.y < b.y);
    };
    std::rotate(loop.begin(), std::min_element(loop.begin(), loop.end(), less), loop.end());
    loop.push_back(loop.front());
}

bool loop_less(const Loop& a, const Loop& b)
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](const SgSimpleIntPoint& p, const SgSimpleIntPoint& q) {
                                            return p.x < q.x || (p.x == q.x && p.y < q.y);
                                        });
}

bool loop_equal(const Loop& a, const Loop& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), same);
}

/* The loops of every ring of the area, counter-clockwise, each distinct loop once; clockwise:
 * whether a loop ran clockwise as given (a lobe or a hole, which the edge graph may drop or
 * take differently). */
SgStatus loops_of(SgShape* in, std::vector<Loop>& loops, bool* clockwise)
{
    ShapePtr line, copy, cut;
    if (SgStatus st = new_shape(in->coordref, line)) return st;
    if (SgStatus st = rings_as_line(in, line.get())) return st;
    if (SgStatus st = new_shape(in->coordref, copy)) return st;
    if (SgStatus st = SgShapeDuplicate(line.get(), copy.get())) return st;
    if (SgStatus st = new_shape(in->coordref, cut)) return st;
    if (SgStatus st = self_union(line.get(), copy.get(), cut.get())) return st;
    LoopSplitter splitter(loops);
    int32_t first = 0;
    for (int32_t i = 0; i <= cut->numpts; ++i) {
        if (i < cut->numpts && !is_separator(cut->points[i])) continue;
        if (!splitter.part(cut->points + first, i - first)) return SG_POLYGON_NOT_CLOSED;
        first = i + 1;
    }
    if (!splitter.closed()) return SG_POLYGON_NOT_CLOSED;
    *clockwise = splitter.clockwise();
    for (Loop& l : loops) normalise(l);
    std::sort(loops.begin(), loops.end(), loop_less);
    loops.erase(std::unique(loops.begin(), loops.end(), loop_equal), loops.end());
    return loops.empty() ? SG_NO_RESULT : SG_SUCCESS;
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

/* Set while the lobes of an area are joined: the cleaning that joining runs keeps to the edge
 * graph. */
thread_local int joining_lobes = 0;

/* The even-odd area of the loops, or a status. */
SgStatus join_loops(SgShape* in, const std::vector<Loop>& loops, ShapePtr& acc)
{
    ShapePtr next, joined;
    if (SgStatus st = new_shape(in->coordref, acc)) return st;
    if (SgStatus st = loop_shape(loops[0], acc.get())) return st;
    for (size_t i = 1; i < loops.size(); ++i) {
        if (SgStatus st = new_shape(in->coordref, next)) return st;
        if (SgStatus st = loop_shape(loops[i], next.get())) return st;
        if (SgStatus st = new_shape(in->coordref, joined)) return st;
        if (SgStatus st = symmetric_difference(acc.get(), next.get(), joined.get())) return st;
        acc = std::move(joined);
        if (acc->numpts == 0) {
            /* Loops that cancel entirely: start again from the next one. */
            if (++i >= loops.size()) return SG_NO_RESULT;
            if (SgStatus st = loop_shape(loops[i], acc.get())) return st;
        }
    }
    return SG_SUCCESS;
}

} // namespace

SgStatus keep_every_lobe(SgShape* in, SgShape* out, SgStatus graph_status)
{
    if (joining_lobes) return graph_status;
    std::vector<Loop> loops;
    bool clockwise = false;
    ShapePtr lobes;
    ++joining_lobes;
    SgStatus st = loops_of(in, loops, &clockwise);
    /* A graph result from rings without a clockwise loop keeps all of their area. */
    if (st == SG_SUCCESS && graph_status == SG_SUCCESS && !clockwise) st = SG_NO_RESULT;
    if (st == SG_SUCCESS) st = join_loops(in, loops, lobes);
    --joining_lobes;
    if (st != SG_SUCCESS) return graph_status;
    const double area = SgsShapeArea(lobes.get());
    if (graph_status == SG_SUCCESS && out->area >= area - 1e-9 * area - 0.5) return SG_SUCCESS;
    return write_into(lobes.get(), out);
}

} // namespace sgclean
