// Internal to the JPEG folder: libjpeg's error hooks for our codec calls (an error formats
// the codec's message and longjmps back to the frame that called setjmp on `jump`; warnings
// stay silent, so the decoder still answers what it could read, as the libjpeg tools do), and
// the one decoding run that both the decoder and the header-only size read use.
#pragma once

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "camera_backend/jpeg/jpeg_codec.hpp"

#include <jpeglib.h>

namespace kestrum::camera_backend::jpeg_detail {

struct ErrorManager {
  jpeg_error_mgr base;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

inline void on_error_exit(j_common_ptr info) {
  auto* errors = reinterpret_cast<ErrorManager*>(info->err);
  (*info->err->format_message)(info, errors->message);
  std::longjmp(errors->jump, 1);
}

inline void on_output_message(j_common_ptr) {}

// Points `err` of a codec object at `errors` with the hooks above.
inline jpeg_error_mgr* install_error_manager(ErrorManager& errors) {
  jpeg_error_mgr* base = jpeg_std_error(&errors.base);
  errors.base.error_exit = on_error_exit;
  errors.base.output_message = on_output_message;
  return base;
}

// What libjpeg's memory source cannot take: no bytes, or more than an unsigned long counts.
inline std::optional<std::string> unreadable_jpeg_input(std::span<const std::uint8_t> jpeg) {
  if (jpeg.empty()) return std::string("Empty input file");
  if (jpeg.size() > std::numeric_limits<unsigned long>::max()) return std::string("JPEG data too large");
  return std::nullopt;
}

// Reads the header and, given `pixels`, decodes the image into it as RGB; without, stops
// after the header and allocates nothing for the image.
std::expected<JpegSize, CodecError> read_jpeg(std::span<const std::uint8_t> jpeg, std::vector<std::uint8_t>* pixels);

}  // namespace kestrum::camera_backend::jpeg_detail
