#include "old_config_writer.h"

namespace zumgrade::test {

namespace {

template <typename Image>
void append(std::vector<std::uint8_t>& out, const Image& image)
{
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&image);
    out.insert(out.end(), bytes, bytes + sizeof image);
}

}  // namespace

OldConfigFile emptyOldConfig()
{
    OldConfigFile model;
    model.image.versionMajor = 1;
    model.image.versionMinor = 2;
    return model;
}

std::vector<std::uint8_t> oldConfigBytes(const OldConfigFile& model)
{
    std::vector<std::uint8_t> out;
    out.reserve(sizeof model.image + 21 * model.addresses.size() + 97 * model.items.size() + 2);
    append(out, model.image);
    for (const NetAddress& address : model.addresses) {
        out.push_back(1);
        append(out, address);
    }
    out.push_back(0);
    for (const OldConfigItem& item : model.items) {
        out.push_back(model.itemMarker);
        append(out, item);
    }
    out.push_back(0);
    return out;
}

}  // namespace zumgrade::test
