/* Search methods and relation finders: one yes-or-no question about two shapes, answered from
 * their envelopes where that settles it and otherwise from the relation mask; and the full
 * matrix and mask of two shapes held plain, one staged, or both staged (the SQL layer keeps
 * staged shapes across rows). Records a call stages for itself are freed before it returns;
 * a caller's record keeps its staging, always of the whole shape. */
#include <algorithm>
#include <initializer_list>

#include "shape/kernel/sg_measures.h"
#include "shape/kernel/sg_relation_work.h"
#include "shape/model/sg_coordref.h"
#include "shape/model/sg_memory.h"
#include "shape/model/sg_nvelop.h"
#include "shape/model/sg_parametric.h"
#include "shape/model/sg_shape.h"

namespace sgrel_search {

// Answers a search method in rising order of cost: envelopes first, then the relation engine, then
// a test of the mask it computed. The finders check and prepare both shapes, wrap unstaged ones in
// a local record and ask for SG_SM_MEET through the same path, srch_comp. Within that path
// SG_NO_RESULT means that the method does not hold, so other failures need a different status;
// finder_answer turns it into success. Envelopes and lengths are cached in the shapes themselves
// under flag bits.
constexpr SgRelationMask kLineWorkMeets = SG_REL_CROSS | SG_REL_SHARED_VERTEX | SG_REL_VERTEX_ON_SEGMENT | SG_REL_OVERLAP;

// Edges count as part of an envelope: x ranges 0 to 5 and 5 to 9 meet, because 5 <= 5.
bool meet(const SgIntEnvelope& a, const SgIntEnvelope& b)
{
    return a.minx <= b.maxx && b.minx <= a.maxx && a.miny <= b.maxy && b.miny <= a.maxy;
}

bool within(const SgIntEnvelope& in, const SgIntEnvelope& out)
{
    return out.minx <= in.minx && out.miny <= in.miny && in.maxx <= out.maxx && in.maxy <= out.maxy;
}

// All four sides need a gap; one shared side is enough to refuse.
bool strictly_within(const SgIntEnvelope& in, const SgIntEnvelope& out)
{
    return out.minx < in.minx && out.miny < in.miny && in.maxx < out.maxx && in.maxy < out.maxy;
}

bool same_envelope(const SgIntEnvelope& a, const SgIntEnvelope& b)
{
    return a.minx == b.minx && a.miny == b.miny && a.maxx == b.maxx && a.maxy == b.maxy;
}

/* The envelope pre-test of a method; false answers "does not hold" at once. */
bool envelope_pretest(SgSearchMethod method, const SgShape* a, const SgShape* b)
{
    switch (method) {
    case 0:
    case 1: return meet(a->envelope, b->envelope);
    case SG_SM_WITHIN: return within(a->envelope, b->envelope);
    case SG_SM_CONTAINS: return within(b->envelope, a->envelope);
    case SG_SM_WITHIN_PROPER: return strictly_within(a->envelope, b->envelope);
    case SG_SM_CONTAINS_PROPER: return strictly_within(b->envelope, a->envelope);
    case SG_SM_IDENTICAL:
        // Point count and entity are cheap to compare and rule out many pairs whose envelopes
        // agree, before the costly relation work.
        return same_envelope(a->envelope, b->envelope) && a->numpts == b->numpts && a->entity == b->entity;
    default: return true;
    }
}

/* Whether the method holds for the computed mask. */
bool mask_test(SgSearchMethod method, SgRelationMask m)
{
    switch (method) {
    case 0:
    case 1: return true;
    case SG_SM_SHARED_VERTEX: return m & SG_REL_SHARED_VERTEX;
    case SG_SM_CROSS: return m & SG_REL_CROSS;
    case SG_SM_SHARED_SEGMENT: return m & (SG_REL_SAME_SEGMENT | SG_REL_OPPOSITE_SEGMENT | SG_REL_OVERLAP);
    case SG_SM_LINE_MEET: return m & (SG_REL_CROSS | SG_REL_SHARED_VERTEX | SG_REL_OVERLAP);
    case SG_SM_MEET:
    case 16: return m & (kLineWorkMeets | SG_REL_INTERIORS);
    case SG_SM_INTERIORS: return m & SG_REL_INTERIORS;
    // The interiors must meet with no contact between the line work, so any crossing, shared
    // vertex, vertex on a segment or overlap refuses. The two proper methods below add the same
    // condition.
    case SG_SM_INTERIORS_ONLY: return (m & SG_REL_INTERIORS) && !(m & kLineWorkMeets);
    case SG_SM_WITHIN: return m & SG_REL_WITHIN;
    case SG_SM_CONTAINS: return m & SG_REL_CONTAINS;
    case SG_SM_WITHIN_PROPER: return (m & SG_REL_WITHIN) && !(m & kLineWorkMeets);
    case SG_SM_CONTAINS_PROPER: return (m & SG_REL_CONTAINS) && !(m & kLineWorkMeets);
    case SG_SM_IDENTICAL: return m & SG_REL_IDENTICAL;
    default: return false; /* 14, 17 and above */
    }
}

/* Method 13: the first point of the first shape inside the second, an area; no relation test. */
SgStatus point_in_area(SgStagedShape* first, SgStagedShape* second, SgRelationMask* mask)
{
    const SgShape* area = second->shape;
    if (!(area->entity & SG_ENTITY_AREA)) return SG_NO_RESULT;
    // A record that already holds a block is not staged again, so a caller testing many points
    // against one area pays for staging once.
    if (!second->block) {
        const SgStatus st = SgsStageShape(second, nullptr);
        // Staging failures other than lack of memory become SG_INVALID_SHAPE, so they cannot be
        // read as a plain no.
        if (st != SG_SUCCESS) return st == SG_OUT_OF_MEMORY ? SG_OUT_OF_MEMORY : SG_INVALID_SHAPE;
    }
    *mask = SG_REL_COMPUTED;
    // On a no the mask keeps SG_REL_COMPUTED alone, which tells a finished test from one that
    // never ran.
    if (first->shape->numpts < 1 || !SgsPointInArea(first->shape->points, second)) return SG_NO_RESULT;
    *mask |= SG_REL_INTERIORS;
    return SG_SUCCESS;
}

void cache_length(SgShape* s)
{
    // Points have no length to measure. While the flag is set the stored length is reused, so code
    // that changes the points must clear it.
    if ((s->entity & 0xff) == SG_ENTITY_POINT || (s->flags & SG_FLAG_LENGTH_VALID)) return;
    s->length = SgsShapeLength(s);
    s->flags = static_cast<int16_t>(s->flags | SG_FLAG_LENGTH_VALID);
}

SgStatus srch_comp(SgStagedShape* first, SgStagedShape* second, SgSearchMethod method, SgRelationMask* mask,
                   SgRelationMatrix* matrix, int full, bool second_is_local)
{
    SgRelationMask local_mask;
    SgRelationMatrix local_matrix;
    if (!mask) mask = &local_mask;
    if (!matrix) matrix = &local_matrix;
    *mask = 0;
    if (!first || !second || !first->shape || !second->shape) return SG_INVALID_POINTER;
    SgShape* a = first->shape;
    SgShape* b = second->shape;
    if (!envelope_pretest(method, a, b)) return SG_NO_RESULT;
    // For these two methods the envelopes alone are the answer unless full is set, so the mask
    // stays 0 and the matrix is not written.
    if ((method == 0 || method == 1) && !full) return SG_SUCCESS;
    if (method == SG_SM_POINT_IN_AREA) return point_in_area(first, second, mask);
    cache_length(a);
    cache_length(b);
    SgRelationMask computed = 0;
    const SgStatus st = sgrel::srch_test(first, second, &computed, matrix, second_is_local);
    // SG_NO_RESULT from the engine is a failure, not a no. Passed on unchanged, it would reach
    // finder_answer and be reported as success.
    if (st == SG_NO_RESULT) return SG_INVALID_SHAPE;
    if (st != SG_SUCCESS) return st;
    *mask = computed;
    // The mask is stored even when the method does not hold, so the finders can still hand it out.
    return mask_test(method, computed) ? SG_SUCCESS : SG_NO_RESULT;
}

bool relatable(const SgShape* s)
{
    switch (s->entity & 0xff) {
    case SG_ENTITY_POINT:
    case SG_ENTITY_LINE:
    case SG_ENTITY_SIMPLE_LINE:
    case SG_ENTITY_AREA: return true;
    default: return false;
    }
}

/* Checks of the finders, then the cached envelope and length each shape needs. */
SgStatus prepare(SgShape* a, SgShape* b)
{
    if (!a || !b) return SG_INVALID_POINTER;
    if (!SgCoordRefIsEqual(a->coordref, b->coordref)) return SG_COORDREFS_INCOMPATIBLE;
    if (!relatable(a) || !relatable(b)) return SG_INVALID_ENTITY_TYPE;
    if (!a->points || !b->points) return SG_INVALID_POINTER;
    for (SgShape* s : {a, b}) {
        // srch_comp reads the envelopes without checking this flag, so they must be valid before
        // it runs. The flag is set only after SgsNvelop succeeds.
        if (!(s->flags & SG_FLAG_EXTENT_VALID)) {
            if (const SgStatus st = SgsNvelop(s)) return st;
            s->flags = static_cast<int16_t>(s->flags | SG_FLAG_EXTENT_VALID);
        }
        cache_length(s);
    }
    return SG_SUCCESS;
}

/* The finders' answer: shapes that do not meet are no failure. */
SgStatus finder_answer(SgStatus st, SgRelationMask computed, SgRelationMask* mask)
{
    // The mask is written on failure too; it is then 0, since srch_comp stores a result only after
    // the engine succeeds.
    if (mask) *mask = computed;
    return st == SG_NO_RESULT ? SG_SUCCESS : st;
}

} // namespace sgrel_search

