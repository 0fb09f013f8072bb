#include "address/address_text.h"

#include <charconv>
#include <cstdint>
#include <optional>

#include "platform/ascii_case.h"

namespace zumgrade {

namespace {

constexpr std::size_t maxNodeField = 10;
constexpr std::size_t maxDomainLength = 10;

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isLowerOrDigit(char c)
{
    return isDigit(c) || (c >= 'a' && c <= 'z');
}

// Walks the text as if A to Z were a to z; past the end it sees NUL, which nothing accepts.
class Reader {
public:
    explicit Reader(std::string_view text) : text_(text) {}

    char peek() const
    {
        if (at_ >= text_.size()) {
            return '\0';
        }
        return asciiLower(text_[at_]);
    }
    void skip() { ++at_; }
    bool take(char wanted)
    {
        if (peek() != wanted) {
            return false;
        }
        skip();
        return true;
    }

    // A run of digits as the low 16 bits of its value; none when it is longer than `limit`.
    std::optional<std::int16_t> number(std::size_t limit)
    {
        std::uint16_t value = 0;
        for (std::size_t count = 0; isDigit(peek()); ++count, skip()) {
            if (count == limit) {
                return std::nullopt;
            }
            value = static_cast<std::uint16_t>(value * 10 + (peek() - '0'));
        }
        return static_cast<std::int16_t>(value);
    }

private:
    std::string_view text_;
    std::size_t at_ = 0;
};

constexpr std::int16_t any = -1;

// The part after the "@": up to 10 letters or digits, then a NUL; later bytes stay as they were.
void readDomain(Reader& reader, NetAddress& address)
{
    std::size_t length = 0;
    while (length < maxDomainLength && isLowerOrDigit(reader.peek())) {
        address.domain[length++] = static_cast<std::uint8_t>(reader.peek());
        reader.skip();
    }
    address.domain[length] = 0;
}

// Everything after zone ":" net "/"; true unless a field is too long.
bool readNodeAndRest(Reader& reader, NetAddress& address)
{
    if (reader.take('*')) {
        address.node = any;
        address.point = any;
    } else {
        // Up to 10 letters and digits; the node is the value of the digits at their start.
        std::uint16_t node = 0;
        bool inDigits = true;
        for (std::size_t count = 0; count < maxNodeField && isLowerOrDigit(reader.peek()); ++count, reader.skip()) {
            inDigits = inDigits && isDigit(reader.peek());
            if (inDigits) {
                node = static_cast<std::uint16_t>(node * 10 + (reader.peek() - '0'));
            }
        }
        address.node = static_cast<std::int16_t>(node);
        if (reader.take('@')) {
            readDomain(reader, address);
            return true;
        }
        if (!reader.take('.')) {
            return true;
        }
        if (reader.take('*')) {
            address.point = any;
        } else {
            const auto point = reader.number(maxAddressNumberDigits);
            if (!point) {
                return false;
            }
            address.point = *point;
        }
    }
    if (reader.take('@')) {
        readDomain(reader, address);
    }
    return true;
}

// The text into text[0, capacity), without NUL; its length, or none when it does not fit.
std::optional<std::size_t> writeText(char* text, std::size_t capacity, const NetAddress& address, int withDomain)
{
    char* const end = text + capacity;
    char* at = text;
    const auto put = [&](int number, char separatorBefore) {
        if (separatorBefore != '\0') {
            if (at == end) {
                return false;
            }
            *at++ = separatorBefore;
        }
        const auto result = std::to_chars(at, end, number);
        at = result.ptr;
        return result.ec == std::errc{};
    };
    bool fits = put(address.zone, '\0') && put(address.net, ':') && put(address.node, '/');
    if (fits && address.point != 0) {
        fits = put(address.point, '.');
    }
    const std::string_view domain = domainText(address);
    if (fits && withDomain != 0 && !domain.empty()) {
        fits = static_cast<std::size_t>(end - at) >= 1 + domain.size();
        if (fits) {
            *at++ = '@';
            at = std::copy(domain.begin(), domain.end(), at);
        }
    }
    if (!fits) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(at - text);
}

}  // namespace

NetAddress* parseAddress(std::string_view text, NetAddress& out)
{
    if (text.size() > maxAddressTextLength) {
        return nullptr;
    }
    NetAddress address = out;
    address.zone = 0;
    address.net = 0;
    address.node = 0;
    address.point = 0;
    address.domain[0] = 0;

    Reader reader(text);
    const auto zone = reader.number(maxAddressNumberDigits);
    if (!zone || !reader.take(':')) {
        return nullptr;
    }
    address.zone = *zone;
    if (reader.take('*')) {
        address.net = any;
        address.node = any;
        address.point = any;
        if (reader.take('@')) {
            readDomain(reader, address);
        }
    } else {
        const auto net = reader.number(maxAddressNumberDigits);
        if (!net || !reader.take('/')) {
            return nullptr;
        }
        address.net = *net;
        if (!readNodeAndRest(reader, address)) {
            return nullptr;
        }
    }
    out = address;
    return &out;
}

char* formatAddress(char* buffer, std::size_t size, const NetAddress& address, int withDomain)
{
    if (size == 0) {
        return nullptr;
    }
    const auto length = writeText(buffer, size - 1, address, withDomain);
    buffer[length ? *length : 0] = '\0';
    return length ? buffer : nullptr;
}

std::string formatAddress(const NetAddress& address, int withDomain)
{
    char buffer[addressTextSize];
    formatAddress(buffer, sizeof buffer, address, withDomain);  // always fits
    return buffer;
}

}  // namespace zumgrade
