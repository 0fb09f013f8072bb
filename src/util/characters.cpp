#include "util/characters.h"

namespace zumgrade {

int containsChar(std::string_view text, char c)
{
    text = text.substr(0, text.find('\0'));
    return c != '\0' && text.find(c) != std::string_view::npos ? 1 : 0;
}

char toLowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

char toUpperAscii(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace zumgrade
