// Module VSRS: the coordinate-system table st_spatial_reference_systems. Its rows are the
// geographic and projected systems of the coordinate-reference-system library (SRIDs below
// 300000, 0 standing for 4326), the user-defined systems of the companion table
// st_aux_spatial_reference_systems (from 300000) and, for a lookup by SRID only, the unknown
// coordinate reference 500000. Library values are computed only when their columns are read.
// Every companion statement names the companion table of the virtual table's own schema.
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include "crs/core/qo_coordsys.h"
#include "crs/core/qo_error.h"
#include "crs/core/qo_memory.h"
#include "crs/core/qo_metadata.h"
#include "crs/core/qo_object.h"
#include "crs/db/qo_factory.h"
#include "crs/db/qo_factory_coderanges.h"
#include "shape/model/sg_coordref.h"
#include "shape/model/sg_status.h"
#include "shape/model/sg_status_map.h"
#include "shape/model/support/jxs_wstring.h"
#include "sqlite/catalog_names.h"
#include "sqlite/coordref_from_srid.h"
#include "sqlite/sql_text.h"
#include "sqlite/srs_code_list.h"
#include "sqlite/vtab_modules.h"

namespace vsrs {

constexpr int kLibraryLimit = 299999;  // highest library code listed as an SRID
// Creation stores this srid explicitly, so the AUTOINCREMENT of the companion table hands out
// 300001 to the first inserted row. It is also the lowest srid that S_VSRS_Update lets through.
constexpr int kPlaceholderSrid = 300000;
constexpr int kUnknownSrid = 500000;
// This and the next two constants are bit masks tested against qo_object_status, so a system is
// accepted when the tested bits overlap its status.
constexpr int kStatusFromString = 2;
constexpr int kStatusFromCode = 4;
constexpr int kStatusAnyOfRow = 0x7F;  // bits 1 to 64
constexpr int kDefaultsOptions = JXS_OPTION_HIGH_PRECISION | JXS_OPTION_Z | JXS_OPTION_M;

// Column definition shared by the declaration and the companion table.
constexpr const char* kColumns =
    " (srid           INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, auth_name      TEXT(256), auth_srid      INT32, "
    "srtext         TEXT(2048), falsex         FLOAT64 NOT NULL, falsey         FLOAT64 NOT NULL, xyunits        "
    "FLOAT64 NOT NULL, falsez         FLOAT64 DEFAULT 0.0, zunits         FLOAT64 DEFAULT 1.0, falsem         "
    "FLOAT64 DEFAULT 0.0, munits         FLOAT64 DEFAULT 1.0, xycluster_tol  FLOAT64, zcluster_tol   FLOAT64, "
    "mcluster_tol   FLOAT64, object_flags   INT32 DEFAULT 1)";
// The column order is a contract: S_fetch_SRS_info reads these columns by index, and the same
// numbering is used by S_VSRS_Column and S_bind_row. The trailing spaces matter because the schema
// name is appended directly.
constexpr const char* kSelect =
    "SELECT srid,auth_name,auth_srid,srtext,falsex,falsey,xyunits,falsez,zunits,falsem,munits,xycluster_tol,"
    "zcluster_tol,mcluster_tol,object_flags FROM   ";

// S_VSRS_BestIndex stores one of these as idxNum, SQLite passes it to S_VSRS_Filter, and the
// cursor keeps it so that S_VSRS_Next knows how to advance.
enum Kind { kFullScan = 0, kBySrid = 1, kByAuthority = 2, kByText = 3 };

// The base must stay the first member, because SQLite holds a pointer to it and the methods cast
// that pointer back to Table.
struct Table {
    sqlite3_vtab base;
    sqlite3* db;
    GlobalFuncInfo* info;
    int companion_rows;  // counted at connect, not kept up to date
    int library_count;   // codes in the static ranges of both types
    WChar schema[GFI_NAME_UNITS];
};

// As in Table, the base comes first for the casts. The cursor owns the statement, the list, the
// library object, the coordref and both texts; S_clear_row releases what belongs to the row and
// S_reset releases the rest.
struct Cursor {
    sqlite3_vtab_cursor base;
    int filtered;
    int eod;
    sqlite3_stmt* stmt;  // companion statement of the query, null when closed
    int kind;
    SrsCodeEntry* list;  // full scan: the library codes still to list
    int list_count;
    int position;
    // Non-null marks a library row whose columns may still have to be computed; companion rows and
    // the unknown reference leave it null and are filled at once.
    void* object;  // library system of the current row, or null
    // Scratch object for computing default values, created on first need and reused for later rows
    // until S_reset.
    SgCoordRef* coordref;
    // Show which column groups of the current row are filled already: 4 to 14, then 3, then 1.
    // S_clear_row lowers all three.
    int have_values, have_text, have_authority;
    // The current row.
    int srid;
    char* auth_name;  // host allocator, null for NULL
    int auth_srid;
    int auth_srid_null;
    char* srtext;  // host allocator, null for NULL
    double values[7];  // falsex, falsey, xyunits, falsez, zunits, falsem, munits
    int object_flags;
    double tolerance[3];
    int tolerance_null[3];
};

Table* S_table(Cursor* c) { return reinterpret_cast<Table*>(c->base.pVtab); }

// Companion statements pass the authorizer, which rewrites the connection's record of the
// statement being run; the guard puts the record back when the method ends.
struct StatementRecordGuard {
    GlobalFuncInfo* live;
    GlobalFuncInfo* saved;
    explicit StatementRecordGuard(GlobalFuncInfo* info)
        : live(info), saved(info ? static_cast<GlobalFuncInfo*>(sqlite3_malloc(sizeof(GlobalFuncInfo))) : nullptr)
    {
        if (saved) *saved = *live;
    }
    ~StatementRecordGuard()
    {
        // Nothing was saved when the connection has no record, so there is nothing to put back.
        if (!saved) return;
        S_restore_execution_info(live, saved);
        sqlite3_free(saved);
    }
    // A copied guard would restore and free the same saved record twice.
    StatementRecordGuard(const StatementRecordGuard&) = delete;
    StatementRecordGuard& operator=(const StatementRecordGuard&) = delete;
};

// "<quoted schema>.<quoted table>".
int S_append_qualified(SQLstring* sql, const WChar* schema, const WChar* table)
{
    // Both names are quoted as identifiers, so a schema name with spaces or quotes still gives
    // valid SQL. The concat helpers return nonzero on failure, which is reported as lack of
    // memory.
    if (S_SQLstring_concat_identifierW(sql, schema) || S_SQLstring_concat(sql, ".") ||
        S_SQLstring_concat_identifierW(sql, table))
        return SQLITE_NOMEM;
    return SQLITE_OK;
}

// Builds "<head><schema>.<companion><tail>" into SQL.
int S_companion_sql(const Table* t, const char* head, const char* tail, SQLstring* sql)
{
    WChar companion[64];
    db_make_spataux_table_name(nullptr, companion);
    // No spaces are added here, so the head must end with one and the tail must begin with one, as
    // in "DELETE FROM " and " WHERE srid = ?".
    if (S_SQLstring_concat(sql, head) || S_append_qualified(sql, t->schema, companion) ||
        S_SQLstring_concat(sql, tail))
        return SQLITE_NOMEM;
    return SQLITE_OK;
}

// On success the caller owns the statement and must finalize it. On failure the statement is null,
// which sqlite3_finalize accepts, so callers can finalize on every path.
int S_prepare_companion(const Table* t, const char* head, const char* tail, sqlite3_stmt** stmt)
{
    *stmt = nullptr;
    SQLstring sql{};
    int rc = S_companion_sql(t, head, tail, &sql);
    // The text is built in UTF-16, hence the 16-bit prepare; -1 makes SQLite read up to the
    // terminator.
    if (rc == SQLITE_OK) rc = sqlite3_prepare16_v2(t->db, sql.buffer, -1, stmt, nullptr);
    // The buffer is released on failure too, since a failed concat may leave part of the text
    // allocated. The prepared statement does not depend on it.
    sqlite3_free(sql.buffer);
    return rc;
}

// One step is enough because the statements run through here create, fill or drop a table and bind
// no parameters.
int S_exec_companion(const Table* t, const char* head, const char* tail)
{
    sqlite3_stmt* stmt = nullptr;
    int rc = S_prepare_companion(t, head, tail, &stmt);
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW || rc == SQLITE_DONE) rc = SQLITE_OK;
    }
    sqlite3_finalize(stmt);
    return rc;
}

