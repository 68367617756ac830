// Spatial-filter tables: modules VTSpIndex (native, st_vtspindex_interface) and GPVTSpIndex
// (GeoPackage, temp.st_gpvtspindex_interface). A query gives a filter geometry and names a table;
// the table yields the row ids of that table's candidate rows: those whose R-tree box overlaps the
// filter's envelope (in a table with a UNIQUE index, where REPLACE can remove a row and leave its
// box, boxes of rows that are gone are passed over), those an OGR table's MATCH
// returns, or every row when the geometry column has no index. A view resolves to the indexed base
// table of its geometry column. The cursor keeps its row-id query and only rebinds it while the
// next filtering names the same table, as a join does once per outer row; a closing cursor leaves
// its query to the next statement that filters the same table while nothing was written in between.
// A filter geometry in another coordinate reference than the column's is refused, as the spatial
// predicates refuse it; a GeoPackage filter that names no geometry column takes the table's only
// one.
#include <stdarg.h>
#include <string.h>
#include <strings.h>
#include <initializer_list>
#include <new>
#include <string>
#include "shape/model/support/jxs_wstring.h"
#include "sqlite/catalog_names.h"
#include "sqlite/coordref_from_srid.h"
#include "sqlite/geometry_args.h"
#include "sqlite/geometry_columns.h"
#include "sqlite/geopackage_blob.h"
#include "sqlite/geopackage_checks.h"
#include "sqlite/native_blob.h"
#include "sqlite/spindex_names.h"
#include "sqlite/sql_text.h"
#include "sqlite/vtab_modules.h"

