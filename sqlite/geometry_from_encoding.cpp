// Constructors from well-known binary and well-known text with an SRID: one shared body per
// encoding, the handlers passing their SQL name, the kind they expect and the kind they build.
// The built blob is kept with the first argument and the coordinate reference with the
// SRID argument, so constant arguments are parsed and encoded once per statement.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include "shape/kernel/sg_part_ops.h"
#include "shape/model/sg_shape.h"
#include "shape/model/sg_status_map.h"
#include "shape/model/wkb.h"
#include "shape/model/wkb_extent.h"
#include "shape/model/wkt.h"
#include "sqlite/coordref_from_srid.h"
#include "sqlite/db_messages.h"
#include "sqlite/error_reporting.h"
#include "sqlite/geometry_args.h"
#include "sqlite/geometry_functions.h"
#include "sqlite/geometry_types.h"
#include "sqlite/readable_lines.h"

namespace {

enum class Encoding { Wkb, Text };

// Step numbers of the messages that differ between the two bodies.
struct Sites {
    int alloc, compress, blob;
};
constexpr Sites kWkbSites{5, 6, 7};
constexpr Sites kTextSites{8, 9, 10};

// The ShapeSqlType base of an expected OgcGeometryType (0 for any).
int S_sql_base_of_ogc(int ogc) { return db_ogc_to_shape_sql_type(ogc, 0, 0); }

bool S_accepts(Encoding encoding, int expected, int parsed)
{
    if (expected == 0) return true;
    const int base = S_sql_base_of_ogc(expected);
    if (encoding == Encoding::Text) return parsed >= base && parsed <= base + 3;
    // The parsed word is in ISO form (S_parse).
    if (parsed < 1 || parsed > 3007 || parsed % 1000 > 6 || parsed % 1000 == 0) return false;
    return S_kind_base(S_WkbTypeToShapeSqlType(parsed)) == base;
}

// Builds the area of a Bd constructor into the work shape and moves the parsed type to the
// area family. Answers 1, or 0 with the error set.
int S_build_area(sqlite3_context* context, const char* name, Encoding encoding, int build, SgCoordRef* cr,
                 SgShape* work, int* parsed)
{
    SgShape area{};
    if (SgStatus st = S_ShapeInit(cr, &area)) {
        db_report_shape_error(context, name, st, 5);
        return 0;
    }
    // The closed lines as an area: the parts as given when they verify as one, else all
    // their rings sorted into shells and holes.
    SgStatus st = SgShapeAsPolygon(work, &area);
    if (st) {
        SgsShapeFree(&area);
        db_report_shape_error(context, name, st, 6);
        return 0;
    }
    st = SgsShapeDuplicate(&area, work);
    SgsShapeFree(&area);
    if (st) {
        db_report_shape_error(context, name, st, 7);
        return 0;
    }
    work->coordref = cr;
    if (build == 5 && SgShapeIsMultipart(work)) {
        db_report_message(context, "%s: Error, resulting polygon is multipart.", name);
        return 0;
    }
    if (encoding == Encoding::Wkb) *parsed += build == 5 ? -2 : 1;
    else *parsed = S_kind_with_base(*parsed, build == 5 ? GEO_KIND_POLYGON : GEO_KIND_MULTIPOLYGON);
    return 1;
}

// Looks the SRID up for a new GeometryInfo. Answers 1, or 0 with the error set.
int S_new_geometry_info(sqlite3_context* context, const char* name, int srid, GeometryInfo** out)
{
    auto* info = static_cast<GeometryInfo*>(sqlite3_malloc(sizeof(GeometryInfo)));
    if (!info) {
        sqlite3_result_error_nomem(context);
        return 0;
    }
    memset(info, 0, sizeof *info);
    auto* live = static_cast<GlobalFuncInfo*>(sqlite3_user_data(context));
    int status = 0;
    const int rc = S_coordref_from_srid(sqlite3_context_db_handle(context), live, live, srid, &info->coordref, &status);
    if (rc != SQLITE_OK || status != 0) {
        sqlite3_free(info);
        if (rc != SQLITE_OK) db_report_sqlite_error(context, name, rc, 1);
        else db_report_kiv_error(context, name, status == DB_SRID_NOT_FOUND ? status : JXS_map_shape_error_to_kiv(status), 1);
        return 0;
    }
    S_coordref_stamp(live, info->coordref, &info->stamp);
    *out = info;
    return 1;
}

// The kind family (ShapeSqlType without Z and M) of the parsed type; -1 for a WKB word of no
// kind.
int S_parsed_family(Encoding encoding, int parsed)
{
    if (encoding == Encoding::Text) return S_kind_base(parsed);
    if (parsed < 1 || parsed > 3007 || parsed % 1000 == 0 || parsed % 1000 > 7) return -1;
    return S_kind_base(S_WkbTypeToShapeSqlType(parsed));
}

// Cleaning a polygon whose rings cross or touch can split it into several shells: the kind
// then follows the parts, a polygon becoming a multipolygon.
void S_promote_split_polygon(Encoding encoding, const SgShape* work, int* parsed)
{
    if (!SgShapeIsMultipart(work) || S_parsed_family(encoding, *parsed) != GEO_KIND_POLYGON) return;
    // A WKB polygon (3 with its Z and M thousands) becomes the multipolygon 6.
    *parsed = encoding == Encoding::Text ? S_kind_multi(*parsed) : *parsed + 3;
}

// Checks a WKB argument that the reader took or refused with STATUS: bytes after the one
// geometry are refused, as text after a geometry is; a coordinate out of range that is NaN or
// infinite is said to be no number. Answers the status to report, with its detail.
SgStatus S_check_wkb(sqlite3_value* arg, SgStatus status, const char** detail, char* room, size_t room_size)
{
    if (status != SG_SUCCESS && status != SG_COORD_OUT_OF_RANGE) return status;
    const auto* wkb = static_cast<const unsigned char*>(sqlite3_value_blob(arg));
    const int32_t size = sqlite3_value_bytes(arg);
    int32_t length = 0, non_finite = 0;
    const SgStatus walked = SgWkbGeometryFacts(wkb, size, &length, &non_finite);
    if (status == SG_COORD_OUT_OF_RANGE) {
        if (non_finite > 0) *detail = "a coordinate is not a number (NaN or infinite)";
        return status;
    }
    if (walked == SG_SUCCESS && length < size) {
        const int extra = static_cast<int>(size - length);
        snprintf(room, room_size, "%d byte%s after the end of the geometry", extra, extra == 1 ? "" : "s");
        *detail = room;
        return SG_INVALID_SHAPE;
    }
    return status;
}

// Parses argument 1 into the work shape; *parsed receives the WKB type word (in ISO form: a
// word with the Z and M flags names the same kind as its ISO word) or the ShapeSqlType.
SgStatus S_parse(Encoding encoding, sqlite3_value* arg, SgShape* work, int* parsed)
{
    int32_t found = 0;
    SgStatus st;
    if (encoding == Encoding::Wkb) {
        st = SgShapeFromWkb(static_cast<const unsigned char*>(sqlite3_value_blob(arg)), sqlite3_value_bytes(arg),
                            &found, work);
    } else {
        st = SgShapeFromText(0, reinterpret_cast<const char*>(sqlite3_value_text(arg)), &found, work);
    }
    *parsed = encoding == Encoding::Wkb ? S_IsoWkbType(found) : found;
    return S_refuse_line_on_one_place(work, st);
}

void S_geometry_main(sqlite3_context* context, sqlite3_value** argv, Encoding encoding, int expected, int build,
                     const char* name)
{
    sqlite3_value* arg = argv[0];
    const int type = sqlite3_value_type(arg);
    if (type == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    if (encoding == Encoding::Wkb ? type != SQLITE_BLOB : (type != SQLITE_TEXT && type != SQLITE_BLOB)) {
        db_report_message(context, "Invalid type for argument 1 for %s", name);
        return;
    }
    if (encoding == Encoding::Wkb && sqlite3_value_bytes(arg) == 0) {
        db_report_message(context, "Invalid wkb blob for %s", name);
        return;
    }
    if (encoding == Encoding::Wkb ? !sqlite3_value_blob(arg) : !sqlite3_value_text(arg)) {
        sqlite3_result_error_nomem(context);
        return;
    }
    auto* blob_info = static_cast<GeometryBlobInfo*>(sqlite3_get_auxdata(context, 0));
    const bool blob_cached = blob_info != nullptr;
    if (sqlite3_value_type(argv[1]) != SQLITE_INTEGER) {
        db_report_message(context, "Invalid type for argument 2 for %s", name);
        return;
    }
    const int srid = sqlite3_value_int(argv[1]);
    auto* geo_info = static_cast<GeometryInfo*>(sqlite3_get_auxdata(context, 1));
    // A system this statement redefined is looked up again, and the value built again.
    if (geo_info && !S_coordref_stamp_current(static_cast<GlobalFuncInfo*>(sqlite3_user_data(context)), &geo_info->stamp))
        geo_info = nullptr;
    if (blob_cached && geo_info && blob_info->blob) {
        sqlite3_result_blob64(context, blob_info->blob, static_cast<sqlite3_uint64>(blob_info->length),
                              SQLITE_TRANSIENT);
        S_note_result(context, name, blob_info->blob, blob_info->length);
        return;
    }
    const bool geo_cached = geo_info != nullptr;
    if (!geo_cached) {
        GlobalFuncInfo snapshot = *static_cast<GlobalFuncInfo*>(sqlite3_user_data(context));
        const bool found = S_new_geometry_info(context, name, srid, &geo_info);
        S_restore_execution_context(context, &snapshot);
        if (!found) return;
    } else if (geo_info->blob_offered == 1) {
        // The blob offered with the first argument is gone: that argument varies from row to
        // row, and building copies for SQLite to drop would only cost.
        geo_info->blob_offered = -1;
    }
    auto release = [&]() {
        if (!geo_cached) sqlite3_free(geo_info);
    };
    RowFeature f(context);
    SgShape* work = &f.get()->feature_shape;
    if (SgStatus st = S_ShapeInit(geo_info->coordref, work)) {
        release();
        db_report_shape_error(context, name, st, 3);
        return;
    }
    int parsed = 0;
    SgStatus st = S_parse(encoding, arg, work, &parsed);
    const char* wkb_detail = nullptr;
    char detail_room[64];
    if (encoding == Encoding::Wkb) st = S_check_wkb(arg, st, &wkb_detail, detail_room, sizeof detail_room);
    bool ok = true;
    if (st && encoding == Encoding::Wkb && st == SG_BUFFER_TOO_SMALL) {
        // The WKB reader answers this when the bytes end before the counts in them say: the
        // blob was cut short, and the report says so, as for a GeoPackage blob.
        db_report_kiv_error(context, name, DB_TRUNCATED_BLOB, 4);
        ok = false;
    } else if (st) {
        db_report_shape_error_detail(context, name, st, wkb_detail, 4);
        ok = false;
    } else if (!S_accepts(encoding, expected, parsed)) {
        db_report_message(context, "%s: Generated geometry type doesn't match function type", name);
        ok = false;
    } else if (build != expected && (build == 5 || build == 11)) {
        ok = S_build_area(context, name, encoding, build, geo_info->coordref, work, &parsed);
    } else if (build == 5 && SgShapeIsMultipart(work)) {
        db_report_message(context, "%s: Error, resulting polygon is multipart.", name);
        ok = false;
    } else {
        S_promote_split_polygon(encoding, work, &parsed);
    }
    const int flags = (work->zvalues ? GEO_EFLAG_Z : 0) | (work->mvalues ? GEO_EFLAG_M : 0);
    const int kind = encoding == Encoding::Text ? parsed : S_WkbTypeToShapeSqlType(parsed);
    if (!ok) return release();
    const Sites sites = encoding == Encoding::Wkb ? kWkbSites : kTextSites;
    // The blob is kept with a constant first argument, so later rows return it unparsed.
    GeometryBlobInfo* kept = nullptr;
    if (geo_info->blob_offered >= 0 && (kept = static_cast<GeometryBlobInfo*>(sqlite3_malloc(sizeof *kept)))) {
        kept->blob = nullptr;
        kept->length = 0;
    }
    if (!S_ResultFeature(context, name, f.get(), kind, flags, sites.alloc, sites.compress, sites.blob, kept)) {
        S_free_GeometryBlobInfo(kept);
        return release();
    }
    if (kept && kept->blob) {
        geo_info->blob_offered = 1;
        // SQLite may run a destructor at once when it cannot keep the record, so the result
        // is set first.
        sqlite3_set_auxdata(context, 0, kept, S_free_GeometryBlobInfo);
    } else {
        S_free_GeometryBlobInfo(kept);
    }
    if (!geo_cached) sqlite3_set_auxdata(context, 1, geo_info, S_free_GeometryInfo);
}

}  // namespace

#define WKB_HANDLER(handler, expected, build, name) \
    extern "C" void handler(sqlite3_context* c, int, sqlite3_value** v) \
    { S_geometry_main(c, v, Encoding::Wkb, expected, build, name); }
#define TEXT_HANDLER(handler, expected, build, name) \
    extern "C" void handler(sqlite3_context* c, int, sqlite3_value** v) \
    { S_geometry_main(c, v, Encoding::Text, expected, build, name); }

WKB_HANDLER(S_ST_GeomFromWKB_function, 0, 0, "ST_GeomFromWKB")
WKB_HANDLER(S_ST_PointFromWKB_function, 1, 1, "ST_PointFromWKB")
WKB_HANDLER(S_ST_LineFromWKB_function, 3, 3, "ST_LineFromWKB")
WKB_HANDLER(S_ST_PolyFromWKB_function, 5, 5, "ST_PolyFromWKB")
WKB_HANDLER(S_ST_MPointFromWKB_function, 7, 7, "ST_MPointFromWKB")
WKB_HANDLER(S_ST_MLineFromWKB_function, 9, 9, "ST_MLineFromWKB")
WKB_HANDLER(S_ST_MPolyFromWKB_function, 11, 11, "ST_MPolyFromWKB")
WKB_HANDLER(S_ST_BdPolyFromWKB_function, 9, 5, "ST_BdPolyFromWKB")
WKB_HANDLER(S_ST_BdMPolyFromWKB_function, 9, 11, "ST_BdMPolyFromWKB")
TEXT_HANDLER(S_ST_GeomFromText_function, 0, 0, "ST_GeomFromText")
TEXT_HANDLER(S_ST_PointFromText_function, 1, 1, "ST_PointFromText")
TEXT_HANDLER(S_ST_LineFromText_function, 3, 3, "ST_LineFromText")
TEXT_HANDLER(S_ST_PolyFromText_function, 5, 5, "ST_PolyFromText")
TEXT_HANDLER(S_ST_MPointFromText_function, 7, 7, "ST_MPointFromText")
TEXT_HANDLER(S_ST_MLineFromText_function, 9, 9, "ST_MLineFromText")
TEXT_HANDLER(S_ST_MPolyFromText_function, 11, 11, "ST_MPolyFromText")
TEXT_HANDLER(S_ST_BdPolyFromText_function, 9, 5, "ST_BdPolyFromText")
TEXT_HANDLER(S_ST_BdMPolyFromText_function, 9, 11, "ST_BdMPolyFromText")
TEXT_HANDLER(S_ST_Geometry_function, 0, 0, "ST_Geometry")
TEXT_HANDLER(S_ST_Point_function, 1, 1, "ST_Point")
TEXT_HANDLER(S_ST_LineString_function, 3, 3, "ST_LineString")
TEXT_HANDLER(S_ST_Curve_function, 3, 3, "ST_Curve")
TEXT_HANDLER(S_ST_Polygon_function, 5, 5, "ST_Polygon")
TEXT_HANDLER(S_ST_Surface_function, 5, 5, "ST_Surface")
TEXT_HANDLER(S_ST_MultiPoint_function, 7, 7, "ST_MultiPoint")
TEXT_HANDLER(S_ST_MultiLineString_function, 9, 9, "ST_MultiLineString")
TEXT_HANDLER(S_ST_MultiPolygon_function, 11, 11, "ST_MultiPolygon")
