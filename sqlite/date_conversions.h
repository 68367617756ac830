// Exported conversions between date records (struct tm), Julian day numbers and ISO 8601
// text, used where date and date-time fields move between broken-down dates and the
// Julian days or ISO 8601 texts that SQLite stores.
#pragma once
#include <time.h>
#include "shape/model/support/jxs_wchar.h"

#define DB_INVALID_DATE_VALUE (-342)
#define DB_ISO8601_UNITS 32  // size of the output buffer of db_kiv_date_to_ISO8601_date

#ifdef __cplusplus
extern "C" {
#endif

// Julian day (days since noon of 24 November 4714 BC, proleptic Gregorian, time of day as
// the fraction) of a date record with whole seconds.
void db_kiv_date_to_julian_day(const struct tm* date, double* julian_day);
// Date record of a Julian day rounded to the millisecond, the fraction of a second dropped;
// day of the year counted from 1, daylight-saving flag -1. Answers 0, or -342 with the
// record cleared for NaN or a day number of magnitude 1e11 or more.
int db_julian_day_to_kiv_date(struct tm* date, double julian_day);
// "YYYY-MM-DD", or "YYYY-MM-DDTHH:MM:SS.0Z" when date_only is 0 (the year zero-padded to
// four digits), into a buffer of at least DB_ISO8601_UNITS units (cut to fit, always
// terminated). No zone conversion is made.
void db_kiv_date_to_ISO8601_date(const struct tm* date, int date_only, WChar* text);
// Reads "YYYY-MM-DD[THH:MM[:SS.sss]Z]"; 0, or -342 when no field converts or an hour
// stands without minutes.
int db_ISO8601_date_to_kiv_date(const WChar* text, struct tm* date);

#ifdef __cplusplus
}
#endif
