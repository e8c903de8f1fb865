// Pixel format conversions. The YUV rule is the integer BT.601 video-range one; right
// shifts of negative values round toward minus infinity (arithmetic shift), then clamp.
#include "camera_backend/pixel_conversion.hpp"

#include <algorithm>
#include <cstring>

namespace kestrum::camera_backend {
namespace {

// Converts YUYV, NV12, gray and BGR buffers to packed RGB, and strips row padding beforehand where
// a caller needs it. Both YUV formats and the single-pixel yuv_to_rgb go through put_yuv, so they
// share one colour rule, and its results pass through this clamp because valid input bytes can
// land outside 0..255. The buffer converters resize the caller's vector and overwrite it, which
// lets its storage be reused; those that can refuse input do so before touching it.
inline std::uint8_t clamp_byte(int value) { return static_cast<std::uint8_t>(std::clamp(value, 0, 255)); }

// Expects d and e already centred, that is U and V minus 128. Factors are scaled by 256, and the
// added 128 is one half, so the shift rounds to nearest. Y 81, U 90, V 240 gives c = 19498, d =
// -38, e = 112: red 65306 >> 8 = 255, green 2 >> 8 = 0, blue -110 >> 8 = -1, clamped to 0.
inline void put_yuv(std::uint8_t* out, int y, int d, int e) {
  const int c = 298 * (y - 16) + 128;
  out[0] = clamp_byte((c + 409 * e) >> 8);
  out[1] = clamp_byte((c - 100 * d - 208 * e) >> 8);
  out[2] = clamp_byte((c + 516 * d) >> 8);
}

}  // namespace

Rgb8 yuv_to_rgb(int y, int u, int v) {
  std::uint8_t px[3];
  put_yuv(px, y, u - 128, v - 128);
  return Rgb8{px[0], px[1], px[2]};
}

std::vector<std::uint8_t> remove_row_padding(std::span<const std::uint8_t> bytes, std::size_t row_bytes,
                                             std::size_t stride) {
  std::vector<std::uint8_t> out;
  // Rows without padding are copied as they are. This also catches a stride of 0, with which the
  // loop below would never advance.
  if (stride <= row_bytes || row_bytes == 0) {
    out.assign(bytes.begin(), bytes.end());
    return out;
  }
  out.reserve((bytes.size() / stride + 1) * row_bytes);
  for (std::size_t offset = 0; offset < bytes.size(); offset += stride) {
    // The last row may end without its padding, or early. With rows of 6, a stride of 8 and 14
    // bytes, the takes are 6 at offset 0 and 6 at offset 8.
    const std::size_t take = std::min(row_bytes, bytes.size() - offset);
    out.insert(out.end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset),
               bytes.begin() + static_cast<std::ptrdiff_t>(offset + take));
  }
  return out;
}

std::expected<void, CodecError> yuyv_to_rgb(std::span<const std::uint8_t> yuyv, std::vector<std::uint8_t>& out) {
  if (yuyv.size() % 4 != 0) {
    return std::unexpected(
        CodecError{"YUYV data of " + std::to_string(yuyv.size()) + " bytes is not a multiple of 4 bytes"});
  }
  // Each 4 bytes hold two pixels and become 6 bytes, so 8 bytes in give 12 out.
  out.resize(yuyv.size() / 2 * 3);
  const std::uint8_t* in = yuyv.data();
  std::uint8_t* px = out.data();
  for (std::size_t i = 0, n = yuyv.size(); i < n; i += 4, px += 6) {
    // Byte order is Y0 U Y1 V: both pixels of the group share one chroma pair.
    const int d = in[i + 1] - 128;
    const int e = in[i + 3] - 128;
    put_yuv(px, in[i], d, e);
    put_yuv(px + 3, in[i + 2], d, e);
  }
  return {};
}

std::expected<void, CodecError> nv12_to_rgb(std::span<const std::uint8_t> nv12, std::uint32_t width,
                                            std::uint32_t height, std::vector<std::uint8_t>& out) {
  // Each chroma pair covers a 2x2 block, and the loop below writes two pixels at a time, so an odd
  // width would run past the row.
  if (width % 2 != 0 || height % 2 != 0) {
    return std::unexpected(CodecError{"NV12 frames need an even width and height, not " + std::to_string(width) + "x" +
                                      std::to_string(height)});
  }
  const std::size_t pixels = std::size_t{width} * height;
  // Luma takes one byte per pixel and chroma half as much: 4x2 needs 8 + 4 = 12 bytes. The
  // pointers below rely on this exact size.
  if (nv12.size() != pixels * 3 / 2) {
    return std::unexpected(CodecError{"NV12 data of " + std::to_string(nv12.size()) + " bytes does not hold " +
                                      std::to_string(width) + "x" + std::to_string(height) + " pixels"});
  }
  out.resize(pixels * 3);
  const std::uint8_t* luma = nv12.data();
  const std::uint8_t* chroma = nv12.data() + pixels;
  for (std::uint32_t y = 0; y < height; ++y) {
    const std::uint8_t* row = luma + std::size_t{y} * width;
    // Rows 0 and 1 read chroma row 0, rows 2 and 3 read row 1.
    const std::uint8_t* uv = chroma + std::size_t{y / 2} * width;
    std::uint8_t* px = out.data() + std::size_t{y} * width * 3;
    for (std::uint32_t x = 0; x < width; x += 2, px += 6) {
      const int d = uv[x] - 128;
      const int e = uv[x + 1] - 128;
      put_yuv(px, row[x], d, e);
      put_yuv(px + 3, row[x + 1], d, e);
    }
  }
  return {};
}

// Samples are copied unscaled: gray 16 stays 16, whereas a luma of 16 in the YUV rule becomes
// black.
void gray_to_rgb(std::span<const std::uint8_t> gray, std::vector<std::uint8_t>& out) {
  out.resize(gray.size() * 3);
  std::uint8_t* px = out.data();
  for (std::uint8_t g : gray) {
    px[0] = px[1] = px[2] = g;
    px += 3;
  }
}

// bgr must not view out's own storage, since out[i] is written before bgr[i] is read.
std::expected<void, CodecError> bgr_to_rgb(std::span<const std::uint8_t> bgr, std::vector<std::uint8_t>& out) {
  if (bgr.size() % 3 != 0) {
    return std::unexpected(
        CodecError{"BGR data of " + std::to_string(bgr.size()) + " bytes is not a multiple of 3 bytes"});
  }
  out.resize(bgr.size());
  for (std::size_t i = 0; i < bgr.size(); i += 3) {
    out[i] = bgr[i + 2];
    out[i + 1] = bgr[i + 1];
    out[i + 2] = bgr[i];
  }
  return {};
}

}  // namespace kestrum::camera_backend
