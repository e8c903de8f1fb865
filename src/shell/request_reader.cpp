// Beast's parser is fed one step at a time (not eagerly), so that a head is judged before any
// body byte is parsed, and so that what it does not hold alike however the bytes arrive is held
// here before it parses: the head is handed to it only once its blank line has come (within
// the header limit), and a chunk line only once it has ended (within the chunk line limit),
// its extensions judged first. Trailer fields, which Beast would add to the head's fields after
// the head was judged, are refused; so is every other fault of a chunked body, with one text,
// since which of them is met first depends on where the bytes were cut.
#include "shell/request_reader.hpp"

#include <boost/beast/http/basic_parser.hpp>
#include <boost/beast/http/error.hpp>
#include <optional>

#include "base/ascii_case.hpp"

namespace kestrum::shell {
namespace {

using boost::beast::error_code;

// A chunk line (size and extensions) longer than this is no honest client's.
constexpr std::size_t kMaxChunkLineBytes = 4096;

// RFC 9110 section 5.6.2.
bool is_token_char(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// RFC 9110 section 5.6.4: what a quoted string holds, and what may follow its backslash.
bool is_quoted_text(unsigned char c) {
  return c == '\t' || c == ' ' || c == 0x21 || (c >= 0x23 && c <= 0x5b) || (c >= 0x5d && c <= 0x7e) || c >= 0x80;
}
bool is_quotable(unsigned char c) { return c == '\t' || (c >= 0x20 && c <= 0x7e) || c >= 0x80; }

// RFC 9112 section 7.1.1: chunk-ext = *( BWS ";" BWS name [ BWS "=" BWS ( token / quoted-string ) ] ).
// Beast lets any byte but the closing quote into a quoted value (a bare LF among them, or the
// line's own CRLF).
bool valid_chunk_extensions(std::string_view ext) {
  std::size_t at = 0;
  auto skip_blanks = [&] {
    while (at < ext.size() && is_blank(ext[at])) ++at;
  };
  auto token = [&] {
    const std::size_t start = at;
    while (at < ext.size() && is_token_char(ext[at])) ++at;
    return at > start;
  };
  auto quoted = [&] {
    for (++at; at < ext.size(); ++at) {
      const auto c = static_cast<unsigned char>(ext[at]);
      if (c == '"') {
        ++at;
        return true;
      }
      if (c == '\\') {
        if (++at == ext.size() || !is_quotable(static_cast<unsigned char>(ext[at]))) return false;
      } else if (!is_quoted_text(c)) {
        return false;
      }
    }
    return false;
  };
  while (at < ext.size()) {
    skip_blanks();
    if (at == ext.size() || ext[at] != ';') return false;
    ++at;
    skip_blanks();
    if (!token()) return false;
    const std::size_t after_name = at;
    skip_blanks();
    if (at < ext.size() && ext[at] == '=') {
      ++at;
      skip_blanks();
      if (!(at < ext.size() && ext[at] == '"' ? quoted() : token())) return false;
    } else {
      // The blanks open the next extension, or are left over, which the grammar refuses.
      at = after_name;
      if (at < ext.size() && ext.find_first_not_of(" \t", at) == std::string_view::npos) return false;
    }
  }
  return true;
}

Refusal bad_request(std::string text) { return Refusal{400, "Bad Request: " + std::move(text)}; }

const Refusal& malformed_chunked_body() {
  static const Refusal refusal = bad_request("a malformed chunked body, or one with trailer fields.");
  return refusal;
}

Refusal too_large(std::string what) { return Refusal{431, "Request Header Fields Too Large: " + std::move(what)}; }

Refusal head_over_limit(std::size_t max_header_bytes) {
  return too_large("the header block is over " + std::to_string(max_header_bytes / 1024) + " KiB.");
}

// The head reaches the parser whole and within its limit, so the parser's own header limit is
// met only by a folded field: it joins the lines of one into a buffer of a fixed size.
Refusal refusal_of_head(const error_code& failure) {
  using http::error;
  if (failure == error::body_limit) return Refusal{413, {}};
  if (failure == error::header_limit) {
    return too_large("a folded header field is over " +
                     std::to_string(http::detail::basic_parser_base::max_obs_fold / 1024) + " KiB.");
  }
  if (failure == error::bad_method || failure == error::bad_target || failure == error::bad_version) {
    return bad_request("a malformed request line.");
  }
  if (failure == error::bad_content_length) return bad_request("an invalid or conflicting Content-Length.");
  if (failure == error::bad_transfer_encoding) return bad_request("Transfer-Encoding beside Content-Length, or twice.");
  return bad_request("a malformed header field.");
}

}  // namespace

class RequestReader::Parser final : public http::basic_parser<true> {
 public:
  explicit Parser(const Limits& limits) : max_fields(limits.max_header_fields) {
    // The head reaches the parser whole or not at all, and never longer than the limit.
    header_limit(static_cast<std::uint32_t>(limits.max_header_bytes + 1));
    body_limit(limits.max_body_bytes);
  }

