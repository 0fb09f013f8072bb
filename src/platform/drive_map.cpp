/*
 * Translates drive-letter paths into host paths, and the working directory back into a
 * drive-letter path. A process-wide table of 26 optional roots, built on first use with drive C
 * alone, decides which drives exist. mapDrive and unmapDrive change it, and each later lookup of a
 * drive sees the change. hostPath only rewrites text and never checks that the path exists, while
 * currentDirectoryOf asks the file system.
 */
#include "platform/drive_map.h"

#include <array>
#include <filesystem>
#include <system_error>

namespace zumgrade {
namespace {

// Counts from 1, while the table counts from 0, hence the "- 1" wherever this is an index.
constexpr int currentDrive = 3;  // C

// The root of each drive A to Z, without a trailing slash except for "/" itself.
std::array<std::optional<std::string>, 26>& roots()
{
    static std::array<std::optional<std::string>, 26> table = [] {
        std::array<std::optional<std::string>, 26> initial;
        initial[currentDrive - 1] = "/";
        return initial;
    }();
    return table;
}

std::optional<int> driveIndex(char letter)
{
    if (letter >= 'a' && letter <= 'z') {
        return letter - 'a';
    }
    if (letter >= 'A' && letter <= 'Z') {
        return letter - 'A';
    }
    return std::nullopt;
}

bool isSeparator(char c)
{
    return c == '\\' || c == '/';
}

std::string withSlashes(std::string_view path)
{
    std::string result(path);
    for (char& c : result) {
        if (c == '\\') {
            c = '/';
        }
    }
    return result;
}

std::string orDot(std::string path)
{
    return path.empty() ? std::string(".") : path;
}

// `rest` below `root`; leading separators of `rest` are dropped.
std::string underRoot(const std::string& root, std::string_view rest)
{
    while (!rest.empty() && isSeparator(rest.front())) {
        rest.remove_prefix(1);
    }
    if (rest.empty()) {
        return root;
    }
    // A root of "/" already ends in the separator; adding another would give "//rest".
    return (root == "/" ? root : root + "/") + withSlashes(rest);
}

}  // namespace

bool mapDrive(char letter, std::string_view root)
{
    const auto index = driveIndex(letter);
    if (!index || root.empty() || root.front() != '/') {
        return false;
    }
    // "/data/./x/../y/" becomes "/data/y/", then "/data/y". underRoot relies on there being no
    // trailing slash, as it adds its own. Symbolic links are not resolved here.
    std::string normal = std::filesystem::path(root).lexically_normal().string();
    while (normal.size() > 1 && normal.back() == '/') {
        normal.pop_back();
    }
    roots()[static_cast<std::size_t>(*index)] = normal;
    return true;
}

void unmapDrive(char letter)
{
    if (const auto index = driveIndex(letter)) {
        roots()[static_cast<std::size_t>(*index)].reset();
    }
}

std::optional<std::string> driveRoot(char letter)
{
    const auto index = driveIndex(letter);
    return index ? roots()[static_cast<std::size_t>(*index)] : std::nullopt;
}

int currentDriveNumber()
{
    return currentDrive;
}

std::optional<std::string> hostPath(std::string_view path)
{
    if (path.size() >= 2 && path[1] == ':') {
        const auto index = driveIndex(path[0]);
        const auto root = driveRoot(path[0]);
        if (!root) {
            return std::nullopt;
        }
        const std::string_view rest = path.substr(2);
        // A root was found, so the letter was valid and `index` holds a value.
        if (*index + 1 == currentDrive && (rest.empty() || !isSeparator(rest.front()))) {
            return orDot(withSlashes(rest));
        }
        return underRoot(*root, rest);
    }
    if (!path.empty() && isSeparator(path.front())) {
        const auto root = roots()[currentDrive - 1];
        if (!root) {
            return std::nullopt;
        }
        return underRoot(*root, path);
    }
    return orDot(withSlashes(path));
}

std::optional<std::string> currentDirectoryOf(int drive)
{
    // The range test must come first, since it guards the index into the table.
    if (drive < 1 || drive > 26 || !roots()[static_cast<std::size_t>(drive - 1)]) {
        return std::nullopt;
    }
    const std::string prefix = {static_cast<char>('A' + drive - 1), ':'};
    if (drive != currentDrive) {
        return prefix + "\\";
    }

    std::error_code error;
    const std::string cwd = std::filesystem::current_path(error).string();
    if (error) {
        return std::nullopt;
    }
    // The working directory is canonical; compare it with the canonical form of the root.
    std::string root = *roots()[currentDrive - 1];
    // A root that cannot be resolved is compared as it was mapped.
    const std::string canonicalRoot = std::filesystem::canonical(root, error).string();
    if (!error) {
        root = canonicalRoot;
    }

    // With root "/srv/c", "/srv/c/a" leaves "/a". "/srv/cd" shares the prefix but has "d" where
    // the slash must be, so it lies outside.
    std::string_view below;
    if (root == "/") {
        below = cwd;
    } else if (cwd == root) {
        below = {};
    } else if (cwd.starts_with(root) && cwd[root.size()] == '/') {
        below = std::string_view(cwd).substr(root.size());
    } else {
        return std::nullopt;
    }

    // `below` is empty or starts with a slash, so one separator follows the colon: "/a/b" gives
    // "C:\a\b", and empty gives "C:\".
    std::string answer = prefix + (below.empty() ? std::string("/") : std::string(below));
    for (char& c : answer) {
        if (c == '/') {
            c = '\\';
        }
    }
    return answer;
}

}  // namespace zumgrade
