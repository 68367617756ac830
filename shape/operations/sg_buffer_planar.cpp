/* The planar buffer: the area within a distance of a shape in the plane of its integer
 * coordinates. The shape is cut into pieces the corridor builder handles well (single points,
 * runs of monotone chains turning through at most two adjacent quadrants, small rings whole);
 * each piece's corridor is verified, widened on failure, and the corridors are unioned pairwise,
 * neighbours first, so that each takes part in about log2(pieces) unions. For an
 * area the union is a band along the boundary whose rings outside (growing) or inside
 * (shrinking) the area are kept and put together again as shells with their holes. */
#include <math.h>

#include <algorithm>
#include <new>
#include <vector>

#include "shape/kernel/sg_filter.h"
#include "shape/kernel/sg_ring_loops.h"
#include "shape/kernel/sg_staged.h"
#include "shape/kernel/sg_verify.h"
#include "shape/model/sg_coordref.h"
#include "shape/model/sg_engine_buffers.h"
#include "shape/model/sg_host.h"
#include "shape/model/sg_memory.h"
#include "shape/model/sg_nvelop.h"
#include "shape/model/sg_shape.h"
#include "shape/operations/sg_buffer.h"
#include "shape/operations/sg_overlay_ops.h"

namespace sgbuf_planar {

using Point = SgSimpleIntPoint;

bool separator(const Point& p) { return p.x == -1 && p.y == 0; }
bool same(const Point& a, const Point& b) { return a.x == b.x && a.y == b.y; }

/* Whether records may outlive the buffer that made them: not with a host that frees its
 * memory when each call ends (the external-procedure library), which keeps none for a later
 * call. */
bool keep_records() { return !SgsHostHooks()->frees_at_call_end; }

/* Makes a kept record look as a record new from SgShapeCreate on coordref would, its point
 * array aside: false when the coordinate reference could not be copied. */
bool reset_as_new(SgShape* s, const SgCoordRef* coordref)
{
    if (!SgCoordRefIsEqual(s->coordref, coordref)) {
        SgCoordRef* copy = nullptr;
        if (SgCoordRefCreate(&copy) != SG_SUCCESS) return false;
        if (SgCoordRefDuplicate(coordref, copy) != SG_SUCCESS) {
            SgCoordRefFree(copy);
            return false;
        }
        SgCoordRefFree(s->coordref);
        s->coordref = copy;
    }
    SgsShapeSortStoreFree(s);
    SgsFree(s->zvalues);
    SgsFree(s->mvalues);
    s->zvalues = s->mvalues = nullptr;
    s->numpts = 0;
    s->entity = SG_ENTITY_NIL;
    s->envelope = {0, 0, 0, 0};
    s->zmin = s->zmax = s->mmin = s->mmax = 0;
    s->area = s->length = 0;
    s->flags = 0;
    return true;
}

/* Records without a point array that earlier buffers on this thread left, for the records
 * that borrow one: a buffer per SQL row makes two of them on every call. */
class BorrowerPool {
public:
    ~BorrowerPool()
    {
        for (SgShape* s : records_) SgShapeFree(s);
    }
    void give(SgShape* s)
    {
        if (keep_records() && records_.size() < kKept && !s->parametric) {
            try {
                records_.push_back(s);
                return;
            } catch (const std::bad_alloc&) {
            }
        }
        SgShapeFree(s);
    }
    SgShape* take(const SgCoordRef* coordref)
    {
        if (records_.empty() || !reset_as_new(records_.back(), coordref)) return nullptr;
        SgShape* s = records_.back();
        records_.pop_back();
        return s;
    }

private:
    static constexpr size_t kKept = 4;
    std::vector<SgShape*> records_;
};

BorrowerPool& borrower_pool()
{
    thread_local BorrowerPool pool;
    return pool;
}

/* A shape record whose point array belongs to someone else (the work block or another shape):
 * the array is detached before the record is freed or kept for the next borrower. */
class Borrowed {
public:
    Borrowed() = default;
    Borrowed(const Borrowed&) = delete;
    Borrowed& operator=(const Borrowed&) = delete;
    ~Borrowed()
    {
        if (!s_) return;
        SgsShapeSortStoreFree(s_);
        s_->points = nullptr;
        s_->capacity = 0;
        borrower_pool().give(s_);
    }
    SgStatus create(const SgCoordRef* cr)
    {
        if ((s_ = borrower_pool().take(cr))) return SG_SUCCESS;
        if (SgStatus st = SgShapeCreate(cr, &s_)) return st;
        SgsFree(s_->points);
        s_->points = nullptr;
        s_->capacity = 0;
        return SG_SUCCESS;
    }
    void lend(Point* points, int32_t capacity)
    {
        s_->points = points;
        s_->capacity = capacity;
    }
    SgShape* get() const { return s_; }
    SgShape* operator->() const { return s_; }

private:
    SgShape* s_ = nullptr;
};

/* Staging block freed on scope exit. */
struct Staged {
    SgStagedShape s = {};
    ~Staged() { SgsFree(s.block); }
};

SgIntEnvelope envelope_of(const Point* first, const Point* last)
{
    SgIntEnvelope e = {INT64_MAX, INT64_MAX, INT64_MIN, INT64_MIN};
    for (const Point* p = first; p <= last; ++p) {
        e.minx = std::min(e.minx, p->x), e.miny = std::min(e.miny, p->y);
        e.maxx = std::max(e.maxx, p->x), e.maxy = std::max(e.maxy, p->y);
    }
    return e;
}

/* Copies count, type, envelope and points of src into dst. verified: src is a corridor as its
 * verification left it, whose cached area and length were measured on these very points, so
 * dst keeps them instead of having them measured again by the union. */
void copy_outline(const SgShape* src, SgShape* dst, bool verified = false)
{
    std::copy(src->points, src->points + src->numpts, dst->points);
    dst->numpts = src->numpts;
    dst->entity = src->entity;
    dst->envelope = src->envelope;
    SgsShapeSetCalcFlags(dst, 0);
    SgsShapeSetExtentFlag(dst, 1);
    const int16_t measured = SG_FLAG_AREA_VALID | SG_FLAG_LENGTH_VALID;
    if (verified && (src->flags & measured) == measured && !(dst->flags & SG_FLAG_INCLUSIONS_ARE_RINGS)) {
        dst->area = src->area;
        dst->length = src->length;
        dst->flags = static_cast<int16_t>(dst->flags | measured);
    }
    SgsShapeSortStoreFree(dst);
}

/* Where a corridor that runs out of room is kept for the next call, or null. */
SgCorridorStop* open_stop();

/* The corridor of one piece into the result, verified; widened by the retry step after both
 * modes fail, ten passes at most. */
SgStatus genbuffer(const SgShape* piece, SgShape* result, int32_t max_points, const SgCircleTemplate* circle,
                   double distance, bool settled = false)
{
    SgStatus verified = SG_NO_RESULT;
    for (int pass = 1; pass <= 10; ++pass, distance += SG_BUFFER_RETRY_STEP) {
        for (int32_t mode : {1, 0}) {
            const int32_t n =
                SgsCorBufResumable(piece, result->points, max_points, circle, mode, distance, open_stop(), settled);
            if (n < 0) return n;
            if (n == 0) {
                buf_make_nullfeature(result);
                return SG_SUCCESS;
            }
            SgsShapeSortStoreFree(result);
            result->numpts = n;
            result->entity = SG_ENTITY_AREA;
            SgsShapeSetCalcFlags(result, 0);
            buf_flush_out_feature(result);
            verified = SgsShapeVerify(result);
            if (verified == SG_SUCCESS) return SG_SUCCESS;
        }
    }
    return verified;
}

/* The running union of the pieces' corridors, built pairwise: a stack of partial unions in
 * which each entry holds the union of twice as many consecutive pieces as the entry above it
 * (a binary counter). Every corridor so takes part in about log2(pieces) unions instead of one
 * per later piece, and each union joins neighbours along the shape. A union whose operands
 * together reach the maximum points answers -2012 before it is built, as does one whose result
 * would not fit the maximum. Partial unions live in a few records made here, reused across
 * the call and grown only when a union needs more room. */
struct PartialUnion {
    SgShape* shape;
    int32_t pieces;
};

/* Records of partial unions that earlier buffers on this thread left, so that a buffer per
 * SQL row does not create and grow its records anew each time. A few are kept, none of more
 * than 65536 points, so a thread holds at most a few megabytes. */
class RecordPool {
public:
    ~RecordPool()
    {
        for (SgShape* s : records_) SgShapeFree(s);
    }
    void give(SgShape* s)
    {
        if (keep_records() && records_.size() < kKept && s->capacity <= kLargest && !s->parametric) {
            try {
                records_.push_back(s);
                return;
            } catch (const std::bad_alloc&) {
            }
        }
        SgShapeFree(s);
    }
    /* The kept record with the largest capacity up to max_points, made to look as a record
     * new from SgShapeCreate on coordref would (its point array aside); null when none fits. */
    SgShape* take(const SgCoordRef* coordref, int32_t max_points)
    {
        size_t pick = records_.size();
        for (size_t i = 0; i < records_.size(); ++i)
            if (records_[i]->capacity <= max_points &&
                (pick == records_.size() || records_[i]->capacity > records_[pick]->capacity))
                pick = i;
        if (pick == records_.size()) return nullptr;
        SgShape* s = records_[pick];
        if (!reset_as_new(s, coordref)) return nullptr;
        records_.erase(records_.begin() + static_cast<std::ptrdiff_t>(pick));
        return s;
    }

private:
    static constexpr size_t kKept = 8;
    static constexpr int32_t kLargest = 1 << 16;
    std::vector<SgShape*> records_;
};

RecordPool& record_pool()
{
    thread_local RecordPool pool;
    return pool;
}

class Accumulator {
public:
    Accumulator(const SgCoordRef* coordref, int32_t max_points) : coordref_(coordref), max_points_(max_points) {}
    Accumulator(const Accumulator&) = delete;
    Accumulator& operator=(const Accumulator&) = delete;
    ~Accumulator()
    {
        for (SgShape* s : owned_) record_pool().give(s);
    }

