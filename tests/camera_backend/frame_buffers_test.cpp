// Frame buffers kept for reuse: a released frame lends its storage to the next decode, whose
// pixels are then all its own; no more than the kept number wait, a buffer taken back is never
// one of them, and one let go on another thread comes back too.
#include <gtest/gtest.h>

#include <thread>

#include "camera_backend/frame_buffers.hpp"
#include "camera_backend/frame_conversion.hpp"
#include "camera_backend/jpeg/jpeg_codec.hpp"

namespace kestrum::camera_backend {
namespace {

// The store is the process's: each test starts with it empty.
void drop_spares() {
  while (spare_frame_buffer().capacity() != 0) {
  }
}

TEST(FrameBuffers, AReleasedFrameLendsItsStorageToTheNextDecode) {
  drop_spares();
  constexpr std::uint32_t w = 37, h = 23;
  std::vector<std::uint8_t> scene(3 * w * h);
  for (std::size_t i = 0; i < scene.size(); ++i) scene[i] = static_cast<std::uint8_t>(i * 7 + i / 5);
  const auto jpeg = *encode_jpeg_rgb(scene, w, h, 85, 3);
  const auto plain = *decode_jpeg_rgb(jpeg);

  // Larger than the frame and full of other bytes, as a spare left by another mode would be.
  SharedBytes earlier = share_frame_buffer(std::vector<std::uint8_t>(3 * w * h + 999, 0xAA));
  const std::uint8_t* storage = earlier->data();
  earlier.reset();

  auto frame = convert_captured_frame({jpeg, w, h, SourceFormat::mjpeg, 0});
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->rgb->data(), storage);
  EXPECT_EQ(*frame->rgb, plain.bytes);

  // With no spare left the decode makes its own buffer, with the same pixels.
  auto second = convert_captured_frame({jpeg, w, h, SourceFormat::mjpeg, 0});
  ASSERT_TRUE(second);
  EXPECT_NE(second->rgb->data(), storage);
  EXPECT_EQ(*second->rgb, plain.bytes);
}

TEST(FrameBuffers, OnlyTheKeptNumberWaitAndABufferTakenBackIsNotOne) {
  drop_spares();
  for (int i = 0; i < 3; ++i) share_frame_buffer(std::vector<std::uint8_t>(100, static_cast<std::uint8_t>(i))).reset();
  std::size_t waiting = 0;
  while (spare_frame_buffer().capacity() != 0) ++waiting;
  EXPECT_EQ(waiting, kKeptFrameBuffers);

  SharedBytes taken = share_frame_buffer(std::vector<std::uint8_t>(100, 7));
  const std::vector<std::uint8_t> own = take_bytes(std::move(taken));
  EXPECT_EQ(own, std::vector<std::uint8_t>(100, 7));
  EXPECT_EQ(spare_frame_buffer().capacity(), 0u);

  SharedBytes elsewhere = share_frame_buffer(std::vector<std::uint8_t>(100, 9));
  const std::uint8_t* storage = elsewhere->data();
  std::thread([released = std::move(elsewhere)]() mutable { released.reset(); }).join();
  const auto spare = spare_frame_buffer();
  EXPECT_EQ(spare.data(), storage);
  EXPECT_EQ(spare, std::vector<std::uint8_t>(100, 9));
}

}  // namespace
}  // namespace kestrum::camera_backend