// A host-allocated copy of a text, or null; *nomem set when the copy fails.
char* S_copy(const char* text, bool* nomem)
{
    // A null source leaves the flag alone, so the caller can tell a NULL value from a failed copy.
    // The flag is only ever raised, which lets several copies share one.
    if (!text) return nullptr;
    char* copy = sqlite3_mprintf("%s", text);
    if (!copy) *nomem = true;
    return copy;
}

// Drops what belongs to the current row but keeps the statement, the list and its position, and
// the coordref, so a running scan can go on to its next row.
void S_clear_row(Cursor* c)
{
    sqlite3_free(c->auth_name);
    sqlite3_free(c->srtext);
    c->auth_name = c->srtext = nullptr;
    // Library rows have a code, so the null mark left by an earlier companion row must not carry
    // over to them.
    c->auth_srid_null = 0;
    c->have_values = c->have_text = c->have_authority = 0;
    if (c->object) qo_object_del(c->object);
    c->object = nullptr;
}

void S_close_statement(Cursor* c)
{
    // Finalizing a null statement does nothing, so this may be called when the statement is closed
    // already.
    sqlite3_finalize(c->stmt);
    c->stmt = nullptr;
}

// Takes the cursor back to an empty result by releasing everything a query acquired. The kind is
// left as it is; S_VSRS_Filter sets it again before the next query runs.
void S_reset(Cursor* c)
{
    S_close_statement(c);
    S_clear_row(c);
    sqlite3_free(c->list);
    c->list = nullptr;
    c->list_count = c->position = 0;
    SgCoordRefFree(c->coordref);
    c->coordref = nullptr;
    c->eod = 1;
    c->srid = 0;
}

// A library row of OBJECT under SRID with code CODE; the other columns come on demand.
void S_library_row(Cursor* c, void* object, int srid, int code)
{
    // Clearing comes first and deletes the previous object, so the object passed in must not be
    // the one the cursor already holds. From here on the cursor owns it.
    S_clear_row(c);
    c->object = object;
    // The two numbers differ for srid 0, where the row shows srid 0 and auth_srid 4326.
    c->srid = srid;
    c->auth_srid = code;
    c->eod = 0;
}

