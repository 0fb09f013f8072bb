// A record's texts and addresses as a person reads them: the quote, the backslash and the control
// bytes escaped. The inspector shows a byte above 0x7F as the character code page 437 gives it;
// a line that may land in a log (the downgrade's losses on standard error) keeps to ASCII and
// escapes it too.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "address/net_address.h"

namespace zumgrade {

enum class HighBytes {
    codePage437,  // as UTF-8
    escaped,      // as \xNN
};

// A NUL-terminated field's text (all of its bytes when there is no NUL), escaped, without quotes.
std::string escapedText(std::span<const std::uint8_t> field, HighBytes high);

// The same in double quotes.
std::string quotedText(std::span<const std::uint8_t> field, HighBytes high);

// An address in its text form with its domain, escaped as a text is.
std::string addressText(const NetAddress& address, HighBytes high);

}  // namespace zumgrade
