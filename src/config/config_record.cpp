#include "config/config_record.h"

#include <algorithm>
#include <span>
#include <string_view>

namespace zumgrade {

ConfigRecord& globalConfig()
{
    static ConfigRecord config;
    return config;
}

const ConfigRecord& currentConfig() { return globalConfig(); }

namespace {

// Stores `text` and its NUL at the start of `field`; the field must be wider than the text.
void putText(std::span<std::uint8_t> field, std::string_view text)
{
    std::copy(text.begin(), text.end(), field.begin());
    field[text.size()] = 0;
}

// The byte of settingsBlock at record offset 583, which a fresh configuration sets to 1.
constexpr std::size_t freshSettingOffsetInBlock = 583 - offsetof(ConfigImage, settingsBlock);

}  // namespace

ConfigRecord freshConfig()
{
    ConfigRecord config;
    ConfigImage& image = config.image;
    image.versionMajor = 1;
    image.versionMinor = 3;
    putText(image.filesListFormat, "%12NAME% [00] %DESC%");
    putText(image.filesListName, "FILES.BBS");
    image.switches = {0, 1, 1, 1, 1, 1, 1, 0, 0};
    putText(image.settingsBlock, "H");  // defaultFlavour
    image.settingsBlock[freshSettingOffsetInBlock] = 1;
    putText(image.unknTextFile, ".\\ZUMUNKN.TXT");
    putText(image.passTextFile, ".\\ZUMPASS.TXT");
    putText(image.helpTextFile, ".\\ZUMHELP.TXT");
    for (ConfigSlot& slot : image.slots) {
        putText(std::span(slot.slotData).subspan(letterSetOffsetInSlotData, letterSetWidth),
                "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    }
    config.addresses = newAddressList();
    return config;
}

}  // namespace zumgrade
