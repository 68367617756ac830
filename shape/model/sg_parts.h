/* Navigation inside a shape's point array: where a part starts and how long it is, how an
 * area part divides into rings (a ring closes where its start point repeats), how many
 * parts and rings a shape has, and the sorted point-reference arrays that find ring ends
 * in large parts, cached on the shape in its sort store. */
#pragma once

#include <stdint.h>

#include "shape/model/sg_status.h"
#include "shape/model/sg_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Parts are numbered from 1. None of these tests the magic: the caller passes an active shape. */
int32_t SgsShapeGetPartOffset(const SgShape* shape, int32_t part); /* -1: no such part */
int32_t SgsShapeGetPartSize(const SgShape* shape, int32_t index);  /* 0 past the end */
/* rings null: parts receives the part count. Otherwise the area's parts and rings, both 0
 * when a part is malformed (a ring that does not close, or one point left over after the last
 * ring, where the point writers fail): callers that size arrays from the counts check for that
 * before they walk the points. May fill the shape's sort store. Answers 0. */
SgStatus SgsShapeGetPartCounts(SgShape* shape, int32_t* parts, int32_t* rings);

/* Rings of one area part spanning point indices first .. last. */
/* Points of the ring starting at start, closing point included; 0 when it does not close;
 * SG_NO_RESULT when a sorted array is used and start is not in it. */
int32_t SgsShapeGetSubPartSize(const SgShape* shape, int32_t start, int32_t last,
                               const POINT_REF* sorted, int32_t entries);
/* Index of the start of ring n (from 1); -1 when there is no such ring. */
int32_t SgsShapeGetSubPartOffset(SgShape* shape, int32_t first, int32_t last, int32_t n);
/* Number of rings; 0 when a ring does not close, one point is left after the last ring, or
 * first >= last. */
int32_t SgsShapeGetSubPartCount(SgShape* shape, int32_t first, int32_t last);

/* Fills *array (the caller's, sized here, freed by the caller) with the sorted references of
 * points first .. last, reusing or adding the matching node of the shape's sort store. */
SgStatus SgsShapeSortPointArray(SgShape* shape, int32_t first, int32_t last, POINT_REF** array,
                                int32_t* entries);
/* The closing point of the ring whose start is key: the next repetition of the key's point
 * with SG_FLAG_INCLUSIONS_ARE_RINGS, else its last repetition. SG_NO_RESULT when absent. */
SgStatus SgsShapeSearchPointRef(const SgShape* shape, const POINT_REF* array, int32_t entries,
                                POINT_REF* out, POINT_REF key);

/* Comparators for qsort and bsearch. */
int S_sort_POINT_REF(const void* a, const void* b);        /* x, y, then index */
int S_search_POINT_REF(const void* a, const void* b);      /* x and y only */
int S_sort_SgSimpleIntPoint(const void* a, const void* b); /* x, then y */

/* Points in a part beyond which ring ends are found through a sorted array. */
#define SG_SORTED_RING_THRESHOLD 1000

#ifdef __cplusplus
}
#endif
