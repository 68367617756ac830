// Error record, message table, report formatting, callback and log of the
// coordinate-system core. The log reads its settings once per process, so the log tests
// run their reports in a fresh child process (death-test machinery, threadsafe style).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "crs/core/qo_error.h"

namespace {

// qo_err_clear fills the record, since e starts out indeterminate. Tests that check several
// reports in one record call this again between them, because a held report blocks later ones that
// are not more severe.
qo_errext cleared()
{
    qo_errext e;
    qo_err_clear(&e);
    return e;
}

// A file that cannot be opened yields an empty string rather than a failure, so a caller has to
// look for expected text to know that the file was written.
std::string read_file(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace

TEST(ErrorRecord, KeepsTheMostSevereReport)
{
    qo_errext e = cleared();
    qo_err_arg(&e, QO_ERR_LEVEL_WARNING, 8, 354, "first", 's', "a");
    // Same level as the report already held, so it must not replace it: on a tie the first report
    // wins.
    qo_err_arg(&e, QO_ERR_LEVEL_WARNING, 8, 305, "second", 's', "b");
    qo_err_set(&e, QO_ERR_LEVEL_INFO, 8, 1, "third");
    EXPECT_EQ(e.level, 2);
    EXPECT_EQ(e.code, 354);
    EXPECT_STREQ(e.name, "first");
    // An error (4) outranks the held warning (2), so all fields change together. No value is
    // passed here, so the message is the table's text for code 456.
    qo_err_set(&e, QO_ERR_LEVEL_ERROR, 16, 456, "fourth");
    EXPECT_EQ(e.level, 4);
    EXPECT_EQ(e.category, 16);
    EXPECT_EQ(e.code, 456);
    EXPECT_STREQ(e.name, "fourth");
    EXPECT_STREQ(e.message, "Null WKT string");
    qo_err_clear(&e);
    EXPECT_EQ(e.level, 0);
    EXPECT_STREQ(e.message, "");
    qo_err_set(nullptr, 4, 8, 1, "no record");  // allowed
}

TEST(ErrorRecord, FormatsOneValueByType)
{
    qo_errext e = cleared();
    // Type 'x' prints lower-case hexadecimal without a prefix, so 255 becomes ff. The value's text
    // stands alone as the message, without the text of code 310.
    qo_err_arg(&e, 4, 8, 310, "f", 'x', 255);
    EXPECT_STREQ(e.message, "ff");
    e = cleared();
    // The double comes out in its short form, not with the digits of its nearest binary value.
    qo_err_arg(&e, 4, 8, 310, "f", 'f', 0.1);
    EXPECT_STREQ(e.message, "0.1");
    e = cleared();
    qo_err_arg(&e, 4, 8, 310, "f", 'd', -17);
    EXPECT_STREQ(e.message, "-17");
    e = cleared();
    qo_err_arg(&e, 4, 8, 310, "f", '?', 5);  // unknown type: the code's text
    EXPECT_STREQ(e.message, "Invalid num_values argument for array");

    // Name and message are each cut to their first 255 characters, so 400 characters of input must
    // neither overflow the record nor be rejected.
    const std::string long_text(400, 'n');
    e = cleared();
    qo_err_arg(&e, 4, 8, 310, long_text.c_str(), 's', long_text.c_str());
    EXPECT_EQ(std::string(e.message), long_text.substr(0, 255));
    EXPECT_EQ(std::string(e.name), long_text.substr(0, 255));

    char buf[QO_ERR_TEXT_SIZE];
    // 4096 is 0x1000. The result is returned as well as written to buf, and a null buffer gives
    // null back.
    EXPECT_STREQ(qo_err_buf(buf, 0, 'x', 4096), "1000");
    EXPECT_EQ(qo_err_buf(nullptr, 0, 'd', 1), nullptr);
}

TEST(ErrorRecord, FormattedMessageFollowsTheCodeText)
{
    qo_errext e = cleared();
    // Unlike qo_err_arg, where the value replaces the code's text, the formatted part is appended
    // after the text and a colon. Plain %f prints six decimals, hence -1.000000.
    qo_err_fmt(&e, 4, 8, 304, "qo_linunit_new_errext", "%s: %f", "Meter", -1.0);
    EXPECT_STREQ(e.message, "Unit factor argument is <= 0: Meter: -1.000000");
    const std::string long_text(400, 'z');
    e = cleared();
    qo_err_fmt(&e, 4, 8, 304, "f", "%s", long_text.c_str());
    // The 255-character limit covers the code's text and the formatted part together.
    EXPECT_EQ(std::strlen(e.message), 255u);
}

TEST(MessageTable, HoldsEveryCodeInAscendingOrder)
{
    // The count leaves out the closing entry, which sits at index count with code -1. A new
    // message therefore means raising this number and keeping that entry last.
    EXPECT_EQ(qo_errtbl_en.count, 243);
    EXPECT_STREQ(qo_errtbl_en.language, "en");
    EXPECT_EQ(qo_msg_tbl_list[0], &qo_errtbl_en);
    EXPECT_EQ(qo_msg_tbl_list[1], nullptr);
    // Each code is compared with the one before it. The strict comparison also rules out duplicate
    // codes, and the closing -1 stays outside the loop because it would break the order.
    for (int i = 1; i < qo_errtbl_en.count; ++i)
        EXPECT_LT(qo_errlist_en[i - 1].code, qo_errlist_en[i].code) << i;
    EXPECT_EQ(qo_errlist_en[qo_errtbl_en.count].code, -1);
    EXPECT_STREQ(qo_errlist_en[qo_errtbl_en.count].text, "None");

    // The last two rows are codes without a message: the number itself becomes the text. So -1
    // gives "-1" and not the closing entry's "None".
    const struct {
        int code;
        const char* text;
    } samples[] = {
        {0, "No error"},
        {1, "No memory"},
        {135, "Coderange overlap"},
        {228, "Macro wrong type"},
        {310, "Invalid num_values argument for array"},
        {354, "Name too long"},
        {458, "Expecting ',' or '[' in WKT string"},
        {463, "Invalid syntax"},
        {522, "Cannot create directory"},
        {604, "Invalid parameter"},
        {721, "Geocent CRS not supported"},
        {805, "Null or invalid projcs string"},
        {999, "999"},
        {-1, "-1"},
    };
    char buf[QO_ERR_TEXT_SIZE];
    for (const auto& s : samples)
        EXPECT_STREQ(qo_err_num_to_str(buf, s.code), s.text) << s.code;
    EXPECT_EQ(qo_err_num_to_str(nullptr, 1), nullptr);
}

// The setter accepts an unknown language, a regional spelling and null alike, and the getter
// reports "en" after each of them.
TEST(MessageTable, EveryLanguageSelectsEnglish)
{
    char buf[64];
    qo_err_language_set("fr");
    EXPECT_STREQ(qo_err_language_get(buf), "en");
    qo_err_language_set("EN_us");
    EXPECT_STREQ(qo_err_language_get(buf), "en");
    qo_err_language_set(nullptr);
    EXPECT_STREQ(qo_err_language_get(buf), "en");
}

namespace {

// The report is copied by value, so a test can read it after the callback has returned without
// relying on how long the reported record lives.
struct Seen {
    int calls = 0;
    qo_errext last{};
};

// The user pointer comes back exactly as it was given to qo_msg_setrtn, so it must point to a Seen
// whenever this routine is installed.
int remember(void* user, qo_errext* report)
{
    auto* seen = static_cast<Seen*>(user);
    ++seen->calls;
    seen->last = *report;
    return 0;
}

}  // namespace

TEST(MessageCallback, ReceivesReportsPassingItsMasks)
{
    Seen seen;
    // A report has to pass both masks. The first one below has the right category but too low a
    // level, the second the right level but another category, so neither reaches the routine.
    qo_msg_setrtn(&seen, QO_ERR_LEVEL_ERROR, QO_ERR_CAT_ARGUMENT, remember);
    qo_err_set(nullptr, QO_ERR_LEVEL_WARNING, QO_ERR_CAT_ARGUMENT, 354, "warn");
    qo_err_set(nullptr, QO_ERR_LEVEL_ERROR, QO_ERR_CAT_MEMORY, 1, "memory");
    EXPECT_EQ(seen.calls, 0);
    // The record argument is null, yet the callback still gets a complete report with name and
    // message.
    qo_err_arg(nullptr, QO_ERR_LEVEL_ERROR, QO_ERR_CAT_ARGUMENT, 310, "array", 'd', 17);
    EXPECT_EQ(seen.calls, 1);
    EXPECT_STREQ(seen.last.name, "array");
    EXPECT_STREQ(seen.last.message, "17");

    // -1 keeps a mask; a null routine drops the user data and zeroes the other masks.
    qo_msg_setrtn(&seen, -1, 127, remember);
    void* user = nullptr;
    int level = 0, category = 0;
    qo_msg_rtn routine = nullptr;
    qo_msg_getrtn(&user, &level, &category, &routine);
    EXPECT_EQ(user, &seen);
    EXPECT_EQ(level, QO_ERR_LEVEL_ERROR);
    EXPECT_EQ(category, 127);
    EXPECT_EQ(routine, &remember);
    // The 5 is discarded because the routine is null, while -1 leaves the level mask at error.
    qo_msg_setrtn(&seen, -1, 5, nullptr);
    qo_msg_getrtn(&user, &level, &category, &routine);
    EXPECT_EQ(user, nullptr);
    EXPECT_EQ(level, QO_ERR_LEVEL_ERROR);
    EXPECT_EQ(category, 0);
    EXPECT_EQ(routine, nullptr);
    // The level mask outlived the previous call, so it is zeroed here to keep this process-wide
    // state from reaching later tests.
    qo_msg_setrtn(nullptr, 0, 0, nullptr);
}

// In the threadsafe style each child starts the test binary anew, so it reads the log settings
// afresh. The variables are unset afterwards because a test may set them in the parent, where they
// would carry over.
class LogTest : public ::testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
    void TearDown() override
    {
        unsetenv("QOLOGFILE");
        unsetenv("QOLOGLEVEL");
        unsetenv("QO_TEST_LOG_PATH");
    }
};

TEST_F(LogTest, DashWritesOneLinePerReportToStandardError)
{
    // The pattern is matched against the child's standard error. Anchored at both ends with a
    // single line break, it fails if a second line or other output appears.
    EXPECT_EXIT(
        {
            setenv("QOLOGFILE", "-", 1);
            qo_err_arg(nullptr, QO_ERR_LEVEL_WARNING, QO_ERR_CAT_ARGUMENT, 305, "qo_method_new_errext", 's',
                       "Foo");
            std::exit(0);
        },
        ::testing::ExitedWithCode(0),
        "^QO: [0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}\\.[0-9]{2}\\.[0-9]{2}: qo_method_new_errext \\[warning\\] "
        "Invalid method name argument: Foo\n$");
}

TEST_F(LogTest, LevelMaskSuppressesWarningsButNotTheRecordOrCallback)
{
    // The child re-runs this body: it takes the parent's path from the environment.
    if (!std::getenv("QO_TEST_LOG_PATH"))
        setenv("QO_TEST_LOG_PATH", ("/tmp/qo_log_level_" + std::to_string(getpid()) + ".log").c_str(), 1);
    const std::string path = std::getenv("QO_TEST_LOG_PATH");
    // Drops what an earlier run may have left, so that text found later comes from this child. The
    // child repeats this line too, before it makes its reports.
    std::remove(path.c_str());
    setenv("QOLOGFILE", path.c_str(), 1);
    // Level 4 lets only errors into the log, while the callback's mask 7 (1 + 2 + 4) passes all
    // three reports.
    setenv("QOLOGLEVEL", "4", 1);
    // The child's memory is out of the parent's reach, so its findings travel in the exit code: 0
    // only if the record holds the warning and the callback ran three times.
    EXPECT_EXIT(
        {
            Seen seen;
            qo_msg_setrtn(&seen, 7, 127, remember);
            qo_errext e;
            qo_err_clear(&e);
            qo_err_arg(&e, QO_ERR_LEVEL_WARNING, QO_ERR_CAT_ARGUMENT, 354, "quiet", 's', "x");
            qo_err_set(nullptr, QO_ERR_LEVEL_INFO, QO_ERR_CAT_ARGUMENT, 0, "quiet too");
            qo_err_arg(nullptr, QO_ERR_LEVEL_ERROR, QO_ERR_CAT_ARGUMENT, 310, "loud", 'd', 17);
            std::exit(e.level == 2 && seen.calls == 3 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    const std::string log = read_file(path);
    std::remove(path.c_str());
    EXPECT_EQ(log.find("quiet"), std::string::npos) << log;
    // The check above would also pass on an absent or empty file; this one proves that the log was
    // written and that the error got through.
    EXPECT_NE(log.find(" loud [error] Invalid num_values argument for array: 17\n"), std::string::npos) << log;
}

TEST_F(LogTest, ControlCharactersCannotForgeLines)
{
    // Line feed, carriage return and escape must appear as the visible text \x0a, \x0d and \x1b,
    // in the name as well as in the message. Four backslashes in the pattern's source match one in
    // the output.
    EXPECT_EXIT(
        {
            setenv("QOLOGFILE", "-", 1);
            qo_err_arg(nullptr, QO_ERR_LEVEL_ERROR, QO_ERR_CAT_STRING, 463, "name\nQO: forged", 's',
                       "text\r\nQO: forged\x1b[0m");
            std::exit(0);
        },
        ::testing::ExitedWithCode(0),
        "^QO: [^\n]*: name\\\\x0aQO: forged \\[error\\] Invalid syntax: "
        "text\\\\x0d\\\\x0aQO: forged\\\\x1b\\[0m\n$");
}

TEST_F(LogTest, UnopenableFileStopsLogging)
{
    // The empty pattern demands silence on standard error: a log that cannot be opened neither
    // complains nor falls back to that stream. The record is still filled, as the exit code shows.
    EXPECT_EXIT(
        {
            setenv("QOLOGFILE", "/nonexistent-dir/qo.log", 1);
            qo_errext e;
            qo_err_clear(&e);
            qo_err_set(&e, QO_ERR_LEVEL_ERROR, 8, 1, "first");
            qo_err_set(nullptr, QO_ERR_LEVEL_ERROR, 8, 1, "second");
            std::exit(e.level == 4 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "^$");
}
