// Every field of the first record of each of the six file kinds, as the text and JSON forms show
// it, against the bytes that the sample-data maker wrote at the field's offset.
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "inspect/dump_file.h"
#include "platform/file_system.h"
#include "support/scratch_dir.h"
#include "sample_data/old_data_set.h"

namespace zumgrade {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Decides both how the expected value is worked out from the bytes and how it is compared. The
// three number kinds are little-endian except for single bytes, and one row may hold several of
// them, so the row's width divided by the number's size gives the count.
enum class Shown { text, u8, s16, s32, address, hex };

// One field to look for in a dump. The offset counts from the start of the record even for a field
// in a nested record, and since only the first record is checked, it is also the index into the
// file's bytes.
struct FieldRow {
    const char* group;  // "" or the nested record, as "slots[0]"
    const char* name;
    std::size_t offset;
    std::size_t width;
    Shown shown;
};

// The layouts, written down from their documentation for this test.
const std::vector<FieldRow> configRows = {
    {"", "versionMajor", 0, 2, Shown::s16},          {"", "versionMinor", 2, 2, Shown::s16},
    {"", "filesListFormat", 12, 80, Shown::text},    {"", "filesListName", 92, 80, Shown::text},
    {"", "switches", 172, 9, Shown::u8},             {"", "defaultFlavour", 181, 662, Shown::text},
    {"", "settingsBlock", 181, 662, Shown::hex},     {"", "extensionBlock", 843, 160, Shown::hex},
    {"", "unknTextFile", 1003, 80, Shown::text},     {"", "passTextFile", 1083, 80, Shown::text},
    {"", "otherText", 1163, 80, Shown::text},        {"", "helpTextFile", 1243, 80, Shown::text},
    {"", "settingsBlock2", 1323, 720, Shown::hex},   {"slots[0]", "slotWord", 2043, 4, Shown::s32},
    {"slots[0]", "letterSet", 2091, 27, Shown::text}, {"slots[0]", "slotData", 2047, 336, Shown::hex},
    {"slots[9]", "slotWord", 5103, 4, Shown::s32},   {"slots[9]", "letterSet", 5151, 27, Shown::text},
    {"slots[9]", "slotData", 5107, 336, Shown::hex},
};
// A slot here is 2 + 336 = 338 bytes, so slots[9] starts at 1880 + 9 * 338 = 4922. Rows may
// overlap: letterSet at 1926 lies 44 bytes into slotData at 1882, and defaultFlavour shares its
// range with settingsBlock, so the same bytes are checked once as text and once as hex.
const std::vector<FieldRow> oldConfigRows = {
    {"", "versionMajor", 0, 2, Shown::s16},          {"", "versionMinor", 2, 2, Shown::s16},
    {"", "oldWords", 4, 6, Shown::s16},              {"", "filesListFormat", 10, 80, Shown::text},
    {"", "filesListName", 90, 80, Shown::text},      {"", "flag", 170, 1, Shown::u8},
    {"", "switches", 171, 7, Shown::u8},             {"", "defaultFlavour", 178, 662, Shown::text},
    {"", "settingsBlock", 178, 662, Shown::hex},     {"", "unknTextFile", 840, 80, Shown::text},
    {"", "passTextFile", 920, 80, Shown::text},      {"", "otherText", 1000, 80, Shown::text},
    {"", "helpTextFile", 1080, 80, Shown::text},     {"", "settingsBlock2", 1160, 720, Shown::hex},
    {"slots[0]", "slotWord", 1880, 2, Shown::s16},   {"slots[0]", "letterSet", 1926, 27, Shown::text},
    {"slots[0]", "slotData", 1882, 336, Shown::hex}, {"slots[9]", "slotWord", 4922, 2, Shown::s16},
    {"slots[9]", "slotData", 4924, 336, Shown::hex},
};
const std::vector<FieldRow> areaRows = {
    {"", "tag", 0, 21, Shown::text},               {"", "text21", 21, 21, Shown::text},
    {"", "text80a", 42, 80, Shown::text},          {"", "text80b", 122, 80, Shown::text},
    {"", "filesListFormat", 202, 80, Shown::text}, {"", "filesListName", 282, 80, Shown::text},
    {"", "switches", 362, 8, Shown::u8},           {"", "values", 370, 6, Shown::s16},
    {"", "reserved", 380, 8, Shown::hex},
};
// Up to byte 376 the rows equal those of areaRows; oldValues then takes 20 bytes, which are ten
// 16-bit numbers, and ends the record at 396.
const std::vector<FieldRow> oldAreaRows = {
    {"", "tag", 0, 21, Shown::text},               {"", "text21", 21, 21, Shown::text},
    {"", "text80a", 42, 80, Shown::text},          {"", "text80b", 122, 80, Shown::text},
    {"", "filesListFormat", 202, 80, Shown::text}, {"", "filesListName", 282, 80, Shown::text},
    {"", "switches", 362, 8, Shown::u8},           {"", "values", 370, 6, Shown::s16},
    {"", "oldValues", 376, 20, Shown::s16},
};
const std::vector<FieldRow> nodeRows = {
    {"", "address", 0, 20, Shown::address},   {"", "letterSet1", 20, 27, Shown::text},
    {"", "letterSet2", 47, 27, Shown::text},  {"", "letterSet3", 74, 27, Shown::text},
    {"", "text128", 101, 128, Shown::text},   {"", "bytes10", 229, 10, Shown::hex},
    {"", "text30", 239, 30, Shown::text},     {"", "bytes3", 269, 3, Shown::hex},
    {"", "settings", 272, 6, Shown::u8},
};
// The last row ends at 98, the size of one old node record. The two letter sets keep the offsets
// they have in nodeRows, but every field after them sits elsewhere, so the two tables can't share
// rows.
const std::vector<FieldRow> oldNodeRows = {
    {"", "address", 0, 20, Shown::address},  {"", "letterSet1", 20, 27, Shown::text},
    {"", "letterSet2", 47, 27, Shown::text}, {"", "bytes10", 74, 10, Shown::hex},
    {"", "bytes3", 84, 3, Shown::hex},       {"", "letterFlag", 87, 1, Shown::u8},
    {"", "settings", 88, 6, Shown::u8},      {"", "unused1", 94, 2, Shown::s16},
    {"", "unused2", 96, 2, Shown::s16},
};

// Reads a little-endian number by taking its bytes from the highest down, then narrows it so that
// the sign bit of that width counts: FE FF becomes 0xFFFE, which as 16 bits is -2. Only widths 2
// and 4 are meant, as anything other than 2 is narrowed to 32 bits.
std::int64_t signedValue(const Bytes& bytes, std::size_t at, std::size_t width)
{
    std::uint64_t value = 0;
    for (std::size_t i = width; i-- > 0;) {
        value = value << 8 | bytes[at + i];
    }
    return width == 2 ? static_cast<std::int16_t>(value) : static_cast<std::int32_t>(value);
}

// Splits the field into numbers of the row's kind: width 6 with s16 gives three. The width must be
// a multiple of the step, or the last number would take in bytes of the next field.
std::vector<std::int64_t> numbersAt(const Bytes& bytes, const FieldRow& row)
{
    const std::size_t step = row.shown == Shown::u8 ? 1 : row.shown == Shown::s16 ? 2 : 4;
    std::vector<std::int64_t> values;
    for (std::size_t at = row.offset; at < row.offset + row.width; at += step) {
        // Single bytes stay unsigned, so FF is 255 and not -1; the wider numbers are signed.
        values.push_back(step == 1 ? bytes[at] : signedValue(bytes, at, step));
    }
    return values;
}

// The text up to its NUL; the sample data's texts are printable ASCII.
std::string textAt(const Bytes& bytes, std::size_t at, std::size_t width)
{
    std::string text;
    // The width bounds the scan as well, so a text that fills its field without a NUL is taken
    // whole and doesn't run into the next field.
    for (std::size_t i = at; i < at + width && bytes[i] != 0; ++i) {
        EXPECT_TRUE(bytes[i] >= 0x20 && bytes[i] < 0x7F) << "byte " << i;
        text += static_cast<char>(bytes[i]);
    }
    return text;
}

// Escapes just the quote and the backslash, so a"b becomes "a\"b". That is enough because textAt
// reports any byte outside printable ASCII as a test failure.
std::string quoted(const std::string& text)
{
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
        }
        out += c;
    }
    return out + "\"";
}

