// Coordinate references of SRIDs: looked up in the spatial reference table of the statement's
// database (native or GeoPackage catalog), built once and kept in the connection's SRID cache;
// and the coordinate reference that stands for "no coordinate system".
#pragma once
#include "shape/model/sg_types.h"
#include "sqlite/global_func_info.h"

#define DB_SRID_NOT_FOUND (-255)

#ifdef __cplusplus
extern "C" {
#endif

// SQLite code; with 0, *status 0 and *coordref the cached record (not to be freed), or a
// non-zero status (-255 no row, else the failing step's shape status) and nothing cached.
int S_coordref_from_srid(sqlite3* db, GlobalFuncInfo* info, const GlobalFuncInfo* name_source, int srid,
                         SgCoordRef** coordref, int* status);
// The same with the database named directly (null or empty: unqualified).
int S_coordref_from_srid_in(sqlite3* db, GlobalFuncInfo* info, const WChar* database, int srid, SgCoordRef** coordref,
                            int* status);
// The same in the catalog of the form named (GeoPackage or native), whatever the connection's.
int S_coordref_from_srid_of(sqlite3* db, GlobalFuncInfo* info, const WChar* database, int srid, int geopackage,
                            SgCoordRef** coordref, int* status);
// The coordinate reference of a native blob's SRID on a GeoPackage connection: from the native
// catalog of the first attached database whose spatial reference table has the SRID, else from
// the GeoPackage catalog of DATABASE (whose default units are those of the native catalog's
// built-in rows). Codes and status as S_coordref_from_srid.
int S_native_coordref_on_geopackage(sqlite3* db, GlobalFuncInfo* info, const WChar* database, int srid,
                                    SgCoordRef** coordref, int* status);
// The cached coordinate reference of SRID in DATABASE, read from the connection's catalog form,
// or null; runs no SQL.
SgCoordRef* S_coordref_cached(const GlobalFuncInfo* info, const WChar* database, int srid);
// Notes in STAMP what CR, a coordinate reference the lookups answered, is current under now;
// S_coordref_stamp_current answers whether it still is (a change of the row by this connection,
// in the same statement too, makes it not; another connection's becomes visible to the next
// statement only, whose auxiliary data is new).
void S_coordref_stamp(const GlobalFuncInfo* info, const SgCoordRef* cr, CoordRefStamp* stamp);
int S_coordref_stamp_current(const GlobalFuncInfo* info, const CoordRefStamp* stamp);
// The SRID the calling thread's last lookup found no row of (a lookup that answers -255 notes
// it), and whether that catalog was a GeoPackage one; false when none is noted. Taking it clears
// it: a report of -255 names the SRID with it.
int S_take_missing_srid(int* srid, int* geopackage);
// 0, a setter's status, or -2018.
int S_set_unknown_coordref(SgCoordRef* coordref);

#ifdef __cplusplus
}
#endif
