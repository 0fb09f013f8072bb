#include "driver/pre_flight_check.h"

#include <sys/stat.h>

#include <algorithm>
#include <new>

#include "address/address_list.h"
#include "areas/old_area_set.h"
#include "config/config_record.h"
#include "config/old_config.h"
#include "driver/check_report_form.h"
#include "driver/converted_image.h"
#include "driver/interrupted_renames.h"
#include "driver/restore_plan.h"
#include "driver/stop_reasons.h"
#include "format/data_files.h"
#include "nodes/old_node_database.h"
#include "platform/case_blind_names.h"
#include "platform/data_file.h"
#include "platform/directory_lock.h"
#include "platform/progress_line.h"
#include "platform/temporary_names.h"
#include "program/exit_status.h"

namespace zumgrade {
namespace {

// Reads the file with the run's own streamed reader, as the run will once the file is renamed.
// The reader of an area or node file tells the findings too, so that the file is read once; they
// count only when the read succeeded.
void readAsTheRunWill(CheckedFile& file, const std::string& path)
{
    const InputFile in = openForReading(path);
    if (!in) {
        file.readError = in.openOutcome().reason();
        return;
    }
    const ProgressTask reading(path, "reading as the run reads it", in.size());
    try {
        switch (file.kind) {
        case FileKind::config: {
            ConfigRecord config;
            const OldConfigRead read = readOldConfigFile(in.get(), config);
            file.versionMajor = read.versionMajor;
            file.versionMinor = read.versionMinor;
            file.damage = read.damage;
            file.keptEntries = static_cast<std::uint64_t>(addressListCount(config.addresses));
            file.keptItems = config.items.size();
            if (!read.versionFits) {
                if (!in.readOutcome()) {
                    break;  // told below
                }
                if (read.versionMajor == 1 && read.versionMinor == 3) {
                    file.layout = Layout::current122P;  // shown as it stands
                } else {
                    file.layoutKnown = false;
                }
                file.readError = configurationNotOld(path);
                return;
            }
            break;
        }
        case FileKind::areas: {
            const OldAreaSet areas = readOldAreasFinding(in.get(), in.size(), file.findings);
            file.keptRecords = areas.areas.size();
            file.keptEntries = keptLinkCount(areas);
            file.damage = areas.damage;
            break;
        }
        case FileKind::nodes: {
            const OldNodeSet nodes = readOldNodesFinding(in.get(), in.size(), file.findings);
            file.keptRecords = nodes.places.size();
            file.damage = nodes.damage;
            break;
        }
        }
    } catch (const std::bad_alloc&) {
        file.findings = FileFindings{};
        file.readError = notEnoughMemory().reason();
        return;
    }
    if (const Outcome outcome = in.readOutcome(); !outcome) {
        file.findings = FileFindings{};
        file.readError = outcome.reason();
        return;
    }
    file.read = true;
}

// The walk for the findings of a file that the run's reader did not give them for: a
// configuration, a file of the new layout, and one that the reader could not read whole. A file
// that cannot be opened or read for this walk counts as one the run cannot read: the check has no
// other sight of it.
void walkAsItStands(CheckedFile& file, const std::string& path)
{
    const InputFile in = openForReading(path);
    if (in) {
        const ProgressTask walking(path, "checking record by record", in.size());
        file.findings = findInFile(in, {file.kind, file.layout});
    } else {
        file.findings.error = in.openOutcome().reason();
    }
    // A configuration of another version fails the walk too, but its reading has told that.
    if (!file.findings.walked && file.readError.empty()) {
        file.read = false;
        file.readError = file.findings.error;
    }
}

// The layout the run meets the file in: as its content tells, else as the configuration's (the
// run reads an area or node file only beside a 1.10 configuration), else the 1.10 layout that the
// run reads its kept name in. False, with the reason in `readError`, when the file could not be
// opened or read to tell: the check then has no sight of it, as the run would have none.
bool chooseFileLayout(CheckedFile& file, const std::string& path, std::optional<Layout> configLayout)
{
    const Outcome identified = identifyDataFile(path, file.kind, file.content);
    if (!identified) {
        file.content = ContentLayout{};
        file.content.kind = file.kind;
    }
    const LayoutChoice choice = chooseLayout(file.content, std::nullopt, configLayout, Layout::old110);
    file.layout = *choice.layout;
    file.layoutSource = choice.source;
    if (!identified) {
        file.readError = identified.reason();
        return false;
    }
    return true;
}

// The names that match `name` whatever their case; the first failure to read the directory is
// kept in `listingError`.
std::vector<std::string> namesOnDisk(const std::string& name, std::string& listingError)
{
    Outcome listing;
    std::vector<std::string> names = caseVariants(name, &listing);
    if (!listing && listingError.empty()) {
        listingError = listing.reason();
    }
    return names;
}

}  // namespace

void checkFile(CheckedFile& file, std::optional<Layout> configLayout, std::string& listingError)
{
    file.onDisk = namesOnDisk(file.name, listingError);
    file.layout = configLayout.value_or(Layout::old110);
    if (file.onDisk.size() != 1) {
        return;
    }
    const std::string& path = file.onDisk.front();
    struct stat info;
    if (stat(path.c_str(), &info) != 0) {
        file.readError = Outcome::failure(errno).reason();
        return;
    }
    file.regular = S_ISREG(info.st_mode);
    file.size = file.regular ? static_cast<std::uint64_t>(info.st_size) : 0;
    if (!file.regular) {
        return;
    }
    if (!chooseFileLayout(file, path, configLayout)) {
        return;
    }
    // Files of the new layout are only shown; the conversion reads the old one.
    if (file.kind == FileKind::config || file.layout == Layout::old110) {
        readAsTheRunWill(file, path);
    }
    if (!file.findings.walked) {
        walkAsItStands(file, path);
    }
}

namespace {

// True when all three kept files stand, and beside each the new file that the run makes of it,
// its nodes taking the flavour letter `flavour`.
bool convertedBefore(const CheckReport& report, std::uint8_t flavour)
{
    return std::all_of(report.files.begin(), report.files.end(), [flavour](const CheckedFile& file) {
        return isConversionOf(file.name, file.keptName, file.kind, flavour);
    });
}

// The new files that stand beside their kept files but are not their conversion: changed after
// the run, so that the restore refuses. Then what puts the 1.10 files back by hand; empty when
// there is none. The run's nodes take the flavour letter `flavour`.
std::string changedNewFiles(const CheckReport& report, std::uint8_t flavour)
{
    std::vector<std::string> changed;
    std::vector<std::string> commands;
    for (const CheckedFile& file : report.files) {
        const std::vector<std::string> kept = caseVariants(file.keptName);
        if (kept.size() != 1) {
            continue;
        }
        // A file of the 1.10 layout under the current name is no new file of a run.
        if (file.onDisk.size() == 1 && file.layout == Layout::current122P) {
            if (!isConversionOf(file.onDisk.front(), kept.front(), file.kind, flavour)) {
                changed.push_back(file.onDisk.front() + " is not the conversion of " + kept.front());
            }
            commands.push_back("mv -n -- " + file.onDisk.front() + " " + file.onDisk.front() + ".new");
        }
        commands.push_back("mv -n -- " + kept.front() + " " + (file.onDisk.size() == 1 ? file.onDisk.front() : file.name));
    }
    if (changed.empty()) {
        return {};
    }
    std::string text = listedNames(changed) + " (changed after the run): `zumgrade --restore` will refuse; to put the 1.10 "
                       "files back by hand, keeping the new ones under .new names: ";
    for (std::size_t i = 0; i < commands.size(); ++i) {
        text += (i > 0 ? " && " : "") + commands[i];
    }
    return text;
}

// What the conversion of each file goes over, as the verdict names it.
void noteDropping(CheckReport& report)
{
    for (const CheckedFile& file : report.files) {
        const InputDamage& damage = file.damage;
        if (damage.fixedPartCutShort) {
            report.dropping.push_back("the missing end of the configuration record of " + file.name);
        }
        if (damage.recordsCutShort != 0) {
            report.dropping.push_back("the missing end of a record cut short in " + file.name);
        }
        if (damage.listCutShort) {
            report.dropping.push_back("the end of a list cut short in " + file.name);
        }
        if (damage.trailingBytes != 0) {
            report.dropping.push_back(std::to_string(damage.trailingBytes) + (damage.trailingBytes == 1 ? " byte" : " bytes") +
                                      " at the end of " + file.name);
        }
    }
}

// The first place where the run would stop, in the run's own order.
void predictOutcome(CheckReport& report, const std::string& lockError)
{
    auto stop = [&report](ExitStatus status, std::string at, std::string reason, std::string next = {}) {
        report.stopWith(status, std::move(at), std::move(reason), std::move(next));
    };
    std::vector<SecondKeptName> removedFirst;
    if (predictStartStop(report, lockError, upgradeDirection, removedFirst)) {
        return;
    }
    for (const CheckedFile& file : report.files) {
        if (keptNameRemovedFirst(file, removedFirst)) {
            continue;  // the run removes the kept name first: see removeSecondKeptNames
        }
        if (const auto obstacle = findRenameObstacle(file.name, file.keptName)) {
            // Here the check itself tells which of the two it is.
            const bool keptNameTaken = !caseVariants(file.keptName).empty();
            // A run that stood here gave its new nodes the flavour of the kept configuration's conversion.
            const std::uint8_t flavour = keptNameTaken ? flavourOfConversion(report.files[0].keptName) : 0;
            const std::string changed = keptNameTaken ? changedNewFiles(report, flavour) : std::string();
            return stop(statusNotStarted, "renaming " + file.name + " to " + file.keptName, obstacle->why,
                        !keptNameTaken || directoryShowsADowngrade() ? obstacle->next
                        : !changed.empty()                 ? changed
                        : convertedBefore(report, flavour) ? "this directory was converted before: the new files are exactly the conversion of the kept ones"
                                                           : "a run was cut short or stopped here: `zumgrade --restore` puts the 1.10 files back");
        }
    }
    const CheckedFile& config = report.files[0];
    if (!config.read) {
        return stop(statusConfigNotLoaded, "converting the old configuration",
                    config.readError.empty() ? "cannot read " + config.name : config.readError);
    }
    for (std::size_t i = 1; i < report.files.size(); ++i) {
        const CheckedFile& file = report.files[i];
        if (file.layout != Layout::old110) {
            return stop(statusCannotRead, std::string("converting the old ") + (i == 1 ? "area" : "nodes") + " database",
                        file.name + " holds " + (i == 1 ? "an area" : "a node") + " database of the 1.22P layout, not 1.10: " +
                            file.content.why);
        }
        if (!file.read) {
            return stop(statusCannotRead, std::string("converting the old ") + (i == 1 ? "area" : "nodes") + " database",
                        file.name + ": " + file.readError);
        }
    }
}

}  // namespace

void CheckReport::stopWith(ExitStatus stopStatus, std::string at, std::string why, std::string nextStep)
{
    status = stopStatus;
    stopsAt = std::move(at);
    reason = std::move(why);
    next = std::move(nextStep);
}

bool predictStartStop(CheckReport& report, const std::string& lockError, const RunDirection& direction,
                      std::vector<SecondKeptName>& removedFirst)
{
    const std::string command(direction.command);
    if (report.lockHeldByAnother) {
        report.stopWith(statusNotStarted, "the start", "another run holds this directory",
                        "wait until it has ended, then run " + command + " again");
        return true;
    }
    if (!lockError.empty()) {
        report.stopWith(statusNotStarted, "the start", "cannot lock this directory (" + lockError + ")");
        return true;
    }
    Outcome listing;
    const std::vector<std::string> held = filesHeldByAStoppedRestore(&listing);
    if (listing) {
        removedFirst = secondKeptNamesTheRunRemoves(&listing, direction);
    }
    if (!listing && report.listingError.empty()) {
        report.listingError = listing.reason();
    }
    if (!report.listingError.empty()) {
        // The run finds no file in a directory it cannot read, and stops at its first rename.
        const CheckedFile& first = report.files.front();
        report.stopWith(statusNotStarted, "renaming " + first.name + " to " + first.keptName,
                        "cannot read this directory: " + report.listingError);
        return true;
    }
    if (!held.empty()) {
        report.stopWith(statusNotStarted, "the start", "a restore was cut short here: " + listedNames(held) + " left",
                        "`zumgrade --restore` finishes it");
        return true;
    }
    return false;
}

bool keptNameRemovedFirst(const CheckedFile& file, const std::vector<SecondKeptName>& removedFirst)
{
    return std::any_of(removedFirst.begin(), removedFirst.end(),
                       [&file](const SecondKeptName& pair) { return file.name == pair.dataFile; });
}

std::string CheckReport::outcomeLine() const
{
    const std::string command = downgrade ? std::string(downgradeDirection.command) + (force ? " --force" : "") : "zumgrade";
    if (stopsAt.empty() && downgrade) {
        const std::size_t lost = losses.size();
        return command + " would write the 1.10 files of this directory" +
               (lost == 0 ? ", losing nothing" : ", losing " + std::to_string(lost) + (lost == 1 ? " field" : " fields"));
    }
    if (stopsAt.empty()) {
        std::string line = "zumgrade would convert this directory";
        for (std::size_t i = 0; i < dropping.size(); ++i) {
            line += (i == 0 ? ", dropping " : "; ") + dropping[i];
        }
        return line;
    }
    return command + " would stop with status " + std::to_string(status) + " because " + reason + ", at " + stopsAt;
}

CheckReport checkDirectory()
{
    std::string lockError;
    CheckReport report = lookAtDirectory(upgradeDirection, lockError);
    predictOutcome(report, lockError);
    if (report.stopsAt.empty()) {
        noteDropping(report);
    }
    return report;
}

CheckReport lookAtDirectory(const RunDirection& direction, std::string& lockError)
{
    CheckReport report;
    // A look that takes no lock a run would have to wait for: a check never makes a run fail.
    const LockLook lock = lookDirectoryLock(".");
    report.lockHeldByAnother = lock.heldByAnother;
    lockError = lock.outcome.reason();
    static_assert(std::tuple_size_v<decltype(report.files)> == dataFiles.size());
    for (std::size_t i = 0; i < report.files.size(); ++i) {
        report.files[i].name = dataFiles[i].name;
        report.files[i].keptName = dataFiles[i].*direction.keptName;
        report.files[i].kind = dataFiles[i].kind;
    }

    // The configuration first, as in the run: the nodes take their defaults from it. A
    // configuration of the new layout means the other two are of it as well.
    checkFile(report.files[0], std::nullopt, report.listingError);
    const bool converted = report.files[0].versionMajor == 1 && report.files[0].versionMinor == 3;
    for (std::size_t i = 1; i < report.files.size(); ++i) {
        checkFile(report.files[i], converted ? Layout::current122P : Layout::old110, report.listingError);
    }
    for (const CheckedFile& file : report.files) {
        for (const std::string& name : namesOnDisk(file.keptName, report.listingError)) {
            report.keptNamesTaken.push_back(name);
        }
        for (const std::string& name : {file.name, file.keptName}) {
            if (std::vector<std::string> twins = namesOnDisk(name, report.listingError); twins.size() > 1) {
                report.caseTwins.push_back(std::move(twins));
            }
        }
    }
    Outcome listing;
    report.staleTemporaries = findTemporaries(".", &listing);
    if (!listing && report.listingError.empty()) {
        report.listingError = listing.reason();
    }
    return report;
}

ExitStatus runCheck(bool json)
{
    return printCheckReport(checkDirectory(), json);
}

}  // namespace zumgrade
