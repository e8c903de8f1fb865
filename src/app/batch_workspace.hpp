// The Batch state of the process behind its own lock. Until Batches are built in, no Batch is
// ever active: the question of the camera control command answers none. The start-up Batch
// recovery will build this workspace from the batches root.
#pragma once

#include <expected>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include "model/command_error.hpp"

namespace kestrum::app {

class BatchWorkspace {
 public:
  explicit BatchWorkspace(std::filesystem::path batches_root) : batches_root_(std::move(batches_root)) {}

  // The active Batch id, none, or the stored failure that blocks the question.
  std::expected<std::optional<std::string>, model::CommandError> active_batch_id_for_workflow() const {
    return std::optional<std::string>{};
  }

  const std::filesystem::path& batches_root() const { return batches_root_; }

 private:
  std::filesystem::path batches_root_;
};

struct LockedBatchWorkspace {
  explicit LockedBatchWorkspace(std::filesystem::path batches_root)
      : workspace(std::move(batches_root)) {}
  std::mutex mutex;
  BatchWorkspace workspace;
};

}  // namespace kestrum::app
