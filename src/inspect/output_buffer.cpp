/*
 * Empties the buffer into the kept string or the stream; after one failed write, later stream
 * output is discarded.
 */
#include "inspect/output_buffer.h"

namespace zumgrade {

bool OutputBuffer::flush()
{
    if (kept_ != nullptr) {
        kept_->append(buffer_);
    } else if (!failed_ && !buffer_.empty()) {
        failed_ = std::fwrite(buffer_.data(), 1, buffer_.size(), out_) != buffer_.size() || std::fflush(out_) != 0;
    }
    buffer_.clear();
    return !failed_;
}

}  // namespace zumgrade
