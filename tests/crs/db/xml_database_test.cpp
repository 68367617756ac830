// Tests of the XML-file definition database: the elements of every kind (reading, checks and
// their reports, writing back), the file names (both forms of the rule, the morvane one under
// QUILLET_MORVANE_REVISION), options and loading rules of the backend, saving (including
// failures and files not read to their end) and a round trip of the whole built-in database.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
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
#include "crs/db/qo_db_xmledit.h"
#include "crs/db/qo_factory.h"
#include "crs/db/qo_factory_coderanges.h"
#include "crs/db/qo_xml.h"

namespace {

namespace fs = std::filesystem;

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
  Reports() { qo_msg_setrtn(this, 0xff, 0xff, collect); }
  ~Reports() { qo_msg_setrtn(nullptr, 0, 0, nullptr); }
  const std::vector<Report>& all() const { return list_; }
  std::string codes() const {
    std::string s;
    for (const Report& r : list_) s += (s.empty() ? "" : " ") + std::to_string(r.code);
    return s;
  }
  void clear() { list_.clear(); }

 private:
  static int collect(void* self, qo_errext* e) {
    static_cast<Reports*>(self)->list_.push_back({e->code, e->name, e->message});
    return 0;
  }
  std::vector<Report> list_;
};

// A fresh directory under the temporary directory, removed afterwards.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "qo_xmledit_XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~TempDir() {
    std::error_code ec;
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  void write(const std::string& name, const std::string& text) const { std::ofstream(file(name)) << text; }
  std::string read(const std::string& name) const {
    std::ifstream in(file(name));
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  bool has(const std::string& name) const { return fs::exists(file(name)); }

 private:
  std::string path_;
};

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

std::string utf8(const qo_uchar* text) {
  char buf[1024];
  qo_str_uni_to_utf8(buf, text, sizeof buf);
  return buf;
}

// A list holding the built-in database only, so that codes and macro names resolve.
class XmlDb : public ::testing::Test {
 protected:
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

  int open(const std::string& path, int mode = 0, const char* useropts = "", const char* language = "") {
    const qo_database_desc d = desc_of(path, mode, useropts, language);
    return qo_database_open(&d, &err_);
  }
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
  qo_xd_free(e);
  std::string s = buf;
  while (!s.empty() && s.back() == '\n') s.pop_back();
  return s;
}

const qo_db_type_data& data(const qo_db_ff_rec& r) { return r.body.data; }

struct ElementCase {
  const char* what;
  int type;
  int kind;
  int options;
  std::string xml;
  std::string reports;  // codes reported, in order
  bool accepted;
  std::function<void(const qo_db_ff_rec&)> check;  // on the record read, when accepted
  const char* written;                              // the element written back, when given
};

std::string repeat(const char* piece, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += piece;
  return s;
}

