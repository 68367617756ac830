// The spatial predicates of the SQL layer and their per-statement records: each geometry
// argument's decoded, staged shape (with the compiled relation) or its envelope is kept as
// the auxiliary data of the argument, so that a constant argument is prepared once per
// statement; and the dimension of a shape that the overlays and aggregates share.
#pragma once
#include "shape/kernel/sg_relation_language.h"
#include "shape/kernel/sg_staged.h"
#include "sqlite/sqlite_host.h"

// One geometry argument of a predicate: the staged record owns its shape and staging block;
// the program is this record's own copy (null where the program lives elsewhere).
struct RelateInfo {
    SgStagedShape staged;
    SgCode* code;
};

// Envelope pre-tests of the predicates, on the two shapes' integer envelopes.
enum {
    RELATE_PRETEST_NONE = 0,
    RELATE_PRETEST_INTERSECT = 1,
    RELATE_PRETEST_SECOND_INSIDE = 2,
    RELATE_PRETEST_FIRST_INSIDE = 3,
    RELATE_PRETEST_EQUAL = 4
};

#ifdef __cplusplus
extern "C" {
#endif

// 0 point, 1 line or simple line, 2 area, -1 anything else (nil).
int S_GetShapeDimension(const SgShape* shape);
// Whether the pre-test of the given code passes; unknown codes pass.
int S_test_envelopes(int code, const SgIntEnvelope* first, const SgIntEnvelope* second);

void S_free_RelateInfo(void* info);
void S_free_EnvRelateInfo(void* info);

#ifdef __cplusplus
}
#endif
