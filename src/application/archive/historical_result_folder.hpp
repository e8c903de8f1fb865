// Where each kind of saved result lies under the result storage folder ("KESTRUM Studio"),
// in the order the listing scans them; the archives go beside them in "Archives".
#pragma once

#include <array>
#include <expected>
#include <string_view>

#include "model/command_error.hpp"
#include "model/enumerations.hpp"
#include "platform/file_system.hpp"

namespace kestrum::application {

inline constexpr std::array kHistoricalResultKinds{
    model::HistoricalResultKind::Workflow, model::HistoricalResultKind::Inspection,
    model::HistoricalResultKind::Measurement, model::HistoricalResultKind::AutoMeasurement,
    model::HistoricalResultKind::Job};

inline constexpr std::string_view kArchivesFolder = "Archives";

std::string_view historical_result_folder(model::HistoricalResultKind kind);

// The parent of the workflow runs root, or "Result storage is unavailable.".
std::expected<platform::Path, model::CommandError> result_storage_folder(const platform::Path& workflow_root);

}  // namespace kestrum::application
