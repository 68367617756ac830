// Tests of the XML-file definition database: the elements of every kind (reading, checks and
// their reports, writing back), the file names (both forms of the rule, the morvane one under
// QUILLET_MORVANE_REVISION), options and loading rules of the backend, saving (including
// failures and files not read to their end) and a round trip of the whole built-in database.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <iterator>
#include <cstdlib>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "crs/core/qo_deflists.h"
#include "crs/core/qo_error.h"
#include "crs/core/qo_header.h"
#include "crs/core/qo_object.h"
#include "crs/core/qo_unicode.h"
#include "crs/db/qo_database.h"
#include "db_test_files.h"
#include "crs/db/qo_db_xmledit.h"
#include "crs/db/qo_factory.h"
#include "crs/db/qo_factory_coderanges.h"
#include "crs/db/qo_xml.h"

namespace {

namespace fs = std::filesystem;
using dbtest::TempDir;
using dbtest::files_of;
using dbtest::kRowSample;

// Drives the XML-file backend of the database list through its public calls and compares what it
// reads, reports and writes. Single elements go through the loader and saver of their kind in
// memory, while whole files go through open, search, add, flush and close in a temporary
// directory. Each fixture test starts from a fresh list with the built-in database open, and codes
// in the XML are checked against that. Reports of the library arrive through one global callback,
// so a collector must exist before the call under test. The last part pushes every built-in row
// through files and back, and compares rows, objects and finally the files.
constexpr int kGeogcs = 0x1, kProjcs = 0x2, kVertcs = 0x8, kHvcoordsys = 0x10, kGeogtran = 0x80, kLinunit = 0x100,
              kPrimem = 0x400, kSpheroid = 0x800, kExtent = 0x2000000, kVerttran = 0x80000, kDatum = 0x20;

// ---- Helpers ----------------------------------------------------------------------------------

struct Report {
  int code;
  std::string name;
  std::string message;
};

// Collects every report filed while it lives.
class Reports {
 public:
  // The address of this object goes to the library as the callback's user pointer, so a collector
  // must not be copied or moved while it is installed. There is one callback for the whole
  // process: a second collector takes over from the first, and the destructor leaves none
  // installed.
  Reports() { qo_msg_setrtn(this, 0xff, 0xff, collect); }
  ~Reports() { qo_msg_setrtn(nullptr, 0, 0, nullptr); }
  const std::vector<Report>& all() const { return list_; }
  // Joins the codes with single blanks in the order they were filed, as in "129 102", so one
  // string comparison checks number, order and values together. No reports give an empty string.
  std::string codes() const {
    std::string s;
    for (const Report& r : list_) s += (s.empty() ? "" : " ") + std::to_string(r.code);
    return s;
  }
  void clear() { list_.clear(); }

 private:
  // Static because the library calls it through a plain function pointer; self is the pointer
  // given at installation. Name and message become std::string copies, so they stay readable after
  // the call returns.
  static int collect(void* self, qo_errext* e) {
    static_cast<Reports*>(self)->list_.push_back({e->code, e->name, e->message});
    return 0;
  }
  std::vector<Report> list_;
};

// The structure is cleared first, so fields not set here are zero. The default mode 0 opens for
// reading; tests that add or delete rows pass QO_DB_MODE_WRITE.
qo_database_desc desc_of(const std::string& path, int mode = 0, const char* useropts = "", const char* language = "") {
  qo_database_desc d;
  std::memset(&d, 0, sizeof d);
  qo_strncpy(d.type, "xmledit", sizeof d.type);
  qo_strncpy(d.path, path.c_str(), sizeof d.path);
  qo_strncpy(d.useropts, useropts, sizeof d.useropts);
  qo_strncpy(d.language, language, sizeof d.language);
  d.mode = mode;
  d.objtypes = QO_DB_ALL_OBJTYPES;
  d.rectypes = QO_DB_ALL_RECTYPES;
  return d;
}

// The buffer is ample for the names tested here: 80 UTF-16 units make at most 240 bytes of UTF-8.
std::string utf8(const qo_uchar* text) {
  char buf[1024];
  qo_str_uni_to_utf8(buf, text, sizeof buf);
  return buf;
}

// A list holding the built-in database only, so that codes and macro names resolve.
class XmlDb : public ::testing::Test {
 protected:
  // The list is taken down before it is set up, so nothing an earlier test left open can answer a
  // search. The built-in database has to be there before a test opens XML files, because the
  // datum, prime meridian and unit codes in their elements are checked when they are loaded.
  void SetUp() override {
    qo_database_uninit();
    qo_database_init("-", 0, 0);
    qo_database_desc d;
    std::memset(&d, 0, sizeof d);
    qo_strncpy(d.type, "builtin", sizeof d.type);
    d.objtypes = QO_DB_ALL_OBJTYPES;
    d.rectypes = QO_DB_ALL_RECTYPES;
    builtin_ = qo_database_open(&d, nullptr);
    ASSERT_GT(builtin_, 0);
  }
  void TearDown() override { qo_database_uninit(); }

  // Returns the database id, which is positive on success and negative on failure; the details of
  // a failure are left in err_.
  int open(const std::string& path, int mode = 0, const char* useropts = "", const char* language = "") {
    const qo_database_desc d = desc_of(path, mode, useropts, language);
    return qo_database_open(&d, &err_);
  }
  // Returns 0 when the code is found and then leaves the row in rec_, where a test can look at
  // more fields. The id limits the search to one database, so a built-in row cannot hide a missing
  // XML row.
  int search_code(int id, int type, int rectype, int code) {
    return qo_database_search(id, nullptr, type, rectype, &code, QO_DB_KEY_CODE, &rec_);
  }

