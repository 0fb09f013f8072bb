#include "program/option_errors.h"

#include <string_view>

namespace zumgrade {
namespace {

// The long option as the user wrote it, without any "=value".
std::string longOptionText(std::string_view argument)
{
    return std::string(argument.substr(0, argument.find('=')));
}

}  // namespace

std::string optionErrorMessage(int returned, char* const argv[], const option longOptions[])
{
    // After a long option, and after a short one that lacks its argument, getopt_long has moved
    // past the argument it complains of. After an unknown short option it may not have (in a
    // cluster such as -xn), but then optopt holds that option's letter.
    const std::string_view current = argv[optind - 1];
    if (returned == ':') {
        const std::string written =
            current.starts_with("--") ? longOptionText(current) : std::string("-") + static_cast<char>(optopt);
        return "option '" + written + "' requires an argument";
    }
    // optopt is 0 for a long option that is none of ours, the letter for a short one, and the
    // option's value for a known long option given a value it does not take.
    if (optopt == 0) {
        return "unrecognized option '" + longOptionText(current) + "'";
    }
    for (const option* o = longOptions; o->name != nullptr; ++o) {
        if (o->val == optopt && o->has_arg == no_argument && current.starts_with("--")) {
            return "option '" + longOptionText(current) + "' doesn't allow an argument";
        }
    }
    return std::string("unrecognized option '-") + static_cast<char>(optopt) + "'";
}

std::string extraOperandMessage(const char* operand)
{
    return std::string("extra operand '") + operand + "'";
}

}  // namespace zumgrade
