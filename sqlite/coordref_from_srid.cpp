// SRID to coordinate reference through the catalog's spatial reference table, with the
// per-connection cache keyed by SRID and database name. The database name goes into the SQL
// as a quoted identifier and the SRID as a bound value.
#include "sqlite/coordref_from_srid.h"

#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include "shape/model/sg_coordref.h"
#include "shape/model/sg_memory.h"
#include "shape/model/sg_status_map.h"
#include "shape/model/sg_units.h"
#include "shape/model/support/jxs_wstring.h"
#include "sqlite/db_queries.h"
#include "sqlite/sql_identifiers.h"
#include "sqlite/sql_text.h"

namespace {

constexpr int kDescriptionBytes = 3072;

// "<quoted database>.<table>" or "<table>" for an empty database name, with the columns. The
// temp schema, too, gets the bare name: a temp table's geometries take their systems from a
// catalog in temp if there is one, else from main's (SQLite looks in temp first).
int S_build_query(const WChar* database, const char* select, const char* table, const char* where,
                  SQLstring* sql)
{
    if (S_SQLstring_concat(sql, select) || S_SQLstring_concat(sql, " FROM ")) return SQLITE_NOMEM;
    if (database && database[0] && S_ascii_casecmpW(database, u"temp") != 0) {
        if (S_SQLstring_concat_identifierW(sql, database) || S_SQLstring_concat(sql, ".")) return SQLITE_NOMEM;
    }
    if (S_SQLstring_concat(sql, table) || S_SQLstring_concat(sql, where)) return SQLITE_NOMEM;
    return SQLITE_OK;
}

// Prepares the lookup and steps it: SQLITE_ROW with a row, SQLITE_DONE without, or an error.
int S_query_row(sqlite3* db, const SQLstring& sql, int srid, sqlite3_stmt** stmt)
{
    int rc = sqlite3_prepare16_v2(db, sql.buffer, -1, stmt, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_bind_int(*stmt, 1, srid);
    if (rc == SQLITE_OK) rc = sqlite3_step(*stmt);
    return rc;
}

int S_fill_geopackage(sqlite3_stmt* stmt, int srid, SgCoordRef* cr, int* status)
{
    const int code = sqlite3_column_int(stmt, 1);
    const char* definition = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    int st = SgCoordRefSetByDescription(cr, definition ? definition : "");
    if (st == -2025 || !definition) {
        const char* organization = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 2));
        if (!organization && sqlite3_column_type(stmt, 2) != SQLITE_NULL) return SQLITE_NOMEM;
        // Neither a definition nor an organization: the entry describes no system.
        if (!organization) {
            *status = -2025;
            return SQLITE_OK;
        }
        if (!strcasecmp(organization, "EPSG") || !strcasecmp(organization, "TOLV")) {
            st = SgCoordRefSetById(cr, code);
        } else if (!strcasecmp(organization, "NONE") && (code == -1 || code == 0)) {
            *status = S_set_unknown_coordref(cr);
            if (!*status) cr->srid = srid;
            return SQLITE_OK;
        } else {
            *status = -2025;
            return SQLITE_OK;
        }
    }
    if (st) {
        *status = st;
        return SQLITE_OK;
    }
    if ((st = SgCoordRefSetSrId(cr, srid))) {
        *status = st;
        return SQLITE_OK;
    }
    st = JXS_coordref_get_default_offsets_units_using_cs(cr->coordsys, 0x90080, cr);
    if (st) *status = st == -142 ? -2024 : st;
    return SQLITE_OK;
}

int S_fill_native(sqlite3_stmt* stmt, int srid, SgCoordRef* cr, int* status)
{
    auto d = [&](int i) { return sqlite3_column_double(stmt, i); };
    const char* srtext = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 8));
    int st = SgCoordRefSetXY(cr, d(0), d(1), d(2));
    if (!st) st = SgCoordRefSetZ(cr, d(3), d(4));
    if (!st) st = SgCoordRefSetM(cr, d(5), d(6));
    if (!st) cr->precision_flags = sqlite3_column_int(stmt, 7);
    if (!st) st = SgCoordRefSetByDescription(cr, srtext ? srtext : "");
    // The description resets the SRID, so the SRID is set after it.
    if (!st) st = SgCoordRefSetSrId(cr, srid);
    *status = st;
    return SQLITE_OK;
}

