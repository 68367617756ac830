// The four codes that name a geometry's kind in the SQL layer and the maps between them:
// shape-library entity types, the ShapeSqlType of native blobs (byte 8), WKB geometry types
// (ISO, with 1000 Z / 2000 M / 3000 ZM) and the OgcGeometryType of registered columns with
// their coordinate dimension; Z and M travel as the codec's compress flags.
#pragma once
#include <stdint.h>

struct SgShape;

#define GEO_EFLAG_Z 0x10000
#define GEO_EFLAG_M 0x80000
// Bits beside the coordinate dimension of a registered column (2 plain, 3 Z, 4 ZM, 5 M): a
// GeoPackage column whose z or m is optional takes the result's own on that axis.
#define GEO_COLUMN_Z_OPTIONAL 0x100
#define GEO_COLUMN_M_OPTIONAL 0x200

// ShapeSqlType: a base kind, a multiple of 4, plus GEO_KIND_M for measures and GEO_KIND_Z for z
// (both for ZM). GEO_KIND_GEOMETRY (0) stands for any kind.
#define GEO_KIND_GEOMETRY 0
#define GEO_KIND_POINT 4
#define GEO_KIND_MULTIPOINT 8
#define GEO_KIND_LINESTRING 12
#define GEO_KIND_POLYGON 16
#define GEO_KIND_MULTILINESTRING 20
#define GEO_KIND_MULTIPOLYGON 24
#define GEO_KIND_COLLECTION 28
#define GEO_KIND_M 1
#define GEO_KIND_Z 2

// The base kind of a ShapeSqlType: the code without its Z and M.
static inline int S_kind_base(int sql_type) { return sql_type / 4 * 4; }
static inline int S_kind_has_z(int sql_type) { return (sql_type & GEO_KIND_Z) != 0; }
static inline int S_kind_has_m(int sql_type) { return (sql_type & GEO_KIND_M) != 0; }
// The code of a base kind with z and m as flagged.
static inline int S_kind_with_zm(int base, int z, int m) { return base + (z ? GEO_KIND_Z : 0) + (m ? GEO_KIND_M : 0); }
// The same Z and M on another base kind (a code of 0 or above).
static inline int S_kind_with_base(int sql_type, int base) { return base + sql_type - S_kind_base(sql_type); }
// A kind of one geometry type: neither the any-kind codes (0 to 3) nor a collection.
static inline int S_kind_is_typed(int sql_type) { return sql_type >= GEO_KIND_POINT && sql_type < GEO_KIND_COLLECTION; }
// Kinds of lines (linestring, multilinestring), of areas (polygon, multipolygon) and the multipart
// kinds (multipoint, multilinestring, multipolygon), with or without Z and M.
static inline int S_kind_is_linear(int sql_type)
{
    return S_kind_base(sql_type) == GEO_KIND_LINESTRING || S_kind_base(sql_type) == GEO_KIND_MULTILINESTRING;
}
static inline int S_kind_is_areal(int sql_type)
{
    return S_kind_base(sql_type) == GEO_KIND_POLYGON || S_kind_base(sql_type) == GEO_KIND_MULTIPOLYGON;
}
static inline int S_kind_is_multi(int sql_type)
{
    const int base = S_kind_base(sql_type);
    return base == GEO_KIND_MULTIPOINT || base == GEO_KIND_MULTILINESTRING || base == GEO_KIND_MULTIPOLYGON;
}
// The multipart kind of a point, linestring or polygon kind, Z and M kept; other kinds as given.
static inline int S_kind_multi(int sql_type)
{
    switch (S_kind_base(sql_type)) {
    case GEO_KIND_POINT: return S_kind_with_base(sql_type, GEO_KIND_MULTIPOINT);
    case GEO_KIND_LINESTRING: return S_kind_with_base(sql_type, GEO_KIND_MULTILINESTRING);
    case GEO_KIND_POLYGON: return S_kind_with_base(sql_type, GEO_KIND_MULTIPOLYGON);
    default: return sql_type;
    }
}

#ifdef __cplusplus
extern "C" {
#endif

int S_WkbTypeToShapeSqlType(int wkb_type);
int S_ShapeSqlTypeToWkbType(int sql_type);
int S_EntityTypeToShapeSqlType(int entity, int z_flag, int m_flag);
int S_EflagsFromShapeSqlType(int sql_type);
int db_ogc_to_shape_sql_type(int ogc_type, int z_flag, int m_flag);
void db_new_geo_type_to_old(int catalog_type, int* ogc_type, int* coord_dimension);
// Compress flags (Z, M) that a registered column of the coordinate dimension stores, with the
// flags of the result's own z and m for the axes the column leaves optional.
int S_column_flags(int coord_dimension, int own_flags);
// Index of the first shape of the highest dimension (0 points, 1 lines, 2 areas), stopping as
// soon as the goal is reached; -1 without any dimensioned shape or for bad arguments, -2 with
// the shape-library status in *status.
int S_FindHighestShapeDimension(int goal, int count, SgShape* const* shapes, int* status);

#ifdef __cplusplus
}
#endif
