// Spheroid validation: a spheroid read from text whose axis and flattening are close to
// those of the known spheroid of the same name takes that spheroid's exact values, so
// that it compares equal to the library's own definition.
#include "crs/core/qo_known.h"

#include "crs/core/qo_string.h"
#include "crs/math/qo_tolerance.h"
#include "crs/core/qo_vector.h"

namespace {

constexpr double kAxisEps = 1.0 / (1 << 29);        // 2^-29: about 0.012 m on the Earth
constexpr double kFlatteningEps = 1.0 / (1 << 28);  // 2^-28

int compare_name(const void* key, const void* item)
{
    return qo_strcmp_ci(static_cast<const char*>(key), static_cast<const qo_spheroid_entry*>(item)->name);
}

}  // namespace

extern "C" void qo_spheroid_validate(const char* name, double* axis, double* flattening)
{
    if (!name || !axis || !flattening)
        return;
    const auto* row = static_cast<const qo_spheroid_entry*>(
        qo_search(name, qo_spheroid_tbl, qo_spheroid_tbl_cnt, sizeof(qo_spheroid_entry), 1, compare_name));
    if (!row)
        return;
    if (qo_eq_eps(*axis, row->axis, kAxisEps) && qo_eq_eps(*flattening, row->flattening, kFlatteningEps)) {
        *axis = row->axis;
        *flattening = row->flattening;
    }
}
