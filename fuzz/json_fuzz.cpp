// libFuzzer target for the JSON parser and the record readers: any input must give a value
// or a refusal, never a crash, a hang or a sanitizer report; both text sources must agree;
// both value forms must agree; and whatever is read must write and read back equal.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "json/parse.hpp"
#include "json/write.hpp"
#include "records/basic.hpp"
#include "records/describe.hpp"

namespace fuzz {

// Feeds one input to the JSON parser and then, as five different target types, to the record
// readers, aborting as soon as two routes that should agree do not. The small types here exist
// only for this: together with their descriptions they cover required, defaulted, nullable and
// omitted members, nested records, lists and a tagged choice. The input is parsed into a value
// once; `check_record` then reads each type from the text, from a file with the same bytes and
// from that value, and writes back what was read.
struct Point {
  double x = 0.0;
  std::int32_t offset = 0;
  // Compares `x` as a plain double, so a NaN would be unequal to itself and fail every round trip;
  // the checks rely on read numbers being finite.
  friend bool operator==(const Point&, const Point&) = default;
};
// Carries no data, but needs its own equality because comparing the variant in `Shape` requires it
// of each alternative.
struct None {
  friend bool operator==(const None&, const None&) = default;
};
struct Line {
  kestrum::model::AutoMeasurementDirection direction{};
  std::optional<Point> first;
  std::vector<kestrum::model::ImagePoint> points;
  friend bool operator==(const Line&, const Line&) = default;
};
struct Shape {
  // `None` comes first, so a default-constructed `Shape` holds it.
  std::variant<None, Line, kestrum::model::Roi> value;
  friend bool operator==(const Shape&, const Shape&) = default;
};
struct Record {
  std::string name;
  std::uint8_t threshold = 0;
  std::uint64_t created_at_ms = 0;
  std::vector<double> values;
  std::optional<kestrum::model::Size> size;
  kestrum::model::RecipeMode mode{};
  std::vector<kestrum::model::WorkflowStepType> steps;
  std::optional<kestrum::model::AutoMeasurementToleranceMode> tolerance;
  bool enabled = false;
  std::string format;
  std::optional<Shape> shape;
  std::optional<Point> omitted;
  friend bool operator==(const Record&, const Record&) = default;
};

}  // namespace fuzz

namespace kestrum::records {

template <>
struct Describe<fuzz::Point> {
  static constexpr std::string_view name = "Point";
  static constexpr auto members =
      std::tuple{required("x", &fuzz::Point::x), required("offset", &fuzz::Point::offset)};
};
template <>
struct Describe<fuzz::Line> {
  static constexpr std::string_view name = "Line";
  // An empty `first` is left out when written, so its key must also be allowed to be missing when
  // read; otherwise a written `Line` would not read back.
  static constexpr auto members = std::tuple{
      required("direction", &fuzz::Line::direction),
      none_able_defaulted("first", &fuzz::Line::first).omit_when_absent(),
      required("points", &fuzz::Line::points)};
};
template <>
struct DescribeTagged<fuzz::Shape> {
  static constexpr std::string_view name = "Shape";
  static constexpr auto alternatives = &fuzz::Shape::value;
  // The rows follow the order of the variant's alternatives: `rectangle` is third, as `Roi` is.
  // Reordering one side means reordering the other.
  static constexpr std::array<TagVariant, 3> variants = {
      {{"none", "None"}, {"line", "Line"}, {"rectangle", "Rectangle"}}};
};
template <>
struct Describe<fuzz::Record> {
  using T = fuzz::Record;
  static constexpr std::string_view name = "Record";
  // The default given for `format` is MJPEG, not the empty string that the member itself starts
  // with.
  static constexpr auto members = std::tuple{
      required("name", &T::name),
      required("threshold", &T::threshold),
      required("createdAtMs", &T::created_at_ms),
      required("values", &T::values),
      none_able("size", &T::size),
      required("mode", &T::mode),
      required("steps", &T::steps),
      none_able("tolerance", &T::tolerance),
      defaulted("enabled", &T::enabled),
      defaulted("format", &T::format, "MJPEG"),
      none_able("shape", &T::shape),
      none_able_defaulted("omitted", &T::omitted).omit_when_absent()};
};

}  // namespace kestrum::records

