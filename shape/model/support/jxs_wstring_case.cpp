// Case mapping of quillet's UTF-16 strings: in-place lower/upper-casing in a chosen locale,
// an upper-casing that keeps the sharp s (so identifiers keep their length), and
// case-insensitive search.
#include "shape/model/support/jxs_wstring.h"

#include <unicode/ustring.h>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

namespace {

// Changes case through ICU, either directly in the caller's buffer or, for upper-casing that must
// keep the sharp s, stretch by stretch through a work buffer. JXS_wtolower, JXS_wtoupper and the
// searches use this shared locale, while the internal pair takes its locale from the caller.
// JXS_set_caseoption changes it without a lock, so it belongs before any concurrent use.
const char* g_case_locale = nullptr;  // ICU's default locale
constexpr WChar kSharpS = 0x00DF;
// Smallest size of the work buffer, in units.
constexpr int32_t kStackWorkUnits = 4096;

using CaseMapper = int32_t (*)(UChar*, int32_t, const UChar*, int32_t, const char*, UErrorCode*);

// Maps s in place; ICU's case mapping copies an overlapping source itself.
UErrorCode map_in_place(CaseMapper mapper, WChar* s, int32_t capacity, const char* locale,
                        int32_t* length)
{
    UErrorCode err = U_ZERO_ERROR;
    *length = mapper(s, capacity, s, -1, locale, &err);
    // At length == capacity nothing is written here; when the text already had that length, its
    // old terminator still closes it.
    if (*length < capacity) s[*length] = 0;
    return err;
}

int case_status(UErrorCode err, int32_t length, int32_t capacity, const char* line)
{
    // The length test serves the sharp s path, where the mapping itself succeeds in the work
    // buffer but the result may exceed the caller's capacity.
    if (err == U_BUFFER_OVERFLOW_ERROR || length > capacity) return JXS_WSTR_TOO_SMALL;
    if (U_SUCCESS(err)) return JXS_WSTR_OK;
    // line is used as the format, so it must hold exactly one %s.
    std::fprintf(stderr, line, u_errorName(err));
    return JXS_WSTR_CONVERSION;
}

int map_case(CaseMapper mapper, WChar* s, int32_t capacity, const char* locale, int32_t* outlen,
             const char* line)
{
    int32_t length = 0;
    const UErrorCode err = map_in_place(mapper, s, capacity, locale, &length);
    if (outlen) *outlen = length;
    return case_status(err, length, capacity, line);
}

// Appends s[from, to) to the work text at *used and upper-cases the appended part.
UErrorCode append_upper(std::vector<WChar>& work, int32_t* used, const WChar* s, int32_t from,
                        int32_t to, const char* locale)
{
    UErrorCode err = U_ZERO_ERROR;
    // One unit stays free after the stretch for the sharp s or the final terminator.
    const int32_t room = static_cast<int32_t>(work.size()) - 1 - *used;
    const int32_t n = u_strToUpper(work.data() + *used, room, s + from, to - from, locale, &err);
    if (err == U_BUFFER_OVERFLOW_ERROR) {
        // Resizing may move the buffer, so the retry takes work.data() afresh; nothing before
        // *used is lost.
        work.resize(work.size() + static_cast<size_t>(n) + 1);
        err = U_ZERO_ERROR;
        u_strToUpper(work.data() + *used, n, s + from, to - from, locale, &err);
        // The retry offers exactly n units, so this warning is expected; the caller terminates the
        // whole text at the end.
        if (err == U_STRING_NOT_TERMINATED_WARNING) err = U_ZERO_ERROR;
    }
    if (U_SUCCESS(err)) *used += n;
    return err;
}

// Upper-cases every stretch between sharp s letters, keeping the sharp s themselves.
UErrorCode upper_keeping_sharp_s(const WChar* s, const char* locale, std::vector<WChar>& work,
                                 int32_t* used)
{
    const int32_t n = u_strlen(s);
    int32_t from = 0;
    // Running to i == n flushes the last stretch. "Straße" is mapped as "Stra" and "e", giving
    // "STRAßE", still 6 units.
    for (int32_t i = 0; i <= n; ++i) {
        if (i < n && s[i] != kSharpS) continue;
        const UErrorCode err = append_upper(work, used, s, from, i, locale);
        if (U_FAILURE(err)) return err;
        if (i < n) work[(*used)++] = kSharpS;
        from = i + 1;
    }
    work[*used] = 0;
    return U_ZERO_ERROR;
}

WChar* case_search(const WChar* s, const WChar* sub, bool last)
{
    // Mapping works in place and s is const, so both texts are copied; free matches the malloc in
    // JXS_wstrdup.
    std::unique_ptr<WChar, decltype(&std::free)> hay(JXS_wstrdup(s), &std::free);
    std::unique_ptr<WChar, decltype(&std::free)> needle(JXS_wstrdup(sub), &std::free);
    // A null argument or a failed allocation looks like no match to the caller.
    if (!hay || !needle) return nullptr;
    JXS_wtoupper(hay.get(), u_strlen(hay.get()), nullptr);
    JXS_wtoupper(needle.get(), u_strlen(needle.get()), nullptr);
    const WChar* hit = last ? u_strrstr(hay.get(), needle.get()) : u_strstr(hay.get(), needle.get());
    // The hit lies in the copy, which is freed on return, so its offset is applied to s: "from" in
    // "select From t" gives s + 7.
    return hit ? const_cast<WChar*>(s) + (hit - hay.get()) : nullptr;
}

}  // namespace

