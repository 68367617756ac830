// Entry point and start-up of the quillet SQLite extension. SQLite calls
// sqlite3_quillet_init when the library is loaded into a connection; KIV_SQL_funcs_init keeps
// the host's routine table, creates the connection's context, learns whether the main
// database is a GeoPackage, installs the authorizer, registers functions and modules and sets
// up the checks of the registered geometry columns and the statement hook that keeps them
// current.
#include <sqlite3ext.h>
SQLITE_EXTENSION_INIT1

#include <bit>
#include <mutex>

#include "sqlite/c_firewall.h"
#include "sqlite/catalog_names.h"
#include "sqlite/catalog_watch.h"
#include "sqlite/column_checks.h"
#include "sqlite/db_queries.h"
#include "sqlite/function_registry.h"
#include "sqlite/global_func_info.h"
#include "sqlite/vtab_modules.h"

namespace {

constexpr int kBusyTimeoutMs = 2000;

// A busy timeout of 2000 ms where the connection has none (answers true); one the application
// set stays.
// (PRAGMA busy_timeout reads the connection's setting, not the file.)
bool S_default_busy_timeout(sqlite3* db)
{
    sqlite3_stmt* stmt = nullptr;
    int timeout = 0;
    if (sqlite3_prepare_v2(db, "PRAGMA busy_timeout", -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
        timeout = sqlite3_column_int(stmt, 0);
    sqlite3_finalize(stmt);
    if (timeout > 0) return false;
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    return true;
}

// Start-up's own hold on the context ends. When no registration took a hold (every one was
// refused), nothing would keep the context alive for the authorizer and the statement hook, so
// they are removed too.
void S_end_startup_hold(sqlite3* db, GlobalFuncInfo* info, bool authorizer_installed)
{
    if (authorizer_installed && info->holders == 1) {
        sqlite3_set_authorizer(db, nullptr, nullptr);
        sqlite3_trace_v2(db, 0, nullptr, nullptr);
    }
    S_free_GlobalFuncInfo(info);
}

// Steps up to installing the authorizer; on failure the context is not yet shared.
int S_prepare_context(sqlite3* db, char** error_message, GlobalFuncInfo* info)
{
    WChar contents[64];
    db_make_geopackage_contents_table_name(nullptr, contents);
    int rc = S_test_for_tables(db, u"main", contents, nullptr, nullptr, &info->is_geopackage, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        if (error_message) *error_message = sqlite3_mprintf("%s", sqlite3_errmsg(db));
        return rc;
    }
    info->connection = db;
    sqlite3_file_control(db, "main", SQLITE_FCNTL_DATA_VERSION, &info->main_file_version);
    info->is_little_endian = std::endian::native == std::endian::little ? 1 : 0;
    if (info->is_geopackage &&
        (rc = S_find_geometry_type_column(db, info->geometry_type_column, sizeof info->geometry_type_column)) !=
            SQLITE_OK) {
        // Named, as the other failures of the load are (another process's VACUUM holding the file
        // longer than the busy timeout, for one).
        if (error_message)
            *error_message = sqlite3_mprintf("%s", sqlite3_errcode(db) != SQLITE_OK ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
        return rc;
    }
    return sqlite3_set_authorizer(db, S_FIREWALL(S_KIV_authorizer_function), info);
}

// What a load has registered so far, to be removed again when it fails.
struct Registered {
    FunctionsRegistered functions;
    const char* modules[4] = {};
    int module_count = 0;
    bool ogr_info_table = false;
    bool catalog_watch = false;
};

// Registers a module and notes it.
int S_note_module(sqlite3* db, GlobalFuncInfo* info, Registered* done, const char* name,
                  int (*registration)(sqlite3*, GlobalFuncInfo*))
{
    // Noted also when refused: a module may be registered and the table made with it refused,
    // and removing a module that is not there changes nothing.
    done->modules[done->module_count++] = name;
    return registration(db, info);
}

// Registrations after the authorizer; answers the first failing function, module or table code.
int S_register_all(sqlite3* db, GlobalFuncInfo* info, Registered* done)
{
    int rc = S_register_function_stage(db, info, FunctionStage::AfterAuthorizer, &done->functions);
    if (rc != SQLITE_OK) return rc;
    rc = info->is_geopackage ? S_note_module(db, info, done, "GPVTSpIndex", S_geopackage_virtual_index_create)
                             : S_note_module(db, info, done, "VTSpIndex", S_register_vtspindex_module);
    if (rc != SQLITE_OK) return rc;
    if ((rc = S_note_module(db, info, done, "VSRS", S_register_vsrs_module)) != SQLITE_OK) return rc;
    if ((rc = S_register_function_stage(db, info, FunctionStage::OgrInformation, &done->functions)) != SQLITE_OK)
        return rc;
    if ((rc = S_note_module(db, info, done, "ST_VOGR", S_register_vogr_module)) != SQLITE_OK) return rc;
    if ((rc = S_note_module(db, info, done, "ST_VOGRINFO", S_register_vogrinfo_module)) != SQLITE_OK) return rc;
    rc = sqlite3_exec(db, "CREATE VIRTUAL TABLE IF NOT EXISTS temp.st_vogrinfo USING ST_VOGRINFO()", nullptr,
                      nullptr, nullptr);
    if (rc != SQLITE_OK) return rc;
    done->ogr_info_table = true;
    if ((rc = S_register_function_stage(db, info, FunctionStage::Remaining, &done->functions)) != SQLITE_OK) return rc;
    // The watch over the spatial reference tables, which the SRID cache follows.
    done->catalog_watch = true;
    return S_start_catalog_watch(db, info);
}

// A load that failed takes back what it registered, so that the connection has none of the
// extension's functions (but those that replace SQLite's own: see S_remove_functions) and can
// load it again. The statement hook is removed by S_end_startup_hold once no registration holds
// the context.
void S_take_back(sqlite3* db, GlobalFuncInfo* info, const Registered& done)
{
    if (done.catalog_watch) S_drop_catalog_watch(db);
    if (done.ogr_info_table) sqlite3_exec(db, "DROP TABLE IF EXISTS temp.st_vogrinfo", nullptr, nullptr, nullptr);
    // The table of the GeoPackage index that S_geopackage_virtual_index_create made with its module.
    if (info->is_geopackage)
        sqlite3_exec(db, "DROP TABLE IF EXISTS temp.st_gpvtspindex_interface", nullptr, nullptr, nullptr);
    for (int i = 0; i < done.module_count; ++i) sqlite3_create_module_v2(db, done.modules[i], nullptr, nullptr, nullptr);
    S_remove_functions(db, done.functions);
    sqlite3_set_authorizer(db, nullptr, nullptr);
    sqlite3_trace_v2(db, 0, nullptr, nullptr);
}

int S_funcs_init(sqlite3* db, char** pzErrMsg, bool* busy_timeout_set)
{
    if (pzErrMsg) *pzErrMsg = nullptr;
    *busy_timeout_set = S_default_busy_timeout(db);
    // Already registered on this connection: a second load changes nothing.
    if (sqlite3_exec(db, "SELECT GetAuthorizerInfo (0)", nullptr, nullptr, nullptr) == SQLITE_OK) return SQLITE_OK;

    GlobalFuncInfo* info = S_new_GlobalFuncInfo();
    if (!info) return SQLITE_NOMEM;
    int rc = S_prepare_context(db, pzErrMsg, info);
    if (rc != SQLITE_OK) {
        sqlite3_set_authorizer(db, nullptr, nullptr);
        S_free_GlobalFuncInfo(info);
        return rc;
    }
    Registered done;
    try {
        rc = S_register_all(db, info, &done);
        // The checks of the geometry columns registered in main and the attached databases, and
        // the statement hook that keeps them current. A database whose catalog cannot be read
        // now is compared again before the next write; the load goes on, but not when memory
        // ran out: the connection then has no hook to make them again.
        if (rc == SQLITE_OK && S_start_column_checks(db, info) == SQLITE_NOMEM) rc = SQLITE_NOMEM;
    } catch (...) {
        rc = c_firewall::S_code_from_exception();
    }
    if (rc != SQLITE_OK) {
        // The load's error names what failed: the connection's message where a statement of
        // the load failed, the code's text otherwise (SQLite prints nothing after "error during
        // initialization:" without one).
        if (pzErrMsg && !*pzErrMsg)
            *pzErrMsg = sqlite3_mprintf("%s", sqlite3_errcode(db) != SQLITE_OK ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
        S_take_back(db, info, done);
    }
    S_end_startup_hold(db, info, true);
    return rc;
}

}  // namespace

extern "C" int KIV_SQL_funcs_init(sqlite3* db, char** pzErrMsg, const sqlite3_api_routines* pApi)
{
    // The host's routine table is kept by the first load: loads on other threads read it while
    // later loads would otherwise write it again (with the same value, but unordered).
    static std::once_flag api_kept;
    std::call_once(api_kept, [pApi] { SQLITE_EXTENSION_INIT2(pApi); });
    bool busy_timeout_set = false;
    int rc = SQLITE_NOMEM;
    try {
        rc = S_funcs_init(db, pzErrMsg, &busy_timeout_set);
    } catch (...) {
        rc = c_firewall::S_code_from_exception();
    }
    // A load that fails leaves the connection's busy timeout as it was too.
    if (rc != SQLITE_OK && busy_timeout_set) sqlite3_busy_timeout(db, 0);
    return rc;
}

extern "C" int sqlite3_quillet_init(sqlite3* db, char** pzErrMsg, const sqlite3_api_routines* pApi)
{
    return KIV_SQL_funcs_init(db, pzErrMsg, pApi);
}