namespace spatial_filter {

using Text = std::u16string;

// What a row-id query was made from besides its names: the connection's count of changes and
// the database's file and data version (which moves with every other writer's commit). Equal
// stamps mean that the catalog read then still says the same.
struct Stamp {
    sqlite3_int64 changes = -1;
    unsigned data_version = 0;
    std::string file;
    bool operator==(const Stamp&) const = default;
};

// The row-id query of the last cursor that closed, idle, with the facts it was made for.
struct KeptQuery {
    sqlite3_stmt* stmt = nullptr;
    Text key;
    int parameters = 0, column_srid = 0;
    bool srid_known = false;
    Stamp stamp;
    ~KeptQuery() { sqlite3_finalize(stmt); }
};

struct FilterTable {
    sqlite3_vtab base;
    sqlite3* db;
    GlobalFuncInfo* info;
    KeptQuery* kept;  // null until a cursor leaves a query
};

struct FilterCursor {
    sqlite3_vtab_cursor base;
    int eod;
    sqlite3_stmt* stmt;  // the row-id query, kept for the next filtering of the same table
    sqlite3_int64 rowid;
    unsigned char envelope_blob[DB_ENVELOPE_BLOB_BYTES];  // bound without copying by the MATCH query
    int parameters;                   // 4 box values, 1 envelope blob, or 0
    Text key;                         // database, table and column the query was made for
    int column_srid;                  // the SRID the catalog gives the column of the query
    bool srid_known;                  // false when the catalog gives none (a view's table, say)
    bool keepable;                    // the query may serve a later statement (no view resolved)
    Stamp stamp;                      // when the query was made
    // Reused by every filtering, so that a join's filterings allocate nothing once warm.
    Text table, database, column, next_key;
    GlobalFuncInfo* snapshot;  // host allocator: the statement record kept across nested SQL
};

// Where the plan puts each argument (0: not given).
struct Plan {
    int table, database, column;
};

bool S_plan(bool geopackage, int idx, Plan* p)
{
    *p = {0, 0, 0};
    if (!geopackage) {
        switch (idx) {
        case 1: return true;
        case 2: *p = {2, 0, 0}; return true;
        case 3: *p = {2, 3, 0}; return true;
        case 4: *p = {0, 2, 0}; return true;  // database without table: no gap in the positions
        default: return false;
        }
    }
    switch (idx) {
    case 2: *p = {0, 0, 2}; return true;
    case 3: *p = {3, 0, 2}; return true;
    case 4: *p = {3, 4, 2}; return true;
    case 5: *p = {0, 3, 2}; return true;
    // No geometry column: the table's only one.
    case 6: return true;
    case 7: *p = {2, 0, 0}; return true;
    case 8: *p = {2, 3, 0}; return true;
    case 9: *p = {0, 2, 0}; return true;
    default: return false;
    }
}

// Columns: VTSpIndex 0 f_database, 1 f_table_name, 2 filter_shape; GPVTSpIndex
// 0 f_geometry_column, 1 f_database, 2 f_table_name, 3 filter_shape.
int S_best_index(sqlite3_index_info* info, bool geopackage)
{
    const int shape_col = geopackage ? 3 : 2, table_col = geopackage ? 2 : 1, db_col = geopackage ? 1 : 0;
    int shape = -1, table = -1, database = -1, column = -1;
    for (int i = 0; i < info->nConstraint; ++i) {
        const auto& k = info->aConstraint[i];
        if (!k.usable || k.op != SQLITE_INDEX_CONSTRAINT_EQ) continue;
        if (k.iColumn == shape_col) shape = i;
        else if (k.iColumn == table_col) table = i;
        else if (k.iColumn == db_col) database = i;
        else if (geopackage && k.iColumn == 0) column = i;
    }
    info->idxNum = 0;
    if (shape < 0) return SQLITE_OK;
    if (!geopackage) info->idxNum = table < 0 ? (database < 0 ? 1 : 4) : (database < 0 ? 2 : 3);
    else if (column >= 0) info->idxNum = table < 0 ? (database < 0 ? 2 : 5) : (database < 0 ? 3 : 4);
    else info->idxNum = table < 0 ? (database < 0 ? 6 : 9) : (database < 0 ? 7 : 8);
    info->estimatedCost = 10.0;
    Plan p;
    S_plan(geopackage, info->idxNum, &p);
    auto pass = [&](int constraint, int position) {
        if (constraint < 0) return;
        info->aConstraintUsage[constraint].argvIndex = position;
        info->aConstraintUsage[constraint].omit = 1;
    };
    pass(shape, 1);
    pass(column, p.column);
    pass(table, p.table);
    pass(database, p.database);
    return SQLITE_OK;
}

int S_create(sqlite3* db, void* aux, const char* schema, sqlite3_vtab** out)
{
    *out = nullptr;
    auto* t = static_cast<FilterTable*>(sqlite3_malloc(sizeof(FilterTable)));
    if (!t) return SQLITE_ERROR;
    t->base = sqlite3_vtab{};
    t->db = db;
    t->info = static_cast<GlobalFuncInfo*>(aux);
    t->kept = nullptr;
    const int rc = sqlite3_declare_vtab(db, schema);
    if (rc != SQLITE_OK) {
        sqlite3_free(t);
        return rc;
    }
    *out = &t->base;
    return SQLITE_OK;
}

int S_open(sqlite3_vtab*, sqlite3_vtab_cursor** out)
{
    void* memory = sqlite3_malloc(sizeof(FilterCursor));
    auto* snapshot = static_cast<GlobalFuncInfo*>(sqlite3_malloc(sizeof(GlobalFuncInfo)));
    *out = nullptr;
    if (!memory || !snapshot) {
        sqlite3_free(memory);
        sqlite3_free(snapshot);
        return SQLITE_NOMEM;
    }
    auto* c = new (memory) FilterCursor{};
    c->eod = 1;
    c->snapshot = snapshot;
    *out = &c->base;
    return SQLITE_OK;
}

// The stamp of DATABASE now; false when the connection has no database of that name.
bool S_stamp(sqlite3* db, const Text& database, Stamp* out)
{
    std::string name;
    for (char16_t u : database) {
        if (u >= 0x80) return false;  // names outside ASCII: no stamp, no keeping
        name += static_cast<char>(u);
    }
    if (name.empty()) name = "main";
    const char* file = sqlite3_db_filename(db, name.c_str());
    if (!file || sqlite3_file_control(db, name.c_str(), SQLITE_FCNTL_DATA_VERSION, &out->data_version) != SQLITE_OK)
        return false;
    out->file = file;
    out->changes = sqlite3_total_changes64(db);
    return true;
}

// Gives the cursor the table's kept query when it was made for the cursor's next names and
// nothing changed since.
bool S_take_kept(FilterCursor* c, FilterTable* t)
{
    KeptQuery* k = t->kept;
    Stamp now;
    if (!k || !k->stmt || k->key != c->next_key || !S_stamp(t->db, c->database, &now) || !(now == k->stamp))
        return false;
    sqlite3_finalize(c->stmt);
    c->stmt = k->stmt;
    k->stmt = nullptr;
    c->key = k->key;
    c->parameters = k->parameters;
    c->column_srid = k->column_srid;
    c->srid_known = k->srid_known;
    c->stamp = k->stamp;
    c->keepable = true;
    return true;
}

// Leaves the cursor's query, idle, to the table (replacing the one kept before).
void S_keep(FilterCursor* c, FilterTable* t)
{
    if (!t->kept) t->kept = new (std::nothrow) KeptQuery;
    if (!t->kept) return;
    KeptQuery* k = t->kept;
    sqlite3_reset(c->stmt);
    sqlite3_clear_bindings(c->stmt);
    sqlite3_finalize(k->stmt);
    k->stmt = c->stmt;
    c->stmt = nullptr;
    k->key = c->key;
    k->parameters = c->parameters;
    k->column_srid = c->column_srid;
    k->srid_known = c->srid_known;
    k->stamp = c->stamp;
}

int S_close(sqlite3_vtab_cursor* cursor)
{
    auto* c = reinterpret_cast<FilterCursor*>(cursor);
    if (c->stmt && c->keepable) {
        try {
            S_keep(c, reinterpret_cast<FilterTable*>(c->base.pVtab));
        } catch (...) {
        }
    }
    sqlite3_finalize(c->stmt);
    sqlite3_free(c->snapshot);
    c->~FilterCursor();
    sqlite3_free(c);
    return SQLITE_OK;
}

// A UTF-16 text argument: 0 with the text, SQLITE_MISMATCH when not TEXT, 7 on memory.
int S_text_argument(sqlite3_value* v, Text* out)
{
    if (sqlite3_value_type(v) != SQLITE_TEXT) return SQLITE_MISMATCH;
    const auto* text = static_cast<const WChar*>(sqlite3_value_text16(v));
    if (!text) return SQLITE_NOMEM;
    *out = text;
    return SQLITE_OK;
}

// The SRID of the filter geometry: 0 with it, SQLITE_MISMATCH for a value that is no readable
// geometry blob of the mode.
int S_filter_srid(sqlite3_value* v, bool geopackage, int* srid)
{
    const auto* blob = static_cast<const unsigned char*>(sqlite3_value_blob(v));
    const int64_t length = sqlite3_value_bytes(v);
    if (sqlite3_value_type(v) != SQLITE_BLOB || !blob || length <= (geopackage ? 16 : 17)) return SQLITE_MISMATCH;
    if (geopackage) {
        GeoPackageBlobHeader h;
        if (db_geopackage_blob_get_geometry_header(blob, length, &h)) return SQLITE_MISMATCH;
        *srid = h.srs_id;
    } else {
        GeometryBlobHeader h;
        if (db_blob_get_compressed_feature_header(blob, length, &h)) return SQLITE_MISMATCH;
        *srid = h.srid;
    }
    return SQLITE_OK;
}

// The filter geometry's envelope in the units of its coordinate reference: 0 with it, or
// SQLITE_MISMATCH when the blob gives none.
int S_filter_envelope(sqlite3_value* v, bool geopackage, const SgCoordRef* cr, SgEnvelope* envelope)
{
    const auto* blob = static_cast<const unsigned char*>(sqlite3_value_blob(v));
    const int64_t length = sqlite3_value_bytes(v);
    const int st = geopackage ? db_geopackage_blob_get_extent(blob, length, cr, envelope)
                              : db_geometry_blob_get_extent(blob, length, cr, envelope);
    return st ? SQLITE_MISMATCH : SQLITE_OK;
}

// The catalog row of TABLE (and COLUMN in a GeoPackage): *found and its index facts.
int S_lookup(const FilterTable* t, bool geopackage, const Text& database, const Text& table, const Text& column,
             SpatialIndexInfo* index, bool* found)
{
    int gcid = 0, type = 0, dimension = 0, status = 0;
    const int rc = geopackage ? S_geocol_from_geopackage(t->db, database.c_str(), table.c_str(), column.c_str(),
                                                         t->info, &gcid, &type, &dimension, index, &status)
                              : S_gcid_from_geocols(t->db, database.c_str(), table.c_str(), &gcid, &type, &dimension,
                                                    index, &status);
    *found = rc == SQLITE_OK && status == 0;
    return rc;
}

bool S_geometry_declared_type(const char* type, bool geopackage)
{
    if (!type) return false;
    if (!geopackage) return strcasecmp(type, "geometryblob") == 0;
    static const char* const kTypes[] = {"point", "linestring", "polygon", "multipoint", "multilinestring",
                                         "multipolygon", "geometrycollection", "geomcollection", "geometry"};
    for (const char* k : kTypes)
        if (strcasecmp(type, k) == 0) return true;
    return false;
}

int S_prepare16(sqlite3* db, SQLstring& sql, sqlite3_stmt** stmt)
{
    const int rc = sqlite3_prepare16_v2(db, sql.buffer, -1, stmt, nullptr);
    sqlite3_free(sql.buffer);
    sql = SQLstring{};
    return rc;
}

// TABLE is a view of DATABASE: finds its first geometry column whose base table is registered
// and makes that base table (and, in a GeoPackage, the column) the filter's. SQLITE_NOTFOUND
// when TABLE is no view or no column qualifies.
int S_resolve_view(const FilterTable* t, bool geopackage, const Text& database, Text* table, Text* column,
                   SpatialIndexInfo* index)
{
    if (!sqlite3_compileoption_used("ENABLE_COLUMN_METADATA")) return SQLITE_NOTFOUND;
    SQLstring sql{};
    sqlite3_stmt* stmt = nullptr;
    if (S_SQLstring_concat(&sql, "select type from   ") || S_SQLstring_concat_identifierW(&sql, database.c_str()) ||
        S_SQLstring_concat(&sql, ".sqlite_master where  tbl_name = ? collate nocase and type in ('view','table')")) {
        sqlite3_free(sql.buffer);
        return SQLITE_NOMEM;
    }
    int rc = S_prepare16(t->db, sql, &stmt);
    if (rc == SQLITE_OK) rc = sqlite3_bind_text16(stmt, 1, table->c_str(), -1, SQLITE_STATIC);
    if (rc == SQLITE_OK) rc = sqlite3_step(stmt);
    bool view = false;
    if (rc == SQLITE_ROW) {
        const auto* type = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        view = type && strcmp(type, "view") == 0;
        rc = SQLITE_OK;
    } else if (rc == SQLITE_DONE) {
        rc = SQLITE_OK;
    }
    sqlite3_finalize(stmt);
    if (rc != SQLITE_OK) return rc;
    if (!view) return SQLITE_NOTFOUND;
    if (S_SQLstring_concat(&sql, "select * from ") || S_SQLstring_concat_identifierW(&sql, database.c_str()) ||
        S_SQLstring_concat(&sql, ".") || S_SQLstring_concat_identifierW(&sql, table->c_str())) {
        sqlite3_free(sql.buffer);
        return SQLITE_NOMEM;
    }
    if ((rc = S_prepare16(t->db, sql, &stmt)) != SQLITE_OK) return rc;
    rc = SQLITE_NOTFOUND;
    for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
        const char* origin = sqlite3_column_origin_name(stmt, i);
        const char* base = sqlite3_column_table_name(stmt, i);
        const char* base_db = sqlite3_column_database_name(stmt, i);
        if (!origin || !base) continue;
        const char* declared = nullptr;
        int meta = sqlite3_table_column_metadata(t->db, base_db, base, origin, &declared, nullptr, nullptr, nullptr,
                                                 nullptr);
        if (meta != SQLITE_OK) {
            rc = meta;
            break;
        }
        if (!S_geometry_declared_type(declared, geopackage)) continue;
        WChar base16[GFI_NAME_UNITS], origin16[GFI_NAME_UNITS];
        if (JXS_wstrfromUTF8(base16, GFI_NAME_UNITS, base, -1, nullptr) < 0 ||
            JXS_wstrfromUTF8(origin16, GFI_NAME_UNITS, origin, -1, nullptr) < 0)
            continue;
        bool found = false;
        const Text candidate_column = geopackage ? Text(origin16) : *column;
        const int lookup = S_lookup(t, geopackage, database, base16, candidate_column, index, &found);
        if (lookup != SQLITE_OK) {
            rc = lookup;
            break;
        }
        if (found) {
            *table = base16;
            *column = candidate_column;
            rc = SQLITE_OK;
            break;
        }
    }
    sqlite3_finalize(stmt);
    return rc;
}

