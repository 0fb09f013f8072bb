// The result of one of our own file operations: success, or the system's reason for a failure.
//
// The reason travels inside the object, as the error number and, where the number alone would
// word it badly, a text of our own; nothing is read back from errno once the call has returned.
#pragma once

#include <cerrno>
#include <string>
#include <utility>

namespace zumgrade {

class Outcome {
public:
    Outcome() = default;  // success

    static Outcome success() { return {}; }
    // `error` is the system's error number; 0 is taken as EIO, so a failure never reads as success.
    static Outcome failure(int error);
    // A failure told in our own words, such as "Not a regular file".
    static Outcome failure(int error, std::string text);

    bool ok() const { return error_ == 0; }
    explicit operator bool() const { return ok(); }

    // The error number; 0 for success.
    int errorNumber() const { return error_; }
    // The reason as the system words it (or our own text); empty for success.
    std::string reason() const;

private:
    Outcome(int error, std::string text) : error_(error), text_(std::move(text)) {}

    int error_ = 0;
    std::string text_;
};

// The failure of a step that could not have the memory it needed.
inline Outcome notEnoughMemory()
{
    return Outcome::failure(ENOMEM, "Not enough memory");
}

}  // namespace zumgrade
