// The constants record of projections and transformation methods: three owned arrays,
// one borrowed pointer and the report of a failed load, allocated and freed through the
// memory hooks.
#include "crs/core/qo_constants.h"

#include "crs/core/qo_error.h"
#include "crs/core/qo_memory.h"

namespace {

// Holds computed tables for a method and manages their release. Setting an array hands it to the
// record and frees the one it displaces, while the data pointer is merely stored. The error report
// is created on the first failure, reused for later ones, and either taken by a caller or freed
// with the record.
template <typename T>
void replace(T*& field, T* value)
{
    // Setting the array already held must not free it, or the field would point at released
    // memory. Passing null drops the old array.
    if (field != value)
        qo_deallocate_rtn(field, 0, 0);
    field = value;
}

}  // namespace

extern "C" {

qo_constants* qo_constants_new(void)
{
    auto* c = static_cast<qo_constants*>(qo_allocate_rtn(sizeof(qo_constants), 0, 0));
    // The setters and the error code read the old field values, so each must start as null.
    if (c)
        *c = qo_constants{nullptr, nullptr, nullptr, nullptr, nullptr};
    return c;
}

// The record carries no type tag, so any non-null pointer passes.
int qo_constants_p(const qo_constants* c) { return c ? 1 : 0; }
int* qo_constants_ivals(const qo_constants* c) { return c ? c->ivals : nullptr; }
float* qo_constants_fvals(const qo_constants* c) { return c ? c->fvals : nullptr; }
double* qo_constants_dvals(const qo_constants* c) { return c ? c->dvals : nullptr; }
void* qo_constants_data(const qo_constants* c) { return c ? c->data : nullptr; }

void qo_constants_ivals_set(qo_constants* c, int* ivals)
{
    if (c)
        replace(c->ivals, ivals);
}

void qo_constants_fvals_set(qo_constants* c, float* fvals)
{
    if (c)
        replace(c->fvals, fvals);
}

void qo_constants_dvals_set(qo_constants* c, double* dvals)
{
    if (c)
        replace(c->dvals, dvals);
}

void qo_constants_data_set(qo_constants* c, void* data)
{
    // The previous pointer is not released here; whoever set it must do so.
    if (c)
        c->data = data;
}

void qo_constants_error_set(qo_constants* c, const char* name, const char* message)
{
    if (!c)
        return;
    if (!c->error) {
        c->error = static_cast<qo_errext*>(qo_allocate_rtn(sizeof(qo_errext), 0, 0));
        if (!c->error) {
            // No room to keep it: the report still reaches the callback and the log.
            qo_err_str(nullptr, QO_ERR_LEVEL_ERROR, QO_ERR_CAT_DATABASE, 501, name, message);
            return;
        }
    }
    // Clearing first lets a reused report describe only the latest failure.
    qo_err_clear(c->error);
    qo_err_str(c->error, QO_ERR_LEVEL_ERROR, QO_ERR_CAT_DATABASE, 501, name, message);
}

const qo_errext* qo_constants_error(const qo_constants* c) { return c ? c->error : nullptr; }

qo_errext* qo_constants_error_take(qo_constants* c)
{
    if (!c)
        return nullptr;
    qo_errext* e = c->error;
    // Emptying the field keeps the delete routine from freeing a report the caller now owns.
    c->error = nullptr;
    return e;
}

void qo_constants_del(qo_constants* c)
{
    if (!c)
        return;
    if (c->error)
        qo_deallocate_rtn(c->error, 0, 0);
    qo_deallocate_rtn(c->ivals, 0, 0);
    qo_deallocate_rtn(c->fvals, 0, 0);
    qo_deallocate_rtn(c->dvals, 0, 0);
    qo_deallocate_rtn(c, 0, 0);
}

}  // extern "C"
