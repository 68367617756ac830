// Comparison and clearing of the geographic extent record.
#include "crs/core/qo_extent.h"

#include <cmath>

#include "crs/math/qo_tolerance.h"
#include "crs/core/qo_unicode.h"

extern "C" {

int qo_gcs_extent_eq(const qo_gcs_extent* a, const qo_gcs_extent* b)
{
    if (!a || !b)
        return 0;
    // NaN is not equal even to itself, so emptiness is settled before the values are compared.
    // Only west decides it; NaN in another field does not make an extent empty.
    const bool a_empty = std::isnan(a->west);
    const bool b_empty = std::isnan(b->west);
    if (a_empty || b_empty)
        return a_empty && b_empty ? 1 : 0;
    return qo_eq(a->west, b->west) && qo_eq(a->south, b->south) && qo_eq(a->east, b->east) &&
                   qo_eq(a->north, b->north) && qo_eq(a->central_meridian, b->central_meridian) &&
                   qo_eq(a->angular_factor, b->angular_factor)
               ? 1
               : 0;
}

// Setting west alone would mark the extent as empty; the other five are overwritten too, so no old
// bounds remain.
void qo_gcs_extent_clear(qo_gcs_extent* e)
{
    if (!e)
        return;
    const double nan = qo_double_nan();
    *e = qo_gcs_extent{nan, nan, nan, nan, nan, nan};
}

}  // extern "C"
