// The record-description engine: a record declares its JSON members once, and every reader
// form (JSON text from bytes or a file, borrowed or owned JSON value) and every writer form
// (compact, pretty buffer, pretty file, JSON value) is derived from that declaration, with
// the system's exact refusal texts. Nothing here is written per record.
//
// ---- How a record author declares a record ------------------------------------------------
//
//   // model/example.hpp (plain data)
//   struct Tolerance { bool enabled; std::optional<double> target_value; std::string unit; };
//   struct Tool {
//     std::string id;
//     model::AutoMeasurementToolType tool_type;          // enumeration: texts in enum_texts.hpp
//     model::Roi rect;                                   // nested record
//     std::vector<Tolerance> tolerances;                 // list of records
//     std::optional<Tolerance> tolerance;                // absent or null -> none
//     bool recover_only = false;                         // defaulted
//     std::string source_format;                         // defaulted to "MJPEG"
//     std::optional<model::AutoMeasurementCandidateLine> first_edge;  // none-able + defaulted
//   };
//
//   // records/example.hpp
//   template <> struct records::Describe<Tolerance> {
//     static constexpr std::string_view name = "Tolerance";   // "struct Tolerance"
//     static constexpr auto members = MemberList{
//         required("enabled", &Tolerance::enabled),
//         none_able("targetValue", &Tolerance::target_value),
//         required("unit", &Tolerance::unit)};
//   };
//   template <> struct records::Describe<Tool> {
//     static constexpr std::string_view name = "Tool";
//     static constexpr auto members = MemberList{
//         required("id", &Tool::id),
//         required("toolType", &Tool::tool_type),
//         required("rect", &Tool::rect),
//         required("tolerances", &Tool::tolerances),
//         none_able("tolerance", &Tool::tolerance),
//         defaulted("recoverOnly", &Tool::recover_only),             // value-initialised: false
//         defaulted("sourceFormat", &Tool::source_format, "MJPEG"),
//         none_able_defaulted("firstEdge", &Tool::first_edge).omit_when_absent()};
//   };
//   // after the descriptions: each record's forms are compiled in its family's one file
//   extern template struct records::RecordForms<Tolerance>;
//   extern template struct records::RecordForms<Tool>;
//   // records/instantiate/example.cpp
//   template struct records::RecordForms<Tolerance>;
//   template struct records::RecordForms<Tool>;
//
// Member classes: required; none_able (std::optional, absent or null -> none, its array
// element must be present); defaulted (absent -> default, null refused); none_able_defaulted
// (default none, may be left off the end of an array). omit_when_absent(): the writers
// leave the key out when the optional is empty (otherwise they write null).
// Member kinds follow the C++ type: bool, std::uint8_t/uint32_t/uint64_t, std::int32_t,
// double, std::string, json::Value (any JSON), an enumeration with EnumTexts, a described
// record, a type-tagged record (DescribeTagged, below), std::vector<X>, std::optional<X>.
//
// ---- Reading and writing ------------------------------------------------------------------
//
//   auto tool = records::from_json_slice<Tool>(bytes);          // workflow files
//   json::FileInput in(fd);  auto s = records::from_json_reader<Session>(in);   // batch files
//   auto req = records::from_borrowed_value<Tool>(args_value);  // command arguments
//   auto doc = records::from_owned_value<Doc>(std::move(value)); // recipe/project documents
//   std::string text = records::to_json(tool);                  // compact (command results)
//   auto pretty = records::to_json_pretty(tool);                // expected<string, WriteError>
//   json::FileOutput file(fd); json::PrettyFileWriter fw(file);
//   auto ok = records::write_json_pretty_file(doc, fw);  file.flush();
//   json::Value v = records::to_value(doc);                     // for equality checks
// Lists read and write the same way: from_json_slice<std::vector<HistoryItem>>(bytes).
// Errors are json::ReadError: message plus line/column (0/0 in the value forms); show them
// with error.display().
//
// ---- Type-tagged records ------------------------------------------------------------------
//
//   template <> struct records::DescribeTagged<model::AutoMeasurementGeometry> {
//     static constexpr std::string_view name = "AutoMeasurementGeometry";
//     static constexpr auto alternatives = &model::AutoMeasurementGeometry::value;  // std::variant
//     static constexpr std::array<TagVariant, 4> variants = {{
//         {"none", "None"}, {"edge-pair", "EdgePair"}, {"circle", "Circle"},
//         {"rectangle", "Rectangle"}}};   // tag text and name in messages, variant order
//   };
// Each alternative is a record with a Describe (members of the variant; an alternative
// without a Describe has no members). The tag "type" is written first.
//
// Pretty forms refuse a record whose required float member (or an element of a list of
// floats) is not finite: "non-finite number in member `NAME`", nothing written. The compact
// and value forms write null there, and so does to_json_pretty(rec, NonFiniteFloats::write_null)
// for files never read back (report documents).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "json/read_error.hpp"
#include "json/text_reader.hpp"
#include "json/value.hpp"
#include "json/write.hpp"
#include "records/enum_texts.hpp"

namespace kestrum::records {

using json::ReadError;
using json::WriteError;

// ---- Member descriptions --------------------------------------------------------------------

template <class T>
struct Describe;

template <class T>
struct DescribeTagged;

enum class MemberClass : std::uint8_t { Required, NoneAble, Defaulted, NoneAbleDefaulted };

struct ValueInitialised {};

template <class T, class M, class D = ValueInitialised>
struct MemberDesc {
  using Record = T;
  using Type = M;
  std::string_view name;
  M T::*ptr;
  MemberClass member_class;
  bool omit_when_absent_flag = false;
  D default_value{};

