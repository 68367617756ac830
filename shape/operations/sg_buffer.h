/* Buffers: the area within a distance of a shape. The public entry points take the distance in
 * plane units or in a named linear unit and drive the planar buffer (pieces of the shape, each
 * outlined by the true-arc corridor builder and unioned pairwise) or, for shapes in
 * longitude and latitude, the geodesic buffer (outlines by the direct problem on the ellipsoid).
 * The arc intersections serve the corridor walk that cuts loops out of offset outlines. */
#pragma once

#include <stdint.h>

#include "shape/kernel/sg_arcs.h"
#include "shape/model/sg_status.h"
#include "shape/model/sg_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Kinds of corridor elements. */
#define SG_CORRIDOR_CONCAVE 0 /* a vertex turning right or going straight on (not back): the offsets cross */
#define SG_CORRIDOR_SEGMENT 1 /* an offset segment from this element's point to the next one's */
#define SG_CORRIDOR_ARC 2     /* an arc around the vertex from this element's point to the next one's */

/* One element of the offset chain of a corridor. */
typedef struct SgCorridorElement {
    double radius; /* arcs: distance from the vertex to the element's point */
    int64_t x, y;  /* start point */
    int32_t vertex; /* index of the path vertex it belongs to */
    int16_t kind;
    int16_t extreme; /* 1 on an arc whose vertex lies on the path's envelope */
} SgCorridorElement;

/* Retry step of the buffers, in system units. */
#define SG_BUFFER_RETRY_STEP 50.0

/* Corridor outline of one piece (a point, a simple line, or the first ring of an area) at
 * distance d (system units, >= 1) into out (capacity points): the count of points (the first
 * and last equal), 0 when there is nothing to draw, or a negative status. mode 1 allows joining
 * offsets that narrowly miss each other. */
int32_t SgsCorBuf(const SgShape* piece, SgSimpleIntPoint* out, int32_t capacity,
                  const SgCircleTemplate* circle, int32_t mode, double d);

/* Intersections of two arcs, and of a segment (two consecutive points) with an arc: 0, 1 or 2
 * points in out; two are ordered as met counter-clockwise from the arc's (arc 1's) start. */
int SgsSectAA(const SgBufferArc* arc1, const SgBufferArc* arc2, SgSimpleIntPoint* out);
int SgsSectAL(const SgSimpleIntPoint* segment, const SgBufferArc* arc, SgSimpleIntPoint* out);
/* 1 when a point of the arc's circle lies on the arc, ends included. */
int SgsPointOnArc(const SgSimpleIntPoint* point, const SgBufferArc* arc);
int S_onarcs(const SgSimpleIntPoint* point, const SgBufferArc* arc1, const SgBufferArc* arc2);
/* Puts out[0], out[1] (on one circle) in the order met counter-clockwise from start. */
void S_order_intersections(const SgSimpleIntPoint* start, SgSimpleIntPoint* out);

/* Planar buffer at distance D in system units (negative shrinks areas). The result must be
 * active with room for max_points points and no z or m; the input must have a valid envelope. */
SgStatus SgsShapeBuffer(SgShape* input, SgShape* result, int32_t points_per_circle, int32_t max_points,
                        double distance);
/* 1 when result holds the result of the last planar buffer on the calling thread and that result
 * is one corridor as its verification left it, so that verifying it again would change nothing. */
int SgsBufferResultVerified(const SgShape* result);
/* Resumption of the planar buffer across calls that differ only in a larger maximum of points,
 * as a caller that doubles the maximum on -2012 makes them. While a resumption is open on the
 * calling thread, a planar buffer that fails with -2012 keeps the partial unions it finished,
 * and the next planar buffer of the same input, distance and points per circle, with at least
 * that maximum, starts from them instead of computing them again; its result is the one it
 * would compute from the start. Open answers null when it cannot allocate (buffers then start
 * from the beginning); Close (on the opening thread, innermost first) releases what is kept. */
typedef struct SgBufferResume SgBufferResume;
SgBufferResume* SgsBufferResumeOpen(void);
void SgsBufferResumeClose(SgBufferResume* resume);
/* The planar buffer's shape, so that the retries can be driven over another builder. */
typedef SgStatus (*SgPlanarBufferFn)(SgShape* input, SgShape* result, int32_t points_per_circle, int32_t max_points,
                                     double distance);
/* The tries of SgShapeGenerateBufferEx at D, D + 50, ... (five at most) over the planar buffer
 * given, each verified, then the buffer of the input's envelope rectangle at D; 0 or the
 * status of the last step. */