// Builds the text of a 20-byte address: four 16-bit numbers at 0, 2, 4 and 6, then a 12-byte text
// at 8. The fourth number is left out when it is zero and the text when it is empty, so 2, 450,
// 12, 0 and "abc" give 2:450/12@abc, while a fourth number of 3 gives 2:450/12.3@abc.
std::string addressAt(const Bytes& bytes, std::size_t at)
{
    std::string text = std::to_string(signedValue(bytes, at, 2)) + ":" + std::to_string(signedValue(bytes, at + 2, 2)) +
                       "/" + std::to_string(signedValue(bytes, at + 4, 2));
    if (const auto point = signedValue(bytes, at + 6, 2); point != 0) {
        text += "." + std::to_string(point);
    }
    if (const std::string domain = textAt(bytes, at + 8, 12); !domain.empty()) {
        text += "@" + domain;
    }
    return text;
}

// The separator goes between bytes and not at the ends. The text form is compared with a space
// between them, the JSON form with none: 0A FF is "0a ff" or "0aff".
std::string hexOf(const Bytes& bytes, std::size_t at, std::size_t width, const char* separator)
{
    std::string out;
    char digits[3];
    for (std::size_t i = at; i < at + width; ++i) {
        std::snprintf(digits, sizeof digits, "%02x", bytes[i]);
        out += (i > at ? separator : "") + std::string(digits);
    }
    return out;
}

