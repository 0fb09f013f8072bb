// The stream form of address lists, and 16-bit values on streams.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "address/address_list.h"
#include "address/stream_words.h"
#include "address_test_support.h"

namespace zumgrade {
namespace {

using test::addr;
using test::addressListBytes;
using test::appendAddressEntry;
using test::contentsOf;
using test::cursorOf;
using test::streamWith;
using test::textsOf;
using Bytes = std::vector<std::uint8_t>;

TEST(AddressListStream, EmptyListIsTheSingleByteZero)
{
    // With no entries to announce, the whole stream is the zero marker that ends a list, so even
    // an empty list makes one write.
    AddressList empty = newAddressList();
    const FilePtr out(std::tmpfile());
    ASSERT_EQ(writeAddressList(empty, out.get()), 1);
    EXPECT_EQ(contentsOf(out.get()), Bytes{0});

    // Read back, the stream stands right behind the end marker.
    const FilePtr in = streamWith({0, 0x42});
    AddressList read = readAddressList(in.get(), 1);
    EXPECT_EQ(addressListCount(read), 0);
    // The byte behind the marker must still be unread. In the area database the next record
    // follows its predecessor's list directly, so reading one byte too many would shift everything
    // after it.
    EXPECT_EQ(std::getc(in.get()), 0x42);
}

TEST(AddressListStream, WritesMarkerOneAndTheWholeImageAndReadsItBackUnchanged)
{
    // The text "fido" and its NUL fill domain bytes 0 to 4, so bytes 7 and 11 set below are no
    // part of the domain text.
    NetAddress withTail = addr("2:250/101.5@fido");
    withTail.domain[7] = 0xAB;  // behind the NUL: carried, never compared
    withTail.domain[11] = 0xCD;
    AddressList list = newAddressList();
    // Mode 0 appends, so zone 2 stays ahead of zone 1 in the bytes; sorted mode would put 1:1/1
    // first.
    addressListAdd(list, withTail, 0);
    addressListAdd(list, addr("1:1/1"), 0);

    const FilePtr stream(std::tmpfile());
    ASSERT_EQ(writeAddressList(list, stream.get()), 1);
    const Bytes written = contentsOf(stream.get());
    ASSERT_EQ(written, addressListBytes({withTail, addr("1:1/1")}));
    // An entry is one marker byte and a 20-byte image, 21 in all; two entries and the end marker
    // make 43.
    EXPECT_EQ(written.size(), 21u * 2 + 1);

    // Collecting the contents left the stream at its end, so it has to go back before the list can
    // be read.
    std::rewind(stream.get());
    AddressList read = readAddressList(stream.get(), 0);
    NetAddress out;
    ASSERT_NE(addressListFirst(read, out), nullptr);
    // The images are compared because addressEqual ignores bytes behind the NUL and would not
    // notice the loss of 0xAB or 0xCD.
    EXPECT_EQ(test::imageOf(out), test::imageOf(withTail));
}

// The cursor field is the entry the list stands on right after reading. A repeat leaves it on the
// entry already present, while an added entry leaves "none". So does an entry that sorted mode
// drops only for having the same numbers.
struct ReadCase {
    const char* name;
    std::vector<std::pair<std::uint8_t, const char*>> entries;  // marker, address
    int keepSorted;
    std::vector<std::string> order;
    std::string cursor;
};

TEST(AddressListStream, ReadsEntriesThroughTheAddRules)
{
    const ReadCase cases[] = {
        {"repeats dropped, append", {{1, "2:1/1"}, {1, "1:1/1"}, {1, "2:1/1"}}, 0, {"2:1/1", "1:1/1"}, "2:1/1"},
        {"repeats dropped, sorted", {{1, "2:1/1"}, {1, "1:1/1"}, {1, "2:1/1"}}, 1, {"1:1/1", "2:1/1"}, "2:1/1"},
        {"any non-zero marker announces an entry", {{7, "3:3/3"}, {0xFF, "1:1/1"}}, 0, {"3:3/3", "1:1/1"}, "none"},
        {"sorted mode drops same numbers with another domain", {{1, "1:2/3@xyz"}, {1, "1:2/3@abc"}}, 1,
         {"1:2/3@xyz"}, "none"},
        {"append mode keeps them", {{1, "1:2/3@xyz"}, {1, "1:2/3@abc"}}, 0, {"1:2/3@xyz", "1:2/3@abc"}, "none"},
        {"no domain after a domain is a repeat", {{1, "1:2/3@abc"}, {1, "1:2/3"}}, 0, {"1:2/3@abc"}, "1:2/3@abc"},
    };
    for (const auto& c : cases) {
        Bytes bytes;
        for (const auto& [marker, text] : c.entries) {
            appendAddressEntry(bytes, marker, addr(text));
        }
        bytes.push_back(0);
        const FilePtr in = streamWith(bytes);
        AddressList list = readAddressList(in.get(), c.keepSorted);
        // The cursor has to be checked before textsOf, which iterates over the list and leaves the
        // cursor at none.
        EXPECT_EQ(cursorOf(list), c.cursor) << c.name;
        EXPECT_EQ(textsOf(list), c.order) << c.name;
        EXPECT_EQ(std::getc(in.get()), EOF) << c.name;
    }
}

TEST(AddressListStream, AStreamCutShortKeepsTheWholeEntriesAndFlagsTheEnd)
{
    Bytes whole;
    appendAddressEntry(whole, 1, addr("2:2/2"));
    appendAddressEntry(whole, 1, addr("1:1/1"));
    const struct {
        const char* name;
        // Length counts the bytes kept of the 42 written above. The first entry takes bytes 0 to
        // 20, the second has its marker at 21 and its image at 22 to 41, so 21 + 20 = 41 bytes
        // leave that image one byte short.
        std::size_t length;
        std::vector<std::string> order;
    } cases[] = {
        {"nothing at all", 0, {}},
        {"inside the first entry", 10, {}},
        {"right after the first marker", 1, {}},
        {"inside the second entry", 21 + 20, {"2:2/2"}},
        {"before the end marker", 42, {"2:2/2", "1:1/1"}},
    };
    for (const auto& c : cases) {
        for (int keepSorted : {0, 1}) {
            const FilePtr in = streamWith(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(c.length)));
            AddressList list = readAddressList(in.get(), keepSorted);
            std::vector<std::string> order = c.order;
            if (keepSorted != 0) {
                // Sorting the texts gives the address order only because the numbers here are
                // single digits; as text, "10:1/1" would come before "2:2/2".
                std::sort(order.begin(), order.end());
            }
            EXPECT_EQ(textsOf(list), order) << c.name;
            // The list itself looks the same whether it was complete or cut short, so the stream's
            // end flag is what tells a caller the difference.
            EXPECT_TRUE(std::feof(in.get())) << c.name;
        }
    }

