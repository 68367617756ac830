// The coordinate-system table st_spatial_reference_systems (module VSRS) through the built
// libquillet: library systems by SRID, authority and definition, the unknown reference, the
// placeholder, user-defined systems in the companion table, refused changes and attached
// catalogs that keep to their own companion table.
#include <gtest/gtest.h>
#include <string>
#include "support/sqlite_fixture.h"

namespace {

using qtest::SqliteWithQuillet;

// Tests a virtual table that joins the library's built-in coordinate systems with user rows kept
// in a companion table. The fixture holds one connection for each test, and SetUp must create the
// catalog before a test body touches either table. Statements go through q, which answers rows as
// text, columns split by a bar and rows by a newline, an empty text when nothing comes back and a
// text starting with ERROR on failure. New systems go in through add and are numbered from 300001
// in every test, because row 300000 is already there after creation.
class CoordinateSystemTable : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal assertion here keeps the test body from running, so a failed load shows its own
        // message rather than a string of SQL errors.
        ASSERT_TRUE(conn_.loaded()) << conn_.load_error();
        ASSERT_EQ(q("SELECT CreateOGCTables()"), "3");
    }
    std::string q(const std::string& sql) { return conn_.query(sql); }
    // Adds a user-defined system; answers its SRID.
    std::string add(const std::string& values)
    {
        // The values are pasted into the statement as they stand, so the caller passes SQL
        // literals, already quoted, in the order of the six columns named here.
        const std::string r = q("INSERT INTO st_spatial_reference_systems (auth_name, auth_srid, srtext, falsex, "
                                "falsey, xyunits) VALUES (" + values + ")");
        // An INSERT answers an empty text when it succeeds, and the rowid it leaves on this
        // connection is the new SRID. On failure the error text is returned instead, so a caller
        // comparing with an SRID sees the reason.
        return r.empty() ? q("SELECT last_insert_rowid()") : r;
    }
    SqliteWithQuillet conn_;
};

TEST_F(CoordinateSystemTable, LookupsBySrid)
{
    // SRID 0 answers with the definition of 4326 but keeps 0 as its own srid, which is why its
    // auth_srid differs from it. The text '4326' finds nothing, so the lookup does not turn text
    // into a number.
    const std::pair<const char*, const char*> cases[] = {
        {"SELECT srid, auth_name, auth_srid FROM st_spatial_reference_systems WHERE srid = 4326", "4326|EPSG|4326"},
        {"SELECT srid, auth_name, auth_srid FROM st_spatial_reference_systems WHERE srid = 0", "0|EPSG|4326"},
        {"SELECT (SELECT srtext FROM st_spatial_reference_systems WHERE srid = 0) = srtext AND srtext LIKE "
         "'GEOGCS[\"GCS_WGS_1984\",%' FROM st_spatial_reference_systems WHERE srid = 4326",
         "1"},
        {"SELECT falsex, xyunits, zunits FROM st_spatial_reference_systems WHERE srid = 4326",
         "-400.0|1000000000.0|10000.0"},
        {"SELECT srtext, falsex, xyunits FROM st_spatial_reference_systems WHERE srid = 300000",
         "UNKNOWN|-450359962737.05|10000.0"},
        {"SELECT auth_name, srtext, falsex, xyunits FROM st_spatial_reference_systems WHERE srid = 500000",
         "TOLV|UNKNOWN|-45035996.0495|10000000.0"},
        {"SELECT auth_srid, falsez, zunits, xycluster_tol, zcluster_tol FROM st_spatial_reference_systems WHERE srid = "
         "500000",
         "500000|-100000.0|10000.0|1.0e-06|0.001"},
        {"SELECT count(*) FROM st_spatial_reference_systems WHERE srid = 1", "0"},
        {"SELECT count(*) FROM st_spatial_reference_systems WHERE srid = -1", "0"},
        {"SELECT count(*) FROM st_spatial_reference_systems WHERE srid = 300001", "0"},
        {"SELECT count(*) FROM st_spatial_reference_systems WHERE srid = '4326'", "0"},
        // Filtered once per outer row; values that are no SRID match nothing.
        {"SELECT group_concat(v.column1 || ':' || s.srid) FROM (VALUES (4326), (NULL), ('x'), (4.5), (0)) v CROSS JOIN "
         "st_spatial_reference_systems s WHERE s.srid = v.column1",
         "4326:4326,0:0"},
        // A projected system has its own units.
        {"SELECT auth_name, xyunits > 1 FROM st_spatial_reference_systems WHERE srid = 32631", "EPSG|1"},
    };
    for (const auto& [sql, want] : cases) EXPECT_EQ(q(sql), want) << sql;
}

