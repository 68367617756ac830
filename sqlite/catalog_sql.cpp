// Shared tools of the catalog-maintenance SQL functions: statement text, self-finalizing
// statements, text arguments, error reports and the savepoint entry. Identifiers enter SQL
// only through S_ident, values only as bound parameters.
#include "sqlite/catalog_sql.h"

#include <string.h>
#include <strings.h>
#include <vector>
#include "sqlite/error_reporting.h"
#include "sqlite/spindex_names.h"
#include "sqlite/sql_identifiers.h"

namespace catalog_sql {

// Each byte becomes one unit without UTF-8 decoding, so this suits ASCII literals and identifiers
// only. Null gives an empty text.
Text S_ascii(const char* text)
{
    Text out;
    if (text)
        while (*text) out += static_cast<char16_t>(static_cast<unsigned char>(*text++));
    return out;
}

std::string S_utf8(const Text& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t c = text[i];
        // A high surrogate counts as a pair only when a low one follows; ++i then consumes that
        // second unit. D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            // An unpaired surrogate has no valid UTF-8 form, so the replacement character U+FFFD
            // stands in for it.
            c = 0xFFFD;
        }
        // The value's range sets the length, one to four bytes, with six payload bits in each
        // continuation byte: U+00E9 becomes C3 A9.
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// TEXT between two QUOTE characters, each QUOTE inside doubled.
Text S_enclosed(const Text& text, char16_t quote)
{
    Text out(1, quote);
    for (char16_t c : text) {
        out += c;
        if (c == quote) out += quote;
    }
    return out + quote;
}

// Quoting makes a name with spaces, keywords or quotes one SQL identifier: a"b becomes "a""b".
Text S_ident(const Text& name) { return S_enclosed(name, u'"'); }

Text S_string_literal(const Text& value) { return S_enclosed(value, u'\''); }

Text S_qualified(const Text& schema, const Text& table) { return S_ident(schema) + u"." + S_ident(table); }

// Replaces each %U or %s, which mean the same here, with the next piece and turns %% into one
// percent sign. Pieces go in as they are, so names meant for SQL must already have passed through
// S_ident. Inserted text is not scanned again, so a percent sign inside a name is harmless. Once
// the pieces run out, a further placeholder is copied literally.
Text S_fill(const char* pattern, std::initializer_list<Text> pieces)
{
    Text out;
    auto next = pieces.begin();
    for (const char* p = pattern; *p; ++p) {
        if (p[0] == '%' && p[1] == '%') {
            out += u'%';
            ++p;
        } else if (p[0] == '%' && (p[1] == 'U' || p[1] == 's') && next != pieces.end()) {
            out += *next++;
            ++p;
        } else {
            out += static_cast<char16_t>(static_cast<unsigned char>(*p));
        }
    }
    return out;
}

// Folds only A to Z on both sides, independent of locale; other characters must match exactly.
// Lengths are compared first, so the loop cannot run past the end of either text.
bool S_equal_nocase(const Text& a, const char* b)
{
    size_t n = strlen(b);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i) {
        char16_t c = a[i];
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
        char d = b[i];
        if (d >= 'A' && d <= 'Z') d = static_cast<char>(d - 'A' + 'a');
        if (c != static_cast<unsigned char>(d)) return false;
    }
    return true;
}

Text S_ascii_lower(const Text& name)
{
    Text out = name;
    for (char16_t& c : out) c = S_ascii_fold(c);
    return out;
}

bool S_starts_with(const char* text, const char* prefix, bool nocase)
{
    // A null text matches no prefix, not even an empty one.
    if (!text) return false;
    const size_t n = strlen(prefix);
    return nocase ? strncasecmp(text, prefix, n) == 0 : strncmp(text, prefix, n) == 0;
}

int Statement::prepare(sqlite3* db, const Text& sql)
{
    // Releases an earlier statement first, so one object can be prepared repeatedly without
    // leaking. The tail pointer is not requested, so only the first statement of the text is
    // compiled.
    finalize();
    return sqlite3_prepare16_v2(db, sql.c_str(), -1, &stmt_, nullptr);
}

int Statement::bind(int index, const Text& value)
{
    // SQLite wants the length in bytes, two for each unit. SQLITE_TRANSIENT makes it copy the
    // text, so value may go away before the statement is stepped.
    return sqlite3_bind_text16(stmt_, index, value.c_str(), static_cast<int>(value.size() * 2), SQLITE_TRANSIENT);
}

int Statement::bind(int index, int64_t value) { return sqlite3_bind_int64(stmt_, index, value); }
int Statement::bind(int index, double value) { return sqlite3_bind_double(stmt_, index, value); }
int Statement::bind_null(int index) { return sqlite3_bind_null(stmt_, index); }

void Statement::finalize()
{
    // sqlite3_finalize accepts null, and clearing the pointer afterwards makes a repeated call
    // harmless.
    sqlite3_finalize(stmt_);
    stmt_ = nullptr;
}

