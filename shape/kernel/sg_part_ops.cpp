// Part operations: exact comparison of two shapes, and appending, inserting, replacing,
// deleting and copying out whole parts. A part of a point or multipoint shape is one point
// and needs no separator; other parts are divided by the separator point. Edits are made on
// a working copy that is verified and copied back only when it stands.
#include "shape/kernel/sg_part_ops.h"

#include <cstring>
#include <initializer_list>

#include "shape/kernel/sg_edit.h"
#include "shape/kernel/sg_part_work.h"
#include "shape/model/sg_coordref.h"
#include "shape/model/sg_memory.h"
#include "shape/model/sg_parametric.h"
#include "shape/model/sg_parts.h"

namespace sgparts {

// Tests the point bit alone, so further bits set in the entity do not matter. The edits below use
// the answer to decide whether a part brings a separator with it.
bool is_point_type(const SgShape* s) { return (s->entity & SG_ENTITY_POINT) != 0; }

// Writes the part's points at `at` of the target, filling a z or m the part lacks with 0.
void put_points(const SgShape* part, SgShape* target, int32_t at)
{
    // The caller must have reserved the room and shifted the old points away beforehand; whatever
    // stands in the n places from `at` is overwritten.
    const int32_t n = part->numpts;
    if (n <= 0) return;
    std::memcpy(target->points + at, part->points, sizeof(SgSimpleIntPoint) * static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        // The target decides which values exist: a z or m that only the part has is dropped here,
        // which is why ready_copy asks for those arrays first.
        if (target->zvalues) target->zvalues[at + i] = part->zvalues ? part->zvalues[i] : 0;
        if (target->mvalues) target->mvalues[at + i] = part->mvalues ? part->mvalues[i] : 0;
    }
}

// The tests insertion and replacement share; *done is set when a nil part ends the call.
SgStatus check_part_edit(SgShape* part, int32_t n, SgShape* target, bool* done)
{
    *done = false;
    if (!SgsShapeIsActive(part) || !SgsShapeIsActive(target)) return SG_INVALID_SHAPE_OBJECT;
    if (n <= 0) return SG_INVALID_PART_NUMBER;
    if (target->flags & SG_FLAG_READ_ONLY) return SG_READ_ONLY_SHAPE;
    // Coordinates are copied as system integers without conversion, so they mean the same place
    // only under equal coordinate references.
    if (!SgCoordRefIsEqual(part->coordref, target->coordref)) return SG_COORDREFS_INCOMPATIBLE;
    // A nil part is a successful edit that changes nothing; callers leave on `st || done` and so
    // return this success.
    if (part->entity == SG_ENTITY_NIL) {
        *done = true;
        return SG_SUCCESS;
    }
    // Both shapes need their points generated before numpts is read here and before the callers
    // compute offsets and sizes.
    if (SgStatus st = SgsShapeGenerateParametricPts(target)) return st;
    if (SgStatus st = SgsShapeGenerateParametricPts(part)) return st;
    // Only the low byte of the entities has to agree, so a difference in higher bits does not
    // refuse the part. An empty target takes any kind.
    if (target->numpts > 0 && (target->entity & 0xFF) != (part->entity & 0xFF)) return SG_INCOMPATIBLE_SHAPES;
    return SG_SUCCESS;
}

// A working copy of the target, made ordinary, with room for n points.
SgStatus ready_copy(WorkCopy& copy, const SgShape* target, int64_t n, const SgShape* part)
{
    if (SgStatus st = copy.make(target)) return st;
    if (SgStatus st = SgsShapeMakeNonParametric(copy.get())) return st;
    // Callers add the counts in 64 bits, so a sum beyond the int32_t range is caught here instead
    // of wrapping in the cast.
    if (n > INT32_MAX) return SG_OUT_OF_MEMORY;
    return SgsShapeAllocate(copy.get(), static_cast<int32_t>(n), part && part->zvalues ? 1 : 0,
                            part && part->mvalues ? 1 : 0);
}

// Verifies the copy and, when it stands, copies it into the target.
SgStatus finish(SgShape* copy, SgShape* target)
{
    SgsShapeSetCalcFlags(copy, 0);
    // A failure leaves before the duplication below, so the edited points never reach the target.
    if (SgStatus st = verify_result(copy)) return st;
    return SgsShapeDuplicate(copy, target);
}

bool same_range(int64_t a0, int64_t a1, int64_t b0, int64_t b1) { return a0 == b0 && a1 == b1; }

bool equal_values(const int64_t* a, const int64_t* b, int32_t n)
{
    // Testing `a` alone is enough because the caller has already established that both arrays are
    // present or both absent.
    return !a || std::memcmp(a, b, sizeof(int64_t) * static_cast<size_t>(n)) == 0;
}

}  // namespace sgparts

