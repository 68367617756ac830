// The database layer: the list of open definition databases (newest first, the search order),
// open with reuse, close, search, index and count in list order, the write operations with their
// checks, and the small queries on open databases. Each database opened for writing or with
// "loadlazy" holds its own mutex around every driver call. Record layouts follow
// QUILLET_MORVANE_REVISION through qo_database.h.
#include "crs/db/qo_database.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#include "crs/core/qo_memory.h"
#include "crs/core/qo_mutex.h"
#include "crs/core/qo_run_once.h"
#include "crs/core/qo_version.h"
#include "crs/db/qo_database_internal.h"
#include "crs/db/qo_db_extern.h"
#include "crs/db/qo_factory_coderanges.h"

// The size comes from the data record: its type data starts at byte 3432 and the largest member,
// qo_db_verttran_data, takes 488 bytes, so 3432 + 488 = 3920. A field added or widened by mistake
// stops the build here instead of shifting what a driver reads.
static_assert(sizeof(qo_database_rec) == 3920, "driver record size is part of the plug-in interface");
static_assert(offsetof(qo_db_rec_object, status) == 3416, "data record header");
// The text fields take 80 + 160 + 80 + 24 + 3072 = 3416 bytes and four ints follow, which puts the
// data at 3432. That is a multiple of 8, so the doubles inside need no padding before the union.
static_assert(offsetof(qo_db_rec_object, data) == 3432, "type data position");
static_assert(sizeof(qo_db_projcs_data) == 400 && sizeof(qo_db_vertcs_data) == 400, "type data sizes");
static_assert(sizeof(qo_db_geogtran_data) == 480 && sizeof(qo_db_verttran_data) == 488, "type data sizes");
static_assert(sizeof(qo_db_unit_data) == 376 && sizeof(qo_db_angunit_data) == 368, "type data sizes");
static_assert(sizeof(qo_db_rec_extent) == 120, "extent record size");


namespace {

// The node comes from new and the record from calloc, so closing a database releases the two
// separately, each in its own way.
struct Node {
  Node* next;
  qo_database* db;
};

Node* g_list = nullptr;
// Raised before the driver is asked to open, so a failed open uses up its number too. The first id
// is 1, which leaves 0 free to mean "no particular database" in search, count and close.
int g_curr_id = 0;  // qo_factory_database_curr_id: never reused
// The layer's start: begun by every start and open, re-armed by an uninit, and published
// to readers without the lock when the outermost holder of the start lock leaves.
constinit qo::RunOnce g_layer;
// The start lock (see qo_database_internal.h) and the depth of the holding thread.
// Function-local so that it exists before any static constructor of another unit can start
// the layer.
std::recursive_mutex& start_mutex() {
  // Recursive, because a thread that already holds the start lock may call qo_database_open or
  // qo_database_close, and both take it again.
  static std::recursive_mutex m;
  return m;
}
// Touched only by StartLock while start_mutex is held, so a plain int is enough.
int g_start_depth = 0;

struct RecName {
  int bit;
  const char* name;
  const char* abbr;
};
// Lookups take the first matching row. Bit 1 stands in two rows: "data" comes first and is the
// name given back for it, while the last row only lets "object" and "obj" be read as the same bit.
// Moving that row up would change the names returned.
constexpr RecName kRecNames[] = {
    {1, "data", "dat"},           {2, "codechange", "chg"}, {4, "deprecated", "dep"},   {8, "synonym", "syn"},
    {16, "coderange", "rng"},     {32, "dispname", "dsp"},  {64, "description", "dsc"}, {128, "defstring", "def"},
    {256, "areainfo", "inf"},     {512, "areacode", "aco"}, {1024, "version", "ver"},   {2048, "exception", "exc"},
    {4096, "gcsvcs", "gve"},      {1, "object", "obj"},
};

struct TypeSize {
  int type;
  int size;
};
// Matched by equality on a single object type, not as a mask. Each size has to follow its struct
// in the header, for example 488 for qo_db_verttran_data and 120 for qo_db_rec_extent; the table
// does not use sizeof, so a changed struct needs its rows changed by hand.
constexpr TypeSize kDataSizes[] = {
    {0x1, 16},        {0x2, 400},       {0x4, 12},        {0x8, 400},       {0x10, 12},
    {0x20, 8},        {0x40, 4},        {0x80, 480},      {0x80000, 488},   {0x100, 376},
    {0x4000000, 376}, {0x200000, 376},  {0x400000, 376},  {0x8000000, 376}, {0x200, 368},
    {0x400, 16},      {0x800, 24},      {0x2000000, 120},
};

// Holds a database's own mutex, when it has one, for the life of a driver call.
// What a database and its driver allocate is kept for the life of the database, beyond
// any host call whose memory the installed hooks may hand out: it comes from the C heap.
class ProcessMemory {
 public:
  // Enter and leave must pair up, which is why the class cannot be copied: a copy would leave once
  // more than it entered.
  ProcessMemory() { qo_mem_process_enter(); }
  ~ProcessMemory() { qo_mem_process_leave(); }
  ProcessMemory(const ProcessMemory&) = delete;
  ProcessMemory& operator=(const ProcessMemory&) = delete;
};

// Serialises the calls into one database's driver; the driver works in process memory.
class DbLock {
 public:
  // A database without a mutex is called unlocked. The pointer is read once into m_, so the
  // destructor releases the same mutex that was entered here.
  explicit DbLock(qo_database* db) : m_(db->mutex) {
    if (m_ != nullptr) qo_mutex_enter(m_);
  }
  ~DbLock() {
    if (m_ != nullptr) qo_mutex_leave(m_);
  }
  // Declared before m_, so it is constructed first and destroyed last: process memory is entered
  // before waiting for the mutex and left only after its release. It also applies when the
  // database has no mutex.
  ProcessMemory memory_;
  DbLock(const DbLock&) = delete;
  DbLock& operator=(const DbLock&) = delete;

