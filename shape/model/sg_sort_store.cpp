// Sorted point-reference arrays of a range of a shape's points, the shape's sort store that
// keeps each sorted range for reuse (validated by the point-array address, the range and its
// first point), the ring-end lookup in a sorted array and the comparators. With a host that
// frees its memory at the end of each call no array is sorted (the store would outlive the
// memory of its nodes in the host's kept work records): every caller takes its scanning path.
#include <algorithm>
#include <cstring>

#include "shape/model/sg_host.h"
#include "shape/model/sg_memory.h"
#include "shape/model/sg_parts.h"
#include "shape/model/sg_shape.h"

namespace {

bool ref_less(const POINT_REF& a, const POINT_REF& b)
{
    if (a.x != b.x) return a.x < b.x;
    if (a.y != b.y) return a.y < b.y;
    return a.index < b.index;
}

bool same_xy(const POINT_REF& a, const POINT_REF& b) { return a.x == b.x && a.y == b.y; }

// Sizes the caller's array for n entries; false when the allocation fails.
bool size_callers_array(POINT_REF** array, int32_t* entries, int32_t n)
{
    if (*array && *entries == n) return true;
    const size_t old_bytes = *array ? sizeof(POINT_REF) * static_cast<size_t>(std::max(*entries, 0)) : 0;
    void* block = SgsRealloc(*array, sizeof(POINT_REF) * static_cast<size_t>(n), old_bytes);
    if (!block) return false;
    *array = static_cast<POINT_REF*>(block);
    *entries = n;
    return true;
}

// The node of the store holding first .. last, after dropping a store that no longer
// matches the shape's points; null when there is none.
const SgSortStoreNode* find_valid_node(SgShape* shape, int32_t first, int32_t last)
{
    const SgSortStoreNode* match = nullptr;
    int64_t total = 0;
    for (const SgSortStoreNode* node = shape->sort_store; node; node = node->next) {
        if (node->points != shape->points) {
            SgsShapeSortStoreFree(shape);
            return nullptr;
        }
        if (node->first == first && node->last == last) {
            const SgSimpleIntPoint& p = shape->points[first];
            if (p.x != node->first_x || p.y != node->first_y) {
                SgsShapeSortStoreFree(shape);
                return nullptr;
            }
            match = node;
        }
        total += node->count;
    }
    if (total > shape->numpts) {
        SgsShapeSortStoreFree(shape);
        return nullptr;
    }
    return match;
}

// Keeps a copy of the sorted range at the front of the store.
SgStatus store_node(SgShape* shape, int32_t first, int32_t last, const POINT_REF* sorted, int32_t n)
{
    auto* node = static_cast<SgSortStoreNode*>(SgsCalloc(1, sizeof(SgSortStoreNode)));
    if (!node) return SG_OUT_OF_MEMORY;
    node->sorted = static_cast<POINT_REF*>(SgsCalloc(static_cast<size_t>(n), sizeof(POINT_REF)));
    if (!node->sorted) {
        SgsFree(node);
        return SG_OUT_OF_MEMORY;
    }
    std::memcpy(node->sorted, sorted, sizeof(POINT_REF) * static_cast<size_t>(n));
    node->first = first;
    node->last = last;
    node->count = n;
    node->points = shape->points;
    node->first_x = shape->points[first].x;
    node->first_y = shape->points[first].y;
    node->next = shape->sort_store;
    shape->sort_store = node;
    return SG_SUCCESS;
}

}  // namespace

extern "C" {

SgStatus SgsShapeSortPointArray(SgShape* shape, int32_t first, int32_t last, POINT_REF** array,
                                int32_t* entries)
{
    if (SgsHostHooks()->frees_at_call_end) return SG_NO_RESULT;
    if (!array || !entries) return SG_INVALID_POINTER;
    // A range outside the points in use would read past the array.
    if (first < 0 || last < first || last >= shape->numpts) return SG_INVALID_PARAM_VALUE;
    const int32_t n = last - first + 1;
    if (!size_callers_array(array, entries, n)) return SG_OUT_OF_MEMORY;
    POINT_REF* out = *array;
    if (const SgSortStoreNode* node = find_valid_node(shape, first, last)) {
        std::memcpy(out, node->sorted, sizeof(POINT_REF) * static_cast<size_t>(n));
        return SG_SUCCESS;
    }
    for (int32_t i = 0; i < n; ++i) {
        const SgSimpleIntPoint& p = shape->points[first + i];
        out[i] = POINT_REF{p.x, p.y, first + i};
    }
    std::sort(out, out + n, ref_less);
    return store_node(shape, first, last, out, n);
}

SgStatus SgsShapeSearchPointRef(const SgShape* shape, const POINT_REF* array, int32_t entries,
                                POINT_REF* out, POINT_REF key)
{
    if (!array || !out) return SG_INVALID_POINTER;
    const POINT_REF* end = array + std::max(entries, 0);
    const POINT_REF* at = std::lower_bound(array, end, key, ref_less);
    if (at == end || ref_less(key, *at)) return SG_NO_RESULT;
    if (shape->flags & SG_FLAG_INCLUSIONS_ARE_RINGS) {
        // The next repetition of the point; an entry of other coordinates closes nothing.
        if (at + 1 == end || !same_xy(at[1], key)) return SG_NO_RESULT;
        *out = at[1];
        return SG_SUCCESS;
    }
    while (at + 1 != end && same_xy(at[1], key)) ++at;
    *out = *at;
    return SG_SUCCESS;
}

int S_sort_POINT_REF(const void* a, const void* b)
{
    const auto& p = *static_cast<const POINT_REF*>(a);
    const auto& q = *static_cast<const POINT_REF*>(b);
    if (ref_less(p, q)) return -1;
    return ref_less(q, p) ? 1 : 0;
}

int S_search_POINT_REF(const void* a, const void* b)
{
    const auto& p = *static_cast<const POINT_REF*>(a);
    const auto& q = *static_cast<const POINT_REF*>(b);
    if (p.x != q.x) return p.x < q.x ? -1 : 1;
    if (p.y != q.y) return p.y < q.y ? -1 : 1;
    return 0;
}

int S_sort_SgSimpleIntPoint(const void* a, const void* b)
{
    const auto& p = *static_cast<const SgSimpleIntPoint*>(a);
    const auto& q = *static_cast<const SgSimpleIntPoint*>(b);
    if (p.x != q.x) return p.x < q.x ? -1 : 1;
    if (p.y != q.y) return p.y < q.y ? -1 : 1;
    return 0;
}

}  // extern "C"
