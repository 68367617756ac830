/* The test agent's calls of the geometry entry points (conversion, construction and
 * verification, inspection): argument groups as records, each call bracketed by a stand-in
 * call and made through a prototype of the entry's argument positions. Every call answers the
 * entry's result, or -999 when the library does not export it. */
#ifndef MORVANE_AGENT_GEOMETRY_H
#define MORVANE_AGENT_GEOMETRY_H

#include "oracle/oci/oci.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The spatial-reference group: srid, the seven reals, the text with indicator and length. */
typedef struct AgentSpref {
    OCINumber srid, falsex, falsey, xyunits, falsez, zunits, falsem, munits;
    const char* text;
    sb2 text_ind;
    int text_len;
} AgentSpref;

/* One stored geometry as input: point count, entity type, points BLOB and indicator. */
typedef struct AgentGeometry {
    OCINumber numpts, entity;
    OCILobLocator* points;
    sb2 points_ind;
} AgentGeometry;

/* The geometry result group (numpts_ind unused where the entry has no such argument). */
typedef struct AgentResult {
    OCINumber numpts;
    sb2 numpts_ind;
    OCINumber entity, minx, miny, maxx, maxy, minz;
    sb2 minz_ind;
    OCINumber maxz;
    sb2 maxz_ind;
    OCINumber minm;
    sb2 minm_ind;
    OCINumber maxm;
    sb2 maxm_ind;
    OCINumber area, length;
    OCILobLocator* points;
    sb2 points_ind;
} AgentResult;

/* The centre of a generated shape; z and m with their indicators. */
typedef struct AgentCentre {
    OCINumber x, y, z;
    sb2 z_ind;
    OCINumber m;
    sb2 m_ind;
} AgentCentre;

/* The outputs of GetFeature. */
typedef struct AgentFeature {
    OCINumber numpts;
    sb2 numpts_ind;
    OCINumber entity, parts;
    OCIColl* part_offsets;
    sb2 part_offsets_ind;
    OCINumber subparts;
    OCIColl* subpart_offsets;
    sb2 subpart_offsets_ind;
    OCINumber rectangle;
    OCIColl *x, *y, *z, *m;
    sb2 x_ind, y_ind, z_ind, m_ind;
} AgentFeature;

int agent_AsBinary(const AgentSpref* sp, const AgentGeometry* g, OCILobLocator** wkb, sb2* wkb_ind);
int agent_GetShape(const AgentGeometry* g, const AgentSpref* sp, OCINumber* count, sb2* count_ind);
int agent_GeomFromShape(OCINumber* code, OCILobLocator* shape, sb2 shape_ind, const AgentSpref* sp, AgentResult* r);
int agent_AsText(const AgentSpref* sp, const AgentGeometry* g, OCILobLocator** text, sb2* text_ind);
/* r->entity carries the expected SQL type code in and the entity type out. */
int agent_GeometryFromText(OCILobLocator* text, sb2 text_ind, const AgentSpref* sp, AgentResult* r);
int agent_KIVXML_To_Text(OCILobLocator* xml, sb2 xml_ind, OCILobLocator** text, sb2* text_ind);

int agent_Verify(const AgentSpref* sp, const AgentGeometry* g, AgentResult* r);
int agent_generate_wedge(const AgentCentre* c, OCINumber* start, OCINumber* end, OCINumber* outer,
                         OCINumber* inner, OCINumber* numpts, const AgentSpref* sp, AgentResult* r);
int agent_generate_circle(const AgentCentre* c, OCINumber* radius, OCINumber* numpts, const AgentSpref* sp,
                          AgentResult* r);
int agent_generate_ellipse(const AgentCentre* c, OCINumber* major, OCINumber* minor, OCINumber* angle,
                           OCINumber* numpts, const AgentSpref* sp, AgentResult* r);

int agent_GetNumValue(OCINumber* code, const AgentSpref* sp, const AgentGeometry* g, OCINumber* result,
                      sb2* result_ind);
int agent_GetFeature(const AgentSpref* sp, const AgentGeometry* g, AgentFeature* f);
int agent_IsSimple(const AgentSpref* sp, const AgentGeometry* g, OCINumber* result);
int agent_IsClosed(const AgentSpref* sp, const AgentGeometry* g, OCINumber* check_ring, OCINumber* result);
int agent_GetDimType(OCILobLocator* points, sb2 points_ind, OCINumber* result);
int agent_CoordDim(OCILobLocator* points, sb2 points_ind, OCINumber* result);

#ifdef __cplusplus
}
#endif

#endif
