// One-shape operation entry points of morvane: Geom_Operation derives one geometry from another
// by an operation code (boundary, buffer, centroid, convex hull, start, end and N-th point,
// point on surface, exterior and N-th interior ring, N-th geometry, and an empty result);
// Envelope returns the bounding rectangle of a geometry, widened where it collapses so that it
// has an area. Also the routines these are made of: the boundary of a shape, the N-th point and
// the N-th ring.
#include "oracle/geometry_args.h"
#include "oracle/relation_entries.h"

#include "shape/kernel/sg_label.h"
#include "shape/kernel/sg_part_ops.h"
#include "shape/model/sg_accessors.h"
#include "shape/model/sg_coordref.h"
#include "shape/model/sg_generate.h"
#include "shape/model/sg_memory.h"
#include "shape/model/sg_shape.h"
#include "shape/model/sg_units.h"
#include "shape/operations/sg_convex_hull.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace mv_geomop {

int raise_text(ExtProcInfo* ctx, int number, const char* text)
{
    return JXS_raise_application_error(ctx, number, "%s", text);
}

int make_spatial_ref(const SpatialRefArgs& a, SgCoordRef* cr)
{
    return KivMakeSpatialRef(a.text, cr, a.falsex, a.falsey, a.xyunits, a.falsez, a.zunits, a.falsem, a.munits);
}

void prepare_record(comp_feature& f, SgCoordRef* cr, int32_t entity)
{
    std::memset(&f, 0, sizeof f);
    KivActivateShape(&f.feature_shape);
    f.feature_shape.coordref = cr;
    f.feature_shape.entity = static_cast<int16_t>(entity);
}

// The records and coordinate references of one call, released on every way out.
struct CallRecords {
    SgCoordRef cr[2];
    comp_feature f[2];
    bool used[2] = {false, false};

    CallRecords()
    {
        for (SgCoordRef& r : cr) KivActivateCoordRef(&r);
        for (comp_feature& x : f) std::memset(&x, 0, sizeof x);
    }
    ~CallRecords()
    {
        for (int i = 0; i < 2; ++i) {
            if (used[i]) {
                SgShape& s = f[i].feature_shape;
                JXS_feature_free(&f[i]);
                SgsFree(s.parametric);
                s.parametric = nullptr;
                SgsShapeFree(&s);
            }
            JXS_coordref_delete_systems(&cr[i]);
        }
    }
};

// One end of a line part: x, y, z, m in system units, compared in that order as signed integers.
struct EndPoint {
    int64_t x, y, z, m;
};

int point_comp(const EndPoint& a, const EndPoint& b)
{
    const int64_t l[4] = {a.x, a.y, a.z, a.m}, r[4] = {b.x, b.y, b.z, b.m};
    for (int i = 0; i < 4; ++i)
        if (l[i] != r[i]) return l[i] < r[i] ? -1 : 1;
    return 0;
}

// The result of Geom_Operation's step after the operation: the attributes and points of the
// result written into the output arguments, with the extent, area and length indicators telling
// whether the result has points. 0, or the entry's result after raising.
int write_result(ExtProcInfo* ctx, comp_feature& f, const JxsGeometryOut& o, sb2* const value_inds[6])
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
    if (value_inds) {
        const sb2 ind = p.numpts > 0 ? 0 : -1;
        for (int i = 0; i < 6; ++i)
            if (value_inds[i]) *value_inds[i] = ind;
    }
    return 0;
}

struct Operation {
    int code;
    const char* name;
};

constexpr Operation kOperations[] = {
    {15, "ST_Boundary"},      {16, "ST_Buffer"},        {17, "ST_Centroid"},     {18, "ST_ConvexHull"},
    {19, "ST_StartPoint"},    {20, "ST_EndPoint"},      {21, "ST_LineStringN"},  {22, "ST_PointOnSurface"},
    {23, "ST_ExteriorRing"},  {24, "ST_InteriorRingN"}, {27, "ST_GeometryN"},    {31, "ST_PointN"},
};

const char* operation_name(int code)
{
    for (const Operation& op : kOperations)
        if (op.code == code) return op.name;
    return nullptr;
}

// Raises a non-zero status of an operation: shape statuses and text codes as 20800 with the
// text the status map has for them, application numbers as themselves.
int report_status(ExtProcInfo* ctx, const char* name, int status)
{
    char text[64];
    text[0] = 0;
    KivSgToSqlErrMsg(status, text);
    char message[160];
    if (text[0]) std::snprintf(message, sizeof message, "%s: %s.\n", name, text);
    else std::snprintf(message, sizeof message, "%s: (%d).\n", name, status);
    return JXS_raise_application_error(ctx, status < 20001 ? 20800 : status, "%s", message);
}

