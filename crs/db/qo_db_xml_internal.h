// Shared pieces of the XML element readers and writers of the XML-file database: an attribute
// reader that reports each failed check under the record's location and keeps going, and the
// writer helpers for codes, numbers and UTF-16 texts. Not part of the exported interface.
#pragma once

#include "crs/db/qo_db_csv_internal.h"
#include "crs/db/qo_db_xmledit.h"

namespace xmlrec {

using csvline::kAngunit;
using csvline::kAreaunit;
using csvline::kCoordsys;
using csvline::kDatum;
using csvline::kExtent;
using csvline::kGeogcs;
using csvline::kGeogtran;
using csvline::kGeoxyzcs;
using csvline::kHvcoordsys;
using csvline::kHvdatum;
using csvline::kLinunit;
using csvline::kMethod;
using csvline::kParameter;
using csvline::kParamunit;
using csvline::kPrimem;
using csvline::kProjcs;
using csvline::kProjection;
using csvline::kScaleunit;
using csvline::kSpheroid;
using csvline::kTimeunit;
using csvline::kVdatum;
using csvline::kVertcs;
using csvline::kVerttran;
using csvline::kVtmethod;

constexpr int kDatasetParameter = 100047;

// Reads the attributes of one record element. Reports go to err at level error, named by where,
// in the object-edit category (475 in the definition-string category); any report refuses it.
class Reader {
 public:
  Reader(const qo_xd* element, const char* where, qo_errext* err)
      : e_(element), where_(where != nullptr ? where : ""), err_(err) {}

  const qo_xd* element() const { return e_; }
  const char* where() const { return where_; }
  bool ok() const { return ok_; }
  // The attribute's text; "" when missing.
  const char* attr(const char* name) const { return qo_xd_get_attr(e_, name, ""); }

  void fail(int code, const char* arg);
  void fail_plain(int code);
  // A required code of the wanted types; 0 after reporting msg with the attribute's text.
  int code(const char* name, int wanted, int msg, int* found_type = nullptr);
  // An optional code: 0 when empty, 0 or no code; a code of another type is reported with msg
  // (answering -1).
  int optional_code(const char* name, int wanted, int msg, int* found_type = nullptr);
  // A number; 475 when the whole text is not one (parsed cleared).
  double number(const char* name, bool* parsed = nullptr);
  double number_text(const char* text, bool* parsed = nullptr);

 private:
  const qo_xd* e_;
  const char* where_;
  qo_errext* err_;
  bool ok_ = true;
};

// Whether a text names a code of a type outside the wanted ones.
bool names_other_type(const char* text, int wanted);

// A new record element of the type's name (upper case under the writer modes).
qo_xd* new_element(int type, int mode);
// Attribute writers; false when the attribute could not be added.
bool add_text(qo_xd* e, const char* name, const char* value);
bool add_code(qo_xd* e, const char* name, int type, int code, int options);
bool add_decimal(qo_xd* e, const char* name, int value);
bool add_number(qo_xd* e, const char* name, double value);
// A UTF-16 text as UTF-8 within bytes (cut at a whole character).
bool add_utf16(qo_xd* e, const char* name, const qo_uchar* text, int bytes);
// The record's name: the 8-bit name, or the UTF-16 name as UTF-8 when the 8-bit one is empty.
bool add_name(qo_xd* e, const qo_db_ff_rec* rec);
// Stores the name attribute as a definition line stores its name column.
using csvline::set_name;

// One parameter child: its code text, value and parameter code (0 when unknown); false after
// reporting a child that is no parameter (604) or has no value (116).
bool parameter_child(Reader& r, const qo_xd* c, const char** code_text, const char** value, int* pc);
// The parameter children of a record with slots: reads each child into the slots (dataset into
// dataset, when given) with the duplicate code dup; the record type's bit gates the codes.
void read_parameters(Reader& r, int type, qo_db_parm_slot* slots, char* dataset, int dup);
// Writes the used slots (a dataset held in a slot is left to the dataset child) and the dataset.
bool write_parameters(qo_xd* e, const qo_db_parm_slot* slots, const char* dataset, int options, int mode);

// Gives up the element when any attribute could not be added.
inline qo_xd* finish(qo_xd* e, bool ok) {
  if (ok) return e;
  qo_xd_free_list(e);
  return nullptr;
}

}  // namespace xmlrec
