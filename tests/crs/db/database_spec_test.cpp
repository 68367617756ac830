// Tests of the database-list grammar, the type lists, start-up from QODATABASE and the
// object-edit home. The language field is shorter under QUILLET_MORVANE_REVISION.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "crs/db/qo_database.h"

namespace {

// EXPECT rather than ASSERT, because gtest's fatal checks cannot be used in a function that
// returns a value. The descriptor starts uninitialised, so whatever the tests read from it was set
// by the parser.
qo_database_desc parse(const char* text) {
  qo_database_desc d;
  EXPECT_EQ(qo_database_name_parse(&d, text, 0, 0, 0), 0) << text;
  return d;
}

TEST(DatabaseSpec, TypePathAndOptions) {
  qo_database_desc d = parse("objedit@/home/defs(loadlazy, rectypes=-syn-dsc)");
  EXPECT_STREQ(d.type, "objedit");
  EXPECT_STREQ(d.path, "/home/defs");
  EXPECT_EQ(d.mode, 0x20);
  // A list that starts with a minus begins from all types: 0x1FFF less 0x8 and 0x40 leaves 0x1FB7.
  EXPECT_EQ(d.rectypes, 0x1FB7);
  EXPECT_EQ(d.objtypes, 0x1FFFFFFF);
  EXPECT_EQ(d.status, 8);

  d = parse("xmledit@/d(Load-Data,RESTRICT, no_unload, useoldver, language=fr, authname=Mine,authver=2.1)");
  // Each option adds its own bit to the mode, and option names match whatever their case, hyphens
  // or underscores.
  EXPECT_EQ(d.mode, 0x10 | 0x40 | 0x80 | 0x100);
  EXPECT_STREQ(d.language, "fr");
  EXPECT_STREQ(d.authname, "Mine");
  EXPECT_STREQ(d.authver, "2.1");
  d = parse("builtin");
  EXPECT_STREQ(d.path, "");
  EXPECT_EQ(d.rectypes, 0x1FFF);
  d = parse("x@p(useropts=\"a b,c\") ignored");
  EXPECT_STREQ(d.useropts, "\"a b,c\"");  // quotes protect separators and stay in the value
}

// A list that starts with a name begins empty and adds, so gcs+pcs is 0x1 | 0x2; one that starts
// with a minus or "all" takes away from the full mask. Removing mda clears a bit in both masks,
// 0x2000000 and 0x200. Unknown words are passed over without an error.
TEST(DatabaseSpec, TypeLists) {
  struct Case {
    const char* text;
    int objtypes, rectypes;
  } cases[] = {
      {"t(objtypes=gcs+pcs)", 0x3, 0x1FFF},
      {"t(objtypes=-pcs)", 0x1FFFFFFD, 0x1FFF},
      {"t(objtypes=all-mda)", 0x1DFFFFFF, 0x1DFF},
      {"t(tables=-inf)", 0x1FFFFFFF, 0x1EFF},
      {"t(objtypes=gcs+averyveryverylongwordthatisskipped)", 0x1, 0x1FFF},
      {"t(rectypes=dat+GVE)", 0x1FFFFFFF, 0x1001},
      {"t(rectypes=synonym+bogus)", 0x1FFFFFFF, 0x8},
  };
  for (const Case& c : cases) {
    qo_database_desc d = parse(c.text);
    EXPECT_EQ(d.objtypes, c.objtypes) << c.text;
    EXPECT_EQ(d.rectypes, c.rectypes) << c.text;
  }
}

TEST(DatabaseSpec, PrefixAndLimits) {
  EXPECT_STREQ(parse(" qo_db_builtin ").type, "builtin");
  // The prefix is stripped only in lower case.
  EXPECT_STREQ(parse("QO_DB_builtin").type, "QO_DB_builtin");
  qo_database_desc d;
  const std::string long_type(256, 't');
  EXPECT_EQ(qo_database_name_parse(&d, long_type.c_str(), 0, 0, 0), -1);
  EXPECT_EQ(qo_database_name_parse(&d, ("x@" + std::string(256, 'p')).c_str(), 0, 0, 0), -1);
  // 255 characters is the longest type that fits; one more is refused, not cut.
  EXPECT_EQ(qo_database_name_parse(&d, std::string(255, 't').c_str(), 0, 0, 0), 0);
  EXPECT_EQ(qo_database_name_parse(&d, "", 0, 0, 0), -1);
  EXPECT_EQ(qo_database_name_parse(&d, nullptr, 0, 0, 0), -1);
}

TEST(DatabaseSpec, StartUpFromTheEnvironment) {
  qo_database_uninit();
  unsetenv("QOOBJEDITHOME");
  setenv("QODATABASE", "-", 1);
  // The count itself triggers start-up, which reads QODATABASE. Each case therefore closes
  // everything before it sets the variable and counts again.
  EXPECT_EQ(qo_database_num_loaded(), 0);
  EXPECT_EQ(qo_database_is_init(), 1);
  qo_database_uninit();
  // Default start-up opens the built-in database; later entries open after it.
  setenv("QODATABASE", "builtin(objtypes=gcs, rectypes=dat)", 1);
  EXPECT_EQ(qo_database_num_loaded(), 1);  // the request lies within the first: reused
  qo_database_uninit();
  setenv("QODATABASE", "builtin(objtypes=gcs)", 1);
  EXPECT_EQ(qo_database_num_loaded(), 2);  // all record types: not within the narrowed mask
  qo_database_uninit();
  setenv("QODATABASE", "objedit@/a;-;builtin", 1);
  // The dash withholds the default built-in database, so the one loaded comes from the entry after
  // it.
  EXPECT_EQ(qo_database_num_loaded(), 1);
  EXPECT_EQ(qo_database_id_by_type("builtin"), qo_database_id(0));
  qo_database_uninit();
  unsetenv("QODATABASE");
  EXPECT_EQ(qo_database_num_loaded(), 1);
  qo_database_uninit();
}

TEST(DatabaseSpec, LanguagesOpenOneDatabaseEach) {
  qo_database_uninit();
  // The languages must be set before start-up opens the list. One entry then gives three
  // databases: one without a language, then "de", then "fr" at position 2.
  EXPECT_EQ(qo_database_language_set("de;fr"), 2);
  qo_database_init("-;builtin(objtypes=gcs)", 0, 0);
  // The built-in database matches any path, so the language copies are separate databases.
  EXPECT_EQ(qo_database_num_loaded(), 3);
  qo_database_desc d;
  ASSERT_EQ(qo_database_info(qo_database_id(2), &d), 0);
  EXPECT_STREQ(d.language, "fr");
  char buf[128];
  EXPECT_STREQ(qo_database_language_get(buf), "de;fr");
  // The language list outlives uninit unless it is cleared, and would multiply the databases of
  // later tests.
  qo_database_language_set(nullptr);
  qo_database_uninit();
}

TEST(DatabaseSpec, ObjectEditHome) {
  qo_objedithome_setdir("/home/me/defs/");
  EXPECT_STREQ(qo_objedithome_getdir(), "/home/me/defs");
  // With the trailing slash removed the path has 13 characters, so index 12 is the last letter and
  // 13 the terminator.
  EXPECT_EQ(qo_objedithome_getdir_u()[12], u's');
  EXPECT_EQ(qo_objedithome_getdir_u()[13], 0);
  // A path that is too long leaves the home empty; it is not cut.
  qo_objedithome_setdir(std::string(768, 'a').c_str());
  EXPECT_STREQ(qo_objedithome_getdir(), "");
  const char16_t home[] = u"C:\\defs\\";
  qo_objedithome_setdir_u(reinterpret_cast<const qo_uchar*>(home));
  EXPECT_STREQ(qo_objedithome_getdir(), "C:\\defs");
  qo_objedithome_setdir(nullptr);
  EXPECT_EQ(qo_db_objedit_check(0x1FFFFFFF, 0x1FFF), -1);  // no home: nothing opened
}

#ifdef QUILLET_MORVANE_REVISION
TEST(DatabaseSpec, MorvaneLanguageHoldsSevenCharacters) {
  // The language is cut to fit and parsing still succeeds, unlike an overlong type or path.
  qo_database_desc d = parse("x(language=portuguese)");
  EXPECT_STREQ(d.language, "portugu");
}
#endif

}  // namespace
