// Inflation through zlib with gzip framing only (16 + MAX_WBITS), so a bare deflate or zlib
// stream is refused instead of guessed at.
#include "pdf/inflate_gzip.hpp"

#include <zlib.h>

#include <algorithm>
#include <limits>

namespace kestrum::pdf {

namespace {

// The trailer's ISIZE (length modulo 2^32) sizes the buffer once for the usual case; the
// loop still grows it when the member is larger or the trailer lies.
std::size_t size_hint(std::span<const std::uint8_t> gzip) {
  if (gzip.size() < 18) return 0;
  const std::uint8_t* t = gzip.data() + gzip.size() - 4;
  const std::uint32_t isize = t[0] | (t[1] << 8) | (t[2] << 16) | (static_cast<std::uint32_t>(t[3]) << 24);
  // A damaged trailer must not make us reserve gigabytes before the first byte is read.
  constexpr std::size_t kMostReserved = std::size_t{64} << 20;
  return std::min<std::size_t>(isize, kMostReserved);
}

}  // namespace

std::expected<std::vector<std::uint8_t>, InflateError> inflate_gzip(std::span<const std::uint8_t> gzip_member) {
  z_stream stream{};
  if (int started = inflateInit2(&stream, 16 + MAX_WBITS); started != Z_OK) {
    return std::unexpected(InflateError{zError(started)});
  }
  std::vector<std::uint8_t> out(std::max<std::size_t>(size_hint(gzip_member), 4096));
  std::size_t produced = 0;
  const std::uint8_t* next = gzip_member.data();
  std::size_t left = gzip_member.size();
  int status = Z_OK;
  while (status != Z_STREAM_END) {
    if (stream.avail_in == 0 && left > 0) {
      const auto chunk = static_cast<uInt>(std::min<std::size_t>(left, std::numeric_limits<uInt>::max()));
      stream.next_in = const_cast<Bytef*>(next);
      stream.avail_in = chunk;
      next += chunk;
      left -= chunk;
    }
    if (produced == out.size()) out.resize(out.size() * 2);
    const std::size_t room = std::min<std::size_t>(out.size() - produced, std::numeric_limits<uInt>::max());
    stream.next_out = out.data() + produced;
    stream.avail_out = static_cast<uInt>(room);
    status = inflate(&stream, Z_NO_FLUSH);
    produced += room - stream.avail_out;
    if (status == Z_STREAM_END) break;
    if (status == Z_BUF_ERROR && stream.avail_in == 0 && left == 0) {
      inflateEnd(&stream);
      return std::unexpected(InflateError{"unexpected end of gzip data"});
    }
    if (status != Z_OK && status != Z_BUF_ERROR) {
      std::string text = stream.msg != nullptr ? stream.msg : zError(status);
      inflateEnd(&stream);
      return std::unexpected(InflateError{std::move(text)});
    }
    if (status == Z_OK && stream.avail_in == 0 && left == 0 && stream.avail_out != 0) {
      inflateEnd(&stream);
      return std::unexpected(InflateError{"unexpected end of gzip data"});
    }
  }
  inflateEnd(&stream);
  out.resize(produced);
  return out;
}

}  // namespace kestrum::pdf
