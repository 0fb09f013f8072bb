#include "driver/pre_flight_check.h"

#include <sys/stat.h>

#include <algorithm>
#include <new>

#include "address/address_list.h"
#include "areas/old_area_database.h"
#include "config/config_record.h"
#include "config/old_config.h"
#include "driver/check_report_form.h"
#include "driver/converted_image.h"
#include "driver/stop_reasons.h"
#include "nodes/old_node_database.h"
#include "platform/case_blind_names.h"
#include "platform/data_file.h"
#include "platform/directory_lock.h"
#include "platform/progress_line.h"
#include "platform/temporary_names.h"

namespace zumgrade {
namespace {

// The run's statuses, as the conversion sequence and the start-up give them.
constexpr int statusNotStarted = 1;
constexpr int statusConfigNotLoaded = 2;
constexpr int statusCannotRead = 4;

// Reads the file with the conversion's own reader, as the run will once the file is renamed.
void readAsTheRunWill(CheckedFile& file, const std::string& path)
{
    const InputFile in = openForReading(path);
    if (!in) {
        file.readError = in.openOutcome().reason();
        return;
    }
    const ProgressTask reading(path, "reading as the run will", in.size());
    try {
        switch (file.kind) {
        case FileKind::config: {
            const OldConfigRead read = readOldConfigFile(in.get());
            file.versionMajor = read.versionMajor;
            file.versionMinor = read.versionMinor;
            file.damage = read.damage;
            file.keptEntries = static_cast<std::uint64_t>(addressListCount(currentConfig().addresses));
            file.keptItems = currentConfig().items.size();
            if (!read.versionFits) {
                if (!in.readOutcome()) {
                    break;  // told below
                }
                const std::string numbers = std::to_string(read.versionMajor) + "." + std::to_string(read.versionMinor);
                if (read.versionMajor == 1 && read.versionMinor == 3) {
                    file.layout = Layout::current122P;  // shown as it stands
                    file.readError = "version numbers 1.3: the 1.22P layout, already converted";
                } else {
                    file.layoutKnown = false;
                    file.readError = "version numbers " + numbers + ", not 1.2 as in the 1.10 layout";
                }
                return;
            }
            break;
        }
        case FileKind::areas: {
            const AreaList areas = loadOldAreaDatabase(in.get(), &file.damage);
            file.keptRecords = areas.size();
            for (const AreaRecord& area : areas) {
                file.keptEntries += static_cast<std::uint64_t>(addressListCount(area.links));
            }
            break;
        }
        case FileKind::nodes: {
            const OldNodeSet nodes = readOldNodeSet(in.get(), in.size());
            file.keptRecords = nodes.places.size();
            file.damage = nodes.damage;
            break;
        }
        }
    } catch (const std::bad_alloc&) {
        file.readError = notEnoughMemory().reason();
        return;
    }
    if (const Outcome outcome = in.readOutcome(); !outcome) {
        file.readError = outcome.reason();
        return;
    }
    file.read = true;
}

void walkAsItStands(CheckedFile& file, const std::string& path)
{
    const InputFile in = openForReading(path);
    if (in) {
        const ProgressTask walking(path, "checking record by record", in.size());
        file.findings = findInFile(in.get(), {file.kind, file.layout});
    }
}

void checkFile(CheckedFile& file, Layout layout)
{
    file.onDisk = caseVariants(file.name);
    file.layout = layout;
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
    // Files of the new layout are only shown; the conversion reads the old one.
    if (file.kind == FileKind::config || layout == Layout::old110) {
        readAsTheRunWill(file, path);
    }
    walkAsItStands(file, path);
}

// True when all three kept files stand, and beside each the new file that the run makes of it.
bool convertedBefore(const CheckReport& report)
{
    // The configuration first: the node conversion takes its defaults from it.
    return std::all_of(report.files.begin(), report.files.end(), [](const CheckedFile& file) {
        return isConversionOf(file.name, file.keptName, file.kind);
    });
}

// The first place where the run would stop, in the run's own order.
void predictOutcome(CheckReport& report, const std::string& lockError)
{
    auto stop = [&report](int status, std::string at, std::string reason, std::string next = {}) {
        report.status = status;
        report.stopsAt = std::move(at);
        report.reason = std::move(reason);
        report.next = std::move(next);
    };
    if (report.lockHeldByAnother) {
        return stop(statusNotStarted, "the start", "another run holds this directory",
                    "wait until it has ended, then run zumgrade again");
    }
    if (!lockError.empty()) {
        return stop(statusNotStarted, "the start", "cannot lock this directory (" + lockError + ")");
    }
    for (const CheckedFile& file : report.files) {
        if (const auto obstacle = findRenameObstacle(file.name, file.keptName)) {
            // Here the check itself tells which of the two it is.
            const bool keptNameTaken = !caseVariants(file.keptName).empty();
            return stop(statusNotStarted, "renaming " + file.name + " to " + file.keptName, obstacle->why,
                        !keptNameTaken            ? obstacle->next
                        : convertedBefore(report) ? "this directory was converted before: the new files are exactly the conversion of the kept ones"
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
        if (!file.read) {
            return stop(statusCannotRead, std::string("converting the old ") + (i == 1 ? "area" : "nodes") + " database",
                        file.name + ": " + file.readError);
        }
    }
}

}  // namespace

std::string CheckReport::outcomeLine() const
{
    if (stopsAt.empty()) {
        return "zumgrade would convert this directory";
    }
    return "zumgrade would stop at " + stopsAt + " (" + reason + "), exit status " + std::to_string(status);
}

CheckReport checkDirectory()
{
    CheckReport report;
    std::string lockError;
    {
        // Held only for this look: a check must not keep a real run out.
        const DirectoryLock lock(".");
        report.lockHeldByAnother = lock.heldByAnother();
        if (!lock.held() && !lock.heldByAnother()) {
            lockError = lock.outcome().reason();
        }
    }
    const struct {
        const char* name;
        const char* keptName;
        FileKind kind;
    } dataFiles[] = {{"ZUMEK.CFG", "ZUMEK.C11", FileKind::config},
                     {"ZUMEK.ARE", "ZUMEK.A11", FileKind::areas},
                     {"ZUMEK.NOD", "ZUMEK.N11", FileKind::nodes}};
    for (std::size_t i = 0; i < report.files.size(); ++i) {
        report.files[i].name = dataFiles[i].name;
        report.files[i].keptName = dataFiles[i].keptName;
        report.files[i].kind = dataFiles[i].kind;
    }

    // The configuration first, as in the run: the nodes take their defaults from it. A
    // configuration of the new layout means the other two are of it as well.
    checkFile(report.files[0], Layout::old110);
    const bool converted = report.files[0].versionMajor == 1 && report.files[0].versionMinor == 3;
    for (std::size_t i = 1; i < report.files.size(); ++i) {
        checkFile(report.files[i], converted ? Layout::current122P : Layout::old110);
    }
    for (const CheckedFile& file : report.files) {
        for (const std::string& name : caseVariants(file.keptName)) {
            report.keptNamesTaken.push_back(name);
        }
        for (const std::string& name : {file.name, file.keptName}) {
            if (std::vector<std::string> twins = caseVariants(name); twins.size() > 1) {
                report.caseTwins.push_back(std::move(twins));
            }
        }
    }
    report.staleTemporaries = findTemporaries(".");
    predictOutcome(report, lockError);
    return report;
}

int runCheck(bool json)
{
    const CheckReport report = checkDirectory();
    const std::string text = json ? checkReportJson(report) : checkReportText(report);
    std::fwrite(text.data(), 1, text.size(), stdout);
    return report.status;
}

}  // namespace zumgrade
