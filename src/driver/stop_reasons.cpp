/*
 * Turns what stopped a run, or what it went on over, into sentences for standard error, with a
 * next step where one is known. Reasons for a failed rename or a stopped run are found by looking
 * at the directory again, not from state carried along: findRenameObstacle checks names and
 * permissions, and explainStoppedRun identifies the kept files by their content. When a kept name
 * is taken, keptNameTakenNext picks the advice from which other kept names stand. The messages
 * about configuration, damage and ownership hold a ProgressPause while they print.
 */
#include "driver/stop_reasons.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "driver/file_findings.h"
#include "format/data_files.h"
#include "format/identify_layout.h"
#include "platform/case_blind_names.h"
#include "platform/progress_line.h"

namespace zumgrade {
namespace {

// Only a count of 1 takes the singular: 1 gives "1 record", 0 gives "0 records".
std::string plural(std::uint64_t count, const char* one, const char* many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// A file name as a shell word: quoted unless it is made of letters, digits and ._- alone.
std::string shellWord(const std::string& name)
{
    // Without the test for empty, an empty name would pass as plain and vanish from the command
    // instead of standing as ''.
    if (!name.empty() && name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._-") == std::string::npos
        && name[0] != '-') {
        return name;
    }
    std::string quoted = "'";
    for (const char c : name) {
        // Nothing can be escaped inside single quotes, so a quote in the name closes the word,
        // adds an escaped quote and opens it again: a'b becomes 'a'\''b'.
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

// The kept names of `keptNameOf` that stand, as found on disk.
std::vector<std::string> keptNamesStanding(std::string_view DataFile::*keptNameOf)
{
    std::vector<std::string> standing;
    for (const DataFile& file : dataFiles) {
        // The lookup ignores case, so one table entry can give several names, such as ZUMEK.C11
        // and zumek.c11. The result follows the table's order, configuration first.
        for (std::string& name : caseVariants(file.*keptNameOf)) {
            standing.push_back(std::move(name));
        }
    }
    return standing;
}

// The command that moves `names` into the new subdirectory `directory`, where nothing is replaced.
std::string moveIntoCommand(const std::string& directory, const std::vector<std::string>& names)
{
    std::string command = "mkdir ";  // built by appending: g++ 12 -O3 warns falsely on "literal" + std::string
    command += directory;
    // `&&` keeps mv from running when mkdir fails, as it does if the directory exists already.
    // `--` ends the options, so a name that starts with a dash is still taken as a file. For
    // ZUMEK.C11 and ZUMEK.A11 the whole is: mkdir kept-1.10 && mv -n -- ZUMEK.C11 ZUMEK.A11
    // kept-1.10/
    command += " && mv -n --";
    for (const std::string& name : names) {
        command += ' ';
        command += shellWord(name);
    }
    return command + " " + directory + "/";
}

// What to do when the kept name `to` of a rename is taken. After a downgrade the run's kept names
// hold the 1.10 data from before it, and the downgrade's the 1.22P files it started from: moving
// them away frees the names and loses nothing.
std::string keptNameTakenNext(std::string_view to)
{
    // The taken name itself tells which direction was being run: ZUMEK.C22 belongs to a downgrade,
    // ZUMEK.C11 to an upgrade.
    const bool downgradeKept = std::any_of(dataFiles.begin(), dataFiles.end(), [to](const DataFile& file) {
        return equalIgnoringCase(file.downgradeKeptName, to);
    });
    const std::vector<std::string> downgraded = keptNamesStanding(&DataFile::downgradeKeptName);
    if (downgradeKept) {
        // After a downgrade (or one cut short) the configuration under its name is not of 1.22P.
        ContentLayout config;
        const std::string_view configName = dataFile(FileKind::config).name;
        // A configuration that cannot be identified, or whose layout is unknown, counts as
        // downgraded too. Just a 1.22P one shows that the directory was upgraded again since, and
        // then --restore is not offered, because the kept files belong to the earlier downgrade.
        if (!identifyDataFile(configName, FileKind::config, config) || config.layout != Layout::current122P) {
            return "this directory was downgraded already, or a downgrade was cut short: " + listedNames(downgraded) +
                   " hold the 1.22P files from before it; `zumgrade --restore` puts them back";
        }
        return listedNames(downgraded) + " hold the 1.22P files of an earlier downgrade; to downgrade again, move them away (" +
               moveIntoCommand("kept-1.22P", downgraded) + ") and run zumgrade --downgrade again";
    }
    // From here on an upgrade was being run. Downgrade names beside the taken one mean the 1.10
    // files are left from before that downgrade, so they are to be moved away, not restored.
    if (!downgraded.empty()) {
        const std::vector<std::string> kept = keptNamesStanding(&DataFile::keptName);
        return "this directory was downgraded (" + listedNames(downgraded) + " stand): " + listedNames(kept) +
               " hold the 1.10 data from before that downgrade; to upgrade again, move them away (" +
               moveIntoCommand("kept-1.10", kept) + ") and run zumgrade again";
    }
    return "this directory was converted before, or a run was cut short: `zumgrade --check` tells which";
}

}  // namespace

bool directoryShowsADowngrade()
{
    // One such name is enough, so a downgrade cut short after its first rename shows as well.
    return !keptNamesStanding(&DataFile::downgradeKeptName).empty();
}

std::string listedNames(const std::vector<std::string>& names)
{
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) {
            // The last name is joined with "and", those between with a comma: at i = 1 of three
            // names comes ", ", at i = 2 " and ". One name stands alone, and no names give an
            // empty text.
            text += i + 1 == names.size() ? " and " : ", ";
        }
        text += names[i];
    }
    return text;
}

std::optional<RenameObstacle> findRenameObstacle(std::string_view from, std::string_view to)
{
    // Both lookups report into the same outcome, and the second runs only if the first succeeded,
    // so the first failure's reason is kept. It has to be tested before the lists are used: an
    // empty list from an unreadable directory would look like a free or missing name.
    Outcome listing;
    const std::vector<std::string> kept = caseVariants(to, &listing);
    std::vector<std::string> sources;
    if (listing) {
        sources = caseVariants(from, &listing);
    }
    if (!listing) {
        return RenameObstacle{"cannot read this directory: " + listing.reason(), ""};
    }
    // Tested before the source, because after an earlier run the old name may be gone while the
    // kept one stands. "Is missing" would then send the user to look for a file that was merely
    // renamed.
    if (!kept.empty()) {
        return RenameObstacle{listedNames(kept) + (kept.size() == 1 ? " already exists" : " already exist"), keptNameTakenNext(to)};
    }
    if (sources.empty()) {
        return RenameObstacle{std::string(from) + " is missing",
                              "run zumgrade where ZUMEK.CFG, ZUMEK.ARE and ZUMEK.NOD are, or name that directory with -C"};
    }
    if (sources.size() > 1) {
        return RenameObstacle{listedNames(sources) + " differ only in case",
                              "keep the one that holds the data under that name, move the other away, then run zumgrade again"};
    }
    // stat follows symlinks, so a symlink to a regular file passes this test and the next. By now
    // `sources` holds exactly one name.
    struct stat info;
    if (stat(sources.front().c_str(), &info) != 0) {
        // The name stands, so a missing file is a symlink's target; a loop gives ELOOP.
        const int err = errno;
        // The saved `err` is used because building the text may change errno.
        return RenameObstacle{sources.front() + (err == ENOENT ? " is a symlink to a file that does not exist"
                                                               : " cannot be looked at (" + Outcome::failure(err).reason() + ")"),
                              "put the data file itself under that name (a symlink to it will do)"};
    }
    if (!S_ISREG(info.st_mode)) {
        return RenameObstacle{sources.front() + " is not a regular file",
                              "put the data file itself under that name (a symlink to it will do)"};
    }
    // A rename changes the directory, not the file, so write and search permission on the
    // directory are what count. When access fails with another error, no obstacle is reported,
    // since these messages would not fit it.
    if (access(".", W_OK | X_OK) != 0 && (errno == EACCES || errno == EPERM || errno == EROFS)) {
        return RenameObstacle{errno == EROFS ? "the directory is on a read-only file system" : "no permission to rename files in this directory",
                              "run zumgrade as the user who owns the directory, or give that user write permission on it"};
    }
    return std::nullopt;
}

void explainRenameFailure(std::string_view from, std::string_view to, const Outcome& outcome)
{
    // What the directory shows is preferred to the bare error of the rename, since it names the
    // cause and usually a next step. The error's own text serves when nothing is seen.
    std::optional<RenameObstacle> obstacle = findRenameObstacle(from, to);
    if (!obstacle) {
        obstacle = RenameObstacle{outcome.reason(), ""};
        // This can happen although the directory passed the access test, for example in a sticky
        // directory where the files belong to another user.
        if (outcome.errorNumber() == EACCES || outcome.errorNumber() == EPERM) {
            obstacle->next = "run zumgrade as the user who owns the directory, or give that user write permission on it";
        }
    }
    // A string_view need not end in a NUL, so its length is passed as the precision, which printf
    // takes as an int.
    std::fprintf(stderr, "zumgrade: cannot rename %.*s to %.*s: %s\n", static_cast<int>(from.size()), from.data(),
                 static_cast<int>(to.size()), to.data(), obstacle->why.c_str());
    if (!obstacle->next.empty()) {
        std::fprintf(stderr, "zumgrade: %s\n", obstacle->next.c_str());
    }
}

void explainFailedUndo(const std::string& from, const std::string& to, const Outcome& outcome, const std::string& what)
{
    // `from` is the name the file has now and `to` the one it should get back. The sentence shows
    // the names as they are; the command quotes them for the shell.
    std::fprintf(stderr,
                 "zumgrade: could not rename %s back to %s (%s): %s is left as %s.\n"
                 "To finish the undo, run in this directory: mv -n -- %s %s\n",
                 from.c_str(), to.c_str(), outcome.reason().c_str(), what.c_str(), from.c_str(), shellWord(from).c_str(),
                 shellWord(to).c_str());
}

void explainLockNotHeld(const DirectoryLock& lock, std::string_view command)
{
    // Waiting helps only against another run, so just this case gives the command to repeat; the
    // other gives the reason the lock could not be taken.
    if (lock.heldByAnother()) {
        std::fprintf(stderr, "zumgrade: another run holds this directory; nothing was changed\n"
                             "zumgrade: wait until it has ended, then run %.*s again\n",
                     static_cast<int>(command.size()), command.data());
    } else {
        std::fprintf(stderr, "zumgrade: cannot lock this directory (%s); nothing was changed\n",
                     lock.outcome().reason().c_str());
    }
}

std::string configurationNotOld(std::string_view name)
{
    ContentLayout content;
    // An unreadable file gives the same empty answer as a 1.10 one, so emptiness alone does not
    // prove the layout. explainConfigNotLoaded reports a failed read from its own outcome.
    if (!identifyDataFile(name, FileKind::config, content) || content.layout == Layout::old110) {
        return {};
    }
    if (content.layout == Layout::current122P) {
        return std::string(name) + " holds a configuration of layout version 1.3, the 1.22P layout, not 1.10";
    }
    // Only the major number is tested before both are used, so identification must set the two
    // together. Numbers 1 and 5 read as "version numbers 1.5".
    if (content.versionMajor) {
        return std::string(name) + " holds a configuration of version numbers " + std::to_string(*content.versionMajor) +
               "." + std::to_string(*content.versionMinor) + ", not of the 1.10 layout (minor number 2)";
    }
    return std::string(name) + " is no configuration of the 1.10 layout: " + content.why;
}

void explainConfigNotLoaded(const Outcome& outcome)
{
    const std::string_view keptName = dataFile(FileKind::config).keptName;
    // The content is looked at only when reading succeeded; a read error is the reason by itself.
    // The text stays empty, and nothing is printed, if this second look finds the 1.10 layout or
    // cannot read the file.
    const std::string reason = outcome ? configurationNotOld(keptName) : "cannot read " + std::string(keptName) + ": " + outcome.reason();
    if (!reason.empty()) {
        const ProgressPause pause;
        std::fprintf(stderr, "zumgrade: %s\n", reason.c_str());
    }
}

namespace {

// What a kept file holds where that is not the layout `expected` its kept name stands for: by its
// content, or for an area or node file whose content cannot tell, as its configuration's content.
std::string layoutNote(const ContentLayout& content, const std::optional<Layout>& configLayout, Layout expected)
{
    const std::string other(layoutName(expected == Layout::old110 ? Layout::current122P : Layout::old110));
    // The file's own content comes first: with 1.10 expected, a file found to be 1.22P gets "
    // (1.22P layout)". The configuration is asked only if the content tells nothing.
    if (content.layout && *content.layout != expected) {
        return " (" + other + " layout)";
    }
    if (!content.layout && content.kind != FileKind::config && configLayout && *configLayout != expected) {
        return " (" + other + " layout, as its configuration)";
    }
    if (!content.layout && content.versionMajor) {
        return " (version numbers " + std::to_string(*content.versionMajor) + "." + std::to_string(*content.versionMinor) + ")";
    }
    // Empty means that nothing speaks against the expected layout, not that it was confirmed;
    // explainStoppedRun counts such a file as expected.
    return {};
}

}  // namespace

void explainStoppedRun(const OriginalNames& names, const RunDirection& direction)
{
    // What the kept names of the direction hold when the run's files stand there as they should.
    const Layout expected = direction.keptName == upgradeDirection.keptName ? keptNameLayout : downgradeKeptNameLayout;
    const std::string layoutFrom(direction.from);
    std::vector<std::string> kept;
    std::vector<std::string> written;
    std::vector<std::string> missing;
    std::optional<Layout> configLayout;
    bool allAsExpected = true;
    for (std::size_t i = 0; i < dataFiles.size(); ++i) {
        const ResolvedName keptName = resolveCaseBlind(dataFiles[i].*direction.keptName);
        if (keptName.lookup == NameLookup::found) {
            ContentLayout content;
            content.kind = dataFiles[i].kind;
            std::string note;
            // A kept file that cannot be identified is still listed, without a note.
            if (identifyDataFile(keptName.name, dataFiles[i].kind, content)) {
                note = layoutNote(content, configLayout, expected);
            }
            // Entry 0 of the table is the configuration, so its layout is known before the area
            // and node files are judged by it. Changing the table's order would break this.
            // Without a kept configuration it stays unset, and the others are judged by their own
            // content.
            if (i == 0) {
                configLayout = content.layout;
            }
            allAsExpected = allAsExpected && note.empty();
            kept.push_back(keptName.name + note);
        }
        // The new file is looked for under the name the old one had before the run, or under the
        // table's name if none was recorded. Any lookup result but `found` counts as not written.
        const ResolvedName newName = resolveCaseBlind(names[i].empty() ? dataFiles[i].name : names[i]);
        (newName.lookup == NameLookup::found ? written : missing).push_back(newName.name);
    }
    // One file of another layout is enough to make the direction's layout name wrong for the
    // group, so the more general wording replaces it in both lines below.
    const std::string which = allAsExpected ? layoutFrom : std::string(direction.filesMoved);
    std::string state = "zumgrade: the " + which + " files now stand as " + listedNames(kept);
    if (written.empty()) {
        state += "; no new file was written";
    } else {
        // With only ZUMEK.CFG written this adds "; the new ZUMEK.CFG is in place", and then ",
        // ZUMEK.ARE and ZUMEK.NOD were not written".
        state += "; the new " + listedNames(written) + (written.size() == 1 ? " is" : " are") + " in place";
        if (!missing.empty()) {
            state += ", " + listedNames(missing) + (missing.size() == 1 ? " was" : " were") + " not written";
        }
    }
    std::fprintf(stderr, "%s\n", state.c_str());
    std::fprintf(stderr, "zumgrade: `zumgrade --restore` puts the %s files back under their names\n", which.c_str());
}

std::vector<std::string> describeDamage(const InputDamage& damage)
{
    // The kinds of damage are tested independently, so one file can give several sentences, in
    // this fixed order.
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

void warnAboutDamage(std::string_view fileName, FileKind kind, const InputDamage& damage, Layout layout)
{
    if (!damage.any()) {
        return;  // the file is not walked again for nothing
    }
    // The damage record has counts and flags but no places, so the file is walked again to find
    // them. `layout` must be the one it was converted in, or the offsets and record numbers would
    // not match.
    const std::vector<Finding> places = findDamage(fileName, {kind, layout});
    const ProgressPause pause;  // a reading alongside may be showing its progress
    for (const Finding& place : places) {
        std::fprintf(stderr, "zumgrade: warning: %.*s: %s\n", static_cast<int>(fileName.size()), fileName.data(),
                     place.placeText().c_str());
    }
    // The places come first, then what the conversion did about them.
    for (const std::string& sentence : describeDamage(damage)) {
        std::fprintf(stderr, "zumgrade: warning: %.*s: %s\n", static_cast<int>(fileName.size()), fileName.data(),
                     sentence.c_str());
    }
}

void noteOwnerNotKept(const OwnerNotKept& lost)
{
    const auto ownerAndGroup = [](uid_t owner, gid_t group) {
        return std::to_string(owner) + ":" + std::to_string(group);
    };
    // If the group was kept, only the owner is named: wanted 1000:100 gives "owner 1000",
    // otherwise "owner and group 1000:100". The numeric ids are printed without looking up names.
    const std::string what = lost.groupKept ? "owner " + std::to_string(lost.wanted.owner)
                                            : "owner and group " + ownerAndGroup(lost.wanted.owner, lost.wanted.group);
    const ProgressPause pause;
    // The pair at the end is what the new file has now, not what was wanted.
    std::fprintf(stderr, "zumgrade: %s: could not keep the %s of the file it replaces (%s); it belongs to %s\n",
                 lost.fileName.c_str(), what.c_str(), lost.why.reason().c_str(),
                 ownerAndGroup(lost.owner, lost.group).c_str());
}

}  // namespace zumgrade