    int32_t pieces = 0;

    /* The corridor now in result, as genbuffer verified it, joins the union. The first one
     * stays where it is until keep_pending() copies it out before result is written again. */
    SgStatus add(SgShape* result)
    {
        if (result->entity == SG_ENTITY_NIL) return SG_SUCCESS;
        if (pieces == 0 && stack_.empty()) {
            pending_ = result;
            pieces = 1;
            return SG_SUCCESS;
        }
        SgShape* s = nullptr;
        if (SgStatus st = take(s, result->numpts)) return st;
        copy_outline(result, s, true);
        stack_.push_back({s, 1});
        ++pieces;
        return settle();
    }

    /* Copies the first corridor out of the record it was outlined in, onto the stack. */
    SgStatus keep_pending()
    {
        if (!pending_) return SG_SUCCESS;
        SgShape* s = nullptr;
        if (SgStatus st = take(s, pending_->numpts)) return st;
        copy_outline(pending_, s, true);
        stack_.push_back({s, 1});
        pending_ = nullptr;
        return SG_SUCCESS;
    }
    bool has_pending() const { return pending_ != nullptr; }

    /* Joins the two newest partial unions while they hold as many pieces each. */
    SgStatus settle()
    {
        while (stack_.size() >= 2 && stack_[stack_.size() - 1].pieces == stack_[stack_.size() - 2].pieces)
            if (SgStatus st = merge_top()) return st;
        return SG_SUCCESS;
    }

