// Property tests of the way back, over random 1.10 data sets of our sample-data maker, upgraded in
// process by the run's own conversion: the downgrade of an upgrade gives back the old files as
// the upgrade keeps them when they are at hand, and an upgrade of a downgrade gives back the
// current file with them or without them; files changed in their new fields lose exactly those
// fields.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "address/address_text.h"
#include "address/net_address.h"
#include "areas/area_record.h"
#include "config/config_record.h"
#include "downgrade/downgrade_fixture.h"
#include "nodes/node_record.h"
#include "sample_data/old_data_set.h"
#include "support/record_bytes.h"
#include "support/scratch_dir.h"

namespace zumgrade {
namespace {

using test::FileBytes;
using test::Downgraded;
using test::downgradeBytes;
using test::lossNames;
using test::ScratchDir;
using test::upgradeBytes;
using ::testing::IsEmpty;

constexpr unsigned seeds = 600;

// A small data set of random size for `seed`: none to a dozen areas, none to a few dozen nodes.
sample::OldDataSet randomSet(unsigned seed)
{
    std::mt19937 random(seed);
    const std::size_t areas = random() % 13;
    const std::size_t nodes = random() % 40;
    const std::size_t links = random() % 7;
    return sample::makeSampleDataSet({seed, areas, nodes, links});
}

struct KindFiles {
    FileKind kind;
    FileBytes old;   // as the sample-data maker writes it
    FileBytes kept;  // as the upgrade keeps it
};

std::vector<KindFiles> filesOf(const sample::OldDataSet& set)
{
    return {
        {FileKind::config, sample::oldConfigFile(set.config), sample::keptOldConfigFile(set.config)},
        {FileKind::areas, sample::oldAreaFile(set.areas), sample::keptOldAreaFile(set.areas)},
        {FileKind::nodes, sample::oldNodeFile(set.nodes), sample::keptOldNodeFile(set.nodes)},
    };
}

const char* nameOf(FileKind kind)
{
    return kind == FileKind::config ? "config" : kind == FileKind::areas ? "areas" : "nodes";
}

TEST(DowngradeRoundTrip, DowngradeOfAnUpgradeGivesBackTheOldFilesAsTheUpgradeKeepsThem)
{
    ScratchDir dir;
    for (unsigned seed = 1; seed <= seeds; ++seed) {
        for (const KindFiles& files : filesOf(randomSet(seed))) {
            SCOPED_TRACE(std::string(nameOf(files.kind)) + ", seed " + std::to_string(seed));
            const FileBytes current = upgradeBytes(files.kind, files.old);
            const Downgraded d = downgradeBytes(files.kind, current, &files.old);
            ASSERT_TRUE(d.outcome.read.ok()) << d.outcome.read.reason();
            EXPECT_TRUE(d.outcome.written);
            EXPECT_THAT(lossNames(d.losses), IsEmpty());
            ASSERT_EQ(d.bytes, files.kept);
            EXPECT_EQ(upgradeBytes(files.kind, d.bytes), current);
        }
    }
}

TEST(DowngradeRoundTrip, UpgradeOfADowngradeWithoutTheOldFilesGivesBackTheCurrentFile)
{
    ScratchDir dir;
    for (unsigned seed = 1; seed <= seeds; ++seed) {
        for (const KindFiles& files : filesOf(randomSet(seed))) {
            SCOPED_TRACE(std::string(nameOf(files.kind)) + ", seed " + std::to_string(seed));
            const FileBytes current = upgradeBytes(files.kind, files.old);
            const Downgraded d = downgradeBytes(files.kind, current, nullptr);
            ASSERT_TRUE(d.outcome.read.ok()) << d.outcome.read.reason();
            EXPECT_THAT(lossNames(d.losses), IsEmpty());
            ASSERT_EQ(upgradeBytes(files.kind, d.bytes), current);
        }
    }
}

// Changes to a current file, made field by field, with the losses they must give in file order.
class Changes {
public:
    explicit Changes(unsigned seed) : random_(seed) {}

    bool chance(unsigned oneIn) { return random_() % oneIn == 0; }
    std::uint8_t nonZeroByte() { return static_cast<std::uint8_t>(1 + random_() % 255); }
    std::size_t below(std::size_t n) { return random_() % n; }

