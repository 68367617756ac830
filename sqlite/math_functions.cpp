// Scalar math functions: sign, mod, power, floor, ceiling, truncate and round to a power of
// ten, logarithms, trigonometric and hyperbolic functions, and the tolerant comparison
// ApproxEq. Numbers come in as SQLite's numeric type of the argument (numeric text counts as
// its number); results use the C math library (ISO C 7.12).
#include "sqlite/scalar_functions.h"

#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>

namespace {

enum class Arg { Number, Integer };

// True when every argument is usable; otherwise the result is already set: NULL when an
// argument is NULL, else the type error naming the function.
bool check_args(sqlite3_context* context, sqlite3_value** argv, const char* name, Arg first,
                Arg second = Arg::Number, int argc = 1)
{
    for (int i = 0; i < argc; ++i) {
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL) {
            sqlite3_result_null(context);
            return false;
        }
    }
    for (int i = 0; i < argc; ++i) {
        const int type = sqlite3_value_numeric_type(argv[i]);
        const Arg want = i == 0 ? first : second;
        if (type == SQLITE_INTEGER || (type == SQLITE_FLOAT && want == Arg::Number)) continue;
        char message[64];
        std::snprintf(message, sizeof message, "Invalid argument type for %s", name);
        sqlite3_result_error(context, message, -1);
        return false;
    }
    return true;
}

bool check_numbers(sqlite3_context* context, sqlite3_value** argv, const char* name, int argc)
{
    return check_args(context, argv, name, Arg::Number, Arg::Number, argc);
}

// Sets a formatted result error; "%lf" of a huge value runs to 300 digits, so the text is
// sized to what it formats to.
void range_error(sqlite3_context* context, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    char* message = length < 0 ? nullptr : static_cast<char*>(sqlite3_malloc(length + 1));
    if (!message) {
        va_end(again);
        sqlite3_result_error_nomem(context);
        return;
    }
    std::vsnprintf(message, static_cast<size_t>(length) + 1, format, again);
    va_end(again);
    sqlite3_result_error(context, message, length);
    sqlite3_free(message);
}

using Unary = double (*)(double);

// A one-argument function without a domain check.
void unary(sqlite3_context* context, sqlite3_value** argv, const char* name, Unary f)
{
    if (!check_numbers(context, argv, name, 1)) return;
    sqlite3_result_double(context, f(sqlite3_value_double(argv[0])));
}

// Which results of a one-argument function are range errors.
enum class Range { Infinite, NotANumberOrMinusInfinity };

bool out_of_range(double y, Range range)
{
    return range == Range::Infinite ? std::isinf(y) : (std::isnan(y) || y == -HUGE_VAL);
}

// A one-argument function with a range check of its result.
void unary_checked(sqlite3_context* context, sqlite3_value** argv, const char* name, Unary f, Range range)
{
    if (!check_numbers(context, argv, name, 1)) return;
    const double x = sqlite3_value_double(argv[0]);
    const double y = f(x);
    if (out_of_range(y, range)) {
        range_error(context, "%lf is outside the valid range for %s", x, name);
        return;
    }
    sqlite3_result_double(context, y);
}

// asin and acos: defined on [-1, 1].
void inverse_trig(sqlite3_context* context, sqlite3_value** argv, const char* name, Unary f)
{
    if (!check_numbers(context, argv, name, 1)) return;
    const double x = sqlite3_value_double(argv[0]);
    if (x < -1.0 || x > 1.0) {
        range_error(context, "%lf is outside the valid range for %s, which is [-1,1]", x, name);
        return;
    }
    sqlite3_result_double(context, f(x));
}

// x cut (r 0) or rounded half away from zero (r 0.5) to a multiple of 10 to the power n.
void to_power_of_ten(sqlite3_context* context, sqlite3_value** argv, const char* name, double r)
{
    if (!check_args(context, argv, name, Arg::Number, Arg::Integer, 2)) return;
    const double x = sqlite3_value_double(argv[0]);
    const double u = std::pow(10.0, sqlite3_value_int(argv[1]));
    sqlite3_result_double(context, x > 0 ? std::floor(x / u + r) * u : std::ceil(x / u - r) * u);
}

double floor_of(double x) { return std::floor(x); }
double ceil_of(double x) { return std::ceil(x); }
double log10_of(double x) { return std::log10(x); }
double log_of(double x) { return std::log(x); }
double sin_of(double x) { return std::sin(x); }
double cos_of(double x) { return std::cos(x); }
double tan_of(double x) { return std::tan(x); }
double atan_of(double x) { return std::atan(x); }
double tanh_of(double x) { return std::tanh(x); }
double sinh_of(double x) { return std::sinh(x); }
double cosh_of(double x) { return std::cosh(x); }
double asin_of(double x) { return std::asin(x); }
double acos_of(double x) { return std::acos(x); }

