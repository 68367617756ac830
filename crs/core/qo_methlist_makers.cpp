// Method and horizontal-method objects made from the method lists by code or by name,
// with the status that says how they were found, or a report naming the code or name
// that no row has.
#include "crs/core/qo_deflists.h"
#include "crs/core/qo_htmethod.h"
#include "crs/core/qo_method.h"

#include <type_traits>

namespace {

// Finds the row, reports a miss (by code: factory category, the code as 'd'; by name:
// argument category, the name as 's'), else makes the object and sets its status.
template <typename Object, typename Row, typename Key>
Object* make_from(Key key, const Row* row, qo_errext* err, int miss_code, const char* fn,
                  Object* (*make)(const Row*, qo_errext*))
{
    qo_err_clear(err);
    if (!row) {
        if constexpr (std::is_same_v<Key, int>)
            qo_err_arg(err, QO_ERR_LEVEL_ERROR, QO_ERR_CAT_FACTORY, miss_code, fn, 'd', key);
        else
            qo_err_arg(err, QO_ERR_LEVEL_ERROR, QO_ERR_CAT_ARGUMENT, miss_code, fn, 's',
                       key ? key : "");
        return nullptr;
    }
    Object* obj = make(row, err);
    if (obj)
        qo_header_set_status(obj, std::is_same_v<Key, int> ? QO_STATUS_CODE : QO_STATUS_STRING);
    return obj;
}

}  // namespace

extern "C" {

qo_method* qo_methlist_method_from_code(int code, qo_errext* err)
{
    return make_from(code, qo_methlist_from_code(code), err, 215, "qo_methlist_method_from_code",
                     qo_method_new_methlist);
}

qo_method* qo_methlist_method_from_name(const char* name, qo_errext* err)
{
    return make_from(name, qo_methlist_from_name(name), err, 305, "qo_methlist_method_from_name",
                     qo_method_new_methlist);
}

qo_htmethod* qo_htmethlist_htmethod_from_code(int code, qo_errext* err)
{
    return make_from(code, qo_htmethlist_from_code(code), err, 216,
                     "qo_htmethlist_htmethod_from_code", qo_htmethod_new_htmethlist);
}

qo_htmethod* qo_htmethlist_htmethod_from_name(const char* name, qo_errext* err)
{
    return make_from(name, qo_htmethlist_from_name(name), err, 306,
                     "qo_htmethlist_htmethod_from_name", qo_htmethod_new_htmethlist);
}

}  // extern "C"