namespace {

using namespace kestrum;

void check(bool condition) {
  // Unlike `assert`, this stays active in builds that define NDEBUG.
  if (!condition) std::abort();
}

// The same bytes behind a file descriptor, for the buffered file reader.
int memory_file(std::string_view bytes) {
  int fd = memfd_create("json_fuzz", 0);
  check(fd >= 0);
  std::size_t written = 0;
  while (written < bytes.size()) {
    // A write may take fewer bytes than asked: if 4 of 10 are taken, the next round starts at byte
    // 4 with 6 left. Empty input skips the loop and gives an empty file.
    ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    check(n > 0);
    written += static_cast<std::size_t>(n);
  }
  // Writing left the offset at the end, where a reader would find nothing.
  check(::lseek(fd, 0, SEEK_SET) == 0);
  // The caller owns the descriptor and must close it; the fuzzer runs many inputs in one process,
  // so leaks would add up.
  return fd;
}

// `value` must be the parse result of this same `text`. It may hold a value although reading as
// `T` fails, when the JSON is well formed but has the wrong shape.
template <class T>
void check_record(std::string_view text, const std::expected<json::Value, json::ReadError>& value) {
  auto from_slice = records::from_json_slice<T>(text);
  int fd = memory_file(text);
  json::FileInput input(fd);
  auto from_file = records::from_json_reader<T>(input);
  ::close(fd);
  check(from_slice.has_value() == from_file.has_value());
  if (from_slice) {
    check(*from_slice == *from_file);
  } else {
    check(from_slice.error().message == from_file.error().message);
    // Positions may differ by the byte the file reader looked ahead at (a line feed
    // included), never the message.
    check(from_slice.error().has_position());
  }
  if (value) {
    auto borrowed = records::from_borrowed_value<T>(*value);
    // The owned reader gets an rvalue it may consume, so it is given a copy; `value` is still
    // needed for the next types.
    json::Value copy = *value;
    auto owned = records::from_owned_value<T>(std::move(copy));
    check(borrowed.has_value() == owned.has_value());
    if (borrowed) {
      check(*borrowed == *owned);
    } else {
      check(borrowed.error() == owned.error());
      // A parsed value no longer knows its place in the text, so errors from it carry no position,
      // while errors from text must.
      check(!borrowed.error().has_position());
    }
  }
  // Runs once if the text was read and otherwise skips on the null pointer.
  for (const auto* read : {from_slice ? &*from_slice : nullptr}) {
    if (read == nullptr) continue;
    auto again = records::from_json_slice<T>(records::to_json(*read));
    check(again && *again == *read);
    auto pretty = records::to_json_pretty(*read);
    check(pretty.has_value());  // parsed floats are always finite
    auto again_pretty = records::from_json_slice<T>(*pretty);
    check(again_pretty && *again_pretty == *read);
    auto from_value = records::from_owned_value<T>(records::to_value(*read));
    check(from_value && *from_value == *read);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto value = json::parse(text);
  if (value) {
    // Comparison is between values, not texts, so spacing in the input may differ from what is
    // written.
    auto compact = json::parse(json::to_compact_text(*value));
    check(compact && *compact == *value);
    auto pretty = json::parse(json::to_pretty_text(*value));
    check(pretty && *pretty == *value);
  } else {
    check(value.error().has_position());
  }
  check_record<model::Size>(text, value);
  check_record<model::RecipeMode>(text, value);
  check_record<fuzz::Shape>(text, value);
  check_record<fuzz::Record>(text, value);
  check_record<std::vector<fuzz::Record>>(text, value);
  return 0;
}
