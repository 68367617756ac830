// Tests of the path layer: path strings and their bounds, directory creation, small
// text files, reading only regular files, directory walks and listings, the installation
// data directories and the data home (several directories, case-insensitive lookup, names
// kept inside it).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "crs/core/qo_path.h"
#include "crs/core/qo_unicode.h"

namespace fs = std::filesystem;

namespace {

// The result owns its text, since buf is gone on return. A caller that passes u(...).c_str() must
// use the pointer within the same expression, because the temporary string dies at its end.
std::u16string u(const char *s) {
  qo_uchar buf[QO_PATH_SIZE_U];
  qo_str_utf8_to_uni(buf, s, QO_PATH_SIZE_U);
  return std::u16string(buf);
}

std::string utf8(const qo_uchar *s) {
  char buf[QO_PATH_SIZE];
  qo_str_uni_to_utf8(buf, s, QO_PATH_SIZE);
  return buf;
}

// Sets or unsets an environment variable for the life of the object.
class EnvVar {
 public:
  // The name is kept as a pointer, so it must outlive the object; the tests pass literals. The old
  // value is copied before setenv runs, because a pointer from getenv may not survive a change to
  // the environment.
  EnvVar(const char *name, const char *value) : name_(name) {
    if (const char *old = std::getenv(name)) old_ = old;
    if (value) setenv(name, value, 1); else unsetenv(name);
  }
  // Objects for one name nest: in InstallationDataDirectories, lower_set ends first and restores
  // the unset state that lower had made, then lower restores what the process started with.
  ~EnvVar() {
    if (old_) setenv(name_, old_->c_str(), 1); else unsetenv(name_);
  }

 private:
  const char *name_;
  // Empty means the variable did not exist, which the destructor must tell apart from a variable
  // set to an empty string.
  std::optional<std::string> old_;
};

// A fresh temporary directory, removed with everything below it.
class TempDir : public testing::Test {
 protected:
  // mkdtemp replaces the X letters in place, so the template has to be a writable array, and root_
  // is taken from it afterwards. A fatal failure here makes GoogleTest skip the test body.
  void SetUp() override {
    char tmpl[] = "/tmp/qo_path_testXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root_ = tmpl;
  }
  void TearDown() override { fs::remove_all(root_); }

  std::string path(const std::string &rel) const { return root_ + "/" + rel; }
  // Missing parent directories are made first, so a test can name a nested file directly. The
  // temporary stream is closed at the end of its statement, so the file is complete on return.
  void write(const std::string &rel, const std::string &text) const {
    fs::create_directories(fs::path(path(rel)).parent_path());
    std::ofstream(path(rel)) << text;
  }

  std::string root_;
};

// Takes over the vector: the strings are copied out before it is destroyed, so the caller must not
// use it again. Elements are read as char text, which rules out the UTF-16 lists of qo_dir_list_u.
std::vector<std::string> listing(qo_vector *v) {
  std::vector<std::string> out;
  for (int i = 0; i < qo_vector_length(v); ++i) out.emplace_back(static_cast<char *>(qo_vector_get_ptr(v, i)));
  qo_vector_destroy(v);
  return out;
}

}  // namespace

TEST(PathStrings, BaseDirAndExtension) {
  // The last separator of either kind marks the start of the name; here that is the backslash.
  EXPECT_STREQ(qo_path_basename("a/b\\c.txt"), "c.txt");
  EXPECT_STREQ(qo_path_basename("plain"), "plain");
  EXPECT_EQ(qo_path_basename(nullptr), nullptr);

  // A path without a separator answers ".", but a separator at the very start leaves nothing
  // before it, so "/name" answers an empty string. Empty and null paths do the same.
  struct { const char *path, *dir; } dirs[] = {
      {"name", "."}, {"/name", ""}, {"a\\b/c", "a\\b"}, {"", ""}, {nullptr, ""}};
  for (auto &c : dirs) {
    // The buffer starts with other text so that a call which wrote nothing could not pass the rows
    // that expect an empty string.
    char dst[QO_PATH_SIZE] = "junk";
    EXPECT_STREQ(qo_path_dirname(dst, c.path), c.dir) << (c.path ? c.path : "(null)");
  }
  EXPECT_EQ(qo_path_dirname(nullptr, "a/b"), nullptr);
  char dst[QO_PATH_SIZE];
  // The whole path has 801 characters, more than a path buffer holds, but its directory part has
  // 700. The size limit therefore applies to the result and not to the input.
  std::string deep = std::string(700, 'd') + "/" + std::string(100, 'f');
  EXPECT_EQ(qo_path_dirname(dst, deep.c_str()), dst);
  EXPECT_EQ(std::string(dst), std::string(700, 'd'));
  deep = std::string(780, 'd') + "/f";  // its directory part alone is too long: no cut
  EXPECT_STREQ(qo_path_dirname(dst, deep.c_str()), "");

  EXPECT_STREQ(qo_path_ext_get("x/grid.GSB"), "GSB");
  EXPECT_EQ(qo_path_ext_get("a.d/file"), nullptr);  // the dot is in the directory part
}

