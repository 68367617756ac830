// Names of spatial-index tables and triggers and the statements that create and drop them,
// built as std::u16string and copied into the caller's buffer. Table and column names are
// written as quoted identifiers everywhere a statement uses them; trigger bodies name their
// R-tree without a database, so that it is the one of the trigger's own database.
#include "sqlite/spindex_names.h"

#include <float.h>
#include <math.h>
#include <string>
#include "sqlite/sql_identifiers.h"

namespace spindex_names {

using Text = std::u16string;

Text S_text(const WChar* s) { return s ? Text(s) : Text(); }

Text S_ascii(const char* s)
{
    Text t;
    while (*s) t += static_cast<char16_t>(static_cast<unsigned char>(*s++));
    return t;
}

// The text between double quotes, each double quote doubled.
Text S_quoted(const Text& name)
{
    Text t = u"\"";
    for (char16_t c : name) {
        t += c;
        if (c == u'"') t += u'"';
    }
    return t + u"\"";
}

// A database name that SQL reads as written: letters, digits and underscores, not starting
// with a digit, and no keyword.
bool S_plain_identifier(const Text& name)
{
    if (name.empty() || (name[0] >= u'0' && name[0] <= u'9')) return false;
    std::string ascii;
    for (char16_t c : name) {
        const bool word = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_';
        if (!word) return false;
        ascii += static_cast<char>(c);
    }
    return !db_check_is_sqlite_keyword(ascii.c_str());
}

// "<database>." in the form SQL reads back as that database, or nothing.
Text S_database_prefix(const WChar* database)
{
    if (!database || !*database) return Text();
    const Text d(database);
    return (S_plain_identifier(d) ? d : S_quoted(d)) + u".";
}

// Copies the text, or the empty text when it does not fit.
void S_put(const Text& text, WChar* out, size_t units)
{
    if (!out) return;
    if (text.size() + 1 > units) {
        out[0] = 0;
        return;
    }
    text.copy(out, text.size());
    out[text.size()] = 0;
}

const char* S_native_word(int trigger)
{
    switch (trigger) {
    case SPINDEX_TRIGGER_INSERT: return "insert";
    case SPINDEX_TRIGGER_DELETE: return "delete";
    case SPINDEX_TRIGGER_UPDATE: return "update";
    case SPINDEX_TRIGGER_UPDATE1: return "update1";
    default: return nullptr;
    }
}

const char* S_geopackage_word(int trigger)
{
    switch (trigger) {
    case SPINDEX_TRIGGER_INSERT: return "insert";
    case SPINDEX_TRIGGER_DELETE: return "delete";
    case SPINDEX_TRIGGER_UPDATE1: return "update1";
    case SPINDEX_TRIGGER_UPDATE2: return "update2";
    case SPINDEX_TRIGGER_UPDATE3: return "update3";
    case SPINDEX_TRIGGER_UPDATE4: return "update4";
    default: return nullptr;
    }
}

// Bare native names (no quotes, no database).
Text S_native_table(const WChar* t, const WChar* c) { return u"st_spindex__" + S_text(t) + u"_" + S_text(c); }
Text S_native_trigger(const WChar* t, const WChar* c, const char* word)
{
    return u"st_" + S_ascii(word) + u"_trigger_" + S_text(t) + u"_" + S_text(c);
}
Text S_gpkg_table(const WChar* t, const WChar* c) { return u"rtree_" + S_text(t) + u"_" + S_text(c); }

// Replaces each "%" of the pattern by the next piece.
Text S_fill(const char* pattern, std::initializer_list<Text> pieces)
{
    Text out;
    auto next = pieces.begin();
    for (const char* p = pattern; *p; ++p) {
        if (*p == '%' && next != pieces.end()) out += *next++;
        else out += static_cast<char16_t>(static_cast<unsigned char>(*p));
    }
    return out;
}

// Native trigger DDL: T trigger name with database, t table, c column, R the R-tree as an
// identifier. The body names the R-tree without a database: SQLite resolves the tables of a
// trigger body in the trigger's own database, whatever name that database is attached under,
// so the triggers of two attached databases that share a table name each write their own
// R-tree. The box is the geometry's envelope (ST_MinX and siblings read it as the index
// functions do); a NULL or empty geometry has none, and its entry is removed. The id-change
// trigger fires on any update, so a changed row id moves the box even when the geometry
// column is not set. The update triggers take the old box out and write the new one with a plain
// INSERT: an outer UPSERT runs its update with its own conflict rule, which would turn an
// INSERT OR REPLACE in a trigger into a failing insert.
Text S_native_ddl(int trigger, const Text& T, const Text& t, const Text& c, const Text& R)
{
    const Text box = S_fill("INTO % (pkid,minx,maxx,miny,maxy) SELECT NEW._ROWID_,ST_MinX(NEW.%),ST_MaxX(NEW.%),"
                            "ST_MinY(NEW.%),ST_MaxY(NEW.%) WHERE ST_MinX(NEW.%) IS NOT NULL;",
                            {R, c, c, c, c, c});
    switch (trigger) {
    case SPINDEX_TRIGGER_INSERT:
        // An INSERT OR REPLACE that replaces a row of the same row id runs no delete trigger
        // (unless recursive_triggers is on): a NULL or empty geometry takes out the box the
        // replaced row left under that row id.
        return S_fill("CREATE TRIGGER % AFTER INSERT ON % FOR EACH ROW BEGIN DELETE FROM % WHERE pkid = NEW._ROWID_ "
                      "AND ST_MinX(NEW.%) IS NULL; INSERT OR REPLACE % END",
                      {T, t, R, c, box});
    case SPINDEX_TRIGGER_DELETE:
        return S_fill("CREATE TRIGGER % AFTER DELETE ON % FOR EACH ROW BEGIN DELETE FROM % WHERE pkid = OLD._ROWID_; "
                      "END",
                      {T, t, R});
    case SPINDEX_TRIGGER_UPDATE:
        return S_fill("CREATE TRIGGER % AFTER UPDATE OF % ON % WHEN OLD._ROWID_ = NEW._ROWID_ BEGIN DELETE FROM % "
                      "WHERE pkid = OLD._ROWID_; INSERT % END",
                      {T, c, t, R, box});
    case SPINDEX_TRIGGER_UPDATE1:
        return S_fill("CREATE TRIGGER % AFTER UPDATE ON % WHEN OLD._ROWID_ != NEW._ROWID_ BEGIN DELETE FROM % WHERE "
                      "pkid IN (OLD._ROWID_,NEW._ROWID_); INSERT % END",
                      {T, t, R, box});
    default: return Text();
    }
}

// GeoPackage trigger DDL: T, t, c as above, i the row-id column, R the R-tree, as the
// GeoPackage R-tree extension writes them (the insert trigger replaces an entry left under the
// new id). The two id-change triggers fire on any update, as the id may change without the
// geometry.
Text S_gpkg_ddl(int trigger, const Text& T, const Text& t, const Text& c, const Text& i, const Text& R)
{
    switch (trigger) {
    case SPINDEX_TRIGGER_INSERT:
        return S_fill("CREATE TRIGGER % AFTER INSERT ON % WHEN (NEW.% NOT NULL AND NOT ST_IsEmpty (NEW.%)) BEGIN "
                      "INSERT OR REPLACE INTO % VALUES (NEW.%,ST_MinX(NEW.%),ST_MaxX(NEW.%),ST_MinY(NEW.%),"
                      "ST_MaxY(NEW.%));END",
                      {T, t, c, c, R, i, c, c, c, c});
    case SPINDEX_TRIGGER_DELETE:
        return S_fill("CREATE TRIGGER % AFTER DELETE ON % WHEN OLD.% NOT NULL BEGIN DELETE FROM % WHERE id = OLD.%; END",
                      {T, t, c, R, i});
    case SPINDEX_TRIGGER_UPDATE1:
        return S_fill("CREATE TRIGGER % AFTER UPDATE OF % ON % WHEN OLD.% = NEW.% AND (NEW.% NOT NULL AND NOT "
                      "ST_IsEmpty (NEW.%)) BEGIN INSERT OR REPLACE INTO % VALUES ( NEW.%, ST_MinX(NEW.%),ST_MaxX(NEW.%), "
                      "ST_MinY(NEW.%),ST_MaxY(NEW.%)); END",
                      {T, c, t, i, i, c, c, R, i, c, c, c, c});
    case SPINDEX_TRIGGER_UPDATE2:
        return S_fill("CREATE TRIGGER % AFTER UPDATE OF % ON % WHEN OLD.% = NEW.% AND (NEW.% IS NULL OR ST_IsEmpty "
                      "(NEW.%)) BEGIN DELETE FROM % WHERE id = OLD.%; END",
                      {T, c, t, i, i, c, c, R, i});
    case SPINDEX_TRIGGER_UPDATE3:
        return S_fill("CREATE TRIGGER % AFTER UPDATE ON % WHEN OLD.% != NEW.% AND (NEW.% NOT NULL AND NOT ST_IsEmpty "
                      "(NEW.%)) BEGIN DELETE FROM % WHERE id = OLD.%; INSERT OR REPLACE INTO % VALUES ( NEW.%, "
                      "ST_MinX(NEW.%),ST_MaxX(NEW.%), ST_MinY(NEW.%),ST_MaxY(NEW.%)); END",
                      {T, t, i, i, c, c, R, i, R, i, c, c, c, c});
    case SPINDEX_TRIGGER_UPDATE4:
        return S_fill("CREATE TRIGGER % AFTER UPDATE ON % WHEN OLD.% != NEW.% AND (NEW.% IS NULL OR ST_IsEmpty "
                      "(NEW.%)) BEGIN DELETE FROM % WHERE id IN (OLD.%,NEW.%); END",
                      {T, t, i, i, c, c, R, i, i});
    default: return Text();
    }
}

}  // namespace spindex_names

