// Shared pieces of the text-file backend: the line routines of each auxiliary record kind, the
// logical-line walk over an open definition file, the location text of an entry, and the
// code-range overlap check of the loaders. Not part of the exported interface.
#pragma once

#include <cstdio>
#include <map>

#include "crs/db/qo_coderange_index.h"
#include "crs/db/qo_db_objedit.h"

namespace objedit {

constexpr int kAreainfoTypes = 0xb;      // geogcs, projcs, vertcs
constexpr int kAreacodeTypes = 0x8009f;  // geogcs, projcs, geoxyzcs, vertcs, hvcoordsys, geogtran, verttran
constexpr int kLineSize = 3072;          // a logical line as read

struct KindRoutines {
  int rectype;
  qo_db_csv_load_rtn load;
  qo_db_csv_save_rtn save;
  qo_db_csv_syntax_rtn syntax;
  qo_db_objedit_save_rtn writer;
};

// A word of a backend's option text and the option bit it sets.
struct OptionWord {
  const char* word;
  int bit;
};

// The option bits of the words (any case) of useropts split at separators; unknown words are
// passed over.
int option_bits(const char* useropts, const char* separators, const OptionWord* words, int count);

// The routines of a record kind other than data; null for data and unknown kinds.
const KindRoutines* kind_routines(int rectype);

// Calls visit(text, first physical line) for every logical line that is not empty or a comment.
template <class Visit>
void read_lines(FILE* file, Visit visit) {
  char buf[kLineSize];
  int line = 1;
  for (;;) {
    const int n = qo_str_readline(file, buf, sizeof buf);
    if (n < 0) return;
    const int first = line;
    line += n;
    if (buf[0] == 0 || buf[0] == '#') continue;
    visit(buf, first);
  }
}

// "%s: %d" with the base name of the path and the line number.
void where_text(char* out, int size, const char* path, int line);

// The code ranges a loader checks its code-range rows against, per object type: the factory's
// entries of the type when its first row comes, then every row the loader keeps, so that each
// check answers as qo_factory_coderanges_overlap would, without walking every entry.
class KnownRanges {
 public:
  // Reports 135 naming the first known range that the range overlaps; answers whether it does.
  bool overlaps(int objtype, const qo_db_rec_coderange& range, const char* where, qo_errext* err);
  // A row the loader appended to the type's table.
  void kept(int objtype, const qo_db_rec_coderange& range);

 private:
  coderange_index::OverlapIndex& of(int objtype);
  std::map<int, coderange_index::OverlapIndex> by_type_;
  bool walk_ = false;  // set when the index ran out of memory: the factory's walk answers
};

// Appends an accepted entry to its table: the whole record for data rows, the body otherwise.
bool append_row(qo_db_ff_table* table, int rectype, const qo_db_ff_rec& rec);

// Removes repeated names and codes from a type's data rows (reports 129 and 102) and leaves them
// in code order. Names repeat only among current definitions: a code that the table's deprecation
// or code-change rows retire may share a name. Read those rows before.
void drop_duplicate_rows(qo_db_ff_table* table, qo_errext* err);

}  // namespace objedit
