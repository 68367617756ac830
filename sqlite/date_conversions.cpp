// Date conversions of the SQL layer: date records to and from Julian days (the shape
// model's integer Julian-day arithmetic, whole seconds only) and to and from ISO 8601 text.
// Julian day algorithm: J. Meeus, Astronomical Algorithms, 2nd ed. (1998), chapter 7.
#include "sqlite/date_conversions.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "shape/model/sg_status_map.h"
#include "shape/model/support/jxs_wstring.h"

extern "C" {

void db_kiv_date_to_julian_day(const struct tm* date, double* julian_day)
{
    JXS_kiv_date_to_julian_day(date, 0, julian_day);
}

int db_julian_day_to_kiv_date(struct tm* date, double julian_day)
{
    // Milliseconds of the day count must fit 64 bits: a stored NaN or a day number beyond
    // some 290 million years is no date.
    if (!(std::fabs(julian_day) < 1e11)) {
        std::memset(date, 0, sizeof *date);
        date->tm_isdst = -1;
        return DB_INVALID_DATE_VALUE;
    }
    int32_t milliseconds = 0;  // dropped: the record keeps whole seconds
    JXS_julian_day_to_kiv_date(&milliseconds, date, julian_day);
    return 0;
}

void db_kiv_date_to_ISO8601_date(const struct tm* date, int date_only, WChar* text)
{
    // Years below 1000 are padded with zeros, as ISO 8601 and SQLite's date functions read
    // them. Formatted in 8 bits first: a record with fields out of range gives a longer
    // text, which is cut to the buffer instead of running past it.
    char line[128];
    if (date_only)
        std::snprintf(line, sizeof line, "%04d-%02d-%02d", date->tm_year + 1900, date->tm_mon + 1, date->tm_mday);
    else
        std::snprintf(line, sizeof line, "%04d-%02d-%02dT%02d:%02d:%02d.0Z", date->tm_year + 1900, date->tm_mon + 1,
                      date->tm_mday, date->tm_hour, date->tm_min, date->tm_sec);
    line[DB_ISO8601_UNITS - 1] = '\0';
    JXS_WCharsFromAChars(text, line, -1);
}

int db_ISO8601_date_to_kiv_date(const WChar* text, struct tm* date)
{
    std::memset(date, 0, sizeof *date);
    // The scanner counts a number field even where no digit stands; a text that does not
    // begin with a number has no field, not the year 0.
    const WChar* first = text;
    if (!first) return DB_INVALID_DATE_VALUE;
    while (*first == u' ' || (*first >= u'\t' && *first <= u'\r')) ++first;
    if (*first == u'+' || *first == u'-') ++first;
    if (*first < u'0' || *first > u'9') return DB_INVALID_DATE_VALUE;
    unsigned year = 0, month = 1, day = 1, hours = 0, minutes = 0;
    double seconds = 0.0;
    const int fields =
        JXS_wsscanf(text, "%4u-%2u-%2uT%u:%2u:%lfZ", &year, &month, &day, &hours, &minutes, &seconds);
    // An hour without minutes is no time of day; a month outside 1-12 names no month (and
    // would index past the calendar tables).
    if (fields <= 0 || fields == 4 || month < 1 || month > 12) return DB_INVALID_DATE_VALUE;
    if (!(seconds >= 0.0 && seconds < 2147483648.0)) return DB_INVALID_DATE_VALUE;  // no whole seconds
    date->tm_year = static_cast<int>(year) - 1900;
    date->tm_mon = static_cast<int>(month) - 1;
    date->tm_mday = static_cast<int>(day);
    date->tm_hour = static_cast<int>(hours);
    date->tm_min = static_cast<int>(minutes);
    date->tm_sec = static_cast<int>(seconds);
    date->tm_isdst = -1;
    date->tm_wday = JXS_get_day_of_week(static_cast<int>(month), static_cast<int>(day), static_cast<int>(year));
    date->tm_yday = JXS_get_day_of_year(static_cast<int>(month), static_cast<int>(day), static_cast<int>(year));
    return 0;
}

}  // extern "C"
