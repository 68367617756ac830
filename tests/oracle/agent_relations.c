/* The test agent's calls of the relation entry points, in their argument positions. */
#include "agent_relations.h"

#include "agent_driver.h"

/* Calls the entries that relate, combine, search or transform geometries, with one or two spatial
   references. In the paired entries the name ending in 1 takes a reference for each geometry, and
   the one ending in 2 shares a single reference between both. Test_Features and Test_Features2
   send one search geometry against collections of candidates and get a collection back. All but
   Gen_Cell_Array go through CALL, which returns the entry's own result; that one has no result, so
   its steps are written out by hand. */
#define N(p) ((OCINumber*)(p))
#define SPREF_T OCINumber*, OCINumber*, OCINumber*, OCINumber*, OCINumber*, OCINumber*, OCINumber*, OCINumber*, \
                const char*, sb2, int
/* Used twice in one list by the entries with two references; each use adds eleven arguments. */
#define SPREF(sp)                                                                                              \
    N(&(sp)->srid), N(&(sp)->falsex), N(&(sp)->falsey), N(&(sp)->xyunits), N(&(sp)->falsez), N(&(sp)->zunits), \
        N(&(sp)->falsem), N(&(sp)->munits), (sp)->text, (sp)->text_ind, (sp)->text_len

#define RESULT_T OCINumber*, sb2*, OCINumber*, OCINumber*, OCINumber*, OCINumber*, OCINumber*, OCINumber*, sb2*, \
                 OCINumber*, sb2*, OCINumber*, sb2*, OCINumber*, sb2*, OCINumber*, OCINumber*, OCILobLocator**, sb2*
/* Takes the address of every field, so r must point to a whole record even if the caller wants one
   value. */
#define RESULT(r)                                                                                            \
    &(r)->numpts, &(r)->numpts_ind, &(r)->entity, &(r)->minx, &(r)->miny, &(r)->maxx, &(r)->maxy, &(r)->minz, \
        &(r)->minz_ind, &(r)->maxz, &(r)->maxz_ind, &(r)->minm, &(r)->minm_ind, &(r)->maxm, &(r)->maxm_ind,   \
        &(r)->area, &(r)->length, &(r)->points, &(r)->points_ind

/* The enclosing function returns from inside this macro. C leaves the evaluation order of
   arguments open, so the values passed must not depend on call_begin having run already. */
#define CALL(type, name, ...)                                \
    do {                                                     \
        type fn;                                             \
        int rc;                                              \
        *(void**)(&fn) = agent_sym(name);                    \
        if (!fn) return -999;                                \
        rc = fn(agent_harness()->call_begin(), __VA_ARGS__); \
        agent_harness()->call_end();                         \
        return rc;                                           \
    } while (0)

typedef OCIExtProcContext X;

int agent_SpatialRelations2(OCINumber* code, const char* matrix, sb2 matrix_ind, const AgentSpref* sp,
                            const AgentGeometry* g1, const AgentGeometry* g2, OCINumber* result, sb2* result_ind)
{
    typedef int (*Fn)(X*, OCINumber*, const char*, sb2, int, SPREF_T, OCINumber*, OCINumber*, OCILobLocator*, sb2,
                      OCINumber*, OCINumber*, OCILobLocator*, sb2, OCINumber*, sb2*);
    /* The int after the matrix indicator is fixed at 9 whatever string is passed, so matrix is not
       measured here. Both geometries follow the one reference: 26 arguments in all. */
    CALL(Fn, "SpatialRelations2", code, matrix, matrix_ind, 9, SPREF(sp), N(&g1->numpts), N(&g1->entity),
         g1->points, g1->points_ind, N(&g2->numpts), N(&g2->entity), g2->points, g2->points_ind, result, result_ind);
}

