// Date records, Julian days and ISO 8601 texts, checked against SQLite's own date functions
// (julianday and strftime use the same proleptic Gregorian calendar and millisecond rounding).
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <string>

#include "sqlite/date_conversions.h"

namespace {

// Checks conversions between ISO 8601 text, a broken-down date record and a Julian day number,
// with an in-memory SQLite database as the reference. Text is turned into a record and then a day
// number, or a day number into a record and then text, and each result is compared with what
// SQLite gives for the same input. The conversions work on wide, zero-terminated text, so two
// helpers translate to and from plain strings; both carry single characters over unchanged and
// suit ASCII only.
std::string narrow(const WChar* text)
{
    std::string out;
    for (; *text; ++text) out += static_cast<char>(*text);
    return out;
}

std::u16string widen(const std::string& text) { return std::u16string(text.begin(), text.end()); }

class DateConversions : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(sqlite3_open(":memory:", &db_), SQLITE_OK); }
    // Every helper finalizes its statement before returning, since sqlite3_close refuses to close
    // a connection that still has open statements.
    void TearDown() override { sqlite3_close(db_); }

    // First column of SQL with one bound double or text.
    std::string text_of(const char* sql, double jd)
    {
        sqlite3_stmt* st = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db_, sql, -1, &st, nullptr), SQLITE_OK);
        sqlite3_bind_double(st, 1, jd);
        EXPECT_EQ(sqlite3_step(st), SQLITE_ROW);
        // The column text belongs to the statement and dies with sqlite3_finalize, so it is copied
        // first. The SQL must yield a non-NULL value, as a string cannot be built from a null
        // pointer.
        std::string out = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        sqlite3_finalize(st);
        return out;
    }
    double julianday(const std::string& iso)
    {
        sqlite3_stmt* st = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db_, "SELECT julianday(?)", -1, &st, nullptr), SQLITE_OK);
        sqlite3_bind_text(st, 1, iso.c_str(), -1, SQLITE_TRANSIENT);
        EXPECT_EQ(sqlite3_step(st), SQLITE_ROW);
        // SQLite answers NULL for a text it cannot read as a date, and a NULL read as a double is
        // 0.0. The type check reports that case instead of comparing against 0.
        EXPECT_EQ(sqlite3_column_type(st, 0), SQLITE_FLOAT) << iso;
        const double jd = sqlite3_column_double(st, 0);
        sqlite3_finalize(st);
        return jd;
    }
    sqlite3* db_ = nullptr;
};

TEST_F(DateConversions, TextToJulianDayAgreesWithSqlite)
{
    for (const char* iso : {"2000-01-01T12:00:00Z", "2000-01-01T00:00:00Z", "2014-06-05", "2014-06-05T10:20Z",
                            "1970-01-01T00:00:00Z", "1582-10-15T06:30:15Z", "2024-02-29T23:59:59Z", "0001-01-01",
                            "9999-12-31T23:59:59Z", "1900-03-01T01:02:03Z"}) {
        struct tm date;
        ASSERT_EQ(db_ISO8601_date_to_kiv_date(widen(iso).c_str(), &date), 0) << iso;
        double jd = 0;
        db_kiv_date_to_julian_day(&date, &jd);
        // The comparison is exact, without a tolerance, so the conversion must arrive at the very
        // same double as SQLite.
        EXPECT_EQ(jd, julianday(iso)) << iso;
    }
    // Years count from 1900 and months from 0, so year 100 with the month left at 0 is January
    // 2000; noon on its first day is Julian day 2451545.
    struct tm noon = {};
    noon.tm_year = 100;
    noon.tm_mday = 1;
    noon.tm_hour = 12;
    double jd = 0;
    db_kiv_date_to_julian_day(&noon, &jd);
    EXPECT_EQ(jd, 2451545.0);
}

