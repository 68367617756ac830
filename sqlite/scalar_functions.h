// The scalar math and string functions and the standard-deviation aggregates the extension
// adds to SQLite. None carries user data or keeps state between calls (the aggregates keep
// theirs in SQLite's aggregate context).
#pragma once
#include "sqlite/sqlite_host.h"

#ifdef __cplusplus
extern "C" {
#endif

#define QUILLET_SCALAR(name) void name(sqlite3_context* context, int argc, sqlite3_value** argv);
QUILLET_SCALAR(S_sign_function)
QUILLET_SCALAR(S_mod_function)
QUILLET_SCALAR(S_power_function)
QUILLET_SCALAR(S_floor_function)
QUILLET_SCALAR(S_ceiling_function)
QUILLET_SCALAR(S_truncate_function)
QUILLET_SCALAR(S_round_function)
QUILLET_SCALAR(S_log10_function)
QUILLET_SCALAR(S_log_function)
QUILLET_SCALAR(S_sin_function)
QUILLET_SCALAR(S_cos_function)
QUILLET_SCALAR(S_tan_function)
QUILLET_SCALAR(S_atan_function)
QUILLET_SCALAR(S_tanh_function)
QUILLET_SCALAR(S_sinh_function)
QUILLET_SCALAR(S_cosh_function)
QUILLET_SCALAR(S_asin_function)
QUILLET_SCALAR(S_acos_function)
QUILLET_SCALAR(S_ApproxEq_function)
QUILLET_SCALAR(S_upper_function)
QUILLET_SCALAR(S_lower_function)
QUILLET_SCALAR(S_STDDEV_Step_function)
#undef QUILLET_SCALAR

void S_STDDEV_SAMP_Final_function(sqlite3_context* context);
void S_STDDEV_POP_Final_function(sqlite3_context* context);

#ifdef __cplusplus
}
#endif
