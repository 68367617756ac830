// Tests of the database layer and the built-in driver: open with reuse, masks, search order,
// restrict, writes and their reports, record-type names, and the built-in records by code, name,
// synonym and side tables. Record layouts follow QUILLET_MORVANE_REVISION.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "crs/db/qo_database.h"
#include "crs/db/qo_db_builtin.h"

namespace {

// Zeroing the whole struct first leaves the mode, language and every other unset field empty, so a
// test names only what it cares about and changes the rest on the returned copy. The default masks
// ask for all object types and all thirteen record-type bits. The type and path are copied
// unchecked and must fit their fields.
qo_database_desc desc_of(const char* type, const char* path, int objtypes = 0x1FFFFFFF, int rectypes = 0x1FFF) {
  qo_database_desc d;
  std::memset(&d, 0, sizeof d);
  std::strcpy(d.type, type);
  std::strcpy(d.path, path);
  d.objtypes = objtypes;
  d.rectypes = rectypes;
  return d;
}

// A fresh list holding only the built-in database.
class BuiltinDb : public ::testing::Test {
 protected:
  // The first uninit drops whatever an earlier test left open, and "-" keeps start-up from opening
  // its default built-in database, so the one opened here stands alone at position 0. A failed
  // ASSERT in SetUp makes gtest skip the test body.
  void SetUp() override {
    qo_database_uninit();
    qo_database_init("-", 0, 0);
    const qo_database_desc d = desc_of("builtin", "");
    id_ = qo_database_open(&d, nullptr);
    ASSERT_GT(id_, 0);
  }
  void TearDown() override { qo_database_uninit(); }

  // Copying at most 79 bytes into a zeroed 80-byte key keeps it terminated; a longer name would be
  // cut. Database 0 and a null language let every open, enabled database take part. Returns 0 with
  // the record in rec_, or -1.
  int search_name(int type, const char* name) {
    char key[80] = {0};
    std::strncpy(key, name, 79);
    return qo_database_search(0, nullptr, type, QO_DB_REC_DATA, key, QO_DB_KEY_NAME, &rec_);
  }
  // The key is passed by address, whatever its kind, so the code has to be an int variable that
  // lives through the call.
  int search_code(int type, int rectype, int code, int keykind = QO_DB_KEY_CODE) {
    return qo_database_search(0, nullptr, type, rectype, &code, keykind, &rec_);
  }

