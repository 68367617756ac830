// Lookups in the geometry-column catalogs (native st_geometry_columns, GeoPackage
// gpkg_geometry_columns with R-tree registrations in gpkg_extensions), and the shaping of a
// geometry's dimensions to a registered column's.
#pragma once
#include "shape/model/sg_types.h"
#include "shape/model/support/jxs_wchar.h"
#include "sqlite/global_func_info.h"
#include "sqlite/spindex_names.h"

// Status of a table or column that has no catalog row.
#define DB_GEOMETRY_ENTRY_NOT_FOUND (-268)
// Code units of the column name of SpatialIndexInfo, terminator included.
#define SPINDEX_COLUMN_UNITS 257

// The spatial-index facts of one geometry column.
struct SpatialIndexInfo {
    int index_type;                             // SPINDEX_NONE, SPINDEX_RTREEXY or SPINDEX_VIRTUALXY
    WChar index_table[DB_SPINDEX_NAME_UNITS];   // the R-tree as SQL names it; empty unless RTREEXY
    WChar column[SPINDEX_COLUMN_UNITS];         // the geometry column
};

#ifdef __cplusplus
extern "C" {
#endif

// Every lookup answers a SQLite code (7 for memory) and searches DATABASE (null or empty: the
// unqualified catalog table). A missing registration is *status -268 with the outs unset.

// The first st_geometry_columns row of TABLE (any case): gcid, OgcGeometryType and coordinate
// dimension of its geometry_type, and with INDEX its index type, R-tree name and column.
int S_gcid_from_geocols(sqlite3* db, const WChar* database, const WChar* table, int* gcid, int* ogc_type,
                        int* coord_dimension, SpatialIndexInfo* index, int* status);
// The gpkg_geometry_columns row of TABLE and COLUMN (any case); gcid is always 0. The R-tree
// name of INDEX is the bare rtree_<table>_<column>.
int S_geocol_from_geopackage(sqlite3* db, const WChar* database, const WChar* table, const WChar* column,
                             const GlobalFuncInfo* info, int* gcid, int* ogc_type, int* coord_dimension,
                             SpatialIndexInfo* index, int* status);
// The first gpkg_geometry_columns row of TABLE as a new one-entry array (host allocator, freed
// by the caller) with the database-qualified R-tree name; *count 0 and *out null without one.
int S_geopackage_geocols(sqlite3* db, const WChar* database, const WChar* table, const GlobalFuncInfo* info,
                         SpatialIndexInfo** out, int* count);
// *exists 1 when gpkg_extensions registers an R-tree for TABLE.COLUMN; a GeoPackage without
// gpkg_extensions has none.
int S_geopackage_spindex_exists(sqlite3* db, const WChar* database, const WChar* table, const WChar* column,
                                int* exists);

// Gives a result shape the z and m arrays that a registered column's compress flags ask for
// and the shape lacks (z at plane 0, m without measure), and drops those the flags lack, so
// the stored coordinates carry the dimensions that the stored kind names. Parametric shapes
// keep their own. 0 or a shape status.
int S_shape_to_column_dimensions(SgShape* shape, int flags);

#ifdef __cplusplus
}
#endif
