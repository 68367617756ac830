// XML elements of the object types of the XML-file database: geographic, projected, geocentric
// and compound coordinate systems, datums, geographic transformations, the six unit kinds, prime
// meridians, spheroids and extents, with the shared rules of every element (attribute reader,
// code, number, name and parameter writers). Each type has an element reader (attributes
// checked in order, each failure reported, the record filled only when all pass) and a writer.
#include <cstring>

#include "crs/core/qo_deflists.h"
#include "crs/core/qo_header.h"
#include "crs/core/qo_unicode.h"
#include "crs/db/qo_db_xml_internal.h"
#include "crs/db/qo_factory_string.h"

namespace xmlrec {

// Clears ok_ without stopping the caller, so a loader can go on to check its later attributes and
// reject the record once, at its ok() test. Code 475 is reported in the string category and every
// other code in the object-edit category. A null argument is reported as an empty string.
void Reader::fail(int code, const char* arg) {
  ok_ = false;
  const int category = code == 475 ? QO_ERR_CAT_STRING : QO_ERR_CAT_OBJEDIT;
  qo_err_arg(err_, QO_ERR_LEVEL_ERROR, category, code, where_, 's', arg != nullptr ? arg : "");
}

// For a failure that has no single attribute text to quote, such as the compound system that
// refers to neither of its two parts.
void Reader::fail_plain(int code) {
  ok_ = false;
  qo_err_set(err_, QO_ERR_LEVEL_ERROR, QO_ERR_CAT_OBJEDIT, code, where_);
}

// Reads a required code. A zero from code_of is the failure, reported with the raw attribute text,
// and it is also returned, so the result may be used only after ok() has been tested.
int Reader::code(const char* name, int wanted, int msg, int* found_type) {
  const int c = csvline::code_of(attr(name), wanted, found_type);
  if (c == 0) fail(msg, attr(name));
  return c;
}

// Tries each single type bit outside the wanted mask and asks whether the text is a defined name
// of that type. The last bit tried is 0x8000000, the highest in the type table; the shift after it
// gives 0x10000000, which still fits an int and ends the loop.
bool names_other_type(const char* text, int wanted) {
  for (int bit = 1; bit <= 0x8000000; bit <<= 1) {
    int mask = 0;
    if ((bit & wanted) == 0 && qo_factory_defstring_to_int(bit, &mask, text) > 0) return true;
  }
  return false;
}

// Has three outcomes: a nonzero code that was found; 0 for an empty text, a written zero or a text
// that no type knows; and -1, already reported, for a text that names an object of another type.
// Callers must keep 0 and -1 apart.
int Reader::optional_code(const char* name, int wanted, int msg, int* found_type) {
  const char* text = attr(name);
  const int c = csvline::code_of(text, wanted, found_type);
  // The digit test separates a written zero from a name, because qo_atoi gives 0 for both: "0"
  // returns here quietly, while a name goes on to the search through the other types.
  if (c != 0 || text[0] == 0 || (qo_atoi(text) == 0 && qo_isdigit(static_cast<unsigned char>(text[0])) != 0)) return c;
  if (!names_other_type(text, wanted)) return 0;
  fail(msg, text);
  return -1;
}

// Unreadable text is reported here with 475. The parsed flag lets the caller skip its own range
// test afterwards, so that one bad number gives one message and not two.
double Reader::number_text(const char* text, bool* parsed) {
  int ok = 0;
  const double v = qo_atod_chk(text, &ok);
  if (ok == 0) fail(475, text);
  if (parsed != nullptr) *parsed = ok != 0;
  return v;
}

double Reader::number(const char* name, bool* parsed) { return number_text(attr(name), parsed); }

qo_xd* new_element(int type, int mode) { return qo_xd_new_grp_e(qo_type_to_name(type), mode); }

// False means that a value short enough to be stored could not be added. The writers chain these
// calls with &&, so the first false stops the later attributes.
bool add_text(qo_xd* e, const char* name, const char* value) {
  // A value longer than an attribute holds is left out, as the element tree does.
  return qo_xd_add_attr(e, name, value) == 0 || std::strlen(value) > QO_XD_TEXT_MAX;
}

// Only the macro bit of the options reaches the converter. What is written is the pointer it
// returns, which need not be the local buffer, so the attribute has to be added before this
// function returns.
bool add_code(qo_xd* e, const char* name, int type, int code, int options) {
  char text[80];
  return add_text(e, name, qo_db_ff_macro_to_mname(type, code, text, options & QO_DB_XML_OPT_MACRO));
}

bool add_decimal(qo_xd* e, const char* name, int value) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", value);
  return add_text(e, name, text);
}