TEST_F(DateConversions, JulianDayToRecordAgreesWithSqlite)
{
    // Includes the J2000 epoch, midnights, the Gregorian reform, a day of year 366, and a
    // time 0.4 ms before midnight, which rounds to the next day.
    for (double jd : {2451545.0, 2451544.5, 2299160.5, 1721425.5, 2460000.123456789, 2451910.25,
                      2451545.5 - 0.4 / 86400000.0, 2453005.4999999, 2440587.5 + 59.9 / 86400.0}) {
        struct tm date;
        // The record is filled with a junk pattern first, so a field the conversion forgets to set
        // does not pass as a zero.
        std::memset(&date, 0x55, sizeof date);
        ASSERT_EQ(db_julian_day_to_kiv_date(&date, jd), 0);
        WChar iso[DB_ISO8601_UNITS];
        db_kiv_date_to_ISO8601_date(&date, 0, iso);
        // The writer's fraction is a fixed .0, so the format given to SQLite holds it as literal
        // text after the whole seconds.
        EXPECT_EQ(narrow(iso), text_of("SELECT strftime('%Y-%m-%dT%H:%M:%S.0Z', ?)", jd)) << jd;
        EXPECT_EQ(std::to_string(date.tm_wday), text_of("SELECT strftime('%w', ?)", jd)) << jd;
        // Day of the year counts from 1 here, as in SQLite's %j, and not from 0 as in the C
        // library's own use of this field.
        EXPECT_EQ(date.tm_yday, std::stoi(text_of("SELECT strftime('%j', ?)", jd))) << jd;
        EXPECT_EQ(date.tm_isdst, -1);
        EXPECT_EQ(date.tm_gmtoff, 0);
    }
    struct tm date;
    for (double bad : {std::nan(""), 1e300, -1e11}) {
        EXPECT_EQ(db_julian_day_to_kiv_date(&date, bad), DB_INVALID_DATE_VALUE) << bad;
        // A refused value still writes the record: day 0, which no real date has, and an unknown
        // daylight-saving flag.
        EXPECT_EQ(date.tm_mday, 0);
        EXPECT_EQ(date.tm_isdst, -1);
    }
    // The same record is used again after the refusals. A Julian day ending in .5 is a midnight,
    // here the start of 1 January 2000.
    db_julian_day_to_kiv_date(&date, 2451544.5);
    EXPECT_EQ(date.tm_hour, 0);
    EXPECT_EQ(date.tm_mday, 1);
}

TEST_F(DateConversions, TextFieldsAndRejectedTexts)
{
    struct Row {
        const char* text;
        int status;
        const char* iso;  // the record written back in full
    };
    // A time needs at least hours and minutes, so an hour alone is refused. Fractions of a second
    // are cut and not rounded: 59.9 is written back as 59.
    const Row rows[] = {
        {"2014-06-05", 0, "2014-06-05T00:00:00.0Z"},
        {"2014-06-05T10", DB_INVALID_DATE_VALUE, nullptr},
        {"2014-06-05T10:20Z", 0, "2014-06-05T10:20:00.0Z"},
        {"2014-06-05T10:20:59.9Z", 0, "2014-06-05T10:20:59.0Z"},
        {"", DB_INVALID_DATE_VALUE, nullptr},
        {"abc", DB_INVALID_DATE_VALUE, nullptr},
        {"x2014-06-05", DB_INVALID_DATE_VALUE, nullptr},
        {"2014-13-05", DB_INVALID_DATE_VALUE, nullptr},
        {"2014-00-05", DB_INVALID_DATE_VALUE, nullptr},
        {"2014-06-05T10:20:1e300Z", DB_INVALID_DATE_VALUE, nullptr},
    };
    for (const Row& row : rows) {
        struct tm date;
        EXPECT_EQ(db_ISO8601_date_to_kiv_date(widen(row.text).c_str(), &date), row.status) << row.text;
        if (!row.iso) continue;
        WChar iso[DB_ISO8601_UNITS];
        db_kiv_date_to_ISO8601_date(&date, 0, iso);
        EXPECT_EQ(narrow(iso), row.iso);
        // With the flag set to 1 only the date is written, which is the first 10 characters of the
        // full form.
        db_kiv_date_to_ISO8601_date(&date, 1, iso);
        EXPECT_EQ(narrow(iso), std::string(row.iso, 10));
    }
    struct tm march;
    ASSERT_EQ(db_ISO8601_date_to_kiv_date(u"2000-03-01", &march), 0);
    EXPECT_EQ(march.tm_wday, 3);
    // 2000 is a leap year, so 1 March is day 31 + 29 + 1 = 61.
    EXPECT_EQ(march.tm_yday, 61);
    EXPECT_EQ(march.tm_isdst, -1);
}

TEST_F(DateConversions, OutputOfAnOutOfRangeRecordStaysInTheBuffer)
{
    struct tm date = {};
    // The writer adds 1900 to the year and 1 to the month, so these are the largest values that do
    // not overflow; both print as 2147483647.
    date.tm_year = INT_MAX - 1900;
    date.tm_mon = INT_MAX - 1;
    date.tm_mday = INT_MIN;
    date.tm_hour = INT_MIN;
    date.tm_min = INT_MIN;
    date.tm_sec = INT_MIN;
    // The spare units past the stated size act as a guard, filled with a mark that must survive
    // the call.
    WChar out[DB_ISO8601_UNITS + 4];
    for (WChar& c : out) c = u'#';
    db_kiv_date_to_ISO8601_date(&date, 0, out);
    // The text is cut in the middle of the day number and still ends with a zero unit, otherwise
    // narrow would run on into the marks.
    EXPECT_EQ(narrow(out), "2147483647-2147483647--21474836");
    EXPECT_EQ(out[DB_ISO8601_UNITS], u'#');
}

}  // namespace
