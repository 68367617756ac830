// Generators of points, lines, simple lines and areas from plane coordinates, verified with
// the context's check (Sg_ShapeVerify). A shape that is one of the context's work records
// keeps its arrays with the context: its z or m array is dropped by clearing the pointer and
// it grows through the context, so the shape library never frees or moves them.
#include <climits>

#include "oracle/shape_routines.h"
#include "shape/kernel/sg_polygons_from_rings.h"
#include "shape/model/sg_generate.h"
#include "shape/model/sg_memory.h"
#include "shape/model/sg_shape.h"
#include "shape/model/sg_units.h"

namespace mv_generate {

int work_record_of(const ExtProcInfo* ctx, const SgShape* shape)
{
    if (!ctx) return 0;
    for (int r = 0; r < 4; ++r)
        if (&ctx->work[r].feature_shape == shape) return r + 1;
    return 0;
}

// Readies a work record for a builder: room for n points and the z and m arrays exactly
// when values are given. Other shapes are left to the builder.
SgStatus ready_record(ExtProcInfo* ctx, SgShape* shape, int64_t n, bool want_z, bool want_m)
{
    const int record = work_record_of(ctx, shape);
    if (record == 0) return SG_SUCCESS;
    if (n > INT32_MAX / 16) return SG_OUT_OF_MEMORY;
    if (record == 4 && (want_z || want_m)) return SG_INVALID_PARAM_VALUE;  // record 4 has no z or m arrays
    return static_cast<SgStatus>(
        JXS_shape_allocate_zm(ctx, record, static_cast<int>(n < 1 ? 1 : n), want_z ? 1 : 0, want_m ? 1 : 0));
}

// The unverified shape verified through the context; a failure leaves the shape empty and
// reads -2000 and -2008 as an unusable shape.
SgStatus verified(ExtProcInfo* ctx, SgShape* shape, SgStatus built)
{
    if (built != SG_SUCCESS) return built;
    const int st = Sg_ShapeVerify(ctx, shape);
    if (st == SG_SUCCESS) return SG_SUCCESS;
    SgsShapeMakeEmpty(shape);
    return st == SG_NO_RESULT || st == SG_SHAPE_INTEGRITY_ERROR ? SG_INVALID_SHAPE : static_cast<SgStatus>(st);
}

SgStatus linear(ExtProcInfo* ctx, int32_t count, int32_t parts, const int32_t* offsets, const SgSimplePoint* points,
                const double* z, const double* m, int32_t kind, SgShape* shape)
{
    if (SgsShapeIsActive(shape) && count > 0 && parts > 0) {
        if (SgStatus st = ready_record(ctx, shape, static_cast<int64_t>(count) + parts, z, m)) return st;
    }
    return verified(ctx, shape, SgSubGenerateLinearShape(count, parts, offsets, points, z, m, kind, shape));
}

SgStatus empty_with(SgShape* shape, SgStatus st)
{
    SgsShapeMakeEmpty(shape);
    return st;
}

// The parts as given, separators between them, in system units.
SgStatus fill_parts(int32_t count, int32_t parts, const int32_t* offsets, const SgSimplePoint* points,
                    const double* z, const double* m, SgShape* shape)
{
    int32_t at = 0;
    for (int32_t i = 0; i < parts; ++i) {
        const int32_t b = parts == 1 ? 0 : offsets[i];
        const int32_t e = parts == 1 || i + 1 == parts ? count : offsets[i + 1];
        if (i > 0) {
            shape->points[at] = SgSimpleIntPoint{-1, 0};
            if (shape->zvalues) shape->zvalues[at] = 0;
            if (shape->mvalues) shape->mvalues[at] = -1;
            ++at;
        }
        if (SgStatus st = SgsSimplePointsToSystem(shape->coordref, e - b, points + b, z ? z + b : nullptr,
                                                  m ? m + b : nullptr, shape->points + at,
                                                  shape->zvalues ? shape->zvalues + at : nullptr,
                                                  shape->mvalues ? shape->mvalues + at : nullptr))
            return st;
        at += e - b;
    }
    shape->numpts = at;
    shape->entity = static_cast<int16_t>(parts > 1 ? SG_ENTITY_AREA | SG_ENTITY_MULTIPART : SG_ENTITY_AREA);
    return SG_SUCCESS;
}

SgStatus polygon(ExtProcInfo* ctx, int32_t count, int32_t parts, const int32_t* offsets,
                 const SgSimplePoint* points, const double* z, const double* m, SgShape* shape)
{
    if (!SgsShapeIsActive(shape)) return SG_INVALID_SHAPE_OBJECT;
    if (count <= 0 || parts <= 0) return SG_INVALID_PARAM_VALUE;
    if (!points || (parts > 1 && !offsets)) return SG_INVALID_POINTER;
    if (parts > 1) {
        // Offsets below 0 or below the one before would place a part outside the points given.
        for (int32_t i = 0; i < parts; ++i) {
            const int32_t o = offsets[i];
            if (o < 0 || o >= count || (i > 0 && o < offsets[i - 1])) return SG_INVALID_PART_OFFSET;
        }
    }
    SgsShapeMakeEmpty(shape);
    const int64_t room = static_cast<int64_t>(parts) + static_cast<int64_t>(count / 3) * 5 + 5;
    if (room > INT32_MAX) return SG_OUT_OF_MEMORY;
    if (work_record_of(ctx, shape)) {
        if (SgStatus st = ready_record(ctx, shape, room, z, m)) return empty_with(shape, st);
    } else {
        if (!z) {
            SgsFree(shape->zvalues);
            shape->zvalues = nullptr;
        }
        if (!m) {
            SgsFree(shape->mvalues);
            shape->mvalues = nullptr;
        }
        if (SgStatus st = SgsShapeAllocate(shape, static_cast<int32_t>(room), z ? 1 : 0, m ? 1 : 0))
            return empty_with(shape, st);
    }
    if (SgStatus st = fill_parts(count, parts, offsets, points, z, m, shape)) return empty_with(shape, st);
    const int first = Sg_ShapeVerify(ctx, shape);
    if (first == SG_SUCCESS) return SG_SUCCESS;
    SgsShapeMakeEmpty(shape);
    SgStatus st = SgSubShapeGeneratePolygon(count, parts, offsets, points, z, m, shape);
    if (st == SG_SUCCESS) {
        st = static_cast<SgStatus>(Sg_ShapeVerify(ctx, shape));
        if (st == SG_SUCCESS) return SG_SUCCESS;
        SgsShapeMakeEmpty(shape);
        if (st == SG_NO_RESULT || st == SG_SHAPE_INTEGRITY_ERROR) return SG_INVALID_SHAPE;
    }
    return first == SG_SELF_INTERSECTING ? SG_SELF_INTERSECTING : st;
}

}  // namespace mv_generate

