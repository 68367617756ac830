/* The geographic extent record held by metadata objects and handed to the horizon and
 * vertical-grid routines: six doubles, copied by value as one block. An extent whose
 * first value is NaN is empty. */
#ifndef QO_EXTENT_H
#define QO_EXTENT_H

#ifdef __cplusplus
extern "C" {
#endif

typedef struct qo_gcs_extent {
  double west;    /* longitude relative to the central meridian, in the angular unit */
  double south;   /* latitude, in the angular unit */
  double east;
  double north;
  double central_meridian; /* degrees */
  double angular_factor;   /* the angular unit's factor in radians */
} qo_gcs_extent;

/* 0 when either is null; 1 when both are empty; 0 when exactly one is empty; else 1
 * when all six values are equal within the library's tolerance. */
int qo_gcs_extent_eq(const qo_gcs_extent *a, const qo_gcs_extent *b);
/* Makes the extent empty (all six values NaN); nothing for null. */
void qo_gcs_extent_clear(qo_gcs_extent *e);

#ifdef __cplusplus
}
#endif

#endif
