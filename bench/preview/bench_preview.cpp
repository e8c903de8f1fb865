// The preview pipeline per 1280 × 720 frame: MJPEG decode, software controls, JPEG encode for
// display and serving one preview packet, against the floor of one plain libjpeg-turbo
// decode + encode of the same frame (quality 85, the codec's defaults, no wrapper of ours).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include <jpeglib.h>

#include "app/frame_source/preview_frame.hpp"
#include "app/frame_source/synthetic_source.hpp"
#include "application/camera/software_controls.hpp"
#include "camera_backend/frame_conversion.hpp"
#include "camera_backend/jpeg/jpeg_codec.hpp"

namespace {

using namespace kestrum;

const std::vector<std::uint8_t>& camera_jpeg() {
  static const std::vector<std::uint8_t> jpeg = [] {
    const auto pixels = app::render_synthetic_pixels(0);
    return *camera_backend::encode_jpeg_rgb(pixels.bytes, pixels.width, pixels.height, 85, 128000);
  }();
  return jpeg;
}

// The floor: decode and re-encode with the libjpeg interface directly.
void BM_LibjpegTurboDecodeEncodeFloor(benchmark::State& state) {
  const auto& jpeg = camera_jpeg();
  std::vector<std::uint8_t> rgb(1280 * 720 * 3);
  for (auto _ : state) {
    jpeg_decompress_struct d;
    jpeg_error_mgr derr;
    d.err = jpeg_std_error(&derr);
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, jpeg.data(), jpeg.size());
    jpeg_read_header(&d, TRUE);
    d.out_color_space = JCS_RGB;
    jpeg_start_decompress(&d);
    while (d.output_scanline < d.output_height) {
      JSAMPROW row = rgb.data() + std::size_t{d.output_scanline} * d.output_width * 3;
      jpeg_read_scanlines(&d, &row, 1);
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);

    jpeg_compress_struct c;
    jpeg_error_mgr cerr;
    c.err = jpeg_std_error(&cerr);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long out_size = 0;
    jpeg_mem_dest(&c, &out, &out_size);
    c.image_width = 1280;
    c.image_height = 720;
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 85, TRUE);
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
      JSAMPROW row = rgb.data() + std::size_t{c.next_scanline} * 1280 * 3;
      jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    benchmark::DoNotOptimize(out_size);
    std::free(out);
  }
}
BENCHMARK(BM_LibjpegTurboDecodeEncodeFloor)->Unit(benchmark::kMillisecond);

// One camera frame through the capture pipeline and one preview pull of it.
void run_pipeline(benchmark::State& state, const application::SoftwareControls& controls) {
  const auto& jpeg = camera_jpeg();
  app::PreviewSource preview;
  for (auto _ : state) {
    auto frame = camera_backend::convert_captured_frame(
        camera_backend::RawFrame{jpeg, 1280, 720, camera_backend::SourceFormat::mjpeg, 0});
    auto adjusted = application::apply_software_controls(std::move(*frame), controls);
    // Serving: the displayed JPEG copied into the pulled frame, registered, and packed.
    preview.synthetic_frames = std::make_shared<const app::SyntheticFrames>(app::SyntheticFrames{});
    app::PreviewFrame pulled;
    pulled.jpeg = *adjusted->jpeg;
    pulled.width = adjusted->width;
    pulled.height = adjusted->height;
    auto packet_jpeg = pulled.jpeg;
    auto identity = app::register_preview_evidence(preview, std::move(pulled));
    auto packet = app::encode_preview_frame_packet(*identity, packet_jpeg);
    benchmark::DoNotOptimize(packet.data());
  }
}

void BM_PreviewPipelineNeutralControls(benchmark::State& state) { run_pipeline(state, {}); }
BENCHMARK(BM_PreviewPipelineNeutralControls)->Unit(benchmark::kMillisecond);

void BM_PreviewPipelineChangedControls(benchmark::State& state) {
  application::SoftwareControls controls;
  controls.brightness = 12;
  controls.contrast = 1.3;
  controls.saturation = 0.7;
  run_pipeline(state, controls);
}
BENCHMARK(BM_PreviewPipelineChangedControls)->Unit(benchmark::kMillisecond);

void BM_ServePreviewPacket(benchmark::State& state) {
  auto created = app::create_preview_source(nullptr);
  if (!created) {
    state.SkipWithError("synthetic frames could not be built");
    return;
  }
  auto& preview = **created;
  for (auto _ : state) {
    auto packet = app::serve_preview_frame(preview);
    benchmark::DoNotOptimize(packet->data());
  }
}
BENCHMARK(BM_ServePreviewPacket)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
