// The math, string and statistics functions called through SQL on a connection with the
// built extension loaded: results as SQLite renders them, exact error texts, and standard
// deviations against a two-pass computation made here.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/sqlite_fixture.h"

namespace {

// Runs each function through real SQL and compares what comes back, mostly from tables of
// statements and expected answers walked in a loop. Rows and error texts come through q() as one
// string, set-up statements go through exec(), where an empty string means success, and number()
// fetches a double for checks that text would round. The aggregate tests fill tables first and
// then compare with deviations worked out by hand or in C++. A failed load in SetUp() is fatal, so
// GoogleTest skips the test body.
class ScalarFunctions : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(conn_.loaded()) << conn_.load_error(); }
    std::string q(const std::string& sql) { return conn_.query(sql); }
    // Runs every statement of SQL; "" or "ERROR: <message>".
    std::string exec(const std::string& sql)
    {
        char* err = nullptr;
        const int rc = sqlite3_exec(conn_.db(), sql.c_str(), nullptr, nullptr, &err);
        std::string out = rc == SQLITE_OK ? "" : std::string("ERROR: ") + (err ? err : "");
        // The message was allocated by SQLite and is already copied into out; on success err is
        // still null, which sqlite3_free accepts.
        sqlite3_free(err);
        return out;
    }
    // Uses EXPECT checks because GoogleTest's ASSERT macros need a function returning void.
    double number(const std::string& sql)
    {
        sqlite3_stmt* st = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(conn_.db(), sql.c_str(), -1, &st, nullptr), SQLITE_OK);
        EXPECT_EQ(sqlite3_step(st), SQLITE_ROW);
        // Checked before the value is read, since sqlite3_column_double would quietly turn NULL or
        // text into a number.
        EXPECT_EQ(sqlite3_column_type(st, 0), SQLITE_FLOAT);
        const double v = sqlite3_column_double(st, 0);
        sqlite3_finalize(st);
        return v;
    }
    qtest::SqliteWithQuillet conn_;
};

// Columns are joined by | and rows by a newline. NULL renders as an empty string, just like '', so
// statements that must tell them apart ask IS NULL.
struct Case {
    const char* sql;
    const char* expected;
};


TEST_F(ScalarFunctions, ArgumentTypesNullsAndIntegerArithmetic)
{
    // The remainder takes the sign of the dividend: mod(7, -3) is 1 and mod(-7, 3) is -1. Text
    // holding an integer is accepted, but a real is refused even when whole, as 2.0 is.
    const Case cases[] = {
        {"SELECT sign('-3'), sign(2.5), sign(0.0), typeof(sign(-7))", "-1|1|0|integer"},
        {"SELECT sign(NULL), mod(NULL, 2), power(2, NULL), round(1.5, NULL)", "|||"},
        {"SELECT sign('abc')", "ERROR: Invalid argument type for sign"},
        {"SELECT floor(x'01')", "ERROR: Invalid argument type for floor"},
        {"SELECT mod(7, -3), mod(-7, 3), mod('9', 4), typeof(mod(7, 3))", "1|-1|1|integer"},
        {"SELECT mod(7.5, 2)", "ERROR: Invalid argument type for mod"},
        {"SELECT mod(7, 2.0)", "ERROR: Invalid argument type for mod"},
        // No remainder by zero, and the one quotient that overflows has the remainder 0.
        {"SELECT mod(5, 0) IS NULL, mod(-9223372036854775807 - 1, -1)", "1|0"},
        {"SELECT floor(-1.5), ceiling(-1.5), floor(3), ceiling('2.1')", "-2.0|-1.0|3.0|3.0"},
        {"SELECT ApproxEq('x', 1)", "ERROR: Invalid argument type for ApproxEq"},
        {"SELECT tanh('y')", "ERROR: Invalid argument type for tanh"},
    };
    for (const Case& c : cases) EXPECT_EQ(q(c.sql), c.expected) << c.sql;
}

TEST_F(ScalarFunctions, RoundAndTruncateWorkOnPowersOfTen)
{
    // The second argument is the power of ten to work at, the reverse of SQLite's own round: -2
    // keeps hundredths, 1 keeps tens. Halves go away from zero, so 125 at tens is 12.5, then 13,
    // giving 130.0. The exponent must be an integer.
    const Case cases[] = {
        {"SELECT round(123.456, -2), round(125, 1), round(-125, 1), truncate(-123.456, -1)",
         "123.46|130.0|-130.0|-123.4"},
        {"SELECT round(2.5, 0), round(-2.5, 0), truncate(129, 1), truncate(-129, 1), truncate(0.999, 0)",
         "3.0|-3.0|120.0|-120.0|0.0"},
        {"SELECT round(1.5, 0.5)", "ERROR: Invalid argument type for round"},
        {"SELECT truncate(1.5, '1.5')", "ERROR: Invalid argument type for truncate"},
    };
    for (const Case& c : cases) EXPECT_EQ(q(c.sql), c.expected) << c.sql;
}

