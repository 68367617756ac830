// The GeoPackage catalog: CreateGpkgTables installs the ten gpkg_ tables with their triggers
// and spatial-reference rows into a schema, marks the file with the GeoPackage application id
// and turns the connection into GeoPackage mode; EnterGpkgContents writes a table's contents
// row; GPKG_IsAssignable tells whether a geometry kind fits a declared column type. The
// schema name enters the statements only as a quoted identifier; values are bound.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <vector>
#include "crs/core/qo_coordsys.h"
#include "crs/core/qo_memory.h"
#include "crs/core/qo_object.h"
#include "crs/db/qo_factory.h"
#include "sqlite/catalog_functions.h"
#include "sqlite/catalog_names.h"
#include "sqlite/catalog_sql.h"
#include "sqlite/db_queries.h"
#include "sqlite/function_registry.h"
#include "sqlite/geometry_catalog.h"
#include "sqlite/geometry_types.h"
#include "sqlite/srs_code_list.h"
#include "sqlite/vtab_modules.h"

namespace geopackage_catalog {

using namespace catalog_sql;

// CREATE texts of the catalog tables: schema, bare table name, then the tables they refer to.
constexpr const char* kSpatialRefSys =
    "CREATE TABLE %U.%U (srs_name                  TEXT NOT NULL,srs_id                    INTEGER NOT NU"
    "LL PRIMARY KEY,organization              TEXT NOT NULL,organization_coordsys_id  INTEGER NOT NULL,de"
    "finition                TEXT NOT NULL,description               TEXT)";

// The texts pass through S_fill, where %U and %s mark the places to fill, so the percent signs of
// strftime are written doubled. S_check_last_change prepares its text directly and writes them
// single. last_change refuses NULL but has a default, and the write in S_enter_gpkg_contents
// depends on both.
constexpr const char* kContents =
    "CREATE TABLE %U.%U (table_name   TEXT NOT NULL PRIMARY KEY,data_type    TEXT NOT NULL,identifier   T"
    "EXT UNIQUE,description  TEXT DEFAULT '',last_change  DATETIME NOT NULL DEFAULT (strftime('%%Y-%%m-%%"
    "dT%%H:%%M:%%fZ','now')),min_x        DOUBLE,min_y        DOUBLE,max_x        DOUBLE,max_y        DOU"
    "BLE,srs_id       INTEGER,CONSTRAINT fk_gc_r_srs_id FOREIGN KEY (srs_id) REFERENCES %U (srs_id))";

// UNIQUE on table_name allows one geometry column per table. The %s is the name of the geometry
// type column, and the two references are filled in the order contents, then spatial reference
// systems.
constexpr const char* kGeometryColumns =
    "CREATE TABLE %U.%U (table_name  TEXT NOT NULL,column_name TEXT NOT NULL,%s          TEXT NOT NULL,sr"
    "s_id      INTEGER NOT NULL,z           TINYINT NOT NULL,m           TINYINT NOT NULL,CONSTRAINT pk_g"
    "eom_cols PRIMARY KEY (table_name, column_name),CONSTRAINT uk_gc_table_name UNIQUE (table_name),CONST"
    "RAINT fk_gc_tn FOREIGN KEY (table_name) REFERENCES %U (table_name),CONSTRAINT fk_gc_srs FOREIGN KEY "
    "(srs_id) REFERENCES %U (srs_id))";

// SQLite treats NULLs as distinct in a UNIQUE constraint, so ge_tce does not stop two rows with
// the same extension_name when their table_name or column_name is NULL.
constexpr const char* kExtensions =
    "CREATE TABLE %U.%U (table_name      TEXT,column_name     TEXT,extension_name  TEXT NOT NULL,definiti"
    "on      TEXT NOT NULL,scope           TEXT NOT NULL,CONSTRAINT ge_tce UNIQUE (table_name,column_name"
    ",extension_name))";

// A table must have its gpkg_contents row before its columns can be described here, as far as the
// connection enforces foreign keys.
constexpr const char* kDataColumns =
    "CREATE TABLE %U.%U (table_name      TEXT NOT NULL,column_name     TEXT NOT NULL,name            TEXT"
    ",title           TEXT,description     TEXT,mime_type       TEXT,constraint_name TEXT,CONSTRAINT pk_g"
    "dc PRIMARY KEY (table_name,column_name),CONSTRAINT fk_gdc_tn FOREIGN KEY (table_name) REFERENCES %U "
    "(table_name))";

// The column names minIsInclusive and maxIsInclusive are those of the GeoPackage version the
// application id announces (GP10); readers compare them letter for letter.
constexpr const char* kConstraints =
    "CREATE TABLE %U.%U (constraint_name TEXT NOT NULL,constraint_type TEXT NOT NULL /* 'range' || 'enum'"
    " | 'glob' */,value           TEXT,min             NUMERIC,minIsInclusive  BOOLEAN,max             NU"
    "MERIC,maxIsInclusive  BOOLEAN,description     TEXT,CONSTRAINT gdcc_ntv UNIQUE (constraint_name,const"
    "raint_type,value))";

// metadata defaults to the empty text, as the standard writes the table; the AUTOINCREMENT and
// UNIQUE of id, which the standard leaves out, stay as files written before hold them.
constexpr const char* kMetadata =
    "CREATE TABLE %U.%U (id                    INTEGER CONSTRAINT m_pk PRIMARY KEY ASC                   "
    "   AUTOINCREMENT NOT NULL UNIQUE,md_scope              TEXT NOT NULL DEFAULT 'dataset',md_standard_u"
    "ri       TEXT NOT NULL,mime_type             TEXT NOT NULL DEFAULT 'text/xml',metadata              "
    "TEXT NOT NULL DEFAULT '')";

// Both references point at the metadata table: md_file_id must name a row, while md_parent_id may
// stay NULL for an entry without a parent.
constexpr const char* kMetadataReference =
    "CREATE TABLE %U.%U (reference_scope  TEXT NOT NULL,table_name       TEXT,column_name      TEXT,row_i"
    "d_value     INTEGER,timestamp        DATETIME NOT NULL DEFAULT (strftime('%%Y-%%m-%%dT%%H:%%M:%%fZ',"
    "'now')),md_file_id       INTEGER NOT NULL,md_parent_id     INTEGER,CONSTRAINT crmr_mfi_fk FOREIGN KE"
    "Y (md_file_id) REFERENCES %U(id),CONSTRAINT crmr_mpi_fk FOREIGN KEY (md_parent_id) REFERENCES %U(id)"
    ")";

// The value ranges are not CHECK constraints here. They are kept by the triggers built from
// kTileMatrixRules, so a table created from this text alone would accept a negative zoom level.
constexpr const char* kTileMatrix =
    "CREATE TABLE %U.%U (table_name TEXT NOT NULL,zoom_level INTEGER NOT NULL,matrix_width INTEGER NOT NU"
    "LL,matrix_height INTEGER NOT NULL,tile_width INTEGER NOT NULL,tile_height INTEGER NOT NULL,pixel_x_s"
    "ize DOUBLE NOT NULL,pixel_y_size DOUBLE NOT NULL,CONSTRAINT pk_ttm PRIMARY KEY (table_name,zoom_leve"
    "l),CONSTRAINT fk_ttm_table_name FOREIGN KEY (table_name) REFERENCES %U(table_name))";

// table_name alone is the primary key, so a tile table has one extent and one srs_id, while
// kTileMatrix holds a row for each zoom level.
constexpr const char* kTileMatrixSet =
    "CREATE TABLE %U.%U (table_name TEXT NOT NULL PRIMARY KEY,srs_id     INTEGER NOT NULL,min_x      DOUB"
    "LE NOT NULL,min_y      DOUBLE NOT NULL,max_x      DOUBLE NOT NULL,max_y      DOUBLE NOT NULL,CONSTRA"
    "INT fk_gtms_table_name FOREIGN KEY (table_name) REFERENCES %U (table_name),CONSTRAINT fk_gtms_srs FO"
    "REIGN KEY (srs_id) REFERENCES %U (srs_id))";

// Each text takes the schema, the table for ON and the table for the message. A trigger lives in
// the schema it is created in, so the ON table is bare. SELECT RAISE yields no row when its WHERE
// is not true, and the change then goes through. The scope list stands in the message and the
// condition of both triggers, so a new scope has to be added in four places.
constexpr const char* kMetadataTriggers[] = {
    "CREATE TRIGGER %U.'gpkg_metadata_md_scope_insert' BEFORE INSERT ON '%U' FOR EACH ROW BEGIN SELECT RA"
    "ISE(ABORT, 'insert on table %U violates constraint: md_scope must be one of undefined | fieldSession"
    " | collectionSession | series | dataset | featureType | feature | attributeType | attribute | tile |"
    " model | catalogue | schema | taxonomy | software | service | collectionHardware | nonGeographicData"
    "set | dimensionGroup') WHERE NOT(NEW.md_scope IN ('undefined','fieldSession','collectionSession','se"
    "ries','dataset','featureType','feature','attributeType','attribute','tile','model','catalogue','sche"
    "ma','taxonomy','software','service','collectionHardware','nonGeographicDataset','dimensionGroup'));E"
    "ND",
    "CREATE TRIGGER %U.'gpkg_metadata_md_scope_update' BEFORE UPDATE OF 'md_scope' ON '%U' FOR EACH ROW B"
    "EGIN SELECT RAISE(ABORT, 'update on table %U violates constraint: md_scope must be one of undefined "
    "| fieldSession | collectionSession | series | dataset | featureType | feature | attributeType | attr"
    "ibute | tile | model | catalogue | schema | taxonomy | software | service | collectionHardware | non"
    "GeographicDataset | dimensionGroup') WHERE NOT(NEW.md_scope IN ('undefined','fieldSession','collecti"
    "onSession','series','dataset','featureType','feature','attributeType','attribute','tile','model','ca"
    "talogue','schema','taxonomy','software','service','collectionHardware','nonGeographicDataset','dimen"
    "sionGroup'));END",
};

// These texts take the schema once and the table two or three times, depending on how many
// messages they hold. The column_name pair looks for the column by matching its name against the
// CREATE text in SQLITE_MASTER, hence the doubled percent signs around it. Insert and update come
// in pairs, and their number is counted into the sites of kRemaining.
constexpr const char* kMetadataReferenceTriggers[] = {
    "CREATE TRIGGER %U.'gpkg_metadata_reference_reference_scope_insert' BEFORE INSERT ON '%U' FOR EACH RO"
    "W BEGIN SELECT RAISE(ABORT, 'insert on table %U violates constraint: reference_scope must be one of "
    "\"geopackage\", \"table\",\"column\",\"row\", \"row/col\"') WHERE NOT NEW.reference_scope IN ('geopackage','ta"
    "ble','column','row','row/col');END",
    "CREATE TRIGGER %U.'gpkg_metadata_reference_reference_scope_update' BEFORE UPDATE OF 'reference_scope"
    "' ON '%U' FOR EACH ROW BEGIN SELECT RAISE(ABORT, 'update on table %U violates constraint: reference_"
    "scope must be one of \"geopackage\", \"table\",\"column\",\"row\", \"row/col\"') WHERE NOT NEW.reference_scope"
    " IN ('geopackage','table','column','row','row/col');END",
    "CREATE TRIGGER %U.'gpkg_metadata_reference_column_name_insert' BEFORE INSERT ON '%U' FOR EACH ROW BE"
    "GIN SELECT RAISE(ABORT, 'insert on table %U violates constraint: column name must be NULL when refer"
    "ence_scope is \"geopackage\",\"table\" or \"row\"') WHERE (NEW.reference_scope IN ('geopackage','table','r"
    "ow') AND NEW.column_name IS NOT NULL); SELECT RAISE(ABORT, 'insert on table %U violates constraint: "
    "column name must be defined for the specified table when reference_scope is \"column\" or \"row/col\"') "
    "WHERE (NEW.reference_scope IN ('column','row/col') AND NOT NEW.table_name IN (SELECT name FROM SQLIT"
    "E_MASTER WHERE type = 'table' AND name = NEW.table_name AND sql LIKE ('%%' || NEW.column_name || '%%"
    "'))); END",
    "CREATE TRIGGER %U.'gpkg_metadata_reference_column_name_update' BEFORE UPDATE OF column_name ON '%U' "
    "FOR EACH ROW BEGIN SELECT RAISE(ABORT, 'update on table %U violates constraint: column name must be "
    "NULL when reference_scope is \"geopackage\",\"table\" or \"row\"') WHERE (NEW.reference_scope IN ('geopack"
    "age','table','row') AND NEW.column_name IS NOT NULL); SELECT RAISE(ABORT, 'update on table %U violat"
    "es constraint: column name must be defined for the specified table when reference_scope is \"column\" "
    "or \"row/col\"') WHERE (NEW.reference_scope IN ('column','row/col') AND NOT NEW.table_name IN (SELECT "
    "name FROM SQLITE_MASTER WHERE type = 'table' AND name = NEW.table_name AND sql LIKE ('%%' || NEW.col"
    "umn_name || '%%'))); END",
    "CREATE TRIGGER %U.'gpkg_metadata_reference_row_id_value_insert' BEFORE INSERT ON '%U' FOR EACH ROW B"
    "EGIN SELECT RAISE(ABORT, 'insert on table %U violates constraint: row_id_value must be NULL when ref"
    "erence_scope is \"geopackage\",\"table\" or \"column\"') WHERE NEW.reference_scope IN ('geopackage','table"
    "','column') AND NEW.row_id_value IS NOT NULL;SELECT RAISE(ABORT, 'insert on table %U violates constr"
    "aint: row_id_value must exist in specified table when reference_scope is \"row\" or \"row/col\"') WHERE "
    "NEW.reference_scope IN ('row','row/col') AND NOT EXISTS (SELECT rowid FROM (SELECT NEW.table_name AS"
    " table_name) WHERE rowid = NEW.row_id_value);END",
    "CREATE TRIGGER %U.'gpkg_metadata_reference_row_id_value_update' BEFORE UPDATE OF 'row_id_value' ON '"
    "%U' FOR EACH ROW BEGIN SELECT RAISE(ABORT, 'update on table %U violates constraint: row_id_value mus"
    "t be NULL when reference_scope is \"geopackage\",\"table\" or \"column\"') WHERE NEW.reference_scope IN ('"
    "geopackage','table','column') AND NEW.row_id_value IS NOT NULL;SELECT RAISE(ABORT, 'insert on table "
    "%U violates constraint: row_id_value must exist in specified table when reference_scope is \"row\" or "
    "\"row/col\"') WHERE NEW.reference_scope IN ('row','row/col') AND NOT EXISTS (SELECT rowid FROM (SELECT"
    " NEW.table_name AS table_name) WHERE rowid = NEW.row_id_value);END",
    "CREATE TRIGGER %U.'gpkg_metadata_reference_timestamp_insert' BEFORE INSERT ON '%U' FOR EACH ROW BEGI"
    "N SELECT RAISE(ABORT, 'insert on table %U violates constraint: timestamp must be a valid time in ISO"
    " 8601 \"yyyy-mm-ddThh-mm-ss.cccZ\" form') WHERE NOT (NEW.timestamp GLOB '[1-2][0-9][0-9][0-9]-[0-1][0-"
    "9]-[1-3][0-9]T[0-2][0-9]:[0-5][0-9]:[0-5][0-9].[0-9][0-9][0-9]Z' AND strftime('%%s',NEW.timestamp) N"
    "OT NULL);END",
    "CREATE TRIGGER %U.'gpkg_metadata_reference_timestamp_update' BEFORE UPDATE OF 'timestamp' ON '%U' FO"
    "R EACH ROW BEGIN SELECT RAISE(ABORT, 'update on table %U violates constraint: timestamp must be a va"
    "lid time in ISO 8601 \"yyyy-mm-ddThh-mm-ss.cccZ\" form') WHERE NOT (NEW.timestamp GLOB '[1-2][0-9][0-9"
    "][0-9]-[0-1][0-9]-[1-3][0-9]T[0-2][0-9]:[0-5][0-9]:[0-5][0-9].[0-9][0-9][0-9]Z' AND strftime('%%s',N"
    "EW.timestamp) NOT NULL);END",
};
// Triggers of gpkg_tile_matrix: an insert and an update trigger per rule, in this order.
struct TileMatrixRule {
    // Used four ways by S_tile_matrix_trigger: in the trigger's name, in UPDATE OF, in the message
    // and, repeated by hand, inside condition.
    const char* column;
    // The words that follow the column name in the error message.
    const char* rule;
    // SQL that is true for a row to be refused, not for a good one. For a NULL value it is NULL,
    // which does not fire the RAISE; the NOT NULL of the column refuses that row instead.
    const char* condition;
};
// Inserting zoom_level -1 makes the first condition true and aborts with "zoom_level cannot be
// less than 0", while 0 passes. A pixel size of 0 is refused, because NOT (0 > 0) is true. Each
// row here yields two triggers and so two error sites; another row would need a higher site for
// gpkg_tile_matrix_set in kRemaining.
constexpr TileMatrixRule kTileMatrixRules[] = {
    {"zoom_level", "cannot be less than 0", "(NEW.zoom_level < 0)"},
    {"matrix_width", "cannot be less than 1", "(NEW.matrix_width < 1)"},
    {"matrix_height", "cannot be less than 1", "(NEW.matrix_height < 1)"},
    {"pixel_x_size", "must be greater than 0", "NOT (NEW.pixel_x_size > 0)"},
    {"pixel_y_size", "must be greater than 0", "NOT (NEW.pixel_y_size > 0)"},
};

// S_write_system binds its six values by position, so the column order here and the parameter
// numbers there must change together.
constexpr const char* kInsertSystem =
    "INSERT INTO %U (srs_name,srs_id,organization,organization_coordsys_id,definition,description) VALUES "
    "(?,?,?,?,?,?)";
// Written for every SrsSet when the table is created. The row with srs_id 0 also serves
// gpkg_contents: S_contents_srs_id gives 0 for a table without geometry columns, and the foreign
// key then finds this row. No description is named, so that column stays NULL.
constexpr const char* kUndefinedRows[] = {
    "INSERT INTO %U (srs_name,srs_id,organization,organization_coordsys_id,definition) VALUES ('Undefined "
    "Cartesian',-1,'NONE',-1,'undefined')",
    "INSERT INTO %U (srs_name,srs_id,organization,organization_coordsys_id,definition) VALUES ('Undefined "
    "Geographic',0,'NONE',0,'undefined')",
};

// A bit to be masked out of qo_object_status, not a value to compare the status with.
constexpr int kStatusFromCode = 4;
// The four ASCII characters read as one big-endian number: 0x47, 0x50, 0x31, 0x30 make 0x47503130,
// which is 1196437808.
constexpr int kGeoPackageApplicationId = 1196437808;  // "GP10"

// The catalog tables in the order of their installation.
enum CatalogTable {
    // The values index both kCatalogNames and Install::present, so a new table needs its name
    // inserted at the same position.
    kSrsTable,
    // Comes right after the reference systems, because its text refers to them and the later
    // geometry, data column and tile tables refer to it.
    kContentsTable,
    kGeocolsTable,
    kExtensionsTable,
    kDataColumnsTable,
    kConstraintsTable,
    kMetadataTable,
    kMetadataReferenceTable,
    kTileMatrixTable,
    kTileMatrixSetTable,
    // Sizes the name and presence arrays, so it must stay last.
    kCatalogTableCount
};
// Listed in the order of CatalogTable. A name too few would still compile and leave a null pointer
// in the last entry.
constexpr const char* kCatalogNames[kCatalogTableCount] = {
    "gpkg_spatial_ref_sys", "gpkg_contents",  "gpkg_geometry_columns",  "gpkg_extensions",  "gpkg_data_columns",
    "gpkg_data_column_constraints", "gpkg_metadata", "gpkg_metadata_reference", "gpkg_tile_matrix",
    "gpkg_tile_matrix_set"};

// Spatial-reference sets: 1 the required rows, 2 the library's EPSG systems, 3 all of them.
enum SrsSet { kRequired = 1, kEpsg = 2, kAll = 3 };

// The state of one CreateGpkgTables call, handed from step to step. S_check_schema fills present,
// and the creating steps read it and raise created.
struct Install {
    // Receives the error texts and leads, through S_info, to the connection's settings.
    sqlite3_context* context;
    sqlite3* db;
    // The name as the caller gave it, unquoted. The presence tests take it like this; statement
    // texts need it through S_ident or S_qualified.
    Text schema;
    // An SrsSet value. It matters only when gpkg_spatial_ref_sys itself is created.
    int set;
    // What S_check_schema found before anything was created. The entries are not updated
    // afterwards, so they describe the schema as it was at the start.
    bool present[kCatalogTableCount];
    // Tables created by this call, which becomes the SQL result: 10 for an empty schema, 0 to 9
    // when some were there.
    int created;
};

Text S_name(CatalogTable t) { return S_ascii(kCatalogNames[t]); }

// SITE tells the steps of the install apart in the report: 1 and 2 are the presence tests, 3 to 5
// the reference systems and contents, 6 to 33 the remaining tables with their triggers, 34 the
// change to GeoPackage mode.
int S_fail_install(Install& in, int rc, int site) { return S_fail_sqlite(in.context, "CreateGpkgTables", rc, site); }

// Tests the presence of up to three catalog tables in one query.
int S_test(Install& in, std::initializer_list<CatalogTable> tables)
{
    // The texts must live in this array until the query is done, because only their c_str pointers
    // are passed on. The array also sets the limit: a fourth table in the list would write past
    // its end.
    Text names[3];
    int found[3] = {0, 0, 0};
    int n = 0;
    for (CatalogTable t : tables) names[n++] = S_name(t);
    // Places not used are passed as null, name and answer alike, as for the group that holds only
    // the constraints table.
    const int rc = S_test_for_tables(in.db, in.schema.c_str(), names[0].c_str(), n > 1 ? names[1].c_str() : nullptr,
                                     n > 2 ? names[2].c_str() : nullptr, &found[0], n > 1 ? &found[1] : nullptr,
                                     n > 2 ? &found[2] : nullptr);
    // The second pass walks the list in the same order as the first, so the answer at position n
    // belongs to the name stored at n. The entries are set even when the query failed, so the
    // caller must look at the code before using them.
    n = 0;
    for (CatalogTable t : tables) in.present[t] = found[n++] != 0;
    return rc;
}

// The values in braces are matched to the placeholders by position, and the update text needs the
// column once more for UPDATE OF. For zoom_level the triggers are named
// gpkg_tile_matrix_zoom_level_insert and gpkg_tile_matrix_zoom_level_update.
Text S_tile_matrix_trigger(const Text& schema, const TileMatrixRule& r, bool update)
{
    const Text table = S_name(kTileMatrixTable), column = S_ascii(r.column), rule = S_ascii(r.rule),
               condition = S_ascii(r.condition);
    // UPDATE OF limits the trigger to statements that set this column, so changing another column
    // of the row does not run the test. The doubled quotes around the table name stand for single
    // ones inside the SQL string of the message.
    if (update)
        return S_fill("CREATE TRIGGER %U.'gpkg_tile_matrix_%s_update' BEFORE UPDATE OF %s ON '%U' FOR EACH ROW BEGIN "
                      "SELECT RAISE(ABORT, 'update on table ''%U'' violates constraint: %s %s') WHERE %s;END",
                      {S_ident(schema), column, column, table, table, column, rule, condition});
    return S_fill("CREATE TRIGGER %U.'gpkg_tile_matrix_%s_insert' BEFORE INSERT ON '%U' FOR EACH ROW BEGIN SELECT "
                  "RAISE(ABORT, 'insert on table ''%U'' violates constraint: %s %s') WHERE %s;END",
                  {S_ident(schema), column, table, table, column, rule, condition});
}

// The CREATE text of a catalog table: schema, table, then the names its text refers to.
Text S_create_text(const Text& schema, CatalogTable t)
{
    // The schema can come from the SQL caller and has to be quoted; the table names are the
    // constants of kCatalogNames.
    const Text s = S_ident(schema), name = S_name(t);
    switch (t) {
    case kSrsTable: return S_fill(kSpatialRefSys, {s, name});
    case kContentsTable: return S_fill(kContents, {s, name, S_name(kSrsTable)});
    case kGeocolsTable:
        // The type column's name given here must be the one S_create records in the connection's
        // settings.
        return S_fill(kGeometryColumns, {s, name, u"geometry_type_name", S_name(kContentsTable), S_name(kSrsTable)});
    case kExtensionsTable: return S_fill(kExtensions, {s, name});
    case kDataColumnsTable: return S_fill(kDataColumns, {s, name, S_name(kContentsTable)});
    case kConstraintsTable: return S_fill(kConstraints, {s, name});
    case kMetadataTable: return S_fill(kMetadata, {s, name});
    case kMetadataReferenceTable:
        // The metadata table is named twice, once for md_file_id and once for md_parent_id.
        return S_fill(kMetadataReference, {s, name, S_name(kMetadataTable), S_name(kMetadataTable)});
    case kTileMatrixTable: return S_fill(kTileMatrix, {s, name, S_name(kContentsTable)});
    case kTileMatrixSetTable: return S_fill(kTileMatrixSet, {s, name, S_name(kContentsTable), S_name(kSrsTable)});
    default: return Text();
    }
}

// The trigger texts that belong to a catalog table, in their order.
std::vector<Text> S_trigger_texts(const Text& schema, CatalogTable t)
{
    // Stays empty for the seven tables without triggers, and S_create then ends after the table
    // itself.
    std::vector<Text> out;
    const Text s = S_ident(schema);
    if (t == kMetadataTable) {
        const Text m = S_name(kMetadataTable);
        for (const char* text : kMetadataTriggers) out.push_back(S_fill(text, {s, m, m}));
    } else if (t == kMetadataReferenceTable) {
        // The table name is repeated to cover the longest texts, which need it for ON and for two
        // messages.
        const Text r = S_name(kMetadataReferenceTable);
        for (const char* text : kMetadataReferenceTriggers) out.push_back(S_fill(text, {s, r, r, r, r}));
    } else if (t == kTileMatrixTable) {
        // Insert comes before update for each rule, so the site of a failing trigger can be traced
        // back: rule i, counted from 0, has its insert trigger at the table's site + 1 + 2i and
        // its update trigger one further.
        for (const TileMatrixRule& rule : kTileMatrixRules) {
            out.push_back(S_tile_matrix_trigger(schema, rule, false));
            out.push_back(S_tile_matrix_trigger(schema, rule, true));
        }
    }
    return out;
}

// Creates a missing catalog table and its triggers, counting it; SITE is that of the table,
// its triggers take the sites after it.
int S_create(Install& in, CatalogTable t, int site)
{
    // A table that is already there is taken as it is: its columns are not compared and its
    // triggers are neither checked nor added.
    if (in.present[t]) return SQLITE_OK;
    int rc = S_run(in.db, S_create_text(in.schema, t));
    if (rc != SQLITE_OK) return S_fail_install(in, rc, site);
    for (const Text& trigger : S_trigger_texts(in.schema, t)) {
        // Raised before the trigger runs, so the reported site is that of the failing one. For
        // gpkg_metadata_reference, at site 13, a failure of the third trigger is reported as 16.
        ++site;
        if ((rc = S_run(in.db, trigger)) != SQLITE_OK) return S_fail_install(in, rc, site);
    }
    // Reached only when the table and all its triggers exist, so a table whose trigger failed is
    // not counted.
    ++in.created;
    // The connection's settings take the column name used in the CREATE text. For a table found
    // present the function has returned above, and the name recorded before stays.
    if (t == kGeocolsTable) strcpy(S_info(in.context)->geometry_type_column, "geometry_type_name");
    return SQLITE_OK;
}

// Writes the row of one library system through the six-value INSERT; systems not made from a
// code and, for the EPSG set, systems of another authority are left out. SQLite code.
int S_write_system(Statement& insert, void* object, int srs_id, const char* description, bool epsg_only)
{
    if (!(qo_object_status(object) & kStatusFromCode)) return SQLITE_OK;
    // The authority and the definition text are taken from the library, which answers none when
    // memory is refused: a row without them would be written as a success.
    const unsigned long refusals = qo_mem_refusals();
    // Starts empty, so an object without an authority is written with an empty organization, which
    // satisfies NOT NULL; in the EPSG set it is left out.
    char authority[QO_HEADER_NAME_SIZE] = "";
    if (qo_authority* a = qo_object_authority(object)) qo_authority_name(a, authority);
    char name[QO_HEADER_NAME_SIZE] = "";
    qo_coordsys_name(static_cast<qo_coordsys*>(object), name);
    char definition[QO_OBJECT_STRING_SIZE];
    // A definition the library cannot write becomes the empty text, unless the refusal count shows
    // that memory was the reason.
    if (!qo_object_to_string(object, definition)) definition[0] = 0;
    // The count is compared with the one read above, so only refusals during these calls matter.
    // The test has to come before the authority is looked at: an authority lost to memory would
    // read as "not EPSG", and the system would be dropped silently.
    if (qo_mem_refusals() != refusals) return SQLITE_NOMEM;
    if (epsg_only && strcasecmp(authority, "EPSG") != 0) return SQLITE_OK;
    sqlite3_stmt* s = insert.get();
    // The buffers are local to this call while the bindings outlive it in the reused statement, so
    // SQLITE_TRANSIENT has SQLite keep copies of its own.
    int rc = sqlite3_bind_text(s, 1, name, -1, SQLITE_TRANSIENT);
    if (rc == SQLITE_OK) rc = sqlite3_bind_int(s, 2, srs_id);
    if (rc == SQLITE_OK) rc = sqlite3_bind_text(s, 3, authority, -1, SQLITE_TRANSIENT);
    // organization_coordsys_id takes the code the object itself reports, while srs_id above takes
    // the code the caller asked for.
    if (rc == SQLITE_OK) rc = sqlite3_bind_int(s, 4, qo_object_code(object));
    if (rc == SQLITE_OK) rc = sqlite3_bind_text(s, 5, definition, -1, SQLITE_TRANSIENT);
    // A null or empty description is stored as NULL, the one column of the table that allows it.
    if (rc == SQLITE_OK)
        rc = description && *description ? sqlite3_bind_text(s, 6, description, -1, SQLITE_TRANSIENT)
                                         : sqlite3_bind_null(s, 6);
    if (rc == SQLITE_OK) rc = sqlite3_step(s);
    if (rc == SQLITE_DONE || rc == SQLITE_ROW) {
        // Makes the statement ready for the next system. The old bindings need no clearing, since
        // each call that gets this far binds all six again. After a failed step it is not reset,
        // and S_write_library_systems stops its loop.
        sqlite3_reset(s);
        rc = SQLITE_OK;
    }
    return rc;
}

// Every geographic and projected system of the library with a description, by code.
int S_write_library_systems(Install& in)
{
    // Both types, 1 geographic and 2 projected, are counted first, so that one array can take the
    // entries of both in the second pass.
    int count = 0;
    S_qo_count_entries(1, &count);
    S_qo_count_entries(2, &count);
    // Room for at least one entry is asked for, because sqlite3_malloc64 answers a size of 0 with
    // null, and an empty list would then look like a refusal of memory.
    auto* entries = static_cast<SrsCodeEntry*>(
        sqlite3_malloc64(static_cast<sqlite3_uint64>(count > 0 ? count : 1) * sizeof(SrsCodeEntry)));
    if (!entries) return SQLITE_NOMEM;
    int listed = 0;
    S_qo_add_entries(1, entries, &listed);
    S_qo_add_entries(2, entries, &listed);
    // Brings the two lists into one order by code, so the rows go in by srs_id and not all
    // geographic systems first.
    if (listed > 1) qsort(entries, static_cast<size_t>(listed), sizeof(SrsCodeEntry), S_qo_compare);
    Statement insert;
    // Prepared once and reused for every row. If this fails, the loop condition keeps the loop
    // from starting and the entries are still freed below.
    int rc = insert.prepare(in.db, S_fill(kInsertSystem, {S_qualified(in.schema, S_name(kSrsTable))}));
    for (int i = 0; i < listed && rc == SQLITE_OK; ++i) {
        // A system memory kept from being built is not one to leave out: the install fails.
        const unsigned long refusals = qo_mem_refusals();
        // The object belongs to this loop and is deleted below, whatever the write returned.
        void* object = qo_factory_by_type(entries[i].type, entries[i].code);
        // A null object has two meanings. If the refusal count rose, memory was short and the code
        // ends the loop at its next test; if not, the library has no such system and the entry is
        // skipped.
        if (!object && qo_mem_refusals() != refusals) rc = SQLITE_NOMEM;
        if (!object) continue;
        // The last argument is true only for kEpsg; with kAll, systems of every authority are
        // written.
        rc = S_write_system(insert, object, entries[i].code, entries[i].description, in.set == kEpsg);
        qo_object_del(object);
    }
    sqlite3_free(entries);
    return rc;
}

// The geographic system 4326, the one library row of the required set; none when the library
// lacks it (not when memory kept it from building the system: out of memory then).
int S_write_wgs84(Install& in)
{
    Statement insert;
    int rc = insert.prepare(in.db, S_fill(kInsertSystem, {S_qualified(in.schema, S_name(kSrsTable))}));
    // Read after the prepare, so only a refusal while building the system is counted.
    const unsigned long refusals = qo_mem_refusals();
    void* object = qo_factory_by_type(1, 4326);
    // An error of the prepare is kept in preference to the memory test. The object may have been
    // built in spite of that error, which is why it is deleted outside the block below.
    if (rc == SQLITE_OK && !object && qo_mem_refusals() != refusals) rc = SQLITE_NOMEM;
    if (rc == SQLITE_OK && object) {
        char description[SRS_DESCRIPTION_BYTES] = "";
        // If no description can be had, the buffer is emptied again and S_write_system stores
        // NULL.
        if (qo_factory_description(1, 4326, description) != 0) description[0] = 0;
        // The authority filter is off here, so the required row does not depend on the authority
        // the library reports.
        rc = S_write_system(insert, object, 4326, description, false);
    }
    if (object) qo_object_del(object);
    return rc;
}

// Step 5: gpkg_spatial_ref_sys with its rows, then gpkg_contents.
int S_install_spatial_references(Install& in)
{
    // When the reference table is already present its rows are left alone: the chosen set has no
    // effect and nothing is added, not even the undefined rows.
    in.created = 0;
    if (!in.present[kSrsTable]) {
        int rc = S_run(in.db, S_create_text(in.schema, kSrsTable));
        if (rc != SQLITE_OK) return S_fail_install(in, rc, 3);
        // All row failures share site 4, whether they come from the library systems, the undefined
        // rows or 4326.
        if (in.set != kRequired && (rc = S_write_library_systems(in)) != SQLITE_OK) return S_fail_install(in, rc, 4);
        const Text srs = S_qualified(in.schema, S_name(kSrsTable));
        for (const char* row : kUndefinedRows)
            if ((rc = S_run(in.db, S_fill(row, {srs}))) != SQLITE_OK) return S_fail_install(in, rc, 4);
        // Only the required set writes 4326 by itself. The other sets take their systems from the
        // library's list, and a second row with this srs_id would break the primary key.
        if (in.set == kRequired && (rc = S_write_wgs84(in)) != SQLITE_OK) return S_fail_install(in, rc, 4);
        // Counts the reference table, which is created here and not through S_create.
        in.created = 1;
    }
    // Must follow the block above, since gpkg_contents refers to gpkg_spatial_ref_sys. It does
    // nothing when the contents table was found present.
    return S_create(in, kContentsTable, 5);
}

// Steps 2 to 4: refuses a schema that holds the native catalog or another spatial
// extension's tables; *complete when the GeoPackage catalog is already whole. 0 to go on.
int S_check_schema(Install& in, bool* complete, bool* skip_to_remaining)
{
    *complete = *skip_to_remaining = false;
    // The native catalog's names are asked of the functions that own them, so a change there
    // carries over to this test.
    WChar geocol[64], spatref[64], vtspindex[64];
    db_make_geocol_table_name(nullptr, geocol);
    db_make_spatref_table_name(nullptr, spatref);
    db_make_vtspindex_table_name(nullptr, vtspindex);
    int g = 0, s = 0, v = 0;
    int rc = S_test_for_tables(in.db, in.schema.c_str(), geocol, spatref, vtspindex, &g, &s, &v);
    if (rc != SQLITE_OK) return S_fail_install(in, rc, 1);
    // All three tables mean a working native install and only some of them a partial one. The two
    // cases differ in the message; both refuse the call before anything is created.
    if (g && s && v)
        return S_fail(in.context, "Install of GeoPackage tables in a database where the Tolv Spatial Type has already "
                                  "been installed is not supported.");
    if (g || s || v)
        return S_fail(in.context, "This database contains a partial Tolv Spatial Type install or something similar.  "
                                  "Please clean up before attempting to install GeoPackage.");
    // Ten tables in groups of at most three, the limit of S_test. Each table has to appear here:
    // one left out would keep present at false and be created a second time, which SQLite refuses.
    for (auto group : {std::initializer_list<CatalogTable>{kGeocolsTable, kSrsTable, kContentsTable},
                       {kExtensionsTable, kDataColumnsTable, kMetadataTable},
                       {kMetadataReferenceTable, kTileMatrixTable, kTileMatrixSetTable}, {kConstraintsTable}})
        if ((rc = S_test(in, group)) != SQLITE_OK) return S_fail_install(in, rc, 1);
    // With these three present the schema counts as a GeoPackage, so the test for foreign catalogs
    // and the reference step are left out. If only gpkg_extensions is missing, complete is false
    // and skip_to_remaining true, and the call creates that one table and returns 1.
    if (in.present[kGeocolsTable] && in.present[kSrsTable] && in.present[kContentsTable]) {
        *complete = true;
        for (bool p : in.present) *complete = *complete && p;
        *skip_to_remaining = true;
        return SQLITE_OK;
    }
    if (in.present[kContentsTable]) return SQLITE_OK;  // a half-made GeoPackage: no foreign-catalog test

    WChar sl_geocol[64], sl_spatref[64];
    db_make_spatialite_geocol_table_name(nullptr, sl_geocol);
    db_make_spatialite_spatref_table_name(nullptr, sl_spatref);
    int G = 0, S = 0, H = 0;
    // Reached only without a gpkg_contents table, when the schema may still belong to another
    // extension.
    rc = S_test_for_tables(in.db, in.schema.c_str(), sl_geocol, sl_spatref, u"spatialite_history", &G, &S, &H);
    if (rc != SQLITE_OK) return S_fail_install(in, rc, 2);
    if (G && S && H)
        return S_fail(in.context, "Install of GeoPackage tables in a database where SpatiaLite has already been "
                                  "installed is not supported.");
    // The two main tables without the history table still make a foreign catalog, only a less
    // certain one.
    if (G && S) return S_fail(in.context, "Spatial type (probably SpatiaLite or FDO) already installed in database.");
    // At most one of the two main tables is left at this point, perhaps with the history table.
    // The message names one table, and a main table goes before the history: geometry_columns
    // together with spatialite_history is reported as geometry_columns.
    const char16_t* suspicious = G ? u"geometry_columns" : S ? u"spatial_ref_sys" : H ? u"spatialite_history" : nullptr;
    if (suspicious)
        return S_fail16(in.context, S_fill("Suspicious table that may be part of an incompatible spatial type install "
                                           "%U found -- tables not created.",
                                           {suspicious}));
    return SQLITE_OK;
}

int S_create_gpkg_tables(sqlite3_context* context, int argc, sqlite3_value** argv)
{
    if (argc > 2) return S_fail(context, "Too many arguments for CreateGpkgTables");
    // With no arguments the call works on main with the required rows. The empty braces set all
    // presence flags to false, and created starts at 0, which counts when
    // S_install_spatial_references is skipped.
    Install in{context, sqlite3_context_db_handle(context), u"main", kRequired, {}, 0};
    if (argc >= 1) {
        const ArgState a = S_text_argument(argv[0], &in.schema);
        if (a == ArgState::kNoMemory) return SQLITE_NOMEM;
        // A NULL schema means main. It is assigned again so that the result does not depend on
        // what S_text_argument left in the text.
        if (a == ArgState::kNull) in.schema = u"main";
        else if (a != ArgState::kText) return S_fail(context, "Invalid argument 1 for CreateGpkgTables");
    }
    if (argc == 2) {
        // Unlike the schema, the set may not be given as NULL; whoever wants the default leaves
        // the argument out.
        if (sqlite3_value_type(argv[1]) != SQLITE_TEXT) return S_fail(context, "Invalid argument 2 for CreateGpkgTables");
        const auto* word = reinterpret_cast<const char*>(sqlite3_value_text(argv[1]));
        if (!word) return SQLITE_NOMEM;
        // The words are compared without regard to case, so 'EPSG' and 'epsg' choose the same set.
        if (!strcasecmp(word, "required")) in.set = kRequired;
        else if (!strcasecmp(word, "epsg")) in.set = kEpsg;
        else if (!strcasecmp(word, "all")) in.set = kAll;
        else {
            char* message = sqlite3_mprintf("'%s' is not a legal argument value for CreateGpkgTables", word);
            if (!message) return SQLITE_NOMEM;
            S_fail(context, message);
            sqlite3_free(message);
            return SQLITE_ERROR;
        }
    }
    bool complete = false, skip_to_remaining = false;
    int rc = S_check_schema(in, &complete, &skip_to_remaining);
    if (rc != SQLITE_OK) return rc;
    // A whole catalog ends the call with 0. The application id and the mode of the connection are
    // left as they are, because both are set further down.
    if (complete) {
        sqlite3_result_int(context, 0);
        return SQLITE_OK;
    }
    if (!skip_to_remaining && (rc = S_install_spatial_references(in)) != SQLITE_OK) return rc;
    struct Remaining {
        CatalogTable table;
        int site;
    };
    // The gaps between the sites leave room for the triggers: gpkg_metadata at 10 has two (11 and
    // 12), gpkg_metadata_reference at 13 has eight (14 to 21), gpkg_tile_matrix at 22 has ten (23
    // to 32). A table with a new trigger needs the sites after it moved up. The order keeps a
    // table behind those it refers to.
    constexpr Remaining kRemaining[] = {{kGeocolsTable, 6},      {kExtensionsTable, 7},  {kDataColumnsTable, 8},
                                        {kConstraintsTable, 9},  {kMetadataTable, 10},   {kMetadataReferenceTable, 13},
                                        {kTileMatrixTable, 22}, {kTileMatrixSetTable, 33}};
    for (const Remaining& r : kRemaining)
        if ((rc = S_create(in, r.table, r.site)) != SQLITE_OK) return rc;
    // The file that received the catalog is marked, also when it is an attached one: readers
    // take a file with the catalog but without the mark for something else.
    if (sqlite3_libversion_number() > 3007016) {
        // The longest text needs 30 bytes: 18 for the name and equals sign, 10 digits, the line
        // feed and the closing zero.
        char value[32];
        snprintf(value, sizeof value, ".application_id = %d\n", kGeoPackageApplicationId);
        if (S_run(in.db, u"PRAGMA " + S_ident(in.schema) + S_ascii(value)) == SQLITE_NOMEM) return SQLITE_NOMEM;
    }
    // The connection works as a GeoPackage one only once its index table and functions are all
    // there: a registration that failed leaves the mode as it was and fails the call (whose
    // tables are then taken back), so that the next call registers again. A connection already
    // in that mode (a GeoPackage at load, or an earlier call) has its functions: SQLite would
    // refuse to register them again while this statement runs.
    // The failure is reported here (returned bare, it left the call's result NULL: a success).
    GlobalFuncInfo* info = S_info(context);
    // The index table is tried on each call that gets here, the functions only while the mode is
    // off. A failure may come back as a general code, so the connection's own error code is asked
    // whether memory was the real reason.
    if ((rc = S_geopackage_virtual_index_create(in.db, info)) != SQLITE_OK ||
        (!info->is_geopackage && (rc = S_register_geopackage_functions(in.db, info)) != SQLITE_OK))
        return S_fail_install(in, sqlite3_errcode(in.db) == SQLITE_NOMEM ? SQLITE_NOMEM : rc, 34);
    // Set last, because a connection with this flag is taken to have its functions and would not
    // register them again.
    info->is_geopackage = 1;
    sqlite3_result_int(context, in.created);
    return SQLITE_OK;
}

// EnterGpkgContents: the numbers of arguments 6 to 9 (envelope), each numeric.
int S_envelope_arguments(sqlite3_context* context, sqlite3_value** argv, double envelope[4])
{
    static const char* const kMessages[4] = {
        "EnterGpkgContents: Invalid minx value", "EnterGpkgContents: Invalid miny value",
        "EnterGpkgContents: Invalid maxx value", "EnterGpkgContents: Invalid maxy value"};
    for (int i = 0; i < 4; ++i) {
        // The numeric type is asked for, so a text such as '12.5' is accepted as a number, while
        // NULL and 'abc' are refused.
        const int type = sqlite3_value_numeric_type(argv[5 + i]);
        if (type != SQLITE_INTEGER && type != SQLITE_FLOAT) return S_fail(context, kMessages[i]);
        envelope[i] = sqlite3_value_double(argv[5 + i]);
    }
    // Equal bounds pass, so the envelope of a single point (5, 7, 5, 7) is valid, while 5, 7, 4, 7
    // is refused because minx exceeds maxx.
    if (envelope[0] > envelope[2] || envelope[1] > envelope[3]) return S_fail(context, "EnterGpkgContents: Invalid envelope");
    return SQLITE_OK;
}

// Step 3 of EnterGpkgContents: SQLite must read the text as a date.
int S_check_last_change(sqlite3_context* context, const Text& last_change)
{
    Statement check;
    // Not passed through S_fill, so the percent signs stand single.
    int rc = check.prepare(sqlite3_context_db_handle(context), u"SELECT strftime('%Y-%m-%dT%H:%M:%fZ',?)");
    if (rc == SQLITE_OK) rc = check.bind(1, last_change);
    if (rc == SQLITE_OK && (rc = check.step()) == SQLITE_ROW) {
        // strftime answers NULL for a text it cannot read, such as 'yesterday'. The formatted
        // result serves only as this test: the caller's text is what gets stored later.
        if (sqlite3_column_type(check.get(), 0) != SQLITE_NULL) return SQLITE_OK;
        return S_fail16(context, S_fill("EnterGpkgContents: Invalid date string '%s' for last change.", {last_change}));
    }
    // Reached when the statement failed or gave no row. SQLITE_DONE is no error code, so it is
    // turned into SQLITE_ERROR before it is reported.
    return S_fail_sqlite(context, "EnterGpkgContents", rc == SQLITE_DONE ? SQLITE_ERROR : rc, 1);
}

// The srs_id of the table's geometry columns: 0 without any, an error when they differ.
int S_contents_srs_id(sqlite3_context* context, const Text& schema, const Text& table, int* srs_id)
{
    WChar geocols[64];
    db_make_geopackage_geocol_table_name(nullptr, geocols);
    Statement query;
    // Min and Max without GROUP BY give one row even when nothing matches. Both are then NULL and
    // read as 0, which is how a table without geometry columns gets srs_id 0. If the geometry
    // columns table does not exist, the prepare fails and so does the call.
    int rc = query.prepare(sqlite3_context_db_handle(context),
                           u"SELECT Min(srs_id),Max(srs_id) FROM " + S_qualified(schema, geocols) +
                               u" WHERE table_name = ? COLLATE nocase");
    if (rc == SQLITE_OK) rc = query.bind(1, table);
    if (rc == SQLITE_OK) rc = query.step();
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) return S_fail_sqlite(context, "EnterGpkgContents", rc, 2);
    const int low = rc == SQLITE_ROW ? sqlite3_column_int(query.get(), 0) : 0;
    const int high = rc == SQLITE_ROW ? sqlite3_column_int(query.get(), 1) : 0;
    // Two columns with 4326 and 3857 give low 3857 and high 4326 and are refused, since a contents
    // row has room for one srs_id. Columns that share one id pass.
    if (low != high)
        return S_fail16(context, S_fill("Table %U has multiple spatial columns with different srids -- can not be added.",
                                        {table}));
    *srs_id = low;
    return SQLITE_OK;
}

