/* The test agent's calls of the geometry entry points: each builds the argument list of the
 * entry's positions from the records, brackets the call by a stand-in call and answers the
 * entry's result. */
#include "agent_geometry.h"

#include "agent_driver.h"

/* Flattens small argument records into the long positional lists of the geometry entries, up to 42
   arguments for generate_wedge. Each function declares a local prototype Fn and hands it to CALL
   with the entry's name; the *_T macros spell the types of an argument group, and the macros
   without the suffix spell the matching values. dlsym yields only an address, so the compiler
   checks the values against Fn but cannot check Fn against the library. CALL returns from the
   function that uses it, so nothing written after it would run. */
#define N(p) ((OCINumber*)(p))
/* The 11 spatial-reference arguments. */
#define SPREF_T OCINumber*, OCINumber*, OCINumber*, OCINumber*, OCINumber*, OCINumber*, OCINumber*, OCINumber*, \
                const char*, sb2, int
/* The order of the eleven values must match SPREF_T. N casts away const because the records arrive
   const while the prototypes take plain OCINumber pointers; the text, its indicator and its length
   go by value. */
#define SPREF(sp)                                                                                              \
    N(&(sp)->srid), N(&(sp)->falsex), N(&(sp)->falsey), N(&(sp)->xyunits), N(&(sp)->falsez), N(&(sp)->zunits), \
        N(&(sp)->falsem), N(&(sp)->munits), (sp)->text, (sp)->text_ind, (sp)->text_len
/* The 19 geometry result arguments. */
#define RESULT_T OCINumber*, sb2*, OCINumber*, OCINumber*, OCINumber*, OCINumber*, OCINumber*, OCINumber*, sb2*, \
                 OCINumber*, sb2*, OCINumber*, sb2*, OCINumber*, sb2*, OCINumber*, OCINumber*, OCILobLocator**, sb2*
/* Must stay in step with RESULT_T. The point count, the z and m limits and the points carry an
   indicator; the entity, the x and y limits, the area and the length have none. No cast is needed,
   since result records are not const. */
#define RESULT(r)                                                                                            \
    &(r)->numpts, &(r)->numpts_ind, &(r)->entity, &(r)->minx, &(r)->miny, &(r)->maxx, &(r)->maxy, &(r)->minz, \
        &(r)->minz_ind, &(r)->maxz, &(r)->maxz_ind, &(r)->minm, &(r)->minm_ind, &(r)->maxm, &(r)->maxm_ind,   \
        &(r)->area, &(r)->length, &(r)->points, &(r)->points_ind
/* Only z and m have indicators, and as inputs these go by value, unlike the sb2 pointers of the
   result group. */
#define CENTRE_T OCINumber*, OCINumber*, OCINumber*, sb2, OCINumber*, sb2
#define CENTRE(c) N(&(c)->x), N(&(c)->y), N(&(c)->z), (c)->z_ind, N(&(c)->m), (c)->m_ind

/* Calls the entry name of prototype type with the argument list, inside one stand-in call. */
#define CALL(type, name, ...)                                        \
    do {                                                             \
        type fn;                                                     \
        int rc;                                                      \
        *(void**)(&fn) = agent_sym(name);                            \
        if (!fn) return -999;                                        \
        rc = fn(agent_harness()->call_begin(), __VA_ARGS__);         \
        agent_harness()->call_end();                                 \
        return rc;                                                   \
    } while (0)

/* First parameter type of the prototypes below; CALL fills that position with what call_begin
   returns. The symbol is looked up before that, so the -999 exit leaves no call open, and it also
   covers a library that was never loaded, for which agent_sym answers null. */
typedef OCIExtProcContext X;

/* The entity goes before the point count here and in GetShape, while the other entries that take
   both want the count first. Both are OCINumber pointers, so a swap would compile without a
   warning. */
int agent_AsBinary(const AgentSpref* sp, const AgentGeometry* g, OCILobLocator** wkb, sb2* wkb_ind)
{
    typedef int (*Fn)(X*, SPREF_T, OCINumber*, OCINumber*, OCILobLocator*, sb2, OCILobLocator**, sb2*);
    CALL(Fn, "AsBinary", SPREF(sp), N(&g->entity), N(&g->numpts), g->points, g->points_ind, wkb, wkb_ind);
}

/* The geometry comes ahead of the spatial reference, the reverse of AsBinary. Both lists have 18
   arguments: the context, four for the geometry, eleven for the reference and two outputs. */