int agent_Test_Features(OCINumber* code, const AgentSpref* sp, const AgentGeometry* search, OCINumber* distance,
                        sb2 distance_ind, const AgentCandidates* c, OCIColl** out, sb2* out_ind, OCINumber* out_count)
{
    /* A copy of the point count, so the four envelope positions hold a readable number without
       pointing into the const search record. Its value is no coordinate. */
    OCINumber corner = search->numpts; /* the envelope is read, not used */
    typedef int (*Fn)(X*, OCINumber*, SPREF_T, OCINumber*, OCINumber*, OCINumber*, OCINumber*, OCINumber*,
                      OCINumber*, OCILobLocator*, sb2, OCINumber*, sb2, OCINumber*, OCIColl*, sb2, OCIColl*, sb2,
                      void*, sb2, OCIColl*, sb2, OCIColl*, sb2, OCIColl**, sb2*, OCINumber*);
    /* The candidate collections go in as plain pointers, but out goes as the address of the
       caller's pointer so the entry can set it. The untyped position between the point counts and
       the blobs is sent as null with indicator 0. */
    CALL(Fn, "Test_Features", code, SPREF(sp), N(&search->numpts), N(&search->entity), &corner, &corner, &corner,
         &corner, search->points, search->points_ind, distance, distance_ind, N(&c->count), c->entities,
         c->entities_ind, c->numpts, c->numpts_ind, (void*)0, 0, c->blobs, c->blobs_ind, c->rids, c->rids_ind, out,
         out_ind, out_count);
}

/* Each reference stands directly before its own geometry, not side by side as in Test_Features2.
   The second one brings the list from 26 to 37 arguments. */
int agent_SpatialRelations1(OCINumber* code, const char* matrix, sb2 matrix_ind, const AgentSpref* sp1,
                            const AgentGeometry* g1, const AgentSpref* sp2, const AgentGeometry* g2, OCINumber* result,
                            sb2* result_ind)
{
    typedef int (*Fn)(X*, OCINumber*, const char*, sb2, int, SPREF_T, OCINumber*, OCINumber*, OCILobLocator*, sb2,
                      SPREF_T, OCINumber*, OCINumber*, OCILobLocator*, sb2, OCINumber*, sb2*);
    CALL(Fn, "SpatialRelations1", code, matrix, matrix_ind, 9, SPREF(sp1), N(&g1->numpts), N(&g1->entity),
         g1->points, g1->points_ind, SPREF(sp2), N(&g2->numpts), N(&g2->entity), g2->points, g2->points_ind, result,
         result_ind);
}

int agent_Gen_Cell_Array(const AgentSpref* sp, const AgentGeometry* g, AgentCells* c)
{
    /* One number again serves all four envelope positions. */
    OCINumber corner = g->numpts; /* the envelope is read, not used */
    /* The prototype returns void, which CALL cannot take because it assigns the result to an int. */
    typedef void (*Fn)(X*, SPREF_T, OCINumber*, OCINumber*, OCINumber*, OCINumber*, OCINumber*, OCINumber*,
                       OCILobLocator*, sb2, OCINumber*, OCINumber*, OCINumber*, OCINumber*, OCINumber*, OCINumber*,
                       sb2*, OCIColl**, sb2*, OCINumber*, sb2*, OCIColl**, sb2*, OCINumber*, sb2*, OCINumber*, sb2*,
                       OCINumber*, sb2*);
    Fn fn;
    *(void**)(&fn) = agent_sym("Gen_Cell_Array");
    /* Same -999 as in CALL, and likewise before any call is begun. */
    if (!fn) return -999;
    /* Operation, distance and the three grid numbers have no indicators; from cell_count on, each
       value is followed by its own. The adjusted values and their indicators sit in parallel
       arrays, so index 0 pairs with index 0 and so on. */
    fn(agent_harness()->call_begin(), SPREF(sp), N(&g->numpts), N(&g->entity), &corner, &corner, &corner, &corner,
       g->points, g->points_ind, &c->operation, &c->distance, &c->grid[0], &c->grid[1], &c->grid[2], &c->cell_count,
       &c->cell_count_ind, &c->cells, &c->cells_ind, &c->sub_count, &c->sub_count_ind, &c->subcells,
       &c->subcells_ind, &c->adjusted[0], &c->adjusted_ind[0], &c->adjusted[1], &c->adjusted_ind[1],
       &c->adjusted[2], &c->adjusted_ind[2]);
    agent_harness()->call_end();
    /* Zero says only that the entry was found and called. Errors it raised have to be read from
       the harness before the next call begins. */
    return 0;
}

/* Both references stand together after the code, ahead of the search geometry. They have identical
   types, so swapping sp and sp2 would still compile. The rest of the list matches Test_Features,
   giving 48 arguments instead of 37. */
