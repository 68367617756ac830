// The definition side of the ST_VOGR module in four files: vtab_ogr_layer.cpp creates,
// connects, drops and renames tables; vtab_ogr_layer_schema.cpp reads the module arguments
// and declares the schema; vtab_ogr_layer_catalog.cpp derives the geometry column's SRID and
// writes its catalog rows; vtab_ogr_layer_arguments.cpp reads a table's arguments back. This
// header holds what one of them calls in another.
#pragma once
#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>
#include "sqlite/vtab_ogr_layer.h"

namespace vogr_definition {

inline constexpr int kNativeDefaultSrid = 500000;
inline constexpr const char* kModule = "ST_VOGR";

inline constexpr const char* kTypeNames[7] = {"GEOMETRY",   "POINT",           "LINESTRING",  "POLYGON",
                                              "MULTIPOINT", "MULTILINESTRING", "MULTIPOLYGON"};

// A failure of creation: the message (host-allocated) and the code to answer.
struct Failure {
    char** err;
    int fail(int rc, const char* format, ...)
    {
        va_list ap;
        va_start(ap, format);
        sqlite3_free(*err);
        *err = sqlite3_vmprintf(format, ap);
        va_end(ap);
        return rc;
    }
};

// Module arguments and the declared schema (vtab_ogr_layer_schema.cpp).

// A dequoted copy of a module argument (host allocator), or null when out of memory.
char* S_argument(const char* text);
bool S_not_given(const char* text);
// The catalog code of an OGR geometry type: 0, 4..6 or 1004..1006; -1 for no geometry column
// and -2 for a collection.
int S_code_of_ogr_type(uint32_t type);
// Reads a supplied geometry type: 0 with *code, or 1 with the message set.
int S_supplied_type(const char* text, int* code, Failure& f);
// Sets the layer code and what follows from it (type filter on request).
void S_take_code(VogrTable* t, int code, bool filter);
// Builds and declares the schema; answers a SQLite code with the message set.
int S_declare(VogrTable* t, const char* table_as_written, Failure& f);

// SRID and catalog rows (vtab_ogr_layer_catalog.cpp).

// Runs one statement with its values bound as text or integers; *no_row tells whether a row
// came back. Answers a SQLite code.
int S_run(sqlite3* db, const char* sql, const char* const* texts, int text_count, int* no_row = nullptr);
// The schema whose catalog the table reads: its own, or main for a table in temp.
const WChar* S_catalog_database(const VogrTable* t);
// The table's database name as UTF-8 (names are at most 32 bytes of UTF-8 on the way in).
void S_database_utf8(const VogrTable* t, char* out, size_t size);
// Reads the stored catalog entry of a connected table; *found false when a GeoPackage holds none.
int S_read_stored_entry(VogrTable* t, int* stored_srid, bool* found, Failure& f);
// Derives the SRID of the geometry column (create: may add rows; connect: checks the stored
// SRID, or, without a stored entry, finds the rows that creation added). GIVEN is
// VOGR_NO_SRID when no srid argument was given; STORED is null without a stored entry.
int S_derive_srid(VogrTable* t, OGRGeomFieldDefnH field, bool create, int given, const int* stored, Failure& f);
// Writes the catalog rows of the geometry column (create only).
int S_register_column(VogrTable* t, Failure& f);

}  // namespace vogr_definition
