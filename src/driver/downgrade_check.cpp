#include "driver/downgrade_check.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "driver/check_report_form.h"
#include "driver/downgrade_steps.h"
#include "driver/stop_reasons.h"
#include "platform/progress_line.h"

namespace zumgrade {
namespace {

constexpr const char* convertingSteps[] = {"converting the configuration file", "converting the area database",
                                           "converting the nodes database"};

// Downgrades each file into nothing, as the downgrade writes it, gathering the losses; stops at
// the first file the downgrade would stop at. Gives that file's index and its stop, if any.
std::optional<std::pair<std::size_t, DowngradeStop>> downgradeIntoNothing(CheckReport& report)
{
    std::uint8_t flavour = 0;
    for (std::size_t i = 0; i < report.files.size(); ++i) {
        CheckedFile& file = report.files[i];
        // The downgrade's own reading decides whether the file can be read, not the upgrade's.
        if (file.findings.walked) {
            file.readError.clear();
        }
        file.read = false;
        DowngradeSource source = openForDowngrade(file.kind);
        if (!source.stop) {
            if (file.kind == FileKind::config) {
                flavour = currentConfigFlavour();
            }
            const FilePtr nowhere = openDiscardingStream();
            std::uint64_t droppedEntries = 0;
            const ProgressTask reading(file.name, "reading as the downgrade reads it", source.current.size());
            const DowngradeOutcome outcome = writeDowngrade(source, flavour, nowhere.get(), [&](const FieldLoss& loss) {
                droppedEntries += loss.field == "links" || loss.field == "addresses";
                report.losses.push_back(loss);
            });
            file.keptRecords = outcome.records;
            file.keptEntries = file.findings.listEntries - std::min(file.findings.listEntries, droppedEntries);
            file.keptItems = file.findings.items;
            file.damage = outcome.damage;
        }
        if (source.stop) {
            file.readError = source.stop->reason;
            return std::pair{i, *source.stop};
        }
        file.read = true;
    }
    return std::nullopt;
}

// The first place where the downgrade would stop, in its own order: the start, the renames it
// looks at before any work, the files, and then the losses.
void predictDowngradeOutcome(CheckReport& report, const std::string& lockError,
                             const std::optional<std::pair<std::size_t, DowngradeStop>>& fileStop)
{
    std::vector<SecondKeptName> removedFirst;
    if (predictStartStop(report, lockError, downgradeDirection, removedFirst)) {
        return;
    }
    for (const CheckedFile& file : report.files) {
        if (keptNameRemovedFirst(file, removedFirst)) {
            continue;
        }
        if (const auto obstacle = findRenameObstacle(file.name, file.keptName)) {
            return report.stopWith(statusNotStarted, "renaming " + file.name + " to " + file.keptName, obstacle->why, obstacle->next);
        }
    }
    if (fileStop) {
        return report.stopWith(fileStop->second.status, convertingSteps[fileStop->first], fileStop->second.reason);
    }
    if (!report.losses.empty() && !report.force) {
        const std::size_t lost = report.losses.size();
        report.stopWith(statusDataWouldBeLost, "the renames",
                        std::to_string(lost) + (lost == 1 ? " field" : " fields") + " would be lost",
                        "to downgrade all the same, losing " + std::string(lost == 1 ? "it" : "them") +
                            ", run zumgrade --downgrade --force");
    }
}

}  // namespace

CheckReport checkDowngrade(bool force)
{
    std::string lockError;
    CheckReport report = lookAtDirectory(downgradeDirection, lockError);
    report.downgrade = true;
    report.force = force;
    const auto fileStop = downgradeIntoNothing(report);
    predictDowngradeOutcome(report, lockError, fileStop);
    return report;
}

ExitStatus runDowngradeCheck(bool json, bool force)
{
    return printCheckReport(checkDowngrade(force), json);
}

}  // namespace zumgrade
