/* The parametric record a shape may own: a circle, ellipse or wedge held by centre and size
 * (lengths in x/y system units, angles in radians), from which the shape's points are
 * generated on demand. The shape record copies and frees it. Below the record: the
 * constructors and getters in plane units, point generation and the envelope, measures,
 * label point and counts computed from the parameters. The XDR form is in sg_parametric_xdr.h. */
#pragma once

#include <stdint.h>

#include <stdio.h>

#include "shape/model/sg_status.h"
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

/* Most points a parametric shape generates. The constructors' default is 80; at this bound a
 * circle of the earth's size is drawn with chords that stray from it by millimetres. A stored
 * record asking for more is refused with SG_TOO_MANY_POINTS before anything is allocated. */
#define SG_PARAMETRIC_MAX_POINTS 100000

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

/* Constructors: num_points (9 to SG_PARAMETRIC_MAX_POINTS) includes the closing point; lengths in plane units,
 * angles in degrees. The shape becomes a single-ring area with its points generated. */
SgStatus SgShapeGenerateCircleZM(int32_t num_points, int has_z, int has_m, SgShape* shape,
                                 double radius, SgPoint center);
SgStatus SgShapeGenerateEllipseZM(int32_t num_points, int has_z, int has_m, SgShape* shape,
                                  double semi_major, double semi_minor, double angle,
                                  SgPoint center);
SgStatus SgShapeGenerateWedgeZM(int32_t num_points, int has_z, int has_m, SgShape* shape,
                                double start_angle, double end_angle, double outer_radius,
                                double inner_radius, SgPoint center);
SgStatus SgShapeGenerateCircle(int32_t num_points, SgShape* shape, double cx, double cy,
                               double radius);
SgStatus SgShapeGenerateEllipse(int32_t num_points, SgShape* shape, double cx, double cy,
                                double semi_major, double semi_minor, double angle);
SgStatus SgShapeGenerateWedge(int32_t num_points, SgShape* shape, double cx, double cy,
                              double start_angle, double end_angle, double outer_radius,
                              double inner_radius);

/* Getters in plane units and degrees; SG_NO_RESULT for a shape of another kind. */
SgStatus SgShapeGetCircle(const SgShape* shape, SgPoint* center, double* radius,
                          int32_t* num_points, int* has_z, int* has_m);
SgStatus SgShapeGetEllipse(const SgShape* shape, SgPoint* center, double* semi_major,
                           double* semi_minor, double* angle, int32_t* num_points, int* has_z,
                           int* has_m);
SgStatus SgShapeGetWedge(const SgShape* shape, SgPoint* center, double* start_angle,
                         double* end_angle, double* outer_radius, double* inner_radius,
                         int32_t* num_points, int* has_z, int* has_m);

/* Points: generate (0 when not parametric or already generated), drop, or turn the shape
 * into an ordinary area keeping the generated points. */
SgStatus SgsShapeGenerateParametricPts(SgShape* shape);
SgStatus SgsShapeRemoveParametricPts(SgShape* shape);
SgStatus SgsShapeMakeNonParametric(SgShape* shape);

/* Envelope, ranges and measures from the parameters, system units. */
SgStatus SgsParametricNvelop(SgShape* shape);
double SgsParametricShapeArea(const SgShape* shape);
double SgsParametricShapeLength(const SgShape* shape);
double SgsParametricShapeLength3D(const SgShape* shape);
SgStatus SgsShapeGenerateParametricLabelPoint(const SgShape* shape, SgSimplePoint* out);

/* Counts of a parametric shape: one part of one ring. */
SgStatus SgsShapeGetNumParametricPts(const SgShape* shape, int32_t part, int32_t sub_part,
                                     int32_t* count);
SgStatus SgsShapeGetNumParametricParts(const SgShape* shape, int32_t* parts, int32_t* sub_parts);
SgStatus SgsShapeGetNumParametricSubParts(const SgShape* shape, int32_t part, int32_t* count);

/* Which of the directions 0, pi/2, pi, 3pi/2 (flags[0..3]) lie on the counterclockwise arc
 * from start to end (radians in [0, 2pi)). */
void S_CheckExtremaContained(int flags[4], double start_angle, double end_angle);
/* The parameters as text lines, each begun with prefix; nothing for other shapes. */
void SgsShapePrintParameters(const SgShape* shape, const char* prefix, FILE* out);

#ifdef __cplusplus
}
#endif
