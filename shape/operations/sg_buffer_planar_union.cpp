/* The running union of the planar buffer's corridors, built pairwise (the binary counter
 * of partial unions that Accumulator keeps), and the records that hold the partial unions,
 * kept on each thread for the next buffer. */
#include <stdint.h>

#include <algorithm>
#include <new>
#include <vector>

#include "shape/model/sg_cancel.h"
#include "shape/model/sg_shape.h"
#include "shape/model/sg_thread_scratch.h"
#include "shape/operations/sg_buffer_planar_work.h"
#include "shape/operations/sg_overlay_ops.h"

namespace sgbuf_planar {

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

// The thread's pool; null when it cannot be made, and records are then made and freed.
RecordPool* record_pool()
{
    return sgmodel::ThreadScratch<RecordPool>::try_get();
}

Accumulator::~Accumulator()
{
    RecordPool* pool = record_pool();
    for (SgShape* s : owned_)
        if (pool)
            pool->give(s);
        else
            SgShapeFree(s);
}

SgStatus Accumulator::add(SgShape* result)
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

SgStatus Accumulator::keep_pending()
{
    if (!pending_) return SG_SUCCESS;
    SgShape* s = nullptr;
    if (SgStatus st = take(s, pending_->numpts)) return st;
    copy_outline(pending_, s, true);
    stack_.push_back({s, 1});
    pending_ = nullptr;
    return SG_SUCCESS;
}

SgStatus Accumulator::settle()
{
    while (stack_.size() >= 2 && stack_[stack_.size() - 1].pieces == stack_[stack_.size() - 2].pieces)
        if (SgStatus st = merge_top()) return st;
    return SG_SUCCESS;
}

void Accumulator::release(std::vector<PartialUnion>& out)
{
    for (const PartialUnion& e : stack_) {
        owned_.erase(std::find(owned_.begin(), owned_.end(), e.shape));
        out.push_back(e);
    }
    stack_.clear();
}

void Accumulator::adopt(std::vector<PartialUnion>& in, int32_t piece_count)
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

SgStatus Accumulator::finish(SgShape* result, bool& as_verified)
{
    while (stack_.size() >= 2)
        if (SgStatus st = merge_top()) return st;
    as_verified = pieces == 1 && pending_ == result;
    if (!as_verified && !stack_.empty()) copy_outline(stack_.front().shape, result);
    return SG_SUCCESS;
}

/* A record with room for n points: the smallest spare that has it, else the largest spare
 * grown at least twofold (up to the maximum), else a new one. */
SgStatus Accumulator::take(SgShape*& s, int32_t n)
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
        RecordPool* pool = record_pool();
        s = pool ? pool->take(coordref_, max_points_) : nullptr;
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
SgStatus Accumulator::merge_top()
{
    const Entry newer = stack_[stack_.size() - 1];
    const Entry older = stack_[stack_.size() - 2];
    const int64_t both = static_cast<int64_t>(newer.shape->numpts) + older.shape->numpts;
    if (both >= max_points_) return SG_TOO_MANY_POINTS;
    if (SgsCancelRequested()) return SG_INTERRUPTED;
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

} // namespace sgbuf_planar