// Steps the companion statement into the row; the end closes it and marks end of data.
int S_fetch_SRS_info(Cursor* c)
{
    S_clear_row(c);
    // With the statement closed the cursor stays at its end, however often this is called.
    if (!c->stmt) {
        c->eod = 1;
        return SQLITE_OK;
    }
    sqlite3_stmt* s = c->stmt;
    int rc = sqlite3_step(s);
    if (rc != SQLITE_ROW) {
        // The statement is closed at its end because stepping a finished statement again would
        // restart it and repeat its rows. The result code was taken beforehand, so an error still
        // reaches the caller.
        S_close_statement(c);
        c->eod = 1;
        return rc == SQLITE_DONE ? SQLITE_OK : rc;
    }
    bool nomem = false;
    c->srid = sqlite3_column_int(s, 0);
    // The type is asked before the text is read, as a conversion would make the type unreliable.
    // An authority name stored as anything but text shows as NULL.
    if (sqlite3_column_type(s, 1) == SQLITE_TEXT)
        c->auth_name = S_copy(reinterpret_cast<const char*>(sqlite3_column_text(s, 1)), &nomem);
    // An auth_srid that is not stored as an integer answers NULL; the number read on the next line
    // is then not shown.
    c->auth_srid_null = sqlite3_column_type(s, 2) != SQLITE_INTEGER;
    c->auth_srid = sqlite3_column_int(s, 2);
    // A NULL definition answers NULL; the text is kept whole.
    if (sqlite3_column_type(s, 3) != SQLITE_NULL) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, 3));
        c->srtext = S_copy(text ? text : "", &nomem);
    }
    // Columns 4 to 10 of the select go to values[0] to values[6], and columns 11 to 13 to the
    // three tolerances.
    for (int i = 0; i < 7; ++i) c->values[i] = sqlite3_column_double(s, 4 + i);
    for (int i = 0; i < 3; ++i) {
        const int type = sqlite3_column_type(s, 11 + i);
        // Only numbers count as a tolerance; NULL, text and blobs are answered as NULL instead of
        // as 0.0.
        c->tolerance_null[i] = type != SQLITE_INTEGER && type != SQLITE_FLOAT;
        c->tolerance[i] = sqlite3_column_double(s, 11 + i);
    }
    c->object_flags = sqlite3_column_int(s, 14);
    // Everything was read from the statement, so S_vsrs_populate_fields has nothing left to do for
    // this row.
    c->have_values = c->have_text = c->have_authority = 1;
    c->eod = 0;
    return nomem ? SQLITE_NOMEM : SQLITE_OK;
}

int S_ensure_coordref(Cursor* c)
{
    // The precision is set once, at creation; later rows get the same object back, with the values
    // of the previous row still in it until they are overwritten.
    if (c->coordref) return SQLITE_OK;
    if (SgCoordRefCreate(&c->coordref)) return SQLITE_NOMEM;
    SgCoordRefSetPrecision(c->coordref, 64);
    return SQLITE_OK;
}

void S_values_from_coordref(Cursor* c)
{
    const SgCoordRef* cr = c->coordref;
    // The order must match columns 4 to 10, because S_VSRS_Column picks values[column - 4].
    const double v[7] = {cr->falsex, cr->falsey, cr->xyunits, cr->falsez, cr->zunits, cr->falsem, cr->munits};
    memcpy(c->values, v, sizeof v);
    c->object_flags = cr->precision_flags;
    const double t[3] = {cr->xycluster_tol, cr->zcluster_tol, cr->mcluster_tol};
    for (int i = 0; i < 3; ++i) {
        c->tolerance[i] = t[i];
        // Computed tolerances are shown as numbers; a NULL tolerance can come from a companion row
        // alone.
        c->tolerance_null[i] = 0;
    }
}

// The unknown coordinate reference as the single row of SRID 500000.
int S_unknown_row(Cursor* c)
{
    S_clear_row(c);
    if (S_ensure_coordref(c) != SQLITE_OK) return SQLITE_NOMEM;
    if (S_set_unknown_coordref(c->coordref)) return SQLITE_ERROR;
    bool nomem = false;
    c->srid = c->auth_srid = kUnknownSrid;
    c->auth_name = S_copy("TOLV", &nomem);
    c->srtext = S_copy(c->coordref->srtext ? c->coordref->srtext : "UNKNOWN", &nomem);
    // The values are copied right away because this row has no library object, and without one
    // S_vsrs_populate_fields computes nothing.
    S_values_from_coordref(c);
    c->have_values = c->have_text = c->have_authority = 1;
    c->eod = 0;
    return nomem ? SQLITE_NOMEM : SQLITE_OK;
}

// Fills the parts of a library row that a column needs, each once per row.
int S_vsrs_populate_fields(Cursor* c, int column)
{
    // Without a library object the row was filled when it was fetched.
    if (!c->object) return SQLITE_OK;
    bool nomem = false;
    if (column == 1 && !c->have_authority) {
        char name[QO_HEADER_NAME_SIZE] = "";
        // A system without an authority keeps the empty name, so the column answers an empty text
        // and not NULL.
        if (qo_authority* a = qo_object_authority(c->object)) qo_authority_name(a, name);
        c->auth_name = S_copy(name, &nomem);
        c->have_authority = 1;
    } else if (column == 3 && !c->have_text) {
        char text[QO_OBJECT_STRING_SIZE];
        text[0] = 0;
        // A system that cannot be written as text gives an empty definition, not an error.
        c->srtext = S_copy(qo_coordsys_to_string(static_cast<qo_coordsys*>(c->object), text) ? text : "", &nomem);
        c->have_text = 1;
    } else if (column >= 4 && !c->have_values) {
        // Columns 4 to 14 come from a single computation, so reading falsex also makes the units,
        // tolerances and flags ready for the same row.
        if (S_ensure_coordref(c) != SQLITE_OK) return SQLITE_NOMEM;
        if (int st = JXS_coordref_get_default_offsets_units_using_cs(static_cast<qo_coordsys*>(c->object),
                                                                     kDefaultsOptions, c->coordref))
            return st == SG_OUT_OF_MEMORY ? SQLITE_NOMEM : SQLITE_ERROR;
        S_values_from_coordref(c);
        c->have_values = 1;
    }
    return nomem ? SQLITE_NOMEM : SQLITE_OK;
}

