/*
 * Hands a data file to the downgrade for its kind, with the flavour going to node files alone, and
 * takes the flavour letter from a current configuration.
 */
#include "downgrade/downgraded_file.h"

#include "config/config_record.h"
#include "downgrade/downgrade_kinds.h"

namespace zumgrade {

DowngradeOutcome downgradeFile(FileKind kind, const InputFile& current, const InputFile* kept, std::uint8_t flavour,
                               std::FILE* out, const LossSink& lost, const std::function<void()>& afterBlock)
{
    switch (kind) {
    case FileKind::config: return downgradeConfigFile(current, kept, out, lost, afterBlock);
    case FileKind::areas: return downgradeAreaFile(current, kept, out, lost, afterBlock);
    case FileKind::nodes: return downgradeNodeFile(current, kept, flavour, out, lost, afterBlock);
    }
    return {};
}

std::uint8_t flavourOfCurrentConfig(const InputFile& currentConfig)
{
    ConfigImage image;
    // The read leaves the stream behind the record, so a later sequential read through the same
    // handle starts there, not at the beginning.
    if (std::fread(&image, sizeof image, 1, currentConfig.get()) != 1) {
        return 0;
    }
    return defaultFlavourLetter(image);
}

}  // namespace zumgrade
