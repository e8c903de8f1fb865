// The evidence pictures as the PDF writer takes them: a published file read back whole, and
// the size a JPEG declares read from its header without decoding a pixel.
// Refuses an unreadable file ("report_evidence_read_failed", recoverable) and data that is not
// a JPEG or whose header gives no size ("report_evidence_dimensions_failed", not recoverable).
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "model/command_error.hpp"
#include "model/geometry.hpp"
#include "platform/file_system.hpp"

namespace kestrum::application {

std::expected<std::string, model::CommandError> read_report_evidence_image(platform::FileSystem& file_system,
                                                                           const platform::Path& path);

std::expected<model::Size, model::CommandError> report_evidence_image_dimensions(std::string_view bytes);

}  // namespace kestrum::application
