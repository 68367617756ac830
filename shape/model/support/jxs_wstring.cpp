// UTF-16 string basics of quillet: covers over ICU's string functions, and the library's
// own copies, digit and integer parsing, invariant-character and UTF-8 conversions.
#include "shape/model/support/jxs_wstring.h"

#include <unicode/uclean.h>
#include <unicode/ustring.h>
#include <cstdlib>
#include <cstring>

extern "C" {

// Thin covers pass their arguments straight to ICU and so keep ICU's contract, with case-blind
// comparison fixed to default folding. The routines with logic of their own keep no state and work
// on the caller's buffers; JXS_wstrdup alone allocates. Lengths and capacities of wide text count
// UTF-16 units, not characters or bytes. Only JXS_wstrrchr and JXS_wstrdup test their string for
// null.
int32_t JXS_wstrlen(const WChar* s) { return u_strlen(s); }
WChar* JXS_wstrcpy(WChar* dst, const WChar* src) { return u_strcpy(dst, src); }
WChar* JXS_wstrncpy(WChar* dst, const WChar* src, int32_t n) { return u_strncpy(dst, src, n); }
WChar* JXS_wstrcat(WChar* dst, const WChar* src) { return u_strcat(dst, src); }
WChar* JXS_wstrncat(WChar* dst, const WChar* src, int32_t n) { return u_strncat(dst, src, n); }
int32_t JXS_wstrcmp(const WChar* a, const WChar* b) { return u_strcmp(a, b); }
int32_t JXS_wstrncmp(const WChar* a, const WChar* b, int32_t n) { return u_strncmp(a, b, n); }
int32_t JXS_wstrcasecmp(const WChar* a, const WChar* b) { return u_strcasecmp(a, b, 0); }
int32_t JXS_wstrncasecmp(const WChar* a, const WChar* b, int32_t n)
{
    return u_strncasecmp(a, b, n, 0);
}
WChar* JXS_wstrstr(const WChar* s, const WChar* sub) { return u_strstr(s, sub); }
WChar* JXS_wstrrstr(const WChar* s, const WChar* sub) { return u_strrstr(s, sub); }
WChar* JXS_wstrchr(const WChar* s, WChar c) { return u_strchr(s, c); }
int32_t JXS_wstrcspn(const WChar* s, const WChar* set) { return u_strcspn(s, set); }
WChar* JXS_wstrtok(WChar* s, const WChar* delimiters, WChar** state)
{
    return u_strtok_r(s, delimiters, state);
}
int32_t JXS_wstrcount(const WChar* s, int32_t n) { return u_countChar32(s, n); }
WChar* JXS_wmemcpy(WChar* dst, const WChar* src, int32_t n) { return u_memcpy(dst, src, n); }
WChar* JXS_wmemset(WChar* dst, WChar c, int32_t n) { return u_memset(dst, c, n); }
// Releases ICU's data for the whole process, so no ICU object may be open and no other thread may
// be inside ICU.
void JXS_wstr_cleanup(void) { u_cleanup(); }

WChar* JXS_wstrrchr(const WChar* s, WChar c)
{
    if (!s) return nullptr;
    WChar* last = nullptr;
    // Each search restarts one unit after the previous hit, so '/' in "a/b/c" ends at index 3.
    for (WChar* hit = u_strchr(s, c); hit; hit = u_strchr(hit + 1, c)) last = hit;
    return last;
}

WChar* JXS_wstrdup(const WChar* s)
{
    if (!s) return nullptr;
    // The terminator is counted, so "abc" takes 4 units, 8 bytes.
    const size_t units = static_cast<size_t>(u_strlen(s)) + 1;
    auto* copy = static_cast<WChar*>(std::malloc(units * sizeof(WChar)));
    if (copy) std::memcpy(copy, s, units * sizeof(WChar));
    return copy;
}

WChar* JXS_wstr_remove_trailing_blank(WChar* s)
{
    // The loop stops at one unit, so a string of three blanks keeps one blank.
    int32_t n = u_strlen(s);
    while (n > 1 && s[n - 1] == u' ') s[--n] = 0;
    return s;
}

int JXS_WCharIsDigit(WChar c, int radix, int* value)
{
    int v = -1;
    if (c >= u'0' && c <= u'9') v = c - u'0';
    else if (c >= u'A' && c <= u'F') v = c - u'A' + 10;
    else if (c >= u'a' && c <= u'f') v = c - u'a' + 10;
    // Stored before the radix is tested: '9' with radix 8 stores 9 yet answers 0, and 'G' stores
    // -1.
    if (value) *value = v;
    return v >= 0 && v < radix ? 1 : 0;
}

int64_t JXS_wtol(const WChar* s)
{
    bool negative = false;
    // No blanks are skipped, and parsing ends at the first non-digit: "-42x" gives -42, "" gives
    // 0.
    if (*s == u'-' || *s == u'+') negative = *s++ == u'-';
    uint64_t v = 0;  // unsigned: overflow wraps instead of being undefined
    for (; *s >= u'0' && *s <= u'9'; ++s) v = v * 10 + static_cast<uint64_t>(*s - u'0');
    return static_cast<int64_t>(negative ? 0 - v : v);
}

int32_t JXS_wtoi(const WChar* s)
{
    bool negative = false;
    if (*s == u'-' || *s == u'+') negative = *s++ == u'-';
    uint32_t v = 0;
    // Wraps at 2^32, so "4294967297" gives 1.
    for (; *s >= u'0' && *s <= u'9'; ++s) v = v * 10 + static_cast<uint32_t>(*s - u'0');
    return static_cast<int32_t>(negative ? 0 - v : v);
}

int JXS_WCharsFromAChars(WChar* dst, const char* src, int32_t n)
{
    // Any other n copies exactly n units, terminator or not, so src must hold that many.
    if (n == -1) n = static_cast<int32_t>(std::strlen(src)) + 1;
    u_charsToUChars(src, dst, n);
    return 0;
}

int JXS_ACharsFromWChars(char* dst, const WChar* src, int32_t n)
{
    if (n == -1) n = u_strlen(src) + 1;
    // Only the low byte survives: U+0141 becomes 0x41, 'A'.
    for (int32_t i = 0; i < n; ++i) dst[i] = static_cast<char>(src[i] & 0xFF);
    return 0;
}

static int utf8_status(UErrorCode err)
{
    // ICU warnings count as success, so 4 units written into a capacity of 4 answer OK without a
    // terminator.
    if (U_SUCCESS(err)) return JXS_WSTR_OK;
    return err == U_BUFFER_OVERFLOW_ERROR ? JXS_WSTR_TOO_SMALL : JXS_WSTR_CONVERSION;
}

int JXS_wstrfromUTF8(WChar* dst, int32_t capacity, const char* src, int32_t srclen,
                     int32_t* outlen)
{
    UErrorCode err = U_ZERO_ERROR;
    int32_t n = 0;
    u_strFromUTF8(dst, capacity, &n, src, srclen, &err);
    // Set on overflow too, when ICU reports the full length needed, so a caller can size a buffer
    // and retry.
    if (outlen) *outlen = n;
    return utf8_status(err);
}

// Three bytes per source unit plus one for the terminator is enough capacity, since a surrogate
// pair takes four bytes for its two units.
int JXS_wstrtoUTF8(char* dst, int32_t capacity, const WChar* src, int32_t srclen,
                   int32_t* outlen)
{
    UErrorCode err = U_ZERO_ERROR;
    int32_t n = 0;
    u_strToUTF8(dst, capacity, &n, src, srclen, &err);
    if (outlen) *outlen = n;
    return utf8_status(err);
}

void JXS_wstr_to_storage(void) {}
void JXS_wstr_from_storage(void) {}

}  // extern "C"