// Sets the table's error message; answers SQLITE_ERROR (SQLITE_NOMEM without a message).
int S_error(FilterTable* t, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    char* message = sqlite3_vmprintf(format, args);
    va_end(args);
    if (!message) return SQLITE_NOMEM;
    sqlite3_free(t->base.zErrMsg);
    t->base.zErrMsg = message;
    return SQLITE_ERROR;
}

const char* S_table_name(bool geopackage) { return geopackage ? "st_gpvtspindex_interface" : "st_vtspindex_interface"; }

// "SELECT <what> FROM <database>.<catalog table> WHERE <where>" prepared, with the values bound.
int S_catalog_query(sqlite3* db, const char* what, const WChar* catalog, const Text& database, const char* where,
                    std::initializer_list<const Text*> values, sqlite3_stmt** stmt)
{
    SQLstring sql{};
    bool ok = !S_SQLstring_concat(&sql, "SELECT ") && !S_SQLstring_concat(&sql, what) &&
              !S_SQLstring_concat(&sql, " FROM ");
    if (ok && !database.empty())
        ok = !S_SQLstring_concat_identifierW(&sql, database.c_str()) && !S_SQLstring_concat(&sql, ".");
    ok = ok && !S_SQLstring_concat_identifierW(&sql, catalog) && !S_SQLstring_concat(&sql, " WHERE ") &&
         !S_SQLstring_concat(&sql, where);
    if (!ok) {
        sqlite3_free(sql.buffer);
        return SQLITE_NOMEM;
    }
    int rc = S_prepare16(db, sql, stmt);
    int position = 0;
    for (const Text* v : values)
        if (rc == SQLITE_OK) rc = sqlite3_bind_text16(*stmt, ++position, v->c_str(), -1, SQLITE_STATIC);
    return rc;
}