  ServedRequest message;
  std::size_t max_fields;
  std::size_t fields = 0;
  bool too_many_fields = false;
  bool keep_alive_of_head = false;
  std::uint64_t chunk_left = 0;  // of the chunk whose data is being read
  bool after_chunk = false;      // a chunk's data has been read: its CRLF comes before the next line
  bool at_last_chunk = false;    // its line has been read whole, the end of the body not yet

 private:
  void on_request_impl(http::verb, std::string_view method, std::string_view target, int version, error_code&) override {
    message.method_string(method);
    message.target(target);
    message.version(version);
  }
  void on_response_impl(int, std::string_view, int, error_code&) override {}
  void on_field_impl(http::field name, std::string_view name_text, std::string_view value, error_code& error) override {
    if (is_header_done()) {
      error = http::error::bad_field;  // a trailer field
      return;
    }
    if (++fields > max_fields) {
      too_many_fields = true;
      error = http::error::header_limit;
      return;
    }
    message.insert(name, name_text, value);
  }
  void on_header_impl(error_code&) override {}
  void on_body_init_impl(const boost::optional<std::uint64_t>&, error_code&) override {}
  std::size_t on_body_impl(std::string_view body, error_code&) override {
    message.body().append(body.data(), body.size());
    return body.size();
  }
  void on_chunk_header_impl(std::uint64_t size, std::string_view, error_code&) override {
    chunk_left = size;
    if (size > 0) after_chunk = true;
  }
  std::size_t on_chunk_body_impl(std::uint64_t, std::string_view body, error_code&) override {
    message.body().append(body.data(), body.size());
    chunk_left -= body.size();
    return body.size();
  }
  void on_finish_impl(error_code&) override {}
};

RequestReader::RequestReader(Limits limits) : limits_(limits), parser_(std::make_unique<Parser>(limits)) {}
RequestReader::~RequestReader() = default;
RequestReader::RequestReader(RequestReader&&) noexcept = default;
RequestReader& RequestReader::operator=(RequestReader&&) noexcept = default;

const ServedRequest& RequestReader::request() const { return parser_->message; }

bool RequestReader::carries_body() const {
  return parser_->chunked() || parser_->content_length().value_or(0) > 0;
}

bool RequestReader::expects_continue() const {
  return parser_->message.version() == 11 && base::equals_ignoring_ascii_case(parser_->message[http::field::expect], "100-continue");
}

bool RequestReader::keep_alive() const { return parser_->keep_alive_of_head; }

RequestReader::Step RequestReader::refuse(Refusal refusal) {
  refused_ = std::move(refusal);
  return Step{Step::Kind::refused, *refused_};
}

namespace {

// What the parser cannot tell from the head, or lets through: RFC 9112 sections 3.2 (one
// Host), 3.2.1 (a path and its query, the one form this host serves: a fragment is never sent,
// and a "#" would let the path and the query be read two ways) and 6.1 (only the codings it
// reads; Beast reads a body of any other as if there were none).
std::optional<Refusal> refusal_of_accepted_head(const ServedRequest& head) {
  const std::string_view target = head.target();
  if (!target.starts_with('/') || target.find('#') != std::string_view::npos) {
    return bad_request("the request target is not a path.");
  }
  const std::size_t hosts = head.count(http::field::host);
  if (hosts != 1) return bad_request(hosts == 0 ? "no Host header." : "more than one Host header.");
  const std::size_t codings = head.count(http::field::transfer_encoding);
  if (codings > 0 &&
      (codings != 1 || !base::equals_ignoring_ascii_case(head[http::field::transfer_encoding], "chunked"))) {
    return Refusal{501, "Not Implemented: only the chunked transfer coding is accepted."};
  }
  return std::nullopt;
}

}  // namespace

RequestReader::Step RequestReader::advance(std::string& bytes) {
  if (refused_) return Step{Step::Kind::refused, *refused_};
  Parser& parser = *parser_;
  error_code error;
  if (!parser.is_header_done()) {
    if (scanned_ == 0) {
      // RFC 9112 section 2.2: a client may send a CRLF after a body.
      std::size_t blank = 0;
      while (bytes.compare(blank, 2, "\r\n") == 0) blank += 2;
      bytes.erase(0, blank);
      if (bytes.empty() || bytes == "\r") return Step{};
    }
    head_only_ = bytes.starts_with("HEAD ");
    // Every line ends in CRLF, which is judged as the bytes come, since a head whose lines end
    // otherwise would never end.
    std::size_t end = std::string::npos;
    const std::size_t scan_end = std::min(bytes.size(), limits_.max_header_bytes + 1);
    for (std::size_t at = scanned_; at < scan_end; ++at) {
      const bool after_cr = at > 0 && bytes[at - 1] == '\r';
      if ((bytes[at] == '\n') != after_cr) return refuse(bad_request("a line of the head does not end in CRLF."));
      if (after_cr && at >= 3 && bytes.compare(at - 3, 4, "\r\n\r\n") == 0) {
        end = at - 3;
        break;
      }
    }
    if (end == std::string::npos) {
      scanned_ = scan_end;
      if (bytes.size() > limits_.max_header_bytes) return refuse(head_over_limit(limits_.max_header_bytes));
      return Step{};
    }
    const std::size_t head_length = end + 4;
    if (head_length > limits_.max_header_bytes) return refuse(head_over_limit(limits_.max_header_bytes));
    const std::size_t used = parser.put(boost::asio::buffer(bytes.data(), head_length), error);
    if (parser.too_many_fields) {
      return refuse(too_large("the header block has more than " + std::to_string(limits_.max_header_fields) + " fields."));
    }
    if (error) return refuse(refusal_of_head(error));
    if (!parser.is_header_done() || used != head_length) return refuse(bad_request("a malformed header field."));
    bytes.erase(0, head_length);
    if (auto refusal = refusal_of_accepted_head(parser.message)) return refuse(std::move(*refusal));
    parser.keep_alive_of_head = parser.keep_alive();
    return Step{Step::Kind::head, {}};
  }
  while (!parser.is_done()) {
    if (parser.chunked() && parser.chunk_left == 0) {
      // A chunk line: only whole, and within its limit wherever the bytes were cut (its CR may
      // end the bytes so far).
      const std::size_t from = parser.after_chunk ? 2 : 0;
      const std::size_t line_end = std::string_view(bytes).substr(0, from + kMaxChunkLineBytes + 2).find("\r\n", from);
      if (line_end == std::string::npos) {
        if (bytes.size() >= from + kMaxChunkLineBytes + 2) return refuse(malformed_chunked_body());
        return Step{};
      }
      // The extensions are judged before the parser reads them: it counts a chunk's size
      // against the body limit before it reads them, and again each time it comes back to a
      // line they kept it from reading whole (a quote still open).
      const std::string_view line = std::string_view(bytes).substr(from, line_end - from);
      if (!valid_chunk_extensions(line.substr(std::min(line.find_first_not_of("0123456789abcdefABCDEF"), line.size())))) {
        return refuse(malformed_chunked_body());
      }
      // The last chunk's line: the parser waits for the end of the trailer section, which may
      // hold nothing but the blank line, and takes it in one piece (it asserts as much).
      if (parser.at_last_chunk) {
        const std::string_view after = std::string_view(bytes).substr(line_end + 2, 2);
        if (!std::string_view("\r\n").starts_with(after)) return refuse(malformed_chunked_body());
        if (after.size() < 2) return Step{};
      }
    }
    if (bytes.empty()) return Step{};
    const std::size_t used = parser.put(boost::asio::buffer(bytes), error);
    bytes.erase(0, used);
    if (error == http::error::need_more || (!error && used == 0 && !parser.is_done())) {
      // A whole chunk line left unread is the last chunk's.
      if (parser.chunked() && parser.chunk_left == 0 && used == 0 && !parser.at_last_chunk) {
        parser.at_last_chunk = true;
        continue;
      }
      return Step{};
    }
    if (error == http::error::body_limit) return refuse(Refusal{413, {}});
    if (error) return refuse(malformed_chunked_body());
  }
  return Step{Step::Kind::whole, {}};
}

ServedRequest RequestReader::take() {
  ServedRequest request = std::move(parser_->message);
  parser_ = std::make_unique<Parser>(limits_);
  scanned_ = 0;
  head_only_ = false;
  return request;
}

}  // namespace kestrum::shell
