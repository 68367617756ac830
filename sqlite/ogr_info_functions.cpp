// The data-source functions ST_VogrListDrivers, ST_VogrListLayers, ST_VogrLayerInfo and
// ST_VogrLayerExtent, which look into OGR data sources without creating a table, and the
// layer descriptions they share with the st_vogrinfo table (geometry-type word, SRID text).
// Each call opens its data source read-only and closes it before it returns.
#include <stdio.h>
#include <string.h>
#include <strings.h>
#include "sqlite/error_reporting.h"
#include "sqlite/gdal_binding.h"
#include "sqlite/gdal_functions.h"

namespace {

// Spatial reference that GeoJSON layers without one are taken to have.
constexpr const char* kWgs84 =
    "GEOGCS[\"WGS 84\",DATUM[\"WGS_1984\",SPHEROID[\"WGS 84\",6378137,298.257223563,AUTHORITY[\"EPSG\",\"7030\"]],"
    "TOWGS84[0,0,0,0,0,0,0],AUTHORITY[\"EPSG\",\"6326\"]],PRIMEM[\"Greenwich\",0,AUTHORITY[\"EPSG\",\"8901\"]],"
    "UNIT[\"degree\",0.0174532925199433,AUTHORITY[\"EPSG\",\"9108\"]],AUTHORITY[\"EPSG\",\"4326\"]]";

// Filler for the second half of the binary extent. The two lower slots get it positive and the two
// upper slots negative, so there each lower bound stands above its upper bound.
constexpr double kNoRange = 9.999e35;

// The cast is unchecked: each SQL function here must be registered with a GlobalFuncInfo as its
// user data.
GlobalFuncInfo* S_info(sqlite3_context* context) { return static_cast<GlobalFuncInfo*>(sqlite3_user_data(context)); }

// Loads GDAL for a SQL function; 0 with the binding's message (or out of memory) set as the
// function's error.
bool S_load(sqlite3_context* context, GlobalFuncInfo* info)
{
    // S_OGR_Initialize returns 0 on success. A failure that leaves no text is taken as out of
    // memory, so error must start as null.
    char* error = nullptr;
    if (S_OGR_Initialize(info, &error) == 0) return true;
    if (!error) {
        sqlite3_result_error_nomem(context);
        return false;
    }
    // SQLite copies the text during this call, so it can be freed on the next line.
    sqlite3_result_error(context, error, -1);
    sqlite3_free(error);
    return false;
}

// A data source opened read-only for one call, closed on every path out.
class OpenSource {
public:
    // A failed open leaves handle_ null and does not throw or report. The caller must test get()
    // before it uses the source.
    OpenSource(sqlite3_context* context, GlobalFuncInfo* info, const char* name)
        : info_(info), mark_(info), handle_(S_OGR_Open(sqlite3_context_db_handle(context), info, name, 0))
    {
    }
    // Layers, definitions and driver names reached through the handle must not be used after this.
    // The SQL functions copy such names into their result text while the source is still open.
    ~OpenSource()
    {
        if (handle_) GDAL_CALL(info_, OGR_DS_Destroy)(handle_);
    }
    // A copy would destroy the same handle a second time.
    OpenSource(const OpenSource&) = delete;
    OpenSource& operator=(const OpenSource&) = delete;
    OGRDataSourceH get() const { return handle_; }
    const GdalErrorMark& mark() const { return mark_; }
    const GlobalFuncInfo* info() const { return info_; }

private:
    GlobalFuncInfo* info_;
    // Members are initialised in the order they are declared. The mark has to stand before handle_
    // so that since() covers the messages raised while the source was being opened.
    GdalErrorMark mark_;
    OGRDataSourceH handle_;
};

// The open failure of FUNCTION for NAME: the refusal, GDAL's text, or the short form.
void S_report_open_failure(sqlite3_context* context, const OpenSource& source, const char* function,
                           const char* name)
{
    // Each later explanation is asked for only while why is still null. GDAL's text comes from the
    // mark inside source, so source must still be alive when this is called.
    const char* why = S_OGR_DataSourceRefusal(sqlite3_context_db_handle(context), source.info(), name);
    if (!why) why = source.mark().since();
    if (!why) why = S_OGR_UnopenedReason(sqlite3_context_db_handle(context), name);
    if (why) db_report_message(context, "%s: Unable to open \"%s\": %s", function, name, why);
    else db_report_message(context, "%s: Unable to open \"%s\".", function, name);
}

// Reports a failed text build: out of memory, or a text too long for SQLite.
void S_report_text_error(sqlite3_context* context, int code)
{
    if (code == SQLITE_TOOBIG) sqlite3_result_error_toobig(context);
    else sqlite3_result_error_nomem(context);
}

// Hands a comma-joined text to SQLite: NULL when nothing was appended.
void S_result_joined(sqlite3_context* context, sqlite3_str* text)
{
    // Error code and length have to be read first, because sqlite3_str_finish destroys the
    // builder.
    const int code = sqlite3_str_errcode(text);
    const int length = sqlite3_str_length(text);
    char* joined = sqlite3_str_finish(text);
    // After an error the finished text is null, and sqlite3_free accepts null. Testing the code
    // before the length keeps a failed build from being returned as SQL NULL.
    if (code != SQLITE_OK) {
        sqlite3_free(joined);
        S_report_text_error(context, code);
    } else if (length == 0) {
        sqlite3_free(joined);
        sqlite3_result_null(context);
    } else {
        // Ownership of the text passes to SQLite, which releases it with sqlite3_free.
        sqlite3_result_text(context, joined, length, sqlite3_free);
    }
}

// The comma goes in front of an item once the text has content, so "a" and "b" give "a,b" with
// none at the end. Appends do nothing after the builder has failed, which lets callers check for
// errors once, when they finish the text.
void S_append_item(sqlite3_str* text, const char* item)
{
    if (sqlite3_str_length(text) > 0) sqlite3_str_appendchar(text, 1, ',');
    sqlite3_str_appendall(text, item);
}

// Argument INDEX as text for FUNCTION: null with the error set (type or out of memory).
const char* S_text_arg(sqlite3_context* context, sqlite3_value** argv, int index, const char* function)
{
    // The type must be text as passed: numbers, blobs and NULL are refused, not converted. The
    // message counts arguments from one, so index 0 is reported as argument 1.
    if (sqlite3_value_type(argv[index]) != SQLITE_TEXT) {
        db_report_message(context, "Invalid type for argument %d for %s", index + 1, function);
        return nullptr;
    }
    // The value is known to be text, so a null pointer here means that memory ran out. The pointer
    // belongs to the argument and is not freed by the caller.
    const char* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[index]));
    if (!text) sqlite3_result_error_nomem(context);
    return text;
}

