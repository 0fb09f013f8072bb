/*
 * Builds an old configuration file in memory from a model, which callers usually start from
 * emptyOldConfig and then fill in.
 */
#include "old_config_writer.h"

#include "support/record_bytes.h"

namespace zumgrade::test {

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
    // Per address a marker and 20 bytes, per item a marker and 96, and 2 for the closing zeros.
    out.reserve(sizeof model.image + 21 * model.addresses.size() + 97 * model.items.size() + 2);
    appendImage(out, model.image);
    appendBytes(out, addressListBytes(model.addresses));
    for (const OldConfigItem& item : model.items) {
        out.push_back(model.itemMarker);
        appendImage(out, item);
    }
    out.push_back(0);
    return out;
}

}  // namespace zumgrade::test
