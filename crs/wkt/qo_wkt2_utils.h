// Helpers shared by the WKT2 readers and writers, beside the WKT1 ones they reuse
// (qo_wkt_utils.h: extents, keyword tests, reports, numbers, synonym mapping, the element
// text composition): the read state of an element, the child and identifier readers with
// their keep-the-first-failure rule, the header values of objects read, the written name
// and the identifier the flags ask for, and the text reader skeleton.
#ifndef QO_WKT2_UTILS_H
#define QO_WKT2_UTILS_H

#include "crs/core/qo_string.h"
#include "crs/core/qo_unicode.h"
#include "crs/wkt/qo_wkt2.h"
#include "crs/wkt/qo_wkt_utils.h"

namespace qo_wkt2 {

using qo_wkt::Own;
using qo_wkt::TokenReader;

constexpr int kStrWkt2 = 0x100000;
// Scratch of nested identifiers, units, the ellipsoid inside a datum and metadata pieces.
constexpr int kSmallBuf = 512;
constexpr double kDegree = 0.017453292519943295;  // radians per degree

// Failures of one element read. A value of the element's own that failed is noted and the
// children are still read; a child that failed or came twice ends the children loop when
// the caller gave an error record.
struct ReadState {
    bool noted = false;
    bool failed = false;
    bool any() const { return noted || failed; }
    bool go_on(const qo_errext* err) const { return !(failed && err); }
};

// Token i stands deeper than the contents of an element at depth (or lies outside the
// extent): a value that was written as a nested element or is missing.
bool deeper(const qo_wkt_tokens* t, int i, int end, int depth);

// Files a report after the element has already failed without taking the first failure
// out of the error record.
template <class F>
void* keep_first(qo_errext* err, const ReadState& st, F f)
{
    return qo_wkt::keep_first(err, st.any(), f);
}

// Reads the child at token i into slot with reader and steps i past it. A filled slot
// gives dup (the element's name as object name and message). A child that fails to read
// marks the element failed, or, with absent_on_failure and no error record, leaves the
// slot empty as if the child were not there.
void read_child(const qo_wkt_tokens* t, int& i, int end, Own& slot, int dup, const char* elem_name,
                TokenReader reader, const char* auth, qo_errext* err, ReadState& st,
                bool absent_on_failure = false);
// The ID or AUTHORITY child at token i, when it is one; false otherwise.
bool read_id(const qo_wkt_tokens* t, int& i, int end, Own& id, const char* elem_name,
             qo_errext* err, ReadState& st);

// Status 2, the WKT2 kind, the first-given name (when not empty) and the identifier.
void finish(void* obj, const char* orig, Own& id);

// The name to write: internal with 0x80, the synonym lookup's answer under a synonym
// authority, else the first-given name when there is one, else the internal name.
const char* written_name(const void* obj, int type, const char* auth, int flags, char* buf);
// Writes into buf (kSmallBuf) the ID the flags ask for; answers the flags of the nested
// elements (bits 0 and 1 cleared when only the outermost element carries an ID).
int id_text(const void* obj, int flags, char* buf);

// Text reader: tokenize with keyword and alt, pass a tokenizer report on under type_kw,
// read from token 0.
void* from_text(const char* text, const char* auth, qo_errext* err, const char* keyword,
                const char* alt, const char* type_kw, TokenReader reader);

}  // namespace qo_wkt2

#endif
