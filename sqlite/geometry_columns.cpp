// Geometry-column lookups in the native and GeoPackage catalogs. Database and column names
// go into the SQL as quoted identifiers, table and column values as bound parameters.
#include "sqlite/geometry_columns.h"

#include <string.h>
#include <strings.h>
#include "shape/kernel/sg_verify.h"
#include "shape/model/sg_memory.h"
#include "shape/model/sg_shape.h"
#include "shape/model/sg_units.h"
#include "shape/model/support/jxs_wstring.h"
#include "sqlite/geometry_types.h"
#include "sqlite/sql_text.h"

namespace geometry_columns {

bool S_given(const WChar* name) { return name && *name; }

// Appends "<quoted database>.<table>" or the bare table.
int S_append_table(SQLstring* sql, const WChar* database, const char* table)
{
    if (S_given(database) && (S_SQLstring_concat_identifierW(sql, database) || S_SQLstring_concat(sql, ".")))
        return SQLITE_NOMEM;
    return S_SQLstring_concat(sql, table) ? SQLITE_NOMEM : SQLITE_OK;
}

// Appends the pieces in order; the identifier piece (when not null) is quoted.
int S_append(SQLstring* sql, std::initializer_list<const char*> pieces)
{
    for (const char* p : pieces)
        if (S_SQLstring_concat(sql, p)) return SQLITE_NOMEM;
    return SQLITE_OK;
}

// Prepares the statement and binds the UTF-16 values in order.
int S_prepare_bound(sqlite3* db, const SQLstring& sql, std::initializer_list<const WChar*> values, sqlite3_stmt** stmt)
{
    *stmt = nullptr;
    int rc = sqlite3_prepare16_v2(db, sql.buffer, -1, stmt, nullptr);
    int parameter = 0;
    for (const WChar* v : values) {
        if (rc != SQLITE_OK) break;
        rc = sqlite3_bind_text16(*stmt, ++parameter, v ? v : u"", -1, SQLITE_STATIC);
    }
    if (rc != SQLITE_OK) {
        sqlite3_finalize(*stmt);
        *stmt = nullptr;
    }
    return rc;
}

// Copies a UTF-16 column value into a field, cut to its size.
void S_copy_field(WChar* field, int units, const WChar* value)
{
    JXS_wstrncpy(field, value, units - 1);
    field[units - 1] = 0;
}

int S_geopackage_type_code(const char* name)
{
    static const struct {
        const char* name;
        int code;
    } kTypes[] = {{"GEOMETRY", 0}, {"POINT", 1}, {"LINESTRING", 3}, {"POLYGON", 5},
                  {"MULTIPOINT", 7}, {"MULTILINESTRING", 9}, {"MULTIPOLYGON", 11}};
    for (const auto& t : kTypes)
        if (strcasecmp(name, t.name) == 0) return t.code;
    return 0;
}

}  // namespace geometry_columns

using namespace geometry_columns;

