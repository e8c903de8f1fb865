// libFuzzer target for the argument decoding of the command dispatcher. The input is a
// command name, a line feed and the request body: the body is parsed as the dispatcher
// parses it, and each JSON argument of that command is decoded as its handler receives it.
// No handler runs, so nothing is launched or written. Any input must give the values or one
// invalid-args text naming the command and one of its keys, never a crash, a hang or a
// sanitizer report; decoding is deterministic; every decoded record writes and reads back
// equal. The arguments read straight from the body text, as the dispatcher first tries,
// are the decoded ones whenever that read gives any: a body the parser refuses never reads.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

#include "fuzz/dispatch_arguments.hpp"
#include "json/parse.hpp"
#include "records/describe.hpp"

namespace kestrum::fuzz {

void check(bool condition) {
  if (!condition) std::abort();
}

template <typename T>
void check_round_trip(const T& value) {
  if constexpr (records::Record<T> || records::Tagged<T> || records::TextEnum<T>) {
    // Through the value form, whose reader is the one the arguments are decoded with.
    const json::Value written = records::to_value(value);
    auto again = records::from_borrowed_value<T>(written);
    check(again.has_value());
    check(records::to_value(*again) == written);
  } else if constexpr (requires { value.has_value(); *value; }) {
    if (value) check_round_trip(*value);
  }
}

// The refusal names the command and a key the command declares.
template <typename List>
void check_refusal(const std::string& text, std::string_view command, const List& list) {
  const std::string tail = "` for command `" + std::string(command) + "`: ";
  bool named = false;
  std::apply(
      [&](const auto&... item) {
        ((named = named || text.starts_with("invalid args `" + std::string(item.key) + tail)), ...);
      },
      list.items);
  check(named);
}

template <typename X>
bool same_argument(const X& a, const X& b) {
  if constexpr (records::Record<X> || records::Tagged<X> || records::TextEnum<X>) {
    return records::to_value(a) == records::to_value(b);
  } else if constexpr (requires { a.has_value(); *a; }) {
    return a.has_value() == b.has_value() && (!a || same_argument(*a, *b));
  } else {
    return a == b;
  }
}

// What the text read gives, the payload path gives equal (`payload` is none when the body
// does not parse).
template <typename Entry>
void check_text_read(const Entry& entry, std::string_view body, const json::Value* payload) {
  auto read = app::read_arguments_text(entry.list, body);
  if (!read) return;
  check(payload != nullptr);
  auto decoded = app::decode_arguments(entry.list, entry.name, *payload);
  check(decoded.has_value());
  std::apply([&](const auto&... a) { std::apply([&](const auto&... b) { check((same_argument(a, b) && ...)); }, *decoded); },
             *read);
}

template <typename Entry>
void decode(const Entry& entry, const json::Value& payload) {
  auto first = app::decode_arguments(entry.list, entry.name, payload);
  auto second = app::decode_arguments(entry.list, entry.name, payload);
  check(first.has_value() == second.has_value());
  if (!first) {
    check(first.error() == second.error());
    check_refusal(first.error().text, entry.name, entry.list);
    return;
  }
  std::apply([](const auto&... value) { (check_round_trip(value), ...); }, *first);
}

}  // namespace kestrum::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kestrum;
  std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t line_end = input.find('\n');
  if (line_end == std::string_view::npos) return 0;
  const std::string_view name = input.substr(0, line_end);
  const std::string_view body = input.substr(line_end + 1);

  // As the dispatcher reads a body: blank is an empty object; anything else must parse.
  json::Value payload = json::Value::object();
  bool parsed_ok = true;
  if (body.find_first_not_of(" \t\r\n") != std::string_view::npos) {
    auto parsed = json::parse(body);
    parsed_ok = parsed.has_value();
    if (parsed_ok) payload = std::move(*parsed);
  }
  std::apply(
      [&](const auto&... entry) {
        auto one = [&](const auto& e) {
          if (e.name != name) return;
          fuzz::check_text_read(e, body, parsed_ok ? &payload : nullptr);
          if (parsed_ok) fuzz::decode(e, payload);
        };
        (one(entry), ...);
      },
      fuzz::kCommandArguments);
  return 0;
}
