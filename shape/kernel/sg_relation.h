/* Spatial relation of two shapes: the nine-cell dimension matrix of their boundaries,
 * interiors and exteriors and a mask of relation facts, computed in one pass over staged
 * shapes (SgsSrchTest2); the yes-or-no search methods answered from envelopes or the mask;
 * the relation finders for plain, half-staged and staged pairs; and the hybrid relation that
 * relates 3D lines piece by piece where whole parts collapse to a point in plan. */
#pragma once

#include <stdint.h>

#include "shape/kernel/sg_staged.h"
#include "shape/model/sg_status.h"
#include "shape/model/sg_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Cells of the matrix: row the first shape's part, column the second's, B I E order. Each
 * holds -1 where the parts do not meet, else the dimension of their meeting (0, 1, 2). */
enum {
    SG_RM_BB = 0,
    SG_RM_BI = 1,
    SG_RM_BE = 2,
    SG_RM_IB = 3,
    SG_RM_II = 4,
    SG_RM_IE = 5,
    SG_RM_EB = 6,
    SG_RM_EI = 7,
    SG_RM_EE = 8
};

typedef struct SgRelationMatrix {
    int32_t cell[9];
} SgRelationMatrix;

/* Relation facts. */
typedef int32_t SgRelationMask;
#define SG_REL_CROSS 0x1            /* segments cross at a point inside both */
#define SG_REL_SHARED_VERTEX 0x2    /* a vertex of one equals a vertex of the other */
#define SG_REL_VERTEX_ON_SEGMENT 0x4
#define SG_REL_SAME_SEGMENT 0x8     /* a segment of each, same direction */
#define SG_REL_OPPOSITE_SEGMENT 0x10
#define SG_REL_OVERLAP 0x20         /* collinear segments overlap in part */
#define SG_REL_IDENTICAL 0x40
#define SG_REL_INTERIORS 0x80       /* II met */
#define SG_REL_BOUNDARIES 0x100     /* BB met */
#define SG_REL_BOUNDARY_INTERIOR 0x200 /* BI met; set only when neither shape is an area */
#define SG_REL_INTERIOR_BOUNDARY 0x400 /* IB met; likewise */
#define SG_REL_WITHIN 0x800         /* the first lies within (is covered by) the second */
#define SG_REL_CONTAINS 0x1000      /* the second lies within the first */
#define SG_REL_COMPUTED 0x8000

/* Search methods: the answer is 0 when the method holds, SG_NO_RESULT when it does not. */
typedef int32_t SgSearchMethod;
#define SG_SM_ENVELOPE 0          /* envelopes meet (also 1) */
#define SG_SM_SHARED_VERTEX 2
#define SG_SM_CROSS 3
#define SG_SM_SHARED_SEGMENT 4    /* a shared segment or collinear overlap */
#define SG_SM_LINE_MEET 5         /* crossing, shared vertex or overlap */
#define SG_SM_MEET 6              /* the shapes meet (also 16) */
#define SG_SM_INTERIORS 7
#define SG_SM_INTERIORS_ONLY 8    /* interiors meet, line work does not */
#define SG_SM_WITHIN 9
#define SG_SM_CONTAINS 10
#define SG_SM_WITHIN_PROPER 11    /* within, line work apart */
#define SG_SM_CONTAINS_PROPER 12
#define SG_SM_POINT_IN_AREA 13    /* the first point of the first shape in the second, an area */
#define SG_SM_NEVER 14
#define SG_SM_IDENTICAL 15

/* Eight relations of the pieces of two shapes (see SgsShapeFindHybridRelation); a slot was
 * computed when its mask has SG_REL_COMPUTED. */
typedef struct SgHybridRelation {
    SgRelationMatrix matrix[8];
    SgRelationMask mask[8];
} SgHybridRelation;

/* The relation engine. Both shapes need cached envelopes, line shapes cached lengths; a record
 * not yet staged is staged here and keeps its block (the owner frees it). 0 or a status. */
SgStatus SgsSrchTest2(SgStagedShape* first, SgStagedShape* second, SgRelationMask* mask,
                      SgRelationMatrix* matrix);
/* The same for a plain second shape, staged into a local record freed before returning. */
SgStatus SgsSrchTest(SgStagedShape* first, SgShape* second, SgRelationMask* mask,
                     SgRelationMatrix* matrix);

/* Search methods: 0 (holds), SG_NO_RESULT (does not) or a status. full: run the relation
 * test for methods 0 and 1 too. A null matrix is allowed. */
SgStatus SgsSrchComp2(SgStagedShape* first, SgStagedShape* second, SgSearchMethod method,
                      SgRelationMask* mask, SgRelationMatrix* matrix, int full);
SgStatus SgsSrchComp(SgStagedShape* first, SgShape* second, SgSearchMethod method,
                     SgRelationMask* mask, SgRelationMatrix* matrix, int full);

/* Relation finders: the full matrix and mask of two shapes; shapes that do not meet are no
 * failure (0, with only the exterior cells set). */
SgStatus SgsShapeFindRelation(SgShape* first, SgShape* second, SgRelationMatrix* matrix,
                              SgRelationMask* mask);
SgStatus SgsShapeFindRelation2(SgStagedShape* first, SgShape* second, SgRelationMatrix* matrix,
                               SgRelationMask* mask);
SgStatus SgsShapeFindRelation3(SgStagedShape* first, SgStagedShape* second,
                               SgRelationMatrix* matrix, SgRelationMask* mask);
SgStatus SgShapeFindRelation(SgShape* first, SgShape* second, SgRelationMatrix* matrix,
                             SgRelationMask* mask);

/* Splits a line into its true line work (lines, its overlaps merged) and the points where
 * whole parts collapse to one point in plan (points, a sorted multipoint); both are new
 * shapes owned by the caller, either possibly empty. */
SgStatus SgsShapeMakeHybrid(SgShape* line, SgShape** lines, SgShape** points);
/* Relations of the pieces of two shapes of which at least one is a line. */
SgStatus SgsShapeFindHybridRelation(SgShape* first, SgShape* second, SgHybridRelation* relation);

#ifdef __cplusplus
}
#endif
