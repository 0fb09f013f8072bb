/*
 * Builds a sample data set in memory from a seed and turns it into the bytes of the three old
 * files. One random generator runs through the configuration, the nodes and then the areas, so
 * adding or removing a single draw changes everything made after it. Nodes come before areas
 * because the areas take their links from them. The records are mostly filled with random bytes
 * first and then given their known fields, and repeats are planted for the conversion to drop. The
 * functions that produce file bytes use no randomness and also serve data sets built elsewhere.
 */
#include "old_data_set.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string_view>
#include <system_error>

namespace zumgrade::sample {
namespace {

using Random = std::mt19937;

template <std::size_t N>
void put16(std::array<Byte, N>& bytes, std::size_t offset, int value)
{
    const auto bits = static_cast<std::uint16_t>(value);  // two's complement, low byte first
    bytes[offset] = static_cast<Byte>(bits & 0xFF);
    bytes[offset + 1] = static_cast<Byte>(bits >> 8);
}

// Uses one draw for each byte and keeps its low eight bits, so the width also decides how far the
// generator moves on.
template <std::size_t N>
void fillRandom(std::array<Byte, N>& bytes, std::size_t offset, std::size_t width, Random& random)
{
    for (std::size_t i = 0; i < width; ++i) {
        bytes[offset + i] = static_cast<Byte>(random());
    }
}

// A text with its NUL, the rest of the field left as it stands (random where the caller filled it
// so, to show that the bytes behind a text's end travel with the record).
template <std::size_t N>
void putText(std::array<Byte, N>& bytes, std::size_t offset, std::size_t width, std::string_view text)
{
    // A text that is too long is cut to leave room for the NUL, so the width must be at least 1.
    // "FILES.BBS" in a field of 80 takes nine bytes and a NUL and leaves the other 70 alone.
    const std::size_t length = std::min(text.size(), width - 1);
    std::copy_n(text.begin(), length, bytes.begin() + static_cast<std::ptrdiff_t>(offset));
    bytes[offset + length] = 0;
}

// The domain field is filled with random bytes before the text goes in, so two addresses with
// equal numbers and domain usually still differ behind the NUL. Comparing them as raw bytes would
// miss such repeats.
AddressBytes address(int zone, int net, int node, int point, std::string_view domain, Random& random)
{
    std::array<Byte, 20> a{};
    fillRandom(a, 8, 12, random);
    put16(a, 0, zone);
    put16(a, 2, net);
    put16(a, 4, node);
    put16(a, 6, point);
    putText(a, 8, 12, domain);
    return a;
}

// The list must not be empty, since the remainder is taken by its size.
std::string_view pick(const std::vector<std::string_view>& choices, Random& random)
{
    return choices[random() % choices.size()];
}

// The repeated entry is a weight: three picks in five give "fidonet" and one in five gives no
// domain.
const std::vector<std::string_view> domains{"fidonet", "fidonet", "fidonet", "", "othernet"};

OldConfig makeConfig(Random& random)
{
    OldConfig config;
    auto& r = config.record;
    // This has to come first, as the lines below overwrite parts of the random record with known
    // values.
    fillRandom(r, 0, r.size(), random);
    put16(r, 0, 1);
    put16(r, 2, 2);
    putText(r, 10, 80, "%12NAME% [00] %DESC%");
    putText(r, 90, 80, "FILES.BBS");
    // The flag is 5 and not 1 when set, which shows that the conversion tests for non-zero instead
    // of copying the byte.
    r[170] = random() % 2 ? 5 : 0;
    for (std::size_t i = 171; i < 178; ++i) {
        r[i] = static_cast<Byte>(random() % 2);
    }
    putText(r, 178, 662, "H");  // defaultFlavour
    // These four text fields are cleared as a whole, so the one at 1000, which gets no text below,
    // is empty, and the others have zeros behind their ends.
    std::fill_n(r.begin() + 840, 320, 0);
    putText(r, 840, 80, ".\\ZUMUNKN.TXT");
    putText(r, 920, 80, ".\\ZUMPASS.TXT");
    putText(r, 1080, 80, ".\\ZUMHELP.TXT");
    for (std::size_t slot = 0; slot < 10; ++slot) {
        // Each slot is 338 bytes long and starts with a 2-byte word; the letters sit 44 bytes
        // behind it. For slot 1 that is 1880 + 338 + 46 = 2264.
        putText(r, 1880 + 338 * slot + 2 + 44, 27, "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    }

    config.addresses = {
        address(2, 250, 101, 0, "fidonet", random),
        address(2, 250, 101, 1, "fidonet", random),
        address(21, 1, 100, 0, "othernet", random),
        address(2, 250, 101, 0, "", random),         // equal to the first: dropped
        address(2, 250, 101, 0, "fidonet", random),  // the first again: dropped
        address(2, 250, 101, 0, "zzznet", random),   // same numbers, other domain: kept
    };
    // Gives three to five items, with random contents throughout.
    config.items.resize(3 + random() % 3);
    for (auto& item : config.items) {
        fillRandom(item, 0, item.size(), random);
    }
    return config;
}

std::vector<std::array<Byte, 98>> makeNodes(std::size_t count, Random& random)
{
    // Distinct numbers by construction, then shuffled: every node list load sees disorder.
    std::vector<std::array<Byte, 98>> unique(count);
    const std::vector<std::string_view> letterSets{"ABCDEFGHIJKLMNOPQRSTUVWXYZ", "ABC", "AB", ""};
    for (std::size_t i = 0; i < count; ++i) {
        auto& n = unique[i];
        fillRandom(n, 0, n.size(), random);
        // The index is split over zone, net and node so that no two are alike: 0 to 3 give zones 1
        // to 4 in net 100, and 4 starts again at zone 1 in net 101. The net stays at or below
        // 30099, which fits a signed 16-bit field.
        const int zone = 1 + static_cast<int>(i % 4);
        const int net = 100 + static_cast<int>((i / 4) % 30000);
        const int node = 1 + static_cast<int>(i / (4 * 30000));
        // About one node in eight gets a point from 1 to 20. Uniqueness does not depend on it.
        const int point = random() % 8 == 0 ? static_cast<int>(1 + random() % 20) : 0;
        const auto a = address(zone, net, node, point, pick(domains, random), random);
        std::copy(a.begin(), a.end(), n.begin());
        putText(n, 20, 27, pick(letterSets, random));
        putText(n, 47, 27, pick(letterSets, random));
        // Both 1 and 255 count as set, so the conversion has to test for non-zero.
        const Byte flags[] = {0, 1, 255};
        n[87] = flags[random() % 3];
        n[88] = static_cast<Byte>(random() % 2);
        n[89] = static_cast<Byte>(random() % 2);
        n[90] = static_cast<Byte>(random() % 2);
        n[91] = 'A';
        n[92] = 'A';
        n[93] = static_cast<Byte>("CDH"[random() % 3]);
    }
    if (count > 0) {
        // One node keyed by wildcards, which sort before every plain number.
        put16(unique[0], 2, -1);
        put16(unique[0], 4, -1);
    }
    std::shuffle(unique.begin(), unique.end(), random);

    // About one in twenty nodes is followed later by a repeat of an earlier address with another
    // domain and other settings; the conversion keeps the first.
    std::vector<std::array<Byte, 98>> nodes;
    nodes.reserve(count + count / 16);
    for (const auto& n : unique) {
        nodes.push_back(n);
        if (random() % 20 == 0) {
            // The copy may be taken from the node just added, so there is always one to choose.
            // Only the domain and the bytes from 20 on are changed; the numbers stay, and they are
            // what makes it a repeat.
            auto repeat = nodes[random() % nodes.size()];
            fillRandom(repeat, 20, 78, random);
            putText(repeat, 8, 12, "repeatnet");
            nodes.push_back(repeat);
        }
    }
    return nodes;
}

std::vector<OldArea> makeAreas(std::size_t count, std::size_t linksPerArea,
                               const std::vector<std::array<Byte, 98>>& nodes, Random& random)
{
    const std::vector<std::string_view> groups{"NEWFILES", "UTIL", "GAMES", "DOCS", "NODELIST", "SOURCE", "pics"};
    const std::vector<std::string_view> descriptions{"New uploads", "Utilities", "Games and demos",
                                                     "Documents", "Weekly node lists", "Program sources"};
    std::vector<OldArea> unique(count);
    for (std::size_t i = 0; i < count; ++i) {
        auto& r = unique[i].record;
        fillRandom(r, 0, r.size(), random);
        char tag[64];  // at most 8 + 1 + 9 characters: within the 20 of a tag for any count we make
        // The index makes each tag unique before repeats are added. The format needs
        // NUL-terminated text, which holds because the groups are string literals.
        std::snprintf(tag, sizeof tag, "%.8s_%zu", pick(groups, random).data(), i);
        putText(r, 0, 21, tag);
        putText(r, 21, 21, "FILES");
        putText(r, 42, 80, pick(descriptions, random));
        char path[80];
        std::snprintf(path, sizeof path, "C:\\FILES\\%s", tag);
        putText(r, 122, 80, path);
        putText(r, 202, 80, "%12NAME% [00] %DESC%");
        putText(r, 282, 80, "FILES.BBS");
        for (std::size_t s = 362; s < 370; ++s) {
            r[s] = static_cast<Byte>(random() % 2);
        }

        auto& links = unique[i].links;
        // The count runs from half of linksPerArea to about one and a half times it: for 6, from 3
        // to 9. Without nodes there is nothing to link to, and the check also avoids a remainder
        // by zero below.
        const std::size_t n = nodes.empty() ? 0 : linksPerArea / 2 + random() % (linksPerArea + 1);
        for (std::size_t k = 0; k < n; ++k) {
            // Nodes that are repeats can be drawn too, so an area may get the same numbers under
            // two domains even without the cases planted below.
            const auto& node = nodes[random() % nodes.size()];
            AddressBytes a;
            std::copy_n(node.begin(), 20, a.begin());
            links.push_back(a);
            if (random() % 8 == 0) {
                links.push_back(a);  // a repeat: dropped
            }
            if (random() % 16 == 0) {
                AddressBytes other = a;
                putText(other, 8, 12, "zzznet");  // same numbers, other domain: dropped in an area
                links.push_back(other);
            }
        }
    }
    // The tags were made in index order; shuffling makes sure that the stored order is not the
    // sorted one.
    std::shuffle(unique.begin(), unique.end(), random);

    std::vector<OldArea> areas;
    areas.reserve(count + count / 8);
    for (const auto& area : unique) {
        areas.push_back(area);
        if (random() % 10 == 0) {
            // A later area with the tag of an earlier one, and other contents: dropped.
            OldArea repeat = areas[random() % areas.size()];
            // The fill starts behind the 21 bytes of the tag, so the tag stays equal while the
            // rest differs. With half the links as well, keeping the wrong one of the two would
            // show in the result.
            fillRandom(repeat.record, 21, 375, random);
            repeat.links.resize(repeat.links.size() / 2);
            areas.push_back(repeat);
        }
    }
    return areas;
}

// A 1 announces each 20-byte address and a 0 ends the list, so a reader needs no count in advance.
void appendAddressList(std::vector<Byte>& out, const std::vector<AddressBytes>& list)
{
    for (const auto& a : list) {
        out.push_back(1);
        out.insert(out.end(), a.begin(), a.end());
    }
    out.push_back(0);
}

// Writes the whole file into a name that is free ("x": a file of that name is never replaced);
// a failure names the file and gives the system's reason.
void writeFile(const std::string& path, const std::vector<Byte>& bytes)
{
    std::FILE* out = std::fopen(path.c_str(), "wbx");
    // An empty vector counts as written, since zero bytes were asked for and zero written; a set
    // without nodes thus gives an empty file.
    bool written = out != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    // The error is saved before fclose, which may change errno.
    int error = errno;
    // The file is closed even after a failed write. A failing close counts as well, because
    // buffered bytes may reach the system only then, but it does not hide an earlier error.
    if (out != nullptr && std::fclose(out) != 0 && written) {
        written = false;
        error = errno;
    }
    if (!written) {
        throw std::system_error(error, std::generic_category(), "cannot write " + path);
    }
}

}  // namespace

OldDataSet makeSampleDataSet(const SampleSize& size)
{
    Random random(size.seed);
    OldDataSet set;
    set.config = makeConfig(random);
    set.nodes = makeNodes(size.nodes, random);
    set.areas = makeAreas(size.areas, size.linksPerArea, set.nodes, random);
    return set;
}

// The items use the same 1 and 0 markers as the addresses, so a configuration with neither ends in
// two 0 bytes.
std::vector<Byte> oldConfigFile(const OldConfig& config)
{
    std::vector<Byte> out(config.record.begin(), config.record.end());
    appendAddressList(out, config.addresses);
    for (const auto& item : config.items) {
        out.push_back(1);
        out.insert(out.end(), item.begin(), item.end());
    }
    out.push_back(0);
    return out;
}

// There is no count and no end mark: the areas follow one another up to the end of the file, and
// no areas give an empty file.
std::vector<Byte> oldAreaFile(const std::vector<OldArea>& areas)
{
    std::vector<Byte> out;
    for (const auto& area : areas) {
        out.insert(out.end(), area.record.begin(), area.record.end());
        appendAddressList(out, area.links);
    }
    return out;
}

// The file is nothing but 98-byte records, so 40 nodes make 3920 bytes.
std::vector<Byte> oldNodeFile(const std::vector<std::array<Byte, 98>>& nodes)
{
    std::vector<Byte> out;
    out.reserve(nodes.size() * 98);
    for (const auto& node : nodes) {
        out.insert(out.end(), node.begin(), node.end());
    }
    return out;
}

void writeOldFiles(const OldDataSet& set, const std::string& directory)
{
    std::error_code error;
    // A directory that already exists is not an error here. The three names must be free, though,
    // as writeFile replaces nothing; the command-line tool removes the old files first when it is
    // given --force.
    std::filesystem::create_directories(directory, error);
    if (error) {
        throw std::system_error(error, "cannot create " + directory);
    }
    writeFile(directory + "/ZUMEK.CFG", oldConfigFile(set.config));
    writeFile(directory + "/ZUMEK.ARE", oldAreaFile(set.areas));
    writeFile(directory + "/ZUMEK.NOD", oldNodeFile(set.nodes));
}

}  // namespace zumgrade::sample
