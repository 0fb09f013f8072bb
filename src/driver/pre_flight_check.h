// The pre-flight check: what a run would do in this directory, found with nothing changed.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "downgrade/downgraded_file.h"
#include "driver/file_findings.h"
#include "driver/interrupted_renames.h"
#include "driver/run_direction.h"
#include "format/choose_layout.h"
#include "format/file_type.h"
#include "format/identify_layout.h"
#include "platform/input_damage.h"
#include "program/exit_status.h"

namespace zumgrade {

struct CheckedFile {
    std::string name;                 // as the run names it: ZUMEK.CFG
    std::string keptName;             // ZUMEK.C11
    FileKind kind = FileKind::config;
    std::vector<std::string> onDisk;  // the names that match without regard to case
    bool regular = false;             // of the one name found, symlinks followed
    std::uint64_t size = 0;
    std::optional<int> versionMajor;  // the configuration's, as stored
    std::optional<int> versionMinor;
    Layout layout = Layout::old110;   // the layout the file was read in
    bool layoutKnown = true;          // false for a configuration of neither layout's version
    ContentLayout content;            // what the file's content tells of its layout
    LayoutSource layoutSource = LayoutSource::none;  // what `layout` was taken from
    bool read = false;                // read whole by the conversion's reader
    std::string readError;            // when it could not be opened or read
    FileFindings findings;            // the file as it stands: told by the run's reader, else walked
    std::uint64_t keptRecords = 0;    // what the conversion keeps: areas or nodes
    std::uint64_t keptEntries = 0;    // addresses or links
    std::uint64_t keptItems = 0;
    InputDamage damage;               // as the conversion's reader tells it
};

struct CheckReport {
    std::array<CheckedFile, 3> files;
    std::vector<std::string> keptNamesTaken;  // ZUMEK.C11 and the like, as found on disk
    std::vector<std::vector<std::string>> caseTwins;
    std::vector<std::string> staleTemporaries;
    bool lockHeldByAnother = false;
    std::string listingError;  // why the directory could not be read, when it could not
    // The outcome: status 0 and no stop when the run would convert the directory.
    ExitStatus status = statusSuccess;
    std::string stopsAt;  // "renaming ZUMEK.CFG to ZUMEK.C11"
    std::string reason;
    std::string next;
    std::vector<std::string> dropping;  // when it converts: what damage it goes over, file by file
    // For the downgrade's check: the fields it would lose, and whether --force was given.
    bool downgrade = false;
    bool force = false;
    std::vector<FieldLoss> losses;

    void stopWith(ExitStatus stopStatus, std::string at, std::string why, std::string nextStep = {});
    std::string outcomeLine() const;
};

// Looks at the directory and reads the three files in place: no rename, no write. Looks at the
// directory's lock without keeping a run out (see lookDirectoryLock).
CheckReport checkDirectory();

// Prints the report (as text, or as one JSON document) on standard output, and returns the
// status the run would end with.
ExitStatus runCheck(bool json);

// The pieces of the check that the downgrade's check shares.

// The directory's lock and the three files read in place (`configLayout`: the layout of the
// configuration beside an area or node file), the kept names of `direction` that are taken, the
// names that differ only in case and the stale temporaries; no outcome yet. `lockError` receives
// why the lock could not be looked at.
CheckReport lookAtDirectory(const RunDirection& direction, std::string& lockError);
void checkFile(CheckedFile& file, std::optional<Layout> configLayout, std::string& listingError);

// The stops a run of `direction` meets before its renames: the lock, a directory it cannot read,
// a restore cut short. True when it stops there (the report then says how); otherwise
// `removedFirst` receives the kept names that the run removes before its renames.
bool predictStartStop(CheckReport& report, const std::string& lockError, const RunDirection& direction,
                      std::vector<SecondKeptName>& removedFirst);
bool keptNameRemovedFirst(const CheckedFile& file, const std::vector<SecondKeptName>& removedFirst);

}  // namespace zumgrade