// Whether the factory's report says that a database holds the code but refused its definition
// (not a code that no database holds, nor one marked not to be used).
bool S_refused_definition(const qo_errext& err)
{
    constexpr int kDoNotUse = 509;
    // The message must not be empty because S_vsrs_srid_query shows it as the reason for the
    // failure.
    return err.level == QO_ERR_LEVEL_ERROR && strcmp(err.name, "qo_factory_create_by_type") == 0 &&
           err.code != kDoNotUse && err.code != 1 && err.message[0];
}

int S_vsrs_srid_query(Cursor* c, int srid)
{
    Table* t = S_table(c);
    if (srid <= kLibraryLimit) {
        // Srid 0 is looked up as 4326, but the row keeps srid 0, so a query for srid = 0 gets a
        // row that shows the value it asked for.
        const int code = srid == 0 ? 4326 : srid;
        // Zeroed so that a negative srid, for which the factory is not called, leaves no category
        // or message for the tests below.
        qo_errext err{};
        // The counter is compared before and after the call: a change means that an allocation was
        // refused in between, even when the error report does not say so.
        const unsigned long refusals = qo_mem_refusals();
        void* object = srid < 0 ? nullptr : qo_factory_coordsys_errext(code, &err);
        // A system the library could not build for want of memory may well exist: no row then
        // would read as an SRID that does not.
        if (!object && srid >= 0 && (err.category == QO_ERR_CAT_MEMORY || qo_mem_refusals() != refusals))
            return SQLITE_NOMEM;
        // A system with none of the accepted status bits is dropped and gives no row. An accepted
        // one belongs to the cursor from here on.
        if (object && (qo_object_status(object) & kStatusAnyOfRow)) S_library_row(c, object, srid, code);
        else if (object) qo_object_del(object);
        // A definition that a database holds but that defines no system (a parameter out of
        // its range) is an error naming the reason, not an SRID that does not exist.
        if (!object && S_refused_definition(err)) {
            Table* t = S_table(c);
            // The message belongs to SQLite and must come from its allocator; an earlier one is
            // freed before it is replaced.
            sqlite3_free(t->base.zErrMsg);
            t->base.zErrMsg = sqlite3_mprintf("Spatial reference %d: %s", srid, err.message);
            return t->base.zErrMsg ? SQLITE_ERROR : SQLITE_NOMEM;
        }
        // When no row was set, end of data still stands from the open or the reset, so success
        // here means an empty result.
        return SQLITE_OK;
    }
    if (srid == kUnknownSrid) return S_unknown_row(c);
    // Reached for srids from 300000 on, except 500000. The placeholder row at 300000 is read like
    // any stored row.
    int rc = S_prepare_companion(t, kSelect, " WHERE  srid = ?", &c->stmt);
    if (rc == SQLITE_OK) rc = sqlite3_bind_int(c->stmt, 1, srid);
    if (rc == SQLITE_OK) rc = S_fetch_SRS_info(c);
    S_close_statement(c);  // never a second row
    return rc;
}

// Looks first for a library system with this code and authority, then for companion rows. With a
// library match the companion statement is prepared and bound but not stepped, so the first
// S_VSRS_Next fetches the first companion match and no row is lost.
int S_vsrs_auth_query(Cursor* c, const char* authority, int code)
{
    const unsigned long refusals = qo_mem_refusals();
    void* object = code > 0 ? qo_factory_coordsys(code) : nullptr;
    if (!object && qo_mem_refusals() != refusals) return SQLITE_NOMEM;
    bool library = false;
    if (object && (qo_object_status(object) & kStatusFromCode)) {
        char name[QO_HEADER_NAME_SIZE] = "";
        if (qo_authority* a = qo_object_authority(object)) qo_authority_name(a, name);
        // A code can exist in the library under another authority, so the name is compared too,
        // ignoring case as the companion query does.
        library = strcasecmp(name, authority) == 0;
        if (library) {
            S_library_row(c, object, code, code);
            bool nomem = false;
            // The name is at hand already, so it is stored now. This has to follow S_library_row,
            // which clears the row and would free it.
            c->auth_name = S_copy(name, &nomem);
            c->have_authority = 1;
            if (nomem) return SQLITE_NOMEM;
        }
    }
    // An object that did not become the current row still belongs to this function.
    if (object && !library) qo_object_del(object);
    int rc = S_prepare_companion(S_table(c), kSelect, " WHERE  auth_srid = ? AND auth_name = ? COLLATE nocase",
                                 &c->stmt);
    if (rc == SQLITE_OK) rc = sqlite3_bind_int(c->stmt, 1, code);
    // The text belongs to the argument of the filter call, while the statement is stepped in later
    // calls, so SQLite has to make its own copy.
    if (rc == SQLITE_OK) rc = sqlite3_bind_text(c->stmt, 2, authority, -1, SQLITE_TRANSIENT);
    if (rc == SQLITE_OK && !library) rc = S_fetch_SRS_info(c);
    return rc;
}

int S_vsrs_srtext_query(Cursor* c, const char* text)
{
    // Empty text matches nothing and is not handed to the library parser.
    if (!text || !*text) return SQLITE_OK;
    void* object = qo_coordsys_from_string(text);
    bool library = false;
    if (object && (qo_object_status(object) & kStatusFromString)) {
        int code = qo_factory_code(object);
        // The factory's code is preferred; the code of the system's own authority is used when the
        // factory has none. If neither gives at least 1 there is no srid to show, and only
        // companion rows can match.
        if (code == 0) code = qo_authority_authcode(qo_object_authority(object));
        if (code >= 1) {
            // The srtext column of this row is written from the parsed system, so it may be
            // spelled differently from the text searched for.
            S_library_row(c, object, code, code);
            library = true;
        }
    }
    if (object && !library) qo_object_del(object);
    int rc = S_prepare_companion(S_table(c), kSelect, " WHERE  srtext = ? COLLATE nocase", &c->stmt);
    if (rc == SQLITE_OK) rc = sqlite3_bind_text(c->stmt, 1, text, -1, SQLITE_TRANSIENT);
    // As in S_vsrs_auth_query, a library row comes first and the statement waits for S_VSRS_Next.
    if (rc == SQLITE_OK && !library) rc = S_fetch_SRS_info(c);
    return rc;
}