std::vector<ElementCase> element_cases() {
  const std::string long_name(100, 'N');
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
         EXPECT_EQ(data(r).unit.refcode, 0);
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

TEST_F(XmlDb, ElementsReadCheckAndWriteBack) {
  for (const ElementCase& c : element_cases()) {
    SCOPED_TRACE(c.what);
    Reports reports;
    auto rec = std::make_unique<qo_db_ff_rec>();
    const int rc = read_element(c.type, c.kind, c.xml, rec.get());
    EXPECT_EQ(reports.codes(), c.reports);
    for (const Report& r : reports.all()) EXPECT_EQ(r.name, "t.xml: 1");
    EXPECT_EQ(rc == 0, c.accepted);
    if (rc != 0) continue;
    if (c.check) c.check(*rec);
    const std::string out = write_element(c.type, c.kind, *rec, c.options);
    if (c.written != nullptr) {
      EXPECT_EQ(out, c.written);
    }
    // What is written reads back to the same record.
    auto again = std::make_unique<qo_db_ff_rec>();
    ASSERT_EQ(read_element(c.type, c.kind, out, again.get()), 0) << out;
    EXPECT_EQ(std::memcmp(rec.get(), again.get(), sizeof *rec), 0) << out;
  }
}

TEST_F(XmlDb, MacroNamesAreWrittenAndReadBack) {
  auto rec = std::make_unique<qo_db_ff_rec>();
  ASSERT_EQ(read_element(kGeogcs, 1, R"(<geogcs code="4326" name="GCS_WGS_1984" datum="6326" primem="8901" angunit="9102"/>)",
                         rec.get()),
            0);
  const std::string out = write_element(kGeogcs, 1, *rec, QO_DB_XML_OPT_MACRO);
  EXPECT_EQ(out.find("=\"6326\""), std::string::npos) << out;
  EXPECT_EQ(out.find("=\"8901\""), std::string::npos) << out;
  EXPECT_EQ(out.find("=\"9102\""), std::string::npos) << out;
  auto again = std::make_unique<qo_db_ff_rec>();
  ASSERT_EQ(read_element(kGeogcs, 1, out, again.get()), 0) << out;
  EXPECT_EQ(data(*again).geogcs.datum, 6326);
  EXPECT_EQ(data(*again).geogcs.primem, 8901);
  EXPECT_EQ(data(*again).geogcs.angunit, 9102);
  EXPECT_EQ(data(*again).geogcs.code, 4326);
}

TEST_F(XmlDb, AreaCategoryIsWrittenWhole) {
  const std::string category = repeat("\xc3\xa9", 200);
  auto rec = std::make_unique<qo_db_ff_rec>();
  ASSERT_EQ(read_element(kGeogcs, QO_DB_REC_AREAINFO,
                         R"(<geogcs code="4326" category=")" + category + R"(" areaname="World"/>)", rec.get()),
            0);
  EXPECT_EQ(rec->body.areainfo.objtype, kGeogcs);
  const std::string out = write_element(kGeogcs, QO_DB_REC_AREAINFO, *rec, 0);
  EXPECT_NE(out.find("category=\"" + category + "\""), std::string::npos) << out;
}

// ---- Files ------------------------------------------------------------------------------------

std::string doc(const std::string& records) { return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<QO>\n" + records + "</QO>\n"; }

std::string gcs(int code, const std::string& name) {
  return "<GEOGCS code=\"" + std::to_string(code) + "\" name=\"" + name +
         "\" datum=\"6326\" primem=\"8901\" angunit=\"9102\"/>\n";
}

qo_database_rec geogcs_rec(int code, const char* name) {
  qo_database_rec r;
  std::memset(&r, 0, sizeof r);
  qo_strncpy(r.obj.name, name, sizeof r.obj.name);
  r.obj.data.geogcs = {code, 6326, 8901, 9102};
  return r;
}

class XmlFiles : public XmlDb {
 protected:
  std::string name_of(int id, int type, int code) {
    if (search_code(id, type, QO_DB_REC_DATA, code) != 0) return "-";
    return rec_.obj.name[0] != 0 ? rec_.obj.name : utf8(rec_.obj.dispname);
  }
  TempDir dir_;
};

TEST_F(XmlFiles, FileNamesFollowTheirOrder) {
  dir_.write("gcs_dat.xml", doc(gcs(204001, "From_gcs")));
  dir_.write("geogcs_dat.xml", doc(gcs(204001, "From_geogcs")));
  dir_.write("gcs_dat_de.xml", doc(gcs(204001, "From_gcs_de")));
  int id = open(dir_.path());
  EXPECT_EQ(name_of(id, kGeogcs, 204001), "From_gcs");
  qo_database_close(id);
  id = open(dir_.path(), 0, "", "de");
  EXPECT_EQ(name_of(id, kGeogcs, 204001), "From_gcs_de");
  qo_database_close(id);
  id = open(dir_.path(), 0, "", "fr");
#ifdef QUILLET_MORVANE_REVISION
  // A database with a language looks for the files of its language only.
  EXPECT_EQ(name_of(id, kGeogcs, 204001), "-");
#else
  EXPECT_EQ(name_of(id, kGeogcs, 204001), "From_gcs");
#endif
  qo_database_close(id);
  fs::remove(dir_.file("gcs_dat.xml"));
  id = open(dir_.path());
  EXPECT_EQ(name_of(id, kGeogcs, 204001), "From_geogcs");
  qo_database_close(id);

  char name[QO_DB_FF_PATH_SIZE];
  EXPECT_EQ(qo_db_xmledit_pathname(name, "/d", "", kProjcs, QO_DB_REC_DATA), 0);
  EXPECT_STREQ(name, "/d/projcs_dat.xml");
  EXPECT_EQ(qo_db_xmledit_pathname(name, "/d", "de", kProjcs, QO_DB_REC_SYNONYM), 0);
#ifdef QUILLET_MORVANE_REVISION
  EXPECT_STREQ(name, "/d/projcs_syn_de.xml");
#else
  EXPECT_STREQ(name, "/d/projcs_syn.xml");
#endif
  // A directory of a matching name is no file.
  fs::create_directory(dir_.file("pcs_syn.xml"));
  EXPECT_EQ(qo_db_xmledit_pathname(name, dir_.path().c_str(), nullptr, kProjcs, QO_DB_REC_SYNONYM), 0);
}

TEST_F(XmlFiles, ALanguageNamesNoOtherDirectory) {
  Reports reports;
  EXPECT_LT(open(dir_.path(), 0, "", "../x"), 0);
  EXPECT_EQ(err_.code, 503);
}

TEST_F(XmlFiles, NewDatabaseSavesTheTypeNameForm) {
  const int id = open(dir_.path(), QO_DB_MODE_WRITE, "ml");
  ASSERT_GT(id, 0);
  qo_database_rec r = geogcs_rec(204001, "Mine");
  ASSERT_EQ(qo_database_addrec(id, kGeogcs, QO_DB_REC_DATA, &r, &err_), 0);
  ASSERT_EQ(qo_database_flush(id, 0, 0, &err_), 0);
  EXPECT_EQ(dir_.read("geogcs_dat.xml"),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<QO>\n"
            " <GEOGCS code=\"204001\" name=\"Mine\" datum=\"6326\" primem=\"8901\" angunit=\"9102\"/>\n</QO>\n");
  qo_database_close(id);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_.path()), fs::directory_iterator()), 1);
}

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

