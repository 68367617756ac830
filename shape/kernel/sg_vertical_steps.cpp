/* Vertical steps in areas: runs of consecutive points with the same x and y and different
 * heights are merged into one point, the highest, before verification reads the rings. A ring
 * starts after the previous one closed; the points right after its first point with the same x
 * and y are steps, not its closing point, which is the next later point with that x and y; the
 * closing run reaches on until a point equal to the first in z as well. */
#include "shape/kernel/sg_vertical_steps.h"

#include <new>
#include <vector>

#include "shape/model/sg_shape.h"

namespace sgk {

namespace {

bool same_xy(const SgSimpleIntPoint& a, const SgSimpleIntPoint& b) { return a.x == b.x && a.y == b.y; }

// Whether some point is followed by one with its x and y: at another height, or, in the ring
// form, where normalisation keeps repeated points, at any. Only then is there anything to merge.
bool has_step(const SgShape* s, bool ring_form)
{
    for (int32_t i = 1; i < s->numpts; ++i) {
        if (!same_xy(s->points[i], s->points[i - 1]) || s->points[i].x < 0) continue;
        if (ring_form || s->zvalues[i] != s->zvalues[i - 1]) return true;
    }
    return false;
}

class Merger {
public:
    explicit Merger(SgShape* s) : s_(s), drop_(static_cast<size_t>(s->numpts), 0) {}

    // Merges the runs of the rings laid one after another in [first, end).
    void part(int32_t first, int32_t end)
    {
        const SgSimpleIntPoint* p = s_->points;
        int32_t i = first;
        while (i < end) {
            const int32_t start = i;
            int32_t after_start = start + 1;
            while (after_start < end && same_xy(p[after_start], p[start])) ++after_start;
            int32_t close = after_start;
            while (close < end && !same_xy(p[close], p[start])) ++close;
            if (close == end) {
                runs(start, end);
                return;
            }
            // The closing run goes on while the ring is open in z: a point with the first
            // point's x, y and z closes it, and what follows starts the next ring, which may
            // start at the same x and y (rings laid one after another through a shared vertex).
            int32_t last = close;
            while (last + 1 < end && same_xy(p[last + 1], p[start]) && z(last) != z(start)) ++last;
            runs(after_start, close);
            if (z(start) == z(last)) {
                // One vertex where the ring closes: its first and closing points both take it.
                int32_t best = highest(start, after_start, start);
                best = highest(close, last + 1, best);
                for (int32_t k = start + 1; k < after_start; ++k) drop_[k] = 1;
                for (int32_t k = close; k < last; ++k) drop_[k] = 1;
                take(start, best);
                take(last, best);
            } else {
                run(start, after_start);
                run(close, last + 1);
            }
            i = last + 1;
        }
    }

    // Moves the kept points down; answers whether any was dropped.
    bool compact()
    {
        int32_t w = 0;
        for (int32_t k = 0; k < s_->numpts; ++k) {
            if (drop_[k]) continue;
            s_->points[w] = s_->points[k];
            if (s_->zvalues) s_->zvalues[w] = s_->zvalues[k];
            if (s_->mvalues) s_->mvalues[w] = s_->mvalues[k];
            ++w;
        }
        const bool dropped = w != s_->numpts;
        s_->numpts = w;
        return dropped;
    }

private:
    // A point's height; 0 for every point of a shape without heights.
    int64_t z(int32_t k) const { return s_->zvalues ? s_->zvalues[k] : 0; }
    // The first point of [from, to) with a z above best's, or best.
    int32_t highest(int32_t from, int32_t to, int32_t best) const
    {
        for (int32_t k = from; k < to; ++k) {
            if (z(k) > z(best)) best = k;
        }
        return best;
    }
    void take(int32_t at, int32_t from)
    {
        if (at == from) return;
        if (s_->zvalues) s_->zvalues[at] = s_->zvalues[from];
        if (s_->mvalues) s_->mvalues[at] = s_->mvalues[from];
    }
    // One run [from, to) of equal x and y: its first point stays, with the highest point's z and m.
    void run(int32_t from, int32_t to)
    {
        if (to - from < 2) return;
        take(from, highest(from + 1, to, from));
        for (int32_t k = from + 1; k < to; ++k) drop_[k] = 1;
    }
    // Every run of [from, to).
    void runs(int32_t from, int32_t to)
    {
        const SgSimpleIntPoint* p = s_->points;
        while (from < to) {
            int32_t next = from + 1;
            while (next < to && same_xy(p[next], p[from])) ++next;
            run(from, next);
            from = next;
        }
    }

    SgShape* s_;
    std::vector<uint8_t> drop_;
};

}  // namespace

SgStatus merge_vertical_steps(SgShape* shape)
{
    if (!shape || !shape->points || shape->numpts < 2) return SG_SUCCESS;
    if ((shape->entity & 0xff) != SG_ENTITY_AREA || SgShapeIsParametric(shape)) return SG_SUCCESS;
    // Without the flag, normalisation drops the points that repeat x, y and z.
    const bool ring_form = (shape->flags & SG_FLAG_INCLUSIONS_ARE_RINGS) != 0;
    if (!ring_form && !shape->zvalues) return SG_SUCCESS;
    if (!has_step(shape, ring_form)) return SG_SUCCESS;
    try {
        Merger merger(shape);
        // Separators, and the ring breaks (and any other point below 0) that normalisation
        // drops, end the run of rings walked.
        int32_t first = 0;
        for (int32_t k = 0; k <= shape->numpts; ++k) {
            if (k < shape->numpts && shape->points[k].x >= 0) continue;
            merger.part(first, k);
            first = k + 1;
        }
        if (merger.compact()) SgsShapeSortStoreFree(shape);
    } catch (const std::bad_alloc&) {
        return SG_OUT_OF_MEMORY;
    }
    return SG_SUCCESS;
}

}  // namespace sgk
