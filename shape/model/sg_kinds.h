/* Geometry kinds: the one code that names a geometry's type with its z and m, shared by the
 * text reader and writer, the SQL layer (ShapeSqlType, byte 8 of native blobs) and the entry
 * layer (SQL type codes). A kind is a base kind, a multiple of 4 (4 point to 28 collection),
 * plus GEO_KIND_M for measures and GEO_KIND_Z for z (both for ZM); 0 to 3 stand for any kind.
 * C-compatible: plain macros and static inline helpers. */
#pragma once

#include "shape/model/sg_types.h"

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

/* The position of a kind's base in the order of the codes (0 any, 1 point, 2 multipoint,
 * 3 linestring, 4 polygon, 5 multilinestring, 6 multipolygon, 7 collection), for tables
 * indexed by base kind. */
static inline int S_kind_ordinal(int sql_type) { return sql_type / 4; }
/* The base kind: the code without its Z and M. */
static inline int S_kind_base(int sql_type) { return S_kind_ordinal(sql_type) * 4; }
/* The Z and M part of a kind of 0 or above: 0 plain, GEO_KIND_M, GEO_KIND_Z or both. */
static inline int S_kind_zm(int sql_type) { return sql_type % 4; }
static inline int S_kind_has_z(int sql_type) { return (sql_type & GEO_KIND_Z) != 0; }
static inline int S_kind_has_m(int sql_type) { return (sql_type & GEO_KIND_M) != 0; }
/* The code of a base kind with z and m as flagged. */
static inline int S_kind_with_zm(int base, int z, int m) { return base + (z ? GEO_KIND_Z : 0) + (m ? GEO_KIND_M : 0); }
/* The same Z and M on another base kind (a code of 0 or above). */
static inline int S_kind_with_base(int sql_type, int base) { return base + sql_type - S_kind_base(sql_type); }
/* A kind of one geometry type: neither the any-kind codes (0 to 3) nor a collection. */
static inline int S_kind_is_typed(int sql_type) { return sql_type >= GEO_KIND_POINT && sql_type < GEO_KIND_COLLECTION; }
/* Kinds of lines (linestring, multilinestring), of areas (polygon, multipolygon) and the
 * multipart kinds (multipoint, multilinestring, multipolygon), with or without Z and M. */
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
/* The multipart kind of a point, linestring or polygon kind, Z and M kept; other kinds as given. */
static inline int S_kind_multi(int sql_type)
{
    switch (S_kind_base(sql_type)) {
    case GEO_KIND_POINT: return S_kind_with_base(sql_type, GEO_KIND_MULTIPOINT);
    case GEO_KIND_LINESTRING: return S_kind_with_base(sql_type, GEO_KIND_MULTILINESTRING);
    case GEO_KIND_POLYGON: return S_kind_with_base(sql_type, GEO_KIND_MULTIPOLYGON);
    default: return sql_type;
    }
}
/* The base kind of an entity type (lines simple or not), GEO_KIND_GEOMETRY for nil and for
 * any other value. */
static inline int S_kind_of_entity(int entity)
{
    switch (entity) {
    case SG_ENTITY_POINT: return GEO_KIND_POINT;
    case SG_ENTITY_LINE:
    case SG_ENTITY_SIMPLE_LINE: return GEO_KIND_LINESTRING;
    case SG_ENTITY_AREA: return GEO_KIND_POLYGON;
    case SG_ENTITY_POINT | SG_ENTITY_MULTIPART: return GEO_KIND_MULTIPOINT;
    case SG_ENTITY_LINE | SG_ENTITY_MULTIPART:
    case SG_ENTITY_SIMPLE_LINE | SG_ENTITY_MULTIPART: return GEO_KIND_MULTILINESTRING;
    case SG_ENTITY_AREA | SG_ENTITY_MULTIPART: return GEO_KIND_MULTIPOLYGON;
    default: return GEO_KIND_GEOMETRY;
    }
}
