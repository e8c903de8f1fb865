// Reference capture and reference inspection on the current frame. Declared here; their
// handlers come with the reference store.
#include "app/commands/command_families.hpp"
#include "records/inspection_definition.hpp"
#include "records/reference.hpp"

namespace kestrum::app {

std::vector<CommandRow> reference_command_rows() {
  using enum CommandLock;
  return {
      task_command("capture_reference", none,
                   {{"reference_task_failed", "The reference task stopped unexpectedly: "}},
                   arguments(argument<model::ReferenceCaptureRequest>("request"))),
      task_command("inspect_reference", none,
                   {{"reference_inspection_task_failed", "The reference inspection task stopped unexpectedly: "}},
                   arguments(argument<model::ReferenceInspectionRequest>("request"))),
  };
}

}  // namespace kestrum::app
