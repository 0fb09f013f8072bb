#include "config/config_file.h"

#include <cerrno>
#include <cstdio>

#include "address/address_list.h"
#include "config/config_record.h"
#include "platform/atomic_file.h"
#include "platform/data_file.h"

namespace zumgrade {

namespace {

bool writeBytes(const void* data, std::size_t size, std::FILE* out)
{
    return std::fwrite(data, 1, size, out) == size;
}

bool writeByte(int byte, std::FILE* out) { return std::fputc(byte, out) != EOF; }

// Writes the record, the address list and the items; false at the first write that fails.
bool writeContent(ConfigRecord& config, std::FILE* out)
{
    ConfigImage image = config.image;
    image.addresses = {};
    image.items = {};
    if (!writeBytes(&image, sizeof image, out) || writeAddressList(config.addresses, out) != 1) {
        return false;
    }
    for (ConfigItemImage item : config.items) {
        item.next = {};
        if (!writeByte(1, out) || !writeBytes(&item, sizeof item, out)) {
            return false;
        }
    }
    return writeByte(0, out);
}

// The two ways a load fails; EPROTO marks the refusal, so that the caller can tell them apart.
Outcome recordCutShort() { return Outcome::failure(EIO, "the file ends inside the configuration record"); }
Outcome versionRefused() { return Outcome::failure(EPROTO, "the configuration is of another layout version"); }

}  // namespace

ConfigWritten writeConfig(const NewFilePlace& place)
{
    AtomicFileWriter writer(configFileName, place);
    if (!writer.ok()) {
        return {writer.outcome(), false};
    }
    // A failed write is not committed: the writer removes its temporary file and the old file stays.
    if (!writeContent(globalConfig(), writer.stream())) {
        writer.abandon();
        return {writer.outcome(), true};
    }
    return {writer.commit(), true};
}

bool writeConfig()
{
    return writeConfig(NewFilePlace{}).outcome.ok();
}

bool writeConfigTo(ConfigRecord& config, std::FILE* out)
{
    return writeContent(config, out);
}

Result<ConfigLoad> loadConfig(const OtherVersionQuestion& goOn)
{
    const InputFile file = openForReading(configFileName);
    if (!file) {
        globalConfig() = freshConfig();
        return ConfigLoad::fresh;
    }
    return loadConfig(file.get(), goOn);
}

Result<ConfigLoad> loadConfig(std::FILE* in, const OtherVersionQuestion& goOn)
{
    ConfigImage image{};
    if (std::fread(&image, sizeof image, 1, in) != 1) {
        return recordCutShort();
    }
    if (image.versionMajor != 1 || image.versionMinor != 3) {
        if (!goOn(image.versionMajor.value(), image.versionMinor.value())) {
            return versionRefused();
        }
        image.versionMajor = 1;
        image.versionMinor = 3;
    }

    // The link slots mean nothing in the file; in memory the list and the items are held apart.
    image.addresses = {};
    image.items = {};
    globalConfig().image = image;
    globalConfig().addresses = readAddressList(in, 0);
    globalConfig().items.clear();

    // Any non-zero marker announces an item; 0 or the end of the file ends the chain.
    for (int marker = std::fgetc(in); marker != 0 && marker != EOF; marker = std::fgetc(in)) {
        ConfigItemImage item{};
        if (std::fread(&item, sizeof item, 1, in) != 1) {
            return ConfigLoad::itemCutShort;  // it is dropped, the earlier ones stay
        }
        item.next = {};
        globalConfig().items.push_back(item);
    }
    return ConfigLoad::loaded;
}

bool otherVersionRefused(const Outcome& loaded)
{
    return loaded.errorNumber() == EPROTO;
}

}  // namespace zumgrade