using namespace spindex_names;

extern "C" void db_make_spindex_table_name(const WChar* database, const WChar* table, const WChar* column,
                                           int index_type, WChar* out)
{
    if (index_type != SPINDEX_RTREEXY) return S_put(Text(), out, 1);
    S_put(S_database_prefix(database) + S_quoted(S_native_table(table, column)), out, DB_SPINDEX_NAME_UNITS);
}

extern "C" void db_make_spindex_trigger_name(const WChar* database, const WChar* table, const WChar* column,
                                             int index_type, int trigger_type, WChar* out)
{
    const char* word = S_native_word(trigger_type);
    if (index_type != SPINDEX_RTREEXY || !word) return S_put(Text(), out, 1);
    S_put(S_database_prefix(database) + S_quoted(S_native_trigger(table, column, word)), out, DB_SPINDEX_NAME_UNITS);
}

extern "C" void db_make_spindex_trigger_drop_statement(const WChar* database, const WChar* table, const WChar* column,
                                                       int index_type, int trigger_type, WChar* out)
{
    const char* word = S_native_word(trigger_type);
    if (index_type != SPINDEX_RTREEXY || !word) return S_put(Text(), out, 1);
    S_put(u"DROP TRIGGER IF EXISTS " + S_database_prefix(database) + S_quoted(S_native_trigger(table, column, word)),
          out, DB_SPINDEX_DDL_UNITS);
}

