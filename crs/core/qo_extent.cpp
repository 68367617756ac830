// Comparison and clearing of the geographic extent record.
#include "crs/core/qo_extent.h"

#include <cmath>

#include "crs/core/qo_tolerance_local.h"
#include "crs/core/qo_unicode.h"

extern "C" {

int qo_gcs_extent_eq(const qo_gcs_extent* a, const qo_gcs_extent* b)
{
    if (!a || !b)
        return 0;
    const bool a_empty = std::isnan(a->west);
    const bool b_empty = std::isnan(b->west);
    if (a_empty || b_empty)
        return a_empty && b_empty ? 1 : 0;
    return qo::eq(a->west, b->west) && qo::eq(a->south, b->south) && qo::eq(a->east, b->east) &&
                   qo::eq(a->north, b->north) && qo::eq(a->central_meridian, b->central_meridian) &&
                   qo::eq(a->angular_factor, b->angular_factor)
               ? 1
               : 0;
}

void qo_gcs_extent_clear(qo_gcs_extent* e)
{
    if (!e)
        return;
    const double nan = qo_double_nan();
    *e = qo_gcs_extent{nan, nan, nan, nan, nan, nan};
}

}  // extern "C"