// A contents row of another table with the same identifier would be deleted by the REPLACE
// of the write (identifier is UNIQUE): that registration is kept and the call refused.
int S_check_identifier(sqlite3_context* context, const Text& contents, const Text& table, const Text& identifier)
{
    Statement query;
    // The table's own row is left out of the search, ignoring case, so entering a table again
    // under the same identifier is allowed. The identifier itself is compared exactly, as its
    // UNIQUE constraint does.
    int rc = query.prepare(sqlite3_context_db_handle(context),
                           u"SELECT table_name FROM " + contents +
                               u" WHERE identifier = ? AND NOT (table_name = ? COLLATE nocase)");
    if (rc == SQLITE_OK) rc = query.bind(1, identifier);
    if (rc == SQLITE_OK) rc = query.bind(2, table);
    if (rc == SQLITE_OK) rc = query.step();
    // No row means that no other table holds the identifier.
    if (rc == SQLITE_DONE) return SQLITE_OK;
    if (rc != SQLITE_ROW) return S_fail_sqlite(context, "EnterGpkgContents", rc, 2);
    const auto* other = static_cast<const char16_t*>(sqlite3_column_text16(query.get(), 0));
    // A null text for a column that is not NULL means that SQLite had no memory to convert it.
    if (!other && sqlite3_column_type(query.get(), 0) != SQLITE_NULL) return SQLITE_NOMEM;
    return S_fail16(context, S_fill("EnterGpkgContents: identifier '%U' is already used by table %U",
                                    {identifier, Text(other ? other : u"NULL")}));
}

