// Tests of the text-file definition database: the comma-separated lines of every kind (reading,
// checks and their reports, writing back, the multi-line form), the flat-file engine's operations,
// the file names, options and loading rules of the backend, single-file databases, saving
// (including failures), a round trip of the whole built-in database and a lookup through SQL;
// data files that are not regular files are passed over without waiting on them.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <tuple>
#include <iterator>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "crs/core/qo_error.h"
#include "crs/core/qo_header.h"
#include "crs/core/qo_deflists.h"
#include "crs/core/qo_object.h"
#include "crs/core/qo_unicode.h"
#include "crs/db/qo_database.h"
#include "crs/db/qo_db_csv.h"
#include "crs/db/qo_db_objedit.h"
#include "crs/db/qo_factory.h"
#include "crs/db/qo_factory_coderanges.h"
#include "crs/db/qo_factory_string.h"
#include "db_test_files.h"
#include "support/sqlite_fixture.h"

namespace {

namespace fs = std::filesystem;
using dbtest::TempDir;
using dbtest::files_of;
using dbtest::kRowSample;

// ---- Helpers ----------------------------------------------------------------------------------

struct Report {
  // One filed error, copied out of the qo_errext while the callback runs, so that tests can look
  // at it after the call that filed it has returned.
  int code;
  int category;
  // Where the report points. For a loaded file it is the file name and the line where the entry
  // starts, as in "gcs.txt: 9"; for read_line it is the fixed tag that read_line passes to the
  // reader.
  std::string name;
  std::string message;
};

// Collects every report filed while it lives.
class Reports {
 public:
  // The object registers its own address as the callback's argument, so it must stay where it was
  // made. The destructor installs a null routine and does not restore an earlier one. Keep one
  // Reports alive at a time: read_line makes its own, so calling it while a test holds another
  // would end the outer one's collecting.
  Reports() { qo_msg_setrtn(this, 0xff, 0xff, collect); }
  ~Reports() { qo_msg_setrtn(nullptr, 0, 0, nullptr); }
  const std::vector<Report>& all() const { return list_; }
  std::string codes() const {
    std::string s;
    // Codes in the order of filing with one space between them, such as "135 103"; no reports give
    // "". Comparing this string therefore checks the number and the order of the reports as well
    // as their codes.
    for (const Report& r : list_) s += (s.empty() ? "" : " ") + std::to_string(r.code);
    return s;
  }
  // Forgets what was collected but stays registered, for tests that open a database twice and
  // judge each opening on its own.
  void clear() { list_.clear(); }

 private:
  // The library takes a plain function, hence static; the object comes back through the first
  // argument that the constructor registered.
  static int collect(void* self, qo_errext* e) {
    static_cast<Reports*>(self)->list_.push_back({e->code, e->category, e->name, e->message});
    return 0;
  }
  std::vector<Report> list_;
};

// Builds the descriptor for qo_database_open. The zero fill settles every field that is not set
// below. An empty language and the two full masks are the neutral defaults, so a test names just
// what it is about.
qo_database_desc desc_of(const char* type, const std::string& path, int mode = 0, const char* useropts = "",
                         const char* language = "", int objtypes = QO_DB_ALL_OBJTYPES,
                         int rectypes = QO_DB_ALL_RECTYPES) {
  qo_database_desc d;
  std::memset(&d, 0, sizeof d);
  qo_strncpy(d.type, type, sizeof d.type);
  qo_strncpy(d.path, path.c_str(), sizeof d.path);
  qo_strncpy(d.useropts, useropts, sizeof d.useropts);
  qo_strncpy(d.language, language, sizeof d.language);
  d.mode = mode;
  d.objtypes = objtypes;
  d.rectypes = rectypes;
  return d;
}

// A list holding the built-in database only, so that codes and macro names resolve.
class WithBuiltin : public ::testing::Test {
 protected:
  // The uninit before the init drops whatever an earlier test in the same process left open. The
  // id of the built-in database is kept because dump and gap_ranges read from it directly.
  void SetUp() override {
    qo_database_uninit();
    qo_database_init("-", 0, 0);
    const qo_database_desc d = desc_of("builtin", "");
    builtin_ = qo_database_open(&d, nullptr);
    ASSERT_GT(builtin_, 0);
  }
  // Many tests end with databases still open and rely on this call. It runs before the fixture is
  // destroyed, so those databases are let go while the TempDir members of derived fixtures still
  // exist.
  void TearDown() override { qo_database_uninit(); }

  // Opens a directory through the "objedit" backend. The answer is a positive id, or a negative
  // number with the reason in err_. Mode 0 opens for reading, so a test that adds rows has to pass
  // QO_DB_MODE_WRITE.
  int open(const std::string& path, int mode = 0, const char* useropts = "", const char* language = "",
           int objtypes = QO_DB_ALL_OBJTYPES, int rectypes = QO_DB_ALL_RECTYPES) {
    const qo_database_desc d = desc_of("objedit", path, mode, useropts, language, objtypes, rectypes);
    return qo_database_open(&d, &err_);
  }
  // Answers 0 when the row is found and leaves it in rec_. That record is shared by both search
  // helpers and by the tests' own index calls, so look at it before the next call overwrites it.
  int search_code(int id, int type, int rectype, int code, int keykind = QO_DB_KEY_CODE) {
    return qo_database_search(id, nullptr, type, rectype, &code, keykind, &rec_);
  }
  // The key is copied into a zero-filled buffer of 80 bytes, the width that names and macros have
  // in the records, so no stray bytes follow a shorter name.
  int search_name(int id, int type, const char* name, int rectype = QO_DB_REC_DATA, int keykind = QO_DB_KEY_NAME) {
    char key[80] = {0};
    qo_strncpy(key, name, sizeof key);
    return qo_database_search(id, nullptr, type, rectype, key, keykind, &rec_);
  }

