// The log of the coordinate-system library: configured once, at the first report, from
// QOLOGFILE (destination: "-" standard error, "!" the console, else a file appended
// to), QOLOGLEVEL (level mask, default 7) and QOLOGCATEGORY (category mask, default
// 127); one line per admitted report. Names and messages may come from user-supplied
// definition strings, so control characters in them are escaped: a report can never
// write more than its own single line.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "crs/core/qo_log_internal.h"
#include "crs/core/qo_path.h"
#include "crs/core/qo_string.h"

namespace {

constexpr size_t kLineSize = 3072;
constexpr size_t kDestinationSize = 1024;

// Log settings; process globals fixed once by the first report (threads reporting together
// wait for it).
struct LogSettings {
    int level_mask = 7;
    int category_mask = 127;
    char destination[kDestinationSize] = {};
};
LogSettings g_log;

void read_mask(const char* variable, int& mask)
{
    const char* value = qo_getenv(variable);
    if (value && *value)
        mask = std::atoi(value);
}

void init_settings()
{
    read_mask("QOLOGCATEGORY", g_log.category_mask);
    read_mask("QOLOGLEVEL", g_log.level_mask);
    const char* file = qo_getenv("QOLOGFILE");
    if (file && *file)
        qo_strncpy(g_log.destination, file, sizeof g_log.destination);
}

// Appends text to the line at *used, writing each control character (below 0x20, and
// DEL) as "\xNN"; stops where the line is full.
void append_escaped(char* line, size_t& used, const char* text)
{
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        const bool control = *p < 0x20 || *p == 0x7F;
        const size_t need = control ? 4 : 1;
        if (used + need >= kLineSize)
            return;
        if (control)
            std::snprintf(line + used, 5, "\\x%02x", *p);
        else
            line[used] = static_cast<char>(*p);
        used += need;
    }
    line[used] = '\0';
}

void append_plain(char* line, size_t& used, const char* text)
{
    const size_t n = std::strlen(text);
    const size_t room = kLineSize - 1 - used;
    const size_t take = n < room ? n : room;
    std::memcpy(line + used, text, take);
    used += take;
    line[used] = '\0';
}

void build_line(char* line, const qo_errext& report)
{
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%4d-%02d-%02d %02d.%02d.%02d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    char code_text[QO_ERR_TEXT_SIZE];
    qo_err_num_to_str(code_text, report.code);

    size_t used = 0;
    line[0] = '\0';
    append_plain(line, used, "QO: ");
    append_plain(line, used, stamp);
    append_plain(line, used, ": ");
    append_escaped(line, used, report.name);
    append_plain(line, used, " [");
    append_plain(line, used, qo::level_word(report.level));
    append_plain(line, used, "] ");
    append_escaped(line, used, code_text);
    append_plain(line, used, ": ");
    append_escaped(line, used, report.message);
}

void write_line(const char* line)
{
    switch (g_log.destination[0]) {
    case '!':
        qo_odprintf("%s", line);
        break;
    case '-':
        std::fprintf(stderr, "%s\n", line);
        break;
    default: {
        FILE* f = qo_path_fopen(g_log.destination, "a");
        if (!f) {
            g_log.destination[0] = '\0';  // cannot log there: stop logging
            return;
        }
        std::fprintf(f, "%s\n", line);
        std::fclose(f);
        break;
    }
    }
}

}  // namespace

namespace qo {

const char* level_word(int level)
{
    switch (level) {
    case QO_ERR_LEVEL_INFO:
        return "info";
    case QO_ERR_LEVEL_WARNING:
        return "warning";
    case QO_ERR_LEVEL_ERROR:
        return "error";
    default:
        return "?";
    }
}

void log_report(const qo_errext& report)
{
    static const bool settled = (init_settings(), true);
    (void)settled;
    if (!g_log.destination[0])
        return;
    if (!(report.category & g_log.category_mask) || !(report.level & g_log.level_mask))
        return;
    char line[kLineSize];
    build_line(line, report);
    write_line(line);
}

}  // namespace qo
