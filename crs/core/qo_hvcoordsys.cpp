// Compound coordinate systems: the four constructors (all reporting under one name),
// accessors and metadata, equality of the parts present on either side, deep clone and
// delete.
#include "crs/core/qo_hvcoordsys.h"

#include "crs/core/qo_object_internal.h"

namespace {

constexpr char kNew[] = "qo_hvcoordsys_new_extended_errext";
constexpr int kBadParts = 339;

// At least one part, and each part given of the right kind.
bool parts_acceptable(const qo_coordsys* cs, const qo_vertcs* vcs)
{
    // The test below lets a null part through on either side, so two nulls have to be refused
    // here.
    if (!cs && !vcs)
        return false;
    return (!cs || qo_coordsys_p(cs)) && (!vcs || qo_vertcs_p(vcs));
}

}  // namespace

extern "C" {

int qo_hvcoordsys_p(const void* obj)
{
    return qo_header_is_type(obj, QO_TYPE_HVCOORDSYS);
}

// Ownership passes only with a non-null result. Both parts are stored as given, not copied, so
// after a refusal or a failed allocation they are untouched and the caller still has to delete
// them.
qo_hvcoordsys* qo_hvcoordsys_new_extended_errext(const char* name, qo_coordsys* cs,
                                                 qo_vertcs* vcs, qo_errext* err)
{
    qo_err_clear(err);
    if (!name)
        name = "";
    // An overlong name does not stop construction: the object is still made, with the name cut to
    // fit the header field.
    qo::warn_if_too_long(err, kNew, name);
    if (!parts_acceptable(cs, vcs)) {
        qo_err_arg(err, QO_ERR_LEVEL_ERROR, QO_ERR_CAT_ARGUMENT, kBadParts, kNew, 's', name);
        return nullptr;
    }
    auto* hv = qo::alloc_record<qo_hvcoordsys>(err, kNew, name);
    if (!hv)
        return nullptr;
    qo_header_init(hv, QO_TYPE_HVCOORDSYS, name);
    hv->coordsys = cs;
    hv->vertcs = vcs;
    return hv;
}

qo_hvcoordsys* qo_hvcoordsys_new_extended(const char* name, qo_coordsys* cs, qo_vertcs* vcs)
{
    return qo_hvcoordsys_new_extended_errext(name, cs, vcs, nullptr);
}

qo_hvcoordsys* qo_hvcoordsys_new_errext(qo_coordsys* cs, qo_vertcs* vcs, qo_errext* err)
{
    return qo_hvcoordsys_new_extended_errext("", cs, vcs, err);
}

qo_hvcoordsys* qo_hvcoordsys_new(qo_coordsys* cs, qo_vertcs* vcs)
{
    return qo_hvcoordsys_new_extended_errext("", cs, vcs, nullptr);
}

qo_coordsys* qo_hvcoordsys_coordsys(const qo_hvcoordsys* hv)
{
    return qo_hvcoordsys_p(hv) ? hv->coordsys : nullptr;
}

qo_vertcs* qo_hvcoordsys_vertcs(const qo_hvcoordsys* hv)
{
    return qo_hvcoordsys_p(hv) ? hv->vertcs : nullptr;
}

qo_metadata* qo_hvcoordsys_metadata(const qo_hvcoordsys* hv)
{
    return qo_hvcoordsys_p(hv) ? hv->metadata : nullptr;
}

void qo_hvcoordsys_metadata_set(qo_hvcoordsys* hv, qo_metadata* metadata)
{
    // Setting the pointer already held must do nothing, because the deletion below would leave hv
    // holding freed metadata. Passing null drops the present metadata.
    if (!qo_hvcoordsys_p(hv) || hv->metadata == metadata)
        return;
    qo_metadata_del(hv->metadata);
    hv->metadata = metadata;
}

int qo_hvcoordsys_eq(const qo_hvcoordsys* a, const qo_hvcoordsys* b)
{
    if (!qo_hvcoordsys_p(a) || !qo_hvcoordsys_p(b))
        return 0;
    // The first half lets two absent parts count as equal; qo_coordsys_eq is asked only when at
    // least one side has a part. Metadata takes no part in the comparison.
    if ((a->coordsys || b->coordsys) && !qo_coordsys_eq(a->coordsys, b->coordsys))
        return 0;
    if ((a->vertcs || b->vertcs) && !qo_vertcs_eq(a->vertcs, b->vertcs))
        return 0;
    return 1;
}

qo_hvcoordsys* qo_hvcoordsys_clone(const qo_hvcoordsys* hv)
{
    if (!qo_hvcoordsys_p(hv))
        return nullptr;
    // The three copies are made before the new record, so they belong to this function until
    // qo_hvcoordsys_new succeeds, and the failure path has to delete each of them.
    qo_metadata* metadata = qo_metadata_clone(hv->metadata);
    qo_coordsys* cs = qo_coordsys_clone(hv->coordsys);
    qo_vertcs* vcs = qo_vertcs_clone(hv->vertcs);
    // A part whose copy failed (memory) fails the whole copy rather than dropping the part.
    const bool parts_copied = (!hv->coordsys || cs) && (!hv->vertcs || vcs);
    qo_hvcoordsys* copy = parts_copied ? qo_hvcoordsys_new(cs, vcs) : nullptr;
    if (!copy) {
        qo_metadata_del(metadata);
        qo_coordsys_del(cs);
        qo_vertcs_del(vcs);
        return nullptr;
    }
    // The constructor used above gives an empty name, so the name, code and other header fields
    // arrive only with this copy.
    qo_header_copy(copy, hv);
    copy->metadata = metadata;
    return copy;
}

void qo_hvcoordsys_del(qo_hvcoordsys* hv)
{
    if (!qo_hvcoordsys_p(hv))
        return;
    // The part pointers lie outside the header and can still be read after this call. The record
    // is freed last because the three deletions below read their pointers from it.
    qo_header_del(hv);
    qo_metadata_del(hv->metadata);
    qo_coordsys_del(hv->coordsys);
    qo_vertcs_del(hv->vertcs);
    qo::free_record(hv);
}

QO_OBJECT_FAMILY_DEFINE(qo_hvcoordsys, qo_hvcoordsys, QO_TYPE_HVCOORDSYS)
QO_OBJVEC_DEFINE(qo_hvcoordsys, qo_hvcoordsys, QO_TYPE_HVCOORDSYS)

}  // extern "C"
