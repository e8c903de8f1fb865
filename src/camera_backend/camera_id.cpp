// Camera id parsing and formatting.
#include "camera_backend/camera_id.hpp"

#include <limits>

namespace kestrum::camera_backend {

std::expected<unsigned __int128, DeviceError> parse_unsigned_decimal(std::string_view text, unsigned __int128 maximum) {
  // One plus sign is dropped: "+" alone then counts as empty, and "++5" fails on its second plus
  // as an invalid digit.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::unexpected(DeviceError{"cannot parse integer from empty string"});
  unsigned __int128 value = 0;
  // Remembered rather than returned at once, so that a bad character later in the text is still
  // reported as an invalid digit.
  bool too_large = false;
  for (char c : text) {
    if (c < '0' || c > '9') return std::unexpected(DeviceError{"invalid digit found in string"});
    const unsigned digit = static_cast<unsigned>(c - '0');
    // Tests before multiplying, so value never passes maximum or overflows. With maximum 255 and
    // value 25, digit 5 gives 250 / 10 = 25 and fits, while digit 6 gives 249 / 10 = 24 and is too
    // large. The subtraction needs a maximum of at least 9.
    if (value > (maximum - digit) / 10) too_large = true;
    if (!too_large) value = value * 10 + digit;
  }
  if (too_large) return std::unexpected(DeviceError{"number too large to fit in target type"});
  return value;
}

std::expected<DeviceIndex, model::CommandError> parse_camera_id(std::string_view text) {
  constexpr std::string_view kIndex = "index:";
  constexpr std::string_view kString = "string:";
  if (text.starts_with(kIndex)) {
    auto number = parse_unsigned_decimal(text.substr(kIndex.size()), std::numeric_limits<std::uint32_t>::max());
    if (!number) {
      return std::unexpected(model::CommandError{
          "invalid_camera_id", "Invalid numeric camera ID '" + std::string(text) + "': " + number.error().reason});
    }
    return DeviceIndex{static_cast<std::uint32_t>(*number)};
  }
  // The rest is taken as it stands, even when empty.
  if (text.starts_with(kString)) return DeviceIndex{std::string(text.substr(kString.size()))};
  return std::unexpected(
      model::CommandError{"invalid_camera_id", "Unsupported camera ID '" + std::string(text) + "'."});
}

// Writes the form that parse_camera_id reads; an id given as "index:+5" comes back as "index:5".
std::string camera_id_text(const DeviceIndex& index) {
  if (const auto* number = std::get_if<std::uint32_t>(&index)) return "index:" + std::to_string(*number);
  return "string:" + std::get<std::string>(index);
}

}  // namespace kestrum::camera_backend
