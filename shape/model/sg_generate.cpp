// Points, rectangles and lines from plane coordinates: argument checks before the shape is
// touched, then the shape is emptied, sized (with z and measure arrays only when given),
// filled in system units and, in the public forms, verified.
#include "shape/model/sg_generate.h"

#include "shape/model/sg_kernel_calls.h"
#include "shape/model/sg_memory.h"
#include "shape/model/sg_shape.h"
#include "shape/model/sg_units.h"

namespace {

// Common start of every Sub form: an empty shape with room for n entries, z and measure
// arrays exactly when values are given.
SgStatus prepare(SgShape* shape, int32_t n, bool with_z, bool with_m)
{
    // Emptying comes first, so a failure in a later step can't leave the old geometry behind under
    // new arrays.
    SgsShapeMakeEmpty(shape);
    // A non-null zvalues is how convert and the normalisation tell that a shape has z, so an array
    // left from an earlier geometry has to go and its pointer be nulled; the same holds for
    // mvalues below.
    if (!with_z) {
        SgsFree(shape->zvalues);
        shape->zvalues = nullptr;
    }
    if (!with_m) {
        SgsFree(shape->mvalues);
        shape->mvalues = nullptr;
    }
    // Every entry is written anew: arrays that grow need not carry their old entries over.
    return SgsShapeAllocateAnew(shape, n, with_z ? 1 : 0, with_m ? 1 : 0);
}

// Converts count points into the entries from index at on. The caller has already advanced points,
// z and m to the first one wanted, while at counts separators too. The null tests avoid offsetting
// an absent array.
SgStatus convert(SgShape* shape, int32_t at, int32_t count, const SgSimplePoint* points,
                 const double* z, const double* m)
{
    return SgsSimplePointsToSystem(shape->coordref, count, points, z, m, shape->points + at,
                                   shape->zvalues ? shape->zvalues + at : nullptr,
                                   shape->mvalues ? shape->mvalues + at : nullptr);
}

// Verification of a filled shape; a shape that fails is left nil.
SgStatus verified(SgShape* shape, SgStatus filled)
{
    // A failed fill keeps its own status and is not emptied here, so a shape refused by the
    // argument checks stays as the caller had it.
    if (filled != SG_SUCCESS) return filled;
    const SgStatus st = sgmodel::verify_shape(shape);
    if (st == SG_SUCCESS) return SG_SUCCESS;
    SgsShapeMakeEmpty(shape);
    // Both degenerate outcomes become one status for the caller; other faults pass through
    // unchanged.
    return st == SG_NO_RESULT || st == SG_SHAPE_INTEGRITY_ERROR ? SG_INVALID_SHAPE : st;
}

// Part offsets must start at 0 and ascend below the point count; anything else would place
// parts outside the room reserved for them.
bool offsets_ok(int32_t count, int32_t parts, const int32_t* offsets)
{
    // A single part never has its offsets read, so they may be null.
    if (parts < 2) return true;
    if (offsets[0] != 0) return false;
    // Equal neighbours pass: with 5 points, 0, 2, 2 is accepted and its empty middle part yields
    // two adjacent separators, which compaction reduces to one. Offsets 0, 5 are refused, since
    // the last part would have no point.
    for (int32_t i = 1; i < parts; ++i)
        if (offsets[i] < offsets[i - 1] || offsets[i] >= count) return false;
    return true;
}

}  // namespace

