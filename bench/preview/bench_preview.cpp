// The preview pipeline per 1280 × 720 frame: MJPEG decode, software controls, JPEG encode for
// display and serving one preview packet, against the floor of one plain libjpeg-turbo
// decode + encode of the same frame with the pipeline's own codec settings (RGB output, the
// codec's defaults, 4:2:0, quality 85, baseline tables; no wrapper of ours).
//
// This machine's speed drifts by more than half between runs minutes apart, so the ratio that
// judges the pipeline comes from BM_PreviewSameRunRatio, where the floor and both pipelines
// take turns within every iteration and each side's median is taken over the same stretch.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

#include "app/frame_source/preview_frame.hpp"
#include "app/frame_source/synthetic_source.hpp"
#include "application/camera/software_controls.hpp"
#include "camera_backend/frame_conversion.hpp"
#include "camera_backend/jpeg/jpeg_codec.hpp"

namespace {

using namespace kestrum;

constexpr std::uint32_t kWidth = 1280, kHeight = 720;

const std::vector<std::uint8_t>& camera_jpeg() {
  static const std::vector<std::uint8_t> jpeg = [] {
    const auto pixels = app::render_synthetic_pixels(0);
    return *camera_backend::encode_jpeg_rgb(pixels.bytes, pixels.width, pixels.height,
                                            camera_backend::kPreviewJpegQuality, 128000);
  }();
  return jpeg;
}

application::SoftwareControls changed_controls() {
  application::SoftwareControls controls;
  controls.brightness = 12;
  controls.contrast = 1.3;
  controls.saturation = 0.7;
  return controls;
}

// The floor: decode and re-encode with the libjpeg interface directly, into a buffer kept
// between frames.
void floor_round(std::vector<std::uint8_t>& rgb) {
  const auto& jpeg = camera_jpeg();
  jpeg_decompress_struct d;
  jpeg_error_mgr derr;
  d.err = jpeg_std_error(&derr);
  jpeg_create_decompress(&d);
  jpeg_mem_src(&d, jpeg.data(), jpeg.size());
  jpeg_read_header(&d, TRUE);
  d.out_color_space = JCS_RGB;
  jpeg_start_decompress(&d);
  // Rows in the batches the codec of the pipeline asks for (four read, eight written): with
  // one row a call the decoder copies every second row through a spare one.
  while (d.output_scanline < d.output_height) {
    JSAMPROW rows[4];
    JDIMENSION count = 0;
    for (; count < 4 && d.output_scanline + count < d.output_height; ++count) {
      rows[count] = rgb.data() + std::size_t{d.output_scanline + count} * d.output_width * 3;
    }
    jpeg_read_scanlines(&d, rows, count);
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
  c.image_width = kWidth;
  c.image_height = kHeight;
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, camera_backend::kPreviewJpegQuality, TRUE);
  jpeg_start_compress(&c, TRUE);
  while (c.next_scanline < c.image_height) {
    JSAMPROW rows[8];
    JDIMENSION count = 0;
    for (; count < 8 && c.next_scanline + count < c.image_height; ++count) {
      rows[count] = rgb.data() + std::size_t{c.next_scanline + count} * kWidth * 3;
    }
    jpeg_write_scanlines(&c, rows, count);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  benchmark::DoNotOptimize(out_size);
  std::free(out);
}

void BM_LibjpegTurboDecodeEncodeFloor(benchmark::State& state) {
  std::vector<std::uint8_t> rgb(std::size_t{kWidth} * kHeight * 3);
  for (auto _ : state) floor_round(rgb);
}
BENCHMARK(BM_LibjpegTurboDecodeEncodeFloor)->Unit(benchmark::kMillisecond);

// One camera frame through the capture pipeline and one preview pull of it.
void pipeline_round(app::PreviewSource& preview, const application::SoftwareControls& controls) {
  auto frame = camera_backend::convert_captured_frame(
      camera_backend::RawFrame{camera_jpeg(), kWidth, kHeight, camera_backend::SourceFormat::mjpeg, 0});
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

void run_pipeline(benchmark::State& state, const application::SoftwareControls& controls) {
  app::PreviewSource preview;
  for (auto _ : state) pipeline_round(preview, controls);
}

void BM_PreviewPipelineNeutralControls(benchmark::State& state) { run_pipeline(state, {}); }
BENCHMARK(BM_PreviewPipelineNeutralControls)->Unit(benchmark::kMillisecond);

void BM_PreviewPipelineChangedControls(benchmark::State& state) { run_pipeline(state, changed_controls()); }
BENCHMARK(BM_PreviewPipelineChangedControls)->Unit(benchmark::kMillisecond);

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  std::nth_element(values.begin(), middle, values.end());
  return *middle;
}

// Each iteration runs the floor, the pipeline with changed controls and the pipeline with
// neutral controls once each, timed one by one; the order turns with every iteration, so none
// of them always follows the same one (and finds the caches as it left them).
void BM_PreviewSameRunRatio(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  std::vector<std::uint8_t> rgb(std::size_t{kWidth} * kHeight * 3);
  app::PreviewSource preview;
  const application::SoftwareControls changed = changed_controls();
  std::vector<double> times[3];
  const auto run = [&](int which) {
    const auto start = Clock::now();
    if (which == 0) {
      floor_round(rgb);
    } else {
      pipeline_round(preview, which == 1 ? changed : application::SoftwareControls{});
    }
    times[which].push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  };
  int turn = 0;
  for (auto _ : state) {
    for (int k = 0; k < 3; ++k) run((turn + k) % 3);
    turn = (turn + 1) % 3;
  }
  const double floor_ms = median(times[0]);
  state.counters["floor_ms"] = floor_ms;
  state.counters["changed_ms"] = median(times[1]);
  state.counters["neutral_ms"] = median(times[2]);
  state.counters["changed_over_floor"] = median(times[1]) / floor_ms;
  state.counters["neutral_over_floor"] = median(times[2]) / floor_ms;
}
BENCHMARK(BM_PreviewSameRunRatio)->Unit(benchmark::kMillisecond)->Iterations(150);

// The software step alone on one decoded frame, the decode and encode left out; each
// iteration starts from a fresh copy of the decoded pixels.
void BM_AdjustFrame(benchmark::State& state, application::SoftwareControls controls) {
  auto decoded = camera_backend::decode_jpeg_rgb(camera_jpeg());
  std::vector<std::uint8_t> pixels;
  for (auto _ : state) {
    pixels = decoded->bytes;
    application::adjust_frame(pixels, kWidth, kHeight, controls);
    benchmark::DoNotOptimize(pixels.data());
  }
}
BENCHMARK_CAPTURE(BM_AdjustFrame, changed, changed_controls())->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_AdjustFrame, unit_saturation, application::SoftwareControls{12, 1.3, 1, false, false})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_AdjustFrame, mirror_flip, application::SoftwareControls{0, 1, 1, true, true})
    ->Unit(benchmark::kMicrosecond);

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
