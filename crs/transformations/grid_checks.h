// Checks every grid reader makes of a header before it trusts it: bounds and spacings that are
// finite numbers, an extent that is not empty, enough rows and columns to hold a cell, and
// counts that the file's length can hold, so that a header that lies is refused before
// anything is allocated or a point is shifted by it. A failed check writes why into a reason
// (when one is given); the grid methods put that reason, with the grid file's name, into the
// transformation's constants record, from where it reaches the caller of the conversion.
#pragma once

#include <cstddef>

#include "crs/core/qo_constants.h"

namespace grid_check {

struct Reason {
    char text[224];
};

// Writes the formatted text into why (when given) and answers false: a check of its own.
bool fail(Reason *why, const char *format, ...) __attribute__((format(printf, 2, 3)));

// The value is a finite number.
bool finite(double v, const char *what, Reason *why);
// The value is a finite number above 0 (a spacing or a scale).
bool positive(double v, const char *what, Reason *why);
// Both bounds are finite and hi lies above lo (an extent that holds more than a line).
bool ordered(double lo, double hi, const char *lo_what, const char *hi_what, Reason *why);
// At least two rows and two columns: the least that holds one cell.
bool cells(long long rows, long long cols, Reason *why);
// count records of unit bytes each, from byte offset on, lie within a file of size bytes.
// A size below 0 (the length cannot be told) passes: the reads then find the end.
bool fits(long long count, long long unit, long long offset, long long size, const char *what, Reason *why);

// Files "<method> grid <path> refused: <reason>" as the record's load error.
void refuse(qo_constants *c, const char *method, const char *path, const char *reason);
// Files "<method> grid <folder>/<name>.<ext>: no regular file of that name in the data home"
// as the load error (a FIFO or device of that name is passed over as if absent);
// a "dataset_" prefix of the name is dropped as the data-home search drops it.
void missing(qo_constants *c, const char *method, const char *folder, const char *name, const char *ext);

}  // namespace grid_check
