// Helpers shared by the WKT2 readers and writers, beside the WKT1 ones they reuse
// (qo_wkt_utils.h: extents, keyword tests, reports, numbers, synonym mapping, the element
// text composition): the read state of an element, the child and identifier readers with
// their keep-the-first-failure rule, the header values of objects read, the written name
// and the identifier the flags ask for, and the text reader skeleton.
#ifndef QO_WKT2_UTILS_H
#define QO_WKT2_UTILS_H

#include "crs/core/qo_string.h"
#include "crs/core/qo_unicode.h"
#include "crs/core/qo_parameter.h"
#include "crs/core/qo_unit.h"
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

// The reader of a unit element by its keyword: the bare UNIT as a generic unit, the others
// by the reader of their kind; null for any other keyword.
TokenReader unit_reader(const char* keyword);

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

// ---- Coordinate reference systems and operations ----

constexpr int kCsBuf = qo_wkt::kCsBuf;  // scratch of a nested system or datum

// Reports code with the element's name as object name and message, keeping an earlier
// failure in the error record, and marks the element failed.
void fail(qo_errext* err, ReadState& st, int code, const char* elem_name);

// An axis held while its system is read, deleted with the unit it refers to.
struct AxisDel {
    void operator()(void* p) const;
};
using AxisOwn = std::unique_ptr<void, AxisDel>;

// Reads the AXIS child at token i into the first empty one of n held axes; one more gives
// 476. Without an error record an axis that fails to read counts as absent.
void read_axis(const qo_wkt_tokens* t, int& i, int end, AxisOwn* axes, int n, const char* elem_name,
               const char* auth, qo_errext* err, ReadState& st);
// The unit of an axis (null without an axis or a unit).
const qo_unit* axis_unit(const AxisOwn& axis);
// The unit both axes of a horizontal system carry: null when neither carries one; one
// without the other gives 478, two that differ in name or factor 477.
const qo_unit* axes_unit(const AxisOwn* axes, const char* elem_name, qo_errext* err, ReadState& st);

// AREA, BBOX and, with accuracy, OPERATIONACCURACY among the element's own children (the
// first of each), joined into one metadata object; null when there is none. A piece that
// fails to read is left out; an earlier failure stays in the error record.
void* read_extents(const qo_wkt_tokens* t, int start, int end, bool accuracy, const char* auth,
                   qo_errext* err, const ReadState& st);

// The 24 parameter slots of a system or operation being read.
struct Slots {
    void* p[24] = {};
    Slots() = default;
    Slots(const Slots&) = delete;
    Slots& operator=(const Slots&) = delete;
    ~Slots() { clear(); }
    void clear();
    qo_parameter** get() { return reinterpret_cast<qo_parameter**>(p); }
    // The constructor took them.
    void release();
};

// Places a parameter in the slot of the parameter-list row its code gives (the name as
// mapped by the synonyms): 423 for a name in no row, 424 for a row not valid for the
// object (mask), 411 for a filled slot, each with "<element>: <name as written>"; the
// refused parameter is deleted.
bool place_parameter(void* parm, int mask, Slots& slots, const char* elem_name, qo_errext* err);
// Reads the PARAMETER or PARAMETERFILE child at token i with reader and places it; a
// parameter that fails to read or is refused marks the element failed.
void read_parameter(const qo_wkt_tokens* t, int& i, int end, TokenReader reader, int mask, Slots& slots,
                    const char* elem_name, const char* auth, qo_errext* err, ReadState& st);
// PARAMETER text with the unit text after its value (none when unit is null or empty).
int parameter_text(const void* parm, const char* auth, int flags, const char* unit, int size, char* dst);

// The metadata text of a system or operation, empty with flag 0x8000.
void metadata_text(const void* md, const char* auth, int flags, char* buf);

}  // namespace qo_wkt2

#endif
