#include "platform/data_file.h"

#include "platform/case_blind_names.h"

namespace zumgrade {

FilePtr openForReading(std::string_view name)
{
    const ResolvedName resolved = resolveCaseBlind(name);
    if (resolved.lookup != NameLookup::found) {
        return nullptr;
    }
    return FilePtr(std::fopen(resolved.name.c_str(), "rb"));
}

}  // namespace zumgrade
