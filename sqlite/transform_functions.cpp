// ST_Transform: a geometry re-expressed in the coordinate reference of another SRID,
// optionally through a geographic transformation named by its code. The target's coordinate
// reference is kept with the SRID argument for the statement, with the horizons of the systems
// met.
#include <stdio.h>
#include <string.h>

#include "crs/core/qo_error.h"
#include "crs/core/qo_geogtran.h"
#include "crs/db/qo_factory.h"
#include "shape/model/sg_coordref.h"
#include "shape/model/sg_shape.h"
#include "shape/model/sg_status_map.h"
#include "shape/operations/sg_reproject.h"
#include "sqlite/coordref_from_srid.h"
#include "sqlite/error_reporting.h"
#include "sqlite/geometry_args.h"
#include "sqlite/geometry_functions.h"
#include "sqlite/geometry_types.h"
#include "sqlite/interrupts.h"

namespace {

constexpr const char* kName = "ST_Transform";
constexpr int kDoNotUse = 509;  // the factory's report of a code marked do-not-use

// Appended to "The given coordinate references are incompatible" of the conversion itself: a
// change of datum needs a transformation named.
constexpr const char* kDatumHint =
    "; ST_Transform(g, srid, transformation) takes the EPSG code of a transformation between the two datums";
constexpr int kIncompatibleCoordRefs = -138;

void S_report_status(sqlite3_context* context, int status, int site, const char* detail = nullptr)
{
    if (status == SG_OUT_OF_MEMORY) return sqlite3_result_error_nomem(context);
    db_report_kiv_error_detail(context, kName,
                               status == DB_SRID_NOT_FOUND ? status : JXS_map_shape_error_to_kiv(status), detail,
                               site);
}

// What the statement keeps with the SRID argument: the target's coordinate reference, the
// horizons of the systems met, so that each is generated once, and the
// coordinate reference the result shapes own, a copy of the target's made once.
struct TransformInfo {
    GeometryInfo info; /* first: the record is also a GeometryInfo */
    SgHorizonCache* horizons;
    SgCoordRef* result_coordref;
};

void S_free_TransformInfo(void* p)
{
    auto* t = static_cast<TransformInfo*>(p);
    if (!t) return;
    SgsHorizonCacheFree(t->horizons);
    SgCoordRefFree(t->result_coordref);
    sqlite3_free(t);
}

// A new TransformInfo for the target SRID. Answers it, or null with the error set.
TransformInfo* S_new_transform_info(sqlite3_context* context, int srid, const GlobalFuncInfo* snapshot)
{
    auto* t = static_cast<TransformInfo*>(sqlite3_malloc(sizeof(TransformInfo)));
    if (!t) {
        sqlite3_result_error_nomem(context);
        return nullptr;
    }
    memset(t, 0, sizeof *t);
    if (SgsHorizonCacheCreate(&t->horizons) != SG_SUCCESS) {
        sqlite3_free(t);
        sqlite3_result_error_nomem(context);
        return nullptr;
    }
    // The source and target coordinate references are the connection's SRID cache entries,
    // which live, unchanged, as long as the connection and so longer than the statement.
    SgsHorizonCacheHoldCoordRefs(t->horizons);
    GeometryInfo* info = &t->info;
    auto* live = static_cast<GlobalFuncInfo*>(sqlite3_user_data(context));
    sqlite3* db = sqlite3_context_db_handle(context);
    int status = 0;
    const int rc = S_coordref_from_srid(db, live, snapshot, srid, &info->coordref, &status);
    if (rc == SQLITE_OK && status == 0) S_coordref_stamp(live, info->coordref, &info->stamp);
    if (rc != SQLITE_OK || status != 0) {
        S_free_TransformInfo(t);
        if (rc == SQLITE_NOMEM) sqlite3_result_error_nomem(context);
        else if (rc != SQLITE_OK) db_report_sqlite_error(context, kName, rc, 3);
        else S_report_status(context, status, 3);
        return nullptr;
    }
    return t;
}

// The result's own copy of the target's coordinate reference, made on the first row; 0 or the
// status of the copy.
SgStatus S_result_coordref(TransformInfo* t)
{
    if (t->result_coordref) return SG_SUCCESS;
    SgCoordRef* cr = nullptr;
    if (SgStatus st = SgCoordRefCreate(&cr)) return st;
    if (SgStatus st = SgCoordRefDuplicate(t->info.coordref, cr)) {
        SgCoordRefFree(cr);
        return st;
    }
    t->result_coordref = cr;
    return SG_SUCCESS;
}

// Creates the transformation of the code; null with the error set when it names none.
qo_geogtran* S_transformation(sqlite3_context* context, int code)
{
    qo_errext err{};
    auto* gt = static_cast<qo_geogtran*>(qo_factory_geogtran_errext(code, &err));
    if (gt && err.code == 0) return gt;
    if (gt) qo_geogtran_del(gt);
    if (err.code == 1) sqlite3_result_error_nomem(context);
    // A definition the databases hold but refused: the report says which and why.
    else if (strcmp(err.name, "qo_factory_create_by_type") == 0 && err.code != kDoNotUse && err.message[0])
        db_report_message(context, "ST_Transform: Invalid geographic transformation id: %s", err.message);
    else db_report_message(context, "ST_Transform: Invalid geographic transformation id");
    return nullptr;
}

// The blob writer stores the envelope of a single-part result of more than ten points: from
// the shape when it says its envelope is current, otherwise from a second decoding of the
// coordinates it has just encoded. A result left with its derived values stale (as a clip that
// keeps a shape whole leaves it) gets its envelope here from its integer points instead, taken
// as the writer takes it (separator entries passed over, the first entry always counted), so
// the bytes written are the same.
void S_settle_envelope(SgShape* s)
{
    const int entity = s->entity;
    const bool multipart_table = entity == (SG_ENTITY_LINE | SG_ENTITY_MULTIPART) ||
                                 entity == (SG_ENTITY_SIMPLE_LINE | SG_ENTITY_MULTIPART) ||
                                 entity == (SG_ENTITY_AREA | SG_ENTITY_MULTIPART);
    if ((s->flags & (SG_FLAG_EXTENT_VALID | SG_FLAG_PARAMETRIC)) || s->parametric || multipart_table ||
        s->numpts <= 10)
        return;
    const SgSimpleIntPoint* p = s->points;
    SgIntEnvelope e{p[0].x, p[0].y, p[0].x, p[0].y};
    for (int32_t i = 1; i < s->numpts; ++i) {
        if (SgIsPartSeparator(p[i])) continue;
        e.minx = p[i].x < e.minx ? p[i].x : e.minx;
        e.miny = p[i].y < e.miny ? p[i].y : e.miny;
        e.maxx = p[i].x > e.maxx ? p[i].x : e.maxx;
        e.maxy = p[i].y > e.maxy ? p[i].y : e.maxy;
    }
    s->envelope = e;
    s->flags |= SG_FLAG_EXTENT_VALID;
}

void S_Transform_Main(sqlite3_context* context, sqlite3_value** argv, int srid, int code)
{
    const InterruptScope interrupts(context);
    auto* t = static_cast<TransformInfo*>(sqlite3_get_auxdata(context, 1));
    // A target redefined by this statement (its trigger or a function) is read again: the record
    // is made anew and replaces the kept one.
    if (t && !S_coordref_stamp_current(static_cast<GlobalFuncInfo*>(sqlite3_user_data(context)), &t->info.stamp))
        t = nullptr;
    const bool cached = t != nullptr;
    // The argument decodes into the connection's per-row storage and the result is built in
    // it, so that a row allocates little beyond the conversion itself.
    RowFeature argument(context);
    comp_feature& f = *argument.get();
    int sql_type = 0;
    if (!S_GeometryArg2Feature(context, argv, 0, nullptr, kName, &f, &sql_type)) return;
    const GlobalFuncInfo snapshot = *static_cast<GlobalFuncInfo*>(sqlite3_user_data(context));
    if (!cached) t = S_new_transform_info(context, srid, &snapshot);
    S_restore_execution_context(context, &snapshot);
    if (!t) return;
    auto drop = [&]() {
        if (!cached) S_free_TransformInfo(t);
    };
    GeometryInfo* info = &t->info;
    qo_geogtran* gt = nullptr;
    if (code != 0 && !(gt = S_transformation(context, code))) return drop();
    RowFeature held(context, RowUse::result);
    comp_feature& r = *held.get();
    SgShape* result = &r.feature_shape;
    SgStatus st = S_result_coordref(t);
    if (st == SG_SUCCESS) st = S_ShapeInit(t->result_coordref, result);
    if (st) {
        if (gt) qo_geogtran_del(gt);
        drop();
        return S_report_status(context, st, 5);
    }
    st = SgShapeChangeCoordRefCached(&f.feature_shape, info->coordref, gt, result, t->horizons);
    // A transformation whose grid is missing or refused says which file and why.
    char why[QO_ERR_TEXT_SIZE] = "";
    if (st && gt) {
        if (const qo_errext* e = qo_geogtran_load_error(gt)) snprintf(why, sizeof why, "%s", e->message);
    }
    // A geographic shape with a latitude past a pole says which latitude.
    if (st == SG_COORD_OUT_OF_RANGE && !why[0])
        db_latitude_past_pole_detail(&f.feature_shape, nullptr, why, static_cast<int>(sizeof why));
    if (gt) qo_geogtran_del(gt);
    if (st) {
        drop();
        if (st != SG_OUT_OF_MEMORY && !why[0] && JXS_map_shape_error_to_kiv(st) == kIncompatibleCoordRefs)
            return db_report_kiv_error_hint(context, kName, kIncompatibleCoordRefs, 6, kDatumHint);
        return S_report_status(context, st, 6, why);
    }
    const bool nil = result->entity == SG_ENTITY_NIL;
    const int flags = nil ? S_EflagsFromShapeSqlType(sql_type)
                          : (result->zvalues ? GEO_EFLAG_Z : 0) | (result->mvalues ? GEO_EFLAG_M : 0);
    const int out_type =
        nil ? sql_type : S_EntityTypeToShapeSqlType(result->entity, flags & GEO_EFLAG_Z, flags & GEO_EFLAG_M);
    S_settle_envelope(result);
    if (!S_ResultFeature(context, kName, &r, out_type, flags, 7, 8, 9, nullptr)) return drop();
    if (!cached) sqlite3_set_auxdata(context, 1, t, S_free_TransformInfo);
}

bool S_integer_arg(sqlite3_value* v) { return sqlite3_value_numeric_type(v) == SQLITE_INTEGER; }

}  // namespace

extern "C" void S_ST_Transform_function(sqlite3_context* context, int, sqlite3_value** argv)
{
    if (!S_integer_arg(argv[1])) return db_report_message(context, "ST_Transform: Invalid srid");
    S_Transform_Main(context, argv, sqlite3_value_int(argv[1]), 0);
}

extern "C" void S_ST_TransformGeogTran_function(sqlite3_context* context, int, sqlite3_value** argv)
{
    if (!S_integer_arg(argv[1])) return db_report_message(context, "ST_Transform: Invalid srid");
    if (!S_integer_arg(argv[2]))
        return db_report_message(context, "ST_Transform: Invalid geographic transformation id");
    S_Transform_Main(context, argv, sqlite3_value_int(argv[1]), sqlite3_value_int(argv[2]));
}
