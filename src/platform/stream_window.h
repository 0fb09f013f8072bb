// A window on a stream read in large reads, for readers of records of varying length: a step
// asks for as many bytes as it needs and skips those it has used.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/data_file.h"

namespace zumgrade {

// Reads the stream from where it stands; the stream is not closed.
class StreamWindow {
public:
    // Only the part of the buffer that a read fills is ever touched, so a small file costs little.
    explicit StreamWindow(std::FILE* in) : in_(in), buffer_(std::make_unique_for_overwrite<std::uint8_t[]>(size)) {}
    // The same for a data file, whose bytes are read straight into the window.
    explicit StreamWindow(const InputFile& in) : StreamWindow(in.get()) { file_ = &in; }

    // Makes up to `count` bytes available and returns how many are (fewer only at the end).
    std::size_t want(std::size_t count)
    {
        if (end_ - begin_ < count && !ended_) {
            std::memmove(buffer_.get(), buffer_.get() + begin_, end_ - begin_);
            end_ -= begin_;
            begin_ = 0;
            while (end_ < size && !ended_) {
                const std::size_t got = file_ != nullptr ? file_->readStraight(buffer_.get() + end_, size - end_)
                                                         : std::fread(buffer_.get() + end_, 1, size - end_, in_);
                end_ += got;
                ended_ = got == 0;
            }
        }
        return std::min(count, end_ - begin_);
    }
    const std::uint8_t* data() const { return buffer_.get() + begin_; }
    void skip(std::size_t count)
    {
        begin_ += count;
        offset_ += count;
    }
    // Of the first byte in view, counted from where the stream stood when the window was made.
    std::uint64_t offset() const { return offset_; }

private:
    static constexpr std::size_t size = std::size_t{1} << 20;

    std::FILE* in_;
    const InputFile* file_ = nullptr;  // when reading a data file
    std::unique_ptr<std::uint8_t[]> buffer_;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    std::uint64_t offset_ = 0;
    bool ended_ = false;
};

}  // namespace zumgrade
