// Schema changes that would leave a registered geometry column behind its catalog: ALTER TABLE
// renaming a table that holds one, renaming the column or dropping it. SQLite's authorizer can
// refuse them only as "not authorized", and ALTER TABLE runs no code of ours; but before it
// changes the schema SQLite reads every trigger of the connection again and refuses the change
// at the first that does not read, quoting it: "error in trigger <name>: ...". So before such
// a statement runs, the statement hook has it prepared again and, once its first start is rolled
// back, adds a TEMP trigger on the table that does not read (it names a column the table lacks),
// named for the reason and the catalog function that makes the change; SQLite then refuses the
// statement quoting that name, and the trigger goes when the statement ends. (Without the hook
// a DROP COLUMN is still refused, by the checks' references to the column, though in SQLite's
// words only; a rename goes through.)
#include <ctype.h>
#include <string.h>
#include <strings.h>
#include <string>
#include <vector>
#include "sqlite/column_checks_work.h"

namespace column_checks {

// One token of a statement: a word (keyword or identifier, unquoted) or one other character.
struct AlterToken {
    std::string text;
    bool word = false;
};

bool S_alter_word_char(unsigned char ch) { return ch == '_' || ch == '$' || ch >= 0x80 || isalnum(ch); }

// The tokens of SQL up to its first ';': blanks and comments skipped, quoted identifiers ("..",
// [..], `..`, '..') unquoted.
std::vector<AlterToken> S_alter_tokens(const char* p)
{
    std::vector<AlterToken> out;
    while (*p && *p != ';') {
        const auto ch = static_cast<unsigned char>(*p);
        if (isspace(ch)) {
            ++p;
        } else if (p[0] == '-' && p[1] == '-') {
            while (*p && *p != '\n') ++p;
        } else if (p[0] == '/' && p[1] == '*') {
            const char* end = strstr(p + 2, "*/");
            p = end ? end + 2 : p + strlen(p);
        } else if (ch == '"' || ch == '`' || ch == '\'' || ch == '[') {
            const char close = ch == '[' ? ']' : static_cast<char>(ch);
            AlterToken t{"", true};
            for (++p; *p; ++p) {
                if (*p == close) {
                    if (close != ']' && p[1] == close) {
                        t.text += close;
                        ++p;
                        continue;
                    }
                    ++p;
                    break;
                }
                t.text += *p;
            }
            out.push_back(t);
        } else if (S_alter_word_char(ch)) {
            AlterToken t{"", true};
            while (*p && S_alter_word_char(static_cast<unsigned char>(*p))) t.text += *p++;
            out.push_back(t);
        } else {
            out.push_back({std::string(1, *p++), false});
        }
    }
    return out;
}

bool S_alter_is(const std::vector<AlterToken>& t, size_t i, const char* word)
{
    return i < t.size() && t[i].word && strcasecmp(t[i].text.c_str(), word) == 0;
}

// The database of an unqualified table name as SQLite finds it: temp, main, then the attached
// databases in order.
std::string S_alter_database(sqlite3* db, const std::string& table)
{
    for (int i = 1;; i = i == 1 ? 0 : (i == 0 ? 2 : i + 1)) {
        const char* name = sqlite3_db_name(db, i);
        if (!name) return "";
        if (sqlite3_table_column_metadata(db, name, table.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr,
                                          nullptr) == SQLITE_OK)
            return name;
    }
}

std::string S_alter_literal(const std::string& text)
{
    std::string out = "'";
    for (char ch : text) out += ch == '\'' ? std::string("''") : std::string(1, ch);
    return out + "'";
}

std::string S_alter_ident(const std::string& name)
{
    std::string out = "\"";
    for (char ch : name) out += ch == '"' ? std::string("\"\"") : std::string(1, ch);
    return out + "\"";
}

// The guard's name for the ALTER TABLE tokens T when they rename a table holding a registered
// column of the checks made, or rename or drop that column; "" for any other statement.
std::string S_alter_refusal(sqlite3* db, const ColumnCheckCache* state, const std::vector<AlterToken>& t,
                            std::string* schema, std::string* table)
{
    if (!S_alter_is(t, 0, "ALTER") || !S_alter_is(t, 1, "TABLE") || t.size() < 3 || !t[2].word) return "";
    size_t i = 3;
    if (i + 1 < t.size() && t[i].text == "." && t[i + 1].word) {
        *schema = t[2].text;
        *table = t[i + 1].text;
        i += 2;
    } else {
        *table = t[2].text;
        *schema = S_alter_database(db, *table);
    }
    std::string new_name, column;
    const bool rename = S_alter_is(t, i, "RENAME"), drop = S_alter_is(t, i, "DROP");
    if (rename && S_alter_is(t, i + 1, "TO") && i + 2 < t.size()) {
        new_name = t[i + 2].text;
    } else if (rename || drop) {
        const size_t c = S_alter_is(t, i + 1, "COLUMN") ? i + 2 : i + 1;
        if (c >= t.size() || !t[c].word) return "";
        column = t[c].text;
    } else {
        return "";
    }
    for (const Column& c : state->made.columns) {
        const std::string s = S_utf8(c.schema), tb = S_utf8(c.table), col = S_utf8(c.column);
        if (strcasecmp(s.c_str(), schema->c_str()) != 0 || strcasecmp(tb.c_str(), table->c_str()) != 0) continue;
        const std::string database = strcasecmp(s.c_str(), "main") == 0 ? "NULL" : S_alter_literal(s);
        const std::string unregister =
            "; SELECT DropGeometryMetadata(" + database + ", " + S_alter_literal(tb) + ") unregisters it first";
        if (!new_name.empty())
            return "ST_Geometry: " + s + "." + tb + " holds the registered geometry column " + col +
                   "; SELECT RenameGeometryTable(" + database + ", " + S_alter_literal(tb) + ", " +
                   S_alter_literal(new_name) + ") renames it with its catalog rows, checks and index";
        if (strcasecmp(col.c_str(), column.c_str()) != 0) continue;
        if (rename)
            return "ST_Geometry: " + s + "." + tb + "." + col + " is a registered geometry column, which no function "
                   "renames" + unregister;
        return "ST_Geometry: " + s + "." + tb + "." + col + " is a registered geometry column" + unregister;
    }
    return "";
}

bool S_plan_alter_guard(sqlite3* db, ColumnCheckCache* state, sqlite3_stmt* stmt)
{
    const char* sql = sqlite3_sql(stmt);
    if (!sql || !state->alter_guard.empty()) return false;
    std::string schema, table;
    const std::string name = S_alter_refusal(db, state, S_alter_tokens(sql), &schema, &table);
    if (name.empty()) return false;
    state->alter_guard = name;
    state->alter_guard_sql = "CREATE TEMP TRIGGER " + S_alter_ident(name) + " BEFORE DELETE ON " +
                             S_alter_ident(schema) + "." + S_alter_ident(table) +
                             " FOR EACH ROW WHEN 0 BEGIN SELECT OLD.\"ALTER TABLE refused\"; END";
    return true;
}

bool S_make_alter_guard(sqlite3* db, ColumnCheckCache* state)
{
    if (state->alter_guard_sql.empty()) return false;
    const std::string create = std::move(state->alter_guard_sql);
    state->alter_guard_sql.clear();
    if (sqlite3_exec(db, create.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK) return true;
    state->alter_guard.clear();
    return false;
}

void S_unguard_alter(sqlite3* db, ColumnCheckCache* state)
{
    state->alter_guard_left = false;
    if (state->alter_guard.empty()) return;
    const std::string drop = "DROP TRIGGER IF EXISTS temp." + S_alter_ident(state->alter_guard);
    state->alter_guard.clear();
    sqlite3_exec(db, drop.c_str(), nullptr, nullptr, nullptr);
}

}  // namespace column_checks
