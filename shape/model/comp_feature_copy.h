/* Operations on a whole compressed feature beyond coding: a non-parametric copy of a parametric
 * feature (its generated points, coded afresh) and the values the byte string does not carry
 * (area, length, envelope and ranges), recomputed after decoding. Statuses are database error
 * numbers, as for the rest of the codec (comp_feature.h). */
#pragma once

#include "shape/model/comp_feature.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A new record whose shape holds the generated points of the feature's parametric shape and
 * whose byte string codes them; JXS_ERR_INVALID_SHAPE (-27) when the feature's byte string is
 * not parametric. The copy owns copies of the feature's annotation and CAD records, so the
 * feature is left as it was; release the copy with JXS_comp_feature_free, SgCoordRefFree of its
 * shape's coordinate reference, then free. *copy is null on failure. */
int JXS_comp_feature_make_nonparametric_copy(comp_feature* feature, comp_feature** copy);

/* Recomputes area and length (system units) by entity, then the envelope and ranges, and sets
 * their valid flags; 0 or the mapped status of the normalisation. */
int JXS_calc_notransmit_fields(comp_feature* feature);

#ifdef __cplusplus
}
#endif
