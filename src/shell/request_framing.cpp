// Header lines split on CRLF only; names compare without ASCII case; Content-Length lists
// ("5, 5") count as one length when every element agrees. A line of the chunked coding that
// has not ended yet is held to its limit with room for the CR it may end in, so that a line of
// exactly the limit is taken whether or not its CR came in a read of its own.
#include "shell/request_framing.hpp"

#include <limits>
#include <utility>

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

// A control character but HTAB (CR and LF end the line before they get here).
bool is_control(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return (byte < 0x20 && c != '\t') || byte == 0x7f;
}

// Calls `visit(line)` for each header line of `head`, without its CRLF, until it answers false.
template <typename Visit>
void each_header_line(std::string_view head, Visit visit) {
  std::size_t at = head.find("\r\n");
  if (at == std::string_view::npos) return;
  for (at += 2;;) {
    const std::size_t end = head.find("\r\n", at);
    if (end == std::string_view::npos || end == at) return;
    if (!visit(head.substr(at, end - at))) return;
    at = end + 2;
  }
}

// A line frame_request took: its name before the colon, its value after it.
std::pair<std::string_view, std::string_view> split_header_line(std::string_view line) {
  const std::size_t colon = line.find(':');
  return {line.substr(0, colon), line.substr(colon + 1)};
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
  if (head.find("\r\n") == std::string_view::npos) return bad_request("no request line.");

  std::optional<FramingRefusal> refusal;
  auto refuse = [&refusal](std::string text) {
    refusal = bad_request(std::move(text)).error();
    return false;
  };
  std::optional<std::uint64_t> length;
  std::string_view coding;
  int codings = 0;
  int hosts = 0;
  bool expects_continue = false;
  each_header_line(head, [&](std::string_view line) {
    if (is_blank(line.front())) return refuse("folded header line.");
    if (line.find(':') == std::string_view::npos) return refuse("a header line without a colon.");
    auto [name, raw_value] = split_header_line(line);
    for (char c : name) {
      if (is_blank(c)) return refuse("white space in a header name.");
    }
    for (char c : raw_value) {
      if (is_control(c)) return refuse("a control character in a header value.");
    }
    std::string_view value = trim_blanks(raw_value);
    if (base::equals_ignoring_ascii_case(name, "Content-Length")) {
      for (;;) {
        std::size_t comma = value.find(',');
        auto parsed = parse_decimal(trim_blanks(value.substr(0, comma)));
        if (!parsed) return refuse("invalid Content-Length.");
        if (length && *length != *parsed) return refuse("conflicting Content-Length headers.");
        length = parsed;
        if (comma == std::string_view::npos) break;
        value.remove_prefix(comma + 1);
      }
    } else if (base::equals_ignoring_ascii_case(name, "Transfer-Encoding")) {
      coding = value;
      ++codings;
    } else if (base::equals_ignoring_ascii_case(name, "Expect")) {
      expects_continue = base::equals_ignoring_ascii_case(value, "100-continue");
    } else if (base::equals_ignoring_ascii_case(name, "Host")) {
      ++hosts;
    }
    return true;
  });
  if (refusal) return std::unexpected(std::move(*refusal));
  // RFC 9112 section 3.2: the one address the request is for, neither missing nor two.
  if (hosts != 1) return bad_request(hosts == 0 ? "no Host header." : "more than one Host header.");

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

std::string_view request_method(std::string_view head) { return head.substr(0, head.find(' ')); }

std::vector<std::string_view> header_values(std::string_view head, std::string_view name) {
  std::vector<std::string_view> values;
  each_header_line(head, [&](std::string_view line) {
    auto [line_name, value] = split_header_line(line);
    if (base::equals_ignoring_ascii_case(line_name, name)) values.push_back(trim_blanks(value));
    return true;
  });
  return values;
}

ChunkedScan scan_chunked_body(std::string_view bytes, const ChunkedScan& earlier) {
  ChunkedScan scan = earlier;
  if (scan.state != ChunkedScan::State::incomplete) return scan;
  // A line not ended yet: its bytes so far, the CR it may end in included.
  auto incomplete_unless_too_long = [&](std::size_t line_start) {
    if (bytes.size() - line_start > kMaxChunkLineBytes + 1) scan.state = ChunkedScan::State::invalid;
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
      // The last chunk, then trailer lines up to a blank line, all of them together (their
      // CRLFs included) held to one line's limit.
      for (std::size_t trailer = data;;) {
        std::size_t end = bytes.find("\r\n", trailer);
        if (end == std::string_view::npos) return incomplete_unless_too_long(data);
        if (end - data > kMaxChunkLineBytes) {
          scan.state = ChunkedScan::State::invalid;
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

RequestCutter::Step RequestCutter::refuse(FramingRefusal refusal) {
  refused_ = std::move(refusal);
  return Step{Step::Kind::refused, *refused_};
}

RequestCutter::Step RequestCutter::advance(std::string_view bytes) {
  if (refused_) return Step{Step::Kind::refused, *refused_};
  if (!in_body_) {
    auto end = header_block_end(bytes, scanned_);
    // A block still arriving is at most three bytes of its blank line short of its end.
    if (!end) scanned_ = bytes.size();
    if ((!end && bytes.size() > limits_.max_header_bytes) || (end && *end > limits_.max_header_bytes)) {
      return refuse({431, "Request Header Fields Too Large: the header block is over " +
                              std::to_string(limits_.max_header_bytes / 1024) + " KiB."});
    }
    if (!end) return {};
    head_length_ = *end;
    auto framing = frame_request(bytes.substr(0, head_length_));
    if (!framing) return refuse(std::move(framing.error()));
    framing_ = *framing;
    if (framing_.body == RequestFraming::Body::length && framing_.length > limits_.max_body_bytes) {
      return refuse({413, {}});
    }
    in_body_ = true;
    return Step{Step::Kind::head, {}};
  }
  const std::string_view body = bytes.substr(head_length_);
  switch (framing_.body) {
    case RequestFraming::Body::none:
      length_ = head_length_;
      break;
    case RequestFraming::Body::length:
      if (body.size() < framing_.length) return {};
      length_ = head_length_ + static_cast<std::size_t>(framing_.length);
      break;
    case RequestFraming::Body::chunked: {
      chunks_ = scan_chunked_body(body, chunks_);
      // The chunk-size lines are allowed as much again as the data. Only what the scan has
      // read whole counts, which is the same however the bytes arrived.
      const std::size_t read_whole =
          chunks_.state == ChunkedScan::State::complete ? chunks_.raw_length : chunks_.next_chunk;
      if (chunks_.data_bytes > limits_.max_body_bytes || read_whole > 2 * limits_.max_body_bytes) {
        return refuse({413, {}});
      }
      if (chunks_.state == ChunkedScan::State::invalid) return refuse(bad_request("malformed chunked body.").error());
      if (chunks_.state == ChunkedScan::State::incomplete) return {};
      length_ = head_length_ + chunks_.raw_length;
      break;
    }
  }
  return Step{Step::Kind::whole, {}};
}

std::string RequestCutter::take(std::string& bytes) {
  const std::string_view request = std::string_view(bytes).substr(0, length_);
  const std::string_view head = request.substr(0, head_length_);
  std::string handed_on;
  if (header_values(head, "Range").empty()) {
    handed_on = request;
  } else {
    handed_on.reserve(request.size());
    handed_on = head.substr(0, head.find("\r\n") + 2);
    each_header_line(head, [&](std::string_view line) {
      if (!base::equals_ignoring_ascii_case(split_header_line(line).first, "Range")) {
        handed_on.append(line).append("\r\n");
      }
      return true;
    });
    handed_on.append("\r\n").append(request.substr(head_length_));
  }
  bytes.erase(0, length_);
  *this = RequestCutter(limits_);
  return handed_on;
}

}  // namespace kestrum::shell
