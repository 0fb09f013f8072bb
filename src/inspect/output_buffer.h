// Output gathered in a large buffer and handed on in big writes: to a stream, or kept as text.
#pragma once

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace zumgrade {

class OutputBuffer {
public:
    explicit OutputBuffer(std::FILE* out) : out_(out) { buffer_.reserve(flushSize + 4096); }
    // Keeps everything in `text`, for tests.
    explicit OutputBuffer(std::string& text) : kept_(&text) {}
    ~OutputBuffer() { flush(); }
    OutputBuffer(const OutputBuffer&) = delete;
    OutputBuffer& operator=(const OutputBuffer&) = delete;

    void append(std::string_view text) { buffer_.append(text); }
    void append(char c) { buffer_.push_back(c); }
    void appendNumber(std::int64_t value)
    {
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
        buffer_.append(digits, end);
    }
    // Spaces up to `column` of a line that began at size() == lineStart, at least one.
    void padTo(std::size_t lineStart, std::size_t column)
    {
        const std::size_t used = buffer_.size() - lineStart;
        buffer_.append(used < column ? column - used : 1, ' ');
    }
    std::size_t size() const { return buffer_.size(); }

    // Hands on what is gathered once there is enough of it; called between records and between
    // the entries of a list, so that a text line is never split between writes and a long list
    // is not gathered whole.
    void flushWhenFull()
    {
        if (buffer_.size() >= flushSize) {
            flush();
        }
    }

    // Hands on what is gathered. False, then and from then on, when a write failed.
    bool flush();
    bool failed() const { return failed_; }

private:
    static constexpr std::size_t flushSize = std::size_t{1} << 20;

    std::FILE* out_ = nullptr;
    std::string* kept_ = nullptr;
    std::string buffer_;
    bool failed_ = false;
};

}  // namespace zumgrade