// A one-point result at a plane position.
int point_result(const SgSimplePoint& p, SgShape* result)
{
    return SgShapeGeneratePoint(1, &p, nullptr, nullptr, result);
}

bool is_area(int32_t entity) { return entity == 8 || entity == 264; }

}  // namespace mv_geomop

using namespace mv_geomop;

extern "C" {

int JxSqlShapeGenerateBoundary(ExtProcInfo* ctx, SgShape* shape, SgShape* result)
{
    (void)ctx;
    const int32_t entity = shape->entity;
    const bool has_z = SgShapeIs3D(shape) != 0;
    const bool has_m = SgShapeIsMeasured(shape) != 0;
    switch (entity) {
    case 8:
    case 264:
        return KivSgToSqlError(SgShapeAsLine(shape, result));
    case 0:
    case 1:
    case 257:
        return KivSgToSqlError(SgShapeMakeNil(result));
    case 2:
    case 4:
    case 258:
    case 260:
        break;
    default:
        return -100;
    }
    const int32_t n = shape->numpts;
    int32_t parts = n > 0 ? 1 : 0;
    for (int32_t i = 0; i < n; ++i) parts += SgIsPartSeparator(shape->points[i]);
    if (parts == 0) return KivSgToSqlError(SgShapeMakeNil(result));
    auto* list = static_cast<EndPoint*>(SgsCalloc(2 * static_cast<size_t>(parts), sizeof(EndPoint)));
    if (!list) return -103;
    auto entry = [&](int32_t i) {
        return EndPoint{shape->points[i].x, shape->points[i].y, has_z ? shape->zvalues[i] : 0,
                        has_m ? shape->mvalues[i] : 0};
    };
    int32_t count = 0;
    for (int32_t first = 0; first < n;) {
        int32_t last = first;
        while (last + 1 < n && !SgIsPartSeparator(shape->points[last + 1])) ++last;
        const SgSimpleIntPoint& a = shape->points[first];
        const SgSimpleIntPoint& b = shape->points[last];
        if (a.x != b.x || a.y != b.y) {  // a closed part has no ends
            list[count++] = entry(first);
            list[count++] = entry(last);
        }
        first = last + 2;  // past the separator
    }
    int rc = 0;
    if (count == 0) {
        rc = KivSgToSqlError(SgShapeMakeNil(result));
        SgsFree(list);
        return rc;
    }
    std::sort(list, list + count, [](const EndPoint& a, const EndPoint& b) { return point_comp(a, b) < 0; });
    if (SgStatus st = SgShapeAllocate(result, count, has_z, has_m)) {
        SgsFree(list);
        return KivSgToSqlError(st);
    }
    // An end shared by an odd number of parts lies on the boundary; an even number joins the
    // parts through it.
    int32_t out = 0;
    for (int32_t i = 0; i < count;) {
        int32_t j = i;
        while (j + 1 < count && list[j + 1].x == list[i].x && list[j + 1].y == list[i].y) ++j;
        if ((j - i + 1) % 2 == 1) {
            result->points[out] = SgSimpleIntPoint{list[j].x, list[j].y};
            if (has_z) result->zvalues[out] = list[j].z;
            if (has_m) result->mvalues[out] = list[j].m;
            ++out;
        }
        i = j + 1;
    }
    SgsFree(list);
    if (out == 0) return KivSgToSqlError(SgShapeMakeNil(result));
    result->numpts = out;
    result->entity = 257;
    SgsShapeSetCalcFlags(result, 0);
    return 0;
}

int S_st_point_n(ExtProcInfo* ctx, SgShape* shape, int32_t n, SgShape* result)
{
    (void)ctx;
    // An empty shape has no point to take: the result is the empty geometry.
    if (shape->numpts <= 0 || !shape->points) return KivSgToOracleError(SgShapeMakeNil(result));
    int32_t index = 0;
    if (n > 1) {
        int32_t seen = 0, last = 0;
        index = -1;
        for (int32_t i = 0; i < shape->numpts; ++i) {
            if (SgIsPartSeparator(shape->points[i])) continue;
            last = i;
            if (++seen == n) {
                index = i;
                break;
            }
        }
        if (index < 0) index = last;  // beyond the last point: the last point
    }
    SgSimplePoint p{};
    double z = 0, m = 0;
    const int64_t* zin = shape->zvalues ? shape->zvalues + index : nullptr;
    const int64_t* min = shape->mvalues ? shape->mvalues + index : nullptr;
    if (SgStatus st = SgsSimplePointsToPlane(shape->coordref, 1, 0, shape->points + index, zin, min, &p,
                                             zin ? &z : nullptr, min ? &m : nullptr))
        return KivSgToOracleError(st);
    return KivSgToOracleError(SgShapeGeneratePoint(1, &p, zin ? &z : nullptr, min ? &m : nullptr, result));
}

int S_st_get_ring(ExtProcInfo* ctx, SgShape* shape, int32_t ring, SgShape* result)
{
    (void)ctx;
    int32_t parts = 0, rings = 0;
    if (SgStatus st = SgShapeGetNumParts(shape, &parts, &rings)) return KivSgToOracleError(st);
    if (ring > rings) return KivSgToOracleError(SgShapeMakeNil(result));
    SgShape lines;
    KivActivateShape(&lines);
    lines.coordref = shape->coordref;
    SgStatus st = SgShapeAsLine(shape, &lines);
    if (st == SG_SUCCESS) st = SgShapeGenerateFromPart(&lines, ring, result);
    SgsShapeFree(&lines);
    return KivSgToOracleError(st);
}

int Geom_Operation(OCIExtProcContext* with_context, const OCINumber* code_arg, const OCINumber* op_arg,
                   const void* a4, const void* a5, JXS_SPREF_PARAMS, const OCINumber* numpts_arg,
                   const OCINumber* entity_arg, OCILobLocator* points, sb2 points_ind, OCINumber* o_numpts,
                   sb2* o_numpts_ind, OCINumber* o_entity, sb2* o_entity_ind, OCINumber* o_minx, sb2* o_minx_ind,
                   OCINumber* o_miny, sb2* o_miny_ind, OCINumber* o_maxx, sb2* o_maxx_ind, OCINumber* o_maxy,
                   sb2* o_maxy_ind, OCINumber* o_minz, sb2* o_minz_ind, OCINumber* o_maxz, sb2* o_maxz_ind,
                   OCINumber* o_minm, sb2* o_minm_ind, OCINumber* o_maxm, sb2* o_maxm_ind, OCINumber* o_area,
                   sb2* o_area_ind, OCINumber* o_length, sb2* o_length_ind, OCILobLocator** o_points,
                   sb2* o_points_ind)
{
    (void)a4, (void)a5, (void)o_entity_ind;
    ExtProcInfo* ctx = JXS_init_ctx(with_context);
    if (!ctx) return 0;
    return jxs_guarded([&]() -> int {
        if (points_ind == -1 || (o_points_ind && *o_points_ind == -1))
            return raise_text(ctx, 20005, "Invalid (NULL) Lob locator (points).");
        void* bytes = nullptr;
        int64_t length = 0;
        if (JXS_read_points_blob(ctx, points, &bytes, 1, &length)) return -1;
        int32_t srid_value = 0;
        if (!srid) return raise_text(ctx, 20009, "Invalid SRID for primary shape.");
        if (JXS_get_int(ctx, srid, &srid_value)) return -1;
        if (srid_value < 0) return raise_text(ctx, 20009, "Invalid SRID for primary shape.");
        SpatialRefArgs sp{};
        if (JXS_get_pls_spref(ctx, JXS_SPREF_ARGS, &sp))
            return raise_text(ctx, 20002, "Error converting Spatial Reference (SHAPE1)");
        int32_t code = 0, numpts = 0, entity = 0;
        if (JXS_get_int(ctx, code_arg, &code))
            return raise_text(ctx, 20003, "Error converting OCI Geom_Operation (operation)");
        if (JXS_get_int(ctx, numpts_arg, &numpts))
            return raise_text(ctx, 20003, "Error converting OCI datatype (numpts1)");
        if (JXS_get_int(ctx, entity_arg, &entity))
            return raise_text(ctx, 20003, "Error converting OCI datatype (numpts2)");

        CallRecords rec;
        // A spatial reference that cannot be made would give a geometry in default units.
        if (make_spatial_ref(sp, &rec.cr[0]) || make_spatial_ref(sp, &rec.cr[1]))
            return raise_text(ctx, 20002, "Error converting Spatial Reference (SHAPE1)");
        comp_feature& in = rec.f[0];
        comp_feature& out = rec.f[1];
        prepare_record(in, &rec.cr[0], entity);
        rec.used[0] = true;
        const int keep_zm = code == 18 ? 0 : 1;  // the hull is planar
        if (KivMakeShapeFromArgs(ctx, numpts, bytes, length, keep_zm, keep_zm, 0, &in))
            return raise_text(ctx, 20011, "Error generating shape. (SHAPE1)");
        in.feature_shape.entity = static_cast<int16_t>(entity);
        prepare_record(out, &rec.cr[1], 0);
        rec.used[1] = true;
        int32_t type = 0;
        if (int rc = JXS_get_shapetype(ctx, &in, &type)) return rc;

        SgShape* s = &in.feature_shape;
        SgShape* r = &out.feature_shape;
        const char* name = operation_name(code);
        if (!name) return raise_text(ctx, 20017, "Invalid Geom_Operation");
        int32_t n = 0;
        double distance = 0;
        if (code == 16 && JXS_get_real(ctx, op_arg, 8, &distance)) return -1;
        if ((code == 24 || code == 27 || code == 31) && JXS_get_int(ctx, op_arg, &n)) return -1;
        // A ring or part number is checked before it is shifted or counted back from the part
        // count: a ring number N + 1 beyond the integers, or a part number below 1, names no
        // ring or part and is refused as a bad part number (raised, as other bad numbers are).
        if ((code == 24 && n == INT32_MAX) || (code == 27 && n < 1)) {
            report_status(ctx, name, 20826);
            return -1;
        }

        int status = 0;
        switch (code) {
        case 15: status = JxSqlShapeGenerateBoundary(ctx, s, r); break;
        case 16: status = JxST_Buffer(ctx, s, r, distance); break;
        case 17: {
            SgSimplePoint p{};
            if (SgShapeIsParametric(s) && s->numpts == 0) {
                status = SgShapeGenerateLabelPoint(s, &p);
            } else {
                SgEnvelope e{};
                if (int st = SgShapeGetExtent(s, 0, &e)) {
                    raise_text(ctx, 20016, "Error coverting shape into rectangle.");
                    status = st;
                    break;
                }
                p = SgSimplePoint{(e.minx + e.maxx) * 0.5, (e.miny + e.maxy) * 0.5};
            }
            if (status == 0) status = point_result(p, r);
            break;
        }
        case 18: status = s->numpts > 2 ? SgShapeGenerateConvexHull(s, r) : SgShapeMakeNil(r); break;
        case 19: status = S_st_point_n(ctx, s, 1, r); break;
        case 20: status = S_st_point_n(ctx, s, s->numpts, r); break;
        case 21: status = SgShapeMakeNil(r); break;
        case 22: {
            SgSimplePoint p{};
            status = SgShapeGenerateLabelPoint(s, &p);
            if (status == 0) status = point_result(p, r);
            break;
        }
        case 23: status = S_st_get_ring(ctx, s, 1, r); break;
        case 24: status = S_st_get_ring(ctx, s, n + 1, r); break;
        case 27: {
            // Internal failures (memory refused among them) are raised as the other operations'
            // are: the caller would otherwise see success with the result arguments untouched.
            int32_t parts = 0;
            if (SgStatus st = SgShapeGetNumParts(s, &parts, nullptr)) {
                status = KivSgToOracleError(st);
                break;
            }
            const int32_t part = is_area(s->entity) ? parts + 1 - n : n;
            SgStatus st = n > parts ? SgShapeMakeNil(r) : SgShapeGenerateFromPart(s, part, r);
            int32_t result_type = 0;
            if (st == SG_SUCCESS) st = SgShapeGetType(r, &result_type);
            if (st) status = KivSgToOracleError(st);
            break;
        }
        case 31: status = S_st_point_n(ctx, s, n, r); break;
        default: break;
        }

        if (status != 0) {
            report_status(ctx, name, status);
            return -1;  // the records are released on the way out
        }
        const JxsGeometryOut o = {o_numpts, o_numpts_ind, o_entity,   o_minx,     o_miny,     o_maxx,
                                  o_maxy,   o_minz,      o_minz_ind, o_maxz,     o_maxz_ind, o_minm,
                                  o_minm_ind, o_maxm,    o_maxm_ind, o_area,     o_length,   o_points,
                                  o_points_ind};
        sb2* const value_inds[6] = {o_minx_ind, o_miny_ind, o_maxx_ind, o_maxy_ind, o_area_ind, o_length_ind};
        if (write_result(ctx, out, o, value_inds)) return -1;
        return JXS_OciTerminate(ctx);
    });
}

int Envelope(OCIExtProcContext* with_context, JXS_SPREF_PARAMS, const OCINumber* numpts_arg,
             const OCINumber* entity_arg, OCILobLocator* points, sb2 points_ind, JXS_RESULT_PARAMS)
{
    ExtProcInfo* ctx = JXS_init_ctx(with_context);
    if (!ctx) return 0;
    return jxs_guarded([&]() -> int {
        if (points_ind == -1 || (o_points_ind && *o_points_ind == -1))
            return raise_text(ctx, 20005, "Invalid (NULL) Lob locator (points).");
        void* bytes = nullptr;
        int64_t length = 0;
        if (JXS_read_points_blob(ctx, points, &bytes, 1, &length)) return -1;
        if (!srid) return raise_text(ctx, 20009, "Invalid SRID for primary shape.");
        SpatialRefArgs sp{};
        if (JXS_get_pls_spref(ctx, JXS_SPREF_ARGS, &sp))
            return raise_text(ctx, 20002, "Error converting Spatial Reference (SHAPE1)");
        int32_t numpts = 0, entity = 0;
        if (JXS_get_int(ctx, numpts_arg, &numpts))
            return raise_text(ctx, 20003, "Error converting OCI datatype (numpts1)");
        if (JXS_get_int(ctx, entity_arg, &entity))
            return raise_text(ctx, 20003, "Error converting OCI datatype (numpts2)");

        CallRecords rec;
        if (make_spatial_ref(sp, &rec.cr[0]))
            return raise_text(ctx, 20002, "Error converting Spatial Reference (SHAPE1)");
        comp_feature& in = rec.f[0];
        prepare_record(in, &rec.cr[0], entity);
        rec.used[0] = true;
        if (KivMakeShapeFromArgs(ctx, numpts, bytes, length, 1, 1, 0, &in))
            return raise_text(ctx, 20011, "Error generating shape. (SHAPE1)");
        in.feature_shape.entity = static_cast<int16_t>(entity);
        SgEnvelope e{};
        if (SgShapeGetExtent(&in.feature_shape, 0, &e))
            return raise_text(ctx, 20016, "Error coverting shape into rectangle.");
        const bool flat_x = e.minx == e.maxx, flat_y = e.miny == e.maxy;
        if (flat_x || flat_y) {
            // A collapsed side is widened by two system units, at most one plane unit.
            const double units = rec.cr[0].xyunits;
            const double widen = std::min(1.0, 2.0 / units);
            if (flat_x && flat_y) {
                e = SgEnvelope{e.minx - widen, e.miny - widen, e.maxx + widen, e.maxy + widen};
            } else {
                // The widened side snapped to the grid: the envelope of a line through it.
                const SgSimplePoint line[2] = {
                    flat_x ? SgSimplePoint{e.minx - widen, e.miny} : SgSimplePoint{e.minx, e.miny - widen},
                    flat_x ? SgSimplePoint{e.maxx + widen, e.maxy} : SgSimplePoint{e.maxx, e.maxy + widen}};
                comp_feature& side = rec.f[1];
                prepare_record(side, &rec.cr[0], 0);
                rec.used[1] = true;
                const int32_t offsets[1] = {0};
                if (SgShapeGenerateSimpleLine(2, 1, offsets, line, nullptr, nullptr, &side.feature_shape) ||
                    SgShapeGetExtent(&side.feature_shape, 0, &e))
                    return raise_text(ctx, 20016, "Error coverting shape into rectangle.");
                SgsShapeFree(&side.feature_shape);
            }
        }
        comp_feature& out = rec.f[1];
        prepare_record(out, &rec.cr[0], 0);
        rec.used[1] = true;
        const JxsGeometryOut o = JXS_RESULT_OUT;
        if (const int st = SgShapeGenerateRectangle(&e, &out.feature_shape)) {
            // Memory refused is a failure the caller must see; a rectangle that cannot be
            // made of the envelope answers NULL.
            if (st == SG_OUT_OF_MEMORY || JXS_memory_refused()) return report_status(ctx, "Envelope", 20602);
            if (o_numpts_ind) *o_numpts_ind = -1;
            return JXS_OciTerminate(ctx);
        }
        if (write_result(ctx, out, o, nullptr)) return -1;
        return JXS_OciTerminate(ctx);
    });
}

}  // extern "C"
