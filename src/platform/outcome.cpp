/*
 * Builds failures and words them only when asked, a caller's own text first.
 */
#include "platform/outcome.h"

#include <cerrno>
#include <cstring>

namespace zumgrade {

Outcome Outcome::failure(int error)
{
    return Outcome(error != 0 ? error : EIO, {});
}

Outcome Outcome::failure(int error, std::string text)
{
    return Outcome(error != 0 ? error : EIO, std::move(text));
}

std::string Outcome::reason() const
{
    // Tested first because strerror(0) would yield a text for success too.
    if (ok()) {
        return {};
    }
    return text_.empty() ? std::string(std::strerror(error_)) : text_;
}

}  // namespace zumgrade
