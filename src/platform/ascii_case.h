// ASCII case maps: only "A" to "Z" and "a" to "z" change; every other byte, 0x80 and above
// included, stays as it is, whatever the locale.
#pragma once

namespace zumgrade {

constexpr char asciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr char asciiUpper(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace zumgrade
