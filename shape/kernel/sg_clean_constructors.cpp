/* Constructors that clean what they build: an area from plane rings that may cross or touch
 * (the text and binary readers and reprojection use it), and a simple line split at its own
 * crossings by a union with itself. Both leave the shape empty when they fail after their
 * argument checks. */
#include <memory>

#include "shape/kernel/sg_clean.h"
#include "shape/kernel/sg_clean_seams.h"
#include "shape/kernel/sg_polygons_from_rings.h"
#include "shape/model/sg_generate.h"
#include "shape/model/sg_memory.h"
#include "shape/model/sg_nvelop.h"
#include "shape/model/sg_shape.h"

namespace {

struct ShapeFree {
    void operator()(SgShape* s) const { SgShapeFree(s); }
};
using ShapePtr = std::unique_ptr<SgShape, ShapeFree>;

/* Offsets of several parts must lie in 0 .. count - 1 and not decrease: a negative or a
 * decreasing offset would give a part of negative size. */
bool offsets_ok(int32_t count, int32_t parts, const int32_t* offsets)
{
    if (parts < 2) return true;
    for (int32_t i = 0; i < parts; ++i) {
        if (offsets[i] < 0 || offsets[i] >= count) return false;
        if (i > 0 && offsets[i] < offsets[i - 1]) return false;
    }
    return true;
}

void drop_unwanted_arrays(SgShape* shape, bool with_z, bool with_m)
{
    if (!with_z) {
        SgsFree(shape->zvalues);
        shape->zvalues = nullptr;
    }
    if (!with_m) {
        SgsFree(shape->mvalues);
        shape->mvalues = nullptr;
    }
}

SgStatus build_and_clean(int32_t count, int32_t parts, const int32_t* offsets, const SgSimplePoint* points,
                         const double* z, const double* m, SgShape* shape)
{
    SgsShapeMakeEmpty(shape);
    drop_unwanted_arrays(shape, z != nullptr, m != nullptr);
    const int64_t room = parts + static_cast<int64_t>(count / 3) * 5 + 5;
    if (room > INT32_MAX) return SG_TOO_MANY_POINTS;
    if (SgStatus st = SgsShapeAllocate(shape, static_cast<int32_t>(room), z ? 1 : 0, m ? 1 : 0)) return st;
    int32_t kept = 0;
    if (SgStatus st = sgk::fill_parts_in_system(count, parts, offsets, points, z, m, shape, &kept)) return st;
    shape->entity = static_cast<int16_t>(kept > 1 ? SG_ENTITY_AREA | SG_ENTITY_MULTIPART : SG_ENTITY_AREA);
    if (SgStatus st = SgsNvelop(shape)) return st;
    SgsShapeSetExtentFlag(shape, 1);

    SgShape* raw = nullptr;
    if (SgStatus st = SgShapeCreate(shape->coordref, &raw)) return st;
    ShapePtr result(raw);
    const int64_t out_room = 2 * static_cast<int64_t>(shape->numpts);
    if (out_room > INT32_MAX) return SG_TOO_MANY_POINTS;
    if (SgStatus st = SgsShapeAllocate(raw, static_cast<int32_t>(out_room), shape->zvalues ? 1 : 0,
                                       shape->mvalues ? 1 : 0))
        return st;
    if (SgStatus st = SgsCleanArea(shape, raw)) return st;
    /* Crossings rounded to the grid may cross again: the area built is the one verification
     * takes as it is, cleaned again while it refuses it. */
    if (SgStatus st = SgsShapeVerifyOrClean(raw)) return st;
    return SgsShapeDuplicate(raw, shape);
}

SgStatus copy_of(const SgShape* shape, ShapePtr& copy)
{
    SgShape* raw = nullptr;
    if (SgStatus st = SgShapeCreate(shape->coordref, &raw)) return st;
    copy.reset(raw);
    return SgShapeDuplicate(shape, raw);
}

} // namespace

extern "C" {

SgStatus SgShapeGenerateCleanPolygon(int32_t count, int32_t parts, const int32_t* offsets,
                                     const SgSimplePoint* points, const double* z,
                                     const double* m, SgShape* shape)
{
    if (!SgsShapeIsActive(shape)) return SG_INVALID_SHAPE_OBJECT;
    if (count < 1 || parts < 1) return SG_INVALID_PARAM_VALUE;
    if (!points || (parts > 1 && !offsets)) return SG_INVALID_POINTER;
    if (shape->flags & SG_FLAG_READ_ONLY) return SG_READ_ONLY_SHAPE;
    if (!offsets_ok(count, parts, offsets)) return SG_INVALID_PART_OFFSET;
    const SgStatus st = build_and_clean(count, parts, offsets, points, z, m, shape);
    if (st != SG_SUCCESS) SgsShapeMakeEmpty(shape);
    return st;
}

SgStatus SgShapeGenerateCleanSimpleLine(int32_t count, int32_t parts, const int32_t* offsets,
                                        const SgSimplePoint* points, const double* z,
                                        const double* m, SgShape* shape)
{
    if (!SgsShapeIsActive(shape)) return SG_INVALID_SHAPE_OBJECT;
    SgShape* raw = nullptr;
    if (SgStatus st = SgShapeCreate(shape->coordref, &raw)) {
        SgsShapeMakeEmpty(shape);
        return st;
    }
    ShapePtr line(raw);
    if (SgStatus st = SgSubGenerateLinearShape(count, parts, offsets, points, z, m, SG_ENTITY_SIMPLE_LINE, raw))
        return st;
    ShapePtr second;
    if (SgStatus st = copy_of(raw, second)) {
        SgsShapeMakeEmpty(shape);
        return st;
    }
    if (SgStatus st = sgclean::self_union(raw, second.get(), shape)) {
        SgsShapeMakeEmpty(shape);
        return st == SG_NO_RESULT || st == SG_SHAPE_INTEGRITY_ERROR ? SG_INVALID_SHAPE : st;
    }
    if (shape->entity & SG_ENTITY_LINE) shape->entity = static_cast<int16_t>(shape->entity + 2);
    return SG_SUCCESS;
}

} // extern "C"
