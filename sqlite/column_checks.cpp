// The checks of registered geometry columns at the write: the TEMP triggers a connection keeps
// on each column and on each geometry-column catalog, and the SQL functions they call. A
// check's trigger names the column's declaration, as it was read from the catalog, by a number
// the connection keeps, so a row costs no catalog lookup; the statement hook
// (column_checks_hooks.cpp) makes the triggers again when the catalog changes. Names enter the
// trigger texts as quoted identifiers, and as quoted string literals in messages.
#include "sqlite/column_checks.h"

#include <string.h>
#include <memory>
#include <new>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>
#include "sqlite/catalog_sql.h"
#include "sqlite/column_checks_work.h"
#include "sqlite/error_reporting.h"
#include "sqlite/geometry_args.h"

namespace column_checks {

// Every trigger of ours begins so; the check of a column then names its event and the column
// as "<n>:<schema>.<table>.<column>" (n the UTF-8 length of the schema), a catalog's watch
// "catalog <event> <n>:<schema>.<catalog table>".
constexpr char kCheckPrefix[] = "st_colcheck ";

// ---- Names ----

Text S_length_tag(const Text& schema) { return S_ascii(std::to_string(S_utf8(schema).size()).c_str()) + u":"; }

Text S_check_name(const char* event, const Column& c)
{
    return S_ascii(kCheckPrefix) + S_ascii(event) + u" " + S_length_tag(c.schema) + c.schema + u"." + c.table + u"." +
           c.column;
}

Text S_watch_name(const char* event, const Text& schema, const char* catalog)
{
    return S_ascii(kCheckPrefix) + u"catalog " + S_ascii(event) + u" " + S_length_tag(schema) + schema + u"." +
           S_ascii(catalog);
}

// ---- Numbers ----

// What a declaration's number stands for: the names and facts the check functions read.
Text S_declaration_key(const Column& c)
{
    const ColumnFacts& f = c.facts;
    return c.schema + u'\0' + c.table + u'\0' + c.column + u'\0' +
           S_ascii((std::to_string(f.geopackage) + "," + std::to_string(f.base) + "," + std::to_string(f.z) + "," +
                    std::to_string(f.m) + "," + std::to_string(f.srid))
                       .c_str());
}

// The number of C's declaration, given when it has none yet.
int64_t S_check_number(CheckNumbers* numbers, const Column& c)
{
    const Text key = S_declaration_key(c);
    const auto found = numbers->numbers.find(key);
    if (found != numbers->numbers.end()) return found->second;
    Column named;
    named.schema = c.schema;
    named.table = c.table;
    named.column = c.column;
    named.facts = c.facts;
    const int64_t number = ++numbers->last;
    numbers->columns.emplace(number, std::make_shared<const Column>(std::move(named)));
    numbers->numbers.emplace(key, number);
    return number;
}

void S_forget_check_numbers(CheckNumbers* numbers, const CheckSet& made)
{
    std::unordered_set<Text> named;
    for (const Column& c : made.columns) named.insert(S_declaration_key(c));
    for (auto it = numbers->numbers.begin(); it != numbers->numbers.end();) {
        if (named.count(it->first)) {
            ++it;
            continue;
        }
        numbers->columns.erase(it->second);
        it = numbers->numbers.erase(it);
    }
}

// The declaration whose number argument 1 of a check function gives; null after reporting.
std::shared_ptr<const Column> S_numbered_column(sqlite3_context* context, sqlite3_value** argv, const char* function)
{
    if (sqlite3_value_numeric_type(argv[1]) != SQLITE_INTEGER) {
        db_report_message(context, "Invalid type for argument 2 for %s", function);
        return nullptr;
    }
    const sqlite3_int64 number = sqlite3_value_int64(argv[1]);
    const auto* info = static_cast<const GlobalFuncInfo*>(sqlite3_user_data(context));
    if (const ColumnCheckCache* state = info->column_checks) {
        const auto found = state->numbers.columns.find(number);
        if (found != state->numbers.columns.end()) return found->second;
    }
    // A trigger the connection no longer knows (made by no check of its record): nothing may be
    // written through it unchecked.
    db_report_message(context,
                      "%s: no column check %lld in this connection; run SELECT RefreshGeometryColumnChecks() to make "
                      "the checks again",
                      function, static_cast<long long>(number));
    return nullptr;
}

// ---- Triggers ----

// A value the column takes only rewritten, in a column whose rows cannot be rewritten: a
// generated column (stored as its expression computes it) or a column of a WITHOUT ROWID table
// (the rewrite finds its row by row id). Such a value is refused with the reason; every other
// value is checked as in any column.
Text S_no_rewrite_refusal(const Column& c)
{
    const Text why = c.generated ? u"which a generated column does not allow; make its expression yield that shape"
                                 : u"which a WITHOUT ROWID table does not allow; write the value in that shape";
    return u" BEGIN SELECT RAISE(ABORT, " +
           S_string_literal(u"ST_Geometry: " + c.table + u"." + c.column +
                            u" takes this value only rewritten in the column's shape (its multi kind, z and m, "
                            u"SRID), " + why) +
           u"); END";
}

// The checks of a column. After an insert and after an update of the column, a value that the
// column takes in another shape is written again, by row id, without showing the table's
// triggers an update: the check of the update, which fires first (TEMP triggers come before the
// table's own), knows the value its own write brings and ends the row's triggers there
// (RAISE(IGNORE)); the index triggers of the insert or update itself take the box of the value
// written, which the rewrite keeps. A GeoPackage column of main that no TEMP table or view
// shadows is rewritten by an UPDATE in the check itself, compiled with the statement (a
// statement of the function would be prepared for every statement that writes); it writes
// only while no TEMP table or view of the name has come since, and the function then finds the
// row written. Any other rewrite is written by the function (column_checks_values.cpp). A
// native column has a check before the write too, for a value that is no native blob at all:
// the table's check constraint, if AddGeometryColumn wrote one, would refuse it first without
// saying why. A generated column or a column of a WITHOUT ROWID table (registered by hand) is
// never rewritten: a value that needs it is refused. A generated column changes with the columns
// it is computed from: its update check follows every update of the table, and an index, whose
// triggers follow updates of the column only, refuses a change of its value.
// The triggers name the column's declaration by NUMBER and say no more than they need: SQLite
// parses each of them again whenever an ALTER TABLE changes a schema of the connection, so
// their length is paid at every AddGeometryColumn. (A trigger's WHEN clause runs inside its
// program as its body does: a check in the body costs a row no more.)
int S_create_checks(sqlite3* db, const Column& c, int64_t number)
{
    const Text column = S_ident(c.column), on = S_qualified(c.schema, c.table);
    const Text declared = S_ascii(std::to_string(number).c_str());
    const Text create = u"CREATE TEMP TRIGGER ";
    const bool rewritable = !c.generated && !c.without_rowid;
    const Text when = u" WHEN GeometryColumnCheck(NEW." + column + u"," + declared + u")";
    const Text shape = u"GeometryColumnShape(NEW." + column + u"," + declared + u",NEW._rowid_)";
    // The value is checked by the function that writes it in the column's shape, but for the
    // UPDATE compiled into the check, which only a value to be rewritten may run.
    Text inserted = u" BEGIN SELECT " + shape + u"; END";
    if (c.facts.geopackage && !c.shadowed && S_equal_nocase(c.schema, "main"))
        inserted = when + u" BEGIN UPDATE " + S_ident(c.table) + u" SET " + column + u" = GeometryColumnShape(NEW." +
                   column + u"," + declared + u",NULL) WHERE _rowid_ = NEW._rowid_ AND NOT EXISTS (SELECT 1 FROM "
                   u"temp.sqlite_master WHERE type IN ('table','view') AND name = " + S_string_literal(c.table) +
                   u" COLLATE NOCASE); SELECT " + shape + u"; END";
    Text updated = u" BEGIN SELECT RAISE(IGNORE) WHERE " + shape + u" = 2; END";
    if (!rewritable) inserted = updated = when + S_no_rewrite_refusal(c);
    const Text update_on = c.generated ? u" AFTER UPDATE ON " + on : u" AFTER UPDATE OF " + column + u" ON " + on;
    const Text database = S_equal_nocase(c.schema, "main") ? Text(u"NULL") : S_string_literal(c.schema);
    const Text names = database + u", " + S_string_literal(c.table) + u", " + S_string_literal(c.column);
    int rc = SQLITE_OK;
    if (c.index_lost) {
        const Text message = S_string_literal(
            u"ST_Geometry: the spatial index of " + c.table + u"." + c.column +
            u" lost its triggers when the table was made again; run SELECT DropSpatialIndex(" + names +
            u") and SELECT CreateSpatialIndex(" + names + u", 'RTREEXY') to write the column");
        const Text refuse = u" BEGIN SELECT RAISE(ABORT, " + message + u"); END";
        rc = S_run(db, create + S_ident(S_check_name("index insert", c)) + u" BEFORE INSERT ON " + on +
                           u" WHEN NEW." + column + u" IS NOT NULL" + refuse);
        if (rc == SQLITE_OK)
            rc = S_run(db, create + S_ident(S_check_name("index update", c)) + u" BEFORE UPDATE OF " + column +
                               u" ON " + on + refuse);
    } else if (c.indexed && c.generated) {
        const Text message = S_string_literal(
            u"ST_Geometry: the spatial index of the generated column " + c.table + u"." + c.column +
            u" does not follow a change of the columns it is computed from; run SELECT DropSpatialIndex(" + names +
            u") to change them");
        rc = S_run(db, create + S_ident(S_check_name("index update", c)) + u" AFTER UPDATE ON " + on + u" WHEN NEW." +
                           column + u" IS NOT OLD." + column + u" BEGIN SELECT RAISE(ABORT, " + message + u"); END");
    }
    if (rc == SQLITE_OK)
        rc = S_run(db, create + S_ident(S_check_name("insert", c)) + u" AFTER INSERT ON " + on + inserted);
    if (rc == SQLITE_OK) rc = S_run(db, create + S_ident(S_check_name("update", c)) + update_on + updated);
    // A generated column has no value before the write.
    if (rc != SQLITE_OK || c.facts.geopackage || c.generated) return rc;
    const Text before = u" BEGIN SELECT GeometryColumnCheck(NEW." + column + u"," + declared + u",0); END";
    rc = S_run(db, create + S_ident(S_check_name("value insert", c)) + u" BEFORE INSERT ON " + on + before);
    if (rc == SQLITE_OK)
        rc = S_run(db, create + S_ident(S_check_name("value update", c)) + u" BEFORE UPDATE OF " + column + u" ON " +
                           on + before);
    return rc;
}

// The watches of a catalog table: a change of its rows has the checks compared with the
// catalogs after the statement. (They change no schema: SQLite abandons a statement that opens
// a table after a schema change made while it ran.)
// IF_MISSING: only those not there (a catalog dropped and made again takes its triggers along).
int S_create_watches(sqlite3* db, const Text& schema, bool geopackage, bool if_missing = false)
{
    const char* catalog = geopackage ? "gpkg_geometry_columns" : "st_geometry_columns";
    const Text create = if_missing ? u"CREATE TEMP TRIGGER IF NOT EXISTS " : u"CREATE TEMP TRIGGER ";
    for (const char* event : {"insert", "update", "delete"}) {
        Text upper = S_ascii(event);
        for (char16_t& ch : upper) ch = static_cast<char16_t>(ch - u'a' + u'A');
        const int rc = S_run(db, create + S_ident(S_watch_name(event, schema, catalog)) + u" AFTER " +
                                     upper + u" ON " + S_qualified(schema, S_ascii(catalog)) +
                                     u" BEGIN SELECT GeometryColumnsChanged(); END");
        if (rc != SQLITE_OK) return rc;
    }
    return SQLITE_OK;
}

// Drops every trigger of ours in temp (those of a detached database included, which SQLite
// keeps on a TEMP table of the name).
int S_drop_all_checks(sqlite3* db)
{
    std::vector<Text> names;
    {
        Statement list;
        int rc = list.prepare(db, u"SELECT name FROM temp.sqlite_master WHERE type = 'trigger' AND name LIKE "
                                  u"'st!_colcheck %' ESCAPE '!'");
        while (rc == SQLITE_OK && (rc = list.step()) == SQLITE_ROW) {
            names.push_back(S_column_text(list.get(), 0));
            rc = SQLITE_OK;
        }
        if (rc != SQLITE_DONE) return rc;
    }
    for (const Text& name : names)
        if (int rc = S_run(db, u"DROP TRIGGER IF EXISTS temp." + S_ident(name))) return rc;
    return SQLITE_OK;
}

// Drops the triggers a column's checks may have (those of its index included).
int S_drop_checks(sqlite3* db, const Column& c)
{
    for (const char* event : {"index insert", "index update", "insert", "update", "value insert", "value update"})
        if (int rc = S_run(db, u"DROP TRIGGER IF EXISTS temp." + S_ident(S_check_name(event, c)))) return rc;
    return SQLITE_OK;
}

int S_drop_watches(sqlite3* db, const Text& schema, bool geopackage)
{
    const char* catalog = geopackage ? "gpkg_geometry_columns" : "st_geometry_columns";
    for (const char* event : {"insert", "update", "delete"})
        if (int rc = S_run(db, u"DROP TRIGGER IF EXISTS temp." + S_ident(S_watch_name(event, schema, catalog))))
            return rc;
    return SQLITE_OK;
}

// Keys of the checks: a column, a table's columns (the unit made again together, so that the
// triggers of one table keep the order a full making gives them) and a catalog's watches.
Text S_column_key(const Column& c) { return c.schema + u'\0' + c.table + u'\0' + c.column; }
Text S_table_key(const Column& c) { return c.schema + u'\0' + S_ascii_lower(c.table); }
Text S_watch_key(const std::pair<Text, bool>& w) { return u"\1" + w.first + (w.second ? u"\1g" : u"\1n"); }

// What an incremental making changes: the tables whose columns differ between MADE and SET (or
// hold a check that could not be made last time), and the watches either side lacks.
struct Changes {
    std::unordered_set<Text> tables;
    std::unordered_set<Text> watches_gone, watches_new;
};

Changes S_changes(const CheckSet& made, const CheckSet& set, const std::unordered_set<Text>& unmade)
{
    Changes out;
    std::unordered_map<Text, std::vector<const Column*>> before, after;
    for (const Column& c : made.columns) before[S_table_key(c)].push_back(&c);
    for (const Column& c : set.columns) {
        after[S_table_key(c)].push_back(&c);
        if (unmade.count(S_column_key(c))) out.tables.insert(S_table_key(c));
    }
    auto same = [](const std::vector<const Column*>& a, const std::vector<const Column*>& b) {
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (!(*a[i] == *b[i])) return false;
        return true;
    };
    for (const auto& [key, columns] : before) {
        const auto other = after.find(key);
        if (other == after.end() || !same(columns, other->second)) out.tables.insert(key);
    }
    for (const auto& [key, columns] : after)
        if (!before.count(key)) out.tables.insert(key);
    std::unordered_set<Text> had, has;
    for (const auto& w : made.watched) had.insert(S_watch_key(w));
    for (const auto& w : set.watched) has.insert(S_watch_key(w));
    for (const auto& w : made.watched)
        if (!has.count(S_watch_key(w))) out.watches_gone.insert(S_watch_key(w));
    for (const auto& w : set.watched)
        if (!had.count(S_watch_key(w)) || unmade.count(S_watch_key(w))) out.watches_new.insert(S_watch_key(w));
    return out;
}

int S_make_checks(sqlite3* db, const CheckSet* made, const CheckSet& set, std::vector<Text>* unmade,
                  std::string* failure, CheckNumbers* numbers)
{
    failure->clear();
    // Out of memory, what was made is dropped again (as far as memory allows): a column with a
    // part of its triggers would be checked at one write and not at another.
    auto out_of_memory = [&] {
        S_drop_all_checks(db);
        unmade->clear();
        return SQLITE_NOMEM;
    };
    Changes changes;
    if (made) {
        changes = S_changes(*made, set, std::unordered_set<Text>(unmade->begin(), unmade->end()));
        // The checks that change go first: a column made again may keep its names.
        for (const auto& w : made->watched) {
            if (!changes.watches_gone.count(S_watch_key(w)) && !changes.watches_new.count(S_watch_key(w))) continue;
            const int rc = S_drop_watches(db, w.first, w.second);
            if (rc == SQLITE_NOMEM) return out_of_memory();
            if (rc != SQLITE_OK) return rc;
        }
        for (const Column& c : made->columns) {
            if (!changes.tables.count(S_table_key(c))) continue;
            const int rc = S_drop_checks(db, c);
            if (rc == SQLITE_NOMEM) return out_of_memory();
            if (rc != SQLITE_OK) return rc;
        }
    } else if (int rc = S_drop_all_checks(db)) {
        return rc;
    }
    unmade->clear();
    // A check that cannot be made leaves the others to be made; the first failure is answered,
    // with its message kept (a catalog that is a view takes no watch, and SQLite says so), and
    // the check is tried again at the next making.
    int first = SQLITE_OK;
    auto note = [&](int rc, Text key) {
        if (rc == SQLITE_OK) return;
        unmade->push_back(std::move(key));
        if (first != SQLITE_OK) return;
        first = rc;
        *failure = sqlite3_errmsg(db);
    };
    for (const auto& w : set.watched) {
        const bool kept = made && !changes.watches_new.count(S_watch_key(w));
        const int rc = S_create_watches(db, w.first, w.second, kept);
        if (rc == SQLITE_NOMEM) return out_of_memory();
        note(rc, S_watch_key(w));
    }
    for (const Column& c : set.columns) {
        if (made && !changes.tables.count(S_table_key(c))) continue;
        const int rc = S_create_checks(db, c, S_check_number(numbers, c));
        if (rc == SQLITE_NOMEM) return out_of_memory();
        note(rc, S_column_key(c));
    }
    return first;
}

}  // namespace column_checks

