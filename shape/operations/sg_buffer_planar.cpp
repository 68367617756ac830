/* The planar buffer: the area within a distance of a shape in the plane of its integer
 * coordinates. The shape is cut into pieces the corridor builder handles well (single points,
 * runs of monotone chains turning through at most two adjacent quadrants, small rings whole);
 * each piece's corridor is verified, widened on failure, and the corridors are unioned pairwise,
 * neighbours first, so that each takes part in about log2(pieces) unions. For an
 * area the union is a band along the boundary whose rings outside (growing) or inside
 * (shrinking) the area are kept and put together again as shells with their holes. This file
 * checks the input and drives these steps; the pieces, the pairwise union, the finishing of an
 * area and the records kept between calls are in the sg_buffer_planar_*.cpp files beside it. */
#include <math.h>

#include <algorithm>
#include <new>
#include <vector>

#include "shape/kernel/sg_staged.h"
#include "shape/model/sg_cancel.h"
#include "shape/model/sg_engine_buffers.h"
#include "shape/model/sg_shape.h"
#include "shape/operations/sg_buffer.h"
#include "shape/operations/sg_buffer_planar_work.h"

namespace sgbuf_planar {

thread_local SgBufferResume* open_resume = nullptr;

thread_local double filter_tolerance = 4.0;

SgCorridorStop* open_stop() { return open_resume ? &open_resume->stop : nullptr; }

/* The result record of the last planar buffer on this thread when that result is one corridor
 * exactly as its verification left it (a point, or a small one-part shape outlined whole):
 * verifying it again would change nothing, so the retries take it as verified. */
thread_local const SgShape* verified_as_is = nullptr;

/* The point's place on a Z-curve over the envelope, 32 bits a coordinate. */
uint64_t z_order(const Point& p, const SgIntEnvelope& e)
{
    const auto scaled = [](int64_t v, int64_t lo, int64_t hi) {
        const double span = static_cast<double>(hi - lo);
        return span > 0 ? static_cast<uint64_t>(static_cast<double>(v - lo) / span * 4294967295.0) : 0;
    };
    const auto spread = [](uint64_t v) {
        v &= 0xFFFFFFFFu;
        v = (v | (v << 16)) & 0x0000FFFF0000FFFFull;
        v = (v | (v << 8)) & 0x00FF00FF00FF00FFull;
        v = (v | (v << 4)) & 0x0F0F0F0F0F0F0F0Full;
        v = (v | (v << 2)) & 0x3333333333333333ull;
        v = (v | (v << 1)) & 0x5555555555555555ull;
        return v;
    };
    return spread(scaled(p.x, e.minx, e.maxx)) | (spread(scaled(p.y, e.miny, e.maxy)) << 1);
}

/* Fills the circle template of circle.n points. The template depends on n alone, so the
 * steps last built on this thread are copied while n stays the same (a buffer per SQL row
 * asks for the same n every time), instead of computing 96 sines and cosines again. */
bool circle_template(SgCircleTemplate& circle)
{
    thread_local int32_t built_n = 0;
    thread_local SgCircleTemplateStep built[96];
    if (circle.n != built_n) {
        SgCircleTemplate fresh = {circle.n, built};
        built_n = 0;
        if (SgsGenerateCircleTemplate(&fresh) != SG_SUCCESS) return false;
        built_n = circle.n;
    }
    std::copy(built, built + built_n, circle.steps);
    return true;
}

bool beyond_range(const SgIntEnvelope& e, int64_t o)
{
    const int64_t top = INT64_C(1) << 53;
    return e.minx - o < 1 || e.miny - o < 1 || o >= top - e.maxx || o >= top - e.maxy;
}

SgStatus pieces_and_union(SgShape* input, SgShape* result, const SgCircleTemplate& circle, int32_t max_points,
                          double abs_d, bool positive, bool small, bool whole, Borrowed& w, Cutter& cut,
                          Accumulator& acc);

SgStatus shape_buffer(SgShape* input, SgShape* result, int32_t n, int32_t max_points, double d)
{
    verified_as_is = nullptr;
    const double abs_d = fabs(d);
    if (!(abs_d >= 1) || abs_d + 0.5 > 9223372036854775807.0) return SG_CORRIDOR_OUT_OF_RANGE;
    const int64_t o = static_cast<int64_t>(abs_d + 1);
    if (beyond_range(input->envelope, o)) return SG_CORRIDOR_OUT_OF_RANGE;
    SgCircleTemplateStep steps[96];
    SgCircleTemplate circle = {n, steps};
    if (!circle_template(circle)) return SG_NO_RESULT;
    const int base = input->entity & 0xFF;
    if (base != SG_ENTITY_AREA && d < 0) d = abs_d;
    if (input->entity == SG_ENTITY_POINT) {
        if (input->numpts != 1) return SG_INVALID_ENTITY_TYPE;
        if (SgStatus st = genbuffer(input, result, max_points, &circle, d)) return st;
        buf_flush_out_feature(result);
        if (result->entity != SG_ENTITY_NIL) verified_as_is = result;
        return SG_SUCCESS;
    }
    bool whole = false;
    switch (base) {
    case SG_ENTITY_LINE: break;
    case SG_ENTITY_POINT:
        if (input->numpts < 2) return SG_INVALID_ENTITY_TYPE;
        break;
    case SG_ENTITY_SIMPLE_LINE: whole = input->zvalues == nullptr; break;
    case SG_ENTITY_AREA: whole = true; break;
    default: return SG_INVALID_ENTITY_TYPE;
    }
    const bool positive = d > 0;
    const SgIntEnvelope& e = input->envelope;
    const bool small = 2 * o >= e.maxx - e.minx || 2 * o >= e.maxy - e.miny;
    if (small && !positive) {
        buf_make_nullfeature(result);
        return SG_SUCCESS;
    }
    /* Work block: W. The partial unions live in records sized by their need rather than in
     * two regions of the maximum, which a buffer far below its capacity never touches and
     * whose clearing cost as much as the buffer itself. */
    const size_t block_points = std::max<size_t>(static_cast<size_t>(input->numpts), 1);
    Point* block = static_cast<Point*>(SgsEngineBufferAcquire(SG_ENGINE_PLANAR_BUFFER, block_points * sizeof(Point)));
    if (!block) return SG_OUT_OF_MEMORY;
    struct BlockFree {
        Point* p;
        ~BlockFree() { SgsEngineBufferRelease(SG_ENGINE_PLANAR_BUFFER, p); }
    } block_free{block};
    if (SgsCancelRequested()) return SG_INTERRUPTED;

    Accumulator acc(input->coordref, max_points);
    Borrowed w, piece;
    for (Borrowed* b : {&w, &piece})
        if (SgStatus st = b->create(input->coordref)) return st;
    w.lend(block, input->numpts);
    w->entity = input->entity;
    w->envelope = input->envelope;
    SgsShapeSetExtentFlag(w.get(), 1);
    Cutter cut = {result, max_points, &circle, abs_d, 2 * o, &acc, &piece};

    SgBufferResume* resume = open_resume;
    const double key_distance = d;
    if (resume && resume->matches(input, n, max_points, key_distance)) {
        acc.adopt(resume->stack, resume->pieces);
        cut.skip = resume->done;
        resume->held = false;
    }
    const SgStatus st = pieces_and_union(input, result, circle, max_points, abs_d, positive, small, whole, w, cut, acc);
    if (st == SG_TOO_MANY_POINTS && resume && !acc.has_pending()) {
        /* Keep what is finished for the call with a larger maximum. */
        resume->drop();
        acc.release(resume->stack);
        resume->pieces = acc.pieces;
        resume->done = std::max(cut.done, cut.skip);
        resume->input = input;
        resume->numpts = input->numpts;
        resume->entity = input->entity;
        resume->envelope = input->envelope;
        resume->digest = SgBufferResume::digest_of(input);
        resume->points_per_circle = n;
        resume->max_points = max_points;
        resume->distance = key_distance;
        resume->held = true;
    }
    return st;
}

/* Whether a status of genbuffer says that the corridor it drew would not verify, rather than
 * that it ran out of room, memory or range. */
bool outline_failed(SgStatus st)
{
    return st != SG_SUCCESS && st != SG_OUT_OF_MEMORY && st != SG_TOO_MANY_POINTS && st != SG_CORRIDOR_OUT_OF_RANGE;
}

/* The pieces of the input (after the checks) through the accumulator, and the finishing. */
SgStatus pieces_and_union(SgShape* input, SgShape* result, const SgCircleTemplate& circle, int32_t max_points,
                          double abs_d, bool positive, bool small, bool whole, Borrowed& w, Cutter& cut,
                          Accumulator& acc)
{
    const int base = input->entity & 0xFF;
    if (SgStatus st = acc.settle()) return st;
    if (base == SG_ENTITY_POINT) {
        /* The points in the order of a Z-curve over the envelope, so that the pairwise unions
         * join near neighbours and far-apart groups meet with disjoint envelopes. */
        std::vector<int32_t> order(static_cast<size_t>(input->numpts));
        std::vector<uint64_t> key(order.size());
        for (int32_t i = 0; i < input->numpts; ++i) {
            order[static_cast<size_t>(i)] = i;
            key[static_cast<size_t>(i)] = z_order(input->points[i], input->envelope);
        }
        std::stable_sort(order.begin(), order.end(), [&key](int32_t a, int32_t b) {
            return key[static_cast<size_t>(a)] < key[static_cast<size_t>(b)];
        });
        for (const int32_t i : order) {
            Point* pt = &input->points[i];
            if (SgStatus st = cut.buffer(pt, pt, {pt->x, pt->y, pt->x, pt->y}, SG_ENTITY_POINT)) return st;
        }
    } else {
        if (whole) {
            std::copy(input->points, input->points + input->numpts, w->points);
            w->numpts = input->numpts;
        } else if (SgStatus st = copy_line_parts(input, w.get(), cut)) {
            return st;
        }
        Staged sw;
        if (w->numpts > 0) {
            bool kept_all = false;
            if (SgsCancelRequested()) return SG_INTERRUPTED;
            if (SgStatus st = simplify(w.get(), kept_all)) return st;
            if (SgsCancelRequested()) return SG_INTERRUPTED;
            /* The filter kept each line part whole: a piece that is a whole part needs no
             * filtering at the same tolerance again. */
            if (kept_all && (w->entity & 0xFF) != SG_ENTITY_AREA) cut.settled_w = w.get();
            sw.s.shape = w.get();
            if (SgStatus st = SgsStageShape(&sw.s, nullptr)) return st;
            if (SgsCancelRequested()) return SG_INTERRUPTED;
            const bool one_part = (w->entity == SG_ENTITY_AREA && sw.s.part_count == 1) ||
                                  (w->entity == SG_ENTITY_SIMPLE_LINE && sw.s.shell_count == 1);
            /* One corridor ring stands for the buffer unless the shape could close off a hole
             * beyond its outline (a line bending back in both axes whose ends or sides come
             * within twice the distance): such a shape is cut into pieces, whose union keeps
             * the holes. */
            const SgStagedShell* first = sw.s.shells_first;
            if (small && whole && one_part && first < sw.s.shells_end &&
                !may_enclose(first->first_point, first->last_point)) {
                const double settled = w->entity == SG_ENTITY_SIMPLE_LINE &&
                                               cut.whole_part(w->points, w->points + w->numpts - 1)
                                           ? filter_tolerance
                                           : 0;
                const SgStatus st = genbuffer(w.get(), result, max_points, &circle, abs_d, settled);
                if (st == SG_SUCCESS) {
                    buf_flush_out_feature(result);
                    if (result->entity != SG_ENTITY_NIL) verified_as_is = result;
                    return SG_SUCCESS;
                }
                /* A line that turns back sharply within the distance can leave offsets on the
                 * inner side of a turn that never meet, which the walk of the whole line does
                 * not cut into a simple outline: its pieces, each turning less, are outlined
                 * and united instead. */
                if (!outline_failed(st) || w->entity != SG_ENTITY_SIMPLE_LINE) return st;
                whole = false;
            }
            for (const SgStagedShell* sh = sw.s.shells_first; sh < sw.s.shells_end; ++sh)
                if (SgStatus st = cut.shell(*sh, whole)) return st;
        }
        if (acc.pieces == 0) {
            buf_make_nullfeature(result);
            return SG_SUCCESS;
        }
        bool as_verified = false, as_is = true;
        if (SgStatus st = acc.finish(result, as_verified)) return st;
        if (base == SG_ENTITY_AREA) {
            if (SgStatus st = finish_area(result, sw, positive, as_is)) return st;
        } else {
            buf_flush_out_feature(result);
        }
        if (as_verified && as_is) verified_as_is = result;
        return SG_SUCCESS;
    }
    if (acc.pieces == 0) {
        buf_make_nullfeature(result);
        return SG_SUCCESS;
    }
    bool as_verified = false;
    if (SgStatus st = acc.finish(result, as_verified)) return st;
    buf_flush_out_feature(result);
    if (as_verified) verified_as_is = result;
    return SG_SUCCESS;
}

} // namespace sgbuf_planar