bool add_number(qo_xd* e, const char* name, double value) {
  char text[QO_DTOA_BUF_SIZE];
  return add_text(e, name, qo_dtoa(text, 16, value));
}

// The bytes argument bounds the UTF-8 result and is itself cut to the local buffer. Callers pass
// three bytes for each UTF-16 unit, the most one unit can need: 80 units give 240 and the 16 of an
// abbreviation give 48.
bool add_utf16(qo_xd* e, const char* name, const qo_uchar* text, int bytes) {
  char utf8[1024];
  qo_str_uni_to_utf8(utf8, text, bytes < static_cast<int>(sizeof utf8) ? bytes : static_cast<int>(sizeof utf8));
  return add_text(e, name, utf8);
}

// The narrow name wins whenever it has text; the UTF-16 name is used only when the narrow one is
// empty. When both are empty the attribute is still added, with an empty value.
bool add_name(qo_xd* e, const qo_db_ff_rec* rec) {
  if (rec->name[0] == 0 && rec->uname[0] != 0) return add_utf16(e, "name", rec->uname, 240);
  char name[80];
  qo_strncpy(name, rec->name, sizeof name);
  return add_text(e, "name", name);
}

// Checks one child and hands back its texts. An unknown code is not a failure here: pc becomes 0
// and the caller's list lookup decides. The tag is compared without regard to case.
bool parameter_child(Reader& r, const qo_xd* c, const char** code_text, const char** value, int* pc) {
  if (qo_strcmp_ci(c->name, "parameter") != 0) {
    r.fail(604, c->name);
    return false;
  }
  *code_text = qo_xd_get_attr(c, "code", "");
  *value = qo_xd_get_attr(c, "value", "");
  // Tested before any number is parsed, so the message can name the parameter that lacks a value
  // instead of quoting an empty text.
  if ((*value)[0] == 0) {
    r.fail(116, *code_text);
    return false;
  }
  *pc = csvline::code_of(*code_text, kParameter, nullptr);
  return true;
}

// Puts each value in the slot given by its row in the parameter list, whatever the order of the
// children. The slots must arrive zeroed, because a nonzero code marks a slot as taken. A bad
// child is reported and the loop goes on, so one pass finds the faults of all children.
void read_parameters(Reader& r, int type, qo_db_parm_slot* slots, char* dataset, int dup) {
  for (const qo_xd* c = r.element()->child; c != nullptr; c = c->next) {
    const char* code_text = nullptr;
    const char* value = nullptr;
    int pc = 0;
    if (!parameter_child(r, c, &code_text, &value, &pc)) continue;
    const qo_parmlist_entry* row = qo_parmlist_from_code(pc);
    if (row == nullptr) {
      r.fail(218, code_text);
    } else if ((row->mask & type) == 0) {
      // The parameter exists but its mask does not include this object type, for instance one that
      // belongs only to transformations inside a projected system.
      r.fail(110, code_text);
    } else if (dataset != nullptr && pc == kDatasetParameter) {
      // The value of this parameter is a name and not a number, so it goes to the dataset text and
      // takes no slot. With a null dataset the parameter is handled like the numeric ones.
      qo_strncpy(dataset, value, 80);
    } else if (slots[row->index].code != 0) {
      // The caller chooses the message for a repeated parameter: 107 for projected systems and 128
      // for geographic transformations.
      r.fail(dup, code_text);
    } else {
      // The slot is taken before its number is parsed. A bad number therefore still counts for the
      // duplicate test, and it clears ok_, which keeps the half-read slots out of the record.
      slots[row->index].code = pc;
      slots[row->index].value = r.number_text(value);
    }
  }
}

