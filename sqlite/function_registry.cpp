// The SQL function table of the extension and its registration. Rows that carry the
// connection's context hold it (released by SQLite's destructor call when the row is
// replaced or the connection closes), so the context outlives every registration using it.
#include "sqlite/function_registry.h"

#include <iterator>

#include "sqlite/scalar_functions.h"

namespace {

constexpr int kDeterministicSince = 3008003;  // SQLITE_DETERMINISTIC
constexpr int kDirectOnlySince = 3030000;     // SQLITE_DIRECTONLY

using S = FunctionStage;

const FunctionRow kRows[] = {
    // stage, name, args, deterministic, context, direct only, GeoPackage only, scalar, step, final
    {S::AfterAuthorizer, "GetAuthorizerInfo", 1, false, true, false, false, S_GetAuthorizerInfo_function,
     nullptr, nullptr},
    // Changes the connection's configuration: neither deterministic nor callable from a view,
    // trigger or schema of the database being read.
    {S::AfterAuthorizer, "ActualMainIsReadOnly", 0, false, true, true, false, S_ActualMainIsReadOnly_function,
     nullptr, nullptr},
    // Math, string and statistics functions: deterministic, no user data.
    {S::Remaining, "lower", 1, true, false, false, false, S_lower_function, nullptr, nullptr},
    {S::Remaining, "upper", 1, true, false, false, false, S_upper_function, nullptr, nullptr},
    {S::Remaining, "acos", 1, true, false, false, false, S_acos_function, nullptr, nullptr},
    {S::Remaining, "asin", 1, true, false, false, false, S_asin_function, nullptr, nullptr},
    {S::Remaining, "atan", 1, true, false, false, false, S_atan_function, nullptr, nullptr},
    {S::Remaining, "cos", 1, true, false, false, false, S_cos_function, nullptr, nullptr},
    {S::Remaining, "cosh", 1, true, false, false, false, S_cosh_function, nullptr, nullptr},
    {S::Remaining, "sin", 1, true, false, false, false, S_sin_function, nullptr, nullptr},
    {S::Remaining, "sinh", 1, true, false, false, false, S_sinh_function, nullptr, nullptr},
    {S::Remaining, "tan", 1, true, false, false, false, S_tan_function, nullptr, nullptr},
    {S::Remaining, "tanh", 1, true, false, false, false, S_tanh_function, nullptr, nullptr},
    {S::Remaining, "sign", 1, true, false, false, false, S_sign_function, nullptr, nullptr},
    {S::Remaining, "ceiling", 1, true, false, false, false, S_ceiling_function, nullptr, nullptr},
    {S::Remaining, "floor", 1, true, false, false, false, S_floor_function, nullptr, nullptr},
    {S::Remaining, "log", 1, true, false, false, false, S_log_function, nullptr, nullptr},
    {S::Remaining, "log10", 1, true, false, false, false, S_log10_function, nullptr, nullptr},
    {S::Remaining, "mod", 2, true, false, false, false, S_mod_function, nullptr, nullptr},
    {S::Remaining, "round", 2, true, false, false, false, S_round_function, nullptr, nullptr},
    {S::Remaining, "truncate", 2, true, false, false, false, S_truncate_function, nullptr, nullptr},
    {S::Remaining, "power", 2, true, false, false, false, S_power_function, nullptr, nullptr},
    {S::Remaining, "stddev", 1, true, false, false, false, nullptr, S_STDDEV_Step_function,
     S_STDDEV_SAMP_Final_function},
    {S::Remaining, "stddev_samp", 1, true, false, false, false, nullptr, S_STDDEV_Step_function,
     S_STDDEV_SAMP_Final_function},
    {S::Remaining, "stddev_pop", 1, true, false, false, false, nullptr, S_STDDEV_Step_function,
     S_STDDEV_POP_Final_function},
    // Registered after the spatial-index maintenance functions.
    {S::Remaining, "ApproxEq", 2, true, false, false, false, S_ApproxEq_function, nullptr, nullptr},
};

}  // namespace

std::span<const FunctionRow> S_function_rows() { return {std::begin(kRows), std::end(kRows)}; }

int S_function_flags(const FunctionRow& row, int host_version)
{
    int flags = SQLITE_ANY;
    if (row.deterministic && host_version >= kDeterministicSince) flags |= SQLITE_DETERMINISTIC;
    if (row.direct_only && host_version >= kDirectOnlySince) flags |= SQLITE_DIRECTONLY;
    return flags;
}

void S_register_function_stage(sqlite3* db, GlobalFuncInfo* info, FunctionStage stage)
{
    const int version = sqlite3_libversion_number();
    for (const FunctionRow& row : S_function_rows()) {
        if (row.stage != stage || (row.geopackage_only && !info->is_geopackage)) continue;
        const int flags = S_function_flags(row, version);
        if (!row.with_context) {
            sqlite3_create_function(db, row.name, row.arg_count, flags, nullptr, row.scalar, row.step, row.final);
            continue;
        }
        // SQLite calls the destructor also when it refuses the registration.
        S_hold_GlobalFuncInfo(info);
        sqlite3_create_function_v2(db, row.name, row.arg_count, flags, info, row.scalar, row.step, row.final,
                                   S_free_GlobalFuncInfo);
    }
}
