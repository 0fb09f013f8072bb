#include "driver/restore.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "driver/converted_image.h"
#include "driver/overlapped_work.h"
#include "driver/restore_plan.h"
#include "driver/stop_reasons.h"
#include "downgrade/downgraded_file.h"
#include "platform/data_file.h"
#include "platform/directory_lock.h"
#include "platform/directory_updates.h"
#include "platform/no_replace_rename.h"
#include "platform/progress_line.h"
#include "platform/temporary_names.h"
#include "program/exit_status.h"

namespace zumgrade {
namespace {

// The renames of one restore, so that a restore that stops can undo every one of them.
class RenameLog {
public:
    Outcome move(const std::string& from, const std::string& to)
    {
        Outcome moved = moveWithoutReplacing(from, to);
        if (moved) {
            done_.push_back({from, to});
        }
        return moved;
    }

    // Moves every file back, the last rename first. A rename that cannot be undone is told on
    // standard error with the command that finishes it.
    void undo()
    {
        for (auto rename = done_.rbegin(); rename != done_.rend(); ++rename) {
            if (const Outcome undone = moveWithoutReplacing(rename->to, rename->from); !undone) {
                explainFailedUndo(rename->to, rename->from, undone, "the file " + rename->from);
            }
        }
        done_.clear();
    }

private:
    struct Rename {
        std::string from;
        std::string to;
    };
    std::vector<Rename> done_;
};

// A new file that the restore holds under its private name, open: what was compared is what is
// removed, and only while the name still stands for it.
struct HeldFile {
    std::string privateName;
    std::string keptName;  // the kept file it was made from
    InputFile file;
};

void tell(const Refusal& refusal, const char* state)
{
    std::fprintf(stderr, "zumgrade: %s; %s\n", refusal.why.c_str(), state);
    if (!refusal.next.empty()) {
        std::fprintf(stderr, "zumgrade: %s\n", refusal.next.c_str());
    }
}

Refusal notTheConversion(const std::string& name, const std::string& keptName, const RestoreWords& words)
{
    const std::string maker(words.maker);
    return {name + " is not what " + maker + " made of " + keptName + ": it was changed after " + maker +
                ", or was not written by it",
            "if the " + std::string(words.keptLayout) + " file is what you want, move " + name +
                " away, then run `zumgrade --restore` again"};
}

// What comparing a held file with what was made of its kept file found: the same bytes, other
// bytes, or a failure that stops the restore.
struct Verdict {
    std::optional<Refusal> refusal;
    bool same = false;
};

using Comparison = std::function<Verdict(const StandingFile&)>;

// A comparison begun on a second thread before its file is held: it reads and sorts the kept file
// meanwhile, and waits for the held file when it comes to its bytes. Dropped before that file is
// handed over, it is told that none comes, so that its thread ends.
class ComparisonAhead {
public:
    explicit ComparisonAhead(Comparison compare)
        : work_(true, [this, compare = std::move(compare)] {
              return compare([this]() -> const InputFile* {
                  const std::optional<const InputFile*>& held = held_.take();
                  return held ? *held : nullptr;
              });
          })
    {
    }
    ComparisonAhead(const ComparisonAhead&) = delete;
    ComparisonAhead& operator=(const ComparisonAhead&) = delete;
    ~ComparisonAhead() { held_.withdraw(); }

    // Hands over the file held and waits for the verdict.
    Verdict verdictOn(const InputFile& held)
    {
        held_.give(&held);
        return work_.result();
    }

private:
    LaterValue<const InputFile*> held_;
    WorkAhead<Verdict> work_;  // after held_, which its work may wait on until it is ended
};

// One restore, from its plan: each step in its order, and what it takes to undo them.
class Restore {
public:
    Restore(RestorePlan plan, const RestoreOverlap& overlap) : plan_(std::move(plan)), overlap_(overlap) {}

