// What the conversion must make of an old data set, worked out from the old bytes with plain
// vectors and standard algorithms, by the offsets of the two layouts.
#include <algorithm>
#include <cstring>
#include <string>
#include <tuple>

#include "old_data_set.h"

namespace zumgrade::sample {
namespace {

// Reads a signed 16-bit number, low byte first. The cast restores the sign: FF FF is 65535 as an
// int and becomes -1.
int get16(const Byte* bytes)
{
    return static_cast<std::int16_t>(bytes[0] | (bytes[1] << 8));
}

using Numbers = std::tuple<int, int, int, int>;

// Takes the four numbers at the start of an address, bytes 0 to 7. The tuple compares them in that
// order and as signed values, so -1 sorts before 0. The domain behind them is left out.
Numbers numbersOf(const Byte* address)
{
    return {get16(address), get16(address + 2), get16(address + 4), get16(address + 6)};
}

// Reads up to the first NUL, or the whole width when there is none. Bytes behind the NUL may be
// random, so fields are compared through this function and not byte by byte.
std::string textOf(const Byte* field, std::size_t width)
{
    const auto* end = static_cast<const Byte*>(std::memchr(field, 0, width));
    return std::string(field, end ? end : field + width);
}

// An empty domain matches every domain, so this is not a transitive equality: "" equals both
// "fidonet" and "zzznet", which differ from each other. What a list keeps therefore depends on the
// order in which its entries are compared.
bool addressesEqual(const AddressBytes& a, const AddressBytes& b)
{
    if (numbersOf(a.data()) != numbersOf(b.data())) {
        return false;
    }
    const std::string da = textOf(a.data() + 8, 12);
    const std::string db = textOf(b.data() + 8, 12);
    return da == db || da.empty() || db.empty();
}

// Collects an expected file together with a flag for each byte that says whether its value counts.
// Each method that appends must grow both vectors by the same count, since compareWithExpected
// uses one index for both.
struct Builder {
    ExpectedFile file;