// The name of the data source's driver, or "unknown".
const char* S_driver_name(const GlobalFuncInfo* info, OGRDataSourceH source)
{
    OGRSFDriverH driver = GDAL_CALL(info, OGR_DS_GetDriver)(source);
    const char* name = driver ? GDAL_CALL(info, OGR_Dr_GetName)(driver) : nullptr;
    return name ? name : "unknown";
}

// The layer LAYER of an open data source and its definition; null with the error set.
OGRFeatureDefnH S_layer_definition(sqlite3_context* context, const GlobalFuncInfo* info, OGRDataSourceH source,
                                   const char* layer, OGRLayerH* found)
{
    // Taken before the lookup, so that since() returns only what the two GDAL calls below have
    // raised.
    const GdalErrorMark mark(info);
    *found = GDAL_CALL(info, OGR_DS_GetLayerByName)(source, layer);
    if (!*found) {
        // The message is allocated for this caller, which frees it once SQLite has its copy. Null
        // means it could not be built for lack of memory.
        if (char* message = S_ogr_missing_layer_message(info, source, layer, mark.since())) {
            sqlite3_result_error(context, message, -1);
            sqlite3_free(message);
        } else {
            sqlite3_result_error_nomem(context);
        }
        return nullptr;
    }
    // The layer owns the definition, so neither this function nor its callers release it, and it
    // is usable only while the source is open.
    OGRFeatureDefnH definition = GDAL_CALL(info, OGR_L_GetLayerDefn)(*found);
    if (!definition) {
        if (const char* why = mark.since())
            db_report_message(context, "Unable to get definition for \"%s\": %s", layer, why);
        else db_report_message(context, "Unable to get definition for \"%s\".", layer);
    }
    return definition;
}

// Appends the triple of geometry field I (name, SRID, type); false on out of memory.
bool S_append_field_triple(const GlobalFuncInfo* info, OGRFeatureDefnH definition, int i, const char* driver,
                           sqlite3_str* text)
{
    // A field GDAL does not return still yields three items, "(unnamed),(unknown),GEOMETRY", so
    // the list keeps its groups of three. An ordinary field gives, for example,
    // "geom,4326,MULTIPOLYGON".
    OGRGeomFieldDefnH field = GDAL_CALL(info, OGR_FD_GetGeomFieldDefn)(definition, i);
    const char* name = field ? GDAL_CALL(info, OGR_GFld_GetNameRef)(field) : nullptr;
    S_append_item(text, name && *name ? name : "(unnamed)");
    const char* srid = nullptr;
    OGRSpatialReferenceH release = nullptr;
    // Negative means out of memory, 0 means no spatial reference, and 1 means srid is set.
    const int found = field ? S_ogr_field_srid(info, field, driver, &srid, &release) : 0;
    if (found < 0) return false;
    S_append_item(text, found ? srid : "(unknown)");
    // srid may point into this reference, so it is released only after the text has been appended,
    // which copies it.
    if (release) GDAL_CALL(info, OSRRelease)(release);
    S_append_item(text, S_ogr_geometry_type_name(field ? GDAL_CALL(info, OGR_GFld_GetType)(field) : 0));
    return true;
}

}  // namespace