extern "C" {

SgStatus SgSubShapeGeneratePoint(int32_t count, const SgSimplePoint* points, const double* z,
                                 const double* m, SgShape* shape)
{
    if (!SgsShapeIsActive(shape)) return SG_INVALID_SHAPE_OBJECT;
    if (!points) return SG_INVALID_POINTER;
    if (count < 1) return SG_INVALID_PARAM_VALUE;
    // Must precede prepare, which already changes the shape.
    if (shape->flags & SG_FLAG_READ_ONLY) return SG_READ_ONLY_SHAPE;
    if (SgStatus st = prepare(shape, count, z != nullptr, m != nullptr)) return st;
    if (SgStatus st = convert(shape, 0, count, points, z, m)) return st;
    shape->numpts = count;
    shape->entity = static_cast<int16_t>(count == 1 ? SG_ENTITY_POINT : SG_ENTITY_POINT | SG_ENTITY_MULTIPART);
    return SG_SUCCESS;
}

SgStatus SgShapeGeneratePoint(int32_t count, const SgSimplePoint* points, const double* z,
                              const double* m, SgShape* shape)
{
    // The fill is an argument, so it has finished before verified looks at the shape.
    return verified(shape, SgSubShapeGeneratePoint(count, points, z, m, shape));
}

SgStatus SgSubShapeGenerateRectangle(const SgEnvelope* envelope, SgShape* shape)
{
    if (!SgsShapeIsActive(shape)) return SG_INVALID_SHAPE_OBJECT;
    if (!envelope) return SG_INVALID_POINTER;
    if (shape->flags & SG_FLAG_READ_ONLY) return SG_READ_ONLY_SHAPE;
    // Equal bounds pass here; a rectangle without width or height is left to verification.
    if (envelope->minx > envelope->maxx || envelope->miny > envelope->maxy) return SG_INVALID_ENVELOPE;
    if (SgStatus st = prepare(shape, 5, false, false)) return st;
    // Only two opposite corners are converted and the others combine their coordinates, so the
    // sides stay exactly axis-parallel in system units.
    const SgSimplePoint corners[2] = {{envelope->minx, envelope->miny}, {envelope->maxx, envelope->maxy}};
    SgSimpleIntPoint c[2];
    if (SgStatus st = SgsSimplePointsToSystem(shape->coordref, 2, corners, nullptr, nullptr, c,
                                              nullptr, nullptr))
        return st;
    // Counter-clockwise and closed on its first corner: system corners (0,0) and (10,5) give
    // (0,0), (10,0), (10,5), (0,5), (0,0).
    const SgSimpleIntPoint ring[5] = {{c[0].x, c[0].y}, {c[1].x, c[0].y}, {c[1].x, c[1].y},
                                      {c[0].x, c[1].y}, {c[0].x, c[0].y}};
    for (int i = 0; i < 5; ++i) shape->points[i] = ring[i];
    shape->numpts = 5;
    shape->entity = SG_ENTITY_AREA;
    return SG_SUCCESS;
}

SgStatus SgShapeGenerateRectangle(const SgEnvelope* envelope, SgShape* shape)
{
    return verified(shape, SgSubShapeGenerateRectangle(envelope, shape));
}

SgStatus SgSubGenerateLinearShape(int32_t count, int32_t parts, const int32_t* offsets,
                                  const SgSimplePoint* points, const double* z, const double* m,
                                  int32_t kind, SgShape* shape)
{
    if (!SgsShapeIsActive(shape)) return SG_INVALID_SHAPE_OBJECT;
    if (count < 1 || parts < 1) return SG_INVALID_PARAM_VALUE;
    if (!points || (parts >= 2 && !offsets)) return SG_INVALID_POINTER;
    if (shape->flags & SG_FLAG_READ_ONLY) return SG_READ_ONLY_SHAPE;
    if (!offsets_ok(count, parts, offsets)) return SG_INVALID_PART_OFFSET;
    // One separator entry stands between consecutive parts: 5 points in 2 parts take 6 entries.
    const int32_t entries = count + parts - 1;
    if (SgStatus st = prepare(shape, entries, z != nullptr, m != nullptr)) return st;
    for (int32_t i = 0; i < parts; ++i) {
        const int32_t d = parts == 1 ? 0 : offsets[i];
        const int32_t n = parts == 1 ? count : (i + 1 < parts ? offsets[i + 1] : count) - d;
        // Each earlier part has added one separator, so part i lands i entries beyond its input
        // offset. With 5 points and offsets 0, 3, part 0 fills entries 0 to 2, the separator is
        // entry 3 and part 1 fills entries 4 and 5.
        const int32_t at = i + d;
        if (i > 0) {
            // The arrays were sized without carrying old entries over, so the separator's z and
            // measure are written explicitly; settled_box accepts only zeros there.
            shape->points[at - 1] = SgSimpleIntPoint{-1, 0};
            if (shape->zvalues) shape->zvalues[at - 1] = 0;
            if (shape->mvalues) shape->mvalues[at - 1] = 0;
        }
        if (SgStatus st = convert(shape, at, n, points + d, z ? z + d : nullptr, m ? m + d : nullptr))
            return st;
    }
    // Set only once every part is converted, and counts the separators as well as the points.
    shape->numpts = entries;
    int entity = kind == SG_ENTITY_SIMPLE_LINE ? SG_ENTITY_SIMPLE_LINE : SG_ENTITY_LINE;
    // Normalisation later sets this bit again from the separators it still finds.
    if (parts >= 2) entity |= SG_ENTITY_MULTIPART;
    shape->entity = static_cast<int16_t>(entity);
    return SG_SUCCESS;
}

SgStatus S_GenerateLinearShape(int32_t count, int32_t parts, const int32_t* offsets,
                               const SgSimplePoint* points, const double* z, const double* m,
                               int32_t kind, SgShape* shape)
{
    return verified(shape, SgSubGenerateLinearShape(count, parts, offsets, points, z, m, kind, shape));
}

SgStatus SgShapeGenerateSimpleLine(int32_t count, int32_t parts, const int32_t* offsets,
                                   const SgSimplePoint* points, const double* z, const double* m,
                                   SgShape* shape)
{
    return S_GenerateLinearShape(count, parts, offsets, points, z, m, SG_ENTITY_SIMPLE_LINE, shape);
}

SgStatus SgShapeGenerateLine(int32_t count, int32_t parts, const int32_t* offsets,
                             const SgSimplePoint* points, const double* z, const double* m,
                             SgShape* shape)
{
    return S_GenerateLinearShape(count, parts, offsets, points, z, m, SG_ENTITY_LINE, shape);
}

}  // extern "C"
