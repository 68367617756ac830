// PROJ.4 init files: "+init=file:section" brings the tokens of a <section> ... <> block of the
// file, then, unless the list holds "no_defs", the defaults of "proj_def.dat" for the projection
// and for every string ("general"); a token already in the list always wins. Init names come
// from stored definitions, so they are bare file names looked up only in the PROJ_LIB directory
// and the data home's "proj4" folder, only regular files are read, and a file is read up to a
// fixed number of bytes. The factory takes a database code from an EPSG init token.
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "crs/core/qo_path.h"
#include "crs/core/qo_string.h"
#include "crs/xmlproj4/qo_proj4.h"

namespace proj4_init {

constexpr char kInitName[] = "qo_proj4_init";
constexpr char kLookupName[] = "qo_proj4_init_lookup";
constexpr int kLineSize = 512;              // lines of at most 511 characters
constexpr long kReadLimit = 4L * 1024 * 1024;  // bytes one section search may read
constexpr int kPathSize = 256;              // directory, '/' and name: at most 255 characters
constexpr int kDirMax = 254;

// A name that can only mean a file directly inside the searched directory.
bool bare_name(const char* name)
{
    return name && *name && *name != '.' && !std::strchr(name, '/') && !std::strchr(name, '\\');
}

// Opens a regular file for reading; anything else (directory, device, pipe) is refused without
// waiting on it.
FILE* open_regular(const char* path) { return qo_path_fopen(path, "r"); }

FILE* open_in_datahome(const char* name, const char* ext)
{
    char path[QO_PATH_SIZE];
    if (!qo_datahome_find(path, "proj4", nullptr, name, ext, 0))
        return nullptr;
    return open_regular(path);
}

// One line of the stream, cut at its first '#' and trimmed; the rest of a line longer than 511
// characters is skipped. False at the end of the stream or of the byte budget.
bool read_line(FILE* fp, char* line, long* budget)
{
    if (*budget <= 0 || !std::fgets(line, kLineSize, fp))
        return false;
    size_t n = std::strlen(line);
    *budget -= static_cast<long>(n);
    if (n > 0 && line[n - 1] != '\n' && !std::feof(fp)) {
        int c;
        while ((c = std::fgetc(fp)) != EOF && c != '\n') {
            if (--*budget <= 0)
                break;
        }
    }
    if (char* hash = std::strchr(line, '#'))
        *hash = 0;
    qo_str_trim_buf(line);
    return true;
}

// Whether a line opens the section: '<', the section name exactly, '>'.
const char* section_start(const char* line, const char* section)
{
    const size_t n = std::strlen(section);
    if (line[0] != '<' || std::strncmp(line + 1, section, n) != 0 || line[1 + n] != '>')
        return nullptr;
    return line + 2 + n;
}

// Appends one line's text to the section, after a blank when it is not the first; false when
// it does not fit (the section keeps the whole lines before it).
bool append(char* text, size_t* len, const char* piece, bool first)
{
    const size_t n = std::strlen(piece) + (first ? 0 : 1);
    if (*len + n >= static_cast<size_t>(QO_TOKEN_TEXT_SIZE))
        return false;
    if (!first)
        text[(*len)++] = ' ';
    std::strcpy(text + *len, piece);
    *len += std::strlen(piece);
    return true;
}

}  // namespace proj4_init

using namespace proj4_init;

