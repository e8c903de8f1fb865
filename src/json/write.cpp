// The escape table, the file writer's buffering and the Value text entry points.
#include "json/write.hpp"

#include <cerrno>
#include <unistd.h>

namespace kestrum::json {

namespace detail {

namespace {
struct EscapeTable {
  char table[256] = {};
  constexpr EscapeTable() {
    for (int c = 0; c < 0x20; ++c) table[c] = 'u';
    table['"'] = '"';
    table['\\'] = '\\';
    table['\b'] = 'b';
    table['\t'] = 't';
    table['\n'] = 'n';
    table['\f'] = 'f';
    table['\r'] = 'r';
  }
};
constexpr EscapeTable kTable{};
}  // namespace

const char kEscape[256] = {
#define KESTRUM_ROW(i)                                                                   \
  kTable.table[i + 0], kTable.table[i + 1], kTable.table[i + 2], kTable.table[i + 3],   \
      kTable.table[i + 4], kTable.table[i + 5], kTable.table[i + 6], kTable.table[i + 7], \
      kTable.table[i + 8], kTable.table[i + 9], kTable.table[i + 10], kTable.table[i + 11], \
      kTable.table[i + 12], kTable.table[i + 13], kTable.table[i + 14], kTable.table[i + 15]
    KESTRUM_ROW(0),   KESTRUM_ROW(16),  KESTRUM_ROW(32),  KESTRUM_ROW(48),
    KESTRUM_ROW(64),  KESTRUM_ROW(80),  KESTRUM_ROW(96),  KESTRUM_ROW(112),
    KESTRUM_ROW(128), KESTRUM_ROW(144), KESTRUM_ROW(160), KESTRUM_ROW(176),
    KESTRUM_ROW(192), KESTRUM_ROW(208), KESTRUM_ROW(224), KESTRUM_ROW(240),
#undef KESTRUM_ROW
};

}  // namespace detail

FileOutput::~FileOutput() {
  if (size_ > 0 && !error_) {
    write_all(buffer_, size_);
  }
}

void FileOutput::write_all(const char* p, std::size_t n) {
  if (error_) return;
  if (sink_ != nullptr) {
    if (n == 0) return;
    if (auto written = sink_->write(std::string_view(p, n)); !written) error_ = std::move(written.error());
    return;
  }
  while (n > 0) {
    ssize_t w = ::write(fd_, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      error_ = std::strerror(errno);
      return;
    }
    p += w;
    n -= static_cast<std::size_t>(w);
  }
}

void FileOutput::drain() {
  write_all(buffer_, size_);
  size_ = 0;
}

void FileOutput::write_slow(const char* p, std::size_t n) {
  drain();
  if (n >= kBufferSize) {
    write_all(p, n);
    return;
  }
  std::memcpy(buffer_, p, n);
  size_ = n;
}

std::expected<void, WriteError> FileOutput::flush() {
  drain();
  if (error_) return std::unexpected(WriteError{*error_});
  return {};
}

std::string to_compact_text(const Value& v) {
  std::string text;
  text.reserve(128);
  BufferOutput out(text);
  CompactWriter w(out);
  write_value(w, v);
  return text;
}

std::string to_pretty_text(const Value& v) {
  std::string text;
  text.reserve(128);
  BufferOutput out(text);
  PrettyWriter w(out);
  write_value(w, v);
  return text;
}

}  // namespace kestrum::json
