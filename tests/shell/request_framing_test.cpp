// Request framing: the body a header block announces, the refusals of framing two readers
// could take differently (RFC 9112), and chunked bodies read across many arrivals.
#include <gtest/gtest.h>

#include "shell/request_framing.hpp"

namespace kestrum::shell {
namespace {

using Body = RequestFraming::Body;

TEST(RequestFraming, TheHeaderBlockEndsAtTheFirstBlankLineWhereverTheSearchResumes) {
  const std::string bytes = "GET / HTTP/1.1\r\nHost: a\r\n\r\nrest";
  const std::size_t end = bytes.size() - 4;
  // Resuming where the search of any shorter prefix stopped, even inside the blank line.
  for (std::size_t from = 0; from < end; ++from) EXPECT_EQ(header_block_end(bytes, from), end) << from;
  EXPECT_FALSE(header_block_end("GET / HTTP/1.1\r\nHost: a\r\n"));
  EXPECT_FALSE(header_block_end("GET / HTTP/1.1\n\n"));
}

TEST(RequestFraming, TheBodyIsWhatTheHeadersAnnounceAndAmbiguousFramingIsRefused) {
  struct Case {
    const char* what;
    std::string headers;  // between the request line and the blank line
    int status;           // 0: framed
    Body body = Body::none;
    std::uint64_t length = 0;
  };
  const Case cases[] = {
      {"no body", "Host: a\r\n", 0},
      {"a length", "Content-Length: 12\r\n", 0, Body::length, 12},
      {"names without case", "content-LENGTH:7\r\n", 0, Body::length, 7},
      {"the same length twice", "Content-Length: 5\r\nContent-Length: 5\r\n", 0, Body::length, 5},
      {"a list of one length", "Content-Length: 5, 5\r\n", 0, Body::length, 5},
      {"chunked", "Transfer-Encoding: chunked\r\n", 0, Body::chunked},
      {"a length past 64 bits saturates", "Content-Length: 99999999999999999999999\r\n", 0, Body::length,
       ~std::uint64_t{0}},
      {"two different lengths", "Content-Length: 2\r\nContent-Length: 3\r\n", 400},
      {"a list of different lengths", "Content-Length: 2, 3\r\n", 400},
      {"a negative length", "Content-Length: -1\r\n", 400},
      {"an empty length", "Content-Length: \r\n", 400},
      {"a length with a sign", "Content-Length: +4\r\n", 400},
      {"a length beside a transfer coding", "Content-Length: 4\r\nTransfer-Encoding: chunked\r\n", 400},
      {"white space before the colon", "Content-Length : 4\r\n", 400},
      {"a folded line", "X-A: 1\r\n 2\r\n", 400},
      {"a line without a colon", "Content-Length 4\r\n", 400},
      {"a bare LF", "X-A: 1\nContent-Length: 4\r\n", 400},
      {"a bare CR", "X-A: 1\rContent-Length: 4\r\n", 400},
      {"another transfer coding", "Transfer-Encoding: gzip, chunked\r\n", 501},
      {"two transfer codings", "Transfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n", 501},
  };
  for (const Case& c : cases) {
    auto framing = frame_request("POST /ipc/x HTTP/1.1\r\n" + c.headers + "\r\n");
    if (c.status == 0) {
      ASSERT_TRUE(framing) << c.what << ": " << framing.error().text;
      EXPECT_EQ(framing->body, c.body) << c.what;
      EXPECT_EQ(framing->length, c.length) << c.what;
    } else {
      ASSERT_FALSE(framing) << c.what;
      EXPECT_EQ(framing.error().status, c.status) << c.what;
    }
  }
}

TEST(RequestFraming, AClientThatWaitsBeforeItsBodyIsKnown) {
  EXPECT_TRUE(frame_request("POST / HTTP/1.1\r\nexpect: 100-Continue\r\nContent-Length: 3\r\n\r\n")->expects_continue);
  EXPECT_FALSE(frame_request("POST / HTTP/1.1\r\nContent-Length: 3\r\n\r\n")->expects_continue);
  EXPECT_FALSE(frame_request("POST / HTTP/1.1\r\nExpect: other\r\n\r\n")->expects_continue);
}

TEST(RequestFraming, AChunkedBodyEndsAfterItsLastChunkAndTrailers) {
  struct Case {
    const char* what;
    std::string body;
    ChunkedScan::State state;
    std::size_t raw_length = 0;
    std::uint64_t data_bytes = 0;
  };
  using State = ChunkedScan::State;
  const Case cases[] = {
      {"two chunks", "2\r\n{}\r\n3\r\nabc\r\n0\r\n\r\nNEXT", State::complete, 20, 5},
      {"extensions and trailers", "A;x=1\r\n0123456789\r\n0;y\r\nT: v\r\n\r\n", State::complete, 32, 10},
      {"no chunk but the last", "0\r\n\r\n", State::complete, 5, 0},
      {"a chunk still arriving", "10\r\nabc", State::incomplete, 0, 16},
      {"the size line still arriving", "2\r\n{}\r\n1", State::incomplete, 0, 2},
      {"trailers still arriving", "0\r\nT: v\r\n", State::incomplete, 0, 0},
      {"data longer than announced", "2\r\nabc\r\n0\r\n\r\n", State::invalid},
      {"a size that is no hex", "zz\r\n", State::invalid},
      {"a size line without a size", "\r\n", State::invalid},
      {"a size line that never ends", std::string(5000, '1'), State::invalid},
      {"a huge size counts at once", "FFFFFFFFFFFFFFFFFFFF\r\n", State::incomplete, 0, ~std::uint64_t{0}},
  };
  for (const Case& c : cases) {
    ChunkedScan scan = scan_chunked_body(c.body);
    EXPECT_EQ(scan.state, c.state) << c.what;
    if (c.state == State::invalid) continue;
    EXPECT_EQ(scan.raw_length, c.raw_length) << c.what;
    EXPECT_EQ(scan.data_bytes, c.data_bytes) << c.what;
  }
}

TEST(RequestFraming, AChunkedBodyReadByteByByteEndsWhereItEndsWhenReadWhole) {
  const std::string body = "3\r\nabc\r\n1;e\r\nd\r\n0\r\nX: 1\r\n\r\n";
  const ChunkedScan whole = scan_chunked_body(body);
  ASSERT_EQ(whole.state, ChunkedScan::State::complete);
  ChunkedScan scan;
  for (std::size_t size = 1; size <= body.size(); ++size) {
    scan = scan_chunked_body(std::string_view(body).substr(0, size), scan);
    ASSERT_NE(scan.state, ChunkedScan::State::invalid) << size;
    EXPECT_EQ(scan.state == ChunkedScan::State::complete, size == body.size()) << size;
    EXPECT_LE(scan.data_bytes, 4u) << size;
  }
  EXPECT_EQ(scan.raw_length, whole.raw_length);
  EXPECT_EQ(scan.data_bytes, 4u);
}

}  // namespace
}  // namespace kestrum::shell
