/* Staged shapes: a line or area laid out in one block beside its point array as shells (one
 * per ring of an area or part of a line), monotone chains and boxes over runs of up to 31
 * chains. The relation, overlay, buffer, cleaning and distance engines compare two staged
 * shapes by a sweep that visits only segment pairs whose boxes meet, and test points against
 * staged areas by a crossing count over the chains. Points are referenced, not copied: a
 * staged shape is valid only while its shape's point array is neither moved nor changed. */
#pragma once

#include <stdint.h>

#include "shape/model/sg_status.h"
#include "shape/model/sg_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Direction classes of a chain: 0 .. 3 monotone quadrants, 4 and 5 zero-length segments
 * with falling or not falling z (5 also for any zero-length segment without z). */
#define SG_CHAIN_Z_FALLING 4
#define SG_CHAIN_Z_FLAT 5
/* Chains a path box groups at most. */
#define SG_PATH_BOX_CHAINS 31
/* Parts above this many points find ring closing points through a point index. */
#define SG_RING_INDEX_THRESHOLD 1000

/* A monotone chain: consecutive chains of a shell share their joint point. */
typedef struct SgStagedPath {
    SgSimpleIntPoint* first_point;
    SgSimpleIntPoint* last_point;
    uint16_t path_class; /* 0 .. 5 */
    int32_t shell_index;
} SgStagedPath;

/* Box over a run of chains of one shell (union of the chains' end points). */
typedef struct SgPathBox {
    SgStagedPath* first_chain;
    SgStagedPath* end_chain; /* exclusive */
    int64_t minx, miny, maxx, maxy;
} SgPathBox;

typedef struct SgStagedShell {
    SgSimpleIntPoint* first_point;
    SgSimpleIntPoint* last_point; /* closing point of a ring, last point of a line part */
    SgStagedPath* chains_first;
    SgStagedPath* chains_end;
    SgPathBox* boxes_first;
    SgPathBox* boxes_end;
    double area;           /* signed ring area; 0 for a line part */
    SgIntEnvelope envelope; /* union of the boxes; the empty envelope when no chain */
    int32_t part_index;
    int32_t shell_index;
    /* Marks for the engines that sweep staged shapes; staging leaves them 0. */
    uint8_t crossed;      /* set by sweeps that find the shell meeting another shape */
    uint8_t label;        /* overlay: membership of the ring's area (1 first, 2 second shape) */
    uint8_t inside_other; /* area union: the ring lies inside the other shape */
    uint8_t self_only;    /* overlay: the ring meets only rings of its own shape */
} SgStagedShell;

/* Clear the record, set shape, then SgsStageShape; free block with SgsFree when done. */
typedef struct SgStagedShape {
    SgShape* shape; /* not owned */
    void* block;    /* owned staging block; null while not staged */
    SgStagedPath* chains_first;
    SgStagedPath* chains_end;
    SgPathBox* boxes_first;
    SgPathBox* boxes_end;
    SgStagedShell* shells_first;
    SgStagedShell* shells_end;
    int32_t part_count;
    int32_t shell_count;
    int32_t chain_count;
    int32_t box_count;
} SgStagedShape;

typedef struct SgShapePathCounts {
    int32_t parts;
    int32_t rings; /* 0 for lines */
    int32_t chains;
} SgShapePathCounts;

/* What the sweep hands to its segment-pair callback. */
typedef struct SgShellCompareContext {
    SgSimpleIntPoint* segment1; /* lower-positioned start point of the segment of shape 1 */
    SgSimpleIntPoint* segment2; /* the same for shape 2 */
    SgStagedShell* shell1;
    SgStagedShell* shell2;
    SgStagedShape* staged1;
    SgStagedShape* staged2;
    void* data; /* the caller's */
} SgShellCompareContext;

/* 0 lets the sweep go on; any other value ends it and is returned. */
typedef int (*SgShellCompareCallback)(SgShellCompareContext* context);

/* Staging. window (optional) keeps only chains whose box meets it. */
SgStatus SgsStageShape(SgStagedShape* staged, const SgIntEnvelope* window);
SgStatus SgsCalcShapePaths(SgShape* shape, SgShapePathCounts* counts);
int32_t SgsCalcShellPaths(const SgSimpleIntPoint* first, const int64_t* z, int32_t count);
SgStatus SgsParsePaths(SgStagedShape* staged, const SgIntEnvelope* window);

