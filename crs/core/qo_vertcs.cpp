// Vertical coordinate systems: construction with argument checks (no parameter validity
// routine runs), accessors and metadata, the datum model, editing one parameter value,
// and delete. Equality and copies live in qo_vertcs_clone.cpp.
#include "crs/core/qo_vertcs.h"

#include "crs/core/qo_object_internal.h"

namespace {

// Builds a vertical system from parts the caller has already made, gives access to them and
// deletes them with the system. Construction runs its checks before it allocates, so a refused
// call has taken nothing. The accessors hand out the stored pointers, and the system goes on
// owning what they point to. Each entry point that takes a system tests its type first, so a wrong
// object yields null, -1 or no action.
constexpr char kNew[] = "qo_vertcs_new_errext";
constexpr int kNullParameters = 330;
constexpr int kBadHvdatum = 337;
constexpr int kBadLinunit = 323;

void report_bad_argument(qo_errext* err, int code, const char* name)
{
    qo_err_arg(err, QO_ERR_LEVEL_ERROR, QO_ERR_CAT_ARGUMENT, code, kNew, 's', name);
}

}  // namespace

extern "C" {

int qo_vertcs_p(const void* obj)
{
    return qo_header_is_type(obj, QO_TYPE_VERTCS);
}

qo_vertcs* qo_vertcs_new_errext(const char* name, qo_hvdatum* datum, qo_parameter** parms,
                                qo_linunit* unit, qo_errext* err)
{
    qo_err_clear(err);
    if (!name)
        name = "";
    qo::warn_if_too_long(err, kNew, name);
    // The first failing check decides the code: datum, then parameter array, then unit. Single
    // slots are stored unchecked, so an empty one is accepted here.
    if (!qo_hvdatum_p(datum)) {
        report_bad_argument(err, kBadHvdatum, name);
        return nullptr;
    }
    if (!parms) {
        report_bad_argument(err, kNullParameters, name);
        return nullptr;
    }
    if (!qo_linunit_p(unit)) {
        report_bad_argument(err, kBadLinunit, name);
        return nullptr;
    }
    auto* vcs = qo::alloc_record<qo_vertcs>(err, kNew, name);
    if (!vcs)
        return nullptr;
    qo_header_init(vcs, QO_TYPE_VERTCS, name);
    vcs->datum = datum;
    vcs->unit = unit;
    for (int i = 0; i < QO_PARM_COUNT; ++i)
        vcs->parameters[i] = parms[i];
    return vcs;
}

qo_vertcs* qo_vertcs_new(const char* name, qo_hvdatum* datum, qo_parameter** parms,
                         qo_linunit* unit)
{
    return qo_vertcs_new_errext(name, datum, parms, unit, nullptr);
}

qo_hvdatum* qo_vertcs_hvdatum(const qo_vertcs* vcs)
{
    return qo_vertcs_p(vcs) ? vcs->datum : nullptr;
}

qo_linunit* qo_vertcs_unit(const qo_vertcs* vcs)
{
    return qo_vertcs_p(vcs) ? vcs->unit : nullptr;
}

qo_metadata* qo_vertcs_metadata(const qo_vertcs* vcs)
{
    return qo_vertcs_p(vcs) ? vcs->metadata : nullptr;
}

void qo_vertcs_metadata_set(qo_vertcs* vcs, qo_metadata* metadata)
{
    // Setting the metadata already held must do nothing, as the delete below would otherwise free
    // the very object being stored.
    if (!qo_vertcs_p(vcs) || vcs->metadata == metadata)
        return;
    qo_metadata_del(vcs->metadata);
    vcs->metadata = metadata;
}

// A value changed through these slots does not clear the header, unlike one set by
// qo_vertcs_parameter_value_set.
qo_parameter** qo_vertcs_parameters_ptr(const qo_vertcs* vcs)
{
    return qo_vertcs_p(vcs) ? const_cast<qo_parameter**>(vcs->parameters) : nullptr;
}

void qo_vertcs_parameters(const qo_vertcs* vcs, qo_parameter** parms)
{
    if (!parms)
        return;
    const bool valid = qo_vertcs_p(vcs);
    for (int i = 0; i < QO_PARM_COUNT; ++i)
        parms[i] = valid ? vcs->parameters[i] : nullptr;
}

int qo_vertcs_model(const qo_vertcs* vcs)
{
    if (!qo_vertcs_p(vcs))
        return -1;
    if (qo_datum_p(vcs->datum))
        return QO_VERTCS_MODEL_DATUM;
    if (qo_vdatum_p(vcs->datum))
        return QO_VERTCS_MODEL_VDATUM;
    return -1;
}

int qo_vertcs_parameter_value_set(qo_vertcs* vcs, int code, double value)
{
    if (!qo_vertcs_p(vcs))
        return -1;
    const qo_parmlist_entry* row = qo_parmlist_from_code(code);
    // A code is accepted only if its list entry is marked for vertical systems; the entry's index
    // then gives the slot. An empty slot is refused, not filled.
    if (!row || !(row->mask & QO_TYPE_VERTCS))
        return -1;
    qo_parameter* p = vcs->parameters[row->index];
    if (!qo_parameter_p(p))
        return -1;
    qo_parameter_value_set(p, value);
    // With a changed value the system is no longer the one its code names. Refused calls return
    // earlier and leave the header alone.
    qo_header_clear(vcs);
    return 0;
}

void qo_vertcs_del(qo_vertcs* vcs)
{
    if (!qo_vertcs_p(vcs))
        return;
    // The record is freed last because its fields are read until then.
    qo_header_del(vcs);
    qo_metadata_del(vcs->metadata);
    qo_hvdatum_del(vcs->datum);
    qo_linunit_del(vcs->unit);
    for (qo_parameter* p : vcs->parameters)
        qo_parameter_del(p);
    qo::free_record(vcs);
}

QO_OBJECT_FAMILY_DEFINE(qo_vertcs, qo_vertcs, QO_TYPE_VERTCS)
QO_OBJVEC_DEFINE(qo_vertcs, qo_vertcs, QO_TYPE_VERTCS)

}  // extern "C"
