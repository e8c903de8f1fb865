// Raw camera buffer to captured frame (RGB + preview JPEG).
#include "camera_backend/frame_conversion.hpp"

#include <limits>

#include "camera_backend/frame_buffers.hpp"
#include "camera_backend/jpeg/jpeg_codec.hpp"
#include "camera_backend/pixel_conversion.hpp"

namespace kestrum::camera_backend {
namespace {

// Turns a raw buffer into RGB plus a preview JPEG in one pass: row padding is cut away, the
// format's converter fills a spare buffer, the result is measured against the frame's stated size,
// and only then is the JPEG attached and the RGB shared. The row size given here decides whether
// there is padding to cut. One value serves both NV12 planes, since a row of interleaved chroma is
// as wide as a row of luma; MJPEG has no rows and gives 0.
std::size_t packed_row_bytes(SourceFormat format, std::uint32_t width) {
  switch (format) {
    case SourceFormat::yuyv: return std::size_t{width} * 2;
    case SourceFormat::nv12:
    case SourceFormat::gray: return width;
    case SourceFormat::rawrgb:
    case SourceFormat::rawbgr: return std::size_t{width} * 3;
    case SourceFormat::mjpeg: return 0;
  }
  return 0;
}

}  // namespace

std::expected<CapturedFrame, model::CommandError> convert_captured_frame(const RawFrame& raw, SharedBytes owned_jpeg) {
  const std::string format_text(source_format_text(raw.format));
  auto decode_failure = [&](const std::string& reason) {
    return std::unexpected(
        model::CommandError{"camera_decode_failed", "Unable to decode " + format_text + " camera frame: " + reason});
  };

  // A spare left by an earlier frame already has a frame's size: no allocation, no zeros.
  std::vector<std::uint8_t> rgb = spare_frame_buffer();
  // Raw formats carry no size of their own, so these stay at the frame's values; only the MJPEG
  // branch replaces them with what the stream declares.
  std::uint32_t decoded_width = raw.width;
  std::uint32_t decoded_height = raw.height;
  std::span<const std::uint8_t> payload = raw.bytes;
  // Declared out here because payload may view it until the conversion below is done.
  std::vector<std::uint8_t> unpadded;
  const std::size_t row_bytes = packed_row_bytes(raw.format, raw.width);
  // A bytes_per_line of 0, or one equal to the packed row, means there is nothing to strip. A 640
  // pixel wide YUYV row takes 1280 bytes, so with a bytes_per_line of 1344 the last 64 bytes of
  // each row are dropped.
  if (raw.format != SourceFormat::mjpeg && raw.bytes_per_line > row_bytes) {
    unpadded = remove_row_padding(raw.bytes, row_bytes, raw.bytes_per_line);
    payload = unpadded;
  }

  switch (raw.format) {
    case SourceFormat::mjpeg: {
      auto size = decode_jpeg_rgb_into(payload, rgb);
      if (!size) return decode_failure(size.error().reason);
      decoded_width = size->width;
      decoded_height = size->height;
      break;
    }
    case SourceFormat::yuyv:
      if (auto done = yuyv_to_rgb(payload, rgb); !done) return decode_failure(done.error().reason);
      break;
    case SourceFormat::nv12:
      if (auto done = nv12_to_rgb(payload, raw.width, raw.height, rgb); !done)
        return decode_failure(done.error().reason);
      break;
    case SourceFormat::gray:
      // Gray and RGB input cannot be refused here; a wrong byte count shows up in the size checks
      // after the switch.
      gray_to_rgb(payload, rgb);
      break;
    case SourceFormat::rawrgb:
      rgb.assign(payload.begin(), payload.end());
      break;
    case SourceFormat::rawbgr:
      if (auto done = bgr_to_rgb(payload, rgb); !done) return decode_failure(done.error().reason);
      break;
  }

  // Two 32-bit sizes times 3 can exceed 64 bits, hence the 128-bit product. 1280x720 expects
  // 2764800 bytes.
  const unsigned __int128 expected = static_cast<unsigned __int128>(raw.width) * raw.height * 3;
  // A zero side or an absurd product skips the detailed messages and is refused by the last check;
  // it also means the narrowing cast in the message below loses nothing.
  const bool countable =
      raw.width != 0 && raw.height != 0 && expected <= std::numeric_limits<std::size_t>::max() / 2;
  // Too few pixels for the frame's size, or a picture of another size, is a conversion that
  // failed; only a surplus of bytes is reported as a frame that is not tightly packed.
  if (countable && rgb.size() <= expected) {
    if (decoded_width != raw.width || decoded_height != raw.height) {
      return decode_failure("the image is " + std::to_string(decoded_width) + "x" + std::to_string(decoded_height) +
                            " pixels, not " + std::to_string(raw.width) + "x" + std::to_string(raw.height));
    }
    if (rgb.size() < expected) {
      return decode_failure("the data gives " + std::to_string(rgb.size()) + " RGB bytes, fewer than the " +
                            std::to_string(static_cast<std::size_t>(expected)) + " of a " +
                            std::to_string(raw.width) + "x" + std::to_string(raw.height) + " frame");
    }
  }
  // What still fails here is an uncountable size or a surplus: a 4x2 gray frame sent as 9 bytes
  // yields 27 RGB bytes against 24.
  if (!countable || rgb.size() != expected || decoded_width != raw.width || decoded_height != raw.height) {
    return std::unexpected(model::CommandError{
        "camera_decode_failed", "Decoded camera frame has " + std::to_string(rgb.size()) + " RGB bytes for " +
                                    std::to_string(raw.width) + "×" + std::to_string(raw.height) +
                                    " pixels; expected tightly packed RGB."});
  }

  CapturedFrame frame;
  frame.width = raw.width;
  frame.height = raw.height;
  if (raw.format == SourceFormat::mjpeg) {
    // raw.bytes is only a view of memory held elsewhere, so without an owner to share, the frame
    // needs its own copy.
    frame.jpeg = owned_jpeg ? std::move(owned_jpeg)
                            : share_bytes(std::vector<std::uint8_t>(raw.bytes.begin(), raw.bytes.end()));
  } else {
    // Reads rgb, so it has to come before the move into the shared buffer below.
    auto jpeg = encode_jpeg_rgb(rgb, raw.width, raw.height, kPreviewJpegQuality, kPreviewJpegInitialCapacity);
    if (!jpeg)
      return std::unexpected(
          model::CommandError{"camera_encode_failed", "Unable to encode the preview JPEG: " + jpeg.error().reason});
    frame.jpeg = share_bytes(std::move(*jpeg));
  }
  // Only a frame that succeeds hands its buffer on to the store of spares; on the error returns
  // above, rgb is simply freed.
  frame.rgb = share_frame_buffer(std::move(rgb));
  return frame;
}

}  // namespace kestrum::camera_backend