extern "C" {

using namespace sgrel_search;

SgStatus SgsSrchComp2(SgStagedShape* first, SgStagedShape* second, SgSearchMethod method, SgRelationMask* mask,
                      SgRelationMatrix* matrix, int full)
{
    return srch_comp(first, second, method, mask, matrix, full, false);
}

SgStatus SgsSrchComp(SgStagedShape* first, SgShape* second, SgSearchMethod method, SgRelationMask* mask,
                     SgRelationMatrix* matrix, int full)
{
    if (!second) {
        if (mask) *mask = 0;
        return SG_INVALID_POINTER;
    }
    SgStagedShape wrap = {};
    wrap.shape = second;
    const SgStatus st = srch_comp(first, &wrap, method, mask, matrix, full, true);
    // Frees only the staging made for second; the block of first stays in the record for the
    // caller to reuse or free.
    SgsFree(wrap.block);
    return st;
}

SgStatus SgsShapeFindRelation(SgShape* first, SgShape* second, SgRelationMatrix* matrix, SgRelationMask* mask)
{
    if (mask) *mask = 0;
    if (const SgStatus st = prepare(first, second)) return st;
    SgStagedShape wrap = {};
    wrap.shape = first;
    SgRelationMask computed = 0;
    // SG_SM_MEET has no envelope pre-test, so the engine runs and can fill the matrix even for
    // shapes whose envelopes lie far apart.
    const SgStatus st = SgsSrchComp(&wrap, second, SG_SM_MEET, &computed, matrix, 1);
    SgsFree(wrap.block);
    return finder_answer(st, computed, mask);
}

SgStatus SgsShapeFindRelation2(SgStagedShape* first, SgShape* second, SgRelationMatrix* matrix,
                               SgRelationMask* mask)
{
    if (mask) *mask = 0;
    // The record itself is checked here because first->shape is read before prepare can look at
    // the shape.
    if (!first) return SG_INVALID_POINTER;
    if (const SgStatus st = prepare(first->shape, second)) return st;
    SgRelationMask computed = 0;
    const SgStatus st = SgsSrchComp(first, second, SG_SM_MEET, &computed, matrix, 1);
    return finder_answer(st, computed, mask);
}

SgStatus SgsShapeFindRelation3(SgStagedShape* first, SgStagedShape* second, SgRelationMatrix* matrix,
                               SgRelationMask* mask)
{
    if (mask) *mask = 0;
    if (!first || !second) return SG_INVALID_POINTER;
    if (const SgStatus st = prepare(first->shape, second->shape)) return st;
    SgRelationMask computed = 0;
    const SgStatus st = SgsSrchComp2(first, second, SG_SM_MEET, &computed, matrix, 1);
    return finder_answer(st, computed, mask);
}

SgStatus SgShapeFindRelation(SgShape* first, SgShape* second, SgRelationMatrix* matrix, SgRelationMask* mask)
{
    if (!SgsShapeIsActive(first) || !SgsShapeIsActive(second)) return SG_INVALID_SHAPE_OBJECT;
    if (!mask) return SG_INVALID_POINTER;
    // Points are generated before the finder runs, because prepare refuses a shape whose points
    // are null.
    for (SgShape* s : {first, second})
        if (const SgStatus st = SgsShapeGenerateParametricPts(s)) return st;
    return SgsShapeFindRelation(first, second, matrix, mask);
}

} // extern "C"
