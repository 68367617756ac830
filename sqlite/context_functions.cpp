// SQL functions over the per-connection context: GetAuthorizerInfo(n) answers one field of
// what the authorizer recorded, ActualMainIsReadOnly() makes database "main" read-only for
// the rest of the connection's life.
#include "sqlite/global_func_info.h"

namespace {
// The marker answered for GetAuthorizerInfo(0): eight bytes that say the extension is
// registered on the connection, without disclosing where the context lives.
constexpr unsigned char kRegisteredMarker[8] = {'Q', 'U', 'I', 'L', 'L', 'E', 'T', 0};
}

extern "C" void S_GetAuthorizerInfo_function(sqlite3_context* context, int argc, sqlite3_value** argv)
{
    auto* info = static_cast<GlobalFuncInfo*>(sqlite3_user_data(context));
    if (!info || argc != 1) return;
    int type = sqlite3_value_type(argv[0]);
    if (type != SQLITE_INTEGER && type != SQLITE_NULL) return;  // NULL result
    sqlite3_int64 n = type == SQLITE_NULL ? 0 : sqlite3_value_int64(argv[0]);
    switch (n) {
    case 0: sqlite3_result_blob(context, kRegisteredMarker, sizeof kRegisteredMarker, SQLITE_TRANSIENT); break;
    case 1: sqlite3_result_text16(context, info->database_name, -1, SQLITE_TRANSIENT); break;
    case 2: sqlite3_result_text16(context, info->target_table, -1, SQLITE_TRANSIENT); break;
    case 3: sqlite3_result_int(context, info->last_action); break;
    case 4: sqlite3_result_int(context, info->statement_action); break;
    case 5: sqlite3_result_text16(context, info->read_table, -1, SQLITE_TRANSIENT); break;
    case 6: sqlite3_result_int(context, info->write_pending); break;
    default: break;  // NULL result
    }
}

extern "C" void S_ActualMainIsReadOnly_function(sqlite3_context* context, int, sqlite3_value**)
{
    auto* info = static_cast<GlobalFuncInfo*>(sqlite3_user_data(context));
    if (!info) return;
    int previous = info->main_is_read_only;
    info->main_is_read_only = 1;
    sqlite3_result_int(context, previous);
}
