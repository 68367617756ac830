// Equality and copies of vertical systems. Equality compares the definition: the vertical
// shift within tolerance, the sign of the direction, the name, the datum and the unit;
// metadata, code and authority take no part. Copies are deep; a copy into another linear
// unit rescales the shift and starts with a fresh header.
#include "crs/core/qo_vertcs.h"

#include "crs/math/qo_tolerance.h"

namespace {

// The value of a slot; an empty slot reads 0.
double slot_value(const qo_vertcs* vcs, int slot)
{
    const qo_parameter* p = vcs->parameters[slot];
    return qo_parameter_p(p) ? qo_parameter_value(p) : 0.0;
}

// Heights count up unless the direction is negative; an absent direction counts as up.
bool counts_down(const qo_vertcs* vcs)
{
    return slot_value(vcs, QO_VERTCS_DIRECTION_SLOT) < 0.0;
}

// The sub-objects of a system under construction; whatever is still held is deleted.
struct Parts {
    qo_metadata* metadata = nullptr;
    qo_hvdatum* datum = nullptr;
    qo_parameter* parameters[QO_PARM_COUNT] = {};
    qo_linunit* unit = nullptr;

    Parts() = default;
    Parts(const Parts&) = delete;
    Parts& operator=(const Parts&) = delete;
    ~Parts()
    {
        qo_metadata_del(metadata);
        qo_hvdatum_del(datum);
        for (qo_parameter* parm : parameters)
            qo_parameter_del(parm);
        qo_linunit_del(unit);
    }

    // False when a part could not be copied (memory), so that no parameter is lost.
    bool clone_definition(const qo_vertcs* vcs)
    {
        datum = qo_hvdatum_clone(vcs->datum);
        bool complete = datum != nullptr;
        for (int i = 0; i < QO_PARM_COUNT; ++i) {
            parameters[i] = qo_parameter_clone(vcs->parameters[i]);
            complete = complete && (parameters[i] || !vcs->parameters[i]);
        }
        return complete;
    }

    // Builds the system; on success it owns every part but the metadata.
    qo_vertcs* build(const char* name)
    {
        qo_vertcs* vcs = qo_vertcs_new(name, datum, parameters, unit);
        if (vcs) {
            datum = nullptr;
            unit = nullptr;
            for (qo_parameter*& parm : parameters)
                parm = nullptr;
        }
        return vcs;
    }
};

}  // namespace

extern "C" {

int qo_vertcs_eq(const qo_vertcs* a, const qo_vertcs* b)
{
    if (!qo_vertcs_p(a) || !qo_vertcs_p(b))
        return 0;
    return qo_eq(slot_value(a, QO_VERTCS_SHIFT_SLOT), slot_value(b, QO_VERTCS_SHIFT_SLOT)) &&
                   counts_down(a) == counts_down(b) &&
                   qo_strcmp_ci(a->header.name, b->header.name) == 0 &&
                   qo_hvdatum_eq(a->datum, b->datum) && qo_linunit_eq(a->unit, b->unit)
               ? 1
               : 0;
}

qo_vertcs* qo_vertcs_clone(const qo_vertcs* vcs)
{
    if (!qo_vertcs_p(vcs))
        return nullptr;
    Parts parts;
    parts.metadata = qo_metadata_clone(vcs->metadata);
    if (!parts.clone_definition(vcs))
        return nullptr;
    parts.unit = qo_linunit_clone(vcs->unit);
    qo_vertcs* copy = parts.build(vcs->header.name);
    if (!copy)
        return nullptr;
    qo_header_copy(copy, vcs);
    copy->metadata = parts.metadata;
    parts.metadata = nullptr;
    return copy;
}

qo_vertcs* qo_vertcs_clone_alterunits(const qo_vertcs* vcs, const qo_linunit* unit)
{
    if (!qo_vertcs_p(vcs))
        return nullptr;
    const double now = qo_linunit_factor(vcs->unit);
    if (!qo_linunit_p(unit) || qo_eq(qo_linunit_factor(unit), now))
        return qo_vertcs_clone(vcs);
    char name[QO_HEADER_NAME_SIZE];
    qo_vertcs_name(vcs, name);
    Parts parts;
    if (!parts.clone_definition(vcs))
        return nullptr;
    const double ratio = now / qo_linunit_factor(unit);
    for (qo_parameter* parm : parts.parameters)
        if (parm && qo_parameter_unit_type(parm) == QO_PARM_UNIT_LINEAR)
            qo_parameter_value_set(parm, qo_parameter_value(parm) * ratio);
    parts.unit = qo_linunit_clone(unit);
    return parts.build(name);
}

}  // extern "C"
