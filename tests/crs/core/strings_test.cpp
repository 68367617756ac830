// Strings of the coordinate-system library: the name comparison families and the name
// hash (which must agree), search and glob match, the tokenizer and its limits, logical
// lines, WKT expansion bounded by its destination, and the definition-string classifiers.
#include "crs/core/qo_string.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Checks the string routines mostly through tables of inputs and expected results, with null,
// empty and oversized input beside the ordinary cases. The comparison tests settle which
// characters a name ignores, and the hash, search and auxiliary-sphere tests rely on those same
// rules. The later tests deal with routines that fill a caller's buffer or token list, and check
// the returned value together with what was left in the destination. This helper reduces a
// comparison result to -1, 0 or 1 so that tables need only state the order.
int sign(int x) { return (x > 0) - (x < 0); }

TEST(NameCompare, IgnoresCaseAndInsignificantCharacters) {
  struct Case {
    const char* a;
    const char* b;
    int ci;  // sign of qo_strcmp_ci
    int i;   // sign of qo_strcmp_i
  };
  // qo_strcmp_ci skips blanks, underscores, hyphens, parentheses and slashes. qo_strcmp_i ignores
  // case and takes a hyphen for an underscore, but every character counts: in the first row '_'
  // (0x5F) meets ' ' (0x20), hence the positive sign. Null compares as an empty string.
  const Case cases[] = {
      {"GCS_WGS_1984", "gcs wgs 1984", 0, 1},
      {"GCS_WGS_1984", "gcs-wgs-1984", 0, 0},
      {"Lambert (Conformal)/Conic", "lambert conformal conic", 0, -1},
      {"D_North_American_1983", "d north\tamerican\n1983", 0, 1},
      {"North American", "NorthAmerican", 0, -1},
      {"abc", "abd", -1, -1},
      {"abd", "abc", 1, 1},
      {"ab", "abc", -1, -1},
      {"", nullptr, 0, 0},
      {nullptr, "a", -1, -1},
      {"___", "", 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a ? c.a : "(null)") + " | " + (c.b ? c.b : "(null)"));
    EXPECT_EQ(sign(qo_strcmp_ci(c.a, c.b)), c.ci);
    EXPECT_EQ(sign(qo_strcmp_i(c.a, c.b)), c.i);
  }
  // The result is the difference of the lower-cased characters, for sorting.
  EXPECT_EQ(qo_strcmp_ci("a", "C"), 'a' - 'c');
}

TEST(NameCompare, PrefixAndCountedForms) {
  // In the forms ending in 2 the second argument is the prefix, and in those ending in 1 the first
  // is. A prefix of nothing but ignored characters counts as empty and matches any text.
  EXPECT_EQ(qo_strncmp_ci2("GCS_North_American_1983_HARN", "gcs north american"), 0);
  EXPECT_NE(qo_strncmp_ci2("GCS_North", "gcs north american"), 0);
  EXPECT_EQ(qo_strncmp_ci2("anything", ""), 0);
  EXPECT_EQ(qo_strncmp_ci2("anything", " -_ "), 0);
  EXPECT_EQ(qo_strncmp_ci1("gcs north", "GCS_North_American"), 0);
  // The count covers significant characters only: 3 compares a, b, c with A, B, C across the
  // underscores, and 4 adds d against X.
  EXPECT_EQ(qo_strncmp_ci("a_b_c_d", "ABCX", 3), 0);
  EXPECT_NE(qo_strncmp_ci("a_b_c_d", "ABCX", 4), 0);
  EXPECT_EQ(qo_strncmp_ci("x", "y", 0), 0);
  // In this family the separator counts, so 6 covers "Datum-" and "datum_" and stops before the
  // letters that differ.
  EXPECT_EQ(qo_strncmp_i("Datum-X", "datum_y", 6), 0);
  EXPECT_EQ(qo_strncmp_i2("Use_Semi_Major_Radius", "use-semi"), 0);
  EXPECT_NE(qo_strncmp_i2("Use Semi", "use_semi"), 0);
  EXPECT_EQ(qo_strncmp_i1("use-semi", "Use_Semi_Major"), 0);
}

