/* Staging of a line or area: its rings (or line parts) become shells, each shell splits into
 * monotone chains, and runs of up to 31 chains get a box. Everything lives in one zeroed block
 * sized by a first counting pass; the chain split of both passes is the same walk. */
#include <stddef.h>

#include <algorithm>
#include <new>
#include <vector>

#include "shape/kernel/sg_chains.h"
#include "shape/kernel/sg_rings.h"
#include "shape/kernel/sg_staged.h"
#include "shape/model/sg_memory.h"
#include "shape/model/sg_thread_scratch.h"

namespace {

/* One shell found while walking a shape: point indices first .. last (inclusive). */
struct ShellSpan {
    int32_t first, last, part;
    bool first_of_part;
};

/* A chain found while counting, kept so that staging splits each shell into chains once. */
struct FoundChain {
    SgSimpleIntPoint* first;
    SgSimpleIntPoint* last;
    int cls;
};

template <typename T> T* align8(void* p)
{
    const uintptr_t v = reinterpret_cast<uintptr_t>(p);
    return reinterpret_cast<T*>((v + 7) & ~uintptr_t{7});
}

size_t round8(size_t n) { return (n + 7) & ~size_t{7}; }

bool is_area(const SgShape* shape) { return (shape->entity & 0xff) == SG_ENTITY_AREA; }

/* Walks the shells of a line or area shape in point-array order, calling visit(span); counts
 * the parts. Answers 0, -2000 for a ring without a proper closing point, or -2004 for a ring
 * closing right after its start in a part searched through the point index with the
 * inclusions-are-rings flag set. */
template <typename Visit>
SgStatus walk_shells(SgShape* shape, int32_t* parts, Visit&& visit)
{
    const bool area = is_area(shape);
    const bool next_repeat = sgk::inclusions_are_rings(shape);
    *parts = 0;
    sgk::PartRange part;
    for (int32_t from = 0; shape->points && sgk::next_part(shape, from, &part); from = part.end + 1) {
        const int32_t index = (*parts)++;
        if (part.end - part.first < 2) continue; /* a part of one point contributes nothing */
        if (!area) {
            visit(ShellSpan{part.first, part.end - 1, index, true});
            continue;
        }
        const sgk::RingCloser closer(shape, part, next_repeat);
        for (int32_t start = part.first; start < part.end;) {
            const int32_t close = closer.close(start);
            if (close < 0) return SG_NO_RESULT;
            if (next_repeat && closer.large() && close == start + 1) return SG_INVALID_SHAPE;
            visit(ShellSpan{start, close, index, start == part.first});
            start = close + 1;
        }
    }
    return SG_SUCCESS;
}

const int64_t* z_of(const SgShape* shape, const SgSimpleIntPoint* p)
{
    return shape->zvalues ? shape->zvalues + (p - shape->points) : nullptr;
}

void widen(SgIntEnvelope* e, const SgSimpleIntPoint& p)
{
    if (p.x < e->minx) e->minx = p.x;
    if (p.y < e->miny) e->miny = p.y;
    if (p.x > e->maxx) e->maxx = p.x;
    if (p.y > e->maxy) e->maxy = p.y;
}

const SgIntEnvelope kEmpty = {SG_EMPTY_INT_ENVELOPE_MIN, SG_EMPTY_INT_ENVELOPE_MIN,
                              SG_EMPTY_INT_ENVELOPE_MAX, SG_EMPTY_INT_ENVELOPE_MAX};

bool chain_meets(const SgSimpleIntPoint* a, const SgSimpleIntPoint* b, const SgIntEnvelope* w)
{
    const int64_t minx = a->x < b->x ? a->x : b->x, maxx = a->x < b->x ? b->x : a->x;
    const int64_t miny = a->y < b->y ? a->y : b->y, maxy = a->y < b->y ? b->y : a->y;
    return minx <= w->maxx && miny <= w->maxy && maxx >= w->minx && maxy >= w->miny;
}

/* Groups the chains of each shell into boxes of up to SG_PATH_BOX_CHAINS chains. */
void build_boxes(SgStagedShape* staged)
{
    SgPathBox* box = staged->boxes_first;
    for (SgStagedShell* shell = staged->shells_first; shell < staged->shells_end; ++shell) {
        shell->envelope = kEmpty;
        shell->boxes_first = box;
        for (SgStagedPath* c = shell->chains_first; c < shell->chains_end; ++box) {
            SgStagedPath* end = c + SG_PATH_BOX_CHAINS < shell->chains_end ? c + SG_PATH_BOX_CHAINS
                                                                           : shell->chains_end;
            SgIntEnvelope e = kEmpty;
            box->first_chain = c;
            for (; c < end; ++c) {
                widen(&e, *c->first_point);
                widen(&e, *c->last_point);
            }
            box->end_chain = end;
            box->minx = e.minx, box->miny = e.miny, box->maxx = e.maxx, box->maxy = e.maxy;
            widen(&shell->envelope, {e.minx, e.miny});
            widen(&shell->envelope, {e.maxx, e.maxy});
        }
        shell->boxes_end = box;
    }
    staged->boxes_end = box;
    staged->box_count = static_cast<int32_t>(box - staged->boxes_first);
}

/* The lists a staging fills while walking the shape, kept on the thread so that staging many
 * small shapes does not allocate them anew each time; lists grown past a few megabytes are
 * released after use. Staging never stages another shape while it walks one. */
struct Scratch {
    std::vector<ShellSpan> spans;
    std::vector<FoundChain> found;
    std::vector<size_t> found_end;
};

/* The thread's lists, or OWN when they cannot be made. */
Scratch& stage_scratch(Scratch& own)
{
    Scratch* kept = sgmodel::ThreadScratch<Scratch>::try_get();
    return kept ? *kept : own;
}

struct ScratchRelease {
    Scratch& s;
    ~ScratchRelease()
    {
        constexpr size_t kKept = 1 << 16;
        if (s.found.capacity() > kKept || s.spans.capacity() > kKept) s = Scratch();
        s.spans.clear();
        s.found.clear();
        s.found_end.clear();
    }
};

/* Fills the chain records of every shell from chains_of(shell, emit), which emits the shell's
 * chains in order (those missing the window left out), then the boxes. */
template <typename ChainsOf> void place_chains(SgStagedShape* staged, const SgIntEnvelope* window, ChainsOf&& chains_of)
{
    SgStagedPath* slot = staged->chains_first;
    for (SgStagedShell* shell = staged->shells_first; shell < staged->shells_end; ++shell) {
        shell->chains_first = slot;
        const int32_t index = shell->shell_index;
        chains_of(*shell, [&](SgSimpleIntPoint* a, SgSimpleIntPoint* b, int cls) {
            if (window && !chain_meets(a, b, window)) return;
            *slot++ = {a, b, static_cast<uint16_t>(cls), index};
        });
        shell->chains_end = slot;
    }
    staged->chains_end = slot;
    staged->chain_count = static_cast<int32_t>(slot - staged->chains_first);
    staged->boxes_first = align8<SgPathBox>(slot);
    build_boxes(staged);
}

/* The shell records of the spans at the start of the staged shape's block, with their areas;
 * 0, or -2008 when a ring runs the wrong way (outer rings counter-clockwise, holes clockwise). */
SgStatus fill_shells(SgStagedShape* staged, const std::vector<ShellSpan>& spans, int32_t parts, bool area)
{
    SgShape* shape = staged->shape;
    SgStagedShell* shell = align8<SgStagedShell>(staged->block);
    staged->shells_first = shell;
    for (const ShellSpan& s : spans) {
        shell->first_point = shape->points + s.first;
        shell->last_point = shape->points + s.last;
        shell->area = area ? SgsShellArea(shell->first_point, shell->last_point) : 0.0;
        shell->part_index = s.part;
        shell->shell_index = static_cast<int32_t>(shell - staged->shells_first);
        if (area && (s.first_of_part ? !(shell->area > 0.0) : !(shell->area < 0.0))) return SG_SHAPE_INTEGRITY_ERROR;
        ++shell;
    }
    staged->part_count = parts;
    staged->shells_end = shell;
    staged->shell_count = static_cast<int32_t>(shell - staged->shells_first);
    return SG_SUCCESS;
}

/* place_chains over the chains a walk found: shell k holds found_end[k - 1] .. found_end[k]. */
void place_found(SgStagedShape* staged, const SgIntEnvelope* window, const Scratch& scratch)
{
    const std::vector<FoundChain>& found = scratch.found;
    const std::vector<size_t>& found_end = scratch.found_end;
    place_chains(staged, window, [&](const SgStagedShell& sh, auto&& emit) {
        const size_t k = static_cast<size_t>(&sh - staged->shells_first);
        for (size_t c = k ? found_end[k - 1] : 0; c < found_end[k]; ++c) emit(found[c].first, found[c].last, found[c].cls);
    });
}

void* heap_take(void*, size_t bytes, SgStatus* status)
{
    void* p = SgsMalloc(bytes);
    if (!p) *status = SG_OUT_OF_MEMORY;
    return p;
}

void heap_give_back(void*, void* block) { SgsFree(block); }

const sgk::StageStore kHeapStore = {heap_take, heap_give_back, nullptr};

void release(SgStagedShape* staged, const sgk::StageStore& store)
{
    if (store.give_back) store.give_back(store.user, staged->block);
    staged->block = nullptr;
}

} // namespace

