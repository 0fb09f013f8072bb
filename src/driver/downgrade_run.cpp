#include "driver/downgrade_run.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "driver/downgrade_steps.h"
#include "driver/run_start.h"
#include "driver/startup.h"
#include "driver/step_failures.h"
#include "driver/stop_reasons.h"
#include "platform/atomic_file.h"
#include "platform/directory_lock.h"
#include "platform/progress_line.h"

namespace zumgrade {
namespace {

// Each current file must be able to move aside under its kept name: looked at before any work, so
// that a directory downgraded before (its ZUMEK.C22 taken) is told at once.
bool currentFilesCanMoveAside()
{
    for (const DataFile& file : dataFiles) {
        if (findRenameObstacle(file.name, file.downgradeKeptName)) {
            std::printf("  ERROR : Cannot rename %.*s to %.*s\n\n", static_cast<int>(file.name.size()), file.name.data(),
                        static_cast<int>(file.downgradeKeptName.size()), file.downgradeKeptName.data());
            explainRenameFailure(file.name, file.downgradeKeptName, Outcome::failure(EEXIST));
            return false;
        }
    }
    return true;
}

ExitStatus tellStop(const DowngradeStop& stop)
{
    tellCannotRead(stop.file.c_str(), stop.shortReason, stop.reason);
    return stop.status;
}

void tellLoss(const FieldLoss& loss)
{
    const ProgressPause pause;
    std::fprintf(stderr, "zumgrade: %s would be lost\n", lossText(loss).c_str());
}

// The 1.10 files written to their temporaries, in the order of the data files, and how many
// fields they lose.
struct DowngradedFiles {
    std::array<std::unique_ptr<AtomicFileWriter>, dataFiles.size()> files;
    std::uint64_t losses = 0;
};

constexpr std::array<const char*, dataFiles.size()> convertingLines{
    "  Converting configuration file\n", "  Converting area database\n", "  Converting nodes database\n"};

// Writes the 1.10 file of each current file to its temporary, each lost field told as it is found.
// Returns success, or the run's status once the failure is told; the temporaries are dropped with
// `written` unless they are committed.
ExitStatus writeTemporaries(DowngradedFiles& written)
{
    std::uint8_t flavour = 0;
    for (std::size_t i = 0; i < dataFiles.size(); ++i) {
        const DataFile& file = dataFiles[i];
        const std::string name(file.name);
        say(convertingLines[i]);
        DowngradeSource source = openForDowngrade(file.kind);
        if (source.stop) {
            return tellStop(*source.stop);
        }
        if (file.kind == FileKind::config) {
            flavour = currentConfigFlavour();
        }
        written.files[i] = std::make_unique<AtomicFileWriter>(
            file.openedAs, NewFilePlace{source.nameOnDisk, source.current.attributes()}, FinalName::freedBeforeCommit);
        AtomicFileWriter& out = *written.files[i];
        if (!out.ok()) {
            return cannotWrite(name.c_str(), out.error());
        }
        DowngradeOutcome outcome;
        {
            const ProgressTask converting(name, "converting", source.current.size());
            outcome = writeDowngrade(source, flavour, out.stream(), tellLoss, [&out] { out.startWriteback(); });
        }
        if (source.stop) {
            return tellStop(*source.stop);
        }
        if (!outcome.written || !out.ok()) {
            return cannotWrite(name.c_str(), out.error().empty() ? Outcome::failure(EIO).reason() : out.error());
        }
        warnAboutDamage(name, file.kind, outcome.damage, Layout::current122P);
        written.losses += outcome.losses;
    }
    return statusSuccess;
}

// Puts each 1.10 file under the name its current file had, once the current files are aside.
ExitStatus commitTemporaries(DowngradedFiles& written, const OriginalNames& names)
{
    for (std::size_t i = 0; i < dataFiles.size(); ++i) {
        const std::string name(dataFiles[i].name);
        say(("  Writing the 1.10 " + name + "\n").c_str());
        Outcome committed;
        {
            const ProgressTask syncing(names[i], "syncing to disk");
            committed = written.files[i]->commit();
        }
        if (!committed) {
            const ExitStatus status = cannotWrite(name.c_str(), committed.reason());
            explainStoppedRun(names, downgradeDirection);
            return status;
        }
    }
    return statusSuccess;
}

}  // namespace

ExitStatus runDowngrade(bool force)
{
    // Held until the run ends, however it ends: no second run works on the files meanwhile.
    const DirectoryLock lock(".");
    if (!prepareDirectory(lock, downgradeDirection)) {
        return statusNotStarted;
    }
    printBanner(downgradeDirection);
    if (!currentFilesCanMoveAside()) {
        return statusNotStarted;
    }
    DowngradedFiles written;
    if (const ExitStatus status = writeTemporaries(written); status != statusSuccess) {
        return status;
    }
    if (written.losses != 0) {
        const std::string count = std::to_string(written.losses) + (written.losses == 1 ? " field" : " fields");
        if (!force) {
            say(("  ERROR : " + count + " would be lost\n\n").c_str());
            std::fprintf(stderr,
                         "zumgrade: %s would be lost, so nothing was changed; to downgrade all the same, losing %s, "
                         "run zumgrade --downgrade --force\n",
                         count.c_str(), written.losses == 1 ? "it" : "them");
            return statusDataWouldBeLost;
        }
        std::fprintf(stderr, "zumgrade: --force: downgrading all the same, losing %s\n", count.c_str());
    }
    OriginalNames names;
    if (!moveFilesAside(downgradeDirection, &names)) {
        return statusNotStarted;
    }
    if (const ExitStatus status = commitTemporaries(written, names); status != statusSuccess) {
        return status;
    }
    say("\n  Conversion Sucessful\n\n");
    return statusSuccess;
}

}  // namespace zumgrade
