// downgradeFile on files made by the run's conversion and then changed: what each kind writes,
// the losses it names with their values, the damage it meets, and its failures.
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "address/address_text.h"
#include "address/net_address.h"
#include "areas/area_record.h"
#include "config/config_record.h"
#include "downgrade/downgrade_fixture.h"
#include "nodes/node_record.h"
#include "platform/file_system.h"
#include "sample_data/old_data_set.h"
#include "support/address_space_limit.h"
#include "support/record_bytes.h"
#include "support/scratch_dir.h"

namespace zumgrade {
namespace {

using test::FileBytes;
using test::lossTexts;
using test::Downgraded;
using test::downgradeBytes;
using test::addressSpaceCanBeLimited;
using test::limitAddressSpace;
using test::ScratchDir;
using test::upgradeBytes;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

sample::OldDataSet smallSet()
{
    return sample::makeSampleDataSet({3, 5, 8, 3});
}

template <typename Image>
Image imageAt(const FileBytes& bytes, std::size_t offset)
{
    Image image;
    std::memcpy(static_cast<void*>(&image), bytes.data() + offset, sizeof image);
    return image;
}

template <typename Image>
void putImage(FileBytes& bytes, std::size_t offset, const Image& image)
{
    std::memcpy(bytes.data() + offset, &image, sizeof image);
}

TEST(DowngradedFile, NodeLossesNameTheAddressTheFieldAndItsValue)
{
    ScratchDir dir;
    const sample::OldDataSet set = smallSet();
    const FileBytes old = sample::oldNodeFile(set.nodes);
    FileBytes current = upgradeBytes(FileKind::nodes, old);
    ASSERT_GE(current.size(), 3 * sizeof(NodeRecord));

    NodeRecord first = imageAt<NodeRecord>(current, 0);
    const std::string a = formatAddress(first.address, 1);
    first.text30 = {'H', 'i', '"', 0x07};
    first.text128[0] = 'T';
    first.next = {9, 9, 9, 9};  // a link slot is no loss
    NodeRecord tails = imageAt<NodeRecord>(current, 2 * sizeof(NodeRecord));
    tails.text30[29] = 'x';     // behind an empty text: carries nothing, and the text comes back
    const auto end = std::find(tails.letterSet3.begin(), tails.letterSet3.end() - 1, std::uint8_t{0});
    end[1] = 'y';               // behind letterSet3's terminator
    putImage(current, 2 * sizeof(NodeRecord), tails);
    putImage(current, 0, first);
    NodeRecord second = imageAt<NodeRecord>(current, sizeof(NodeRecord));
    second.letterSet3 = {'Q', 0};
    putImage(current, sizeof(NodeRecord), second);
    // A repeat of the first node's address at the end: not written.
    current.insert(current.end(), current.begin(), current.begin() + sizeof(NodeRecord));

    const Downgraded d = downgradeBytes(FileKind::nodes, current, &old);
    ASSERT_TRUE(d.outcome.read.ok()) << d.outcome.read.reason();
    EXPECT_TRUE(d.outcome.written);
    const std::string b = formatAddress(second.address, 1);
    for (const FieldLoss& loss : d.losses) {
        EXPECT_EQ(loss.kind, FileKind::nodes);
    }
    EXPECT_THAT(lossTexts(d.losses), ElementsAre(a + "|text128|\"T\"", a + "|text30|\"Hi\\\"\\x07\"", b + "|letterSet3|\"Q\"",
                                   a + "|record|" + a));
    EXPECT_EQ(d.outcome.losses, 4u);
    EXPECT_EQ(d.outcome.records, current.size() / sizeof(NodeRecord) - 1);
    EXPECT_EQ(d.bytes.size(), d.outcome.records * 98);
}

// A node file large enough to be downgraded in several parts at once, with a kept file read in
// several chunks: its losses and repeats, spread over the parts and the chunks, come in file
// order, and the output is that of the file.
TEST(DowngradedFile, NodeLossesOfAFileDowngradedInPartsComeInFileOrder)
{
    ScratchDir dir;
    const sample::OldDataSet set = sample::makeSampleDataSet({11, 0, 30000, 0});
    const FileBytes old = sample::oldNodeFile(set.nodes);
    const FileBytes upgraded = upgradeBytes(FileKind::nodes, old);
    const std::size_t count = upgraded.size() / sizeof(NodeRecord);
    ASSERT_GE(count, 20000u);

    FileBytes current;
    std::vector<std::string> expected;
    for (std::size_t i = 0; i < count; ++i) {
        NodeRecord record = imageAt<NodeRecord>(upgraded, i * sizeof(NodeRecord));
        const std::string address = formatAddress(record.address, 1);
        if (i % 997 == 5) {
            record.text30 = {'x'};
            expected.push_back(address + "|text30|\"x\"");
        }
        current.insert(current.end(), sizeof(NodeRecord), 0);
        putImage(current, current.size() - sizeof(NodeRecord), record);
        if (i % 1499 == 7) {  // a repeat of an earlier node right behind this one
            const NodeRecord earlier = imageAt<NodeRecord>(upgraded, (i / 2) * sizeof(NodeRecord));
            current.insert(current.end(), sizeof(NodeRecord), 0);
            putImage(current, current.size() - sizeof(NodeRecord), earlier);
            const std::string repeated = formatAddress(earlier.address, 1);
            expected.push_back(repeated + "|record|" + repeated);
        }
    }
    const Downgraded d = downgradeBytes(FileKind::nodes, current, &old);
    ASSERT_TRUE(d.outcome.read.ok()) << d.outcome.read.reason();
    EXPECT_EQ(lossTexts(d.losses), expected);
    EXPECT_EQ(d.outcome.losses, expected.size());
    EXPECT_EQ(d.outcome.records, count);
    // Without the changes the output is the kept file as the upgrade read it: every record back.
    EXPECT_EQ(upgradeBytes(FileKind::nodes, d.bytes).size(), upgraded.size());
    const Downgraded plain = downgradeBytes(FileKind::nodes, upgraded, &old);
    EXPECT_THAT(plain.losses, IsEmpty());
    EXPECT_EQ(upgradeBytes(FileKind::nodes, plain.bytes), upgraded);
    // The kept file, read in chunks and in parts, gives every record its dropped fields back.
    EXPECT_TRUE(plain.bytes == sample::keptOldNodeFile(set.nodes));
}

TEST(DowngradedFile, AreaLossesNameReservedBytesRepeatedLinksAndRepeatedAreas)
{
    ScratchDir dir;
    const sample::OldDataSet set = smallSet();
    const FileBytes old = sample::oldAreaFile(set.areas);
    const FileBytes upgraded = upgradeBytes(FileKind::areas, old);

    // The first area with reserved bytes, a link slot filled, and its list given a repeat of its
    // second address, one with the same numbers and another domain, and a new address out of order.
    AreaImage area = imageAt<AreaImage>(upgraded, 0);
    const std::string tag = areaTag(area);
    std::vector<NetAddress> links;
    std::size_t listEnd = sizeof area;  // the end marker of the first area's list
    for (; upgraded[listEnd] != 0; listEnd += 21) {
        links.push_back(imageAt<NetAddress>(upgraded, listEnd + 1));
    }
    ASSERT_GE(links.size(), 2u);
    const FileBytes otherAreas(upgraded.begin() + static_cast<std::ptrdiff_t>(listEnd + 1), upgraded.end());
    const NetAddress repeat = links[1];
    NetAddress otherDomain = repeat;
    otherDomain.domain = {'x', 'n', 'e', 't', 0};
    const NetAddress lowest = makeAddress(-5, 1, 1, 0);
    std::vector<NetAddress> changedLinks = links;
    changedLinks.insert(changedLinks.end(), {repeat, otherDomain, lowest});
    AreaImage changed = area;
    changed.reserved = {0, 0xab, 0, 0, 0, 0, 0, 0};
    changed.links = {1, 2, 3, 4};

    FileBytes current;
    test::appendImage(current, changed);
    test::appendBytes(current, test::addressListBytes(changedLinks));
    test::appendBytes(current, otherAreas);
    // The first area again at the end: not written.
    current.insert(current.end(), upgraded.begin(), upgraded.begin() + static_cast<std::ptrdiff_t>(listEnd + 1));

    const Downgraded d = downgradeBytes(FileKind::areas, current, &old);
    ASSERT_TRUE(d.outcome.read.ok()) << d.outcome.read.reason();
    EXPECT_TRUE(d.outcome.written);
    EXPECT_THAT(lossTexts(d.losses), ElementsAre(tag + "|reserved|00ab", tag + "|links|" + formatAddress(repeat, 1),
                                   tag + "|links|" + formatAddress(otherDomain, 1), tag + "|record|\"" + tag + "\""));

    // What is written converts back to the current file but for the losses: the new address comes
    // back, first in the sorted list.
    std::vector<NetAddress> sortedLinks{lowest};
    sortedLinks.insert(sortedLinks.end(), links.begin(), links.end());
    FileBytes expected;
    test::appendImage(expected, area);
    test::appendBytes(expected, test::addressListBytes(sortedLinks));
    test::appendBytes(expected, otherAreas);
    EXPECT_EQ(upgradeBytes(FileKind::areas, d.bytes), expected);
}

TEST(DowngradedFile, ConfigurationLossesNameNewFieldsSlotsAndRepeatedAddresses)
{
    ScratchDir dir;
    const sample::OldDataSet set = smallSet();
    const FileBytes old = sample::oldConfigFile(set.config);
    FileBytes current = upgradeBytes(FileKind::config, old);
    ConfigImage image = imageAt<ConfigImage>(current, 0);
    image.switches[0] = 4;
    image.extensionBlock[3] = 0x10;
    image.slots[3].slotWord = -2;
    image.items = {7, 7, 7, 7};
    putImage(current, 0, image);
    // Behind the first address its repeat: the same numbers, no domain.
    const NetAddress first = imageAt<NetAddress>(current, sizeof image + 1);
    NetAddress noDomain = first;
    noDomain.domain = {};
    FileBytes entry;
    test::appendAddressEntry(entry, 1, noDomain);
    current.insert(current.begin() + static_cast<std::ptrdiff_t>(sizeof image + entry.size()), entry.begin(), entry.end());

    const Downgraded d = downgradeBytes(FileKind::config, current, &old);
    ASSERT_TRUE(d.outcome.read.ok()) << d.outcome.read.reason();
    std::string switches;
    for (const std::uint8_t s : image.switches) {
        if (!switches.empty()) {
            switches += ' ';
        }
        switches += std::to_string(s);
    }
    EXPECT_THAT(lossTexts(d.losses), ElementsAre("|switches|" + switches, "|extensionBlock|00000010", "|slots[3].slotWord|-2",
                                   "|addresses|" + formatAddress(noDomain, 1)));
}

TEST(DowngradedFile, ConfigurationOfAnotherVersionOrCutShortIsNotDowngraded)
{
    ScratchDir dir;
    const FileBytes current = upgradeBytes(FileKind::config, sample::oldConfigFile(smallSet().config));
    FileBytes otherVersion = current;
    otherVersion[2] = 2;
    const Downgraded refused = downgradeBytes(FileKind::config, otherVersion, nullptr);
    EXPECT_FALSE(refused.outcome.read.ok());
    EXPECT_THAT(refused.outcome.read.reason(), ::testing::HasSubstr("1.2"));
    EXPECT_FALSE(refused.outcome.written);
    EXPECT_THAT(refused.bytes, IsEmpty());

    const Downgraded cut = downgradeBytes(FileKind::config, FileBytes(current.begin(), current.begin() + 5000), nullptr);
    EXPECT_FALSE(cut.outcome.read.ok());
    EXPECT_TRUE(cut.outcome.damage.fixedPartCutShort);
    EXPECT_THAT(cut.bytes, IsEmpty());
}

TEST(DowngradedFile, DamageIsTreatedAsTheCurrentReadersTreatIt)
{
    ScratchDir dir;
    const sample::OldDataSet set = smallSet();
    const FileBytes nodes = upgradeBytes(FileKind::nodes, sample::oldNodeFile(set.nodes));
    const FileBytes areas = upgradeBytes(FileKind::areas, sample::oldAreaFile(set.areas));
    const FileBytes config = upgradeBytes(FileKind::config, sample::oldConfigFile(set.config));
    struct Case {
        const char* what;
        FileKind kind;
        FileBytes current;
        FileBytes sameAs;  // the current file whose downgrade it gives
        InputDamage damage;
    };
    FileBytes nodesAndPiece = nodes;
    nodesAndPiece.insert(nodesAndPiece.end(), 285, 1);
    FileBytes areasAndPiece = areas;
    areasAndPiece.insert(areasAndPiece.end(), 395, 'A');
    // The last area's list cut inside its last entry: the area stays with its whole entries.
    const FileBytes areasCut(areas.begin(), areas.end() - 12);
    FileBytes areasCutWhole = areas;
    areasCutWhole.erase(areasCutWhole.end() - 22, areasCutWhole.end() - 1);
    FileBytes configItemCut = config;
    configItemCut.resize(config.size() - 50);
    FileBytes configItemsBefore = config;
    configItemsBefore.resize(config.size() - 1 - 99 - 1);  // without its last item
    configItemsBefore.push_back(0);
    FileBytes configAndTail = config;
    configAndTail.insert(configAndTail.end(), {1, 2, 3});
    const std::vector<Case> cases{
        {"a final part node record", FileKind::nodes, nodesAndPiece, nodes, {false, 0, false, 285}},
        {"a final part area record", FileKind::areas, areasAndPiece, areas, {false, 0, false, 395}},
        {"a last list cut short", FileKind::areas, areasCut, areasCutWhole, {false, 0, true, 0}},
        {"an item cut short", FileKind::config, configItemCut, configItemsBefore, {false, 0, true, 0}},
        {"bytes behind the chain", FileKind::config, configAndTail, config, {false, 0, false, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Downgraded d = downgradeBytes(c.kind, c.current, nullptr);
        ASSERT_TRUE(d.outcome.read.ok()) << d.outcome.read.reason();
        EXPECT_TRUE(d.outcome.written);
        EXPECT_EQ(d.outcome.damage.listCutShort, c.damage.listCutShort);
        EXPECT_EQ(d.outcome.damage.trailingBytes, c.damage.trailingBytes);
        EXPECT_THAT(d.losses, IsEmpty());
        EXPECT_EQ(d.bytes, downgradeBytes(c.kind, c.sameAs, nullptr).bytes);
    }
}

TEST(DowngradedFile, WritesBlocksOfAboutAMegabyteAndTellsAFailedWrite)
{
    ScratchDir dir;
    const sample::OldDataSet set = sample::makeSampleDataSet({5, 0, 25000, 0});
    const FileBytes old = sample::oldNodeFile(set.nodes);
    const FileBytes current = upgradeBytes(FileKind::nodes, old);
    const Downgraded d = downgradeBytes(FileKind::nodes, current, &old);
    EXPECT_TRUE(d.outcome.written);
    EXPECT_EQ(d.blocks, (d.bytes.size() + (1 << 20) - 1) / (1 << 20));
    EXPECT_GE(d.blocks, 2u);

    // A stream that takes nothing.
    cookie_io_functions_t refusing{nullptr, [](void*, const char*, size_t) -> ssize_t { return -1; }, nullptr, nullptr};
    std::FILE* out = fopencookie(nullptr, "wb", refusing);
    ASSERT_NE(out, nullptr);
    test::writeFileBytes("current", current);
    const InputFile in = openFileForReading("current");
    const DowngradeOutcome failed = downgradeFile(FileKind::nodes, in, nullptr, 'H', out, {});
    std::fclose(out);
    EXPECT_TRUE(failed.read.ok());
    EXPECT_FALSE(failed.written);
}

TEST(DowngradedFile, AFailedReadOfTheCurrentOrTheKeptFileIsAFailureNeverItsEnd)
{
    ScratchDir dir;
    const sample::OldDataSet set = sample::makeSampleDataSet({9, 300, 1000, 4});
    const std::vector<std::pair<FileKind, FileBytes>> files{{FileKind::config, sample::oldConfigFile(set.config)},
                                                            {FileKind::areas, sample::oldAreaFile(set.areas)},
                                                            {FileKind::nodes, sample::oldNodeFile(set.nodes)}};
    for (const auto& [kind, old] : files) {
        const FileBytes current = upgradeBytes(kind, old);
        fs::resetFaults();
        ASSERT_TRUE(downgradeBytes(kind, current, &old).outcome.read.ok());
        const unsigned reads = fs::callsMade(fs::Call::read);
        ASSERT_GE(reads, 2u);
        for (unsigned k = 1; k <= reads; ++k) {
            SCOPED_TRACE("read " + std::to_string(k) + " of " + std::to_string(reads));
            fs::resetFaults();
            fs::failCall(fs::Call::read, k, EIO);
            const Downgraded d = downgradeBytes(kind, current, &old);
            fs::resetFaults();
            EXPECT_EQ(d.outcome.read.errorNumber(), EIO);
            EXPECT_FALSE(d.outcome.written);
        }
    }
}

// The address space in use now, from /proc/self/statm (in pages).
rlim_t addressSpaceInUse()
{
    std::ifstream statm("/proc/self/statm");
    rlim_t pages = 0;
    statm >> pages;
    return pages * static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
}

// Half a million copies of one node (143 MB) and as many of one area (199 MB), all zeros, are
// downgraded in 96 MB more address space than the test already takes (room for the stacks and
// allocation arenas of the threads that share the work): the file is never held, only one record
// is written and the others are repeats.
TEST(DowngradedFileDeathTest, TheCurrentFileIsStreamedInBoundedMemory)
{
    if (!addressSpaceCanBeLimited) {
        GTEST_SKIP() << "address space cannot be limited under the address sanitizer";
    }
    ScratchDir dir;
    constexpr std::uint64_t copies = 500'000;
    struct Case {
        FileKind kind;
        std::uint64_t recordBytes;
        std::uint64_t losses;
    };
    for (const auto& [kind, recordBytes, losses] : {Case{FileKind::nodes, sizeof(NodeRecord), copies - 1},
                                                    Case{FileKind::areas, sizeof(AreaImage) + 1, copies - 1}}) {
        SCOPED_TRACE(recordBytes);
        {
            std::ofstream make("zeros");
        }
        ASSERT_EQ(truncate("zeros", static_cast<off_t>(copies * recordBytes)), 0);  // sparse: costs no disk
        EXPECT_EXIT(
            {
                limitAddressSpace(addressSpaceInUse() + (rlim_t{96} << 20));
                const InputFile in = openFileForReading("zeros");
                std::FILE* out = std::fopen("/dev/null", "wb");
                const DowngradeOutcome d = downgradeFile(kind, in, nullptr, 'H', out, {});
                std::fclose(out);
                std::_Exit(d.read.ok() && d.written && d.records == 1 && d.losses == losses ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "");
    }
}

TEST(DowngradedFile, FlavourOfTheCurrentConfigurationIsTheFirstByteOfItsDefaultFlavour)
{
    ScratchDir dir;
    FileBytes config = upgradeBytes(FileKind::config, sample::oldConfigFile(smallSet().config));
    config[offsetof(ConfigImage, settingsBlock)] = 'C';
    test::writeFileBytes("config", config);
    EXPECT_EQ(flavourOfCurrentConfig(openFileForReading("config")), 'C');
    test::writeFileBytes("short", FileBytes(config.begin(), config.begin() + 100));
    EXPECT_EQ(flavourOfCurrentConfig(openFileForReading("short")), 0);
}

}  // namespace
}  // namespace zumgrade
