// JSON text writers: compact (no white space) and pretty (two-space indent, one member or
// element per line, ": " after a key), into a growable buffer or through an 8192-byte
// buffered file writer. Strings are escaped by the house rule; floats use number_text.hpp.
//
// Usage:
//   std::string text;  text.reserve(128);
//   json::BufferOutput out(text);
//   json::PrettyWriter w(out);            // or json::CompactWriter
//   w.begin_object(); w.key("width"); w.write_unsigned(640); w.value_done(); w.end_object();
//   json::FileOutput file(fd);            // not owned; call file.flush() when done
//   json::PrettyFileWriter fw(file);
//   json::write_value(w, some_value);     // a whole json::Value (keys in byte order)
// Record writers (records/describe.hpp) drive these writers; callers rarely need the steps.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "base/byte_sink.hpp"
#include "base/hex.hpp"
#include "json/number_text.hpp"
#include "json/read_error.hpp"
#include "json/value.hpp"

namespace kestrum::json {

class BufferOutput {
 public:
  explicit BufferOutput(std::string& buffer) : buffer_(buffer) {}
  void write(const char* p, std::size_t n) {
    emit(n, [p, n](char* d) {
      std::memcpy(d, p, n);
      return n;
    });
  }
  void write(std::string_view s) { write(s.data(), s.size()); }
  void put(char c) {
    emit(1, [c](char* d) {
      *d = c;
      return std::size_t{1};
    });
  }
  // fill(d) writes at most `most` bytes at d and answers how many it wrote. The string's own
  // append is a call into the shared library per piece; this keeps the common case inline.
  template <class Fill>
  void emit(std::size_t most, Fill&& fill) {
    const std::size_t size = buffer_.size();
    if (most > buffer_.capacity() - size) grow(most);
    buffer_.resize_and_overwrite(size + most, [&](char* d, std::size_t) { return size + fill(d + size); });
  }
  std::string& buffer() { return buffer_; }
  const std::string* error() const { return nullptr; }

 private:
  // Doubles at least, as appending does: resize_and_overwrite alone would grow to the byte.
  void grow(std::size_t most);

  std::string& buffer_;
};

// Counts nothing and keeps nothing: lets a writer check a record before writing it.
class DiscardOutput {
 public:
  void write(const char*, std::size_t) {}
  void write(std::string_view) {}
  void put(char) {}
  template <class Fill>
  void emit(std::size_t, Fill&&) {}
  const std::string* error() const { return nullptr; }
};

// Buffered writer over an open file descriptor (not owned), or over a sink that owns the file
// (the file-system port, so that its fault and power-cut doubles see every write). The first
// I/O failure is kept and every later write is dropped; flush() reports it. The destructor
// flushes what is left but cannot report a failure, so callers flush themselves.
class FileOutput {
 public:
  static constexpr std::size_t kBufferSize = 8192;

  explicit FileOutput(int fd) : fd_(fd) {}
  explicit FileOutput(base::ByteSink& sink) : sink_(&sink) {}
  FileOutput(const FileOutput&) = delete;
  FileOutput& operator=(const FileOutput&) = delete;
  ~FileOutput();

  void write(const char* p, std::size_t n) {
    if (n <= kBufferSize - size_) {
      std::memcpy(buffer_ + size_, p, n);
      size_ += n;
      return;
    }
    write_slow(p, n);
  }
  void write(std::string_view s) { write(s.data(), s.size()); }
  void put(char c) {
    if (size_ == kBufferSize) {
      drain();
    }
    buffer_[size_++] = c;
  }
  template <class Fill>
  void emit(std::size_t most, Fill&& fill) {
    if (most > kBufferSize - size_) {
      if (most > kBufferSize) {
        std::string piece(most, '\0');
        write(piece.data(), fill(piece.data()));
        return;
      }
      drain();
    }
    size_ += fill(buffer_ + size_);
  }
  std::expected<void, WriteError> flush();
  const std::string* error() const { return error_ ? &*error_ : nullptr; }

