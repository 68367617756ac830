// SRID to coordinate reference through the catalog's spatial reference table, with the
// per-connection cache keyed by SRID and database name. The database name goes into the SQL
// as a quoted identifier and the SRID as a bound value.
#include "sqlite/coordref_from_srid.h"

#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <string>
#include "shape/model/sg_coordref.h"
#include "shape/model/sg_memory.h"
#include "shape/model/sg_status_map.h"
#include "shape/model/sg_units.h"
#include "shape/model/support/jxs_wstring.h"
#include "sqlite/catalog_watch.h"
#include "sqlite/db_queries.h"
#include "sqlite/sql_identifiers.h"
#include "sqlite/sql_text.h"

namespace {

constexpr int kDescriptionBytes = 3072;

// The SRID and catalog form of the thread's last lookup that found no row.
thread_local struct {
    bool noted = false;
    int srid = 0;
    int geopackage = 0;
} t_missing;

// "<quoted database>.<table>" or "<table>" for an empty database name, with the columns. The
// temp schema, too, gets the bare name: a temp table's geometries take their systems from a
// catalog in temp if there is one, else from main's (SQLite looks in temp first).
int S_build_query(const WChar* database, const char* select, const char* table, const char* where,
                  SQLstring* sql)
{
    if (S_SQLstring_concat(sql, select) || S_SQLstring_concat(sql, " FROM ")) return SQLITE_NOMEM;
    if (database && database[0] && S_ascii_casecmpW(database, u"temp") != 0) {
        if (S_SQLstring_concat_identifierW(sql, database) || S_SQLstring_concat(sql, ".")) return SQLITE_NOMEM;
    }
    if (S_SQLstring_concat(sql, table) || S_SQLstring_concat(sql, where)) return SQLITE_NOMEM;
    return SQLITE_OK;
}

// Prepares the lookup and steps it: SQLITE_ROW with a row, SQLITE_DONE without, or an error.
int S_query_row(sqlite3* db, GlobalFuncInfo* info, const SQLstring& sql, int srid, sqlite3_stmt** stmt)
{
    // (The lookup's own statement is not one of the statements that tell a new statement.)
    const int32_t nested = info->lookup_preparing;
    info->lookup_preparing = 1;
    int rc = sqlite3_prepare16_v2(db, sql.buffer, -1, stmt, nullptr);
    info->lookup_preparing = nested;
    if (rc == SQLITE_OK) rc = sqlite3_bind_int(*stmt, 1, srid);
    if (rc == SQLITE_OK) rc = sqlite3_step(*stmt);
    return rc;
}

int S_fill_geopackage(sqlite3_stmt* stmt, int srid, SgCoordRef* cr, int* status)
{
    const int code = sqlite3_column_int(stmt, 1);
    const char* definition = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    int st = SgCoordRefSetByDescription(cr, definition ? definition : "");
    if (st == -2025 || !definition) {
        const char* organization = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 2));
        if (!organization && sqlite3_column_type(stmt, 2) != SQLITE_NULL) return SQLITE_NOMEM;
        // Neither a definition nor an organization: the entry describes no system.
        if (!organization) {
            *status = -2025;
            return SQLITE_OK;
        }
        if (!strcasecmp(organization, "EPSG") || !strcasecmp(organization, "TOLV")) {
            st = SgCoordRefSetById(cr, code);
        } else if (!strcasecmp(organization, "NONE") && (code == -1 || code == 0)) {
            *status = S_set_unknown_coordref(cr);
            if (!*status) cr->srid = srid;
            return SQLITE_OK;
        } else {
            *status = -2025;
            return SQLITE_OK;
        }
    }
    if (st) {
        *status = st;
        return SQLITE_OK;
    }
    if ((st = SgCoordRefSetSrId(cr, srid))) {
        *status = st;
        return SQLITE_OK;
    }
    st = JXS_coordref_get_default_offsets_units_using_cs(cr->coordsys, 0x90080, cr);
    if (st) *status = st == -142 ? -2024 : st;
    return SQLITE_OK;
}

