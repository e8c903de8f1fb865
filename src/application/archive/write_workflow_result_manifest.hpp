// Records a workflow run's files in its run folder's manifest: the run result file, the
// automatic-measurement and inspection results the run holds, and the report files of its
// receipt, sorted byte-wise with each name once.
#pragma once

#include <expected>
#include <string_view>

#include "model/command_error.hpp"
#include "model/workflow.hpp"
#include "platform/durable_ports.hpp"

namespace kestrum::application {

std::expected<void, model::CommandError> write_workflow_result_manifest(const platform::DurablePorts& ports,
                                                                        const platform::Path& run_folder,
                                                                        const model::WorkflowRunResult& result,
                                                                        std::string_view result_file_name);

}  // namespace kestrum::application