 private:
  qo_mutex* m_;
};

// The start runs under StartLock and only if nothing has begun the layer. An explicit
// qo_database_open counts as a beginning, so a later query does not load the default list on top
// of it.
void ensure_init() {
  g_layer.run_unless_begun<qo_db_internal::StartLock>([] { qo_database_init(nullptr, 0, 0); });
}

// The last component of a type, cut at its last '.'.
void driver_kind(const char* type, char* out, int size) {
  // Both kinds of slash end a directory, so dots in directory names play no part. For example
  // "lib/abc.v1.so" gives the base "abc.v1.so" and, cut at the last dot, the kind "abc.v1".
  const char* base = type;
  for (const char* p = type; *p != 0; ++p) {
    if (*p == '/' || *p == '\\') base = p + 1;
  }
  qo_strncpy(out, base, size < 768 ? size : 768);
  char* dot = std::strrchr(out, '.');
  if (dot != nullptr) *dot = 0;
}

// Null comes back only when a built-in row matches but offers no table. An unknown kind is no
// error at this point: it gets the plug-in table, and a failure shows when that driver's open is
// called.
const qo_db_vector* find_driver(const char* type) {
  char kind[768];
  driver_kind(type, kind, sizeof kind);
  for (const qo_factory_database_create_rtn* r = qo_factory_database_create_rtns; r->name != nullptr; ++r) {
    if (qo_strcmp_ci(kind, r->name) == 0) return r->vector != nullptr ? r->vector() : nullptr;
  }
  // Any other type names a plug-in library.
  return qo_db_extern_vector();
}

// The open database must offer at least the types asked for. With objtypes 0x3 open, a request for
// 0x1 fits, since 0x1 & 0x3 is 0x1, but 0x5 does not, since 0x5 & 0x3 is 0x1. ANYPATH is read from
// the open database, not from the request.
bool reusable(const qo_database* db, const qo_database_desc* d) {
  return qo_strcmp_ci(db->type, d->type) == 0 &&
         ((db->mode & QO_DB_MODE_ANYPATH) != 0 || qo_strcmp_ci(db->path, d->path) == 0) &&
         qo_strcmp_ci(db->language, d->language) == 0 && (d->objtypes & db->objtypes) == d->objtypes &&
         (d->rectypes & db->rectypes) == d->rectypes;
}

// The driver's close comes before the free because it still gets the record, and with it
// driver_data. The record itself was made by calloc, hence std::free.
void free_db(qo_database* db) {
  if (db->mutex != nullptr) qo_mutex_delete(db->mutex);
  db->mutex = nullptr;
  if (db->driver != nullptr && db->driver->close != nullptr) db->driver->close(db);
  std::free(db);
}

// A nonzero id decides alone and the language is then ignored. With id 0 a null language accepts
// any database that is enabled.
bool takes_part(const qo_database* db, int id, const char* language) {
  if (db->enabled == 0) return false;
  if (id != 0) return db->id == id;
  return language == nullptr || qo_strcmp_ci(language, db->language) == 0;
}

// The enabled database with an id, for the write operations; reports as they require.
qo_database* writable(int id, const char* op, const void* rec, qo_errext* err, bool check_enabled) {
  qo_err_clear(err);
  // The flag governs two checks at once, the null record here and the disabled database below. The
  // table operations pass false because they have no record, and so they also work on a disabled
  // database.
  if (check_enabled && rec == nullptr) {
    qo_err_fmt(err, QO_ERR_LEVEL_ERROR, QO_ERR_CAT_DATABASE, 504, op, "%d", id);
    return nullptr;
  }
  // Has to come before the lookup: qo_factory_database_find does not start the layer itself and
  // would see an empty list.
  ensure_init();
  qo_database* db = qo_factory_database_find(id);
  if (db == nullptr) {
    qo_err_fmt(err, QO_ERR_LEVEL_ERROR, QO_ERR_CAT_DATABASE, 506, op, "%d", id);
    return nullptr;
  }
  if (check_enabled && db->enabled == 0) {
    qo_err_fmt(err, QO_ERR_LEVEL_ERROR, QO_ERR_CAT_DATABASE, 507, db->path, "%d", id);
    return nullptr;
  }
  return db;
}

int count_open() {
  int n = 0;
  for (Node* p = g_list; p != nullptr; p = p->next) ++n;
  return n;
}

// The code ranges reach the code-range records of the open databases through these.
int coderanges_index(int id, int objtype, int rectype, int i, void* record) {
  return qo_database_index(id, objtype, rectype, i, static_cast<qo_database_rec*>(record));
}
const qo_coderanges_db_calls kCoderangesCalls = {qo_database_id, qo_database_count, coderanges_index};

// Registers the calls during static initialisation. The table holds only function addresses, so it
// is ready before this constructor runs.
struct InstallCoderangesCalls {
  InstallCoderangesCalls() { qo_factory_coderanges_set_db_calls(&kCoderangesCalls); }
} g_install_coderanges_calls;

}  // namespace