// The next library row of the full scan from the list position, else the companion rows.
int S_next_full_scan_row(Cursor* c)
{
    S_clear_row(c);
    while (c->position < c->list_count) {
        // The position moves on before the system is built, so an entry that is passed over is not
        // tried again.
        const SrsCodeEntry& e = c->list[c->position++];
        // A row memory kept from being built is not one to leave out of the scan.
        const unsigned long refusals = qo_mem_refusals();
        void* object = qo_factory_by_type(e.type, e.code);
        if (!object && qo_mem_refusals() != refusals) return SQLITE_NOMEM;
        if (object && (qo_object_status(object) & kStatusFromCode)) {
            S_library_row(c, object, e.code, e.code);
            return SQLITE_OK;
        }
        if (object) qo_object_del(object);
    }
    // Once the list is used up, this and later calls step the companion statement, so stored rows
    // follow the library rows.
    return S_fetch_SRS_info(c);
}

int S_vsrs_full_table_scan_query(Cursor* c)
{
    Table* t = S_table(c);
    // The count taken at connect covers the same static ranges that fill the list, at most one
    // entry per code, so the list cannot outgrow it. At least one entry is requested because a
    // request for zero bytes returns null, which would read as lack of memory.
    c->list = static_cast<SrsCodeEntry*>(
        sqlite3_malloc64(static_cast<sqlite3_uint64>(t->library_count > 0 ? t->library_count : 1) * sizeof(SrsCodeEntry)));
    if (!c->list) return SQLITE_NOMEM;
    c->list_count = 0;
    // The second call appends after the first, because both advance the same counter. The sort
    // then mixes the two types into one ascending run of codes.
    S_qo_add_entries(1, c->list, &c->list_count);
    S_qo_add_entries(2, c->list, &c->list_count);
    if (c->list_count > 1) qsort(c->list, static_cast<size_t>(c->list_count), sizeof(SrsCodeEntry), S_qo_compare);
    c->position = 0;
    c->eod = 0;
    // Prepared before the first row is shown, so a companion table that cannot be read fails the
    // query at its start and not after the library rows.
    int rc = S_prepare_companion(t, kSelect, "", &c->stmt);
    if (rc != SQLITE_OK) {
        sqlite3_free(c->list);
        c->list = nullptr;
        c->list_count = 0;
        c->eod = 1;
        return rc;
    }
    return S_next_full_scan_row(c);
}

// Create (CREATING) or connect: the table record, the declaration and, when creating, the
// companion table with its placeholder row.
int S_VSRS_Create_Connect(sqlite3* db, void* aux, int argc, const char* const* argv, sqlite3_vtab** out, char** err,
                          bool creating)
{
    *out = nullptr;
    StatementRecordGuard guard(static_cast<GlobalFuncInfo*>(aux));
    auto* t = static_cast<Table*>(sqlite3_malloc(sizeof(Table)));
    if (!t) return SQLITE_ERROR;
    // The zeros matter: SQLite's base fields start clean, and library_count is later added to, not
    // set.
    memset(t, 0, sizeof *t);
    t->db = db;
    t->info = static_cast<GlobalFuncInfo*>(aux);
    // SQLite passes the schema name as the second argument; the companion statements are built
    // from it.
    JXS_wstrfromUTF8(t->schema, GFI_NAME_UNITS, argc > 1 && argv[1] ? argv[1] : "main", -1, nullptr);
    char* declaration = sqlite3_mprintf("CREATE TABLE x%s", kColumns);
    int rc = declaration ? sqlite3_declare_vtab(db, declaration) : SQLITE_NOMEM;
    sqlite3_free(declaration);
    if (rc == SQLITE_OK && creating) {
        // The finished text has 154 characters plus its terminator. A longer column list or value
        // needs a larger buffer, or the statement would be cut short.
        char placeholder[160];
        snprintf(placeholder, sizeof placeholder,
                 " (srid,auth_name,auth_srid,srtext, falsex,falsey,xyunits,object_flags)VALUES (%d,'TOLV',%d,"
                 "'UNKNOWN',-450359962737.05, -450359962737.05,10000.0,1)",
                 kPlaceholderSrid, kPlaceholderSrid);
        rc = S_exec_companion(t, "CREATE TABLE IF NOT EXISTS ", kColumns);
        // The table must exist first. The columns not named here take their defaults, such as
        // falsez 0.0 and zunits 1.0.
        if (rc == SQLITE_OK) rc = S_exec_companion(t, "INSERT INTO ", placeholder);
        t->companion_rows = 1;
    } else if (rc == SQLITE_OK) {
        sqlite3_stmt* count = nullptr;
        // The count serves the cost estimates alone, but a companion table that cannot be read
        // makes the connect fail.
        rc = S_prepare_companion(t, "SELECT count(*) FROM ", "", &count);
        if (rc == SQLITE_OK) {
            rc = sqlite3_step(count);
            t->companion_rows = rc == SQLITE_ROW ? sqlite3_column_int(count, 0) : 0;
            if (rc == SQLITE_ROW || rc == SQLITE_DONE) rc = SQLITE_OK;
        }
        sqlite3_finalize(count);
    }
    if (rc != SQLITE_OK) {
        // SQLite frees this message, so it has to come from its allocator. It is taken before any
        // other call on the connection can replace it.
        if (err) *err = sqlite3_mprintf("%s", sqlite3_errmsg(db));
        sqlite3_free(t);
        return rc;
    }
    // Both calls add to the same zeroed field, giving the total of the two types.
    S_qo_count_entries(1, &t->library_count);
    S_qo_count_entries(2, &t->library_count);
    *out = &t->base;
    return SQLITE_OK;
}