  int id_ = 0;
  // Shared by both search helpers and never cleared, so its fields mean something only after a
  // search that returned 0.
  qo_database_rec rec_;
};

// The first open asked for 0x1FFFFFFF and 0x1FFF, and the database keeps just what its driver
// offers. The record types lose 0x30, the display names and code ranges that SideRecords looks for
// in vain.
TEST_F(BuiltinDb, OpenNarrowsMasksAndReusesContainedRequests) {
  EXPECT_EQ(qo_database_objtypes(id_), 0xE78FFFF);
  EXPECT_EQ(qo_database_rectypes(id_), 0x1FCF);
  EXPECT_EQ(qo_database_mode(id_), 0x4 | 0x8);
  qo_database_desc info;
  ASSERT_EQ(qo_database_info(id_, &info), 0);
  EXPECT_STREQ(info.path, "builtin");
  EXPECT_EQ(info.status, 0);
  // Within the narrowed masks and whatever the path: the same database.
  const qo_database_desc inside = desc_of("BuiltIn", "elsewhere", 0x1, 0x1);
  // Reuse compares the request with the narrowed masks: type 0x1 and record type 0x1 both lie
  // inside them. The type name matches without regard to case.
  EXPECT_EQ(qo_database_open(&inside, nullptr), id_);
  const qo_database_desc all = desc_of("builtin", "builtin");
  // The same full masks that opened the first database are not contained in it any more, since
  // 0x1FFFFFFF has bits such as 0x10000000 that 0xE78FFFF lacks. A second database is opened
  // instead, with a higher id.
  const int second = qo_database_open(&all, nullptr);
  EXPECT_GT(second, id_);
  EXPECT_EQ(qo_database_num_loaded(), 2);
  EXPECT_EQ(qo_database_id(0), id_);
  // A negative position counts as the first, while a position past the end gives -1.
  EXPECT_EQ(qo_database_id(-3), id_);
  EXPECT_EQ(qo_database_id(2), -1);
  // One close removes the database although two opens returned its id. Positions then move up, but
  // ids stay: the second database keeps its id and is now found at position 0.
  qo_database_close(id_);
  EXPECT_EQ(qo_database_id(0), second);
}

TEST_F(BuiltinDb, EveryWriteFailsReadOnly) {
  qo_errext err;
  qo_database_rec rec{};
  const int key = 4326;
  // A braced list is evaluated from left to right, so all six calls share err and the checks after
  // the loop see the report of the last one, the flush. The key is nonzero because a zero key is
  // refused earlier with another code, 505.
  const int rcs[] = {
      qo_database_addrec(id_, 1, 1, &rec, &err),   qo_database_updrec(id_, 1, 1, &rec, &err),
      qo_database_delrec(id_, 1, 1, &key, &err),   qo_database_create(id_, 1, 1, &err),
      qo_database_delete(id_, 1, 1, &err),         qo_database_flush(id_, 1, 1, &err),
  };
  for (int rc : rcs) EXPECT_EQ(rc, -1);
  EXPECT_EQ(err.code, 502);
  EXPECT_STREQ(err.name, "builtin");
  EXPECT_STREQ(err.message, "Database is read-only");
  qo_database_desc w = desc_of("builtin", "");
  w.mode = QO_DB_MODE_WRITE;
  EXPECT_EQ(qo_database_open(&w, &err), -1);
  EXPECT_EQ(err.code, 502);
  EXPECT_EQ(qo_database_num_loaded(), 1);  // a failed open leaves the list as it was
}

// The database is read-only, yet none of these calls reports 502: the layer checks the key, the
// record, the id and the enabled state before the write gets as far as the read-only refusal.
TEST_F(BuiltinDb, WriteChecksOfTheLayer) {
  qo_errext err;
  const int zero = 0;
  EXPECT_EQ(qo_database_delrec(id_, 1, 1, &zero, &err), -1);
  EXPECT_EQ(err.code, 505);
  EXPECT_STREQ(err.message, "Invalid code value: 0");
  EXPECT_EQ(qo_database_addrec(id_, 1, 1, nullptr, &err), -1);
  EXPECT_EQ(err.code, 504);
  // Only one database is open, so an id 100 higher belongs to none.
  EXPECT_EQ(qo_database_flush(id_ + 100, 1, 1, &err), -1);
  EXPECT_EQ(err.code, 506);
  qo_database_enable(id_, 0);
  qo_database_rec rec{};
  EXPECT_EQ(qo_database_addrec(id_, 1, 1, &rec, &err), -1);
  EXPECT_EQ(err.code, 507);
  EXPECT_EQ(search_code(0x1, QO_DB_REC_DATA, 4326), -1);  // disabled: takes part in no search
  EXPECT_EQ(qo_database_count(0, nullptr, 0x1, 1), 0);
  qo_database_enable(id_, 1);
}

TEST_F(BuiltinDb, DataByNameIgnoresCaseBlanksHyphensAndUnderscores) {
  // The spellings differ from the stored name only in case and separators, including a doubled
  // underscore and none at all. The record returns the stored spelling, not the one searched for.
  for (const char* name : {"GCS_WGS_1984", "gcs wgs 1984", "GCS-WGS-1984", "gcs_wgs__1984", "GCSWGS1984"}) {
    ASSERT_EQ(search_name(0x1, name), 0) << name;
    EXPECT_STREQ(rec_.obj.name, "GCS_WGS_1984");
    EXPECT_EQ(rec_.obj.data.geogcs.code, 4326);
    EXPECT_EQ(rec_.obj.dbid, id_);
  }
  EXPECT_EQ(search_name(0x1, "GCS_No_Such_System"), -1);
}

TEST_F(BuiltinDb, DataByCodeCopiesTheRowFields) {
  ASSERT_EQ(search_code(0x1, QO_DB_REC_DATA, 3819), 0);
  EXPECT_STREQ(rec_.obj.name, "GCS_HD1909");
  EXPECT_EQ(rec_.obj.data.geogcs.datum, 1024);
  EXPECT_EQ(rec_.obj.data.geogcs.primem, 8901);
  EXPECT_EQ(rec_.obj.data.geogcs.angunit, 9102);
  ASSERT_EQ(search_code(0x100, QO_DB_REC_DATA, 9001), 0);
  EXPECT_EQ(rec_.obj.data.unit.factor, 1.0);
  EXPECT_EQ(rec_.obj.data.unit.refcode, 109404);
  // The plural is zero-terminated UTF-16 text, hence the cast before it is compared.
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(rec_.obj.data.unit.plural)), u"Meters");
  ASSERT_EQ(search_code(0x2000000, QO_DB_REC_DATA, 1024), 0);
  EXPECT_STREQ(rec_.extent.name, "Afghanistan");
  EXPECT_DOUBLE_EQ(rec_.extent.north, 38.48);
  EXPECT_DOUBLE_EQ(rec_.extent.east, 74.92);
  // Vertical systems carry their shift and direction in the first two parameter slots.
  qo_database_rec v;
  ASSERT_EQ(qo_database_index(id_, 0x8, QO_DB_REC_DATA, 0, &v), 0);
  EXPECT_EQ(v.obj.data.vertcs.parms[0].code, 100006);
  EXPECT_EQ(v.obj.data.vertcs.parms[1].code, 100007);
  EXPECT_EQ(v.obj.dbid, id_);
}

