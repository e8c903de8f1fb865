// V4L2 device access. Every ioctl is retried on EINTR; every failure answers the system's
// own text (strerror), so a busy or vanished device reads "Device or resource busy" or
// "No such device" in the message instead of ending anything.
#include "camera_backend/v4l2/v4l2_backend.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "camera_backend/camera_controls.hpp"
#include "camera_backend/camera_id.hpp"
#include "camera_backend/camera_request.hpp"
#include "camera_backend/frame_conversion.hpp"
#include "camera_backend/hardware_id.hpp"
#include "camera_backend/v4l2/v4l2_mapping.hpp"
#include "base/utf8.hpp"
#include "platform/unique_descriptor.hpp"

namespace kestrum::camera_backend {
namespace {

namespace fs = std::filesystem;
using namespace kestrum::camera_backend::v4l2;

constexpr int kPollTimeoutMs = 750;
constexpr std::uint32_t kBufferCount = 4;
constexpr const char* kBackendName = "v4l2";

std::string system_text(int error) { return std::generic_category().message(error); }

int xioctl(int fd, unsigned long request, void* argument) {
  int result;
  do {
    result = ::ioctl(fd, request, argument);
  } while (result == -1 && errno == EINTR);
  return result;
}

using Fd = platform::UniqueDescriptor;

std::expected<Fd, int> open_device(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::unexpected(errno);
  return Fd(fd);
}

std::string fixed_text(const unsigned char* text, std::size_t size) {
  return base::to_utf8_lossy(std::string_view(reinterpret_cast<const char*>(text),
                                        strnlen(reinterpret_cast<const char*>(text), size)));
}

struct Capability {
  std::string card;
  std::string driver;
  std::string bus;
  bool usable = false;
};

std::optional<Capability> query_capability(int fd) {
  v4l2_capability cap{};
  if (xioctl(fd, VIDIOC_QUERYCAP, &cap) != 0) return std::nullopt;
  const std::uint32_t caps = (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
  Capability out;
  out.card = fixed_text(cap.card, sizeof cap.card);
  out.driver = fixed_text(cap.driver, sizeof cap.driver);
  out.bus = fixed_text(cap.bus_info, sizeof cap.bus_info);
  out.usable = (caps & V4L2_CAP_VIDEO_CAPTURE) && (caps & V4L2_CAP_STREAMING);
  return out;
}

// The by-id link name that resolves to `node`, the identity that survives re-plugging.
std::string by_id_identity(const fs::path& root, const fs::path& node) {
  std::error_code ec;
  const fs::path by_id = root / "v4l" / "by-id";
  fs::directory_iterator it(by_id, ec);
  if (ec) return {};
  const fs::path target = fs::weakly_canonical(node, ec);
  std::vector<std::string> names;
  for (const auto& entry : it) {
    std::error_code link_ec;
    if (fs::weakly_canonical(entry.path(), link_ec) == target && !link_ec) names.push_back(entry.path().filename());
  }
  if (names.empty()) return {};
  std::sort(names.begin(), names.end());
  return names.front();
}

model::CameraDescriptor make_descriptor(const fs::path& root, std::uint32_t index, const Capability& cap) {
  const fs::path node = root / ("video" + std::to_string(index));
  model::CameraDescriptor d;
  d.id = camera_id_text(DeviceIndex{index});
  d.hardware_id = camera_hardware_id(kBackendName, base::to_utf8_lossy(by_id_identity(root, node)));
  d.name = cap.card;
  d.description = cap.bus.empty() ? cap.driver : cap.driver + " (" + cap.bus + ")";
  d.backend = kBackendName;
  return d;
}

std::vector<std::uint32_t> video_node_indices(const fs::path& root, std::error_code& ec) {
  std::vector<std::uint32_t> indices;
  fs::directory_iterator it(root, ec);
  if (ec) return indices;
  for (const auto& entry : it) {
    const std::string name = entry.path().filename();
    if (!name.starts_with("video") || name.size() == 5 || name.size() > 15) continue;
    auto number = parse_unsigned_decimal(std::string_view(name).substr(5), 0xffffffffu);
    if (!number || name[5] == '+') continue;
    indices.push_back(static_cast<std::uint32_t>(*number));
  }
  std::sort(indices.begin(), indices.end());
  return indices;
}

std::vector<v4l2_frmivalenum> enumerate_intervals(int fd, std::uint32_t pixel_format, std::uint32_t width,
                                                  std::uint32_t height) {
  std::vector<v4l2_frmivalenum> out;
  for (std::uint32_t i = 0;; ++i) {
    v4l2_frmivalenum entry{};
    entry.index = i;
    entry.pixel_format = pixel_format;
    entry.width = width;
    entry.height = height;
    if (xioctl(fd, VIDIOC_ENUM_FRAMEINTERVALS, &entry) != 0) break;
    out.push_back(entry);
    if (entry.type != V4L2_FRMIVAL_TYPE_DISCRETE) break;
  }
  return out;
}

std::vector<v4l2_frmsizeenum> enumerate_sizes(int fd, std::uint32_t pixel_format) {
  std::vector<v4l2_frmsizeenum> out;
  for (std::uint32_t i = 0;; ++i) {
    v4l2_frmsizeenum entry{};
    entry.index = i;
    entry.pixel_format = pixel_format;
    if (xioctl(fd, VIDIOC_ENUM_FRAMESIZES, &entry) != 0) break;
    out.push_back(entry);
    if (entry.type != V4L2_FRMSIZE_TYPE_DISCRETE) break;
  }
  return out;
}

std::string fourcc_text(std::uint32_t fourcc) {
  std::string text;
  for (int i = 0; i < 4; ++i) {
    const char c = static_cast<char>((fourcc >> (8 * i)) & 0xff);
    text += (c >= 32 && c < 127) ? c : '?';
  }
  return text;
}

// One control of an open device, read through the extended control interface.
class DeviceControls final : public ControlAccess {
 public:
  explicit DeviceControls(int fd) : fd_(fd) {}

  std::expected<std::vector<BackendControl>, DeviceError> read_all() {
    std::vector<BackendControl> controls;
    std::vector<std::pair<std::uint32_t, std::int64_t>> switches;
    v4l2_query_ext_ctrl query{};
    query.id = V4L2_CTRL_FLAG_NEXT_CTRL;
    while (true) {
      if (xioctl(fd_, VIDIOC_QUERY_EXT_CTRL, &query) != 0) {
        if (errno == EINVAL) break;
        return std::unexpected(DeviceError{system_text(errno)});
      }
      const v4l2_query_ext_ctrl current = query;
      query.id |= V4L2_CTRL_FLAG_NEXT_CTRL;
      if (current.type == V4L2_CTRL_TYPE_CTRL_CLASS) continue;
      auto control = describe(current);
      if (!control) continue;  // a control whose value cannot be read is not offered
      if (std::holds_alternative<BooleanControl>(control->value) || current.id == V4L2_CID_EXPOSURE_AUTO) {
        switches.emplace_back(current.id, current_value_);
      }
      controls.push_back(std::move(*control));
    }
    for (const auto& [cid, value] : switches) {
      if (auto kind = automatic_target(cid, value)) {
        for (auto& control : controls) {
          if (control.key.kind == *kind) control.automatic = true;
        }
      }
    }
    return controls;
  }

  std::expected<BackendControl, DeviceError> read_control(const ControlKey& key) override {
    auto query = query_one(key);
    if (!query) return std::unexpected(query.error());
    auto control = describe(*query);
    if (!control) return std::unexpected(DeviceError{read_error_});
    if (auto switch_id = automatic_switch_for(key.kind)) {
      if (auto value = read_value(*switch_id, false); value && automatic_target(*switch_id, *value)) {
        control->automatic = true;
      }
    }
    return *control;
  }

  std::expected<void, DeviceError> write_control(const ControlKey& key, const ControlSetting& setting) override {
    auto queried = query_one(key);
    if (!queried) return std::unexpected(queried.error());
    const v4l2_query_ext_ctrl& query = *queried;
    std::int64_t value = 0;
    if (const auto* i = std::get_if<std::int64_t>(&setting)) value = *i;
    if (const auto* b = std::get_if<bool>(&setting)) value = *b ? 1 : 0;
    if (const auto* d = std::get_if<double>(&setting)) value = static_cast<std::int64_t>(*d);
    v4l2_ext_control control{};
    control.id = query.id;
    if (query.type == V4L2_CTRL_TYPE_INTEGER64) {
      control.value64 = value;
    } else {
      control.value = static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
    }
    v4l2_ext_controls controls{};
    controls.which = V4L2_CTRL_WHICH_CUR_VAL;
    controls.count = 1;
    controls.controls = &control;
    if (xioctl(fd_, VIDIOC_S_EXT_CTRLS, &controls) != 0) return std::unexpected(DeviceError{system_text(errno)});
    return {};
  }

 private:
  // The description of exactly the control `key` names, never of a neighbour.
  std::expected<v4l2_query_ext_ctrl, DeviceError> query_one(const ControlKey& key) {
    const std::uint32_t cid = control_id_for(key);
    if (!is_addressable_control_id(cid)) return std::unexpected(DeviceError{system_text(EINVAL)});
    v4l2_query_ext_ctrl query{};
    query.id = cid;
    if (xioctl(fd_, VIDIOC_QUERY_EXT_CTRL, &query) != 0) return std::unexpected(DeviceError{system_text(errno)});
    if (query.id != cid) return std::unexpected(DeviceError{system_text(EINVAL)});
    return query;
  }

  std::expected<std::int64_t, DeviceError> read_value(std::uint32_t cid, bool is64) {
    v4l2_ext_control control{};
    control.id = cid;
    v4l2_ext_controls controls{};
    controls.which = V4L2_CTRL_WHICH_CUR_VAL;
    controls.count = 1;
    controls.controls = &control;
    if (xioctl(fd_, VIDIOC_G_EXT_CTRLS, &controls) != 0) return std::unexpected(DeviceError{system_text(errno)});
    return is64 ? control.value64 : control.value;
  }

  std::optional<BackendControl> describe(const v4l2_query_ext_ctrl& query) {
    current_value_ = 0;
    const bool readable = query.type == V4L2_CTRL_TYPE_INTEGER || query.type == V4L2_CTRL_TYPE_INTEGER64 ||
                          query.type == V4L2_CTRL_TYPE_BOOLEAN || query.type == V4L2_CTRL_TYPE_MENU ||
                          query.type == V4L2_CTRL_TYPE_INTEGER_MENU;
    std::vector<std::int64_t> menu;
    if (readable && !(query.flags & V4L2_CTRL_FLAG_WRITE_ONLY)) {
      auto value = read_value(query.id, query.type == V4L2_CTRL_TYPE_INTEGER64);
      if (!value) {
        read_error_ = value.error().reason;
        // Inactive controls may refuse a read; show them with their default instead.
        if (!(query.flags & (V4L2_CTRL_FLAG_INACTIVE | V4L2_CTRL_FLAG_DISABLED))) return std::nullopt;
        current_value_ = query.default_value;
      } else {
        current_value_ = *value;
      }
    } else {
      current_value_ = query.default_value;
    }
    if (query.type == V4L2_CTRL_TYPE_MENU || query.type == V4L2_CTRL_TYPE_INTEGER_MENU) {
      for (std::int64_t i = query.minimum; i <= query.maximum && i - query.minimum < 256; ++i) {
        v4l2_querymenu item{};
        item.id = query.id;
        item.index = static_cast<std::uint32_t>(i);
        if (xioctl(fd_, VIDIOC_QUERYMENU, &item) == 0) menu.push_back(i);
      }
    }
    return backend_control_from(query, current_value_, menu);
  }

  int fd_;
  std::int64_t current_value_ = 0;
  std::string read_error_ = "the control value could not be read";
};

class V4l2Stream final : public CameraStream {
 public:
  V4l2Stream(Fd fd, model::CameraDescriptor descriptor, model::CameraFormat format, SourceFormat delivered,
             std::uint32_t bytes_per_line)
      : fd_(std::move(fd)),
        descriptor_(std::move(descriptor)),
        format_(std::move(format)),
        delivered_(delivered),
        bytes_per_line_(bytes_per_line) {}

  ~V4l2Stream() override {
    if (streaming_) {
      int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
      (void)xioctl(fd_.get(), VIDIOC_STREAMOFF, &type);
    }
    for (auto& buffer : buffers_) {
      if (buffer.start != MAP_FAILED) ::munmap(buffer.start, buffer.length);
    }
  }

  std::expected<void, DeviceError> start_streaming() {
    v4l2_requestbuffers request{};
    request.count = kBufferCount;
    request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    request.memory = V4L2_MEMORY_MMAP;
    if (xioctl(fd_.get(), VIDIOC_REQBUFS, &request) != 0) return std::unexpected(DeviceError{system_text(errno)});
    if (request.count == 0) return std::unexpected(DeviceError{"the driver granted no capture buffers"});
    for (std::uint32_t i = 0; i < request.count; ++i) {
      v4l2_buffer buffer{};
      buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
      buffer.memory = V4L2_MEMORY_MMAP;
      buffer.index = i;
      if (xioctl(fd_.get(), VIDIOC_QUERYBUF, &buffer) != 0) return std::unexpected(DeviceError{system_text(errno)});
      void* start = ::mmap(nullptr, buffer.length, PROT_READ | PROT_WRITE, MAP_SHARED, fd_.get(), buffer.m.offset);
      if (start == MAP_FAILED) return std::unexpected(DeviceError{system_text(errno)});
      buffers_.push_back(Mapped{start, buffer.length});
      if (xioctl(fd_.get(), VIDIOC_QBUF, &buffer) != 0) return std::unexpected(DeviceError{system_text(errno)});
    }
    int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (xioctl(fd_.get(), VIDIOC_STREAMON, &type) != 0) return std::unexpected(DeviceError{system_text(errno)});
    streaming_ = true;
    return {};
  }

  model::CameraDescriptor descriptor() const override { return descriptor_; }
  model::CameraFormat format() const override { return format_; }

  std::expected<CapturedFrame, model::CommandError> capture_frame() override {
    auto failed = [](const std::string& text) {
      return std::unexpected(model::CommandError{"camera_frame_failed", "Unable to capture a camera frame: " + text});
    };
    pollfd descriptor{fd_.get(), POLLIN, 0};
    const int ready = ::poll(&descriptor, 1, kPollTimeoutMs);
    // No frame within the poll interval is no failed read: the capture thread serves its
    // requests and asks again, and the service's first-frame bound decides how long to wait.
    if (ready == 0 || (ready < 0 && errno == EINTR)) return std::unexpected(frame_not_ready());
    if (ready < 0) return failed(system_text(errno));
    v4l2_buffer buffer{};
    buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    buffer.memory = V4L2_MEMORY_MMAP;
    if (xioctl(fd_.get(), VIDIOC_DQBUF, &buffer) != 0) return failed(system_text(errno));
    // The buffer goes back to the driver however the conversion ends.
    struct Requeue {
      int fd;
      v4l2_buffer* buffer;
      ~Requeue() { (void)xioctl(fd, VIDIOC_QBUF, buffer); }
    } requeue{fd_.get(), &buffer};
    if (buffer.index >= buffers_.size()) return failed("the driver returned an unknown buffer");
    if (buffer.flags & V4L2_BUF_FLAG_ERROR) return failed("the driver marked the frame as corrupted");
    const Mapped& mapped = buffers_[buffer.index];
    std::size_t used = buffer.bytesused;
    if (used == 0 && delivered_ != SourceFormat::mjpeg) used = mapped.length;
    used = std::min<std::size_t>(used, mapped.length);
    RawFrame raw;
    raw.bytes = std::span<const std::uint8_t>(static_cast<const std::uint8_t*>(mapped.start), used);
    raw.width = format_.width;
    raw.height = format_.height;
    raw.format = delivered_;
    raw.bytes_per_line = bytes_per_line_;
    return convert_captured_frame(raw);
  }

  std::expected<std::vector<model::CameraControlDescriptor>, model::CommandError> read_controls() override {
    DeviceControls controls(fd_.get());
    auto all = controls.read_all();
    if (!all)
      return std::unexpected(
          model::CommandError{"camera_controls_failed", "Unable to read camera controls: " + all.error().reason});
    std::vector<model::CameraControlDescriptor> out;
    for (const auto& control : *all) {
      if (auto d = describe_camera_control(control)) out.push_back(std::move(*d));
    }
    return out;
  }

  std::expected<model::CameraControlDescriptor, model::CommandError> update_control(
      const model::CameraControlUpdate& update) override {
    DeviceControls controls(fd_.get());
    return update_camera_control(controls, update);
  }

  std::expected<void, model::CommandError> stop() override { return {}; }

 private:
  struct Mapped {
    void* start = MAP_FAILED;
    std::size_t length = 0;
  };

  Fd fd_;
  model::CameraDescriptor descriptor_;
  model::CameraFormat format_;
  SourceFormat delivered_;
  std::uint32_t bytes_per_line_;
  std::vector<Mapped> buffers_;
  bool streaming_ = false;
};

const char* const kTextIdRefusal = "V4L2 cameras are addressed by their index";

}  // namespace

V4l2Backend::V4l2Backend(std::filesystem::path device_root) : device_root_(std::move(device_root)) {}

std::expected<void, model::CommandError> V4l2Backend::request_access(std::function<void(bool)> completion) {
  if (completion) completion(true);
  return {};
}

std::expected<std::vector<model::CameraDescriptor>, model::CommandError> V4l2Backend::list_devices() {
  std::error_code ec;
  const auto indices = video_node_indices(device_root_, ec);
  if (ec) {
    return std::unexpected(
        model::CommandError{"camera_enumeration_failed", "Unable to enumerate V4L2 cameras: " + ec.message()});
  }
  std::vector<model::CameraDescriptor> devices;
  for (std::uint32_t index : indices) {
    auto fd = open_device(device_root_ / ("video" + std::to_string(index)));
    if (!fd) continue;
    auto cap = query_capability(fd->get());
    if (!cap || !cap->usable) continue;
    devices.push_back(make_descriptor(device_root_, index, *cap));
  }
  return devices;
}

std::expected<std::vector<model::CameraFormat>, model::CommandError> V4l2Backend::list_formats(
    const std::string& camera_id) {
  auto index = parse_camera_id(camera_id);
  if (!index) return std::unexpected(index.error());
  const std::string open_failure = "Unable to open the camera for format enumeration: ";
  const auto* number = std::get_if<std::uint32_t>(&*index);
  if (!number)
    return std::unexpected(model::CommandError{"camera_format_enumeration_failed", open_failure + kTextIdRefusal});
  auto fd = open_device(device_root_ / ("video" + std::to_string(*number)));
  if (!fd)
    return std::unexpected(
        model::CommandError{"camera_format_enumeration_failed", open_failure + system_text(fd.error())});
  auto cap = query_capability(fd->get());
  if (!cap || !cap->usable) {
    return std::unexpected(
        model::CommandError{"camera_format_enumeration_failed", open_failure + "the device does not capture video"});
  }
  std::vector<model::CameraFormat> formats;
  for (std::uint32_t i = 0;; ++i) {
    v4l2_fmtdesc desc{};
    desc.index = i;
    desc.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (xioctl(fd->get(), VIDIOC_ENUM_FMT, &desc) != 0) {
      if (errno == EINVAL) break;
      return std::unexpected(model::CommandError{
          "camera_format_enumeration_failed", "Unable to enumerate supported camera formats: " + system_text(errno)});
    }
    const auto format = listed_source_format(desc.pixelformat);
    if (!format) continue;
    const auto sizes = enumerate_sizes(fd->get(), desc.pixelformat);
    for (const auto& [width, height] : sizes_from_enumeration(sizes)) {
      const auto intervals = enumerate_intervals(fd->get(), desc.pixelformat, width, height);
      for (std::uint32_t fps : rates_from_enumeration(intervals)) {
        formats.push_back(model::CameraFormat{width, height, fps, std::string(source_format_text(*format))});
      }
    }
  }
  return sort_camera_formats(std::move(formats));
}

std::expected<std::unique_ptr<CameraStream>, model::CommandError> V4l2Backend::open(
    const model::CameraRequest& request) {
  auto checked = check_camera_request(request);
  if (!checked) return std::unexpected(checked.error());
  const auto* number = std::get_if<std::uint32_t>(&checked->index);
  if (!number) return std::unexpected(exact_mode_failed(request, kTextIdRefusal));
  if (checked->format == SourceFormat::gray) {
    return std::unexpected(exact_mode_failed(request, "GRAY is not offered for capture"));
  }
  auto fd = open_device(device_root_ / ("video" + std::to_string(*number)));
  if (!fd) return std::unexpected(exact_mode_failed(request, system_text(fd.error())));
  auto cap = query_capability(fd->get());
  if (!cap || !cap->usable) return std::unexpected(exact_mode_failed(request, "the device does not capture video"));

  const std::uint32_t pixel_format = *pixel_format_for(checked->format);
  v4l2_format fmt{};
  fmt.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  fmt.fmt.pix.width = request.width;
  fmt.fmt.pix.height = request.height;
  fmt.fmt.pix.pixelformat = pixel_format;
  fmt.fmt.pix.field = V4L2_FIELD_ANY;
  if (xioctl(fd->get(), VIDIOC_S_FMT, &fmt) != 0) return std::unexpected(exact_mode_failed(request, system_text(errno)));

  // The interval whose rounded rate is the requested one, as the driver lists it.
  v4l2_fract interval{1, request.fps};
  for (const auto& entry : enumerate_intervals(fd->get(), pixel_format, request.width, request.height)) {
    if (entry.type == V4L2_FRMIVAL_TYPE_DISCRETE && rate_from_interval(entry.discrete) == request.fps) {
      interval = entry.discrete;
      break;
    }
  }
  std::uint32_t negotiated_fps = rate_from_interval(interval);
  v4l2_streamparm parm{};
  parm.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  if (xioctl(fd->get(), VIDIOC_G_PARM, &parm) == 0 && (parm.parm.capture.capability & V4L2_CAP_TIMEPERFRAME)) {
    parm.parm.capture.timeperframe = interval;
    if (xioctl(fd->get(), VIDIOC_S_PARM, &parm) != 0) {
      return std::unexpected(exact_mode_failed(request, system_text(errno)));
    }
    negotiated_fps = rate_from_interval(parm.parm.capture.timeperframe);
  }

  const auto delivered = delivered_source_format(fmt.fmt.pix.pixelformat);
  model::CameraFormat negotiated{fmt.fmt.pix.width, fmt.fmt.pix.height, negotiated_fps,
                                 delivered ? std::string(source_format_text(*delivered))
                                           : fourcc_text(fmt.fmt.pix.pixelformat)};
  auto stream = std::make_unique<V4l2Stream>(std::move(*fd), make_descriptor(device_root_, *number, *cap), negotiated,
                                             delivered.value_or(SourceFormat::mjpeg), fmt.fmt.pix.bytesperline);
  if (auto started = stream->start_streaming(); !started) {
    return std::unexpected(
        model::CommandError{"camera_open_failed", "Unable to open camera stream: " + started.error().reason});
  }
  if (auto exact = check_negotiated_format(request, negotiated); !exact) return std::unexpected(exact.error());
  return std::unique_ptr<CameraStream>(std::move(stream));
}

}  // namespace kestrum::camera_backend
