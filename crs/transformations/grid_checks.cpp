// Header checks shared by the grid readers, with the texts that say which value is wrong, and
// the load-error messages of the grid methods.
#include "crs/transformations/grid_checks.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "crs/core/qo_error.h"
#include "crs/core/qo_string.h"

namespace grid_check {

// Tests header values and words the reasons for refusing a grid. A failed check passes its text to
// fail, which cuts it to the size of the caller's Reason and returns false, so a check can end in
// one expression; a null Reason gives the verdict alone. refuse and missing set the final message
// on the qo_constants object.
bool fail(Reason *why, const char *format, ...)
{
    if (why) {
        va_list args;
        va_start(args, format);
        std::vsnprintf(why->text, sizeof why->text, format, args);
        va_end(args);
    }
    return false;
}

bool finite(double v, const char *what, Reason *why)
{
    return std::isfinite(v) ? true : fail(why, "%s is %g, not a finite number", what, v);
}

bool positive(double v, const char *what, Reason *why)
{
    return std::isfinite(v) && v > 0.0 ? true : fail(why, "%s is %.17g, not a finite number above 0", what, v);
}

bool ordered(double lo, double hi, const char *lo_what, const char *hi_what, Reason *why)
{
    if (!finite(lo, lo_what, why) || !finite(hi, hi_what, why)) return false;
    return hi > lo ? true : fail(why, "%s %.17g is not above %s %.17g", hi_what, hi, lo_what, lo);
}

bool cells(long long rows, long long cols, Reason *why)
{
    if (rows >= 2 && cols >= 2) return true;
    return fail(why, "%lld rows and %lld columns: a grid needs at least 2 of each", rows, cols);
}

bool fits(long long count, long long unit, long long offset, long long size, const char *what, Reason *why)
{
    // A negative size skips the check.
    if (size < 0) return true;
    // Dividing the room left avoids the overflow that count * unit could cause. With size 1000,
    // offset 632 and unit 12, 368 / 12 allows 30 items. unit must be above 0.
    if (count >= 0 && offset <= size && count <= (size - offset) / unit) return true;
    return fail(why, "the header claims %lld %s of %lld bytes from byte %lld; the file holds %lld bytes", count,
                what, unit, offset, size);
}

void refuse(qo_constants *c, const char *method, const char *path, const char *reason)
{
    char text[QO_ERR_TEXT_SIZE];
    std::snprintf(text, sizeof text, "%s grid %s refused: %s", method, path, reason);
    qo_constants_error_set(c, method, text);
}

void missing(qo_constants *c, const char *method, const char *folder, const char *name, const char *ext)
{
    // Drops the prefix's 8 characters so that the message shows the bare file name.
    if (qo_strncmp_i2(name, "dataset_") == 0) name += 8;
    char text[QO_ERR_TEXT_SIZE];
    std::snprintf(text, sizeof text, "%s grid %s/%s.%s: no regular file of that name in the data home", method, folder,
                  name, ext);
    qo_constants_error_set(c, method, text);
}

}  // namespace grid_check