std::string joined(const std::vector<std::int64_t>& values)
{
    std::string out;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0) {
            out += ' ';
        }
        out += std::to_string(values[i]);
    }
    return out;
}

std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// The bytes that the hex lines below a block's field line stand for: "OFFS  hh hh ..." or
// "OFFS-LAST  zero", or the whole block on the field line as "N bytes, all zero".
Bytes bytesFromHexLines(const std::vector<std::string>& lines, std::size_t fieldLine, const std::string& value)
{
    Bytes bytes;
    // The count leads the value, and stoul stops at the space after it, so "160 bytes, all zero"
    // gives 160 zero bytes without looking at further lines.
    if (value.find("all zero") != std::string::npos) {
        return Bytes(std::stoul(value), 0);
    }
    for (std::size_t i = fieldLine + 1; i < lines.size(); ++i) {
        std::istringstream line(lines[i]);
        std::string label;
        line >> label;
        // A range of zeros, told by its nine characters with a dash in the middle. LAST is
        // inclusive: 0010-002F must come when 16 bytes are already gathered, and brings the total
        // to 48. Offsets count from the start of the block, not of the file.
        if (label.size() == 9 && label[4] == '-') {
            const std::size_t first = std::stoul(label.substr(0, 4), nullptr, 16);
            const std::size_t last = std::stoul(label.substr(5), nullptr, 16);
            EXPECT_EQ(first, bytes.size());
            bytes.resize(last + 1, 0);
            continue;
        }
        // A line continues the block only if its label equals the number of bytes gathered so far,
        // so a gap or a repeated line ends the block early and shows up as a mismatch in the
        // caller. The length test comes first because stoul throws on an empty label, as a blank
        // line gives.
        if (label.size() != 4 || std::stoul(label, nullptr, 16) != bytes.size()) {
            break;  // the next field
        }
        for (std::string hex; line >> hex;) {
            bytes.push_back(static_cast<std::uint8_t>(std::stoul(hex, nullptr, 16)));
        }
    }
    return bytes;
}

// Runs the dump over the bytes in memory and expects it to end as dumpWhole; otherwise the test
// fails with the dump's own error text, yet the output so far is still returned for the checks
// that follow. The cast only meets fmemopen's signature, as the stream is opened for reading.
std::string dumpBytes(const Bytes& bytes, FileType type, DumpForm form)
{
    std::FILE* in = fmemopen(const_cast<std::uint8_t*>(bytes.data()), bytes.size(), "rb");
    EXPECT_NE(in, nullptr);
    std::string shown;
    std::string error;
    int status = 0;
    {
        // The inner scope ends the buffer's life before the text is used, so whatever its
        // destructor still does to the string is done by then.
        OutputBuffer out(shown);
        status = dumpStream(in, "sample", type, {.form = form}, out, error);
    }
    std::fclose(in);
    EXPECT_EQ(status, dumpWhole) << error;
    return shown;
}

