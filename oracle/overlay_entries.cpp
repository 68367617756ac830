// Overlay entry points of morvane: Spatial_Operations2 (two geometries on one spatial
// reference) and Spatial_Operations1 (each on its own; the second re-projected onto the
// first's when the srids differ) compute the difference, union, symmetric difference or
// intersection of two geometries and write it as a geometry result. The intersection keeps
// the first result of the highest dimension the inputs allow. Overlays drop z and m.
#include "oracle/geometry_args.h"
#include "oracle/overlay_entries.h"

#include "shape/model/comp_feature_internal.h"
#include "shape/model/sg_coordref.h"
#include "shape/model/sg_shape.h"
#include "shape/operations/sg_overlay_ops.h"
#include "shape/operations/sg_reproject.h"

#include <cstdio>
#include <algorithm>
#include <cstring>

namespace mv_overlay {

using jxs_entry::raise_text;
using jxs_entry::raise_conversion;
using jxs_entry::make_spatial_ref;
using jxs_entry::prepare_record;
using jxs_entry::build;

using Overlay = int (*)(ExtProcInfo*, SgShape*, SgShape*, SgShape*);

Overlay overlay_of(int code)
{
    switch (code) {
    case 28: return S_st_difference;
    case 29: return S_st_union;
    case 30: return S_st_symmetricdiff;
    case 32: return S_st_intersection;
    default: return nullptr;
    }
}

struct Systems {
    SgCoordRef* refs[4];
    ~Systems()
    {
        for (SgCoordRef* r : refs) JXS_coordref_delete_systems(r);
    }
};

// Writes the result record into the geometry result arguments; 0 or the raised number.
int write_result(ExtProcInfo* ctx, comp_feature& f, const JxsGeometryOut& o)
{
    ShapeParams p{};
    void* points = nullptr;
    int32_t count = 0;
    if (int rc = KivShapeGetParams(ctx, &f, 0, &p, &points, &count)) {
        if (o.numpts_ind) *o.numpts_ind = -1;
        if (rc == -1) return JXS_raise_application_error(ctx, 20003, "%s", JXS_lastOciError(ctx));
        return JXS_raise_application_error(ctx, 20802, "Error generating shape, return_code = %d", rc);
    }
    if (JXS_set_geometry(ctx, &p, &o, points, count)) return -1;
    return 0;
}

// Fills the envelope of a decoded operand where normalisation would change nothing else: a
// one-part line (2, 4) or area (8) without z, measures or parametric record, at least two
// (line) or four (area) points, no point equal to the one before and none below the origin (so
// no separator, x -1). The overlay (or Transform's re-projection) then finds the envelope
// valid; any other operand it normalises itself, as before. The values are those normalisation
// gives such a shape: the points' extremes, z range 0 .. 0, measure range -1 .. -1. The facts
// of the points come from the decoder when it has noted them for these very points, else from
// one pass over them.
void settle_extent(SgShape* s, const jxs::PointFacts* decoded)
{
    if ((s->flags & (SG_FLAG_EXTENT_VALID | SG_FLAG_PARAMETRIC)) || s->parametric || s->zvalues || s->mvalues ||
        !s->points)
        return;
    const int32_t least = s->entity == SG_ENTITY_AREA ? 4
                          : s->entity == SG_ENTITY_LINE || s->entity == SG_ENTITY_SIMPLE_LINE ? 2
                                                                                               : 0;
    const int32_t n = s->numpts;
    if (least == 0 || n < least) return;
    jxs::PointFacts walked;
    if (!decoded || !decoded->known) {
        walked = jxs::point_facts(s->points, n);
        decoded = &walked;
    }
    if (decoded->repeated || decoded->below_origin) return;
    s->envelope = decoded->extent;
    s->zmin = s->zmax = 0;
    s->mmin = s->mmax = -1;
    SgsShapeSetExtentFlag(s, 1);
}

// The common part of the two entries once both spatial references are read. sp2 null: one
// reference for both geometries.
int run(ExtProcInfo* ctx, const OCINumber* code_arg, const SpatialRefArgs& sp1, const SpatialRefArgs* sp2,
        const OCINumber* numpts1_arg, const OCINumber* entity1_arg, OCILobLocator* points1,
        const OCINumber* numpts2_arg, const OCINumber* entity2_arg, OCILobLocator* points2, const JxsGeometryOut& o)
{
    int32_t numpts1 = 0, numpts2 = 0, code = 0, entity1 = 0, entity2 = 0;
    if (JXS_get_int(ctx, numpts1_arg, &numpts1)) return raise_conversion(ctx, "numpts1");
    if (JXS_get_int(ctx, numpts2_arg, &numpts2)) return raise_conversion(ctx, "numpts2");
    if (JXS_get_int(ctx, code_arg, &code)) return raise_conversion(ctx, "operation");
    if (JXS_get_int(ctx, entity1_arg, &entity1)) return raise_conversion(ctx, "entity1");
    if (JXS_get_int(ctx, entity2_arg, &entity2)) return raise_conversion(ctx, "entity2");
    SgCoordRef cr1, cr2, cr3, cr4;
    for (SgCoordRef* r : {&cr1, &cr2, &cr3, &cr4}) KivActivateCoordRef(r);
    Systems systems{{&cr1, &cr2, &cr3, &cr4}};
    if (make_spatial_ref(sp1, &cr1)) return raise_text(ctx, 20002, "Error converting spatial reference (SHAPE1)");
    comp_feature g1, g2, second, result;
    jxs::PointFacts facts1, facts2;
    void* bytes1 = nullptr;
    void* bytes2 = nullptr;
    int64_t length1 = 0, length2 = 0;
    if (JXS_read_points_blob(ctx, points1, &bytes1, 1, &length1)) return -1;
    if (build(ctx, g1, &cr1, entity1, numpts1, bytes1, length1, &facts1))
        return raise_text(ctx, 20011, "Error generating shape. (SHAPE1)");
    if (make_spatial_ref(sp2 ? *sp2 : sp1, &cr2))
        return raise_text(ctx, 20002, sp2 ? "Error converting spatial reference (SHAPE2)"
                                          : "Error converting spatial reference (SHAPE1)");
    if (JXS_read_points_blob(ctx, points2, &bytes2, 2, &length2)) return -1;
    if (build(ctx, g2, &cr2, entity2, numpts2, bytes2, length2, &facts2))
        return raise_text(ctx, 20011, "Error generating shape. (SHAPE2)");
    // The second geometry as it is when the srids agree (equal srids alone decide), else
    // re-projected onto reference 1 in a plain record. The overlay only borrows its operands,
    // so the decoded record serves without a copy.
    const bool same = !sp2 || sp1.srid == sp2->srid;
    SgShape* operand2 = &g2.feature_shape;
    if (!same) {
        prepare_record(second, &cr3, 0);
        if (SgShapeChangeCoordRef(&g2.feature_shape, &cr1, nullptr, &second.feature_shape))
            return raise_text(ctx, 20012, "Error changing coordref (SHAPE2)");
        operand2 = &second.feature_shape;
    }
    settle_extent(&g1.feature_shape, &facts1);
    settle_extent(operand2, same ? &facts2 : nullptr);
    SgCoordRefDuplicate(&cr1, &cr4);
    prepare_record(result, &cr4, 0);
    const Overlay op = overlay_of(code);
    if (!op) return raise_text(ctx, 20018, "Invalid Spatial Operation function");
    // A failed overlay (memory refused among others) is raised: the caller would otherwise see
    // success with the result arguments untouched.
    if (int rc = op(ctx, &g1.feature_shape, operand2, &result.feature_shape)) {
        char text[64] = {0};
        KivSgToSqlErrMsg(rc, text);
        return raise_text(ctx, rc, text);
    }
    if (int rc = write_result(ctx, result, o)) return rc;
    return JXS_OciTerminate(ctx);
}

// The dimension of an entity type (0 points, 1 lines, 2 areas); others unchanged.
int dimension(int entity)
{
    switch (entity) {
    case 1: case 257: return 0;
    case 2: case 4: case 258: case 260: return 1;
    case 8: case 264: return 2;
    default: return entity;
    }
}

// Hands the chosen shape of an intersection list to an empty result: its arrays move over
// instead of being copied, since the list is freed right after. A result that already holds
// arrays, or a shape with a parametric description or sorted store, is copied instead.
SgStatus take_shape(SgShape* chosen, SgShape* result)
{
    if (!SgsShapeIsActive(chosen) || !SgsShapeIsActive(result) || chosen->parametric || chosen->sort_store ||
        result->points || result->zvalues || result->mvalues ||
        result->parametric || result->sort_store || (result->flags & SG_FLAG_READ_ONLY))
        return SgShapeDuplicate(chosen, result);
    SgCoordRef* const coordref = result->coordref;
    if (!SgCoordRefIsEqual(coordref, chosen->coordref)) SgsCoordRefMemcpy(coordref, chosen->coordref);
    char magic[sizeof result->magic];
    std::memcpy(magic, result->magic, sizeof magic);
    *result = *chosen;
    std::memcpy(result->magic, magic, sizeof magic);
    result->coordref = coordref;
    chosen->points = nullptr;
    chosen->zvalues = chosen->mvalues = nullptr;
    chosen->capacity = chosen->numpts = 0;
    return SG_SUCCESS;
}

}  // namespace mv_overlay

