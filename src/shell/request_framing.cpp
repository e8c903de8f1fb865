// Header lines split on CRLF only; names compare without ASCII case; Content-Length lists
// ("5, 5") count as one length when every element agrees.
#include "shell/request_framing.hpp"

#include <limits>

#include "base/ascii_case.hpp"

namespace kestrum::shell {
namespace {

constexpr std::uint64_t kSaturated = std::numeric_limits<std::uint64_t>::max();
// A chunk-size line or a trailer line longer than this is no honest client's.
constexpr std::size_t kMaxChunkLineBytes = 4096;

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string_view trim_blanks(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  return text;
}

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) { return a > kSaturated - b ? kSaturated : a + b; }

// Decimal digits only, at least one.
std::optional<std::uint64_t> parse_decimal(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    auto digit = static_cast<std::uint64_t>(c - '0');
    value = value > (kSaturated - digit) / 10 ? kSaturated : value * 10 + digit;
  }
  return value;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<std::uint64_t> parse_hex(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    int digit = hex_digit(c);
    if (digit < 0) return std::nullopt;
    value = value > (kSaturated >> 4) ? kSaturated : (value << 4) | static_cast<std::uint64_t>(digit);
  }
  return value;
}

std::unexpected<FramingRefusal> bad_request(std::string text) {
  return std::unexpected(FramingRefusal{400, "Bad Request: " + std::move(text)});
}

}  // namespace

std::optional<std::size_t> header_block_end(std::string_view bytes, std::size_t from) {
  std::size_t at = bytes.find("\r\n\r\n", from >= 3 ? from - 3 : 0);
  if (at == std::string_view::npos) return std::nullopt;
  return at + 4;
}

std::expected<RequestFraming, FramingRefusal> frame_request(std::string_view head) {
  for (std::size_t i = 0; i < head.size(); ++i) {
    if (head[i] == '\r' && (i + 1 == head.size() || head[i + 1] != '\n')) return bad_request("bare CR in the header.");
    if (head[i] == '\n' && (i == 0 || head[i - 1] != '\r')) return bad_request("bare LF in the header.");
  }
  std::size_t line_end = head.find("\r\n");
  if (line_end == std::string_view::npos) return bad_request("no request line.");
  std::size_t at = line_end + 2;

  std::optional<std::uint64_t> length;
  std::string_view coding;
  int codings = 0;
  bool expects_continue = false;
  for (;;) {
    line_end = head.find("\r\n", at);
    if (line_end == std::string_view::npos || line_end == at) break;
    std::string_view line = head.substr(at, line_end - at);
    at = line_end + 2;
    if (is_blank(line.front())) return bad_request("folded header line.");
    std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) return bad_request("a header line without a colon.");
    std::string_view name = line.substr(0, colon);
    for (char c : name) {
      if (is_blank(c)) return bad_request("white space in a header name.");
    }
    std::string_view value = trim_blanks(line.substr(colon + 1));
    if (base::equals_ignoring_ascii_case(name, "Content-Length")) {
      for (;;) {
        std::size_t comma = value.find(',');
        auto parsed = parse_decimal(trim_blanks(value.substr(0, comma)));
        if (!parsed) return bad_request("invalid Content-Length.");
        if (length && *length != *parsed) return bad_request("conflicting Content-Length headers.");
        length = parsed;
        if (comma == std::string_view::npos) break;
        value.remove_prefix(comma + 1);
      }
    } else if (base::equals_ignoring_ascii_case(name, "Transfer-Encoding")) {
      coding = value;
      ++codings;
    } else if (base::equals_ignoring_ascii_case(name, "Expect")) {
      expects_continue = base::equals_ignoring_ascii_case(value, "100-continue");
    }
  }

  RequestFraming framing;
  framing.expects_continue = expects_continue;
  if (codings > 0) {
    if (length) return bad_request("Content-Length beside Transfer-Encoding.");
    if (codings != 1 || coding != "chunked") {
      return std::unexpected(FramingRefusal{501, "Not Implemented: only the chunked transfer coding is accepted."});
    }
    framing.body = RequestFraming::Body::chunked;
  } else if (length) {
    framing.body = RequestFraming::Body::length;
    framing.length = *length;
  }
  return framing;
}

ChunkedScan scan_chunked_body(std::string_view bytes, const ChunkedScan& earlier) {
  ChunkedScan scan = earlier;
  if (scan.state != ChunkedScan::State::incomplete) return scan;
  auto incomplete_unless_too_long = [&](std::size_t line_start) {
    if (bytes.size() - line_start > kMaxChunkLineBytes) scan.state = ChunkedScan::State::invalid;
    return scan;
  };
  std::size_t at = scan.next_chunk;
  for (;;) {
    std::size_t line_end = bytes.find("\r\n", at);
    if (line_end == std::string_view::npos) return incomplete_unless_too_long(at);
    std::string_view line = bytes.substr(at, line_end - at);
    auto size = parse_hex(trim_blanks(line.substr(0, line.find(';'))));
    if (!size || line.size() > kMaxChunkLineBytes) {
      scan.state = ChunkedScan::State::invalid;
      return scan;
    }
    std::size_t data = line_end + 2;
    if (*size == 0) {
      // The last chunk, then trailer lines up to a blank line.
      for (std::size_t trailer = data;;) {
        std::size_t end = bytes.find("\r\n", trailer);
        if (end == std::string_view::npos) {
          if (bytes.size() - data > kMaxChunkLineBytes) scan.state = ChunkedScan::State::invalid;
          return scan;
        }
        if (end == trailer) {
          scan.state = ChunkedScan::State::complete;
          scan.raw_length = end + 2;
          return scan;
        }
        trailer = end + 2;
      }
    }
    std::uint64_t announced = saturating_add(scan.whole_chunk_bytes, *size);
    scan.data_bytes = announced;
    if (*size > bytes.size() - data || bytes.size() - data - *size < 2) {
      // Not all here yet; the announced size already counts against the limit.
      return scan;
    }
    if (bytes.substr(data + *size, 2) != "\r\n") {
      scan.state = ChunkedScan::State::invalid;
      return scan;
    }
    scan.whole_chunk_bytes = announced;
    at = data + *size + 2;
    scan.next_chunk = at;
  }
}

}  // namespace kestrum::shell
