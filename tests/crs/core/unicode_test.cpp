// Conversions between 8-bit, UTF-8 and UTF-16 text: malformed UTF-8, bounded
// destinations that never end in a cut character, the narrowing table, and the
// backslash-escape routines.
#include "crs/core/qo_unicode.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::u16string utf8_to_uni(const char* src, int n = 64) {
  qo_uchar dst[64];
  int written = qo_str_utf8_to_uni(dst, src, n);
  EXPECT_EQ(written, qo_strlen_u(dst));
  return std::u16string(dst);
}

TEST(Utf8ToUni, DecodesAndReplacesMalformedInput) {
  struct Case {
    const char* utf8;
    const char16_t* units;
  };
  const Case cases[] = {
      {"Gau\xc3\x9f-Kr\xc3\xbcger", u"Gau\u00df-Kr\u00fcger"},
      {"\xc3\xa9", u"\u00e9"},
      {"\xe2\x80\x99", u"\u2019"},
      {"\xc3\x41", u"?"},            // cut short by an ASCII byte, which is consumed
      {"\xc3\xc3\xa9", u"?"},        // cut short by a lead byte, also consumed
      {"a\x80z", u"az"},             // stray continuation byte ignored
      {"\xff", u"?"},
      {"ab\xe2\x80", u"ab"},         // unfinished at the end: nothing
      {"\xf0\x9f\x98\x80", u"\U0001F600"},  // beyond U+FFFF: a surrogate pair
      {"\xf7\xbf\xbf\xbf", u"?"},    // beyond U+10FFFF
      {"", u""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(utf8_to_uni(c.utf8), c.units) << c.utf8;
    EXPECT_EQ(qo_str_utf8_to_uni_len(c.utf8), static_cast<int>(std::u16string(c.units).size())) << c.utf8;
  }
  EXPECT_EQ(qo_str_utf8_to_uni_len(nullptr), 0);
  EXPECT_EQ(utf8_to_uni(nullptr), u"");
  EXPECT_EQ(qo_str_utf8_to_uni(nullptr, "a", 4), 0);
}

TEST(Utf8ToUni, StaysInsideItsDestination) {
  EXPECT_EQ(utf8_to_uni("abcdef", 4), u"abc");
  EXPECT_EQ(utf8_to_uni("a\xf0\x9f\x98\x80", 3), u"a");  // the pair does not fit: left out whole
  EXPECT_EQ(utf8_to_uni("a\xf0\x9f\x98\x80", 4), u"a\U0001F600");
  EXPECT_EQ(utf8_to_uni("abc", 1), u"");
}

TEST(UniToUtf8, EncodesWholeCharactersOnly) {
  char dst[16];
  EXPECT_EQ(qo_str_uni_to_utf8(dst, u"\u00e9", 3), 2);
  EXPECT_STREQ(dst, "\xc3\xa9");
  EXPECT_EQ(qo_str_uni_to_utf8(dst, u"\u00e9", 2), 0);  // no half character
  EXPECT_STREQ(dst, "");
  EXPECT_EQ(qo_str_uni_to_utf8(dst, u"a\u4e2db", 4), 1);
  EXPECT_STREQ(dst, "a");
  EXPECT_EQ(qo_str_uni_to_utf8(dst, u"a\u4e2db", 16), 5);
  EXPECT_STREQ(dst, "a\xe4\xb8\xad" "b");
  EXPECT_EQ(qo_str_uni_to_utf8_len(u"a\u00e9\u4e2d"), 6);
  EXPECT_EQ(qo_str_uni_to_utf8_len(nullptr), 0);
  EXPECT_EQ(qo_str_uni_to_utf8(dst, nullptr, 4), 0);
  EXPECT_STREQ(dst, "");
  // Round trip through both conversions keeps the text.
  const char* text = "Lamb\xc3\xa9rt \xe2\x80\x93 Nord \xc3\x9f";
  qo_uchar units[64];
  qo_str_utf8_to_uni(units, text, 64);
  char back[64];
  qo_str_uni_to_utf8(back, units, sizeof back);
  EXPECT_STREQ(back, text);
}

TEST(UniToAsc, NarrowsByTheTable) {
  char dst[16];
  EXPECT_EQ(qo_str_uni_to_asc(dst, u"\u2019\u2212\u4e2d\u00e9\u201c\u2013\u02da", 16), 6);
  EXPECT_STREQ(dst, "'-\xe9\"_^");
  EXPECT_EQ(qo_str_uni_to_asc(dst, u"\u4e2d\u4e2dab", 4), 1);  // dropped units count against n
  EXPECT_STREQ(dst, "a");
  qo_uchar wide[8];
  EXPECT_EQ(qo_str_asc_to_uni(wide, "\xe9z", 8), 2);
  EXPECT_EQ(std::u16string(wide), u"\u00e9z");
  EXPECT_EQ(qo_str_asc_to_uni(wide, "abcdefghij", 4), 3);
  EXPECT_EQ(qo_str_uni_is_ascii("abc"), 1);
  EXPECT_EQ(qo_str_uni_is_ascii("ab\xc3\xa9"), 0);
  EXPECT_EQ(qo_str_uni_is_ascii_u(u"abc"), 1);
  EXPECT_EQ(qo_str_uni_is_ascii_u(u"ab\u0080"), 0);
  EXPECT_EQ(qo_str_uni_is_ascii_u(nullptr), 1);
}

TEST(Escapes, WriteBackslashesAsEscapes) {
  char dst[32];
  EXPECT_EQ(qo_str_chr_to_esc(dst, "a\\b", sizeof dst, 1), 6);
  EXPECT_STREQ(dst, "a\\134b");
  EXPECT_EQ(qo_str_chr_to_esc(dst, "a\\b", sizeof dst, 2), 6);
  EXPECT_STREQ(dst, "a\\x5cb");
  EXPECT_EQ(qo_str_chr_to_esc(dst, "a\\b", sizeof dst, 3), 8);
  EXPECT_STREQ(dst, "a\\u005cb");
  EXPECT_EQ(qo_str_chr_to_esc(dst, "a\\b", sizeof dst, 0), 3);
  EXPECT_STREQ(dst, "a\\b");
  EXPECT_EQ(qo_str_chr_to_esc(dst, "a\\b", 5, 1), 1);  // the escape does not fit whole
  EXPECT_STREQ(dst, "a");
  EXPECT_EQ(qo_str_chr_to_esc_len("a\xc3\xa9", 1), 9);
  EXPECT_EQ(qo_str_chr_to_esc_len("a\xc3\xa9", 3), 13);
}

TEST(Escapes, ReadEscapesBack) {
  struct Case {
    const char* escaped;
    int length;
    const char* plain;
  };
  const Case cases[] = {
      {"a\\134b", 3, "a\\b"},  {"a\\x5cb", 3, "a\\b"},   {"a\\u005cb", 3, "a\\b"},
      {"\\U41\\X41", 2, "AA"}, {"\\101\\1012", 3, "AA2"}, {"\\x4142", 3, "A42"},
      {"\\ux", 2, "ux"},       {"\\\\", 1, "\\"},         {"ab\\", 3, "ab"},
      {"\\u263a", 1, "?"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(qo_str_esc_to_chr_len(c.escaped), c.length) << c.escaped;
    char dst[32];
    qo_str_esc_to_chr(dst, c.escaped, sizeof dst);
    EXPECT_STREQ(dst, c.plain) << c.escaped;
  }
  char small[3];
  EXPECT_EQ(qo_str_esc_to_chr(small, "\\101\\102\\103", sizeof small), 2);
  EXPECT_STREQ(small, "AB");
}

}  // namespace
