// Search methods, relation programs and staging of the morvane library around its own
// relation test: Sg_SrchComp answers one search method (envelope pre-tests first, then the
// relation mask), Sg_ShapeFindRelation runs a compiled relation program on the pair, and
// Sg_StageShape stages a shape into the context's work-space base buffer, which keeps the
// block: it is valid until the next user of that buffer and is never released by the caller.
#include <cstring>
#include <initializer_list>

#include "oracle/shape_routines.h"
#include "shape/kernel/sg_measures.h"
#include "shape/kernel/sg_relation_language.h"
#include "shape/model/sg_coordref.h"
#include "shape/model/sg_memory.h"
#include "shape/model/sg_nvelop.h"
#include "shape/model/sg_shape.h"

namespace mv_search {

// Bounds are closed, so envelopes that share just an edge or a corner meet: maxx 10 against minx
// 10 passes.
bool meet(const SgIntEnvelope& a, const SgIntEnvelope& b)
{
    return a.minx <= b.maxx && b.minx <= a.maxx && a.miny <= b.maxy && b.miny <= a.maxy;
}
bool within(const SgIntEnvelope& in, const SgIntEnvelope& out)
{
    return out.minx <= in.minx && out.miny <= in.miny && in.maxx <= out.maxx && in.maxy <= out.maxy;
}
// All four sides must be clear of the outer envelope; one shared side is enough to fail, unlike in
// within().
bool strictly_inside(const SgIntEnvelope& in, const SgIntEnvelope& out)
{
    return out.minx < in.minx && out.miny < in.miny && in.maxx < out.maxx && in.maxy < out.maxy;
}
bool equal(const SgIntEnvelope& a, const SgIntEnvelope& b)
{
    return a.minx == b.minx && a.miny == b.miny && a.maxx == b.maxx && a.maxy == b.maxy;
}

// Computes the length at most once per shape and stores it in the caller's shape; the flag makes a
// later call return at once.
void settle_length(SgShape* s)
{
    if ((s->entity & SG_ENTITY_POINT) || (s->flags & SG_FLAG_LENGTH_VALID)) return;
    s->length = SgsShapeLength(s);
    s->flags = static_cast<int16_t>(s->flags | SG_FLAG_LENGTH_VALID);
}

// Whether the method holds for the mask the relation test gave.
bool holds(SgSearchMethod method, SgRelationMask m)
{
    switch (method) {
    // The envelope test in srch_comp has already decided these two, so the mask doesn't matter
    // here.
    case 0: case 1: return true;
    case 2: return m & 0x2;
    case 3: return m & 0x1;
    case 4: return m & 0x38;
    case 5: return m & 0x23;
    case 6: case 16: return m & (0x27 | 0x80);
    case 7: return m & 0x80;
    // Needs 0x80 with none of the bits of 0x27: a mask of 0x80 holds, 0x81 does not.
    case 8: return (m & 0x80) && !(m & 0x27);
    // The walks set 0x800 when they find nothing of the first shape outside the second, and 0x1000
    // for the converse. Methods 11 and 12 also refuse any bit of 0x27.
    case 9: return m & 0x800;
    case 10: return m & 0x1000;
    case 11: return (m & 0x800) && !(m & 0x27);
    case 12: return (m & 0x1000) && !(m & 0x27);
    case 15: return m & 0x40;
    default: return false;
    }
}

// Decides by the first point of the first shape alone, without the relation test, so the matrix is
// left untouched. The mask is 0x8000 once the area is staged and 0x8080 when the point is inside;
// a first shape of no points answers SG_NO_RESULT.
int inside_second_area(SgStagedShape* first, SgShape* second, SgRelationMask* mask)
{
    if ((second->entity & 0xff) != SG_ENTITY_AREA) return SG_NO_RESULT;
    SgStagedShape st{};
    st.shape = second;
    const SgStatus staged = SgsStageShape(&st, nullptr);
    if (staged == SG_OUT_OF_MEMORY) return staged;
    // Other staging failures become SG_INVALID_SHAPE, so that an SG_NO_RESULT from staging can't
    // be read as "does not hold".
    if (staged != SG_SUCCESS) return SG_INVALID_SHAPE;
    *mask = 0x8000;
    int answer = SG_NO_RESULT;
    if (first->shape->numpts > 0 && SgsPointInArea(&first->shape->points[0], &st)) {
        *mask = 0x8080;
        answer = SG_SUCCESS;
    }
    SgsFree(st.block);
    return answer;
}

// Rejects on envelopes where the method allows it, since that costs four comparisons against a
// full sweep. Both envelopes must be current on entry: they are read here without a look at
// SG_FLAG_EXTENT_VALID.
int srch_comp(ExtProcInfo* ctx, SgStagedShape* first, SgShape* second, SgSearchMethod method, SgRelationMask* mask,
              SgRelationMatrix* matrix, int flag)
{
    *mask = 0;
    const SgIntEnvelope& e1 = first->shape->envelope;
    const SgIntEnvelope& e2 = second->envelope;
    switch (method) {
    case 0:
    case 1:
        if (!meet(e1, e2)) return SG_NO_RESULT;
        // With flag 0 the meeting envelopes are the whole answer: the mask stays 0 and the matrix
        // is not written. A nonzero flag goes on to fill both.
        if (flag == 0) return SG_SUCCESS;
        break;
    // A shape can't lie within another unless its envelope does. With x and y ranges of 0..5 in
    // 0..10, method 9 goes on to the relation test, while method 11 stops because the low sides
    // coincide.
    case 9: if (!within(e1, e2)) return SG_NO_RESULT; break;
    case 10: if (!within(e2, e1)) return SG_NO_RESULT; break;
    case 11: if (!strictly_inside(e1, e2)) return SG_NO_RESULT; break;
    case 12: if (!strictly_inside(e2, e1)) return SG_NO_RESULT; break;
    case 13: return inside_second_area(first, second, mask);
    case 15:
        if (!equal(e1, e2) || first->shape->numpts != second->numpts || first->shape->entity != second->entity)
            return SG_NO_RESULT;
        break;
    // The remaining methods reach the relation test even when the envelopes are disjoint.
    default: break;
    }
    settle_length(first->shape);
    settle_length(second);
    SgRelationMask m = 0;
    const int st = Sg_SrchTest(ctx, first, second, &m, matrix);
    // SG_NO_RESULT is this function's answer for "does not hold", so the same status from the test
    // itself must be changed before it is returned.
    if (st == SG_NO_RESULT) return SG_INVALID_SHAPE;
    if (st != SG_SUCCESS) return st;
    *mask = m;
    return holds(method, m) ? SG_SUCCESS : SG_NO_RESULT;
}

bool supported(const SgShape* s)
{
    // The low byte leaves out the multipart bit, so multipart shapes pass as their base type.
    const int t = s->entity & 0xff;
    return t == SG_ENTITY_POINT || t == SG_ENTITY_LINE || t == SG_ENTITY_SIMPLE_LINE || t == SG_ENTITY_AREA;
}

// Blocks of staging from the work-space base buffer, zeroed; nothing to give back.
void* workspace_take(void* user, size_t bytes, SgStatus* status)
{
    auto* ctx = static_cast<ExtProcInfo*>(user);
    // The allocator takes an int, so a larger size must be refused before the cast could change
    // it.
    if (bytes > 0x7fffffff) {
        *status = SG_OUT_OF_MEMORY;
        return nullptr;
    }
    const int rc = JXS_workspace_base_alloc(ctx, static_cast<int>(bytes));
    if (rc != 0) {
        *status = static_cast<SgStatus>(rc);
        return nullptr;
    }
    std::memset(ctx->workspace.block, 0, bytes);
    // Each call hands out the start of the same buffer, so a second take overwrites the first
    // block.
    return ctx->workspace.block;
}

}  // namespace mv_search

