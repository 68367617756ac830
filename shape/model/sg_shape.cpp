// Life of the shape record: create with an own coordinate reference, grow the point, z and
// measure arrays together (by at least 50 entries), empty while keeping the arrays, free with
// everything the shape owns, and the read-only mark that protects a shape from both.
#include "shape/model/sg_shape.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "shape/model/sg_coordref.h"
#include "shape/model/sg_memory.h"
#include "shape/model/sg_parametric.h"

#include "shape/model/sg_host.h"

namespace {

constexpr char kMagic[4] = {'H', 'i', 'L', '\0'};


// Grows one array to new_cap entries of T, or creates it zero-filled when absent; with anew
// a growing array is replaced by a new zero-filled block, its entries dropped. Answers false
// when the allocation fails (the array is then as it was).
template <typename T>
bool grow_array(T*& array, int32_t old_cap, int32_t new_cap, bool create, bool grow, bool& changed,
                bool anew = false)
{
    if (!array) {
        if (!create) return true;
        array = static_cast<T*>(SgsCalloc(static_cast<size_t>(new_cap), sizeof(T)));
        changed = array != nullptr;
        return array != nullptr;
    }
    if (!grow) return true;
    // An array the host lent (a work record of the external-procedure library, in memory that
    // outlives the call) is grown by the host, which keeps the new block.
    void* lent = array;
    if (SgsHostHooks()->work_array_regrow(&lent, static_cast<size_t>(old_cap) * sizeof(T),
                                          static_cast<size_t>(new_cap) * sizeof(T))) {
        array = static_cast<T*>(lent);  // null after a failure: the old block is gone
        if (!lent) return false;
        changed = true;
        return true;
    }
    if (anew) {
        T* fresh = static_cast<T*>(SgsCalloc(static_cast<size_t>(new_cap), sizeof(T)));
        if (!fresh) return false;
        SgsFree(array);
        array = fresh;
        changed = true;
        return true;
    }
    void* grown = SgsRealloc(array, static_cast<size_t>(new_cap) * sizeof(T),
                             static_cast<size_t>(old_cap) * sizeof(T));
    if (!grown) return false;
    array = static_cast<T*>(grown);
    changed = true;
    return true;
}

// Sizes the three arrays together for n entries (see SgsShapeAllocate and its anew form).
SgStatus allocate_arrays(SgShape* shape, int32_t n, int want_z, int want_m, bool anew)
{
    const int32_t cap = shape->capacity;
    const int32_t new_cap = (cap >= n && cap != 0) ? cap : std::max(n, cap + SG_SHAPE_CAPACITY_STEP);
    const bool grow = n > cap;
    bool changed = false;
    if (!grow_array(shape->points, cap, new_cap, true, grow, changed, anew) ||
        !grow_array(shape->zvalues, cap, new_cap, want_z == 1, grow, changed, anew) ||
        !grow_array(shape->mvalues, cap, new_cap, want_m == 1, grow, changed, anew)) {
        return SG_OUT_OF_MEMORY;
    }
    if (changed) shape->capacity = new_cap;
    return SG_SUCCESS;
}

void free_parametric(SgShape* shape)
{
    SgsFree(shape->parametric);
    shape->parametric = nullptr;
}

}  // namespace

