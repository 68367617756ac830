// Geometry arguments and results of the morvane entry points: reading the spatial-reference
// group, building the coordinate reference and the shape from a points BLOB, taking a result
// shape's attributes and compressed points, writing them to the outputs, and the SQL type
// codes. The BLOB bytes are anyone's: the decoder gets their length and the point count is
// checked against it before any work array is sized by it.
#include "oracle/geometry_args.h"

#include "crs/core/qo_coordsys.h"
#include "crs/core/qo_vertcs.h"
#include "shape/kernel/sg_distance.h"
#include "shape/model/comp_feature_internal.h"
#include "shape/model/sg_accessors.h"
#include "shape/model/sg_coordref.h"
#include "shape/model/sg_kinds.h"
#include "shape/model/sg_memory.h"
#include "shape/model/sg_parametric.h"
#include "shape/model/sg_parametric_xdr.h"
#include "shape/model/sg_parts.h"
#include "shape/model/sg_shape.h"

#include <cstring>

namespace jxs_internal {
bool grow_buffer(ExtProcInfo* ctx, JxsBuffer& buffer, uint64_t request, uint64_t alloc_bytes);
}

namespace mv_geometry_args {

// Entity type by the ordinal of a typed kind (point 1 .. multipolygon 6); lines are simple lines.
constexpr int32_t kEntityOfCode[] = {SG_ENTITY_POINT,       SG_ENTITY_MULTIPART | SG_ENTITY_POINT,
                                     SG_ENTITY_SIMPLE_LINE, SG_ENTITY_AREA,
                                     SG_ENTITY_MULTIPART | SG_ENTITY_SIMPLE_LINE,
                                     SG_ENTITY_MULTIPART | SG_ENTITY_AREA};
// The coarse codes by class: point class 4 to 7, line class 8 to 11, area class 20 to 23, each
// with its z and m as a kind carries them.
constexpr int32_t kPointClass = 4, kLineClass = 8, kAreaClass = 20;

void* process_block(ExtProcInfo* ctx, size_t bytes)
{
    void* p = nullptr;
    if (bytes > UINT32_MAX ||
        JXS_MemoryAlloc(ctx->envhp, ctx->errhp, &p, OCI_DURATION_PROCESS, static_cast<ub4>(bytes), OCI_MEMORY_CLEARED) !=
            OCI_SUCCESS)
        return nullptr;
    return p;
}

// Prepares the CAD record of a feature for a CAD block of size bytes: in process memory for a
// work record, in call memory for the caller's record. 0 or the number to return.
int prepare_cad(ExtProcInfo* ctx, comp_feature* f, int32_t size, bool work_record)
{
    if (!f->cad) {
        void* rec = work_record ? process_block(ctx, sizeof(comp_feature_cad)) : SgsCalloc(1, sizeof(comp_feature_cad));
        if (!rec) {
            if (work_record) ociepmsg(ctx->with_context, 20000, "Failed to get CAD Memory", 0);
            return 20007;
        }
        f->cad = static_cast<comp_feature_cad*>(rec);
        std::memcpy(&f->cad->cad_tag, "CaD", 4);
    }
    comp_feature_cad* cad = f->cad;
    if (size <= cad->cad_capacity && cad->cad_bytes) return 0;
    const size_t bytes = static_cast<size_t>(size) + 16;
    if (work_record) {
        const bool had = cad->cad_bytes != nullptr;
        if (had) OCIMemoryFree(ctx->envhp, ctx->errhp, cad->cad_bytes);
        cad->cad_bytes = nullptr;
        cad->cad_capacity = 0;
        void* p = process_block(ctx, bytes);
        if (!p) {
            ociepmsg(ctx->with_context, 20000, had ? "Failed to get SHAPE CAD buffer Memory" : "Failed to get CAD Memory",
                     0);
            return had ? -1 : 20007;
        }
        cad->cad_bytes = static_cast<unsigned char*>(p);
    } else {
        void* p = cad->cad_bytes ? SgsRealloc(cad->cad_bytes, bytes, static_cast<size_t>(cad->cad_capacity))
                                 : SgsCalloc(1, bytes);
        if (!p) return 20007;
        cad->cad_bytes = static_cast<unsigned char*>(p);
    }
    cad->cad_capacity = size + 16;
    return 0;
}

// True when numpts points can come from byte_count bytes: every stored coordinate takes at
// least one byte, and a parametric shape's count is bounded by the generators. A count that
// passes both bounds passes whichever applies, so the header is read only for the others.
bool count_plausible(int32_t numpts, const void* bytes, int64_t byte_count)
{
    if (numpts < 0 || byte_count < 0) return false;
    if (numpts == 0) return true;
    if (!bytes || byte_count < JXS_COMP_HEADER_SIZE) return false;
    const bool fits_bytes = static_cast<int64_t>(numpts) * 2 <= byte_count - JXS_COMP_HEADER_SIZE;
    if (fits_bytes && numpts <= SG_PARAMETRIC_MAX_POINTS) return true;
    comp_feature probe{};
    probe.buffer = static_cast<unsigned char*>(const_cast<void*>(bytes));
    probe.buffer_capacity = static_cast<int32_t>(byte_count > INT32_MAX ? INT32_MAX : byte_count);
    if (JXS_comp_feature_is_parametric(&probe)) return numpts <= SG_PARAMETRIC_MAX_POINTS;
    return fits_bytes;
}

int shape_attributes(SgShape* s, ShapeParams* out);

// A parametric shape is stored and read back as its generated points: its attributes are
// those of the polygon of these points, so that they agree with the geometry a caller gets.
int parametric_attributes(SgShape* s, ShapeParams* out)
{
    SgShape* points = nullptr;
    int st = SgShapeCreate(s->coordref, &points);
    if (st == 0) st = SgsShapeDuplicate(s, points);
    if (st == 0) st = SgsShapeMakeNonParametric(points);
    const int rc = st ? KivSgToOracleError(st) : shape_attributes(points, out);
    SgShapeFree(points);
    return rc;
}

// Attributes of a non-nil shape; 0 or an application number.
int shape_attributes(SgShape* s, ShapeParams* out)
{
    if (SgShapeIsParametric(s)) return parametric_attributes(s, out);
    int32_t type = 0, count = 0;
    int st = SgShapeGetType(s, &type);
    if (st == 0) st = SgShapeGetNumPoints(s, 0, 0, &count);
    if (st) return KivSgToOracleError(st);
    bool need_area = false, need_length = false;
    switch (type) {
    case 1:
    case 257: break;
    case 2:
    case 4:
    case 258:
    case 260: need_length = true; break;
    case 8:
    case 264: need_area = need_length = true; break;
    default: return 38999;
    }
    SgEnvelope env{};
    if ((st = SgShapeGetExtent(s, 0, &env))) return KivSgToOracleError(st);
    out->minx = env.minx;
    out->miny = env.miny;
    out->maxx = env.maxx;
    out->maxy = env.maxy;
    if (s->zvalues) {
        if ((st = SgShapeGetZRange(s, 0, &out->minz, &out->maxz))) return KivSgToOracleError(st);
        out->minz_null = out->maxz_null = 0;
    } else {
        out->minz_null = out->maxz_null = -1;
    }
    if (s->mvalues) {
        if ((st = SgShapeGetMRange(s, 0, &out->minm, &out->maxm))) return KivSgToOracleError(st);
        out->minm_null = out->maxm_null = 0;
    } else {
        out->minm_null = out->maxm_null = -1;
    }
    if (need_area && (st = SgShapeGetArea(s, 0, &out->area))) return KivSgToOracleError(st);
    if (need_length && (st = SgShapeGetLength(s, 0, &out->length))) return KivSgToOracleError(st);
    return 0;
}

enum class Scratch { PointsBuffer2, ShapeBuffer };

// Compresses the shape into the scratch buffer and copies the bytes to points buffer 1.
int compress_points(ExtProcInfo* ctx, comp_feature* f, Scratch scratch, void** points, int32_t* byte_count)
{
    SgShape& s = f->feature_shape;
    int32_t flags = JXS_FEATURE_HIGH_PRECISION;
    if (s.zvalues) flags |= JXS_FEATURE_Z;
    if (s.mvalues) flags |= JXS_FEATURE_M;
    f->buffer_capacity = 0;
    f->buffer = nullptr;
    f->anno = nullptr;
    f->cad = nullptr;
    int32_t need = 0;
    if (JXS_feature_buffer_size(f, s.numpts, nullptr, flags, s.flags, 0, &need) != 0) return 20602;
    const char* failure = scratch == Scratch::ShapeBuffer ? "Failed to get SHAPE_BUFFER Memory"
                                                          : "Failed to get SHAPE POINTS buffer Memory";
    void* block = nullptr;
    if (scratch == Scratch::ShapeBuffer) {
        if (JXS_alloc_shape_buffer(ctx, need, &block) != 0) return -1;
    } else {
        if (!jxs_internal::grow_buffer(ctx, ctx->points2, static_cast<uint64_t>(need),
                                       static_cast<uint64_t>(need) + 1)) {
            ociepmsg(ctx->with_context, 20000, failure, 0);
            return -1;
        }
        block = ctx->points2.block;
    }
    f->buffer = static_cast<unsigned char*>(block);
    f->buffer_capacity = need;
    const int st = JXS_feature_compress(f, flags);
    const int32_t written = st == 0 ? JXS_get_compressed_buffer_size(f) : 0;
    f->buffer = nullptr;
    f->buffer_capacity = 0;
    if (st != 0) return 20602;
    *byte_count = written;
    if (!jxs_internal::grow_buffer(ctx, ctx->points1, static_cast<uint64_t>(written),
                                   static_cast<uint64_t>(written))) {
        ociepmsg(ctx->with_context, 20000, failure, 0);
        return -1;
    }
    *points = ctx->points1.block;
    std::memmove(*points, block, static_cast<size_t>(written));
    return 0;
}

int get_params(ExtProcInfo* ctx, comp_feature* f, Scratch scratch, ShapeParams* out, void** points,
               int32_t* byte_count)
{
    std::memset(out, 0, sizeof *out);
    if (byte_count) *byte_count = 0;
    SgShape* s = &f->feature_shape;
    if (SgShapeIsNil(s)) return 0;
    if (int rc = shape_attributes(s, out)) return rc;
    // Taken before compression, which drops the generated points of a parametric shape.
    const int32_t numpts = s->numpts;
    const int32_t entity = s->entity;
    if (points) {
        int32_t count = 0;
        if (int rc = compress_points(ctx, f, scratch, points, &count)) return rc;
        if (byte_count) *byte_count = count;
    }
    out->numpts = numpts;
    out->entity = entity;
    return 0;
}

int set_number(ExtProcInfo* ctx, OCINumber* n, double v)
{
    if (OCINumberFromReal(ctx->errhp, &v, 8, n) == OCI_SUCCESS) return 0;
    return JXS_raise_application_error(ctx, 20003, "%s", "Error converting to OCINumber");
}

int set_count(ExtProcInfo* ctx, OCINumber* n, int32_t v)
{
    if (OCINumberFromInt(ctx->errhp, &v, 4, OCI_NUMBER_SIGNED, n) == OCI_SUCCESS) return 0;
    return JXS_raise_application_error(ctx, 20003, "%s", "Error converting to OCINumber");
}

// Writes a pair of range values with their indicators, or marks both NULL.
int set_range(ExtProcInfo* ctx, sb2 null_min, sb2 null_max, double lo, double hi, OCINumber* nlo, sb2* ilo,
              OCINumber* nhi, sb2* ihi)
{
    if (null_min || null_max) {
        *ilo = *ihi = -1;
        return 0;
    }
    if (set_number(ctx, nlo, lo) || set_number(ctx, nhi, hi)) return -1;
    *ilo = *ihi = 0;
    return 0;
}

// Whether the part first .. last of an area parses into closed rings, as the ring walk of the
// shape library reads it. A part whose last point repeats its first is one ring to that walk
// (it closes a ring at the last repetition of the start), so only parts with more rings walk.
bool part_forms_rings(SgShape* s, int32_t first, int32_t last)
{
    const SgSimpleIntPoint* p = s->points;
    if (!(s->flags & SG_FLAG_INCLUSIONS_ARE_RINGS) && p[first].x == p[last].x && p[first].y == p[last].y)
        return true;
    return SgsShapeGetSubPartCount(s, first, last) > 0;
}

}  // namespace mv_geometry_args

