// Helpers shared by the WKT1 readers and writers: the common first steps of every
// element reader, reports, number parsing, synonym mapping of names, the header values
// of objects read, the choice of the written name, the AUTHORITY/DISPNAME flag rules and
// the composition of an element's text from its pieces with the length convention.
#ifndef QO_WKT_UTILS_H
#define QO_WKT_UTILS_H

#include <initializer_list>
#include <memory>
#include <utility>

#include "crs/core/qo_object.h"
#include "crs/core/qo_spheroid.h"
#include "crs/wkt/qo_wkt.h"

namespace qo_wkt {

constexpr int kStrWkt1 = 0x10000;
constexpr int kCsBuf = 3072;   // nested coordinate systems, datums, display names
constexpr int kSmallBuf = 512; // units, projection, parameters, metadata, authority
// An element head: keyword, '[' and a quoted name of up to 79 characters (237 bytes of
// UTF-8 for a display name), every double quote in it doubled.
constexpr int kHeadBuf = 512;

// The tokenizer of both forms: the element of keyword or, where keyword does not occur,
// of alt (null for none).
int tokenize(qo_wkt_tokens* rec, const char* text, const char* keyword, const char* alt);
// Writes text between double quotes with its own double quotes doubled; answers the length.
// dst must hold 2 * strlen(text) + 3 bytes.
int quote(char* dst, const char* text);

// Owns an object of any type until it is handed over.
struct ObjDel {
    void operator()(void* p) const { qo_object_del(p); }
};
using Own = std::unique_ptr<void, ObjDel>;

// Reader of one element type from a token record.
using TokenReader = void* (*)(const qo_wkt_tokens*, const char*, int, int*, qo_errext*);

void report(qo_errext* err, int code, const char* name, const char* message);
int extent_end(const qo_wkt_tokens* t, int start);
bool is_element(const qo_wkt_tokens* t, int i, int end);
// Skips token i and the tokens deeper than it.
int skip(const qo_wkt_tokens* t, int i, int end);
bool keyword_is(const char* token, std::initializer_list<const char*> keywords);

// Steps 1 to 5 of every element reader; answers the end of the extent or -1.
int begin(const qo_wkt_tokens* t, int start, int* next, int min_tokens,
          std::initializer_list<const char*> keywords, const char* type_kw, const char* msg466,
          qo_errext* err);

// A value token at the element's value level (depth + 1) and not an element itself.
bool is_value(const qo_wkt_tokens* t, int i, int end, int depth);

double number(const char* text, bool* ok);

// Calls a sub-reader without losing an error already in the record.
template <class F>
void* keep_first(qo_errext* err, bool failed, F f)
{
    if (!err || !failed)
        return f();
    qo_errext saved = *err;
    void* obj = f();
    if (saved.level >= err->level)
        *err = saved;
    return obj;
}

// The name an object read gets; orig (80) receives the text's name when a synonym replaced it.
const char* map_name(int type, const char* name, const char* auth, char* orig, char* empty);
// Status 2, WKT1 kind and orig_name.
void finish_header(void* obj, const char* orig);

// The AUTHORITY and DISPNAME children every element may hold.
struct Common {
    Own authority;
    Own dispname;
    Own metadata;
    // Reads token i when it is one of the children asked for; answers false otherwise.
    bool read(const qo_wkt_tokens* t, int& i, const char* elem_name, bool with_metadata,
              qo_errext* err, bool& failed);
    void hand_over(void* obj);
};

// A unit element at token i inside an element whose grammar holds no unit (a prime
// meridian or a spheroid): reports 461 with its keyword, marks the read failed and steps
// over it, so that a text written with a unit is left to a reader that converts by it.
bool refuse_unit_child(const qo_wkt_tokens* t, int& i, int end, const char* elem_name,
                       qo_errext* err, bool& failed);
// Reads the child at token i into slot; a slot already filled gives the duplicate code.
void read_child(const qo_wkt_tokens* t, int& i, int end, Own& slot, int dup, const char* elem_name,
                TokenReader reader, const char* auth, qo_errext* err, bool& failed);
// Reports the first required child that is missing, in the order given; false when one is.
bool check_required(std::initializer_list<std::pair<const Own*, int>> required,
                    const char* elem_name, qo_errext* err);
// Places a PARAMETER read into its slot of the parameter list; reports 423, 424 or 411.
// The name PROJ and GDAL give an object without a name of its own ("unknown").
bool unnamed(const char* name);
// The spheroid has the axis and flattening of WGS 84.
bool wgs84_ellipsoid(const qo_spheroid* sph);
bool place_parameter(void* parm, int mask, void** slots, const char* elem_name, qo_errext* err);
// Brings a projection read in another writer's parameter form (GDAL's, PROJ's) to the library's:
// another variant of the method where the parameters call for it, parameters moved to the slots
// the projection reads. Angles are in the unit of radians_per_unit; lower_case_names: the
// parameters were written as GDAL writes them, in lower case. False when out of memory.
bool adopt_projection_form(Own& projection, void** slots, double radians_per_unit, bool lower_case_names,
                           qo_errext* err);
// Reads a PARAMETER child at token i and places it.
void read_parameter(const qo_wkt_tokens* t, int& i, int mask, void** slots, const char* elem_name,
                    const char* auth, qo_errext* err, bool& failed);
void delete_slots(void** slots);

// Writer side.
const char* written_name(const void* obj, int type, const char* auth, int flags, char* buf);
// Writes the AUTHORITY and DISPNAME texts the flags ask for; answers the flags for the rest.
int prepare_common(const void* obj, int flags, char* auth_buf, char* disp_buf);
// The element's text from its header and pieces (empty ones left out); 0 or the length.
int compose(char* dst, int size, const char* header, const char* const* pieces, int count,
            bool hidden_mark);
int compose(char* dst, int size, const char* header, std::initializer_list<const char*> pieces,
            bool hidden_mark);
// Common first writer step: empties dst; false when nothing is to be written.
bool start_write(const void* obj, bool type_ok, int flags, int size, char* dst, int* result);
bool hidden_mark(const void* obj, int flags);
char* format_number(char* buf, double x);

// Reading from text: tokenize with keyword, report problems, read from token 0.
void* from_text(const char* text, const char* auth, qo_errext* err, const char* keyword,
                const char* type_kw, TokenReader reader);
// Reports the token record's problem under the type keyword.
void report_tokens(const qo_wkt_tokens& rec, const char* type_kw, qo_errext* err, bool formatted);

}  // namespace qo_wkt

#endif
