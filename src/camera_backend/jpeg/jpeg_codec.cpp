// JPEG codec over libjpeg: decoding to RGB and encoding from RGB into growable memory.
// libjpeg reports errors through error_exit; we longjmp back to a frame that owns no C++
// objects, so no destructor is skipped, and answer the codec's message as the error.
#include "camera_backend/jpeg/jpeg_codec.hpp"

#include <cstdio>

#include "camera_backend/jpeg/jpeg_internal.hpp"

namespace kestrum::camera_backend {
namespace {

// A decode never allocates more than 1 GiB: a forged header cannot exhaust memory.
constexpr std::size_t kMaxDecodedBytes = std::size_t{1} << 30;

using jpeg_detail::ErrorManager;

// Destination that writes into a std::vector, doubling it when full.
struct VectorDestination {
  jpeg_destination_mgr base;
  std::vector<std::uint8_t>* out;
};

void destination_init(j_compress_ptr info) {
  auto* dest = reinterpret_cast<VectorDestination*>(info->dest);
  dest->base.next_output_byte = dest->out->data();
  dest->base.free_in_buffer = dest->out->size();
}

boolean destination_empty(j_compress_ptr info) {
  auto* dest = reinterpret_cast<VectorDestination*>(info->dest);
  const std::size_t used = dest->out->size();
  dest->out->resize(used * 2);
  dest->base.next_output_byte = dest->out->data() + used;
  dest->base.free_in_buffer = dest->out->size() - used;
  return TRUE;
}

void destination_term(j_compress_ptr info) {
  auto* dest = reinterpret_cast<VectorDestination*>(info->dest);
  dest->out->resize(dest->out->size() - dest->base.free_in_buffer);
}

// Runs the whole decode (or, without `out`, the header read alone); `out` lives in the
// caller's frame so a longjmp skips no destructor.
bool run_decode(const std::uint8_t* data, std::size_t size, std::vector<std::uint8_t>* out, JpegSize& dims,
                ErrorManager& errors) {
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
  if (out == nullptr) {
    dims.width = info.image_width;
    dims.height = info.image_height;
    jpeg_destroy_decompress(&info);
    return true;
  }
  info.out_color_space = JCS_RGB;
  // The size check comes before jpeg_start_decompress, which already allocates for the
  // whole image (a progressive stream's coefficients): a forged header is refused unpaid.
  jpeg_calc_output_dimensions(&info);
  const std::size_t row_bytes = static_cast<std::size_t>(info.output_width) * 3;
  if (row_bytes * info.output_height > kMaxDecodedBytes) {
    std::snprintf(errors.message, sizeof errors.message, "Image of %ux%u pixels is too large to decode",
                  info.output_width, info.output_height);
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_start_decompress(&info);
  out->resize(row_bytes * info.output_height);
  while (info.output_scanline < info.output_height) {
    JSAMPROW rows[4];
    int count = 0;
    for (; count < 4 && info.output_scanline + count < info.output_height; ++count) {
      rows[count] = out->data() + row_bytes * (info.output_scanline + count);
    }
    jpeg_read_scanlines(&info, rows, static_cast<JDIMENSION>(count));
  }
  dims.width = info.output_width;
  dims.height = info.output_height;
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

bool run_encode(const std::uint8_t* rgb, std::uint32_t width, std::uint32_t height, int quality,
                std::vector<std::uint8_t>& out, ErrorManager& errors) {
  jpeg_compress_struct info;
  VectorDestination dest;
  info.err = jpeg_detail::install_error_manager(errors);
  if (setjmp(errors.jump)) {
    jpeg_destroy_compress(&info);
    return false;
  }
  jpeg_create_compress(&info);
  dest.base.init_destination = destination_init;
  dest.base.empty_output_buffer = destination_empty;
  dest.base.term_destination = destination_term;
  dest.out = &out;
  info.dest = &dest.base;
  info.image_width = width;
  info.image_height = height;
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  jpeg_start_compress(&info, TRUE);
  const std::size_t row_bytes = static_cast<std::size_t>(width) * 3;
  while (info.next_scanline < info.image_height) {
    JSAMPROW rows[8];
    int count = 0;
    for (; count < 8 && info.next_scanline + count < info.image_height; ++count) {
      rows[count] = const_cast<std::uint8_t*>(rgb + row_bytes * (info.next_scanline + count));
    }
    jpeg_write_scanlines(&info, rows, static_cast<JDIMENSION>(count));
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return true;
}

}  // namespace

std::expected<JpegSize, CodecError> jpeg_detail::read_jpeg(std::span<const std::uint8_t> jpeg,
                                                           std::vector<std::uint8_t>* pixels) {
  if (auto refused = jpeg_detail::unreadable_jpeg_input(jpeg)) return std::unexpected(CodecError{std::move(*refused)});
  ErrorManager errors{};
  JpegSize dims;
  if (!run_decode(jpeg.data(), jpeg.size(), pixels, dims, errors)) {
    if (pixels != nullptr) pixels->clear();
    return std::unexpected(CodecError{errors.message});
  }
  return dims;
}

std::expected<JpegSize, CodecError> decode_jpeg_rgb_into(std::span<const std::uint8_t> jpeg,
                                                         std::vector<std::uint8_t>& out) {
  return jpeg_detail::read_jpeg(jpeg, &out);
}

std::expected<model::RgbFrame, CodecError> decode_jpeg_rgb(std::span<const std::uint8_t> jpeg) {
  model::RgbFrame frame;
  auto dims = decode_jpeg_rgb_into(jpeg, frame.bytes);
  if (!dims) return std::unexpected(dims.error());
  frame.width = dims->width;
  frame.height = dims->height;
  return frame;
}

std::expected<std::vector<std::uint8_t>, CodecError> encode_jpeg_rgb(std::span<const std::uint8_t> rgb,
                                                                     std::uint32_t width, std::uint32_t height,
                                                                     int quality, std::size_t initial_capacity) {
  if (width == 0 || height == 0 || width > JPEG_MAX_DIMENSION || height > JPEG_MAX_DIMENSION) {
    return std::unexpected(CodecError{"Image size " + std::to_string(width) + "x" + std::to_string(height) +
                                      " cannot be encoded as JPEG"});
  }
  const std::uint64_t expected = std::uint64_t{width} * height * 3;
  if (rgb.size() != expected) {
    return std::unexpected(
        CodecError{"Expected " + std::to_string(expected) + " RGB bytes, received " + std::to_string(rgb.size())});
  }
  std::vector<std::uint8_t> out(initial_capacity < 1024 ? 1024 : initial_capacity);
  ErrorManager errors{};
  if (!run_encode(rgb.data(), width, height, quality, out, errors)) return std::unexpected(CodecError{errors.message});
  return out;
}

}  // namespace kestrum::camera_backend