using namespace column_checks;

extern "C" int S_refresh_column_checks(sqlite3* db, GlobalFuncInfo* info, const WChar* schema, int* count)
{
    int rc = SQLITE_OK;
    int counted = 0;
    try {
        CheckSet set;
        rc = S_bring_checks_up_to_date(db, info, false, &set);
        for (const Column& c : set.columns)
            if (!schema || S_equal_nocase(Text(schema), S_utf8(c.schema).c_str())) ++counted;
    } catch (const std::bad_alloc&) {
        rc = SQLITE_NOMEM;
    }
    if (count) *count = counted;
    return rc;
}

namespace column_checks {

// A value the table's check constraint takes: a blob of at least 18 bytes whose first byte is
// that of a native geometry blob (the constraint AddGeometryColumn writes).
bool S_native_blob_shaped(sqlite3_value* value)
{
    if (sqlite3_value_type(value) != SQLITE_BLOB || sqlite3_value_bytes(value) < 18) return false;
    const auto* bytes = static_cast<const unsigned char*>(sqlite3_value_blob(value));
    return bytes && bytes[0] == 0x64;
}

// GeometryColumnCheck(g, check[, written]). Before the write (WRITTEN 0), only a value the
// table's check constraint would refuse without saying why is judged, and reported when the
// column refuses it; every other answers 0.
void S_check_value(sqlite3_context* context, int argc, sqlite3_value** argv)
{
    const bool before = argc > 2 && sqlite3_value_type(argv[2]) != SQLITE_NULL && sqlite3_value_int(argv[2]) == 0;
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || (before && S_native_blob_shaped(argv[0])))
        return sqlite3_result_int(context, 0);
    const std::shared_ptr<const Column> named = S_numbered_column(context, argv, "GeometryColumnCheck");
    if (!named) return;
    ColumnFacts facts = named->facts;
    const int current = S_current_declaration(context, *named, &facts);
    if (current <= 0) return current < 0 ? void() : sqlite3_result_int(context, 0);
    // The declaration the catalog holds now, where it differs from the one the trigger names.
    Column changed;
    const Column* c = named.get();
    if (!(facts == named->facts)) {
        changed = *named;
        changed.facts = facts;
        c = &changed;
    }
    const unsigned char* blob = nullptr;
    int64_t length = 0;
    ValueFacts v;
    const auto* info = static_cast<const GlobalFuncInfo*>(sqlite3_user_data(context));
    // The value a check is writing into its row: its update check ends the row's triggers.
    if (S_marked(info->column_checks, argv[0])) return sqlite3_result_int(context, before ? 0 : 1);
    if (!S_value(context, argv[0], *c, &blob, &length, &v)) return;
    const char* maker = S_result_maker(info, blob, length);
    if (!S_accepts(context, *c, v, maker) || !S_reads_whole(context, argv, v, blob, length, maker, c->facts)) return;
    sqlite3_result_int(context, !before && S_needs_shape(c->facts, v) ? 1 : 0);
}

}  // namespace column_checks