  constexpr MemberDesc omit_when_absent() const {
    MemberDesc copy = *this;
    copy.omit_when_absent_flag = true;
    return copy;
  }
  constexpr bool has_default() const {
    return member_class == MemberClass::Defaulted || member_class == MemberClass::NoneAbleDefaulted;
  }
  void set_default(T& record) const {
    if constexpr (std::is_same_v<D, ValueInitialised>) {
      record.*ptr = M{};
    } else if constexpr (std::is_invocable_v<const D&>) {
      record.*ptr = default_value();
    } else {
      record.*ptr = M(default_value);
    }
  }
};

template <class T, class M>
constexpr auto required(std::string_view name, M T::*ptr) {
  return MemberDesc<T, M>{name, ptr, MemberClass::Required};
}
template <class T, class M>
constexpr auto none_able(std::string_view name, std::optional<M> T::*ptr) {
  return MemberDesc<T, std::optional<M>>{name, ptr, MemberClass::NoneAble};
}
template <class T, class M>
constexpr auto defaulted(std::string_view name, M T::*ptr) {
  return MemberDesc<T, M>{name, ptr, MemberClass::Defaulted};
}
template <class T, class M, class D>
constexpr auto defaulted(std::string_view name, M T::*ptr, D value) {
  return MemberDesc<T, M, D>{name, ptr, MemberClass::Defaulted, false, value};
}
template <class T, class M>
constexpr auto none_able_defaulted(std::string_view name, std::optional<M> T::*ptr) {
  return MemberDesc<T, std::optional<M>>{name, ptr, MemberClass::NoneAbleDefaulted};
}

// A record's member descriptions, in declaration order. Not a std::tuple: its recursive
// layout and constrained constructors cost each described record megabytes of compiler
// memory (a family header several hundred); this flat list costs a fraction of that. A
// record may still list its members in a std::tuple (tests' own records do).
template <std::size_t I, class M>
struct MemberSlot {
  M desc;
};

template <class Indices, class... Ms>
struct MemberSlots;
template <std::size_t... I, class... Ms>
struct MemberSlots<std::index_sequence<I...>, Ms...> : MemberSlot<I, Ms>... {
  constexpr explicit MemberSlots(const Ms&... ms) : MemberSlot<I, Ms>{ms}... {}
};

template <class... Ms>
struct MemberList : MemberSlots<std::index_sequence_for<Ms...>, Ms...> {
  using MemberSlots<std::index_sequence_for<Ms...>, Ms...>::MemberSlots;
};
template <class... Ms>
MemberList(Ms...) -> MemberList<Ms...>;

template <std::size_t I, class M>
constexpr const M& member_at(const MemberSlot<I, M>& slot) {
  return slot.desc;
}
template <std::size_t I, class... Ms>
constexpr const auto& member_at(const std::tuple<Ms...>& list) {
  return std::get<I>(list);
}

template <class List>
inline constexpr std::size_t kMemberListSize = std::tuple_size_v<List>;
template <class... Ms>
inline constexpr std::size_t kMemberListSize<MemberList<Ms...>> = sizeof...(Ms);

struct TagVariant {
  std::string_view tag;   // the "type" text
  std::string_view name;  // the variant's name in messages ("EdgePair")
};

// ---- Kinds -------------------------------------------------------------------------------

template <class T>
concept Record = requires {
  Describe<T>::name;
  Describe<T>::members;
};

template <class T>
concept Tagged = requires {
  DescribeTagged<T>::name;
  DescribeTagged<T>::variants;
  DescribeTagged<T>::alternatives;
};

// A member type whose JSON form is its own (rare: the engine covers records, lists,
// optionals, enumerations and scalars). Specialize with kCustom and the four steps:
//   template <> struct records::Codec<Stamp> {
//     static constexpr bool kCustom = true;
//     template <class Input> static std::expected<void, ReadError> read_text(json::TextReader<Input>&, Stamp&);
//     template <ValueMode M> static std::expected<void, ReadError> read_value(ValueRef<M>, Stamp&);
//     template <class W> static void write(W&, const Stamp&, std::string_view member);
//     static json::Value to_value(const Stamp&);
//   };
template <class T>
struct Codec;

template <class T>
concept Custom = requires { Codec<T>::kCustom; };

template <class X>
inline constexpr bool kIsOptional = false;
template <class X>
inline constexpr bool kIsOptional<std::optional<X>> = true;
template <class X>
inline constexpr bool kIsVector = false;
template <class X>
inline constexpr bool kIsVector<std::vector<X>> = true;

template <class X>
constexpr std::string_view number_expectation() {
  if constexpr (std::is_same_v<X, std::uint8_t>) return "u8";
  else if constexpr (std::is_same_v<X, std::uint16_t>) return "u16";
  else if constexpr (std::is_same_v<X, std::int8_t>) return "i8";
  else if constexpr (std::is_same_v<X, std::int16_t>) return "i16";
  else if constexpr (std::is_same_v<X, std::uint32_t>) return "u32";
  else if constexpr (std::is_same_v<X, std::uint64_t>) return "u64";
  else if constexpr (std::is_same_v<X, std::int32_t>) return "i32";
  else if constexpr (std::is_same_v<X, std::int64_t>) return "i64";
  else return "f64";
}

template <class X>
inline constexpr bool kIsInteger = std::is_integral_v<X> && !std::is_same_v<X, bool> &&
                                   !std::is_same_v<X, char>;

// Expectation texts of a record: "struct Size" and "struct Size with 2 elements".
struct RecordNames {
  std::string kind;
  std::string length;
  std::size_t member_count;
};

RecordNames make_record_names(std::string_view prefix, std::string_view name,
                              std::size_t member_count);

template <class T>
constexpr std::size_t member_count() {
  if constexpr (Record<T>) {
    return kMemberListSize<std::remove_cvref_t<decltype(Describe<T>::members)>>;
  } else {
    return 0;
  }
}

// Calls f with every member description of T at once, as std::apply does with a tuple.
template <class T, class F>
constexpr decltype(auto) apply_members(F&& f) {
  return [&]<std::size_t... I>(std::index_sequence<I...>) -> decltype(auto) {
    return f(member_at<I>(Describe<T>::members)...);
  }(std::make_index_sequence<member_count<T>()>{});
}

template <Record T>
const RecordNames& record_names() {
  static const RecordNames kNames = make_record_names("struct ", Describe<T>::name, member_count<T>());
  return kNames;
}

template <class T>
constexpr auto member_names() {
  if constexpr (Record<T>) {
    return apply_members<T>(
        [](const auto&... m) { return std::array<std::string_view, sizeof...(m)>{m.name...}; });
  } else {
    return std::array<std::string_view, 0>{};
  }
}

// Member index in declaration order, or the member count for a name of no member.
template <class T>
std::size_t match_member(std::string_view key) {
  static constexpr auto kNames = member_names<T>();
  for (std::size_t i = 0; i < kNames.size(); ++i) {
    if (kNames[i].size() == key.size() && kNames[i] == key) return i;
  }
  return kNames.size();
}

// The same, trying first the member after the last one matched: files and arguments are
// written in declaration order, so most keys match at the first comparison.
template <class T>
std::size_t match_member_after(std::string_view key, std::size_t previous) {
  static constexpr auto kNames = member_names<T>();
  const std::size_t next = previous + 1;
  if (next < kNames.size() && kNames[next].size() == key.size() && kNames[next] == key) return next;
  return match_member<T>(key);
}

// Calls f with the description of member `index`.
template <class T, class F, std::size_t... I>
auto with_member_impl(std::size_t index, F&& f, std::index_sequence<I...>) {
  using R = decltype(f(member_at<0>(Describe<T>::members)));
  R result{};
  (void)((index == I ? (result = f(member_at<I>(Describe<T>::members)), true) : false) || ...);
  return result;
}
template <class T, class F>
std::expected<void, ReadError> with_member(std::size_t index, F&& f) {
  if constexpr (member_count<T>() == 0) {
    return {};  // a record without members matches no key
  } else {
    return with_member_impl<T>(index, std::forward<F>(f),
                               std::make_index_sequence<member_count<T>()>{});
  }
}

template <class T, class F>
void for_each_member(F&& f) {
  if constexpr (member_count<T>() > 0) {
    apply_members<T>([&](const auto&... m) { (f(m), ...); });
  }
}

// Stops at the first member for which f gives an error.
template <class T, class F>
std::expected<void, ReadError> for_each_member_until_error(F&& f) {
  std::expected<void, ReadError> result;
  if constexpr (member_count<T>() > 0) {
    // Each step tests the assigned result itself, so a one-member fold discards nothing
    // marked nodiscard.
    apply_members<T>([&](const auto&... m) { static_cast<void>(((result = f(m)) && ...)); });
  }
  return result;
}

// After all members were met: the first missing required member in declaration order is
// refused; absent none-able members become none, absent defaulted ones take the default.
template <class T>
std::expected<void, ReadError> finish_members(T& out, std::uint64_t seen) {
  static_assert(member_count<T>() <= 64, "a record reader tracks at most 64 members");
  std::size_t index = 0;
  return for_each_member_until_error<T>([&](const auto& m) -> std::expected<void, ReadError> {
    std::size_t i = index++;
    if (seen & (std::uint64_t{1} << i)) return {};
    switch (m.member_class) {
      case MemberClass::Required:
        return std::unexpected(json::missing_field(m.name));
      case MemberClass::NoneAble:
      case MemberClass::NoneAbleDefaulted:
        if constexpr (kIsOptional<typename std::remove_cvref_t<decltype(m)>::Type>) {
          out.*(m.ptr) = std::nullopt;
        }
        return {};
      case MemberClass::Defaulted:
        m.set_default(out);
        return {};
    }
    return {};
  });
}

// ---- Value forms ----------------------------------------------------------------------------

// Borrowed values are only looked at; owned ones are consumed (texts and lists are moved
// out). Content flavours read the members of a type-tagged record: leftover array elements
// are counted "N elements in sequence", and an enumeration's one-key object may hold {}.
enum class ValueMode : std::uint8_t { Borrowed, Owned, BorrowedContent, OwnedContent };

constexpr bool is_owned(ValueMode m) { return m == ValueMode::Owned || m == ValueMode::OwnedContent; }
constexpr bool is_content(ValueMode m) {
  return m == ValueMode::BorrowedContent || m == ValueMode::OwnedContent;
}
constexpr ValueMode content_of(ValueMode m) {
  return is_owned(m) ? ValueMode::OwnedContent : ValueMode::BorrowedContent;
}

template <ValueMode M>
using ValueRef = std::conditional_t<is_owned(M), json::Value&, const json::Value&>;

std::string describe_value(const json::Value& v);
void sort_objects(json::Value& v);
ReadError leftover_elements(std::size_t count, std::size_t member_count, bool content);
extern const std::string_view kExpectSequence;

template <ValueMode M, class X>
std::expected<void, ReadError> read_value(ValueRef<M> v, X& out);

// The forms of one record (plain or type-tagged) that callers reach, each one level deep:
// a nested record is a call to its own forms. A family header declares them `extern
// template` for its records and one file of the family instantiates them, so a record's
// reader and writer code is compiled once, not again in every file that reads or writes it
// (compiled in each, a family took gigabytes of compiler memory per file). Records without
// such a declaration (a test's own) are instantiated where used, as any template.
// The content modes of tagged variants stay plain templates: only the variant's own forms
// reach them.
template <class T>
struct RecordForms {
  static std::expected<void, ReadError> read_borrowed(const json::Value& v, T& out);
  static std::expected<void, ReadError> read_owned(json::Value& v, T& out);
  static std::expected<void, ReadError> read_text(json::TextReader<json::SliceInput>& r, T& out);
  static std::expected<void, ReadError> read_text(json::TextReader<json::FileInput>& r, T& out);
  static void write(json::CompactWriter& w, const T& rec);
  static void write(json::PrettyWriter& w, const T& rec);
  static void write(json::PrettyFileWriter& w, const T& rec);
  static void write(json::PrettyCheckWriter& w, const T& rec);
  static json::Value to_value(const T& rec);
};

template <ValueMode M, class T>
std::expected<void, ReadError> read_record_map(ValueRef<M> object_value, T& out) {
  std::uint64_t seen = 0;
  auto& object = object_value.as_object();
  for (auto& member : object) {
    std::size_t index = match_member<T>(member.key);
    if (index == member_count<T>()) continue;
    if (seen & (std::uint64_t{1} << index)) {
      return std::unexpected(json::duplicate_field(member.key));
    }
    auto r = with_member<T>(index, [&](const auto& m) -> std::expected<void, ReadError> {
      return read_value<M>(member.value, out.*(m.ptr));
    });
    if (!r) return r;
    seen |= std::uint64_t{1} << index;
  }
  return finish_members(out, seen);
}

template <ValueMode M, class T, class Span>
std::expected<void, ReadError> read_record_seq(Span elements, T& out, const RecordNames& names) {
  std::size_t index = 0;
  auto r = for_each_member_until_error<T>([&](const auto& m) -> std::expected<void, ReadError> {
    std::size_t i = index++;
    if (i < elements.size()) {
      return read_value<M>(elements[i], out.*(m.ptr));
    }
    if (m.has_default()) {
      m.set_default(out);
      return {};
    }
    return std::unexpected(json::invalid_length(i, names.length));
  });
  if (!r) return r;
  if (elements.size() > member_count<T>()) {
    return std::unexpected(leftover_elements(elements.size(), member_count<T>(), is_content(M)));
  }
  return {};
}

template <ValueMode M, class T>
std::expected<void, ReadError> read_record_value(ValueRef<M> v, T& out, const RecordNames& names) {
  if (v.is_array()) {
    auto& array = v.as_array();
    return read_record_seq<M>(std::span(array.data(), array.size()), out, names);
  }
  if (v.is_object()) return read_record_map<M>(v, out);
  return std::unexpected(json::invalid_type(describe_value(v), names.kind));
}

template <TextEnum E>
std::expected<void, ReadError> read_enum_value(const json::Value& v, E& out, bool content) {
  if (v.is_string()) {
    auto e = enum_from_str<E>(v.as_string());
    if (!e) return std::unexpected(e.error());
    out = *e;
    return {};
  }
  if (v.is_object()) {
    const auto& object = v.as_object();
    if (object.size() != 1) {
      return std::unexpected(json::invalid_value(json::kDescribeMap, "map with a single key"));
    }
    const json::Member& member = *object.begin();
    auto e = enum_from_str<E>(member.key);
    if (!e) return std::unexpected(e.error());
    bool unit = member.value.is_null() ||
                (content && member.value.is_object() && member.value.as_object().empty());
    if (!unit) return std::unexpected(json::invalid_type(describe_value(member.value), "unit"));
    out = *e;
    return {};
  }
  return std::unexpected(json::invalid_type(describe_value(v), "string or map"));
}

template <class T>
const RecordNames& tagged_kind_names() {
  static const RecordNames kNames =
      make_record_names("internally tagged enum ", DescribeTagged<T>::name, 0);
  return kNames;
}

template <class T, std::size_t I>
const RecordNames& variant_names() {
  using Alternatives = std::remove_cvref_t<decltype(std::declval<T&>().*(DescribeTagged<T>::alternatives))>;
  using Alt = std::variant_alternative_t<I, Alternatives>;
  static const RecordNames kNames = make_record_names(
      "struct variant ",
      std::string(DescribeTagged<T>::name) + "::" + std::string(DescribeTagged<T>::variants[I].name),
      member_count<Alt>());
  return kNames;
}

template <class T>
std::expected<std::size_t, ReadError> match_tag(std::string_view text) {
  static const auto kTags = [] {
    std::array<std::string_view, DescribeTagged<T>::variants.size()> tags{};
    for (std::size_t i = 0; i < tags.size(); ++i) tags[i] = DescribeTagged<T>::variants[i].tag;
    return tags;
  }();
  for (std::size_t i = 0; i < kTags.size(); ++i) {
    if (kTags[i] == text) return i;
  }
  return std::unexpected(json::unknown_variant(text, kTags));
}

template <class T>
std::expected<std::size_t, ReadError> tag_from_value(const json::Value& tag) {
  if (!tag.is_string()) {
    return std::unexpected(json::invalid_type(describe_value(tag), "variant identifier"));
  }
  return match_tag<T>(tag.as_string());
}

// Reads variant `index` of T from the held members (an object whose "type" the variant
// ignores) or the held elements after the tag.
template <ValueMode M, class T, class Held, std::size_t... I>
std::expected<void, ReadError> read_variant(std::size_t index, Held&& held, T& out,
                                            std::index_sequence<I...>) {
  std::expected<void, ReadError> result;
  auto& alternatives = out.*(DescribeTagged<T>::alternatives);
  auto one = [&]<std::size_t J>(std::integral_constant<std::size_t, J>) {
    using Alternatives = std::remove_cvref_t<decltype(alternatives)>;
    using Alt = std::variant_alternative_t<J, Alternatives>;
    auto& alt = alternatives.template emplace<J>();
    if constexpr (std::is_same_v<std::remove_cvref_t<Held>, std::span<std::remove_reference_t<ValueRef<M>>>>) {
      if constexpr (Record<Alt>) {
        result = read_record_seq<M>(held, alt, variant_names<T, J>());
      } else if (held.size() > 0) {
        result = std::unexpected(leftover_elements(held.size(), 0, true));
      }
    } else {
      if constexpr (Record<Alt>) result = read_record_map<M>(held, alt);
    }
  };
  (void)((index == I ? (one(std::integral_constant<std::size_t, I>{}), true) : false) || ...);
  return result;
}

template <ValueMode M, class T>
std::expected<void, ReadError> read_tagged_value(ValueRef<M> v, T& out) {
  using Alternatives = std::remove_cvref_t<decltype(out.*(DescribeTagged<T>::alternatives))>;
  constexpr auto kSeq = std::make_index_sequence<std::variant_size_v<Alternatives>>{};
  constexpr ValueMode kContent = content_of(M);
  if (v.is_object()) {
    std::optional<std::size_t> tag;
    for (const auto& member : v.as_object()) {
      if (member.key != "type") continue;
      if (tag) return std::unexpected(json::duplicate_field("type"));
      auto t = tag_from_value<T>(member.value);
      if (!t) return std::unexpected(t.error());
      tag = *t;
    }
    if (!tag) return std::unexpected(json::missing_field("type"));
    return read_variant<kContent>(*tag, v, out, kSeq);
  }
  if (v.is_array()) {
    auto& array = v.as_array();
    if (array.empty()) return std::unexpected(json::missing_field("type"));
    auto t = tag_from_value<T>(array[0]);
    if (!t) return std::unexpected(t.error());
    std::span<std::remove_reference_t<ValueRef<M>>> rest(array.data() + 1, array.size() - 1);
    return read_variant<kContent>(*t, rest, out, kSeq);
  }
  return std::unexpected(json::invalid_type(describe_value(v), tagged_kind_names<T>().kind));
}

template <ValueMode M, class T>
std::expected<void, ReadError> read_described_value(ValueRef<M> v, T& out) {
  if constexpr (Tagged<T>) {
    return read_tagged_value<M>(v, out);
  } else {
    return read_record_value<M>(v, out, record_names<T>());
  }
}

template <ValueMode M, class X>
std::expected<void, ReadError> read_value(ValueRef<M> v, X& out) {
  if constexpr (Custom<X>) {
    return Codec<X>::template read_value<M>(v, out);
  } else if constexpr (std::is_same_v<X, bool>) {
    if (!v.is_bool()) return std::unexpected(json::invalid_type(describe_value(v), "a boolean"));
    out = v.as_bool();
    return {};
  } else if constexpr (kIsInteger<X>) {
    constexpr auto kExpect = number_expectation<X>();
    if (v.is_unsigned()) {
      std::uint64_t u = v.as_unsigned();
      if (u > static_cast<std::uint64_t>(std::numeric_limits<X>::max())) {
        return std::unexpected(json::invalid_value(json::describe_unsigned(u), kExpect));
      }
      out = static_cast<X>(u);
      return {};
    }
    if (v.is_negative()) {
      std::int64_t i = v.as_negative();
      if constexpr (std::is_signed_v<X>) {
        if (i >= static_cast<std::int64_t>(std::numeric_limits<X>::min())) {
          out = static_cast<X>(i);
          return {};
        }
      }
      return std::unexpected(json::invalid_value(json::describe_negative(i), kExpect));
    }
    return std::unexpected(json::invalid_type(describe_value(v), kExpect));
  } else if constexpr (std::is_floating_point_v<X>) {
    if (!v.is_number()) return std::unexpected(json::invalid_type(describe_value(v), "f64"));
    out = v.number_as_double();
    return {};
  } else if constexpr (std::is_same_v<X, std::string>) {
    if (!v.is_string()) return std::unexpected(json::invalid_type(describe_value(v), "a string"));
    if constexpr (is_owned(M)) {
      out = std::move(v.as_string());
    } else {
      out = v.as_string();
    }
    return {};
  } else if constexpr (std::is_same_v<X, json::Value>) {
    if constexpr (is_owned(M)) {
      out = std::move(v);
    } else {
      out = v;
    }
    // Held content keeps objects in text order; a value handed on keeps key order.
    if constexpr (is_content(M)) sort_objects(out);
    return {};
  } else if constexpr (TextEnum<X>) {
    return read_enum_value(v, out, is_content(M));
  } else if constexpr (kIsOptional<X>) {
    if (v.is_null()) {
      out.reset();
      return {};
    }
    return read_value<M>(v, out.emplace());
  } else if constexpr (kIsVector<X>) {
    if (!v.is_array()) return std::unexpected(json::invalid_type(describe_value(v), kExpectSequence));
    auto& array = v.as_array();
    out.clear();
    constexpr std::size_t kMaxReserved = (std::size_t{1} << 20) / sizeof(typename X::value_type) + 1;
    out.reserve(array.size() < kMaxReserved ? array.size() : kMaxReserved);
    for (auto& element : array) {
      auto r = read_value<M>(element, out.emplace_back());
      if (!r) return r;
    }
    return {};
  } else if constexpr (Tagged<X> || Record<X>) {
    if constexpr (M == ValueMode::Borrowed) {
      return RecordForms<X>::read_borrowed(v, out);
    } else if constexpr (M == ValueMode::Owned) {
      return RecordForms<X>::read_owned(v, out);
    } else {
      return read_described_value<M>(v, out);
    }
  } else {
    static_assert(sizeof(X) == 0, "no JSON form for this member type");
  }
}

// ---- Text forms ---------------------------------------------------------------------------

template <class X, class Input>
std::expected<void, ReadError> read_text(json::TextReader<Input>& r, X& out);

template <class Input, class Body, class End>
std::expected<void, ReadError> read_bracketed(json::TextReader<Input>& r, Body&& body, End&& end) {
  if (auto e = r.enter(); !e) return e;
  r.eat();
  auto result = body();
  // The closing bracket is looked at even after a refusal: refusals without a position
  // take the one after it, as the parser reports them.
  auto closed = end();
  r.leave();
  if (!result) return std::unexpected(r.fix(std::move(result.error())));
  if (!closed) return closed;
  return {};
}

template <class T, class Input>
std::expected<void, ReadError> read_record_map_text(json::TextReader<Input>& r, T& out) {
  std::uint64_t seen = 0;
  bool first = true;
  std::size_t previous = static_cast<std::size_t>(-1);
  while (true) {
    std::string_view key;
    auto more = r.next_key(first, key);
    if (!more) return std::unexpected(more.error());
    if (!*more) break;
    std::size_t index = match_member_after<T>(key, previous);
    previous = index;
    if (index == member_count<T>()) {
      if (auto c = r.parse_object_colon(); !c) return c;
      if (auto s = r.ignore_value(); !s) return s;
      continue;
    }
    if (seen & (std::uint64_t{1} << index)) {
      // Refused at once, positioned just after the repeated name in both text forms.
      return std::unexpected(r.fix(json::duplicate_field(member_names<T>()[index])));
    }
    if (auto c = r.parse_object_colon(); !c) return c;
    auto v = with_member<T>(index, [&](const auto& m) -> std::expected<void, ReadError> {
      return read_text(r, out.*(m.ptr));
    });
    if (!v) return v;
    seen |= std::uint64_t{1} << index;
  }
  return finish_members(out, seen);
}

template <class T, class Input>
std::expected<void, ReadError> read_record_seq_text(json::TextReader<Input>& r, T& out,
                                                    const RecordNames& names) {
  bool first = true;
  bool ended = false;
  std::size_t index = 0;
  return for_each_member_until_error<T>([&](const auto& m) -> std::expected<void, ReadError> {
    std::size_t i = index++;
    if (!ended) {
      auto c = r.next_element(first);
      if (!c) return std::unexpected(c.error());
      ended = *c == ']';
    }
    if (ended) {
      if (m.has_default()) {
        m.set_default(out);
        return {};
      }
      return std::unexpected(json::invalid_length(i, names.length));
    }
    return read_text(r, out.*(m.ptr));
  });
}

template <class T, class Input>
std::expected<void, ReadError> read_record_text(json::TextReader<Input>& r, T& out,
                                                const RecordNames& names) {
  int c = r.skip_whitespace();
  if (c == '{') {
    return read_bracketed(r, [&] { return read_record_map_text(r, out); }, [&] { return r.end_map(); });
  }
  if (c == '[') {
    return read_bracketed(r, [&] { return read_record_seq_text(r, out, names); },
                          [&] { return r.end_seq(); });
  }
  if (c == -1) return std::unexpected(r.peek_error(json::syntax::kEofWhileParsingValue));
  return std::unexpected(r.peek_invalid_type(names.kind));
}

template <class Input>
std::expected<json::ParsedNumber, ReadError> read_number_text(json::TextReader<Input>& r,
                                                              std::string_view expected) {
  int c = r.skip_whitespace();
  if (c == '-') {
    r.eat();
    return r.parse_number(false);
  }
  if (c >= '0' && c <= '9') return r.parse_number(true);
  if (c == -1) return std::unexpected(r.peek_error(json::syntax::kEofWhileParsingValue));
  return std::unexpected(r.peek_invalid_type(expected));
}

template <TextEnum E, class Input>
std::expected<void, ReadError> read_enum_text(json::TextReader<Input>& r, E& out) {
  int c = r.skip_whitespace();
  if (c == '"') {
    r.eat();
    auto s = r.parse_string();
    if (!s) return std::unexpected(s.error());
    auto e = enum_from_str<E>(*s);
    if (!e) return std::unexpected(r.fix(e.error()));
    out = *e;
    return {};
  }
  if (c == '{') {
    if (auto d = r.enter(); !d) return d;
    r.eat();
    // The key is matched before its value is looked at, and the value before the close.
    c = r.skip_whitespace();
    if (c == -1) return std::unexpected(r.peek_error(json::syntax::kEofWhileParsingObject));
    if (c == '}') return std::unexpected(r.peek_error(json::syntax::kExpectedSomeValue));
    if (c != '"') return std::unexpected(r.peek_error(json::syntax::kKeyMustBeAString));
    r.eat();
    auto s = r.parse_string();
    if (!s) return std::unexpected(s.error());
    auto e = enum_from_str<E>(*s);
    if (!e) return std::unexpected(r.fix(e.error()));
    if (auto colon = r.parse_object_colon(); !colon) return colon;
    c = r.skip_whitespace();
    if (c == -1) return std::unexpected(r.peek_error(json::syntax::kEofWhileParsingValue));
    if (c == 'n') {
      r.eat();
      if (auto id = r.parse_ident("ull"); !id) return id;
    } else {
      return std::unexpected(r.peek_invalid_type("unit"));
    }
    r.leave();
    c = r.skip_whitespace();
    if (c == '}') {
      r.eat();
      out = *e;
      return {};
    }
    if (c == -1) return std::unexpected(r.error(json::syntax::kEofWhileParsingObject));
    return std::unexpected(r.error(json::syntax::kExpectedSomeValue));
  }
  if (c == -1) return std::unexpected(r.peek_error(json::syntax::kEofWhileParsingValue));
  return std::unexpected(r.peek_error(json::syntax::kExpectedSomeValue));
}

template <class T, class Input>
std::expected<std::size_t, ReadError> read_tag_text(json::TextReader<Input>& r) {
  int c = r.skip_whitespace();
  if (c == '"') {
    r.eat();
    auto s = r.parse_string();
    if (!s) return std::unexpected(s.error());
    auto t = match_tag<T>(*s);
    if (!t) return std::unexpected(r.fix(t.error()));
    return t;
  }
  if (c == -1) return std::unexpected(r.peek_error(json::syntax::kEofWhileParsingValue));
  return std::unexpected(r.peek_invalid_type("variant identifier"));
}

// The whole tagged object or array is taken in as held content (numbers keep their kind,
// members their text order) before the variant is read from it; refusals of the variant's
// members carry no position of their own and take the enclosing record's.
template <class T, class Input>
std::expected<void, ReadError> read_tagged_text(json::TextReader<Input>& r, T& out) {
  int c = r.skip_whitespace();
  std::optional<std::size_t> tag;
  std::vector<json::Member> held_members;
  json::Array held_elements;
  bool is_map = c == '{';
  if (c == '{') {
    auto taken = read_bracketed(
        r,
        [&]() -> std::expected<void, ReadError> {
          bool first = true;
          while (true) {
            std::string_view key;
            auto more = r.next_key(first, key);
            if (!more) return std::unexpected(more.error());
            if (!*more) break;
            if (key == "type") {
              if (tag) return std::unexpected(r.fix(json::duplicate_field("type")));
              if (auto colon = r.parse_object_colon(); !colon) return colon;
              auto t = read_tag_text<T>(r);
              if (!t) return std::unexpected(t.error());
              tag = *t;
              continue;
            }
            std::string owned_key(key);
            if (auto colon = r.parse_object_colon(); !colon) return colon;
            auto v = r.parse_value(true);
            if (!v) return std::unexpected(v.error());
            held_members.push_back(json::Member{std::move(owned_key), std::move(*v)});
          }
          if (!tag) return std::unexpected(json::missing_field("type"));
          return {};
        },
        [&] { return r.end_map(); });
    if (!taken) return taken;
  } else if (c == '[') {
    auto taken = read_bracketed(
        r,
        [&]() -> std::expected<void, ReadError> {
          bool first = true;
          auto e = r.next_element(first);
          if (!e) return std::unexpected(e.error());
          if (*e == ']') return std::unexpected(json::missing_field("type"));
          auto t = read_tag_text<T>(r);
          if (!t) return std::unexpected(t.error());
          tag = *t;
          while (true) {
            auto next = r.next_element(first);
            if (!next) return std::unexpected(next.error());
            if (*next == ']') return {};
            auto v = r.parse_value(true);
            if (!v) return std::unexpected(v.error());
            held_elements.push_back(std::move(*v));
          }
        },
        [&] { return r.end_seq(); });
    if (!taken) return taken;
  } else if (c == -1) {
    return std::unexpected(r.peek_error(json::syntax::kEofWhileParsingValue));
  } else {
    return std::unexpected(r.peek_invalid_type(tagged_kind_names<T>().kind));
  }
  using Alternatives = std::remove_cvref_t<decltype(out.*(DescribeTagged<T>::alternatives))>;
  constexpr auto kSeq = std::make_index_sequence<std::variant_size_v<Alternatives>>{};
  if (is_map) {
    json::Value held(json::Object::unsorted(std::move(held_members)));
    return read_variant<ValueMode::OwnedContent>(*tag, held, out, kSeq);
  }
  return read_variant<ValueMode::OwnedContent>(
      *tag, std::span<json::Value>(held_elements.data(), held_elements.size()), out, kSeq);
}

template <class T, class Input>
std::expected<void, ReadError> read_described_text(json::TextReader<Input>& r, T& out) {
  if constexpr (Tagged<T>) {
    return read_tagged_text(r, out);
  } else {
    return read_record_text(r, out, record_names<T>());
  }
}

template <class X, class Input>
std::expected<void, ReadError> read_text(json::TextReader<Input>& r, X& out) {
  if constexpr (Custom<X>) {
    return Codec<X>::read_text(r, out);
  } else if constexpr (std::is_same_v<X, bool>) {
    int c = r.skip_whitespace();
    if (c == 't' || c == 'f') {
      r.eat();
      if (auto id = r.parse_ident(c == 't' ? "rue" : "alse"); !id) return id;
      out = c == 't';
      return {};
    }
    if (c == -1) return std::unexpected(r.peek_error(json::syntax::kEofWhileParsingValue));
    return std::unexpected(r.peek_invalid_type("a boolean"));
  } else if constexpr (kIsInteger<X> || std::is_floating_point_v<X>) {
    constexpr auto kExpect = number_expectation<X>();
    auto n = read_number_text(r, kExpect);
    if (!n) return std::unexpected(n.error());
    json::Value v = n->kind == json::Kind::Unsigned   ? json::Value(n->u)
                    : n->kind == json::Kind::Negative ? json::Value(n->i)
                                                      : json::Value(n->f);
    auto converted = read_value<ValueMode::Borrowed>(v, out);
    if (!converted) return std::unexpected(r.fix(std::move(converted.error())));
    return {};
  } else if constexpr (std::is_same_v<X, std::string>) {
    int c = r.skip_whitespace();
    if (c == '"') {
      r.eat();
      auto s = r.parse_string();
      if (!s) return std::unexpected(s.error());
      out.assign(s->data(), s->size());
      return {};
    }
    if (c == -1) return std::unexpected(r.peek_error(json::syntax::kEofWhileParsingValue));
    return std::unexpected(r.peek_invalid_type("a string"));
  } else if constexpr (std::is_same_v<X, json::Value>) {
    auto v = r.parse_value();
    if (!v) return std::unexpected(v.error());
    out = std::move(*v);
    return {};
  } else if constexpr (TextEnum<X>) {
    return read_enum_text(r, out);
  } else if constexpr (kIsOptional<X>) {
    int c = r.skip_whitespace();
    if (c == 'n') {
      r.eat();
      if (auto id = r.parse_ident("ull"); !id) return id;
      out.reset();
      return {};
    }
    return read_text(r, out.emplace());
  } else if constexpr (kIsVector<X>) {
    int c = r.skip_whitespace();
    if (c == '[') {
      out.clear();
      return read_bracketed(
          r,
          [&]() -> std::expected<void, ReadError> {
            bool first = true;
            while (true) {
              auto e = r.next_element(first);
              if (!e) return std::unexpected(e.error());
              if (*e == ']') return {};
              auto v = read_text(r, out.emplace_back());
              if (!v) return v;
            }
          },
          [&] { return r.end_seq(); });
    }
    if (c == -1) return std::unexpected(r.peek_error(json::syntax::kEofWhileParsingValue));
    return std::unexpected(r.peek_invalid_type(kExpectSequence));
  } else if constexpr (Tagged<X> || Record<X>) {
    return RecordForms<X>::read_text(r, out);
  } else {
    static_assert(sizeof(X) == 0, "no JSON form for this member type");
  }
}

// ---- Writers ----------------------------------------------------------------------------

template <class W, class X>
void write_value(W& w, const X& v, std::string_view member = {});

template <class W, class T>
void write_record_members(W& w, const T& rec) {
  for_each_member<T>([&](const auto& m) {
    const auto& value = rec.*(m.ptr);
    if constexpr (kIsOptional<std::remove_cvref_t<decltype(value)>>) {
      if (m.omit_when_absent_flag && !value.has_value()) return;
    }
    w.key(m.name);
    write_value(w, value, m.name);
    w.value_done();
  });
}

template <class W, class T>
void write_tagged(W& w, const T& rec) {
  const auto& alternatives = rec.*(DescribeTagged<T>::alternatives);
  w.begin_object();
  w.key("type");
  w.write_string(DescribeTagged<T>::variants[alternatives.index()].tag);
  w.value_done();
  std::visit(
      [&](const auto& alt) {
        using Alt = std::remove_cvref_t<decltype(alt)>;
        if constexpr (Record<Alt>) write_record_members(w, alt);
      },
      alternatives);
  w.end_object();
}

template <class W, class T>
void write_described(W& w, const T& rec) {
  if constexpr (Tagged<T>) {
    write_tagged(w, rec);
  } else {
    w.begin_object();
    write_record_members(w, rec);
    w.end_object();
  }
}

template <class W, class X>
void write_value(W& w, const X& v, std::string_view member) {
  if constexpr (Custom<X>) {
    Codec<X>::write(w, v, member);
  } else if constexpr (std::is_same_v<X, bool>) {
    w.write_bool(v);
  } else if constexpr (kIsInteger<X>) {
    if constexpr (std::is_signed_v<X>) {
      w.write_signed(v);
    } else {
      w.write_unsigned(v);
    }
  } else if constexpr (std::is_floating_point_v<X>) {
    if constexpr (W::kPretty) {
      if (!(v - v == 0.0)) w.note_non_finite(member);
    }
    w.write_float(v);
  } else if constexpr (std::is_same_v<X, std::string>) {
    w.write_string(v);
  } else if constexpr (std::is_same_v<X, json::Value>) {
    json::write_value(w, v);
  } else if constexpr (TextEnum<X>) {
    w.write_string(enum_text(v));
  } else if constexpr (kIsOptional<X>) {
    if (!v.has_value()) {
      w.write_null();
    } else if constexpr (std::is_floating_point_v<typename X::value_type>) {
      w.write_float(*v);  // an optional float that is not finite reads back as absent
    } else {
      write_value(w, *v, member);
    }
  } else if constexpr (kIsVector<X>) {
    w.begin_array();
    for (const auto& element : v) {
      w.element();
      write_value(w, element, member);
      w.value_done();
    }
    w.end_array();
  } else if constexpr (Tagged<X> || Record<X>) {
    // A writer of its own (none of the four json::BasicWriter forms) takes the template.
    if constexpr (requires { RecordForms<X>::write(w, v); }) {
      RecordForms<X>::write(w, v);
    } else {
      write_described(w, v);
    }
  } else {
    static_assert(sizeof(X) == 0, "no JSON form for this member type");
  }
}

// Writes one member (key and value) of an object being written by hand, e.g. an envelope.
template <class W, class X>
void write_member(W& w, std::string_view name, const X& value) {
  w.key(name);
  write_value(w, value, name);
  w.value_done();
}

template <class X>
json::Value to_value(const X& v);

template <class T>
void append_member_values(std::vector<json::Member>& members, const T& rec) {
  for_each_member<T>([&](const auto& m) {
    const auto& value = rec.*(m.ptr);
    if constexpr (kIsOptional<std::remove_cvref_t<decltype(value)>>) {
      if (m.omit_when_absent_flag && !value.has_value()) return;
    }
    members.push_back(json::Member{std::string(m.name), to_value(value)});
  });
}

template <class T>
json::Value described_to_value(const T& v) {
  if constexpr (Tagged<T>) {
    std::vector<json::Member> members;
    const auto& alternatives = v.*(DescribeTagged<T>::alternatives);
    members.push_back(
        json::Member{"type", json::Value(std::string(DescribeTagged<T>::variants[alternatives.index()].tag))});
    std::visit(
        [&](const auto& alt) {
          using Alt = std::remove_cvref_t<decltype(alt)>;
          if constexpr (Record<Alt>) append_member_values(members, alt);
        },
        alternatives);
    return json::Value(json::Object::from_members(std::move(members)));
  } else {
    std::vector<json::Member> members;
    members.reserve(member_count<T>());
    append_member_values(members, v);
    return json::Value(json::Object::from_members(std::move(members)));
  }
}

template <class X>
json::Value to_value(const X& v) {
  if constexpr (Custom<X>) {
    return Codec<X>::to_value(v);
  } else if constexpr (std::is_same_v<X, bool>) {
    return json::Value(v);
  } else if constexpr (kIsInteger<X>) {
    if constexpr (std::is_signed_v<X>) {
      return json::Value(static_cast<std::int64_t>(v));
    } else {
      return json::Value(static_cast<std::uint64_t>(v));
    }
  } else if constexpr (std::is_floating_point_v<X>) {
    if (!(v - v == 0.0)) return json::Value();
    return json::Value(static_cast<double>(v));
  } else if constexpr (std::is_same_v<X, std::string>) {
    return json::Value(v);
  } else if constexpr (std::is_same_v<X, json::Value>) {
    return v;
  } else if constexpr (TextEnum<X>) {
    return json::Value(std::string(enum_text(v)));
  } else if constexpr (kIsOptional<X>) {
    if (!v.has_value()) return json::Value();
    return to_value(*v);
  } else if constexpr (kIsVector<X>) {
    json::Array array;
    array.reserve(v.size());
    for (const auto& element : v) array.push_back(to_value(element));
    return json::Value(std::move(array));
  } else if constexpr (Tagged<X> || Record<X>) {
    return RecordForms<X>::to_value(v);
  } else {
    static_assert(sizeof(X) == 0, "no JSON form for this member type");
  }
}

// ---- The forms of one record ---------------------------------------------------------------

template <class T>
std::expected<void, ReadError> RecordForms<T>::read_borrowed(const json::Value& v, T& out) {
  return read_described_value<ValueMode::Borrowed>(v, out);
}
template <class T>
std::expected<void, ReadError> RecordForms<T>::read_owned(json::Value& v, T& out) {
  return read_described_value<ValueMode::Owned>(v, out);
}
template <class T>
std::expected<void, ReadError> RecordForms<T>::read_text(json::TextReader<json::SliceInput>& r, T& out) {
  return read_described_text(r, out);
}
template <class T>
std::expected<void, ReadError> RecordForms<T>::read_text(json::TextReader<json::FileInput>& r, T& out) {
  return read_described_text(r, out);
}
template <class T>
void RecordForms<T>::write(json::CompactWriter& w, const T& rec) {
  write_described(w, rec);
}
template <class T>
void RecordForms<T>::write(json::PrettyWriter& w, const T& rec) {
  write_described(w, rec);
}
template <class T>
void RecordForms<T>::write(json::PrettyFileWriter& w, const T& rec) {
  write_described(w, rec);
}
template <class T>
void RecordForms<T>::write(json::PrettyCheckWriter& w, const T& rec) {
  write_described(w, rec);
}
template <class T>
json::Value RecordForms<T>::to_value(const T& rec) {
  return described_to_value(rec);
}

// ---- Entry points -------------------------------------------------------------------------

template <class T, class Input>
std::expected<T, ReadError> from_json_text(Input& input) {
  json::TextReader<Input> reader(input);
  T out{};
  if (auto r = read_text(reader, out); !r) return std::unexpected(reader.fix(std::move(r.error())));
  if (auto e = reader.end(); !e) return std::unexpected(e.error());
  return out;
}

// Whole JSON text held in memory (workflow files, the manifest).
template <class T>
std::expected<T, ReadError> from_json_slice(std::string_view bytes) {
  json::SliceInput input(bytes);
  return from_json_text<T>(input);
}

// Whole JSON text read from an open file through a buffer (batch files).
template <class T>
std::expected<T, ReadError> from_json_reader(json::FileInput& input) {
  return from_json_text<T>(input);
}

// A parsed value that stays with the caller (command arguments).
template <class T>
std::expected<T, ReadError> from_borrowed_value(const json::Value& v) {
  T out{};
  if (auto r = read_value<ValueMode::Borrowed>(v, out); !r) return std::unexpected(std::move(r.error()));
  return out;
}

// A parsed value handed over and consumed, also on failure (stored documents).
template <class T>
std::expected<T, ReadError> from_owned_value(json::Value&& v) {
  json::Value owned = std::move(v);
  T out{};
  if (auto r = read_value<ValueMode::Owned>(owned, out); !r) return std::unexpected(std::move(r.error()));
  return out;
}

// Compact text appended to a buffer (command results, CSV cells, fingerprints).
template <class T>
void write_json(const T& rec, std::string& out) {
  json::BufferOutput output(out);
  json::CompactWriter w(output);
  write_value(w, rec);
}

template <class T>
std::string to_json(const T& rec) {
  std::string out;
  out.reserve(128);
  write_json(rec, out);
  return out;
}

WriteError non_finite_error(std::string_view member);

// What a pretty form does with a required float that is not finite: refuse the record (files
// that are read back), or write null as the compact form does (files that are only read by
// people and other programs, such as report documents).
enum class NonFiniteFloats : std::uint8_t { refuse, write_null };

// Pretty text at the writer's depth; on refusal the buffer is left as it was.
template <class T>
std::expected<void, WriteError> write_json_pretty(const T& rec, json::PrettyWriter& w,
                                                  NonFiniteFloats non_finite = NonFiniteFloats::refuse) {
  std::size_t start = w.output().buffer().size();
  w.clear_non_finite();
  write_value(w, rec);
  if (const auto& member = w.non_finite_member(); member && non_finite == NonFiniteFloats::refuse) {
    w.output().buffer().resize(start);
    return std::unexpected(non_finite_error(*member));
  }
  return {};
}

template <class T>
std::expected<std::string, WriteError> to_json_pretty(const T& rec,
                                                      NonFiniteFloats non_finite = NonFiniteFloats::refuse) {
  std::string out;
  out.reserve(128);
  json::BufferOutput output(out);
  json::PrettyWriter w(output);
  if (auto r = write_json_pretty(rec, w, non_finite); !r) return std::unexpected(r.error());
  return out;
}

// Pretty text through the buffered file writer; a record that could not be read back is
// refused before anything is written. The caller flushes, syncs and publishes.
template <class T>
std::expected<void, WriteError> write_json_pretty_file(const T& rec, json::PrettyFileWriter& w) {
  json::DiscardOutput discard;
  json::PrettyCheckWriter check(discard);
  write_value(check, rec);
  if (const auto& member = check.non_finite_member()) {
    return std::unexpected(non_finite_error(*member));
  }
  write_value(w, rec);
  if (const std::string* io = w.output().error()) return std::unexpected(WriteError{*io});
  return {};
}

}  // namespace kestrum::records
