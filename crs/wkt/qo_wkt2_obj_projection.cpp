// WKT2 METHOD element in its three uses: the projection of a conversion (also read as
// PROJECTION), the method of a geographic transformation and the method of a vertical
// transformation. The name picks the entry of the projection, method or vertical-method
// list, which gives the object its code and routines; all three are written as
// METHOD["Transverse_Mercator",ID["EPSG",9807]].
#include "crs/core/qo_deflists.h"
#include "crs/core/qo_header.h"
#include "crs/core/qo_method.h"
#include "crs/core/qo_projection.h"
#include "crs/core/qo_vtmethod.h"
#include "crs/wkt/qo_wkt2_utils.h"

namespace qo_wkt2_projection_impl {

using ListLookup = void* (*)(const char*, qo_errext*);
using TypeTest = int (*)(const void*);

// Everything in which the three kinds differ sits in one row of this type, so read_entry and
// write_entry hold the logic once and QO_WKT2_LIST_DEFINE binds each row to its four C entry
// points. A new kind needs a row, a lookup wrapper and one macro line.
struct ListKind {
    const char* alt_kw;   // second keyword read, or null
    const char* text_kw;  // object name of the text reader's tokenizer reports
    int type;             // type bit and synonym kind
    ListLookup lookup;
    TypeTest test;
};

// The wrappers let each list's result convert to void*, which gives the three lookups the one
// signature that ListLookup can point to.
void* projection_lookup(const char* n, qo_errext* e) { return qo_projlist_projection_from_name(n, e); }
void* method_lookup(const char* n, qo_errext* e) { return qo_methlist_method_from_name(n, e); }
void* vtmethod_lookup(const char* n, qo_errext* e) { return qo_vtmethlist_vtmethod_from_name(n, e); }

const ListKind kProjection{"projection", "method", 0x4000, projection_lookup, qo_projection_p};
const ListKind kMethod{nullptr, "method", 0x1000, method_lookup, qo_method_p};
const ListKind kVtMethod{nullptr, "vtmethod", 0x100000, vtmethod_lookup, qo_vtmethod_p};

// A null alt_kw must stay out of the keyword list, hence the two calls. METHOD matches for all
// three kinds, so the keyword alone can't tell them apart: the caller has to pick the kind from
// the element that holds it.
bool check(const ListKind& k, const char* token)
{
    return k.alt_kw ? qo_wkt::keyword_is(token, {"method", k.alt_kw}) : qo_wkt::keyword_is(token, {"method"});
}

// Children but an ID are passed over, PARAMETER elements included.
void* read_entry(const ListKind& k, const qo_wkt_tokens* t, const char* auth, int start, int* next,
                 qo_errext* err)
{
    // The count 2 stands for the keyword and the name, the two tokens relied on before any child
    // is looked at. The same null test as in check picks the keyword list.
    const int end = k.alt_kw ? qo_wkt::begin(t, start, next, 2, {"method", k.alt_kw}, "method", "method", err)
                             : qo_wkt::begin(t, start, next, 2, {"method"}, "method", "method", err);
    if (end < 0)
        return nullptr;
    const char* name = t->tokens[start + 1].text;
    qo_wkt2::ReadState st;
    qo_wkt2::Own id;
    // The loop has no step of its own: read_id moves i past an identifier it takes, and skip
    // returns the index after anything else. A new branch must advance i as well, or the loop
    // stalls.
    for (int i = start + 2; i < end && st.go_on(err);) {
        if (!qo_wkt2::read_id(t, i, end, id, name, err, st))
            i = qo_wkt::skip(t, i, end);
    }
    // Errors noted among the children end the read before the list is asked, so no object exists
    // yet that would have to be freed.
    if (st.any())
        return nullptr;
    // The mapped name can point into the buffer empty, which therefore has to live until the
    // lookup is done.
    char orig[80], empty[80] = "";
    const char* mapped = qo_wkt::map_name(k.type, name, auth, orig, empty);
    // The list decides which names are valid. A null result ends the read with whatever the lookup
    // left in err; nothing is added here.
    void* obj = k.lookup(mapped, err);
    if (!obj)
        return nullptr;
    qo_wkt2::finish(obj, orig, id);
    return obj;
}

int write_entry(const ListKind& k, const void* obj, const char* auth, int flags, int size, char* dst)
{
    int result;
    // The kind test runs on obj before start_write is entered. When start_write answers false,
    // result already holds the value to return.
    if (!qo_wkt::start_write(obj, k.test(obj) != 0, flags, size, dst, &result))
        return result;
    char nbuf[80];
    const char* name = qo_wkt2::written_name(obj, k.type, auth, flags, nbuf);
    char id[qo_wkt2::kSmallBuf];
    qo_wkt2::id_text(obj, flags, id);
    char head[qo_wkt::kHeadBuf];
    // The keyword is fixed, so a projection read from PROJECTION is written back as METHOD.
    qo_wkt2_header(head, "METHOD", name);
    return qo_wkt::compose(dst, size, head, {id}, qo_wkt::hidden_mark(obj, flags));
}

}  // namespace qo_wkt2_projection_impl

using namespace qo_wkt2_projection_impl;

// T is pasted into the function names and KIND supplies the row: T = vtmethod gives
// qo_wkt2_vtmethod_check, _from_tokens, _from_str and _to_str. The token reader has to come before
// _from_str, which passes it on as the callback for the tokenized text.
#define QO_WKT2_LIST_DEFINE(T, KIND)                                                               \
    extern "C" int qo_wkt2_##T##_check(const char* token) { return check(KIND, token) ? 1 : 0; }   \
    extern "C" void* qo_wkt2_##T##_from_tokens(const qo_wkt_tokens* t, const char* auth, int start, \
                                               int* next, qo_errext* err)                          \
    {                                                                                              \
        return read_entry(KIND, t, auth, start, next, err);                                       \
    }                                                                                              \
    extern "C" void* qo_wkt2_##T##_from_str(const char* text, const char* auth, qo_errext* err)    \
    {                                                                                              \
        return qo_wkt2::from_text(text, auth, err, "method", KIND.alt_kw, KIND.text_kw,            \
                                  qo_wkt2_##T##_from_tokens);                                      \
    }                                                                                              \
    extern "C" int qo_wkt2_##T##_to_str(const void* obj, const char* auth, int flags, int size,    \
                                        char* dst)                                                 \
    {                                                                                              \
        return write_entry(KIND, obj, auth, flags, size, dst);                                    \
    }

QO_WKT2_LIST_DEFINE(projection, kProjection)
QO_WKT2_LIST_DEFINE(method, kMethod)
QO_WKT2_LIST_DEFINE(vtmethod, kVtMethod)
