// Geographic transformations: construction with argument and method-parameter checks,
// accessors and metadata, the method's constants loaded on demand (a failed load kept
// until unloaded), editing one parameter value, and delete. Equality and copies live
// in qo_geogtran_clone.cpp.
#include "crs/core/qo_geogtran.h"

#include "crs/core/qo_object_internal.h"
#include "crs/core/qo_transformation_common.h"

namespace {

// Construction checks the argument types, passes the slot pointers through the shared parameter
// check, and allocates the record last, so ownership moves only once nothing can fail. The
// constants are derived state: a load works from the method and the parameters, and an unload
// resets the record, the status and the kept load error together. Editing a parameter hands that
// unload routine to the shared setter, and delete runs it before taking the object apart. The
// accessors test the type first and answer null or 0 for anything else.
constexpr char kNew[] = "qo_geogtran_new_errext";
// One code per argument, so the caller can tell from the error which argument was refused.
constexpr int kNullParameters = 330;
constexpr int kBadGeogcs1 = 332;
constexpr int kBadGeogcs2 = 333;
constexpr int kBadMethod = 335;

void report_bad_argument(qo_errext* err, int code, const char* name)
{
    qo_err_arg(err, QO_ERR_LEVEL_ERROR, QO_ERR_CAT_ARGUMENT, code, kNew, 's', name);
}

}  // namespace