int S_fill_native(sqlite3_stmt* stmt, int srid, SgCoordRef* cr, int* status)
{
    auto d = [&](int i) { return sqlite3_column_double(stmt, i); };
    const char* srtext = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 8));
    int st = SgCoordRefSetXY(cr, d(0), d(1), d(2));
    if (!st) st = SgCoordRefSetZ(cr, d(3), d(4));
    if (!st) st = SgCoordRefSetM(cr, d(5), d(6));
    if (!st) cr->precision_flags = sqlite3_column_int(stmt, 7);
    if (!st) st = SgCoordRefSetByDescription(cr, srtext ? srtext : "");
    // The description resets the SRID, so the SRID is set after it.
    if (!st) st = SgCoordRefSetSrId(cr, srid);
    *status = st;
    return SQLITE_OK;
}

// SQLite's version of the content of DATABASE ("" and "temp": main's, whose catalog such a
// lookup reads unless temp has one of its own, which only this connection can change).
uint32_t S_file_version(sqlite3* db, const char* file)
{
    unsigned version = 0;
    // Main by a null name, which SQLite takes for main without looking the name up: this runs
    // for every row a cached SRID answers.
    const char* name = file && file[0] == 'm' && !strcmp(file, "main") ? nullptr : file;
    if (!db || sqlite3_file_control(db, name, SQLITE_FCNTL_DATA_VERSION, &version) != SQLITE_OK) return 0;
    return version;
}

// The database name in UTF-8 for SQLite's file controls (C heap), or null.
char* S_file_name(const WChar* database)
{
    if (!database || !database[0] || !S_ascii_casecmpW(database, u"temp")) return strdup("main");
    std::string name;
    for (const WChar* p = database; *p; ++p) {
        const char32_t c = *p;
        if (c < 0x80) name += static_cast<char>(c);
        else if (c < 0x800) name += {static_cast<char>(0xc0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3f))};
        else name += {static_cast<char>(0xe0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3f)),
                      static_cast<char>(0x80 | (c & 0x3f))};
    }
    return strdup(name.c_str());
}

// The lookup's row as one text into row: what the coordinate reference was made from. False when
// a value's text could not be made for want of memory: SQLite then holds NULL in the value's
// place, which the coordinate reference would take for 0 (a grid of no units, kept in the cache).
bool S_row_text(sqlite3_stmt* stmt, std::string& row)
{
    row.clear();
    for (int i = 0, n = sqlite3_column_count(stmt); i < n; ++i) {
        const bool null = sqlite3_column_type(stmt, i) == SQLITE_NULL;
        const unsigned char* v = null ? nullptr : sqlite3_column_text(stmt, i);
        if (!null && !v) return false;
        row += null ? "\x01" : reinterpret_cast<const char*>(v);
        row += '\x02';
    }
    return true;
}

// A digest of the statements of the connection running now, each with the count of its runs, and
// of the statements prepared: it changes when a statement starts, or runs again, or ends, and when
// one is prepared (a statement made where another was freed may have its address).
uint64_t S_running(const GlobalFuncInfo* info)
{
    sqlite3* db = info->connection;
    uint64_t digest = (1469598103934665603ull ^ info->prepares) * 1099511628211ull;
    if (!db) return digest;
    for (sqlite3_stmt* s = sqlite3_next_stmt(db, nullptr); s; s = sqlite3_next_stmt(db, s)) {
        if (!sqlite3_stmt_busy(s)) continue;
        digest = (digest ^ reinterpret_cast<uintptr_t>(s)) * 1099511628211ull;
        digest = (digest ^ static_cast<uint32_t>(sqlite3_stmt_status(s, SQLITE_STMTSTATUS_RUN, 0))) * 1099511628211ull;
    }
    return digest;
}

