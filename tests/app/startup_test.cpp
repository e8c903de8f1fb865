// Start-up in process over the file-system ports: a failing mkdir of any root stops the start
// with that root's error and nothing after it is created or even looked at; over the
// crash-model file system the roots survive a power cut right after the start, and the parts
// read the UUIDs and the clock they were given.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "app/frame_source/frame_evidence.hpp"
#include "app/frame_source/preview_frame.hpp"
#include "app/state.hpp"
#include "camera_backend/fake/fake_backend.hpp"
#include "platform/crash_model_file_system.hpp"
#include "platform/fault_injecting_file_system.hpp"
#include "platform/posix_file_system.hpp"

namespace kestrum::app {
namespace {

namespace fs = std::filesystem;

std::shared_ptr<camera_backend::FakeBackend> fake_camera() {
  return std::make_shared<camera_backend::FakeBackend>(std::make_shared<camera_backend::FakeScript>());
}

// Only builds paths and creates nothing. The values are matched to the fields by position, so
// their order must follow the declaration of StorageRoots. The five last components all differ,
// which lets the fault test pick out one root by its name.
StorageRoots roots_below(const fs::path& root) {
  return {root / "data" / "projects", root / "data" / "recipes", root / "data" / "references",
          root / "studio" / "Batches", root / "studio" / "WorkflowRuns"};
}

// The process id in the folder name keeps test processes that run at the same time apart. SetUp
// also removes the folder, because a run that was aborted before TearDown may have left one behind
// under the same id.
class StartupOverFaultsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("kestrum-startup-" + std::to_string(::getpid()));
    fs::remove_all(root_);
  }
  void TearDown() override { fs::remove_all(root_); }
  fs::path root_;
};

TEST_F(StartupOverFaultsTest, AFailingMkdirOfARootStopsTheStartWithThatRootsErrorAndMakesNoLaterRoot) {
  const StorageRoots roots = roots_below(root_);
  // This is the order in which the start must create the roots, and kinds below has to run
  // parallel to it: index 1 stands for the recipes root in both, and its expected code is
  // "recipes_root_replace_failed".
  const fs::path in_order[] = {roots.projects, roots.recipes, roots.references, roots.batches, roots.workflow};
  const char* kinds[] = {"projects_root", "recipes_root", "references_root", "batches_root", "workflow_root"};
  for (std::size_t failing = 0; failing < std::size(in_order); ++failing) {
    SCOPED_TRACE(kinds[failing]);
    // Roots created in the previous round would otherwise still exist and spoil the check that
    // later roots are absent.
    fs::remove_all(root_);
    platform::PosixFileSystem posix;
    platform::FaultInjectingFileSystem faults(posix);
    // The leading slash and the last path component tie the fault to the mkdir of this root, not
    // to that of its parent "data" or "studio". EACCES is what becomes "Permission denied (os
    // error 13)" in the message below.
    faults.fail_at(platform::FsOperation::mkdir, 1, EACCES, "/" + in_order[failing].filename().string());
    platform::SequenceUuidSource uuids;
    platform::FixedClock clock(1);

    // The state is declared after the file system, the UUID source and the clock, so it is
    // destroyed before them.
    auto state = AppState::create(roots, fake_camera(), AppPorts{{faults, uuids}, clock});
    ASSERT_FALSE(state);
    EXPECT_EQ(state.error().code, std::string(kinds[failing]) + "_replace_failed");
    EXPECT_EQ(state.error().message, "Unable to create output directory '" + in_order[failing].string() +
                                         "': Permission denied (os error 13)");
    EXPECT_TRUE(state.error().recoverable);
    for (std::size_t k = 0; k < std::size(in_order); ++k) {
      // With failing = 2, projects and recipes must be directories, while references, batches and
      // workflow must not be.
      EXPECT_EQ(fs::is_directory(in_order[k]), k < failing) << in_order[k];
    }
    // The log is searched whatever the operation was, so a mere stat of a later root fails the
    // test as well. For the last root there is no later one and the inner loop does nothing.
    for (const platform::OperationRecord& call : faults.log()) {
      for (std::size_t later = failing + 1; later < std::size(in_order); ++later) {
        EXPECT_NE(call.path, in_order[later]) << platform::fs_operation_name(call.operation);
      }
    }
  }
}

TEST(StartupOverACrashModel, TheRootsSurviveAPowerCutAndThePartsReadTheGivenPorts) {
  platform::CrashModelFileSystem disk;
  platform::SequenceUuidSource uuids;
  platform::FixedClock clock(1'700'000'000'123);
  const StorageRoots roots = roots_below("/home/user");
  auto state = AppState::create(roots, fake_camera(), AppPorts{{disk, uuids}, clock});
  ASSERT_TRUE(state) << state.error().message;

  // The cut comes before the first look at the roots: a directory that was created but not made
  // durable would be missing from the stat calls below.
  disk.power_cut();
  for (const fs::path& root : {roots.projects, roots.recipes, roots.references, roots.batches, roots.workflow}) {
    auto status = disk.stat(root);
    ASSERT_TRUE(status) << root;
    EXPECT_EQ(status->type, platform::FileType::directory) << root;
  }

  auto packet = serve_preview_frame(*(*state)->preview);
  ASSERT_TRUE(packet);
  // Characters 8 to 39 of the packet hold the UUID as 32 hex digits without hyphens. Matching them
  // with the sequence shows that the preview draws its id from the given source and not from a
  // random one.
  EXPECT_EQ(std::string(packet->begin() + 8, packet->begin() + 40),
            platform::uuid_simple_hex(platform::SequenceUuidSource::nth(1)));
  auto evidence = capture_frame_evidence(*(*state)->preview, "testing the ports");
  ASSERT_TRUE(evidence);
  // The fixed clock holds a moment in the past, so a part that read the system clock would give
  // another number.
  EXPECT_EQ(evidence->captured_at_ms, 1'700'000'000'123u);
}

}  // namespace
}  // namespace kestrum::app
