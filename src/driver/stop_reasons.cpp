#include "driver/stop_reasons.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/case_blind_names.h"
#include "platform/progress_line.h"

namespace zumgrade {
namespace {

// The kept names and the upper-case names of the three data files, in the order of the run.
struct FileNames {
    const char* current;
    const char* kept;
};
constexpr FileNames dataFileNames[] = {
    {"ZUMEK.CFG", "ZUMEK.C11"},
    {"ZUMEK.ARE", "ZUMEK.A11"},
    {"ZUMEK.NOD", "ZUMEK.N11"},
};

std::string plural(std::uint64_t count, const char* one, const char* many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

std::string listedNames(const std::vector<std::string>& names)
{
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) {
            text += i + 1 == names.size() ? " and " : ", ";
        }
        text += names[i];
    }
    return text;
}

std::optional<RenameObstacle> findRenameObstacle(std::string_view from, std::string_view to)
{
    const std::vector<std::string> kept = caseVariants(to);
    if (!kept.empty()) {
        return RenameObstacle{
            listedNames(kept) + (kept.size() == 1 ? " already exists" : " already exist"),
            "this directory was converted before, or a run was cut short: `zumgrade --check` tells which"};
    }
    const std::vector<std::string> sources = caseVariants(from);
    if (sources.empty()) {
        return RenameObstacle{std::string(from) + " is missing",
                              "run zumgrade where ZUMEK.CFG, ZUMEK.ARE and ZUMEK.NOD are, or name that directory with -C"};
    }
    if (sources.size() > 1) {
        return RenameObstacle{listedNames(sources) + " differ only in case",
                              "keep the one that holds the data under that name, move the other away, then run zumgrade again"};
    }
    struct stat info;
    if (stat(sources.front().c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        return RenameObstacle{sources.front() + " is not a regular file",
                              "put the data file itself under that name (a symlink to it will do)"};
    }
    if (access(".", W_OK | X_OK) != 0 && (errno == EACCES || errno == EPERM || errno == EROFS)) {
        return RenameObstacle{errno == EROFS ? "the directory is on a read-only file system" : "no permission to rename files in this directory",
                              "run zumgrade as the user who owns the directory, or give that user write permission on it"};
    }
    return std::nullopt;
}

void explainRenameFailure(std::string_view from, std::string_view to, const Outcome& outcome)
{
    std::optional<RenameObstacle> obstacle = findRenameObstacle(from, to);
    if (!obstacle) {
        obstacle = RenameObstacle{outcome.reason(), ""};
        if (outcome.errorNumber() == EACCES || outcome.errorNumber() == EPERM) {
            obstacle->next = "run zumgrade as the user who owns the directory, or give that user write permission on it";
        }
    }
    std::fprintf(stderr, "zumgrade: cannot rename %.*s to %.*s: %s\n", static_cast<int>(from.size()), from.data(),
                 static_cast<int>(to.size()), to.data(), obstacle->why.c_str());
    if (!obstacle->next.empty()) {
        std::fprintf(stderr, "zumgrade: %s\n", obstacle->next.c_str());
    }
}

void explainLockNotHeld(const DirectoryLock& lock, std::string_view command)
{
    if (lock.heldByAnother()) {
        std::fprintf(stderr, "zumgrade: another run holds this directory; nothing was changed\n"
                             "zumgrade: wait until it has ended, then run %.*s again\n",
                     static_cast<int>(command.size()), command.data());
    } else {
        std::fprintf(stderr, "zumgrade: cannot lock this directory (%s); nothing was changed\n",
                     lock.outcome().reason().c_str());
    }
}

void explainStoppedRun(const OriginalNames& names)
{
    std::vector<std::string> kept;
    std::vector<std::string> written;
    std::vector<std::string> missing;
    for (std::size_t i = 0; i < std::size(dataFileNames); ++i) {
        const ResolvedName keptName = resolveCaseBlind(dataFileNames[i].kept);
        if (keptName.lookup == NameLookup::found) {
            kept.push_back(keptName.name);
        }
        const ResolvedName newName = resolveCaseBlind(names[i].empty() ? dataFileNames[i].current : names[i]);
        (newName.lookup == NameLookup::found ? written : missing).push_back(newName.name);
    }
    std::string state = "zumgrade: the 1.10 files now stand as " + listedNames(kept);
    if (written.empty()) {
        state += "; no new file was written";
    } else {
        state += "; the new " + listedNames(written) + (written.size() == 1 ? " is" : " are") + " in place";
        if (!missing.empty()) {
            state += ", " + listedNames(missing) + (missing.size() == 1 ? " was" : " were") + " not written";
        }
    }
    std::fprintf(stderr, "%s\n", state.c_str());
    std::fprintf(stderr, "zumgrade: `zumgrade --restore` puts the 1.10 files back under their names\n");
}

std::vector<std::string> describeDamage(const InputDamage& damage)
{
    std::vector<std::string> sentences;
    if (damage.fixedPartCutShort) {
        sentences.push_back("the file ends inside the configuration record; the fields it does not hold were converted as empty");
    }
    if (damage.recordsCutShort != 0) {
        sentences.push_back(plural(damage.recordsCutShort, "record", "records")
                            + " cut short by the end of the file, converted with the bytes it holds");
    }
    if (damage.listCutShort) {
        sentences.push_back("a list ends with the file, without its end marker; the entries read whole were kept");
    }
    if (damage.trailingBytes != 0) {
        sentences.push_back(plural(damage.trailingBytes, "byte", "bytes") + " at the end make no whole record and were dropped");
    }
    return sentences;
}

void warnAboutDamage(std::string_view fileName, const InputDamage& damage)
{
    const ProgressPause pause;  // a reading alongside may be showing its progress
    for (const std::string& sentence : describeDamage(damage)) {
        std::fprintf(stderr, "zumgrade: warning: %.*s: %s\n", static_cast<int>(fileName.size()), fileName.data(),
                     sentence.c_str());
    }
}

}  // namespace zumgrade
