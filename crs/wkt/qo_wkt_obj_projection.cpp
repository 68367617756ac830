// WKT1 elements named after an entry of one of the library's lists: PROJECTION (the
// projection list), METHOD (geographic transformation methods), HTMETHOD (horizontal
// methods) and VTMETHOD (vertical methods). The name picks the entry, which supplies the
// code and routines: PROJECTION["Transverse_Mercator",AUTHORITY["EPSG",9807]].
#include "crs/core/qo_deflists.h"
#include "crs/core/qo_header.h"
#include "crs/core/qo_htmethod.h"
#include "crs/core/qo_method.h"
#include "crs/core/qo_projection.h"
#include "crs/core/qo_vtmethod.h"
#include "crs/wkt/qo_wkt_utils.h"

using namespace qo_wkt;

namespace {

using ListLookup = void* (*)(const char*, qo_errext*);
using TypeTest = int (*)(const void*);

// Everything that differs between the four elements, so that read_entry and write_entry can serve
// them all. A new list-based element needs a lookup wrapper, one constant of this type and one use
// of the macro at the end.
struct ListKind {
    // Keyword the reader accepts, which is also passed on as the object name for reports.
    const char* type_kw;
    const char* written;
    // Passed to map_name and written_name to select the kind of name, so reading and writing use
    // the same value.
    int type;
    // Turns a mapped name into an object of its own, or gives null, which ends the read.
    ListLookup lookup;
    TypeTest test;
};

// These wrappers exist because the list functions return different pointer types. An object
// pointer converts to void* on return, but a pointer to such a function does not convert to
// ListLookup.
void* projection_lookup(const char* n, qo_errext* e) { return qo_projlist_projection_from_name(n, e); }
void* method_lookup(const char* n, qo_errext* e) { return qo_methlist_method_from_name(n, e); }
void* htmethod_lookup(const char* n, qo_errext* e) { return qo_htmethlist_htmethod_from_name(n, e); }
void* vtmethod_lookup(const char* n, qo_errext* e) { return qo_vtmethlist_vtmethod_from_name(n, e); }

const ListKind kProjection{"projection", "PROJECTION", 0x4000, projection_lookup, qo_projection_p};
const ListKind kMethod{"method", "METHOD", 0x1000, method_lookup, qo_method_p};
const ListKind kHtMethod{"htmethod", "HTMETHOD", 0x2000, htmethod_lookup, qo_htmethod_p};
const ListKind kVtMethod{"vtmethod", "VTMETHOD", 0x100000, vtmethod_lookup, qo_vtmethod_p};

// Reads the name and the common children, then lets the list supply the object. Nothing else in
// the element affects the result: other tokens are skipped, including extra values.
void* read_entry(const ListKind& k, const qo_wkt_tokens* t, const char* auth, int start, int* next,
                 qo_errext* err)
{
    const int end = begin(t, start, next, 2, {k.type_kw}, k.type_kw, k.type_kw, err);
    if (end < 0)
        return nullptr;
    const char* name = t->tokens[start + 1].text;
    bool failed = false;
    Common common;
    int i = start + 2;
    while (i < end && !(failed && err)) {
        if (!common.read(t, i, name, false, err, failed))
            i = skip(t, i, end);
    }
    // Checked before the lookup, so an element with a bad child never creates an object that would
    // have to be freed.
    if (failed)
        return nullptr;
    char orig[80], empty[80] = "";
    const char* mapped = map_name(k.type, name, auth, orig, empty);
    // The lookup gets the mapped name and not the text's own, so a synonym must be translated
    // first. The name from the text is dealt with afterwards, through orig in finish_header.
    void* obj = k.lookup(mapped, err);
    if (!obj)
        return nullptr;
    finish_header(obj, orig);
    common.hand_over(obj);
    return obj;
}

// Writes the keyword, the name, and the display and authority parts. No values are written,
// because a reader gets the rest from the list through the name.
int write_entry(const ListKind& k, const void* obj, const char* auth, int flags, int size, char* dst)
{
    int result;
    if (!start_write(obj, k.test(obj), flags, size, dst, &result))
        return result;
    char nbuf[80];
    const char* name = written_name(obj, k.type, auth, flags, nbuf);
    char auth_buf[kSmallBuf], disp_buf[kCsBuf];
    prepare_common(obj, flags, auth_buf, disp_buf);
    char header[kHeadBuf];
    qo_wkt_header(header, k.written, name);
    return compose(dst, size, header, {disp_buf, auth_buf}, hidden_mark(obj, flags));
}

}  // namespace

// Defines the three C entry points for one kind. T is pasted into the function names and KIND is
// the matching constant: with method and kMethod it yields qo_wkt_method_from_tokens,
// qo_wkt_method_from_str and qo_wkt_method_to_str. The text reader passes the token reader of the
// same kind as its callback.
#define QO_WKT_LIST_DEFINE(T, KIND)                                                                \
    extern "C" void* qo_wkt_##T##_from_tokens(const qo_wkt_tokens* t, const char* auth, int start,   \
                                              int* next, qo_errext* err)                           \
    {                                                                                              \
        return read_entry(KIND, t, auth, start, next, err);                                       \
    }                                                                                              \
    extern "C" void* qo_wkt_##T##_from_str(const char* text, const char* auth, qo_errext* err)     \
    {                                                                                              \
        return from_text(text, auth, err, KIND.type_kw, KIND.type_kw, qo_wkt_##T##_from_tokens);  \
    }                                                                                              \
    extern "C" int qo_wkt_##T##_to_str(const void* obj, const char* auth, int flags, int size,     \
                                       char* dst)                                                  \
    {                                                                                              \
        return write_entry(KIND, obj, auth, flags, size, dst);                                    \
    }

// The PROJCS reader and writer call the functions defined by this line for their PROJECTION child.
QO_WKT_LIST_DEFINE(projection, kProjection)
QO_WKT_LIST_DEFINE(method, kMethod)
QO_WKT_LIST_DEFINE(htmethod, kHtMethod)
QO_WKT_LIST_DEFINE(vtmethod, kVtMethod)
