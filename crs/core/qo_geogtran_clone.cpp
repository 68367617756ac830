// Equality and copies of geographic transformations. Equality compares definitions:
// parameters slot by slot, the name, both geographic systems and the method; metadata,
// authority and display name take no part. A copy starts without constants.
#include "crs/core/qo_geogtran.h"

extern "C" {

int qo_geogtran_eq(const qo_geogtran* a, const qo_geogtran* b)
{
    if (!qo_geogtran_p(a) || !qo_geogtran_p(b))
        return 0;
    for (int i = 0; i < QO_PARM_COUNT; ++i) {
        if ((a->parameters[i] || b->parameters[i]) &&
            !qo_parameter_eq(a->parameters[i], b->parameters[i]))
            return 0;
    }
    return qo_strcmp_ci(a->header.name, b->header.name) == 0 &&
                   qo_geogcs_eq(a->geogcs1, b->geogcs1) && qo_geogcs_eq(a->geogcs2, b->geogcs2) &&
                   qo_method_eq(a->method, b->method)
               ? 1
               : 0;
}

qo_geogtran* qo_geogtran_clone(const qo_geogtran* gt)
{
    if (!qo_geogtran_p(gt))
        return nullptr;
    qo_metadata* metadata = qo_metadata_clone(gt->metadata);
    qo_geogcs* gcs1 = qo_geogcs_clone(gt->geogcs1);
    qo_geogcs* gcs2 = qo_geogcs_clone(gt->geogcs2);
    qo_method* method = qo_method_clone(gt->method);
    qo_parameter* parms[QO_PARM_COUNT];
    for (int i = 0; i < QO_PARM_COUNT; ++i)
        parms[i] = qo_parameter_clone(gt->parameters[i]);
    qo_geogtran* copy = qo_geogtran_new(gt->header.name, gcs1, gcs2, method, parms);
    if (!copy) {
        qo_metadata_del(metadata);
        qo_geogcs_del(gcs1);
        qo_geogcs_del(gcs2);
        qo_method_del(method);
        for (qo_parameter* p : parms)
            qo_parameter_del(p);
        return nullptr;
    }
    qo_header_copy(copy, gt);
    copy->metadata = metadata;
    return copy;
}

}  // extern "C"
