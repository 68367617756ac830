// upper and lower: Unicode full case mapping (ICU, under the process's case-mapping locale)
// of any value taken as UTF-16 text, so letters beyond ASCII change case too and the text
// may grow (the sharp s upper-cases to "SS").
#include "sqlite/scalar_functions.h"

#include <cstring>

#include "shape/model/support/jxs_wstring.h"

namespace {

using CaseMap = int (*)(WChar*, int32_t, int32_t*);

void map_case(sqlite3_context* context, sqlite3_value* value, CaseMap map)
{
    if (sqlite3_value_type(value) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const void* text = sqlite3_value_text16(value);
    if (!text) {
        sqlite3_result_error_nomem(context);
        return;
    }
    const int64_t units = sqlite3_value_bytes16(value) / 2;
    // Room for the text to double, plus the terminator; zeroed so that a mapping cut short
    // still ends in a terminator.
    const uint64_t bytes = 4 * static_cast<uint64_t>(units) + 4;
    auto* buffer = static_cast<WChar*>(sqlite3_malloc64(bytes));
    if (!buffer) {
        sqlite3_result_error_nomem(context);
        return;
    }
    std::memset(buffer, 0, bytes);
    std::memcpy(buffer, text, static_cast<size_t>(units) * 2);
    map(buffer, static_cast<int32_t>(2 * units), nullptr);
    sqlite3_result_text16(context, buffer, -1, sqlite3_free);
}

}  // namespace

extern "C" {

void S_upper_function(sqlite3_context* context, int, sqlite3_value** argv)
{
    map_case(context, argv[0], JXS_wtoupper);
}

void S_lower_function(sqlite3_context* context, int, sqlite3_value** argv)
{
    map_case(context, argv[0], JXS_wtolower);
}

}  // extern "C"
