// Standard output that tells why it could not be written, for the programs' final check.
#pragma once

namespace zumgrade {

// Called first in main. Opens /dev/null (read-only) on any of descriptors 0, 1 and 2 that is
// closed, so that no file the program opens lands there, and a write to a closed standard output
// fails rather than going into a data file. Then makes `stdout` a stream onto descriptor 1 that
// keeps the reason of its first failed write (line-buffered on a terminal, else fully buffered).
void watchStandardOutput();

// Called last: flushes standard output and returns true when everything written to it got
// there; otherwise writes "PROGRAM: cannot write the output: REASON" to standard error and
// returns false.
bool standardOutputWritten(const char* program);

}  // namespace zumgrade
