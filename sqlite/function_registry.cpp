// The SQL function table of the extension and its registration. Rows that carry the
// connection's context hold it (released by SQLite's destructor call when the row is
// replaced or the connection closes), so the context outlives every registration using it.
#include "sqlite/function_registry.h"

#include <iterator>
#include "sqlite/c_firewall.h"
#include "sqlite/catalog_functions.h"
#include "sqlite/column_checks.h"
#include "sqlite/derived_functions.h"
#include "sqlite/gdal_functions.h"
#include "sqlite/geometry_catalog.h"
#include "sqlite/geometry_functions.h"
#include "sqlite/geometry_measures.h"
#include "sqlite/geopackage_checks.h"
#include "sqlite/scalar_functions.h"

namespace {

constexpr int kDeterministicSince = 3008003;  // SQLITE_DETERMINISTIC
constexpr int kDirectOnlySince = 3030000;     // SQLITE_DIRECTONLY
constexpr int kInnocuousSince = 3031000;      // SQLITE_INNOCUOUS

using S = FunctionStage;

const FunctionRow kRows[] = {
    // stage, name, args, flags, scalar, step, final, the arguments as the function list shows them
    // Answers the connection's statement record: not innocuous.
    {S::AfterAuthorizer, "GetAuthorizerInfo", 1, kContext, S_FIREWALL(S_GetAuthorizerInfo_function), nullptr, nullptr, "item"},
    // Changes the connection's configuration: not callable from a view, trigger or schema of the
    // database being read. Deterministic, so SQLite may run it once for a whole statement: every
    // row of that statement then shows the flag as it was before the statement.
    {S::AfterAuthorizer, "ActualMainIsReadOnly", 0, kDeterministic | kContext | kTopLevelOnly,
     S_FIREWALL(S_ActualMainIsReadOnly_function), nullptr, nullptr, ""},
    // The data-source functions load GDAL (a library named by the environment) and open files:
    // callable from top-level SQL only, so no view or trigger can make them open anything.
    {S::OgrInformation, "ST_VogrListLayers", 1, kContext | kTopLevelOnly,
     S_FIREWALL(S_ST_VogrListLayers_function), nullptr, nullptr, "data_source"},
    {S::OgrInformation, "ST_VogrLayerInfo", 2, kContext | kTopLevelOnly,
     S_FIREWALL(S_ST_VogrLayerInfo_function), nullptr, nullptr, "data_source, layer"},
    {S::OgrInformation, "ST_VogrLayerExtent", -1, kContext | kTopLevelOnly,
     S_FIREWALL(S_ST_VogrLayerExtent_function), nullptr, nullptr, "data_source, layer[, ...]"},
    {S::OgrInformation, "ST_VogrListDrivers", 0, kContext | kTopLevelOnly,
     S_FIREWALL(S_ST_VogrListDrivers_function), nullptr, nullptr, ""},
    // Read a table's stored definition only: deterministic, callable anywhere, but not innocuous,
    // since they answer from a table the argument names.
    {S::OgrInformation, "ST_VogrTableDataSource", 1, kDeterministic | kContext,
     S_FIREWALL(S_ST_VogrTableDataSource_function), nullptr, nullptr, "table"},
    {S::OgrInformation, "ST_VogrTableDataSource", 2, kDeterministic | kContext,
     S_FIREWALL(S_ST_VogrTableDataSource_function), nullptr, nullptr, "db, table"},
    {S::OgrInformation, "ST_VogrTableLayer", 1, kDeterministic | kContext,
     S_FIREWALL(S_ST_VogrTableLayer_function), nullptr, nullptr, "table"},
    {S::OgrInformation, "ST_VogrTableLayer", 2, kDeterministic | kContext,
     S_FIREWALL(S_ST_VogrTableLayer_function), nullptr, nullptr, "db, table"},
    // Runs a statement of its own, which rewrites the connection's statement record: not innocuous.
    {S::Remaining, "pdl_transaction_time", 0, 0, S_FIREWALL(S_pdl_transaction_time_function), nullptr, nullptr, ""},
    // Math, string and statistics functions: deterministic, innocuous (so that views and CHECK
    // constraints calling the replaced lower, upper and round keep working under
    // trusted_schema=OFF), no user data.
    {S::Remaining, "lower", 1, kDeterministic | kInnocuous, S_FIREWALL(S_lower_function), nullptr, nullptr, "text"},
    {S::Remaining, "upper", 1, kDeterministic | kInnocuous, S_FIREWALL(S_upper_function), nullptr, nullptr, "text"},
    {S::Remaining, "acos", 1, kDeterministic | kInnocuous, S_FIREWALL(S_acos_function), nullptr, nullptr, "x"},
    {S::Remaining, "asin", 1, kDeterministic | kInnocuous, S_FIREWALL(S_asin_function), nullptr, nullptr, "x"},
    {S::Remaining, "atan", 1, kDeterministic | kInnocuous, S_FIREWALL(S_atan_function), nullptr, nullptr, "x"},
    {S::Remaining, "cos", 1, kDeterministic | kInnocuous, S_FIREWALL(S_cos_function), nullptr, nullptr, "x"},
    {S::Remaining, "cosh", 1, kDeterministic | kInnocuous, S_FIREWALL(S_cosh_function), nullptr, nullptr, "x"},
    {S::Remaining, "sin", 1, kDeterministic | kInnocuous, S_FIREWALL(S_sin_function), nullptr, nullptr, "x"},
    {S::Remaining, "sinh", 1, kDeterministic | kInnocuous, S_FIREWALL(S_sinh_function), nullptr, nullptr, "x"},
    {S::Remaining, "tan", 1, kDeterministic | kInnocuous, S_FIREWALL(S_tan_function), nullptr, nullptr, "x"},
    {S::Remaining, "tanh", 1, kDeterministic | kInnocuous, S_FIREWALL(S_tanh_function), nullptr, nullptr, "x"},
    {S::Remaining, "sign", 1, kDeterministic | kInnocuous, S_FIREWALL(S_sign_function), nullptr, nullptr, "x"},
    {S::Remaining, "ceiling", 1, kDeterministic | kInnocuous, S_FIREWALL(S_ceiling_function), nullptr, nullptr, "x"},
    {S::Remaining, "floor", 1, kDeterministic | kInnocuous, S_FIREWALL(S_floor_function), nullptr, nullptr, "x"},
    {S::Remaining, "log", 1, kDeterministic | kInnocuous, S_FIREWALL(S_log_function), nullptr, nullptr, "x"},
    {S::Remaining, "log10", 1, kDeterministic | kInnocuous, S_FIREWALL(S_log10_function), nullptr, nullptr, "x"},
    {S::Remaining, "mod", 2, kDeterministic | kInnocuous, S_FIREWALL(S_mod_function), nullptr, nullptr, "x, y"},
    {S::Remaining, "round", 2, kDeterministic | kInnocuous, S_FIREWALL(S_round_function), nullptr, nullptr, "x, power_of_ten"},
    {S::Remaining, "truncate", 2, kDeterministic | kInnocuous,
     S_FIREWALL(S_truncate_function), nullptr, nullptr, "x, power_of_ten"},
    {S::Remaining, "power", 2, kDeterministic | kInnocuous, S_FIREWALL(S_power_function), nullptr, nullptr, "x, y"},
    {S::Remaining, "stddev", 1, kDeterministic | kInnocuous,
     nullptr, S_FIREWALL(S_STDDEV_Step_function), S_FIREWALL(S_STDDEV_SAMP_Final_function), "x"},
    {S::Remaining, "stddev_samp", 1, kDeterministic | kInnocuous,
     nullptr, S_FIREWALL(S_STDDEV_Step_function), S_FIREWALL(S_STDDEV_SAMP_Final_function), "x"},
    {S::Remaining, "stddev_pop", 1, kDeterministic | kInnocuous,
     nullptr, S_FIREWALL(S_STDDEV_Step_function), S_FIREWALL(S_STDDEV_POP_Final_function), "x"},
    // Installs catalog tables: callable from top-level SQL only.
    {S::Remaining, "CreateOGCTables", -1, kContext | kTopLevelOnly,
     S_FIREWALL(S_CreateOGCTables_function), nullptr, nullptr, "[db]"},
    // Structural test of a stored blob; reads nothing but its argument.
    {S::Remaining, "ST_IsValid", 1, kDeterministic | kContext | kInnocuous,
     S_FIREWALL(S_ST_IsValid_function), nullptr, nullptr, "g"},
    // Geometry-column and spatial-index maintenance: the catalog-changing ones are callable from
    // top-level SQL only; the two index-trigger functions run from the index triggers. All write,
    // so none is innocuous.
    {S::Remaining, "AddGeometryColumn", -1, kContext | kTopLevelOnly,
     S_FIREWALL(S_AddGeometryColumn_function), nullptr, nullptr,
     "db, table, column, srid, type[, dimension_or_null_option[, null_option]]"},
    {S::Remaining, "DropGeometryMetadata", 2, kContext | kTopLevelOnly,
     S_FIREWALL(S_DropGeometryMetadata_function), nullptr, nullptr, "db, table"},
    {S::Remaining, "RenameGeometryTable", 3, kContext | kTopLevelOnly,
     S_FIREWALL(S_RenameGeometryTable_function), nullptr, nullptr, "db, table, new_name"},
    {S::Remaining, "RenameGeometryTable", 4, kContext | kTopLevelOnly,
     S_FIREWALL(S_RenameGeometryTable_function), nullptr, nullptr, "db, table, new_name, 'NORENAMETABLE'"},
    {S::Remaining, "CreateSpatialIndex", 4, kContext | kTopLevelOnly,
     S_FIREWALL(S_CreateSpatialIndex_function), nullptr, nullptr, "db, table, column, 'RTREEXY'"},
    {S::Remaining, "RebuildSpatialIndex", 3, kContext | kTopLevelOnly,
     S_FIREWALL(S_RebuildSpatialIndex_function), nullptr, nullptr, "db, table, column"},
    {S::Remaining, "RebuildAllSpatialIndexes", -1, kContext | kTopLevelOnly,
     S_FIREWALL(S_RebuildAllSpatialIndexes_function), nullptr, nullptr, "[db]"},
    {S::Remaining, "DropSpatialIndex", 3, kContext | kTopLevelOnly,
     S_FIREWALL(S_DropSpatialIndex_function), nullptr, nullptr, "db, table, column"},
    {S::Remaining, "InsertIndexEntry", 4, kContext,
     S_FIREWALL(S_InsertIndexEntry_function), nullptr, nullptr, "index, g, rowid, type"},
    {S::Remaining, "UpdateIndexEntry", 4, kContext,
     S_FIREWALL(S_UpdateIndexEntry_function), nullptr, nullptr, "index, g, rowid, type"},
    {S::Remaining, "UpdateIndexEntry", 5, kContext,
     S_FIREWALL(S_UpdateIndexEntry_function), nullptr, nullptr, "index, g, rowid, type, old_rowid"},
    {S::Remaining, "ApproxEq", 2, kDeterministic | kInnocuous, S_FIREWALL(S_ApproxEq_function), nullptr, nullptr, "x, y"},
    // The GeoPackage catalog; the rows marked GeoPackage only exist on a connection whose main
    // database is a GeoPackage, or once CreateGpkgTables has installed one.
    {S::Remaining, "CreateGpkgTables", -1, kContext | kTopLevelOnly,
     S_FIREWALL(S_CreateGpkgTables_function), nullptr, nullptr, "[db[, 'required' | 'epsg' | 'all']]"},
    {S::Remaining, "EnterGpkgContents", -1, kContext | kTopLevelOnly | kGeoPackageOnly,
     S_FIREWALL(S_EnterGpkgContents_function), nullptr, nullptr, "db, table, identifier[, description[, last_change[, ...]]]"},
    // Reads the catalog tables of the file it checks and runs SQL on them: not deterministic, so
    // that no index expression, generated column or CHECK constraint of a file can hold it (its
    // stored value would go stale as the catalog changes, and each write would run the audit), nor
    // innocuous.
    {S::Remaining, "CheckGpkgMetadata", -1, kContext | kGeoPackageOnly,
     S_FIREWALL(S_CheckGpkgMetadata_function), nullptr, nullptr, "[db[, test_geometries[, test_srs]]]"},
    {S::Remaining, "GPKG_IsAssignable", 2, kDeterministic | kContext | kInnocuous | kGeoPackageOnly,
     S_FIREWALL(S_GPKG_IsAssignable_function), nullptr, nullptr, "column_type, geometry_type"},
    {S::Remaining, "DumpGpkgGeometry", 1, kDeterministic | kContext | kInnocuous | kGeoPackageOnly,
     S_FIREWALL(S_DumpGpkgGeometry_function), nullptr, nullptr, "g"},
    {S::Remaining, "CheckGpkgGeometry", 1, kDeterministic | kContext | kInnocuous | kGeoPackageOnly,
     S_FIREWALL(S_CheckGpkgGeometry_function), nullptr, nullptr, "g"},
    // Geometry properties, constructors and output, in registration order. The geometry functions
    // (ST_IsValid and the GeoPackage blob checks above too) are innocuous: what they read beyond
    // their arguments is the coordinate system of an SRID that an argument carries or gives (a
    // native blob's numbers mean nothing without its origin and units), by one fixed lookup, and
    // the declared type of the column the running statement writes; they change nothing but the
    // connection's caches. The GML functions load GDAL and are top-level only.
    {S::Remaining, "ST_IsEmpty", 1, kDeterministic | kContext | kInnocuous,
     S_FIREWALL(S_ST_IsEmpty_function), nullptr, nullptr, "g"},
    {S::Remaining, "ST_SRID", 1, kDeterministic | kContext | kInnocuous, S_FIREWALL(S_ST_SRID_function), nullptr, nullptr, "g"},
    {S::Remaining, "ST_GeometryType", 1, kDeterministic | kContext | kInnocuous,
     S_FIREWALL(S_ST_GeometryType_function), nullptr, nullptr, "g"},
    {S::Remaining, "ST_Entity", 1, kDeterministic | kContext | kInnocuous, S_FIREWALL(S_ST_Entity_function), nullptr, nullptr, "g"},
    {S::Remaining, "ST_Is3D", 1, kDeterministic | kContext | kInnocuous, S_FIREWALL(S_ST_Is3D_function), nullptr, nullptr, "g"},
    {S::Remaining, "ST_IsMeasured", 1, kDeterministic | kContext | kInnocuous,
     S_FIREWALL(S_ST_IsMeasured_function), nullptr, nullptr, "g"},
    {S::Remaining, "ST_NumPoints", 1, kDeterministic | kContext | kInnocuous,
     S_FIREWALL(S_ST_NumPoints_function), nullptr, nullptr, "g"},
    {S::Remaining, "ST_GeomFromText", 2, kDeterministic | kContext | kInnocuous,
     S_FIREWALL(S_ST_GeomFromText_function), nullptr, nullptr, "text, srid"},
    {S::Remaining, "ST_PointFromText", 2, kDeterministic | kContext | kInnocuous,
     S_FIREWALL(S_ST_PointFromText_function), nullptr, nullptr, "text, srid"},
    {S::Remaining, "ST_LineFromText", 2, kDeterministic | kContext | kInnocuous,
     S_FIREWALL(S_ST_LineFromText_function), nullptr, nullptr, "text, srid"},
    {S::Remaining, "ST_PolyFromText", 2, kDeterministic | kContext | kInnocuous,
     S_FIREWALL(S_ST_PolyFromText_function), nullptr, nullptr, "text, srid"},
    {S::Remaining, "ST_MPointFromText", 2, kDeterministic | kContext | kInnocuous,
     S_FIREWALL(S_ST_MPointFromText_function), nullptr, nullptr, "text, srid"},
    {S::Remaining, "ST_MLineFromText", 2, kDeterministic | kContext | kInnocuous,
     S_FIREWALL(S_ST_MLineFromText_function), nullptr, nullptr, "text, srid"},
    {S::Remaining, "ST_MPolyFromText", 2, kDeterministic | kContext | kInnocuous,
     S_FIREWALL(S_ST_MPolyFromText_function), nullptr, nullptr, "text, srid"},
    {S::Remaining, "ST_BdPolyFromText", 2, kDeterministic | kContext | kInnocuous,
     S_FIREWALL(S_ST_BdPolyFromText_function), nullptr, nullptr, "text, srid"},
    {S::Remaining, "ST_BdMPolyFromText", 2, kDeterministic | kContext | kInnocuous,
     S_FIREWALL(S_ST_BdMPolyFromText_function), nullptr, nullptr, "text, srid"},
    {S::Remaining, "ST_GeomFromWKB", 2, kDeterministic | kContext | kInnocuous,
     S_FIREWALL(S_ST_GeomFromWKB_function), nullptr, nullptr, "wkb, srid"},
    {S::Remaining, "ST_PointFromWKB", 2, kDeterministic | kContext | kInnocuous,
     S_FIREWALL(S_ST_PointFromWKB_function), nullptr, nullptr, "wkb, srid"},
    {S::Remaining, "ST_LineFromWKB", 2, kDeterministic | kContext | kInnocuous,
     S_FIREWALL(S_ST_LineFromWKB_function), nullptr, nullptr, "wkb, srid"},
    {S::Remaining, "ST_PolyFromWKB", 2, kDeterministic | kContext | kInnocuous,
     S_FIREWALL(S_ST_PolyFromWKB_function), nullptr, nullptr, "wkb, srid"},
    {S::Remaining, "ST_MPointFromWKB", 2, kDeterministic | kContext | kInnocuous,
     S_FIREWALL(S_ST_MPointFromWKB_function), nullptr, nullptr, "wkb, srid"},
    {S::Remaining, "ST_MLineFromWKB", 2, kDeterministic | kContext | kInnocuous,
     S_FIREWALL(S_ST_MLineFromWKB_function), nullptr, nullptr, "wkb, srid"},
    {S::Remaining, "ST_MPolyFromWKB", 2, kDeterministic | kContext | kInnocuous,
     S_FIREWALL(S_ST_MPolyFromWKB_function), nullptr, nullptr, "wkb, srid"},
    {S::Remaining, "ST_BdPolyFromWKB", 2, kDeterministic | kContext | kInnocuous,
     S_FIREWALL(S_ST_BdPolyFromWKB_function), nullptr, nullptr, "wkb, srid"},
    {S::Remaining, "ST_BdMPolyFromWKB", 2, kDeterministic | kContext | kInnocuous,
     S_FIREWALL(S_ST_BdMPolyFromWKB_function), nullptr, nullptr, "wkb, srid"},
    // Envelope aggregate and measures.
    {S::Remaining, "AggrEnvp", 1, kDeterministic | kContext | kInnocuous,
     nullptr, S_FIREWALL(S_AggrEnvp_Step_function), S_FIREWALL(S_AggrEnvp_Final_function), "g"},
    {S::Remaining, "ST_Area", 1, kDeterministic | kContext | kInnocuous, S_FIREWALL(S_ST_Area_function), nullptr, nullptr, "g"},
    {S::Remaining, "ST_Area", 2, kDeterministic | kContext | kInnocuous,
     S_FIREWALL(S_ST_AreaLU_function), nullptr, nullptr, "g, unit"},
    {S::Remaining, "ST_Length", 1, kDeterministic | kContext | kInnocuous, S_FIREWALL(S_ST_Length_function), nullptr, nullptr, "g"},
    {S::Remaining, "ST_Length", 2, kDeterministic | kContext | kInnocuous,
     S_FIREWALL(S_ST_LengthLU_function), nullptr, nullptr, "g, unit"},
    {S::Remaining, "ST_Perimeter", 1, kDeterministic | kContext | kInnocuous,
     S_FIREWALL(S_ST_Perimeter_function), nullptr, nullptr, "g"},
    {S::Remaining, "ST_Perimeter", 2, kDeterministic | kContext | kInnocuous,
     S_FIREWALL(S_ST_PerimeterLU_function), nullptr, nullptr, "g, unit"},
    {S::Remaining, "ST_IsSimple", 1, kDeterministic | kContext | kInnocuous,
     S_FIREWALL(S_ST_IsSimple_function), nullptr, nullptr, "g"},
    {S::Remaining, "ST_AsText", 1, kDeterministic | kContext | kInnocuous, S_FIREWALL(S_ST_AsText_function), nullptr, nullptr, "g"},
    {S::Remaining, "ST_AsBinary", 1, kDeterministic | kContext | kInnocuous,
     S_FIREWALL(S_ST_AsBinary_function), nullptr, nullptr, "g"},
    // Derived geometries.
    {S::Remaining, "ST_Boundary", 1, kDeterministic | kContext | kInnocuous,
     S_FIREWALL(S_ST_Boundary_function), nullptr, nullptr, "g"},
    {S::Remaining, "ST_Buffer", 2, kDeterministic | kContext | kInnocuous,
     S_FIREWALL(S_ST_Buffer_function), nullptr, nullptr, "g, distance"},
    {S::Remaining, "ST_Buffer", 3, kDeterministic | kContext | kInnocuous,
     S_FIREWALL(S_ST_BufferLU_function), nullptr, nullptr, "g, distance, unit"},
    {S::Remaining, "ST_ConvexHull", 1, kDeterministic | kContext | kInnocuous,
     S_FIREWALL(S_ST_ConvexHull_function), nullptr, nullptr, "g"},
    {S::Remaining, "ST_Envelope", 1, kDeterministic | kContext | kInnocuous,
     S_FIREWALL(S_ST_Envelope_function), nullptr, nullptr, "g"},
    {S::Remaining, "ST_Centroid", 1, kDeterministic | kContext | kInnocuous,
     S_FIREWALL(S_ST_Centroid_function), nullptr, nullptr, "g"},
    {S::Remaining, "ST_PointOnSurface", 1, kDeterministic | kContext | kInnocuous,
     S_FIREWALL(S_ST_PointOnSurface_function), nullptr, nullptr, "g"},
    {S::Remaining, "ST_StartPoint", 1, kDeterministic | kContext | kInnocuous,
     S_FIREWALL(S_ST_StartPoint_function), nullptr, nullptr, "g"},
    {S::Remaining, "ST_EndPoint", 1, kDeterministic | kContext | kInnocuous,
     S_FIREWALL(S_ST_EndPoint_function), nullptr, nullptr, "g"},
    {S::Remaining, "ST_PointN", 2, kDeterministic | kContext | kInnocuous,
     S_FIREWALL(S_ST_PointN_function), nullptr, nullptr, "g, n"},
    // Spatial relations and envelope tests.
    {S::Remaining, "ST_Contains", 2, kDeterministic | kContext | kInnocuous,
     S_FIREWALL(S_ST_Contains_function), nullptr, nullptr, "g1, g2"},
    {S::Remaining, "ST_Crosses", 2, kDeterministic | kContext | kInnocuous,
     S_FIREWALL(S_ST_Crosses_function), nullptr, nullptr, "g1, g2"},
    {S::Remaining, "ST_Disjoint", 2, kDeterministic | kContext | kInnocuous,
     S_FIREWALL(S_ST_Disjoint_function), nullptr, nullptr, "g1, g2"},
    {S::Remaining, "ST_Equals", 2, kDeterministic | kContext | kInnocuous,
     S_FIREWALL(S_ST_Equals_function), nullptr, nullptr, "g1, g2"},
    {S::Remaining, "ST_Intersects", 2, kDeterministic | kContext | kInnocuous,
     S_FIREWALL(S_ST_Intersects_function), nullptr, nullptr, "g1, g2"},
    {S::Remaining, "ST_Overlaps", 2, kDeterministic | kContext | kInnocuous,
     S_FIREWALL(S_ST_Overlaps_function), nullptr, nullptr, "g1, g2"},
    {S::Remaining, "ST_Relate", 3, kDeterministic | kContext | kInnocuous,
     S_FIREWALL(S_ST_Relate_function), nullptr, nullptr, "g1, g2, matrix"},
    {S::Remaining, "ST_Touches", 2, kDeterministic | kContext | kInnocuous,
     S_FIREWALL(S_ST_Touches_function), nullptr, nullptr, "g1, g2"},
    {S::Remaining, "ST_Within", 2, kDeterministic | kContext | kInnocuous,
     S_FIREWALL(S_ST_Within_function), nullptr, nullptr, "g1, g2"},
    {S::Remaining, "ST_EnvIntersects", 2, kDeterministic | kContext | kInnocuous,
     S_FIREWALL(S_ST_EnvIntersects_function), nullptr, nullptr, "g1, g2"},
    {S::Remaining, "ST_EnvIntersects", 5, kDeterministic | kContext | kInnocuous,
     S_FIREWALL(S_ST_EnvIntersectsEnv_function), nullptr, nullptr, "g, minx, miny, maxx, maxy"},
    {S::Remaining, "ST_Distance", 2, kDeterministic | kContext | kInnocuous,
     S_FIREWALL(S_ST_Distance_function), nullptr, nullptr, "g1, g2"},
    {S::Remaining, "ST_Distance", 3, kDeterministic | kContext | kInnocuous,
     S_FIREWALL(S_ST_DistanceLU_function), nullptr, nullptr, "g1, g2, unit"},
    {S::Remaining, "ST_CoordDim", 1, kDeterministic | kContext | kInnocuous,
     S_FIREWALL(S_ST_CoordDim_function), nullptr, nullptr, "g"},
    {S::Remaining, "ST_Dimension", 1, kDeterministic | kContext | kInnocuous,
     S_FIREWALL(S_ST_Dimension_function), nullptr, nullptr, "g"},
    // Overlays of two geometries; both names of the symmetric difference run one handler.
    {S::Remaining, "ST_Difference", 2, kDeterministic | kContext | kInnocuous,
     S_FIREWALL(S_ST_Difference_function), nullptr, nullptr, "g1, g2"},
    {S::Remaining, "ST_Intersection", 2, kDeterministic | kContext | kInnocuous,
     S_FIREWALL(S_ST_Intersection_function), nullptr, nullptr, "g1, g2"},
    {S::Remaining, "ST_SymDifference", 2, kDeterministic | kContext | kInnocuous,
     S_FIREWALL(S_ST_SymDifference_function), nullptr, nullptr, "g1, g2"},
    {S::Remaining, "ST_SymmetricDiff", 2, kDeterministic | kContext | kInnocuous,
     S_FIREWALL(S_ST_SymDifference_function), nullptr, nullptr, "g1, g2"},
    {S::Remaining, "ST_Union", 2, kDeterministic | kContext | kInnocuous,
     S_FIREWALL(S_ST_Union_function), nullptr, nullptr, "g1, g2"},
    {S::Remaining, "ST_Geometry", 2, kDeterministic | kContext | kInnocuous,
     S_FIREWALL(S_ST_Geometry_function), nullptr, nullptr, "text, srid"},
    {S::Remaining, "ST_Geometry", 7, kDeterministic | kContext | kInnocuous,
     S_FIREWALL(S_ST_Geometry_Circle_function), nullptr, nullptr, "x, y, z, m, radius, points, srid"},
    {S::Remaining, "ST_Geometry", 9, kDeterministic | kContext | kInnocuous,
     S_FIREWALL(S_ST_Geometry_Ellipse_function), nullptr, nullptr,
     "x, y, z, m, semi_major_axis, semi_minor_axis, rotation, points, srid"},
    {S::Remaining, "ST_Geometry", 10, kDeterministic | kContext | kInnocuous,
     S_FIREWALL(S_ST_Geometry_Wedge_function), nullptr, nullptr,
     "x, y, z, m, start_angle, end_angle, outer_radius, inner_radius, points, srid"},
    {S::Remaining, "ST_Point", 2, kDeterministic | kContext | kInnocuous,
     S_FIREWALL(S_ST_Point_function), nullptr, nullptr, "text, srid"},
    {S::Remaining, "ST_Point", 3, kDeterministic | kContext | kInnocuous,
     S_FIREWALL(S_ST_PointXY_function), nullptr, nullptr, "x, y, srid"},
    {S::Remaining, "ST_Point", 5, kDeterministic | kContext | kInnocuous,
     S_FIREWALL(S_ST_PointXYZM_function), nullptr, nullptr, "x, y, z, m, srid"},
    {S::Remaining, "ST_LineString", 2, kDeterministic | kContext | kInnocuous,
     S_FIREWALL(S_ST_LineString_function), nullptr, nullptr, "text, srid"},
    {S::Remaining, "ST_Curve", 2, kDeterministic | kContext | kInnocuous,
     S_FIREWALL(S_ST_Curve_function), nullptr, nullptr, "text, srid"},
    {S::Remaining, "ST_Polygon", 2, kDeterministic | kContext | kInnocuous,
     S_FIREWALL(S_ST_Polygon_function), nullptr, nullptr, "text, srid"},
    {S::Remaining, "ST_Surface", 2, kDeterministic | kContext | kInnocuous,
     S_FIREWALL(S_ST_Surface_function), nullptr, nullptr, "text, srid"},
    {S::Remaining, "ST_MultiPoint", 2, kDeterministic | kContext | kInnocuous,
     S_FIREWALL(S_ST_MultiPoint_function), nullptr, nullptr, "text, srid"},
    {S::Remaining, "ST_MultiLineString", 2, kDeterministic | kContext | kInnocuous,
     S_FIREWALL(S_ST_MultiLineString_function), nullptr, nullptr, "text, srid"},
    {S::Remaining, "ST_MultiPolygon", 2, kDeterministic | kContext | kInnocuous,
     S_FIREWALL(S_ST_MultiPolygon_function), nullptr, nullptr, "text, srid"},
    {S::Remaining, "ST_Transform", 2, kDeterministic | kContext | kInnocuous,
     S_FIREWALL(S_ST_Transform_function), nullptr, nullptr, "g, srid"},
    {S::Remaining, "ST_Transform", 3, kDeterministic | kContext | kInnocuous,
     S_FIREWALL(S_ST_TransformGeogTran_function), nullptr, nullptr, "g, srid, transformation"},
    {S::Remaining, "ST_X", 1, kDeterministic | kContext | kInnocuous, S_FIREWALL(S_ST_X_function), nullptr, nullptr, "g"},
    {S::Remaining, "ST_X", 2, kDeterministic | kContext | kInnocuous, S_FIREWALL(S_ST_XSet_function), nullptr, nullptr, "g, x"},
    {S::Remaining, "ST_Y", 1, kDeterministic | kContext | kInnocuous, S_FIREWALL(S_ST_Y_function), nullptr, nullptr, "g"},
    {S::Remaining, "ST_Y", 2, kDeterministic | kContext | kInnocuous, S_FIREWALL(S_ST_YSet_function), nullptr, nullptr, "g, y"},
    {S::Remaining, "ST_Z", 1, kDeterministic | kContext | kInnocuous, S_FIREWALL(S_ST_Z_function), nullptr, nullptr, "g"},
    {S::Remaining, "ST_Z", 2, kDeterministic | kContext | kInnocuous, S_FIREWALL(S_ST_ZSet_function), nullptr, nullptr, "g, z"},
    {S::Remaining, "ST_M", 1, kDeterministic | kContext | kInnocuous, S_FIREWALL(S_ST_M_function), nullptr, nullptr, "g"},
    {S::Remaining, "ST_M", 2, kDeterministic | kContext | kInnocuous, S_FIREWALL(S_ST_MSet_function), nullptr, nullptr, "g, m"},
    {S::Remaining, "ST_MinX", 1, kDeterministic | kContext | kInnocuous, S_FIREWALL(S_ST_MinX_function), nullptr, nullptr, "g"},
    {S::Remaining, "ST_MaxX", 1, kDeterministic | kContext | kInnocuous, S_FIREWALL(S_ST_MaxX_function), nullptr, nullptr, "g"},
    {S::Remaining, "ST_MinY", 1, kDeterministic | kContext | kInnocuous, S_FIREWALL(S_ST_MinY_function), nullptr, nullptr, "g"},
    {S::Remaining, "ST_MaxY", 1, kDeterministic | kContext | kInnocuous, S_FIREWALL(S_ST_MaxY_function), nullptr, nullptr, "g"},
    {S::Remaining, "ST_MinZ", 1, kDeterministic | kContext | kInnocuous, S_FIREWALL(S_ST_MinZ_function), nullptr, nullptr, "g"},
    {S::Remaining, "ST_MaxZ", 1, kDeterministic | kContext | kInnocuous, S_FIREWALL(S_ST_MaxZ_function), nullptr, nullptr, "g"},
    {S::Remaining, "ST_MinM", 1, kDeterministic | kContext | kInnocuous, S_FIREWALL(S_ST_MinM_function), nullptr, nullptr, "g"},
    {S::Remaining, "ST_MaxM", 1, kDeterministic | kContext | kInnocuous, S_FIREWALL(S_ST_MaxM_function), nullptr, nullptr, "g"},
    {S::Remaining, "ST_IsClosed", 1, kDeterministic | kContext | kInnocuous,
     S_FIREWALL(S_ST_IsClosed_function), nullptr, nullptr, "g"},
    {S::Remaining, "ST_IsRing", 1, kDeterministic | kContext | kInnocuous, S_FIREWALL(S_ST_IsRing_function), nullptr, nullptr, "g"},
    {S::Remaining, "ST_NumGeometries", 1, kDeterministic | kContext | kInnocuous,
     S_FIREWALL(S_ST_NumGeometries_function), nullptr, nullptr, "g"},
    {S::Remaining, "ST_GeometryN", 2, kDeterministic | kContext | kInnocuous,
     S_FIREWALL(S_ST_GeometryN_function), nullptr, nullptr, "g, n"},
    {S::Remaining, "ST_Numinteriorring", 1, kDeterministic | kContext | kInnocuous,
     S_FIREWALL(S_ST_Numinteriorring_function), nullptr, nullptr, "g"},
    {S::Remaining, "ST_InteriorRingN", 2, kDeterministic | kContext | kInnocuous,
     S_FIREWALL(S_ST_InteriorRingN_function), nullptr, nullptr, "g, n"},
    {S::Remaining, "ST_ExteriorRing", 1, kDeterministic | kContext | kInnocuous,
     S_FIREWALL(S_ST_ExteriorRing_function), nullptr, nullptr, "g"},
    // Linear referencing.
    {S::Remaining, "ST_LocateAlong", 2, kDeterministic | kContext | kInnocuous,
     S_FIREWALL(S_ST_LocateAlong_function), nullptr, nullptr, "g, measure"},
    {S::Remaining, "ST_LocateBetween", 3, kDeterministic | kContext | kInnocuous,
     S_FIREWALL(S_ST_LocateBetween_function), nullptr, nullptr, "g, from_measure, to_measure"},
    // Geometry aggregates over the overlay operations.
    {S::Remaining, "ST_Aggr_Intersection", 1, kDeterministic | kContext | kInnocuous,
     nullptr, S_FIREWALL(S_ST_AggrIntersection_Step_function), S_FIREWALL(S_ST_AggrIntersection_Final_function), "g"},
    {S::Remaining, "ST_Aggr_Union", 1, kDeterministic | kContext | kInnocuous,
     nullptr, S_FIREWALL(S_ST_AggrUnion_Step_function), S_FIREWALL(S_ST_AggrUnion_Final_function), "g"},
    {S::Remaining, "ST_Aggr_ConvexHull", 1, kDeterministic | kContext | kInnocuous,
     nullptr, S_FIREWALL(S_ST_AggrConvexHull_Step_function), S_FIREWALL(S_ST_AggrConvexHull_Final_function), "g"},
    // GML goes through GDAL, loaded from a library named by the environment: top-level SQL only.
    {S::Remaining, "ST_AsGML", 1, kDeterministic | kContext | kTopLevelOnly,
     S_FIREWALL(S_ST_AsGML_function), nullptr, nullptr, "g"},
    {S::Remaining, "ST_AsGML", 2, kDeterministic | kContext | kTopLevelOnly,
     S_FIREWALL(S_ST_AsGML_function), nullptr, nullptr, "g, gml_id"},
    {S::Remaining, "ST_GeomFromGML", 1, kDeterministic | kContext | kTopLevelOnly,
     S_FIREWALL(S_ST_GeomFromGML_function), nullptr, nullptr, "gml"},
    {S::Remaining, "ST_GeomFromGML", 2, kDeterministic | kContext | kTopLevelOnly,
     S_FIREWALL(S_ST_GeomFromGML_function), nullptr, nullptr, "gml, srid"},
    // Next_RowID consumes generator ids: callable from top-level SQL only. Next_GlobalID draws a
    // random GUID and is innocuous as SQLite's random() is; PondrelType answers from the tables of
    // a database the argument names and is not.
    {S::Remaining, "Next_RowID", 2, kTopLevelOnly, S_FIREWALL(S_Next_RowID_function), nullptr, nullptr, "db, table"},
    {S::Remaining, "Next_RowID", 1, kTopLevelOnly, S_FIREWALL(S_Next_RowID_function), nullptr, nullptr, "table"},
    {S::Remaining, "Next_GlobalID", 0, kInnocuous, S_FIREWALL(S_Next_GlobalID_function), nullptr, nullptr, ""},
    {S::Remaining, "PondrelType", -1, kDeterministic | kContext, S_FIREWALL(S_PondrelType_function), nullptr, nullptr, "[db]"},
    // The checks of geometry columns at the write: called by the connection's TEMP triggers
    // (which top-level-only functions may serve) and never from a view, trigger or schema of a
    // database being read, since the rewrite and the refresh change rows and triggers.
    {S::Remaining, "GeometryColumnCheck", 2, kContext | kTopLevelOnly, S_FIREWALL(S_GeometryColumnCheck_function), nullptr,
     nullptr, "g, check"},
    {S::Remaining, "GeometryColumnCheck", 3, kContext | kTopLevelOnly, S_FIREWALL(S_GeometryColumnCheck_function), nullptr,
     nullptr, "g, check, written"},
    {S::Remaining, "GeometryColumnShape", 3, kContext | kTopLevelOnly, S_FIREWALL(S_GeometryColumnShape_function), nullptr,
     nullptr, "g, check, rowid"},
    {S::Remaining, "GeometryColumnsChanged", 0, kContext | kTopLevelOnly, S_FIREWALL(S_GeometryColumnsChanged_function), nullptr,
     nullptr, ""},
    {S::Remaining, "RefreshGeometryColumnChecks", -1, kContext | kTopLevelOnly, S_FIREWALL(S_RefreshGeometryColumnChecks_function),
     nullptr, nullptr, "[db]"},
};

static_assert(std::size(kRows) <= kFunctionRowRoom, "FunctionsRegistered has no room for every row");

}  // namespace