// Stand-ins for the in-code lists: ten parameters (100021 has no slot, so it is dropped).
int fake_count(int type) { return type == 0x4000 ? 98 : 7; }
// The slot is the offset from 100001, so 100004 goes to slot 3 and 100010 to slot 9; -1 means no
// slot.
int fake_slot(int code) { return (code >= 100001 && code <= 100010) ? code - 100001 : -1; }

TEST_F(BuiltinDb, ListTypesCountFromTheInCodeListsAndParametersTakeTheirSlots) {
  const qo_db_builtin_deflist_calls calls = {fake_count, fake_slot};
  // The driver starts with the library's lists; others may take their place.
  EXPECT_EQ(qo_database_count(0, nullptr, 0x8000, 1), 45);
  qo_db_builtin_set_deflist_calls(&calls);
  EXPECT_EQ(qo_database_count(0, nullptr, 0x8000, 1), 7);
  EXPECT_EQ(qo_database_count(0, nullptr, 0x4000, 1), 98);
  qo_database_rec rec;
  // The type counts 98 entries, but the driver has no records for it, so even position 0 fails.
  EXPECT_EQ(qo_database_index(id_, 0x4000, 1, 0, &rec), -1);
  ASSERT_EQ(search_code(0x2, QO_DB_REC_DATA, 2000), 0);
  EXPECT_STREQ(rec_.obj.name, "Anguilla_1957_British_West_Indies_Grid");
  EXPECT_EQ(rec_.obj.data.projcs.geogcs, 4600);
  EXPECT_EQ(rec_.obj.data.projcs.projection, 43006);
  int filled = 0;
  for (const qo_db_parm_slot& s : rec_.obj.data.projcs.parms) {
    if (s.code != 0) {
      // The pointer difference is the position in the array, so a parameter such as 100003 must
      // sit in parms[2]. Code 0 marks an empty slot.
      EXPECT_EQ(fake_slot(s.code), &s - rec_.obj.data.projcs.parms);
      ++filled;
    }
  }
  EXPECT_EQ(filled, 4);  // five parameters in the pool, one without a slot
  qo_db_builtin_set_deflist_calls(nullptr);
  EXPECT_EQ(qo_database_count(0, nullptr, 0x8000, 1), 45);
}

