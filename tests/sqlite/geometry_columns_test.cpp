// Catalog routines called directly on a connection where the linked-in start-up ran (every
// SQLite call of this file goes through the layer's routine table): geometry-column lookups
// in the native and GeoPackage catalogs, the INTEGER PRIMARY KEY test and the one-value query.
#include <gtest/gtest.h>
#include <string>
#include "sqlite/catalog_functions.h"
#include "sqlite/geometry_columns.h"
#include "static_extension.h"

namespace {

// Builds small catalog tables by hand, calls the lookup routines on them and compares what they
// write to their output arguments. The fixture opens a connection before a test and closes it
// afterwards, so catalog rows are set up within the test that needs them. Lookups answer on two
// channels: the return value is an SQLite code, while a column that is not registered is reported
// through a separate status with SQLITE_OK returned. Outputs are mostly preset to values the
// lookup must change, so an argument left unwritten shows up as a failure.
std::string narrow(const WChar* s)
{
    // Each unit is cut to one char, which is exact for the ASCII names used here. The input must
    // be non-null and zero-terminated.
    std::string out;
    while (*s) out += static_cast<char>(*s++);
    return out;
}

class ColumnLookup : public ::testing::Test {
protected:
    void SetUp() override
    {
        db_ = qtest::open_with_linked_extension();
        ASSERT_NE(db_, nullptr);
    }
    // gtest runs this even when the assertion in SetUp fails; sqlite3_close accepts the null
    // handle left in that case.
    void TearDown() override { sqlite3_close(db_); }
    void exec(const std::string& sql)
    {
        // A failed ASSERT returns from this helper alone, so the calling test still runs on after
        // it.
        ASSERT_EQ(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db_);
    }
    sqlite3* db_ = nullptr;
};

TEST_F(ColumnLookup, NativeRowGivesTypeDimensionAndIndex)
{
    exec("CREATE TABLE st_geometry_columns (gcid INTEGER PRIMARY KEY AUTOINCREMENT, f_table_name CLOB, "
         "f_geometry_column CLOB, geometry_type INT32, coord_dimension INT32, srid INTEGER, spatial_index_type CLOB)");
    // Rows 7 and 8 differ in table name only by case, so a lookup that ignores case has two
    // candidates.
    exec("INSERT INTO st_geometry_columns VALUES (7, 'Parcels', 'shape', 2003, 3, 4326, 'rtreexy'),"
         " (8, 'parcels', 'other', 1, 2, 4326, 'NONE'), (9, 'ogr', 'g', 0, 2, 4326, 'VIRTUALXY')");
    struct Case {
        const WChar* database;
        const WChar* table;
        int gcid, type, dimension, index_type;
        const char* index_table;
        const char* column;
    };
    // The index table name takes the caller's spelling of the table and the row's spelling of the
    // column, with a quoted name and a schema prefix only when a database is given. The stored
    // dimension 3 becomes 5 for the type with M, while the plain row keeps its 2. VIRTUALXY gives
    // index type 6 and no index table.
    const Case cases[] = {
        // The first row of the table, whatever the case of its name; 2003 is polygon with M.
        {u"main", u"PARCELS", 7, 5, 5, 2, "main.\"st_spindex__PARCELS_shape\"", "shape"},
        {nullptr, u"parcels", 7, 5, 5, 2, "\"st_spindex__parcels_shape\"", "shape"},
        {u"main", u"ogr", 9, 0, 2, 6, "", "g"},
    };
    for (const Case& c : cases) {
        int gcid = 0, type = -1, dimension = 0, status = 1;
        SpatialIndexInfo index{};
        ASSERT_EQ(S_gcid_from_geocols(db_, c.database, c.table, &gcid, &type, &dimension, &index, &status), SQLITE_OK);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(gcid, c.gcid);
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(dimension, c.dimension);
        EXPECT_EQ(index.index_type, c.index_type);
        EXPECT_EQ(narrow(index.index_table), c.index_table);
        EXPECT_EQ(narrow(index.column), c.column);
    }
    int gcid = 0, type = 0, dimension = 0, status = 0;
    // The index argument may be null when the caller does not want index details.
    ASSERT_EQ(S_gcid_from_geocols(db_, u"main", u"roads", &gcid, &type, &dimension, nullptr, &status), SQLITE_OK);
    EXPECT_EQ(status, DB_GEOMETRY_ENTRY_NOT_FOUND);
}

TEST_F(ColumnLookup, MissingNativeCatalogIsAnSqliteError)
{
    int gcid = 0, type = 0, dimension = 0, status = 0;
    EXPECT_EQ(S_gcid_from_geocols(db_, u"main", u"t", &gcid, &type, &dimension, nullptr, &status), SQLITE_ERROR);
    // A database name is an identifier of the statement, never part of its text.
    EXPECT_EQ(S_gcid_from_geocols(db_, u"main\".x --", u"t", &gcid, &type, &dimension, nullptr, &status),
              SQLITE_ERROR);
    // The whole odd string appears as the schema name. Had it been pasted in as text, its quote
    // would have ended the name and the dashes would have commented out the rest.
    EXPECT_STREQ(sqlite3_errmsg(db_), "no such table: main\".x --.st_geometry_columns");
}

TEST_F(ColumnLookup, GeoPackageRowsAndRtreeRegistrations)
{
    exec("CREATE TABLE gpkg_geometry_columns (table_name TEXT, column_name TEXT, geometry_type_name TEXT, srs_id "
         "INTEGER, z TINYINT, m TINYINT)");
    exec("INSERT INTO gpkg_geometry_columns VALUES ('Roads', 'Geom', 'multilinestring', 4326, 1, 0),"
         " ('o''brien', 'g', 'POINT', 4326, 0, 2)");
    GlobalFuncInfo info{};
    // The struct starts zeroed, so the name of the column holding the geometry type is filled in
    // before the lookups that receive it.
    strcpy(info.geometry_type_column, "geometry_type_name");
    int gcid = 5, type = 0, dimension = 0, status = 0, exists = 1;
    SpatialIndexInfo index{};
    // Without gpkg_extensions no column has an R-tree.
    ASSERT_EQ(S_geopackage_spindex_exists(db_, nullptr, u"roads", u"geom", &exists), SQLITE_OK);
    EXPECT_EQ(exists, 0);
    ASSERT_EQ(S_geocol_from_geopackage(db_, nullptr, u"ROADS", u"geom", &info, &gcid, &type, &dimension, &index,
                                       &status),
              SQLITE_OK);
    EXPECT_EQ(status, 0);
    // The 5 set above is overwritten with 0 for a GeoPackage column.
    EXPECT_EQ(gcid, 0);
    EXPECT_EQ(type, 9);
    EXPECT_EQ(dimension, 3);
    EXPECT_EQ(index.index_type, 0);
    // The name comes back as the caller wrote it, not as the stored 'Geom'.
    EXPECT_EQ(narrow(index.column), "geom");

    exec("CREATE TABLE gpkg_extensions (table_name TEXT, column_name TEXT, extension_name TEXT, definition TEXT, "
         "scope TEXT)");
    exec("INSERT INTO gpkg_extensions VALUES ('o''brien', 'g', 'gpkg_rtree_index', '', 'write-only')");
    // A quote in a name is a value like any other.
    ASSERT_EQ(S_geopackage_spindex_exists(db_, u"main", u"O'Brien", u"G", &exists), SQLITE_OK);
    EXPECT_EQ(exists, 1);
    ASSERT_EQ(S_geocol_from_geopackage(db_, u"main", u"o'brien", u"g", &info, &gcid, &type, &dimension, &index,
                                       &status),
              SQLITE_OK);
    EXPECT_EQ(type, 1);
    // An m flag of 2 adds one dimension, not two: z 0 and m 2 give 3.
    EXPECT_EQ(dimension, 3);
    EXPECT_EQ(index.index_type, 2);
    EXPECT_EQ(narrow(index.index_table), "rtree_o'brien_g");

    SpatialIndexInfo* list = nullptr;
    int count = 0;
    ASSERT_EQ(S_geopackage_geocols(db_, u"main", u"O'BRIEN", &info, &list, &count), SQLITE_OK);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(list[0].index_type, 2);
    // The list form puts the database before the index table, unlike the single lookup above, and
    // joins the caller's table spelling to the stored column name.
    EXPECT_EQ(narrow(list[0].index_table), "main.rtree_O'BRIEN_g");
    // The array belongs to the caller and is released with SQLite's allocator.
    sqlite3_free(list);
    ASSERT_EQ(S_geopackage_geocols(db_, u"main", u"nothing", &info, &list, &count), SQLITE_OK);
    EXPECT_EQ(count, 0);
    // An empty result resets the pointer, which still held the freed array, so there is nothing to
    // release.
    EXPECT_EQ(list, nullptr);
    ASSERT_EQ(S_geocol_from_geopackage(db_, nullptr, u"roads", u"other", &info, &gcid, &type, &dimension, nullptr,
                                       &status),
              SQLITE_OK);
    EXPECT_EQ(status, DB_GEOMETRY_ENTRY_NOT_FOUND);
}

TEST(CatalogRoutines, RowidAliasAndFetch)
{
    sqlite3* db = qtest::open_with_linked_extension();
    ASSERT_NE(db, nullptr);
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TABLE a(\"Id\" integer primary key, x); CREATE TABLE b(id int primary key);"
                           "CREATE TABLE c(p INTEGER, q, PRIMARY KEY(p, q)); CREATE TABLE \"o\"\"d\"(x);"
                           "CREATE TABLE e(k INTEGER PRIMARY KEY, \"a_very_long_column_name_of_32_chars\" INTEGER)",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    struct Case {
        const char16_t* table;
        int flag;
        const char16_t* name;
    };
    // SQLite makes a key column an alias of the rowid only for a single column declared exactly
    // INTEGER, in any case; "int" and the two-column key do not qualify. Table c still returns the
    // name p with flag 0, so the flag, not the name, decides.
    const Case cases[] = {{u"a", 1, u"Id"}, {u"b", 0, u"_ROWID_"}, {u"c", 0, u"p"}, {u"o\"d", 0, u"_ROWID_"},
                          {u"e", 1, u"k"}};
    for (const Case& c : cases) {
        int flag = -1;
        WChar name[ROWID_ALIAS_NAME_UNITS];
        EXPECT_EQ(S_table_has_rowid_alias(db, u"main", c.table, &flag, name), SQLITE_OK);
        EXPECT_EQ(flag, c.flag);
        EXPECT_EQ(std::u16string(name), std::u16string(c.name));
    }
    int flag = 1;
    // The name buffer may be null, and a failed lookup still clears the flag from 1 to 0.
    EXPECT_EQ(S_table_has_rowid_alias(db, u"nowhere", u"a", &flag, nullptr), SQLITE_ERROR);
    EXPECT_EQ(flag, 0);
    int64_t v = -1;
    EXPECT_EQ(S_fetch_int64(db, "SELECT 42", &v), SQLITE_OK);
    EXPECT_EQ(v, 42);
    // A query without rows succeeds and yields 0, replacing the 42, so a caller cannot tell it
    // from a stored 0.
    EXPECT_EQ(S_fetch_int64(db, "SELECT 1 WHERE 0", &v), SQLITE_OK);
    EXPECT_EQ(v, 0);
    EXPECT_EQ(S_fetch_int64(db, "SELECT nothing", &v), SQLITE_ERROR);
    sqlite3_close(db);
}

}  // namespace