TEST(NameCompare, Utf16FormsCountParenthesesAndSlashes) {
  EXPECT_EQ(qo_strcmp_ci_u(u"GCS_WGS-1984", u"gcs wgs 1984"), 0);
  EXPECT_NE(qo_strcmp_ci_u(u"Lambert (Conic)", u"lambert conic"), 0);
  EXPECT_NE(qo_strcmp_ci_u(u"a/b", u"ab"), 0);
  EXPECT_EQ(qo_strcmp_ci_u(u"\u00e9t\u00e9", u"\u00e9t\u00e9"), 0);
  EXPECT_NE(qo_strcmp_ci_u(u"\u0416", u"\u0436"), 0);  // beyond 0xFE: compared unchanged
  EXPECT_EQ(qo_strncmp_ci2_u(u"North American 1983", u"north_american"), 0);
  EXPECT_EQ(qo_strncmp_ci1_u(u"north", u"NORTH_AMERICAN"), 0);
  EXPECT_EQ(qo_strncmp_ci_u(u"ab", u"AX", 1), 0);
  EXPECT_EQ(qo_strcmp_i_u(u"use-semi", u"USE_SEMI"), 0);
  EXPECT_NE(qo_strcmp_i_u(u"use semi", u"USE_SEMI"), 0);
}

TEST(NameHash, AgreesWithTheNameComparison) {
  const char* same[] = {"ab", "A-b", "a (b)", "A B", "a(b)", "_a/b\\_"};
  // With a = 97 and b = 98 the hash is 97 x 65599 + 98 = 6363201. Names that qo_strcmp_ci finds
  // equal must hash alike, or a lookup by hash would miss them.
  for (const char* s : same) {
    EXPECT_EQ(qo_str_hashcode(s), 6363201) << s;
  }
  EXPECT_EQ(qo_str_hashcode(""), 0);
  EXPECT_EQ(qo_str_hashcode(nullptr), 0);
  EXPECT_EQ(qo_str_hashcode("GCS_WGS_1984"), qo_str_hashcode("gcs wgs 1984"));
  // Wraps modulo 2^32 as an unsigned value; high bytes are taken unsigned.
  const char* longer = "Geocentric_Translation_Three_Parameter_Method";
  // The expected value is rebuilt in unsigned arithmetic, where overflow is defined to wrap.
  // Skipping underscores is enough because this name has no other ignored character.
  unsigned h = 0;
  for (const char* p = longer; *p; ++p) {
    if (*p != '_') h = h * 65599u + static_cast<unsigned>(std::tolower(static_cast<unsigned char>(*p)));
  }
  EXPECT_EQ(static_cast<unsigned>(qo_str_hashcode(longer)), h);
  EXPECT_EQ(static_cast<unsigned>(qo_str_hashcode("\xe9")), 0xE9u);
}

TEST(NameHash, ComparisonAndHashAllocateNothing) {
  // uordblks counts heap bytes in use and hblkhd bytes in mapped blocks. Keep code that allocates
  // out of the span between the two snapshots, since its memory could be counted.
  struct mallinfo2 before = mallinfo2();
  unsigned sink = 0;
  for (int i = 0; i < 1000; ++i) {
    sink += static_cast<unsigned>(qo_strcmp_ci("GCS_North_American_1983", "gcs north american 1983"));
    sink += static_cast<unsigned>(qo_str_hashcode("GCS_North_American_1983"));
    sink += static_cast<unsigned>(qo_strcmp_ci_u(u"North American", u"north_american"));
  }
  struct mallinfo2 after = mallinfo2();
  EXPECT_EQ(after.uordblks, before.uordblks);
  EXPECT_EQ(after.hblkhd, before.hblkhd);
  // Using sink keeps the loop's results needed. Both comparisons give 0, so sink is a multiple of
  // 1000 wrapped modulo 2^32, which is even and so cannot be 1.
  EXPECT_NE(sink, 1u);
}

