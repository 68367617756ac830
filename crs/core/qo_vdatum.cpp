// Vertical datums: construction (a missing name is reported but still makes a datum),
// equality by name, clone and delete; and the datum handle that dispatches validity,
// equality, clone and delete to the geodetic or vertical datum it holds.
#include "crs/core/qo_vdatum.h"

#include "crs/core/qo_object_internal.h"

namespace {

// Reported as the source of errors by every way of making a datum, since qo_vdatum_new goes
// through the same function.
constexpr char kNew[] = "qo_vdatum_new_errext";
constexpr int kBadName = 321;

// Serves as test and cast in one: null means that the handle does not hold a geodetic datum, so
// callers can branch on the result.
const qo_datum* as_datum(const qo_hvdatum* d)
{
    return qo_datum_p(d) ? reinterpret_cast<const qo_datum*>(d) : nullptr;
}

const qo_vdatum* as_vdatum(const qo_hvdatum* d)
{
    return qo_vdatum_p(d) ? reinterpret_cast<const qo_vdatum*>(d) : nullptr;
}

}  // namespace

extern "C" {

int qo_vdatum_p(const void* obj)
{
    return qo_header_is_type(obj, QO_TYPE_VDATUM);
}

qo_vdatum* qo_vdatum_new_errext(const char* name, qo_errext* err)
{
    qo_err_clear(err);
    // Makes the read of the first character below valid for a null name.
    if (!name)
        name = "";
    // Does not stop construction, so an error-level report can come with a usable pointer. Callers
    // that need a named datum must look at the error record too.
    if (!name[0])
        qo_err_set(err, QO_ERR_LEVEL_ERROR, QO_ERR_CAT_ARGUMENT, kBadName, kNew);
    qo::warn_if_too_long(err, kNew, name);
    auto* vd = qo::alloc_record<qo_vdatum>(err, kNew, name);
    if (!vd)
        return nullptr;
    qo_header_init(vd, QO_TYPE_VDATUM, name);
    return vd;
}

qo_vdatum* qo_vdatum_new(const char* name)
{
    return qo_vdatum_new_errext(name, nullptr);
}

int qo_vdatum_eq(const qo_vdatum* a, const qo_vdatum* b)
{
    // Invalid datums are never equal, even when both pointers are the same.
    if (!qo_vdatum_p(a) || !qo_vdatum_p(b))
        return 0;
    return qo_strcmp_ci(a->header.name, b->header.name) == 0 ? 1 : 0;
}

qo_vdatum* qo_vdatum_clone(const qo_vdatum* vd)
{
    if (!qo_vdatum_p(vd))
        return nullptr;
    // The constructor supplies a fresh record with its own header; the header copy then brings
    // over what the source's header holds beyond type and name.
    qo_vdatum* copy = qo_vdatum_new(vd->header.name);
    if (copy)
        qo_header_copy(copy, vd);
    return copy;
}

void qo_vdatum_del(qo_vdatum* vd)
{
    if (!qo_vdatum_p(vd))
        return;
    // Must come before the record is freed, because the header lies inside it.
    qo_header_del(vd);
    qo::free_record(vd);
}

int qo_hvdatum_p(const void* obj)
{
    return qo_header_is_type(obj, QO_TYPE_HVDATUM);
}

int qo_hvdatum_eq(const qo_hvdatum* a, const qo_hvdatum* b)
{
    // Both handles must hold the same kind; a geodetic and a vertical datum fall through to 0 even
    // under one name.
    if (as_datum(a) && as_datum(b))
        return qo_datum_eq(as_datum(a), as_datum(b));
    if (as_vdatum(a) && as_vdatum(b))
        return qo_vdatum_eq(as_vdatum(a), as_vdatum(b));
    return 0;
}

qo_hvdatum* qo_hvdatum_clone(const qo_hvdatum* d)
{
    if (const qo_datum* datum = as_datum(d))
        return reinterpret_cast<qo_hvdatum*>(qo_datum_clone(datum));
    if (const qo_vdatum* vd = as_vdatum(d))
        return reinterpret_cast<qo_hvdatum*>(qo_vdatum_clone(vd));
    return nullptr;
}

// A handle of neither kind is ignored.
void qo_hvdatum_del(qo_hvdatum* d)
{
    if (qo_datum_p(d))
        qo_datum_del(reinterpret_cast<qo_datum*>(d));
    else if (qo_vdatum_p(d))
        qo_vdatum_del(reinterpret_cast<qo_vdatum*>(d));
}

QO_OBJECT_FAMILY_DEFINE(qo_vdatum, qo_vdatum, QO_TYPE_VDATUM)
QO_OBJVEC_DEFINE(qo_vdatum, qo_vdatum, QO_TYPE_VDATUM)
QO_OBJECT_FAMILY_DEFINE(qo_hvdatum, qo_hvdatum, QO_TYPE_HVDATUM)

}  // extern "C"
