// Horizontal transformation method objects: made from a row of the horizontal-method
// list found by name (or given directly), keeping the row's forward and inverse
// routines. Equality is by code.
#include "crs/core/qo_htmethod.h"

#include "crs/core/qo_object_internal.h"

namespace {

constexpr int kBadHtmethodName = 306;

}  // namespace

extern "C" {

int qo_htmethod_p(const void* obj)
{
    return qo_header_is_type(obj, QO_TYPE_HTMETHOD);
}

// The object takes the row's code, a copy of its name and its two routine pointers, and keeps no
// pointer to the row. A null row answers null with err cleared and no report written.
qo_htmethod* qo_htmethod_new_htmethlist(const qo_htm_vector* row, qo_errext* err)
{
    qo_err_clear(err);
    if (!row)
        return nullptr;
    auto* m = qo::alloc_record<qo_htmethod>(err, "qo_htmethod_new_htmethlist", nullptr);
    if (!m)
        return nullptr;
    qo_header_init(m, QO_TYPE_HTMETHOD, row->name);
    qo_header_set_code(m, row->code);
    m->forward = row->forward;
    m->inverse = row->inverse;
    return m;
}

qo_htmethod* qo_htmethod_new_errext(const char* name, qo_errext* err)
{
    qo_err_clear(err);
    if (!name)
        name = "";
    // The list supplies the routines, so a method can be made by name only when the list has that
    // name; a miss is reported as a warning carrying the name asked for.
    const qo_htm_vector* row = qo_htmethlist_from_name(name);
    if (!row) {
        qo_err_arg(err, QO_ERR_LEVEL_WARNING, QO_ERR_CAT_ARGUMENT, kBadHtmethodName,
                   "qo_htmethod_new_errext", 's', name);
        return nullptr;
    }
    return qo_htmethod_new_htmethlist(row, err);
}

qo_htmethod* qo_htmethod_new(const char* name)
{
    return qo_htmethod_new_errext(name, nullptr);
}

int qo_htmethod_eq(const qo_htmethod* a, const qo_htmethod* b)
{
    if (!qo_htmethod_p(a) || !qo_htmethod_p(b))
        return 0;
    return a->header.code == b->header.code ? 1 : 0;
}

qo_htmethod* qo_htmethod_clone(const qo_htmethod* m)
{
    if (!qo_htmethod_p(m))
        return nullptr;
    // The name lookup gives the copy its routines from the list row; qo_header_copy then replaces
    // the fresh header's fields with those of m.
    qo_htmethod* copy = qo_htmethod_new(m->header.name);
    if (copy)
        qo_header_copy(copy, m);
    return copy;
}

void qo_htmethod_del(qo_htmethod* m)
{
    if (!qo_htmethod_p(m))
        return;
    // The header goes first because it owns the authority and display-name objects; the record
    // must outlive that call.
    qo_header_del(m);
    qo::free_record(m);
}

qo_htm_conv_rtn qo_htmethod_forward(const qo_htmethod* m)
{
    return qo_htmethod_p(m) ? m->forward : nullptr;
}

qo_htm_conv_rtn qo_htmethod_inverse(const qo_htmethod* m)
{
    return qo_htmethod_p(m) ? m->inverse : nullptr;
}

QO_OBJECT_FAMILY_DEFINE(qo_htmethod, qo_htmethod, QO_TYPE_HTMETHOD)
QO_OBJVEC_DEFINE(qo_htmethod, qo_htmethod, QO_TYPE_HTMETHOD)

}  // extern "C"
