// Request framing: the body a header block announces, the refusals of framing two readers
// could take differently (RFC 9112), chunked bodies read across many arrivals, and the
// requests of a connection cut out alike however their bytes arrive.
#include <gtest/gtest.h>

#include "shell/request_framing.hpp"

namespace kestrum::shell {
namespace {

using Body = RequestFraming::Body;

// The offset returned is the one just past the blank line, and a search may be resumed from an
// earlier stopping point so that bytes already looked at need not be searched again.
TEST(RequestFraming, TheHeaderBlockEndsAtTheFirstBlankLineWhereverTheSearchResumes) {
  const std::string bytes = "GET / HTTP/1.1\r\nHost: a\r\n\r\nrest";
  // The text is 31 bytes long, so end is 27: the 4 bytes of "rest" belong to whatever follows the
  // head. The last resume point, 26, lies on the final LF, so a resumed search has to look back
  // for the start of the blank line.
  const std::size_t end = bytes.size() - 4;
  // Resuming where the search of any shorter prefix stopped, even inside the blank line.
  for (std::size_t from = 0; from < end; ++from) EXPECT_EQ(header_block_end(bytes, from), end) << from;
  // The CRLF that ends the last field is not a blank line, and bare LFs never make one.
  EXPECT_FALSE(header_block_end("GET / HTTP/1.1\r\nHost: a\r\n"));
  EXPECT_FALSE(header_block_end("GET / HTTP/1.1\n\n"));
}

TEST(RequestFraming, TheBodyIsWhatTheHeadersAnnounceAndAmbiguousFramingIsRefused) {
  struct Case {
    const char* what;
    std::string headers;  // between the request line and the blank line
    int status;           // 0: framed
    // These defaults serve the framed cases without a body, which expect Body::none and a length
    // of 0. Refused cases are compared by status alone.
    Body body = Body::none;
    std::uint64_t length = 0;
  };
  const Case cases[] = {
      {"no body", "", 0},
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
      {"a second Host", "Host: a\r\n", 400},
      {"a second Host in other letters", "hOST: b\r\n", 400},
      {"a tab inside a value", "X-A: 1\t2\r\n", 0},
      {"bytes past ASCII in a value", "X-A: \xc3\xa9\xff\r\n", 0},
      {"a NUL in a value", std::string("Content-Type: application/json\0x\r\n", 35), 400},
      {"a vertical tab in a value", "Content-Type: application/json\v\r\n", 400},
      {"a form feed in a value", "Content-Type: application/json\f\r\n", 400},
      {"an escape in a value", "X-A: \x1b[0m\r\n", 400},
      {"a DEL in a value", "X-A: \x7f\r\n", 400},
  };
  for (const Case& c : cases) {
    // Every case gets a valid request line and one Host, so a case fails only for what it adds.
    // That is why a lone "Host: a" among the cases counts as a second one.
    auto framing = frame_request("POST /ipc/x HTTP/1.1\r\nHost: a\r\n" + c.headers + "\r\n");
    if (c.status == 0) {
      // The fatal check comes first because the lines after it read the framing, which a refusal
      // does not hold. The error text is evaluated only when the check fails.
      ASSERT_TRUE(framing) << c.what << ": " << framing.error().text;
      EXPECT_EQ(framing->body, c.body) << c.what;
      EXPECT_EQ(framing->length, c.length) << c.what;
    } else {
      ASSERT_FALSE(framing) << c.what;
      EXPECT_EQ(framing.error().status, c.status) << c.what;
    }
  }
}

TEST(RequestFraming, ARequestWithoutHostIsRefused) {
  // X-Host ends in the required name, so this also shows that a field name has to match in full.
  auto framing = frame_request("GET / HTTP/1.1\r\nX-Host: a\r\n\r\n");
  ASSERT_FALSE(framing);
  EXPECT_EQ(framing.error().status, 400);
  EXPECT_EQ(framing.error().text, "Bad Request: no Host header.");
}

TEST(RequestFraming, AClientThatWaitsBeforeItsBodyIsKnown) {
  // Both the name and the value of the expectation match without regard to case.
  EXPECT_TRUE(frame_request("POST / HTTP/1.1\r\nHost: a\r\nexpect: 100-Continue\r\nContent-Length: 3\r\n\r\n")
                  ->expects_continue);
  EXPECT_FALSE(frame_request("POST / HTTP/1.1\r\nHost: a\r\nContent-Length: 3\r\n\r\n")->expects_continue);
  // An expectation other than 100-continue leaves the request framed and merely does not set the
  // flag.
  EXPECT_FALSE(frame_request("POST / HTTP/1.1\r\nHost: a\r\nExpect: other\r\n\r\n")->expects_continue);
}

TEST(RequestFraming, TheMethodAndTheValuesOfANameAreReadFromTheHead) {
  // The two Cookie fields differ in letter case and in the blanks around their values, with
  // another field between them. The values come back trimmed and in the order of the head.
  const std::string head = "POST /ipc/x HTTP/1.1\r\nHost: a\r\ncookie:  x=1 \r\nX-B: 2\r\nCookie:\ty=2\r\n\r\n";
  EXPECT_EQ(request_method(head), "POST");
  EXPECT_EQ(header_values(head, "Cookie"), (std::vector<std::string_view>{"x=1", "y=2"}));
  EXPECT_EQ(header_values(head, "Origin"), std::vector<std::string_view>{});
}

TEST(RequestFraming, AChunkedBodyEndsAfterItsLastChunkAndTrailers) {
  struct Case {
    const char* what;
    std::string body;
    ChunkedScan::State state;
    // Stays 0 until the body is complete. It then counts size lines, CRLFs and trailers as well as
    // data, but nothing after the closing blank line.
    std::size_t raw_length = 0;
    // Counts what the size lines announce, not what has arrived: "10" is hexadecimal, so 16 is
    // reported with only "abc" there. This lets a limit be applied before the data comes.
    std::uint64_t data_bytes = 0;
  };
  using State = ChunkedScan::State;
  // In the first case the chunks take 7 and 8 bytes and the ending 5, so raw_length is 20 with 5
  // bytes of data, and "NEXT" is left for the next request.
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
    // After an invalid scan the two counts carry no promise, so they are not compared.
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
    // The scan resumes from its own last result, yet is given the body from its first byte each
    // time, not just the new bytes.
    scan = scan_chunked_body(std::string_view(body).substr(0, size), scan);
    ASSERT_NE(scan.state, ChunkedScan::State::invalid) << size;
    // Checks both directions at once: complete at the last byte, and at no shorter prefix.
    EXPECT_EQ(scan.state == ChunkedScan::State::complete, size == body.size()) << size;
    // The chunks announce 3 and 1 bytes. A resumed scan that counted a size line twice would go
    // past 4.
    EXPECT_LE(scan.data_bytes, 4u) << size;
  }
  EXPECT_EQ(scan.raw_length, whole.raw_length);
  EXPECT_EQ(scan.data_bytes, 4u);
}

// The trailers of a chunked body are held to one line's limit as a whole, and a line of exactly
// the limit is taken whether it arrives at once or byte by byte (its CR perhaps alone).
TEST(RequestFraming, AChunkedLineOfTheLimitIsTakenHoweverItArrives) {
  // The trailer line is 3 + 4091 bytes and its CRLF, 4096 in all; the closing blank line is not
  // counted. The next string has one byte more.
  const std::string at_limit = "0\r\nT: " + std::string(4096 - 5, 'v') + "\r\n\r\n";
  const std::string over = "0\r\nT: " + std::string(4096 - 4, 'v') + "\r\n\r\n";
  // Here the size line is 2 + 4094 = 4096 bytes before its CRLF, so the CRLF does not count
  // towards the limit.
  const std::string long_size = "1;" + std::string(4094, 'e') + "\r\nx\r\n0\r\n\r\n";
  for (const auto& [body, state] : {std::pair{at_limit, ChunkedScan::State::complete},
                                    std::pair{over, ChunkedScan::State::invalid},
                                    std::pair{long_size, ChunkedScan::State::complete}}) {
    EXPECT_EQ(scan_chunked_body(body).state, state) << body.size();
    ChunkedScan scan;
    // Stops at the first final state, since only an incomplete scan is meant to be resumed.
    for (std::size_t size = 1; size <= body.size() && scan.state == ChunkedScan::State::incomplete; ++size) {
      scan = scan_chunked_body(std::string_view(body).substr(0, size), scan);
    }
    EXPECT_EQ(scan.state, state) << body.size();
  }
}

// What the front makes of a connection's bytes: each head reported before its body is waited
// for, each request cut out whole with its Range lines left out, or the refusal that ends it.
struct Cut {
  std::vector<std::string> heads;
  std::vector<std::string> requests;
  std::optional<FramingRefusal> refusal;
  // Compares heads, requests and refusal together, so two ways of arrival are held equal in a
  // single check.
  bool operator==(const Cut&) const = default;
};

// Feeds the bytes in arrivals of the given size, which must not be 0 or the loop would never move
// on. The last arrival may be shorter.
Cut cut(std::string_view bytes, std::size_t piece, RequestCutter::Limits limits = {}) {
  RequestCutter cutter(limits);
  Cut result;
  std::string buffer;
  for (std::size_t at = 0; at < bytes.size(); at += piece) {
    buffer.append(bytes.substr(at, piece));
    // One arrival may finish several requests, so the cutter is asked again until it needs more
    // bytes.
    for (;;) {
      auto step = cutter.advance(buffer);
      if (step.kind == RequestCutter::Step::Kind::more) break;
      // The head still stands at the front of the buffer here, and is copied before take removes
      // the request.
      if (step.kind == RequestCutter::Step::Kind::head) result.heads.push_back(buffer.substr(0, cutter.head_length()));
      if (step.kind == RequestCutter::Step::Kind::whole) result.requests.push_back(cutter.take(buffer));
      if (step.kind == RequestCutter::Step::Kind::refused) {
        result.refusal = step.refusal;
        // A refusal ends the connection's reading: the requests cut before it are kept and later
        // bytes are never fed.
        return result;
      }
    }
  }
  return result;
}

TEST(RequestFraming, AConnectionsRequestsAreCutAlikeWholeAndByteByByte) {
  const std::string page = "GET /manual/ HTTP/1.1\r\nHost: a\r\nRange: bytes=0-1\r\nX-A: 1\r\nrange: bytes=5-\r\n\r\n";
  const std::string call = "POST /ipc/x HTTP/1.1\r\nHost: a\r\nTransfer-Encoding: chunked\r\n\r\n2\r\n{}\r\n0\r\n\r\n";
  const std::string sized = "POST /ipc/y HTTP/1.1\r\nHost: a\r\nContent-Length: 3\r\n\r\n[1]";
  const std::string oversized = "POST /ipc/z HTTP/1.1\r\nHost: a\r\nContent-Length: 11\r\n\r\n";
  // The second number limits the body: 10 bytes, one fewer than the oversized request announces.
  const RequestCutter::Limits small{1024, 10};
  // A long request after a small chunked one is not counted against the body before it.
  const std::string after = "GET / HTTP/1.1\r\nHost: a\r\nX-Long: " + std::string(40, 'x') + "\r\n\r\n";

  const Cut three = cut(page + call + sized, page.size() + call.size() + sized.size());
  ASSERT_EQ(three.requests.size(), 3u);
  EXPECT_EQ(three.requests[0], "GET /manual/ HTTP/1.1\r\nHost: a\r\nX-A: 1\r\n\r\n");
  // A chunked request is handed on with its chunk framing as it came, not decoded.
  EXPECT_EQ(three.requests[1], call);
  EXPECT_EQ(three.requests[2], sized);
  EXPECT_EQ(three.heads.size(), 3u);
  EXPECT_FALSE(three.refusal);
  EXPECT_EQ(cut(page + call + sized, 1), three);

  // A body over the limit is refused from its head, before any of it has come.
  const Cut refused = cut(oversized + "0123456789x", oversized.size(), small);
  ASSERT_TRUE(refused.refusal);
  EXPECT_EQ(refused.refusal->status, 413);
  EXPECT_TRUE(refused.heads.empty());

  // The chunked body takes 12 bytes on the wire but carries 2 of data, and passes the limit of 10.
  const Cut chunked_then_long = cut(call + after, call.size() + after.size(), small);
  EXPECT_FALSE(chunked_then_long.refusal) << chunked_then_long.refusal->text;
  EXPECT_EQ(chunked_then_long.requests.size(), 2u);
  EXPECT_EQ(cut(call + after, 1, small), chunked_then_long);

  // A head is reported as soon as it is whole: its body has not come yet.
  const Cut waiting = cut(sized.substr(0, sized.size() - 3), 1);
  EXPECT_EQ(waiting.heads.size(), 1u);
  EXPECT_TRUE(waiting.requests.empty());
}

}  // namespace
}  // namespace kestrum::shell
