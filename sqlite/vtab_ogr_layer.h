// Pieces of the ST_VOGR module (one OGR layer as a table) shared between its definition side
// (creation, connection, catalog rows) and its query side (planning, cursor, values, writes):
// the table record and the helpers both sides use.
#pragma once
#include <stdint.h>
#include "shape/model/comp_feature.h"
#include "sqlite/gdal_binding.h"
#include "sqlite/vtab_modules.h"

#define VOGR_NO_SRID (-9999)
#define VOGR_TABLE_NAME_BYTES 160
#define VOGR_DATABASE_NAME_BYTES 32
#define VOGR_COLUMN_NAME_BYTES 259

// A write held back until its statement ends (see VogrTable::no_transactions).
enum VogrWriteKind { VOGR_WRITE_INSERT = 0, VOGR_WRITE_UPDATE = 1, VOGR_WRITE_DELETE = 2 };
struct VogrPendingWrite {
    int kind;             // VogrWriteKind
    OGRFeatureH feature;  // insert and update: the feature built from the row (owned)
    int64_t fid;          // delete: the rowid
};

struct VogrTable {
    sqlite3_vtab base;
    sqlite3* db;
    GlobalFuncInfo* info;
    OGRDataSourceH source;
    OGRLayerH layer;
    OGRFeatureDefnH definition;
    OGRSpatialReferenceH srs;
    int owns_srs;
    int geometry_field;  // index of the layer's geometry field shown as the geometry column
    int column_count;    // attribute fields, plus 1 with a geometry column
    int field_count;
    int* name_altered;   // one per attribute field: the column name differs from the field name
    int srid;            // VOGR_NO_SRID: no geometry column
    SgCoordRef* coordref;  // of the SRID, from the connection's SRID cache (not owned)
    int type_filter;     // OgcGeometryType the rows are restricted to, 0 none
    int64_t feature_count;  // -1 when OGR does not know it
    int layer_code;      // catalog geometry type code (0..6, 1000..1006)
    int shape_type;      // ShapeSqlType of the column
    char driver[64];
    WChar database[VOGR_DATABASE_NAME_BYTES + 1];
    // The table is in the temp schema: its coordinate references come from main's catalog and
    // it has no catalog row of its own (it lasts as long as the connection).
    int in_temp;
    char table_name[VOGR_TABLE_NAME_BYTES + 1];
    char layer_name[VOGR_TABLE_NAME_BYTES + 1];
    char geometry_column[VOGR_COLUMN_NAME_BYTES + 1];
    // Reused for every geometry converted to or from OGR.
    unsigned char* wkb;
    int64_t wkb_capacity;
    comp_feature write_feature;  // geometries written to OGR
    comp_feature read_feature;   // geometries read from OGR (shape on the table's coordinate reference)
    int read_ready;              // read_feature's shape has been readied
    unsigned char* blob;         // result blob buffer of column values (C heap)
    int64_t blob_capacity;
    // The layer's format has no transactions (shapefile, GeoJSON, CSV): outside an explicit
    // transaction the rows of a write statement are checked and built one by one, but reach OGR
    // only as the statement commits (xSync), so that a row refused after others leaves none of
    // them in the file.
    int no_transactions;
    VogrPendingWrite* pending;
    int pending_count;
    int pending_capacity;
};

// 1 when the name must stand between double quotes in OGR SQL.
int S_layername_needs_quotes(const char* name);
// Grows the table's WKB buffer to at least SIZE bytes; false when out of memory.
bool S_vogr_reserve_wkb(VogrTable* table, int64_t size);
// Destroys the writes held back and empties the list.
void S_vogr_drop_pending(VogrTable* table);
// Replaces the table's error message.
void S_vogr_set_error(VogrTable* table, const char* format, ...);
