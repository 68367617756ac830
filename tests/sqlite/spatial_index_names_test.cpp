// Names of R-tree tables and triggers, the trigger texts of both catalog forms (a golden
// table of all ten), the triggers at work on a real connection, and the widening of search
// envelopes for boxes stored in single precision.
#include <gtest/gtest.h>
#include <cmath>
#include <string>
#include "sqlite/spindex_names.h"
#include "static_extension.h"

namespace {

// Keeps only the low byte of each unit, so it suits the plain ASCII texts compared here. It reads
// up to the terminating zero, which the buffer must therefore hold.
std::string narrow(const WChar* s)
{
    std::string out;
    while (*s) out += static_cast<char>(*s++);
    return out;
}

// Copies each byte into one UTF-16 unit without decoding UTF-8, so SQL passed through it has to be
// ASCII.
std::u16string wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

TEST(SpatialIndexNames, TableAndTriggerNames)
{
    WChar out[DB_SPINDEX_NAME_UNITS];
    db_make_spindex_table_name(u"main", u"parcels", u"shape", SPINDEX_RTREEXY, out);
    EXPECT_EQ(narrow(out), "main.\"st_spindex__parcels_shape\"");
    // A null database drops the qualifier together with its dot.
    db_make_spindex_table_name(nullptr, u"parcels", u"shape", SPINDEX_RTREEXY, out);
    EXPECT_EQ(narrow(out), "\"st_spindex__parcels_shape\"");
    // The position of each word is the trigger kind passed to the call, so kind 3 must yield
    // "update1".
    const char* words[] = {"insert", "delete", "update", "update1"};
    for (int kind = 0; kind < 4; ++kind) {
        db_make_spindex_trigger_name(u"main", u"parcels", u"shape", SPINDEX_RTREEXY, kind, out);
        EXPECT_EQ(narrow(out), std::string("main.\"st_") + words[kind] + "_trigger_parcels_shape\"");
    }
    // The empty entry only keeps the words lined up with the kind numbers: the GeoPackage form has
    // no kind 2, and the loop skips it.
    const char* gpkg_words[] = {"insert", "delete", "", "update1", "update2", "update3", "update4"};
    for (int kind : {0, 1, 3, 4, 5, 6}) {
        db_make_geopackage_spindex_trigger_name(u"main", u"parcels", u"shape", SPINDEX_RTREEXY, kind, out);
        // These name calls return the GeoPackage names bare, while the native ones come back
        // quoted. The statements built for GeoPackage do quote them, as the DROP TRIGGER text
        // further down shows.
        EXPECT_EQ(narrow(out), std::string("main.rtree_parcels_shape_") + gpkg_words[kind]);
    }
    db_make_geopackage_spindex_table_name(u"main", u"parcels", u"shape", SPINDEX_RTREEXY, out);
    EXPECT_EQ(narrow(out), "main.rtree_parcels_shape");
    db_make_geopackage_spindex_table_name(nullptr, u"parcels", u"shape", SPINDEX_RTREEXY, out);
    EXPECT_EQ(narrow(out), "rtree_parcels_shape");
    // Names a catalog form does not have are empty.
    db_make_spindex_table_name(u"main", u"parcels", u"shape", SPINDEX_VIRTUALXY, out);
    // The buffer held "rtree_parcels_shape" just before, so an empty result shows that the call
    // itself cleared it.
    EXPECT_EQ(narrow(out), "");
    db_make_spindex_trigger_name(u"main", u"parcels", u"shape", SPINDEX_RTREEXY, SPINDEX_TRIGGER_UPDATE4, out);
    EXPECT_EQ(narrow(out), "");
    db_make_geopackage_spindex_trigger_name(nullptr, u"parcels", u"shape", SPINDEX_RTREEXY, SPINDEX_TRIGGER_UPDATE, out);
    EXPECT_EQ(narrow(out), "");
    // Quotes in the names are doubled; a database that is no plain identifier is quoted.
    db_make_spindex_table_name(u"my db", u"a\"b", u"c", SPINDEX_RTREEXY, out);
    EXPECT_EQ(narrow(out), "\"my db\".\"st_spindex__a\"\"b_c\"");
    // "select" has only letters but is an SQL keyword, so as a database name it needs quotes,
    // where "main" goes without.
    db_make_spindex_trigger_drop_statement(u"select", u"t", u"c", SPINDEX_RTREEXY, SPINDEX_TRIGGER_DELETE, out);
    EXPECT_EQ(narrow(out), "DROP TRIGGER IF EXISTS \"select\".\"st_delete_trigger_t_c\"");
    db_make_geopackage_spindex_trigger_drop_statement(u"main", u"t", u"c", SPINDEX_RTREEXY, SPINDEX_TRIGGER_UPDATE3, out);
    EXPECT_EQ(narrow(out), "DROP TRIGGER IF EXISTS main.\"rtree_t_c_update3\"");
    // A name too long for the buffer is not cut: it is empty.
    const std::u16string long_table(DB_SPINDEX_NAME_UNITS, u'x');
    // The table name alone has as many units as the whole buffer, which leaves no room for the
    // prefix, the column or the terminator. A shortened name could denote some other table, so
    // callers get an empty string to test for.
    db_make_spindex_table_name(u"main", long_table.c_str(), u"c", SPINDEX_RTREEXY, out);
    EXPECT_EQ(narrow(out), "");
}

TEST(SpatialIndexNames, GoldenTriggerTexts)
{
    // The text is compared character for character, so spacing counts too: the GeoPackage insert
    // trigger ends in ";END", the others in "; END".
    struct Case {
        bool geopackage;
        int kind;
        const char* text;
    };
    // In the native insert trigger, the DELETE handles a row that REPLACE puts over an old one:
    // SQLite skips delete triggers there unless recursive triggers are on, and a new NULL geometry
    // writes no box that would replace the old. Kinds 2 and 3 exclude each other by their WHEN
    // clauses. Kind 3 names no column, since a row id can change without the geometry being set,
    // and it clears both ids before its plain INSERT, which would fail on a pkid already present.
    const Case cases[] = {
        {false, 0,
         "CREATE TRIGGER main.\"st_insert_trigger_parcels_shape\" AFTER INSERT ON \"parcels\" FOR EACH ROW BEGIN DELETE "
         "FROM \"st_spindex__parcels_shape\" WHERE pkid = NEW._ROWID_ AND ST_MinX(NEW.\"shape\") IS NULL; INSERT OR "
         "REPLACE INTO \"st_spindex__parcels_shape\" (pkid,minx,maxx,miny,maxy) SELECT NEW._ROWID_,"
         "ST_MinX(NEW.\"shape\"),ST_MaxX(NEW.\"shape\"),ST_MinY(NEW.\"shape\"),ST_MaxY(NEW.\"shape\") WHERE "
         "ST_MinX(NEW.\"shape\") IS NOT NULL; END"},
        {false, 1,
         "CREATE TRIGGER main.\"st_delete_trigger_parcels_shape\" AFTER DELETE ON \"parcels\" FOR EACH ROW BEGIN DELETE "
         "FROM \"st_spindex__parcels_shape\" WHERE pkid = OLD._ROWID_; END"},
        {false, 2,
         "CREATE TRIGGER main.\"st_update_trigger_parcels_shape\" AFTER UPDATE OF \"shape\" ON \"parcels\" WHEN "
         "OLD._ROWID_ = NEW._ROWID_ BEGIN DELETE FROM \"st_spindex__parcels_shape\" WHERE pkid = OLD._ROWID_; "
         "INSERT INTO \"st_spindex__parcels_shape\" "
         "(pkid,minx,maxx,miny,maxy) SELECT NEW._ROWID_,ST_MinX(NEW.\"shape\"),ST_MaxX(NEW.\"shape\"),"
         "ST_MinY(NEW.\"shape\"),ST_MaxY(NEW.\"shape\") WHERE ST_MinX(NEW.\"shape\") IS NOT NULL; END"},
        {false, 3,
         "CREATE TRIGGER main.\"st_update1_trigger_parcels_shape\" AFTER UPDATE ON \"parcels\" WHEN OLD._ROWID_ != "
         "NEW._ROWID_ BEGIN DELETE FROM \"st_spindex__parcels_shape\" WHERE pkid IN (OLD._ROWID_,NEW._ROWID_); INSERT "
         "INTO \"st_spindex__parcels_shape\" (pkid,minx,maxx,miny,maxy) SELECT NEW._ROWID_,"
         "ST_MinX(NEW.\"shape\"),ST_MaxX(NEW.\"shape\"),ST_MinY(NEW.\"shape\"),ST_MaxY(NEW.\"shape\") WHERE "
         "ST_MinX(NEW.\"shape\") IS NOT NULL; END"},
        {true, 0,
         "CREATE TRIGGER main.\"rtree_parcels_shape_insert\" AFTER INSERT ON \"parcels\" WHEN (NEW.\"shape\" NOT NULL "
         "AND NOT ST_IsEmpty (NEW.\"shape\")) BEGIN INSERT OR REPLACE INTO \"rtree_parcels_shape\" VALUES (NEW.\"fid\","
         "ST_MinX(NEW.\"shape\"),ST_MaxX(NEW.\"shape\"),ST_MinY(NEW.\"shape\"),ST_MaxY(NEW.\"shape\"));END"},
        {true, 1,
         "CREATE TRIGGER main.\"rtree_parcels_shape_delete\" AFTER DELETE ON \"parcels\" WHEN OLD.\"shape\" NOT NULL "
         "BEGIN DELETE FROM \"rtree_parcels_shape\" WHERE id = OLD.\"fid\"; END"},
        {true, 3,
         "CREATE TRIGGER main.\"rtree_parcels_shape_update1\" AFTER UPDATE OF \"shape\" ON \"parcels\" WHEN OLD.\"fid\" "
         "= NEW.\"fid\" AND (NEW.\"shape\" NOT NULL AND NOT ST_IsEmpty (NEW.\"shape\")) BEGIN INSERT OR REPLACE INTO "
         "\"rtree_parcels_shape\" VALUES ( NEW.\"fid\", ST_MinX(NEW.\"shape\"),ST_MaxX(NEW.\"shape\"), "
         "ST_MinY(NEW.\"shape\"),ST_MaxY(NEW.\"shape\")); END"},
        {true, 4,
         "CREATE TRIGGER main.\"rtree_parcels_shape_update2\" AFTER UPDATE OF \"shape\" ON \"parcels\" WHEN OLD.\"fid\" "
         "= NEW.\"fid\" AND (NEW.\"shape\" IS NULL OR ST_IsEmpty (NEW.\"shape\")) BEGIN DELETE FROM "
         "\"rtree_parcels_shape\" WHERE id = OLD.\"fid\"; END"},
        {true, 5,
         "CREATE TRIGGER main.\"rtree_parcels_shape_update3\" AFTER UPDATE ON \"parcels\" WHEN OLD.\"fid\" != "
         "NEW.\"fid\" AND (NEW.\"shape\" NOT NULL AND NOT ST_IsEmpty (NEW.\"shape\")) BEGIN DELETE FROM "
         "\"rtree_parcels_shape\" WHERE id = OLD.\"fid\"; INSERT OR REPLACE INTO \"rtree_parcels_shape\" VALUES ( "
         "NEW.\"fid\", ST_MinX(NEW.\"shape\"),ST_MaxX(NEW.\"shape\"), ST_MinY(NEW.\"shape\"),ST_MaxY(NEW.\"shape\")); "
         "END"},
        {true, 6,
         "CREATE TRIGGER main.\"rtree_parcels_shape_update4\" AFTER UPDATE ON \"parcels\" WHEN OLD.\"fid\" != "
         "NEW.\"fid\" AND (NEW.\"shape\" IS NULL OR ST_IsEmpty (NEW.\"shape\")) BEGIN DELETE FROM "
         "\"rtree_parcels_shape\" WHERE id IN (OLD.\"fid\",NEW.\"fid\"); END"},
    };
    // Static storage keeps the statement buffer off the stack; all cases share it.
    static WChar out[DB_SPINDEX_DDL_UNITS];
    for (const Case& c : cases) {
        // The statement calls write nothing for a kind they lack, so without this reset a failure
        // would show the text of the previous case.
        out[0] = 0;
        // The GeoPackage call also takes the key column, here fid, because its triggers match
        // boxes by that column and not by _ROWID_. Its four update kinds split two questions: 3
        // and 4 keep the id, 5 and 6 change it; 3 and 5 write a box, 4 and 6 only delete.
        if (c.geopackage)
            db_make_geopackage_spindex_trigger_create_statement(u"main", u"parcels", u"shape", u"fid", SPINDEX_RTREEXY,
                                                                c.kind, out);
        else db_make_spindex_trigger_create_statement(u"main", u"parcels", u"shape", SPINDEX_RTREEXY, c.kind, out);
        EXPECT_EQ(narrow(out), c.text) << c.geopackage << " " << c.kind;
    }
    // A kind the form does not have leaves the buffer as it was.
    out[0] = u'x';
    out[1] = 0;
    db_make_spindex_trigger_create_statement(u"main", u"t", u"c", SPINDEX_RTREEXY, SPINDEX_TRIGGER_UPDATE2, out);
    db_make_geopackage_spindex_trigger_create_statement(u"main", u"t", u"c", u"i", SPINDEX_RTREEXY,
                                                        SPINDEX_TRIGGER_UPDATE, out);
    db_make_spindex_trigger_create_statement(u"main", u"t", u"c", SPINDEX_NONE, SPINDEX_TRIGGER_INSERT, out);
    // One check covers all three calls, since a write by any of them would replace the "x". Unlike
    // the name calls, which return an empty string, these leave old text standing, so a caller has
    // to clear the buffer first to notice that no statement was made.
    EXPECT_EQ(narrow(out), "x");
    db_make_spindex_rtree_create_statement(u"main", u"parcels", u"shape", out);
    // The trailing space belongs to the expected text. The key column is pkid here and id in the
    // GeoPackage form, matching the columns their triggers use.
    EXPECT_EQ(narrow(out), "CREATE VIRTUAL TABLE main.\"st_spindex__parcels_shape\" USING RTREE (pkid,minx,maxx,miny,maxy) ");
    db_make_geopackage_spindex_rtree_create_statement(nullptr, u"parcels", u"shape", out);
    EXPECT_EQ(narrow(out), "CREATE VIRTUAL TABLE \"rtree_parcels_shape\" USING RTREE (id,minx,maxx,miny,maxy) ");
}

class TriggersAtWork : public ::testing::Test {
protected:
    void SetUp() override
    {
        db_ = qtest::open_with_linked_extension();
        ASSERT_NE(db_, nullptr);
    }
    // Runs even when SetUp fails its assertion; sqlite3_close accepts the null pointer left in
    // that case.
    void TearDown() override { sqlite3_close(db_); }
    // Takes UTF-16 because the statement builders produce it. Only the first statement of the text
    // runs, and it must return no rows, since SQLITE_ROW fails the last check. The statement is
    // finalized before that check, because a failing ASSERT returns at once. It returns from this
    // helper only, so the calling test carries on.
    void exec(const std::u16string& sql)
    {
        sqlite3_stmt* stmt = nullptr;
        ASSERT_EQ(sqlite3_prepare16_v2(db_, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK) << sqlite3_errmsg(db_);
        const int rc = sqlite3_step(stmt);
        sqlite3_finalize(stmt);
        ASSERT_EQ(rc, SQLITE_DONE) << sqlite3_errmsg(db_);
    }
    void exec(const std::string& sql) { exec(wide(sql)); }
    // Joins columns with "|" and rows with ";", and writes NULL as a word. A statement that fails
    // to prepare gives its error message; one that fails while stepping gives just the rows read
    // up to then.
    std::string rows(const std::string& sql)
    {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) return sqlite3_errmsg(db_);
        std::string out;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            if (!out.empty()) out += ";";
            for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
                if (i) out += "|";
                const unsigned char* t = sqlite3_column_text(stmt, i);
                out += t ? reinterpret_cast<const char*>(t) : "NULL";
            }
        }
        sqlite3_finalize(stmt);
        return out;
    }
    sqlite3* db_ = nullptr;
};