// Binds the new row's columns 1 to 14 (argv[3] .. argv[16]) as parameters 1 to 14, with the
// defaults of the companion table for NULL z and m values and flags.
int S_bind_row(sqlite3_stmt* stmt, sqlite3_value** argv)
{
    int rc = SQLITE_OK;
    for (int column = 1; column <= 14 && rc == SQLITE_OK; ++column) {
        // An update call passes the old rowid, the new rowid and then the columns from srid on, so
        // column 1 is argv[3] and column 14 is argv[16].
        sqlite3_value* v = argv[2 + column];
        if (sqlite3_value_type(v) == SQLITE_NULL) {
            // Defaults are bound by hand because a DEFAULT clause applies to a column left out of
            // an insert, not to one given as NULL. Columns 7 and 9 are the z and m offsets, 8 and
            // 10 their units.
            if (column == 7 || column == 9) { rc = sqlite3_bind_double(stmt, column, 0.0); continue; }
            if (column == 8 || column == 10) { rc = sqlite3_bind_double(stmt, column, 1.0); continue; }
            if (column == 14) { rc = sqlite3_bind_int(stmt, column, 1); continue; }
        }
        // Other NULLs pass through, so a NULL falsex, falsey or xyunits runs into the NOT NULL
        // rule of the companion table and the change fails.
        rc = sqlite3_bind_value(stmt, column, v);
    }
    return rc;
}

// Steps a companion change; a failure keeps the companion statement's message for the host.
int S_step_done(Table* t, sqlite3_stmt* stmt, int rc)
{
    // The result of preparing and binding comes in as rc, and the step is skipped if either
    // failed. The statement is taken over and finalized here on every path.
    if (rc == SQLITE_OK) rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW || rc == SQLITE_DONE) rc = SQLITE_OK;
    if (rc != SQLITE_OK && rc != SQLITE_NOMEM) {
        sqlite3_free(t->base.zErrMsg);
        // The message is copied before the finalize, while it still describes the failed step.
        t->base.zErrMsg = sqlite3_mprintf("%s", sqlite3_errmsg(t->db));
    }
    sqlite3_finalize(stmt);
    return rc;
}

}  // namespace vsrs

using namespace vsrs;

// Adds to the counter instead of setting it. Both ends of a range count: 2000 to 2005 adds 6.
// Codes without a description are included, so the total is an upper bound for S_qo_add_entries.
extern "C" void S_qo_count_entries(int type, int* counter)
{
    const qo_coderanges_type_tbl* table = qo_factory_coderanges_tbl(type);
    if (!table) return;
    for (int i = 0; i < table->count; ++i) *counter += table->entries[i].max_code - table->entries[i].min_code + 1;
}

// Appends from the counter on and does not check the room, so the array must hold the total given
// by S_qo_count_entries for the types added.
extern "C" void S_qo_add_entries(int type, SrsCodeEntry* entries, int* counter)
{
    const qo_coderanges_type_tbl* table = qo_factory_coderanges_tbl(type);
    if (!table) return;
    for (int i = 0; i < table->count; ++i) {
        for (int code = table->entries[i].min_code; code <= table->entries[i].max_code; ++code) {
            // The description is written straight into the next free slot. A skipped code does not
            // advance the counter, so the following code overwrites that slot.
            SrsCodeEntry& e = entries[*counter];
            if (qo_factory_description(type, code, e.description) != 0 || !e.description[0]) continue;
            e.type = type;
            e.code = code;
            ++*counter;
        }
    }
}

extern "C" int S_qo_compare(const void* a, const void* b)
{
    const int x = static_cast<const SrsCodeEntry*>(a)->code, y = static_cast<const SrsCodeEntry*>(b)->code;
    // Compares instead of subtracting, so no pair of codes can overflow.
    return x < y ? -1 : x > y;
}

extern "C" int S_VSRS_Create(sqlite3* db, void* aux, int argc, const char* const* argv, sqlite3_vtab** out,
                             char** err)
{
    return S_VSRS_Create_Connect(db, aux, argc, argv, out, err, true);
}

extern "C" int S_VSRS_Connect(sqlite3* db, void* aux, int argc, const char* const* argv, sqlite3_vtab** out,
                              char** err)
{
    return S_VSRS_Create_Connect(db, aux, argc, argv, out, err, false);
}

