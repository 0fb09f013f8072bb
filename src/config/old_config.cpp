#include "config/old_config.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <span>
#include <vector>

#include "address/address_list.h"
#include "address/stream_words.h"
#include "config/config_record.h"
#include "config/old_config_record.h"
#include "platform/data_file.h"

namespace zumgrade {

namespace {

// The fields are read one by one in the order of OldConfigImage, straight into their new places.
constexpr int oldWordsBehindVersion = sizeof(OldConfigImage::oldWords) / sizeof(le16);
constexpr int oldItemSize = sizeof(OldConfigItem);  // itemData, then the old two-byte link
static_assert(std::size(OldConfigImage{}.slots) == std::size(ConfigImage{}.slots));

// Reads up to field.size() bytes into the field. A block cut short by the end of the file keeps
// the bytes that were there; the rest of it stays as it was (zero after the record was cleared).
void readBlock(std::FILE* in, std::span<std::uint8_t> field)
{
    // Fewer bytes than the field holds is no error here, so the count is deliberately unused.
    [[maybe_unused]] const std::size_t count = std::fread(field.data(), 1, field.size(), in);
}

// A single byte; beyond the end of the file it is taken as 0xFF, the end-of-file indication of a
// one-byte read kept as a byte.
std::uint8_t readSingleByte(std::FILE* in) { return static_cast<std::uint8_t>(std::fgetc(in)); }

// How many bytes the stream still holds; they are read to count them.
std::uint64_t countRest(std::FILE* in)
{
    char block[4096];
    std::uint64_t count = 0;
    for (std::size_t got; (got = std::fread(block, 1, sizeof block, in)) > 0;) {
        count += got;
    }
    return count;
}

}  // namespace

OldConfigRead readOldConfigFile(std::FILE* in, ConfigRecord& config)
{
    config = ConfigRecord{};
    ConfigImage& image = config.image;
    OldConfigRead read;

    // In a file shorter than four bytes a missing number is what readWord yields at the end of a
    // file (0), so the minor number comes out as 1 and the file is refused.
    image.versionMajor = readWord(in);
    image.versionMinor = static_cast<std::int16_t>(readWord(in) + 1);
    read.versionMajor = image.versionMajor.value();
    read.versionMinor = image.versionMinor.value() - 1;
    if (image.versionMinor != 3) {
        return read;
    }
    read.versionFits = true;

    for (int i = 0; i < oldWordsBehindVersion; ++i) {
        (void)readWord(in);  // three old words where the new record has its two link slots
    }
    readBlock(in, image.filesListFormat);
    readBlock(in, image.filesListName);

    // switches[0] has no old counterpart and stays 0.
    image.switches[1] = readSingleByte(in) != 0 ? 1 : 2;
    for (std::size_t i = 2; i < image.switches.size(); ++i) {
        image.switches[i] = readSingleByte(in);
    }

    readBlock(in, image.settingsBlock);
    // The four 80-byte texts lie next to each other in both layouts.
    readBlock(in, image.unknTextFile);
    readBlock(in, image.passTextFile);
    readBlock(in, image.otherText);
    readBlock(in, image.helpTextFile);
    readBlock(in, image.settingsBlock2);
    // extensionBlock has no old counterpart and stays zero.

    for (ConfigSlot& slot : image.slots) {
        (void)readWord(in);  // the old two-byte slot word; slotWord stays 0
        readBlock(in, slot.slotData);
    }
    if (std::feof(in)) {
        read.damage.fixedPartCutShort = true;  // the rest of the record stays zero
        return read;
    }

    config.addresses = readAddressList(in, 0);
    if (std::feof(in)) {
        read.damage.listCutShort = true;
        return read;
    }

    for (int marker = std::fgetc(in); marker != 0; marker = std::fgetc(in)) {
        OldConfigItem oldItem;
        if (marker == EOF || std::fread(&oldItem, 1, oldItemSize, in) != oldItemSize) {
            // The chain ends with the file: an item cut short is dropped, the ones before it stay.
            read.damage.listCutShort = !std::ferror(in);
            return read;
        }
        ConfigItemImage item{};
        item.itemData = oldItem.itemData;
        config.items.push_back(item);  // the old link bytes are dropped
    }
    read.damage.trailingBytes = countRest(in);
    return read;
}

OldConfigRead readOldConfigFile(std::FILE* in)
{
    return readOldConfigFile(in, globalConfig());
}

OldConfigRead readOldConfig(ReadReport& report)
{
    return readDataFile(oldConfigFileName, report, [](std::FILE* in, std::uint64_t, InputDamage& damage) {
        OldConfigRead read = readOldConfigFile(in);
        damage = read.damage;
        return read;
    });
}

int loadOldConfig()
{
    ReadReport report;
    const OldConfigRead read = readOldConfig(report);
    return report.outcome && read.versionFits ? 1 : 0;
}

int loadOldConfig(std::FILE* in)
{
    return readOldConfigFile(in).versionFits ? 1 : 0;
}


OldConfigFile downgradeConfig(const ConfigRecord& config, const OldConfigFile* kept)
{
    const ConfigImage& image = config.image;
    OldConfigFile old;
    OldConfigImage& to = old.image;
    to.versionMajor = image.versionMajor.value();
    to.versionMinor = static_cast<std::int16_t>(image.versionMinor.value() - 1);
    if (kept != nullptr) {
        std::copy(std::begin(kept->image.oldWords), std::end(kept->image.oldWords), std::begin(to.oldWords));
    }
    to.filesListFormat = image.filesListFormat;
    to.filesListName = image.filesListName;

    // switches[1] is 1 for a non-zero flag and 2 for a zero one; any other value has no flag that
    // gives it, and is taken as the non-zero flag's.
    const bool keptFlagFits = kept != nullptr && kept->image.flag[0] != 0 && image.switches[1] == 1;
    to.flag[0] = image.switches[1] == 2 ? 0 : keptFlagFits ? kept->image.flag[0] : 1;
    std::copy(image.switches.begin() + 2, image.switches.end(), to.switches.begin());

    to.settingsBlock = image.settingsBlock;
    to.unknTextFile = image.unknTextFile;
    to.passTextFile = image.passTextFile;
    to.otherText = image.otherText;
    to.helpTextFile = image.helpTextFile;
    to.settingsBlock2 = image.settingsBlock2;
    for (std::size_t i = 0; i < std::size(to.slots); ++i) {
        if (kept != nullptr) {
            to.slots[i].slotWord = kept->image.slots[i].slotWord;
        }
        to.slots[i].slotData = image.slots[i].slotData;
    }

    const std::span<const NetAddress> addresses = addressListEntries(config.addresses);
    old.addresses.assign(addresses.begin(), addresses.end());
    old.items.resize(config.items.size());
    for (std::size_t i = 0; i < config.items.size(); ++i) {
        old.items[i].itemData = config.items[i].itemData;
        if (kept != nullptr && i < kept->items.size()) {
            old.items[i].oldLink = kept->items[i].oldLink;
        }
    }
    return old;
}

std::vector<std::uint8_t> oldConfigFileBytes(const OldConfigFile& old)
{
    constexpr std::size_t entryBytes = 1 + sizeof(NetAddress);
    std::vector<std::uint8_t> bytes;
    bytes.reserve(sizeof old.image + entryBytes * old.addresses.size() + 1 + (1 + oldItemSize) * old.items.size() + 1);
    const auto append = [&bytes](const auto& image) {
        const auto* from = reinterpret_cast<const std::uint8_t*>(&image);
        bytes.insert(bytes.end(), from, from + sizeof image);
    };
    append(old.image);
    for (const NetAddress& address : old.addresses) {
        bytes.push_back(1);
        append(address);
    }
    bytes.push_back(0);
    for (const OldConfigItem& item : old.items) {
        bytes.push_back(1);
        append(item);
    }
    bytes.push_back(0);
    return bytes;
}

OldConfigFile readOldConfigFileAsStored(std::FILE* in)
{
    OldConfigFile old;
    if (std::fread(&old.image, 1, sizeof old.image, in) != sizeof old.image) {
        return old;  // the bytes the file does not hold stay zero
    }
    // The list and the chain as the conversion reads them: any non-zero marker announces an entry.
    for (int marker = std::fgetc(in); marker != 0 && marker != EOF; marker = std::fgetc(in)) {
        NetAddress address;
        if (std::fread(&address, sizeof address, 1, in) != 1) {
            return old;
        }
        old.addresses.push_back(address);
    }
    for (int marker = std::fgetc(in); marker != 0 && marker != EOF; marker = std::fgetc(in)) {
        OldConfigItem item;
        if (std::fread(&item, sizeof item, 1, in) != 1) {
            return old;
        }
        old.items.push_back(item);
    }
    return old;
}

}  // namespace zumgrade
