// Definition lines of the vertical types (vertical datums, vertical coordinate systems, vertical
// transformations), of the twelve auxiliary tables of every type (code changes, deprecations,
// synonyms, code ranges, display names, descriptions, definition macros, area information, area
// codes, versions, transformation exceptions, GCS-VCS pairs), and the metadata line of the older
// file form. Auxiliary readers fill the record body only; the vertical types fill the name too.
#include <cstring>

#include "crs/core/qo_deflists.h"
#include "crs/core/qo_header.h"
#include "crs/core/qo_unicode.h"
#include "crs/db/qo_db_csv_internal.h"

namespace csvaux {

using namespace csvline;

// The only two parameter codes a vertical coordinate system line may carry; vertcs_tail keeps the
// first in slot 0 and the second in slot 1.
constexpr int kVerticalShift = 100006, kDirection = 100007;
// Radians in one degree (pi / 180). It is used only by the metadata writer, for a column that the
// metadata reader passes over.
constexpr double kDegree = 0.017453292519943295;

// The parameter pairs of a vertical coordinate system: only the vertical shift (slot 0) and the
// direction (slot 1).
void vertcs_tail(Reader& r, qo_db_parm_slot* slots) {
  // Columns 0 to 3 hold the code, name, datum and unit, so the pairs begin at 4. With 8 columns
  // the codes stand at 4 and 6; with 7, the code at 6 has no value and fails with 116. The slots
  // must be zero on entry, because a non-zero slot code is how a repeated parameter is found.
  const int n = r.columns();
  for (int i = 4; i < n; i += 2) {
    const char* tok = r.col(i);
    if (i + 1 >= n) {
      r.fail(116, tok);
      break;
    }
    const int pc = code_of(tok, kParameter, nullptr);
    // Text that resolves to no code gives 0, which matches neither constant, so it is refused with
    // 110 just like a real parameter of another kind.
    if (pc != kVerticalShift && pc != kDirection) {
      r.fail(110, tok);
      // The step of two skips the value along with the refused code, so the later pairs are still
      // checked and can report their own errors.
      continue;
    }
    // The slot follows from the code, not from its place in the line: a line that gives the
    // direction before the shift fills slot 1 and then slot 0.
    const int slot = pc == kVerticalShift ? 0 : 1;
    if (slots[slot].code != 0) {
      r.fail(107, tok);
      continue;
    }
    slots[slot].code = pc;
    slots[slot].value = r.number(i + 1);
  }
}

// The parameter pairs of a vertical transformation; an unpaired last code is still checked.
void verttran_tail(Reader& r, qo_db_verttran_data* d) {
  const int n = r.columns();
  // The caller has already required six columns, so n - 6 is not negative. Nine columns leave 3,
  // that is one whole pair and a single code: 109 is reported with the count 1, and the loop still
  // visits columns 6 and 8.
  if ((n - 6) % 2 != 0) r.fail_count(109, (n - 6) / 2);
  for (int i = 6; i < n; i += 2) {
    const char* tok = r.col(i);
    const int pc = code_of(tok, kParameter, nullptr);
    // The list row supplies both the mask of types that may use the parameter and the index of its
    // slot. The order of the tests below matters: the row must be known before its mask or index
    // is read, and the code is judged before its missing value, so an unpaired code that is also
    // unsuitable is reported as unsuitable.
    const qo_parmlist_entry* row = qo_parmlist_from_code(pc);
    if (row == nullptr) {
      r.fail(218, tok);
    } else if ((row->mask & kVerttran) == 0) {
      r.fail(110, tok);
    } else if (d->parms[row->index].code != 0) {
      // A slot already in use means the parameter was given twice. This works only if the caller
      // hands over a record whose slots are zero.
      r.fail(128, tok);
    } else if (i + 1 >= n) {
      r.fail(116, tok);
    } else if (pc == kDatasetParameter) {
      // The value of the dataset parameter is text, so it goes to a field of its own and fills no
      // slot; the writer therefore has to add this pair separately.
      set_text(d->dataset, r.col(i + 1), sizeof d->dataset);
    } else {
      d->parms[row->index].code = pc;
      d->parms[row->index].value = r.number(i + 1);
    }
  }
}

// The coordinate-system and grid types of an exception line's table; false for other tables.
bool exception_types(int table, int* cs, int* grid) {
  // Both types follow from the table: geographic transformations join geographic systems, vertical
  // ones join vertical systems. When the answer is false the outputs are left untouched, which is
  // why the callers preset them to 0 and return at once.
  if (table == kGeogtran) {
    *cs = kGeogcs;
    *grid = kGeogtran;
    return true;
  }
  if (table == kVerttran) {
    *cs = kVertcs;
    *grid = kVerttran;
    return true;
  }
  return false;
}

// The auxiliary line writers that have no multi-line form start the same way.
Writer plain_writer(char* buffer, int type, int options) { return Writer(buffer, type, options, false); }

}  // namespace csvaux

