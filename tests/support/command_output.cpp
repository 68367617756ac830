/*
 * Reads the command's standard output through a pipe to its end, by byte count, and ignores its
 * exit status.
 */
#include "support/command_output.h"

#include <cstdio>

namespace qtest {

std::string command_output(const std::string& command)
{
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
        pclose(p);
    }
    return out;
}

}  // namespace qtest
