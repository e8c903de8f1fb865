// Where one HTTP/1.1 request ends in the bytes of its connection: after the header block, the
// body its Content-Length or its chunked transfer coding announces. Framing that two readers
// could take differently (two different lengths, a length beside a transfer coding, a bare CR
// or LF, white space before a colon, a folded line, a control character in a value, no Host or
// two) is refused, so that the server reading the request sees exactly the bytes this framing
// cut out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrum::shell {

struct FramingRefusal {
  // 400 malformed framing, 413 a body over the limit (no text: the host words it), 431 a header
  // block over the limit, 501 a transfer coding other than chunked
  int status = 400;
  std::string text;
  friend bool operator==(const FramingRefusal&, const FramingRefusal&) = default;
};

struct RequestFraming {
  enum class Body { none, length, chunked };
  Body body = Body::none;
  std::uint64_t length = 0;  // Body::length only; saturates for lengths beyond 64 bits
  bool expects_continue = false;  // "Expect: 100-continue": the client waits before its body
};

// The index just after the blank line that ends the header block, when `bytes` holds it.
// `from` is where an earlier search stopped (the block cannot end before it).
std::optional<std::size_t> header_block_end(std::string_view bytes, std::size_t from = 0);

// `head`: the request line and the header lines through the blank line.
std::expected<RequestFraming, FramingRefusal> frame_request(std::string_view head);

// Of a head that frame_request took: the request line's method, and the values of the header
// lines named `name` (in any letter case), each without its surrounding spaces and tabs, in
// their order.
std::string_view request_method(std::string_view head);
std::vector<std::string_view> header_values(std::string_view head, std::string_view name);

struct ChunkedScan {
  enum class State { complete, incomplete, invalid };
  State state = State::incomplete;
  std::size_t raw_length = 0;    // complete: the bytes of the whole chunked body, trailers included
  std::uint64_t data_bytes = 0;  // the chunk data announced so far (saturating)
  std::size_t next_chunk = 0;    // where the first chunk not yet read whole begins
  std::uint64_t whole_chunk_bytes = 0;  // the data of the chunks before it
};

// Reads the chunk sizes of a chunked body (`bytes` from its first byte on), skipping the data.
// `earlier` is the scan of a shorter prefix of the same bytes: reading resumes at its next
// chunk, so that a body arriving in many reads is scanned once. The verdict does not depend
// on where the bytes were cut as they arrived.
ChunkedScan scan_chunked_body(std::string_view bytes, const ChunkedScan& earlier = {});

// Cuts the requests of one connection out of its bytes as they arrive, each read scanned once:
// first its header block (reported once, so that the host can judge the request before any of
// its body is waited for), then its body. However the same bytes are cut into arrivals, the
// steps end alike: the same refusal, or the same requests.
class RequestCutter {
 public:
  struct Limits {
    std::size_t max_header_bytes = 64u << 10;
    std::uint64_t max_body_bytes = 64u << 20;
  };
  struct Step {
    enum class Kind {
      more,     // the request is not whole yet
      head,     // its header block has just been read and framed; framing() holds it
      whole,    // the request is whole: take() cuts it out
      refused,  // and stays so: the connection ends with this answer
    };
    Kind kind = Kind::more;
    FramingRefusal refusal;  // refused only
  };

  explicit RequestCutter(Limits limits) : limits_(limits) {}

  // `bytes`: the connection's unread bytes, from the first byte of the request being cut; each
  // call sees the bytes of the call before it and perhaps more. Called again after `head`.
  Step advance(std::string_view bytes);
  const RequestFraming& framing() const { return framing_; }
  std::size_t head_length() const { return head_length_; }

  // After `whole`: removes the request from the front of `bytes` and answers the text handed
  // on, its Range header lines left out (the host answers every request whole); the next
  // request is cut from what remains.
  std::string take(std::string& bytes);

 private:
  Step refuse(FramingRefusal refusal);

  Limits limits_;
  bool in_body_ = false;
  std::size_t scanned_ = 0;      // the header block does not end before this
  std::size_t head_length_ = 0;  // once the header block is read
  std::size_t length_ = 0;       // once whole
  RequestFraming framing_;
  ChunkedScan chunks_;
  std::optional<FramingRefusal> refused_;
};

}  // namespace kestrum::shell