extern "C" void db_make_spindex_trigger_create_statement(const WChar* database, const WChar* table,
                                                         const WChar* column, int index_type, int trigger_type,
                                                         WChar* out)
{
    const char* word = S_native_word(trigger_type);
    if (index_type != SPINDEX_RTREEXY || !word) return;  // no such trigger: the output stays as it was
    const Text T = S_database_prefix(database) + S_quoted(S_native_trigger(table, column, word));
    S_put(S_native_ddl(trigger_type, T, S_quoted(S_text(table)), S_quoted(S_text(column)),
                       S_quoted(S_native_table(table, column))),
          out, DB_SPINDEX_DDL_UNITS);
}

extern "C" void db_make_spindex_rtree_create_statement(const WChar* database, const WChar* table, const WChar* column,
                                                       WChar* out)
{
    S_put(u"CREATE VIRTUAL TABLE " + S_database_prefix(database) + S_quoted(S_native_table(table, column)) +
              u" USING RTREE (pkid,minx,maxx,miny,maxy) ",
          out, DB_SPINDEX_DDL_UNITS);
}

extern "C" void db_make_geopackage_spindex_table_name(const WChar* database, const WChar* table,
                                                      const WChar* column, int index_type, WChar* out)
{
    if (index_type != SPINDEX_RTREEXY) return S_put(Text(), out, 1);
    const Text prefix = database && *database ? S_text(database) + u"." : Text();
    S_put(prefix + S_gpkg_table(table, column), out, DB_SPINDEX_NAME_UNITS);
}