    ExitStatus run();

private:
    bool removeSecondNames();
    std::optional<Refusal> findFlavour();
    ConversionComparison compare(const RestoreFile& file, const InputFile& kept, const StandingFile& held) const;
    Verdict compareWithKept(const RestoreFile& file, const std::string& heldName, const StandingFile& held) const;
    std::unique_ptr<ComparisonAhead> compareNodesAhead();
    std::optional<Refusal> holdNewFile(const RestoreFile& file, ComparisonAhead* ahead);
    std::optional<Refusal> renameKeptFiles();
    bool removeTemporaryFiles();
    bool removeHeldFiles();
    std::optional<Refusal> syncNames();
    ExitStatus stop(const Refusal& refusal);

    RestorePlan plan_;
    RestoreOverlap overlap_;
    const RestoreWords& words_ = wordsFor(plan_.direction);
    RenameLog renames_;
    // The flavour letter that the nodes' conversion takes: that of the configuration converted,
    // or after a downgrade that of the 1.22P configuration.
    std::uint8_t flavour_ = 0;
    std::vector<HeldFile> held_;
    bool leftSomething_ = false;  // a file held by an earlier restore was left in place: status 1
};

ExitStatus Restore::stop(const Refusal& refusal)
{
    renames_.undo();
    // A new file that an earlier restore held and did not put back goes back under its name too,
    // beside its kept file: the directory is then as the run left it.
    for (const RestoreFile& file : plan_.files) {
        if (!file.aside.empty() && !file.kept.empty()) {
            if (const Outcome back = moveWithoutReplacing(file.aside, file.target()); !back) {
                explainFailedUndo(file.aside, file.target(), back, "the new " + file.target());
            }
        }
    }
    tell(refusal, "every rename of this restore was undone");
    return statusNotRestored;
}

// What a rename cut short between its link and its unlink left: the file under two names.
bool Restore::removeSecondNames()
{
    for (const RestoreFile& file : plan_.files) {
        for (const std::string& name : file.secondNames) {
            std::printf("  Removing %s, a second name of %s left by a rename that was cut short\n", name.c_str(),
                        file.target().c_str());
            if (const Outcome removed = removeFile(name); !removed) {
                std::fprintf(stderr, "zumgrade: cannot remove %s: %s; nothing else was changed\n", name.c_str(),
                             removed.reason().c_str());
                return false;
            }
        }
    }
    return true;
}

// The flavour letter of new node records: from the run's configuration, made again from the 1.10
// file, or after a downgrade from the 1.22P configuration itself.
std::optional<Refusal> Restore::findFlavour()
{
    const RestoreFile& config = plan_.files[0];
    const std::string& oldName = config.kept.empty() ? config.current : config.kept;
    if (oldName.empty()) {
        return std::nullopt;
    }
    const InputFile old = openFileForReading(oldName);
    if (!old) {
        return Refusal{"cannot read " + oldName + ": " + old.openOutcome().reason(), ""};
    }
    {
        const ProgressTask converting(oldName, "reading", old.size());
        // A configuration of another version converts to no file: its comparison tells that.
        flavour_ = plan_.direction == RestoreDirection::upgraded ? configuredFlavour(convertedConfig(old))
                                                                 : flavourOfCurrentConfig(old);
    }
    if (const Outcome read = old.readOutcome(); !read) {
        return Refusal{"cannot read " + oldName + ": " + read.reason(), ""};
    }
    return std::nullopt;
}

// Compares the file held with what the run (or the downgrade) makes of the kept file open as
// `kept`; after a downgrade, the 1.10 file that the run kept is read beside it as it stands.
ConversionComparison Restore::compare(const RestoreFile& file, const InputFile& kept, const StandingFile& held) const
{
    if (plan_.direction == RestoreDirection::upgraded) {
        return compareWithConversion(file.kind, kept, held, flavour_);
    }
    if (file.kept110.empty()) {
        return compareWithDowngrade(file.kind, kept, nullptr, held, flavour_);
    }
    const InputFile kept110 = openFileForReading(file.kept110);
    if (!kept110) {
        ConversionComparison failed;
        failed.converting = kept110.openOutcome();
        failed.convertingWhat = file.kept110;
        return failed;
    }
    ConversionComparison compared = compareWithDowngrade(file.kind, kept, &kept110, held, flavour_);
    if (!kept110.readOutcome()) {
        compared.convertingWhat = file.kept110;
    }
    return compared;
}

// Where the restore holds the new file of `file` while it compares it, and what it was made of;
// no name when there is nothing to compare: no new file stands beside its kept file, and no
// earlier restore holds one.
struct HeldNames {
    bool newFileStands = false;  // under its own name, beside its kept file: it is moved aside
    std::string held;
    std::string old;
};

HeldNames heldNamesOf(const RestoreFile& file, RestoreDirection direction)
{
    HeldNames names;
    names.newFileStands = !file.kept.empty() && !file.current.empty();
    if (!names.newFileStands && file.aside.empty()) {
        return names;
    }
    names.held = names.newFileStands ? asideNameFor(file.current, direction) : file.aside;
    names.old = file.kept.empty() ? file.current : file.kept;
    return names;
}

// Compares the file held under `heldName` (as `held` gives it) with what was made of the kept
// file, and words a failure as the refusal that stops the restore.
Verdict Restore::compareWithKept(const RestoreFile& file, const std::string& heldName, const StandingFile& held) const
{
    const std::string& oldName = heldNamesOf(file, plan_.direction).old;
    const InputFile old = openFileForReading(oldName);
    if (!old) {
        return {Refusal{"cannot read " + oldName + ": " + old.openOutcome().reason(), ""}};
    }
    ConversionComparison compared;
    {
        const ProgressTask comparing(oldName, "reading, to compare with " + heldName, old.size());
        compared = compare(file, old, held);
    }
    if (!compared.converting) {
        return {Refusal{"cannot read " + (compared.convertingWhat.empty() ? oldName : compared.convertingWhat) + ": " +
                            compared.converting.reason(),
                        ""}};
    }
    if (!compared.reading) {
        return {Refusal{"cannot compare " + heldName + " with the " + std::string(words_.made) + " of " + oldName + ": " +
                            compared.reading.reason(),
                        ""}};
    }
    return {std::nullopt, compared.same};
}

// A large node file's comparison, begun on a second thread while the configuration and the area
// file are compared; null where it is left to its turn. Both comparisons then hold their data at
// once, as the run holds both sets from the same size of the old node file on. Only after a run:
// the downgrade's comparison is left to its turn.
std::unique_ptr<ComparisonAhead> Restore::compareNodesAhead()
{
    const RestoreFile& nodes = plan_.files[2];
    const HeldNames names = heldNamesOf(nodes, plan_.direction);
    if (plan_.direction != RestoreDirection::upgraded || names.held.empty() ||
        dataFileSize(names.old) < overlap_.nodeBytesForComparingAlongside) {
        return nullptr;
    }
    return std::make_unique<ComparisonAhead>(
        [this, &nodes, held = names.held](const StandingFile& standing) { return compareWithKept(nodes, held, standing); });
}

// Moves the new file of `file` aside under its private name (where no earlier restore did so),
// and compares the file it holds with what was made of the kept file, in the comparison begun
// `ahead` where there is one. A file that differs goes back under its name and stops the restore;
// one left by an earlier restore beside a kept file already back in place is only left where it
// is.
std::optional<Refusal> Restore::holdNewFile(const RestoreFile& file, ComparisonAhead* ahead)
{
    const HeldNames names = heldNamesOf(file, plan_.direction);
    if (names.held.empty()) {
        return std::nullopt;
    }
    const std::string& oldName = names.old;
    HeldFile held{names.held, oldName, {}};
    if (names.newFileStands) {
        held.file = openFileForReading(file.current);
        if (!held.file) {
            return Refusal{"cannot read " + file.current + ": " + held.file.openOutcome().reason(), ""};
        }
        std::printf("  Moving %s aside as %s\n", file.current.c_str(), held.privateName.c_str());
        if (const Outcome moved = renames_.move(file.current, held.privateName); !moved) {
            return Refusal{"cannot rename " + file.current + " to " + held.privateName + ": " + moved.reason(), ""};
        }
        FileIdentity moved;
        if (const Outcome looked = identityOf(held.privateName, moved); !looked) {
            return Refusal{"cannot look at " + held.privateName + ": " + looked.reason(), ""};
        }
        if (moved != held.file.identity()) {
            return Refusal{file.current + " was replaced while it was being moved aside", "run `zumgrade --restore` again"};
        }
    } else {
        held.file = openFileForReading(file.aside);
        if (!held.file) {
            return Refusal{"cannot read " + file.aside + ": " + held.file.openOutcome().reason(), ""};
        }
    }

    const Verdict verdict = ahead != nullptr ? ahead->verdictOn(held.file)
                                             : compareWithKept(file, held.privateName, [&held] { return &held.file; });
    if (verdict.refusal) {
        return verdict.refusal;
    }
    if (verdict.same) {
        held_.push_back(std::move(held));
        return std::nullopt;
    }
    if (names.newFileStands) {
        return notTheConversion(file.current, oldName, words_);  // the undo puts it back
    }
    if (!file.kept.empty()) {
        return notTheConversion(file.target(), oldName, words_);  // held by an earlier restore: stop() puts it back
    }
    std::fprintf(stderr, "zumgrade: %s, moved aside by an earlier restore, is not what %s made of %s; it was left in place\n",
                 file.aside.c_str(), std::string(words_.maker).c_str(), oldName.c_str());
    leftSomething_ = true;
    return std::nullopt;
}

// In the reverse of the run's order, as the run's own undo goes.
std::optional<Refusal> Restore::renameKeptFiles()
{
    for (auto file = plan_.files.rbegin(); file != plan_.files.rend(); ++file) {
        if (file->kept.empty()) {
            continue;
        }
        const std::string target = file->target();
        std::printf("  Renaming %s to %s\n", file->kept.c_str(), target.c_str());
        if (const Outcome moved = renames_.move(file->kept, target); !moved) {
            return Refusal{"cannot rename " + file->kept + " to " + target + ": " + moved.reason(),
                           "mend the cause, then run `zumgrade --restore` again"};
        }
    }
    return std::nullopt;
}

// With the lock held, no live run owns a temporary of ours here.
bool Restore::removeTemporaryFiles()
{
    Outcome listing;
    const std::vector<std::string> temporaries = findTemporaries(".", &listing);
    if (!listing) {
        std::fprintf(stderr, "zumgrade: cannot look for temporary files left behind: %s\n",
                     listing.reason().c_str());
        return false;
    }
    for (const std::string& name : temporaries) {
        std::printf("  Removing %s, left behind by a run that was stopped\n", name.c_str());
        if (const Outcome removed = removeFile(name); !removed) {
            std::fprintf(stderr, "zumgrade: cannot remove %s: %s\n", name.c_str(), removed.reason().c_str());
            return false;
        }
    }
    return true;
}

bool Restore::removeHeldFiles()
{
    bool removedAll = true;
    for (const HeldFile& held : held_) {
        FileIdentity standing;
        if (const Outcome looked = identityOf(held.privateName, standing); !looked || standing != held.file.identity()) {
            std::fprintf(stderr, "zumgrade: %s is no longer the file that was compared; it was left in place\n",
                         held.privateName.c_str());
            removedAll = false;
            continue;
        }
        std::printf("  Removing %s, the %s of %s\n", held.privateName.c_str(), std::string(words_.made).c_str(),
                    held.keptName.c_str());
        if (const Outcome removed = removeFile(held.privateName); !removed) {
            std::fprintf(stderr, "zumgrade: cannot remove %s: %s\n", held.privateName.c_str(), removed.reason().c_str());
            removedAll = false;
        }
    }
    return removedAll;
}

// Makes the renames so far last before the next ones are made, so that a power loss leaves the
// steps in their order. A file system that cannot sync a directory says so; that is no failure.
std::optional<Refusal> Restore::syncNames()
{
    if (const Outcome synced = syncDirectory("."); !synced && synced.errorNumber() != EINVAL && synced.errorNumber() != ENOTSUP) {
        return Refusal{"cannot sync the directory to disk: " + synced.reason(), ""};
    }
    return std::nullopt;
}

ExitStatus Restore::run()
{
    if (!removeSecondNames()) {
        return statusNotRestored;
    }
    const bool anyKept = std::any_of(plan_.files.begin(), plan_.files.end(), [](const RestoreFile& f) { return !f.kept.empty(); });
    if (!anyKept && !plan_.resuming) {
        const bool removed = removeTemporaryFiles();
        std::printf("  Nothing to restore: no ZUMEK.C11, ZUMEK.A11 or ZUMEK.N11 stands here\n");
        return removed ? statusSuccess : statusNotRestored;
    }
    // Every new file is held and compared before a kept file is renamed back, and the directory
    // synced between the two: until then the private names show that a restore is under way.
    const bool comparing = std::any_of(plan_.files.begin(), plan_.files.end(), [](const RestoreFile& f) {
        return !f.aside.empty() || (!f.kept.empty() && !f.current.empty());
    });
    if (auto refusal = comparing ? findFlavour() : std::nullopt) {
        return stop(*refusal);
    }
    // The node file's comparison may begin ahead of its turn; its file is handed over, and its
    // outcome told, in that turn all the same. Should an earlier step stop the restore, that
    // comparison is ended before the undo is told.
    std::unique_ptr<ComparisonAhead> nodesAhead = comparing ? compareNodesAhead() : nullptr;
    for (const RestoreFile& file : plan_.files) {
        ComparisonAhead* ahead = file.kind == FileKind::nodes ? nodesAhead.get() : nullptr;
        if (auto refusal = holdNewFile(file, ahead)) {
            nodesAhead.reset();
            return stop(*refusal);
        }
    }
    if (auto refusal = syncNames()) {
        return stop(*refusal);
    }
    if (auto refusal = renameKeptFiles()) {
        return stop(*refusal);
    }
    if (auto refusal = syncNames()) {
        return stop(*refusal);
    }
    // From here on the 1.10 files are back; what follows only removes files of ours.
    const bool temporariesRemoved = removeTemporaryFiles();
    const bool heldRemoved = removeHeldFiles();
    if (const Outcome synced = syncDirectory("."); !synced) {
        std::fprintf(stderr, "zumgrade: warning: the directory could not be synced to disk: %s\n", synced.reason().c_str());
    }
    std::printf("\n  The %s files are back under their names\n\n", std::string(words_.keptLayout).c_str());
    if (!temporariesRemoved || !heldRemoved || leftSomething_) {
        std::fprintf(stderr, "zumgrade: the files named above are left; `zumgrade --restore` tries again to remove ours\n");
        return statusNotRestored;
    }
    return statusSuccess;
}

}  // namespace

ExitStatus runRestore(const RestoreOverlap& overlap)
{
    const DirectoryLock lock(".");
    if (!lock.held()) {
        explainLockNotHeld(lock, "`zumgrade --restore`");
        return statusNotRestored;
    }
    RestorePlan plan;
    if (const std::optional<Refusal> refusal = planRestore(plan)) {
        tell(*refusal, "nothing was changed");
        return statusNotRestored;
    }
    return Restore(std::move(plan), overlap).run();
}

}  // namespace zumgrade
