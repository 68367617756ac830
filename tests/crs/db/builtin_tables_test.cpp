// Tests of the built-in definition tables and their look-ups: a sample of EPSG systems read back
// against values the generator took straight from proj.db (tests/data/builtin_db_expect.txt),
// the rows the tables must hold as given, name and synonym searches, side tables, and the
// hash-index collision case.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "crs/db/qo_db_builtin_lookup.h"

namespace {

// Type keys for qo_db_builtin_data_find, each a single bit. Tests below also pass 0x10 and 0x80
// directly where no constant is declared.
constexpr int kGeogcs = 0x1, kProjcs = 0x2, kVertcs = 0x8, kDatum = 0x20, kLinunit = 0x100, kAngunit = 0x200,
              kPrimem = 0x400, kSpheroid = 0x800, kProjection = 0x4000, kVtmethod = 0x100000,
              kGeoxyzcs = 0x4, kExtent = 0x2000000;

// Row is not checked against type: the caller must name the row struct that belongs to the type,
// or the fields are read from the wrong bytes. A code that is not found comes back as null, which
// the cast keeps.
template <class Row>
const Row* by_code(int type, int code) {
  return static_cast<const Row*>(qo_db_builtin_data_lookup_code(qo_db_builtin_data_find(type), code));
}

template <class Row>
const Row* by_name(int type, const char* name) {
  return static_cast<const Row*>(qo_db_builtin_data_lookup_name(qo_db_builtin_data_find(type), name));
}

// Significant characters of a name in lower case: two names are equal when these are.
std::string name_key(const char* s) {
  std::string out;
  for (; *s; ++s) {
    // Dots and plus signs are not in this list and stay significant. " GCS_WGS_(1984) " becomes
    // "gcswgs1984", while "CH1903+" keeps its plus and so differs from "CH1903".
    if (std::strchr(" \t\n\r\f\v()-/\\_", *s)) continue;
    // tolower is undefined for negative values other than EOF, which a plain char may hold for
    // bytes above 127, hence the cast to unsigned char.
    out += static_cast<char>(std::tolower(static_cast<unsigned char>(*s)));
  }
  return out;
}

// The tolerance is relative for expected values above 1 in size and absolute below that. With rel
// 1e-12, an expected 6378137 allows about 6.4e-6, while an expected 0.0033 allows 1e-12. A NaN on
// either side makes the result false.
bool near_rel(double a, double b, double rel) { return std::fabs(a - b) <= rel * std::max(1.0, std::fabs(b)); }

// Unit kind of a projection parameter: 1 angle, 2 length, 0 unitless.
int parm_kind(int code) {
  // A code not listed counts as an angle, so a new length or unitless parameter must be added
  // here, or it would be scaled by the angular unit.
  switch (code) {
    case 100001: case 100002: case 100005: return 2;
    case 100003: case 100035: case 100036: case 100037: case 100038: case 100070: return 0;
    default: return 1;
  }
}

struct Expectations {
  // Each inner vector holds the words of one line: the kind at 0, the code at 1, then fields whose
  // positions depend on the kind. The tests index them directly, so they must change together with
  // the data file.
  std::vector<std::vector<std::string>> gcs, pcs, vcs;
};

Expectations load_expectations() {
  Expectations e;
  // A file that cannot be opened is not reported here; the lists just stay empty and loops over
  // them would pass without checking anything. The test of the list sizes below is what catches
  // that.
  std::ifstream in(std::string(QUILLET_TEST_DATA) + "/builtin_db_expect.txt");
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream ss(line);
    std::vector<std::string> f;
    // Words are split at white space, so a name must be written without blanks, as the library
    // names with their underscores are.
    for (std::string w; ss >> w;) f.push_back(w);
    if (f[0] == "gcs") e.gcs.push_back(f);
    else if (f[0] == "pcs") e.pcs.push_back(f);
    else if (f[0] == "vcs") e.vcs.push_back(f);
  }
  return e;
}

const Expectations& expectations() {
  // Read at the first call and shared by the tests afterwards, so the file is parsed once per run.
  static const Expectations e = load_expectations();
  return e;
}