    void bytes(const Byte* from, std::size_t count)
    {
        file.bytes.insert(file.bytes.end(), from, from + count);
        file.ignored.insert(file.ignored.end(), count, false);
    }
    void zeros(std::size_t count)
    {
        file.bytes.insert(file.bytes.end(), count, 0);
        file.ignored.insert(file.ignored.end(), count, false);
    }
    void byte(Byte value) { bytes(&value, 1); }
    // Four bytes whose place counts but whose value does not: the zeros keep the size and the
    // later offsets right, and the comparison skips them.
    void linkSlot()
    {
        file.bytes.insert(file.bytes.end(), 4, 0);
        file.ignored.insert(file.ignored.end(), 4, true);
    }
    // Each address is preceded by a 1 and the list is closed by a 0, so an empty list is a single
    // 0 byte.
    void addressList(const std::vector<AddressBytes>& list)
    {
        for (const auto& a : list) {
            byte(1);
            bytes(a.data(), a.size());
        }
        byte(0);
    }
};

// The addresses of the configuration's list that the conversion keeps: in stored order, one equal
// to an earlier one dropped.
std::vector<AddressBytes> keptConfigAddresses(const std::vector<AddressBytes>& addresses)
{
    std::vector<AddressBytes> kept;
    for (const auto& a : addresses) {
        // The comparison is with the kept addresses only, so a dropped one hides nothing. With
        // "fidonet", "" and "zzznet" on the same numbers, "" is dropped against the first and
        // "zzznet" stays; had "" come first, it alone would remain.
        if (std::none_of(kept.begin(), kept.end(), [&](const AddressBytes& k) { return addressesEqual(k, a); })) {
            kept.push_back(a);
        }
    }
    return kept;
}

// The first area of each tag, in ascending byte order of the tags.
std::vector<const OldArea*> firstAreasByTag(const std::vector<OldArea>& areas)
{
    std::vector<std::pair<std::string, std::size_t>> byTag;
    for (std::size_t i = 0; i < areas.size(); ++i) {
        byTag.emplace_back(textOf(areas[i].record.data(), 21), i);
    }
    // The sort must be stable: areas with equal tags keep their stored order, so the first of each
    // run is the one stored first. Byte order puts "UTIL_10" before "UTIL_2" and lower-case tags
    // after upper-case ones.
    std::stable_sort(byTag.begin(), byTag.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<const OldArea*> firsts;
    for (std::size_t i = 0; i < byTag.size(); ++i) {
        if (i == 0 || byTag[i].first != byTag[i - 1].first) {
            firsts.push_back(&areas[byTag[i].second]);
        }
    }
    return firsts;
}

// An area's links as the conversion keeps them: in ascending order of their numbers, the first of
// the same numbers.
std::vector<AddressBytes> keptAreaLinks(const std::vector<AddressBytes>& stored)
{
    std::vector<AddressBytes> links;
    for (const auto& a : stored) {
        // Unlike the configuration's list, an area's links are matched by numbers alone, so a link
        // that differs only in its domain is dropped.
        if (std::none_of(links.begin(), links.end(),
                         [&](const AddressBytes& k) { return numbersOf(k.data()) == numbersOf(a.data()); })) {
            links.push_back(a);
        }
    }
    // The numbers are unique by now, so a plain sort gives one possible order. Sorting first would
    // lose track of which repeat was stored first.
    std::sort(links.begin(), links.end(),
              [](const AddressBytes& a, const AddressBytes& b) { return numbersOf(a.data()) < numbersOf(b.data()); });
    return links;
}

// The first node of each address, in ascending order of the addresses' numbers.
std::vector<const std::array<Byte, 98>*> firstNodesByAddress(const std::vector<std::array<Byte, 98>>& nodes)
{
    std::vector<std::pair<Numbers, std::size_t>> byAddress;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        byAddress.emplace_back(numbersOf(nodes[i].data()), i);
    }
    // As with the areas, stability is what makes the first of each run the earliest stored node.
    // The domain plays no part in the key.
    std::stable_sort(byAddress.begin(), byAddress.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<const std::array<Byte, 98>*> firsts;
    for (std::size_t i = 0; i < byAddress.size(); ++i) {
        if (i == 0 || byAddress[i].first != byAddress[i - 1].first) {
            firsts.push_back(&nodes[byAddress[i].second]);
        }
    }
    return firsts;
}

}  // namespace

// Walks the old record by offset and appends the fields in the order of the new layout. Old bytes
// 4 to 9 are not carried over; two link slots stand in that place.
ExpectedFile expectedConfigFile(const OldConfig& config)
{
    const Byte* old = config.record.data();
    Builder out;
    out.bytes(old, 2);
    // The second number of the record goes up by one: the sample's 2 becomes 3, written as 03 00.
    // The sum is an int, so 32767 becomes 32768 without overflow and is stored as 00 80.
    const int minor = get16(old + 2) + 1;
    out.byte(static_cast<Byte>(minor & 0xFF));
    out.byte(static_cast<Byte>((static_cast<std::uint16_t>(minor) >> 8) & 0xFF));
    out.linkSlot();                 // addresses
    out.linkSlot();                 // items
    out.bytes(old + 10, 160);       // filesListFormat, filesListName
    out.zeros(1);                   // switches[0]: new
    // The old flag turns into one of two values: any non-zero byte, such as the sample's 5, gives
    // 1, and 0 gives 2.
    out.byte(old[170] != 0 ? 1 : 2);
    out.bytes(old + 171, 7);        // switches[2] to [8]
    out.bytes(old + 178, 662);      // settingsBlock
    out.zeros(160);                 // extensionBlock: new
    out.bytes(old + 840, 320);      // the four texts
    out.bytes(old + 1160, 720);     // settingsBlock2
    for (std::size_t slot = 0; slot < 10; ++slot) {
        out.zeros(4);               // slotWord: the old word is dropped
        out.bytes(old + 1880 + 338 * slot + 2, 336);
    }

    out.addressList(keptConfigAddresses(config.addresses));
    for (const auto& item : config.items) {
        out.byte(1);
        out.bytes(item.data(), 94);
        out.linkSlot();
    }
    out.byte(0);
    return out.file;
}

// Each area takes 396 bytes (376 copied and 20 for links and reserved space), followed by its own
// link list. Two kept links add 2 * 21 + 1 = 43 bytes.
ExpectedFile expectedAreaFile(const std::vector<OldArea>& areas)
{
    Builder out;
    for (const OldArea* area : firstAreasByTag(areas)) {
        out.bytes(area->record.data(), 376);
        out.linkSlot();   // links
        out.zeros(8);     // reserved
        out.linkSlot();   // next
        out.linkSlot();   // previous

        out.addressList(keptAreaLinks(area->links));
    }
    return out.file;
}

// Each new node takes 286 bytes. Old byte 87 is not copied but decides the third letter set, and
// the last four old bytes, 94 to 97, are left out.
ExpectedFile expectedNodeFile(const std::vector<std::array<Byte, 98>>& nodes)
{
    static constexpr char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    Builder out;
    for (const std::array<Byte, 98>* node : firstNodesByAddress(nodes)) {
        const Byte* old = node->data();
        out.bytes(old, 20 + 27 + 27);  // address, letterSet1, letterSet2

        std::array<Byte, 27> letterSet3{};
        // The alphabet goes in first, with its NUL, because the bytes behind the end of the text
        // are compared too. For a first set "ABC" the field becomes "ABC", a NUL, then "EFG" up to
        // "Z" and the last NUL.
        std::memcpy(letterSet3.data(), letters, 27);
        if (old[87] != 0) {
            // Reading at most 26 letters leaves room for the NUL at index 26, the last byte of the
            // field.
            const std::string set1 = textOf(old + 20, 26);
            std::memcpy(letterSet3.data(), set1.data(), set1.size());
            letterSet3[set1.size()] = 0;
        } else {
            letterSet3[0] = 0;
        }
        out.bytes(letterSet3.data(), 27);
        out.zeros(128);          // text128
        out.bytes(old + 74, 10); // bytes10
        out.zeros(30);           // text30
        out.bytes(old + 84, 3);  // bytes3
        out.bytes(old + 88, 6);  // settings
        out.linkSlot();          // next
        out.linkSlot();          // previous
    }
    return out.file;
}

// The same choice of entries, but in the old layout: only the address list is thinned, while the
// record and the items pass through unchanged.
std::vector<Byte> keptOldConfigFile(const OldConfig& config)
{
    OldConfig kept = config;
    kept.addresses = keptConfigAddresses(config.addresses);
    return oldConfigFile(kept);
}

std::vector<Byte> keptOldAreaFile(const std::vector<OldArea>& areas)
{
    std::vector<OldArea> kept;
    for (const OldArea* area : firstAreasByTag(areas)) {
        kept.push_back({area->record, keptAreaLinks(area->links)});
    }
    return oldAreaFile(kept);
}

std::vector<Byte> keptOldNodeFile(const std::vector<std::array<Byte, 98>>& nodes)
{
    std::vector<std::array<Byte, 98>> kept;
    for (const std::array<Byte, 98>* node : firstNodesByAddress(nodes)) {
        kept.push_back(*node);
    }
    return oldNodeFile(kept);
}

// Returns an empty text for a match, else the first difference. The sizes are compared first,
// which keeps the index below within all three vectors.
std::string compareWithExpected(const ExpectedFile& expected, const std::vector<Byte>& actual)
{
    if (actual.size() != expected.bytes.size()) {
        return "size " + std::to_string(actual.size()) + ", expected " + std::to_string(expected.bytes.size());
    }
    for (std::size_t i = 0; i < actual.size(); ++i) {
        if (!expected.ignored[i] && actual[i] != expected.bytes[i]) {
            return "byte " + std::to_string(i) + " is " + std::to_string(actual[i]) + ", expected " +
                   std::to_string(expected.bytes[i]);
        }
    }
    return {};
}

}  // namespace zumgrade::sample
