#include "driver/restore_plan.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <iterator>

#include "driver/stop_reasons.h"
#include "format/data_files.h"
#include "platform/case_blind_names.h"
#include "platform/directory_listing.h"
#include "platform/file_system.h"
#include "platform/no_replace_rename.h"

namespace zumgrade {
namespace {

constexpr std::string_view asidePrefix = ".zumgrade-restoring-";

const std::string_view restoreAgain = "then run `zumgrade --restore` again";

// True when `name` is the private name of a new file `dataFile` (any case) that a restore holds.
bool isAsideNameOf(std::string_view name, std::string_view dataFile)
{
    return name.starts_with(asidePrefix) && equalIgnoringCase(name.substr(asidePrefix.size()), dataFile);
}

// The one name among `names`, or why there is more than one.
std::optional<Refusal> pickOne(const std::vector<std::string>& names, std::string& picked)
{
    if (names.size() > 1) {
        return Refusal{listedNames(names) + " differ only in case",
                       "keep the one that belongs to the installation, move the other away, " + std::string(restoreAgain)};
    }
    picked = names.empty() ? std::string() : names.front();
    return std::nullopt;
}

// When `a` and `b` both stand and are one file, `b` is a second name: it goes to secondNames.
std::optional<Refusal> dropSecondName(RestoreFile& file, const std::string& a, std::string& b)
{
    if (a.empty() || b.empty()) {
        return std::nullopt;
    }
    bool same = false;
    if (const Outcome looked = oneFile(a, b, same); !looked) {
        return Refusal{"cannot look at " + a + " and " + b + ": " + looked.reason(), ""};
    }
    if (same) {
        file.secondNames.push_back(b);
        b.clear();
    }
    return std::nullopt;
}

std::optional<Refusal> findNames(RestoreFile& file, const std::vector<std::string>& names)
{
    std::vector<std::string> asides;
    std::copy_if(names.begin(), names.end(), std::back_inserter(asides),
                 [&file](const std::string& name) { return isAsideNameOf(name, file.name); });
    for (const auto& [found, picked] : {std::pair{namesMatching(names, file.keptName), &file.kept},
                                         std::pair{namesMatching(names, file.name), &file.current},
                                         std::pair{asides, &file.aside}}) {
        if (auto refusal = pickOne(found, *picked)) {
            return refusal;
        }
    }
    // The data file's own name is the one kept: it is the name the file had before the run.
    const bool keptFileFound = !file.kept.empty();
    for (const auto& [a, b] : {std::pair{&file.current, &file.kept}, std::pair{&file.current, &file.aside},
                               std::pair{&file.kept, &file.aside}}) {
        if (auto refusal = dropSecondName(file, *a, *b)) {
            return refusal;
        }
    }
    file.keptFileUnderItsName = keptFileFound && file.kept.empty();
    if (!file.kept.empty()) {
        struct stat info;
        if (fs::stat(file.kept.c_str(), &info) != 0) {
            return Refusal{"cannot look at " + file.kept + ": " + Outcome::failure(errno).reason(), ""};
        }
        if (!S_ISREG(info.st_mode)) {
            return Refusal{file.kept + " is not a regular file",
                           "put the kept 1.10 file itself under that name (a symlink to it will do), " + std::string(restoreAgain)};
        }
        if (!file.current.empty() && !file.aside.empty()) {
            return Refusal{file.current + " and " + file.aside + " both stand beside " + file.kept
                               + ", and only one of them can be the run's new file",
                           "move the one you made away, " + std::string(restoreAgain)};
        }
    }
    return std::nullopt;
}

Refusal keptFileMissing(const RestoreFile& file)
{
    return Refusal{std::string(file.keptName) + " is missing: "
                       + (file.current.empty() ? "no " + std::string(file.name) + " stands either"
                                               : "the run's new files stand here, so " + file.current
                                                     + " may be one of them, and it would stay among the 1.10 files"),
                   std::string("put the kept 1.10 ") + file.keptName + " back (from a backup, say), "
                       + std::string(restoreAgain) + "; or keep the directory as it is"};
}

}  // namespace

std::string asideNameFor(std::string_view name)
{
    return std::string(asidePrefix) + std::string(name);
}

std::vector<std::string> filesHeldByAStoppedRestore(Outcome* listing)
{
    std::vector<std::string> held;
    const DirectoryListing names = listDirectory(".");
    if (listing != nullptr) {
        *listing = names.outcome;
    }
    for (const std::string& name : names.names) {
        if (std::any_of(dataFiles.begin(), dataFiles.end(),
                        [&name](const DataFile& file) { return isAsideNameOf(name, file.name); })) {
            held.push_back(name);
        }
    }
    return held;
}

std::string RestoreFile::target() const
{
    if (!current.empty()) {
        return current;
    }
    return aside.empty() ? std::string(name) : aside.substr(asidePrefix.size());
}

std::optional<Refusal> planRestore(RestorePlan& plan)
{
    const DirectoryListing listing = listDirectory(".");
    if (!listing.outcome) {
        return Refusal{"cannot read this directory: " + listing.outcome.reason(), ""};
    }
    for (std::size_t i = 0; i < plan.files.size(); ++i) {
        RestoreFile& file = plan.files[i];
        file = RestoreFile{};
        file.name = std::string(dataFiles[i].name);
        file.keptName = std::string(dataFiles[i].keptName);
        file.kind = dataFiles[i].kind;
        if (auto refusal = findNames(file, listing.names)) {
            return refusal;
        }
    }
    const auto any = [&plan](auto holds) { return std::any_of(plan.files.begin(), plan.files.end(), holds); };
    plan.resuming = any([](const RestoreFile& f) { return !f.aside.empty(); });
    const bool anyKept = any([](const RestoreFile& f) { return !f.kept.empty(); });
    // The run writes new files only once all three old files are under their kept names.
    const bool newFilesWritten = any([](const RestoreFile& f) { return !f.kept.empty() && !f.current.empty(); });
    if (!anyKept && !plan.resuming) {
        return std::nullopt;  // nothing to restore
    }
    for (const RestoreFile& file : plan.files) {
        if (!file.kept.empty()) {
            continue;
        }
        // Without its kept file, a data file that stands is the old one: not yet renamed by a run
        // that was cut short at its renames, renamed back by an earlier restore, or the same file
        // as its kept name, which a rename cut short left.
        const bool oldFileInPlace = !file.current.empty() && (plan.resuming || !newFilesWritten || file.keptFileUnderItsName);
        if (!oldFileInPlace) {
            return keptFileMissing(file);
        }
    }
    return std::nullopt;
}

}  // namespace zumgrade
