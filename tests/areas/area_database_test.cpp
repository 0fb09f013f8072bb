// The current area database file: reading, all-or-nothing writing, and new areas.
#include "areas/area_database.h"

#include <sys/resource.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "area_file_bytes.h"
#include "config/config_record.h"
#include "support/file_size_limit.h"
#include "support/scratch_dir.h"

namespace zumgrade {
namespace {

using test::ByteVector;
using test::FileSizeLimit;

// The names follow the ascending order. The two zone 2 addresses have the same numbers, so a
// sorted list keeps only the one it meets first.
const NetAddress a1 = makeAddress(1, 1, 1, 0);
const NetAddress a2 = makeAddress(2, 1, 1, 0);
const NetAddress a2dom = makeAddress(2, 1, 1, 0, "dom");
const NetAddress a3 = makeAddress(3, 1, 1, 0);

// A current-layout image full of noise, link slots included.
ByteVector noisyImage(std::string_view tag, unsigned seed)
{
    // Different seeds make two images with the same tag differ elsewhere, which shows which of
    // them was kept.
    auto image = test::noiseImage<AreaImage>(seed);
    test::putText(image.tag, tag);
    return test::bytesOf(image);
}

// An area list of `count` areas with empty lists, tags in order.
AreaList someAreas(int count)
{
    AreaList list;
    for (int i = 0; i < count; ++i) {
        auto area = std::make_unique<AreaRecord>();
        // Starting at 1000 keeps the numbers at four digits for the counts used here, so tag order
        // and numeric order agree.
        test::putText(area->image.tag, "AREA" + std::to_string(1000 + i));
        areaListInsert(list, std::move(area));
    }
    return list;
}

TEST(AreaDatabase, ReadBackSortsListsDropsRepeatsAndCarriesEveryOtherByte)
{
    const ByteVector gamma = noisyImage("GAMMA", 1);
    const ByteVector alpha = noisyImage("ALPHA", 2);
    const ByteVector gammaAgain = noisyImage("GAMMA", 3);

    ByteVector file;  // as stored: link slots full of noise, lists out of order with repeats
    test::appendBytes(file, gamma);
    test::appendBytes(file, test::addressListBytes({a3, a1, a3, a2dom, a2}));
    test::appendBytes(file, alpha);
    test::appendBytes(file, test::addressListBytes({}));
    test::appendBytes(file, gammaAgain);
    test::appendBytes(file, test::addressListBytes({a1}));

    // ALPHA moves ahead of GAMMA, and the second GAMMA goes together with its own list. In the
    // first GAMMA's list the second a3 is a repeat, and a2 is dropped because a2dom has the same
    // numbers and was read before it.
    ByteVector expected;
    test::appendBytes(expected, test::currentAreaBytes(alpha, {}));
    test::appendBytes(expected, test::currentAreaBytes(gamma, {a1, a2dom, a3}));

    struct Case {
        const char* name;
        ByteVector file;
        ByteVector expected;
    };
    // A record image is 396 bytes, so 395 is the longest piece that cannot be one.
    const ByteVector trailing(395, 0x41);
    ByteVector withTail = file;
    test::appendBytes(withTail, trailing);
    // The cut falls after the 396-byte image and two whole 21-byte entries, a3 and a1, just where
    // the third marker would be. The area is kept with these two, sorted.
    const ByteVector cutInList(file.begin(), file.begin() + 396 + 2 * 21);
    const std::vector<Case> cases = {
        {"whole file", file, expected},
        {"a trailing piece shorter than a record is ignored", withTail, expected},
        {"a list cut short ends the last area's list", cutInList, test::currentAreaBytes(gamma, {a1, a3})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new directory for each case makes the listing below show only what this case left
        // behind.
        test::ScratchDir dir;
        test::writeFileBytes("ZUMEK.ARE", c.file);
        AreaList areas = readAreaDatabase();
        for (AreaRecord& area : areas) {
            // The stored link values are not taken into memory, and are never written.
            EXPECT_EQ(area.image.links, LinkSlot{});
            EXPECT_EQ(area.image.next, LinkSlot{});
            EXPECT_EQ(area.image.previous, LinkSlot{});
            // The slots are filled with a value that would show up in the file if the writer
            // copied them from memory.
            area.image.next.fill(0xEE);
        }
        EXPECT_TRUE(writeAreaDatabase(std::move(areas)));
        // The single entry also proves that no temporary file remains after a successful write.
        EXPECT_EQ(test::directoryEntries(), std::vector<std::string>{"ZUMEK.ARE"});
        EXPECT_EQ(test::readFileBytes("ZUMEK.ARE"), c.expected);
    }
}

TEST(AreaDatabase, MissingFileReadsAsEmptyListAndEmptyListWritesEmptyFile)
{
    test::ScratchDir dir;
    AreaList areas = readAreaDatabase();
    EXPECT_TRUE(areas.empty());
    EXPECT_TRUE(writeAreaDatabase(std::move(areas)));
    // Having no areas still creates the file, with zero bytes; it does not leave it missing.
    EXPECT_TRUE(test::fileExists(areaDatabaseName));
    EXPECT_TRUE(test::readFileBytes(areaDatabaseName).empty());
}

TEST(AreaDatabase, FailedWriteIsReportedAndLeavesTheOldFile)
{
    struct Case {
        const char* name;
        int areas;
        rlim_t limit;
    };
    // An area with an empty list takes 396 + 1 = 397 bytes. Three make 1191, just over the limit
    // but small enough to wait in the stream's buffer until the flush; 400 make 158800 and fail
    // during writing. Both moments must be reported.
    const std::vector<Case> cases = {
        {"fails while the areas are written", 400, 1000},  // far beyond the stream's buffer
        {"fails when the buffered rest is flushed", 3, 1000},
    };
    const ByteVector previous = {'o', 'l', 'd'};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::ScratchDir dir;
        test::writeFileBytes("ZUMEK.ARE", previous);
        AreaList areas = someAreas(c.areas);
        Outcome written;
        {
            // The inner block ends the limit before the checks, so that it covers nothing but the
            // write.
            FileSizeLimit limit(c.limit);
            written = writeAreaDatabase(std::move(areas), NewFilePlace{});
        }
        EXPECT_FALSE(written.ok());
        EXPECT_FALSE(written.reason().empty());
        // The list is used up even when writing fails, so a caller cannot simply try again with
        // it.
        EXPECT_TRUE(areas.empty());
        EXPECT_EQ(test::directoryEntries(), std::vector<std::string>{"ZUMEK.ARE"});
        EXPECT_EQ(test::readFileBytes("ZUMEK.ARE"), previous);
    }
}

TEST(AreaDatabase, WriteThatCannotReplaceTheFileIsReported)
{
    test::ScratchDir dir;
    // A directory stands where the file should go, and a file cannot replace it. Its small letters
    // matter too: the write must find the existing name whatever its case, or it would succeed by
    // creating ZUMEK.ARE beside it.
    ASSERT_EQ(mkdir("zumek.are", 0755), 0);
    const Outcome written = writeAreaDatabase(someAreas(2), NewFilePlace{});
    EXPECT_FALSE(written.ok());
    EXPECT_FALSE(written.reason().empty());
    EXPECT_EQ(test::directoryEntries(), std::vector<std::string>{"zumek.are"});
}

TEST(AreaDatabase, NewAreaTakesTheConfigurationsFileListTexts)
{
    // Starting from zeros makes the comparison cover the whole record: every byte not set below
    // must be 0, including the NULs behind the two texts.
    ByteVector expected(396, 0);
    const std::string format = "%12NAME% [00] %DESC%";
    const std::string name = "FILES.BBS";
    std::copy(format.begin(), format.end(), expected.begin() + 202);
    std::copy(name.begin(), name.end(), expected.begin() + 282);
    expected[366] = 1;
    expected[368] = 1;

    // The new area is built from the global configuration, so that has to be filled before the
    // call.
    globalConfig() = freshConfig();
    const std::unique_ptr<AreaRecord> area = newAreaFromConfig();
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(test::bytesOf(area->image), expected);
    EXPECT_EQ(addressListCount(area->links), 0);

    // Only the texts with their NULs are taken, not the bytes behind them.
    std::fill(globalConfig().image.filesListFormat.begin() + 30, globalConfig().image.filesListFormat.end(), 0x55);
    // The two texts have 20 and 9 characters, so offset 30 lies behind both NULs. A copy of the
    // full fields would bring 0x55 into the area and fail the comparison.
    std::fill(globalConfig().image.filesListName.begin() + 30, globalConfig().image.filesListName.end(), 0x55);
    EXPECT_EQ(test::bytesOf(newAreaFromConfig()->image), expected);

    // The configuration is shared by the whole program, so it is emptied again for the tests that
    // run later.
    globalConfig() = ConfigRecord{};
}

}  // namespace
}  // namespace zumgrade
