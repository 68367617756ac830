// Standard-deviation aggregates stddev, stddev_samp (sample) and stddev_pop (population):
// one step keeps a running mean and sum of squared deviations by Welford's method
// (B. P. Welford, Technometrics 4(3), 1962, pp. 419-420); the finals differ in the divisor.
#include "sqlite/scalar_functions.h"

#include <cmath>
#include <cstdint>

namespace {

struct DeviationState {
    double mean;
    double m2;  // sum of squared deviations from the mean
    int64_t count;
    int32_t started;
};

// divisor_offset 1 for the sample, 0 for the population.
void final_deviation(sqlite3_context* context, int divisor_offset)
{
    auto* state = static_cast<DeviationState*>(sqlite3_aggregate_context(context, sizeof(DeviationState)));
    if (!state) {
        sqlite3_result_error_nomem(context);
        return;
    }
    if (!state->started) {
        sqlite3_result_null(context);
        return;
    }
    const int64_t divisor = state->count - divisor_offset;
    sqlite3_result_double(context, divisor > 0 ? std::sqrt(state->m2 / static_cast<double>(divisor)) : 0.0);
}

}  // namespace

extern "C" {

void S_STDDEV_Step_function(sqlite3_context* context, int, sqlite3_value** argv)
{
    const int type = sqlite3_value_numeric_type(argv[0]);
    if (type != SQLITE_INTEGER && type != SQLITE_FLOAT) return;  // NULL, text and blobs do not count
    auto* state = static_cast<DeviationState*>(sqlite3_aggregate_context(context, sizeof(DeviationState)));
    if (!state) {
        sqlite3_result_error_nomem(context);
        return;
    }
    const double x = sqlite3_value_double(argv[0]);
    if (!state->started) {
        *state = DeviationState{x, 0.0, 1, 1};
        return;
    }
    state->count += 1;
    const double delta = x - state->mean;
    state->mean += delta / static_cast<double>(state->count);
    state->m2 += (x - state->mean) * delta;
}

void S_STDDEV_SAMP_Final_function(sqlite3_context* context)
{
    final_deviation(context, 1);
}

void S_STDDEV_POP_Final_function(sqlite3_context* context)
{
    final_deviation(context, 0);
}

}  // extern "C"