// Walks a fixed 24 slots, so the array passed in must have at least that many. Gaps do no harm,
// since qo_db_xml_add_param reports success for an empty slot. The first failure ends the loop and
// also skips the dataset.
bool write_parameters(qo_xd* e, const qo_db_parm_slot* slots, const char* dataset, int options, int mode) {
  bool ok = true;
  for (int i = 0; i < 24 && ok; ++i) {
    // A dataset held in a slot is written once, by name, in the dataset child.
    if (dataset != nullptr && slots[i].code == kDatasetParameter) continue;
    ok = qo_db_xml_add_param(e, &slots[i], options, mode) == 0;
  }
  if (ok && dataset != nullptr && dataset[0] != 0) {
    qo_xd* c = qo_xd_new_grp_e("parameter", mode);
    // Until qo_xd_add_item links the child to the element, this function owns it and has to free
    // it when an attribute cannot be added.
    ok = c != nullptr && add_code(c, "code", kParameter, kDatasetParameter, options) && add_text(c, "value", dataset);
    if (ok) {
      qo_xd_add_item(e, c);
    } else {
      qo_xd_free_list(c);
    }
  }
  return ok;
}

}  // namespace xmlrec

namespace xmlobjects {

using namespace xmlrec;

qo_db_type_data& data(qo_db_ff_rec* rec) { return rec->body.data; }
const qo_db_type_data& data(const qo_db_ff_rec* rec) { return rec->body.data; }

// A record element with its code and name.
qo_xd* header_element(const qo_db_ff_rec* rec, int type, int options, int mode) {
  // A null result covers both a failed allocation and a failed header, and in the second case the
  // element is already freed. Callers therefore need one null test and have nothing to release.
  qo_xd* e = new_element(type, mode);
  if (e != nullptr && qo_db_xml_save_hdr(rec, e, type, options) != 0) {
    qo_xd_free_list(e);
    return nullptr;
  }
  return e;
}

// The code of a projection or method that must name a row of its list (msg otherwise).
template <class Lookup>
int listed_code(Reader& r, const char* name, int type, int msg, Lookup lookup) {
  // Two conditions share one message: the text must resolve to a code of this type, and the code
  // must have a row in the list searched by lookup. The zero returned on failure is never stored,
  // as the loaders stop at ok().
  const int c = csvline::code_of(r.attr(name), type, nullptr);
  if (c == 0 || lookup(c) == nullptr) {
    r.fail(msg, r.attr(name));
    return 0;
  }
  return c;
}

// Shared reader of the six unit kinds. A refcode_type of 0 marks a kind without a reference unit,
// and its refcode attribute is then not looked at. The record is written only after every check
// has passed.
int load_unit(qo_db_ff_rec* rec, int type, int refcode_type, int refcode_msg, const qo_xd* e, const char* where,
              qo_errext* err) {
  Reader r(e, where, err);
  const int code = r.code("code", type, 101);
  bool parsed = false;
  const double factor = r.number("factor", &parsed);
  // Written as a negated comparison so that a NaN is refused too: NaN > 0 is false, just as it is
  // for 0 and for negative factors.
  if (parsed && !(factor > 0)) r.fail(113, r.attr("factor"));
  int refcode = 0;
  if (refcode_type != 0) {
    refcode = r.optional_code("refcode", refcode_type, refcode_msg);
    // A negative refcode has already been reported by optional_code. A zero goes on and is stored
    // as "no reference unit".
    if (refcode < 0) return -1;
  }
  if (!r.ok()) return -1;
  set_name(rec, r.attr("name"));
  // Angular units have no refcode: their fields end before it.
  qo_db_unit_data& u = data(rec).unit;
  u.code = code;
  u.factor = factor;
  qo_str_utf8_to_uni(u.display, r.attr("display"), 80);
  qo_str_utf8_to_uni(u.plural, r.attr("plural"), 80);
  qo_str_utf8_to_uni(u.abbreviation, r.attr("abbr"), 16);
  if (refcode_type != 0) u.refcode = refcode;
  return 0;
}

// A zero refcode is left out of the element, and load_unit turns an empty refcode text back into
// 0, so the two agree. The limits 240 and 48 match the 80 and 16 units that load_unit accepts.
qo_xd* save_unit(const qo_db_ff_rec* rec, int type, int refcode_type, int options, int mode) {
  const qo_db_unit_data& u = data(rec).unit;
  qo_xd* e = header_element(rec, type, options, mode);
  if (e == nullptr) return nullptr;
  bool ok = add_number(e, "factor", u.factor) && add_utf16(e, "display", u.display, 240) &&
            add_utf16(e, "plural", u.plural, 240) && add_utf16(e, "abbr", u.abbreviation, 48);
  if (ok && refcode_type != 0 && u.refcode != 0) ok = add_code(e, "refcode", refcode_type, u.refcode, options);
  return finish(e, ok);
}

}  // namespace xmlobjects

