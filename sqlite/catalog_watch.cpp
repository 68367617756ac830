// The watch over a connection's spatial reference tables (catalog_watch.h): the virtual table
// temp.st_catalog_watch, which holds no row, and the TEMP triggers that write into it. A write
// into the table moves the catalog epoch at once, so that the next coordinate-reference lookup,
// in the same statement or a later one, reads its row again; the table takes part in the
// transaction of every statement that may fire a trigger, and a rollback of that transaction,
// of a savepoint or of a failed statement moves the epoch too.
#include "sqlite/catalog_watch.h"

#include <string.h>
#include <strings.h>
#include <string>
#include <new>
#include <utility>
#include <vector>
#include "sqlite/c_firewall.h"
#include "sqlite/vtab_modules.h"

struct CatalogWatch {
    bool table_made = false;
    // What the triggers were made under: the databases open ("name\0file\0..."), the schema
    // epoch, main's file version, the catalog kind and which spatial reference tables main had.
    std::string databases;
    uint64_t schema_epoch = UINT64_MAX;
    uint32_t main_version = 0;
    int32_t kind = -1;
    int main_tables = -1;
    // The watched tables: database name (UTF-8) and form (1 GeoPackage).
    std::vector<std::pair<std::string, int>> watched;
};

namespace catalog_watch {

constexpr const char* kTable = "st_catalog_watch";
constexpr int kVtabInnocuousSince = 3031000;  // SQLITE_VTAB_INNOCUOUS
constexpr const char* kTriggerPrefix = "st_srswatch ";
struct Catalog {
    const char* table;
    int geopackage;
};
constexpr Catalog kCatalogs[] = {{"st_aux_spatial_reference_systems", 0}, {"gpkg_spatial_ref_sys", 1}};

struct WatchTable {
    sqlite3_vtab base;
    GlobalFuncInfo* info;
};

void S_moved(sqlite3_vtab* vtab)
{
    ++reinterpret_cast<WatchTable*>(vtab)->info->catalog_epoch;
}

int S_Create(sqlite3* db, void* aux, int, const char* const*, sqlite3_vtab** out, char**)
{
    *out = nullptr;
    auto* table = static_cast<WatchTable*>(sqlite3_malloc(sizeof(WatchTable)));
    if (!table) return SQLITE_NOMEM;
    table->base = sqlite3_vtab{};
    table->info = static_cast<GlobalFuncInfo*>(aux);
    const int rc = sqlite3_declare_vtab(db, "CREATE TABLE st_catalog_watch (changed)");
    if (rc != SQLITE_OK) {
        sqlite3_free(table);
        return rc;
    }
    // Written by the watch triggers also under PRAGMA trusted_schema=OFF: it keeps nothing and
    // moves only the connection's own epoch.
    if (sqlite3_libversion_number() >= kVtabInnocuousSince) sqlite3_vtab_config(db, SQLITE_VTAB_INNOCUOUS);
    *out = &table->base;
    return SQLITE_OK;
}

int S_Disconnect(sqlite3_vtab* vtab)
{
    sqlite3_free(vtab);
    return SQLITE_OK;
}

int S_BestIndex(sqlite3_vtab*, sqlite3_index_info* index)
{
    index->estimatedCost = 1;
    index->estimatedRows = 1;
    return SQLITE_OK;
}

int S_Open(sqlite3_vtab*, sqlite3_vtab_cursor** out)
{
    auto* cursor = static_cast<sqlite3_vtab_cursor*>(sqlite3_malloc(sizeof(sqlite3_vtab_cursor)));
    if (!cursor) return SQLITE_NOMEM;
    *cursor = sqlite3_vtab_cursor{};
    *out = cursor;
    return SQLITE_OK;
}

int S_Close(sqlite3_vtab_cursor* cursor)
{
    sqlite3_free(cursor);
    return SQLITE_OK;
}

int S_Filter(sqlite3_vtab_cursor*, int, const char*, int, sqlite3_value**) { return SQLITE_OK; }
int S_Next(sqlite3_vtab_cursor*) { return SQLITE_OK; }
int S_Eof(sqlite3_vtab_cursor*) { return 1; }
int S_Column(sqlite3_vtab_cursor*, sqlite3_context*, int) { return SQLITE_OK; }
int S_Rowid(sqlite3_vtab_cursor*, sqlite3_int64* rowid)
{
    *rowid = 0;
    return SQLITE_OK;
}

// A row of a watched table changed: nothing is kept, the epoch moves.
int S_Update(sqlite3_vtab* vtab, int, sqlite3_value**, sqlite3_int64* rowid)
{
    S_moved(vtab);
    *rowid = 0;
    return SQLITE_OK;
}

int S_Quiet(sqlite3_vtab*) { return SQLITE_OK; }
int S_QuietAt(sqlite3_vtab*, int) { return SQLITE_OK; }
int S_Rollback(sqlite3_vtab* vtab)
{
    S_moved(vtab);
    return SQLITE_OK;
}
int S_RollbackTo(sqlite3_vtab* vtab, int)
{
    S_moved(vtab);
    return SQLITE_OK;
}

int S_register(sqlite3* db, GlobalFuncInfo* info)
{
    static const sqlite3_module module = [] {
        sqlite3_module m{};
        m.iVersion = 2;
        m.xCreate = m.xConnect = S_FIREWALL(S_Create);
        m.xBestIndex = S_FIREWALL(S_BestIndex);
        m.xDisconnect = m.xDestroy = S_FIREWALL(S_Disconnect);
        m.xOpen = S_FIREWALL(S_Open);
        m.xClose = S_FIREWALL(S_Close);
        m.xFilter = S_FIREWALL(S_Filter);
        m.xNext = S_FIREWALL(S_Next);
        m.xEof = S_FIREWALL(S_Eof);
        m.xColumn = S_FIREWALL(S_Column);
        m.xRowid = S_FIREWALL(S_Rowid);
        m.xUpdate = S_FIREWALL(S_Update);
        m.xBegin = m.xSync = m.xCommit = S_FIREWALL(S_Quiet);
        m.xRollback = S_FIREWALL(S_Rollback);
        m.xSavepoint = m.xRelease = S_FIREWALL(S_QuietAt);
        m.xRollbackTo = S_FIREWALL(S_RollbackTo);
        return m;
    }();
    return S_create_module(db, "ST_CatalogWatch", &module, info);
}

// Runs one statement made by sqlite3_mprintf (null: out of memory).
int S_run(sqlite3* db, char* sql)
{
    if (!sql) return SQLITE_NOMEM;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    sqlite3_free(sql);
    return rc;
}

bool S_has_table(sqlite3* db, const char* database, const char* table)
{
    return sqlite3_table_column_metadata(db, database, table, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr) ==
           SQLITE_OK;
}

int S_main_tables(sqlite3* db)
{
    return (S_has_table(db, "main", kCatalogs[0].table) ? 1 : 0) | (S_has_table(db, "main", kCatalogs[1].table) ? 2 : 0);
}

// The names of the watch triggers in temp.
int S_trigger_names(sqlite3* db, std::vector<std::string>* names)
{
    sqlite3_stmt* list = nullptr;
    int rc = sqlite3_prepare_v2(db,
                                "SELECT name FROM temp.sqlite_master WHERE type = 'trigger' AND name LIKE "
                                "'st!_srswatch %' ESCAPE '!'",
                                -1, &list, nullptr);
    while (rc == SQLITE_OK && (rc = sqlite3_step(list)) == SQLITE_ROW) {
        const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(list, 0));
        if (!name) rc = SQLITE_NOMEM;
        else names->emplace_back(name), rc = SQLITE_OK;
    }
    sqlite3_finalize(list);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

std::string S_trigger_name(const char* event, const char* database, const char* table)
{
    return std::string(kTriggerPrefix) + event + " " + std::to_string(strlen(database)) + ":" + database + "." + table;
}

// The triggers of one table, those missing made. Answers whether all three are there.
int S_watch_table(sqlite3* db, const char* database, const char* table, const std::vector<std::string>& existing,
                  bool* whole)
{
    *whole = true;
    for (const char* event : {"INSERT", "UPDATE", "DELETE"}) {
        const std::string name = S_trigger_name(event, database, table);
        bool there = false;
        for (const std::string& n : existing) there = there || n == name;
        if (there) continue;
        const int rc = S_run(db, sqlite3_mprintf("CREATE TEMP TRIGGER IF NOT EXISTS \"%w\" AFTER %s ON \"%w\".\"%w\" "
                                                 "BEGIN INSERT INTO %s VALUES (NULL); END",
                                                 name.c_str(), event, database, table, kTable));
        if (rc == SQLITE_NOMEM) return rc;
        // (A catalog that is a view takes no trigger: it stays unwatched.)
        if (rc != SQLITE_OK) *whole = false;
    }
    return SQLITE_OK;
}

// Makes the triggers of every database open (all of them again when the databases attached
// changed: a trigger of a detached database is SQLite's on a TEMP table of the name).
int S_make_watches(sqlite3* db, GlobalFuncInfo* info, CatalogWatch* w)
{
    w->watched.clear();
    w->schema_epoch = UINT64_MAX;
    std::vector<std::string> databases;
    std::string signature;
    for (int i = 0;; ++i) {
        const char* name = sqlite3_db_name(db, i);
        if (!name) break;
        if (i == 1) continue;  // temp
        const char* file = sqlite3_db_filename(db, name);
        databases.emplace_back(name);
        signature += name;
        signature += '\0';
        signature += file ? file : "";
        signature += '\0';
    }
    std::vector<std::string> existing;
    int rc = S_trigger_names(db, &existing);
    if (rc != SQLITE_OK) return rc;
    if (signature != w->databases) {
        for (const std::string& name : existing)
            if ((rc = S_run(db, sqlite3_mprintf("DROP TRIGGER IF EXISTS temp.\"%w\"", name.c_str()))) == SQLITE_NOMEM)
                return rc;
        existing.clear();
    }
    for (const std::string& database : databases) {
        for (const Catalog& c : kCatalogs) {
            if (!S_has_table(db, database.c_str(), c.table)) continue;
            bool whole = false;
            if ((rc = S_watch_table(db, database.c_str(), c.table, existing, &whole)) != SQLITE_OK) return rc;
            if (whole) w->watched.emplace_back(database, c.geopackage);
        }
    }
    w->databases = signature;
    w->schema_epoch = info->schema_epoch;
    sqlite3_file_control(db, "main", SQLITE_FCNTL_DATA_VERSION, &w->main_version);
    w->kind = info->is_geopackage;
    w->main_tables = S_main_tables(db);
    return SQLITE_OK;
}

}  // namespace catalog_watch


