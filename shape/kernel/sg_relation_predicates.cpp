/* The relation predicates of the public shape interface: each runs a fixed relation text on
 * the relation of two shapes and answers yes or no, folding every failure of the relation
 * work into no; SgShapeRelation runs a caller's text, optionally relating 3D lines piece by
 * piece, and returns every status. */
#include <initializer_list>

#include "shape/kernel/sg_relation_language.h"
#include "shape/model/sg_coordref.h"
#include "shape/model/sg_parametric.h"
#include "shape/model/sg_shape.h"

namespace sgrel_predicates {

/* Program owned for the length of one call. */
struct Program {
    SgCode* code = nullptr;
    ~Program() { SgCodeFree(code); }
};

/* 1 when the text holds for the two shapes, 0 when it does not or cannot be told. */
int predicate(SgShape* g1, SgShape* g2, const char* text, bool points_never)
{
    if (!SgsShapeIsActive(g1) || !SgsShapeIsActive(g2)) return 0;
    if (!SgCoordRefIsEqual(g1->coordref, g2->coordref)) return 0;
    if (g1->entity == SG_ENTITY_NIL || g2->entity == SG_ENTITY_NIL) return 0;
    if (points_never && (g1->entity & SG_ENTITY_POINT) && (g2->entity & SG_ENTITY_POINT)) return 0;
    for (SgShape* s : {g1, g2})
        if (const SgStatus st = SgsShapeGenerateParametricPts(s)) return st;
    SgRelationMatrix matrix;
    SgRelationMask mask = 0;
    if (SgsShapeFindRelation(g1, g2, &matrix, &mask) != SG_SUCCESS) return 0;
    Program program;
    if (SgCompareCompile(text, &program.code) != SG_SUCCESS) return 0;
    return SgEvaluateRelation(g1->entity, g2->entity, mask, &matrix, program.code) == 1 ? 1 : 0;
}

bool is_line(const SgShape* s) { return (s->entity & (SG_ENTITY_LINE | SG_ENTITY_SIMPLE_LINE)) != 0; }

} // namespace sgrel_predicates

extern "C" {

using sgrel_predicates::predicate;

int SgShapeIsDisjoint(SgShape* g1, SgShape* g2) { return predicate(g1, g2, "G1 DISJOINT G2", false); }
int SgShapeIsOverlapping(SgShape* g1, SgShape* g2) { return predicate(g1, g2, "G1 OVERLAP G2", false); }
int SgShapeIsCrossing(SgShape* g1, SgShape* g2) { return predicate(g1, g2, "G1 CROSS G2", false); }
int SgShapeIsContaining(SgShape* g1, SgShape* g2) { return predicate(g1, g2, "G1 CONTAIN G2", false); }
int SgShapeIsWithin(SgShape* g1, SgShape* g2) { return predicate(g1, g2, "G1 IN G2", false); }
int SgShapeIsTouching(SgShape* g1, SgShape* g2) { return predicate(g1, g2, "G1 TOUCH G2", true); }

SgStatus SgShapeRelation(SgShape* g1, SgShape* g2, int hybrid, const char* text, int* answer)
{
    using sgrel_predicates::is_line;
    if (!answer) return SG_INVALID_POINTER;
    if (!SgsShapeIsActive(g1) || !SgsShapeIsActive(g2)) return SG_INVALID_SHAPE_OBJECT;
    if (!SgCoordRefIsEqual(g1->coordref, g2->coordref)) return SG_COORDREFS_INCOMPATIBLE;
    for (SgShape* s : {g1, g2})
        if (const SgStatus st = SgsShapeGenerateParametricPts(s)) return st;

    const bool pieces = hybrid && (is_line(g1) || is_line(g2)) && (g1->zvalues || g2->zvalues);
    SgHybridRelation relation;
    SgRelationMatrix matrix;
    SgRelationMask mask = 0;
    SgStatus st = pieces ? SgsShapeFindHybridRelation(g1, g2, &relation) : SgsShapeFindRelation(g1, g2, &matrix, &mask);
    if (st != SG_SUCCESS) return st;

    sgrel_predicates::Program program;
    if ((st = SgCompareCompile(text, &program.code)) != SG_SUCCESS) return st;
    const int result = pieces ? SgsEvaluateHybridRelation(g1->entity, g2->entity, &relation, program.code)
                              : SgEvaluateRelation(g1->entity, g2->entity, mask, &matrix, program.code);
    if (result < 0) return result;
    *answer = result;
    return SG_SUCCESS;
}

} // extern "C"
