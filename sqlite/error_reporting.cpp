// Formatting of the failure reports of SQL functions.
#include "sqlite/error_reporting.h"
#include "sqlite/coordref_from_srid.h"

#include <stdarg.h>
#include <string.h>
#include <strings.h>
#include "shape/kernel/sg_latitude_range.h"
#include "shape/model/sg_status.h"
#include "shape/model/sg_status_map.h"
#include "sqlite/db_messages.h"

namespace {

// Appended when a lookup met no coordinate-system table: the database has no catalog yet.
constexpr const char* kNoCatalogHint = "; run CreateOGCTables() (or CreateGpkgTables() for a GeoPackage) first";

// Whether SQLite's message says that the coordinate-system table of the native or the
// GeoPackage catalog is missing ("no such table: [<database>.]<table>").
bool S_names_missing_srs_table(const char* message)
{
    static constexpr char kPrefix[] = "no such table: ";
    // sizeof counts the terminating zero, so the 16-byte array gives a comparison of 15
    // characters, up to and including the blank after the colon.
    if (!message || strncmp(message, kPrefix, sizeof kPrefix - 1) != 0) return false;
    const char* table = message + sizeof kPrefix - 1;
    // The search for the last dot strips a database name: "main.gpkg_spatial_ref_sys" leaves
    // "gpkg_spatial_ref_sys", and a name without a dot is compared whole.
    if (const char* dot = strrchr(table, '.')) table = dot + 1;
    return strcasecmp(table, "st_spatial_reference_systems") == 0 || strcasecmp(table, "gpkg_spatial_ref_sys") == 0;
}

// Takes ownership of MESSAGE, which must come from SQLite's allocator. A null means that
// formatting it ran out of memory, so callers pass the result of sqlite3_mprintf on without
// testing it.
void S_result_error(sqlite3_context* context, char* message)
{
    if (!message) {
        sqlite3_result_error_nomem(context);
        return;
    }
    sqlite3_result_error(context, message, -1);
    // sqlite3_result_error has made its own copy of the text by now.
    sqlite3_free(message);
}

}  // namespace

extern "C" void db_report_sqlite_error(sqlite3_context* context, const char* function, int rc, int site)
{
    if (rc == SQLITE_NOMEM) {
        sqlite3_result_error_nomem(context);
        return;
    }
    // This is the text of the connection's latest failure, so a caller must report before it makes
    // another call on the connection; otherwise the text may no longer belong to RC.
    const char* text = sqlite3_errmsg(sqlite3_context_db_handle(context));
    const char* hint = S_names_missing_srs_table(text) ? kNoCatalogHint : "";
    S_result_error(context, site == DB_REPORT_NO_SITE
                                ? sqlite3_mprintf("%s failed with SQLite error %d:'%s'%s", function, rc, text, hint)
                                : sqlite3_mprintf("%s failed with SQLite error %d:'%s':[%d]%s", function, rc,
                                                  text, site, hint));
}

namespace {

// "<function> failed with KIV error <number>:'<text>[: <detail>]':[<site>]<hint>".
void S_report_kiv(sqlite3_context* context, const char* function, int number, const char* detail, int site,
                  const char* hint)
{
    // Tested before any formatting, which would itself have to allocate.
    if (number == DB_NOMEM) {
        sqlite3_result_error_nomem(context);
        return;
    }
    char text[DB_MESSAGE_BYTES];
    // Stays as the text if the lookup writes nothing for this number.
    strcpy(text, "Unknown error number");
    db_jx_error_get_string(number, text);
    // An SRID without a row is named after the text; a GeoPackage's is also told where EPSG's come from.
    int srid = 0, geopackage = 0;
    // Declared outside the branch because DETAIL may point into it until the message is formatted
    // below.
    char named[160];
    // The conditions run in this order so that a caller's own detail wins and the missing SRID is
    // asked for only when this error has none.
    if (number == DB_SRID_NOT_FOUND && !(detail && *detail) && S_take_missing_srid(&srid, &geopackage)) {
        snprintf(named, sizeof named,
                 geopackage ? "srid %d (not in gpkg_spatial_ref_sys; a GeoPackage made with CreateGpkgTables(NULL, "
                              "'epsg') holds every EPSG system)"
                            : "srid %d",
                 srid);
        detail = named;
    }
    // A null and an empty detail both choose the form without ": ". With detail "srid 99999" and
    // site 7 the message ends in ": srid 99999':[7]", followed by the hint.
    S_result_error(context, detail && *detail ? sqlite3_mprintf("%s failed with KIV error %d:'%s: %s':[%d]%s",
                                                                function, number, text, detail, site, hint)
                                              : sqlite3_mprintf("%s failed with KIV error %d:'%s':[%d]%s", function,
                                                                number, text, site, hint));
}

}  // namespace

