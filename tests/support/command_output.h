// Test helper: the standard output of a shell command (peer tools such as ogrinfo, cs2cs).
#pragma once
#include <string>

namespace qtest {

// Runs COMMAND through the shell; its standard output, empty when it cannot start.
std::string command_output(const std::string& command);

}  // namespace qtest