// Binds the values in order to parameters 1, 2 and so on, then steps just once: enough for DDL and
// plain writes, while a query stops at its first row. no_row, if given, ends as 0 when that step
// produced a row and 1 otherwise; it stays untouched when preparing or binding fails.
int S_run(sqlite3* db, const Text& sql, std::initializer_list<Value> values, int* no_row)
{
    Statement stmt;
    int rc = stmt.prepare(db, sql);
    int index = 0;
    for (const Value& v : values) {
        if (rc != SQLITE_OK) break;
        ++index;
        rc = v.kind == Value::kText ? stmt.bind(index, v.text)
             : v.kind == Value::kInt ? stmt.bind(index, v.integer)
                                     : stmt.bind_null(index);
    }
    if (rc != SQLITE_OK) return rc;
    if (no_row) *no_row = 1;
    // Empty or comment-only SQL prepares successfully to a null statement; it counts as success
    // without a row.
    if (!stmt.get()) return SQLITE_OK;
    rc = stmt.step();
    if (rc == SQLITE_ROW && no_row) *no_row = 0;
    return rc == SQLITE_ROW || rc == SQLITE_DONE ? SQLITE_OK : rc;
}

int S_run_counted(sqlite3* db, const Text& sql, std::initializer_list<Value> values, int64_t* changes)
{
    *changes = 0;
    const int rc = S_run(db, sql, values);
    // sqlite3_changes reports the latest completed INSERT, UPDATE or DELETE, so sql must be one of
    // these; after any other statement the count would belong to an earlier one. Rows changed by
    // triggers are not included.
    if (rc == SQLITE_OK) *changes = sqlite3_changes(db);
    return rc;
}

// Looks the column up by name, ignoring case. A missing table or column is no error: the result is
// SQLITE_OK with both flags false.
int S_column_kind(sqlite3* db, const Text& schema, const Text& table, const Text& column, bool* exists,
                  bool* generated)
{
    *exists = *generated = false;
    Statement q;
    int rc = q.prepare(db, u"SELECT hidden FROM pragma_table_xinfo(?, ?) WHERE name = ? COLLATE nocase");
    if (rc == SQLITE_OK) rc = q.bind(1, table);
    if (rc == SQLITE_OK) rc = q.bind(2, schema);
    if (rc == SQLITE_OK) rc = q.bind(3, column);
    if (rc == SQLITE_OK && (rc = q.step()) == SQLITE_ROW) {
        // 2 a virtual, 3 a stored generated column; 1 a hidden column of a virtual table.
        const int hidden = sqlite3_column_int(q.get(), 0);
        *exists = hidden != 1;
        *generated = hidden == 2 || hidden == 3;
    }
    return rc == SQLITE_ROW || rc == SQLITE_DONE ? SQLITE_OK : rc;
}

