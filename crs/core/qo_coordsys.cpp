// The coordinate-system handle: validity, equality, delete, clone and metadata of a
// geographic or projected system, dispatched on the header's type, and the generic
// accessor family with the readers limited to the two kinds.
#include "crs/core/qo_coordsys.h"

namespace {

// A checked cast: the handle is the object itself seen under another type, so no pointer is
// adjusted and nothing is allocated. Null means "not this kind", which lets callers test and
// convert in one step.
const qo_geogcs* as_geogcs(const qo_coordsys* cs)
{
    return qo_geogcs_p(cs) ? reinterpret_cast<const qo_geogcs*>(cs) : nullptr;
}

const qo_projcs* as_projcs(const qo_coordsys* cs)
{
    return qo_projcs_p(cs) ? reinterpret_cast<const qo_projcs*>(cs) : nullptr;
}

qo_geogcs* as_geogcs(qo_coordsys* cs)
{
    return qo_geogcs_p(cs) ? reinterpret_cast<qo_geogcs*>(cs) : nullptr;
}

qo_projcs* as_projcs(qo_coordsys* cs)
{
    return qo_projcs_p(cs) ? reinterpret_cast<qo_projcs*>(cs) : nullptr;
}

}  // namespace

extern "C" {

int qo_coordsys_p(const void* obj)
{
    return qo_header_is_type(obj, QO_TYPE_COORDSYS);
}

// Both sides must be of one kind. A geographic system against a projected one fails both tests and
// ends at 0, and so does an object of neither kind, even when compared with itself.
int qo_coordsys_eq(const qo_coordsys* a, const qo_coordsys* b)
{
    if (as_geogcs(a) && as_geogcs(b))
        return qo_geogcs_eq(as_geogcs(a), as_geogcs(b));
    if (as_projcs(a) && as_projcs(b))
        return qo_projcs_eq(as_projcs(a), as_projcs(b));
    return 0;
}

void qo_coordsys_del(qo_coordsys* cs)
{
    // The cast result picks the delete routine; an object of neither kind is left untouched.
    if (qo_geogcs* gcs = as_geogcs(cs))
        qo_geogcs_del(gcs);
    else if (qo_projcs* pcs = as_projcs(cs))
        qo_projcs_del(pcs);
}

qo_coordsys* qo_coordsys_clone(const qo_coordsys* cs)
{
    if (const qo_geogcs* gcs = as_geogcs(cs))
        return reinterpret_cast<qo_coordsys*>(qo_geogcs_clone(gcs));
    if (const qo_projcs* pcs = as_projcs(cs))
        return reinterpret_cast<qo_coordsys*>(qo_projcs_clone(pcs));
    return nullptr;
}

qo_metadata* qo_coordsys_metadata(const qo_coordsys* cs)
{
    if (const qo_geogcs* gcs = as_geogcs(cs))
        return qo_geogcs_metadata(gcs);
    if (const qo_projcs* pcs = as_projcs(cs))
        return qo_projcs_metadata(pcs);
    return nullptr;
}

// When cs is of neither kind the metadata pointer is passed to nobody, so it stays with the
// caller.
void qo_coordsys_metadata_set(qo_coordsys* cs, qo_metadata* metadata)
{
    if (qo_geogcs* gcs = as_geogcs(cs))
        qo_geogcs_metadata_set(gcs, metadata);
    else if (qo_projcs* pcs = as_projcs(cs))
        qo_projcs_metadata_set(pcs, metadata);
}

// The readers are held to this type constant, which qo_coordsys_p also tests.
QO_OBJECT_FAMILY_DEFINE(qo_coordsys, qo_coordsys, QO_TYPE_COORDSYS)

}  // extern "C"