extern "C" {

void buf_flush_out_feature(SgShape* result)
{
    if (!result->zvalues && !result->mvalues) return;
    for (int32_t i = 0; i < result->numpts; ++i) {
        if (result->zvalues) result->zvalues[i] = 0;
        if (result->mvalues) result->mvalues[i] = -1;
    }
}

void buf_make_nullfeature(SgShape* result)
{
    SgsShapeSortStoreFree(result);
    result->numpts = 0;
    result->entity = SG_ENTITY_NIL;
    result->envelope = {INT64_MAX, INT64_MAX, 0, 0};
    SgsShapeSetCalcFlags(result, 0);
}

SgBufferResume* SgsBufferResumeOpen(void)
{
    SgBufferResume* r = new (std::nothrow) SgBufferResume;
    if (!r) return nullptr;
    r->outer = sgbuf_planar::open_resume;
    sgbuf_planar::open_resume = r;
    return r;
}

void SgsBufferResumeClose(SgBufferResume* resume)
{
    if (!resume) return;
    if (sgbuf_planar::open_resume == resume) sgbuf_planar::open_resume = resume->outer;
    resume->drop();
    resume->drop_scaled();
    delete resume;
}

int SgsBufferResultVerified(const SgShape* result)
{
    return result && sgbuf_planar::verified_as_is == result;
}

SgStatus SgsShapeBuffer(SgShape* input, SgShape* result, int32_t points_per_circle, int32_t max_points,
                        double distance)
{
    sgbuf_planar::verified_as_is = nullptr;
    try {
        return sgbuf_planar::shape_buffer(input, result, points_per_circle, max_points, distance);
    } catch (const std::bad_alloc&) {
        return SG_OUT_OF_MEMORY;
    }
}

} // extern "C"
