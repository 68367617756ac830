// The conformance checks of a GeoPackage and the helpers around them: the text dump of a
// GeoPackage geometry blob, the 36-byte filter-envelope blob, the SQL functions
// DumpGpkgGeometry and CheckGpkgGeometry on single blobs, and CheckGpkgMetadata, which audits
// a whole catalog (schema, spatial-reference rows, contents, R-tree tables and geometry
// columns) and answers with one report line per problem.
#pragma once
#include <stdint.h>
#include "shape/model/sg_types.h"
#include "shape/model/support/jxs_wchar.h"
#include "sqlite/sqlite_host.h"

#define DB_ENVELOPE_BLOB_BYTES 36

#ifdef __cplusplus
extern "C" {
#endif

// Dumps a GeoPackage geometry blob as lines of text (type, counts, coordinates). On success
// *text is a new UTF-16 buffer (C heap, zero-terminated; the caller frees it) and *bytes its
// length in bytes without the terminator. Else a status: -27 malformed or cut short, -29 an
// extended blob, -2006 a WKB type outside the 28 known codes, -12 out of memory.
int db_geopackage_geometry_dump(const unsigned char* blob, int64_t length, int host_little_endian, WChar** text,
                                int64_t* bytes);
// Writes the 36-byte envelope record: int16 1, two zero bytes, then min x, min y, max x and
// max y as doubles, all in the host's byte order.
void db_envelope_to_blob(const SgEnvelope* envelope, unsigned char* blob);

// DumpGpkgGeometry(blob): the dump as text, NULL for NULL.
void S_DumpGpkgGeometry_function(sqlite3_context* context, int argc, sqlite3_value** argv);
// CheckGpkgGeometry(blob): "OK" when the blob decodes (every member of a collection), else
// the text of the problem; NULL for NULL.
void S_CheckGpkgGeometry_function(sqlite3_context* context, int argc, sqlite3_value** argv);
// CheckGpkgMetadata([schema[, test_geometries[, test_srs]]]): the report, or NULL.
void S_CheckGpkgMetadata_function(sqlite3_context* context, int argc, sqlite3_value** argv);

#ifdef __cplusplus
}
#endif
