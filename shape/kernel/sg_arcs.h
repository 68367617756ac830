/* Circular arcs on the integer grid: a circle template of n equally spaced directions (angle
 * code, sine, cosine) computed once per operation, arcs drawn from it between two points
 * around a centre, the envelope of a counter-clockwise arc, and the centre of the circle of a
 * given radius through two points. Used by the buffer engines and the arc editing operation. */
#pragma once

#include <stdint.h>

#include "shape/model/sg_status.h"
#include "shape/model/sg_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Angle codes per radian of the circle template. */
#define SG_ARC_CODES_PER_RADIAN 6e8

typedef struct SgCircleTemplateStep {
    int32_t angle; /* direction in radians times 6e8, truncated */
    double sine;
    double cosine;
} SgCircleTemplateStep;

/* n: 8 .. 96, a multiple of 4; steps: room for n entries, owned by the caller. Step k holds
 * the direction -pi + k * 2pi / n. */
typedef struct SgCircleTemplate {
    int32_t n;
    SgCircleTemplateStep* steps;
} SgCircleTemplate;

/* An arc running counter-clockwise from start to end around center. */
typedef struct SgBufferArc {
    SgSimpleIntPoint start;
    SgSimpleIntPoint end;
    SgSimpleIntPoint center;
    double radius;
} SgBufferArc;

SgStatus SgsGenerateCircleTemplate(SgCircleTemplate* circle);
/* Writes the arc start .. end (counter-clockwise) into out; out_end bounds the room (null: no
 * bound, at least two points are always written). Answers the point count or -2012. */
int32_t SgsTemplateArcSegment(const SgSimpleIntPoint* start, const SgSimpleIntPoint* end,
                              const SgSimpleIntPoint* center, const SgCircleTemplate* circle,
                              SgSimpleIntPoint* out, const SgSimpleIntPoint* out_end,
                              double radius);
void SgsCalcPosarcEnvelope(const SgBufferArc* arc, SgIntEnvelope* out);
/* Centre of the circle of radius r through p1 and p2: left of p1->p2 for r > 0, right for
 * r < 0; -2000 when the points coincide or lie too far apart. */
SgStatus SgsCalcArcCenter(double r, const SgSimpleIntPoint* p1, const SgSimpleIntPoint* p2,
                          SgSimplePoint* out);
SgStatus SgsCalcDbArcCenter(double r, const SgSimplePoint* p1, const SgSimplePoint* p2,
                            SgSimplePoint* out);

#ifdef __cplusplus
}
#endif
