/*
 * Two switches map the same letters to separate bit layouts: 'H' is 0x0200 in one and 1 in the
 * other.
 */
#include "util/flavour_letters.h"

namespace zumgrade {

std::uint16_t flavourToAttribute(char letter)
{
    switch (letter) {
    case 'C': return 0x0002;
    case 'D': return 0x0400;
    case 'H': return 0x0200;
    default: return 0;
    }
}

int flavourToMask(char letter)
{
    switch (letter) {
    case 'C': return 4;
    case 'D': return 2;
    case 'H': return 1;
    default: return 0;
    }
}

}  // namespace zumgrade
