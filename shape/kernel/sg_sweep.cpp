/* Pairwise comparison of two staged shapes: shells whose envelopes meet, boxes that meet,
 * chains whose boxes meet, then a merge walk along the two chains that hands every pair of
 * segments whose ranges overlap along the sweep axis and whose boxes meet to the caller's
 * callback. Chains are monotone in x and y, so a walk finds its start by bisection, is left
 * out when the two chains from there on do not meet, and leaps over the stretches where one
 * chain's segments lie beside the whole rest of the other across the sweep. Callbacks that act
 * only on near pairs, in any order, get the pairs from the sweep line of sg_near_pairs instead
 * where chain boxes crowd (long segments into one region), whose cost follows the pairs found. */
#include <algorithm>
#include <climits>
#include <new>
#include <utility>
#include <vector>

#include "shape/kernel/sg_box_tree.h"
#include "shape/kernel/sg_near_pairs.h"
#include "shape/kernel/sg_staged.h"
#include "shape/model/sg_cancel.h"

namespace {

bool flat(uint16_t cls) { return cls >= SG_CHAIN_Z_FALLING; }

template <typename A, typename B> bool meet(const A& a, const B& b)
{
    return a.minx <= b.maxx && b.minx <= a.maxx && a.miny <= b.maxy && b.miny <= a.maxy;
}

/* Box of a chain from its end points (chains are monotone). */
inline SgIntEnvelope chain_box(const SgStagedPath& c)
{
    const SgSimpleIntPoint &a = *c.first_point, &b = *c.last_point;
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

/* Sweep coordinate of a chain pair: 0 x, 1 y, 2 z. */
int sweep_axis(uint16_t c1, uint16_t c2)
{
    const uint16_t c = flat(c1) ? c2 : c1;
    if (flat(c)) return 2;
    return c == 0 || c == 2 ? 0 : 1;
}

/* A chain walked from its end of smaller sweep value toward the other end; Axis is the sweep
 * coordinate (0 x, 1 y, 2 z), fixed per walk so that reading it costs one load. */
template <int Axis> struct Walker {
    SgSimpleIntPoint* cur;
    SgSimpleIntPoint* far;
    int step;
    const SgShape* shape;

    Walker(const SgStagedPath& c, const SgShape* s) : step(1), shape(s)
    {
        cur = c.first_point;
        far = c.last_point;
        if (value(cur) > value(far)) {
            std::swap(cur, far);
            step = -1;
        }
    }
    int64_t value(const SgSimpleIntPoint* p) const
    {
        if constexpr (Axis == 0) return p->x;
        else if constexpr (Axis == 1) return p->y;
        else return shape->zvalues ? shape->zvalues[p - shape->points] : 0;
    }
    SgSimpleIntPoint* next() const { return cur + step; }
    bool done() const { return cur == far; }
    /* Moves to the last point before the first one at or beyond v along the sweep, as a
     * stepwise walk would; false when every point after the current one lies before v.
     * Sweep values never fall along a walk, so the place is found by bisection. */
    bool advance_to(int64_t v)
    {
        const int64_t n = (far - cur) * step;
        if (value(far) < v) return false;
        int64_t lo = 1, hi = n; /* the first point at or beyond v lies in lo .. hi */
        while (lo < hi) {
            const int64_t mid = lo + (hi - lo) / 2;
            if (value(cur + mid * step) < v) lo = mid + 1;
            else hi = mid;
        }
        cur += (lo - 1) * step;
        return true;
    }
    /* Box of the rest of the walk, from the current point to the far end. */
    SgIntEnvelope rest() const
    {
        return {std::min(cur->x, far->x), std::min(cur->y, far->y), std::max(cur->x, far->x),
                std::max(cur->y, far->y)};
    }
    /* Start point, in array order, of the current segment. */
    SgSimpleIntPoint* segment() const { return std::min(cur, next()); }
    /* Steps from the current point to the far end. */
    int64_t steps() const { return (far - cur) * step; }
    SgSimpleIntPoint* at(int64_t k) const { return cur + k * step; }
    /* The coordinate across the sweep (y for a sweep along x, x for one along y). */
    static int64_t across(const SgSimpleIntPoint* p)
    {
        static_assert(Axis == 0 || Axis == 1, "leaps cross the sweep in the plane only");
        return Axis == 0 ? p->y : p->x;
    }
};

/* The least k in [from, n] for which holds(k), or n + 1; holds is false up to some k and true
 * from there on. Searched by doubling steps, then by bisection, so short distances cost few
 * tests. */
template <typename Holds> int64_t first_holding(int64_t from, int64_t n, Holds&& holds)
{
    int64_t lo = from, width = 1; /* holds is false before lo */
    for (;;) {
        if (lo > n) return n + 1;
        const int64_t probe = std::min(lo + width - 1, n);
        if (holds(probe)) {
            int64_t hi = probe; /* holds(hi); false before lo */
            while (lo < hi) {
                const int64_t mid = lo + (hi - lo) / 2;
                if (holds(mid)) hi = mid;
                else lo = mid + 1;
            }
            return hi;
        }
        lo = probe + 1;
        width *= 2;
    }
}

/* A leap of the merge walk past pairs none of which can meet, for a pair of current segments
 * whose boxes do not meet. When the current segment of one walker lies wholly to one side
 * (across the sweep) of the rest of the other walker, so do its following segments up to the
 * first whose end reaches the other's range, since both coordinates are monotone along a
 * chain. The walk is moved to the state in which the stepwise merge would first hold that
 * segment, with the other walker where the merge's rule would have brought it; every pair the
 * merge passes on its way has one segment beside the other's rest, so no callback is skipped.
 * 1: leapt; 0: no leap (step as usual); -1: no pair of the walk from here on can meet, or the
 * merge ends before reaching the segment. */
template <int Axis> int leap(Walker<Axis>& a, Walker<Axis>& b)
{
    using W = Walker<Axis>;
    const auto range_of = [](const SgSimpleIntPoint* p, const SgSimpleIntPoint* q) {
        const int64_t u = W::across(p), v = W::across(q);
        return std::pair<int64_t, int64_t>{std::min(u, v), std::max(u, v)};
    };
    /* The first segment index of w (from 1 on) whose end reaches [lo, hi], w's current
     * segment lying below or above it; w.steps() when none does. */
    const auto reaching = [](const W& w, bool below, int64_t lo, int64_t hi) {
        const int64_t n = w.steps();
        const int64_t k = first_holding(2, n, [&](int64_t j) {
            const int64_t v = W::across(w.at(j));
            return below ? v >= lo : v <= hi;
        });
        return k - 1;
    };
    {
        const auto [lo, hi] = range_of(a.cur, a.far);
        const auto [slo, shi] = range_of(b.cur, b.next());
        if (shi < lo || slo > hi) {
            const int64_t k = reaching(b, shi < lo, lo, hi);
            if (k >= b.steps()) return -1;
            /* b moves from k - 1 to k once a's next value is at least b's value at k (b's
             * point k is not its far end). */
            const int64_t v = b.value(b.at(k));
            const int64_t n = a.steps();
            const int64_t i = first_holding(1, n, [&](int64_t j) { return a.value(a.at(j)) >= v; });
            if (i > n) return -1;
            b.cur = b.at(k);
            a.cur = a.at(i - 1);
            return 1;
        }
    }
    const auto [lo, hi] = range_of(b.cur, b.far);
    const auto [slo, shi] = range_of(a.cur, a.next());
    if (!(shi < lo || slo > hi)) return 0;
    const int64_t k = reaching(a, shi < lo, lo, hi);
    if (k >= a.steps()) return -1;
    /* a moves from k - 1 to k once b's next value passes a's value at k, or reaches it at
     * b's far end. */
    const int64_t v = a.value(a.at(k));
    const int64_t n = b.steps();
    const int64_t i = first_holding(1, n, [&](int64_t j) {
        const int64_t u = b.value(b.at(j));
        return u > v || (u == v && j == n);
    });
    if (i > n) return -1;
    a.cur = a.at(k);
    b.cur = b.at(i - 1);
    return 1;
}

inline __attribute__((always_inline)) bool segments_meet(const SgSimpleIntPoint* s, const SgSimpleIntPoint* t)
{
    return std::min(s[0].x, s[1].x) <= std::max(t[0].x, t[1].x) &&
           std::min(t[0].x, t[1].x) <= std::max(s[0].x, s[1].x) &&
           std::min(s[0].y, s[1].y) <= std::max(t[0].y, t[1].y) &&
           std::min(t[0].y, t[1].y) <= std::max(s[0].y, s[1].y);
}

template <int Axis>
int walk_pair_along(SgShellCompareContext* ctx, const SgStagedPath& c1, const SgStagedPath& c2,
                    SgShellCompareCallback callback)
{
    Walker<Axis> a(c1, ctx->staged1->shape), b(c2, ctx->staged2->shape);
    /* Bring the walker that starts lower up to the other's start. */
    Walker<Axis>& low = a.value(a.cur) <= b.value(b.cur) ? a : b;
    const int64_t other_start = (&low == &a ? b : a).value((&low == &a ? b : a).cur);
    if (!low.advance_to(other_start)) return 0; /* no overlap along the sweep */
    if (!meet(a.rest(), b.rest())) return 0; /* no pair of this walk can meet */
    const int64_t far_a = a.value(a.far), far_b = b.value(b.far);
    while (!a.done() && !b.done() && a.value(a.cur) <= far_b && b.value(b.cur) <= far_a) {
        SgSimpleIntPoint* s1 = a.segment();
        SgSimpleIntPoint* s2 = b.segment();
        if (segments_meet(s1, s2)) {
            ctx->segment1 = s1;
            ctx->segment2 = s2;
            if (const int r = callback(ctx)) return r;
        } else if constexpr (Axis != 2) {
            const int l = leap(a, b);
            if (l < 0) return 0;
            if (l > 0) continue;
        }
        const int64_t na = a.value(a.next()), nb = b.value(b.next());
        if (na < nb || (na == nb && b.next() == b.far)) a.cur = a.next();
        else b.cur = b.next();
    }
    return 0;
}

int walk_pair(SgShellCompareContext* ctx, const SgStagedPath& c1, const SgStagedPath& c2,
              SgShellCompareCallback callback)
{
    switch (sweep_axis(c1.path_class, c2.path_class)) {
    case 0: return walk_pair_along<0>(ctx, c1, c2, callback);
    case 1: return walk_pair_along<1>(ctx, c1, c2, callback);
    default: return walk_pair_along<2>(ctx, c1, c2, callback);
    }
}

/* Up to this many shells in the second shape, every pair of shells is tested by a scan. */
constexpr size_t kShellScanLimit = 32;

int fp_test_shells(SgShellCompareContext* ctx, int mode, SgShellCompareCallback callback)
{
    const SgStagedShell &s1 = *ctx->shell1, &s2 = *ctx->shell2;
    for (const SgPathBox* b1 = s1.boxes_first; b1 < s1.boxes_end; ++b1) {
        if (!meet(*b1, s2.envelope)) continue;
        if (SgsCancelRequested()) return SG_INTERRUPTED;
        for (const SgPathBox* b2 = s2.boxes_first; b2 < s2.boxes_end; ++b2) {
            if (!meet(*b1, *b2)) continue;
            /* The boxes of b2's chains, once for all chains of b1; a flat chain left out in
             * mode 0 gets a box that meets nothing. */
            /* Only b2's chains whose boxes meet b1 can meet a chain of b1 (a chain's box lies
             * in its path box), kept in chain order so that pairs come in the same order. */
            SgIntEnvelope boxes2[SG_PATH_BOX_CHAINS];
            int32_t near2[SG_PATH_BOX_CHAINS];
            int32_t m2 = 0;
            const int32_t n2 = static_cast<int32_t>(b2->end_chain - b2->first_chain);
            for (int32_t k = 0; k < n2; ++k) {
                const SgStagedPath& c2 = b2->first_chain[k];
                if (!(mode & 1) && flat(c2.path_class)) continue;
                const SgIntEnvelope e2 = chain_box(c2);
                if (!meet(e2, *b1)) continue;
                boxes2[m2] = e2;
                near2[m2++] = k;
            }
            if (m2 == 0) continue;
            for (const SgStagedPath* c1 = b1->first_chain; c1 < b1->end_chain; ++c1) {
                if (!(mode & 1) && flat(c1->path_class)) continue;
                const SgIntEnvelope e1 = chain_box(*c1);
                if (!meet(e1, *b2)) continue;
                for (int32_t j = 0; j < m2; ++j) {
                    const SgStagedPath* c2 = b2->first_chain + near2[j];
                    if (c2 == c1 || !meet(boxes2[j], e1)) continue;
                    if (const int r = walk_pair(ctx, *c1, *c2, callback)) return r;
                }
            }
        }
    }
    return 0;
}

/* Chains from this many on are counted before the box sweep (fewer cost little either way). */
constexpr size_t kNearMinChains = 512;
/* compare_near's answer when the box sweep is to run. */
constexpr int kBoxSweep = INT32_MIN;

/* The chains of a staged shape the sweep takes, with their shells. */
struct ShellChain {
    const SgStagedPath* chain;
    SgStagedShell* shell;
};

void chains_of(const SgStagedShape& staged, int mode, std::vector<ShellChain>& out)
{
    for (SgStagedShell* s = staged.shells_first; s < staged.shells_end; ++s)
        for (const SgPathBox* b = s->boxes_first; b < s->boxes_end; ++b)
            for (const SgStagedPath* c = b->first_chain; c < b->end_chain; ++c)
                if ((mode & 1) || !flat(c->path_class)) out.push_back({c, s});
}

/* The sweep line costs about as much per segment as the box sweep's callbacks on a hundred
 * pairs: it takes over where chain boxes meet more than this many times per chain. */
constexpr uint64_t kCrowded = 128;
/* About this many chains of the first shape are looked at to judge how often chain boxes meet. */
constexpr int32_t kSampledChains = 64;

/* Whether the boxes of the chains the box sweep would pair meet more than kCrowded times as
 * often as there are chains (long segments into one region: the box sweep would try nearly
 * every pair; along a boundary a chain's box meets a few others). Judged from every k-th chain
 * of the first shape: the boxes of the second shape's chains it meets, found through the path
 * boxes, times the number of chains the sample stands for. */
bool crowded(const SgStagedShape& first, const SgStagedShape& second, int mode, bool self)
{
    const int32_t n1 = first.chain_count, n2 = self ? 0 : second.chain_count;
    const int32_t step = std::max<int32_t>(1, n1 / kSampledChains);
    uint64_t met = 0, sampled = 0;
    for (int32_t i = 0; i < n1; i += step) {
        const SgStagedPath* c = first.chains_first + i;
        if (!(mode & 1) && flat(c->path_class)) continue;
        const SgIntEnvelope e = chain_box(*c);
        ++sampled;
        for (const SgStagedShell* s = second.shells_first; s < second.shells_end; ++s) {
            if (!meet(s->envelope, e)) continue;
            for (const SgPathBox* b = s->boxes_first; b < s->boxes_end; ++b) {
                if (!meet(*b, e)) continue;
                for (const SgStagedPath* d = b->first_chain; d < b->end_chain; ++d)
                    if (d != c && ((mode & 1) || !flat(d->path_class)) && meet(chain_box(*d), e)) ++met;
            }
        }
    }
    if (sampled == 0) return false;
    /* met / sampled chain pairs for each chain of the first shape, against kCrowded (n1 + n2). */
    return met * static_cast<uint64_t>(n1) > kCrowded * sampled * static_cast<uint64_t>(n1 + n2);
}

/* The search along a sweep line, for callbacks that take pairs in any order, when chain boxes
 * crowd (see crowded): every pair of segments of chains the box sweep would pair that meet or
 * come near each other, handed over in both orders within one shape, as the box sweep does.
 * kBoxSweep when the box sweep is to run instead. */
int compare_near(SgShellCompareContext& ctx, int mode, SgShellCompareCallback callback)
{
    const bool self = ctx.staged1 == ctx.staged2;
    const size_t chain_count = static_cast<size_t>(ctx.staged1->chain_count) + (self ? 0 : static_cast<size_t>(ctx.staged2->chain_count));
    if (chain_count < kNearMinChains || !crowded(*ctx.staged1, *ctx.staged2, mode, self)) return kBoxSweep;
    std::vector<ShellChain> chains;
    chains_of(*ctx.staged1, mode, chains);
    const size_t first_count = chains.size();
    if (!self) chains_of(*ctx.staged2, mode, chains);
    std::vector<sgk::NearSegment> segments;
    std::vector<SgStagedShell*> shells;
    for (size_t i = 0; i < chains.size(); ++i) {
        const SgStagedPath& c = *chains[i].chain;
        SgStagedShell* shell = chains[i].shell;
        const auto side = static_cast<uint32_t>(i < first_count ? 0 : 1);
        const SgSimpleIntPoint* lo = std::min(c.first_point, c.last_point);
        const SgSimpleIntPoint* hi = std::max(c.first_point, c.last_point);
        for (const SgSimpleIntPoint* p = lo; p < hi; ++p) {
            segments.push_back({p, static_cast<uint32_t>(i), side});
            shells.push_back(shell);
        }
    }
    if (!sgk::near_pairs_fit(segments.data(), segments.size())) return kBoxSweep;
    const auto pairs = sgk::near_segment_pairs(segments.data(), segments.size(), !self);
    if (SgsCancelRequested()) return SG_INTERRUPTED;
    const auto hand = [&](uint32_t i, uint32_t j) {
        ctx.segment1 = const_cast<SgSimpleIntPoint*>(segments[i].start);
        ctx.segment2 = const_cast<SgSimpleIntPoint*>(segments[j].start);
        ctx.shell1 = shells[i];
        ctx.shell2 = shells[j];
        return callback(&ctx);
    };
    for (size_t k = 0; k < pairs.size(); ++k) {
        const auto [i, j] = pairs[k];
        if (SgsCancelAt(k)) return SG_INTERRUPTED;
        if (const int r = hand(i, j)) return r;
        if (self)
            if (const int r = hand(j, i)) return r;
    }
    return 0;
}

} // namespace

extern "C" {

int SgsCompareShapes(SgStagedShape* staged1, SgStagedShape* staged2,
                     SgShellCompareCallback callback, int mode, void* data)
{
    SgShellCompareContext ctx = {};
    ctx.staged1 = staged1;
    ctx.staged2 = staged2;
    ctx.data = data;
    if (mode & SG_COMPARE_NEAR_ONLY) {
        int r;
        try {
            r = compare_near(ctx, mode, callback);
        } catch (const std::bad_alloc&) {
            return SG_OUT_OF_MEMORY;
        }
        if (r != kBoxSweep) return r;
    }
    const size_t n2 = static_cast<size_t>(staged2->shells_end - staged2->shells_first);
    if (n2 <= kShellScanLimit) {
        for (SgStagedShell* s1 = staged1->shells_first; s1 < staged1->shells_end; ++s1) {
            if (s1->boxes_first == s1->boxes_end) continue;
            for (SgStagedShell* s2 = staged2->shells_first; s2 < staged2->shells_end; ++s2) {
                if (s2->boxes_first == s2->boxes_end || !meet(s1->envelope, s2->envelope)) continue;
                ctx.shell1 = s1;
                ctx.shell2 = s2;
                if (const int r = fp_test_shells(&ctx, mode, callback)) return r;
            }
        }
        return 0;
    }
    /* Many shells (a ring cut into many loops, an area with many holes): the shells of the
     * second shape whose envelopes meet a shell of the first are found in a box tree over the
     * shells in tiles (shells listed by area lie anywhere), and taken in shell order, so the
     * pairs come in the same order as by the scan without testing every pair. */
    const auto envelope = [staged2](size_t i) -> const SgIntEnvelope& { return staged2->shells_first[i].envelope; };
    const std::vector<int32_t> tiled = sgk::tile_order(n2, envelope);
    std::vector<SgIntEnvelope> arena;
    sgk::BoxTree tree;
    tree.build(arena, n2, [&](size_t k) { return envelope(static_cast<size_t>(tiled[k])); });
    std::vector<int32_t> near;
    for (SgStagedShell* s1 = staged1->shells_first; s1 < staged1->shells_end; ++s1) {
        if (s1->boxes_first == s1->boxes_end) continue;
        ctx.shell1 = s1;
        near.clear();
        tree.query(arena, s1->envelope, [&](size_t k) {
            near.push_back(tiled[k]);
            return 0;
        });
        std::sort(near.begin(), near.end());
        for (const int32_t i : near) {
            SgStagedShell* s2 = staged2->shells_first + i;
            if (s2->boxes_first == s2->boxes_end) continue;
            ctx.shell2 = s2;
            if (const int r = fp_test_shells(&ctx, mode, callback)) return r;
        }
    }
    return 0;
}

int SgsCompareShells(SgShellCompareContext* context, int mode, SgShellCompareCallback callback,
                     void* data)
{
    context->data = data;
    return fp_test_shells(context, mode, callback);
}

} // extern "C"
