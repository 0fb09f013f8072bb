// What a restore finds in the directory for each data file, and whether it may go ahead.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "format/file_type.h"
#include "platform/outcome.h"

namespace zumgrade {

// The private name under which a restore holds the new file `name` while it compares it: it
// carries the name, so that the file goes back under exactly that name. Not a temporary name.
std::string asideNameFor(std::string_view name);

// The names in the current directory under which a restore that was stopped still holds new
// files. Empty when the directory cannot be read: the run's own steps then tell why; `listing`,
// when given, receives the reason.
std::vector<std::string> filesHeldByAStoppedRestore(Outcome* listing = nullptr);

// What stands for one data file. Each name is as found on disk; empty when none stands.
struct RestoreFile {
    std::string name;      // ZUMEK.CFG
    std::string keptName;  // ZUMEK.C11
    FileKind kind = FileKind::config;
    std::string kept;     // the kept 1.10 file
    std::string current;  // a file under the data file's own name (any case)
    std::string aside;    // a new file that an earlier restore moved aside and did not remove
    // Names that stand for the same file as another of these names, as a link-then-unlink rename
    // cut short between its steps leaves them: removing them loses nothing and finishes the step.
    std::vector<std::string> secondNames;
    bool keptFileUnderItsName = false;  // the kept name was a second name of the data file's

    // The name the kept file goes back to: the one the new file had, or the upper-case name.
    std::string target() const;
};

struct RestorePlan {
    std::array<RestoreFile, 3> files;  // in the order of the run
    // An earlier restore got as far as moving new files aside: a data file without its kept file
    // is then one it renamed back already.
    bool resuming = false;
};

// Why a restore changes nothing, and what to do.
struct Refusal {
    std::string why;
    std::string next;
};

// Reads the directory and decides what the restore does, or why it must not do anything: a
// directory that cannot be read, two names that differ only in case, a kept file that is not a
// regular file, or one that is missing while the run's new files show it was there.
std::optional<Refusal> planRestore(RestorePlan& plan);

}  // namespace zumgrade
