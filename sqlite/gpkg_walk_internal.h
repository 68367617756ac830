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

#ifdef __cplusplus
#include <string.h>

// What both walks read the WKB with: numbers in the given byte order (1 little-endian), inline
// since the walks read every coordinate, and a bounded reader of the geometries.
namespace gpkg_wkb {

constexpr int kEnvelopeBytes[] = {0, 32, 48, 48, 64};

inline int32_t S_i32(const unsigned char* p, int little_endian)
{
    uint32_t v;
    memcpy(&v, p, sizeof v);
    if ((little_endian != 0) != (__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__)) v = __builtin_bswap32(v);
    return static_cast<int32_t>(v);
}

inline double S_f64(const unsigned char* p, int little_endian)
{
    uint64_t v;
    memcpy(&v, p, sizeof v);
    if ((little_endian != 0) != (__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__)) v = __builtin_bswap64(v);
    double d;
    memcpy(&d, &v, sizeof d);
    return d;
}

// A bounded reader of the WKB: each geometry's byte-order byte governs what follows it.
struct Cursor {
    const unsigned char* pos;
    const unsigned char* end;
    int order = 1;

    int64_t left() const { return end - pos; }
    bool i32(int32_t* v)
    {
        if (left() < 4) return false;
        *v = S_i32(pos, order);
        pos += 4;
        return true;
    }
    // The header of a geometry inside a multi geometry: byte order 0 or 1 (the body's structure
    // check refuses any other) and exactly the single type of the container's dimensions.
    bool member(int32_t type)
    {
        if (left() < 5 || pos[0] > 1) return false;
        order = pos[0];
        ++pos;
        int32_t t = 0;
        return i32(&t) && t == type;
    }
};

}  // namespace gpkg_wkb
#endif
