// The run-time binding of GDAL/OGR: the library is never linked. S_OGR_Initialize opens the
// library named by KIVGDALLIB (default "libgdal.so", else the newest "libgdal.so.N" of an
// installed GDAL that the dynamic loader finds) on first use per connection and binds
// the entry points below, in table order, into the connection's context; every GDAL call
// of the SQL layer goes through GDAL_CALL. S_OGR_Open is the one way to open a data source.
// C++ only, like the rest of the SQL layer.
#pragma once
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include "sqlite/global_func_info.h"

// GDAL's handles and records, as its C interface passes them.
typedef void* OGRSFDriverH;
typedef void* OGRDataSourceH;
typedef void* OGRLayerH;
typedef void* OGRFeatureDefnH;
typedef void* OGRFieldDefnH;
typedef void* OGRGeomFieldDefnH;
typedef void* OGRFeatureH;
typedef void* OGRGeometryH;
typedef void* OGRSpatialReferenceH;
typedef int OGRErr;  // 0 none, 2 not enough memory
typedef void (*CPLErrorHandler)(int error_class, int error_number, const char* message);
typedef int (*GDALProgressFunc)(double complete, const char* message, void* data);
typedef size_t (*CPLHTTPFetchWriteFunc)(void* buffer, size_t size, size_t count, void* data);
// A replacement for GDAL's HTTP fetch: answers the result record, allocated with GDAL's
// allocator as GDAL releases it (null: GDAL fetches by itself after all).
typedef void* (*CPLHTTPFetchCallbackFunc)(const char* url, const char* const* options, GDALProgressFunc progress,
                                          void* progress_data, CPLHTTPFetchWriteFunc write, void* write_data,
                                          void* user_data);
// The head of GDAL's HTTP result record, as far as a failed fetch fills it.
struct CPLHTTPResult {
    int nStatus;  // 0 success, else the transfer's error code
    char* pszContentType;
    char* pszErrBuf;
    int nDataLen;
    int nDataAlloc;
    unsigned char* pabyData;
    char** papszHeaders;
    int nMimePartCount;
    void* pasMimePart;
};
struct OGREnvelope {
    double MinX, MaxX, MinY, MaxY;
};

#define OGRERR_NONE 0
#define OGRERR_NOT_ENOUGH_MEMORY 2
#define OGR_WKB_NDR 1          // little-endian byte order of OGR_G_ExportToWkb
#define OGR_WKB_25D_BIT 0x80000000u
#define OGR_WKB_NONE 100u      // geometry type of a field that holds no geometry
#define OSR_TRADITIONAL_GIS_ORDER 0  // axis mapping: x is longitude (easting) whatever the authority says

