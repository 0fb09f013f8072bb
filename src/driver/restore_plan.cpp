#include "driver/restore_plan.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <iterator>

#include "driver/stop_reasons.h"
#include "format/data_files.h"
#include "format/identify_layout.h"
#include "platform/case_blind_names.h"
#include "platform/directory_listing.h"
#include "platform/file_system.h"
#include "platform/no_replace_rename.h"

namespace zumgrade {
namespace {

// Private names, never taken for temporaries of ours: in those a data file's name follows
// ".zumgrade-" at once.
constexpr std::string_view upgradedAsidePrefix = ".zumgrade-restoring-";
constexpr std::string_view downgradedAsidePrefix = ".zumgrade-restoring-downgraded-";

constexpr std::string_view asidePrefix(RestoreDirection direction)
{
    return direction == RestoreDirection::upgraded ? upgradedAsidePrefix : downgradedAsidePrefix;
}

const std::string_view restoreAgain = "then run `zumgrade --restore` again";

// True when `name` is the private name of a file `dataFile` (any case) that a restore going in
// `direction` holds.
bool isAsideNameOf(std::string_view name, std::string_view dataFile, RestoreDirection direction)
{
    const std::string_view prefix = asidePrefix(direction);
    return name.starts_with(prefix) && equalIgnoringCase(name.substr(prefix.size()), dataFile);
}

bool isAnyAsideName(std::string_view name, RestoreDirection direction)
{
    return std::any_of(dataFiles.begin(), dataFiles.end(),
                       [&](const DataFile& file) { return isAsideNameOf(name, file.name, direction); });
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

std::optional<Refusal> findNames(RestoreFile& file, const std::vector<std::string>& names, RestoreDirection direction)
{
    std::vector<std::string> asides;
    std::copy_if(names.begin(), names.end(), std::back_inserter(asides),
                 [&](const std::string& name) { return isAsideNameOf(name, file.name, direction); });
    for (const auto& [found, picked] : {std::pair{namesMatching(names, file.keptName), &file.kept},
                                         std::pair{namesMatching(names, file.name), &file.current},
                                         std::pair{asides, &file.aside}}) {
        if (auto refusal = pickOne(found, *picked)) {
            return refusal;
        }
    }
    if (direction == RestoreDirection::downgraded) {
        if (auto refusal = pickOne(namesMatching(names, dataFile(file.kind).keptName), file.kept110)) {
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
                           "put the kept " + std::string(wordsFor(direction).keptLayout) +
                               " file itself under that name (a symlink to it will do), " + std::string(restoreAgain)};
        }
        if (!file.current.empty() && !file.aside.empty()) {
            return Refusal{file.current + " and " + file.aside + " both stand beside " + file.kept
                               + ", and only one of them can be " + std::string(wordsFor(direction).writtenFile),
                           "move the one you made away, " + std::string(restoreAgain)};
        }
    }
    return std::nullopt;
}

Refusal keptFileMissing(const RestoreFile& file, RestoreDirection direction)
{
    const RestoreWords& words = wordsFor(direction);
    const std::string layout(words.keptLayout);
    return Refusal{std::string(file.keptName) + " is missing: "
                       + (file.current.empty() ? "no " + std::string(file.name) + " stands either"
                                               : std::string(words.writtenFiles) + " stand here, so " + file.current
                                                     + " may be one of them, and it would stay among the " + layout + " files"),
                   "put the kept " + layout + " " + file.keptName + " back (from a backup, say), "
                       + std::string(restoreAgain) + "; or keep the directory as it is"};
}

// Whether the names `a` and `b` (each the case variants found of a name) stand for one file, as
// a rename by link and unlink that was cut short leaves them; none unless each is one name, or
// when they cannot be looked at.
std::optional<bool> sameFile(const std::vector<std::string>& a, const std::vector<std::string>& b)
{
    bool same = false;
    if (a.size() != 1 || b.size() != 1 || !oneFile(a.front(), b.front(), same)) {
        return std::nullopt;
    }
    return same;
}

// Whether a run after a downgrade was cut short at its renames, once it had moved ZUMEK.CFG
// aside: an area or node file then stands beside its .A22 or .N22 file as a file of its own,
// which a downgrade never leaves before it has written ZUMEK.CFG.
bool upgradedAgainPartWay(const std::vector<std::string>& names)
{
    return std::any_of(dataFiles.begin(), dataFiles.end(), [&names](const DataFile& file) {
        return file.kind != FileKind::config &&
               sameFile(namesMatching(names, file.name), namesMatching(names, file.downgradeKeptName)) == false;
    });
}

// Which way the restore goes: see planRestore.
std::optional<Refusal> findDirection(const std::vector<std::string>& names, RestoreDirection& direction)
{
    const auto anyAside = [&names](RestoreDirection way) {
        return std::any_of(names.begin(), names.end(), [way](const std::string& name) { return isAnyAsideName(name, way); });
    };
    const bool heldAfterRun = anyAside(RestoreDirection::upgraded);
    const bool heldAfterDowngrade = anyAside(RestoreDirection::downgraded);
    if (heldAfterRun && heldAfterDowngrade) {
        return Refusal{"files held aside by restores of both directions stand here (" + std::string(upgradedAsidePrefix) +
                           "NAME and " + std::string(downgradedAsidePrefix) + "NAME)",
                       "keep those of the restore you want finished, move the others away, " + std::string(restoreAgain)};
    }
    direction = heldAfterDowngrade ? RestoreDirection::downgraded : RestoreDirection::upgraded;
    const DataFile& config = dataFile(FileKind::config);
    const std::vector<std::string> downgradeKept = namesMatching(names, config.downgradeKeptName);
    if (heldAfterRun || heldAfterDowngrade || downgradeKept.empty()) {
        return std::nullopt;
    }
    const std::vector<std::string> configs = namesMatching(names, config.name);
    if (configs.size() == 1) {
        ContentLayout content;
        if (const Outcome read = identifyDataFile(configs.front(), FileKind::config, content); !read) {
            return Refusal{"cannot read " + configs.front() + ", which tells whether this directory was downgraded: " +
                               read.reason(),
                           ""};
        }
        // The same file under both names is a rename between them cut short, by the downgrade
        // or by a restore after it.
        if (content.layout == Layout::current122P && sameFile(configs, downgradeKept) != true) {
            return std::nullopt;
        }
    } else if (configs.empty() && !namesMatching(names, config.keptName).empty() && upgradedAgainPartWay(names)) {
        return std::nullopt;
    }
    direction = RestoreDirection::downgraded;
    return std::nullopt;
}

}  // namespace

const RestoreWords& wordsFor(RestoreDirection direction)
{
    static constexpr RestoreWords upgraded{"the run", "conversion", "1.10", "the run's new file", "the run's new files"};
    static constexpr RestoreWords downgraded{"the downgrade", "downgrade", "1.22P", "the file the downgrade wrote",
                                             "the files the downgrade wrote"};
    return direction == RestoreDirection::upgraded ? upgraded : downgraded;
}

std::string asideNameFor(std::string_view name, RestoreDirection direction)
{
    return std::string(asidePrefix(direction)) + std::string(name);
}

std::vector<std::string> filesHeldByAStoppedRestore(Outcome* listing)
{
    std::vector<std::string> held;
    const DirectoryListing names = listDirectory(".");
    if (listing != nullptr) {
        *listing = names.outcome;
    }
    for (const std::string& name : names.names) {
        if (isAnyAsideName(name, RestoreDirection::upgraded) || isAnyAsideName(name, RestoreDirection::downgraded)) {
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
    if (aside.empty()) {
        return std::string(name);
    }
    // The data file's name is the end of the private name, whichever prefix it carries.
    return aside.substr(aside.size() - name.size());
}

std::optional<Refusal> planRestore(RestorePlan& plan)
{
    const DirectoryListing listing = listDirectory(".");
    if (!listing.outcome) {
        return Refusal{"cannot read this directory: " + listing.outcome.reason(), ""};
    }
    if (auto refusal = findDirection(listing.names, plan.direction)) {
        return refusal;
    }
    for (std::size_t i = 0; i < plan.files.size(); ++i) {
        RestoreFile& file = plan.files[i];
        file = RestoreFile{};
        file.name = std::string(dataFiles[i].name);
        file.keptName = std::string(plan.direction == RestoreDirection::upgraded ? dataFiles[i].keptName
                                                                                  : dataFiles[i].downgradeKeptName);
        file.kind = dataFiles[i].kind;
        if (auto refusal = findNames(file, listing.names, plan.direction)) {
            return refusal;
        }
    }
    const auto any = [&plan](auto holds) { return std::any_of(plan.files.begin(), plan.files.end(), holds); };
    plan.resuming = any([](const RestoreFile& f) { return !f.aside.empty(); });
    const bool anyKept = any([](const RestoreFile& f) { return !f.kept.empty(); });
    // The run (and the downgrade) writes new files only once all three are under their kept names.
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
            return keptFileMissing(file, plan.direction);
        }
    }
    return std::nullopt;
}

}  // namespace zumgrade
