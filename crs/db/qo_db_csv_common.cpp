// The common rules of the definition lines: the per-type table of line routines, the column
// reader (type word, column count, code, name and number columns, reports under the entry's
// location), the line builder (type word, aligned first column, quoted texts, codes as numbers or
// macro names, the multi-line layout), the syntax comment, and the check that a record's texts
// survive being written into a line.
#include <cstring>

#include "crs/core/qo_header.h"
#include "crs/core/qo_unicode.h"
#include "crs/db/qo_db_csv_internal.h"
#include "crs/db/qo_factory_string.h"

namespace csvline {

// Null tokens count as an empty entry. With type_bits 0 no type word is looked for, so the first
// token is already column 0.
Reader::Reader(int type_bits, const qo_token_list* tokens, const char* where, qo_errext* err)
    : toks_(tokens), where_(where != nullptr ? where : ""), err_(err), count_(tokens != nullptr ? tokens->count : 0) {
  if (count_ < 0) count_ = 0;
  // Setting first_ to 1 shifts col() and columns() together: five tokens that start with an
  // accepted type word give four columns, and col(0) is the second token. Callers can therefore
  // use the same column numbers with or without the word.
  if (count_ > 0 && type_bits != 0 && (qo_name_to_type(toks_->tokens[0]) & type_bits) != 0) first_ = 1;
}

const char* Reader::col(int i) const { return qo_str_token_get(toks_, first_ + i, ""); }

// The caller works out the column rule itself, usually from columns(), and passes only the
// outcome. A false one also clears ok().
bool Reader::count_is(bool valid) {
  if (!valid) fail_count(103, has_typeword() ? count_ : count_ - 1);
  return valid;
}

void Reader::fail(int code, const char* arg) {
  // Nothing sets ok_ back to true, so one failed column rejects the line even if later ones parse.
  // Reading may go on after a failure to collect further reports.
  ok_ = false;
  const int category = code == 475 ? QO_ERR_CAT_STRING : QO_ERR_CAT_OBJEDIT;
  qo_err_arg(err_, QO_ERR_LEVEL_ERROR, category, code, where_, 's', arg != nullptr ? arg : "");
}

void Reader::fail_count(int code, int value) {
  ok_ = false;
  qo_err_arg(err_, QO_ERR_LEVEL_ERROR, QO_ERR_CAT_OBJEDIT, code, where_, 'd', value);
}

void Reader::fail_plain(int code) {
  ok_ = false;
  qo_err_set(err_, QO_ERR_LEVEL_ERROR, QO_ERR_CAT_OBJEDIT, code, where_);
}

// The conversion yields a number and a mask of the types it fits, and the code counts only if that
// mask shares a bit with wanted. With wanted 0x60 and a mask of 0x40, found_type becomes 0x40. On
// failure found_type is set to 0, so the caller need not preset it.
int code_of(const char* text, int wanted, int* found_type) {
  int mask = 0;
  const int code = qo_factory_defstring_to_int(wanted, &mask, text);
  if (found_type != nullptr) *found_type = code > 0 ? (mask & wanted) : 0;
  // Zero is the failure mark, which is why codes of zero or below are turned into 0 here.
  return code > 0 && (mask & wanted) != 0 ? code : 0;
}

int Reader::code(int i, int wanted, int msg, int* found_type) {
  const int c = code_of(col(i), wanted, found_type);
  if (c == 0) fail(msg, col(i));
  return c;
}

// An empty column and an unrecognised text both give 0. A caller that must tell them apart has to
// look at col(i) as well.
int Reader::optional_code(int i, int wanted, int* found_type) { return code_of(col(i), wanted, found_type); }

// The value comes back even when the text was rejected, so check parsed or ok() before storing it.
double Reader::number(int i, bool* parsed) {
  int ok = 0;
  const double v = qo_atod_chk(col(i), &ok);
  if (ok == 0) fail(475, col(i));
  if (parsed != nullptr) *parsed = ok != 0;
  return v;
}

// Both fields are cleared first because name_text() prefers uname whenever its first unit is set.
// A leftover uname would hide a newly stored ASCII name.
void set_name(qo_db_ff_rec* rec, const char* text) {
  std::memset(rec->name, 0, sizeof rec->name);
  std::memset(rec->uname, 0, sizeof rec->uname);
  if (qo_str_uni_is_ascii(text) != 0) {
    qo_strncpy(rec->name, text, sizeof rec->name);
  } else {
    // The 80 counts UTF-16 units, not bytes, and includes the terminator.
    qo_str_utf8_to_uni(rec->uname, text, 80);
  }
}

// Pass the number of array elements as units. The sizeof of the field would count bytes and
// overstate the room.
void set_utf16(qo_uchar* dst, const char* text, int units) { qo_str_utf8_to_uni(dst, text, units); }
void set_text(char* dst, const char* text, int size) { qo_strncpy(dst, text, size); }

// Returns the caller's buffer so that the call can stand directly as an argument. The text lives
// only as long as that buffer.
const char* name_text(const qo_db_ff_rec* rec, char* buffer, int size) {
  if (rec->uname[0] != 0) {
    qo_str_uni_to_utf8(buffer, rec->uname, size);
  } else {
    qo_strncpy(buffer, rec->name, size);
  }
  return buffer;
}

// The multi-line layout needs both the option bit and a kind that supports it. The type word
// brings its own comma, so first() adds no separator and must come before any further column.
Writer::Writer(char* buffer, int type, int options, bool multiline_form)
    : buf_(buffer), options_(options), multiline_(multiline_form && (options & QO_DB_CSV_OPT_MULTILINE) != 0) {
  buf_[0] = 0;
  if ((options & QO_DB_CSV_OPT_OBJNAME) != 0) {
    char word[64];
    qo_strupper(word, qo_type_to_name(type));
    append(word);
    append(", ");
  }
}

void Writer::append(const char* text) {
  const int n = static_cast<int>(std::strlen(text));
  // One byte stays reserved for the terminator. Text beyond the room is cut without a report, and
  // because all output passes through here, buf_ stays terminated and len_ stays its length.
  const int room = QO_DB_CSV_LINE_SIZE - 1 - len_;
  const int take = n < room ? n : room;
  std::memcpy(buf_ + len_, text, take);
  len_ += take;
  buf_[len_] = 0;
}

// The backslash before the line feed marks the entry as continued on the next line, which is then
// indented by three spaces.
void Writer::separator(bool new_line) { append(multiline_ && new_line ? ", \\\n   " : ", "); }

void Writer::first(const char* text, bool align) {
  if (!align) return append(text);
  char cell[128];
  // The width pads but does not cut: 4326 gets two leading spaces, while a macro name longer than
  // six characters is written whole.
  std::snprintf(cell, sizeof cell, "%6s", text);
  append(cell);
}

void Writer::first_code(int type, int code, bool align) {
  // qo_db_csv_macro_to_mname() is not told the buffer size and assumes 80 bytes, so keep this
  // array at least that large.
  char text[80];
  first(qo_db_csv_macro_to_mname(type, code, text, options_), align);
}

void Writer::column(const char* text, bool new_line) {
  separator(new_line);
  append(text);
}

// Quotes inside the text are not escaped. Whether a text survives this is what
// qo_db_csv_record_texts_ok() answers.
void Writer::quoted(const char* text, bool new_line) {
  separator(new_line);
  append("\"");
  append(text);
  append("\"");
}

void Writer::quoted_u(const qo_uchar* text, bool new_line) {
  // A UTF-16 unit needs at most three bytes in UTF-8, so 768 bytes hold 255 units and the
  // terminator.
  char utf8[768];
  qo_str_uni_to_utf8(utf8, text, sizeof utf8);
  quoted(utf8, new_line);
}

void Writer::code(int type, int code, bool new_line) {
  char text[80];
  column(qo_db_csv_macro_to_mname(type, code, text, options_), new_line);
}

void Writer::number(double value, bool new_line) {
  char text[QO_DTOA_BUF_SIZE];
  column(qo_dtoa(text, 16, value), new_line);
}

void Writer::decimal(int value, bool new_line) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", value);
  column(text, new_line);
}

