// Handlers of the SQL functions that derive a new geometry from one geometry (buffers, convex
// hull, envelope, boundary, centroid and the point extractions) or from two (the overlays
// union, intersection, difference and symmetric difference), and the target-column rules
// their results share.
#pragma once
#include "sqlite/geometry_functions.h"

struct SgShape;

#ifdef __cplusplus
extern "C" {
#endif

GEOMETRY_HANDLER(S_ST_Buffer_function);
GEOMETRY_HANDLER(S_ST_BufferLU_function);
GEOMETRY_HANDLER(S_ST_ConvexHull_function);
GEOMETRY_HANDLER(S_ST_Envelope_function);
GEOMETRY_HANDLER(S_ST_Boundary_function);
GEOMETRY_HANDLER(S_ST_Centroid_function);
GEOMETRY_HANDLER(S_ST_PointOnSurface_function);
GEOMETRY_HANDLER(S_ST_StartPoint_function);
GEOMETRY_HANDLER(S_ST_EndPoint_function);
GEOMETRY_HANDLER(S_ST_PointN_function);

GEOMETRY_HANDLER(S_ST_Union_function);
GEOMETRY_HANDLER(S_ST_Intersection_function);
GEOMETRY_HANDLER(S_ST_Difference_function);
GEOMETRY_HANDLER(S_ST_SymDifference_function);

#ifdef __cplusplus
}
#endif