// Equal within rounding: products of a tiny difference with a tiny operand, the coordinate
// library's relative tolerance of 2^-48, or at most 16 units in the last place.
bool approx_equal(double x, double y)
{
    if (x == y) return true;
    const double d = std::fabs(x - y);
    const double m = std::fmin(std::fabs(x), std::fabs(y));
    if (d * m <= 5.551115123125784e-17) return true;
    if (d <= ((std::fabs(x) + std::fabs(y)) / 2.0 + 1.0) * std::ldexp(1.0, -48)) return true;
    if (m < 1.0) return false;
    if (std::signbit(x) != std::signbit(y)) return false;
    int64_t bx, by;
    std::memcpy(&bx, &x, sizeof bx);
    std::memcpy(&by, &y, sizeof by);
    const int64_t ulps = bx > by ? bx - by : by - bx;  // same sign: no overflow
    return ulps <= 16;
}

}  // namespace

extern "C" {

void S_sign_function(sqlite3_context* context, int, sqlite3_value** argv)
{
    if (!check_numbers(context, argv, "sign", 1)) return;
    const double x = sqlite3_value_double(argv[0]);
    sqlite3_result_int(context, x > 0 ? 1 : x < 0 ? -1 : 0);
}

void S_mod_function(sqlite3_context* context, int, sqlite3_value** argv)
{
    if (!check_args(context, argv, "mod", Arg::Integer, Arg::Integer, 2)) return;
    const int64_t a = sqlite3_value_int64(argv[0]);
    const int64_t b = sqlite3_value_int64(argv[1]);
    // No remainder by zero (NULL, as SQLite's % gives); the smallest integer by -1 would trap.
    if (b == 0) {
        sqlite3_result_null(context);
        return;
    }
    sqlite3_result_int64(context, b == -1 ? 0 : a % b);
}

void S_power_function(sqlite3_context* context, int, sqlite3_value** argv)
{
    if (!check_numbers(context, argv, "power", 2)) return;
    const double x = sqlite3_value_double(argv[0]);
    const double y = sqlite3_value_double(argv[1]);
    const double z = std::pow(x, y);
    if (std::isinf(z)) {
        range_error(context, "(%lf,%lf) is outside the valid range for power", x, y);
        return;
    }
    sqlite3_result_double(context, z);  // NaN (negative base, fractional exponent) reads as NULL
}

void S_floor_function(sqlite3_context* context, int, sqlite3_value** argv)
{
    unary(context, argv, "floor", floor_of);
}

void S_ceiling_function(sqlite3_context* context, int, sqlite3_value** argv)
{
    unary(context, argv, "ceiling", ceil_of);
}

void S_truncate_function(sqlite3_context* context, int, sqlite3_value** argv)
{
    to_power_of_ten(context, argv, "truncate", 0.0);
}

void S_round_function(sqlite3_context* context, int, sqlite3_value** argv)
{
    to_power_of_ten(context, argv, "round", 0.5);
}

void S_log10_function(sqlite3_context* context, int, sqlite3_value** argv)
{
    unary_checked(context, argv, "log10", log10_of, Range::NotANumberOrMinusInfinity);
}

void S_log_function(sqlite3_context* context, int, sqlite3_value** argv)
{
    unary_checked(context, argv, "log", log_of, Range::NotANumberOrMinusInfinity);
}

void S_sin_function(sqlite3_context* context, int, sqlite3_value** argv) { unary(context, argv, "sin", sin_of); }
void S_cos_function(sqlite3_context* context, int, sqlite3_value** argv) { unary(context, argv, "cos", cos_of); }
void S_tan_function(sqlite3_context* context, int, sqlite3_value** argv) { unary(context, argv, "tan", tan_of); }
void S_atan_function(sqlite3_context* context, int, sqlite3_value** argv) { unary(context, argv, "atan", atan_of); }
void S_tanh_function(sqlite3_context* context, int, sqlite3_value** argv) { unary(context, argv, "tanh", tanh_of); }

void S_sinh_function(sqlite3_context* context, int, sqlite3_value** argv)
{
    unary_checked(context, argv, "sinh", sinh_of, Range::Infinite);
}

void S_cosh_function(sqlite3_context* context, int, sqlite3_value** argv)
{
    unary_checked(context, argv, "cosh", cosh_of, Range::Infinite);
}

void S_asin_function(sqlite3_context* context, int, sqlite3_value** argv)
{
    inverse_trig(context, argv, "asin", asin_of);
}

void S_acos_function(sqlite3_context* context, int, sqlite3_value** argv)
{
    inverse_trig(context, argv, "acos", acos_of);
}

void S_ApproxEq_function(sqlite3_context* context, int, sqlite3_value** argv)
{
    if (!check_numbers(context, argv, "ApproxEq", 2)) return;
    sqlite3_result_int(context, approx_equal(sqlite3_value_double(argv[0]), sqlite3_value_double(argv[1])) ? 1 : 0);
}

}  // extern "C"
