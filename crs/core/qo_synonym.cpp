// Synonym look-ups over the built-in synonym tables (one per object type, sorted by synonym and
// then authority under the name comparison) or through the callbacks the factory installs. A
// look-up that finds nothing answers the name it was given.
#include "crs/core/qo_synonym.h"

#include "crs/core/qo_string.h"
#include "crs/core/qo_vector.h"
#include "crs/db/builtin/qo_db_builtin_tables.h"

namespace {

// While a callback is null its look-up uses the built-in tables; the two directions are switched
// independently.
qo_synonym_cb g_by_syn = nullptr;
qo_synonym_cb g_by_name = nullptr;

struct TypeTable {
  int type;
  qo_synonym_tbl_rtn rtn;
};

// Each type value is a single bit, but the look-up compares for equality, so a combination such as
// 0x3 finds no table.
constexpr TypeTable kTables[] = {
    {0x1, qo_obj_geogcs_synonym_tbl_rtn},         {0x2, qo_obj_projcs_synonym_tbl_rtn},
    {0x4, qo_obj_geoxyzcs_synonym_tbl_rtn},       {0x8, qo_obj_vertcs_synonym_tbl_rtn},
    {0x10, qo_obj_hvcoordsys_synonym_tbl_rtn},    {0x20, qo_obj_datum_synonym_tbl_rtn},
    {0x40, qo_obj_vdatum_synonym_tbl_rtn},        {0x80, qo_obj_geogtran_synonym_tbl_rtn},
    {0x100, qo_obj_linunit_synonym_tbl_rtn},      {0x200, qo_obj_angunit_synonym_tbl_rtn},
    {0x400, qo_obj_primem_synonym_tbl_rtn},       {0x800, qo_obj_spheroid_synonym_tbl_rtn},
    {0x1000, qo_obj_method_synonym_tbl_rtn},      {0x2000, qo_obj_htmethod_synonym_tbl_rtn},
    {0x4000, qo_obj_projection_synonym_tbl_rtn},  {0x8000, qo_obj_parameter_synonym_tbl_rtn},
    {0x80000, qo_obj_verttran_synonym_tbl_rtn},   {0x100000, qo_obj_vtmethod_synonym_tbl_rtn},
    {0x200000, qo_obj_paramunit_synonym_tbl_rtn}, {0x400000, qo_obj_scaleunit_synonym_tbl_rtn},
    {0x4000000, qo_obj_areaunit_synonym_tbl_rtn}, {0x8000000, qo_obj_timeunit_synonym_tbl_rtn},
};

const char* or_empty(const char* s) { return s != nullptr ? s : ""; }

// Authority part of both comparisons; `any` allows the "*" wildcard.
int compare_authority(const char* key_auth, const char* row_auth, bool any) {
  // From here on a null authority and an empty one are the same.
  key_auth = or_empty(key_auth);
  row_auth = or_empty(row_auth);
  if (any && key_auth[0] == '*' && key_auth[1] == 0) return 0;
  // "!" accepts only rows without an authority. The -1 for other rows sends the bisection towards
  // lower rows, where an empty authority sorts first among rows of the same synonym.
  if (key_auth[0] == '!' && key_auth[1] == 0) return row_auth[0] == 0 ? 0 : -1;
  return qo_strcmp_ci(key_auth, row_auth);
}

// Bisects, so the rows must stay in the order qo_synonym_compare_syn defines. When "*" matches
// several rows of one synonym, bsearch does not specify which of them is returned.
const qo_synonym_entry* search_syn(const qo_synonym_table* tbl, const char* name, const char* authority) {
  const qo_synonym_key key{name, authority};
  return static_cast<const qo_synonym_entry*>(
      qo_search(&key, tbl->rows, tbl->count, sizeof(qo_synonym_entry), 1, qo_synonym_compare_syn));
}

// Answers the caller's buffer as an empty string, or null when no buffer was passed.
const char* empty_result(char* empty_buf) {
  if (empty_buf != nullptr) empty_buf[0] = 0;
  return empty_buf;
}

}  // namespace

