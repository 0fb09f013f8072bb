/*
 * Writes each record as an indented block of lines while the reader reports it. beginRecord prints
 * the heading and sets the depth to 1, groups raise and lower it, and endRecord returns it to 0;
 * fields, lists and damage take their indent from it. Lines are built in the shared output buffer,
 * which is flushed only after a whole line or record, because the padding of a field is measured
 * from a position in that buffer.
 */
#include "inspect/text_form.h"

#include <algorithm>

#include "format/text_quoting.h"

namespace zumgrade {

namespace {

constexpr std::size_t nameColumn = 16;    // the value starts this far behind the indent
constexpr std::size_t inlineBytes = 16;   // blocks up to this size are shown on the field's line
constexpr std::size_t bytesPerLine = 16;
constexpr char hexDigits[] = "0123456789abcdef";

void appendHexByte(OutputBuffer& out, std::uint8_t byte)
{
    out.append(hexDigits[byte >> 4]);
    out.append(hexDigits[byte & 0xF]);
}

void appendHex4(OutputBuffer& out, std::size_t value)
{
    // Shows the low 16 bits, highest digit first: shifts of 12, 8, 4 and 0 turn 416 into 01a0.
    for (int shift = 12; shift >= 0; shift -= 4) {
        out.append(hexDigits[(value >> shift) & 0xF]);
    }
}

void appendHexBytes(OutputBuffer& out, std::span<const std::uint8_t> bytes)
{
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0) {
            out.append(' ');
        }
        appendHexByte(out, bytes[i]);
    }
}

bool allZero(std::span<const std::uint8_t> bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; });
}

// A text and an address as the JSON form shows them too: code page 437 as UTF-8.
std::string quotedText(std::span<const std::uint8_t> field) { return quotedText(field, HighBytes::codePage437); }
std::string addressText(const NetAddress& address) { return addressText(address, HighBytes::codePage437); }

}  // namespace

std::size_t TextForm::startLine(std::size_t depth)
{
    // This position holds only until the buffer is flushed, so no flush may come before the padTo
    // that uses it.
    const std::size_t start = out_.size();
    for (std::size_t i = 0; i < depth; ++i) {
        out_.append("  ");
    }
    return start;
}

void TextForm::startField(std::string_view name)
{
    const std::size_t start = startLine(depth_);
    out_.append(name);
    // At depth 1 the value starts at column 18: "tag" ends at column 5 and gets 13 spaces. A name
    // that reaches the column still gets one space.
    out_.padTo(start, 2 * depth_ + nameColumn);
}

void TextForm::startBlock()
{
    if (blockShown_) {
        out_.append('\n');
    }
    blockShown_ = true;
}

void TextForm::text(std::string_view name, std::span<const std::uint8_t> field)
{
    startField(name);
    out_.append(quotedText(field));
    out_.append('\n');
}

void TextForm::numbers(std::string_view name, std::span<const std::int64_t> values, bool)
{
    startField(name);
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0) {
            out_.append(' ');
        }
        out_.appendNumber(values[i]);
    }
    out_.append('\n');
}

void TextForm::address(std::string_view name, const NetAddress& address)
{
    startField(name);
    out_.append(addressText(address));
    out_.append('\n');
}