using namespace xmlobjects;

extern "C" {

// ---- shared helpers ----------------------------------------------------------------------------

int qo_db_xml_save_hdr(const qo_db_ff_rec* rec, qo_xd* element, int type, int options) {
  // The code is read through the common data member whatever type the record holds, so this works
  // only for types that keep their code in that same place. Extents do not come through here.
  if (rec == nullptr || element == nullptr) return -1;
  if (!add_code(element, "code", type, data(rec).code, options)) return -1;
  return add_name(element, rec) ? 0 : -1;
}

// A second exported name for qo_db_xml_save_hdr, with the same arguments and results.
int qo_db_xmledit_hdr_to_xd(const qo_db_ff_rec* rec, qo_xd* element, int type, int options) {
  return qo_db_xml_save_hdr(rec, element, type, options);
}

// A slot whose code is below 1 is empty, and writing nothing for it counts as success. This lets
// callers pass whole slot arrays without looking for the used ones first.
int qo_db_xml_add_param(qo_xd* element, const qo_db_parm_slot* slot, int options, int mode) {
  if (element == nullptr || slot == nullptr) return -1;
  if (slot->code < 1) return 0;
  qo_xd* c = qo_xd_new_grp_e("parameter", mode);
  if (c == nullptr) return -1;
  if (!add_code(c, "code", kParameter, slot->code, options) || !add_number(c, "value", slot->value)) {
    qo_xd_free_list(c);
    return -1;
  }
  qo_xd_add_item(element, c);
  return 0;
}

int qo_db_xmledit_add_param(qo_xd* element, const qo_db_parm_slot* slot, int options, int mode) {
  return qo_db_xml_add_param(element, slot, options, mode);
}

// Fills only the code and the name. The code is converted and tested before the record is touched,
// so a failure leaves the record as it was.
int qo_db_xml_load_hdr(qo_db_ff_rec* rec, const qo_xd* element, int type, qo_errext* err) {
  if (rec == nullptr || element == nullptr) return -1;
  const int code = qo_db_ff_mname_to_macro(type, 0, qo_xd_get_attr(element, "code", ""), err);
  if (code < 1) return -1;
  data(rec).code = code;
  set_name(rec, qo_xd_get_attr(element, "name", ""));
  return 0;
}

int qo_db_xmledit_xd_to_hdr(qo_db_ff_rec* rec, const qo_xd* element, int type, qo_errext* err) {
  return qo_db_xml_load_hdr(rec, element, type, err);
}

// ---- geogcs ------------------------------------------------------------------------------------

int qo_db_xml_load_geogcs(qo_db_ff_rec* rec, int, const qo_xd* e, const char* where, qo_errext* err) {
  Reader r(e, where, err);
  const int code = r.code("code", kGeogcs, 101);
  const int datum = r.code("datum", kDatum, 206);
  const int primem = r.code("primem", kPrimem, 213);
  const int angunit = r.code("angunit", kAngunit, 211);
  // The four codes are read before this single test, so one pass reports every bad attribute, and
  // a rejected element leaves the record unchanged.
  if (!r.ok()) return -1;
  set_name(rec, r.attr("name"));
  data(rec).geogcs = {code, datum, primem, angunit};
  return 0;
}

qo_xd* qo_db_xml_save_geogcs(const qo_db_ff_rec* rec, int, int options, int mode) {
  const qo_db_geogcs_data& d = data(rec).geogcs;
  qo_xd* e = header_element(rec, kGeogcs, options, mode);
  if (e == nullptr) return nullptr;
  return finish(e, add_code(e, "datum", kDatum, d.datum, options) && add_code(e, "primem", kPrimem, d.primem, options) &&
                       add_code(e, "angunit", kAngunit, d.angunit, options));
}

// ---- projcs ------------------------------------------------------------------------------------

int qo_db_xml_load_projcs(qo_db_ff_rec* rec, int, const qo_xd* e, const char* where, qo_errext* err) {
  Reader r(e, where, err);
  qo_db_projcs_data d;
  // The zero fill is what marks the parameter slots as free for read_parameters. Working in a
  // local copy also keeps a partly read definition out of the record.
  std::memset(&d, 0, sizeof d);
  d.code = r.code("code", kProjcs, 101);
  d.geogcs = r.code("geogcs", kGeogcs, 203);
  d.projection = listed_code(r, "projection", kProjection, 217, qo_projlist_from_code);
  d.linunit = r.code("linunit", kLinunit, 212);
  // No dataset buffer is given, because a projected system has no dataset text to fill.
  read_parameters(r, kProjcs, d.parms, nullptr, 107);
  if (!r.ok()) return -1;
  set_name(rec, r.attr("name"));
  data(rec).projcs = d;
  return 0;
}

qo_xd* qo_db_xml_save_projcs(const qo_db_ff_rec* rec, int, int options, int mode) {
  const qo_db_projcs_data& d = data(rec).projcs;
  qo_xd* e = header_element(rec, kProjcs, options, mode);
  if (e == nullptr) return nullptr;
  // The && chain fixes the order: the attributes are added first, and the parameter children only
  // when all of them succeeded.
  return finish(e, add_code(e, "geogcs", kGeogcs, d.geogcs, options) &&
                       add_code(e, "projection", kProjection, d.projection, options) &&
                       add_code(e, "linunit", kLinunit, d.linunit, options) &&
                       write_parameters(e, d.parms, nullptr, options, mode));
}

// ---- geoxyzcs ----------------------------------------------------------------------------------

int qo_db_xml_load_geoxyzcs(qo_db_ff_rec* rec, int, const qo_xd* e, const char* where, qo_errext* err) {
  Reader r(e, where, err);
  const int code = r.code("code", kGeoxyzcs, 101);
  const int geogcs = r.code("geogcs", kGeogcs, 203);
  const int unit = r.code("linunit", kLinunit, 212);
  if (!r.ok()) return -1;
  set_name(rec, r.attr("name"));
  data(rec).geoxyzcs = {code, geogcs, unit};
  return 0;
}

qo_xd* qo_db_xml_save_geoxyzcs(const qo_db_ff_rec* rec, int, int options, int mode) {
  const qo_db_geoxyzcs_data& d = data(rec).geoxyzcs;
  qo_xd* e = header_element(rec, kGeoxyzcs, options, mode);
  if (e == nullptr) return nullptr;
  return finish(e, add_code(e, "geogcs", kGeogcs, d.geogcs, options) && add_code(e, "linunit", kLinunit, d.linunit, options));
}

// ---- hvcoordsys --------------------------------------------------------------------------------

int qo_db_xml_load_hvcoordsys(qo_db_ff_rec* rec, int, const qo_xd* e, const char* where, qo_errext* err) {
  Reader r(e, where, err);
  const int code = r.code("code", kHvcoordsys, 101);
  const int coordsys = r.optional_code("coordsys", kCoordsys, 219);
  const int vertcs = r.optional_code("vertcs", kVertcs, 205);
  // Either part may be missing, but not both. A reference of the wrong type gives -1, which is not
  // 0: with coordsys -1 and vertcs 0 this message is skipped, since 219 was already reported, and
  // the ok() test below rejects the record.
  if (coordsys == 0 && vertcs == 0) {
    r.fail_plain(122);
    return -1;
  }
  if (!r.ok()) return -1;
  set_name(rec, r.attr("name"));
  data(rec).hvcoordsys = {code, coordsys, vertcs};
  return 0;
}

qo_xd* qo_db_xml_save_hvcoordsys(const qo_db_ff_rec* rec, int, int options, int mode) {
  const qo_db_hvcoordsys_data& d = data(rec).hvcoordsys;
  qo_xd* e = header_element(rec, kHvcoordsys, options, mode);
  if (e == nullptr) return nullptr;
  bool ok = true;
  // A part that is not set gets no attribute, which the loader reads back as 0.
  if (d.coordsys > 0) ok = add_code(e, "coordsys", kCoordsys, d.coordsys, options);
  if (ok && d.vertcs > 0) ok = add_code(e, "vertcs", kVertcs, d.vertcs, options);
  return finish(e, ok);
}

// ---- datum -------------------------------------------------------------------------------------

int qo_db_xml_load_datum(qo_db_ff_rec* rec, int, const qo_xd* e, const char* where, qo_errext* err) {
  Reader r(e, where, err);
  const int code = r.code("code", kDatum, 101);
  const int spheroid = r.code("spheroid", kSpheroid, 214);
  if (!r.ok()) return -1;
  set_name(rec, r.attr("name"));
  data(rec).datum = {code, spheroid};
  return 0;
}

qo_xd* qo_db_xml_save_datum(const qo_db_ff_rec* rec, int, int options, int mode) {
  qo_xd* e = header_element(rec, kDatum, options, mode);
  if (e == nullptr) return nullptr;
  return finish(e, add_code(e, "spheroid", kSpheroid, data(rec).datum.spheroid, options));
}

// ---- geogtran ----------------------------------------------------------------------------------

int qo_db_xml_load_geogtran(qo_db_ff_rec* rec, int, const qo_xd* e, const char* where, qo_errext* err) {
  Reader r(e, where, err);
  qo_db_geogtran_data d;
  // Besides freeing the parameter slots, the zero fill makes the dataset an empty text, which is
  // what stays when the element has no dataset parameter.
  std::memset(&d, 0, sizeof d);
  d.code = r.code("code", kGeogtran, 101);
  d.geogcs1 = r.code("geogcs1", kGeogcs, 203);
  d.geogcs2 = r.code("geogcs2", kGeogcs, 203);
  d.method = listed_code(r, "method", kMethod, 215, qo_methlist_from_code);
  read_parameters(r, kGeogtran, d.parms, d.dataset, 128);
  if (!r.ok()) return -1;
  set_name(rec, r.attr("name"));
  data(rec).geogtran = d;
  return 0;
}

qo_xd* qo_db_xml_save_geogtran(const qo_db_ff_rec* rec, int, int options, int mode) {
  const qo_db_geogtran_data& d = data(rec).geogtran;
  qo_xd* e = header_element(rec, kGeogtran, options, mode);
  if (e == nullptr) return nullptr;
  char dataset[81];
  // The bound is the size of the record's field and not that of the slightly different local
  // buffer.
  qo_strncpy(dataset, d.dataset, sizeof d.dataset);
  return finish(e, add_code(e, "geogcs1", kGeogcs, d.geogcs1, options) &&
                       add_code(e, "geogcs2", kGeogcs, d.geogcs2, options) &&
                       add_code(e, "method", kMethod, d.method, options) &&
                       write_parameters(e, d.parms, dataset, options, mode));
}

// ---- units -------------------------------------------------------------------------------------

#define QO_DB_XML_UNIT(name, bit, refbit, refmsg)                                                          \
  int qo_db_xml_load_##name(qo_db_ff_rec* rec, int, const qo_xd* e, const char* where, qo_errext* err) { \
    return load_unit(rec, bit, refbit, refmsg, e, where, err);                                             \
  }                                                                                                        \
  qo_xd* qo_db_xml_save_##name(const qo_db_ff_rec* rec, int, int options, int mode) {                     \
    return save_unit(rec, bit, refbit, options, mode);                                                     \
  }
