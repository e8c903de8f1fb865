// libFuzzer target for the argument decoding of the command dispatcher. The input is a
// command name, a line feed and the request body: the body is parsed as the dispatcher
// parses it, and each JSON argument of that command is decoded as its handler receives it.
// No handler runs, so nothing is launched or written. Any input must give the values or one
// invalid-args text naming the command and one of its keys, never a crash, a hang or a
// sanitizer report; decoding is deterministic; every decoded record writes and reads back
// equal.
#include <cstdint>
#include <string_view>
#include <utility>

#include "fuzz/dispatch_decode.hpp"
#include "json/parse.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kestrum;
  std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t line_end = input.find('\n');
  if (line_end == std::string_view::npos) return 0;
  const std::string_view name = input.substr(0, line_end);
  const std::string_view body = input.substr(line_end + 1);

  // As the dispatcher reads a body: blank is an empty object; anything else must parse.
  json::Value payload = json::Value::object();
  if (body.find_first_not_of(" \t\r\n") != std::string_view::npos) {
    auto parsed = json::parse(body);
    if (!parsed) return 0;
    payload = std::move(*parsed);
  }
  [&]<std::size_t... P>(std::index_sequence<P...>) {
    (fuzz::decode_in_part<P>(name, payload), ...);
  }(std::make_index_sequence<fuzz::kDecodeParts>{});
  return 0;
}
