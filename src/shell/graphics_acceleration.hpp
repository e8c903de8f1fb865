// Whether the window's web view may composite on a GPU. Where there is none (no render node this
// process can open, only virtual nodes without 3D, or Mesa told to render in software), WebKit's
// GL compositing runs on llvmpipe and a moving preview costs several cores, so the window turns
// WebKit's hardware acceleration off; with a GPU, WebKit's default stays. Decided once at
// start-up from the render nodes' kernel drivers and Mesa's environment, without a GL context.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrum::shell {

struct RenderNode {
  std::string name;    // "renderD128"
  std::string driver;  // the kernel driver of its device ("i915", "virtio_gpu"); empty when it cannot be read
  bool openable = false;  // this process may open the node for reading and writing
  bool virgl = false;     // a virtio GPU that offers 3D to its guest
};

struct GraphicsFacts {
  std::vector<RenderNode> render_nodes;
  std::optional<std::string> libgl_always_software;
  std::optional<std::string> gallium_driver;
};

enum class AccelerationPolicy { webkit_default, never };

struct AccelerationChoice {
  AccelerationPolicy policy = AccelerationPolicy::webkit_default;
  std::string reason;  // what decided it, for the smoke report
};

AccelerationChoice choose_acceleration(const GraphicsFacts& facts);

using EnvironmentLookup = std::function<std::optional<std::string>(std::string_view name)>;

// The render nodes under `dev_dri` (/dev/dri), their drivers and virtio features under
// `sys_class_drm` (/sys/class/drm), and Mesa's software switches from `environment`.
GraphicsFacts probe_graphics(const std::filesystem::path& dev_dri, const std::filesystem::path& sys_class_drm,
                             const EnvironmentLookup& environment);

// "never" or "default", as the smoke report names the policy.
std::string_view policy_name(AccelerationPolicy policy);

}  // namespace kestrum::shell
