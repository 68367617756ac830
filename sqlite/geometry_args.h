// The shared front and back end of the geometry SQL functions: decoding a geometry argument
// (native or GeoPackage blob, by the connection) into a compressed feature, a heap shape or an
// envelope, readying and freeing shapes on a borrowed coordinate reference, the per-statement
// auxiliary records, and writing a result shape as the connection's blob.
#pragma once
#include "shape/model/comp_feature.h"
#include "sqlite/global_func_info.h"

#define NATIVE_BLOB_MIN 18
#define GEOPACKAGE_BLOB_MIN 17

// Auxiliary data of the SRID argument: its coordinate reference (cached, borrowed).
struct GeometryInfo {
    SgCoordRef* coordref;
    CoordRefStamp stamp;  // what it was found current under (coordref_from_srid.h)
    // Constructors: 1 once a built blob was offered to SQLite with the first argument, -1 once
    // SQLite dropped it before the next row (the argument varies), after which none is offered.
    int blob_offered;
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

// Whether a blob is a GeoPackage geometry blob ("GP") rather than a native one (first byte
// 100), by its first bytes; a blob that is neither counts as the connection's own form, whose
// decoder then reports it. Decoders read either form on either connection.
int S_blob_is_geopackage(const unsigned char* blob, int64_t length, int connection_is_geopackage);

// Reports a failed SRID lookup (the SQLite code and status of S_coordref_from_srid) at SITE:
// the SQLite error, or the KIV error of the status (-255 as it is, any other mapped). 1 when the
// lookup succeeded.
int S_lookup_succeeded(sqlite3_context* context, const char* function, int rc, int status, int site);

// The last geometry blob a SQL function returned on the connection is noted with the function's
// name, so that a value refused at the write of a geometry column is reported under the name of
// the function that made it. S_result_maker answers that name when BLOB is that result, else
// "ST_Geometry".
void S_note_result(sqlite3_context* context, const char* function, const unsigned char* blob, int64_t length);
const char* S_result_maker(const GlobalFuncInfo* info, const unsigned char* blob, int64_t length);

// The bytes of a BLOB argument and their count. SQLite hands a zero-length blob over as a null
// pointer; it comes back here as an empty blob, so only a failed allocation answers null.
const unsigned char* S_ValueBlob(sqlite3_value* value, int64_t* length);

int S_GeometryArg2FeatureEx(sqlite3_context* context, sqlite3_value** argv, int index, int part, int wanted,
                            SgCoordRef* coordref, const char* function, comp_feature* feature, int* sql_type);
int S_GeometryArg2Feature(sqlite3_context* context, sqlite3_value** argv, int index, SgCoordRef* coordref,
                          const char* function, comp_feature* feature, int* sql_type);
// S_GeometryArg2Feature on the coordinate reference of the blob's SRID, except that a blob its
// decoder or the expansion of its points refuses is not reported: 0 is answered with *status
// the error number (DB_NOMEM when memory ran out). Every other failure is reported, *status 0.
int S_GeometryArg2FeatureStatus(sqlite3_context* context, sqlite3_value** argv, int index, const char* function,
                                comp_feature* feature, int* status);
int S_GeometryArg2Shape(sqlite3_context* context, sqlite3_value** argv, int index, SgCoordRef* coordref,
                        const char* function, SgShape** shape, int* sql_type);
int S_GeometryArg2EnvExtent(sqlite3_context* context, sqlite3_value** argv, int index, SgCoordRef* coordref,
                            const char* function, int null_ends, EnvRelateInfo* out);
// 1 when the argument reads whole on the coordinate reference of its SRID, as the extent
// readers read it; 0 with the decoder's error set (NULL for a NULL argument).
int S_GeometryArgReadsWhole(sqlite3_context* context, sqlite3_value** argv, int index, const char* function);
// For a GeoPackage collection of mixed kinds, which no whole reader reads (DB_MIXED_COLLECTION):
// 0 when each of its members reads as its own geometry on the coordinate reference of its
// srs_id, which must be cached (the decoder looked it up), else the member's status; nothing is
// reported. What a member reader, the extent readers and a collection column take.
int S_GeoPackageMembersRead(sqlite3_context* context, const unsigned char* blob, int64_t length);
// The quick part of S_GeometryArgReadsWhole for a blob already read: 1 for a native blob on a
// native connection that reads whole by its plain point or the checked walk, its SRID's
// coordinate reference cached; 0 for any other, which S_GeometryArgReadsWhole then decides.
int S_NativeBlobReadsWhole(sqlite3_context* context, const unsigned char* blob, int64_t length);
// 1 when a native blob reads whole by the checked walk of its coordinates (no decoding) and the
// connection has its SRID's coordinate reference cached; 0 leaves the blob to the full decoder.
// KEEP (a column check) keeps the blob that passes for the extent readers that ask it next.
// CONVEX (when not null) receives, for a blob that passes, whether it is an area of one
// strictly convex ring (db_blob_convex_ring), which verifies as stored.
int S_NativeBlobWalksWhole(sqlite3_context* context, const unsigned char* blob, int64_t length, int keep,
                           int* convex);
// Keeps the envelope of a GeoPackage blob that a column check has just decoded whole into F
// (on the coordinate reference of its srs_id) for the extent readers that the table's index
// trigger then asks of the same value, as their own decoding would give it.
void S_KeepGeoPackageExtent(sqlite3_context* context, const unsigned char* blob, int64_t length, comp_feature* f);
// Native connections: the argument's envelope in system units as the blob stores it, and its
// coordinate reference (cached, borrowed), with the checks and errors of
// S_GeometryArg2EnvExtent; a NULL argument answers NULL. 1, or 0 with the result set.
int S_GeometryArg2SystemExtent(sqlite3_context* context, sqlite3_value** argv, int index, const char* function,
                               SgIntEnvelope* envelope, SgCoordRef** coordref);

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
// S_FeatureToResultBlob in the form named (GeoPackage or native) whatever the connection's,
// with the GeoPackage blob's WKB type given by sql_type; nothing is noted as a result.
int S_FeatureToBlobOfForm(sqlite3_context* context, const char* function, comp_feature* feature, int sql_type,
                          int flags, int geopackage, int site, unsigned char** blob, int64_t* length);
// The same blob written into the connection's reusable result buffer and set as the function's
// result (SQLite copies it). With keep, keep->blob also receives a copy (host allocator; left
// null when memory runs out). Answers 1, or 0 with the error set.
int S_ResultFeature(sqlite3_context* context, const char* function, comp_feature* feature, int sql_type, int flags,
                    int alloc_site, int compress_site, int blob_site, GeometryBlobInfo* keep);

void S_free_row_work(struct RowWork* work);

#ifdef __cplusplus
}

