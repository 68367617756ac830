// The column checks' judgement of a value: its header facts against the declaration the trigger
// passes (kind, z and m, SRID, catalog form), whether it reads whole, and the rewrite into the
// column's shape, byte by byte where only the kind and SRID change, else decoded and written
// again; and the write of the rewritten value into its row, through a statement that fires no
// trigger.
#include <string.h>
#include <algorithm>
#include <array>
#include "shape/model/sg_parametric.h"
#include "shape/model/sg_shape.h"
#include "sqlite/column_checks.h"
#include "sqlite/column_checks_work.h"
#include "sqlite/coordref_from_srid.h"
#include "sqlite/db_messages.h"
#include "sqlite/error_reporting.h"
#include "sqlite/geometry_args.h"
#include "sqlite/geometry_columns.h"
#include "sqlite/geometry_measures.h"
#include "sqlite/geometry_types.h"
#include "sqlite/geopackage_blob.h"
#include "sqlite/native_blob.h"
#include "shape/model/sg_parts.h"
#include "shape/model/sg_status_map.h"

namespace column_checks {

// ShapeSqlType family of a column's base type 0 (geometry) to 7 (collection); none for a type
// no geometry of ours is.
constexpr int kFamilyOfBase[] = {GEO_KIND_GEOMETRY,   GEO_KIND_POINT,           GEO_KIND_LINESTRING,
                                 GEO_KIND_POLYGON,    GEO_KIND_MULTIPOINT,      GEO_KIND_MULTILINESTRING,
                                 GEO_KIND_MULTIPOLYGON, GEO_KIND_COLLECTION,    GEO_KIND_GEOMETRY};
// The declared type name of each base type, whose kinds the declared types' table gives.
constexpr const char* kNameOfBase[] = {"GEOMETRY",        "POINT",        "LINESTRING",         "POLYGON",
                                       "MULTIPOINT",      "MULTILINESTRING", "MULTIPOLYGON", "GEOMETRYCOLLECTION"};
// Envelope bytes of a GeoPackage header by its envelope indicator 0 .. 4.
constexpr int kEnvelopeBytes[] = {0, 32, 48, 48, 64};

bool S_undefined(int srid) { return srid == 0 || srid == -1; }

// ---- Values ----

// The header facts of a blob, read as the form its first bytes name (a blob of neither form as
// the column's); false when the header cannot be read.
bool S_read_value(const unsigned char* blob, int64_t length, bool column_geopackage, ValueFacts* v)
{
    v->geopackage = S_blob_is_geopackage(blob, length, column_geopackage);
    int sql_type = 0;
    if (v->geopackage) {
        GeoPackageBlobHeader h;
        if (length < GEOPACKAGE_BLOB_MIN || db_geopackage_blob_get_geometry_header(blob, length, &h)) return false;
        sql_type = S_WkbTypeToShapeSqlType(h.wkb_type);
        v->srid = h.srs_id;
        v->empty = h.empty;
        const int range = h.wkb_type / 1000;
        v->z = range == 1 || range == 3;
        v->m = range == 2 || range == 3;
    } else {
        GeometryBlobHeader h;
        if (length < NATIVE_BLOB_MIN || db_blob_get_compressed_feature_header(blob, length, &h)) return false;
        sql_type = h.sql_type;
        v->srid = h.srid;
        v->empty = h.entity == 0;
        v->z = sql_type >= GEO_KIND_POINT && S_kind_has_z(sql_type);
        v->m = sql_type >= GEO_KIND_POINT && S_kind_has_m(sql_type);
    }
    v->family = sql_type >= GEO_KIND_POINT && sql_type <= 31 ? S_kind_base(sql_type) : 0;
    return true;
}

unsigned S_base_kinds(int base)
{
    static const auto kinds = [] {
        std::array<unsigned, kNoKindBase + 1> out{};
        for (int b = 0; b < kNoKindBase; ++b) out[b] = static_cast<unsigned>(S_declared_type_kinds(kNameOfBase[b]));
        return out;
    }();
    return base >= 0 && base <= kNoKindBase ? kinds[base] : 0;
}

bool S_takes(unsigned kinds, int family) { return family >= GEO_KIND_POINT && ((kinds >> S_kind_ordinal(family)) & 1u); }

// The family a value of FAMILY is stored as in the column: its own where the column takes it,
// else its multi kind where the column takes that (a single part into a multi or collection
// column); an empty value of a kind the column does not take as an empty value of the column's
// own. 0 when the column takes the value in no family.
int S_stored_family(const ColumnFacts& c, int family, bool empty)
{
    if (c.base == 0) return family == GEO_KIND_GEOMETRY && empty ? GEO_KIND_POINT : family;
    const unsigned kinds = S_base_kinds(c.base);
    if (S_takes(kinds, family)) return family;
    if (S_takes(kinds, S_kind_multi(family))) return S_kind_multi(family);
    return empty ? kFamilyOfBase[c.base] : GEO_KIND_GEOMETRY;
}

// A single point, line or polygon in the multi column of its kind.
bool S_promotes(int family, int column_family)
{
    return family != column_family && S_kind_multi(family) == column_family;
}

bool S_axis_differs(int rule, bool has) { return (rule == 0 && has) || (rule == 1 && !has); }

bool S_srid_differs(const ColumnFacts& c, const ValueFacts& v)
{
    if (c.geopackage) return v.srid != c.srid && !(S_undefined(v.srid) && S_undefined(c.srid));
    return v.srid != (c.srid & 0xFFFFFF);
}
// A value of a kind the shape library holds whole: a collection is decoded into shapes of one
// kind only, so it keeps the dimensions it was written with.
bool S_reshapeable(const ValueFacts& v) { return v.empty || S_kind_is_typed(v.family); }

Target S_target(const ColumnFacts& c, const ValueFacts& v)
{
    Target t{S_stored_family(c, v.family, v.empty), c.z == 2 ? v.z : c.z == 1, c.m == 2 ? v.m : c.m == 1};
    if (!S_reshapeable(v)) t.z = v.z, t.m = v.m;
    return t;
}

// Whether the stored value must differ from the one written.
bool S_needs_shape(const ColumnFacts& c, const ValueFacts& v)
{
    const Target t = S_target(c, v);
    return t.family != v.family || t.z != v.z || t.m != v.m ||
           v.srid != (c.geopackage ? c.srid : c.srid & 0xFFFFFF);
}

// Reports a value the column refuses and answers false; true for one it takes.
bool S_accepts(sqlite3_context* context, const Column& col, const ValueFacts& v, const char* maker)
{
    const ColumnFacts& c = col.facts;
    if (v.geopackage != c.geopackage) {
        db_report_message(context,
                          c.geopackage ? "%s: a native geometry blob cannot be stored in a GeoPackage column"
                                       : "%s: a GeoPackage geometry blob cannot be stored in a native geometry column",
                          maker);
        return false;
    }
    // A column of a curved type takes no geometry of ours, not even an empty one.
    if (c.base != 0 && S_stored_family(c, v.family, v.empty) == GEO_KIND_GEOMETRY) {
        // Reading (text, WKB, GML) cleans a polygon whose ring crosses itself into a
        // multipolygon: say so.
        const bool read = maker && (strstr(maker, "From") || strcmp(maker, "ST_Geometry") == 0);
        if (read && v.family == GEO_KIND_MULTIPOLYGON && S_takes(S_base_kinds(c.base), GEO_KIND_POLYGON))
            db_report_message(context,
                              "%s: Generated geometry type doesn't match column: the value is a multipolygon, which a "
                              "polygon column does not take (a polygon whose ring crosses itself reads as a multipolygon)",
                              maker);
        else
            db_report_message(context, "%s: Generated geometry type doesn't match column", maker);
        return false;
    }
    // A value of another system is refused, empty or not: relabelling an empty one would store
    // what no reader of the column's system was given. An empty value of no system (SRID 0, or
    // -1 in a GeoPackage: the union of no rows) holds nothing whose system could differ and is
    // stored as the column's; a value of no system that holds points is refused.
    if (S_srid_differs(c, v) && !(v.empty && S_undefined(v.srid))) {
        db_report_message(context, "%s: mismatch in coordinate reference systems (%d != %d)", maker, c.srid, v.srid);
        return false;
    }
    return true;
}

// The value argument's bytes and header facts; false after reporting.
bool S_value(sqlite3_context* context, sqlite3_value* arg, const Column& c, const unsigned char** blob,
             int64_t* length, ValueFacts* v)
{
    const auto* info = static_cast<const GlobalFuncInfo*>(sqlite3_user_data(context));
    const int type = sqlite3_value_type(arg);
    if (type != SQLITE_BLOB) {
        const char* what = type == SQLITE_INTEGER ? "an integer" : type == SQLITE_FLOAT ? "a real number" : "a text";
        db_report_message(context, "ST_Geometry: %s value is no geometry and cannot be stored in a geometry column",
                          what);
        return false;
    }
    if (!(*blob = S_ValueBlob(arg, length))) {
        sqlite3_result_error_nomem(context);
        return false;
    }
    if (!S_read_value(*blob, *length, c.facts.geopackage, v)) {
        db_report_message(context, "%s: the value is no geometry blob and cannot be stored in a geometry column",
                          S_result_maker(info, *blob, *length));
        return false;
    }
    return true;
}

// Reports a blob that does not read whole, and answers false: one whose counts reach past its
// bytes or whose header is broken, a blob that the readers' own decoding refuses (a native
// blob's every part and point decoded, kind, counts, part table, rings and stored envelope
// checked against each other; a GeoPackage blob's WKB read into the system of its srs_id, whose
// range its coordinates must lie in, with its rings parsed), or a GeoPackage blob whose header
// calls it empty when its geometry is not, or the other way round. A value a function of the
// connection just made, or the one a check is writing back, is read whole already.
bool S_reads_whole(sqlite3_context* context, sqlite3_value** argv, const ValueFacts& v, const unsigned char* blob,
                   int64_t length, const char* maker, const ColumnFacts& c)
{
    auto* info = static_cast<GlobalFuncInfo*>(sqlite3_user_data(context));
    if (maker == info->result_function || S_value_being_rewritten(info, argv[0])) return true;
    int st = 0;
    bool empty = v.empty;
    // A blob of one point and nothing else reads as the general decoder reads it; so does a native
    // blob that the checked walk of its coordinates reads whole (on a native connection, its
    // SRID's system known to it), without being decoded.
    // The walk also tells whether the blob is an area of one strictly convex ring.
    int srid = 0, kind = 0, content = 0, convex_ring = 0;
    int64_t x = 0, y = 0;
    const bool plain =
        !v.geopackage && (db_blob_plain_point(blob, length, &srid, &kind, &content, &x, &y) ||
                          (!info->is_geopackage && S_NativeBlobWalksWhole(context, blob, length, 1, &convex_ring)));
    if (v.geopackage) {
        // The WKB's structure is walked first: the counts within its bytes, and its emptiness.
        int none = 0;
        st = db_geopackage_blob_check_whole(blob, length, &none);
        empty = none != 0;
    }
    // A GeoPackage value the checked walk reads whole reads as the kind its header names.
    const bool walked = v.geopackage && st == 0 && db_geopackage_blob_walks_whole(info, blob, length, nullptr);
    if (st == 0 && !plain && !walked) {
        // Then read as every reader reads it.
        RowFeature f(context);
        GlobalFuncInfo snapshot = *info;
        const int decoded = S_GeometryArg2FeatureStatus(context, argv, 0, maker, f.get(), &st);
        if (decoded && v.geopackage) S_KeepGeoPackageExtent(context, blob, length, f.get());
        S_restore_execution_context(context, &snapshot);
        if (!decoded && st == 0) return false;
        // A collection of mixed kinds reads by its members: stored where each member reads (a
        // column of collections or of any geometry takes it; the kind check below decides).
        if (!decoded && st == DB_MIXED_COLLECTION && v.geopackage) st = S_GeoPackageMembersRead(context, blob, length);
        // A GeoPackage polygon whose rings are cleaned into several shells reads as a
        // multipolygon, which a polygon column does not hold (a multipolygon column wraps it).
        if (decoded && v.geopackage && v.family == GEO_KIND_POLYGON && f.get()->feature_shape.entity == 264 &&
            S_stored_family(c, GEO_KIND_MULTIPOLYGON, false) == GEO_KIND_GEOMETRY) {
            db_report_message(context,
                              "%s: Generated geometry type doesn't match column: the value is a multipolygon, which a "
                              "polygon column does not take (a polygon whose ring crosses itself reads as a multipolygon)",
                              maker);
            return false;
        }
    }
    if (st == DB_NOMEM) {
        sqlite3_result_error_nomem(context);
        return false;
    }
    if (st != 0) {
        char text[DB_MESSAGE_BYTES] = "";
        db_jx_error_get_string(st, text);
        db_report_message(context, "%s: the geometry blob does not read whole (%s) and cannot be stored in a "
                                   "geometry column", maker, text);
        return false;
    }
    // A native area read whole must also verify as stored: one whose rings cross, or whose hole
    // lies outside its shell, reads back through its text or WKB as another kind or area. One
    // strictly convex ring, as the walk found it, verifies: the shape is neither built nor swept.
    GeometryBlobHeader nh;
    if (!v.geopackage && !v.empty && db_blob_get_compressed_feature_header(blob, length, &nh) == 0 &&
        (nh.entity & 0xFF) == SG_ENTITY_AREA) {
        int why = 0;
        const int verified = convex_ring ? 1 : S_native_geometry_verifies(blob, length, &why, true);  // read whole above
        if (verified < 0) {
            sqlite3_result_error_nomem(context);
            return false;
        }
        if (verified == 0) {
            char text[DB_MESSAGE_BYTES] = "";
            db_jx_error_get_string(why ? why : -82, text);
            db_report_message(context, "%s: the geometry blob's area does not verify (%s) and cannot be stored in a "
                                       "geometry column", maker, text);
            return false;
        }
    }
    if (empty != v.empty) {
        db_report_message(context, v.empty ? "%s: the geometry blob is flagged empty but holds a geometry; it cannot "
                                             "be stored in a geometry column"
                                           : "%s: the geometry blob holds an empty geometry without the empty flag; it "
                                             "cannot be stored in a geometry column",
                          maker);
        return false;
    }
    return true;
}

// ---- Rewrites ----

void S_put_srid(unsigned char* blob, bool geopackage, int srid)
{
    if (geopackage) {
        S_export_GP32i(blob + 4, srid, blob[3] & 1);
    } else {
        blob[1] = static_cast<unsigned char>(srid);
        blob[2] = static_cast<unsigned char>(srid >> 8);
        blob[3] = static_cast<unsigned char>(srid >> 16);
    }
}

// The value rewritten byte by byte when only its kind (a single part into its multi kind) and
// SRID change: the native kind byte, or a GeoPackage WKB wrapped as the one member of its multi
// kind (header and envelope as they are). Answers 1 with *out (host allocator), 0 when the
// rewrite takes more, -1 when memory runs out.
int S_rewrite_bytes(const unsigned char* blob, int64_t length, const ColumnFacts& c, const ValueFacts& v,
                    const Target& t, unsigned char** out, int64_t* out_length)
{
    if (v.empty || v.z != t.z || v.m != t.m) return 0;
    if (t.family != v.family && !S_promotes(v.family, t.family)) return 0;
    const bool wrap = c.geopackage && t.family != v.family;
    const int offset = 8 + kEnvelopeBytes[(blob[3] >> 1) & 7];
    int order = 0, type = 0;
    if (wrap) {
        order = blob[offset];
        type = S_import_GP32i(blob + offset + 1, order);
        if (type < 1 || type > 3003 || type % 1000 < 1 || type % 1000 > 3) return 0;
    }
    *out_length = length + (wrap ? 9 : 0);
    auto* bytes = static_cast<unsigned char*>(sqlite3_malloc64(static_cast<sqlite3_uint64>(*out_length)));
    if (!bytes) return -1;
    if (!wrap) {
        memcpy(bytes, blob, static_cast<size_t>(length));
        if (!c.geopackage && t.family != v.family)
            bytes[8] = static_cast<unsigned char>(S_kind_with_zm(t.family, t.z, t.m));
    } else {
        memcpy(bytes, blob, static_cast<size_t>(offset));
        bytes[offset] = static_cast<unsigned char>(order);
        S_export_GP32i(bytes + offset + 1, type + 3, order);
        S_export_GP32i(bytes + offset + 5, 1, order);
        memcpy(bytes + offset + 9, blob + offset, static_cast<size_t>(length - offset));
    }
    S_put_srid(bytes, c.geopackage, c.srid);
    *out = bytes;
    return 1;
}

// The value decoded and written again in the column's shape: z and m added (z 0, no measure) or
// dropped, an empty value as an empty geometry of the column's kind. Answers 1 with *blob
// (host allocator), or 0 with the error set.
int S_rewrite_shape(sqlite3_context* context, sqlite3_value** argv, const Column& col, const ValueFacts& v,
                    const Target& t, const char* maker, unsigned char** blob, int64_t* length)
{
    auto* info = static_cast<GlobalFuncInfo*>(sqlite3_user_data(context));
    sqlite3* db = sqlite3_context_db_handle(context);
    const ColumnFacts& c = col.facts;
    const Text& schema = col.schema;
    // The value's own system decodes it; an empty value is built on the column's.
    const int srid = v.empty ? c.srid : v.srid;
    GlobalFuncInfo snapshot = *info;
    SgCoordRef* cr = nullptr;
    int status = 0;
    const int rc = S_coordref_from_srid_of(db, info, schema.c_str(), srid, c.geopackage, &cr, &status);
    S_restore_execution_context(context, &snapshot);
    if (!S_lookup_succeeded(context, maker, rc, status, 1)) return 0;
    comp_feature f{};
    if (v.empty) {
        if (SgStatus st = S_ShapeInit(cr, &f.feature_shape)) {
            db_report_shape_error(context, maker, st, 2);
            return 0;
        }
    } else if (!S_GeometryArg2Feature(context, argv, 0, cr, maker, &f, nullptr)) {
        return 0;
    }
    const int flags = (t.z ? GEO_EFLAG_Z : 0) | (t.m ? GEO_EFLAG_M : 0);
    int ok = 1;
    // A circle, ellipse or wedge holds its z and m in its parameters: it is stored as the
    // polygon of its points, which take the column's dimensions.
    SgStatus st = SgsShapeMakeNonParametric(&f.feature_shape);
    if (st == SG_SUCCESS) st = S_shape_to_column_dimensions(&f.feature_shape, flags);
    if (st != SG_SUCCESS) {
        db_report_shape_error(context, maker, st, 2);
        ok = 0;
    }
    const int sql_type = S_kind_with_zm(t.family, t.z, t.m);
    if (ok) ok = S_FeatureToBlobOfForm(context, maker, &f, sql_type, flags, c.geopackage, 3, blob, length);
    S_FeatureFree(&f);
    if (ok) S_put_srid(*blob, c.geopackage, c.srid);
    return ok;
}

// ---- Marks of the values being written ----

bool S_same_bytes(const std::vector<unsigned char>& a, const void* bytes, int64_t length)
{
    return static_cast<int64_t>(a.size()) == length && (length == 0 || memcmp(a.data(), bytes, a.size()) == 0);
}

bool S_marked(const ColumnCheckCache* state, sqlite3_value* value)
{
    if (!state || state->marks.empty() || sqlite3_value_type(value) != SQLITE_BLOB) return false;
    const void* bytes = sqlite3_value_blob(value);
    const int64_t length = sqlite3_value_bytes(value);
    for (const RowMark& m : state->marks)
        if (S_same_bytes(m.value, bytes, length)) return true;
    return false;
}

bool S_mark_names(const RowMark& m, const Column& c)
{
    return m.schema == c.schema && m.table == c.table && m.column == c.column;
}

int S_mark_of(const ColumnCheckCache* state, const Column& c, sqlite3_value* value)
{
    if (!S_marked(state, value)) return -1;
    const void* bytes = sqlite3_value_blob(value);
    const int64_t length = sqlite3_value_bytes(value);
    for (size_t i = state->marks.size(); i-- > 0;)
        if (S_mark_names(state->marks[i], c) && S_same_bytes(state->marks[i].value, bytes, length))
            return static_cast<int>(i);
    return -1;
}

int S_take_mark(ColumnCheckCache* state, const Column& c, const unsigned char* bytes, int64_t length)
{
    for (size_t i = state->marks.size(); i-- > 0;) {
        if (S_mark_names(state->marks[i], c) && S_same_bytes(state->marks[i].value, bytes, length)) {
            const bool written = state->marks[i].written;
            state->marks.erase(state->marks.begin() + static_cast<std::ptrdiff_t>(i));
            return written ? 1 : 0;
        }
    }
    return 0;
}

// ---- Row writes ----

// The rewrite statement of a GeoPackage column: kept while a top-level statement the hook saw
// start runs (the hook finalizes it when none runs), else prepared for this row alone (*kept
// false).
int S_geopackage_row_write(sqlite3* db, ColumnCheckCache* state, const Column& c, sqlite3_stmt** out, bool* kept)
{
    *kept = !state->running.empty();
    for (const RowWrite& w : state->writes) {
        if (w.schema == c.schema && w.table == c.table && w.column == c.column) {
            // In use by a rewrite that a trigger of the table is running inside: one of its own.
            if (sqlite3_stmt_busy(w.stmt)) {
                *kept = false;
                break;
            }
            *out = w.stmt;
            return SQLITE_OK;
        }
    }
    const Text sql = u"UPDATE " + S_qualified(c.schema, c.table) + u" SET " + S_ident(c.column) +
                     u" = ?1 WHERE _rowid_ = ?2";
    const int rc = sqlite3_prepare16_v2(db, sql.c_str(), static_cast<int>(sql.size() * sizeof(char16_t)), out, nullptr);
    if (rc == SQLITE_OK && *kept) state->writes.push_back({c.schema, c.table, c.column, *out});
    if (rc != SQLITE_OK) *kept = false;
    return rc;
}

// Writes VALUE into the column of the row ROWID. The table's AFTER triggers see none of it: a
// value of the stored one's length (a native kind or SRID rewritten) is written in place by
// incremental blob I/O; a longer GeoPackage value (a single part wrapped as its multi kind, z
// or m added) by an UPDATE of the value marked as being written, at which the column's update
// check, the first AFTER UPDATE trigger, ends the row's triggers (RAISE(IGNORE)), so that only
// the insert's or update's own index trigger writes the box, which the rewrite keeps (while it
// is written, ST_IsEmpty answers NULL for it too: S_value_being_rewritten); any other native
// value by an UPDATE prepared while the connection's triggers are off. (Turning them on again
// expires every statement of the connection: a running one goes on, one started again is
// prepared again by SQLite, the R-tree's too. That is rare: z or m changed, or an empty value
// of another kind.)
int S_write_row(sqlite3_context* context, const Column& c, sqlite3_value* rowid, const unsigned char* value,
                int64_t length)
{
    sqlite3* db = sqlite3_context_db_handle(context);
    auto* info = static_cast<GlobalFuncInfo*>(sqlite3_user_data(context));
    // A native value of the stored one's length (its kind or SRID rewritten) is written in place,
    // as incremental blob I/O writes, which fires no trigger and prepares no statement.
    if (!c.facts.geopackage && sqlite3_value_numeric_type(rowid) == SQLITE_INTEGER) {
        sqlite3_blob* handle = nullptr;
        const std::string schema = S_utf8(c.schema), table = S_utf8(c.table), column = S_utf8(c.column);
        GlobalFuncInfo snapshot = *info;
        int rc = sqlite3_blob_open(db, schema.c_str(), table.c_str(), column.c_str(), sqlite3_value_int64(rowid), 1,
                                   &handle);
        const bool same = rc == SQLITE_OK && sqlite3_blob_bytes(handle) == length;
        if (same) rc = sqlite3_blob_write(handle, value, static_cast<int>(length), 0);
        sqlite3_blob_close(handle);
        S_restore_execution_context(context, &snapshot);
        if (same || rc == SQLITE_NOMEM) {
            if (rc != SQLITE_OK && rc != SQLITE_NOMEM) db_report_sqlite_error(context, "GeometryColumnShape", rc, 4);
            return rc;
        }
    }
    if (c.facts.geopackage) {
        ColumnCheckCache* state = S_check_state(info);
        GlobalFuncInfo snapshot = *info;
        sqlite3_stmt* stmt = nullptr;
        bool kept = false;
        int rc = S_geopackage_row_write(db, state, c, &stmt, &kept);
        if (rc == SQLITE_OK) rc = sqlite3_bind_blob64(stmt, 1, value, static_cast<sqlite3_uint64>(length), SQLITE_STATIC);
        if (rc == SQLITE_OK) rc = sqlite3_bind_value(stmt, 2, rowid);
        if (rc == SQLITE_OK) {
            // A trigger of the table may rewrite a value of its own meanwhile: the marks nest.
            // The check of the update ends the row's triggers at the marked value.
            const unsigned char* outer = state->rewriting;
            const int64_t outer_length = state->rewriting_length;
            state->rewriting = value;
            state->rewriting_length = length;
            state->marks.push_back({c.schema, c.table, c.column, std::vector<unsigned char>(value, value + length)});
            if ((rc = sqlite3_step(stmt)) == SQLITE_DONE) rc = SQLITE_OK;
            S_take_mark(state, c, value, length);
            state->rewriting = outer;
            state->rewriting_length = outer_length;
        }
        if (rc != SQLITE_OK && rc != SQLITE_NOMEM) db_report_sqlite_error(context, "GeometryColumnShape", rc, 4);
        if (kept) {
            sqlite3_reset(stmt);
            sqlite3_clear_bindings(stmt);
        } else {
            sqlite3_finalize(stmt);
        }
        S_restore_execution_context(context, &snapshot);
        return rc;
    }
    const Text sql = u"UPDATE " + S_qualified(c.schema, c.table) + u" SET " + S_ident(c.column) +
                     u" = ?1 WHERE _rowid_ = ?2";
    GlobalFuncInfo snapshot = *info;
    int triggers = 1;
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_TRIGGER, -1, &triggers);
    if (triggers) sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare16_v2(db, sql.c_str(), static_cast<int>(sql.size() * sizeof(char16_t)), &stmt, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_bind_blob64(stmt, 1, value, static_cast<sqlite3_uint64>(length), SQLITE_STATIC);
    if (rc == SQLITE_OK) rc = sqlite3_bind_value(stmt, 2, rowid);
    if (rc == SQLITE_OK && (rc = sqlite3_step(stmt)) == SQLITE_DONE) rc = SQLITE_OK;
    if (rc != SQLITE_OK) db_report_sqlite_error(context, "GeometryColumnShape", rc, 4);
    sqlite3_finalize(stmt);
    if (triggers) sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 1, nullptr);
    S_restore_execution_context(context, &snapshot);
    return rc;
}

}  // namespace column_checks
