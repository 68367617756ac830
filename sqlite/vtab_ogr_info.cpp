// Module ST_VOGRINFO: what GDAL/OGR offers, as a read-only table. Without constraints it
// lists the registered drivers; with data_source = 'name' the layers of that data source;
// with layer = 'name' as well the geometry fields of that layer. Start-up creates
// temp.st_vogrinfo on every connection. Tables of the module are usable from top-level SQL
// only, so no view or trigger can make GDAL open a file.
#include <string.h>
#include "sqlite/gdal_binding.h"
#include "sqlite/vtab_modules.h"

namespace {

// SQLite numbers its versions as major * 1000000 + minor * 1000 + patch, so 3031000 is 3.31.0 and
// the 3026000 below is 3.26.0. Both are compared with the library loaded at run time.
constexpr int kVtabDirectOnlySince = 3031000;  // SQLITE_VTAB_DIRECTONLY
constexpr int kPlanRefusalSince = 3026000;     // SQLITE_CONSTRAINT from xBestIndex

// The values double as the plan number: BestIndex stores one in idxNum, SQLite hands it to Filter,
// and Filter keeps it in the cursor, where it decides what Next fetches and which columns have a
// value.
enum Listing { kNothing = 0, kDrivers = 1, kLayers = 2, kGeometryFields = 3 };
// The order must match the columns declared in S_VOGRINFO_Create, since SQLite passes column
// positions (kDataSource is 0, kGeometryType is 6).
enum Column { kDataSource, kLayer, kDriverName, kLayerName, kSpatialColumn, kSrid, kGeometryType };

// The base must stay the first member: SQLite only knows the sqlite3_vtab pointer, and the methods
// cast it back to this type. The context in info is borrowed and not freed with the table.
struct VogrInfoTable {
    sqlite3_vtab base;
    sqlite3* db;
    GlobalFuncInfo* info;
};

// State of one scan, again with the base first for the casts. The cursor owns only the data
// source; layer, definition and field are handles inside it and become invalid when it is
// destroyed.
struct VogrInfoCursor {
    sqlite3_vtab_cursor base;
    int filtered;
    int at_end;
    int listing;
    sqlite3_int64 row_number;  // rows produced so far: the rowid of the current row
    int row_count;
    OGRDataSourceH source;
    const char* driver_name;  // of the data source (listing 3)
    OGRSFDriverH driver;
    OGRLayerH layer;
    OGRFeatureDefnH definition;
    OGRGeomFieldDefnH field;
};

VogrInfoTable* S_table(sqlite3_vtab_cursor* cursor) { return reinterpret_cast<VogrInfoTable*>(cursor->pVtab); }

// Clearing the pointer makes a repeated call harmless, which matters because both Filter (through
// S_empty) and Close come here.
void S_close_source(VogrInfoCursor* cursor)
{
    if (cursor->source) GDAL_CALL(S_table(&cursor->base)->info, OGR_DS_Destroy)(cursor->source);
    cursor->source = nullptr;
}

// Leaves the cursor without rows and without a data source.
void S_empty(VogrInfoCursor* cursor)
{
    S_close_source(cursor);
    cursor->at_end = 1;
    cursor->row_number = 0;
    cursor->row_count = 0;
    // These handles may point into the source just destroyed, so none may survive into the next
    // scan.
    cursor->driver = cursor->layer = cursor->definition = cursor->field = nullptr;
}

// The row count of a listing over an open data source; the listing falls to 0 when the layer
// cannot be found.
int S_count_rows(VogrInfoCursor* cursor, const GlobalFuncInfo* info, const char* layer_name)
{
    switch (cursor->listing) {
    case kDrivers: return GDAL_CALL(info, OGRGetDriverCount)();
    case kLayers: return GDAL_CALL(info, OGR_DS_GetLayerCount)(cursor->source);
    // Besides counting, this case sets the definition that Next reads the fields from and the
    // driver name that the srid column needs. An unknown layer gives an empty result, not an
    // error.
    case kGeometryFields: {
        OGRLayerH layer = GDAL_CALL(info, OGR_DS_GetLayerByName)(cursor->source, layer_name);
        cursor->definition = layer ? GDAL_CALL(info, OGR_L_GetLayerDefn)(layer) : nullptr;
        if (!cursor->definition) {
            cursor->listing = kNothing;
            return 0;
        }
        OGRSFDriverH driver = GDAL_CALL(info, OGR_DS_GetDriver)(cursor->source);
        const char* name = driver ? GDAL_CALL(info, OGR_Dr_GetName)(driver) : nullptr;
        cursor->driver_name = name ? name : "unknown";
        return GDAL_CALL(info, OGR_FD_GetGeomFieldCount)(cursor->definition);
    }
    default: return 0;
    }
}

// The srid column: the authority code as GDAL gives it or "(unknown)"; NULL without a
// spatial reference.
int S_srid_column(const GlobalFuncInfo* info, const VogrInfoCursor* cursor, sqlite3_context* context)
{
    const char* srid = nullptr;
    OGRSpatialReferenceH release = nullptr;
    // A negative answer is reported as out of memory, zero leaves the result unset, which SQLite
    // reads as NULL, and a positive one comes with text in srid.
    const int found = cursor->field ? S_ogr_field_srid(info, cursor->field, cursor->driver_name, &srid, &release) : 0;
    if (found < 0) {
        sqlite3_result_error_nomem(context);
        return SQLITE_NOMEM;
    }
    // SQLITE_TRANSIENT makes SQLite copy the text at once. The copy has to come before the release
    // below, as the text may belong to the spatial reference.
    if (found) sqlite3_result_text(context, srid, -1, SQLITE_TRANSIENT);
    if (release) GDAL_CALL(info, OSRRelease)(release);
    return SQLITE_OK;
}

}  // namespace

