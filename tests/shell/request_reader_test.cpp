// The one reading of a served request: the strict request line, the framing two readers could
// take differently (RFC 9112) refused, chunk extensions held to their grammar and trailers
// refused, each head reported before its body is read, and the requests of a connection read
// alike however their bytes arrive.
#include <gtest/gtest.h>

#include <optional>

#include "shell/request_reader.hpp"

namespace kestrum::shell {
namespace {

using Kind = RequestReader::Step::Kind;

// A request as a test compares it: its line, its fields in their order, its body.
std::string describe(const ServedRequest& request) {
  std::string text = std::string(request.method_string()) + " " + std::string(request.target()) + " HTTP/" +
                     std::to_string(request.version() / 10) + "." + std::to_string(request.version() % 10) + "\n";
  for (const auto& field : request) text += std::string(field.name_string()) + ": " + std::string(field.value()) + "\n";
  return text + "\n" + request.body();
}

// What the reader makes of a connection's bytes arriving `piece` at a time.
struct Reading {
  std::vector<std::string> heads;     // each as reported, before its body
  std::vector<std::string> requests;  // each as handed on
  std::optional<Refusal> refusal;
  std::string waiting;  // read by nobody yet
  bool operator==(const Reading&) const = default;
};

Reading read(std::string_view bytes, std::size_t piece, RequestReader::Limits limits = {}) {
  RequestReader reader(limits);
  Reading reading;
  std::string buffer;
  for (std::size_t at = 0; at < bytes.size(); at += piece) {
    buffer.append(bytes.substr(at, piece));
    for (;;) {
      const auto step = reader.advance(buffer);
      if (step.kind == Kind::more) break;
      if (step.kind == Kind::head) reading.heads.push_back(describe(reader.request()));
      if (step.kind == Kind::whole) reading.requests.push_back(describe(reader.take()));
      if (step.kind == Kind::refused) {
        reading.refusal = step.refusal;
        return reading;
      }
    }
  }
  reading.waiting = buffer;
  return reading;
}

// Read whole, and again byte by byte, which must end alike.
Reading read_both_ways(std::string_view bytes, RequestReader::Limits limits = {}) {
  Reading whole = read(bytes, std::max<std::size_t>(bytes.size(), 1), limits);
  EXPECT_EQ(read(bytes, 1, limits), whole) << bytes;
  return whole;
}

// RFC 9112 section 3: method SP request-target SP HTTP-version CRLF, nothing around them. A
// lower-case method is a token like any other: the host, not the reader, finds it unserved.
TEST(RequestReader, TheRequestLineIsOneTokenOneTargetAndHttp1) {
  struct Case {
    const char* line;
    bool read;
  };
  const Case cases[] = {
      {"POST /ipc/x HTTP/1.1", true},
      {"GET / HTTP/1.0", true},
      {"post /ipc/x HTTP/1.1", true},
      {"PUT /ipc/x HTTP/1.1", true},
      {" POST /ipc/x HTTP/1.1", false},
      {"\tPOST /ipc/x HTTP/1.1", false},
      {"POST\t/ipc/x HTTP/1.1", false},
      {" \tPOST /ipc/x HTTP/1.1", false},
      {"POST  /ipc/x HTTP/1.1", false},
      {"POST /ipc/x  HTTP/1.1", false},
      {"POST /ipc/x HTTP/1.1 ", false},
      {"POST /ipc /x HTTP/1.1", false},
      {"POST /ipc/x\tHTTP/1.1", false},
      {"POST /ipc/x HTTP/1.2", false},
      {"POST /ipc/x HTTP/2.0", false},
      {"POST /ipc/x HTTP/0.9", false},
      {"POST /ipc/x http/1.1", false},
      {"POST /ipc/x", false},
      {"PO(ST /ipc/x HTTP/1.1", false},
      {"POST http://127.0.0.1/ipc/x HTTP/1.1", false},
      {"OPTIONS * HTTP/1.1", false},
      {"", false},
      // A target is a path and its query: a fragment is never sent, and would let the path and
      // the query be read two ways.
      {"GET /?token=t HTTP/1.1", true},
      {"GET /#x?token=t HTTP/1.1", false},
      {"GET /?token=t#x HTTP/1.1", false},
      {"GET /manual/#x HTTP/1.1", false},
      {"POST /ipc/x# HTTP/1.1", false},
  };
  for (const Case& c : cases) {
    const Reading reading = read_both_ways(std::string(c.line) + "\r\nHost: a\r\n\r\n");
    if (c.read) {
      EXPECT_FALSE(reading.refusal) << c.line << ": " << reading.refusal->text;
      ASSERT_EQ(reading.requests.size(), 1u) << c.line;
      EXPECT_TRUE(reading.requests[0].starts_with(c.line)) << reading.requests[0];
    } else {
      ASSERT_TRUE(reading.refusal) << c.line;
      EXPECT_EQ(reading.refusal->status, 400) << c.line;
      EXPECT_TRUE(reading.heads.empty()) << c.line;
    }
  }
}

TEST(RequestReader, TheBodyIsWhatTheHeadAnnouncesAndAmbiguousFramingIsRefused) {
  struct Case {
    const char* what;
    std::string headers;  // between the request line and the blank line
    int status;           // 0: read
    bool carries_body = false;
  };
  const Case cases[] = {
      {"no body", "", 0},
      {"a length", "Content-Length: 12\r\n", 0, true},
      {"a length of nothing", "Content-Length: 0\r\n", 0, false},
      {"names without case", "content-LENGTH:7\r\n", 0, true},
      {"the same length twice", "Content-Length: 5\r\nContent-Length: 5\r\n", 0, true},
      {"a list of one length", "Content-Length: 5, 5\r\n", 0, true},
      {"chunked", "Transfer-Encoding: chunked\r\n", 0, true},
      {"chunked in other letters", "Transfer-Encoding: Chunked\r\n", 0, true},
      {"a length over the limit", "Content-Length: 67108865\r\n", 413},
      {"a length past 64 bits", "Content-Length: 99999999999999999999999\r\n", 400},
      {"two different lengths", "Content-Length: 2\r\nContent-Length: 3\r\n", 400},
      {"a list of different lengths", "Content-Length: 2, 3\r\n", 400},
      {"a negative length", "Content-Length: -1\r\n", 400},
      {"an empty length", "Content-Length: \r\n", 400},
      {"a length with a sign", "Content-Length: +4\r\n", 400},
      {"a length beside chunked", "Content-Length: 4\r\nTransfer-Encoding: chunked\r\n", 400},
      {"chunked beside a length", "Transfer-Encoding: chunked\r\nContent-Length: 4\r\n", 400},
      {"another coding beside a length", "Transfer-Encoding: gzip\r\nContent-Length: 4\r\n", 501},
      {"another transfer coding", "Transfer-Encoding: gzip, chunked\r\n", 501},
      {"a coding Beast would read as none", "Transfer-Encoding: gzip\r\n", 501},
      {"two transfer codings", "Transfer-Encoding: gzip\r\nTransfer-Encoding: chunked\r\n", 501},
      {"white space before the colon", "Content-Length : 4\r\n", 400},
      {"a line without a colon", "Content-Length 4\r\n", 400},
      {"a bare LF", "X-A: 1\nContent-Length: 4\r\n", 400},
      {"a bare CR", "X-A: 1\rContent-Length: 4\r\n", 400},
      {"a second Host", "Host: a\r\n", 400},
      {"a second Host in other letters", "hOST: b\r\n", 400},
      {"a tab inside a value", "X-A: 1\t2\r\n", 0},
      {"bytes past ASCII in a value", "X-A: \xc3\xa9\xff\r\n", 0},
      {"a NUL in a value", std::string("Content-Type: application/json\0x\r\n", 34), 400},
      {"a vertical tab in a value", "Content-Type: application/json\v\r\n", 400},
      {"a form feed in a value", "Content-Type: application/json\f\r\n", 400},
      {"an escape in a value", "X-A: \x1b[0m\r\n", 400},
      {"a DEL in a value", "X-A: \x7f\r\n", 400},
  };
  for (const Case& c : cases) {
    const std::string head = "POST /ipc/x HTTP/1.1\r\nHost: a\r\n" + c.headers + "\r\n";
    RequestReader reader({});
    std::string bytes = head;
    const auto step = reader.advance(bytes);
    if (c.status == 0) {
      ASSERT_EQ(step.kind, Kind::head) << c.what << ": " << step.refusal.text;
      EXPECT_EQ(reader.carries_body(), c.carries_body) << c.what;
      EXPECT_TRUE(bytes.empty()) << c.what;
    } else {
      ASSERT_EQ(step.kind, Kind::refused) << c.what;
      EXPECT_EQ(step.refusal.status, c.status) << c.what;
    }
  }
}

TEST(RequestReader, ARequestWithoutOneHostIsRefused) {
  for (const auto& [head, text] : {std::pair{"GET / HTTP/1.1\r\nX-Host: a\r\n\r\n", "Bad Request: no Host header."},
                                   std::pair{"GET / HTTP/1.1\r\nHost: a\r\nHost: a\r\n\r\n",
                                             "Bad Request: more than one Host header."}}) {
    const Reading reading = read_both_ways(head);
    ASSERT_TRUE(reading.refusal) << head;
    EXPECT_EQ(*reading.refusal, (Refusal{400, text}));
  }
}

// The head is held to its limit whole, however it arrives, and a head at the limit is read.
TEST(RequestReader, TheHeadIsHeldToItsLimitWhereverItWasCut) {
  const RequestReader::Limits small{200, 100};
  const std::string line = "GET / HTTP/1.1\r\nHost: a\r\n";
  const std::string at_limit = line + "X: " + std::string(200 - line.size() - 7, 'v') + "\r\n\r\n";
  ASSERT_EQ(at_limit.size(), 200u);
  EXPECT_EQ(read_both_ways(at_limit, small).requests.size(), 1u);
  const Reading over = read_both_ways(line + "X: " + std::string(200 - line.size() - 6, 'v') + "\r\n\r\n", small);
  ASSERT_TRUE(over.refusal);
  EXPECT_EQ(over.refusal->status, 431);
  // A bad line early in a head that never ends within the limit is refused for its length:
  // the parser sees no head before its blank line.
  const Reading endless = read_both_ways("GET / HTTP/1.1\r\nBad Line\r\n" + std::string(300, 'x'), small);
  ASSERT_TRUE(endless.refusal);
  EXPECT_EQ(endless.refusal->status, 431);
}

// Each limit of a head is named in its refusal: the whole head's size, its number of fields, and
// the size of a folded field (which the parser joins into a buffer of its own).
TEST(RequestReader, EachLimitOfAHeadIsNamedInItsRefusal) {
  const std::string line = "GET / HTTP/1.1\r\nHost: a\r\n";
  std::string fields_at_cap;
  for (int k = 0; k < 99; ++k) fields_at_cap += "a:b\r\n";
  struct Case {
    const char* what;
    std::string head;
    const char* text;  // none: read
  };
  const Case cases[] = {
      {"100 fields", line + fields_at_cap + "\r\n", nullptr},
      {"101 fields", line + fields_at_cap + "a:b\r\n\r\n",
       "Request Header Fields Too Large: the header block has more than 100 fields."},
      {"a long field", line + "X: " + std::string(8000, 'v') + "\r\n\r\n", nullptr},
      {"a folded field over 4 KiB", line + "X: " + std::string(3000, 'v') + "\r\n " + std::string(3000, 'w') + "\r\n\r\n",
       "Request Header Fields Too Large: a folded header field is over 4 KiB."},
      {"a head over 64 KiB", line + "X: " + std::string(64u << 10, 'v') + "\r\n\r\n",
       "Request Header Fields Too Large: the header block is over 64 KiB."},
  };
  for (const Case& c : cases) {
    const Reading reading = read(c.head, c.head.size());
    EXPECT_EQ(read(c.head, 7), reading) << c.what;
    if (!c.text) {
      EXPECT_EQ(reading.requests.size(), 1u) << c.what;
      continue;
    }
    ASSERT_TRUE(reading.refusal) << c.what;
    EXPECT_EQ(*reading.refusal, (Refusal{431, c.text})) << c.what;
  }
}

// RFC 9112 section 2.2: the empty lines a client may send before a request line are skipped;
// every line of a head ends in CRLF, and one that does not is refused as soon as it is seen,
// not when a blank line that may never come has ended the head.
TEST(RequestReader, EmptyLinesBeforeARequestAreSkippedAndEveryLineEndsInCrlf) {
  const std::string call = "POST /ipc/x HTTP/1.1\r\nHost: a\r\nContent-Length: 2\r\n\r\n{}";
  const std::string page = "GET / HTTP/1.1\r\nHost: a\r\n\r\n";
  struct Case {
    const char* what;
    std::string bytes;
    std::size_t requests;  // read before the refusal, if any
    bool refused;
  };
  const Case cases[] = {
      {"a CRLF before the first request", "\r\n" + page, 1, false},
      {"CRLFs after a body", call + "\r\n\r\n" + page, 2, false},
      {"a CR alone so far", call + "\r", 1, false},
      {"a bare LF ending the request line", "GET / HTTP/1.1\nHost: a\r\n\r\n", 0, true},
      {"bare LFs throughout, never a CRLF", "GET / HTTP/1.1\nHost: a\n\n", 0, true},
      {"a bare LF ending a field", "GET / HTTP/1.1\r\nHost: a\n\r\n", 0, true},
      {"a bare LF before a request line", call + "\n" + page, 1, true},
      {"a bare CR in a field", "GET / HTTP/1.1\r\nHost: a\rb\r\n\r\n", 0, true},
  };
  for (const Case& c : cases) {
    const Reading reading = read_both_ways(c.bytes);
    EXPECT_EQ(reading.requests.size(), c.requests) << c.what;
    ASSERT_EQ(reading.refusal.has_value(), c.refused) << c.what;
    if (c.refused) {
      EXPECT_EQ(*reading.refusal, (Refusal{400, "Bad Request: a line of the head does not end in CRLF."})) << c.what;
    }
  }
}

// RFC 9112 section 7.1: chunk extensions of their grammar (a bare LF is no part of it, not even
// quoted), no trailer fields (they would join the head after it was judged), and each line
// within its limit however the bytes arrive.
TEST(RequestReader, AChunkedBodyFollowsTheGrammarAndCarriesNoTrailer) {
  struct Case {
    const char* what;
    std::string body;
    int status;  // 0: read whole
    std::string data = {};
  };
  const std::string long_extension = "1;" + std::string(4094, 'e') + "\r\nx\r\n0\r\n\r\n";
  const std::string too_long_extension = "1;" + std::string(4095, 'e') + "\r\nx\r\n0\r\n\r\n";
  const Case cases[] = {
      {"two chunks", "2\r\n{}\r\n3\r\nabc\r\n0\r\n\r\n", 0, "{}abc"},
      {"extensions", "A;x=1;y\r\n0123456789\r\n0;z=\"a b\\\"c\"\r\n\r\n", 0, "0123456789"},
      {"blanks around the parts", "2 ; a = b ;c\r\n{}\r\n0\r\n\r\n", 0, "{}"},
      {"no chunk but the last", "0\r\n\r\n", 0, ""},
      {"leading zeros", "002\r\n{}\r\n000\r\n\r\n", 0, "{}"},
      {"an extension of the limit", long_extension, 0, "x"},
      {"a bare LF in an extension", "2;a\nb\r\n{}\r\n0\r\n\r\n", 400},
      {"a bare LF in a quoted extension", "2;a=\"x\ny\"\r\n{}\r\n0\r\n\r\n", 400},
      {"a bare CR in an extension", "2;a\rb\r\n{}\r\n0\r\n\r\n", 400},
      {"a NUL in a quoted extension", std::string("2;a=\"x\0y\"\r\n{}\r\n0\r\n\r\n", 21), 400},
      {"a quote never closed", "2;a=\"x\r\n{}\r\n0\r\n\r\n", 400},
      {"an extension without a name", "2;=b\r\n{}\r\n0\r\n\r\n", 400},
      {"blanks after the last extension", "2;a \r\n{}\r\n0\r\n\r\n", 400},
      {"a bare LF in the last chunk's extension", "2\r\n{}\r\n0;a\nb\r\n\r\n", 400},
      {"a trailer", "2\r\n{}\r\n0\r\nT: v\r\n\r\n", 400},
      {"a Host trailer", "2\r\n{}\r\n0\r\nHost: evil.example\r\n\r\n", 400},
      {"a length trailer", "2\r\n{}\r\n0\r\nContent-Length: 9\r\n\r\n", 400},
      {"a malformed trailer", "2\r\n{}\r\n0\r\nno colon\r\n\r\n", 400},
      {"data longer than announced", "2\r\nabc\r\n0\r\n\r\n", 400},
      {"a size that is no hex", "zz\r\n", 400},
      {"a size line without a size", "\r\n", 400},
      {"an extension over the limit", too_long_extension, 400},
      {"a size line that never ends", std::string(5000, '1'), 400},
      {"chunks over the body limit", "FFFFFFF\r\n", 413},
      {"a size past 64 bits", "FFFFFFFFFFFFFFFFFFFF\r\n", 400},
  };
  const std::string head =
      "POST /ipc/x HTTP/1.1\r\nHost: a\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n";
  for (const Case& c : cases) {
    const Reading reading = read_both_ways(head + c.body);
    if (c.status == 0) {
      EXPECT_FALSE(reading.refusal) << c.what << ": " << reading.refusal->text;
      ASSERT_EQ(reading.requests.size(), 1u) << c.what;
      EXPECT_TRUE(reading.requests[0].ends_with("\n\n" + c.data)) << c.what << ": " << reading.requests[0];
    } else {
      ASSERT_TRUE(reading.refusal) << c.what;
      EXPECT_EQ(reading.refusal->status, c.status) << c.what;
      EXPECT_EQ(reading.heads.size(), 1u) << c.what;
    }
  }
}

TEST(RequestReader, AConnectionsRequestsAreReadAlikeHoweverTheBytesArrive) {
  const std::string page = "GET /manual/ HTTP/1.1\r\nHost: a\r\nRange: bytes=0-1\r\nX-A:  1 \r\n\r\n";
  const std::string call = "POST /ipc/x HTTP/1.1\r\nHost: a\r\nTransfer-Encoding: chunked\r\n\r\n2\r\n{}\r\n0\r\n\r\n";
  const std::string sized = "POST /ipc/y HTTP/1.1\r\nHost: a\r\nContent-Length: 3\r\n\r\n[1]";
  const std::string bytes = page + call + sized + "GET /";
  const Reading whole = read_both_ways(bytes);
  ASSERT_EQ(whole.requests.size(), 3u);
  EXPECT_EQ(whole.requests[0], "GET /manual/ HTTP/1.1\nHost: a\nRange: bytes=0-1\nX-A: 1\n\n");
  EXPECT_EQ(whole.requests[1],
            "POST /ipc/x HTTP/1.1\nHost: a\nTransfer-Encoding: chunked\n\n{}");
  EXPECT_EQ(whole.requests[2], "POST /ipc/y HTTP/1.1\nHost: a\nContent-Length: 3\n\n[1]");
  // The heads judged are the requests handed on, but for their bodies.
  ASSERT_EQ(whole.heads.size(), 3u);
  for (std::size_t k = 0; k < 3; ++k) EXPECT_TRUE(whole.requests[k].starts_with(whole.heads[k])) << k;
  EXPECT_EQ(whole.waiting, "GET /");
  EXPECT_FALSE(whole.refusal);
  for (std::size_t piece : {2, 3, 7, 16}) EXPECT_EQ(read(bytes, piece), whole) << piece;
}

// A head is reported as soon as it is whole, so that a request is judged before its body has
// come; a body over the limit is refused from the head alone.
TEST(RequestReader, AHeadIsReportedBeforeItsBodyArrives) {
  const std::string sized = "POST /ipc/y HTTP/1.1\r\nHost: a\r\nContent-Length: 3\r\n\r\n";
  const Reading waiting = read_both_ways(sized + "[1");
  EXPECT_EQ(waiting.heads.size(), 1u);
  EXPECT_TRUE(waiting.requests.empty());

  const Reading oversized = read_both_ways("POST /ipc/z HTTP/1.1\r\nHost: a\r\nContent-Length: 11\r\n\r\n", {1024, 10});
  ASSERT_TRUE(oversized.refusal);
  EXPECT_EQ(oversized.refusal->status, 413);
  EXPECT_TRUE(oversized.heads.empty());
}

TEST(RequestReader, KeepingTheConnectionAndWaitingForContinueAreTheHeads) {
  struct Case {
    const char* head;
    bool keep_alive;
    bool expects_continue;
  };
  const Case cases[] = {
      {"POST / HTTP/1.1\r\nHost: a\r\n\r\n", true, false},
      {"POST / HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n", false, false},
      {"POST / HTTP/1.1\r\nHost: a\r\nconnection: Keep-Alive, CLOSE\r\n\r\n", false, false},
      {"POST / HTTP/1.0\r\nHost: a\r\n\r\n", false, false},
      {"POST / HTTP/1.0\r\nHost: a\r\nConnection: keep-alive\r\n\r\n", true, false},
      // RFC 9110 section 10.1.1: an HTTP/1.0 client knows no interim answer.
      {"POST / HTTP/1.0\r\nHost: a\r\nExpect: 100-continue\r\n\r\n", false, false},
      {"POST / HTTP/1.1\r\nHost: a\r\nexpect: 100-Continue\r\n\r\n", true, true},
      {"POST / HTTP/1.1\r\nHost: a\r\nExpect: other\r\n\r\n", true, false},
  };
  for (const Case& c : cases) {
    RequestReader reader({});
    std::string bytes = c.head;
    ASSERT_EQ(reader.advance(bytes).kind, Kind::head) << c.head;
    EXPECT_EQ(reader.keep_alive(), c.keep_alive) << c.head;
    EXPECT_EQ(reader.expects_continue(), c.expects_continue) << c.head;
  }
}

}  // namespace
}  // namespace kestrum::shell