extern "C" {

int32_t SgsCalcShellPaths(const SgSimpleIntPoint* first, const int64_t* z, int32_t count)
{
    if (count < 2) return 0;
    int32_t chains = 0;
    SgSimpleIntPoint* f = const_cast<SgSimpleIntPoint*>(first);
    sgk::split_chains(f, f + count - 1, z, [&](SgSimpleIntPoint*, SgSimpleIntPoint*, int) { ++chains; });
    return chains;
}

SgStatus SgsCalcShapePaths(SgShape* shape, SgShapePathCounts* counts)
{
    *counts = {0, 0, 0};
    const bool area = is_area(shape);
    int32_t rings = 0, chains = 0;
    const SgStatus st = walk_shells(shape, &counts->parts, [&](const ShellSpan& s) {
        if (area) ++rings;
        const SgSimpleIntPoint* first = shape->points + s.first;
        chains += SgsCalcShellPaths(first, z_of(shape, first), s.last - s.first + 1);
    });
    counts->rings = rings;
    counts->chains = chains;
    return st;
}

SgStatus SgsStageShape(SgStagedShape* staged, const SgIntEnvelope* window)
{
    return sgk::stage_with(staged, window, kHeapStore);
}

}  // extern "C"

namespace sgk {

SgStatus stage_with(SgStagedShape* staged, const SgIntEnvelope* window, const StageStore& store)
{
    staged->block = nullptr;
    SgShape* shape = staged->shape;
    const int base = shape->entity & 0xff;
    if (base != SG_ENTITY_LINE && base != SG_ENTITY_SIMPLE_LINE && base != SG_ENTITY_AREA)
        return SG_NO_RESULT;
    /* One walk over the rings counts them as SgsCalcShapePaths does and keeps their spans and
     * chains for the fill, so the closing points of a large part are looked up once and each
     * ring is split into chains once. */
    Scratch own_scratch;
    Scratch& scratch = stage_scratch(own_scratch);
    ScratchRelease release_scratch{scratch};
    std::vector<ShellSpan>& spans = scratch.spans;
    std::vector<FoundChain>& found = scratch.found;
    std::vector<size_t>& found_end = scratch.found_end; /* per span: the end of its chains in found */
    int32_t parts = 0;
    SgStatus st;
    try {
        st = walk_shells(shape, &parts, [&](const ShellSpan& s) {
            SgSimpleIntPoint* first = shape->points + s.first;
            if (s.last > s.first)
                sgk::split_chains(first, shape->points + s.last, z_of(shape, first),
                                  [&](SgSimpleIntPoint* a, SgSimpleIntPoint* b, int cls) { found.push_back({a, b, cls}); });
            spans.push_back(s);
            found_end.push_back(found.size());
        });
    } catch (const std::bad_alloc&) {
        return SG_OUT_OF_MEMORY;
    }
    const size_t chains = found.size();
    if (st != SG_SUCCESS) return st;
    if (parts > 1) shape->entity |= SG_ENTITY_MULTIPART;
    else shape->entity &= ~SG_ENTITY_MULTIPART;

    const bool area = base == SG_ENTITY_AREA;
    const int32_t rings = area ? static_cast<int32_t>(spans.size()) : 0;
    const size_t shells = static_cast<size_t>(parts > rings ? parts : rings);
    const size_t boxes = shells + static_cast<size_t>(chains) / 30 + 1;
    const size_t size = round8(shells * sizeof(SgStagedShell)) +
                        round8(static_cast<size_t>(chains) * sizeof(SgStagedPath)) + boxes * sizeof(SgPathBox) + 128;
    SgStatus taken = SG_OUT_OF_MEMORY;
    staged->block = store.take(store.user, size, &taken);
    if (!staged->block) return taken;

    if (SgStatus bad = fill_shells(staged, spans, parts, area)) {
        release(staged, store);
        return bad;
    }
    staged->chains_first = align8<SgStagedPath>(staged->shells_end);
    place_found(staged, window, scratch);
    return SG_SUCCESS;
}

}  // namespace sgk