/* Sweeps. mode 0 leaves chains of classes 4 and 5 out; mode 1 takes them in. With
 * SG_COMPARE_NEAR_ONLY added to the mode, the callback promises to act only on pairs of
 * segments that meet or come within a unit of each other, in whatever order they come: the
 * sweep may then hand over only such pairs (and a few more), in its own order, which it does
 * when the chains' boxes meet many times more often than there are chains. */
#define SG_COMPARE_NEAR_ONLY 2
int SgsCompareShapes(SgStagedShape* staged1, SgStagedShape* staged2,
                     SgShellCompareCallback callback, int mode, void* data);
int SgsCompareShells(SgShellCompareContext* context, int mode, SgShellCompareCallback callback,
                     void* data);

/* Rings. */
double SgsShellArea(const SgSimpleIntPoint* first, const SgSimpleIntPoint* closing);
void SgsReverseShell(SgStagedShell* shell);

/* Point in area: 1 inside, 0 outside. Boundary rule: y ranges closed below and open above,
 * so the left and bottom edges count as inside, the right and top edges as outside. */
int SgsPointInShell(const SgSimpleIntPoint* point, const SgStagedShell* shell);
int SgsPointInArea(const SgSimpleIntPoint* point, const SgStagedShape* staged);
int SgsPointInAreaWithIgnoreWindow(const SgSimpleIntPoint* point, const SgStagedShape* staged,
                                   const SgIntEnvelope* window);
int SgsPointInsideShell(const SgSimpleIntPoint* point, const SgSimpleIntPoint* first,
                        const SgSimpleIntPoint* closing);

#ifdef __cplusplus
}

namespace sgk {

/* Where staging takes its block: take answers a zeroed block of the size or null with the
 * status to report in *status; give_back releases a block after a failure (null: nothing). */
struct StageStore {
    void* (*take)(void* user, size_t bytes, SgStatus* status);
    void (*give_back)(void* user, void* block);
    void* user;
};

/* SgsStageShape with the block from the caller's store. */
SgStatus stage_with(SgStagedShape* staged, const SgIntEnvelope* window, const StageStore& store);

/* SgsParsePaths without a window for shells already filled in, splitting each ring once: the
 * block for the chains (at its start) and the boxes comes from take(chains, user). The block,
 * or null when take answered null or the split ran out of memory. */
void* parse_paths_once(SgStagedShape* staged, void* (*take)(size_t chains, void* user), void* user);

/* The shells of an area as SgsStageShape makes them (points, areas, envelopes, indices, the
 * multipart bit and the same failures), without chains or boxes: for a caller that needs the
 * rings and their measures but no point-in-shell test. The block is freed with SgsFree. */
SgStatus stage_shells(SgStagedShape* staged);

/* A point on the grid or half a unit beyond p in x and/or y: (p.x + half_x / 2, p.y + half_y / 2).
 * Against integer ends it compares as p does in every range test (p.y + 1/2 < maxy exactly when
 * p.y < maxy, and so on); only the side of a segment needs the half, taken exactly. */
struct HalfPoint {
    SgSimpleIntPoint p;
    int half_x, half_y;
};

/* The exact middle of a -> b: a + d / 2 as its floor and whether a half remains. */
HalfPoint exact_middle(const SgSimpleIntPoint& a, const SgSimpleIntPoint& b);

/* Whether h lies on or right of the segment lo -> hi (lo below hi), exactly. */
bool right_of(const HalfPoint& h, const SgSimpleIntPoint& lo, const SgSimpleIntPoint& hi);

/* SgsPointInArea at the exact midpoint of a -> b, which may lie half a unit between grid
 * lines: 1 inside, 0 outside, by the same boundary rule. A midpoint rounded to the grid may
 * lie off the segment, on or beyond a boundary the segment does not reach. */
int midpoint_in_area(const SgSimpleIntPoint& a, const SgSimpleIntPoint& b, const SgStagedShape* staged);

/* The part of SgsPointInShell's crossing count that falls in one path box: 1 when the chains
 * of box b cross the half line left of p an odd number of times. A shell's parity is the sum
 * over its boxes, so boxes that cannot reach the half line may be left out. */
int box_flips(const SgSimpleIntPoint& p, const SgPathBox& b);

/* SgsPointInsideShell at the exact midpoint of a -> b over the ring first .. closing. */
int midpoint_inside_shell(const SgSimpleIntPoint& a, const SgSimpleIntPoint& b, const SgSimpleIntPoint* first,
                          const SgSimpleIntPoint* closing);

}  // namespace sgk
#endif
