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

#ifdef QUILLET_MORVANE_REVISION
#include "oracle/extproc_context.h"
#endif

namespace {

constexpr char kMagic[4] = {'H', 'i', 'L', '\0'};

#ifdef QUILLET_MORVANE_REVISION
// The arrays of the first three work records of the call's context are process memory that
// outlives the call: growing one through call memory would leave the context pointing at a
// freed block. Such an array is replaced by a larger process block, its entries in use
// carried over, and the context keeps the new block. The slot pair (block, current) of the
// context that holds array, or false when array is no work-record array.
template <typename T>
bool work_record_slots(T* array, T**& block, T**& current)
{
    ExtProcInfo* ctx = pHandle;
    if (!ctx || !array) return false;
    for (int r = 0; r < 3; ++r) {
        JxsWorkArrays& a = ctx->work_arrays[r];
        T** pairs[3][2] = {};
        if constexpr (std::is_same_v<T, SgSimpleIntPoint>) {
            pairs[0][0] = &a.points_block;
            pairs[0][1] = &a.points_current;
        } else {
            pairs[1][0] = &a.z_block;
            pairs[1][1] = &a.z_current;
            pairs[2][0] = &a.m_block;
            pairs[2][1] = &a.m_current;
        }
        for (auto& pair : pairs) {
            if (pair[1] && *pair[1] == array) {
                block = pair[0];
                current = pair[1];
                return true;
            }
        }
    }
    return false;
}

// Grows a work-record array in process memory; false after the context raised 20000.
template <typename T>
bool grow_work_array(T*& array, T** block, T** current, int32_t old_cap, int32_t new_cap)
{
    void* grown = JXS_process_regrow(pHandle, array, static_cast<size_t>(old_cap) * sizeof(T),
                                     static_cast<size_t>(new_cap) * sizeof(T));
    *block = *current = static_cast<T*>(grown);
    if (!grown) {
        array = nullptr;  // the old block is gone; the shape must not keep it
        return false;
    }
    array = static_cast<T*>(grown);
    return true;
}
#endif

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
#ifdef QUILLET_MORVANE_REVISION
    T** block = nullptr;
    T** current = nullptr;
    if (work_record_slots(array, block, current)) {
        if (!grow_work_array(array, block, current, old_cap, new_cap)) return false;
        changed = true;
        return true;
    }
#endif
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

