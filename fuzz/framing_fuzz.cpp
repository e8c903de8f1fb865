// libFuzzer target for the one reading of the served host's requests: the input is the bytes
// one connection receives. They are read as the front reads them, once arriving whole, once in
// pieces whose sizes come from the input's own hash and once byte by byte, and every feed must
// end alike: the same heads judged, the same requests handed on (line, fields and body), the
// same refusal, the same bytes still waiting. Every request handed on is the head that was
// judged with its body added. Any input ends so, never with a crash, a hang or a sanitizer
// report. Small limits let short inputs reach the refusals of oversized heads, bodies and
// chunk lines.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "shell/request_reader.hpp"

namespace {

using kestrum::shell::Refusal;
using kestrum::shell::RequestReader;
using kestrum::shell::ServedRequest;
using Kind = RequestReader::Step::Kind;

constexpr RequestReader::Limits kLimits{1024, 512};

void require(bool holds) {
  if (!holds) std::abort();
}

// A request's line and fields, each byte as it was parsed.
std::string head_text(const ServedRequest& request) {
  std::string text = std::string(request.method_string()) + ' ' + std::string(request.target()) + ' ' +
                     std::to_string(request.version()) + '\n';
  for (const auto& field : request) {
    text += std::string(field.name_string()) + ':' + std::string(field.value()) + '\n';
  }
  return text;
}

struct Judged {
  std::string head;
  bool carries_body;
  bool keep_alive;
  bool expects_continue;
  bool operator==(const Judged&) const = default;
};

struct HandedOn {
  std::string head;
  std::string body;
  bool operator==(const HandedOn&) const = default;
};

struct Outcome {
  std::vector<Judged> heads;
  std::vector<HandedOn> requests;
  std::optional<Refusal> refusal;
  std::string waiting;
  bool operator==(const Outcome&) const = default;
};

// What the front makes of the bytes arriving in pieces of these sizes (the last piece takes
// the rest).
Outcome feed(std::string_view bytes, const std::vector<std::size_t>& pieces) {
  RequestReader reader(kLimits);
  Outcome outcome;
  std::string buffer;
  std::size_t next = 0;
  for (std::size_t k = 0; next < bytes.size(); ++k) {
    const std::size_t size = k < pieces.size() ? pieces[k] : bytes.size() - next;
    buffer.append(bytes.substr(next, size));
    next += size;
    for (bool more = false; !more;) {
      const RequestReader::Step step = reader.advance(buffer);
      switch (step.kind) {
        case Kind::more:
          more = true;
          break;
        case Kind::head:
          require(reader.request().body().empty());
          outcome.heads.push_back(Judged{head_text(reader.request()), reader.carries_body(), reader.keep_alive(),
                                         reader.expects_continue()});
          break;
        case Kind::whole: {
          ServedRequest request = reader.take();
          outcome.requests.push_back(HandedOn{head_text(request), request.body()});
          break;
        }
        case Kind::refused:
          outcome.refusal = step.refusal;
          return outcome;
      }
    }
  }
  outcome.waiting = buffer;
  return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const Outcome whole = feed(bytes, {bytes.size()});

  // Pieces of 1 to 16 bytes mostly, now and then longer, from a seed the input fixes (so that a
  // saved input replays its own cut).
  std::uint64_t seed = 14695981039346656037ull;
  for (char c : bytes) seed = (seed ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  std::mt19937_64 random(seed);
  std::vector<std::size_t> pieces;
  for (std::size_t total = 0; total < bytes.size();) {
    std::size_t piece = random() % 8 == 0 ? 1 + random() % 512 : 1 + random() % 16;
    pieces.push_back(piece);
    total += piece;
  }
  require(feed(bytes, pieces) == whole);
  require(feed(bytes, std::vector<std::size_t>(bytes.size(), 1)) == whole);

  // Each request handed on was judged first, as the very head it carries; one more head may
  // have been judged whose body never came whole.
  require(whole.heads.size() >= whole.requests.size() && whole.heads.size() <= whole.requests.size() + 1);
  for (std::size_t k = 0; k < whole.requests.size(); ++k) {
    require(whole.requests[k].head == whole.heads[k].head);
    require(whole.requests[k].body.empty() || whole.heads[k].carries_body);
  }
  return 0;
}
