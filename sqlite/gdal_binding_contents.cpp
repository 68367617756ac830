// What a data source's own files say that GDAL would act on: coordinate-system texts naming a
// file for PROJ to read ("init="), in the data file or the texts beside it, and the virtual
// tables of a SQLite file, whose modules may read other files.
#include "sqlite/gdal_binding_checks.h"

#include <ctype.h>
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <optional>

namespace gdal_checks {
namespace {

// Modules of virtual tables that read nothing but their own database: SQLite's R*Tree, geopoly
// and full-text tables, and the index and query tables a SpatiaLite database is made with. A
// SQLite file holding a virtual table of any other module (one that reads a shapefile, a text
// file or another data source named in its definition) is refused.
constexpr const char* kDatabaseModules[] = {"rtree", "rtree_i32", "geopoly", "fts3", "fts4", "fts5",
                                            "VirtualSpatialIndex", "VirtualElementary", "VirtualKNN", "VirtualKNN2"};


class InitFinder {
public:
    explicit InitFinder(TextForm form) : form_(form) {}
    bool found() const { return found_; }
    // The next N bytes of the text. A long piece that holds no escape or reference and no "="
    // after "init" can only complete a key begun before it or begin one at its end: its first and
    // last bytes are read, the rest is skipped.
    void feed(const char* p, size_t n)
    {
        constexpr size_t kEdge = 32;
        size_t i = 0;
        if (form_ != TextForm::plain && n > 4 * kEdge && !may_hold_key(p, n)) {
            for (; i < kEdge && !found_; ++i) byte(static_cast<unsigned char>(p[i]));
            if (!found_ && matched_ == 0 && !in_reference_ && json_ == 1) {
                boundary_ = true;  // at worst a key is found where a word ends: a refusal, never a miss
                i = n - kEdge;
            }
        }
        for (; i < n && !found_; ++i) byte(static_cast<unsigned char>(p[i]));
    }
    void end() { decoded(-1); }

private:
    bool may_hold_key(const char* p, size_t n) const
    {
        if (memchr(p, form_ == TextForm::json ? '\\' : '&', n)) return true;
        for (const char* e = static_cast<const char*>(memchr(p + 4, '=', n - 4)); e;
             e = static_cast<const char*>(memchr(e + 1, '=', static_cast<size_t>(p + n - e - 1)))) {
            if ((e[-4] | 0x20) == 'i' && (e[-3] | 0x20) == 'n' && (e[-2] | 0x20) == 'i' && (e[-1] | 0x20) == 't')
                return true;
        }
        return false;
    }
    void byte(unsigned char c)
    {
        if (form_ == TextForm::plain) return decoded(c);
        if (form_ == TextForm::json) {
            // Escapes are read everywhere and a quote is a boundary: "init=" outside a string is no
            // JSON, so whether a byte lies in a string need not be followed.
            switch (json_) {
            case 1:
                if (c == '\\') json_ = 2;
                else if (c == '"') decoded(-1);
                else decoded(c);
                return;
            case 2:
                json_ = 1;
                if (c == 'u') {
                    json_ = 3;
                    hex_ = 0;
                    return;
                }
                return decoded(c == 'n' || c == 't' || c == 'r' || c == 'b' || c == 'f' ? ' ' : c);
            default: {  // the four digits of \uXXXX
                const int digit = isdigit(c) ? c - '0' : isxdigit(c) ? (tolower(c) - 'a' + 10) : -1;
                if (digit < 0) {
                    json_ = 1;
                    return byte(c);
                }
                hex_ = hex_ * 16 + static_cast<unsigned>(digit);
                if (++json_ == 7) {
                    json_ = 1;
                    decoded(hex_ < 0x80 ? static_cast<int>(hex_) : 0);
                }
                return;
            }
            }
        }
        // XML: references are replaced; a quote or the end of a tag starts a value.
        if (in_reference_) {
            if (c != ';' && reference_.size() < 10) {
                reference_ += static_cast<char>(c);
                return;
            }
            in_reference_ = false;
            const std::string text = c == ';' ? S_xml_unescaped("&" + reference_ + ";") : "&" + reference_;
            for (char d : text) decoded(static_cast<unsigned char>(d));
            if (c != ';') byte(c);
            return;
        }
        if (c == '&') {
            in_reference_ = true;
            reference_.clear();
            return;
        }
        if (c == '"' || c == '\'' || c == '>') return decoded(-1);
        decoded(c);
    }
    // One decoded character (-1: a boundary, such as the start or end of a string).
    void decoded(int c)
    {
        if (c == -1 || c == ' ' || c == '+' || (c >= '\t' && c <= '\r')) {
            if (matched_ == 5 && !exempt()) found_ = true;
            matched_ = 0;
            boundary_ = true;
            return;
        }
        if (matched_ == 5) {  // after "init=": the resource's first letters
            if (after_.size() < 5) after_ += static_cast<char>(tolower(c));
            if (after_.size() == 5) {
                found_ = !exempt();
                matched_ = 0;
                boundary_ = false;
            }
            return;
        }
        static const char kKey[] = "init=";
        if (matched_ > 0 || boundary_) {
            if (tolower(c) == kKey[matched_]) {
                if (++matched_ == 5) after_.clear();
            } else {
                matched_ = 0;
            }
        }
        boundary_ = false;
    }
    bool exempt() const { return after_.compare(0, 5, "epsg:") == 0 || after_.compare(0, 5, "ignf:") == 0; }

