// libFuzzer target of the served host's judgement against what runs the request: the input is
// the bytes of one connection. The front reads them, judges each head as the host does and
// hands on each whole request it admitted, which the handler judges again before it runs it;
// Beast's stock request parser reads the same bytes apart, one message after another. For
// every request handed on, the judge, the handler and the stock parse must read the same
// method, target, Host, Origin, Cookie and Content-Type, the handler and the stock parse the
// same body from the same bytes of the connection, and the handler must route it as the judge
// did and admit it. The host's token and address are fixed, so that inputs can carry them.
#include <boost/beast/http/parser.hpp>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/request_reader.hpp"
#include "shell/served_admission.hpp"

namespace {

namespace http = boost::beast::http;
using kestrum::shell::Admission;
using kestrum::shell::RequestReader;
using kestrum::shell::ServedRequest;
using Kind = RequestReader::Step::Kind;

constexpr RequestReader::Limits kLimits{1024, 512};

const Admission& admission() {
  static const Admission host{"0123456789abcdef", "127.0.0.1:8", "http://127.0.0.1:8"};
  return host;
}

void require(bool holds) {
  if (!holds) std::abort();
}

using Texts = std::vector<std::string>;

Texts owned(const std::vector<std::string_view>& views) { return Texts(views.begin(), views.end()); }

// What a reader of the request acts on, copied out of it (a request that is handed on moves).
struct Reading {
  std::string method;
  std::string target;
  Texts hosts;
  Texts origins;
  Texts cookies;
  Texts content_types;
  std::optional<std::string> query_token;
  bool operator==(const Reading&) const = default;
};

Reading reading_of(const ServedRequest& request) {
  const kestrum::shell::Credentials credentials = kestrum::shell::credentials_of(request);
  return Reading{std::string(request.method_string()),
                 std::string(request.target()),
                 owned(credentials.hosts),
                 owned(credentials.origins),
                 owned(credentials.cookies),
                 owned(credentials.content_types),
                 credentials.query_token ? std::optional<std::string>(*credentials.query_token) : std::nullopt};
}

// Beast's own parse of the message at the start of `bytes`, and the bytes it took.
std::optional<std::pair<ServedRequest, std::size_t>> stock_parse(std::string_view bytes) {
  http::request_parser<http::string_body> parser;
  parser.eager(true);
  parser.header_limit(1u << 20);
  parser.body_limit(kLimits.max_body_bytes);
  std::size_t taken = 0;
  while (!parser.is_done()) {
    boost::beast::error_code error;
    const std::size_t used = parser.put(boost::asio::buffer(bytes.data() + taken, bytes.size() - taken), error);
    taken += used;
    if (error && error != http::error::need_more) return std::nullopt;
    if (used == 0 && !parser.is_done()) return std::nullopt;
  }
  return std::pair{parser.release(), taken};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  RequestReader reader(kLimits);
  std::string buffer(bytes);
  std::size_t start = 0;  // of the request being read, in `bytes`
  std::optional<Reading> judged;
  std::optional<kestrum::shell::Route> judged_route;
  for (;;) {
    const RequestReader::Step step = reader.advance(buffer);
    if (step.kind == Kind::more || step.kind == Kind::refused) return 0;
    if (step.kind == Kind::head) {
      const ServedRequest& head = reader.request();
      // A refused head ends the connection: nothing of it runs.
      if (admission().judge_head(head, reader.carries_body())) return 0;
      judged = reading_of(head);
      judged_route = kestrum::shell::route_of(head);
      continue;
    }
    const ServedRequest request = reader.take();
    const std::size_t end = bytes.size() - buffer.size();
    require(judged && reading_of(request) == *judged);
    require(kestrum::shell::route_of(request) == *judged_route);
    require(!admission().refusal(request));

    const auto stock = stock_parse(bytes.substr(start));
    require(stock.has_value());
    require(stock->second == end - start);
    require(reading_of(stock->first) == *judged);
    require(stock->first.body() == request.body());
    start = end;
    judged.reset();
  }
}