TEST(Strstr, FindsUnderTheNameRules) {
  const char* s = "Lambert Conformal Conic";
  // The result points into the original text, so skipped characters still count towards the
  // offset: "Lambert " is 8 characters long.
  EXPECT_EQ(qo_strstr_ci(s, "conformal_conic"), s + 8);
  EXPECT_EQ(qo_strstr_ci(s, "conic"), s + 18);  // behind two insignificant blanks
  const char* spaced = "a b c d";
  EXPECT_EQ(qo_strstr_ci(spaced, "D"), spaced + 6);
  EXPECT_EQ(qo_strstr_ci(s, "mercator"), nullptr);
  EXPECT_EQ(qo_strstr_ci(s, ""), s);
  EXPECT_EQ(qo_strstr_ci(s, nullptr), s);
  EXPECT_EQ(qo_strstr_ci("", "a"), nullptr);
  EXPECT_EQ(qo_strstr_ci(nullptr, "a"), nullptr);
  EXPECT_EQ(qo_strstr_ci("ab", "abc"), nullptr);
}

TEST(Glob, MatchesStarsAndQuestionMarks) {
  struct Case {
    const char* subject;
    const char* pattern;
    int match;
  };
  // One star at the end may match nothing, but a second one left over fails. An empty subject
  // matches not even "*", while an empty or null pattern matches "abc". In "abcbc" the star has to
  // reach past the first "bc", or the end of the subject would stay unmatched.
  const Case cases[] = {
      {"abc", "a*", 1},     {"abc", "*c", 1},      {"abc", "a?c", 1},   {"abc", "*b*", 1},
      {"abc", "ab", 0},     {"ab", "abc", 0},      {"", "*", 0},        {nullptr, "*", 0},
      {"abc", "", 1},       {"abc", nullptr, 1},   {"ab", "ab*", 1},    {"ab", "ab**", 0},
      {"NTF_R93.GSB", "*.gsb", 1}, {"ntf_r93.gsb", "*.GSB", 1}, {"file.gsbx", "*.gsb", 0},
      {"abcbc", "*bc", 1},  {"abc", "a*b*c*", 1},  {"abc", "a*b*c**", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(qo_str_glob_match(c.subject, c.pattern), c.match)
        << (c.subject ? c.subject : "(null)") << " ~ " << (c.pattern ? c.pattern : "(null)");
  }
  EXPECT_EQ(qo_str_glob_match_u(u"EGM96_15.GTX", "*.gtx"), 1);
  // The question mark takes one UTF-16 unit, although the pattern itself is a char string.
  EXPECT_EQ(qo_str_glob_match_u(u"\u4e2d.gtx", "?.gtx"), 1);
  EXPECT_EQ(qo_str_glob_match_u(u"a.gtx", "*.gsb"), 0);
}

TEST(Tokenize, CutsAtSeparatorsOutsideDoubleQuotes) {
  qo_token_list list;
  // A maximum of 0 means all 256 slots. Double quotes protect the comma inside them; quotes of
  // both kinds are removed, and the blanks inside the single quotes go too.
  ASSERT_EQ(qo_str_tokenize(&list, " one , \"two, three\" , ' four ' ", ",", 0), 3);
  EXPECT_STREQ(list.tokens[0], "one");
  EXPECT_STREQ(list.tokens[1], "two, three");
  EXPECT_STREQ(list.tokens[2], "four");
  EXPECT_STREQ(list.tokens[3], "");  // unused slots up to the maximum are empty
  EXPECT_STREQ(list.tokens[255], "");
  EXPECT_EQ(list.count, 3);

  // The last permitted token keeps the uncut rest. Slot 2 held "four" after the previous call, so
  // finding null there shows that the list is cleared first.
  ASSERT_EQ(qo_str_tokenize(&list, "a,b,c", ",", 2), 2);
  EXPECT_STREQ(list.tokens[1], "b,c");
  EXPECT_EQ(list.tokens[2], nullptr);  // beyond the maximum: untouched

  // With an explicit separator empty fields count, including the one after the final comma, which
  // gives a, empty, b, empty.
  ASSERT_EQ(qo_str_tokenize(&list, "a,,b,", ",", 0), 4);
  EXPECT_STREQ(list.tokens[1], "");
  EXPECT_STREQ(list.tokens[3], "");

  ASSERT_EQ(qo_str_tokenize(&list, "  a \t  b\nc ", "", 0), 3);  // white space separates once
  EXPECT_STREQ(list.tokens[1], "b");
  EXPECT_STREQ(list.tokens[2], "c");

  ASSERT_EQ(qo_str_tokenize(&list, "a;b c", nullptr, 1), 1);
  EXPECT_STREQ(list.tokens[0], "a;b c");
  ASSERT_EQ(qo_str_tokenize(&list, "x,\"", ",", 0), 2);
  EXPECT_STREQ(list.tokens[1], "");  // a lone quote becomes empty

  EXPECT_EQ(qo_str_tokenize(&list, "   ", ",", 0), 0);
  EXPECT_EQ(list.tokens[0], nullptr);
  EXPECT_EQ(qo_str_tokenize(&list, nullptr, ",", 0), 0);
}

TEST(Tokenize, AnswersItsLimits) {
  qo_token_list list;
  // 3071 characters and the terminator make 3072 bytes, the longest text accepted; one more
  // character gives -1 and an emptied list.
  std::string longest(3071, 'x');
  EXPECT_EQ(qo_str_tokenize(&list, longest.c_str(), ",", 0), 1);
  EXPECT_EQ(std::strlen(list.tokens[0]), 3071u);
  std::string too_long(3072, 'x');
  EXPECT_EQ(qo_str_tokenize(&list, too_long.c_str(), ",", 0), -1);
  EXPECT_EQ(list.count, 0);
  EXPECT_EQ(list.tokens[0], nullptr);
  EXPECT_EQ(qo_str_tokenize(nullptr, "a", ",", 0), -1);

  std::string many;
  for (int i = 0; i < 300; ++i) many += std::to_string(i) + ",";
  ASSERT_EQ(qo_str_tokenize(&list, many.c_str(), ",", 0), 256);
  EXPECT_STREQ(list.tokens[254], "254");
  EXPECT_EQ(std::strncmp(list.tokens[255], "255,256,", 8), 0);  // the last keeps the rest
  // A maximum above 256 is held to the number of slots.
  ASSERT_EQ(qo_str_tokenize(&list, many.c_str(), ",", 1000), 256);

  EXPECT_STREQ(qo_str_token_get(&list, 1, "dflt"), "1");
  EXPECT_STREQ(qo_str_token_get(&list, 256, "dflt"), "dflt");
  EXPECT_STREQ(qo_str_token_get(&list, -1, "dflt"), "dflt");
  EXPECT_STREQ(qo_str_token_get(nullptr, 0, "dflt"), "dflt");
}

// A temporary file holding text, rewound for reading.
FILE* text_file(const char* text) {
  // The temporary file vanishes when it is closed, so the caller's fclose is all the cleanup
  // needed.
  FILE* f = std::tmpfile();
  std::fputs(text, f);
  std::rewind(f);
  return f;
}

TEST(Readline, JoinsContinuedLines) {
  FILE* f = text_file("first part \\\n      second part\n\n  plain  \nlast \\\n");
  char buf[256];
  // The result is the number of physical lines consumed. The blank before the backslash stays and
  // the next line's indent is dropped, so one blank joins the parts.
  EXPECT_EQ(qo_str_readline(f, buf, sizeof buf), 2);
  EXPECT_STREQ(buf, "first part second part");
  EXPECT_EQ(qo_str_readline(f, buf, sizeof buf), 1);
  EXPECT_STREQ(buf, "");
  EXPECT_EQ(qo_str_readline(f, buf, sizeof buf), 1);
  EXPECT_STREQ(buf, "plain");
  EXPECT_EQ(qo_str_readline(f, buf, sizeof buf), -1);  // ends inside a continuation
  EXPECT_EQ(qo_str_readline(f, buf, sizeof buf), -1);
  std::fclose(f);

  f = text_file("abcdef \\\nghijkl\n");
  char small[10];
  // The 10 bytes hold 9 characters and the terminator; the second line is still read to its end
  // and counted.
  EXPECT_EQ(qo_str_readline(f, small, sizeof small), 2);  // bounded by the buffer
  EXPECT_STREQ(small, "abcdef gh");
  std::fclose(f);
}

TEST(ExpandWkt, PutsNestedElementsOnIndentedLines) {
  const char* wkt =
      "GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\",SPHEROID[\"WGS_1984\",6378137.0,298.257223563]],"
      "PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]]";
  char out[512];
  // Each nested element starts a line indented by one blank per level, and other values stay on
  // their line with a blank after the comma.
  EXPECT_EQ(qo_str_expand_wkt(wkt, "", 0x100, sizeof out, out), out);
  EXPECT_STREQ(out,
               "GEOGCS[\"GCS_WGS_1984\",\n"
               " DATUM[\"D_WGS_1984\",\n"
               "  SPHEROID[\"WGS_1984\", 6378137.0, 298.257223563]],\n"
               " PRIMEM[\"Greenwich\", 0.0],\n"
               " UNIT[\"Degree\", 0.0174532925199433]]");
  char in_place[512];
  // Source and destination may be the same buffer. The prefix opens every line, the first
  // included, and 0x200 indents by a tab in place of the blank.
  std::strcpy(in_place, "A[\"a\",B[\"b\",1]]");
  EXPECT_EQ(qo_str_expand_wkt(in_place, "> ", 0x200, sizeof in_place, in_place), in_place);
  EXPECT_STREQ(in_place, "> A[\"a\",\n> \tB[\"b\", 1]]");
  EXPECT_STREQ(qo_str_expand_wkt("", "> ", 0, sizeof out, out), "");
  EXPECT_EQ(qo_str_expand_wkt(wkt, "", 0, sizeof out, nullptr), nullptr);
}

TEST(ExpandWkt, StaysInsideItsDestination) {
  const char* wkt = "A[\"a\",B[\"b\",C[\"c\",1,2,3]]]";  // 26 characters, 34 expanded
  char out[40];
  std::memset(out, '#', sizeof out);
  // The 8 added characters are two line breaks, indents of one and two blanks, and a blank before
  // each of the three numbers. A size of 30 holds the plain 26 but not the expanded 34, so the
  // plain text is left and null returned. A size of 20 holds neither and leaves an empty string.
  EXPECT_EQ(qo_str_expand_wkt(wkt, "", 0, 30, out), nullptr);
  EXPECT_STREQ(out, wkt);  // the unexpanded text, still whole
  EXPECT_EQ(out[30], '#');
  EXPECT_EQ(qo_str_expand_wkt(wkt, "", 0, 20, out), nullptr);
  EXPECT_STREQ(out, "");
  EXPECT_EQ(out[30], '#');

  char in_place[30];
  std::strcpy(in_place, wkt);
  EXPECT_EQ(qo_str_expand_wkt(in_place, "", 0, sizeof in_place, in_place), nullptr);
  EXPECT_STREQ(in_place, wkt);  // left as it was
  // 34 characters and the terminator need 35 bytes.
  EXPECT_EQ(qo_str_expand_wkt(wkt, "", 0, 35, out), out);  // exactly fits
  EXPECT_EQ(std::strlen(out), 34u);
}

TEST(StringType, TellsDefinitionKindsApart) {
  struct Case {
    const char* text;
    int kind;
    int formatter_kind;
  };
  // The two classifiers differ on the same text: only the formatter one looks past a UTF-8 byte
  // order mark, and it gives 0 for codes and plain names. "12.5" counts as a name, since a point
  // is not part of a numeric code.
  const Case cases[] = {
      {"4326", 2, 0},
      {"   PROJCS [\"x\"]", 4, 0},
      {"GEOGCS[\"x\"]", 4, 4},
      {"GEOGCS (", 4, 4},
      {"qo-GCS_WGS_1984", 3, 0},
      {"QO_X", 3, 0},
      {"WGS 1984", 1, 0},
      {"12.5", 1, 0},
      {"<GeographicCoordinateSystem>", 5, 5},
      {"\xEF\xBB\xBF<x>", 1, 5},
      {"+proj=longlat", 6, 6},
      {"", 0, 0},
      {"  ", 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(qo_string_type(c.text), c.kind) << c.text;
    EXPECT_EQ(qo_formatters_string_type(c.text), c.formatter_kind) << c.text;
  }
  EXPECT_EQ(qo_string_type(nullptr), 0);
  EXPECT_EQ(qo_str_isnumeric("+12-3", 0), 1);
  EXPECT_EQ(qo_str_isnumeric("1 2", 0), 0);
  // The second argument decides whether blanks are allowed among the digits; signs are accepted at
  // any position.
  EXPECT_EQ(qo_str_isnumeric("1 2", 1), 1);
  EXPECT_EQ(qo_str_isnumeric(nullptr, 0), 1);
}

TEST(NamesToBuf, CombinesNameAndDisplayName) {
  qo_uchar dst[QO_NAMES_BUF_SIZE];
  struct Case {
    const char* name;
    const char16_t* uname;
    int mode;
    const char16_t* expected;
  };
  // Modes 0 and 1 choose the display name or the name, while 2 and 3 put the other in parentheses.
  // If the wanted part is empty the other stands alone, so mode 1 with no name gives "Alpha".
  const Case cases[] = {
      {"GCS_A", u"Alpha", 0, u"Alpha"},
      {"GCS_A", u"Alpha", 1, u"GCS_A"},
      {"GCS_A", u"Alpha", 2, u"Alpha (GCS_A)"},
      {"GCS_A", u"Alpha", 3, u"GCS_A (Alpha)"},
      {"GCS_A", u"", 2, u"GCS_A"},
      {"", u"Alpha", 1, u"Alpha"},
      {nullptr, nullptr, 0, u""},
  };
  for (const Case& c : cases) {
    // The marker shows that even two null names write an empty string to the buffer.
    dst[0] = u'#';
    EXPECT_EQ(std::u16string(qo_str_names_to_buf(dst, c.name, c.uname, c.mode)), c.expected) << c.mode;
  }
  std::string long_name(100, 'n');
  std::u16string long_uname(100, u'u');
  qo_str_names_to_buf(dst, long_name.c_str(), long_uname.c_str(), 3);
  EXPECT_EQ(qo_strlen_u(dst), 79 + 2 + 79 + 1);  // each part cut to 79, fits the buffer
}

TEST(CopiesAndTrims, AreBoundedAndTerminated) {
  char dst[5];
  EXPECT_EQ(qo_strncpy(dst, "abcdefgh", sizeof dst), 4);
  EXPECT_STREQ(dst, "abcd");
  qo_uchar udst[3];
  // The size counts UTF-16 units and not bytes: 3 leaves room for two characters and the
  // terminator.
  EXPECT_EQ(qo_strncpy_u(udst, u"xyz", 3), 2);
  EXPECT_EQ(std::u16string(udst), u"xy");
  EXPECT_EQ(qo_strlen_u(nullptr), 0);
  char big[32];
  EXPECT_EQ(qo_strupper(big, "Gcs_1"), 5);
  EXPECT_STREQ(big, "GCS_1");
  // A null source must clear the destination, which still holds "GCS_1" from the call before.
  EXPECT_EQ(qo_strlower(big, nullptr), 0);
  EXPECT_STREQ(big, "");
  // The trimming routines need writable text, so these are arrays; the result is read through the
  // returned pointer.
  char text[] = "  a b \t\n";
  EXPECT_STREQ(qo_str_trim(text), "a b");
  char buf[] = "  a b  ";
  EXPECT_STREQ(qo_str_trim_buf(buf), "a b");
  char blanks[] = " \t ";
  EXPECT_STREQ(qo_str_strip(blanks), "");
}

TEST(AuxiliarySphere, NamesAndCodes) {
  EXPECT_STREQ(qo_auxiliary_sphere_code_to_name(0), "Use_Semi_Major_Radius");
  EXPECT_STREQ(qo_auxiliary_sphere_code_to_name(3), "Use_Authalic_Sphere");
  EXPECT_STREQ(qo_auxiliary_sphere_code_to_name(4), "");
  EXPECT_STREQ(qo_auxiliary_sphere_code_to_name(-1), "");
  EXPECT_EQ(qo_auxiliary_sphere_name_to_code("use-semi-major-radius"), 0);
  EXPECT_EQ(qo_auxiliary_sphere_name_to_code("Use_Authalic_Radius_Only"), 2);
  // Names follow the qo_strcmp_i rules, so a hyphen matches an underscore and a blank does not.
  // The empty name given for an unknown code maps to -1 and not to a valid code.
  EXPECT_EQ(qo_auxiliary_sphere_name_to_code("Use Semi Major Radius"), -1);
  EXPECT_EQ(qo_auxiliary_sphere_name_to_code(""), -1);
  EXPECT_EQ(qo_auxiliary_sphere_name_to_code(nullptr), -1);
}

}  // namespace