extern "C" void db_make_geopackage_spindex_trigger_name(const WChar* database, const WChar* table,
                                                        const WChar* column, int index_type, int trigger_type,
                                                        WChar* out)
{
    const char* word = S_geopackage_word(trigger_type);
    if (index_type < 2 || index_type > 5 || !word) return S_put(Text(), out, 1);
    const Text prefix = database && *database ? S_text(database) + u"." : Text();
    S_put(prefix + S_gpkg_table(table, column) + u"_" + S_ascii(word), out, DB_SPINDEX_NAME_UNITS);
}

extern "C" void db_make_geopackage_spindex_trigger_drop_statement(const WChar* database, const WChar* table,
                                                                  const WChar* column, int index_type,
                                                                  int trigger_type, WChar* out)
{
    const char* word = S_geopackage_word(trigger_type);
    if (index_type < 2 || index_type > 5 || !word) return S_put(Text(), out, 1);
    S_put(u"DROP TRIGGER IF EXISTS " + S_database_prefix(database) +
              S_quoted(S_gpkg_table(table, column) + u"_" + S_ascii(word)),
          out, DB_SPINDEX_DDL_UNITS);
}

extern "C" void db_make_geopackage_spindex_trigger_create_statement(const WChar* database, const WChar* table,
                                                                    const WChar* column, const WChar* id_column,
                                                                    int index_type, int trigger_type, WChar* out)
{
    const char* word = S_geopackage_word(trigger_type);
    if (index_type != SPINDEX_RTREEXY || !word) return;  // no such trigger: the output stays as it was
    const Text T = S_database_prefix(database) + S_quoted(S_gpkg_table(table, column) + u"_" + S_ascii(word));
    S_put(S_gpkg_ddl(trigger_type, T, S_quoted(S_text(table)), S_quoted(S_text(column)), S_quoted(S_text(id_column)),
                     S_quoted(S_gpkg_table(table, column))),
          out, DB_SPINDEX_DDL_UNITS);
}

extern "C" void db_make_geopackage_spindex_rtree_create_statement(const WChar* database, const WChar* table,
                                                                  const WChar* column, WChar* out)
{
    S_put(u"CREATE VIRTUAL TABLE " + S_database_prefix(database) + S_quoted(S_gpkg_table(table, column)) +
              u" USING RTREE (id,minx,maxx,miny,maxy) ",
          out, DB_SPINDEX_DDL_UNITS);
}

extern "C" void db_expand_envelope_for_rtree(SgEnvelope* e)
{
    if (!e) return;
    double* values[] = {&e->minx, &e->miny, &e->maxx, &e->maxy};
    double largest = 0;
    for (double* v : values) {
        // Beyond the single-precision range the stored value is infinite, and so is the error.
        const double stored = fabs(*v) > FLT_MAX ? copysign(INFINITY, *v) : static_cast<double>(static_cast<float>(*v));
        largest = fmax(largest, fabs(*v - stored));
    }
    const double w = 2 * fmax(largest, 1.1920928955078125e-7);
    e->minx -= w;
    e->miny -= w;
    e->maxx += w;
    e->maxy += w;
}