    TextForm form_;
    bool found_ = false;
    bool boundary_ = true;
    int matched_ = 0;
    std::string after_;
    int json_ = 1;  // 1 plain, 2 after a backslash, 3 to 6 in the digits of \uXXXX
    unsigned hex_ = 0;
    bool in_reference_ = false;
    std::string reference_;
};

// Reads a whole file in chunks for a finder: a local file without blocking (FD), or a file
// through GDAL (HANDLE).
class ChunkReader {
public:
    ChunkReader(const GlobalFuncInfo* info, const std::string& name, bool through_gdal) : info_(info)
    {
        if (through_gdal) {
            if (info_ && info_->gdal_functions[GDAL_VSIFOpenL] && info_->gdal_functions[GDAL_VSIFReadL] &&
                info_->gdal_functions[GDAL_VSIFCloseL]) {
                quiet_.emplace(info_);  // an archive that does not read says so to no one
                handle_ = GDAL_CALL(info_, VSIFOpenL)(name.c_str(), "rb");
            }
            return;
        }
        fd_ = open(name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        struct stat st;
        if (fd_ >= 0 && (fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode))) {
            close(fd_);
            fd_ = -1;
        }
    }
    ~ChunkReader()
    {
        if (fd_ >= 0) close(fd_);
        if (handle_) GDAL_CALL(info_, VSIFCloseL)(handle_);
    }
    ChunkReader(const ChunkReader&) = delete;
    ChunkReader& operator=(const ChunkReader&) = delete;
    bool opened() const { return fd_ >= 0 || handle_; }
    // The next bytes into BUFFER: their count, 0 at the end or on an error.
    size_t next(char* buffer, size_t size)
    {
        if (handle_) return GDAL_CALL(info_, VSIFReadL)(buffer, 1, size, handle_);
        for (;;) {
            const ssize_t n = fd_ >= 0 ? read(fd_, buffer, size) : 0;
            if (n < 0 && errno == EINTR) continue;
            return n > 0 ? static_cast<size_t>(n) : 0;
        }
    }

private:
    const GlobalFuncInfo* info_;
    std::optional<OgrQuietErrors> quiet_;
    int fd_ = -1;
    void* handle_ = nullptr;
};

}  // namespace

// Whether the file NAME holds a coordinate-system text naming a file for PROJ; FORM null: the
// form is told by the file's first byte that is not white space ("{" or "[" JSON, "<" XML; any
// other: none is looked for).
bool S_names_init_file(const GlobalFuncInfo* info, const std::string& name, bool through_gdal, const TextForm* form)
{
    ChunkReader reader(info, name, through_gdal);
    if (!reader.opened()) return false;
    std::vector<char> buffer(size_t{1} << 16);
    std::unique_ptr<InitFinder> finder(form ? new InitFinder(*form) : nullptr);
    for (size_t n; (n = reader.next(buffer.data(), buffer.size())) > 0;) {
        size_t from = 0;
        if (!finder) {
            while (from < n && (isspace(static_cast<unsigned char>(buffer[from])) || buffer[from] == '\x1e' ||
                                static_cast<unsigned char>(buffer[from]) >= 0x80))  // a byte-order mark too
                ++from;
            if (from == n) continue;
            const char c = buffer[from];
            if (c == '{' || c == '[') finder = std::make_unique<InitFinder>(TextForm::json);
            else if (c == '<') finder = std::make_unique<InitFinder>(TextForm::xml);
            else return false;
        }
        finder->feed(buffer.data() + from, n - from);
        if (finder->found()) return true;
    }
    if (!finder) return false;
    finder->end();
    return finder->found();
}


// The name with its extension (after the last dot of its last part) replaced by EXTENSION, as
// GDAL names the files beside a data source.
std::string S_with_extension(const std::string& name, const char* extension)
{
    const size_t slash = name.rfind('/');
    const size_t dot = name.rfind('.');
    const std::string stem = dot != std::string::npos && (slash == std::string::npos || dot > slash) ? name.substr(0, dot) : name;
    return stem + "." + extension;
}

namespace {

// One token of SQL text at P, white space and comments skipped as SQLite skips them: a word, a
// quoted name (its content, quotes undone) or one other character. False at the end of the text.
bool S_sql_token(const char*& p, std::string& token, bool& quoted)
{
    for (;;) {
        while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
        if (p[0] == '-' && p[1] == '-') {
            while (*p && *p != '\n') ++p;
        } else if (p[0] == '/' && p[1] == '*') {
            const char* end = strstr(p + 2, "*/");
            p = end ? end + 2 : p + strlen(p);
        } else {
            break;
        }
    }
    token.clear();
    quoted = false;
    if (!*p) return false;
    const auto word_char = [](char c) { return isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' || (c & 0x80); };
    if (word_char(*p)) {
        while (word_char(*p)) token += *p++;
        return true;
    }
    if (*p == '"' || *p == '\'' || *p == '`' || *p == '[') {
        const char close = *p == '[' ? ']' : *p;
        quoted = true;
        ++p;
        while (*p) {
            if (*p == close) {
                if (close != ']' && p[1] == close) {
                    token += close;
                    p += 2;
                    continue;
                }
                ++p;
                break;
            }
            token += *p++;
        }
        return true;
    }
    token += *p++;
    return true;
}

// Whether the schema text SQL creates a virtual table ("CREATE VIRTUAL TABLE [IF NOT EXISTS]
// [schema.]name USING module"); its module goes to MODULE, empty when the text does not read.
bool S_virtual_table_module(const char* sql, std::string& module)
{
    std::string token;
    bool quoted = false;
    const auto next_is = [&](const char* word) {
        return S_sql_token(sql, token, quoted) && !quoted && strcasecmp(token.c_str(), word) == 0;
    };
    module.clear();
    if (!next_is("CREATE") || !next_is("VIRTUAL")) return false;
    if (!next_is("TABLE")) return true;
    if (!S_sql_token(sql, token, quoted)) return true;
    if (!quoted && strcasecmp(token.c_str(), "IF") == 0) {
        const char* after_if = sql;
        std::string probe;
        bool probe_quoted = false;
        if (S_sql_token(after_if, probe, probe_quoted) && !probe_quoted && strcasecmp(probe.c_str(), "NOT") == 0) {
            if (!next_is("NOT") || !next_is("EXISTS") || !S_sql_token(sql, token, quoted)) return true;
        }
    }
    // The name is read; an optional ".name" follows, then USING.
    if (!S_sql_token(sql, token, quoted)) return true;
    if (!quoted && token == ".") {
        if (!S_sql_token(sql, token, quoted) || !S_sql_token(sql, token, quoted)) return true;
    }
    if (quoted || strcasecmp(token.c_str(), "USING") != 0) return true;
    if (S_sql_token(sql, token, quoted) && !token.empty() && (quoted || isalpha(static_cast<unsigned char>(token[0])) ||
                                                              token[0] == '_' || (token[0] & 0x80)))
        module = token;
    return true;
}

constexpr const char* kSqliteUnreadable = "SQLite files whose schema cannot be read are not accepted as data sources";
constexpr const char* kSqliteVirtualTables =
    "SQLite files holding virtual tables that may read other files are not accepted as data sources";

}  // namespace

// Why the SQLite database PATH may not be opened by GDAL: a virtual table of a module other than
// those of kDatabaseModules (such a table reads the files its definition names when GDAL lists
// it), or a schema that cannot be read. SQLite runs every schema row whose text begins with
// "CREATE", so every row is read, whatever its type. The database is opened read-only on the
// host's SQLite, with no extension of ours loaded into it.
const char* S_sqlite_refusal(const std::string& path)
{
    sqlite3* check = nullptr;
    const char* why = kSqliteUnreadable;
    if (sqlite3_open_v2(path.c_str(), &check, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(check, 2000);
        sqlite3_stmt* rows = nullptr;
        if (sqlite3_prepare_v2(check, "SELECT sql FROM sqlite_master WHERE sql IS NOT NULL", -1, &rows, nullptr) ==
            SQLITE_OK) {
            why = nullptr;
            int step;
            while (!why && (step = sqlite3_step(rows)) == SQLITE_ROW) {
                const char* sql = reinterpret_cast<const char*>(sqlite3_column_text(rows, 0));
                std::string module;
                if (!sql || !S_virtual_table_module(sql, module)) continue;
                bool known = false;
                for (const char* m : kDatabaseModules) known = known || strcasecmp(m, module.c_str()) == 0;
                if (!known) why = kSqliteVirtualTables;
            }
            if (!why && step != SQLITE_DONE) why = kSqliteUnreadable;
        }
        sqlite3_finalize(rows);
    }
    sqlite3_close(check);
    return why;
}

}  // namespace gdal_checks
