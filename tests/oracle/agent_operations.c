/* The test agent's calls of the one-shape operation entries, in their argument positions. */
#include "agent_operations.h"

#include "agent_driver.h"

/* Calls two entries that take one geometry and give one back, in two different result layouts.
   Geom_Operation has an indicator after every result value and so needs OPRESULT, while Envelope
   uses the 19-argument RESULT group. The argument macros and CALL are this file's own copies of
   those in agent_geometry.c, so a change to a shared group has to be made in both places, and in
   agent_relations.c too. */
#define N(p) ((OCINumber*)(p))
#define SPREF_T OCINumber*, OCINumber*, OCINumber*, OCINumber*, OCINumber*, OCINumber*, OCINumber*, OCINumber*, \
                const char*, sb2, int
/* Eight numbers by address, then text, indicator and length by value, in the order of SPREF_T. */
#define SPREF(sp)                                                                                              \
    N(&(sp)->srid), N(&(sp)->falsex), N(&(sp)->falsey), N(&(sp)->xyunits), N(&(sp)->falsez), N(&(sp)->zunits), \
        N(&(sp)->falsem), N(&(sp)->munits), (sp)->text, (sp)->text_ind, (sp)->text_len

#define RESULT_T OCINumber*, sb2*, OCINumber*, OCINumber*, OCINumber*, OCINumber*, OCINumber*, OCINumber*, sb2*, \
                 OCINumber*, sb2*, OCINumber*, sb2*, OCINumber*, sb2*, OCINumber*, OCINumber*, OCILobLocator**, sb2*
/* Only the point count, the z and m limits and the points have indicators here; compare OPRESULT. */
#define RESULT(r)                                                                                            \
    &(r)->numpts, &(r)->numpts_ind, &(r)->entity, &(r)->minx, &(r)->miny, &(r)->maxx, &(r)->maxy, &(r)->minz, \
        &(r)->minz_ind, &(r)->maxz, &(r)->maxz_ind, &(r)->minm, &(r)->minm_ind, &(r)->maxm, &(r)->maxm_ind,   \
        &(r)->area, &(r)->length, &(r)->points, &(r)->points_ind

/* Thirteen values, each followed by its indicator. */
#define OPRESULT_T                                                                                             \
    OCINumber*, sb2*, OCINumber*, sb2*, OCINumber*, sb2*, OCINumber*, sb2*, OCINumber*, sb2*, OCINumber*, sb2*, \
        OCINumber*, sb2*, OCINumber*, sb2*, OCINumber*, sb2*, OCINumber*, sb2*, OCINumber*, sb2*, OCINumber*,   \
        sb2*, OCILobLocator**, sb2*
/* Thirteen pairs, 26 arguments, in the order of OPRESULT_T. Twelve values are numbers and the last
   is a locator, so a swap of two numbers would pass the compiler unnoticed. */
#define OPRESULT(r)                                                                                           \
    &(r)->numpts, &(r)->numpts_ind, &(r)->entity, &(r)->entity_ind, &(r)->minx, &(r)->minx_ind, &(r)->miny,   \
        &(r)->miny_ind, &(r)->maxx, &(r)->maxx_ind, &(r)->maxy, &(r)->maxy_ind, &(r)->minz, &(r)->minz_ind,   \
        &(r)->maxz, &(r)->maxz_ind, &(r)->minm, &(r)->minm_ind, &(r)->maxm, &(r)->maxm_ind, &(r)->area,       \
        &(r)->area_ind, &(r)->length, &(r)->length_ind, &(r)->points, &(r)->points_ind

/* The lookup comes before call_begin, so a missing symbol returns -999 with no call left open. The
   result is kept in rc so that call_end runs before the enclosing function returns. */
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

int agent_Geom_Operation(OCINumber* code, OCINumber* argument, const AgentSpref* sp, const AgentGeometry* g,
                         AgentOpResult* r)
{
    typedef int (*Fn)(X*, OCINumber*, OCINumber*, const void*, const void*, SPREF_T, OCINumber*, OCINumber*,
                      OCILobLocator*, sb2, OPRESULT_T);
    /* The two untyped positions after the argument are always sent as null. The whole list has 46
       arguments: 1 + 2 + 2 + 11 + 4 + 26. */
    CALL(Fn, "Geom_Operation", code, argument, (const void*)0, (const void*)0, SPREF(sp), N(&g->numpts),
         N(&g->entity), g->points, g->points_ind, OPRESULT(r));
}

/* The argument positions are those of Verify in agent_geometry.c; only the entry name differs. */
int agent_Envelope(const AgentSpref* sp, const AgentGeometry* g, AgentResult* r)
{
    typedef int (*Fn)(X*, SPREF_T, OCINumber*, OCINumber*, OCILobLocator*, sb2, RESULT_T);
    CALL(Fn, "Envelope", SPREF(sp), N(&g->numpts), N(&g->entity), g->points, g->points_ind, RESULT(r));
}
