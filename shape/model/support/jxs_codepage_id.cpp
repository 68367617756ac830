// Choice of the process code page from the LANG environment variable: a fixed list of
// locale-name tests, the first that holds giving the code-page id. Also the process-wide
// code-page number kept for JXS_set_codepage / JXS_get_codepage.
#include "shape/model/support/jxs_codepage.h"
#include "shape/model/support/jxs_mutex.h"

#include <strings.h>
#include <initializer_list>
#include <string>
#include <string_view>

namespace {

// Independent of the LANG choice: S_codepage_get does not read it, so JXS_set_codepage leaves the
// result of JXS_get_codepage_id unchanged.
int g_codepage_number = 1;

bool starts(std::string_view s, std::string_view prefix) { return s.starts_with(prefix); }

// The size test comes first so that strncasecmp does not read beyond the view, which need not end
// in a terminator.
bool starts_ci(std::string_view s, std::string_view prefix)
{
    return s.size() >= prefix.size() &&
           strncasecmp(s.data(), prefix.data(), prefix.size()) == 0;
}

bool equals_ci(std::string_view s, std::string_view t)
{
    return s.size() == t.size() && strncasecmp(s.data(), t.data(), t.size()) == 0;
}

bool contains(std::string_view s, std::string_view part) { return s.find(part) != s.npos; }

bool starts_any(std::string_view s, std::initializer_list<std::string_view> prefixes)
{
    for (auto p : prefixes)
        if (starts(s, p)) return true;
    return false;
}

bool contains_any(std::string_view s, std::initializer_list<std::string_view> parts)
{
    for (auto p : parts)
        if (contains(s, p)) return true;
    return false;
}

// Folds only A to Z, by arithmetic, so the result does not depend on the C locale.
std::string lower_copy(std::string_view value)
{
    std::string copy(value);
    for (char& c : copy)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return copy;
}

// Chinese locales (value tests are on the value as given).
int chinese_codepage(std::string_view v)
{
    // zh_HK_dechanzi has to be tested before the zh_HK prefix below, which would also match it and
    // give EUCTW.
    if (starts_ci(v, "zh_CN") || equals_ci(v, "zh_HK_dechanzi") || equals_ci(v, "zh.GBK") ||
        equals_ci(v, "zh"))
        return JXS_CP_GB18030;
    if (starts_ci(v, "zh_TW") || starts_ci(v, "zh_HK")) {
        // Case matters in the last test: exactly "Zh_TW" gives BIG5HKSCS, while "zh_TW" goes on to
        // EUCTW.
        if (contains_any(v, {"BIG5", "Big5", "big5"}) || v == "Zh_TW") return JXS_CP_BIG5HKSCS;
        if (starts_ci(v, "zh_TW.dechanyu") || starts_ci(v, "zh_HK.dechanyu")) return JXS_CP_NONE;
        return JXS_CP_EUCTW;
    }
    if (v == "chinese-t.big5") return JXS_CP_BIG5HKSCS;
    return -1;
}

// Asian locales other than Chinese; -1 when none applies.
int asian_codepage(std::string_view v)
{
    const int chinese = chinese_codepage(v);
    // BIG5HKSCS is id 0, so a hit is tested with >= 0 and not for nonzero.
    if (chinese >= 0) return chinese;
    if (starts(v, "ja") || starts(v, "Ja")) {
        // Spelling decides: "Ja_JP" and plain "japanese" give SJIS, "ja_JP" gives EUCJP.
        if (v == "japanese" || equals_ci(v, "ja_JP.SJIS") || starts(v, "Ja_JP")) return JXS_CP_SJIS;
        return JXS_CP_EUCJP;
    }
    if (starts(v, "ko")) return JXS_CP_EUCKR;
    if (starts(v, "th")) return JXS_CP_TIS620;
    return -1;
}

// European locales and explicit ISO 8859 parts, tested on the lower-cased copy.
int european_codepage(std::string_view c)
{
    // Tested ahead of the language prefixes so that fi_FI.ISO8859-15 is not taken for ISO8859-1 by
    // its "fi".
    if (contains_any(c, {"iso8859-15", "iso885915"})) return JXS_CP_ISO8859_15;
    if (starts_any(c, {"de", "german", "es", "spanish", "fi", "fr", "c-french", "it", "nl",
                       "dutch", "no", "pt", "portuguese", "sv", "swedish", "da", "danish",
                       "is", "iceland"}))
        return JXS_CP_ISO8859_1;
    // Parts 13 and 10 have to come before the iso8859-1 test, which matches them too as a
    // substring: et_EE.ISO8859-13 would otherwise give ISO8859-1.
    if (contains_any(c, {"iso8859-13", "iso885913"})) return JXS_CP_ISO8859_13;
    if (contains_any(c, {"iso8859-10", "iso885910"})) return JXS_CP_ISO8859_10;
    if (contains_any(c, {"iso8859-1", "iso88591"})) return JXS_CP_ISO8859_1;
    if (starts_any(c, {"cs", "czech", "sk", "slovak", "hu", "pl", "polish", "sn", "slovenian",
                       "ro", "sh", "serbocroatian"}) ||
        contains_any(c, {"iso8859-2", "iso88592"}))
        return JXS_CP_ISO8859_2;
    if (contains_any(c, {"iso8859-3", "iso88593"})) return JXS_CP_ISO8859_3;
    if (starts(c, "ru") || contains_any(c, {"iso8859-5", "iso88595"})) return JXS_CP_ISO8859_5;
    if (starts_any(c, {"ar", "arabic"}) || contains(c, "iso8859-6")) return JXS_CP_ISO8859_6;
    if (starts_any(c, {"el", "greek"}) || contains_any(c, {"iso8859-7", "iso88597"}))
        return JXS_CP_ISO8859_7;
    if (starts_any(c, {"tr", "turkish"})) return JXS_CP_ISO8859_3;
    if (contains_any(c, {"iso8859-9", "iso88599"})) return JXS_CP_ISO8859_9;
    if (starts_any(c, {"iw", "he", "hebrew"}) || contains_any(c, {"iso8859-8", "iso88598"}))
        return JXS_CP_ISO8859_8;
    if (starts_any(c, {"lt", "lithuanian"})) return JXS_CP_ISO8859_13;
    if (contains_any(c, {"iso8859-4", "iso88594"})) return JXS_CP_ISO8859_4;
    // Names that no test recognised end here, so the caller gets a valid id for them too.
    return JXS_CP_ISO8859_1;
}

// The first test that holds wins. UTF-8 is looked for before the Asian and European names, so
// de_DE.UTF-8 gives UTF8 and not the ISO8859-1 of "de". The Asian tests get the value as given,
// since case tells some of those names apart; the European ones get the lower-cased copy.
int S_codepage_get(const char* lang)
{
    if (!lang || !*lang) return JXS_CP_ISO8859_1;
    const std::string_view value(lang);
    const std::string copy = lower_copy(value);
    if (copy == "c" || starts_any(copy, {"en", "american"})) return JXS_CP_ISO8859_1;
    if (contains_any(copy, {"utf-8", "utf8"})) return JXS_CP_UTF8;
    const int asian = asian_codepage(value);
    if (asian >= 0) return asian;
    return european_codepage(copy);
}

}  // namespace

// JXS_getenv answers null for an unset LANG and also when its mutex fails; both end as ISO8859-1.
extern "C" int JXS_get_codepage_id(void) { return S_codepage_get(JXS_getenv("LANG")); }

extern "C" void JXS_set_codepage(int n) { g_codepage_number = n; }

extern "C" int JXS_get_codepage(void) { return g_codepage_number; }
