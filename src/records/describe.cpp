// Shared pieces of the record engine: expectation texts, value descriptions and the
// messages that need assembling.
#include "records/describe.hpp"

namespace kestrum::records {

// Holds the parts of the record engine that do not depend on a record's type, so the templates in
// the header share one compiled copy. Most of it assembles refusal texts from names, counts and
// value kinds; sort_objects instead reorders a value in place.
const std::string_view kExpectSequence = "a sequence";

RecordNames make_record_names(std::string_view prefix, std::string_view name,
                              std::size_t member_count) {
  RecordNames names;
  names.kind = std::string(prefix) + std::string(name);
  // The count is the full member count, defaulted members included, so five members give "with 5
  // elements" even if four would be accepted.
  names.length = names.kind + " with " + std::to_string(member_count) +
                 (member_count == 1 ? " element" : " elements");
  names.member_count = member_count;
  return names;
}

std::string describe_value(const json::Value& v) {
  switch (v.kind()) {
    case json::Kind::Null:
      return std::string(json::kDescribeNull);
    case json::Kind::Bool:
      return json::describe_bool(v.as_bool());
    case json::Kind::Unsigned:
      return json::describe_unsigned(v.as_unsigned());
    case json::Kind::Negative:
      return json::describe_negative(v.as_negative());
    case json::Kind::Float:
      return json::describe_float(v.as_float());
    case json::Kind::String:
      return json::describe_string(v.as_string());
    case json::Kind::Array:
      return std::string(json::kDescribeSequence);
    case json::Kind::Object:
      return std::string(json::kDescribeMap);
  }
  return {};
}

void sort_objects(json::Value& v) {
  if (v.is_array()) {
    for (json::Value& e : v.as_array()) sort_objects(e);
  } else if (v.is_object()) {
    // Nested values are sorted first, while they can still be reached in place; the members are
    // then moved out and the object rebuilt from them.
    for (json::Member& m : v.as_object()) sort_objects(m.value);
    v = json::Value(json::Object::from_members(std::move(v.as_object().members())));
  }
}

// `count` is the number of elements given, not the surplus: three elements for two members report
// a length of 3.
ReadError leftover_elements(std::size_t count, std::size_t member_count, bool content) {
  if (!content) return json::invalid_length(count, "fewer elements in array");
  return json::invalid_length(
      count, std::to_string(member_count) + (member_count == 1 ? " element in sequence"
                                                              : " elements in sequence"));
}

// Elements of a list carry the list's member name; a value written at top level has none, which
// leaves the backquotes empty.
WriteError non_finite_error(std::string_view member) {
  std::string m = "non-finite number in member `";
  m += member;
  m += '`';
  return WriteError{std::move(m)};
}

}  // namespace kestrum::records