// The entry points in binding order: slot, name looked up, result, parameters. Slot 80
// rewrites a spatial reference in place into the definition form the coordinate-system
// library reads (the horizontal system alone); it answers an OGR error code.
#define GDAL_ENTRY_POINTS(X)                                                                             \
    X(CPLGetLastErrorMsg, "CPLGetLastErrorMsg", const char*, (void))                                     \
    X(CPLPopErrorHandler, "CPLPopErrorHandler", void, (void))                                            \
    X(CPLPushErrorHandler, "CPLPushErrorHandler", void, (CPLErrorHandler))                               \
    X(CPLQuietErrorHandler, "CPLQuietErrorHandler", void, (int, int, const char*))                       \
    X(OGRCleanupAll, "OGRCleanupAll", void, (void))                                                      \
    X(OGRFree, "OGRFree", void, (void*))                                                                 \
    X(OGRGetDriver, "OGRGetDriver", OGRSFDriverH, (int))                                                 \
    X(OGRGetDriverCount, "OGRGetDriverCount", int, (void))                                               \
    X(OGROpen, "OGROpen", OGRDataSourceH, (const char*, int, OGRSFDriverH*))                             \
    X(OGRRegisterAll, "OGRRegisterAll", void, (void))                                                    \
    X(OGR_Dr_GetName, "OGR_Dr_GetName", const char*, (OGRSFDriverH))                                     \
    X(OGR_DS_Destroy, "OGR_DS_Destroy", void, (OGRDataSourceH))                                          \
    X(OGR_DS_ExecuteSQL, "OGR_DS_ExecuteSQL", OGRLayerH, (OGRDataSourceH, const char*, OGRGeometryH,     \
                                                          const char*))                                   \
    X(OGR_DS_GetDriver, "OGR_DS_GetDriver", OGRSFDriverH, (OGRDataSourceH))                              \
    X(OGR_DS_GetLayer, "OGR_DS_GetLayer", OGRLayerH, (OGRDataSourceH, int))                              \
    X(OGR_DS_GetLayerByName, "OGR_DS_GetLayerByName", OGRLayerH, (OGRDataSourceH, const char*))          \
    X(OGR_DS_GetLayerCount, "OGR_DS_GetLayerCount", int, (OGRDataSourceH))                               \
    X(OGR_DS_ReleaseResultSet, "OGR_DS_ReleaseResultSet", void, (OGRDataSourceH, OGRLayerH))             \
    X(OGR_FD_GetFieldCount, "OGR_FD_GetFieldCount", int, (OGRFeatureDefnH))                              \
    X(OGR_FD_GetFieldDefn, "OGR_FD_GetFieldDefn", OGRFieldDefnH, (OGRFeatureDefnH, int))                 \
    X(OGR_FD_GetFieldIndex, "OGR_FD_GetFieldIndex", int, (OGRFeatureDefnH, const char*))                 \
    X(OGR_FD_GetGeomFieldCount, "OGR_FD_GetGeomFieldCount", int, (OGRFeatureDefnH))                      \
    X(OGR_FD_GetGeomFieldDefn, "OGR_FD_GetGeomFieldDefn", OGRGeomFieldDefnH, (OGRFeatureDefnH, int))     \
    X(OGR_FD_GetGeomFieldIndex, "OGR_FD_GetGeomFieldIndex", int, (OGRFeatureDefnH, const char*))         \
    X(OGR_F_Create, "OGR_F_Create", OGRFeatureH, (OGRFeatureDefnH))                                      \
    X(OGR_F_Destroy, "OGR_F_Destroy", void, (OGRFeatureH))                                               \
    X(OGR_F_GetFID, "OGR_F_GetFID", int64_t, (OGRFeatureH))                                              \
    X(OGR_F_GetFieldAsBinary, "OGR_F_GetFieldAsBinary", unsigned char*, (OGRFeatureH, int, int*))        \
    X(OGR_F_GetFieldAsDateTime, "OGR_F_GetFieldAsDateTime", int,                                         \
      (OGRFeatureH, int, int*, int*, int*, int*, int*, int*, int*))                                      \
    X(OGR_F_GetFieldAsDouble, "OGR_F_GetFieldAsDouble", double, (OGRFeatureH, int))                      \
    X(OGR_F_GetFieldAsDoubleList, "OGR_F_GetFieldAsDoubleList", const double*, (OGRFeatureH, int, int*)) \
    X(OGR_F_GetFieldAsInteger, "OGR_F_GetFieldAsInteger", int, (OGRFeatureH, int))                       \
    X(OGR_F_GetFieldAsIntegerList, "OGR_F_GetFieldAsIntegerList", const int*, (OGRFeatureH, int, int*))  \
    X(OGR_F_GetFieldAsString, "OGR_F_GetFieldAsString", const char*, (OGRFeatureH, int))                 \
    X(OGR_F_GetFieldAsStringList, "OGR_F_GetFieldAsStringList", char**, (OGRFeatureH, int))              \
    X(OGR_F_GetFieldDefnRef, "OGR_F_GetFieldDefnRef", OGRFieldDefnH, (OGRFeatureH, int))                 \
    X(OGR_F_GetGeomFieldRef, "OGR_F_GetGeomFieldRef", OGRGeometryH, (OGRFeatureH, int))                  \
    X(OGR_F_IsFieldSet, "OGR_F_IsFieldSet", int, (OGRFeatureH, int))                                     \
    X(OGR_F_SetFID, "OGR_F_SetFID", OGRErr, (OGRFeatureH, int64_t))                                      \
    X(OGR_F_SetFieldBinary, "OGR_F_SetFieldBinary", void, (OGRFeatureH, int, int, const void*))          \
    X(OGR_F_SetFieldDateTime, "OGR_F_SetFieldDateTime", void,                                            \
      (OGRFeatureH, int, int, int, int, int, int, int, int))                                             \
    X(OGR_F_SetFieldDouble, "OGR_F_SetFieldDouble", void, (OGRFeatureH, int, double))                    \
    X(OGR_F_SetFieldInteger, "OGR_F_SetFieldInteger", void, (OGRFeatureH, int, int))                     \
    X(OGR_F_SetFieldString, "OGR_F_SetFieldString", void, (OGRFeatureH, int, const char*))               \
    X(OGR_F_SetGeomFieldDirectly, "OGR_F_SetGeomFieldDirectly", OGRErr, (OGRFeatureH, int, OGRGeometryH)) \
    X(OGR_Fld_GetNameRef, "OGR_Fld_GetNameRef", const char*, (OGRFieldDefnH))                            \
    X(OGR_Fld_GetType, "OGR_Fld_GetType", int, (OGRFieldDefnH))                                          \
    X(OGR_Fld_GetWidth, "OGR_Fld_GetWidth", int, (OGRFieldDefnH))                                        \
    X(OGR_GFld_GetNameRef, "OGR_GFld_GetNameRef", const char*, (OGRGeomFieldDefnH))                      \
    X(OGR_GFld_GetSpatialRef, "OGR_GFld_GetSpatialRef", OGRSpatialReferenceH, (OGRGeomFieldDefnH))       \
    X(OGR_GFld_GetType, "OGR_GFld_GetType", uint32_t, (OGRGeomFieldDefnH))                               \
    X(OGR_G_CreateFromGML, "OGR_G_CreateFromGML", OGRGeometryH, (const char*))                           \
    X(OGR_G_CreateFromWkb, "OGR_G_CreateFromWkb", OGRErr,                                                \
      (const void*, OGRSpatialReferenceH, OGRGeometryH*, int))                                           \
    X(OGR_G_CreateFromWkt, "OGR_G_CreateFromWkt", OGRErr, (char**, OGRSpatialReferenceH, OGRGeometryH*)) \
    X(OGR_G_DestroyGeometry, "OGR_G_DestroyGeometry", void, (OGRGeometryH))                              \
    X(OGR_G_ExportToGMLEx, "OGR_G_ExportToGMLEx", char*, (OGRGeometryH, char**))                         \
    X(OGR_G_ExportToWkb, "OGR_G_ExportToWkb", OGRErr, (OGRGeometryH, int, unsigned char*))               \
    X(OGR_G_GetSpatialReference, "OGR_G_GetSpatialReference", OGRSpatialReferenceH, (OGRGeometryH))      \
    X(OGR_G_WkbSize, "OGR_G_WkbSize", int, (OGRGeometryH))                                               \
    X(OGR_L_CommitTransaction, "OGR_L_CommitTransaction", OGRErr, (OGRLayerH))                           \
    X(OGR_L_CreateFeature, "OGR_L_CreateFeature", OGRErr, (OGRLayerH, OGRFeatureH))                      \
    X(OGR_L_DeleteFeature, "OGR_L_DeleteFeature", OGRErr, (OGRLayerH, int64_t))                          \
    X(OGR_L_GetExtentEx, "OGR_L_GetExtentEx", OGRErr, (OGRLayerH, int, OGREnvelope*, int))               \
    X(OGR_L_GetFeature, "OGR_L_GetFeature", OGRFeatureH, (OGRLayerH, int64_t))                           \
    X(OGR_L_GetFeatureCount, "OGR_L_GetFeatureCount", int64_t, (OGRLayerH, int))                         \
    X(OGR_L_GetLayerDefn, "OGR_L_GetLayerDefn", OGRFeatureDefnH, (OGRLayerH))                            \
    X(OGR_L_GetName, "OGR_L_GetName", const char*, (OGRLayerH))                                          \
    X(OGR_L_GetNextFeature, "OGR_L_GetNextFeature", OGRFeatureH, (OGRLayerH))                            \
    X(OGR_L_RollbackTransaction, "OGR_L_RollbackTransaction", OGRErr, (OGRLayerH))                       \
    X(OGR_L_SetFeature, "OGR_L_SetFeature", OGRErr, (OGRLayerH, OGRFeatureH))                            \
    X(OGR_L_StartTransaction, "OGR_L_StartTransaction", OGRErr, (OGRLayerH))                             \
    X(OSRAutoIdentifyEPSG, "OSRAutoIdentifyEPSG", OGRErr, (OGRSpatialReferenceH))                        \
    X(OSRClone, "OSRClone", OGRSpatialReferenceH, (OGRSpatialReferenceH))                                \
    X(OSRExportToWkt, "OSRExportToWkt", OGRErr, (OGRSpatialReferenceH, char**))                          \
    X(OSRGetAuthorityCode, "OSRGetAuthorityCode", const char*, (OGRSpatialReferenceH, const char*))      \
    X(OSRGetAuthorityName, "OSRGetAuthorityName", const char*, (OGRSpatialReferenceH, const char*))      \
    X(OSRIsCompound, "OSRIsCompound", int, (OGRSpatialReferenceH))                                       \
    X(OSRIsGeographic, "OSRIsGeographic", int, (OGRSpatialReferenceH))                                   \
    X(OSRIsProjected, "OSRIsProjected", int, (OGRSpatialReferenceH))                                     \
    X(OSRToLibraryForm, "OSRStripVertical", OGRErr, (OGRSpatialReferenceH))                              \
    X(OSRNewSpatialReference, "OSRNewSpatialReference", OGRSpatialReferenceH, (const char*))             \
    X(OSRRelease, "OSRRelease", void, (OGRSpatialReferenceH))                                            \
    X(OSRSetFromUserInput, "OSRSetFromUserInput", OGRErr, (OGRSpatialReferenceH, const char*))           \
    X(VSIFree, "VSIFree", void, (void*))                                                                 \
    X(GDALOpenEx, "GDALOpenEx", OGRDataSourceH, (const char*, unsigned int, const char* const*,          \
                                                 const char* const*, const char* const*))                \
    X(OGR_G_IsEmpty, "OGR_G_IsEmpty", int, (OGRGeometryH))                                               \
    X(OGR_G_SwapXY, "OGR_G_SwapXY", void, (OGRGeometryH))                                                \
    X(OSRSetAxisMappingStrategy, "OSRSetAxisMappingStrategy", void, (OGRSpatialReferenceH, int))         \
    X(OSREPSGTreatsAsLatLong, "OSREPSGTreatsAsLatLong", int, (OGRSpatialReferenceH))                     \
    X(OSREPSGTreatsAsNorthingEasting, "OSREPSGTreatsAsNorthingEasting", int, (OGRSpatialReferenceH))     \
    X(CPLGetThreadLocalConfigOption, "CPLGetThreadLocalConfigOption", const char*, (const char*, const char*)) \
    X(CPLSetThreadLocalConfigOption, "CPLSetThreadLocalConfigOption", void, (const char*, const char*))     \
    X(OGR_L_TestCapability, "OGR_L_TestCapability", int, (OGRLayerH, const char*))

