// The downgrade as a user meets it, with the programs themselves: the whole story from 1.10 data
// through the upgrade, a day of the processor's changes, the downgrade and the upgrade again; and
// the downgrade's stops, each with its status, its lines and nothing changed.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include "address/address_list.h"
#include "address/address_text.h"
#include "areas/area_database.h"
#include "areas/area_list.h"
#include "areas/area_record.h"
#include "directory_snapshots.h"
#include "format/identify_layout.h"
#include "nodes/node_database.h"
#include "nodes/node_list.h"
#include "run_here.h"
#include "run_output.h"
#include "support/run_program.h"
#include "support/scratch_dir.h"

namespace zumgrade {
namespace {

using test::readFileBytes;
using test::runProgram;
using test::ScratchDir;
using FileBytes = std::vector<std::uint8_t>;

// Builds the expected title from the shared test banner, so only the version arrow differs between
// the two directions. Both arrow texts are 13 characters long, so whatever follows keeps its
// column. The banner must contain the upgrade's arrow: were it not found, replace would throw
// std::out_of_range.
std::string bannerOfTheDowngrade()
{
    std::string banner = test::banner();
    const std::string upgradeTitle = "1.10 -> 1.22P";
    banner.replace(banner.find(upgradeTitle), upgradeTitle.size(), "1.22P -> 1.10");
    return banner;
}

// Kept apart from the full output because stops that come after the conversions print these lines
// too. It must stay defined above downgradeLines, whose initializer reads it: objects at namespace
// scope in one file are initialized in the order of their definitions.
const std::string convertingLines =
    "  Converting configuration file\n  Converting area database\n  Converting nodes database\n";
// The whole standard output of a downgrade that succeeds, compared character for character,
// spelling included. Its order matters: all three conversions come before the first rename, which
// is why a stop during them can leave the directory as it was.
const std::string downgradeLines = bannerOfTheDowngrade() + convertingLines +
                                   "  Renaming ZUMEK.CFG to ZUMEK.C22\n  Renaming ZUMEK.ARE to ZUMEK.A22\n"
                                   "  Renaming ZUMEK.NOD to ZUMEK.N22\n  Writing the 1.10 ZUMEK.CFG\n"
                                   "  Writing the 1.10 ZUMEK.ARE\n  Writing the 1.10 ZUMEK.NOD\n\n  Conversion Sucessful\n\n";

// The three data files by name.
std::map<std::string, FileBytes> dataFilesNow()
{
    // The names are relative, so the scratch directory must already be the working directory when
    // this is called.
    return {{"ZUMEK.CFG", readFileBytes("ZUMEK.CFG")}, {"ZUMEK.ARE", readFileBytes("ZUMEK.ARE")},
            {"ZUMEK.NOD", readFileBytes("ZUMEK.NOD")}};
}

// Sample 1.10 data from the sample-data maker, upgraded by zumgrade.
void makeConvertedDirectory(unsigned seed)
{
    // The 30 areas asked for here are what the story test counts on: with the one it adds, the
    // check must report 31.
    const auto made = runProgram(SAMPLE_DATA_EXE, {"--seed", std::to_string(seed), "--areas", "30", "--nodes", "40", "."});
    // ASSERT_ macros need a function returning void, and a failure here leaves only this helper,
    // not the test that called it.
    ASSERT_EQ(made.exitStatus, 0) << made.err;
    const auto upgrade = runProgram(ZUMGRADE_EXE);
    ASSERT_EQ(upgrade.exitStatus, 0) << upgrade.err;
}

// Gives a field of exactly `width` bytes, padded with zeros and with the last byte kept zero as
// terminator. With width 8, "Sysop" becomes its five letters and three zeros, while a text of ten
// letters keeps its first seven. The width must be at least 1, since width - 1 is unsigned and
// would wrap at 0.
FileBytes textBytes(const std::string& text, std::size_t width)
{
    FileBytes bytes(width, 0);
    std::copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(std::min(text.size(), width - 1)), bytes.begin());
    return bytes;
}

// The width is deduced from the field itself, so it cannot disagree with it. The whole field is
// overwritten, which leaves no remainder of a longer earlier text behind the terminator.
template <std::size_t N>
void setText(std::array<std::uint8_t, N>& field, const std::string& text)
{
    const FileBytes bytes = textBytes(text, N);
    std::copy(bytes.begin(), bytes.end(), field.begin());
}

// A day of the processor's work on the current files, written with the modules' own writers: an
// area added and linked to a node, that node linked to an existing area, a setting of another node
// changed. Gives the address of the node linked, as text.
std::string changeAsTheProcessorWould()
{
    NodeList nodes = readNodeDatabase();
    // Two nodes are needed so that the first, which gets the links, and the last, whose setting
    // changes, are different records.
    EXPECT_GE(nodes.size(), 2u);
    // A copy, not a reference: the list is moved into the writer below, and the address is still
    // needed for the areas and the result.
    const NetAddress linked = nodes.begin()->address;
    NodeRecord& changed = *std::prev(nodes.end());
    // An exclusive or with a nonzero value changes the byte whatever it held, so the node file
    // surely differs from what the upgrade wrote.
    changed.settings[1] = static_cast<std::uint8_t>(changed.settings[1] ^ 0x5a);
    EXPECT_EQ(writeNodeDatabase(std::move(nodes)), 0);

    AreaList areas = readAreaDatabase();
    // Looks for an area that does not list the node yet, so that adding the link is a real change;
    // the add must then report 1.
    const auto unlinked = std::find_if(areas.begin(), areas.end(), [&](AreaRecord& area) {
        return addressListContains(area.links, linked) == 0;
    });
    // The function returns a string, so ASSERT_ cannot be used in it; the iterator is dereferenced
    // on the next line.
    EXPECT_NE(unlinked, areas.end());
    EXPECT_EQ(addressListAdd(unlinked->links, linked, 1), 1);
    std::unique_ptr<AreaRecord> added = newArea(Bytes<80>{}, Bytes<80>{});
    setText(added->image.tag, "ADDED_AREA");
    setText(added->image.text80a, "Made by the processor");
    EXPECT_EQ(addressListAdd(added->links, linked, 1), 1);
    // Ownership passes to the list here, so tag, text and link have to be set on the new area
    // before this line.
    EXPECT_TRUE(areaListInsert(areas, std::move(added)));
    EXPECT_TRUE(writeAreaDatabase(std::move(areas)));
    return formatAddress(linked, 1);
}

// The command in the stop reason's brackets, the one that frees the kept names.
std::string commandInReason(const std::string& err)
{
    // Takes what stands between the brackets: for "(mkdir a)" start is 0 and end is 8, so seven
    // characters from position 1 give "mkdir a". The command itself may hold no closing bracket.
    // Without a match the result is empty, and the caller's comparison fails instead of substr
    // throwing.
    const std::size_t start = err.find("(mkdir ");
    const std::size_t end = err.find(')', start);
    return start == std::string::npos || end == std::string::npos ? std::string() : err.substr(start + 1, end - start - 1);
}

TEST(DowngradeStory, TheProcessorsChangesGoBackTo110AndForwardAgainByteForByte)
{
    ScratchDir dir;
    makeConvertedDirectory(7);
    const std::string linked = changeAsTheProcessorWould();
    // The reference for the rest of the story: the check must leave these bytes alone, the kept
    // .C22, .A22 and .N22 files must equal them, and the last upgrade must produce them again.
    const std::map<std::string, FileBytes> changed = dataFilesNow();

    const auto check = runProgram(ZUMGRADE_EXE, {"--downgrade", "--check", "--json"});
    EXPECT_EQ(check.exitStatus, 0) << check.out;
    const nlohmann::json report = nlohmann::json::parse(check.out);
    EXPECT_EQ(report["losses"], nlohmann::json::array());
    EXPECT_EQ(report["outcome"]["text"], "zumgrade --downgrade would write the 1.10 files of this directory, losing nothing");
    EXPECT_EQ(report["files"][1]["keptByConversion"]["areas"], 31) << "the areas of the sample and the one added";
    EXPECT_TRUE(dataFilesNow() == changed) << "the check changed a file";

    const auto downgrade = runProgram(ZUMGRADE_EXE, {"--downgrade"});
    // Fatal, because everything below reads the files that this downgrade leaves.
    ASSERT_EQ(downgrade.exitStatus, 0) << downgrade.err;
    EXPECT_EQ(downgrade.out, downgradeLines);
    EXPECT_EQ(downgrade.err, "");
    EXPECT_EQ(readFileBytes("ZUMEK.C22"), changed.at("ZUMEK.CFG"));
    EXPECT_EQ(readFileBytes("ZUMEK.A22"), changed.at("ZUMEK.ARE"));
    EXPECT_EQ(readFileBytes("ZUMEK.N22"), changed.at("ZUMEK.NOD"));

    // The 1.10 files hold the changes, as the inspector reads them.
    ContentLayout config;
    ASSERT_TRUE(identifyDataFile("ZUMEK.CFG", FileKind::config, config).ok());
    EXPECT_EQ(config.layout, Layout::old110) << config.why;
    // The layout is given explicitly, so the area file is read as 1.10 data and not as whatever
    // the inspector would detect.
    const auto areas = runProgram(ZUMDUMP_EXE, {"--layout", "1.10", "ZUMEK.ARE"});
    EXPECT_EQ(areas.exitStatus, 0) << areas.err;
    const std::size_t added = areas.out.find("\"ADDED_AREA\"");
    ASSERT_NE(added, std::string::npos) << areas.out;
    // The search starts at the added area's tag, because the same address was also linked to an
    // existing area and a mention before the tag would prove nothing.
    EXPECT_NE(areas.out.find(linked, added), std::string::npos) << "the added area's link";

    // Now the current files are 1.10 and the kept 1.22P names are taken, so the message points to
    // the restore. The later attempt, after the upgrade, finds 1.22P files beside the same kept
    // names and is told to move those away.
    const auto again = runProgram(ZUMGRADE_EXE, {"--downgrade"});
    EXPECT_EQ(again.exitStatus, 1);
    EXPECT_NE(again.err.find("zumgrade: this directory was downgraded already, or a downgrade was cut short: ZUMEK.C22, "
                             "ZUMEK.A22 and ZUMEK.N22 hold the 1.22P files from before it; `zumgrade --restore` puts them back\n"),
              std::string::npos)
        << again.err;

    // A plain run stops at the kept names, and says how to free them (so does its check); the
    // command it gives does.
    const auto blockedCheck = runProgram(ZUMGRADE_EXE, {"--check"});
    EXPECT_EQ(blockedCheck.exitStatus, 1);
    EXPECT_NE(blockedCheck.out.find("\nthis directory was downgraded (ZUMEK.C22"), std::string::npos) << blockedCheck.out;
    // The names in the way are the .C11, .A11 and .N11 files left by the first upgrade, which a
    // new upgrade needs for its own renames.
    const auto blocked = runProgram(ZUMGRADE_EXE);
    EXPECT_EQ(blocked.exitStatus, 1);
    EXPECT_NE(blocked.err.find("this directory was downgraded (ZUMEK.C22, ZUMEK.A22 and ZUMEK.N22 stand): ZUMEK.C11, "
                               "ZUMEK.A11 and ZUMEK.N11 hold the 1.10 data from before that downgrade"),
              std::string::npos)
        << blocked.err;
    const std::string command = commandInReason(blocked.err);
    EXPECT_EQ(command, "mkdir kept-1.10 && mv -n -- ZUMEK.C11 ZUMEK.A11 ZUMEK.N11 kept-1.10/");
    // Runs the advice exactly as a user would paste it, in the scratch directory. The upgrade
    // below succeeds only if this has freed the names.
    ASSERT_EQ(std::system(command.c_str()), 0);

    const auto upgrade = runProgram(ZUMGRADE_EXE);
    ASSERT_EQ(upgrade.exitStatus, 0) << upgrade.err;
    EXPECT_TRUE(dataFilesNow() == changed) << "the upgrade of the downgrade differs from the changed files";

    // A second downgrade finds its kept names taken by the first one's files.
    const test::Snapshot before = test::takeSnapshot();
    const auto second = runProgram(ZUMGRADE_EXE, {"--downgrade"});
    EXPECT_EQ(second.exitStatus, 1);
    EXPECT_EQ(second.out, bannerOfTheDowngrade() + "  ERROR : Cannot rename ZUMEK.CFG to ZUMEK.C22\n\n");
    EXPECT_NE(second.err.find("zumgrade: cannot rename ZUMEK.CFG to ZUMEK.C22: ZUMEK.C22 already exists\n"
                              "zumgrade: ZUMEK.C22, ZUMEK.A22 and ZUMEK.N22 hold the 1.22P files of an earlier downgrade; "
                              "to downgrade again, move them away"),
              std::string::npos)
        << second.err;
    EXPECT_EQ(commandInReason(second.err), "mkdir kept-1.22P && mv -n -- ZUMEK.C22 ZUMEK.A22 ZUMEK.N22 kept-1.22P/");
    EXPECT_TRUE(test::sameFiles(test::takeSnapshot(), before));
}

// A node's text that the 1.10 layout has no place for: the downgrade, its check and --force.
TEST(DowngradeStory, AFieldThatWouldBeLostStopsTheDowngradeUntilForced)
{
    ScratchDir dir;
    makeConvertedDirectory(8);
    NodeList nodes = readNodeDatabase();
    NodeRecord& node = *nodes.begin();
    setText(node.text30, "Sysop");
    // Formatted before the write, since the list that owns the node is moved away there and the
    // reference to it ends with it.
    const std::string address = formatAddress(node.address, 1);
    ASSERT_EQ(writeNodeDatabase(std::move(nodes)), 0);
    const test::Snapshot before = test::takeSnapshot();

    const auto stopped = runProgram(ZUMGRADE_EXE, {"--downgrade"});
    EXPECT_EQ(stopped.exitStatus, 6);
    // All three converting lines appear but no rename: the loss is found once the data is
    // converted, and the run stops before it touches a name.
    EXPECT_EQ(stopped.out, bannerOfTheDowngrade() + convertingLines + "  ERROR : 1 field would be lost\n\n");
    const std::string lossLine = "zumgrade: ZUMEK.NOD " + address + " text30 \"Sysop\" would be lost\n";
    EXPECT_EQ(stopped.err, lossLine + "zumgrade: 1 field would be lost, so nothing was changed; to downgrade all the same, "
                                      "losing it, run zumgrade --downgrade --force\n");
    EXPECT_TRUE(test::sameFiles(test::takeSnapshot(), before)) << "a stop for a loss changed the directory";

    const auto check = runProgram(ZUMGRADE_EXE, {"--downgrade", "--check"});
    EXPECT_EQ(check.exitStatus, 6);
    EXPECT_NE(check.out.find("Losses\n  fields lost         1\n                        ZUMEK.NOD " + address + " text30 \"Sysop\"\n"),
              std::string::npos)
        << check.out;
    EXPECT_TRUE(check.out.ends_with("zumgrade --downgrade would stop with status 6 because 1 field would be lost, at the renames\n"
                                    "to downgrade all the same, losing it, run zumgrade --downgrade --force\n"))
        << check.out;
    const auto json = runProgram(ZUMGRADE_EXE, {"--downgrade", "--check", "--json"});
    EXPECT_EQ(json.exitStatus, 6);
    const nlohmann::json report = nlohmann::json::parse(json.out);
    // The raw literal is split to insert the address. The value keeps its own quotation marks
    // inside the JSON string, matching how the loss line prints the text.
    EXPECT_EQ(report["losses"], nlohmann::json::parse(R"([{"file":"ZUMEK.NOD","kind":"nod","record":")" + address +
                                                      R"(","field":"text30","value":"\"Sysop\""}])"));
    EXPECT_EQ(report["outcome"]["exitStatus"], 6);
    EXPECT_EQ(report["outcome"]["action"], "downgrade");
    const auto forcedCheck = runProgram(ZUMGRADE_EXE, {"--downgrade", "--check", "--force"});
    EXPECT_EQ(forcedCheck.exitStatus, 0);
    EXPECT_TRUE(forcedCheck.out.ends_with("\nzumgrade --downgrade --force would write the 1.10 files of this directory, losing 1 field\n"))
        << forcedCheck.out;
    EXPECT_TRUE(test::sameFiles(test::takeSnapshot(), before)) << "a check changed the directory";

    const auto forced = runProgram(ZUMGRADE_EXE, {"--downgrade", "--force"});
    EXPECT_EQ(forced.exitStatus, 0) << forced.err;
    // Standard output is the same as for a downgrade without loss; only standard error tells what
    // was given up.
    EXPECT_EQ(forced.out, downgradeLines);
    EXPECT_EQ(forced.err, lossLine + "zumgrade: --force: downgrading all the same, losing 1 field\n");
    // The field is gone from the 1.10 file but not from the directory: the kept node file still
    // has every byte from before.
    EXPECT_EQ(readFileBytes("ZUMEK.N22"), before.names.at("ZUMEK.NOD").bytes);
}