extern "C" int S_VOGRINFO_Create(sqlite3* db, void* aux, int argc, const char* const* argv, sqlite3_vtab** out,
                                 char** err)
{
    *out = nullptr;
    // The first three entries of argv are the module, database and table names, so a fourth is the
    // first argument written in the parentheses; the module takes none.
    if (argc >= 4) {
        *err = sqlite3_mprintf("Unable to create %s.%s, too many arguments for %s", argv[1], argv[2], argv[0]);
        return SQLITE_ERROR;
    }
    auto* table = static_cast<VogrInfoTable*>(sqlite3_malloc(sizeof(VogrInfoTable)));
    if (!table) return SQLITE_ERROR;
    // sqlite3_malloc does not clear memory, and zErrMsg must start as null because BestIndex frees
    // it before setting a message.
    table->base = sqlite3_vtab{};
    table->db = db;
    table->info = static_cast<GlobalFuncInfo*>(aux);
    const int rc = sqlite3_declare_vtab(db,
                                        "CREATE TABLE st_vogrinfo (data_source     HIDDEN text,layer           HIDDEN text,"
                                        "driver_name     clob,layer_name      clob,spatial_column  text(32),"
                                        "srid            int32,geometry_type   text(24))");
    if (rc != SQLITE_OK) {
        sqlite3_free(table);
        return rc;
    }
    // SQLite accepts this call only while a table is being created or connected, so it cannot move
    // out of the constructor.
    if (sqlite3_libversion_number() >= kVtabDirectOnlySince) sqlite3_vtab_config(db, SQLITE_VTAB_DIRECTONLY);
    *out = &table->base;
    return SQLITE_OK;
}

extern "C" int S_VOGRINFO_Disconnect(sqlite3_vtab* table)
{
    sqlite3_free(table);
    return SQLITE_OK;
}

