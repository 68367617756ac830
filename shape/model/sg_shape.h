/* Record-level operations of the shape SgShape: create, initialise, grow, empty, copy,
 * duplicate, append parts, free, the read-only mark, type and flag queries, and the point-copy
 * helpers the editing operations of the shape kernel use. */
#pragma once

#include <stdint.h>

#include "shape/model/sg_status.h"
#include "shape/model/sg_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Entries a new shape reserves, and the least growth of its arrays. */
#define SG_SHAPE_CAPACITY_STEP 50

/* Life */
SgStatus SgShapeCreate(const SgCoordRef* coordref, SgShape** out);
SgStatus SgsShapeInit(const SgCoordRef* coordref, SgShape* shape);
SgStatus SgsShapeSetActive(SgShape* shape);
int SgsShapeIsActive(const SgShape* shape);
void SgShapeFree(SgShape* shape);
void SgShapeFreeArray(int32_t count, SgShape** shapes);
void SgsShapeFree(SgShape* shape);
void SgsShapeSortStoreFree(SgShape* shape);
void SgsShapeMakeEmpty(SgShape* shape);
SgStatus SgShapeMakeNil(SgShape* shape);
SgStatus SgShapeSetReadOnly(SgShape* shape, int on);
SgStatus SgsShapeAllocate(SgShape* shape, int32_t n, int want_z, int want_m);
/* SgsShapeAllocate for a shape whose entries are all about to be written anew: an array that
 * must grow is replaced by a new cleared block instead of being resized, so its old entries
 * are neither copied nor kept. */
SgStatus SgsShapeAllocateAnew(SgShape* shape, int32_t n, int want_z, int want_m);
SgStatus SgShapeAllocate(SgShape* shape, int32_t n, int want_z, int want_m);

/* Copies */
SgStatus SgsShapeMemcpy(SgShape* dst, const SgShape* src);
SgStatus SgsShapeDuplicate(const SgShape* src, SgShape* dst);
SgStatus SgShapeDuplicate(const SgShape* src, SgShape* dst);
SgStatus SgShapeSetCoordRef(SgShape* shape, const SgCoordRef* coordref);
int SgsShapeHasCoordRef(const SgShape* shape);
SgStatus SgsShapeAddPart(const SgShape* part, SgShape* shape);

/* Type and flag queries: 1 or 0 */
int SgShapeIsNil(const SgShape* shape);
int SgShapeIsPoint(const SgShape* shape);
int SgShapeIsLine(const SgShape* shape);
int SgShapeIsSimpleLine(const SgShape* shape);
int SgShapeIsPolygon(const SgShape* shape);
int SgShapeIsMultipart(const SgShape* shape);
int SgShapeIs3D(const SgShape* shape);
int SgShapeIsMeasured(const SgShape* shape);
int SgShapeIsReadOnly(const SgShape* shape);
int SgShapeIsParametric(const SgShape* shape);
int SgShapeIs32bitSafe(const SgShape* shape);
int SgsShapeIsExtentFlagSet(const SgShape* shape);
int SgsShapeIsAreaFlagSet(const SgShape* shape);
int SgsShapeIsLengthFlagSet(const SgShape* shape);
int SgsShapeArePointsGenerated(const SgShape* shape);
SgStatus SgShapeGetType(const SgShape* shape, int32_t* type);

/* Flag setters: set the bit(s) when on is non-zero, clear them otherwise. */
void SgsShapeSetPointsGenerated(SgShape* shape, int on);
void SgsShapeSetExtentFlag(SgShape* shape, int on);
void SgsShapeSetAreaFlag(SgShape* shape, int on);
void SgsShapeSetLengthFlag(SgShape* shape, int on);
void SgsShapeSetCalcFlags(SgShape* shape, int on);
void SgsShapeSetParametricShape(SgShape* shape, int on);

/* Pair classes for the relation and overlay engines (0 .. 8); SG_NO_RESULT for a nil or
 * unknown base type. */
SgStatus SgsFindComparisonType(int32_t entity_a, int32_t entity_b, int32_t* type);

/* Point helpers of the editing operations; the caller guarantees indices and capacity. */
void S_ShiftShapePoints(SgShape* shape, int32_t from, int32_t delta);
void S_CopyShapePoint(const SgShape* shape, int32_t index, SgIntPoint* out);
void S_CopyShapePointToShape(const SgShape* src, int32_t index, SgShape* dst, int32_t dst_index);
void S_CopyPointToShape(SgIntPoint point, SgShape* dst, int32_t index);

#ifdef __cplusplus
}
#endif
