#include "terminal/terminal_type.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace zumgrade {
namespace {

// Where Debian's terminal library looks when nothing in the environment says otherwise.
constexpr std::array systemDirectories = {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"};

// A compiled entry: a header of six little-endian 16-bit numbers (magic, size of the names,
// counts of the booleans, numbers and string capabilities, size of the string table), then the
// names, the booleans, a byte that aligns the numbers to an even offset, the numbers (16-bit, or
// 32-bit in the extended format), and one 16-bit offset per string capability (negative: absent
// or cancelled).
constexpr unsigned legacyMagic = 0432, extendedMagic = 01036;
constexpr std::size_t headerBytes = 12;
// Positions in the standard order of string capabilities.
constexpr std::size_t clearScreenCapability = 5, cursorAddressCapability = 10;
// Entries are a few kilobytes; anything much larger is not one.
constexpr std::size_t mostEntryBytes = 1 << 16;

struct FileCloser {
    void operator()(std::FILE* f) const noexcept { std::fclose(f); }
};

std::optional<std::vector<std::uint8_t>> readEntry(const std::string& path)
{
    // Not a data file of the installation: read directly, not through the file-system door.
    const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes(mostEntryBytes);
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file.get()));
    return bytes;
}

bool hasCursorControl(const std::vector<std::uint8_t>& entry)
{
    const auto word = [&entry](std::size_t at) -> int {
        return at + 2 <= entry.size() ? static_cast<std::int16_t>(entry[at] | entry[at + 1] << 8) : -1;
    };
    if (entry.size() < headerBytes) {
        return false;
    }
    const auto magic = static_cast<unsigned>(word(0));
    if (magic != legacyMagic && magic != extendedMagic) {
        return false;
    }
    const int names = word(2), booleans = word(4), numbers = word(6), strings = word(8);
    if (names < 0 || booleans < 0 || numbers < 0 || strings <= static_cast<int>(cursorAddressCapability)) {
        return false;
    }
    std::size_t at = headerBytes + static_cast<std::size_t>(names) + static_cast<std::size_t>(booleans);
    at += at % 2;
    at += static_cast<std::size_t>(numbers) * (magic == extendedMagic ? 4 : 2);
    return word(at + 2 * clearScreenCapability) >= 0 && word(at + 2 * cursorAddressCapability) >= 0;
}

}  // namespace

std::vector<std::string> terminfoDirectories()
{
    std::vector<std::string> directories;
    if (const char* own = std::getenv("TERMINFO"); own != nullptr && *own != '\0') {
        directories.emplace_back(own);
    }
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        directories.push_back(std::string(home) + "/.terminfo");
    }
    if (const char* list = std::getenv("TERMINFO_DIRS"); list != nullptr) {
        const std::string dirs = list;
        for (std::size_t start = 0;;) {
            const std::size_t end = dirs.find(':', start);
            const std::string dir = dirs.substr(start, end == std::string::npos ? end : end - start);
            if (dir.empty()) {
                directories.insert(directories.end(), systemDirectories.begin(), systemDirectories.end());
            } else {
                directories.push_back(dir);
            }
            if (end == std::string::npos) {
                break;
            }
            start = end + 1;
        }
    }
    directories.insert(directories.end(), systemDirectories.begin(), systemDirectories.end());
    return directories;
}

bool terminalTakesCursorControl(const std::optional<std::string>& term, const std::vector<std::string>& directories)
{
    // A name with a slash would reach outside the directories.
    if (!term || term->empty() || *term == "dumb" || term->find('/') != std::string::npos || *term == "." || *term == "..") {
        return false;
    }
    // Entries lie under the name's first character, or under its two hex digits on file systems
    // that ignore case.
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(term->front()));
    for (const std::string& dir : directories) {
        for (const std::string& sub : {std::string(1, term->front()), std::string(hex)}) {
            if (const auto entry = readEntry(dir + "/" + sub + "/" + *term)) {
                return hasCursorControl(*entry);
            }
        }
    }
    return false;
}

bool thisTerminalTakesCursorControl()
{
    static const bool takes = [] {
        const char* term = std::getenv("TERM");
        return terminalTakesCursorControl(term != nullptr ? std::optional<std::string>(term) : std::nullopt,
                                          terminfoDirectories());
    }();
    return takes;
}

}  // namespace zumgrade