std::span<const FunctionRow> S_function_rows() { return {std::begin(kRows), std::end(kRows)}; }

int S_function_flags(const FunctionRow& row, int host_version)
{
    int flags = SQLITE_ANY;
    if (row.deterministic() && host_version >= kDeterministicSince) flags |= SQLITE_DETERMINISTIC;
    if (row.top_level_only() && host_version >= kDirectOnlySince) flags |= SQLITE_DIRECTONLY;
    if (row.innocuous() && host_version >= kInnocuousSince) flags |= SQLITE_INNOCUOUS;
    return flags;
}

namespace {

// Functions SQLite itself may define under the same name and argument count. Removing our
// registration of one does not give SQLite's own back (SQLite then answers "wrong number of
// arguments"), so a load that fails leaves ours of these in place.
bool S_replaces_builtin(const FunctionRow& row)
{
    if (row.with_context()) return false;
    static constexpr const char* kNames[] = {"lower", "upper", "round", "acos", "asin", "atan", "cos", "cosh",
                                             "sin", "sinh", "tan", "tanh", "sign", "ceiling", "floor",
                                             "log", "log10", "mod", "power"};
    for (const char* name : kNames)
        if (sqlite3_stricmp(name, row.name) == 0) return true;
    return false;
}

int S_register_row(sqlite3* db, GlobalFuncInfo* info, const FunctionRow& row, int version)
{
    const int flags = S_function_flags(row, version);
    if (!row.with_context())
        return sqlite3_create_function(db, row.name, row.arg_count, flags, nullptr, row.scalar, row.step, row.final);
    // SQLite calls the destructor also when it refuses the registration.
    S_hold_GlobalFuncInfo(info);
    return sqlite3_create_function_v2(db, row.name, row.arg_count, flags, info, row.scalar, row.step, row.final,
                                      S_FIREWALL(S_free_GlobalFuncInfo));
}

}  // namespace

