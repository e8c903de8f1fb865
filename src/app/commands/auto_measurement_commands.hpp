// The automatic measurement commands on the current frame: a run of every enabled tool, the
// edge preview of one tool and the repeatability of one tool over 2 to 10 samples (fresh live
// frames while the preview runs, the current frame while it is paused). A result is never
// answered for a frame whose source or controls changed during the work.
//
// Usage: the family's rows join the command table (command_families.hpp); the pieces below
// are the work unit and the sample requests, shared with the benchmark and the unit tests
// (the summary is the engine's: domain/auto_measurement/build_repeatability_summary.hpp).
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "domain/jobs/job_runner.hpp"
#include "model/auto_measurement.hpp"
#include "model/command_error.hpp"

namespace kestrum::app {

inline constexpr const char* kLiveFramesSource = "Live frames";
inline constexpr const char* kCurrentFrameFallbackSource = "Current frame fallback";
inline constexpr std::uint32_t kFewestRepeatabilityRuns = 2;
inline constexpr std::uint32_t kMostRepeatabilityRuns = 10;

// The run's tools go to `jobs` (the command passes the runtime's engine pool).
std::expected<model::AutoMeasurementBatchResult, model::CommandError> auto_measurement_task(
    model::AutoMeasurementRunRequest request, std::span<const std::uint8_t> rgb, std::uint32_t width,
    std::uint32_t height, const domain::JobRunner& jobs = domain::sequential_jobs());

// The same run answered as its record's compact JSON. Each tool's result is written on the job
// that measured it, while the slower tools are still measured: the results are nearly all of
// the answer, and each is written alone as it would be in place.
std::expected<std::string, model::CommandError> auto_measurement_answer_task(
    model::AutoMeasurementRunRequest request, std::span<const std::uint8_t> rgb, std::uint32_t width,
    std::uint32_t height, const domain::JobRunner& jobs = domain::sequential_jobs());

// The run request of repeatability sample `attempt` (1-based).
model::AutoMeasurementRunRequest repeatability_sample_request(const model::AutoMeasurementRepeatabilityRequest& request,
                                                              std::uint32_t attempt);

}  // namespace kestrum::app