    /* Hands the partial unions over (newest last), the records leaving this accumulator. */
    void release(std::vector<PartialUnion>& out)
    {
        for (const PartialUnion& e : stack_) {
            owned_.erase(std::find(owned_.begin(), owned_.end(), e.shape));
            out.push_back(e);
        }
        stack_.clear();
    }

    /* Takes over partial unions handed over by release(). */
    void adopt(std::vector<PartialUnion>& in, int32_t piece_count)
    {
        owned_.reserve(owned_.size() + in.size());
        stack_.reserve(in.size());
        for (const PartialUnion& e : in) {
            owned_.push_back(e.shape);
            stack_.push_back(e);
        }
        in.clear();
        pieces = piece_count;
    }

    /* Joins what is left on the stack, newest first, and copies the union into result. When
     * the union is one corridor that result still holds as its verification left it, result
     * stays as it is and as_verified is set. */
    SgStatus finish(SgShape* result, bool& as_verified)
    {
        while (stack_.size() >= 2)
            if (SgStatus st = merge_top()) return st;
        as_verified = pieces == 1 && pending_ == result;
        if (!as_verified && !stack_.empty()) copy_outline(stack_.front().shape, result);
        return SG_SUCCESS;
    }

private:
    using Entry = PartialUnion;

    /* A record with room for n points: the smallest spare that has it, else the largest spare
     * grown at least twofold (up to the maximum), else a new one. */
    SgStatus take(SgShape*& s, int32_t n)
    {
        n = std::max(n, 1);
        size_t pick = spare_.size();
        for (size_t i = 0; i < spare_.size(); ++i) {
            const int32_t cap = spare_[i]->capacity;
            if (pick == spare_.size()) {
                pick = i;
                continue;
            }
            const int32_t best = spare_[pick]->capacity;
            if (cap >= n ? (best < n || cap < best) : (best < n && cap > best)) pick = i;
        }
        if (pick == spare_.size()) {
            s = record_pool().take(coordref_, max_points_);
            if (!s)
                if (SgStatus st = SgShapeCreate(coordref_, &s)) return st;
            try {
                owned_.push_back(s);
            } catch (const std::bad_alloc&) {
                SgShapeFree(s);
                throw;
            }
        } else {
            s = spare_[pick];
            spare_.erase(spare_.begin() + static_cast<std::ptrdiff_t>(pick));
        }
        s->numpts = 0;
        if (s->capacity >= n) return SG_SUCCESS;
        const int64_t twice = std::min<int64_t>(2 * static_cast<int64_t>(s->capacity), max_points_);
        return SgsShapeAllocate(s, static_cast<int32_t>(std::max<int64_t>(n, twice)), 0, 0);
    }

