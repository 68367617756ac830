/* The test agent's calls of the relation entry points: SpatialRelations2 and the secondary
 * filter Test_Features, each inside one stand-in call, through a prototype of the entry's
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
} AgentCandidates;

int agent_Test_Features(OCINumber* code, const AgentSpref* sp, const AgentGeometry* search, OCINumber* distance,
                        sb2 distance_ind, const AgentCandidates* c, OCIColl** out, sb2* out_ind, OCINumber* out_count);

#ifdef __cplusplus
}
#endif

#endif
