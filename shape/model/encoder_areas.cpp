// Cleaning of areas read by the encodings and the ring-form copies their writers write: both go
// through a temporary shape with the source's coordinate reference, freed on every path.
#include "shape/model/encoder_areas.h"

#include <cstdint>

#include "shape/kernel/sg_clean.h"
#include "shape/kernel/sg_joined_rings.h"
#include "shape/model/sg_shape.h"

namespace sgmodel {

void ShapeFree::operator()(SgShape* s) const { SgShapeFree(s); }

namespace {

SgStatus temporary(const SgShape* like, OwnedShape& out)
{
    SgShape* raw = nullptr;
    if (SgStatus st = SgShapeCreate(like->coordref, &raw)) return st;
    out.reset(raw);
    return SG_SUCCESS;
}

SgStatus clean_through_temporary(SgShape* shape)
{
    OwnedShape work;
    if (SgStatus st = temporary(shape, work)) return st;
    const int64_t room = 2 * static_cast<int64_t>(shape->numpts);
    if (room > INT32_MAX) return SG_TOO_MANY_POINTS;
    if (SgStatus st = SgsShapeAllocate(work.get(), static_cast<int32_t>(room), shape->zvalues != nullptr,
                                       shape->mvalues != nullptr))
        return st;
    if (SgStatus st = SgsCleanArea(shape, work.get())) return st;
    // Crossings rounded to the grid may cross again: what is stored is the area verification
    // takes as it is, cleaned again while it refuses it.
    if (SgStatus st = SgsShapeVerifyOrClean(work.get())) return st;
    return SgsShapeDuplicate(work.get(), shape);
}

}  // namespace

SgStatus clean_area_in_place(SgShape* shape)
{
    const SgStatus st = clean_through_temporary(shape);
    if (st != SG_SUCCESS) SgsShapeMakeEmpty(shape);
    return st;
}

SgStatus cleaning_cause(SgStatus cleaned, SgStatus verified)
{
    switch (cleaned) {
    case SG_SUCCESS:
    case SG_OUT_OF_MEMORY:
    case SG_TOO_MANY_POINTS:
    case SG_COORD_OUT_OF_RANGE: return cleaned;
    default: return verified;
    }
}

SgStatus area_in_ring_form(SgShape* shape, OwnedShape& copy, SgShape*& target)
{
    target = shape;
    const int16_t entity = shape->entity;
    if ((entity & 0xFF) != SG_ENTITY_AREA) return SG_SUCCESS;
    bool joined = false;
    const SgStatus found = sgk::has_joined_rings(shape, &joined);
    shape->entity = entity;
    // Memory refused while looking for joined runs leaves them unknown: written as they are,
    // touching holes would read back as one hole.
    if (found != SG_SUCCESS) return found;
    if (!joined) return SG_SUCCESS;
    if (SgStatus st = temporary(shape, copy)) return st;
    SgStatus st = SgShapeDuplicate(shape, copy.get());
    // The copy takes the source's flags; a read-only source must still be writable as text.
    if (st == SG_SUCCESS) st = SgShapeSetReadOnly(copy.get(), 0);
    if (st == SG_SUCCESS) st = SgShapeInclusionsToRings(copy.get());
    if (st != SG_SUCCESS) {
        copy.reset();
        return st;
    }
    copy->entity = entity;
    target = copy.get();
    return SG_SUCCESS;
}

}  // namespace sgmodel
