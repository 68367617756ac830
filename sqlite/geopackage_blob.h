// The GeoPackage geometry blob: "GP", version 0, flags (header byte order, envelope kind,
// empty, extended), srs_id and an optional envelope before a WKB geometry. Conversion to and
// from the compressed feature, header and extent readers, the validity test and the WKB
// header helpers. Writers always write little-endian, without an envelope.
#pragma once
#include <stdint.h>
#include "shape/model/comp_feature.h"
#include "sqlite/native_blob.h"

struct GeoPackageBlobHeader {
    unsigned char version;
    int empty;
    int srs_id;
    int wkb_type;
};

#ifdef __cplusplus
extern "C" {
#endif

int S_import_GP32i(const unsigned char* p, int little_endian);
double S_import_GP64f(const unsigned char* p, int little_endian);
void S_export_GP32i(unsigned char* p, int32_t v, int little_endian);
void S_export_GP64f(unsigned char* p, double v, int little_endian);

int S_wkb_get_header(const unsigned char* wkb, int64_t length, int host_little_endian, int* byte_order,
                     int* type, int* member_count, int* header_size);
int S_wkb_geometrycollection_get_geometry_info(const unsigned char* wkb, int64_t length, int host_little_endian,
                                               int* type, int64_t* size);

int db_compressed_feature_to_geopackage_blob(comp_feature* feature, int wkb_type, DbGrowRoutine grow,
                                             int host_little_endian, int uncompress, unsigned char** buffer,
                                             int64_t* capacity, int64_t* length);
int db_geopackage_blob_part_to_compressed_feature(const unsigned char* blob, int64_t length, int part, int wanted,
                                                  int host_little_endian, comp_feature* feature, int* wkb_type);
int db_geopackage_blob_to_compressed_feature(const unsigned char* blob, int64_t length, int host_little_endian,
                                             comp_feature* feature, int* wkb_type);
// Decodes the collection member whose WKB begins at byte *at of the blob's body (the first member
// when *at is 0) as the part decoder decodes a part number, and moves *at past it: a walk over the
// members finds each once. The caller bounds the walk by the member count.
int db_geopackage_blob_member_to_compressed_feature(const unsigned char* blob, int64_t length, int64_t* at,
                                                    comp_feature* feature);
int db_geopackage_blob_get_geometry_header(const unsigned char* blob, int64_t length, GeoPackageBlobHeader* header);
int db_geopackage_blob_get_extent(const unsigned char* blob, int64_t length, const SgCoordRef* coordref,
                                  SgEnvelope* envelope);
// The checked walk: whether the blob reads whole on the coordinate reference, told from its
// header and WKB without building the value where it can: points, multipoints, lines and
// multilines, and polygons (or a multipolygon of one polygon) of one ring strictly convex on the
// grid; other polygons and multipolygons are read by the decoder's own WKB reader, without the
// compressed form. None flagged empty or extended. Answers 1 with the blob's srs_id and the box of
// its points in system units (the empty box for an empty geometry), exactly as the decoder reads
// them, and only for a value that reads as the kind its header names; 0 for any other blob, one
// the decoder refuses included, which the decoder then decides.
int db_geopackage_blob_walk(const unsigned char* blob, int64_t length, const SgCoordRef* coordref, int* srs_id,
                            SgIntEnvelope* box);
// The walk on a GeoPackage connection, on the cached coordinate reference of the blob's srs_id
// (the one every reader of the connection looks up): 1 when it reads the blob whole, with *empty
// (when given) telling whether it holds no coordinates; 0 when no such reference is cached or the walk cannot
// tell, which leaves the blob to the decoder.
int db_geopackage_blob_walks_whole(const struct GlobalFuncInfo* info, const unsigned char* blob, int64_t length,
                                   int* empty);
int db_geopackage_blob_get_info(const unsigned char* blob, int64_t length, int host_little_endian, int* wkb_type,
                                int* member_count);
int db_geopackage_is_valid(const unsigned char* blob, int64_t length);
// Whether the blob reads whole: its header, and every count of its WKB within its bytes. 0 with
// *empty 1 when the WKB holds no coordinates (whatever the header's empty flag says), or the
// error number (DB_TRUNCATED_BLOB for a blob cut short).
// The WKB type a blob's value reads as, without decoding it: the body's type, but for a
// collection whose members that hold coordinates are all of one dimension, which reads as the
// multi kind of that dimension (Z and M as the collection's). *dimensions receives the
// dimensions of what holds coordinates, a bit each: 1 points, 2 lines, 4 areas (several for a
// collection of mixed kinds, none for an empty value). Answers the structure checks' status.
// Member PART (from 1) of a collection blob, as it stands in the body: its WKB, byte size, type
// and whether it holds no coordinates. -135 for a part past the members, -29 for a blob that holds
// no collection; the structure checks' status for a blob that does not read.
int db_geopackage_blob_member_wkb(const unsigned char* blob, int64_t length, int part, const unsigned char** member,
                                  int64_t* size, int* type, int* empty);
// The extent and the z and measure ranges of every member of a collection blob that holds
// coordinates (nested collections looked into), each member read as its own geometry on the
// coordinate reference: what a collection of mixed kinds has of both. Empty ranges (min above
// max) where no member has them. The first member that does not read ends it with its status.
int db_geopackage_blob_member_ranges(const unsigned char* blob, int64_t length, const SgCoordRef* coordref,
                                     SgEnvelope* envelope, double z[2], double m[2]);
int db_geopackage_blob_read_kind(const unsigned char* blob, int64_t length, int* wkb_type, int* dimensions);
int db_geopackage_blob_check_whole(const unsigned char* blob, int64_t length, int* empty);

#ifdef __cplusplus
}
#endif