namespace jxs_entry {

bool points_form_kind(SgShape* s, const jxs::PointFacts* facts)
{
    const int32_t entity = s->entity;
    const int32_t n = s->numpts;
    if (entity == SG_ENTITY_NIL || n == 0 || SgShapeIsParametric(s)) return true;
    const SgSimpleIntPoint* p = s->points;
    if (n < 0 || !p) return false;
    const int32_t base = entity & ~SG_ENTITY_MULTIPART;
    // A separator lies below the origin: without such a point, as the decoder noted, the points
    // are one part and need no walk.
    const bool one_part = facts && facts->known && !facts->below_origin;
    if (base == SG_ENTITY_POINT) {
        if (!(entity & SG_ENTITY_MULTIPART) && n != 1) return false;
        for (int32_t i = 0; i < n && !one_part; ++i)
            if (SgIsPartSeparator(p[i])) return false;
        return true;
    }
    const bool area = base == SG_ENTITY_AREA;
    const int32_t least = area ? 4 : base == SG_ENTITY_LINE || base == SG_ENTITY_SIMPLE_LINE ? 2 : 0;
    if (least == 0) return true;  // an entity type of no known kind is left to the entry
    if (one_part) return n >= least && (!area || mv_geometry_args::part_forms_rings(s, 0, n - 1));
    // Parts between separators; a separator first, last or beside another leaves an empty part.
    for (int32_t first = 0; first <= n;) {
        int32_t end = first;
        while (end < n && !SgIsPartSeparator(p[end])) ++end;
        if (end - first < least) return false;
        if (area && !mv_geometry_args::part_forms_rings(s, first, end - 1)) return false;
        first = end + 1;
    }
    return true;
}

}  // namespace jxs_entry

