// Which registered geometry columns may receive what the part and ring extractions return:
// a column's OgcGeometryType (0 geometry, 1 point, 3 linestring, 5 polygon, 7 multipoint,
// 9 multilinestring, 11 multipolygon) against the result's kind.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// 1 when a column of the type may hold a ring extracted as a linestring.
int S_ring_column_accepts(int column_type);
// 1 when a column of the type may hold a part taken from an argument of the entity type.
int S_part_column_accepts(int column_type, int entity);

#ifdef __cplusplus
}
#endif
