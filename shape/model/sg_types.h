/* Records shared by the whole shape library: points and envelopes in system units (int64)
 * and plane units (double), the coordinate reference SgCoordRef that maps one to the other,
 * and the shape record SgShape with its sorted point-reference cache. Operations on them
 * are in sg_units.h, sg_coordref.h and sg_shape.h. */
#pragma once

#include <stdint.h>

#include "crs/core/qo_coordsys.h"
#include "shape/model/coordsys_pending.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct SgSimpleIntPoint { int64_t x, y; } SgSimpleIntPoint;
typedef struct SgIntPoint { int64_t x, y, z, m; } SgIntPoint; /* m = -1: no measure */
typedef struct SgSimplePoint { double x, y; } SgSimplePoint;
typedef struct SgPoint { double x, y, z, m; } SgPoint;        /* NaN m: no measure */
typedef struct SgIntEnvelope { int64_t minx, miny, maxx, maxy; } SgIntEnvelope;
typedef struct SgEnvelope { double minx, miny, maxx, maxy; } SgEnvelope;

/* Empty envelopes: the values an inside-out envelope converts to. */
#define SG_EMPTY_INT_ENVELOPE_MIN INT64_MAX
#define SG_EMPTY_INT_ENVELOPE_MAX 0
#define SG_EMPTY_ENVELOPE_MIN 9.999e35
#define SG_EMPTY_ENVELOPE_MAX (-9.999e35)

/* precision_flags of SgCoordRef; neither bit means 32-bit precision. */
#define SG_PRECISION_64BIT 0x1
#define SG_PRECISION_BASIC 0x2
/* range_flags of SgCoordRef: which units factors were derived from a range. */
#define SG_RANGE_M 0x1
#define SG_RANGE_XY 0x2
#define SG_RANGE_Z 0x4

typedef struct SgCoordRef {
    char magic[4]; /* "CrS" while active */
    double falsex, falsey, xyunits, xycround, xyhalfsu;
    double falsez, zunits, zcround, zhalfsu;
    double falsem, munits, mcround, mhalfsu;
    qo_coordsys* coordsys; /* owned horizontal system or null */
    char* srtext;          /* owned text or null, written by the database layers */
    int32_t srid;
    int32_t precision_flags;
    int32_t range_flags;
    double xycluster_tol, zcluster_tol, mcluster_tol;
    qo_vertcs* vertcs; /* owned vertical system or null */
} SgCoordRef;

/* One entry of a sorted point-reference array: ordered by x, y, then index. */
typedef struct POINT_REF {
    int64_t x, y;
    int32_t index;
} POINT_REF;

/* One cached sorted array of a range of a shape's points. */
typedef struct SgSortStoreNode {
    int32_t first;
    int32_t last;
    POINT_REF* sorted; /* owned, count entries */
    int32_t count;
    const void* points; /* the shape's point array when made; compared, never read */
    int64_t first_x, first_y;
    struct SgSortStoreNode* next; /* owned */
} SgSortStoreNode;

struct PARAMETRIC_SHAPE;

/* Entity codes: low byte the base type, 0x100 the multipart bit. */
#define SG_ENTITY_NIL 0
#define SG_ENTITY_POINT 1
#define SG_ENTITY_LINE 2
#define SG_ENTITY_SIMPLE_LINE 4
#define SG_ENTITY_AREA 8
#define SG_ENTITY_MULTIPART 0x100

/* Flag bits of SgShape.flags. */
#define SG_FLAG_POINTS_GENERATED 0x1
#define SG_FLAG_READ_ONLY 0x2
#define SG_FLAG_NEEDS_CLEAN 0x4
#define SG_FLAG_EXTENT_VALID 0x8
#define SG_FLAG_AREA_VALID 0x10
#define SG_FLAG_LENGTH_VALID 0x20
#define SG_FLAG_CALC_MASK 0x38
#define SG_FLAG_TRUSTED 0x40
#define SG_FLAG_PARAMETRIC 0x100
#define SG_FLAG_INCLUSIONS_ARE_RINGS 0x200

typedef struct SgShape {
    char magic[4]; /* "HiL" while active */
    uint32_t reserved_word;
    uint64_t reserved_long;
    int32_t numpts; /* entries in use, part separators (x -1, y 0) included */
    int16_t entity;
    SgIntEnvelope envelope;
    int64_t zmin, zmax;
    int64_t mmin, mmax;
    double area;
    double length;
    SgSimpleIntPoint* points; /* capacity entries */
    int64_t* zvalues;         /* null: no z */
    int64_t* mvalues;         /* null: no measures; -1: a point without measure */
    int32_t capacity;
    int16_t flags;
    SgCoordRef* coordref;                /* owned, never null while active */
    struct PARAMETRIC_SHAPE* parametric; /* owned or null */
    SgSortStoreNode* sort_store;         /* owned chain or null */
} SgShape;

/* The two reserved entries of SgShape.points. No point of a shape has a negative coordinate, so
 * an entry with x -1 is never a point: (x -1, y 0) separates two parts of the array (see numpts),
 * and (x -1, y -1) marks a point that an edit has deleted and a later pass squeezes out. */
static inline int SgIsPartSeparator(SgSimpleIntPoint p) { return p.x == -1 && p.y == 0; }
static inline int SgIsDeletedMark(SgSimpleIntPoint p) { return p.x == -1 && p.y == -1; }

#ifdef __cplusplus
}
#endif
