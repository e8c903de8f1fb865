// Where one HTTP/1.1 request ends in the bytes of its connection: after the header block, the
// body its Content-Length or its chunked transfer coding announces. Framing that two readers
// could take differently (two different lengths, a length beside a transfer coding, a bare CR
// or LF, white space before a colon, a folded line) is refused, so that the server reading the
// request sees exactly the bytes this framing cut out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace kestrum::shell {

struct FramingRefusal {
  int status = 400;  // 400 malformed framing, 501 a transfer coding other than chunked
  std::string text;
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
// chunk, so that a body arriving in many reads is scanned once.
ChunkedScan scan_chunked_body(std::string_view bytes, const ChunkedScan& earlier = {});

}  // namespace kestrum::shell