TEST_F(BuiltinDb, SynonymRecords) {
  // The key is two fixed fields: the name in the first 80 bytes and the authority from offset 80.
  // Zeroing the buffer terminates both.
  char key[104] = {0};
  std::strcpy(key, "agd-66");
  std::strcpy(key + 80, "EPSG");
  ASSERT_EQ(qo_database_search(0, nullptr, 0x1, QO_DB_REC_SYNONYM, key, QO_DB_KEY_SYNONYM, &rec_), 0);
  EXPECT_STREQ(rec_.synonym.actual, "Australian_1966");
  EXPECT_STREQ(rec_.synonym.synonym, "AGD66");
  EXPECT_STREQ(rec_.synonym.authority, "EPSG");
  std::memset(key, 0, sizeof key);
  std::strcpy(key, "Albers");
  std::strcpy(key + 80, "PostGIS");
  EXPECT_EQ(qo_database_search(0, nullptr, 0x4000, QO_DB_REC_SYNONYM, key, QO_DB_KEY_ACTUAL, &rec_), -1);
  // Only the name is replaced, so the key still carries "PostGIS" at offset 80. The search by
  // synonym nevertheless finds a record whose authority is empty.
  std::strcpy(key, "Albers_Conical_Equal_Area");
  ASSERT_EQ(qo_database_search(0, nullptr, 0x4000, QO_DB_REC_SYNONYM, key, QO_DB_KEY_SYNONYM, &rec_), 0);
  EXPECT_STREQ(rec_.synonym.actual, "Albers");
  EXPECT_STREQ(rec_.synonym.authority, "");
  EXPECT_EQ(qo_database_search(0, nullptr, 0x4, QO_DB_REC_SYNONYM, key, QO_DB_KEY_SYNONYM, &rec_), -1);
}

TEST_F(BuiltinDb, SideRecords) {
  // The object type picks which half of the pair is compared: 0x1 the geographic code, 0x8 the
  // vertical one, with 0 in the other half. Type 0x2 belongs to neither and finds nothing.
  const int pair_gcs[2] = {3824, 0}, pair_vcs[2] = {0, 115800};
  ASSERT_EQ(qo_database_search(0, nullptr, 0x1, QO_DB_REC_GCSVCS, pair_gcs, QO_DB_KEY_CODEPAIR, &rec_), 0);
  EXPECT_EQ(rec_.gcsvcs.geogcs, 3824);
  ASSERT_EQ(qo_database_search(0, nullptr, 0x8, QO_DB_REC_GCSVCS, pair_vcs, QO_DB_KEY_CODEPAIR, &rec_), 0);
  EXPECT_EQ(rec_.gcsvcs.vertcs, 115800);
  EXPECT_EQ(qo_database_search(0, nullptr, 0x2, QO_DB_REC_GCSVCS, pair_gcs, QO_DB_KEY_CODEPAIR, &rec_), -1);
  ASSERT_EQ(search_code(0x1, QO_DB_REC_VERSION, 4326), 0);
  EXPECT_EQ(rec_.version.code, 4326);
  EXPECT_STREQ(rec_.version.authname, "EPSG");
  // No display names or code ranges here: the record-type mask lacks them.
  EXPECT_EQ(search_code(0x1, QO_DB_REC_DISPNAME, 4326), -1);
  EXPECT_EQ(qo_database_count(0, nullptr, 0x1, QO_DB_REC_CODERANGE), 0);
  EXPECT_EQ(search_code(0x1, QO_DB_REC_DATA | QO_DB_REC_VERSION, 4326), -1);  // not a single bit
  ASSERT_EQ(qo_database_index(id_, 0x2, QO_DB_REC_AREAINFO, 0, &rec_), 0);
  const std::u16string folder(reinterpret_cast<const char16_t*>(rec_.areainfo.folder));
  EXPECT_EQ(folder.rfind(u"Projected Coordinate Systems/", 0), 0u);
  // The prefix is 29 characters long, so a longer folder has text after it.
  EXPECT_GT(folder.size(), 29u);
  EXPECT_EQ(rec_.areainfo.objtype, 0);
  EXPECT_EQ(qo_database_index(id_, 0x2, QO_DB_REC_AREAINFO, 1 << 30, &rec_), -1);
}