int S_cache_append(GlobalFuncInfo* info, const WChar* database, int geopackage, SgCoordRef* cr)
{
    WChar* name = JXS_wstrdup(database ? database : u"");
    if (!name) return SQLITE_NOMEM;
    const int64_t bytes = static_cast<int64_t>(info->srid_cache_count + 1) * sizeof(SridCacheEntry);
    void* grown = sqlite3_realloc64(info->srid_cache, static_cast<sqlite3_uint64>(bytes));
    if (!grown) {
        free(name);
        return SQLITE_NOMEM;
    }
    info->srid_cache = static_cast<SridCacheEntry*>(grown);
    info->srid_cache[info->srid_cache_count++] = {cr, name, geopackage};
    return SQLITE_OK;
}

bool S_same_name(const WChar* a, const WChar* b)
{
    while (*a && *a == *b) ++a, ++b;
    return *a == *b;
}

}  // namespace

extern "C" int S_set_unknown_coordref(SgCoordRef* cr)
{
    SgsFree(cr->srtext);
    cr->srtext = nullptr;
    if (cr->coordsys || cr->vertcs) {
        // No coordinate system: an unknown description drops both systems.
        if (int st = SgCoordRefSetByDescription(cr, "UNKNOWN")) return st;
    }
    if (int st = SgCoordRefSetPrecision(cr, 64)) return st;
    if (int st = SgCoordRefSetXY(cr, -45035996.0495, -45035996.0495, 10000000.0)) return st;
    if (int st = SgCoordRefSetZ(cr, -100000.0, 10000.0)) return st;
    if (int st = SgCoordRefSetM(cr, -100000.0, 10000.0)) return st;
    if (int st = SgCoordRefSetXYClusterTol(cr, 0.000001)) return st;
    if (int st = SgCoordRefSetZClusterTol(cr, 0.001)) return st;
    if (int st = SgCoordRefSetMClusterTol(cr, 0.001)) return st;
    auto* text = static_cast<char*>(SgsCalloc(1, kDescriptionBytes));
    if (!text) return -2018;
    strcpy(text, "UNKNOWN");
    cr->srtext = text;
    SgsCalcCRound(&cr->xycround, cr->xyunits);
    SgsCalcHalfSU(&cr->xyhalfsu, cr->xycround);
    SgsCalcCRound(&cr->zcround, cr->zunits);
    SgsCalcHalfSU(&cr->zhalfsu, cr->zcround);
    SgsCalcCRound(&cr->mcround, cr->munits);
    SgsCalcHalfSU(&cr->mhalfsu, cr->mcround);
    return 0;
}

namespace {

SgCoordRef* S_cached_of(const GlobalFuncInfo* info, const WChar* database, int srid, int geopackage)
{
    if (!database) database = u"";
    for (int32_t i = 0; i < info->srid_cache_count; ++i) {
        const SridCacheEntry& e = info->srid_cache[i];
        if (e.coordref->srid != srid || e.geopackage != geopackage) continue;
        // Entries are mostly made from the context's own (lower-case) name, so the plain
        // comparison settles nearly every lookup; SQLite's own case folding of database names
        // (ASCII letters only) decides the rest.
        if (S_same_name(e.database_name, database) || !S_ascii_casecmpW(e.database_name, database)) return e.coordref;
    }
    return nullptr;
}

}  // namespace

extern "C" SgCoordRef* S_coordref_cached(const GlobalFuncInfo* info, const WChar* database, int srid)
{
    return S_cached_of(info, database, srid, info->is_geopackage ? 1 : 0);
}

extern "C" int S_coordref_from_srid(sqlite3* db, GlobalFuncInfo* info, const GlobalFuncInfo* name_source,
                                    int srid, SgCoordRef** coordref, int* status)
{
    // A copy: the lookup's own statement passes the authorizer, which may rewrite the
    // context's names while it runs.
    WChar database[GFI_NAME_UNITS];
    JXS_wstrncpy(database, name_source->database_name, GFI_NAME_UNITS - 1);
    database[GFI_NAME_UNITS - 1] = 0;
    return S_coordref_from_srid_in(db, info, database, srid, coordref, status);
}