// Picks the listing from the equality constraints on the two hidden columns and arranges for their
// values to reach Filter.
extern "C" int S_VOGRINFO_BestIndex(sqlite3_vtab* vtab, sqlite3_index_info* index)
{
    auto* table = reinterpret_cast<VogrInfoTable*>(vtab);
    char* error = nullptr;
    // GDAL is initialized here and not in Create, so creating the table does not depend on it.
    // Planning comes before Filter, which relies on this having succeeded. The message passes to
    // zErrMsg, which SQLite frees; a failure without one counts as out of memory.
    if (S_OGR_Initialize(table->info, &error) != 0) {
        sqlite3_free(vtab->zErrMsg);
        vtab->zErrMsg = error;
        return error ? SQLITE_ERROR : SQLITE_NOMEM;
    }
    int source = -1, layer = -1;
    bool source_wanted = false, layer_wanted = false;
    for (int i = 0; i < index->nConstraint; ++i) {
        const auto& c = index->aConstraint[i];
        if (c.op != SQLITE_INDEX_CONSTRAINT_EQ) continue;
        // A constraint can be present but unusable. For a join on v.data_source = t.path, a plan
        // that reads v first has no path yet: source_wanted becomes true while source stays -1.
        source_wanted = source_wanted || c.iColumn == kDataSource;
        layer_wanted = layer_wanted || c.iColumn == kLayer;
        if (!c.usable) continue;
        if (c.iColumn == kDataSource) source = i;
        else if (c.iColumn == kLayer) layer = i;
    }
    // Only a query with no data_source constraint at all is an error. One that is merely unusable
    // in this plan is handled below, since another join order may still supply it.
    if (layer >= 0 && source < 0 && !source_wanted) {
        sqlite3_free(vtab->zErrMsg);
        vtab->zErrMsg = sqlite3_mprintf("Layer may not be specified without data_source.");
        return SQLITE_ERROR;
    }
    // The hidden columns read NULL, so a listing that leaves out a data source or layer that a
    // join supplies later would match nothing: only the plan that takes them is usable.
    if ((source_wanted && source < 0) || (layer_wanted && layer < 0)) {
        // SQLITE_CONSTRAINT makes the planner drop this plan and try others. Older libraries would
        // take it as a failure, so they get a plan so costly that it is avoided, and one that
        // yields no rows if chosen.
        if (sqlite3_libversion_number() >= kPlanRefusalSince) return SQLITE_CONSTRAINT;
        index->idxNum = kNothing;
        index->estimatedCost = 1e300;
        return SQLITE_OK;
    }
    // A usable layer implies a usable data source here, because the checks above have returned in
    // the other cases. With both given the plan is 3, with a data source alone 2, with neither 1.
    index->idxNum = layer >= 0 ? kGeometryFields : source >= 0 ? kLayers : kDrivers;
    index->estimatedCost = 10.0;
    for (int i = 0; i < index->nConstraint; ++i) {
        if (!index->aConstraint[i].usable) continue;
        const bool used = i == source || i == layer;
        // argvIndex counts from 1, and 0 passes nothing: the data source arrives in Filter as
        // argv[0] and the layer as argv[1], whatever their order in the query.
        index->aConstraintUsage[i].argvIndex = i == source ? 1 : i == layer ? 2 : 0;
        // Asks SQLite not to check the used constraints again; the hidden columns read NULL, so a
        // second check would reject the rows.
        index->aConstraintUsage[i].omit = used ? 1 : 0;
    }
    return SQLITE_OK;
}

extern "C" int S_VOGRINFO_Open(sqlite3_vtab*, sqlite3_vtab_cursor** out)
{
    auto* cursor = static_cast<VogrInfoCursor*>(sqlite3_malloc(sizeof(VogrInfoCursor)));
    if (!cursor) return SQLITE_NOMEM;
    // The zeroed source pointer lets the first Filter, or a Close without any Filter, run
    // S_close_source on a fresh cursor.
    memset(cursor, 0, sizeof *cursor);
    cursor->at_end = 1;
    *out = &cursor->base;
    return SQLITE_OK;
}

extern "C" int S_VOGRINFO_Close(sqlite3_vtab_cursor* base)
{
    auto* cursor = reinterpret_cast<VogrInfoCursor*>(base);
    // Must precede the free, as closing the source reaches the context through the cursor.
    S_close_source(cursor);
    sqlite3_free(cursor);
    return SQLITE_OK;
}

extern "C" int S_VOGRINFO_Filter(sqlite3_vtab_cursor* base, int plan, const char*, int argc, sqlite3_value** argv)
{
    auto* cursor = reinterpret_cast<VogrInfoCursor*>(base);
    VogrInfoTable* table = S_table(base);
    const GlobalFuncInfo* info = table->info;
    // SQLite may filter the same cursor many times, for instance once per outer row of a join, so
    // the previous source is closed first. The early returns below also rely on at_end being set
    // here.
    S_empty(cursor);
    cursor->filtered = 1;
    cursor->listing = plan;
    const char* source_name = nullptr;
    const char* layer_name = nullptr;
    if (plan == kLayers || plan == kGeometryFields) {
        const int wanted = plan == kLayers ? 1 : 2;
        for (int i = 0; i < wanted; ++i) {
            // A NULL or a number cannot name a source or layer, so such a value gives no rows
            // instead of an error.
            if (i >= argc || sqlite3_value_type(argv[i]) != SQLITE_TEXT) {
                cursor->listing = kNothing;
                return SQLITE_OK;
            }
        }
        source_name = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
        if (plan == kGeometryFields) layer_name = reinterpret_cast<const char*>(sqlite3_value_text(argv[1]));
        // The values are known to be text by now, so a null pointer can only mean that memory ran
        // out.
        if (!source_name || (plan == kGeometryFields && !layer_name)) return SQLITE_NOMEM;
        cursor->source = S_OGR_Open(table->db, table->info, source_name, 0);
        // A source that cannot be opened also reads as an empty listing, so one bad name in a join
        // does not stop the query.
        if (!cursor->source) {
            cursor->listing = kNothing;
            return SQLITE_OK;
        }
    }
    cursor->row_count = S_count_rows(cursor, info, layer_name);
    if (cursor->row_count > 0) {
        cursor->at_end = 0;
        cursor->row_number = 0;
        // SQLite expects Filter to leave the cursor on the first row, so Next is called to fetch
        // item 0.
        return S_VOGRINFO_Next(base);
    }
    return SQLITE_OK;
}

