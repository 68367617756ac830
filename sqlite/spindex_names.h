// Vocabulary of the spatial indexes: index types, the names of R-tree tables and their
// triggers in the native and the GeoPackage catalog, the statements that create and drop
// them, and the widening of a search envelope for boxes stored in single precision.
// Every name and statement is UTF-16; identifiers inside statements are quoted.
#pragma once
#include "shape/model/sg_types.h"
#include "shape/model/support/jxs_wchar.h"

// Index types of a geometry column (spatial_index_type "NONE", "RTREEXY", "VIRTUALXY").
#define SPINDEX_NONE 0
#define SPINDEX_RTREEXY 2
#define SPINDEX_VIRTUALXY 6

// Trigger kinds: 0 insert, 1 delete, 2 update, 3 update1 (native: id changed; GeoPackage:
// id kept, geometry present), 4 update2, 5 update3, 6 update4 (GeoPackage only).
#define SPINDEX_TRIGGER_INSERT 0
#define SPINDEX_TRIGGER_DELETE 1
#define SPINDEX_TRIGGER_UPDATE 2
#define SPINDEX_TRIGGER_UPDATE1 3
#define SPINDEX_TRIGGER_UPDATE2 4
#define SPINDEX_TRIGGER_UPDATE3 5
#define SPINDEX_TRIGGER_UPDATE4 6

// Output buffers (code units, terminator included) of the name builders and of the
// statement builders. A result that would not fit is written as the empty text.
#define DB_SPINDEX_NAME_UNITS 2048
#define DB_SPINDEX_DDL_UNITS 16384

#ifdef __cplusplus
extern "C" {
#endif

// Native names: [database.]"st_spindex__<table>_<column>" and
// [database.]"st_<word>_trigger_<table>_<column>". The quoted part doubles any double quote of
// the names; the database is written bare when it is a plain identifier, else quoted.
void db_make_spindex_table_name(const WChar* database, const WChar* table, const WChar* column, int index_type,
                                WChar* out);
void db_make_spindex_trigger_name(const WChar* database, const WChar* table, const WChar* column, int index_type,
                                  int trigger_type, WChar* out);
void db_make_spindex_trigger_drop_statement(const WChar* database, const WChar* table, const WChar* column,
                                            int index_type, int trigger_type, WChar* out);
void db_make_spindex_trigger_create_statement(const WChar* database, const WChar* table, const WChar* column,
                                              int index_type, int trigger_type, WChar* out);
// "CREATE VIRTUAL TABLE <native name> USING RTREE (pkid,minx,maxx,miny,maxy) ".
void db_make_spindex_rtree_create_statement(const WChar* database, const WChar* table, const WChar* column,
                                            WChar* out);

// GeoPackage names, never quoted: [database.]rtree_<table>_<column>[_<word>].
void db_make_geopackage_spindex_table_name(const WChar* database, const WChar* table, const WChar* column,
                                           int index_type, WChar* out);
void db_make_geopackage_spindex_trigger_name(const WChar* database, const WChar* table, const WChar* column,
                                             int index_type, int trigger_type, WChar* out);
void db_make_geopackage_spindex_trigger_drop_statement(const WChar* database, const WChar* table,
                                                       const WChar* column, int index_type, int trigger_type,
                                                       WChar* out);
void db_make_geopackage_spindex_trigger_create_statement(const WChar* database, const WChar* table,
                                                         const WChar* column, const WChar* id_column,
                                                         int index_type, int trigger_type, WChar* out);
// "CREATE VIRTUAL TABLE <GeoPackage name> USING RTREE (id,minx,maxx,miny,maxy) ".
void db_make_geopackage_spindex_rtree_create_statement(const WChar* database, const WChar* table,
                                                       const WChar* column, WChar* out);

// Widens the envelope on every side by twice the largest single-precision rounding error of
// its four values, at least 2^-22, so boxes stored as 32-bit floats are not missed.
void db_expand_envelope_for_rtree(SgEnvelope* envelope);

#ifdef __cplusplus
}
#endif
