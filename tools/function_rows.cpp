// Prints the extension's SQL function table for tools/gen_function_list.py: one line per row, in
// registration order, with tab-separated fields: name, argument count (-1: any number),
// "scalar" or "aggregate", the row's flags by name joined by "|" (or "-" for none), and the
// arguments as the function list shows them.
#include <cstdio>

#include "sqlite/function_registry.h"

namespace {

struct FlagName {
    FunctionFlag flag;
    const char* name;
};
constexpr FlagName kFlagNames[] = {
    {kDeterministic, "deterministic"}, {kContext, "context"},      {kTopLevelOnly, "top_level_only"},
    {kInnocuous, "innocuous"},         {kGeoPackageOnly, "geopackage_only"},
};

}  // namespace

int main()
{
    for (const FunctionRow& row : S_function_rows()) {
        std::printf("%s\t%d\t%s\t", row.name, row.arg_count, row.scalar != nullptr ? "scalar" : "aggregate");
        unsigned rest = row.flags;
        const char* separator = "";
        for (const FlagName& f : kFlagNames) {
            if ((row.flags & f.flag) == 0) continue;
            std::printf("%s%s", separator, f.name);
            separator = "|";
            rest &= ~static_cast<unsigned>(f.flag);
        }
        if (row.flags == 0) std::printf("-");
        // A bit without a name here would be lost to the list: refuse it.
        if (rest != 0) {
            std::fprintf(stderr, "function_rows: %s has flag bits 0x%x without a name\n", row.name, rest);
            return 1;
        }
        std::printf("\t%s\n", row.arguments);
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}
