/* Projected-system information: a projected system's central meridian, what its
 * projection makes of the poles, and its projected extent widened and rounded outward,
 * for the shape library's reprojection and default coordinate-reference values. The
 * projection's information and extent routines come from the horizon list. */
#ifndef QO_PCSINFO_H
#define QO_PCSINFO_H

#include "crs/core/qo_projcs.h"

#ifdef __cplusplus
extern "C" {
#endif

#define QO_PCSINFO_HAS_EXTENT 0x20

typedef struct qo_pcsinfo {
  double central_meridian;        /* in the geographic system's angular unit */
  double minx, miny, maxx, maxy;  /* in the linear unit; set when flags has 0x20 */
  unsigned char pole_codes;       /* low four bits the north pole, high four the south */
  unsigned char flags;            /* 0x20: extent present; the rest the projection's own */
  unsigned char flags2;           /* the projection's own */
} qo_pcsinfo;

/* Extent flags & 3: 0 no extent; 1 or 2 widened by 100 m and rounded outward; 3 as
 * computed. Null when pcs is not a projected system, its projection has no information
 * routine, or that routine fails. Free with qo_pcsinfo_del. */
qo_pcsinfo *qo_pcsinfo_generate_extended(const qo_projcs *pcs, int flags);
qo_pcsinfo *qo_pcsinfo_generate(const qo_projcs *pcs);
void qo_pcsinfo_del(qo_pcsinfo *info);

#ifdef __cplusplus
}
#endif

#endif