extern "C" {

int qo_geogtran_p(const void* obj)
{
    return qo_header_is_type(obj, QO_TYPE_GEOGTRAN);
}

// The checks run in argument order and the first failure ends the call: with both systems bad,
// only 332 is reported and 333 is not. Every failure return comes before the pointers are stored,
// which is what leaves the caller the owner of everything passed.
qo_geogtran* qo_geogtran_new_errext(const char* name, qo_geogcs* geogcs1, qo_geogcs* geogcs2,
                                    qo_method* method, qo_parameter** parms, qo_errext* err)
{
    qo_err_clear(err);
    if (!name)
        name = "";
    // An overlong name is only a warning; construction goes on and qo_header_init cuts the name to
    // fit its field.
    qo::warn_if_too_long(err, kNew, name);
    if (!qo_geogcs_p(geogcs1)) {
        report_bad_argument(err, kBadGeogcs1, name);
        return nullptr;
    }
    if (!qo_geogcs_p(geogcs2)) {
        report_bad_argument(err, kBadGeogcs2, name);
        return nullptr;
    }
    if (!qo_method_p(method)) {
        report_bad_argument(err, kBadMethod, name);
        return nullptr;
    }
    if (!parms) {
        report_bad_argument(err, kNullParameters, name);
        return nullptr;
    }
    // The check gets this local array, and the same array is stored in the record below, so the
    // caller's parms is only read. It must have QO_PARM_COUNT readable entries.
    qo_parameter* slots[QO_PARM_COUNT];
    for (int i = 0; i < QO_PARM_COUNT; ++i)
        slots[i] = parms[i];
    if (!qo::transformation::parameters_valid(qo_method_valid, slots, name, method->header.code, err))
        return nullptr;
    auto* gt = qo::alloc_record<qo_geogtran>(err, kNew, name);
    if (!gt)
        return nullptr;
    // Metadata, constants, status and load error are not assigned here; they keep what
    // alloc_record left in them.
    qo_header_init(gt, QO_TYPE_GEOGTRAN, name);
    gt->geogcs1 = geogcs1;
    gt->geogcs2 = geogcs2;
    gt->method = method;
    for (int i = 0; i < QO_PARM_COUNT; ++i)
        gt->parameters[i] = slots[i];
    return gt;
}

qo_geogtran* qo_geogtran_new(const char* name, qo_geogcs* geogcs1, qo_geogcs* geogcs2,
                             qo_method* method, qo_parameter** parms)
{
    return qo_geogtran_new_errext(name, geogcs1, geogcs2, method, parms, nullptr);
}

qo_geogcs* qo_geogtran_geogcs1(const qo_geogtran* gt)
{
    return qo_geogtran_p(gt) ? gt->geogcs1 : nullptr;
}

qo_geogcs* qo_geogtran_geogcs2(const qo_geogtran* gt)
{
    return qo_geogtran_p(gt) ? gt->geogcs2 : nullptr;
}

qo_method* qo_geogtran_method(const qo_geogtran* gt)
{
    return qo_geogtran_p(gt) ? gt->method : nullptr;
}

qo_metadata* qo_geogtran_metadata(const qo_geogtran* gt)
{
    return qo_geogtran_p(gt) ? gt->metadata : nullptr;
}

qo_constants* qo_geogtran_constants(const qo_geogtran* gt)
{
    return qo_geogtran_p(gt) ? gt->constants : nullptr;
}

int qo_geogtran_constants_status(const qo_geogtran* gt)
{
    return qo_geogtran_p(gt) ? gt->constants_status : 0;
}

const qo_errext* qo_geogtran_load_error(const qo_geogtran* gt)
{
    return qo_geogtran_p(gt) ? gt->load_error : nullptr;
}

// Goes by the record pointer and not by constants_status, so a status of QO_CONSTANTS_NOTHING
// without a record still gives 0.
int qo_geogtran_isconstloaded(const qo_geogtran* gt)
{
    return qo_geogtran_p(gt) && gt->constants ? 1 : 0;
}

// Storing through these slots bypasses qo_geogtran_parameter_value_set, so constants already
// loaded stay as they were.
qo_parameter** qo_geogtran_parameters_ptr(const qo_geogtran* gt)
{
    return qo_geogtran_p(gt) ? const_cast<qo_parameter**>(gt->parameters) : nullptr;
}

void qo_geogtran_parameters(const qo_geogtran* gt, qo_parameter** parms)
{
    qo::transformation::parameters(gt, qo_geogtran_p(gt), parms);
}

void qo_geogtran_metadata_set(qo_geogtran* gt, qo_metadata* metadata)
{
    // Setting the metadata already held must do nothing, or the object would be deleted and its
    // dangling pointer stored again.
    if (!qo_geogtran_p(gt) || gt->metadata == metadata)
        return;
    qo_metadata_del(gt->metadata);
    gt->metadata = metadata;
}

int qo_geogtran_transforms_heights(const qo_geogtran* gt)
{
    return qo_geogtran_p(gt) ? qo_method_height_aware(gt->method) : 0;
}

int qo_geogtran_usable(const qo_geogtran* gt)
{
    if (!qo_geogtran_p(gt))
        return 0;
    qo_usable_rtn routine = qo_methlist_get_usablefunc(gt->method);
    // A method without a usability routine places no condition, so the transformation counts as
    // usable.
    if (!routine)
        return 1;
    // The routine sees only the name in the dataset slot; an empty or invalid slot is passed as an
    // empty string, not as null.
    const qo_parameter* dataset = gt->parameters[QO_PARM_DATASET_SLOT];
    return routine(qo_parameter_p(dataset) ? dataset->header.name : "");
}

int qo_geogtran_load_constants_with_extent(qo_geogtran* gt, int whole, const qo_gcs_extent* area)
{
    if (!qo_geogtran_p(gt))
        return 0;
    const qo_mth_load_rtn routine = qo_method_constfunc(gt->method);
    // The shared loader is told whether a routine exists, because the first lambda would otherwise
    // call through a null pointer. The second lambda moves the error reported by the method from
    // the constants record to the transformation.
    return qo::transformation::load_constants(
        gt, routine != nullptr, [&](qo_constants* record) { return routine(record, gt->parameters, whole, area); },
        [&](qo_constants* record) {
            // An earlier error is released first, since the transformation holds one at most.
            if (gt->load_error)
                qo_deallocate_rtn(gt->load_error, 0, 0);
            gt->load_error = qo_constants_error_take(record);
        });
}

int qo_geogtran_load_constants(qo_geogtran* gt)
{
    return qo_geogtran_load_constants_with_extent(gt, 1, nullptr);
}

void qo_geogtran_unload_constants(qo_geogtran* gt)
{
    if (!qo_geogtran_p(gt))
        return;
    // The method's own unload routine needs the record intact, so it runs before qo_constants_del.
    qo_unload_rtn unload = qo_method_unloadfunc(gt->method);
    if (unload && gt->constants)
        unload(gt->constants);
    qo_constants_del(gt->constants);
    gt->constants = nullptr;
    // Resetting the status is what allows another attempt after a failed load.
    gt->constants_status = QO_CONSTANTS_NOT_LOADED;
    if (gt->load_error)
        qo_deallocate_rtn(gt->load_error, 0, 0);
    gt->load_error = nullptr;
}

int qo_geogtran_parameter_value_set(qo_geogtran* gt, int code, double value)
{
    if (!qo_geogtran_p(gt))
        return -1;
    return qo::transformation::parameter_value_set(gt, QO_TYPE_GEOGTRAN, code, value, qo_geogtran_unload_constants);
}

void qo_geogtran_del(qo_geogtran* gt)
{
    if (!qo_geogtran_p(gt))
        return;
    // This must come first: it needs the method, and once qo_header_del has cleared the magic word
    // its type test would fail and it would return without releasing anything.
    qo_geogtran_unload_constants(gt);
    qo_header_del(gt);
    // The parts are reached through the fields from here on, because the accessors now answer null
    // for this object.
    qo_metadata_del(gt->metadata);
    qo_geogcs_del(gt->geogcs1);
    qo_geogcs_del(gt->geogcs2);
    qo_method_del(gt->method);
    for (qo_parameter* p : gt->parameters)
        qo_parameter_del(p);
    qo::free_record(gt);
}

QO_OBJECT_FAMILY_DEFINE(qo_geogtran, qo_geogtran, QO_TYPE_GEOGTRAN)
QO_OBJVEC_DEFINE(qo_geogtran, qo_geogtran, QO_TYPE_GEOGTRAN)

}  // extern "C"
