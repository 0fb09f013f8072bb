// Telling a file's layout from its content: never the 1.22P layout for a file of the 1.10 layout,
// cut short or not; the 1.22P layout for node files the conversion writes; and "cannot tell"
// where neither reading is clearly right.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "format/choose_layout.h"
#include "format/identify_layout.h"
#include "sample_data/old_data_set.h"

namespace zumgrade {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Joins `count` copies of one record end to end. With a record of 98 zero bytes this gives a file
// whose records are all equal, so no two neighbours ascend.
Bytes repeated(std::size_t count, const Bytes& record)
{
    Bytes bytes;
    for (std::size_t i = 0; i < count; ++i) {
        bytes.insert(bytes.end(), record.begin(), record.end());
    }
    return bytes;
}

// Old records whose bytes rise from `first` on, one record after the other, as the node tests'
// fixtures make them.
Bytes patternedOldNodes(std::size_t count, std::uint8_t first)
{
    Bytes bytes(98 * count);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // `i % 98` is the place in the record and `i / 98` the record's number, so each record
        // starts one higher than the one before. The cast wraps at 256: with `first` 100, the last
        // of 143 records starts at 242 and its last byte, 339, becomes 83.
        bytes[i] = static_cast<std::uint8_t>(first + i % 98 + i / 98);
    }
    return bytes;
}

std::vector<Bytes> oldNodeFiles()
{
    std::vector<Bytes> files;
    for (unsigned seed = 1; seed <= 12; ++seed) {
        // 143 records are the smallest old file whose size fits both layouts: 143 * 98 = 14014 =
        // 49 * 286. There the size alone cannot rule out the 1.22P reading, and the records
        // themselves must.
        for (const std::size_t nodes : {1u, 2u, 3u, 7u, 8u, 40u, 143u, 300u}) {
            files.push_back(sample::oldNodeFile(sample::makeSampleDataSet({seed, 3, nodes, 2}).nodes));
        }
    }
    for (const std::size_t count : {1u, 2u, 12u, 49u, 143u}) {
        files.push_back(repeated(count, Bytes(98, 0)));
        files.push_back(patternedOldNodes(count, 100));
        files.push_back(patternedOldNodes(count, 0));
    }
    return files;
}

TEST(IdentifyLayout, NoOldNodeFileWholeOrCutShortIsTakenForTheCurrentLayout)
{
    for (const Bytes& file : oldNodeFiles()) {
        // The sweep runs through every length up to 97 bytes past the end, one short of another
        // whole old record. It therefore also meets every multiple of 286 within that range.
        for (std::size_t length = 0; length <= file.size() + 97; ++length) {
            // Bytes behind a whole file, then every shorter piece of it.
            Bytes bytes = file;
            // The fill byte matters only when the file grows; a shorter length just drops the
            // tail.
            bytes.resize(length, 0x5A);
            const ContentLayout found = identifyNodes(bytes, bytes.size());
            // A result without a layout passes as well as the 1.10 layout: only a wrong claim of
            // 1.22P fails. The assertion ends the test at the first such length instead of
            // reporting thousands.
            ASSERT_NE(found.layout, Layout::current122P) << file.size() << " bytes cut to " << length << ": " << found.why;
        }
    }
}

