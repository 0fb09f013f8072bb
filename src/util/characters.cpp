/*
 * Tests bytes for membership and forwards case mapping to the platform's ASCII helpers.
 */
#include "util/characters.h"

#include "platform/ascii_case.h"

namespace zumgrade {

int containsChar(std::string_view text, char c)
{
    // With no NUL, npos keeps the whole text.
    text = text.substr(0, text.find('\0'));
    return c != '\0' && text.find(c) != std::string_view::npos ? 1 : 0;
}

char toLowerAscii(char c)
{
    return asciiLower(c);
}

char toUpperAscii(char c)
{
    return asciiUpper(c);
}

}  // namespace zumgrade
