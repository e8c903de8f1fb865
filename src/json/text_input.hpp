// The two sources of JSON text: bytes held in memory, and a buffered reader over an open
// file. Both count lines and columns the same way, except that the file reader takes a byte
// when it looks ahead at it, so an error made just after a number is one column further on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "json/read_error.hpp"

namespace kestrum::json {

struct Position {
  std::uint64_t line = 1;
  std::uint64_t column = 0;
};

// Bytes in memory; the position is computed from the index only when an error is made.
class SliceInput {
 public:
  static constexpr bool kLooksAheadByTaking = false;

  explicit SliceInput(std::string_view bytes) : data_(bytes.data()), size_(bytes.size()) {}

  int peek() const { return index_ < size_ ? static_cast<unsigned char>(data_[index_]) : -1; }
  void eat() { ++index_; }
  int next() { return index_ < size_ ? static_cast<unsigned char>(data_[index_++]) : -1; }
  // The rest of the input that can be scanned at once; empty at the end.
  std::string_view available() { return {data_ + index_, size_ - index_}; }
  void advance(std::size_t n) { index_ += n; }

  Position position() const { return position_of(index_); }
  Position peek_position() const { return position_of(index_ + 1 < size_ ? index_ + 1 : size_); }
  const std::string* io_error() const { return nullptr; }

 private:
  Position position_of(std::size_t i) const;

  const char* data_;
  std::size_t size_;
  std::size_t index_ = 0;
};

// Where a FileInput takes its bytes from, a chunk at a time: an open descriptor, or a file
// of another layer's file-system port.
class ChunkSource {
 public:
  virtual ~ChunkSource() = default;
  // Fills at most `buffer.size()` bytes; 0 at the end; the failure with its text otherwise.
  virtual std::expected<std::size_t, ChunkSourceError> read_chunk(std::span<char> buffer) = 0;
};

// A buffered reader over an open file descriptor (not owned, not closed) or a chunk source
// (not owned). A read failure ends the input; the reader then reports the failure's text in
// place of its own message.
class FileInput {
 public:
  static constexpr bool kLooksAheadByTaking = true;
  static constexpr std::size_t kBufferSize = 65536;

  explicit FileInput(int fd);
  FileInput(ChunkSource& source, std::size_t buffer_size);

  int peek() {
    if (index_ == size_ && !refill()) {
      return -1;
    }
    peeked_ = true;
    return static_cast<unsigned char>(buffer_[index_]);
  }
  void eat() {
    ++index_;
    peeked_ = false;
  }
  int next() {
    if (index_ == size_ && !refill()) {
      return -1;
    }
    peeked_ = false;
    return static_cast<unsigned char>(buffer_[index_++]);
  }
  std::string_view available() {
    if (index_ == size_ && !refill()) {
      return {};
    }
    return {buffer_.get() + index_, size_ - index_};
  }
  void advance(std::size_t n) {
    index_ += n;
    peeked_ = false;
  }

  Position position() const { return position_of(index_ + (peeked_ ? 1 : 0)); }
  Position peek_position() const { return position(); }
  const std::string* io_error() const { return io_error_ ? &*io_error_ : nullptr; }

 private:
  bool refill();
  Position position_of(std::size_t buffer_index) const;

  std::unique_ptr<ChunkSource> owned_source_;  // the descriptor's, when built from one
  ChunkSource* source_;
  std::size_t capacity_;
  std::unique_ptr<char[]> buffer_;
  std::size_t size_ = 0;
  std::size_t index_ = 0;
  bool peeked_ = false;
  bool at_end_ = false;
  // Lines before the current buffer, and the column at its start.
  std::uint64_t lines_before_ = 0;
  std::uint64_t column_at_start_ = 0;
  std::optional<std::string> io_error_;
};

}  // namespace kestrum::json
