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
    // This fill has to come first: the named escapes below overwrite some of its entries, so a
    // newline ends as 'n' while byte 0x01 stays 'u'.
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

namespace {
constexpr std::uint64_t kOnes = 0x0101010101010101ull;
constexpr std::uint64_t kHighs = 0x8080808080808080ull;

// Whether any of the eight bytes is below 0x20, a quote or a backslash. Each test answers
// exactly whether such a byte exists (the borrow can only mark bytes above a real match),
// which is all the scan needs: a marked word is escaped byte by byte.
bool any_escaped(std::uint64_t x) {
  // The subtraction sets a byte's high bit when it is below 0x20: 0x0A gives 0xEA. Bytes from 0x80
  // up can keep that bit too, so `& ~x` clears them and UTF-8 text stays on the fast path.
  const std::uint64_t below_space = (x - 0x20 * kOnes) & ~x;
  // XOR turns a matching byte into zero, and the next line tests for a zero byte.
  const std::uint64_t q = x ^ ('"' * kOnes);
  const std::uint64_t quote = (q - kOnes) & ~q;
  const std::uint64_t b = x ^ ('\\' * kOnes);
  const std::uint64_t backslash = (b - kOnes) & ~b;
  return ((below_space | quote | backslash) & kHighs) != 0;
}

char* escape_byte(char* d, char c) {
  const char e = kEscape[static_cast<unsigned char>(c)];
  if (e == 0) {
    *d = c;
    return d + 1;
  }
  d[0] = '\\';
  if (e != 'u') {
    d[1] = e;
    return d + 2;
  }
  const auto u = static_cast<unsigned char>(c);
  d[1] = 'u';
  d[2] = '0';
  d[3] = '0';
  d[4] = base::kLowerHexDigits[u >> 4];
  d[5] = base::kLowerHexDigits[u & 0xF];
  return d + 6;
}
}  // namespace

char* escape_into(char* d, const char* p, const char* end) {
  while (end - p >= 8) {
    std::uint64_t x;
    // Copying instead of casting the pointer lets the word start at any alignment.
    std::memcpy(&x, p, 8);
    if (!any_escaped(x)) {
      std::memcpy(d, p, 8);
      d += 8;
    } else {
      for (int i = 0; i < 8; ++i) d = escape_byte(d, p[i]);
    }
    p += 8;
  }
  while (p < end) d = escape_byte(d, *p++);
  return d;
}

}  // namespace detail

void BufferOutput::grow(std::size_t most) {
  // The second operand matters when one piece outgrows doubling: capacity 128, size 120 and most
  // 300 reserve 420, not 256.
  buffer_.reserve(std::max(2 * buffer_.capacity(), buffer_.size() + most));
}

FileOutput::~FileOutput() {
  if (size_ > 0 && !error_) {
    write_all(buffer_, size_);
  }
}

void FileOutput::write_all(const char* p, std::size_t n) {
  if (error_) return;
  if (sink_ != nullptr) {
    if (n == 0) return;
    if (auto written = sink_->write(std::string_view(p, n)); !written) error_ = std::move(written.error().message);
    return;
  }
  // A write may take only part of the bytes, so the loop goes on from where it stopped; an
  // interrupted call is retried with nothing advanced.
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
  // The size is reset even after a failure. The bytes are dropped, but put() and emit() rely on an
  // empty buffer after a drain to stay within bounds.
  size_ = 0;
}

void FileOutput::write_slow(const char* p, std::size_t n) {
  // Buffered bytes go out first to keep the output in order. A piece of 8192 bytes or more then
  // skips the buffer; a smaller one is sure to fit.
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
  // The message is copied and error_ stays set, so later flushes report the same first failure.
  if (error_) return std::unexpected(WriteError{*error_});
  return {};
}

std::string to_compact_text(const Value& v) {
  std::string text;
  text.reserve(128);
  // The output writes straight into text and holds nothing back, so no flush is needed before
  // returning.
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