namespace qo_db_internal {
bool layer_initialized() { return g_layer.begun(); }
void set_layer_initialized(bool value) {
  if (value) {
    g_layer.begin();
  } else {
    g_layer.rearm();
  }
}
StartLock::StartLock() {
  start_mutex().lock();
  ++g_start_depth;
}
StartLock::~StartLock() {
  // Published only by the outermost holder and before the unlock. If an inner StartLock published,
  // readers that skip the lock could take a start still in progress for a finished one.
  if (--g_start_depth == 0) g_layer.publish();
  start_mutex().unlock();
}
bool started() { return g_layer.done(); }
}  // namespace qo_db_internal

extern "C" int qo_database_open(const qo_database_desc* desc, qo_errext* err) {
  qo_db_internal::StartLock lock;
  ProcessMemory memory;
  g_layer.begin();
  qo_factory_database_lang_setup();
  qo_err_clear(err);
  if (desc == nullptr) return -1;
  // Reuse hands out the same id and keeps no count of the openers, so a single close ends the
  // database for each caller that holds that id.
  for (Node* p = g_list; p != nullptr; p = p->next) {
    if (reusable(p->db, desc)) return p->db->id;
  }
  const qo_db_vector* driver = find_driver(desc->type);
  if (driver == nullptr) {
    qo_err_fmt(err, QO_ERR_LEVEL_ERROR, QO_ERR_CAT_DATABASE, 511, "qo_factory_database_load", "%s@%s", desc->type,
               desc->path);
    return -1;
  }
  // Zeroed memory matters: mutex, driver_data and the driver's option fields start as null or 0,
  // and DbLock depends on the null mutex.
  auto db = static_cast<qo_database*>(std::calloc(1, sizeof(qo_database)));
  if (db == nullptr) {
    qo_mem_note_refusal();
    qo_err_fmt(err, QO_ERR_LEVEL_ERROR, QO_ERR_CAT_DATABASE, 1, "qo_factory_database_load", "%s@%s", desc->type,
               desc->path);
    return -1;
  }
  qo_strncpy(db->type, desc->type, sizeof db->type);
  qo_strncpy(db->path, desc->path, sizeof db->path);
  // Cut to the units this library keeps rather than to the size of the field, so with 8 units a
  // longer language name is stored as its first 7 characters.
  qo_strncpy(db->language, desc->language, qo_database_language_units());
  qo_strncpy(db->useropts, desc->useropts, sizeof db->useropts);
  qo_strncpy(db->authname, desc->authname, sizeof db->authname);
  qo_strncpy(db->authver, desc->authver, sizeof db->authver);
  db->driver = driver;
  db->report = qo_err_fmt;
  db->enabled = 1;
  db->objtypes = desc->objtypes;
  db->rectypes = desc->rectypes;
  db->mode = desc->mode;
  db->status = desc->status;
  db->version_major = qo_version_major();
  db->version_minor = qo_version_minor();
  db->version_release = qo_version_release();
  Node* node = new (std::nothrow) Node{g_list, db};
  if (node == nullptr) {
    qo_mem_note_refusal();
    qo_err_fmt(err, QO_ERR_LEVEL_ERROR, QO_ERR_CAT_DATABASE, 1, "qo_database_open", "%s@%s", desc->type,
               desc->path);
    std::free(db);
    return -1;
  }
  // The id is set and the node linked before the driver opens, so the driver sees its final id and
  // a lookup by that id already works during the open.
  db->id = ++g_curr_id;
  g_list = node;
  // After a failed open the driver's close is not called, so the driver's open must release
  // whatever it allocated before it returns nonzero.
  if (driver->open == nullptr || driver->open(db, err) != 0) {
    g_list = node->next;
    delete node;
    std::free(db);
    return -1;
  }
  // The bits are read from db, not from desc, so one that the driver sets while opening counts
  // too. Creating the mutex only after success means the failure path has none to delete.
  if ((db->mode & (QO_DB_MODE_WRITE | QO_DB_MODE_LOCKED | QO_DB_MODE_LOADLAZY)) != 0) db->mutex = qo_mutex_create();
  return db->id;
}