int S_enter_gpkg_contents(sqlite3_context* context, int argc, sqlite3_value** argv)
{
    // The envelope comes as a whole or not at all, so 6, 7 and 8 arguments are refused.
    if (argc != 3 && argc != 4 && argc != 5 && argc != 9)
        return S_fail(context, "Invalid number of arguments for EnterGpkgContents");
    Text schema = u"main", table, identifier, description, last_change;
    ArgState a = S_text_argument(argv[0], &schema);
    if (a == ArgState::kNoMemory) return SQLITE_NOMEM;
    if (a == ArgState::kNull) schema = u"main";
    else if (a != ArgState::kText) return S_fail(context, "Invalid type for argument 1 for EnterGpkgContents");
    if ((a = S_text_argument(argv[1], &table)) == ArgState::kNoMemory) return SQLITE_NOMEM;
    if (a != ArgState::kText) return S_fail(context, "Invalid type for argument 2 for EnterGpkgContents");
    // The limit counts UTF-16 units, not bytes or characters.
    if (table.size() > kTableNameUnits) return S_fail(context, "Table name too long for EnterGpkgContents");
    if ((a = S_text_argument(argv[2], &identifier)) == ArgState::kNoMemory) return SQLITE_NOMEM;
    if (a != ArgState::kText) return S_fail(context, "Invalid type for argument 3 for EnterGpkgContents");
    // These flags keep an absent or NULL argument apart from an empty text: the first is bound as
    // NULL, the second as text.
    bool has_description = false, has_last_change = false;
    if (argc >= 4) {
        if ((a = S_text_argument(argv[3], &description)) == ArgState::kNoMemory) return SQLITE_NOMEM;
        if (a != ArgState::kText && a != ArgState::kNull)
            return S_fail(context, "Invalid type for argument 4 for EnterGpkgContents");
        has_description = a == ArgState::kText;
    }
    if (argc >= 5) {
        if ((a = S_text_argument(argv[4], &last_change)) == ArgState::kNoMemory) return SQLITE_NOMEM;
        if (a != ArgState::kText && a != ArgState::kNull)
            return S_fail(context, "Invalid type for argument 5 for EnterGpkgContents");
        has_last_change = a == ArgState::kText;
        // The length is tested before the text is handed to strftime.
        if (has_last_change && last_change.size() > 40)
            return S_fail(context, "Last Change date too long for EnterGpkgContents");
    }
    // This test and those that follow run before the write, so a refused call leaves the contents
    // table unchanged.
    if (has_last_change) {
        if (int rc = S_check_last_change(context, last_change)) return rc;
    }
    double envelope[4] = {0, 0, 0, 0};
    if (argc == 9) {
        if (int rc = S_envelope_arguments(context, argv, envelope)) return rc;
    }
    int srs_id = 0;
    if (int rc = S_contents_srs_id(context, schema, table, &srs_id)) return rc;
    WChar contents_name[64];
    db_make_geopackage_contents_table_name(nullptr, contents_name);
    const Text contents = S_qualified(schema, contents_name);
    // Has to come before the REPLACE below, which would already have deleted the other table's
    // row.
    if (int rc = S_check_identifier(context, contents, table, identifier)) return rc;

    sqlite3* db = sqlite3_context_db_handle(context);
    Statement write;
    // REPLACE puts a new row in place of the table's old one and keeps nothing of it: a call with
    // three arguments clears an earlier description and envelope.
    int rc = write.prepare(db, u"INSERT OR REPLACE INTO " + contents +
                                   u" (table_name,data_type,identifier,description,last_change,min_x,min_y,max_x,"
                                   u"max_y,srs_id) VALUES (?,'features',?,?,?,?,?,?,?,?)");
    if (rc != SQLITE_OK) return S_fail_sqlite(context, "EnterGpkgContents", rc, 4);
    // The primary key compares letter case, so 'Roads' and 'roads' would otherwise become two
    // rows. The lower-case form makes a second call replace the first.
    rc = write.bind(1, S_ascii_lower(table));
    if (rc == SQLITE_OK) rc = write.bind(2, identifier);
    // The column is named in the INSERT, so a missing description is stored as NULL and not as the
    // column's default ''.
    if (rc == SQLITE_OK) rc = has_description ? write.bind(3, description) : write.bind_null(3);
    // NULL is bound on purpose into a NOT NULL column: under OR REPLACE, SQLite puts the column's
    // default in its place, here the current time. With a plain INSERT the same call would fail.
    if (rc == SQLITE_OK) rc = has_last_change ? write.bind(4, last_change) : write.bind_null(4);
    // The number of arguments decides, not the values, since 0, 0, 0, 0 is a valid envelope.
    // Parameters 5 to 8 take the bounds, and the srs_id follows as 9.
    for (int i = 0; i < 4 && rc == SQLITE_OK; ++i) rc = argc == 9 ? write.bind(5 + i, envelope[i]) : write.bind_null(5 + i);
    if (rc == SQLITE_OK) rc = write.bind(9, static_cast<int64_t>(srs_id));
    if (rc == SQLITE_OK) rc = write.step();
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) return S_fail_sqlite(context, "EnterGpkgContents", rc, 5);
    // A step can succeed without writing a row, for example when a trigger on the table uses
    // RAISE(IGNORE). The call then fails, because the last rowid would belong to an earlier
    // insert.
    if (sqlite3_changes(db) == 0) return S_fail_unwritten(context, "EnterGpkgContents", schema, contents_name);
    sqlite3_result_int64(context, sqlite3_last_insert_rowid(db));
    return SQLITE_OK;
}

