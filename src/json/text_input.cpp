// Line and column bookkeeping of the two text sources, and the file reader's refill.
#include "json/text_input.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace kestrum::json {

Position SliceInput::position_of(std::size_t i) const {
  std::uint64_t line = 1;
  std::size_t line_start = 0;
  const char* p = data_;
  const char* end = data_ + i;
  while (true) {
    const void* hit = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
    if (hit == nullptr) {
      break;
    }
    ++line;
    p = static_cast<const char*>(hit) + 1;
    line_start = static_cast<std::size_t>(p - data_);
  }
  return Position{line, i - line_start};
}

namespace {

class DescriptorSource final : public ChunkSource {
 public:
  explicit DescriptorSource(int fd) : fd_(fd) {}

  std::expected<std::size_t, ChunkSourceError> read_chunk(std::span<char> buffer) override {
    while (true) {
      ssize_t n = ::read(fd_, buffer.data(), buffer.size());
      if (n >= 0) return static_cast<std::size_t>(n);
      // A read interrupted by a signal is tried again; any other error goes back as the system's
      // text.
      if (errno != EINTR) return std::unexpected(ChunkSourceError{std::strerror(errno)});
    }
  }

 private:
  int fd_;
};

}  // namespace

FileInput::FileInput(int fd)
    : owned_source_(std::make_unique<DescriptorSource>(fd)),
      source_(owned_source_.get()),
      capacity_(kBufferSize),
      buffer_(new char[kBufferSize]) {}

// A size of 0 becomes 1, since an empty buffer would read 0 bytes and refill would take that for
// the end.
FileInput::FileInput(ChunkSource& source, std::size_t buffer_size)
    : source_(&source), capacity_(buffer_size == 0 ? 1 : buffer_size), buffer_(new char[capacity_]) {}

bool FileInput::refill() {
  // The end is final: after a 0-byte read or a failure the source is not asked again.
  if (at_end_) {
    return false;
  }
  // Account for the lines of the buffer being dropped: counted in one pass, the column from
  // the last line's start.
  const char* begin = buffer_.get();
  // Must run before the read overwrites the buffer, and only once all its bytes are consumed.
  lines_before_ += static_cast<std::uint64_t>(std::count(begin, begin + size_, '\n'));
  if (const void* last = ::memrchr(begin, '\n', size_)) {
    column_at_start_ = static_cast<std::uint64_t>(begin + size_ - (static_cast<const char*>(last) + 1));
  } else {
    // Without a newline the line runs on: after "ab\ncd" the column is 2, and after a further "ef"
    // it is 4.
    column_at_start_ += size_;
  }
  size_ = 0;
  index_ = 0;
  auto got = source_->read_chunk(std::span<char>(buffer_.get(), capacity_));
  if (!got) {
    io_error_ = std::move(got.error().message);
    at_end_ = true;
    return false;
  }
  if (*got == 0) {
    at_end_ = true;
    return false;
  }
  size_ = *got;
  return true;
}

// Adds the current buffer's bytes before the index to the totals kept by refill.
Position FileInput::position_of(std::size_t buffer_index) const {
  std::uint64_t line = 1 + lines_before_;
  std::uint64_t column = column_at_start_;
  for (std::size_t i = 0; i < buffer_index && i < size_; ++i) {
    if (buffer_[i] == '\n') {
      ++line;
      column = 0;
    } else {
      ++column;
    }
  }
  return Position{line, column};
}

}  // namespace kestrum::json
