// The JSON arguments of a command, declared once by key and type. They are decoded in the
// order of the declaration, each with its record's reader; the first one that cannot be read
// answers the invalid-args text naming the command and the key, and nothing else is decoded.
// A key missing from the payload (or a payload that is no object) is refused, except for an
// optional argument, which reads an absent key or null as none. Members no argument names
// are ignored.
//
//   constexpr auto kArguments = arguments(argument<model::Roi>("roi"),
//                                         optional_argument<model::Size>("currentFrameSize"));
//   auto values = decode_arguments(kArguments, "evaluate_roi", payload);
//   // std::expected<std::tuple<model::Roi, std::optional<model::Size>>, std::string>
//
// Header-only over the record readers and free of the runtime, so that the fuzz target of
// argument decoding (built with another compiler) decodes exactly as the dispatcher does.
#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "json/value.hpp"
#include "records/command_args.hpp"
#include "records/describe.hpp"
#include "records/enum_texts.hpp"

namespace kestrum::app {

template <typename T>
struct RequiredArgument {
  using Type = T;
  using Value = T;
  static constexpr bool kOptional = false;
  std::string_view key;
};

template <typename T>
struct OptionalArgument {
  using Type = T;
  using Value = std::optional<T>;
  static constexpr bool kOptional = true;
  std::string_view key;
};

template <typename T>
constexpr RequiredArgument<T> argument(std::string_view key) {
  return {key};
}

template <typename T>
constexpr OptionalArgument<T> optional_argument(std::string_view key) {
  return {key};
}

template <typename... A>
struct ArgumentList {
  using Values = std::tuple<typename A::Value...>;
  std::tuple<A...> items;
};

template <typename... A>
constexpr ArgumentList<A...> arguments(A... items) {
  return {{items...}};
}

// The type as the command table names it: "text", "boolean", or the record's own name.
template <typename T>
constexpr std::string_view argument_type_name() {
  if constexpr (std::is_same_v<T, std::string>) {
    return "text";
  } else if constexpr (std::is_same_v<T, bool>) {
    return "boolean";
  } else if constexpr (records::Record<T>) {
    return records::Describe<T>::name;
  } else if constexpr (records::Tagged<T>) {
    return records::DescribeTagged<T>::name;
  } else {
    static_assert(records::TextEnum<T>, "an argument is a text, a boolean, a record or an enumeration");
    return records::EnumTexts<T>::name;
  }
}

// One argument as the table lists it.
struct ArgumentInfo {
  std::string_view key;
  std::string_view type;
  bool optional = false;
  friend bool operator==(const ArgumentInfo&, const ArgumentInfo&) = default;
};

template <typename... A>
std::vector<ArgumentInfo> describe_arguments(const ArgumentList<A...>& list) {
  return std::apply(
      [](const auto&... item) {
        return std::vector<ArgumentInfo>{ArgumentInfo{
            item.key, argument_type_name<typename std::decay_t<decltype(item)>::Type>(),
            std::decay_t<decltype(item)>::kOptional}...};
      },
      list.items);
}

template <typename T>
std::expected<T, std::string> decode_one(const RequiredArgument<T>& item, std::string_view command,
                                         const json::Value& payload) {
  return records::decode_argument<T>(command, item.key, payload);
}

template <typename T>
std::expected<std::optional<T>, std::string> decode_one(const OptionalArgument<T>& item, std::string_view command,
                                                        const json::Value& payload) {
  const json::Value* value = payload.is_object() ? payload.as_object().find(item.key) : nullptr;
  if (value == nullptr || value->is_null()) return std::optional<T>();
  auto decoded = records::decode_argument<T>(command, item.key, payload);
  if (!decoded) return std::unexpected(std::move(decoded.error()));
  return std::optional<T>(std::move(*decoded));
}

template <typename... A>
std::expected<typename ArgumentList<A...>::Values, std::string> decode_arguments(const ArgumentList<A...>& list,
                                                                                 std::string_view command,
                                                                                 const json::Value& payload) {
  // Slots rather than values: argument types need not be default-constructible.
  std::tuple<std::optional<typename A::Value>...> slots;
  std::string failure;
  const bool decoded = [&]<std::size_t... I>(std::index_sequence<I...>) {
    auto step = [&](auto index) {
      auto one = decode_one(std::get<index.value>(list.items), command, payload);
      if (!one) {
        failure = std::move(one.error());
        return false;
      }
      std::get<index.value>(slots).emplace(std::move(*one));
      return true;
    };
    (void)step;  // unused by a command without arguments
    return (step(std::integral_constant<std::size_t, I>{}) && ...);
  }(std::index_sequence_for<A...>{});
  if (!decoded) return std::unexpected(std::move(failure));
  return std::apply([](auto&... slot) { return typename ArgumentList<A...>::Values(std::move(*slot)...); },
                    slots);
}

}  // namespace kestrum::app
