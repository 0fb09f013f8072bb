// The one error model of the libraries: an Outcome is success, or the system's or the format's
// reason for a failure; a Result<T> is a value, or the Outcome of the failure that gave none.
//
// The reason travels inside the object, as the error number and, where the number alone would
// word it badly, a text of our own; nothing is read back from errno once the call has returned.
// Libraries return these and never print, prompt or exit: what the user is told, and with which
// status a program ends, is decided by the caller from them.
#pragma once

#include <cassert>
#include <cerrno>
#include <optional>
#include <string>
#include <utility>

namespace zumgrade {

class [[nodiscard]] Outcome {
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

// A value of type T, or the failure that gave none.
template <typename T>
class [[nodiscard]] Result {
public:
    Result(T value) : value_(std::move(value)) {}
    // `failure` must be a failure; a success given here is taken as EIO, so that a Result without
    // a value never reads as a success.
    Result(Outcome failure) : outcome_(asFailure(std::move(failure))) {}

    bool ok() const { return value_.has_value(); }
    explicit operator bool() const { return ok(); }

    // The value; only for a Result that is ok().
    T& value() { return (assert(ok()), *value_); }
    const T& value() const { return (assert(ok()), *value_); }
    T& operator*() { return value(); }
    const T& operator*() const { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    // Success with a value; otherwise the failure.
    const Outcome& outcome() const { return outcome_; }

private:
    static Outcome asFailure(Outcome outcome)
    {
        assert(!outcome.ok());
        return outcome.ok() ? Outcome::failure(EIO) : outcome;
    }

    std::optional<T> value_;
    Outcome outcome_;
};

}  // namespace zumgrade
