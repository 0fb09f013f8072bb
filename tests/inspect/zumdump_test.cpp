// zumdump as a program: a conversion checked with --canonical, damage and its statuses, the
// summary's counts, and the command line.
#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <sys/stat.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "sample_data/old_data_set.h"
#include "support/downgrade_steps.h"
#include "support/run_program.h"
#include "support/scratch_dir.h"

namespace zumgrade {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test::linesOf;
using test::readFileBytes;
using test::runProgram;
using test::ScratchDir;
using test::writeFileBytes;

// Runs the real program rather than a function of it, so every check below sees just what a user
// would: the exit status, standard output and standard error.
test::ProgramRun zumdump(const std::vector<std::string>& args) { return runProgram(ZUMDUMP_EXE, args); }

// Compares the lines by position and counts surplus lines as differing. A line inserted early
// shifts all that follow and gives a high count, so a result of 1 means one line changed in place,
// or one more or fewer at the end.
std::size_t differingLines(const std::string& a, const std::string& b)
{
    const auto la = linesOf(a);
    const auto lb = linesOf(b);
    // The sizes are unsigned, so the smaller is taken from the larger; the other way round would
    // wrap to a huge number.
    std::size_t count = la.size() > lb.size() ? la.size() - lb.size() : lb.size() - la.size();
    for (std::size_t i = 0; i < std::min(la.size(), lb.size()); ++i) {
        count += la[i] != lb[i];
    }
    return count;
}

// One kind of file after a conversion: the name under which the old file is kept, and the name
// under which its converted form now stands. The offset counts in the converted file.
struct KeptAndNew {
    const char* kept;
    const char* written;
    std::size_t changedByte;  // inside a block of the first record that the dump shows in hex
};

// The test of damaged files walks this table too, for its pairs of names alone. An entry added
// here is therefore checked against every damage listed there.
const KeptAndNew fileKinds[] = {
    {"ZUMEK.C11", "ZUMEK.CFG", 1323 + 100},  // settingsBlock2
    {"ZUMEK.A11", "ZUMEK.ARE", 380},         // reserved of the first area
    {"ZUMEK.N11", "ZUMEK.NOD", 229},         // bytes10 of the first node
};

TEST(Zumdump, TheCanonicalFormOfEachKeptFileIsTheDumpOfTheConvertedFile)
{
    // Each seed gets a scratch directory of its own, so no kept or converted file of one round can
    // stand in for one of the next.
    for (const unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        ScratchDir dir;
        sample::writeOldFiles(sample::makeSampleDataSet({seed, 50, 60, 7}), ".");
        // The names ending in 11 come into being only with this run, which finds the old files in
        // the current directory. It has to follow the writing and precede every dump.
        ASSERT_EQ(runProgram(ZUMGRADE_EXE).exitStatus, 0);
        for (const KeptAndNew& kind : fileKinds) {
            SCOPED_TRACE(kind.kept);
            const auto canonical = zumdump({"--canonical", kind.kept});
            const auto converted = zumdump({kind.written});
            EXPECT_EQ(canonical.exitStatus, 0) << canonical.err;
            EXPECT_EQ(converted.exitStatus, 0) << converted.err;
            // Two empty outputs would also be equal, so the dump must have a fair length before
            // the comparison below means anything.
            EXPECT_GT(linesOf(converted.out).size(), 100u);
            EXPECT_EQ(canonical.out, converted.out);

            // One byte of a new record changed: the dumps differ in that byte's line alone.
            Bytes bytes = readFileBytes(kind.written);
            ASSERT_GT(bytes.size(), kind.changedByte);
            // XOR with a value other than zero always changes the byte, whatever the sample put
            // there, and the length of the file stays as it was.
            bytes[kind.changedByte] ^= 0x5A;
            writeFileBytes(kind.written, bytes);
            // The canonical dump serves as the dump from before the change, since the two were
            // just found equal. Exactly 1 shows that the byte is displayed, and displayed in one
            // place only.
            EXPECT_EQ(differingLines(canonical.out, zumdump({kind.written}).out), 1u);
        }
    }
}

// After a downgrade, the downgraded form of each kept 1.22P file is the dump of the 1.10 file
// written in its place, also when the processor changed the current files before it; before the
// downgrade, the current file's downgraded form already shows that same dump.
TEST(Zumdump, TheDowngradedFormOfEachKeptCurrentFileIsTheDumpOfTheDowngradedFile)
{
    // The mirror image of KeptAndNew. The name in `current` holds the 1.22P file until the
    // downgrade and the 1.10 file after it, while `kept` exists only after it and holds the 1.22P
    // bytes.
    struct CurrentAndKept {
        const char* current;
        const char* kept;
        std::size_t changedByte;  // a byte the processor changes, in the first record
    };
    // The settings block of a 1.22P configuration starts at byte 181, so offset 281 is its byte
    // 100. The order of the entries matters: the dumps taken before the downgrade are found again
    // by index.
    const CurrentAndKept files[] = {
        {"ZUMEK.CFG", "ZUMEK.C22", 281},   // inside the settings block
        {"ZUMEK.ARE", "ZUMEK.A22", 30},    // text21 of the first area
        {"ZUMEK.NOD", "ZUMEK.N22", 110},   // text128 of the first node
    };
    for (const unsigned seed : {4u, 5u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        ScratchDir dir;
        sample::writeOldFiles(sample::makeSampleDataSet({seed, 40, 50, 6}), ".");
        ASSERT_EQ(runProgram(ZUMGRADE_EXE).exitStatus, 0);
        std::vector<std::string> before;
        for (const CurrentAndKept& file : files) {
            Bytes bytes = readFileBytes(file.current);
            ASSERT_GT(bytes.size(), file.changedByte);
            // The change comes before both the first dump and the downgrade, so both must carry
            // it. A downgrade that restored the earlier 1.10 file instead of converting the
            // current one would show here.
            bytes[file.changedByte] ^= 0x21;
            writeFileBytes(file.current, bytes);
            const auto shown = zumdump({"--downgraded", file.current});
            EXPECT_EQ(shown.exitStatus, 0) << shown.err;
            before.push_back(shown.out);
        }
        // From here on the same names mean other files: `current` has become the 1.10 file and the
        // changed 1.22P file has moved to `kept`.
        test::downgradeSteps();
        for (std::size_t i = 0; i < std::size(files); ++i) {
            SCOPED_TRACE(files[i].kept);
            const auto downgraded = zumdump({"--downgraded", files[i].kept});
            // No option is needed, for this file is in the 1.10 layout already. Its plain dump is
            // the yardstick both for the kept file and for the forecast made before the downgrade.
            const auto written = zumdump({files[i].current});
            EXPECT_EQ(downgraded.exitStatus, 0) << downgraded.err;
            EXPECT_EQ(written.exitStatus, 0) << written.err;
            EXPECT_GT(linesOf(written.out).size(), 50u);
            EXPECT_EQ(downgraded.out, written.out);
            EXPECT_EQ(before[i], written.out);
            // The kept 1.22P file is shown as such.
            const auto json = zumdump({"--json", files[i].kept});
            EXPECT_NE(json.out.find("\"layout\":\"1.22P\""), std::string::npos) << json.out.substr(0, 100);
            EXPECT_EQ(json.err, "");
        }
        // Both directions in one call name the form of each file.
        const auto both = zumdump({"--downgraded", "ZUMEK.A22", "ZUMEK.N22"});
        // With several files each one opens with a heading of its name, kind and form, while a
        // single file has none, which is why the dumps above can be compared whole. A position of
        // 0 means the output begins with the text.
        EXPECT_EQ(both.out.find("file ZUMEK.A22: area database, downgraded to the 1.10 layout\n"), 0u) << both.out.substr(0, 80);
        EXPECT_EQ(zumdump({"--summary", "ZUMEK.N22"}).out.find("nodes               "), 0u);

        // Damage of the 1.22P file comes after the records the downgrade writes.
        Bytes n22 = readFileBytes("ZUMEK.N22");
        // Taken before the stray bytes are added. The file holds whole records up to here, so this
        // is the offset at which the damage must be reported.
        const std::size_t whole = n22.size();
        n22.insert(n22.end(), 5, 0x41);
        writeFileBytes("ZUMEK.N22", n22);
        const auto damaged = zumdump({"--downgraded", "ZUMEK.N22"});
        EXPECT_EQ(damaged.exitStatus, 1);
        // The leading newline is the blank line that sets the damage apart from the last record.
        // It is counted as part of the damage, so that cutting off this text leaves a dump with
        // its normal ending.
        const std::string line = "\ndamage at offset " + std::to_string(whole) + ": 5 bytes at the end make no whole node record\n";
        EXPECT_TRUE(damaged.out.ends_with(line)) << damaged.out.substr(damaged.out.size() - 200);
        // What stands before the damage must be the dump of the 1.10 file to the byte. The stray
        // bytes add nothing else and spoil none of the records before them.
        EXPECT_EQ(damaged.out.substr(0, damaged.out.size() - line.size()), zumdump({"ZUMEK.NOD"}).out);
    }
}

// The records a dump shows, without the damage that the canonical form of a damaged file adds
// behind them.
std::string recordsShown(const std::string& dump)
{
    // The newline in the pattern ties it to the start of a line. Damage inside an area's list is
    // indented by two spaces and does not match, so it stays in the text.
    const std::size_t damage = dump.find("\ndamage at offset ");
    // The newline that ends the line before is kept, then a blank line left over is taken away:
    // "a\n\ndamage at offset 9: x\n" is first cut to "a\n\n" and then becomes "a\n", as an
    // undamaged dump would end.
    std::string records = damage == std::string::npos ? dump : dump.substr(0, damage + 1);
    if (records.ends_with("\n\n")) {
        records.pop_back();
    }
    return records;
}

// Damaged old files, as the run converts them: cut short anywhere in their last record or list,
// or with bytes changed at random. After the run the three diffs of a check by eye show nothing
// but the damage: a record cut short takes the defaults of the configuration beside it.
TEST(Zumdump, AfterTheConversionOfDamagedFilesTheCanonicalFormsAreTheConvertedFiles)
{
    // All mutations start from this one data set, which is written afresh for each of them. The
    // offsets worked out below therefore fit every copy.
    const sample::OldDataSet set = sample::makeSampleDataSet({9, 12, 15, 4});
    const std::size_t nodeBytes = sample::oldNodeFile(set.nodes).size();
    const std::size_t areaBytes = sample::oldAreaFile(set.areas).size();
    // Where the last area begins, counted back from the end of the file: an old area takes 396
    // fixed bytes, 21 for each link and 1 end marker. With one link that makes 418 bytes.
    const std::size_t lastArea = areaBytes - 396 - 21 * set.areas.back().links.size() - 1;
    // Zero switches off either kind of damage: a length of 0 leaves the file whole, and 0 flips
    // changes no byte. A cut to an empty file can't be expressed here.
    struct Mutation {
        std::string what;
        const char* file;
        std::size_t length;  // the file cut to this length, or left whole
        unsigned flips;      // bytes then changed at random, by this seed
    };
    std::vector<Mutation> mutations;
    // An old node record has 98 bytes, so each of these leaves the earlier records whole and the
    // last one with 20 to 97 bytes, never complete.
    for (const std::size_t into : {20u, 21u, 47u, 75u, 87u, 88u, 91u, 93u, 94u, 97u}) {
        mutations.push_back({"last node cut after " + std::to_string(into) + " bytes", "ZUMEK.NOD", nodeBytes - 98 + into, 0});
    }
    // Below 396 the cut falls in the fixed part of the area, at 396 the whole list is gone, and
    // above that the cut falls inside the list.
    for (const std::size_t into : {19u, 21u, 100u, 371u, 375u, 376u, 395u, 396u, 397u, 410u}) {
        mutations.push_back({"last area cut after " + std::to_string(into) + " bytes", "ZUMEK.ARE", lastArea + into, 0});
    }
    // An old configuration record has 5260 bytes: 5259 stops one byte short of it, and 5261 keeps
    // it whole with a single byte of what follows.
    for (const std::size_t length : {4u, 100u, 5259u, 5261u}) {
        mutations.push_back({"configuration cut after " + std::to_string(length) + " bytes", "ZUMEK.CFG", length, 0});
    }
    // Even seeds damage the areas and odd ones the nodes; the configuration is only ever cut.
    // Counting starts at 1 because 0 stands for no changes.
    for (unsigned seed = 1; seed <= 12; ++seed) {
        mutations.push_back({"bytes changed, seed " + std::to_string(seed), seed % 2 == 0 ? "ZUMEK.ARE" : "ZUMEK.NOD", 0, seed});
    }
    std::size_t converted = 0;
    for (const Mutation& mutation : mutations) {
        SCOPED_TRACE(mutation.what);
        ScratchDir dir;
        sample::writeOldFiles(set, ".");
        Bytes bytes = readFileBytes(mutation.file);
        if (mutation.length != 0) {
            // Makes sure that the cut takes something away. If the last area had no links it would
            // end after 397 bytes, the cut at 397 would change nothing, and the test stops here
            // instead of passing for no reason.
            ASSERT_LT(mutation.length, bytes.size());
            bytes.resize(mutation.length);
        }
        unsigned state = mutation.flips;
        for (unsigned i = 0; mutation.flips != 0 && i < 8; ++i) {
            // A plain generator whose unsigned arithmetic wraps around, so the same seed damages
            // the same bytes on every machine and a failure can be repeated from the seed in its
            // trace.
            state = state * 1103515245u + 12345u;
            // The mask lies between 1 and 255, so no single step leaves its byte as it was. For
            // seed 1 the first state is 1103527590, its upper part 1052, and the mask 1 + 1052 %
            // 255 = 33.
            bytes[(state >> 8) % bytes.size()] ^= static_cast<std::uint8_t>(1 + (state >> 20) % 255);
        }
        writeFileBytes(mutation.file, bytes);
        const auto run = runProgram(ZUMGRADE_EXE);
        // Damage in an input is no failure of the conversion: it must still finish with status 0
        // and write all three files.
        ASSERT_EQ(run.exitStatus, 0) << run.err;
        ++converted;
        // All three kinds are compared although one file alone was damaged, since a damaged
        // configuration can also reach the others through the defaults it supplies.
        for (const KeptAndNew& kind : fileKinds) {
            SCOPED_TRACE(kind.kept);
            const auto canonical = zumdump({"--canonical", kind.kept});
            // 0 and 1 are both right here: the two other files are whole, and changed bytes need
            // not amount to visible damage. A higher status would mean that the file was not shown
            // at all.
            EXPECT_LE(canonical.exitStatus, 1) << canonical.err;
            // Only the canonical side is stripped. A damage line behind the records of the
            // converted file would make the two differ, so the conversion must not pass damage on.
            EXPECT_EQ(recordsShown(canonical.out), zumdump({kind.written}).out);
        }
    }
    EXPECT_EQ(converted, mutations.size());
}

// Before and after a conversion, with no options: every file is shown whole, its layout taken
// from its content (or its configuration's), a configuration of major number 7 included.
TEST(Zumdump, ShowsEveryFileOfAnOldAndOfAConvertedDirectoryWhole)
{
    ScratchDir dir;
    sample::OldDataSet set = sample::makeSampleDataSet({5, 30, 40, 5});
    set.config.record[0] = 7;  // major number 7, which the conversion keeps
    sample::writeOldFiles(set, ".");
    // A converted node record has 286 bytes, so this is the number of nodes expected to remain. It
    // can be lower than the number in the sample, because repeats are dropped.
    const std::size_t nodes = sample::expectedNodeFile(set.nodes).bytes.size() / 286;
    // Checks one file in the text and the JSON form and hands back the text run. Standard error is
    // left to the callers, since a configuration with an odd version number rightly puts a note
    // there.
    auto expectWhole = [](const char* name, const std::string& layout) {
        SCOPED_TRACE(name);
        const auto text = zumdump({name});
        EXPECT_EQ(text.exitStatus, 0) << text.err;
        EXPECT_EQ(text.out.find("damage"), std::string::npos);
        const auto json = zumdump({"--json", name});
        EXPECT_NE(json.out.find("\"layout\":\"" + layout + "\""), std::string::npos) << json.out.substr(0, 100);
        // The flag has to be the very end of the output, so a JSON form that broke off early fails
        // as well as one that reports damage.
        EXPECT_TRUE(json.out.ends_with("],\"damaged\":false}\n")) << name;
        return text;
    };
    const auto oldConfig = expectWhole("ZUMEK.CFG", "1.10");
    EXPECT_NE(oldConfig.out.find("  versionMajor    7\n  versionMinor    2\n"), std::string::npos);
    // Minor number 2 settles the layout by itself, even beside an unknown major number and against
    // the name of the file. The note is no error: the status checked above stays 0.
    EXPECT_EQ(oldConfig.err, "zumdump: ZUMEK.CFG: shown in the 1.10 layout of its content, not in the 1.22P layout its "
                             "name says: version numbers 7.2: minor number 2 is the 1.10 layout's\n");
    expectWhole("ZUMEK.ARE", "1.10");
    expectWhole("ZUMEK.NOD", "1.10");
    EXPECT_EQ(zumdump({"--summary", "ZUMEK.NOD"}).out.find("nodes               " + std::to_string(set.nodes.size()) + "\n"), 0u);

    ASSERT_EQ(runProgram(ZUMGRADE_EXE).exitStatus, 0);
    // For the kept files name and content agree, so there is nothing to note. Even the
    // configuration numbered 7.2 passes in silence under this name.
    for (const char* name : {"ZUMEK.C11", "ZUMEK.A11", "ZUMEK.N11"}) {
        EXPECT_EQ(expectWhole(name, "1.10").err, "");
    }
    const auto newConfig = expectWhole("ZUMEK.CFG", "1.22P");
    EXPECT_NE(newConfig.out.find("  versionMajor    7\n  versionMinor    3\n"), std::string::npos);
    // Unlike minor number 2, a 3 beside an unknown major number does not settle the layout. The
    // name decides, and the note says so.
    EXPECT_EQ(newConfig.err, "zumdump: ZUMEK.CFG: configuration version numbers 7.3 are neither 1.2 (1.10) nor 1.3 "
                             "(1.22P); shown in the 1.22P layout its name gives\n");
    EXPECT_EQ(expectWhole("ZUMEK.ARE", "1.22P").err, "");
    EXPECT_EQ(expectWhole("ZUMEK.NOD", "1.22P").err, "");
    EXPECT_EQ(zumdump({"--summary", "ZUMEK.NOD"}).out.find("nodes               " + std::to_string(nodes) + "\n"), 0u);
}

// A text reads the same in both forms: code page 437 as UTF-8, control bytes escaped.
TEST(Zumdump, TextsAreDecodedAlikeInTheTextAndTheJsonForm)
{
    ScratchDir dir;
    // The smallest whole area file of the 1.10 layout: 396 bytes of record and one zero byte, the
    // end marker of an empty list. The zeros also end the two texts copied in.
    Bytes area(397, 0);
    const Bytes tag = {'G', 'R', 0x8E, 'N'};     // GRÄN
    // In code page 437 the byte 0x94 is ö and 0xE1 is ß. The bytes 0x01 and 0x7F and the quote are
    // there because the two forms must escape them by different rules.
    const Bytes text = {'G', 'r', 0x94, 0xE1, 'e', 0x01, 0x7F, '"'};  // Größe, then control bytes and a quote
    std::copy(tag.begin(), tag.end(), area.begin());
    std::copy(text.begin(), text.end(), area.begin() + 42);  // text80a
    writeFileBytes("ZUMEK.A11", area);
    const auto shown = zumdump({"ZUMEK.A11"});
    EXPECT_NE(shown.out.find("area 1 at offset 0: \"GR\u00c4N\"\n"), std::string::npos) << shown.out;
    // The text form writes both control bytes as \x and two hex digits, and puts a backslash
    // before the quote so that the end of the text stays clear.
    EXPECT_NE(shown.out.find("  text80a         \"Gr\u00f6\u00dfe\\x01\\x7f\\\"\"\n"), std::string::npos) << shown.out;
    const auto json = zumdump({"--json", "ZUMEK.A11"});
    EXPECT_NE(json.out.find("\"tag\":\"GR\u00c4N\""), std::string::npos) << json.out;
    EXPECT_NE(json.out.find("\"text80a\":\"Gr\u00f6\u00dfe\\u0001\x7f\\\"\""), std::string::npos) << json.out;
}

// The old files are written straight under their kept names and never converted, so order and
// uniqueness must come from zumdump itself. The JSON form gives one record a line, from which the
// tags are read back.
TEST(Zumdump, TheCanonicalFormPutsAreasAndNodesInOrderAndDropsRepeats)
{
    ScratchDir dir;
    const sample::OldDataSet set = sample::makeSampleDataSet({4, 30, 30, 6});
    writeFileBytes("ZUMEK.A11", sample::oldAreaFile(set.areas));
    writeFileBytes("ZUMEK.N11", sample::oldNodeFile(set.nodes));
    const auto areas = zumdump({"--canonical", "--json", "ZUMEK.A11"});
    // Run for its status alone: the two options exclude each other, so the call must be refused
    // even though the file is good.
    const auto nodes = zumdump({"--canonical", "--summary", "ZUMEK.N11"});
    ASSERT_EQ(areas.exitStatus, 0);
    // Tags ascending and distinct, every area's links ascending without repeated numbers.
    std::set<std::string> tags;
    std::size_t records = 0;
    for (const std::string& line : linesOf(areas.out)) {
        // True for every line that does not begin with an area record, so lines of other kinds are
        // passed over and not counted.
        if (line.rfind("{\"record\":\"area\"", 0) != 0) {
            continue;
        }
        ++records;
        // 7 is the length of the key with its colon and opening quote. The tag runs from there to
        // the next quote.
        const auto tagAt = line.find("\"tag\":\"") + 7;
        const std::string tag = line.substr(tagAt, line.find('"', tagAt) - tagAt);
        // The last element of the set is the greatest tag so far. Each new tag must be greater
        // still, which rules out both a wrong order and a repeat.
        EXPECT_TRUE(tags.empty() || *tags.rbegin() < tag) << tag;
        tags.insert(tag);
    }
    std::set<std::string> oldTags;
    for (const auto& area : set.areas) {
        // The tag stands at the start of the record and is read up to its first zero byte, so two
        // areas count as the same when their tags agree, whatever the rest holds.
        oldTags.insert(std::string(reinterpret_cast<const char*>(area.record.data())));
    }
    EXPECT_EQ(records, oldTags.size());
    // Guards the check above: without repeats in the sample, a canonical form that dropped nothing
    // would pass as well.
    EXPECT_LT(records, set.areas.size()) << "the sample repeats some tags";
    EXPECT_EQ(nodes.exitStatus, 64) << "--summary and --canonical do not go together";
}

// A node record cut short takes the flavour letter of the 1.10 configuration beside it, as the run
// gives it; with none beside it, 0 and a note, whatever configuration was shown before.
TEST(Zumdump, TheCanonicalFormTakesTheFlavourOfNewNodesFromTheConfigurationBeside)
{
    ScratchDir dir;
    const sample::OldDataSet set = sample::makeSampleDataSet({5, 4, 3, 2});
    writeFileBytes("ZUMEK.C11", sample::oldConfigFile(set.config));
    const Bytes nodes = sample::oldNodeFile(set.nodes);
    // 50 of 98 bytes: enough that the canonical form still makes a node of it, too few to hold its
    // own flavour letter, which must then come from elsewhere.
    const Bytes cutShort(nodes.begin(), nodes.begin() + 50);
    writeFileBytes("ZUMEK.N11", cutShort);
    std::filesystem::create_directory("lone");
    writeFileBytes("lone/ZUMEK.N11", cutShort);
    const auto config = zumdump({"--canonical", "--json", "ZUMEK.C11"});
    // 18 is the length of the key with its colon and opening quote, so this is the position of the
    // letter itself.
    const auto flavourAt = config.out.find("\"defaultFlavour\":\"") + 18;
    ASSERT_LT(flavourAt, config.out.size()) << config.out;
    // The settings of a node are printed as numbers, so the letter is turned into its code; an H
    // would have to appear there as 72. The cast keeps codes above 127 positive.
    const int flavour = static_cast<unsigned char>(config.out[flavourAt]);
    // With a letter of 0 the two cases below would look the same, and the test could not tell a
    // letter taken from the configuration from the fallback.
    ASSERT_NE(flavour, 0);
    // Cuts out the first settings array, brackets included. Without one it gives an empty text,
    // which fails the checks on the ending.
    const auto settingsOf = [](const std::string& out) {
        const auto at = out.find("\"settings\":[");
        return at == std::string::npos ? std::string() : out.substr(at, out.find(']', at) - at + 1);
    };

    const auto beside = zumdump({"--canonical", "--json", "ZUMEK.N11"});
    // Filling in the missing part does not make the file whole: the status still tells of the
    // damage.
    EXPECT_EQ(beside.exitStatus, 1) << "damaged";
    EXPECT_EQ(beside.err, "");
    EXPECT_TRUE(settingsOf(beside.out).ends_with("," + std::to_string(flavour) + "]")) << beside.out;

    const auto lone = zumdump({"--canonical", "--json", "ZUMEK.C11", "lone/ZUMEK.N11"});
    EXPECT_EQ(lone.err, "zumdump: lone/ZUMEK.N11: the flavour of new records is unknown (no readable 1.10 "
                        "configuration beside it); 0 is shown\n");
    EXPECT_TRUE(settingsOf(lone.out).ends_with(",0]")) << lone.out;
}

// The summary counts what the file holds and what the conversion would drop of it.
TEST(Zumdump, TheSummaryCountsRecordsLinksAndRepeats)
{
    ScratchDir dir;
    const sample::OldDataSet set = sample::makeSampleDataSet({5, 40, 50, 6});
    writeFileBytes("ZUMEK.A11", sample::oldAreaFile(set.areas));
    writeFileBytes("ZUMEK.N11", sample::oldNodeFile(set.nodes));

    using Numbers = std::tuple<int, int, int, int>;
    auto numbersOf = [](const std::uint8_t* a) {
        // Reads a signed 16-bit number with the low byte first: 02 00 gives 2, and FF FF gives
        // 65535, which the cast turns into -1.
        auto get = [a](int at) { return static_cast<int>(static_cast<std::int16_t>(a[at] | a[at + 1] << 8)); };
        return Numbers{get(0), get(2), get(4), get(6)};
    };
    std::set<std::string> tags;
    std::size_t links = 0;
    std::size_t repeatedLinks = 0;
    for (const auto& area : set.areas) {
        tags.insert(std::string(reinterpret_cast<const char*>(area.record.data())));
        std::set<Numbers> distinct;  // an area's links are read sorted: same four numbers, a repeat
        for (const auto& link : area.links) {
            distinct.insert(numbersOf(link.data()));
        }
        links += area.links.size();
        // Counted within each area, since the set is made anew for each: five links with three
        // different addresses give 2. The same link in two areas is no repeat.
        repeatedLinks += area.links.size() - distinct.size();
    }
    std::set<Numbers> nodeNumbers;
    for (const auto& node : set.nodes) {
        nodeNumbers.insert(numbersOf(node.data()));
    }

    const auto areas = zumdump({"--summary", "ZUMEK.A11"});
    EXPECT_EQ(areas.exitStatus, 0);
    // The first and third figures count everything in the file: repeated areas are among the
    // areas, and their links among the links. The lines on repeats say how many of these would go.
    EXPECT_EQ(areas.out, "areas               " + std::to_string(set.areas.size()) + "\n" +
                             "repeated areas      " + std::to_string(set.areas.size() - tags.size()) + "\n" +
                             "links               " + std::to_string(links) + "\n" +
                             "repeated links      " + std::to_string(repeatedLinks) + "\n" +
                             "trailing bytes      0\n");
    const auto nodes = zumdump({"--summary", "--json", "ZUMEK.N11"});
    EXPECT_EQ(nodes.out, "{\"file\":\"ZUMEK.N11\",\"kind\":\"nod\",\"layout\":\"1.10\",\"summary\":{\"nodes\":" +
                             std::to_string(set.nodes.size()) + ",\"repeatedNodes\":" +
                             std::to_string(set.nodes.size() - nodeNumbers.size()) +
                             ",\"trailingBytes\":0},\"damage\":[],\"damaged\":false}\n");
}

// A fresh configuration: mostly zero blocks, whose runs of zero lines fold into one line each.
TEST(Zumdump, RunsOfZeroLinesInABlockFoldIntoOne)
{
    ScratchDir dir;
    // A record of 5443 bytes and two zero bytes, which stand for an empty address list and an
    // empty item chain. The bytes set next give version 1.3, so content and name agree on the
    // 1.22P layout.
    Bytes config(5443 + 2, 0);
    config[0] = 1;
    config[2] = 3;
    // The first byte of the settings block, which the dump shows twice: as the letter of
    // defaultFlavour and as 48 at the start of the block.
    config[181] = 'H';
    config[583] = 1;
    writeFileBytes("fresh.cfg", config);
    const auto run = zumdump({"fresh.cfg"});
    EXPECT_EQ(run.exitStatus, 0);
    // The runs cover 24 and 15 full lines of 16 bytes. The block has 662 = 0x296 bytes, so its
    // last line holds only six, and being short it is written out although it is zero. A block of
    // nothing but zeros needs no hex lines at all.
    const std::string settings = "  defaultFlavour  \"H\"\n"
                                 "  settingsBlock   662 bytes\n"
                                 "    0000  48 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00\n"
                                 "    0010-018f  zero\n"
                                 "    0190  00 00 01 00 00 00 00 00 00 00 00 00 00 00 00 00\n"
                                 "    01a0-028f  zero\n"
                                 "    0290  00 00 00 00 00 00\n"
                                 "  extensionBlock  160 bytes, all zero\n";
    EXPECT_NE(run.out.find(settings), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("  addresses       none\n"), std::string::npos);
}

// One damaged file and what each form must say of it. An empty `line` means that the dump has to
// be empty too.
struct DamageCase {
    const char* name;
    // The ending matters: it gives the kind of the file and points to the layout, so the same
    // bytes could be other damage under another name.
    const char* file;
    Bytes bytes;
    int status;
    std::string line;  // in standard output, or for status 2 the message on standard error
    std::string place = "";  // of the damage in JSON: "RECORD NUMBER", or "none"
};

// No end marker is added. The caller puts it into the list or behind the record, or leaves it out
// to get a list cut short.
Bytes areaRecord(const Bytes& list)  // a record with the tag "A", then the bytes of its list
{
    Bytes bytes(396 + list.size(), 0);
    bytes[0] = 'A';
    std::copy(list.begin(), list.end(), bytes.begin() + 396);
    return bytes;
}

// A configuration file of the layout whose record has `recordSize` bytes: the version, every other
// byte zero, an empty address list and an empty item chain.
Bytes configFile(std::size_t recordSize, std::uint8_t major, std::uint8_t minor)
{
    Bytes bytes(recordSize + 2, 0);
    bytes[0] = major;
    bytes[2] = minor;
    return bytes;
}
// The record sizes of the two layouts. With the two closing bytes the files have 5262 and 5445
// bytes, from which the offsets in the table of cases follow.
Bytes oldConfig(std::uint8_t major, std::uint8_t minor) { return configFile(5260, major, minor); }
Bytes currentConfig(std::uint8_t major, std::uint8_t minor) { return configFile(5443, major, minor); }

Bytes firstBytes(Bytes bytes, std::size_t count)
{
    bytes.resize(count);
    return bytes;
}

Bytes joined(const Bytes& a, const Bytes& b)
{
    Bytes both(a.size() + b.size());
    // The inner copy returns the place just behind the last byte of `a`, and the outer one goes on
    // from there.
    std::copy(b.begin(), b.end(), std::copy(a.begin(), a.end(), both.begin()));
    return both;
}

TEST(Zumdump, DamageIsShownWhereItOccursWithItsStatus)
{
    // A leading 1 opens the entry, and the numbers 2, 5 and 1 follow, low byte first. All 21 bytes
    // are needed: with fewer the list counts as cut inside an entry.
    const Bytes entry = {1, 2, 0, 5, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};  // 2:5/1
    // 396 + 21 + 1 = 418 bytes, so anything joined behind it begins at offset 418, as second area
    // of the file.
    const Bytes wholeArea = joined(areaRecord(entry), {0});
    // The offset names the first byte that doesn't fit: 572 is two nodes of 286 bytes, 417 an area
    // of 396 with one entry of 21. The layouts differ in what a stump is: 100 bytes of a new area
    // make no record, while 50 bytes of an old one still count as a record cut short.
    const DamageCase cases[] = {
        {"cut inside a record", "cut.are", joined(wholeArea, Bytes(100, 7)), 1,
         "damage at offset 418: 100 bytes at the end make no whole area record", "area 2"},
        {"an old record cut after its tag", "cut.a11", joined(wholeArea, Bytes(50, 'B')), 1,
         "damage at offset 418: area record cut short: 50 of 396 bytes", "area 2"},
        {"an old node cut inside its address", "cut.n11", Bytes(98 + 12, 1), 1,
         "damage at offset 98: 12 bytes at the end make no whole node record", "node 2"},
        {"trailing bytes behind the nodes", "trail.nod", Bytes(286 * 2 + 5, 0), 1,
         "damage at offset 572: 5 bytes at the end make no whole node record", "node 3"},
        {"trailing bytes behind the item chain", "trail.cfg", joined(currentConfig(1, 3), {0, 0, 9}), 1,
         "damage at offset 5445: 3 bytes behind the end of the item chain", "none"},
        {"a list cut inside an entry", "list.are", areaRecord({1, 2, 0, 5}), 1,
         "  damage at offset 396: list entry cut short: 4 of 21 bytes, the list has no end marker", "area 1"},
        {"a list without its end marker", "list.a11", areaRecord(entry), 1,
         "  damage at offset 417: list cut short: the file ends before its end marker", "area 1"},
        {"a chain without its end marker", "chain.c11", firstBytes(oldConfig(1, 2), 5261), 1,
         "damage at offset 5261: item chain cut short: the file ends before its end marker", "item 1"},
        {"a configuration record cut short", "short.cfg", firstBytes(currentConfig(1, 3), 5000), 1,
         "damage at offset 0: configuration record cut short: 5000 of 5443 bytes", "configuration 1"},
        {"an empty configuration", "empty.cfg", {}, 1, "damage at offset 0: empty file: no configuration record",
         "configuration 1"},
        {"an empty node database, which is whole", "empty.nod", {}, 0, ""},
    };
    for (const DamageCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        writeFileBytes(c.file, c.bytes);
        // The status belongs to the file and not to the form, so every form has to give the same
        // one.
        for (const char* form : {"--summary", "--json", "--canonical"}) {
            EXPECT_EQ(zumdump({form, c.file}).exitStatus, c.status) << form;
        }
        const auto run = zumdump({c.file});
        EXPECT_EQ(run.exitStatus, c.status);
        if (c.status == 2) {
            EXPECT_EQ(run.err, c.line);
            EXPECT_EQ(run.out, "");
        } else {
            EXPECT_EQ(run.err, "");
            const auto lines = linesOf(run.out);
            // The line must match whole, indentation included: damage in a list stands two spaces
            // in, under its area, and all other damage at the margin.
            EXPECT_TRUE(c.line.empty() ? lines.empty() : std::find(lines.begin(), lines.end(), c.line) != lines.end())
                << run.out;
        }
        if (c.status == 1) {
            // The JSON forms give the same damage as one object: its place and its reason.
            const std::string shown = c.line.substr(c.line.find("damage at offset "));
            const auto json = nlohmann::json::parse(zumdump({"--json", c.file}).out);
            ASSERT_EQ(json["damage"].size(), 1u) << json;
            const auto& damage = json["damage"][0];
            // Builds the text line again from the two JSON fields, so neither form can change its
            // wording or offset alone. The indentation of list damage was cut off before.
            EXPECT_EQ("damage at offset " + std::to_string(damage["offset"].get<int>()) + ": " +
                          damage["reason"].get<std::string>(),
                      shown);
            // The record is null where the damage belongs to none, as with bytes behind the item
            // chain. Otherwise name and number together give a place such as "area 2".
            EXPECT_EQ(damage["record"].is_null() ? "none"
                                                 : damage["record"].get<std::string>() + " " +
                                                       std::to_string(damage["number"].get<int>()),
                      c.place);
            EXPECT_EQ(nlohmann::json::parse(zumdump({"--summary", "--json", c.file}).out)["damage"], json["damage"]);
        }
    }
}

TEST(Zumdump, AFileThatCannotBeShownIsReportedAndTheOthersAreStillShown)
{
    ScratchDir dir;
    // The ending .are is a good one, so the refusal must come from the directory itself and not
    // from a name that tells nothing.
    ASSERT_EQ(mkdir("folder.are", 0755), 0);
    writeFileBytes("nodes.nod", Bytes(286, 0));
    const auto run = zumdump({"folder.are", "missing.n11", "nodes.nod"});
    // One file that can't be shown is enough for status 2, although the last one is whole and is
    // shown.
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_EQ(run.err, "zumdump: folder.are: not a regular file\nzumdump: missing.n11: No such file or directory\n");
    // The heading appears because several files were named, even though just one could be shown.
    // 286 zero bytes are one node with the address 0:0/0.
    EXPECT_NE(run.out.find("file nodes.nod: node database, 1.22P layout\n\nnode 1 at offset 0: 0:0/0\n"),
              std::string::npos)
        << run.out;
}

TEST(Zumdump, KindComesFromTheNameInAnyCaseOrFromTheOptions)
{
    ScratchDir dir;
    writeFileBytes("Zumek.n11", Bytes(98, 0));
    writeFileBytes("nodes.bin", Bytes(98, 0));
    const auto byName = zumdump({"zumek.N11"});  // found whatever the case of its name
    EXPECT_EQ(byName.exitStatus, 0) << byName.err;
    EXPECT_NE(byName.out.find("  letterFlag      0\n"), std::string::npos);
    // This name tells neither kind nor layout, so both have to be given. The bytes are the same,
    // and a single file gets no heading, so the two outputs must be equal.
    EXPECT_EQ(zumdump({"--kind", "nod", "--layout", "1.10", "nodes.bin"}).out, byName.out);
    writeFileBytes("empty.bin", {});
    // The values of the options are taken in any case too. No record is needed: an empty node file
    // is whole, hence status 0.
    EXPECT_EQ(zumdump({"-k", "NOD", "-l", "1.22p", "empty.bin"}).exitStatus, 0);
}

// Every argument list gives its status and says its first line on its stream, the other stream
// staying empty; then again with standard output on /dev/full, which standard error tells and
// status 2.
TEST(Zumdump, EveryArgumentListGivesItsStatusOnItsStreamAlsoWhenTheOutputIsLost)
{
    ScratchDir dir;
    writeFileBytes("nodes.bin", Bytes(98, 0));
    writeFileBytes("empty.bin", {});  // a node file of either layout
    writeFileBytes("ZUMEK.N11", Bytes(98 * 2 + 5, 0));  // two records and 5 stray bytes: damaged
    writeFileBytes("ZUMEK.C11", {1, 0, 2, 0});          // the configuration beside it, cut short
    enum class Stream { out, err };
    struct Case {
        std::vector<std::string> args;
        int status;
        Stream stream;
        std::string firstLine;  // for JSON, how it begins
    };
    const std::string hint = "Try 'zumdump --help' for more information.";
    // Four statuses: 0 for a file shown whole, 1 for one shown with damage, 2 for one that can't
    // be shown, 64 for a wrong command line. Options may follow the file name, as in the first
    // case. --downgraded on a 1.10 file gives 2 and not 64, since the arguments are in order and
    // the file is the obstacle.
    const Case cases[] = {
        {{"nodes.bin", "-k", "nod", "-l", "1.10"}, 0, Stream::out, "node 1 at offset 0: 0:0/0"},
        {{"ZUMEK.N11"}, 1, Stream::out, "node 1 at offset 0: 0:0/0"},
        {{"--canonical", "ZUMEK.N11"}, 1, Stream::out, "node 1 at offset 0: 0:0/0"},
        {{"--json", "ZUMEK.N11"}, 1, Stream::out, R"({"file":"ZUMEK.N11",)"},
        {{"--summary", "--kind=nod", "--layout=1.10", "nodes.bin"}, 0, Stream::out, "nodes               1"},
        {{"-s", "-j", "ZUMEK.N11"}, 1, Stream::out, R"({"file":"ZUMEK.N11",)"},
        {{"--help"}, 0, Stream::out, "Usage: zumdump [OPTION]... FILE..."},
        {{"-V"}, 0, Stream::out, "zumdump (Zumgrade) 1.22P"},
        {{"missing.n11"}, 2, Stream::err, "zumdump: missing.n11: No such file or directory"},
        {{"nodes.bin"}, 64, Stream::err, "zumdump: cannot tell the kind of 'nodes.bin' from its name; give --kind"},
        {{"-"}, 64, Stream::err, "zumdump: cannot tell the kind of '-' from its name; give --kind"},
        {{"--kind", "nod", "empty.bin"}, 64, Stream::err,
         "zumdump: cannot tell the layout of 'empty.bin' from its content or its name; give --layout"},
        {{"--kind", "xyz", "nodes.bin"}, 64, Stream::err, "zumdump: unknown kind 'xyz': use cfg, are or nod"},
        {{"--layout", "1.5", "nodes.bin"}, 64, Stream::err, "zumdump: unknown layout '1.5': use 1.10 or 1.22P"},
        {{"--frobnicate", "nodes.bin"}, 64, Stream::err, "zumdump: unrecognized option '--frobnicate'"},
        {{"-x", "nodes.bin"}, 64, Stream::err, "zumdump: unrecognized option '-x'"},
        {{"--json=yes", "ZUMEK.N11"}, 64, Stream::err, "zumdump: option '--json' doesn't allow an argument"},
        {{"--kind"}, 64, Stream::err, "zumdump: option '--kind' requires an argument"},
        {{"-s", "-c", "ZUMEK.N11"}, 64, Stream::err, "zumdump: --summary and --canonical do not go together"},
        {{"-d", "-c", "ZUMEK.N11"}, 64, Stream::err, "zumdump: --downgraded and --canonical do not go together"},
        {{"--downgraded", "ZUMEK.N11"}, 2, Stream::err,
         "zumdump: ZUMEK.N11: shown in the 1.10 layout; --downgraded shows what the downgrade makes of a file of the "
         "1.22P layout"},
        {{}, 64, Stream::err, "zumdump: no FILE given"},
    };
    for (const Case& c : cases) {
        const std::string shown = c.args.empty() ? "(no arguments)" : c.args[0];
        SCOPED_TRACE(shown);
        const auto run = zumdump(c.args);
        EXPECT_EQ(run.exitStatus, c.status);
        const auto said = linesOf(c.stream == Stream::out ? run.out : run.err);
        const std::string first = said.empty() ? "" : said[0];
        // A line of JSON holds far more than the table wants to repeat, so only its beginning is
        // compared. Every other line must match in full.
        EXPECT_EQ(first.starts_with('{') ? first.substr(0, c.firstLine.size()) : first, c.firstLine);
        EXPECT_EQ(c.stream == Stream::out ? run.err : run.out, "");
        if (c.status == 64) {
            // A wrong command line says two lines and no more: the reason, then the hint.
            EXPECT_EQ(run.err, c.firstLine + "\n" + hint + "\n");
        }

        // The same arguments once more, with only the output stream replaced, so any difference
        // from the first run comes from the lost output.
        const auto lost = runProgram(ZUMDUMP_EXE, c.args,
                                     {.input = {}, .fileSizeLimit = {}, .inChild = test::standardOutputLost(test::LostOutput::full)});
        if (c.stream == Stream::out) {
            // The loss outranks what the run would have said otherwise: a whole file with 0, a
            // damaged one with 1 and even --help all end with 2.
            EXPECT_EQ(lost.exitStatus, 2);
            EXPECT_EQ(lost.err, "zumdump: cannot write the output: " + test::lostOutputReason(test::LostOutput::full) + "\n");
        } else {
            // These runs have nothing to write to standard output, so its loss must change neither
            // their status nor their message.
            EXPECT_EQ(lost.exitStatus, c.status);
            EXPECT_EQ(lost.err, run.err);
        }
    }
}

}  // namespace
}  // namespace zumgrade