SgStatus SgsBufferWithRetries(SgShape* input, SgShape* result, int32_t points_per_circle, int32_t max_points,
                              double distance, SgPlanarBufferFn buffer);
/* SgsBufferWithRetries over the planar buffer at the signed system distance d, run on a grid
 * finer than the system grid when d is short in system units, the result brought back to the
 * system grid and cleaned. */
SgStatus SgsBufferOnWorkingGrid(SgShape* input, SgShape* result, int32_t points_per_circle, int32_t max_points,
                                double d);
/* Sets z to 0 and m to -1 over the result's points, for whichever arrays exist. */
void buf_flush_out_feature(SgShape* result);
/* Makes the result the nil shape. */
void buf_make_nullfeature(SgShape* result);

/* Buffer in plane units of the shape's coordinate reference, 96 points per circle. */
SgStatus SgShapeGenerateBuffer(SgShape* input, int32_t max_points, SgShape* result, double distance);
SgStatus SgShapeGenerateBufferEx(SgShape* input, int32_t points_per_circle, int32_t max_points, SgShape* result,
                                 double distance);
/* Buffer at a distance in the named linear unit (a name, code or macro; metres when null): on a
 * projected system through SgShapeGenerateBufferEx, on a geographic one on the ellipsoid. */
SgStatus SgShapeGenerateBufferLU(SgShape* input, const char* unit, int32_t points_per_circle, int32_t max_points,
                                 SgShape* result, double distance);

/* 1 when a nonzero distance converts to zero system units on the input's grid, as the planar
 * buffers convert it (named: as SgShapeGenerateBufferLU does, in the named linear unit, metres
 * when unit is null, for a projected system), so that the buffer answers -2015 for it; else 0. */
int SgsBufferDistanceRoundsToZero(const SgShape* input, int named, const char* unit, double distance);

/* Parameters of the geodesic buffer. */
typedef struct SgGeodesicBufferParams {
    double distance;           /* in the unit of the semi-major axis; sign used for areas */
    int32_t points_per_circle; /* 8 .. 96, a multiple of 4 */
    double a;                  /* semi-major axis */
    double f;                  /* flattening (carried) */
    double e2;                 /* eccentricity squared */
    double angular_factor;     /* radians per plane unit of the shape */
} SgGeodesicBufferParams;

SgStatus SgsShapeGeodesicBuffer(SgShape* input, SgShape* result, SgGeodesicBufferParams params);
SgStatus S_GeodesicBufferPoint(SgShape* result, double lon, double lat, const SgGeodesicBufferParams* params);
SgStatus S_GeodesicBufferLine(int start_cap, int32_t* count, double* intermediate, SgShape* result, double lon1,
                              double lat1, double lon2, double lat2, const SgGeodesicBufferParams* params);
/* An area from the ring ring[0 .. count] (pairs in radians, the last equal to the first), split
 * at the antimeridian and closed over a pole as needed. */
SgStatus S_GenerateGeodesicBuffer(const double* ring, int32_t count, SgShape* result,
                                  const SgGeodesicBufferParams* params);

#ifdef __cplusplus
}

#include <vector>

/* A corridor whose walk ran out of room: the piece it was made for, its path and element chain,
 * and the walk's state at the start of the step that found no room. A walk's output does not
 * depend on its room until it runs out, so a walk of the same piece, distance, mode and circle
 * with at least that room goes on from there and answers what a fresh walk would. */
struct SgCorridorStop {
    bool held = false;
    std::vector<SgSimpleIntPoint> source; /* the piece's points */
    int16_t entity = 0;
    SgIntEnvelope envelope = {};
    double distance = 0;
    int32_t mode = 0, circle_n = 0, capacity = 0;
    std::vector<SgSimpleIntPoint> path;
    std::vector<SgCorridorElement> elements;
    std::vector<SgSimpleIntPoint> out; /* the output up to the current point */
    int32_t cur = 0, window = 0;
};

/* SgsCorBuf that, given a stop, resumes from it when it matches and fills it when the walk
 * runs out of room. settled: a tolerance at which the caller knows that the coordinate filter
 * keeps every point of the piece taken as one open run (as the planar buffer knows of a whole
 * line part its simplification left as it was), 0 when it knows none; the path skips its own
 * filter when that runs at no more than this tolerance, which would keep every point too. */
int32_t SgsCorBufResumable(const SgShape* piece, SgSimpleIntPoint* out, int32_t capacity,
                           const SgCircleTemplate* circle, int32_t mode, double d, SgCorridorStop* stop,
                           double settled = 0);
#endif