double linunit_factor(int code) {
  auto u = by_code<qo_db_builtin_linunit_row>(kLinunit, code);
  // NaN stands for a missing unit because comparisons with it are false: near_rel then fails the
  // test, where a factor such as 0 or 1 might slip through.
  return u ? u->factor : NAN;
}

double angunit_factor(int code) {
  auto u = by_code<qo_db_builtin_angunit_row>(kAngunit, code);
  return u ? u->factor : NAN;
}

TEST(BuiltinTables, ExpectationsCoverEveryKindOfSystem) {
  const Expectations& e = expectations();
  // Lower bounds and not exact counts, so the data file can grow without a change here.
  EXPECT_GE(e.gcs.size(), 50u);
  EXPECT_GE(e.pcs.size(), 200u);
  EXPECT_GE(e.vcs.size(), 50u);
}

TEST(BuiltinTables, GeographicSystemsMatchProjDb) {
  for (const auto& f : expectations().gcs) {
    const int code = std::stoi(f[1]);
    SCOPED_TRACE(f[1]);
    auto g = by_code<qo_db_builtin_geogcs_row>(kGeogcs, code);
    ASSERT_NE(g, nullptr);
    EXPECT_STREQ(g->name, f[8].c_str());
    EXPECT_EQ(g->datum, std::stoi(f[2]));
    // The chain is followed through the codes held in the rows themselves, from system to datum to
    // spheroid, so a broken link shows up as a null row. A failed ASSERT leaves the whole test,
    // and the systems after it are then not checked.
    auto d = by_code<qo_db_builtin_datum_row>(kDatum, g->datum);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->spheroid, std::stoi(f[3]));
    auto s = by_code<qo_db_builtin_spheroid_row>(kSpheroid, d->spheroid);
    ASSERT_NE(s, nullptr);
    EXPECT_DOUBLE_EQ(s->semi_major_axis, std::stod(f[4]));
    // The file gives the inverse flattening and the table the flattening. A sphere is written as 0
    // and is kept apart to avoid dividing by zero; 300, for example, becomes 0.00333.
    const double inv_f = std::stod(f[5]);
    EXPECT_TRUE(near_rel(s->flattening, inv_f == 0 ? 0.0 : 1.0 / inv_f, 1e-12)) << s->flattening;
    auto pm = by_code<qo_db_builtin_primem_row>(kPrimem, g->primem);
    ASSERT_NE(pm, nullptr);
    // The table holds the prime meridian in degrees and the file in radians, so it is converted
    // before the comparison.
    EXPECT_NEAR(pm->longitude * M_PI / 180.0, std::stod(f[6]), 1e-14);
    EXPECT_TRUE(near_rel(angunit_factor(g->angunit), std::stod(f[7]), 1e-15));
  }
}

TEST(BuiltinTables, ProjectedSystemsMatchProjDb) {
  // Parameter codes and values of the projected systems lie in two parallel arrays of the table. A
  // row holds just its start and length there: parm_first 10 with parm_count 5 means entries 10 to
  // 14 of both.
  const qo_db_builtin_data_tbl* data = qo_db_builtin_data_find(kProjcs)->data;
  for (const auto& f : expectations().pcs) {
    const int code = std::stoi(f[1]);
    SCOPED_TRACE(f[1]);
    auto p = by_code<qo_db_builtin_projcs_row>(kProjcs, code);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->geogcs, std::stoi(f[2]));
    EXPECT_EQ(p->projection, std::stoi(f[3]));
    const double lin = linunit_factor(p->linunit);
    EXPECT_TRUE(near_rel(lin, std::stod(f[4]), 1e-15)) << lin;
    auto g = by_code<qo_db_builtin_geogcs_row>(kGeogcs, p->geogcs);
    ASSERT_NE(g, nullptr);
    const double ang = angunit_factor(g->angunit);
    EXPECT_TRUE(near_rel(ang, std::stod(f[5]), 1e-15));
    const int n = std::stoi(f[6]);
    ASSERT_EQ(p->parm_count, n);
    // Keyed by parameter code, so the file may list the parameters in another order than the
    // table. The counts were compared above, so an extra parameter cannot go unnoticed.
    std::map<int, double> got;
    for (int i = 0; i < p->parm_count; ++i) {
      got[data->parm_codes[p->parm_first + i]] = data->parm_values[p->parm_first + i];
    }
    for (int i = 0; i < n; ++i) {
      // Code and value alternate from word 7 on, and the name follows the last pair. With n = 5
      // the pairs fill words 7 to 16 and the name is word 17.
      const int pc = std::stoi(f[7 + 2 * i]);
      const double si = std::stod(f[8 + 2 * i]);
      ASSERT_TRUE(got.count(pc)) << pc;
      const int kind = parm_kind(pc);
      // The table keeps values in the system's own units and the file in radians and metres. A
      // length of 1000 with a unit factor of 0.3048 is thus compared as 304.8, and a scale factor
      // is compared unchanged.
      const double v = got[pc] * (kind == 1 ? ang : kind == 2 ? lin : 1.0);
      EXPECT_TRUE(near_rel(v, si, 1e-13)) << pc << ": " << v << " vs " << si;
    }
    EXPECT_STREQ(p->name, f[7 + 2 * n].c_str());
  }
}

