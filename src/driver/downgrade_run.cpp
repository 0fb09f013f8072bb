#include "driver/downgrade_run.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "driver/downgrade_steps.h"
#include "driver/overlapped_work.h"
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

// One current file downgraded to its temporary, not yet told of.
struct TemporaryFile {
    std::unique_ptr<AtomicFileWriter> file;
    std::optional<DowngradeStop> stop;  // the current or kept file could not be read
    DowngradeOutcome outcome;
    // The lost fields of a file downgraded on a thread of its own, told once the steps before it
    // are told, so that the lines come in the order of the files.
    std::vector<FieldLoss> heldLosses;
};

// Writes the 1.10 file of the current data file `file` to its temporary: each lost field is told
// as it is found, or with `holdLosses` kept for later.
TemporaryFile writeTemporary(const DataFile& file, std::uint8_t flavour, bool holdLosses)
{
    TemporaryFile written;
    DowngradeSource source = openForDowngrade(file.kind);
    if (source.stop) {
        written.stop = std::move(source.stop);
        return written;
    }
    written.file = std::make_unique<AtomicFileWriter>(
        file.openedAs, NewFilePlace{source.nameOnDisk, source.current.attributes()}, FinalName::freedBeforeCommit);
    AtomicFileWriter& out = *written.file;
    if (!out.ok()) {
        return written;
    }
    const LossSink hold = [&written](const FieldLoss& loss) { written.heldLosses.push_back(loss); };
    const ProgressTask converting(std::string(file.name), "converting", source.current.size());
    written.outcome = writeDowngrade(source, flavour, out.stream(), holdLosses ? hold : LossSink(tellLoss),
                                     [&out] { out.startWriteback(); });
    written.stop = std::move(source.stop);
    return written;
}

// Tells how the temporary of `file` was written, and keeps it in `written` when all went well.
// Returns success, or the run's status once the failure is told.
ExitStatus takeTemporary(const DataFile& file, TemporaryFile& temporary, DowngradedFiles& written)
{
    for (const FieldLoss& loss : temporary.heldLosses) {
        tellLoss(loss);
    }
    if (temporary.stop) {
        return tellStop(*temporary.stop);
    }
    const std::string name(file.name);
    AtomicFileWriter& out = *temporary.file;
    if (!out.ok() || !temporary.outcome.written) {
        return cannotWrite(name.c_str(), out.error().empty() ? Outcome::failure(EIO).reason() : out.error());
    }
    warnAboutDamage(name, file.kind, temporary.outcome.damage, Layout::current122P);
    written.losses += temporary.outcome.losses;
    written.files[static_cast<std::size_t>(&file - dataFiles.data())] = std::move(temporary.file);  // its place in the table
    return statusSuccess;
}

// Writes the 1.10 file of each current file to its temporary, each lost field told as it is
// found. A node file of `overlap`'s size or more is downgraded on a thread of its own while the
// area file is; its lines are told after the area file's all the same. Returns success, or the
// run's status once the failure is told; the temporaries are dropped with `written` unless they
// are committed.
ExitStatus writeTemporaries(DowngradedFiles& written, const DowngradeOverlap& overlap)
{
    const DataFile& config = dataFile(FileKind::config);
    const DataFile& areas = dataFile(FileKind::areas);
    const DataFile& nodes = dataFile(FileKind::nodes);
    say(convertingLines[0]);
    TemporaryFile configFile = writeTemporary(config, 0, false);
    if (const ExitStatus status = takeTemporary(config, configFile, written); status != statusSuccess) {
        return status;
    }
    const std::uint8_t flavour = currentConfigFlavour();

    say(convertingLines[1]);
    const bool alongside = dataFileSize(nodes.name) >= overlap.nodeBytesForAlongside;
    WorkAhead<TemporaryFile> nodeFile(alongside, [flavour, alongside] {
        return writeTemporary(dataFile(FileKind::nodes), flavour, alongside);
    });
    TemporaryFile areaFile = writeTemporary(areas, flavour, false);
    if (const ExitStatus status = takeTemporary(areas, areaFile, written); status != statusSuccess) {
        return status;
    }

    say(convertingLines[2]);
    return takeTemporary(nodes, nodeFile.result(), written);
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

ExitStatus runDowngrade(bool force, const DowngradeOverlap& overlap)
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
    if (const ExitStatus status = writeTemporaries(written, overlap); status != statusSuccess) {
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
