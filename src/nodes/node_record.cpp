/*
 * Builds the starting image of a new node; every route ends in the overload that takes a flavour
 * letter, which the others draw from the global configuration at each call.
 */
#include "nodes/node_record.h"

#include <string_view>

#include "config/config_record.h"

namespace zumgrade {

namespace {

// The default letter set with its terminator: all 27 bytes of the field.
constexpr std::string_view defaultLetterSet{"ABCDEFGHIJKLMNOPQRSTUVWXYZ", 27};
// 26 letters plus the literal's own NUL make 27, so the copy loop, bounded by the field's size,
// stays inside the view.
static_assert(defaultLetterSet.size() == sizeof(Bytes<27>));

void setDefaultLetters(Bytes<27>& field)
{
    for (std::size_t i = 0; i < field.size(); ++i) {
        field[i] = static_cast<std::uint8_t>(defaultLetterSet[i]);
    }
}

}  // namespace

NodeRecord nodeRecordDefaults(std::uint8_t flavour)
{
    // The empty braces zero the whole record, so the address, remaining texts and link slots need
    // no lines below.
    NodeRecord record{};
    record.settings[2] = 1;
    record.settings[3] = 'A';
    record.settings[4] = 'A';
    record.settings[5] = flavour;
    setDefaultLetters(record.letterSet1);
    setDefaultLetters(record.letterSet2);
    setDefaultLetters(record.letterSet3);
    return record;
}

std::uint8_t configuredFlavour(const ConfigRecord& config)
{
    return defaultFlavourLetter(config.image);
}

NodeRecord nodeRecordDefaults()
{
    return nodeRecordDefaults(configuredFlavour(currentConfig()));
}

std::unique_ptr<NodeRecord> newNodeRecord()
{
    return std::make_unique<NodeRecord>(nodeRecordDefaults());
}

}  // namespace zumgrade