extern "C" {

FILE* qo_proj4_init_fp_open_dir(const char* dir, const char* name)
{
    if (!dir || !*dir || !bare_name(name))
        return nullptr;
    if (std::strlen(dir) > static_cast<size_t>(kDirMax))
        return nullptr;
    char path[kPathSize + 8];
    const int n = std::snprintf(path, sizeof path, "%s/%s", dir, name);
    if (n < 0 || n > kPathSize - 1)
        return nullptr;
    if (FILE* f = open_regular(path))
        return f;
    if (n + 4 > kPathSize - 1)
        return nullptr;
    std::strcat(path, ".txt");
    return open_regular(path);
}

FILE* qo_proj4_init_fp_open(const char* name)
{
    if (!bare_name(name))
        return nullptr;
    const char* lib = ::secure_getenv("PROJ_LIB");
    if (lib && *lib) {
        if (FILE* f = qo_proj4_init_fp_open_dir(lib, name))
            return f;
    }
    if (FILE* f = open_in_datahome(name, ""))
        return f;
    return open_in_datahome(name, "txt");
}

void qo_proj4_init_lookup(qo_token_list* list, FILE* fp, const char* file, const char* section, int report,
                          qo_errext* err)
{
    if (!list || !fp || !section)
        return;
    char line[kLineSize];
    char text[QO_TOKEN_TEXT_SIZE] = {};
    size_t len = 0;
    bool found = false;
    long budget = kReadLimit;
    while (read_line(fp, line, &budget)) {
        if (!found) {
            const char* rest = section_start(line, section);
            if (!rest)
                continue;
            found = true;
            if (!append(text, &len, rest, true) || std::strstr(rest, "<>"))
                break;
            continue;
        }
        if (!append(text, &len, line, false) || std::strstr(line, "<>"))
            break;
    }
    qo_str_trim_buf(text);
    if (found && text[0]) {
        qo_token_list section_tokens;
        if (qo_proj4_tokenize_str(&section_tokens, text) > 0)
            qo_proj4_tokens_merge(list, &section_tokens);
        return;
    }
    if (report) {
        char arg[QO_ERR_TEXT_SIZE];
        std::snprintf(arg, sizeof arg, "%s:%s", file ? file : "", section);
        qo_err_arg(err, QO_ERR_LEVEL_ERROR, QO_ERR_CAT_STRING, 705, kLookupName, 's', arg);
    }
}

int qo_proj4_init(qo_token_list* list, qo_errext* err)
{
    const char* value = nullptr;
    if (!qo_proj4_parm_lookup_string(list, "init", &value))
        return 1;
    char file[80];
    qo_strncpy(file, value, sizeof file);
    char* colon = std::strchr(file, ':');
    if (!colon) {
        qo_err_arg(err, QO_ERR_LEVEL_ERROR, QO_ERR_CAT_STRING, 719, kInitName, 's', file);
        return 0;
    }
    *colon = 0;
    const char* section = colon + 1;
    FILE* fp = qo_proj4_init_fp_open(file);
    if (!fp) {
        qo_err_arg(err, QO_ERR_LEVEL_ERROR, QO_ERR_CAT_STRING, 720, kInitName, 's', file);
        return 0;
    }
    qo_proj4_init_lookup(list, fp, file, section, 1, err);
    std::fclose(fp);
    if (qo_proj4_parm_lookup_present(list, "no_defs"))
        return 1;
    static const char kDefaults[] = "proj_def.dat";
    fp = qo_proj4_init_fp_open(kDefaults);
    if (!fp)
        return 1;
    const char* proj = nullptr;
    if (qo_proj4_parm_lookup_string(list, "proj", &proj)) {
        char name[80];
        qo_strncpy(name, proj, sizeof name);
        qo_proj4_init_lookup(list, fp, kDefaults, name, 0, err);
        std::rewind(fp);
    }
    qo_proj4_init_lookup(list, fp, kDefaults, "general", 0, err);
    std::fclose(fp);
    return 1;
}

// Only an init token of the file "epsg" (letter case ignored) names a code: the same section
// number in another file ("nad83:3001", a state plane zone) is another system.
int qo_proj4_init_code(const char* text)
{
    if (!text || !*text)
        return 0;
    qo_token_list list;
    if (qo_proj4_tokenize_str(&list, text) <= 0)
        return 0;
    const char* value = nullptr;
    if (!qo_proj4_parm_lookup_string(&list, "init", &value))
        return 0;
    const char* colon = std::strchr(value, ':');
    if (!colon || colon - value != 4 || qo_strncmp_i(value, "epsg", 4) != 0)
        return 0;
    const char* code = std::strrchr(value, ':') + 1;
    if (!*code || !qo_str_isnumeric(code, 0))
        return 0;
    char* end = nullptr;
    const long v = std::strtol(code, &end, 10);
    if (*end || v <= 0 || v > INT_MAX)
        return 0;
    return static_cast<int>(v);
}

}  // extern "C"