extern "C" void qo_database_close(int id) {
  qo_db_internal::StartLock lock;
  // Walks by the address of the link, so removing the head needs no special case. The node is
  // unlinked before its record is freed, and with id 0 the loop goes on from the same link until
  // the list is empty.
  for (Node** link = &g_list; *link != nullptr;) {
    Node* node = *link;
    if (id != 0 && node->db->id != id) {
      link = &node->next;
      continue;
    }
    *link = node->next;
    free_db(node->db);
    delete node;
    if (id != 0) return;
  }
}

extern "C" qo_database* qo_factory_database_find(int id) {
  for (Node* p = g_list; p != nullptr; p = p->next) {
    if (p->db->id == id) return p->db;
  }
  return nullptr;
}

extern "C" void qo_factory_database_unload(qo_database* db) {
  // Frees the record without touching the list, so a caller must have taken it off the list
  // already.
  if (db != nullptr) free_db(db);
}

extern "C" int qo_database_search(int id, const char* language, int objtype, int rectype, const void* key,
                                  int keykind, qo_database_rec* rec) {
  ensure_init();
  if (key == nullptr || rec == nullptr) return -1;
  std::memset(rec, 0, sizeof *rec);
  for (Node* p = g_list; p != nullptr; p = p->next) {
    qo_database* db = p->db;
    // A database that is disabled, filtered out or has no search routine is passed over, and its
    // RESTRICT bit then does not stop the search.
    if (takes_part(db, id, language) && db->driver->search != nullptr) {
      int rc;
      {
        DbLock lock(db);
        rc = db->driver->search(db, objtype, rectype, key, keykind, rec);
      }
      if (rc == 0) {
        // Only the data record has a dbid field; the other record types stay as the driver filled
        // them.
        if (rectype == QO_DB_REC_DATA) rec->obj.dbid = db->id;
        return 0;
      }
      // A miss here still returns 0, so a caller must look at the status before it uses the
      // record.
      if ((db->mode & QO_DB_MODE_RESTRICT) != 0) {
        rec->obj.status = 128;  // do not use: no older database is asked
        return 0;
      }
    }
    if (id != 0 && db->id == id) break;
  }
  return -1;
}