// Checks every row against the text form, which begins with the first record's block.
void expectTextFields(const Bytes& bytes, const std::vector<FieldRow>& rows, const std::string& shown)
{
    const std::vector<std::string> lines = linesOf(shown);
    for (const FieldRow& row : rows) {
        SCOPED_TRACE(std::string(row.group) + " " + row.name);
        std::size_t from = 1;
        std::string indent = "  ";
        if (*row.group != '\0') {
            while (from < lines.size() && lines[from] != std::string("  ") + row.group) {
                ++from;
            }
            indent = "    ";
        }
        std::size_t at = from;
        // The space after the name keeps settingsBlock from matching the line of settingsBlock2.
        while (at < lines.size() && lines[at].rfind(indent + row.name + " ", 0) != 0) {
            // A line indented less than the fields means that the group or record is over, so a
            // missing field isn't found by mistake in slots[1] or in the second record. The
            // group's heading is itself indented less, hence the exception for the starting line.
            if (at > from && !lines[at].empty() && lines[at].find_first_not_of(' ') < indent.size()) {
                at = lines.size();  // left the group or the record
                break;
            }
            ++at;
        }
        // Stops the function here, as the lines below index with this position; the remaining rows
        // are then not checked.
        ASSERT_LT(at, lines.size()) << "no line for the field";
        const std::string value = lines[at].substr(lines[at].find_first_not_of(' ', indent.size() + std::strlen(row.name)));
        switch (row.shown) {
        case Shown::text: EXPECT_EQ(value, quoted(textAt(bytes, row.offset, row.width))); break;
        case Shown::u8:
        case Shown::s16:
        case Shown::s32: EXPECT_EQ(value, joined(numbersAt(bytes, row))); break;
        case Shown::address: EXPECT_EQ(value, addressAt(bytes, row.offset)); break;
        case Shown::hex:
            // Up to 16 bytes stand on the field's own line. A longer block shows its size there,
            // such as 336, and its content in the lines below, which are turned back into bytes
            // and compared with the file's.
            if (row.width <= 16) {
                EXPECT_EQ(value, hexOf(bytes, row.offset, row.width, " "));
            } else {
                EXPECT_EQ(value.substr(0, value.find(' ')), std::to_string(row.width));
                const Bytes block(bytes.begin() + static_cast<long>(row.offset),
                                  bytes.begin() + static_cast<long>(row.offset + row.width));
                EXPECT_EQ(bytesFromHexLines(lines, at, value), block);
            }
            break;
        }
    }
}

// Makes the same comparison on the parsed document, where a field is found by key, so neither
// order nor layout matters. A missing key makes at() throw, which fails the running test.
void expectJsonFields(const Bytes& bytes, const std::vector<FieldRow>& rows, const std::string& shown)
{
    const nlohmann::json document = nlohmann::json::parse(shown);
    const nlohmann::json& record = document.at("records").at(0);
    for (const FieldRow& row : rows) {
        SCOPED_TRACE(std::string(row.group) + " " + row.name);
        const nlohmann::json* holder = &record;
        if (*row.group != '\0') {
            const std::string group = row.group;  // "slots[N]"
            // From "slots[9]" the part after the bracket is "9]", and stoul stops at the closing
            // bracket, giving index 9.
            holder = &record.at("slots").at(std::stoul(group.substr(6)));
        }
        const nlohmann::json& value = holder->at(row.name);
        switch (row.shown) {
        case Shown::text: EXPECT_EQ(value, textAt(bytes, row.offset, row.width)); break;
        case Shown::u8:
        case Shown::s16:
        case Shown::s32: {
            const auto numbers = numbersAt(bytes, row);
            // A field of one number is a bare JSON number, such as versionMajor; one of several,
            // such as switches, is an array.
            if (numbers.size() == 1 && row.width <= 4 && !(row.shown == Shown::s16 && row.width > 2)) {
                EXPECT_EQ(value, numbers.front());
            } else {
                EXPECT_EQ(value, nlohmann::json(numbers));
            }
            break;
        }
        case Shown::address: EXPECT_EQ(value, addressAt(bytes, row.offset)); break;
        case Shown::hex: EXPECT_EQ(value, hexOf(bytes, row.offset, row.width, "")); break;
        }
    }
}

