// Running one program as a child of a small process, timed from start to end.
#pragma once

#include <string>
#include <vector>

namespace zumgrade::bench {

struct ChildRun {
    int status = -1;           // exit status, or -1 when the child did not exit normally
    double seconds = 0;        // wall time from just before the start to the end of the child
    long peakResidentKiB = 0;  // the child's peak resident memory
    std::string report;        // what the child wrote to descriptor 3, when asked for
};

// Starts `argv` (argv[0] looked up in PATH when it holds no slash) in `directory` with standard
// output sent to /dev/null and waits for it. With `wantReport` the child's descriptor 3 is a pipe
// whose content ends up in `report`.
//
// The child is spawned without copying this process, and so starts out in this process's memory
// until it loads its program: the caller must stay small for the child's peak memory to be its own.
ChildRun runChild(const std::vector<std::string>& argv, const std::string& directory, bool wantReport = false);

// This process's own peak resident memory.
long ownPeakResidentKiB();

}  // namespace zumgrade::bench
