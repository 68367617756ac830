/* Minimum distance between two shapes in the plane, in system units (SgsProximity...) or plane
 * units (SgShapeCalculateDistance). Lines and areas are staged into the work record and searched
 * shell, box, chain and segment deep, each level pruned by a box distance against the running
 * best; points are searched as point sets. The label-point search keeps one work record for
 * all its candidates so that the area is staged once. */
#pragma once

#include <stdint.h>

#include "shape/kernel/sg_staged.h"
#include "shape/model/sg_status.h"
#include "shape/model/sg_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The work record of one distance search; the caller clears it before first use. A slot whose
 * block is null is staged here (and freed by whoever cleared the record); a slot staged by the
 * caller stays the caller's. */
typedef struct SgProximityContext {
    SgStagedShape staged1;
    SgStagedShape staged2;
    double distance;      /* 1e107 while a search runs, then the result */
    int32_t areas_filled; /* the mode: nonzero counts the inside of an area as distance 0 */
    int32_t geodesic;     /* 0 planar; nonzero geodesic on the spheroid below */
    double semi_major_axis;
    double flattening;
    double eccentricity_squared;
    double angular_factor; /* radians per angular unit of the geographic system */
} SgProximityContext;

/* Distance in system units into out; mode nonzero: the inside of an area is at distance 0.
 * 0, -2002 (null shape or no points), -2006 (no distance for the entity type), -2008 (no
 * envelope), or a staging status. */
SgStatus SgsProximityMem(SgShape* shape1, SgShape* shape2, double* out, int mode,
                         SgProximityContext* context);
/* The same with a work record of its own, freed before returning. */
SgStatus SgsProximity(SgShape* shape1, SgShape* shape2, double* out, int mode);
/* Geodesic distance on the spheroid of shape 1's geographic coordinate system, in the unit of
 * its axis; -2023 when shape 1 has no geographic system. */
SgStatus SgsProximityLU(SgShape* shape1, SgShape* shape2, double* out, int mode);
/* Distance in plane units: -2001, -2002, -2020 (different coordinate references); a nil shape
 * on either side answers 0 with distance 0. */
SgStatus SgShapeCalculateDistance(SgShape* shape1, SgShape* shape2, double* out, int mode);

#ifdef __cplusplus
}
#endif