extern "C" int S_gcid_from_geocols(sqlite3* db, const WChar* database, const WChar* table, int* gcid, int* ogc_type,
                                   int* coord_dimension, SpatialIndexInfo* index, int* status)
{
    *status = 0;
    SQLstring sql{};
    int rc = S_append(&sql, {"SELECT gcid,geometry_type", index ? ",spatial_index_type,f_geometry_column" : "",
                             " FROM "});
    if (rc == SQLITE_OK) rc = S_append_table(&sql, database, "st_geometry_columns");
    if (rc == SQLITE_OK) rc = S_append(&sql, {" WHERE f_table_name = ? COLLATE nocase"});
    sqlite3_stmt* stmt = nullptr;
    if (rc == SQLITE_OK) rc = S_prepare_bound(db, sql, {table}, &stmt);
    sqlite3_free(sql.buffer);
    if (rc != SQLITE_OK) return rc;
    rc = sqlite3_step(stmt);
    if (rc != SQLITE_ROW) {
        sqlite3_finalize(stmt);
        if (rc != SQLITE_DONE) return rc;
        *status = DB_GEOMETRY_ENTRY_NOT_FOUND;
        return SQLITE_OK;
    }
    if (gcid) *gcid = sqlite3_column_int(stmt, 0);
    db_new_geo_type_to_old(sqlite3_column_int(stmt, 1), ogc_type, coord_dimension);
    if (index) {
        // A NULL index type reads as "NONE", what the catalog holds for a column without an
        // index; a NULL column name is an entry for no column. Only a value that could not be
        // converted is out of memory.
        const auto* kind = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 2));
        const auto* column = static_cast<const WChar*>(sqlite3_column_text16(stmt, 3));
        const bool kind_lost = !kind && sqlite3_column_type(stmt, 2) != SQLITE_NULL;
        const bool column_lost = !column && sqlite3_column_type(stmt, 3) != SQLITE_NULL;
        if (kind_lost || column_lost) {
            sqlite3_finalize(stmt);
            return SQLITE_NOMEM;
        }
        if (!column) {
            sqlite3_finalize(stmt);
            *status = DB_GEOMETRY_ENTRY_NOT_FOUND;
            return SQLITE_OK;
        }
        if (!kind) kind = "NONE";
        S_copy_field(index->column, SPINDEX_COLUMN_UNITS, column);
        index->index_table[0] = 0;
        index->index_type = SPINDEX_NONE;
        if (strcasecmp(kind, "RTREEXY") == 0) {
            index->index_type = SPINDEX_RTREEXY;
            db_make_spindex_table_name(S_given(database) ? database : nullptr, table, column, SPINDEX_RTREEXY,
                                       index->index_table);
        } else if (strcasecmp(kind, "VIRTUALXY") == 0) {
            index->index_type = SPINDEX_VIRTUALXY;
        }
    }
    sqlite3_finalize(stmt);
    return SQLITE_OK;
}

extern "C" int S_geopackage_spindex_exists(sqlite3* db, const WChar* database, const WChar* table,
                                           const WChar* column, int* exists)
{
    *exists = 0;
    SQLstring sql{};
    int rc = S_append(&sql, {"SELECT extension_name FROM "});
    if (rc == SQLITE_OK) rc = S_append_table(&sql, database, "gpkg_extensions");
    if (rc == SQLITE_OK)
        rc = S_append(&sql, {" WHERE table_name = ? COLLATE nocase AND column_name = ? COLLATE nocase AND "
                             "extension_name = 'gpkg_rtree_index' COLLATE nocase"});
    sqlite3_stmt* stmt = nullptr;
    if (rc == SQLITE_OK) rc = S_prepare_bound(db, sql, {table, column}, &stmt);
    sqlite3_free(sql.buffer);
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW) {
            // A row whose extension name is NULL registers nothing.
            *exists = sqlite3_column_type(stmt, 0) != SQLITE_NULL;
            rc = SQLITE_OK;
        } else if (rc == SQLITE_DONE) {
            rc = SQLITE_OK;
        }
    }
    // A GeoPackage without the extensions table registers no R-tree.
    if (rc != SQLITE_OK && rc != SQLITE_NOMEM && strncasecmp(sqlite3_errmsg(db), "no such table:", 14) == 0)
        rc = SQLITE_OK;
    sqlite3_finalize(stmt);
    return rc;
}