TEST(IdentifyLayout, NodeFilesTellTheirLayoutWhereOneReadingAloneFits)
{
    for (unsigned seed = 1; seed <= 6; ++seed) {
        const auto set = sample::makeSampleDataSet({seed, 3, 60, 2});
        const Bytes old = sample::oldNodeFile(set.nodes);
        const Bytes converted = sample::expectedNodeFile(set.nodes).bytes;
        // Order is weak evidence in a short file, as the three-record case below shows, so this
        // makes sure the expected file is long enough for a firm answer.
        ASSERT_GE(converted.size() / 286, 8u);
        EXPECT_EQ(identifyNodes(converted, converted.size()).layout, Layout::current122P) << seed;
        // An old file whose size is also a multiple of 286 would fit both readings by size, so the
        // 1.10 layout is demanded only when 286 leaves a remainder. For example, 60 old records
        // take 5880 bytes, which is 20 * 286 + 160.
        if (old.size() % 286 != 0) {
            const ContentLayout found = identifyNodes(old, old.size());
            EXPECT_EQ(found.layout, Layout::old110) << seed << ": " << found.why;
        }
    }
    const auto set = sample::makeSampleDataSet({7, 3, 40, 2});
    const Bytes converted = sample::expectedNodeFile(set.nodes).bytes;
    const ContentLayout found = identifyNodes(converted, converted.size());
    // The counts are worked out from the expected file's size, not from the 40 nodes asked for, so
    // the text holds whatever number of records that file has.
    EXPECT_EQ(found.why, std::to_string(converted.size() / 286) +
                             " records of 286 bytes fill it whole and stand in ascending address order without repeats; "
                             "records of 98 bytes would leave " + std::to_string(converted.size() % 98) + " bytes over");

    // Where the content cannot tell, it says so.
    struct Unknown {
        const char* what;
        Bytes bytes;
    };
    Bytes cutShort = converted;
    // Taking off 100 bytes leaves 186 of the last 286-byte record, so the 1.22P records no longer
    // fill the file whole.
    cutShort.resize(cutShort.size() - 100);
    const Unknown unknown[] = {
        {"empty", {}},
        {"a few current records: their order proves little", Bytes(converted.begin(), converted.begin() + 3 * 286)},
        {"a current file cut short", cutShort},
        {"random bytes", [] {
             // 5000 bytes fit neither record size: 17 * 286 leaves 138 over and 51 * 98 leaves 2.
             Bytes bytes(5000);
             std::uint32_t x = 12345;
             for (auto& b : bytes) {
                 // A linear congruential generator with a fixed start, wrapping at 32 bits, gives
                 // the same bytes on every run. The byte is taken from bit 16 up because the low
                 // bits of such a generator repeat after short periods.
                 x = x * 1103515245 + 12345;
                 b = static_cast<std::uint8_t>(x >> 16);
             }
             return bytes;
         }()},
    };
    for (const Unknown& u : unknown) {
        const ContentLayout found = identifyNodes(u.bytes, u.bytes.size());
        EXPECT_FALSE(found.layout) << u.what << ": " << found.why;
        EXPECT_FALSE(found.why.empty()) << u.what;
    }
}

TEST(IdentifyLayout, AConfigurationByItsVersionNumbers)
{
    struct Case {
        Bytes head;
        std::optional<Layout> layout;
        std::string why;
    };
    // The head holds two signed 16-bit numbers, low byte first, so FF FF reads as -1. Minor number
    // 2 settles the 1.10 layout whatever the major number is, while 3 counts only with major
    // number 1. Bytes after the fourth change nothing.
    const Case cases[] = {
        {{1, 0, 2, 0}, Layout::old110, "version numbers 1.2: minor number 2 is the 1.10 layout's"},
        {{7, 0, 2, 0, 9}, Layout::old110, "version numbers 7.2: minor number 2 is the 1.10 layout's"},
        {{1, 0, 3, 0}, Layout::current122P, "version numbers 1.3: the 1.22P layout's"},
        {{7, 0, 3, 0}, std::nullopt, "version numbers 7.3 are neither 1.2 (1.10) nor 1.3 (1.22P)"},
        {{0xFF, 0xFF, 4, 0}, std::nullopt, "version numbers -1.4 are neither 1.2 (1.10) nor 1.3 (1.22P)"},
        {{1, 0, 2}, std::nullopt, "it is too short to hold version numbers"},
        {{}, std::nullopt, "it is empty"},
    };
    for (const Case& c : cases) {
        const ContentLayout found = identifyConfig(c.head);
        EXPECT_EQ(found.layout, c.layout) << c.why;
        EXPECT_EQ(found.why, c.why);
    }
    // Area files are given no content to judge by: the call takes no bytes and tells no layout,
    // which leaves the choice to the later sources.
    EXPECT_FALSE(identifyAreas().layout);
}

