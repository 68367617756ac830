// Module ST_VOGR, MATCH: the envelope of a MATCH value (an envelope blob or a geometry blob on
// the table's coordinate reference) and the rectangle made of it that OGR takes as its spatial
// filter.
#include <stdio.h>
#include <string.h>
#include "shape/model/sg_status_map.h"
#include "sqlite/coordref_from_srid.h"
#include "sqlite/db_messages.h"
#include "sqlite/geopackage_blob.h"
#include "sqlite/native_blob.h"
#include "sqlite/vtab_ogr_layer_rows.h"

namespace vogr_rows {

// Two steps lead from a MATCH value to OGR. The first checks the blob and fills an envelope,
// starting from an inverted one that overlaps nothing; S_VOGR_Match_function compares two such
// envelopes directly. The second, used by S_VOGR_Filter, writes the envelope as a WKT polygon and
// parses it into a geometry that the caller must destroy.
constexpr double kEmptyMin = 9.999e35;
// 4 leading bytes and four 8-byte doubles: 4 + 32 = 36.
constexpr int kEnvelopeBlobBytes = 36;
constexpr int kNativeBlobMin = 18, kGeoPackageBlobMin = 17;

// An argument's envelope for MATCH: 0, 7, a SQLite code, or 1 with the table's message set.
int S_GeometryArgGetExtent(VogrTable* t, sqlite3_value** argv, int index, SgEnvelope* env)
{
    // A NULL keeps this inverted envelope: its minimum 9.999e35 exceeds any ordinary maximum, so
    // the overlap test in S_VOGR_Match_function answers 0.
    env->minx = env->miny = kEmptyMin;
    env->maxx = env->maxy = -kEmptyMin;
    sqlite3_value* v = argv[index];
    const int type = sqlite3_value_type(v);
    if (type == SQLITE_NULL) return SQLITE_OK;
    if (type != SQLITE_BLOB) {
        S_vogr_set_error(t, "Invalid (non-geometry) argument for MATCH");
        return SQLITE_ERROR;
    }
    const int64_t length = sqlite3_value_bytes(v);
    const auto* blob = static_cast<const unsigned char*>(sqlite3_value_blob(v));
    // SQLite gives a null pointer for an empty blob too, so only a null with a length means that
    // memory ran out.
    if (!blob && length > 0) return SQLITE_NOMEM;
    const bool gpkg = t->info->is_geopackage;
    if (!blob || length < (gpkg ? kGeoPackageBlobMin : kNativeBlobMin)) {
        S_vogr_set_error(t, "MATCH: Invalid geometry type ");
        return SQLITE_ERROR;
    }
    // A ready envelope holds minx, miny, maxx, maxy after its 4-byte mark and names no SRID, so it
    // returns before the coordinate reference checks. memcpy is used since blob + 4 need not be
    // aligned for doubles.
    if (length == kEnvelopeBlobBytes && blob[0] == 1 && blob[1] == 0 && blob[2] == 0 && blob[3] == 0) {
        double d[4];
        memcpy(d, blob + 4, sizeof d);
        env->minx = d[0], env->miny = d[1], env->maxx = d[2], env->maxy = d[3];
        return SQLITE_OK;
    }
    int srid = 0, st = 0;
    if (gpkg) {
        GeoPackageBlobHeader h{};
        st = db_geopackage_blob_get_geometry_header(blob, length, &h);
        srid = h.srs_id;
    } else {
        GeometryBlobHeader h{};
        st = db_blob_get_compressed_feature_header(blob, length, &h);
        srid = h.srid;
    }
    if (st) {
        S_vogr_set_error(t, "MATCH: Invalid geometry type (status %d)", st);
        return SQLITE_ERROR;
    }
    SgCoordRef* cr = t->coordref;
    if (cr) {
        // In a GeoPackage 0 and -1 both mean undefined, so a blob with 0 fits a table with -1; a
        // blob with 4326 on a table with 0 is still a mismatch.
        const bool undefined_pair = gpkg && (srid == 0 || srid == -1) && (t->srid == 0 || t->srid == -1);
        if (srid != t->srid && !undefined_pair) {
            S_vogr_set_error(t, "MATCH: mismatch in coordinate reference systems (%d != %d)", t->srid, srid);
            return SQLITE_ERROR;
        }
    } else {
        // A table without a geometry column: the blob's own coordinate reference.
        const int rc = S_coordref_from_srid_in(t->db, t->info, t->info->database_name, srid, &cr, &st);
        if (rc == SQLITE_NOMEM) return rc;
        if (rc != SQLITE_OK) {
            S_vogr_set_error(t, "Filter Step failed with SQLite error %d:'%s'", rc, sqlite3_errmsg(t->db));
            return rc;
        }
        if (st != 0 || !cr) {
            const int number = st == DB_SRID_NOT_FOUND ? st : JXS_map_shape_error_to_kiv(st);
            char message[512];
            if (db_jx_error_get_string(number, message)) snprintf(message, sizeof message, "unknown error");
            S_vogr_set_error(t, "Filter step failed with KIV error %d:'%s'", number, message);
            return SQLITE_ERROR;
        }
    }
    st = gpkg ? db_geopackage_blob_get_extent(blob, length, cr, env) : db_geometry_blob_get_extent(blob, length, cr, env);
    if (st) {
        S_vogr_set_error(t, "MATCH Invalid geometry type");
        return SQLITE_ERROR;
    }
    return SQLITE_OK;
}

// The spatial filter of a MATCH value: 0 with *filter (may stay null for no value), or a code.
int S_spatial_filter(VogrTable* t, sqlite3_value** argv, int index, OGRGeometryH* filter)
{
    SgEnvelope e;
    const int rc = S_GeometryArgGetExtent(t, argv, index, &e);
    if (rc != SQLITE_OK) return rc;
    // The ring repeats its first point to close. Envelope 1, 2, 3, 4 gives the points 1 2, 3 2, 3
    // 4, 1 4, 1 2, each number with six decimals.
    char* text = sqlite3_mprintf("POLYGON((%f %f, %f %f, %f %f, %f %f, %f %f))", e.minx, e.miny, e.maxx, e.miny, e.maxx,
                                 e.maxy, e.minx, e.maxy, e.minx, e.miny);
    if (!text) {
        S_vogr_set_error(t, "Unable to generate OGR filter shape (%d)", 2);
        return SQLITE_ERROR;
    }
    // The parser moves the pointer it is given, so text keeps the start for sqlite3_free.
    char* cursor = text;
    const OGRErr r = GDAL_CALL(t->info, OGR_G_CreateFromWkt)(&cursor, t->srs, filter);
    sqlite3_free(text);
    if (r != OGRERR_NONE) {
        if (*filter) GDAL_CALL(t->info, OGR_G_DestroyGeometry)(*filter);
        *filter = nullptr;
        S_vogr_set_error(t, "Unable to generate OGR filter shape (%d)", r);
        return SQLITE_ERROR;
    }
    return SQLITE_OK;
}

}  // namespace vogr_rows