 private:
  void write_slow(const char* p, std::size_t n);
  void drain();
  void write_all(const char* p, std::size_t n);

  int fd_ = -1;
  base::ByteSink* sink_ = nullptr;
  char buffer_[kBufferSize];
  std::size_t size_ = 0;
  std::optional<std::string> error_;
};

namespace detail {
// 0: written as is; 'u': \u00XX; other: the letter after the backslash.
extern const char kEscape[256];
// Strings are escaped in pieces of this many bytes, so that a piece's worst case (six bytes
// out for each byte in) fits the file writer's buffer.
inline constexpr std::size_t kEscapeChunk = 1024;
// Writes the escaped bytes of [p, end) at d (room for six bytes per byte); answers the end.
char* escape_into(char* d, const char* p, const char* end);
}  // namespace detail

template <class Out>
void write_escaped_string(Out& out, std::string_view s);

// One state machine for both layouts: has_value tells whether the object or list opened
// last has a member yet; members and elements set it after their value.
template <class Out, bool kPrettyLayout>
class BasicWriter {
 public:
  static constexpr bool kPretty = kPrettyLayout;
  using Output = Out;

  explicit BasicWriter(Out& out) : out_(out) {}

  Out& output() { return out_; }
  unsigned depth() const { return depth_; }

  void begin_object() { open('{'); }
  void end_object() { close('}'); }
  void begin_array() { open('['); }
  void end_array() { close(']'); }
  // Separator, indentation, the key and the key separator, in one piece for a key of up to
  // kEscapeChunk bytes (every key a record has).
  void key(std::string_view name) {
    if (name.size() > detail::kEscapeChunk) {
      separate();
      write_escaped_string(out_, name);
      out_.write(kKeyEnd);
      return;
    }
    out_.emit(separator_most() + 6 * name.size() + 2 + kKeyEnd.size(), [&](char* d) {
      char* e = write_separator(d);
      *e++ = '"';
      e = detail::escape_into(e, name.data(), name.data() + name.size());
      *e++ = '"';
      std::memcpy(e, kKeyEnd.data(), kKeyEnd.size());
      return static_cast<std::size_t>(e + kKeyEnd.size() - d);
    });
  }
  void element() { separate(); }
  void value_done() { has_value_ = true; }

  void write_null() { out_.write("null", 4); }
  void write_bool(bool b) { b ? out_.write("true", 4) : out_.write("false", 5); }
  void write_unsigned(std::uint64_t v);
  void write_signed(std::int64_t v);
  // A not-finite value is written as null.
  void write_float(double v);
  void write_string(std::string_view s) { write_escaped_string(out_, s); }
  void write_raw(std::string_view s) { out_.write(s); }

  // Pretty forms refuse records holding a not-finite required float; the record writer
  // notes the first such member here and the entry point turns it into the error.
  void note_non_finite(std::string_view member) {
    if (!non_finite_member_) non_finite_member_ = std::string(member);
  }
  const std::optional<std::string>& non_finite_member() const { return non_finite_member_; }
  void clear_non_finite() { non_finite_member_.reset(); }

 private:
  static constexpr std::string_view kKeyEnd = kPretty ? ": " : ":";