TEST(BuiltinTables, VerticalSystemsMatchProjDb) {
  for (const auto& f : expectations().vcs) {
    SCOPED_TRACE(f[1]);
    auto v = by_code<qo_db_builtin_vertcs_row>(kVertcs, std::stoi(f[1]));
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->datum, std::stoi(f[2]));
    EXPECT_TRUE(near_rel(linunit_factor(v->linunit), std::stod(f[3]), 1e-15));
    EXPECT_EQ(v->direction, std::stod(f[4]));
    EXPECT_STREQ(v->name, f[5].c_str());
  }
}

// Every row of every data table sits in code order, is found by its code, and its name finds a
// row of that name (the first of equal names when several rows share one).
TEST(BuiltinTables, EveryRowIsFoundByCodeAndName) {
  // The directory ends at the row whose type is 0.
  for (const qo_db_builtin_obj_data_row* dir = qo_db_builtin_obj_data; dir->type; ++dir) {
    if (!dir->data || !dir->data->rows) continue;
    SCOPED_TRACE(dir->type);
    // The row structs differ by type, so rows are walked as bytes using the stored row size. This
    // relies on the layout: a name pointer first and the code right behind it, or the code first
    // for extents.
    const auto* base = static_cast<const unsigned char*>(dir->data->rows);
    int prev = -1;
    for (int i = 0; i < dir->data->count; ++i) {
      const unsigned char* row = base + static_cast<size_t>(i) * dir->data->row_size;
      const bool extent = dir->type == kExtent;
      int code;
      std::memcpy(&code, row + (extent ? 0 : sizeof(char*)), sizeof code);
      // Strictly rising, so duplicate codes fail as well as unsorted ones. Starting from -1 lets
      // the first code be 0 but not negative.
      ASSERT_LT(prev, code);
      prev = code;
      // Compares addresses, so the look-up must return this very row and not merely one that looks
      // the same.
      ASSERT_EQ(qo_db_builtin_data_lookup_code(dir, code), row);
      if (extent) continue;
      const char* name;
      std::memcpy(&name, row, sizeof name);
      // At most 79 characters, so that a name and its terminating zero fit a buffer of 80.
      ASSERT_LT(std::strlen(name), 80u);
      auto found = static_cast<const unsigned char*>(qo_db_builtin_data_lookup_name(dir, name));
      ASSERT_NE(found, nullptr) << name;
      const char* found_name;
      std::memcpy(&found_name, found, sizeof found_name);
      EXPECT_EQ(name_key(found_name), name_key(name));
    }
    if (dir->names) {
      // Where a name index exists it has one entry for each data row, including rows that share a
      // name.
      EXPECT_EQ(dir->names->count, dir->data->count);
    }
  }
}