namespace mv_geometry_args {

// KivMakeShapeFromArgs; with facts, what the decoder saw of the points it decoded too
// (facts->known stays false where it decoded none).
int make_shape(ExtProcInfo* ctx, int32_t numpts, const void* bytes, int64_t byte_count, int keep_z, int keep_m,
               int record, comp_feature* own, jxs::PointFacts* facts)
{
    if (facts) *facts = jxs::PointFacts{};
    if (own && own->feature_shape.entity == 0 && numpts == 0)
        return KivSgToOracleError(SgShapeMakeNil(&own->feature_shape));
    if (!own && (record < 1 || record > 4)) return -1;
    if (!count_plausible(numpts, bytes, byte_count)) return 20602;
    const bool no_bytes = numpts == 0 && byte_count < JXS_COMP_HEADER_SIZE;
    comp_feature* f = own;
    if (!own) {
        if (int rc = JXS_shape_allocate(ctx, record, numpts)) return rc;
        f = &ctx->work[record - 1];
        // What an earlier call left in the record lived in its call memory.
        f->feature_shape.parametric = nullptr;
        f->feature_shape.sort_store = nullptr;
        f->feature_shape.flags = 0;
        f->anno = nullptr;
    }
    SgShape& s = f->feature_shape;
    s.numpts = numpts;
    if (no_bytes) {  // a shape without points needs no bytes: none are read
        f->buffer = nullptr;
        f->buffer_capacity = 0;
        s.zvalues = s.mvalues = nullptr;
        if (own) SgsShapeMakeEmpty(&s);
        return 0;
    }
    f->buffer = static_cast<unsigned char*>(const_cast<void*>(bytes));
    f->buffer_capacity = static_cast<int32_t>(byte_count > INT32_MAX ? INT32_MAX : byte_count);
    if (JXS_comp_feature_entity_has_cad(f)) {
        const unsigned char* pos = nullptr;
        int32_t size = 0;
        if (int rc = JXS_get_cad_buffer(f, &pos, &size)) return rc;
        if (int rc = prepare_cad(ctx, f, size, own == nullptr)) return rc;
    }
    const bool z = JXS_comp_feature_has_3D(f), m = JXS_comp_feature_has_measure(f);
    if (!z) s.zvalues = nullptr;
    if (!m) s.mvalues = nullptr;
    const int st = facts ? jxs::uncompress_noting(f, *facts) : JXS_feature_uncompress2(0, f, nullptr);
    if (own) {
        if (!keep_z && s.zvalues) {
            SgsFree(s.zvalues);
            s.zvalues = nullptr;
        }
        if (!keep_m && s.mvalues) {
            SgsFree(s.mvalues);
            s.mvalues = nullptr;
        }
    } else {
        if (!keep_z) s.zvalues = nullptr;
        if (!keep_m) s.mvalues = nullptr;
    }
    if (st) return 20602;
    // The caller's record carries the entity type the caller names: points that do not form
    // that kind are a damaged row (a work record gets its entity type after this; its callers
    // check it themselves).
    if (own && !jxs_entry::points_form_kind(&s, facts)) return jxs_entry::kMisreadKind;
    return 0;
}

}  // namespace mv_geometry_args

