// Header-only size read over libjpeg's jpeg_read_header. Errors longjmp back to a frame that
// owns no C++ objects, as in the codec beside it.
#include "camera_backend/jpeg/read_jpeg_size.hpp"


#include "camera_backend/jpeg/jpeg_errors.hpp"

namespace kestrum::camera_backend {
namespace {

using jpeg_detail::ErrorManager;

bool run_header_read(const std::uint8_t* data, std::size_t size, JpegSize& dims, ErrorManager& errors) {
  jpeg_decompress_struct info;
  info.err = jpeg_detail::install_error_manager(errors);
  if (setjmp(errors.jump)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
  // TRUE: a tables-only stream is an error, not an image of no size.
  jpeg_read_header(&info, TRUE);
  dims.width = info.image_width;
  dims.height = info.image_height;
  jpeg_destroy_decompress(&info);
  return true;
}

}  // namespace

std::expected<JpegSize, std::string> read_jpeg_size(std::span<const std::uint8_t> jpeg) {
  if (auto refused = jpeg_detail::unreadable_jpeg_input(jpeg)) return std::unexpected(std::move(*refused));
  ErrorManager errors{};
  JpegSize dims;
  if (!run_header_read(jpeg.data(), jpeg.size(), dims, errors)) return std::unexpected(std::string(errors.message));
  return dims;
}

}  // namespace kestrum::camera_backend