  int builtin_ = 0;
  qo_errext err_;
  qo_database_rec rec_;
};

// ---- Elements ---------------------------------------------------------------------------------

// Reads one element (the first child of <QO>) of a kind of a table into rec; 0 when accepted.
int read_element(int type, int kind, const std::string& xml, qo_db_ff_rec* rec) {
  char msg[QO_XD_MSG_SIZE];
  qo_xd* root = qo_vxml_load_buf(("<QO>" + xml + "</QO>").c_str(), msg);
  EXPECT_NE(root, nullptr) << msg;
  if (root == nullptr) return -2;
  // Clearing the record matters beyond defaults: callers compare two records with memcmp, so bytes
  // the loader leaves alone, padding included, must be equal in both.
  std::memset(rec, 0, sizeof *rec);
  const qo_db_xml_load_rtn load = kind == QO_DB_REC_DATA ? qo_db_xml_find_data(type)->load : qo_db_xml_kind_loader(kind);
  qo_errext err;
  const int rc = load(rec, type, root->child, "t.xml: 1", &err);
  qo_xd_free_list(root);
  return rc;
}

// The element a writer makes of the record, as text ("" for none).
std::string write_element(int type, int kind, const qo_db_ff_rec& rec, int options) {
  const qo_db_xml_save_rtn save = kind == QO_DB_REC_DATA ? qo_db_xml_find_data(type)->save : qo_db_xml_kind_saver(kind);
  qo_xd* e = save(&rec, type, options, QO_DB_XML_MODE);
  if (e == nullptr) return "";
  char buf[8192];
  char msg[QO_XD_MSG_SIZE];
  EXPECT_EQ(qo_vxml_save_buf(buf, sizeof buf, e, QO_DB_XML_MODE | QO_VXML_EMBED, msg), 0) << msg;
  qo_xd_free_list(e);
  std::string s = buf;
  while (!s.empty() && s.back() == '\n') s.pop_back();
  return s;
}

// Shortens the checks in the table below. It is meaningful for data rows only, because the other
// kinds use other members of the same body.
const qo_db_type_data& data(const qo_db_ff_rec& r) { return r.body.data; }

// One row of the element table. A refused element needs only its reports; an accepted one is also
// written and read again, whether or not check and written are given.
struct ElementCase {
  const char* what;
  int type;
  // A kind of 1 is a data row; the other kinds are given by their QO_DB_REC names.
  int kind;
  // Options for writing back only; reading takes none.
  int options;
  std::string xml;
  std::string reports;  // codes reported, in order
  bool accepted;
  std::function<void(const qo_db_ff_rec&)> check;  // on the record read, when accepted
  // Null skips the comparison of the text, but the written element must still read back to an
  // identical record.
  const char* written;                              // the element written back, when given
};

// The length counts pieces, not bytes: a two-byte piece repeated 200 times gives 400 bytes.
std::string repeat(const char* piece, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += piece;
  return s;
}

// The cases sit on both sides of a limit where there is one: longitude 180 passes and 180.5 gives
// 114, an authority of 23 bytes passes and one of 24 gives 133. A flattening may be given directly
// or inverted, so 0.0033528106647474805 and 298.257223563 describe the same spheroid. A kind that
// does not belong in its table, such as a pair in a datum table, is refused without a report.
std::vector<ElementCase> element_cases() {
  // One hundred bytes against a name field of 80: the case expects 79 of them, with the last place
  // kept for the terminating zero.
  const std::string long_name(100, 'N');
  // As UTF-8 this takes 400 bytes, but as UTF-16 only 200 units, which fit a category field of
  // 256. A limit wrongly counted in bytes would cut it.
  const std::string category = repeat("\xc3\xa9", 200);  // 200 characters outside ASCII
  return {
      {"spheroid by inverse flattening", kSpheroid, 1, 0,
       R"(<SPHEROID code="7030" name="WGS 84" axis="6378137" flattening="298.257223563"/>)", "", true,
       [](const qo_db_ff_rec& r) { EXPECT_NEAR(data(r).spheroid.flattening, 1 / 298.257223563, 1e-18); },
       R"(<SPHEROID code="7030" name="WGS 84" axis="6378137.0" flattening="298.257223563"/>)"},
      {"spheroid by flattening", kSpheroid, 1, 0,
       R"(<spheroid code="7030" name="WGS 84" axis="6378137" flattening="0.0033528106647474805"/>)", "", true,
       [](const qo_db_ff_rec& r) { EXPECT_NEAR(data(r).spheroid.flattening, 1 / 298.257223563, 1e-18); }, nullptr},
      {"sphere", kSpheroid, 1, 0, R"(<spheroid code="7035" name="Sphere" axis="6371000" flattening="0"/>)", "", true,
       [](const qo_db_ff_rec& r) { EXPECT_EQ(data(r).spheroid.flattening, 0.0); },
       R"(<SPHEROID code="7035" name="Sphere" axis="6371000.0" flattening="0.0"/>)"},
      {"spheroid without axis", kSpheroid, 1, 0, R"(<spheroid code="7030" name="x" axis="-1" flattening="x"/>)",
       "111 475", false, nullptr, nullptr},
      {"prime meridian at 180", kPrimem, 1, 0, R"(<primem code="8901" name="Antimeridian" longitude="180"/>)", "", true,
       [](const qo_db_ff_rec& r) { EXPECT_EQ(data(r).primem.longitude, 180.0); }, nullptr},
      {"prime meridian past 180", kPrimem, 1, 0, R"(<primem code="8901" name="Beyond" longitude="180.5"/>)", "114",
       false, nullptr, nullptr},
      {"projcs with a repeated parameter", kProjcs, 1, 0,
       R"(<projcs code="32631" name="p" geogcs="4326" projection="43006" linunit="9001">)"
       R"(<parameter code="100001" value="500000"/><parameter code="100001" value="0"/></projcs>)",
       "107", false, nullptr, nullptr},
      {"projcs with a child of another name", kProjcs, 1, 0,
       R"(<projcs code="32631" name="p" geogcs="4326" projection="43006" linunit="9001">)"
       R"(<param code="100001" value="500000"/></projcs>)",
       "604", false, nullptr, nullptr},
      {"projcs with bad codes", kProjcs, 1, 0,
       R"(<projcs code="abc" name="p" geogcs="9001" projection="1" linunit="4326"/>)", "101 203 217 212", false,
       nullptr, nullptr},
      {"geogtran keeps its dataset last", kGeogtran, 1, 0,
       R"(<geogtran code="1241" name="t" geogcs1="4267" geogcs2="4269" method="9613">)"
       R"(<parameter code="100047" value="conus"/><parameter code="100040" value="1.5"/></geogtran>)",
       "", true, [](const qo_db_ff_rec& r) { EXPECT_STREQ(data(r).geogtran.dataset, "conus"); },
       R"(<GEOGTRAN code="1241" name="t" geogcs1="4267" geogcs2="4269" method="9613">)"
       "\n" R"(<PARAMETER code="100040" value="1.5"/>)"
       "\n" R"(<PARAMETER code="100047" value="conus"/>)"
       "\n</GEOGTRAN>"},
      {"linear unit whose refcode is a linear unit", kLinunit, 1, 0,
       R"(<linunit code="9001" name="Meter" factor="1" refcode="9001"/>)", "124", false, nullptr, nullptr},
      {"linear unit without refcode", kLinunit, 1, 0, R"(<linunit code="9001" name="Meter" factor="1" abbr="m"/>)", "",
       true,
       [](const qo_db_ff_rec& r) {
         // A missing refcode is allowed and reads as 0, unlike one that names another linear unit,
         // which is refused with 124.
         EXPECT_EQ(data(r).unit.refcode, 0);
         // The abbreviation is held in UTF-16, so it is converted before the comparison.
         EXPECT_EQ(utf8(data(r).unit.abbreviation), "m");
       },
       nullptr},
      {"unit factor", kLinunit, 1, 0, R"(<linunit code="9001" name="Meter" factor="0"/>)", "113", false, nullptr, nullptr},
      {"compound system without parts", kHvcoordsys, 1, 0, R"(<hvcoordsys code="5498" name="h"/>)", "122", false,
       nullptr, nullptr},
      {"name of 100 bytes", kDatum, 1, 0, R"(<datum code="6326" name=")" + long_name + R"(" spheroid="7030"/>)", "",
       true, [](const qo_db_ff_rec& r) { EXPECT_EQ(std::string(r.name), std::string(79, 'N')); }, nullptr},
      {"name outside ASCII", kDatum, 1, 0, R"(<datum code="6218" name="Bogotá_Local" spheroid="7022"/>)", "", true,
       [](const qo_db_ff_rec& r) {
         // The 8-bit name stays empty when the text has a character outside ASCII. Code that looks
         // only at this field would take the row for one without a name.
         EXPECT_STREQ(r.name, "");
         EXPECT_EQ(utf8(r.uname), "Bogotá_Local");
       },
       R"(<DATUM code="6218" name="Bogotá_Local" spheroid="7022"/>)"},
      {"area code of a transformation without accuracy", kGeogtran, QO_DB_REC_AREACODE, 0,
       R"(<geogtran code="1241" areacode="1323"/>)", "", true,
       [](const qo_db_ff_rec& r) { EXPECT_EQ(r.body.areacode.accuracy, 999.0); },
       R"(<GEOGTRAN code="1241" areacode="1323" accuracy="999.0"/>)"},
      {"area code of a system", kGeogcs, QO_DB_REC_AREACODE, 0, R"(<geogcs code="4326" areacode="1262" accuracy="5"/>)",
       "", true, [](const qo_db_ff_rec& r) { EXPECT_EQ(r.body.areacode.accuracy, 0.0); },
       R"(<GEOGCS code="4326" areacode="1262"/>)"},
      {"code change under macro", kGeogcs, QO_DB_REC_CODECHANGE, QO_DB_XML_OPT_MACRO,
       R"(<geogcs old_code="4326" new_code="4326"/>)", "", true, nullptr,
       R"(<GEOGCS old_code="4326" new_code="QO_GCS_WGS_1984"/>)"},
      {"synonym authority of 24", kGeogcs, QO_DB_REC_SYNONYM, 0,
       R"(<geogcs syn_name="a" act_name="b" authority=")" + std::string(24, 'A') + R"("/>)", "133", false, nullptr,
       nullptr},
      {"synonym authority of 23", kGeogcs, QO_DB_REC_SYNONYM, 0,
       R"(<geogcs syn_name="a" act_name="b" mistake="true" authority=")" + std::string(23, 'A') + R"("/>)", "", true,
       [](const qo_db_ff_rec& r) { EXPECT_EQ(r.body.synonym.mistake, 1); }, nullptr},
      {"exception in a system table", kGeogcs, QO_DB_REC_EXCEPTION, 0,
       R"(<geogcs code1="4326" code2="4267" grid-code1="1241" nong-code1="1241"/>)", "", false, nullptr, nullptr},
      {"exception keeps its directions", kGeogtran, QO_DB_REC_EXCEPTION, 0,
       R"(<geogtran code1="4267" code2="4269" grid-code1="1241" grid-dir1="1" grid-code2="0" grid-dir2="-1" )"
       R"(nong-code1="1173" nong-dir1="1" nong-code2="1188" nong-dir2="-1"/>)",
       "", true, nullptr,
       R"(<GEOGTRAN code1="4267" code2="4269" grid-code1="1241" grid-dir1="1" grid-code2="0" grid-dir2="-1" )"
       R"(nong-code1="1173" nong-dir1="1" nong-code2="1188" nong-dir2="-1"/>)"},
      {"pair in a datum table", kDatum, QO_DB_REC_GCSVCS, 0, R"(<datum gcs-code="4326" vcs-code="5703"/>)", "", false,
       nullptr, nullptr},
      {"vertical system with a projection parameter", kVertcs, 1, 0,
       R"(<vertcs code="5703" name="v" hvdatum="5103" linunit="9001"><parameter code="100001" value="1"/></vertcs>)",
       "110", false, nullptr, nullptr},
      {"vertical transformation lacking its system", kVerttran, 1, 0,
       R"(<verttran code="1234" name="v" vertcs1="5703" vertcs2="5703" vtmethod="129657"/>)", "123", false, nullptr,
       nullptr},
      {"long area category", kGeogcs, QO_DB_REC_AREAINFO, 0,
       R"(<geogcs code="4326" category=")" + category + R"(" areaname="World"/>)", "", true, nullptr,
       nullptr},
      {"deprecation status", kGeogcs, QO_DB_REC_DEPRECATED, 0, R"(<geogcs code="4326" status="nonsense"/>)", "134",
       false, nullptr, nullptr},
  };
}

// Takes each case through read, check, write and read again. The trace names the case in a
// failure, since all cases share the same lines.
TEST_F(XmlDb, ElementsReadCheckAndWriteBack) {
  for (const ElementCase& c : element_cases()) {
    SCOPED_TRACE(c.what);
    // A new collector for each case keeps the codes of one case out of the next. It is created
    // before the element is read, because the reports are filed during that call.
    Reports reports;
    auto rec = std::make_unique<qo_db_ff_rec>();
    const int rc = read_element(c.type, c.kind, c.xml, rec.get());
    // Compared before the refusal ends the case, so refused elements have their reports checked
    // too, and accepted ones must normally have none.
    EXPECT_EQ(reports.codes(), c.reports);
    // Each report has to carry the position handed to the loader, since that is how a user finds
    // the faulty element.
    for (const Report& r : reports.all()) EXPECT_EQ(r.name, "t.xml: 1");
    EXPECT_EQ(rc == 0, c.accepted);
    // A refused record may be only partly filled, so it is neither checked nor written.
    if (rc != 0) continue;
    if (c.check) c.check(*rec);
    const std::string out = write_element(c.type, c.kind, *rec, c.options);
    if (c.written != nullptr) {
      EXPECT_EQ(out, c.written);
    }
    // What is written reads back to the same record.
    auto again = std::make_unique<qo_db_ff_rec>();
    // An assertion, because comparing records after a failed read would only add noise. It leaves
    // the test, so later cases do not run.
    ASSERT_EQ(read_element(c.type, c.kind, out, again.get()), 0) << out;
    // A comparison of all bytes also covers fields that no check function looks at, and it demands
    // that numbers come back bit for bit: the digits written must be enough to restore the same
    // double.
    EXPECT_EQ(std::memcmp(rec.get(), again.get(), sizeof *rec), 0) << out;
  }
}

// Checks the references of a system, not the spelling of their macros. The test would hold with
// other macro names, as long as they resolve to the same codes.
TEST_F(XmlDb, MacroNamesAreWrittenAndReadBack) {
  auto rec = std::make_unique<qo_db_ff_rec>();
  ASSERT_EQ(read_element(kGeogcs, 1, R"(<geogcs code="4326" name="GCS_WGS_1984" datum="6326" primem="8901" angunit="9102"/>)",
                         rec.get()),
            0);
  const std::string out = write_element(kGeogcs, 1, *rec, QO_DB_XML_OPT_MACRO);
  // The equals sign and quotes tie the search to a complete attribute value, so the same digits
  // inside a longer text do not count.
  EXPECT_EQ(out.find("=\"6326\""), std::string::npos) << out;
  EXPECT_EQ(out.find("=\"8901\""), std::string::npos) << out;
  EXPECT_EQ(out.find("=\"9102\""), std::string::npos) << out;
  auto again = std::make_unique<qo_db_ff_rec>();
  ASSERT_EQ(read_element(kGeogcs, 1, out, again.get()), 0) << out;
  // The names must resolve to the numbers they replaced; a name that resolved to nothing or to
  // another object would show here.
  EXPECT_EQ(data(*again).geogcs.datum, 6326);
  EXPECT_EQ(data(*again).geogcs.primem, 8901);
  EXPECT_EQ(data(*again).geogcs.angunit, 9102);
  EXPECT_EQ(data(*again).geogcs.code, 4326);
}

// The round trip in the element table would not notice a category cut the same way on both passes,
// so this test looks for the full text in the output.
TEST_F(XmlDb, AreaCategoryIsWrittenWhole) {
  const std::string category = repeat("\xc3\xa9", 200);
  auto rec = std::make_unique<qo_db_ff_rec>();
  ASSERT_EQ(read_element(kGeogcs, QO_DB_REC_AREAINFO,
                         R"(<geogcs code="4326" category=")" + category + R"(" areaname="World"/>)", rec.get()),
            0);
  // The element does not state an object type. The loader takes it from the table it is loading,
  // so geogcs information gets the geogcs type.
  EXPECT_EQ(rec->body.areainfo.objtype, kGeogcs);
  const std::string out = write_element(kGeogcs, QO_DB_REC_AREAINFO, *rec, 0);
  EXPECT_NE(out.find("category=\"" + category + "\""), std::string::npos) << out;
}

// ---- Files ------------------------------------------------------------------------------------

std::string doc(const std::string& records) { return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<QO>\n" + records + "</QO>\n"; }

// The three references are codes of the built-in database, so that a row made here is refused or
// kept for its own code or name and not for a bad reference. Each call gives one line, which makes
// the row number in a report easy to predict.
std::string gcs(int code, const std::string& name) {
  return "<GEOGCS code=\"" + std::to_string(code) + "\" name=\"" + name +
         "\" datum=\"6326\" primem=\"8901\" angunit=\"9102\"/>\n";
}

// The same system as gcs() makes, but as a record for qo_database_addrec. The clearing leaves the
// UTF-16 name empty, and a test that needs one fills it in itself.
qo_database_rec geogcs_rec(int code, const char* name) {
  qo_database_rec r;
  std::memset(&r, 0, sizeof r);
  qo_strncpy(r.obj.name, name, sizeof r.obj.name);
  // The order is code, datum, prime meridian, angular unit; all are plain integers, so a swapped
  // pair would compile.
  r.obj.data.geogcs = {code, 6326, 8901, 9102};
  return r;
}

class XmlFiles : public XmlDb {
 protected:
  // Gives "-" for a code that is not found, so that presence and name are tested by one
  // comparison. An empty 8-bit name falls back to the UTF-16 one. The row found stays in rec_ for
  // further checks by the caller.
  std::string name_of(int id, int type, int code) {
    if (search_code(id, type, QO_DB_REC_DATA, code) != 0) return "-";
    return rec_.obj.name[0] != 0 ? rec_.obj.name : utf8(rec_.obj.dispname);
  }
  TempDir dir_;
};

// All three files define the same code under different names, so the name found tells which file
// was read.
TEST_F(XmlFiles, FileNamesFollowTheirOrder) {
  dir_.write("gcs_dat.xml", doc(gcs(204001, "From_gcs")));
  dir_.write("geogcs_dat.xml", doc(gcs(204001, "From_geogcs")));
  dir_.write("gcs_dat_de.xml", doc(gcs(204001, "From_gcs_de")));
  int id = open(dir_.path());
  EXPECT_EQ(name_of(id, kGeogcs, 204001), "From_gcs");
  qo_database_close(id);
  id = open(dir_.path(), 0, "", "de");
  // The file of the language wins over the one without a language, although both exist.
  EXPECT_EQ(name_of(id, kGeogcs, 204001), "From_gcs_de");
  qo_database_close(id);
  id = open(dir_.path(), 0, "", "fr");
#ifdef QUILLET_MORVANE_REVISION
  // A database with a language looks for the files of its language only.
  EXPECT_EQ(name_of(id, kGeogcs, 204001), "-");
#else
  // There is no file for "fr", so the database falls back to the file without a language.
  EXPECT_EQ(name_of(id, kGeogcs, 204001), "From_gcs");
#endif
  qo_database_close(id);
  // With the preferred short form gone, the form with the type name is the next to be tried; until
  // now it was present but not read.
  fs::remove(dir_.file("gcs_dat.xml"));
  id = open(dir_.path());
  EXPECT_EQ(name_of(id, kGeogcs, 204001), "From_geogcs");
  qo_database_close(id);

  char name[QO_DB_FF_PATH_SIZE];
  // Where no file exists, the call still succeeds and gives the name that a new file would get.
  EXPECT_EQ(qo_db_xmledit_pathname(name, "/d", "", kProjcs, QO_DB_REC_DATA), 0);
  EXPECT_STREQ(name, "/d/projcs_dat.xml");
  EXPECT_EQ(qo_db_xmledit_pathname(name, "/d", "de", kProjcs, QO_DB_REC_SYNONYM), 0);
#ifdef QUILLET_MORVANE_REVISION
  EXPECT_STREQ(name, "/d/projcs_syn_de.xml");
#else
  // A language for which there is no file leaves the name without a language, so a new file is not
  // tied to the language of the session that wrote it.
  EXPECT_STREQ(name, "/d/projcs_syn.xml");
#endif
  // A directory of a matching name is no file.
  fs::create_directory(dir_.file("pcs_syn.xml"));
  // Only success is checked here, along with the acceptance of a null language.
  EXPECT_EQ(qo_db_xmledit_pathname(name, dir_.path().c_str(), nullptr, kProjcs, QO_DB_REC_SYNONYM), 0);
}

TEST_F(XmlFiles, ALanguageNamesNoOtherDirectory) {
  Reports reports;
  // The language becomes part of a file name, as "de" does in gcs_dat_de.xml. A value with path
  // separators would lead elsewhere, so the open fails with 503 before any database exists.
  EXPECT_LT(open(dir_.path(), 0, "", "../x"), 0);
  EXPECT_EQ(err_.code, 503);
}

TEST_F(XmlFiles, NewDatabaseSavesTheTypeNameForm) {
  const int id = open(dir_.path(), QO_DB_MODE_WRITE, "ml");
  ASSERT_GT(id, 0);
  qo_database_rec r = geogcs_rec(204001, "Mine");
  ASSERT_EQ(qo_database_addrec(id, kGeogcs, QO_DB_REC_DATA, &r, &err_), 0);
  ASSERT_EQ(qo_database_flush(id, 0, 0, &err_), 0);
  // The whole text is compared, which pins the header, the indentation by one blank, the order of
  // the attributes and the final line break. It is read before the close, so it must come from the
  // flush.
  EXPECT_EQ(dir_.read("geogcs_dat.xml"),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<QO>\n"
            " <GEOGCS code=\"204001\" name=\"Mine\" datum=\"6326\" primem=\"8901\" angunit=\"9102\"/>\n</QO>\n");
  qo_database_close(id);
  // Exactly one entry: kinds without rows get no file, and no auxiliary file of the writing stays
  // behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_.path()), fs::directory_iterator()), 1);
}

TEST_F(XmlFiles, ANameOutsideAsciiIsSavedAndReadBack) {
  // A name outside ASCII lives only in the UTF-16 name of a record.
  int id = open(dir_.path(), QO_DB_MODE_WRITE);
  // The 8-bit name is left empty on purpose; with one present, the element would carry that and
  // the UTF-16 name would be lost.
  qo_database_rec r = geogcs_rec(204001, "");
  qo_str_utf8_to_uni(r.obj.dispname, "Bogotá_Local", 80);
  ASSERT_EQ(qo_database_addrec(id, kGeogcs, QO_DB_REC_DATA, &r, &err_), 0);
  // There is no flush here: closing a database opened for writing must itself save the pending
  // row, as the next check shows.
  qo_database_close(id);
  EXPECT_NE(dir_.read("geogcs_dat.xml").find("name=\"Bogotá_Local\""), std::string::npos);
  // Opened again so that the row comes from the file and not from memory.
  id = open(dir_.path());
  EXPECT_EQ(name_of(id, kGeogcs, 204001), "Bogotá_Local");
  // Looks at the row which the search inside name_of left in rec_, so it must follow that call
  // directly.
  EXPECT_STREQ(rec_.obj.name, "");
}

// The first range collides with a known one and is dropped with 135, naming row 1. The second is
// kept, and the system 900005 in the data file depends on it: its code lies in 900000 to 900010,
// so the ranges must be in effect before the data rows are checked.
TEST_F(XmlFiles, OverlappingCodeRangeIsLeftOut) {
  dir_.write("gcs_rng.xml", doc("<GEOGCS min_code=\"4000\" max_code=\"4001\" authority=\"X\"/>\n"
                                "<GEOGCS min_code=\"900000\" max_code=\"900010\" authority=\"Mine\" version=\"1\"/>\n"));
  dir_.write("gcs_dat.xml", doc(gcs(900005, "In_my_range")));
  Reports reports;
  const int id = open(dir_.path());
  EXPECT_EQ(reports.codes(), "135");
  ASSERT_FALSE(reports.all().empty());
  EXPECT_EQ(reports.all()[0].name, "gcs_rng.xml: 1");
  EXPECT_EQ(qo_database_count(id, nullptr, kGeogcs, QO_DB_REC_CODERANGE), 1);
  EXPECT_EQ(name_of(id, kGeogcs, 900005), "In_my_range");
}

// Each range of a file is checked against every range before it, without a walk over them all:
// 10,000 ranges load in well under a second (they took 7.9 s when each check walked the rest),
// and each of the ranges that overlap one before them is reported with the first it overlaps.
TEST_F(XmlFiles, ManyCodeRangesLoadInBoundedTime) {
  std::string rows;
  std::string expected_codes, expected_reports;
  // Counts the rows written, both kinds together, because reports give the position of a row in
  // the file. The first late range is thus row 1001 and the second row 2002.
  int position = 0;
  for (int k = 0; k < 10000; ++k) {
    // Each range covers ten codes: k = 0 gives 300000 to 300009, and k = 1 starts at 300010.
    const int lo = 300000 + 10 * k;
    rows += "<GEOGCS min_code=\"" + std::to_string(lo) + "\" max_code=\"" + std::to_string(lo + 9) +
            "\" authority=\"USER\" version=\"1\"/>\n";
    ++position;
    if (k % 1000 == 999) {  // across the end of the range before and into the next one
      // For k = 999, lo is 309990 and this range is 309985 to 310010. It overlaps 309980 to
      // 309989, which is the lowest of the ranges it meets and therefore the one to be reported.
      // The range for k = 1000 follows later and must be accepted, which shows that the refused
      // one was not kept.
      rows += "<GEOGCS min_code=\"" + std::to_string(lo - 5) + "\" max_code=\"" + std::to_string(lo + 20) +
              "\" authority=\"LATE\"/>\n";
      ++position;
      expected_codes += (expected_codes.empty() ? "" : " ") + std::string("135");
      // The expected line for that example is "gcs_rng.xml: 1001 309980, 309989, USER, 1": the
      // position, then the limits, authority and version of the range already there.
      expected_reports += "gcs_rng.xml: " + std::to_string(position) + " " + std::to_string(lo - 10) + ", " +
                          std::to_string(lo - 1) + ", USER, 1\n";
    }
  }
  dir_.write("gcs_rng.xml", doc(rows));
  Reports reports;
  // A steady clock is used, so an adjustment of the system time cannot disturb the measurement.
  const auto start = std::chrono::steady_clock::now();
  const int id = open(dir_.path());
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // A wide margin over the usual time, so that a slow machine passes, while a walk over all ranges
  // for each check would still stand out.
  EXPECT_LT(seconds, 5.0);
  EXPECT_EQ(qo_database_count(id, nullptr, kGeogcs, QO_DB_REC_CODERANGE), 10000);
  EXPECT_EQ(reports.codes(), expected_codes);
  std::string got;
  for (const Report& r : reports.all()) got += r.name + " " + r.message + "\n";
  EXPECT_EQ(got, expected_reports);
}

// Opens the same file twice, as it is and under "validate". Names are compared without regard to
// case, blanks and underscores, so "Same name" and "same_NAME" count as one.
TEST_F(XmlFiles, RepeatedCodesAndNames) {
  dir_.write("gcs_dat.xml", doc(gcs(204001, "First") + gcs(204001, "Second") + gcs(204002, "Same name") +
                                gcs(204003, "same_NAME")));
  Reports reports;
  int id = open(dir_.path());
  EXPECT_EQ(reports.codes(), "");
  // Without "validate" nothing is dropped or reported, and a search by code finds the first of the
  // two rows that share it.
  EXPECT_EQ(qo_database_count(id, nullptr, kGeogcs, QO_DB_REC_DATA), 4);
  EXPECT_EQ(name_of(id, kGeogcs, 204001), "First");
  qo_database_close(id);
  id = open(dir_.path(), 0, "validate");
  // The repeated name in row 4 is reported before the repeated code in row 2, so the order of the
  // reports is that of the checks and not that of the rows.
  ASSERT_EQ(reports.codes(), "129 102");
  EXPECT_EQ(reports.all()[0].name, "gcs_dat.xml: 4");
  EXPECT_EQ(reports.all()[1].name, "gcs_dat.xml: 2");
  EXPECT_EQ(reports.all()[1].message, "204001");
  // The first row of each pair stays: 204001 as "First" and 204002 remain, the others go.
  EXPECT_EQ(qo_database_count(id, nullptr, kGeogcs, QO_DB_REC_DATA), 2);
  EXPECT_EQ(name_of(id, kGeogcs, 204001), "First");
  EXPECT_EQ(name_of(id, kGeogcs, 204003), "-");
}

// Under "validate" as in text files: a deprecated or replaced definition keeps its name beside
// its successor; a current row that repeats a current name goes.
TEST_F(XmlFiles, RetiredRowsMayRepeatANameUnderValidate) {
  // Rows 1 and 2 share a name, but the first is deprecated by the next file. Rows 3 and 4 share
  // one as well, but 204003 is replaced by 204004. Only row 5 is a current row repeating the name
  // of a current one, row 2, so it alone gives 129. The check needs the deprecation and code
  // change files before it can judge the data rows.
  dir_.write("gcs_dat.xml", doc(gcs(204001, "Garoua") + gcs(204002, "Garoua") + gcs(204003, "Old_and_new") +
                                gcs(204004, "Old-and-new") + gcs(204005, "GAROUA")));
  dir_.write("gcs_dep.xml", doc("<GEOGCS code=\"204001\" status=\"discontinued\"/>\n"));
  dir_.write("gcs_chg.xml", doc("<GEOGCS old_code=\"204003\" new_code=\"204004\"/>\n"));
  Reports reports;
  const int id = open(dir_.path(), 0, "validate");
  ASSERT_EQ(reports.codes(), "129");
  EXPECT_EQ(reports.all()[0].name, "gcs_dat.xml: 5");
  EXPECT_EQ(qo_database_count(id, nullptr, kGeogcs, QO_DB_REC_DATA), 4);
  EXPECT_EQ(name_of(id, kGeogcs, 204001), "Garoua");
  EXPECT_EQ(name_of(id, kGeogcs, 204003), "Old_and_new");
  EXPECT_EQ(name_of(id, kGeogcs, 204005), "-");
}

// The rows are in no sorted order, neither by area nor by category, yet a search by key has to
// find each. The short element name G is accepted in place of GEOGCS.
TEST_F(XmlFiles, HandOrderedAreaInformationIsSearchable) {
  dir_.write("gcs_inf.xml", doc("<G code=\"4326\" category=\"World\" areaname=\"Zulu\"/>\n"
                                "<G code=\"4267\" category=\"America\" areaname=\"North\"/>\n"
                                "<G code=\"4269\" category=\"America\" areaname=\"Alpha\"/>\n"));
  const int id = open(dir_.path());
  // The layout of the key is fixed: 80 units for the area name, then 256 for the category, each
  // ended by a zero.
  qo_uchar key[80 + 256] = {0};
  for (auto [area, category, code] : {std::tuple{"Zulu", "World", 4326}, std::tuple{"North", "America", 4267},
                                      std::tuple{"Alpha", "America", 4269}}) {
    // Cleared for every round, so that nothing of a longer text from the round before remains
    // behind the new one.
    std::memset(key, 0, sizeof key);
    qo_str_utf8_to_uni(key, area, 80);
    qo_str_utf8_to_uni(key + 80, category, 256);
    ASSERT_EQ(qo_database_search(id, nullptr, kGeogcs, QO_DB_REC_AREAINFO, key, QO_DB_KEY_AREAINFO, &rec_), 0) << area;
    EXPECT_EQ(rec_.areainfo.code, code);
  }
}

// Deleting the last row of a kind must remove the file at the flush. If the old file stayed, the
// deleted synonym would be back at the next open.
TEST_F(XmlFiles, EmptiedKindLosesItsFile) {
  dir_.write("gcs_syn.xml", doc("<G syn_name=\"WGS84\" act_name=\"GCS_WGS_1984\"/>\n"));
  const int id = open(dir_.path(), QO_DB_MODE_WRITE);
  // The synonym name with an empty authority is enough to identify the row; the name it stands for
  // need not be given.
  qo_database_rec key;
  std::memset(&key, 0, sizeof key);
  qo_strncpy(key.synonym.synonym, "WGS84", 80);
  ASSERT_EQ(qo_database_delrec(id, kGeogcs, QO_DB_REC_SYNONYM, &key, &err_), 0);
  ASSERT_EQ(qo_database_flush(id, 0, 0, &err_), 0);
  EXPECT_FALSE(dir_.has("gcs_syn.xml"));
}

TEST_F(XmlFiles, SynonymAuthoritiesCanBeLeftOut) {
  const int id = open(dir_.path(), QO_DB_MODE_WRITE, "nosynauths");
  // The two rows differ in whether they have an authority. Both are accepted into the database,
  // and the option takes effect only when the file is written.
  qo_database_rec r;
  std::memset(&r, 0, sizeof r);
  r.synonym = {"Mine", "GCS_WGS_1984", "", 0};
  ASSERT_EQ(qo_database_addrec(id, kGeogcs, QO_DB_REC_SYNONYM, &r, &err_), 0);
  r.synonym = {"Theirs", "GCS_WGS_1984", "EPSG", 0};
  ASSERT_EQ(qo_database_addrec(id, kGeogcs, QO_DB_REC_SYNONYM, &r, &err_), 0);
  ASSERT_EQ(qo_database_flush(id, 0, 0, &err_), 0);
  const std::string text = dir_.read("geogcs_syn.xml");
  EXPECT_NE(text.find("\"Mine\""), std::string::npos) << text;
  // Searched without quotes, so the left-out synonym may not appear in any form.
  EXPECT_EQ(text.find("Theirs"), std::string::npos) << text;
}

// The cut falls inside a quoted value, so the third record is incomplete. The two before it must
// stay usable, while the file itself becomes untouchable for saving.
TEST_F(XmlFiles, FileCutInsideARecordKeepsWhatCameBefore) {
  const std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<QO>\n" + gcs(204001, "Kept") +
                           gcs(204002, "Also_kept") + "<GEOGCS code=\"204003\" name=\"Lo";
  dir_.write("gcs_dat.xml", text);
  Reports reports;
  const int id = open(dir_.path(), QO_DB_MODE_WRITE);
  // One report for the file as a whole, therefore with a name that has no row number.
  ASSERT_EQ(reports.codes(), "463");
  EXPECT_EQ(reports.all()[0].name, "gcs_dat.xml");
  EXPECT_EQ(reports.all()[0].message.rfind("line 5: col ", 0), 0u) << reports.all()[0].message;
  EXPECT_EQ(name_of(id, kGeogcs, 204001), "Kept");
  EXPECT_EQ(name_of(id, kGeogcs, 204002), "Also_kept");
  // The file is not rewritten without the records after the fault.
  qo_database_rec r = geogcs_rec(204009, "New");
  // Adding succeeds, because it changes only the rows in memory; the refusal comes when these are
  // to be written.
  ASSERT_EQ(qo_database_addrec(id, kGeogcs, QO_DB_REC_DATA, &r, &err_), 0);
  EXPECT_EQ(qo_database_flush(id, 0, 0, &err_), -1);
  EXPECT_EQ(err_.code, 501);
  // Closing also saves pending changes, so the file is compared after it: neither the flush nor
  // the close may have touched a byte.
  qo_database_close(id);
  EXPECT_EQ(dir_.read("gcs_dat.xml"), text);
}

TEST_F(XmlFiles, AFileThatCannotBeWrittenKeepsItsChanges) {
  // A directory stands where the data file would go: the new file cannot replace it.
  fs::create_directory(dir_.file("geogcs_dat.xml"));
  // The entry makes the directory non-empty, so it cannot be replaced by a rename or removed as an
  // empty one.
  dir_.write("geogcs_dat.xml/keep", "x");
  const int id = open(dir_.path(), QO_DB_MODE_WRITE);
  qo_database_rec r = geogcs_rec(204001, "Mine");
  ASSERT_EQ(qo_database_addrec(id, kGeogcs, QO_DB_REC_DATA, &r, &err_), 0);
  EXPECT_EQ(qo_database_flush(id, 0, 0, &err_), -1);
  EXPECT_EQ(err_.code, 501);
  // The error names the target that the user knows, with its full path, and not some intermediate
  // file.
  EXPECT_EQ(std::string(err_.name), dir_.file("geogcs_dat.xml"));
  // The blocking directory is the only entry.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_.path()), fs::directory_iterator()), 1);  // no leftovers
  fs::remove_all(dir_.file("geogcs_dat.xml"));
  // The failed flush must have left the row marked as unsaved; otherwise this one would succeed
  // without writing anything, and the next check would fail.
  EXPECT_EQ(qo_database_flush(id, 0, 0, &err_), 0);
  EXPECT_NE(dir_.read("geogcs_dat.xml").find("\"Mine\""), std::string::npos);
}

// Words may be separated by a plus sign, a bar or a hyphen, and case does not matter. Four words
// give the four bits of 0x183, which are 0x100, 0x80, 0x2 and 0x1. An unknown word is ignored and
// adds nothing.
TEST(XmlOptions, WordsGiveBits) {
  EXPECT_EQ(qo_db_xmledit_opts("macro+ml|validate-nosynauths"), 0x183);
  EXPECT_EQ(qo_db_xmledit_opts("MultiLine"), 0x2);
  EXPECT_EQ(qo_db_xmledit_opts("other"), 0);
}

// ---- Round trip of the built-in database --------------------------------------------------------
//
// Every row of the built-in database goes into an XML-file database, is written, checked by
// xmllint, read back and compared, and every object made from the XML database is compared with
// the built-in one. What the comparison allows for, and why:
// - the built-in tables hold newer EPSG codes than the built-in code ranges know; an element names
//   a code only within a known range, so the database also gets code ranges for those gaps;
// - adding a row whose key exists replaces that row, so of rows that share a key the last one
//   added stays;
// - an element carries one name: the 8-bit name, or the UTF-16 one when there is no 8-bit name;
//   a name outside ASCII reads back as a UTF-16 name;
// - area information of the built-in tables names no type; the element gives its table's type;
// - a dataset held in a parameter slot is written by name only;
// - a vertical transformation whose method needs a coordinate system it lacks is refused (123).
#ifndef QUILLET_MORVANE_REVISION

struct Row {
  // A compact copy of a database row with its table and kind. The names are stored apart from the
  // body, so that the body of a data row starts with the type data and that of the other rows with
  // their own record.
  int type;
  int kind;
  char name[80];
  qo_uchar dispname[80];
  // Sized for area information, and aligned to 8 because the accessors below read integers and
  // doubles in place through casts.
  alignas(8) unsigned char body[sizeof(qo_db_rec_areainfo)];

  Row(int t, int k, const qo_database_rec& rec) {
    // Clears padding and unused tail as well, so rows are fully defined byte for byte. The cast to
    // void pointer is there because the class has constructors of its own.
    std::memset(static_cast<void*>(this), 0, sizeof *this);
    type = t;
    kind = k;
    // Extents are data rows but have no names in the object form, so they are copied raw like the
    // auxiliary kinds. The same test stands in to(), row_text() and as_read(), and the four must
    // agree.
    if (kind == QO_DB_REC_DATA && type != kExtent) {
      std::memcpy(name, rec.obj.name, sizeof name);
      std::memcpy(dispname, rec.obj.dispname, sizeof dispname);
      std::memcpy(body, &rec.obj.data, sizeof rec.obj.data);
    } else {
      std::memcpy(body, rec.bytes, sizeof body);
    }
  }
  Row(const Row& o) { std::memcpy(static_cast<void*>(this), &o, sizeof *this); }
  Row& operator=(const Row& o) {
    std::memcpy(static_cast<void*>(this), &o, sizeof *this);
    return *this;
  }
  // The reverse of the constructor. Everything outside the copied parts is zero, so no remains of
  // the row before it reach the database when a caller uses the same record again.
  void to(qo_database_rec* rec) const {
    std::memset(rec, 0, sizeof *rec);
    if (kind == QO_DB_REC_DATA && type != kExtent) {
      std::memcpy(rec->obj.name, name, sizeof name);
      std::memcpy(rec->obj.dispname, dispname, sizeof dispname);
      std::memcpy(&rec->obj.data, body, sizeof rec->obj.data);
    } else {
      std::memcpy(rec->bytes, body, sizeof body);
    }
  }
  // Valid for auxiliary rows and extents. For other data rows the body has no names in front, so
  // the obj member would read from the wrong place; use tdata() there.
  const qo_database_rec& aux() const { return *reinterpret_cast<const qo_database_rec*>(body); }
  qo_database_rec& aux() { return *reinterpret_cast<qo_database_rec*>(body); }
  const qo_db_type_data& tdata() const { return *reinterpret_cast<const qo_db_type_data*>(body); }
  qo_db_type_data& tdata() { return *reinterpret_cast<qo_db_type_data*>(body); }
};

// A row as its element (numbers to 16 digits), with the fields the element leaves out.
std::string row_text(const Row& r) {
  auto f = std::make_unique<qo_db_ff_rec>();
  std::memset(f.get(), 0, sizeof *f);
  if (r.kind != QO_DB_REC_DATA) {
    std::memcpy(&f->body, r.body, sizeof f->body);
    // The area element has no attribute for the object type, so two rows that differ only in it
    // would give equal text.
    const std::string extra = r.kind == QO_DB_REC_AREAINFO ? " type " + std::to_string(r.aux().areainfo.objtype) : "";
    return write_element(r.type, r.kind, *f, 0) + extra;
  }
  const qo_db_xml_entry* e = qo_db_xml_find_data(r.type);
  if (r.type != kExtent) {
    qo_strncpy(f->name, r.name, sizeof f->name);
    qo_strncpy_u(f->uname, r.dispname, 80);
  }
  // Copies only as many bytes as the type uses; the rest of the body stays zero.
  std::memcpy(&f->body, r.body, e->datalen);
  // The element holds one name, the 8-bit one when present, so the UTF-16 name is added behind it.
  return write_element(r.type, r.kind, *f, 0) + (r.type != kExtent ? " u:" + utf8(r.dispname) : "");
}

// Lists rows by table, then kind, then index. The table of types ends with an entry of type 0, and
// the kinds are single bits, so doubling from 1 up to QO_DB_REC_GCSVCS visits each.
std::vector<Row> dump(int id) {
  std::vector<Row> rows;
  auto rec = std::make_unique<qo_database_rec>();
  for (const qo_db_xml_entry* e = qo_db_xml_tbl; e->type != 0; ++e) {
    for (int kind = 1; kind <= QO_DB_REC_GCSVCS; kind <<= 1) {
      // Some types have no data layout of their own but may still have auxiliary rows, so only
      // this kind is skipped.
      if (kind == QO_DB_REC_DATA && e->datalen == 0) continue;
      const int n = qo_database_count(id, nullptr, e->type, kind);
      for (int i = 0; i < n; ++i) {
        if (qo_database_index(id, e->type, kind, i, rec.get()) == 0) rows.emplace_back(e->type, kind, *rec);
      }
    }
  }
  return rows;
}

// Reduces a name to what counts in a comparison: "Old-and-new" and "Old_and_new" both become
// "oldandnew". The cast to unsigned char is needed because tolower is undefined for the negative
// values that bytes above 127 may have.
std::string name_key(const char* text) {
  std::string k;
  for (const char* p = text; *p != 0; ++p) {
    if (std::strchr(" \t()-/\\_", *p) == nullptr) k += static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
  }
  return k;
}

// The row as an element gives it back.
Row as_read(Row r) {
  qo_database_rec& x = r.aux();
  if (r.kind == QO_DB_REC_DATA && r.type != kExtent) {
    // The length is bounded because a name may fill all 80 bytes without a terminating zero.
    const std::string name = r.name[0] != 0 ? std::string(r.name, strnlen(r.name, 80)) : utf8(r.dispname);
    // Both names are cleared before one is set, so a row that had two names ends with one, just as
    // after reading.
    std::memset(r.name, 0, sizeof r.name);
    std::memset(r.dispname, 0, sizeof r.dispname);
    if (qo_str_uni_is_ascii(name.c_str()) != 0) {
      qo_strncpy(r.name, name.c_str(), sizeof r.name);
    } else {
      qo_str_utf8_to_uni(r.dispname, name.c_str(), 80);
    }
    if (r.type == kGeogtran || r.type == kVerttran) {
      qo_db_parm_slot* slots = r.type == kGeogtran ? r.tdata().geogtran.parms : r.tdata().verttran.parms;
      for (int i = 0; i < 24; ++i) {
        // The whole slot is emptied, code and value, since the reader leaves no slot behind for a
        // dataset.
        if (slots[i].code == 100047) slots[i] = {0, 0.0};
      }
    }
  }
  if (r.kind == QO_DB_REC_AREAINFO && x.areainfo.objtype == 0) x.areainfo.objtype = r.type;
  return r;
}

// Two rows with the same key cannot both stay in a database. The table and kind lead the key, so
// equal codes in different tables do not meet.
std::string replace_key(const Row& r) {
  const qo_database_rec& x = r.aux();
  const std::string kind = std::to_string(r.type) + "/" + std::to_string(r.kind) + "/";
  switch (r.kind) {
    case QO_DB_REC_DATA: return kind + std::to_string(r.type == kExtent ? x.extent.code : r.tdata().code);
    // The authority is part of the key: the same synonym may exist once for each authority.
    case QO_DB_REC_SYNONYM: return kind + name_key(x.synonym.synonym) + "/" + name_key(x.synonym.authority);
    // An empty key means that the row replaces nothing and is replaced by nothing.
    case QO_DB_REC_AREAINFO: return "";
    case QO_DB_REC_EXCEPTION:
      return kind + std::to_string(x.exception.crs_code1) + "/" + std::to_string(x.exception.crs_code2);
    case QO_DB_REC_CODECHANGE:
    // Both kinds begin with two integers, so one expression serves for the old and new code as
    // well as for a pair of systems.
    case QO_DB_REC_GCSVCS: return kind + std::to_string(x.gcsvcs.geogcs) + "/" + std::to_string(x.gcsvcs.vertcs);
    // The remaining kinds have their code as the first integer; for a code range that is its lower
    // limit.
    default: return kind + std::to_string(x.codechange.old_code);
  }
}

// Predicts what a database holds after the rows were added in order. Of rows with codes 1, 2, 1
// the last two remain, in that order.
std::vector<const Row*> after_adding(const std::vector<Row>& rows) {
  std::vector<const Row*> out;
  std::map<std::string, std::size_t> at;
  for (const Row& r : rows) {
    std::vector<std::string> keys = {replace_key(r)};
    // Such a row has two keys, its code and its macro name. It can therefore replace two different
    // earlier rows at once.
    if (r.kind == QO_DB_REC_DEFSTRING) keys.push_back(std::to_string(r.type) + "/macro/" + name_key(r.aux().defstring.macro));
    for (const std::string& k : keys) {
      const auto it = at.find(k);
      if (it != at.end()) out[it->second] = nullptr;
    }
    for (const std::string& k : keys) {
      // The position is the one the row gets just below. Replaced rows are only set to null until
      // the end, because removing them here would shift the positions stored in the map.
      if (!k.empty()) at[k] = out.size();
    }
    out.push_back(&r);
  }
  std::erase(out, nullptr);
  return out;
}

// Code ranges for the codes the rows name outside the known ranges of their types.
std::vector<Row> gap_ranges(const std::vector<Row>& rows, int builtin) {
  std::set<std::pair<int, int>> uses;
  auto use = [&](int type, int code) {
    // Zero and negative values mean that there is no reference.
    if (code > 0) uses.insert({type, code});
  };
  auto coordsys = [&](int code) {
    qo_database_rec probe;
    // A compound system or vertical transformation may refer to a geographic or a projected system
    // under one field, so the built-in table decides which: a code found among the geographic ones
    // is that, any other counts as projected.
    use(qo_database_search(builtin, nullptr, kGeogcs, QO_DB_REC_DATA, &code, QO_DB_KEY_CODE, &probe) == 0 ? kGeogcs
                                                                                                         : kProjcs,
        code);
  };
  for (const Row& r : rows) {
    const qo_database_rec& x = r.aux();
    const qo_db_type_data& d = r.tdata();
    if (r.kind != QO_DB_REC_DATA) {
      if (r.kind == QO_DB_REC_EXCEPTION) {
        // Exceptions of geographic transformations relate geographic systems, those of the other
        // table vertical ones.
        const int cs = r.type == kGeogtran ? kGeogcs : kVertcs;
        for (int c : {x.exception.crs_code1, x.exception.crs_code2}) use(cs, c);
        for (int c : {x.exception.grid_code1, x.exception.grid_code2, x.exception.nong_code1, x.exception.nong_code2}) {
          use(r.type, c);
        }
      } else if (r.kind == QO_DB_REC_GCSVCS) {
        use(kGeogcs, x.gcsvcs.geogcs);
        use(kVertcs, x.gcsvcs.vertcs);
      } else if (r.kind == QO_DB_REC_CODECHANGE) {
        use(r.type, x.codechange.old_code);
        use(r.type, x.codechange.new_code);
      } else if (r.kind != QO_DB_REC_SYNONYM && r.kind != QO_DB_REC_CODERANGE) {
        use(r.type, x.codechange.old_code);
      }
      continue;
    }
    if (r.type == kExtent) continue;
    use(r.type, d.code);
    switch (r.type) {
      case kGeogcs: use(kDatum, d.geogcs.datum); use(kPrimem, d.geogcs.primem); use(0x200, d.geogcs.angunit); break;
      case kProjcs: use(kGeogcs, d.projcs.geogcs); use(kLinunit, d.projcs.linunit); break;
      case 0x4: use(kGeogcs, d.geoxyzcs.geogcs); use(kLinunit, d.geoxyzcs.linunit); break;
      case kHvcoordsys: coordsys(d.hvcoordsys.coordsys); use(kVertcs, d.hvcoordsys.vertcs); break;
      case kDatum: use(kSpheroid, d.datum.spheroid); break;
      case kVertcs:
        // A vertical system can rest on either of two datum types; the known ranges of kDatum
        // decide, and everything outside them goes to the other type.
        use(qo_factory_coderanges_check_type(kDatum, d.vertcs.datum) != 0 ? kDatum : 0x40, d.vertcs.datum);
        use(kLinunit, d.vertcs.linunit);
        break;
      case kGeogtran: use(kGeogcs, d.geogtran.geogcs1); use(kGeogcs, d.geogtran.geogcs2); break;
      case kVerttran:
        coordsys(d.verttran.coordsys);
        use(kVertcs, d.verttran.vertcs1);
        use(kVertcs, d.verttran.vertcs2);
        break;
      // The two unit tables refer to each other, so each refcode is looked up under the opposite
      // type.
      case kLinunit: use(0x4000000, d.unit.refcode); break;
      case 0x4000000: use(kLinunit, d.unit.refcode); break;
      default: break;
    }
  }
  std::set<std::tuple<int, int, int>> gaps;
  for (const auto& [type, code] : uses) {
    if (qo_factory_coderanges_check_type(type, code) != 0) continue;
    // Starts with all positive codes and narrows to the nearest range on each side. With known
    // ranges 1 to 100 and 200 to 300, code 150 gives 101 to 199. The new range thus fits exactly
    // and cannot overlap a known one.
    int lo = 1, hi = 2147483647;
    const qo_coderanges_type_tbl* t = qo_factory_coderanges_tbl(type);
    for (int i = 0; t != nullptr && i < t->count; ++i) {
      if (t->entries[i].max_code < code) lo = std::max(lo, t->entries[i].max_code + 1);
      if (t->entries[i].min_code > code) hi = std::min(hi, t->entries[i].min_code - 1);
    }
    // A set, because many codes fall into the same gap; added twice, the range would overlap
    // itself.
    gaps.insert({type, lo, hi});
  }
  std::vector<Row> out;
  for (const auto& [type, lo, hi] : gaps) {
    auto rec = std::make_unique<qo_database_rec>();
    rec->coderange = {lo, hi, "EPSG", "newer"};
    out.emplace_back(type, QO_DB_REC_CODERANGE, *rec);
  }
  return out;
}

// Tells which rows the reader will refuse. A method that is not in the list counts as needing
// nothing.
bool lacks_coordsys(const Row& r) {
  if (r.kind != QO_DB_REC_DATA || r.type != kVerttran || r.tdata().verttran.coordsys != 0) return false;
  const qo_vtm_vector* m = qo_vtmethlist_from_code(r.tdata().verttran.vtmethod);
  return m != nullptr && m->needs_coords != 0;
}

// Groups the texts by table and kind. They are sorted because the order of rows in a database need
// not be that in which they were added, and because set_difference requires it.
std::map<std::pair<int, int>, std::vector<std::string>> texts(const std::vector<const Row*>& rows, bool as_elements) {
  std::map<std::pair<int, int>, std::vector<std::string>> out;
  for (const Row* r : rows) out[{r->type, r->kind}].push_back(row_text(as_elements ? as_read(*r) : *r));
  for (auto& [key, list] : out) std::sort(list.begin(), list.end());
  return out;
}

void expect_same_rows(const std::vector<const Row*>& want, const std::vector<Row>& got) {
  std::vector<const Row*> got_ptrs;
  for (const Row& r : got) got_ptrs.push_back(&r);
  // Only the expected side is converted to what an element can hold. The rows read must already
  // have that form, so converting them too would hide differences.
  const auto a = texts(want, true), b = texts(got_ptrs, false);
  for (const auto& [key, list] : a) {
    const auto it = b.find(key);
    // A group missing from the result counts as empty, so all its rows are listed as missing.
    const std::vector<std::string> none;
    const std::vector<std::string>& other = it != b.end() ? it->second : none;
    if (list == other) continue;
    std::vector<std::string> missing, extra;
    std::set_difference(list.begin(), list.end(), other.begin(), other.end(), std::back_inserter(missing));
    std::set_difference(other.begin(), other.end(), list.begin(), list.end(), std::back_inserter(extra));
    ADD_FAILURE() << qo_type_to_name(key.first) << " " << qo_database_rectype_to_recname(key.second) << ": "
                  << missing.size() << " missing, first " << (missing.empty() ? "" : missing[0]) << "; "
                  << extra.size() << " extra, first " << (extra.empty() ? "" : extra[0]);
  }
  // The loop visits only expected groups; the count catches a group that exists in the result
  // alone.
  EXPECT_EQ(a.size(), b.size());
}

class XmlRoundTrip : public XmlDb, public ::testing::WithParamInterface<const char*> {
 protected:
  // Adds in the order given, which matters because ranges must precede the codes they cover and
  // later rows replace earlier ones. Refused rows are returned and not skipped silently; the
  // parameter of the test gives the writing options.
  std::vector<Row> save_all(const std::vector<Row>& rows, const TempDir& dir) {
    const int id = open(dir.path(), QO_DB_MODE_WRITE, GetParam());
    EXPECT_GT(id, 0);
    std::vector<Row> refused;
    auto rec = std::make_unique<qo_database_rec>();
    for (const Row& r : rows) {
      r.to(rec.get());
      if (qo_database_addrec(id, r.type, r.kind, rec.get(), &err_) != 0) refused.push_back(r);
    }
    EXPECT_EQ(qo_database_flush(id, 0, 0, &err_), 0) << err_.name << ": " << err_.message;
    qo_database_close(id);
    return refused;
  }
};

TEST_P(XmlRoundTrip, EveryRowComesBack) {
  std::vector<Row> builtin = dump(builtin_);
  // Guards against an empty or cut table, for which all later comparisons would hold trivially.
  ASSERT_GT(builtin.size(), 10000u);
  if (kRowSample > 1) {
    std::vector<Row> sample;
    for (const Row& r : builtin) {
      // The sample is chosen by code, or by actual name for synonyms, and not by position. Rows
      // about one object, such as its definition and its area code, are thus kept or dropped
      // together.
      const std::size_t key = r.kind == QO_DB_REC_SYNONYM ? std::hash<std::string>()(name_key(r.aux().synonym.actual))
                              : r.kind == QO_DB_REC_DATA && r.type != kExtent ? static_cast<std::size_t>(r.tdata().code)
                              : r.kind == QO_DB_REC_GCSVCS && r.type == kVertcs ? static_cast<std::size_t>(r.aux().gcsvcs.vertcs)
                                                                                : static_cast<std::size_t>(r.aux().codechange.old_code);
      if (key % kRowSample == 0) sample.push_back(r);
    }
    builtin.swap(sample);
  }
  const std::vector<Row> ranges = gap_ranges(builtin, builtin_);
  // The ranges go first, since a code outside all known ranges could not be named. From here on
  // the vector must not change: the expected rows are pointers into it.
  builtin.insert(builtin.begin(), ranges.begin(), ranges.end());
  std::vector<const Row*> expected;
  for (const Row* r : after_adding(builtin)) {
    if (!lacks_coordsys(*r)) expected.push_back(r);
  }

  TempDir first, second, third;
  // Adding accepts every row, even those lacking a coordinate system; these are refused only when
  // the file is read.
  EXPECT_TRUE(save_all(builtin, first).empty());
  // Every file is well-formed XML to an outside reader.
  std::string lint = "xmllint --noout";
  int files = 0;
  for (const auto& entry : fs::directory_iterator(first.path())) {
    // The paths are quoted for the shell. The check needs xmllint on the machine, and without it
    // the command returns a non-zero status and fails the test.
    lint += " '" + entry.path().string() + "'";
    ++files;
  }
  EXPECT_GT(files, 20);
  EXPECT_EQ(std::system(lint.c_str()), 0);

  Reports reports;
  int id = open(first.path(), 0, GetParam());
  ASSERT_GT(id, 0);
  int missing_coordsys = 0;
  for (const Report& r : reports.all()) {
    if (r.code == 123) {
      ++missing_coordsys;
    } else {
      ADD_FAILURE() << r.code << " " << r.name << " " << r.message;
    }
  }
  // Ties the tolerated reports to the rows known to cause them, so one report 123 too many or too
  // few is a failure.
  EXPECT_EQ(missing_coordsys, std::count_if(builtin.begin(), builtin.end(), lacks_coordsys));
  const std::vector<Row> loaded = dump(id);
  EXPECT_GT(loaded.size(), 10000u / kRowSample);
  expect_same_rows(expected, loaded);

  // Every object made from the loaded database equals the one made from the built-in tables.
  int compared = 0;
  for (const Row& r : loaded) {
    if (r.kind != QO_DB_REC_DATA || r.type == kExtent) continue;
    const int code = r.tdata().code;
    qo_errext err;
    void* ours = qo_factory_by_type_errext(r.type, code, &err);
    // With the XML database switched off, the same call is answered from the built-in tables. It
    // must be on again before the next round, or both objects would come from the same source.
    qo_database_enable(id, 0);
    void* theirs = qo_factory_by_type_errext(r.type, code, &err);
    qo_database_enable(id, 1);
    if (ours == nullptr || theirs == nullptr) {
      // Here at least one object is null, so equality means that neither database could make it,
      // which is accepted.
      EXPECT_EQ(ours, theirs) << qo_type_to_name(r.type) << " " << code;
    } else {
      EXPECT_NE(qo_object_eq(ours, theirs), 0) << qo_type_to_name(r.type) << " " << code;
      ++compared;
    }
    qo_object_del(ours);
    qo_object_del(theirs);
  }
  // Counts only pairs that were really compared, so the test cannot pass with every object failing
  // on both sides.
  EXPECT_GT(compared, static_cast<int>(5000 / kRowSample));
  qo_database_close(id);

  // Saving what was loaded, and once more, gives the same files.
  EXPECT_TRUE(save_all(loaded, second).empty());
  reports.clear();
  id = open(second.path(), 0, GetParam());
  // No reports at all this time: the rows that gave 123 were dropped by the first load and never
  // reached the second directory.
  EXPECT_EQ(reports.codes(), "");
  EXPECT_TRUE(save_all(dump(id), third).empty());
  qo_database_close(id);
  const auto a = files_of(second), b = files_of(third);
  EXPECT_GT(a.size(), 20u);
  // The first directory takes no part, as it was written from the built-in rows. From the second
  // on, writing and reading must have reached a fixed point.
  EXPECT_TRUE(a == b);
}

INSTANTIATE_TEST_SUITE_P(Forms, XmlRoundTrip, ::testing::Values("", "ml+macro"),
                         [](const ::testing::TestParamInfo<const char*>& p) {
                           // Test names may hold only letters, digits and underscores, so the
                           // option text itself, with its plus sign or empty, cannot serve as one.
                           return std::string(p.param[0] == 0 ? "Plain" : "MultiLineMacro");
                         });

#endif  // the round trip runs once, in the quillet form

}  // namespace
