/* Line-area overlay: the pieces of a line inside an area (along its boundary included) and
 * outside it, collected run by run from the clip engine and written as two line shapes of
 * one overlay result, inside as common and outside as first only. */
#include <algorithm>
#include <new>

#include "shape/kernel/sg_verify.h"
#include "shape/model/sg_memory.h"
#include "shape/operations/sg_line_area.h"

namespace sgov {

namespace collect_detail {

// Bounds only the spare room added to the collector's first allocation, not its size. A line of 10
// vertices and an area of 15 give n = 50 and 100 records, while n = 200000 gives 250000.
// ov_stage_pieces enlarges the buffer when the runs need more.
constexpr size_t kCollectorLimit = 50000;

// z and m count too, so a run that stays at one x, y but changes height or measure is not taken
// for a single point.
bool same_vertex(const SgClipVertex& a, const SgClipVertex& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z && a.m == b.m;
}

// Envelopes that merely share an edge or corner count as meeting, so a line touching the area
// there still goes through the clip.
bool envelopes_meet(const SgIntEnvelope& a, const SgIntEnvelope& b)
{
    return !(a.minx > b.maxx || a.maxx < b.minx || a.miny > b.maxy || a.maxy < b.miny);
}

/* Disjoint envelopes: the whole line, record and arrays copied into one block. */
SgStatus copy_line(const SgShape* line, SgOverlayResult* result)
{
    const size_t n = static_cast<size_t>(line->numpts);
    const size_t bytes = sizeof(SgShape) + n * sizeof(SgSimpleIntPoint) +
                         (line->zvalues ? n * sizeof(int64_t) : 0) + (line->mvalues ? n * sizeof(int64_t) : 0);
    void* block = SgsMalloc(bytes);
    if (!block) return SG_OUT_OF_MEMORY;
    SgShape* copy = static_cast<SgShape*>(block);
    *copy = *line;
    // The record was copied whole, so pointers into the source line must be replaced. Null z and m
    // pointers carry over as they are, and the others are redirected below.
    copy->sort_store = nullptr;
    copy->capacity = line->numpts;
    copy->points = reinterpret_cast<SgSimpleIntPoint*>(copy + 1);
    std::copy(line->points, line->points + n, copy->points);
    int64_t* next = reinterpret_cast<int64_t*>(copy->points + n);
    if (line->zvalues) {
        copy->zvalues = next;
        std::copy(line->zvalues, line->zvalues + n, next);
        next += n;
    }
    if (line->mvalues) {
        copy->mvalues = next;
        std::copy(line->mvalues, line->mvalues + n, next);
    }
    // The record sits at the start of the block, so both fields hold the same address. The block
    // is what gets freed, and first_only must not be freed separately.
    result->block = block;
    result->first_only = copy;
    return SG_SUCCESS;
}

/* Writes the runs opened by `marker` as the parts of shape s (arrays at `at`). */
void fill(SgShape* s, const SgShape* line, const SgPieceCollector& c, int64_t marker)
{
    int32_t n = 0;
    const SgClipVertex* v = c.buffer;
    const SgClipVertex* end = c.buffer + c.used;
    while (v < end) {
        const SgClipVertex* run_end = v + 1;
        while (run_end < end && run_end->x >= 0) ++run_end; /* markers are the only negative x */
        // Each matching run after the first is preceded by a separator point, which numpts
        // includes. Inside runs a b and c d, with an outside run between them, become a b (-1,0) c
        // d, so numpts is 5.
        if (v->x == marker) {
            if (n) {
                s->points[n] = {-1, 0};
                if (s->zvalues) s->zvalues[n] = 0;
                if (s->mvalues) s->mvalues[n] = -1;
                ++n;
            }
            for (const SgClipVertex* p = v + 1; p < run_end; ++p, ++n) {
                s->points[n] = {p->x, p->y};
                if (s->zvalues) s->zvalues[n] = p->z;
                if (s->mvalues) s->mvalues[n] = p->m;
            }
        }
        v = run_end;
    }
    s->numpts = n;
    s->entity = line->entity;
}

/* Room (records, marker included) of the runs opened by `marker`. */
size_t room(const SgPieceCollector& c, int64_t marker)
{
    // Counting the marker of each run pays for the separators fill writes. Two runs of two
    // vertices give 6 records, of which fill uses 5, as the first run needs no separator.
    size_t n = 0;
    const SgClipVertex* v = c.buffer;
    const SgClipVertex* end = c.buffer + c.used;
    while (v < end) {
        const SgClipVertex* run_end = v + 1;
        while (run_end < end && run_end->x >= 0) ++run_end;
        if (v->x == marker) n += static_cast<size_t>(run_end - v);
        v = run_end;
    }
    return n;
}

// Lays out one block as the wanted shape records first, then each shape's points, z and m in turn.
// The sizing loop and the placing loop must agree on rooms and on which arrays exist, or the
// arrays overrun the block.
SgStatus write_result(const SgShape* line, const SgPieceCollector& c, SgOverlayResult* result)
{
    const int64_t markers[2] = {SG_CLIP_MARKER_INSIDE, SG_CLIP_MARKER_OUTSIDE};
    const bool wanted[2] = {c.has_inside != 0, c.has_outside != 0};
    size_t rooms[2] = {0, 0};
    size_t per_point = sizeof(SgSimpleIntPoint) + (line->zvalues ? sizeof(int64_t) : 0) + (line->mvalues ? sizeof(int64_t) : 0);
    size_t bytes = 0;
    for (int k = 0; k < 2; ++k)
        if (wanted[k]) rooms[k] = room(c, markers[k]), bytes += sizeof(SgShape) + rooms[k] * per_point;
    void* block = SgsMalloc(bytes ? bytes : 8);
    if (!block) return SG_OUT_OF_MEMORY;
    result->block = block;
    SgShape* shapes = static_cast<SgShape*>(block);
    int records = (wanted[0] ? 1 : 0) + (wanted[1] ? 1 : 0);
    char* arrays = reinterpret_cast<char*>(shapes + records);
    // Counts the records in use rather than the kinds, so a result with only outside pieces puts
    // its shape in record 0.
    int slot = 0;
    for (int k = 0; k < 2; ++k) {
        if (!wanted[k]) continue;
        SgShape* s = &shapes[slot++];
        s->points = reinterpret_cast<SgSimpleIntPoint*>(arrays);
        arrays += rooms[k] * sizeof(SgSimpleIntPoint);
        if (line->zvalues) s->zvalues = reinterpret_cast<int64_t*>(arrays), arrays += rooms[k] * sizeof(int64_t);
        if (line->mvalues) s->mvalues = reinterpret_cast<int64_t*>(arrays), arrays += rooms[k] * sizeof(int64_t);
        s->capacity = static_cast<int32_t>(rooms[k]);
        // Must come after the array pointers are set, because fill tests them to decide whether to
        // write z and m.
        fill(s, line, c, markers[k]);
        (k == 0 ? result->common : result->first_only) = s;
    }
    return SG_SUCCESS;
}

} // namespace collect_detail

/* The run callback of the line-area overlay: collects one piece. */
void ov_stage_pieces(void* data, SgClipVertex* v, int32_t count)
{
    // Any status but success makes later runs be ignored. SG_TOO_FEW_POINTS is the exception: the
    // engine's hand_out resets it to success after the call and leaves that piece uncounted.
    SgPieceCollector* c = static_cast<SgPieceCollector*>(data);
    if (c->status != SG_SUCCESS) return;
    // The count includes the marker at v[0], so 2 means one vertex. Longer runs are also single
    // when each later vertex equals v[1]. This is tested before the has_ flags are set, so a
    // rejected run never asks for an empty shape.
    bool single = count == 2;
    if (count > 2) {
        single = true;
        for (int32_t i = 2; i < count && single; ++i) single = collect_detail::same_vertex(v[i], v[1]);
    }
    if (single) {
        c->status = SG_TOO_FEW_POINTS;
        return;
    }
    if (v[0].x == SG_CLIP_MARKER_INSIDE) c->has_inside = 1;
    else if (v[0].x == SG_CLIP_MARKER_OUTSIDE) c->has_outside = 1;
    else {
        c->status = SG_NO_RESULT;
        return;
    }
    // The sum is taken in 64 bits because two int32_t counts could overflow. Growth is to the
    // exact need: with 90 of 100 records used, a run of 30 makes the capacity 120.
    if (static_cast<int64_t>(c->used) + count > c->capacity) {
        const size_t want = static_cast<size_t>(c->used) + static_cast<size_t>(count);
        void* grown = SgsRealloc(c->buffer, want * sizeof(SgClipVertex), static_cast<size_t>(c->capacity) * sizeof(SgClipVertex));
        if (!grown || want > INT32_MAX) {
            c->status = SG_OUT_OF_MEMORY;
            return;
        }
        c->buffer = c->base = static_cast<SgClipVertex*>(grown);
        c->capacity = static_cast<int32_t>(want);
    }
    std::copy(v, v + count, c->buffer + c->used);
    c->used += count;
    ++c->pieces;
    c->status = SG_SUCCESS;
}

} // namespace sgov

