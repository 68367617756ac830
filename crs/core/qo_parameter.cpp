// Parameter objects: construction from a name through the parameter list, accessors,
// slot and unit type, equality (names matter only for data-file parameters), clone and
// delete; and the validity and default-value entry points over the method lists.
#include <cmath>
#include <cstring>

#include "crs/core/qo_deflists.h"
#include "crs/core/qo_object_internal.h"
#include "crs/core/qo_parameter.h"
#include "crs/core/qo_parameter_internal.h"
#include "crs/core/qo_string.h"
#include "crs/math/qo_tolerance.h"

namespace {

constexpr char kNewParmlist[] = "qo_parameter_new_parmlist";
constexpr size_t kDatasetPrefixLen = 8;  // "dataset_"

// What follows the last '/' of a data-file parameter's name, without its "dataset_"
// prefix: the definition databases name the parameter after the file alone, a definition
// string read gives the prefixed form, and both name the same file.
const char* dataset_file_name(const char* name)
{
    const char* rest = qo_strncmp_i2(name, "dataset_") == 0 ? name + kDatasetPrefixLen : name;
    const char* slash = std::strrchr(rest, '/');
    return slash ? slash + 1 : rest;
}

bool is_dataset(const qo_parameter* p)
{
    return p->header.code == QO_PARM_DATASET_CODE;
}

// The shared shape of the validity entry points: null array, no code, unknown code, then
// the record's own routine (a record whose routine has not landed yet accepts).
template <typename Record>
int run_valid(qo_parameter** parms, const char* name, int code, qo_errext* err, const char* fn,
              int unknown_code, const Record* (*lookup)(int), qo_valid_rtn Record::* valid)
{
    qo_err_clear(err);
    if (!name)
        name = "";
    if (!parms) {
        qo_err_arg(err, QO_ERR_LEVEL_ERROR, QO_ERR_CAT_ARGUMENT, 330, fn, 's', name);
        return 0;
    }
    if (code < 1)
        return 1;
    const Record* rec = lookup(code);
    if (!rec) {
        qo_err_arg(err, QO_ERR_LEVEL_ERROR, QO_ERR_CAT_ARGUMENT, unknown_code, fn, 's', name);
        return 0;
    }
    qo_valid_rtn routine = rec->*valid;
    return routine ? routine(parms, name, err) : 1;
}

int run_defaults(bool valid_object, qo_dflts_rtn routine, qo_parameter** parms)
{
    if (!valid_object || !parms)
        return 0;
    for (int i = 0; i < QO_PARM_COUNT; ++i)
        parms[i] = nullptr;
    return routine ? routine(parms) : 0;
}

}  // namespace

int qo::projection_valid(qo_parameter** parms, const char* name, int code, qo_errext* err,
                         const char* fn)
{
    return run_valid(parms, name, code, err, fn, 349, qo_projlist_from_code,
                     &qo_prj_vector::validfunc);
}