// Returns text the caller must free with sqlite3_free, or null when memory runs out. For a layer
// "x" missing from a source with two layers and no GDAL text it reads: Unable to find layer "x".
// Its layers: "a", "b".
char* S_ogr_missing_layer_message(const GlobalFuncInfo* info, OGRDataSourceH source, const char* layer,
                                  const char* why)
{
    constexpr int kListed = 20;
    sqlite3_str* text = sqlite3_str_new(nullptr);
    if (why) sqlite3_str_appendf(text, "Unable to find layer \"%s\": %s", layer, why);
    else sqlite3_str_appendf(text, "Unable to find layer \"%s\".", layer);
    // Closes GDAL's text with a full stop if it has none, so that the layer list starts a new
    // sentence.
    if (why && why[strlen(why) - 1] != '.') sqlite3_str_appendchar(text, 1, '.');
    const int count = GDAL_CALL(info, OGR_DS_GetLayerCount)(source);
    if (count <= 0) sqlite3_str_appendall(text, " The data source has no layers.");
    else sqlite3_str_appendall(text, count == 1 ? " Its layer:" : " Its layers:");
    // Stops after kListed names to bound the message. With 25 layers it shows 20 names followed by
    // ", ... (25 in all)".
    for (int i = 0; i < count && i < kListed; ++i) {
        OGRLayerH found = GDAL_CALL(info, OGR_DS_GetLayer)(source, i);
        const char* name = found ? GDAL_CALL(info, OGR_L_GetName)(found) : nullptr;
        sqlite3_str_appendf(text, "%s \"%s\"", i ? "," : "", name ? name : "");
    }
    if (count > kListed) sqlite3_str_appendf(text, ", ... (%d in all)", count);
    if (count > 0) sqlite3_str_appendchar(text, 1, '.');
    return sqlite3_str_finish(text);
}

// The 2.5D bit is masked off first, so a type and its 2.5D form get the same word. Single and
// multi types share a word too: 3 and 6 both give MULTIPOLYGON.
const char* S_ogr_geometry_type_name(uint32_t type)
{
    switch (type & ~OGR_WKB_25D_BIT) {
    // The masked value is also 0 when the type is the 2.5D bit alone. Only a true 0 means any
    // geometry; the OGR_WKB_NONE case makes the same check.
    case 0: return type == 0 ? "GEOMETRY" : "(unknown)";
    case 1:
    case 4: return "MULTIPOINT";
    case 2:
    case 5: return "MULTILINESTRING";
    case 3:
    case 6: return "MULTIPOLYGON";
    case 7: return "GEOMETRYCOLLECTION";
    case OGR_WKB_NONE: return type == OGR_WKB_NONE ? "(none)" : "(unknown)";
    default: return "(unknown)";
    }
}

// Null with nomem false means there is no numeric code, which is not an error. The returned text
// belongs to srs and lasts no longer than it does. The identification step may write into srs, so
// pass a reference that may be changed.
const char* S_ogr_authority_code(const GlobalFuncInfo* info, OGRSpatialReferenceH srs, bool* nomem)
{
    *nomem = false;
    // Other failures are ignored on purpose: the reference may already carry a code that the
    // lookup below can find.
    if (GDAL_CALL(info, OSRAutoIdentifyEPSG)(srs) == OGRERR_NOT_ENOUGH_MEMORY) {
        *nomem = true;
        return nullptr;
    }
    // Stays null when none of the three tests holds, and GDAL then reads the authority of the root
    // node. A compound system uses its PROJCS part if that has an authority, otherwise its GEOGCS
    // part.
    const char* key = nullptr;
    if (GDAL_CALL(info, OSRIsProjected)(srs)) key = "PROJCS";
    else if (GDAL_CALL(info, OSRIsGeographic)(srs)) key = "GEOGCS";
    else if (GDAL_CALL(info, OSRIsCompound)(srs))
        key = GDAL_CALL(info, OSRGetAuthorityName)(srs, "PROJCS") ? "PROJCS" : "GEOGCS";
    const char* code = GDAL_CALL(info, OSRGetAuthorityCode)(srs, key);
    int value = 0;
    // The code must begin with an integer: "4326" passes and "CRS84" does not. The parsed value
    // serves only as this test, and the text itself is returned.
    if (!code || !*code || sscanf(code, "%d", &value) != 1) return nullptr;
    return code;
}