// Per-row storage of a connection's geometry functions. A function called once per row decodes
// into the connection's kept features (two, for functions of two geometries), whose byte
// strings and point arrays (and spare z and measure arrays) survive from row to row, builds its
// result shape in the kept result feature, and writes its result into the connection's kept
// buffer, which SQLite copies into the statement's own result memory: with the SRID's
// coordinate reference cached, a row allocates nothing. A call that finds the storage in use
// (SQL run from inside another function) works on storage of its own. The feature is emptied
// (what it owns kept or freed) when the holder goes out of scope.
enum class RowUse { argument, result };

class RowFeature {
public:
    explicit RowFeature(sqlite3_context* context, RowUse use = RowUse::argument);
    ~RowFeature();
    RowFeature(const RowFeature&) = delete;
    RowFeature& operator=(const RowFeature&) = delete;

    comp_feature* get() { return feature_; }
    // Lends the kept z and measure arrays to a shape about to be built with them.
    void want(bool z, bool m);

private:
    struct RowSlot* work_ = nullptr;
    comp_feature own_;  // zeroed only when used
    comp_feature* feature_;
};

class RowOutput {
public:
    explicit RowOutput(sqlite3_context* context);
    ~RowOutput();
    RowOutput(const RowOutput&) = delete;
    RowOutput& operator=(const RowOutput&) = delete;

    // At least n bytes, or null when memory ran out.
    unsigned char* reserve(int64_t n);
    // The buffer and its size for writers that grow it themselves with realloc.
    unsigned char** buffer() { return buffer_; }
    int64_t* capacity() { return capacity_; }

private:
    struct RowWork* work_ = nullptr;
    unsigned char* own_ = nullptr;
    int64_t own_capacity_ = 0;
    unsigned char** buffer_;
    int64_t* capacity_;
};
#endif
