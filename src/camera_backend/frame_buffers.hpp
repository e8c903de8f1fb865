// Frame buffers kept for reuse. A frame decoded into a fresh vector pays for the allocation
// (for megabytes, often pages fresh from the system, each faulted in) and for a pass of zeros
// before the decoder writes over them. Pixels shared with share_frame_buffer go back to a small
// store of spares when their last holder lets them go, on whatever thread, and the next frame
// is made in one of those, already of a frame's size.
//
// Usage: std::vector<std::uint8_t> rgb = spare_frame_buffer();  // empty when none is kept
//        decode_jpeg_rgb_into(jpeg, rgb);                        // no zeros when the size fits
//        frame.rgb = share_frame_buffer(std::move(rgb));
#pragma once

#include <cstdint>
#include <vector>

#include "camera_backend/camera_backend.hpp"

namespace kestrum::camera_backend {

// At most this many spares are kept: the frame being made and the one still being read are
// the steady state, and more would hold memory for nothing.
inline constexpr std::size_t kKeptFrameBuffers = 2;

SharedBytes share_frame_buffer(std::vector<std::uint8_t> bytes);

// A kept spare (its contents are left over from an earlier frame), or an empty vector.
std::vector<std::uint8_t> spare_frame_buffer();

}  // namespace kestrum::camera_backend
