#include "platform/temporary_names.h"

#include <algorithm>
#include <cerrno>
#include <random>

#include "platform/directory_handle.h"
#include "platform/file_system.h"
#include "platform/path_parts.h"

namespace zumgrade {
namespace {

constexpr std::string_view prefix = ".zumgrade-";
constexpr std::size_t randomLength = 6;
constexpr std::string_view randomAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

bool isAlphanumeric(char c)
{
    return randomAlphabet.find(c) != std::string_view::npos;
}

}  // namespace

std::string temporaryNameFor(std::string_view finalName)
{
    static std::minstd_rand generator(std::random_device{}());
    const PathParts parts = splitPath(finalName);
    std::string name = std::string(parts.directory) + std::string(prefix) + std::string(parts.name) + "-";
    std::uniform_int_distribution<std::size_t> pick(0, randomAlphabet.size() - 1);
    for (std::size_t i = 0; i < randomLength; ++i) {
        name += randomAlphabet[pick(generator)];
    }
    return name;
}

bool isTemporaryName(std::string_view entryName)
{
    // The prefix, a final name of at least one character, a dash, six random characters.
    if (entryName.size() < prefix.size() + 2 + randomLength || !entryName.starts_with(prefix)
        || entryName.find('/') != std::string_view::npos) {
        return false;
    }
    const std::string_view tail = entryName.substr(entryName.size() - randomLength - 1);
    return tail[0] == '-' && std::all_of(tail.begin() + 1, tail.end(), isAlphanumeric);
}

std::vector<std::string> findTemporaries(const std::string& directory)
{
    std::vector<std::string> found;
    const DirectoryHandle dir = openDirectory(directory.c_str());
    if (!dir) {
        return found;
    }
    const std::string dirPart = directory == "." ? std::string() : directory + "/";
    while (const dirent* entry = fs::readDirectory(dir.get())) {
        if (isTemporaryName(entry->d_name)) {
            found.push_back(dirPart + entry->d_name);
        }
    }
    std::sort(found.begin(), found.end());
    return found;
}

Outcome removeTemporaries(const std::string& directory, std::vector<std::string>* removed)
{
    Outcome result;
    for (const std::string& path : findTemporaries(directory)) {
        if (fs::unlink(path.c_str()) == 0) {
            if (removed != nullptr) {
                removed->push_back(path);
            }
        } else if (result.ok() && errno != ENOENT) {
            result = Outcome::failure(errno);
        }
    }
    return result;
}

}  // namespace zumgrade
