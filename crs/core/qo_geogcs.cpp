// Geographic coordinate systems: construction from an owned datum, prime meridian and
// angular unit; accessors and metadata; the geodesic-series constants loaded on demand;
// equality with a leading "GCS_" set aside; clone, clone into another angular unit and
// delete.
#include "crs/core/qo_geogcs.h"

#include <cstring>

#include "crs/core/qo_memory.h"
#include "crs/core/qo_object_internal.h"
#include "crs/geodesic/qo_math_linetype_geodesic_internal.h"
#include "crs/math/qo_tolerance.h"

namespace {

constexpr char kNew[] = "qo_geogcs_new_errext";
constexpr int kBadAngUnit = 322;
constexpr int kBadPrimem = 329;
constexpr int kBadDatum = 334;

// The message is the system's name, not the code's text; with an empty name qo_err_arg falls back
// to the code's text.
void report_bad_argument(qo_errext* err, int code, const char* name)
{
    qo_err_arg(err, QO_ERR_LEVEL_ERROR, QO_ERR_CAT_ARGUMENT, code, kNew, 's', name);
}

// The name without a leading "GCS_" (case ignored, '-' taken as '_').
const char* without_gcs_prefix(const char* name)
{
    // The result points into the given name, and one prefix at most is skipped: "gcs_Foo" gives
    // "Foo".
    return qo_strncmp_i(name, "GCS_", 4) == 0 ? name + 4 : name;
}

// The geodesic coefficients for e2 as an array from the library's memory hooks (so that
// the constants record can free it like its other arrays); null when memory runs out.
double* geodesic_coefficients(double e2, int* count)
{
    *count = 0;
    qo_geodesic_constants_array* matrix = qo_geodesic_constants_array_new(count, e2);
    // An array without coefficients counts as a failure too, so the caller has only null to test.
    if (!matrix || *count <= 0) {
        qo_geodesic_constants_array_del(matrix);
        return nullptr;
    }
    return matrix;  // allocated through the library hooks, owned by the constants record
}

// A constants record holding {2, n} and the n coefficients; null when memory runs out.
qo_constants* geodesic_constants(double e2)
{
    // The record and the integer array come first, so the coefficients are the last thing that can
    // fail and need no clean-up here. If any of the three is missing, the others are released and
    // null is answered.
    qo_constants* record = qo_constants_new();
    auto* ivals = static_cast<int*>(qo_allocate_rtn(2 * sizeof(int), 0, 0));
    int count = 0;
    double* dvals = record && ivals ? geodesic_coefficients(e2, &count) : nullptr;
    if (!dvals) {
        qo_deallocate_rtn(ivals, 0, 0);
        qo_constants_del(record);
        return nullptr;
    }
    ivals[0] = 2;
    // The count is stored beside the coefficients so that a reader knows the length of the double
    // array: 5 coefficients give {2, 5}.
    ivals[1] = count;
    qo_constants_ivals_set(record, ivals);
    qo_constants_dvals_set(record, dvals);
    return record;
}

}  // namespace

