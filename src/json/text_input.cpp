// Line and column bookkeeping of the two text sources, and the file reader's refill.
#include "json/text_input.hpp"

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

FileInput::FileInput(int fd) : fd_(fd), buffer_(new char[kBufferSize]) {}

bool FileInput::refill() {
  if (at_end_) {
    return false;
  }
  // Account for the lines of the buffer being dropped.
  for (std::size_t i = 0; i < size_; ++i) {
    if (buffer_[i] == '\n') {
      ++lines_before_;
      column_at_start_ = 0;
    } else {
      ++column_at_start_;
    }
  }
  size_ = 0;
  index_ = 0;
  while (true) {
    ssize_t n = ::read(fd_, buffer_.get(), kBufferSize);
    if (n > 0) {
      size_ = static_cast<std::size_t>(n);
      return true;
    }
    if (n == 0) {
      at_end_ = true;
      return false;
    }
    if (errno == EINTR) {
      continue;
    }
    io_error_ = std::strerror(errno);
    at_end_ = true;
    return false;
  }
}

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