void Writer::parameters(const qo_db_parm_slot* slots) {
  for (int i = 0; i < 24; ++i) {
    // A code of 0 marks an unused slot. It is skipped rather than ending the loop, since used
    // slots may follow a gap. Slot positions are not written: slots 0 and 2 come out as two
    // adjacent pairs.
    if (slots[i].code == 0) continue;
    code(kParameter, slots[i].code, true);
    number(slots[i].value, false);
  }
}

int Writer::end() {
  // The second line feed leaves a blank line after a multi-line entry. The returned length
  // includes the line feeds but not the terminator.
  append(multiline_ ? "\n\n" : "\n");
  return len_;
}

void syntax_line(FILE* file, const char* typeword, int options, const char* columns, bool always_bracketed) {
  if (file == nullptr) return;
  // always_bracketed overrides the single-file bit, so the type word is then shown as optional in
  // either mode.
  const bool single = (options & QO_DB_CSV_OPT_SINGLEFILE) != 0 && !always_bracketed;
  std::fprintf(file, single ? "# syntax: %s, " : "# syntax: [%s,] ", typeword != nullptr ? typeword : "");
  std::fprintf(file, "%s\n", columns);
}

}  // namespace csvline

namespace csvtexts {

// A quoted text reads back whole unless a line break ends its line, or a double quote upsets the
// quoting of a comma (inside the text or in the columns after it).
template <class Ch>
bool quoted_ok(const Ch* s, int size) {
  int quotes = 0;
  bool comma = false;
  // The size bound lets a field that fills its array without a terminator be checked without
  // reading past it.
  for (int i = 0; i < size && s[i] != 0; ++i) {
    if (s[i] == '\n' || s[i] == '\r') return false;
    if (s[i] == '"') ++quotes;
    if (s[i] == ',') comma = true;
  }
  // Paired quotes are harmless only without a comma. The text a "b" c passes, 5" pipe fails on its
  // odd quote, and "a", b fails because of the comma.
  return quotes == 0 || (!comma && quotes % 2 == 0);
}

// A bare text (the macro name) has no quotes to protect it.
bool bare_ok(const char* s, int size) {
  int n = 0;
  for (; n < size && s[n] != 0; ++n) {
    if (s[n] == '\n' || s[n] == '\r' || s[n] == '"' || s[n] == ',') return false;
  }
  // A trailing backslash could be taken for the continuation mark that separator() writes. The
  // test for n == 0 accepts an empty text and avoids reading before the array.
  return n == 0 || s[n - 1] != '\\';
}

// N is deduced from the field, so this works only on real arrays. A pointer would not compile,
// which rules out a wrong size.
template <class T, std::size_t N>
bool ok(const T (&field)[N]) {
  return quoted_ok(field, static_cast<int>(N));
}

bool data_texts_ok(int type, const qo_database_rec* rec) {
  using namespace csvline;
  // Extents come first because their name sits in rec->extent, not in the rec->obj part that the
  // other types use.
  if (type == kExtent) return ok(rec->extent.name);
  if (!ok(rec->obj.name) || !ok(rec->obj.dispname)) return false;
  const qo_db_type_data& d = rec->obj.data;
  switch (type) {
    case kGeogtran: return ok(d.geogtran.dataset);
    case kVerttran: return ok(d.verttran.dataset);
    case kAngunit: case kLinunit: case kParamunit: case kScaleunit: case kAreaunit: case kTimeunit:
      return ok(d.unit.display) && ok(d.unit.plural) && ok(d.unit.abbreviation);
    default: return true;
  }
}

}  // namespace csvtexts

