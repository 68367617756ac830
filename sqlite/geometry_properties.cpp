// Properties of a geometry read from its blob header (native or GeoPackage, by the blob's first
// bytes): dimension, coordinate dimension, Z and M, entity type, type name, SRID and emptiness.
// Each is answered only for a value that reads whole, as the extent readers check it (a native
// or GeoPackage blob by the checked walk of its coordinates where the walk can tell), so that they
// refuse what every other reader refuses, with the decoder's error. A GeoPackage polygon or
// multipolygon the walk leaves is decoded for its type: the decoder cleans a ring that crosses
// itself into several shells, so the header's POLYGON may read as a MULTIPOLYGON; every other
// header, and every value the walk reads, says what its value reads as.
#include "sqlite/column_checks.h"
#include "sqlite/error_reporting.h"
#include "sqlite/geometry_args.h"
#include "sqlite/geometry_functions.h"
#include "sqlite/geometry_types.h"
#include "sqlite/geopackage_blob.h"
#include "sqlite/global_func_info.h"
#include "sqlite/native_blob.h"

namespace {

// The header facts the functions answer from.
struct Facts {
    bool geopackage;
    int sql_type;  // ShapeSqlType (GeoPackage: of the WKB type)
    int wkb_type;  // GeoPackage only
    int entity;    // native only
    int srid;
    bool empty;     // GeoPackage: the header's flag until the value is read
    const unsigned char* blob;
    int64_t length;
};

struct Property {
    const char* name;
    bool null_is_zero;              // a NULL argument answers 0 instead of NULL
    const char* header_message;     // "Invalid geometry blob %s" or "Invalid geometry type %s"
    bool native_only = false;       // refused on a GeoPackage connection
};

// Reads the argument's header; 0 with the result set (NULL, 0 or an error).
int S_read_facts(sqlite3_context* context, sqlite3_value* arg, const Property& p, Facts* f)
{
    const auto* info = static_cast<const GlobalFuncInfo*>(sqlite3_user_data(context));
    const int type = sqlite3_value_type(arg);
    if (type == SQLITE_NULL) {
        if (p.null_is_zero) sqlite3_result_int(context, 0);
        else sqlite3_result_null(context);
        return 0;
    }
    if (type != SQLITE_BLOB) {
        db_report_message(context, "Invalid argument type, %s", p.name);
        return 0;
    }
    int64_t length = 0;
    const unsigned char* blob = S_ValueBlob(arg, &length);
    if (!blob) {
        sqlite3_result_error_nomem(context);
        return 0;
    }
    f->geopackage = S_blob_is_geopackage(blob, length, info->is_geopackage);
    if (f->geopackage && p.native_only) {
        db_report_message(context, "ST_Entity is not defined for GeoPackage geometries");
        return 0;
    }
    if (f->geopackage) {
        GeoPackageBlobHeader h;
        if (db_geopackage_blob_get_geometry_header(blob, length, &h)) {
            db_report_message(context, p.header_message, p.name);
            return 0;
        }
        f->wkb_type = h.wkb_type;
        f->sql_type = S_WkbTypeToShapeSqlType(h.wkb_type);
        f->srid = h.srs_id;
        f->empty = h.empty;
        f->entity = 0;
    } else {
        GeometryBlobHeader h;
        if (db_blob_get_compressed_feature_header(blob, length, &h)) {
            db_report_message(context, p.header_message, p.name);
            return 0;
        }
        f->sql_type = h.sql_type;
        f->entity = h.entity;
        f->srid = h.srid;
        f->empty = h.entity == 0;
        f->wkb_type = 0;
    }
    f->blob = blob;
    f->length = length;
    return 1;
}

// Whether a GeoPackage argument on a GeoPackage connection reads whole by the checked walk, on
// the cached coordinate reference of its srs_id (the one the extent readers would look up); a
// body without coordinates then reads as the empty geometry of its kind. False leaves the value
// to the extent readers.
bool S_walked(sqlite3_context* context, Facts* f)
{
    const auto* info = static_cast<const GlobalFuncInfo*>(sqlite3_user_data(context));
    int empty = 0;
    if (!f->geopackage || !db_geopackage_blob_walks_whole(info, f->blob, f->length, &empty)) return false;
    f->empty = f->empty || empty;
    return true;
}

// 1 when the argument reads whole, with f->empty settled; 0 with the decoder's error set.
int S_reads_whole(sqlite3_context* context, sqlite3_value** argv, const char* name, Facts* f)
{
    if (!f->geopackage && S_NativeBlobReadsWhole(context, f->blob, f->length)) return 1;
    if (S_walked(context, f)) return 1;
    if (!S_GeometryArgReadsWhole(context, argv, 0, name)) return 0;
    // A body without coordinates reads as the empty geometry of its kind, flag or not.
    int body_empty = 0;
    if (f->geopackage && !f->empty)
        f->empty = db_geopackage_blob_check_whole(f->blob, f->length, &body_empty) == 0 && body_empty;
    return 1;
}

// Whether the header's type may differ from the type its value reads as: a GeoPackage polygon or
// multipolygon (any z and m), whose rings the decoder cleans.
bool S_type_needs_decoding(const Facts& f)
{
    const int base = f.wkb_type % 1000;
    return f.geopackage && f.wkb_type > 0 && f.wkb_type <= 3006 && (base == 3 || base == 6);
}

// The kind the argument reads as, into f->sql_type: 1 when it reads whole, 0 with the decoder's
// error set. Only a GeoPackage polygon or multipolygon that the walk leaves is decoded for it (the
// walk answers only for a value that reads as the kind its header names).
int S_read_kind(sqlite3_context* context, sqlite3_value** argv, const char* name, Facts* f)
{
    if (f->geopackage && f->wkb_type % 1000 == 7) {
        // A collection reads as the multi kind of its members where they are of one dimension;
        // one of mixed kinds is a collection.
        if (!S_reads_whole(context, argv, name, f)) return 0;
        int type = 0, dimensions = 0;
        if (db_geopackage_blob_read_kind(f->blob, f->length, &type, &dimensions) == 0) {
            f->wkb_type = type;
            f->sql_type = S_WkbTypeToShapeSqlType(type);
        }
        return 1;
    }
    if (!S_type_needs_decoding(*f)) return S_reads_whole(context, argv, name, f);
    if (S_walked(context, f)) return 1;
    comp_feature read;
    if (!S_GeometryArg2Feature(context, argv, 0, nullptr, name, &read, &f->sql_type)) return 0;
    S_FeatureFree(&read);
    return 1;
}

// Whether the value has z or measures: by its kind, or for a GeoPackage collection (whose kinds
// row orders Z before M) by its WKB type.
bool S_has_z(const Facts& f)
{
    if (f.geopackage && f.wkb_type >= 7 && f.wkb_type <= 3007 && f.wkb_type % 1000 == 7)
        return f.wkb_type / 1000 == 1 || f.wkb_type / 1000 == 3;
    return S_kind_is_typed(f.sql_type) && S_kind_has_z(f.sql_type);
}
bool S_has_m(const Facts& f)
{
    if (f.geopackage && f.wkb_type >= 7 && f.wkb_type <= 3007 && f.wkb_type % 1000 == 7) return f.wkb_type / 1000 >= 2;
    return S_kind_is_typed(f.sql_type) && S_kind_has_m(f.sql_type);
}

constexpr const char* kBlob = "Invalid geometry blob %s";
constexpr const char* kType = "Invalid geometry type %s";

}  // namespace

