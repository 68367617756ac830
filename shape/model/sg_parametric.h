/* The parametric record a shape may own: a circle, ellipse or wedge held by centre and size
 * (lengths in x/y system units, angles in radians), from which the shape's points are
 * generated on demand. The shape record copies and frees it; its operations come elsewhere. */
#pragma once

#include <stdint.h>

#include "shape/model/sg_types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define SG_PARAMETRIC_NONE 0
#define SG_PARAMETRIC_CIRCLE 1
#define SG_PARAMETRIC_ELLIPSE 2
#define SG_PARAMETRIC_WEDGE 3

#define SG_PARAMETRIC_HAS_Z 0x1
#define SG_PARAMETRIC_HAS_M 0x2

typedef struct PARAMETRIC_SHAPE {
    int32_t shape_type; /* SG_PARAMETRIC_* */
    uint16_t zm_flags;  /* SG_PARAMETRIC_HAS_Z, SG_PARAMETRIC_HAS_M */
    SgIntPoint center;  /* z and m count only with the matching zm_flags bit */
    union {
        struct {
            int64_t radius;
            int32_t num_points;
        } circle;
        struct {
            int64_t semi_major_axis;
            int64_t semi_minor_axis;
            double angle; /* of the major axis, counterclockwise from the x axis */
            int32_t num_points;
        } ellipse;
        struct {
            double start_angle;
            double end_angle; /* the wedge runs counterclockwise from start to end */
            int64_t outer_radius;
            int64_t inner_radius; /* 0 for a plain sector */
            int32_t num_points;
        } wedge;
    } u;
} PARAMETRIC_SHAPE;

#ifdef __cplusplus
}
#endif