// Picks the narrowest lookup the constraints allow: srid, then authority name together with its
// code, then definition text, else the full scan. An authority name or code alone does not select
// a lookup.
extern "C" int S_VSRS_BestIndex(sqlite3_vtab* vtab, sqlite3_index_info* info)
{
    auto* t = reinterpret_cast<Table*>(vtab);
    int use[4] = {-1, -1, -1, -1};  // srid, auth_name, auth_srid, srtext
    for (int i = 0; i < info->nConstraint; ++i) {
        const auto& k = info->aConstraint[i];
        // The array is indexed by column and holds the constraint's index. A comparison on the
        // rowid has column -1 and is left to SQLite, as is the earlier of two equalities on the
        // same column.
        if (k.usable && k.op == SQLITE_INDEX_CONSTRAINT_EQ && k.iColumn >= 0 && k.iColumn <= 3) use[k.iColumn] = i;
    }
    auto pass = [&](int constraint, int position) {
        // Positions count from 1, so position 1 arrives as argv[0] in S_VSRS_Filter.
        info->aConstraintUsage[constraint].argvIndex = position;
        // SQLite must not check the equality again: a search for 'epsg' may find a row named
        // 'EPSG', which a case-sensitive comparison would throw away.
        info->aConstraintUsage[constraint].omit = 1;
    };
    if (use[0] >= 0) {
        info->idxNum = kBySrid;
        info->estimatedCost = 1.0;
        info->estimatedRows = 1;
        pass(use[0], 1);
    } else if (use[1] >= 0 && use[2] >= 0) {
        info->idxNum = kByAuthority;
        // With 8 companion rows this costs 20 and the text lookup below costs 95, so the planner
        // prefers authority and code when both are possible.
        info->estimatedCost = t->companion_rows + 12.0;
        // The order is fixed here, name first and code second, whatever their order in the query;
        // S_VSRS_Filter depends on it.
        pass(use[1], 1);
        pass(use[2], 2);
    } else if (use[3] >= 0) {
        info->idxNum = kByText;
        info->estimatedCost = t->companion_rows * 10.0 + 15.0;
        pass(use[3], 1);
    } else {
        info->idxNum = kFullScan;
        info->estimatedCost = static_cast<double>(t->library_count) + t->companion_rows;
    }
    return SQLITE_OK;
}

// Ends this connection's use of the table and leaves the companion table in place, unlike
// S_VSRS_Destroy.
extern "C" int S_VSRS_Disconnect(sqlite3_vtab* vtab)
{
    sqlite3_free(vtab);
    return SQLITE_OK;
}

extern "C" int S_VSRS_Destroy(sqlite3_vtab* vtab)
{
    auto* t = reinterpret_cast<Table*>(vtab);
    // The guard keeps its own pointer to the record, so it can still restore it after the table is
    // freed below.
    StatementRecordGuard guard(t->info);
    const int rc = S_exec_companion(t, "DROP TABLE IF EXISTS ", "");
    sqlite3_free(t);
    return rc;
}

extern "C" int S_VSRS_Open(sqlite3_vtab*, sqlite3_vtab_cursor** out)
{
    auto* c = static_cast<Cursor*>(sqlite3_malloc(sizeof(Cursor)));
    *out = c ? &c->base : nullptr;
    if (!c) return SQLITE_NOMEM;
    // Zeroed pointers and counts let S_reset run on a cursor that was not filtered.
    memset(c, 0, sizeof *c);
    // A cursor reads as empty until a query gives it a row.
    c->eod = 1;
    return SQLITE_OK;
}

extern "C" int S_VSRS_Close(sqlite3_vtab_cursor* cursor)
{
    auto* c = reinterpret_cast<Cursor*>(cursor);
    S_reset(c);
    sqlite3_free(c);
    return SQLITE_OK;
}

extern "C" int S_VSRS_Filter(sqlite3_vtab_cursor* cursor, int kind, const char*, int argc, sqlite3_value** argv)
{
    auto* c = reinterpret_cast<Cursor*>(cursor);
    // A missing argument counts as NULL, which none of the lookups accepts.
    auto type = [&](int i) { return i < argc ? sqlite3_value_type(argv[i]) : SQLITE_NULL; };
    // A new filtering never shows a row of the one before, also when its arguments match nothing.
    if (c->filtered) S_reset(c);
    c->filtered = 0;
    const char* text = nullptr;
    // An argument of the wrong type, NULL included, can match no row. Returning success with end
    // of data set gives an empty result, not an error.
    if (kind == kBySrid && type(0) != SQLITE_INTEGER) return SQLITE_OK;
    if (kind == kByAuthority && (type(0) != SQLITE_TEXT || type(1) != SQLITE_INTEGER)) return SQLITE_OK;
    if (kind == kByText && type(0) != SQLITE_TEXT) return SQLITE_OK;
    if ((kind == kByAuthority || kind == kByText) &&
        !(text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]))))
        return SQLITE_NOMEM;
    c->kind = kind;
    // Placed after the argument checks because companion statements run only from here on.
    StatementRecordGuard guard(S_table(c)->info);
    int rc;
    switch (kind) {
    case kBySrid: rc = S_vsrs_srid_query(c, sqlite3_value_int(argv[0])); break;
    case kByAuthority: rc = S_vsrs_auth_query(c, text, sqlite3_value_int(argv[1])); break;
    case kByText: rc = S_vsrs_srtext_query(c, text); break;
    default: rc = S_vsrs_full_table_scan_query(c); break;
    }
    if (rc == SQLITE_OK) c->filtered = 1;
    return rc;
}

// An srid lookup has a single row, so moving on ends it. The authority and text lookups go on with
// their companion statement, which has not been stepped yet if a library row came first.
extern "C" int S_VSRS_Next(sqlite3_vtab_cursor* cursor)
{
    auto* c = reinterpret_cast<Cursor*>(cursor);
    switch (c->kind) {
    case kBySrid:
        S_clear_row(c);
        c->eod = 1;
        return SQLITE_OK;
    case kFullScan: return S_next_full_scan_row(c);
    default: return S_fetch_SRS_info(c);
    }
}

extern "C" int S_VSRS_EOD(sqlite3_vtab_cursor* cursor) { return reinterpret_cast<Cursor*>(cursor)->eod; }

