// Geocentric coordinate systems: construction with argument checks, accessors and
// metadata, equality by name, geographic system and unit, deep clone and delete.
#include "crs/core/qo_geoxyzcs.h"

#include "crs/core/qo_object_internal.h"

namespace {

// A geographic system and a linear unit are checked, then joined in one record that owns both.
// Clone copies the parts first and passes them through the same constructor, so a copy meets the
// same checks as a new object. Delete releases the parts and then the record.
constexpr char kNew[] = "qo_geoxyzcs_new_errext";
constexpr int kBadGeogcs = 331;
constexpr int kBadLinunit = 323;

}  // namespace

extern "C" {

int qo_geoxyzcs_p(const void* obj)
{
    return qo_header_is_type(obj, QO_TYPE_GEOXYZCS);
}

qo_geoxyzcs* qo_geoxyzcs_new_errext(const char* name, qo_geogcs* gcs, qo_linunit* unit,
                                    qo_errext* err)
{
    qo_err_clear(err);
    if (!name)
        name = "";
    qo::warn_if_too_long(err, kNew, name);
    // The system is tested before the unit, so when both are bad the code is 331 and not 323; 0
    // means both passed.
    const int bad = !qo_geogcs_p(gcs) ? kBadGeogcs : !qo_linunit_p(unit) ? kBadLinunit : 0;
    if (bad) {
        qo_err_arg(err, QO_ERR_LEVEL_ERROR, QO_ERR_CAT_ARGUMENT, bad, kNew, 's', name);
        return nullptr;
    }
    auto* xyz = qo::alloc_record<qo_geoxyzcs>(err, kNew, name);
    if (!xyz)
        return nullptr;
    qo_header_init(xyz, QO_TYPE_GEOXYZCS, name);
    // Ownership passes here, after the last return that can fail.
    xyz->geogcs = gcs;
    xyz->unit = unit;
    return xyz;
}

qo_geoxyzcs* qo_geoxyzcs_new(const char* name, qo_geogcs* gcs, qo_linunit* unit)
{
    return qo_geoxyzcs_new_errext(name, gcs, unit, nullptr);
}

qo_geogcs* qo_geoxyzcs_geogcs(const qo_geoxyzcs* xyz)
{
    return qo_geoxyzcs_p(xyz) ? xyz->geogcs : nullptr;
}

qo_linunit* qo_geoxyzcs_unit(const qo_geoxyzcs* xyz)
{
    return qo_geoxyzcs_p(xyz) ? xyz->unit : nullptr;
}

qo_metadata* qo_geoxyzcs_metadata(const qo_geoxyzcs* xyz)
{
    return qo_geoxyzcs_p(xyz) ? xyz->metadata : nullptr;
}

void qo_geoxyzcs_metadata_set(qo_geoxyzcs* xyz, qo_metadata* metadata)
{
    // Without the pointer comparison, setting the metadata already held would delete it and keep a
    // dangling pointer.
    if (!qo_geoxyzcs_p(xyz) || xyz->metadata == metadata)
        return;
    qo_metadata_del(xyz->metadata);
    xyz->metadata = metadata;
}

// Names are compared without regard to case, and metadata, code and authority take no part. An
// invalid argument gives 0, even when both pointers are the same.
int qo_geoxyzcs_eq(const qo_geoxyzcs* a, const qo_geoxyzcs* b)
{
    if (!qo_geoxyzcs_p(a) || !qo_geoxyzcs_p(b))
        return 0;
    return qo_strcmp_ci(a->header.name, b->header.name) == 0 &&
                   qo_geogcs_eq(a->geogcs, b->geogcs) && qo_linunit_eq(a->unit, b->unit)
               ? 1
               : 0;
}

qo_geoxyzcs* qo_geoxyzcs_clone(const qo_geoxyzcs* xyz)
{
    if (!qo_geoxyzcs_p(xyz))
        return nullptr;
    qo_metadata* metadata = qo_metadata_clone(xyz->metadata);
    qo_geogcs* gcs = qo_geogcs_clone(xyz->geogcs);
    qo_linunit* unit = qo_linunit_clone(xyz->unit);
    qo_geoxyzcs* copy = qo_geoxyzcs_new(xyz->header.name, gcs, unit);
    // A failed constructor has taken nothing, so the cloned parts are still owned here and must be
    // released.
    if (!copy) {
        qo_metadata_del(metadata);
        qo_geogcs_del(gcs);
        qo_linunit_del(unit);
        return nullptr;
    }
    // The constructor leaves the code at -1 and no authority; this brings over the source's code,
    // authority and display name.
    qo_header_copy(copy, xyz);
    copy->metadata = metadata;
    return copy;
}

void qo_geoxyzcs_del(qo_geoxyzcs* xyz)
{
    if (!qo_geoxyzcs_p(xyz))
        return;
    // This clears the magic word, so the parts below are released through the fields and not
    // through the accessors.
    qo_header_del(xyz);
    qo_metadata_del(xyz->metadata);
    qo_geogcs_del(xyz->geogcs);
    qo_linunit_del(xyz->unit);
    qo::free_record(xyz);
}

QO_OBJECT_FAMILY_DEFINE(qo_geoxyzcs, qo_geoxyzcs, QO_TYPE_GEOXYZCS)
QO_OBJVEC_DEFINE(qo_geoxyzcs, qo_geoxyzcs, QO_TYPE_GEOXYZCS)

}  // extern "C"
