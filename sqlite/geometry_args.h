// The shared front and back end of the geometry SQL functions: decoding a geometry argument
// (native or GeoPackage blob, by the connection) into a compressed feature, a heap shape or an
// envelope, readying and freeing shapes on a borrowed coordinate reference, the per-statement
// auxiliary records, and writing a result shape as the connection's blob.
#pragma once
#include "shape/model/comp_feature.h"
#include "sqlite/global_func_info.h"

#define NATIVE_BLOB_MIN 18
#define GEOPACKAGE_BLOB_MIN 17

// Auxiliary data of the SRID argument: its coordinate reference (cached, borrowed) and the
// target column's facts (gcid 0: no column check).
struct GeometryInfo {
    SgCoordRef* coordref;
    int gcid;
    int ogc_type;
    int coord_dimension;
};

// Auxiliary data of the first argument of a constructor: the blob built for its value.
struct GeometryBlobInfo {
    unsigned char* blob;  // host allocator
    int64_t length;
};

struct EnvRelateInfo {
    SgEnvelope envelope;
    SgCoordRef* coordref;
};

#ifdef __cplusplus
extern "C" {
#endif

// The bytes of a BLOB argument and their count. SQLite hands a zero-length blob over as a null
// pointer; it comes back here as an empty blob, so only a failed allocation answers null.
const unsigned char* S_ValueBlob(sqlite3_value* value, int64_t* length);

int S_GeometryArg2FeatureEx(sqlite3_context* context, sqlite3_value** argv, int index, int part, int wanted,
                            SgCoordRef* coordref, const char* function, comp_feature* feature, int* sql_type);
int S_GeometryArg2Feature(sqlite3_context* context, sqlite3_value** argv, int index, SgCoordRef* coordref,
                          const char* function, comp_feature* feature, int* sql_type);
int S_GeometryArg2Shape(sqlite3_context* context, sqlite3_value** argv, int index, SgCoordRef* coordref,
                        const char* function, SgShape** shape, int* sql_type);
int S_GeometryArg2EnvExtent(sqlite3_context* context, sqlite3_value** argv, int index, SgCoordRef* coordref,
                            const char* function, int null_ends, EnvRelateInfo* out);

int S_ShapeInit(SgCoordRef* coordref, SgShape* shape);
void S_ShapeFree(SgShape* shape);
// Frees what a decoded feature owns; its coordinate reference is borrowed and stays.
void S_FeatureFree(comp_feature* feature);

void S_free_GeometryInfo(void* info);
void S_free_GeometryBlobInfo(void* info);

// Writes the feature's shape as the connection's blob (compressing it first in a native
// connection) under the given ShapeSqlType and compress flags. On failure the error is set
// (KIV error at the site of the failing step: sizing, compression, blob writer) and 0
// answered; on success *blob (host allocator) and *length hold the result.
int S_FeatureToResultBlob(sqlite3_context* context, const char* function, comp_feature* feature, int sql_type,
                          int flags, int alloc_site, int compress_site, int blob_site, unsigned char** blob,
                          int64_t* length);

#ifdef __cplusplus
}
#endif
