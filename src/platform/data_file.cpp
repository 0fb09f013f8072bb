#include "platform/data_file.h"

#include <sys/stat.h>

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

std::size_t bytesLeftIn(std::FILE* file)
{
    struct stat info{};
    const long position = std::ftell(file);
    if (position < 0 || fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= position) {
        return 0;
    }
    return static_cast<std::size_t>(info.st_size - position);
}

}  // namespace zumgrade