using namespace csvline;

extern "C" {

// The row with type 0 ends the search and must stay last. Rows with null routines are types that
// are known but have no line format in this table, so test a routine pointer before calling it.
const qo_db_csv_entry qo_db_csv_data[] = {
    {kGeogcs, sizeof(qo_db_geogcs_data), qo_db_csv_load_geogcs, qo_db_csv_save_geogcs, qo_db_csv_syntax_geogcs},
    {kProjcs, sizeof(qo_db_projcs_data), qo_db_csv_load_projcs, qo_db_csv_save_projcs, qo_db_csv_syntax_projcs},
    {kVertcs, sizeof(qo_db_vertcs_data), qo_db_csv_load_vertcs, qo_db_csv_save_vertcs, qo_db_csv_syntax_vertcs},
    {kGeoxyzcs, sizeof(qo_db_geoxyzcs_data), qo_db_csv_load_geoxyzcs, qo_db_csv_save_geoxyzcs,
     qo_db_csv_syntax_geoxyzcs},
    {kHvcoordsys, sizeof(qo_db_hvcoordsys_data), qo_db_csv_load_hvcoordsys, qo_db_csv_save_hvcoordsys,
     qo_db_csv_syntax_hvcoordsys},
    {kDatum, sizeof(qo_db_datum_data), qo_db_csv_load_datum, qo_db_csv_save_datum, qo_db_csv_syntax_datum},
    {kVdatum, sizeof(qo_db_vdatum_data), qo_db_csv_load_vdatum, qo_db_csv_save_vdatum, qo_db_csv_syntax_vdatum},
    {kGeogtran, sizeof(qo_db_geogtran_data), qo_db_csv_load_geogtran, qo_db_csv_save_geogtran,
     qo_db_csv_syntax_geogtran},
    {kVerttran, sizeof(qo_db_verttran_data), qo_db_csv_load_verttran, qo_db_csv_save_verttran,
     qo_db_csv_syntax_verttran},
    {kAngunit, sizeof(qo_db_angunit_data), qo_db_csv_load_angunit, qo_db_csv_save_angunit, qo_db_csv_syntax_angunit},
    {kLinunit, sizeof(qo_db_unit_data), qo_db_csv_load_linunit, qo_db_csv_save_linunit, qo_db_csv_syntax_linunit},
    {kTimeunit, sizeof(qo_db_unit_data), qo_db_csv_load_timeunit, qo_db_csv_save_timeunit,
     qo_db_csv_syntax_timeunit},
    {kParamunit, sizeof(qo_db_unit_data), qo_db_csv_load_paramunit, qo_db_csv_save_paramunit,
     qo_db_csv_syntax_paramunit},
    {kScaleunit, sizeof(qo_db_unit_data), qo_db_csv_load_scaleunit, qo_db_csv_save_scaleunit,
     qo_db_csv_syntax_scaleunit},
    {kAreaunit, sizeof(qo_db_unit_data), qo_db_csv_load_areaunit, qo_db_csv_save_areaunit,
     qo_db_csv_syntax_areaunit},
    {kPrimem, sizeof(qo_db_primem_data), qo_db_csv_load_primem, qo_db_csv_save_primem, qo_db_csv_syntax_primem},
    {kSpheroid, sizeof(qo_db_spheroid_data), qo_db_csv_load_spheroid, qo_db_csv_save_spheroid,
     qo_db_csv_syntax_spheroid},
    {kExtent, sizeof(qo_db_rec_extent), qo_db_csv_load_extent, qo_db_csv_save_extent, qo_db_csv_syntax_extent},
    {kMethod, 0, nullptr, nullptr, nullptr},
    {0x2000, 0, nullptr, nullptr, nullptr},  // htmethod
    {kVtmethod, 0, nullptr, nullptr, nullptr},
    {kProjection, 0, nullptr, nullptr, nullptr},
    {kParameter, 0, nullptr, nullptr, nullptr},
    {0, 0, nullptr, nullptr, nullptr},
};

const qo_db_csv_entry* qo_db_csv_find_data(int type) {
  if (type == 0) return nullptr;
  for (const qo_db_csv_entry* e = qo_db_csv_data; e->type != 0; ++e) {
    // The match is exact, not by bits: a combined mask such as kHvdatum (0x60) finds no row,
    // although 0x20 and 0x40 each have one.
    if (e->type == type) return e;
  }
  return nullptr;
}

char* qo_db_csv_macro_to_mname(int type, int code, char* buffer, int options) {
  if (buffer == nullptr) return nullptr;
  if ((options & QO_DB_CSV_OPT_MACRO) != 0) {
    qo_factory_int_to_defstring(type, code, buffer);
  } else {
    std::snprintf(buffer, 80, "%d", code);
  }
  return buffer;
}

// Answers 1 when the texts can be written and 0 when they cannot or rec is null. type matters only
// for data records, where it selects the fields to check.
int qo_db_csv_record_texts_ok(int type, int rectype, const qo_database_rec* rec) {
  using csvtexts::ok;
  if (rec == nullptr) return 0;
  switch (rectype) {
    case QO_DB_REC_DATA: return csvtexts::data_texts_ok(type, rec) ? 1 : 0;
    case QO_DB_REC_SYNONYM:
      return ok(rec->synonym.synonym) && ok(rec->synonym.actual) && ok(rec->synonym.authority) ? 1 : 0;
    case QO_DB_REC_CODERANGE: return ok(rec->coderange.authname) && ok(rec->coderange.authver) ? 1 : 0;
    case QO_DB_REC_DISPNAME: return ok(rec->dispname.name) ? 1 : 0;
    case QO_DB_REC_DESCRIPTION: return ok(rec->description.text) ? 1 : 0;
    // The macro name is checked by the stricter bare rule, under which even a single comma or a
    // pair of quotes fails.
    case QO_DB_REC_DEFSTRING:
      return csvtexts::bare_ok(rec->defstring.macro, static_cast<int>(sizeof rec->defstring.macro)) ? 1 : 0;
    case QO_DB_REC_AREAINFO: return ok(rec->areainfo.area) && ok(rec->areainfo.folder) ? 1 : 0;
    case QO_DB_REC_VERSION: return ok(rec->version.authname) && ok(rec->version.authver) ? 1 : 0;
    // Record types without a case here are accepted unchecked, so a new one that carries text
    // needs its own case.
    default: return 1;
  }
}

}  // extern "C"
