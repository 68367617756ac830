// The transformation handle: validity, equality, delete and clone of a geographic or
// vertical transformation, dispatched on the header's type (geographic first), and the
// generic accessor family with the readers limited to the two kinds.
#include "crs/core/qo_transformation.h"

namespace {

const qo_geogtran* as_geogtran(const qo_transform* tr)
{
    return qo_geogtran_p(tr) ? reinterpret_cast<const qo_geogtran*>(tr) : nullptr;
}

const qo_verttran* as_verttran(const qo_transform* tr)
{
    return qo_verttran_p(tr) ? reinterpret_cast<const qo_verttran*>(tr) : nullptr;
}

qo_geogtran* as_geogtran(qo_transform* tr)
{
    return qo_geogtran_p(tr) ? reinterpret_cast<qo_geogtran*>(tr) : nullptr;
}

qo_verttran* as_verttran(qo_transform* tr)
{
    return qo_verttran_p(tr) ? reinterpret_cast<qo_verttran*>(tr) : nullptr;
}

}  // namespace

extern "C" {

int qo_transform_p(const void* obj)
{
    return qo_header_is_type(obj, QO_TYPE_TRANSFORM);
}

int qo_transform_eq(const qo_transform* a, const qo_transform* b)
{
    if (as_geogtran(a) && as_geogtran(b))
        return qo_geogtran_eq(as_geogtran(a), as_geogtran(b));
    if (as_verttran(a) && as_verttran(b))
        return qo_verttran_eq(as_verttran(a), as_verttran(b));
    return 0;
}

void qo_transform_del(qo_transform* tr)
{
    if (qo_geogtran* gt = as_geogtran(tr))
        qo_geogtran_del(gt);
    else if (qo_verttran* vt = as_verttran(tr))
        qo_verttran_del(vt);
}

qo_transform* qo_transform_clone(const qo_transform* tr)
{
    if (const qo_geogtran* gt = as_geogtran(tr))
        return reinterpret_cast<qo_transform*>(qo_geogtran_clone(gt));
    if (const qo_verttran* vt = as_verttran(tr))
        return reinterpret_cast<qo_transform*>(qo_verttran_clone(vt));
    return nullptr;
}

QO_OBJECT_FAMILY_DEFINE(qo_transform, qo_transform, QO_TYPE_TRANSFORM)

}  // extern "C"