TEST_F(XmlFiles, RepeatedCodesAndNames) {
  dir_.write("gcs_dat.xml", doc(gcs(204001, "First") + gcs(204001, "Second") + gcs(204002, "Same name") +
                                gcs(204003, "same_NAME")));
  Reports reports;
  int id = open(dir_.path());
  EXPECT_EQ(reports.codes(), "");
  EXPECT_EQ(qo_database_count(id, nullptr, kGeogcs, QO_DB_REC_DATA), 4);
  EXPECT_EQ(name_of(id, kGeogcs, 204001), "First");
  qo_database_close(id);
  id = open(dir_.path(), 0, "validate");
  ASSERT_EQ(reports.codes(), "129 102");
  EXPECT_EQ(reports.all()[0].name, "gcs_dat.xml: 4");
  EXPECT_EQ(reports.all()[1].name, "gcs_dat.xml: 2");
  EXPECT_EQ(reports.all()[1].message, "204001");
  EXPECT_EQ(qo_database_count(id, nullptr, kGeogcs, QO_DB_REC_DATA), 2);
  EXPECT_EQ(name_of(id, kGeogcs, 204001), "First");
  EXPECT_EQ(name_of(id, kGeogcs, 204003), "-");
}

TEST_F(XmlFiles, HandOrderedAreaInformationIsSearchable) {
  dir_.write("gcs_inf.xml", doc("<G code=\"4326\" category=\"World\" areaname=\"Zulu\"/>\n"
                                "<G code=\"4267\" category=\"America\" areaname=\"North\"/>\n"
                                "<G code=\"4269\" category=\"America\" areaname=\"Alpha\"/>\n"));
  const int id = open(dir_.path());
  qo_uchar key[80 + 256] = {0};
  for (auto [area, category, code] : {std::tuple{"Zulu", "World", 4326}, std::tuple{"North", "America", 4267},
                                      std::tuple{"Alpha", "America", 4269}}) {
    std::memset(key, 0, sizeof key);
    qo_str_utf8_to_uni(key, area, 80);
    qo_str_utf8_to_uni(key + 80, category, 256);
    ASSERT_EQ(qo_database_search(id, nullptr, kGeogcs, QO_DB_REC_AREAINFO, key, QO_DB_KEY_AREAINFO, &rec_), 0) << area;
    EXPECT_EQ(rec_.areainfo.code, code);
  }
}