extern "C" void S_GeometryColumnCheck_function(sqlite3_context* context, int argc, sqlite3_value** argv)
{
    try {
        S_check_value(context, argc, argv);
    } catch (...) {
        sqlite3_result_error_nomem(context);
    }
}

namespace column_checks {

// GeometryColumnShape: with a row id, the value checked as GeometryColumnCheck checks it and
// written into the row as the column stores it (NULL), or 2 for the value a check is writing there
// itself (the check of the update then ends the row's triggers); without one (NULL), the value as
// the column stores it, which the check's own UPDATE writes (its trigger's WHEN clause checked it).
void S_shape_value(sqlite3_context* context, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(context);
    const std::shared_ptr<const Column> named = S_numbered_column(context, argv, "GeometryColumnShape");
    if (!named) return;
    auto* info = static_cast<GlobalFuncInfo*>(sqlite3_user_data(context));
    ColumnCheckCache* state = S_check_state(info);
    sqlite3_value* rowid = argv[2];
    const bool row = sqlite3_value_type(rowid) != SQLITE_NULL;
    if (row) {
        const int mark = S_mark_of(state, *named, argv[0]);
        if (mark >= 0) {
            state->marks[static_cast<size_t>(mark)].written = true;
            return sqlite3_result_int(context, 2);
        }
    }
    // A column another connection no longer registers keeps the value as it is.
    ColumnFacts facts = named->facts;
    const int current = S_current_declaration(context, *named, &facts);
    if (current < 0) return;
    if (current == 0) return row ? sqlite3_result_null(context) : sqlite3_result_value(context, argv[0]);
    // The declaration the catalog holds now, where it differs from the one the trigger names.
    Column changed;
    const Column* named_now = named.get();
    if (!(facts == named->facts)) {
        changed = *named;
        changed.facts = facts;
        named_now = &changed;
    }
    const Column& c = *named_now;
    const unsigned char* blob = nullptr;
    int64_t length = 0;
    ValueFacts v;
    if (!S_value(context, argv[0], c, &blob, &length, &v)) return;
    const char* maker = S_result_maker(info, blob, length);
    if (!S_accepts(context, c, v, maker)) return;
    if (row && !S_reads_whole(context, argv, v, blob, length, maker, c.facts)) return;
    if (!S_needs_shape(c.facts, v)) return row ? sqlite3_result_null(context) : sqlite3_result_value(context, argv[0]);
    const Target t = S_target(c.facts, v);
    unsigned char* shaped = nullptr;
    int64_t shaped_length = 0;
    const int bytewise = S_rewrite_bytes(blob, length, c.facts, v, t, &shaped, &shaped_length);
    if (bytewise < 0) return sqlite3_result_error_nomem(context);
    if (bytewise == 0 && !S_rewrite_shape(context, argv, c, v, t, maker, &shaped, &shaped_length)) return;
    int rc = SQLITE_NOMEM;
    try {
        if (!row) {
            // The check's own UPDATE writes it: marked until the check finds it written (a mark
            // of the value left by a write that failed goes first).
            S_take_mark(state, c, shaped, shaped_length);
            state->marks.push_back({c.schema, c.table, c.column, std::vector<unsigned char>(shaped, shaped + shaped_length)});
            return sqlite3_result_blob64(context, shaped, static_cast<sqlite3_uint64>(shaped_length), sqlite3_free);
        }
        const int written = S_take_mark(state, c, shaped, shaped_length);
        rc = written ? SQLITE_OK : S_write_row(context, c, rowid, shaped, shaped_length);
    } catch (...) {
    }
    sqlite3_free(shaped);
    if (rc == SQLITE_NOMEM) return sqlite3_result_error_nomem(context);
    if (rc == SQLITE_OK) sqlite3_result_null(context);
}

}  // namespace column_checks

