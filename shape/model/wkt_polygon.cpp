// Areas for the text reader from plane rings: the rings are converted into the shape part by
// part with separators between parts, then verified as given; when that fails they are taken
// as one heap of rings, split by orientation, ordered into shells with their holes and verified
// again. SEAM: replace with the kernel's SgShapeGeneratePolygon / SgShapeGenerateCleanPolygon
// once they exist.
#include "shape/model/wkt_polygon.h"

#include "shape/kernel/sg_ring_parse.h"
#include "shape/kernel/sg_verify.h"
#include "shape/model/sg_generate.h"
#include "shape/model/sg_shape.h"

namespace sgwkt {

namespace {

// Fills the shape with the rings, parts separated, with headroom for ring re-parsing.
SgStatus fill(int32_t count, int32_t parts, const int32_t* offsets, const SgSimplePoint* points,
              const double* z, const double* m, SgShape* shape)
{
    if (SgStatus st = SgSubGenerateLinearShape(count, parts, offsets, points, z, m,
                                               SG_ENTITY_LINE, shape))
        return st;
    const int64_t room = static_cast<int64_t>(count) + parts + count / 3 * 5 + 5;
    if (room > INT32_MAX) return SG_TOO_MANY_POINTS;
    if (SgStatus st = SgsShapeAllocate(shape, static_cast<int32_t>(room), z != nullptr, m != nullptr))
        return st;
    shape->entity = static_cast<int16_t>(parts > 1 ? SG_ENTITY_AREA | SG_ENTITY_MULTIPART : SG_ENTITY_AREA);
    return SG_SUCCESS;
}

}  // namespace

bool is_cleanable(SgStatus st)
{
    return st == SG_SELF_INTERSECTING || st == SG_OVERLAPPING_PARTS || st == SG_SHELL_ZERO_AREA ||
           st == SG_SHELL_NOT_ENCLOSING || st == SG_POLYGON_NOT_CLOSED || st == SG_SHELLS_OVERLAP ||
           st == SG_SHAPE_INTEGRITY_ERROR;
}

SgStatus generate_polygon(int32_t count, int32_t parts, const int32_t* offsets,
                          const SgSimplePoint* points, const double* z, const double* m,
                          SgShape* shape)
{
    if (SgStatus st = fill(count, parts, offsets, points, z, m, shape)) return st;
    const SgStatus first = SgsShapeVerify(shape);
    if (first == SG_SUCCESS) return SG_SUCCESS;
    // The rings as one heap: split by orientation, ordered into shells and holes.
    if (SgStatus st = fill(count, 1, nullptr, points, z, m, shape)) return st;
    shape->entity = SG_ENTITY_AREA;
    SgStatus st = SgsParsePolys(shape);
    if (st == SG_SUCCESS) st = SgsOrderShells(shape);
    if (st == SG_SUCCESS) st = SgsShapeVerify(shape);
    if (st != SG_SUCCESS) SgsShapeMakeEmpty(shape);
    return st;
}

SgStatus generate_clean_polygon(int32_t count, int32_t parts, const int32_t* offsets,
                                const SgSimplePoint* points, const double* z, const double* m,
                                SgShape* shape)
{
    // SEAM: cleaning (SgsCleanArea) is not built yet; the area stays as verification left it.
    return generate_polygon(count, parts, offsets, points, z, m, shape);
}

}  // namespace sgwkt