extern "C" {

int Sg_SrchComp(ExtProcInfo* ctx, SgStagedShape* first, SgShape* second, SgSearchMethod method, SgRelationMask* mask,
                SgRelationMatrix* matrix, int flag)
{
    if (!first || !first->shape || !second || !mask || !matrix) return SG_INVALID_POINTER;
    return mv_search::srch_comp(ctx, first, second, method, mask, matrix, flag);
}

int Sg_ShapeFindRelation(ExtProcInfo* ctx, SgStagedShape* first, SgShape* second, const SgCode* program)
{
    if (!first || !first->shape || !second) return SG_INVALID_POINTER;
    SgShape* a = first->shape;
    if (!SgCoordRefIsEqual(a->coordref, second->coordref)) return 0;
    if (a->entity == SG_ENTITY_NIL || second->entity == SG_ENTITY_NIL) return 0;
    if ((a->entity & 0xff) > 8 || (second->entity & 0xff) > 8 || !mv_search::supported(a) || !mv_search::supported(second))
        return SG_INVALID_ENTITY_TYPE;
    if (!a->points || !second->points) return SG_INVALID_POINTER;
    // Envelopes must be settled before Sg_SrchComp, whose pre-tests and walks read them. Both
    // shapes are updated in place.
    for (SgShape* s : {a, second}) {
        if (!(s->flags & SG_FLAG_EXTENT_VALID)) {
            if (SgStatus st = SgsNvelop(s)) return st;
            SgsShapeSetExtentFlag(s, 1);
        }
        mv_search::settle_length(s);
    }
    SgRelationMask mask = 0;
    SgRelationMatrix matrix{};
    // Method 6 has no envelope pre-test, so the mask and matrix are filled for disjoint shapes
    // too.
    const int st = Sg_SrchComp(ctx, first, second, 6, &mask, &matrix, 1);
    // SG_NO_RESULT just means that the mask has no bit of 0xa7. The program may still hold on such
    // a pair, so it is evaluated all the same.
    if (st != SG_SUCCESS && st != SG_NO_RESULT) return st;
    return SgEvaluateRelation(a->entity, second->entity, mask, &matrix, program) == 1 ? 1 : 0;
}

int Sg_StageShape(ExtProcInfo* ctx, SgStagedShape* staged, const SgIntEnvelope* window)
{
    if (!staged || !staged->shape) return SG_INVALID_POINTER;
    // Cleared before the type check, so a refused shape doesn't keep a pointer to an earlier
    // block. The old block isn't freed, as the work-space buffer owns it.
    staged->block = nullptr;
    const int t = staged->shape->entity & 0xff;
    // Point shapes are refused with SG_NO_RESULT, which stays distinct from a staging failure
    // because that status is translated at the end.
    if (t != SG_ENTITY_LINE && t != SG_ENTITY_SIMPLE_LINE && t != SG_ENTITY_AREA) return SG_NO_RESULT;
    ctx = ctx ? ctx : pHandle;
    if (!ctx) return SG_INVALID_POINTER;
    const sgk::StageStore store{mv_search::workspace_take, nullptr, ctx};
    const SgStatus st = sgk::stage_with(staged, window, store);
    // A ring that finds no closing point is a fault of the shape's integrity here.
    return st == SG_NO_RESULT ? SG_SHAPE_INTEGRITY_ERROR : st;
}

}  // extern "C"
