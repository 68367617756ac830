// Projection objects: made from a projection-list row found by name or code, carrying the
// row's forward, inverse and constants routines; equality by code with Gauss_Kruger and
// Transverse_Mercator taken as one. morvane has no name_canon_or_custom accessor.
#include "crs/core/qo_projection.h"

#include <cstring>

#include "crs/core/qo_object_internal.h"
#include "crs/core/qo_parameter.h"
#include "crs/core/qo_parameter_internal.h"

namespace {

bool is_tm_pair(int a, int b)
{
    return (a == QO_PRJ_GAUSS_KRUGER && b == QO_PRJ_TRANSVERSE_MERCATOR) ||
           (a == QO_PRJ_TRANSVERSE_MERCATOR && b == QO_PRJ_GAUSS_KRUGER);
}

}  // namespace

extern "C" {

int qo_projection_p(const void* obj)
{
    return qo_header_is_type(obj, QO_TYPE_PROJECTION);
}

qo_projection* qo_projection_new_projlist(const qo_prj_vector* row, qo_errext* err)
{
    qo_err_clear(err);
    if (!row)
        return nullptr;
    auto* p = qo::alloc_record<qo_projection>(err, "qo_projection_new_projlist", nullptr);
    if (!p)
        return nullptr;
    qo_header_init(p, QO_TYPE_PROJECTION, row->name);
    qo_header_set_code(p, row->code);
    p->forward = row->forward;
    p->inverse = row->inverse;
    p->constfunc = row->constfunc;
    return p;
}

qo_projection* qo_projection_new_errext(const char* name, qo_errext* err)
{
    qo_err_clear(err);
    if (!name)
        name = "";
    const qo_prj_vector* row = qo_projlist_from_name(name);
    if (!row) {
        qo_err_arg(err, QO_ERR_LEVEL_WARNING, QO_ERR_CAT_ARGUMENT, 309, "qo_projection_new_errext",
                   's', name);
        return nullptr;
    }
    return qo_projection_new_projlist(row, err);
}

qo_projection* qo_projection_new(const char* name)
{
    return qo_projection_new_errext(name, nullptr);
}

qo_prj_conv_rtn qo_projection_forward(const qo_projection* p)
{
    return qo_projection_p(p) ? p->forward : nullptr;
}

qo_prj_conv_rtn qo_projection_inverse(const qo_projection* p)
{
    return qo_projection_p(p) ? p->inverse : nullptr;
}

qo_prj_const_rtn qo_projection_constfunc(const qo_projection* p)
{
    return qo_projection_p(p) ? p->constfunc : nullptr;
}

int qo_projection_valid(qo_parameter** parms, const char* name, int code, qo_errext* err)
{
    return qo::projection_valid(parms, name, code, err, "qo_projection_valid");
}

int qo_projection_defaults(const qo_projection* p, qo_parameter** parms)
{
    return qo_parameter_projection_defaults(p, parms);
}

qo_hzn_gen_rtn qo_projection_horizon_gcs(const qo_projection* p)
{
    return qo_horzlist_get_horizon_gcs(p);
}

qo_hzn_gen_rtn qo_projection_horizon_pcs(const qo_projection* p)
{
    return qo_horzlist_get_horizon_pcs(p);
}

qo_hzn_gen_rtn qo_projection_horizon_gcs_raster(const qo_projection* p)
{
    return qo_horzlist_get_raster_gcs(p);
}

qo_hzn_gen_rtn qo_projection_horizon_pcs_raster(const qo_projection* p)
{
    return qo_horzlist_get_raster_pcs(p);
}

int qo_projection_eq(const qo_projection* a, const qo_projection* b)
{
    if (!qo_projection_p(a) || !qo_projection_p(b))
        return 0;
    int ca = a->header.code;
    int cb = b->header.code;
    return ca == cb || is_tm_pair(ca, cb) ? 1 : 0;
}

qo_projection* qo_projection_clone(const qo_projection* p)
{
    if (!qo_projection_p(p))
        return nullptr;
    // The row of the object's code is the one the name would find when it carries that
    // name as the list writes it (list names are unique); only another spelling or an
    // edited code goes through the name search.
    const qo_prj_vector* row = qo_projlist_from_code(p->header.code);
    qo_projection* copy = row && std::strcmp(row->name, p->header.name) == 0
                              ? qo_projection_new_projlist(row, nullptr)
                              : qo_projection_new(p->header.name);
    if (copy)
        qo_header_copy(copy, p);
    return copy;
}

void qo_projection_del(qo_projection* p)
{
    if (!qo_projection_p(p))
        return;
    qo_header_del(p);
    qo::free_record(p);
}

QO_OBJECT_FAMILY_DEFINE(qo_projection, qo_projection, QO_TYPE_PROJECTION)
QO_OBJVEC_DEFINE(qo_projection, qo_projection, QO_TYPE_PROJECTION)

#ifndef QUILLET_MORVANE_REVISION
char* qo_projection_name_canon_or_custom(const qo_projection* p, char* buf)
{
    return qo_object_name_canon_or_custom(qo_projection_p(p) ? p : nullptr, buf);
}
#endif

}  // extern "C"
