// Copies between shape records: value copy into a destination already sized, duplicate
// (size, then copy), replacing a shape's coordinate reference values, and appending all
// parts of one shape to another with a separator between line or area parts.
#include <algorithm>
#include <cstring>

#include "shape/model/sg_coordref.h"
#include "shape/model/sg_memory.h"
#include "shape/model/sg_parametric.h"
#include "shape/model/sg_shape.h"

namespace {

// Entries a duplicate reserves: an area keeps room for cleaning to add points.
int32_t duplicate_size(const SgShape* src)
{
    if (src->entity & SG_ENTITY_AREA) return src->numpts / 3 * 5 + 5;
    return src->numpts;
}

bool copies_points(const SgShape* src)
{
    return !SgShapeIsParametric(src) || SgsShapeArePointsGenerated(src);
}

SgStatus copy_points(SgShape* dst, const SgShape* src)
{
    if (!dst->points) return SG_INVALID_POINTER;
    const int32_t n = src->numpts;
    if (!src->points) {
        if (src->entity != SG_ENTITY_NIL) return SG_INVALID_POINTER;
    } else if (n > 0) {
        std::memcpy(dst->points, src->points, sizeof(SgSimpleIntPoint) * static_cast<size_t>(n));
    }
    if (dst->zvalues && n > 0) {
        if (src->zvalues) std::memcpy(dst->zvalues, src->zvalues, sizeof(int64_t) * static_cast<size_t>(n));
        else std::fill_n(dst->zvalues, n, int64_t{0});
    }
    if (dst->mvalues && n > 0) {
        if (src->mvalues) std::memcpy(dst->mvalues, src->mvalues, sizeof(int64_t) * static_cast<size_t>(n));
        else std::fill_n(dst->mvalues, n, int64_t{-1});
    }
    return SG_SUCCESS;
}

SgStatus ensure_parametric(SgShape* dst)
{
    if (dst->parametric) return SG_SUCCESS;
    dst->parametric = static_cast<PARAMETRIC_SHAPE*>(SgsCalloc(1, sizeof(PARAMETRIC_SHAPE)));
    return dst->parametric ? SG_SUCCESS : SG_OUT_OF_MEMORY;
}

// Appends part's points, z values and measures at shape's numpts; the arrays have room.
void append_points(const SgShape* part, SgShape* shape, int32_t at)
{
    const int32_t n = part->numpts;
    std::memcpy(shape->points + at, part->points, sizeof(SgSimpleIntPoint) * static_cast<size_t>(n));
    if (shape->zvalues) {
        if (part->zvalues) std::memcpy(shape->zvalues + at, part->zvalues, sizeof(int64_t) * static_cast<size_t>(n));
        else std::fill_n(shape->zvalues + at, n, int64_t{0});
    }
    if (shape->mvalues) {
        if (part->mvalues) std::memcpy(shape->mvalues + at, part->mvalues, sizeof(int64_t) * static_cast<size_t>(n));
        else std::fill_n(shape->mvalues + at, n, int64_t{-1});
    }
}

void append_separator(SgShape* shape)
{
    const int32_t i = shape->numpts;
    shape->points[i] = SgSimpleIntPoint{-1, 0};
    if (shape->zvalues) shape->zvalues[i] = 0;
    if (shape->mvalues) shape->mvalues[i] = 0;
    shape->numpts = i + 1;
}

}  // namespace

