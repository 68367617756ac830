/* The overlay engines of the shape library: two areas into what only the first, only the
 * second and both cover (SgsOverlay), two areas into their union (SgsUnionAreas), a line cut
 * at an area's boundary (SgsLineAreaOverlay and the linear clips), two lines into shared and
 * one-sided stretches and crossing points (SgsLinearOverlay), and two point sets merged
 * (SgsPointUnion). The overlay operations, union, clip and the relation engine call them. */
#pragma once

#include <stdint.h>

#include "shape/model/sg_status.h"
#include "shape/model/sg_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Result of the overlay engines. The shapes are bare records (no magic, no coordinate
 * reference) inside block, null when empty; copy them out, then free with SgsFreeOverlay. */
typedef struct SgOverlayResult {
    void* block;           /* one allocation holding every result shape with its arrays */
    SgShape* common;       /* covered by both inputs */
    SgShape* first_only;   /* covered by the first input only */
    SgShape* second_only;  /* covered by the second input only */
} SgOverlayResult;

/* Frees *block when not null and sets it to null; pass &result.block. */
void SgsFreeOverlay(void** block);

/* Area overlay: rings smaller than min_area (square system units) or with (longer envelope
 * side)^2 / area above max_elongation are slivers and merged away. */
SgStatus SgsOverlay(SgShape* first, SgShape* second, SgOverlayResult* result, double min_area,
                    double max_elongation);
/* SgsOverlay with every side also cut at each rounded crossing it passes within half a unit
 * of, as it is at vertices that near: the graph of two boundaries that run close together on
 * a coarse grid does not fold, where SgsOverlay's may (it answers SG_NO_RESULT). */
SgStatus SgsOverlaySnapped(SgShape* first, SgShape* second, SgOverlayResult* result, double min_area,
                           double max_elongation);

/* Union of two areas written into result's arrays (grown when too small). */
SgStatus SgsUnionAreas(SgShape* first, SgShape* second, SgShape* result);
/* The same into result's arrays as they are: SG_TOO_MANY_POINTS, nothing written, when the
 * union does not fit them. */
SgStatus SgsUnionAreasFixed(SgShape* first, SgShape* second, SgShape* result);
/* SgsUnionAreas with sides also cut at the rounded crossings they pass within half a unit of,
 * as SgsOverlaySnapped: for two areas whose graph folds on their own grid. */
SgStatus SgsUnionAreasSnapped(SgShape* first, SgShape* second, SgShape* result);

/* Line overlay; points receives the shape of crossing points (inside result's block) or null. */
SgStatus SgsLinearOverlay(SgShape* first, SgShape* second, SgOverlayResult* result, SgShape** points);

/* Union of two point shapes into result, which has room for both point counts. */
SgStatus SgsPointUnion(const SgShape* first, const SgShape* second, SgShape* result);

/* One vertex of a clipped piece; m -1: no measure. */
typedef struct SgClipVertex {
    int64_t x, y, z, m;
} SgClipVertex;

/* Marker x values that open a piece's vertex run when inside and outside pieces are wanted. */
#define SG_CLIP_MARKER_INSIDE (-1)
#define SG_CLIP_MARKER_OUTSIDE (-2)

/* Collector of pieces, the user data of SgsLineAreaOverlay's run callback. Any user data of
 * SgsLinearClipToArea begins with these fields: the engine reads status after every run and
 * drops the piece when it reads SG_TOO_FEW_POINTS. */
typedef struct SgPieceCollector {
    SgClipVertex* buffer; /* owned */
    SgClipVertex* base;
    int32_t capacity; /* records */
    int32_t used;
    int32_t pieces;
    int32_t has_inside;
    int32_t has_outside;
    int32_t status;
} SgPieceCollector;

typedef void (*SgClipRunCallback)(void* data, SgClipVertex* vertices, int32_t count);
typedef SgStatus (*SgClipShapeCallback)(void* data, SgShape* piece);

/* Line against area: common holds the pieces inside (or along the boundary), first_only
 * those outside; second_only is always null. */
SgStatus SgsLineAreaOverlay(SgShape* area, SgShape* line, SgOverlayResult* result);
/* Inside pieces as vertex runs: the number of pieces handed out, or a negative status. */
int SgsLinearClipToArea(SgShape* area, SgShape* clipped, SgClipRunCallback callback, void* data);
/* Inside pieces built and verified in work before each callback: the count or a status. */
int SgsLinearFClipToArea(SgShape* area, SgShape* clipped, SgShape* work, SgClipShapeCallback callback,
                         void* data);

#ifdef __cplusplus
}

#include <memory>

namespace sgov {

struct SegmentTests;

/* What the segment tests of an area engine run found (where the two boundaries and each
 * boundary with itself meet), kept by the caller for a second run on the same operands, which
 * must not change in between: the run with sides cut at the rounded crossings they pass near,
 * after the first one's graph folded, starts from them instead of comparing every segment
 * pair again. Empty until a run fills it; a run on other operands fills it anew. */
struct KeptSegmentTests {
    KeptSegmentTests();
    ~KeptSegmentTests();
    KeptSegmentTests(const KeptSegmentTests&) = delete;
    KeptSegmentTests& operator=(const KeptSegmentTests&) = delete;
    std::unique_ptr<SegmentTests> tests;
};

/* SgsOverlay (snapped false) or SgsOverlaySnapped (true), keeping the segment tests in kept
 * or starting from them when they were made on these operands; kept may be null. */
SgStatus overlay_areas(SgShape* first, SgShape* second, SgOverlayResult* result, double min_area,
                       double max_elongation, bool snapped, KeptSegmentTests* kept);
/* SgsUnionAreas or SgsUnionAreasSnapped, with kept as overlay_areas. */
SgStatus unite_areas(SgShape* first, SgShape* second, SgShape* result, bool snapped, KeptSegmentTests* kept);

} // namespace sgov
#endif