TEST_F(ScalarFunctions, DomainErrorsNameTheFunctionAndTheArguments)
{
    // Finite arguments with an infinite result are errors, while an infinite argument such as
    // 1e999 passes through log as Inf. A negative base with a fractional exponent gives NULL
    // instead of an error.
    const Case cases[] = {
        {"SELECT power(10, 400)", "ERROR: (10.000000,400.000000) is outside the valid range for power"},
        {"SELECT power(0, -1)", "ERROR: (0.000000,-1.000000) is outside the valid range for power"},
        {"SELECT power(-8, 0.5) IS NULL, power(2, 10), power('2', -1)", "1|1024.0|0.5"},
        {"SELECT log10(0)", "ERROR: 0.000000 is outside the valid range for log10"},
        {"SELECT log(-1)", "ERROR: -1.000000 is outside the valid range for log"},
        {"SELECT log10(1000), log(1), log10(1e999), log(1e999)", "3.0|0.0|Inf|Inf"},
        {"SELECT sinh(1000)", "ERROR: 1000.000000 is outside the valid range for sinh"},
        {"SELECT cosh(-1000)", "ERROR: -1000.000000 is outside the valid range for cosh"},
        {"SELECT asin(1.5)", "ERROR: 1.500000 is outside the valid range for asin, which is [-1,1]"},
        {"SELECT acos(-1.25)", "ERROR: -1.250000 is outside the valid range for acos, which is [-1,1]"},
        {"SELECT asin(1), acos(-1), atan(1) * 4, sin(0), cos(0), tan(0), tanh(0), sinh(0), cosh(0)",
         "1.5707963267949|3.14159265358979|3.14159265358979|0.0|1.0|0.0|0.0|0.0|1.0"},
    };
    for (const Case& c : cases) EXPECT_EQ(q(c.sql), c.expected) << c.sql;

    // "%lf" of the largest doubles runs to 309 digits: the whole text reaches the caller.
    const std::string huge = q("SELECT log(-1.7976931348623157e308)");
    // A sign, 309 digits, the point and six decimals make 317 characters.
    const std::string digits = "-17976931348623157081452742373170435679807056752584499659891747680315726078002853876"
                               "058955863276687817154045895351438246423432132688946418276846754670353751698604991057"
                               "655128207624549009038932894407586850845513394230458323690322294816580855933212334827"
                               "4797826204144723168738177180919299881250404026184124858368.000000";
    EXPECT_EQ(huge, "ERROR: " + digits + " is outside the valid range for log");
}

TEST_F(ScalarFunctions, ApproxEqToleratesRoundingOnly)
{
    // 2^-48 is about 3.6e-15, so the 1e-13 case misses by a factor of about 28, while 2^-49 is
    // half the tolerance.
    const Case cases[] = {
        {"SELECT ApproxEq(1.0, 1.0 + power(2, -50)), ApproxEq(0, 5), ApproxEq(1, 2), ApproxEq(-1e-300, 1e-300)",
         "1|1|0|1"},
        // 2^-48 relative holds; a difference of 1e-13 at 1 is far beyond it.
        {"SELECT ApproxEq(1e6, 1e6 * (1 + power(2, -49))), ApproxEq(1, 1 + 1e-13), ApproxEq(-1, 1)", "1|0|0"},
        {"SELECT ApproxEq('1', 1), ApproxEq(3, 3.0), typeof(ApproxEq(1, 1)), ApproxEq(NULL, 1) IS NULL",
         "1|1|integer|1"},
    };
    for (const Case& c : cases) EXPECT_EQ(q(c.sql), c.expected) << c.sql;
}

TEST_F(ScalarFunctions, UpperAndLowerUseTheFullUnicodeMapping)
{
    // The result can differ from the input in length: each ß becomes two letters, and İ grows from
    // two UTF-8 bytes to three.
    const Case cases[] = {
        {"SELECT upper('straße'), upper('été'), lower('ÄÖÜ ABC')", "STRASSE|ÉTÉ|äöü abc"},
        // The capital I with a dot lower-cases to two code points.
        {"SELECT lower('İ') = 'i' || char(775), length(lower('İ'))", "1|2"},
        {"SELECT upper(NULL) IS NULL, upper(12.5), upper(''), lower(x'414200')", "1|12.5||ab"},
        {"SELECT upper('ßßßß'), typeof(upper(1))", "SSSSSSSS|text"},
    };
    for (const Case& c : cases) EXPECT_EQ(q(c.sql), c.expected) << c.sql;
}

