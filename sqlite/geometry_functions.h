// Handlers of the geometry SQL functions (constructors from WKB, WKT and numbers, text and
// binary output, parts, rings and points, spatial relations, linear referencing), as the
// function registry registers them.
#pragma once
#include "sqlite/sqlite_host.h"

// The signature is the callback form SQLite takes for a scalar function, so a declared name can be
// registered directly. Definitions must match it and keep C linkage, as WKB_HANDLER and
// TEXT_HANDLER do.
#define GEOMETRY_HANDLER(name) void name(sqlite3_context* context, int argc, sqlite3_value** argv)

#ifdef __cplusplus
extern "C" {
#endif

// The text constructors ignore argc yet read argv[0] and argv[1], so they must be registered with
// two arguments, and with a GlobalFuncInfo as user data. A NULL first argument gives NULL before
// the SRID is looked at; otherwise an SRID that is not an integer is an error.
GEOMETRY_HANDLER(S_ST_GeomFromText_function);
GEOMETRY_HANDLER(S_ST_PointFromText_function);
GEOMETRY_HANDLER(S_ST_LineFromText_function);
// A polygon that comes out multipart is an error here, while S_ST_GeomFromText_function turns it
// into a multipolygon.
GEOMETRY_HANDLER(S_ST_PolyFromText_function);
GEOMETRY_HANDLER(S_ST_MPointFromText_function);
GEOMETRY_HANDLER(S_ST_MLineFromText_function);
GEOMETRY_HANDLER(S_ST_MPolyFromText_function);
// Takes multilinestring input and builds its area; more than one resulting part is an error, which
// S_ST_BdMPolyFromText_function accepts.
GEOMETRY_HANDLER(S_ST_BdPolyFromText_function);
GEOMETRY_HANDLER(S_ST_BdMPolyFromText_function);
// The WKB constructors take only a non-empty blob, where the text ones also accept a blob as text.
// Bytes left over after the geometry are refused.
GEOMETRY_HANDLER(S_ST_GeomFromWKB_function);
GEOMETRY_HANDLER(S_ST_PointFromWKB_function);
GEOMETRY_HANDLER(S_ST_LineFromWKB_function);
GEOMETRY_HANDLER(S_ST_PolyFromWKB_function);
GEOMETRY_HANDLER(S_ST_MPointFromWKB_function);
GEOMETRY_HANDLER(S_ST_MLineFromWKB_function);
GEOMETRY_HANDLER(S_ST_MPolyFromWKB_function);
// The type word moves from 5 to 3 here and to 6 for the multipolygon form; the thousands for Z and
// M stay, so 1005 becomes 1003 or 1006.
GEOMETRY_HANDLER(S_ST_BdPolyFromWKB_function);
GEOMETRY_HANDLER(S_ST_BdMPolyFromWKB_function);
// From here to S_ST_MultiPolygon_function the handlers run the same body as the FromText ones,
// differing only in the name their errors carry.
GEOMETRY_HANDLER(S_ST_Geometry_function);
GEOMETRY_HANDLER(S_ST_Point_function);
GEOMETRY_HANDLER(S_ST_LineString_function);
// Expects and builds the same kind as S_ST_LineString_function, just as S_ST_Surface_function does
// for S_ST_Polygon_function.
GEOMETRY_HANDLER(S_ST_Curve_function);
GEOMETRY_HANDLER(S_ST_Polygon_function);
GEOMETRY_HANDLER(S_ST_Surface_function);
GEOMETRY_HANDLER(S_ST_MultiPoint_function);
GEOMETRY_HANDLER(S_ST_MultiLineString_function);
GEOMETRY_HANDLER(S_ST_MultiPolygon_function);

GEOMETRY_HANDLER(S_ST_PointXY_function);
GEOMETRY_HANDLER(S_ST_PointXYZM_function);
GEOMETRY_HANDLER(S_ST_Geometry_Circle_function);
GEOMETRY_HANDLER(S_ST_Geometry_Ellipse_function);
GEOMETRY_HANDLER(S_ST_Geometry_Wedge_function);

GEOMETRY_HANDLER(S_ST_IsEmpty_function);
GEOMETRY_HANDLER(S_ST_SRID_function);
GEOMETRY_HANDLER(S_ST_GeometryType_function);
GEOMETRY_HANDLER(S_ST_Entity_function);
GEOMETRY_HANDLER(S_ST_Is3D_function);
GEOMETRY_HANDLER(S_ST_IsMeasured_function);
GEOMETRY_HANDLER(S_ST_CoordDim_function);
GEOMETRY_HANDLER(S_ST_Dimension_function);

// Re-expression in the coordinate reference of another SRID.
GEOMETRY_HANDLER(S_ST_Transform_function);
GEOMETRY_HANDLER(S_ST_TransformGeogTran_function);
GEOMETRY_HANDLER(S_ST_X_function);
GEOMETRY_HANDLER(S_ST_XSet_function);
GEOMETRY_HANDLER(S_ST_Y_function);
GEOMETRY_HANDLER(S_ST_YSet_function);
GEOMETRY_HANDLER(S_ST_Z_function);
GEOMETRY_HANDLER(S_ST_ZSet_function);
GEOMETRY_HANDLER(S_ST_M_function);
GEOMETRY_HANDLER(S_ST_MSet_function);
GEOMETRY_HANDLER(S_ST_MinX_function);
GEOMETRY_HANDLER(S_ST_MaxX_function);
GEOMETRY_HANDLER(S_ST_MinY_function);
GEOMETRY_HANDLER(S_ST_MaxY_function);
GEOMETRY_HANDLER(S_ST_MinZ_function);
GEOMETRY_HANDLER(S_ST_MaxZ_function);
GEOMETRY_HANDLER(S_ST_MinM_function);
GEOMETRY_HANDLER(S_ST_MaxM_function);

GEOMETRY_HANDLER(S_ST_NumPoints_function);
GEOMETRY_HANDLER(S_ST_Numinteriorring_function);
GEOMETRY_HANDLER(S_ST_NumGeometries_function);
GEOMETRY_HANDLER(S_ST_IsClosed_function);
GEOMETRY_HANDLER(S_ST_IsRing_function);
GEOMETRY_HANDLER(S_ST_ExteriorRing_function);
GEOMETRY_HANDLER(S_ST_InteriorRingN_function);
GEOMETRY_HANDLER(S_ST_GeometryN_function);

GEOMETRY_HANDLER(S_ST_AsText_function);
GEOMETRY_HANDLER(S_ST_AsBinary_function);

GEOMETRY_HANDLER(S_ST_Contains_function);
GEOMETRY_HANDLER(S_ST_Crosses_function);
GEOMETRY_HANDLER(S_ST_Disjoint_function);
GEOMETRY_HANDLER(S_ST_Equals_function);
GEOMETRY_HANDLER(S_ST_Intersects_function);
GEOMETRY_HANDLER(S_ST_Overlaps_function);
GEOMETRY_HANDLER(S_ST_Relate_function);
GEOMETRY_HANDLER(S_ST_Touches_function);
GEOMETRY_HANDLER(S_ST_Within_function);
GEOMETRY_HANDLER(S_ST_EnvIntersects_function);
GEOMETRY_HANDLER(S_ST_EnvIntersectsEnv_function);

GEOMETRY_HANDLER(S_ST_LocateAlong_function);
GEOMETRY_HANDLER(S_ST_LocateBetween_function);

#ifdef __cplusplus
}
#endif
