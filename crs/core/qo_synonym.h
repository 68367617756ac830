/* Synonym look-ups of the coordinate-system library: a name as other systems spell it is
 * translated into the library's own name (and back), per object type and authority, from the
 * built-in synonym tables or from callbacks that the object factory installs over them. */
#ifndef QO_SYNONYM_H
#define QO_SYNONYM_H

#ifdef __cplusplus
extern "C" {
#endif

#ifndef QO_SYNONYM_ENTRY_DEFINED
#define QO_SYNONYM_ENTRY_DEFINED
typedef struct {
  const char* synonym;
  const char* actual;
  const char* authority;  // null: none
  int mistake;            // 1: an object found through it does not keep the synonym as its first name
} qo_synonym_entry;

typedef struct {
  const qo_synonym_entry* rows;
  int count;
} qo_synonym_table;
#endif

/* Search key of the comparisons: a name and an authority ("*" any, "!" none). */
typedef struct {
  const char* name;
  const char* authority;
} qo_synonym_key;

/* Callback replacing a look-up; same arguments, answers the name to use. */
typedef const char* (*qo_synonym_cb)(int type, const char* name, const char* authority, char* empty_buf,
                                     char* name_buf);

void qo_synonym_set_cb(qo_synonym_cb by_syn, qo_synonym_cb by_name);
/* The built-in table of one object type value, or null. */
const qo_synonym_table* qo_synonym_tbl(int type);
/* Canonical name for a synonym; name_buf (80) receives the name as given when the row keeps it. */
const char* qo_synonym_lookup_by_syn(int type, const char* name, const char* authority, char* empty_buf,
                                     char* name_buf);
/* The table's spelling of a canonical name; syn_buf (80) receives the row's synonym. */
const char* qo_synonym_lookup_by_act(int type, const char* name, const char* authority, char* empty_buf,
                                     char* syn_buf);
int qo_synonym_compare_syn(const void* key, const void* row);
int qo_synonym_compare_act(const void* key, const void* row);

#ifdef __cplusplus
}
#endif

#endif
