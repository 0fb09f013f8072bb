// What a restore finds in the directory for each data file, which way it goes, and whether it may
// go ahead.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "format/file_type.h"
#include "platform/outcome.h"

namespace zumgrade {

// Which files a restore puts back, as the configuration under its own name tells.
enum class RestoreDirection {
    // After a run: the 1.10 files kept as .C11, .A11, .N11 go back; the run's new files go.
    upgraded,
    // After a downgrade: the 1.22P files kept as .C22, .A22, .N22 go back; the 1.10 files that
    // the downgrade wrote go.
    downgraded,
};

// The words by which the restore tells of the files of its direction.
struct RestoreWords {
    std::string_view maker;        // "the run": who wrote the files that the restore takes away
    std::string_view made;         // "conversion": what each of those is of its kept file
    std::string_view keptLayout;   // "1.10": the layout of the kept files, which go back
    std::string_view writtenFile;  // "the run's new file": one of the files it takes away
    std::string_view writtenFiles; // "the run's new files"
};

const RestoreWords& wordsFor(RestoreDirection direction);

// The private name under which a restore holds the file `name` that it takes away while it
// compares it: it carries the name, so that the file goes back under exactly that name, and the
// direction, so that a restore that was stopped is finished the way it went. Not a temporary name.
std::string asideNameFor(std::string_view name, RestoreDirection direction);

// The names in the current directory under which a restore that was stopped still holds
// files, in either direction. Empty when the directory cannot be read: the run's own steps then tell why; `listing`,
// when given, receives the reason.
std::vector<std::string> filesHeldByAStoppedRestore(Outcome* listing = nullptr);

// What stands for one data file. Each name is as found on disk; empty when none stands. The
// kept file is the one that goes back: the 1.10 file after a run, the 1.22P file after a
// downgrade.
struct RestoreFile {
    std::string name;      // ZUMEK.CFG
    std::string keptName;  // ZUMEK.C11, or ZUMEK.C22 after a downgrade
    FileKind kind = FileKind::config;
    std::string kept;     // the kept file
    std::string current;  // a file under the data file's own name (any case)
    std::string aside;    // a file that an earlier restore moved aside and did not remove
    // After a downgrade: the 1.10 file kept by the run before it (ZUMEK.C11), from which the
    // downgrade took the fields that the 1.22P layout has no place for. Empty when none stands.
    std::string kept110;
    // Names that stand for the same file as another of these names, as a link-then-unlink rename
    // cut short between its steps leaves them: removing them loses nothing and finishes the step.
    std::vector<std::string> secondNames;
    bool keptFileUnderItsName = false;  // the kept name was a second name of the data file's

    // The name the kept file goes back to: the one the new file had, or the upper-case name.
    std::string target() const;
};

struct RestorePlan {
    RestoreDirection direction = RestoreDirection::upgraded;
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
// regular file, or one that is missing while the new files show it was there.
//
// The direction: files held aside by a stopped restore tell the way it went. Otherwise a
// ZUMEK.C22 with no configuration of the 1.22P layout under ZUMEK.CFG (one of 1.10, or none, as
// a downgrade cut short at its renames leaves it) is a downgraded directory, unless ZUMEK.CFG is
// missing because a run after the downgrade was cut short at its renames (see
// upgradedAgainPartWay); every other one is an upgraded one.
std::optional<Refusal> planRestore(RestorePlan& plan);

}  // namespace zumgrade