using namespace mv_overlay;

extern "C" {

int S_get_dim(const SgShape* shape) { return dimension(shape->entity); }

static int finish(SgStatus st, SgShape* result)
{
    if (st == SG_SUCCESS) st = SgsShapeDropRepeatedSegments(result);
    if (st) return KivSgToOracleError(st);
    if (result->entity == 0) SgShapeMakeNil(result);
    return 0;
}

int S_st_difference(ExtProcInfo*, SgShape* a, SgShape* b, SgShape* result)
{
    return finish(SgShapeDifference(a, b, result), result);
}

int S_st_union(ExtProcInfo*, SgShape* a, SgShape* b, SgShape* result)
{
    return finish(SgShapeUnion(a, b, result), result);
}

int S_st_symmetricdiff(ExtProcInfo*, SgShape* a, SgShape* b, SgShape* result)
{
    return finish(SgShapeSymmetricalDifference(a, b, result), result);
}

int S_st_intersection(ExtProcInfo*, SgShape* a, SgShape* b, SgShape* result)
{
    const int target = std::min(S_get_dim(a), S_get_dim(b));
    int32_t count = 0;
    SgShape** list = nullptr;
    if (SgStatus st = SgShapeIntersect(a, b, &count, &list)) return KivSgToOracleError(st);
    int chosen_dim = -1;
    SgShape* chosen = nullptr;
    for (int32_t i = 0; i < count && chosen_dim < target; ++i) {
        const int d = dimension(list[i]->entity);
        if (d >= 0 && d <= 2 && d > chosen_dim) {
            chosen = list[i];
            chosen_dim = d;
        }
    }
    int rc = 0;
    if (chosen && target >= 0) {
        SgStatus st = take_shape(chosen, result);
        if (st == SG_SUCCESS) st = SgsShapeDropRepeatedSegments(result);
        if (st) rc = KivSgToOracleError(st);
    } else {
        SgShapeMakeNil(result);
    }
    SgShapeFreeArray(count, list);
    return rc;
}

int Spatial_Operations2(OCIExtProcContext* with_context, const OCINumber* code, JXS_SPREF_PARAMS,
                        const OCINumber* numpts1, const OCINumber* entity1, OCILobLocator* points1, sb2 points1_ind,
                        const OCINumber* numpts2, const OCINumber* entity2, OCILobLocator* points2, sb2 points2_ind,
                        JXS_RESULT_PARAMS)
{
    return jxs_guarded([&]() -> int {
    ExtProcInfo* ctx = JXS_init_ctx(with_context);
    if (!ctx) return 0;
    if (points1_ind == -1 || points2_ind == -1) return raise_text(ctx, 20005, "Invalid (NULL) Lob locator (points).");
    if (!srid) return raise_text(ctx, 20009, "Invalid SRID for primary shape.");
    SpatialRefArgs sp{};
    if (JXS_get_pls_spref(ctx, JXS_SPREF_ARGS, &sp))
        return raise_text(ctx, 20002, "Error converting Spatial Reference (SHAPE1)");
    const JxsGeometryOut o = JXS_RESULT_OUT;
    return run(ctx, code, sp, nullptr, numpts1, entity1, points1, numpts2, entity2, points2, o);
    });
}

int Spatial_Operations1(OCIExtProcContext* with_context, const OCINumber* code, JXS_SPREF_PARAMS,
                        const OCINumber* numpts1, const OCINumber* entity1, OCILobLocator* points1, sb2 points1_ind,
                        const OCINumber* srid2, const OCINumber* falsex2, const OCINumber* falsey2,
                        const OCINumber* xyunits2, const OCINumber* falsez2, const OCINumber* zunits2,
                        const OCINumber* falsem2, const OCINumber* munits2, const char* cs_text2, sb2 cs_ind2,
                        int32_t cs_len2, const OCINumber* numpts2, const OCINumber* entity2, OCILobLocator* points2,
                        sb2 points2_ind, JXS_RESULT_PARAMS)
{
    return jxs_guarded([&]() -> int {
    ExtProcInfo* ctx = JXS_init_ctx(with_context);
    if (!ctx) return 0;
    if (points1_ind == -1 || points2_ind == -1) return raise_text(ctx, 20005, "Invalid (NULL) Lob locator (points).");
    if (!srid) return raise_text(ctx, 20009, "Invalid SRID for primary shape.");
    SpatialRefArgs sp1{}, sp2{};
    if (JXS_get_pls_spref(ctx, JXS_SPREF_ARGS, &sp1))
        return raise_text(ctx, 20002, "Error converting Spatial Reference (SHAPE1)");
    if (JXS_get_pls_spref(ctx, srid2, falsex2, falsey2, xyunits2, falsez2, zunits2, falsem2, munits2, cs_text2, cs_ind2,
                          cs_len2, &sp2))
        return raise_text(ctx, 20002, "Error converting Spatial Reference (SHAPE2)");
    const JxsGeometryOut o = JXS_RESULT_OUT;
    return run(ctx, code, sp1, &sp2, numpts1, entity1, points1, numpts2, entity2, points2, o);
    });
}

}  // extern "C"