// A GeoPackage filter that names no geometry column: the one column the catalog lists for
// TABLE, or none (a view resolves its own); several are an error that asks for the name.
int S_only_column(FilterTable* t, const Text& database, const Text& table, Text* column)
{
    WChar catalog[64];
    db_make_geopackage_geocol_table_name(nullptr, catalog);
    sqlite3_stmt* stmt = nullptr;
    int rc = S_catalog_query(t->db, "column_name", catalog, database, "table_name = ? COLLATE nocase", {&table}, &stmt);
    int count = 0;
    while (rc == SQLITE_OK && (rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        rc = SQLITE_OK;
        if (count++) continue;
        const auto* name = static_cast<const WChar*>(sqlite3_column_text16(stmt, 0));
        if (name) *column = name;
    }
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE) return rc;
    if (count < 2) return SQLITE_OK;
    std::string narrow;
    for (char16_t u : table) narrow += u < 0x80 ? static_cast<char>(u) : '?';
    return S_error(t, "%s: table %s has %d geometry columns: f_geometry_column must name one", S_table_name(true),
                   narrow.c_str(), count);
}

// The SRID the catalog gives the filtered column, when it gives one.
int S_column_srid(FilterCursor* c, FilterTable* t, bool geopackage, const Text& database, const Text& table,
                  const Text& column)
{
    c->srid_known = false;
    WChar catalog[64];
    if (geopackage) db_make_geopackage_geocol_table_name(nullptr, catalog);
    else db_make_geocol_table_name(nullptr, catalog);
    sqlite3_stmt* stmt = nullptr;
    int rc = geopackage ? S_catalog_query(t->db, "srs_id", catalog, database,
                                          "table_name = ? COLLATE nocase AND column_name = ? COLLATE nocase",
                                          {&table, &column}, &stmt)
                        : S_catalog_query(t->db, "srid", catalog, database, "f_table_name = ? COLLATE nocase",
                                          {&table}, &stmt);
    if (rc == SQLITE_OK && (rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        c->srid_known = sqlite3_column_type(stmt, 0) == SQLITE_INTEGER;
        c->column_srid = sqlite3_column_int(stmt, 0);
    }
    sqlite3_finalize(stmt);
    return rc == SQLITE_ROW || rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// Whether a filter of SRID FILTER may search a column of SRID COLUMN: the same SRID, or in a
// GeoPackage the two undefined ones (0 and -1) together.
bool S_same_srid(bool geopackage, int column, int filter)
{
    const auto undefined = [](int srid) { return srid == 0 || srid == -1; };
    return column == filter || (geopackage && undefined(column) && undefined(filter));
}

// Whether TABLE has a UNIQUE index besides its row id (a UNIQUE column, a PRIMARY KEY that is
// not the row id). Only such a table can lose a row to REPLACE without its delete trigger
// running (recursive_triggers off) and so keep a box whose row is gone.
int S_has_unique_index(sqlite3* db, const Text& database, const Text& table, bool* unique)
{
    *unique = true;
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, "SELECT 1 FROM pragma_index_list(?1, ?2) WHERE \"unique\" LIMIT 1", -1, &stmt,
                                nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_bind_text16(stmt, 1, table.c_str(), -1, SQLITE_STATIC);
    if (rc == SQLITE_OK && !database.empty()) rc = sqlite3_bind_text16(stmt, 2, database.c_str(), -1, SQLITE_STATIC);
    if (rc == SQLITE_OK) rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW || rc == SQLITE_DONE) {
        *unique = rc == SQLITE_ROW;
        rc = SQLITE_OK;
    }
    sqlite3_finalize(stmt);
    return rc;
}

// The row-id query for the catalog facts; *parameters tells what Filter binds. CHECK_ROWS asks
// the R-tree query to pass over boxes whose row is gone, at the cost of a look-up in the table
// per candidate.
int S_build_query(bool geopackage, const Text& database, const Text& table, const Text& column,
                  const SpatialIndexInfo& index, bool check_rows, SQLstring* sql, int* parameters)
{
    auto add = [&](const char* s) { return S_SQLstring_concat(sql, s) == 0; };
    auto id = [&](const Text& s) { return S_SQLstring_concat_identifierW(sql, s.c_str()) == 0; };
    bool ok;
    if (index.index_type == SPINDEX_RTREEXY) {
        *parameters = 4;
        if (geopackage) {
            WChar rtree[DB_SPINDEX_NAME_UNITS];
            db_make_geopackage_spindex_table_name(nullptr, table.c_str(), column.c_str(), SPINDEX_RTREEXY, rtree);
            ok = add("SELECT r.id FROM ") && id(database) && add(".") && id(rtree) && add(" r");
        } else {
            ok = add("SELECT r.pkid FROM ") && S_SQLstring_concatW(sql, index.index_table) == 0 && add(" r");
        }
        ok = ok && add(" WHERE r.minx <= ? AND r.maxx >= ? AND r.miny <= ? AND r.maxy >= ?");
        // Only boxes of rows that exist: a row that REPLACE removes for another UNIQUE column
        // runs no delete trigger unless recursive_triggers is on, and its box stays behind.
        if (check_rows)
            ok = ok && add(" AND EXISTS (SELECT 1 FROM ") && id(database) && add(".") && id(table) &&
                 add(geopackage ? " WHERE _ROWID_ = r.id)" : " WHERE _ROWID_ = r.pkid)");
    } else if (index.index_type == SPINDEX_VIRTUALXY && !geopackage) {
        *parameters = 1;
        ok = add("SELECT _ROWID_ FROM ") && id(database) && add(".") && id(table) && add(" WHERE ") &&
             id(index.column) && add(" MATCH ?");
    } else {
        *parameters = 0;
        ok = add("SELECT _ROWID_ FROM ") && id(database) && add(".") && id(table);
    }
    return ok ? SQLITE_OK : SQLITE_NOMEM;
}

int S_bind(FilterCursor* c, const SgEnvelope& e)
{
    int rc = SQLITE_OK;
    if (c->parameters == 4) {
        const double values[4] = {e.maxx, e.minx, e.maxy, e.miny};
        for (int i = 0; i < 4 && rc == SQLITE_OK; ++i) rc = sqlite3_bind_double(c->stmt, i + 1, values[i]);
    } else if (c->parameters == 1) {
        // The envelope record that an OGR table's MATCH reads.
        db_envelope_to_blob(&e, c->envelope_blob);
        rc = sqlite3_bind_blob(c->stmt, 1, c->envelope_blob, sizeof c->envelope_blob, SQLITE_STATIC);
    }
    return rc;
}

int S_step(FilterCursor* c)
{
    const int rc = sqlite3_step(c->stmt);
    if (rc == SQLITE_ROW) {
        c->rowid = sqlite3_column_int64(c->stmt, 0);
        c->eod = 0;
        return SQLITE_OK;
    }
    c->eod = 1;
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// The names of the filtering: table, database and (GeoPackage) geometry column.
int S_names(const FilterTable* t, const Plan& p, int argc, sqlite3_value** argv, Text* table, Text* database,
            Text* column)
{
    auto arg = [&](int position) { return position >= 1 && position <= argc ? argv[position - 1] : nullptr; };
    int rc = SQLITE_OK;
    if (p.table) rc = arg(p.table) ? S_text_argument(arg(p.table), table) : SQLITE_MISMATCH;
    else *table = t->info->read_table;
    if (rc == SQLITE_OK && p.database) rc = arg(p.database) ? S_text_argument(arg(p.database), database) : SQLITE_MISMATCH;
    else if (rc == SQLITE_OK) *database = t->info->database_name;
    if (rc == SQLITE_OK && p.column) rc = arg(p.column) ? S_text_argument(arg(p.column), column) : SQLITE_MISMATCH;
    else if (rc == SQLITE_OK) column->clear();
    return rc;
}

// A filtering of a table (or GeoPackage column) that no catalog row registers, neither itself
// nor as the base of a view's geometry column: an error that names it.
int S_unregistered(FilterTable* t, bool geopackage, const Text& database, const Text& table, const Text& column)
{
    auto utf8 = [](const Text& name) {
        std::string out(name.size() * 3 + 1, '\0');
        int32_t length = 0;
        if (JXS_wstrtoUTF8(out.data(), static_cast<int32_t>(out.size()), name.c_str(), static_cast<int32_t>(name.size()),
                           &length) < 0)
            length = 0;
        out.resize(static_cast<size_t>(length));
        return out;
    };
    if (geopackage && !column.empty())
        return S_error(t, "%s: column %s of table %s.%s is not registered in gpkg_geometry_columns",
                       S_table_name(true), utf8(column).c_str(), utf8(database).c_str(), utf8(table).c_str());
    return S_error(t, "%s: table %s.%s has no geometry column registered in %s", S_table_name(geopackage),
                   utf8(database).c_str(), utf8(table).c_str(),
                   geopackage ? "gpkg_geometry_columns" : "st_geometry_columns");
}

// Finds the table's index and column SRID and prepares its row-id query into the cursor.
int S_prepare_query(FilterCursor* c, FilterTable* t, bool geopackage, const Text& database, Text table, Text column)
{
    if (geopackage && column.empty()) {
        if (int rc = S_only_column(t, database, table, &column)) return rc;
    }
    auto* index = static_cast<SpatialIndexInfo*>(sqlite3_malloc(sizeof(SpatialIndexInfo)));
    if (!index) return SQLITE_NOMEM;
    bool found = false;
    int rc = S_lookup(t, geopackage, database, table, column, index, &found);
    // A view's resolution reads the schema, which changes without a count of changes.
    c->keepable = found && S_stamp(t->db, database, &c->stamp);
    if (rc == SQLITE_OK && !found) rc = S_resolve_view(t, geopackage, database, &table, &column, index);
    if (rc == SQLITE_NOTFOUND) rc = S_unregistered(t, geopackage, database, table, column);
    if (rc == SQLITE_OK) rc = S_column_srid(c, t, geopackage, database, table, column);
    bool check_rows = true;
    if (rc == SQLITE_OK && index->index_type == SPINDEX_RTREEXY)
        rc = S_has_unique_index(t->db, database, table, &check_rows);
    SQLstring sql{};
    if (rc == SQLITE_OK)
        rc = S_build_query(geopackage, database, table, column, *index, check_rows, &sql, &c->parameters);
    sqlite3_free(index);
    if (rc == SQLITE_OK) rc = S_prepare16(t->db, sql, &c->stmt);
    sqlite3_free(sql.buffer);
    return rc;
}

// Looks the SRID up and, when the names changed, finds the table's index and prepares its
// row-id query. 0, SQLITE_MISMATCH for an SRID that the database does not know, or a code.
int S_resolve(FilterCursor* c, FilterTable* t, bool geopackage, int srid, SgCoordRef** cr, bool new_names)
{
    int status = 0;
    int rc = *cr ? SQLITE_OK : S_coordref_from_srid_in(t->db, t->info, c->database.c_str(), srid, cr, &status);
    if (rc == SQLITE_OK && status != 0) rc = SQLITE_MISMATCH;
    if (rc != SQLITE_OK || !new_names) return rc;
    sqlite3_finalize(c->stmt);
    c->stmt = nullptr;
    c->key.clear();
    rc = S_prepare_query(c, t, geopackage, c->database, c->table, c->column);
    if (rc == SQLITE_OK) c->key = c->next_key;
    return rc;
}

// xFilter of both modules. SQL runs only for an SRID not yet cached or for new names, and then
// leaves the connection's statement record as it was.
int S_filter(FilterCursor* c, int idx, int argc, sqlite3_value** argv, bool geopackage)
{
    auto* t = reinterpret_cast<FilterTable*>(c->base.pVtab);
    c->eod = 1;
    if (c->stmt) sqlite3_reset(c->stmt);
    Plan p;
    if (!S_plan(geopackage, idx, &p) || argc < 1) return SQLITE_OK;
    int rc = S_names(t, p, argc, argv, &c->table, &c->database, &c->column);
    int srid = 0;
    if (rc == SQLITE_OK) rc = S_filter_srid(argv[0], geopackage, &srid);
    if (rc != SQLITE_OK) return rc == SQLITE_MISMATCH ? SQLITE_OK : rc;
    c->next_key.assign(c->database).append(1, u'\x01').append(c->table).append(1, u'\x01').append(c->column);
    bool new_names = !c->stmt || c->next_key != c->key;
    if (new_names && S_take_kept(c, t)) new_names = false;
    SgCoordRef* cr = S_coordref_cached(t->info, c->database.c_str(), srid);
    if (!cr || new_names) {
        *c->snapshot = *t->info;
        rc = S_resolve(c, t, geopackage, srid, &cr, new_names);
        S_restore_execution_info(t->info, c->snapshot);
    }
    if (rc == SQLITE_OK && c->srid_known && !S_same_srid(geopackage, c->column_srid, srid))
        return S_error(t, "%s: mismatch in coordinate reference systems (%d != %d)", S_table_name(geopackage),
                       c->column_srid, srid);
    SgEnvelope envelope{};
    if (rc == SQLITE_OK) rc = S_filter_envelope(argv[0], geopackage, cr, &envelope);
    if (rc == SQLITE_MISMATCH) return SQLITE_OK;
    const bool empty = envelope.minx > envelope.maxx || envelope.miny > envelope.maxy;
    if (geopackage || !empty) db_expand_envelope_for_rtree(&envelope);
    if (rc == SQLITE_OK) rc = S_bind(c, envelope);
    if (rc == SQLITE_OK) rc = S_step(c);
    return rc;
}

// The firewall of the C boundary: no exception leaves a module method.
template <typename F>
int S_guarded(F body)
{
    try {
        return body();
    } catch (...) {
        return SQLITE_NOMEM;
    }
}

}  // namespace spatial_filter

using namespace spatial_filter;

extern "C" int S_VTSpIndex_Create(sqlite3* db, void* aux, int, const char* const*, sqlite3_vtab** out, char**)
{
    return S_create(db, aux, "CREATE TABLE st_vtspindex_interface (f_database clob,f_table_name clob,filter_shape geometryblob)",
                    out);
}

extern "C" int S_GPVTSpIndex_Create(sqlite3* db, void* aux, int, const char* const*, sqlite3_vtab** out, char**)
{
    return S_create(db, aux,
                    "CREATE TABLE st_gpvtspindex_interface (f_geometry_column clob,f_database clob,f_table_name "
                    "clob,filter_shape blob)",
                    out);
}

extern "C" int S_VTSpIndex_BestIndex(sqlite3_vtab*, sqlite3_index_info* info) { return S_best_index(info, false); }
extern "C" int S_GPVTSpIndex_BestIndex(sqlite3_vtab*, sqlite3_index_info* info) { return S_best_index(info, true); }

extern "C" int S_VTSpIndex_Disconnect(sqlite3_vtab* vtab)
{
    delete reinterpret_cast<FilterTable*>(vtab)->kept;
    sqlite3_free(vtab);
    return SQLITE_OK;
}
extern "C" int S_GPVTSpIndex_Disconnect(sqlite3_vtab* vtab) { return S_VTSpIndex_Disconnect(vtab); }

extern "C" int S_VTSpIndex_Open(sqlite3_vtab* vtab, sqlite3_vtab_cursor** out) { return S_open(vtab, out); }
extern "C" int S_GPVTSpIndex_Open(sqlite3_vtab* vtab, sqlite3_vtab_cursor** out) { return S_open(vtab, out); }
extern "C" int S_VTSpIndex_Close(sqlite3_vtab_cursor* cursor) { return S_close(cursor); }
extern "C" int S_GPVTSpIndex_Close(sqlite3_vtab_cursor* cursor) { return S_close(cursor); }

extern "C" int S_VTSpIndex_Filter(sqlite3_vtab_cursor* cursor, int idx, const char*, int argc, sqlite3_value** argv)
{
    return S_guarded([&] { return S_filter(reinterpret_cast<FilterCursor*>(cursor), idx, argc, argv, false); });
}

extern "C" int S_GPVTSpIndex_Filter(sqlite3_vtab_cursor* cursor, int idx, const char*, int argc, sqlite3_value** argv)
{
    return S_guarded([&] { return S_filter(reinterpret_cast<FilterCursor*>(cursor), idx, argc, argv, true); });
}

extern "C" int S_VTSpIndex_Next(sqlite3_vtab_cursor* cursor) { return S_step(reinterpret_cast<FilterCursor*>(cursor)); }
extern "C" int S_GPVTSpIndex_Next(sqlite3_vtab_cursor* cursor) { return S_VTSpIndex_Next(cursor); }

extern "C" int S_VTSpIndex_EOD(sqlite3_vtab_cursor* cursor) { return reinterpret_cast<FilterCursor*>(cursor)->eod; }
extern "C" int S_GPVTSpIndex_EOD(sqlite3_vtab_cursor* cursor) { return S_VTSpIndex_EOD(cursor); }

// The interface table's only information is its row ids.
extern "C" int S_VTSpIndex_Column(sqlite3_vtab_cursor*, sqlite3_context* context, int)
{
    sqlite3_result_null(context);
    return SQLITE_OK;
}
extern "C" int S_GPVTSpIndex_Column(sqlite3_vtab_cursor* cursor, sqlite3_context* context, int column)
{
    return S_VTSpIndex_Column(cursor, context, column);
}

extern "C" int S_VTSpIndex_Rowid(sqlite3_vtab_cursor* cursor, sqlite3_int64* rowid)
{
    *rowid = reinterpret_cast<FilterCursor*>(cursor)->rowid;
    return SQLITE_OK;
}
extern "C" int S_GPVTSpIndex_Rowid(sqlite3_vtab_cursor* cursor, sqlite3_int64* rowid)
{
    return S_VTSpIndex_Rowid(cursor, rowid);
}

// An interface table refuses every new name.
extern "C" int S_VTSpIndex_Rename(sqlite3_vtab*, const char*) { return SQLITE_AUTH; }
extern "C" int S_GPVTSpIndex_Rename(sqlite3_vtab*, const char*) { return SQLITE_AUTH; }
