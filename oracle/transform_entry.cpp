// Transform: a geometry re-expressed on a second spatial reference. On the same coordinate
// system it is copied (same grid) or re-gridded part by part; otherwise it is re-projected,
// through a geographic transformation when its code is given. A simple line that the
// re-projection finds self-intersecting is tried once more as a plain line.
#include "oracle/geometry_args.h"
#include "oracle/overlay_entries.h"
#include "oracle/reexpress.h"

#include "crs/core/qo_geogtran.h"
#include "crs/db/qo_factory.h"
#include "shape/kernel/sg_verify.h"
#include "shape/model/comp_feature_internal.h"
#include "shape/model/sg_coordref.h"
#include "shape/model/sg_parametric.h"
#include "shape/model/sg_shape.h"
#include "shape/operations/sg_reproject.h"

#include <cstring>
#include <initializer_list>

namespace mv_transform {

// The status on which Transform makes its second attempt. The move function passes it on
// unchanged.
constexpr int kSelfIntersecting = -2035;

using jxs_entry::raise_text;
using jxs_entry::make_spatial_ref;

// The source on the target reference into result: copied, re-gridded or re-projected.
SgStatus move(SgShape* source, SgCoordRef* target, qo_geogtran* gt, SgShape* result)
{
    // Keeps the source's reference at hand: once the result has been given the target's, this is
    // the one place where the old grid can still be read.
    const SgCoordRef* s = source->coordref;
    if (!mv_reexpress::same_system(s, target)) return SgShapeChangeCoordRef(source, target, gt, result);
    if (SgStatus st = SgShapeDuplicate(source, result)) return st;
    // The copy is made non-parametric while it still carries the source's reference, before its
    // grid is exchanged.
    if (SgStatus st = SgsShapeMakeNonParametric(result)) return st;
    // From here until regrid has run, the result names the target grid while its values are still
    // those of the source grid. An early return between the two is right only if the grids agree.
    SgsCoordRefMemcpy(result->coordref, target);
    if (s->falsex == target->falsex && s->falsey == target->falsey && s->xyunits == target->xyunits &&
        s->falsez == target->falsez && s->zunits == target->zunits)
        return SG_SUCCESS;
    // Reached, for example, when both sides share a system but one has xyunits of 1000 and the
    // other 100. Moving points to another grid can make them fall together or lines cross, so the
    // result is verified afresh.
    SgStatus st = mv_reexpress::regrid(result, s, target);
    if (st == SG_SUCCESS) st = SgsShapeVerify(result);
    if (st != SG_SUCCESS) {
        // No half-moved geometry is left behind. The statuses -2000 and -2008 are reported as
        // -2004, and others pass through as they are.
        SgsShapeMakeEmpty(result);
        if (st == -2000 || st == -2008) st = -2004;
    }
    return st;
}

}  // namespace mv_transform

using namespace mv_transform;