extern "C" int S_start_catalog_watch(sqlite3* db, GlobalFuncInfo* info)
{
    if (!info->catalog_watch) {
        info->catalog_watch = new (std::nothrow) CatalogWatch;
        if (!info->catalog_watch) return SQLITE_NOMEM;
    }
    int rc = catalog_watch::S_register(db, info);
    if (rc == SQLITE_OK)
        rc = catalog_watch::S_run(db, sqlite3_mprintf("CREATE VIRTUAL TABLE IF NOT EXISTS temp.%s USING ST_CatalogWatch()", catalog_watch::kTable));
    if (rc == SQLITE_NOMEM) return rc;
    if (rc != SQLITE_OK) return SQLITE_OK;
    info->catalog_watch->table_made = true;
    rc = catalog_watch::S_make_watches(db, info, info->catalog_watch);
    return rc == SQLITE_NOMEM ? rc : SQLITE_OK;
}

extern "C" void S_follow_catalog_watch(sqlite3* db, GlobalFuncInfo* info)
{
    CatalogWatch* w = info ? info->catalog_watch : nullptr;
    if (!w || !w->table_made) return;
    if (!sqlite3_get_autocommit(db) || sqlite3_txn_state(db, nullptr) != SQLITE_TXN_NONE) return;
    unsigned version = 0;
    sqlite3_file_control(db, "main", SQLITE_FCNTL_DATA_VERSION, &version);
    const bool same_schema = w->schema_epoch == info->schema_epoch && w->kind == info->is_geopackage;
    if (same_schema && w->main_version == version) return;
    for (sqlite3_stmt* s = sqlite3_next_stmt(db, nullptr); s; s = sqlite3_next_stmt(db, s))
        if (sqlite3_stmt_busy(s) || !sqlite3_sql(s)) return;
    // Main's content changed (a commit, a restore): its tables as SQLite's copy of the schema
    // holds them decide.
    if (same_schema && w->main_tables == catalog_watch::S_main_tables(db)) {
        w->main_version = version;
        return;
    }
    catalog_watch::S_make_watches(db, info, w);
}

