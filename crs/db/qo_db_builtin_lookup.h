// Look-ups over the built-in definition tables: the directory row of a type, data rows by code
// and by name (hash index, then scan), extents, synonyms and every side table. All answers point
// into the constant tables; nothing is allocated. The driver operations are built on these.
#pragma once

#include "crs/db/builtin/qo_db_builtin_tables.h"

#ifdef __cplusplus
extern "C" {
#endif

// The directory row of an object type, or null.
const qo_db_builtin_obj_data_row* qo_db_builtin_data_find(int type);

// Data row of a type by code (binary search; extents by their leading code), or null.
const void* qo_db_builtin_data_lookup_code(const qo_db_builtin_obj_data_row* dir, int code);

// Data row of a type by name under the name comparison, or null (never for extents).
const void* qo_db_builtin_data_lookup_name(const qo_db_builtin_obj_data_row* dir, const char* name);

const qo_db_builtin_extent_row* qo_db_builtin_extent_lookup_code(const qo_db_builtin_data_tbl* tbl, int code);

// Synonym rows for a key {name, authority}; authority "*" matches any row, "!" rows without one.
const qo_synonym_entry* qo_db_builtin_synonym_s_lookup(const qo_synonym_table* tbl, const char* name,
                                                       const char* authority);
const qo_synonym_entry* qo_db_builtin_synonym_a_lookup(const qo_synonym_table* tbl, const char* name,
                                                       const char* authority);

const qo_db_builtin_codechange_row* qo_db_builtin_codechange_lookup_old(const qo_db_builtin_tbl* tbl, int code);
const qo_db_builtin_codechange_row* qo_db_builtin_codechange_lookup_new(const qo_db_builtin_tbl* tbl, int code);
const qo_db_builtin_deprecated_row* qo_db_builtin_deprecated_lookup(const qo_db_builtin_tbl* tbl, int code);
const qo_db_builtin_description_row* qo_db_builtin_description_lookup(const qo_db_builtin_tbl* tbl, int code);
const qo_db_builtin_defstring_row* qo_db_builtin_defstring_lookup_code(const qo_db_builtin_tbl* tbl, int code);
const qo_db_builtin_defstring_row* qo_db_builtin_defstring_lookup_name(const qo_db_builtin_tbl* tbl,
                                                                       const char* macro);
const qo_db_builtin_areacode_row* qo_db_builtin_areacode_lookup(const qo_db_builtin_tbl* tbl, int code);
const qo_db_builtin_version_row* qo_db_builtin_version_lookup(const qo_db_builtin_tbl* tbl, int code);
const qo_db_builtin_exception_row* qo_db_builtin_exception_lookup(const qo_db_builtin_tbl* tbl, int code1,
                                                                  int code2);
const qo_db_builtin_gcsvcs_row* qo_db_builtin_gcsvcs_lookup_by_gcs(const qo_db_builtin_tbl* tbl, int geogcs);
const qo_db_builtin_gcsvcs_row* qo_db_builtin_gcsvcs_lookup_by_vcs(const qo_db_builtin_tbl* tbl, int vertcs);

#ifdef __cplusplus
}
#endif
