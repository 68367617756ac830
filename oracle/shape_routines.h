/* The morvane library's own variants of shape-library routines: verification, generation,
 * WKB conversion, the relation test and search methods, staging, and the geometric routines
 * that nothing inside the library calls. They take the per-process context first and keep
 * their large stores in its buffers and work records. Exported for outside callers. */
#ifndef MORVANE_SHAPE_ROUTINES_H
#define MORVANE_SHAPE_ROUTINES_H

#include "oracle/extproc_context.h"
#include "shape/kernel/sg_relation.h"
#include "shape/kernel/sg_staged.h"
#include "shape/model/sg_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Verification: the kernel's check with the working store in the work-space base buffer
 * (-1 when it cannot grow, after raising 20000) and S_ParsePolys as orientation step. */
int Sg_ShapeVerify(ExtProcInfo* ctx, SgShape* shape);
/* Mode 0 orients every ring (outer ring of a part a shell, every other loop a hole), mode 1
 * only cuts loops into rings; grows the shape through its work record when it is one. */
int S_ParsePolys(ExtProcInfo* ctx, SgShape* shape, int mode);
/* Orients the ring first..last of the shape as a shell (want_shell 1) or hole and adds its
 * signed area to the shape's cached area; -2032 for a ring of area 0. */
int S_fixrotation(SgShape* shape, SgSimpleIntPoint* first, SgSimpleIntPoint* last, int want_shell);

/* Generators verified through the context. */
int Sg_ShapeGeneratePoint(ExtProcInfo* ctx, int32_t count, const SgSimplePoint* points, const double* z,
                          const double* m, SgShape* shape);
int Sg_ShapeGenerateLine(ExtProcInfo* ctx, int32_t count, int32_t part_count, const int32_t* part_offsets,
                         const SgSimplePoint* points, const double* z, const double* m, SgShape* shape);
int Sg_ShapeGenerateSimpleLine(ExtProcInfo* ctx, int32_t count, int32_t part_count, const int32_t* part_offsets,
                               const SgSimplePoint* points, const double* z, const double* m, SgShape* shape);
int Sg_ShapeGeneratePolygon(ExtProcInfo* ctx, int32_t count, int32_t part_count, const int32_t* part_offsets,
                            const SgSimplePoint* points, const double* z, const double* m, SgShape* shape);

/* Rectangle clamping. A ring is five points as x0, y0, ..., x4, y4. */
int is_envelope(const double* ring, int* orientation);
void JXS_get_system_extent(const SgCoordRef* coordref, double* envelope);
void JXS_get_current_extent(const double* ring, const SgCoordRef* coordref, double* current);
void JXS_update_envelope(double* ring, const SgCoordRef* coordref, const double* system_extent,
                         const double* current, int orientation);
/* A five-point polygon description: 16-bit type (a geometry kind, GEO_KIND_POLYGON for a
 * polygon), point count, coordinates. */
typedef struct JxsPolygonDescription {
    int16_t type;
    int32_t point_count;
    double* coords;
} JxsPolygonDescription;
void check_out_of_bound(const SgShape* shape, JxsPolygonDescription* polygon);

/* WKB with the context's buffers; the reader fills the context's first work record. */
int Sg_ShapeToWkb(ExtProcInfo* ctx, SgShape* shape, int32_t buffer_size, int32_t type, int32_t point_option,
                  int32_t swap, int32_t* written, unsigned char* buffer);
int Sg_ShapeFromWkb(ExtProcInfo* ctx, const unsigned char* wkb, int32_t length, int32_t* type, SgShape* shape);

/* Relation test of a staged first shape (staged here when it has no block) and a plain
 * second shape: the matrix and mask; 0, -2018 or a status of staging or the overlays. */
int Sg_SrchTest(ExtProcInfo* ctx, SgStagedShape* first, SgShape* second, SgRelationMask* mask,
                SgRelationMatrix* matrix);

/* Search method answer: 0 holds, -2000 does not, -2004, -2018 or another status. */
int Sg_SrchComp(ExtProcInfo* ctx, SgStagedShape* first, SgShape* second, SgSearchMethod method, SgRelationMask* mask,
                SgRelationMatrix* matrix, int flag);
/* A compiled relation program on the pair: 1 holds, 0 does not (or not comparable), or a status. */
int Sg_ShapeFindRelation(ExtProcInfo* ctx, SgStagedShape* first, SgShape* second, const unsigned char* program);
/* Staging into the context's work-space base buffer (the caller never frees the block). */
int Sg_StageShape(ExtProcInfo* ctx, SgStagedShape* staged, const SgIntEnvelope* window);

/* Arc from start to end around centre, |n| steps a full turn (n > 0 counter-clockwise):
 * the points written to out (room for |n| + 2), start and end included. */
int SgsArcSegment(const SgSimpleIntPoint* start, const SgSimpleIntPoint* end, const SgSimpleIntPoint* centre,
                  int32_t n, SgSimpleIntPoint* out, double radius);
/* Relation of a staged shape to a rectangle by search method: 0, 1 or 0x1000, or a status. */
int SgsEnvSect(SgStagedShape* staged, const SgIntEnvelope* envelope, SgSearchMethod method);
/* Points where the segments of the staged shape and the second shape meet, sorted and
 * distinct, in a list of call memory the caller frees (null when there is none). */
int SgsFindIntersections(SgStagedShape* staged, SgShape* second, SgSimpleIntPoint** out, int32_t* count);
/* Orders two segments (two points each) by first, then second point. */
int SgsLineComp(const void* a, const void* b);
/* Indexes of the points of a point shape inside an area: their number, -2000 or a status. */
int SgsClpip(SgShape* area, SgShape* points, int32_t* indexes);
/* Moves the points inside the area to the front: their number, -2000 or a status. */
int SgsPipClust(SgShape* area, SgShape* points);

#ifdef __cplusplus
}
#endif

#endif
