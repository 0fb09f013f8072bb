// The configuration: read whole as it stands, downgraded, written out, and converted again from
// the written bytes by the run's own reader to find what it would lose.
#include <cerrno>
#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "address/address_list.h"
#include "config/config_record.h"
#include "config/old_config.h"
#include "downgrade/block_output.h"
#include "downgrade/downgrade_kinds.h"
#include "downgrade/field_losses.h"
#include "downgrade/value_text.h"

namespace zumgrade {
namespace {

// The current configuration as its file holds it: the record, every address of its list as
// stored (repeats included), the items of its chain.
struct StoredConfig {
    ConfigImage image{};
    std::vector<NetAddress> addresses;
    std::vector<ConfigItemImage> items;
};

// Reads the current configuration as the current loader does, but keeps the addresses that the
// loader drops as repeats. Fails for a file shorter than the record and for a version other
// than 1.3. `damage` receives a list or chain cut short and the bytes behind the chain.
Result<StoredConfig> readStoredConfig(std::FILE* in, InputDamage& damage)
{
    StoredConfig stored;
    if (std::fread(&stored.image, sizeof stored.image, 1, in) != 1) {
        damage.fixedPartCutShort = true;
        return Outcome::failure(EIO, "the file ends inside the configuration record");
    }
    const int major = stored.image.versionMajor.value();
    const int minor = stored.image.versionMinor.value();
    if (major != 1 || minor != 3) {
        return Outcome::failure(EPROTO, "Not of the 1.22P layout (version numbers " + std::to_string(major) + "." +
                                            std::to_string(minor) + ")");
    }
    stored.image.addresses = {};
    stored.image.items = {};
    // Any non-zero marker announces an entry or an item; 0 or the end of the file ends the list.
    int marker = std::fgetc(in);
    for (; marker != 0 && marker != EOF; marker = std::fgetc(in)) {
        NetAddress address;
        if (std::fread(&address, sizeof address, 1, in) != 1) {
            damage.listCutShort = true;
            return stored;
        }
        stored.addresses.push_back(address);
    }
    if (marker == EOF) {
        damage.listCutShort = true;
        return stored;
    }
    for (marker = std::fgetc(in); marker != 0 && marker != EOF; marker = std::fgetc(in)) {
        ConfigItemImage item{};
        if (std::fread(&item, sizeof item, 1, in) != 1) {
            damage.listCutShort = true;  // the item is dropped, the ones before it stay
            return stored;
        }
        item.next = {};
        stored.items.push_back(item);
    }
    for (char rest[4096]; const std::size_t got = std::fread(rest, 1, sizeof rest, in);) {
        damage.trailingBytes += got;
    }
    return stored;
}

// The configuration that the current loader makes of the stored one: the addresses of its list
// added in append mode, repeats dropped.
ConfigRecord loadedConfig(const StoredConfig& stored)
{
    ConfigRecord config;
    config.image = stored.image;
    for (const NetAddress& address : stored.addresses) {
        (void)addressListAdd(config.addresses, address, 0);
    }
    config.items = stored.items;
    return config;
}

// The configuration that the run converts from the old file's bytes.
ConfigRecord upgradedConfig(std::vector<std::uint8_t>& oldBytes)
{
    ConfigRecord upgraded;
    const FilePtr in(fmemopen(oldBytes.data(), oldBytes.size(), "rb"));
    if (in == nullptr) {
        throw std::bad_alloc();
    }
    (void)readOldConfigFile(in.get(), upgraded);
    return upgraded;
}

// Hands each field of `stored` that `upgraded` does not give back to `lose(record, field, value)`.
template <typename Lose>
void findLosses(const StoredConfig& stored, const ConfigRecord& upgraded, Lose&& lose)
{
    const auto inRecord = [&](const std::string& record) {
        return [&, record](const std::string& field, const std::string& value) { lose(record, field, value); };
    };
    if (imagesDiffer(stored.image, upgraded.image)) {
        forEachLostField(stored.image, upgraded.image, inRecord({}));
    }
    // The list keeps its order: each stored address must come back in its turn.
    const std::span<const NetAddress> back = addressListEntries(upgraded.addresses);
    std::size_t next = 0;
    for (const NetAddress& address : stored.addresses) {
        if (next < back.size() && !imagesDiffer(address, back[next])) {
            ++next;
        } else {
            lose(std::string{}, "addresses", addressText(address));
        }
    }
    for (std::size_t i = 0; i < stored.items.size(); ++i) {
        const std::string record = "item " + std::to_string(i + 1);
        if (i >= upgraded.items.size()) {
            lose(record, "itemData", hexText(stored.items[i].itemData));
        } else if (imagesDiffer(stored.items[i], upgraded.items[i])) {
            forEachLostField(stored.items[i], upgraded.items[i], inRecord(record));
        }
    }
}

}  // namespace

DowngradeOutcome downgradeConfigFile(const InputFile& current, const InputFile* kept, std::FILE* out,
                                     const LossSink& lost, const std::function<void()>& afterBlock)
{
    return outcomeOf([&](DowngradeOutcome& outcome) {
        Result<StoredConfig> stored = readStoredConfig(current.get(), outcome.damage);
        if (outcome.read = current.readOutcome(); !outcome.read) {
            return;
        }
        if (!stored) {
            outcome.read = stored.outcome();
            return;
        }
        const OldConfigFile keptConfig = readKeptFile(kept, [](const InputFile& in) {
            return readOldConfigFileAsStored(in.get());
        }, outcome);
        if (!outcome.read) {
            return;
        }
        // A kept file of another version (or none) holds nothing to recover.
        const bool keptFits = kept != nullptr && keptConfig.image.versionMinor.value() == 2;

        const ConfigRecord config = loadedConfig(*stored);
        std::vector<std::uint8_t> oldBytes = oldConfigFileBytes(downgradeConfig(config, keptFits ? &keptConfig : nullptr));
        findLosses(*stored, upgradedConfig(oldBytes),
                   [&](const std::string& record, const std::string& field, const std::string& value) {
                       ++outcome.losses;
                       if (lost) {
                           lost(FieldLoss{FileKind::config, record, field, value});
                       }
                   });
        BlockOutput output(out, afterBlock);
        output.append(oldBytes.data(), oldBytes.size());
        outcome.records = 1 + config.items.size();
        outcome.written = output.finish();
    });
}

}  // namespace zumgrade