TEST(BuiltinTables, GivenRowsAreHeldAsGiven) {
  auto g = by_code<qo_db_builtin_geogcs_row>(kGeogcs, 3819);
  ASSERT_NE(g, nullptr);
  EXPECT_STREQ(g->name, "GCS_HD1909");
  EXPECT_EQ(g->datum, 1024);
  EXPECT_EQ(g->primem, 8901);
  EXPECT_EQ(g->angunit, 9102);

  auto p = by_code<qo_db_builtin_projcs_row>(kProjcs, 2000);
  ASSERT_NE(p, nullptr);
  EXPECT_STREQ(p->name, "Anguilla_1957_British_West_Indies_Grid");
  EXPECT_EQ(p->geogcs, 4600);
  EXPECT_EQ(p->projection, 43006);
  EXPECT_EQ(p->linunit, 9001);
  // Pins this row to the start of the shared parameter arrays, so its five parameters are entries
  // 0 to 4. Placing another system's parameters before them would break this check.
  EXPECT_EQ(p->parm_first, 0);
  EXPECT_EQ(p->parm_count, 5);

  auto m = by_code<qo_db_builtin_linunit_row>(kLinunit, 9001);
  ASSERT_NE(m, nullptr);
  EXPECT_STREQ(m->name, "Meter");
  EXPECT_STREQ(m->display, "Meter");
  EXPECT_STREQ(m->plural, "Meters");
  EXPECT_STREQ(m->abbreviation, "m");
  EXPECT_EQ(m->factor, 1.0);
  EXPECT_EQ(m->refcode, 109404);

  auto e = qo_db_builtin_extent_lookup_code(qo_db_builtin_data_find(kExtent)->data, 1024);
  ASSERT_NE(e, nullptr);
  EXPECT_STREQ(e->name, "Afghanistan");
  EXPECT_EQ(e->south, 29.4);
  EXPECT_EQ(e->north, 38.48);
  EXPECT_EQ(e->west, 60.5);
  EXPECT_EQ(e->east, 74.92);

  // The pairing of geographic and vertical systems is reached from either side, through the
  // directory row of the type whose code is known, and both ways must lead to the same pair.
  auto by_gcs = qo_db_builtin_gcsvcs_lookup_by_gcs(qo_db_builtin_data_find(kGeogcs)->gcsvcs, 3824);
  ASSERT_NE(by_gcs, nullptr);
  EXPECT_EQ(by_gcs->vertcs, 115800);
  auto by_vcs = qo_db_builtin_gcsvcs_lookup_by_vcs(qo_db_builtin_data_find(kVertcs)->gcsvcs, 115800);
  ASSERT_NE(by_vcs, nullptr);
  EXPECT_EQ(by_vcs->geogcs, 3824);
}

TEST(BuiltinTables, NameSearchIgnoresCaseBlanksHyphensAndUnderscores) {
  for (const char* name : {"GCS_WGS_1984", "gcs_wgs_1984", "GCS WGS 1984", "gcs-wgs-1984", "GcsWgs1984",
                           " GCS_WGS_(1984) "}) {
    auto g = by_name<qo_db_builtin_geogcs_row>(kGeogcs, name);
    ASSERT_NE(g, nullptr) << name;
    EXPECT_EQ(g->code, 4326) << name;
  }
  // Near misses: another last digit, a missing digit, an empty name, and dots, which are not
  // skipped the way hyphens and underscores are.
  for (const char* name : {"GCS_WGS_1985", "GCS_WGS_198", "", "GCS.WGS.1984"}) {
    EXPECT_EQ(by_name<qo_db_builtin_geogcs_row>(kGeogcs, name), nullptr) << name;
  }
  EXPECT_EQ(qo_db_builtin_data_lookup_name(qo_db_builtin_data_find(kGeogcs), nullptr), nullptr);
  // Extents cannot be searched by name through this function, although a row named Afghanistan
  // exists.
  EXPECT_EQ(qo_db_builtin_data_lookup_name(qo_db_builtin_data_find(kExtent), "Afghanistan"), nullptr);
}

// "Datum_IPIGCNU" and "Datum_MGBCLUI" have the same 32-bit name hash (476978549). A table that
// holds only the first must not answer the second through its index entry.
TEST(BuiltinTables, HashCollisionDoesNotAnswerTheWrongObject) {
  static const qo_db_builtin_datum_row rows[] = {{"Datum_IPIGCNU", 10, 7030}, {"Datum_Other", 20, 7030}};
  static const qo_db_builtin_data_tbl data = {rows, 2, sizeof(qo_db_builtin_datum_row), nullptr, nullptr};
  // Just the first row is indexed. A search for "Datum_MGBCLUI" hits this entry by its hash and is
  // led to code 10, so the look-up has to compare the real name before it answers.
  static const qo_db_builtin_name_row index[] = {{476978549, 10}};
  static const qo_db_builtin_name_tbl names = {index, 1};
  // Empty braces set the remaining members to null, so the look-up sees a type that has nothing
  // but rows and a name index.
  qo_db_builtin_obj_data_row dir{};
  dir.type = kDatum;
  dir.data = &data;
  dir.names = &names;
  EXPECT_EQ(qo_db_builtin_data_lookup_name(&dir, "Datum_IPIGCNU"), &rows[0]);
  EXPECT_EQ(qo_db_builtin_data_lookup_name(&dir, "Datum_MGBCLUI"), nullptr);
  // A name missing from the index is still found by the scan.
  EXPECT_EQ(qo_db_builtin_data_lookup_name(&dir, "datum other"), &rows[1]);
}

