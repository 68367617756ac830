/* Relation entry points of morvane and their helpers: one relation between two geometries
 * (SpatialRelations2, SpatialRelations1 with a second spatial reference), the spatial-index secondary filter (Test_Features), the relation test
 * of a staged search geometry and the buffer with a growing point budget (JxST_Buffer). */
#ifndef MORVANE_RELATION_ENTRIES_H
#define MORVANE_RELATION_ENTRIES_H

#include "oracle/geometry_args.h"
#include "shape/kernel/sg_relation_language.h"
#include "shape/kernel/sg_staged.h"

#ifdef __cplusplus
extern "C" {
#endif

/* 1 when the program holds between the staged G1 and G2 on equal coordinate references. */
int S_ShapeFindRelation(SgStagedShape* search, SgShape* second, const SgCode* program);
/* The buffer of source at distance (plane units) into result, starting with 10 points a
 * source point plus 10,000 and doubling while the buffer has too few; -2012 when the budget
 * would leave 32 bits. The last status. */
int JxST_Buffer(ExtProcInfo* ctx, SgShape* source, SgShape* result, double distance);

int SpatialRelations2(OCIExtProcContext* with_context, const OCINumber* code, const char* matrix, sb2 matrix_ind,
                      int32_t matrix_len, JXS_SPREF_PARAMS, const OCINumber* numpts1, const OCINumber* entity1,
                      OCILobLocator* points1, sb2 points1_ind, const OCINumber* numpts2, const OCINumber* entity2,
                      OCILobLocator* points2, sb2 points2_ind, OCINumber* result, sb2* result_ind);
int SpatialRelations1(OCIExtProcContext* with_context, const OCINumber* code, const char* matrix, sb2 matrix_ind,
                      int32_t matrix_len, JXS_SPREF_PARAMS, const OCINumber* numpts1, const OCINumber* entity1,
                      OCILobLocator* points1, sb2 points1_ind, const OCINumber* srid2, const OCINumber* falsex2,
                      const OCINumber* falsey2, const OCINumber* xyunits2, const OCINumber* falsez2,
                      const OCINumber* zunits2, const OCINumber* falsem2, const OCINumber* munits2,
                      const char* cs_text2, sb2 cs_ind2, int32_t cs_len2, const OCINumber* numpts2,
                      const OCINumber* entity2, OCILobLocator* points2, sb2 points2_ind, OCINumber* result,
                      sb2* result_ind);
int Test_Features(OCIExtProcContext* with_context, const OCINumber* code, JXS_SPREF_PARAMS, const OCINumber* numpts,
                  const OCINumber* entity, const OCINumber* minx, const OCINumber* miny, const OCINumber* maxx,
                  const OCINumber* maxy, OCILobLocator* points, sb2 points_ind, const OCINumber* distance,
                  sb2 distance_ind, const OCINumber* count, OCIColl* entities, sb2 entities_ind, OCIColl* counts,
                  sb2 counts_ind, void* unused29, sb2 unused30, OCIColl* blobs, sb2 blobs_ind, OCIColl* rids,
                  sb2 rids_ind, OCIColl** out, sb2* out_ind, OCINumber* out_count);

/* Test_Features with the candidates on a spatial reference of their own (positions 14-24),
 * the search geometry re-projected onto it. */
int Test_Features2(OCIExtProcContext* with_context, const OCINumber* code, JXS_SPREF_PARAMS, const OCINumber* srid2,
                   const OCINumber* falsex2, const OCINumber* falsey2, const OCINumber* xyunits2,
                   const OCINumber* falsez2, const OCINumber* zunits2, const OCINumber* falsem2,
                   const OCINumber* munits2, const char* cs_text2, sb2 cs_ind2, int32_t cs_len2,
                   const OCINumber* numpts, const OCINumber* entity, const OCINumber* minx, const OCINumber* miny,
                   const OCINumber* maxx, const OCINumber* maxy, OCILobLocator* points, sb2 points_ind,
                   const OCINumber* distance, sb2 distance_ind, const OCINumber* count, OCIColl* entities,
                   sb2 entities_ind, OCIColl* counts, sb2 counts_ind, void* unused40, sb2 unused41, OCIColl* blobs,
                   sb2 blobs_ind, OCIColl* rids, sb2 rids_ind, OCIColl** out, sb2* out_ind, OCINumber* out_count);

#ifdef __cplusplus
}
#endif

#endif
