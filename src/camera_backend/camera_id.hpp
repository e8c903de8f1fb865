// Camera ids: "index:" + an unsigned 32-bit decimal device index (an optional "+", nothing
// else), or "string:" + any text. Refuses every other form with "invalid_camera_id".
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <variant>

#include "camera_backend/device_error.hpp"
#include "model/command_error.hpp"

namespace kestrum::camera_backend {

using DeviceIndex = std::variant<std::uint32_t, std::string>;

std::expected<DeviceIndex, model::CommandError> parse_camera_id(std::string_view text);
std::string camera_id_text(const DeviceIndex& index);

// Unsigned decimal parsing with an optional leading "+": the reason texts of a refusal are
// those the messages name ("cannot parse integer from empty string", ...).
std::expected<unsigned __int128, DeviceError> parse_unsigned_decimal(std::string_view text, unsigned __int128 maximum);

}  // namespace kestrum::camera_backend