TEST(PathStrings, ExtensionSetAndJoin) {
  // An extension that differs is appended, not substituted: "grid.las" becomes "grid.las.gsb". An
  // empty or null extension leaves the path alone and still counts as success.
  struct { const char *path, *ext, *out; } exts[] = {
      {"grid.GSB", "gsb", "grid.GSB"},          // same extension in other case: unchanged
      {"grid.las", ".gsb", "grid.las.gsb"},     // leading point of ext dropped
      {"grid", "gsb", "grid.gsb"},
      {"grid", "", "grid"},
      {"grid", nullptr, "grid"},
  };
  for (auto &c : exts) {
    char p[QO_PATH_SIZE];
    std::strcpy(p, c.path);
    EXPECT_EQ(qo_path_ext_set(p, c.ext), 0);
    EXPECT_STREQ(p, c.out);
  }

  // A slash is put between the parts unless the directory is empty or already ends in a separator
  // of either kind.
  struct { const char *dir, *name, *out; } joins[] = {
      {"", "name", "name"}, {"dir\\", "n", "dir\\n"}, {"dir/", "n", "dir/n"}, {"dir", "n", "dir/n"}};
  for (auto &c : joins) {
    char p[QO_PATH_SIZE];
    std::strcpy(p, c.dir);
    EXPECT_EQ(qo_path_dircat(p, c.name), 0);
    EXPECT_STREQ(p, c.out);
    // qo_path_dircat appended in place, so the directory is copied in again before qo_path_filecat
    // is held to the same result.
    std::strcpy(p, c.dir);
    EXPECT_EQ(qo_path_filecat(p, c.name), 0);
    EXPECT_STREQ(p, c.out);
  }

  char p[QO_PATH_SIZE] = "a\\b/c";
  // Type 2 turns the separators into backslashes and type 0 into slashes; the second call works on
  // what the first one left.
  qo_path_fix(p, 2);
  EXPECT_STREQ(p, "a\\b\\c");
  qo_path_fix(p, 0);
  EXPECT_STREQ(p, "a/b/c");
  EXPECT_EQ(qo_path_sep_char_type(2), '\\');
  // A type number outside the known ones falls back to the slash.
  EXPECT_EQ(qo_path_sep_char_type(7), '/');
}

TEST(PathStrings, AppendsStopAtThePathBuffer) {
  char p[QO_PATH_SIZE];
  std::string dir(760, 'd');
  std::strcpy(p, dir.c_str());
  EXPECT_EQ(qo_path_dircat(p, "1234567"), -1);  // 760 + 1 + 7 = 768 characters: no room
  // A refused append leaves the text as it was. The next call relies on that: it starts from the
  // same 760 characters and adds 1 + 6 to reach 767, the longest text that fits beside the
  // terminator.
  EXPECT_EQ(std::string(p), dir);
  EXPECT_EQ(qo_path_filecat(p, "123456"), 0);   // exactly 767
  EXPECT_EQ(std::strlen(p), 767u);
  // The point and one letter would need 769 characters, so the call is refused and the length
  // stays at 767.
  EXPECT_EQ(qo_path_ext_set(p, "x"), -1);
  EXPECT_EQ(std::strlen(p), 767u);

  std::u16string udir(250, u'd');
  qo_uchar up[QO_PATH_SIZE_U];
  // The extra element copied is the terminator.
  std::copy(udir.c_str(), udir.c_str() + udir.size() + 1, up);
  // The limit is counted in UTF-16 units here: 250 + 1 + 5 = 256 leaves no room for the
  // terminator, while the four-letter name below gives 255 and fits.
  EXPECT_EQ(qo_path_dircat_u(up, u"12345"), -1);
  EXPECT_EQ(std::u16string(up), udir);
  EXPECT_EQ(qo_path_filecat_u(up, u"1234"), 0);
  EXPECT_EQ(qo_strlen_u(up), 255);
}