// The lost fields are told in the order of the files, also when the node file is downgraded on
// a thread of its own while the area file is.
TEST(DowngradeRun, LossesAreToldInFileOrderAlsoWithTheNodesAlongside)
{
    ScratchDir dir;
    makeConvertedDirectory(9);
    AreaList areas = readAreaDatabase();
    AreaRecord& area = *std::prev(areas.end());
    // Puts a value in a byte that the 1.10 area layout cannot carry. The loss line shows the field
    // as hexadecimal, byte by byte, hence 00ab for a zero followed by 0xab.
    area.image.reserved[1] = 0xab;
    const std::string tag = areaTag(area.image);
    ASSERT_TRUE(writeAreaDatabase(std::move(areas)));
    NodeList nodes = readNodeDatabase();
    setText(nodes.begin()->text30, "Sysop");
    const std::string address = formatAddress(nodes.begin()->address, 1);
    ASSERT_EQ(writeNodeDatabase(std::move(nodes)), 0);

    const std::string losses = "zumgrade: ZUMEK.ARE " + tag + " reserved 00ab would be lost\n"
                               "zumgrade: ZUMEK.NOD " + address + " text30 \"Sysop\" would be lost\n"
                               "zumgrade: 2 fields would be lost, so nothing was changed; ";
    // The first pass uses the default threshold; the second sets it to 0 bytes, so that even this
    // small node file is handled alongside the areas. Both must give the same lines in the same
    // order.
    for (const DowngradeOverlap overlap : {DowngradeOverlap{}, DowngradeOverlap{0}}) {
        const test::RunResult run = test::downgradeHere(false, overlap);
        EXPECT_EQ(run.status, 6);
        EXPECT_TRUE(run.err.starts_with(losses)) << "nodes alongside from " << overlap.nodeBytesForAlongside << " bytes\n" << run.err;
        EXPECT_TRUE(run.out.ends_with(convertingLines + "  ERROR : 2 fields would be lost\n\n")) << run.out;
    }
}