extern "C" int JXS_set_caseoption(int option)
{
    // Any option but 1 restores ICU's default locale. The choice matters for instance under a
    // Turkish default, where 'i' upper-cases to U+0130 instead of 'I'.
    g_case_locale = option == 1 ? "en_US_POSIX" : nullptr;
    return 0;
}

extern "C" int JXS_wtolower(WChar* s, int32_t capacity, int32_t* outlen)
{
    return map_case(u_strToLower, s, capacity, g_case_locale, outlen,
                    "JXS_wstrTolower conversion error %s\n");
}

// The sharp s expands here: "straße" needs 7 units, so a capacity of 6 answers -393 with *outlen
// 7.
extern "C" int JXS_wtoupper(WChar* s, int32_t capacity, int32_t* outlen)
{
    return map_case(u_strToUpper, s, capacity, g_case_locale, outlen,
                    "JXS_wtoupper conversion error %s\n");
}

// A null locale means ICU's default, whatever JXS_set_caseoption chose.
extern "C" int JXS_internal_wtolower(WChar* s, int32_t capacity, const char* locale,
                                     int32_t* outlen)
{
    return map_case(u_strToLower, s, capacity, locale, outlen,
                    "JXS_internal_wtolower conversion error %s\n");
}

extern "C" int JXS_internal_wtoupper(WChar* s, int32_t capacity, const char* locale,
                                     int32_t* outlen)
{
    // Without a sharp s the plain mapping does the job with no work buffer.
    if (capacity <= 0 || !u_strchr(s, kSharpS))
        return map_case(u_strToUpper, s, capacity, locale, outlen,
                        "JXS_wtoupper conversion error %s\n");
    try {
        const int32_t n = u_strlen(s);
        // Room for doubling, at least 4096 units: 3000 units of text get 6001. append_upper grows
        // it if a stretch needs more.
        std::vector<WChar> work(2 * n + 1 > kStackWorkUnits ? 2 * n + 1 : kStackWorkUnits, 0);
        int32_t used = 0;
        const UErrorCode err = upper_keeping_sharp_s(s, locale, work, &used);
        if (U_SUCCESS(err)) {
            // A long result is cut to capacity and still terminated, so s must hold capacity + 1
            // units; used stays uncut, so the status is -393.
            const int32_t kept = used > capacity ? capacity : used;
            u_memcpy(s, work.data(), kept);
            s[kept] = 0;
        }
        if (outlen) *outlen = used;
        return case_status(err, used, capacity, "JXS_wtoupper conversion error %s\n");
    } catch (const std::bad_alloc&) {
        // Keeps the exception from crossing the C interface. Every allocation comes before the
        // copy back, so s is unchanged, and *outlen is not set.
        return JXS_WSTR_CASE_NOMEM;
    }
}

extern "C" WChar* JXS_wstrcasestr(const WChar* s, const WChar* sub)
{
    return case_search(s, sub, false);
}

// The last match counts by its start: "ab" in "abAB" gives s + 2.
extern "C" WChar* JXS_wstrrcasestr(const WChar* s, const WChar* sub)
{
    return case_search(s, sub, true);
}