extern "C" {

int Transform(OCIExtProcContext* with_context, const OCINumber* gt_code_arg, JXS_SPREF_PARAMS,
              const OCINumber* numpts_arg, const OCINumber* entity_arg, const void* a16, const void* a17,
              const void* a18, const void* a19, const void* a20, const void* a21, const void* a22, const void* a23,
              const void* a24, const void* a25, const void* a26, const void* a27, const void* a28, const void* a29,
              const void* a30, const void* a31, OCILobLocator* points, sb2 points_ind, const OCINumber* tsrid,
              const OCINumber* tfalsex, const OCINumber* tfalsey, const OCINumber* txyunits,
              const OCINumber* tfalsez, const OCINumber* tzunits, const OCINumber* tfalsem, const OCINumber* tmunits,
              const char* tcs_text, sb2 tcs_ind, int32_t tcs_len, JXS_RESULT_PARAMS)
{
    // The body is a lambda, so each return below ends it and hands its value to jxs_guarded.
    // Cleanup on those early returns rests on the local structs with destructors.
    return jxs_guarded([&]() -> int {
    (void)a16, (void)a17, (void)a18, (void)a19, (void)a20, (void)a21, (void)a22, (void)a23;
    (void)a24, (void)a25, (void)a26, (void)a27, (void)a28, (void)a29, (void)a30, (void)a31;
    ExtProcInfo* ctx = JXS_init_ctx(with_context);
    if (!ctx) return 0;
    // An indicator of -1 is how OCI marks a null value. The second pointer may itself be absent,
    // so it is tested before it is read.
    if (points_ind == -1 || (o_points_ind && *o_points_ind == -1))
        return raise_text(ctx, 20005, "Invalid (NULL) Lob locator (points).");
    void* bytes = nullptr;
    int64_t length = 0;
    if (JXS_read_points_blob(ctx, points, &bytes, 1, &length)) return -1;
    int32_t gt_code = 0, srid_value = 0;
    if (JXS_get_int(ctx, gt_code_arg, &gt_code)) return -1;
    // Releases the transformation first and the factory after it, on every way out. It is declared
    // before the coordinate systems' holder, so it is destroyed later than that one.
    struct Transformation {
        qo_geogtran* gt = nullptr;
        bool used_factory = false;
        ~Transformation()
        {
            if (gt) qo_geogtran_del(gt);
            if (used_factory) qo_factory_uninit();
        }
    } transformation;
    if (gt_code != 0) {
        // Set before the factory is called, so that the factory is shut down even when the code
        // yields no usable object.
        transformation.used_factory = true;
        void* obj = qo_factory_geogtran(gt_code);  // an unknown code: no transformation
        // The type is checked before the cast. An object of another kind leaves gt null, and the
        // move then goes ahead without a transformation.
        if (qo_geogtran_p(obj)) transformation.gt = static_cast<qo_geogtran*>(obj);
    }
    if (!srid || JXS_get_int(ctx, srid, &srid_value)) return -1;
    // Zero is accepted; only a negative number is refused.
    if (srid_value < 0) return raise_text(ctx, 20009, "Invalid SRID for primary shape.");
    SpatialRefArgs source_args{}, target_args{};
    if (JXS_get_pls_spref(ctx, JXS_SPREF_ARGS, &source_args) ||
        JXS_get_pls_spref(ctx, tsrid, tfalsex, tfalsey, txyunits, tfalsez, tzunits, tfalsem, tmunits, tcs_text,
                          tcs_ind, tcs_len, &target_args))
        return raise_text(ctx, 20002, "Error converting Spatial Reference (SHAPE1)");
    int32_t numpts = 0, entity = 0;
    if (JXS_get_int(ctx, numpts_arg, &numpts)) return raise_text(ctx, 20003, "Error converting OCI datatype (numpts1)");
    if (JXS_get_int(ctx, entity_arg, &entity)) return raise_text(ctx, 20003, "Error converting OCI datatype (entity)");

    SgCoordRef source_ref, result_ref, target_ref;
    // All three are activated before the holder below is made, since its destructor visits all
    // three even when only the first has been filled.
    for (SgCoordRef* r : {&source_ref, &result_ref, &target_ref}) KivActivateCoordRef(r);
    struct Systems {
        SgCoordRef *a, *b, *c;
        ~Systems()
        {
            JXS_coordref_delete_systems(a);
            JXS_coordref_delete_systems(b);
            JXS_coordref_delete_systems(c);
        }
    } systems{&source_ref, &result_ref, &target_ref};
    // A spatial reference that cannot be made would give a geometry in default units.
    if (make_spatial_ref(source_args, &source_ref))
        return raise_text(ctx, 20002, "Error converting spatial reference (SHAPE1)");
    comp_feature source, result;
    // The order matters: clearing the record after the activation would wipe out what the
    // activation set up. The result below is prepared in the same way.
    std::memset(&source, 0, sizeof source);
    KivActivateShape(&source.feature_shape);
    // The shape borrows the local reference, which has to be in place before the points are
    // decoded.
    source.feature_shape.coordref = &source_ref;
    source.feature_shape.entity = static_cast<int16_t>(entity);
    jxs::PointFacts facts;
    if (jxs_entry::make_noted(ctx, numpts, bytes, length, 1, 1, source, &facts))
        return raise_text(ctx, 20011, "Error generating shape. (SHAPE1)");
    // Set a second time so that the caller's type stands, whatever the decoding left there.
    source.feature_shape.entity = static_cast<int16_t>(entity);
    // A plain source gets its envelope here, from what the decoder noted of its points, as
    // normalisation would give it: the re-projection then reads the source in place instead of
    // normalising a copy of it.
    mv_overlay::settle_extent(&source.feature_shape, &facts);
    std::memset(&result, 0, sizeof result);
    KivActivateShape(&result.feature_shape);
    // The result starts on a reference that is only activated. On the same-system path it is move
    // that copies the target's values into it.
    result.feature_shape.coordref = &result_ref;
    if (make_spatial_ref(target_args, &target_ref))
        return raise_text(ctx, 20002, "Error converting spatial reference (SHAPE2)");

    SgStatus st = move(&source.feature_shape, &target_ref, transformation.gt, &result.feature_shape);
    // Types 4 and 260 are the simple lines, single and multipart. They become 2 and 258, so the
    // multipart part of the number, 256, is kept.
    if (st == kSelfIntersecting && (entity == 4 || entity == 260)) {
        source.feature_shape.entity = static_cast<int16_t>(entity == 4 ? 2 : 258);
        // Goes straight to the re-projection, without the same-system test in move.
        st = SgShapeChangeCoordRef(&source.feature_shape, &target_ref, transformation.gt, &result.feature_shape);
    }
    if (st) return raise_text(ctx, 20603, "Spatial References are not compatible.");

    const JxsGeometryOut o = JXS_RESULT_OUT;
    ShapeParams p{};
    void* out_points = nullptr;
    int32_t count = 0;
    // On failure the result is marked null for the caller before the error is raised. A return of
    // -1 takes its text from OCI; any other code is put into the message as a number.
    if (int rc = KivShapeGetParams(ctx, &result, 0, &p, &out_points, &count)) {
        if (o.numpts_ind) *o.numpts_ind = -1;
        if (rc == -1) return JXS_raise_application_error(ctx, 20003, "%s", JXS_lastOciError(ctx));
        return JXS_raise_application_error(ctx, 20802, "Error generating shape, return_code = %d", rc);
    }
    // Comes after KivShapeGetParams because the parameters, the points and their count are all
    // filled by that call.
    if (JXS_set_geometry(ctx, &p, &o, out_points, count)) return -1;
    SgsShapeSortStoreFree(&source.feature_shape);
    return JXS_OciTerminate(ctx);
    });
}

}  // extern "C"