// Holds its own copy of the file's bytes but only points to the rows, which are constants that
// outlive it.
struct KindCase {
    const char* name;
    FileType type;
    Bytes bytes;
    const std::vector<FieldRow>* rows;
    std::string firstLine;  // the first record's heading
};

// Makes all six files from one sample data set, so the old and the new file of a kind are built
// from the same records. The headings are derived from the bytes at offset 0, where the first
// record's tag or address lies.
std::vector<KindCase> sixKinds()
{
    const sample::OldDataSet set = sample::makeSampleDataSet({7, 12, 12, 5});
    const Bytes newAreas = sample::expectedAreaFile(set.areas).bytes;
    const Bytes newNodes = sample::expectedNodeFile(set.nodes).bytes;
    const Bytes oldAreas = sample::oldAreaFile(set.areas);
    const Bytes oldNodes = sample::oldNodeFile(set.nodes);
    return {
        {"old configuration", {FileKind::config, Layout::old110}, sample::oldConfigFile(set.config), &oldConfigRows,
         "configuration at offset 0"},
        {"configuration", {FileKind::config, Layout::current122P}, sample::expectedConfigFile(set.config).bytes,
         &configRows, "configuration at offset 0"},
        {"old areas", {FileKind::areas, Layout::old110}, oldAreas, &oldAreaRows,
         "area 1 at offset 0: " + quoted(textAt(oldAreas, 0, 21))},
        {"areas", {FileKind::areas, Layout::current122P}, newAreas, &areaRows,
         "area 1 at offset 0: " + quoted(textAt(newAreas, 0, 21))},
        {"old nodes", {FileKind::nodes, Layout::old110}, oldNodes, &oldNodeRows,
         "node 1 at offset 0: " + addressAt(oldNodes, 0)},
        {"nodes", {FileKind::nodes, Layout::current122P}, newNodes, &nodeRows,
         "node 1 at offset 0: " + addressAt(newNodes, 0)},
    };
}

TEST(DumpFields, TheTextFormShowsEveryFieldOfARecordAsTheBytesHoldIt)
{
    for (const KindCase& kind : sixKinds()) {
        SCOPED_TRACE(kind.name);
        const std::string shown = dumpBytes(kind.bytes, kind.type, DumpForm::text);
        EXPECT_EQ(shown.substr(0, shown.find('\n')), kind.firstLine);
        expectTextFields(kind.bytes, *kind.rows, shown);
    }
}

TEST(DumpFields, TheJsonFormParsesAndHoldsTheSameValues)
{
    for (const KindCase& kind : sixKinds()) {
        SCOPED_TRACE(kind.name);
        expectJsonFields(kind.bytes, *kind.rows, dumpBytes(kind.bytes, kind.type, DumpForm::json));
    }
}

// A read that fails part way is told with the system's reason, in every form; what was shown
// before it stays.
TEST(DumpFields, AFailedReadIsToldWithTheSystemsReason)
{
    test::ScratchDir dir;
    const sample::OldDataSet set = sample::makeSampleDataSet({3, 4, 400, 2});
    test::writeFileBytes("ZUMEK.N11", sample::oldNodeFile(set.nodes));
    for (const DumpOptions options : {DumpOptions{.form = DumpForm::text}, DumpOptions{.form = DumpForm::json},
                                      DumpOptions{.form = DumpForm::text, .canonical = true}}) {
        std::string shown;
        std::string error;
        int status = 0;
        fs::resetFaults();  // counts the calls from here
        // The first read succeeds and the second fails, so the error strikes after the dump has
        // begun. The sample must be big enough to need a second read.
        fs::failCall(fs::Call::read, 2, EIO);
        {
            OutputBuffer out(shown);
            status = dumpFile("ZUMEK.N11", {FileKind::nodes, Layout::old110}, options, out, error);
        }
        // Clears the fault so that it can't reach the next form's run or a later test.
        fs::resetFaults();
        EXPECT_EQ(status, dumpFailed);
        EXPECT_EQ(error, "read error: Input/output error");
    }
}

}  // namespace
}  // namespace zumgrade