extern "C" {

SgStatus SgsParsePaths(SgStagedShape* staged, const SgIntEnvelope* window)
{
    const SgShape* shape = staged->shape;
    place_chains(staged, window, [shape](const SgStagedShell& sh, auto&& emit) {
        sgk::split_chains(sh.first_point, sh.last_point, z_of(shape, sh.first_point), emit);
    });
    return SG_SUCCESS;
}

} // extern "C"

namespace sgk {

void* parse_paths_once(SgStagedShape* staged, void* (*take)(size_t chains, void* user), void* user)
{
    const SgShape* shape = staged->shape;
    Scratch own_scratch;
    Scratch& scratch = stage_scratch(own_scratch);
    ScratchRelease release_scratch{scratch};
    std::vector<FoundChain>& found = scratch.found;
    std::vector<size_t>& found_end = scratch.found_end;
    try {
        for (const SgStagedShell* sh = staged->shells_first; sh < staged->shells_end; ++sh) {
            sgk::split_chains(sh->first_point, sh->last_point, z_of(shape, sh->first_point),
                              [&](SgSimpleIntPoint* a, SgSimpleIntPoint* b, int cls) { found.push_back({a, b, cls}); });
            found_end.push_back(found.size());
        }
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    void* block = take(found.size(), user);
    if (!block) return nullptr;
    staged->chains_first = static_cast<SgStagedPath*>(block);
    place_found(staged, nullptr, scratch);
    return block;
}

SgStatus stage_shells(SgStagedShape* staged)
{
    staged->block = nullptr;
    SgShape* shape = staged->shape;
    if ((shape->entity & 0xff) != SG_ENTITY_AREA) return SG_NO_RESULT;
    Scratch own_scratch;
    Scratch& scratch = stage_scratch(own_scratch);
    ScratchRelease release_scratch{scratch};
    std::vector<ShellSpan>& spans = scratch.spans;
    int32_t parts = 0;
    SgStatus st;
    try {
        st = walk_shells(shape, &parts, [&](const ShellSpan& s) { spans.push_back(s); });
    } catch (const std::bad_alloc&) {
        return SG_OUT_OF_MEMORY;
    }
    if (st != SG_SUCCESS) return st;
    if (parts > 1) shape->entity |= SG_ENTITY_MULTIPART;
    else shape->entity &= ~SG_ENTITY_MULTIPART;
    const size_t shells = std::max(static_cast<size_t>(parts), spans.size());
    staged->block = SgsMalloc(round8(shells * sizeof(SgStagedShell)) + 8);
    if (!staged->block) return SG_OUT_OF_MEMORY;
    if (SgStatus bad = fill_shells(staged, spans, parts, true)) {
        release(staged, kHeapStore);
        return bad;
    }
    /* The envelope staging makes from the chains' end points: every point of a ring lies
     * within the box of its chain's ends, so it is the box of the ring's points. */
    for (SgStagedShell* shell = staged->shells_first; shell < staged->shells_end; ++shell) {
        shell->envelope = kEmpty;
        if (shell->last_point > shell->first_point)
            for (const SgSimpleIntPoint* p = shell->first_point; p <= shell->last_point; ++p) widen(&shell->envelope, *p);
    }
    staged->chains_first = staged->chains_end = nullptr;
    staged->boxes_first = staged->boxes_end = nullptr;
    return SG_SUCCESS;
}

}  // namespace sgk
