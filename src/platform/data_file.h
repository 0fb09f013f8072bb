// Opening data files for reading, by case-blind name, as RAII handles.
#pragma once

#include <cstdio>
#include <memory>
#include <string_view>

namespace zumgrade {

struct FileCloser {
    void operator()(std::FILE* f) const noexcept { std::fclose(f); }
};

// A stream that is closed when it goes out of scope. For streams that were written to, close them
// through AtomicFileWriter instead, where the result of closing is checked.
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// Opens an existing file for binary reading, whatever the case of its name. Null when no file
// matches, when two names match that differ only in case, or when it cannot be opened.
FilePtr openForReading(std::string_view name);

}  // namespace zumgrade
