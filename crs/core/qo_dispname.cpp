// Display-name objects: the UTF-16 name to show for an object, owned by that object's
// header. The header's own name stays empty.
#include "crs/core/qo_metadata.h"

#include "crs/core/qo_object_internal.h"
#include "crs/core/qo_unicode.h"

namespace {
constexpr char kNew[] = "qo_dispname_new_errext";
}

extern "C" {

// The other functions here use this type check as their guard, so a null or foreign object yields
// null, 0 or no action.
int qo_dispname_p(const void* obj)
{
    return qo_header_is_type(obj, QO_TYPE_DISPNAME);
}

qo_dispname* qo_dispname_new_errext_u(const qo_uchar* text, qo_errext* err)
{
    qo_err_clear(err);
    // Null and empty text are both refused with code 346, so a display name made here holds at
    // least one character.
    if (!text || !text[0]) {
        qo_err_set(err, QO_ERR_LEVEL_ERROR, QO_ERR_CAT_ARGUMENT, 346, kNew);
        return nullptr;
    }
    auto* dn = qo::alloc_record<qo_dispname>(err, kNew, nullptr);
    if (!dn)
        return nullptr;
    // A null name leaves the header's own name empty; the shown text lives only in the record's
    // text field.
    qo_header_init(dn, QO_TYPE_DISPNAME, nullptr);
    qo_strncpy_u(dn->text, text, QO_HEADER_NAME_SIZE);
    return dn;
}

qo_dispname* qo_dispname_new_u(const qo_uchar* text)
{
    return qo_dispname_new_errext_u(text, nullptr);
}

qo_dispname* qo_dispname_new_errext(const char* text, qo_errext* err)
{
    qo_uchar wide[QO_HEADER_NAME_SIZE];
    // Emptied first, so a conversion that writes nothing ends in the empty-text report of the
    // UTF-16 constructor.
    wide[0] = 0;
    qo_str_utf8_to_uni(wide, text ? text : "", QO_HEADER_NAME_SIZE);
    return qo_dispname_new_errext_u(wide, err);
}

qo_dispname* qo_dispname_new(const char* text)
{
    return qo_dispname_new_errext(text, nullptr);
}

// The pointer answered lies inside the object and must not be used after qo_dispname_del.
const qo_uchar* qo_dispname_uname_get(const qo_dispname* dn)
{
    return qo_dispname_p(dn) && dn->text[0] ? dn->text : nullptr;
}

// The buffer must have room for QO_HEADER_NAME_SIZE units; it comes back empty when the object is
// not a display name.
qo_uchar* qo_dispname_uname(const qo_dispname* dn, qo_uchar* buf)
{
    if (!buf)
        return nullptr;
    buf[0] = 0;
    if (qo_dispname_p(dn))
        qo_strncpy_u(buf, dn->text, QO_HEADER_NAME_SIZE);
    return buf;
}

// Two nulls are not equal: both arguments must be display names.
int qo_dispname_eq(const qo_dispname* a, const qo_dispname* b)
{
    if (!qo_dispname_p(a) || !qo_dispname_p(b))
        return 0;
    return qo_strcmp_ci_u(a->text, b->text) == 0 ? 1 : 0;
}

qo_dispname* qo_dispname_clone(const qo_dispname* dn)
{
    if (!qo_dispname_p(dn))
        return nullptr;
    qo_dispname* copy = qo_dispname_new_u(dn->text);
    if (copy)
        qo_header_copy_int(copy, dn);
    return copy;
}

void qo_dispname_del(qo_dispname* dn)
{
    if (!qo_dispname_p(dn))
        return;
    qo_header_del(dn);
    qo::free_record(dn);
}

QO_OBJECT_FAMILY_DEFINE_BASE(qo_dispname, qo_dispname, QO_TYPE_DISPNAME)
QO_OBJVEC_DEFINE(qo_dispname, qo_dispname, QO_TYPE_DISPNAME)

}  // extern "C"
