/* Shape records of the planar buffer kept from call to call on each thread: records that
 * borrow their point array (the work shape W, the piece, the loops of the band) are reused
 * rather than created for every buffer, as a buffer per SQL row would otherwise do twice a
 * call. */
#include <new>
#include <vector>

#include "shape/model/sg_coordref.h"
#include "shape/model/sg_host.h"
#include "shape/model/sg_memory.h"
#include "shape/model/sg_shape.h"
#include "shape/model/sg_thread_scratch.h"
#include "shape/operations/sg_buffer_planar_work.h"

namespace sgbuf_planar {

bool keep_records() { return !SgsHostHooks()->frees_at_call_end; }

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

// The thread's pool; null when it cannot be made, and records are then made and freed.
BorrowerPool* borrower_pool()
{
    return sgmodel::ThreadScratch<BorrowerPool>::try_get();
}

Borrowed::~Borrowed()
{
    if (!s_) return;
    SgsShapeSortStoreFree(s_);
    s_->points = nullptr;
    s_->capacity = 0;
    if (BorrowerPool* pool = borrower_pool())
        pool->give(s_);
    else
        SgShapeFree(s_);
}

SgStatus Borrowed::create(const SgCoordRef* cr)
{
    if (BorrowerPool* pool = borrower_pool())
        if ((s_ = pool->take(cr))) return SG_SUCCESS;
    if (SgStatus st = SgShapeCreate(cr, &s_)) return st;
    SgsFree(s_->points);
    s_->points = nullptr;
    s_->capacity = 0;
    return SG_SUCCESS;
}

} // namespace sgbuf_planar
