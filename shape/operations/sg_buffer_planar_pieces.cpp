/* The pieces of the planar buffer's work shape W and their corridors: W is simplified (the
 * answer kept for a resumed call), a line's parts are copied into it without repeated points,
 * and the cutter hands each piece (a point, a whole small ring, or a run of monotone chains
 * turning through at most two adjacent quadrants) to the corridor builder, whose verified
 * outline joins the pairwise union. */
#include <stdint.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "shape/kernel/sg_filter.h"
#include "shape/kernel/sg_staged.h"
#include "shape/kernel/sg_verify.h"
#include "shape/model/sg_nvelop.h"
#include "shape/model/sg_shape.h"
#include "shape/operations/sg_buffer.h"
#include "shape/operations/sg_buffer_planar_work.h"

namespace sgbuf_planar {

SgIntEnvelope envelope_of(const Point* first, const Point* last)
{
    SgIntEnvelope e = {INT64_MAX, INT64_MAX, INT64_MIN, INT64_MIN};
    for (const Point* p = first; p <= last; ++p) {
        e.minx = std::min(e.minx, p->x), e.miny = std::min(e.miny, p->y);
        e.maxx = std::max(e.maxx, p->x), e.maxy = std::max(e.maxy, p->y);
    }
    return e;
}

/* The corridor of an open line piece as the union of the corridors of its two halves, which
 * share the middle vertex: the buffer of a line is the union of the buffers of its parts, and a
 * half whose own walk fails is split again, down to single segments, whose corridors need no
 * walk. The corridor walk tests each element only against the elements up to the next vertex
 * on the piece's envelope, and not beyond an arc whose vertex bulges past the chord to there; a
 * line that comes back beside itself from the far side of such a vertex (a loop whose inner
 * offsets cross those of the line's other end) keeps a loop that no wider distance removes.
 * The union is verified, so that it is kept as a corridor is. */
SgStatus split_corridor(const SgShape* piece, SgShape* result, int32_t max_points, const SgCircleTemplate* circle,
                        double distance)
{
    Point* const first = piece->points;
    Point* const last = piece->points + piece->numpts - 1;
    Point* const middle = first + (last - first) / 2;
    Accumulator acc(piece->coordref, max_points);
    Borrowed half;
    if (SgStatus st = half.create(piece->coordref)) return st;
    for (const auto& [from, to] : {std::pair{first, middle}, std::pair{middle, last}}) {
        if (SgStatus st = acc.keep_pending()) return st;
        half.lend(from, static_cast<int32_t>(to - from + 1));
        half->numpts = static_cast<int32_t>(to - from + 1);
        half->entity = SG_ENTITY_SIMPLE_LINE;
        half->envelope = envelope_of(from, to);
        SgsShapeSetExtentFlag(half.get(), 1);
        if (SgStatus st = genbuffer(half.get(), result, max_points, circle, distance)) return st;
        if (SgStatus st = acc.add(result)) return st;
    }
    if (acc.pieces == 0) {
        buf_make_nullfeature(result);
        return SG_SUCCESS;
    }
    bool as_verified = false;
    if (SgStatus st = acc.finish(result, as_verified)) return st;
    if (as_verified) return SG_SUCCESS;
    SgsShapeSetCalcFlags(result, 0);
    return SgsShapeVerify(result);
}

/* Whether a piece's corridor may be made of its halves': an open run of three points or more,
 * or, where closed: a closed run of four points or more (a ring taken whole). */
bool splittable(const SgShape* piece, bool closed)
{
    if (piece->entity != SG_ENTITY_SIMPLE_LINE || piece->numpts < (closed ? 4 : 3)) return false;
    const Point* p = piece->points;
    if (same(p[0], p[piece->numpts - 1]) != closed) return false;
    return std::none_of(p, p + piece->numpts, [](const Point& q) { return SgIsPartSeparator(q); });
}

/* Whether a status of the halves' union leaves the widening passes to try. */
bool widening_may_help(SgStatus st) { return st != SG_TOO_MANY_POINTS && st != SG_OUT_OF_MEMORY; }

SgStatus genbuffer(const SgShape* piece, SgShape* result, int32_t max_points, const SgCircleTemplate* circle,
                   double distance, double settled)
{
    SgStatus verified = SG_NO_RESULT;
    bool collapsed = false; /* a walk cut its whole outline away */
    for (int pass = 1; pass <= 10; ++pass, distance += SG_BUFFER_RETRY_STEP) {
        for (int32_t mode : {1, 0}) {
            const int32_t n =
                SgsCorBufResumable(piece, result->points, max_points, circle, mode, distance, open_stop(), settled);
            if (n < 0) return n;
            if (n == 0) {
                buf_make_nullfeature(result);
                return SG_SUCCESS;
            }
            collapsed = collapsed || n < 4;
            SgsShapeSortStoreFree(result);
            result->numpts = n;
            result->entity = SG_ENTITY_AREA;
            SgsShapeSetCalcFlags(result, 0);
            buf_flush_out_feature(result);
            verified = SgsShapeVerify(result);
            if (verified == SG_SUCCESS) return SG_SUCCESS;
        }
        /* Both walks of an open line failed at the distance asked: its halves' corridors, at
         * that distance, before any widening moves the outline. So too a ring taken whole
         * whose walk cut its whole outline away, leaving fewer points than a ring (seen on a
         * ring through one vertex twice, as two small holes touching at a vertex are staged,
         * at distances many times their size): the wider distances of the passes cut it away
         * as well, and the buffer of a ring is the union of its halves' buffers. */
        if (pass == 1 && (splittable(piece, false) || (collapsed && splittable(piece, true)))) {
            const SgStatus st = split_corridor(piece, result, max_points, circle, distance);
            if (st == SG_SUCCESS || !widening_may_help(st)) return st;
        }
    }
    return verified;
}

bool Cutter::whole_part(const Point* first, const Point* last) const
{
    const SgShape* w = settled_w;
    return w && first >= w->points && last < w->points + w->numpts && (first == w->points || SgIsPartSeparator(first[-1])) &&
           (last == w->points + w->numpts - 1 || SgIsPartSeparator(last[1]));
}

SgStatus Cutter::buffer(Point* first, Point* last, const SgIntEnvelope& env, int16_t entity)
{
    if (done < skip) {
        ++done;
        return SG_SUCCESS;
    }
    if (SgStatus st = acc->keep_pending()) return st;
    SgShape* p = piece->get();
    piece->lend(first, static_cast<int32_t>(last - first + 1));
    p->numpts = static_cast<int32_t>(last - first + 1);
    p->entity = entity;
    p->envelope = env;
    SgsShapeSetExtentFlag(p, 1);
    const double settled = entity == SG_ENTITY_SIMPLE_LINE && whole_part(first, last) ? filter_tolerance : 0;
    if (SgStatus st = genbuffer(p, result, max_points, circle, distance, settled)) return st;
    ++done;
    return acc->add(result);
}

/* Vertices of a piece per vertex of it on its envelope, above which the piece is cut. */
constexpr int64_t kRunPerExtreme = 128;

SgStatus Cutter::group(Point* first, Point* last, const SgIntEnvelope& env)
{
    /* The corridor walk scans from each element to the next arc at a vertex on the piece's
     * envelope: a long smooth run with few such vertices (an arc of many short segments) costs
     * it the square of its length. Such a run is cut into pieces of kRunPerExtreme segments,
     * whose corridors unite to the same buffer; a zigzag, all of whose vertices lie on its
     * envelope, stays one piece. */
    int64_t extremes = 0;
    for (const Point* p = first; p <= last; ++p)
        extremes += p->x == env.minx || p->x == env.maxx || p->y == env.miny || p->y == env.maxy;
    if ((last - first) / (extremes + 1) <= kRunPerExtreme) return buffer(first, last, env, SG_ENTITY_SIMPLE_LINE);
    for (Point* p = first; p < last; p += kRunPerExtreme) {
        Point* q = last - p > kRunPerExtreme ? p + kRunPerExtreme : last;
        if (SgStatus st = buffer(p, q, envelope_of(p, q), SG_ENTITY_SIMPLE_LINE)) return st;
    }
    return SG_SUCCESS;
}

bool may_enclose(const Point* first, const Point* last)
{
    const bool ring = first < last && same(*first, *last);
    /* The number of times the run's direction along one axis turns back, around a ring
     * including the turn from its last segment to its first. */
    const auto turns = [&](int64_t Point::*axis) {
        int first_sign = 0, sign = 0, count = 0;
        for (const Point* p = first; p < last; ++p) {
            const int64_t step = p[1].*axis - p->*axis;
            const int s = (step > 0) - (step < 0);
            if (s == 0) continue;
            if (sign != 0 && s != sign) ++count;
            if (first_sign == 0) first_sign = s;
            sign = s;
        }
        if (ring && sign != 0 && sign != first_sign) ++count;
        return count;
    };
    const int allowed = ring ? 2 : 0;
    return turns(&Point::x) > allowed && turns(&Point::y) > allowed;
}

SgStatus Cutter::shell(const SgStagedShell& sh, bool whole)
{
    const SgIntEnvelope& e = sh.envelope;
    if (whole && (reach2 > e.maxx - e.minx || reach2 > e.maxy - e.miny) &&
        !may_enclose(sh.first_point, sh.last_point))
        return buffer(sh.first_point, sh.last_point, envelope_of(sh.first_point, sh.last_point),
                      SG_ENTITY_SIMPLE_LINE);
    for (const SgStagedPath* c = sh.chains_first; c < sh.chains_end;) {
        if (c->path_class > 3) {
            ++c;
            continue;
        }
        bool marked[4] = {false, false, false, false};
        const SgStagedPath* g = c;
        SgIntEnvelope env = {INT64_MAX, INT64_MAX, INT64_MIN, INT64_MIN};
        for (; g < sh.chains_end && g->path_class <= 3 && !marked[g->path_class]; ++g) {
            marked[(g->path_class + 2) % 4] = true;
            for (const Point* q : {g->first_point, g->last_point}) {
                env.minx = std::min(env.minx, q->x), env.miny = std::min(env.miny, q->y);
                env.maxx = std::max(env.maxx, q->x), env.maxy = std::max(env.maxy, q->y);
            }
        }
        if (SgStatus st = group(c->first_point, (g - 1)->last_point, env)) return st;
        c = g;
    }
    return SG_SUCCESS;
}

SgStatus copy_line_parts(const SgShape* in, SgShape* w, Cutter& cut)
{
    int32_t n = 0;
    const Point* p = in->points;
    for (int32_t i = 0; i < in->numpts;) {
        int32_t end = i;
        while (end < in->numpts && !SgIsPartSeparator(p[end])) ++end;
        const int32_t before = n;
        if (n > 0) w->points[n++] = {-1, 0}; /* room: the input has a separator here too */
        const int32_t start = n;
        for (int32_t k = i; k < end; ++k)
            if (n == start || !same(w->points[n - 1], p[k])) w->points[n++] = p[k];
        if (n - start <= 1) {
            n = before;
            if (end > i) {
                const Point single = p[i];
                Point* slot = &w->points[n];
                *slot = single;
                if (SgStatus st = cut.buffer(slot, slot, {single.x, single.y, single.x, single.y}, SG_ENTITY_POINT))
                    return st;
            }
        }
        i = end + 1;
    }
    w->numpts = n;
    if (n > 0 && n < in->numpts) {
        if (SgStatus st = SgsNvelop(w)) return st;
    }
    return SG_SUCCESS;
}

bool same_envelope(const SgIntEnvelope& a, const SgIntEnvelope& b)
{
    return a.minx == b.minx && a.miny == b.miny && a.maxx == b.maxx && a.maxy == b.maxy;
}

SgStatus simplify(SgShape* w, bool& kept_all)
{
    kept_all = false;
    SgBufferResume* r = open_resume;
    if (r && r->simplified && r->simplify_tolerance == filter_tolerance && r->simplify_entity == w->entity &&
        same_envelope(r->simplify_envelope, w->envelope) &&
        r->simplify_in.size() == static_cast<size_t>(w->numpts) &&
        std::equal(r->simplify_in.begin(), r->simplify_in.end(), w->points, same)) {
        std::copy(r->simplify_out.begin(), r->simplify_out.end(), w->points);
        w->numpts = static_cast<int32_t>(r->simplify_out.size());
        kept_all = r->simplify_out.size() == r->simplify_in.size();
        return SG_SUCCESS;
    }
    if (r) {
        r->simplified = false;
        r->simplify_tolerance = filter_tolerance;
        r->simplify_in.assign(w->points, w->points + w->numpts);
        r->simplify_entity = w->entity;
        r->simplify_envelope = w->envelope;
    }
    SgShape* copy = nullptr;
    if (SgStatus st = SgShapeCreate(w->coordref, &copy)) return st;
    SgStatus st = SgsShapeAllocate(copy, w->numpts, 0, 0);
    if (st == SG_SUCCESS) {
        std::copy(w->points, w->points + w->numpts, copy->points);
        copy->numpts = w->numpts;
        copy->entity = w->entity;
        copy->envelope = w->envelope;
        const int32_t n = SgsFilterFeat(copy, filter_tolerance);
        if (n >= 0) {
            kept_all = n == w->numpts;
            std::copy(copy->points, copy->points + n, w->points);
            w->numpts = n;
        } else if (n != SG_SHAPE_INTEGRITY_ERROR) {
            st = n;
        }
    }
    SgShapeFree(copy);
    if (r && st == SG_SUCCESS) {
        r->simplify_out.assign(w->points, w->points + w->numpts);
        r->simplified = true;
    }
    return st;
}

} // namespace sgbuf_planar