int agent_GetShape(const AgentGeometry* g, const AgentSpref* sp, OCINumber* count, sb2* count_ind)
{
    typedef int (*Fn)(X*, OCINumber*, OCINumber*, OCILobLocator*, sb2, SPREF_T, OCINumber*, sb2*);
    CALL(Fn, "GetShape", N(&g->entity), N(&g->numpts), g->points, g->points_ind, SPREF(sp), count, count_ind);
}

/* RESULT does not fit this entry, which has no indicator for the point count: 18 result arguments
   instead of 19. They are therefore written out, and r->numpts_ind keeps whatever the caller had
   in it. */
int agent_GeomFromShape(OCINumber* code, OCILobLocator* shape, sb2 shape_ind, const AgentSpref* sp, AgentResult* r)
{
    typedef int (*Fn)(X*, OCINumber*, OCILobLocator*, sb2, SPREF_T, OCINumber*, OCINumber*, OCINumber*, OCINumber*,
                      OCINumber*, OCINumber*, OCINumber*, sb2*, OCINumber*, sb2*, OCINumber*, sb2*, OCINumber*, sb2*,
                      OCINumber*, OCINumber*, OCILobLocator**, sb2*);
    CALL(Fn, "GeomFromShape", code, shape, shape_ind, SPREF(sp), &r->numpts, &r->entity, &r->minx, &r->miny,
         &r->maxx, &r->maxy, &r->minz, &r->minz_ind, &r->maxz, &r->maxz_ind, &r->minm, &r->minm_ind, &r->maxm,
         &r->maxm_ind, &r->area, &r->length, &r->points, &r->points_ind);
}

/* Same groups as AsBinary but with the point count ahead of the entity. */
int agent_AsText(const AgentSpref* sp, const AgentGeometry* g, OCILobLocator** text, sb2* text_ind)
{
    typedef int (*Fn)(X*, SPREF_T, OCINumber*, OCINumber*, OCILobLocator*, sb2, OCILobLocator**, sb2*);
    CALL(Fn, "AsText", SPREF(sp), N(&g->numpts), N(&g->entity), g->points, g->points_ind, text, text_ind);
}

int agent_GeometryFromText(OCILobLocator* text, sb2 text_ind, const AgentSpref* sp, AgentResult* r)
{
    typedef int (*Fn)(X*, OCILobLocator*, sb2, SPREF_T, OCINumber*, RESULT_T);
    /* Fills the extra number position between the spatial reference and the result group. It is
       local, so anything the entry stores there is dropped on return; the type code travels
       through r->entity inside RESULT. */
    OCINumber ignored;
    CALL(Fn, "GeometryFromText", text, text_ind, SPREF(sp), &ignored, RESULT(r));
}

/* Takes no spatial reference: the text locator comes back through a pointer to the caller's
   variable, with its indicator beside it. */
int agent_KIVXML_To_Text(OCILobLocator* xml, sb2 xml_ind, OCILobLocator** text, sb2* text_ind)
{
    typedef int (*Fn)(X*, OCILobLocator*, sb2, OCILobLocator**, sb2*);
    CALL(Fn, "KIVXML_To_Text", xml, xml_ind, text, text_ind);
}

/* Reads g and writes only to r, so the caller can compare the two afterwards. The list has 35
   arguments: 1 + 11 + 4 + 19. */
int agent_Verify(const AgentSpref* sp, const AgentGeometry* g, AgentResult* r)
{
    typedef int (*Fn)(X*, SPREF_T, OCINumber*, OCINumber*, OCILobLocator*, sb2, RESULT_T);
    CALL(Fn, "Verify", SPREF(sp), N(&g->numpts), N(&g->entity), g->points, g->points_ind, RESULT(r));
}

/* The number pointers from start to numpts share one type, so only their order tells angles, radii
   and count apart. The spatial reference follows them here, as in the circle and ellipse calls: 1
   + 6 + 5 + 11 + 19 = 42 arguments. */
int agent_generate_wedge(const AgentCentre* c, OCINumber* start, OCINumber* end, OCINumber* outer,
                         OCINumber* inner, OCINumber* numpts, const AgentSpref* sp, AgentResult* r)
{
    typedef int (*Fn)(X*, CENTRE_T, OCINumber*, OCINumber*, OCINumber*, OCINumber*, OCINumber*, SPREF_T, RESULT_T);
    CALL(Fn, "generate_wedge", CENTRE(c), start, end, outer, inner, numpts, SPREF(sp), RESULT(r));
}

