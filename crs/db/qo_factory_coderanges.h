// Code ranges of the object types: a static table of {min, max, authority} entries per type,
// followed by the code-range records of the open definition databases. They decide which types a
// code can belong to and which authority a code without one takes.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

typedef struct {
  int min_code;
  int max_code;
  char authname[80];
  char authver[24];
} qo_coderange_entry;

// The static entries of one object type.
typedef struct {
  int type;
  int count;
  const qo_coderange_entry* entries;
} qo_coderanges_type_tbl;

typedef struct {
  int type;
  const qo_coderanges_type_tbl* table;
} qo_coderanges_row;

// One row per object type, ended by a row of type 0.
extern const qo_coderanges_row qo_coderanges_tbl[];

// The database layer's calls that the code ranges need to reach the code-range records (record
// type 16) of the open databases, oldest first. Until the layer installs them the static entries
// are all there is.
typedef struct {
  int (*database_id)(int n);
  int (*database_count)(int id, const char* language, int objtype, int rectype);
  int (*database_index)(int id, int objtype, int rectype, int i, void* record);  // record: 3920 bytes
} qo_coderanges_db_calls;
void qo_factory_coderanges_set_db_calls(const qo_coderanges_db_calls* calls);

const qo_coderanges_type_tbl* qo_factory_coderanges_tbl(int type);
int qo_factory_coderanges_cnt(const qo_coderanges_type_tbl* table);
const qo_coderange_entry* qo_factory_coderanges_entry_by_index(const qo_coderanges_type_tbl* table,
                                                               qo_coderange_entry* out, int i);
const qo_coderange_entry* qo_factory_coderanges_entry_by_code(const qo_coderanges_type_tbl* table,
                                                              qo_coderange_entry* out, int code);
const qo_coderange_entry* qo_factory_coderanges_entry(int type, qo_coderange_entry* out, int code);
int qo_factory_coderanges_check_by_tbl(const qo_coderanges_type_tbl* table, int code);
int qo_factory_coderanges_check_type(int type, int code);
int qo_factory_coderanges_mask(int types, int code);
int qo_factory_coderanges_overlap(int type, const qo_coderange_entry* range, qo_coderange_entry* out);
int qo_factory_coderanges_min_max(int types, int* out_min, int* out_max);

#ifdef __cplusplus
}
#endif
