// Point lists of a shape in plane units without separators: all points with the offsets of
// parts and rings, or the points of one part with its ring offsets; rings of areas can be
// written from their last point to their first. Ring ends in large area parts are found
// through the shape's sorted point-reference arrays.
#include "shape/model/sg_accessors.h"
#include "shape/model/sg_accessors_internal.h"
#include "shape/model/sg_memory.h"
#include "shape/model/sg_parametric.h"
#include "shape/model/sg_units.h"

namespace {

using namespace sgacc;

// Points in a part above which its ring ends are looked up in a sorted array.
constexpr int32_t kSortedPartPoints = 1001;

// Destination of a point list and the conversion in use.
struct Output {
    const SgShape* shape;
    SgSimplePoint* points;
    double* z;
    double* m;
    bool truncate;
    int32_t next = 0; // output index of the next point

    // Converts count points from index `from`, reversed when asked.
    void write(int32_t from, int32_t count, bool reverse)
    {
        const int64_t* zin = shape->zvalues ? shape->zvalues + from : nullptr;
        const int64_t* min = shape->mvalues ? shape->mvalues + from : nullptr;
        double* zout = z ? z + next : nullptr;
        double* mout = m ? m + next : nullptr;
        const auto convert = truncate ? SgsSimplePointsToPlaneTruncCoords : SgsSimplePointsToPlane;
        convert(shape->coordref, count, reverse ? 1 : 0, shape->points + from, zin, min,
                points + next, zout, mout);
        next += count;
    }
};

// Sorted references of a large part, kept for its ring walk and released after it.
class PartIndex {
public:
    PartIndex(SgShape* shape, int32_t first, int32_t size)
    {
        if (size > kSortedPartPoints &&
            SgsShapeSortPointArray(shape, first, first + size - 1, &array_, &entries_) != SG_SUCCESS) {
            SgsFree(array_);
            array_ = nullptr;
            entries_ = 0;
        }
    }
    ~PartIndex() { SgsFree(array_); }
    PartIndex(const PartIndex&) = delete;
    PartIndex& operator=(const PartIndex&) = delete;
    const POINT_REF* array() const { return array_; }
    int32_t entries() const { return entries_; }

private:
    POINT_REF* array_ = nullptr;
    int32_t entries_ = 0;
};

// Writes the rings of one area part; ring_offsets (or null) receives each ring's first
// output index from *ring_count on.
SgStatus write_rings(SgShape* shape, int32_t first, int32_t size, bool reverse, Output& out,
                     int32_t* ring_offsets, int32_t* ring_count)
{
    const PartIndex index(shape, first, size);
    const int32_t last = first + size - 1;
    for (int32_t start = first; start <= last;) {
        const int32_t ring = SgsShapeGetSubPartSize(shape, start, last, index.array(), index.entries());
        if (ring < 1) return SG_SHAPE_INTEGRITY_ERROR;
        if (ring_offsets) ring_offsets[*ring_count] = out.next;
        ++*ring_count;
        out.write(start, ring, reverse);
        start += ring;
    }
    return SG_SUCCESS;
}

SgStatus all_points_of_points(const SgShape* shape, int32_t* part_offsets, int32_t* ring_offsets,
                              Output& out)
{
    out.write(0, shape->numpts, false);
    for (int32_t i = 0; i < shape->numpts; ++i) {
        if (part_offsets) part_offsets[i] = i;
        if (ring_offsets) ring_offsets[i] = i;
    }
    return SG_SUCCESS;
}

SgStatus all_points_by_ring(SgShape* shape, bool reverse, int32_t* part_offsets,
                            int32_t* ring_offsets, Output& out)
{
    int32_t rings = 0;
    int32_t part = 0;
    for (int32_t first = 0; first < shape->numpts; ++part) {
        const int32_t size = SgsShapeGetPartSize(shape, first);
        if (size < 1) return SG_SHAPE_INTEGRITY_ERROR;
        if (part_offsets) part_offsets[part] = ring_offsets ? rings : out.next;
        if (SgStatus st = write_rings(shape, first, size, reverse, out, ring_offsets, &rings)) return st;
        first += size + 1;
    }
    return SG_SUCCESS;
}

SgStatus all_points_by_part(const SgShape* shape, int32_t* part_offsets, int32_t* ring_offsets,
                            Output& out)
{
    int32_t part = 0;
    for (int32_t first = 0; first < shape->numpts; ++part) {
        const int32_t size = SgsShapeGetPartSize(shape, first);
        if (size < 1) return SG_SHAPE_INTEGRITY_ERROR;
        if (ring_offsets) {
            ring_offsets[part] = out.next;
            if (part_offsets) part_offsets[part] = part;
        } else if (part_offsets) {
            part_offsets[part] = out.next;
        }
        out.write(first, size, false);
        first += size + 1;
    }
    return SG_SUCCESS;
}

}  // namespace

extern "C" {

SgStatus SgsShapeGetAllPoints(SgShape* shape, int ring_option, int truncate,
                              int32_t* part_offsets, int32_t* ring_offsets, SgSimplePoint* points,
                              double* z, double* m)
{
    if (SgStatus st = check_call(shape, points != nullptr, 0)) return st;
    if (shape->entity == SG_ENTITY_NIL) return SG_SUCCESS;
    if (SgStatus st = SgsShapeGenerateParametricPts(shape)) return st;
    Output out{shape, points, z, m, truncate != 0};
    const bool reverse = ring_option == SG_RING_OPTION_REVERSE;
    if (shape->entity & SG_ENTITY_POINT) return all_points_of_points(shape, part_offsets, ring_offsets, out);
    if (is_area(shape) && (ring_offsets || reverse))
        return all_points_by_ring(shape, reverse, part_offsets, ring_offsets, out);
    return all_points_by_part(shape, part_offsets, ring_offsets, out);
}

SgStatus SgShapeGetAllPoints(SgShape* shape, int ring_option, int32_t* part_offsets,
                             int32_t* ring_offsets, SgSimplePoint* points, double* z, double* m)
{
    return SgsShapeGetAllPoints(shape, ring_option, 0, part_offsets, ring_offsets, points, z, m);
}

SgStatus SgShapeGetPoints(SgShape* shape, int32_t part, int ring_option, int32_t* ring_offsets,
                          SgSimplePoint* points, double* z, double* m)
{
    if (SgStatus st = check_call(shape, points != nullptr, part)) return st;
    if (shape->entity == SG_ENTITY_NIL) return SG_SUCCESS;
    if (SgStatus st = SgsShapeGenerateParametricPts(shape)) return st;
    int32_t first = 0, size = 0;
    if (SgStatus st = locate_part(shape, part, &first, &size)) return st;
    Output out{shape, points, z, m, false};
    const bool reverse = ring_option == SG_RING_OPTION_REVERSE;
    if (!is_area(shape) || (!ring_offsets && !reverse)) {
        out.write(first, size, false);
        if (ring_offsets) ring_offsets[0] = 0;
        return SG_SUCCESS;
    }
    int32_t rings = 0;
    return write_rings(shape, first, size, reverse, out, ring_offsets, &rings);
}

}  // extern "C"