extern "C" {

int qo_geogcs_p(const void* obj)
{
    return qo_header_is_type(obj, QO_TYPE_GEOGCS);
}

// On success the new system owns the datum, prime meridian and unit, which are stored without
// copying. On failure none is taken over and the caller must still delete them.
qo_geogcs* qo_geogcs_new_errext(const char* name, qo_datum* datum, qo_primem* primem,
                                qo_angunit* unit, qo_errext* err)
{
    qo_err_clear(err);
    if (!name)
        name = "";
    // A name that is too long does not stop the construction.
    qo::warn_if_too_long(err, kNew, name);
    // The parts are checked before anything is allocated, in the order datum, prime meridian,
    // unit, and only the first bad one is reported.
    if (!qo_datum_p(datum)) {
        report_bad_argument(err, kBadDatum, name);
        return nullptr;
    }
    if (!qo_primem_p(primem)) {
        report_bad_argument(err, kBadPrimem, name);
        return nullptr;
    }
    if (!qo_angunit_p(unit)) {
        report_bad_argument(err, kBadAngUnit, name);
        return nullptr;
    }
    auto* gcs = qo::alloc_record<qo_geogcs>(err, kNew, name);
    if (!gcs)
        return nullptr;
    qo_header_init(gcs, QO_TYPE_GEOGCS, name);
    gcs->datum = datum;
    gcs->primem = primem;
    gcs->unit = unit;
    return gcs;
}

qo_geogcs* qo_geogcs_new(const char* name, qo_datum* datum, qo_primem* primem, qo_angunit* unit)
{
    return qo_geogcs_new_errext(name, datum, primem, unit, nullptr);
}

// The pointer stays owned by the system, as with the other part accessors; the caller must not
// delete it.
qo_datum* qo_geogcs_datum(const qo_geogcs* gcs)
{
    return qo_geogcs_p(gcs) ? gcs->datum : nullptr;
}

qo_primem* qo_geogcs_primem(const qo_geogcs* gcs)
{
    return qo_geogcs_p(gcs) ? gcs->primem : nullptr;
}

qo_angunit* qo_geogcs_unit(const qo_geogcs* gcs)
{
    return qo_geogcs_p(gcs) ? gcs->unit : nullptr;
}

qo_metadata* qo_geogcs_metadata(const qo_geogcs* gcs)
{
    return qo_geogcs_p(gcs) ? gcs->metadata : nullptr;
}

void qo_geogcs_metadata_set(qo_geogcs* gcs, qo_metadata* metadata)
{
    // Setting the metadata already held must do nothing, or the object to be kept would be deleted
    // just below.
    if (!qo_geogcs_p(gcs) || gcs->metadata == metadata)
        return;
    // The system takes ownership of the new metadata, and pointers to the old one become invalid.
    // Null just removes it.
    qo_metadata_del(gcs->metadata);
    gcs->metadata = metadata;
}

// Answers 1 when the system is ready for geodesic work and 0 when it is not. The outcome is kept
// in constants_status, so later calls do not repeat the work; a failure also stays until
// qo_geogcs_unload_constants resets the status.
int qo_geogcs_load_constants(qo_geogcs* gcs)
{
    if (!qo_geogcs_p(gcs) || gcs->constants_status == QO_CONSTANTS_FAILED)
        return 0;
    if (gcs->constants_status == QO_CONSTANTS_LOADED || gcs->constants_status == QO_CONSTANTS_NOTHING)
        return 1;
    const double e2 = qo_spheroid_esquared(qo_datum_spheroid(gcs->datum));
    // A sphere needs no series, so this succeeds without a constants record. Callers must
    // therefore not take an answer of 1 to mean that qo_geogcs_constants is non-null.
    if (qo_sphere(e2)) {
        gcs->constants_status = QO_CONSTANTS_NOTHING;
        return 1;
    }
    qo_constants_del(gcs->constants);  // a stray record under an unknown status
    gcs->constants = geodesic_constants(e2);
    gcs->constants_status = gcs->constants ? QO_CONSTANTS_LOADED : QO_CONSTANTS_FAILED;
    return gcs->constants ? 1 : 0;
}

void qo_geogcs_unload_constants(qo_geogcs* gcs)
{
    if (!qo_geogcs_p(gcs))
        return;
    qo_constants_del(gcs->constants);
    gcs->constants = nullptr;
    // Back to "not loaded" from any state, so the next load computes again, even after a failure.
    gcs->constants_status = QO_CONSTANTS_NOT_LOADED;
}

// The record is lent, not given, and is gone after an unload or delete of the system.
qo_constants* qo_geogcs_constants(const qo_geogcs* gcs)
{
    return qo_geogcs_p(gcs) ? gcs->constants : nullptr;
}

int qo_geogcs_constants_status(const qo_geogcs* gcs)
{
    return qo_geogcs_p(gcs) ? gcs->constants_status : 0;
}

// "GCS_WGS_1984" and "WGS_1984" match if datum, prime meridian and unit are equal too. Metadata
// and loaded constants play no part.
int qo_geogcs_eq(const qo_geogcs* a, const qo_geogcs* b)
{
    if (!qo_geogcs_p(a) || !qo_geogcs_p(b))
        return 0;
    return qo_strcmp_ci(without_gcs_prefix(a->header.name), without_gcs_prefix(b->header.name)) == 0 &&
                   qo_datum_eq(a->datum, b->datum) && qo_primem_eq(a->primem, b->primem) &&
                   qo_angunit_eq(a->unit, b->unit)
               ? 1
               : 0;
}

qo_geogcs* qo_geogcs_clone(const qo_geogcs* gcs)
{
    if (!qo_geogcs_p(gcs))
        return nullptr;
    // The copy starts without constants, like a system just built.
    qo_geogcs* copy = qo::copy_record(gcs);
    if (!copy)
        return nullptr;
    // Every owned pointer is replaced before the check below, so deleting a half-built copy cannot
    // free parts of the original.
    copy->metadata = qo_metadata_clone(gcs->metadata);
    copy->datum = qo_datum_clone(gcs->datum);
    copy->primem = qo_primem_clone(gcs->primem);
    copy->unit = qo_angunit_clone(gcs->unit);
    copy->constants = nullptr;
    copy->constants_status = QO_CONSTANTS_NOT_LOADED;
    // Missing metadata is a failure only if the original had some.
    if (!copy->datum || !copy->primem || !copy->unit || (gcs->metadata && !copy->metadata)) {
        qo_geogcs_del(copy);
        return nullptr;
    }
    return copy;
}

// Without a valid unit this is a plain clone, metadata included. With one, the system is built
// anew around a copy of that unit, and the metadata is not carried over.
qo_geogcs* qo_geogcs_clone_alterunits(const qo_geogcs* gcs, const qo_angunit* unit)
{
    if (!qo_geogcs_p(gcs))
        return nullptr;
    if (!qo_angunit_p(unit))
        return qo_geogcs_clone(gcs);
    qo_datum* datum = qo_datum_clone(gcs->datum);
    qo_primem* primem = qo_primem_clone(gcs->primem);
    qo_angunit* unit_copy = qo_angunit_clone(unit);
    qo_geogcs* copy = qo_geogcs_new(gcs->header.name, datum, primem, unit_copy);
    // A failed construction has not taken the parts, so the three clones are released here.
    if (!copy) {
        qo_datum_del(datum);
        qo_primem_del(primem);
        qo_angunit_del(unit_copy);
        return nullptr;
    }
    qo_header_copy(copy, gcs);
    qo_header_clear(copy);
    return copy;
}

void qo_geogcs_del(qo_geogcs* gcs)
{
    if (!qo_geogcs_p(gcs))
        return;
    qo_geogcs_unload_constants(gcs);
    qo_header_del(gcs);
    qo_metadata_del(gcs->metadata);
    qo_datum_del(gcs->datum);
    qo_primem_del(gcs->primem);
    qo_angunit_del(gcs->unit);
    // The record goes last, because the parts are reached through its fields.
    qo::free_record(gcs);
}

QO_OBJECT_FAMILY_DEFINE(qo_geogcs, qo_geogcs, QO_TYPE_GEOGCS)
QO_OBJVEC_DEFINE(qo_geogcs, qo_geogcs, QO_TYPE_GEOGCS)

}  // extern "C"