extern "C" int S_VSRS_Column(sqlite3_vtab_cursor* cursor, sqlite3_context* context, int column)
{
    auto* c = reinterpret_cast<Cursor*>(cursor);
    // Computes what this column needs if it is missing. Queries that read just srid or auth_srid
    // cause no computation.
    if (int rc = S_vsrs_populate_fields(c, column)) {
        // Lack of memory is reported by code alone, since building a message would need memory
        // too.
        if (rc == SQLITE_NOMEM) return rc;
        char* message = sqlite3_mprintf("st_spatial_reference_systems: no coordinate reference values for SRID %d",
                                        c->srid);
        if (message) sqlite3_result_error(context, message, -1);
        sqlite3_free(message);
        return rc;
    }
    switch (column) {
    case 0: sqlite3_result_int(context, c->srid); break;
    case 1:
        // SQLite gets the cursor's own buffer without a copy; S_clear_row frees that buffer when
        // the cursor moves on.
        if (c->auth_name) sqlite3_result_text(context, c->auth_name, -1, SQLITE_STATIC);
        else sqlite3_result_null(context);
        break;
    case 2:
        if (c->auth_srid_null) sqlite3_result_null(context);
        else sqlite3_result_int(context, c->auth_srid);
        break;
    case 3:
        if (c->srtext) sqlite3_result_text(context, c->srtext, -1, SQLITE_STATIC);
        else sqlite3_result_null(context);
        break;
    case 11: case 12: case 13:
        if (c->tolerance_null[column - 11]) sqlite3_result_null(context);
        else sqlite3_result_double(context, c->tolerance[column - 11]);
        break;
    case 14: sqlite3_result_int(context, c->object_flags); break;
    default:
        // Column 4 is values[0] and column 10 is values[6]. Any other column number sets no result
        // and therefore reads as NULL.
        if (column >= 4 && column <= 10) sqlite3_result_double(context, c->values[column - 4]);
        break;
    }
    return SQLITE_OK;
}

// The srid serves as the rowid, which is why S_VSRS_Update can take argv[0] as the srid of the row
// to change.
extern "C" int S_VSRS_Rowid(sqlite3_vtab_cursor* cursor, sqlite3_int64* rowid)
{
    *rowid = reinterpret_cast<Cursor*>(cursor)->srid;
    return SQLITE_OK;
}

// Library rows and the unknown reference cannot change. A delete removes a companion row; an
// insert adds one under the next SRID of the companion table; an update rewrites a companion
// row in place (its SRID cannot change).
extern "C" int S_VSRS_Update(sqlite3_vtab* vtab, int argc, sqlite3_value** argv, sqlite3_int64* rowid)
{
    auto* t = reinterpret_cast<Table*>(vtab);
    // A NULL old rowid means an insert, a single argument a delete, and anything else an update.
    const bool has_old = sqlite3_value_type(argv[0]) != SQLITE_NULL;
    const sqlite3_int64 old = sqlite3_value_int64(argv[0]);
    // Library rows and the unknown reference are not stored: they cannot change.
    if (has_old && sqlite3_value_type(argv[0]) == SQLITE_INTEGER && (old < kPlaceholderSrid || old == kUnknownSrid))
        return SQLITE_AUTH;
    StatementRecordGuard guard(t->info);
    sqlite3_stmt* stmt = nullptr;
    if (argc == 1) {
        int rc = S_prepare_companion(t, "DELETE FROM ", " WHERE srid = ?", &stmt);
        if (rc == SQLITE_OK) rc = sqlite3_bind_int64(stmt, 1, old);
        return S_step_done(t, stmt, rc);
    }
    if (has_old) {
        // Both the new rowid and the srid column must equal the old srid. An srid set to NULL
        // counts as unchanged.
        const bool moved = sqlite3_value_int64(argv[1]) != old ||
                           (sqlite3_value_type(argv[2]) != SQLITE_NULL && sqlite3_value_int64(argv[2]) != old);
        if (moved) {
            sqlite3_free(vtab->zErrMsg);
            vtab->zErrMsg = sqlite3_mprintf("The srid of a spatial reference system cannot be changed");
            return SQLITE_CONSTRAINT;
        }
        int rc = S_prepare_companion(t, "UPDATE ",
                                     " SET auth_name = ?,auth_srid = ?,srtext = ?,falsex = ?,falsey = ?,xyunits = ?,"
                                     "falsez = ?,zunits = ?,falsem = ?,munits = ?,xycluster_tol = ?,zcluster_tol = ?,"
                                     "mcluster_tol = ?,object_flags = ? WHERE srid = ?",
                                     &stmt);
        if (rc == SQLITE_OK) rc = S_bind_row(stmt, argv);
        // S_bind_row fills parameters 1 to 14, so the srid of the WHERE clause is the fifteenth.
        if (rc == SQLITE_OK) rc = sqlite3_bind_int64(stmt, 15, old);
        *rowid = old;
        return S_step_done(t, stmt, rc);
    }
    // The srid is left out of the column list, so AUTOINCREMENT chooses it, and a value given for
    // srid in the insert is not used.
    int rc = S_prepare_companion(t, "INSERT INTO ",
                                 " (auth_name,auth_srid,srtext,falsex,falsey,xyunits,falsez,zunits,falsem,munits,"
                                 "xycluster_tol,zcluster_tol,mcluster_tol,object_flags) VALUES "
                                 "(?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
                                 &stmt);
    if (rc == SQLITE_OK) rc = S_bind_row(stmt, argv);
    rc = S_step_done(t, stmt, rc);
    // Reports the new srid to SQLite. It is read only after success, as a failed insert would
    // leave the rowid of some earlier one.
    if (rc == SQLITE_OK) *rowid = sqlite3_last_insert_rowid(t->db);
    return rc;
}

// Refuses every rename, so ALTER TABLE RENAME on the virtual table fails.
extern "C" int S_VSRS_Rename(sqlite3_vtab*, const char*) { return SQLITE_AUTH; }