int S_register_function_stage(sqlite3* db, GlobalFuncInfo* info, FunctionStage stage, FunctionsRegistered* registered)
{
    const int version = sqlite3_libversion_number();
    const std::span<const FunctionRow> rows = S_function_rows();
    for (size_t i = 0; i < rows.size(); ++i) {
        const FunctionRow& row = rows[i];
        if (row.stage != stage || (row.geopackage_only() && !info->is_geopackage)) continue;
        // A refused row is marked too: SQLite may have registered it in one text encoding and
        // refused it in the next.
        registered->set(i);
        if (const int rc = S_register_row(db, info, row, version)) return rc;
    }
    return SQLITE_OK;
}

void S_remove_functions(sqlite3* db, const FunctionsRegistered& registered)
{
    const int version = sqlite3_libversion_number();
    const std::span<const FunctionRow> rows = S_function_rows();
    for (size_t i = 0; i < rows.size(); ++i) {
        if (!registered.test(i) || S_replaces_builtin(rows[i])) continue;
        // A registration without handlers removes the function (and releases its hold).
        sqlite3_create_function(db, rows[i].name, rows[i].arg_count, S_function_flags(rows[i], version), nullptr,
                                nullptr, nullptr, nullptr);
    }
}

int S_register_geopackage_functions(sqlite3* db, GlobalFuncInfo* info)
{
    const int version = sqlite3_libversion_number();
    const std::span<const FunctionRow> rows = S_function_rows();
    for (size_t i = 0; i < rows.size(); ++i) {
        if (!rows[i].geopackage_only()) continue;
        // SQLITE_BUSY: the function is there already and the running statement keeps it.
        const int rc = S_register_row(db, info, rows[i], version);
        if (rc != SQLITE_OK && rc != SQLITE_BUSY) return rc;
    }
    return SQLITE_OK;
}
