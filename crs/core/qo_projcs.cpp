// Projected coordinate systems: construction with argument and projection checks,
// accessors and metadata, the parameter array handed to projection routines, the
// projection's constants loaded on demand, editing one parameter value, and delete.
// Equality lives in qo_projcs_compare.cpp, copies in qo_projcs_clone.cpp.
#include "crs/core/qo_projcs.h"

#include "crs/core/qo_object_internal.h"

namespace {

// Builds a projected system from parts handed over by the caller and keeps its parameters in their
// stored units. qo_projcs_parm_array converts them afresh on each call, and
// qo_projcs_load_constants feeds that array, with the spheroid's axis and squared eccentricity, to
// the projection's routine. The outcome is cached in constants and constants_status until
// qo_projcs_unload_constants resets both and drops driver_setup. A change to a value must
// therefore be followed by an unload, as qo_projcs_parameter_value_set does.
constexpr char kNew[] = "qo_projcs_new_errext";
constexpr int kBadLinUnit = 323;
constexpr int kBadProjection = 328;
constexpr int kNullParameters = 330;
constexpr int kBadGeogcs = 331;

// Slots the array's defaults depend on.
constexpr int kSlotStdParallel1 = 3;
constexpr int kSlotStdParallel2 = 4;
constexpr int kSlotScaleFactor = 5;

void report_bad_argument(qo_errext* err, int code, const char* name)
{
    qo_err_arg(err, QO_ERR_LEVEL_ERROR, QO_ERR_CAT_ARGUMENT, code, kNew, 's', name);
}

// Runs the projection's validity routine. The routine clears the record it is given, so
// it reports into a record of its own, and the caller's keeps the more severe of the two
// (a "Name too long" warning filed before stays when the parameters are fine).
int parameters_valid(qo_parameter** parms, const char* name, int code, qo_errext* err)
{
    qo_errext own;
    qo_err_clear(&own);
    const int ok = qo_projection_valid(parms, name, code, &own);
    // The comparison is strict, so at equal severity the record filed first stays.
    if (err && own.level > err->level)
        *err = own;
    return ok;
}

}  // namespace