    // Some bytes of `field` from `from` on made non-zero: a field that the upgrade sets to zero.
    template <std::size_t N>
    void fill(Bytes<N>& field, std::size_t from = 0)
    {
        const std::size_t at = from + below(N - from);
        for (std::size_t i = at; i < std::min(N, at + 1 + below(4)); ++i) {
            field[i] = nonZeroByte();
        }
    }

    // A text of one to four characters at the field's start, where the upgrade leaves none.
    template <std::size_t N>
    void fillText(Bytes<N>& field)
    {
        static_assert(N > 4);
        const std::span<std::uint8_t> text = std::span(field).first(1 + below(4));
        for (std::uint8_t& c : text) {
            c = nonZeroByte();
        }
        field[text.size()] = 0;
    }

    void expect(const std::string& record, const std::string& field) { expected_.push_back(record + "|" + field); }
    const std::vector<std::string>& expected() const { return expected_; }

private:
    std::mt19937 random_;
    std::vector<std::string> expected_;
};

template <typename Image>
Image imageAt(const FileBytes& bytes, std::size_t& at)
{
    Image image;
    std::memcpy(static_cast<void*>(&image), bytes.data() + at, sizeof image);
    at += sizeof image;
    return image;
}

std::vector<NetAddress> listAt(const FileBytes& bytes, std::size_t& at)
{
    std::vector<NetAddress> list;
    while (bytes[at++] != 0) {
        list.push_back(imageAt<NetAddress>(bytes, at));
    }
    return list;
}

void appendList(FileBytes& to, const std::vector<NetAddress>& list)
{
    const test::ByteVector bytes = test::addressListBytes(list);
    to.insert(to.end(), bytes.begin(), bytes.end());
}

// Nodes: new texts filled, letterSet3 made one no flag gives, link slots, carried fields and a byte
// behind a text's terminator changed (no loss), and repeats of earlier addresses at the end.
FileBytes changeNodes(const FileBytes& current, Changes& changes)
{
    std::vector<NodeRecord> records;
    for (std::size_t at = 0; at < current.size();) {
        records.push_back(imageAt<NodeRecord>(current, at));
    }
    for (NodeRecord& record : records) {
        const std::string name = formatAddress(record.address, 1);
        if (changes.chance(3)) {
            record.letterSet3 = {'Q', 'Q', 0};
            changes.expect(name, "letterSet3");
        }
        if (changes.chance(3)) {
            changes.fillText(record.text128);
            changes.expect(name, "text128");
        }
        if (changes.chance(3)) {
            changes.fillText(record.text30);
            changes.expect(name, "text30");
        }
        if (changes.chance(3)) {
            changes.fill(record.next);
            record.text128.back() = changes.nonZeroByte();  // behind the text's terminator
            record.settings[changes.below(6)] ^= changes.nonZeroByte();
            record.bytes10[changes.below(10)] ^= changes.nonZeroByte();
        }
    }
    for (std::size_t i = 0, n = records.size(); i < n; ++i) {
        if (changes.chance(8)) {
            NodeRecord repeat = records[changes.below(n)];
            changes.fill(repeat.text30);
            changes.expect(formatAddress(repeat.address, 1), "record");
            records.push_back(repeat);
        }
    }
    FileBytes changed;
    for (const NodeRecord& record : records) {
        test::appendImage(changed, record);
    }
    return changed;
}

// Areas: reserved bytes filled, repeats of links and links of the same numbers in another domain
// appended, new addresses out of order and carried fields changed (no loss), repeated tags at the
// end.
FileBytes changeAreas(const FileBytes& current, Changes& changes)
{
    struct Area {
        AreaImage image;
        std::vector<NetAddress> links;
    };
    std::vector<Area> areas;
    for (std::size_t at = 0; at < current.size();) {
        Area area{imageAt<AreaImage>(current, at), {}};
        area.links = listAt(current, at);
        areas.push_back(area);
    }
    for (Area& area : areas) {
        const std::string name = areaTag(area.image);
        std::vector<std::string> linkLosses;
        if (changes.chance(3)) {
            changes.fill(area.image.reserved);
            changes.expect(name, "reserved");
        }
        if (!area.links.empty() && changes.chance(3)) {
            area.links.push_back(area.links[changes.below(area.links.size())]);
            changes.expect(name, "links");
        }
        if (!area.links.empty() && changes.chance(4)) {
            NetAddress elsewhere = area.links[changes.below(area.links.size())];
            elsewhere.domain = {'e', 'l', 's', 'e', 0};
            area.links.push_back(elsewhere);
            changes.expect(name, "links");
        }
        if (changes.chance(3)) {
            area.links.push_back(makeAddress(-30000, static_cast<std::int16_t>(changes.below(1000)), 1, 0));
            changes.fill(area.image.links);
            area.image.text80a[changes.below(80)] ^= changes.nonZeroByte();
            area.image.values[changes.below(3)] = static_cast<std::int16_t>(changes.below(60000));
        }
    }
    for (std::size_t i = 0, n = areas.size(); i < n; ++i) {
        if (changes.chance(8)) {
            Area repeat = areas[changes.below(n)];
            changes.fill(repeat.image.reserved);
            changes.expect(areaTag(repeat.image), "record");
            areas.push_back(repeat);
        }
    }
    FileBytes changed;
    for (const Area& area : areas) {
        test::appendImage(changed, area.image);
        appendList(changed, area.links);
    }
    return changed;
}

// The configuration: switches[0] and switches[1] out of what the upgrade sets, the extension
// block and slot words filled, repeats of its addresses appended; carried fields and the link
// slots changed (no loss).
FileBytes changeConfig(const FileBytes& current, Changes& changes)
{
    std::size_t at = 0;
    ConfigImage image = imageAt<ConfigImage>(current, at);
    std::vector<NetAddress> addresses = listAt(current, at);
    const FileBytes chain(current.begin() + static_cast<std::ptrdiff_t>(at), current.end());
    const bool switch0 = changes.chance(3);
    const bool switch1 = changes.chance(3);
    if (switch0) {
        image.switches[0] = changes.nonZeroByte();
    }
    if (switch1) {
        image.switches[1] = static_cast<std::uint8_t>(3 + changes.below(250));
    }
    if (switch0 || switch1) {
        changes.expect("", "switches");
    }
    if (changes.chance(3)) {
        changes.fill(image.extensionBlock);
        changes.expect("", "extensionBlock");
    }
    for (std::size_t i = 0; i < 10; ++i) {
        if (changes.chance(4)) {
            image.slots[i].slotWord = static_cast<std::int32_t>(1 + changes.below(1 << 30));
            changes.expect("", "slots[" + std::to_string(i) + "].slotWord");
        }
    }
    if (changes.chance(2)) {
        changes.fill(image.items);
        image.settingsBlock2[changes.below(720)] ^= changes.nonZeroByte();
        image.slots[changes.below(10)].slotData[changes.below(336)] ^= changes.nonZeroByte();
    }
    for (std::size_t i = 0, n = addresses.size(); i < n; ++i) {
        if (changes.chance(4)) {
            addresses.push_back(addresses[changes.below(n)]);
            changes.expect("", "addresses");
        }
    }
    FileBytes changed;
    test::appendImage(changed, image);
    appendList(changed, addresses);
    changed.insert(changed.end(), chain.begin(), chain.end());
    return changed;
}

TEST(DowngradeRoundTrip, ChangedNewFieldsAreExactlyTheLossesInFileOrder)
{
    ScratchDir dir;
    for (unsigned seed = 1; seed <= seeds; ++seed) {
        for (const KindFiles& files : filesOf(randomSet(seed))) {
            SCOPED_TRACE(std::string(nameOf(files.kind)) + ", seed " + std::to_string(seed));
            const FileBytes current = upgradeBytes(files.kind, files.old);
            Changes changes(seed);
            const FileBytes changed = files.kind == FileKind::config  ? changeConfig(current, changes)
                                  : files.kind == FileKind::areas ? changeAreas(current, changes)
                                                                  : changeNodes(current, changes);
            const Downgraded d = downgradeBytes(files.kind, changed, &files.old);
            ASSERT_TRUE(d.outcome.read.ok()) << d.outcome.read.reason();
            EXPECT_TRUE(d.outcome.written);
            ASSERT_EQ(lossNames(d.losses), changes.expected());
            EXPECT_EQ(d.outcome.losses, changes.expected().size());
        }
    }
}

}  // namespace
}  // namespace zumgrade