// On success result->block owns the shapes, and common or first_only stays null when there are no
// pieces of that kind.
extern "C" SgStatus SgsLineAreaOverlay(SgShape* area, SgShape* line, SgOverlayResult* result)
{
    using namespace sgov;
    using namespace sgov::collect_detail;
    // The argument checks return before result is cleared, so on these errors the caller's result
    // keeps its old contents.
    if (!area || !line || !result || !area->points || !line->points) return SG_INVALID_POINTER;
    if (!(line->entity & (SG_ENTITY_LINE | SG_ENTITY_SIMPLE_LINE)) || !(area->entity & 0xff & SG_ENTITY_AREA))
        return SG_INVALID_ENTITY_TYPE;
    *result = {};
    try {
        if (!envelopes_meet(area->envelope, line->envelope)) return copy_line(line, result);
        const size_t n = 2 * (static_cast<size_t>(line->numpts) + static_cast<size_t>(area->numpts));
        const size_t records = n + std::min(n, kCollectorLimit);
        SgPieceCollector c = {};
        c.buffer = c.base = static_cast<SgClipVertex*>(SgsCalloc(records, sizeof(SgClipVertex)));
        if (!c.buffer || records > INT32_MAX) {
            SgsFree(c.buffer);
            return SG_OUT_OF_MEMORY;
        }
        c.capacity = static_cast<int32_t>(records);
        // The last argument must stay 1: it makes the engine open each run with a marker, without
        // which ov_stage_pieces reports SG_NO_RESULT. The work shape may be null because only the
        // shape callback path uses it.
        const int pieces = lpc_linear_clip_to_area(area, line, ov_stage_pieces, nullptr, &c, nullptr, 1);
        SgStatus st = SG_SUCCESS;
        // The collector's status is checked as well as the count and takes precedence, since the
        // engine goes on walking and counting pieces after the collector has failed.
        if (pieces < 0 || c.status != SG_SUCCESS) st = c.status != SG_SUCCESS ? c.status : pieces;
        else if (pieces == 0) st = SG_SHAPE_INTEGRITY_ERROR;
        else st = write_result(line, c, result);
        // write_result has copied the vertices into the result's own block, so the collector's
        // buffer is released here on success and failure alike.
        SgsFree(c.buffer);
        // Each shape is verified separately and may have its entity changed to a plain line, so
        // common and first_only can end up with different line types.
        for (SgShape* s : {result->common, result->first_only})
            if (st == SG_SUCCESS && s) st = verify_piece(s);
        // Both shapes lie inside the block, so their pointers are cleared along with it and a
        // failed call leaves an empty result.
        if (st != SG_SUCCESS) {
            SgsFreeOverlay(&result->block);
            *result = {};
        }
        return st;
    } catch (const std::bad_alloc&) {
        SgsFreeOverlay(&result->block);
        *result = {};
        return SG_OUT_OF_MEMORY;
    }
}
