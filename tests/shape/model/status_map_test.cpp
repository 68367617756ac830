// Status map to database error numbers, the date record and Julian days (checked against the
// C library's own calendar arithmetic), and the z and measure defaults of a coordinate
// reference chosen by the feature option bits.
#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <set>

#include "model_fixtures.h"
#include "shape/model/sg_status_map.h"

namespace {

using sgtest::make_coordref;

// Codes -2053 to -2001 form an unbroken block of 53 statuses. The table checks chosen values and
// the edges of the block, and the loop then checks that no two statuses in it share an error
// number.
TEST(StatusMap, EveryErrorStatusHasItsOwnNumber)
{
    struct Case {
        int status, error;
    };
    // -2000 and -2054 lie just outside the block on either side and must give -1, as must the
    // positive status 1. -2999 has a number of its own although it is outside the block, so the
    // loop below does not reach it.
    const Case cases[] = {{0, 0},         {-2000, -1},    {-1999, -1},    {-2054, -1},
                          {-2001, -134},  {-2018, -999},  {-2021, -139},  {-2036, -157},
                          {-2051, -1017}, {-2053, -124},  {-2999, -83},   {1, -1}};
    for (const Case& c : cases) EXPECT_EQ(JXS_map_shape_error_to_kiv(c.status), c.error) << c.status;
    std::set<int> seen;
    for (int status = -2053; status <= -2001; ++status) {
        const int error = JXS_map_shape_error_to_kiv(status);
        // -1 is what an unknown status gets, so finding it here means the map has a gap.
        EXPECT_NE(error, -1) << status;
        EXPECT_TRUE(seen.insert(error).second) << status << " shares " << error;
    }
}

TEST(Dates, DayOfWeekAndDayOfYear)
{
    // Arguments are month, day, year. The result counts from Sunday as 0, so 6 is a Saturday and 2
    // a Tuesday.
    EXPECT_EQ(JXS_get_day_of_week(1, 1, 2000), 6);
    EXPECT_EQ(JXS_get_day_of_week(2, 29, 2000), 2);
    EXPECT_EQ(JXS_get_day_of_year(1, 1, 2000), 1);
    EXPECT_EQ(JXS_get_day_of_year(3, 1, 2000), 61);
    // 2000 is a leap year, so 1 March is day 31 + 29 + 1 = 61. 1900 is divisible by 100 but not by
    // 400, so the same date is day 31 + 28 + 1 = 60.
    EXPECT_EQ(JXS_get_day_of_year(3, 1, 1900), 60);
    EXPECT_EQ(JXS_get_day_of_year(12, 31, 2000), 366);
    EXPECT_EQ(JXS_get_day_of_year(12, 31, 2023), 365);
}

// Takes the calendar year and a month from 1, and shifts them to the C convention of years since
// 1900 and months from 0. Weekday and day of year stay 0.
struct tm date_of(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    struct tm t {};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    t.tm_isdst = -1;
    return t;
}

TEST(Dates, JulianDayOfNoonFirstJanuary2000AndBack)
{
    const struct tm noon = date_of(2000, 1, 1, 12);
    double jd = 0;
    JXS_kiv_date_to_julian_day(&noon, 0, &jd);
    // A Julian day starts at noon, so this moment is a whole number and can be compared exactly.
    EXPECT_EQ(jd, 2451545.0);

    // A start value no valid result can have, so a call that leaves the milliseconds unwritten is
    // noticed.
    int32_t ms = -1;
    struct tm back {};
    JXS_julian_day_to_kiv_date(&ms, &back, jd);
    EXPECT_EQ(back.tm_year, 100);
    EXPECT_EQ(back.tm_mon, 0);
    EXPECT_EQ(back.tm_mday, 1);
    EXPECT_EQ(back.tm_hour, 12);
    EXPECT_EQ(back.tm_min, 0);
    EXPECT_EQ(back.tm_sec, 0);
    EXPECT_EQ(ms, 0);
    EXPECT_EQ(back.tm_wday, 6);
    EXPECT_EQ(back.tm_yday, 1);
    EXPECT_EQ(back.tm_isdst, -1);

    // Midnight falls on the half day: 2451544.5 is twelve hours before the noon above and still
    // belongs to 1 January.
    JXS_julian_day_to_kiv_date(&ms, &back, 2451544.5);
    EXPECT_EQ(back.tm_mday, 1);
    EXPECT_EQ(back.tm_hour, 0);
}

// The Unix epoch is Julian day 2440587.5; timegm's seconds give the expected day.
TEST(Dates, JulianDaysAgreeWithTheCLibraryCalendar)
{
    // The dates cover both sides of the 1970 epoch, the leap century 1600, the day after the
    // missing leap days of 1900 and 2100, and the last second of a leap day.
    const struct tm dates[] = {date_of(1858, 11, 17), date_of(1900, 3, 1, 6, 30),
                               date_of(1970, 1, 1),   date_of(2024, 2, 29, 23, 59, 59),
                               date_of(2100, 3, 1, 0, 0, 1), date_of(1600, 2, 29, 18)};
    for (const struct tm& d : dates) {
        // timegm normalises its argument and fills in weekday and day of year, so it works on a
        // copy, which the checks below then use as reference.
        struct tm copy = d;
        const double expected = static_cast<double>(timegm(&copy)) / 86400.0 + 2440587.5;
        double jd = 0;
        JXS_kiv_date_to_julian_day(&d, 0, &jd);
        // Near 2.4 million, neighbouring doubles are about 4.7e-10 days apart, so the tolerance
        // allows roughly two steps, under a tenth of a millisecond.
        EXPECT_NEAR(jd, expected, 1e-9) << d.tm_year + 1900 << "-" << d.tm_mon + 1 << "-" << d.tm_mday;

        int32_t ms = -1;
        struct tm back {};
        JXS_julian_day_to_kiv_date(&ms, &back, jd);
        EXPECT_EQ(back.tm_year, d.tm_year);
        EXPECT_EQ(back.tm_mon, d.tm_mon);
        EXPECT_EQ(back.tm_mday, d.tm_mday);
        EXPECT_EQ(back.tm_hour, d.tm_hour);
        EXPECT_EQ(back.tm_min, d.tm_min);
        EXPECT_EQ(back.tm_sec, d.tm_sec);
        EXPECT_EQ(back.tm_wday, copy.tm_wday) << "timegm fills the weekday";
        EXPECT_EQ(back.tm_yday, copy.tm_yday + 1) << "counted from 1 here";
    }
}

// A double holds these times only to about 40 microseconds, so the way back must round to the
// nearest millisecond. With 999 ms in the last second of 29 February, rounding must not spill into
// the next second or day.
TEST(Dates, MillisecondsSurviveTheRoundTrip)
{
    const struct tm d = date_of(2024, 2, 29, 23, 59, 59);
    for (int32_t ms_in : {0, 1, 499, 500, 999}) {
        double jd = 0;
        JXS_kiv_date_to_julian_day(&d, ms_in, &jd);
        int32_t ms = -1;
        struct tm back {};
        JXS_julian_day_to_kiv_date(&ms, &back, jd);
        EXPECT_EQ(ms, ms_in);
        EXPECT_EQ(back.tm_sec, 59);
        EXPECT_EQ(back.tm_mday, 29);
    }
}

TEST(CoordRefDefaults, ZAndMeasureDefaultsFollowTheOptionBits)
{
    auto cr = make_coordref();
    ASSERT_EQ(SgCoordRefSetXY(cr.get(), 3, 4, 50), 0);
    ASSERT_EQ(JXS_coordref_get_default_offsets_units_using_cs(nullptr, 0x90080, cr.get()), 0);
    EXPECT_EQ(cr->falsez, -100000);
    EXPECT_EQ(cr->zunits, 10000);
    EXPECT_EQ(cr->falsem, -100000);
    EXPECT_EQ(cr->munits, 10000);
    EXPECT_EQ(cr->zcluster_tol, 0.001);
    EXPECT_EQ(cr->mcluster_tol, 0.001);
    // The step is one over the units: 1/10000 here, and 1/1000 for the z-only record below.
    EXPECT_DOUBLE_EQ(cr->zcround, 0.0001) << "the rounding step follows the units set";
    EXPECT_EQ(cr->falsex, 3) << "no system: x/y stay as they are";
    EXPECT_EQ(cr->xyunits, 50);

    auto z_only = make_coordref();
    // This option value sets up z alone, with 1000 units instead of 10000, while the measure
    // fields must read 1 and 0.
    ASSERT_EQ(JXS_coordref_get_default_offsets_units_using_cs(nullptr, 0x10000, z_only.get()), 0);
    EXPECT_EQ(z_only->zunits, 1000);
    EXPECT_DOUBLE_EQ(z_only->zcround, 0.001);
    EXPECT_EQ(z_only->munits, 1);
    EXPECT_EQ(z_only->falsem, 0);
}

TEST(CoordRefDefaults, CodeMinusOneIsNoSystem)
{
    auto cr = make_coordref();
    // The same options gave 10000 z units above, so zunits still at 1 shows that the call failed
    // before storing defaults.
    EXPECT_EQ(JXS_coordref_get_default_offsets_units(-1, 0x90080, cr.get()), -142);
    EXPECT_EQ(cr->zunits, 1) << "left unchanged";
}

}  // namespace