extern "C" void S_ST_Dimension_function(sqlite3_context* context, int, sqlite3_value** argv)
{
    const Property p{"ST_Dimension", false, kBlob};
    Facts f;
    if (!S_read_facts(context, argv[0], p, &f)) return;
    if (!S_reads_whole(context, argv, p.name, &f)) return;
    int dimension = -2;
    if (f.geopackage && f.wkb_type % 1000 == 7 && f.wkb_type >= 7 && f.wkb_type <= 3007) {
        // A collection: the highest dimension of its members that hold coordinates.
        int type = 0, dimensions = 0;
        if (db_geopackage_blob_read_kind(f.blob, f.length, &type, &dimensions) == 0)
            dimension = dimensions & 4 ? 2 : dimensions & 2 ? 1 : dimensions & 1 ? 0 : -1;
    } else if (f.geopackage) {
        const int base = f.wkb_type % 1000;
        if (f.wkb_type >= 1 && f.wkb_type <= 3006 && base >= 1 && base <= 6) dimension = f.empty ? -1 : (base - 1) % 3;
    } else {
        switch (f.entity & 0xFF) {
        case 0: dimension = f.entity == 0 ? -1 : -2; break;
        case 1: dimension = 0; break;
        case 2:
        case 4: dimension = 1; break;
        case 8: dimension = 2; break;
        }
        if (f.entity & ~0x1FF) dimension = -2;
    }
    if (dimension == -2) return db_report_message(context, kBlob, p.name);
    sqlite3_result_int(context, dimension);
}