int agent_Test_Features2(OCINumber* code, const AgentSpref* sp, const AgentSpref* sp2, const AgentGeometry* search,
                         OCINumber* distance, sb2 distance_ind, const AgentCandidates* c, OCIColl** out,
                         sb2* out_ind, OCINumber* out_count)
{
    OCINumber corner = search->numpts;
    typedef int (*Fn)(X*, OCINumber*, SPREF_T, SPREF_T, OCINumber*, OCINumber*, OCINumber*, OCINumber*, OCINumber*,
                      OCINumber*, OCILobLocator*, sb2, OCINumber*, sb2, OCINumber*, OCIColl*, sb2, OCIColl*, sb2,
                      void*, sb2, OCIColl*, sb2, OCIColl*, sb2, OCIColl**, sb2*, OCINumber*);
    CALL(Fn, "Test_Features2", code, SPREF(sp), SPREF(sp2), N(&search->numpts), N(&search->entity), &corner, &corner,
         &corner, &corner, search->points, search->points_ind, distance, distance_ind, N(&c->count), c->entities,
         c->entities_ind, c->numpts, c->numpts_ind, (void*)0, 0, c->blobs, c->blobs_ind, c->rids, c->rids_ind, out,
         out_ind, out_count);
}

/* One reference covers g1 and g2. The operand order is kept as given, so g1 and g2 reach the entry
   in the caller's order. */
int agent_Spatial_Operations2(OCINumber* code, const AgentSpref* sp, const AgentGeometry* g1, const AgentGeometry* g2,
                              AgentResult* r)
{
    typedef int (*Fn)(X*, OCINumber*, SPREF_T, OCINumber*, OCINumber*, OCILobLocator*, sb2, OCINumber*, OCINumber*,
                      OCILobLocator*, sb2, RESULT_T);
    CALL(Fn, "Spatial_Operations2", code, SPREF(sp), N(&g1->numpts), N(&g1->entity), g1->points, g1->points_ind,
         N(&g2->numpts), N(&g2->entity), g2->points, g2->points_ind, RESULT(r));
}

/* The second reference stands between the two geometries, as in SpatialRelations1, which makes 51
   arguments against 40 for Spatial_Operations2. */
int agent_Spatial_Operations1(OCINumber* code, const AgentSpref* sp1, const AgentGeometry* g1, const AgentSpref* sp2,
                              const AgentGeometry* g2, AgentResult* r)
{
    typedef int (*Fn)(X*, OCINumber*, SPREF_T, OCINumber*, OCINumber*, OCILobLocator*, sb2, SPREF_T, OCINumber*,
                      OCINumber*, OCILobLocator*, sb2, RESULT_T);
    CALL(Fn, "Spatial_Operations1", code, SPREF(sp1), N(&g1->numpts), N(&g1->entity), g1->points, g1->points_ind,
         SPREF(sp2), N(&g2->numpts), N(&g2->entity), g2->points, g2->points_ind, RESULT(r));
}

int agent_Transform(OCINumber* gt_code, const AgentSpref* source_sp, const AgentGeometry* g,
                    const AgentSpref* target_sp, AgentResult* r)
{
    /* A one-letter name keeps the sixteen unused positions of the prototype and the call legible. */
    typedef const void* P;
    typedef int (*Fn)(X*, OCINumber*, SPREF_T, OCINumber*, OCINumber*, P, P, P, P, P, P, P, P, P, P, P, P, P, P, P, P,
                      OCILobLocator*, sb2, SPREF_T, RESULT_T);
    /* Sixteen null pointers separate the entity from the points, so the geometry's four values are
       not adjacent here. Leaving one out would shift the points and the target reference. The
       total is 63 arguments: 1 + 1 + 11 + 2 + 16 + 2 + 11 + 19. */
    CALL(Fn, "Transform", gt_code, SPREF(source_sp), N(&g->numpts), N(&g->entity), (P)0, (P)0, (P)0, (P)0, (P)0,
         (P)0, (P)0, (P)0, (P)0, (P)0, (P)0, (P)0, (P)0, (P)0, (P)0, (P)0, g->points, g->points_ind, SPREF(target_sp),
         RESULT(r));
}