extern "C" int S_geocol_from_geopackage(sqlite3* db, const WChar* database, const WChar* table, const WChar* column,
                                        const GlobalFuncInfo* info, int* gcid, int* ogc_type, int* coord_dimension,
                                        SpatialIndexInfo* index, int* status)
{
    *status = 0;
    WChar type_column[GFI_TYPE_COLUMN_BYTES];
    JXS_WCharsFromAChars(type_column, info->geometry_type_column, -1);
    SQLstring sql{};
    int rc = S_append(&sql, {"SELECT "});
    if (rc == SQLITE_OK && S_SQLstring_concat_identifierW(&sql, type_column)) rc = SQLITE_NOMEM;
    if (rc == SQLITE_OK) rc = S_append(&sql, {",z,m", " FROM "});
    if (rc == SQLITE_OK) rc = S_append_table(&sql, database, "gpkg_geometry_columns");
    if (rc == SQLITE_OK)
        rc = S_append(&sql, {" WHERE table_name = ? COLLATE nocase AND ", "column_name = ? COLLATE nocase"});
    sqlite3_stmt* stmt = nullptr;
    if (rc == SQLITE_OK) rc = S_prepare_bound(db, sql, {table, column}, &stmt);
    sqlite3_free(sql.buffer);
    if (rc != SQLITE_OK) return rc;
    rc = sqlite3_step(stmt);
    if (rc != SQLITE_ROW) {
        sqlite3_finalize(stmt);
        if (rc != SQLITE_DONE) return rc;
        *status = DB_GEOMETRY_ENTRY_NOT_FOUND;
        return SQLITE_OK;
    }
    // A NULL type name reads as GEOMETRY, as a name the catalog does not know does.
    const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    if (!name && sqlite3_column_type(stmt, 0) != SQLITE_NULL) {
        sqlite3_finalize(stmt);
        return SQLITE_NOMEM;
    }
    if (ogc_type) *ogc_type = S_geopackage_type_code(name ? name : "GEOMETRY");
    // 2, plus 1 for z and 1 for m: an M-only column counts 3.
    if (coord_dimension) *coord_dimension = 2 + (sqlite3_column_int(stmt, 1) > 0) + (sqlite3_column_int(stmt, 2) > 0);
    if (gcid) *gcid = 0;
    sqlite3_finalize(stmt);
    if (!index) return SQLITE_OK;
    int exists = 0;
    if ((rc = S_geopackage_spindex_exists(db, database, table, column, &exists)) != SQLITE_OK) return rc;
    index->index_type = exists ? SPINDEX_RTREEXY : SPINDEX_NONE;
    index->index_table[0] = 0;
    if (exists) db_make_geopackage_spindex_table_name(nullptr, table, column, SPINDEX_RTREEXY, index->index_table);
    S_copy_field(index->column, SPINDEX_COLUMN_UNITS, column);
    return SQLITE_OK;
}

extern "C" int S_geopackage_geocols(sqlite3* db, const WChar* database, const WChar* table,
                                    const GlobalFuncInfo* info, SpatialIndexInfo** out, int* count)
{
    *count = 0;
    *out = nullptr;
    WChar type_column[GFI_TYPE_COLUMN_BYTES];
    JXS_WCharsFromAChars(type_column, info->geometry_type_column, -1);
    SQLstring sql{};
    int rc = S_append(&sql, {"SELECT "});
    if (rc == SQLITE_OK && S_SQLstring_concat_identifierW(&sql, type_column)) rc = SQLITE_NOMEM;
    if (rc == SQLITE_OK) rc = S_append(&sql, {",column_name", " FROM "});
    if (rc == SQLITE_OK) rc = S_append_table(&sql, database, "gpkg_geometry_columns");
    if (rc == SQLITE_OK) rc = S_append(&sql, {" WHERE table_name = ? COLLATE nocase"});
    sqlite3_stmt* stmt = nullptr;
    if (rc == SQLITE_OK) rc = S_prepare_bound(db, sql, {table}, &stmt);
    sqlite3_free(sql.buffer);
    if (rc != SQLITE_OK) return rc;
    rc = sqlite3_step(stmt);
    if (rc != SQLITE_ROW) {
        sqlite3_finalize(stmt);
        return rc == SQLITE_DONE ? SQLITE_OK : rc;
    }
    const auto* column = static_cast<const WChar*>(sqlite3_column_text16(stmt, 1));
    auto* entry = static_cast<SpatialIndexInfo*>(sqlite3_malloc(sizeof(SpatialIndexInfo)));
    if (sqlite3_column_type(stmt, 0) == SQLITE_NULL || !column || !entry) {
        sqlite3_free(entry);
        sqlite3_finalize(stmt);
        return SQLITE_NOMEM;
    }
    S_copy_field(entry->column, SPINDEX_COLUMN_UNITS, column);
    sqlite3_finalize(stmt);
    int exists = 0;
    if ((rc = S_geopackage_spindex_exists(db, database, table, entry->column, &exists)) != SQLITE_OK) {
        sqlite3_free(entry);
        return rc;
    }
    entry->index_type = exists ? SPINDEX_RTREEXY : SPINDEX_NONE;
    entry->index_table[0] = 0;
    if (exists) db_make_geopackage_spindex_table_name(database, table, entry->column, SPINDEX_RTREEXY, entry->index_table);
    *out = entry;
    *count = 1;
    return SQLITE_OK;
}