    // A complete list ending exactly at the end of the file is not flagged.
    Bytes complete = whole;
    complete.push_back(0);
    const FilePtr in = streamWith(complete);
    AddressList list = readAddressList(in.get(), 0);
    EXPECT_EQ(addressListCount(list), 2);
    // The flag is set only by an attempt to read past the end, and reading stops at the zero
    // marker, so it stays clear although no byte is left.
    EXPECT_FALSE(std::feof(in.get()));
}

// A stream on which every write fails at once.
FilePtr failingStream()
{
    // Opening gives null where the device does not exist, and callers must check for that before
    // use.
    FilePtr full(std::fopen("/dev/full", "wb"));
    if (full) {
        // Without this the few bytes of a small list would be taken into the buffer, and the
        // failure would appear only at a later flush. It must be set before anything else is done
        // with the stream.
        std::setvbuf(full.get(), nullptr, _IONBF, 0);
    }
    return full;
}

TEST(AddressListStream, WriteReportsAFailingStream)
{
    const FilePtr full = failingStream();
    if (!full) {
        GTEST_SKIP() << "/dev/full is not available";
    }
    AddressList empty = newAddressList();
    EXPECT_EQ(writeAddressList(empty, full.get()), 0);
    AddressList one = newAddressList();
    addressListAdd(one, addr("1:1/1"), 1);
    NetAddress out;
    // This puts the cursor on the entry, so the "none" expected at the end is the work of the
    // write, which clears the cursor even when it fails.
    addressListFirst(one, out);
    EXPECT_EQ(writeAddressList(one, full.get()), 0);
    EXPECT_EQ(cursorOf(one), "none");
}

TEST(StreamWords, ReadLowByteFirstAndYieldZeroWhenCutShort)
{
    // The second byte counts 256 times the first: 0x34, 0x12 gives 0x1234, and 0xFE, 0xFF gives
    // 65534, which is -2 in 16 bits. A lone 0x05 yields 0, not 5.
    const struct {
        Bytes bytes;
        std::int16_t value;
    } cases[] = {
        {{0xFE, 0xFF}, -2}, {{0x03, 0x00}, 3},   {{0x00, 0x80}, -32768},
        {{0xFF, 0x7F}, 32767}, {{0x34, 0x12}, 0x1234}, {{0x05}, 0}, {{}, 0},
    };
    for (const auto& c : cases) {
        const FilePtr in = streamWith(c.bytes);
        EXPECT_EQ(readWord(in.get()), c.value) << c.bytes.size() << " bytes";
        // A returned zero may be a real value or a cut stream, and only the end flag separates
        // them. Two bytes that end the file do not set it.
        EXPECT_EQ(std::feof(in.get()) != 0, c.bytes.size() < 2);
    }
}

TEST(StreamWords, WriteTwoBytesLowFirstAndReportFailure)
{
    const FilePtr out(std::tmpfile());
    EXPECT_EQ(writeWord(-2, out.get()), 1);
    EXPECT_EQ(writeWord(0x1234, out.get()), 1);
    // As 16 bits, -2 is 0xFFFE, so its low byte 0xFE comes first.
    EXPECT_EQ(contentsOf(out.get()), (Bytes{0xFE, 0xFF, 0x34, 0x12}));

    const FilePtr full = failingStream();
    // Where the device is missing only this last check is left out; the byte order above has been
    // tested already.
    if (full) {
        EXPECT_EQ(writeWord(1, full.get()), 0);
    }
}

}  // namespace
}  // namespace zumgrade
