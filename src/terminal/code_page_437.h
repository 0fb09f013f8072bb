// The character set of the text screen (code page 437) as Unicode, for drawing on a terminal.
#pragma once

#include <cstdint>
#include <string>

namespace zumgrade {

// The Unicode code point that shows character code `code`. Codes 1 to 31 and 127 are the
// screen's graphic symbols (smileys, arrows, ...), code 0 shows as a space.
char16_t codePage437ToUnicode(std::uint8_t code);

// Appends the UTF-8 form of character code `code` to `out`.
void appendCodePage437AsUtf8(std::uint8_t code, std::string& out);

}  // namespace zumgrade