// What an entry was found current under now: the epoch, whether its table is watched, the
// change counter and its file's version.
void S_stamp(const GlobalFuncInfo* info, SridCacheEntry& e)
{
    e.file_version = S_file_version(info->connection, e.file);
    e.epoch = info->catalog_epoch;
    e.statement = info->statement_serial;
    // (The watch is triggers: an application that turned triggers off has none.)
    int triggers = 1;
    if (info->connection) sqlite3_db_config(info->connection, SQLITE_DBCONFIG_ENABLE_TRIGGER, -1, &triggers);
    e.watched = triggers && S_catalog_watched(info, e.file, e.geopackage);
    e.total_changes = info->connection ? sqlite3_total_changes(info->connection) : 0;
    e.in_transaction = info->connection && !sqlite3_get_autocommit(info->connection);
    e.running = S_running(info);
}

int S_cache_append(GlobalFuncInfo* info, const WChar* database, int geopackage, SgCoordRef* cr, const std::string& row)
{
    WChar* name = JXS_wstrdup(database ? database : u"");
    char* text = strdup(row.c_str());
    char* file = S_file_name(database);
    const int64_t bytes = static_cast<int64_t>(info->srid_cache_count + 1) * sizeof(SridCacheEntry);
    void* grown = name && text && file ? sqlite3_realloc64(info->srid_cache, static_cast<sqlite3_uint64>(bytes)) : nullptr;
    if (!grown) {
        free(name);
        free(text);
        free(file);
        return SQLITE_NOMEM;
    }
    info->srid_cache = static_cast<SridCacheEntry*>(grown);
    SridCacheEntry& e = info->srid_cache[info->srid_cache_count++];
    e = {cr, name, geopackage, 0, text, file, 0, 0, 0, 0, 0, 0, 0, 0, UINT64_MAX, 0};
    S_stamp(info, e);
    return SQLITE_OK;
}

// Whether the statement hook still follows a running statement: false when the one it names
// runs no more (the application replaced the hook while it ran), which is then forgotten.
bool S_hook_follows(GlobalFuncInfo* info)
{
    if (info->statements_followed <= 0) return false;
    for (sqlite3_stmt* s = sqlite3_next_stmt(info->connection, nullptr); s; s = sqlite3_next_stmt(info->connection, s))
        if (s == info->followed_statement) return sqlite3_stmt_busy(s) != 0;
    info->statements_followed = 0;
    return false;
}

// Whether the entry was found current under the connection's catalog epoch and the present
// version of its database's content, as far as SQLite can tell it now.
// - This connection's own changes: the catalog epoch, which the watch of the table moves at
//   every row changed (by any statement, trigger or function, inside a transaction or not) and
//   at every rollback, and the authorizer when it prepares a statement that may change a
//   catalog. An entry of a table not watched holds only while the change counter stands.
// - Other connections' commits and copies into the file (a restore): SQLite's version of the
//   file's content, which moves when a transaction of this connection starts on the file.
bool S_current(GlobalFuncInfo* info, SridCacheEntry& e)
{
    if (e.validating) return true;
    if (e.epoch != info->catalog_epoch) return false;
    // (Unwatched, a rollback is seen as the end of the transaction the entry was found current in.)
    if (!e.watched && (e.total_changes != sqlite3_total_changes(info->connection) ||
                       (e.in_transaction && sqlite3_get_autocommit(info->connection))))
        return false;
    // Found current by its file's version since the present statement started: within one
    // statement no other connection's commit becomes visible (its transaction holds its
    // snapshot). The statement is known only while the statement hook follows it: where the
    // application took the hook over, every lookup asks the version. The lookups of one statement
    // so answered are bounded, and then the hook is asked whether it still follows it.
    constexpr uint32_t kConfirmedUses = 256;
    const bool followed = info->statements_followed > 0;
    if (followed && e.confirmed_start == info->statement_serial && e.confirmed_uses < kConfirmedUses) {
        ++e.confirmed_uses;
        return true;
    }
    const bool hooked = followed && S_hook_follows(info);
    if (e.file_version != S_file_version(info->connection, e.file)) return false;
    // Without a transaction on the database SQLite has not looked at the file since its last
    // one: the entry holds for the statement it was found current in, which the hook tells, or
    // else the statements running (a statement that reads no table of the file, whose lookups
    // each open and close a transaction of their own, runs as long as they are the same).
    bool current = (hooked && e.statement == info->statement_serial) ||
                   (info->connection && sqlite3_txn_state(info->connection, e.file) != SQLITE_TXN_NONE);
    if (!current && !hooked) current = e.running == S_running(info);
    if (current && hooked) {
        e.confirmed_start = info->statement_serial;
        e.confirmed_uses = 0;
    }
    return current;
}

