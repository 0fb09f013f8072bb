#include "case_blind_names.h"

#include <dirent.h>

#include <algorithm>
#include <memory>

namespace zumgrade {
namespace {

char foldAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

struct DirCloser {
    void operator()(DIR* d) const noexcept { closedir(d); }
};

}  // namespace

bool equalIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (foldAscii(a[i]) != foldAscii(b[i])) {
            return false;
        }
    }
    return true;
}

ResolvedName resolveCaseBlind(std::string_view path)
{
    const auto slash = path.rfind('/');
    const std::string dirPart = slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash + 1));
    const std::string_view base = slash == std::string_view::npos ? path : path.substr(slash + 1);

    ResolvedName result{NameLookup::notFound, std::string(path)};
    if (base.empty() || base == "." || base == "..") {
        return result;
    }

    std::unique_ptr<DIR, DirCloser> dir(opendir(dirPart.empty() ? "." : dirPart.c_str()));
    if (!dir) {
        return result;
    }
    int matches = 0;
    while (const dirent* entry = readdir(dir.get())) {
        if (!equalIgnoringCase(entry->d_name, base)) {
            continue;
        }
        if (++matches > 1) {
            return {NameLookup::ambiguous, std::string(path)};
        }
        result = {NameLookup::found, dirPart + entry->d_name};
    }
    return result;
}

std::vector<std::string> caseVariants(std::string_view path)
{
    const auto slash = path.rfind('/');
    const std::string dirPart = slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash + 1));
    const std::string_view base = slash == std::string_view::npos ? path : path.substr(slash + 1);
    std::vector<std::string> variants;
    std::unique_ptr<DIR, DirCloser> dir(opendir(dirPart.empty() ? "." : dirPart.c_str()));
    if (!dir || base.empty() || base == "." || base == "..") {
        return variants;
    }
    while (const dirent* entry = readdir(dir.get())) {
        if (equalIgnoringCase(entry->d_name, base)) {
            variants.push_back(dirPart + entry->d_name);
        }
    }
    std::sort(variants.begin(), variants.end());
    return variants;
}

}  // namespace zumgrade