// Entry points bound when the library has them, else left null: the hooks that replace GDAL's
// HTTP fetch for the calling thread (GDAL 3.2 and later), GDAL's allocator, with which the
// replacement makes the result record GDAL releases, the reader of a driver's metadata (the
// file extension it declares), and GDAL's file reading, with which the extension reads a data
// source inside an archive before GDAL opens it.
#define GDAL_OPTIONAL_ENTRY_POINTS(X)                                                                        \
    X(CPLHTTPPushFetchCallback, "CPLHTTPPushFetchCallback", int, (CPLHTTPFetchCallbackFunc, void*))          \
    X(CPLHTTPPopFetchCallback, "CPLHTTPPopFetchCallback", int, (void))                                       \
    X(VSICalloc, "VSICalloc", void*, (size_t, size_t))                                                       \
    X(GDALGetMetadataItem, "GDALGetMetadataItem", const char*, (OGRSFDriverH, const char*, const char*))       \
    X(VSIFOpenL, "VSIFOpenL", void*, (const char*, const char*))                                             \
    X(VSIFReadL, "VSIFReadL", size_t, (void*, size_t, size_t, void*))                                        \
    X(VSIFCloseL, "VSIFCloseL", int, (void*))

// Slot numbers (0-based) and the function-pointer type of each slot.
enum GdalEntryPoint {
#define GDAL_ENTRY_SLOT(slot, name, result, params) GDAL_##slot,
    GDAL_ENTRY_POINTS(GDAL_ENTRY_SLOT)
    GDAL_REQUIRED_ENTRY_POINT_COUNT,
    GDAL_OPTIONAL_BEFORE = GDAL_REQUIRED_ENTRY_POINT_COUNT - 1,
    GDAL_OPTIONAL_ENTRY_POINTS(GDAL_ENTRY_SLOT)
#undef GDAL_ENTRY_SLOT
    GDAL_ENTRY_POINT_COUNT
};
static_assert(GDAL_ENTRY_POINT_COUNT == GFI_GDAL_FUNCTION_COUNT, "one context slot per entry point");
static_assert(GDAL_OGRCleanupAll == GFI_GDAL_OGRCLEANUPALL, "the context destructor calls OGRCleanupAll");
static_assert(GDAL_OSRRelease == GFI_GDAL_OSRRELEASE, "the context destructor calls OSRRelease");

