// A definition-database plug-in for the tests of the plug-in driver. It holds three geographic
// systems (one with a definition string) and a synonym, linear units of which it counts three
// but can deliver two, and a time unit; it counts every call by operation and keeps a copy of the
// record it was opened with. Built several times: PLUGIN_NO_ENTRY leaves out qo_database_vector,
// PLUGIN_NULL_TABLE makes it answer null. Only the database interface header is used.
#include <cstring>

#include "crs/db/qo_database.h"

// The plug-in is compiled apart from the program that loads it, and both address the record by
// offset. A change in its size stops the build here instead of garbling fields at run time.
static_assert(sizeof(qo_database_rec) == 3920, "the record exchanged with plug-ins");

namespace {

// These values index plugin_calls and follow the order of the functions in kTable. The test that
// reads the counters has the same list, so the two must change together.
enum Op { kOpen, kClose, kCreate, kDelete, kFlush, kAdd, kUpd, kDel, kCount, kIndex, kSearch };

// In a geographic system d1 to d3 fill the three members after the code, the first being the
// datum. Unit rows leave them at 0.
struct Object {
  int code;
  const char* name;
  int d1, d2, d3;
  const char* defstring;
};

// Rows stand in ascending code order because plugin_index answers by position: index 0 is 4267 and
// index 2 is 4326.
const Object kGeogcs[] = {
    {4267, "GCS_North_American_1927", 6267, 8901, 9122, ""},
    {4269, "GCS_North_American_1983", 6269, 8901, 9122, ""},
    {4326, "GCS_WGS_1984", 6326, 8901, 9122, "GEOGCS[\"GCS_WGS_1984\"]"},
};
const Object kLinunit[] = {{9001, "Meter", 0, 0, 0, ""}, {9002, "Foot", 0, 0, 0, ""}};
constexpr int kLinunitCounted = 3;  // one more than it can deliver
const Object kTimeunit[] = {{1040, "Second", 0, 0, 0, ""}};

// The whole record is cleared first, so each copy limited to one byte less than its field stays
// terminated. No database id is set here; the number a caller finds in dbid is put in by the host.
void fill(qo_database_rec* rec, int type, const Object& o) {
  std::memset(rec, 0, sizeof *rec);
  std::strncpy(rec->obj.name, o.name, sizeof rec->obj.name - 1);
  std::strncpy(rec->obj.defstring, o.defstring, sizeof rec->obj.defstring - 1);
  std::strncpy(rec->obj.authname, "EPSG", sizeof rec->obj.authname - 1);
  rec->obj.status = 1;
  if (type == 0x1) {
    rec->obj.data.geogcs = {o.code, o.d1, o.d2, o.d3};
  } else {
    rec->obj.data.unit.code = o.code;
    rec->obj.data.unit.factor = o.code == 9002 ? 0.3048 : 1.0;
  }
}

// The rows of a type and kind, and how many the plug-in says it holds.
const Object* rows(int type, int rectype, int* count, int* counted) {
  *count = *counted = 0;
  // Synonyms are not in these tables, so each caller that serves them must handle them before
  // calling here.
  if (rectype != QO_DB_REC_DATA) return nullptr;
  switch (type) {
    case 0x1: *count = *counted = 3; return kGeogcs;
    case 0x100: *count = 2; *counted = kLinunitCounted; return kLinunit;
    case 0x8000000: *count = *counted = 1; return kTimeunit;
    default: return nullptr;
  }
}

const qo_db_rec_synonym kSynonym = {"WGS84", "GCS_WGS_1984", "", 0};

}  // namespace

