// Serving preview frames: take the newest frame of the active source, register it under a
// fresh evidence identity and answer the preview frame packet: "KSTRPF01", the 32-character
// identity, then the JPEG bytes unchanged (no length field, no padding).
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/frame_source/preview_source.hpp"
#include "model/command_error.hpp"

namespace kestrum::app {

inline constexpr std::string_view kPreviewPacketMagic = "KSTRPF01";

std::expected<std::vector<std::uint8_t>, model::CommandError> serve_preview_frame(PreviewSource& source);
std::expected<PreviewFrame, model::CommandError> current_preview_frame(PreviewSource& source);
std::expected<std::string, model::CommandError> register_preview_evidence(PreviewSource& source, PreviewFrame frame);
std::vector<std::uint8_t> encode_preview_frame_packet(std::string_view identity, std::span<const std::uint8_t> jpeg);

}  // namespace kestrum::app