// The content first, then the option, then the configuration beside the file, then the name.
TEST(IdentifyLayout, TheLayoutComesFromTheFirstThatTellsIt)
{
    ContentLayout unknown;
    unknown.kind = FileKind::areas;
    ContentLayout told = unknown;
    told.layout = Layout::old110;
    const auto old = Layout::old110;
    const auto current = Layout::current122P;
    // Each check sets the source under test against later ones that disagree, so a wrong order of
    // precedence would show.
    EXPECT_EQ(chooseLayout(told, current, current, current).source, LayoutSource::content);
    EXPECT_EQ(chooseLayout(unknown, current, old, old).layout, current);
    EXPECT_EQ(chooseLayout(unknown, std::nullopt, old, current).source, LayoutSource::configurationBeside);
    EXPECT_EQ(chooseLayout(unknown, std::nullopt, std::nullopt, current).source, LayoutSource::name);
    EXPECT_FALSE(chooseLayout(unknown, std::nullopt, std::nullopt, std::nullopt).layout);
    ContentLayout config;  // a configuration is never told by another one
    // The configuration beside says 1.10 here, yet the name decides.
    EXPECT_EQ(chooseLayout(config, std::nullopt, old, current).source, LayoutSource::name);

    // The directory and the letter case are kept, and the extension stays in its own column: ARE
    // goes to CFG, N11 to C11, A22 to C22. A configuration, or a name outside the scheme, gives
    // nothing.
    EXPECT_EQ(configurationBeside("data/ZUMEK.ARE"), "data/ZUMEK.CFG");
    EXPECT_EQ(configurationBeside("zumek.n11"), "zumek.c11");
    EXPECT_EQ(configurationBeside("ZUMEK.A22"), "ZUMEK.C22");
    EXPECT_EQ(configurationBeside("old/zumek.n22"), "old/zumek.c22");
    EXPECT_EQ(configurationBeside("ZUMEK.C22"), std::nullopt);
    // Both the current names and the downgrade's kept names lead to the 1.10 name of the same
    // kind; a name that is already a 1.10 one gives nothing.
    EXPECT_EQ(keptOldFileBeside("dir/ZUMEK.N22"), "dir/ZUMEK.N11");
    EXPECT_EQ(keptOldFileBeside("zumek.cfg"), "zumek.c11");
    EXPECT_EQ(keptOldFileBeside("ZUMEK.A11"), std::nullopt);
    EXPECT_EQ(configurationBeside("ZUMEK.CFG"), std::nullopt);
    EXPECT_EQ(configurationBeside("nodes.bin"), std::nullopt);
}

// The kind by the letter of the extension, the layout by its column: the downgrade's kept names
// hold the 1.22P layout.
TEST(IdentifyLayout, NamesTellKindAndLayout)
{
    struct Name {
        const char* path;
        FileKind kind;
        Layout layout;
    };
    const Name names[] = {
        {"ZUMEK.CFG", FileKind::config, Layout::current122P}, {"zumek.a11", FileKind::areas, Layout::old110},
        {"ZUMEK.C22", FileKind::config, Layout::current122P}, {"dir/zumek.a22", FileKind::areas, Layout::current122P},
        {"ZUMEK.N22", FileKind::nodes, Layout::current122P},  {"ZUMEK.N11", FileKind::nodes, Layout::old110},
    };
    for (const Name& name : names) {
        SCOPED_TRACE(name.path);
        EXPECT_EQ(kindFromName(name.path), name.kind);
        EXPECT_EQ(layoutFromName(name.path), name.layout);
    }
    // The letter alone is not enough: N with an unknown column tells no kind.
    EXPECT_EQ(kindFromName("ZUMEK.N33"), std::nullopt);
}

}  // namespace
}  // namespace zumgrade
