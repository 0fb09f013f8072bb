// A whole run inside the test process, in the current directory, with what it printed.
#pragma once

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "driver/upgrade_run.h"

namespace zumgrade::test {

struct RunResult {
    int status = -1;
    std::string out;
    std::string err;
};

inline RunResult runHere(const OverlapSizes& overlap = {})
{
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    RunResult result;
    result.status = runUpgrade(overlap);
    std::fflush(stdout);
    result.out = testing::internal::GetCapturedStdout();
    result.err = testing::internal::GetCapturedStderr();
    return result;
}

}  // namespace zumgrade::test
