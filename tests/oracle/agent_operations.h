/* The test agent's calls of the one-shape operation entries, Geom_Operation and Envelope, each
 * inside one stand-in call through a prototype of the entry's argument positions. Every call
 * answers the entry's result, or -999 when the library does not export it. */
#ifndef MORVANE_AGENT_OPERATIONS_H
#define MORVANE_AGENT_OPERATIONS_H

#include "agent_geometry.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The result group of Geom_Operation: an indicator after every value. */
typedef struct AgentOpResult {
    OCINumber numpts;
    sb2 numpts_ind;
    OCINumber entity;
    sb2 entity_ind;
    OCINumber minx;
    sb2 minx_ind;
    OCINumber miny;
    sb2 miny_ind;
    OCINumber maxx;
    sb2 maxx_ind;
    OCINumber maxy;
    sb2 maxy_ind;
    OCINumber minz;
    sb2 minz_ind;
    OCINumber maxz;
    sb2 maxz_ind;
    OCINumber minm;
    sb2 minm_ind;
    OCINumber maxm;
    sb2 maxm_ind;
    OCINumber area;
    sb2 area_ind;
    OCINumber length;
    sb2 length_ind;
    OCILobLocator* points;
    sb2 points_ind;
} AgentOpResult;

/* Geom_Operation: operation code, its argument (distance or N), the geometry on sp. */
int agent_Geom_Operation(OCINumber* code, OCINumber* argument, const AgentSpref* sp, const AgentGeometry* g,
                         AgentOpResult* r);
int agent_Envelope(const AgentSpref* sp, const AgentGeometry* g, AgentResult* r);

#ifdef __cplusplus
}
#endif

#endif
