// Case-blind names, no-replace renames and all-or-nothing writing, on a real directory.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/atomic_file.h"
#include "platform/case_blind_names.h"
#include "platform/data_file.h"
#include "platform/directory_lock.h"
#include "platform/file_attributes.h"
#include "platform/file_system.h"
#include "platform/no_replace_rename.h"
#include "platform/temporary_names.h"
#include "support/file_size_limit.h"
#include "support/run_program.h"
#include "support/scratch_dir.h"

namespace zumgrade {
namespace {

using test::directoryEntries;
using test::limitFileSize;
using test::readFileBytes;
using test::ScratchDir;
using test::writeFileBytes;

using Names = std::vector<std::string>;
// File content that a test can recognise again; the reading test counts on the first byte being 1.
const std::vector<std::uint8_t> someBytes{1, 2, 3};

TEST(CaseBlindNames, FindsAnExistingFileWhateverTheCaseAndRefusesToGuess)
{
    struct Case {
        Names present;
        const char* asked;
        NameLookup lookup;
        const char* name;
    };
    // Only a single match gives the name on disk; otherwise the name comes back as asked. An exact
    // match does not win over a second variant: with ZUMEK.CFG and zumek.cfg both present, asking
    // for zumek.cfg is ambiguous. That case needs a file system that tells upper from lower case.
    const Case cases[] = {
        {{}, "zumek.cfg", NameLookup::notFound, "zumek.cfg"},
        {{"ZUMEK.CFG"}, "zumek.cfg", NameLookup::found, "ZUMEK.CFG"},
        {{"Zumek.Cfg"}, "ZUMEK.CFG", NameLookup::found, "Zumek.Cfg"},
        {{"zumek.cfg"}, "zumek.cfg", NameLookup::found, "zumek.cfg"},
        {{"ZUMEK.CFG", "zumek.cfg"}, "zumek.cfg", NameLookup::ambiguous, "zumek.cfg"},
        {{"zumek.cfgx"}, "zumek.cfg", NameLookup::notFound, "zumek.cfg"},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        for (const auto& name : c.present) {
            writeFileBytes(name, someBytes);
        }
        const ResolvedName resolved = resolveCaseBlind(c.asked);
        EXPECT_EQ(resolved.lookup, c.lookup) << c.asked;
        EXPECT_EQ(resolved.name, c.name) << c.asked;
    }
}

TEST(CaseBlindNames, LooksInTheDirectoryThatThePathNames)
{
    ScratchDir dir;
    ASSERT_EQ(mkdir("Sub", 0755), 0);
    writeFileBytes("Sub/Data.ARE", someBytes);
    // The directory is asked for in its real case and comes back in front of the name found in it.
    // Only the file name differs in case here.
    const ResolvedName resolved = resolveCaseBlind("Sub/data.are");
    EXPECT_EQ(resolved.lookup, NameLookup::found);
    EXPECT_EQ(resolved.name, "Sub/Data.ARE");
}

TEST(DataFile, OpensForReadingByCaseBlindName)
{
    ScratchDir dir;
    EXPECT_FALSE(openForReading("zumek.are"));
    // A failed open still gives an object, which tests false and holds the reason.
    EXPECT_EQ(openForReading("zumek.are").openOutcome().errorNumber(), ENOENT);
    writeFileBytes("ZUMEK.ARE", someBytes);
    const InputFile file = openForReading("zumek.are");
    ASSERT_TRUE(file);
    EXPECT_EQ(std::fgetc(file.get()), 1);
    writeFileBytes("zumek.are", someBytes);
    EXPECT_FALSE(openForReading("zumek.are")) << "two case variants: none is picked";
}

// A reader may size its memory from the stream and rewind it; a failed read keeps its reason.
TEST(DataFile, AStreamTellsItsLengthRewindsAndKeepsTheReasonOfAFailedRead)
{
    ScratchDir dir;
    std::vector<std::uint8_t> bytes(200000, 7);  // more than the stream's buffer holds
    bytes.front() = 1;
    writeFileBytes("ZUMEK.NOD", bytes);
    {
        const InputFile file = openForReading("zumek.nod");
        ASSERT_TRUE(file);
        EXPECT_EQ(std::fgetc(file.get()), 1);
        // One of 200000 bytes has been taken, so 199999 are left. The count goes by the stream's
        // own position, although the stream may already have read further ahead in the file.
        EXPECT_EQ(bytesLeftIn(file.get()), bytes.size() - 1);
        EXPECT_EQ(std::ftell(file.get()), 1) << "the stream does not move";
        std::vector<std::uint8_t> rest(bytes.size());
        EXPECT_EQ(std::fread(rest.data(), 1, rest.size(), file.get()), bytes.size() - 1);
        std::rewind(file.get());
        EXPECT_EQ(std::fgetc(file.get()), 1);
        // The read above asked for one byte more than was left and met the end of the file, which
        // does not count as a failure.
        EXPECT_TRUE(file.readOutcome());
    }
    const InputFile file = openForReading("zumek.nod");
    fs::resetFaults();  // counts the calls from here
    // Set after the open, so that the failing read is the first one made for this stream's data.
    fs::failCall(fs::Call::read, 1, EIO);
    EXPECT_EQ(std::fgetc(file.get()), EOF);
    // The fault is lifted before the checks: the reason must come from the file object and not
    // from whatever errno holds by then.
    fs::resetFaults();
    EXPECT_TRUE(std::ferror(file.get()));
    EXPECT_EQ(file.readOutcome().errorNumber(), EIO);
}

// A straight read takes what the stream holds buffered first, then the file from there; the stream
// reads on after it, and a failed read is noted as the stream's are.
TEST(InputFile, ReadsStraightIntoPlaceFromWhereTheStreamStands)
{
    ScratchDir dir;
    std::vector<std::uint8_t> bytes(300000);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Without i / 251 the bytes would repeat every 256, and data shifted by a multiple of that
        // would still match. With it, byte 0 is 0 and byte 256 is 1.
        bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
    }
    writeFileBytes("zumek.nod", bytes);
    {
        const InputFile file = openForReading("zumek.nod");
        ASSERT_EQ(std::fgetc(file.get()), bytes[0]);  // the stream now holds a buffer's worth
        std::vector<std::uint8_t> got(200000);
        // The stream gave byte 0, so this read takes bytes 1 to 200000 and the next fgetc gives
        // byte 200001. The second straight read then starts at 200002 and finds 99998 bytes of the
        // 200000 it asks for.
        ASSERT_EQ(file.readStraight(got.data(), got.size()), got.size());
        EXPECT_TRUE(std::equal(got.begin(), got.end(), bytes.begin() + 1));
        EXPECT_EQ(std::fgetc(file.get()), bytes[200001]);
        EXPECT_EQ(file.readStraight(got.data(), got.size()), bytes.size() - 200002) << "the end comes short";
        EXPECT_TRUE(std::equal(got.begin(), got.begin() + 99998, bytes.begin() + 200002));
        // Zero bytes mean the end here and an error further down; only readOutcome tells the two
        // apart.
        EXPECT_EQ(file.readStraight(got.data(), got.size()), 0u);
        EXPECT_TRUE(file.readOutcome());
    }
    const InputFile file = openForReading("zumek.nod");
    std::vector<std::uint8_t> got(bytes.size());
    fs::resetFaults();
    fs::failCall(fs::Call::read, 1, EIO);
    EXPECT_EQ(file.readStraight(got.data(), got.size()), 0u);
    fs::resetFaults();
    EXPECT_EQ(file.readOutcome().errorNumber(), EIO);
}

TEST(NoReplaceRename, RenamesAndTellsTheNameTheSourceHad)
{
    ScratchDir dir;
    writeFileBytes("zumek.cfg", someBytes);
    std::string actual;
    // The source is found whatever its case, and its real name goes into `actual`; the target gets
    // exactly the case asked for.
    ASSERT_TRUE(renameNoReplace("ZUMEK.CFG", "ZUMEK.C11", &actual));
    EXPECT_EQ(actual, "zumek.cfg");
    EXPECT_EQ(directoryEntries(), Names{"ZUMEK.C11"});
    EXPECT_EQ(readFileBytes("ZUMEK.C11"), someBytes);
}

TEST(NoReplaceRename, FailsAndChangesNothing)
{
    struct Case {
        const char* why;
        Names present;
    };
    const Case cases[] = {
        {"source missing", {"OTHER"}},
        {"target exists", {"ZUMEK.CFG", "ZUMEK.C11"}},
        {"target exists in another case", {"ZUMEK.CFG", "zumek.c11"}},
        {"two sources differ only in case", {"ZUMEK.CFG", "zumek.cfg"}},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        for (std::size_t i = 0; i < c.present.size(); ++i) {
            // Each file holds its own index, so a file that was overwritten or swapped with
            // another would show in its content.
            writeFileBytes(c.present[i], {static_cast<std::uint8_t>(i)});
        }
        EXPECT_FALSE(renameNoReplace("ZUMEK.CFG", "ZUMEK.C11")) << c.why;
        Names expected = c.present;
        // The directory listing is compared in sorted order, and the cases are not written that
        // way: ZUMEK.C11 sorts before ZUMEK.CFG.
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(directoryEntries(), expected) << c.why;
        for (std::size_t i = 0; i < c.present.size(); ++i) {
            EXPECT_EQ(readFileBytes(c.present[i]), std::vector<std::uint8_t>{static_cast<std::uint8_t>(i)}) << c.why;
        }
    }
}

// Where renameat2 is refused, the fallbacks (link, then a check and a rename) refuse an existing
// target just the same.
TEST(NoReplaceRename, EveryFallbackRefusesAnExistingTarget)
{
    struct Case {
        const char* road;
        std::vector<fs::Call> refused;
    };
    // Each row refuses one call more than the row before, which forces the move one fallback
    // further down.
    const Case cases[] = {
        {"renameat2", {}},
        {"link and unlink", {fs::Call::renameNoReplace}},
        {"check, then rename", {fs::Call::renameNoReplace, fs::Call::link}},
    };
    for (const Case& c : cases) {
        for (const bool targetExists : {true, false}) {
            ScratchDir dir;
            writeFileBytes("from", {1});
            if (targetExists) {
                writeFileBytes("to", {2});
            }
            fs::resetFaults();
            for (const fs::Call call : c.refused) {
                // EINVAL is what renameat2 gives where the file system does not support its flag,
                // and EPERM what link gives where there are no hard links.
                fs::failCall(call, 1, call == fs::Call::link ? EPERM : EINVAL, ~0u);
            }
            const Outcome moved = moveWithoutReplacing("from", "to");
            // Lifted before the checks, so that the refusals reach neither them nor the next
            // round.
            fs::resetFaults();
            if (targetExists) {
                EXPECT_EQ(moved.errorNumber(), EEXIST) << c.road;
                EXPECT_EQ(readFileBytes("from"), std::vector<std::uint8_t>{1}) << c.road;
                EXPECT_EQ(readFileBytes("to"), std::vector<std::uint8_t>{2}) << c.road;
            } else {
                EXPECT_TRUE(moved) << c.road << ": " << moved.reason();
                // The link road has both names in place for a moment; finding only "to" shows that
                // the old name was removed as well.
                EXPECT_EQ(directoryEntries(), Names{"to"}) << c.road;
                EXPECT_EQ(readFileBytes("to"), std::vector<std::uint8_t>{1}) << c.road;
            }
        }
    }
}

TEST(TemporaryNames, RecognisesOnlyOurOwnPattern)
{
    // A name needs the prefix, a data file's name in whatever case, and a dash with exactly six
    // letters or digits: a1B2c3 passes, while a1B2c is too short, a1B2c3x too long and a1B2c! has
    // a wrong character.
    EXPECT_TRUE(isTemporaryName(".zumgrade-ZUMEK.ARE-a1B2c3"));
    EXPECT_TRUE(isTemporaryName(temporaryNameFor("Zumek.Nod")));
    // The directory stays in front, so the temporary lies beside its target and a rename between
    // them does not cross file systems. With 0 as its start, rfind can match only at the front.
    EXPECT_EQ(temporaryNameFor("sub/ZUMEK.CFG").rfind("sub/.zumgrade-ZUMEK.CFG-", 0), 0u);
    // The names with "notes-2024ab" and "ZUMEK.A11" end correctly and fail on the middle part
    // alone. Accepting such a name would put a user's file at risk of being removed as a leftover.
    for (const char* other : {".zumgrade-notes", ".zumgrade--abcdef", ".zumgrade-ZUMEK.ARE-a1B2c", ".zumgrade-ZUMEK.ARE-a1B2c!",
                              "zumgrade-ZUMEK.ARE-a1B2c3", ".ZUMEK.ARE.tmp-a1B2c3", "ZUMEK.ARE", ".zumgrade-notes-2024ab",
                              ".zumgrade-ZUMEK.ARE_a1B2c3", ".zumgrade-ZUMEK.ARE-a1B2c3x", ".zumgrade-ZUMEK.A11-a1B2c3",
                              ".zumgrade-xZUMEK.ARE-a1B2c3"}) {
        EXPECT_FALSE(isTemporaryName(other)) << other;
    }
}

TEST(TemporaryNames, RemovesOursAndNothingElse)
{
    ScratchDir dir;
    writeFileBytes(".zumgrade-ZUMEK.NOD-Zz9900", someBytes);
    writeFileBytes(".zumgrade-zumek.cfg-abcdef", someBytes);
    writeFileBytes("ZUMEK.NOD", someBytes);
    writeFileBytes(".zumgrade-keep", someBytes);
    std::vector<std::string> removed;
    EXPECT_TRUE(removeTemporaries(".", &removed));
    // The order counts in this comparison: names are expected in byte order, with Z before z.
    EXPECT_EQ(removed, (Names{".zumgrade-ZUMEK.NOD-Zz9900", ".zumgrade-zumek.cfg-abcdef"}));
    EXPECT_EQ(directoryEntries(), (Names{".zumgrade-keep", "ZUMEK.NOD"}));
}

TEST(DirectoryLock, OneHolderAtATime)
{
    ScratchDir dir;
    {
        const DirectoryLock first(".");
        ASSERT_TRUE(first.held()) << first.outcome().reason();
        // Asked for by the same process while the first lock is alive, so the lock must belong to
        // its holder and not to the process as a whole.
        const DirectoryLock second(".");
        EXPECT_FALSE(second.held());
        EXPECT_TRUE(second.heldByAnother());
    }
    const DirectoryLock again(".");
    EXPECT_TRUE(again.held()) << "released with its holder";
    EXPECT_TRUE(directoryEntries().empty()) << "the lock leaves no file";
}

void writeAll(AtomicFileWriter& writer, const std::vector<std::uint8_t>& bytes)
{
    // The count written is not looked at: a failed write has to show in the writer's commit and
    // error, which the tests check.
    std::fwrite(bytes.data(), 1, bytes.size(), writer.stream());
}

TEST(AtomicFileWriter, CommitPutsTheWholeContentUnderTheFinalName)
{
    ScratchDir dir;
    writeFileBytes("ZUMEK.NOD", {9, 9});
    {
        AtomicFileWriter writer("zumek.nod");
        ASSERT_TRUE(writer.ok());
        writeAll(writer, someBytes);
        EXPECT_EQ(readFileBytes("ZUMEK.NOD"), (std::vector<std::uint8_t>{9, 9})) << "untouched until commit";
        ASSERT_TRUE(writer.commit()) << writer.error();
    }
    EXPECT_EQ(directoryEntries(), Names{"ZUMEK.NOD"}) << "the existing case variant is the one replaced";
    EXPECT_EQ(readFileBytes("ZUMEK.NOD"), someBytes);
}

TEST(AtomicFileWriter, WithoutCommitLeavesNothingBehind)
{
    ScratchDir dir;
    {
        // The block ends before the directory is read, so it is the writer's destructor that has
        // to remove the temporary.
        AtomicFileWriter writer("zumek.cfg");
        ASSERT_TRUE(writer.ok());
        writeAll(writer, someBytes);
    }
    EXPECT_TRUE(directoryEntries().empty());
}

TEST(AtomicFileWriter, RefusesATargetWithTwoCaseVariants)
{
    ScratchDir dir;
    writeFileBytes("ZUMEK.CFG", {1});
    writeFileBytes("zumek.cfg", {2});
    AtomicFileWriter writer("zumek.cfg");
    EXPECT_FALSE(writer.ok());
    // Commit may be called on a writer that could not start and answers false, so a caller who
    // skips ok() still learns of the failure.
    EXPECT_FALSE(writer.commit());
    EXPECT_FALSE(writer.error().empty());
    EXPECT_EQ(directoryEntries(), (Names{"ZUMEK.CFG", "zumek.cfg"}));
}

// Runs `body` in a child and returns the child's exit status, which is body's result.
template <typename Body>
int inChild(Body body)
{
    // Output still buffered at the fork would be copied into the child and could be printed twice.
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        // The child ends here and never returns into the test, so it does not remove the parent's
        // scratch directory. Locals of `body`, such as a writer, have been destroyed by then.
        _exit(body());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal has no exit status; -1 cannot be mistaken for one, as those run
    // from 0 to 255.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs `body` in a child whose files may not grow beyond `limit` bytes, so that writes fail with
// EFBIG as on a full disk. Returns the child's exit status.
template <typename Body>
int inChildWithFileSizeLimit(rlim_t limit, Body body)
{
    return inChild([&] {
        // The limit holds for a whole process, so it is set in the child only. Passing it also
        // raises SIGXFSZ, which would end the child and give -1 unless that signal is ignored.
        limitFileSize(limit);
        return body();
    });
}

// Committed or abandoned after a write that failed, the writer keeps the write's reason.
TEST(AtomicFileWriter, AFailedWriteIsReportedAndLeavesTheOldFileAndNoTemporary)
{
    for (const bool abandoned : {false, true}) {
        SCOPED_TRACE(abandoned ? "abandoned" : "committed");
        ScratchDir dir;
        writeFileBytes("zumek.are", someBytes);
        // The child reports by exit status, because a failed expectation inside it would not reach
        // the parent: 10 means that commit claimed success, 11 that the reason was wrong. The
        // 100000 bytes go far beyond the limit of 1000.
        const int status = inChildWithFileSizeLimit(1000, [abandoned] {
            AtomicFileWriter writer("zumek.are");
            std::vector<std::uint8_t> big(100000, 0x55);
            writeAll(writer, big);
            if (abandoned) {
                // Abandoning must not cover up the earlier error: the reason stays the failed
                // write's, whereas a writer abandoned with nothing wrong reports ECANCELED.
                writer.abandon();
            } else if (writer.commit()) {
                return 10;
            }
            return writer.error() == "File too large" ? 0 : 11;
        });
        EXPECT_EQ(status, 0);
        EXPECT_EQ(directoryEntries(), Names{"zumek.are"});
        EXPECT_EQ(readFileBytes("zumek.are"), someBytes);
    }
}

// Abandoned with nothing wrong, a new file is not put in place either, and the writer says so.
TEST(AtomicFileWriter, AnAbandonedFileIsNeverPutInPlace)
{
    ScratchDir dir;
    AtomicFileWriter writer("zumek.nod");
    ASSERT_TRUE(writer.ok());
    writeAll(writer, someBytes);
    writer.abandon();
    EXPECT_FALSE(writer.ok());
    EXPECT_EQ(writer.outcome().errorNumber(), ECANCELED);
    EXPECT_FALSE(writer.commit());
    EXPECT_TRUE(directoryEntries().empty());
}

// The new file gets the permission bits of the file it replaces and never a set-id or sticky bit,
// also where it cannot get the old file's owner (root's, here): the writer runs as a user who may
// set those bits on a file of its own but cannot give one away.
TEST(AtomicFileWriter, ANewFileGetsThePermissionBitsOfTheOldOneButNoSetIdBits)
{
    for (const bool ownOwner : {true, false}) {
        SCOPED_TRACE(ownOwner ? "the old file is the writer's own" : "the old file is root's");
        ScratchDir dir;
        // Open to everyone, since the child gives up root and must still create and rename files
        // here.
        ASSERT_EQ(chmod(".", 0777), 0);
        const int status = inChild([ownOwner] {
            // Done in the child, so that the test program keeps its own user.
            test::becomeNobody();
            // 07755 is 0755 with the set-user-id, set-group-id and sticky bits added. The ids are
            // read after the change of user, so they are the new user's.
            const FileAttributes like{07755, ownOwner ? geteuid() : 0, ownOwner ? getegid() : 0};
            AtomicFileWriter writer("zumek.nod", like);
            writeAll(writer, someBytes);
            std::FILE* quiet = std::freopen("/dev/null", "w", stderr);  // the line about the owner
            // Commit comes after stderr has been turned away, because it is commit that may print
            // the line.
            return quiet != nullptr && writer.commit() ? 0 : 1;
        });
        ASSERT_EQ(status, 0);
        struct stat info{};
        ASSERT_EQ(stat("zumek.nod", &info), 0);
        // The mask drops the file type but keeps the three special bits, so a leftover one would
        // show; masking with 0777 would hide it.
        EXPECT_EQ(info.st_mode & 07777, 0755u);
        if (!ownOwner) {
            EXPECT_NE(info.st_uid, 0u) << "the owner was not to be kept";
        }
    }
}

TEST(AtomicFileWriter, ANewFileWithoutAnOldOneGetsTheUmasksMode)
{
    // A new file starts from 0666 less the mask: 022 leaves 0644 and 002 leaves 0664.
    for (const auto& [mask, mode] : {std::pair<mode_t, mode_t>{022, 0644}, {002, 0664}}) {
        ScratchDir dir;
        const mode_t before = umask(mask);
        {
            AtomicFileWriter writer("zumek.cfg");
            writeAll(writer, someBytes);
            // An ASSERT would leave the function on failure before the old mask is put back, and
            // later tests would run with this one.
            EXPECT_TRUE(writer.commit()) << writer.error();
        }
        umask(before);
        struct stat info{};
        ASSERT_EQ(stat("zumek.cfg", &info), 0);
        EXPECT_EQ(info.st_mode & 07777, mode) << std::oct << "umask 0" << mask;
    }
}

}  // namespace
}  // namespace zumgrade
