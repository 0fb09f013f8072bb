// The area file read in chunks that end between areas, the kept file's index by tag, and the
// area file downgraded a chunk at a time on several threads: every chunk size gives what the file
// read in one piece gives.
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "address/net_address.h"
#include "areas/area_list.h"
#include "areas/area_record.h"
#include "downgrade/area_chunks.h"
#include "downgrade/downgrade_fixture.h"
#include "downgrade/kept_area_fields.h"
#include "platform/data_file.h"
#include "platform/file_system.h"
#include "sample_data/old_data_set.h"
#include "support/record_bytes.h"
#include "support/scratch_dir.h"

namespace zumgrade {
namespace {

using test::downgradeAreaBytes;
using test::downgradeBytes;
using test::Downgraded;
using test::FileBytes;
using test::lossTexts;
using test::ScratchDir;
using test::upgradeBytes;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// Chunk sizes from a byte to more than the files here: areas cut anywhere, and an area's list
// longer than a chunk.
const std::size_t chunkSizes[] = {1, 7, 396, 397, 1000, 5000, 1 << 20};

// An area file whose i-th area has lists[i] entries; the bytes of its record are 'A' + i and
// the entries' markers are never 1, as no list the downgrade writes has them.
FileBytes numberedAreas(const std::vector<std::size_t>& lists)
{
    FileBytes file;
    for (std::size_t i = 0; i < lists.size(); ++i) {
        file.insert(file.end(), sizeof(AreaImage), static_cast<std::uint8_t>('A' + i));
        for (std::size_t j = 0; j < lists[i]; ++j) {
            file.push_back(static_cast<std::uint8_t>(2 + j % 250));
            file.insert(file.end(), sizeof(NetAddress), static_cast<std::uint8_t>(j));
        }
        file.push_back(0);
    }
    return file;
}

struct Read {
    std::vector<std::pair<char, std::size_t>> areas;  // the first byte of each record, its entries
    InputDamage damage;
    std::size_t trailingPiece = 0;
};

Read readInChunks(const FileBytes& file, std::size_t chunkBytes)
{
    test::writeFileBytes("areas", file);
    const InputFile in = openFileForReading("areas");
    AreaChunks chunks(in, chunkBytes);
    Read read;
    while (chunks.next()) {
        EXPECT_THAT(chunks.areas(), ::testing::Not(IsEmpty()));
        for (const StoredArea& area : chunks.areas()) {
            read.areas.emplace_back(static_cast<char>(chunks.bytes()[area.at]), area.entries);
        }
    }
    read.damage = chunks.damage();
    read.trailingPiece = chunks.trailingPiece().size();
    return read;
}

TEST(AreaChunks, EndBetweenAreasAndTellWhatTheEndOfTheFileCutShort)
{
    ScratchDir dir;
    const std::vector<std::size_t> lists{0, 3, 250, 1, 0};
    const FileBytes whole = numberedAreas(lists);
    FileBytes withPiece = whole;
    withPiece.insert(withPiece.end(), 100, 'x');
    const FileBytes withoutLast = numberedAreas({0, 3, 250, 1});
    const FileBytes cutInList(withoutLast.begin(), withoutLast.end() - 5);  // its end marker and 4 bytes of its entry
    const FileBytes cutInRecord(whole.begin(), whole.end() - 300);
    const std::vector<std::pair<char, std::size_t>> all{{'A', 0}, {'B', 3}, {'C', 250}, {'D', 1}, {'E', 0}};
    struct Case {
        const char* what;
        FileBytes file;
        std::vector<std::pair<char, std::size_t>> areas;
        bool listCutShort;
        std::size_t trailing;
    };
    const Case cases[] = {
        {"whole", whole, all, false, 0},
        {"a trailing piece", withPiece, all, false, 100},
        {"cut in the last list", cutInList, {{'A', 0}, {'B', 3}, {'C', 250}, {'D', 0}}, true, 0},
        {"cut in the last record", cutInRecord, {{'A', 0}, {'B', 3}, {'C', 250}, {'D', 1}}, false, 97},
        {"empty", {}, {}, false, 0},
    };
    for (const Case& c : cases) {
        for (const std::size_t chunkBytes : chunkSizes) {
            SCOPED_TRACE(std::string(c.what) + ", chunks of " + std::to_string(chunkBytes));
            const Read read = readInChunks(c.file, chunkBytes);
            EXPECT_EQ(read.areas, c.areas);
            EXPECT_EQ(read.damage.listCutShort, c.listCutShort);
            EXPECT_EQ(read.damage.trailingBytes, c.trailing);
            EXPECT_EQ(read.trailingPiece, c.trailing);
        }
    }
}

// The key of the tag "T" followed by `number` in decimal.
AreaTagKey tagKey(std::size_t number)
{
    Bytes<21> field{};
    field[0] = 'T';
    std::snprintf(reinterpret_cast<char*>(field.data() + 1), field.size() - 1, "%zu", number);
    return areaTagKey(field);
}

TEST(KeptAreaFields, KeepsTheFirstOfEachTagAsTheTableGrows)
{
    KeptAreaFields kept(1);
    for (std::size_t round = 0; round < 2; ++round) {
        for (std::size_t i = 0; i < 500; ++i) {
            OldAreaDropped dropped{};
            dropped[0] = static_cast<std::uint8_t>(i);
            dropped[1] = static_cast<std::uint8_t>(round);
            kept.add(tagKey(i), dropped);
        }
    }
    kept.add(AreaTagKey{}, OldAreaDropped{7});  // the empty tag
    EXPECT_EQ(kept.size(), 501u);
    for (std::size_t i = 0; i < 500; ++i) {
        const OldAreaDropped* found = kept.find(tagKey(i));
        ASSERT_NE(found, nullptr) << i;
        EXPECT_EQ((*found)[0], static_cast<std::uint8_t>(i));
        EXPECT_EQ((*found)[1], 0) << "the first of the tag";
    }
    EXPECT_EQ(kept.find(AreaTagKey{})->front(), 7);
    EXPECT_EQ(kept.find(tagKey(500)), nullptr);
    EXPECT_EQ(KeptAreaFields().find(tagKey(1)), nullptr);
}

struct CurrentArea {
    AreaImage image;
    std::vector<NetAddress> links;
};

std::vector<CurrentArea> currentAreas(const FileBytes& file)
{
    std::vector<CurrentArea> areas;
    for (std::size_t at = 0; at < file.size();) {
        CurrentArea area;
        std::memcpy(static_cast<void*>(&area.image), file.data() + at, sizeof area.image);
        at += sizeof area.image;
        while (file[at++] != 0) {
            NetAddress address;
            std::memcpy(&address, file.data() + at, sizeof address);
            area.links.push_back(address);
            at += sizeof address;
        }
        areas.push_back(area);
    }
    return areas;
}

FileBytes currentFile(const std::vector<CurrentArea>& areas)
{
    FileBytes file;
    for (const CurrentArea& area : areas) {
        test::appendImage(file, area.image);
        test::appendBytes(file, test::addressListBytes(area.links));
    }
    return file;
}

// The current file of the upgrade of `old`, changed as a processor might and beyond: reserved
// bytes set, links repeated and out of order, areas repeated far from their first, and one area
// with a list longer than most chunks here.
FileBytes changedAreas(const FileBytes& old)
{
    std::vector<CurrentArea> areas = currentAreas(upgradeBytes(FileKind::areas, old));
    const std::size_t count = areas.size();
    for (std::size_t i = 0; i < count; ++i) {
        CurrentArea& area = areas[i];
        if (i % 7 == 3) {
            area.image.reserved[i % 8] = static_cast<std::uint8_t>(1 + i);
        }
        if (i % 5 == 1 && !area.links.empty()) {
            area.links.push_back(area.links.front());
        }
        if (i % 4 == 2) {
            std::reverse(area.links.begin(), area.links.end());
        }
        if (i % 9 == 8) {
            areas.push_back(areas[i / 3]);
        }
    }
    for (std::int16_t node = 0; node < 600; ++node) {
        areas[count / 2].links.push_back(makeAddress(9, 9, node, 0));
    }
    return currentFile(areas);
}

TEST(DowngradedAreaFile, InChunksOnSeveralThreadsGivesWhatTheFileInOnePieceGives)
{
    ScratchDir dir;
    const sample::OldDataSet set = sample::makeSampleDataSet({17, 120, 40, 8});
    const FileBytes old = sample::oldAreaFile(set.areas);  // with repeated tags
    const FileBytes plain = upgradeBytes(FileKind::areas, old);
    const FileBytes changed = changedAreas(old);
    FileBytes changedWithPiece = changed;
    changedWithPiece.insert(changedWithPiece.end(), 200, 'p');
    const FileBytes changedCut(changed.begin(), changed.end() - 50);
    const FileBytes keptCut(old.begin(), old.end() - 1000);  // inside a record, behind its tag
    struct Case {
        const char* what;
        const FileBytes& current;
        const FileBytes* kept;
    };
    const Case cases[] = {
        {"as upgraded", plain, &old},
        {"changed", changed, &old},
        {"changed, a trailing piece", changedWithPiece, &old},
        {"changed, cut in the last list", changedCut, &old},
        {"changed, the kept file cut in a record", changed, &keptCut},
        {"changed, no kept file", changed, nullptr},
    };
    for (const Case& c : cases) {
        const Downgraded whole = downgradeBytes(FileKind::areas, c.current, c.kept);
        ASSERT_TRUE(whole.outcome.read.ok());
        ASSERT_TRUE(whole.outcome.written);
        // Chunks that never wait for the kept file's index, and chunks that may all wait for it.
        const AreaChunking chunkings[] = {{397, 0}, {3000, 0}, {20000, 0}, {397, ~std::size_t{0}}, {3000, 5000}};
        for (const AreaChunking& chunking : chunkings) {
            SCOPED_TRACE(std::string(c.what) + ", chunks of " + std::to_string(chunking.chunkBytes) + ", waiting in " +
                         std::to_string(chunking.mostWaitingBytes));
            ASSERT_GT(c.current.size(), chunking.chunkBytes);
            const Downgraded chunked = downgradeAreaBytes(c.current, c.kept, chunking);
            EXPECT_TRUE(chunked.outcome.read.ok());
            EXPECT_TRUE(chunked.outcome.written);
            EXPECT_TRUE(chunked.bytes == whole.bytes);
            EXPECT_THAT(lossTexts(chunked.losses), ElementsAreArray(lossTexts(whole.losses)));
            EXPECT_EQ(chunked.outcome.losses, whole.outcome.losses);
            EXPECT_EQ(chunked.outcome.records, whole.outcome.records);
            EXPECT_EQ(chunked.outcome.damage.listCutShort, whole.outcome.damage.listCutShort);
            EXPECT_EQ(chunked.outcome.damage.trailingBytes, whole.outcome.damage.trailingBytes);
        }
    }
    // The changes show, so that the comparisons above compare something.
    EXPECT_GT(downgradeBytes(FileKind::areas, changed, &old).losses.size(), 20u);
}

TEST(DowngradedAreaFile, InChunksAFailedReadOfEitherFileIsAFailureNeverItsEnd)
{
    ScratchDir dir;
    const sample::OldDataSet set = sample::makeSampleDataSet({5, 60, 20, 6});
    const FileBytes old = sample::oldAreaFile(set.areas);
    const FileBytes current = changedAreas(old);
    const AreaChunking chunking{2000, ~std::size_t{0}};
    fs::resetFaults();
    ASSERT_TRUE(downgradeAreaBytes(current, &old, chunking).outcome.read.ok());
    const unsigned reads = fs::callsMade(fs::Call::read);
    ASSERT_GE(reads, 10u);
    for (unsigned k = 1; k <= reads; ++k) {
        SCOPED_TRACE("read " + std::to_string(k) + " of " + std::to_string(reads));
        fs::resetFaults();
        fs::failCall(fs::Call::read, k, EIO);
        const Downgraded d = downgradeAreaBytes(current, &old, chunking);
        fs::resetFaults();
        EXPECT_EQ(d.outcome.read.errorNumber(), EIO);
        EXPECT_FALSE(d.outcome.written);
    }
}

}  // namespace
}  // namespace zumgrade
