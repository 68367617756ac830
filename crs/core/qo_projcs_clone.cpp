// Copies of projected systems: a deep clone that keeps the header, and a copy into other
// linear and angular units whose angular and linear parameters are rescaled by the ratio
// of the unit factors, with a fresh header.
#include "crs/core/qo_projcs.h"

#include "crs/math/qo_tolerance.h"

namespace {

// The sub-objects of a system under construction; whatever is still held is deleted.
struct Parts {
    qo_metadata* metadata = nullptr;
    qo_geogcs* geogcs = nullptr;
    qo_projection* projection = nullptr;
    qo_parameter* parameters[QO_PARM_COUNT] = {};
    qo_linunit* unit = nullptr;

    Parts() = default;
    Parts(const Parts&) = delete;
    Parts& operator=(const Parts&) = delete;
    ~Parts()
    {
        qo_metadata_del(metadata);
        qo_geogcs_del(geogcs);
        qo_projection_del(projection);
        for (qo_parameter* parm : parameters)
            qo_parameter_del(parm);
        qo_linunit_del(unit);
    }

    void clone_parameters(const qo_projcs* pcs)
    {
        for (int i = 0; i < QO_PARM_COUNT; ++i)
            parameters[i] = qo_parameter_clone(pcs->parameters[i]);
    }

    void scale_parameters(int unit_type, double ratio)
    {
        for (qo_parameter* parm : parameters)
            if (parm && qo_parameter_unit_type(parm) == unit_type)
                qo_parameter_value_set(parm, qo_parameter_value(parm) * ratio);
    }

    // Builds the system; on success it owns every part and nothing is left here.
    qo_projcs* build(const char* name)
    {
        qo_projcs* pcs = qo_projcs_new(name, geogcs, projection, parameters, unit);
        if (pcs) {
            geogcs = nullptr;
            projection = nullptr;
            unit = nullptr;
            for (qo_parameter*& parm : parameters)
                parm = nullptr;
        }
        return pcs;
    }
};

// The geographic system rebuilt in another angular unit, with a fresh header and no
// metadata; null when memory runs out.
qo_geogcs* geogcs_in_unit(const qo_geogcs* gcs, const qo_angunit* unit)
{
    char name[QO_HEADER_NAME_SIZE];
    qo_datum* datum = qo_datum_clone(qo_geogcs_datum(gcs));
    qo_primem* primem = qo_primem_clone(qo_geogcs_primem(gcs));
    qo_angunit* unit_copy = qo_angunit_clone(unit);
    qo_geogcs* copy = qo_geogcs_new(qo_geogcs_name(gcs, name), datum, primem, unit_copy);
    if (!copy) {
        qo_datum_del(datum);
        qo_primem_del(primem);
        qo_angunit_del(unit_copy);
    }
    return copy;
}

}  // namespace

extern "C" {

qo_projcs* qo_projcs_clone(const qo_projcs* pcs)
{
    if (!qo_projcs_p(pcs))
        return nullptr;
    Parts parts;
    parts.metadata = qo_metadata_clone(pcs->metadata);
    parts.geogcs = qo_geogcs_clone(pcs->geogcs);
    parts.projection = qo_projection_clone(pcs->projection);
    parts.clone_parameters(pcs);
    parts.unit = qo_linunit_clone(pcs->unit);
    qo_projcs* copy = parts.build(pcs->header.name);
    if (!copy)
        return nullptr;
    qo_header_copy(copy, pcs);
    copy->metadata = parts.metadata;
    parts.metadata = nullptr;
    return copy;
}

qo_projcs* qo_projcs_clone_alterunits(const qo_projcs* pcs, const qo_linunit* linunit,
                                      const qo_angunit* angunit)
{
    if (!qo_projcs_p(pcs))
        return nullptr;
    const bool lin_valid = qo_linunit_p(linunit) != 0;
    const bool ang_valid = qo_angunit_p(angunit) != 0;
    if (!lin_valid && !ang_valid)
        return qo_projcs_clone(pcs);
    const double lin_now = qo_linunit_factor(pcs->unit);
    const double ang_now = qo_angunit_factor(qo_geogcs_unit(pcs->geogcs));
    const bool lin_change = lin_valid && !qo_eq(qo_linunit_factor(linunit), lin_now);
    const bool ang_change = ang_valid && !qo_eq(qo_angunit_factor(angunit), ang_now);
    if (!lin_change && !ang_change)
        return qo_projcs_clone(pcs);

    char name[QO_HEADER_NAME_SIZE];
    qo_projcs_name(pcs, name);
    Parts parts;
    parts.projection = qo_projection_clone(pcs->projection);
    parts.clone_parameters(pcs);
    if (ang_change) {
        parts.scale_parameters(QO_PARM_UNIT_ANGULAR, ang_now / qo_angunit_factor(angunit));
        parts.geogcs = geogcs_in_unit(pcs->geogcs, angunit);
    } else {
        parts.geogcs = qo_geogcs_clone(pcs->geogcs);
    }
    if (lin_change) {
        parts.scale_parameters(QO_PARM_UNIT_LINEAR, lin_now / qo_linunit_factor(linunit));
        parts.unit = qo_linunit_clone(linunit);
    } else {
        parts.unit = qo_linunit_clone(pcs->unit);
    }
    return parts.build(name);
}

}  // extern "C"
