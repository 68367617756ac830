// Module ST_VOGR, module arguments and declared schema: dequoted arguments, the geometry type
// of a layer or of the type argument as a catalog code, and the CREATE TABLE statement declared
// for a layer, whose column names are made from the field names so that no name read from a
// data file can add to or change the statement.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <initializer_list>
#include "sqlite/sql_identifiers.h"
#include "sqlite/vtab_ogr_layer_definition.h"

namespace vogr_definition {

// OgcGeometryType of the catalog codes 0..6.
constexpr int kOgcTypes[7] = {0, 1, 3, 5, 7, 9, 11};

// A dequoted copy of a module argument (host allocator), or null when out of memory.
char* S_argument(const char* text)
{
    char* out = static_cast<char*>(sqlite3_malloc64(strlen(text) + 1));
    if (out) S_dequote_and_copy(text, out);
    return out;
}

bool S_not_given(const char* text) { return !text || !*text || strcmp(text, "-") == 0; }

// The catalog code of an OGR geometry type: 0, 4..6, or 1000, 1004..1006 with z; -1 for no
// geometry column and -2 for a collection. The 2.5D flag and the ISO thousands (1000 z, 2000 m,
// 3000 z and m) both give z; a measured layer is read without its measures, which no table of
// the module holds, rather than without its geometry.
int S_code_of_ogr_type(uint32_t type)
{
    const uint32_t flat = type & ~OGR_WKB_25D_BIT;
    const uint32_t dims = flat / 1000;
    if (dims > 3) return -1;
    const bool z = (type & OGR_WKB_25D_BIT) != 0 || dims == 1 || dims == 3;
    switch (flat % 1000) {
    case 0: return z ? 1000 : 0;
    case 1:
    case 4: return z ? 1004 : 4;
    case 2:
    case 5: return z ? 1005 : 5;
    case 3:
    case 6: return z ? 1006 : 6;
    case 7: return -2;
    default: return -1;
    }
}

// Reads a supplied geometry type: 0 with *code, or 1 with the message set.
int S_supplied_type(const char* text, int* code, Failure& f)
{
    char* end = nullptr;
    const long number = strtol(text, &end, 10);
    if (end != text && *end == 0) {
        const long base = number % 1000, dims = number / 1000;
        const bool recognised = number >= 0 && dims <= 3 && (base <= 7 || (base >= 13 && base <= 15));
        if (!recognised) return f.fail(1, "Unrecognized geometry code %d for %s ", static_cast<int>(number), kModule);
        if (dims > 1 || base > 6) return f.fail(1, "Unsupported geometry type for %s.", kModule);
        *code = static_cast<int>(number);
        return 0;
    }
    const char* word = strncasecmp(text, "ST_", 3) == 0 ? text + 3 : text;
    static const char* const kSupported[] = {"geometry", "point", "linestring", "polygon",
                                             "multipoint", "multilinestring", "multipolygon"};
    char z_form[32];
    for (int i = 0; i < 7; ++i) {
        if (strcasecmp(word, kSupported[i]) == 0) return *code = i, 0;
        snprintf(z_form, sizeof z_form, "%sz", kSupported[i]);
        if (strcasecmp(word, z_form) == 0) return *code = 1000 + i, 0;
    }
    static const char* const kUnsupportedBases[] = {"geomcollection", "curve", "surface", "polyhedralsurface"};
    for (const char* base : kUnsupportedBases) {
        for (const char* suffix : {"", "z", "m", "zm"}) {
            snprintf(z_form, sizeof z_form, "%s%s", base, suffix);
            if (strcasecmp(word, z_form) == 0) return f.fail(1, "Unsupported geometry type for %s.", kModule);
        }
    }
    for (const char* base : kSupported) {
        for (const char* suffix : {"m", "zm"}) {
            snprintf(z_form, sizeof z_form, "%s%s", base, suffix);
            if (strcasecmp(word, z_form) == 0) return f.fail(1, "Unsupported geometry type for %s.", kModule);
        }
    }
    return f.fail(1, "Unrecognized geometry type \"%s\"for %s ", text, kModule);
}

// Sets the layer code and what follows from it (type filter on request).
void S_take_code(VogrTable* t, int code, bool filter)
{
    t->layer_code = code;
    if (filter) t->type_filter = kOgcTypes[code % 1000];
}

bool S_is_quote(char c) { return c == '"' || c == '\'' || c == '`' || c == '['; }

// Whether NAME is one quoted identifier and nothing more: it opens with a quote character,
// closes with the matching one at its very end, and every closing character inside is doubled
// (none at all inside square brackets).
bool S_single_quoted_identifier(const char* name, size_t length)
{
    if (length < 2 || !S_is_quote(name[0])) return false;
    const char closing = name[0] == '[' ? ']' : name[0];
    for (size_t i = 1; i < length - 1; ++i) {
        if (name[i] != closing) continue;
        if (closing == ']' || i + 1 >= length - 1 || name[i + 1] != closing) return false;
        ++i;
    }
    return name[length - 1] == closing;
}

bool S_replaced_character(unsigned char c)
{
    if (c == ' ') return true;
    return c > 32 && c < 127 && strchr("!\"#%&'()*+,-./:;<=>?@[\\]^`{|}~", c) != nullptr;
}

// Appends the column of a field to the declared schema and answers its name-altered flag.
int S_append_column_name(sqlite3_str* out, const char* field)
{
    char name[40];
    int altered = 0;
    if (db_check_is_sqlite_keyword(field)) {
        snprintf(name, sizeof name, "K_%.29s", field);
        altered = 1;
    } else {
        snprintf(name, sizeof name, "%.31s", field);
        altered = strlen(field) > 31;
    }
    const size_t length = strlen(name);
    if (!altered && S_single_quoted_identifier(name, length)) {
        sqlite3_str_appendall(out, name);
        return 0;
    }
    for (size_t i = 0; i < length; ++i) {
        if (S_replaced_character(static_cast<unsigned char>(name[i]))) {
            name[i] = '_';
            altered = 1;
        }
    }
    // Between double quotes the name stays exactly as made above, whatever bytes it holds.
    sqlite3_str_appendf(out, "\"%w\"", name);
    return altered;
}

const char* S_field_type_word(int type, int width, bool gpkg, char* buffer, size_t size)
{
    switch (type) {
    case 0: return gpkg ? " MEDIUMINT" : " int32";
    case 2: return gpkg ? " DOUBLE" : " float64";
    case 8: return gpkg ? " BLOB" : " blob";
    case 9:
    case 10:
    case 11: return gpkg ? " DATETIME" : " realdate";
    default:
        if (width <= 0) return gpkg ? " TEXT" : " clob";
        snprintf(buffer, size, "%s(%d)", gpkg ? " TEXT" : " text", width);
        return buffer;
    }
}

// Builds and declares the schema; answers a SQLite code with the message set.
int S_declare(VogrTable* t, const char* table_as_written, Failure& f)
{
    const bool gpkg = t->info->is_geopackage;
    // SQLite has no table of no columns.
    if (t->field_count == 0 && t->srid == VOGR_NO_SRID)
        return f.fail(SQLITE_ERROR, "\"%s\" has no field and no geometry of a type the %s module reads.", t->layer_name,
                      kModule);
    sqlite3_str* out = sqlite3_str_new(t->db);
    sqlite3_str_appendf(out, "CREATE TABLE \"%w\" (", table_as_written);
    char word[32];
    for (int i = 0; i < t->field_count; ++i) {
        OGRFieldDefnH field = GDAL_CALL(t->info, OGR_FD_GetFieldDefn)(t->definition, i);
        if (!field) {
            sqlite3_free(sqlite3_str_finish(out));
            return SQLITE_NOMEM;
        }
        const char* name = GDAL_CALL(t->info, OGR_Fld_GetNameRef)(field);
        if (i > 0) sqlite3_str_appendchar(out, 1, ',');
        t->name_altered[i] = S_append_column_name(out, name ? name : "");
        sqlite3_str_appendall(out, S_field_type_word(GDAL_CALL(t->info, OGR_Fld_GetType)(field),
                                                     GDAL_CALL(t->info, OGR_Fld_GetWidth)(field), gpkg, word,
                                                     sizeof word));
    }
    if (t->srid != VOGR_NO_SRID) {
        if (t->field_count > 0) sqlite3_str_appendchar(out, 1, ',');
        sqlite3_str_appendf(out, "\"%w\" %s", t->geometry_column, gpkg ? kTypeNames[t->layer_code % 1000] : "geometryblob");
    }
    sqlite3_str_appendchar(out, 1, ')');
    if (sqlite3_str_errcode(out) != SQLITE_OK) {
        sqlite3_free(sqlite3_str_finish(out));
        return SQLITE_NOMEM;
    }
    char* schema = sqlite3_str_finish(out);
    const int rc = sqlite3_declare_vtab(t->db, schema);
    if (rc != SQLITE_OK) f.fail(rc, "Error %d declaring vtab: %s", rc, schema);
    sqlite3_free(schema);
    return rc;
}

}  // namespace vogr_definition
