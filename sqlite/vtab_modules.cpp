// Module records of the virtual-table modules and their registration. Each record is
// process-wide and filled with the same methods on every connection before it is
// registered; the connection's context travels as client data.
#include "sqlite/vtab_modules.h"

#include <string.h>
#include "sqlite/c_firewall.h"

static sqlite3_module vtspindex_module;
static sqlite3_module gpvtspindex_module;
static sqlite3_module vsrs_module;
static sqlite3_module vtogr_module;
static sqlite3_module vtogrinfo_module;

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
    memset(&vtspindex_module, 0, sizeof vtspindex_module);
    QUILLET_FILL_READ_SLOTS(vtspindex_module, S_VTSpIndex)
    vtspindex_module.xCreate = vtspindex_module.xConnect = S_FIREWALL(S_VTSpIndex_Create);
    vtspindex_module.xDestroy = S_FIREWALL(S_VTSpIndex_Disconnect);
    vtspindex_module.xRename = S_FIREWALL(S_VTSpIndex_Rename);
    return S_create_module(db, "VTSpIndex", &vtspindex_module, info);
}

extern "C" int S_register_gpvtspindex_module(sqlite3* db, GlobalFuncInfo* info)
{
    memset(&gpvtspindex_module, 0, sizeof gpvtspindex_module);
    QUILLET_FILL_READ_SLOTS(gpvtspindex_module, S_GPVTSpIndex)
    gpvtspindex_module.xCreate = gpvtspindex_module.xConnect = S_FIREWALL(S_GPVTSpIndex_Create);
    gpvtspindex_module.xDestroy = S_FIREWALL(S_GPVTSpIndex_Disconnect);
    gpvtspindex_module.xRename = S_FIREWALL(S_GPVTSpIndex_Rename);
    return S_create_module(db, "GPVTSpIndex", &gpvtspindex_module, info);
}

extern "C" int S_register_vsrs_module(sqlite3* db, GlobalFuncInfo* info)
{
    memset(&vsrs_module, 0, sizeof vsrs_module);
    QUILLET_FILL_READ_SLOTS(vsrs_module, S_VSRS)
    vsrs_module.xCreate = S_FIREWALL(S_VSRS_Create);
    vsrs_module.xConnect = S_FIREWALL(S_VSRS_Connect);
    vsrs_module.xDestroy = S_FIREWALL(S_VSRS_Destroy);
    vsrs_module.xUpdate = S_FIREWALL(S_VSRS_Update);
    vsrs_module.xRename = S_FIREWALL(S_VSRS_Rename);
    return S_create_module(db, "VSRS", &vsrs_module, info);
}

extern "C" int S_register_vogr_module(sqlite3* db, GlobalFuncInfo* info)
{
    memset(&vtogr_module, 0, sizeof vtogr_module);
    QUILLET_FILL_READ_SLOTS(vtogr_module, S_VOGR)
    vtogr_module.xCreate = S_FIREWALL(S_VOGR_Create);
    vtogr_module.xConnect = S_FIREWALL(S_VOGR_Connect);
    vtogr_module.xDestroy = S_FIREWALL(S_VOGR_Destroy);
    vtogr_module.xUpdate = S_FIREWALL(S_VOGR_Update);
    vtogr_module.xBegin = S_FIREWALL(S_VOGR_Begin);
    vtogr_module.xSync = S_FIREWALL(S_VOGR_Sync);
    vtogr_module.xCommit = S_FIREWALL(S_VOGR_Commit);
    vtogr_module.xRollback = S_FIREWALL(S_VOGR_Rollback);
    vtogr_module.xFindFunction = S_FIREWALL(S_VOGR_FindFunction);
    vtogr_module.xRename = S_FIREWALL(S_VOGR_Rename);
    return S_create_module(db, "ST_VOGR", &vtogr_module, info);
}

extern "C" int S_register_vogrinfo_module(sqlite3* db, GlobalFuncInfo* info)
{
    memset(&vtogrinfo_module, 0, sizeof vtogrinfo_module);
    QUILLET_FILL_READ_SLOTS(vtogrinfo_module, S_VOGRINFO)
    vtogrinfo_module.xCreate = vtogrinfo_module.xConnect = S_FIREWALL(S_VOGRINFO_Create);
    vtogrinfo_module.xDestroy = S_FIREWALL(S_VOGRINFO_Disconnect);
    return S_create_module(db, "ST_VOGRINFO", &vtogrinfo_module, info);
}