    /* The two newest partial unions become one: the newer is the union's first operand, as the
     * corridor of a piece is against the pieces before it. After a failure both stay. */
    SgStatus merge_top()
    {
        const Entry newer = stack_[stack_.size() - 1];
        const Entry older = stack_[stack_.size() - 2];
        const int64_t both = static_cast<int64_t>(newer.shape->numpts) + older.shape->numpts;
        if (both >= max_points_) return SG_TOO_MANY_POINTS;
        /* Room for the operands and some crossings first; the maximum when that is short. */
        int32_t room = static_cast<int32_t>(std::min<int64_t>(max_points_, both + both / 2 + 16));
        SgShape* into = nullptr;
        for (;;) {
            if (SgStatus st = take(into, room)) return st;
            /* The union writes no more than the maximum, however much room its record has
             * (records grow in steps and can hold more). */
            const int32_t held = into->capacity;
            into->capacity = std::min(held, max_points_);
            const SgStatus st = SgsUnionBufferAreas(newer.shape, older.shape, into);
            into->capacity = held;
            if (st == SG_SUCCESS) break;
            spare_.push_back(into);
            if (st != SG_TOO_MANY_POINTS || room >= max_points_) return st;
            room = max_points_;
        }
        SgsShapeSortStoreFree(into);
        stack_.pop_back();
        stack_.pop_back();
        spare_.push_back(newer.shape);
        spare_.push_back(older.shape);
        stack_.push_back({into, newer.pieces + older.pieces});
        return SG_SUCCESS;
    }

    const SgCoordRef* coordref_;
    int32_t max_points_;
    /* The first corridor while it is still only in the record it was outlined in. */
    SgShape* pending_ = nullptr;
    std::vector<Entry> stack_;
    std::vector<SgShape*> spare_;
    std::vector<SgShape*> owned_;
};

} // namespace sgbuf_planar