void TextForm::bytes(std::string_view name, std::span<const std::uint8_t> block)
{
    startField(name);
    // Short blocks are shown in full even when all zero; the zero summary below is for longer
    // ones.
    if (block.size() <= inlineBytes) {
        appendHexBytes(out_, block);
        out_.append('\n');
        return;
    }
    out_.appendNumber(static_cast<std::int64_t>(block.size()));
    if (allZero(block)) {
        out_.append(" bytes, all zero\n");
        return;
    }
    out_.append(" bytes\n");
    // The loop has no step of its own, because a pass moves on either by one line or by a whole
    // run of zeros.
    for (std::size_t at = 0; at < block.size();) {
        const auto line = block.subspan(at, std::min(bytesPerLine, block.size() - at));
        // Two or more whole lines of zeros in a row make one line.
        std::size_t zeroEnd = at;
        // Only whole lines join a run, so a short last line is always written out. With 40 bytes
        // of which the first 32 are zero, zeroEnd stops at 32, the run prints as 0000-001f, and
        // the last 8 bytes follow on a line labelled 0020.
        while (zeroEnd + bytesPerLine <= block.size() && allZero(block.subspan(zeroEnd, bytesPerLine))) {
            zeroEnd += bytesPerLine;
        }
        startLine(depth_ + 1);
        appendHex4(out_, at);
        // A single line of zeros falls through and is shown as hex like any other.
        if (zeroEnd - at >= 2 * bytesPerLine) {
            out_.append('-');
            // The label names the last byte of the run, hence the 1 taken off.
            appendHex4(out_, zeroEnd - 1);
            out_.append("  zero\n");
            at = zeroEnd;
            continue;
        }
        out_.append("  ");
        appendHexBytes(out_, line);
        out_.append('\n');
        at += line.size();
    }
}

void TextForm::beginGroup(std::string_view name, std::size_t index)
{
    startLine(depth_);
    out_.append(name);
    out_.append('[');
    out_.appendNumber(static_cast<std::int64_t>(index));
    out_.append("]\n");
    // Raised after the heading, so that the group's fields stand one level below it; each
    // beginGroup needs its endGroup.
    ++depth_;
}

void TextForm::endGroup() { --depth_; }

void TextForm::beginRecord(const RecordHeading& heading)
{
    startBlock();
    out_.append(heading.what);
    if (heading.what != "configuration") {
        out_.append(' ');
        out_.appendNumber(static_cast<std::int64_t>(heading.number));
    }
    out_.append(" at offset ");
    out_.appendNumber(static_cast<std::int64_t>(heading.offset));
    if (!heading.tag.empty()) {
        out_.append(": ");
        out_.append(quotedText(heading.tag));
    } else if (heading.address != nullptr) {
        out_.append(": ");
        out_.append(addressText(*heading.address));
    }
    out_.append('\n');
    // Set rather than incremented, so a record's fields start at the same indent whatever depth
    // came before.
    depth_ = 1;
}

void TextForm::beginList(std::string_view name, int)
{
    // Only a view is kept, so the name's characters must stay alive until endList.
    listName_ = name;
    listEntries_ = 0;
}

void TextForm::listEntry(std::uint64_t, std::uint8_t marker, const NetAddress& address)
{
    // The heading waits for the first entry, because an empty list is written by endList as one
    // line with "none".
    if (listEntries_++ == 0) {
        startLine(depth_);
        out_.append(listName_);
        out_.append('\n');
    }
    startLine(depth_ + 1);
    out_.append(addressText(address));
    // Marker 1 goes unmentioned; any other value, 0 included, is shown behind the address.
    if (marker != 1) {
        out_.append("  (marker ");
        out_.appendNumber(marker);
        out_.append(')');
    }
    out_.append('\n');
    out_.flushWhenFull();  // a long list is handed on as it comes, a whole line at a time
}

void TextForm::endList()
{
    if (listEntries_ == 0) {
        startField(listName_);
        out_.append("none\n");
    }
}

void TextForm::endRecord()
{
    depth_ = 0;
    out_.flushWhenFull();
}

void TextForm::damage(const DamageFound& found)
{
    // Damage between records becomes a block of its own with a blank line before it; inside a
    // record it is indented among the fields.
    if (depth_ == 0) {
        startBlock();
    }
    startLine(depth_);
    out_.append("damage at offset ");
    out_.appendNumber(static_cast<std::int64_t>(found.offset));
    out_.append(": ");
    out_.append(found.reason);
    out_.append('\n');
}

}  // namespace zumgrade
