// The output of a downgrade, gathered into blocks of about 1 MB, each handed to the stream in one
// write. A full block is written on a thread of its own while the next one fills, so that copying
// to the file overlaps the work that makes the output; the last block is written on the calling
// thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <future>
#include <vector>

#include "downgrade/work_alongside.h"

namespace zumgrade {

class BlockOutput {
public:
    // `afterBlock`, when given, is called once each block has been handed to `out`.
    // The block grows to its size as it is first filled, so a small file costs little.
    BlockOutput(std::FILE* out, const std::function<void()>& afterBlock) : out_(out), afterBlock_(afterBlock) {}
    BlockOutput(const BlockOutput&) = delete;
    BlockOutput& operator=(const BlockOutput&) = delete;
    ~BlockOutput() { awaitWrite(); }

    // Appends `size` bytes; a full block goes to the stream. Nothing more is written once a write
    // has failed.
    void append(const void* data, std::size_t size)
    {
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        block_.insert(block_.end(), bytes, bytes + size);
        if (block_.size() >= blockBytes) {
            flush();
        }
    }
    void append(std::uint8_t byte)
    {
        block_.push_back(byte);
    }

    // Makes room for `size` more bytes and returns where they go, for a caller that fills them in
    // place (on any thread) and then calls extended(), when a full block goes to the stream.
    std::uint8_t* extend(std::size_t size)
    {
        block_.resize(block_.size() + size);
        return block_.data() + block_.size() - size;
    }
    void extended()
    {
        if (block_.size() >= blockBytes) {
            flush();
        }
    }

    // False once a write has failed (a block written alongside is told of once the next is full).
    bool ok() const { return ok_; }

    // Hands the rest to the stream; true when every byte went to it.
    bool finish()
    {
        awaitWrite();
        if (!block_.empty()) {
            ok_ = ok_ && write(block_);
            block_.clear();
        }
        return ok_;
    }

private:
    static constexpr std::size_t blockBytes = std::size_t{1} << 20;

    // Writes the full block alongside, once the one before it is written.
    void flush()
    {
        awaitWrite();
        if (!ok_) {
            block_.clear();
            return;
        }
        writing_.swap(block_);
        block_.clear();
        pending_ = startAlongside([this] { return write(writing_); });
    }

    void awaitWrite()
    {
        if (pending_.valid()) {
            ok_ = pending_.get() && ok_;
        }
    }

    // True when every byte of `block` went to the stream.
    bool write(const std::vector<std::uint8_t>& block)
    {
        const bool written = std::fwrite(block.data(), 1, block.size(), out_) == block.size();
        if (written && afterBlock_) {
            afterBlock_();
        }
        return written;
    }

    std::FILE* out_;
    const std::function<void()>& afterBlock_;
    std::vector<std::uint8_t> block_;    // filling
    std::vector<std::uint8_t> writing_;  // being written by `pending_`
    bool ok_ = true;
    std::future<bool> pending_;
};

}  // namespace zumgrade
