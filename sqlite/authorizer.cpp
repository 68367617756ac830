// The authorizer callback of the SQL layer. SQLite calls it while it prepares statements;
// it records in the connection's context which database and table the statement writes or
// reads and with which action, and denies writes to database "main" once the connection
// has been made read-only (ActualMainIsReadOnly).
#include <string.h>
#include <strings.h>
#include <unicode/ustring.h>
#include <initializer_list>
#include "sqlite/catalog_watch.h"
#include "sqlite/column_checks.h"
#include "sqlite/global_func_info.h"
#include "sqlite/sql_identifiers.h"
#include "shape/model/support/jxs_wstring.h"

namespace {

// Converts a UTF-8 name into a context field, cut to the field, and lower-cases its ASCII
// letters in place: SQLite finds databases and tables by names folded that way only, so the
// field still names what SQLite named ("ÄuX" stays "Äux", never the other database "äux").
void S_name_to_field(WChar (&field)[GFI_NAME_UNITS], const char* name)
{
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    const int32_t room = GFI_NAME_UNITS - 1;
    u_strFromUTF8WithSub(field, room, &length, name, -1, 0xFFFD, nullptr, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR || length > room) length = room;  // cut to the field
    else if (U_FAILURE(status)) length = 0;
    field[length] = 0;
    S_ascii_lowerW(field);
}

bool S_is_one_of(const char* name, std::initializer_list<const char*> names)
{
    for (const char* n : names)
        if (strcasecmp(name, n) == 0) return true;
    return false;
}

bool S_is_schema_table(const char* table)
{
    return S_is_one_of(table, {"sqlite_master", "sqlite_sequence"});
}

// Catalog tables whose reads are not recorded as the statement's read table.
bool S_is_catalog_table(const char* table, const GlobalFuncInfo* info)
{
    if (S_is_schema_table(table)) return true;
    if (info->is_geopackage)
        return S_is_one_of(table, {"st_gpvtspindex_interface", "gpkg_spatial_ref_sys",
                                   "gpkg_geometry_columns", "gpkg_extensions"});
    return S_is_one_of(table, {"st_vtspindex_interface", "st_spatial_reference_systems",
                               "st_aux_spatial_reference_systems", "st_geometry_columns"});
}

bool S_is_write_action(int action)
{
    switch (action) {
    case SQLITE_CREATE_INDEX: case SQLITE_CREATE_TABLE: case SQLITE_CREATE_TRIGGER:
    case SQLITE_CREATE_VIEW: case SQLITE_DROP_INDEX: case SQLITE_DROP_TABLE:
    case SQLITE_DROP_TRIGGER: case SQLITE_DROP_VIEW: case SQLITE_ALTER_TABLE:
    case SQLITE_REINDEX: case SQLITE_ANALYZE: case SQLITE_CREATE_VTABLE: case SQLITE_DROP_VTABLE:
        return true;
    default:
        return false;
    }
}

// INSERT, SELECT and UPDATE: records the statement's database, target table and action.
// Answers true when the action writes.
bool S_record_statement(GlobalFuncInfo* info, int action, const char* table, const char* database,
                        const char* trigger_or_view)
{
    if (trigger_or_view && !table) return false;
    if (database) S_name_to_field(info->database_name, database);
    else JXS_wstrcpy(info->database_name, u"main");
    if (table) {
        if (S_is_schema_table(table) || S_is_rtree_subtable(table, info)) return false;
        S_name_to_field(info->target_table, table);
    } else {
        info->target_table[0] = 0;
    }
    info->last_action = info->statement_action = action;
    if (action == SQLITE_SELECT) return false;
    info->write_pending = 1;
    return true;
}

// The database an action works on: ALTER TABLE names it in its first argument, every other
// action in the database argument; an action that names none works on "main".
const char* S_action_database(int action, const char* arg1, const char* database)
{
    if (action == SQLITE_ALTER_TABLE && arg1) return arg1;
    return database ? database : "main";
}

}  // namespace

