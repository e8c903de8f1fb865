// Chooses the web view's hardware acceleration from the render nodes and Mesa's environment.
// Refuses nothing: a fact that cannot be read counts as absent, and a node whose driver cannot be
// told counts as a GPU, so that only a machine known to lack one loses WebKit's default.
#include "shell/graphics_acceleration.hpp"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <system_error>

#include "base/ascii_case.hpp"

namespace kestrum::shell {
namespace {

// Mesa reads its boolean switches so (env_var_as_boolean): these words are true, any other is not.
bool mesa_true(std::string_view value) {
  constexpr std::array<std::string_view, 4> kTrue = {"1", "true", "y", "yes"};
  return std::ranges::any_of(kTrue, [&](std::string_view word) { return base::equals_ignoring_ascii_case(value, word); });
}

bool is_software_gallium_driver(std::string_view driver) { return driver == "llvmpipe" || driver == "softpipe"; }

// vgem shares buffers between processes and draws nothing; a virtio GPU draws only when its host
// offers 3D (virgl), else Mesa renders its buffers on the CPU.
bool is_software_node(const RenderNode& node) {
  if (node.driver == "vgem") return true;
  return node.driver == "virtio_gpu" && !node.virgl;
}

std::string describe(const RenderNode& node) {
  return node.name + " (" + (node.driver.empty() ? std::string("driver unknown") : node.driver) + ")";
}

std::string first_line(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

}  // namespace

AccelerationChoice choose_acceleration(const GraphicsFacts& facts) {
  using enum AccelerationPolicy;
  if (facts.libgl_always_software && mesa_true(*facts.libgl_always_software)) {
    return {never, "LIBGL_ALWAYS_SOFTWARE=" + *facts.libgl_always_software};
  }
  if (facts.gallium_driver && is_software_gallium_driver(*facts.gallium_driver)) {
    return {never, "GALLIUM_DRIVER=" + *facts.gallium_driver};
  }
  std::string software;
  bool any_openable = false;
  for (const RenderNode& node : facts.render_nodes) {
    if (!node.openable) continue;
    any_openable = true;
    if (!is_software_node(node)) return {webkit_default, "render node " + describe(node)};
    software += (software.empty() ? "" : ", ") + describe(node);
  }
  if (!any_openable) {
    return {never, facts.render_nodes.empty() ? "no GPU render node" : "no render node this process can open"};
  }
  return {never, "only software render nodes: " + software};
}

GraphicsFacts probe_graphics(const std::filesystem::path& dev_dri, const std::filesystem::path& sys_class_drm,
                             const EnvironmentLookup& environment) {
  GraphicsFacts facts;
  facts.libgl_always_software = environment("LIBGL_ALWAYS_SOFTWARE");
  facts.gallium_driver = environment("GALLIUM_DRIVER");
  std::error_code error;
  std::filesystem::directory_iterator entries(dev_dri, error);
  for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
    std::string name = entries->path().filename().string();
    if (!name.starts_with("renderD")) continue;
    RenderNode node;
    node.name = name;
    // Mesa opens the node for reading and writing; a node of another group is no GPU for us.
    node.openable = ::access(entries->path().c_str(), R_OK | W_OK) == 0;
    std::filesystem::path device = sys_class_drm / name / "device";
    std::error_code link_error;
    std::filesystem::path driver = std::filesystem::read_symlink(device / "driver", link_error);
    if (!link_error) node.driver = driver.filename().string();
    // A virtio device lists its negotiated features as one digit per bit; bit 0 is VIRTIO_GPU_F_VIRGL.
    if (node.driver == "virtio_gpu") node.virgl = first_line(device / "features").starts_with('1');
    facts.render_nodes.push_back(std::move(node));
  }
  std::ranges::sort(facts.render_nodes, {}, &RenderNode::name);
  return facts;
}

std::string_view policy_name(AccelerationPolicy policy) {
  return policy == AccelerationPolicy::never ? "never" : "default";
}

}  // namespace kestrum::shell
