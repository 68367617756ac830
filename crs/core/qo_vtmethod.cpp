// Vertical transformation method objects: made from a row of the vertical-method list
// found by name (or given directly), keeping the row's conversion, load and unload
// routines; the remaining routines and the needs-coordinates mask are found by code when
// used. Equality is by code.
#include "crs/core/qo_vtmethod.h"

#include "crs/core/qo_object_internal.h"
#include "crs/core/qo_parameter.h"

namespace {

constexpr int kBadName = 307;
constexpr int kNullParameters = 330;
constexpr int kBadCode = 351;

// The object's own routine, else the list row's.
template <typename Routine>
Routine own_or_listed(const qo_vtmethod* m, Routine qo_vtmethod::* own,
                      Routine (*listed)(const qo_vtmethod*))
{
    // An object of another type is turned away before its members are read, so the four routine
    // getters below answer null for it and their callers must test the pointer before calling
    // through it.
    if (!qo_vtmethod_p(m))
        return nullptr;
    // The list is consulted only when the object's own pointer is null, so a routine copied at
    // creation takes precedence over the row found later.
    return m->*own ? m->*own : listed(m);
}

}  // namespace

extern "C" {

int qo_vtmethod_p(const void* obj)
{
    return qo_header_is_type(obj, QO_TYPE_VTMETHOD);
}

qo_vtmethod* qo_vtmethod_new_vtmethlist(const qo_vtm_vector* row, qo_errext* err)
{
    // Clearing comes before the row test, so a null row gives null with an empty report; a caller
    // that needs a reason must report it itself, as the by-name constructor does.
    qo_err_clear(err);
    if (!row)
        return nullptr;
    auto* m = qo::alloc_record<qo_vtmethod>(err, "qo_vtmethod_new_vtmethlist", nullptr);
    if (!m)
        return nullptr;
    qo_header_init(m, QO_TYPE_VTMETHOD, row->name);
    // This code is what equality, the mask lookup and the fallback to the list work from later, so
    // it has to come from the same row as the name and the routines.
    qo_header_set_code(m, row->code);
    m->forward = row->forward;
    m->inverse = row->inverse;
    m->constfunc = row->load;
    m->unloadfunc = row->unload;
    return m;
}

qo_vtmethod* qo_vtmethod_new_errext(const char* name, qo_errext* err)
{
    qo_err_clear(err);
    if (!name)
        name = "";
    // The lookup runs on the empty string when the name was null, so a null name takes the same
    // path as a given one and the report below always has a string to carry.
    const qo_vtm_vector* row = qo_vtmethlist_from_name(name);
    if (!row) {
        qo_err_arg(err, QO_ERR_LEVEL_WARNING, QO_ERR_CAT_ARGUMENT, kBadName,
                   "qo_vtmethod_new_errext", 's', name);
        return nullptr;
    }
    return qo_vtmethod_new_vtmethlist(row, err);
}

qo_vtmethod* qo_vtmethod_new(const char* name)
{
    return qo_vtmethod_new_errext(name, nullptr);
}

int qo_vtmethod_eq(const qo_vtmethod* a, const qo_vtmethod* b)
{
    if (!qo_vtmethod_p(a) || !qo_vtmethod_p(b))
        return 0;
    // Names and routine pointers take no part, so two objects with the same code are equal even if
    // their names differ.
    return a->header.code == b->header.code ? 1 : 0;
}

qo_vtmethod* qo_vtmethod_clone(const qo_vtmethod* m)
{
    if (!qo_vtmethod_p(m))
        return nullptr;
    // The copy is rebuilt from the list by name, so its routines come from the row and not from m,
    // and a name the list doesn't find gives null with no report. The header is then copied over
    // the fresh one.
    qo_vtmethod* copy = qo_vtmethod_new(m->header.name);
    if (copy)
        qo_header_copy(copy, m);
    return copy;
}

void qo_vtmethod_del(qo_vtmethod* m)
{
    if (!qo_vtmethod_p(m))
        return;
    qo_header_del(m);
    qo::free_record(m);
}

qo_vtm_conv_rtn qo_vtmethod_forward(const qo_vtmethod* m)
{
    return own_or_listed(m, &qo_vtmethod::forward, qo_vtmethlist_get_forward);
}

qo_vtm_conv_rtn qo_vtmethod_inverse(const qo_vtmethod* m)
{
    return own_or_listed(m, &qo_vtmethod::inverse, qo_vtmethlist_get_inverse);
}

qo_vtm_load_rtn qo_vtmethod_constfunc(const qo_vtmethod* m)
{
    return own_or_listed(m, &qo_vtmethod::constfunc, qo_vtmethlist_get_constfunc);
}

qo_unload_rtn qo_vtmethod_unloadfunc(const qo_vtmethod* m)
{
    return own_or_listed(m, &qo_vtmethod::unloadfunc, qo_vtmethlist_get_unloadfunc);
}

int qo_vtmethod_needs_coords(const qo_vtmethod* m)
{
    return qo_vtmethlist_needs_coords(m);
}

int qo_vtmethod_coordsys_type(const qo_vtmethod* m)
{
    if (!qo_vtmethod_p(m))
        return 0;
    // The row is looked up again by code because the object doesn't store the mask. An answer of 0
    // can mean a wrong object, an unlisted code or a method that needs no position.
    const qo_vtm_vector* row = qo_vtmethlist_from_code(m->header.code);
    return row ? row->needs_coords : 0;
}

int qo_vtmethod_filenames(const qo_vtmethod* m, qo_parameter** parms, char* path1, char* path2)
{
    // Both names are emptied before the routine is looked up, so a caller that gets 0 for a
    // missing routine finds empty strings and not old contents.
    if (path1)
        path1[0] = '\0';
    if (path2)
        path2[0] = '\0';
    qo_filenames_rtn routine = qo_vtmethlist_get_filefunc(m);
    return routine ? routine(parms, path1, path2) : 0;
}

// The shape of the parameter entry point, reported under this function's own name.
int qo_vtmethod_valid(qo_parameter** parms, const char* name, int code, qo_errext* err)
{
    constexpr char kFn[] = "qo_vtmethod_valid";
    qo_err_clear(err);
    if (!name)
        name = "";
    // This test precedes the code test, so a null array fails even for code 0, which would
    // otherwise pass.
    if (!parms) {
        qo_err_arg(err, QO_ERR_LEVEL_ERROR, QO_ERR_CAT_ARGUMENT, kNullParameters, kFn, 's', name);
        return 0;
    }
    if (code < 1)
        return 1;
    const qo_vtm_vector* row = qo_vtmethlist_from_code(code);
    if (!row) {
        qo_err_arg(err, QO_ERR_LEVEL_ERROR, QO_ERR_CAT_ARGUMENT, kBadCode, kFn, 's', name);
        return 0;
    }
    // A row without its own check accepts the parameters as they are; otherwise the row's routine
    // decides and fills err itself.
    return row->valid ? row->valid(parms, name, err) : 1;
}

int qo_vtmethod_defaults(const qo_vtmethod* m, qo_parameter** parms)
{
    return qo_parameter_vtmethod_defaults(m, parms);
}

QO_OBJECT_FAMILY_DEFINE(qo_vtmethod, qo_vtmethod, QO_TYPE_VTMETHOD)
QO_OBJVEC_DEFINE(qo_vtmethod, qo_vtmethod, QO_TYPE_VTMETHOD)

}  // extern "C"