// Fetches the item at index row_number, then increments it. With three rows, Filter's call fetches
// item 0 and leaves 1, two more calls reach item 2 and leave 3, and the following call finds 3 >=
// 3 and ends the scan.
extern "C" int S_VOGRINFO_Next(sqlite3_vtab_cursor* base)
{
    auto* cursor = reinterpret_cast<VogrInfoCursor*>(base);
    const GlobalFuncInfo* info = S_table(base)->info;
    if (cursor->row_number >= cursor->row_count) {
        cursor->at_end = 1;
        return SQLITE_OK;
    }
    const int item = static_cast<int>(cursor->row_number);
    switch (cursor->listing) {
    case kDrivers: cursor->driver = GDAL_CALL(info, OGRGetDriver)(item); break;
    case kLayers: cursor->layer = GDAL_CALL(info, OGR_DS_GetLayer)(cursor->source, item); break;
    case kGeometryFields: cursor->field = GDAL_CALL(info, OGR_FD_GetGeomFieldDefn)(cursor->definition, item); break;
    default: cursor->at_end = 1; return SQLITE_OK;
    }
    ++cursor->row_number;
    return SQLITE_OK;
}

extern "C" int S_VOGRINFO_EOD(sqlite3_vtab_cursor* base) { return reinterpret_cast<VogrInfoCursor*>(base)->at_end; }

// Each visible column has a value in one listing only and reads NULL in the others.
extern "C" int S_VOGRINFO_Column(sqlite3_vtab_cursor* base, sqlite3_context* context, int column)
{
    auto* cursor = reinterpret_cast<VogrInfoCursor*>(base);
    const GlobalFuncInfo* info = S_table(base)->info;
    const char* text = nullptr;
    switch (column) {
    case kDriverName:
        if (cursor->listing == kDrivers && cursor->driver) text = GDAL_CALL(info, OGR_Dr_GetName)(cursor->driver);
        break;
    case kLayerName:
        if (cursor->listing == kLayers && cursor->layer) text = GDAL_CALL(info, OGR_L_GetName)(cursor->layer);
        break;
    case kSpatialColumn:
        if (cursor->listing == kGeometryFields && cursor->field) {
            text = GDAL_CALL(info, OGR_GFld_GetNameRef)(cursor->field);
            if (!text || !*text) text = "(unnamed)";
        }
        break;
    case kSrid:
        // S_srid_column sets the result itself, so this returns past the shared ending, which
        // would overwrite it with NULL.
        if (cursor->listing == kGeometryFields) return S_srid_column(info, cursor, context);
        break;
    case kGeometryType:
        if (cursor->listing == kGeometryFields && cursor->field)
            text = S_ogr_geometry_type_name(GDAL_CALL(info, OGR_GFld_GetType)(cursor->field));
        break;
    default: break;  // the hidden columns read NULL
    }
    // The text is copied because GDAL owns the names, and they may go away with the data source.
    if (text) sqlite3_result_text(context, text, -1, SQLITE_TRANSIENT);
    else sqlite3_result_null(context);
    return SQLITE_OK;
}

// Rowids run from 1 within a scan and start again with each Filter, so they give a position in the
// listing, not a lasting key.
extern "C" int S_VOGRINFO_Rowid(sqlite3_vtab_cursor* base, sqlite3_int64* rowid)
{
    *rowid = reinterpret_cast<VogrInfoCursor*>(base)->row_number;
    return SQLITE_OK;
}