/* What a planar buffer that failed with -2012 had finished: its partial unions and the number of
 * pieces whose corridors they hold, for the next buffer of the same input, distance and circle
 * with at least its maximum. */
struct SgBufferResume {
    SgBufferResume* outer = nullptr; /* the resumption open before this one */
    bool held = false;
    const SgShape* input = nullptr;
    int32_t numpts = 0, entity = 0, points_per_circle = 0, max_points = 0;
    SgIntEnvelope envelope = {};
    uint64_t digest = 0;
    double distance = 0;
    std::vector<sgbuf_planar::PartialUnion> stack;
    int32_t pieces = 0, done = 0;
    /* The walk of the corridor that ran out of room, whichever call it was in. */
    SgCorridorStop stop;
    /* The last simplification: W before and after it, and W's type and envelope. */
    bool simplified = false;
    std::vector<SgSimpleIntPoint> simplify_in, simplify_out;
    int16_t simplify_entity = 0;
    SgIntEnvelope simplify_envelope = {};

    void drop()
    {
        for (const sgbuf_planar::PartialUnion& e : stack) SgShapeFree(e.shape);
        stack.clear();
        held = false;
    }
    bool matches(const SgShape* in, int32_t n, int32_t max, double d) const
    {
        const SgIntEnvelope& e = in->envelope;
        return held && input == in && numpts == in->numpts && entity == in->entity && points_per_circle == n &&
               max >= max_points && distance == d && envelope.minx == e.minx && envelope.miny == e.miny &&
               envelope.maxx == e.maxx && envelope.maxy == e.maxy && digest == digest_of(in);
    }
    /* A digest of the input's points, so that another shape at the same address is not taken
     * for the one the state was kept for. */
    static uint64_t digest_of(const SgShape* in)
    {
        uint64_t h = 1469598103934665603ull;
        for (int32_t i = 0; i < in->numpts; ++i)
            for (const int64_t v : {in->points[i].x, in->points[i].y}) h = (h ^ static_cast<uint64_t>(v)) * 1099511628211ull;
        return h;
    }
};

namespace sgbuf_planar {

/* The resumption open on this thread, if any: a caller that doubles the maximum on -2012 opens
 * one around its calls, so that every call starts where the one before stopped. */
thread_local SgBufferResume* open_resume = nullptr;

SgCorridorStop* open_stop() { return open_resume ? &open_resume->stop : nullptr; }

/* The result record of the last planar buffer on this thread when that result is one corridor
 * exactly as its verification left it (a point, or a small one-part shape outlined whole):
 * verifying it again would change nothing, so the retries take it as verified. */
thread_local const SgShape* verified_as_is = nullptr;

/* The pieces of W: whole small rings, or groups of monotone chains. */
struct Cutter {
    SgShape* result;
    int32_t max_points;
    const SgCircleTemplate* circle;
    double distance; /* |D| */
    int64_t reach2;  /* 2 * o */
    Accumulator* acc;
    Borrowed* piece;
    int32_t done = 0; /* pieces whose corridors are in the accumulator */
    int32_t skip = 0; /* pieces a resumed buffer has in its accumulator already */
    /* W when its simplification kept every point of every part of a line: a piece that is a
     * whole part of it is one the filter keeps as it is. */
    const SgShape* settled_w = nullptr;

    bool whole_part(const Point* first, const Point* last) const
    {
        const SgShape* w = settled_w;
        return w && first >= w->points && last < w->points + w->numpts && (first == w->points || separator(first[-1])) &&
               (last == w->points + w->numpts - 1 || separator(last[1]));
    }

    SgStatus buffer(Point* first, Point* last, const SgIntEnvelope& env, int16_t entity)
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
        const bool settled = entity == SG_ENTITY_SIMPLE_LINE && whole_part(first, last);
        if (SgStatus st = genbuffer(p, result, max_points, circle, distance, settled)) return st;
        ++done;
        return acc->add(result);
    }