using namespace mv_geometry_args;

extern "C" {

int JXS_get_pls_spref(ExtProcInfo* ctx, const OCINumber* srid, const OCINumber* falsex, const OCINumber* falsey,
                      const OCINumber* xyunits, const OCINumber* falsez, const OCINumber* zunits,
                      const OCINumber* falsem, const OCINumber* munits, const char* text, sb2 text_ind,
                      int32_t text_length, SpatialRefArgs* out)
{
    (void)text_length;  // the text arrives terminated
    if (JXS_get_int(ctx, srid, &out->srid)) return -1;
    const OCINumber* reals[7] = {falsex, falsey, xyunits, falsez, zunits, falsem, munits};
    double* slots[7] = {&out->falsex, &out->falsey, &out->xyunits, &out->falsez,
                        &out->zunits, &out->falsem, &out->munits};
    for (int i = 0; i < 7; ++i)
        if (JXS_get_real(ctx, reals[i], 8, slots[i])) return -1;
    out->text = text_ind != -1 && text ? text : "";
    return 0;
}

void KivActivateCoordRef(SgCoordRef* cr)
{
    std::memset(cr, 0, sizeof *cr);
    std::memcpy(cr->magic, "CrS", 4);
    SgsCoordRefReset(cr);
}

void KivActivateShape(SgShape* shape)
{
    std::memset(shape, 0, sizeof *shape);
    std::memcpy(shape->magic, "HiL", 4);
}

int KivMakeSpatialRef(const char* text, SgCoordRef* cr, double falsex, double falsey, double xyunits,
                      double falsez, double zunits, double falsem, double munits)
{
    KivActivateCoordRef(cr);
    int st = SgCoordRefSetXY(cr, falsex, falsey, xyunits);
    if (st == 0) st = SgCoordRefSetZ(cr, falsez, zunits);
    if (st == 0) st = SgCoordRefSetM(cr, falsem, munits);
    if (st == 0 && text && text[0]) st = SgCoordRefSetByDescription(cr, text);
    return st == SG_INVALID_PARAM_VALUE ? 20806 : KivSgToOracleError(st);
}

int KivMakeShapeFromArgs(ExtProcInfo* ctx, int32_t numpts, const void* bytes, int64_t byte_count, int keep_z,
                         int keep_m, int record, comp_feature* own)
{
    return make_shape(ctx, numpts, bytes, byte_count, keep_z, keep_m, record, own, nullptr);
}

int JXS_feature_buffer_size(comp_feature* f, int32_t numpts, const struct PARAMETRIC_SHAPE* parametric,
                            int32_t flags, int32_t flag_word, int mode, int32_t* size)
{
    (void)mode;  // mode 1 also counts the parametric points, which no caller uses
    const PARAMETRIC_SHAPE* p = parametric ? parametric : f->feature_shape.parametric;
    const bool is_parametric = p && (flag_word & SG_FLAG_PARAMETRIC);
    const int64_t per_point = (flags & JXS_FEATURE_Z ? 30 : 20) + (flags & JXS_FEATURE_M ? 10 : 0);
    const int64_t extras = (flags & JXS_FEATURE_ANNO ? 112 : 0);
    int64_t xdr = 0;
    if (is_parametric) {
        xdr = SgsParametricShapeXDRBufferSize(p);
        if (xdr < 0) return -1;
    }
    if (f->buffer) {
        const int64_t need = (is_parametric ? xdr : numpts * per_point) + extras +
                             (flags & JXS_FEATURE_CAD ? 5 : 0) + JXS_COMP_HEADER_SIZE;
        if (f->buffer_capacity >= need) return 0;
    }
    const int64_t n = is_parametric ? 0 : numpts;
    const int64_t total = xdr + (n + 50) * per_point + extras + JXS_COMP_HEADER_SIZE;
    if (numpts < 0 || total > INT32_MAX) return -1;
    *size = static_cast<int32_t>(total);
    return 0;
}

int KivShapeGetParams(ExtProcInfo* ctx, comp_feature* f, int ignored, ShapeParams* out, void** points,
                      int32_t* byte_count)
{
    (void)ignored;
    return get_params(ctx, f, Scratch::PointsBuffer2, out, points, byte_count);
}

int JXS_shape_get_params(ExtProcInfo* ctx, int record, int ignored, ShapeParams* out, void** points,
                         int32_t* byte_count)
{
    (void)ignored;
    if (record < 1 || record > 4) return -1;
    return get_params(ctx, &ctx->work[record - 1], Scratch::ShapeBuffer, out, points, byte_count);
}

int JXS_shape_get_params2(ExtProcInfo* ctx, comp_feature* f, int ignored, ShapeParams* out, void** points,
                          int32_t* byte_count)
{
    (void)ignored;
    return get_params(ctx, f, Scratch::ShapeBuffer, out, points, byte_count);
}

int JXS_set_geometry(ExtProcInfo* ctx, const ShapeParams* p, const JxsGeometryOut* o, const void* bytes,
                     int32_t byte_count)
{
    if (p->numpts == 0 && p->entity == 0) {
        if (set_count(ctx, o->entity, 0)) return -1;
        if (o->numpts_ind) *o->numpts_ind = -1;
        *o->minz_ind = *o->maxz_ind = *o->minm_ind = *o->maxm_ind = -1;
        return 0;
    }
    if (set_count(ctx, o->numpts, p->numpts)) return -1;
    if (o->numpts_ind) *o->numpts_ind = 0;
    if (set_count(ctx, o->entity, p->entity) || set_number(ctx, o->minx, p->minx) ||
        set_number(ctx, o->miny, p->miny) || set_number(ctx, o->maxx, p->maxx) || set_number(ctx, o->maxy, p->maxy))
        return -1;
    if (set_range(ctx, p->minz_null, p->maxz_null, p->minz, p->maxz, o->minz, o->minz_ind, o->maxz, o->maxz_ind) ||
        set_range(ctx, p->minm_null, p->maxm_null, p->minm, p->maxm, o->minm, o->minm_ind, o->maxm, o->maxm_ind))
        return -1;
    if (set_number(ctx, o->area, p->area) || set_number(ctx, o->length, p->length)) return -1;
    if (byte_count <= 0) {
        *o->points_ind = -1;
        return 0;
    }
    if (JXS_write_lob(ctx, *o->points, bytes, static_cast<uint64_t>(byte_count), static_cast<uint64_t>(byte_count),
                      0))
        return -1;
    *o->points_ind = 0;
    return 0;
}

void JXS_set_geometry_null(const JxsGeometryOut* o)
{
    sb2* indicators[] = {o->numpts_ind, o->minz_ind, o->maxz_ind, o->minm_ind, o->maxm_ind, o->points_ind};
    for (sb2* i : indicators)
        if (i) *i = -1;
}

// SQL type codes are geometry kinds (sg_kinds.h): the base kind of the entity type, plus its z
// and m; a nil entity counts as a point.
int KivGetSqlType(int32_t entity, int has_z, int has_m, int32_t* code)
{
    const int32_t base = entity == SG_ENTITY_NIL ? GEO_KIND_POINT : S_kind_of_entity(entity);
    if (base == GEO_KIND_GEOMETRY) return 38999;
    *code = S_kind_with_zm(base, has_z, has_m);
    return 0;
}

int JXS_get_shapetype(ExtProcInfo* ctx, comp_feature* f, int32_t* code)
{
    (void)ctx;
    int32_t type = 0;
    if (int st = SgShapeGetType(&f->feature_shape, &type)) return KivSgToSqlError(st);
    int32_t base;
    switch (type) {
    case SG_ENTITY_NIL:
    case SG_ENTITY_POINT:
    case SG_ENTITY_MULTIPART | SG_ENTITY_POINT: base = kPointClass; break;
    case SG_ENTITY_LINE:
    case SG_ENTITY_SIMPLE_LINE:
    case SG_ENTITY_MULTIPART | SG_ENTITY_LINE:
    case SG_ENTITY_MULTIPART | SG_ENTITY_SIMPLE_LINE: base = kLineClass; break;
    case SG_ENTITY_AREA:
    case SG_ENTITY_MULTIPART | SG_ENTITY_AREA: base = kAreaClass; break;
    default: return -100;
    }
    *code = S_kind_with_zm(base, JXS_comp_feature_has_3D(f), JXS_comp_feature_has_measure(f));
    return 0;
}

int JXS_map_shapetype_to_entity(int32_t code, int32_t* entity)
{
    *entity = S_kind_is_typed(code) ? kEntityOfCode[S_kind_ordinal(code) - 1] : 1000;
    return 0;
}

int JXS_IsEmptyNil(const SgShape* shape)
{
    if (shape->entity == 0) return 1;
    return shape->numpts == 0 && !SgShapeIsParametric(shape) ? 1 : 0;
}

void KivFeatureFree(SgShape* shape)
{
    if (shape->points) SgsFree(shape->points);
    if (shape->zvalues) SgsFree(shape->zvalues);
    if (shape->mvalues) SgsFree(shape->mvalues);
}

void KivShapeFree(SgShape* shape)
{
    KivFeatureFree(shape);
}

void JXS_feature_free(comp_feature* f)
{
    f->buffer_capacity = 0;
    if (!SgShapeIsParametric(&f->feature_shape)) SgsShapeFree(&f->feature_shape);
    if (f->anno) {
        SgsFree(f->anno->anno_shape1);
        SgsFree(f->anno->anno_shape2);
        SgsFree(f->anno->anno_extra);
        SgsFree(f->anno);
        f->anno = nullptr;
    }
    if (f->cad) {
        SgsFree(f->cad->cad_bytes);
        SgsFree(f->cad);
        f->cad = nullptr;
    }
}

int S_st_distance(ExtProcInfo* ctx, SgShape* a, SgShape* b, double* distance)
{
    (void)ctx;
    return KivSgToOracleError(SgShapeCalculateDistance(a, b, distance, 1));
}

void JXS_coordref_delete_systems(SgCoordRef* cr)
{
    if (!cr) return;
    if (qo_coordsys_p(cr->coordsys)) qo_coordsys_del(cr->coordsys);
    if (qo_vertcs_p(cr->vertcs)) qo_vertcs_del(cr->vertcs);
    cr->coordsys = nullptr;
    cr->vertcs = nullptr;
}

}  // extern "C"