extern "C" {

int Sg_ShapeGeneratePoint(ExtProcInfo* ctx, int32_t count, const SgSimplePoint* points, const double* z,
                          const double* m, SgShape* shape)
{
    if (SgsShapeIsActive(shape) && count > 0) {
        if (SgStatus st = mv_generate::ready_record(ctx, shape, count, z, m)) return st;
    }
    return mv_generate::verified(ctx, shape, SgSubShapeGeneratePoint(count, points, z, m, shape));
}

int Sg_ShapeGenerateLine(ExtProcInfo* ctx, int32_t count, int32_t part_count, const int32_t* part_offsets,
                         const SgSimplePoint* points, const double* z, const double* m, SgShape* shape)
{
    return mv_generate::linear(ctx, count, part_count, part_offsets, points, z, m, SG_ENTITY_LINE, shape);
}

int Sg_ShapeGenerateSimpleLine(ExtProcInfo* ctx, int32_t count, int32_t part_count, const int32_t* part_offsets,
                               const SgSimplePoint* points, const double* z, const double* m, SgShape* shape)
{
    return mv_generate::linear(ctx, count, part_count, part_offsets, points, z, m, SG_ENTITY_SIMPLE_LINE, shape);
}

int Sg_ShapeGeneratePolygon(ExtProcInfo* ctx, int32_t count, int32_t part_count, const int32_t* part_offsets,
                            const SgSimplePoint* points, const double* z, const double* m, SgShape* shape)
{
    return mv_generate::polygon(ctx, count, part_count, part_offsets, points, z, m, shape);
}

}  // extern "C"
