/* The test agent's calls of the relation entry points (SpatialRelations2 and 1, the secondary
 * filter Test_Features), the overlay entries and the grid-cell entry Gen_Cell_Array, each inside one stand-in call, through a prototype of the entry's
 * argument positions. Every call answers the entry's result, or -999 when not exported. */
#ifndef MORVANE_AGENT_RELATIONS_H
#define MORVANE_AGENT_RELATIONS_H

#include "agent_geometry.h"

#ifdef __cplusplus
extern "C" {
#endif

/* result carries the distance in for code 12 and the answer out. */
int agent_SpatialRelations2(OCINumber* code, const char* matrix, sb2 matrix_ind, const AgentSpref* sp,
                            const AgentGeometry* g1, const AgentGeometry* g2, OCINumber* result, sb2* result_ind);

/* The second geometry on a spatial reference of its own. */
int agent_SpatialRelations1(OCINumber* code, const char* matrix, sb2 matrix_ind, const AgentSpref* sp1,
                            const AgentGeometry* g1, const AgentSpref* sp2, const AgentGeometry* g2, OCINumber* result,
                            sb2* result_ind);

/* The candidates of the filter: collections of entity types, point counts, points BLOB
 * locators and row ids, and their claimed number. */
typedef struct AgentCandidates {
    OCINumber count;
    OCIColl *entities, *numpts, *blobs, *rids;
    sb2 entities_ind, numpts_ind, blobs_ind, rids_ind; /* the collections' null indicators */
} AgentCandidates;

int agent_Test_Features(OCINumber* code, const AgentSpref* sp, const AgentGeometry* search, OCINumber* distance,
                        sb2 distance_ind, const AgentCandidates* c, OCIColl** out, sb2* out_ind, OCINumber* out_count);

/* Test_Features2: the candidates on the second spatial reference. */
int agent_Test_Features2(OCINumber* code, const AgentSpref* sp, const AgentSpref* sp2, const AgentGeometry* search,
                         OCINumber* distance, sb2 distance_ind, const AgentCandidates* c, OCIColl** out,
                         sb2* out_ind, OCINumber* out_count);

/* The overlay entries: Spatial_Operations2 (one spatial reference) and Spatial_Operations1 (one
 * each); the result in r. */
int agent_Spatial_Operations2(OCINumber* code, const AgentSpref* sp, const AgentGeometry* g1, const AgentGeometry* g2,
                              AgentResult* r);
int agent_Spatial_Operations1(OCINumber* code, const AgentSpref* sp1, const AgentGeometry* g1, const AgentSpref* sp2,
                              const AgentGeometry* g2, AgentResult* r);

/* Transform: geographic transformation code, source reference and geometry, target reference. */
int agent_Transform(OCINumber* gt_code, const AgentSpref* source_sp, const AgentGeometry* g,
                    const AgentSpref* target_sp, AgentResult* r);

/* Gen_Cell_Array: grid sizes in, cell and sub-cell collections appended to, counts and the
 * adjusted grid sizes out, each with its indicator. Answers 0, or -999 when not exported. */
typedef struct AgentCells {
    OCINumber operation, distance, grid[3];
    OCINumber cell_count;
    sb2 cell_count_ind;
    OCIColl* cells;
    sb2 cells_ind;
    OCINumber sub_count;
    sb2 sub_count_ind;
    OCIColl* subcells;
    sb2 subcells_ind;
    OCINumber adjusted[3];
    sb2 adjusted_ind[3];
} AgentCells;

int agent_Gen_Cell_Array(const AgentSpref* sp, const AgentGeometry* g, AgentCells* c);

#ifdef __cplusplus
}
#endif

#endif