// Systems whose EPSG names differ only in a trailing plus sign are distinct objects with their
// own datums; names and datums as PROJ's WKT1 gives them ("CH1903+" on datum 6150).
TEST(BuiltinTables, PlusSignKeepsSystemsApart) {
  struct Case {
    int type, code;
    const char* name;
    int datum;  // geogcs: its datum; projcs: its geographic system; other types: 0
  };
  // The pairs put the plain name next to the one with the plus sign. If the search skipped the
  // plus, one of the two would lead to the other's row, for instance 4150 to datum 6149.
  const Case cases[] = {
      {kGeogcs, 4149, "GCS_CH1903", 6149},
      {kGeogcs, 4150, "GCS_CH1903+", 6150},
      {kDatum, 6149, "D_CH1903", 0},
      {kDatum, 6150, "D_CH1903+", 0},
      {kProjcs, 21781, "CH1903_LV03", 4149},
      {kProjcs, 2056, "CH1903+_LV95", 4150},
      {0x80, 15486, "CH1903_to_CH1903+_1", 0},
      {0x80, 1676, "CH1903+_to_WGS_1984_1", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    const qo_db_builtin_obj_data_row* dir = qo_db_builtin_data_find(c.type);
    const void* row = qo_db_builtin_data_lookup_code(dir, c.code);
    ASSERT_NE(row, nullptr);
    const char* name;
    // The name pointer is the first member of the row types used here, so it can be copied out
    // without knowing the type.
    std::memcpy(&name, row, sizeof name);
    EXPECT_STREQ(name, c.name);
    // The name leads back to this very row.
    EXPECT_EQ(qo_db_builtin_data_lookup_name(dir, c.name), row);
    if (c.type == kGeogcs) {
      EXPECT_EQ(static_cast<const qo_db_builtin_geogcs_row*>(row)->datum, c.datum);
    } else if (c.type == kProjcs) {
      EXPECT_EQ(static_cast<const qo_db_builtin_projcs_row*>(row)->geogcs, c.datum);
    }
  }
  // A plus sign standing between two names still separates words.
  auto compound = by_code<qo_db_builtin_compound_row>(0x10, 5498);
  ASSERT_NE(compound, nullptr);
  EXPECT_STREQ(compound->name, "NAD83_NAVD88_height");
  // Macro names stay constant-style words.
  auto mac = qo_db_builtin_defstring_lookup_code(qo_db_builtin_data_find(kGeogcs)->defstring, 4150);
  ASSERT_NE(mac, nullptr);
  // The plus sign is dropped from the macro, which ends in the code instead.
  EXPECT_STREQ(mac->macro, "QO_GCS_CH1903_4150");
}

// Over every type that keeps the EPSG name (its description): two objects share a library name
// only where their EPSG names are the same name, so that no name search can answer the other.
TEST(BuiltinTables, DistinctEpsgNamesGiveDistinctNames) {
  for (const qo_db_builtin_obj_data_row* dir = qo_db_builtin_obj_data; dir->type; ++dir) {
    // Types without descriptions are passed over, as there is no EPSG name to compare with.
    // Extents are left out too; their rows do not begin with a name pointer.
    if (!dir->data || !dir->data->rows || !dir->description || dir->type == kExtent) continue;
    SCOPED_TRACE(dir->type);
    std::map<std::string, std::pair<int, std::string>> seen;  // name key -> code, EPSG name key
    int clashes = 0;
    for (int i = 0; i < dir->data->count; ++i) {
      const char* row = static_cast<const char*>(dir->data->rows) + static_cast<size_t>(i) * dir->data->row_size;
      const char* name;
      int code;
      std::memcpy(&name, row, sizeof name);
      std::memcpy(&code, row + sizeof name, sizeof code);
      auto desc = qo_db_builtin_description_lookup(dir->description, code);
      if (!desc) continue;
      const std::string epsg = name_key(desc->text);
      // When the key is already present, emplace changes nothing and returns the earlier entry, so
      // a later row is compared with the first holder of that name.
      auto [it, fresh] = seen.emplace(name_key(name), std::make_pair(code, epsg));
      // Sharing a name is fine while the EPSG names agree. The counter comes last in the
      // condition, so it rises for real clashes alone; five are printed in full and the total is
      // checked after the loop.
      if (!fresh && it->second.second != epsg && ++clashes <= 5)
        ADD_FAILURE() << name << ": codes " << it->second.first << " and " << code << " ('" << desc->text << "')";
    }
    EXPECT_EQ(clashes, 0);
  }
}

TEST(BuiltinTables, SynonymLookups) {
  auto gcs = qo_db_builtin_data_find(kGeogcs)->synonyms();
  // The last argument filters by authority: a name must match the row's own, "*" accepts whatever
  // it is, and "!" finds rows that have none. The synonym itself is matched like other names, so
  // "agd-66" and "AGD66" reach the same row.
  auto r = qo_db_builtin_synonym_s_lookup(gcs, "agd-66", "EPSG");
  ASSERT_NE(r, nullptr);
  EXPECT_STREQ(r->actual, "Australian_1966");
  EXPECT_STREQ(r->authority, "EPSG");
  EXPECT_EQ(r->mistake, 0);
  // The actual name with the factory's "GCS_" prefix retry reaches the system.
  auto agd = by_name<qo_db_builtin_geogcs_row>(kGeogcs, (std::string("GCS_") + r->actual).c_str());
  ASSERT_NE(agd, nullptr);
  EXPECT_EQ(agd->code, 4202);
  EXPECT_EQ(qo_db_builtin_synonym_s_lookup(gcs, "agd-66", "Nobody"), nullptr);
  EXPECT_NE(qo_db_builtin_synonym_s_lookup(gcs, "AGD66", "*"), nullptr);
  EXPECT_EQ(qo_db_builtin_synonym_s_lookup(gcs, "AGD66", "!"), nullptr);

  auto w = qo_db_builtin_synonym_s_lookup(gcs, "WGS 84", "EPSG");
  ASSERT_NE(w, nullptr);
  EXPECT_STREQ(w->actual, "GCS_WGS_1984");

  // A row without authority answers any authority by synonym, only an empty one by actual name.
  auto prj = qo_db_builtin_data_find(kProjection)->synonyms();
  auto a = qo_db_builtin_synonym_s_lookup(prj, "Albers_Conical_Equal_Area", "PostGIS");
  ASSERT_NE(a, nullptr);
  EXPECT_STREQ(a->actual, "Albers");
  EXPECT_EQ(a->authority, nullptr);
  EXPECT_NE(qo_db_builtin_synonym_s_lookup(prj, "albers conical equal area", "!"), nullptr);
  EXPECT_EQ(qo_db_builtin_synonym_a_lookup(prj, "Albers", "PostGIS"), nullptr);
  EXPECT_EQ(qo_db_builtin_synonym_a_lookup(prj, "Albers", ""), a);
  EXPECT_EQ(qo_db_builtin_synonym_a_lookup(prj, "Albers", "!"), a);

  auto vtm = qo_db_builtin_data_find(kVtmethod)->synonyms();
  auto egm = qo_db_builtin_synonym_s_lookup(vtm, "EGM08_bl", "*");
  ASSERT_NE(egm, nullptr);
  EXPECT_STREQ(egm->actual, "EGM08_Bilinear");

  auto sph = qo_db_builtin_data_find(kSpheroid)->synonyms();
  auto airy = qo_db_builtin_synonym_s_lookup(sph, "Airy 1830 (EPSG ID 7001)", "Oracle");
  ASSERT_NE(airy, nullptr);
  EXPECT_STREQ(airy->actual, "Airy_1830");

  // A type without synonyms still returns a table, with a count of 0, so the searches must cope
  // with having no rows.
  auto empty = qo_db_builtin_data_find(kGeoxyzcs)->synonyms();
  EXPECT_EQ(empty->count, 0);
  EXPECT_EQ(qo_db_builtin_synonym_s_lookup(empty, "anything", "*"), nullptr);
  EXPECT_EQ(qo_db_builtin_synonym_a_lookup(empty, "anything", "*"), nullptr);
}

// Synonym tables are sorted for the binary search: every row is found by its own synonym and
// authority.
TEST(BuiltinTables, EverySynonymRowIsFoundByItsSynonym) {
  for (const qo_db_builtin_obj_data_row* dir = qo_db_builtin_obj_data; dir->type; ++dir) {
    if (!dir->synonyms) continue;
    const qo_synonym_table* t = dir->synonyms();
    for (int i = 0; i < t->count; ++i) {
      const qo_synonym_entry& r = t->rows[i];
      // A row without authority is searched with "!", since its null pointer names nobody.
      auto found = qo_db_builtin_synonym_s_lookup(t, r.synonym, r.authority ? r.authority : "!");
      ASSERT_NE(found, nullptr) << r.synonym;
      // Compares the actual name and not the row address, so two rows with the same synonym and
      // authority pass as long as they lead to the same name.
      EXPECT_STREQ(found->actual, r.actual) << r.synonym;
    }
  }
}

TEST(BuiltinTables, SideTables) {
  auto gcs = qo_db_builtin_data_find(kGeogcs);
  auto pcs = qo_db_builtin_data_find(kProjcs);

  auto ver = qo_db_builtin_version_lookup(gcs->version, 4326);
  ASSERT_NE(ver, nullptr);
  EXPECT_STREQ(ver->authname, "EPSG");

  auto desc = qo_db_builtin_description_lookup(gcs->description, 4326);
  ASSERT_NE(desc, nullptr);
  EXPECT_STREQ(desc->text, "WGS 84");

  auto mac = qo_db_builtin_defstring_lookup_code(gcs->defstring, 4326);
  ASSERT_NE(mac, nullptr);
  EXPECT_STREQ(mac->macro, "QO_GCS_WGS_1984");
  // Macro names are searched as loosely as object names: lower case and hyphens still reach the
  // same entry.
  EXPECT_EQ(qo_db_builtin_defstring_lookup_name(gcs->defstring, "qo-gcs-wgs-1984"), mac);
  EXPECT_EQ(qo_db_builtin_defstring_lookup_name(gcs->defstring, "QO_GCS_NOWHERE"), nullptr);

  // EPSG 2156 (deprecated) was replaced by 2195.
  auto dep = qo_db_builtin_deprecated_lookup(pcs->deprecated, 2156);
  ASSERT_NE(dep, nullptr);
  EXPECT_EQ(dep->status, 32);
  auto chg = qo_db_builtin_codechange_lookup_old(pcs->codechange, 2156);
  ASSERT_NE(chg, nullptr);
  EXPECT_EQ(chg->new_code, 2195);
  // The change can be followed both ways, 2156 to 2195 and back. The replacement must not itself
  // be marked as deprecated, which the last check of this group confirms.
  auto back = qo_db_builtin_codechange_lookup_new(pcs->codechange, 2195);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->old_code, 2156);
  EXPECT_EQ(qo_db_builtin_deprecated_lookup(pcs->deprecated, 2195), nullptr);

  auto area = qo_db_builtin_areacode_lookup(pcs->areacode, 2000);
  ASSERT_NE(area, nullptr);
  // Two steps: the system's code gives an area code, and that gives the extent row, which is
  // looked up in the extent table and not in the one for projected systems.
  auto ext = qo_db_builtin_extent_lookup_code(qo_db_builtin_data_find(kExtent)->data, area->areacode);
  ASSERT_NE(ext, nullptr);
  EXPECT_NE(std::strstr(ext->name, "Anguilla"), nullptr);

  EXPECT_EQ(qo_db_builtin_exception_lookup(qo_db_builtin_data_find(0x80)->exception, 4267, 4269), nullptr);
  // An unknown type gives null and not an empty row. The direct uses of the result in these tests
  // rely on their types being present.
  EXPECT_EQ(qo_db_builtin_data_find(0x12345), nullptr);
}

}  // namespace
