// Datum objects: construction taking ownership of a spheroid, the spheroid accessor,
// equality by name (a leading "D_" set aside on each side) and spheroid, deep clone and
// delete.
#include "crs/core/qo_datum.h"

#include "crs/core/qo_object_internal.h"

namespace {

constexpr char kNew[] = "qo_datum_new_errext";
constexpr int kBadSpheroid = 327;

// The name without a leading "D_" (either case of the D).
const char* without_datum_prefix(const char* name)
{
    // The second character is read only after the first proved to be a D, so an empty name is
    // never read past its terminator. One prefix goes at most: "D_D_X" gives "D_X". The result
    // points into the given string.
    return (name[0] == 'D' || name[0] == 'd') && name[1] == '_' ? name + 2 : name;
}

}  // namespace

extern "C" {

int qo_datum_p(const void* obj)
{
    return qo_header_is_type(obj, QO_TYPE_DATUM);
}

// The spheroid is stored only after the last step that can fail, so a null return leaves it with
// the caller.
qo_datum* qo_datum_new_errext(const char* name, qo_spheroid* spheroid, qo_errext* err)
{
    qo_err_clear(err);
    if (!name)
        name = "";
    // A long name does not stop the construction.
    qo::warn_if_too_long(err, kNew, name);
    if (!qo_spheroid_p(spheroid)) {
        qo_err_arg(err, QO_ERR_LEVEL_ERROR, QO_ERR_CAT_ARGUMENT, kBadSpheroid, kNew, 's', name);
        return nullptr;
    }
    auto* datum = qo::alloc_record<qo_datum>(err, kNew, name);
    if (!datum)
        return nullptr;
    qo_header_init(datum, QO_TYPE_DATUM, name);
    datum->spheroid = spheroid;
    return datum;
}

qo_datum* qo_datum_new(const char* name, qo_spheroid* spheroid)
{
    return qo_datum_new_errext(name, spheroid, nullptr);
}

qo_spheroid* qo_datum_spheroid(const qo_datum* datum)
{
    return qo_datum_p(datum) ? datum->spheroid : nullptr;
}

int qo_datum_eq(const qo_datum* a, const qo_datum* b)
{
    if (!qo_datum_p(a) || !qo_datum_p(b))
        return 0;
    // qo_strcmp_ci ignores case, so "d_wgs_1984" matches "WGS_1984".
    if (qo_strcmp_ci(without_datum_prefix(a->header.name), without_datum_prefix(b->header.name)) != 0)
        return 0;
    return qo_spheroid_eq(a->spheroid, b->spheroid);
}

qo_datum* qo_datum_clone(const qo_datum* datum)
{
    if (!qo_datum_p(datum))
        return nullptr;
    qo_datum* copy = qo::copy_record(datum);
    if (!copy)
        return nullptr;
    // The copy needs a spheroid of its own, because qo_datum_del deletes the one it holds; sharing
    // would delete it twice.
    copy->spheroid = qo_spheroid_clone(datum->spheroid);
    if (!copy->spheroid) {
        // No spheroid was cloned here, so just the copy's header and record are released.
        qo_header_del(copy);
        qo::free_record(copy);
        return nullptr;
    }
    return copy;
}

void qo_datum_del(qo_datum* datum)
{
    if (!qo_datum_p(datum))
        return;
    // The record goes last, since its spheroid pointer is still read after the header's contents
    // are released.
    qo_header_del(datum);
    qo_spheroid_del(datum->spheroid);
    qo::free_record(datum);
}

QO_OBJECT_FAMILY_DEFINE(qo_datum, qo_datum, QO_TYPE_DATUM)
QO_OBJVEC_DEFINE(qo_datum, qo_datum, QO_TYPE_DATUM)

}  // extern "C"
