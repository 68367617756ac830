/* Verify-or-clean: the check every produced area or simple line goes through. The shape is
 * verified; when verification finds a fault that cleaning repairs, the shape is replaced by
 * the cleaned form of a copy taken before verification changed it. Simple lines are repaired
 * by a union with themselves, which the overlay provides. */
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

/* The shape takes over the result's arrays and coordinate reference; the result's record is
 * released without them. */
void take_over(SgShape* shape, SgShape* result)
{
    SgCoordRefFree(shape->coordref);
    SgsShapeFree(shape);
    SgsFree(shape->parametric);
    *shape = *result;
    SgsFree(result);
}

SgStatus repair(SgShape* shape, SgShape* copy)
{
    SgShape* raw = nullptr;
    if (SgStatus st = SgShapeCreate(copy->coordref, &raw)) return st;
    ShapePtr result(raw);
    const int64_t room = 2 * static_cast<int64_t>(copy->numpts) + 2;
    if (room > INT32_MAX) return SG_TOO_MANY_POINTS;
    if (SgStatus st = SgsShapeAllocate(raw, static_cast<int32_t>(room), copy->zvalues ? 1 : 0,
                                       copy->mvalues ? 1 : 0))
        return st;
    SgStatus st;
    if ((copy->entity & 0xff) == SG_ENTITY_AREA) {
        st = SgsCleanArea(copy, raw);
    } else {
        ShapePtr second;
        st = copy_of(copy, second);
        if (st == SG_SUCCESS) st = sgclean::self_union(copy, second.get(), raw);
    }
    if (st != SG_SUCCESS) return st;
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