extern "C" int S_catalog_watched(const GlobalFuncInfo* info, const char* file, int geopackage)
{
    const CatalogWatch* w = info ? info->catalog_watch : nullptr;
    if (!w || !file || w->schema_epoch != info->schema_epoch) return 0;
    for (const auto& entry : w->watched)
        if (entry.second == (geopackage ? 1 : 0) && !strcasecmp(entry.first.c_str(), file)) return 1;
    return 0;
}

extern "C" int S_is_catalog_watch_table(const char* table)
{
    return table && !strcasecmp(table, catalog_watch::kTable) ? 1 : 0;
}

extern "C" void S_free_catalog_watch(CatalogWatch* watch)
{
    delete watch;
}

extern "C" void S_drop_catalog_watch(sqlite3* db)
{
    std::vector<std::string> names;
    if (catalog_watch::S_trigger_names(db, &names) == SQLITE_OK)
        for (const std::string& name : names) catalog_watch::S_run(db, sqlite3_mprintf("DROP TRIGGER IF EXISTS temp.\"%w\"", name.c_str()));
    catalog_watch::S_run(db, sqlite3_mprintf("DROP TABLE IF EXISTS temp.%s", catalog_watch::kTable));
    sqlite3_create_module_v2(db, "ST_CatalogWatch", nullptr, nullptr, nullptr);
}