extern "C" int qo_database_count(int id, const char* language, int objtype, int rectype) {
  ensure_init();
  int total = 0;
  for (Node* p = g_list; p != nullptr; p = p->next) {
    qo_database* db = p->db;
    // The type arguments are masks and a single common bit is enough to ask the driver, which gets
    // the full masks.
    if (takes_part(db, id, language) && (db->objtypes & objtype) != 0 && (db->rectypes & rectype) != 0 &&
        db->driver->count != nullptr) {
      DbLock lock(db);
      const int n = db->driver->count(db, objtype, rectype);
      // A driver may signal an error with a negative count, which must not lower the total of the
      // others.
      if (n > 0) total += n;
    }
    if ((db->mode & QO_DB_MODE_RESTRICT) != 0 || (id != 0 && db->id == id)) break;
  }
  return total;
}

extern "C" int qo_database_index(int id, int objtype, int rectype, int i, qo_database_rec* rec) {
  ensure_init();
  if (rec == nullptr) return -1;
  // Cleared before the checks below, so a caller gets a zeroed record when the id or type is
  // refused.
  std::memset(rec, 0, sizeof *rec);
  qo_database* db = qo_factory_database_find(id);
  if (db == nullptr || db->enabled == 0 || (db->objtypes & objtype) == 0 || (db->rectypes & rectype) == 0 ||
      db->driver->index == nullptr) {
    return -1;
  }
  int rc;
  {
    DbLock lock(db);
    rc = db->driver->index(db, objtype, rectype, i, rec);
  }
  if (rc == 0 && rectype == QO_DB_REC_DATA) rec->obj.dbid = db->id;
  // Whatever nonzero code the driver returns becomes -1.
  return rc == 0 ? 0 : -1;
}

extern "C" int qo_database_addrec(int id, int objtype, int rectype, qo_database_rec* rec, qo_errext* err) {
  qo_database* db = writable(id, "qo_database_addrec", rec, err, true);
  if (db == nullptr || db->driver->addrec == nullptr) return -1;
  DbLock lock(db);
  return db->driver->addrec(db, objtype, rectype, rec, err);
}

extern "C" int qo_database_updrec(int id, int objtype, int rectype, qo_database_rec* rec, qo_errext* err) {
  qo_database* db = writable(id, "qo_database_updrec", rec, err, true);
  if (db == nullptr || db->driver->updrec == nullptr) return -1;
  DbLock lock(db);
  return db->driver->updrec(db, objtype, rectype, rec, err);
}

extern "C" int qo_database_delrec(int id, int objtype, int rectype, const void* key, qo_errext* err) {
  qo_database* db = writable(id, "qo_database_delrec", key, err, true);
  if (db == nullptr) return -1;
  int first;
  // The key's first four bytes are read as an int, so the key must be at least that long. memcpy
  // asks for no particular alignment of the caller's pointer.
  std::memcpy(&first, key, sizeof first);
  if (first <= 0) {
    qo_err_fmt(err, QO_ERR_LEVEL_ERROR, QO_ERR_CAT_DATABASE, 505, "qo_database_delrec", "%d", first);
    return -1;
  }
  if (db->driver->delrec == nullptr) return -1;
  DbLock lock(db);
  return db->driver->delrec(db, objtype, rectype, key, err);
}