TEST_F(ScalarFunctions, DeterministicFunctionsServeInIndexesAndViews)
{
    // SQLite refuses a function in an index unless it is registered as deterministic, so CREATE
    // INDEX is itself a check. The INSERT then runs the functions to build the index key.
    ASSERT_EQ(exec("CREATE TABLE t(x, s); CREATE INDEX ix ON t(round(x, 0), upper(s), ApproxEq(x, 1), mod(x, 2));"
                   "CREATE VIEW v AS SELECT sign(x) AS sx, lower(s) AS ls FROM t; INSERT INTO t VALUES (-2, 'Ab')"),
              "");
    EXPECT_EQ(q("SELECT sx, ls FROM v"), "-1|ab");
}

TEST_F(ScalarFunctions, StandardDeviationsSkipNonNumbers)
{
    // Group 1 counts eight numbers, the text '4' among them, with mean 5 and squared deviations
    // summing to 32: sqrt(32 / 8) = 2 for the population, sqrt(32 / 7) for the sample.
    ASSERT_EQ(exec("CREATE TABLE e(v); CREATE TABLE n(v); INSERT INTO n VALUES (NULL), ('abc'), (x'00');"
                "CREATE TABLE one(v); INSERT INTO one VALUES (5);"
                "CREATE TABLE w(g, v); INSERT INTO w VALUES (1, 2), (1, 4), (1, '4'), (1, 4), (1, 5), (1, 5),"
                "(1, 7), (1, 9), (1, NULL), (1, 'x'), (2, 10), (2, 12)"),
              "");
    EXPECT_EQ(q("SELECT stddev(v) IS NULL, stddev_samp(v) IS NULL, stddev_pop(v) IS NULL FROM e"), "1|1|1");
    EXPECT_EQ(q("SELECT stddev(v) IS NULL, stddev_samp(v) IS NULL, stddev_pop(v) IS NULL FROM n"), "1|1|1");
    // A single value gives 0.0 even in the sample form, where n - 1 is zero.
    EXPECT_EQ(q("SELECT stddev(v), stddev_samp(v), stddev_pop(v) FROM one"), "0.0|0.0|0.0");
    EXPECT_EQ(q("SELECT g, stddev_pop(v) FROM w GROUP BY g"), "1|2.0\n2|1.0");
    EXPECT_DOUBLE_EQ(number("SELECT stddev_samp(v) FROM w WHERE g = 1"), std::sqrt(32.0 / 7.0));
    // Plain stddev is the sample form.
    EXPECT_DOUBLE_EQ(number("SELECT stddev(v) FROM w WHERE g = 1"), std::sqrt(32.0 / 7.0));
}

TEST_F(ScalarFunctions, StandardDeviationsStayAccurateFarFromZero)
{
    // Values near 1e9 with a spread of about 1: a sum of squares would lose every digit, the
    // running mean keeps all but the last few.
    ASSERT_EQ(exec("CREATE TABLE big(v)"), "");
    std::vector<double> values;
    // 7919 shares no factor with 1000, so the offsets 0.000 to 0.999 each occur once, in scattered
    // order; every third value moves up by 0.5. Squares near 1e18 would be doubles 128 apart.
    for (int i = 0; i < 1000; ++i) values.push_back(1e9 + 0.001 * ((i * 7919) % 1000) + (i % 3 == 0 ? 0.5 : 0.0));
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(conn_.db(), "INSERT INTO big VALUES (?)", -1, &st, nullptr), SQLITE_OK);
    for (double v : values) {
        sqlite3_bind_double(st, 1, v);
        ASSERT_EQ(sqlite3_step(st), SQLITE_DONE);
        // A statement that has been stepped must be reset before a value can be bound to it again.
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    // Works from the same rounded doubles that were inserted, so their rounding near 1e9 does not
    // count as a difference.
    long double mean = 0;
    for (double v : values) mean += v;
    mean /= values.size();
    long double ss = 0;
    for (double v : values) ss += (v - mean) * (v - mean);
    const double pop = std::sqrt(static_cast<double>(ss / values.size()));
    const double samp = std::sqrt(static_cast<double>(ss / (values.size() - 1)));
    // The tolerance is relative. The two forms differ by a factor of sqrt(1000 / 999), about
    // 1.0005, so mixing them up would fail.
    EXPECT_NEAR(number("SELECT stddev_pop(v) FROM big"), pop, pop * 1e-8);
    EXPECT_NEAR(number("SELECT stddev_samp(v) FROM big"), samp, samp * 1e-8);
}

}  // namespace