int agent_generate_circle(const AgentCentre* c, OCINumber* radius, OCINumber* numpts, const AgentSpref* sp,
                          AgentResult* r)
{
    typedef int (*Fn)(X*, CENTRE_T, OCINumber*, OCINumber*, SPREF_T, RESULT_T);
    CALL(Fn, "generate_circle", CENTRE(c), radius, numpts, SPREF(sp), RESULT(r));
}

/* Four numbers stand between the centre and the spatial reference, against two for the circle and
   five for the wedge. */
int agent_generate_ellipse(const AgentCentre* c, OCINumber* major, OCINumber* minor, OCINumber* angle,
                           OCINumber* numpts, const AgentSpref* sp, AgentResult* r)
{
    typedef int (*Fn)(X*, CENTRE_T, OCINumber*, OCINumber*, OCINumber*, OCINumber*, SPREF_T, RESULT_T);
    CALL(Fn, "generate_ellipse", CENTRE(c), major, minor, angle, numpts, SPREF(sp), RESULT(r));
}

/* The code comes ahead of the spatial reference, and the single number result has its own
   indicator. */
int agent_GetNumValue(OCINumber* code, const AgentSpref* sp, const AgentGeometry* g, OCINumber* result,
                      sb2* result_ind)
{
    typedef int (*Fn)(X*, OCINumber*, SPREF_T, OCINumber*, OCINumber*, OCILobLocator*, sb2, OCINumber*, sb2*);
    CALL(Fn, "GetNumValue", code, SPREF(sp), N(&g->numpts), N(&g->entity), g->points, g->points_ind, result,
         result_ind);
}

/* Passes 18 outputs. The record groups the x, y, z and m collections and then their indicators,
   but the entry wants each collection followed by its own indicator, so the list cannot follow the
   field order. Collections go as the address of the pointer, so the entry can set it. */
int agent_GetFeature(const AgentSpref* sp, const AgentGeometry* g, AgentFeature* f)
{
    typedef int (*Fn)(X*, SPREF_T, OCINumber*, OCINumber*, OCILobLocator*, sb2, OCINumber*, sb2*, OCINumber*,
                      OCINumber*, OCIColl**, sb2*, OCINumber*, OCIColl**, sb2*, OCINumber*, OCIColl**, sb2*,
                      OCIColl**, sb2*, OCIColl**, sb2*, OCIColl**, sb2*);
    CALL(Fn, "GetFeature", SPREF(sp), N(&g->numpts), N(&g->entity), g->points, g->points_ind, &f->numpts,
         &f->numpts_ind, &f->entity, &f->parts, &f->part_offsets, &f->part_offsets_ind, &f->subparts,
         &f->subpart_offsets, &f->subpart_offsets_ind, &f->rectangle, &f->x, &f->x_ind, &f->y, &f->y_ind, &f->z,
         &f->z_ind, &f->m, &f->m_ind);
}

int agent_IsSimple(const AgentSpref* sp, const AgentGeometry* g, OCINumber* result)
{
    typedef int (*Fn)(X*, SPREF_T, OCINumber*, OCINumber*, OCILobLocator*, sb2, OCINumber*);
    CALL(Fn, "IsSimple", SPREF(sp), N(&g->numpts), N(&g->entity), g->points, g->points_ind, result);
}

/* Differs from IsSimple by check_ring, an extra number that must stand just before the result. */
int agent_IsClosed(const AgentSpref* sp, const AgentGeometry* g, OCINumber* check_ring, OCINumber* result)
{
    typedef int (*Fn)(X*, SPREF_T, OCINumber*, OCINumber*, OCILobLocator*, sb2, OCINumber*, OCINumber*);
    CALL(Fn, "IsClosed", SPREF(sp), N(&g->numpts), N(&g->entity), g->points, g->points_ind, check_ring, result);
}

/* Needs only the points and their indicator, with no entity, count or spatial reference; CoordDim
   has the same prototype under another name. */
int agent_GetDimType(OCILobLocator* points, sb2 points_ind, OCINumber* result)
{
    typedef int (*Fn)(X*, OCILobLocator*, sb2, OCINumber*);
    CALL(Fn, "GetDimType", points, points_ind, result);
}

int agent_CoordDim(OCILobLocator* points, sb2 points_ind, OCINumber* result)
{
    typedef int (*Fn)(X*, OCILobLocator*, sb2, OCINumber*);
    CALL(Fn, "CoordDim", points, points_ind, result);
}
