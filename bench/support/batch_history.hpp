// Batch history for the benchmarks: a recipe, Workflow results of a 4-ROI inspection and 3
// tools, and Batches of such results written with their ledger, projections and marker as the
// last stop of a station left them.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

#include "model/batch.hpp"
#include "model/recipe.hpp"
#include "model/workflow.hpp"
#include "platform/file_system.hpp"

namespace kestrum::bench {

// A folder on the disk of the build (temporary folders may be in memory, where fsync is free).
std::filesystem::path scratch_folder(const std::string& name);
// Reads every regular file below `root` once through the port, as a start's floor does; answers
// the bytes read.
std::size_t read_every_file_once(platform::FileSystem& file_system, const std::filesystem::path& root);
// The same in memory (/dev/shm), where fsync is free and only the copies are timed; empty
// when the machine has no tmpfs there.
std::filesystem::path memory_scratch_folder(const std::string& name);

model::RecipeDocument bench_recipe();

// The run folder of the nth result under `workflow_root`.
std::string run_folder_name(std::size_t n);

// The nth result, bound to `batch_id`, its output folder under `workflow_root`.
model::WorkflowRunResult bench_result(const std::string& batch_id, const std::string& fingerprint, std::size_t n,
                                      const std::filesystem::path& workflow_root = "/home/op/Pictures/KESTRUM Studio/WorkflowRuns");

struct BatchHistory {
  std::size_t batches = 10;
  std::size_t runs_per_batch = 1000;
  // Writes each result's run folder with its "workflow_run_result.json" there as well.
  bool with_run_folders = false;
};

// Writes the Batches under `batches_root`: all completed but the last, which is active and
// named by the marker. Results are numbered from 1 across the Batches. False on a failure.
bool write_batch_history(const std::filesystem::path& batches_root, const std::filesystem::path& workflow_root,
                         const BatchHistory& history);

}  // namespace kestrum::bench
