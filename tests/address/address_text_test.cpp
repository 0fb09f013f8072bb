/*
 * Checks the conversion between net addresses and their text form, zone:net/node.point@domain, in
 * both directions. Parsing runs over a table of texts, each read into an address that already
 * holds other values, so that both fields left unset and changes made by a refused text show up.
 * Formatting is tested in its two forms, one returning a string and one filling a caller's buffer.
 * A round trip at the end joins the two directions.
 */
#include "address/address_text.h"

#include <string>

#include <gtest/gtest.h>

#include "address_test_support.h"

namespace zumgrade {
namespace {

// When ok is false the numbers and the domain are fillers that are not compared. An expected -1 is
// what a * in the text is read as.
struct ParseCase {
    std::string text;
    bool ok;
    int zone, net, node, point;
    const char* domain;
};

TEST(ParseAddress, ReadsTheTextForm)
{
    // Numbers keep only their low 16 bits, read as signed: 70000 - 65536 = 4464 and 40000 - 65536
    // = -25536. A number stops at the first letter, so "101x" is 101 and "x1" is 0. A domain is
    // lowered in case, ends at the first character that is no letter or digit, and is cut to ten
    // characters. The digit limit counts leading zeros, so twenty digits are refused even when
    // their value is 1. In the last two cases 5 + 122 = 127 characters pass and 128 do not.
    const ParseCase cases[] = {
        {"2:250/101", true, 2, 250, 101, 0, ""},
        {"2:250/101.5@TestNet", true, 2, 250, 101, 5, "testnet"},
        {"2:*", true, 2, -1, -1, -1, ""},
        {"2:*@fido", true, 2, -1, -1, -1, "fido"},
        {"2:250/*", true, 2, 250, -1, -1, ""},
        {"2:250/101.*", true, 2, 250, 101, -1, ""},
        {"2:250/*@othernet", true, 2, 250, -1, -1, "othernet"},
        {"2:250", false, 0, 0, 0, 0, ""},
        {"250/101", false, 0, 0, 0, 0, ""},
        {"*:250/101", false, 0, 0, 0, 0, ""},
        {"", false, 0, 0, 0, 0, ""},
        {":250/101", true, 0, 250, 101, 0, ""},
        {"2:/", true, 2, 0, 0, 0, ""},
        {"2:250/101x.5", true, 2, 250, 101, 5, ""},
        {"2:250/x1", true, 2, 250, 0, 0, ""},
        {"2:250/101 and more text", true, 2, 250, 101, 0, ""},
        {"2:250/101.5x@dom", true, 2, 250, 101, 5, ""},
        {"2:250/101@a-b", true, 2, 250, 101, 0, "a"},
        {"2:250/101@abcdefghijkl", true, 2, 250, 101, 0, "abcdefghij"},
        {"2:250/101@", true, 2, 250, 101, 0, ""},
        {"70000:1/1", true, 4464, 1, 1, 0, ""},
        {"1:40000/65537", true, 1, -25536, 1, 0, ""},
        // The node field ends after 10 letters or digits; what follows is ignored.
        {"1:1/12345678901.5", true, 1, 1, 1234567890 % 65536, 0, ""},
        {"1:1/1234567890.5", true, 1, 1, 1234567890 % 65536, 5, ""},
        {"1:1/abcdefghij.5", true, 1, 1, 0, 5, ""},
        // Limits: 19 digits per number field, 127 characters of text.
        {"9999999999999999999:1/1", true, -1, 1, 1, 0, ""},  // 10^19 - 1 ends in sixteen 1 bits
        {"10000000000000000000:1/1", false, 0, 0, 0, 0, ""},
        {"1:00000000000000000001/1", false, 0, 0, 0, 0, ""},
        {"1:1/1.00000000000000000001", false, 0, 0, 0, 0, ""},
        {"1:1/1.0000000000000000001", true, 1, 1, 1, 1, ""},
        {"1:1/1" + std::string(122, ' '), true, 1, 1, 1, 0, ""},
        {"1:1/1" + std::string(123, ' '), false, 0, 0, 0, 0, ""},
    };
    for (const auto& c : cases) {
        // Values that differ from the expected ones prove that a successful parse also writes what
        // the text leaves out, such as point 0 and the empty domain.
        NetAddress out = makeAddress(7, 7, 7, 7, "old");
        const NetAddress before = out;
        const NetAddress* result = parseAddress(c.text, out);
        ASSERT_EQ(result != nullptr, c.ok) << c.text;
        if (!c.ok) {
            // Whole images are compared, so a refused text may not have changed even one byte,
            // including those behind the domain's NUL.
            EXPECT_EQ(test::imageOf(out), test::imageOf(before)) << c.text << ": left as it was";
            continue;
        }
        EXPECT_EQ(result, &out);
        EXPECT_EQ(out.zone, c.zone) << c.text;
        EXPECT_EQ(out.net, c.net) << c.text;
        EXPECT_EQ(out.node, c.node) << c.text;
        EXPECT_EQ(out.point, c.point) << c.text;
        EXPECT_EQ(domainText(out), c.domain) << c.text;
    }
}

TEST(ParseAddress, LeavesTheDomainBytesBehindTheNulAlone)
{
    NetAddress out{};
    // The filler makes each byte the parser writes visible: "ab" and its NUL take bytes 0 to 2,
    // and bytes 3 to 11 must keep 0x55.
    out.domain.fill(0x55);
    ASSERT_NE(parseAddress("1:2/3@ab", out), nullptr);
    EXPECT_EQ(out.domain[0], 'a');
    EXPECT_EQ(out.domain[2], 0);
    EXPECT_EQ(out.domain[3], 0x55);
    EXPECT_EQ(out.domain[11], 0x55);
    // A text without a domain only puts a NUL into byte 0, so the 'b' of the previous parse is
    // still there.
    ASSERT_NE(parseAddress("1:2/3", out), nullptr);
    EXPECT_EQ(out.domain[0], 0);
    EXPECT_EQ(out.domain[1], 'b');
}

TEST(FormatAddress, WritesTheTextForm)
{
    // A point of 0 is left out, and so is the @ when the domain is empty. A wildcard is written as
    // the number -1, not as *.
    const struct {
        NetAddress address;
        int withDomain;
        const char* text;
    } cases[] = {
        {makeAddress(2, 250, 101, 0), 1, "2:250/101"},
        {makeAddress(2, 250, 101, 5, "testnet"), 1, "2:250/101.5@testnet"},
        {makeAddress(2, 250, 101, 5, "testnet"), 0, "2:250/101.5"},
        {makeAddress(2, 250, -1, -1), 1, "2:250/-1.-1"},
        {makeAddress(2, -1, -1, -1, "fido"), 1, "2:-1/-1.-1@fido"},
        {makeAddress(-32768, -32768, -32768, -32768, "abcdefghijk"), 1,
         "-32768:-32768/-32768.-32768@abcdefghijk"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatAddress(c.address, c.withDomain), c.text);
        // The last case needs all 40 bytes: four numbers of 6 characters, 3 separators, the @, 11
        // domain characters and the NUL.
        char buffer[40];
        EXPECT_EQ(formatAddress(buffer, sizeof buffer, c.address, c.withDomain), buffer);
        EXPECT_STREQ(buffer, c.text);
    }
}

TEST(FormatAddress, RefusesABufferTooSmallAndCopesWithADomainWithoutNul)
{
    const NetAddress address = makeAddress(2, 250, 101, 5, "fido");  // 16 characters
    char buffer[17];
    EXPECT_EQ(formatAddress(buffer, 17, address, 1), buffer);
    EXPECT_STREQ(buffer, "2:250/101.5@fido");
    // The text would fit but its NUL would not. The result is then null and an empty text, not a
    // shortened address.
    EXPECT_EQ(formatAddress(buffer, 16, address, 1), nullptr);
    EXPECT_STREQ(buffer, "");
    // With size 0 there is no room even for the NUL of an empty text.
    EXPECT_EQ(formatAddress(buffer, 0, address, 1), nullptr);

    NetAddress damaged = makeAddress(-32768, -32768, -32768, -32768);
    // With no NUL in the field, the domain must end after its 12 bytes. Together with the longest
    // numbers this gives the longest possible text, 27 + 1 + 12 = 40 characters, and 41 with the
    // NUL.
    damaged.domain.fill('z');
    const std::string text = formatAddress(damaged, 1);
    EXPECT_EQ(text, "-32768:-32768/-32768.-32768@zzzzzzzzzzzz");
    EXPECT_EQ(text.size() + 1, addressTextSize);
}

TEST(AddressText, ParseReadsBackWhatFormatWrote)
{
    // Only texts already in the written form come back the same: "1:2/3.0" would return without
    // its point, and a domain in capitals would return in small letters.
    for (const char* text : {"1:2/3", "32767:4095/0.65@x", "2:250/101.5@testnet", "0:0/0"}) {
        NetAddress parsed{};
        ASSERT_NE(parseAddress(text, parsed), nullptr) << text;
        EXPECT_EQ(formatAddress(parsed, 1), text);
    }
}

}  // namespace
}  // namespace zumgrade
