// The folder camera. Frames are prepared once (RGB and preview JPEG) and then only shared;
// a running stream paces them to 30 fps on the monotonic clock of the clock port.
#include "camera_backend/fake/folder_backend.hpp"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <iterator>
#include <thread>

#include "base/ascii_case.hpp"
#include "base/utf8.hpp"
#include "camera_backend/camera_request.hpp"
#include "camera_backend/frame_conversion.hpp"
#include "camera_backend/hardware_id.hpp"
#include "camera_backend/jpeg/jpeg_codec.hpp"
#include "platform/posix_file_system.hpp"

namespace kestrum::camera_backend {
namespace {

namespace fs = std::filesystem;

// Presents a folder of still images as one camera. The factory at the end reads, checks and
// decodes the images up front into a FolderCamera, which is then shared read-only by the backend
// and its streams. Opening needs an exact match with one of two modes, and each stream then hands
// out the frames in a loop at a steady pace, with its own position. Because streams share
// ownership of the images, they may outlive the backend, but the clock is held by plain pointer
// and must outlive both.
struct FolderCamera {
  model::CameraDescriptor descriptor;
  // Taken from the first image in play order; loading fails if a later one differs, so this size
  // holds for every frame.
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  // Never empty once a backend exists, which the modulo in capture_frame relies on.
  std::vector<CapturedFrame> frames;
};

// Through the port's read, which takes only a regular file: an image swapped for a FIFO after
// the listing cannot hold the camera's start.
std::expected<std::vector<std::uint8_t>, platform::IoError> read_file(const fs::path& path) {
  auto bytes = platform::posix_file_system().read_file(path);
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  return std::vector<std::uint8_t>(bytes->begin(), bytes->end());
}

bool has_extension(const fs::path& path, std::initializer_list<const char*> extensions) {
  // Lower-cased before comparing, so "A.JPG" matches ".jpg"; the extensions passed in must be
  // lower case and include the dot.
  const std::string ext = base::to_ascii_lower(path.extension().string());
  return std::any_of(extensions.begin(), extensions.end(), [&](const char* e) { return ext == e; });
}

class FolderStream final : public CameraStream {
 public:
  FolderStream(std::shared_ptr<const FolderCamera> camera, model::CameraFormat format, const platform::Clock& clock)
      : camera_(std::move(camera)), format_(std::move(format)), clock_(&clock) {}

  model::CameraDescriptor descriptor() const override { return camera_->descriptor; }
  model::CameraFormat format() const override { return format_; }

  std::expected<CapturedFrame, model::CommandError> capture_frame() override {
    const auto period = std::chrono::nanoseconds(1'000'000'000 / kFolderCameraFps);
    const auto now = clock_->steady_now();
    // The first call, or one more than a full period late, restarts the schedule at now, so a
    // stalled reader gets no burst of catch-up frames. A smaller delay keeps the old schedule and
    // so does not build up as drift.
    if (next_ == std::chrono::steady_clock::time_point{} || now - next_ > period) next_ = now;
    // At 30 fps the period is about 33.3 ms: if the first frame went out at 0 ms and the next call
    // comes at 10 ms, it sleeps about 23.3 ms.
    if (next_ > now) std::this_thread::sleep_for(next_ - now);
    next_ += period;
    const CapturedFrame& frame = camera_->frames[index_];
    // Wraps to the first image after the last; a folder with one image repeats it.
    index_ = (index_ + 1) % camera_->frames.size();
    return frame;
  }

  std::expected<std::vector<model::CameraControlDescriptor>, model::CommandError> read_controls() override {
    // An empty list is a success: the camera has no controls, which is why update_control refuses
    // any id as unknown.
    return {};
  }

  std::expected<model::CameraControlDescriptor, model::CommandError> update_control(
      const model::CameraControlUpdate& update) override {
    return std::unexpected(
        model::CommandError{"invalid_camera_control", "Unknown camera control '" + update.id + "'."});
  }

  std::expected<void, model::CommandError> stop() override { return {}; }

 private:
  std::shared_ptr<const FolderCamera> camera_;
  model::CameraFormat format_;
  const platform::Clock* clock_;
  std::size_t index_ = 0;
  std::chrono::steady_clock::time_point next_{};
};

class FolderBackend final : public CameraBackend {
 public:
  FolderBackend(std::shared_ptr<const FolderCamera> camera, const platform::Clock& clock)
      : camera_(std::move(camera)), clock_(&clock) {}
  bool has_access() override { return true; }
  std::expected<void, model::CommandError> request_access(std::function<void(bool)> completion) override {
    if (completion) completion(true);
    return {};
  }
  std::expected<std::vector<model::CameraDescriptor>, model::CommandError> list_devices() override {
    return std::vector<model::CameraDescriptor>{camera_->descriptor};
  }
  std::expected<std::vector<model::CameraFormat>, model::CommandError> list_formats(
      const std::string& camera_id) override {
    // Separates an id that does not parse from one that parses but names another camera; each has
    // its own error.
    if (auto index = parse_camera_id(camera_id); !index) return std::unexpected(index.error());
    if (camera_id != camera_->descriptor.id) {
      return std::unexpected(model::CommandError{"camera_format_enumeration_failed",
                                                 "Unable to open the camera for format enumeration: no such camera"});
    }
    return modes();
  }
  std::expected<std::unique_ptr<CameraStream>, model::CommandError> open(const model::CameraRequest& request) override {
    if (auto checked = check_camera_request(request); !checked) return std::unexpected(checked.error());
    if (request.camera_id != camera_->descriptor.id) return std::unexpected(exact_mode_failed(request, "no such camera"));
    // The mode must equal an offered one in all four fields. The one chosen only sets what
    // format() reports: the stream delivers the same prepared frames for MJPEG and YUYV.
    for (const auto& mode : modes()) {
      if (mode.width == request.width && mode.height == request.height && mode.fps == request.fps &&
          mode.source_format == request.source_format) {
        return std::unique_ptr<CameraStream>(std::make_unique<FolderStream>(camera_, mode, *clock_));
      }
    }
    return std::unexpected(exact_mode_failed(request, "the folder camera does not offer this mode"));
  }