// Each line defines the loader and the saver of one unit kind. Linear and area units refer to each
// other, each with its own message for a bad reference; the four others pass 0 and so have no
// refcode.
QO_DB_XML_UNIT(angunit, kAngunit, 0, 0)
QO_DB_XML_UNIT(linunit, kLinunit, kAreaunit, 124)
QO_DB_XML_UNIT(timeunit, kTimeunit, 0, 0)
QO_DB_XML_UNIT(paramunit, kParamunit, 0, 0)
QO_DB_XML_UNIT(scaleunit, kScaleunit, 0, 0)
QO_DB_XML_UNIT(areaunit, kAreaunit, kLinunit, 212)
#undef QO_DB_XML_UNIT

// ---- primem ------------------------------------------------------------------------------------

int qo_db_xml_load_primem(qo_db_ff_rec* rec, int, const qo_xd* e, const char* where, qo_errext* err) {
  Reader r(e, where, err);
  const int code = r.code("code", kPrimem, 101);
  bool parsed = false;
  const double lon = r.number("longitude", &parsed);
  // Both ends are allowed: 180 and -180 pass, while 180.5 is reported with 114. The negated form
  // refuses a NaN as well, and the parsed flag avoids a second message for unreadable text.
  if (parsed && !(lon >= -180.0 && lon <= 180.0)) r.fail(114, r.attr("longitude"));
  if (!r.ok()) return -1;
  set_name(rec, r.attr("name"));
  data(rec).primem = {code, 0, lon};
  return 0;
}

