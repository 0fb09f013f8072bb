// Helpers shared by the configuration tests.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "address/address_list.h"
#include "address/net_address.h"
#include "config/config_record.h"
#include "platform/file_system.h"
#include "screen/screen_buffer.h"
#include "screen/screen_testing.h"
#include "screen/window.h"
#include "support/record_bytes.h"
#include "support/scratch_dir.h"
#include "support/top_window.h"

namespace zumgrade::test {

template <typename Image>
void fillRandom(Image& image, std::mt19937& rng)
{
    std::uniform_int_distribution<int> byte(0, 255);
    auto* p = reinterpret_cast<std::uint8_t*>(&image);
    for (std::size_t i = 0; i < sizeof image; ++i) {
        p[i] = static_cast<std::uint8_t>(byte(rng));
    }
}

// The item chain of a current file: per item a marker 1, its data and a link slot of zeros; then
// a 0.
template <typename Item>
ByteVector itemChainBytes(const std::vector<Item>& items)
{
    ByteVector out;
    for (const Item& item : items) {
        out.push_back(1);
        appendBytes(out, item.itemData);
        out.insert(out.end(), 4, 0);
    }
    out.push_back(0);
    return out;
}

inline std::vector<NetAddress> addressesOf(AddressList& list)
{
    std::vector<NetAddress> out;
    NetAddress a{};
    for (NetAddress* p = addressListFirst(list, a); p != nullptr; p = addressListNext(list, a)) {
        out.push_back(*p);
    }
    return out;
}

inline std::vector<std::vector<std::uint8_t>> addressImages(const std::vector<NetAddress>& list)
{
    std::vector<std::vector<std::uint8_t>> out;
    for (const NetAddress& a : list) {
        out.push_back(bytesOf(a));
    }
    return out;
}

// Random addresses with distinct zones, so that none is dropped as a repeat; the domain bytes,
// also those behind the NUL, are random.
inline std::vector<NetAddress> randomAddresses(int count, std::mt19937& rng)
{
    std::vector<NetAddress> out;
    for (int i = 0; i < count; ++i) {
        NetAddress a{};
        fillRandom(a, rng);
        a.zone = static_cast<std::int16_t>(i + 1);
        a.domain[static_cast<std::size_t>(i) % a.domain.size()] = 0;
        out.push_back(a);
    }
    return out;
}

// A record image of version 1.3 with every other byte random, link slots included.
inline ConfigImage randomImage(std::mt19937& rng)
{
    ConfigImage image{};
    fillRandom(image, rng);
    image.versionMajor = 1;
    image.versionMinor = 3;
    return image;
}

// A current-layout file: the image, the address list, then `chain` as it stands.
inline ByteVector configFile(const ConfigImage& image, const std::vector<NetAddress>& addresses, const ByteVector& chain)
{
    ByteVector out = bytesOf(image);
    appendBytes(out, addressListBytes(addresses));
    appendBytes(out, chain);
    return out;
}

// Puts content into the global record that a loader must replace.
inline void dirtyGlobalConfig()
{
    auto* p = reinterpret_cast<std::uint8_t*>(&globalConfig().image);
    std::fill(p, p + sizeof globalConfig().image, std::uint8_t{0x5A});
    globalConfig().addresses = newAddressList();
    addressListAdd(globalConfig().addresses, makeAddress(9, 9, 9, 9), 0);
    globalConfig().items.assign(2, ConfigItemImage{});
}

// Makes standard input read the given bytes (from a file in the current directory) while the
// object lives.
class StdinFrom {
public:
    explicit StdinFrom(const std::string& bytes)
    {
        writeFileBytes("stdin.bytes", {bytes.begin(), bytes.end()});
        saved_ = dup(STDIN_FILENO);
        const int fd = open("stdin.bytes", O_RDONLY);
        if (saved_ < 0 || fd < 0 || dup2(fd, STDIN_FILENO) < 0) {
            throw std::runtime_error("cannot redirect standard input");
        }
        close(fd);
    }
    ~StdinFrom()
    {
        dup2(saved_, STDIN_FILENO);
        close(saved_);
    }
    StdinFrom(const StdinFrom&) = delete;
    StdinFrom& operator=(const StdinFrom&) = delete;

private:
    int saved_ = -1;
};

// An open window of 80 by 6 cells at the top of the screen, so that the messages given through
// reportError can be read back. Closed again when the object goes.
class MessageWindow {
public:
    MessageWindow()
    {
        makeTopWindow(window_, rows);
        screen_.install(window_);
    }
    MessageWindow(const MessageWindow&) = delete;
    MessageWindow& operator=(const MessageWindow&) = delete;

    // The characters of the window, each row without its trailing spaces, rows ending in '\n'.
    std::string text()
    {
        std::string out;
        for (const std::string& line : windowRows(window_)) {
            out += line + '\n';
        }
        return out;
    }

private:
    static constexpr int rows = 6;
    Window window_;
    ScopedScreenState screen_;  // taken down before the window goes
};

// The two ways a write of zumek.cfg fails, each in a scratch directory of its own: the name taken
// by a directory, so that the new file cannot be put in place, and a current directory that is
// gone, so that the file cannot even be created. `attempt(created)` writes and looks at the
// outcome, `created` telling which of the two it meets; afterwards the name is still a directory.
inline void forEachWriteFailure(const std::function<void(bool created)>& attempt)
{
    {
        ScratchDir dir;
        std::filesystem::create_directory("zumek.cfg");
        attempt(true);
        EXPECT_TRUE(std::filesystem::is_directory("zumek.cfg"));
        EXPECT_EQ(directoryEntries(), std::vector<std::string>{"zumek.cfg"});
    }
    {
        // Some file systems (tmpfs, overlayfs) still make an unnamed file in a removed directory;
        // its open fails here as it does on the others, with ENOENT.
        ScratchDir dir;
        std::filesystem::create_directory("gone");
        ASSERT_EQ(chdir("gone"), 0);
        ASSERT_EQ(rmdir("../gone"), 0);
        fs::failCall(fs::Call::openUnnamed, 1, ENOENT, ~0u);
        attempt(false);
        fs::resetFaults();
        ASSERT_EQ(chdir(dir.path().c_str()), 0);
    }
}

}  // namespace zumgrade::test