TEST(PathStrings, Utf16Twins) {
  EXPECT_EQ(std::u16string(qo_path_basename_u(u"a\\b/é.gsb")), u"é.gsb");
  qo_uchar dst[QO_PATH_SIZE_U];
  EXPECT_EQ(std::u16string(qo_path_dirname_u(dst, u"a\\b/c")), u"a\\b");
  EXPECT_EQ(std::u16string(qo_path_ext_get_u(u"x.Gsb")), u"Gsb");
  qo_uchar p[QO_PATH_SIZE_U] = u"grid.GSB";
  qo_path_ext_set_u(p, u".gsb");
  EXPECT_EQ(std::u16string(p), u"grid.GSB");
  // As in the char version, the new extension goes after the old one instead of replacing it.
  qo_path_ext_set_u(p, u"tmp");
  EXPECT_EQ(std::u16string(p), u"grid.GSB.tmp");
}

using PathFiles = TempDir;

TEST_F(PathFiles, TypesAndDirectoryCreation) {
  write("f.txt", "x");
  // The answers are 1 for a regular file, 2 for a directory, 0 for a missing path and 3 for
  // something else, such as a device.
  EXPECT_EQ(qo_path_type(path("f.txt").c_str()), 1);
  EXPECT_EQ(qo_path_type(root_.c_str()), 2);
  EXPECT_EQ(qo_path_type(path("missing").c_str()), 0);
  EXPECT_EQ(qo_path_type("/dev/null"), 3);
  EXPECT_EQ(qo_path_dir_exists_u(u(root_.c_str()).c_str()), 1);
  EXPECT_EQ(qo_path_file_exists_u(u(path("f.txt").c_str()).c_str()), 1);

  EXPECT_EQ(qo_path_make_dir(path("p/q").c_str(), 0), -1);  // no parents
  EXPECT_EQ(qo_path_make_dir(path("p/q\\r").c_str(), 1), 0);  // absolute, both separators
  EXPECT_TRUE(fs::is_directory(path("p/q/r")));

  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  // The working directory belongs to the whole process and must be put back before TearDown
  // removes this one. The calls up to the chdir back use EXPECT, so a failure among them cannot
  // return early and leave the process here.
  ASSERT_EQ(chdir(root_.c_str()), 0);
  EXPECT_EQ(qo_path_make_dir("rel/a/b", 1), 0);  // relative to the current directory
  bool made = fs::is_directory(path("rel/a/b"));
  EXPECT_EQ(qo_path_make_dir("rel/a/b", 1), 0);  // all there already
  ASSERT_EQ(chdir(cwd), 0);
  EXPECT_TRUE(made);

  EXPECT_EQ(qo_path_file_delete(path("f.txt").c_str()), 0);
  EXPECT_EQ(qo_path_file_delete(path("f.txt").c_str()), -1);
}

