/* Overlay entry points of morvane (Spatial_Operations2 and Spatial_Operations1, operation
 * codes 28 difference, 29 union, 30 symmetric difference, 32 intersection) and the four
 * overlay routines, which answer 0 or the mapped application error number. */
#ifndef MORVANE_OVERLAY_ENTRIES_H
#define MORVANE_OVERLAY_ENTRIES_H

#include "oracle/geometry_args.h"

#ifdef __cplusplus
extern "C" {
#endif

int S_get_dim(const SgShape* shape);
int S_st_difference(ExtProcInfo* ctx, SgShape* a, SgShape* b, SgShape* result);
int S_st_union(ExtProcInfo* ctx, SgShape* a, SgShape* b, SgShape* result);
int S_st_symmetricdiff(ExtProcInfo* ctx, SgShape* a, SgShape* b, SgShape* result);
int S_st_intersection(ExtProcInfo* ctx, SgShape* a, SgShape* b, SgShape* result);

int Spatial_Operations2(OCIExtProcContext* with_context, const OCINumber* code, JXS_SPREF_PARAMS,
                        const OCINumber* numpts1, const OCINumber* entity1, OCILobLocator* points1, sb2 points1_ind,
                        const OCINumber* numpts2, const OCINumber* entity2, OCILobLocator* points2, sb2 points2_ind,
                        JXS_RESULT_PARAMS);
int Spatial_Operations1(OCIExtProcContext* with_context, const OCINumber* code, JXS_SPREF_PARAMS,
                        const OCINumber* numpts1, const OCINumber* entity1, OCILobLocator* points1, sb2 points1_ind,
                        const OCINumber* srid2, const OCINumber* falsex2, const OCINumber* falsey2,
                        const OCINumber* xyunits2, const OCINumber* falsez2, const OCINumber* zunits2,
                        const OCINumber* falsem2, const OCINumber* munits2, const char* cs_text2, sb2 cs_ind2,
                        int32_t cs_len2, const OCINumber* numpts2, const OCINumber* entity2, OCILobLocator* points2,
                        sb2 points2_ind, JXS_RESULT_PARAMS);

#ifdef __cplusplus
}

namespace jxs {
struct PointFacts;
}

namespace mv_overlay {
/* Fills the envelope cache of a decoded plain operand (a one-part line or area without z, m or
 * parametric record, no repeated point) as normalisation would; leaves any other shape as it is.
 * decoded: what the decoder noted of these very points, or null to walk them. */
void settle_extent(SgShape* s, const jxs::PointFacts* decoded = nullptr);
}  // namespace mv_overlay
#endif

#endif