namespace jxs_entry {

int raise_text(ExtProcInfo* ctx, int number, const char* text)
{
    return JXS_raise_application_error(ctx, number, "%s", text);
}

int raise_conversion(ExtProcInfo* ctx, const char* argument)
{
    return JXS_raise_application_error(ctx, 20003, "Error converting OCI datatype (%s)", argument);
}

int make_spatial_ref(const SpatialRefArgs& a, SgCoordRef* cr)
{
    return KivMakeSpatialRef(a.text, cr, a.falsex, a.falsey, a.xyunits, a.falsez, a.zunits, a.falsem, a.munits);
}

void prepare_record(comp_feature& f, SgCoordRef* cr, int32_t entity)
{
    // Copied from a blank record rather than set to zero: the filters clear their candidate
    // record once per candidate, and a copy of known size is a few plain stores.
    static constexpr comp_feature kBlank{};
    std::memcpy(&f, &kBlank, sizeof f);  // the shape too: only its tag is left to set
    std::memcpy(f.feature_shape.magic, "HiL", 4);
    f.feature_shape.coordref = cr;
    f.feature_shape.entity = static_cast<int16_t>(entity);
}

int make_noted(ExtProcInfo* ctx, int32_t numpts, const void* bytes, int64_t length, int keep_z, int keep_m,
               comp_feature& own, jxs::PointFacts* facts)
{
    return mv_geometry_args::make_shape(ctx, numpts, bytes, length, keep_z, keep_m, 0, &own, facts);
}

int build(ExtProcInfo* ctx, comp_feature& f, SgCoordRef* cr, int32_t entity, int32_t numpts, const void* bytes,
          int64_t length, jxs::PointFacts* facts)
{
    prepare_record(f, cr, entity);
    const int rc = make_noted(ctx, numpts, bytes, length, 0, 0, f, facts);
    f.feature_shape.entity = static_cast<int16_t>(entity);
    return rc;
}

}  // namespace jxs_entry
