// Prime-meridian objects: construction with the longitude range check, the longitude
// accessor, equality by name and longitude, clone and delete.
#include "crs/core/qo_primem.h"

#include "crs/core/qo_object_internal.h"
#include "crs/math/qo_tolerance.h"

namespace {
// Builds prime-meridian records from a name and a longitude, and puts a type test in front of each
// accessor, comparison, copy and delete, so a pointer that fails it gives 0, null or no action.
constexpr char kNew[] = "qo_primem_new_errext";
constexpr int kBadLongitude = 301;
}  // namespace

extern "C" {

int qo_primem_p(const void* obj)
{
    return qo_header_is_type(obj, QO_TYPE_PRIMEM);
}

qo_primem* qo_primem_new_errext(const char* name, double longitude, qo_errext* err)
{
    qo_err_clear(err);
    if (!name)
        name = "";
    qo::warn_if_too_long(err, kNew, name);
    // Written as a negated range so that NaN is refused too, since comparisons with NaN are false.
    // Exactly -180 and 180 pass, while 180.5 reports code 301 and gives null.
    if (!(longitude >= -180.0 && longitude <= 180.0)) {
        qo_err_fmt(err, QO_ERR_LEVEL_ERROR, QO_ERR_CAT_ARGUMENT, kBadLongitude, kNew, "%s: %f", name,
                   longitude);
        return nullptr;
    }
    auto* pm = qo::alloc_record<qo_primem>(err, kNew, name);
    if (!pm)
        return nullptr;
    qo_header_init(pm, QO_TYPE_PRIMEM, name);
    pm->longitude = longitude;
    return pm;
}

qo_primem* qo_primem_new(const char* name, double longitude)
{
    return qo_primem_new_errext(name, longitude, nullptr);
}

double qo_primem_longitude(const qo_primem* pm)
{
    return qo_primem_p(pm) ? pm->longitude : 0.0;
}

int qo_primem_eq(const qo_primem* a, const qo_primem* b)
{
    if (!qo_primem_p(a) || !qo_primem_p(b))
        return 0;
    // Longitudes are compared as stored, without wrapping, so -180 and 180 are not folded into one
    // meridian here.
    return qo_strcmp_ci(a->header.name, b->header.name) == 0 && qo_eq(a->longitude, b->longitude)
               ? 1
               : 0;
}

qo_primem* qo_primem_clone(const qo_primem* pm)
{
    if (!qo_primem_p(pm))
        return nullptr;
    return qo::copy_record(pm);
}

void qo_primem_del(qo_primem* pm)
{
    if (!qo_primem_p(pm))
        return;
    // The header is part of the record, so it has to be released before the record is freed.
    qo_header_del(pm);
    qo::free_record(pm);
}

QO_OBJECT_FAMILY_DEFINE(qo_primem, qo_primem, QO_TYPE_PRIMEM)
QO_OBJVEC_DEFINE(qo_primem, qo_primem, QO_TYPE_PRIMEM)

}  // extern "C"
