// Character helpers: a membership test and ASCII case maps.
#pragma once

#include <string_view>

namespace zumgrade {

// 1 when `c` is one of the characters of `text` before its first NUL, else 0; a NUL `c` gives 0.
int containsChar(std::string_view text, char c);

// "A" to "Z" become "a" to "z"; every other byte, 0x80 and above included, comes back unchanged.
char toLowerAscii(char c);

// "a" to "z" become "A" to "Z"; every other byte, 0x80 and above included, comes back unchanged.
char toUpperAscii(char c);

}  // namespace zumgrade