int S_without_rowid(sqlite3* db, const Text& schema, const Text& table, bool* without)
{
    *without = false;
    Statement q;
    // Given the schema, the pragma reads that one database only (not every attached file).
    int rc = q.prepare(db, u"PRAGMA " + S_ident(schema) + u".table_list(" + S_string_literal(table) + u")");
    // Column 4 of table_list is "wr", which is 1 for a WITHOUT ROWID table. When no row comes
    // back, *without stays false.
    if (rc == SQLITE_OK && (rc = q.step()) == SQLITE_ROW) *without = sqlite3_column_int(q.get(), 4) != 0;
    return rc == SQLITE_ROW || rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// Accepts TEXT only, without converting numbers or blobs; *out is written only when kText is
// returned.
ArgState S_text_argument(sqlite3_value* value, Text* out)
{
    // The type is read before the text is fetched, because a conversion by sqlite3_value_text16
    // may make a later type query meaningless.
    const int type = sqlite3_value_type(value);
    if (type == SQLITE_NULL) return ArgState::kNull;
    if (type != SQLITE_TEXT) return ArgState::kWrongType;
    const auto* text = static_cast<const char16_t*>(sqlite3_value_text16(value));
    // The value is known to be TEXT, so a null pointer here means the UTF-16 conversion ran out of
    // memory.
    if (!text) return ArgState::kNoMemory;
    // The byte count is asked for after the UTF-16 fetch, so it describes that form: "abc" gives 6
    // bytes, hence 3 units.
    out->assign(text, static_cast<size_t>(sqlite3_value_bytes16(value)) / 2);
    return ArgState::kText;
}

// Always returns SQLITE_ERROR, so a body can report and leave in one statement: return
// S_fail(context, "...").
int S_fail(sqlite3_context* context, const char* message)
{
    sqlite3_result_error(context, message, -1);
    return SQLITE_ERROR;
}

int S_fail16(sqlite3_context* context, const Text& message)
{
    sqlite3_result_error16(context, message.c_str(), static_cast<int>(message.size() * 2));
    return SQLITE_ERROR;
}

int S_fail_sqlite(sqlite3_context* context, const char* function, int rc, int site)
{
    // Running out of memory is passed up unreported, keeping its own code; other codes are
    // reported here and become SQLITE_ERROR.
    if (rc == SQLITE_NOMEM) return SQLITE_NOMEM;
    db_report_sqlite_error(context, function, rc, site);
    return SQLITE_ERROR;
}

int S_fail_unwritten(sqlite3_context* context, const char* function, const Text& schema, const Text& table)
{
    // The table is passed twice because S_fill uses up one piece for each placeholder.
    return S_fail16(context, S_fill("%s: the write into %U.%U changed no row: a trigger on %U ignored it",
                                    {S_ascii(function), schema, table, table}));
}

// Copies the connection's shared GlobalFuncInfo before the body runs, so that
// S_restore_execution_context has the earlier state to work from. The copy must outlive that call
// and is freed last. If it cannot be allocated, the body is not run at all.
void S_run_catalog_function(sqlite3_context* context, int argc, sqlite3_value** argv, S_ddl_body body,
                            const char* savepoint)
{
    auto* snapshot = static_cast<GlobalFuncInfo*>(sqlite3_malloc(sizeof(GlobalFuncInfo)));
    if (!snapshot) return sqlite3_result_error_nomem(context);
    *snapshot = *S_info(context);
    S_execute_DDL_in_subtransaction(context, argc, argv, body, savepoint);
    S_restore_execution_context(context, snapshot);
    sqlite3_free(snapshot);
}

GlobalFuncInfo* S_info(sqlite3_context* context) { return static_cast<GlobalFuncInfo*>(sqlite3_user_data(context)); }

Text S_rtree_name(bool geopackage, const Text& table, const Text& column)
{
    // Returned unquoted: "roads" and "geom" give "rtree_roads_geom" or "st_spindex__roads_geom".
    return (geopackage ? u"rtree_" : u"st_spindex__") + table + u"_" + column;
}

// The one list that both dropping and creating triggers walk, so the two stay in step. The lists
// are static because a returned initializer_list does not own its elements; a local one would
// dangle.
std::initializer_list<int> S_trigger_kinds(bool geopackage)
{
    static constexpr std::initializer_list<int> kNative = {SPINDEX_TRIGGER_INSERT, SPINDEX_TRIGGER_DELETE,
                                                           SPINDEX_TRIGGER_UPDATE, SPINDEX_TRIGGER_UPDATE1};
    static constexpr std::initializer_list<int> kGeoPackage = {SPINDEX_TRIGGER_INSERT,  SPINDEX_TRIGGER_DELETE,
                                                               SPINDEX_TRIGGER_UPDATE1, SPINDEX_TRIGGER_UPDATE2,
                                                               SPINDEX_TRIGGER_UPDATE3, SPINDEX_TRIGGER_UPDATE4};
    return geopackage ? kGeoPackage : kNative;
}

int S_drop_index_triggers(sqlite3* db, bool geopackage, const Text& schema, const Text& table, const Text& column)
{
    std::vector<WChar> statement(DB_SPINDEX_DDL_UNITS);
    for (int kind : S_trigger_kinds(geopackage)) {
        // Cleared before each maker call, so a name left over from the previous kind cannot be run
        // again; a statement still empty afterwards is answered with SQLITE_TOOBIG.
        statement[0] = 0;
        if (geopackage)
            db_make_geopackage_spindex_trigger_drop_statement(schema.c_str(), table.c_str(), column.c_str(),
                                                              SPINDEX_RTREEXY, kind, statement.data());
        else
            db_make_spindex_trigger_drop_statement(schema.c_str(), table.c_str(), column.c_str(), SPINDEX_RTREEXY, kind,
                                                   statement.data());
        if (!statement[0]) return SQLITE_TOOBIG;
        const int rc = S_run(db, statement.data());
        // A trigger that is already absent is skipped, so a partly built set can be dropped as
        // well. SQLite reports this case with a generic error code, so only the message tells it
        // apart, and it must be read before another call on db replaces it.
        if (rc != SQLITE_OK && rc != SQLITE_NOMEM && S_starts_with(sqlite3_errmsg(db), "no such trigger:", false))
            continue;
        if (rc != SQLITE_OK) return rc;
    }
    return SQLITE_OK;
}

// Stops at the first failure and leaves the triggers created so far in place, so undoing them is
// up to the caller's transaction. id_column is used for GeoPackage triggers only.
int S_create_index_triggers(sqlite3* db, bool geopackage, const Text& schema, const Text& table, const Text& column,
                            const Text& id_column)
{
    std::vector<WChar> statement(DB_SPINDEX_DDL_UNITS);
    for (int kind : S_trigger_kinds(geopackage)) {
        statement[0] = 0;
        if (geopackage)
            db_make_geopackage_spindex_trigger_create_statement(schema.c_str(), table.c_str(), column.c_str(),
                                                                id_column.c_str(), SPINDEX_RTREEXY, kind,
                                                                statement.data());
        else
            db_make_spindex_trigger_create_statement(schema.c_str(), table.c_str(), column.c_str(), SPINDEX_RTREEXY,
                                                     kind, statement.data());
        if (!statement[0]) return SQLITE_TOOBIG;
        if (int rc = S_run(db, statement.data())) return rc;
    }
    return SQLITE_OK;
}

}  // namespace catalog_sql