  void open(char bracket) {
    out_.put(bracket);
    ++depth_;
    has_value_ = false;
  }
  void close(char bracket) {
    --depth_;
    if constexpr (kPretty) {
      if (has_value_) {
        out_.emit(2 + 2 * static_cast<std::size_t>(depth_), [&](char* d) {
          *d = '\n';
          char* e = write_indent(d + 1);
          *e++ = bracket;
          return static_cast<std::size_t>(e - d);
        });
        return;
      }
    }
    out_.put(bracket);
  }
  std::size_t separator_most() const {
    if constexpr (kPretty) {
      return 2 + 2 * static_cast<std::size_t>(depth_);
    } else {
      return 1;
    }
  }
  // The separator before a member or element (and the pretty form's line break and indent).
  char* write_separator(char* d) const {
    if (has_value_) *d++ = ',';
    if constexpr (kPretty) {
      *d++ = '\n';
      d = write_indent(d);
    }
    return d;
  }
  char* write_indent(char* d) const {
    const std::size_t n = 2 * static_cast<std::size_t>(depth_);
    std::memset(d, ' ', n);
    return d + n;
  }
  void separate() {
    if constexpr (kPretty) {
      out_.emit(separator_most(), [&](char* d) { return static_cast<std::size_t>(write_separator(d) - d); });
    } else {
      if (has_value_) out_.put(',');
    }
  }

  Out& out_;
  unsigned depth_ = 0;
  bool has_value_ = false;
  std::optional<std::string> non_finite_member_;
};

using CompactWriter = BasicWriter<BufferOutput, false>;
using PrettyWriter = BasicWriter<BufferOutput, true>;
using PrettyFileWriter = BasicWriter<FileOutput, true>;
using PrettyCheckWriter = BasicWriter<DiscardOutput, true>;

// A whole Value: objects in their key order; not-finite floats as null.
template <class W>
void write_value(W& w, const Value& v);

std::string to_compact_text(const Value& v);
std::string to_pretty_text(const Value& v);

// ---- implementation ---------------------------------------------------------------------

template <class Out>
void write_escaped_string(Out& out, std::string_view s) {
  const char* p = s.data();
  const char* const end = p + s.size();
  bool first = true;
  do {
    const std::size_t n = std::min(static_cast<std::size_t>(end - p), detail::kEscapeChunk);
    const bool last = n == static_cast<std::size_t>(end - p);
    out.emit(6 * n + 2, [&](char* d) {
      char* e = d;
      if (first) *e++ = '"';
      e = detail::escape_into(e, p, p + n);
      if (last) *e++ = '"';
      return static_cast<std::size_t>(e - d);
    });
    p += n;
    first = false;
  } while (p != end);
}

template <class Out, bool kP>
void BasicWriter<Out, kP>::write_unsigned(std::uint64_t v) {
  char buf[24];
  char* e = buf + sizeof buf;
  char* b = e;
  do {
    *--b = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  out_.write(b, static_cast<std::size_t>(e - b));
}

template <class Out, bool kP>
void BasicWriter<Out, kP>::write_signed(std::int64_t v) {
  if (v < 0) {
    out_.put('-');
    write_unsigned(static_cast<std::uint64_t>(0) - static_cast<std::uint64_t>(v));
  } else {
    write_unsigned(static_cast<std::uint64_t>(v));
  }
}

template <class Out, bool kP>
void BasicWriter<Out, kP>::write_float(double v) {
  if (!(v - v == 0.0)) {  // NaN or infinite
    write_null();
    return;
  }
  out_.emit(kFloatTextCapacity, [v](char* d) { return format_float(v, d); });
}

template <class W>
void write_value(W& w, const Value& v) {
  switch (v.kind()) {
    case Kind::Null:
      w.write_null();
      return;
    case Kind::Bool:
      w.write_bool(v.as_bool());
      return;
    case Kind::Unsigned:
      w.write_unsigned(v.as_unsigned());
      return;
    case Kind::Negative:
      w.write_signed(v.as_negative());
      return;
    case Kind::Float:
      w.write_float(v.as_float());
      return;
    case Kind::String:
      w.write_string(v.as_string());
      return;
    case Kind::Array:
      w.begin_array();
      for (const Value& e : v.as_array()) {
        w.element();
        write_value(w, e);
        w.value_done();
      }
      w.end_array();
      return;
    case Kind::Object:
      w.begin_object();
      for (const Member& m : v.as_object()) {
        w.key(m.key);
        write_value(w, m.value);
        w.value_done();
      }
      w.end_object();
      return;
  }
}

}  // namespace kestrum::json
