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
//   // std::expected<std::tuple<model::Roi, std::optional<model::Size>>, ArgumentError>
//   auto read = read_arguments_text(kArguments, body);   // the same values, straight from the
//   // body text, or none: then parse the body and decode_arguments answers (see below)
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

#include "json/text_input.hpp"
#include "json/text_reader.hpp"
#include "json/value.hpp"
#include "records/command_args.hpp"
#include "records/describe.hpp"
#include "records/enum_texts.hpp"

namespace kestrum::app {

// The argument that could not be read, as the reader's one line ("invalid args `roi` for
// command `evaluate_roi`: ..."). The shell answers it as a JSON string of its own, not as a
// command error, so it carries no code.
struct ArgumentError {
  std::string text;
  friend bool operator==(const ArgumentError&, const ArgumentError&) = default;
};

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
std::expected<T, ArgumentError> decode_one(const RequiredArgument<T>& item, std::string_view command,
                                           const json::Value& payload) {
  auto decoded = records::decode_argument<T>(command, item.key, payload);
  if (!decoded) return std::unexpected(ArgumentError{std::move(decoded.error().message)});
  return std::move(*decoded);
}

template <typename T>
std::expected<std::optional<T>, ArgumentError> decode_one(const OptionalArgument<T>& item, std::string_view command,
                                                          const json::Value& payload) {
  const json::Value* value = payload.is_object() ? payload.as_object().find(item.key) : nullptr;
  if (value == nullptr || value->is_null()) return std::optional<T>();
  auto decoded = records::decode_argument<T>(command, item.key, payload);
  if (!decoded) return std::unexpected(ArgumentError{std::move(decoded.error().message)});
  return std::optional<T>(std::move(*decoded));
}

template <typename... A>
std::expected<typename ArgumentList<A...>::Values, ArgumentError> decode_arguments(const ArgumentList<A...>& list,
                                                                                   std::string_view command,
                                                                                   const json::Value& payload) {
  // Slots rather than values: argument types need not be default-constructible.
  std::tuple<std::optional<typename A::Value>...> slots;
  ArgumentError failure;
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

// The values of decode_arguments read straight from the body text, without the value tree:
// for a body that is one JSON object in which each argument appears once and reads at the
// first try. Any other body gives none, and the caller parses it and decodes from the payload,
// which words every refusal as before. What this reads, parsing the body and decoding from the
// payload reads too, equal: the text reader refuses repeated members where the parsed object
// keeps the later one, and here skipped values are parsed, so a text that json::parse refuses
// is never read. Members no argument names are ignored, as there.
template <typename... A>
std::optional<typename ArgumentList<A...>::Values> read_arguments_text(const ArgumentList<A...>& list,
                                                                       std::string_view body) {
  json::SliceInput input(body);
  json::TextReader<json::SliceInput> reader(input);
  reader.parse_skipped_values();
  if (reader.skip_whitespace() != '{' || !reader.enter()) return std::nullopt;
  reader.eat();
  std::tuple<std::optional<typename A::Value>...> slots;
  auto read_member = [&]<std::size_t... I>(std::string_view key, std::index_sequence<I...>) {
    bool matched = false;
    bool read = true;
    auto one = [&](auto index) {
      const auto& item = std::get<index.value>(list.items);
      if (matched || item.key != key) return;
      matched = true;
      auto& slot = std::get<index.value>(slots);
      if (slot || !reader.parse_object_colon()) {
        read = false;
        return;
      }
      if constexpr (std::decay_t<decltype(item)>::kOptional) {
        if (reader.skip_whitespace() == 'n') {
          reader.eat();
          read = reader.parse_ident("ull").has_value();
          if (read) slot.emplace();
          return;
        }
        read = records::read_text(reader, slot.emplace().emplace()).has_value();
      } else {
        read = records::read_text(reader, slot.emplace()).has_value();
      }
    };
    (void)one;  // unused by a command without arguments
    (one(std::integral_constant<std::size_t, I>{}), ...);
    if (!matched) return reader.parse_object_colon().has_value() && reader.ignore_value().has_value();
    return read;
  };
  bool first = true;
  while (true) {
    std::string_view key;
    auto more = reader.next_key(first, key);
    if (!more) return std::nullopt;
    if (!*more) break;
    if (!read_member(key, std::index_sequence_for<A...>{})) return std::nullopt;
  }
  if (!reader.end_map()) return std::nullopt;
  reader.leave();
  if (!reader.end()) return std::nullopt;
  const bool complete = [&]<std::size_t... I>(std::index_sequence<I...>) {
    auto present = [&](auto index) {
      auto& slot = std::get<index.value>(slots);
      if (slot) return true;
      if constexpr (std::tuple_element_t<index.value, std::tuple<A...>>::kOptional) {
        slot.emplace();  // absent: none
        return true;
      }
      return false;
    };
    (void)present;  // unused by a command without arguments
    return (present(std::integral_constant<std::size_t, I>{}) && ...);
  }(std::index_sequence_for<A...>{});
  if (!complete) return std::nullopt;
  return std::apply([](auto&... slot) { return typename ArgumentList<A...>::Values(std::move(*slot)...); },
                    slots);
}

}  // namespace kestrum::app