extern "C" {

int qo_parameter_p(const void* obj)
{
    return qo_header_is_type(obj, QO_TYPE_PARAMETER);
}

qo_parameter* qo_parameter_new_parmlist(const qo_parmlist_entry* row, const char* name,
                                        double value, qo_errext* err)
{
    qo_err_clear(err);
    if (!name)
        name = "";
    // A value that is not a finite number has no meaning in any method, and counts derived
    // from it (densified horizons, series lengths) would have no bound.
    if (!std::isfinite(value)) {
        qo_err_fmt(err, QO_ERR_LEVEL_ERROR, QO_ERR_CAT_ARGUMENT, 475, kNewParmlist, "%s: %f", name, value);
        return nullptr;
    }
    auto* p = qo::alloc_record<qo_parameter>(err, kNewParmlist, nullptr);
    if (!p)
        return nullptr;
    qo_header_init(p, QO_TYPE_PARAMETER, name);
    qo_header_set_code(p, row ? row->code : -1);
    p->value = value;
    return p;
}

qo_parameter* qo_parameter_new_errext(const char* name, double value, qo_errext* err)
{
    qo_err_clear(err);
    if (!name)
        name = "";
    return qo_parameter_new_parmlist(qo_parmlist_from_name(name), name, value, err);
}

qo_parameter* qo_parameter_new(const char* name, double value)
{
    return qo_parameter_new_errext(name, value, nullptr);
}

double qo_parameter_value(const qo_parameter* p)
{
    return qo_parameter_p(p) ? p->value : 0.0;
}

int qo_parameter_value_set(qo_parameter* p, double value)
{
    if (!qo_parameter_p(p))
        return 0;
    p->value = value;
    return 1;
}

int qo_parameter_unit_type(const qo_parameter* p)
{
    return qo_parameter_p(p) ? qo_parmlist_unit_type_from_code(p->header.code) : 0;
}

int qo_parameter_name_set(qo_parameter* p, const char* name)
{
    if (!qo_parameter_p(p) || !name)
        return 0;
    qo_header_set_name(p, name);
    if (const qo_parmlist_entry* row = qo_parmlist_from_name(name))
        qo_header_set_code(p, row->code);
    return 1;
}

int qo_parameter_index(const qo_parameter* p)
{
    if (!qo_parameter_p(p))
        return -2;
    if (p->header.code < 1)
        return qo_parmlist_index_from_name(p->header.name);
    return qo_parmlist_index_from_code(p->header.code);
}

int qo_parameter_index_from_code(int code)
{
    return qo_parmlist_index_from_code(code);
}

int qo_parameter_eq(const qo_parameter* a, const qo_parameter* b)
{
    if (!qo_parameter_p(a) || !qo_parameter_p(b))
        return 0;
    if (!qo_eq(a->value, b->value))
        return is_dataset(a) || is_dataset(b) ? 1 : 0;
    if (qo_strcmp_ci(a->header.name, b->header.name) == 0)
        return 1;
    if (is_dataset(a) && is_dataset(b))
        return qo_strcmp_i(dataset_file_name(a->header.name),
                           dataset_file_name(b->header.name)) == 0 ? 1 : 0;
    return 1;
}

qo_parameter* qo_parameter_clone(const qo_parameter* p)
{
    if (!qo_parameter_p(p))
        return nullptr;
    return qo::copy_record(p);
}

void qo_parameter_del(qo_parameter* p)
{
    if (!qo_parameter_p(p))
        return;
    qo_header_del(p);
    qo::free_record(p);
}

int qo_parameter_projection_valid(qo_parameter** parms, const char* name, int code,
                                  qo_errext* err)
{
    return qo::projection_valid(parms, name, code, err, "qo_parameter_projection_valid");
}

int qo_parameter_method_valid(qo_parameter** parms, const char* name, int code, qo_errext* err)
{
    return run_valid(parms, name, code, err, "qo_parameter_method_valid", 350,
                     qo_methlist_from_code, &qo_mth_vector::validfunc);
}

int qo_parameter_vtmethod_valid(qo_parameter** parms, const char* name, int code,
                                qo_errext* err)
{
    return run_valid(parms, name, code, err, "qo_parameter_vtmethod_valid", 351,
                     qo_vtmethlist_from_code, &qo_vtm_vector::valid);
}

int qo_parameter_projection_defaults(const qo_projection* p, qo_parameter** parms)
{
    return run_defaults(qo_header_is_type(p, QO_TYPE_PROJECTION), qo_projlist_get_dfltsfunc(p),
                        parms);
}

int qo_parameter_method_defaults(const qo_method* m, qo_parameter** parms)
{
    return run_defaults(qo_header_is_type(m, QO_TYPE_METHOD), qo_methlist_get_dfltsfunc(m),
                        parms);
}

int qo_parameter_vtmethod_defaults(const qo_vtmethod* m, qo_parameter** parms)
{
    return run_defaults(qo_header_is_type(m, QO_TYPE_VTMETHOD), qo_vtmethlist_get_dfltsfunc(m),
                        parms);
}

QO_OBJECT_FAMILY_DEFINE(qo_parameter, qo_parameter, QO_TYPE_PARAMETER)
QO_OBJVEC_DEFINE(qo_parameter, qo_parameter, QO_TYPE_PARAMETER)

}  // extern "C"