  int builtin_ = 0;
  qo_errext err_;
  qo_database_rec rec_;
};

// Object types are single bits and can be joined into the objtypes mask of open(): kGeogcs |
// kProjcs | kDatum is 0x23. The code below also uses two types without a constant here, 0x4 and
// 0x40.
constexpr int kGeogcs = 0x1, kProjcs = 0x2, kVertcs = 0x8, kHvcoordsys = 0x10, kDatum = 0x20,
              kGeogtran = 0x80, kLinunit = 0x100, kAngunit = 0x200, kPrimem = 0x400, kSpheroid = 0x800,
              kVerttran = 0x80000, kAreaunit = 0x4000000, kExtent = 0x2000000;

// ---- Lines ------------------------------------------------------------------------------------

struct LineRead {
  // 0 when the reader took the line, -1 when it refused it. This is independent of the reports: an
  // accuracy of "2.5m" is reported and still taken, while an exception line offered to the wrong
  // table is refused without a report.
  int rc;
  qo_db_ff_rec rec;
  std::string reports;  // "code:argument" joined by spaces
  std::vector<Report> all;
};

// Runs one line reader the way a file load would: splits the line at commas, hands the tokens over
// with a made-up position, and gathers the record, the result and the reports.
LineRead read_line(qo_db_csv_load_rtn load, int type, const char* line) {
  LineRead out{};
  // Zeroes the padding and the unused union bytes too. Several tests compare whole records with
  // memcmp, which would fail at random on bytes the reader never sets.
  std::memset(&out.rec, 0, sizeof out.rec);
  qo_token_list toks;
  qo_str_tokenize(&toks, line, ",", QO_TOKEN_MAX);
  Reports reports;
  out.rc = load(&out.rec, type, &toks, "t.txt: 7", nullptr);
  for (const Report& r : reports.all()) {
    // Gives for example "206:7030 213:9102": the code, a colon and the argument of the message, in
    // the order of filing.
    out.reports += (out.reports.empty() ? "" : " ") + std::to_string(r.code) + ":" + r.message;
    EXPECT_EQ(r.name, "t.txt: 7");
  }
  out.all = reports.all();
  return out;
}

// Runs one line writer and answers a copy of the text, so the next call may reuse the static
// buffer. A writer that produces nothing gives "", because the buffer is emptied first.
std::string write_line(qo_db_csv_save_rtn save, int type, const qo_db_ff_rec& rec, int options = 0) {
  static char buf[QO_DB_CSV_LINE_SIZE];
  buf[0] = 0;
  save(&rec, type, buf, options);
  return buf;
}

// Joins a written entry the way the file reader does (backslash continuations).
std::string join_lines(const std::string& text) {
  // For example "a, \" followed by "   b" becomes "a, b": the backslash and the blanks around the
  // break go, and one space takes their place. A blank line, such as the one that closes a
  // multi-line entry, stays as an empty line.
  std::string out, line;
  std::istringstream in(text);
  while (std::getline(in, line)) {
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.pop_back();
    const bool more = !line.empty() && line.back() == '\\';
    if (more) line.pop_back();
    while (!line.empty() && line.back() == ' ') line.pop_back();
    size_t start = line.find_first_not_of(' ');
    // The joining space goes between pieces of one entry. At the start of the text or after a
    // finished line there is nothing to separate, and a space would become part of the next entry.
    if (!out.empty() && start != std::string::npos && out.back() != '\n') out += " ";
    if (start != std::string::npos) out += line.substr(start);
    if (!more) out += "\n";
  }
  return out;
}

// One row of the table below. The text in what identifies the row when it fails, and reports is
// the complete expected string in read_line's form, so an extra, missing or reordered report fails
// as well.
struct LineCase {
  const char* what;
  qo_db_csv_load_rtn load;
  int type;
  const char* line;
  int rc;
  const char* reports;
};

// A reader does not stop at the first bad column. The line "300001, n, 7030, 9102, 8901" files
// four reports, 101, 206, 213 and 211, one for each code that is unknown or of the wrong type, so
// a user sees everything wrong with a line in one load.
TEST_F(WithBuiltin, LineReadersCheckTheirColumns) {
  // 79 letters are the longest synonym the 80-byte field can hold with its closing zero; 80
  // letters are refused in a later test. The string is static because the table keeps just a
  // pointer to its characters.
  static const std::string synonym79 = std::string(79, 's') + ", a";
  const char* const kSynonym79 = synonym79.c_str();
  // Without a leading type word, a 103 report carries one less than the number of columns: four
  // columns give 3, six give 5. The type word is optional and its case is ignored, but it must be
  // that of the table: PROJCS on a geogcs line is taken for the code column and gives 101. Some
  // refusals are silent: an exception under kGeogcs, a GCS-VCS line under kProjcs, or area
  // information with neither a table type nor a type word answers -1 with no report.
  const LineCase cases[] = {
      {"geogcs", qo_db_csv_load_geogcs, kGeogcs, "204001, \"My_GCS\", 6326, 8901, 9102", 0, ""},
      {"geogcs with type word", qo_db_csv_load_geogcs, kGeogcs, "GeogCS, 204001, \"My_GCS\", 6326, 8901, 9102", 0, ""},
      {"geogcs 4 columns", qo_db_csv_load_geogcs, kGeogcs, "204001, \"My_GCS\", 6326, 8901", -1, "103:3"},
      {"geogcs 6 columns", qo_db_csv_load_geogcs, kGeogcs, "204001, \"My_GCS\", 6326, 8901, 9102, 1", -1, "103:5"},
      {"geogcs 4 columns, type word", qo_db_csv_load_geogcs, kGeogcs, "GEOGCS, 204001, \"My_GCS\", 6326, 8901", -1,
       "103:5"},
      {"another type word is a column", qo_db_csv_load_geogcs, kGeogcs, "PROJCS, \"My_GCS\", 6326, 8901, 9102", -1,
       "101:PROJCS"},
      {"geogcs bad sub-codes, all reported", qo_db_csv_load_geogcs, kGeogcs, "300001, n, 7030, 9102, 8901", -1,
       "101:300001 206:7030 213:9102 211:8901"},
      {"angunit 3 columns", qo_db_csv_load_angunit, kAngunit, "209101, \"Grad\", 0.0157", 0, ""},
      {"angunit 4 columns", qo_db_csv_load_angunit, kAngunit, "209101, \"Grad\", 0.0157, \"g\"", -1, "103:3"},
      {"angunit 5 columns", qo_db_csv_load_angunit, kAngunit, "209101, \"Grad\", 0.0157, \"g\", \"gs\"", -1, "103:4"},
      {"linunit 6 columns", qo_db_csv_load_linunit, kLinunit, "209001, m, 1, a, b, c", -1, "103:5"},
      {"unit factor 0", qo_db_csv_load_angunit, kAngunit, "209101, \"Grad\", 0", -1, "113:0"},
      {"unit factor -1", qo_db_csv_load_linunit, kLinunit, "209001, \"L\", -1", -1, "113:-1"},
      {"unit factor not a number", qo_db_csv_load_angunit, kAngunit, "209101, \"Grad\", abc", -1, "475:abc"},
      {"primem 180", qo_db_csv_load_primem, kPrimem, "208901, \"Edge\", 180", 0, ""},
      {"primem -180", qo_db_csv_load_primem, kPrimem, "208901, \"Edge\", -180", 0, ""},
      {"primem 180.5", qo_db_csv_load_primem, kPrimem, "208901, \"Edge\", 180.5", -1, "114:180.5"},
      {"spheroid 0.5", qo_db_csv_load_spheroid, kSpheroid, "207001, \"S\", 6378137, 0.5", -1, "112:0.5"},
      {"spheroid axis 0", qo_db_csv_load_spheroid, kSpheroid, "207001, \"S\", 0, 300", -1, "111:0"},
      {"datum bad spheroid", qo_db_csv_load_datum, kDatum, "206001, \"D\", 6326", -1, "214:6326"},
      {"hvcoordsys with neither", qo_db_csv_load_hvcoordsys, kHvcoordsys, "207401, \"H\", 99999999, 0", -1,
       "122:Missing coordsys and vertcs in objedit entry"},
      {"hvcoordsys with vertical only", qo_db_csv_load_hvcoordsys, kHvcoordsys, "207401, \"H\", 99999999, 5703", 0,
       ""},
      {"projcs, unit after a pair", qo_db_csv_load_projcs, kProjcs,
       "202001, \"My_PCS\", 4326, 43006, 100001, 500000, 9001", 0, ""},
      {"projcs, second unit", qo_db_csv_load_projcs, kProjcs, "202001, \"P\", 4326, 43006, 9001, 100001, 5, 9002", -1,
       "130:9002"},
      {"projcs, transformation parameter", qo_db_csv_load_projcs, kProjcs, "202001, \"P\", 4326, 43006, 9001, 100040, 1",
       -1, "110:100040"},
      {"projcs, repeated parameter", qo_db_csv_load_projcs, kProjcs,
       "202001, \"P\", 4326, 43006, 9001, 100001, 1, 100001, 2", -1, "107:100001"},
      {"projcs, code without value", qo_db_csv_load_projcs, kProjcs, "202001, \"P\", 4326, 43006, 9001, 100002", -1,
       "116:100002"},
      {"projcs, no unit", qo_db_csv_load_projcs, kProjcs, "202001, \"P\", 4326, 43006, 100001, 1", -1,
       "121:Missing unit token/keyword in objedit entry"},
      {"projcs, bad projection", qo_db_csv_load_projcs, kProjcs, "202001, \"P\", 4326, 43999, 9001", -1, "217:43999"},
      {"projcs, value not a number", qo_db_csv_load_projcs, kProjcs, "202001, \"P\", 4326, 43006, 9001, 100001, x", -1,
       "475:x"},
      {"geogtran odd tokens", qo_db_csv_load_geogtran, kGeogtran, "208001, \"T\", 4326, 4267, 9603, 100040, 1, 100041",
       -1, "109:1"},
      {"geogtran repeated parameter", qo_db_csv_load_geogtran, kGeogtran,
       "208001, \"T\", 4326, 4267, 9603, 100040, 1, 100040, 2", -1, "128:100040"},
      {"geogtran projection parameter", qo_db_csv_load_geogtran, kGeogtran,
       "208001, \"T\", 4326, 4267, 9603, 100001, 1", -1, "110:100001"},
      {"geogtran bad method", qo_db_csv_load_geogtran, kGeogtran, "208001, \"T\", 4326, 4267, 9699", -1, "215:9699"},
      {"vertcs with shift", qo_db_csv_load_vertcs, kVertcs, "205601, \"V\", 5100, 9001, 100006, 5.5", 0, ""},
      {"vertcs projection parameter", qo_db_csv_load_vertcs, kVertcs, "205601, \"V\", 5100, 9001, 100001, 1", -1,
       "110:100001"},
      {"vertcs without a unit", qo_db_csv_load_vertcs, kVertcs, "205601, \"V\", 5100, 9102", -1,
       "212:9102 121:Missing unit token/keyword in objedit entry"},
      {"verttran without its coordinate system", qo_db_csv_load_verttran, kVerttran,
       "210001, \"VT\", 0, 5703, 5714, 129661", -1, "123:Missing coordsys in verttran entry"},
      {"verttran offset needs none", qo_db_csv_load_verttran, kVerttran, "210001, \"VT\", 0, 5703, 5714, 129616", 0,
       ""},
      {"verttran odd, last a parameter", qo_db_csv_load_verttran, kVerttran,
       "210001, \"VT\", 4326, 5703, 5714, 129616, 100060", -1, "109:0 116:100060"},
      {"deprecation word", qo_db_csv_load_deprecated, kGeogcs, "4326, discontinued", 0, ""},
      {"deprecation none", qo_db_csv_load_deprecated, kGeogcs, "4326, none", -1, "134:none"},
      {"deprecation 0", qo_db_csv_load_deprecated, kGeogcs, "4326, 0", -1, "134:0"},
      {"deprecation unknown word", qo_db_csv_load_deprecated, kGeogcs, "4326, gone", -1, "134:gone"},
      {"synonym of 79 bytes", qo_db_csv_load_synonym, kGeogcs, kSynonym79, 0, ""},
      {"area information, code of another type", qo_db_csv_load_areainfo, kGeogcs,
       "32631, geogcs, \"Europe\", \"France\"", -1, "101:32631"},
      {"area information, bad type word", qo_db_csv_load_areainfo, kGeogcs, "4326, nothing, \"Europe\", \"France\"", -1,
       "223:nothing"},
      {"area information, no type", qo_db_csv_load_areainfo, 0, "4326, \"Europe\", \"France\"", -1, ""},
      {"exception of another table", qo_db_csv_load_exception, kGeogcs, "4326, 4267, 1, 1, 0, 1", -1, ""},
      {"exception bad grid, twice", qo_db_csv_load_exception, kGeogtran, "4326, 4267, 5, 1, 0, 1", -1, "101:5 101:5"},
      {"GCS-VCS of another table", qo_db_csv_load_gcsvcs, kProjcs, "4326", -1, ""},
      {"metadata unknown type", qo_db_csv_load_metadata, QO_TYPE_METADATA_LINE,
       "4326, gizmo, \"World\", -180, -90, 180, 90, 0, 0.0174532925199433, 1, 0", -1, "104:gizmo 101:4326"},
      {"extent of 8 columns", qo_db_csv_load_extent, kExtent, "abc, \"E\", 1, 2, 3, 4, x, y", 0, ""},
  };
  // EXPECT and not ASSERT, so that one failing row does not hide the rows after it.
  for (const LineCase& c : cases) {
    const LineRead r = read_line(c.load, c.type, c.line);
    EXPECT_EQ(r.rc, c.rc) << c.what;
    EXPECT_EQ(r.reports, c.reports) << c.what;
  }
}

// The same column can fail in two places. "abc" is no number at all and is reported under the
// string category with code 475; "0" is a number that a unit factor may not have, so the report
// comes from the line reader under the objedit category.
TEST_F(WithBuiltin, LineReportsCarryTheirCategories) {
  const LineRead r = read_line(qo_db_csv_load_angunit, kAngunit, "209101, \"Grad\", abc");
  ASSERT_EQ(r.all.size(), 1u);
  EXPECT_EQ(r.all[0].category, QO_ERR_CAT_STRING);
  const LineRead s = read_line(qo_db_csv_load_angunit, kAngunit, "209101, \"Grad\", 0");
  ASSERT_EQ(s.all.size(), 1u);
  EXPECT_EQ(s.all[0].category, QO_ERR_CAT_OBJEDIT);
  EXPECT_EQ(s.all[0].message, "0");
}

TEST_F(WithBuiltin, LineRecordsHoldTheColumns) {
  LineRead r = read_line(qo_db_csv_load_geogcs, kGeogcs, "GEOGCS, 204001, \"My_GCS\", 6326, 8901, 9102");
  LineRead plain = read_line(qo_db_csv_load_geogcs, kGeogcs, "204001, \"My_GCS\", 6326, 8901, 9102");
  // Comparing whole records shows that the type word leaves no trace in the result. It depends on
  // read_line having zeroed both records first.
  EXPECT_EQ(std::memcmp(&r.rec, &plain.rec, sizeof r.rec), 0);
  EXPECT_STREQ(r.rec.name, "My_GCS");
  EXPECT_EQ(r.rec.body.data.geogcs.datum, 6326);

  // A name with letters beyond ASCII goes to the Unicode field uname, and the plain name stays
  // empty. Code that looks at name alone sees "" for such a row; the writer has to take the text
  // from uname.
  r = read_line(qo_db_csv_load_geogcs, kGeogcs, "204001, \"Réseau géodésique\", 6326, 8901, 9102");
  EXPECT_STREQ(r.rec.name, "");
  // 80 UTF-16 units need at most three UTF-8 bytes each, which gives 240.
  char utf8[240];
  qo_str_uni_to_utf8(utf8, r.rec.uname, sizeof utf8);
  EXPECT_STREQ(utf8, "Réseau géodésique");
  EXPECT_EQ(write_line(qo_db_csv_save_geogcs, kGeogcs, r.rec), "204001, \"Réseau géodésique\", 6326, 8901, 9102\n");

  // An overlong definition name is cut to the 79 characters that fit, unlike a synonym, which is
  // refused when it is too long.
  r = read_line(qo_db_csv_load_geogcs, kGeogcs, ("204001, " + std::string(100, 'n') + ", 6326, 8901, 9102").c_str());
  EXPECT_EQ(std::string(r.rec.name), std::string(79, 'n'));

  r = read_line(qo_db_csv_load_spheroid, kSpheroid, "207001, \"S\", 6378137, 298.257223563");
  // The line holds the inverse flattening and the record the flattening itself, so 298.257223563
  // is stored as 1 / 298.257223563 and the writer inverts it again. A 0 in the line stands for a
  // sphere and is kept as 0, since inverting it would divide by zero.
  EXPECT_EQ(r.rec.body.data.spheroid.flattening, 1 / 298.257223563);
  EXPECT_EQ(write_line(qo_db_csv_save_spheroid, kSpheroid, r.rec), "207001, \"S\", 6378137.0, 298.257223563\n");
  r = read_line(qo_db_csv_load_spheroid, kSpheroid, "207001, \"S\", 6370997, 0");
  EXPECT_EQ(r.rec.body.data.spheroid.flattening, 0.0);
  EXPECT_EQ(write_line(qo_db_csv_save_spheroid, kSpheroid, r.rec), "207001, \"S\", 6370997.0, 0.0\n");
  // 1 is still accepted and gives a flattening of 1.0. The table above refuses 0.5, whose inverse
  // would be 2.
  r = read_line(qo_db_csv_load_spheroid, kSpheroid, "207001, \"S\", 1, 1");
  EXPECT_EQ(r.rec.body.data.spheroid.flattening, 1.0);

  // Three columns are enough to read a unit, but the writer gives the three text columns in any
  // case, as "" when they are empty. The output is therefore longer than the input and still means
  // the same.
  r = read_line(qo_db_csv_load_angunit, kAngunit, "209101, \"Grad\", 0.0157");
  EXPECT_EQ(write_line(qo_db_csv_save_angunit, kAngunit, r.rec), "209101, \"Grad\", 0.0157, \"\", \"\", \"\"\n");
  r = read_line(qo_db_csv_load_linunit, kLinunit, "209001, \"L\", 2, \"d\", \"p\", \"a\", 109401");
  EXPECT_EQ(r.rec.body.data.unit.refcode, 109401);
  EXPECT_EQ(write_line(qo_db_csv_save_linunit, kLinunit, r.rec), "209001, \"L\", 2.0, \"d\", \"p\", \"a\", 109401\n");

  // The unit may stand after parameter pairs in the input. The reader recognises it there, as the
  // pair 100001, 500000 and then 9001 show, and the writer moves it in front of the pairs.
  r = read_line(qo_db_csv_load_projcs, kProjcs, "202001, \"My_PCS\", 4326, 43006, 100001, 500000, 9001");
  EXPECT_EQ(r.rec.body.data.projcs.linunit, 9001);
  EXPECT_EQ(r.rec.body.data.projcs.parms[0].code, 100001);
  EXPECT_EQ(r.rec.body.data.projcs.parms[0].value, 500000.0);
  EXPECT_EQ(write_line(qo_db_csv_save_projcs, kProjcs, r.rec),
            "202001, \"My_PCS\", 4326, 43006, 9001, 100001, 500000.0\n");

  // The dataset is given as a parameter with a text value but is stored in its own field, not in a
  // parameter slot. That is why the writer puts 100047 after the numeric parameters, although it
  // came first in the line.
  r = read_line(qo_db_csv_load_geogtran, kGeogtran,
                "208001, \"T\", 4326, 4267, 9615, 100047, \"conus\", 100040, 1.5");
  EXPECT_STREQ(r.rec.body.data.geogtran.dataset, "conus");
  EXPECT_EQ(write_line(qo_db_csv_save_geogtran, kGeogtran, r.rec),
            "208001, \"T\", 4326, 4267, 9615, 100040, 1.5, 100047, \"conus\"\n");

  r = read_line(qo_db_csv_load_vertcs, kVertcs, "205601, \"V\", 5100, 9001, 100006, 5.5");
  EXPECT_EQ(r.rec.body.data.vertcs.parms[0].code, 100006);
  EXPECT_EQ(r.rec.body.data.vertcs.parms[0].value, 5.5);

  // An unusable coordinate system code is stored as 0 when a vertical system is present. With
  // neither part the line is refused with 122, as the table above shows.
  r = read_line(qo_db_csv_load_hvcoordsys, kHvcoordsys, "207401, \"H\", 99999999, 5703");
  EXPECT_EQ(r.rec.body.data.hvcoordsys.coordsys, 0);

  // Extents are read loosely: a code that is no number becomes 0 and the columns after the four
  // bounds are ignored.
  r = read_line(qo_db_csv_load_extent, kExtent, "abc, \"E\", 1, 2, 3, 4, x, y");
  EXPECT_EQ(r.rec.body.extent.code, 0);
  EXPECT_EQ(r.rec.body.extent.east, 4.0);
}

TEST_F(WithBuiltin, AuxiliaryLinesReadAndWriteBack) {
  // The word and its number are two spellings of one status: "discontinued" and 32 give the same
  // body. The writer picks the word.
  LineRead a = read_line(qo_db_csv_load_deprecated, kGeogcs, "4326, discontinued");
  LineRead b = read_line(qo_db_csv_load_deprecated, kGeogcs, "4326, 32");
  EXPECT_EQ(std::memcmp(&a.rec.body, &b.rec.body, sizeof a.rec.body), 0);
  EXPECT_EQ(a.rec.body.deprecated.status, 32);
  // This writer pads the code to six places, hence two blanks before 4326. The area code lines
  // below are padded alike, with one blank before 32631.
  EXPECT_EQ(write_line(qo_db_csv_save_deprecated, kGeogcs, a.rec), "  4326, discontinued\n");

  // The last two columns are optional and default to FALSE and an empty authority; the writer
  // spells both out.
  LineRead s = read_line(qo_db_csv_load_synonym, kGeogcs, "\"WGS 84\", \"GCS_WGS_1984\"");
  EXPECT_EQ(s.rec.body.synonym.mistake, 0);
  EXPECT_STREQ(s.rec.body.synonym.authority, "");
  EXPECT_EQ(write_line(qo_db_csv_save_synonym, kGeogcs, s.rec), "\"WGS 84\", \"GCS_WGS_1984\", FALSE, \"\"\n");
  s = read_line(qo_db_csv_load_synonym, kGeogcs, "\"x\", \"y\", true, \"EPSG\"");
  EXPECT_EQ(s.rec.body.synonym.mistake, 1);
  EXPECT_STREQ(s.rec.body.synonym.authority, "EPSG");
  // The fields take 80 and 24 bytes with their closing zero, so 80 and 24 letters are each one too
  // many. Both are reported from the same line, and 23 letters of authority pass in the next case.
  s = read_line(qo_db_csv_load_synonym, kGeogcs, (std::string(80, 's') + ", a, F, " + std::string(24, 'x')).c_str());
  EXPECT_EQ(s.reports, "133:" + std::string(80, 's') + " 133:" + std::string(24, 'x'));
  s = read_line(qo_db_csv_load_synonym, kGeogcs, ("s, a, F, " + std::string(23, 'x')).c_str());
  EXPECT_EQ(s.rc, 0);

  LineRead r = read_line(qo_db_csv_load_coderange, kGeogcs, "300000, 300999, \"MINE\", \"2\"");
  EXPECT_STREQ(r.rec.body.coderange.authver, "2");
  EXPECT_EQ(write_line(qo_db_csv_save_coderange, kGeogcs, r.rec), "300000, 300999, \"MINE\", \"2\"\n");
  // Range limits that are no numbers read as 0 and the line is still accepted.
  r = read_line(qo_db_csv_load_coderange, kGeogcs, "abc, def, \"MINE\"");
  EXPECT_EQ(r.rc, 0);
  EXPECT_EQ(r.rec.body.coderange.max_code, 0);

  // The short form of six columns names one pair of transformations, which the reader stores
  // twice: as the grid pair and as the nong pair. The writer gives ten columns, with "1241, 1, 0,
  // -1" repeated. This is also why a bad code in the short form is reported twice in the table of
  // refused lines.
  LineRead x = read_line(qo_db_csv_load_exception, kGeogtran, "4326, 4267, 1241, 1, 0, -1");
  EXPECT_EQ(x.rec.body.exception.nong_code1, 1241);
  EXPECT_EQ(x.rec.body.exception.nong_dir2, -1);
  EXPECT_EQ(write_line(qo_db_csv_save_exception, kGeogtran, x.rec), "4326, 4267, 1241, 1, 0, -1, 1241, 1, 0, -1\n");

  // A transformation without an accuracy column gets 999.0, and that value is written out. For
  // other types, such as kProjcs below, the column is ignored on reading, so 7 becomes 0.0, and it
  // is left out on writing.
  LineRead c = read_line(qo_db_csv_load_areacode, kGeogtran, "1241, 1234");
  EXPECT_EQ(c.rec.body.areacode.accuracy, 999.0);
  EXPECT_EQ(write_line(qo_db_csv_save_areacode, kGeogtran, c.rec), "  1241, 1234, 999.0\n");
  // The trailing letter is reported with 475, but the leading 2.5 is used and the line is kept. A
  // report therefore does not always mean a lost row.
  c = read_line(qo_db_csv_load_areacode, kGeogtran, "1241, 1234, 2.5m");
  EXPECT_EQ(c.rc, 0);
  EXPECT_EQ(c.reports, "475:2.5m");
  EXPECT_EQ(c.rec.body.areacode.accuracy, 2.5);
  c = read_line(qo_db_csv_load_areacode, kProjcs, "32631, 1234, 7");
  EXPECT_EQ(c.rec.body.areacode.accuracy, 0.0);
  EXPECT_EQ(write_line(qo_db_csv_save_areacode, kProjcs, c.rec), " 32631, 1234\n");

  // A type word in the line wins over the type of the table: read under kGeogcs, this row is still
  // one of kProjcs. With table type 0 the word is the sole source of the type, and a line without
  // it is refused.
  LineRead i = read_line(qo_db_csv_load_areainfo, kGeogcs, "32631, projcs, \"Europe\", \"France\"");
  EXPECT_EQ(i.rc, 0);
  EXPECT_EQ(i.rec.body.areainfo.objtype, kProjcs);
  i = read_line(qo_db_csv_load_areainfo, 0, "AREAINFO, 32631, projcs, \"Europe\", \"France\"");
  EXPECT_EQ(i.rc, 0);
  EXPECT_EQ(i.rec.body.areainfo.objtype, kProjcs);

  // The two columns after the four bounds are not kept. 5 and 7 go in, and the writer puts 0.0 and
  // 0.0174532925199433 in their place. Reading the written line again must give the same record,
  // which shows that nothing else was lost.
  LineRead m = read_line(qo_db_csv_load_metadata, QO_TYPE_METADATA_LINE,
                         "4326, geogcs, \"World\", -180, -90, 180, 90, 5, 7, 1.5, 280001");
  ASSERT_EQ(m.rc, 0);
  const std::string written = write_line(qo_db_objedit_csv_metadata, QO_TYPE_METADATA_LINE, m.rec);
  EXPECT_EQ(written, "4326, geogcs, \"World\", -180.0, -90.0, 180.0, 90.0, 0.0, 0.0174532925199433, 1.5, 280001\n");
  LineRead back = read_line(qo_db_csv_load_metadata, QO_TYPE_METADATA_LINE, written.c_str());
  EXPECT_EQ(std::memcmp(&back.rec.body.metadata, &m.rec.body.metadata, sizeof m.rec.body.metadata), 0);
}

// Every writer in multi-line form with the type word and macro names reads back as its single line.
TEST_F(WithBuiltin, MultiLineEntriesReadBackAsTheirSingleLine) {
  struct Case {
    qo_db_csv_load_rtn load;
    qo_db_csv_save_rtn save;
    int type;
    const char* line;
  };
  // The lines are chosen for what can go wrong at a line break: numeric and text parameters, a
  // dataset, quoted texts, and the short exception form that is written with more columns than it
  // was read with.
  const Case cases[] = {
      {qo_db_csv_load_geogcs, qo_db_csv_save_geogcs, kGeogcs, "204001, \"My_GCS\", 6326, 8901, 9102"},
      {qo_db_csv_load_projcs, qo_db_csv_save_projcs, kProjcs,
       "202001, \"P\", 4326, 43006, 9001, 100001, 500000, 100003, 0.9996"},
      {qo_db_csv_load_geogtran, qo_db_csv_save_geogtran, kGeogtran,
       "208001, \"T\", 4326, 4267, 9615, 100047, \"conus\", 100040, 1.5"},
      {qo_db_csv_load_linunit, qo_db_csv_save_linunit, kLinunit, "209001, \"L\", 2, \"d\", \"p\", \"a\", 109401"},
      {qo_db_csv_load_extent, qo_db_csv_save_extent, kExtent, "1234, \"E\", -1.5, 2, 3, 4"},
      {qo_db_csv_load_vertcs, qo_db_csv_save_vertcs, kVertcs, "205601, \"V\", 5100, 9001, 100006, 5.5"},
      {qo_db_csv_load_verttran, qo_db_csv_save_verttran, kVerttran, "210001, \"VT\", 4326, 5703, 5714, 129661"},
      {qo_db_csv_load_synonym, qo_db_csv_save_synonym, kGeogcs, "\"x\", \"y\", TRUE, \"EPSG\""},
      {qo_db_csv_load_exception, qo_db_csv_save_exception, kGeogtran, "4326, 4267, 1241, 1, 0, -1"},
      {qo_db_csv_load_areainfo, qo_db_csv_save_areainfo, kGeogcs, "4326, \"Europe\", \"France\""},
  };
  for (const Case& c : cases) {
    const LineRead single = read_line(c.load, c.type, c.line);
    ASSERT_EQ(single.rc, 0) << c.line << " " << single.reports;
    // The type word and macro names are switched on together with the line breaks because a reader
    // has to undo all three at once. Codes without a macro stay numbers.
    const std::string multi = write_line(c.save, c.type, single.rec, QO_DB_CSV_OPT_MULTILINE | QO_DB_CSV_OPT_OBJNAME |
                                                                          QO_DB_CSV_OPT_MACRO);
    // A blank line closes each multi-line entry and separates it from the next one in a file.
    EXPECT_EQ(multi.substr(multi.size() - 2), "\n\n") << multi;
    const std::string joined = join_lines(multi);
    const LineRead back = read_line(c.load, c.type, joined.c_str());
    ASSERT_EQ(back.rc, 0) << joined << back.reports;
    EXPECT_EQ(std::memcmp(&back.rec, &single.rec, sizeof back.rec), 0) << multi;
  }
  // The extent keeps its numbers together on one continuation line.
  const LineRead e = read_line(qo_db_csv_load_extent, kExtent, "1234, \"E\", -1.5, 2, 3, 4");
  EXPECT_EQ(write_line(qo_db_csv_save_extent, kExtent, e.rec, QO_DB_CSV_OPT_MULTILINE),
            "  1234, \"E\", \\\n   -1.5, 2.0, 3.0, 4.0\n\n");
}

TEST_F(WithBuiltin, MacroNamesAreWrittenAndReadBack) {
  char name[80];
  // Guards the rest of the test: without macros in the built-in database the writer would fall
  // back to numbers and the checks below would fail for the wrong reason.
  ASSERT_EQ(qo_factory_int_to_defstring(kGeogcs, 4326, name), 0) << "the built-in database has no macro for 4326";
  const LineRead r = read_line(qo_db_csv_load_geogcs, kGeogcs, "204001, \"My_GCS\", 6326, 8901, 9102");
  const std::string line = write_line(qo_db_csv_save_geogcs, kGeogcs, r.rec, QO_DB_CSV_OPT_MACRO);
  EXPECT_EQ(line.find("6326"), std::string::npos) << line;
  EXPECT_NE(line.find("204001"), std::string::npos) << line;  // no macro: written as a number
  const LineRead back = read_line(qo_db_csv_load_geogcs, kGeogcs, line.c_str());
  EXPECT_EQ(std::memcmp(&back.rec, &r.rec, sizeof r.rec), 0);
}

// The lookup takes a macro name or a plain number as text. A macro belonging to another object
// type answers -1, while an unknown name answers 0.
TEST_F(WithBuiltin, MacroNamesOfTheEngine) {
  char pcs[80], text[80];
  ASSERT_EQ(qo_factory_int_to_defstring(kProjcs, 32631, pcs), 0);
  Reports reports;
  EXPECT_EQ(qo_db_ff_mname_to_macro(kProjcs, 0, pcs, nullptr), 32631);
  EXPECT_EQ(qo_db_ff_mname_to_macro(kGeogcs, 0, "4326", nullptr), 4326);
  EXPECT_EQ(qo_db_ff_mname_to_macro(kGeogcs, 0, pcs, nullptr), -1);  // a projected system's macro
  EXPECT_EQ(qo_db_ff_mname_to_macro(kGeogcs, 1, "QO_NOTHING", nullptr), 0);
  EXPECT_EQ(qo_db_ff_mname_to_macro(kGeogcs, 0, "QO_NOTHING", nullptr), 0);
  // Three of the calls above fail to find a code, but there are just two reports: one for the
  // macro of the wrong type and one for the two lookups of QO_NOTHING. The two differ in the
  // second argument, which decides whether an unknown name is reported.
  EXPECT_EQ(reports.codes(), "101 131");
  // The last argument selects the macro; with 0 the code is written as a number although it has a
  // macro.
  EXPECT_STREQ(qo_db_ff_macro_to_mname(kProjcs, 32631, text, 1), pcs);
  EXPECT_STREQ(qo_db_ff_macro_to_mname(kProjcs, 32631, text, 0), "32631");
}

// A registry entry has its reader, writer and syntax text together or none of them, and an entry
// without them has a data length of 0. dump below uses that 0 to skip the data rows of types that
// have no line format. The table ends with a type of 0, which must not be found as an entry.
TEST(TextDatabaseRegistry, EveryTypeHasItsRoutinesAndSize) {
  int n = 0;
  for (const qo_db_csv_entry* e = qo_db_csv_data; e->type != 0; ++e, ++n) {
    EXPECT_EQ(qo_db_csv_find_data(e->type), e);
    const bool lines = e->load != nullptr;
    EXPECT_EQ(lines, e->save != nullptr);
    EXPECT_EQ(lines, e->syntax != nullptr);
    EXPECT_EQ(e->datalen, lines ? qo_database_data_size(e->type) : 0) << qo_type_to_name(e->type);
  }
  // Raise this count when a type joins the registry.
  EXPECT_EQ(n, 23);
  EXPECT_EQ(qo_db_csv_find_data(0), nullptr);
}

// ---- Engine -------------------------------------------------------------------------------------

qo_database_rec geogcs_rec(int code, const char* name, int datum = 6326) {
  qo_database_rec r;
  // Zeroes the whole record, so the fields a test does not set reach the database as empty.
  std::memset(&r, 0, sizeof r);
  qo_strncpy(r.obj.name, name, sizeof r.obj.name);
  // The order is code, datum, prime meridian, angular unit, as in a geogcs line. The last two
  // resolve in the built-in database; tests vary the others.
  r.obj.data.geogcs = {code, datum, 8901, 9102};
  return r;
}

qo_database_rec synonym_rec(const char* synonym, const char* actual, const char* authority) {
  qo_database_rec r;
  std::memset(&r, 0, sizeof r);
  qo_strncpy(r.synonym.synonym, synonym, 80);
  qo_strncpy(r.synonym.actual, actual, 80);
  qo_strncpy(r.synonym.authority, authority, 24);
  return r;
}

class FlatFileEngine : public WithBuiltin {
 protected:
  TempDir dir_;
};

// The path "temp" is a keyword and not a directory name. Such a database keeps its rows in memory,
// and its flush succeeds without writing. The checks on the working directory catch a version that
// treats the word as a relative path.
TEST_F(FlatFileEngine, TempDatabaseHasNoDirectory) {
  const fs::path cwd = fs::current_path();
  const int id = open("temp", QO_DB_MODE_WRITE);
  ASSERT_GT(id, 0);
  qo_database_rec r = geogcs_rec(204001, "Mine");
  EXPECT_EQ(qo_database_addrec(id, kGeogcs, QO_DB_REC_DATA, &r, &err_), 0);
  EXPECT_EQ(search_code(id, kGeogcs, QO_DB_REC_DATA, 204001), 0);
  EXPECT_STREQ(rec_.obj.name, "Mine");
  EXPECT_EQ(qo_database_flush(id, 0, 0, &err_), 0);
  qo_database_close(id);
  EXPECT_FALSE(fs::exists(cwd / "temp"));
  EXPECT_FALSE(fs::exists(cwd / "geogcs_dat.txt"));
}

TEST_F(FlatFileEngine, OpenChecksTheDirectory) {
  const std::string deep = dir_.path() + "/a/b/c";
  // Three levels are missing. Opening for reading fails and must not create anything; opening for
  // writing creates the whole chain.
  EXPECT_LT(open(deep), 0);
  EXPECT_EQ(err_.code, 127);
  EXPECT_EQ(std::string(err_.name), deep);
  EXPECT_FALSE(fs::exists(deep));
  EXPECT_GT(open(deep, QO_DB_MODE_WRITE), 0);
  EXPECT_TRUE(fs::is_directory(deep));
  EXPECT_LT(open(""), 0);
  EXPECT_EQ(err_.code, 125);
  // A language names part of a file name; it may not lead out of the directory.
  EXPECT_LT(open(dir_.path(), QO_DB_MODE_WRITE, "", "../x"), 0);
  EXPECT_EQ(err_.code, 503);
  EXPECT_GT(open(dir_.path(), 0, "", "de-CH_1"), 0);
}

// Three adds with two codes leave two rows, and index answers them in code order: 204001 comes
// first although it was added after 204002.
TEST_F(FlatFileEngine, AddReplacesRowsOfTheSameKey) {
  const int id = open(dir_.path(), QO_DB_MODE_WRITE);
  ASSERT_GT(id, 0);
  qo_database_rec r = geogcs_rec(204002, "Second");
  ASSERT_EQ(qo_database_addrec(id, kGeogcs, QO_DB_REC_DATA, &r, &err_), 0);
  r = geogcs_rec(204001, "First");
  ASSERT_EQ(qo_database_addrec(id, kGeogcs, QO_DB_REC_DATA, &r, &err_), 0);
  r = geogcs_rec(204001, "Replaced", 6269);
  ASSERT_EQ(qo_database_addrec(id, kGeogcs, QO_DB_REC_DATA, &r, &err_), 0);
  EXPECT_EQ(qo_database_count(id, nullptr, kGeogcs, QO_DB_REC_DATA), 2);
  ASSERT_EQ(qo_database_index(id, kGeogcs, QO_DB_REC_DATA, 0, &rec_), 0);
  EXPECT_STREQ(rec_.obj.name, "Replaced");
  EXPECT_EQ(rec_.obj.data.geogcs.datum, 6269);
  // The name lookup must follow the replacement. A stale entry for "First" would lead to a row
  // that no longer has that name.
  EXPECT_NE(search_name(id, kGeogcs, "First"), 0);
  // Update overwrites in place or adds; delete removes by code.
  r = geogcs_rec(204003, "Third");
  EXPECT_EQ(qo_database_updrec(id, kGeogcs, QO_DB_REC_DATA, &r, &err_), 0);
  r = geogcs_rec(204003, "Third again");
  EXPECT_EQ(qo_database_updrec(id, kGeogcs, QO_DB_REC_DATA, &r, &err_), 0);
  EXPECT_EQ(qo_database_count(id, nullptr, kGeogcs, QO_DB_REC_DATA), 3);
  const int code = 204002;
  EXPECT_EQ(qo_database_delrec(id, kGeogcs, QO_DB_REC_DATA, &code, &err_), 0);
  // Deleting a code that is no longer there is an error, not a quiet success.
  EXPECT_EQ(qo_database_delrec(id, kGeogcs, QO_DB_REC_DATA, &code, &err_), -1);
  EXPECT_EQ(err_.code, 501);
  EXPECT_EQ(qo_database_count(id, nullptr, kGeogcs, QO_DB_REC_DATA), 2);
  // Rows of a kind the type cannot hold are refused.
  qo_database_rec info{};
  info.areainfo.code = 6326;
  EXPECT_EQ(qo_database_addrec(id, kDatum, QO_DB_REC_AREAINFO, &info, &err_), -1);
  EXPECT_EQ(err_.code, 501);
}

// The objtypes mask given to open limits what the database holds. An add for a type outside it
// answers 0 but keeps nothing, so callers cannot take that 0 as proof that the row is stored. The
// record has the geogcs layout, which does not matter since it is discarded.
TEST_F(FlatFileEngine, TypesNotOpenedStoreNothing) {
  const int id = open(dir_.path(), QO_DB_MODE_WRITE, "", "", kGeogcs);
  ASSERT_GT(id, 0);
  qo_database_rec r = geogcs_rec(202001, "Projected");
  EXPECT_EQ(qo_database_addrec(id, kProjcs, QO_DB_REC_DATA, &r, &err_), 0);
  EXPECT_EQ(qo_database_count(id, nullptr, kProjcs, QO_DB_REC_DATA), 0);
  EXPECT_NE(search_code(id, kProjcs, QO_DB_REC_DATA, 202001), 0);
}

TEST_F(FlatFileEngine, SearchesByKey) {
  const int id = open(dir_.path(), QO_DB_MODE_WRITE);
  ASSERT_GT(id, 0);
  for (const auto& [code, name] : {std::pair{204009, "Same"}, {204003, "Other"}, {204005, "Same"}}) {
    qo_database_rec r = geogcs_rec(code, name);
    ASSERT_EQ(qo_database_addrec(id, kGeogcs, QO_DB_REC_DATA, &r, &err_), 0);
  }
  // Names match without regard to case. Two rows are called "Same", and the search answers the one
  // with the lower code, 204005, although 204009 was added first.
  ASSERT_EQ(search_name(id, kGeogcs, "SAME"), 0);
  EXPECT_EQ(rec_.obj.data.geogcs.code, 204005);
  EXPECT_EQ(rec_.obj.dbid, id);

  for (const char* auth : {"EPSG", ""}) {
    qo_database_rec s = synonym_rec(auth[0] != 0 ? "Alias" : "Plain", "Same", auth);
    ASSERT_EQ(qo_database_addrec(id, kGeogcs, QO_DB_REC_SYNONYM, &s, &err_), 0);
  }
  // The key is one block of 104 bytes: 80 for the name, then 24 for the authority at a fixed
  // offset. For QO_DB_KEY_ACTUAL the first part holds the name the synonym stands for.
  auto synonym = [&](const char* name, const char* auth, int keykind = QO_DB_KEY_SYNONYM) {
    char key[104] = {0};
    qo_strncpy(key, name, 80);
    qo_strncpy(key + 80, auth, 24);
    return qo_database_search(id, nullptr, kGeogcs, QO_DB_REC_SYNONYM, key, keykind, &rec_);
  };
  // In the authority part "*" matches any authority and "!" just rows without one, so "alias",
  // filed under EPSG, is found with the first and not with the second. Other texts are compared
  // without regard to case.
  EXPECT_EQ(synonym("alias", "*"), 0);
  EXPECT_EQ(synonym("alias", "epsg"), 0);
  EXPECT_NE(synonym("alias", "!"), 0);
  EXPECT_NE(synonym("alias", "other"), 0);
  EXPECT_EQ(synonym("plain", "!"), 0);
  EXPECT_EQ(synonym("Same", "EPSG", QO_DB_KEY_ACTUAL), 0);
  EXPECT_STREQ(rec_.synonym.synonym, "Alias");

  // Code ranges are read through count and index only.
  qo_database_rec range{};
  range.coderange = {300000, 300999, "MINE", ""};
  ASSERT_EQ(qo_database_addrec(id, kGeogcs, QO_DB_REC_CODERANGE, &range, &err_), 0);
  EXPECT_NE(search_code(id, kGeogcs, QO_DB_REC_CODERANGE, 300000), 0);
  EXPECT_EQ(qo_database_count(id, nullptr, kGeogcs, QO_DB_REC_CODERANGE), 1);
  ASSERT_EQ(qo_database_index(id, kGeogcs, QO_DB_REC_CODERANGE, 0, &rec_), 0);
  EXPECT_STREQ(rec_.coderange.authname, "MINE");

  // Macros and area information are found by both their keys right after they are added.
  for (const auto& [code, macro] : {std::pair{204009, "QO_MINE_B"}, {204003, "QO_MINE_A"}, {204009, "QO_MINE_C"}}) {
    qo_database_rec m{};
    m.defstring.code = code;
    qo_strncpy(m.defstring.macro, macro, 80);
    ASSERT_EQ(qo_database_addrec(id, kGeogcs, QO_DB_REC_DEFSTRING, &m, &err_), 0);
    EXPECT_EQ(search_name(id, kGeogcs, macro, QO_DB_REC_DEFSTRING), 0) << macro;
    EXPECT_EQ(rec_.defstring.code, code);
    EXPECT_EQ(search_code(id, kGeogcs, QO_DB_REC_DEFSTRING, code), 0);
    EXPECT_STREQ(rec_.defstring.macro, macro);
  }
  EXPECT_EQ(qo_database_count(id, nullptr, kGeogcs, QO_DB_REC_DEFSTRING), 2);
  EXPECT_NE(search_name(id, kGeogcs, "QO_MINE_B", QO_DB_REC_DEFSTRING), 0);
  // All three rows have the same code. Area information does not replace by code, so they live
  // side by side.
  for (const auto& [area, folder] : {std::pair{u"Zone", u"B"}, {u"Zone", u"A"}, {u"Alpha", u"B"}}) {
    qo_database_rec a{};
    a.areainfo.code = 204003;
    a.areainfo.objtype = kGeogcs;
    qo_strcpy_u(a.areainfo.area, area);
    qo_strcpy_u(a.areainfo.folder, folder);
    ASSERT_EQ(qo_database_addrec(id, kGeogcs, QO_DB_REC_AREAINFO, &a, &err_), 0);
    // The key holds the area name in the first 80 units and the folder from unit 80 on, the same
    // fixed layout idea as the synonym key.
    qo_uchar key[80 + 256] = {0};
    qo_strcpy_u(key, area);
    qo_strcpy_u(key + 80, folder);
    EXPECT_EQ(qo_database_search(id, nullptr, kGeogcs, QO_DB_REC_AREAINFO, key, QO_DB_KEY_AREAINFO, &rec_), 0);
  }
  // Rows are ordered by folder first and area second. "Zone" in folder A therefore comes before
  // "Alpha" in folder B, which an order by area would turn round.
  ASSERT_EQ(qo_database_index(id, kGeogcs, QO_DB_REC_AREAINFO, 0, &rec_), 0);
  EXPECT_EQ(rec_.areainfo.folder[0], u'A');
}

TEST_F(FlatFileEngine, DeletedKindLosesItsFile) {
  int id = open(dir_.path(), QO_DB_MODE_WRITE);
  qo_database_rec r = geogcs_rec(204001, "Mine");
  ASSERT_EQ(qo_database_addrec(id, kGeogcs, QO_DB_REC_DATA, &r, &err_), 0);
  ASSERT_EQ(qo_database_flush(id, 0, 0, &err_), 0);
  ASSERT_TRUE(dir_.has("geogcs_dat.txt"));
  // Deleting a kind empties it in memory at once, but the file goes when the kind is flushed. The
  // row added afterwards must undo the deletion, or the close would leave no file.
  EXPECT_EQ(qo_database_delete(id, kGeogcs, QO_DB_REC_DATA, &err_), 0);
  EXPECT_EQ(qo_database_count(id, nullptr, kGeogcs, QO_DB_REC_DATA), 0);
  ASSERT_EQ(qo_database_flush(id, kGeogcs, QO_DB_REC_DATA, &err_), 0);
  EXPECT_FALSE(dir_.has("geogcs_dat.txt"));
  r = geogcs_rec(204002, "Again");
  ASSERT_EQ(qo_database_addrec(id, kGeogcs, QO_DB_REC_DATA, &r, &err_), 0);
  // Closing writes pending changes; there is no flush before it.
  qo_database_close(id);
  EXPECT_NE(dir_.read("geogcs_dat.txt").find("\"Again\""), std::string::npos);
}

// A database opened for reading answers 502 to adding and to flushing, and the error names the
// directory. The final checks show that closing does not write either: the one file keeps its text
// and no second file appears.
TEST_F(FlatFileEngine, ReadOnlyDatabaseWritesNothing) {
  dir_.write("gcs.txt", "204001, \"Mine\", 6326, 8901, 9102\n");
  const int id = open(dir_.path());
  ASSERT_GT(id, 0);
  qo_database_rec r = geogcs_rec(204002, "Other");
  EXPECT_EQ(qo_database_flush(id, 0, 0, &err_), -1);
  EXPECT_EQ(err_.code, 502);
  EXPECT_EQ(std::string(err_.name), dir_.path());
  EXPECT_EQ(qo_database_addrec(id, kGeogcs, QO_DB_REC_DATA, &r, &err_), -1);
  EXPECT_EQ(err_.code, 502);
  qo_database_close(id);
  EXPECT_EQ(dir_.read("gcs.txt"), "204001, \"Mine\", 6326, 8901, 9102\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_.path()), fs::directory_iterator()), 1);
}

// ---- Backend ------------------------------------------------------------------------------------

TEST(TextDatabaseOptions, WordsGiveBits) {
  // "sf" sets two bits, 0xc, because a file shared by several types needs the type word on each
  // line, and that is the 0x4 of "objname". With 0x2 for "ml" the sum is 0xe. Words are split at
  // "+" or "|" and matched without regard to case; unknown words, including "single-file" with a
  // hyphen, add nothing.
  const std::pair<const char*, int> cases[] = {
      {"ml+sf", 0xe},       {"objname|macro", 0x5}, {"single_file", 0xc}, {"single-file", 0},
      {"multiline", 0x2},   {"NoSynAuths", 0x100},  {"MACRO + other", 0x1}, {"", 0},
  };
  for (const auto& [text, bits] : cases) EXPECT_EQ(qo_db_objedit_opts(text), bits) << text;
}

class TextDatabase : public WithBuiltin {
 protected:
  // Opens the directory and answers the name of the data row of a code, or "-" when missing.
  std::string name_of(int id, int type, int code) {
    // Overwrites rec_. It answers the plain name, so it suits ASCII names; a name with other
    // letters would come back as "".
    return search_code(id, type, QO_DB_REC_DATA, code) == 0 ? std::string(rec_.obj.name) : "-";
  }
  TempDir dir_;
};

// "gcs.txt" wins over "geogcs.txt" when both exist, and a file without an ending is accepted too,
// as "gcs_de" shows. A language selects its own files with no way back to the general ones: with
// "fr" nothing is found although "gcs.txt" is there.
TEST_F(TextDatabase, FileNamesFollowTheirOrder) {
  dir_.write("gcs.txt", "204001, \"From_gcs\", 6326, 8901, 9102\n");
  dir_.write("geogcs.txt", "204001, \"From_geogcs\", 6326, 8901, 9102\n");
  dir_.write("gcs_de", "204001, \"From_gcs_de\", 6326, 8901, 9102\n");
  int id = open(dir_.path());
  EXPECT_EQ(name_of(id, kGeogcs, 204001), "From_gcs");
  qo_database_close(id);
  id = open(dir_.path(), 0, "", "de");
  EXPECT_EQ(name_of(id, kGeogcs, 204001), "From_gcs_de");
  qo_database_close(id);
  id = open(dir_.path(), 0, "", "fr");
  EXPECT_EQ(name_of(id, kGeogcs, 204001), "-");
  qo_database_close(id);
  fs::remove(dir_.file("gcs.txt"));
  fs::remove(dir_.file("geogcs.txt"));
  dir_.write("geogcs_dat.txt", "204001, \"From_dat\", 6326, 8901, 9102\n");
  id = open(dir_.path());
  EXPECT_EQ(name_of(id, kGeogcs, 204001), "From_dat");

  // Of the several names that are read, one is used for writing: the long type name, then "_dat"
  // or "_syn" for the kind, then the language if there is one.
  char name[QO_DB_FF_PATH_SIZE];
  EXPECT_EQ(qo_db_objedit_pathname(name, "/d", "de", kProjcs, QO_DB_REC_SYNONYM), 0);
  EXPECT_STREQ(name, "/d/projcs_syn_de.txt");
  EXPECT_EQ(qo_db_objedit_pathname(name, "/d", "", kProjcs, QO_DB_REC_DATA), 0);
  EXPECT_STREQ(name, "/d/projcs_dat.txt");
}

TEST_F(TextDatabase, LaterRowsOfARepeatedNameOrCodeAreDropped) {
  // The second entry spans three lines, so the rows after it are reported at the sixth to ninth
  // lines of the file. The position of an entry is the line on which it starts.
  dir_.write("gcs.txt",
             "# mine\n"
             "204001, \"First\", 6326, 8901, 9102\n"
             "204002, \"Second\", \\\n   6326, \\\n   8901, 9102\n"
             "204003, \"first\", 6326, 8901, 9102\n"
             "204001, \"FIRST\", 6326, 8901, 9102\n"
             "204002, \"Third\", 6326, 8901, 9102\n"
             "204004, \"Bad\", 6326, 8901\n");
  Reports reports;
  const int id = open(dir_.path());
  ASSERT_GT(id, 0);
  std::vector<std::string> seen;
  for (const Report& r : reports.all()) seen.push_back(std::to_string(r.code) + " " + r.name + " " + r.message);
  // The reader's own refusal (103) comes first although it is on the last line, because repeats
  // are looked for after the whole file is read. Repeated names go before repeated codes. The row
  // "FIRST" repeats both, but is already gone when codes are compared, so it is reported once.
  const std::vector<std::string> want = {
      "103 gcs.txt: 9 3",
      "129 gcs.txt: 6 first",
      "129 gcs.txt: 7 FIRST",
      "102 gcs.txt: 8 204002",
  };
  EXPECT_EQ(seen, want);
  EXPECT_EQ(qo_database_count(id, nullptr, kGeogcs, QO_DB_REC_DATA), 2);
  EXPECT_EQ(name_of(id, kGeogcs, 204002), "Second");
}

// A registry keeps the name of a deprecated or replaced definition for its successor: such rows
// stay whatever their names; names repeat only among the current rows.
TEST_F(TextDatabase, RetiredRowsMayRepeatANameOfACurrentOne) {
  dir_.write("gcs.txt",
             "204001, \"Garoua\", 6326, 8901, 9102\n"   // deprecated
             "204002, \"Garoua\", 6326, 8901, 9102\n"
             "204003, \"Old_and_new\", 6326, 8901, 9102\n"  // changed to 204004
             "204004, \"Old-and-new\", 6326, 8901, 9102\n"
             "204005, \"GAROUA\", 6326, 8901, 9102\n"
             "204006, \"Retired_twice\", 6326, 8901, 9102\n"  // deprecated
             "204007, \"Retired_twice\", 6326, 8901, 9102\n"  // changed to 204004
             "204008, \"Only_retired\", 6326, 8901, 9102\n");  // deprecated, no successor
  // These two tables decide which names count. Without them 204002, 204004 and 204007 would be
  // dropped as well, since each repeats a name held by a lower code.
  dir_.write("gcs_dep.txt", "204001, discontinued\n204006, discontinued\n204008, discontinued\n");
  dir_.write("gcs_chg.txt", "204003, 204004\n204007, 204004\n");
  Reports reports;
  const int id = open(dir_.path());
  ASSERT_GT(id, 0);
  EXPECT_EQ(reports.codes(), "129");
  ASSERT_EQ(reports.all().size(), 1u);
  EXPECT_EQ(reports.all()[0].name, "gcs.txt: 5");
  // Eight rows less one. 204005 goes because "GAROUA" equals the name of 204002, which is current;
  // 204001 has that name too but is deprecated and does not count. "Old_and_new" and "Old-and-new"
  // are the same name to the comparison and both stay, since 204003 has been changed to 204004.
  EXPECT_EQ(qo_database_count(id, nullptr, kGeogcs, QO_DB_REC_DATA), 7);
  EXPECT_EQ(name_of(id, kGeogcs, 204001), "Garoua");
  EXPECT_EQ(name_of(id, kGeogcs, 204002), "Garoua");
  EXPECT_EQ(name_of(id, kGeogcs, 204003), "Old_and_new");
  EXPECT_EQ(name_of(id, kGeogcs, 204005), "-");
  EXPECT_EQ(name_of(id, kGeogcs, 204007), "Retired_twice");
}

TEST_F(TextDatabase, NamesMadeOfOtherScriptsAreNotRepeats) {
  dir_.write("gcs.txt",
             "204001, \"Réseau A\", 6326, 8901, 9102\n"
             "204002, \"Réseau B\", 6326, 8901, 9102\n");
  const int id = open(dir_.path());
  // Both rows have an empty plain name, their text being in the Unicode field. Two empty names
  // must not be taken for a repeat.
  EXPECT_EQ(qo_database_count(id, nullptr, kGeogcs, QO_DB_REC_DATA), 2);
}

TEST_F(TextDatabase, SynonymAuthoritiesCanBeLeftOut) {
  dir_.write("gcs_syn.txt", "\"A\", \"B\", FALSE, \"EPSG\"\n\"C\", \"D\"\n");
  const int id = open(dir_.path(), QO_DB_MODE_WRITE, "nosynauths");
  ASSERT_GT(id, 0);
  // The added row marks the synonyms as changed. Without a change the flush would have nothing to
  // write, and the effect on the file could not be seen.
  qo_database_rec s = synonym_rec("E", "F", "");
  ASSERT_EQ(qo_database_addrec(id, kGeogcs, QO_DB_REC_SYNONYM, &s, &err_), 0);
  ASSERT_EQ(qo_database_flush(id, 0, 0, &err_), 0);
  const std::string text = dir_.read("gcs_syn.txt");
  // The option works while loading, so rows with an authority never reach memory, and a later save
  // removes them from the file for good.
  EXPECT_EQ(text.find("\"A\""), std::string::npos) << text;
  EXPECT_NE(text.find("\"C\", \"D\", FALSE, \"\""), std::string::npos) << text;
  EXPECT_NE(text.find("\"E\", \"F\", FALSE, \"\""), std::string::npos) << text;
  const std::string head = "#" + std::string(102, '-') + "\n# GEOGCS synonym table\n#\n# syntax: [GEOGCS,] \"synonym-name\"";
  EXPECT_EQ(text.substr(0, head.size()), head);
}

TEST_F(TextDatabase, OlderFilesAreReadWhenNoCurrentOneExists) {
  // In the older form one file serves every type, so each row names its own. The leading word
  // "areainfo" is optional.
  dir_.write("areainfo", "areainfo, 4326, geogcs, \"World\", \"Earth\"\n32631, projcs, \"Europe\", \"Zone 31\"\n"
                         "32632, projcs, \"Europe\", \"Zone 32\"\n32630, projcs, \"Africa\", \"Zone 30\"\n");
  // Each row joins an object to a named box. A last column of 0 means that the extent has no code
  // yet, and the loader gives it one.
  dir_.write("metadata",
             "4326, geogcs, \"World\", -180, -90, 180, 90, 0, 0.0174532925199433, 1, 0\n"
             "4267, geogcs, \"world\", -180, -90, 180, 90, 0, 0.0174532925199433, 2, 0\n"
             "32631, projcs, \"Zone\", 0, 0, 6, 84, 0, 0.0174532925199433, 3, 0\n"
             "1241, geogtran, \"Given\", -130, 20, -60, 50, 0, 0.0174532925199433, 4, 1234\n");
  int id = open(dir_.path());
  ASSERT_GT(id, 0);
  ASSERT_EQ(qo_database_index(id, kProjcs, QO_DB_REC_AREAINFO, 0, &rec_), 0);
  EXPECT_EQ(rec_.areainfo.code, 32630);  // sorted by category, then area name
  EXPECT_EQ(qo_database_count(id, nullptr, kGeogcs, QO_DB_REC_AREAINFO), 1);
  ASSERT_EQ(search_code(id, kGeogcs, QO_DB_REC_AREACODE, 4326), 0);
  // Extents without a code are numbered from 280000. "World" and "world" have the same name apart
  // from case, so 4326 and 4267 share one extent, and "Zone" gets the next number. "Given" brings
  // its own code, 1234. That makes three extents from four rows.
  EXPECT_EQ(rec_.areacode.areacode, 280000);
  ASSERT_EQ(search_code(id, kGeogcs, QO_DB_REC_AREACODE, 4267), 0);
  EXPECT_EQ(rec_.areacode.areacode, 280000);
  EXPECT_EQ(rec_.areacode.accuracy, 2.0);
  ASSERT_EQ(search_code(id, kProjcs, QO_DB_REC_AREACODE, 32631), 0);
  EXPECT_EQ(rec_.areacode.areacode, 280001);
  ASSERT_EQ(search_code(id, kExtent, QO_DB_REC_DATA, 1234), 0);
  EXPECT_STREQ(rec_.extent.name, "Given");
  EXPECT_EQ(qo_database_count(id, nullptr, kExtent, QO_DB_REC_DATA), 3);
  qo_database_close(id);
  // A current area-information file of any type hides the older one.
  dir_.write("vertcs_inf.txt", "5703, \"America\", \"NAVD88\"\n");
  id = open(dir_.path());
  EXPECT_EQ(qo_database_count(id, nullptr, kProjcs, QO_DB_REC_AREAINFO), 0);
  EXPECT_EQ(qo_database_count(id, nullptr, kVertcs, QO_DB_REC_AREAINFO), 1);
}

TEST_F(TextDatabase, TextsALineCannotCarryAreRefused) {
  const int id = open(dir_.path(), QO_DB_MODE_WRITE);
  // Three texts that would not come back from a line: a comma next to quotes, a single unpaired
  // quote and a line break. They are refused on adding and on updating, when the caller can still
  // act, and not at the next flush.
  for (const char* name : {"Comma, \"quoted\"", "Odd \" quote", "Two\nlines"}) {
    qo_database_rec r = geogcs_rec(204001, name);
    EXPECT_EQ(qo_database_addrec(id, kGeogcs, QO_DB_REC_DATA, &r, &err_), -1) << name;
    EXPECT_EQ(err_.code, 501);
    EXPECT_EQ(qo_database_updrec(id, kGeogcs, QO_DB_REC_DATA, &r, &err_), -1) << name;
  }
  qo_database_rec m{};
  m.defstring.code = 204001;
  qo_strncpy(m.defstring.macro, "QO_A,B", 80);
  // A macro may not even hold a plain comma, whereas the names below may.
  EXPECT_EQ(qo_database_addrec(id, kGeogcs, QO_DB_REC_DEFSTRING, &m, &err_), -1);
  // Quotes in pairs and commas without quotes read back as written.
  const char* const kept[] = {"Say \"hi\" there", "North, south", "Réseau \"été\""};
  int code = 204001;
  for (const char* name : kept) {
    qo_database_rec r = geogcs_rec(code++, name);
    ASSERT_EQ(qo_database_addrec(id, kGeogcs, QO_DB_REC_DATA, &r, &err_), 0) << name;
  }
  qo_database_rec s = synonym_rec("x, y", "Say \"hi\" there", "");
  ASSERT_EQ(qo_database_addrec(id, kGeogcs, QO_DB_REC_SYNONYM, &s, &err_), 0);
  qo_database_close(id);
  const int again = open(dir_.path());
  code = 204001;
  for (const char* name : kept) {
    ASSERT_EQ(search_code(again, kGeogcs, QO_DB_REC_DATA, code++), 0);
    char text[240];
    // Names with letters beyond ASCII come back in dispname and others in name, so the test has to
    // look in the right one. "Réseau "été"" is the case that takes the first way.
    if (rec_.obj.dispname[0] != 0) {
      qo_str_uni_to_utf8(text, rec_.obj.dispname, sizeof text);
    } else {
      qo_strncpy(text, rec_.obj.name, sizeof text);
    }
    EXPECT_STREQ(text, name);
  }
  ASSERT_EQ(qo_database_index(again, kGeogcs, QO_DB_REC_SYNONYM, 0, &rec_), 0);
  EXPECT_STREQ(rec_.synonym.synonym, "x, y");
}

TEST_F(TextDatabase, AFileThatCannotBeWrittenKeepsItsChanges) {
  // A directory stands where the data file would go: the new file cannot replace it.
  fs::create_directory(dir_.file("geogcs_dat.txt"));
  // The file inside keeps the directory from being empty, so it can be neither replaced by a new
  // file nor removed as a side effect.
  dir_.write("geogcs_dat.txt/keep", "x");
  const int id = open(dir_.path(), QO_DB_MODE_WRITE);
  qo_database_rec r = geogcs_rec(204001, "Mine");
  ASSERT_EQ(qo_database_addrec(id, kGeogcs, QO_DB_REC_DATA, &r, &err_), 0);
  EXPECT_EQ(qo_database_flush(id, 0, 0, &err_), -1);
  EXPECT_EQ(err_.code, 501);
  EXPECT_EQ(std::string(err_.name), dir_.file("geogcs_dat.txt"));
  EXPECT_EQ(dir_.read("geogcs_dat.txt/keep"), "x");
  // The one entry is the directory made above. A temporary file left behind by the failed write
  // would make it two.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_.path()), fs::directory_iterator()), 1);  // no leftovers
  // Once the obstacle is gone the same flush writes the kind that stayed marked.
  fs::remove_all(dir_.file("geogcs_dat.txt"));
  EXPECT_EQ(qo_database_flush(id, 0, 0, &err_), 0);
  EXPECT_NE(dir_.read("geogcs_dat.txt").find("\"Mine\""), std::string::npos);
}

// ---- Single file ------------------------------------------------------------------------------

TEST_F(TextDatabase, SingleFilesHoldEveryType) {
  // The type word, in any case, sends each row to its table. The row without one is skipped
  // without a report. The datum spans two lines, so the broken row after it starts on the sixth.
  // The projected system refers to 204001, which is defined in the same file.
  dir_.write("qo_all_dat.txt",
             "GEOGCS, 204001, \"Mine\", 6326, 8901, 9102\n"
             "projcs, 202001, \"Mine_PCS\", 204001, 43006, 9001, 100001, 500000\n"
             "204002, \"No_type_word\", 6326, 8901, 9102\n"
             "Datum, 206001, \"My_Datum\", \\\n 7030\n"
             "GEOGCS, 204003, \"Broken\", 6326, 8901\n");
  // The same alias appears under two types. Synonyms are kept for each type apart, so neither row
  // displaces the other.
  dir_.write("qo_all_syn.txt", "geogcs, \"Alias\", \"Mine\"\nPROJCS, \"Alias\", \"Mine_PCS\"\n");
  dir_.write("qo_all_rng.txt", "GEOGCS, 300000, 300999, \"MINE\"\nGEOGCS, 4000, 4100, \"OVER\"\n");
  dir_.write("qo_all_inf.txt", "DATUM, 6326, \"World\", \"Earth\"\n");
  Reports reports;
  const int id = open(dir_.path(), 0, "sf", "", kGeogcs | kProjcs | kDatum);
  ASSERT_GT(id, 0);
  // 135 comes before 103 because the code ranges are read ahead of the data, whose codes are
  // checked against them. The message of 135 is the known range that 4000-4100 runs into, 1024 to
  // 8999, and the offending range is not kept.
  EXPECT_EQ(reports.codes(), "135 103");
  ASSERT_EQ(reports.all().size(), 2u);
  EXPECT_EQ(reports.all()[0].name, "qo_all_rng.txt: 2");
  EXPECT_EQ(reports.all()[0].message, "1024, 8999, EPSG, ");
  EXPECT_EQ(reports.all()[1].name, "qo_all_dat.txt: 6");
  EXPECT_EQ(name_of(id, kGeogcs, 204001), "Mine");
  EXPECT_EQ(name_of(id, kProjcs, 202001), "Mine_PCS");
  EXPECT_EQ(name_of(id, kDatum, 206001), "My_Datum");
  EXPECT_EQ(name_of(id, kGeogcs, 204002), "-");
  EXPECT_EQ(qo_database_count(id, nullptr, kProjcs, QO_DB_REC_SYNONYM), 1);
  EXPECT_EQ(qo_database_count(id, nullptr, kGeogcs, QO_DB_REC_CODERANGE), 1);
  // Area information is missing here although its file exists: the one row in it is for a datum, a
  // type that cannot hold that kind.
  EXPECT_EQ(qo_database_rectypes(id), QO_DB_REC_DATA | QO_DB_REC_SYNONYM | QO_DB_REC_CODERANGE);
}

// A data file that is a FIFO, a device or a link to one would block the loader or never end:
// it is passed over with a warning that names it (501), and the regular files still load. The
// checks run in a child under an alarm, so a loader that blocked fails the test instead of
// hanging it.
class TextDatabaseSpecialFiles : public TextDatabase {
 protected:
  // The refusals reported when the directory opens, and whether it opened.
  std::vector<std::string> refusals(const TempDir& dir, const char* useropts) {
    // Lives until after the close, so refusals filed while the database opens are caught in the
    // order in which the files are visited.
    Reports reports;
    const int id = open(dir.path(), 0, useropts);
    std::vector<std::string> said;
    for (const Report& r : reports.all())
      if (r.code == 501) said.push_back(r.message);
    if (id <= 0) said.push_back("not opened");
    qo_database_close(id);
    return said;
  }
  // Runs in the child process, where the results of EXPECT would be lost to the parent. Each
  // failed check is printed to stderr and counted instead, and the count becomes the exit status.
  int failures() {
    int n = 0;
    auto expect = [&](bool ok, const char* what) {
      if (!ok) std::fprintf(stderr, "%s\n", what), ++n;
    };
    // The expected list is ordered: ranges before data in the single-file form, area information
    // before metadata in the older form. The comparison therefore also fixes the order in which
    // files are visited.
    auto refused = [](const TempDir& dir, const char* a, const char* b) {
      return std::vector<std::string>{"Database error: " + dir.file(a) + " is not a regular file",
                                      "Database error: " + dir.file(b) + " is not a regular file"};
    };
    expect(refusals(single_, "sf") == refused(single_, "qo_all_rng.txt", "qo_all_dat.txt"), "single file");
    expect(refusals(older_, "") == refused(older_, "areainfo", "metadata"), "older files");
    const int id = open(older_.path());
    expect(name_of(id, kGeogcs, 204001) == "Mine", "the regular file of the older form still loads");
    const int sf = open(single_.path(), 0, "sf");
    expect(qo_database_count(sf, nullptr, kGeogcs, QO_DB_REC_SYNONYM) == 1, "the single synonym file loads");
    return n;
  }
  TempDir single_, older_;
};

TEST_F(TextDatabaseSpecialFiles, ArePassedOverWithoutWaiting) {
  // In this style the child starts the test program anew and runs this test from the top, so
  // everything before EXPECT_EXIT happens there too, with fresh directories. Anything the child
  // needs must be set up above that statement.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  single_.write("qo_all_syn.txt", "geogcs, \"Alias\", \"GCS_WGS_1984\"\n");
  ASSERT_EQ(mkfifo(single_.file("qo_all_dat.txt").c_str(), 0600), 0);
  // Two ways to hang a reader: opening a FIFO waits for a writer that never comes, and /dev/zero
  // never reaches an end. The link also shows that the file behind a name is judged, not the link
  // itself.
  fs::create_symlink("/dev/zero", single_.file("qo_all_rng.txt"));
  older_.write("gcs.txt", "204001, \"Mine\", 6326, 8901, 9102\n");
  ASSERT_EQ(mkfifo(older_.file("areainfo").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", older_.file("metadata"));
  // If the loader blocks, SIGALRM ends the child after 20 seconds. A death by signal is not an
  // exit with code 0, so the test fails in bounded time. Leaving through std::_Exit skips exit
  // handlers and static destructors.
  EXPECT_EXIT(
      {
        alarm(20);
        std::_Exit(failures());
      },
      ::testing::ExitedWithCode(0), "");
}

// A code is accepted if it lies in a known range. 300001 lies in none, so the first opening
// reports 101 and drops the row. With a range file beside it the same line loads, which requires
// the ranges to be read before the data.
TEST_F(TextDatabase, CodeRangesOfTheDatabaseAdmitItsCodes) {
  dir_.write("gcs.txt", "300001, \"My_GCS\", 6326, 8901, 9102\n");
  Reports reports;
  int id = open(dir_.path());
  EXPECT_EQ(reports.codes(), "101");
  EXPECT_EQ(name_of(id, kGeogcs, 300001), "-");
  qo_database_close(id);
  dir_.write("gcs_rng.txt", "300000, 300999, \"MINE\"\n");
  // The collector spans both openings; without this call the 101 of the first would still be in
  // the list.
  reports.clear();
  id = open(dir_.path());
  EXPECT_EQ(reports.codes(), "");
  EXPECT_EQ(name_of(id, kGeogcs, 300001), "My_GCS");
}

// A projected system whose parameters define no projection (a scale factor not above 0, a
// latitude beyond a pole, in the unit of its geographic system) loads, but the factory refuses it
// with the parameter named; a pole itself, and 95 grads (85.5 degrees), stay valid.
TEST_F(TextDatabase, ProjectedParametersOutOfTheirRangesAreRefused) {
  // Each definition is the middle of a line. The loop below puts the code and name before it and
  // the same false easting, northing and meridian after it, so the cases differ in the tested
  // parameters alone.
  const struct {
    const char* what;
    const char* definition;  // geographic system, projection, unit and parameters
    const char* refusal;     // "" when the system is made
  } cases[] = {
      {"transverse Mercator", "4167, 43006, 9001, 100003, 0.9996, 100021, 0", ""},
      {"scale factor 0", "4167, 43006, 9001, 100003, 0, 100021, 0", "Scale_Factor = 0 is not above 0"},
      {"negative scale factor", "4167, 43006, 9001, 100003, -0.9996", "Scale_Factor = -0.9996 is not above 0"},
      {"latitude of origin past a pole", "4167, 43006, 9001, 100003, 0.9996, 100021, 95.0",
       "Latitude_Of_Origin = 95 lies beyond a pole"},
      {"latitude of origin at a pole", "4167, 43006, 9001, 100003, 0.9996, 100021, -90", ""},
      {"standard parallel past a pole", "4167, 43020, 9001, 100025, -90.5, 100026, -30, 100021, -60",
       "Standard_Parallel_1 = -90.5 lies beyond a pole"},
      {"second standard parallel", "4167, 43020, 9001, 100025, 30, 100026, 180, 100021, 40",
       "Standard_Parallel_2 = 180 lies beyond a pole"},
      {"latitude of centre", "4167, 43006, 9001, 100022, 91", "Latitude_Of_Center = 91 lies beyond a pole"},
      {"95 grads", "4807, 43020, 9001, 100021, 95, 100003, 0.99987742", ""},
      {"100.5 grads", "4807, 43020, 9001, 100021, 100.5, 100003, 0.99987742",
       "Latitude_Of_Origin = 100.5 lies beyond a pole"},
  };
  std::string lines;
  int code = 202001;
  // The first case becomes 202001 with the name P202001, the next 202002, and so on. The later
  // loop counts in the same way from the same start to find each case again, so both must walk the
  // table in the same order.
  for (const auto& c : cases) {
    lines += std::to_string(code) + ", \"P" + std::to_string(code) + "\", " + c.definition +
             ", 100001, 1600000, 100002, 10000000, 100010, 173\n";
    ++code;
  }
  dir_.write("projcs_dat.txt", lines);
  Reports reports;
  ASSERT_GT(open(dir_.path()), 0);
  // Loading does not judge the parameter values: every line is accepted, and the refusal comes
  // when the object is made.
  EXPECT_EQ(reports.codes(), "");
  code = 202001;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    qo_errext err;
    void* pcs = qo_factory_projcs_errext(code, &err);
    // The latitude limit depends on the angular unit of the geographic system. Under 4807, in
    // grads, 95 is 85.5 degrees and passes, while 100.5 is 90.45 degrees and does not. Under 4167
    // the same 95 is taken as degrees and is refused.
    if (c.refusal[0] == 0) {
      EXPECT_NE(pcs, nullptr) << err.message;
    } else {
      EXPECT_EQ(pcs, nullptr);
      EXPECT_EQ(std::string(err.message), "projcs " + std::to_string(code) + " (P" + std::to_string(code) +
                                              ") refused: Invalid parameter: " + c.refusal);
    }
    qo_object_del(pcs);
    ++code;
  }
}

TEST_F(TextDatabase, SingleFileSavesRewriteEachKind) {
  const int id = open(dir_.path(), QO_DB_MODE_WRITE, "sf+ml");
  ASSERT_GT(id, 0);
  qo_database_rec g = geogcs_rec(204001, "Mine");
  ASSERT_EQ(qo_database_addrec(id, kGeogcs, QO_DB_REC_DATA, &g, &err_), 0);
  qo_database_rec d{};
  qo_strncpy(d.obj.name, "My_Datum", 80);
  d.obj.data.datum = {206001, 7030};
  ASSERT_EQ(qo_database_addrec(id, kDatum, QO_DB_REC_DATA, &d, &err_), 0);
  // Just the datum rows are asked for, but the file is shared, so writing one type means writing
  // the whole kind. The GEOGCS row added earlier must be in the file as well.
  ASSERT_EQ(qo_database_flush(id, kDatum, QO_DB_REC_DATA, &err_), 0);
  std::string text = dir_.read("qo_all_dat.txt");
  EXPECT_NE(text.find("GEOGCS, 204001, \\\n   \"Mine\""), std::string::npos) << text;
  EXPECT_NE(text.find("# syntax: DATUM, datum-code"), std::string::npos) << text;
  // A file appears for a kind that has rows to write; no synonyms were added.
  EXPECT_FALSE(dir_.has("qo_all_syn.txt"));
  ASSERT_EQ(qo_database_delete(id, kGeogcs, QO_DB_REC_DATA, &err_), 0);
  // The flush after the deletion rewrites the shared file without the GEOGCS section and must
  // leave the datum in place. Removing the file, as with one file for each type, would lose it.
  ASSERT_EQ(qo_database_flush(id, 0, 0, &err_), 0);
  text = dir_.read("qo_all_dat.txt");
  EXPECT_EQ(text.find("GEOGCS"), std::string::npos) << text;
  EXPECT_NE(text.find("My_Datum"), std::string::npos) << text;
}

// ---- Round trip of the built-in database --------------------------------------------------------
//
// Every row of the built-in database goes into a text database, is written, read back and
// compared, and every object made from the text database is compared with the built-in one. What
// the comparison allows for, and why:
// - the built-in tables hold newer EPSG codes than the built-in code ranges know; a line names a
//   code only within a known range, so the text database also gets code ranges for those gaps;
// - adding a row whose key exists replaces that row, so of rows that share a key (a code changed
//   twice, a geographic system paired with several vertical ones) the last one added stays;
// - a load keeps only the first of the data rows that share a name, reporting the others (129);
// - lines are read trimmed, so texts lose leading and trailing white space;
// - an extent name holding an unpaired double quote cannot be written before the later columns
//   of its line, so those extents are refused;
// - area information of the built-in tables names no type; the line gives its table's type;
// - a dataset held in a parameter slot is written by name only, and the factory makes the same
//   parameter from the name;
// - a vertical transformation whose method needs a coordinate system it lacks is refused by the
//   line reader (123).

// A row of a dump: the name fields and type data of a data row, or the row of any other kind (at
// the start of the body, as in a driver record). Kept small: dumps hold tens of thousands of rows.
struct Row {
  int type;
  int kind;
  char name[80];
  qo_uchar dispname[80];
  // Aligned to 8 because aux() and data() read these bytes as structures that hold doubles. Its
  // size is that of an area information row; the type data of a data row is copied in whole and
  // has to fit as well.
  alignas(8) unsigned char body[sizeof(qo_db_rec_areainfo)];

  Row(int t, int k, const qo_database_rec& rec) {
    // Clears the padding along with the fields, since rows are copied as raw bytes afterwards.
    std::memset(static_cast<void*>(this), 0, sizeof *this);
    type = t;
    kind = k;
    // Extents are data rows by kind, but their record is laid out like the auxiliary kinds, with
    // the extent at its start. Every function that reads a row has to make the same distinction.
    if (kind == QO_DB_REC_DATA && type != kExtent) {
      std::memcpy(name, rec.obj.name, sizeof name);
      std::memcpy(dispname, rec.obj.dispname, sizeof dispname);
      std::memcpy(body, &rec.obj.data, sizeof rec.obj.data);
    } else {
      std::memcpy(body, rec.bytes, sizeof body);
    }
  }
  // Copied as bytes: the test program is built without optimisation.
  Row(const Row& o) { std::memcpy(static_cast<void*>(this), &o, sizeof *this); }
  Row& operator=(const Row& o) {
    std::memcpy(static_cast<void*>(this), &o, sizeof *this);
    return *this;
  }
  // The reverse of the constructor. The record is larger than the row, so it is zeroed first and
  // nothing from the row handled before stays behind.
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
  // The row of a kind other than data (and the extent of an extent's data row); only the fields
  // within the body may be read.
  const qo_database_rec& aux() const { return *reinterpret_cast<const qo_database_rec*>(body); }
  qo_database_rec& aux() { return *reinterpret_cast<qo_database_rec*>(body); }
  // Meant for data rows other than extents. For any other row the bytes are something else, so
  // check kind and type before reading a field.
  const qo_db_type_data& data() const { return *reinterpret_cast<const qo_db_type_data*>(body); }
  qo_db_type_data& data() { return *reinterpret_cast<qo_db_type_data*>(body); }
};

// Gives the writer of an auxiliary kind; data rows are written through the registry entry of their
// type. QO_DB_REC_GCSVCS is covered by the default, so a new kind without a case here would be
// written as one of those pairs.
qo_db_csv_save_rtn kind_writer(int kind) {
  switch (kind) {
    case QO_DB_REC_CODECHANGE: return qo_db_csv_save_codechange;
    case QO_DB_REC_DEPRECATED: return qo_db_csv_save_deprecated;
    case QO_DB_REC_SYNONYM: return qo_db_csv_save_synonym;
    case QO_DB_REC_CODERANGE: return qo_db_csv_save_coderange;
    case QO_DB_REC_DISPNAME: return qo_db_csv_save_dispname;
    case QO_DB_REC_DESCRIPTION: return qo_db_csv_save_description;
    case QO_DB_REC_DEFSTRING: return qo_db_csv_save_defstring;
    case QO_DB_REC_AREAINFO: return qo_db_csv_save_areainfo;
    case QO_DB_REC_AREACODE: return qo_db_csv_save_areacode;
    case QO_DB_REC_VERSION: return qo_db_csv_save_version;
    case QO_DB_REC_EXCEPTION: return qo_db_csv_save_exception;
    default: return qo_db_csv_save_gcsvcs;
  }
}

// A row as its single line (numbers to 16 digits), with the fields the line leaves out.
std::string row_text(const Row& r) {
  qo_db_ff_rec f;
  std::memset(&f, 0, sizeof f);
  const qo_db_csv_entry* e = qo_db_csv_find_data(r.type);
  if (r.kind != QO_DB_REC_DATA) {
    std::memcpy(&f.body, r.body, sizeof f.body);
    // An area information line does not say its type, so two rows that differ just in objtype
    // would look equal. The type is appended to make the difference visible.
    const std::string extra = r.kind == QO_DB_REC_AREAINFO ? " type " + std::to_string(r.aux().areainfo.objtype) : "";
    return write_line(kind_writer(r.kind), r.type, f) + extra;
  }
  if (r.type == kExtent) {
    std::memcpy(&f.body, r.body, e->datalen);
  } else {
    // The line writers take a qo_db_ff_rec, whose names stand outside the body, so names and body
    // are put together here from the parts of the row.
    qo_strncpy(f.name, r.name, sizeof f.name);
    qo_strncpy_u(f.uname, r.dispname, 80);
    std::memcpy(&f.body, r.body, e->datalen);
  }
  return write_line(e->save, r.type, f);
}

// Every row of every kind of one database, in index order.
std::vector<Row> dump(int id) {
  std::vector<Row> rows;
  // Counting first allows one reservation, which spares copying the rows again each time the
  // vector grows. The count may include rows of types that are skipped below; that costs a little
  // room and nothing else.
  std::size_t total = 0;
  for (const qo_db_csv_entry* e = qo_db_csv_data; e->type != 0; ++e) {
    // Kinds are single bits, so shifting goes through them up to QO_DB_REC_GCSVCS, the last one.
    for (int kind = 1; kind <= QO_DB_REC_GCSVCS; kind <<= 1) total += qo_database_count(id, nullptr, e->type, kind);
  }
  rows.reserve(total + 100);
  auto rec = std::make_unique<qo_database_rec>();
  for (const qo_db_csv_entry* e = qo_db_csv_data; e->type != 0; ++e) {
    for (int kind = 1; kind <= QO_DB_REC_GCSVCS; kind <<= 1) {
      // A data length of 0 marks a type without a line format. Its rows cannot be written to a
      // text file, so they are no part of the comparison.
      if (kind == QO_DB_REC_DATA && e->datalen == 0) continue;
      const int n = qo_database_count(id, nullptr, e->type, kind);
      for (int i = 0; i < n; ++i) {
        if (qo_database_index(id, e->type, kind, i, rec.get()) == 0) rows.emplace_back(e->type, kind, *rec);
      }
    }
  }
  return rows;
}

// Names compare without case, white space and ( ) - / \ _.
std::string name_key(const char* text) {
  std::string k;
  for (const char* p = text; *p != 0; ++p) {
    // The cast to unsigned char is needed: std::tolower is not defined for the negative values
    // that bytes above 127 have where char is signed. "GCS_WGS 84" and "gcs-wgs/84" both become
    // "gcswgs84".
    if (std::strchr(" \t()-/\\_", *p) == nullptr) k += static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
  }
  return k;
}

template <std::size_t N>
void trim(char (&field)[N]) {
  qo_str_trim_buf(field);
}
template <std::size_t N>
void trim(qo_uchar (&field)[N]) {
  // The Unicode field is trimmed by way of UTF-8. Three bytes for each 16-bit unit are the most
  // that can be needed.
  char utf8[N * 3];
  qo_str_uni_to_utf8(utf8, field, sizeof utf8);
  qo_str_trim_buf(utf8);
  qo_str_utf8_to_uni(field, utf8, N);
}

// The row as a line gives it back: texts trimmed, area information typed by its table.
Row as_read(Row r) {
  // The row is a copy, so it can be changed in place. The reference is bound for every row, but
  // its fields are used just in the branches where they are valid.
  qo_database_rec& x = r.aux();
  switch (r.kind) {
    case QO_DB_REC_DATA:
      if (r.type == kExtent) {
        trim(x.extent.name);
        break;
      }
      trim(r.name);
      trim(r.dispname);
      if (r.type == kGeogtran || r.type == kVerttran) {
        qo_db_parm_slot* slots = r.type == kGeogtran ? r.data().geogtran.parms : r.data().verttran.parms;
        // Parameter 100047 is the dataset. The line carries it by name alone, so a slot holding it
        // comes back empty, and the expected row has to lose it too.
        for (int i = 0; i < 24; ++i) {
          if (slots[i].code == 100047) slots[i] = {0, 0.0};
        }
        trim(r.type == kGeogtran ? r.data().geogtran.dataset : r.data().verttran.dataset);
      }
      break;
    case QO_DB_REC_SYNONYM: trim(x.synonym.synonym); trim(x.synonym.actual); trim(x.synonym.authority); break;
    case QO_DB_REC_DESCRIPTION: trim(x.description.text); break;
    case QO_DB_REC_DISPNAME: trim(x.dispname.name); break;
    case QO_DB_REC_VERSION: trim(x.version.authname); trim(x.version.authver); break;
    case QO_DB_REC_AREAINFO:
      trim(x.areainfo.area);
      trim(x.areainfo.folder);
      // The line reader fills a missing type from the table the row stands in. The same is done
      // here before comparing.
      if (x.areainfo.objtype == 0) x.areainfo.objtype = r.type;
      break;
    default: break;
  }
  return r;
}

// The key under which adding a row replaces an earlier one; "" for rows that never replace.
std::string replace_key(const Row& r) {
  const qo_database_rec& x = r.aux();
  // The type and the kind come first, so equal codes in different tables never meet under one key.
  const std::string kind = std::to_string(r.type) + "/" + std::to_string(r.kind) + "/";
  switch (r.kind) {
    case QO_DB_REC_DATA: return kind + std::to_string(r.type == kExtent ? x.extent.code : r.data().code);
    case QO_DB_REC_SYNONYM: return kind + name_key(x.synonym.synonym) + "/" + name_key(x.synonym.authority);
    // Several area rows may share a code, so they are never matched with earlier ones.
    case QO_DB_REC_AREAINFO: return "";
    case QO_DB_REC_EXCEPTION:
      return kind + std::to_string(x.exception.crs_code1) + "/" + std::to_string(x.exception.crs_code2);
    case QO_DB_REC_CODECHANGE:  // rows relating one code to several replace only their own pair
    // Code changes are read through the gcsvcs fields as well: both kinds begin with their two
    // codes. The key uses both numbers, so 4326 with one vertical system does not replace 4326
    // with another.
    case QO_DB_REC_GCSVCS: return kind + std::to_string(x.gcsvcs.geogcs) + "/" + std::to_string(x.gcsvcs.vertcs);
    default: return kind + std::to_string(x.codechange.old_code);  // the code at the start of the row
  }
}

// The rows a text database holds after adding rows in order: later rows replace earlier ones of
// the same key, and a macro also replaces the macro of the same name.
std::vector<const Row*> after_adding(const std::vector<Row>& rows) {
  std::vector<const Row*> out;
  out.reserve(rows.size());
  // The place in out of the last row added under each key.
  std::map<std::string, std::size_t> at;
  for (const Row& r : rows) {
    std::vector<std::string> keys = {replace_key(r)};
    // A macro row answers to two keys, its code and its name, and a later row replaces any earlier
    // one that matches either. Adding (204009, B), (204003, A), (204009, C) leaves A and C.
    if (r.kind == QO_DB_REC_DEFSTRING) keys.push_back(std::to_string(r.type) + "/macro/" + name_key(r.aux().defstring.macro));
    for (const std::string& k : keys) {
      const auto it = at.find(k);
      // The place is emptied and not erased, because the numbers stored in the map would shift.
      // The empty places are removed together at the end. A key left over from a replaced macro
      // may point to a place that is already empty, and clearing it again changes nothing.
      if (it != at.end()) out[it->second] = nullptr;  // replaced
    }
    for (const std::string& k : keys) {
      if (!k.empty()) at[k] = out.size();
    }
    out.push_back(&r);
  }
  std::erase(out, nullptr);
  return out;
}

// The rows a load keeps: of the data rows of a name, in code order, only the first; rows whose
// code is deprecated or changed to another one keep their names.
std::vector<const Row*> without_repeated_names(const std::vector<const Row*>& rows, int* dropped) {
  // Both deprecation and a change to another code retire a row. They are collected in a first pass
  // because they may come after the data row they refer to.
  std::set<std::pair<int, int>> retired;  // (type, code)
  for (const Row* r : rows) {
    if (r->kind == QO_DB_REC_DEPRECATED) retired.insert({r->type, r->aux().deprecated.code});
    if (r->kind == QO_DB_REC_CODECHANGE) retired.insert({r->type, r->aux().codechange.old_code});
  }
  std::vector<const Row*> data;
  for (const Row* r : rows) {
    if (r->kind == QO_DB_REC_DATA && r->type != kExtent && retired.count({r->type, r->data().code}) == 0) {
      data.push_back(r);
    }
  }
  // The loader keeps the first row of a name in code order, not in the order of adding, so the
  // rows are sorted in the same way before the first is picked.
  std::stable_sort(data.begin(), data.end(), [](const Row* a, const Row* b) {
    return a->type != b->type ? a->type < b->type : a->data().code < b->data().code;
  });
  std::set<const Row*> drop;
  std::set<std::pair<int, std::string>> seen;
  for (const Row* r : data) {
    if (!seen.insert({r->type, name_key(r->name)}).second) drop.insert(r);
  }
  *dropped = static_cast<int>(drop.size());
  std::vector<const Row*> kept;
  kept.reserve(rows.size());
  // Walks the original list again, so the answer keeps the input order and not the sorted one.
  for (const Row* r : rows) {
    if (drop.count(r) == 0) kept.push_back(r);
  }
  return kept;
}

// Code ranges for the codes the rows name outside the known ranges of their types: for each such
// code, the gap between the known ranges that holds it.
std::vector<Row> gap_ranges(const std::vector<Row>& rows, int builtin) {
  // A set, since the same unit or datum is named by a great many rows and needs to be looked at
  // once.
  std::set<std::pair<int, int>> uses;  // (type, code)
  auto use = [&](int type, int code) {
    // 0 stands for a reference that is not there, such as a missing horizontal part, and needs no
    // range.
    if (code > 0) uses.insert({type, code});
  };
  // The rows that come here store a coordinate system code without saying whether it is geographic
  // or projected. The built-in database decides: a code it has as geographic is one, and any other
  // is counted as projected.
  auto coordsys = [&](int code) {
    qo_database_rec probe;
    use(qo_database_search(builtin, nullptr, kGeogcs, QO_DB_REC_DATA, &code, QO_DB_KEY_CODE, &probe) == 0 ? kGeogcs
                                                                                                         : kProjcs,
        code);
  };
  for (const Row& r : rows) {
    const qo_database_rec& x = r.aux();
    const qo_db_type_data& d = r.data();
    if (r.kind != QO_DB_REC_DATA) {
      if (r.kind == QO_DB_REC_EXCEPTION) {
        // Exceptions among geographic transformations relate geographic systems; those of the
        // other table relate vertical ones. The transformations they name have the type of the
        // table itself.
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
      } else if (r.kind != QO_DB_REC_SYNONYM) {
        use(r.type, x.codechange.old_code);  // the code at the start of the row
      }
      continue;
    }
    if (r.type == kExtent) continue;
    use(r.type, d.code);
    switch (r.type) {
      case kGeogcs: use(kDatum, d.geogcs.datum); use(kPrimem, d.geogcs.primem); use(kAngunit, d.geogcs.angunit); break;
      case kProjcs: use(kGeogcs, d.projcs.geogcs); use(kLinunit, d.projcs.linunit); break;
      case 0x4: use(kGeogcs, d.geoxyzcs.geogcs); use(kLinunit, d.geoxyzcs.linunit); break;
      case kHvcoordsys: coordsys(d.hvcoordsys.coordsys); use(kVertcs, d.hvcoordsys.vertcs); break;
      case kDatum: use(kSpheroid, d.datum.spheroid); break;
      case kVertcs:
        // A vertical system may rest on a vertical datum (0x40) or on an ordinary one, and the row
        // has one field for both. A code within the known ranges of kDatum is taken for the
        // ordinary kind.
        use(qo_factory_coderanges_check_type(kDatum, d.vertcs.datum) != 0 ? kDatum : 0x40, d.vertcs.datum);
        use(kLinunit, d.vertcs.linunit);
        break;
      case kGeogtran: use(kGeogcs, d.geogtran.geogcs1); use(kGeogcs, d.geogtran.geogcs2); break;
      case kVerttran:
        coordsys(d.verttran.coordsys);
        use(kVertcs, d.verttran.vertcs1);
        use(kVertcs, d.verttran.vertcs2);
        break;
      // A unit refers to one of the other sort: a linear unit to an area unit, and the area unit
      // below to a linear one.
      case kLinunit: use(kAreaunit, d.unit.refcode); break;
      case kAreaunit: use(kLinunit, d.unit.refcode); break;
      default: break;
    }
  }
  std::set<std::tuple<int, int, int>> gaps;
  for (const auto& [type, code] : uses) {
    if (qo_factory_coderanges_check_type(type, code) != 0) continue;
    // Starts with all positive codes and moves the limits up to the neighbouring ranges. If the
    // known ranges were 1024-8999 and 20000-20999, code 9500 would give 9000-19999. The gap must
    // not touch a known range, since overlapping ranges are refused on loading.
    int lo = 1, hi = 2147483647;
    const qo_coderanges_type_tbl* t = qo_factory_coderanges_tbl(type);
    for (int i = 0; t != nullptr && i < t->count; ++i) {
      if (t->entries[i].max_code < code) lo = std::max(lo, t->entries[i].max_code + 1);
      if (t->entries[i].min_code > code) hi = std::min(hi, t->entries[i].min_code - 1);
    }
    // Several codes can lie in the same gap. The set keeps it once; adding it again would make
    // ranges that overlap.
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

// Whether a vertical transformation lacks the coordinate system its method needs.
bool lacks_coordsys(const Row& r) {
  if (r.kind != QO_DB_REC_DATA || r.type != kVerttran || r.data().verttran.coordsys != 0) return false;
  // The lookup can answer null for a method code that is not in the list; such a row is not
  // counted as lacking anything.
  const qo_vtm_vector* m = qo_vtmethlist_from_code(r.data().verttran.vtmethod);
  return m != nullptr && m->needs_coords != 0;
}

// Whether an extent's name holds an unpaired double quote.
bool unpaired_quote(const Row& r) {
  return r.kind == QO_DB_REC_DATA && r.type == kExtent &&
         std::count(r.aux().extent.name, r.aux().extent.name + std::strlen(r.aux().extent.name), '"') % 2 != 0;
}

// Rows as sorted texts per type and kind, for comparing two dumps; expected rows first become
// what a line gives back.
std::map<std::pair<int, int>, std::vector<std::string>> texts(const std::vector<const Row*>& rows, bool as_lines) {
  // The sorting makes the comparison independent of row order, which may differ between two
  // databases where rows tie. It is also what the set_difference calls in expect_same_rows need.
  std::map<std::pair<int, int>, std::vector<std::string>> out;
  for (const Row* r : rows) out[{r->type, r->kind}].push_back(row_text(as_lines ? as_read(*r) : *r));
  for (auto& [key, list] : out) std::sort(list.begin(), list.end());
  return out;
}

std::vector<const Row*> pointers(const std::vector<Row>& rows) {
  std::vector<const Row*> out;
  out.reserve(rows.size());
  for (const Row& r : rows) out.push_back(&r);
  return out;
}

void expect_same_rows(const std::vector<const Row*>& want, const std::vector<Row>& got, const std::string& what) {
  // The expected rows go through as_read and the loaded ones do not. If the loader left a blank at
  // the end of a text, adjusting both sides would hide it.
  const auto a = texts(want, true), b = texts(pointers(got), false);
  for (const auto& [key, list] : a) {
    const auto it = b.find(key);
    const std::vector<std::string> none;
    const std::vector<std::string>& other = it != b.end() ? it->second : none;
    if (list == other) continue;
    std::vector<std::string> missing, extra;
    // The lists are sorted and may hold equal texts. set_difference counts repeats, so a row that
    // should appear twice and came back once is listed as missing.
    std::set_difference(list.begin(), list.end(), other.begin(), other.end(), std::back_inserter(missing));
    std::set_difference(other.begin(), other.end(), list.begin(), list.end(), std::back_inserter(extra));
    ADD_FAILURE() << what << ": " << qo_type_to_name(key.first) << " " << qo_database_rectype_to_recname(key.second)
                  << ": " << missing.size() << " missing, first " << (missing.empty() ? "" : missing[0]) << "; "
                  << extra.size() << " extra, first " << (extra.empty() ? "" : extra[0]);
  }
  // The loop starts from the expected tables and cannot see a table that exists just among the
  // loaded rows. Comparing the numbers of tables catches that.
  EXPECT_EQ(a.size(), b.size()) << what;
}

class BuiltinRoundTrip : public WithBuiltin, public ::testing::WithParamInterface<const char*> {
 protected:
  // Adds the rows to a new writable database in dir and closes it; answers the rows refused.
  std::vector<Row> save_all(const std::vector<Row>& rows, const TempDir& dir) {
    // The parameter of the test is the option string, so the same rows are saved in both file
    // forms.
    const int id = open(dir.path(), QO_DB_MODE_WRITE, GetParam());
    EXPECT_GT(id, 0);
    std::vector<Row> refused;
    auto rec = std::make_unique<qo_database_rec>();
    for (const Row& r : rows) {
      r.to(rec.get());
      // A refused row is collected and not counted as a failure here, because the caller knows
      // which refusals to expect.
      if (qo_database_addrec(id, r.type, r.kind, rec.get(), &err_) != 0) refused.push_back(r);
    }
    // An explicit flush, although closing writes too, because this call gives a result and an
    // error that can be checked.
    EXPECT_EQ(qo_database_flush(id, 0, 0, &err_), 0) << err_.name << ": " << err_.message;
    qo_database_close(id);
    return refused;
  }
};

TEST_P(BuiltinRoundTrip, EveryRowComesBack) {
  std::vector<Row> builtin = dump(builtin_);
  // A nearly empty dump would let every later comparison succeed without testing anything.
  ASSERT_GT(builtin.size(), 10000u);
  if (kRowSample > 1) {
    // The rows of one code stay together: a code's object and its code changes agree.
    std::vector<Row> sample;
    for (const Row& r : builtin) {
      // Picks rows by code and not by position, so a system, its deprecation and its code changes
      // are kept or left out together. With kRowSample = 10, code 4310 would stay with all its
      // rows and 4326 would go. Synonyms have no code, so the name they stand for is hashed; pairs
      // in the vertical table go by their vertical code.
      const std::size_t key = r.kind == QO_DB_REC_SYNONYM ? std::hash<std::string>()(name_key(r.aux().synonym.actual))
                              : r.kind == QO_DB_REC_DATA && r.type != kExtent ? static_cast<std::size_t>(r.data().code)
                              : r.kind == QO_DB_REC_GCSVCS && r.type == kVertcs ? static_cast<std::size_t>(r.aux().gcsvcs.vertcs)
                                                                                : static_cast<std::size_t>(r.aux().codechange.old_code);
      if (key % kRowSample == 0) sample.push_back(r);
    }
    builtin.swap(sample);
  }
  const std::vector<Row> ranges = gap_ranges(builtin, builtin_);
  // The ranges go in front, so they are known before the rows whose codes depend on them. From
  // here on builtin must not change, since expected holds pointers into it.
  builtin.insert(builtin.begin(), ranges.begin(), ranges.end());
  std::vector<const Row*> expected;
  for (const Row* r : after_adding(builtin)) {
    if (!unpaired_quote(*r) && !lacks_coordsys(*r)) expected.push_back(r);
  }
  int dropped = 0;
  expected = without_repeated_names(expected, &dropped);

  TempDir first, second, third;
  const std::vector<Row> refused = save_all(builtin, first);
  // Unpaired quotes are noticed when a row is added, but a missing coordinate system is not. Those
  // rows are written and then refused by the line reader, so they are counted after the load
  // instead.
  for (const Row& r : refused) EXPECT_TRUE(unpaired_quote(r)) << "refused: " << row_text(r);
  EXPECT_EQ(refused.size(), static_cast<size_t>(std::count_if(builtin.begin(), builtin.end(), unpaired_quote)));
  Reports reports;
  int id = open(first.path(), 0, GetParam());
  ASSERT_GT(id, 0);
  int repeats = 0, missing_coordsys = 0;
  for (const Report& r : reports.all()) {
    if (r.code == 129) {
      ++repeats;
    } else if (r.code == 123) {
      ++missing_coordsys;
    } else {
      // Besides the two expected codes no report is acceptable, and each one shows up with its
      // place in the file.
      ADD_FAILURE() << r.code << " " << r.name << " " << r.message;
    }
  }
  // The number of repeats comes from without_repeated_names, so the reports are checked against
  // the same model as the rows themselves.
  EXPECT_EQ(repeats, dropped);
  EXPECT_EQ(missing_coordsys, std::count_if(builtin.begin(), builtin.end(), lacks_coordsys));
  const std::vector<Row> loaded = dump(id);
  expect_same_rows(expected, loaded, "first load");

  // Every object made from the loaded database equals the one made from the built-in tables.
  int compared = 0;
  for (const Row& r : loaded) {
    if (r.kind != QO_DB_REC_DATA || r.type == kExtent) continue;
    const int code = r.data().code;
    qo_errext err;
    void* ours = qo_factory_by_type_errext(r.type, code, &err);
    // While the text database is open it supplies the definitions. Switching it off lets the
    // factory reach the built-in tables for the second object, and it must be switched on again
    // before the next turn.
    qo_database_enable(id, 0);
    void* theirs = qo_factory_by_type_errext(r.type, code, &err);
    qo_database_enable(id, 1);
    if (ours == nullptr || theirs == nullptr) {
      // A definition that neither database can turn into an object counts as agreement; one that
      // works on a single side is a failure.
      EXPECT_EQ(ours, theirs) << qo_type_to_name(r.type) << " " << code;
    } else {
      EXPECT_NE(qo_object_eq(ours, theirs), 0) << qo_type_to_name(r.type) << " " << code;
      ++compared;
    }
    qo_object_del(ours);
    qo_object_del(theirs);
  }
  // Makes sure that the loop compared a fair number of objects, and that the agreement is not two
  // failures in nearly every case.
  EXPECT_GT(compared, static_cast<int>(5000 / kRowSample));
  qo_database_close(id);

  // Saving what was loaded, and once more, gives the same files.
  EXPECT_TRUE(save_all(loaded, second).empty());
  reports.clear();
  id = open(second.path(), 0, GetParam());
  // The repeated names and incomplete transformations were dropped by the first load, so the
  // second has nothing to report.
  EXPECT_EQ(reports.codes(), "");
  EXPECT_TRUE(save_all(dump(id), third).empty());
  qo_database_close(id);
  // The second and third directories are compared because both were written from rows that had
  // been loaded from text. The first still has the rows that loading drops, so its files would
  // differ.
  const auto a = files_of(second), b = files_of(third);
  EXPECT_GE(a.size(), 10u);  // single-file: one per kind held (the built-in has no code ranges)
  EXPECT_TRUE(a == b);
}

INSTANTIATE_TEST_SUITE_P(Forms, BuiltinRoundTrip, ::testing::Values("", "sf+ml+macro"),
                         [](const ::testing::TestParamInfo<const char*>& p) {
                           // Test names may hold letters and digits but no "+", and may not be
                           // empty. The two option strings therefore cannot serve as names
                           // themselves.
                           return std::string(p.param[0] == 0 ? "PerType" : "SingleFileMultiLineMacro");
                         });

// ---- Through SQL ----------------------------------------------------------------------------------

// In a new process each (the definition databases open once per process), with QOOBJEDITHOME
// naming a text database or not set: the text database's system is a library system of SQL.
TEST(TextDatabaseSql, ObjectEditHomeServesTheSqlLayer) {
  TempDir home;
  home.write("gcs.txt", "204001, \"My_GCS\", 6326, 8901, 9102\n");
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Runs in the child. The variables have to be set before the connection is made, because the
  // definition databases are opened once and not looked up again.
  auto run = [&](const char* dir) {
    if (dir != nullptr) {
      setenv("QOOBJEDITHOME", dir, 1);
    } else {
      unsetenv("QOOBJEDITHOME");
    }
    // A value inherited from the environment of the test run could otherwise choose other
    // databases.
    unsetenv("QODATABASE");
    qtest::SqliteWithQuillet conn;
    if (!conn.loaded()) return "load: " + conn.load_error();
    std::string out = conn.query("SELECT CreateOGCTables()");
    // The three answers are joined with "|" so that one comparison covers them: "3" from creating
    // the tables, the SRID of a point made in system 204001, and the authority under which the
    // system is listed.
    out += "|" + conn.query("SELECT ST_SRID(ST_GeomFromText('POINT (1 2)', 204001))");
    out += "|" + conn.query("SELECT auth_name FROM st_spatial_reference_systems WHERE srid = 204001");
    return out;
  };
  const std::string path = home.path();
  EXPECT_EXIT(
      {
        const std::string got = run(path.c_str());
        std::fprintf(stderr, "%s", got.c_str());
        _exit(got == "3|204001|CUSTOM" ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  // The counterpart without the variable. The point is refused because 204001 does not exist, and
  // the last query finds no row, so the text has to end in "|".
  EXPECT_EXIT(
      {
        const std::string got = run(nullptr);
        std::fprintf(stderr, "%s", got.c_str());
        const bool refused = got.rfind("3|ERROR: ", 0) == 0 && got.back() == '|' &&
                             got.find("Spatial reference entry does not exist") != std::string::npos;
        _exit(refused ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// A definition database's projected system that defines no projection is an error naming the
// parameter where the SQL layer reads it, not a point at the false origin.
TEST(TextDatabaseSql, ProjectedSystemOutOfItsRangesIsAnError) {
  TempDir home;
  // The pair 100003, 0 is the scale factor that the expected message names. The rest of the line
  // is in order, so nothing else can cause the refusal.
  home.write("projcs_dat.txt",
             "2193, \"NZGD_2000_New_Zealand_Transverse_Mercator\", 4167, 43006, 9001, 100001, 1600000, "
             "100002, 10000000, 100010, 173, 100003, 0, 100021, 0\n");
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string path = home.path();
  // The text must begin with "3|", so a library that fails to load or tables that cannot be
  // created do not pass for the expected refusal. The message also has to name the system, its
  // projection definition and the parameter.
  EXPECT_EXIT(
      {
        setenv("QOOBJEDITHOME", path.c_str(), 1);
        unsetenv("QODATABASE");
        qtest::SqliteWithQuillet conn;
        std::string got = conn.loaded() ? conn.query("SELECT CreateOGCTables()") : conn.load_error();
        got += "|" + conn.query("SELECT ST_AsText(ST_Transform(ST_Point(174.8, -41.3, 4167), 2193))");
        std::fprintf(stderr, "%s", got.c_str());
        const bool refused = got.rfind("3|ERROR: ", 0) == 0 &&
                             got.find("Spatial reference 2193: projcs 2193 (NZGD_2000_New_Zealand_Transverse_"
                                      "Mercator) refused: Invalid parameter: Scale_Factor = 0 is not above 0") !=
                                 std::string::npos;
        _exit(refused ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// The first use of the definition databases (here CreateOGCTables) with data files that are a
// FIFO and a link to a device: they are passed over, and nothing waits on them.
TEST(TextDatabaseSql, FirstUseDoesNotWaitOnFilesThatAreNotRegular) {
  TempDir dir;
  ASSERT_EQ(mkfifo(dir.file("qo_all_dat.txt").c_str(), 0600), 0);
  ASSERT_EQ(mkfifo(dir.file("areainfo").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", dir.file("qo_all_rng.txt"));
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The option string decides which names the loader visits: with sf it meets the FIFO in place of
  // the data file and the link in place of the ranges, without it the FIFO named "areainfo". Each
  // turn needs its own child, since a process opens the databases once.
  for (const char* opts : {"(useropts=sf)", ""}) {
    SCOPED_TRACE(opts);
    // One entry is written as backend@directory, with options in brackets after it, and entries
    // are separated by semicolons. The built-in database follows, so the definitions are still
    // there when the text database has nothing to give.
    const std::string database_list = "objedit@" + dir.path() + opts + ";builtin";
    EXPECT_EXIT(
        {
          alarm(20);
          setenv("QODATABASE", database_list.c_str(), 1);
          unsetenv("QOOBJEDITHOME");
          qtest::SqliteWithQuillet conn;
          const std::string got = conn.loaded() ? conn.query("SELECT CreateOGCTables()") : conn.load_error();
          std::fprintf(stderr, "%s", got.c_str());
          _exit(got == "3" ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
  }
}

}  // namespace
