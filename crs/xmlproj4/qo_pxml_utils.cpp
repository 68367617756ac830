// Rules shared by the element readers and writers of the XML form (see qo_pxml_utils.h).
#include <cmath>
#include "crs/xmlproj4/qo_pxml_utils.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "crs/core/qo_header.h"
#include "crs/core/qo_metadata.h"
#include "crs/core/qo_parameter.h"
#include "crs/core/qo_synonym.h"
#include "crs/core/qo_unicode.h"

namespace qo_pxml {

// Carries the common steps of turning XML elements into objects and back. On reading, attribute
// text is parsed with a check, names go through the synonym lookup, and Walk passes children to
// reader functions, keeps the results in owning slots and records failures; Common gathers the
// shared children and hands two of them to the finished object. On writing, Element settles its
// trailing children at construction, collects attributes and children, and gives up the tree in
// finish, or null after a failed attribute.
void report(qo_errext* err, int code, const char* name, const char* message)
{
    qo_err_str(err, QO_ERR_LEVEL_ERROR, QO_ERR_CAT_STRING, code, name, message);
}

const char* attr(const qo_xd* e, const char* name)
{
    return qo_xd_get_attr(e, name, nullptr);
}

// The *text test turns away an empty string, isfinite an infinity or NaN. *v is overwritten even
// when the result is false, so use it only after true.
bool number(const char* text, const char* what, const char* name, double* v, qo_errext* err)
{
    int ok = 0;
    *v = qo_atod_chk(text, &ok);
    if (ok && *text && std::isfinite(*v))
        return true;
    qo_err_fmt(err, QO_ERR_LEVEL_ERROR, QO_ERR_CAT_STRING, 475, name, "%s=\"%s\"", what, text);
    return false;
}

bool integer(const char* text, const char* what, const char* name, int* v, qo_errext* err)
{
    char* end = nullptr;
    // strtol sets errno on overflow but never clears it, so a stale value would reject a good
    // number. The INT bounds matter where long is wider than int: 3000000000 then parses without
    // ERANGE yet is refused, as is "12x", where end stops at the x.
    errno = 0;
    const long x = std::strtol(text, &end, 10);
    if (end != text && *end == '\0' && errno == 0 && x >= INT_MIN && x <= INT_MAX) {
        *v = static_cast<int>(x);
        return true;
    }
    qo_err_fmt(err, QO_ERR_LEVEL_ERROR, QO_ERR_CAT_STRING, 475, name, "%s=\"%s\"", what, text);
    return false;
}

// Without a mapping the result is the name pointer itself, so it lives only as long as the
// caller's text.
const char* map_name(int type, const char* name, const char* auth, char* orig, char* empty)
{
    orig[0] = '\0';
    const char* mapped = qo_synonym_lookup_by_syn(type, name, auth, empty, orig);
    return mapped ? mapped : name;
}

void finish_header(void* obj, const char* orig)
{
    qo_header_set_status(obj, 2);
    qo_header_set_str_type(obj, kStrXml);
    if (orig && *orig)
        qo_header_set_orig_name(obj, orig);
}

void Walk::keep()
{
    // On equal levels the saved report wins; a more severe one just left by the child reader
    // stays.
    if (err_ && failed_ && saved_.level >= err_->level)
        *err_ = saved_;
}

void Walk::fail(int code, const char* message)
{
    const bool first = !failed_;
    report(err_, code, name_, message);
    failed_ = true;
    if (err_ && (first || err_->level > saved_.level))
        saved_ = *err_;
}

void Walk::read(const qo_xd* child, Own& slot, int dup, Reader reader, const char* auth)
{
    if (slot) {
        fail(dup);
        return;
    }
    // The reader runs before keep() because it clears the record that keep() restores. A duplicate
    // never gets this far, so the first child stays in the slot.
    slot.reset(reader(child, auth, err_));
    keep();
}

void Walk::parameter(const qo_xd* child, void** slots, const char* auth)
{
    // p owns the parameter until release(), so both early returns delete it. A null result becomes
    // index -1 and is reported as 604, like an index outside 0 to 23.
    Own p(qo_pxml_xd_to_parameter(child, auth, err_));
    keep();
    const int index = p ? qo_parameter_index(static_cast<const qo_parameter*>(p.get())) : -1;
    if (index < 0 || index >= 24) {
        fail(604, child->name);
        return;
    }
    if (slots[index]) {
        fail(411, child->name);
        return;
    }
    slots[index] = p.release();
}

int child_type(const qo_xd* child)
{
    return qo_name_to_type(child->name);
}

// True means the kind was recognised, not that reading succeeded: a second AUTHORITY also returns
// true, and the failure shows in w.failed().
bool Common::read(Walk& w, const qo_xd* child, int type, bool with_metadata, const char* auth)
{
    switch (type) {
    case QO_TYPE_AUTHORITY: w.read(child, authority, 403, qo_pxml_xd_to_authority, auth); return true;
    case QO_TYPE_DISPNAME: w.read(child, dispname, 470, qo_pxml_xd_to_dispname, auth); return true;
    case QO_TYPE_METADATA:
        if (!with_metadata)
            return false;
        w.read(child, metadata, 472, qo_pxml_xd_to_metadata, auth);
        return true;
    default: return false;
    }
}

void Common::hand_over(void* obj)
{
    // release() ends the slot's ownership, so the Own destructor does not delete what obj was
    // given.
    if (authority)
        qo_object_authority_set(obj, static_cast<qo_authority*>(authority.release()));
    if (dispname)
        qo_object_dispname_set(obj, static_cast<qo_dispname*>(dispname.release()));
}

void delete_slots(void** slots)
{
    for (int k = 0; k < 24; ++k) {
        qo_object_del(slots[k]);
        slots[k] = nullptr;
    }
}

bool writable(const void* obj, bool type_ok, int flags)
{
    if (!type_ok || !qo_object_p(obj))
        return false;
    return !qo_object_is_hidden(obj) || (flags & 0x4000);
}

const char* written_name(const void* obj, int type, const char* auth, int flags, char* buf)
{
    const char* name = qo_header_get_name(obj);
    if (flags & 0x80)
        return name;
    if (auth && *auth) {
        char empty[80] = "";
        const char* r = qo_synonym_lookup_by_act(type, name, auth, empty, buf);
        // An empty synonym falls back to the own name, not to the name as first given.
        return r && *r ? r : name;
    }
    const char* orig = qo_header_get_orig_name(obj);
    return orig && *orig ? orig : name;
}

Element::Element(const void* obj, const char* elem_name, int flags, bool with_authority)
    : e_(qo_xd_new_grp_e(elem_name, kUpper)), child_flags_(flags)
{
    // 0x10 writes the display name here only, 0x20 here and below; 0 and 0x30 write none. The
    // authority bits follow the same pattern with 1 and 2. Flags 0x11 thus write both here and
    // leave 0 for the children, while 0x22 passes on unchanged.
    const int d = flags & 0x30;
    if (d == 0x10 || d == 0x20) {
        dispname_.reset(qo_pxml_xd_from_dispname(qo_object_dispname(obj), nullptr, flags));
        if (d == 0x10)
            child_flags_ &= ~0x30;
    }
    const int a = child_flags_ & 0x3;
    if (with_authority && (a == 1 || a == 2)) {
        authority_.reset(
            qo_pxml_xd_from_authority(qo_object_authority(const_cast<void*>(obj)), nullptr, flags));
        if (a == 1)
            child_flags_ &= ~0x3;
    }
}

void Element::attr(const char* name, const char* value)
{
    if (e_ && qo_xd_add_attr(e_.get(), name, value) != 0)
        failed_ = true;
}

void Element::number(const char* name, double v)
{
    char buf[QO_DTOA_BUF_SIZE + 8];
    attr(name, qo_dtoa(buf, 16, v));
}

void Element::integer(const char* name, int v)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%d", v);
    attr(name, buf);
}

// Takes ownership of c in either case: without an element to hold it, the child is freed here.
void Element::child(qo_xd* c)
{
    if (c && e_)
        qo_xd_add_item(e_.get(), c);
    else if (c)
        qo_xd_free_list(c);
}

qo_xd* Element::finish(const void* metadata, const char* auth)
{
    if (metadata && !(child_flags_ & 0x8000))
        child(qo_pxml_xd_from_metadata(metadata, auth, child_flags_));
    child(dispname_.release());
    child(authority_.release());
    // On failure e_ keeps the tree, and the destructor frees it with the children already
    // appended.
    if (failed_)
        return nullptr;
    return e_.release();
}

void write_parameters(Element& el, void* const* slots, const char* auth)
{
    if (!slots)
        return;
    for (int k = 0; k < 24; ++k)
        if (slots[k])
            el.child(qo_pxml_xd_from_parameter(slots[k], auth, el.flags()));
}

}  // namespace qo_pxml
