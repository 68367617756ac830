// The PROJ.4 token list: a string split into key=value tokens (a "+title=" value keeps its
// blanks), tokens appended or merged from init sections behind the 0xFF end mark, look-ups of a
// key's value as text, angle, flag, number or integer, values stored as parameters of a
// projected system, and the PROJ.4 notation of angles (30d30'15"N) and numbers. Nothing here
// allocates; every routine works in the caller's list and buffers.
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "crs/core/qo_path.h"
#include "crs/core/qo_deflists.h"
#include "crs/core/qo_parameter.h"
#include "crs/core/qo_string.h"
#include "crs/core/qo_unicode.h"
#include "crs/xmlproj4/qo_proj4.h"

namespace proj4_tokens {

constexpr unsigned char kEndMark = 0xFF;
constexpr int kArea = QO_TOKEN_TEXT_SIZE;
constexpr double kDegreesPerRadian = 57.29577951308232;

bool is_space(char c) { return qo_isspace(static_cast<unsigned char>(c)) != 0; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Offset of the end mark: the used text (terminators included) lies before it. The area is
// zero beyond the mark, so the mark is the last 0xFF byte. A list without one is empty when it
// has no tokens, else full (a text of 3071 characters leaves no room for the mark).
int end_mark(const qo_token_list* list)
{
    for (int i = kArea - 1; i >= 0; --i) {
        if (static_cast<unsigned char>(list->text[i]) == kEndMark)
            return i;
    }
    return list->count == 0 && list->text[0] == 0 ? 0 : kArea;
}

// Length of a key's or token's name: up to its first '=' or its end.
size_t name_length(const char* s)
{
    const char* eq = std::strchr(s, '=');
    return eq ? static_cast<size_t>(eq - s) : std::strlen(s);
}

const char* skip_plus(const char* s) { return *s == '+' ? s + 1 : s; }

// The value after the first '=' of a token, or null.
const char* value_of(const char* token)
{
    const char* eq = token ? std::strchr(token, '=') : nullptr;
    return eq ? eq + 1 : nullptr;
}

// A value quoted as "..." loses its two quotes (a lone quote becomes empty).
void unquote_value(char* token)
{
    char* value = std::strchr(token, '=');
    if (!value)
        return;
    ++value;
    const size_t n = std::strlen(value);
    if (n == 0 || value[0] != '"' || value[n - 1] != '"')
        return;
    if (n == 1) {
        value[0] = 0;
        return;
    }
    std::memmove(value, value + 1, n - 2);
    value[n - 2] = 0;
}

// Blanks of a "+title=" value turn into '|' so that splitting keeps the title whole; the title
// ends at the end of the text, at a '+' or at a blank directly followed by '+'.
bool protect_title(char* text)
{
    char* title = std::strstr(text, "+title=");
    if (!title)
        return false;
    for (char* p = title + 1; *p && *p != '+'; ++p) {
        if (is_space(*p)) {
            if (p[1] == '+')
                break;
            *p = '|';
        }
    }
    return true;
}

void restore_title(qo_token_list* list)
{
    for (int i = 0; i < list->count; ++i) {
        char* t = list->tokens[i];
        if (std::strncmp(t, "+title=", 7) != 0)
            continue;
        for (char* p = t; *p; ++p) {
            if (*p == '|')
                *p = ' ';
        }
        qo_str_strip(t);
        return;
    }
}

// Splits the trimmed text in place at blanks; the 256th token keeps the rest unsplit.
int split(qo_token_list* list)
{
    char* p = list->text;
    int count = 0;
    list->tokens[count++] = p;
    while (*p) {
        if (!is_space(*p)) {
            ++p;
            continue;
        }
        if (count == QO_TOKEN_MAX)
            break;
        *p++ = 0;
        while (*p && is_space(*p))
            ++p;
        list->tokens[count++] = p;
    }
    return count;
}

// A decimal number of degrees, with an optional radians mark; NaN unless wholly a number.
double decimal_degrees(char* text)
{
    size_t n = std::strlen(text);
    bool radians = false;
    if (n > 0 && (text[n - 1] == 'r' || text[n - 1] == 'R')) {
        text[--n] = 0;
        radians = true;
    }
    int ok = 0;
    const double v = qo_atod_chk(text, &ok);
    if (!ok)
        return qo_double_nan();
    return radians ? v * kDegreesPerRadian : v;
}

// Reads a group of digits (seconds may hold '.') of at most 31 characters; false when empty or
// not a number.
bool read_group(const char*& p, bool decimals, double* out)
{
    char buf[32];
    int n = 0;
    while ((is_digit(*p) || (decimals && *p == '.')) && n < 31)
        buf[n++] = *p++;
    buf[n] = 0;
    int ok = 0;
    *out = qo_atod_chk(buf, &ok);
    return ok != 0;
}

// The degree-minute-second form, hemisphere letter already cut off.
double dms_degrees(const char* p)
{
    const double nan = qo_double_nan();
    double deg = 0.0, min = 0.0, sec = 0.0;
    if (!read_group(p, false, &deg))
        return nan;
    if (*p == 0)
        return deg;
    if (*p != 'd' && *p != 'D')
        return nan;
    if (*++p == 0)
        return deg;
    if (!read_group(p, false, &min))
        return nan;
    deg += min / 60.0;
    if (*p == 0)
        return deg;
    if (*p != '\'')
        return nan;
    if (*++p == 0)
        return deg;
    if (!read_group(p, true, &sec))
        return nan;
    if (*p == '"')
        ++p;
    if (*p != 0)
        return nan;
    return deg + sec / 3600.0;
}

// Cuts a seconds text at its first "00000", or at its first "99999" rounding the digit before.
void trim_seconds(char* s)
{
    if (char* z = std::strstr(s, "00000")) {
        *z = 0;
        return;
    }
    if (char* nine = std::strstr(s, "99999")) {
        if (nine > s && nine[-1] != '.')
            ++nine[-1];
        *nine = 0;
    }
}

}  // namespace proj4_tokens

using namespace proj4_tokens;

extern "C" {

int qo_proj4_tokenize_str(qo_token_list* list, const char* text)
{
    if (!list)
        return -1;
    std::memset(list, 0, sizeof *list);
    if (!text)
        text = "";
    const size_t len = std::strlen(text);
    if (len >= static_cast<size_t>(kArea))
        return -1;
    std::memcpy(list->text, text, len + 1);
    qo_str_trim_buf(list->text);
    const size_t used = std::strlen(list->text);
    if (used + 1 < static_cast<size_t>(kArea))
        list->text[used + 1] = static_cast<char>(kEndMark);
    if (used == 0)
        return 0;
    const bool titled = protect_title(list->text);
    list->count = split(list);
    if (titled)
        restore_title(list);
    for (int i = 0; i < list->count; ++i) {
        if (list->tokens[i][0] == '+')
            ++list->tokens[i];
        unquote_value(list->tokens[i]);
    }
    if (std::strcmp(list->tokens[list->count - 1], "<>") == 0)
        --list->count;
    return list->count;
}

int qo_proj4_tokenize_argv(qo_token_list* list, int argc, const char* const* argv)
{
    if (!list)
        return -1;
    std::memset(list, 0, sizeof *list);
    int used = 0;
    for (int i = 0; argv && i < argc && argv[i]; ++i) {
        if (argv[i][0] != '+')
            continue;
        const char* arg = argv[i] + 1;
        const int n = static_cast<int>(std::strlen(arg));
        if (used + n + 2 > kArea || list->count == QO_TOKEN_MAX) {
            std::memset(list, 0, sizeof *list);
            return -1;
        }
        std::memcpy(list->text + used, arg, static_cast<size_t>(n) + 1);
        list->tokens[list->count++] = list->text + used;
        used += n + 1;
    }
    list->text[used] = static_cast<char>(kEndMark);
    return 0;
}

void qo_proj4_token_add(qo_token_list* list, const char* token)
{
    if (!list || !token || list->count >= QO_TOKEN_MAX)
        return;
    const int at = end_mark(list);
    const int n = static_cast<int>(std::strlen(token));
    if (at + n + 2 > kArea)
        return;
    std::memcpy(list->text + at, token, static_cast<size_t>(n) + 1);
    list->text[at + n + 1] = static_cast<char>(kEndMark);
    list->tokens[list->count++] = list->text + at;
}

int qo_proj4_tokens_merge(qo_token_list* dst, const qo_token_list* src)
{
    if (!dst || !src)
        return -1;
    const int used = end_mark(src);
    const int at = end_mark(dst);
    if (at + used >= kArea - 1)
        return -1;
    std::memcpy(dst->text + at, src->text, static_cast<size_t>(used));
    dst->text[at + used] = static_cast<char>(kEndMark);
    for (int i = 0; i < src->count && dst->count < QO_TOKEN_MAX; ++i) {
        const char* token = src->tokens[i];
        char name[80];
        qo_strncpy(name, skip_plus(token), sizeof name);
        name[name_length(name)] = 0;
        if (qo_proj4_parm_lookup_present(dst, name))
            continue;
        if (std::strcmp(name, "ellps") == 0 &&
            (qo_proj4_parm_lookup_present(dst, "datum") || qo_proj4_parm_lookup_present(dst, "R") ||
             qo_proj4_parm_lookup_present(dst, "a")))
            continue;
        dst->tokens[dst->count++] = dst->text + at + (token - src->text);
    }
    return 0;
}

const char* qo_proj4_parm_lookup(const qo_token_list* list, const char* key)
{
    if (!list || !key)
        return nullptr;
    key = skip_plus(key);
    const size_t n = name_length(key);
    for (int i = 0; i < list->count; ++i) {
        const char* t = skip_plus(list->tokens[i]);
        if (name_length(t) == n && std::strncmp(t, key, n) == 0)
            return t;
    }
    return nullptr;
}

int qo_proj4_parm_lookup_present(const qo_token_list* list, const char* key)
{
    return qo_proj4_parm_lookup(list, key) != nullptr;
}

int qo_proj4_parm_lookup_string(const qo_token_list* list, const char* key, const char** out)
{
    const char* value = value_of(qo_proj4_parm_lookup(list, key));
    if (!value)
        return 0;
    if (out)
        *out = value;
    return 1;
}

int qo_proj4_parm_lookup_dms(const qo_token_list* list, const char* key, double* out)
{
    const char* value = nullptr;
    if (!qo_proj4_parm_lookup_string(list, key, &value))
        return 0;
    const double v = qo_proj4_dms_to_dd(value);
    if (std::isnan(v))
        return 0;
    if (out)
        *out = v;
    return 1;
}

int qo_proj4_parm_lookup_bool(const qo_token_list* list, const char* key, int* out)
{
    const char* value = nullptr;
    if (!qo_proj4_parm_lookup_string(list, key, &value))
        return 0;
    int flag;
    if (value[0] == 't' || value[0] == 'T')
        flag = 1;
    else if (value[0] == 'f' || value[0] == 'F')
        flag = 0;
    else
        flag = std::strtol(value, nullptr, 10) != 0;
    if (out)
        *out = flag;
    return 1;
}

int qo_proj4_parm_lookup_double(const qo_token_list* list, const char* key, double* out)
{
    const char* value = nullptr;
    if (!qo_proj4_parm_lookup_string(list, key, &value))
        return 0;
    char buf[32];
    qo_strncpy(buf, value, sizeof buf);
    int ok = 0;
    const double v = qo_atod_chk(buf, &ok);
    if (out)
        *out = v;
    return ok != 0;
}

int qo_proj4_parm_lookup_int(const qo_token_list* list, const char* key, int* out)
{
    const char* value = nullptr;
    if (!qo_proj4_parm_lookup_string(list, key, &value))
        return 0;
    errno = 0;
    long v = std::strtol(value, nullptr, 10);
    if (v > INT_MAX)
        v = INT_MAX;
    if (v < INT_MIN)
        v = INT_MIN;
    if (out)
        *out = static_cast<int>(v);
    return 1;
}

int qo_proj4_parm_set(const qo_token_list* list, const char* key, const char* alt_key, qo_parameter** parms,
                      int code, int kind, int required, qo_errext* err)
{
    static const char kName[] = "qo_proj4_parm_set";
    const char* token = qo_proj4_parm_lookup(list, key);
    if (!token && alt_key && *alt_key)
        token = qo_proj4_parm_lookup(list, alt_key);
    const char* value = value_of(token);
    if (!value) {
        if (!required)
            return 0;
        qo_err_arg(err, QO_ERR_LEVEL_ERROR, QO_ERR_CAT_STRING, 704, kName, 's', skip_plus(key));
        return -1;
    }
    double v;
    if (kind == QO_PROJ4_KIND_ANGLE) {
        v = qo_proj4_dms_to_dd(value);
        if (std::isnan(v)) {
            qo_err_arg(err, QO_ERR_LEVEL_ERROR, QO_ERR_CAT_STRING, 423, kName, 's', value);
            return -1;
        }
    } else if (kind == QO_PROJ4_KIND_LENGTH || kind == QO_PROJ4_KIND_NUMBER) {
        int ok = 0;
        v = qo_atod_chk(value, &ok);
        if (!ok) {
            qo_err_arg(err, QO_ERR_LEVEL_ERROR, QO_ERR_CAT_STRING, 423, kName, 's', value);
            return -1;
        }
    } else {
        return -1;
    }
    return qo_proj4_parm_set_value(parms, code, err, v);
}

int qo_proj4_parm_set_value(qo_parameter** parms, int code, qo_errext* err, double value)
{
    const int slot = qo_parmlist_index_from_code(code);
    if (!parms || slot < 0)
        return 0;
    qo_parameter_del(parms[slot]);
    parms[slot] = qo_parmlist_parameter_from_code_value(code, err, value);
    return 0;
}

char* qo_proj4_dtoa(char* buf, double value)
{
    return qo_dtoa(buf, 16, value);
}

double qo_proj4_dms_to_dd(const char* text)
{
    if (!text || !*text)
        return 0.0;
    char buf[32];
    qo_strncpy(buf, text, sizeof buf);
    char* p = buf;
    bool negative = false;
    if (*p == '-') {
        negative = true;
        ++p;
    } else if (*p == '+') {
        ++p;
    }
    const char* q = p;
    while (is_digit(*q))
        ++q;
    // Whole degrees with an exponent ("1e-7", "2E1N"): an 'e' followed by an optional sign and a
    // digit is the exponent, as PROJ reads it, not the hemisphere east.
    const char* e = nullptr;
    if ((*q == 'e' || *q == 'E') && q > p) {
        e = q + 1 + (q[1] == '+' || q[1] == '-');
        e = is_digit(*e) ? e : nullptr;
        while (e && is_digit(*e))
            ++e;
    }
    char rest[sizeof buf + 1] = "0";
    double v = 0.0;
    if (*q == '.')
        return negative ? -decimal_degrees(p) : decimal_degrees(p);
    if (e) {
        // The exponent's degrees, then the minutes and seconds after them read as "0d...".
        std::strcat(rest, e);
        p[e - p] = 0;
        int ok = 0;
        v = qo_atod_chk(p, &ok);
        if (!ok)
            return qo_double_nan();
        p = rest;
    }
    if (char* h = std::strpbrk(p, "NnSsEeWw")) {
        if (*h == 'S' || *h == 's' || *h == 'W' || *h == 'w')
            negative = true;
        *h = 0;
    }
    v += dms_degrees(p);
    return negative ? -v : v;
}

char* qo_proj4_dd_to_dms(int kind, char* buf, double degrees)
{
    if ((kind != QO_PROJ4_LAT && kind != QO_PROJ4_LON) || !(std::fabs(degrees) < 1e9))
        return qo_proj4_dtoa(buf, degrees);
    char hemisphere = kind == QO_PROJ4_LAT ? 'N' : 'E';
    if (degrees < 0.0) {
        hemisphere = kind == QO_PROJ4_LAT ? 'S' : 'W';
        degrees = -degrees;
    }
    const int d = static_cast<int>(degrees);
    const double f = (degrees - d) * 60.0;
    int m = static_cast<int>(f);
    const double g = (f - m) * 60.0;
    const int s = static_cast<int>(g);
    const double r = g - s;
    double seconds = r < 1e-8 ? s : g;
    if (r > 0.99999999) {
        if (s != 59) {
            seconds = s + 1;
        } else if (++m > 59) {
            qo_snprintf(buf, QO_PROJ4_PART_SIZE, "%dd%c", d + 1, hemisphere);
            return buf;
        } else {
            seconds = 0.0;
        }
    }
    int n = qo_snprintf(buf, QO_PROJ4_PART_SIZE, "%dd", d);
    if (m != 0 || seconds != 0.0)
        n += qo_snprintf(buf + n, QO_PROJ4_PART_SIZE - n, "%d'", m);
    if (seconds > 1e-8) {
        char sec[QO_DTOA_BUF_SIZE + 8];
        qo_proj4_dtoa(sec, seconds);
        trim_seconds(sec);
        n += qo_snprintf(buf + n, QO_PROJ4_PART_SIZE - n, "%s\"", sec);
    }
    qo_snprintf(buf + n, QO_PROJ4_PART_SIZE - n, "%c", hemisphere);
    return buf;
}

}  // extern "C"
