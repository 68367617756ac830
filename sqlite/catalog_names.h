// Names of the catalog tables as UTF-16 text: each maker writes "<database>.<table>" when
// a database name is given (non-empty), else the bare table name. The caller's buffer
// holds the name plus a database prefix. Names are written unquoted; statements that use
// them quote the parts with S_SQLstring_concat_identifierW.
#pragma once
#include "shape/model/support/jxs_wchar.h"

#ifdef __cplusplus
extern "C" {
#endif

void db_make_geocol_table_name(const WChar* database, WChar* out);
void db_make_spatref_table_name(const WChar* database, WChar* out);
void db_make_spataux_table_name(const WChar* database, WChar* out);
void db_make_vtspindex_table_name(const WChar* database, WChar* out);
void db_make_geopackage_contents_table_name(const WChar* database, WChar* out);
void db_make_geopackage_geocol_table_name(const WChar* database, WChar* out);
void db_make_geopackage_spatref_table_name(const WChar* database, WChar* out);
void db_make_geopackage_extensions_table_name(const WChar* database, WChar* out);
void db_make_geopackage_datacol_table_name(const WChar* database, WChar* out);
void db_make_geopackage_constraints_table_name(const WChar* database, WChar* out);
void db_make_geopackage_metadataref_table_name(const WChar* database, WChar* out);
void db_make_rowid_generators_table_name(const WChar* database, WChar* out);
void db_make_table_registry_table_name(const WChar* database, WChar* out);
void db_make_spatialite_geocol_table_name(const WChar* database, WChar* out);
void db_make_spatialite_spatref_table_name(const WChar* database, WChar* out);

// Always the bare "st_spatial_reference_systems".
void db_make_srid_table_name(const WChar* ignored, WChar* out);
// "temp.st_gpvtspindex_interface" / "temp.st_slvtspindex_interface" when temp is non-zero.
void db_make_geopackage_vtspindex_table_name(int temp, WChar* out);
void db_make_spatialite_vtspindex_table_name(int temp, WChar* out);
// Index type 2: "<database>.idx_<table>_<column>" (database given, even empty) or
// "idx_<table>_<column>"; any other type: the empty name.
void db_make_spatialite_spindex_table_name(const WChar* database, const WChar* table, const WChar* column,
                                           int index_type, WChar* out);

#ifdef __cplusplus
}
#endif
