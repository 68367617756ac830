// Tests of the UTF-16 string library: number parsing, trailing blanks, bounded formatting,
// case mapping that keeps the sharp s, case-insensitive search, UTF-8 conversion, and the
// mixed UTF-16/8-bit comparisons on both sides of the stack/heap work-buffer limit.
#include "shape/model/support/jxs_wstring.h"

#include <gtest/gtest.h>
#include <unicode/ustring.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "fresh_process.h"

namespace {

using jxstest::ExpectInFreshProcess;
using WString = std::u16string;

TEST(JxsWstring, IntegersAndDigits)
{
    struct Case { const char16_t* text; int32_t value; };
    // Parsing stops at the first character that is not a digit, and text without leading digits
    // gives 0. Unlike atoi, a leading blank is not skipped. 4294967297 is 2^32 + 1 and keeps only
    // its low 32 bits, which is 1.
    const Case cases[] = {{u"-42x", -42}, {u"+7", 7}, {u" 5", 0}, {u"x", 0}, {u"-", 0},
                          {u"2147483647", 2147483647}, {u"4294967297", 1}};
    for (const Case& c : cases) EXPECT_EQ(JXS_wtoi(c.text), c.value);
    // 2^53 + 1 is the first whole number a double cannot hold, so a parser going through floating
    // point would lose the last digit.
    EXPECT_EQ(JXS_wtol(u"-9007199254740993z"), -9007199254740993LL);

    struct Digit { WChar c; int radix; int value; int is_digit; };
    // The value is reported even when the radix rules the character out: f in radix 10 is no digit
    // but still yields 15. g has no value at all and yields -1.
    const Digit digits[] = {{u'f', 16, 15, 1}, {u'f', 10, 15, 0}, {u'g', 16, -1, 0},
                            {u'7', 8, 7, 1},   {u'8', 8, 8, 0},   {u'A', 16, 10, 1}};
    for (const Digit& d : digits) {
        int value = 99;
        EXPECT_EQ(JXS_WCharIsDigit(d.c, d.radix, &value), d.is_digit) << char(d.c);
        EXPECT_EQ(value, d.value) << char(d.c);
    }
}

TEST(JxsWstring, TrailingBlanksAndLastOccurrence)
{
    struct Case { const char16_t* in; const char16_t* out; };
    // Text made only of blanks keeps one of them. Tabs do not count as blanks, and leading blanks
    // stay.
    const Case cases[] = {{u"   ", u" "}, {u"", u""}, {u"ab  ", u"ab"}, {u"ab\t", u"ab\t"},
                          {u" a b ", u" a b"}};
    for (const Case& c : cases) {
        WString s(c.in);
        JXS_wstr_remove_trailing_blank(s.data());
        // The text is cut in place by moving the terminator, which does not change the size s
        // reports, so it is read again up to the terminator.
        EXPECT_EQ(WString(s.c_str()), WString(c.out));
    }
    const WChar* text = u"a.b.c";
    EXPECT_EQ(JXS_wstrrchr(text, u'.'), text + 3);
    EXPECT_EQ(JXS_wstrrchr(text, u'x'), nullptr);
    EXPECT_EQ(JXS_wstrrchr(nullptr, u'.'), nullptr);
}

TEST(JxsWstring, BoundedFormatting)
{
    WChar buf[32];
    const WChar* name = u"geo\"m";
    // %S takes UTF-16 text and %s 8-bit text. The result is the length without the terminator: 7
    // for "SELECT ", 5 for the name, 6 for " FROM " and 2 for "t7" make 20.
    EXPECT_EQ(JXS_wsprintf(buf, 32, "SELECT %S FROM t%d", name, 7), 20);
    EXPECT_EQ(WString(buf), WString(u"SELECT geo\"m FROM t7"));
    // "abcdefghij" is 10 units: it fits in 11, not in 10.
    EXPECT_EQ(JXS_wsprintf(buf, 11, "%s", "abcdefghij"), 10);
    EXPECT_EQ(WString(buf), WString(u"abcdefghij"));
    // At capacity 10 the letters would fit but the terminator would not, so that is refused as
    // well.
    for (int capacity : {10, 5, 1}) {
        buf[0] = u'x';
        EXPECT_EQ(JXS_wsprintf(buf, capacity, "%s", "abcdefghij"), JXS_WSTR_TOO_SMALL) << capacity;
        EXPECT_EQ(buf[0], 0) << "a result cut short is never handed out";
    }
    // A long wide argument cut short is refused even though ICU undercounts it.
    const WString long_name(200, u'n');
    EXPECT_EQ(JXS_wbigsprintf(buf, 32, "DROP TABLE %S", long_name.c_str()), JXS_WSTR_TOO_SMALL);
    EXPECT_EQ(JXS_wsprintf(buf, 0, "x"), JXS_WSTR_TOO_SMALL);

    int a = 0;
    double b = 0;
    EXPECT_EQ(JXS_wsscanf(u"12 2.5", "%d %lf", &a, &b), 2);
    EXPECT_EQ(a, 12);
    EXPECT_EQ(b, 2.5);
}

// ICU's upper-casing of text without a sharp s, as the reference.
WString icu_upper(const WString& s)
{
    std::vector<UChar> out(s.size() * 3 + 1);
    UErrorCode err = U_ZERO_ERROR;
    // The empty locale name selects ICU's root rules, so the reference does not depend on the
    // language of the machine.
    const int32_t n = u_strToUpper(out.data(), static_cast<int32_t>(out.size()), s.data(),
                                   static_cast<int32_t>(s.size()), "", &err);
    return WString(out.data(), n);
}

TEST(JxsWstring, UpperCasingKeepsSharpS)
{
    WString s = u"Straße café ﬁx ǆ";
    std::vector<WChar> buf(s.begin(), s.end());
    // The mapping is done in place and may lengthen the text, as the ligature ﬁ becomes FI.
    // Passing 63 of the 64 units as capacity keeps one for the terminator.
    buf.resize(64, 0);
    int32_t n = 0;
    ASSERT_EQ(JXS_internal_wtoupper(buf.data(), 63, "", &n), 0);
    // ICU alone would turn ß into SS, so the expected text is built from the parts before and
    // after it, with the ß put back between them.
    const WString want = icu_upper(u"Stra") + u"ß" + icu_upper(u"e café ﬁx ǆ");
    EXPECT_EQ(WString(buf.data()), want);
    EXPECT_EQ(n, static_cast<int32_t>(want.size()));
    EXPECT_EQ(WString(buf.data()).substr(0, 7), WString(u"STRAßE "));

    // Without a sharp s the plain ICU mapping applies, and grows the text where ICU does.
    WString plain(u"gro ﬁx");
    std::vector<WChar> pbuf(plain.begin(), plain.end());
    pbuf.resize(32, 0);
    ASSERT_EQ(JXS_internal_wtoupper(pbuf.data(), 31, "", &n), 0);
    EXPECT_EQ(WString(pbuf.data()), icu_upper(plain));

    // A capacity below the text: cut at capacity and -393.
    WString street = u"straße";
    std::vector<WChar> small(street.begin(), street.end());
    small.push_back(0);
    // Only four of the six units fit, yet n reports the full length of 6, which tells a caller how
    // much room is needed.
    ASSERT_EQ(JXS_internal_wtoupper(small.data(), 4, "", &n), JXS_WSTR_TOO_SMALL);
    EXPECT_EQ(WString(small.data()), WString(u"STRA"));
    EXPECT_EQ(n, 6);
}

TEST(JxsWstring, UpperCasingLongTextWithSharpS)
{
    WString s;
    for (int i = 0; i < 1500; ++i) s += u"aß";
    std::vector<WChar> buf(s.begin(), s.end());
    buf.push_back(0);
    int32_t n = 0;
    // The capacity is exactly the 3000 units of the text. That is enough because a kept ß does not
    // grow, whereas SS would need 4500. A null locale is accepted too.
    ASSERT_EQ(JXS_internal_wtoupper(buf.data(), static_cast<int32_t>(s.size()), nullptr, &n), 0);
    WString want;
    for (int i = 0; i < 1500; ++i) want += u"Aß";
    EXPECT_EQ(WString(buf.data()), want);
}

TEST(JxsWstring, LowerAndUpperInPlace)
{
    WChar s[16] = u"MiXeD";
    int32_t n = 0;
    ASSERT_EQ(JXS_wtolower(s, 15, &n), 0);
    EXPECT_EQ(WString(s), WString(u"mixed"));
    ASSERT_EQ(JXS_wtoupper(s, 15, &n), 0);
    EXPECT_EQ(WString(s), WString(u"MIXED"));
    WChar sharp[3] = u"ß";
    // Unlike the internal function above, this one follows ICU and turns ß into SS. That needs two
    // units where one is allowed, and n gives the needed 2.
    EXPECT_EQ(JXS_wtoupper(sharp, 1, &n), JXS_WSTR_TOO_SMALL);
    EXPECT_EQ(n, 2);
}

TEST(JxsWstring, CaseInsensitiveSearchPointsIntoTheSource)
{
    const WChar* s = u"select Geometry from GEOMETRY_columns";
    // The pointers must refer to the original text and not to a case-folded copy. The first match
    // starts at index 7, after "select ", and the last at index 21.
    EXPECT_EQ(JXS_wstrcasestr(s, u"geometry"), s + 7);
    EXPECT_EQ(JXS_wstrrcasestr(s, u"geometry"), s + 21);
    EXPECT_EQ(JXS_wstrcasestr(s, u"missing"), nullptr);
    EXPECT_EQ(JXS_wa_strcasestr(s, "FROM", nullptr, 1), s + 16);
    // This search is case-sensitive and skips the capital O at index 23. The last small o is the
    // second letter of "columns", at index 31.
    EXPECT_EQ(JXS_wa_strrstr(s, "o", nullptr, 1), s + 31);
}

TEST(JxsWstring, Utf8RoundTripAndOverflow)
{
    const char* utf8 = "Łódź 地図 😀";
    WChar wide[32];
    int32_t n = 0;
    ASSERT_EQ(JXS_wstrfromUTF8(wide, 32, utf8, -1, &n), 0);
    // n leaves out the terminator even though the source length was -1, unlike the count from
    // JXS_cpgcnv_toWChars.
    EXPECT_EQ(WString(wide, n), WString(u"Łódź 地図 😀"));
    char back[64];
    // The length n is passed by value before the call stores the new byte count through &n, so one
    // variable can serve for both.
    ASSERT_EQ(JXS_wstrtoUTF8(back, 64, wide, n, &n), 0);
    EXPECT_EQ(std::string(back, n), utf8);
    EXPECT_EQ(JXS_wstrfromUTF8(wide, 3, utf8, -1, &n), JXS_WSTR_TOO_SMALL);
    // The bytes 0xFF and 0xFE never occur in UTF-8, so this is a conversion error and not a lack
    // of room.
    EXPECT_EQ(JXS_wstrfromUTF8(wide, 32, "\xff\xfe", 2, &n), JXS_WSTR_CONVERSION);
}

TEST(JxsWstring, InvariantCharacterCopies)
{
    WChar wide[8];
    JXS_WCharsFromAChars(wide, "KEY", -1);
    EXPECT_EQ(WString(wide), WString(u"KEY"));
    char narrow[8];
    JXS_ACharsFromWChars(narrow, u"ab\u0143", -1);
    EXPECT_STREQ(narrow, "abC");  // low byte of U+0143
}

// Mixed comparisons on both sides of the 150-character work-buffer limit, the last
// character deciding.
TEST(JxsWstring, MixedComparisonsAcrossTheHeapLimit)
{
    for (size_t len : {150u, 151u, 400u}) {
        const std::string lower(len, 'k');
        std::string upper(len, 'K');
        const WString wide(len, u'K');
        EXPECT_EQ(JXS_wa_strcasecmp(wide.c_str(), lower.c_str(), nullptr, 1), 0) << len;
        EXPECT_EQ(JXS_wa_strcmp(wide.c_str(), upper.c_str(), nullptr, 1), 0) << len;
        // K is 0x4B and k is 0x6B, so the wide text sorts first as soon as case counts.
        EXPECT_LT(JXS_wa_strcmp(wide.c_str(), lower.c_str(), nullptr, 1), 0) << len;
        // Now only the last character differs. A comparison that lost the end of the text would
        // wrongly report equality, while a limit of len - 1 must stop just before the difference.
        upper.back() = 'L';
        EXPECT_LT(JXS_wa_strcasecmp(wide.c_str(), upper.c_str(), nullptr, 1), 0) << len;
        EXPECT_EQ(JXS_wa_strncasecmp(wide.c_str(), upper.c_str(), static_cast<int32_t>(len) - 1,
                                     nullptr, 1), 0) << len;
        EXPECT_NE(JXS_wa_strncmp(wide.c_str(), upper.c_str(), static_cast<int32_t>(len),
                                 nullptr, 1), 0) << len;
        EXPECT_EQ(JXS_wa_strstr(wide.c_str(), upper.c_str(), nullptr, 1), nullptr) << len;
        // The zero fill makes the destination an empty string, so appending to it must give
        // exactly len characters.
        std::vector<WChar> joined(2 * len + 1, 0);
        ASSERT_EQ(JXS_wa_strcat(joined.data(), lower.c_str(), nullptr, 1), 0);
        EXPECT_EQ(JXS_wstrlen(joined.data()), static_cast<int32_t>(len));
    }
}

// The same through the process code page (UTF-8), where the byte length decides the path.
TEST(JxsWstring, MixedComparisonThroughTheCodepage)
{
    ExpectInFreshProcess("de_DE.UTF-8", []() -> std::string {
        std::string narrow;
        WString wide;
        // Each ä takes two bytes, so 151 letters make 302 bytes of 8-bit text.
        for (int i = 0; i < 151; ++i) {
            narrow += "ä";
            wide += u"Ä";
        }
        if (JXS_wa_strcasecmp(wide.c_str(), narrow.c_str(), nullptr, 0) != 0) return "151 ä";
        // Ä is U+00C4 and ä is U+00E4, so the wide text must sort first and the result must be
        // negative.
        if (JXS_wa_strcmp(wide.c_str(), narrow.c_str(), nullptr, 0) >= 0) return "ordering";
        // 20 bytes are ten two-byte letters: ten units compared, not twenty.
        if (JXS_wa_strncasecmp(wide.c_str(), narrow.c_str(), 20, nullptr, 0) != 0) return "first 10";
        if (JXS_wa_strncmp(u"ÄÄb", "ÄÄa", 4, nullptr, 0) != 0) return "first 2 of 3";
        // Five bytes take in the two two-byte letters and the final a, which differs from b. The
        // four-byte limit above stopped before it.
        if (JXS_wa_strncmp(u"ÄÄb", "ÄÄa", 5, nullptr, 0) == 0) return "third differs";
        // The limit of 10 goes past the four bytes of text. The 8-bit side ends first, so the
        // longer wide text must compare greater.
        if (JXS_wa_strncmp(u"ÄÄb", "ÄÄ", 10, nullptr, 0) <= 0) return "shorter 8-bit text";
        std::vector<WChar> dst(2 * narrow.size() + 1);
        if (JXS_wastrcpy(dst.data(), narrow.c_str(), nullptr) != 0) return "wastrcpy";
        std::vector<char> back(6 * wide.size() + 1);
        if (JXS_awstrcpy(back.data(), dst.data(), nullptr) != 0 || narrow != back.data())
            return "awstrcpy round trip";
        char cut[9];
        // Eight bytes hold four two-byte letters, and the terminator goes into the ninth, so the
        // buffer must be one larger than the capacity passed.
        if (JXS_fromWChars(cut, wide.c_str(), nullptr, 8, nullptr) != JXS_CPG_TOO_SMALL ||
            cut[8] != 0)
            return "fromWChars must cut at capacity and terminate";
        return "";
    });
}

TEST(JxsWstring, UnrepresentableTextEmptiesTheDestination)
{
    ExpectInFreshProcess("ja_JP.eucJP", []() -> std::string {
        WChar dst[16] = {u'x'};
        const int status = JXS_wastrcpy(dst, "ok\xff\xff", nullptr);
        if (status != JXS_CPG_ILLEGAL_SEQUENCE) return "status " + std::to_string(status);
        // The leading "ok" is valid, but a failed copy must not hand out that part, so the first
        // unit has to be 0.
        if (dst[0] != 0) return "destination not emptied";
        if (JXS_wa_strcmp(u"ok", "ok\xff\xff", nullptr, 0) != JXS_CPG_ILLEGAL_SEQUENCE)
            return "comparison must answer the conversion status";
        // The UTF-8 bytes of 地 start with E5 9C, and 9C is not a valid second byte in EUC-JP, so
        // the text is refused rather than misread.
        if (JXS_wastrcpy(dst, "地図", nullptr) != JXS_CPG_ILLEGAL_SEQUENCE) return "utf-8 in eucJP";
        return "";
    });
}

}  // namespace
