// A 1.10 data set as our sample-data maker builds it: the bytes of every old record, the address
// lists in stored order (repeats included), and the items of the configuration.
//
// The model knows the old layouts only as byte offsets, and computes what the conversion must
// produce by its own simple means (sorting and first-wins filtering of plain vectors), so that the
// program's output can be checked against it independently of the program's own code.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace zumgrade::sample {

using Byte = std::uint8_t;
using AddressBytes = std::array<Byte, 20>;  // zone, net, node, point (16-bit LE), 12-byte domain

struct OldConfig {
    std::array<Byte, 5260> record{};
    std::vector<AddressBytes> addresses;       // stored order, repeats included
    std::vector<std::array<Byte, 96>> items;   // 94 data bytes and the old 2-byte link
};

struct OldArea {
    std::array<Byte, 396> record{};
    std::vector<AddressBytes> links;  // stored order, repeats included
};

struct OldDataSet {
    OldConfig config;
    std::vector<OldArea> areas;                  // file order
    std::vector<std::array<Byte, 98>> nodes;     // file order
};

struct SampleSize {
    unsigned seed = 1;
    std::size_t areas = 40;
    std::size_t nodes = 40;
    std::size_t linksPerArea = 6;
};

// A plausible data set, the same for the same size and seed: realistic texts and settings, random
// bytes in the fields that the program carries without reading, areas and nodes out of order, and
// a few repeated areas, nodes and links (with other contents) that the conversion must drop.
OldDataSet makeSampleDataSet(const SampleSize& size);

// The old files' bytes.
std::vector<Byte> oldConfigFile(const OldConfig& config);
std::vector<Byte> oldAreaFile(const std::vector<OldArea>& areas);
std::vector<Byte> oldNodeFile(const std::vector<std::array<Byte, 98>>& nodes);

// Writes ZUMEK.CFG, ZUMEK.ARE and ZUMEK.NOD in the 1.10 layout into `directory`, creating it and
// its parents when they do not exist. Throws std::system_error, with the system's reason, when a
// directory or a file cannot be made; a file of one of these names is never replaced.
void writeOldFiles(const OldDataSet& set, const std::string& directory);

// A file's expected bytes, and which of them the check ignores (the 4-byte link slots, whose
// content means nothing).
struct ExpectedFile {
    std::vector<Byte> bytes;
    std::vector<bool> ignored;
};

ExpectedFile expectedConfigFile(const OldConfig& config);
ExpectedFile expectedAreaFile(const std::vector<OldArea>& areas);
ExpectedFile expectedNodeFile(const std::vector<std::array<Byte, 98>>& nodes);

// The old files as the conversion keeps them: what a downgrade of the converted files gives back
// when it has the old files at hand. Every byte of each record kept, those the conversion drops
// included; the configuration's addresses without those it drops; the first area of each tag in
// ascending tag order, each with its links as the conversion keeps them; the first node of each
// address in ascending address order.
std::vector<Byte> keptOldConfigFile(const OldConfig& config);
std::vector<Byte> keptOldAreaFile(const std::vector<OldArea>& areas);
std::vector<Byte> keptOldNodeFile(const std::vector<std::array<Byte, 98>>& nodes);

// Empty when `actual` matches; else a description of the first difference.
std::string compareWithExpected(const ExpectedFile& expected, const std::vector<Byte>& actual);

}  // namespace zumgrade::sample