// GPKG_IsAssignable: the kind of an SQL/MM type name, 0 when it is none of the seven.
int S_geometry_kind(const char* name)
{
    // The kinds come with the ST_ prefix, so a bare "POINT" is not found here.
    static const struct {
        const char* name;
        int kind;
    } kKinds[] = {{"ST_POINT", GEO_KIND_POINT},           {"ST_LINESTRING", GEO_KIND_LINESTRING},
                  {"ST_POLYGON", GEO_KIND_POLYGON},       {"ST_MULTIPOINT", GEO_KIND_MULTIPOINT},
                  {"ST_MULTILINESTRING", GEO_KIND_MULTILINESTRING}, {"ST_MULTIPOLYGON", GEO_KIND_MULTIPOLYGON},
                  {"ST_GEOMETRYCOLLECTION", GEO_KIND_COLLECTION}};
    for (const auto& k : kKinds)
        if (!strcasecmp(name, k.name)) return k.kind;
    // Serves as "none" only as long as no GEO_KIND_ constant is 0.
    return 0;
}

// 1 or 0 for a declared type name, -1 for a name that is no GeoPackage type this function
// answers for (the curved types no geometry of the library is, among them).
int S_assignable(const char* declared, int kind)
{
    // A bit mask of the kinds the declared type accepts, with the bit position given by
    // S_kind_ordinal.
    const int kinds = S_declared_type_kinds(declared);
    if (kinds <= 0) return -1;
    // With a mask of 6 (binary 110), a kind of ordinal 2 gives 6 >> 2 = 1 and so 1, and one of
    // ordinal 3 gives 0.
    return (static_cast<unsigned>(kinds) >> S_kind_ordinal(kind)) & 1u;
}

}  // namespace geopackage_catalog

