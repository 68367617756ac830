// The SQL functions ST_VogrTableDataSource and ST_VogrTableLayer: the data source and layer
// arguments of an ST_VOGR table, read back from the CREATE VIRTUAL TABLE statement stored in
// the schema (the table need not open). The table name is a bound value.
#include <ctype.h>
#include <string.h>
#include <strings.h>
#include "sqlite/error_reporting.h"
#include "sqlite/sql_identifiers.h"
#include "sqlite/vtab_ogr_layer_definition.h"

namespace vogr_definition {

// Stops at the terminating NUL, so it may be called at the very end of the text. The cast is
// needed because isspace is undefined for the negative values a plain char can take in UTF-8 text.
const char* S_skip_blanks(const char* p)
{
    while (*p && isspace(static_cast<unsigned char>(*p))) ++p;
    return p;
}

// Serves both SQL functions: POSITION 1 answers the data source, 2 the layer. The table is the
// last argument; with two arguments the first names its schema, and NULL there counts as not
// given. Each return leaves either a value or an error in CONTEXT.
void S_table_parse(sqlite3_context* context, int argc, sqlite3_value** argv, const char* function, int position)
{
    const char* database = nullptr;
    if (argc == 2) {
        const int type = sqlite3_value_type(argv[0]);
        if (type == SQLITE_TEXT) {
            if (!(database = reinterpret_cast<const char*>(sqlite3_value_text(argv[0])))) return sqlite3_result_error_nomem(context);
        } else if (type != SQLITE_NULL) {
            return db_report_message(context, "Invalid type for argument 1 for %s", function);
        }
    }
    sqlite3_value* table_value = argv[argc - 1];
    if (sqlite3_value_type(table_value) != SQLITE_TEXT)
        return db_report_message(context, "Invalid type for table argument for %s", function);
    const char* table = reinterpret_cast<const char*>(sqlite3_value_text(table_value));
    if (!table) return sqlite3_result_error_nomem(context);
    // A schema name cannot be bound, so it is quoted into the statement, where %w doubles any
    // double quote inside it.
    char* sql = database ? sqlite3_mprintf("SELECT sql FROM \"%w\".sqlite_master WHERE tbl_name = ? COLLATE NOCASE", database)
                         : sqlite3_mprintf("SELECT sql FROM sqlite_master WHERE tbl_name = ? COLLATE NOCASE");
    if (!sql) return sqlite3_result_error_nomem(context);
    sqlite3* db = sqlite3_context_db_handle(context);
    auto* info = static_cast<GlobalFuncInfo*>(sqlite3_user_data(context));
    GlobalFuncInfo snapshot = *info;
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    sqlite3_free(sql);
    // Covers each return below: the statement is finalized first, then the execution info copied
    // before the query is put back. TEXT and the pointers into it belong to the statement, so they
    // stay valid until this runs.
    struct Finish {
        sqlite3_stmt* s;
        GlobalFuncInfo* live;
        GlobalFuncInfo* kept;
        ~Finish()
        {
            sqlite3_finalize(s);
            S_restore_execution_info(live, kept);
        }
    } finish{nullptr, info, &snapshot};
    if (rc != SQLITE_OK) {
        if (rc == SQLITE_NOMEM) return sqlite3_result_error_nomem(context);
        return db_report_message(context, "%s failed with SQLite error %d:'%s'", function, rc, sqlite3_errmsg(db));
    }
    finish.s = stmt;
    sqlite3_bind_text(stmt, 1, table, -1, SQLITE_STATIC);
    rc = sqlite3_step(stmt);
    const char* db_part = database ? database : "";
    const char* dot = database ? "." : "";
    if (rc == SQLITE_DONE) return db_report_message(context, "%s: table %s%s%s not found", function, db_part, dot, table);
    if (rc != SQLITE_ROW) {
        if (rc == SQLITE_NOMEM) return sqlite3_result_error_nomem(context);
        return db_report_message(context, "%s failed with SQLite error %d:'%s'", function, rc, sqlite3_errmsg(db));
    }
    const char* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    if (!text) {
        // A null text has two causes: the schema row holds no SQL, or memory ran out while
        // fetching it. The column type tells them apart.
        if (sqlite3_column_type(stmt, 0) == SQLITE_NULL)
            return db_report_message(context, "%s: table %s%s%s is not a virtual table", function, db_part, dot, table);
        return sqlite3_result_error_nomem(context);
    }
    // The blank after the name is part of the comparison, so that roads does not match a statement
    // for roads2. For roads the prefix is 27 characters long, and parsing goes on at USING.
    char* head = sqlite3_mprintf("CREATE VIRTUAL TABLE %s ", table);
    if (!head) return sqlite3_result_error_nomem(context);
    const size_t head_length = strlen(head);
    const bool is_virtual = strncasecmp(text, head, head_length) == 0;
    sqlite3_free(head);
    if (!is_virtual) return db_report_message(context, "%s: table %s%s%s is not a virtual table", function, db_part, dot, table);
    const char* p = S_skip_blanks(text + head_length);
    auto truncated = [&] {
        if (database)
            db_report_message(context, "%s: table %s.%s appears to have a truncated virtual table definition", function,
                              database, table);
        else db_report_message(context, "%s: table %s appears to be have truncated virtual table definition", function, table);
    };
    if (strncasecmp(p, "using ", 6) != 0)
        return db_report_message(context, "%s: table %s%s%s appears to be a malformed virtual table", function, db_part, dot, table);
    p = S_skip_blanks(p + 6);
    if (strncasecmp(p, "ST_Vogr", 7) != 0)
        return db_report_message(context, "%s: table %s%s%s is not an ST_Vogr virtual table", function, db_part, dot, table);
    p = S_skip_blanks(p + 7);
    if (*p != '(') return truncated();
    p = S_skip_blanks(p + 1);
    // An argument is never longer than the rest of the statement, so this size fits whichever one
    // is copied. Both calls of take write here, the layer replacing the data source.
    char* value = static_cast<char*>(sqlite3_malloc64(strlen(p) + 1));
    if (!value) return sqlite3_result_error_nomem(context);
    struct FreeValue {
        char* v;
        ~FreeValue() { sqlite3_free(v); }
    } free_value{value};
    // One argument at p: quoted (dequoted up to its closing quote) or up to the next comma
    // (or closing parenthesis when LAST). Answers the position after it, or null.
    auto take = [&](const char* at, bool last) -> const char* {
        if (*at == '\'' || *at == '"' || *at == '[') {
            const int end = S_dequote_and_copy(at, value);
            if (!at[end]) return nullptr;
            return at + end + 1;
        }
        // The comma is tried first even for the last argument, so that "lines, 4326)" gives
        // "lines"; the parenthesis ends it only when no comma follows.
        const char* stop = strchr(at, ',');
        if (!stop && last) stop = strchr(at, ')');
        if (!stop) return nullptr;
        memcpy(value, at, static_cast<size_t>(stop - at));
        value[stop - at] = 0;
        // Unlike the quoted case, this is the delimiter itself, which the caller still has to see.
        return stop;
    };
    const bool first_quoted = *p == '\'' || *p == '"' || *p == '[';
    const char* after = take(p, false);
    if (!after) return truncated();
    // Only an unquoted argument is refused when empty; a quoted empty one goes on as an empty
    // string.
    if (!first_quoted && !*value)
        return db_report_message(context, "%s: table %s%s%s appears to be a malformed virtual table", function, db_part, dot, table);
    if (position == 2) {
        p = after;
        // After a quoted argument blanks may stand before the comma; after an unquoted one p is
        // already on it.
        if (first_quoted) p = S_skip_blanks(p);
        if (*p != ',') return truncated();
        p = S_skip_blanks(p + 1);
        if (!take(p, true)) return truncated();
    }
    const size_t length = strlen(value);
    // The length test keeps an empty value from being indexed before its start.
    if (length > 0 && isspace(static_cast<unsigned char>(value[length - 1]))) value[length - 1] = 0;
    // SQLite must take its own copy, since the buffer is freed on return.
    sqlite3_result_text(context, value, -1, SQLITE_TRANSIENT);
}

}  // namespace vogr_definition

using namespace vogr_definition;

extern "C" void S_ST_VogrTableDataSource_function(sqlite3_context* context, int argc, sqlite3_value** argv)
{
    S_table_parse(context, argc, argv, "ST_VogrTableDataSource", 1);
}

// Needs a comma after the data source, even a quoted one, which ST_VogrTableDataSource answers
// without looking further.
extern "C" void S_ST_VogrTableLayer_function(sqlite3_context* context, int argc, sqlite3_value** argv)
{
    S_table_parse(context, argc, argv, "ST_VogrTableLayer", 2);
}
