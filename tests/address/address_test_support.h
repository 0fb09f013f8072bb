// Helpers shared by the address tests: short address literals, list contents and byte streams.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "address/address_list.h"
#include "address/address_text.h"
#include "platform/data_file.h"
#include "support/record_bytes.h"

namespace zumgrade::test {

// "1:2/3.4@dom" as an address; wildcards are not needed here.
inline NetAddress addr(std::string_view text)
{
    NetAddress address{};
    if (parseAddress(text, address) == nullptr) {
        std::abort();  // a mistyped literal in a test
    }
    return address;
}

using Image = ImageOf<NetAddress>;

// The entries as texts with domain, by iteration (the cursor ends none).
inline std::vector<std::string> textsOf(AddressList& list)
{
    std::vector<std::string> texts;
    NetAddress out;
    for (const NetAddress* a = addressListFirst(list, out); a != nullptr; a = addressListNext(list, out)) {
        texts.push_back(formatAddress(*a, 1));
    }
    return texts;
}

// The cursor's entry as text, or "none".
inline std::string cursorOf(const AddressList& list)
{
    NetAddress out;
    const NetAddress* a = addressListCurrent(list, out);
    return a != nullptr ? formatAddress(*a, 1) : "none";
}

// An anonymous temporary stream holding `bytes`, positioned at its start.
inline FilePtr streamWith(const std::vector<std::uint8_t>& bytes)
{
    FilePtr stream(std::tmpfile());
    if (stream && !bytes.empty()) {
        std::fwrite(bytes.data(), 1, bytes.size(), stream.get());
    }
    if (stream) {
        std::rewind(stream.get());
    }
    return stream;
}

// Everything in the stream, from its start.
inline std::vector<std::uint8_t> contentsOf(std::FILE* stream)
{
    std::fflush(stream);
    std::rewind(stream);
    std::vector<std::uint8_t> bytes;
    for (int c = std::getc(stream); c != EOF; c = std::getc(stream)) {
        bytes.push_back(static_cast<std::uint8_t>(c));
    }
    return bytes;
}

}  // namespace zumgrade::test