bool S_same_name(const WChar* a, const WChar* b)
{
    while (*a && *a == *b) ++a, ++b;
    return *a == *b;
}

}  // namespace

extern "C" void S_coordref_stamp(const GlobalFuncInfo* info, const SgCoordRef* cr, CoordRefStamp* stamp)
{
    stamp->epoch = info->catalog_epoch;
    stamp->total_changes = info->connection ? sqlite3_total_changes(info->connection) : 0;
    stamp->watched = 0;
    for (int32_t i = 0; i < info->srid_cache_count; ++i)
        if (info->srid_cache[i].coordref == cr) stamp->watched = info->srid_cache[i].watched;
}

extern "C" int S_coordref_stamp_current(const GlobalFuncInfo* info, const CoordRefStamp* stamp)
{
    if (stamp->epoch != info->catalog_epoch) return 0;
    return stamp->watched || !info->connection || stamp->total_changes == sqlite3_total_changes(info->connection);
}

extern "C" int S_take_missing_srid(int* srid, int* geopackage)
{
    if (!t_missing.noted) return 0;
    *srid = t_missing.srid;
    *geopackage = t_missing.geopackage;
    t_missing.noted = false;
    return 1;
}

extern "C" int S_set_unknown_coordref(SgCoordRef* cr)
{
    SgsFree(cr->srtext);
    cr->srtext = nullptr;
    if (cr->coordsys || cr->vertcs) {
        // No coordinate system: an unknown description drops both systems.
        if (int st = SgCoordRefSetByDescription(cr, "UNKNOWN")) return st;
    }
    if (int st = SgCoordRefSetPrecision(cr, 64)) return st;
    if (int st = SgCoordRefSetXY(cr, -45035996.0495, -45035996.0495, 10000000.0)) return st;
    if (int st = SgCoordRefSetZ(cr, -100000.0, 10000.0)) return st;
    if (int st = SgCoordRefSetM(cr, -100000.0, 10000.0)) return st;
    if (int st = SgCoordRefSetXYClusterTol(cr, 0.000001)) return st;
    if (int st = SgCoordRefSetZClusterTol(cr, 0.001)) return st;
    if (int st = SgCoordRefSetMClusterTol(cr, 0.001)) return st;
    auto* text = static_cast<char*>(SgsCalloc(1, kDescriptionBytes));
    if (!text) return -2018;
    strcpy(text, "UNKNOWN");
    cr->srtext = text;
    SgsCalcCRound(&cr->xycround, cr->xyunits);
    SgsCalcHalfSU(&cr->xyhalfsu, cr->xycround);
    SgsCalcCRound(&cr->zcround, cr->zunits);
    SgsCalcHalfSU(&cr->zhalfsu, cr->zcround);
    SgsCalcCRound(&cr->mcround, cr->munits);
    SgsCalcHalfSU(&cr->mhalfsu, cr->mcround);
    return 0;
}

