// The header-only size read: the codec's decoding run, stopped after the header.
#include "camera_backend/jpeg/read_jpeg_size.hpp"

#include "camera_backend/jpeg/jpeg_internal.hpp"

namespace kestrum::camera_backend {

std::expected<JpegSize, CodecError> read_jpeg_size(std::span<const std::uint8_t> jpeg) {
  return jpeg_detail::read_jpeg(jpeg, nullptr);
}

}  // namespace kestrum::camera_backend
