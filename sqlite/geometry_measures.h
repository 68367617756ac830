// Handlers of the measure and validity SQL functions (length, perimeter, area and distance,
// planar or in a named linear unit; simplicity and the structural blob test) and of the
// geometry aggregates, as the function registry registers them.
#pragma once
#include <stdint.h>
#include "sqlite/sqlite_host.h"

#ifdef __cplusplus
extern "C" {
#endif

void S_ST_Length_function(sqlite3_context* context, int argc, sqlite3_value** argv);
void S_ST_LengthLU_function(sqlite3_context* context, int argc, sqlite3_value** argv);
void S_ST_Perimeter_function(sqlite3_context* context, int argc, sqlite3_value** argv);
void S_ST_PerimeterLU_function(sqlite3_context* context, int argc, sqlite3_value** argv);
void S_ST_Area_function(sqlite3_context* context, int argc, sqlite3_value** argv);
void S_ST_AreaLU_function(sqlite3_context* context, int argc, sqlite3_value** argv);
void S_ST_Distance_function(sqlite3_context* context, int argc, sqlite3_value** argv);
void S_ST_DistanceLU_function(sqlite3_context* context, int argc, sqlite3_value** argv);
void S_ST_IsSimple_function(sqlite3_context* context, int argc, sqlite3_value** argv);
void S_ST_IsValid_function(sqlite3_context* context, int argc, sqlite3_value** argv);

// 1 when a native geometry blob is structurally sound: header, envelope, part table, entity,
// kind and point count agree and the compressed feature ends exactly at the blob's end. Reads
// headers and varints only, never past LENGTH.
int S_native_blob_is_valid(const unsigned char* blob, int64_t length);

void S_AggrEnvp_Step_function(sqlite3_context* context, int argc, sqlite3_value** argv);
void S_AggrEnvp_Final_function(sqlite3_context* context);
void S_ST_AggrUnion_Step_function(sqlite3_context* context, int argc, sqlite3_value** argv);
void S_ST_AggrUnion_Final_function(sqlite3_context* context);
void S_ST_AggrIntersection_Step_function(sqlite3_context* context, int argc, sqlite3_value** argv);
void S_ST_AggrIntersection_Final_function(sqlite3_context* context);
void S_ST_AggrConvexHull_Step_function(sqlite3_context* context, int argc, sqlite3_value** argv);
void S_ST_AggrConvexHull_Final_function(sqlite3_context* context);

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
// 1 when a native blob reads whole and, for an area, verifies as stored (rings neither cross nor
// touch where they may not, holes lie in their shells, parts do not overlap); 0 when refused,
// with *status (when given) the refusal's database error number; -1 when memory ran out. A
// caller that has found the blob to read whole passes READ_WHOLE, and that check is not redone.
int S_native_geometry_verifies(const unsigned char* blob, int64_t length, int* status = nullptr,
                               bool read_whole = false);
#endif
