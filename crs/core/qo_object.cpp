// Generic operations valid for any coordinate-system object: header fields, names and
// display names, the owned authority and display-name objects, and clone, delete and
// equality dispatched through the type's row of qo_objvec_tbl. In morvane the object
// name is always the canonical name, never the name as first given.
#include "crs/core/qo_object.h"

#include "crs/core/qo_metadata.h"
#include "crs/core/qo_unicode.h"

namespace {

// Casting const away lets getters and setters share this one test. The magic value is read through
// the pointer, so a non-null argument must point to readable memory at least as large as a header.
qo_header* live(const void* obj)
{
    auto* header = static_cast<qo_header*>(const_cast<void*>(obj));
    return header && header->magic == QO_MAGIC ? header : nullptr;
}

// A null buffer gives null, while an object that is not live gives the buffer holding an empty
// string. The buffer must have room for QO_HEADER_NAME_SIZE characters, however short the name is.
char* copy_name(const void* obj, char* buf, bool prefer_orig)
{
    if (!buf)
        return nullptr;
    buf[0] = '\0';
    const qo_header* h = live(obj);
    if (!h)
        return buf;
    // With name "Alpha_1" and orig_name "Alpha 1", prefer_orig picks "Alpha 1"; with an empty
    // orig_name it falls back to "Alpha_1".
    const char* src = prefer_orig && h->orig_name[0] ? h->orig_name : h->name;
    qo_strncpy(buf, src, QO_HEADER_NAME_SIZE);
    return buf;
}

}  // namespace

extern "C" {

int qo_object_p(const void* obj) { return live(obj) ? 1 : 0; }
int qo_object_type(const void* obj) { return qo_header_get_type(obj); }
int qo_object_status(const void* obj) { return qo_header_get_status(obj); }
int qo_object_dbid(const void* obj) { return qo_header_get_dbid(obj); }
int qo_object_code(const void* obj) { return qo_header_get_code(obj); }
int qo_object_is_hidden(const void* obj) { return qo_header_get_hidden(obj); }
int qo_object_string_type(const void* obj) { return qo_header_get_str_type(obj); }
int qo_object_status_set(void* obj, int status) { return qo_header_set_status(obj, status); }
int qo_object_hidden_set(void* obj, int hidden) { return qo_header_set_hidden(obj, hidden); }

int qo_object_get_orig_code(const void* obj)
{
    const qo_header* h = live(obj);
    if (!h)
        return 0;
    // An orig_code of 0 or below counts as not set: code 9603 with orig_code 0 answers 9603, with
    // orig_code 42 it answers 42.
    return h->orig_code > 0 ? h->orig_code : h->code;
}

int qo_object_code_set(void* obj, int code, int orig_code, int dbid, const char* auth_name,
                       const char* auth_ver)
{
    // Testing once up front means either all five fields are handed to their setters or none is.
    // The answer 1 says the object was live, since the setters' own results are not looked at.
    if (!live(obj))
        return 0;
    qo_header_set_code(obj, code);
    qo_header_set_orig_code(obj, orig_code);
    qo_header_set_dbid(obj, dbid);
    qo_header_set_auth_name(obj, auth_name);
    qo_header_set_auth_ver(obj, auth_ver);
    return 1;
}

char* qo_object_name(const void* obj, char* buf)
{
#ifdef QUILLET_MORVANE_REVISION
    return copy_name(obj, buf, false);
#else
    return copy_name(obj, buf, true);
#endif
}

char* qo_object_name_canon_or_custom(const void* obj, char* buf)
{
    return copy_name(obj, buf, false);
}

qo_uchar* qo_object_uname(const void* obj, qo_uchar* buf)
{
    if (!buf)
        return nullptr;
    buf[0] = 0;
    const qo_header* h = live(obj);
    if (!h)
        return buf;
    // The display name wins when there is one; otherwise the plain header name is widened to
    // UTF-16 units.
    if (const qo_uchar* text = qo_dispname_uname_get(h->dispname))
        qo_strncpy_u(buf, text, QO_HEADER_NAME_SIZE);
    else
        qo_str_asc_to_uni(buf, h->name, QO_HEADER_NAME_SIZE);
    return buf;
}

qo_uchar* qo_object_uname_ext(const void* obj, int kind, qo_uchar* buf)
{
    if (!buf)
        return nullptr;
    buf[0] = 0;
    const qo_header* h = live(obj);
    if (!h)
        return buf;
    return qo_str_names_to_buf(buf, h->name, qo_dispname_uname_get(h->dispname), kind);
}

qo_dispname* qo_object_dispname(const void* obj)
{
    const qo_header* h = live(obj);
    return h ? h->dispname : nullptr;
}

int qo_object_dispname_set(void* obj, qo_dispname* dispname)
{
    qo_header* h = live(obj);
    if (!h)
        return 0;
    // Setting the pointer the object already holds must not delete it, or the header would keep a
    // pointer to a freed object.
    if (h->dispname != dispname)
        qo_dispname_del(h->dispname);
    h->dispname = dispname;
    return 1;
}

int qo_object_uname_set(void* obj, const qo_uchar* text)
{
    qo_header* h = live(obj);
    if (!h)
        return 0;
    // The old display name is deleted before text is read, so text must not point into it. Null or
    // empty text leaves the object with no display name.
    qo_dispname_del(h->dispname);
    h->dispname = text && text[0] ? qo_dispname_new_u(text) : nullptr;
    return 1;
}

qo_authority* qo_object_authority(void* obj)
{
    qo_header* h = live(obj);
    if (!h)
        return nullptr;
    // The authority is built on the first request and kept in the header, so later calls answer
    // the same pointer. A code of 0 or below, or an empty authority name, leaves it null.
    if (!h->authority && h->code > 0 && h->auth_name[0])
        h->authority = qo_authority_new(h->auth_name, h->code, h->auth_ver);
    return h->authority;
}

int qo_object_authority_set(void* obj, qo_authority* authority)
{
    qo_header* h = live(obj);
    if (!h)
        return 0;
    if (h->authority != authority)
        qo_authority_del(h->authority);
    h->authority = authority;
    return 1;
}

const qo_objvec* qo_object_vector(int type)
{
    // The match is exact, so a mask that combines several type bits finds no row unless a row
    // carries that same combined value.
    for (const qo_objvec* const* row = qo_objvec_tbl; *row; ++row)
        if ((*row)->type == type)
            return *row;
    return nullptr;
}

int qo_object_eq(const void* a, const void* b)
{
    const qo_header* ha = live(a);
    const qo_header* hb = live(b);
    // Types need only share a bit to be compared: 4 and 8 share none and give 0, while 12 and 4 go
    // on. The equality routine is then the one for the first object's type, so that routine has to
    // cope with a second object of a different type.
    if (!ha || !hb || !(ha->type & hb->type))
        return 0;
    const qo_objvec* row = qo_object_vector(ha->type);
    return row && row->eq ? row->eq(a, b) : 0;
}

void qo_object_del(void* obj)
{
    const qo_header* h = live(obj);
    if (!h)
        return;
    const qo_objvec* row = qo_object_vector(h->type);
    // An object whose type has no row, or whose row has no delete routine, is left as it is and
    // its memory stays allocated.
    if (row && row->del)
        row->del(obj);
}

void* qo_object_clone(const void* obj)
{
    const qo_header* h = live(obj);
    if (!h)
        return nullptr;
    const qo_objvec* row = qo_object_vector(h->type);
    return row && row->clone ? row->clone(obj) : nullptr;
}

}  // extern "C"
