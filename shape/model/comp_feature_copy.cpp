/* Non-parametric copy of a parametric compressed feature and the recomputation of the values
 * the byte string leaves out. The copy takes its own annotation and CAD records: encoding
 * turns annotation shapes into differences in place, so sharing them would corrupt the
 * original feature's annotation. */
#include "shape/model/comp_feature_copy.h"

#include <cstdlib>
#include <cstring>

#include "shape/model/sg_coordref.h"
#include "shape/model/sg_kernel_calls.h"
#include "shape/model/sg_memory.h"
#include "shape/model/sg_nvelop.h"
#include "shape/model/sg_parametric.h"
#include "shape/model/sg_shape.h"
#include "shape/model/sg_status_map.h"

namespace {

// Creates the target with the source's coordref, then duplicates into it. If the duplication
// fails, the new shape stays in *out, so the owner of the annotation record still has to free it.
SgStatus copy_anno_shape(const SgShape* src, SgShape** out)
{
    *out = nullptr;
    if (!src) return SG_SUCCESS;
    if (SgStatus st = SgShapeCreate(src->coordref, out)) return st;
    return SgsShapeDuplicate(src, *out);
}

int copy_anno(const comp_feature_anno* src, comp_feature_anno** out)
{
    *out = nullptr;
    if (!src) return 0;
    auto* a = static_cast<comp_feature_anno*>(std::calloc(1, sizeof(comp_feature_anno)));
    if (!a) return JXS_ERR_NO_MEMORY;
    *a = *src;
    // The struct assignment also copied the source's three pointers. They are cleared before
    // anything can fail, because releasing a half-filled copy would otherwise free the original
    // feature's shapes and extra record.
    a->anno_shape1 = a->anno_shape2 = nullptr;
    a->anno_extra = nullptr;
    *out = a;  // owned by the copy from here: its release frees what is filled in below
    if (src->anno_extra) {
        a->anno_extra =
            static_cast<comp_feature_anno_extra*>(std::malloc(sizeof(comp_feature_anno_extra)));
        if (!a->anno_extra) return JXS_ERR_NO_MEMORY;
        *a->anno_extra = *src->anno_extra;
    }
    if (SgStatus st = copy_anno_shape(src->anno_shape1, &a->anno_shape1))
        return JXS_map_shape_error_to_kiv(st);
    if (SgStatus st = copy_anno_shape(src->anno_shape2, &a->anno_shape2))
        return JXS_map_shape_error_to_kiv(st);
    return 0;
}

int copy_cad(const comp_feature_cad* src, comp_feature_cad** out)
{
    *out = nullptr;
    if (!src) return 0;
    auto* c = static_cast<comp_feature_cad*>(std::calloc(1, sizeof(comp_feature_cad)));
    if (!c) return JXS_ERR_NO_MEMORY;
    *out = c;
    c->cad_tag = src->cad_tag;
    // A record with no bytes is copied as its tag alone, with size and capacity left at zero by
    // calloc. Otherwise the capacity is cut to the bytes in use.
    if (src->cad_size > 0 && src->cad_bytes) {
        c->cad_bytes = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(src->cad_size)));
        if (!c->cad_bytes) return JXS_ERR_NO_MEMORY;
        std::memcpy(c->cad_bytes, src->cad_bytes, static_cast<size_t>(src->cad_size));
        c->cad_size = c->cad_capacity = src->cad_size;
    }
    return 0;
}

// Reads the precision from header byte 4, so the feature must have its byte string. Z and M are
// not set here; fill_copy takes them from the arrays of the converted shape.
int32_t copy_options(const comp_feature* f)
{
    int32_t o = 0;
    if (f->anno) o |= JXS_FEATURE_ANNO;
    if (f->cad && f->cad->cad_size >= 1) o |= JXS_FEATURE_CAD;
    if (f->buffer[4] == 1) o |= JXS_FEATURE_HIGH_PRECISION;
    return o;
}

