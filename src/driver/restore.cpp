#include "driver/restore.h"

#include <cstdio>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "driver/converted_image.h"
#include "driver/stop_reasons.h"
#include "platform/case_blind_names.h"
#include "platform/data_file.h"
#include "platform/directory_lock.h"
#include "platform/directory_updates.h"
#include "platform/no_replace_rename.h"
#include "platform/progress_line.h"
#include "platform/temporary_names.h"

namespace zumgrade {
namespace {

constexpr int statusRestored = 0;
constexpr int statusNotRestored = 1;

struct DataFile {
    const char* current;
    const char* kept;
    FileKind kind;
};

// In the order of the run, which is also the order of conversion: nodes take their defaults from
// the configuration converted before them.
constexpr DataFile dataFiles[] = {
    {"ZUMEK.CFG", "ZUMEK.C11", FileKind::config},
    {"ZUMEK.ARE", "ZUMEK.A11", FileKind::areas},
    {"ZUMEK.NOD", "ZUMEK.N11", FileKind::nodes},
};

// What the restore does for one data file.
struct Step {
    std::string kept;        // the kept file as it stands on disk
    std::string target;      // the name it goes back to
    bool removeNew = false;  // a new file, the conversion of the kept one, stands under `target`
};

// Why the restore changes nothing, and what to do.
struct Refusal {
    std::string why;
    std::string next;
};

std::vector<std::uint8_t> bytesOf(const std::string& name, const InputFile& file, bool& read)
{
    const ProgressTask reading(name, "reading to compare", file.size());
    std::vector<std::uint8_t> bytes = readWholeFile<std::uint8_t>(file.get());
    read = file.readOutcome().ok();
    return bytes;
}

// The step for one data file, or why there can be none. No step (and no refusal) when no kept
// file stands.
std::optional<Refusal> planStep(const DataFile& file, std::optional<Step>& step)
{
    const std::vector<std::string> kept = caseVariants(file.kept);
    const std::vector<std::string> current = caseVariants(file.current);
    for (const std::vector<std::string>* names : {&kept, &current}) {
        if (names->size() > 1) {
            return Refusal{(*names)[0] + " and " + (*names)[1] + " differ only in case",
                           "keep the one that belongs to the installation, move the other away, then run `zumgrade --restore` again"};
        }
    }
    if (kept.empty()) {
        return std::nullopt;  // nothing to put back for this file
    }
    step = Step{kept.front(), current.empty() ? file.current : current.front(), !current.empty()};
    const InputFile old = openForReading(kept.front());
    if (current.empty()) {
        // Only a rename, for which the kept file need not be readable. The configuration is
        // still converted where it can be: a new node file is compared with the nodes' defaults.
        if (old && file.kind == FileKind::config) {
            convertInMemory(file.kind, old);
        }
        return std::nullopt;
    }
    if (!old) {
        return Refusal{"cannot read " + kept.front() + ": " + old.openOutcome().reason(),
                       "the new " + current.front() + " can only be removed once it is known to be its conversion"};
    }
    std::optional<std::vector<std::uint8_t>> converted;
    {
        const ProgressTask converting(kept.front(), "reading", old.size());
        converted = convertInMemory(file.kind, old);
    }
    const InputFile standing = openForReading(current.front());
    if (!standing) {
        return Refusal{"cannot read " + current.front() + ": " + standing.openOutcome().reason(),
                       "move it away, then run `zumgrade --restore` again"};
    }
    bool read = false;
    std::vector<std::uint8_t> bytes;
    try {
        bytes = bytesOf(current.front(), standing, read);
    } catch (const std::bad_alloc&) {
        return Refusal{"cannot compare " + current.front() + " with the conversion of " + kept.front() + ": "
                           + notEnoughMemory().reason(),
                       ""};
    }
    if (!read) {
        return Refusal{"cannot read " + current.front() + ": " + standing.readOutcome().reason(), ""};
    }
    if (!converted || bytes != *converted) {
        return Refusal{current.front() + " is not what the run made of " + kept.front()
                           + ": it was changed after the run, or was not written by it",
                       "if the 1.10 file is what you want, move " + current.front()
                           + " away, then run `zumgrade --restore` again"};
    }
    return std::nullopt;
}

}  // namespace

int runRestore()
{
    const DirectoryLock lock(".");
    if (!lock.held()) {
        explainLockNotHeld(lock, "`zumgrade --restore`");
        return statusNotRestored;
    }

    // Everything is looked at first, so that a refusal leaves the directory as it is.
    std::vector<Step> steps;
    for (const DataFile& file : dataFiles) {
        std::optional<Step> step;
        if (const std::optional<Refusal> refusal = planStep(file, step)) {
            std::fprintf(stderr, "zumgrade: %s; nothing was changed\n", refusal->why.c_str());
            if (!refusal->next.empty()) {
                std::fprintf(stderr, "zumgrade: %s\n", refusal->next.c_str());
            }
            return statusNotRestored;
        }
        if (step) {
            steps.push_back(*step);
        }
    }

    // With the lock held, no live run owns a temporary of ours here.
    for (const std::string& name : findTemporaries(".")) {
        std::printf("  Removing %s, left behind by a run that was stopped\n", name.c_str());
        if (const Outcome removed = removeFile(name); !removed) {
            std::fprintf(stderr, "zumgrade: cannot remove %s: %s\n", name.c_str(), removed.reason().c_str());
            return statusNotRestored;
        }
    }
    if (steps.empty()) {
        std::printf("  Nothing to restore: no ZUMEK.C11, ZUMEK.A11 or ZUMEK.N11 stands here\n");
        return statusRestored;
    }
    // The reverse of the run's order, as its undo goes: a restore cut short leaves what a run cut
    // short at its renames leaves, and a second restore finishes it.
    for (auto step = steps.rbegin(); step != steps.rend(); ++step) {
        if (step->removeNew) {
            std::printf("  Removing %s, the conversion of %s\n", step->target.c_str(), step->kept.c_str());
            if (const Outcome removed = removeFile(step->target); !removed) {
                std::fprintf(stderr, "zumgrade: cannot remove %s: %s\n", step->target.c_str(), removed.reason().c_str());
                return statusNotRestored;
            }
        }
        std::printf("  Renaming %s to %s\n", step->kept.c_str(), step->target.c_str());
        if (const Outcome moved = moveWithoutReplacing(step->kept, step->target); !moved) {
            std::fprintf(stderr, "zumgrade: cannot rename %s to %s: %s\n", step->kept.c_str(), step->target.c_str(),
                         moved.reason().c_str());
            std::fprintf(stderr, "zumgrade: the files not yet renamed stand under their kept names; "
                                 "mend the cause, then run `zumgrade --restore` again\n");
            return statusNotRestored;
        }
    }
    if (const Outcome synced = syncDirectory("."); !synced) {
        std::fprintf(stderr, "zumgrade: warning: the directory could not be synced to disk: %s\n", synced.reason().c_str());
    }
    std::printf("\n  The 1.10 files are back under their names\n\n");
    return statusRestored;
}

}  // namespace zumgrade
