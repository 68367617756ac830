// Authority objects: the body that defined an object (the header's name), the object's
// code there and a version text. Made on demand from an object header's authority
// fields and owned by that header.
#include "crs/core/qo_metadata.h"

#include "crs/core/qo_object_internal.h"

namespace {
constexpr char kNew[] = "qo_authority_new_errext";
}

extern "C" {

int qo_authority_p(const void* obj)
{
    return qo_header_is_type(obj, QO_TYPE_AUTHORITY);
}

qo_authority* qo_authority_new_errext(const char* name, int code, const char* version, qo_errext* err)
{
    qo_err_clear(err);
    if (!name || !*name) {
        qo_err_set(err, QO_ERR_LEVEL_ERROR, QO_ERR_CAT_ARGUMENT, 320, kNew);
        return nullptr;
    }
    qo::warn_if_too_long(err, kNew, name);
    if (code <= 0) {
        qo_err_fmt(err, QO_ERR_LEVEL_ERROR, QO_ERR_CAT_ARGUMENT, 311, kNew, "%s: %d", name, code);
        return nullptr;
    }
    auto* auth = qo::alloc_record<qo_authority>(err, kNew, name);
    if (!auth)
        return nullptr;
    qo_header_init(auth, QO_TYPE_AUTHORITY, name);
    auth->code = code;
    qo_strncpy(auth->version, version ? version : "", QO_HEADER_VER_SIZE);
    return auth;
}

qo_authority* qo_authority_new(const char* name, int code, const char* version)
{
    return qo_authority_new_errext(name, code, version, nullptr);
}

int qo_authority_authcode(const qo_authority* auth)
{
    return qo_authority_p(auth) ? auth->code : 0;
}

char* qo_authority_version(const qo_authority* auth, char* buf)
{
    if (!buf)
        return nullptr;
    buf[0] = '\0';
    if (qo_authority_p(auth))
        qo_strncpy(buf, auth->version, QO_HEADER_VER_SIZE);
    return buf;
}

int qo_authority_eq(const qo_authority* a, const qo_authority* b)
{
    if (!qo_authority_p(a) || !qo_authority_p(b))
        return 0;
    return qo_strcmp_ci(a->header.name, b->header.name) == 0 && a->code == b->code ? 1 : 0;
}

qo_authority* qo_authority_clone(const qo_authority* auth)
{
    if (!qo_authority_p(auth))
        return nullptr;
    qo_authority* copy = qo_authority_new(auth->header.name, auth->code, auth->version);
    if (copy)
        qo_header_copy_int(copy, auth);
    return copy;
}

// The header is not cleared: an authority object has no sub-objects of its own.
void qo_authority_del(qo_authority* auth)
{
    if (!qo_authority_p(auth))
        return;
    auth->header.magic = 0;
    qo::free_record(auth);
}

QO_OBJECT_FAMILY_DEFINE(qo_authority, qo_authority, QO_TYPE_AUTHORITY)
QO_OBJVEC_DEFINE(qo_authority, qo_authority, QO_TYPE_AUTHORITY)

}  // extern "C"
