// Putting a directory back as it was before a run: the kept 1.10 files under their old names.
#pragma once

namespace zumgrade {

// Takes the directory's lock and renames each kept file (ZUMEK.C11, ZUMEK.A11, ZUMEK.N11) back to
// the name its old file had: the name of the new file where one stands, else the upper-case name.
// A new file in the way is removed only when its bytes are exactly what the run makes of the kept
// file; temporary files of ours that a stopped run left are removed. Everything is looked at
// before anything is changed: when a new file differs, when a name is taken by something else,
// or when two names differ only in case, nothing is changed and standard error says why. Writes
// one line per step to standard output. Returns 0 when the kept files stand under their old
// names (or there was none), else 1.
int runRestore();

}  // namespace zumgrade