extern "C" {

int qo_projcs_p(const void* obj)
{
    return qo_header_is_type(obj, QO_TYPE_PROJCS);
}

qo_projcs* qo_projcs_new_errext(const char* name, qo_geogcs* geogcs, qo_projection* projection,
                                qo_parameter** parms, qo_linunit* unit, qo_errext* err)
{
    qo_err_clear(err);
    if (!name)
        name = "";
    qo::warn_if_too_long(err, kNew, name);
    // The checks run in a fixed order and stop at the first failure, so with several bad arguments
    // only the first one's code is reported. The projection test must also precede the read of its
    // header code below.
    if (!qo_geogcs_p(geogcs)) {
        report_bad_argument(err, kBadGeogcs, name);
        return nullptr;
    }
    if (!qo_projection_p(projection)) {
        report_bad_argument(err, kBadProjection, name);
        return nullptr;
    }
    if (!parms) {
        report_bad_argument(err, kNullParameters, name);
        return nullptr;
    }
    // The validity routine takes a modifiable array, so it gets a local copy and the caller's
    // array stays as it was. The system is later filled from this same copy.
    qo_parameter* slots[QO_PARM_COUNT];
    for (int i = 0; i < QO_PARM_COUNT; ++i)
        slots[i] = parms[i];
    if (!parameters_valid(slots, name, projection->header.code, err))
        return nullptr;
    if (!qo_linunit_p(unit)) {
        report_bad_argument(err, kBadLinUnit, name);
        return nullptr;
    }
    auto* pcs = qo::alloc_record<qo_projcs>(err, kNew, name);
    if (!pcs)
        return nullptr;
    qo_header_init(pcs, QO_TYPE_PROJCS, name);
    // Ownership passes from here on. No failure return follows, which is why the caller still
    // holds every part after a null result.
    pcs->geogcs = geogcs;
    pcs->projection = projection;
    for (int i = 0; i < QO_PARM_COUNT; ++i)
        pcs->parameters[i] = slots[i];
    pcs->unit = unit;
    return pcs;
}

qo_projcs* qo_projcs_new(const char* name, qo_geogcs* geogcs, qo_projection* projection,
                         qo_parameter** parms, qo_linunit* unit)
{
    return qo_projcs_new_errext(name, geogcs, projection, parms, unit, nullptr);
}

qo_geogcs* qo_projcs_geogcs(const qo_projcs* pcs)
{
    return qo_projcs_p(pcs) ? pcs->geogcs : nullptr;
}

qo_projection* qo_projcs_projection(const qo_projcs* pcs)
{
    return qo_projcs_p(pcs) ? pcs->projection : nullptr;
}

qo_linunit* qo_projcs_unit(const qo_projcs* pcs)
{
    return qo_projcs_p(pcs) ? pcs->unit : nullptr;
}

qo_metadata* qo_projcs_metadata(const qo_projcs* pcs)
{
    return qo_projcs_p(pcs) ? pcs->metadata : nullptr;
}

void qo_projcs_metadata_set(qo_projcs* pcs, qo_metadata* metadata)
{
    // Setting the record already held must do nothing, because the delete below would otherwise
    // free the very record being stored.
    if (!qo_projcs_p(pcs) || pcs->metadata == metadata)
        return;
    qo_metadata_del(pcs->metadata);
    pcs->metadata = metadata;
}

qo_parameter** qo_projcs_parameters_ptr(const qo_projcs* pcs)
{
    // These are the live slots: a value changed through them leaves cached constants in place
    // until qo_projcs_unload_constants is called.
    return qo_projcs_p(pcs) ? const_cast<qo_parameter**>(pcs->parameters) : nullptr;
}

void qo_projcs_parameters(const qo_projcs* pcs, qo_parameter** parms)
{
    if (!parms)
        return;
    const bool valid = qo_projcs_p(pcs) != 0;
    for (int i = 0; i < QO_PARM_COUNT; ++i)
        parms[i] = valid ? pcs->parameters[i] : nullptr;
}

void qo_projcs_parm_array(const qo_projcs* pcs, double* values)
{
    if (!values)
        return;
    if (!qo_projcs_p(pcs)) {  // a bad handle gives zeros, not a crash
        for (int i = 0; i < QO_PARM_COUNT; ++i)
            values[i] = 0.0;
        return;
    }
    // Both factors are multipliers to radians and metres. With degrees, a central meridian of 9
    // becomes about 0.15708; with a unit of 0.3048 metres, a false easting of 500000 becomes
    // 152400.
    const double angular = qo_angunit_factor(pcs->geogcs->unit);
    const double linear = qo_linunit_factor(pcs->unit);
    qo_parameter* const* slots = pcs->parameters;
    for (int i = 0; i < QO_PARM_COUNT; ++i) {
        double v = slots[i] ? qo_parameter_value(slots[i]) : 0.0;
        switch (slots[i] ? qo_parameter_unit_type(slots[i]) : QO_PARM_UNIT_NONE) {
        case QO_PARM_UNIT_ANGULAR:
            v *= angular;
            break;
        case QO_PARM_UNIT_LINEAR:
            v *= linear;
            break;
        default:
            break;
        }
        values[i] = v;
    }
    // The adjuster sees converted values, with 0 in empty slots, and gets the slots as well so it
    // can tell a missing parameter from a zero one.
    if (qo_prj_parm_rtn adjust = qo_projlist_get_parmfunc(pcs->projection))
        adjust(slots, values);
    // Defaults by slot, after the adjuster: a missing scale factor is 1 and a missing
    // standard parallel takes the other one.
    if (!slots[kSlotScaleFactor])
        values[kSlotScaleFactor] = 1.0;
    // Tests the slot, not the value, so a given parallel of 0 is kept. With neither parallel
    // present, slot 4 copies whatever slot 3 holds: if qo_prj_lambert_conformal_conic_parm put a
    // latitude of origin of 45 degrees there, both end up as 0.7854.
    if (!slots[kSlotStdParallel2])
        values[kSlotStdParallel2] = values[kSlotStdParallel1];
    else if (!slots[kSlotStdParallel1])
        values[kSlotStdParallel1] = values[kSlotStdParallel2];
}

int qo_projcs_parameter_value_set(qo_projcs* pcs, int code, double value)
{
    if (!qo_projcs_p(pcs))
        return -1;
    const qo_parmlist_entry* row = qo_parmlist_from_code(code);
    // The code must be listed, apply to projected systems and map to a slot inside the array. Only
    // a parameter already in that slot is changed; an empty slot gives -1 and nothing is created.
    if (!row || !(row->mask & QO_TYPE_PROJCS) || row->index < 0 || row->index >= QO_PARM_COUNT)
        return -1;
    qo_parameter* parm = pcs->parameters[row->index];
    if (!qo_parameter_p(parm))
        return -1;
    qo_parameter_value_set(parm, value);
    // The constants and driver setup were derived from the old value, so they go before anyone can
    // read them again.
    qo_projcs_unload_constants(pcs);
    qo_header_clear(pcs);
    return 0;
}

int qo_projcs_load_constants(qo_projcs* pcs)
{
    // A failure is remembered, so repeated calls return 0 without running the routine again until
    // an unload resets the status.
    if (!qo_projcs_p(pcs) || pcs->constants_status == QO_CONSTANTS_FAILED)
        return 0;
    if (pcs->constants_status == QO_CONSTANTS_LOADED || pcs->constants_status == QO_CONSTANTS_NOTHING)
        return 1;
    qo_prj_const_rtn routine = qo_projection_constfunc(pcs->projection);
    if (!routine) {
        // Having no constants routine counts as success: the call returns 1 while constants stays
        // null, so qo_projcs_isconstloaded still answers 0.
        pcs->constants_status = QO_CONSTANTS_NOTHING;
        return 1;
    }
    qo_constants_del(pcs->constants);  // a stray record under an unknown status
    pcs->constants = nullptr;
    qo_constants* record = qo_constants_new();
    if (!record) {
        pcs->constants_status = QO_CONSTANTS_FAILED;
        return 0;
    }
    const qo_spheroid* sph = qo_datum_spheroid(qo_geogcs_datum(pcs->geogcs));
    const qo_spheroid_ae ae = {qo_spheroid_axis(sph), qo_spheroid_esquared(sph)};
    qo_parm_array parm;
    qo_projcs_parm_array(pcs, parm);
    // A negative result means failure. The record is attached to the system only after success, so
    // a partly filled one is deleted here and never becomes visible through the system.
    if (routine(record, &ae, parm) < 0) {
        qo_constants_del(record);
        pcs->constants_status = QO_CONSTANTS_FAILED;
        return 0;
    }
    pcs->constants = record;
    pcs->constants_status = QO_CONSTANTS_LOADED;
    return 1;
}

void qo_projcs_unload_constants(qo_projcs* pcs)
{
    if (!qo_projcs_p(pcs))
        return;
    qo_constants_del(pcs->constants);
    pcs->constants = nullptr;
    // Going back to not loaded also lifts a remembered failure, so the next load tries again.
    pcs->constants_status = QO_CONSTANTS_NOT_LOADED;
    qo_deallocate_rtn(pcs->driver_setup, 0, 0);
    pcs->driver_setup = nullptr;
}

int qo_projcs_isconstloaded(const qo_projcs* pcs)
{
    return qo_projcs_p(pcs) && pcs->constants ? 1 : 0;
}

qo_constants* qo_projcs_constants(const qo_projcs* pcs)
{
    return qo_projcs_p(pcs) ? pcs->constants : nullptr;
}

int qo_projcs_constants_status(const qo_projcs* pcs)
{
    return qo_projcs_p(pcs) ? pcs->constants_status : 0;
}

void qo_projcs_del(qo_projcs* pcs)
{
    if (!qo_projcs_p(pcs))
        return;
    // Must run while the header is intact, since qo_projcs_unload_constants does its own type test
    // and would skip the release if that failed.
    qo_projcs_unload_constants(pcs);
    qo_header_del(pcs);
    qo_metadata_del(pcs->metadata);
    qo_geogcs_del(pcs->geogcs);
    qo_projection_del(pcs->projection);
    qo_linunit_del(pcs->unit);
    // Each slot is deleted on its own, so one parameter object must not sit in two slots.
    for (qo_parameter* parm : pcs->parameters)
        qo_parameter_del(parm);
    qo::free_record(pcs);
}

QO_OBJECT_FAMILY_DEFINE(qo_projcs, qo_projcs, QO_TYPE_PROJCS)
QO_OBJVEC_DEFINE(qo_projcs, qo_projcs, QO_TYPE_PROJCS)

}  // extern "C"
