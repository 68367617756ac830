/* Change of coordinate reference of shapes: the public entry point, the horizon clips that
 * cut shapes to a projection's valid region, the whole-shape conversions (into a geographic
 * intermediate, into a projection, across a datum) and the simple part-by-part route that
 * SGSIMPLEPROJECT selects. */
#pragma once

#include <stdint.h>

#include "crs/core/qo_geogtran.h"
#include "crs/horizons/qo_horizon.h"
#include "shape/model/sg_status.h"
#include "shape/model/sg_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Selects the simple route of the change of coordinate reference; any value counts. */
#define SG_ENV_SIMPLE_PROJECT "SGSIMPLEPROJECT"

/* Direction of a datum change. */
#define SG_DATUM_NONE 0
#define SG_DATUM_FORWARD 3
#define SG_DATUM_REVERSE 4

/* The shape re-expressed in the coordinate reference into result (a record of its own). */
SgStatus SgShapeChangeCoordRef(SgShape* shape, const SgCoordRef* coordref, qo_geogtran* transformation,
                               SgShape* result);
/* alternative nonzero (or SGSIMPLEPROJECT set) runs the simple route. */
SgStatus SgsShapeChangeCoordRef(SgShape* shape, const SgCoordRef* coordref, qo_geogtran* transformation,
                                SgShape* result, int alternative);

/* Horizons of coordinate systems kept from one change of coordinate reference to the next,
 * as a caller that converts many shapes between the same systems holds it (a statement):
 * the projected and geographic horizons of each system met, generated once, and the
 * outlines built from them. With a cache the clips also skip the overlay for shapes well
 * inside a single inclusive outline. Results are those of the uncached calls. */
typedef struct SgHorizonCache SgHorizonCache;
SgStatus SgsHorizonCacheCreate(SgHorizonCache** cache);
void SgsHorizonCacheFree(SgHorizonCache* cache);
/* Declares that every coordinate reference given to SgShapeChangeCoordRefCached with the cache,
 * as the shape's or as the target, stays alive and unchanged while the cache lives (a statement
 * whose coordinate references come from a cache that outlives it). The cache then keeps, by
 * those records, what depends only on the two systems: whether they are equal, the direction
 * of the datum change, the horizons found for each. */
void SgsHorizonCacheHoldCoordRefs(SgHorizonCache* cache);
/* SgShapeChangeCoordRef with the horizons taken from the cache (null: generated per call). */
SgStatus SgShapeChangeCoordRefCached(SgShape* shape, const SgCoordRef* coordref, qo_geogtran* transformation,
                                     SgShape* result, SgHorizonCache* cache);

/* One outline of a horizon as the clips use it. */
typedef struct SgHorizonEntry {
    qo_horizon* horizon; /* null once removed */
    int borrowed;        /* 1: an element of the generated array; 0: an owned copy */
    SgEnvelope envelope;
} SgHorizonEntry;

/* Kind accepted by S_HorizonEntry2Shape besides the horizon kinds: an envelope always built as
 * the densified ring. */
#define SG_HORIZON_DENSE_ENVELOPE 1001

SgStatus S_ClipProjectedToHorizon(SgShape* source, SgShape* result);
SgStatus S_ClipGeographicToHorizon(SgShape* shape, SgShape* result);
SgStatus S_HorizonEntry2Shape(const SgHorizonEntry* entry, const SgCoordRef* coordref, int32_t entity,
                              SgShape** out, double factor);
SgStatus S_MakePCSHorizonPolygon(SgShape* shape);
SgStatus S_ReplicateHorizon(int32_t index, int direction, SgHorizonEntry** list, int32_t* length, double factor);
void S_FreeHorizonList(SgHorizonEntry* list, int32_t length);

SgStatus S_ShapeProjectToGCS(SgShape* source, const SgCoordRef* target, qo_geogtran* transformation, int direction,
                             SgShape* intermediate);
SgStatus S_ShapeProjectToPCS(SgShape* input, const SgCoordRef* target, int unproject, SgShape* result);
SgStatus S_GeogTranConversion(const SgCoordRef* source, SgShape* shape, qo_geogtran* transformation, int direction);
void S_GeogQoToJx(int32_t count, const double* from, SgSimplePoint* to);

#ifdef __cplusplus
}
#endif
