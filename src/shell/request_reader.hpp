// The one reading of each request of the loopback host: Boost.Beast's HTTP/1.1 request parser,
// fed the bytes of one connection as they arrive. Its head is reported as soon as it is whole,
// before any of the body is waited for, so that the host judges it first; the request handed on
// afterwards is the very parse that was judged, its body added. Beast refuses malformed request
// lines (a method that is no token, anything but one space around a target without blanks, a
// version other than HTTP/1.0 and HTTP/1.1), control characters in values, and conflicting
// lengths; on top of that a head's lines end in CRLF (a bare CR or LF is refused as soon as it
// arrives), empty lines before a request line are skipped, a head holds at most 100 fields, a
// request needs one Host, a path (with its query, without a fragment) as its target, and no
// transfer coding but chunked, and a chunked body needs chunk extensions of the grammar and no
// trailer fields. However the bytes are cut into arrivals, the steps end alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>

namespace kestrum::shell {

namespace http = boost::beast::http;

static_assert(std::is_same_v<boost::beast::string_view, std::string_view>,
              "every program that reads requests builds Beast with BOOST_BEAST_USE_STD_STRING_VIEW");

// A request as Beast read it: the method and target as sent, the head's fields (names and values
// as sent, without the blanks around a value) and the body without its framing.
using ServedRequest = http::request<http::string_body>;

// A page sent in a refusal's place, to a browser a person reads: its language tag and its HTML.
struct RefusalPage {
  std::string language;
  std::string html;
  friend bool operator==(const RefusalPage&, const RefusalPage&) = default;
};

// An answer that refuses the request and ends its connection: its status and its text/plain
// text (a 413 has none: the host words it), or the page sent instead of that text.
struct Refusal {
  int status = 400;
  std::string text;
  std::optional<RefusalPage> page;
  friend bool operator==(const Refusal&, const Refusal&) = default;
};

class RequestReader {
 public:
  struct Limits {
    std::size_t max_header_bytes = 64u << 10;
    std::uint64_t max_body_bytes = 64u << 20;
    // Each field costs its parse far more than its bytes; the page and the host's clients send
    // fewer than 20.
    std::size_t max_header_fields = 100;
  };
  struct Step {
    enum class Kind {
      more,     // the request is not whole yet
      head,     // its head has just been read: request() holds it, without a body
      whole,    // the request is whole: take() hands it on
      refused,  // and stays so: the connection ends with this answer
    };
    Kind kind = Kind::more;
    Refusal refusal;  // refused only
  };

  explicit RequestReader(Limits limits);
  ~RequestReader();
  RequestReader(RequestReader&&) noexcept;
  RequestReader& operator=(RequestReader&&) noexcept;

  // `bytes`: the connection's unread bytes, from the first byte of the request being read; what
  // the parser takes of them is removed from their front (after `whole`, what is left belongs
  // to the next request). Called again after `head`.
  Step advance(std::string& bytes);

  // After `head`: the request so far, its body empty.
  const ServedRequest& request() const;
  // After `head`: whether a body follows the head (a length above 0, or chunked).
  bool carries_body() const;
  // After `head`: "Expect: 100-continue" on HTTP/1.1, so the client waits for an interim answer
  // (an HTTP/1.0 client knows none).
  bool expects_continue() const;
  // Once a request line has begun: whether its method is HEAD, so that even a refusal of its
  // head is answered without a body.
  bool head_only() const { return head_only_; }
  // After `head`: whether the client keeps the connection after this request (HTTP/1.1 without
  // "Connection: close", or HTTP/1.0 with "Connection: keep-alive"), as its head says.
  bool keep_alive() const;

  // After `whole`: the request, and the reader starts on the next one.
  ServedRequest take();

  class Parser;

 private:
  Step refuse(Refusal refusal);

  Limits limits_;
  std::unique_ptr<Parser> parser_;
  std::size_t scanned_ = 0;  // the head's blank line does not end before this
  bool head_only_ = false;
  std::optional<Refusal> refused_;
};

}  // namespace kestrum::shell
