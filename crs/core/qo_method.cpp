// Geographic transformation method objects: made from a row of the geographic-method
// list found by name (or given directly), keeping the row's conversion, load and unload
// routines; the remaining routines are found by code when used. Equality is by code.
#include "crs/core/qo_method.h"

#include "crs/core/qo_object_internal.h"
#include "crs/core/qo_parameter.h"

namespace {

constexpr int kBadMethodName = 305;

}  // namespace

extern "C" {

int qo_method_p(const void* obj)
{
    return qo_header_is_type(obj, QO_TYPE_METHOD);
}

// A null row gives null with no report, but err has already been cleared by then. Only the name,
// the code and four routines are taken from the row, so a routine needed later must be looked up
// by code.
qo_method* qo_method_new_methlist(const qo_mth_vector* row, qo_errext* err)
{
    qo_err_clear(err);
    if (!row)
        return nullptr;
    auto* m = qo::alloc_record<qo_method>(err, "qo_method_new_methlist", nullptr);
    if (!m)
        return nullptr;
    qo_header_init(m, QO_TYPE_METHOD, row->name);
    qo_header_set_code(m, row->code);
    m->forward = row->forward;
    m->inverse = row->inverse;
    m->constfunc = row->constfunc;
    m->unloadfunc = row->unloadfunc;
    return m;
}

qo_method* qo_method_new_errext(const char* name, qo_errext* err)
{
    qo_err_clear(err);
    if (!name)
        name = "";
    const qo_mth_vector* row = qo_methlist_from_name(name);
    if (!row) {
        qo_err_arg(err, QO_ERR_LEVEL_WARNING, QO_ERR_CAT_ARGUMENT, kBadMethodName,
                   "qo_method_new_errext", 's', name);
        return nullptr;
    }
    // qo_method_new_methlist clears err again, which loses nothing because this point is reached
    // only when no warning was raised.
    return qo_method_new_methlist(row, err);
}

qo_method* qo_method_new(const char* name)
{
    return qo_method_new_errext(name, nullptr);
}

int qo_method_eq(const qo_method* a, const qo_method* b)
{
    if (!qo_method_p(a) || !qo_method_p(b))
        return 0;
    // Names are not compared, so two methods with different names and code 9603 are equal. Null or
    // an object of another type gives 0 before either code is read.
    return a->header.code == b->header.code ? 1 : 0;
}

qo_method* qo_method_clone(const qo_method* m)
{
    if (!qo_method_p(m))
        return nullptr;
    // The copy is rebuilt from the list row found by name, so its routines come from that row and
    // not from m. A name with no row gives null even though m is valid, and since no err is passed
    // the caller sees only the null. The header copy then carries over the source's header values.
    qo_method* copy = qo_method_new(m->header.name);
    if (copy)
        qo_header_copy(copy, m);
    return copy;
}

void qo_method_del(qo_method* m)
{
    if (!qo_method_p(m))
        return;
    // The header goes first because it lies inside the record, whose memory must still be valid
    // while it is cleaned up.
    qo_header_del(m);
    qo::free_record(m);
}

qo_mth_conv_rtn qo_method_forward(const qo_method* m)
{
    return qo_method_p(m) ? m->forward : nullptr;
}

qo_mth_conv_rtn qo_method_inverse(const qo_method* m)
{
    return qo_method_p(m) ? m->inverse : nullptr;
}

qo_mth_load_rtn qo_method_constfunc(const qo_method* m)
{
    return qo_method_p(m) ? m->constfunc : nullptr;
}

qo_unload_rtn qo_method_unloadfunc(const qo_method* m)
{
    return qo_method_p(m) ? m->unloadfunc : nullptr;
}

int qo_method_height_aware(const qo_method* m)
{
    return qo_methlist_get_height_aware(m);
}

int qo_method_filenames(const qo_method* m, qo_parameter** parms, char* path1, char* path2)
{
    if (path1)
        path1[0] = '\0';
    if (path2)
        path2[0] = '\0';
    // Both paths are emptied before this look-up, so a caller who gets 0 for want of a routine
    // reads empty strings and not old contents.
    qo_filenames_rtn routine = qo_methlist_get_filefunc(m);
    return routine ? routine(parms, path1, path2) : 0;
}

int qo_method_valid(qo_parameter** parms, const char* name, int code, qo_errext* err)
{
    return qo_parameter_method_valid(parms, name, code, err);
}

int qo_method_defaults(const qo_method* m, qo_parameter** parms)
{
    return qo_parameter_method_defaults(m, parms);
}

// The family's operations test objects with qo_method_p, and its string readers pass
// QO_TYPE_METHOD as mask. The second macro builds qo_method_objvec from the clone, delete and
// equality above.
QO_OBJECT_FAMILY_DEFINE(qo_method, qo_method, QO_TYPE_METHOD)
QO_OBJVEC_DEFINE(qo_method, qo_method, QO_TYPE_METHOD)

}  // extern "C"
