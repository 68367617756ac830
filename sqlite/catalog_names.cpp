// The catalog table-name makers: one constant name per catalog table, optionally
// prefixed with the database name.
#include "sqlite/catalog_names.h"

#include "shape/model/support/jxs_wstring.h"

namespace {

// Widens each byte to one UTF-16 unit, so the text must be ASCII; going through unsigned char
// keeps a byte above 0x7F from being sign-extended. The terminator is written too, which needs
// strlen(text) + 1 units at out.
void S_put(WChar* out, const char* text)
{
    while (*text) *out++ = static_cast<WChar>(static_cast<unsigned char>(*text++));
    *out = 0;
}

// Shared body of the makers. For "main" and "gpkg_contents", end moves to out + 4, the dot
// overwrites the copied terminator and the table name follows from out + 5. A null or empty
// database leaves end at out, giving the bare name. No length is checked, so the buffer must hold
// both parts, the dot and the terminator.
void S_make(const WChar* database, const char* table, WChar* out)
{
    if (!out) return;
    WChar* end = out;
    if (database && *database) {
        JXS_wstrcpy(out, database);
        end = out + JXS_wstrlen(out);
        *end++ = u'.';
    }
    S_put(end, table);
}

}  // namespace

#define QUILLET_TABLE_NAME_MAKER(fn, table) \
    extern "C" void fn(const WChar* database, WChar* out) { S_make(database, table, out); }

QUILLET_TABLE_NAME_MAKER(db_make_geocol_table_name, "st_geometry_columns")
QUILLET_TABLE_NAME_MAKER(db_make_spatref_table_name, "st_spatial_reference_systems")
QUILLET_TABLE_NAME_MAKER(db_make_spataux_table_name, "st_aux_spatial_reference_systems")
QUILLET_TABLE_NAME_MAKER(db_make_vtspindex_table_name, "st_vtspindex_interface")
QUILLET_TABLE_NAME_MAKER(db_make_geopackage_contents_table_name, "gpkg_contents")
QUILLET_TABLE_NAME_MAKER(db_make_geopackage_geocol_table_name, "gpkg_geometry_columns")
QUILLET_TABLE_NAME_MAKER(db_make_geopackage_spatref_table_name, "gpkg_spatial_ref_sys")
QUILLET_TABLE_NAME_MAKER(db_make_geopackage_extensions_table_name, "gpkg_extensions")
QUILLET_TABLE_NAME_MAKER(db_make_geopackage_datacol_table_name, "gpkg_data_columns")
QUILLET_TABLE_NAME_MAKER(db_make_geopackage_constraints_table_name, "gpkg_data_column_constraints")
QUILLET_TABLE_NAME_MAKER(db_make_geopackage_metadataref_table_name, "gpkg_metadata_reference")
QUILLET_TABLE_NAME_MAKER(db_make_rowid_generators_table_name, "PDL_RowidGenerators")
QUILLET_TABLE_NAME_MAKER(db_make_table_registry_table_name, "PDL_TableRegistry")
QUILLET_TABLE_NAME_MAKER(db_make_spatialite_geocol_table_name, "geometry_columns")
QUILLET_TABLE_NAME_MAKER(db_make_spatialite_spatref_table_name, "spatial_ref_sys")

extern "C" void db_make_srid_table_name(const WChar*, WChar* out)
{
    S_make(nullptr, "st_spatial_reference_systems", out);
}

extern "C" void db_make_geopackage_vtspindex_table_name(int temp, WChar* out)
{
    // The "temp." prefix is part of the literal, so no database is passed on to S_make.
    S_make(nullptr, temp ? "temp.st_gpvtspindex_interface" : "st_gpvtspindex_interface", out);
}

extern "C" void db_make_spatialite_vtspindex_table_name(int temp, WChar* out)
{
    S_make(nullptr, temp ? "temp.st_slvtspindex_interface" : "st_slvtspindex_interface", out);
}

extern "C" void db_make_spatialite_spindex_table_name(const WChar* database, const WChar* table,
                                                      const WChar* column, int index_type, WChar* out)
{
    if (!out) return;
    // Emptied before the type test, so an unsupported index type leaves a terminated empty name
    // rather than old buffer content.
    out[0] = 0;
    if (index_type != 2) return;
    // Only null skips the prefix here, unlike in S_make: an empty database still writes the dot,
    // as in ".idx_roads_geom".
    if (database) {
        JXS_wstrcpy(out, database);
        S_put(out + JXS_wstrlen(out), ".");
    }
    // Each append searches for the terminator left by the one before. A null table or column adds
    // nothing, but the underscore stays: a null table with "geom" gives "idx__geom".
    S_put(out + JXS_wstrlen(out), "idx_");
    if (table) JXS_wstrcat(out, table);
    S_put(out + JXS_wstrlen(out), "_");
    if (column) JXS_wstrcat(out, column);
}
