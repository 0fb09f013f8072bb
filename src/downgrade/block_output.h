// The output of a downgrade, gathered into blocks of about 1 MB, each handed to the stream in one
// write.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <vector>

namespace zumgrade {

class BlockOutput {
public:
    // `afterBlock`, when given, is called once each block has been handed to `out`.
    // The block grows to its size as it is first filled, so a small file costs little.
    BlockOutput(std::FILE* out, const std::function<void()>& afterBlock) : out_(out), afterBlock_(afterBlock) {}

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

    // False once a write has failed.
    bool ok() const { return ok_; }

    // Hands the rest to the stream; true when every byte went to it.
    bool finish()
    {
        if (!block_.empty()) {
            flush();
        }
        return ok_;
    }

private:
    static constexpr std::size_t blockBytes = std::size_t{1} << 20;

    void flush()
    {
        ok_ = ok_ && std::fwrite(block_.data(), 1, block_.size(), out_) == block_.size();
        block_.clear();
        if (ok_ && afterBlock_) {
            afterBlock_();
        }
    }

    std::FILE* out_;
    const std::function<void()>& afterBlock_;
    std::vector<std::uint8_t> block_;
    bool ok_ = true;
};

}  // namespace zumgrade
