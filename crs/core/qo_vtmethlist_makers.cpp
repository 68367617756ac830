// Vertical-method objects made from the vertical-method list by code or by name, with
// the status that says how they were found, or a report naming the code or name that no
// row has.
#include "crs/core/qo_vtmethod.h"

namespace {

qo_vtmethod* with_status(qo_vtmethod* m, int status)
{
    if (m)
        qo_header_set_status(m, status);
    return m;
}

}  // namespace

extern "C" {

qo_vtmethod* qo_vtmethlist_vtmethod_from_code(int code, qo_errext* err)
{
    qo_err_clear(err);
    const qo_vtm_vector* row = qo_vtmethlist_from_code(code);
    if (!row) {
        qo_err_arg(err, QO_ERR_LEVEL_ERROR, QO_ERR_CAT_FACTORY, 222,
                   "qo_vtmethlist_vtmethod_from_code", 'd', code);
        return nullptr;
    }
    return with_status(qo_vtmethod_new_vtmethlist(row, err), QO_STATUS_CODE);
}

qo_vtmethod* qo_vtmethlist_vtmethod_from_name(const char* name, qo_errext* err)
{
    qo_err_clear(err);
    const qo_vtm_vector* row = qo_vtmethlist_from_name(name);
    if (!row) {
        qo_err_arg(err, QO_ERR_LEVEL_ERROR, QO_ERR_CAT_ARGUMENT, 307,
                   "qo_vtmethlist_vtmethod_from_name", 's', name ? name : "");
        return nullptr;
    }
    return with_status(qo_vtmethod_new_vtmethlist(row, err), QO_STATUS_STRING);
}

}  // extern "C"
