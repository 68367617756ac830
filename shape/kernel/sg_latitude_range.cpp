// Search for a latitude past a pole on a geographic system. The poles are taken to the grid as a
// latitude is when it is stored (the nearest cell), so that a latitude written as 90, or that
// rounds to the pole's cell, passes, and one a cell or more beyond it does not.
#include "shape/kernel/sg_latitude_range.h"

#include "crs/core/qo_geogcs.h"
#include "crs/core/qo_unit.h"
#include "crs/math/qo_tolerance.h"
#include "shape/model/sg_units.h"

extern "C" int SgsShapeLatitudePastPole(const SgShape* shape, double* latitude)
{
    if (!shape || !shape->coordref || !shape->points || shape->numpts <= 0) return 0;
    const SgCoordRef* cr = shape->coordref;
    if (!qo_geogcs_p(cr->coordsys)) return 0;
    const double factor = qo_angunit_factor(qo_geogcs_unit(reinterpret_cast<const qo_geogcs*>(cr->coordsys)));
    if (!(factor > 0)) return 0;
    const double pole = QO_PI_2 / factor;
    // A pole beyond the grid's reach leaves no stored cell past it on that side.
    int64_t north = 0, south = 0;
    const bool north_on_grid = SgsValueToSystem(&north, cr->falsey, cr->xyunits, pole) == SG_SUCCESS;
    const bool south_on_grid = SgsValueToSystem(&south, cr->falsey, cr->xyunits, -pole) == SG_SUCCESS;
    for (int32_t i = 0; i < shape->numpts; ++i) {
        const SgSimpleIntPoint& p = shape->points[i];
        if (p.x == -1) continue;  // part separator or deleted mark
        if ((north_on_grid && p.y > north) || (south_on_grid && p.y < south)) {
            if (latitude) SgsValueToPlane(p.y, latitude, cr->falsey, cr->xyunits, cr->xycround, cr->xyhalfsu);
            return 1;
        }
    }
    return 0;
}
