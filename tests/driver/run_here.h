// A whole run inside the test process, in the current directory, with what it printed.
#pragma once

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "driver/downgrade_run.h"
#include "driver/pre_flight_check.h"
#include "driver/restore.h"
#include "driver/upgrade_run.h"

namespace zumgrade::test {

struct RunResult {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs `action`, which returns an exit status, with standard output and error captured.
template <typename Action>
RunResult captured(Action action)
{
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    RunResult result;
    result.status = action();
    std::fflush(stdout);
    result.out = testing::internal::GetCapturedStdout();
    result.err = testing::internal::GetCapturedStderr();
    return result;
}

inline RunResult runHere(const OverlapSizes& overlap = {})
{
    return captured([&] { return runUpgrade(overlap); });
}

inline RunResult downgradeHere(bool force = false, const DowngradeOverlap& overlap = {})
{
    return captured([&] { return runDowngrade(force, overlap); });
}

inline RunResult restoreHere()
{
    return captured([] { return runRestore(); });
}

// The restore with each comparison that may begin ahead of its turn begun so, however small.
inline RunResult restoreAlongsideHere()
{
    return captured([] { return runRestore(RestoreOverlap{0}); });
}

inline RunResult checkHere()
{
    return captured([] { return runCheck(false); });
}

}  // namespace zumgrade::test