// Builds the copy's shape from the feature's and codes it; the copy is complete on success.
int fill_copy(const comp_feature* f, int32_t o, comp_feature* c)
{
    if (int st = copy_anno(f->anno, &c->anno)) return st;
    if (int st = copy_cad(f->cad, &c->cad)) return st;
    SgShape& s = c->feature_shape;
    if (SgStatus st = SgsShapeDuplicate(&f->feature_shape, &s)) return JXS_map_shape_error_to_kiv(st);
    // Has to precede the encoding: JXS_feature_compress writes the parametric record instead of
    // points for a shape that is still parametric. The z and m arrays and the point count are
    // likewise read only after this.
    if (SgStatus st = SgsShapeMakeNonParametric(&s)) return JXS_map_shape_error_to_kiv(st);
    if (s.zvalues) o |= JXS_FEATURE_Z;
    if (s.mvalues) o |= JXS_FEATURE_M;
    // Summed in 64 bits so that the limit check below sees the true total. For example, 100 points
    // with annotation shapes of 4 and 2 points ask for room for 106.
    int64_t n = s.numpts;
    if ((o & JXS_FEATURE_ANNO) && c->anno) {
        if (c->anno->anno_shape1) n += c->anno->anno_shape1->numpts;
        if (c->anno->anno_shape2) n += c->anno->anno_shape2->numpts;
    }
    if (n > INT32_MAX) return JXS_ERR_TOO_MANY_POINTS;
    if (int st = JXS_comp_feature_alloc(c, static_cast<int32_t>(n), o, 0)) return st;
    // Encoding works in place: after success the copy's coordinate arrays, those of its annotation
    // shapes included, hold differences and not absolute values.
    return JXS_feature_compress(c, o);
}

// Also takes a copy that was only partly filled, since calloc left the pointers not yet reached
// null. The parametric record and the coordref are released apart from JXS_comp_feature_free, and
// the struct goes last.
void release_copy(comp_feature* c)
{
    JXS_comp_feature_free(c);
    SgsFree(c->feature_shape.parametric);
    SgCoordRefFree(c->feature_shape.coordref);
    std::free(c);
}

}  // namespace

extern "C" {

int JXS_comp_feature_make_nonparametric_copy(comp_feature* f, comp_feature** copy)
{
    if (!copy) return JXS_ERR_INVALID_SHAPE;
    *copy = nullptr;
    if (!f || !JXS_comp_feature_is_parametric(f)) return JXS_ERR_INVALID_SHAPE;
    SgShape& fs = f->feature_shape;
    // Remembers whether the parametric record was there on entry: one decoded only for this copy
    // is removed again at the end, while one the caller already had is kept.
    const bool decoded_here = fs.parametric == nullptr;
    if (decoded_here) {
        const comp_feature_precision nothing{nullptr, nullptr, 0};
        if (int st = JXS_feature_uncompress(0, f, &nothing)) return st;
    }
    const int32_t o = copy_options(f);
    // Stands as the answer when the calloc below fails; that path still reaches the cleanup of the
    // decoded record.
    int result = JXS_ERR_NO_MEMORY;
    auto* c = static_cast<comp_feature*>(std::calloc(1, sizeof(comp_feature)));
    if (c) {
        const SgStatus init = SgsShapeInit(fs.coordref, &c->feature_shape);
        result = init ? JXS_map_shape_error_to_kiv(init) : fill_copy(f, o, c);
        if (result == 0) {
            *copy = c;
        } else {
            release_copy(c);
        }
    }
    if (decoded_here && fs.parametric) {
        SgsFree(fs.parametric);
        fs.parametric = nullptr;
    }
    return result;
}

// Expects absolute coordinates in the shape, not the differences that JXS_feature_compress leaves
// in the arrays.
int JXS_calc_notransmit_fields(comp_feature* f)
{
    if (!f) return JXS_ERR_INVALID_SHAPE;
    SgShape& s = f->feature_shape;
    // A parametric shape is measured on its generated points, which decoding leaves out.
    if (SgStatus st = SgsShapeGenerateParametricPts(&s)) return JXS_map_shape_error_to_kiv(st);
    switch (s.entity & 0xFF) {
    case SG_ENTITY_LINE:
    case SG_ENTITY_SIMPLE_LINE:
        s.length = sgmodel::shape_length(&s);
        s.area = 0;
        s.flags |= SG_FLAG_LENGTH_VALID;
        break;
    case SG_ENTITY_AREA:
        s.area = sgmodel::shape_area(&s);
        s.length = sgmodel::shape_length(&s);
        s.flags |= SG_FLAG_AREA_VALID | SG_FLAG_LENGTH_VALID;
        break;
    // Other entity types get zero for both values, and neither valid flag is set for them here.
    default:
        s.area = s.length = 0;
        break;
    }
    // The extent is marked valid only if its computation succeeds; a failure is returned, but the
    // length and area set above remain.
    const SgStatus st = SgsNvelop(&s);
    if (st == SG_SUCCESS) s.flags |= SG_FLAG_EXTENT_VALID;
    return JXS_map_shape_error_to_kiv(st);
}

}  // extern "C"