// Directories the downgrade refuses before any work: each stop's status and lines, nothing changed.
TEST(DowngradeRun, RefusesFilesNotOfThe122PLayoutAndChangesNothing)
{
    struct Case {
        const char* what;
        // A plain function pointer, which the lambdas below convert to because they capture
        // nothing. It runs inside the case's own scratch directory.
        void (*prepare)();
        int status;
        std::string out;
        std::string err;
    };
    // The expected output shows how far each run gets. A refused configuration stops it after the
    // first converting line, which is what the substr up to and including the first newline keeps;
    // a refused node file comes after all three; a missing file is noticed before any converting
    // line.
    const Case cases[] = {
        {"a 1.10 directory", [] { ASSERT_EQ(runProgram(SAMPLE_DATA_EXE, {"--seed", "3", "."}).exitStatus, 0); }, 2,
         convertingLines.substr(0, convertingLines.find('\n') + 1) + "  ERROR : Cannot read ZUMEK.CFG\n  Not of the 1.22P layout\n\n",
         "zumgrade: ZUMEK.CFG holds a configuration of version numbers 1.2, the 1.10 layout, not 1.3 of the 1.22P layout\n"},
        {"a 1.10 node file beside a current configuration",
         [] {
             makeConvertedDirectory(4);
             // Removed first because copy_file without options fails when its target exists.
             std::filesystem::remove("ZUMEK.NOD");
             std::filesystem::copy_file("ZUMEK.N11", "ZUMEK.NOD");
         },
         4, convertingLines + "  ERROR : Cannot read ZUMEK.NOD\n  Not of the 1.22P layout\n\n",
         "zumgrade: ZUMEK.NOD holds a node database of the 1.10 layout, not 1.22P: "},
        {"a kept node file of the 1.22P layout",
         [] {
             // The reverse of the case above: the current files are fine, but the kept 1.10 node
             // file is replaced by a 1.22P one, which shows that the downgrade reads the kept
             // files as well.
             makeConvertedDirectory(6);
             std::filesystem::remove("ZUMEK.N11");
             std::filesystem::copy_file("ZUMEK.NOD", "ZUMEK.N11");
         },
         4, convertingLines + "  ERROR : Cannot read ZUMEK.N11\n  Not of the 1.10 layout\n\n",
         "zumgrade: ZUMEK.N11 holds a node database of the 1.22P layout, not 1.10: "},
        {"no node file", [] { makeConvertedDirectory(5); std::filesystem::remove("ZUMEK.NOD"); }, 1,
         "  ERROR : Cannot rename ZUMEK.NOD to ZUMEK.N22\n\n", "zumgrade: cannot rename ZUMEK.NOD to ZUMEK.N22: ZUMEK.NOD is missing\n"},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        c.prepare();
        // Taken after the preparation, so the comparison covers only what the downgrade itself
        // does.
        const test::Snapshot before = test::takeSnapshot();
        const auto run = runProgram(ZUMGRADE_EXE, {"--downgrade"});
        EXPECT_EQ(run.exitStatus, c.status) << c.what << "\n" << run.err;
        EXPECT_EQ(run.out, bannerOfTheDowngrade() + c.out) << c.what;
        // Only the beginning is compared, as some expected texts end at a colon with the detailed
        // reason still to follow.
        EXPECT_TRUE(run.err.starts_with(c.err)) << c.what << "\n" << run.err;
        EXPECT_TRUE(test::sameFiles(test::takeSnapshot(), before)) << c.what;
        // The check runs on the directory just compared with its snapshot, so it judges the same
        // state as the downgrade and must forecast the same status.
        const auto check = runProgram(ZUMGRADE_EXE, {"--downgrade", "--check"});
        EXPECT_EQ(check.exitStatus, c.status) << c.what << ", the check\n" << check.out;
    }
}

}  // namespace
}  // namespace zumgrade