TEST_F(CoordinateSystemTable, LookupsByAuthorityAndDefinition)
{
    ASSERT_EQ(add("'EPSG', 4326, 'my wgs', -400, -400, 1e9"), "300001");
    ASSERT_EQ(add("'other', 4326, 'x', -400, -400, 1e9"), "300002");
    // Authority names compare without regard to case, and a user row may repeat a library pair.
    // Here 'epsg' with 4326 finds the library row first and then companion row 300001.
    EXPECT_EQ(q("SELECT srid FROM st_spatial_reference_systems WHERE auth_name = 'epsg' AND auth_srid = 4326"),
              "4326\n300001");
    EXPECT_EQ(q("SELECT srid FROM st_spatial_reference_systems WHERE auth_name = 'OTHER' AND auth_srid = 4326"),
              "300002");
    EXPECT_EQ(q("SELECT count(*) FROM st_spatial_reference_systems WHERE auth_name = 'EPSG' AND auth_srid = 1"), "0");
    // A definition the library recognises gives its system first, then equal companion texts.
    const std::string wkt = q("SELECT srtext FROM st_spatial_reference_systems WHERE srid = 32631");
    ASSERT_EQ(wkt.rfind("PROJCS[", 0), 0u) << wkt;
    std::string quoted;
    // A single quote inside the definition would end the SQL literal early, so each one is doubled
    // before the text is pasted into a statement.
    for (char c : wkt) quoted += c == '\'' ? std::string("''") : std::string(1, c);
    // The stored copy differs from the library's text in letter case only. The lookup below still
    // has to find it, after the library's own 32631.
    ASSERT_EQ(add("'EPSG', 32631, lower('" + quoted + "'), 0, 0, 1000"), "300003");
    EXPECT_EQ(q("SELECT srid, auth_srid FROM st_spatial_reference_systems WHERE srtext = '" + quoted + "'"),
              "32631|32631\n300003|32631");
    EXPECT_EQ(q("SELECT srid FROM st_spatial_reference_systems WHERE srtext = 'my WGS'"), "300001");
    EXPECT_EQ(q("SELECT count(*) FROM st_spatial_reference_systems WHERE srtext = ''"), "0");
}

TEST_F(CoordinateSystemTable, FullScanListsLibraryCodesInOrderThenCompanionRows)
{
    ASSERT_EQ(add("'me', 1, 'mine', 0, 0, 1000"), "300001");
    // The window has no ORDER BY, so lag sees the rows as the scan delivers them. The first row
    // has a NULL predecessor and drops out of the comparison; a count of 0 means the SRIDs
    // strictly rise, without duplicates.
    EXPECT_EQ(q("SELECT count(*) FROM (SELECT srid, lag(srid) OVER () AS previous FROM st_spatial_reference_systems) "
                "WHERE previous >= srid"),
              "0");
    // SRID 500000 can be looked up directly but is absent from this list, so a full scan does not
    // deliver it.
    EXPECT_EQ(q("SELECT group_concat(srid) FROM (SELECT srid FROM st_spatial_reference_systems WHERE srid >= 300000)"),
              "300000,300001");
    // Every library row is a system made from its code, with an authority and a definition.
    EXPECT_EQ(q("SELECT count(*) > 5000, sum(srid = auth_srid) = count(*) - 1, sum(srtext IS NULL OR srtext = ''), "
                "sum(srid IN (4326, 32631, 2154)) FROM st_spatial_reference_systems"),
              "1|1|0|3");
}