TEST_F(XmlFiles, EmptiedKindLosesItsFile) {
  dir_.write("gcs_syn.xml", doc("<G syn_name=\"WGS84\" act_name=\"GCS_WGS_1984\"/>\n"));
  const int id = open(dir_.path(), QO_DB_MODE_WRITE);
  qo_database_rec key;
  std::memset(&key, 0, sizeof key);
  qo_strncpy(key.synonym.synonym, "WGS84", 80);
  ASSERT_EQ(qo_database_delrec(id, kGeogcs, QO_DB_REC_SYNONYM, &key, &err_), 0);
  ASSERT_EQ(qo_database_flush(id, 0, 0, &err_), 0);
  EXPECT_FALSE(dir_.has("gcs_syn.xml"));
}

TEST_F(XmlFiles, SynonymAuthoritiesCanBeLeftOut) {
  const int id = open(dir_.path(), QO_DB_MODE_WRITE, "nosynauths");
  qo_database_rec r;
  std::memset(&r, 0, sizeof r);
  r.synonym = {"Mine", "GCS_WGS_1984", "", 0};
  ASSERT_EQ(qo_database_addrec(id, kGeogcs, QO_DB_REC_SYNONYM, &r, &err_), 0);
  r.synonym = {"Theirs", "GCS_WGS_1984", "EPSG", 0};
  ASSERT_EQ(qo_database_addrec(id, kGeogcs, QO_DB_REC_SYNONYM, &r, &err_), 0);
  ASSERT_EQ(qo_database_flush(id, 0, 0, &err_), 0);
  const std::string text = dir_.read("geogcs_syn.xml");
  EXPECT_NE(text.find("\"Mine\""), std::string::npos) << text;
  EXPECT_EQ(text.find("Theirs"), std::string::npos) << text;
}

TEST_F(XmlFiles, FileCutInsideARecordKeepsWhatCameBefore) {
  const std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<QO>\n" + gcs(204001, "Kept") +
                           gcs(204002, "Also_kept") + "<GEOGCS code=\"204003\" name=\"Lo";
  dir_.write("gcs_dat.xml", text);
  Reports reports;
  const int id = open(dir_.path(), QO_DB_MODE_WRITE);
  ASSERT_EQ(reports.codes(), "463");
  EXPECT_EQ(reports.all()[0].name, "gcs_dat.xml");
  EXPECT_EQ(reports.all()[0].message.rfind("line 5: col ", 0), 0u) << reports.all()[0].message;
  EXPECT_EQ(name_of(id, kGeogcs, 204001), "Kept");
  EXPECT_EQ(name_of(id, kGeogcs, 204002), "Also_kept");
  // The file is not rewritten without the records after the fault.
  qo_database_rec r = geogcs_rec(204009, "New");
  ASSERT_EQ(qo_database_addrec(id, kGeogcs, QO_DB_REC_DATA, &r, &err_), 0);
  EXPECT_EQ(qo_database_flush(id, 0, 0, &err_), -1);
  EXPECT_EQ(err_.code, 501);
  qo_database_close(id);
  EXPECT_EQ(dir_.read("gcs_dat.xml"), text);
}

TEST_F(XmlFiles, AFileThatCannotBeWrittenKeepsItsChanges) {
  // A directory stands where the data file would go: the new file cannot replace it.
  fs::create_directory(dir_.file("geogcs_dat.xml"));
  dir_.write("geogcs_dat.xml/keep", "x");
  const int id = open(dir_.path(), QO_DB_MODE_WRITE);
  qo_database_rec r = geogcs_rec(204001, "Mine");
  ASSERT_EQ(qo_database_addrec(id, kGeogcs, QO_DB_REC_DATA, &r, &err_), 0);
  EXPECT_EQ(qo_database_flush(id, 0, 0, &err_), -1);
  EXPECT_EQ(err_.code, 501);
  EXPECT_EQ(std::string(err_.name), dir_.file("geogcs_dat.xml"));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_.path()), fs::directory_iterator()), 1);  // no leftovers
  fs::remove_all(dir_.file("geogcs_dat.xml"));
  EXPECT_EQ(qo_database_flush(id, 0, 0, &err_), 0);
  EXPECT_NE(dir_.read("geogcs_dat.xml").find("\"Mine\""), std::string::npos);
}

TEST(XmlOptions, WordsGiveBits) {
  EXPECT_EQ(qo_db_xmledit_opts("macro+ml|validate-nosynauths"), 0x183);
  EXPECT_EQ(qo_db_xmledit_opts("MultiLine"), 0x2);
  EXPECT_EQ(qo_db_xmledit_opts("other"), 0);
}

}  // namespace