TEST_F(TriggersAtWork, NativeTriggersQuoteOddNamesAndFollowRowIdChanges)
{
    ASSERT_EQ(rows("SELECT CreateOGCTables()"), "3");
    // A table whose odd name needs quoting, with a column named like the R-tree.
    const std::u16string table = u"par\"cels", column = u"geo'm";
    exec(u"CREATE TABLE \"par\"\"cels\" (\"geo'm\", \"st_spindex__par\"\"cels_geo'm\")");
    // The R-tree and all four triggers have to exist before the first insert, because nothing here
    // adds boxes for rows already in the table.
    static WChar sql[DB_SPINDEX_DDL_UNITS];
    db_make_spindex_rtree_create_statement(u"main", table.c_str(), column.c_str(), sql);
    exec(sql);
    for (int kind = 0; kind < 4; ++kind) {
        db_make_spindex_trigger_create_statement(u"main", table.c_str(), column.c_str(), SPINDEX_RTREEXY, kind, sql);
        exec(sql);
    }
    // Prints each box as pkid:minx,maxy, which for a point is its x and y, so ST_Point(1, 2) in
    // row 1 reads "1:1,2". Boxes are also joined by commas: "1:3,4,2:3,4" is box 1 at 3,4 and box
    // 2 at 3,4. The small whole numbers survive the R-tree's single precision unchanged.
    const std::string boxes = "SELECT group_concat(printf('%d:%g,%g', pkid, minx, maxy)) FROM (SELECT * FROM "
                              "\"st_spindex__par\"\"cels_geo'm\" ORDER BY pkid)";
    exec("INSERT INTO \"par\"\"cels\" (rowid, \"geo'm\") VALUES (1, ST_Point(1, 2, 4326)), (2, NULL), "
         "(3, ST_GeomFromText('POINT EMPTY', 4326))");
    // Three rows leave one box, because ST_MinX is NULL for the NULL and the empty point and the
    // trigger's WHERE then inserts nothing.
    EXPECT_EQ(rows(boxes), "1:1,2");
    exec("UPDATE \"par\"\"cels\" SET \"geo'm\" = ST_Point(3, 4, 4326) WHERE rowid IN (1, 2)");
    // Row 2 had no box until now: the update trigger's DELETE finds nothing and its INSERT adds
    // the first one.
    EXPECT_EQ(rows(boxes), "1:3,4,2:3,4");
    // A NULL or empty geometry takes the row's box away.
    exec("UPDATE \"par\"\"cels\" SET \"geo'm\" = NULL WHERE rowid = 2");
    EXPECT_EQ(rows(boxes), "1:3,4");
    // A changed row id alone moves the box: the old one goes, the new one is written.
    exec("UPDATE \"par\"\"cels\" SET rowid = rowid + 100");
    // Rows 102 and 103 have no geometry to index, so only 101 appears.
    EXPECT_EQ(rows(boxes), "101:3,4");
    // A geometry that is no geometry fails the statement and leaves the index as it was.
    EXPECT_NE(rows("UPDATE \"par\"\"cels\" SET \"geo'm\" = x'00' RETURNING 1"), "1");
    // The update trigger deletes the old box before it computes the new one, so the box is still
    // there only because SQLite undoes a failed statement together with its trigger work.
    EXPECT_EQ(rows(boxes), "101:3,4");
    exec("DELETE FROM \"par\"\"cels\"");
    // Counts rows because group_concat over an empty R-tree would give NULL. Deleting the rows
    // that never had a box is harmless to their trigger.
    EXPECT_EQ(rows("SELECT count(*) FROM \"st_spindex__par\"\"cels_geo'm\""), "0");
}

