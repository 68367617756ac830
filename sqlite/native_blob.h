// The native geometry blob: a 10-byte header (magic 'd', 24-bit SRID, point count,
// ShapeSqlType, folded entity type), an optional varint envelope (more than 10 points), a part
// table for multipart lines and areas, then the compressed feature's byte string unchanged.
#pragma once
#include <stdint.h>
#include "shape/model/comp_feature.h"

#define NATIVE_BLOB_MAGIC 100
#define NATIVE_BLOB_HEADER 10

struct GeometryBlobHeader {
    int magic;
    int srid;         // 0 .. 2^24 - 1
    int point_count;  // separators included
    int sql_type;     // ShapeSqlType
    int16_t entity;   // unfolded entity type
};

// Reallocates (pointer, new size) -> pointer or null; the SQL functions pass sqlite3_realloc.
typedef void* (*DbGrowRoutine)(void*, int);

#ifdef __cplusplus
// A copy of the reference without its coordinate systems and text: enough to decode and measure
// on, and nothing a shape built on it would clone or free.
inline SgCoordRef S_bare_coordref(const SgCoordRef& coordref)
{
    SgCoordRef bare = coordref;
    bare.coordsys = nullptr;
    bare.vertcs = nullptr;
    bare.srtext = nullptr;
    return bare;
}
#endif

#ifdef __cplusplus
extern "C" {
#endif

// Writes the blob of a compressed feature into a growable buffer (grown to exactly the blob
// length when too small; left as it was on failure). sql_type 0 derives it from the feature.
int db_compressed_feature_to_blob(comp_feature* feature, int sql_type, DbGrowRoutine grow,
                                  unsigned char** buffer, int64_t* capacity, int64_t* length);
// Fills a zeroed feature whose coordinate reference is in place: SRID, point count, entity,
// stored envelope and the byte string (copied). The caller uncompresses it.
int db_blob_to_compressed_feature(const unsigned char* blob, int64_t length, comp_feature* feature,
                                  int* sql_type);
int db_blob_get_compressed_feature_header(const unsigned char* blob, int64_t length,
                                          GeometryBlobHeader* header);
// Checks a blob that db_blob_to_compressed_feature and the byte string's decoder have read into
// the feature against itself, so that every reader gets the same geometry or none: a known
// entity whose kind (sql_type) and z and m agree with it and with the byte string (an empty
// geometry names a kind of its own), the header's
// point count, parts that are not empty (none in a point or single-part entity), line parts of
// two points or more and of some length, area parts that parse into closed rings which stage as
// the text and WKB writers stage them (outer rings counterclockwise, holes clockwise, each
// enclosing an area), the part table equal to the parts, and the stored envelope equal to the
// extent of the points (of a parametric shape's parameters). Answers 0, or -29 for an entity of
// no kind, -27 for a blob that disagrees with itself, -82 for rings that do not close or stage,
// -148 for a line part of one point repeated. This is what "reads whole" means for every reader
// and for the column checks. The byte string must end the blob (-27 for bytes after it). An area that passes has each run of points repeated in x and y
// merged into one vertex, as the text and WKB readers merge it.
int db_blob_check_decoded(const unsigned char* blob, int64_t length, comp_feature* feature, int sql_type);
// Envelope in system units (empty: SG_EMPTY_INT_ENVELOPE_*) of a blob that reads whole: from a
// walk of the coordinates that checks what the decoder and db_blob_check_decoded check, or, for
// a blob the walk cannot tell (empty, parametric, rings with holes, annotations), from the full
// decoder and its check. A blob that does not read whole gets the decoder's error. The
// coordinate reference serves a parametric geometry's decoding only.
int db_geometry_blob_get_system_extent(const unsigned char* blob, int64_t length, const SgCoordRef* coordref,
                                       SgIntEnvelope* out);
// A box in system units that holds every point of the blob's geometry, read without decoding
// it: the checked walk of its coordinates, answered only for a blob that reads whole. Answers 1
// with the box and the blob's SRID; 0 for any blob the walk cannot tell, which the full decoder
// then handles.
int db_geometry_blob_bounding_box(const unsigned char* blob, int64_t length, int* srid, SgIntEnvelope* box);
// db_geometry_blob_bounding_box that also tells, for a blob it answers for, whether the blob is
// an area of one strictly convex ring as db_blob_convex_ring tells it (*convex 1 or 0).
int db_geometry_blob_walk(const unsigned char* blob, int64_t length, int* srid, SgIntEnvelope* box, int* convex);
// db_geometry_blob_bounding_box for a caller that reads the value in full when its box meets
// OTHER (a full-scan relation): 0 also, without walking the coordinates, for a blob whose stored
// envelope (more than 10 points) meets OTHER, since the walk's box must equal that envelope.
int db_geometry_blob_box_unless_meeting(const unsigned char* blob, int64_t length, const SgIntEnvelope* other,
                                        int* srid, SgIntEnvelope* box);
// Envelope in plane units of the given coordinate reference, without decoding the geometry.
int db_geometry_blob_get_extent(const unsigned char* blob, int64_t length, const SgCoordRef* coordref,
                                SgEnvelope* envelope);

// Whether the blob is one that the checked walk reads whole (db_geometry_blob_bounding_box) and
// an area of one ring whose ring is strictly convex with spans that keep the verification's
// products exact (sgv::ring_is_strictly_convex on its stored points): such a ring verifies as
// stored (no crossing, no touching, no hole), so a caller may take it without building and
// verifying the shape. Answers 1; 0 for any other blob, which the full verification decides.
int db_blob_convex_ring(const unsigned char* blob, int64_t length);

// A blob of one point whose byte string holds the point and nothing else (z and measure may
// follow it, as the content bits JXS_CONTENT_Z and JXS_CONTENT_M tell): its SRID, ShapeSqlType,
// content bits and stored x and y, read without a feature. Answers 1 only where the general
// decoder would give the same point and db_blob_check_decoded would pass (a point entity, its
// kind a point kind with z and m as the byte string holds them); 0 for anything else, which the
// general decoder then handles and reports.
int db_blob_plain_point(const unsigned char* blob, int64_t length, int* srid, int* sql_type, int* content,
                        int64_t* x, int64_t* y);
// The blob of a two-dimensional point of stored x and y, as the general writer makes it, into
// out (at least NATIVE_PLAIN_POINT_MAX bytes); answers its length.
#define NATIVE_PLAIN_POINT_MAX 48
int db_plain_point_to_blob(int srid, int sql_type, int64_t x, int64_t y, unsigned char* out);
// The blob of the counterclockwise rectangle of an envelope in system units (no z, no
// measures), as the general writer makes it, into out (at least NATIVE_RECTANGLE_MAX bytes);
// answers its length.
#define NATIVE_RECTANGLE_MAX 128
int db_rectangle_to_blob(int srid, int sql_type, const SgIntEnvelope* envelope, unsigned char* out);

// Header helpers shared with tests: the entity byte fold and its inverse.
int S_fold_entity(int entity);
int S_unfold_entity(int byte);
void S_harray_to_header(const unsigned char* bytes, GeometryBlobHeader* header);

#ifdef __cplusplus
}
#endif
