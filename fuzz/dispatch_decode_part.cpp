// One part of the dispatch fuzz target's decoding (see dispatch_decode.hpp), compiled once per
// part with KESTRUM_FUZZ_PART set: the commands of that part of the list, decoded as the
// dispatcher decodes them and checked.
#include <cstdlib>
#include <string>
#include <tuple>
#include <utility>

#include "fuzz/dispatch_arguments.hpp"
#include "fuzz/dispatch_decode.hpp"
#include "records/describe.hpp"

namespace kestrum::fuzz {
namespace {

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

template <typename Entry>
void decode(const Entry& entry, const json::Value& payload) {
  auto first = app::decode_arguments(entry.list, entry.name, payload);
  auto second = app::decode_arguments(entry.list, entry.name, payload);
  check(first.has_value() == second.has_value());
  if (!first) {
    check(first.error() == second.error());
    check_refusal(first.error(), entry.name, entry.list);
    return;
  }
  std::apply([](const auto&... value) { (check_round_trip(value), ...); }, *first);
}

}  // namespace

template <std::size_t Part>
void decode_in_part(std::string_view name, const json::Value& payload) {
  // Every kDecodeParts-th command: the heavy records lie side by side in the list.
  constexpr std::size_t kCount = std::tuple_size_v<decltype(kCommandArguments)>;
  constexpr std::size_t kMine = (kCount - Part + kDecodeParts - 1) / kDecodeParts;
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    constexpr auto entry = [](auto index) -> const auto& {
      return std::get<Part + index.value * kDecodeParts>(kCommandArguments);
    };
    ((entry(std::integral_constant<std::size_t, I>{}).name == name
          ? decode(entry(std::integral_constant<std::size_t, I>{}), payload)
          : void()),
     ...);
  }(std::make_index_sequence<kMine>{});
}

template void decode_in_part<KESTRUM_FUZZ_PART>(std::string_view name, const json::Value& payload);

}  // namespace kestrum::fuzz