TEST(EnvelopeWidening, MovesEachSideByTheSinglePrecisionError)
{
    // 2^-22 is twice the gap between 1 and the next float. The sides move by it even though 0 and
    // 1 are exact in single precision.
    const double w = 1.0 / (1 << 22);
    // The fields run minx, miny, maxx, maxy, unlike the R-tree columns, which pair minx with maxx.
    SgEnvelope e{0, 0, 1, 1};
    db_expand_envelope_for_rtree(&e);
    EXPECT_EQ(e.minx, -w);
    EXPECT_EQ(e.miny, -w);
    EXPECT_EQ(e.maxx, 1 + w);
    EXPECT_EQ(e.maxy, 1 + w);
    // A value that float cannot hold exactly widens by twice its rounding error.
    SgEnvelope f{0.1, 0, 1e9 + 3, 1};
    const double error = 3;  // 1e9 + 3 lies between the floats 1e9 and 1e9 + 64, nearer 1e9
    db_expand_envelope_for_rtree(&f);
    // The rounding error of 3 is doubled to 6, so maxx becomes 1e9 + 9.
    EXPECT_EQ(f.maxx, 1e9 + 3 + 2 * error);
    // The small side moves by the same 6, to about -5.9: the error of the largest coordinate
    // governs here, not the tiny one of 0.1.
    EXPECT_EQ(f.minx, 0.1 - 2 * error);
    // Beyond the single-precision range the widening is infinite.
    SgEnvelope g{0, 0, 1e39, 1};
    db_expand_envelope_for_rtree(&g);
    // 1e39 exceeds the largest float, about 3.4e38, and its infinite error reaches even the side
    // that was 0.
    EXPECT_TRUE(std::isinf(g.minx) && g.minx < 0);
}

}  // namespace
