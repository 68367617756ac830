// Shape verification with the context's buffers: the kernel's integrity check, taking its
// working store from the work-space base buffer and orienting rings with S_ParsePolys, whose
// loops other than a part's outer ring always become holes of that part. Shapes that live in
// a context work record grow through that record, never through the shape library's heap.
#include <climits>

#include "oracle/shape_routines.h"
#include "shape/kernel/sg_ring_parse.h"
#include "shape/kernel/sg_verify_variant.h"
#include "shape/model/sg_shape.h"

namespace mv_verify {

ExtProcInfo* context_of(ExtProcInfo* ctx) { return ctx ? ctx : pHandle; }

// The work record (1 to 4) that holds shape, or 0.
int work_record_of(const ExtProcInfo* ctx, const SgShape* shape)
{
    for (int r = 0; r < 4; ++r)
        if (&ctx->work[r].feature_shape == shape) return r + 1;
    return 0;
}

SgStatus take_workspace(void* user, size_t bytes)
{
    if (bytes > static_cast<size_t>(INT_MAX)) return SG_OUT_OF_MEMORY;
    return static_cast<SgStatus>(JXS_workspace_base_alloc(static_cast<ExtProcInfo*>(user), static_cast<int>(bytes)));
}

// Room for count points: a work record grows through the context (keeping the shape without
// the z or m array it had none of); any other shape through the shape library.
SgStatus grow_shape(void* user, SgShape* shape, int32_t count)
{
    auto* ctx = static_cast<ExtProcInfo*>(user);
    const int record = work_record_of(ctx, shape);
    if (record == 0) return SgsShapeAllocate(shape, count, 0, 0) == SG_SUCCESS ? SG_SUCCESS : SG_OUT_OF_MEMORY;
    const bool had_z = shape->zvalues != nullptr, had_m = shape->mvalues != nullptr;
    if (int rc = JXS_shape_allocate(ctx, record, count)) return static_cast<SgStatus>(rc);
    if (!had_z) shape->zvalues = nullptr;
    if (!had_m) shape->mvalues = nullptr;
    return SG_SUCCESS;
}

sgk::RingParseVariant parse_variant(ExtProcInfo* ctx)
{
    sgk::RingParseVariant v;
    v.island_test = false;
    v.take_store = take_workspace;
    v.grow = grow_shape;
    v.user = ctx;
    return v;
}

SgStatus orient(void* user, SgShape* shape)
{
    return sgk::ring_parse_with(shape, 0, parse_variant(static_cast<ExtProcInfo*>(user)));
}

}  // namespace mv_verify

extern "C" {

int Sg_ShapeVerify(ExtProcInfo* ctx, SgShape* shape)
{
    if (!shape) return SG_INVALID_POINTER;
    ctx = mv_verify::context_of(ctx);
    if (!ctx) return SG_INVALID_POINTER;
    sgv::Variant v;
    v.orient = mv_verify::orient;
    v.take_store = mv_verify::take_workspace;
    v.grow = mv_verify::grow_shape;
    v.tie_by_position = true;
    v.user = ctx;
    return sgv::verify_with(shape, v);
}

int S_ParsePolys(ExtProcInfo* ctx, SgShape* shape, int mode)
{
    ctx = mv_verify::context_of(ctx);
    if (!ctx || !shape) return SG_INVALID_POINTER;
    return sgk::ring_parse_with(shape, mode == 0 ? 0 : 1, mv_verify::parse_variant(ctx));
}

int S_fixrotation(SgShape* shape, SgSimpleIntPoint* first, SgSimpleIntPoint* last, int want_shell)
{
    if (!shape || !shape->points || !first || !last || last < first) return SG_INVALID_POINTER;
    const auto from = static_cast<size_t>(first - shape->points);
    const auto to = static_cast<size_t>(last - shape->points);
    return sgk::fix_ring_rotation(shape->points, shape->zvalues, shape->mvalues, from, to, want_shell != 0,
                                  shape->area);
}

}  // extern "C"
