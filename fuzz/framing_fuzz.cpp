// libFuzzer target for the request framing of the served host: the input is the bytes one
// connection receives. They are cut as the front cuts them, once arriving whole and once in
// pieces whose sizes come from the input's own hash, and both feeds must end alike: the same
// header blocks judged, the same requests handed on (head and body, byte for byte), the same
// refusal, the same bytes still waiting. Every request handed on must frame again as itself,
// with no Range header left. Any input ends so, never with a crash, a hang or a sanitizer
// report. Small limits let short inputs reach the refusals of oversized heads and bodies.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "shell/request_framing.hpp"

namespace {

using kestrum::shell::FramingRefusal;
using kestrum::shell::RequestCutter;
using kestrum::shell::RequestFraming;

constexpr RequestCutter::Limits kLimits{1024, 512};

struct Judged {
  std::string head;
  RequestFraming::Body body;
  std::uint64_t length;
  bool expects_continue;
  bool operator==(const Judged& other) const {
    return head == other.head && body == other.body && length == other.length &&
           expects_continue == other.expects_continue;
  }
};

struct Outcome {
  std::vector<Judged> heads;
  std::vector<std::string> requests;
  std::optional<FramingRefusal> refusal;
  std::string waiting;
  bool operator==(const Outcome& other) const {
    return heads == other.heads && requests == other.requests && refusal == other.refusal &&
           waiting == other.waiting;
  }
};

void require(bool holds) {
  if (!holds) std::abort();
}

// What the front makes of the bytes arriving in pieces of these sizes (the last piece takes
// the rest).
Outcome feed(std::string_view bytes, const std::vector<std::size_t>& pieces) {
  RequestCutter cutter(kLimits);
  Outcome outcome;
  std::string buffer;
  std::size_t next = 0;
  for (std::size_t k = 0; next < bytes.size(); ++k) {
    const std::size_t size = k < pieces.size() ? pieces[k] : bytes.size() - next;
    buffer.append(bytes.substr(next, size));
    next += size;
    for (bool more = false; !more;) {
      const RequestCutter::Step step = cutter.advance(buffer);
      switch (step.kind) {
        case RequestCutter::Step::Kind::more:
          more = true;
          break;
        case RequestCutter::Step::Kind::head:
          outcome.heads.push_back(Judged{buffer.substr(0, cutter.head_length()), cutter.framing().body,
                                         cutter.framing().length, cutter.framing().expects_continue});
          break;
        case RequestCutter::Step::Kind::whole:
          outcome.requests.push_back(cutter.take(buffer));
          break;
        case RequestCutter::Step::Kind::refused:
          outcome.refusal = step.refusal;
          return outcome;
      }
    }
  }
  outcome.waiting = buffer;
  return outcome;
}

// A request handed on is one whole request to a cutter of its own: the same head, framed the
// same way, the same body, and nothing after it.
void check_handed_on(const std::string& request, const Judged& judged) {
  RequestCutter again(kLimits);
  require(again.advance(request).kind == RequestCutter::Step::Kind::head);
  const std::string_view head = std::string_view(request).substr(0, again.head_length());
  require(kestrum::shell::header_values(head, "Range").empty());
  require(again.framing().body == judged.body && again.framing().length == judged.length);
  require(again.advance(request).kind == RequestCutter::Step::Kind::whole);
  std::string copy = request;
  require(again.take(copy) == request && copy.empty());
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
  const Outcome cut = feed(bytes, pieces);
  const Outcome by_byte = feed(bytes, std::vector<std::size_t>(bytes.size(), 1));
  require(cut == whole);
  require(by_byte == whole);

  // Each request handed on was judged first; one more head may have been judged whose body
  // never came whole.
  require(whole.heads.size() >= whole.requests.size() && whole.heads.size() <= whole.requests.size() + 1);
  for (std::size_t k = 0; k < whole.requests.size(); ++k) check_handed_on(whole.requests[k], whole.heads[k]);
  return 0;
}
