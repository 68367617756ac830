// Module records of the virtual-table modules and their registration. Each record is
// process-wide, filled once on its first use (a function-local static, so connections loading
// on several threads at once wait for it) and never written again: SQLite keeps a pointer to it
// for every connection it is registered with, and another connection may be calling through it
// while a new connection registers. The connection's context travels as client data.
#include "sqlite/vtab_modules.h"

#include "sqlite/c_firewall.h"

extern "C" int S_create_module(sqlite3* db, const char* name, const sqlite3_module* module,
                               GlobalFuncInfo* info)
{
    // SQLite runs the destructor also when the registration fails, so the hold is always paired.
    S_hold_GlobalFuncInfo(info);
    return sqlite3_create_module_v2(db, name, module, info, S_FIREWALL(S_free_GlobalFuncInfo));
}

// The slots shared by every read-only module of the layer.
#define QUILLET_FILL_READ_SLOTS(m, P)      \
    (m).iVersion = 1;                      \
    (m).xBestIndex = S_FIREWALL(P##_BestIndex);        \
    (m).xDisconnect = S_FIREWALL(P##_Disconnect);      \
    (m).xOpen = S_FIREWALL(P##_Open);                  \
    (m).xClose = S_FIREWALL(P##_Close);                \
    (m).xFilter = S_FIREWALL(P##_Filter);              \
    (m).xNext = S_FIREWALL(P##_Next);                  \
    (m).xEof = S_FIREWALL(P##_EOD);                    \
    (m).xColumn = S_FIREWALL(P##_Column);              \
    (m).xRowid = S_FIREWALL(P##_Rowid);

extern "C" int S_register_vtspindex_module(sqlite3* db, GlobalFuncInfo* info)
{
    static const sqlite3_module module = [] {
        sqlite3_module m{};
        QUILLET_FILL_READ_SLOTS(m, S_VTSpIndex)
        m.xCreate = m.xConnect = S_FIREWALL(S_VTSpIndex_Create);
        m.xDestroy = S_FIREWALL(S_VTSpIndex_Disconnect);
        m.xRename = S_FIREWALL(S_VTSpIndex_Rename);
        return m;
    }();
    return S_create_module(db, "VTSpIndex", &module, info);
}

extern "C" int S_register_gpvtspindex_module(sqlite3* db, GlobalFuncInfo* info)
{
    static const sqlite3_module module = [] {
        sqlite3_module m{};
        QUILLET_FILL_READ_SLOTS(m, S_GPVTSpIndex)
        m.xCreate = m.xConnect = S_FIREWALL(S_GPVTSpIndex_Create);
        m.xDestroy = S_FIREWALL(S_GPVTSpIndex_Disconnect);
        m.xRename = S_FIREWALL(S_GPVTSpIndex_Rename);
        return m;
    }();
    return S_create_module(db, "GPVTSpIndex", &module, info);
}

extern "C" int S_register_vsrs_module(sqlite3* db, GlobalFuncInfo* info)
{
    static const sqlite3_module module = [] {
        sqlite3_module m{};
        QUILLET_FILL_READ_SLOTS(m, S_VSRS)
        m.xCreate = S_FIREWALL(S_VSRS_Create);
        m.xConnect = S_FIREWALL(S_VSRS_Connect);
        m.xDestroy = S_FIREWALL(S_VSRS_Destroy);
        m.xUpdate = S_FIREWALL(S_VSRS_Update);
        m.xRename = S_FIREWALL(S_VSRS_Rename);
        return m;
    }();
    return S_create_module(db, "VSRS", &module, info);
}

extern "C" int S_register_vogr_module(sqlite3* db, GlobalFuncInfo* info)
{
    static const sqlite3_module module = [] {
        sqlite3_module m{};
        QUILLET_FILL_READ_SLOTS(m, S_VOGR)
        m.xCreate = S_FIREWALL(S_VOGR_Create);
        m.xConnect = S_FIREWALL(S_VOGR_Connect);
        m.xDestroy = S_FIREWALL(S_VOGR_Destroy);
        m.xUpdate = S_FIREWALL(S_VOGR_Update);
        m.xBegin = S_FIREWALL(S_VOGR_Begin);
        m.xSync = S_FIREWALL(S_VOGR_Sync);
        m.xCommit = S_FIREWALL(S_VOGR_Commit);
        m.xRollback = S_FIREWALL(S_VOGR_Rollback);
        m.xFindFunction = S_FIREWALL(S_VOGR_FindFunction);
        m.xRename = S_FIREWALL(S_VOGR_Rename);
        return m;
    }();
    return S_create_module(db, "ST_VOGR", &module, info);
}

extern "C" int S_register_vogrinfo_module(sqlite3* db, GlobalFuncInfo* info)
{
    static const sqlite3_module module = [] {
        sqlite3_module m{};
        QUILLET_FILL_READ_SLOTS(m, S_VOGRINFO)
        m.xCreate = m.xConnect = S_FIREWALL(S_VOGRINFO_Create);
        m.xDestroy = S_FIREWALL(S_VOGRINFO_Disconnect);
        return m;
    }();
    return S_create_module(db, "ST_VOGRINFO", &module, info);
}
