/* Integer-geometry primitives every engine of the shape kernel shares: intersection of two
 * segments on the system grid (with the crossing rounded back to the grid), point on segment,
 * side of a line, foot of a perpendicular, distance, offset segment, coarse direction class,
 * and the qsort comparators of points, links and vertices. Pure functions: no state, no
 * allocation. A segment is a pointer to its start point; its end point follows in memory. */
#pragma once

#include <stdint.h>

#include "shape/model/sg_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A point with height, int64 system units; a 3D segment is two consecutive records. */
typedef struct SgIntPoint3D { int64_t x, y, z; } SgIntPoint3D;

/* Answers of the segment intersection tests. */
#define SG_SECT_NONE 0      /* no common point */
#define SG_SECT_POINT 1     /* the segments cross or touch in one point */
#define SG_SECT_COLLINEAR 2 /* on one line, their ranges overlap or touch */

/* Intersection of two segments; out receives the crossing on the grid when one is found
 * (and for a crossing of the lines outside the segments that lies within the int64 range). */
int SgsLinSect(const SgSimpleIntPoint* seg1, const SgSimpleIntPoint* seg2, SgSimpleIntPoint* out);
/* The same answer without a crossing point (and without the rounding second chance). */
int SgsSectync(const SgSimpleIntPoint* seg1, const SgSimpleIntPoint* seg2);
/* Common points of two segments, 0 .. 2, written to out[0], out[1]. */
int SgsGetSect(const SgSimpleIntPoint* seg1, const SgSimpleIntPoint* seg2, SgSimpleIntPoint* out);
/* Intersection in three dimensions: the lines must meet at one rounded height. */
int SgsLSect3D(const SgIntPoint3D* seg1, const SgIntPoint3D* seg2, SgIntPoint3D* out);

/* 1 when the foot of the perpendicular from point, brought to the grid, is point itself. */
int SgsPointOnLine(const SgSimpleIntPoint* seg, const SgSimpleIntPoint* point);
/* Foot of the perpendicular in out (always written); 1 when it lies in the segment's box. */
int SgsPerp(const SgSimpleIntPoint* seg, const SgSimpleIntPoint* point, SgSimpleIntPoint* out);
/* Twice the signed area of a, b, p: positive when p lies left of a->b, negative right. */
double SgsSideTest(const SgSimpleIntPoint* p, const SgSimpleIntPoint* a, const SgSimpleIntPoint* b);
double SgsLineDistance(const SgSimpleIntPoint* a, const SgSimpleIntPoint* b);
/* Segment a->b moved sideways by distance (positive: to the right) into out[0], out[1];
 * out is not written for a segment of zero length. */
void SgsGenParallelLine(const SgSimpleIntPoint* a, const SgSimpleIntPoint* b,
                        SgSimpleIntPoint* out, double distance);
/* Direction class 0 .. 3 of a->b (quadrant, then slope); 0 for a = b, -1 for a null pointer. */
int SgsPseudoVector(const SgSimpleIntPoint* a, const SgSimpleIntPoint* b);

/* Link of the line index (plane form): a segment directed from -> to. */
typedef struct SgLink {
    SgSimpleIntPoint from, to;
    int32_t next;      /* position of the link that continues this one at its to point */
    uint8_t direction; /* 1: runs the way its segment was given */
    uint8_t used;
    uint8_t end; /* from point is an end node */
} SgLink;
/* The same with z and m. */
typedef struct SgLink3M {
    SgIntPoint from, to;
    int32_t next;
    uint8_t direction;
    uint8_t used;
    uint8_t end;
} SgLink3M;
/* A link and its direction angle atan2(from - to), for ordering the links at a node. */
typedef struct SgVertex {
    SgLink link;
    double angle;
} SgVertex;
typedef struct SgVertex3M {
    SgLink3M link;
    double angle;
} SgVertex3M;

/* Comparators in qsort form: -1, 0 or 1. */
int SgsPComp(const void* a, const void* b);        /* SgSimpleIntPoint: x, y */
int SgsPComp3M(const void* a, const void* b);      /* SgIntPoint: x, y, z, m */
/* SgIntPoint: x, y; then z when mask bit 1 is set, then m when mask bit 2 is set. */
int SgsPCompMask(const void* a, const void* b, int mask);
int SgsLFComp(const void* a, const void* b);   /* SgLink: from, then to */
int SgsLBComp(const void* a, const void* b);   /* SgLink: to, then from */
int SgsLF3MComp(const void* a, const void* b); /* SgLink3M: from, then to */
int SgsLB3MComp(const void* a, const void* b); /* SgLink3M: to, then from */
int SgsVComp(const void* a, const void* b);    /* SgVertex: angle descending */
int SgsVAComp(const void* a, const void* b);   /* SgVertex: angle ascending */
int SgsVComp3M(const void* a, const void* b);  /* SgVertex3M: angle descending */
int SgsVAComp3M(const void* a, const void* b); /* SgVertex3M: angle ascending */

#ifdef __cplusplus
}

namespace sgk {
/* The crossing of two segments that SgsLinSect found crossing, computed again from exact
 * determinants (int128, and long double for the quotient) and rounded to the nearest grid point:
 * near 2^53 the double products of SgsLinSect can miss the grid point by units when the
 * segments meet at a shallow angle. ROUGH when the segments are parallel or the point falls
 * outside the system range. The answer depends on the operands' order: callers that need the
 * same point for either order order the segments first. */
SgSimpleIntPoint rounded_crossing(const SgSimpleIntPoint* a, const SgSimpleIntPoint* b, SgSimpleIntPoint rough);
}  // namespace sgk
#endif