    SgStatus shell(const SgStagedShell& sh, bool whole)
    {
        const SgIntEnvelope& e = sh.envelope;
        if (whole && (reach2 > e.maxx - e.minx || reach2 > e.maxy - e.miny))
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
            if (SgStatus st = buffer(c->first_point, (g - 1)->last_point, env, SG_ENTITY_SIMPLE_LINE)) return st;
            c = g;
        }
        return SG_SUCCESS;
    }
};

/* A point inside the ring K: the middle of one of its segments that counts as inside, else the
 * centre of its envelope when inside, else the middle of its first segment. */
Point representative(const SgStagedShell& k)
{
    const auto mid = [](const Point& a, const Point& b) { return Point{a.x + (b.x - a.x) / 2, a.y + (b.y - a.y) / 2}; };
    for (const Point* p = k.first_point; p < k.last_point; ++p) {
        const Point m = mid(p[0], p[1]);
        if (SgsPointInShell(&m, &k)) return m;
    }
    const Point centre = mid({k.envelope.minx, k.envelope.miny}, {k.envelope.maxx, k.envelope.maxy});
    if (SgsPointInShell(&centre, &k)) return centre;
    return mid(k.first_point[0], k.first_point[1]);
}

bool contains(const SgIntEnvelope& v, const SgIntEnvelope& k)
{
    return v.minx <= k.minx && v.miny <= k.miny && k.maxx <= v.maxx && k.maxy <= v.maxy;
}

struct Kept {
    SgStagedShell* shell;
    int32_t parent; /* index in the sorted list, -1 none */
    bool flip;      /* reversed after nesting: the band's rings when shrinking */
};

/* Finishing step 4: kept rings sorted by size, nested by containment and written as shells
 * followed by their holes, largest first. */
SgStatus assemble(std::vector<Kept>& kept, SgShape* result)
{
    std::sort(kept.begin(), kept.end(),
              [](const Kept& a, const Kept& b) { return fabs(a.shell->area) < fabs(b.shell->area); });
    for (Kept& k : kept) k.parent = -1;
    for (size_t i = 0; i < kept.size(); ++i) {
        for (size_t v = i + 1; v < kept.size(); ++v) {
            if (!contains(kept[v].shell->envelope, kept[i].shell->envelope)) continue;
            const Point m = representative(*kept[i].shell);
            if (SgsPointInShell(&m, kept[v].shell)) {
                kept[i].parent = static_cast<int32_t>(v);
                break;
            }
        }
    }
    for (Kept& k : kept)
        if (k.flip) {
            SgsReverseShell(k.shell);
            k.shell->area = -k.shell->area;
        }
    std::vector<Point> out;
    out.reserve(static_cast<size_t>(result->numpts));
    int32_t shells = 0;
    SgIntEnvelope env = {INT64_MAX, INT64_MAX, INT64_MIN, INT64_MIN};
    for (size_t s = kept.size(); s-- > 0;) {
        const SgStagedShell& sh = *kept[s].shell;
        if (!(sh.area > 0)) continue;
        if (shells++) out.push_back({-1, 0});
        out.insert(out.end(), sh.first_point, sh.last_point + 1);
        env = {std::min(env.minx, sh.envelope.minx), std::min(env.miny, sh.envelope.miny),
               std::max(env.maxx, sh.envelope.maxx), std::max(env.maxy, sh.envelope.maxy)};
        for (size_t h = kept.size(); h-- > 0;) {
            const SgStagedShell& hole = *kept[h].shell;
            if (hole.area < 0 && kept[h].parent == static_cast<int32_t>(s))
                out.insert(out.end(), hole.first_point, hole.last_point + 1);
        }
    }
    if (shells == 0) {
        buf_make_nullfeature(result);
        return SG_SUCCESS;
    }
    if (out.size() > static_cast<size_t>(result->capacity)) return SG_TOO_MANY_POINTS;
    SgsShapeSortStoreFree(result);
    std::copy(out.begin(), out.end(), result->points);
    result->numpts = static_cast<int32_t>(out.size());
    result->entity = static_cast<int16_t>(shells > 1 ? SG_ENTITY_AREA | SG_ENTITY_MULTIPART : SG_ENTITY_AREA);
    result->envelope = env;
    SgsShapeSetCalcFlags(result, 0);
    SgsShapeSetExtentFlag(result, 1);
    buf_flush_out_feature(result);
    return SG_SUCCESS;
}

