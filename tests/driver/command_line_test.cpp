// The built program with options, and its reasons on standard error for every stop: standard
// output as the run writes it, the status, and the directory afterwards.
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "directory_state.h"
#include "run_output.h"
#include "support/run_program.h"

namespace zumgrade {
namespace {

using test::directoryState;
using test::placeSampleFiles;
using test::readFileBytes;
using test::runProgram;
using test::ScratchDir;
using test::writeFileBytes;
using test::directoryEntries;
using Names = std::vector<std::string>;

// Ends standard error after the usage errors, those with status 64. It is compared as part of the
// whole stream, so a change of wording in the program must be made here too.
const std::string hint = "Try 'zumgrade --help' for more information.\n";
const std::string converting =
    "  Converting old configuration file\n  Converting old area database\n  Converting old nodes database\n";
// Standard output of a run that converts everything, from the banner to the closing blank line. It
// is compared whole, so one extra or missing progress line fails the tests that use it.
const std::string completeRun = test::banner() + test::renamingCfg + test::renamingAre + test::renamingNod + converting
                                + "\n  Conversion Sucessful\n\n";

enum class Stream { out, err };

// Where an argument list runs: the 1.10 files as a user has them, or a directory converted by a
// run (for --restore).
enum class Start { sample, converted };

// Works on the current directory, so a ScratchDir must be alive when it is called. The converted
// state comes from a real run of the program, which ties the --restore and --downgrade rows to
// what a run leaves behind. It returns void because ASSERT_EQ can only be used in such a function.
void arrange(Start start)
{
    placeSampleFiles();
    if (start == Start::converted) {
        ASSERT_EQ(runProgram(ZUMGRADE_EXE).exitStatus, 0);
    }
}

// Text without a newline comes back whole, because find then gives npos and substr takes
// everything up to the end; empty text gives an empty line.
std::string firstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

// Every argument list gives its status and says its first line on its stream, the other stream
// staying empty. Then the same with standard output on /dev/full: what goes to standard output
// is lost, which standard error says and status 5 tells (a stop keeps its own status), while
// the directory ends exactly as with the output written.
TEST(CommandLine, EveryArgumentListGivesItsStatusOnItsStreamAlsoWhenTheOutputIsLost)
{
    struct Case {
        Names args;
        // The status when the output can be written. The status with the output lost is worked out
        // from it below, so a row never names 5.
        int status;
        Stream stream;
        std::string firstLine;
        // Rows that leave this out start from the unconverted sample files.
        Start start = Start::sample;
    };
    const std::string unrecognized = "zumgrade: unrecognized option ";
    // Several rows fix which of two complaints wins. Help is given even with a stray operand
    // behind it, as in --check --help w2. An unknown option is named before an operand that
    // precedes it: "ignored -q" complains of -q. In a bundle the letter at fault is named alone,
    // so both -nx and -xn give '-x'. After "--" an option counts as an operand. The same arguments
    // may also end differently by directory: --check gives 0 on the sample files and 1 on
    // converted ones, --downgrade gives 2 and 0.
    const Case cases[] = {
        {{}, 0, Stream::out, "Zumgrade v1.22P"},
        {{"--check"}, 0, Stream::out, "ZUMEK.CFG"},
        {{"-n", "--json"}, 0, Stream::out, "{"},
        {{"--check"}, 1, Stream::out, "ZUMEK.CFG", Start::converted},
        {{"--restore"}, 0, Stream::out, "  Moving ZUMEK.CFG aside as .zumgrade-restoring-ZUMEK.CFG", Start::converted},
        {{"--help"}, 0, Stream::out, "Usage: zumgrade [-C DIR]"},
        {{"--check", "--help", "w2"}, 0, Stream::out, "Usage: zumgrade [-C DIR]"},
        {{"-V"}, 0, Stream::out, "zumgrade (Zumgrade) 1.22P"},
        {{"--version"}, 0, Stream::out, "zumgrade (Zumgrade) 1.22P"},
        {{"-"}, 64, Stream::err, "zumgrade: extra operand '-'"},
        {{"w2"}, 64, Stream::err, "zumgrade: extra operand 'w2'"},
        {{"--check", "w2"}, 64, Stream::err, "zumgrade: extra operand 'w2'"},
        {{"--", "--check"}, 64, Stream::err, "zumgrade: extra operand '--check'"},
        {{"--check=yes"}, 64, Stream::err, "zumgrade: option '--check' doesn't allow an argument"},
        {{"--restore=1"}, 64, Stream::err, "zumgrade: option '--restore' doesn't allow an argument"},
        {{"--bogus"}, 64, Stream::err, unrecognized + "'--bogus'"},
        {{"--bogus=1"}, 64, Stream::err, unrecognized + "'--bogus'"},
        {{"-x"}, 64, Stream::err, unrecognized + "'-x'"},
        {{"-nx"}, 64, Stream::err, unrecognized + "'-x'"},
        {{"--json", "-xn"}, 64, Stream::err, unrecognized + "'-x'"},
        {{"ignored", "-q"}, 64, Stream::err, unrecognized + "'-q'"},
        {{"-C"}, 64, Stream::err, "zumgrade: option '-C' requires an argument"},
        {{"--directory"}, 64, Stream::err, "zumgrade: option '--directory' requires an argument"},
        {{"--check", "--restore"}, 64, Stream::err, "zumgrade: --check and --restore cannot be used together"},
        {{"--json"}, 64, Stream::err, "zumgrade: --json goes with --check"},
        {{"--downgrade"}, 0, Stream::out, "Zumgrade v1.22P", Start::converted},
        {{"--downgrade"}, 2, Stream::out, "Zumgrade v1.22P"},
        {{"--check", "--downgrade", "--json"}, 0, Stream::out, "{", Start::converted},
        {{"--downgrade=yes"}, 64, Stream::err, "zumgrade: option '--downgrade' doesn't allow an argument"},
        {{"--downgrade", "--restore"}, 64, Stream::err, "zumgrade: --downgrade and --restore cannot be used together"},
        {{"--force"}, 64, Stream::err, "zumgrade: --force goes with --downgrade"},
        {{"--check", "--force"}, 64, Stream::err, "zumgrade: --force goes with --downgrade"},
        {{"-C", "nowhere"}, 1, Stream::err, "zumgrade: cannot enter nowhere: No such file or directory; nothing was changed"},
    };
    const std::string lost = "zumgrade: cannot write the output: " + test::lostOutputReason(test::LostOutput::full) + "\n";
    for (const Case& c : cases) {
        // The trace shows two arguments at most, so rows with a longer list are told apart by
        // their start.
        const std::string shown = c.args.empty() ? "(no arguments)" : c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : "");
        SCOPED_TRACE(shown);
        // Declared outside the block because the second run, in a directory of its own, is
        // measured against what the first one left.
        test::DirectoryState before, written;
        {
            // The inner block ends this scratch directory before the next is made. Both runs so
            // start from the same arrangement, and the second does not see the first one's files.
            ScratchDir dir;
            arrange(c.start);
            before = directoryState();
            const auto run = runProgram(ZUMGRADE_EXE, c.args);
            written = directoryState();
            EXPECT_EQ(run.exitStatus, c.status);
            EXPECT_EQ(firstLine(c.stream == Stream::out ? run.out : run.err), c.firstLine);
            // A row that answers on standard error has its whole text compared, not just the first
            // line. The hint belongs to status 64 alone: "-C nowhere" ends with 1 and must not
            // print it. Such a stop comes before any change, hence the comparison with the state
            // before the run.
            if (c.stream == Stream::err) {
                EXPECT_EQ(run.out, "");
                EXPECT_EQ(run.err, c.firstLine + "\n" + (c.status == 64 ? hint : ""));
                EXPECT_EQ(written, before);
            } else if (c.status == 0) {
                // Only status 0 is held to an empty standard error. Rows that answer on standard
                // output with 1 or 2, such as --downgrade on unconverted files, are not compared
                // there.
                EXPECT_EQ(run.err, "");
            }
        }
        ScratchDir dir;
        arrange(c.start);
        const auto run = runProgram(ZUMGRADE_EXE, c.args, {.input = {}, .fileSizeLimit = {},
                                                           .inChild = test::standardOutputLost(test::LostOutput::full)});
        // Checked for the error rows too, where the state written is the same as the state before.
        EXPECT_EQ(directoryState(), written);
        if (c.stream == Stream::out) {
            // Only a success turns into 5. --check on converted files still ends with 1 and
            // --downgrade on unconverted ones with 2, so a caller does not lose the verdict along
            // with the output. The loss is looked for at the end of standard error because a stop
            // may have given its own reasons first.
            EXPECT_EQ(run.exitStatus, c.status == 0 ? 5 : c.status);
            EXPECT_TRUE(run.err.ends_with(lost)) << run.err;
        } else {
            // Nothing of these rows goes to standard output, so a full device changes neither the
            // status nor the first line.
            EXPECT_EQ(run.exitStatus, c.status);
            EXPECT_EQ(firstLine(run.err), c.firstLine);
        }
    }
}

// However the output is lost (a full device, a closed descriptor, a reader that has gone), the
// run converts to the end: the same files as a run whose lines were written, status 5. A closed
// descriptor 1 is not taken by a file the run opens, so no progress line lands in a data file.
TEST(CommandLine, ARunWhoseOutputIsLostStillConvertsEveryFile)
{
    // The reference that the runs with lost output must match, taken from a run whose output
    // arrived.
    test::DirectoryState written;
    {
        ScratchDir dir;
        placeSampleFiles();
        ASSERT_EQ(runProgram(ZUMGRADE_EXE).exitStatus, 0);
        written = directoryState();
    }
    for (const auto how : {test::LostOutput::full, test::LostOutput::closed, test::LostOutput::brokenPipe}) {
        SCOPED_TRACE(test::lostOutputReason(how));
        ScratchDir dir;
        placeSampleFiles();
        const auto run = runProgram(ZUMGRADE_EXE, {}, {.input = {}, .fileSizeLimit = {}, .inChild = test::standardOutputLost(how)});
        // Writing to a pipe without a reader raises SIGPIPE, which by default ends the process.
        // Signal 0 shows that the run outlived it and reached its own exit.
        EXPECT_EQ(run.signal, 0);
        EXPECT_EQ(run.exitStatus, 5);
        // The whole stream is compared, so the loss is reported once, however many progress lines
        // could not be written.
        EXPECT_EQ(run.err, "zumgrade: cannot write the output: " + test::lostOutputReason(how) + "\n");
        EXPECT_EQ(directoryState(), written);
    }
}

// -C works elsewhere, and each -C is taken relative to the one before, as make takes them: the
// same output and files as a run in that directory.
TEST(CommandLine, EachDirectoryIsTakenRelativeToTheOneBefore)
{
    ScratchDir dir;
    ASSERT_EQ(mkdir("plain", 0755), 0);
    // Parents come before children, as mkdir makes one level at a time.
    for (const char* sub : {"outer", "outer/inner", "outer/inner/deep", "abs"}) {
        ASSERT_EQ(mkdir(sub, 0755), 0);
    }
    // outer and outer/inner stay without sample files, so a run that stopped one -C too early
    // would find nothing to convert and fail.
    for (const char* sub : {"plain", "outer/inner/deep", "abs"}) {
        ASSERT_EQ(chdir(sub), 0);
        placeSampleFiles();
        // Goes back by the absolute path because the three directories lie at different depths.
        ASSERT_EQ(chdir(dir.path().c_str()), 0);
    }
    ASSERT_EQ(chdir("plain"), 0);
    // The reference run, made inside its directory without -C; the runs below must give the same
    // output and the same files.
    const auto plain = runProgram(ZUMGRADE_EXE);
    ASSERT_EQ(chdir(".."), 0);
    EXPECT_EQ(plain.exitStatus, 0);
    EXPECT_EQ(plain.out, completeRun);

    const std::string absolute = dir.path() + "/abs";
    // The first list leads to outer/inner/deep: the trailing slash does no harm, and the empty
    // --directory= leaves the path as it was. In the second the absolute path replaces "nowhere",
    // which does not exist. As this must succeed, a directory may not be entered before the whole
    // list has been joined.
    for (const Names& args : {Names{"-C", "outer", "-C", "inner/", "--directory=", "-C", "deep"},
                              Names{"-C", "nowhere", "--directory", absolute}}) {
        SCOPED_TRACE(args.back());
        const auto run = runProgram(ZUMGRADE_EXE, args);
        EXPECT_EQ(run.exitStatus, 0) << run.err;
        EXPECT_EQ(run.out, plain.out);
        EXPECT_EQ(run.err, "");
    }
    EXPECT_EQ(directoryState("outer/inner/deep"), directoryState("plain"));
    EXPECT_EQ(directoryState("abs"), directoryState("plain"));

    // deep exists under outer/inner but not under outer. The message must name the joined path,
    // outer/deep, and not just the last argument.
    const auto missing = runProgram(ZUMGRADE_EXE, {"-C", "outer", "-C", "deep"});
    EXPECT_EQ(missing.exitStatus, 1);
    EXPECT_EQ(missing.out, "");
    EXPECT_EQ(missing.err, "zumgrade: cannot enter outer/deep: No such file or directory; nothing was changed\n");
}

// Each rename that fails says why and what to do; standard output is the run's, and the
// directory is as it was.
TEST(CommandLine, EveryRenameFailureTellsItsCauseAndTheNextStep)
{
    struct Case {
        const char* what;
        // A plain function pointer is enough, as the lambdas below capture nothing; they act on
        // the current directory.
        void (*arrange)();
        std::string stdoutTail;
        std::string err;
    };
    // The rows fail at different points of the fixed order CFG, ARE, NOD: the missing file at the
    // third rename, the taken name at the second, the case twins at the first. Standard output
    // therefore announces three, two and one renames before its ERROR line.
    const Case cases[] = {
        {"missing", [] { ASSERT_EQ(unlink("ZUMEK.NOD"), 0); },
         test::renamingCfg + test::renamingAre + test::renamingNod + "  ERROR : Cannot rename ZUMEK.NOD\n\n",
         "zumgrade: cannot rename ZUMEK.NOD to ZUMEK.N11: ZUMEK.NOD is missing\n"
         "zumgrade: run zumgrade where ZUMEK.CFG, ZUMEK.ARE and ZUMEK.NOD are, or name that directory with -C\n"},
        {"kept name taken", [] { writeFileBytes("ZUMEK.A11", {1, 2, 3}); },
         test::renamingCfg + test::renamingAre + "  ERROR : Cannot rename ZUMEK.ARE\n\n",
         "zumgrade: cannot rename ZUMEK.ARE to ZUMEK.A11: ZUMEK.A11 already exists\n"
         "zumgrade: this directory was converted before, or a run was cut short: `zumgrade --check` tells which\n"},
        {"case twins", [] { writeFileBytes("zumek.cfg", {1}); },
         test::renamingCfg + "  ERROR : Cannot rename ZUMEK.CFG\n\n",
         "zumgrade: cannot rename ZUMEK.CFG to ZUMEK.C11: ZUMEK.CFG and zumek.cfg differ only in case\n"
         "zumgrade: keep the one that holds the data under that name, move the other away, then run zumgrade again\n"},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        placeSampleFiles();
        c.arrange();
        // Taken after the arrangement, so that the removed or added file counts as part of the
        // state to be kept.
        const auto before = directoryState();
        const auto run = runProgram(ZUMGRADE_EXE);
        EXPECT_EQ(run.exitStatus, 1) << c.what;
        EXPECT_EQ(run.out, test::banner() + c.stdoutTail) << c.what;
        EXPECT_EQ(run.err, c.err) << c.what;
        // For the failures at the second and third file this also means that the files announced
        // before them stand under their old names at the end.
        EXPECT_EQ(directoryState(), before) << c.what;
    }
}

// As root every rename is allowed, so the child gives up root first.
TEST(CommandLine, ARenameWithoutPermissionSaysSo)
{
    ScratchDir dir;
    placeSampleFiles();
    // Renaming needs write permission on the directory, not on the files. 0555 takes that away but
    // leaves reading and searching, so the files are still found and the rename is what fails.
    ASSERT_EQ(chmod(".", 0555), 0);
    const auto run = runProgram(ZUMGRADE_EXE, {}, {.input = {}, .fileSizeLimit = {}, .inChild = test::becomeNobody});
    // Write permission is given back before the checks, since without it a user other than root
    // could not remove the directory's entries.
    chmod(".", 0755);
    EXPECT_EQ(run.exitStatus, 1) << run.err;
    EXPECT_EQ(run.err, "zumgrade: cannot rename ZUMEK.CFG to ZUMEK.C11: no permission to rename files in this directory\n"
                       "zumgrade: run zumgrade as the user who owns the directory, or give that user write permission on it\n");
}

// After statuses 2 and 3 standard error tells why, where the files stand and how to go back.
TEST(CommandLine, AStopAfterTheRenamesTellsWhereTheFilesStandAndHowToGoBack)
{
    {
        ScratchDir dir;
        const auto set = placeSampleFiles();
        auto config = sample::oldConfigFile(set.config);
        config[2] = 7;  // minor number 7: not the 1.10 layout
        writeFileBytes("ZUMEK.CFG", config);
        const auto run = runProgram(ZUMGRADE_EXE);
        EXPECT_EQ(run.exitStatus, 2);
        // The two streams show different numbers for the same file. Standard output gives the
        // minor number plus one, 7 + 1 = 8, so 1.8; standard error gives the 1.7 that the file
        // holds.
        EXPECT_TRUE(run.out.ends_with("  Converting old configuration file\n  Config version numbers (1.8) wrong\n"
                                      "  WARNING : Could not load old configuration properly\n"))
            << run.out;
        EXPECT_EQ(run.err, "zumgrade: ZUMEK.C11 holds a configuration of version numbers 1.7, not of the 1.10 layout (minor number 2)\n"
                           "zumgrade: the old files now stand as ZUMEK.C11 (version numbers 1.7), ZUMEK.A11 and ZUMEK.N11; "
                           "no new file was written\n"
                           "zumgrade: `zumgrade --restore` puts the old files back under their names\n");
    }
    {
        ScratchDir dir;
        placeSampleFiles({42, 200, 40, 8});
        // With these sample files the new ZUMEK.CFG fits within 20000 bytes and the new ZUMEK.ARE
        // does not, so the stop falls between two files. Passing the limit raises SIGXFSZ, which
        // by default ends the process; status 3 requires that the run gets the error back and
        // reports it.
        const auto run = runProgram(ZUMGRADE_EXE, {}, {.input = {}, .fileSizeLimit = 20000, .inChild = {}});
        EXPECT_EQ(run.exitStatus, 3);
        EXPECT_TRUE(run.out.ends_with("  ERROR : Cannot write ZUMEK.ARE\n  File too large\n\n")) << run.out;
        EXPECT_EQ(run.err, "zumgrade: cannot write ZUMEK.ARE: File too large\n"
                           "zumgrade: the 1.10 files now stand as ZUMEK.C11, ZUMEK.A11 and ZUMEK.N11; "
                           "the new ZUMEK.CFG is in place, ZUMEK.ARE and ZUMEK.NOD were not written\n"
                           "zumgrade: `zumgrade --restore` puts the 1.10 files back under their names\n");
    }
}

// Damage that the conversion goes over is told on standard error, where it lies and what the
// conversion did with it; the status is the run's.
TEST(CommandLine, DamageConvertedAnywayIsToldWithItsPlaceAndCounts)
{
    struct Case {
        const char* what;
        // Receives the sample set so that it can encode one file afresh, damage it and write it
        // over the intact one.
        void (*damage)(const sample::OldDataSet&);
        std::string err;
    };
    // Each row expects two warnings: first the place and the kind of damage, then what the
    // conversion did about it. The offsets and counts follow from the sizes of the sample files,
    // so a change to the sample data changes them as well.
    const Case cases[] = {
        {"configuration shorter than its record",
         [](const sample::OldDataSet& set) {
             auto bytes = sample::oldConfigFile(set.config);
             // The cut falls inside the 5260-byte record, so the item chain behind it is gone too;
             // still just the record is reported.
             bytes.resize(3000);
             writeFileBytes("ZUMEK.CFG", bytes);
         },
         "zumgrade: warning: ZUMEK.C11: at offset 0, configuration 1: configuration record cut short: 3000 of 5260 bytes\n"
         "zumgrade: warning: ZUMEK.C11: the file ends inside the configuration record; the fields it does not hold were "
         "converted as empty\n"},
        {"configuration with bytes behind its chain",
         [](const sample::OldDataSet& set) {
             auto bytes = sample::oldConfigFile(set.config);
             // The intact file is 5679 bytes long, which is why the added bytes are reported at
             // offset 5679.
             bytes.insert(bytes.end(), 5, 0xEE);
             writeFileBytes("ZUMEK.CFG", bytes);
         },
         "zumgrade: warning: ZUMEK.C11: at offset 5679: 5 bytes behind the end of the item chain\n"
         "zumgrade: warning: ZUMEK.C11: 5 bytes at the end make no whole record and were dropped\n"},
        {"configuration item chain cut inside its last item",
         [](const sample::OldDataSet& set) {
             auto bytes = sample::oldConfigFile(set.config);
             // 5679 - 1 - 40 leaves 5638 bytes. The third item starts at 5582, so 5638 - 5582 = 56
             // of its 96 bytes remain.
             bytes.resize(bytes.size() - 1 - 40);  // the chain's end marker and the last item's tail
             writeFileBytes("ZUMEK.CFG", bytes);
         },
         "zumgrade: warning: ZUMEK.C11: at offset 5582, item 3: item cut short: 56 of 96 bytes\n"
         "zumgrade: warning: ZUMEK.C11: a list ends with the file, without its end marker; the entries read whole were kept\n"},
        {"last area cut short",
         [](const sample::OldDataSet& set) {
             auto bytes = sample::oldAreaFile(set.areas);
             // Steps back over the end marker, 1 byte, and the last area's links, 21 bytes each,
             // to the end of its record. The sample file has 6526 bytes and that area 6 links:
             // 6526 - 1 - 126 = 6399. Cutting 100 more leaves 6299, and with the record starting
             // at 6003 that is 296 of 396 bytes.
             const std::size_t lastListEnd = bytes.size() - 1 - 21 * set.areas.back().links.size();
             bytes.resize(lastListEnd - 100);  // inside the last record, after its tag
             writeFileBytes("ZUMEK.ARE", bytes);
         },
         "zumgrade: warning: ZUMEK.A11: at offset 6003, area 13: area record cut short: 296 of 396 bytes\n"
         "zumgrade: warning: ZUMEK.A11: 1 record cut short by the end of the file, converted with the bytes it holds\n"},
        {"area list without its end",
         [](const sample::OldDataSet& set) {
             auto bytes = sample::oldAreaFile(set.areas);
             // Removes the last list's end marker and nothing else: the links are still whole, and
             // the offset reported, 6525, is the new end of the file.
             bytes.pop_back();
             writeFileBytes("ZUMEK.ARE", bytes);
         },
         "zumgrade: warning: ZUMEK.A11: at offset 6525, area 13: list cut short: the file ends before its end marker\n"
         "zumgrade: warning: ZUMEK.A11: a list ends with the file, without its end marker; the entries read whole were kept\n"},
        {"nodes with stray bytes",
         [](const sample::OldDataSet& set) {
             auto bytes = sample::oldNodeFile(set.nodes);
             // Twelve records of 98 bytes end at 1176, where the stray bytes begin and a
             // thirteenth node would. Seven bytes do not even hold a node's address and are
             // dropped, unlike the longer remainder in the next row.
             bytes.insert(bytes.end(), 7, 0x11);
             writeFileBytes("ZUMEK.NOD", bytes);
         },
         "zumgrade: warning: ZUMEK.N11: at offset 1176, node 13: 7 bytes at the end make no whole node record\n"
         "zumgrade: warning: ZUMEK.N11: 7 bytes at the end make no whole record and were dropped\n"},
        {"last node cut short",
         [](const sample::OldDataSet& set) {
             auto bytes = sample::oldNodeFile(set.nodes);
             // The twelfth record starts at 11 * 98 = 1078 and keeps 98 - 30 = 68 bytes, which are
             // converted.
             bytes.resize(bytes.size() - 30);
             writeFileBytes("ZUMEK.NOD", bytes);
         },
         "zumgrade: warning: ZUMEK.N11: at offset 1078, node 12: node record cut short: 68 of 98 bytes\n"
         "zumgrade: warning: ZUMEK.N11: 1 record cut short by the end of the file, converted with the bytes it holds\n"},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        const auto set = placeSampleFiles();
        c.damage(set);
        const auto run = runProgram(ZUMGRADE_EXE);
        EXPECT_EQ(run.exitStatus, 0) << c.what;
        // Standard output must not differ from that of an undamaged run; the warnings go to
        // standard error alone.
        EXPECT_EQ(run.out, completeRun) << c.what;
        EXPECT_EQ(run.err, c.err) << c.what;
    }
}

}  // namespace
}  // namespace zumgrade
