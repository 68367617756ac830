// The virtual-table modules of the SQL layer: their process-wide module records, the
// methods each record points at, and their registration on a connection with the
// connection's context as client data.
#pragma once
#include "sqlite/global_func_info.h"

#ifdef __cplusplus
extern "C" {
#endif

// Registers MODULE under NAME with the context as client data; the registration holds the
// context until SQLite drops the module. Answers the host's code.
int S_create_module(sqlite3* db, const char* name, const sqlite3_module* module, GlobalFuncInfo* info);

// Fill the static module records (the same values on every connection) and register them.
int S_register_vtspindex_module(sqlite3* db, GlobalFuncInfo* info);
int S_register_vsrs_module(sqlite3* db, GlobalFuncInfo* info);
int S_register_vogr_module(sqlite3* db, GlobalFuncInfo* info);
int S_register_vogrinfo_module(sqlite3* db, GlobalFuncInfo* info);
int S_register_gpvtspindex_module(sqlite3* db, GlobalFuncInfo* info);
// Registers GPVTSpIndex and creates temp.st_gpvtspindex_interface.
int S_geopackage_virtual_index_create(sqlite3* db, GlobalFuncInfo* info);

// The methods, by module.
#define QUILLET_VTAB_READ_METHODS(P)                                                          \
    int P##_BestIndex(sqlite3_vtab*, sqlite3_index_info*);                                    \
    int P##_Open(sqlite3_vtab*, sqlite3_vtab_cursor**);                                       \
    int P##_Close(sqlite3_vtab_cursor*);                                                      \
    int P##_Filter(sqlite3_vtab_cursor*, int, const char*, int, sqlite3_value**);             \
    int P##_Next(sqlite3_vtab_cursor*);                                                       \
    int P##_EOD(sqlite3_vtab_cursor*);                                                        \
    int P##_Column(sqlite3_vtab_cursor*, sqlite3_context*, int);                              \
    int P##_Rowid(sqlite3_vtab_cursor*, sqlite3_int64*);                                      \
    int P##_Disconnect(sqlite3_vtab*);

typedef int (*S_vtab_constructor)(sqlite3*, void*, int, const char* const*, sqlite3_vtab**, char**);

int S_VTSpIndex_Create(sqlite3*, void*, int, const char* const*, sqlite3_vtab**, char**);
int S_VTSpIndex_Rename(sqlite3_vtab*, const char*);
QUILLET_VTAB_READ_METHODS(S_VTSpIndex)

int S_GPVTSpIndex_Create(sqlite3*, void*, int, const char* const*, sqlite3_vtab**, char**);
int S_GPVTSpIndex_Rename(sqlite3_vtab*, const char*);
QUILLET_VTAB_READ_METHODS(S_GPVTSpIndex)

int S_VSRS_Create(sqlite3*, void*, int, const char* const*, sqlite3_vtab**, char**);
int S_VSRS_Connect(sqlite3*, void*, int, const char* const*, sqlite3_vtab**, char**);
int S_VSRS_Destroy(sqlite3_vtab*);
int S_VSRS_Update(sqlite3_vtab*, int, sqlite3_value**, sqlite3_int64*);
int S_VSRS_Rename(sqlite3_vtab*, const char*);
QUILLET_VTAB_READ_METHODS(S_VSRS)

int S_VOGR_Create(sqlite3*, void*, int, const char* const*, sqlite3_vtab**, char**);
int S_VOGR_Connect(sqlite3*, void*, int, const char* const*, sqlite3_vtab**, char**);
int S_VOGR_Destroy(sqlite3_vtab*);
int S_VOGR_Update(sqlite3_vtab*, int, sqlite3_value**, sqlite3_int64*);
int S_VOGR_Begin(sqlite3_vtab*);
int S_VOGR_Sync(sqlite3_vtab*);
int S_VOGR_Commit(sqlite3_vtab*);
int S_VOGR_Rollback(sqlite3_vtab*);
int S_VOGR_FindFunction(sqlite3_vtab*, int, const char*,
                        void (**)(sqlite3_context*, int, sqlite3_value**), void**);
int S_VOGR_Rename(sqlite3_vtab*, const char*);
QUILLET_VTAB_READ_METHODS(S_VOGR)

int S_VOGRINFO_Create(sqlite3*, void*, int, const char* const*, sqlite3_vtab**, char**);
QUILLET_VTAB_READ_METHODS(S_VOGRINFO)

#ifdef __cplusplus
}
#endif
