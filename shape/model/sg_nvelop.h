/* Normal form of a shape's point array with its cached envelope and z and measure ranges:
 * deleted points, repeated points, empty parts and a trailing separator are squeezed out,
 * part sizes checked and the multipart bit settled. System units only. */
#pragma once

#include <stdint.h>

#include "shape/model/sg_status.h"
#include "shape/model/sg_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Normalises the shape in place and fills envelope, zmin/zmax and mmin/mmax; does not set
 * SG_FLAG_EXTENT_VALID (the caller does). */
SgStatus SgsNvelop(SgShape* shape);
/* 1 when entries a and b count as the same point: equal x and y, and equal z when the shape
 * has z, and on a line equal measures when it has measures (two separators are always equal). */
int nv_is_point_equal(int32_t a, int32_t b, const SgShape* shape);

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
namespace sgmodel {
/* SgsNvelop, optionally without its one-pass form for arrays that need no compaction
 * (the two-pass form is the reference the one-pass form must agree with). */
SgStatus normalise(SgShape* shape, bool one_pass_allowed);
SgStatus normalise_in_two_passes(SgShape* shape);
/* A line that may be one part normalisation leaves as it is: a line or simple line, not
 * parametric, at least two entries, the first no separator. */
bool is_plain_part_candidate(const SgShape* shape);
/* SgsNvelop of such a line once the caller's own walk has found no separator, deleted mark
 * or point repeating the one before it in x and y, and its x and y envelope: the z and
 * measure ranges, the kind without the multipart bit, and the same status. */
SgStatus settle_plain_part(SgShape* shape, const SgIntEnvelope& envelope);
/* Read-only: whether SgsNvelop would leave a line or area's entries and kind as they are and
 * succeed (no deleted mark, no point repeating the one before, no separator first, last or
 * carrying z or a measure, every part long enough, no coordinate out of range, the multipart
 * bit as the separators set it), with the envelope it would set in *box. */
bool settled_box(const SgShape* shape, SgIntEnvelope* box);
}  // namespace sgmodel
#endif
