// Equality and copies of vertical transformations. Equality compares definitions:
// parameters slot by slot, the horizontal systems (both absent or equal), the name, source
// with source and target with target, and the method; metadata, authority and display
// name take no part. A copy starts without constants.
#include "crs/core/qo_verttran.h"

namespace {

bool parameters_eq(const qo_verttran* a, const qo_verttran* b)
{
    for (int i = 0; i < QO_PARM_COUNT; ++i) {
        if ((a->parameters[i] || b->parameters[i]) &&
            !qo_parameter_eq(a->parameters[i], b->parameters[i]))
            return false;
    }
    return true;
}

bool coordsys_eq(const qo_coordsys* a, const qo_coordsys* b)
{
    return (!a && !b) || qo_coordsys_eq(a, b);
}

}  // namespace

extern "C" {

int qo_verttran_eq(const qo_verttran* a, const qo_verttran* b)
{
    if (!qo_verttran_p(a) || !qo_verttran_p(b))
        return 0;
    return parameters_eq(a, b) && coordsys_eq(a->coordsys, b->coordsys) &&
                   qo_strcmp_ci(a->header.name, b->header.name) == 0 &&
                   qo_vertcs_eq(a->vertcs1, b->vertcs1) && qo_vertcs_eq(a->vertcs2, b->vertcs2) &&
                   qo_vtmethod_eq(a->method, b->method)
               ? 1
               : 0;
}

qo_verttran* qo_verttran_clone(const qo_verttran* vt)
{
    if (!qo_verttran_p(vt))
        return nullptr;
    qo_metadata* metadata = qo_metadata_clone(vt->metadata);
    qo_coordsys* cs = qo_coordsys_clone(vt->coordsys);
    qo_vertcs* vcs1 = qo_vertcs_clone(vt->vertcs1);
    qo_vertcs* vcs2 = qo_vertcs_clone(vt->vertcs2);
    qo_vtmethod* method = qo_vtmethod_clone(vt->method);
    qo_parameter* parms[QO_PARM_COUNT];
    bool complete = !vt->coordsys || cs;
    for (int i = 0; i < QO_PARM_COUNT; ++i) {
        parms[i] = qo_parameter_clone(vt->parameters[i]);
        complete = complete && (parms[i] || !vt->parameters[i]);
    }
    // A part whose copy failed (memory) fails the whole copy rather than dropping the part.
    qo_verttran* copy =
        complete ? qo_verttran_new(vt->header.name, cs, vcs1, vcs2, method, parms) : nullptr;
    if (!copy) {
        qo_metadata_del(metadata);
        qo_coordsys_del(cs);
        qo_vertcs_del(vcs1);
        qo_vertcs_del(vcs2);
        qo_vtmethod_del(method);
        for (qo_parameter* p : parms)
            qo_parameter_del(p);
        return nullptr;
    }
    qo_header_copy(copy, vt);
    copy->metadata = metadata;
    return copy;
}

}  // extern "C"