using namespace geopackage_catalog;

// Returns an SQLite code and puts its result or message into the context. It does not undo tables
// already created when a later step fails. The body goes through S_guarded because it builds
// strings and vectors, whose allocation can throw, and no exception may pass into C code.
extern "C" int S_CreateGpkgTables_Main(sqlite3_context* context, int argc, sqlite3_value** argv)
{
    return S_guarded(context, [&] { return S_create_gpkg_tables(context, argc, argv); });
}

// The form SQLite calls. Main is handed over as a pointer, and its code goes to
// S_run_catalog_function, not to SQLite.
extern "C" void S_CreateGpkgTables_function(sqlite3_context* context, int argc, sqlite3_value** argv)
{
    S_run_catalog_function(context, argc, argv, S_CreateGpkgTables_Main, "CreateGpkgTables");
}

// Shares the shape of S_CreateGpkgTables_Main, so both can be run by S_run_catalog_function.
extern "C" int S_EnterGpkgContents_Main(sqlite3_context* context, int argc, sqlite3_value** argv)
{
    return S_guarded(context, [&] { return S_enter_gpkg_contents(context, argc, argv); });
}

extern "C" void S_EnterGpkgContents_function(sqlite3_context* context, int argc, sqlite3_value** argv)
{
    S_run_catalog_function(context, argc, argv, S_EnterGpkgContents_Main, "EnterGpkgContents");
}

