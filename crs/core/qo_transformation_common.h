// The steps geographic and vertical transformations share: their method parameters checked
// by the method's validity routine, the method's constants loaded on demand (a failed load
// kept until unloaded), the parameter array read out, and one parameter value edited.
#pragma once

#include "crs/core/qo_geogtran.h"
#include "crs/core/qo_verttran.h"

namespace qo::transformation {

// Runs a method's validity routine. The routine clears the record it is given, so it reports
// into a record of its own, and the caller's keeps the more severe of the two.
template <typename Valid>
int parameters_valid(Valid valid, qo_parameter** parms, const char* name, int code, qo_errext* err)
{
    qo_errext own;
    qo_err_clear(&own);
    const int ok = valid(parms, name, code, &own);
    if (err && own.level > err->level)
        *err = own;
    return ok;
}

// Failed loads that are not tried again until the constants are unloaded.
inline bool is_sticky_failure(int status)
{
    return status == QO_CONSTANTS_FAILED || status == QO_CONSTANTS_OUTSIDE_GRID;
}

// Loads t's constants unless loaded, needless or failed before: with no load routine there
// is nothing to load; else run(record) fills a fresh record and answers the load status,
// which t keeps; after a failed load, failed(record) may take what the record says of it before
// the record goes. 1 when t has what it needs, 0 after a failure.
template <typename T, typename Run, typename Failed>
int load_constants(T* t, bool has_routine, Run run, Failed failed)
{
    const int status = t->constants_status;
    if (status == QO_CONSTANTS_LOADED || status == QO_CONSTANTS_NOTHING)
        return 1;
    if (is_sticky_failure(status))
        return 0;
    if (!has_routine) {
        t->constants_status = QO_CONSTANTS_NOTHING;
        return 1;
    }
    qo_constants_del(t->constants);  // a stray record under an unknown status
    t->constants = nullptr;
    qo_constants* record = qo_constants_new();
    if (!record) {
        t->constants_status = QO_CONSTANTS_FAILED;
        return 0;
    }
    const int answer = run(record);
    t->constants_status = answer;
    if (answer != QO_CONSTANTS_LOADED) {
        failed(record);
        qo_constants_del(record);
        return 0;
    }
    t->constants = record;
    return 1;
}

// Copies t's parameter slots to parms (all null when t is not a live record).
template <typename T>
void parameters(const T* t, bool valid, qo_parameter** parms)
{
    if (!parms)
        return;
    for (int i = 0; i < QO_PARM_COUNT; ++i)
        parms[i] = valid ? t->parameters[i] : nullptr;
}

// Sets the value of t's parameter of the given code, which must belong to transformations of
// type_mask and be present; the constants are unloaded and the header's cached state cleared.
// 0, or -1 when there is no such parameter.
template <typename T, typename Unload>
int parameter_value_set(T* t, int type_mask, int code, double value, Unload unload)
{
    const qo_parmlist_entry* row = qo_parmlist_from_code(code);
    if (!row || !(row->mask & type_mask))
        return -1;
    qo_parameter* p = t->parameters[row->index];
    if (!qo_parameter_p(p))
        return -1;
    qo_parameter_value_set(p, value);
    unload(t);
    qo_header_clear(t);
    return 0;
}

}  // namespace qo::transformation