qo_xd* qo_db_xml_save_primem(const qo_db_ff_rec* rec, int, int options, int mode) {
  qo_xd* e = header_element(rec, kPrimem, options, mode);
  if (e == nullptr) return nullptr;
  return finish(e, add_number(e, "longitude", data(rec).primem.longitude));
}

// ---- spheroid ----------------------------------------------------------------------------------

int qo_db_xml_load_spheroid(qo_db_ff_rec* rec, int, const qo_xd* e, const char* where, qo_errext* err) {
  Reader r(e, where, err);
  const int code = r.code("code", kSpheroid, 101);
  bool parsed = false;
  const double axis = r.number("axis", &parsed);
  if (parsed && !(axis > 0)) r.fail(111, r.attr("axis"));
  // Needs no parsed flag because no range test follows; unreadable text still clears ok_. A file
  // value of 298.25 is stored as 1 / 298.25, about 0.0033529, while 0.0033529 itself or the 0 of a
  // sphere is stored as read.
  const double f = r.number("flattening");
  if (!r.ok()) return -1;
  set_name(rec, r.attr("name"));
  // A value above 1 is an inverse flattening.
  data(rec).spheroid = {code, 0, axis, f > 1 ? 1.0 / f : f};
  return 0;
}

qo_xd* qo_db_xml_save_spheroid(const qo_db_ff_rec* rec, int, int options, int mode) {
  // The flattening is written as its inverse, so a stored 0.0033529 becomes about 298.25 and the
  // loader inverts it again. The test for a positive value keeps the 0 of a sphere from being a
  // divisor.
  const qo_db_spheroid_data& d = data(rec).spheroid;
  qo_xd* e = header_element(rec, kSpheroid, options, mode);
  if (e == nullptr) return nullptr;
  return finish(e, add_number(e, "axis", d.semi_major_axis) &&
                       add_number(e, "flattening", d.flattening > 0 ? 1.0 / d.flattening : d.flattening));
}