extern "C" {

SgStatus SgShapeCreate(const SgCoordRef* coordref, SgShape** out)
{
    if (!out) return SG_INVALID_POINTER;
    *out = nullptr;
    auto* shape = static_cast<SgShape*>(SgsCalloc(1, sizeof(SgShape)));
    if (!shape) return SG_OUT_OF_MEMORY;
    const SgStatus st = SgsShapeInit(coordref, shape);
    if (st != SG_SUCCESS) {
        SgCoordRefFree(shape->coordref);
        SgsShapeFree(shape);
        SgsFree(shape);
        return st;
    }
    *out = shape;
    return SG_SUCCESS;
}

SgStatus SgsShapeInit(const SgCoordRef* coordref, SgShape* shape)
{
    shape->entity = SG_ENTITY_NIL;
    shape->numpts = 0;
    if (SgStatus st = SgCoordRefCreate(&shape->coordref)) return st;
    if (coordref) {
        if (SgStatus st = SgCoordRefDuplicate(coordref, shape->coordref)) return st;
    }
    SgsShapeSetActive(shape);
    return SgsShapeAllocate(shape, 0, 0, 0);
}

SgStatus SgsShapeSetActive(SgShape* shape)
{
    std::memcpy(shape->magic, kMagic, sizeof kMagic);
    return SG_SUCCESS;
}

int SgsShapeIsActive(const SgShape* shape)
{
    return shape && std::memcmp(shape->magic, kMagic, sizeof kMagic) == 0;
}

void SgShapeFree(SgShape* shape)
{
    if (!SgsShapeIsActive(shape) || (shape->flags & SG_FLAG_READ_ONLY)) return;
    SgCoordRefFree(shape->coordref);
    shape->coordref = nullptr;
    SgsShapeFree(shape);
    // The shape owns its parametric record whether or not the parametric flag is still set.
    free_parametric(shape);
    std::memset(shape->magic, 0, sizeof shape->magic);
    SgsFree(shape);
}

void SgShapeFreeArray(int32_t count, SgShape** shapes)
{
    if (!shapes || count <= 0) return;
    for (int32_t i = 0; i < count; ++i) SgShapeFree(shapes[i]);
    SgsFree(shapes);
}

void SgsShapeFree(SgShape* shape)
{
    if (!shape) return;
    shape->numpts = 0;
    SgsFree(shape->points);
    SgsFree(shape->zvalues);
    SgsFree(shape->mvalues);
    shape->points = nullptr;
    shape->zvalues = nullptr;
    shape->mvalues = nullptr;
    SgsShapeSortStoreFree(shape);
}

void SgsShapeSortStoreFree(SgShape* shape)
{
    SgSortStoreNode* node = shape->sort_store;
    while (node) {
        SgSortStoreNode* next = node->next;
        SgsFree(node->sorted);
        SgsFree(node);
        node = next;
    }
    shape->sort_store = nullptr;
}

void SgsShapeMakeEmpty(SgShape* shape)
{
    shape->reserved_word = 0;
    shape->reserved_long = 0;
    shape->numpts = 0;
    shape->envelope = SgIntEnvelope{};
    shape->zmin = shape->zmax = 0;
    shape->mmin = shape->mmax = 0;
    shape->area = 0.0;
    shape->length = 0.0;
    if (SgShapeIsParametric(shape)) free_parametric(shape);
    shape->flags = 0;
    SgsShapeSortStoreFree(shape);
    shape->entity = SG_ENTITY_NIL;
}

SgStatus SgShapeMakeNil(SgShape* shape)
{
    if (!SgsShapeIsActive(shape)) return SG_INVALID_SHAPE_OBJECT;
    if (shape->flags & SG_FLAG_READ_ONLY) return SG_READ_ONLY_SHAPE;
    SgsShapeMakeEmpty(shape);
    return SG_SUCCESS;
}

SgStatus SgShapeSetReadOnly(SgShape* shape, int on)
{
    if (!SgsShapeIsActive(shape)) return SG_INVALID_SHAPE_OBJECT;
    if (on) shape->flags = static_cast<int16_t>(shape->flags | SG_FLAG_READ_ONLY);
    else shape->flags = static_cast<int16_t>(shape->flags & ~SG_FLAG_READ_ONLY);
    return SG_SUCCESS;
}

SgStatus SgsShapeAllocate(SgShape* shape, int32_t n, int want_z, int want_m)
{
    return allocate_arrays(shape, n, want_z, want_m, false);
}

SgStatus SgsShapeAllocateAnew(SgShape* shape, int32_t n, int want_z, int want_m)
{
    return allocate_arrays(shape, n, want_z, want_m, true);
}

SgStatus SgShapeAllocate(SgShape* shape, int32_t n, int want_z, int want_m)
{
    if (!SgsShapeIsActive(shape)) return SG_INVALID_SHAPE_OBJECT;
    if (n < 1) return SG_INVALID_PARAM_VALUE;
    if (shape->flags & SG_FLAG_READ_ONLY) return SG_READ_ONLY_SHAPE;
    return SgsShapeAllocate(shape, n, want_z, want_m);
}

}  // extern "C"