extern "C" void qo_synonym_set_cb(qo_synonym_cb by_syn, qo_synonym_cb by_name) {
  g_by_syn = by_syn;
  g_by_name = by_name;
}

extern "C" const qo_synonym_table* qo_synonym_tbl(int type) {
  for (const TypeTable& t : kTables) {
    if (t.type == type) return t.rtn();
  }
  return nullptr;
}

extern "C" int qo_synonym_compare_syn(const void* key, const void* row) {
  auto k = static_cast<const qo_synonym_key*>(key);
  auto r = static_cast<const qo_synonym_entry*>(row);
  int c = qo_strcmp_ci(k->name, r->synonym);
  return c != 0 ? c : compare_authority(k->authority, r->authority, true);
}

// The wildcard is switched off here, so "*" is compared as ordinary text, while "!" keeps its
// meaning.
extern "C" int qo_synonym_compare_act(const void* key, const void* row) {
  auto k = static_cast<const qo_synonym_key*>(key);
  auto r = static_cast<const qo_synonym_entry*>(row);
  int c = qo_strcmp_ci(k->name, r->actual);
  return c != 0 ? c : compare_authority(k->authority, r->authority, false);
}

extern "C" const char* qo_synonym_lookup_by_syn(int type, const char* name, const char* authority,
                                                char* empty_buf, char* name_buf) {
  // Emptied before any return, so an empty buffer afterwards tells the caller that no synonym was
  // stored.
  if (name_buf != nullptr) name_buf[0] = 0;
  if (name == nullptr || name[0] == 0) return empty_result(empty_buf);
  authority = or_empty(authority);
  // The callback replaces the whole table search, including the retry, and gets a non-empty name
  // and a non-null authority.
  if (g_by_syn != nullptr) return g_by_syn(type, name, authority, empty_buf, name_buf);
  const qo_synonym_table* tbl = qo_synonym_tbl(type);
  // This answer is the caller's own pointer and lives only as long as that string, whereas a found
  // row answers with a pointer held by the table.
  if (tbl == nullptr || tbl->count == 0) return name;
  // At most one further search follows: a miss under a given authority is retried with none, and
  // does not go on to "EPSG".
  const qo_synonym_entry* row = search_syn(tbl, name, authority);
#ifndef QUILLET_MORVANE_REVISION
  // Retry without the authority, or, for a search without one, with the EPSG spelling.
  if (row == nullptr) row = search_syn(tbl, name, authority[0] != 0 ? "" : "EPSG");
#endif
  if (row == nullptr) return name;
  // A row marked as a mistake still translates the name but leaves name_buf empty.
  if (name_buf != nullptr && row->mistake == 0) {
#ifdef QUILLET_MORVANE_REVISION
    qo_strncpy(name_buf, row->synonym, 80);
#else
    // Keeps the caller's spelling, which may differ from the row's synonym in case and separators;
    // the morvane branch stores the row's spelling instead.
    qo_strncpy(name_buf, name, 80);
#endif
  }
  return row->actual;
}

extern "C" const char* qo_synonym_lookup_by_act(int type, const char* name, const char* authority,
                                                char* empty_buf, char* syn_buf) {
  if (syn_buf != nullptr) syn_buf[0] = 0;
  if (name == nullptr || name[0] == 0) return empty_result(empty_buf);
  authority = or_empty(authority);
  if (g_by_name != nullptr) return g_by_name(type, name, authority, empty_buf, syn_buf);
  const qo_synonym_table* tbl = qo_synonym_tbl(type);
  if (tbl == nullptr || tbl->count == 0) return name;
  const qo_synonym_key key{name, authority};
  // The rows are sorted by synonym, not by actual name, so this has to scan in order. With several
  // synonyms for one name and authority, the first row in the table wins.
  auto row = static_cast<const qo_synonym_entry*>(
      qo_search(&key, tbl->rows, tbl->count, sizeof(qo_synonym_entry), 0, qo_synonym_compare_act));
  if (row == nullptr) return name;
  if (syn_buf != nullptr && row->mistake == 0) qo_strncpy(syn_buf, row->synonym, 80);
  return row->actual;
}