// ---- extent ------------------------------------------------------------------------------------

int qo_db_xml_load_extent(qo_db_ff_rec* rec, int, const qo_xd* e, const char* where, qo_errext* err) {
  Reader r(e, where, err);
  const int code = qo_atoi(r.attr("areacode"));
  // The initialisers run from left to right, so failures are reported in the order slat, nlat,
  // llon, rlon.
  const double slat = r.number("slat"), nlat = r.number("nlat"), llon = r.number("llon"), rlon = r.number("rlon");
  if (!r.ok()) return -1;
  // An extent lives in its own member of the record body with its own name field, so set_name and
  // the common data member are not used for it.
  qo_db_rec_extent& x = rec->body.extent;
  x.code = code;
  qo_strncpy(x.name, r.attr("name"), 80);
  x.south = slat;
  x.north = nlat;
  x.west = llon;
  x.east = rlon;
  return 0;
}

qo_xd* qo_db_xml_save_extent(const qo_db_ff_rec* rec, int, int, int mode) {
  const qo_db_rec_extent& x = rec->body.extent;
  // Built without header_element, because an extent carries a plain decimal areacode where the
  // other types have a code that may be written as a macro.
  qo_xd* e = new_element(kExtent, mode);
  if (e == nullptr) return nullptr;
  char name[84];
  qo_strncpy(name, x.name, 80);
  return finish(e, add_decimal(e, "areacode", x.code) && add_text(e, "name", name) && add_number(e, "slat", x.south) &&
                       add_number(e, "nlat", x.north) && add_number(e, "llon", x.west) &&
                       add_number(e, "rlon", x.east));
}

}  // extern "C"