 private:
  std::vector<model::CameraFormat> modes() const {
    return sort_camera_formats({{camera_->width, camera_->height, kFolderCameraFps, "MJPEG"},
                                {camera_->width, camera_->height, kFolderCameraFps, "YUYV"}});
  }
  std::shared_ptr<const FolderCamera> camera_;
  const platform::Clock* clock_;
};

}  // namespace

std::expected<model::RgbFrame, CodecError> decode_ppm(std::span<const std::uint8_t> bytes) {
  std::size_t pos = 0;
  auto skip_space_and_comments = [&] {
    while (pos < bytes.size()) {
      // A comment is skipped up to its newline, and the newline itself is then taken as white
      // space on the next pass.
      if (bytes[pos] == '#') {
        while (pos < bytes.size() && bytes[pos] != '\n') ++pos;
      } else if (std::isspace(bytes[pos])) {
        ++pos;
      } else {
        break;
      }
    }
  };
  auto read_number = [&]() -> std::optional<std::uint32_t> {
    skip_space_and_comments();
    std::uint64_t value = 0;
    std::size_t digits = 0;
    // Ten digits are enough for any 32-bit number, and at most 9,999,999,999 fits easily in 64
    // bits, so the range test below sees the true value and not a wrapped one.
    while (pos < bytes.size() && std::isdigit(bytes[pos]) && digits < 10) {
      value = value * 10 + (bytes[pos] - '0');
      ++pos;
      ++digits;
    }
    if (digits == 0 || value > 0xffffffffu) return std::nullopt;
    return static_cast<std::uint32_t>(value);
  };
  if (bytes.size() < 2 || bytes[0] != 'P' || bytes[1] != '6')
    return std::unexpected(CodecError{"not a binary PPM (P6) image"});
  pos = 2;
  const auto width = read_number();
  const auto height = read_number();
  const auto maxval = read_number();
  if (!width || !height || !maxval || *width == 0 || *height == 0)
    return std::unexpected(CodecError{"malformed PPM header"});
  if (*maxval != 255)
    return std::unexpected(CodecError{"only PPM images with 8-bit samples (maxval 255) are supported"});
  if (pos >= bytes.size() || !std::isspace(bytes[pos])) return std::unexpected(CodecError{"malformed PPM header"});
  // Exactly one white-space byte ends the header. Skipping more would be wrong, since the first
  // pixel bytes may themselves have the value of a space, a newline or '#'.
  ++pos;
  // Widened before multiplying: 40000 by 40000 needs 4,800,000,000 bytes, which does not fit in 32
  // bits.
  const std::uint64_t count = std::uint64_t{*width} * *height * 3;
  // For "P6\n2 1\n255\n" the pixels start at offset 11 and 6 bytes must follow. Bytes beyond the
  // count are ignored.
  if (bytes.size() - pos < count) return std::unexpected(CodecError{"PPM pixel data is truncated"});
  model::RgbFrame frame;
  frame.width = *width;
  frame.height = *height;
  frame.bytes.assign(bytes.begin() + static_cast<std::ptrdiff_t>(pos),
                     bytes.begin() + static_cast<std::ptrdiff_t>(pos + count));
  return frame;
}

std::expected<std::shared_ptr<CameraBackend>, BackendSetupError> make_folder_backend(const fs::path& folder,
                                                                                     const platform::Clock& clock) {
  std::error_code ec;
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    if (entry.is_regular_file() && has_extension(entry.path(), {".ppm", ".jpg", ".jpeg"})) files.push_back(entry.path());
  }
  if (ec) {
    return std::unexpected(
        BackendSetupError{"Unable to read the fake camera folder \"" + folder.string() + "\": " + ec.message()});
  }
  if (files.empty()) {
    return std::unexpected(
        BackendSetupError{"The fake camera folder \"" + folder.string() + "\" holds no PPM or JPEG image."});
  }
  // Directory order is unspecified, so sorting fixes the play order and which image sets the size.
  // Names compare as text: "10.ppm" comes before "2.ppm", so numbered files need leading zeros.
  std::sort(files.begin(), files.end(), [](const fs::path& a, const fs::path& b) { return a.filename() < b.filename(); });

