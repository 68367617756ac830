// The four codes that name a geometry's kind in the SQL layer and the maps between them:
// shape-library entity types, the ShapeSqlType of native blobs (byte 8), WKB geometry types
// (ISO, with 1000 Z / 2000 M / 3000 ZM, or the Z and M flags) and the OgcGeometryType of registered columns with
// their coordinate dimension; Z and M travel as the codec's compress flags. The kinds (GEO_KIND_*)
// and their helpers are the shape library's (sg_kinds.h).
#pragma once
#include <stdint.h>

#include "shape/model/sg_kinds.h"

struct SgShape;

#define GEO_EFLAG_Z 0x10000
#define GEO_EFLAG_M 0x80000
// Bits beside the coordinate dimension of a registered column (2 plain, 3 Z, 4 ZM, 5 M): a
// GeoPackage column whose z or m is optional takes the result's own on that axis.
#define GEO_COLUMN_Z_OPTIONAL 0x100
#define GEO_COLUMN_M_OPTIONAL 0x200

#ifdef __cplusplus
extern "C" {
#endif

// The ISO word (1000 Z, 2000 M, 3000 ZM) of a WKB type word that may carry Z and M as the
// flags 0x80000000 and 0x40000000; an ISO word unchanged; 0 for flags on a word of no kind.
int S_IsoWkbType(int wkb_type);
// The kind a WKB type word names, in either form; 0 for a word of no kind.
int S_WkbTypeToShapeSqlType(int wkb_type);
int S_ShapeSqlTypeToWkbType(int sql_type);
int S_EntityTypeToShapeSqlType(int entity, int z_flag, int m_flag);
int S_EflagsFromShapeSqlType(int sql_type);
int db_ogc_to_shape_sql_type(int ogc_type, int z_flag, int m_flag);
void db_new_geo_type_to_old(int catalog_type, int* ogc_type, int* coord_dimension);
// Compress flags (Z, M) that a registered column of the coordinate dimension stores, with the
// flags of the result's own z and m for the axes the column leaves optional.
int S_column_flags(int coord_dimension, int own_flags);
// The base kinds a column declared with a geometry type name (compared without regard to case)
// takes: its own and those below it in the simple-features hierarchy (a polygon is a surface
// and a curve polygon; a multipoint a collection), a bit per kind ordinal (1 << S_kind_ordinal).
// The curved types that no geometry of the library is (circular string, compound curve) take
// none (0); -1 for a name that is no geometry type.
int S_declared_type_kinds(const char* name);
// Index of the first shape of the highest dimension (0 points, 1 lines, 2 areas), stopping as
// soon as the goal is reached; -1 without any dimensioned shape or for bad arguments, -2 with
// the shape-library status in *status.
int S_FindHighestShapeDimension(int goal, int count, SgShape* const* shapes, int* status);

#ifdef __cplusplus
}
#endif
