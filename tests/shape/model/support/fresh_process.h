// Test helper: runs a check in a newly started copy of the test program with LANG set, so
// the once-per-process code-page setup and default converter start from nothing. The check
// answers an empty string when it holds, else a description of what went wrong.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace jxstest {

template <typename Check>
void ExpectInFreshProcess(const char* lang, Check check)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            if (lang) setenv("LANG", lang, 1);
            else unsetenv("LANG");
            const std::string failure = check();
            std::fprintf(stderr, "%s", failure.c_str());
            std::fflush(stderr);
            _exit(failure.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "")
        << "LANG=" << (lang ? lang : "(unset)");
}

}  // namespace jxstest
