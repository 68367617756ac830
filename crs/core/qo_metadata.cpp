// Metadata objects: the area of use of a coordinate system or transformation, with its
// description (the header's name), geographic extent, accuracy and area code.
#include "crs/core/qo_metadata.h"

#include "crs/core/qo_object_internal.h"
#include "crs/math/qo_tolerance.h"

namespace {
constexpr char kNew[] = "qo_metadata_new_errext";
}

extern "C" {

int qo_metadata_p(const void* obj)
{
    return qo_header_is_type(obj, QO_TYPE_METADATA);
}

// The checks come before the allocation, so a refusal has nothing to release. An extent is
// required, a negative accuracy is refused (0 passes, -0.5 is reported as 352), and the area code
// is stored unchecked. The extent is copied into the record, so the caller's own need not outlive
// the call.
qo_metadata* qo_metadata_new_errext(const char* name, const qo_gcs_extent* extent, int areacode,
                                    double accuracy, qo_errext* err)
{
    qo_err_clear(err);
    if (!name)
        name = "";
    qo::warn_if_too_long(err, kNew, name);
    if (!extent) {
        qo_err_arg(err, QO_ERR_LEVEL_ERROR, QO_ERR_CAT_ARGUMENT, 353, kNew, 's', name);
        return nullptr;
    }
    if (accuracy < 0) {
        qo_err_fmt(err, QO_ERR_LEVEL_ERROR, QO_ERR_CAT_ARGUMENT, 352, kNew, "%s: %f", name, accuracy);
        return nullptr;
    }
    auto* md = qo::alloc_record<qo_metadata>(err, kNew, name);
    if (!md)
        return nullptr;
    qo_header_init(md, QO_TYPE_METADATA, name);
    md->accuracy = accuracy;
    md->areacode = areacode;
    md->extent = *extent;
    return md;
}

qo_metadata* qo_metadata_new(const char* name, const qo_gcs_extent* extent, int areacode,
                             double accuracy)
{
    return qo_metadata_new_errext(name, extent, areacode, accuracy, nullptr);
}

// Points into the record itself, so it ends with the record, and a write through it changes md
// although md is passed as const.
qo_gcs_extent* qo_metadata_gcs_extent_ptr(const qo_metadata* md)
{
    return qo_metadata_p(md) ? const_cast<qo_gcs_extent*>(&md->extent) : nullptr;
}

// An invalid md clears out instead of leaving the caller's old values there.
void qo_metadata_gcs_extent(const qo_metadata* md, qo_gcs_extent* out)
{
    if (!out)
        return;
    if (qo_metadata_p(md))
        *out = md->extent;
    else
        qo_gcs_extent_clear(out);
}

// An invalid object also gives 0.0, the same as a stored accuracy of 0; qo_metadata_p tells the
// two apart.
double qo_metadata_accuracy(const qo_metadata* md)
{
    return qo_metadata_p(md) ? md->accuracy : 0.0;
}

int qo_metadata_areacode(const qo_metadata* md)
{
    return qo_metadata_p(md) ? md->areacode : 0;
}

// An object that fails the type test equals nothing, not even itself.
int qo_metadata_eq(const qo_metadata* a, const qo_metadata* b)
{
    if (!qo_metadata_p(a) || !qo_metadata_p(b))
        return 0;
    return qo_strcmp_ci(a->header.name, b->header.name) == 0 &&
                   qo_gcs_extent_eq(&a->extent, &b->extent) && qo_eq(a->accuracy, b->accuracy) &&
                   a->areacode == b->areacode
               ? 1
               : 0;
}

qo_metadata* qo_metadata_clone(const qo_metadata* md)
{
    if (!qo_metadata_p(md))
        return nullptr;
    return qo::copy_record(md);
}

void qo_metadata_del(qo_metadata* md)
{
    if (!qo_metadata_p(md))
        return;
    // The header goes first, while the record's memory still exists; freeing first would hand
    // qo_header_del a dead pointer.
    qo_header_del(md);
    qo::free_record(md);
}

QO_OBJECT_FAMILY_DEFINE(qo_metadata, qo_metadata, QO_TYPE_METADATA)
QO_OBJVEC_DEFINE(qo_metadata, qo_metadata, QO_TYPE_METADATA)

}  // extern "C"
