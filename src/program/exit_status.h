// zumgrade's exit statuses: the one list of them, for the run, the check (which predicts the run's),
// the restore and the programs. Every program gives statusUsageError for a wrong command line.
#pragma once

namespace zumgrade {

enum ExitStatus : int {
    statusSuccess = 0,          // converted; restored (or nothing to restore); help and version shown
    statusNotStarted = 1,       // the run did not begin to convert: nothing changed, its renames undone
    statusNotRestored = 1,      // the restore's renames were undone, or a file of ours was left
    statusConfigNotLoaded = 2,  // the old configuration could not be loaded
    statusCannotWrite = 3,      // a new file could not be written or made safe on disk
    statusCannotRead = 4,       // an old area or node file could not be read whole, or is of the 1.22P layout
    statusOutputLost = 5,       // all went well, but standard output could not be written
    statusDataWouldBeLost = 6,  // the downgrade renamed nothing: a field would be lost (no --force)
    statusConfigRefused = 10,   // loadConfig: a configuration too short, or of another version and not taken
    statusUsageError = 64,      // the command line was wrong
};

}  // namespace zumgrade
