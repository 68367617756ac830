/* The relation language and its stack machine: texts such as "G1 DISJOINT G2" or
 * RELATE(G1,G2,'T*F**F***') compile once into a short byte program (SgCode), which is then run
 * against the relation matrix and mask of each pair of shapes, plain or hybrid (3D lines
 * related piece by piece). The predicates of the public interface compile a fixed text and
 * run it on one pair of shapes in one call. */
#pragma once

#include <stdint.h>

#include "shape/kernel/sg_relation.h"
#include "shape/model/sg_status.h"
#include "shape/model/sg_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A compiled relation: opcode bytes with their operand bytes, ending with the return
 * instruction 28 and a terminating 0; no other byte is 0, so the program's size is its
 * string length plus one. Branch targets are offsets from the start, all below 256. */
typedef unsigned char SgCode;

/* Opcodes of the program. */
enum {
    SG_OP_PUSH_POINT_DIM = 1,
    SG_OP_PUSH_LINEAR_DIM = 2,
    SG_OP_PUSH_AREA_DIM = 3,
    SG_OP_PUSH_NIL = 4,
    SG_OP_PUSH_TRUTH = 5,
    SG_OP_COMPARE_EQ = 6,
    SG_OP_COMPARE_GE = 7,
    SG_OP_COMPARE_GT = 8,
    SG_OP_COMPARE_NE = 9,
    SG_OP_COMPARE_LE = 10,
    SG_OP_COMPARE_LT = 11,
    SG_OP_TEST_NONEXCLUSIVE = 12,
    SG_OP_BRANCH_IF_TRUE = 13,
    SG_OP_BRANCH_IF_FALSE = 14,
    SG_OP_CONTAIN = 15,
    SG_OP_IDENTICAL = 16,
    SG_OP_IN = 17,
    SG_OP_TOUCH = 18,
    SG_OP_CROSS = 19,
    SG_OP_OVERLAP = 20,
    SG_OP_DISJOINT = 21,
    SG_OP_INTERSECT = 22,
    SG_OP_RELATE = 23,
    SG_OP_TOPOFORM = 24,
    SG_OP_DIM = 25,
    SG_OP_DIM2 = 26,
    SG_OP_NEGATE_TRUTH = 27,
    SG_OP_RETURN_TRUTH = 28
};

/* Operand codes: the geometry (G1 8, G2 4) plus its part (0 whole, 1 boundary, 2 interior,
 * 3 exterior). A pair byte holds the operand written first in its high four bits. */
#define SG_OPERAND_G1 8
#define SG_OPERAND_G2 4

/* Compiles text into *code (owned by the caller, freed with SgCodeFree); *code is null on any
 * failure. SG_NO_RESULT for a syntax error or a text beyond the program limits,
 * SG_INVALID_POINTER for a null argument, SG_OUT_OF_MEMORY. */
SgStatus SgCompareCompile(const char* text, SgCode** code);
void SgCodeFree(SgCode* code);
/* 2 when the program tests a pattern that names dimensions (0, 1 or 2), else 1. */
int SgCodeRelease(const SgCode* code);

/* Runs a program on the facts of one pair of shapes: 1 holds, 0 does not, or a negative
 * status. A null program answers 1; a mask not computed answers 0. */
int SgEvaluateRelation(int32_t entity1, int32_t entity2, SgRelationMask mask, const SgRelationMatrix* matrix,
                       const SgCode* code);
/* The same against the piece relations of a hybrid relation. */
int SgsEvaluateHybridRelation(int32_t entity1, int32_t entity2, const SgHybridRelation* relation,
                              const SgCode* code);
/* Common body: hybrid null for the plain form. */
int SgsEvaluateRelationImpl(int32_t entity1, int32_t entity2, SgRelationMask mask, const SgRelationMatrix* matrix,
                            const SgCode* code, const SgHybridRelation* hybrid);

/* Predicates: 1 holds, 0 does not or cannot be decided; a negative status only when the
 * points of a parametric shape cannot be generated. */
int SgShapeIsDisjoint(SgShape* g1, SgShape* g2);
int SgShapeIsOverlapping(SgShape* g1, SgShape* g2);
int SgShapeIsCrossing(SgShape* g1, SgShape* g2);
int SgShapeIsContaining(SgShape* g1, SgShape* g2);
int SgShapeIsWithin(SgShape* g1, SgShape* g2);
int SgShapeIsTouching(SgShape* g1, SgShape* g2);

/* Any relation text on two shapes; hybrid non-zero relates 3D lines piece by piece. *answer
 * receives 0 or 1 on success and is left alone on failure. */
SgStatus SgShapeRelation(SgShape* g1, SgShape* g2, int hybrid, const char* text, int* answer);

#ifdef __cplusplus
}
#endif
