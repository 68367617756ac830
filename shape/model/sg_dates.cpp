// Date records (struct tm with a day of year counted from 1, plus milliseconds) and Julian
// days in the proleptic Gregorian calendar, with day-of-week and day-of-year helpers. The
// Julian-day arithmetic is the classic integer form: the quotients are the whole parts of
// 365.25 * (Y + 4716) and 30.6001 * (M + 1).
#include <cmath>
#include <cstring>

#include "shape/model/sg_status_map.h"

namespace {

constexpr int kDayOfWeekOffsets[12] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
constexpr int kMonthLengths[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
constexpr int64_t kMsPerDay = 86400000;

bool is_leap_year(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// Whole days of the Julian day number at noon of the date, before the -1524.5 shift.
int32_t julian_day_base(int32_t year, int32_t month, int32_t day)
{
    if (month <= 2) {
        year -= 1;
        month += 12;
    }
    const int32_t a = year / 100;
    return day + a / 4 + 2 - a + (36525 * year + 172251900) / 100 + (306001 * (month + 1)) / 10000;
}

struct CalendarDay {
    int year, month, day;
};

CalendarDay calendar_day(int64_t z)
{
    const int64_t alpha = static_cast<int64_t>((static_cast<double>(z) - 1867216.25) / 36524.25);
    const int64_t b = z + alpha + 1525 - alpha / 4;
    const int64_t c = static_cast<int64_t>((static_cast<double>(b) - 122.1) / 365.25);
    const int64_t d = b - (36525 * c) / 100;
    const int64_t e = static_cast<int64_t>(static_cast<double>(d) / 30.6001);
    CalendarDay out{};
    out.day = static_cast<int>(d - static_cast<int64_t>(static_cast<double>(e) * 30.6001));
    out.month = static_cast<int>(e <= 13 ? e - 1 : e - 13);
    out.year = static_cast<int>(out.month >= 3 ? c - 4716 : c - 4715);
    return out;
}

}  // namespace

extern "C" {

int JXS_get_day_of_week(int month, int day, int year)
{
    const int y = month <= 2 ? year - 1 : year;
    return (day + kDayOfWeekOffsets[month - 1] + y + y / 4 - y / 100 + y / 400) % 7;
}

int JXS_get_day_of_year(int month, int day, int year)
{
    int total = day;
    for (int m = 0; m < month - 1; ++m) total += kMonthLengths[m];
    if (month > 2 && !is_leap_year(year)) total -= 1;
    return total;
}

void JXS_kiv_date_to_julian_day(const struct tm* date, int32_t milliseconds, double* julian_day)
{
    const int32_t j = julian_day_base(date->tm_year + 1900, date->tm_mon + 1, date->tm_mday);
    int64_t t = static_cast<int64_t>((j - 1524.5) * static_cast<double>(kMsPerDay));
    t += int64_t{date->tm_hour} * 3600000 + int64_t{date->tm_min} * 60000 +
         int64_t{date->tm_sec} * 1000 + milliseconds;
    *julian_day = static_cast<double>(t) / static_cast<double>(kMsPerDay);
}

void JXS_julian_day_to_kiv_date(int32_t* milliseconds, struct tm* date, double julian_day)
{
    // Days begin at midnight: shift by half a day before splitting days from milliseconds.
    const int64_t t = static_cast<int64_t>(julian_day * static_cast<double>(kMsPerDay) + 0.5) +
                      kMsPerDay / 2;
    const CalendarDay cal = calendar_day(t / kMsPerDay);
    const double s = static_cast<double>(t % kMsPerDay) / 1000.0;
    *milliseconds = static_cast<int32_t>((s - std::floor(s) + 0.000001) * 1000.0);
    const int64_t n = static_cast<int64_t>(s);
    const int64_t minute = (n % 3600) / 60;
    std::memset(date, 0, sizeof *date);
    date->tm_year = cal.year - 1900;
    date->tm_mon = cal.month - 1;
    date->tm_mday = cal.day;
    date->tm_hour = static_cast<int>(n / 3600);
    date->tm_min = static_cast<int>(minute);
    date->tm_sec = static_cast<int>(static_cast<double>((n % 3600) - 60 * minute) +
                                    (s - static_cast<double>(n)));
    date->tm_isdst = -1;
    date->tm_wday = JXS_get_day_of_week(cal.month, cal.day, cal.year);
    date->tm_yday = JXS_get_day_of_year(cal.month, cal.day, cal.year);
}

}  // extern "C"
