// Feeds arbitrary bytes to the readers of the old files and the current files, and writes what
// they made of them; the streamed conversion of an old file must give the same bytes as its list. The first input byte picks the file kind; the rest is the file's content.
// Built only with -DZUMGRADE_FUZZ=ON and clang (libFuzzer).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "areas/area_database.h"
#include "areas/old_area_database.h"
#include "areas/old_area_set.h"
#include "config/config_file.h"
#include "config/old_config.h"
#include "format/identify_layout.h"
#include "nodes/node_database.h"
#include "nodes/old_node_database.h"

namespace {

// The files live in a directory of their own, made once for the whole run and removed at its end.
std::string scratchDirectory;

void enterScratchDirectory()
{
    if (!scratchDirectory.empty()) {
        return;
    }
    char pattern[] = "/tmp/zumgrade-fuzz-XXXXXX";
    if (mkdtemp(pattern) == nullptr || chdir(pattern) != 0) {
        std::abort();
    }
    scratchDirectory = pattern;
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(scratchDirectory, ignored);
    });
}

void writeFile(const char* name, const std::uint8_t* data, std::size_t size)
{
    std::FILE* f = std::fopen(name, "wb");
    if (f == nullptr || std::fwrite(data, 1, size, f) != size || std::fclose(f) != 0) {
        std::abort();
    }
}

std::vector<std::uint8_t> readFile(const char* name)
{
    std::vector<std::uint8_t> bytes;
    if (std::FILE* f = std::fopen(name, "rb")) {
        for (int c; (c = std::fgetc(f)) != EOF;) {
            bytes.push_back(static_cast<std::uint8_t>(c));
        }
        std::fclose(f);
    }
    return bytes;
}

// What a writer gives into a stream of memory.
template <typename Write>
std::vector<std::uint8_t> writtenBy(Write&& write)
{
    char* buffer = nullptr;
    std::size_t length = 0;
    std::FILE* out = open_memstream(&buffer, &length);
    if (out == nullptr || !write(out) || std::fclose(out) != 0) {
        std::abort();
    }
    std::vector<std::uint8_t> bytes(buffer, buffer + length);
    std::free(buffer);
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace zumgrade;
    if (size == 0) {
        return 0;
    }
    enterScratchDirectory();
    const std::uint8_t* content = data + 1;
    const std::size_t length = size - 1;
    // Telling the layout looks at the bytes whatever they are.
    (void)identifyContent(data[0] % 5 == 0 ? FileKind::config : FileKind::nodes, std::span(content, length), length);
    switch (data[0] % 5) {
    case 0:
        writeFile("zumek.c11", content, length);
        if (loadOldConfig() == 1) {
            writeConfig();
        }
        break;
    case 1: {
        // The run's streamed conversion must give the bytes that the area list gives.
        writeFile("zumek.a11", content, length);
        writeAreaDatabase(loadOldAreaDatabase());
        ReadReport report;
        OldAreaSet areas = readOldAreaSet(report);
        sortOldAreaSet(areas);
        if (writtenBy([&](std::FILE* out) { return writeConvertedAreas(areas, out); }) != readFile("zumek.are")) {
            std::abort();
        }
        break;
    }
    case 2: {
        // The same for the nodes.
        writeFile("zumek.n11", content, length);
        writeNodeDatabase(loadOldNodeDatabase());
        ReadReport report;
        OldNodeSet nodes = readOldNodeSet(report);
        sortOldNodeSet(nodes);
        if (writtenBy([&](std::FILE* out) { return writeConvertedNodes(nodes, configuredFlavour(currentConfig()), out); }) !=
            readFile("zumek.nod")) {
            std::abort();
        }
        break;
    }
    case 3:
        writeFile("zumek.are", content, length);
        writeAreaDatabase(readAreaDatabase());
        break;
    default:
        writeFile("zumek.nod", content, length);
        writeNodeDatabase(readNodeDatabase());
        break;
    }
    return 0;
}