// A driver that finds nothing, to test restrict.
int none_open(qo_database*, qo_errext*) { return 0; }
int none_count(qo_database*, int, int) { return 5; }
int none_search(qo_database*, int, int, const void*, int, qo_database_rec*) { return -1; }
// The entries go by position: open is first, count ninth and search eleventh. The null ones must
// not be reached while this driver is in place.
const qo_db_vector kNone = {none_open, nullptr, nullptr, nullptr, nullptr, nullptr,
                            nullptr,   nullptr, none_count, nullptr, none_search};

TEST_F(BuiltinDb, RestrictStopsSearchesAndCountsAndLanguageSelects) {
  const int all = qo_database_count(0, nullptr, 0x1, 1);
  EXPECT_GT(all, 0);
  qo_database* db = qo_factory_database_find(id_);
  ASSERT_NE(db, nullptr);
  // Put a restricting database at the head by reusing the built-in's record with another driver.
  const qo_db_vector* saved = db->driver;
  const qo_database_desc fr = desc_of("builtin", "", 0x1, 0x1);
  qo_database_desc frd = fr;
  // The masks 0x1 lie within the first database's, so without a differing language the open would
  // return id_ again.
  std::strcpy(frd.language, "fr");
  const int fr_id = qo_database_open(&frd, nullptr);
  ASSERT_GT(fr_id, id_);
  qo_database* head = qo_factory_database_find(fr_id);
  head->driver = &kNone;
  head->mode |= QO_DB_MODE_RESTRICT;
  // The search succeeds although the driver found nothing: the restricting database ends it before
  // the built-in one, which holds 4326, is asked. Status 128 tells this answer from a real record.
  EXPECT_EQ(search_code(0x1, QO_DB_REC_DATA, 4326), 0);
  EXPECT_EQ(rec_.obj.status, 128);
  EXPECT_EQ(qo_database_count(0, nullptr, 0x1, 1), 5);
  // Language "" selects only the built-in database.
  int code = 4326;
  EXPECT_EQ(qo_database_search(0, "", 0x1, 1, &code, 1, &rec_), 0);
  EXPECT_EQ(rec_.obj.dbid, id_);
  // The driver that opened the database must be back before the close.
  head->driver = saved;
  qo_database_close(fr_id);
}

TEST(DatabaseLayer, DriverKindsAndRecordTypeNames) {
  qo_database_uninit();
  qo_database_init("-", 0, 0);
  qo_errext err;
  // A library path selects the plug-in driver, which finds no library there; objedit.cfg the
  // text-file driver, which finds no directory /x.
  for (const auto& [type, code] : {std::pair{"/opt/lib/libmydefs.so", 510}, {"objedit.cfg", 127}}) {
    const qo_database_desc d = desc_of(type, "/x");
    EXPECT_EQ(qo_database_open(&d, &err), -1) << type;
    EXPECT_EQ(err.code, code) << type;
  }
  EXPECT_STREQ(qo_database_rectype_to_recname(1), "data");
  EXPECT_STREQ(qo_database_rectype_to_recabbr(4096), "gve");
  EXPECT_STREQ(qo_database_rectype_to_recname(-1), "");
  // 3 combines two bits, and a name exists only for a single record type; the answer is an empty
  // string, not null.
  EXPECT_STREQ(qo_database_rectype_to_recname(3), "");
  EXPECT_EQ(qo_database_recname_to_rectype("object"), 1);
  // "dat" is an abbreviation, which the look-up by name does not accept, whereas the look-up by
  // abbreviation also takes the longer "Code-Change".
  EXPECT_EQ(qo_database_recname_to_rectype("dat"), 0);
  EXPECT_EQ(qo_database_recabbr_to_rectype("GVE"), 4096);
  EXPECT_EQ(qo_database_recabbr_to_rectype("Code-Change"), 2);
  EXPECT_EQ(qo_database_recabbr_to_rectype(nullptr), 0);
  EXPECT_EQ(qo_database_data_size(0x2), 400);
  EXPECT_EQ(qo_database_data_size(0x2000000), 120);
  EXPECT_EQ(qo_database_data_size(0x4000), 0);
  qo_database_uninit();
}

}  // namespace