// Returns 1 with the SRID text, 0 when the field has no reference, or -1 when memory runs out.
// After 1 the caller must release the reference, but only once it has finished with the text,
// which may lie inside it.
int S_ogr_field_srid(const GlobalFuncInfo* info, OGRGeomFieldDefnH field, const char* driver_name, const char** out,
                     OGRSpatialReferenceH* release)
{
    *out = nullptr;
    *release = nullptr;
    OGRSpatialReferenceH own = GDAL_CALL(info, OGR_GFld_GetSpatialRef)(field);
    OGRSpatialReferenceH srs = nullptr;
    // Works on a clone because S_ogr_authority_code may change the reference, and the field's own
    // one belongs to GDAL.
    if (own) srs = GDAL_CALL(info, OSRClone)(own);
    else if (strcasecmp(driver_name, "GeoJSON") == 0) srs = GDAL_CALL(info, OSRNewSpatialReference)(kWgs84);
    else return 0;
    if (!srs) return -1;
    bool nomem = false;
    const char* code = S_ogr_authority_code(info, srs, &nomem);
    if (nomem) {
        // The output reference is still null at this point, so on failure the caller has nothing
        // to release.
        GDAL_CALL(info, OSRRelease)(srs);
        return -1;
    }
    *out = code ? code : "(unknown)";
    *release = srs;
    // A reference without a usable code also returns 1, with "(unknown)" as its text.
    return 1;
}

extern "C" void S_ST_VogrListDrivers_function(sqlite3_context* context, int, sqlite3_value**)
{
    GlobalFuncInfo* info = S_info(context);
    if (!S_load(context, info)) return;
    // Built with the connection, so that its length limit applies; exceeding it becomes the "too
    // big" error in S_result_joined.
    sqlite3_str* text = sqlite3_str_new(sqlite3_context_db_handle(context));
    const int count = GDAL_CALL(info, OGRGetDriverCount)();
    for (int i = 0; i < count; ++i) {
        OGRSFDriverH driver = GDAL_CALL(info, OGRGetDriver)(i);
        const char* name = driver ? GDAL_CALL(info, OGR_Dr_GetName)(driver) : nullptr;
        // Drivers without a name are skipped. If none is named, the result is NULL and not an
        // empty text.
        if (name) S_append_item(text, name);
    }
    S_result_joined(context, text);
}

extern "C" void S_ST_VogrListLayers_function(sqlite3_context* context, int, sqlite3_value** argv)
{
    const char* function = "ST_VogrListLayers";
    const char* name = S_text_arg(context, argv, 0, function);
    GlobalFuncInfo* info = S_info(context);
    // The argument is checked before GDAL is loaded, so a wrong type is reported even where GDAL
    // cannot be loaded.
    if (!name || !S_load(context, info)) return;
    OpenSource source(context, info, name);
    if (!source.get()) return S_report_open_failure(context, source, function, name);
    sqlite3_str* text = sqlite3_str_new(sqlite3_context_db_handle(context));
    const int count = GDAL_CALL(info, OGR_DS_GetLayerCount)(source.get());
    for (int i = 0; i < count; ++i) {
        OGRLayerH layer = GDAL_CALL(info, OGR_DS_GetLayer)(source.get(), i);
        const char* layer_name = layer ? GDAL_CALL(info, OGR_L_GetName)(layer) : nullptr;
        if (layer_name) S_append_item(text, layer_name);
    }
    // The text holds copies of the layer names, so it stays valid when source closes at the end of
    // this function.
    S_result_joined(context, text);
}

