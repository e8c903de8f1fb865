// The web view's acceleration: off where no GPU draws (no openable render node, only vgem or a
// virtio GPU without 3D, Mesa switched to software), WebKit's default wherever one may.
#include <gtest/gtest.h>

#include <cstdlib>

#include <fstream>
#include <map>

#include "shell/graphics_acceleration.hpp"
#include "support/without_root.hpp"

namespace kestrum::shell {
namespace {

RenderNode node(std::string name, std::string driver, bool openable = true, bool virgl = false) {
  return RenderNode{std::move(name), std::move(driver), openable, virgl};
}

TEST(GraphicsAcceleration, OffOnlyWhereNoGpuDraws) {
  using enum AccelerationPolicy;
  struct Case {
    const char* what;
    GraphicsFacts facts;
    AccelerationPolicy policy;
    const char* reason;
  };
  const Case cases[] = {
      {"no render node (a VM, Xvfb)", {}, never, "no GPU render node"},
      {"a GPU", {{node("renderD128", "i915")}}, webkit_default, "render node renderD128 (i915)"},
      {"a node of another group", {{node("renderD128", "amdgpu", false)}}, never, "no render node this process can open"},
      {"vgem draws nothing", {{node("renderD128", "vgem")}}, never, "only software render nodes: renderD128 (vgem)"},
      {"virtio without 3D", {{node("renderD128", "virtio_gpu")}}, never, "only software render nodes: renderD128 (virtio_gpu)"},
      {"virtio with virgl", {{node("renderD128", "virtio_gpu", true, true)}}, webkit_default, "render node renderD128 (virtio_gpu)"},
      {"a GPU beside vgem", {{node("renderD128", "vgem"), node("renderD129", "nouveau")}}, webkit_default,
       "render node renderD129 (nouveau)"},
      {"a driver that cannot be told", {{node("renderD128", "")}}, webkit_default, "render node renderD128 (driver unknown)"},
      {"Mesa forced to software", {{node("renderD128", "i915")}, "1", std::nullopt}, never, "LIBGL_ALWAYS_SOFTWARE=1"},
      {"Mesa's true words, any case", {{node("renderD128", "i915")}, "Yes", std::nullopt}, never, "LIBGL_ALWAYS_SOFTWARE=Yes"},
      {"Mesa's false words", {{node("renderD128", "i915")}, "0", std::nullopt}, webkit_default, "render node renderD128 (i915)"},
      {"llvmpipe asked for", {{node("renderD128", "i915")}, std::nullopt, "llvmpipe"}, never, "GALLIUM_DRIVER=llvmpipe"},
      {"softpipe asked for", {{node("renderD128", "i915")}, std::nullopt, "softpipe"}, never, "GALLIUM_DRIVER=softpipe"},
      {"a hardware Gallium driver", {{node("renderD128", "amdgpu")}, std::nullopt, "radeonsi"}, webkit_default,
       "render node renderD128 (amdgpu)"},
  };
  for (const Case& c : cases) {
    AccelerationChoice choice = choose_acceleration(c.facts);
    EXPECT_EQ(choice.policy, c.policy) << c.what;
    EXPECT_EQ(choice.reason, c.reason) << c.what;
  }
}

class GraphicsProbe : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/kestrum-graphics-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    std::filesystem::create_directories(root_ / "dev");
    std::filesystem::create_directories(root_ / "sys");
    // Reachable by nobody, who probes where the modes must bind (mkdtemp made it 0700).
    std::filesystem::permissions(root_, std::filesystem::perms(0755));
  }
  void TearDown() override { std::filesystem::remove_all(root_); }

  // A render node in /dev/dri at `mode` and its device in /sys/class/drm, bound to `driver` when
  // one is given.
  void plant(const std::string& name, const std::string& driver, const std::string& features = "",
             std::filesystem::perms mode = std::filesystem::perms(0666)) {
    std::ofstream(root_ / "dev" / name).put('\0');
    std::filesystem::permissions(root_ / "dev" / name, mode);
    if (driver.empty()) return;
    std::filesystem::path device = root_ / "sys" / name / "device";
    std::filesystem::create_directories(device);
    std::filesystem::create_symlink("../../../bus/drivers/" + driver, device / "driver");
    if (!features.empty()) std::ofstream(device / "features") << features << '\n';
  }

  GraphicsFacts probe(std::map<std::string, std::string> environment = {}) {
    return probe_graphics(root_ / "dev", root_ / "sys", [&](std::string_view name) -> std::optional<std::string> {
      auto found = environment.find(std::string(name));
      if (found == environment.end()) return std::nullopt;
      return found->second;
    });
  }

  std::filesystem::path root_;
};

TEST_F(GraphicsProbe, ReadsEachRenderNodesDriverAndVirtioThreeD) {
  plant("card0", "i915");
  plant("renderD130", "");
  plant("renderD129", "virtio_gpu", "1000000000000000000000000000000000000000000000000000000000000000");
  plant("renderD128", "virtio_gpu", "0100000000000000000000000000000000000000000000000000000000000000");
  plant("renderD131", "amdgpu", "", std::filesystem::perms::none);  // no user's but root's
  plant("renderD132", "i915", "", std::filesystem::perms(0444));     // Mesa opens for writing too
  GraphicsFacts facts = probe({{"GALLIUM_DRIVER", "llvmpipe"}});
  ASSERT_EQ(facts.render_nodes.size(), 5u);  // the card node is no render node
  EXPECT_EQ(facts.render_nodes[0].name, "renderD128");
  EXPECT_EQ(facts.render_nodes[0].driver, "virtio_gpu");
  EXPECT_FALSE(facts.render_nodes[0].virgl);
  EXPECT_EQ(facts.render_nodes[1].driver, "virtio_gpu");
  EXPECT_TRUE(facts.render_nodes[1].virgl);
  EXPECT_EQ(facts.render_nodes[2].name, "renderD130");
  EXPECT_EQ(facts.render_nodes[2].driver, "");
  EXPECT_EQ(facts.render_nodes[3].driver, "amdgpu");  // read whether or not the node may be opened
  EXPECT_EQ(facts.gallium_driver, "llvmpipe");
  EXPECT_FALSE(facts.libgl_always_software);

  // Root passes every mode, so whether a node may be opened is asked as a user they bind (nobody,
  // when the tests run as root): one bit per node, in name order.
  const int openable = kestrum::testing::run_in_child_without_root([this] {
    int bits = 0;
    const GraphicsFacts seen = probe();
    for (std::size_t i = 0; i < seen.render_nodes.size(); ++i) bits |= seen.render_nodes[i].openable ? 1 << i : 0;
    return bits;
  });
  EXPECT_EQ(openable, 0b00111) << "bit 3 is renderD131, at mode 0, bit 4 renderD132, at 0444; "
                               << kestrum::testing::kCouldNotDropRoot
                               << ": could not become nobody";
}

TEST_F(GraphicsProbe, NoDriFolderIsNoRenderNode) {
  std::filesystem::remove_all(root_ / "dev");
  GraphicsFacts facts = probe();
  EXPECT_TRUE(facts.render_nodes.empty());
  EXPECT_EQ(choose_acceleration(facts).policy, AccelerationPolicy::never);
}

}  // namespace
}  // namespace kestrum::shell