extern "C" int S_KIV_authorizer_function(void* p, int action, const char* arg1, const char* /*arg2*/,
                                         const char* database, const char* trigger_or_view)
{
    auto* info = static_cast<GlobalFuncInfo*>(p);
    if (!info) return SQLITE_OK;
    if (!info->lookup_preparing) ++info->prepares;
    // The connection's own watch table, written by the watch triggers, is no statement's target.
    if ((action == SQLITE_INSERT || action == SQLITE_READ) && S_is_catalog_watch_table(arg1) && database &&
        strcasecmp(database, "temp") == 0)
        return SQLITE_OK;
    bool writes = false;
    bool record = false;
    switch (action) {
    case SQLITE_INSERT: case SQLITE_SELECT: case SQLITE_UPDATE:
        writes = S_record_statement(info, action, arg1, database, trigger_or_view);
        break;
    case SQLITE_READ:
        if (arg1 && info->last_action == SQLITE_SELECT && !S_is_catalog_table(arg1, info))
            S_name_to_field(info->read_table, arg1);
        break;
    case SQLITE_FUNCTION:
        break;
    case SQLITE_DELETE:
        writes = record = !(arg1 && S_is_rtree_subtable(arg1, info));
        break;
    default:
        writes = S_is_write_action(action);
        record = true;
        break;
    }
    if (writes) info->write_pending = 1;
    if (record) info->last_action = action;
    // A schema statement, a file attached or detached, or a write into a catalog of geometry
    // columns: the column checks are compared after the statement.
    if ((writes && action != SQLITE_INSERT && action != SQLITE_UPDATE && action != SQLITE_DELETE) ||
        action == SQLITE_ATTACH || action == SQLITE_DETACH || action == SQLITE_CREATE_TEMP_TABLE ||
        action == SQLITE_CREATE_TEMP_VIEW || action == SQLITE_DROP_TEMP_TABLE || action == SQLITE_DROP_TEMP_VIEW ||
        ((action == SQLITE_INSERT || action == SQLITE_UPDATE || action == SQLITE_DELETE) && arg1 &&
         S_is_one_of(arg1, {"st_geometry_columns", "gpkg_geometry_columns", "gpkg_extensions"})))
        S_note_schema_change(info);
    // A schema statement or a file attached or detached: the watches of the spatial reference
    // tables are made again before they are relied on.
    if ((writes && action != SQLITE_INSERT && action != SQLITE_UPDATE && action != SQLITE_DELETE) ||
        action == SQLITE_ATTACH || action == SQLITE_DETACH || action == SQLITE_CREATE_TEMP_TABLE ||
        action == SQLITE_DROP_TEMP_TABLE)
        ++info->schema_epoch;
    // What the connection keeps of its catalogs (the SRID cache, the catalog kind of main) is
    // looked at again after a statement that may change them is prepared: a write into a spatial
    // reference or catalog table, a schema statement, a transaction's or a savepoint's end
    // (which may take a change back), a file attached or detached. Other connections' commits
    // and copies into a file change SQLite's version of the file instead.
    if ((writes && action != SQLITE_INSERT && action != SQLITE_UPDATE && action != SQLITE_DELETE) ||
        action == SQLITE_TRANSACTION || action == SQLITE_SAVEPOINT || action == SQLITE_ATTACH ||
        action == SQLITE_DETACH ||
        ((action == SQLITE_INSERT || action == SQLITE_UPDATE || action == SQLITE_DELETE) && arg1 &&
         S_is_one_of(arg1, {"st_spatial_reference_systems", "st_aux_spatial_reference_systems",
                            "gpkg_spatial_ref_sys", "gpkg_contents", "gpkg_geometry_columns",
                            "st_geometry_columns"})))
        ++info->catalog_epoch;
    // The read-only rule looks at the database of this very action, so a write to another
    // database never lets a later write to main through, nor blocks a later read of main.
    if (writes && info->main_is_read_only &&
        strcasecmp(S_action_database(action, arg1, database), "main") == 0) {
        info->write_pending = 0;
        return SQLITE_DENY;
    }
    return SQLITE_OK;
}