// The operation's name reaches the error report through #fn. The slot is a separate argument
// because the table's member is called del, as delete is a keyword in C++.
#define QO_DB_TABLE_OP(fn, slot)                                                    \
  extern "C" int fn(int id, int objtype, int rectype, qo_errext* err) {             \
    qo_database* db = writable(id, #fn, nullptr, err, false);                       \
    if (db == nullptr || db->driver->slot == nullptr) return -1;                    \
    DbLock lock(db);                                                                \
    return db->driver->slot(db, objtype, rectype, err);                             \
  }
QO_DB_TABLE_OP(qo_database_create, create)
QO_DB_TABLE_OP(qo_database_delete, del)
QO_DB_TABLE_OP(qo_database_flush, flush)
#undef QO_DB_TABLE_OP

extern "C" int qo_database_info(int id, qo_database_desc* desc) {
  ensure_init();
  qo_database* db = qo_factory_database_find(id);
  if (desc == nullptr || db == nullptr) return -1;
  std::memset(desc, 0, sizeof *desc);
  qo_strncpy(desc->type, db->type, sizeof desc->type);
  qo_strncpy(desc->path, db->path, sizeof desc->path);
  qo_strncpy(desc->language, db->language, sizeof desc->language);
  qo_strncpy(desc->useropts, db->useropts, sizeof desc->useropts);
  qo_strncpy(desc->authname, db->authname, sizeof desc->authname);
  qo_strncpy(desc->authver, db->authver, sizeof desc->authver);
  desc->mode = db->mode;
  desc->objtypes = db->objtypes;
  desc->rectypes = db->rectypes;
  return 0;
}

extern "C" int qo_database_id(int n) {
  ensure_init();
  if (n < 0) n = 0;
  const int open = count_open();
  if (n >= open) return -1;
  Node* p = g_list;
  // With three databases open, n = 0 takes two steps from the head to the oldest, and n = 2 takes
  // none and gives the newest. Opening another database therefore leaves the earlier positions
  // unchanged.
  for (int k = open - 1; k > n; --k) p = p->next;  // the list is newest first
  return p->db->id;
}

extern "C" int qo_database_id_by_type(const char* text) {
  ensure_init();
  for (Node* p = g_list; p != nullptr; p = p->next) {
    // The text is compared with the path, ignoring case, and the newest match wins.
    if (qo_strcmp_ci(p->db->path, text) == 0) return p->db->id;
  }
  return 0;
}

extern "C" int qo_database_num_loaded(void) {
  ensure_init();
  return count_open();
}

extern "C" int qo_database_mode(int id) {
  qo_database* db = qo_factory_database_find(id);
  return db != nullptr ? db->mode : -1;
}

extern "C" int qo_database_is_enabled(int id) {
  qo_database* db = qo_factory_database_find(id);
  return db != nullptr ? db->enabled : 0;
}

extern "C" int qo_database_enable(int id, int value) {
  qo_database* db = qo_factory_database_find(id);
  if (db == nullptr) return -1;
  db->enabled = value;
  return 0;
}

extern "C" int qo_database_rectypes(int id) {
  ensure_init();
  int mask = 0;
  for (Node* p = g_list; p != nullptr; p = p->next) {
    // Disabled databases add their bits too. An id that is not open matches nothing and gives 0.
    if (id == 0 || p->db->id == id) mask |= p->db->rectypes;
  }
  return mask;
}

extern "C" int qo_database_objtypes(int id) {
  ensure_init();
  int mask = 0;
  for (Node* p = g_list; p != nullptr; p = p->next) {
    if (id == 0 || p->db->id == id) mask |= p->db->objtypes;
  }
  return mask;
}

extern "C" int qo_database_mask(int id) { return qo_database_objtypes(id); }

extern "C" int qo_database_data_size(int objtype) {
  for (const TypeSize& t : kDataSizes) {
    if (t.type == objtype) return t.size;
  }
  return 0;
}

extern "C" const char* qo_database_rectype_to_recname(int bit) {
  for (const RecName& r : kRecNames) {
    // A value with several bits, such as 3, equals no row and gives the empty string.
    if (bit > 0 && r.bit == bit) return r.name;
  }
  return "";
}

extern "C" const char* qo_database_rectype_to_recabbr(int bit) {
  for (const RecName& r : kRecNames) {
    if (bit > 0 && r.bit == bit) return r.abbr;
  }
  return "";
}

extern "C" int qo_database_recname_to_rectype(const char* text) {
  if (text == nullptr || text[0] == 0) return 0;
  for (const RecName& r : kRecNames) {
    if (qo_strcmp_ci(text, r.name) == 0) return r.bit;
  }
  return 0;
}

extern "C" int qo_database_recabbr_to_rectype(const char* text) {
  if (text == nullptr || text[0] == 0) return 0;
  for (const RecName& r : kRecNames) {
    // Full names are accepted as well as abbreviations, so "rng" and "coderange" both give 16.
    if (qo_strcmp_ci(text, r.abbr) == 0 || qo_strcmp_ci(text, r.name) == 0) return r.bit;
  }
  return 0;
}
