// Shared pieces of the definition-line readers and writers: a column reader that skips the type
// word, checks the column count and reports each failed column under the entry's location, and a
// line builder that writes the type word, aligned first column, quoted texts and codes, single- or
// multi-line. Not part of the exported interface.
#pragma once

#include <cstdio>

#include "crs/db/qo_db_csv.h"

namespace csvline {

enum : int {
  kGeogcs = 0x1, kProjcs = 0x2, kCoordsys = 0x3, kGeoxyzcs = 0x4, kVertcs = 0x8, kHvcoordsys = 0x10,
  kDatum = 0x20, kVdatum = 0x40, kHvdatum = 0x60, kGeogtran = 0x80, kLinunit = 0x100, kAngunit = 0x200,
  kPrimem = 0x400, kSpheroid = 0x800, kMethod = 0x1000, kProjection = 0x4000, kParameter = 0x8000,
  kVerttran = 0x80000, kVtmethod = 0x100000, kParamunit = 0x200000, kScaleunit = 0x400000,
  kExtent = 0x2000000, kAreaunit = 0x4000000, kTimeunit = 0x8000000
};

constexpr int kDatasetParameter = 100047;

// Reads the columns of one tokenized entry. Reports go to err at level error, named by where, in
// the object-edit category (475 in the definition-string category); any report rejects the line.
class Reader {
 public:
  // type_bits: the types whose name may stand in front as a type word.
  Reader(int type_bits, const qo_token_list* tokens, const char* where, qo_errext* err);

  int columns() const { return count_ - first_; }
  const char* col(int i) const;  // "" for a missing column
  bool has_typeword() const { return first_ == 1; }
  bool ok() const { return ok_; }

  // Reports 103 (with the count of the column-count rule) unless valid; answers valid.
  bool count_is(bool valid);
  void fail(int code, const char* arg);
  void fail_count(int code, int value);
  void fail_plain(int code);

  // A mandatory code column of the wanted type bits; 0 after reporting msg with the column.
  int code(int i, int wanted, int msg, int* found_type = nullptr);
  // An optional code column: 0, without a report, when empty or not a code of the wanted bits.
  int optional_code(int i, int wanted, int* found_type = nullptr);
  // A number column; 475 (category 16) when the whole column is not a number (parsed cleared).
  double number(int i, bool* parsed = nullptr);

 private:
  const qo_token_list* toks_;
  const char* where_;
  qo_errext* err_;
  int count_;
  int first_ = 0;
  bool ok_ = true;
};

// The code of a column text for the wanted type bits, with the type bit found; 0 when none.
int code_of(const char* text, int wanted, int* found_type);

// Stores a name column: ASCII text into name, anything else into uname as UTF-16 (79 at most).
void set_name(qo_db_ff_rec* rec, const char* text);
// A UTF-8 column into a UTF-16 field of the given size in units.
void set_utf16(qo_uchar* dst, const char* text, int units);
// A text column into an 8-bit field of the given size.
void set_text(char* dst, const char* text, int size);
// The name of a record as UTF-8: uname when it is set, else name.
const char* name_text(const qo_db_ff_rec* rec, char* buffer, int size);

// Builds one entry into a writer's buffer (QO_DB_CSV_LINE_SIZE bytes).
class Writer {
 public:
  // multiline_form: whether the kind has a multi-line form at all.
  Writer(char* buffer, int type, int options, bool multiline_form = true);

  // The first column: right-aligned in six characters unless align is false.
  void first(const char* text, bool align = true);
  void first_code(int type, int code, bool align = true);
  // Further columns; with the multi-line form each starts a continuation line when new_line is set.
  void column(const char* text, bool new_line = true);
  void quoted(const char* text, bool new_line = true);
  void quoted_u(const qo_uchar* text, bool new_line = true);
  void code(int type, int code, bool new_line = true);
  void number(double value, bool new_line = true);
  void decimal(int value, bool new_line = true);
  // Parameter pairs of the used slots: code (parameter type) and value, one pair per line.
  void parameters(const qo_db_parm_slot* slots);
  // Ends the entry: one line feed, or two for a multi-line entry. Answers the length written.
  int end();

 private:
  void append(const char* text);
  void separator(bool new_line);

  char* buf_;
  int len_ = 0;
  int options_;
  bool multiline_;
};

// Writes "# syntax: [%s,] " (or "# syntax: %s, " with the single-file bit) and the column text.
void syntax_line(FILE* file, const char* typeword, int options, const char* columns, bool always_bracketed = false);

}  // namespace csvline