namespace {

// The entry of SRID in DATABASE read from the catalog form GEOPACKAGE, current or not, or null.
SridCacheEntry* S_entry_of(const GlobalFuncInfo* info, const WChar* database, int srid, int geopackage)
{
    if (!database) database = u"";
    // The entry the last lookup found first: a scan asks one SRID row after row.
    const int32_t hit = info->srid_cache_hit;
    if (hit >= 0 && hit < info->srid_cache_count) {
        SridCacheEntry& e = info->srid_cache[hit];
        if (!e.retired && e.coordref->srid == srid && e.geopackage == geopackage && S_same_name(e.database_name, database))
            return &e;
    }
    for (int32_t i = 0; i < info->srid_cache_count; ++i) {
        SridCacheEntry& e = info->srid_cache[i];
        if (e.retired || e.coordref->srid != srid || e.geopackage != geopackage) continue;
        // Entries are mostly made from the context's own (lower-case) name, so the plain
        // comparison settles nearly every lookup; SQLite's own case folding of database names
        // (ASCII letters only) decides the rest.
        if (S_same_name(e.database_name, database) || !S_ascii_casecmpW(e.database_name, database)) {
            const_cast<GlobalFuncInfo*>(info)->srid_cache_hit = i;
            return &e;
        }
    }
    return nullptr;
}

SgCoordRef* S_cached_of(const GlobalFuncInfo* info, const WChar* database, int srid, int geopackage)
{
    SridCacheEntry* e = S_entry_of(info, database, srid, geopackage);
    // (Finding an entry current notes when and how, as the lookups do.)
    return e && S_current(const_cast<GlobalFuncInfo*>(info), *e) ? e->coordref : nullptr;
}
}  // namespace

extern "C" SgCoordRef* S_coordref_cached(const GlobalFuncInfo* info, const WChar* database, int srid)
{
    return S_cached_of(info, database, srid, info->is_geopackage ? 1 : 0);
}

extern "C" int S_coordref_from_srid(sqlite3* db, GlobalFuncInfo* info, const GlobalFuncInfo* name_source,
                                    int srid, SgCoordRef** coordref, int* status)
{
    // A copy: the lookup's own statement passes the authorizer, which may rewrite the
    // context's names while it runs.
    WChar database[GFI_NAME_UNITS];
    JXS_wstrncpy(database, name_source->database_name, GFI_NAME_UNITS - 1);
    database[GFI_NAME_UNITS - 1] = 0;
    return S_coordref_from_srid_in(db, info, database, srid, coordref, status);
}

extern "C" int S_coordref_from_srid_in(sqlite3* db, GlobalFuncInfo* info, const WChar* database, int srid,
                                       SgCoordRef** coordref, int* status)
{
    // The catalog of main (or of temp, which reads main's) in the kind main holds now: another
    // connection or a restore may have turned it into a GeoPackage or back, which SQLite may
    // learn only as the lookup's own statement reads the file (it then reads its schema again,
    // and the lookup fails on the catalog of the kind that was): the kind is looked at again
    // then, and the lookup made once more where it changed.
    const bool main_catalog = !database || !database[0] || !S_ascii_casecmpW(database, u"main") ||
                              !S_ascii_casecmpW(database, u"temp");
    if (!main_catalog) return S_coordref_from_srid_of(db, info, database, srid, info->is_geopackage ? 1 : 0, coordref, status);
    if (SridCacheEntry* e = S_entry_of(info, database, srid, info->is_geopackage ? 1 : 0); !e || !S_current(info, *e))
        S_follow_main_catalog(db, info);
    const int kind = info->is_geopackage;
    int rc = S_coordref_from_srid_of(db, info, database, srid, kind ? 1 : 0, coordref, status);
    if (rc == SQLITE_OK || rc == SQLITE_NOMEM) return rc;
    S_follow_main_catalog(db, info);
    if (info->is_geopackage == kind) return rc;
    return S_coordref_from_srid_of(db, info, database, srid, info->is_geopackage ? 1 : 0, coordref, status);
}