extern "C" {

// Compares cheap properties first and the points last. The shapes are not const: missing
// parametric points are generated in them and separator values are overwritten, even when the
// answer turns out to be 0.
int SgShapeIsEqual(SgShape* a, SgShape* b)
{
    using namespace sgparts;
    const bool shape_a = SgsShapeIsActive(a), shape_b = SgsShapeIsActive(b);
    if (!shape_a || !shape_b) return shape_a == shape_b ? 1 : 0;
    if (a->entity == SG_ENTITY_NIL) return b->entity == SG_ENTITY_NIL ? 1 : 0;
    if (b->entity == SG_ENTITY_NIL) return 0;
    if (!SgCoordRefIsEqual(a->coordref, b->coordref)) return 0;
    // There is no status to return, so a failure to generate points reads as unequal.
    if (SgsShapeGenerateParametricPts(a) || SgsShapeGenerateParametricPts(b)) return 0;
    if (a->numpts != b->numpts || a->entity != b->entity) return 0;
    // The negations reduce the pointers to present or absent; a shape with z never equals one
    // without, even if every z is 0.
    if (!a->zvalues != !b->zvalues || !a->mvalues != !b->mvalues) return 0;
    // The envelope and ranges serve as a quick way out, and only when both are marked valid;
    // otherwise the points alone decide.
    if ((a->flags & SG_FLAG_EXTENT_VALID) && (b->flags & SG_FLAG_EXTENT_VALID)) {
        const SgIntEnvelope &ea = a->envelope, &eb = b->envelope;
        if (ea.minx != eb.minx || ea.miny != eb.miny || ea.maxx != eb.maxx || ea.maxy != eb.maxy) return 0;
        if (a->zvalues && !same_range(a->zmin, a->zmax, b->zmin, b->zmax)) return 0;
        if (a->mvalues && !same_range(a->mmin, a->mmax, b->mmin, b->mmax)) return 0;
    }
    const bool values = a->zvalues || a->mvalues;
    for (int32_t i = 0; i < a->numpts; ++i) {
        if (a->points[i].x != b->points[i].x || a->points[i].y != b->points[i].y) return 0;
        if (!values || !SgIsPartSeparator(a->points[i])) continue;
        // Separators carry no values: both shapes get the same ones.
        for (SgShape* s : {a, b}) {
            // This must precede the bytewise comparison at the end. Separators can hold different
            // fillers, for example m 0 as written by SgShapeInsertPart against the -1 set here,
            // and would make otherwise equal shapes differ.
            if (s->zvalues) s->zvalues[i] = 0;
            if (s->mvalues) s->mvalues[i] = -1;
        }
    }
    return equal_values(a->zvalues, b->zvalues, a->numpts) && equal_values(a->mvalues, b->mvalues, a->numpts) ? 1 : 0;
}

SgStatus SgShapeAddPart(SgShape* part, SgShape* target, int verify)
{
    using namespace sgparts;
    if (!SgsShapeIsActive(part) || !SgsShapeIsActive(target)) return SG_INVALID_SHAPE_OBJECT;
    if (target->flags & SG_FLAG_READ_ONLY) return SG_READ_ONLY_SHAPE;
    WorkCopy copy;
    if (SgStatus st = copy.make(target)) return st;
    if (SgStatus st = SgsShapeMakeNonParametric(copy.get())) return st;
    if (SgStatus st = SgsShapeGenerateParametricPts(part)) return st;
    if (SgStatus st = SgsShapeAddPart(part, copy.get())) return st;
    // With verify 0 the appended copy goes to the target without this check; SgShapeInsertPart
    // passes 1 when it appends.
    if (verify) {
        if (SgStatus st = verify_result(copy.get())) return st;
    }
    return SgsShapeDuplicate(copy.get(), target);
}

SgStatus SgShapeInsertPart(SgShape* part, int32_t n, SgShape* target)
{
    using namespace sgparts;
    bool done = false;
    if (SgStatus st = check_part_edit(part, n, target, &done); st || done) return st;
    const int32_t at = SgsShapeGetPartOffset(target, n);
    // No offset means there is no part n. With three parts, n = 4 appends and n = 5 is refused.
    if (at < 0) return n == SgsShapeGetPartCount(target) + 1 ? SgShapeAddPart(part, target, 1) : SG_INVALID_PART_NUMBER;
    WorkCopy copy;
    if (SgStatus st = ready_copy(copy, target, int64_t{part->numpts} + target->numpts + 2, part)) return st;
    SgShape* c = copy.get();
    const int32_t separator = is_point_type(part) ? 0 : 1;
    // Opens the gap in front of the old part n. With two 5-point parts, n = 2 gives at = 6; a new
    // 5-point part fills 6 to 10, its separator goes to 11, the old part starts at 12, and numpts
    // grows from 11 to 17.
    S_ShiftShapePoints(c, at, part->numpts + separator);
    put_points(part, c, at);
    if (separator) {
        const int32_t i = at + part->numpts;
        c->points[i] = SgSimpleIntPoint{-1, 0};
        if (c->zvalues) c->zvalues[i] = 0;
        if (c->mvalues) c->mvalues[i] = 0;
    }
    // Has to run before numpts grows, since a zero count is the sign that the copy has no kind of
    // its own yet.
    if (c->numpts == 0) c->entity = part->entity;
    c->numpts += part->numpts + separator;
    return finish(c, target);
}

SgStatus SgShapeReplacePart(SgShape* part, int32_t n, SgShape* target)
{
    using namespace sgparts;
    bool done = false;
    if (SgStatus st = check_part_edit(part, n, target, &done); st || done) return st;
    const int32_t at = SgsShapeGetPartOffset(target, n);
    if (at < 0) return SG_INVALID_PART_NUMBER;
    const int32_t size = SgsShapeGetPartSize(target, at);
    if (size < 1) return SG_SHAPE_INTEGRITY_ERROR;
    WorkCopy copy;
    if (SgStatus st = ready_copy(copy, target, int64_t{part->numpts} + target->numpts + 1 - size, part)) return st;
    SgShape* c = copy.get();
    const int32_t delta = part->numpts - size;
    // The tail, starting with the separator after the old part, moves first; a longer part written
    // before that would overwrite it. Replacing 5 points by 4 gives delta -1, and the tail closes
    // up by one.
    S_ShiftShapePoints(c, at + size, delta);
    put_points(part, c, at);
    c->numpts += delta;
    return finish(c, target);
}

SgStatus SgShapeDeletePart(SgShape* shape, int32_t n)
{
    using namespace sgparts;
    if (!SgsShapeIsActive(shape)) return SG_INVALID_SHAPE_OBJECT;
    if (n < 1) return SG_INVALID_PART_NUMBER;
    if (shape->flags & SG_FLAG_READ_ONLY) return SG_READ_ONLY_SHAPE;
    if (shape->entity == SG_ENTITY_NIL) return SG_SUCCESS;
    if (SgStatus st = SgsShapeMakeNonParametric(shape)) return st;
    const int32_t at = SgsShapeGetPartOffset(shape, n);
    if (at < 0) return SG_INVALID_PART_NUMBER;
    // In a point shape each point is a part, so the size is fixed at 1.
    const int32_t size = is_point_type(shape) ? 1 : SgsShapeGetPartSize(shape, at);
    if (size < 1) return SG_SHAPE_INTEGRITY_ERROR;
    WorkCopy copy;
    if (SgStatus st = copy.make(shape)) return st;
    SgShape* c = copy.get();
    // A part's following separator goes with it; the last part leaves the one before it,
    // which verification drops.
    const bool last = n == SgsShapeGetPartCount(c);
    // With parts of 5 and 4 points (10 entries), deleting part 1 removes 6 and leaves 4; deleting
    // part 2 removes 4 and leaves 6, the last being the stray separator.
    const int32_t removed = size + (last || is_point_type(c) ? 0 : 1);
    S_ShiftShapePoints(c, at + removed, -removed);
    c->numpts -= removed;
    SgsShapeSetCalcFlags(c, 0);
    // Deleting the only part is a success that leaves an empty shape, so verification is bypassed
    // for it.
    if (c->numpts == 0) {
        SgsShapeMakeEmpty(c);
    } else if (SgStatus st = verify_result(c)) {
        return st;
    }
    return SgsShapeDuplicate(c, shape);
}

SgStatus SgShapeGenerateFromPart(SgShape* source, int32_t n, SgShape* result)
{
    using namespace sgparts;
    if (!SgsShapeIsActive(source) || !SgsShapeIsActive(result)) return SG_INVALID_SHAPE_OBJECT;
    if (n <= 0) return SG_INVALID_PART_NUMBER;
    if (result->flags & SG_FLAG_READ_ONLY) return SG_READ_ONLY_SHAPE;
    if (SgStatus st = SgsShapeGenerateParametricPts(source)) return st;
    const int32_t at = SgsShapeGetPartOffset(source, n);
    if (at < 0) return SG_INVALID_PART_NUMBER;
    const int32_t size = SgsShapeGetPartSize(source, at);
    if (size < 1) return SG_SHAPE_INTEGRITY_ERROR;
    // What the copy needs from the source, read before the result (possibly the same record)
    // is emptied.
    const int16_t entity = source->entity;
    const bool with_z = source->zvalues != nullptr, with_m = source->mvalues != nullptr;
    // From here on the result is built in place, without a working copy, so its former contents
    // are lost even if a later step fails.
    SgsShapeMakeEmpty(result);
    if (!with_z) {
        SgsFree(result->zvalues);
        result->zvalues = nullptr;
    }
    if (!with_m) {
        SgsFree(result->mvalues);
        result->mvalues = nullptr;
    }
    if (SgStatus st = SgsShapeAllocate(result, size, with_z ? 1 : 0, with_m ? 1 : 0)) return st;
    // When source and result are one record the ranges can overlap: 10 points from index 6 move to
    // 0 to 9 while being read from 6 to 15. memmove allows that, memcpy does not.
    std::memmove(result->points, source->points + at, sizeof(SgSimpleIntPoint) * static_cast<size_t>(size));
    if (with_z) std::memmove(result->zvalues, source->zvalues + at, sizeof(int64_t) * static_cast<size_t>(size));
    if (with_m) std::memmove(result->mvalues, source->mvalues + at, sizeof(int64_t) * static_cast<size_t>(size));
    result->numpts = size;
    result->entity = entity;
    if (SgStatus st = verify_result(result)) {
        // A part that does not verify must not stay behind half accepted, so the caller finds an
        // empty result along with the status.
        SgsShapeMakeEmpty(result);
        return st;
    }
    SgsCoordRefMemcpy(result->coordref, source->coordref);
    return SG_SUCCESS;
}

}  // extern "C"