TEST_F(CoordinateSystemTable, UserDefinedSystems)
{
    EXPECT_EQ(add("'me', 77, 'UNKNOWN', -1000, -2000, 100"), "300001");
    // The insert named none of these columns: offsets come out as 0, units as 1 and the flags as
    // 1, while the tolerance stays NULL. The quote call makes that NULL visible.
    EXPECT_EQ(q("SELECT falsez, zunits, falsem, munits, object_flags, quote(xycluster_tol) FROM "
                "st_spatial_reference_systems WHERE srid = 300001"),
              "0.0|1.0|0.0|1.0|1|NULL");
    // The new system serves constructors at once.
    EXPECT_EQ(q("SELECT ST_SRID(ST_Point(1, 2, 300001))"), "300001");
    // Missing units reach the companion table's NOT NULL constraint.
    EXPECT_EQ(q("INSERT INTO st_spatial_reference_systems (auth_name, falsex, falsey) VALUES ('x', 0, 0)").rfind(
                  "ERROR: NOT NULL constraint failed: st_aux_spatial_reference_systems.xyunits", 0),
              0u);
    // A NULL definition reads as NULL, not as the previous row's text.
    EXPECT_EQ(add("'me', 78, NULL, 0, 0, 1"), "300002");
    // Without quote, a NULL definition and an empty one would look the same in the answer.
    EXPECT_EQ(q("SELECT srid, quote(srtext) FROM st_spatial_reference_systems WHERE srid >= 300001"),
              "300001|'UNKNOWN'\n300002|NULL");
    // Updates rewrite a companion row; its SRID stays.
    EXPECT_EQ(q("UPDATE st_spatial_reference_systems SET xyunits = 10, falsez = NULL WHERE srid = 300001"), "");
    // Setting falsez to NULL gives the default 0.0 again, and auth_srid keeps its 77 because the
    // update did not name it.
    EXPECT_EQ(q("SELECT xyunits, falsez, auth_srid FROM st_spatial_reference_systems WHERE srid = 300001"),
              "10.0|0.0|77");
    EXPECT_EQ(q("UPDATE st_spatial_reference_systems SET srid = 300009 WHERE srid = 300001"),
              "ERROR: The srid of a spatial reference system cannot be changed");
    EXPECT_EQ(q("DELETE FROM st_spatial_reference_systems WHERE srid = 300002"), "");
    // Reading the companion table directly shows that the delete reached the stored row, and that
    // 300000 is itself a stored row, unlike 500000.
    EXPECT_EQ(q("SELECT group_concat(srid) FROM st_aux_spatial_reference_systems"), "300000,300001");
}

TEST_F(CoordinateSystemTable, LibraryRowsAndTheTableNameCannotChange)
{
    // SRID 500000 is refused like the library's systems although its number lies above the user
    // range. The two renames are refused with the same authorization error.
    const char* refused[] = {
        "DELETE FROM st_spatial_reference_systems WHERE srid = 4326",
        "UPDATE st_spatial_reference_systems SET falsex = 0 WHERE srid = 4326",
        "DELETE FROM st_spatial_reference_systems WHERE srid = 500000",
        "UPDATE st_spatial_reference_systems SET auth_name = 'x' WHERE srid = 500000",
        "ALTER TABLE st_spatial_reference_systems RENAME TO srs",
        "ALTER TABLE st_vtspindex_interface RENAME TO filters",
    };
    // Searching backwards from position 0 can match only at the start, so this checks the prefix
    // and leaves the rest of the message open.
    for (const char* sql : refused) EXPECT_EQ(q(sql).rfind("ERROR: authorization denied", 0), 0u) << sql;
    EXPECT_EQ(q("SELECT count(*) FROM st_spatial_reference_systems WHERE srid = 4326"), "1");
}

TEST_F(CoordinateSystemTable, AttachedCatalogKeepsToItsOwnCompanionTable)
{
    ASSERT_EQ(q("ATTACH ':memory:' AS aux"), "");
    ASSERT_EQ(q("SELECT CreateOGCTables('aux')"), "3");
    EXPECT_EQ(q("INSERT INTO aux.st_spatial_reference_systems (auth_name, auth_srid, srtext, falsex, falsey, xyunits) "
                "VALUES ('aux', 1, 'in aux', 0, 0, 1)"),
              "");
    // Numbering is separate for each database: the first user system in aux is 300001, whatever
    // main holds.
    EXPECT_EQ(q("SELECT srid FROM aux.st_spatial_reference_systems WHERE srtext = 'in aux'"), "300001");
    EXPECT_EQ(q("SELECT count(*) FROM main.st_spatial_reference_systems WHERE srtext = 'in aux'"), "0");
    // The one row left in main is its own 300000, so the insert into aux wrote nothing here.
    EXPECT_EQ(q("SELECT count(*) FROM main.st_aux_spatial_reference_systems"), "1");
    // Row 300000 can be deleted, unlike 4326 or 500000, and the next check shows that main keeps
    // its own copy.
    EXPECT_EQ(q("DELETE FROM aux.st_spatial_reference_systems WHERE srid = 300000"), "");
    EXPECT_EQ(q("SELECT count(*) FROM main.st_spatial_reference_systems WHERE srid = 300000"), "1");
    // Dropping the attached table drops the attached companion table only.
    EXPECT_EQ(q("DROP TABLE aux.st_spatial_reference_systems"), "");
    EXPECT_EQ(q("SELECT count(*) FROM aux.sqlite_master WHERE name = 'st_aux_spatial_reference_systems'"), "0");
    EXPECT_EQ(q("SELECT count(*) FROM main.sqlite_master WHERE name = 'st_aux_spatial_reference_systems'"), "1");
}

}  // namespace