extern "C" void S_GeometryColumnShape_function(sqlite3_context* context, int, sqlite3_value** argv)
{
    try {
        S_shape_value(context, argv);
    } catch (...) {
        sqlite3_result_error_nomem(context);
    }
}

extern "C" void S_RefreshGeometryColumnChecks_function(sqlite3_context* context, int argc, sqlite3_value** argv)
{
    constexpr const char* kFunction = "RefreshGeometryColumnChecks";
    if (argc > 1) return db_report_message(context, "Too many arguments for %s", kFunction);
    const char* schema = nullptr;
    if (argc == 1) {
        if (sqlite3_value_type(argv[0]) != SQLITE_TEXT)
            return db_report_message(context, "Invalid type for argument 1 for %s", kFunction);
        if (!(schema = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]))))
            return sqlite3_result_error_nomem(context);
    }
    auto* info = static_cast<GlobalFuncInfo*>(sqlite3_user_data(context));
    // The nested statements pass the authorizer; the statement's record is put back after them.
    GlobalFuncInfo snapshot = *info;
    int rc = SQLITE_OK;
    int count = 0;
    try {
        CheckSet set;
        rc = S_bring_checks_up_to_date(sqlite3_context_db_handle(context), info, true, &set);
        for (const Column& c : set.columns)
            if (!schema || S_equal_nocase(c.schema, schema)) ++count;
    } catch (const std::bad_alloc&) {
        rc = SQLITE_NOMEM;
    }
    S_restore_execution_context(context, &snapshot);
    if (rc == SQLITE_NOMEM) return sqlite3_result_error_nomem(context);
    // A check that could not be made, whose message the checks made after it replaced.
    sqlite3* db = sqlite3_context_db_handle(context);
    const ColumnCheckCache* state = info->column_checks;
    if (rc != SQLITE_OK && sqlite3_errcode(db) == SQLITE_OK && state && !state->failure.empty()) {
        char* message = sqlite3_mprintf("%s failed with SQLite error %d:'%s':[1]", kFunction, rc, state->failure.c_str());
        if (!message) return sqlite3_result_error_nomem(context);
        sqlite3_result_error(context, message, -1);
        return sqlite3_free(message);
    }
    if (rc != SQLITE_OK) return db_report_sqlite_error(context, kFunction, rc, 1);
    sqlite3_result_int(context, count);
}

extern "C" void S_GeometryColumnsChanged_function(sqlite3_context* context, int, sqlite3_value**)
{
    S_note_schema_change(static_cast<GlobalFuncInfo*>(sqlite3_user_data(context)));
    sqlite3_result_null(context);
}