extern "C" void S_ST_VogrLayerInfo_function(sqlite3_context* context, int, sqlite3_value** argv)
{
    const char* function = "ST_VogrLayerInfo";
    const char* name = S_text_arg(context, argv, 0, function);
    // Leaves before the second argument is examined, so that a second message cannot replace the
    // first.
    if (!name) return;
    const char* layer_name = S_text_arg(context, argv, 1, function);
    GlobalFuncInfo* info = S_info(context);
    if (!layer_name || !S_load(context, info)) return;
    OpenSource source(context, info, name);
    if (!source.get()) return S_report_open_failure(context, source, function, name);
    // Needed for the SRID: a field without a reference gets the WGS 84 default only if the driver
    // is GeoJSON.
    const char* driver = S_driver_name(info, source.get());
    OGRLayerH layer = nullptr;
    OGRFeatureDefnH definition = S_layer_definition(context, info, source.get(), layer_name, &layer);
    if (!definition) return;
    const int fields = GDAL_CALL(info, OGR_FD_GetGeomFieldCount)(definition);
    // A layer without geometry still answers with one triple, so the result has the same form as
    // for other layers.
    if (fields == 0) {
        sqlite3_result_text(context, "(none),(unknown),(none)", -1, SQLITE_STATIC);
        return;
    }
    sqlite3_str* text = sqlite3_str_new(sqlite3_context_db_handle(context));
    for (int i = 0; i < fields; ++i) {
        if (!S_append_field_triple(info, definition, i, driver, text)) {
            // Finishing is what destroys the builder; the partial text it returns is then thrown
            // away.
            sqlite3_free(sqlite3_str_finish(text));
            sqlite3_result_error_nomem(context);
            return;
        }
    }
    S_result_joined(context, text);
}

extern "C" void S_ST_VogrLayerExtent_function(sqlite3_context* context, int argc, sqlite3_value** argv)
{
    const char* function = "ST_VogrLayerExtent";
    if (argc < 2 || argc > 4) return db_report_message(context, "Invalid number of arguments for %s", function);
    const char* name = S_text_arg(context, argv, 0, function);
    if (!name) return;
    const char* layer_name = S_text_arg(context, argv, 1, function);
    if (!layer_name) return;
    const char* field_name = nullptr;
    // NULL counts as an omitted field name, which lets a caller pass the fourth argument without
    // naming a field.
    if (argc >= 3 && sqlite3_value_type(argv[2]) != SQLITE_NULL) {
        if (!(field_name = S_text_arg(context, argv, 2, function))) return;
    }
    // The value is converted to an integer, so the text '2' selects form 2, while NULL becomes 0
    // and is refused below.
    const int form = argc == 4 ? sqlite3_value_int(argv[3]) : 1;
    if (form != 1 && form != 2)
        return db_report_message(context, "Invalid type or value for argument 4 for %s", function);
    GlobalFuncInfo* info = S_info(context);
    if (!S_load(context, info)) return;
    OpenSource source(context, info, name);
    if (!source.get()) return S_report_open_failure(context, source, function, name);
    OGRLayerH layer = nullptr;
    OGRFeatureDefnH definition = S_layer_definition(context, info, source.get(), layer_name, &layer);
    if (!definition) return;
    const int fields = GDAL_CALL(info, OGR_FD_GetGeomFieldCount)(definition);
    // With a single geometry field index 0 is used, and a field name given by the caller is not
    // looked up. A name is required only when there are several fields.
    int index = 0;
    if (fields == 0) return db_report_message(context, "Layer \"%s\" has no spatial columns", layer_name);
    if (fields > 1) {
        if (!field_name)
            return db_report_message(context, "\"%s\" has multiple geometry columns, but no geometry column was specified.",
                                     layer_name);
        index = GDAL_CALL(info, OGR_FD_GetGeomFieldIndex)(definition, field_name);
        if (index == -1) return db_report_message(context, "\"%s\" not found in \"%s\".", field_name, layer_name);
    }
    OGREnvelope envelope{};
    // The final 1 forces an answer: GDAL may read the whole layer to work out the extent if it is
    // not readily known.
    const OGRErr rc = GDAL_CALL(info, OGR_L_GetExtentEx)(layer, index, &envelope, 1);
    if (rc != OGRERR_NONE) return db_report_message(context, "Unable to get extent for \"%s\", OGR error %d", layer_name, rc);
    if (form == 1) {
        // The "!" flag keeps a decimal point in whole numbers, so a box from 10, 20 to 30, 40
        // reads "10.0,20.0,30.0,40.0".
        char* text = sqlite3_mprintf("%!.15g,%!.15g,%!.15g,%!.15g", envelope.MinX, envelope.MinY, envelope.MaxX,
                                     envelope.MaxY);
        if (!text) return sqlite3_result_error_nomem(context);
        sqlite3_result_text(context, text, -1, sqlite3_free);
        return;
    }
    const double box[8] = {envelope.MinX, envelope.MinY, envelope.MaxX, envelope.MaxY,
                           kNoRange,      kNoRange,      -kNoRange,     -kNoRange};
    // The blob is 64 bytes, eight doubles in the machine's own byte order. SQLite must copy it
    // because box lives on the stack.
    sqlite3_result_blob(context, box, sizeof box, SQLITE_TRANSIENT);
}