TEST_F(PathFiles, SmallTextFiles) {
  std::string f = path("d1/d2/value.txt");
  EXPECT_EQ(qo_path_save_str(f.c_str(), "a\tb", 0), -1);  // directory missing
  // A last argument of 1 makes the missing directories d1/d2 first.
  EXPECT_EQ(qo_path_save_str(f.c_str(), "a\tb", 1), 0);
  char buf[64];
  EXPECT_EQ(qo_path_load_str(f.c_str(), buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "a b");

  write("lines.txt", "  one\n\ttwo\r\nthree \n");
  EXPECT_EQ(qo_path_load_str(path("lines.txt").c_str(), buf, sizeof buf), 0);
  // The outer blanks are gone and the line feed with its tab has become one space. The carriage
  // return stays, while the line feed after it is dropped.
  EXPECT_STREQ(buf, "one two\rthree");
  // A size of 6 leaves one byte for the terminator, so the text read is two blanks and "one",
  // which trims to "one".
  EXPECT_EQ(qo_path_load_str(path("lines.txt").c_str(), buf, 6), 0);  // 5 bytes read
  EXPECT_STREQ(buf, "one");

  EXPECT_EQ(qo_path_load_str(path("none").c_str(), buf, sizeof buf), -1);
  // A failed load also empties the buffer, which still held "one" from the call before.
  EXPECT_STREQ(buf, "");
  EXPECT_EQ(qo_path_load_str("", buf, sizeof buf), -1);
  EXPECT_EQ(qo_path_save_str(f.c_str(), nullptr, 0), -1);
}

// Only a regular file is opened for reading: a FIFO would block the reader until a writer came,
// a device (or a link to one) would never end. Writing modes are unchanged. Answers the count
// of rows that went wrong.
int regular_file_failures(const std::function<std::string(const char *)> &path) {
  // Links are judged by their target, so to_plain opens while to_pipe and zero do not. The empty
  // name resolves to the temporary directory itself, which must be refused as well.
  const struct {
    const char *name;
    bool opens;
  } rows[] = {{"plain.txt", true}, {"to_plain", true}, {"pipe", false}, {"to_pipe", false},
              {"zero", false},     {"", false},        {"missing", false}};
  int failures = 0;
  for (const auto &r : rows) {
    for (const char *mode : {"r", "rb", "r+"}) {
      FILE *f = qo_path_fopen(path(r.name).c_str(), mode);
      // Counts a mismatch in both directions: a refused regular file and an opened special file.
      if ((f != nullptr) != r.opens) {
        std::fprintf(stderr, "%s %s\n", r.name, mode);
        ++failures;
      }
      if (f) {
        // plain.txt holds "12345", so its size is 5 through the link too.
        if (qo_path_fsize(f) != 5) ++failures;
        std::fclose(f);
      }
    }
  }
  for (const char *name : {"/dev/zero", "/dev/null"})
    if (qo_path_fopen(name, "r") != nullptr) ++failures;
  char buf[16];
  // qo_path_load_str must refuse the FIFO as well, rather than wait for a writer.
  if (qo_path_load_str(path("pipe").c_str(), buf, sizeof buf) != -1) ++failures;
  // Mode "w" must still create a file that does not exist yet; the append below then opens that
  // same file.
  FILE *w = qo_path_fopen(path("new.txt").c_str(), "w");
  if (!w || std::fputs("abc", w) < 0) ++failures;
  if (w) std::fclose(w);
  FILE *a = qo_path_fopen(path("new.txt").c_str(), "a");
  if (!a) ++failures;
  if (a) std::fclose(a);
  if (qo_path_fsize(nullptr) != -1) ++failures;
  return failures;
}

// The rows run in a child under an alarm, so that an open that blocked fails the test rather
// than hanging it.
TEST_F(PathFiles, ReadingOpensOnlyRegularFiles) {
  write("plain.txt", "12345");
  // Nothing opens the FIFO for writing, so a plain blocking open for reading would wait until the
  // alarm.
  ASSERT_EQ(mkfifo(path("pipe").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", path("zero"));
  fs::create_symlink(path("pipe"), path("to_pipe"));
  fs::create_symlink(path("plain.txt"), path("to_plain"));
  // This style runs the test binary again for the child, which repeats the setup above with a
  // temporary directory of its own.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto at = [this](const char *rel) { return path(rel); };
  // If an open blocks, SIGALRM kills the child after 20 seconds, and a death by signal does not
  // match ExitedWithCode(0). Otherwise the failure count is the exit status; it stays far below
  // 256, so it cannot wrap round to 0.
  EXPECT_EXIT(
      {
        alarm(20);
        std::_Exit(regular_file_failures(at));
      },
      testing::ExitedWithCode(0), "");
}

TEST_F(PathFiles, WalksAndSortedListings) {
  write("B.txt", "");
  write("a.TXT", "");
  write("c.dat", "");
  write("sub/d.txt", "");
  // The name matches "*.txt", so the link would appear in the listings below if it were not
  // skipped.
  fs::create_symlink(path("gone"), path("0dangling.txt"));  // cannot be examined: passed over

  // Both the pattern and the sort order ignore case: a byte order would put "B.txt" before
  // "a.TXT".
  EXPECT_EQ(listing(qo_dir_list(root_.c_str(), "*.txt", 0)),
            (std::vector<std::string>{path("a.TXT"), path("B.txt")}));
  EXPECT_EQ(listing(qo_dir_list(root_.c_str(), "*.txt", 1)),
            (std::vector<std::string>{path("a.TXT"), path("B.txt"), path("sub/d.txt")}));
  // A null pattern matches every name. The three entries are B.txt, a.TXT and c.dat; the directory
  // sub and the dangling link are not listed.
  EXPECT_EQ(listing(qo_dir_list(root_.c_str(), nullptr, 0)).size(), 3u);
  EXPECT_TRUE(listing(qo_dir_list("", "*", 0)).empty());

  // The elements are UTF-16 text of a fixed size, so listing() cannot read them; the test converts
  // one element with utf8() and destroys the vector itself.
  qo_vector *uv = qo_dir_list_u(u(root_.c_str()).c_str(), "*.TXT", 1);
  ASSERT_EQ(qo_vector_length(uv), 3);
  EXPECT_EQ(qo_vector_elemsize(uv), QO_DIR_LIST_ELEM_U);
  EXPECT_EQ(utf8(static_cast<qo_uchar *>(qo_vector_get_ptr(uv, 2))), path("sub/d.txt"));
  qo_vector_destroy(uv);

  char out[QO_PATH_SIZE] = "untouched";
  EXPECT_EQ(qo_dir_find_file(root_.c_str(), "C.DAT", out, 0), 1);
  // The answer is the name as stored on disk, not the spelling asked for, and without its
  // directory.
  EXPECT_STREQ(out, "c.dat");
  std::strcpy(out, "untouched");
  // d.txt lies in sub, so the search without recursion misses it and must leave the output
  // untouched; the recursive one below finds it.
  EXPECT_EQ(qo_dir_find_file(root_.c_str(), "d.txt", out, 0), 0);
  EXPECT_STREQ(out, "untouched");
  EXPECT_EQ(qo_dir_find_file(root_.c_str(), "d.txt", out, 1), 1);

  // A non-zero callback result ends the whole walk and is returned.
  int calls = 0;
  // The counter travels through ctx. The first entry answers 0 and the second 42, so a count of 2
  // with four files under the root shows that the walk stopped there.
  auto stop = [](void *ctx, const qo_uchar *) { return ++*static_cast<int *>(ctx) == 2 ? 42 : 0; };
  EXPECT_EQ(qo_dir_process(root_.c_str(), nullptr, &calls, 1, stop), 42);
  EXPECT_EQ(calls, 2);
}

TEST_F(PathFiles, InstallationDataDirectories) {
  // Both variables are cleared first, so that values from the environment of the test run cannot
  // change the results.
  EnvVar no_home("UNIXHOME", nullptr);
  EnvVar lower("installDir", nullptr);
  {
    // The data directory is reached from the installation directory through "..", and the
    // backslash comes out as a slash.
    EnvVar install("INSTALLDIR", "C:\\inst");
    char dst[QO_DATAHOME_SIZE] = "";
    qo_get_pelmar_data_dirs(dst);
    EXPECT_STREQ(dst, "C:/inst/../coordinatesystemsdata/qodata");
    // Text already in the buffer is kept, and the new entry follows it after a semicolon.
    std::strcpy(dst, "first");
    qo_get_pelmar_data_dirs(dst);
    EXPECT_STREQ(dst, "first;C:/inst/../coordinatesystemsdata/qodata");
  }
  {
    // With INSTALLDIR unset, the spelling installDir is used instead.
    EnvVar install("INSTALLDIR", nullptr);
    EnvVar lower_set("installDir", "/opt/x");
    char dst[QO_DATAHOME_SIZE] = "";
    qo_get_pelmar_data_dirs(dst);
    EXPECT_STREQ(dst, "/opt/x/../coordinatesystemsdata/qodata");
  }
  // The value loses its trailing blanks and gains "/qodata".
  write(".TOLV.properties", "other=1\nCoordinateSystemsData=/data/one  \n");
  write(".TOLV.properties.b", "CoordinateSystemsData\n");  // names the data without a path
  EnvVar home("UNIXHOME", root_.c_str());
  // Set on purpose, so that the result shows the properties file in the home directory taking
  // precedence over it.
  EnvVar install("INSTALLDIR", "/ignored");
  char dst[QO_DATAHOME_SIZE] = "";
  qo_get_pelmar_data_dirs(dst);
  EXPECT_STREQ(dst, "/data/one/qodata");

  // This text leaves 9 characters beside the terminator, but ";/data/one/qodata" needs 17. The
  // entry is left out whole rather than cut.
  std::string huge(QO_DATAHOME_SIZE - 10, 'x');  // no room for another entry: left out
  std::strcpy(dst, huge.c_str());
  qo_get_pelmar_data_dirs(dst);
  EXPECT_EQ(std::string(dst), huge);
}

TEST(DataHome, ListIsStoredAsGiven) {
  // The separator at the end of the list is removed. The list is shared by the whole process, so
  // the steps of this test depend on their order.
  qo_datahome_setdir("/a/b;/c/d/");
  EXPECT_STREQ(qo_datahome_getdir(), "/a/b;/c/d");
  EXPECT_EQ(std::u16string(qo_datahome_getdir_u()), u"/a/b;/c/d");
  {
    EnvVar env("QODATAHOME", "/from/env");  // read on first use only
    EXPECT_STREQ(qo_datahome_getdir(), "/a/b;/c/d");
  }
  qo_datahome_setdir(std::string(2047, 'x').c_str());
  EXPECT_EQ(std::strlen(qo_datahome_getdir()), 2047u);
  // One character more than the longest accepted list gives an empty list, not a shortened one.
  qo_datahome_setdir(std::string(2048, 'x').c_str());
  EXPECT_STREQ(qo_datahome_getdir(), "");
  // The UTF-16 setter feeds the same list: the final backslash is dropped, and the accented letter
  // reads back as two UTF-8 bytes.
  qo_datahome_setdir_u(u"/é\\");
  EXPECT_STREQ(qo_datahome_getdir(), "/\xC3\xA9");
  // The function's answer replaces the list set before it. Removing the function leaves the list
  // empty instead of bringing the earlier text back.
  qo_datahome_setfunc([] { return "/f"; });
  EXPECT_STREQ(qo_datahome_getdir(), "/f");
  qo_datahome_setfunc(nullptr);
  EXPECT_STREQ(qo_datahome_getdir(), "");
}

TEST(DataHomeDeathTest, FirstUseReadsTheEnvironment) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process with an unset cache
  EXPECT_EXIT(
      {
        setenv("QODATAHOME", "/x/y/;/z", 1);
        std::exit(std::strcmp(qo_datahome_getdir(), "/x/y/;/z") == 0 ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

// The files hold the name of their data directory as text, so a test can tell from the contents
// which one was opened. secret.gsb lies outside both directories, as bait for names that climb
// out.
class DataHomeFind : public TempDir {
 protected:
  void SetUp() override {
    TempDir::SetUp();
    write("one/ntv2/Grid.GSB", "one");
    write("two/ntv2/grid.gsb", "two");
    write("two/ntv2/only2.gsb", "two");
    write("two/ntv2/sub/deep.gsb", "deep");
    write("secret.gsb", "outside");
    // The first entry does not exist and the semicolon after it has blanks around it; the search
    // must pass over the one and ignore the others.
    std::string list = path("missing") + " ; " + path("one") + ";" + path("two");
    qo_datahome_setdir(list.c_str());
  }
  void TearDown() override {
    // The list outlives the fixture, so it is reset before the directories it names are removed.
    qo_datahome_setdir(nullptr);
    TempDir::TearDown();
  }
  // Mode 0 looks for the exact name and mode 1 ignores case. The output is emptied first so that a
  // result from an earlier call cannot satisfy a check.
  int find(const char *name, int mode, const char *sub1 = "ntv2") {
    out_[0] = 0;
    return qo_datahome_find(out_, sub1, nullptr, name, "gsb", mode);
  }
  char out_[QO_PATH_SIZE];
};

TEST_F(DataHomeFind, SearchesEachDirectoryInOrder) {
  EXPECT_EQ(find("grid", 0), 1);  // exact name: only the second directory has it
  EXPECT_EQ(out_, path("two/ntv2/grid.gsb"));
  EXPECT_EQ(find("GRID", 1), 1);  // case-insensitive: the first directory wins
  EXPECT_EQ(out_, path("one/ntv2/Grid.GSB"));
  // A leading "dataset" in either case, followed by "-" or "_", is dropped before the lookup, so
  // this searches for "only2".
  EXPECT_EQ(find("DATASET-only2", 0), 1);
  EXPECT_EQ(out_, path("two/ntv2/only2.gsb"));
  EXPECT_EQ(find("dataset_sub/DEEP", 1), 1);
  EXPECT_EQ(out_, path("two/ntv2/sub/deep.gsb"));
  EXPECT_EQ(find("absent", 1), 0);
  // The file exists, but 2 is not a known mode, so nothing is found.
  EXPECT_EQ(find("grid", 2), 0);
  EXPECT_EQ(find("", 0), 0);
  // Without an output buffer the call still tells whether the file exists.
  EXPECT_EQ(qo_datahome_find(nullptr, "ntv2", nullptr, "only2", "gsb", 0), 1);

  // The extension may come with its point. The text "one" read below proves that the first
  // directory's Grid.GSB was opened.
  FILE *f = qo_datahome_open(nullptr, "ntv2", nullptr, "GRID", ".gsb", 1);
  ASSERT_NE(f, nullptr);
  char text[8] = {};
  EXPECT_EQ(std::fread(text, 1, sizeof text - 1, f), 3u);
  EXPECT_STREQ(text, "one");
  std::fclose(f);
  EXPECT_EQ(qo_datahome_open(nullptr, "ntv2", nullptr, "absent", "gsb", 0), nullptr);
}

TEST_F(DataHomeFind, NamesCannotLeaveTheDataHome) {
  // secret.gsb exists two levels up from each ntv2 folder and at an absolute path.
  std::string absolute = path("secret");
  // The rows climb directly, climb after a real folder, climb behind the dropped prefix with
  // backslashes, start at a root with either separator, or end without a file name.
  for (const char *name : {"../../secret", "sub/../../../secret", "dataset_..\\..\\secret", absolute.c_str(),
                           "\\secret", "sub/"}) {
    EXPECT_EQ(find(name, 0), 0) << name;
    EXPECT_EQ(find(name, 1), 0) << name;
  }
  // The folder argument is confined too: ".." from one or two would reach secret.gsb directly.
  EXPECT_EQ(find("secret", 0, ".."), 0);
  EXPECT_EQ(find("..grid", 0), 0);   // a name that merely begins with dots is a name
  // Once the file exists the same name is found, so the miss above came from its absence and not
  // from a refusal.
  write("one/ntv2/..grid.gsb", "");
  EXPECT_EQ(find("..grid", 0), 1);
}

TEST_F(DataHomeFind, EmptyEntriesDoNotSearchTheCurrentDirectory) {
  write("cwd/ntv2/here.gsb", "");
  // The list has an empty entry at both ends. Joined as it stands, such an entry would give the
  // relative path ntv2/here.gsb, which exists under the directory entered below.
  qo_datahome_setdir((";" + path("two") + ";").c_str());
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_EQ(chdir(path("cwd").c_str()), 0);
  // The result is checked after the working directory is back, so that a failure cannot leave the
  // process inside a directory about to be removed.
  int found = find("here", 0);
  ASSERT_EQ(chdir(cwd), 0);
  EXPECT_EQ(found, 0);
}

TEST_F(DataHomeFind, LongEntriesAreMissesNotOverruns) {
  // The first entry alone exceeds a path buffer, yet the list of about 1757 characters stays under
  // its limit of 2047 and is stored whole. The search must get past both long entries to reach the
  // third.
  std::string list = std::string(1000, 'L') + ";" + path("one") + "/" + std::string(700, 'x') + ";" + path("two");
  qo_datahome_setdir(list.c_str());
  ASSERT_EQ(std::string(qo_datahome_getdir()), list);
  EXPECT_EQ(find("grid", 1), 1);
  EXPECT_EQ(out_, path("two/ntv2/grid.gsb"));
}

TEST(Platform, BoundedFormatting) {
  char buf[8];
  // Unlike the standard snprintf, which would answer the 20 characters needed, this returns the 7
  // that were written.
  EXPECT_EQ(qo_snprintf(buf, sizeof buf, "%s", "twenty characters!!!"), 7);
  EXPECT_STREQ(buf, "twenty ");
  EXPECT_EQ(qo_snprintf(buf, sizeof buf, "%d", 42), 2);
  EXPECT_STREQ(buf, "42");
  char *dup = qo_sysmem_strdup("abc");
  EXPECT_STREQ(dup, "abc");
  // The copy comes from the library's system allocator, so it goes back through the matching free.
  qo_sysmem_free(dup);
  EXPECT_EQ(qo_sysmem_strdup(nullptr), nullptr);
}