  auto camera = std::make_shared<FolderCamera>();
  for (const auto& path : files) {
    auto bytes = read_file(path);
    if (!bytes) {
      return std::unexpected(BackendSetupError{"Unable to load the fake camera image: cannot read \"" + path.string() +
                                               "\": " + bytes.error().message});
    }
    // The extension alone picks the decoder. One unreadable or undecodable image fails the whole
    // setup instead of being left out.
    const bool is_ppm = has_extension(path, {".ppm"});
    auto image = is_ppm ? decode_ppm(*bytes) : decode_jpeg_rgb(*bytes);
    if (!image) {
      return std::unexpected(
          BackendSetupError{"Unable to load the fake camera image \"" + path.string() + "\": " + image.error().reason});
    }
    if (camera->frames.empty()) {
      camera->width = image->width;
      camera->height = image->height;
    } else if (image->width != camera->width || image->height != camera->height) {
      return std::unexpected(BackendSetupError{"The fake camera image \"" + path.string() + "\" is " +
                                               std::to_string(image->width) + "x" + std::to_string(image->height) +
                                               ", the first image is " + std::to_string(camera->width) + "x" +
                                               std::to_string(camera->height) + "."});
    }
    CapturedFrame frame;
    frame.width = image->width;
    frame.height = image->height;
    if (is_ppm) {
      // A PPM has no JPEG of its own, so the preview is encoded here, once, and not while
      // streaming.
      auto jpeg = encode_jpeg_rgb(image->bytes, image->width, image->height, kPreviewJpegQuality,
                                  kPreviewJpegInitialCapacity);
      if (!jpeg) {
        return std::unexpected(BackendSetupError{"Unable to encode the fake camera image \"" + path.string() +
                                                 "\": " + jpeg.error().reason});
      }
      frame.jpeg = share_bytes(std::move(*jpeg));
    } else {
      // A JPEG file is passed on byte for byte, without a second lossy encode. The bytes can be
      // moved because decoding is already done.
      frame.jpeg = share_bytes(std::move(*bytes));
    }
    frame.rgb = share_bytes(std::move(image->bytes));
    camera->frames.push_back(std::move(frame));
  }
  camera->descriptor.id = "index:0";
  camera->descriptor.name = "Fake camera";
  // The folder's name may hold bytes that are not valid UTF-8, so the text for display goes
  // through the lossy conversion.
  camera->descriptor.description = "Images of " + base::to_utf8_lossy(folder.string());
  camera->descriptor.backend = "native";
  camera->descriptor.hardware_id = camera_hardware_id("fake", fs::absolute(folder, ec).string());
  return std::shared_ptr<CameraBackend>(std::make_shared<FolderBackend>(std::move(camera), clock));
}

}  // namespace kestrum::camera_backend
