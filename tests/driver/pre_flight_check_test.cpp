// The pre-flight check: it changes nothing, and the status it predicts is the status that a run
// then gives in a copy of the same directory.
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "config/config_record.h"
#include "config/old_config.h"
#include "directory_state.h"
#include "driver/converted_image.h"
#include "driver/pre_flight_check.h"
#include "nodes/node_record.h"
#include "nodes/old_node_record.h"
#include "run_here.h"
#include "platform/directory_lock.h"
#include "platform/file_system.h"
#include "support/run_program.h"

namespace zumgrade {
namespace {

using test::directoryState;
using test::placeSampleFiles;
using test::readFileBytes;
using test::runProgram;
using test::ScratchDir;
using test::writeFileBytes;

// Runs the built zumgrade program and parts of its code in scratch directories, and compares what
// the check foretells with what a run does. Most of the starting states are rows of one table: a
// row's arrangement is carried out in two sibling directories, the check reads one, the run
// converts the other, and the statuses must agree. The later tests look closer at the report:
// counts, drops, damage, a held lock, failed listings and the advice for converted or
// half-converted directories. Tests that set faults or the global configuration call the check
// inside this process, because a child process would not see them.
struct Case {
    std::string what;
    // Called twice for a row, in two different directories, so it must use relative names and give
    // the same files each time. It returns void, which the ASSERT macros in some rows need: a
    // failed one leaves only the arrangement, not the test that called it.
    std::function<void()> arrange;  // in a directory holding a sample data set
    int status;                     // what the run gives
    // Compared whole: between two line breaks in the text report, and for equality with the
    // outcome's text in the JSON report. A sentence that goes on after these words does not match,
    // so a row that expects drops must spell them out.
    std::string outcome;            // the last line of the check, or its start
    // For rows that rest on file permissions, which do not hold back a privileged user.
    bool unprivileged = false;      // run both as nobody
};

std::vector<Case> cases()
{
    std::vector<Case> all;
    for (unsigned seed = 1; seed <= 6; ++seed) {
        // The sizes grow with the seed: seed 1 gives {1, 17, 16, 1} and seed 6 gives {6, 52, 71,
        // 6}. The lambda copies the seed because it is called after this loop has ended.
        all.push_back({"seed " + std::to_string(seed),
                       [seed] { placeSampleFiles({seed, 10 + seed * 7, 5 + seed * 11, seed}); }, 0,
                       "zumgrade would convert this directory"});
    }
    all.push_back({"missing file", [] { placeSampleFiles(); unlink("ZUMEK.ARE"); }, 1,
                   "zumgrade would stop with status 1 because ZUMEK.ARE is missing, at renaming ZUMEK.ARE to ZUMEK.A11"});
    all.push_back({"kept name taken", [] { placeSampleFiles(); writeFileBytes("ZUMEK.N11", {9}); }, 1,
                   "zumgrade would stop with status 1 because ZUMEK.N11 already exists, at renaming ZUMEK.NOD to ZUMEK.N11"});
    // A real run makes the state, so the three kept names are taken. The one foretold is
    // ZUMEK.C11, because the configuration is renamed first.
    all.push_back({"converted before", [] {
                       placeSampleFiles();
                       runProgram(ZUMGRADE_EXE);
                   },
                   1, "zumgrade would stop with status 1 because ZUMEK.C11 already exists, at renaming ZUMEK.CFG to ZUMEK.C11"});
    all.push_back({"wrong version", [] {
                       const auto set = placeSampleFiles();
                       auto bytes = sample::oldConfigFile(set.config);
                       // The version numbers fill the first four bytes, low byte first. Old files
                       // hold 1.2, so a 3 at offset 2 makes it 1.3, the number of the 1.22P
                       // layout. The renames do not depend on this, which is why the stop comes
                       // later, at the conversion, and with status 2.
                       bytes[2] = 3;
                       writeFileBytes("ZUMEK.CFG", bytes);
                   },
                   2,
                   "zumgrade would stop with status 2 because ZUMEK.CFG holds a configuration of layout version 1.3, "
                   "the 1.22P layout, not 1.10, at converting the old configuration"});
    all.push_back({"configuration of four bytes and less", [] {
                       placeSampleFiles();
                       // Three bytes end inside the second version number, so there is no version
                       // to compare, and the reason differs from that of the row above.
                       writeFileBytes("ZUMEK.CFG", {1, 0, 2});
                   },
                   2, "zumgrade would stop with status 2 because ZUMEK.CFG is no configuration of the 1.10 layout: it is too short to hold "
                      "version numbers, at converting the old configuration"});
    // Damage that does not stop a run: the status stays 0 and the outcome lists what is lost, one
    // part for each file, in the order configuration, areas, nodes.
    all.push_back({"cut-short files", [] {
                       const auto set = placeSampleFiles();
                       auto config = sample::oldConfigFile(set.config);
                       config.resize(2000);
                       writeFileBytes("ZUMEK.CFG", config);
                       auto areas = sample::oldAreaFile(set.areas);
                       areas.resize(areas.size() - 50);
                       writeFileBytes("ZUMEK.ARE", areas);
                       auto nodes = sample::oldNodeFile(set.nodes);
                       // An old node record has 98 bytes, so taking 90 away leaves 8 bytes of the
                       // last one, the number that the outcome names.
                       nodes.resize(nodes.size() - 90);
                       writeFileBytes("ZUMEK.NOD", nodes);
                   },
                   0, "zumgrade would convert this directory, dropping the missing end of the configuration record of "
                      "ZUMEK.CFG; the end of a list cut short in ZUMEK.ARE; 8 bytes at the end of ZUMEK.NOD"});
    all.push_back({"case twins", [] { placeSampleFiles(); writeFileBytes("Zumek.Nod", {1}); }, 1,
                   "zumgrade would stop with status 1 because ZUMEK.NOD and Zumek.Nod differ only in case, at renaming "
                   "ZUMEK.NOD to ZUMEK.N11"});
    // Opening a FIFO for reading normally waits for a writer, so the kind of the file has to be
    // found out before it is opened, or the check would hang here.
    all.push_back({"a FIFO", [] { placeSampleFiles(); unlink("ZUMEK.CFG"); mkfifo("ZUMEK.CFG", 0644); }, 1,
                   "zumgrade would stop with status 1 because ZUMEK.CFG is not a regular file, at renaming ZUMEK.CFG to ZUMEK.C11"});
    // Names the run cannot follow to a file stop it at its rename, as the check foretells.
    all.push_back({"dangling symlink", [] { placeSampleFiles(); unlink("ZUMEK.ARE"); ASSERT_EQ(symlink("gone", "ZUMEK.ARE"), 0); }, 1,
                   "zumgrade would stop with status 1 because ZUMEK.ARE is a symlink to a file that does not exist, at "
                   "renaming ZUMEK.ARE to ZUMEK.A11"});
    all.push_back({"symlink loop", [] {
                       placeSampleFiles();
                       unlink("ZUMEK.NOD");
                       // The link names itself, so following it fails with ELOOP. That is a
                       // different reason from a link whose target is missing, and the outcome
                       // must tell them apart.
                       ASSERT_EQ(symlink("ZUMEK.NOD", "ZUMEK.NOD"), 0);
                   },
                   1,
                   "zumgrade would stop with status 1 because ZUMEK.NOD cannot be looked at (Too many levels of symbolic "
                   "links), at renaming ZUMEK.NOD to ZUMEK.N11"});
    all.push_back({"symlink into a directory that may not be searched", [] {
                       placeSampleFiles();
                       // Open to all users, so that the closed directory behind the link is what
                       // stops the child, not the directory it works in.
                       chmod(".", 0777);
                       ASSERT_EQ(mkdir("private", 0700), 0);
                       ASSERT_EQ(rename("ZUMEK.CFG", "private/ZUMEK.CFG"), 0);
                       ASSERT_EQ(symlink("private/ZUMEK.CFG", "ZUMEK.CFG"), 0);
                   },
                   1,
                   "zumgrade would stop with status 1 because ZUMEK.CFG cannot be looked at (Permission denied), at renaming "
                   "ZUMEK.CFG to ZUMEK.C11",
                   true});
    // Mode 0333 keeps writing and searching, so -C can still enter the directory. Only reading is
    // refused, and the lock fails on that before any file is looked at.
    all.push_back({"directory that may not be read", [] { placeSampleFiles(); chmod(".", 0333); }, 1,
                   "zumgrade would stop with status 1 because cannot lock this directory (Permission denied), at the start",
                   true});
    all.push_back({"unreadable node file", [] {
                       placeSampleFiles();
                       chmod(".", 0777);
                       for (const char* name : {"ZUMEK.CFG", "ZUMEK.ARE", "ZUMEK.NOD"}) {
                           ASSERT_EQ(chown(name, 65534, 65534), 0) << name;
                       }
                       // The owner may write the file but not read it. Looking at it and renaming
                       // it still work, so the stop comes only when the nodes are converted, with
                       // status 4 and after the other two files.
                       chmod("ZUMEK.NOD", 0200);
                   },
                   4, "zumgrade would stop with status 4 because ZUMEK.NOD: Permission denied, at converting the old nodes database",
                   true});
    return all;
}

TEST(PreFlightCheck, PredictsTheStatusOfTheRunAndChangesNothing)
{
    for (const Case& c : cases()) {
        ScratchDir dir;
        ASSERT_EQ(chmod(".", 0755), 0);  // an unprivileged child enters both from here
        // The same data set twice, as the arrangement makes it the same each time.
        for (const char* sub : {"checked", "run"}) {
            ASSERT_EQ(mkdir(sub, 0755), 0);
            ASSERT_EQ(chdir(sub), 0);
            c.arrange();
            ASSERT_EQ(chdir(".."), 0);
        }
        // The empty function is written out because both arms of the conditional need a common
        // type. With it the child keeps the user of the test.
        const test::RunOptions options{.input = {}, .fileSizeLimit = {}, .inChild = c.unprivileged ? test::becomeNobody : std::function<void()>()};
        // Taken before both checks and compared after them, so one comparison covers the text form
        // and the JSON form.
        const auto before = directoryState("checked");
        const auto check = runProgram(ZUMGRADE_EXE, {"--check", "-C", "checked"}, options);
        // The short option -n has to act as --check does: if it converted, the comparison of the
        // directory below would show it.
        const auto json = runProgram(ZUMGRADE_EXE, {"-C", "checked", "-n", "--json"}, options);
        const auto run = runProgram(ZUMGRADE_EXE, {"-C", "run"}, options);

        EXPECT_EQ(run.exitStatus, c.status) << c.what << "\n" << run.out << run.err;
        // Compared with the run and not with the table, so a wrong status in the table fails the
        // expectation above and leaves this one to judge the forecast.
        EXPECT_EQ(check.exitStatus, run.exitStatus) << c.what << "\n" << check.out;
        EXPECT_EQ(json.exitStatus, run.exitStatus) << c.what;
        EXPECT_EQ(check.err, "") << c.what;
        EXPECT_NE(check.out.find("\n" + c.outcome + "\n"), std::string::npos) << c.what << "\n" << check.out;
        EXPECT_EQ(directoryState("checked"), before) << c.what << ": the check changed the directory";

        // With exceptions turned off, bad JSON gives a discarded value, and the failure can name
        // the case instead of ending in a parse exception.
        const auto report = nlohmann::json::parse(json.out, nullptr, false);
        ASSERT_FALSE(report.is_discarded()) << c.what << json.out;
        EXPECT_EQ(report["outcome"]["exitStatus"], run.exitStatus) << c.what;
        EXPECT_EQ(report["outcome"]["converts"], run.exitStatus == 0) << c.what;
        EXPECT_EQ(report["outcome"]["text"], c.outcome) << c.what;
    }
}

// What the conversion drops is listed, at most 20 of each, with the total; counts and damage as
// the files hold them; the directory's state last.
TEST(PreFlightCheck, ReportsCountsDropsAndDamage)
{
    ScratchDir dir;
    const auto set = placeSampleFiles({7, 30, 30, 3});
    // 25 more copies of the first node: 25 repeated nodes, of which 20 are listed.
    auto nodes = sample::oldNodeFile(set.nodes);
    // A copy, because inserting a vector's own elements into itself is not allowed: growth would
    // invalidate the source iterators.
    const std::vector<std::uint8_t> first(nodes.begin(), nodes.begin() + 98);
    for (int i = 0; i < 25; ++i) {
        nodes.insert(nodes.end(), first.begin(), first.end());
    }
    nodes.insert(nodes.end(), 5, 0);  // stray bytes
    writeFileBytes("ZUMEK.NOD", nodes);
    writeFileBytes(".zumgrade-ZUMEK.ARE-abc123", {1, 2});

    const auto check = runProgram(ZUMGRADE_EXE, {"--check", "--json"});
    ASSERT_EQ(check.exitStatus, 0) << check.out << check.err;
    const auto report = nlohmann::json::parse(check.out);
    // The report lists the files in the order configuration, areas, nodes, so index 2 is the node
    // file.
    const auto& nodeFile = report["files"][2];
    EXPECT_EQ(nodeFile["namesOnDisk"], nlohmann::json::array({"ZUMEK.NOD"}));
    EXPECT_EQ(nodeFile["size"], nodes.size());
    EXPECT_EQ(nodeFile["counts"]["nodes"], set.nodes.size() + 25);
    // Taken from the expected new file, whose records have 286 bytes, because the sample may
    // repeat nodes by itself. If 30 nodes held 28 distinct ones, the 25 copies would make 55
    // records and 27 repeats.
    const std::size_t distinct = sample::expectedNodeFile(set.nodes).bytes.size() / 286;
    EXPECT_EQ(nodeFile["keptByConversion"]["nodes"], distinct);
    const auto& repeated = nodeFile["drops"]["repeatedNodes"];
    EXPECT_EQ(repeated["total"], set.nodes.size() + 25 - distinct);
    EXPECT_EQ(repeated["listed"].size(), 20u);
    // Each repeat in zumdump's words: the record, its number and offset, and its key.
    const auto& lastListed = repeated["listed"][19];
    EXPECT_EQ(lastListed["record"], "node");
    const std::size_t number = lastListed["number"];
    // Records are numbered from 1 and offsets from 0: record 3 begins at byte 196.
    EXPECT_EQ(lastListed["offset"], (number - 1) * 98);
    EXPECT_TRUE(lastListed["address"].is_string());
    for (const auto& link : report["files"][1]["drops"]["repeatedLinks"]["listed"]) {
        EXPECT_EQ(link["record"], "area");
        EXPECT_TRUE(link["tag"].is_string() && link["address"].is_string()) << link;
    }
    // Keeps the loop above from passing merely because the list was empty.
    EXPECT_GT(report["files"][1]["drops"]["repeatedLinks"]["total"], 0);
    EXPECT_EQ(nodeFile["kind"], "nod");
    EXPECT_EQ(nodeFile["trailingBytes"], 5);
    // The damage as the run warns of it: its place in the file and its reason.
    const std::size_t records = set.nodes.size() + 25;
    // The stray bytes are reported as the record that would come next: after 55 whole records,
    // number 56 at offset 5390.
    const auto trailing = nlohmann::json::parse(R"([{"record": "node", "number": )" + std::to_string(records + 1) +
                                                R"(, "offset": )" + std::to_string(records * 98) +
                                                R"(, "reason": "5 bytes at the end make no whole node record"}])");
    EXPECT_EQ(nodeFile["damage"], trailing);
    EXPECT_EQ(nodeFile["damageTheRunWarnsOf"], trailing);
    EXPECT_EQ(nodeFile["whatTheRunDoesWithIt"],
              nlohmann::json::array({"5 bytes at the end make no whole record and were dropped"}));
    EXPECT_EQ(report["outcome"]["text"], "zumgrade would convert this directory, dropping 5 bytes at the end of ZUMEK.NOD");
    EXPECT_EQ(report["staleTemporaries"], nlohmann::json::array({".zumgrade-ZUMEK.ARE-abc123"}));
    EXPECT_EQ(report["files"][0]["layout"], "1.10");
    EXPECT_EQ(report["files"][0]["versionNumbers"], "1.2");

    const auto text = runProgram(ZUMGRADE_EXE, {"--check"});
    EXPECT_NE(text.out.find("  repeated nodes      " + std::to_string(set.nodes.size() + 25 - distinct) + " (the first 20 shown)\n"),
              std::string::npos)
        << text.out;
    EXPECT_NE(text.out.find("  stale temporaries   .zumgrade-ZUMEK.ARE-abc123 (the run removes them)\n"), std::string::npos);
}

TEST(PreFlightCheck, TellsWhenAnotherRunHoldsTheDirectory)
{
    ScratchDir dir;
    placeSampleFiles();
    // Taken by the test's own process, so the child meets a lock that is not its own. It has a
    // name so that it lasts until the check has ended.
    const DirectoryLock held(".");
    ASSERT_TRUE(held.held());
    const auto check = runProgram(ZUMGRADE_EXE, {"--check"});
    EXPECT_EQ(check.exitStatus, 1);
    EXPECT_NE(check.out.find("  lock                held by another run\n"), std::string::npos) << check.out;
    EXPECT_NE(check.out.find("zumgrade would stop with status 1 because another run holds this directory, at the start\n"),
              std::string::npos);
}

// Every failed opendir and readdir of a check, at every k, is told with its reason and stops the
// check with a status that is not 0: a directory that could not be read is never taken for one
// that holds nothing.
TEST(PreFlightCheck, AFailedListingIsToldWithItsReasonAndAStatus)
{
    ScratchDir dir;
    placeSampleFiles();
    const struct {
        fs::Call call;
        int error;
    } faults[] = {{fs::Call::openDirectory, EMFILE}, {fs::Call::readDirectory, EIO}};
    for (const auto& fault : faults) {
        fs::resetFaults();
        // A check without faults must succeed, and it also counts the calls, which sets the range
        // of k below.
        ASSERT_EQ(checkDirectory().status, 0);
        const unsigned calls = fs::callsMade(fault.call);
        // Guards the loop: with no calls counted it would test nothing.
        ASSERT_GT(calls, 3u) << fs::callName(fault.call);
        for (unsigned k = 1; k <= calls; ++k) {
            fs::resetFaults();
            fs::failCall(fault.call, k, fault.error);
            const CheckReport report = checkDirectory();
            // Cleared before the results are judged, so that nothing after the check runs into the
            // fault.
            fs::resetFaults();
            const std::string label = std::string(fs::callName(fault.call)) + " #" + std::to_string(k);
            EXPECT_NE(report.status, 0) << label << ": " << report.outcomeLine();
            EXPECT_NE(report.outcomeLine().find(std::strerror(fault.error)), std::string::npos)
                << label << ": " << report.outcomeLine();
        }
    }
}

// A converted directory and one left by a stopped run are told apart.
TEST(PreFlightCheck, TellsAConvertedDirectoryFromAStoppedRun)
{
    ScratchDir dir;
    placeSampleFiles();
    ASSERT_EQ(runProgram(ZUMGRADE_EXE).exitStatus, 0);
    auto check = runProgram(ZUMGRADE_EXE, {"--check"});
    EXPECT_TRUE(check.out.ends_with("this directory was converted before: the new files are exactly the conversion of the kept ones\n"))
        << check.out;
    EXPECT_NE(check.out.find("  layout              1.22P (version numbers 1.3): this directory looks converted\n"), std::string::npos);
    // The kept ZUMEK.N11 now stands without its new file, as when a run stops between renaming the
    // old file and writing the new one.
    ASSERT_EQ(unlink("ZUMEK.NOD"), 0);
    check = runProgram(ZUMGRADE_EXE, {"--check"});
    EXPECT_TRUE(check.out.ends_with("a run was cut short or stopped here: `zumgrade --restore` puts the 1.10 files back\n"))
        << check.out;
}

// After a new file was changed the restore refuses; the advice says so, and its commands work.
TEST(PreFlightCheck, AdvisesWhatWorksAfterANewFileWasChanged)
{
    ScratchDir dir;
    placeSampleFiles();
    const auto before = directoryState();
    ASSERT_EQ(runProgram(ZUMGRADE_EXE).exitStatus, 0);
    auto areas = readFileBytes("ZUMEK.ARE");
    // One changed bit leaves the size as it was, so only a comparison of the contents can notice
    // it.
    areas[30] ^= 1;
    writeFileBytes("ZUMEK.ARE", areas);

    const auto check = runProgram(ZUMGRADE_EXE, {"--check", "--json"});
    const auto report = nlohmann::json::parse(check.out);
    const std::string next = report["outcome"]["next"];
    const std::string advice = "ZUMEK.ARE is not the conversion of ZUMEK.A11 (changed after the run): `zumgrade --restore` "
                               "will refuse; to put the 1.10 files back by hand, keeping the new ones under .new names: ";
    // Fatal, because what follows this text is handed to a shell: with other wording the cut would
    // fall in the wrong place.
    ASSERT_TRUE(next.starts_with(advice)) << next;
    // The refused restore must also leave the files where they are, since the advised commands
    // were worded for that state.
    EXPECT_EQ(runProgram(ZUMGRADE_EXE, {"--restore"}).exitStatus, 1);
    ASSERT_EQ(runProgram("/bin/sh", {"-c", next.substr(advice.size())}).exitStatus, 0);
    auto restored = directoryState();
    for (const char* name : {"ZUMEK.CFG.new", "ZUMEK.ARE.new", "ZUMEK.NOD.new"}) {
        // Erasing gives 1 only if the name was there, which proves that the new file was kept.
        // What remains must equal the directory before the run, so no kept name may be left over
        // either.
        EXPECT_EQ(restored.erase(name), 1u) << name;
    }
    EXPECT_EQ(restored, before);
}

// A node record cut short keeps the flavour letter of the configuration in its new record. The
// check and the restore take that letter from the conversion of the kept configuration, whatever
// the program's global record holds; here no new configuration stands to be compared first.
TEST(PreFlightCheck, TheCheckAndTheRestoreTakeTheNodesFlavourFromTheKeptConfiguration)
{
    ScratchDir dir;
    placeSampleFiles();
    auto nodes = readFileBytes("ZUMEK.NOD");
    nodes.resize(nodes.size() - sizeof(OldNodeRecord) + 40);  // the last record ends before its settings
    writeFileBytes("ZUMEK.NOD", nodes);
    const auto before = directoryState();
    // Runs in a child process, so the global configuration of this one is not touched by it.
    ASSERT_EQ(runProgram(ZUMGRADE_EXE).exitStatus, 0);
    ASSERT_EQ(unlink("ZUMEK.CFG"), 0);

    const std::uint8_t flavour = flavourOfConversion("ZUMEK.C11");
    // Adding 1 gives a different letter for any value, also when 255 wraps to 0.
    const std::uint8_t stale = static_cast<std::uint8_t>(flavour + 1);
    for (const std::uint8_t letter : {flavour, stale}) {
        const InputFile kept = openForReading("ZUMEK.N11");
        const InputFile standing = openForReading("ZUMEK.NOD");
        // Shows that the letter matters for these files: the right one must match and the other
        // must not. Otherwise the test could pass whichever letter the check used.
        ASSERT_EQ(compareWithConversion(FileKind::nodes, kept, standing, letter).same, letter == flavour)
            << "the flavour shows in no new record";
    }
    globalConfig() = ConfigRecord{};
    // Plants the wrong letter where the configured flavour is read from. A check or restore that
    // used it would find ZUMEK.NOD changed, and give other advice or refuse.
    globalConfig().image.settingsBlock[0] = stale;
    ASSERT_EQ(configuredFlavour(currentConfig()), stale);

    const CheckReport report = checkDirectory();
    EXPECT_EQ(report.next, "a run was cut short or stopped here: `zumgrade --restore` puts the 1.10 files back")
        << report.outcomeLine();
    const test::RunResult restore = test::restoreHere();
    EXPECT_EQ(restore.status, 0) << restore.err;
    // The old node file comes back with its short last record, not filled up.
    EXPECT_EQ(directoryState(), before);
    // The global record outlives this test, so it is emptied for tests that follow in the same
    // process.
    globalConfig() = ConfigRecord{};
}

}  // namespace
}  // namespace zumgrade