namespace gdal_fn {
#define GDAL_ENTRY_TYPE(slot, name, result, params) using slot = result(*) params;
GDAL_ENTRY_POINTS(GDAL_ENTRY_TYPE)
GDAL_OPTIONAL_ENTRY_POINTS(GDAL_ENTRY_TYPE)
#undef GDAL_ENTRY_TYPE
}  // namespace gdal_fn

// The bound entry point SLOT of a context on which S_OGR_Initialize succeeded (null for an
// optional one the library lacks).
#define GDAL_CALL(info, slot) (reinterpret_cast<gdal_fn::slot>((info)->gdal_functions[GDAL_##slot]))

extern "C" {

// Loads GDAL into the context. 0 on success (at once when already loaded); 1 on failure with
// *error set to a host-allocated message ("Unable to open library %s: %s", which without
// KIVGDALLIB goes on to name that variable, or "Unable to find function %s: %s") that the caller releases with sqlite3_free, or null when even that could
// not be allocated. A failure leaves the context unloaded, so the next call tries again.
int S_OGR_Initialize(GlobalFuncInfo* info, char** error);
// Address of NAME in the library, or null with *error set to "Unable to find function %s: %s".
void* S_dllibrary_get_func(void* library, const char* name, char** error);

// Why a data-source name is refused (a fixed text), or null when it may be opened. Names that
// would make GDAL reach the network are refused: URLs ("scheme://"), virtual file systems
// other than the local archive and memory ones, driver connection strings ("PREFIX:") and
// inline definitions ("<..."); so are names of files that are neither regular files nor
// directories (a FIFO or a device would block or never end), files beside such a file, files
// of the kernel's pseudo file systems, GML files whose schemas name such files, and SQLite
// files holding virtual tables that read other files, and data sources whose coordinate-system
// texts name a file for PROJ to read ("init="). A relative name resolves against the
// directory of the connection's main database file; with INFO (a loaded context, or null),
// a file inside an archive is read through GDAL for the coordinate-system texts it holds.
const char* S_OGR_DataSourceRefusal(sqlite3* db, const GlobalFuncInfo* info, const char* name);
// Opens a data source read-only (update 0) or for update (1) under GDAL's quiet error
// handler, with only the drivers whose every input is the named file, the files beside it or
// those of a named directory, and whose references inside a file the refusal above has read
// (GML schemas, SQLite virtual tables): virtual layers, database clients, web services and
// formats naming files elsewhere are never tried. A relative name resolves against the
// directory of the connection's main database file. Answers the handle or null (refused name
// or failed open). Needs a loaded context.
OGRDataSourceH S_OGR_Open(sqlite3* db, GlobalFuncInfo* info, const char* name, int update);
// The reason to give when a name that was not refused failed to open and GDAL said nothing: that
// no driver data sources are opened with reads it (a fixed text), for a name through a virtual
// file system or of a file or directory that exists; null otherwise (a missing file).
const char* S_OGR_UnopenedReason(sqlite3* db, const char* name);

}  // extern "C"