namespace {

// A line's points compare by z and by measure, and a simple line with z is tested for crossings in
// three dimensions: with z dropped or added, or its measures dropped, a line is verified again as
// its text reads back, a simple line when it does not cross itself (whatever it was before), else
// a line; a vertex repeated in what is left of it (x and y, with z or measure where kept) is
// dropped.
SgStatus S_line_verified_again(SgShape* s)
{
    const int16_t low = static_cast<int16_t>(s->entity & 0xFF), multi = static_cast<int16_t>(s->entity & SG_ENTITY_MULTIPART);
    if (low != SG_ENTITY_LINE && low != SG_ENTITY_SIMPLE_LINE) return SG_SUCCESS;
    // A line that was no simple line only for a vertex repeated in x and y with another z or
    // measure is one once they are gone, as its text reads.
    s->entity = static_cast<int16_t>(multi | SG_ENTITY_SIMPLE_LINE);
    if (SgsShapeVerify(s) == SG_SUCCESS) return SG_SUCCESS;
    s->entity = static_cast<int16_t>(multi | SG_ENTITY_LINE);
    return SgsShapeVerify(s);
}

}  // namespace

extern "C" int S_shape_to_column_dimensions(SgShape* s, int flags)
{
    if (s->parametric) return 0;
    // The native writer leaves out what the flags lack; the GeoPackage writer writes the
    // arrays the shape has, so those go here.
    // Both go before the line is verified again: a vertex repeated in x and y is kept while its z
    // or its measure differs from its neighbour's, and must go once neither is stored.
    const bool drop_z = !(flags & GEO_EFLAG_Z) && s->zvalues, drop_m = !(flags & GEO_EFLAG_M) && s->mvalues;
    if (drop_z) {
        SgsFree(s->zvalues);
        s->zvalues = nullptr;
    }
    if (drop_m) {
        SgsFree(s->mvalues);
        s->mvalues = nullptr;
    }
    if (drop_z || drop_m) {
        if (SgStatus st = S_line_verified_again(s)) return st;
    }
    const bool add_z = (flags & GEO_EFLAG_Z) && !s->zvalues, add_m = (flags & GEO_EFLAG_M) && !s->mvalues;
    if (!add_z && !add_m) return 0;
    int64_t z0 = 0;
    if (add_z) {
        if (SgStatus st = SgsValueToSystem(&z0, s->coordref->falsez, s->coordref->zunits, 0.0)) return st;
    }
    if (SgStatus st = SgsShapeAllocate(s, s->numpts > 0 ? s->numpts : 1, add_z ? 1 : 0, add_m ? 1 : 0)) return st;
    for (int32_t i = 0; i < s->numpts; ++i) {
        if (add_z) s->zvalues[i] = z0;
        if (add_m) s->mvalues[i] = -1;  // no measure
    }
    return add_z ? S_line_verified_again(s) : 0;
}
