/* Shared helpers of the database layers over the shape model: the map from shape-library
 * statuses to database error numbers, date records and Julian days, and the default origins,
 * units and cluster tolerances a coordinate system gives a coordinate reference. */
#pragma once

#include <stdint.h>
#include <time.h>

#include "shape/model/sg_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Database error number of a shape status: 0 for 0, -1 for anything unmapped. */
int JXS_map_shape_error_to_kiv(int status);

/* month 1 .. 12. Day of week 0 (Sunday) .. 6; day of year 1 for 1 January. */
int JXS_get_day_of_week(int month, int day, int year);
int JXS_get_day_of_year(int month, int day, int year);

/* Date record: struct tm with tm_yday counted from 1 and tm_isdst -1, plus milliseconds. */
void JXS_kiv_date_to_julian_day(const struct tm* date, int32_t milliseconds, double* julian_day);
void JXS_julian_day_to_kiv_date(int32_t* milliseconds, struct tm* date, double julian_day);

/* Feature option bits that select the defaults. */
#define JXS_OPTION_HIGH_PRECISION 0x80
#define JXS_OPTION_Z 0x10000
#define JXS_OPTION_M 0x80000

/* Database error number of an unusable coordinate system or code. */
#define JXS_ERROR_INVALID_COORDSYS_ID (-142)

/* 0, -142, or -2018 (out of memory). Fill origins, units and cluster tolerances of cr from the system cs (or the
 * system with the given code); the coordinate reference is not given the system. */
int JXS_coordref_get_default_offsets_units_using_cs(const qo_coordsys* cs, int options,
                                                    SgCoordRef* cr);
int JXS_coordref_get_default_offsets_units(int code, int options, SgCoordRef* cr);

#ifdef __cplusplus
}
#endif