// GDAL's quiet error handler for the life of the object: pushed at construction, popped on
// every path out of the scope.
class OgrQuietErrors {
public:
    explicit OgrQuietErrors(const GlobalFuncInfo* info) : info_(info)
    {
        GDAL_CALL(info_, CPLPushErrorHandler)(reinterpret_cast<CPLErrorHandler>(GDAL_CALL(info_, CPLQuietErrorHandler)));
    }
    ~OgrQuietErrors() { GDAL_CALL(info_, CPLPopErrorHandler)(); }
    OgrQuietErrors(const OgrQuietErrors&) = delete;
    OgrQuietErrors& operator=(const OgrQuietErrors&) = delete;

private:
    const GlobalFuncInfo* info_;
};

// GDAL's last error text is kept per thread across calls, so a text left by an earlier call
// (another function, another connection) must not be reported as the reason of a failure:
// the mark remembers the text before a GDAL call, and only a different text after it counts.
class GdalErrorMark {
public:
    explicit GdalErrorMark(const GlobalFuncInfo* info) : info_(info)
    {
        const char* text = GDAL_CALL(info_, CPLGetLastErrorMsg)();
        snprintf(before_, sizeof before_, "%s", text ? text : "");
    }
    // GDAL's error text since the mark, or null.
    const char* since() const
    {
        const char* text = GDAL_CALL(info_, CPLGetLastErrorMsg)();
        return text && *text && strncmp(text, before_, sizeof before_ - 1) != 0 ? text : nullptr;
    }

private:
    const GlobalFuncInfo* info_;
    char before_[512];
};