// The argument count is not looked at, so the function must be registered with exactly two
// arguments: the declared type, then the kind of the geometry.
extern "C" void S_GPKG_IsAssignable_function(sqlite3_context* context, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) != SQLITE_TEXT)
        return sqlite3_result_error(context, "Invalid type for argument 1 for GPKG_IsAssignable", -1);
    // A NULL kind fits any column. The declared name is not looked up in this case, so even an
    // unknown one gives 1.
    if (sqlite3_value_type(argv[1]) == SQLITE_NULL) return sqlite3_result_int(context, 1);
    if (sqlite3_value_type(argv[1]) != SQLITE_TEXT)
        return sqlite3_result_error(context, "Invalid type for argument 2 for GPKG_IsAssignable", -1);
    const auto* kind_name = reinterpret_cast<const char*>(sqlite3_value_text(argv[1]));
    const auto* declared = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    // Both values were seen to be text above, so a null pointer here means that memory ran out.
    if (!kind_name || !declared) return sqlite3_result_error_nomem(context);
    const int kind = S_geometry_kind(kind_name);
    // An unknown kind fits nothing and gives 0 without an error. This comes before the declared
    // type is judged, so a wrong declared name is reported only for a known kind.
    if (kind == 0) return sqlite3_result_int(context, 0);
    const int answer = S_assignable(declared, kind);
    if (answer < 0) return sqlite3_result_error(context, "Invalid expected type for GPKG_IsAssignable", -1);
    sqlite3_result_int(context, answer);
}