extern "C" void db_report_kiv_error(sqlite3_context* context, const char* function, int number, int site)
{
    S_report_kiv(context, function, number, nullptr, site, "");
}

extern "C" void db_report_kiv_error_hint(sqlite3_context* context, const char* function, int number, int site,
                                         const char* hint)
{
    S_report_kiv(context, function, number, nullptr, site, hint);
}

extern "C" void db_report_kiv_error_detail(sqlite3_context* context, const char* function, int number,
                                           const char* detail, int site)
{
    S_report_kiv(context, function, number, detail, site, "");
}

extern "C" void db_report_shape_error(sqlite3_context* context, const char* function, int status, int site)
{
    // The null detail still lets S_report_kiv add the missing SRID when the status maps to
    // DB_SRID_NOT_FOUND.
    db_report_shape_error_detail(context, function, status, nullptr, site);
}

extern "C" void db_report_shape_error_detail(sqlite3_context* context, const char* function, int status,
                                             const char* detail, int site)
{
    if (status == -2018) {
        sqlite3_result_error_nomem(context);
        return;
    }
    db_report_kiv_error_detail(context, function, JXS_map_shape_error_to_kiv(status), detail, site);
}

extern "C" int db_latitude_past_pole_detail(const SgShape* a, const SgShape* b, char* out, int size)
{
    double latitude = 0;
    // B is examined only when A has no such latitude, so A's value is the one reported when both
    // have one. On 0, OUT is left untouched.
    if (!SgsShapeLatitudePastPole(a, &latitude) && !(b && SgsShapeLatitudePastPole(b, &latitude))) return 0;
    // The "!" flag of SQLite's printf keeps a digit after the decimal point, so 95 is written as
    // "95.0".
    sqlite3_snprintf(size, out, "latitude %!.15g is past a pole", latitude);
    return 1;
}

extern "C" void db_report_shape_error_of(sqlite3_context* context, const char* function, int status, int site,
                                         const SgShape* a, const SgShape* b)
{
    // Starts empty, so that another status, or shapes without such a latitude, report as if no
    // detail were given.
    char detail[64] = "";
    if (status == SG_COORD_OUT_OF_RANGE) db_latitude_past_pole_detail(a, b, detail, sizeof detail);
    db_report_shape_error_detail(context, function, status, detail, site);
}

extern "C" void db_report_linear_unit_error(sqlite3_context* context, const char* function, int site,
                                            const char* unit)
{
    // The everyday units by their names; the rest of the unit table is reached the same way.
    char* hint = sqlite3_mprintf(
        "; '%s' names no linear unit; accepted: Meter, Kilometer, Centimeter, Millimeter, Foot, Foot_US, Yard, "
        "Statute_Mile, US_Survey_Mile, Nautical_Mile, Fathom, Chain, Link (in any case, '_' or a blank between "
        "words), or a unit code such as 9036 for Kilometer",
        unit ? unit : "");
    if (!hint) {
        sqlite3_result_error_nomem(context);
        return;
    }
    S_report_kiv(context, function, JXS_map_shape_error_to_kiv(SG_INVALID_LINEAR_UNIT), nullptr, site, hint);
    // The report holds its own formatted copy of the hint.
    sqlite3_free(hint);
}

// FORMAT follows the rules of SQLite's printf, so %q and %Q work too. Text from a user belongs in
// the arguments, since a percent sign in FORMAT would be read as a conversion.
extern "C" void db_report_message(sqlite3_context* context, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    char* message = sqlite3_vmprintf(format, args);
    va_end(args);
    S_result_error(context, message);
}