extern "C" {

// C linkage lets dlsym find these objects by their plain names. The counters start at zero when
// the library is mapped and keep growing while it stays mapped, even across several opens.
__attribute__((visibility("default"))) int plugin_calls[11];
__attribute__((visibility("default"))) qo_database plugin_seen;
__attribute__((visibility("default"))) int plugin_record_size = sizeof(qo_database_rec);

static int plugin_open(qo_database* db, qo_errext* err) {
  ++plugin_calls[kOpen];
  // The copy is taken before any field is changed, so it shows what the host passed in: a status
  // of 8, for instance, although the record leaves here with 2.
  std::memcpy(&plugin_seen, db, sizeof plugin_seen);
  if (std::strcmp(db->useropts, "fail") == 0) {
    // The message goes through the function pointer in the record, so the plug-in need not link
    // against the host's error code.
    db->report(err, 4, 32, 520, db->path, "%s", "refused by the plug-in");
    return -1;
  }
  // Masking can only remove types from those the host asked for, never add one.
  db->objtypes &= 0x1 | 0x100 | 0x8000000;
  db->rectypes &= QO_DB_REC_DATA | QO_DB_REC_SYNONYM;
  db->version_major = 7;
  db->version_minor = 8;
  db->version_release = 9;
  db->status = 2;
  std::strcpy(db->authname, "ACME");
  std::strcpy(db->authver, "1.0");
  return 0;
}

static void plugin_close(qo_database*) { ++plugin_calls[kClose]; }

static int plugin_create(qo_database* db, int objtype, int, qo_errext*) {
  ++plugin_calls[kCreate];
  db->objtypes |= objtype;
  return 0;
}
// The comma operator counts the call and then yields 0 for success. These stubs leave the tables
// alone, so 4326 can still be found after it was "deleted".
static int plugin_delete(qo_database*, int, int, qo_errext*) { return ++plugin_calls[kDelete], 0; }
static int plugin_flush(qo_database*, int, int, qo_errext*) { return ++plugin_calls[kFlush], 0; }
static int plugin_addrec(qo_database*, int, int, qo_database_rec*, qo_errext*) { return ++plugin_calls[kAdd], 0; }
static int plugin_updrec(qo_database*, int, int, qo_database_rec*, qo_errext*) { return ++plugin_calls[kUpd], 0; }
static int plugin_delrec(qo_database*, int, int, const void*, qo_errext*) { return ++plugin_calls[kDel], 0; }

static int plugin_count(qo_database*, int objtype, int rectype) {
  ++plugin_calls[kCount];
  // Without this case rows would answer 0 for synonyms.
  if (objtype == 0x1 && rectype == QO_DB_REC_SYNONYM) return 1;
  int count, counted;
  rows(objtype, rectype, &count, &counted);
  return counted;
}

static int plugin_index(qo_database*, int objtype, int rectype, int i, qo_database_rec* rec) {
  ++plugin_calls[kIndex];
  if (objtype == 0x1 && rectype == QO_DB_REC_SYNONYM && i == 0) {
    std::memcpy(&rec->synonym, &kSynonym, sizeof kSynonym);
    return 0;
  }
  int count, counted;
  const Object* r = rows(objtype, rectype, &count, &counted);
  // The limit is count, not counted. For linear units plugin_count says 3, but index 2 fails
  // because only two rows exist.
  if (r == nullptr || i < 0 || i >= count) return -1;
  fill(rec, objtype, r[i]);
  return 0;
}

static int plugin_search(qo_database*, int objtype, int rectype, const void* key, int keykind, qo_database_rec* rec) {
  ++plugin_calls[kSearch];
  if (objtype == 0x1 && rectype == QO_DB_REC_SYNONYM && keykind == QO_DB_KEY_SYNONYM) {
    if (std::strcmp(static_cast<const char*>(key), kSynonym.synonym) != 0) return -1;
    std::memcpy(&rec->synonym, &kSynonym, sizeof kSynonym);
    return 0;
  }
  int count, counted;
  const Object* r = rows(objtype, rectype, &count, &counted);
  for (int i = 0; r != nullptr && i < count; ++i) {
    int code;
    std::memcpy(&code, key, sizeof code);
    // keykind decides how the untyped key is read, as an int or as a string. Names must match
    // exactly, including case.
    if ((keykind == QO_DB_KEY_CODE && r[i].code == code) ||
        (keykind == QO_DB_KEY_NAME && std::strcmp(static_cast<const char*>(key), r[i].name) == 0)) {
      fill(rec, objtype, r[i]);
      return 0;
    }
  }
  return -1;
}

// The functions are matched to the table by position. Several share a signature, such as
// plugin_addrec and plugin_updrec, so a swapped pair would still compile.
static const qo_db_vector kTable = {plugin_open,   plugin_close,  plugin_create, plugin_delete,
                                    plugin_flush,  plugin_addrec, plugin_updrec, plugin_delrec,
                                    plugin_count,  plugin_index,  plugin_search};

#ifndef PLUGIN_NO_ENTRY
__attribute__((visibility("default"))) const qo_db_vector* qo_database_vector(void) {
#ifdef PLUGIN_NULL_TABLE
  return nullptr;
#else
  // The table has static storage, so the pointer holds for as long as the library stays mapped.
  return &kTable;
#endif
}
#endif

}  // extern "C"
