/* The numbers of non-empty parts and of holes of a GEOS geometry, for comparing the shape of
 * our results with GEOS's. */
#pragma once

#include <geos_c.h>

namespace ovtest {

struct Counts {
    int parts = 0, holes = 0;
};

inline Counts counts(GEOSContextHandle_t h, const GEOSGeometry* g)
{
    Counts c;
    for (int i = 0; i < GEOSGetNumGeometries_r(h, g); ++i) {
        const GEOSGeometry* p = GEOSGetGeometryN_r(h, g, i);
        if (GEOSisEmpty_r(h, p)) continue;
        ++c.parts;
        c.holes += GEOSGetNumInteriorRings_r(h, p);
    }
    return c;
}

}  // namespace ovtest
