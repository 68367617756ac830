// Internal entries of the GeoPackage walk (gpkg_walk.cpp, gpkg_walk_reference.cpp): the walk as
// first written, which the faster walk answers from where its own loops cannot tell and the
// tests compare it with; the faster walk on a chosen path; the walk's ring tests.
#pragma once
#include <stdint.h>
#include "shape/model/sg_types.h"

#ifdef __cplusplus
extern "C" {
#endif

// db_geopackage_blob_walk as first written: the same arguments, the same answers.
int db_geopackage_blob_walk_reference(const unsigned char* blob, int64_t length, const SgCoordRef* coordref,
                                      int* srs_id, SgIntEnvelope* box);

// The paths of the walk: the first one's loops alone (scalar), with the vector loops where the
// processor has them (the default), or the walk as first written.
enum { GPKG_WALK_SCALAR = 0, GPKG_WALK_VECTOR = 1, GPKG_WALK_REFERENCE = 2 };
// db_geopackage_blob_walk on PATH (GPKG_WALK_VECTOR falls back to the scalar loops on a
// processor without them).
int db_geopackage_blob_walk_on(const unsigned char* blob, int64_t length, const SgCoordRef* coordref, int* srs_id,
                               SgIntEnvelope* box, int path);
// The walk's own loops alone (VECTOR 1: with the vector loops where the processor has them): 1
// with the answer where they read the blob, -1 where they leave it to the first walk.
int db_geopackage_blob_walk_loops(const unsigned char* blob, int64_t length, const SgCoordRef* coordref, int* srs_id,
                                  SgIntEnvelope* box, int vector);
// Whether the processor runs the vector loops.
int db_geopackage_walk_has_vector_path(void);

// Whether the closed ring of edges + 1 converted points reads as one ring, as the walk tells it:
// strictly convex, or running once round its box's centre, or simple by the sweep.
int db_geopackage_ring_reads_as_one(const SgSimpleIntPoint* points, int32_t edges, const SgIntEnvelope* box);
// The ring simplicity tests alone: about the box's centre, then the sweep (WHICH 0), or the
// test about the centre alone (1) or the sweep alone (2).
int db_geopackage_ring_is_simple(const SgSimpleIntPoint* points, int32_t edges, const SgIntEnvelope* box, int which);

#ifdef __cplusplus
}
#endif