extern "C" int S_coordref_from_srid_of(sqlite3* db, GlobalFuncInfo* info, const WChar* database, int srid,
                                       int geopackage, SgCoordRef** coordref, int* status)
{
    *status = 0;
    if (!database) database = u"";
    geopackage = geopackage ? 1 : 0;
    // An entry not found current since the connection or another one may have changed the
    // catalog is kept when its row reads as it did, and retired when the row changed or went.
    // (By index: lookups nested in the query below may grow the cache and move it.)
    SridCacheEntry* found = S_entry_of(info, database, srid, geopackage);
    if (found && S_current(info, *found)) {
        *coordref = found->coordref;
        return SQLITE_OK;
    }
    const int32_t known = found ? static_cast<int32_t>(found - info->srid_cache) : -1;
    std::string known_row = found ? found->row : "";
    // A lookup of the same entry nested in the query (a catalog that is a view calling our
    // functions) takes the entry as it stands.
    if (known >= 0) info->srid_cache[known].validating = 1;
    SQLstring sql{};
    int rc = geopackage
                 ? S_build_query(database, "SELECT definition,organization_coordsys_id,organization",
                                 "gpkg_spatial_ref_sys", " WHERE srs_id = ?", &sql)
                 : S_build_query(database,
                                 "SELECT falsex,falsey,xyunits,falsez,zunits,falsem,munits,object_flags,srtext",
                                 "st_spatial_reference_systems", " WHERE srid = ?", &sql);
    SgCoordRef* cr = nullptr;
    sqlite3_stmt* stmt = nullptr;
    std::string row;
    bool same = false;
    if (rc == SQLITE_OK) {
        rc = S_query_row(db, info, sql, srid, &stmt);
        if (rc == SQLITE_ROW) {
            const bool read = S_row_text(stmt, row);
            same = read && known >= 0 && row == known_row;
            if (!read) {
                rc = SQLITE_NOMEM;
            } else if (same) {
                rc = SQLITE_OK;
            } else if (SgCoordRefCreate(&cr)) {
                rc = SQLITE_NOMEM;
            } else {
                rc = geopackage ? S_fill_geopackage(stmt, srid, cr, status) : S_fill_native(stmt, srid, cr, status);
            }
        } else if (rc == SQLITE_DONE) {
            *status = DB_SRID_NOT_FOUND;
            rc = SQLITE_OK;
            t_missing = {true, srid, geopackage};
        }
    }
    sqlite3_finalize(stmt);
    sqlite3_free(sql.buffer);
    if (known >= 0) info->srid_cache[known].validating = 0;
    if (rc == SQLITE_OK && same) {
        SridCacheEntry& e = info->srid_cache[known];
        S_stamp(info, e);
        *coordref = e.coordref;
        return SQLITE_OK;
    }
    // The row read differs from the entry's, or is gone: the entry is never answered again.
    if (rc == SQLITE_OK && known >= 0) info->srid_cache[known].retired = 1;
    if (rc == SQLITE_OK && *status == 0) rc = S_cache_append(info, database, geopackage, cr, row);
    if (rc != SQLITE_OK || *status != 0) {
        SgCoordRefFree(cr);
        return rc;
    }
    *coordref = cr;
    return SQLITE_OK;
}

extern "C" int S_native_coordref_on_geopackage(sqlite3* db, GlobalFuncInfo* info, const WChar* database, int srid,
                                               SgCoordRef** coordref, int* status)
{
    *status = 0;
    // A native catalog found before answers from the cache, whatever its database.
    for (int32_t i = 0; i < info->srid_cache_count; ++i) {
        SridCacheEntry& e = info->srid_cache[i];
        if (!e.geopackage && !e.retired && e.coordref->srid == srid && S_current(info, e)) {
            *coordref = e.coordref;
            return SQLITE_OK;
        }
    }
    sqlite3_stmt* list = nullptr;
    int rc = sqlite3_prepare_v2(db, "SELECT name FROM pragma_database_list WHERE name <> 'temp'", -1, &list, nullptr);
    bool found_one = false;
    while (rc == SQLITE_OK && !found_one && sqlite3_step(list) == SQLITE_ROW) {
        const auto* schema = static_cast<const WChar*>(sqlite3_column_text16(list, 0));
        int native = 0;
        if (!schema) rc = SQLITE_NOMEM;
        else rc = S_test_for_tables(db, schema, u"st_spatial_reference_systems", nullptr, nullptr, &native, nullptr, nullptr);
        if (rc != SQLITE_OK || !native) continue;
        rc = S_coordref_from_srid_of(db, info, schema, srid, 0, coordref, status);
        found_one = rc == SQLITE_OK && *status == 0;
        *status = 0;
    }
    sqlite3_finalize(list);
    if (rc != SQLITE_OK || found_one) return rc;
    return S_coordref_from_srid_of(db, info, database, srid, 1, coordref, status);
}