/* Whether the ring passes through one of its vertices twice. Where two offsets of the
 * boundary meet exactly, at the distance that collapses a neck or a strip between a hole and
 * its shell, the union traces the rings on both sides of the meeting point as one ring that
 * touches itself there. */
bool pinched(const SgStagedShell& ring)
{
    std::vector<Point> v(ring.first_point, ring.last_point); /* the closing point left out */
    std::sort(v.begin(), v.end(), [](const Point& a, const Point& b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
    return std::adjacent_find(v.begin(), v.end(), same) != v.end();
}

/* Finishing step 4 for kept rings of which some touch themselves: every ring is cut into
 * simple loops, which are staged as parts of their own (counterclockwise for the staging) and
 * nested and written as the kept rings are. A loop whose orientation differs from its ring's
 * is the other side of the ring: a hole in a loop becoming a shell, or a shell in a loop
 * becoming a hole. */
SgStatus assemble_loops(const std::vector<Kept>& rings, bool positive, SgShape* result)
{
    std::vector<Point> points;
    std::vector<bool> flips;
    SgIntEnvelope env = {INT64_MAX, INT64_MAX, INT64_MIN, INT64_MIN};
    std::vector<std::vector<Point>> cut;
    for (const Kept& k : rings) {
        /* The loops as the band traces them, spikes and all. */
        cut.clear();
        sgclean::ring_loops(k.shell->first_point, k.shell->last_point, true, cut);
        for (std::vector<Point>& loop : cut) {
            const double area = SgsShellArea(loop.data(), &loop.back());
            if (area < 0) std::reverse(loop.begin(), loop.end());
            if (!points.empty()) points.push_back({-1, 0});
            points.insert(points.end(), loop.begin(), loop.end());
            for (const Point& q : loop)
                env = {std::min(env.minx, q.x), std::min(env.miny, q.y), std::max(env.maxx, q.x),
                       std::max(env.maxy, q.y)};
            /* A shell of the result runs counterclockwise: a loop of the band's orientation when
             * growing, of the opposite when shrinking. */
            flips.push_back((area > 0) != positive);
        }
    }
    if (flips.empty()) {
        buf_make_nullfeature(result);
        return SG_SUCCESS;
    }
    if (points.size() > static_cast<size_t>(INT32_MAX)) return SG_TOO_MANY_POINTS;
    Borrowed loops;
    if (SgStatus st = loops.create(result->coordref)) return st;
    loops.lend(points.data(), static_cast<int32_t>(points.size()));
    loops->numpts = static_cast<int32_t>(points.size());
    loops->entity = static_cast<int16_t>(flips.size() > 1 ? SG_ENTITY_AREA | SG_ENTITY_MULTIPART : SG_ENTITY_AREA);
    loops->envelope = env;
    SgsShapeSetExtentFlag(loops.get(), 1);
    Staged staged;
    staged.s.shape = loops.get();
    if (SgStatus st = SgsStageShape(&staged.s, nullptr)) return st;
    std::vector<Kept> kept;
    for (SgStagedShell* sh = staged.s.shells_first; sh < staged.s.shells_end; ++sh)
        kept.push_back({sh, -1, flips[kept.size()]});
    return assemble(kept, result);
}

/* Finishing of an area: the band's rings on the kept side of W. as_is is set when the band
 * is kept as it stands. */
SgStatus finish_area(SgShape* result, Staged& w, bool positive, bool& as_is)
{
    as_is = false;
    if (positive && result->entity != (SG_ENTITY_AREA | SG_ENTITY_MULTIPART) && result->numpts > 0 &&
        same(result->points[0], result->points[result->numpts - 1])) {
        buf_flush_out_feature(result);
        as_is = true;
        return SG_SUCCESS;
    }
    /* The rings alone first: their chains serve only the nesting of several kept rings. */
    Staged band;
    band.s.shape = result;
    if (SgStatus st = sgk::stage_shells(&band.s)) return st;
    std::vector<Kept> kept;
    const int32_t rings = static_cast<int32_t>(band.s.shells_end - band.s.shells_first);
    for (SgStagedShell* sh = band.s.shells_first; sh < band.s.shells_end; ++sh) {
        const bool inside = SgsPointInArea(sh->first_point, &w.s) != 0;
        if (inside != positive) kept.push_back({sh, -1, !positive});
    }
    if (kept.empty()) {
        buf_make_nullfeature(result);
        return SG_SUCCESS;
    }
    if (std::any_of(kept.begin(), kept.end(), [](const Kept& k) { return pinched(*k.shell); }))
        return assemble_loops(kept, positive, result);
    if (static_cast<int32_t>(kept.size()) == rings) {
        if (!positive)
            for (Kept& k : kept) {
                SgsReverseShell(k.shell);
                k.shell->area = -k.shell->area;
            }
        SgsShapeSetCalcFlags(result, 0);
        SgsShapeSetExtentFlag(result, 1);
        buf_flush_out_feature(result);
        return SG_SUCCESS;
    }
    if (kept.size() > 1) {
        std::vector<ptrdiff_t> at;
        for (const Kept& k : kept) at.push_back(k.shell - band.s.shells_first);
        SgsFree(band.s.block);
        band.s = {};
        band.s.shape = result;
        if (SgStatus st = SgsStageShape(&band.s, nullptr)) return st;
        for (size_t i = 0; i < kept.size(); ++i) kept[i].shell = band.s.shells_first + at[i];
    }
    return assemble(kept, result);
}

/* Copies a line's parts into W without repeated points; parts of one distinct point are
 * buffered as points at once. */
SgStatus copy_line_parts(const SgShape* in, SgShape* w, Cutter& cut)
{
    int32_t n = 0;
    const Point* p = in->points;
    for (int32_t i = 0; i < in->numpts;) {
        int32_t end = i;
        while (end < in->numpts && !separator(p[end])) ++end;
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

/* Simplifies a copy of W by 4 units and takes it when it succeeds; W stays as it is when a part
 * would collapse (-2008). Under a resumption, a W simplified before (the same points, type and
 * envelope) takes the kept answer. kept_all: the filter kept every point. */
SgStatus simplify(SgShape* w, bool& kept_all)
{
    kept_all = false;
    SgBufferResume* r = open_resume;
    if (r && r->simplified && r->simplify_entity == w->entity && same_envelope(r->simplify_envelope, w->envelope) &&
        r->simplify_in.size() == static_cast<size_t>(w->numpts) &&
        std::equal(r->simplify_in.begin(), r->simplify_in.end(), w->points, same)) {
        std::copy(r->simplify_out.begin(), r->simplify_out.end(), w->points);
        w->numpts = static_cast<int32_t>(r->simplify_out.size());
        kept_all = r->simplify_out.size() == r->simplify_in.size();
        return SG_SUCCESS;
    }
    if (r) {
        r->simplified = false;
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
        const int32_t n = SgsFilterFeat(copy, 4.0);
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
            if (SgStatus st = simplify(w.get(), kept_all)) return st;
            /* The filter kept each line part whole: a piece that is a whole part needs no
             * filtering at the same tolerance again. */
            if (kept_all && (w->entity & 0xFF) != SG_ENTITY_AREA) cut.settled_w = w.get();
            sw.s.shape = w.get();
            if (SgStatus st = SgsStageShape(&sw.s, nullptr)) return st;
            const bool one_part = (w->entity == SG_ENTITY_AREA && sw.s.part_count == 1) ||
                                  (w->entity == SG_ENTITY_SIMPLE_LINE && sw.s.shell_count == 1);
            if (small && whole && one_part) {
                const bool settled = w->entity == SG_ENTITY_SIMPLE_LINE &&
                                     cut.whole_part(w->points, w->points + w->numpts - 1);
                if (SgStatus st = genbuffer(w.get(), result, max_points, &circle, abs_d, settled)) return st;
                buf_flush_out_feature(result);
                if (result->entity != SG_ENTITY_NIL) verified_as_is = result;
                return SG_SUCCESS;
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