// The message for a layer name that a data source does not have: "Unable to find layer
// "<layer>": <why>" or "Unable to find layer "<layer>"." (WHY null), followed by the names of
// the layers it has (the first 20 of them), so that the caller sees what to write. Host
// allocator; null when out of memory.
char* S_ogr_missing_layer_message(const GlobalFuncInfo* info, OGRDataSourceH source, const char* layer,
                                  const char* why);
// The geometry-type word of ST_VogrLayerInfo and st_vogrinfo for an OGR geometry type:
// single and multi kinds by their multi name, "(none)" or "(unknown)".
const char* S_ogr_geometry_type_name(uint32_t type);
// The SRID text of a geometry field: 1 with *out the authority code as GDAL gives it, or
// "(unknown)" (pointing into static or GDAL memory valid until *release is released with
// OSRRelease); 0 when the field has no spatial reference and the driver is not GeoJSON;
// -1 on out of memory. The caller releases *release (when not null) after using *out.
int S_ogr_field_srid(const GlobalFuncInfo* info, OGRGeomFieldDefnH field, const char* driver_name,
                     const char** out, OGRSpatialReferenceH* release);
// The authority code of a spatial reference for its projected or geographic node (as GDAL
// identifies it first), or null when it has none that reads as an integer; *nomem is set when
// the identification ran out of memory.
const char* S_ogr_authority_code(const GlobalFuncInfo* info, OGRSpatialReferenceH srs, bool* nomem);