extern "C" void S_ST_CoordDim_function(sqlite3_context* context, int, sqlite3_value** argv)
{
    Facts f;
    if (!S_read_facts(context, argv[0], {"ST_CoordDim", false, kBlob}, &f)) return;
    if (!S_reads_whole(context, argv, "ST_CoordDim", &f)) return;
    sqlite3_result_int(context, 2 + S_has_z(f) + S_has_m(f));
}

extern "C" void S_ST_IsMeasured_function(sqlite3_context* context, int, sqlite3_value** argv)
{
    Facts f;
    if (!S_read_facts(context, argv[0], {"ST_IsMeasured", true, kType}, &f)) return;
    if (!S_reads_whole(context, argv, "ST_IsMeasured", &f)) return;
    sqlite3_result_int(context, S_has_m(f));
}

extern "C" void S_ST_Is3D_function(sqlite3_context* context, int, sqlite3_value** argv)
{
    Facts f;
    if (!S_read_facts(context, argv[0], {"ST_Is3D", true, kType}, &f)) return;
    if (!S_reads_whole(context, argv, "ST_Is3D", &f)) return;
    sqlite3_result_int(context, S_has_z(f));
}

extern "C" void S_ST_Entity_function(sqlite3_context* context, int, sqlite3_value** argv)
{
    Facts f;
    if (!S_read_facts(context, argv[0], {"ST_Entity", false, kBlob, true}, &f)) return;
    if (!S_reads_whole(context, argv, "ST_Entity", &f)) return;
    sqlite3_result_int(context, f.entity);
}

extern "C" void S_ST_GeometryType_function(sqlite3_context* context, int, sqlite3_value** argv)
{
    static const char* const kNames[] = {"ST_POINT",           "ST_MULTIPOINT",   "ST_LINESTRING",
                                         "ST_POLYGON",         "ST_MULTILINESTRING", "ST_MULTIPOLYGON",
                                         "ST_GEOMETRYCOLLECTION"};
    Facts f;
    if (!S_read_facts(context, argv[0], {"ST_GeometryType", false, kType}, &f)) return;
    // A GeoPackage polygon whose rings are cleaned into several shells reads as a multipolygon,
    // as its text and WKB say: the type is the decoder's, not the header's.
    if (!S_read_kind(context, argv, "ST_GeometryType", &f)) return;
    const int t = f.sql_type;
    const char* name = t >= 4 && t <= 31 ? kNames[t / 4 - 1] : "UNKNOWN";
    sqlite3_result_text(context, name, -1, SQLITE_TRANSIENT);
}

extern "C" void S_ST_SRID_function(sqlite3_context* context, int, sqlite3_value** argv)
{
    Facts f;
    if (!S_read_facts(context, argv[0], {"ST_SRID", false, kType}, &f)) return;
    if (!S_reads_whole(context, argv, "ST_SRID", &f)) return;
    sqlite3_result_int(context, f.srid);
}

extern "C" void S_ST_IsEmpty_function(sqlite3_context* context, int, sqlite3_value** argv)
{
    // A value a column check is writing back into its row (column_checks.h).
    if (S_value_being_rewritten(static_cast<const GlobalFuncInfo*>(sqlite3_user_data(context)), argv[0]))
        return sqlite3_result_null(context);
    Facts f;
    if (!S_read_facts(context, argv[0], {"ST_IsEmpty", false, kType}, &f)) return;
    if (!S_reads_whole(context, argv, "ST_IsEmpty", &f)) return;
    sqlite3_result_int(context, f.empty ? 1 : 0);
}