extern "C" {

SgStatus SgsShapeMemcpy(SgShape* dst, const SgShape* src)
{
    if (!dst || !src) return SG_INVALID_POINTER;
    if (dst == src) return SG_SUCCESS;
    SgsShapeSortStoreFree(dst);
    const SgShape kept = *dst;
    std::memcpy(dst, src, sizeof(SgShape));
    std::memcpy(dst->magic, kept.magic, sizeof dst->magic);
    dst->capacity = kept.capacity;
    dst->points = kept.points;
    dst->zvalues = kept.zvalues;
    dst->mvalues = kept.mvalues;
    dst->coordref = kept.coordref;
    dst->parametric = kept.parametric;
    dst->sort_store = nullptr;
    if (copies_points(src)) {
        if (SgStatus st = copy_points(dst, src)) return st;
    }
    if (!SgCoordRefIsEqual(dst->coordref, src->coordref)) {
        SgsCoordRefMemcpy(dst->coordref, src->coordref);
    }
    if (SgShapeIsParametric(src)) {
        if (SgStatus st = ensure_parametric(dst)) return st;
        *dst->parametric = *src->parametric;
    }
    return SG_SUCCESS;
}

SgStatus SgsShapeDuplicate(const SgShape* src, SgShape* dst)
{
    if (!src->zvalues) {
        SgsFree(dst->zvalues);
        dst->zvalues = nullptr;
    }
    if (!src->mvalues) {
        SgsFree(dst->mvalues);
        dst->mvalues = nullptr;
    }
    // The copy writes every entry of the destination: arrays that grow need not carry their
    // old entries over (unless the destination is the source).
    const SgStatus st = src == dst ? SgsShapeAllocate(dst, duplicate_size(src), src->zvalues ? 1 : 0,
                                                      src->mvalues ? 1 : 0)
                                   : SgsShapeAllocateAnew(dst, duplicate_size(src), src->zvalues ? 1 : 0,
                                                          src->mvalues ? 1 : 0);
    if (st != SG_SUCCESS) {
        SgsShapeMakeEmpty(dst);
        return st;
    }
    if (SgShapeIsParametric(src)) {
        if (SgStatus pst = ensure_parametric(dst)) return pst;
    }
    return SgsShapeMemcpy(dst, src);
}

SgStatus SgShapeDuplicate(const SgShape* src, SgShape* dst)
{
    if (!SgsShapeIsActive(src) || !SgsShapeIsActive(dst)) return SG_INVALID_SHAPE_OBJECT;
    if (dst->flags & SG_FLAG_READ_ONLY) return SG_READ_ONLY_SHAPE;
    return SgsShapeDuplicate(src, dst);
}

SgStatus SgShapeSetCoordRef(SgShape* shape, const SgCoordRef* coordref)
{
    if (!SgsShapeIsActive(shape)) return SG_INVALID_SHAPE_OBJECT;
    if (!SgsCoordRefIsActive(coordref)) return SG_INVALID_COORDREF_OBJECT;
    if (shape->flags & SG_FLAG_READ_ONLY) return SG_READ_ONLY_SHAPE;
    SgsCoordRefMemcpy(shape->coordref, coordref);
    return SG_SUCCESS;
}

int SgsShapeHasCoordRef(const SgShape* shape)
{
    return shape && shape->coordref ? 1 : 0;
}

SgStatus SgsShapeAddPart(const SgShape* part, SgShape* shape)
{
    if (!SgCoordRefIsEqual(part->coordref, shape->coordref)) return SG_COORDREFS_INCOMPATIBLE;
    if (part->entity == SG_ENTITY_NIL) return SG_SUCCESS;
    if (shape->numpts > 0 && (part->entity & 0xFF) != (shape->entity & 0xFF)) {
        return SG_INCOMPATIBLE_SHAPES;
    }
    // A circle, ellipse or wedge with another part is no longer its record's one ring: it keeps
    // its points, which its compressed form would otherwise drop for the record.
    if (SgShapeIsParametric(shape)) {
        if (SgStatus st = SgsShapeMakeNonParametric(shape)) return st;
    }
    const int32_t room = 2 * part->numpts + 2 * shape->numpts + 2;
    if (SgStatus st = SgsShapeAllocate(shape, room, part->zvalues ? 1 : 0, part->mvalues ? 1 : 0)) {
        return st;
    }
    const bool was_empty = shape->numpts == 0;
    if (!was_empty && !(shape->entity & SG_ENTITY_POINT)) append_separator(shape);
    append_points(part, shape, shape->numpts);
    if (was_empty) shape->entity = part->entity;
    shape->numpts += part->numpts;
    shape->entity = static_cast<int16_t>(shape->entity | SG_ENTITY_MULTIPART);
    SgsShapeSetCalcFlags(shape, 0);
    return SG_SUCCESS;
}

}  // extern "C"
