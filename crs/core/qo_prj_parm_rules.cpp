// Parameter comparators and adjusters named by the projection records of the conic,
// Krovak and auxiliary-sphere Mercator projections. The comparators test exact equality
// of stored values: both systems already have equal units when they are called.
#include "crs/core/qo_prj_parm_rules.h"

#include <initializer_list>

namespace {

enum Slot { kFalseEasting = 0, kFalseNorthing = 1, kCentralMeridian = 2, kStdParallel1 = 3,
            kStdParallel2 = 4, kScaleFactor = 5, kLatitudeOfOrigin = 6, kXScale = 12,
            kYScale = 13, kAuxSphereType = 12 };

bool same_slots(const double* a, const double* b, std::initializer_list<int> slots)
{
    for (int s : slots)
        if (a[s] != b[s])
            return false;
    return true;
}

// Standard parallels equal in order or crosswise.
bool same_parallels(const double* a, const double* b)
{
    return (a[kStdParallel1] == b[kStdParallel1] && a[kStdParallel2] == b[kStdParallel2]) ||
           (a[kStdParallel1] == b[kStdParallel2] && a[kStdParallel2] == b[kStdParallel1]);
}

int two_parallel_conic(const double* a, const double* b, bool with_scale)
{
    if (!a || !b)
        return 0;
    if (!same_slots(a, b, {kFalseEasting, kFalseNorthing, kCentralMeridian, kLatitudeOfOrigin}))
        return 0;
    if (with_scale && a[kScaleFactor] != b[kScaleFactor])
        return 0;
    return same_parallels(a, b) ? 1 : 0;
}

}  // namespace

extern "C" {

int qo_prj_albers_comp(const double* a, const double* b)
{
    return two_parallel_conic(a, b, false);
}

int qo_prj_equidistant_conic_comp(const double* a, const double* b)
{
    return two_parallel_conic(a, b, false);
}

int qo_prj_lambert_conformal_conic_comp(const double* a, const double* b)
{
    return two_parallel_conic(a, b, true);
}

int qo_prj_neys_comp(const double* a, const double* b)
{
    return two_parallel_conic(a, b, true);
}

int qo_prj_mercator_auxs_comp(const double* a, const double* b)
{
    if (!a || !b)
        return 0;
    return same_slots(a, b, {kFalseEasting, kFalseNorthing, kCentralMeridian, kStdParallel1,
                             kAuxSphereType}) ? 1 : 0;
}

// X and Y scale of zero mean "not scaled".
void qo_prj_krovak_parm(qo_parameter* const*, double* values)
{
    if (!values)
        return;
    if (values[kXScale] == 0.0)
        values[kXScale] = 1.0;
    if (values[kYScale] == 0.0)
        values[kYScale] = 1.0;
}

// A definition with a latitude of origin and neither standard parallel is the
// one-parallel form: the latitude of origin is the standard parallel.
void qo_prj_lambert_conformal_conic_parm(qo_parameter* const* parms, double* values)
{
    if (!parms || !values)
        return;
    if (!parms[kStdParallel1] && !parms[kStdParallel2] && parms[kLatitudeOfOrigin])
        values[kStdParallel1] = values[kLatitudeOfOrigin];
}

}  // extern "C"
