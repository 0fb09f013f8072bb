// Conversion of the old area database, from fixtures made by our own old-layout writer.
#include "areas/old_area_database.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "area_file_bytes.h"
#include "areas/area_database.h"
#include "support/old_area_file.h"
#include "support/scratch_dir.h"

namespace zumgrade {
namespace {

using test::ByteVector;
using test::OldArea;

// An old area full of noise (bytes behind the tag's NUL and the dropped 376..395 included).
OldArea oldArea(std::string_view tag, std::vector<NetAddress> links, unsigned seed)
{
    // Equal tags built with different seeds differ in the bytes behind their NUL, because putText
    // overwrites the field only up to and including that NUL.
    OldArea area{test::noiseImage<test::OldAreaImage>(seed), std::move(links)};
    test::putText(area.image.tag, tag);
    return area;
}

// What a converted area must look like: the first `kept` bytes of the old image (all of 0 to 375
// for a whole record), zeros up to 396, then the list.
struct ExpectedArea {
    // Not owned: the old area has to outlive this entry. The tests point it at locals or at
    // elements of a case's vector, which stay in place until the comparison is done.
    const OldArea* from;
    std::vector<NetAddress> links;
    // Smaller than 376 only where the old file was cut inside the image. The tail from 376 on is
    // dropped in every case, so a cut at 390 still keeps 376.
    std::size_t kept = 376;
};

// The areas are written in the order given, so the caller lists them in the order the converter
// should produce.
ByteVector expectedFile(const std::vector<ExpectedArea>& areas)
{
    ByteVector file;
    for (const ExpectedArea& area : areas) {
        ByteVector image = test::bytesOf(area.from->image);
        // Cutting comes first, since currentAreaBytes then grows the image to 396 bytes with
        // zeros. With kept = 300, bytes 300 to 395 come out as zeros and no noise from the old
        // image gets through.
        image.resize(area.kept);
        test::appendBytes(file, test::currentAreaBytes(image, area.links));
    }
    return file;
}

// Converts `oldFile`, stored as ZUMEK.A11 as the renames leave it, and returns the new file.
ByteVector convert(const ByteVector& oldFile)
{
    // The directory has to exist before the old file is written and last until the new one is
    // read, as both are found by bare name.
    test::ScratchDir dir;
    test::writeFileBytes("ZUMEK.A11", oldFile);
    // EXPECT and not ASSERT, because ASSERT returns without a value and can't be used in a
    // function that returns one. After a failed write the comparison in the caller still runs.
    EXPECT_TRUE(writeAreaDatabase(loadOldAreaDatabase()));
    return test::readFileBytes(areaDatabaseName);
}

// The three addresses ascend by their first number, so a list given as a2, a1, a2 must come out as
// a1, a2.
const NetAddress a1 = makeAddress(1, 9, 9, 0);
const NetAddress a2 = makeAddress(2, 5, 1, 0);
const NetAddress a3 = makeAddress(3, 1, 1, 0);

TEST(OldAreaConversion, EmptyOldFileGivesEmptyNewFile)
{
    const ByteVector converted = convert({});
    EXPECT_TRUE(converted.empty());
}

TEST(OldAreaConversion, OneAreaWithEmptyListTakes397Bytes)
{
    const OldArea area = oldArea("FILES", {}, 1);
    const ByteVector converted = convert(test::oldAreaFileBytes({area}));
    // 396 image bytes, no address entries and the one byte that ends the list.
    EXPECT_EQ(converted.size(), 397u);
    EXPECT_EQ(converted, expectedFile({{&area, {}}}));
}

TEST(OldAreaConversion, AreasComeOutInTagOrderFirstOfEachTagWithItsList)
{
    struct Case {
        const char* name;
        std::vector<OldArea> old;
        std::vector<std::pair<std::size_t, std::vector<NetAddress>>> expected;  // old index, list
    };
    // With 21 characters putText fills the whole field and writes no NUL. The 20 characters of
    // substr(1) leave room for one, and as a prefix of the longer tag this one sorts first: old
    // areas 0, 1, 2 give 2, then 0, and 1 is dropped as a repeat.
    const std::string fullWidth(21, 'T');  // no NUL inside the field
    std::vector<Case> cases = {
        {"tags out of order",
         {oldArea("BETA", {a2}, 10), oldArea("ALPHA", {a1}, 11), oldArea("GAMMA", {a3}, 12)},
         {{1, {a1}}, {0, {a2}}, {2, {a3}}}},
        {"later repeats of a tag are dropped with their lists",
         {oldArea("NEWFILES", {a1}, 20), oldArea("ALLFILES", {}, 21), oldArea("NEWFILES", {a2, a3}, 22)},
         {{1, {}}, {0, {a1}}}},
        {"case counts, upper case first", {oldArea("abc", {}, 30), oldArea("ABC", {}, 31)}, {{1, {}}, {0, {}}}},
        {"bytes compare unsigned", {oldArea("\xE9TE", {}, 40), oldArea("zeta", {}, 41)}, {{1, {}}, {0, {}}}},
        {"bytes behind the NUL take no part", {oldArea("A", {a1}, 50), oldArea("A", {a2}, 51)}, {{0, {a1}}}},
        {"a tag without NUL ends with its field",
         {oldArea(fullWidth, {a1}, 60), oldArea(fullWidth, {a2}, 61), oldArea(fullWidth.substr(1), {}, 62)},
         {{2, {}}, {0, {a1}}}},
        {"each list sorted without repeats", {oldArea("LINKS", {a2, a1, a2}, 70)}, {{0, {a1, a2}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<ExpectedArea> expected;
        for (const auto& [index, links] : c.expected) {
            expected.push_back({&c.old[index], links});
        }
        EXPECT_EQ(convert(test::oldAreaFileBytes(c.old)), expectedFile(expected));
    }
}

TEST(OldAreaConversion, FileCutShortKeepsWhatWasRead)
{
    const OldArea first = oldArea("FIRST", {a3}, 80);
    const OldArea last = oldArea("LAST", {a1, a2}, 81);
    const ByteVector whole = test::oldAreaFileBytes({first, last});
    // The first area takes 396 image bytes, one 21-byte address entry and one end byte, so the
    // second starts at 418.
    const std::size_t lastStart = 396 + 22;

    struct Case {
        const char* name;
        std::size_t length;  // bytes of `whole` kept
        std::vector<ExpectedArea> expected;
    };
    // An area counts once its 21-byte tag field is complete, and an address once its 21-byte entry
    // is. Cutting 10 bytes into the second entry therefore leaves only a1. A cut at 371 splits the
    // value at 370 and 371, so its first byte is dropped too and 370 bytes are kept. The last case
    // ends at 856, one byte short of the whole 857.
    const std::vector<Case> cases = {
        {"nothing after the last list", lastStart, {{&first, {a3}}}},
        {"fewer than 21 trailing bytes are ignored", lastStart + 20, {{&first, {a3}}}},
        {"cut right after the tag", lastStart + 21, {{&first, {a3}}, {&last, {}, 21}}},
        {"cut inside the text fields", lastStart + 300, {{&first, {a3}}, {&last, {}, 300}}},
        {"a 16-bit value cut in half reads as zero", lastStart + 371, {{&first, {a3}}, {&last, {}, 370}}},
        {"cut inside the dropped tail", lastStart + 390, {{&first, {a3}}, {&last, {}}}},
        {"cut inside an address entry", lastStart + 396 + 21 + 10, {{&first, {a3}}, {&last, {a1}}}},
        {"cut before the list's end marker", lastStart + 396 + 42, {{&first, {a3}}, {&last, {a1, a2}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ByteVector cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(c.length));
        EXPECT_EQ(convert(cut), expectedFile(c.expected));
    }
}

TEST(OldAreaConversion, MissingOldFileGivesEmptyList)
{
    // The directory is left empty. A missing old file counts as no areas, just as an empty one
    // does.
    test::ScratchDir dir;
    EXPECT_TRUE(loadOldAreaDatabase().empty());
}

}  // namespace
}  // namespace zumgrade
