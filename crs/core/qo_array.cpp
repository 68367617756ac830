// Array objects: a named list of 1 to 16 doubles (coefficients of a horizontal
// transformation method); entries beyond the count are kept at 0.0.
#include <algorithm>

#include "crs/core/qo_axis.h"
#include "crs/core/qo_deflists.h"
#include "crs/core/qo_object_internal.h"
#include "crs/math/qo_tolerance.h"

namespace {
// Keeps a small fixed-capacity list of doubles inside the record itself, so there is no separate
// buffer to manage. The count is fixed at creation: later updates may replace the values but not
// change how many there are. Reading is possible either through a pointer into the record or as a
// full-width copy, and cloning goes back through the constructor and its checks.
constexpr char kNew[] = "qo_array_new_errext";
}

extern "C" {

int qo_array_p(const void* obj)
{
    return qo_header_is_type(obj, QO_TYPE_ARRAY);
}

qo_array* qo_array_new_errext(const char* name, int count, const double* values, qo_errext* err)
{
    qo_err_clear(err);
    if (!name)
        name = "";
    qo::warn_if_too_long(err, kNew, name);
    // The count is checked before it is used to index the fixed field, so 0 and 17 are both
    // refused. With a bad count and null values, code 310 is reported rather than 326.
    if (count < 1 || count > QO_ARRAY_MAX) {
        qo_err_fmt(err, QO_ERR_LEVEL_ERROR, QO_ERR_CAT_ARGUMENT, 310, kNew, "%s: %d", name, count);
        return nullptr;
    }
    if (!values) {
        qo_err_arg(err, QO_ERR_LEVEL_ERROR, QO_ERR_CAT_ARGUMENT, 326, kNew, 's', name);
        return nullptr;
    }
    auto* array = qo::alloc_record<qo_array>(err, kNew, name);
    if (!array)
        return nullptr;
    qo_header_init(array, QO_TYPE_ARRAY, name);
    array->count = count;
    std::copy(values, values + count, array->values);
    // With a count of 6, entries 0 to 5 come from the caller and entries 6 to 15 become 0.0.
    std::fill(array->values + count, array->values + QO_ARRAY_MAX, 0.0);
    return array;
}

qo_array* qo_array_new(const char* name, int count, const double* values)
{
    return qo_array_new_errext(name, count, values, nullptr);
}

int qo_array_num_values(const qo_array* array)
{
    return qo_array_p(array) ? array->count : 0;
}

double* qo_array_values_pointer(const qo_array* array)
{
    // This points into the record, so writes through it change the array, and it dies with the
    // object.
    return qo_array_p(array) ? const_cast<double*>(array->values) : nullptr;
}

void qo_array_values_copy(const qo_array* array, double* out)
{
    if (!qo_array_p(array) || !out)
        return;
    std::copy(array->values, array->values + array->count, out);
    // The buffer must hold 16 doubles whatever the count, as the tail is written too.
    std::fill(out + array->count, out + QO_ARRAY_MAX, 0.0);
}

int qo_array_values_set(qo_array* array, int count, const double* values)
{
    // Requiring the same count keeps the zeroed tail valid without filling it again.
    if (!qo_array_p(array) || count != array->count || !values)
        return 0;
    std::copy(values, values + count, array->values);
    return 1;
}

int qo_array_name_set(qo_array* array, const char* name)
{
    if (!qo_array_p(array))
        return 0;
    return qo_header_set_name(array, name);
}

int qo_array_eq(const qo_array* a, const qo_array* b)
{
    if (!qo_array_p(a) || !qo_array_p(b))
        return 0;
    // Equal counts are established first, so the loop can index both arrays by the count of one.
    if (qo_strcmp_ci(a->header.name, b->header.name) != 0 || a->count != b->count)
        return 0;
    for (int i = 0; i < a->count; ++i)
        if (!qo_eq(a->values[i], b->values[i]))
            return 0;
    return 1;
}

qo_array* qo_array_clone(const qo_array* array)
{
    if (!qo_array_p(array))
        return nullptr;
    qo_array* copy = qo_array_new(array->header.name, array->count, array->values);
    if (copy)
        qo_header_copy(copy, array);
    return copy;
}

void qo_array_del(qo_array* array)
{
    if (!qo_array_p(array))
        return;
    qo_header_del(array);
    qo::free_record(array);
}

qo_array* qo_array_htmethod_default(const qo_htmethod* method)
{
    return qo_htmethlist_array(method);
}

QO_OBJECT_FAMILY_DEFINE(qo_array, qo_array, QO_TYPE_ARRAY)
QO_OBJVEC_DEFINE(qo_array, qo_array, QO_TYPE_ARRAY)

}  // extern "C"
