#include "format/identify_layout.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "address/net_address.h"
#include "nodes/node_record.h"
#include "nodes/old_node_record.h"
#include "platform/data_file.h"

namespace zumgrade {
namespace {

// Records in ascending order prove little when there are few of them: this many must stand in
// order before the order tells the layout. Below it the odds that records of the other layout
// happen to rise are no longer small.
constexpr std::uint64_t recordsForOrder = 8;

// The file read as records of one size.
struct NodeReading {
    std::uint64_t records = 0;  // whole records in the whole file
    bool whole = false;         // the length is a whole number of them
    std::uint64_t looked = 0;   // of them, those in the bytes looked at
    bool ascending = true;      // those looked at rise strictly: no repeat, none out of order
};

template <typename Record>
NodeReading readAs(std::span<const std::uint8_t> head, std::uint64_t length)
{
    NodeReading reading;
    reading.records = length / sizeof(Record);
    reading.whole = length % sizeof(Record) == 0;
    std::uint64_t previous = 0;
    for (std::size_t at = 0; at + sizeof(Record) <= head.size(); at += sizeof(Record)) {
        NetAddress address;  // every record begins with its address
        std::memcpy(&address, head.data() + at, sizeof address);
        const std::uint64_t key = addressOrderKey(address);
        if (reading.looked > 0 && key <= previous) {
            reading.ascending = false;
        }
        previous = key;
        ++reading.looked;
    }
    return reading;
}

std::string count(std::uint64_t n, const char* what)
{
    return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
}

std::string versionText(int major, int minor)
{
    return std::to_string(major) + "." + std::to_string(minor);
}

}  // namespace

ContentLayout identifyConfig(std::span<const std::uint8_t> head)
{
    ContentLayout found;
    found.kind = FileKind::config;
    if (head.size() < 4) {
        found.why = head.empty() ? "it is empty" : "it is too short to hold version numbers";
        return found;
    }
    const int major = static_cast<std::int16_t>(head[0] | head[1] << 8);
    const int minor = static_cast<std::int16_t>(head[2] | head[3] << 8);
    found.versionMajor = major;
    found.versionMinor = minor;
    // The conversion takes any major number with minor number 2, and keeps the major number.
    if (minor == 2) {
        found.layout = Layout::old110;
        found.why = "version numbers " + versionText(major, minor) + ": minor number 2 is the 1.10 layout's";
    } else if (major == 1 && minor == 3) {
        found.layout = Layout::current122P;
        found.why = "version numbers 1.3: the 1.22P layout's";
    } else {
        found.why = "version numbers " + versionText(major, minor) + " are neither 1.2 (1.10) nor 1.3 (1.22P)";
    }
    return found;
}

// A node file of the 1.22P layout is written from the node list: its records stand in strictly
// ascending address order. A file of the 1.10 layout may hold its records in any order, with
// repeats, and its fields are not checked for sense; so order speaks only for the 1.22P layout,
// and only a length that fits one record size whole, with the other reading wrong, tells.
ContentLayout identifyNodes(std::span<const std::uint8_t> head, std::uint64_t length)
{
    ContentLayout found;
    found.kind = FileKind::nodes;
    if (length == 0) {
        found.why = "it is empty, as a node database of either layout without nodes is";
        return found;
    }
    head = head.first(std::min<std::size_t>(head.size(), identificationBytes));
    const NodeReading current = readAs<NodeRecord>(head, length);
    const NodeReading old = readAs<OldNodeRecord>(head, length);
    const bool currentInOrder = current.ascending && current.looked >= recordsForOrder;
    const bool oldInOrder = old.whole && old.ascending && old.looked >= recordsForOrder;
    if (current.whole && currentInOrder && !oldInOrder) {
        found.layout = Layout::current122P;
        found.why = count(current.records, "record") + " of 286 bytes fill it whole and stand in ascending address order "
                    "without repeats; " +
                    (old.whole ? std::string("its records of 98 bytes do not")
                               : "records of 98 bytes would leave " + std::to_string(length % sizeof(OldNodeRecord)) +
                                     " bytes over");
        return found;
    }
    if (old.whole && !currentInOrder) {
        found.layout = Layout::old110;
        found.why = count(old.records, "record") + " of 98 bytes fill it whole; " +
                    (current.whole ? std::string("its records of 286 bytes do not stand in address order")
                                   : "records of 286 bytes would leave " + std::to_string(length % sizeof(NodeRecord)) +
                                         " bytes over");
        return found;
    }
    if (old.whole && current.whole) {
        found.why = "records of both layouts fill it whole, and both stand in address order";
    } else if (!old.whole && !current.whole) {
        found.why = "records of neither layout (98 or 286 bytes) fill it whole";
    } else if (current.whole) {
        found.why = "records of 286 bytes (the 1.22P layout) fill it whole, but they are too few or out of order to tell";
    } else {
        found.why = "records of 98 bytes (the 1.10 layout) fill it whole, but its records of 286 bytes stand in address "
                    "order as those of a 1.22P file cut short would";
    }
    return found;
}

ContentLayout identifyAreas()
{
    return {.kind = FileKind::areas,
            .layout = std::nullopt,
            .why = "the two layouts of an area database have records of the same size, and the content does not tell "
                   "them apart",
            .versionMajor = std::nullopt,
            .versionMinor = std::nullopt};
}

ContentLayout identifyContent(FileKind kind, std::span<const std::uint8_t> head, std::uint64_t length)
{
    switch (kind) {
    case FileKind::config: return identifyConfig(head);
    case FileKind::areas: return identifyAreas();
    case FileKind::nodes: return identifyNodes(head, length);
    }
    return identifyAreas();
}

Outcome identifyStream(std::FILE* in, FileKind kind, std::uint64_t length, ContentLayout& identified)
{
    // A configuration tells by its version numbers, an area file not at all.
    const std::size_t wanted = kind == FileKind::config ? 4 : kind == FileKind::nodes ? identificationBytes : 0;
    std::vector<std::uint8_t> head(wanted);
    std::size_t got = 0;
    while (got < head.size()) {
        const std::size_t n = std::fread(head.data() + got, 1, head.size() - got, in);
        if (n == 0) {
            break;
        }
        got += n;
    }
    if (std::ferror(in)) {
        return Outcome::failure(EIO);
    }
    head.resize(got);
    identified = identifyContent(kind, head, length);
    return Outcome::success();
}

Outcome identifyDataFile(std::string_view name, FileKind kind, ContentLayout& identified)
{
    const InputFile in = openForReading(name);
    if (!in) {
        return in.openOutcome();
    }
    const Outcome read = identifyStream(in.get(), kind, in.size(), identified);
    if (const Outcome outcome = in.readOutcome(); !outcome) {
        return outcome;  // the system's reason, rather than the stream's
    }
    return read;
}

}  // namespace zumgrade
