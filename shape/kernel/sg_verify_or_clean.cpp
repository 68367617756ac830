/* Verify-or-clean: the check every produced area or simple line goes through. The shape is
 * verified; when verification finds a fault that cleaning repairs, the shape is replaced by
 * the cleaned form of a copy taken before verification changed it, an area only once that
 * form verifies in its turn. Simple lines are repaired by a union with themselves, which the
 * overlay provides. */
#include <memory>

#include "shape/kernel/sg_clean.h"
#include "shape/kernel/sg_clean_seams.h"
#include "shape/kernel/sg_verify.h"
#include "shape/model/sg_coordref.h"
#include "shape/model/sg_memory.h"
#include "shape/model/sg_shape.h"

namespace {

struct ShapeFree {
    void operator()(SgShape* s) const { SgShapeFree(s); }
};
using ShapePtr = std::unique_ptr<SgShape, ShapeFree>;

bool repairable(SgStatus st)
{
    return st == SG_SELF_INTERSECTING || st == SG_OVERLAPPING_PARTS || st == SG_SHELL_NOT_ENCLOSING ||
           st == SG_SHELLS_OVERLAP || st == SG_SHAPE_INTEGRITY_ERROR;
}

SgStatus copy_of(const SgShape* shape, ShapePtr& copy)
{
    SgShape* raw = nullptr;
    if (SgStatus st = SgShapeCreate(shape->coordref, &raw)) return st;
    copy.reset(raw);
    return SgShapeDuplicate(shape, raw);
}

/* The shape takes over the result's arrays; its coordinate reference stays the one it had,
 * which the caller may own or only borrow (the SQL layer lends a connection's cached reference).
 * The result's own copy of the same reference is freed with its record. */
void take_over(SgShape* shape, SgShape* result)
{
    SgCoordRef* const kept = shape->coordref;
    shape->coordref = nullptr;
    SgsShapeFree(shape);
    SgsFree(shape->parametric);
    SgCoordRefFree(result->coordref);
    *shape = *result;
    shape->coordref = kept;
    SgsFree(result);
}

/* Cleaning rounds a crossing to the grid, which moves the pieces of the two segments it cuts
 * by up to half a unit: where segments run nearly parallel, closer than that, the moved pieces
 * may cross again or a ring may come to touch itself. A cleaned area is therefore verified (a
 * copy of it) and, when verification refuses it, cleaned again, a few times at most. The
 * verified copy is the result, so that verifying the result again leaves it as it is. */
constexpr int kCleanRounds = 4;

SgStatus clean_once(SgShape* copy, ShapePtr& result)
{
    SgShape* raw = nullptr;
    if (SgStatus st = SgShapeCreate(copy->coordref, &raw)) return st;
    result.reset(raw);
    const int64_t room = 2 * static_cast<int64_t>(copy->numpts) + 2;
    if (room > INT32_MAX) return SG_TOO_MANY_POINTS;
    if (SgStatus st = SgsShapeAllocate(raw, static_cast<int32_t>(room), copy->zvalues ? 1 : 0,
                                       copy->mvalues ? 1 : 0))
        return st;
    if ((copy->entity & 0xff) == SG_ENTITY_AREA) return SgsCleanArea(copy, raw);
    ShapePtr second;
    if (SgStatus st = copy_of(copy, second)) return st;
    return sgclean::self_union(copy, second.get(), raw);
}

SgStatus repair(SgShape* shape, SgShape* copy)
{
    ShapePtr result;
    if (SgStatus st = clean_once(copy, result)) return st;
    if ((copy->entity & 0xff) == SG_ENTITY_AREA) {
        for (int round = 1;; ++round) {
            ShapePtr check;
            if (SgStatus st = copy_of(result.get(), check)) return st;
            const SgStatus verified = SgsShapeVerify(check.get());
            if (verified == SG_SUCCESS) {
                result = std::move(check);
                break;
            }
            if (!repairable(verified) || round == kCleanRounds) return verified;
            ShapePtr again;
            if (SgStatus st = clean_once(result.get(), again)) return st;
            result = std::move(again);
        }
    }
    take_over(shape, result.release());
    return SG_SUCCESS;
}

} // namespace

extern "C" {

SgStatus SgsShapeVerifyOrClean(SgShape* shape)
{
    if (!SgsShapeIsActive(shape)) return SG_INVALID_SHAPE_OBJECT;
    // Only areas and simple lines are ever repaired: the other types are verified without
    // the copy that a repair starts from.
    const int kind = shape->entity & 0xff;
    if (kind != SG_ENTITY_AREA && kind != SG_ENTITY_SIMPLE_LINE) return SgsShapeVerify(shape);
    ShapePtr copy;
    if (SgStatus st = copy_of(shape, copy)) return st;
    const SgStatus verified = SgsShapeVerify(shape);
    const int base = shape->entity & 0xff;
    if (!repairable(verified) || (base != SG_ENTITY_AREA && base != SG_ENTITY_SIMPLE_LINE)) return verified;
    return repair(shape, copy.get());
}

} // extern "C"