extern "C" int S_coordref_from_srid_in(sqlite3* db, GlobalFuncInfo* info, const WChar* database, int srid,
                                       SgCoordRef** coordref, int* status)
{
    return S_coordref_from_srid_of(db, info, database, srid, info->is_geopackage ? 1 : 0, coordref, status);
}

extern "C" int S_coordref_from_srid_of(sqlite3* db, GlobalFuncInfo* info, const WChar* database, int srid,
                                       int geopackage, SgCoordRef** coordref, int* status)
{
    *status = 0;
    if (!database) database = u"";
    geopackage = geopackage ? 1 : 0;
    if (SgCoordRef* cached = S_cached_of(info, database, srid, geopackage)) {
        *coordref = cached;
        return SQLITE_OK;
    }
    SQLstring sql{};
    int rc = geopackage
                 ? S_build_query(database, "SELECT definition,organization_coordsys_id,organization",
                                 "gpkg_spatial_ref_sys", " WHERE srs_id = ?", &sql)
                 : S_build_query(database,
                                 "SELECT falsex,falsey,xyunits,falsez,zunits,falsem,munits,object_flags,srtext",
                                 "st_spatial_reference_systems", " WHERE srid = ?", &sql);
    SgCoordRef* cr = nullptr;
    if (rc == SQLITE_OK && SgCoordRefCreate(&cr)) rc = SQLITE_NOMEM;
    sqlite3_stmt* stmt = nullptr;
    if (rc == SQLITE_OK) {
        rc = S_query_row(db, sql, srid, &stmt);
        if (rc == SQLITE_DONE) {
            *status = DB_SRID_NOT_FOUND;
            rc = SQLITE_OK;
        } else if (rc == SQLITE_ROW) {
            rc = geopackage ? S_fill_geopackage(stmt, srid, cr, status) : S_fill_native(stmt, srid, cr, status);
        }
    }
    sqlite3_finalize(stmt);
    sqlite3_free(sql.buffer);
    if (rc == SQLITE_OK && *status == 0) rc = S_cache_append(info, database, geopackage, cr);
    if (rc != SQLITE_OK || *status != 0) {
        SgCoordRefFree(cr);
        return rc;
    }
    *coordref = cr;
    return SQLITE_OK;
}

extern "C" int S_native_coordref_on_geopackage(sqlite3* db, GlobalFuncInfo* info, const WChar* database, int srid,
                                               SgCoordRef** coordref, int* status)
{
    *status = 0;
    // A native catalog found before answers from the cache, whatever its database.
    for (int32_t i = 0; i < info->srid_cache_count; ++i) {
        const SridCacheEntry& e = info->srid_cache[i];
        if (!e.geopackage && e.coordref->srid == srid) {
            *coordref = e.coordref;
            return SQLITE_OK;
        }
    }
    sqlite3_stmt* list = nullptr;
    int rc = sqlite3_prepare_v2(db, "SELECT name FROM pragma_database_list WHERE name <> 'temp'", -1, &list, nullptr);
    bool found_one = false;
    while (rc == SQLITE_OK && !found_one && sqlite3_step(list) == SQLITE_ROW) {
        const auto* schema = static_cast<const WChar*>(sqlite3_column_text16(list, 0));
        int native = 0;
        if (!schema) rc = SQLITE_NOMEM;
        else rc = S_test_for_tables(db, schema, u"st_spatial_reference_systems", nullptr, nullptr, &native, nullptr, nullptr);
        if (rc != SQLITE_OK || !native) continue;
        rc = S_coordref_from_srid_of(db, info, schema, srid, 0, coordref, status);
        found_one = rc == SQLITE_OK && *status == 0;
        *status = 0;
    }
    sqlite3_finalize(list);
    if (rc != SQLITE_OK || found_one) return rc;
    return S_coordref_from_srid_of(db, info, database, srid, 1, coordref, status);
}
