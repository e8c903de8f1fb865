// The batch aggregates recomputed from all run items after each recorded run: counts by
// workflow status, the pass rate and the automatic-measurement summary; and the run item
// of a committed run. Pure and total: nothing here fails.
#pragma once

#include <cstdint>
#include <vector>

#include "model/batch.hpp"
#include "model/workflow.hpp"

namespace kestrum::records {

// part × 100 ÷ whole × 10, rounded half away from zero, ÷ 10, left to right in double: one
// decimal (2 of 3 → 66.7, 1 of 16 → 6.3). The caller keeps `whole` above 0.
double percentage_one_decimal(std::uint32_t part, std::uint32_t whole);

model::BatchAutoMeasurementSummary batch_auto_measurement_summary(
    const std::vector<model::BatchRunItem>& items);

// Rewrites the counts, the pass rate and the summary of `session` from its run items;
// every other member stays as it is.
void update_batch_statistics(model::BatchSessionInfo& session);

// The flat summary of one run kept in the batch's session.
model::BatchRunItem make_batch_run_item(const model::WorkflowRunResult& result);

}  // namespace kestrum::records
