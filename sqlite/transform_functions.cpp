// ST_Transform: a geometry re-expressed in the coordinate reference of another SRID,
// optionally through a geographic transformation named by its code. The target's coordinate
// reference and target-column facts are kept with the SRID argument for the statement.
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
#include "sqlite/geometry_columns.h"
#include "sqlite/geometry_functions.h"
#include "sqlite/geometry_types.h"

namespace {

constexpr const char* kName = "ST_Transform";

void S_report_status(sqlite3_context* context, int status, int site)
{
    if (status == SG_OUT_OF_MEMORY) return sqlite3_result_error_nomem(context);
    db_report_kiv_error(context, kName, status == DB_SRID_NOT_FOUND ? status : JXS_map_shape_error_to_kiv(status),
                        site);
}

// A new GeometryInfo for the target SRID, with the target column's facts in an INSERT or
// UPDATE. Answers it, or null with the error set.
GeometryInfo* S_new_transform_info(sqlite3_context* context, int srid, const GlobalFuncInfo* snapshot)
{
    auto* info = static_cast<GeometryInfo*>(sqlite3_malloc(sizeof(GeometryInfo)));
    if (!info) {
        sqlite3_result_error_nomem(context);
        return nullptr;
    }
    memset(info, 0, sizeof *info);
    auto* live = static_cast<GlobalFuncInfo*>(sqlite3_user_data(context));
    sqlite3* db = sqlite3_context_db_handle(context);
    int status = 0;
    const int rc = S_coordref_from_srid(db, live, snapshot, srid, &info->coordref, &status);
    if (rc != SQLITE_OK || status != 0) {
        sqlite3_free(info);
        if (rc == SQLITE_NOMEM) sqlite3_result_error_nomem(context);
        else if (rc != SQLITE_OK) db_report_sqlite_error(context, kName, rc, 3);
        else S_report_status(context, status, 3);
        return nullptr;
    }
    const int rc2 = S_target_column(db, snapshot, &info->gcid, &info->ogc_type, &info->coord_dimension);
    if (rc2 != SQLITE_OK) {
        sqlite3_free(info);
        if (rc2 == SQLITE_NOMEM) sqlite3_result_error_nomem(context);
        else db_report_sqlite_error(context, kName, rc2, 4);
        return nullptr;
    }
    return info;
}

// Whether a registered column of OgcGeometryType COLUMN holds a result of ENTITY.
bool S_column_holds_entity(int column, int entity)
{
    switch (column) {
    case 1: return entity == 1;
    case 3: return entity == 2 || entity == 4;
    case 5: return entity == 8;
    case 7: return entity == 1 || entity == 257;
    case 9: return entity == 2 || entity == 4 || entity == 258 || entity == 260;
    case 11: return entity == 8 || entity == 264;
    default: return true;
    }
}

// Creates the transformation of the code; null with the error set when it names none.
qo_geogtran* S_transformation(sqlite3_context* context, int code)
{
    qo_errext err{};
    auto* gt = static_cast<qo_geogtran*>(qo_factory_geogtran_errext(code, &err));
    if (gt && err.code == 0) return gt;
    if (gt) qo_geogtran_del(gt);
    if (err.code == 1) sqlite3_result_error_nomem(context);
    else db_report_message(context, "ST_Transform: Invalid geographic transformation id");
    return nullptr;
}

void S_Transform_Main(sqlite3_context* context, sqlite3_value** argv, int srid, int code)
{
    auto* info = static_cast<GeometryInfo*>(sqlite3_get_auxdata(context, 1));
    const bool cached = info != nullptr;
    comp_feature f{};
    int sql_type = 0;
    if (!S_GeometryArg2Feature(context, argv, 0, nullptr, kName, &f, &sql_type)) return;
    const GlobalFuncInfo snapshot = *static_cast<GlobalFuncInfo*>(sqlite3_user_data(context));
    if (!cached) info = S_new_transform_info(context, srid, &snapshot);
    S_restore_execution_context(context, &snapshot);
    auto release = [&]() {
        if (!cached) sqlite3_free(info);
        S_FeatureFree(&f);
    };
    if (!info) return S_FeatureFree(&f);
    qo_geogtran* gt = nullptr;
    if (code != 0 && !(gt = S_transformation(context, code))) return release();
    comp_feature r{};
    SgShape* result = &r.feature_shape;
    if (SgStatus st = SgsShapeInit(info->coordref, result)) {
        SgCoordRefFree(result->coordref);
        result->coordref = nullptr;
        if (gt) qo_geogtran_del(gt);
        release();
        return S_report_status(context, st, 5);
    }
    SgCoordRef* own = result->coordref;
    auto free_result = [&]() {
        S_FeatureFree(&r);
        SgCoordRefFree(own);
    };
    const SgStatus st = SgShapeChangeCoordRef(&f.feature_shape, info->coordref, gt, result);
    if (gt) qo_geogtran_del(gt);
    S_FeatureFree(&f);
    auto fail = [&]() {
        free_result();
        if (!cached) sqlite3_free(info);
    };
    if (st) {
        fail();
        return S_report_status(context, st, 6);
    }
    const bool checked = info->gcid > 0 && info->ogc_type != 0;
    const bool nil = result->entity == SG_ENTITY_NIL;
    if (checked && ((nil && info->ogc_type >= 1 && info->ogc_type <= 11) ||
                    !S_column_holds_entity(info->ogc_type, result->entity))) {
        fail();
        return db_report_message(context, "ST_Transform: Generated geometry type doesn't match column");
    }
    int flags;
    if (info->gcid > 0) {
        const int d = info->coord_dimension;
        flags = (d == 3 || d == 4 ? GEO_EFLAG_Z : 0) | (d == 4 || d == 5 ? GEO_EFLAG_M : 0);
    } else if (nil) {
        flags = S_EflagsFromShapeSqlType(sql_type);
    } else {
        flags = (result->zvalues ? GEO_EFLAG_Z : 0) | (result->mvalues ? GEO_EFLAG_M : 0);
    }
    int out_type;
    if (checked) out_type = db_ogc_to_shape_sql_type(info->ogc_type, flags & GEO_EFLAG_Z, flags & GEO_EFLAG_M);
    else if (nil) out_type = sql_type;
    else out_type = S_EntityTypeToShapeSqlType(result->entity, flags & GEO_EFLAG_Z, flags & GEO_EFLAG_M);
    if (info->gcid > 0) {
        if (SgStatus cst = S_shape_to_column_dimensions(result, flags)) {
            fail();
            return S_report_status(context, cst, 7);
        }
    }
    unsigned char* blob = nullptr;
    int64_t length = 0;
    const int ok = S_FeatureToResultBlob(context, kName, &r, out_type, flags, 7, 8, 9, &blob, &length);
    free_result();
    if (!ok) {
        if (!cached) sqlite3_free(info);
        return;
    }
    sqlite3_result_blob64(context, blob, static_cast<sqlite3_uint64>(length), sqlite3_free);
    if (!cached) sqlite3_set_auxdata(context, 1, info, S_free_GeometryInfo);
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
