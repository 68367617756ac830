// Helpers shared by the vertical transformation method records: placing default parameter
// objects and reporting missing ones, both walking a list of parameter codes in order.
#pragma once

#include "crs/core/qo_deflists.h"
#include "crs/core/qo_error.h"

namespace qo_vtm {

constexpr int kDatasetSlot = 15;
constexpr int kDatasetCode = 100047;
constexpr int kInterpolationSlot = 12;
constexpr int kInterpolationCode = 100065;

// Places one parameter object per code (each with its default) in its own slot; answers
// how many were placed.
inline int place_defaults(qo_parameter **parms, const int *codes, int count)
{
    if (!parms) return 0;
    int placed = 0;
    for (int i = 0; i < count; ++i) {
        const int slot = qo_parmlist_index_from_code(codes[i]);
        if (slot < 0 || slot >= QO_PARM_COUNT) continue;
        qo_parameter *p = qo_parmlist_parameter_from_code(codes[i], nullptr);
        if (!p) continue;
        parms[slot] = p;
        ++placed;
    }
    return placed;
}

// Reports every code whose slot is empty as message 347 (level 4, category 8); answers 1
// when none is missing.
inline int require(qo_parameter **parms, const char *name, qo_errext *err, const int *codes, int count)
{
    int ok = 1;
    for (int i = 0; i < count; ++i) {
        const int slot = qo_parmlist_index_from_code(codes[i]);
        if (parms && slot >= 0 && slot < QO_PARM_COUNT && parms[slot]) continue;
        const qo_parmlist_entry *e = qo_parmlist_from_code(codes[i]);
        qo_err_arg(err, 4, 8, 347, name, 's', e ? e->name : "");
        ok = 0;
    }
    return ok;
}

}  // namespace qo_vtm