using namespace csvaux;

extern "C" {

// ---- vdatum ------------------------------------------------------------------------------------

int qo_db_csv_load_vdatum(qo_db_ff_rec* rec, int type, const qo_token_list* tokens, const char* where,
                          qo_errext* err) {
  Reader r(type, tokens, where, err);
  if (!r.count_is(r.columns() == 2)) return -1;
  const int code = r.code(0, kVdatum, 101);
  if (!r.ok()) return -1;
  // Name and code are stored only after every check has passed, so a refused line leaves the
  // record as it was.
  set_name(rec, r.col(1));
  rec->body.data.vdatum.code = code;
  return 0;
}

// Writes the columns in the order the reader takes them. The local buffer gives name_text room to
// build the name, and it has to stay alive until quoted has used the text.
int qo_db_csv_save_vdatum(const qo_db_ff_rec* rec, int type, char* buffer, int options) {
  char name[240];
  Writer w(buffer, type, options);
  w.first_code(kVdatum, rec->body.data.vdatum.code);
  w.quoted(name_text(rec, name, sizeof name));
  return w.end();
}

void qo_db_csv_syntax_vdatum(FILE* file, const char* typeword, int options) {
  syntax_line(file, typeword, options, "vdatum-code, \"name\"");
}

// ---- vertcs ------------------------------------------------------------------------------------

int qo_db_csv_load_vertcs(qo_db_ff_rec* rec, int type, const qo_token_list* tokens, const char* where,
                          qo_errext* err) {
  Reader r(type, tokens, where, err);
  if (!r.count_is(r.columns() >= 4)) return -1;
  qo_db_vertcs_data& d = rec->body.data.vertcs;
  const int code = r.code(0, kVertcs, 101);
  // kHvdatum lets this column name either a datum or a vertical datum, as the syntax line says.
  const int datum = r.code(2, kHvdatum, 208);
  const int unit = r.code(3, kLinunit, 212);
  // The pairs go straight into the record before ok() is asked, unlike the name and codes below.
  // After a return of -1 the slots may hold part of a refused line, so the record must be cleared
  // before it is filled again.
  vertcs_tail(r, d.parms);
  // The unit is compulsory: a zero here refuses the line with 121, whatever the column look-up
  // made of it.
  if (unit == 0) r.fail_plain(121);
  if (!r.ok()) return -1;
  set_name(rec, r.col(1));
  d.code = code;
  d.datum = datum;
  d.linunit = unit;
  return 0;
}

int qo_db_csv_save_vertcs(const qo_db_ff_rec* rec, int type, char* buffer, int options) {
  const qo_db_vertcs_data& d = rec->body.data.vertcs;
  char name[240];
  Writer w(buffer, type, options);
  w.first_code(kVertcs, d.code);
  w.quoted(name_text(rec, name, sizeof name));
  w.code(kHvdatum, d.datum);
  w.code(kLinunit, d.linunit);
  // The pairs come last, starting at column 4, where vertcs_tail looks for them.
  w.parameters(d.parms);
  return w.end();
}

void qo_db_csv_syntax_vertcs(FILE* file, const char* typeword, int options) {
  syntax_line(file, typeword, options,
              "vertcs-code, \"name\", datum-or-vdatum-code, linunit-code [, parameter-code, value] ...");
}

// ---- verttran ----------------------------------------------------------------------------------

int qo_db_csv_load_verttran(qo_db_ff_rec* rec, int type, const qo_token_list* tokens, const char* where,
                            qo_errext* err) {
  Reader r(type, tokens, where, err);
  if (!r.count_is(r.columns() >= 6)) return -1;
  qo_db_verttran_data& d = rec->body.data.verttran;
  const int code = r.code(0, kVerttran, 101);
  int cs_type = 0;
  // This column may be 0 for no coordinate system. cs_type receives the type of the system found
  // and is compared with the needs of the method further down.
  const int coordsys = r.optional_code(2, kCoordsys, &cs_type);
  const int vcs1 = r.code(3, kVertcs, 220);
  const int vcs2 = r.code(4, kVertcs, 221);
  const int method = code_of(r.col(5), kVtmethod, nullptr);
  // The method is resolved in two steps, text to code and code to list entry, because the entry
  // says which coordinate systems the method needs. An unknown name and a code without an entry
  // both end in 222.
  const qo_vtm_vector* vtm = method != 0 ? qo_vtmethlist_from_code(method) : nullptr;
  if (vtm == nullptr) r.fail(222, r.col(5));
  verttran_tail(r, &d);
  // needs_coords is a mask of coordinate system types, 0 when the method needs none; a system
  // given to such a method is still stored. A missing system is tested first, so that it is told
  // apart (123) from one of the wrong type (115).
  if (vtm != nullptr && vtm->needs_coords != 0) {
    if (coordsys == 0) {
      r.fail_plain(123);
      return -1;
    }
    if ((cs_type & vtm->needs_coords) == 0) {
      r.fail(115, r.col(5));
      return -1;
    }
  }
  // Errors gathered from the columns and from verttran_tail take effect here. By now the slots and
  // the dataset may already be filled, so a refused record must not be used.
  if (!r.ok()) return -1;
  set_name(rec, r.col(1));
  d.code = code;
  d.coordsys = coordsys;
  d.vertcs1 = vcs1;
  d.vertcs2 = vcs2;
  d.vtmethod = method;
  return 0;
}

int qo_db_csv_save_verttran(const qo_db_ff_rec* rec, int type, char* buffer, int options) {
  const qo_db_verttran_data& d = rec->body.data.verttran;
  char name[240];
  Writer w(buffer, type, options);
  w.first_code(kVerttran, d.code);
  w.quoted(name_text(rec, name, sizeof name));
  w.code(kCoordsys, d.coordsys);
  w.code(kVertcs, d.vertcs1);
  w.code(kVertcs, d.vertcs2);
  w.code(kVtmethod, d.vtmethod);
  w.parameters(d.parms);
  // The dataset is not among the slots, so its pair is added by hand as a code and a quoted text,
  // which verttran_tail reads back into the same field. An empty dataset adds no columns.
  if (d.dataset[0] != 0) {
    w.code(kParameter, kDatasetParameter);
    w.quoted(d.dataset, false);
  }
  return w.end();
}

void qo_db_csv_syntax_verttran(FILE* file, const char* typeword, int options) {
  syntax_line(file, typeword, options,
              " verttran-code, \"name\", coordsys-code (or 0), vertcs1-code, vertcs2-code, method-code "
              "[, parameter-code, value] ...");
}

// ---- code change -------------------------------------------------------------------------------

int qo_db_csv_load_codechange(qo_db_ff_rec* rec, int type, const qo_token_list* tokens, const char* where,
                              qo_errext* err) {
  Reader r(type, tokens, where, err);
  if (!r.count_is(r.columns() == 2)) return -1;
  // Both codes are looked up as objects of the line's own type, and a failure of either refuses
  // the line.
  const int old_code = r.code(0, type, 101);
  const int new_code = r.code(1, type, 101);
  if (!r.ok()) return -1;
  rec->body.codechange = {old_code, new_code};
  return 0;
}

// The old code is written as a plain number whatever the options say, while the new code goes
// through the code column and so follows the macro option.
int qo_db_csv_save_codechange(const qo_db_ff_rec* rec, int type, char* buffer, int options) {
  char old_code[16];
  std::snprintf(old_code, sizeof old_code, "%d", rec->body.codechange.old_code);
  Writer w = plain_writer(buffer, type, options);
  w.first(old_code);
  w.code(type, rec->body.codechange.new_code);
  return w.end();
}

void qo_db_csv_syntax_codechange(FILE* file, const char* typeword, int options) {
  syntax_line(file, typeword, options, "old-code, new-code");
}

// ---- deprecation -------------------------------------------------------------------------------

int qo_db_csv_load_deprecated(qo_db_ff_rec* rec, int type, const qo_token_list* tokens, const char* where,
                              qo_errext* err) {
  Reader r(type, tokens, where, err);
  if (!r.count_is(r.columns() == 2)) return -1;
  const int code = r.code(0, type, 101);
  const int status = qo_string_to_status(r.col(1));
  // 0 is the answer for a word that is no known status, so it can't be stored as a status. The
  // code column has been examined before this, so a line that is wrong in both columns has both
  // looked at.
  if (status == 0) {
    r.fail(134, r.col(1));
    return -1;
  }
  if (!r.ok()) return -1;
  rec->body.deprecated = {code, status};
  return 0;
}

int qo_db_csv_save_deprecated(const qo_db_ff_rec* rec, int type, char* buffer, int options) {
  Writer w = plain_writer(buffer, type, options);
  w.first_code(type, rec->body.deprecated.code);
  w.column(qo_status_to_string(rec->body.deprecated.status));
  return w.end();
}

void qo_db_csv_syntax_deprecated(FILE* file, const char* typeword, int options) {
  syntax_line(file, typeword, options, "factory-code, status");
}

// ---- synonym -----------------------------------------------------------------------------------

int qo_db_csv_load_synonym(qo_db_ff_rec* rec, int type, const qo_token_list* tokens, const char* where,
                           qo_errext* err) {
  Reader r(type, tokens, where, err);
  if (!r.count_is(r.columns() >= 2)) return -1;
  qo_db_rec_synonym& s = rec->body.synonym;
  // The test is >= because the ending zero needs a place too: an array of N bytes takes at most N
  // - 1 characters. A longer name refuses the line instead of being cut, since a cut name would no
  // longer match its object.
  if (std::strlen(r.col(0)) >= sizeof s.synonym) r.fail(133, r.col(0));
  if (std::strlen(r.col(1)) >= sizeof s.actual) r.fail(133, r.col(1));
  if (std::strlen(r.col(3)) >= sizeof s.authority) {
    r.fail(133, r.col(3));
    return -1;
  }
  if (!r.ok()) return -1;
  set_text(s.synonym, r.col(0), sizeof s.synonym);
  set_text(s.actual, r.col(1), sizeof s.actual);
  set_text(s.authority, r.col(3), sizeof s.authority);
  // Only the first letter counts: "TRUE", "true" and "T" give 1, while "FALSE", "1" and a missing
  // column give 0. The writer spells out TRUE or FALSE, so the flag survives a round trip.
  s.mistake = r.col(2)[0] == 't' || r.col(2)[0] == 'T' ? 1 : 0;
  return 0;
}

int qo_db_csv_save_synonym(const qo_db_ff_rec* rec, int type, char* buffer, int options) {
  const qo_db_rec_synonym& s = rec->body.synonym;
  Writer w(buffer, type, options);
  char text[96];
  // The first column is a name here and not a code, so the quotes are put on before the text is
  // handed to first.
  std::snprintf(text, sizeof text, "\"%s\"", s.synonym);
  w.first(text, false);
  w.quoted(s.actual);
  w.column(s.mistake != 0 ? "TRUE" : "FALSE");
  w.quoted(s.authority);
  return w.end();
}

void qo_db_csv_syntax_synonym(FILE* file, const char* typeword, int options) {
  syntax_line(file, typeword, options, "\"synonym-name\", \"actual-name\" [, mistake (T|F) [, \"authority\"]]");
}

// ---- code range --------------------------------------------------------------------------------

int qo_db_csv_load_coderange(qo_db_ff_rec* rec, int type, const qo_token_list* tokens, const char* where,
                             qo_errext* err) {
  Reader r(type, tokens, where, err);
  if (!r.count_is(r.columns() >= 3)) return -1;
  qo_db_rec_coderange& c = rec->body.coderange;
  // The bounds are limits of a range and need not be codes of existing objects, so they are read
  // as plain numbers with no look-up.
  c.min_code = qo_atoi(r.col(0));
  c.max_code = qo_atoi(r.col(1));
  set_text(c.authname, r.col(2), sizeof c.authname);
  set_text(c.authver, r.col(3), sizeof c.authver);
  return 0;
}

int qo_db_csv_save_coderange(const qo_db_ff_rec* rec, int type, char* buffer, int options) {
  const qo_db_rec_coderange& c = rec->body.coderange;
  char text[256];
  // The whole entry is built as one text so that the bounds line up in columns six wide: 4001 and
  // 4999 come out as "  4001,   4999", followed by the two quoted texts.
  std::snprintf(text, sizeof text, "%6d, %6d, \"%s\", \"%s\"", c.min_code, c.max_code, c.authname, c.authver);
  Writer w = plain_writer(buffer, type, options);
  w.first(text, false);
  return w.end();
}

void qo_db_csv_syntax_coderange(FILE* file, const char* typeword, int options) {
  syntax_line(file, typeword, options, "min-code, max-code, authname [, authver]");
}

// ---- display name and description --------------------------------------------------------------

int qo_db_csv_load_dispname(qo_db_ff_rec* rec, int type, const qo_token_list* tokens, const char* where,
                            qo_errext* err) {
  Reader r(type, tokens, where, err);
  if (!r.count_is(r.columns() == 2)) return -1;
  const int code = r.code(0, type, 101);
  if (!r.ok()) return -1;
  rec->body.dispname.code = code;
  // The column holds UTF-8 and the record UTF-16; quoted_u in the writer takes the UTF-16 text
  // back to a column.
  set_utf16(rec->body.dispname.name, r.col(1), 80);
  return 0;
}

int qo_db_csv_save_dispname(const qo_db_ff_rec* rec, int type, char* buffer, int options) {
  Writer w = plain_writer(buffer, type, options);
  w.first_code(type, rec->body.dispname.code);
  w.quoted_u(rec->body.dispname.name);
  return w.end();
}

void qo_db_csv_syntax_dispname(FILE* file, const char* typeword, int options) {
  syntax_line(file, typeword, options, "code, \"utf8-name\"");
}

int qo_db_csv_load_description(qo_db_ff_rec* rec, int type, const qo_token_list* tokens, const char* where,
                               qo_errext* err) {
  Reader r(type, tokens, where, err);
  if (!r.count_is(r.columns() == 2)) return -1;
  const int code = r.code(0, type, 101);
  if (!r.ok()) return -1;
  rec->body.description.code = code;
  // Converted like a display name, but with a limit of 256 instead of 80.
  set_utf16(rec->body.description.text, r.col(1), 256);
  return 0;
}

int qo_db_csv_save_description(const qo_db_ff_rec* rec, int type, char* buffer, int options) {
  Writer w = plain_writer(buffer, type, options);
  w.first_code(type, rec->body.description.code);
  w.quoted_u(rec->body.description.text);
  return w.end();
}

void qo_db_csv_syntax_description(FILE* file, const char* typeword, int options) {
  syntax_line(file, typeword, options, "code, \"utf8-description\"");
}

// ---- definition macro --------------------------------------------------------------------------

int qo_db_csv_load_defstring(qo_db_ff_rec* rec, int type, const qo_token_list* tokens, const char* where,
                             qo_errext* err) {
  Reader r(type, tokens, where, err);
  if (!r.count_is(r.columns() == 2)) return -1;
  const int code = r.code(0, type, 101);
  if (!r.ok()) return -1;
  rec->body.defstring.code = code;
  set_text(rec->body.defstring.macro, r.col(1), sizeof rec->body.defstring.macro);
  return 0;
}

int qo_db_csv_save_defstring(const qo_db_ff_rec* rec, int type, char* buffer, int options) {
  char code[16];
  // This line is what ties the macro name to the code, so the code is written as a number even
  // when the options ask for macro names.
  std::snprintf(code, sizeof code, "%d", rec->body.defstring.code);
  Writer w = plain_writer(buffer, type, options);
  w.first(code);
  // The macro is written without quotes, so it must hold no comma, quote or trailing backslash;
  // qo_db_csv_record_texts_ok tests for this.
  w.column(rec->body.defstring.macro);
  return w.end();
}

void qo_db_csv_syntax_defstring(FILE* file, const char* typeword, int options) {
  syntax_line(file, typeword, options, "code, \"defstring\"");
}

// ---- area information --------------------------------------------------------------------------

int qo_db_csv_load_areainfo(qo_db_ff_rec* rec, int type, const qo_token_list* tokens, const char* where,
                            qo_errext* err) {
  Reader r(type, tokens, where, err);
  // The word "areainfo" also stands as a type word; a reader given no type knows only that one.
  int skip = r.has_typeword() ? 1 : 0;
  if (skip == 0 && tokens != nullptr && tokens->count > 0 && qo_strcmp_i(tokens->tokens[0], "areainfo") == 0) {
    skip = 1;
  }
  // The columns are counted and fetched here without the Reader's own indexes, because the leading
  // word may be one it did not recognise. For the tokens areainfo, 10, geogcs, A, B, skip is 1 and
  // n is 4, so col(0) is "10" and col(1) is "geogcs".
  const int n = (tokens != nullptr && tokens->count > 0 ? tokens->count : 0) - skip;
  auto col = [&](int i) { return qo_str_token_get(tokens, skip + i, ""); };
  if (n != 3 && n != 4) {
    qo_err_arg(err, QO_ERR_LEVEL_ERROR, QO_ERR_CAT_OBJEDIT, 103, where, 'd', skip != 0 ? n + 1 : n - 1);
    return -1;
  }
  int rec_type = type;
  // Three columns leave the object type to the caller; with no type given, the code could not be
  // looked up.
  if (n == 3 && type == 0) return -1;
  if (n == 4) {
    // The four-column form names its type in the second column, and that type replaces the
    // caller's.
    rec_type = qo_name_to_type(col(1));
    if (rec_type == 0) {
      qo_err_arg(err, QO_ERR_LEVEL_ERROR, QO_ERR_CAT_OBJEDIT, 223, where, 's', col(1));
      return -1;
    }
  }
  const int code = code_of(col(0), rec_type, nullptr);
  if (code == 0) {
    qo_err_arg(err, QO_ERR_LEVEL_ERROR, QO_ERR_CAT_OBJEDIT, 101, where, 's', col(0));
    return -1;
  }
  qo_db_rec_areainfo& a = rec->body.areainfo;
  a.code = code;
  a.objtype = rec_type;
  // Counting from the end serves both forms: folder and area are columns 1 and 2 of three, or 2
  // and 3 of four.
  set_utf16(a.folder, col(n - 2), 256);
  set_utf16(a.area, col(n - 1), 80);
  return 0;
}

int qo_db_csv_save_areainfo(const qo_db_ff_rec* rec, int type, char* buffer, int options) {
  const qo_db_rec_areainfo& a = rec->body.areainfo;
  Writer w(buffer, type, options);
  // The type kept in the record comes before the argument, since a four-column line may have named
  // another type than the caller's.
  w.first_code(a.objtype != 0 ? a.objtype : type, a.code);
  w.quoted_u(a.folder);
  w.quoted_u(a.area);
  return w.end();
}

void qo_db_csv_syntax_areainfo(FILE* file, const char* typeword, int options) {
  syntax_line(file, typeword, options, "coordsys-code, \"category\", \"area-name\"");
}

// ---- area code ---------------------------------------------------------------------------------

int qo_db_csv_load_areacode(qo_db_ff_rec* rec, int type, const qo_token_list* tokens, const char* where,
                            qo_errext* err) {
  Reader r(type, tokens, where, err);
  if (!r.count_is(r.columns() >= 2)) return -1;
  const int code = r.code(0, type, 101);
  if (!r.ok()) return -1;
  qo_db_rec_areacode& a = rec->body.areacode;
  a.code = code;
  a.areacode = qo_atoi(r.col(1));
  a.accuracy = 0;
  // Only transformations have an accuracy; for other types the field stays 0 and a third column is
  // not looked at.
  if (type == kGeogtran || type == kVerttran) {
    const char* text = r.col(2);
    int ok = 0;
    // An empty or missing column gives 999.0. Since the writer puts the accuracy out for every
    // transformation, such a line gains a third column with that value when it is saved.
    a.accuracy = text[0] == 0 ? 999.0 : qo_atod_chk(text, &ok);
    if (text[0] != 0 && ok == 0) {
      // Reported, and still accepted with the number at the start of the column.
      qo_err_arg(err, QO_ERR_LEVEL_ERROR, QO_ERR_CAT_STRING, 475, where, 's', text);
      a.accuracy = qo_atod(text);
    }
  }
  return 0;
}

int qo_db_csv_save_areacode(const qo_db_ff_rec* rec, int type, char* buffer, int options) {
  const qo_db_rec_areacode& a = rec->body.areacode;
  // The buffer is emptied before the type test, so a caller that prints it after a return of 0
  // prints nothing.
  buffer[0] = 0;
  if ((type & (kGeogcs | kProjcs | kGeoxyzcs | kVertcs | kHvcoordsys | kGeogtran | kVerttran)) == 0) return 0;
  Writer w = plain_writer(buffer, type, options);
  w.first_code(type, a.code);
  w.decimal(a.areacode);
  if (type == kGeogtran || type == kVerttran) w.number(a.accuracy);
  return w.end();
}

void qo_db_csv_syntax_areacode(FILE* file, const char* typeword, int options) {
  syntax_line(file, typeword, options, "object-code, areacode [, accuracy]");
}

// ---- version -----------------------------------------------------------------------------------

int qo_db_csv_load_version(qo_db_ff_rec* rec, int type, const qo_token_list* tokens, const char* where,
                           qo_errext* err) {
  Reader r(type, tokens, where, err);
  if (!r.count_is(r.columns() >= 2)) return -1;
  const int code = r.code(0, type, 101);
  if (!r.ok()) return -1;
  qo_db_rec_version& v = rec->body.version;
  v.code = code;
  set_text(v.authname, r.col(1), sizeof v.authname);
  // Two columns are enough for a line to be accepted, so the version text is optional.
  set_text(v.authver, r.col(2), sizeof v.authver);
  return 0;
}

int qo_db_csv_save_version(const qo_db_ff_rec* rec, int type, char* buffer, int options) {
  const qo_db_rec_version& v = rec->body.version;
  Writer w = plain_writer(buffer, type, options);
  w.first_code(type, v.code);
  w.quoted(v.authname);
  w.quoted(v.authver);
  return w.end();
}

void qo_db_csv_syntax_version(FILE* file, const char* typeword, int options) {
  syntax_line(file, typeword, options, "object-code, authority, version");
}

// ---- exception ---------------------------------------------------------------------------------

int qo_db_csv_load_exception(qo_db_ff_rec* rec, int type, const qo_token_list* tokens, const char* where,
                             qo_errext* err) {
  Reader r(type, tokens, where, err);
  if (!r.count_is(r.columns() == 6 || r.columns() == 10)) return -1;
  int cs = 0, grid = 0;
  // The table's type decides how the codes are looked up, so it has to be settled before the first
  // column is read.
  if (!exception_types(type, &cs, &grid)) return -1;
  // A six-column line takes its four later columns from the grid columns.
  const int base = r.columns() == 10 ? 6 : 2;
  // The entry is gathered in a local and copied only when every code has passed, so a refused line
  // changes nothing in the record.
  qo_db_rec_exception e;
  e.crs_code1 = r.code(0, cs, 101);
  e.crs_code2 = r.code(1, cs, 101);
  e.grid_code1 = r.code(2, grid, 101);
  e.grid_dir1 = qo_atoi(r.col(3));
  // The second grid of a pair is optional, with 0 for none; the first one, in column 2, is
  // required.
  e.grid_code2 = r.optional_code(4, grid);
  e.grid_dir2 = qo_atoi(r.col(5));
  e.nong_code1 = r.code(base, grid, 101);
  e.nong_dir1 = qo_atoi(r.col(base + 1));
  e.nong_code2 = r.optional_code(base + 2, grid);
  e.nong_dir2 = qo_atoi(r.col(base + 3));
  if (!r.ok()) return -1;
  rec->body.exception = e;
  return 0;
}

int qo_db_csv_save_exception(const qo_db_ff_rec* rec, int type, char* buffer, int options) {
  int cs = 0, grid = 0;
  if (!exception_types(type, &cs, &grid)) return 0;
  const qo_db_rec_exception& e = rec->body.exception;
  Writer w(buffer, type, options);
  w.first_code(cs, e.crs_code1, false);
  w.code(cs, e.crs_code2, false);
  // All four steps are written, so an entry read from six columns is saved with ten. The order
  // must match the reader's: both grid steps, then both nong steps, each as code and direction.
  const int pairs[4][2] = {{e.grid_code1, e.grid_dir1}, {e.grid_code2, e.grid_dir2}, {e.nong_code1, e.nong_dir1},
                           {e.nong_code2, e.nong_dir2}};
  for (const auto& p : pairs) {
    w.code(grid, p[0], true);
    w.decimal(p[1], false);
  }
  return w.end();
}

void qo_db_csv_syntax_exception(FILE* file, const char* typeword, int options) {
  syntax_line(file, typeword, options,
              "crs_code1, crs_code2, grid_code1, grid_dir1, grid_code2, grid_dir2 [, nong_code1, nong_dir1, "
              "nong_code2, nong_dir2]");
}

// ---- GCS-VCS pair ------------------------------------------------------------------------------

int qo_db_csv_load_gcsvcs(qo_db_ff_rec* rec, int type, const qo_token_list* tokens, const char* where,
                          qo_errext* err) {
  // The pair belongs to both types, so either may be given, but the columns do not swap: the
  // geographic code comes first in both cases.
  if (type != kGeogcs && type != kVertcs) return -1;
  Reader r(type, tokens, where, err);
  if (!r.count_is(r.columns() == 2)) return -1;
  const int gcs = r.code(0, kGeogcs, 101);
  const int vcs = r.code(1, kVertcs, 101);
  if (!r.ok()) return -1;
  rec->body.gcsvcs = {gcs, vcs};
  return 0;
}

int qo_db_csv_save_gcsvcs(const qo_db_ff_rec* rec, int type, char* buffer, int options) {
  // For any other type nothing is written, and the buffer keeps its old contents; callers must go
  // by the returned 0.
  if (type != kGeogcs && type != kVertcs) return 0;
  Writer w = plain_writer(buffer, type, options);
  w.first_code(kGeogcs, rec->body.gcsvcs.geogcs, false);
  w.code(kVertcs, rec->body.gcsvcs.vertcs);
  return w.end();
}

void qo_db_csv_syntax_gcsvcs(FILE* file, const char* typeword, int options) {
  syntax_line(file, typeword, options, "gcs-code, vcs-code", true);
}

// ---- metadata (older file form) ----------------------------------------------------------------

int qo_db_csv_load_metadata(qo_db_ff_rec* rec, int type, const qo_token_list* tokens, const char* where,
                            qo_errext* err) {
  Reader r(type, tokens, where, err);
  if (!r.count_is(r.columns() == 11)) return -1;
  // The type is read from the second column before the code in the first, because the code can
  // only be looked up once its type is known. The type argument plays no part in that look-up.
  const int objtype = qo_name_to_type(r.col(1));
  if (objtype == 0) {
    // Without a type the code can't be resolved either, so both columns are reported before the
    // line is refused.
    r.fail(104, r.col(1));
    r.fail(101, r.col(0));
    return -1;
  }
  const int code = r.code(0, objtype, 101);
  if (!r.ok()) return -1;
  qo_db_ff_metadata& m = rec->body.metadata;
  m.objtype = objtype;
  m.objcode = code;
  set_text(m.extent.name, r.col(2), 80);
  // The bounds stand in the order west, south, east, north. Columns 7 and 8 are not read, so the
  // accuracy follows from column 9.
  m.extent.west = qo_atod(r.col(3));
  m.extent.south = qo_atod(r.col(4));
  m.extent.east = qo_atod(r.col(5));
  m.extent.north = qo_atod(r.col(6));
  m.accuracy = qo_atod(r.col(9));
  m.extent.code = qo_atoi(r.col(10));
  return 0;
}

// Writes the eleven columns that qo_db_csv_load_metadata requires; adding or dropping one would
// make the reader refuse the line.
int qo_db_objedit_csv_metadata(const qo_db_ff_rec* rec, int type, char* buffer, int options) {
  const qo_db_ff_metadata& m = rec->body.metadata;
  char name[84];
  qo_strncpy(name, m.extent.name, 80);
  Writer w(buffer, type, options);
  w.first_code(m.objtype, m.objcode, false);
  w.column(qo_type_to_name(m.objtype));
  w.quoted(name);
  w.number(m.extent.west);
  w.number(m.extent.south, false);
  w.number(m.extent.east);
  w.number(m.extent.north, false);
  // This and the next number only hold the places of columns 7 and 8, which have no field in the
  // record. Without them the accuracy and the extent code would move out of columns 9 and 10.
  w.number(0);
  w.number(kDegree);
  w.number(m.accuracy);
  w.decimal(m.extent.code);
  return w.end();
}

}  // extern "C"
